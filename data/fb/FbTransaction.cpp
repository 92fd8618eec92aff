#include "FbTransaction.h"
#include "FbConnection.h"
#include "FbError.h"
#include "FbLibrary.h"
#include "FbQuery.h"

#include "FbStatus.h"

using namespace Firebird;

namespace {
} // namespace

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
    IAttachment* att = m_connection->handle();
    FbStatus stHolder;
    FbStatus* st = &stHolder;
    IXpbBuilder* tpb = FbLibrary::util()->getXpbBuilder(st, IXpbBuilder::TPB, nullptr, 0);
    FbLibrary::check(st);
    if (m_isolation == Isolation::Snapshot) {
        tpb->insertTag(st, isc_tpb_concurrency);
    } else {
        tpb->insertTag(st, isc_tpb_read_committed);
        tpb->insertTag(st, isc_tpb_rec_version);
    }
    tpb->insertTag(st, m_wait ? isc_tpb_wait : isc_tpb_nowait);
    tpb->insertTag(st, isc_tpb_write);
    FbLibrary::check(st);
    ITransaction* tra = att->startTransaction(st, tpb->getBufferLength(st), tpb->getBuffer(st));
    tpb->dispose();
    FbLibrary::check(st);
    m_tra = tra;
}

ITransaction* FbTransaction::handle()
{
    start();
    return m_tra;
}

void FbTransaction::closeDataSets()
{
    const QList<FbQuery*> sets = m_dataSets.values();
    m_dataSets.clear();
    for (FbQuery* q : sets)
        q->closeFromTransaction();
}

void FbTransaction::commit()
{
    if (!m_tra)
        return;
    FbStatus stHolder;
    FbStatus* st = &stHolder;
    m_tra->commit(st);
    FbLibrary::check(st);   // a failed commit leaves the transaction active
    m_tra = nullptr;
    closeDataSets();
    emit ended();
}

void FbTransaction::rollback()
{
    if (!m_tra)
        return;
    FbStatus stHolder;
    FbStatus* st = &stHolder;
    m_tra->rollback(st);
    if (st->getState() & IStatus::STATE_ERRORS) {
        // The transaction is unusable; drop our handle so a new one starts,
        // then report.
        m_tra->release();
        m_tra = nullptr;
        closeDataSets();
        emit ended();
        FbLibrary::raise(st);
    }
    m_tra = nullptr;
    closeDataSets();
    emit ended();
}

void FbTransaction::commitRetaining()
{
    if (!m_tra)
        return;
    FbStatus stHolder;
    FbStatus* st = &stHolder;
    m_tra->commitRetaining(st);
    FbLibrary::check(st);
}

void FbTransaction::rollbackRetaining()
{
    if (!m_tra)
        return;
    FbStatus stHolder;
    FbStatus* st = &stHolder;
    m_tra->rollbackRetaining(st);
    FbLibrary::check(st);
}

void FbTransaction::abandon()
{
    if (m_tra) {
        if (FbLibrary::isLoaded()) {
            FbStatus stHolder;
    FbStatus* st = &stHolder;
            m_tra->rollback(st);
            if (st->getState() & IStatus::STATE_ERRORS)
                m_tra->release();
        }
        m_tra = nullptr;
        closeDataSets();
        emit ended();
    } else {
        closeDataSets();
    }
}

void FbTransaction::rollbackQuietly()
{
    try {
        rollback();
    } catch (...) {
    }
}
