// Products of amounts worked out in integers: each factor read as the
// decimal it is written as, the product rounded once, half away from zero.

#include "MoneyProduct.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(MoneyProductTest, APriceTimesACountIsRoundedOnceFromItsDecimals)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double a, b;
        int decimals;
        std::optional<qint64> units;
    } cases[] = {
        {2.675, 3, 2, 803},                           // 8.025: as a double just below the half
        {-2.675, 3, 2, -803},                         // away from zero on both sides
        {1.005, 1, 2, 101},
        {0.1, 0.2, 3, 20},
        {12345678901.25, 3.5, 2, 4320987615438},      // 43209876154.375
        {0.333333333333333, 3, 2, 100},
        {1e300, 1e300, 2, std::nullopt},
        {inf, 1, 2, std::nullopt},
        {std::nan(""), 1, 2, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " x " << c.b);
        EXPECT_EQ(Money::ProductUnits(c.a, Money::DoubleDigits, c.b, Money::DoubleDigits, 0, c.decimals), c.units);
    }
}

TEST(MoneyProductTest, APercentageAndTheRestAreRoundedOnceEach)
{
    // Of 78.75, 14 % is 11.025 and the rest 67.725: each rounds on its own.
    EXPECT_EQ(Money::PercentOfUnits(7875, 14), 1103);
    EXPECT_EQ(Money::PercentOfUnits(-7875, 14), -1103);
    EXPECT_EQ(Money::LessPercentUnits(7875, 14), 6773);
    EXPECT_EQ(Money::LessPercentUnits(6300, 13.5), 5450);
    // A discount worked back from a target total comes back to the target.
    EXPECT_EQ(Money::LessPercentUnits(3000, (30.0 - 10.0) * 100 / 30.0), 1000);
    EXPECT_EQ(Money::LessPercentUnits(100, 150), -50);
    // A rate kept as a float is read at a float's digits: 14.7 is 14.6999998
    // there, and 73.5 would fall to 73.
    EXPECT_EQ(Money::PercentOfUnits(500, double(14.7f), Money::FloatDigits), 74);
    EXPECT_EQ(Money::PercentOfUnits(500, double(14.7f), Money::DoubleDigits), 73);
    // Nothing off for a vanishing percentage; nothing at all beyond 64 bits.
    EXPECT_EQ(Money::LessPercentUnits(12345, 1e-30), 12345);
    EXPECT_EQ(Money::LessPercentUnits(12345, 1e30), std::nullopt);
    EXPECT_EQ(Money::PercentOfUnits(std::numeric_limits<qint64>::max(), 200), std::nullopt);
    EXPECT_EQ(Money::PercentOfUnits(100, std::numeric_limits<double>::infinity()), std::nullopt);
}

TEST(MoneyProductTest, TheTaxAnAmountContainsIsRoundedOnce)
{
    struct Case {
        qint64 units;
        double percent;
        std::optional<qint64> tax;
    } const cases[] = {
        {148500, 16, 20483},               // 1,485.00 at 16 % holds 204.83 (204.8276)
        {11400, 14, 1400},                 // 114 at 14 % holds 14
        {148503, 20, 24751},               // 247.505: half a cent, away from zero
        {-148503, 20, -24751},
        {1, 100, 1},                       // half of one unit
        {11470, double(14.7f), 1470},      // a float's rate read at a float's digits
        {7036874417766399, 20, 1172812402961067},
        {1000, 0, 0},
        {1000, 1e-40, 0},
        {100, -100, std::nullopt},         // no amount before tax
        {100, 1e30, std::nullopt},
        {100, std::numeric_limits<double>::infinity(), std::nullopt},
        {(qint64(1) << 53) + 1, 16, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.units << " at " << c.percent);
        EXPECT_EQ(Money::ContainedPercentUnits(c.units, c.percent, Money::FloatDigits), c.tax);
    }
}
