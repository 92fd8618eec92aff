#include "Money.h"

#include "FormatOptions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace Money {

namespace {

const QString OverflowMessage = QStringLiteral("المجموع يتجاوز أكبر قيمة يمكن حسابها بدقة");

qint64 powerOfTen(int Decimals)
{
    qint64 p = 1;
    for (int i = 0; i < Decimals; ++i)
        p *= 10;
    return p;
}

// A double cut to fifteen significant digits, which a double always carries:
// what was typed or summed in decimal, without the binary noise behind it.
double fifteenDigits(double Value)
{
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, Value, std::chars_format::general, 15);
    double clean = Value;
    std::from_chars(text, written.ptr, clean);
    return clean;
}

// The digits of Magnitude at Decimals, split: whole part and fraction.
void splitDigits(quint64 Magnitude, int Decimals, QString& Whole, QString& Fraction);

// Amounts below 10^DirectUnitDigits units in magnitude are turned into units
// by one multiplication and one rounding: below 2^50 the product's error is
// at most a fifth of a unit. The bound as an amount, 10^(15 - Decimals), is
// exact in a double and in the database's literal; nothing when Decimals is
// outside what the settings allow.
constexpr int DirectUnitDigits = 15;
std::optional<double> directLimit(int Decimals)
{
    if (Decimals < 0 || Decimals > 8)
        return std::nullopt;
    return std::pow(10.0, DirectUnitDigits - Decimals);
}

// Beyond this many units an amount is far past every bound: DecimalUnits
// gives nothing rather than a figure.
constexpr double FarUnits = double(qint64(1) << 55);

// Decimals as the bound reads them.
int limitDecimals(int Decimals)
{
    return std::clamp(Decimals, 0, 8);
}

} // namespace

qint64 AmountLimit(int Decimals)
{
    // The bits a unit needs below the point: the smallest k with
    // 2^k >= 10^Decimals, ceil(Decimals * log2 10).
    const qint64 scale = powerOfTen(limitDecimals(Decimals));
    int bits = 0;
    while ((qint64(1) << bits) < scale)
        ++bits;
    return qint64(1) << (53 - bits);
}

qint64 UnitLimit(int Decimals)
{
    return AmountLimit(Decimals) * powerOfTen(limitDecimals(Decimals));
}

bool WithinLimit(qint64 Units, int Decimals)
{
    const qint64 limit = UnitLimit(Decimals);
    return Units < limit && Units > -limit;
}

std::optional<qint64> DecimalUnits(double Amount, int Decimals)
{
    if (!std::isfinite(Amount))
        return std::nullopt;
    const double scale = std::pow(10.0, Decimals);
    if (!(std::fabs(Amount) * scale < 1e15)) {
        // Every digit counts here: the unit nearest to the double itself.
        if (!(std::fabs(Amount) * scale < FarUnits))
            return std::nullopt;
        return StoredUnits(Amount, Decimals);
    }
    const double units = std::round(fifteenDigits(fifteenDigits(Amount) * scale));
    return qint64(units);
}

namespace {

// The digits of Magnitude at Decimals, split: whole part and fraction.
void splitDigits(quint64 Magnitude, int Decimals, QString& Whole, QString& Fraction)
{
    QString digits = QString::number(Magnitude);
    if (digits.size() < Decimals + 1)
        digits = digits.rightJustified(Decimals + 1, QLatin1Char('0'));
    Whole = digits.left(digits.size() - Decimals);
    Fraction = digits.right(Decimals);
}

} // namespace

Overflow::Overflow()
    : std::runtime_error(OverflowMessage.toStdString())
{
}

QString OverflowText()
{
    return OverflowMessage;
}

std::optional<qint64> AmountToUnits(double Amount, int Decimals)
{
    if (!std::isfinite(Amount))
        return std::nullopt;
    const std::optional<qint64> units = DecimalUnits(Amount, Decimals);
    if (!units || !WithinLimit(*units, Decimals))
        return std::nullopt;
    // Stored as the nearest double: it must give the same units back, or the
    // journal would hold another amount than the one posted.
    if (StoredUnits(UnitsToAmount(*units, Decimals), Decimals) != *units)
        return std::nullopt;
    return units;
}

