#pragma once

#include "TSecurityClass.h"
#include "TfmMain.h"

// Whether the logged-in user administers the stock: the items and stores
// windows enable their writing controls only then (their handlers check
// again where they run).
inline bool CanAdministerStock()
{
    return fmMain && fmMain->Security && fmMain->Security->IsStkAdm();
}
