#pragma once

#include <QObject>

class FbConnection;
class FbTransaction;

// The stock data module: its queries work on the central data module's main
// connection and its one shared transaction, which it is given on creation and
// does not own.
class TdmStock : public QObject
{
    Q_OBJECT
public:
    TdmStock(FbConnection* connection, FbTransaction* transaction, QObject* parent = nullptr);
    ~TdmStock() override;

    FbConnection* connection() const { return m_connection; }
    FbTransaction* transaction() const { return m_transaction; }

private:
    FbConnection* m_connection;
    FbTransaction* m_transaction;
};

extern TdmStock* dmStock;
