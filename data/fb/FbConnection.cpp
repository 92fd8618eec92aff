/*
 * Attaches to, creates, detaches from and drops a Firebird database, runs single statements on it,
 * and tells from a database name which server it lives on. A non-null m_att means the connection
 * is open. Both open and createDatabase build their parameters with makeDpb; close and
 * dropDatabase first run releaseStatements, so transaction and queries let go while the attachment
 * still exists. Queries enter and leave that clean-up through registerQuery and unregisterQuery.
 */
#include "FbConnection.h"
#include "FbError.h"
#include "FbLibrary.h"
#include "FbQuery.h"
#include "FbTransaction.h"

#include "FbStatus.h"

using namespace Firebird;

namespace {

// The attachment's parameter block; every insert is checked as it is made.
FbDisposed<IXpbBuilder> makeDpb(FbStatus* st, const FbConnection& c, bool create, int pageSize)
{
    FbDisposed<IXpbBuilder> dpb(FbLibrary::util()->getXpbBuilder(st, IXpbBuilder::DPB, nullptr, 0));
    auto insertText = [&](unsigned char tag, const QString& v) {
        const QByteArray b = v.toUtf8();
        dpb->insertString(st, tag, b.constData());
    };
    // Empty credentials and a timeout of zero or less are left out of the block, which leaves them
    // to the client library's own defaults.
    if (!c.userName().isEmpty())
        insertText(isc_dpb_user_name, c.userName());
    if (!c.password().isEmpty())
        insertText(isc_dpb_password, c.password());
    if (!c.role().isEmpty())
        insertText(isc_dpb_sql_role_name, c.role());
    insertText(isc_dpb_lc_ctype, QStringLiteral("UTF8"));
    if (c.connectTimeout() > 0)
        dpb->insertInt(st, isc_dpb_connect_timeout, c.connectTimeout());
    // Tells the library that the file name is UTF-8, matching the toUtf8 calls in open and
    // createDatabase; without it, names beyond ASCII could be read in the system's code page.
    dpb->insertInt(st, isc_dpb_utf8_filename, 1);
    if (create) {
        dpb->insertInt(st, isc_dpb_page_size, pageSize);
        dpb->insertInt(st, isc_dpb_sql_dialect, 3);
        insertText(isc_dpb_set_db_charset, QStringLiteral("UTF8"));
    }
    return dpb;
}
} // namespace

FbConnection::FbConnection(QObject* parent)
    : QObject(parent), m_transaction(new FbTransaction(this))
{
}

// An exception leaving a destructor would end the program, so whatever close lets through stops
// here.
FbConnection::~FbConnection()
{
    try {
        close();
    } catch (...) {
        // a lost attachment cannot be closed more than this
    }
}

bool FbConnection::isRemoteName(const QString& name)
{
    // "host:path", "host/port:path" or an inet:// / xnet:// URL; a plain path
    // is local. The client library reads a one-letter prefix as a drive
    // letter on Windows only: here "e:/srv/db.fdb" is host "e".
    if (name.startsWith(QLatin1String("inet"), Qt::CaseInsensitive) && name.contains(QLatin1String("://")))
        return true;
    if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('.')))
        return false;
    const int colon = name.indexOf(QLatin1Char(':'));
    // Without a colon, or with one in first place, there is no host part, so the name is local.
    if (colon <= 0)
        return false;
#ifdef Q_OS_WIN
    if (colon == 1 && name.size() > 2 && (name[2] == QLatin1Char('\\') || name[2] == QLatin1Char('/')))
        return false;   // drive letter
#endif
    return true;
}

