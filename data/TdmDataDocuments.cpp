// TdmData: documents, their files and their links to entries, cheques and
// batches.

#include "TdmData.h"

#include "TdmDataShared.h"
#include "ErrorText.h"
#include "FbConnection.h"
#include "FbError.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "Formatting.h"
#include "PostingOptions.h"
#include "TAttachment.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QVariantMap>

#include <algorithm>
#include <exception>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace TdmDataShared;

// ---- Documents and their links ----

namespace {

const QString FileMissingText = QStringLiteral("الملف غير موجود");
const QString FileUnreadableText = QStringLiteral("تعذر فتح الملف: ");
const QString NotRegularFileText = QStringLiteral("لا يُمكن أرشفة هذا الملف لأنه ليس ملفاً عادياً: ");
const QString FileTooLargeText = QStringLiteral("حجم الملف أكبر من الحد المسموح به للوثائق (%1 ميغابايت): ");
const QString DocumentsModule = QStringLiteral("documents");
const QString SetAttachmentErrorTitle = QStringLiteral("تعذر تعديل الملف");
const QString BadAttachmentNameText = QStringLiteral("إسم قاعدة بيانات المرفقات غير صالح: ");
const QString NoDocumentText = QStringLiteral("المستند غير موجود: ");
const QString BadLinkOwnerText = QStringLiteral("رقم غير صالح لربط المستند: ");

// The attachments connection is open only during one operation.
class AttachmentsSession
{
public:
    // Borrows the connection and opens nothing itself: the operation that follows opens it, and
    // leaving the scope closes it.
    explicit AttachmentsSession(FbConnection* Connection)
        : m_connection(Connection)
    {
    }
    ~AttachmentsSession()
    {
        // A destructor that throws while another exception is unwinding ends the program, so a
        // failed close is swallowed and the first error still reaches the caller.
        try {
            m_connection->close();
        } catch (...) {
        }
    }
    // A copy would close the same connection a second time, perhaps while the other session still
    // uses it.
    AttachmentsSession(const AttachmentsSession&) = delete;
    AttachmentsSession& operator=(const AttachmentsSession&) = delete;

private:
    FbConnection* m_connection;
};

} // namespace

// A non-blank name from the onAttachmentBaseName handler wins; otherwise the name is derived from
// the path of the main database.
QString TdmData::AttachmentBaseName() const
{
    QString name = onAttachmentBaseName ? onAttachmentBaseName().trimmed() : QString();
    if (!name.isEmpty())
        return name;
    QString database = IBConnection1->databaseName();
    if (IBConnection1->isRemote()) {
        // Only the first colon ends the host part: "server:/data/a.fdb" has it at 6, so mid(7)
        // gives "/data/a.fdb", and a drive letter's colon in "server:C:\a.fdb" survives. Without a
        // colon indexOf gives -1, and mid(0) keeps the whole name.
        const qsizetype colon = database.indexOf(QLatin1Char(':'));
        database = database.mid(colon + 1);
    }
    return GetAttachmentsBaseName(database);
}

// Called before each use of the attachments connection in this file, so that it follows the login
// the main connection has at that moment.
void TdmData::CopyLoginToAttachments()
{
    ibAttachments->setUserName(IBConnection1->userName());
    ibAttachments->setPassword(IBConnection1->password());
}

namespace {

// The bytes of a regular file of at most TdmData::MaxDocumentSize bytes;
// nothing, with Refusal saying why, for anything else. The file is opened
// without waiting (a FIFO would wait for a writer for ever) and the opened
// file itself is what is checked and read, never more than the limit.
std::optional<QByteArray> readDocumentFile(const QString& FileName, QString& Refusal)
{
    const int fd = ::open(QFile::encodeName(FileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        Refusal = FileUnreadableText + FileName;
        return std::nullopt;
    }
    QFile file;
    // If QFile does not take the descriptor it is still ours to close. Once it has,
    // AutoCloseHandle closes it on every return below.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        Refusal = FileUnreadableText + FileName;
        return std::nullopt;
    }
    struct stat status {};
    // Opening for reading also succeeds on devices and FIFOs, so the kind is checked on the
    // descriptor. Asking by name again could describe another file put there since the open.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        Refusal = NotRegularFileText + FileName;
        return std::nullopt;
    }
    // The name is appended after arg(), because a "%1" inside a file name would otherwise be
    // replaced by the limit too.
    const QString tooLarge = FileTooLargeText.arg(TdmData::MaxDocumentSize / (1024 * 1024)) + FileName;
    if (status.st_size > TdmData::MaxDocumentSize) {
        Refusal = tooLarge;
        return std::nullopt;
    }
    // Asking for one byte past the limit catches a file that grew after fstat: exactly
    // MaxDocumentSize bytes pass, and one more makes the size test below fail.
    QByteArray bytes = file.read(TdmData::MaxDocumentSize + 1);
    if (bytes.size() > TdmData::MaxDocumentSize) {
        Refusal = tooLarge;
        return std::nullopt;
    }
    // A read that breaks off can return fewer bytes or none, which looks like a short or empty
    // file; only the error state tells them apart. A truly empty file passes with zero bytes.
    if (file.error() != QFileDevice::NoError) {
        Refusal = FileUnreadableText + FileName;
        return std::nullopt;
    }
    return bytes;
}

} // namespace

