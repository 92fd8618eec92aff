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
#include "ServiceLog.h"
#include "TAttachment.h"
#include "TFirebirdServices.h"

#include <QFileInfo>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QThread>
#include <QVBoxLayout>

#include <memory>


TfmRestoreDatabase* fmRestoreDatabase = nullptr;

namespace {

const QString DoneText = QStringLiteral("تم إسترجاع قاعدة البيانات");
const QString FailedText = QStringLiteral("لم يتم إسترجاع قاعدة البيانات");
const QString AttachmentsFailedText = QStringLiteral("لم يتم إسترجاع بعض قواعد بيانات المرفقات، راجع السجل");
// The names stand in isolates of their own, so that their slashes and colons
// keep their order inside the Arabic text.
const QString ReplaceQuestion = QStringLiteral(
    "سيتم استبدال قاعدة البيانات:\n\u2066%1\u2069\nبالنسخة اﻹحتياطية:\n\u2066%2\u2069\nهل تريد اﻹستمرار؟");
const QString WrongPasswordText = QStringLiteral("كلمة المرور غير صحيحة");
const QString EmptyPasswordText = QStringLiteral("الرجاء إدخال كلمة مرور قاعدة البيانات");

// The log's phases.
const QString ProofLine = QStringLiteral("التحقق من النسخة اﻹحتياطية بإسترجاعها إلى قاعدة بيانات مؤقتة: ");
const QString ProofDoneLine = QStringLiteral("النسخة اﻹحتياطية سليمة، تم حذف قاعدة البيانات المؤقتة");
const QString ReplaceLine = QStringLiteral("إستبدال قاعدة البيانات بالنسخة اﻹحتياطية: ");
const QString NewLine = QStringLiteral("إسترجاع النسخة اﻹحتياطية إلى قاعدة بيانات جديدة: ");
const QString CheckLine = QStringLiteral("فحص قاعدة البيانات المسترجعة: ");
const QString AttachmentsLine = QStringLiteral("إسترجاع قاعدة بيانات المرفقات %1 من الملف: %2");
const QString AttachmentFailedLine = QStringLiteral("لم يتم إسترجاع قاعدة بيانات المرفقات %1 من الملف %2: %3");
const QString UntouchedLine = QStringLiteral("لم يتم تغيير قاعدة البيانات: ");
const QString ScratchLeftLine = QStringLiteral("تعذر حذف قاعدة البيانات المؤقتة: ");
const QString NotWholeText = QStringLiteral(
    "النسخة اﻹحتياطية غير مكتملة أو تالفة: لم يكتمل إسترجاعها");
const QString NotOursText = QStringLiteral("النسخة اﻹحتياطية ليست لقاعدة بيانات البرنامج");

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

bool isLocalHost(const QString& Host)
{
    const QString h = Host.trimmed();
    return h.isEmpty() || h.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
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
    // the database is not whole, or when it lacks one of Tables.
    void restore(const QString& Backup, const QString& Database, bool Replace, const QStringList& Tables)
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
            throw FbError(NotWholeText);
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
        c->close();
    }

