/*
 * Turns typed text into numbers and a double back into text. The readers cut the blanks around the
 * text and walk it character by character, so the accepted form is decided here and not by a
 * conversion routine. Amounts pass through the float reader first and are then rounded from their
 * decimal text by Money. The Try forms leave their target alone on failure, while the others throw
 * EConvertError with the text as typed.
 */
#include "NumberText.h"

#include "Money.h"
#include "PostingOptions.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace {

// Only 0 to 9 count: QChar::isDigit would also let through digits of other scripts, such as the
// Arabic-Indic ones.
bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Blanks around the number, as the user may leave them.
bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// Start and end (one past) of S without the blanks around it.
void stripBlanks(const QString& S, qsizetype& from, qsizetype& to)
{
    from = 0;
    to = S.size();
    while (from < to && isBlank(S.at(from)))
        ++from;
    while (to > from && isBlank(S.at(to - 1)))
        --to;
}

} // namespace

bool TryStrToFloat(const QString& S, double& Value)
{
    qsizetype i, end;
    stripBlanks(S, i, end);
    const qsizetype start = i;

    if (i < end && (S.at(i) == QLatin1Char('+') || S.at(i) == QLatin1Char('-')))
        ++i;
    int digits = 0;
    while (i < end && isAsciiDigit(S.at(i))) {
        ++i;
        ++digits;
    }
    if (i < end && S.at(i) == QLatin1Char('.')) {
        ++i;
        while (i < end && isAsciiDigit(S.at(i))) {
            ++i;
            ++digits;
        }
    }
    // Digits on both sides of the point are counted together, so "." and "+" fail here while ".5"
    // goes on.
    if (digits == 0)
        return false;
    if (i < end && (S.at(i) == QLatin1Char('e') || S.at(i) == QLatin1Char('E'))) {
        ++i;
        if (i < end && (S.at(i) == QLatin1Char('+') || S.at(i) == QLatin1Char('-')))
            ++i;
        int expDigits = 0;
        while (i < end && isAsciiDigit(S.at(i))) {
            ++i;
            ++expDigits;
        }
        if (expDigits == 0)
            return false;
    }
    // Anything left over refuses the whole text: in "1,250" the scan stops at the comma.
    if (i != end)
        return false;

    // A well-formed exponent can still be too large, as in "1e999", so the result is tested before
    // Value is written.
    bool ok = false;
    const double v = QLocale::c().toDouble(QStringView(S).mid(start, end - start), &ok);
    if (!ok || !std::isfinite(v))
        return false;
    Value = v;
    return true;
}

double StrToFloat(const QString& S)
{
    double v = 0;
    if (!TryStrToFloat(S, v))
        throw EConvertError(QStringLiteral("\"%1\" is not a valid floating point value").arg(S));
    return v;
}

bool TryStrToAmount(const QString& S, double& Value)
{
    double v = 0;
    if (!TryStrToFloat(S, v))
        return false;
    const int decimals = PostingAmountDecimals();
    // The units come from the text S, not from v, whose binary value may lie just below a half. At
    // two decimals "12.345" becomes 1235 units and then 12.35.
    if (const std::optional<qint64> units = Money::TextUnits(S, decimals))
        v = Money::UnitsToAmount(*units, decimals);
    Value = v;
    return true;
}

double StrToAmount(const QString& S)
{
    double v = 0;
    if (!TryStrToAmount(S, v))
        throw EConvertError(QStringLiteral("\"%1\" is not a valid floating point value").arg(S));
    return v;
}

int StrToInt(const QString& S)
{
    qsizetype i, end;
    stripBlanks(S, i, end);
    bool negative = false;
    if (i < end && (S.at(i) == QLatin1Char('+') || S.at(i) == QLatin1Char('-'))) {
        negative = S.at(i) == QLatin1Char('-');
        ++i;
    }
    if (i == end)
        throw EConvertError(QStringLiteral("\"%1\" is not a valid integer value").arg(S));
    qint64 v = 0;
    for (; i < end; ++i) {
        if (!isAsciiDigit(S.at(i)))
            throw EConvertError(QStringLiteral("\"%1\" is not a valid integer value").arg(S));
        v = v * 10 + (S.at(i).unicode() - '0');
        // Tested after each digit, so v cannot overflow however long the text is. The limit is one
        // above the largest int to let the digits of -2147483648 through; a positive 2147483648
        // passes here and is refused once the sign is settled.
        if (v > qint64(std::numeric_limits<int>::max()) + 1)
            throw EConvertError(QStringLiteral("\"%1\" is not a valid integer value").arg(S));
    }
    if (negative)
        v = -v;
    if (v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min())
        throw EConvertError(QStringLiteral("\"%1\" is not a valid integer value").arg(S));
    return int(v);
}

QString NumberExpectedText()
{
    return QStringLiteral("اكتب رقماً بلا فواصل مثل 1250.50");
}

QString FloatToStr(double Value)
{
    // Also catches negative zero, which would otherwise come out as "-0".
    if (Value == 0)
        return QStringLiteral("0");
    QString s = QString::number(Value, 'g', 15);
    // "1e+20" -> "1E20", "1.5e-06" -> "1.5E-6"
    const qsizetype e = s.indexOf(QLatin1Char('e'));
    if (e < 0)
        return s;
    QString mantissa = s.left(e);
    QString exponent = s.mid(e + 1);
    QString sign;
    if (exponent.startsWith(QLatin1Char('+')) || exponent.startsWith(QLatin1Char('-'))) {
        if (exponent.at(0) == QLatin1Char('-'))
            sign = QStringLiteral("-");
        exponent.remove(0, 1);
    }
    while (exponent.size() > 1 && exponent.startsWith(QLatin1Char('0')))
        exponent.remove(0, 1);
    return mantissa + QLatin1Char('E') + sign + exponent;
}
