#pragma once

#include <QTableView>
#include <functional>

class DataSetModel;

// The data grid of a data-aware window, over a DataSetModel, with the keys
// users of a data grid expect:
// - Down on the last row, Tab past the last cell of the last row, and
//   Insert add a new row at the end (where the navigator's insert puts it)
//   when rows may be added; Down keeps the column, Tab goes to the row's
//   first cell. A new row that is still empty is not followed by another:
//   Down stays on it, Tab goes back to its first cell.
// - Tab past the last cell of any other row goes to the first cell of the
//   next row.
// - A new row left empty goes when the user leaves it with the keys (Up,
//   Shift+Tab, ...). Escape in a cell being typed into undoes what was
//   typed into that cell, not the rest of the row (the row goes when
//   nothing else was typed into it); Escape on the new row itself, not
//   yet kept, drops it with what it holds.
// - A grid with rows always has a current cell while it has the focus (the
//   first row's first cell, until the user moves), so that the first key
//   typed after the grid is reached acts from there: Down on a grid of one
//   row adds a row instead of finding the first one.
// - Up and Down in a cell being typed into move between the rows, a number
//   cell's included (its value is kept, not stepped).
// - Ctrl+Tab and Ctrl+Shift+Tab leave the grid for the next or the previous
//   control, since Tab moves between the cells; also from a cell being
//   typed into, whose text is kept.
//
// Call SetupEditableGrid on it as on any editable grid.
class DBGrid : public QTableView
{
    Q_OBJECT
public:
    explicit DBGrid(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;

    // Whether the keys may add rows, beyond the data set's own say (it has
    // an insert statement); unset, they may.
    std::function<bool()> MayAppend;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    DataSetModel* dataSetModel() const;
    bool mayAppend() const;
    // A new row at the end, made current in Column; false when none came.
    bool appendRow(int Column);
    // The cell Tab goes to past the last cell of the last row (a new row's
    // first cell); invalid when Tab moves as it always does.
    QModelIndex pastLastCell();
    // What is typed into the current cell goes into its row; the cell stays
    // open (commitEditor) or is closed (finishEditing).
    void commitEditor();
    void finishEditing();
    // Drops Row when it is the new row being added and holds nothing.
    bool dropEmptyNewRow(int Row);
    // Drops Row when it is the new row being added (OnlyEmpty: and holds
    // nothing).
    bool dropNewRow(int Row, bool OnlyEmpty);
    void leave(bool Next);
    // The first row's first cell becomes current when no cell is.
    void ensureCurrentCell();
    int firstColumn() const;
    int lastColumn() const;

    bool m_dropped = false;
};
