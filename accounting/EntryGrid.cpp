/*
 * An editable table for entry lines, with a delegate that builds the cell editors from the column
 * settings kept in the grid. Enter takes two paths to the same signal: on a cell, keyPressEvent
 * emits enterPressed; in an editor, the delegate's event filter commits the text and closes the
 * editor with SubmitModelCache, which closeEditor turns into enterPressed. Column settings are
 * read when an editor is created, so a changed pick list or length applies from the next editor
 * on.
 */
#include "EntryGrid.h"

#include "AmountWidth.h"
#include "EnterKey.h"
#include "ReadingOrder.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>

// The editors of the grid: a line edit, or an editable combo box offering the
// column's pick list.
class EntryGridDelegate : public QStyledItemDelegate
{
public:
    explicit EntryGridDelegate(EntryGrid* Grid)
        : QStyledItemDelegate(Grid), m_grid(Grid)
    {
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        const int maxLength = m_grid->columnMaxLength(index.column());
        if (!m_grid->hasPickList(index.column())) {
            QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
            // A column without a set length yields 0, which must be skipped: setMaxLength(0) would
            // let nothing be typed.
            if (auto* line = qobject_cast<QLineEdit*>(editor); line && maxLength > 0)
                line->setMaxLength(maxLength);
            if (editor && m_grid->isAmountColumn(index.column()))
                ReadLeftToRight(editor);
            return editor;
        }
        auto* combo = new QComboBox(parent);
        combo->setEditable(true);
        // Without this, Enter in the combo box could add the typed text to its list.
        combo->setInsertPolicy(QComboBox::NoInsert);
        if (maxLength > 0)
            combo->lineEdit()->setMaxLength(maxLength);
        combo->addItems(m_grid->pickListOf(index.column()));
        // activated fires only for a choice by the user, not for setEditText. The signal carries
        // the chosen line before setModelData has stored it in the cell.
        connect(combo, &QComboBox::activated, m_grid, [this, combo](int i) {
            emit m_grid->pickListSelect(combo->itemText(i));
        });
        return combo;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            // Sets the text rather than a row, so a cell value that is not in the pick list is
            // still shown.
            combo->setEditText(index.data(Qt::EditRole).toString());
            // Selected, as the view selects the text of a line-edit editor:
            // a key that opens the editor replaces what the cell held.
            combo->lineEdit()->selectAll();
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            model->setData(index, combo->currentText(), Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

protected:
    // Enter stores the editor's text and closes it on the press, at once: a
    // key typed before Enter is released belongs to the cell the owner moves
    // on to, not to this editor.
    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* editor = qobject_cast<QWidget*>(object);
        if (editor && isEnterKeyPress(event)) {
            // The commit must come before the close, as closing leads to enterPressed and its
            // receiver should find the new text in the cell. Returning true keeps the key from
            // being handled a second time by the base class or the editor.
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::SubmitModelCache);
            return true;
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (m_grid->isAmountColumn(index.column()))
            ReadLeftToRight(option);
    }

private:
    EntryGrid* m_grid;
};

EntryGrid::EntryGrid(const QStringList& Titles, QWidget* parent)
    : QTableWidget(1, int(Titles.size()), parent), m_color(Qt::white)
{
    setHorizontalHeaderLabels(Titles);
    verticalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked
                    | QAbstractItemView::EditKeyPressed);
    setItemDelegate(new EntryGridDelegate(this));
    setCurrentCell(0, 0);
}

// Column comes first here, while QTableWidget's item and setItem take the row first.
QString EntryGrid::cellText(int Col, int Row) const
{
    const QTableWidgetItem* it = item(Row, Col);
    return it ? it->text() : QString();
}

void EntryGrid::setCellText(int Col, int Row, const QString& Text)
{
    // A write outside the grid is ignored, so rows must be appended before they are filled.
    if (Row < 0 || Row >= rowCount() || Col < 0 || Col >= columnCount())
        return;
    QTableWidgetItem* it = item(Row, Col);
    if (!it) {
        it = new QTableWidgetItem();
        // setCellColor reaches only items that exist, so a new one takes the current colour here.
        it->setBackground(m_color);
        setItem(Row, Col, it);
    }
    it->setText(Text);
}

void EntryGrid::setAmountColumn(int Col)
{
    if (!m_amountColumns.contains(Col))
        m_amountColumns.append(Col);
    AmountColumns(this, {Col});
}

void EntryGrid::setPickListColumn(int Col)
{
    // Registering a column again empties its list.
    m_pickLists.insert(Col, QStringList());
}

void EntryGrid::setColumnMaxLength(int Col, int MaxLength)
{
    m_maxLengths.insert(Col, MaxLength);
}

bool EntryGrid::hasPickList(int Col) const
{
    return m_pickLists.contains(Col);
}

QStringList& EntryGrid::pickList(int Col)
{
    // The hash's operator[] inserts a missing key, so asking for the list of an unregistered
    // column turns it into a pick-list column. pickListOf reads without that effect.
    return m_pickLists[Col];
}

const QStringList EntryGrid::pickListOf(int Col) const
{
    return m_pickLists.value(Col);
}

void EntryGrid::clearRows()
{
    // Going straight to one row would keep the first row's texts; dropping to 0 deletes them. The
    // current cell is lost with the rows and is set again.
    setRowCount(0);
    setRowCount(1);
    setCurrentCell(0, 0);
}

int EntryGrid::appendRow()
{
    // The old row count is the new row's index: with 3 rows, the new one is row 3.
    const int row = rowCount();
    insertRow(row);
    return row;
}

void EntryGrid::setCellColor(const QColor& Color)
{
    m_color = Color;
    // The style sheet colours the area and the cells that have no item yet; the loop below
    // recolours existing items, whose own background was set earlier.
    setStyleSheet(QStringLiteral("QTableWidget { background: %1; }").arg(Color.name()));
    for (int r = 0; r < rowCount(); ++r) {
        for (int c = 0; c < columnCount(); ++c) {
            if (QTableWidgetItem* it = item(r, c))
                it->setBackground(Color);
        }
    }
}

void EntryGrid::keyPressEvent(QKeyEvent* event)
{
    // Accepting the event stops Enter from travelling on to the dialog, where it could press a
    // default button.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && state() != EditingState) {
        event->accept();
        emit enterPressed();
        return;
    }
    QTableWidget::keyPressEvent(event);
}

void EntryGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // The base class ends the editing first, so receivers of both signals can move the cursor or
    // open another editor. Escape and Tab close with other hints and therefore give editingDone
    // alone.
    QTableWidget::closeEditor(editor, hint);
    emit editingDone();
    // Enter in an editor stores the text and closes it; the editor's owner
    // then acts on the key as on Enter in the grid.
    if (hint == QAbstractItemDelegate::SubmitModelCache)
        emit enterPressed();
}
