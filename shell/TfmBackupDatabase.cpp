#include "TfmBackupDatabase.h"

#include "ErrorText.h"
#include "FbConnection.h"
#include "FbQuery.h"
#include "FormatOptions.h"
#include "LinesWithoutTitle.h"
#include "Money.h"
#include "PostingOptions.h"
#include "Prompts.h"
#include "ReadingOrder.h"
#include "SchemaUpgrade.h"
#include "ServiceLog.h"
#include "TFirebirdServices.h"
#include "TSecurityClass.h"
#include "TdmData.h"
#include "TfmMain.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>

#include <cerrno>
#include <cstdio>


TfmBackupDatabase* fmBackupDatabase = nullptr;

namespace {

const QString DoneText = QStringLiteral("تم نسخ قاعدة البيانات");
const QString FailedText = QStringLiteral("لم يتم نسخ قاعدة البيانات");
const QString NoRightText = QStringLiteral("ليس لديك صلاحية عمل نسخة إحتياطية");
const QString AttachmentsFailedText = QStringLiteral("لم يتم نسخ بعض قواعد بيانات المرفقات، راجع السجل");
const char* const WeekDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// The log's phases, each above the lines it explains.
const QString RenameFailedText = QStringLiteral("تعذر وضع النسخة اﻹحتياطية الجديدة مكان الملف: ");
const QString NotFoundText = QStringLiteral(
    "أنهى المخدم النسخ إلى الملف:\n\u2066%1\u2069\nلكن البرنامج لا يجده على هذا الجهاز، فلم يتم استبدال الملف:\n"
    "\u2066%2\u2069");
const QString AsideNotWholeText = QStringLiteral(
    "النسخة اﻹحتياطية الجديدة غير مكتملة فحذفت (حجمها %2 بايت والمخدم كتب %3 بايت)، ولم يتغير الملف:\n"
    "\u2066%1\u2069");
const QString NoOutputText = QStringLiteral("انتهت العملية دون أن يبلغ المخدم عن نسخ قاعدة البيانات");
const QString InPlaceLine = QStringLiteral(
    "لا يسمح للبرنامج بتغيير الملفات في المجلد، فيكتب المخدم النسخة فوق الملف السابق مباشرة: ");
const QString AsideLeftoverLine = QStringLiteral("حذف ملف تركه نسخ سابق لم يكتمل: ");
// How long, in seconds, an aside file stays unwritten before it counts as
// left behind by a backup that was cut short.
constexpr qint64 AsideQuietSeconds = 120;
const QString StartLine = QStringLiteral("بدء النسخ اﻹحتياطي");
const QString RepairLine = QStringLiteral("إصلاح بيانات القيود القديمة");
const QString SchemaLine = QStringLiteral("تحديث بنية قاعدة البيانات");
const QString ServiceLine = QStringLiteral("نسخ قاعدة البيانات بواسطة المخدم");
const QString AttachmentsLine = QStringLiteral("نسخ قاعدة بيانات المرفقات %1 إلى الملف: %2");
const QString AttachmentFailedLine = QStringLiteral("لم يتم نسخ قاعدة بيانات المرفقات %1 (%2): %3");
const QString AttachmentListFailedLine = QStringLiteral("تعذرت قراءة قائمة قواعد بيانات المرفقات، لم يتم نسخها: ");
const QString AttachmentOtherHostLine = QStringLiteral(
    "لم يتم نسخ قواعد بيانات المرفقات لأنها على مخدم آخر (%1)، الملفات: %2");

// The repair of lines without their entry's title.
const QString LinesWithoutTitleLine = QStringLiteral("سطور قيود بلا عنوان وغير متوازنة:");
const QString EntryWithoutTitleLine = QStringLiteral("قيد رقم %1: %2 سطر، مدين %3، دائن %4");
const QString NamedEntryPart = QStringLiteral(" (يذكره سجل آخر، لا يحذف من هنا)");
const QString ClosedAccountEntryPart = QStringLiteral(" (حذفه يترك لحساب مغلق رصيداً، لا يحذف من هنا)");
const QString RemoveLinesQuestion = QStringLiteral(
    "في دفتر اليومية %1 سطر بلا عنوان قيد وغير متوازنة (مبينة في السجل).\nهل تريد حذفها؟");
const QString LinesKeptLine = QStringLiteral("لم يتم حذف سطور القيود التي بلا عنوان");
const QString LinesRemovedLine = QStringLiteral("تم حذف %1 سطر من سطور القيود التي بلا عنوان");

// The main connection is open again whatever happened in between: the
// database layer does not reconnect by itself and the main window needs it.
struct ReopenMain
{
    ~ReopenMain()
    {
        try {
            if (dmData && !dmData->IBConnection1->isOpen())
                dmData->IBConnection1->open();
        } catch (...) {
            // The next database action reports it.
        }
    }
};

} // namespace

