#pragma once

#include <QString>
#include <QVariant>

// What the items editors check before they write: goods that have moved keep
// their item and unit, and a unit holds what its table requires. They run on
// the main connection in the shared transaction; database failures reach the
// caller as FbError.
namespace StockItemChecks {

bool ItemHasMovements(int ItemID);
bool UnitHasMovements(int UnitID);

// Deletes the units of an item that has no movement rows, and fails (FbError)
// when any unit of it is left. No commit.
void DeleteUnitsOfItem(int ItemID);

// Empty when a unit with these values may be stored; otherwise the message
// that tells what is missing or wrong.
QString UnitError(const QVariant& UnitName, const QVariant& UnitCount, const QVariant& UnitPrice,
                  const QVariant& SalesPrice);

QString ItemMovedText();
QString UnitMovedText();

} // namespace StockItemChecks
