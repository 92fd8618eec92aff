#include "TAttachment.h"

#include "FbConnection.h"
#include "FbError.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "TdmData.h"

#include <QFileInfo>
#include <QHostAddress>
#include <QHostInfo>
#include <QIODevice>
#include <QRegularExpression>

#include <algorithm>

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
    return namePart() + QLatin1Char('_') + QStringLiteral("%1").arg(Year, 4, 10, QLatin1Char('0'))
           + QStringLiteral(".fdb");
}

bool TAttachment::IsBuiltName(const QString& FileName) const
{
    if (!IsBareFileName(FileName))
        return false;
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

// The addresses a host name resolves to; empty when it resolves to none.
QList<QHostAddress> addressesOf(const QString& Host)
{
    QHostAddress literal;
    if (literal.setAddress(Host))
        return {literal};
    return QHostInfo::fromName(Host).addresses();
}

bool allLoopback(const QList<QHostAddress>& Addresses)
{
    return !Addresses.isEmpty() && std::all_of(Addresses.begin(), Addresses.end(),
                                               [](const QHostAddress& a) { return a.isLoopback(); });
}

} // namespace

bool TAttachment::SameServer(const QString& A, const QString& B)
{
    // "host/port", as FbConnection::serverOf writes them.
    if (A.isEmpty() || B.isEmpty())
        return false;
    if (A == B)
        return true;
    const qsizetype slashA = A.lastIndexOf(QLatin1Char('/'));
    const qsizetype slashB = B.lastIndexOf(QLatin1Char('/'));
    if (A.mid(slashA + 1) != B.mid(slashB + 1))
        return false;
    // One server under two names: the names resolve to a common address,
    // or both to this machine.
    const QList<QHostAddress> a = addressesOf(A.left(slashA));
    const QList<QHostAddress> b = addressesOf(B.left(slashB));
    if (allLoopback(a) && allLoopback(b))
        return true;
    for (const QHostAddress& address : a) {
        if (b.contains(address))
            return true;
    }
    return false;
}

bool TAttachment::IsOnMainServer(const QString& BaseName, const QString& MainDatabase, QString& Error)
{
    const QString base = BaseName.trimmed();
    const QString server = FbConnection::serverOf(base);
    if (server.isEmpty() || SameServer(server, FbConnection::serverOf(MainDatabase.trimmed())))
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
    if (!IsBareFileName(FileName))
        throw FbError(BadFileNameText + FileName);
    Connection->close();
    QString name = directoryPart() + FileName;
    const QString mainName = dmData ? dmData->IBConnection1->databaseName() : QString();
    QString refusal;
    if (!IsOnMainServer(name, mainName, refusal))
        throw FbError(refusal);
    const qsizetype colon = mainName.indexOf(QLatin1Char(':'));
    if (colon >= 0 && !name.contains(QLatin1Char(':')))
        name = mainName.left(colon + 1) + name;
    Connection->setDatabaseName(name);
    DatabaseName = name;

    // A local file is looked for first: attaching to a missing one makes
    // the client library try its other providers, a server among them.
    bool missing = !Connection->isRemote() && !QFileInfo::exists(name);
    if (!missing) {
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
        if (!Query->isEmpty())
            result = Query->field(QStringLiteral("Contents")).asBlob();
        Query->close();
    } catch (...) {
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
    if (id == -1)
        return -1;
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
        if (Query->rowsAffected() == 0)
            throw FbError(NoAttachmentText + QString::number(AttachmentID));
        Transaction->commit();
    } catch (...) {
        Transaction->rollbackQuietly();
        throw;
    }
}
