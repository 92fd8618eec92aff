#pragma once

#include <QString>
#include <QVariant>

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

// Empty when a unit with these values may be stored; otherwise the message
// that tells what is missing or wrong.
QString UnitError(const QVariant& UnitName, const QVariant& UnitCount, const QVariant& UnitPrice,
                  const QVariant& SalesPrice);

QString ItemMovedText();
QString UnitMovedText();
QString StockUsedText();
QString StockRenumberedText();

} // namespace StockItemChecks
