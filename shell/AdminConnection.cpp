#include "AdminConnection.h"

#include "FbConnection.h"
#include "FbTransaction.h"
#include "TdmData.h"

void OpenAdminConnection()
{
    if (!dmData->ibcSuper->isOpen())
        dmData->ibcSuper->open();
}

void RefreshAdminTransaction()
{
    OpenAdminConnection();
    if (dmData->stSuperTrans->isActive())
        dmData->stSuperTrans->commit();
}
