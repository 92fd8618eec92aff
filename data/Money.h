#pragma once

#include <QString>

#include <optional>
#include <stdexcept>

// Money in whole smallest units (cents at two decimals), the one exact form
// of every total. Lines are stored as doubles; each stored amount is turned
// into its units, the units are summed as 64-bit integers (in the database or
// here), and a figure is written from its units with fixed decimals. Sums of
// doubles are never shown, printed, exported or compared.
namespace Money {

// A stored double holds every amount of Decimals decimals exactly only while
// the spacing of doubles stays below the smallest unit: below
// 2^(53 - ceil(Decimals * log2 10)) in magnitude, 2^46 = 70,368,744,177,664
// at two decimals, 2^43 at three, 2^53 at none. Beyond it neighbouring units
// share a double and a typed amount would be stored as another one. An amount
// is accepted only below that bound (and when the double that stores it gives
// its units back); a total or balance may go past it, as 64-bit units only.
// Decimals outside 0..8 count as 8.
qint64 AmountLimit(int Decimals);
// The same bound in smallest units: AmountLimit(Decimals) * 10^Decimals.
qint64 UnitLimit(int Decimals);
// True when an amount of Units may be stored: its magnitude is below
// UnitLimit(Decimals).
bool WithinLimit(qint64 Units, int Decimals);

// A total that 64-bit units cannot hold.
class Overflow : public std::runtime_error
{
public:
    Overflow();
};

// The message of Overflow.
QString OverflowText();

// The units of a finite amount as it is written in decimal, halves away from
// zero. Small amounts are read at fifteen significant digits (sums carry
// binary noise: 0.1 + 0.2, 0.285 lying below 0.285); larger ones, whose units
// need every digit a double has, as the unit nearest to the double itself
// (StoredUnits). Nothing for an amount that is not finite or far beyond
// UnitLimit (2^55 units).
std::optional<qint64> DecimalUnits(double Amount, int Decimals);

// The units of an amount as typed or computed (binary noise such as
// 0.1 + 0.2 is ignored; halves go away from zero as written in decimal).
// Nothing for an amount that is not a finite number, whose units reach
// UnitLimit, or that a stored double would not give back exactly.
std::optional<qint64> AmountToUnits(double Amount, int Decimals);

// The units of a number as it is written: blanks, an optional sign, digits
// with at most one ".", at least one digit, an optional exponent ("e" or
// "E", an optional sign, digits), blanks (TryStrToFloat's form). The decimal
// digits themselves are rounded half away from zero at Decimals, never a
// double made of them ("2000000000000.005" gives 200000000000001 at two).
// Nothing when the text is no such number or its units go beyond 64 bits.
std::optional<qint64> TextUnits(QStringView Text, int Decimals);

// A number written in TextUnits' form, as its significant digits (no leading
// zeros; none for zero) times 10^Exponent, with its sign. Nothing for any
// other text. An exponent written beyond 2^40 counts as 2^40.
struct WrittenNumber
{
    bool Negative = false;
    QString Digits;
    qint64 Exponent = 0;
};
std::optional<WrittenNumber> ReadWrittenNumber(QStringView Text);

// The units of a stored amount: below 10^15 units the amount times
// 10^Decimals rounded, beyond that its whole part times 10^Decimals plus its
// fraction rounded to the unit, exactly as StoredUnitsSql computes them in the
// database (whose cast rounds half a unit and 10^-14 away from zero). Exact
// for every amount AmountToUnits accepts.
qint64 StoredUnits(double Stored, int Decimals);

// The double that stores Units (the nearest one).
double UnitsToAmount(qint64 Units, int Decimals);

// Total + Units; throws Overflow when 64 bits cannot hold the result.
void Add(qint64& Total, qint64 Units);
qint64 Sum(qint64 A, qint64 B);
// A - B; throws Overflow.
qint64 Difference(qint64 A, qint64 B);
// -Units; throws Overflow.
qint64 Negate(qint64 Units);

// SQL: the units of a double column (StoredUnits in the database), and their
// sum as a 64-bit integer. A sum beyond 64 bits fails in the database
// ("Integer overflow"). Decimals is a number the program chose, never input.
QString StoredUnitsSql(const QString& Column, int Decimals);
QString SumUnitsSql(const QString& Column, int Decimals);

// Units at UnitDecimals written with Shown decimals (rounded half away from
// zero when fewer), "," between thousands when Thousands, "-" before a value
// that is not zero once rounded, and padded on the left with blanks to at
// least 3 characters when Thousands (as FormatNumber writes amounts).
QString FormatUnits(qint64 Units, int UnitDecimals, int Shown, bool Thousands = true);
// As FormatAmount: the configured decimals when the value has a fraction at
// them or when whole amounts show decimals too, otherwise none.
QString FormatAmountUnits(qint64 Units, int UnitDecimals);
// Plain text for files: "-1234.50", all UnitDecimals, no separators.
QString PlainUnits(qint64 Units, int UnitDecimals);
// The same without the zeros that end the fraction, nor a point left alone
// ("-1234.5", "300"): a figure put into an amount field, exact at any size.
QString ShortUnits(qint64 Units, int UnitDecimals);

// -1, 0 or 1.
inline int Sign(qint64 Units) { return Units > 0 ? 1 : (Units < 0 ? -1 : 0); }

} // namespace Money
