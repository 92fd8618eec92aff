/*
 * Stores and reads attachment bytes in one database file per year, found from a base name and the
 * main database's server. OpenDatabase has to come first: it checks the file name and the server,
 * points the connection at the file and creates it if permitted. AddAttachment and
 * UpdateAttachment then work on whatever file the connection points at and leave it open, while
 * LoadAttachment opens its own file and closes it again. Statements share the inherited Query and
 * Transaction, so one object does one operation at a time.
 */
#include "TAttachment.h"

#include "FbConnection.h"
#include "FbError.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "TdmData.h"

#include <QFileInfo>
#include <QHostAddress>
#include <QIODevice>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

namespace {

const QString NoAttachmentText = QStringLiteral("المرفق غير موجود: ");
const QString BadFileNameText = QStringLiteral("إسم قاعدة بيانات المرفقات غير صالح: ");
const QString OtherServerText =
    QStringLiteral("بادئة إسم قاعدة بيانات الوثائق تشير إلى مخدم غير مخدم قاعدة البيانات الرئيسية: ");

// The index just after the last "/" or "\" of Text; 0 when there is none.
qsizetype afterLastSeparator(const QString& Text)
{
    const qsizetype slash = Text.lastIndexOf(QLatin1Char('/'));
    const qsizetype backslash = Text.lastIndexOf(QLatin1Char('\\'));
    // lastIndexOf gives -1 for a missing separator, so with neither present the result is 0: the
    // directory is then empty and the name is the whole text. For "srv:/data/att" it is 10,
    // splitting into "srv:/data/" and "att".
    return std::max(slash, backslash) + 1;
}

} // namespace

TAttachment::TAttachment(FbConnection* Connection, FbTransaction* Transaction, const QString& BaseName)
    : TDataClass(Connection, Transaction), BaseName(BaseName)
{
}

TAttachment::~TAttachment() = default;

QString TAttachment::directoryPart() const
{
    return BaseName.left(afterLastSeparator(BaseName));
}

QString TAttachment::namePart() const
{
    return BaseName.mid(afterLastSeparator(BaseName));
}

QString TAttachment::YearFileName(int Year) const
{
    // With base name "/data/att", 2024 gives "att_2024.fdb" and 987 gives "att_0987.fdb". The name
    // part is joined outside arg(), so a "%1" in it stays as it is.
    return namePart() + QLatin1Char('_') + QStringLiteral("%1").arg(Year, 4, 10, QLatin1Char('0'))
           + QStringLiteral(".fdb");
}

bool TAttachment::IsBuiltName(const QString& FileName) const
{
    if (!IsBareFileName(FileName))
        return false;
    // The name part is escaped so that a "." or "(" in it matches only itself, and the pattern is
    // anchored so that nothing may stand before or after. Any four digits pass, whatever the year.
    const QRegularExpression built(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(namePart()) + QStringLiteral("_[0-9]{4}\\.fdb")));
    return built.match(FileName).hasMatch();
}

bool TAttachment::IsBareFileName(const QString& FileName)
{
    return !FileName.trimmed().isEmpty() && !FileName.contains(QLatin1Char('/'))
           && !FileName.contains(QLatin1Char('\\')) && !FileName.contains(QLatin1Char(':'))
           && !FileName.contains(QLatin1String(".."));
}

