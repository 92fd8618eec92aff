#pragma once

#include <QObject>
#include <QPlainTextEdit>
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
