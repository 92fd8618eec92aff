#include "TfmRestoreDatabase.h"

#include "AppPaths.h"
#include "ColumnLengths.h"
#include "ConnFile.h"
#include "ErrorText.h"
#include "FbConnection.h"
#include "FbError.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "Formatting.h"
#include "IniFile.h"
#include "ParamList.h"
#include "Prompts.h"
#include "ReadingOrder.h"
#include "ServiceLog.h"
#include "TFirebirdServices.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QStorageInfo>
#include <QThread>
#include <QVBoxLayout>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>


TfmRestoreDatabase* fmRestoreDatabase = nullptr;

namespace {

const QString DoneText = QStringLiteral("تم إسترجاع قاعدة البيانات");
const QString FailedText = QStringLiteral("لم يتم إسترجاع قاعدة البيانات");
const QString AttachmentsFailedText = QStringLiteral("لم يتم إسترجاع بعض قواعد بيانات المرفقات، راجع السجل");
// The names stand in isolates of their own, so that their slashes and colons
// keep their order inside the Arabic text.
const QString ReplaceQuestion = QStringLiteral(
    "سيتم استبدال قاعدة البيانات:\n\u2066%1\u2069\nبالنسخة اﻹحتياطية:\n\u2066%2\u2069\n%3هل تريد اﻹستمرار؟");
// The attachments databases the restore writes over, named in the same
// question.
const QString ReplaceAttachmentsPart = QStringLiteral("وقواعد بيانات المرفقات:\n%1\n");
const QString WrongPasswordText = QStringLiteral("كلمة المرور غير صحيحة");
const QString EmptyPasswordText = QStringLiteral("الرجاء إدخال كلمة مرور قاعدة البيانات");

// The log's phases.
const QString ProofLine = QStringLiteral("التحقق من النسخة اﻹحتياطية بإسترجاعها إلى قاعدة بيانات مؤقتة: ");
const QString ProvenLine = QStringLiteral("النسخة اﻹحتياطية سليمة");
const QString ReplaceLine = QStringLiteral("إستبدال قاعدة البيانات بالنسخة اﻹحتياطية: ");
const QString NewLine = QStringLiteral("إسترجاع النسخة اﻹحتياطية إلى قاعدة بيانات جديدة: ");
const QString CheckLine = QStringLiteral("فحص قاعدة البيانات المسترجعة: ");
const QString AttachmentsLine = QStringLiteral("إسترجاع قاعدة بيانات المرفقات %1 من الملف: %2");
const QString AttachmentFailedLine = QStringLiteral("لم يتم إسترجاع قاعدة بيانات المرفقات %1 من الملف %2: %3");
const QString NoAttachmentBackupLine = QStringLiteral(
    "لم يتم إسترجاع قاعدة بيانات المرفقات %1 لأن نسختها اﻹحتياطية غير موجودة: %2");
// Said in the question, before it is asked.
const QString MissingAttachmentsPart = QStringLiteral(
    "لا يمكن إسترجاع قواعد بيانات المرفقات التالية لأن نسخها اﻹحتياطية غير موجودة، وتبقى كما هي:\n%1\n");
const QString UntouchedLine = QStringLiteral("لم يتم تغيير قاعدة البيانات: ");
const QString NotRestoredLine = QStringLiteral("لم يتم إسترجاع قاعدة البيانات، وحذفت قاعدة البيانات الجديدة: ");
const QString SettingsLine = QStringLiteral("قواعد بيانات المرفقات تُسترجع إلى: %1");
const QString LongNameText = QStringLiteral("إسم قاعدة بيانات المرفقات أطول مما يتسع له: ");
const QString NoFreeNameText = QStringLiteral(
    "تعذر إختيار إسم لقواعد بيانات المرفقات لا تستخدمه قاعدة البيانات الحالية، "
    "الرجاء إختيار إسم أو مجلد آخر لقاعدة البيانات: ");
const QString ScratchLeftLine = QStringLiteral("تعذر حذف قاعدة البيانات المؤقتة: ");
const QString NotWholeText = QStringLiteral(
    "النسخة اﻹحتياطية غير مكتملة أو تالفة، لم يكتمل إسترجاعها:\n\u2066%1\u2069");
const QString NotOursText = QStringLiteral("النسخة اﻹحتياطية ليست لقاعدة بيانات البرنامج");
const QString SwapLine = QStringLiteral("وضع قاعدة البيانات المسترجعة مكان قاعدة البيانات: ");
const QString InUseText = QStringLiteral("قاعدة البيانات مستخدمة حالياً من قبل مستخدمين آخرين: ");
const QString RenameFailedText = QStringLiteral("تعذر وضع قاعدة البيانات المسترجعة مكان قاعدة البيانات: ");
const QString KeptLine = QStringLiteral(
    "النسخة المسترجعة السليمة محفوظة إلى أن يتم اﻹستبدال: ");
const QString KeptText = QStringLiteral(
    "لم يكتمل إستبدال قاعدة البيانات، النسخة المسترجعة السليمة محفوظة في: ");
const QString NoRoomText = QStringLiteral(
    "لا توجد مساحة كافية لإسترجاع النسخة اﻹحتياطية في المجلد %1: المتاح %2 ميجابايت والمطلوب %3 ميجابايت على اﻷقل");
const QString LeftoverLine = QStringLiteral("حذف قاعدة بيانات مؤقتة من إسترجاع سابق لم يكتمل: ");

// How long, in seconds, the unreadable proven copy of an earlier restore
// stays unwritten before it counts as left behind.
constexpr qint64 LeftoverQuietSeconds = 120;

// How often, and how far apart in milliseconds, a scratch database is tried
// again when it cannot be dropped at once.
constexpr int DropAttempts = 20;
constexpr unsigned long DropPause = 250;

QLineEdit* edit(QWidget* parent, const QString& name, const QString& text = QString())
{
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(name);
    return e;
}

bool embeddedInstallation()
{
    const IniFile ini(AppPaths::iniFile());
    return ini.readInteger(QStringLiteral("Settings"), QStringLiteral("embedded"), 0) == 1;
}

// The password of the saved database login; false when there is none.
bool savedPassword(QString& Password)
{
    if (!HasConnFile())
        return false;
    try {
        QString user;
        SplitConnText(ReadConnFile(), user, Password);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

const QString AttachmentBaseKey = QStringLiteral("AttachmentBaseName");
// Documents.AttachmentDatabase.
constexpr int DocumentFileNameLength = 50;

// How many names the restore makes up for a restored database's
// attachments when its own belong to the database in use.
constexpr int MadeUpNames = 99;

// A database or base name without its host.
QString pathPart(const QString& Name)
{
    QString host, path = Name.trimmed();
    if (FbConnection::isRemoteName(path))
        ServiceLog::SplitDatabase(Name, host, path);
    return path;
}

// The folder part of a name, up to and including its last separator.
QString folderPart(const QString& Name)
{
    return Name.left(std::max(Name.lastIndexOf(QLatin1Char('/')), Name.lastIndexOf(QLatin1Char('\\'))) + 1);
}

QString namePart(const QString& Name)
{
    return Name.mid(folderPart(Name).size());
}

// The names a file goes by: its path as written (without host, cleaned)
// and, where the path leads through folders of this computer, the path with
// every link resolved, as the engine here resolves it. A server elsewhere
// gives its own names (the server's name of a database is its path with the
// links resolved there).
QStringList namesOf(const QString& Name)
{
    const QString path = pathPart(Name);
    QStringList names{QDir::cleanPath(path)};
    if (!QDir::isAbsolutePath(path))
        return names;
    // The nearest folder that exists, resolved, and what follows it.
    QString head = path;
    QStringList tail;
    while (!QFileInfo::exists(head)) {
        const QFileInfo info(head);
        const QString parent = info.path();
        if (parent == head)
            return names;
        tail.prepend(info.fileName());
        head = parent;
    }
    const QString canonical = QFileInfo(head).canonicalFilePath();
    if (canonical.isEmpty())
        return names;
    const QString resolved = QDir::cleanPath(tail.isEmpty() ? canonical : canonical + QLatin1Char('/') + tail.join(QLatin1Char('/')));
    if (!names.contains(resolved))
        names << resolved;
    return names;
}

bool sharesName(const QStringList& A, const QStringList& B)
{
    for (const QString& name : A)
        if (B.contains(name))
            return true;
    return false;
}

// A and B are one file, as far as can be told.
bool sameFile(const QString& A, const QString& B)
{
    return sharesName(namesOf(A), namesOf(B));
}

// The database the program works on (the ini's): its file as its server
// names it, the base name of its attachments databases, and the names of
// every file it uses now (its own, the secondary files and shadows, and the
// attachments databases its documents name). Empty when there is none.
struct LiveDatabase
{
    QString File;
    QString BaseName;
    QStringList Names;

    bool isEmpty() const { return File.isEmpty(); }

    // Whether File (a path on the restore's server) is a file of the live
    // database: one it uses now, or its attachments database of any year.
    bool uses(const QString& File) const
    {
        const QStringList names = namesOf(File);
        if (sharesName(names, Names))
            return true;
        const QRegularExpression year(QRegularExpression::anchoredPattern(
            QRegularExpression::escape(namePart(pathPart(BaseName))) + QStringLiteral("_[0-9]{4}\\.fdb")));
        return year.match(namePart(pathPart(File))).hasMatch()
               && sharesName(namesOf(folderPart(pathPart(File))), namesOf(folderPart(pathPart(BaseName))));
    }
};

bool isLocalHost(const QString& Host)
{
    const QString h = Host.trimmed();
    return h.isEmpty() || h.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
}

// A server's host ("host" or "host/port") that is this computer: its files
// are this computer's files.
bool isThisComputer(const QString& Host)
{
    const QString h = Host.trimmed().section(QLatin1Char('/'), 0, 0);
    return isLocalHost(h) || h == QLatin1String("::1") || h.startsWith(QLatin1String("127."));
}

// A restore that cannot destroy what it replaces. The backup is first
// restored into a new database beside the target on the same server; only
// when the service ended without an error and that database is whole (the
// engine brings a restored database online only once it has read the backup
// to its end) and holds the expected tables is it dropped and the target
// replaced from the backup now proven. A target that does not exist yet is
// restored into directly and dropped again when it is not whole.
class SafeRestore
{
public:
    SafeRestore(QPlainTextEdit* Memo, bool Embedded, const QString& Host, const QString& User,
                const QString& Password)
        : m_memo(Memo), m_embedded(Embedded), m_host(Host.trimmed()), m_user(User), m_password(Password)
    {
    }

    // The connection text of a database of the restore's server.
    QString connectionName(const QString& Database) const
    {
        if (m_embedded && isLocalHost(m_host))
            return Database;
        return (m_host.isEmpty() ? QStringLiteral("localhost") : m_host) + QLatin1Char(':') + Database;
    }

    std::unique_ptr<FbConnection> connect(const QString& Database) const
    {
        auto c = std::make_unique<FbConnection>();
        c->setDatabaseName(connectionName(Database));
        c->setUserName(m_user);
        c->setPassword(m_password);
        c->open();
        return c;
    }

    // The live database (see LiveDatabase), read with the restore's account.
    // When it cannot be read, the names its settings file gives it.
    LiveDatabase liveDatabase() const
    {
        LiveDatabase live;
        const QString name =
            IniFile(AppPaths::iniFile()).readString(QStringLiteral("Settings"), QStringLiteral("Database")).trimmed();
        if (name.isEmpty() || (!FbConnection::isRemoteName(name) && !QFileInfo::exists(name)))
            return live;
        QStringList files, attachments;
        try {
            FbConnection c;
            c.setDatabaseName(name);
            c.setUserName(m_user);
            c.setPassword(m_password);
            c.open();
            FbQuery q(&c, QStringLiteral("select MON$DATABASE_NAME from MON$DATABASE"));
            q.open();
            live.File = q.field(0).asString().trimmed();
            q.close();
            FbQuery f(&c, QStringLiteral("select RDB$FILE_NAME from RDB$FILES"));
            f.open();
            for (f.first(); !f.eof(); f.next())
                files << f.field(0).asString().trimmed();
            f.close();
            FbQuery p(&c, QStringLiteral("select first 1 ParamList from Config"));
            p.open();
            if (!p.isEmpty())
                live.BaseName = ParamList::fromCommaText(p.field(0).asString()).value(AttachmentBaseKey).trimmed();
            p.close();
            FbQuery d(&c);
            try {
                attachments = ServiceLog::AttachmentDatabases(d);
            } catch (const std::exception&) {
                // A database of a release without documents.
            }
            c.transaction()->rollback();
            c.close();
        } catch (const std::exception&) {
            live = LiveDatabase();
            files.clear();
            attachments.clear();
            live.File = pathPart(name);
        }
        if (live.BaseName.isEmpty())
            live.BaseName = GetAttachmentsBaseName(live.File);
        live.Names = namesOf(live.File);
        for (const QString& file : std::as_const(files))
            live.Names << namesOf(file);
        for (const QString& file : std::as_const(attachments))
            live.Names << namesOf(folderPart(pathPart(live.BaseName)) + file);
        return live;
    }

    // Whether Database exists, and its file as the server sees it. Any
    // failure other than a missing file (a wrong password above all) raises.
    bool exists(const QString& Database, QString& ServerFile) const
    {
        if (m_embedded && isLocalHost(m_host) && !QFileInfo::exists(Database))
            return false;
        std::unique_ptr<FbConnection> c;
        try {
            c = connect(Database);
        } catch (const FbError& e) {
            if (e.isMissingFile())
                return false;
            throw;
        }
        FbQuery q(c.get(), QStringLiteral("select MON$DATABASE_NAME from MON$DATABASE"));
        q.open();
        ServerFile = q.field(0).asString().trimmed();
        q.close();
        c->transaction()->rollback();
        c->close();
        return true;
    }

    // Restores Backup into Database; raises when the service fails, when
    // the database is not whole, or when it lacks one of Tables. With Hold
    // the attachment that checked it stays open (see release).
    void restore(const QString& Backup, const QString& Database, bool Replace, const QStringList& Tables,
                 bool Hold = false)
    {
        TFirebirdServices services;
        services.Verbose = true;
        services.SetHostName(m_host);
        // On a server installation the server on this computer runs the
        // restore and checks the typed account.
        services.LocalServer = !m_embedded;
        services.Replace = Replace;
        services.SetDatabaseName(Database);
        services.SetUserName(m_user);
        services.SetPassword(m_password);
        services.SetBackupFile(Backup);
        ServiceLog::run(services, TFirebirdServices::ActionRestore, m_memo, QStringLiteral("Service attached"));

        m_memo->appendPlainText(CheckLine + Database);
        auto c = connect(Database);
        FbQuery q(c.get(), QStringLiteral("select MON$SHUTDOWN_MODE from MON$DATABASE"));
        q.open();
        const bool online = q.field(0).asInteger() == 0;
        q.close();
        if (!online)
            throw FbError(NotWholeText.arg(Backup));
        for (const QString& table : Tables) {
            FbQuery t(c.get(), QStringLiteral("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = :Name"));
            t.setParam(QStringLiteral("Name"), table);
            t.open();
            const bool found = t.field(0).asInteger() == 1;
            t.close();
            if (!found)
                throw FbError(NotOursText);
        }
        c->transaction()->rollback();
        if (Hold) {
            m_hold = std::move(c);
            m_held = Database;
            return;
        }
        c->close();
    }

    // A proven copy stays attached while this restore needs it (at the
    // question above all): another restore of the same target then sees it
    // held and leaves it (removeLeftovers). Released before the copy is
    // renamed or dropped.
    void release()
    {
        if (!m_hold)
            return;
        try {
            m_hold->close();
        } catch (const std::exception&) {
        }
        m_hold.reset();
        m_held.clear();
    }

    // Drops Database as far as it exists; true when it is gone. A service
    // that has just failed may hold it for a moment while it ends: a few
    // more tries then.
    bool drop(const QString& Database)
    {
        if (Database == m_held)
            release();
        const bool local = m_embedded && isLocalHost(m_host);
        for (int attempt = 0;; ++attempt) {
            try {
                connect(Database)->dropDatabase();
                return true;
            } catch (const FbError& e) {
                if (local && !QFileInfo::exists(Database))
                    return true;
                if (e.isMissingFile())
                    return true;
                if (attempt >= DropAttempts)
                    return false;
            }
            QThread::msleep(DropPause);
        }
    }

    // Drops a copy this restore made beside an existing target under a name
    // of its own (scratchBeside). What a restore left when the disk filled
    // cannot be attached, let alone dropped: where its file is this
    // computer's and nobody holds it, the file itself is removed.
    bool dropScratch(const QString& Scratch)
    {
        if (drop(Scratch))
            return true;
        if (!folderHere(Scratch))
            return false;
        try {
            if (othersAttached(Scratch) > 0)
                return false;
        } catch (const FbError& e) {
            if (e.isHeldByAnotherProcess())
                return false;
        }
        return QFile::remove(Scratch) || !QFileInfo::exists(Scratch);
    }

    // The file name of ServerFile without folder and extension.
    static QString stemOf(const QString& ServerFile)
    {
        QString stem = namePart(ServerFile);
        const qsizetype point = stem.lastIndexOf(QLatin1Char('.'));
        if (point > 0)
            stem.truncate(point);
        return stem;
    }

    // A new database's name beside ServerFile, named after it.
    static QString scratchBeside(const QString& ServerFile)
    {
        return folderPart(ServerFile) + stemOf(ServerFile) + QStringLiteral("-restore-")
               + QString::number(QRandomGenerator::global()->generate(), 16) + QStringLiteral(".fdb");
    }

    // Whether the folder of a database the server has just written, Proven,
    // is a folder of this computer: the embedded engine's always; a
    // server's when the file it made under a name nobody else uses is seen
    // at the same path here, in a folder this program may write.
    bool folderHere(const QString& Proven) const
    {
        if (m_embedded && isLocalHost(m_host))
            return true;
        const QFileInfo file(Proven);
        return QDir::isAbsolutePath(Proven) && file.exists() && QFileInfo(file.absolutePath()).isWritable();
    }

    // How many others are attached to Database (this restore's own hold
    // counts as another); raises when it cannot be attached.
    int othersAttached(const QString& Database) const
    {
        auto c = connect(Database);
        FbQuery q(c.get(), QStringLiteral("select count(*) from MON$ATTACHMENTS "
                                          "where MON$ATTACHMENT_ID <> current_connection "
                                          "and coalesce(MON$SYSTEM_FLAG, 0) = 0"));
        q.open();
        const int others = q.field(0).asInteger();
        q.close();
        c->transaction()->rollback();
        c->close();
        return others;
    }

    // Raises when the folder that Database goes into, where it is this
    // computer's, has less room than Needed bytes (the size of the database
    // a proven copy will replace, or of the backup for a new one), so that
    // no restore is started that would fill the disk: it would leave
    // nothing sound, and the Firebird 3 server ends itself when a restore
    // fills its disk, taking every user's work with it.
    void refuseWithoutRoom(const QString& Database, qint64 Needed) const
    {
        if (Needed <= 0 || !QDir::isAbsolutePath(Database) || !(m_embedded || isThisComputer(m_host)))
            return;
        const QString folder = QFileInfo(Database).absolutePath();
        const QStorageInfo storage(folder);
        if (!storage.isValid() || !storage.isReady() || storage.bytesAvailable() >= Needed)
            return;
        const auto megabytes = [](qint64 Bytes) { return QString::number(double(Bytes) / (1024.0 * 1024.0), 'f', 1); };
        throw FbError(NoRoomText.arg(QChar(0x2066) + folder + QChar(0x2069), megabytes(storage.bytesAvailable()),
                                     megabytes(Needed)));
    }

    // The size of a file as this computer sees it; 0 when it cannot be seen.
    static qint64 sizeHere(const QString& File)
    {
        const QFileInfo info(File);
        return QDir::isAbsolutePath(File) && info.isFile() ? info.size() : 0;
    }

    // Raises when anybody else is attached to Database.
    void refuseInUse(const QString& Database) const
    {
        if (othersAttached(Database) > 0)
            throw FbError(InUseText + Database);
    }

    // Proven, a whole copy of Backup that the caller has finished, takes
    // the place of the existing Database (ServerFile, its file as its
    // server names it). Where the folder is this computer's, by a rename
    // in that folder: the path holds the old database or the new one,
    // whole, at every moment. Elsewhere the server replaces the target
    // from the backup while the proven copy is kept (KeptCopy, named in
    // the log) until the target is whole again; Finish then runs on the
    // target before the copy is dropped. Failures raise; Replacing tells
    // whether the target may have been touched.
    void replace(const QString& Backup, const QString& Database, const QString& ServerFile,
                 const QString& Proven, const QStringList& Tables,
                 const std::function<void(const QString&)>& Finish = {})
    {
        if (folderHere(Proven)) {
            if (Finish)
                Finish(Proven);
            m_memo->appendPlainText(SwapLine + Database);
            refuseInUse(Database);
            release();
            if (::rename(QFile::encodeName(Proven).constData(), QFile::encodeName(ServerFile).constData()) != 0)
                throw FbError(RenameFailedText + Database + QStringLiteral(": ")
                              + QString::fromLocal8Bit(std::strerror(errno)));
            removeLeftovers(ServerFile);
            return;
        }
        KeptCopy = Proven;
        m_memo->appendPlainText(KeptLine + Proven);
        m_memo->appendPlainText(ReplaceLine + Database);
        Replacing = true;
        restore(Backup, Database, true, Tables);
        if (Finish)
            Finish(Database);
        KeptCopy.clear();
        if (!dropScratch(Proven))
            m_memo->appendPlainText(ScratchLeftLine + Proven);
    }

    // The proven copies of earlier restores of ServerFile that were cut
    // short, beside it in a folder of this computer: only files named as
    // this program names them (scratchBeside) and attached by nobody: the
    // copy another restore holds while it waits at its question (on a
    // server, or in another copy of the program on this computer) is left
    // alone. One that cannot be attached (a restore killed while it wrote
    // it) is removed once it has not been written for a while, so that the
    // copy another restore is writing now is left alone.
    void removeLeftovers(const QString& ServerFile)
    {
        const QFileInfo target(ServerFile);
        const QRegularExpression own(QRegularExpression::anchoredPattern(
            QRegularExpression::escape(stemOf(ServerFile)) + QStringLiteral("-restore-[0-9a-f]{1,8}\\.fdb")));
        const QDir folder = target.absoluteDir();
        for (const QString& name : folder.entryList({QStringLiteral("*-restore-*.fdb")}, QDir::Files)) {
            if (!own.match(name).hasMatch())
                continue;
            const QString path = folder.filePath(name);
            int others = 0;
            try {
                others = othersAttached(path);
            } catch (const FbError& e) {
                // Gone meanwhile, or held by the engine of another copy of
                // the program: not a leftover.
                if (e.isMissingFile() || e.isHeldByAnotherProcess())
                    continue;
                const QFileInfo info(path);
                if (info.lastModified().secsTo(QDateTime::currentDateTime()) < LeftoverQuietSeconds)
                    continue;
                if (QFile::remove(path))
                    m_memo->appendPlainText(LeftoverLine + path);
                continue;
            }
            // Another restore holds it, waiting at its question.
            if (others > 0)
                continue;
            if (drop(path))
                m_memo->appendPlainText(LeftoverLine + path);
        }
    }

    // The whole safe restore of Backup over Database (see the class).
    void run(const QString& Backup, const QString& Database, const QStringList& Tables)
    {
        QString serverFile;
        if (!exists(Database, serverFile)) {
            refuseWithoutRoom(Database, sizeHere(Backup));
            m_memo->appendPlainText(NewLine + Database);
            try {
                restore(Backup, Database, false, Tables);
            } catch (...) {
                drop(Database);
                throw;
            }
            return;
        }

        const QString scratch = scratchBeside(serverFile);
        refuseWithoutRoom(scratch, std::max(sizeHere(serverFile), sizeHere(Backup)));
        m_memo->appendPlainText(ProofLine + scratch);
        prove(Backup, scratch, Tables, true);
        m_memo->appendPlainText(ProvenLine);
        try {
            replace(Backup, Database, serverFile, scratch, Tables);
        } catch (...) {
            if (!KeptCopy.isEmpty())
                m_memo->appendPlainText(KeptText + KeptCopy);
            else if (!dropScratch(scratch))
                m_memo->appendPlainText(ScratchLeftLine + scratch);
            KeptCopy.clear();
            throw;
        }
    }

    // The backup restored whole into a database of its own, a scratch beside
    // the existing target (Scratch: held once proven, see release) or the
    // new target itself: raises as restore does, the database gone again.
    void prove(const QString& Backup, const QString& Database, const QStringList& Tables, bool Scratch = false)
    {
        try {
            restore(Backup, Database, false, Tables, Scratch);
        } catch (...) {
            if (!(Scratch ? dropScratch(Database) : drop(Database)))
                m_memo->appendPlainText(ScratchLeftLine + Database);
            throw;
        }
    }

    // The base name of the attachments databases that Database uses now:
    // its settings' one, or the one the program derives from its file.
    QString currentBaseName(const QString& Database, const QString& ServerFile) const
    {
        QString base;
        try {
            auto c = connect(Database);
            FbQuery p(c.get(), QStringLiteral("select first 1 ParamList from Config"));
            p.open();
            if (!p.isEmpty())
                base = ParamList::fromCommaText(p.field(0).asString()).value(AttachmentBaseKey).trimmed();
            p.close();
            c->transaction()->rollback();
            c->close();
        } catch (const std::exception&) {
        }
        return base.isEmpty() ? GetAttachmentsBaseName(ServerFile) : base;
    }

    // The file of Database as its server names it (its path when it cannot
    // be read).
    QString serverFile(const QString& Database) const
    {
        QString file;
        try {
            exists(Database, file);
        } catch (const std::exception&) {
        }
        return file.isEmpty() ? Database : file;
    }

    // Where the attachments databases of a restore go. They always follow
    // the database they belong to: an existing target's own, replaced with
    // it; beside a new database, named after it. Never the live database's
    // (see plan). The
    // backup's documents name their files after the database they came
    // from, so each name is given the new base's name; the restored
    // documents and settings are rewritten to match.
    struct AttachmentsPlan
    {
        QString BaseName;        // where they go: folder and name
        bool HasSettings = false;
        bool SettingsChange = false;
        struct File
        {
            QString Name;        // as the backup's documents name it
            QString Target;      // the file name it is restored under
            QString Backup;      // its backup file, when it is known to be missing
        };
        QList<File> Files;

        QString folder() const { return folderPart(pathPart(BaseName)); }
        bool renames() const
        {
            for (const File& f : Files)
                if (f.Name != f.Target)
                    return true;
            return false;
        }
    };

    // The plan for the restored database Restored, which will become the
    // target (ServerFile, its file as the server names it; TargetBase, the
    // base an existing target used, empty for a new one).
    AttachmentsPlan plan(const QString& Restored, const QString& ServerFile, const QString& TargetBase) const
    {
        AttachmentsPlan result;
        QStringList names;
        QString stored;
        {
            auto c = connect(Restored);
            FbQuery q(c.get());
            try {
                names = ServiceLog::AttachmentDatabases(q);
            } catch (const std::exception&) {
                // A database of a release without documents: nothing to bring.
            }
            FbQuery p(c.get(), QStringLiteral("select first 1 ParamList from Config"));
            p.open();
            result.HasSettings = !p.isEmpty();
            if (result.HasSettings)
                stored = ParamList::fromCommaText(p.field(0).asString()).value(AttachmentBaseKey).trimmed();
            p.close();
            c->transaction()->rollback();
            c->close();
        }

        names.sort();

        // The attachments go where the target's settings keep them, or
        // beside it, named after it. Never to a file of the database the
        // program works on, unless that is the database replaced: another
        // name beside it then, one that takes no existing file, written
        // into the restored settings (a database without settings finds
        // its attachments beside it by the program's own rule, so it has
        // no other).
        const QString beside = GetAttachmentsBaseName(ServerFile);
        const LiveDatabase live = liveDatabase();
        const bool replacesLive = !TargetBase.isEmpty() && !live.isEmpty() && sameFile(live.File, ServerFile);
        QStringList candidates;
        if (!TargetBase.isEmpty() && result.HasSettings)
            candidates << TargetBase;
        if (!candidates.contains(beside))
            candidates << beside;
        const qsizetype ownNames = candidates.size();
        if (result.HasSettings && !replacesLive)
            for (int n = 2; n <= MadeUpNames; ++n)
                candidates << beside + QString::number(n);

        QString tooLong;
        bool taken = false;
        for (qsizetype i = 0; i < candidates.size(); ++i) {
            AttachmentsPlan candidate = result;
            candidate.BaseName = candidates.at(i);
            if (!nameFiles(candidate, names, tooLong))
                continue;
            if (!replacesLive && !live.isEmpty() && usesLive(candidate, live)) {
                taken = true;
                continue;
            }
            if (i >= ownNames && anyExists(candidate))
                continue;
            if (candidate.HasSettings) {
                const QString effective = stored.isEmpty() ? beside : stored;
                candidate.SettingsChange = !sameFile(effective, candidate.BaseName);
            }
            return candidate;
        }
        throw FbError(taken || tooLong.isEmpty() ? NoFreeNameText + ServerFile : LongNameText + tooLong);
    }

    // Each file of Names takes the base's name with its year; a name
    // without a year, or one whose year another took, keeps its own after
    // a "-". False, with TooLong the first name too long for the documents'
    // column, when one is.
    static bool nameFiles(AttachmentsPlan& Plan, const QStringList& Names, QString& TooLong)
    {
        const QString base = namePart(Plan.BaseName);
        static const QRegularExpression year(QStringLiteral("_([0-9]{4})\\.fdb$"),
                                             QRegularExpression::CaseInsensitiveOption);
        QSet<QString> taken;
        Plan.Files.clear();
        for (const QString& name : Names) {
            QString target;
            const QRegularExpressionMatch m = year.match(name);
            if (m.hasMatch())
                target = base + QLatin1Char('_') + m.captured(1) + QStringLiteral(".fdb");
            if (target.isEmpty() || taken.contains(target))
                target = base + QLatin1Char('-') + name;
            if (target.size() > DocumentFileNameLength) {
                if (TooLong.isEmpty())
                    TooLong = target;
                return false;
            }
            taken.insert(target);
            Plan.Files.append({name, target, QString()});
        }
        return true;
    }

    // Whether Backup is seen whole on this computer's disk as the engine
    // sees it: a readable file.
    bool backupIsThere(const QString& Backup) const
    {
        const bool embedded = m_embedded && isLocalHost(m_host);
        if (!embedded && !(ServiceLog::ServerIsThisComputer(m_host) && ServiceLog::IsWholePath(Backup)))
            return false;
        const QFileInfo info(Backup);
        return info.isFile() && info.isReadable();
    }

    // Marks the files of Plan whose backups beside Backup are not there,
    // where that can be seen: on this computer's disk, for the embedded
    // engine or a server here, and for a server only when Backup is a whole
    // path (a relative one is the server's to resolve).
    void markMissing(AttachmentsPlan& Plan, const QString& Backup) const
    {
        const bool here = (m_embedded && isLocalHost(m_host)) || ServiceLog::ServerIsThisComputer(m_host);
        if (!here || (!(m_embedded && isLocalHost(m_host)) && !ServiceLog::IsWholePath(Backup)))
            return;
        for (AttachmentsPlan::File& f : Plan.Files) {
            const QString backup = ServiceLog::AttachmentsBackupFile(Backup, f.Name);
            if (!QFileInfo(backup).isFile())
                f.Backup = backup;
        }
    }

    // Whether Plan would restore over a file of Live, or name its base.
    static bool usesLive(const AttachmentsPlan& Plan, const LiveDatabase& Live)
    {
        if (sameFile(Plan.BaseName, Live.BaseName))
            return true;
        for (const AttachmentsPlan::File& f : Plan.Files)
            if (Live.uses(Plan.folder() + f.Target))
                return true;
        return false;
    }

    // Whether a file of Plan exists already (one that cannot be looked at
    // counts as existing).
    bool anyExists(const AttachmentsPlan& Plan) const
    {
        for (const AttachmentsPlan::File& f : Plan.Files) {
            QString ignored;
            try {
                if (exists(Plan.folder() + f.Target, ignored))
                    return true;
            } catch (const std::exception&) {
                return true;
            }
        }
        return false;
    }

    // The files of Plan that exist already and are replaced.
    QStringList replaced(const AttachmentsPlan& Plan) const
    {
        QStringList files;
        for (const AttachmentsPlan::File& f : Plan.Files) {
            if (!f.Backup.isEmpty())
                continue;
            QString ignored;
            const QString target = Plan.folder() + f.Target;
            try {
                if (exists(target, ignored))
                    files << target;
            } catch (const std::exception&) {
                files << target;
            }
        }
        return files;
    }

    // The restored documents and settings name what Plan restores.
    void rewrite(const QString& Database, const AttachmentsPlan& Plan)
    {
        if (!Plan.renames() && !Plan.SettingsChange)
            return;
        auto c = connect(Database);
        FbQuery u(c.get(), QStringLiteral("update Documents set AttachmentDatabase = :Target "
                                          "where AttachmentDatabase = :Name"));
        for (const AttachmentsPlan::File& f : Plan.Files) {
            if (f.Name == f.Target)
                continue;
            u.setParam(QStringLiteral("Target"), f.Target);
            u.setParam(QStringLiteral("Name"), f.Name);
            u.execSql();
        }
        if (Plan.SettingsChange) {
            FbQuery p(c.get(), QStringLiteral("select first 1 ID, ParamList from Config"));
            p.open();
            const int id = p.field(0).asInteger();
            const ParamList old = ParamList::fromCommaText(p.field(1).asString());
            p.close();
            ParamList params;
            bool set = false;
            for (const QString& entry : old.entries()) {
                if (entry.section(QLatin1Char('='), 0, 0).trimmed().compare(AttachmentBaseKey, Qt::CaseInsensitive) == 0) {
                    if (!set)
                        params.add(AttachmentBaseKey, Plan.BaseName);
                    set = true;
                } else {
                    params.add(entry);
                }
            }
            if (!set)
                params.add(AttachmentBaseKey, Plan.BaseName);
            FbQuery w(c.get(), QStringLiteral("update Config set ParamList = :ParamList where ID = :ID"));
            w.setParam(QStringLiteral("ParamList"), params.commaText());
            w.setParam(QStringLiteral("ID"), id);
            w.execSql();
        }
        c->transaction()->commit();
        c->close();
    }

    // The attachments databases of Plan, each restored safely from its
    // backup beside Backup. Failures are written to the log by name; false
    // when there was one.
    bool restoreAttachments(const QString& Backup, const AttachmentsPlan& Plan)
    {
        bool all = true;
        for (const AttachmentsPlan::File& f : Plan.Files) {
            const QString backup = ServiceLog::AttachmentsBackupFile(Backup, f.Name);
            const QString target = Plan.folder() + f.Target;
            if (!f.Backup.isEmpty()) {
                m_memo->appendPlainText(NoAttachmentBackupLine.arg(target, f.Backup));
                all = false;
                continue;
            }
            m_memo->appendPlainText(AttachmentsLine.arg(target, backup));
            try {
                run(backup, target, {QStringLiteral("ATTACHMENTS")});
            } catch (const std::exception& e) {
                m_memo->appendPlainText(AttachmentFailedLine.arg(target, backup, ServiceLog::RestoreFailureText(e, backup)));
                all = false;
            }
        }
        return all;
    }

    // The target itself was being replaced when the run failed.
    bool Replacing = false;
    // The proven copy kept while a server elsewhere replaces the target;
    // empty once the target is whole again.
    QString KeptCopy;

private:
    QPlainTextEdit* m_memo;
    bool m_embedded;
    QString m_host, m_user, m_password;
    std::unique_ptr<FbConnection> m_hold;
    QString m_held;
};

} // namespace

TfmRestoreDatabase::TfmRestoreDatabase(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmRestoreDatabase"));
    setWindowTitle(QStringLiteral("إسترجاع نسخة إحتياطية لقاعدة بيانات"));
    setLayoutDirection(Qt::RightToLeft);
    resize(560, 460);

    auto* outer = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    edHost = edit(this, QStringLiteral("edHost"), QStringLiteral("localhost"));
    edDatabase = edit(this, QStringLiteral("edDatabase"));
    edUser = edit(this, QStringLiteral("edUser"), QStringLiteral("sysdba"));
    edPassword = edit(this, QStringLiteral("edPassword"));
    edPassword->setEchoMode(QLineEdit::Password);
    edPassword->setMaxLength(ColumnLengths::Password);
    edBackup = edit(this, QStringLiteral("edBackup"));
    for (QLineEdit* e : {edHost, edDatabase, edBackup})
        ReadLeftToRight(e);
    form->addRow(QStringLiteral("المخدم"), edHost);
    form->addRow(QStringLiteral("قاعدة البيانات"), edDatabase);
    form->addRow(QStringLiteral("المستخدم"), edUser);
    form->addRow(QStringLiteral("كلمة المرور"), edPassword);
    form->addRow(QStringLiteral("النسخة اﻹحتياطية"), edBackup);
    outer->addLayout(form);

    ServiceLog::addLogAndButtons(this, outer, Memo1, bbRestore, QStringLiteral("bbRestore"),
                                 QStringLiteral("إسترجاع"), BitBtn1, QStringLiteral("إلغاء"));

    connect(bbRestore, &QPushButton::clicked, this, &TfmRestoreDatabase::bbRestoreClick);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
}

TfmRestoreDatabase::~TfmRestoreDatabase()
{
    if (fmRestoreDatabase == this)
        fmRestoreDatabase = nullptr;
}

bool TfmRestoreDatabase::confirmed(const QStringList& Attachments, const QStringList& Missing)
{
    const QString host = edHost->text().trimmed();
    const QString target = (host.isEmpty() ? QString() : host + QLatin1Char(':')) + edDatabase->text().trimmed();
    QStringList files;
    for (const QString& f : Attachments)
        files << QChar(0x2066) + f + QChar(0x2069);
    QString attachments = files.isEmpty() ? QString() : ReplaceAttachmentsPart.arg(files.join(QLatin1Char('\n')));
    QStringList missing;
    for (const QString& f : Missing)
        missing << QChar(0x2066) + f + QChar(0x2069);
    if (!missing.isEmpty())
        attachments += MissingAttachmentsPart.arg(missing.join(QLatin1Char('\n')));
    return prompts().question(this, windowTitle(),
                              ReplaceQuestion.arg(target, edBackup->text().trimmed(), attachments));
}

void TfmRestoreDatabase::bbRestoreClick()
{
    const bool embedded = embeddedInstallation();
    // A server checks the password of its account: an empty one is no proof.
    if (!embedded && edPassword->text().isEmpty()) {
        prompts().message(this, windowTitle(), EmptyPasswordText, Prompts::Icon::Warning);
        return;
    }
    // The embedded engine takes any password: the saved one proves the user.
    if (embedded) {
        QString saved;
        if (!savedPassword(saved) || edPassword->text() != saved) {
            prompts().message(this, windowTitle(), WrongPasswordText, Prompts::Icon::Warning);
            return;
        }
    }

    ServiceLog::setColour(Memo1, Qt::black);
    Memo1->clear();
    const QString database = edDatabase->text().trimmed();
    const QString backup = edBackup->text().trimmed();
    SafeRestore restore(Memo1, embedded, edHost->text(), edUser->text(), edPassword->text());
    const QStringList tables{QStringLiteral("ACCOUNTS"), QStringLiteral("TRANS"), QStringLiteral("USERS")};

    // Nothing is restored before the account is proven (the attachment that
    // looks for the target checks it): a refusal here is the red log alone.
    QString serverFile;
    bool existed = false;
    try {
        existed = restore.exists(database, serverFile);
    } catch (const std::exception& e) {
        Memo1->appendPlainText(ServiceLog::ConnectFailureText(e, database));
        ServiceLog::setColour(Memo1, Qt::red);
        return;
    }

    // The backup proven whole first, in a scratch database beside an
    // existing target or in the new target itself; then it is known which
    // attachments databases it brings and where they go, and the question
    // names every file the restore replaces.
    const QString proven = existed ? SafeRestore::scratchBeside(serverFile) : database;
    SafeRestore::AttachmentsPlan plan;
    try {
        const QString targetBase = existed ? restore.currentBaseName(database, serverFile) : QString();
        restore.refuseWithoutRoom(existed ? proven : database,
                                  std::max(existed ? SafeRestore::sizeHere(serverFile) : 0, SafeRestore::sizeHere(backup)));
        Memo1->appendPlainText((existed ? ProofLine : NewLine) + proven);
        restore.prove(backup, proven, tables, existed);
        plan = restore.plan(proven, existed ? serverFile : restore.serverFile(database), targetBase);
        restore.markMissing(plan, backup);
    } catch (const std::exception& e) {
        if (existed)
            restore.dropScratch(proven);
        else
            restore.drop(proven);
        // The box says why, not only that it failed, in the user's words and
        // naming the user's backup rather than the scratch copy it was read
        // into.
        const QString reason = ServiceLog::RestoreFailureText(e, backup, restore.backupIsThere(backup));
        Memo1->appendPlainText(reason);
        if (existed)
            Memo1->appendPlainText(UntouchedLine + database);
        ServiceLog::setColour(Memo1, Qt::red);
        // The engine's words may name the scratch copy, which the user never
        // named: the box then keeps to the sentence, the log has the rest.
        const QString engine = QLatin1Char('\n') + ExceptionText(e);
        const QString shown = existed && reason.contains(proven) && reason.endsWith(engine)
                                  ? reason.chopped(engine.size())
                                  : reason;
        prompts().message(this, windowTitle(), FailedText + QLatin1Char('\n') + shown, Prompts::Icon::Critical);
        return;
    }
    // The proven copy of an existing target is kept: it is what takes the
    // target's place.
    if (existed)
        Memo1->appendPlainText(ProvenLine);
    QStringList missing;
    for (const SafeRestore::AttachmentsPlan::File& f : std::as_const(plan.Files))
        if (!f.Backup.isEmpty())
            missing << plan.folder() + f.Target;
    if (!confirmed(restore.replaced(plan), missing)) {
        if (existed) {
            if (!restore.dropScratch(proven))
                Memo1->appendPlainText(ScratchLeftLine + proven);
            Memo1->appendPlainText(UntouchedLine + database);
        } else {
            restore.drop(database);
            Memo1->appendPlainText(NotRestoredLine + database);
        }
        return;
    }

    try {
        if (!plan.Files.isEmpty())
            Memo1->appendPlainText(SettingsLine.arg(plan.BaseName));
        if (existed)
            restore.replace(backup, database, serverFile, proven, tables,
                            [&restore, &plan](const QString& Restored) { restore.rewrite(Restored, plan); });
        else
            restore.rewrite(database, plan);
    } catch (const std::exception& e) {
        const QString reason = ServiceLog::RestoreFailureText(e, backup);
        Memo1->appendPlainText(reason);
        QString failed = FailedText + QLatin1Char('\n') + reason;
        if (!restore.KeptCopy.isEmpty()) {
            // A server elsewhere stopped part way: the proven copy stays.
            Memo1->appendPlainText(KeptText + restore.KeptCopy);
            failed += QLatin1Char('\n') + KeptText + QChar(0x2066) + restore.KeptCopy + QChar(0x2069);
        } else if (existed) {
            if (!restore.dropScratch(proven))
                Memo1->appendPlainText(ScratchLeftLine + proven);
        }
        if (!restore.Replacing)
            Memo1->appendPlainText(UntouchedLine + database);
        ServiceLog::setColour(Memo1, Qt::red);
        prompts().message(this, windowTitle(), failed, Prompts::Icon::Critical);
        return;
    }
    if (restore.restoreAttachments(backup, plan))
        prompts().message(this, windowTitle(), DoneText, Prompts::Icon::Information);
    else
        prompts().message(this, windowTitle(), DoneText + QLatin1Char('\n') + AttachmentsFailedText,
                          Prompts::Icon::Warning);
}
