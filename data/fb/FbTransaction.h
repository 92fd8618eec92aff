#pragma once

#include <QObject>
#include <QSet>
#include <QStringList>

namespace Firebird { class ITransaction; }
class FbConnection;
class FbQuery;

// The one transaction of a connection. It starts with the first statement that
// needs it; commit and rollback end it and close every data set open on it.
class FbTransaction : public QObject
{
    Q_OBJECT
public:
    enum class Isolation { Snapshot, ReadCommitted };

    explicit FbTransaction(FbConnection* connection);
    ~FbTransaction() override;

    FbConnection* connection() const { return m_connection; }

    // Defaults: snapshot (concurrency), no wait, read-write.
    void setIsolation(Isolation isolation) { m_isolation = isolation; }
    void setWait(bool wait) { m_wait = wait; }
    // The next transaction to start keeps every other one from writing the
    // tables (names as the catalogue keeps them) while it runs, and waits at
    // most Seconds for those that have written them to end (and so for any
    // lock it meets later); it fails when they have not. Only that start
    // reserves: the ones after it do not.
    void reserveNextStart(const QStringList& Tables, int Seconds);

    bool isActive() const { return m_tra != nullptr; }
    // Counts the transactions started on this object: work done under one
    // number is undone or made permanent when that transaction ends.
    quint64 serial() const { return m_serial; }
    void start();              // no-op when active
    void commit();             // no-op when not active
    void rollback();           // no-op when not active
    void commitRetaining();    // keeps the transaction and its data sets open
    void rollbackRetaining();
    // Rollback for a routine that is already failing: a failure of the
    // rollback itself (a lost connection) adds nothing to the first failure.
    void rollbackQuietly();

    // Starts the transaction when needed and returns the handle.
    Firebird::ITransaction* handle();

    // Data sets register while open, so that commit/rollback can close them.
    void registerDataSet(FbQuery* q) { m_dataSets.insert(q); }
    void unregisterDataSet(FbQuery* q) { m_dataSets.remove(q); }

    // Called by the connection before it detaches: pending work is rolled back.
    void abandon();

signals:
    void ended();

private:
    // Closes the data sets on this transaction; at a commit or rollback
    // (Ended) those that keep their edits keep them.
    void closeDataSets(bool Ended);

    FbConnection* m_connection;
    Firebird::ITransaction* m_tra = nullptr;
    Isolation m_isolation = Isolation::Snapshot;
    bool m_wait = false;
    QStringList m_reserved;
    int m_reserveSeconds = 0;
    quint64 m_serial = 0;
    QSet<FbQuery*> m_dataSets;
};