TfmBackupDatabase::TfmBackupDatabase(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmBackupDatabase"));
    setWindowTitle(QStringLiteral("نسخ إحتياطي لقاعدة البيانات"));
    setLayoutDirection(Qt::RightToLeft);
    resize(560, 420);

    auto* outer = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    laDatabase = new QLabel(this);
    laDatabase->setObjectName(QStringLiteral("laDatabase"));
    laDatabase->setTextFormat(Qt::PlainText);
    edBackup = new QLineEdit(this);
    edBackup->setObjectName(QStringLiteral("edBackup"));
    // Paths read left to right.
    ReadLeftToRight(laDatabase);
    ReadLeftToRight(edBackup);
    form->addRow(QStringLiteral("قاعدة البيانات"), laDatabase);
    form->addRow(QStringLiteral("نسخ إلى"), edBackup);
    outer->addLayout(form);

    ServiceLog::addLogAndButtons(this, outer, Memo1, bbBackup, QStringLiteral("bbBackup"),
                                 QStringLiteral("نسخ"), BitBtn1, QStringLiteral("إغلاق"));

    connect(bbBackup, &QPushButton::clicked, this, &TfmBackupDatabase::bbBackupClick);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
}

TfmBackupDatabase::~TfmBackupDatabase()
{
    if (fmBackupDatabase == this)
        fmBackupDatabase = nullptr;
}

QString TfmBackupDatabase::DefaultBackupName(const QString& DatabaseName, const QDate& Day)
{
    // The file name: after the last path separator, or after the host's
    // colon for an alias on a server.
    const QString text = DatabaseName.trimmed();
    const qsizetype cut = std::max({text.lastIndexOf(QLatin1Char('/')), text.lastIndexOf(QLatin1Char('\\')),
                                    text.lastIndexOf(QLatin1Char(':'))});
    QString name = text.mid(cut + 1);
    const qsizetype point = name.lastIndexOf(QLatin1Char('.'));
    if (point >= 0)
        name.truncate(point);
    // The day names the program installs; the English ones before that.
    const QStringList& days = CurrentFormatOptions().ShortDayNames;
    const int day = Day.dayOfWeek() % 7;
    return name + QLatin1Char('-') + (days.size() == 7 ? days.at(day) : QString::fromLatin1(WeekDays[day]));
}

void TfmBackupDatabase::SplitDatabase(const QString& DatabaseName, QString& Host, QString& Database)
{
    ServiceLog::SplitDatabase(DatabaseName, Host, Database);
}

bool TfmBackupDatabase::IsAlias(const QString& Database)
{
    return !Database.contains(QLatin1Char('/')) && !Database.contains(QLatin1Char('\\'));
}

QString TfmBackupDatabase::BackupTarget(const QString& FileName, const QString& Database,
                                        const QString& ServerFileName)
{
    QString file = FileName;
    // The extension is looked for in the file's own name: a point in a
    // folder's name does not make one.
    const qsizetype folder = std::max(file.lastIndexOf(QLatin1Char('/')), file.lastIndexOf(QLatin1Char('\\')));
    if (!file.mid(folder + 1).contains(QLatin1Char('.')))
        file += QStringLiteral(".bkp");
    if (IsAlias(Database)) {
        const qsizetype cut = std::max(ServerFileName.lastIndexOf(QLatin1Char('/')),
                                       ServerFileName.lastIndexOf(QLatin1Char('\\')));
        file = ServerFileName.left(cut + 1) + file;
    }
    return file.trimmed();
}

