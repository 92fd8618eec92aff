#include "TdmStock.h"

TdmStock* dmStock = nullptr;

TdmStock::TdmStock(FbConnection* connection, FbTransaction* transaction, QObject* parent)
    : QObject(parent)
    , m_connection(connection)
    , m_transaction(transaction)
{
}

TdmStock::~TdmStock()
{
    if (dmStock == this)
        dmStock = nullptr;
}
