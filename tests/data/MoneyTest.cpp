// Money in smallest units: reading amounts, writing them with fixed decimals,
// and 64-bit totals that refuse to overflow.

#include "Money.h"

#include "FormatOptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(MoneyTest, AmountsBecomeUnitsUpToTwoToTheFiftyThree)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double amount;
        int decimals;
        std::optional<qint64> units;
    } cases[] = {
        {0.1 + 0.2, 2, 30},                                   // binary noise ignored
        {0.285, 2, 29},                                       // halves away from zero as written
        {-0.285, 2, -29},
        {1e12, 3, 1000000000000000},
        {12345678901234.56, 2, 1234567890123456},             // sixteen digits, each one kept
        {90071992547409.91, 2, 9007199254740991},             // the last one below 2^53
        {90071992547409.92, 2, std::nullopt},                 // 2^53
        {-90071992547409.92, 2, std::nullopt},
        {1e300, 2, std::nullopt},
        {inf, 2, std::nullopt},
        {std::nan(""), 2, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(Money::AmountToUnits(c.amount, c.decimals), c.units);
        // What is accepted is stored as a double that gives the units back.
        if (c.units) {
            EXPECT_EQ(Money::StoredUnits(Money::UnitsToAmount(*c.units, c.decimals), c.decimals), *c.units);
        }
    }
}

TEST(MoneyTest, UnitsAreWrittenWithFixedDecimals)
{
    CurrentFormatOptions().AmountDecimals = 2;
    CurrentFormatOptions().AlwaysDisplayZero = false;
    const struct {
        qint64 units;
        int unitDecimals, shown;
        const char* text;
    } cases[] = {
        {6264983046660001, 2, 2, "62,649,830,466,600.01"},
        {-5, 2, 2, "-0.05"},
        {-4, 2, 1, "0.0"},           // rounds to zero: no sign, as FormatNumber
        {0, 2, 5, "0.00000"},
        {-1, 2, 5, "-0.01000"},
        {125, 2, 1, "1.3"},           // halves away from zero
        {-125, 2, 1, "-1.3"},
        {7, 2, 0, "  0"},
        {std::numeric_limits<qint64>::min(), 2, 2, "-92,233,720,368,547,758.08"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Money::FormatUnits(c.units, c.unitDecimals, c.shown), QString::fromUtf8(c.text)) << c.units;
    EXPECT_EQ(Money::FormatAmountUnits(100000, 2), QStringLiteral("1,000"));
    EXPECT_EQ(Money::FormatAmountUnits(100001, 2), QStringLiteral("1,000.01"));
    EXPECT_EQ(Money::PlainUnits(-123456, 2), QStringLiteral("-1234.56"));
    EXPECT_EQ(Money::PlainUnits(0, 3), QStringLiteral("0.000"));
}

TEST(MoneyTest, TotalsBeyondSixtyFourBitsAreAnError)
{
    qint64 total = std::numeric_limits<qint64>::max() - 1;
    Money::Add(total, 1);
    EXPECT_EQ(total, std::numeric_limits<qint64>::max());
    EXPECT_THROW(Money::Add(total, 1), Money::Overflow);
    EXPECT_EQ(total, std::numeric_limits<qint64>::max());
    EXPECT_THROW(Money::Negate(std::numeric_limits<qint64>::min()), Money::Overflow);
    EXPECT_THROW(Money::Difference(std::numeric_limits<qint64>::min(), 1), Money::Overflow);
}
