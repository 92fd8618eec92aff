#pragma once

#include <QString>

#include <optional>

// The figures of the point of sale's and the stock action dialog's grids.
// A cell keeps its number as text with every digit it has (a price of
// 61,726,968,576,898.24 keeps its cents, which fifteen significant digits
// would drop) and is read back from that text, never through a double.
// Amounts are in smallest units of the amount precision
// (PostingAmountDecimals).
namespace SaleAmounts {

// A price or an amount as a cell keeps it: the shortest text of fifteen
// significant digits below 10^13 (a price may have more decimals than an
// amount: 0.125), every unit of a larger amount otherwise.
QString CellText(double Value);
// An amount in units as a cell keeps it ("1234.5", "300").
QString UnitsText(qint64 Units);

// A cell's amount (Arabic-Indic digits and blanks allowed), rounded half away
// from zero to the unit as written; nothing for text that is no number.
std::optional<qint64> CellUnits(const QString& Text);
// Count × price as the two cells write them, rounded once to the unit;
// nothing when either is no number.
std::optional<qint64> LineUnits(const QString& Count, const QString& Price);

// True when Units may be a line's or a bill's figure: below the largest
// amount the ledger keeps exactly, in magnitude.
bool Held(qint64 Units);
bool Held(const std::optional<qint64>& Units);

// What refuses a price, a count, a discount or a rate that would take a line
// or a bill, with its tax, to the largest amount or past it; the message
// names the bound.
QString LimitText();

} // namespace SaleAmounts
