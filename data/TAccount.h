#pragma once

class FbConnection;
class FbTransaction;

// Record class over table Accounts. It works on the connection and transaction
// it is given (normally the main connection and the shared transaction) and
// owns neither.
class TAccount
{
public:
    TAccount(FbConnection* conn, FbTransaction* trans);

    FbConnection* Connection;
    FbTransaction* Transaction;
};
