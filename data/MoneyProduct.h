#pragma once

#include <QList>
#include <QStringView>
#include <QtGlobal>

#include <optional>

// Products of money and decimal figures worked out exactly: a price times a
// count, a percentage of an amount. Each factor is read as the decimal it is
// written as (at most the given number of significant digits, so that the
// binary noise of a double or a float is not taken for digits), the product
// is formed in integers and rounded once, half away from zero, to the units
// of Decimals.
namespace Money {

// Significant digits a double and a float carry.
constexpr int DoubleDigits = 15;
constexpr int FloatDigits = 7;

// A × B × 10^Shift in units of Decimals, rounded once half away from zero.
// Nothing when a factor is not finite or the result leaves 64 bits.
std::optional<qint64> ProductUnits(double A, int DigitsA, double B, int DigitsB, int Shift, int Decimals);

// Percent % of Units (both at the same decimals), rounded once half away
// from zero: Units × Percent / 100. Nothing when Percent is not finite or
// the result leaves 64 bits.
std::optional<qint64> PercentOfUnits(qint64 Units, double Percent, int PercentDigits = DoubleDigits);

// Units less Percent % of them, rounded once half away from zero:
// Units × (100 - Percent) / 100. Nothing when Percent is not finite or the
// result leaves 64 bits.
std::optional<qint64> LessPercentUnits(qint64 Units, double Percent, int PercentDigits = DoubleDigits);

// The Percent % tax that Units contain (a gross amount that already holds
// its tax), rounded once half away from zero: Units × Percent / (100 +
// Percent). The amount before tax is Units less it. Nothing when Percent is
// not finite or not above -100, or when Units go beyond 2^53 in magnitude.
std::optional<qint64> ContainedPercentUnits(qint64 Units, double Percent, int PercentDigits = DoubleDigits);

// A × B in units of Decimals, rounded once half away from zero, where A and
// B are numbers as written (TextUnits' form: blanks, a sign, digits with at
// most one ".", an exponent): every digit of them counts, up to eighteen
// significant digits each, so that a price of any size below the bound and
// a count give their product to the unit. Nothing when a text is no such
// number, holds more digits, or the result leaves 64 bits.
std::optional<qint64> TextProductUnits(QStringView A, QStringView B, int Decimals);

// Percent % of the sum of Parts (all 0 or more, at the same decimals), rounded
// once half away from zero as PercentOfUnits rounds it, shared out over the
// parts: each part takes its own share cut down to the unit, and the units
// left go one each to the parts whose shares lost the most (the first of
// equals first). The shares sum to the percentage of the sum, whatever the
// order of the parts, and each is within a unit of its exact share. Nothing
// when a part is below 0, Percent is below 0 or not finite, or a figure
// leaves 64 bits.
std::optional<QList<qint64>> SharedPercentUnits(const QList<qint64>& Parts, double Percent,
                                                int PercentDigits = DoubleDigits);

} // namespace Money