// Returns the new DocumentID. Refusals of the file itself return -1 with LastError set, before any
// database work; a failure after that goes through failWrite and is thrown on, so callers must
// expect both. The DOCUMENTS row is not committed here, so it stays pending until the caller
// commits.
int TdmData::AddDocument(const QString& Title, const QString& FileName, int GroupID, int FolderID)
{
    const QFileInfo info(FileName);
    if (FileName.isEmpty() || !info.exists()) {
        LastError = FileMissingText;
        return -1;
    }
    QString refusal;
    std::optional<QByteArray> bytes = readDocumentFile(FileName, refusal);
    if (!bytes) {
        LastError = refusal;
        return -1;
    }
    try {
        // The buffer reads the bytes in place without copying them, so the optional must outlive
        // it.
        QBuffer file(&*bytes);
        file.open(QIODevice::ReadOnly);
        // One reading of the clock serves both the choice of the year's database and INSERTTIME.
        // Two readings around midnight on New Year's Eve could disagree about the year.
        const QDateTime insertTime = documentClockForTest ? documentClockForTest() : GetServerTime();

        // The bytes first, committed in the year's attachments database.
        int attachmentID = -1;
        QString databaseName;
        {
            CopyLoginToAttachments();
            // Declared before the TAttachment so that it is destroyed after it: the connection
            // closes only when nothing uses it any more, and before the DOCUMENTS row is written.
            AttachmentsSession session(ibAttachments);
            TAttachment attachment(ibAttachments, transAttachments, AttachmentBaseName());
            attachment.OpenYearDatabase(databaseName, insertTime);
            attachmentID = attachment.AddAttachment(file);
            // Turned into an exception so that this failure takes the same rollback path as a
            // database error.
            if (attachmentID == -1)
                throw FbError(attachment.LastError);
        }
        // Keeps only what follows the last separator of either kind: for "/data/a.fdb" the last
        // slash is at 5, so mid(6) gives "a.fdb". With no separator both searches give -1, and
        // mid(0) keeps the name whole.
        const QString attachmentDatabase = databaseName.mid(
            std::max(databaseName.lastIndexOf(QLatin1Char('/')), databaseName.lastIndexOf(QLatin1Char('\\'))) + 1);

        sqGeneral->close();
        sqGeneral->clearParams();
        // The number is drawn before the insert so that it can be returned. Generators stand
        // outside transactions, so a rollback leaves a gap and the number is not handed out again.
        sqGeneral->setSql(QStringLiteral("select GEN_ID(DOCUMENTS_DOCUMENTID_GEN, 1) from RDB$Database"));
        sqGeneral->open();
        const int documentID = sqGeneral->field(0).asInteger();
        sqGeneral->close();

        sqGeneral->setSql(QStringLiteral(
            "insert into DOCUMENTS (DOCUMENTID, TITLE, FILENAME, INSERTTIME, USERNAME, FILETIME, UserID, "
            "GroupID, FolderID, AttachmentID, AttachmentDatabase) values (:DOCUMENTID, :TITLE, :FILENAME, "
            ":INSERTTIME, current_user, :FILETIME, :UserID, :GroupID, :FolderID, :AttachmentID, "
            ":AttachmentDatabase)"));
        sqGeneral->setParam(QStringLiteral("DOCUMENTID"), documentID);
        sqGeneral->setParam(QStringLiteral("TITLE"), Title);
        // Only the name is stored, without its directory; LoadDocumentPicture later reads the
        // extension from it.
        sqGeneral->setParam(QStringLiteral("FILENAME"), info.fileName());
        sqGeneral->setParam(QStringLiteral("INSERTTIME"), insertTime);
        sqGeneral->setParam(QStringLiteral("FILETIME"), info.lastModified());
        sqGeneral->setParam(QStringLiteral("UserID"), CurrentPostingOptions().UserID);
        sqGeneral->setParam(QStringLiteral("GroupID"), GroupID);
        // -1 means no folder and is stored as null, passed as a null that still carries the
        // integer type.
        sqGeneral->setParam(QStringLiteral("FolderID"),
                            FolderID == -1 ? QVariant(QMetaType::fromType<int>()) : QVariant(FolderID));
        sqGeneral->setParam(QStringLiteral("AttachmentID"), attachmentID);
        sqGeneral->setParam(QStringLiteral("AttachmentDatabase"), attachmentDatabase);
        sqGeneral->execSql();
        return documentID;
    } catch (const std::exception& e) {
        failWrite(*this, e);
        throw;
    }
}

