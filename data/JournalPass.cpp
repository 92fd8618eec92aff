/*
 * Builds the pieces of SQL that hold a statement over "Trans t" to chosen accounts. Lines asks the
 * database which other accounts have lines and then either excludes those few or joins the chosen
 * set; Ranges works from the two id lists alone and may decline. Both hand back text with matching
 * parameters, which the caller must put into its statement together.
 */
#include "JournalPass.h"

#include "ChosenAccounts.h"
#include "FbQuery.h"

#include <QStringList>

#include <algorithm>

namespace JournalPass {

Selection Lines(FbQuery* Query, int ChosenSet)
{
    // The first few accounts outside the set that have lines, each asked
    // through the account index: enough to tell a few from more.
    Query->close();
    Query->clearParams();
    // Asks for one row more than the limit: a fourth account already shows that there are too
    // many, without counting the rest.
    Query->setSql(QStringLiteral("select first %1 a.AccountID from Accounts a where not ")
                      .arg(FewToLeaveOut + 1)
                  + ChosenAccounts::Contains(QStringLiteral("a.AccountID"), ChosenSet)
                  + QStringLiteral(" and exists (select 1 from Trans w where w.AccountID = a.AccountID)"));
    Query->open();
    QList<int> posted;
    for (Query->first(); !Query->eof(); Query->next())
        posted.append(Query->field(0).asInteger());
    Query->close();

    Selection s;
    if (posted.size() <= FewToLeaveOut) {
        QStringList names;
        for (qsizetype i = 0; i < posted.size(); ++i) {
            const QString name = QStringLiteral("PX%1").arg(i);
            names << QLatin1Char(':') + name;
            s.Params.append({name, posted[i]});
        }
        // With nobody to leave out, Where stays empty, as "not in ()" is not valid SQL.
        if (!names.isEmpty())
            s.Where = QStringLiteral(" and (t.AccountID + 0) not in (") + names.join(QStringLiteral(", "))
                      + QLatin1Char(')');
        return s;
    }
    // The set is hashed once; each line finds its account there.
    s.Join = QStringLiteral(" inner join ChosenAccounts pa on pa.AccountID + 0 = t.AccountID + 0");
    s.Where = QStringLiteral(" and pa.SetNo = %1").arg(ChosenSet);
    return s;
}

std::optional<Selection> Ranges(const QList<int>& Chosen, const QList<int>& Others)
{
    if (Chosen.isEmpty())
        return std::nullopt;
    QList<int> chosen = Chosen;
    QList<int> others = Others;
    // The walk below moves through both lists forward only, so both must be sorted.
    std::sort(chosen.begin(), chosen.end());
    std::sort(others.begin(), others.end());
    // Runs of chosen ids with no other account's id between them.
    QList<QPair<int, int>> runs;
    auto other = others.cbegin();
    for (int id : std::as_const(chosen)) {
        while (other != others.cend() && *other < id)
            ++other;
        // The element before other is the largest foreign id below id; the run can grow only if
        // that lies before the run's end. Chosen 1, 2, 5, 6 with others 3, 8 gives 1-2 and 5-6:
        // the 3 splits them, while the 4, in neither list, would not.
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
    // The outer parentheses keep the or-ed ranges together under the statement's other conditions.
    s.Where = QStringLiteral(" and (") + ranges.join(QStringLiteral(" or ")) + QLatin1Char(')');
    return s;
}

} // namespace JournalPass
