#include "JournalPass.h"

#include "FbQuery.h"

#include <QSet>

#include <algorithm>

namespace JournalPass {

namespace {

// Each id of a "not in" list costs a comparison on every line read; a few
// cost less than the hash of the chosen accounts.
constexpr int FewToLeaveOut = 3;

} // namespace

QList<int> WithLines(FbQuery* Query, const QList<int>& IDs)
{
    QList<int> posted;
    if (IDs.isEmpty())
        return posted;
    // The accounts of the chart that have lines, one indexed look-up each,
    // kept here when asked about: a long in-list of ids would cost the engine
    // more than the chart.
    const QSet<int> asked(IDs.cbegin(), IDs.cend());
    Query->close();
    Query->clearParams();
    Query->setSql(QStringLiteral(
        "select a.AccountID from Accounts a where exists (select 1 from Trans w where w.AccountID = a.AccountID)"));
    Query->open();
    for (Query->first(); !Query->eof(); Query->next()) {
        const int id = Query->field(0).asInteger();
        if (asked.contains(id))
            posted.append(id);
    }
    Query->close();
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
    // The shorter list of the two that fits in one names the accounts hashed.
    const bool chosenFits = Chosen.size() <= IdLists::MaxInList;
    const bool postedFits = posted.size() <= IdLists::MaxInList;
    if (chosenFits && (!postedFits || Chosen.size() <= posted.size())) {
        s.Join = join;
        s.Where = QStringLiteral(" and (")
                  + IdLists::InLists(QStringLiteral("pa.AccountID"), QStringLiteral("PA"), Chosen, s.Params)
                  + QLatin1Char(')');
        return s;
    }
    if (postedFits) {
        s.Join = join;
        s.Where = IdLists::AndNotIn(QStringLiteral("pa.AccountID"), QStringLiteral("PA"), posted, s.Params);
        return s;
    }
    return std::nullopt;
}

std::optional<Selection> Ranges(const QList<int>& Chosen, const QList<int>& Others)
{
    if (Chosen.isEmpty())
        return std::nullopt;
    QList<int> chosen = Chosen;
    QList<int> others = Others;
    std::sort(chosen.begin(), chosen.end());
    std::sort(others.begin(), others.end());
    // Runs of chosen ids with no other account's id between them.
    QList<QPair<int, int>> runs;
    auto other = others.cbegin();
    for (int id : std::as_const(chosen)) {
        while (other != others.cend() && *other < id)
            ++other;
        const bool joins = !runs.isEmpty() && (other == others.cbegin() || *(other - 1) < runs.last().second);
        if (joins) {
            runs.last().second = id;
        } else {
            if (runs.size() == MaxRanges)
                return std::nullopt;
            runs.append({id, id});
        }
    }
    Selection s;
    QStringList ranges;
    for (qsizetype i = 0; i < runs.size(); ++i) {
        const QString low = QStringLiteral("RL%1").arg(i);
        const QString high = QStringLiteral("RH%1").arg(i);
        ranges << QStringLiteral("t.AccountID between :%1 and :%2").arg(low, high);
        s.Params.append({low, runs[i].first});
        s.Params.append({high, runs[i].second});
    }
    s.Where = QStringLiteral(" and (") + ranges.join(QStringLiteral(" or ")) + QLatin1Char(')');
    return s;
}

} // namespace JournalPass
