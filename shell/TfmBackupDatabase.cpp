#include "TfmBackupDatabase.h"

#include "ErrorText.h"
#include "FbConnection.h"
#include "Prompts.h"
#include "SchemaUpgrade.h"
#include "ServiceLog.h"
#include "TFirebirdServices.h"
#include "TdmData.h"
#include "TfmMain.h"

#include <QApplication>
#include <QDateTime>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>


TfmBackupDatabase* fmBackupDatabase = nullptr;

namespace {

const QString DoneText = QStringLiteral("تم نسخ قاعدة البيانات");
const QString FailedText = QStringLiteral("لم يتم نسخ قاعدة البيانات");
const char* const WeekDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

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
    return name + QLatin1Char('-') + QString::fromLatin1(WeekDays[Day.dayOfWeek() % 7]);
}

void TfmBackupDatabase::SplitDatabase(const QString& DatabaseName, QString& Host, QString& Database)
{
    const QString text = DatabaseName.trimmed();
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon < 2) {
        Host = QStringLiteral("localhost");
        Database = text;
        return;
    }
    Host = text.left(colon).trimmed();
    Database = text.mid(colon + 1).trimmed();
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
    ReopenMain reopen;
    Memo1->clear();
    ServiceLog::setColour(Memo1, Qt::black);
    log(QStringLiteral("Backup operation started at: ")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));

    // Repairs of old journal data and the schema pass; their failures go to
    // the program's handler.
    log(QString::number(FillMissingTransTitles()) + QStringLiteral(" TransTitles inserted"));
    log(QString::number(FillMissingTransValues()) + QStringLiteral(" TransValues updated"));
    log(QString::number(FillMissingTitleTimes()) + QStringLiteral(" TransTime updated"));
    log(QString::number(FillMissingTitleUserIDs()) + QStringLiteral(" UserID updated"));
    log(QString::number(FillMissingTransTypes()) + QStringLiteral(" TransType updated"));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    FillMissingGroupIDs();
    FillMissingChequeNums();
    dmData->IBConnection1->close();
    dmData->IBConnection1->open();
    TfmMain::SchemaUpgrade(fmMain ? fmMain->UserName : QString());

    try {
        QString host, database;
        SplitDatabase(laDatabase->text(), host, database);
        const QString file = BackupTarget(edBackup->text(), database,
                                          IsAlias(database) ? GetDatabaseFileName() : QString());

        TFirebirdServices services;
        services.Verbose = true;
        services.SetHostName(host);
        // A database named with its host is a server's: that server runs the
        // backup and checks the login, also on this computer. A plain path is
        // the embedded engine's, which serves "service_mgr" itself.
        services.LocalServer = FbConnection::isRemoteName(laDatabase->text().trimmed());
        services.SetDatabaseName(database);
        services.SetUserName(dmData->IBConnection1->userName());
        services.SetPassword(dmData->IBConnection1->password());
        services.SetBackupFile(file.trimmed());

        ServiceLog::setColour(Memo1, Qt::black);
        log(QStringLiteral("Host: ") + host);
        log(QStringLiteral("Backup file: ") + file);

        // Done only when the server's output ended without an error (a
        // failure raises from the line query) after lines of its own.
        const int serviceLines = ServiceLog::run(services, TFirebirdServices::ActionBackup, Memo1);
        if (serviceLines > 0)
            prompts().message(this, windowTitle(), DoneText, Prompts::Icon::Information);
        else
            prompts().message(this, windowTitle(), FailedText, Prompts::Icon::Critical);
    } catch (const std::exception& e) {
        log(ExceptionText(e));
        ServiceLog::setColour(Memo1, Qt::red);
    }
}