// Points an existing document at bytes already stored as an attachment. Unlike the link and title
// writes below, it commits by itself, and it reports failure through onShowError as well as by
// returning false.
bool TdmData::SetDocumentAttachment(int DocumentID, const QString& AttachmentDatabase, int AttachmentID)
{
    try {
        // Only a name without a directory is accepted, the same form AddDocument stores. The test
        // comes before any statement runs.
        if (!TAttachment::IsBareFileName(AttachmentDatabase))
            throw FbError(BadAttachmentNameText + AttachmentDatabase);
        sqGeneral->close();
        sqGeneral->clearParams();
        // The old contents are cleared in the same update, so the row does not keep a second copy
        // of the bytes beside its attachment.
        sqGeneral->setSql(QStringLiteral(
            "update DOCUMENTS set attachmentDatabase= :database, attachmentID = :id, contents = null "
            "where documentID = :DocumentID"));
        sqGeneral->setParam(QStringLiteral("database"), AttachmentDatabase);
        sqGeneral->setParam(QStringLiteral("id"), AttachmentID);
        sqGeneral->setParam(QStringLiteral("DocumentID"), DocumentID);
        sqGeneral->execSql();
        // An update that matches no row is no error to the database, so a missing document has to
        // be recognised by the count.
        if (sqGeneral->rowsAffected() == 0)
            throw FbError(NoDocumentText + QString::number(DocumentID));
        Commit();
        return true;
    } catch (const std::exception& e) {
        failWrite(*this, e);
        // failWrite has to run first, since the handler is given LastError.
        if (onShowError)
            onShowError(DocumentsModule, SetAttachmentErrorTitle, LastError, false);
        return false;
    }
}

// DataSet must stand on a document row and have selected AttachmentID, AttachmentDatabase and
// Contents. A null AttachmentID means the bytes lie in the row itself; otherwise they are loaded
// from the named attachments database, whose connection is open only for this call.
std::optional<QByteArray> TdmData::OpenDocumentContents(const FbQuery& DataSet)
{
    const FbField attachmentID = DataSet.field(QStringLiteral("AttachmentID"));
    if (attachmentID.isNull())
        return DataSet.field(QStringLiteral("Contents")).asBlob();
    CopyLoginToAttachments();
    AttachmentsSession session(ibAttachments);
    TAttachment attachment(ibAttachments, transAttachments, AttachmentBaseName());
    return attachment.LoadAttachment(attachmentID.asInteger(),
                                     DataSet.field(QStringLiteral("AttachmentDatabase")).asString().trimmed());
}

// Picture is assigned only on success; on every false return it keeps what the caller had in it.
bool TdmData::LoadDocumentPicture(int DocumentID, QImage& Picture)
{
    // A query of its own, because the row must stay open while OpenDocumentContents reads its
    // fields.
    FbQuery row(IBConnection1, SQLTransaction1);
    row.setSql(QStringLiteral(
        "select FileName, AttachmentID, AttachmentDatabase, Contents from Documents "
        "where DocumentID = :DocumentID"));
    row.setParam(QStringLiteral("DocumentID"), DocumentID);
    row.open();
    if (row.isEmpty())
        return false;
    // The extension is tested before the bytes are fetched, so other documents cost no trip to the
    // attachments database. "Scan.JPG" gives "jpg" and passes; "a.png.pdf" gives "pdf" and does
    // not.
    const QString suffix = QFileInfo(row.field(QStringLiteral("FileName")).asString().trimmed()).suffix().toLower();
    if (suffix != QLatin1String("jpg") && suffix != QLatin1String("jpeg") && suffix != QLatin1String("png"))
        return false;
    const std::optional<QByteArray> contents = OpenDocumentContents(row);
    if (!contents)
        return false;
    QImage image;
    // No format is passed, so Qt detects it from the data: a PNG named .jpg still loads.
    if (!image.loadFromData(*contents))
        return false;
    Picture = image;
    return true;
}

