#include "ChosenAccounts.h"

#include "FbQuery.h"
#include "TAccount.h"

#include <QPair>
#include <QSet>
#include <QStringList>
#include <QVariant>

namespace ChosenAccounts {

namespace {

// Accounts written by one insert: its text and parameters stay the same
// whatever the number of accounts, and a long choice costs a sixteenth of
// the statements (and of the server's round trips) of one insert each.
constexpr int FillBatch = 16;

// "insert ... select :SetNo, ID from (:A0, ..., :A15) where ID is not null".
QString batchInsert()
{
    QStringList rows;
    for (int i = 0; i < FillBatch; ++i)
        rows << QStringLiteral("select cast(:A%1 as integer) from RDB$Database").arg(i);
    return QStringLiteral("insert into ChosenAccounts (SetNo, AccountID) select cast(:SetNo as smallint), v.ID from (")
           + rows.join(QStringLiteral(" union all ")) + QStringLiteral(") v (ID) where v.ID is not null");
}

} // namespace

void Fill(FbQuery* Query, int SetNo, const QList<int>& IDs)
{
    Query->close();
    Query->clearParams();
    Query->setSql(QStringLiteral("delete from ChosenAccounts where SetNo = :SetNo"));
    Query->setParam(QStringLiteral("SetNo"), SetNo);
    Query->execSql();
    QList<int> ids;
    {
        QSet<int> added;
        added.reserve(IDs.size());
        for (int id : IDs)
            if (!added.contains(id)) {
                added.insert(id);
                ids.append(id);
            }
    }
    // One statement prepared once and run for each batch of accounts; the
    // places of the last batch that no account fills are NULL.
    static const QString insert = batchInsert();
    Query->setSql(insert);
    const QVariant none(QMetaType::fromType<int>());
    for (qsizetype from = 0; from < ids.size(); from += FillBatch) {
        Query->setParam(QStringLiteral("SetNo"), SetNo);
        for (int i = 0; i < FillBatch; ++i)
            Query->setParam(QStringLiteral("A%1").arg(i), from + i < ids.size() ? QVariant(ids.at(from + i)) : none);
        Query->execSql();
    }
    Query->close();
}

namespace {

// Deepest chain of branches a walk down follows (the data module's tree
// walks stop at the same depth); a deeper or looping chain ends there.
constexpr int MaxTreeDepth = 1000;

} // namespace

void AddSelected(FbQuery* Query, int SetNo, const QString& Select, const QList<QPair<QString, QVariant>>& Params)
{
    Query->close();
    Query->clearParams();
    Query->setSql(QStringLiteral("insert into ChosenAccounts (SetNo, AccountID) select distinct "
                                 "cast(:SetNo as smallint), s.ID from (")
                  + Select
                  + QStringLiteral(") s (ID) where s.ID is not null and not exists (select 1 from "
                                   "ChosenAccounts c where c.SetNo = :SetNo and c.AccountID = s.ID)"));
    Query->setParam(QStringLiteral("SetNo"), SetNo);
    Query->setParams(Params);
    Query->execSql();
    Query->close();
}

void AddChildren(FbQuery* Query, int SetNo, int ParentSet)
{
    AddSelected(Query, SetNo,
                QStringLiteral("select a.AccountID from ChosenAccounts p inner join Accounts a "
                               "on a.ParentAccountID = p.AccountID where p.SetNo = :ParentSet"),
                {{QStringLiteral("ParentSet"), ParentSet}});
}

void FillChoice(FbQuery* Query, int AccountSet, int BranchSet, const QList<int>& Accounts, const QList<int>& Branches,
                std::optional<int> Viewer)
{
    Fill(Query, AccountSet, Accounts);
    Fill(Query, BranchSet, Branches);
    if (Branches.isEmpty())
        return;
    if (Viewer)
        KeepVisible(Query, BranchSet, *Viewer);
    AddChildren(Query, AccountSet, BranchSet);
}

void KeepOnly(FbQuery* Query, int SetNo, const QString& Condition, const QList<QPair<QString, QVariant>>& Params)
{
    Query->close();
    Query->clearParams();
    Query->setSql(QStringLiteral("delete from ChosenAccounts c where c.SetNo = :SetNo and not exists (select 1 "
                                 "from Accounts a where a.AccountID = c.AccountID and (")
                  + Condition + QStringLiteral("))"));
    Query->setParam(QStringLiteral("SetNo"), SetNo);
    Query->setParams(Params);
    Query->execSql();
    Query->close();
}

void AddBelow(FbQuery* Query, int SetNo, int Branch, std::optional<int> Viewer)
{
    // A branch the viewer may not see hides everything below it: the walk
    // neither starts at one nor goes down through one.
    QString start;
    QString through;
    QList<QPair<QString, QVariant>> params{{QStringLiteral("Branch"), Branch}};
    if (Viewer) {
        start = QStringLiteral(" and ") + TAccount::VisibleSql(QStringLiteral("cast(:Branch as integer)"),
                                                               QStringLiteral("Viewer"));
        through = QStringLiteral(" and ") + TAccount::VisibleSql(QStringLiteral("s.AccountID"), QStringLiteral("Viewer"));
        params.append({QStringLiteral("Viewer"), *Viewer});
    }
    AddSelected(Query, SetNo,
                QStringLiteral("with recursive sub (AccountID, AccountType, Steps) as ("
                               " select AccountID, AccountType, 1 from Accounts where ParentAccountID = :Branch%2"
                               " union all"
                               " select a.AccountID, a.AccountType, s.Steps + 1 from sub s"
                               " inner join Accounts a on a.ParentAccountID = s.AccountID"
                               " where s.AccountType = 2 and s.Steps < %1%3)"
                               " select AccountID from sub")
                    .arg(MaxTreeDepth)
                    .arg(start, through),
                params);
}

void KeepVisible(FbQuery* Query, int SetNo, int Viewer)
{
    KeepOnly(Query, SetNo, TAccount::VisibleSql(QStringLiteral("a.AccountID"), QStringLiteral("Viewer")),
             {{QStringLiteral("Viewer"), Viewer}});
}

QString Contains(const QString& Column, int SetNo)
{
    return QStringLiteral("exists (select 1 from ChosenAccounts ca%2 where ca%2.SetNo = %2 and ca%2.AccountID = %1)")
        .arg(Column)
        .arg(SetNo);
}

} // namespace ChosenAccounts
