/*
 * Reads, rescales, adds, compares and prints decimals kept as a 128-bit integer and a power of
 * ten, so no binary rounding enters the arithmetic. Read turns text into Digits and Scale; Sum and
 * operator== bring copies to one scale through align first, while AtScale moves a single value to
 * the scale asked for. A value that does not fit gives an empty result, or false from the
 * comparison.
 */
#include "TypedDecimal.h"

#include "Formatting.h"

namespace {

constexpr int MaxScale = 24;

// After false, Value holds a wrapped product and must be dropped. Times of 0 or less changes
// nothing and succeeds.
bool timesTen(__int128& Value, int Times)
{
    for (int i = 0; i < Times; ++i)
        if (__builtin_mul_overflow(Value, 10, &Value))
            return false;
    return true;
}

// A and B at the same scale.
bool align(TypedDecimal& A, TypedDecimal& B)
{
    // The coarser number is scaled up, which loses no digits: 10.1 (101, scale 1) beside 2.25
    // (225, scale 2) becomes 1010 at scale 2.
    if (A.Scale < B.Scale) {
        if (!timesTen(A.Digits, B.Scale - A.Scale))
            return false;
        A.Scale = B.Scale;
    } else if (B.Scale < A.Scale) {
        if (!timesTen(B.Digits, A.Scale - B.Scale))
            return false;
        B.Scale = A.Scale;
    }
    return true;
}

} // namespace

std::optional<TypedDecimal> TypedDecimal::Read(const QString& Text)
{
    const QString s = ArabicDigitsToLatin(Text).trimmed();
    int i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+')))
        negative = s[i++] == QLatin1Char('-');
    TypedDecimal d;
    int digits = 0;
    bool point = false;
    for (; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            if (!timesTen(d.Digits, 1) || __builtin_add_overflow(d.Digits, c.unicode() - '0', &d.Digits))
                return std::nullopt;
            ++digits;
            if (point)
                ++d.Scale;
        } else if (c == QLatin1Char('.') && !point) {
            point = true;
        } else {
            break;
        }
    }
    // One digit on either side of the point is enough: "5." and ".5" pass, while "", "-" and "."
    // are refused.
    if (digits == 0)
        return std::nullopt;
    if (i < s.size() && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
        ++i;
        bool negativeExponent = false;
        if (i < s.size() && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+')))
            negativeExponent = s[i++] == QLatin1Char('-');
        int exponent = 0;
        int exponentDigits = 0;
        for (; i < s.size() && s[i] >= QLatin1Char('0') && s[i] <= QLatin1Char('9'); ++i) {
            exponent = exponent * 10 + (s[i].unicode() - '0');
            // At most three exponent digits, leading zeros included, so exponent stays within 999
            // and cannot overflow.
            if (++exponentDigits > 3)
                return std::nullopt;
        }
        if (exponentDigits == 0)
            return std::nullopt;
        // "1.25E3" has Digits 125 and Scale 2 here, so Scale becomes -1; the step for negative
        // scales below then makes it 1250 at scale 0.
        d.Scale += negativeExponent ? exponent : -exponent;
    }
    if (i != s.size())
        return std::nullopt;
    if (d.Scale < 0) {
        if (!timesTen(d.Digits, -d.Scale))
            return std::nullopt;
        d.Scale = 0;
    }
    if (d.Scale > MaxScale)
        return std::nullopt;
    if (negative)
        d.Digits = -d.Digits;
    return d;
}

std::optional<TypedDecimal> TypedDecimal::AtScale(int NewScale) const
{
    TypedDecimal d = *this;
    if (NewScale < 0)
        return std::nullopt;
    // Only zeros may be dropped: 2.50 goes to scale 1 as 25, but 2.55 is refused because 255
    // leaves 5.
    for (; d.Scale > NewScale; --d.Scale) {
        if (d.Digits % 10 != 0)
            return std::nullopt;
        d.Digits /= 10;
    }
    if (!timesTen(d.Digits, NewScale - d.Scale))
        return std::nullopt;
    d.Scale = NewScale;
    return d;
}

std::optional<TypedDecimal> TypedDecimal::Sum(const TypedDecimal& A, const TypedDecimal& B)
{
    TypedDecimal a = A;
    TypedDecimal b = B;
    if (!align(a, b))
        return std::nullopt;
    TypedDecimal r;
    r.Scale = a.Scale;
    if (__builtin_add_overflow(a.Digits, b.Digits, &r.Digits))
        return std::nullopt;
    return r;
}

bool TypedDecimal::operator==(const TypedDecimal& Other) const
{
    TypedDecimal a = *this;
    TypedDecimal b = Other;
    if (!align(a, b))
        return false;   // one of them is beyond what the other's scale holds
    return a.Digits == b.Digits;
}

QString TypedDecimal::ToString() const
{
    __int128 v = Digits < 0 ? -Digits : Digits;
    QString text;
    do {
        text.prepend(QChar(char16_t('0' + int(v % 10))));
        v /= 10;
    } while (v != 0);
    if (Scale > 0) {
        // Pads until a digit stands before the point: Digits 5 at Scale 2 goes from "5" to "005",
        // then "0.05".
        while (text.size() <= Scale)
            text.prepend(QLatin1Char('0'));
        text.insert(text.size() - Scale, QLatin1Char('.'));
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    if (Digits < 0 && text != QLatin1String("0"))
        text.prepend(QLatin1Char('-'));
    return text;
}

double TypedDecimal::ToDouble() const
{
    // The nearest double, as the text itself would be read.
    return ToString().toDouble();
}
