/*
 * Attaches the administrator connection and commits its active transaction, so later reads take a
 * fresh view.
 */
#include "AdminConnection.h"

#include "FbConnection.h"
#include "FbTransaction.h"
#include "TdmData.h"

void OpenAdminConnection()
{
    dmData->OpenSuperConnection();
}

void RefreshAdminTransaction()
{
    OpenAdminConnection();
    if (dmData->stSuperTrans->isActive())
        dmData->stSuperTrans->commit();
}
