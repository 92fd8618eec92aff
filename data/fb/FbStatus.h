#pragma once

// Internal to the Firebird layer: a status object for one call sequence.
#include <firebird/Interface.h>

#include "FbLibrary.h"

class FbStatus : public Firebird::CheckStatusWrapper
{
public:
    FbStatus() : Firebird::CheckStatusWrapper(FbLibrary::master()->getStatus()) {}
    ~FbStatus() { dispose(); }
    FbStatus(const FbStatus&) = delete;
    FbStatus& operator=(const FbStatus&) = delete;
};