void TfmBackupDatabase::Setup(const QString& DatabaseName, const QString& UserName, const QString& Password)
{
    Q_UNUSED(UserName);
    Q_UNUSED(Password);
    Memo1->clear();
    ServiceLog::setColour(Memo1, Qt::black);
    laDatabase->setText(DatabaseName);
    edBackup->setText(DefaultBackupName(DatabaseName, QDate::currentDate()));
}

void TfmBackupDatabase::log(const QString& Line)
{
    Memo1->appendPlainText(Line);
}

void TfmBackupDatabase::bbBackupClick()
{
    // The right is looked at here, not only on the main window's button.
    if (!fmMain || !fmMain->Security || !fmMain->Security->IsSysAdm() || !dmData) {
        prompts().message(this, windowTitle(), NoRightText, Prompts::Icon::Warning);
        return;
    }
    ReopenMain reopen;
    Memo1->clear();
    ServiceLog::setColour(Memo1, Qt::black);
    log(StartLine);
    log(QStringLiteral("Backup operation started at: ")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));

    // Repairs of old journal data and the schema pass; their failures go to
    // the program's handler.
    log(RepairLine);
    removeLinesWithoutTitle();
    log(QString::number(FillMissingTransTitles()) + QStringLiteral(" TransTitles inserted"));
    log(QString::number(FillMissingTransValues()) + QStringLiteral(" TransValues updated"));
    log(QString::number(FillMissingTitleTimes()) + QStringLiteral(" TransTime updated"));
    log(QString::number(FillMissingTitleUserIDs()) + QStringLiteral(" UserID updated"));
    log(QString::number(FillMissingTransTypes()) + QStringLiteral(" TransType updated"));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    FillMissingGroupIDs();
    FillMissingChequeNums();
    RepairKeptContents();
    {
        // Listed for the administrator, not changed.
        FbQuery q(dmData->IBConnection1, dmData->SQLTransaction1);
        const QStringList closedWithBalance = ClosedAccountsHoldingBalance(&q);
        if (!closedWithBalance.isEmpty())
            log(QString::number(closedWithBalance.size())
                + QStringLiteral(" closed accounts hold a balance (left unchanged):"));
        for (const QString& line : closedWithBalance)
            log(QStringLiteral("  ") + line);
    }
    log(SchemaLine);
    dmData->IBConnection1->close();
    dmData->IBConnection1->open();
    TfmMain::SchemaUpgrade(fmMain ? fmMain->UserName : QString());

    QString file = edBackup->text().trimmed();
    try {
        QString host, database;
        SplitDatabase(laDatabase->text(), host, database);
        // A database named with its host is a server's: that server runs the
        // backup and checks the login, also on this computer. A plain path is
        // the embedded engine's, which serves "service_mgr" itself.
        const bool remote = FbConnection::isRemoteName(laDatabase->text().trimmed());
        // The file lands on this computer's disk when the engine that writes
        // it runs here: the embedded engine in this program, or a server on
        // this computer. Told by the connection, not by what the folders
        // of this computer hold: a server elsewhere may have a folder of
        // the same name.
        const bool filesHere = !remote || ServiceLog::ServerIsThisComputer(host);
        const QString serverFile = IsAlias(database) || remote ? GetDatabaseFileName() : QString();
        file = WholeBackupPath(BackupTarget(edBackup->text(), database, IsAlias(database) ? serverFile : QString()),
                               remote, serverFile);

        ServiceLog::setColour(Memo1, Qt::black);
        log(ServiceLine);
        log(QStringLiteral("Host: ") + host);
        log(QStringLiteral("Backup file: ") + file);

        // Done only when the server's output ended without an error (a
        // failure raises from the line query) after lines of its own.
        const int serviceLines = backupOne(host, remote, filesHere, database, file);
        if (serviceLines <= 0) {
            log(NoOutputText);
            ServiceLog::setColour(Memo1, Qt::red);
            prompts().message(this, windowTitle(), FailedText + QLatin1Char('\n') + NoOutputText,
                              Prompts::Icon::Critical);
            return;
        }
        if (backupAttachments(host, remote, filesHere, file))
            prompts().message(this, windowTitle(), DoneText, Prompts::Icon::Information);
        else
            prompts().message(this, windowTitle(), DoneText + QLatin1Char('\n') + AttachmentsFailedText,
                              Prompts::Icon::Warning);
    } catch (const std::exception& e) {
        // The reason in the user's words first, the engine's after it; the
        // user must act on it, so it is shown and not only logged.
        const QString reason = ServiceLog::BackupFailureText(e, file);
        log(reason);
        ServiceLog::setColour(Memo1, Qt::red);
        prompts().message(this, windowTitle(), FailedText + QLatin1Char('\n') + reason, Prompts::Icon::Critical);
    }
}