namespace {

// A link row of Table between the existing document DocumentID and
// Column = ID (a positive id); no commit. Sql inserts from the Documents row,
// so that nothing is written for a document that does not exist. A refusal
// or a failure rolls back.
bool insertLink(TdmData& Data, const QString& Sql, const QString& Column, int ID, int DocumentID)
{
    try {
        // Tested before the shared query is touched, yet thrown inside the try so that it rolls
        // back like any other failure.
        if (ID <= 0)
            throw FbError(BadLinkOwnerText + QString::number(ID));
        Data.sqGeneral->close();
        Data.sqGeneral->clearParams();
        Data.sqGeneral->setSql(Sql);
        // Column is used as a parameter name, so it must match the placeholder written in Sql.
        Data.sqGeneral->setParam(Column, ID);
        Data.sqGeneral->setParam(QStringLiteral("DOCUMENTID"), DocumentID);
        Data.sqGeneral->execSql();
        // The insert selects from Documents, so zero rows means that no such document exists.
        if (Data.sqGeneral->rowsAffected() == 0)
            throw FbError(NoDocumentText + QString::number(DocumentID));
        return true;
    } catch (const std::exception& e) {
        failWrite(Data, e);
        return false;
    }
}

// The first DocumentID of the links of ID in Table; 0 when there is none.
int firstLink(FbQuery* Query, const QString& Sql, const QString& Column, int ID)
{
    // An invalid variant stands for no row and becomes 0, which callers must test before using the
    // result as a DocumentID.
    const QVariant v = singleValue(Query, Sql, Column, ID);
    return v.isValid() ? v.toInt() : 0;
}

} // namespace

// The cast is needed because Firebird cannot infer the type of a bare parameter in a select list.
// The three link methods differ only in table and owner column, and all leave the commit to the
// caller.
bool TdmData::LinkEntryDocument(int EntryID, int DocumentID)
{
    return insertLink(*this, QStringLiteral("insert into TRANSDOCUMENTS (ENTRYID, DOCUMENTID) select cast(:ENTRYID as integer), "
                                            "DocumentID from Documents where DocumentID = :DOCUMENTID"),
                      QStringLiteral("ENTRYID"), EntryID, DocumentID);
}

bool TdmData::LinkChequeDocument(int ChequeID, int DocumentID)
{
    return insertLink(*this, QStringLiteral("insert into ChequeDocuments (ChequeID, DOCUMENTID) select cast(:ChequeID as integer), "
                                            "DocumentID from Documents where DocumentID = :DOCUMENTID"),
                      QStringLiteral("ChequeID"), ChequeID, DocumentID);
}

bool TdmData::LinkBatchDocument(int BatchID, int DocumentID)
{
    return insertLink(*this, QStringLiteral("insert into StockBatchDocuments (BatchID, DOCUMENTID) select cast(:BatchID as integer), "
                                            "DocumentID from Documents where DocumentID = :DOCUMENTID"),
                      QStringLiteral("BatchID"), BatchID, DocumentID);
}

// Selects the searched column itself, so a row that is found always has a value, and a valid
// result means at least one link exists.
bool TdmData::HasEntryDocuments(int EntryID)
{
    return singleValue(sqGeneral, QStringLiteral("select first 1 EntryID from TransDocuments where EntryID = :EntryID"),
                       QStringLiteral("EntryID"), EntryID)
        .isValid();
}

bool TdmData::HasChequeDocuments(int ChequeID)
{
    return singleValue(sqGeneral, QStringLiteral("select first 1 ChequeID from ChequeDocuments where ChequeID = :ChequeID"),
                       QStringLiteral("ChequeID"), ChequeID)
        .isValid();
}

bool TdmData::HasBatchDocuments(int BatchID)
{
    return singleValue(sqGeneral, QStringLiteral("select first 1 BatchID from StockBatchDocuments where BatchID = :BatchID"),
                       QStringLiteral("BatchID"), BatchID)
        .isValid();
}

