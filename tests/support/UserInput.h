#pragma once

#include <QString>

class QWidget;

// Types Text into a line edit, a text edit or an editable combo box as a user
// does: focus, select all, then one key event per character (Arabic letters
// included). An empty Text clears the control.
void typeText(QWidget* Edit, const QString& Text);