std::optional<WrittenNumber> ReadWrittenNumber(QStringView Text)
{
    auto isDigit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    auto isBlank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    qsizetype i = 0;
    qsizetype end = Text.size();
    while (i < end && isBlank(Text.at(i)))
        ++i;
    while (end > i && isBlank(Text.at(end - 1)))
        --end;
    WrittenNumber n;
    if (i < end && (Text.at(i) == QLatin1Char('+') || Text.at(i) == QLatin1Char('-'))) {
        n.Negative = Text.at(i) == QLatin1Char('-');
        ++i;
    }
    // The significant digits, without leading zeros, and the power of ten of
    // the last one.
    int digitCount = 0;
    for (; i < end && isDigit(Text.at(i)); ++i, ++digitCount) {
        if (!n.Digits.isEmpty() || Text.at(i) != QLatin1Char('0'))
            n.Digits += Text.at(i);
    }
    if (i < end && Text.at(i) == QLatin1Char('.')) {
        for (++i; i < end && isDigit(Text.at(i)); ++i, ++digitCount) {
            if (!n.Digits.isEmpty() || Text.at(i) != QLatin1Char('0'))
                n.Digits += Text.at(i);
            --n.Exponent;
        }
    }
    if (digitCount == 0)
        return std::nullopt;
    if (i < end && (Text.at(i) == QLatin1Char('e') || Text.at(i) == QLatin1Char('E'))) {
        ++i;
        bool negativeExponent = false;
        if (i < end && (Text.at(i) == QLatin1Char('+') || Text.at(i) == QLatin1Char('-'))) {
            negativeExponent = Text.at(i) == QLatin1Char('-');
            ++i;
        }
        qint64 written = 0;
        int exponentDigits = 0;
        for (; i < end && isDigit(Text.at(i)); ++i, ++exponentDigits)
            written = std::min<qint64>(written * 10 + (Text.at(i).unicode() - '0'), qint64(1) << 40);
        if (exponentDigits == 0)
            return std::nullopt;
        n.Exponent += negativeExponent ? -written : written;
    }
    if (i != end)
        return std::nullopt;
    return n;
}