namespace {

// The address family a database name's protocol asks for: "inet4://" an
// IPv4 address, "inet6://" an IPv6 one, anything else either.
int familyOf(const QString& DatabaseName)
{
    const QString name = DatabaseName.trimmed();
    if (name.startsWith(QLatin1String("inet4://"), Qt::CaseInsensitive))
        return AF_INET;
    if (name.startsWith(QLatin1String("inet6://"), Qt::CaseInsensitive))
        return AF_INET6;
    return AF_UNSPEC;
}

// Where the client library connects for a database name: every address and
// port its server ("host/port", as FbConnection::serverOf writes it)
// resolves to, as the resolver gives them ("127.1" and "2130706433" are
// 127.0.0.1, "gds_db" is 3050); empty when it resolves to nothing.
QSet<QString> endpointsOf(const QString& Server, int Family)
{
    const qsizetype slash = Server.lastIndexOf(QLatin1Char('/'));
    const QByteArray host = Server.left(slash).toUtf8();
    const QByteArray port = Server.mid(slash + 1).toUtf8();
    addrinfo hints{};
    hints.ai_family = Family;
    // Without a socket type the resolver would list each address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    QSet<QString> endpoints;
    // On failure getaddrinfo has allocated nothing, so this return needs no freeaddrinfo.
    if (host.isEmpty() || getaddrinfo(host.constData(), port.constData(), &hints, &found) != 0)
        return endpoints;
    for (const addrinfo* a = found; a; a = a->ai_next) {
        if (a->ai_family != AF_INET && a->ai_family != AF_INET6)
            continue;
        const QHostAddress address(a->ai_addr);
        // The port lies in network byte order in a structure that depends on the family; ntohs
        // makes it comparable as a plain number.
        const quint16 number = a->ai_family == AF_INET
                                   ? ntohs(reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_port)
                                   : ntohs(reinterpret_cast<const sockaddr_in6*>(a->ai_addr)->sin6_port);
        endpoints.insert(address.toString() + QLatin1Char('/') + QString::number(number));
    }
    freeaddrinfo(found);
    return endpoints;
}

} // namespace

bool TAttachment::SameServer(const QString& DatabaseA, const QString& DatabaseB)
{
    const QString a = FbConnection::serverOf(DatabaseA.trimmed());
    const QString b = FbConnection::serverOf(DatabaseB.trimmed());
    // A local name has no server, so two local names are not "the same server" either;
    // IsOnMainServer deals with local base names before it asks.
    if (a.isEmpty() || b.isEmpty())
        return false;
    const int familyA = familyOf(DatabaseA);
    const int familyB = familyOf(DatabaseB);
    // Written alike, it is reached alike.
    if (a == b && familyA == familyB)
        return true;
    // Otherwise one server is one address and port after resolving: a name
    // that resolves to nothing matches none, and any other address of this
    // machine (127.0.0.2, or ::1 beside 127.0.0.1) may be anyone's listener.
    const QSet<QString> endpointsA = endpointsOf(a, familyA);
    return endpointsA.intersects(endpointsOf(b, familyB));
}

bool TAttachment::IsOnMainServer(const QString& BaseName, const QString& MainDatabase, QString& Error)
{
    const QString base = BaseName.trimmed();
    // A base name without a server passes whatever the main database is, since OpenDatabase puts
    // the main server in front of it. Error is written only on refusal.
    if (FbConnection::serverOf(base).isEmpty() || SameServer(base, MainDatabase))
        return true;
    Error = OtherServerText + base;
    return false;
}

void TAttachment::OpenYearDatabase(QString& DatabaseName, const QDateTime& Date)
{
    OpenDatabase(DatabaseName, YearFileName(Date.date().year()));
}

void TAttachment::OpenDatabase(QString& DatabaseName, const QString& FileName)
{
    // Checked before anything is touched, so a refused file name leaves the connection as it was.
    if (!IsBareFileName(FileName))
        throw FbError(BadFileNameText + FileName);
    Connection->close();
    QString name = directoryPart() + FileName;
    // Without dmData the main name is empty: a base name with a server is then refused, and no
    // prefix is added below.
    const QString mainName = dmData ? dmData->IBConnection1->databaseName() : QString();
    QString refusal;
    if (!IsOnMainServer(name, mainName, refusal))
        throw FbError(refusal);
    // With main name "srv:/db/main.fdb", "/db/att_2024.fdb" becomes "srv:/db/att_2024.fdb". A name
    // that already holds a colon is left alone; its server has passed the check above.
    const qsizetype colon = mainName.indexOf(QLatin1Char(':'));
    if (colon >= 0 && !name.contains(QLatin1Char(':')))
        name = mainName.left(colon + 1) + name;
    Connection->setDatabaseName(name);
    DatabaseName = name;

    // A local file is looked for first: attaching to a missing one makes
    // the client library try its other providers, a server among them.
    bool missing = !Connection->isRemote() && !QFileInfo::exists(name);
    if (!missing) {
        // Opening is only a probe for existence; the connection is closed again at once, so both
        // outcomes reach the code below with it closed.
        try {
            Connection->open();
            Connection->close();
        } catch (const FbError& e) {
            // A server that cannot be reached is reported now rather than
            // waited for again at the next statement.
            missing = e.isMissingFile();
            if (!missing)
                throw;
        }
    }
    // A missing file under any other name is not created, so a mistyped or outdated stored name
    // does not leave an empty database behind. DatabaseName and the connection still carry that
    // name.
    if (!missing || !IsBuiltName(FileName))
        return;
    Connection->createDatabase();
    CreateSchema();
    Connection->close();
}

