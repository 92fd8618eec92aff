/*
 * Reads typed numbers and writes amounts, quantities and dates as text. The setters store the
 * display settings in CurrentFormatOptions, and the formatting functions take them from there, so
 * a setter affects only text made after it. Amounts held as double pass through FormatAmount to
 * FormatNumber, which does the rounding and grouping; balances in smallest units go to Money
 * instead. Dates pass through FormatDateText, which chooses between the Gregorian pattern and the
 * Hijri text. The remaining functions give fixed titles and the base name for attachments.
 */
#include "Formatting.h"

#include "FormatOptions.h"
#include "Hijri.h"
#include "Money.h"
#include "PostingOptions.h"
#include "NumberText.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace {

// Both words begin with a blank because they are appended directly to the amount.
const QString DebitWord = QStringLiteral(" مدين");
const QString CreditWord = QStringLiteral(" دائن ");
// The letter that may follow an amount typed in some forms; it is no digit.
const QChar ZainLetter(0x0632);
// The decimal point of numbers written the Arabic way ("٧٫٥").
const QChar ArabicDecimalSeparator(0x066B);

// QChar::isDigit would also accept the digits of other scripts, so the range is compared directly.
bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The width is a minimum and nothing is cut off: 7 at width 2 gives "07", 2024 at width 2 stays
// "2024".
QString padded(qint64 value, int width)
{
    return QString::number(value).rightJustified(width, QLatin1Char('0'));
}

} // namespace

QString ArabicDigitsToLatin(const QString& S)
{
    QString r = S;
    for (QChar& c : r) {
        const char16_t u = c.unicode();
        if (u >= 0x0660 && u <= 0x0669)
            c = QChar(u - 0x0660 + '0');
        else if (u == ArabicDecimalSeparator.unicode())
            c = QLatin1Char('.');
    }
    return r;
}

bool IsNumber(const QString& S)
{
    if (S.isEmpty())
        return false;
    // Converting first lets Arabic-Indic digits and the Arabic decimal separator pass the ASCII
    // test below.
    const QString t = ArabicDigitsToLatin(S);
    for (QChar c : t) {
        if (!isAsciiDigit(c) && c != QLatin1Char('.'))
            return false;
    }
    return true;
}

double ParseAmount(const QString& S)
{
    // Separators go wherever they stand, without a check of the grouping: "1,250 " and "12,50"
    // both become "1250".
    QString t = S;
    t.remove(QLatin1Char(' '));
    t.remove(QLatin1Char(','));
    t.remove(ZainLetter);
    if (t.isEmpty())
        return 0;
    return StrToAmount(t);
}

QString RemoveTrailingComma(const QString& S)
{
    if (S.endsWith(QLatin1Char(',')))
        return S.left(S.size() - 1);
    return S;
}

QString RemoveCommas(const QString& S)
{
    QString t = S;
    t.remove(QLatin1Char(','));
    return t;
}

int ParsePrecision(const QString& Text)
{
    bool ok = false;
    // Read as 64 bits so that a large number is still clamped: "3000000000" gives 6 and "-1" gives
    // 0, while "2.5" does not parse and gives 2.
    const qlonglong v = Text.trimmed().toLongLong(&ok);
    if (!ok)
        return 2;
    return int(qBound(0LL, v, 6LL));
}

void SetAmountPrecision(const QString& Text)
{
    CurrentFormatOptions().AmountDecimals = ParsePrecision(Text);
}

void SetAlwaysDisplayZero(bool Value)
{
    CurrentFormatOptions().AlwaysDisplayZero = Value;
}

QString FormatNumber(double Value, int Decimals)
{
    Decimals = qBound(0, Decimals, 6);
    // The absolute value is formatted so that digits holds no minus sign, which would upset the
    // count of places for the commas; the sign is added back below.
    QString digits = QString::number(std::fabs(Value), 'f', Decimals);
    // Infinity and NaN come out as letters, so they leave before the grouping.
    if (!std::isfinite(Value))
        return digits.rightJustified(3, QLatin1Char(' '));

    const qsizetype point = digits.indexOf(QLatin1Char('.'));
    // Without decimals there is no point in the text, and the integer part then runs to its end.
    const qsizetype intEnd = point < 0 ? digits.size() : point;
    // A value that rounds to zero is written without a sign.
    const bool negative = Value < 0
        && std::any_of(digits.cbegin(), digits.cend(), [](QChar c) { return c > QLatin1Char('0') && c <= QLatin1Char('9'); });

    QString r;
    r.reserve(digits.size() + digits.size() / 3 + 2);
    if (negative)
        r += QLatin1Char('-');
    for (qsizetype i = 0; i < intEnd; ++i) {
        // A comma goes in where a multiple of three integer digits is still to come. For
        // "1234567.50" intEnd is 7, so commas precede i = 1 and i = 4, giving "1,234,567.50"; i >
        // 0 prevents a leading comma in "123".
        if (i > 0 && (intEnd - i) % 3 == 0)
            r += QLatin1Char(',');
        r += digits.at(i);
    }
    r += QStringView(digits).mid(intEnd);
    return r.rightJustified(3, QLatin1Char(' '));
}

