// Amount text: the digit conversion, the number test, the amount reader and
// the amount formats must agree with each other on any input.
#include "FormatOptions.h"
#include "Formatting.h"
#include "NumberText.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void check(bool ok, const char* what, const QString& text)
{
    if (!ok) {
        std::fprintf(stderr, "%s: \"%s\"\n", what, text.toUtf8().constData());
        std::abort();
    }
}

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// "  -1,234.50": blanks only up to 3 characters, an optional sign, groups
// of three digits joined by commas (the first of one to three), then "." and
// exactly decimals digits.
bool allDigits(QStringView s)
{
    return std::all_of(s.begin(), s.end(), isDigit);
}

bool wellFormed(const QString& s, int decimals)
{
    qsizetype blanks = 0;
    while (blanks < s.size() && s.at(blanks) == QLatin1Char(' '))
        ++blanks;
    if (s.size() < 3 || (blanks > 0 && s.size() != 3))
        return false;
    QStringView t = QStringView(s).mid(blanks);
    if (t.startsWith(QLatin1Char('-')))
        t = t.mid(1);
    const qsizetype point = t.indexOf(QLatin1Char('.'));
    const QStringView intPart = point < 0 ? t : t.left(point);
    const QStringView fracPart = point < 0 ? QStringView() : t.mid(point + 1);
    if ((point >= 0) != (decimals > 0) || fracPart.size() != decimals || !allDigits(fracPart))
        return false;
    const auto groups = intPart.split(QLatin1Char(','));
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const qsizetype n = groups.at(i).size();
        if (!allDigits(groups.at(i)) || (i == 0 ? (n < 1 || n > 3) : n != 3))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    // The settings' precision text is typed too.
    SetAmountPrecision(text.left(8));
    const int decimals = CurrentFormatOptions().AmountDecimals;
    check(decimals >= 0 && decimals <= 6, "precision out of range", text);
    SetAlwaysDisplayZero(size > 0 && (data[0] & 1));

    const QString latin = ArabicDigitsToLatin(text);
    check(latin.size() == text.size(), "digit conversion changed the length", text);

    double value = 0;
    bool parsed = true;
    try {
        value = ParseAmount(latin);
    } catch (const EConvertError&) {
        parsed = false;
    }

    // A number with at most one point and some digit (not too long to fit a
    // double) always reads.
    if (IsNumber(text) && latin.count(QLatin1Char('.')) <= 1 && latin != QLatin1String(".") && latin.size() < 300)
        check(parsed, "a number that does not read", text);
    if (!parsed)
        return 0;
    check(std::isfinite(value), "an amount that is not finite", text);

    // Every format is well formed and reads back as the value rounded to
    // its decimals.
    for (int d : {0, 2, 6}) {
        const QString shown = FormatNumber(value, d);
        check(wellFormed(shown, d), "a malformed amount", shown);
        const double back = ParseAmount(shown);
        const double rounded = ParseAmount(QString::number(value, 'f', d));
        check(back == rounded, "an amount that does not read back", shown);
    }
    const QString amount = FormatAmount(value);
    check(amount == FormatValue(value), "FormatValue differs", text);
    check(FormatDebitCredit(value).startsWith(FormatAmount(std::fabs(value))), "FormatDebitCredit lost the amount", text);
    return 0;
}
