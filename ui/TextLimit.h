#pragma once

#include <QAbstractItemView>
#include <QLineEdit>
#include <QObject>
#include <QPlainTextEdit>
#include <QStyledItemDelegate>
#include <QTextCursor>

// A memo that never holds more than MaxLength characters, as a line box with
// a maximum length: what is typed or pasted beyond it is dropped where it was
// put in, so that the column behind the memo can always store its text.
inline void LimitPlainText(QPlainTextEdit* Edit, int MaxLength)
{
    Edit->setProperty("maxLength", MaxLength);
    QObject::connect(Edit, &QPlainTextEdit::textChanged, Edit, [Edit, MaxLength] {
        const int excess = int(Edit->toPlainText().size()) - MaxLength;
        if (excess <= 0)
            return;
        QTextCursor cursor = Edit->textCursor();
        const int end = cursor.position() >= excess ? cursor.position() : int(Edit->toPlainText().size());
        cursor.setPosition(end - excess);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        Edit->setTextCursor(cursor);
    });
}

// The editor of a grid column whose cells take at most MaxLength characters.
class CellLengthDelegate : public QStyledItemDelegate
{
public:
    CellLengthDelegate(int MaxLength, QObject* Parent)
        : QStyledItemDelegate(Parent), m_maxLength(MaxLength)
    {
    }

    QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(Parent, Option, Index);
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->setMaxLength(m_maxLength);
        return editor;
    }

private:
    int m_maxLength;
};

// A grid column whose cells never take more than MaxLength characters while
// they are typed into, as a line box with a maximum length.
inline void LimitColumnText(QAbstractItemView* View, int Column, int MaxLength)
{
    View->setItemDelegateForColumn(Column, new CellLengthDelegate(MaxLength, View));
}
