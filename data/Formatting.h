#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

// Shared routines that turn typed text into numbers and write amounts and
// dates the same way everywhere. Numbers use "." as the decimal point and ","
// between thousands, whatever the user's locale.

// Text and numbers

// Every Arabic-Indic digit (U+0660..U+0669) becomes the ASCII digit of the
// same value and the Arabic decimal separator (U+066B) a "."; everything
// else is kept, so the text keeps its length.
QString ArabicDigitsToLatin(const QString& S);
// False for an empty text; otherwise true when, after ArabicDigitsToLatin,
// every character is an ASCII digit or a point ("." and "1.2.3" count, "-5"
// and "1,000" do not).
bool IsNumber(const QString& S);
// Drops every blank, every comma and every letter U+0632, reads an empty rest
// as 0 and converts the rest as an amount (StrToAmount: rounded from its
// digits to the smallest unit); throws EConvertError (NumberText.h) when it
// is not a number.
double ParseAmount(const QString& S);
// S without a last comma.
QString RemoveTrailingComma(const QString& S);
// S without any comma.
QString RemoveCommas(const QString& S);

// Amounts

// The decimals of a precision text from the settings: a whole number clamped
// to 0..6; a text that is not a whole number gives 2.
int ParsePrecision(const QString& Text);
// Sets the decimals of amounts from the settings' precision text.
void SetAmountPrecision(const QString& Text);
// Whole amounts show the decimals too when set.
void SetAlwaysDisplayZero(bool Value);

// Value with "," between thousands and exactly Decimals decimals, padded on
// the left with blanks to at least 3 characters ("1,234.50", "  7").
QString FormatNumber(double Value, int Decimals);
// An amount: with the configured decimals when it has a fraction or when
// whole amounts show decimals too, otherwise without decimals.
QString FormatAmount(double Value);
// The same under the name the entry editors and grids use.
QString FormatValue(double Value);
// A count, a quantity or a rate: "," between thousands and the decimals it
// has, at most six, without trailing zeros ("1,250", "2.5", "16.5"); never
// padded. Amounts of money are written by FormatAmount instead.
QString FormatQuantity(double Value);
// A percentage with one decimal and thousands separators ("16.0", "12.3"),
// followed by a blank and "%".
QString FormatPercent(double Rate);
// FormatAmount of the absolute value, followed by the debit word when Value is
// above 0 and by the credit word when it is below 0.
QString FormatDebitCredit(double Value);
// An amount put back into an amount field as a plain number: rounded to the
// smallest unit of the amount precision (PostingAmountDecimals) and written
// with the digits it needs ("1234.5", "300", every cent of a large amount,
// where FloatToStr keeps fifteen digits); FloatToStr beyond what an amount
// can be.
QString PlainAmountText(double Value);
// The same for a balance in smallest units of the amount precision
// (PostingAmountDecimals), written from its units.
QString FormatDebitCreditUnits(qint64 Units);

// Dates

// Dates are written in the Hijri calendar when set.
void SetHijriMode(bool Value);
// The program-wide names of months (12, January first) and days (7, Sunday
// first) and the short date pattern, used by the date patterns below.
void SetDateNames(const QStringList& ShortMonthNames, const QStringList& ShortDayNames,
                  const QString& ShortDateFormat);
// Date written with a date-time pattern (yyyy, yy, mm, m, dd, d, hh, h, nn,
// n, ss, s; "m" right after an hour means minutes; "mmm" and "mmmm" the
// month's name, "ddd" and "dddd" the day's name, "ddddd" the short date
// pattern; text in quotes is kept).
// In the Hijri mode the date part is always "day-month-year" of the Hijri
// date, followed, when the pattern holds an "h", by a blank and the pattern
// from its first "h" on.
QString FormatDateText(const QString& Fmt, const QDateTime& Date);
// The pattern alone, always on the Gregorian calendar.
QString FormatDateTimePattern(const QString& Fmt, const QDateTime& Date);
// The Hijri date as day, month and year joined by Separator, followed, when
// the pattern holds an "h", by a blank and the pattern from its first "h" on.
QString FormatHijriDateText(const QString& Fmt, const QDateTime& Date, QChar Separator);
QString FormatDate(const QDateTime& Date);
QString FormatDate(const QDate& Date);
QString FormatDateAndTime(const QDateTime& Date);
// True when the two fall on different calendar days.
bool IsDifferentDay(const QDateTime& A, const QDateTime& B);

// Files and names

// DatabaseName without its file extension, followed by "Attachments".
QString GetAttachmentsBaseName(const QString& DatabaseName);
QString GetPlatformName();
// The platform and the two kinds of database as the windows name them.
QString PlatformTitle();        // "لينكس 64 بت"
QString EmbeddedTitle();        // "قاعدة بيانات مدمجة"
QString ClientServerTitle();    // "عميل ومخدم"
