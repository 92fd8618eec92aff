#pragma once

#include <QDate>
#include <QString>

class QAbstractSpinBox;
class QWidget;
class QComboBox;
class QDateEdit;
class THejriDatePicker;

// Drive a THejriDatePicker the way a user does: by typing into its editors
// and clicking in its month list.

// Replaces what a spin box shows by typing Text.
void typeIntoSpin(QAbstractSpinBox* Edit, const QString& Text);
// Opens the list and clicks the entry at Index.
void chooseFromList(QComboBox* Combo, int Index);
// Selects the whole text of the date edit and types a date: the digits of
// day, month and year ("15032021"), or with separators ("15/3/2021").
void typeDate(QDateEdit* Edit, const QString& Text);
// Types the year, chooses the month and types the day in the Hijri editors.
void enterHijriDate(THejriDatePicker* Picker, int Year, int Month, int Day);

// As a user types a date into one editor of a picker (the date edit, or the
// day editor of the Hijri view): a click into it, Ctrl+A, then one key event
// per character (Arabic-Indic digits included). The typing is not finished:
// the test presses Enter or leaves the editor.
void typeIntoDateEditor(QWidget* Editor, const QString& Text);
// The same into any spin box: a click into it, Ctrl+A, the keys of Text.
void typeIntoSpinBox(QAbstractSpinBox* Box, const QString& Text);

// The warning of a date field whose text is no date, as the user reads it:
// the field's name, the text typed and an example of the calendar's dates.
QString notADateText(const QString& Field, const QString& Text, bool Hijri);
// The day of a year, month and day of the Hijri or the Gregorian calendar.
QDate calendarDay(bool Hijri, int Year, int Month, int Day);
