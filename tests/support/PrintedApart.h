#pragma once

// Checks that a laid-out report prints every text whole and apart from its
// neighbours, read off the primitives the engine placed: what each text
// needs (measured as the renderer measures it) against the room its item
// gives it, and where it stands against the texts beside it on its line.

#include "Report.h"

#include <gtest/gtest.h>

// The least blank room between two texts side by side on a printed line.
inline constexpr double LeastGapMm = 0.5;

// No one-line text is wider than its item, and no two texts that share a
// line stand closer than LeastGapMm (a wrapped text takes its whole item; a
// text that starts with a colon carries on its neighbour's phrase).
// A failure names each text cut and each pair touching, with its page.
::testing::AssertionResult printsWholeAndApart(const rpt::LaidOutDocument& Document);