QString FormatAmount(double Value)
{
    const FormatOptions& o = CurrentFormatOptions();
    // The fraction is looked for before rounding: with two decimals and AlwaysDisplayZero off, 5
    // gives "5" but 5.001 gives "5.00".
    const bool hasFraction = Value - std::trunc(Value) != 0;
    if (hasFraction || o.AlwaysDisplayZero)
        return FormatNumber(Value, o.AmountDecimals);
    return FormatNumber(Value, 0);
}

QString FormatValue(double Value)
{
    return FormatAmount(Value);
}

QString FormatQuantity(double Value)
{
    QString r = FormatNumber(Value, 6).trimmed();
    // Only zeros behind a point may be dropped: "1,250.000000" loses them and then the point,
    // giving "1,250", and "2.500000" becomes "2.5".
    if (r.contains(QLatin1Char('.'))) {
        while (r.endsWith(QLatin1Char('0')))
            r.chop(1);
        if (r.endsWith(QLatin1Char('.')))
            r.chop(1);
    }
    return r;
}

QString FormatPercent(double Rate)
{
    return FormatNumber(Rate, 1).trimmed() + QStringLiteral(" %");
}

QString FormatDebitCredit(double Value)
{
    // The word replaces the minus sign, so the amount is written without one; zero gets neither
    // word.
    QString r = FormatAmount(std::fabs(Value));
    if (Value > 0)
        r += DebitWord;
    else if (Value < 0)
        r += CreditWord;
    return r;
}

QString PlainAmountText(double Value)
{
    const int decimals = PostingAmountDecimals();
    // DecimalUnits returns an empty optional when it cannot give the units, and the value is then
    // written by FloatToStr.
    if (const std::optional<qint64> units = Money::DecimalUnits(Value, decimals))
        return Money::ShortUnits(*units, decimals);
    return FloatToStr(Value);
}

QString FormatDebitCreditUnits(qint64 Units)
{
    const int decimals = PostingAmountDecimals();
    // Only a negative balance is negated, as the word appended below carries its direction.
    QString r = Money::FormatAmountUnits(Units < 0 ? Money::Negate(Units) : Units, decimals);
    if (Units > 0)
        r += DebitWord;
    else if (Units < 0)
        r += CreditWord;
    return r;
}

void SetHijriMode(bool Value)
{
    CurrentFormatOptions().HijriMode = Value;
}

void SetDateNames(const QStringList& ShortMonthNames, const QStringList& ShortDayNames,
                  const QString& ShortDateFormat)
{
    FormatOptions& o = CurrentFormatOptions();
    // A list of the wrong length is dropped whole, because the pattern code tests only for an
    // empty list before it indexes by month or weekday.
    o.ShortMonthNames = ShortMonthNames.size() == 12 ? ShortMonthNames : QStringList();
    o.ShortDayNames = ShortDayNames.size() == 7 ? ShortDayNames : QStringList();
    // A pattern that names itself would never end.
    o.ShortDateFormat = ShortDateFormat.contains(QStringLiteral("ddddd"), Qt::CaseInsensitive)
        ? QStringLiteral("yyyy-mm-dd")
        : ShortDateFormat;
}

