/*
 * Keeps the date last preset in a picker, to tell an untouched default from a chosen date.
 */
#include "TodayDefault.h"

#include "THejriDatePicker.h"

std::function<QDate()> TodayDefault::Today = [] { return QDate::currentDate(); };

TodayDefault::TodayDefault(THejriDatePicker* Picker, int Offset)
    : m_picker(Picker)
    , m_offset(Offset)
{
    preset();
}

void TodayDefault::preset()
{
    m_preset = Today().addDays(m_offset);
    m_picker->SetDate(m_preset);
}

void TodayDefault::Refresh()
{
    // With offset 0, on 10 May an untouched 9 May becomes 10 May; a picked 3 May stays.
    if (Today().addDays(m_offset) != m_preset && m_picker->GetDate().date() == m_preset)
        preset();
}
