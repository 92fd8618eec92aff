#pragma once

#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>

// A combo box the user types into, completed inline from its items, whose
// typed text is not added to them; MaxLength (when above 0) limits the text.
inline QComboBox* typedCombo(QWidget* Parent, const QString& Name, int MaxLength = 0)
{
    auto* c = new QComboBox(Parent);
    c->setObjectName(Name);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->completer()->setCompletionMode(QCompleter::InlineCompletion);
    if (MaxLength > 0)
        c->lineEdit()->setMaxLength(MaxLength);
    return c;
}