// Walks the pattern once, taking a run of the same letter, in either case, as one field. Each
// branch moves i past what it used, which may be less than the run; the rest is then read as a new
// field. For 2024-03-05 14:07, "yyyy-mm-dd hh:mm" gives "2024-03-05 14:07".
QString FormatDateTimePattern(const QString& Fmt, const QDateTime& Date)
{
    const QDate d = Date.date();
    const QTime t = Date.time();
    QString r;
    bool afterHour = false;   // an "m" right after an hour means minutes
    qsizetype i = 0;
    const qsizetype n = Fmt.size();
    while (i < n) {
        const QChar c = Fmt.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const qsizetype close = Fmt.indexOf(c, i + 1);
            // A quote that is never closed keeps the rest of the pattern as text; i then passes n
            // and the loop ends.
            const qsizetype end = close < 0 ? n : close;
            r += QStringView(Fmt).mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        const QChar lower = c.toLower();
        qsizetype run = 1;
        while (i + run < n && Fmt.at(i + run).toLower() == lower)
            ++run;
        switch (lower.unicode()) {
        case 'y':
            r += run <= 2 ? padded(d.year() % 100, 2) : padded(d.year(), 4);
            afterHour = false;
            i += run;
            continue;
        case 'm':
            if (run >= 3 && !afterHour) {
                // The month's name (no long names of their own: the same).
                const QStringList& names = CurrentFormatOptions().ShortMonthNames;
                r += names.isEmpty() ? padded(d.month(), 2) : names.at(d.month() - 1);
                i += qMin<qsizetype>(run, 4);
                continue;
            }
            run = qMin<qsizetype>(run, 2);
            // The same letter serves twice: in "mm hh:mm" the first run is the month and the
            // second the minutes, because the hour set afterHour.
            r += afterHour ? padded(t.minute(), run) : padded(d.month(), run);
            afterHour = false;
            i += run;
            continue;
        case 'd':
            afterHour = false;
            if (run >= 5) {
                // The short date pattern (no long one of its own: the same).
                r += FormatDateTimePattern(CurrentFormatOptions().ShortDateFormat, QDateTime(d, QTime(0, 0)));
                i += qMin<qsizetype>(run, 6);
                continue;
            }
            if (run >= 3) {
                const QStringList& names = CurrentFormatOptions().ShortDayNames;
                // Qt numbers Monday 1 to Sunday 7, so the remainder puts Sunday at index 0, where
                // the list starts, and Saturday at 6.
                r += names.isEmpty() ? padded(d.day(), 2) : names.at(d.dayOfWeek() % 7);
                i += run;
                continue;
            }
            r += padded(d.day(), run);
            i += run;
            continue;
        case 'h':
            run = qMin<qsizetype>(run, 2);
            r += padded(t.hour(), run);
            afterHour = true;
            i += run;
            continue;
        case 'n':
            run = qMin<qsizetype>(run, 2);
            r += padded(t.minute(), run);
            afterHour = false;
            i += run;
            continue;
        case 's':
            run = qMin<qsizetype>(run, 2);
            r += padded(t.second(), run);
            afterHour = false;
            i += run;
            continue;
        default:
            // Other characters are copied and leave afterHour as it is, so the colon in "hh:mm"
            // does not turn the minutes into a month.
            r += c;
            ++i;
        }
    }
    return r;
}

QString FormatHijriDateText(const QString& Fmt, const QDateTime& Date, QChar Separator)
{
    quint16 year = 0, month = 0, day = 0;
    GregorianToHijri(Date.date(), year, month, day);
    QString r = QString::number(day) + Separator + QString::number(month) + Separator + QString::number(year);
    // Only the time part of the pattern is used: "yyyy-mm-dd hh:nn" is cut to "hh:nn", and the
    // date fields before it are replaced by the unpadded Hijri date.
    const qsizetype h = Fmt.toLower().indexOf(QLatin1Char('h'));
    if (h >= 0)
        r += QLatin1Char(' ') + FormatDateTimePattern(Fmt.mid(h), Date);
    return r;
}

QString FormatDateText(const QString& Fmt, const QDateTime& Date)
{
    if (!CurrentFormatOptions().HijriMode)
        return FormatDateTimePattern(Fmt, Date);
    return FormatHijriDateText(Fmt, Date, QLatin1Char('-'));
}

QString FormatDate(const QDateTime& Date)
{
    return FormatDateText(QStringLiteral("yyyy-mm-dd"), Date);
}

QString FormatDate(const QDate& Date)
{
    // Midnight only completes the QDateTime; the date pattern used has no time field to show it.
    return FormatDate(QDateTime(Date, QTime(0, 0)));
}

QString FormatDateAndTime(const QDateTime& Date)
{
    return FormatDateText(QStringLiteral("yyyy-mm-dd hh:nn"), Date);
}

bool IsDifferentDay(const QDateTime& A, const QDateTime& B)
{
    // Calendar dates are compared, not elapsed time: 23:59 and 00:01 the next day differ though
    // two minutes apart.
    return A.date() != B.date();
}

QString GetAttachmentsBaseName(const QString& DatabaseName)
{
    QString base = DatabaseName;
    const qsizetype slash = qMax(base.lastIndexOf(QLatin1Char('/')), base.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
    // A dot counts as the start of an extension only after the last separator: "/srv/main.fdb"
    // gives "/srv/mainAttachments", while "/srv.d/main" keeps its folder name whole. With neither
    // dot nor separator both are -1 and nothing is cut.
    if (dot > slash)
        base.truncate(dot);
    return base + QStringLiteral("Attachments");
}

QString GetPlatformName()
{
    return QStringLiteral("Linux64");
}

QString PlatformTitle()
{
    return QStringLiteral("لينكس 64 بت");
}

QString EmbeddedTitle()
{
    return QStringLiteral("قاعدة بيانات مدمجة");
}

QString ClientServerTitle()
{
    return QStringLiteral("عميل ومخدم");
}
