#pragma once

// The settings that decide how amounts and dates are written everywhere. The
// settings window sets them whenever it loads or saves the settings (after
// login and after a save) through SetAmountPrecision, SetAlwaysDisplayZero
// and SetHijriMode (Formatting.h); the formatting routines read them on every
// call, so a change shows at once. One process-wide instance, used on the
// user-interface thread.
struct FormatOptions
{
    int AmountDecimals = 2;         // decimals of amounts, 0..6
    bool AlwaysDisplayZero = false; // whole amounts show their decimals too
    bool HijriMode = false;         // dates are written in the Hijri calendar
};

FormatOptions& CurrentFormatOptions();
