#pragma once

#include "EnterKey.h"

#include <QAbstractItemDelegate>
#include <QChildEvent>
#include <QTableWidget>

#include <functional>

// Enter in a grid acts on its press. A window's event filter on the grid and
// its viewport hands each event here first; the filter is also installed on
// every cell editor the grid makes. Enter in a cell's editor puts its text
// into the cell and closes it at once, on the press, then calls InEditor with
// the cell: the delegate would do it only once the keys pending are handled,
// and a key typed before Enter is released would still land in this cell.
// Enter on the grid itself calls OnGrid. True when the event was an Enter
// the grid is done with.
inline bool gridEnterFilter(QTableWidget* Grid, QObject* Filter, QObject* Watched, QEvent* Event,
                            const std::function<void(int Row, int Column)>& InEditor,
                            const std::function<void()>& OnGrid)
{
    QWidget* viewport = Grid->viewport();
    if (Watched == viewport && Event->type() == QEvent::ChildPolished) {
        if (auto* editor = qobject_cast<QWidget*>(static_cast<QChildEvent*>(Event)->child()))
            editor->installEventFilter(Filter);
        return false;
    }
    if (isEnterKeyPress(Event) && Watched->parent() == viewport) {
        if (isEnterPress(Event)) {
            auto* editor = static_cast<QWidget*>(Watched);
            const QModelIndex cell = Grid->currentIndex();
            QAbstractItemDelegate* delegate = Grid->itemDelegateForIndex(cell);
            emit delegate->commitData(editor);
            emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
            InEditor(cell.row(), cell.column());
        }
        return true;
    }
    if (Watched == Grid && isEnterKeyPress(Event)) {
        if (isEnterPress(Event))
            OnGrid();
        return true;
    }
    return false;
}
