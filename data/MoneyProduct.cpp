#include "MoneyProduct.h"

#include "Money.h"

#include <charconv>
#include <cmath>
#include <algorithm>
#include <limits>

namespace Money {

namespace {

using Wide = __int128;

// A decimal Mantissa × 10^Exponent, the mantissa below 10^18 (10^15 from a
// double).
struct Decimal
{
    qint64 Mantissa = 0;
    int Exponent = 0;
};

// Value as it prints with Digits significant digits.
std::optional<Decimal> decimalOf(double Value, int Digits)
{
    if (!std::isfinite(Value))
        return std::nullopt;
    if (Value == 0)
        return Decimal{};
    char text[40];
    const auto written =
        std::to_chars(text, text + sizeof text, Value, std::chars_format::scientific, Digits - 1);
    // "-d.ddde+XX": the digits without the point, then the exponent.
    Decimal d;
    const char* p = text;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    int fractionDigits = 0;
    bool afterPoint = false;
    for (; p < written.ptr && *p != 'e'; ++p) {
        if (*p == '.') {
            afterPoint = true;
            continue;
        }
        d.Mantissa = d.Mantissa * 10 + (*p - '0');
        if (afterPoint)
            ++fractionDigits;
    }
    int exponent = 0;
    if (p < written.ptr) {
        // to_chars writes no terminating zero: read the exponent up to the end.
        ++p;
        if (p < written.ptr && *p == '+')
            ++p;
        std::from_chars(p, written.ptr, exponent);
    }
    d.Exponent = exponent - fractionDigits;
    // Trailing zeros of the mantissa move into the exponent.
    while (d.Mantissa != 0 && d.Mantissa % 10 == 0) {
        d.Mantissa /= 10;
        ++d.Exponent;
    }
    if (negative)
        d.Mantissa = -d.Mantissa;
    return d;
}

// Numerator / Denominator (above 0) rounded half away from zero; nothing
// beyond 64 bits.
std::optional<qint64> divided(Wide Numerator, Wide Denominator)
{
    constexpr Wide limit = Wide(std::numeric_limits<qint64>::max());
    const bool negative = Numerator < 0;
    const Wide magnitude = negative ? -Numerator : Numerator;
    Wide whole = magnitude / Denominator;
    if ((magnitude % Denominator) * 2 >= Denominator)
        ++whole;
    if (whole > limit)
        return std::nullopt;
    return qint64(negative ? -whole : whole);
}

// Value × 10^Exponent rounded half away from zero to a whole number; nothing
// beyond 64 bits.
std::optional<qint64> scaled(Wide Value, int Exponent)
{
    constexpr Wide limit = Wide(std::numeric_limits<qint64>::max());
    if (Value == 0)
        return 0;
    if (Exponent >= 0) {
        for (int i = 0; i < Exponent; ++i) {
            if (Value > limit || Value < -limit)
                return std::nullopt;
            Value *= 10;
        }
        if (Value > limit || Value < -limit)
            return std::nullopt;
        return qint64(Value);
    }
    // The products of two mantissas stay below 10^36: a divisor above 10^38
    // leaves nothing of them.
    if (Exponent < -38)
        return 0;
    Wide divisor = 1;
    for (int i = 0; i < -Exponent; ++i)
        divisor *= 10;
    return divided(Value, divisor);
}

// A number as it is written, TextUnits' form, as a decimal of at most
// eighteen significant digits; nothing for any other text.
std::optional<Decimal> decimalOfText(QStringView Text)
{
    constexpr int MostDigits = 18;
    constexpr qint64 FarthestExponent = 1000;
    const std::optional<WrittenNumber> written = ReadWrittenNumber(Text);
    if (!written)
        return std::nullopt;
    if (written->Digits.isEmpty())
        return Decimal{};
    // Trailing zeros of the digits move into the exponent.
    QStringView digits = written->Digits;
    qint64 exponent = written->Exponent;
    while (digits.endsWith(QLatin1Char('0'))) {
        digits.chop(1);
        ++exponent;
    }
    if (digits.size() > MostDigits || exponent > FarthestExponent || exponent < -FarthestExponent)
        return std::nullopt;
    Decimal d;
    for (QChar c : digits)
        d.Mantissa = d.Mantissa * 10 + (c.unicode() - '0');
    d.Exponent = int(exponent);
    if (written->Negative)
        d.Mantissa = -d.Mantissa;
    return d;
}

} // namespace

std::optional<qint64> TextProductUnits(QStringView A, QStringView B, int Decimals)
{
    const std::optional<Decimal> a = decimalOfText(A);
    const std::optional<Decimal> b = decimalOfText(B);
    if (!a || !b)
        return std::nullopt;
    return scaled(Wide(a->Mantissa) * Wide(b->Mantissa), a->Exponent + b->Exponent + Decimals);
}

std::optional<QList<qint64>> SharedPercentUnits(const QList<qint64>& Parts, double Percent, int PercentDigits)
{
    const std::optional<Decimal> p = decimalOf(Percent, PercentDigits);
    if (!p || p->Mantissa < 0)
        return std::nullopt;
    qint64 sum = 0;
    for (qint64 part : Parts) {
        if (part < 0 || __builtin_add_overflow(sum, part, &sum))
            return std::nullopt;
    }
    const std::optional<qint64> whole = PercentOfUnits(sum, Percent, PercentDigits);
    if (!whole)
        return std::nullopt;
    // Each share is Part × Mantissa × 10^Exponent / 100: a numerator over a
    // denominator that is a power of ten.
    constexpr int Widest = 30;
    const int exponent = p->Exponent - 2;
    if (exponent > Widest || exponent < -Widest)
        return std::nullopt;
    Wide scale = 1;
    for (int i = 0; i < std::abs(exponent); ++i)
        scale *= 10;
    const Wide denominator = exponent < 0 ? scale : 1;
    QList<qint64> shares;
    QList<Wide> rests;
    qint64 given = 0;
    for (qint64 part : Parts) {
        Wide numerator = Wide(part) * Wide(p->Mantissa);
        if (exponent > 0)
            numerator *= scale;
        const Wide share = numerator / denominator;
        if (share > Wide(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        shares.append(qint64(share));
        rests.append(numerator % denominator);
        given += qint64(share);
    }
    // The units that the cut shares leave of the rounded whole.
    qint64 left = *whole - given;
    if (left < 0 || left > Parts.size())
        return std::nullopt;
    QList<int> order(Parts.size());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&rests](int a, int b) { return rests[a] > rests[b]; });
    for (int i = 0; left > 0; ++i, --left)
        ++shares[order[i]];
    return shares;
}

std::optional<qint64> ProductUnits(double A, int DigitsA, double B, int DigitsB, int Shift, int Decimals)
{
    const std::optional<Decimal> a = decimalOf(A, DigitsA);
    const std::optional<Decimal> b = decimalOf(B, DigitsB);
    if (!a || !b)
        return std::nullopt;
    return scaled(Wide(a->Mantissa) * Wide(b->Mantissa), a->Exponent + b->Exponent + Shift + Decimals);
}

std::optional<qint64> PercentOfUnits(qint64 Units, double Percent, int PercentDigits)
{
    const std::optional<Decimal> p = decimalOf(Percent, PercentDigits);
    if (!p)
        return std::nullopt;
    return scaled(Wide(Units) * Wide(p->Mantissa), p->Exponent - 2);
}

std::optional<qint64> LessPercentUnits(qint64 Units, double Percent, int PercentDigits)
{
    const std::optional<Decimal> p = decimalOf(Percent, PercentDigits);
    if (!p)
        return std::nullopt;
    // 100 - Percent as a whole number times 10^exponent. A percentage too
    // fine for that takes less than half a unit off any amount: nothing.
    constexpr int Finest = -20;
    if (p->Exponent < Finest)
        return Units;
    if (p->Exponent > 20)
        return std::nullopt;
    const int exponent = std::min(p->Exponent, 0);
    Wide hundred = 100;
    for (int i = exponent; i < 0; ++i)
        hundred *= 10;
    Wide percent = p->Mantissa;
    for (int i = 0; i < p->Exponent; ++i)
        percent *= 10;
    const Wide rest = hundred - percent;
    // Units below 2^63 times a factor below 10^23 stay below 2^127.
    constexpr Wide largestFactor = Wide(100'000'000'000) * Wide(1'000'000'000'000);
    if (rest > largestFactor || rest < -largestFactor || Units > (qint64(1) << 53) || Units < -(qint64(1) << 53))
        return std::nullopt;
    return scaled(Wide(Units) * rest, exponent - 2);
}

std::optional<qint64> ContainedPercentUnits(qint64 Units, double Percent, int PercentDigits)
{
    const std::optional<Decimal> p = decimalOf(Percent, PercentDigits);
    constexpr qint64 largest = qint64(1) << 53;
    if (!p || Units > largest || Units < -largest)
        return std::nullopt;
    if (p->Mantissa == 0)
        return 0;
    // Percent = m × 10^e. With e below 0 both sides are taken 10^-e times:
    // Units × m / (100 × 10^-e + m); otherwise Units × m × 10^e / (100 +
    // m × 10^e). A percentage below 10^-16 (m has at most 15 digits) leaves
    // less than half a unit of any amount up to 2^53: nothing.
    constexpr int Finest = -30;
    if (p->Exponent < Finest)
        return 0;
    Wide percent = p->Mantissa;
    Wide hundred = 100;
    for (int i = p->Exponent; i < 0; ++i)
        hundred *= 10;
    for (int i = 0; i < p->Exponent; ++i) {
        percent *= 10;
        // Units up to 2^53 times a percentage below 10^20 stay below 2^127.
        if (percent > Wide(100'000'000'000) * Wide(1'000'000'000))
            return std::nullopt;
    }
    const Wide denominator = hundred + percent;
    if (denominator <= 0)
        return std::nullopt;
    return divided(Wide(Units) * percent, denominator);
}

} // namespace Money
