#pragma once

#include <QHeaderView>
#include <QTableWidget>

// A list whose long texts wrap inside their cells instead of being cut: each
// row is as high as its texts need at the columns' widths, again whenever a
// column's width changes.
inline void wrapRows(QTableWidget* Grid)
{
    Grid->setWordWrap(true);
    Grid->setTextElideMode(Qt::ElideNone);
    Grid->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
}
