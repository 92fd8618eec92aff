#include "DBGrid.h"

#include "DataSetModel.h"
#include "FbQuery.h"

#include <QAbstractSpinBox>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>

#include <algorithm>

DBGrid::DBGrid(QWidget* parent)
    : QTableView(parent)
{
}

void DBGrid::setModel(QAbstractItemModel* model)
{
    if (QAbstractItemModel* old = this->model())
        disconnect(old, nullptr, this, nullptr);
    QTableView::setModel(model);
    if (!model)
        return;
    // A data set opened again (or its first rows arriving) while the grid has
    // the focus leaves it without a current cell.
    const auto refocus = [this] {
        if (hasFocus())
            ensureCurrentCell();
    };
    connect(model, &QAbstractItemModel::modelReset, this, refocus);
    connect(model, &QAbstractItemModel::rowsInserted, this, refocus);
}

void DBGrid::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    // A click sets the cell it lands on; a cell set before it would scroll
    // the grid from under the mouse.
    if (event->reason() != Qt::MouseFocusReason)
        ensureCurrentCell();
}

void DBGrid::ensureCurrentCell()
{
    if (currentIndex().isValid() || !model() || model()->rowCount() == 0)
        return;
    const int column = firstColumn();
    if (column >= 0)
        setCurrentIndex(model()->index(0, column));
}

DataSetModel* DBGrid::dataSetModel() const
{
    return qobject_cast<DataSetModel*>(model());
}

bool DBGrid::mayAppend() const
{
    const DataSetModel* m = dataSetModel();
    return m && m->query() && m->query()->isOpen() && !m->query()->insertSql().isEmpty()
           && (!MayAppend || MayAppend());
}

int DBGrid::firstColumn() const
{
    const QHeaderView* header = horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual)
        if (!isColumnHidden(header->logicalIndex(visual)))
            return header->logicalIndex(visual);
    return -1;
}

int DBGrid::lastColumn() const
{
    const QHeaderView* header = horizontalHeader();
    for (int visual = header->count() - 1; visual >= 0; --visual)
        if (!isColumnHidden(header->logicalIndex(visual)))
            return header->logicalIndex(visual);
    return -1;
}

void DBGrid::commitEditor()
{
    if (state() == EditingState)
        if (QWidget* editor = indexWidget(currentIndex()))
            commitData(editor);
}

void DBGrid::finishEditing()
{
    if (state() != EditingState)
        return;
    if (QWidget* editor = indexWidget(currentIndex())) {
        commitData(editor);
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

bool DBGrid::appendRow(int Column)
{
    DataSetModel* m = dataSetModel();
    finishEditing();
    // The data set's current row follows into the new row.
    if (!m->insertRows(m->rowCount(), 1))
        return false;
    setCurrentIndex(m->index(m->rowCount() - 1, Column >= 0 ? Column : std::max(firstColumn(), 0)));
    return true;
}

bool DBGrid::dropEmptyNewRow(int Row)
{
    return dropNewRow(Row, true);
}

bool DBGrid::dropNewRow(int Row, bool OnlyEmpty)
{
    DataSetModel* m = dataSetModel();
    FbQuery* q = m ? m->query() : nullptr;
    if (!q || q->state() != FbQuery::State::Insert || q->recNo() != Row)
        return false;
    commitEditor();
    if (OnlyEmpty && !m->isEmptyNewRow(Row))
        return false;
    if (state() == EditingState)
        if (QWidget* editor = indexWidget(currentIndex()))
            QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    m_dropped = m->removeRows(Row, 1);
    return m_dropped;
}

QModelIndex DBGrid::pastLastCell()
{
    DataSetModel* m = dataSetModel();
    const QModelIndex current = currentIndex();
    if (!m || !current.isValid() || current.row() != m->rowCount() - 1 || current.column() != lastColumn()
        || !mayAppend())
        return QModelIndex();
    commitEditor();
    if (m->isEmptyNewRow(current.row()))
        return m->index(current.row(), firstColumn());
    if (!appendRow(firstColumn()))
        return QModelIndex();
    return currentIndex();
}

void DBGrid::leave(bool Next)
{
    finishEditing();
    // Past the grid's own use of Tab: to the next control, as a widget
    // without it goes.
    QAbstractScrollArea::focusNextPrevChild(Next);
}

void DBGrid::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && (modifiers & Qt::ControlModifier)) {
        leave(key == Qt::Key_Tab && !(modifiers & Qt::ShiftModifier));
        event->accept();
        return;
    }
    DataSetModel* m = dataSetModel();
    const QModelIndex current = currentIndex();
    if (m && modifiers == Qt::NoModifier) {
        switch (key) {
        case Qt::Key_Down:
            if (current.isValid() && current.row() == m->rowCount() - 1 && mayAppend()) {
                commitEditor();
                // An empty new row is not followed by another.
                if (!m->isEmptyNewRow(current.row()))
                    appendRow(current.column());
                event->accept();
                return;
            }
            break;
        case Qt::Key_Insert:
            if (mayAppend()) {
                commitEditor();
                if (!current.isValid() || !m->isEmptyNewRow(current.row()))
                    appendRow(current.isValid() ? current.column() : -1);
                event->accept();
                return;
            }
            break;
        case Qt::Key_Tab:
            // Comes here only while no cell is being typed into; from a cell,
            // Tab moves through moveCursor.
            if (const QModelIndex next = pastLastCell(); next.isValid()) {
                setCurrentIndex(next);
                event->accept();
                return;
            }
            break;
        case Qt::Key_Escape:
            // Past the cell's own undo (its editor takes the first Escape),
            // the new row goes, with what was typed into it.
            if (current.isValid() && state() != EditingState && dropNewRow(current.row(), false)) {
                event->accept();
                return;
            }
            break;
        default:
            break;
        }
    }
    m_dropped = false;
    QTableView::keyPressEvent(event);
    // Leaving an empty new row (Up from it) is the key's whole work.
    if (m_dropped)
        event->accept();
    m_dropped = false;
}

QModelIndex DBGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex current = currentIndex();
    if (cursorAction == MoveNext)
        if (const QModelIndex next = pastLastCell(); next.isValid())
            return next;
    const QModelIndex target = QTableView::moveCursor(cursorAction, modifiers);
    // The new row is the last: a move off it goes to a row above, whose
    // place its going does not change.
    if (current.isValid() && target.isValid() && target.row() < current.row())
        dropEmptyNewRow(current.row());
    return target;
}

bool DBGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    const bool editing = QTableView::edit(index, trigger, event);
    if (editing && index.isValid())
        if (QWidget* editor = indexWidget(index))
            editor->installEventFilter(this);
    return editing;
}

bool DBGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()
        && viewport()->isAncestorOf(static_cast<QWidget*>(watched))) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Ctrl+Tab in a cell being typed into leaves the grid: the cell's
        // delegate would take it for Tab.
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
            && (key->modifiers() & Qt::ControlModifier)) {
            leave(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
            return true;
        }
        // Up and Down in a number cell move between rows, as in any other
        // cell, with the number as typed: the number's editor would step it.
        if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)
            && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier
            && qobject_cast<QAbstractSpinBox*>(watched)) {
            keyPressEvent(key);
            return true;
        }
    }
    return QTableView::eventFilter(watched, event);
}

void DBGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    if (hint != QAbstractItemDelegate::RevertModelCache) {
        QTableView::closeEditor(editor, hint);
        return;
    }
    // Escape undoes the cell being typed into; a new row goes only when
    // nothing else has been typed into it.
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    if (const QModelIndex current = currentIndex(); current.isValid())
        dropEmptyNewRow(current.row());
}
