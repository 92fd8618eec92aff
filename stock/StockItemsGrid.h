#pragma once

#include <QAbstractItemView>
#include <QHeaderView>
#include <QTableView>

// The read-only list of items of the item windows ("dgItems"): whole rows,
// one at a time, the last column stretched.
inline QTableView* NewItemsGrid(QWidget* Parent)
{
    auto* grid = new QTableView(Parent);
    grid->setObjectName(QStringLiteral("dgItems"));
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}
