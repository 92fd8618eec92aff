#include "Hijri.h"

#include "NumberText.h"

#include <cmath>
#include <limits>

namespace {

// The day number of 30 December 1899 on Qt's Julian day scale.
constexpr qint64 DayZeroJulian = 2415019;

// Trunc toward zero as a whole number. Values outside the 64-bit range (only
// from dates far outside any calendar) give 0.
qint64 truncToInt(double v)
{
    const double t = std::trunc(v);
    if (!(t > -9.0e18 && t < 9.0e18))
        return 0;
    return static_cast<qint64>(t);
}

// A whole number stored into a 16-bit word wraps, like the word arithmetic
// that the conversion mirrors.
quint16 toWord(qint64 v)
{
    return static_cast<quint16>(v);
}

double frac(double v)
{
    return v - std::trunc(v);
}

} // namespace

qint64 DateToDayNumber(const QDate& Date)
{
    if (!Date.isValid())
        return 0;
    return Date.toJulianDay() - DayZeroJulian;
}

QDate DayNumberToDate(qint64 DayNumber)
{
    if (DayNumber > std::numeric_limits<qint64>::max() - DayZeroJulian)
        return QDate();
    return QDate::fromJulianDay(DayNumber + DayZeroJulian);
}

void GregorianToHijri(const QDate& Date, quint16& Year, quint16& Month, quint16& Day)
{
    if (!Date.isValid()) {
        Year = Month = Day = 0;
        return;
    }
    const double d = double(DateToDayNumber(Date)) - HijriEpoch;
    const double y = d / HijriMeanYear;
    Year = toWord(truncToInt(y) + 1);
    const double m = frac(y) * HijriMeanYear / HijriMeanMonth;
    Month = toWord(truncToInt(m) + 1);
    Day = toWord(truncToInt(frac(m) * HijriMeanMonth + 1));
}

void ToHijri(const QDate& Date, quint16& Year, quint16& Month, quint16& Day)
{
    GregorianToHijri(Date, Year, Month, Day);
}

QDate FromHijri(quint16 Year, quint16 Month, quint16 Day)
{
    const double v = (int(Year) - 1) * HijriMeanYear + HijriEpoch + (int(Month) - 1) * HijriMeanMonth + Day;
    return DayNumberToDate(truncToInt(v));
}

int HijriDaysInMonth(quint16 Year, quint16 Month)
{
    quint16 y, m, d;
    ToHijri(FromHijri(Year, Month, 29).addDays(1), y, m, d);
    return d == 30 ? 30 : 29;
}

QDate EndOfHijriMonth(const QDate& Date)
{
    quint16 y, m, d;
    ToHijri(Date, y, m, d);
    return FromHijri(y, m, quint16(HijriDaysInMonth(y, m)));
}

QDate StrToHijriDate(const QString& S)
{
    QString t = S;
    t.remove(QLatin1Char(' '));
    QChar sep;
    for (QChar c : {QLatin1Char('-'), QLatin1Char('/'), QLatin1Char('.')}) {
        if (t.contains(c)) {
            sep = c;
            break;
        }
    }
    if (sep.isNull())
        throw EConvertError(QString::fromUtf8("فاصلة التاريخ الهجري غير معروفة"));

    const qsizetype first = t.indexOf(sep);
    const qsizetype second = t.indexOf(sep, first + 1);
    const QString dayText = t.left(first);
    const QString monthText = second < 0 ? t.mid(first + 1) : t.mid(first + 1, second - first - 1);
    const QString yearText = second < 0 ? QString() : t.mid(second + 1);

    const int day = StrToInt(dayText);
    const int month = StrToInt(monthText);
    const int year = StrToInt(yearText);
    // Whole numbers reach the arithmetic as 16-bit words.
    return FromHijri(quint16(year), quint16(month), quint16(day));
}