    // Drops Database as far as it exists; true when it is gone. A service
    // that has just failed may hold it for a moment while it ends: a few
    // more tries then.
    bool drop(const QString& Database) const
    {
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

    // The whole safe restore of Backup over Database (see the class).
    void run(const QString& Backup, const QString& Database, const QStringList& Tables)
    {
        QString serverFile;
        if (!exists(Database, serverFile)) {
            m_memo->appendPlainText(NewLine + Database);
            try {
                restore(Backup, Database, false, Tables);
            } catch (...) {
                drop(Database);
                throw;
            }
            return;
        }

        const qsizetype cut = std::max(serverFile.lastIndexOf(QLatin1Char('/')),
                                       serverFile.lastIndexOf(QLatin1Char('\\'))) + 1;
        QString stem = serverFile.mid(cut);
        const qsizetype point = stem.lastIndexOf(QLatin1Char('.'));
        if (point > 0)
            stem.truncate(point);
        const QString scratch = serverFile.left(cut) + stem + QStringLiteral("-restore-")
                                + QString::number(QRandomGenerator::global()->generate(), 16)
                                + QStringLiteral(".fdb");
        m_memo->appendPlainText(ProofLine + scratch);
        try {
            restore(Backup, scratch, false, Tables);
        } catch (...) {
            if (!drop(scratch))
                m_memo->appendPlainText(ScratchLeftLine + scratch);
            throw;
        }
        if (!drop(scratch))
            m_memo->appendPlainText(ScratchLeftLine + scratch);
        m_memo->appendPlainText(ProofDoneLine);

        m_memo->appendPlainText(ReplaceLine + Database);
        Replacing = true;
        restore(Backup, Database, true, Tables);
    }

    // The attachments databases that the restored database's documents name,
    // each restored safely from its backup beside Backup into the folder of
    // the attachments base name of the restored settings. Failures are
    // written to the log by name; false when there was one.
    bool restoreAttachments(const QString& Backup, const QString& Database)
    {
        QStringList names;
        QString baseName;
        try {
            auto c = connect(Database);
            FbQuery q(c.get(), QStringLiteral(
                "select distinct AttachmentDatabase from Documents where AttachmentDatabase is not null"));
            q.open();
            for (q.first(); !q.eof(); q.next())
                names << q.field(0).asString().trimmed();
            q.close();
            FbQuery p(c.get(), QStringLiteral("select first 1 ParamList from Config"));
            p.open();
            if (!p.isEmpty())
                baseName = ParamList::fromCommaText(p.field(0).asString())
                               .value(QStringLiteral("AttachmentBaseName")).trimmed();
            p.close();
            c->transaction()->rollback();
            c->close();
        } catch (const std::exception&) {
            // A database of a release without documents: nothing to bring.
            return true;
        }
        if (baseName.isEmpty())
            baseName = GetAttachmentsBaseName(Database);
        QString host, folder;
        ServiceLog::SplitDatabase(baseName, host, folder);
        folder = folder.left(std::max(folder.lastIndexOf(QLatin1Char('/')), folder.lastIndexOf(QLatin1Char('\\'))) + 1);

        bool all = true;
        for (const QString& name : std::as_const(names)) {
            if (!TAttachment::IsBareFileName(name))
                continue;
            const QString backup = ServiceLog::AttachmentsBackupFile(Backup, name);
            m_memo->appendPlainText(AttachmentsLine.arg(name, backup));
            try {
                run(backup, folder + name, {QStringLiteral("ATTACHMENTS")});
            } catch (const std::exception& e) {
                m_memo->appendPlainText(AttachmentFailedLine.arg(name, backup, ExceptionText(e)));
                all = false;
            }
        }
        return all;
    }

    // The target itself was being replaced when the run failed.
    bool Replacing = false;

private:
    QPlainTextEdit* m_memo;
    bool m_embedded;
    QString m_host, m_user, m_password;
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
    // A server checks the password of its account: an empty one is no proof.
    if (!embedded && edPassword->text().isEmpty()) {
        prompts().message(this, windowTitle(), EmptyPasswordText, Prompts::Icon::Warning);
        return;
    }
    if (!confirmed(embedded))
        return;

    ServiceLog::setColour(Memo1, Qt::black);
    Memo1->clear();
    const QString database = edDatabase->text().trimmed();
    const QString backup = edBackup->text().trimmed();
    SafeRestore restore(Memo1, embedded, edHost->text(), edUser->text(), edPassword->text());

    // Nothing is restored before the account is proven (the attachment that
    // looks for the target checks it): a refusal here is the red log alone.
    QString serverFile;
    try {
        restore.exists(database, serverFile);
    } catch (const std::exception& e) {
        Memo1->appendPlainText(ExceptionText(e));
        ServiceLog::setColour(Memo1, Qt::red);
        return;
    }

    try {
        restore.run(backup, database, {QStringLiteral("ACCOUNTS"), QStringLiteral("TRANS"), QStringLiteral("USERS")});
    } catch (const std::exception& e) {
        Memo1->appendPlainText(ExceptionText(e));
        if (!restore.Replacing)
            Memo1->appendPlainText(UntouchedLine + database);
        ServiceLog::setColour(Memo1, Qt::red);
        prompts().message(this, windowTitle(), FailedText, Prompts::Icon::Critical);
        return;
    }
    if (restore.restoreAttachments(backup, database))
        prompts().message(this, windowTitle(), DoneText, Prompts::Icon::Information);
    else
        prompts().message(this, windowTitle(), DoneText + QLatin1Char('\n') + AttachmentsFailedText,
                          Prompts::Icon::Warning);
}
