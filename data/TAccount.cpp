#include "TAccount.h"

TAccount::TAccount(FbConnection* conn, FbTransaction* trans)
    : TDataClass(conn, trans)
{
}
