/*
 * Packs the settings into byte blocks, sends them to a Firebird service manager through FbServices
 * and unpacks the replies into text. Attach obtains the handle that the later calls work on,
 * StartService sends one request over it, and repeated GetNextLine calls then fetch the output.
 * StatusVector is shared by the attach, detach, start and query calls, and RaiseServiceError turns
 * its contents into an exception as soon as one of them fails. StdinWanted carries a question
 * found in one reply over to the next query.
 */
#include "TFirebirdServices.h"

namespace {

// Parameter-block items.
constexpr char SpbVersion = 2;          // isc_spb_version
constexpr char SpbCurrentVersion = 2;   // isc_spb_current_version
constexpr char SpbUserName = 28;        // isc_spb_user_name
constexpr char SpbPassword = 29;        // isc_spb_password
constexpr char SpbDbName = 106;         // isc_spb_dbname
constexpr char SpbBackupFile = 5;       // isc_spb_bkp_file
constexpr char SpbVerbose = 107;        // isc_spb_verbose
constexpr char SpbOptions = 108;        // isc_spb_options
constexpr quint32 RestoreReplace = 0x1000;   // isc_spb_res_replace
constexpr char InfoSvcLine = 62;        // isc_info_svc_line
constexpr char InfoSvcStdin = 78;       // isc_info_svc_stdin
constexpr char SpbUtf8Filename = char(118);   // isc_spb_utf8_filename

// Sizes the blocks are kept within.
constexpr int AttachBufferSize = 2550;
constexpr int StartBufferSize = 1024;
constexpr int ReplyBufferSize = 1024;
constexpr int MaxShortText = 255;       // one length byte

QByteArray bytes(const QString& text)
{
    return text.toUtf8();
}

// Layout is item, one length byte, value: "abc" under item 28 becomes 28, 3, a, b, c. A value of
// 256 bytes would wrap the length to 0, so callers must keep to MaxShortText.
void addShortItem(QByteArray& block, char item, const QByteArray& value)
{
    block.append(item);
    block.append(char(quint8(value.size())));
    block.append(value);
}

// Two length bytes, the low one first: 300 bytes are written as 44, 1 (44 + 1 * 256).
void addLongItem(QByteArray& block, char item, const QByteArray& value)
{
    block.append(item);
    block.append(char(quint8(value.size() & 0xFF)));
    block.append(char(quint8((value.size() >> 8) & 0xFF)));
    block.append(value);
}

bool isLocalHost(const QString& host)
{
    const QString h = host.trimmed();
    return h.isEmpty() || h.toUpper() == QLatin1String("LOCALHOST");
}

} // namespace

// The UTF-8 copy is kept as a member because what() hands out a pointer into it, which must stay
// valid as long as the exception object.
EFBServiceError::EFBServiceError(const QString& message)
    : m_message(message), m_utf8(message.toStdString())
{
}

TFirebirdServices::TFirebirdServices() = default;

TFirebirdServices::~TFirebirdServices()
{
    // Destructors are noexcept by default, so an error of Detach that escaped from here would end
    // the program.
    try {
        Detach();
    } catch (const EFBServiceError&) {
        // The handle is gone with the process's attachment anyway.
    }
}

void TFirebirdServices::SetBackupFile(const QString& Value)
{
    if (IsAttached() && Value != m_backupFile)
        throw EFBServiceError(QStringLiteral("You cannot change backup file name when service is attached!!!"));
    m_backupFile = Value;
}

void TFirebirdServices::SetDatabaseName(const QString& Value)
{
    if (IsAttached() && Value != m_databaseName)
        throw EFBServiceError(QStringLiteral("You cannot change database file name when service is attached!!!"));
    m_databaseName = Value;
}

void TFirebirdServices::SetHostName(const QString& Value)
{
    // Assigning the same value again is accepted while attached. The comparison is exact, so
    // "localhost" against "LOCALHOST" counts as a change even though both lead to the same service
    // name.
    if (IsAttached() && Value != m_hostName)
        throw EFBServiceError(QStringLiteral("You cannot change host name when service is already attached!!!"));
    m_hostName = Value;
}