// Gives one linked document only, or 0 for an entry without links. The cheque and batch versions
// below work alike.
int TdmData::GetEntryDocumentID(int EntryID)
{
    return firstLink(sqGeneral, QStringLiteral("select first 1 DocumentID from TransDocuments where EntryID = :EntryID"),
                     QStringLiteral("EntryID"), EntryID);
}

int TdmData::GetChequeDocumentID(int ChequeID)
{
    return firstLink(sqGeneral, QStringLiteral("select first 1 DocumentID from ChequeDocuments where ChequeID = :ChequeID"),
                     QStringLiteral("ChequeID"), ChequeID);
}

int TdmData::GetBatchDocumentID(int BatchID)
{
    return firstLink(sqGeneral, QStringLiteral("select first 1 DocumentID from StockBatchDocuments where BatchID = :BatchID"),
                     QStringLiteral("BatchID"), BatchID);
}

// True when an entry, a cheque or a batch refers to the document. RDB$Database has exactly one
// row, so the query yields a single 1 or nothing, however many links there are. A new kind of link
// table needs its own exists clause here.
bool TdmData::IsDocumentLinked(int DocumentID)
{
    return singleValue(sqGeneral,
                       QStringLiteral("select first 1 1 from RDB$Database where "
                                      "exists (select 1 from TransDocuments where DocumentID = :DocumentID) "
                                      "or exists (select 1 from ChequeDocuments where DocumentID = :DocumentID) "
                                      "or exists (select 1 from StockBatchDocuments where DocumentID = :DocumentID)"),
                       QStringLiteral("DocumentID"), DocumentID)
        .isValid();
}

namespace {

// One statement with its parameters; no commit. A failure rolls back, and so
// does a statement that changes no row when MissingText is given (the
// refusal's text).
bool runWrite(TdmData& Data, const QString& Sql, const QVariantMap& Params, const QString& MissingText = QString(),
              const QString& LockedSentence = QString())
{
    try {
        // sqGeneral is shared by many methods, so an open cursor and parameters from an earlier
        // statement are cleared before the new text is set.
        Data.sqGeneral->close();
        Data.sqGeneral->clearParams();
        Data.sqGeneral->setSql(Sql);
        for (auto it = Params.begin(); it != Params.end(); ++it)
            Data.sqGeneral->setParam(it.key(), it.value());
        Data.sqGeneral->execSql();
        // Without MissingText, a statement that changes nothing counts as success.
        if (!MissingText.isEmpty() && Data.sqGeneral->rowsAffected() == 0)
            throw FbError(MissingText);
        return true;
    } catch (const std::exception& e) {
        failWrite(Data, e, LockedSentence);
        return false;
    }
}

} // namespace

// Removes the links and leaves the documents. No missing text is passed, so an entry without links
// returns true.
bool TdmData::UnlinkEntryDocuments(int EntryID)
{
    return runWrite(*this, QStringLiteral("delete from TransDocuments where EntryID = :EntryID"),
                    {{QStringLiteral("EntryID"), EntryID}}, QString(), DeleteLockedText());
}

// Deletes the Documents row without looking for links first; IsDocumentLinked is the separate test
// for that. A missing document is a refusal that rolls back the pending work.
bool TdmData::DeleteDocument(int DocumentID)
{
    return runWrite(*this, QStringLiteral("delete from Documents where DocumentID = :DocumentID"),
                    {{QStringLiteral("DocumentID"), DocumentID}}, NoDocumentText + QString::number(DocumentID),
                    DeleteLockedText());
}

// An update with an unchanged title still counts its row, so the refusal is given only when the
// document does not exist.
bool TdmData::SetDocumentTitle(int DocumentID, const QString& Title)
{
    return runWrite(*this, QStringLiteral("update Documents set Title = :Title where DocumentID = :DocumentID"),
                    {{QStringLiteral("Title"), Title}, {QStringLiteral("DocumentID"), DocumentID}},
                    NoDocumentText + QString::number(DocumentID));
}

QString TdmData::GetDocumentTitle(int DocumentID)
{
    const QVariant v = singleValue(sqGeneral, QStringLiteral("select Title from Documents where DocumentID = :DocumentID"),
                                   QStringLiteral("DocumentID"), DocumentID);
    // An empty result does not tell a missing document from one whose title is empty.
    return v.isValid() ? v.toString() : QString();
}

// ---- end of documents and their links ----
