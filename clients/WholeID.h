#pragma once

#include "TfmMain.h"

#include <QString>

// Text that is a whole number fitting an id: True with the number in ID.
inline bool ReadWholeID(const QString& Text, int& ID)
{
    if (!TfmMain::IsDigits(Text))
        return false;
    bool ok = false;
    ID = Text.toInt(&ok);
    return ok;
}
