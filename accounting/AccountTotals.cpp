#include "AccountTotals.h"

#include "ChosenAccounts.h"
#include "FbQuery.h"
#include "JournalPass.h"
#include "PostingOptions.h"
#include "TAccount.h"
#include "TdmData.h"
#include "TfmMain.h"

#include <QSet>

#include <functional>


namespace AccountTotals {

namespace {

using ParamList = QList<QPair<QString, QVariant>>;

// Deepest chain of branches the expansion follows (the data module's tree
// walks stop at the same depth); a deeper or looping chain ends there.
constexpr int MaxTreeDepth = 1000;

// Up to this many accounts, the daily balances find each one's lines
// through the account and time index; the bitmap of a few ranges of ids
// with the time index costs the index entries of the whole period, which
// only many accounts repay.
constexpr int FewAccounts = 8;

// " and ..." conditions on the lines under alias t, with their parameters.
QString lineConditions(const LineFilter& Filter, ParamList& Params)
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
    const FbField debit = Query.field(DebitColumn);
    const FbField credit = Query.field(DebitColumn + 1);
    s.Debit = debit.isNull() ? 0 : debit.asInt64();
    s.Credit = credit.isNull() ? 0 : credit.asInt64();
    return s;
}

// The select list of the two sums: debit units, then credit units.
QString unitSums()
{
    const int decimals = Decimals();
    return Money::SumUnitsSql(QStringLiteral("t.Debit"), decimals) + QStringLiteral(", ")
           + Money::SumUnitsSql(QStringLiteral("t.Credit"), decimals);
}

} // namespace