std::optional<qint64> TextUnits(QStringView Text, int Decimals)
{
    const std::optional<WrittenNumber> written = ReadWrittenNumber(Text);
    if (!written)
        return std::nullopt;
    const QString& digits = written->Digits;
    const qint64 exponent = written->Exponent;
    const bool negative = written->Negative;
    if (digits.isEmpty())
        return qint64(0);
    // Units = digits * 10^shift: whole digits kept, the first dropped one
    // rounds the magnitude up when it is 5 or more.
    const qint64 shift = exponent + limitDecimals(Decimals);
    const qint64 kept = qint64(digits.size()) + shift;
    if (kept > 19)
        return std::nullopt;   // at least 10^19 units: beyond 64 bits
    quint64 magnitude = 0;
    for (qint64 k = 0; k < kept; ++k) {
        const quint64 digit = k < digits.size() ? quint64(digits.at(k).unicode() - '0') : 0;
        if (__builtin_mul_overflow(magnitude, quint64(10), &magnitude)
            || __builtin_add_overflow(magnitude, digit, &magnitude))
            return std::nullopt;
    }
    if (kept >= 0 && kept < digits.size() && digits.at(kept) >= QLatin1Char('5'))
        ++magnitude;
    if (magnitude > quint64(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    return negative ? -qint64(magnitude) : qint64(magnitude);
}

qint64 StoredUnits(double Stored, int Decimals)
{
    if (!std::isfinite(Stored))
        throw Overflow();
    const qint64 scale = powerOfTen(Decimals);
    // The database rounds a double to a whole number half a unit and 10^-14
    // away from zero, then cuts.
    constexpr double half = 0.5 + 1e-14;
    if (const std::optional<double> limit = directLimit(Decimals);
        limit && std::fabs(Stored) < *limit) {
        // Below 10^15 units the amount times the scale lies within a fifth of
        // a unit of the stored units: rounded directly.
        const double scaled = Stored * double(scale);
        return qint64(scaled > 0 ? scaled + half : scaled - half);
    }
    const double whole = std::trunc(Stored);
    if (!(std::fabs(whole) < double(std::numeric_limits<qint64>::max() / scale)))
        throw Overflow();
    // The fraction is exact in a double; times the scale it is rounded as the
    // database casts a double to a whole number.
    const double fraction = (Stored - whole) * double(scale);
    return qint64(whole) * scale + qint64(fraction > 0 ? fraction + half : fraction - half);
}

double UnitsToAmount(qint64 Units, int Decimals)
{
    return double(Units) / std::pow(10.0, Decimals);
}

void Add(qint64& Total, qint64 Units)
{
    qint64 r = 0;
    if (__builtin_add_overflow(Total, Units, &r))
        throw Overflow();
    Total = r;
}

qint64 Sum(qint64 A, qint64 B)
{
    Add(A, B);
    return A;
}

qint64 Difference(qint64 A, qint64 B)
{
    qint64 r = 0;
    if (__builtin_sub_overflow(A, B, &r))
        throw Overflow();
    return r;
}

qint64 Negate(qint64 Units)
{
    return Difference(0, Units);
}

QString StoredUnitsSql(const QString& Column, int Decimals)
{
    const QString scale = QString::number(powerOfTen(Decimals));
    const QString split =
        QStringLiteral("cast(trunc(%1) as bigint) * %2 + cast((%1 - trunc(%1)) * %2 as bigint)").arg(Column, scale);
    if (!directLimit(Decimals))
        return QLatin1Char('(') + split + QLatin1Char(')');
    // The common amounts are rounded in one step (a third of the cost when a
    // report sums a whole journal); the rest are split as StoredUnits does.
    const QString limit = QStringLiteral("1e%1").arg(DirectUnitDigits - Decimals);
    return QStringLiteral("(iif(abs(%1) < %3, cast(%1 * %2 as bigint), %4))").arg(Column, scale, limit, split);
}

QString SumUnitsSql(const QString& Column, int Decimals)
{
    return QStringLiteral("sum") + StoredUnitsSql(Column, Decimals);
}

QString FormatUnits(qint64 Units, int UnitDecimals, int Shown, bool Thousands)
{
    // The magnitude as an unsigned number: -2^63 has no positive qint64.
    quint64 magnitude = Units < 0 ? quint64(0) - quint64(Units) : quint64(Units);
    int decimals = UnitDecimals;
    if (Shown < UnitDecimals) {
        const quint64 divisor = quint64(powerOfTen(UnitDecimals - Shown));
        const quint64 rest = magnitude % divisor;
        magnitude /= divisor;
        if (rest >= divisor - rest)
            ++magnitude;
        decimals = Shown;
    }
    QString whole, fraction;
    splitDigits(magnitude, decimals, whole, fraction);
    if (Shown > decimals)
        fraction += QString(Shown - decimals, QLatin1Char('0'));

    QString r;
    if (Units < 0 && magnitude != 0)
        r += QLatin1Char('-');
    for (qsizetype i = 0; i < whole.size(); ++i) {
        if (Thousands && i > 0 && (whole.size() - i) % 3 == 0)
            r += QLatin1Char(',');
        r += whole.at(i);
    }
    if (Shown > 0)
        r += QLatin1Char('.') + fraction;
    return Thousands ? r.rightJustified(3, QLatin1Char(' ')) : r;
}

QString FormatAmountUnits(qint64 Units, int UnitDecimals)
{
    const FormatOptions& o = CurrentFormatOptions();
    const bool hasFraction = Units % powerOfTen(UnitDecimals) != 0;
    return FormatUnits(Units, UnitDecimals, hasFraction || o.AlwaysDisplayZero ? o.AmountDecimals : 0);
}

QString PlainUnits(qint64 Units, int UnitDecimals)
{
    return FormatUnits(Units, UnitDecimals, UnitDecimals, false);
}

QString ShortUnits(qint64 Units, int UnitDecimals)
{
    QString text = PlainUnits(Units, UnitDecimals);
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text;
}

} // namespace Money
