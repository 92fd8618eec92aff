#include "TAccount.h"

TAccount::TAccount(FbConnection* conn, FbTransaction* trans)
    : Connection(conn), Transaction(trans)
{
}
