#pragma once

#include <QString>

class QAbstractSpinBox;
class QComboBox;
class QDateEdit;
class THejriDatePicker;

// Drive a THejriDatePicker the way a user does: by typing into its editors
// and clicking in its month list.

// Replaces what a spin box shows by typing Text.
void typeIntoSpin(QAbstractSpinBox* Edit, const QString& Text);
// Opens the list and clicks the entry at Index.
void chooseFromList(QComboBox* Combo, int Index);
// Puts the cursor into the day part of the date edit and types the digits of
// day, month and year ("15032021"); each part moves on when full.
void typeDate(QDateEdit* Edit, const QString& Digits);
// Types the year, chooses the month and types the day in the Hijri editors.
void enterHijriDate(THejriDatePicker* Picker, int Year, int Month, int Day);
