#pragma once

#include "IdLists.h"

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
    IdLists::Params Params;
};

// The lines of Chosen, where Others are the chart's other accounts (those of
// them without lines cost nothing; a few with lines are left out line by
// line, more through a hash of the chosen accounts). Nothing when neither
// the chosen accounts nor the others with lines fit in one list: the caller
// then groups the lines by account. Query looks up which others have lines.
std::optional<Selection> Lines(FbQuery* Query, const QList<int>& Chosen, const QList<int>& Others);

// The accounts among IDs that have at least one line: one indexed look-up
// for each account of the chart, in one statement.
QList<int> WithLines(FbQuery* Query, const QList<int>& IDs);

// The other way, for a part of the chart whose ids mostly follow each other
// (the accounts of a branch, made one after the other): its lines found
// through the account index by a few ranges of ids, each holding chosen
// accounts only, so that the engine can join them with the time index and
// read no other line. Where is " and (t.AccountID between ... or ...)".
// Nothing when the chosen accounts need more than MaxRanges ranges.
std::optional<Selection> Ranges(const QList<int>& Chosen, const QList<int>& Others);

// Ranges gives up beyond this many ranges: each costs the engine an index
// scan, and every line found is compared with each.
constexpr int MaxRanges = 32;

} // namespace JournalPass