QString FbConnection::serverOf(const QString& name)
{
    if (!isRemoteName(name))
        return QString();
    QString host;
    QString port;
    const qsizetype scheme = name.indexOf(QLatin1String("://"));
    if (name.startsWith(QLatin1String("inet"), Qt::CaseInsensitive) && scheme >= 0) {
        // inet://host[:port]/path
        const QString rest = name.mid(scheme + 3);
        const QString authority = rest.left(rest.indexOf(QLatin1Char('/')) < 0 ? rest.size()
                                                                               : rest.indexOf(QLatin1Char('/')));
        // A colon starts the port only when it comes after the closing bracket of an IPv6 host:
        // "[x::y]:3051" splits at its last colon, while "[x::y]" stays whole. Without brackets the
        // position is -1, so any colon splits.
        const qsizetype bracket = authority.lastIndexOf(QLatin1Char(']'));
        const qsizetype colon = authority.lastIndexOf(QLatin1Char(':'));
        host = colon > bracket ? authority.left(colon) : authority;
        port = colon > bracket ? authority.mid(colon + 1) : QString();
    } else {
        // host:path or host/port:path
        const QString server = name.left(name.indexOf(QLatin1Char(':')));
        const qsizetype slash = server.indexOf(QLatin1Char('/'));
        host = slash < 0 ? server : server.left(slash);
        port = slash < 0 ? QString() : server.mid(slash + 1);
    }
    host = host.trimmed().toLower();
    port = port.trimmed().toLower();
    // gds_db is the service name of Firebird's standard port, so it is the same server as 3050 or
    // no port at all.
    if (port.isEmpty() || port == QLatin1String("gds_db"))
        port = QStringLiteral("3050");
    return host + QLatin1Char('/') + port;
}

// Never returns null. The attachment still belongs to the connection, so callers must not detach
// or release it.
IAttachment* FbConnection::handle() const
{
    if (!m_att)
        throw FbError(QStringLiteral("الاتصال بقاعدة البيانات غير مفتوح"));
    return m_att;
}

void FbConnection::open()
{
    if (m_att)
        return;
    FbStatus st;
    const FbDisposed<IXpbBuilder> dpb = makeDpb(&st, *this, false, 0);
    const QByteArray name = m_databaseName.toUtf8();
    const unsigned length = dpb->getBufferLength(&st);
    // The buffer belongs to dpb, which therefore has to live until the attach call has returned.
    const unsigned char* buffer = dpb->getBuffer(&st);
    m_att = FbLibrary::provider()->attachDatabase(&st, name.constData(), length, buffer);
}

void FbConnection::createDatabase(int pageSize)
{
    if (m_att)
        throw FbError(QStringLiteral("the connection is already open"));
    FbStatus st;
    const FbDisposed<IXpbBuilder> dpb = makeDpb(&st, *this, true, pageSize);
    const QByteArray name = m_databaseName.toUtf8();
    const unsigned length = dpb->getBufferLength(&st);
    const unsigned char* buffer = dpb->getBuffer(&st);
    m_att = FbLibrary::provider()->createDatabase(&st, name.constData(), length, buffer);
}

void FbConnection::releaseStatements()
{
    // Emitted while m_att is still set, so connected slots can still use the attachment.
    emit closing();
    m_transaction->abandon();
    // Loops over a copy, so the list may change while queries are unprepared. It is taken after
    // the signal, so queries unregistered by a slot are already gone.
    const QList<FbQuery*> queries = m_queries;
    for (FbQuery* q : queries)
        q->unprepare();
}

void FbConnection::close()
{
    if (!m_att)
        return;
    releaseStatements();
    // The attachment is gone either way: a failed detach (a lost server)
    // releases our reference.
    IAttachment* att = m_att;
    // Cleared before the detach, so handle() already throws and a second close() does nothing.
    m_att = nullptr;
    fbEndQuietly(att, [](auto* a, auto* st) { a->detach(st); });
}

void FbConnection::dropDatabase()
{
    // Throws on a closed connection before anything is released, unlike close, which then just
    // returns.
    IAttachment* att = handle();
    releaseStatements();
    FbStatus st;
    att->dropDatabase(&st);
    // Reached only if the drop did not throw; otherwise the connection still counts as open and
    // can be closed.
    m_att = nullptr;
}

void FbConnection::executeImmediate(const QString& sql)
{
    IAttachment* att = handle();
    ITransaction* tra = m_transaction->handle();
    FbStatus st;
    const QByteArray text = sql.toUtf8();
    // Runs inside the connection's own transaction and commits nothing itself. The 3 is the SQL
    // dialect, as in makeDpb; the null arguments mean no parameters and no result row.
    att->execute(&st, tra, unsigned(text.size()), text.constData(), 3, nullptr, nullptr, nullptr, nullptr);
}

void FbConnection::registerQuery(FbQuery* q)
{
    // Keeps each query in the list once, so releaseStatements unprepares it once.
    if (!m_queries.contains(q))
        m_queries.append(q);
}

void FbConnection::unregisterQuery(FbQuery* q)
{
    m_queries.removeAll(q);
}
