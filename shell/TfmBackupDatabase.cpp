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
const QString AsideKeptLine = QStringLiteral("النسخة اﻹحتياطية محفوظة على المخدم بالإسم: ");
const QString RenameFailedText = QStringLiteral("تعذر وضع النسخة اﻹحتياطية الجديدة مكان الملف: ");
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

    try {
        QString host, database;
        SplitDatabase(laDatabase->text(), host, database);
        const QString file = BackupTarget(edBackup->text(), database,
                                          IsAlias(database) ? GetDatabaseFileName() : QString());
        // A database named with its host is a server's: that server runs the
        // backup and checks the login, also on this computer. A plain path is
        // the embedded engine's, which serves "service_mgr" itself.
        const bool remote = FbConnection::isRemoteName(laDatabase->text().trimmed());

        ServiceLog::setColour(Memo1, Qt::black);
        log(ServiceLine);
        log(QStringLiteral("Host: ") + host);
        log(QStringLiteral("Backup file: ") + file);

        // Done only when the server's output ended without an error (a
        // failure raises from the line query) after lines of its own.
        const int serviceLines = backupOne(host, remote, database, file.trimmed());
        if (serviceLines <= 0) {
            prompts().message(this, windowTitle(), FailedText, Prompts::Icon::Critical);
            return;
        }
        if (backupAttachments(host, remote, file.trimmed()))
            prompts().message(this, windowTitle(), DoneText, Prompts::Icon::Information);
        else
            prompts().message(this, windowTitle(), DoneText + QLatin1Char('\n') + AttachmentsFailedText,
                              Prompts::Icon::Warning);
    } catch (const std::exception& e) {
        log(ExceptionText(e));
        ServiceLog::setColour(Memo1, Qt::red);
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
        if (!e.Named)
            removable += e.Lines;
        log(EntryWithoutTitleLine.arg(e.EntryID)
                .arg(e.Lines)
                .arg(Money::PlainUnits(e.Debit, decimals), Money::PlainUnits(e.Credit, decimals))
            + (e.Named ? NamedEntryPart : QString()));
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

int TfmBackupDatabase::backupOne(const QString& Host, bool Remote, const QString& Database, const QString& File)
{
    // Where the file's folder is this computer's, the server writes the
    // backup beside it under a name of its own, which takes the place of
    // the older backup of that name only once the service has ended without
    // an error: a full disk leaves last week's backup whole. Elsewhere the
    // server writes the file itself.
    QString aside;
    const QFileInfo target(File);
    if (QDir::isAbsolutePath(File) && target.absoluteDir().exists() && QFileInfo(target.absolutePath()).isWritable())
        aside = target.absolutePath() + QStringLiteral("/.") + target.fileName() + QLatin1Char('.')
                + QString::number(QRandomGenerator::global()->generate(), 16) + QStringLiteral(".part");

    TFirebirdServices services;
    services.Verbose = true;
    services.SetHostName(Host);
    services.LocalServer = Remote;
    services.SetDatabaseName(Database);
    services.SetUserName(dmData->IBConnection1->userName());
    services.SetPassword(dmData->IBConnection1->password());
    services.SetBackupFile(aside.isEmpty() ? File : aside);
    int lines = 0;
    try {
        lines = ServiceLog::run(services, TFirebirdServices::ActionBackup, Memo1);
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
    // A server elsewhere that has a folder of the same name: its file stays
    // under the name it was written to, and the log says so.
    if (!QFileInfo::exists(aside)) {
        log(AsideKeptLine + aside);
        return lines;
    }
    if (::rename(QFile::encodeName(aside).constData(), QFile::encodeName(File).constData()) != 0) {
        const int error = errno;
        QFile::remove(aside);
        throw EFBServiceError(RenameFailedText + File + QStringLiteral(": ") + qt_error_string(error));
    }
    return lines;
}

bool TfmBackupDatabase::backupAttachments(const QString& Host, bool Remote, const QString& MainFile)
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
            if (backupOne(Host, Remote, folder + name, file) <= 0)
                throw EFBServiceError(FailedText);
        } catch (const std::exception& e) {
            log(AttachmentFailedLine.arg(folder + name, file, ExceptionText(e)));
            all = false;
        }
    }
    return all;
}