void TFirebirdServices::SetUserName(const QString& Value)
{
    if (IsAttached() && Value != m_userName)
        throw EFBServiceError(QStringLiteral("You cannot change user when service is already attached!!!"));
    m_userName = Value;
}

void TFirebirdServices::SetPassword(const QString& Value)
{
    // Only AttachBlock reads the password, so a change made while attached takes effect at the
    // next Attach.
    m_password = Value;
}

QString TFirebirdServices::ServiceName() const
{
    if (!isLocalHost(m_hostName))
        return m_hostName.trimmed() + QStringLiteral(":service_mgr");
    return LocalServer ? QStringLiteral("localhost:service_mgr") : QStringLiteral("service_mgr");
}

QByteArray TFirebirdServices::AttachBlock() const
{
    const QByteArray user = bytes(m_userName);
    const QByteArray password = bytes(m_password);
    // The limits count UTF-8 bytes, not characters: 128 Arabic letters of two bytes each make 256
    // and are refused.
    if (user.size() > MaxShortText)
        throw EFBServiceError(QStringLiteral("The user name is longer than 255 bytes!!!"));
    if (password.size() > MaxShortText)
        throw EFBServiceError(QStringLiteral("The password is longer than 255 bytes!!!"));
    QByteArray block;
    // The two version bytes must lead the block, because they tell the server how to read the
    // items behind them.
    block.append(SpbVersion);
    block.append(SpbCurrentVersion);
    addShortItem(block, SpbUserName, user);
    addShortItem(block, SpbPassword, password);
    // Every text of this service's blocks is UTF-8 whatever the locale of
    // the process: without this item the client library converts them from
    // the locale's character set and refuses an Arabic file name under "C".
    addShortItem(block, SpbUtf8Filename, QByteArray());
    return block;
}

QByteArray TFirebirdServices::StartBlock(int Action) const
{
    const QByteArray database = bytes(m_databaseName);
    const QByteArray backup = bytes(m_backupFile);
    QByteArray block;
    block.append(char(Action));
    addLongItem(block, SpbDbName, database);
    addLongItem(block, SpbBackupFile, backup);
    if (Verbose)
        block.append(SpbVerbose);
    // Replace matters to a restore only. The option value follows as four bytes, lowest first, so
    // 0x1000 is sent as 0, 16, 0, 0.
    if (Action == ActionRestore && Replace) {
        block.append(SpbOptions);
        for (int shift = 0; shift < 32; shift += 8)
            block.append(char(quint8((RestoreReplace >> shift) & 0xFF)));
    }
    // The limit covers the whole block. A verbose restore with Replace spends 13 bytes on the
    // action, two item headers, the verbose item and the options, which leaves 1011 bytes for both
    // file names together.
    if (block.size() > StartBufferSize)
        throw EFBServiceError(QStringLiteral("The database and backup file names are too long for the service request!!!"));
    return block;
}

bool TFirebirdServices::Attach()
{
    // A second attach would overwrite ServiceHandle, and the first attachment could no longer be
    // detached.
    if (IsAttached())
        throw EFBServiceError(QStringLiteral("Service already attached!!!"));
    const QByteArray name = bytes(ServiceName());
    if (name.size() > AttachBufferSize)
        throw EFBServiceError(QStringLiteral("The host name is too long!!!"));
    const QByteArray block = AttachBlock();
    // The new handle stays in a local until the server has accepted, so IsAttached still answers
    // false after a refusal.
    FbServices::Handle handle = 0;
    // The engine in this process runs the service in this process: a
    // question it asks (a backup file that ends early) must find no console
    // to wait on.
    if (!name.contains(':'))
        FbServices::leaveConsole();
    if (!FbServices::attach(StatusVector, name, block, handle))
        RaiseServiceError();
    ServiceHandle = handle;
    return true;
}

