#pragma once

#include <QString>
#include <QVariant>

#include <optional>

// What the items and stores editors check before they write: goods that
// have moved keep their item and unit, a store with actions keeps its number
// and its row, and a unit holds what its table requires. They run on
// the main connection in the shared transaction; database failures reach the
// caller as FbError.
namespace StockItemChecks {

bool ItemHasMovements(int ItemID);
bool UnitHasMovements(int UnitID);
bool StockHasActions(int StockID);

// Deletes the units of an item that has no movement rows, and fails (FbError)
// when any unit of it is left. No commit.
void DeleteUnitsOfItem(int ItemID);

// A unit's count as its row holds it: the whole number read from the
// database, or the text typed into its cell (Arabic-Indic digits read as the
// shared routine reads them); nothing for an empty cell or any other text.
std::optional<qlonglong> UnitCountOf(const QVariant& Value);
// A price as its row holds it: the number read from the database, or the
// text typed into its cell read as an amount (TryStrToAmount, after
// ArabicDigitsToLatin: "١٢٫٥" is 12.5); nothing for an empty cell or any
// other text.
std::optional<double> UnitPriceOf(const QVariant& Value);

// Empty when a unit with these values may be stored; otherwise the message
// that tells what is missing or wrong (for a price that is no number, what
// is expected instead).
QString UnitError(const QVariant& UnitName, const QVariant& UnitCount, const QVariant& UnitPrice,
                  const QVariant& SalesPrice);

QString ItemMovedText();
QString UnitMovedText();
QString StockUsedText();
QString StockRenumberedText();

} // namespace StockItemChecks