int Decimals()
{
    return PostingAmountDecimals();
}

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
    ParamList params;
    const QString conditions = lineConditions(Filter, params);
    Query->close();
    Query->clearParams();
    // Grouped by "AccountID + 0": the lines are read in one pass and sorted,
    // where grouping by the indexed column itself walks the account index.
    QString sql = QStringLiteral("select t.AccountID + 0, ") + unitSums()
                  + QStringLiteral(" from Trans t where 1 = 1") + conditions + QStringLiteral(" group by 1");
    // Whether the viewer may see an account is asked once per account, not
    // per line.
    if (Filter.ViewerID) {
        sql = QStringLiteral("select g.ID, g.D, g.C from (") + sql + QStringLiteral(") g (ID, D, C) where ")
              + TAccount::VisibleSql(QStringLiteral("g.ID"), QStringLiteral("ViewerID"));
        params.append({QStringLiteral("ViewerID"), *Filter.ViewerID});
    }
    Query->setSql(sql);
    Query->setParams(params);
    Ledger::OpenUnitSums(Query);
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
    ParamList params = Params;
    QString accounts = QLatin1Char('(') + Where + QLatin1Char(')');
    if (ExpandBranches) {
        // The branches among those accounts and every branch below them: the
        // children of these are the rest of the subtrees. Kept by the
        // database for the statements that follow.
        ChosenAccounts::Fill(Query, ChosenAccounts::ExpandedBranches, {});
        ChosenAccounts::AddSelected(Query, ChosenAccounts::ExpandedBranches,
                                    QStringLiteral(
                                        "with recursive sub (AccountID, Steps) as ("
                                        " select a.AccountID, 0 from Accounts a where a.AccountType = 2 and (")
                                        + Where
                                        + QStringLiteral(
                                            ") union all"
                                            " select c.AccountID, s.Steps + 1 from sub s"
                                            " inner join Accounts c on c.ParentAccountID = s.AccountID"
                                            " where c.AccountType = 2 and s.Steps < %1)"
                                            " select AccountID from sub")
                                              .arg(MaxTreeDepth),
                                    Params);
        accounts += QStringLiteral(" or ")
                    + ChosenAccounts::Contains(QStringLiteral("a.ParentAccountID"), ChosenAccounts::ExpandedBranches);
    }
    // Accounts the viewer may not see are none of them.
    if (Filter.ViewerID) {
        accounts = QLatin1Char('(') + accounts + QStringLiteral(") and ")
                   + TAccount::VisibleSql(QStringLiteral("a.AccountID"), QStringLiteral("ViewerID"));
        params.append({QStringLiteral("ViewerID"), *Filter.ViewerID});
    }

    // How much of the chart the accounts are.
    Query->close();
    Query->clearParams();
    Query->setSql(QStringLiteral("select count(*), sum(case when ") + accounts
                  + QStringLiteral(" then 1 else 0 end) from Accounts a"));
    Query->setParams(params);
    Query->open();
    const qint64 all = Query->field(0).asInt64();
    const qint64 chosen = Query->field(1).asInt64();
    Query->close();

    QHash<int, Sums> totals;
    if (chosen * 3 > all * 2) {
        // Most of the chart (over two thirds: below that, finding each
        // account's lines costs less): one pass over the journal grouped by
        // account; the accounts come on their own and the others' totals are
        // dropped.
        Query->setSql(QStringLiteral("select a.AccountID, a.ParentAccountID, a.AccountType from Accounts a where ")
                      + accounts);
        Query->setParams(params);
        Query->open();
        for (Query->first(); !Query->eof(); Query->next()) {
            Node n;
            n.Parent = Query->field(1).asInteger();
            n.Type = Query->field(2).asInteger();
            Accounts.Add(Query->field(0).asInteger(), n);
        }
        Query->close();
        LineFilter anyAccount = Filter;
        anyAccount.ViewerID.reset();   // the accounts read are the visible ones
        QHash<int, Sums> every = SumsByAccount(Query, anyAccount);
        for (auto it = every.cbegin(); it != every.cend(); ++it)
            if (Accounts.Contains(it.key()))
                totals.insert(it.key(), it.value());
        return totals;
    }

    // A part of the chart: the accounts, walked in key order, and the lines of
    // each found by account; grouped by the account alone, so that nothing is
    // sorted. The accounts are chosen in a table of their own: a condition on
    // them beside the outer join is tested again for every line joined, and
    // the viewer's test costs several look-ups each time.
    const QString lines = lineConditions(Filter, params);
    Query->close();
    Query->clearParams();
    Query->setSql(QStringLiteral("select a.AccountID, max(a.ParentAccountID), max(a.AccountType), ") + unitSums()
                  + QStringLiteral(" from (select a.AccountID, a.ParentAccountID, a.AccountType from Accounts a where ")
                  + accounts + QStringLiteral(") a left join Trans t on t.AccountID = a.AccountID") + lines
                  + QStringLiteral(" group by a.AccountID"));
    Query->setParams(params);
    Ledger::OpenUnitSums(Query);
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

    // The chosen accounts and branches, as two sets the statements join.
    constexpr int chosenSet = ChosenAccounts::DayAccounts;
    constexpr int branchSet = ChosenAccounts::DayBranches;
    ChosenAccounts::Fill(Query, chosenSet, Accounts.AccountIDs);
    ChosenAccounts::Fill(Query, branchSet, Accounts.BranchIDs);
    // Which accounts of the chart they choose (the chosen ones and the
    // children of the chosen branches): 1, or 2 when the viewer may not see
    // it, which makes it one of the others.
    const QString visible = Accounts.ViewerID
                                ? TAccount::VisibleSql(QStringLiteral("a.AccountID"), QStringLiteral("ViewerID"))
                                : QStringLiteral("1 = 1");
    Query->close();
    Query->clearParams();
    Query->setSql(QStringLiteral("select a.AccountID, case when ")
                  + ChosenAccounts::Contains(QStringLiteral("a.AccountID"), chosenSet) + QStringLiteral(" or ")
                  + ChosenAccounts::Contains(QStringLiteral("a.ParentAccountID"), branchSet)
                  + QStringLiteral(" then case when ") + visible + QStringLiteral(" then 1 else 2 end else 0 end "
                                                                                  "from Accounts a"));
    if (Accounts.ViewerID)
        Query->setParam(QStringLiteral("ViewerID"), *Accounts.ViewerID);
    Query->open();
    QList<int> ids;
    QList<int> others;
    bool hidden = false;
    for (Query->first(); !Query->eof(); Query->next()) {
        const int chosen = Query->field(1).asInteger();
        hidden = hidden || chosen == 2;
        (chosen == 1 ? ids : others).append(Query->field(0).asInteger());
    }
    Query->close();
    if (ids.isEmpty())
        return days;
    // The statements that join the chosen accounts' set need it to hold
    // those accounts and no other: the children of the chosen branches are
    // added, the accounts the viewer may not see dropped.
    auto completeSet = [&] {
        if (!Accounts.BranchIDs.isEmpty()) {
            // Nothing below a branch the viewer may not see is visible.
            if (hidden)
                ChosenAccounts::KeepVisible(Query, branchSet, *Accounts.ViewerID);
            ChosenAccounts::AddChildren(Query, chosenSet, branchSet);
        }
        if (hidden)
            ChosenAccounts::KeepOnly(Query, chosenSet, visible, {{QStringLiteral("ViewerID"), *Accounts.ViewerID}});
    };
    const qint64 chart = ids.size() + others.size();

    QString types;
    if (!AllTypes)
        types = QStringLiteral(" and t.TransType in (1, 2)");
    const QDateTime firstTime(First, QTime(0, 0));
    const QDateTime endTime(Last.addDays(1), QTime(0, 0));

    // The lines of the chosen accounts in up to three statements: the sums
    // before the first day and after the last are read without sorting; only
    // the days' lines are grouped, by day. Lines(Times) is the statements'
    // " from ... where ..." over the chosen lines (alias t) that also pass
    // Times (" and ..." on t), with the parameters Bound. (Lines without a
    // time are read apart, below: "or TransTime is null" would make the
    // engine read every line of an account through the account and time
    // index.)
    auto read = [&](const std::function<QString(const QString&)>& Lines, const ParamList& Bound) {
        struct Part
        {
            QString Sql;
            bool UsesFirst, UsesEnd;
            Sums* Total;   // nullptr: by day
        };
        QList<Part> parts{
            {QStringLiteral("select ") + unitSums() + Lines(types + QStringLiteral(" and t.TransTime < :FirstTime")),
             true, false, &days.Before},
            {QStringLiteral("select cast(t.TransTime as date), ") + unitSums()
                 + Lines(types + QStringLiteral(" and t.TransTime >= :FirstTime and t.TransTime < :EndTime"))
                 + QStringLiteral(" group by 1"),
             true, true, nullptr}};
        if (WithAfter)
            parts.append({QStringLiteral("select ") + unitSums()
                              + Lines(types + QStringLiteral(" and t.TransTime >= :EndTime")),
                          false, true, &days.After});
        for (const Part& part : std::as_const(parts)) {
            Query->close();
            Query->clearParams();
            Query->setSql(part.Sql);
            Query->setParams(Bound);
            if (part.UsesFirst)
                Query->setParam(QStringLiteral("FirstTime"), firstTime);
            if (part.UsesEnd)
                Query->setParam(QStringLiteral("EndTime"), endTime);
            Ledger::OpenUnitSums(Query);
            for (Query->first(); !Query->eof(); Query->next()) {
                if (part.Total)
                    *part.Total += sumsAt(*Query, 0);
                else
                    days.ByDay[Query->field(0).asDate()] += sumsAt(*Query, 1);
            }
            Query->close();
        }
    };
    // The journal's lines, kept by Join and Where (JournalPass).
    auto journalLines = [](const QString& Join, const QString& Where) {
        return [Join, Where](const QString& Times) {
            return QStringLiteral(" from Trans t") + Join + QStringLiteral(" where 1 = 1") + Where + Times;
        };
    };
    if (WithAfter) {
        // The lines without a time (none as the program posts them) through
        // the time index, by account; the chosen ones count after the last
        // day.
        Query->close();
        Query->clearParams();
        Query->setSql(QStringLiteral("select t.AccountID + 0, ") + unitSums()
                      + QStringLiteral(" from Trans t where t.TransTime is null") + types
                      + QStringLiteral(" group by 1"));
        Ledger::OpenUnitSums(Query);
        const QSet<int> counted(ids.cbegin(), ids.cend());
        for (Query->first(); !Query->eof(); Query->next())
            if (counted.contains(Query->field(0).asInteger()))
                days.After += sumsAt(*Query, 1);
        Query->close();
    }
    if (qint64(ids.size()) * 2 <= chart) {
        // Many accounts in a few runs of ids (the accounts of a branch made
        // one after the other): their lines through the account index and
        // the time index together, each data page read once.
        if (ids.size() > FewAccounts) {
            if (const std::optional<JournalPass::Selection> ranges = JournalPass::Ranges(ids, others)) {
                read(journalLines(QString(), ranges->Where), ranges->Params);
                return days;
            }
        }
        // A few accounts, or accounts whose ids lie among the others' (a
        // branch that grew over the years): the set first, then the lines of
        // each of its accounts through the account and time index, which
        // costs the lines of the selection and not those of the journal. The
        // outer join fixes that order whatever the database's index
        // statistics say (never refreshed, they make the engine read every
        // line of the period through the time index).
        completeSet();
        read(
            [=](const QString& Times) {
                return QStringLiteral(" from ChosenAccounts ca left join Trans t on t.AccountID = ca.AccountID")
                       + Times + QStringLiteral(" where ca.SetNo = %1 and t.TransID is not null").arg(chosenSet);
            },
            {});
        return days;
    }
    // More of the chart: the journal in one pass, in the order the lines are
    // stored. Every line has its account row (the journal's foreign key): the
    // others are left out, or the chosen accounts hashed.
    completeSet();
    const JournalPass::Selection pass = JournalPass::Lines(Query, chosenSet);
    read(journalLines(pass.Join, pass.Where), pass.Params);
    return days;
}

int ViewerID()
{
    return fmMain ? fmMain->UserID : 0;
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