void TfmBackupDatabase::removeLinesWithoutTitle()
{
    FbQuery q(dmData->IBConnection1, dmData->SQLTransaction1);
    const QList<EntryWithoutTitle> entries = EntriesWithoutTitle(&q);
    if (entries.isEmpty())
        return;
    const int decimals = PostingAmountDecimals();
    int lines = 0, removable = 0;
    log(LinesWithoutTitleLine);
    for (const EntryWithoutTitle& e : entries) {
        lines += e.Lines;
        if (e.removable())
            removable += e.Lines;
        log(EntryWithoutTitleLine.arg(e.EntryID)
                .arg(e.Lines)
                .arg(Money::PlainUnits(e.Debit, decimals), Money::PlainUnits(e.Credit, decimals))
            + (e.Named ? NamedEntryPart : e.ClosedAccounts.isEmpty() ? QString() : ClosedAccountEntryPart));
        if (!e.Named && !e.ClosedAccounts.isEmpty())
            log(e.ClosedAccounts);
    }
    if (removable == 0)
        return;
    if (!prompts().question(this, windowTitle(), RemoveLinesQuestion.arg(removable))) {
        log(LinesKeptLine);
        return;
    }
    QString error;
    const int removed = RemoveLinesWithoutTitle(&q, fmMain->UserID, entries, error);
    if (removed < 0) {
        log(error);
        prompts().message(this, windowTitle(), error, Prompts::Icon::Warning);
        return;
    }
    log(LinesRemovedLine.arg(removed));
}

QString TfmBackupDatabase::WholeBackupPath(const QString& File, bool Remote, const QString& ServerFileName)
{
    if (ServiceLog::IsWholePath(File))
        return File;
    // The embedded engine runs in this program and opens the name as this
    // program's working folder makes it.
    if (!Remote)
        return QDir::cleanPath(QDir::current().absoluteFilePath(File));
    const qsizetype cut = std::max(ServerFileName.lastIndexOf(QLatin1Char('/')),
                                   ServerFileName.lastIndexOf(QLatin1Char('\\')));
    return ServerFileName.left(cut + 1) + File;
}

void TfmBackupDatabase::removeLeftovers(const QString& File)
{
    const QFileInfo target(File);
    const QDir folder = target.absoluteDir();
    const QRegularExpression own(QRegularExpression::anchoredPattern(
        QLatin1Char('.') + QRegularExpression::escape(target.fileName()) + QStringLiteral("\\.[0-9a-f]{1,8}\\.part")));
    const QStringList names = folder.entryList({QLatin1Char('.') + target.fileName() + QStringLiteral(".*.part")},
                                               QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (!own.match(name).hasMatch())
            continue;
        const QString path = folder.filePath(name);
        // Another backup of the same name that is still being written is
        // left alone.
        if (QFileInfo(path).lastModified().secsTo(QDateTime::currentDateTime()) < AsideQuietSeconds)
            continue;
        if (QFile::remove(path))
            log(AsideLeftoverLine + path);
    }
}

