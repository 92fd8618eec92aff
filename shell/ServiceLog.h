#pragma once

#include <QString>

class QColor;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;
class TFirebirdServices;

// What the backup and restore dialogs share: the log memo with the button row
// under it, and one service run whose output goes into the log.
namespace ServiceLog {

// Adds the read-only log Memo1 (left to right: the server writes English)
// and a row with the action button and the close button to Layout.
void addLogAndButtons(QWidget* Dialog, QVBoxLayout* Layout, QPlainTextEdit*& Memo,
                      QPushButton*& Action, const QString& ActionName, const QString& ActionText,
                      QPushButton*& Close, const QString& CloseText);

void setColour(QPlainTextEdit* Memo, const QColor& Colour);

// Attaches, writes AttachedLine to the log when it is not empty, starts the
// action, appends every line of the server's output (letting the window
// repaint after each) and detaches. Returns the number of lines the server
// wrote. A failure detaches as far as it can and passes the first error on.
int run(TFirebirdServices& Services, int Action, QPlainTextEdit* Memo,
        const QString& AttachedLine = QString());

} // namespace ServiceLog
