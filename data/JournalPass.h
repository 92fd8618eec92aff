#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

#include <optional>

class FbQuery;

// Reading the lines of a good part of the chart in one pass over the
// journal, in the order the lines are stored. Through the account index the
// engine jumps across the whole journal once for every account, and grouping
// by the account column makes it walk that index line by line: several times
// the cost of one pass. Conditions here write "t.AccountID + 0", which no
// index serves.
namespace JournalPass {

// How a statement over "Trans t" keeps the lines of the chosen accounts:
// Join goes right after "from Trans t", Where (empty or " and ...") among its
// conditions; both use Params. Both empty: every line is kept.
struct Selection
{
    QString Join;
    QString Where;
    QList<QPair<QString, QVariant>> Params;
};

// The lines of the accounts of set ChosenSet of ChosenAccounts, filled in
// the transaction of Query and of the statement that reads the lines. The
// chart's other accounts that have no lines cost nothing; a few with lines
// (at most FewToLeaveOut) are left out line by line, more through a hash of
// the chosen set. Query looks up which others have lines: one statement,
// whatever the size of the chart or of the set.
Selection Lines(FbQuery* Query, int ChosenSet);

// Each id left out line by line costs a comparison on every line read; a few
// cost less than the hash of the chosen accounts.
constexpr int FewToLeaveOut = 3;

// The other way, for a part of the chart whose ids mostly follow each other
// (the accounts of a branch, made one after the other): its lines found
// through the account index by a few ranges of ids, each holding chosen
// accounts only, so that the engine can join them with the time index and
// read no other line. Where is " and (t.AccountID between ... or ...)", at
// most MaxRanges ranges whatever the number of accounts. Nothing when the
// chosen accounts need more.
std::optional<Selection> Ranges(const QList<int>& Chosen, const QList<int>& Others);

// Ranges gives up beyond this many ranges: each costs the engine an index
// scan, and every line found is compared with each.
constexpr int MaxRanges = 32;

} // namespace JournalPass
