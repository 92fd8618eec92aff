#pragma once

#include <QList>
#include <QString>

class QTableView;
class QWidget;

// Types Text into a line edit, a text edit or an editable combo box as a user
// does: focus, select all, then one key event per character (Arabic letters
// included). An empty Text clears the control.
void typeText(QWidget* Edit, const QString& Text);
// Double-clicks a cell of a data grid, types Text into its editor (a spin
// box digit by digit) and presses Enter; a failure when no editor opens or
// the cell does not then hold Text.
void typeCell(QTableView* Grid, int Row, int Column, const QString& Text);

// Types Keys as a fast user does, on the keyboard alone: every key goes to
// wherever the focus is when it comes (the focus window, and there its
// focus widget), never to a control chosen for it. "\n" is Enter, "\t"
// Tab, "\u21e4" (a leftwards arrow to bar) Shift+Tab, "\u2193" (a downwards
// arrow) the down arrow key, "\u2191" (an upwards arrow) the up arrow key,
// "\u2380" (the insertion symbol) Insert, "\u238b" (the broken circle with
// an arrow) Escape, "\u2469" (a circled ten) F10, "\u2326" (erase to the
// right) Delete; "\u2303" (an up arrowhead)
// holds Ctrl down for the key
// after it ("\u2303\t" is Ctrl+Tab). The key after an Enter or a Tab is pressed before that one is
// released, and both presses reach the program in one go, as the window
// system hands over keys typed together; before any other key, the
// program handles what it has pending. Keys typed while no window that shows
// has the focus are a failure of the test (the user's keys would be lost).
void typeAhead(const QString& Keys);
// Tab (Back: Shift+Tab) typed Times times as typeAhead types it; the widget
// that has the focus after each.
QList<QWidget*> tabAround(int Times, bool Back = false);
