#pragma once

#include <QTableWidgetItem>

// A grid cell that shows a value and cannot be edited.
inline QTableWidgetItem* ReadOnlyCell(const QString& Text)
{
    auto* item = new QTableWidgetItem(Text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}
