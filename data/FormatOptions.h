#pragma once

#include <QString>
#include <QStringList>

// The settings that decide how amounts and dates are written everywhere. The
// settings window sets them whenever it loads or saves the settings (after
// login and after a save) through SetAmountPrecision, SetAlwaysDisplayZero
// and SetHijriMode (Formatting.h); the formatting routines read them on every
// call, so a change shows at once. One process-wide instance, used on the
// user-interface thread.
struct FormatOptions
{
    int AmountDecimals = 2;         // decimals of amounts, 0..6
    // Whole amounts show their decimals too, so that amounts one under
    // another line up (1,250.00 over 13.92); on unless the settings turn it
    // off.
    bool AlwaysDisplayZero = true;
    bool HijriMode = false;         // dates are written in the Hijri calendar
    // Names of the date patterns' "mmm" (months 1 to 12) and "ddd" (days,
    // Sunday first), and the pattern of "ddddd"; set by the main window when
    // it is made (SetDateNames). Until then "mmm" and "ddd" write numbers.
    QStringList ShortMonthNames;
    QStringList ShortDayNames;
    QString ShortDateFormat = QStringLiteral("yyyy-mm-dd");
};

FormatOptions& CurrentFormatOptions();
