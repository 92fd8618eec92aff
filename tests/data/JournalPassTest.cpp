// The ranges of ids that pick a part of the chart through the account index:
// each range holds chosen accounts only, however the ids of the others lie
// between them.

#include "JournalPass.h"

#include <gtest/gtest.h>

namespace {

// The ranges of a selection as (low, high) pairs, from its parameters.
QList<QPair<int, int>> rangesOf(const JournalPass::Selection& s)
{
    QList<QPair<int, int>> ranges;
    for (qsizetype i = 0; i + 1 < s.Params.size(); i += 2)
        ranges.append({s.Params[i].second.toInt(), s.Params[i + 1].second.toInt()});
    return ranges;
}

} // namespace

TEST(JournalPassTest, RangesHoldChosenAccountsOnly)
{
    using Ranges = QList<QPair<int, int>>;
    const struct {
        QList<int> chosen;
        QList<int> others;
        Ranges expected;
    } cases[] = {
        {{1, 2, 3, 7, 8}, {4, 5, 6}, {{1, 3}, {7, 8}}},
        {{1, 3}, {2}, {{1, 1}, {3, 3}}},
        {{5, 1, 3}, {}, {{1, 5}}},                           // no other between: one range, in any order
        {{8, 2, 5}, {9, 6, 1}, {{2, 5}, {8, 8}}},            // others unsorted, below and above
        {{10}, {1, 20}, {{10, 10}}},
        {{5, 6}, {1}, {{5, 6}}},
        {{5, 6}, {7}, {{5, 6}}},
    };
    for (const auto& c : cases) {
        const std::optional<JournalPass::Selection> s = JournalPass::Ranges(c.chosen, c.others);
        ASSERT_TRUE(s.has_value());
        EXPECT_EQ(rangesOf(*s), c.expected);
        EXPECT_TRUE(s->Join.isEmpty());
        EXPECT_EQ(s->Where.count(QStringLiteral(" between ")), c.expected.size()) << s->Where.toStdString();
    }
    EXPECT_FALSE(JournalPass::Ranges({}, {1, 2}).has_value());

    // As many ranges as allowed, and one more.
    QList<int> chosen, others;
    for (int i = 0; i < JournalPass::MaxRanges; ++i) {
        chosen << 2 * i;
        others << 2 * i + 1;
    }
    const std::optional<JournalPass::Selection> most = JournalPass::Ranges(chosen, others);
    ASSERT_TRUE(most.has_value());
    EXPECT_EQ(rangesOf(*most).size(), JournalPass::MaxRanges);
    chosen << 2 * JournalPass::MaxRanges;
    EXPECT_FALSE(JournalPass::Ranges(chosen, others).has_value());
}
