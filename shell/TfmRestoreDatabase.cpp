#include "TfmRestoreDatabase.h"

#include "AppPaths.h"
#include "ConnFile.h"
#include "ErrorText.h"
#include "IniFile.h"
#include "Prompts.h"
#include "ServiceLog.h"
#include "TFirebirdServices.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>


TfmRestoreDatabase* fmRestoreDatabase = nullptr;

namespace {

const QString DoneText = QStringLiteral("تم إسترجاع قاعدة البيانات");
const QString FailedText = QStringLiteral("لم يتم إسترجاع قاعدة البيانات");
// The names stand in isolates of their own, so that their slashes and colons
// keep their order inside the Arabic text.
const QString ReplaceQuestion = QStringLiteral(
    "سيتم استبدال قاعدة البيانات:\n\u2066%1\u2069\nبالنسخة اﻹحتياطية:\n\u2066%2\u2069\nهل تريد اﻹستمرار؟");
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

bool TfmRestoreDatabase::confirmed(bool Embedded)
{
    // The embedded engine takes any password: the saved one proves the user.
    if (Embedded) {
        QString saved;
        if (!savedPassword(saved) || edPassword->text() != saved) {
            prompts().message(this, windowTitle(), WrongPasswordText, Prompts::Icon::Warning);
            return false;
        }
    }
    const QString host = edHost->text().trimmed();
    const QString target = (host.isEmpty() ? QString() : host + QLatin1Char(':')) + edDatabase->text().trimmed();
    return prompts().question(this, windowTitle(), ReplaceQuestion.arg(target, edBackup->text().trimmed()));
}

void TfmRestoreDatabase::bbRestoreClick()
{
    const bool embedded = embeddedInstallation();
    if (!confirmed(embedded))
        return;

    try {
        TFirebirdServices services;
        services.Verbose = true;
        services.SetHostName(edHost->text());
        // On a server installation the server on this computer runs the
        // restore and checks the typed account.
        services.LocalServer = !embedded;
        services.SetDatabaseName(edDatabase->text());
        services.SetUserName(edUser->text());
        services.SetPassword(edPassword->text());
        services.SetBackupFile(edBackup->text().trimmed());
        ServiceLog::setColour(Memo1, Qt::black);
        Memo1->clear();

        ServiceLog::run(services, TFirebirdServices::ActionRestore, Memo1, QStringLiteral("Service attached"));
        if (Memo1->blockCount() < MinimumLogLines)
            prompts().message(this, windowTitle(), FailedText, Prompts::Icon::Critical);
        else
            prompts().message(this, windowTitle(), DoneText, Prompts::Icon::Information);
    } catch (const std::exception& e) {
        Memo1->appendPlainText(ExceptionText(e));
        ServiceLog::setColour(Memo1, Qt::red);
    }
}
