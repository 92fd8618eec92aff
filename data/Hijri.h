#pragma once

#include <QDate>
#include <QString>

// The Hijri (Islamic lunar) calendar by the mean lengths of the lunar year and
// month: no tables, no observation. Day numbers count from 30 December 1899
// (day 0); only the whole day of a date counts.

// 17 July 622 (proleptic Gregorian) as a day number, plus one half.
inline constexpr double HijriEpoch = -466580.5;
inline constexpr double HijriMeanYear = 354.367056;
inline constexpr double HijriMeanMonth = 29.530588;

// The day number of a date (30 December 1899 is 0, earlier days negative;
// an invalid date gives 0), and back (invalid outside the dates QDate holds).
qint64 DateToDayNumber(const QDate& Date);
QDate DayNumberToDate(qint64 DayNumber);

// Year, month (1..12) and day (1..30) of a date. Dates before the epoch give
// meaningless numbers; the fields wrap like 16-bit words.
void GregorianToHijri(const QDate& Date, quint16& Year, quint16& Month, quint16& Day);
// The same arithmetic under the date picker's name.
void ToHijri(const QDate& Date, quint16& Year, quint16& Month, quint16& Day);

// The date of a Hijri day, the inverse of ToHijri for every day from
// 30 December 1899 on.
QDate FromHijri(quint16 Year, quint16 Month, quint16 Day);

// 30 when the month has a 30th day, else 29.
int HijriDaysInMonth(quint16 Year, quint16 Month);

// The last day of the Hijri month that Date falls in.
QDate EndOfHijriMonth(const QDate& Date);

// Reads a typed Hijri date "day-month-year" (or with "/" or "." between the
// parts; blanks are ignored), as the dates are written in the Hijri setting.
// Throws EConvertError (NumberText.h) when no separator is found or a part is
// not a whole number.
QDate StrToHijriDate(const QString& S);
