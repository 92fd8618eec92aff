#pragma once

#include <QList>
#include <QString>
#include <Qt>
#include <functional>

class QAbstractButton;
class QTableWidget;
class QWidget;

// The pickers of the fields (the "..." beside an account box, the chart of
// accounts, the day dialog of a date cell, a file's "...") open from the
// keyboard too, by one key everywhere, pressed in the field the picker
// fills: F10. No field, grid or window of the program takes that key for
// itself (a combo box opens its list with F4 and Alt+Down, a grid edits a
// cell with F2, the point of sale and the entry grids use the other
// function keys). The point of sale's product field alone has no picker's
// key: it acts on the keys of its own map and nothing else, F10 included.
// What is picked comes back to the field as after a click.
inline constexpr Qt::Key PickerKey = Qt::Key_F10;

// The key's name, as the hints show it.
QString PickerKeyName();

// A picker's hint: Text (what the picker does) followed by the key.
QString PickerHint(const QString& Text);

// PickerKey in Field, or in a control Field is made of (a combo box's line,
// a date picker's editors), presses Picker while Picker can be clicked; the
// key is then taken. Picker's hint names the key (after the hint it had, or
// after Text). Picker is never a dialog's default button: Enter presses it
// only while it has the focus. Call once, when the window is built.
void OpenPickerByKey(QWidget* Field, QAbstractButton* Picker, const QString& Text = QString());

// For a picker without a button of its own (a grid's cell): PickerKey in
// Field runs Open, which says whether it opened a picker (a grid's picker
// opens only in its own column); the key is taken when it did.
void OpenPickerByKey(QWidget* Field, std::function<bool()> Open);

// For the pickers of a grid's cells: PickerKey in Grid, while its current
// cell is in one of Columns, runs Pick with that cell's row and column;
// the titles of those columns name the key after Text.
void OpenCellPickerByKey(QTableWidget* Grid, const QList<int>& Columns, const QString& Text,
                         std::function<void(int Row, int Column)> Pick);
