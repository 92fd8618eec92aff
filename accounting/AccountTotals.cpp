#include "AccountTotals.h"

#include "FbQuery.h"
#include "IdLists.h"
#include "TAccount.h"
#include "TdmData.h"

#include <QSet>


namespace AccountTotals {

namespace {

// Deepest chain of branches the expansion follows (the data module's tree
// walks stop at the same depth); a deeper or looping chain ends there.
constexpr int MaxTreeDepth = 1000;

// " and ..." conditions on the lines under alias t, with their parameters.
QString lineConditions(const LineFilter& Filter, IdLists::Params& Params)
{
    QString sql;
    if (Filter.From.isValid()) {
        sql += QStringLiteral(" and t.TransTime >= :FromTime");
        Params.append({QStringLiteral("FromTime"), Filter.From});
    }
    if (Filter.Before.isValid()) {
        sql += QStringLiteral(" and t.TransTime < :BeforeTime");
        Params.append({QStringLiteral("BeforeTime"), Filter.Before});
    }
    if (!Filter.AllTypes)
        sql += QStringLiteral(" and t.TransType in (1, 2)");
    return sql;
}

Sums sumsAt(const FbQuery& Query, int DebitColumn)
{
    Sums s;
    s.Debit = Query.field(DebitColumn).asDouble();
    s.Credit = Query.field(DebitColumn + 1).asDouble();
    return s;
}

} // namespace

// ---- Chart ----

void Chart::Add(int ID, const Node& Account)
{
    if (m_nodes.contains(ID))
        return;
    m_nodes.insert(ID, Account);
    m_children[Account.Parent].append(ID);
}

const Node* Chart::Find(int ID) const
{
    const auto it = m_nodes.constFind(ID);
    return it == m_nodes.constEnd() ? nullptr : &it.value();
}

QList<int> Chart::Subtree(int ID, Walk How) const
{
    QList<int> out;
    const Node* root = Find(ID);
    if (!root)
        return out;
    QSet<int> seen{ID};
    QList<int> pending{ID};
    while (!pending.isEmpty()) {
        const int id = pending.takeLast();
        out.append(id);
        const Node* node = Find(id);
        if (How == Walk::ThroughBranches && node->Type != 2)
            continue;
        for (int child : m_children.value(id)) {
            if (!seen.contains(child)) {
                seen.insert(child);
                pending.append(child);
            }
        }
    }
    return out;
}

Sums Chart::SubtreeSums(int ID, Walk How, const QHash<int, Sums>& Totals) const
{
    Sums total;
    for (int id : Subtree(ID, How))
        total += Totals.value(id);
    return total;
}

Chart ReadChart(FbQuery* Query)
{
    Query->close();
    Query->clearParams();
    Query->setSql(QStringLiteral("select AccountID, ParentAccountID, AccountType, Code, AccountName from Accounts"));
    Query->open();
    Chart chart;
    for (Query->first(); !Query->eof(); Query->next()) {
        Node n;
        n.Parent = Query->field(1).asInteger();
        n.Type = Query->field(2).asInteger();
        n.Code = Query->field(3).asString();
        n.Name = Query->field(4).asString();
        chart.Add(Query->field(0).asInteger(), n);
    }
    Query->close();
    return chart;
}

QHash<int, Sums> SumsByAccount(FbQuery* Query, const LineFilter& Filter)
{
    IdLists::Params params;
    const QString conditions = lineConditions(Filter, params);
    Query->close();
    Query->clearParams();
    Query->setSql(QStringLiteral("select t.AccountID, sum(t.Debit), sum(t.Credit) from Trans t where 1 = 1")
                  + conditions + QStringLiteral(" group by t.AccountID"));
    IdLists::Bind(Query, params);
    Query->open();
    QHash<int, Sums> totals;
    totals.reserve(Query->recordCount());
    for (Query->first(); !Query->eof(); Query->next())
        totals.insert(Query->field(0).asInteger(), sumsAt(*Query, 1));
    Query->close();
    return totals;
}

QHash<int, Sums> SumsOfAccounts(FbQuery* Query, const QString& Where, const QList<QPair<QString, QVariant>>& Params,
                                bool ExpandBranches, const LineFilter& Filter, Chart& Accounts)
{
    IdLists::Params params = Params;
    QString accounts = QLatin1Char('(') + Where + QLatin1Char(')');
    if (ExpandBranches) {
        // The branches among those accounts and every branch below them: the
        // children of these are the rest of the subtrees.
        Query->close();
        Query->clearParams();
        Query->setSql(QStringLiteral(
                          "with recursive sub (AccountID, Steps) as ("
                          " select a.AccountID, 0 from Accounts a where a.AccountType = 2 and (")
                      + Where
                      + QStringLiteral(
                          ") union all"
                          " select c.AccountID, s.Steps + 1 from sub s"
                          " inner join Accounts c on c.ParentAccountID = s.AccountID"
                          " where c.AccountType = 2 and s.Steps < %1)"
                          " select distinct AccountID from sub")
                            .arg(MaxTreeDepth));
        IdLists::Bind(Query, Params);
        Query->open();
        QList<int> branches;
        for (Query->first(); !Query->eof(); Query->next())
            branches.append(Query->field(0).asInteger());
        Query->close();
        if (!branches.isEmpty())
            accounts += QStringLiteral(" or ")
                        + IdLists::InLists(QStringLiteral("a.ParentAccountID"), QStringLiteral("S"), branches, params);
    }

    // How much of the chart the accounts are.
    Query->close();
    Query->clearParams();
    Query->setSql(QStringLiteral("select count(*), sum(case when ") + accounts
                  + QStringLiteral(" then 1 else 0 end) from Accounts a"));
    IdLists::Bind(Query, params);
    Query->open();
    const qint64 all = Query->field(0).asInt64();
    const qint64 chosen = Query->field(1).asInt64();
    Query->close();

    QHash<int, Sums> totals;
    if (chosen * 2 > all) {
        // Most of the chart: one pass over the journal grouped by account
        // costs less than finding each account's lines; the accounts come on
        // their own and the others' totals are dropped.
        Query->setSql(QStringLiteral("select a.AccountID, a.ParentAccountID, a.AccountType from Accounts a where ")
                      + accounts);
        IdLists::Bind(Query, params);
        Query->open();
        for (Query->first(); !Query->eof(); Query->next()) {
            Node n;
            n.Parent = Query->field(1).asInteger();
            n.Type = Query->field(2).asInteger();
            Accounts.Add(Query->field(0).asInteger(), n);
        }
        Query->close();
        QHash<int, Sums> every = SumsByAccount(Query, Filter);
        for (auto it = every.cbegin(); it != every.cend(); ++it)
            if (Accounts.Contains(it.key()))
                totals.insert(it.key(), it.value());
        return totals;
    }

    // A part of the chart: the accounts, walked in key order, and the lines of
    // each found by account; grouped by the account alone, so that nothing is
    // sorted.
    const QString lines = lineConditions(Filter, params);
    Query->close();
    Query->clearParams();
    Query->setSql(QStringLiteral("select a.AccountID, max(a.ParentAccountID), max(a.AccountType),"
                                 " sum(t.Debit), sum(t.Credit)"
                                 " from Accounts a left join Trans t on t.AccountID = a.AccountID")
                  + lines + QStringLiteral(" where ") + accounts + QStringLiteral(" group by a.AccountID"));
    IdLists::Bind(Query, params);
    Query->open();
    totals.reserve(Query->recordCount());
    for (Query->first(); !Query->eof(); Query->next()) {
        const int id = Query->field(0).asInteger();
        Node n;
        n.Parent = Query->field(1).asInteger();
        n.Type = Query->field(2).asInteger();
        Accounts.Add(id, n);
        if (!Query->field(3).isNull() || !Query->field(4).isNull())
            totals.insert(id, sumsAt(*Query, 3));
    }
    Query->close();
    return totals;
}

Days SumsByDay(FbQuery* Query, const Ledger::AccountSelection& Accounts, bool AllTypes, const QDate& First, const QDate& Last,
               bool WithAfter)
{
    Days days;
    if (Accounts.AccountIDs.isEmpty() && Accounts.BranchIDs.isEmpty())
        return days;
    IdLists::Params params;
    QStringList chosen;
    if (!Accounts.AccountIDs.isEmpty())
        chosen << IdLists::InLists(QStringLiteral("a.AccountID"), QStringLiteral("A"), Accounts.AccountIDs, params);
    if (!Accounts.BranchIDs.isEmpty())
        chosen << IdLists::InLists(QStringLiteral("a.ParentAccountID"), QStringLiteral("P"), Accounts.BranchIDs,
                                   params);
    QString join = QStringLiteral(" left join Trans t on t.AccountID = a.AccountID");
    if (!AllTypes)
        join += QStringLiteral(" and t.TransType in (1, 2)");
    if (!WithAfter)
        join += QStringLiteral(" and t.TransTime < :EndTime");
    params.append({QStringLiteral("FirstTime"), QDateTime(First, QTime(0, 0))});
    params.append({QStringLiteral("EndTime"), QDateTime(Last.addDays(1), QTime(0, 0))});

    // Second column 0: before the first day; 1: within the days; 2: after them, or
    // without a time (and the accounts without lines, whose sums are NULL).
    Query->close();
    Query->clearParams();
    Query->setSql(QStringLiteral(
                      "select case when t.TransTime >= :FirstTime and t.TransTime < :EndTime"
                      " then cast(t.TransTime as date) end,"
                      " case when t.TransTime < :FirstTime then 0 when t.TransTime < :EndTime then 1 else 2 end,"
                      " sum(t.Debit), sum(t.Credit)"
                      " from Accounts a")
                  + join + QStringLiteral(" where (") + chosen.join(QStringLiteral(" or "))
                  + QStringLiteral(") group by 1, 2"));
    IdLists::Bind(Query, params);
    Query->open();
    for (Query->first(); !Query->eof(); Query->next()) {
        const Sums s = sumsAt(*Query, 2);
        switch (Query->field(1).asInteger()) {
        case 0:
            days.Before += s;
            break;
        case 1:
            days.ByDay[Query->field(0).asDate()] += s;
            break;
        default:
            days.After += s;
        }
    }
    Query->close();
    return days;
}

QString CaptionIDs(const QString& AccountIDs, const QString& BranchIDs)
{
    return AccountIDs.trimmed().isEmpty() ? BranchIDs : AccountIDs;
}

QString SingleAccountCaption(const QString& IDs)
{
    QList<int> ids;
    if (!TdmData::ParseAccountIDs(IDs, ids) || ids.size() != 1)
        return QString();
    return dmData->Account->GetAccountTitle(ids.front());
}

} // namespace AccountTotals
