#pragma once

#include <QDate>
#include <QString>

#include <optional>

// A date as a user types it into a date field: day, month and year in that
// order, the order in which the fields show dates in both calendars. The
// parts are whole numbers with or without leading zeros, in ASCII or
// Arabic-Indic digits, with one and the same separator ("/", "-" or ".")
// between them and blanks around the date or a separator, never inside a
// number; eight digits without a separator are "ddmmyyyy". Each part is read
// as typed: the year is written whole (a year below 1000, of two digits say,
// is no date; it is never completed), and a day or month out of range is no
// date (it never runs on into the next month).

// The Gregorian date, or nothing when the text is not one.
std::optional<QDate> ReadTypedGregorianDate(const QString& Text);

// The Hijri date (day, month and year of the Hijri arithmetic, years 1000 to
// 12000) as an ordinary date, or nothing when the text is not one: a day
// past the month's length or a day the arithmetic does not give back as the
// same Hijri day.
std::optional<QDate> ReadTypedHijriDate(const QString& Text);

// What a date field says of a text that is no date: the field's name, the
// text as typed (in isolates of its own, so that its digits and separators
// keep their order inside the Arabic sentence) and an example of a date of
// the calendar in use.
QString NotADateText(const QString& Field, const QString& Text, bool Hijri);
