/*
 * Runs a connection's transaction lazily: handle() calls start(), which builds the parameter block
 * and opens a transaction only when none is active. commit(), rollback() and abandon() all drop
 * m_tra before they close the registered data sets and emit ended(), so code reached from there
 * sees no active transaction. The retaining calls leave m_tra and the data sets alone.
 */
#include "FbTransaction.h"
#include "FbConnection.h"
#include "FbError.h"
#include "FbLibrary.h"
#include "FbQuery.h"

#include "FbStatus.h"

using namespace Firebird;

FbTransaction::FbTransaction(FbConnection* connection)
    : QObject(connection), m_connection(connection)
{
}

FbTransaction::~FbTransaction()
{
    abandon();
}

void FbTransaction::start()
{
    if (m_tra)
        return;
    IAttachment* att = m_connection ? m_connection->handle() : nullptr;
    if (!att)
        throw FbError(QStringLiteral("الاتصال بقاعدة البيانات غير مفتوح"));
    // The reservation is used up before the first client call that can throw, so a start that
    // fails there does not pass it on to the next one. A missing connection throws earlier and
    // keeps it.
    const QStringList reserved = m_reserved;
    m_reserved.clear();
    FbStatus st;
    const FbDisposed<IXpbBuilder> tpb(FbLibrary::util()->getXpbBuilder(&st, IXpbBuilder::TPB, nullptr, 0));
    if (m_isolation == Isolation::Snapshot) {
        tpb->insertTag(&st, isc_tpb_concurrency);
    } else {
        tpb->insertTag(&st, isc_tpb_read_committed);
        tpb->insertTag(&st, isc_tpb_rec_version);
    }
    if (reserved.isEmpty()) {
        tpb->insertTag(&st, m_wait ? isc_tpb_wait : isc_tpb_nowait);
    } else {
        // A reservation overrides m_wait: the lock timeout needs a waiting transaction.
        tpb->insertTag(&st, isc_tpb_wait);
        tpb->insertInt(&st, isc_tpb_lock_timeout, m_reserveSeconds);
    }
    tpb->insertTag(&st, isc_tpb_write);
    for (const QString& table : reserved) {
        tpb->insertString(&st, isc_tpb_lock_write, table.toUtf8().constData());
        tpb->insertTag(&st, isc_tpb_protected);
    }
    const unsigned length = tpb->getBufferLength(&st);
    const unsigned char* buffer = tpb->getBuffer(&st);
    m_tra = att->startTransaction(&st, length, buffer);
    // Reached only when startTransaction() did not throw, so a failed start takes no number.
    ++m_serial;
}

void FbTransaction::reserveNextStart(const QStringList& Tables, int Seconds)
{
    m_reserved = Tables;
    m_reserveSeconds = qMax(1, Seconds);
}

ITransaction* FbTransaction::handle()
{
    start();
    return m_tra;
}

void FbTransaction::closeDataSets(bool Ended)
{
    // The list is a copy and the set is emptied first, so a query that unregisters itself while
    // being closed cannot disturb the loop.
    const QList<FbQuery*> sets = m_dataSets.values();
    m_dataSets.clear();
    for (FbQuery* q : sets)
        q->closeFromTransaction(Ended);
}

void FbTransaction::commit()
{
    if (!m_tra)
        return;
    FbStatus st;
    m_tra->commit(&st);   // a failed commit throws and leaves the transaction active
    m_tra = nullptr;
    closeDataSets(true);
    emit ended();
}

void FbTransaction::rollback()
{
    if (!m_tra)
        return;
    ITransaction* tra = m_tra;
    // A quiet status keeps a failed call from throwing here, so the clean-up below runs before the
    // failure is raised.
    FbQuietStatus st;
    tra->rollback(&st);
    // Failed or not, the transaction is over: a failed rollback leaves it
    // unusable, so our handle goes and a new one starts with the next
    // statement; then the failure is reported.
    if (st.failed())
        tra->release();
    m_tra = nullptr;
    closeDataSets(true);
    emit ended();
    if (st.failed())
        FbLibrary::raise(&st);
}

void FbTransaction::commitRetaining()
{
    if (!m_tra)
        return;
    FbStatus st;
    m_tra->commitRetaining(&st);
}

void FbTransaction::rollbackRetaining()
{
    if (!m_tra)
        return;
    FbStatus st;
    m_tra->rollbackRetaining(&st);
}

void FbTransaction::abandon()
{
    if (m_tra) {
        ITransaction* tra = m_tra;
        // Cleared before the call, so that isActive() is already false while the rollback runs.
        m_tra = nullptr;
        fbEndQuietly(tra, [](auto* t, auto* st) { t->rollback(st); });
        closeDataSets(false);
        emit ended();
    } else {
        closeDataSets(false);
    }
}

void FbTransaction::rollbackQuietly()
{
    try {
        rollback();
    } catch (...) {
    }
}