bool TFirebirdServices::Detach()
{
    if (!IsAttached())
        return true;
    // On a refusal the exception leaves before the handle is cleared: the object still counts as
    // attached, and Detach can be tried again.
    if (!FbServices::detach(StatusVector, ServiceHandle))
        RaiseServiceError();
    ServiceHandle = 0;
    return true;
}

void TFirebirdServices::Backup()
{
    StartService(ActionBackup);
}

void TFirebirdServices::Restore()
{
    StartService(ActionRestore);
}

void TFirebirdServices::StartService(int Action)
{
    // Checked before the block is built, so a detached object reports the missing attachment and
    // not, say, names that are too long.
    CheckAttached(Action == ActionBackup ? QStringLiteral("BACKUP") : QStringLiteral("RESTORE"));
    const QByteArray block = StartBlock(Action);
    if (!FbServices::start(StatusVector, ServiceHandle, block))
        RaiseServiceError();
}

void TFirebirdServices::CheckAttached(const QString& ActionName) const
{
    if (!IsAttached())
        throw EFBServiceError(QStringLiteral("Cannot start ") + ActionName
                              + QStringLiteral(" process, as service is not attached!"));
}

bool TFirebirdServices::GetNextLine(QString& Line)
{
    // Cleared before anything can fail, so no line of an earlier call is left in it when this one
    // returns false or raises.
    Line.clear();
    if (!IsAttached())
        return false;
    // A restore whose file ends before the backup does asks for its next
    // volume on the service's input, and reopening the same file would read
    // it again from its start: the input is answered as ended (a line of no
    // bytes), so that the restore stops with its error.
    const QByteArray send = StdinWanted ? QByteArray(1, InfoSvcLine) + QByteArray(2, '\0') : QByteArray();
    // Reset before the query so that one question gets one answer; the reply below sets it again
    // if the service asks once more.
    StdinWanted = false;
    QByteArray request;
    request.append(InfoSvcStdin);
    request.append(InfoSvcLine);
    QByteArray reply(ReplyBufferSize, '\0');
    if (!FbServices::query(StatusVector, ServiceHandle, request, reply, send))
        RaiseServiceError();
    int pos = 0;
    bool more = true;
    // Walks the items of the reply. The bytes 78, 0, 0, 0, 0, 62, 2, 0, O, K move pos from 0 to 5
    // to 10, giving no input request and the line "OK". Any other byte, or an item header cut off
    // by the end of the buffer, ends the walk.
    while (more && pos < reply.size()) {
        const char item = reply.at(pos);
        if (item == InfoSvcStdin && pos + 5 <= reply.size()) {
            // The bytes go through quint8 because char may be signed, and a byte of 128 or more
            // would otherwise spread its sign over the higher bits.
            const quint32 wanted = quint8(reply.at(pos + 1)) | (quint8(reply.at(pos + 2)) << 8)
                                   | (quint8(reply.at(pos + 3)) << 16) | (quint32(quint8(reply.at(pos + 4))) << 24);
            StdinWanted = wanted > 0;
            pos += 5;
        } else if (item == InfoSvcLine && pos + 3 <= reply.size()) {
            const int length = quint8(reply.at(pos + 1)) | (quint8(reply.at(pos + 2)) << 8);
            // The announced length is capped by what the buffer holds, so fromUtf8 never reads
            // past it: with the line item at pos 5, at most 1024 - 5 - 3 = 1016 bytes.
            const int available = qMin(length, int(reply.size()) - pos - 3);
            Line = QString::fromUtf8(reply.constData() + pos + 3, available);
            pos += 3 + available;
        } else {
            more = false;
        }
    }
    // A pending question also counts as more to come, even without text: the caller must call
    // again, since only the next query sends the answer. Callers therefore have to accept true
    // with an empty Line.
    return !Line.isEmpty() || StdinWanted;
}

void TFirebirdServices::RaiseServiceError() const
{
    // Reads the status left by the failed call, so it has to run before another service call uses
    // StatusVector.
    throw EFBServiceError(QStringLiteral("Error: ") + QString::number(StatusVector.errorNumber())
                          + QLatin1Char('\n') + StatusVector.firstMessage());
}
