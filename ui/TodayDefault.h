#pragma once

#include <QDate>

#include <functional>

class THejriDatePicker;

// A date picker preset to today (or to a number of days from today) in a
// dialog that lives from start-up to exit. When the dialog comes up on a
// later day and the user has left the picker at its preset, Refresh moves
// it on to the new day, so that the default is never the day before.
class TodayDefault
{
public:
    // Presets the picker.
    explicit TodayDefault(THejriDatePicker* Picker, int Offset = 0);
    void Refresh();

    // The local date; tests set their own.
    static std::function<QDate()> Today;

private:
    void preset();

    THejriDatePicker* m_picker;
    int m_offset;
    QDate m_preset;
};