int TfmBackupDatabase::backupOne(const QString& Host, bool Remote, bool FilesHere, const QString& Database,
                                 const QString& File)
{
    // On this computer's disk the engine writes the backup beside its
    // target under a hidden name of its own, which takes the target's place
    // only once the service has ended without an error and the file is
    // whole: a full disk or a killed backup leaves last week's backup as it
    // was. A server elsewhere writes the file itself: this program cannot
    // rename a file there, and a file it finds at the same path here is
    // not the server's.
    QString aside;
    if (FilesHere) {
        const QFileInfo target(File);
        const QString folder = target.absolutePath();
        if (Remote && QFileInfo(folder).isDir() && !QFileInfo(folder).isWritable()) {
            log(InPlaceLine + folder);
        } else {
            removeLeftovers(File);
            aside = folder + QStringLiteral("/.") + target.fileName() + QLatin1Char('.')
                    + QString::number(QRandomGenerator::global()->generate(), 16) + QStringLiteral(".part");
        }
    }

    TFirebirdServices services;
    services.Verbose = true;
    services.SetHostName(Host);
    services.LocalServer = Remote;
    services.SetDatabaseName(Database);
    services.SetUserName(dmData->IBConnection1->userName());
    services.SetPassword(dmData->IBConnection1->password());
    services.SetBackupFile(aside.isEmpty() ? File : aside);
    const int before = Memo1->document()->blockCount();
    int lines = 0;
    try {
        lines = ServiceLog::run(services, TFirebirdServices::ActionBackup, Memo1);
    } catch (const EFBServiceError& e) {
        if (aside.isEmpty())
            throw;
        QFile::remove(aside);
        // The user knows the file by the name given, not the aside one.
        throw EFBServiceError(e.message().replace(aside, File));
    } catch (...) {
        if (!aside.isEmpty())
            QFile::remove(aside);
        throw;
    }
    if (aside.isEmpty())
        return lines;
    if (lines <= 0) {
        QFile::remove(aside);
        return lines;
    }

    // The check: the file the server says it wrote is there, whole.
    const QFileInfo written(aside);
    if (!written.exists())
        throw EFBServiceError(NotFoundText.arg(aside, File));
    const qint64 told = bytesWritten(before);
    if (!written.isFile() || written.size() <= 0 || (told >= 0 && written.size() != told)) {
        QFile::remove(aside);
        throw EFBServiceError(AsideNotWholeText.arg(File).arg(written.size()).arg(told));
    }
    if (::rename(QFile::encodeName(aside).constData(), QFile::encodeName(File).constData()) != 0) {
        const int error = errno;
        QFile::remove(aside);
        throw EFBServiceError(RenameFailedText + File + QStringLiteral(": ") + qt_error_string(error));
    }
    return lines;
}

qint64 TfmBackupDatabase::bytesWritten(int FromBlock) const
{
    // The service's last line tells the size of the file it closed:
    // "closing file, committing, and finishing. 123456 bytes written".
    static const QRegularExpression bytes(QStringLiteral("([0-9]+) bytes written"));
    qint64 told = -1;
    const QTextDocument* document = Memo1->document();
    for (QTextBlock b = document->findBlockByNumber(std::max(0, FromBlock - 1)); b.isValid(); b = b.next()) {
        const QRegularExpressionMatch m = bytes.match(b.text());
        if (m.hasMatch())
            told = m.captured(1).toLongLong();
    }
    return told;
}

bool TfmBackupDatabase::backupAttachments(const QString& Host, bool Remote, bool FilesHere, const QString& MainFile)
{
    // The yearly databases that hold the documents' bytes, as the documents
    // name them; they live in the folder of the attachments base name.
    QStringList names;
    try {
        FbQuery q(dmData->IBConnection1, dmData->SQLTransaction1);
        names = ServiceLog::AttachmentDatabases(q);
    } catch (const std::exception& e) {
        log(AttachmentListFailedLine + ExceptionText(e));
        return false;
    }
    if (names.isEmpty())
        return true;

    const QString baseName = dmData->AttachmentBaseName();
    QString host = Host, folder = baseName;
    if (FbConnection::isRemoteName(baseName))
        SplitDatabase(baseName, host, folder);
    folder = folder.left(std::max(folder.lastIndexOf(QLatin1Char('/')), folder.lastIndexOf(QLatin1Char('\\'))) + 1);
    if (host.compare(Host, Qt::CaseInsensitive) != 0) {
        log(AttachmentOtherHostLine.arg(host, names.join(QStringLiteral(", "))));
        return false;
    }

    bool all = true;
    for (const QString& name : std::as_const(names)) {
        const QString file = ServiceLog::AttachmentsBackupFile(MainFile, name);
        log(AttachmentsLine.arg(folder + name, file));
        try {
            if (backupOne(Host, Remote, FilesHere, folder + name, file) <= 0)
                throw EFBServiceError(FailedText);
        } catch (const std::exception& e) {
            log(AttachmentFailedLine.arg(folder + name, file, ServiceLog::BackupFailureText(e, file)));
            all = false;
        }
    }
    return all;
}
