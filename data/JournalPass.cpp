#include "JournalPass.h"

#include "FbQuery.h"

namespace JournalPass {

namespace {

// Each id of a "not in" list costs a comparison on every line read; a few
// cost less than the hash of the chosen accounts.
constexpr int FewToLeaveOut = 3;

} // namespace

QList<int> WithLines(FbQuery* Query, const QList<int>& IDs)
{
    QList<int> posted;
    for (qsizetype from = 0; from < IDs.size(); from += IdLists::MaxInList) {
        IdLists::Params params;
        Query->close();
        Query->clearParams();
        Query->setSql(QStringLiteral("select a.AccountID from Accounts a where (")
                      + IdLists::InLists(QStringLiteral("a.AccountID"), QStringLiteral("W"),
                                         IDs.mid(from, IdLists::MaxInList), params)
                      + QStringLiteral(") and exists (select 1 from Trans w where w.AccountID = a.AccountID)"));
        IdLists::Bind(Query, params);
        Query->open();
        for (Query->first(); !Query->eof(); Query->next())
            posted.append(Query->field(0).asInteger());
        Query->close();
    }
    return posted;
}

std::optional<Selection> Lines(FbQuery* Query, const QList<int>& Chosen, const QList<int>& Others)
{
    const QList<int> posted = WithLines(Query, Others);
    Selection s;
    if (posted.size() <= FewToLeaveOut) {
        s.Where = IdLists::AndNotIn(QStringLiteral("(t.AccountID + 0)"), QStringLiteral("PX"), posted, s.Params);
        return s;
    }
    // The accounts side is hashed once; each line finds its account there.
    const QString join = QStringLiteral(" inner join Accounts pa on pa.AccountID + 0 = t.AccountID + 0");
    if (Chosen.size() <= IdLists::MaxInList) {
        s.Join = join;
        s.Where = QStringLiteral(" and (")
                  + IdLists::InLists(QStringLiteral("pa.AccountID"), QStringLiteral("PA"), Chosen, s.Params)
                  + QLatin1Char(')');
        return s;
    }
    if (posted.size() <= IdLists::MaxInList) {
        s.Join = join;
        s.Where = IdLists::AndNotIn(QStringLiteral("pa.AccountID"), QStringLiteral("PA"), posted, s.Params);
        return s;
    }
    return std::nullopt;
}

} // namespace JournalPass
