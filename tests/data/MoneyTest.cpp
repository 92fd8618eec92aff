// Money in smallest units: reading amounts, writing them with fixed decimals,
// and 64-bit totals that refuse to overflow.

#include "Money.h"

#include "FormatOptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// Below 2^(53 - ceil(d log2 10)) a double holds every amount of d decimals;
// from there on neighbouring units share one.
TEST(MoneyTest, TheBoundIsWhereADoubleStillHoldsEveryUnit)
{
    const struct {
        int decimals;
        qint64 amountLimit;
    } bounds[] = {{0, qint64(1) << 53}, {1, qint64(1) << 49}, {2, qint64(1) << 46}, {3, qint64(1) << 43},
                  {4, qint64(1) << 39}, {6, qint64(1) << 33}};
    for (const auto& b : bounds) {
        SCOPED_TRACE(b.decimals);
        EXPECT_EQ(Money::AmountLimit(b.decimals), b.amountLimit);
        qint64 scale = 1;
        for (int i = 0; i < b.decimals; ++i)
            scale *= 10;
        const qint64 limit = Money::UnitLimit(b.decimals);
        EXPECT_EQ(limit, b.amountLimit * scale);
        // The last thousand units below the bound each come back from their
        // double; at the bound and beyond, some do not.
        for (qint64 units = limit - 1000; units < limit; ++units)
            ASSERT_EQ(Money::StoredUnits(Money::UnitsToAmount(units, b.decimals), b.decimals), units) << units;
        bool lost = false;
        for (qint64 units = limit; units < limit + 100; ++units)
            lost = lost || Money::StoredUnits(Money::UnitsToAmount(units, b.decimals), b.decimals) != units;
        EXPECT_TRUE(lost);
        EXPECT_TRUE(Money::WithinLimit(limit - 1, b.decimals));
        EXPECT_TRUE(Money::WithinLimit(1 - limit, b.decimals));
        EXPECT_FALSE(Money::WithinLimit(limit, b.decimals));
        EXPECT_FALSE(Money::WithinLimit(-limit, b.decimals));
    }
}

// A typed amount is rounded from its digits, never from the double that the
// text would make.
TEST(MoneyTest, TypedTextIsRoundedFromItsDigits)
{
    const struct {
        const char* text;
        int decimals;
        std::optional<qint64> units;
    } cases[] = {
        {"2000000000000.005", 2, 200000000000001},    // the double lies below the half
        {"-2000000000000.005", 2, -200000000000001},  // halves away from zero
        {"2000000000000.0049999", 2, 200000000000000},
        {"0.285", 2, 29},
        {"1.0005", 3, 1001},
        {"  12.5  ", 0, 13},
        {"+7", 2, 700},
        {".5", 2, 50},
        {"5.", 2, 500},
        {"0.004", 2, 0},
        {"-0.004", 2, 0},
        {"000123.4500", 2, 12345},
        {"1.5e3", 2, 150000},
        {"1234E-3", 2, 123},
        {"70368744177663.99", 2, 7036874417766399},
        {"75000000000000.01", 2, 7500000000000001},   // past the bound, still read exactly
        {"92233720368547758.07", 2, 9223372036854775807},
        {"92233720368547758.08", 2, std::nullopt},    // beyond 64 bits
        {"1e400", 2, std::nullopt},
        {"1e-400", 2, 0},
        {"", 2, std::nullopt},
        {".", 2, std::nullopt},
        {"1,000", 2, std::nullopt},
        {"1e", 2, std::nullopt},
        {"- 5", 2, std::nullopt},
        {"0x10", 2, std::nullopt},
        {"inf", 2, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Money::TextUnits(QString::fromLatin1(c.text), c.decimals), c.units);
    }
}

TEST(MoneyTest, AmountsBecomeUnitsBelowTheBound)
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
        {70368744177663.99, 2, 7036874417766399},             // the last one below 2^46
        {-70368744177663.99, 2, -7036874417766399},
        {70368744177664.00, 2, std::nullopt},                 // 2^46
        {-70368744177664.00, 2, std::nullopt},
        {75000000000000.01, 2, std::nullopt},                 // its double is .015625
        {90071992547409.91, 2, std::nullopt},                 // below 2^53 units, yet past the bound
        {8796093022207.999, 3, 8796093022207999},             // 2^43 at three decimals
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
    EXPECT_EQ(Money::ShortUnits(-123450, 2), QStringLiteral("-1234.5"));
    EXPECT_EQ(Money::ShortUnits(30000, 2), QStringLiteral("300"));
    EXPECT_EQ(Money::ShortUnits(7036874417766399, 2), QStringLiteral("70368744177663.99"));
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
