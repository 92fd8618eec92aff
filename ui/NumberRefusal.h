#pragma once

#include <QString>

class QWidget;

// What a number field says of a text that is not a number: the field's name
// as the user reads it beside the field, the text as typed, and what to type
// instead (NumberExpectedText).
QString NotANumberText(const QString& Field, const QString& Text);

// Shows NotANumberText as a warning under the window's caption; false, so
// that a check can end with it.
bool RefuseNotANumber(QWidget* Parent, const QString& Field, const QString& Text);