void TAttachment::CreateSchema()
{
    ensureOpen();
    Connection->executeImmediate(QStringLiteral("create generator AttachmentIDGen"));
    Connection->executeImmediate(QStringLiteral(
        "create table Attachments (AttachmentID INTEGER not null , Contents BLOB, "
        "constraint Attachments_pk_1 primary key (AttachmentID));"));
    // Other transactions see the generator and the table only once this is committed, and the
    // caller closes the connection right after.
    Transaction->commit();
}

void TAttachment::ensureOpen()
{
    if (!Connection->isOpen())
        Connection->open();
}

std::optional<QByteArray> TAttachment::LoadAttachment(int AttachmentID, const QString& FileName)
{
    QString databaseName;
    OpenDatabase(databaseName, FileName);
    std::optional<QByteArray> result;
    try {
        ensureOpen();
        Query->close();
        Query->setSql(QStringLiteral("select * from Attachments where AttachmentID = :AttachmentID"));
        Query->setParam(QStringLiteral("AttachmentID"), AttachmentID);
        Query->open();
        // Tells a missing row from an empty attachment: without a row the result stays nullopt,
        // while a stored blob of zero length gives an empty array.
        if (!Query->isEmpty())
            result = Query->field(QStringLiteral("Contents")).asBlob();
        Query->close();
    } catch (...) {
        // The connection is closed on the error path too, so a failed load leaves the same state
        // as a successful one.
        Query->close();
        Connection->close();
        throw;
    }
    Connection->close();
    return result;
}

int TAttachment::AddAttachment(QIODevice& Stream)
{
    ensureOpen();
    const int id = GetNewID(QStringLiteral("AttachmentIDGen"));
    // Nothing has been read or written yet, so there is nothing to roll back.
    if (id == -1)
        return -1;
    // The caller may have left the position anywhere; rewinding makes sure the whole content is
    // stored.
    Stream.seek(0);
    const QByteArray contents = Stream.readAll();
    try {
        Query->close();
        Query->setSql(QStringLiteral(
            "insert into Attachments (AttachmentID, CONTENTS) values (:AttachmentID, :CONTENTS)"));
        Query->setParam(QStringLiteral("AttachmentID"), id);
        Query->setParam(QStringLiteral("CONTENTS"), contents);
        Query->execSql();
        Transaction->commit();
    } catch (...) {
        // Ends the failed transaction before the error goes on, so that the next operation does
        // not start inside it.
        Transaction->rollbackQuietly();
        throw;
    }
    return id;
}

void TAttachment::UpdateAttachment(int AttachmentID, QIODevice& Stream)
{
    ensureOpen();
    Stream.seek(0);
    const QByteArray contents = Stream.readAll();
    Query->close();
    Query->setSql(QStringLiteral("update Attachments set contents = :Contents where AttachmentID = :AttachmentID"));
    Query->setParam(QStringLiteral("Contents"), contents);
    Query->setParam(QStringLiteral("AttachmentID"), AttachmentID);
    try {
        Query->execSql();
        // An update that matches no row is no error to the database, so the count is checked
        // before the commit; the exception thrown here passes through the handler below and rolls
        // back as well.
        if (Query->rowsAffected() == 0)
            throw FbError(NoAttachmentText + QString::number(AttachmentID));
        Transaction->commit();
    } catch (...) {
        Transaction->rollbackQuietly();
        throw;
    }
}
