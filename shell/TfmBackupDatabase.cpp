#include "TfmBackupDatabase.h"

#include "ErrorText.h"
#include "FbConnection.h"
#include "Prompts.h"
#include "SchemaUpgrade.h"
#include "TFirebirdServices.h"
#include "TdmData.h"
#include "TfmMain.h"

#include <QApplication>
#include <QDateTime>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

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

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setLayoutDirection(Qt::LeftToRight);
    outer->addWidget(Memo1, 1);

    auto* buttons = new QHBoxLayout;
    bbBackup = new QPushButton(QStringLiteral("نسخ"), this);
    bbBackup->setObjectName(QStringLiteral("bbBackup"));
    BitBtn1 = new QPushButton(QStringLiteral("إغلاق"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    buttons->addStretch(1);
    buttons->addWidget(bbBackup);
    buttons->addWidget(BitBtn1);
    outer->addLayout(buttons);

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
    if (!file.contains(QLatin1Char('.')))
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
    setLogColour(Qt::black);
    laDatabase->setText(DatabaseName);
    edBackup->setText(DefaultBackupName(DatabaseName, QDate::currentDate()));
}

void TfmBackupDatabase::log(const QString& Line)
{
    Memo1->appendPlainText(Line);
}

void TfmBackupDatabase::setLogColour(const QColor& Colour)
{
    QPalette pal = Memo1->palette();
    pal.setColor(QPalette::Text, Colour);
    Memo1->setPalette(pal);
}

void TfmBackupDatabase::bbBackupClick()
{
    ReopenMain reopen;
    Memo1->clear();
    setLogColour(Qt::black);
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

    std::unique_ptr<TFirebirdServices> services;
    try {
        QString host, database;
        SplitDatabase(laDatabase->text(), host, database);
        const QString file = BackupTarget(edBackup->text(), database,
                                          IsAlias(database) ? GetDatabaseFileName() : QString());

        services = std::make_unique<TFirebirdServices>();
        services->Verbose = true;
        services->SetHostName(host);
        // On a server installation the server itself runs the backup and
        // checks the login, also on this computer.
        services->LocalServer = !(fmMain && fmMain->Embedded);
        services->SetDatabaseName(database);
        services->SetUserName(dmData->IBConnection1->userName());
        services->SetPassword(dmData->IBConnection1->password());
        services->SetBackupFile(file.trimmed());

        setLogColour(Qt::black);
        log(QStringLiteral("Host: ") + host);
        log(QStringLiteral("Backup file: ") + file);

        // Done only when the server's output ended without an error (a
        // failure raises from the line query) after lines of its own.
        int serviceLines = 0;
        try {
            services->Attach();
            services->Backup();
            QString line;
            while (services->GetNextLine(line)) {
                log(line);
                ++serviceLines;
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            }
        } catch (...) {
            try {
                services->Detach();
            } catch (...) {
                // The first failure is the one to show.
            }
            throw;
        }
        services->Detach();
        if (serviceLines > 0)
            prompts().message(this, windowTitle(), DoneText, Prompts::Icon::Information);
        else
            prompts().message(this, windowTitle(), FailedText, Prompts::Icon::Critical);
    } catch (const std::exception& e) {
        log(ExceptionText(e));
        setLogColour(Qt::red);
    }
}
