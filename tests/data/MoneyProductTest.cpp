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

TEST(MoneyProductTest, ACountTimesAPriceAsWrittenKeepsEveryDigit)
{
    const struct {
        const char* a;
        const char* b;
        std::optional<qint64> units;
    } cases[] = {
        {"1", "61726968576898.24", 6172696857689824},   // sixteen digits: fifteen drop the cent
        {"3", "70368744177663.99", 21110623253299197},
        {"3", "2.675", 803},                            // 8.025, rounded once
        {"3", "-2.675", -803},
        {" 3 ", "7.25", 2175},
        {"1e2", "0.105", 1050},
        {"1", "0.125", 13},                             // half a cent, away from zero
        {"1000000000000000000000", "1e-18", 100000},    // trailing zeros are no digits
        {"0", "123456789012345678", 0},
        {"1", "1234567890123456789", std::nullopt},     // nineteen significant digits
        {"9999999999999999", "9999", std::nullopt},     // beyond 64 bits
        {"1", "", std::nullopt},
        {"1", "1.2.3", std::nullopt},
        {"x", "1", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " x " << c.b);
        EXPECT_EQ(Money::TextProductUnits(QString::fromLatin1(c.a), QString::fromLatin1(c.b), 2), c.units);
    }
}

TEST(MoneyProductTest, APercentageSharedOverPartsSumsToThePercentageOfTheirSum)
{
    // 14 % of 251.98: 35.2772 rounds to 35.28. Cut, the shares give 35.26:
    // the two cents left go to the shares that lost the most, 2.7972 and
    // the first of the two halves.
    EXPECT_EQ(Money::SharedPercentUnits({10000, 2175, 11025, 1998}, 14, Money::FloatDigits),
              (QList<qint64>{1400, 305, 1543, 280}));
    EXPECT_EQ(Money::SharedPercentUnits({2175}, 16.5, Money::FloatDigits), QList<qint64>{359});
    EXPECT_EQ(Money::SharedPercentUnits({500}, double(14.7f), Money::FloatDigits), QList<qint64>{74});
    // In any order, and for many small parts whose shares round each to
    // nothing, the sum is the percentage of the sum.
    for (const QList<qint64>& parts : {QList<qint64>{1998, 11025, 2175, 10000}, QList<qint64>(1000, 10),
                                       QList<qint64>{7036874417766399, 1}}) {
        const std::optional<QList<qint64>> shares = Money::SharedPercentUnits(parts, 16.5, Money::FloatDigits);
        ASSERT_TRUE(shares);
        qint64 sum = 0, shared = 0;
        for (int i = 0; i < parts.size(); ++i) {
            sum += parts[i];
            shared += shares->at(i);
            // Within a unit of its exact share, part × 0.165.
            EXPECT_LT(std::abs(shares->at(i) * 1000 - parts[i] * 165), 1000);
        }
        EXPECT_EQ(shared, Money::PercentOfUnits(sum, 16.5, Money::FloatDigits));
    }
    EXPECT_EQ(Money::SharedPercentUnits({}, 14), QList<qint64>{});
    EXPECT_EQ(Money::SharedPercentUnits({100, -1}, 14), std::nullopt);
    EXPECT_EQ(Money::SharedPercentUnits({100}, -1), std::nullopt);
    EXPECT_EQ(Money::SharedPercentUnits({100}, std::numeric_limits<double>::infinity()), std::nullopt);
}
