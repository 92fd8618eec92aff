#pragma once

#include <QAbstractItemView>
#include <QHeaderView>
#include <QTableView>

// A grid over a data set that the user edits in place: one cell chosen at a
// time, editing begun by a double click, F2 or typing, rows as high as a line
// of text, the last column taking the width that is left.
inline void SetupEditableGrid(QTableView* Grid)
{
    Grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                          | QAbstractItemView::AnyKeyPressed);
    Grid->verticalHeader()->setDefaultSectionSize(Grid->fontMetrics().height() + 8);
    Grid->horizontalHeader()->setStretchLastSection(true);
}
