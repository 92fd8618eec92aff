#pragma once

#include <QHash>
#include <QStringList>
#include <QTableWidget>

// The string grid of the grid entry editors: data rows under a title row
// (the header), at least one data row, every cell plain text. A column may
// have a drop-down pick list: its editor is an editable combo box offering
// the list's lines, so a cell takes a line of the list or what is typed.
//
// Rows are counted from 0 here: row r is the (r + 1)-th data row below the
// title row.
//
// Enter in the grid -- on a cell, or in a cell's editor, which it closes
// after storing what was typed -- is reported by enterPressed as soon as it
// is pressed, and does not move the cursor; the editor's end is reported by
// editingDone, a chosen line of a pick list by pickListSelect.
class EntryGrid : public QTableWidget
{
    Q_OBJECT
public:
    EntryGrid(const QStringList& Titles, QWidget* parent = nullptr);

    // The cell's text; empty for a cell outside the grid or never written.
    QString cellText(int Col, int Row) const;
    void setCellText(int Col, int Row, const QString& Text);

    // The most characters a cell of the column takes while it is typed into
    // (0: no limit), as a line box with a maximum length.
    void setColumnMaxLength(int Col, int MaxLength);
    int columnMaxLength(int Col) const { return m_maxLengths.value(Col); }

    // Columns of amounts, or of sums typed into them ("500+250"): wide
    // enough for the widest amount, shown and typed left to right.
    void setAmountColumn(int Col);
    bool isAmountColumn(int Col) const { return m_amountColumns.contains(Col); }

    // Columns with a drop-down pick list.
    void setPickListColumn(int Col);
    bool hasPickList(int Col) const;
    QStringList& pickList(int Col);
    const QStringList pickListOf(int Col) const;

    // A grid of one empty data row.
    void clearRows();
    // Appends an empty row; returns its index.
    int appendRow();

    // The background of every cell.
    void setCellColor(const QColor& Color);
    QColor cellColor() const { return m_color; }

signals:
    void enterPressed();
    void editingDone();
    void pickListSelect(const QString& Text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    QHash<int, QStringList> m_pickLists;
    QHash<int, int> m_maxLengths;
    QList<int> m_amountColumns;
    QColor m_color;
    friend class EntryGridDelegate;
};
