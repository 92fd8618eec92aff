#pragma once

#include "TDataClass.h"

// Record class over table Accounts. It works on the connection and transaction
// it is given (normally the main connection and the shared transaction) and
// owns neither.
class TAccount : public TDataClass
{
public:
    TAccount(FbConnection* conn, FbTransaction* trans);
};
