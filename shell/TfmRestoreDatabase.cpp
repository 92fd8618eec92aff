#include "TfmRestoreDatabase.h"

#include "AppPaths.h"
#include "ConnFile.h"
#include "ErrorText.h"
#include "IniFile.h"
#include "Prompts.h"
#include "TFirebirdServices.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

TfmRestoreDatabase* fmRestoreDatabase = nullptr;

namespace {

const QString DoneText = QStringLiteral("تم إسترجاع قاعدة البيانات");
const QString FailedText = QStringLiteral("لم يتم إسترجاع قاعدة البيانات");
const QString ReplaceQuestion = QStringLiteral("سيتم استبدال قاعدة البيانات التالية بالنسخة اﻹحتياطية %1:\n%2\nهل تريد اﻹستمرار؟");
const QString WrongPasswordText = QStringLiteral("كلمة المرور غير صحيحة");

// A restore's log holds its own first line; fewer than this many lines in
// all means the server did not restore.
constexpr int MinimumLogLines = 6;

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

// The password of the saved database login; empty when there is none.
QString savedPassword()
{
    if (!HasConnFile())
        return QString();
    try {
        QString user, password;
        SplitConnText(ReadConnFile(), user, password);
        return password;
    } catch (const std::exception&) {
        return QString();
    }
}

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
    edBackup = edit(this, QStringLiteral("edBackup"));
    for (QLineEdit* e : {edHost, edDatabase, edBackup})
        e->setLayoutDirection(Qt::LeftToRight);
    form->addRow(QStringLiteral("المخدم"), edHost);
    form->addRow(QStringLiteral("قاعدة البيانات"), edDatabase);
    form->addRow(QStringLiteral("المستخدم"), edUser);
    form->addRow(QStringLiteral("كلمة المرور"), edPassword);
    form->addRow(QStringLiteral("النسخة اﻹحتياطية"), edBackup);
    outer->addLayout(form);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setLayoutDirection(Qt::LeftToRight);
    outer->addWidget(Memo1, 1);

    auto* buttons = new QHBoxLayout;
    bbRestore = new QPushButton(QStringLiteral("إسترجاع"), this);
    bbRestore->setObjectName(QStringLiteral("bbRestore"));
    BitBtn1 = new QPushButton(QStringLiteral("إلغاء"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    buttons->addStretch(1);
    buttons->addWidget(bbRestore);
    buttons->addWidget(BitBtn1);
    outer->addLayout(buttons);

    connect(bbRestore, &QPushButton::clicked, this, &TfmRestoreDatabase::bbRestoreClick);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
}

TfmRestoreDatabase::~TfmRestoreDatabase()
{
    if (fmRestoreDatabase == this)
        fmRestoreDatabase = nullptr;
}

void TfmRestoreDatabase::log(const QString& Line)
{
    Memo1->appendPlainText(Line);
}

void TfmRestoreDatabase::setLogColour(const QColor& Colour)
{
    QPalette pal = Memo1->palette();
    pal.setColor(QPalette::Text, Colour);
    Memo1->setPalette(pal);
}

bool TfmRestoreDatabase::confirmed(bool Embedded)
{
    // The embedded engine takes any password: the saved one proves the user.
    if (Embedded) {
        const QString saved = savedPassword();
        if (saved.isEmpty() || edPassword->text() != saved) {
            prompts().message(this, windowTitle(), WrongPasswordText, Prompts::Icon::Warning);
            return false;
        }
    }
    const QString host = edHost->text().trimmed();
    const QString target = (host.isEmpty() ? QString() : host + QLatin1Char(':')) + edDatabase->text().trimmed();
    return prompts().question(this, windowTitle(), ReplaceQuestion.arg(edBackup->text().trimmed(), target));
}

void TfmRestoreDatabase::bbRestoreClick()
{
    const bool embedded = embeddedInstallation();
    if (!confirmed(embedded))
        return;

    std::unique_ptr<TFirebirdServices> services;
    try {
        services = std::make_unique<TFirebirdServices>();
        services->Verbose = true;
        services->SetHostName(edHost->text());
        // On a server installation the server on this computer runs the
        // restore and checks the typed account.
        services->LocalServer = !embedded;
        services->SetDatabaseName(edDatabase->text());
        services->SetUserName(edUser->text());
        services->SetPassword(edPassword->text());
        services->SetBackupFile(edBackup->text().trimmed());
        setLogColour(Qt::black);
        Memo1->clear();

        try {
            services->Attach();
            log(QStringLiteral("Service attached"));
            services->Restore();
            QString line;
            while (services->GetNextLine(line)) {
                log(line);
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
        if (Memo1->blockCount() < MinimumLogLines)
            prompts().message(this, windowTitle(), FailedText, Prompts::Icon::Critical);
        else
            prompts().message(this, windowTitle(), DoneText, Prompts::Icon::Information);
    } catch (const std::exception& e) {
        log(ExceptionText(e));
        setLogColour(Qt::red);
    }
}
