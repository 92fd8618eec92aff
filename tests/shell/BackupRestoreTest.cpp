// Backup and restore through the service manager: the backup dialog from the
// main window's button (repairs, schema pass, the server's log under Arabic
// phase lines, the attachments databases beside the backup), the restore
// dialog's proof and the question that follows it, and a round trip that keeps every row and the
// trial balance; a truncated or damaged backup never touches the database it
// would replace; failures end in the red log, never in a success box; the
// right and the password are looked at where the work is done. Each runs on
// the embedded engine and, where one is configured, on the server.

#include "TfmBackupDatabase.h"
#include "TfmRestoreDatabase.h"

#include "ServiceLog.h"
#include "TFirebirdServices.h"
#include "FbError.h"

#include "AppPaths.h"
#include "AppTest.h"
#include "ConnFile.h"
#include "FbConnection.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "Formatting.h"
#include "FullDisk.h"
#include "IniFile.h"
#include "LinesWithoutTitle.h"
#include "PostingOptions.h"
#include "ScriptedPrompts.h"
#include "TdmData.h"
#include "TfmMain.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QProcess>
#include <QTextBlock>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QToolButton>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <utility>

namespace {

using Mode = TestDatabase::Mode;
using testdb::exec;
using testdb::rows;
using testdb::scalar;

const QString BackupDone = QStringLiteral("تم نسخ قاعدة البيانات");
const QString BackupFailed = QStringLiteral("لم يتم نسخ قاعدة البيانات");
const QString RestoreDone = QStringLiteral("تم إسترجاع قاعدة البيانات");
const QString RestoreFailed = QStringLiteral("لم يتم إسترجاع قاعدة البيانات");
// The day names the program installs, Sunday first.
const QStringList DayNames = {QStringLiteral("اﻷحد"), QStringLiteral("اﻹثنين"), QStringLiteral("الثلاثاء"),
                              QStringLiteral("اﻷربعاء"), QStringLiteral("الخميس"), QStringLiteral("الجمعة"),
                              QStringLiteral("السبت")};

// Row counts of every table and the trial balance (per account: debit and
// credit sums) of a database.
QStringList contents(FbConnection* c)
{
    QStringList lines;
    const QStringList tables = rows(c, QStringLiteral(
        "select trim(rdb$relation_name) from rdb$relations where coalesce(rdb$system_flag, 0) = 0 "
        "and rdb$view_blr is null order by 1"));
    for (const QString& table : tables)
        lines << table + QLatin1Char('=')
                     + scalar(c, QStringLiteral("select count(*) from \"%1\"").arg(table)).toString();
    lines << rows(c, QStringLiteral("select AccountID, sum(Debit), sum(Credit) from Trans "
                                    "group by AccountID order by AccountID"));
    return lines;
}

QStringList logLines(QPlainTextEdit* memo)
{
    return memo->toPlainText().split(QLatin1Char('\n'));
}

bool logIsRed(QPlainTextEdit* memo)
{
    return memo->palette().color(QPalette::Text) == QColor(Qt::red);
}

// This program's working folder is Folder while it lives.
class WorkingFolder
{
public:
    explicit WorkingFolder(const QString& Folder) : m_old(QDir::currentPath()) { QDir::setCurrent(Folder); }
    ~WorkingFolder() { QDir::setCurrent(m_old); }

private:
    QString m_old;
};

// While it lives, this program sees an empty folder of its own at the path
// of Folder, where the server goes on seeing its own: as on a client whose
// disk has a folder of the same name as the server's. The test's thread
// gets a mount namespace of its own for it (root only: otherwise
// available() is false) and goes back to its first one afterwards.
class FolderOfTheSameName
{
public:
    explicit FolderOfTheSameName(const QString& Folder) : m_folder(QFile::encodeName(Folder))
    {
        m_old = ::open("/proc/self/ns/mnt", O_RDONLY | O_CLOEXEC);
        if (m_old < 0 || ::unshare(CLONE_NEWNS) != 0) {
            m_why = QStringLiteral("no mount namespace of its own: ") + QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        m_unshared = true;
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount(QFile::encodeName(m_own.path()).constData(), m_folder.constData(), nullptr, MS_BIND, nullptr)
                   != 0) {
            m_why = QStringLiteral("no folder can be mounted here: ") + QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        m_mounted = true;
    }
    ~FolderOfTheSameName()
    {
        if (m_mounted)
            ::umount2(m_folder.constData(), MNT_DETACH);
        if (m_unshared && ::setns(m_old, CLONE_NEWNS) != 0)
            ADD_FAILURE() << "the test's thread cannot go back to its mount namespace";
        if (m_old >= 0)
            ::close(m_old);
    }
    bool available() const { return m_mounted; }
    QString why() const { return m_why; }
    // What this program finds in its own folder, hidden files included.
    QStringList entries() const
    {
        return QDir(m_own.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

private:
    QByteArray m_folder;
    QTemporaryDir m_own;
    int m_old = -1;
    bool m_unshared = false;
    bool m_mounted = false;
    QString m_why;
};

class BackupRestoreTest : public AppTest, public ::testing::WithParamInterface<Mode>
{
protected:
    void SetUp() override
    {
        if (GetParam() == Mode::Server && !TestDatabase::serverAvailable()) {
            if (qEnvironmentVariableIntValue("ZELKAF_REQUIRE_SERVER"))
                ADD_FAILURE() << "server tests required but ZELKAF_TEST_SERVER is not set";
            GTEST_SKIP() << "no Firebird server configured for tests";
        }
        db = std::make_unique<TestDatabase>(GetParam());
        connection = db->connect();
        conn = connection.get();
        usePrivatePaths();
        embedded = GetParam() == Mode::Embedded;
        {
            IniFile ini(AppPaths::iniFile());
            ini.setValue(QStringLiteral("Settings"), QStringLiteral("Database"), db->databaseName());
            ini.setValue(QStringLiteral("Settings"), QStringLiteral("embedded"), embedded ? QStringLiteral("1")
                                                                                          : QStringLiteral("0"));
            ini.save();
        }
        WriteConnFile(db->userName() + QLatin1Char('\\') + db->password());

        // No Config row, as in a database whose settings were never saved:
        // the backup must not depend on the settings to find its engine.
        testdb::addRole(conn, QStringLiteral("admins"), QStringLiteral("sysadm"));
        testdb::addRole(conn, QStringLiteral("bookkeepers"), QStringLiteral("accadm,chqadm"));
        testdb::addUser(conn, 500, QStringLiteral("boss"), QStringLiteral("Boss"), QStringLiteral("admins"));
        testdb::addUser(conn, 501, QStringLiteral("clerk"), QStringLiteral("Clerk"), QStringLiteral("bookkeepers"));
        testdb::addAccount(conn, 9, 0, 2, QStringLiteral("1"), QStringLiteral("Assets"));
        testdb::addAccount(conn, 1, 9, 1, QStringLiteral("11"), QStringLiteral("الصندوق"));
        testdb::addAccount(conn, 2, 9, 1, QStringLiteral("12"), QStringLiteral("Bank"));
        testdb::addAccount(conn, 3, 9, 1, QStringLiteral("13"), QStringLiteral("Sales"));
        // A line that an older release wrote without its entry's header: the
        // backup's repairs give it one.
        exec(conn, QStringLiteral("insert into Trans (TransTime, AccountID, Debit, Credit, EntryID, Details, "
                                  "UserName, TransType) values ('2025-03-01 10:00:00', 3, 0, 0, 900, 'old', "
                                  "'boss', 1)"));
        conn->transaction()->commit();

        connectData();
        createSettingsWindows();
        fmBackupDatabase = new TfmBackupDatabase();
        fmRestoreDatabase = new TfmRestoreDatabase();
        loginAs(500, QStringLiteral("boss"), QStringLiteral("admins"));
        for (int i = 0; i < 5; ++i) {
            const int id = dmData->GetNewEntryID();
            const double amount = 10.25 * (i + 1);
            ASSERT_TRUE(dmData->AddTrans(1 + i % 2, id, 1, QStringLiteral("d"), 0, amount, QDateTime()));
            ASSERT_TRUE(dmData->AddTrans(3, id, 1, QStringLiteral("c"), amount, 0, QDateTime()));
            ASSERT_TRUE(dmData->AddTransTitle(id, -1, QStringLiteral("t"), 1, 0, amount, QDateTime(), QString()));
            ASSERT_TRUE(dmData->CheckEntry(id, true));
        }
    }

    void TearDown() override
    {
        ServiceLog::setThisComputerForTest({});
        delete fmBackupDatabase;
        delete fmRestoreDatabase;
        AppTest::TearDown();
    }

    // A path in the test's folder, which the server can write too.
    QString inFolder(const QString& name) const { return db->folder() + QLatin1Char('/') + name; }

    // The connection text of a database file beside the test's database.
    // The server as the tests name it ("host" or "host/port"), or this
    // computer for the embedded engine.
    QString host() const { return embedded ? QStringLiteral("localhost") : qEnvironmentVariable("ZELKAF_TEST_SERVER"); }

    QString connectionText(const QString& path) const
    {
        return embedded ? path : qEnvironmentVariable("ZELKAF_TEST_SERVER") + QLatin1Char(':') + path;
    }

    void backupTo(const QString& file)
    {
        fmBackupDatabase->Setup(dmData->ibcSuper->databaseName(), QString(), QString());
        fmBackupDatabase->edBackup->setText(file);
        fmBackupDatabase->bbBackupClick();
    }

    // The backup as a user makes it: the main window's button, the dialog's
    // own name, its button, its close button. The name it proposed.
    QString backupUnderTheDefaultName()
    {
        QString proposed;
        QTimer::singleShot(0, [&] {
            proposed = fmBackupDatabase->edBackup->text();
            fmBackupDatabase->bbBackup->click();
            fmBackupDatabase->BitBtn1->click();
        });
        fmMain->sbBackup->click();
        return proposed;
    }

    void fillRestore(const QString& backup, const QString& target)
    {
        fmRestoreDatabase->edHost->setText(host());
        fmRestoreDatabase->edDatabase->setText(target);
        fmRestoreDatabase->edUser->setText(db->userName());
        fmRestoreDatabase->edPassword->setText(db->password());
        fmRestoreDatabase->edBackup->setText(QLatin1Char(' ') + backup + QLatin1Char(' '));
    }

    // The scratch databases a restore left in the test's folder.
    QStringList scratchFiles() const
    {
        return QDir(db->folder()).entryList({QStringLiteral("*-restore-*")}, QDir::Files);
    }

    // A copy of a backup file in the test's folder, readable by the server.
    QString copyOf(const QByteArray& bytes, const QString& name) const
    {
        const QString path = inFolder(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                        | QFileDevice::ReadOther);
        return path;
    }

    // The database with nobody attached, as at the login form.
    void detachAll()
    {
        dmData->IBConnection1->close();
        dmData->ibcSuper->close();
        dmData->ibAttachments->close();
        conn->close();
    }

    ScopedScriptedPrompts prompts;
    bool embedded = true;
};

} // namespace

TEST(BackupNamesTest, DefaultNameHostAndTarget)
{
    const QDate monday(2026, 1, 5);
    EXPECT_EQ(TfmBackupDatabase::DefaultBackupName(QStringLiteral("localhost:/data/acc.fdb"), monday),
              QStringLiteral("acc-Mon"));
    EXPECT_EQ(TfmBackupDatabase::DefaultBackupName(QStringLiteral("C:\\data\\books.2026.fdb"), monday.addDays(-1)),
              QStringLiteral("books.2026-Sun"));
    EXPECT_EQ(TfmBackupDatabase::DefaultBackupName(QStringLiteral("server:accdb"), monday.addDays(5)),
              QStringLiteral("accdb-Sat"));
    EXPECT_EQ(TfmBackupDatabase::DefaultBackupName(QStringLiteral("/srv/main"), monday.addDays(2)),
              QStringLiteral("main-Wed"));
    // Once the program has installed its day names, they name the backups.
    SetDateNames({}, DayNames, QStringLiteral("yyyy-mm-dd"));
    EXPECT_EQ(TfmBackupDatabase::DefaultBackupName(QStringLiteral("localhost:/data/acc.fdb"), monday),
              QStringLiteral("acc-اﻹثنين"));
    EXPECT_EQ(TfmBackupDatabase::DefaultBackupName(QStringLiteral("server:accdb"), monday.addDays(5)),
              QStringLiteral("accdb-السبت"));
    SetDateNames({}, {}, QStringLiteral("yyyy-mm-dd"));

    struct Split {
        const char* text;
        const char* host;
        const char* database;
    };
    const Split splits[] = {
        {"localhost:/data/acc.fdb", "localhost", "/data/acc.fdb"},
        {" /data/acc.fdb ", "localhost", "/data/acc.fdb"},
        {"C:\\data\\acc.fdb", "localhost", "C:\\data\\acc.fdb"},
        {"server:accdb", "server", "accdb"},
        {"db1 : /x/acc.fdb", "db1", "/x/acc.fdb"},
    };
    for (const Split& s : splits) {
        QString host, database;
        TfmBackupDatabase::SplitDatabase(QString::fromLatin1(s.text), host, database);
        EXPECT_EQ(host, QString::fromLatin1(s.host)) << s.text;
        EXPECT_EQ(database, QString::fromLatin1(s.database)) << s.text;
    }

    EXPECT_EQ(TfmBackupDatabase::BackupTarget(QStringLiteral("acc-Mon"), QStringLiteral("/data/acc.fdb"), QString()),
              QStringLiteral("acc-Mon.bkp"));
    EXPECT_EQ(TfmBackupDatabase::BackupTarget(QStringLiteral("acc.fbk"), QStringLiteral("/data/acc.fdb"), QString()),
              QStringLiteral("acc.fbk"));
    EXPECT_EQ(TfmBackupDatabase::BackupTarget(QStringLiteral("/home/a.b/acc-Mon"), QStringLiteral("/data/acc.fdb"),
                                              QString()),
              QStringLiteral("/home/a.b/acc-Mon.bkp"));
    EXPECT_EQ(TfmBackupDatabase::BackupTarget(QStringLiteral("C:\\a.b\\acc.fbk"), QStringLiteral("/data/acc.fdb"), QString()),
              QStringLiteral("C:\\a.b\\acc.fbk"));
    EXPECT_EQ(TfmBackupDatabase::BackupTarget(QStringLiteral("accdb-Mon"), QStringLiteral("accdb"),
                                              QStringLiteral("/srv/db/acc.fdb")),
              QStringLiteral("/srv/db/accdb-Mon.bkp"));

    EXPECT_EQ(ServiceLog::AttachmentsBackupFile(QStringLiteral("/srv/acc-Mon.bkp"),
                                                QStringLiteral("accAttachments_2025.fdb")),
              QStringLiteral("/srv/acc-Mon-accAttachments_2025.bkp"));
    EXPECT_EQ(ServiceLog::AttachmentsBackupFile(QStringLiteral("/a.b/acc"), QStringLiteral("x_2026.fdb")),
              QStringLiteral("/a.b/acc-x_2026"));
}

// What the engine reports of a failed backup or restore reaches the user
// after a sentence in Arabic that says what happened to which file; the
// program's own Arabic refusals pass as they are. (The server's ending its
// own process on a damaged backup cannot be caused here without taking the
// test server down: its words are given.)
TEST(ServiceFailureTextTest, TheEnginesWordsFollowAReasonInArabic)
{
    const QString backup = QStringLiteral("/srv/acc-الخميس.bkp");
    const QString named = QChar(0x2066) + backup + QChar(0x2069);
    struct Case {
        const char* engine;
        bool restore;
        bool backupThere;
        QString sentence;
    };
    const Case cases[] = {
        {"Error: 335544726\nError reading data from the connection", true, true,
         QStringLiteral("انقطع الاتصال بمخدم قاعدة البيانات أثناء العملية")},
        {"Error: 336330798\nMalformed string", true, true,
         QStringLiteral("النسخة اﻹحتياطية تالفة أو غير مكتملة أو ليست نسخة إحتياطية لقاعدة بيانات:\n") + named},
        {"Error: 336330817\ncannot open backup file /srv/acc-الخميس.bkp", true, false,
         QStringLiteral("تعذر فتح ملف النسخة اﻹحتياطية، الملف غير موجود أو لا يسمح بقراءته:\n") + named},
        {"I/O error during \"open\" operation for file \"/srv/acc-restore-1f.fdb\"\nNo such file or directory", true, true,
         QStringLiteral("النسخة اﻹحتياطية تالفة أو غير مكتملة أو ليست نسخة إحتياطية لقاعدة بيانات:\n") + named},
        {"Error: 335544344\nfree disk space exhausted", false, false,
         QStringLiteral("لا توجد مساحة كافية على القرص لكتابة النسخة اﻹحتياطية:\n") + named},
        {"Error: 336330817\ncannot open backup file /srv/acc-الخميس.bkp", false, false,
         QStringLiteral("تعذر إنشاء ملف النسخة اﻹحتياطية:\n") + named},
        {"Error: 335544345\nlock time-out on wait transaction", false, false,
         QStringLiteral("تعذر نسخ قاعدة البيانات إلى الملف:\n") + named},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.engine);
        const EFBServiceError e(QString::fromUtf8(c.engine));
        const QString text = c.restore ? ServiceLog::RestoreFailureText(e, backup, c.backupThere)
                                       : ServiceLog::BackupFailureText(e, backup);
        EXPECT_TRUE(text.startsWith(c.sentence)) << text.toStdString();
        EXPECT_TRUE(text.endsWith(QLatin1Char('\n') + QString::fromUtf8(c.engine))) << text.toStdString();
    }
    const QString own = QStringLiteral("النسخة اﻹحتياطية ليست لقاعدة بيانات البرنامج");
    EXPECT_EQ(ServiceLog::RestoreFailureText(FbError(own), backup), own);
}

// From the main window's backup button to a restored copy that holds every
// row and the same trial balance.
TEST_P(BackupRestoreTest, BackupAndRestoreRoundTripTheData)
{
    // The default name ends in the Arabic name of today, and the server
    // writes a file of that name.
    const QString defaultName = QFileInfo(db->path()).completeBaseName() + QLatin1Char('-')
                                + DayNames.at(QDate::currentDate().dayOfWeek() % 7);
    const QString backup = inFolder(defaultName);
    QTimer::singleShot(0, [&] {
        // The dialog, filled by the button.
        EXPECT_TRUE(fmBackupDatabase->isVisible());
        EXPECT_EQ(fmBackupDatabase->laDatabase->text(), db->databaseName());
        EXPECT_EQ(fmBackupDatabase->edBackup->text(), defaultName);
        fmBackupDatabase->edBackup->setText(backup);
        fmBackupDatabase->bbBackup->click();
        fmBackupDatabase->BitBtn1->click();
    });
    ASSERT_TRUE(fmMain->sbBackup->isEnabled());
    fmMain->sbBackup->click();
    EXPECT_FALSE(fmBackupDatabase->isVisible());

    // Each phase under an Arabic line, the engine's own lines last.
    const QStringList log = logLines(fmBackupDatabase->Memo1);
    ASSERT_GT(log.size(), 16) << log.join('\n').toStdString();
    EXPECT_EQ(log[0], QStringLiteral("بدء النسخ اﻹحتياطي"));
    EXPECT_TRUE(log[1].startsWith(QStringLiteral("Backup operation started at: ")));
    EXPECT_EQ(log[2], QStringLiteral("إصلاح بيانات القيود القديمة"));
    EXPECT_EQ(log.mid(3, 5), QStringList({"1 TransTitles inserted", "1 TransValues updated", "0 TransTime updated",
                                          "0 UserID updated", "0 TransType updated"}));
    EXPECT_EQ(log[8], QStringLiteral("تحديث بنية قاعدة البيانات"));
    EXPECT_EQ(log[9], QStringLiteral("نسخ قاعدة البيانات بواسطة المخدم"));
    EXPECT_EQ(log[10], QStringLiteral("Host: ") + host());
    EXPECT_EQ(log[11], QStringLiteral("Backup file: ") + backup + QStringLiteral(".bkp"));
    EXPECT_TRUE(log[12].startsWith(QStringLiteral("gbak:"))) << log[12].toStdString();
    EXPECT_TRUE(log.last().contains(QStringLiteral("closing file")) || log.join(' ').contains("committing"))
        << log.last().toStdString();
    EXPECT_FALSE(logIsRed(fmBackupDatabase->Memo1));
    ASSERT_EQ(prompts->messages().size(), 1u);
    EXPECT_EQ(prompts->lastText(), BackupDone);
    EXPECT_TRUE(QFileInfo(backup + QStringLiteral(".bkp")).size() > 0);
    // The program goes on with its main connection.
    ASSERT_TRUE(dmData->IBConnection1->isOpen());
    EXPECT_TRUE(dmData->GetServerTime().isValid());

    conn->transaction()->commit();
    const QStringList original = contents(conn);

    // A new database: restored straight into its name.
    const QString restored = inFolder(QStringLiteral("restored.fdb"));
    fillRestore(backup + QStringLiteral(".bkp"), restored);
    prompts->answerQuestion(true);
    fmRestoreDatabase->bbRestore->click();
    const QStringList restoreLog = logLines(fmRestoreDatabase->Memo1);
    EXPECT_EQ(restoreLog.mid(0, 2),
              QStringList({QStringLiteral("إسترجاع النسخة اﻹحتياطية إلى قاعدة بيانات جديدة: ") + restored,
                           QStringLiteral("Service attached")}));
    EXPECT_TRUE(restoreLog.contains(QStringLiteral("فحص قاعدة البيانات المسترجعة: ") + restored));
    EXPECT_FALSE(logIsRed(fmRestoreDatabase->Memo1)) << restoreLog.join('\n').toStdString();
    EXPECT_EQ(prompts->lastText(), RestoreDone);
    // The question named the database that is replaced.
    const auto question = prompts->recorded().at(prompts->recorded().size() - 2);
    EXPECT_TRUE(question.text.contains(host() + QLatin1Char(':') + restored)) << question.text.toStdString();

    FbConnection copy;
    copy.setDatabaseName(connectionText(restored));
    copy.setUserName(db->userName());
    copy.setPassword(db->password());
    copy.open();
    EXPECT_EQ(contents(&copy), original);
    EXPECT_EQ(scalar(&copy, QStringLiteral("select AccountName from Accounts where AccountID = 1")).toString(),
              QStringLiteral("الصندوق"));
    copy.close();

    // A second restore replaces the copy, once the backup has proven whole
    // in a scratch database that is gone afterwards.
    exec(conn, QStringLiteral("delete from Trans where EntryID = 900"));
    conn->transaction()->commit();
    prompts->clear();
    prompts->answerQuestion(true);
    fmRestoreDatabase->bbRestore->click();
    EXPECT_EQ(prompts->lastText(), RestoreDone) << fmRestoreDatabase->Memo1->toPlainText().toStdString();
    const QStringList second = logLines(fmRestoreDatabase->Memo1);
    ASSERT_FALSE(second.isEmpty());
    EXPECT_TRUE(second.front().startsWith(
        QStringLiteral("التحقق من النسخة اﻹحتياطية بإسترجاعها إلى قاعدة بيانات مؤقتة: ")));
    // The folder is this computer's: the proven copy took the copy's place.
    EXPECT_TRUE(second.contains(QStringLiteral("وضع قاعدة البيانات المسترجعة مكان قاعدة البيانات: ") + restored))
        << second.join('\n').toStdString();
    EXPECT_TRUE(scratchFiles().isEmpty()) << scratchFiles().join(' ').toStdString();
    copy.open();
    EXPECT_EQ(contents(&copy), original);
    copy.close();
}

// A backup cut short or damaged, restored over the database in use (with
// nobody attached, as from the login form): the database stays exactly as it
// was, the scratch database is gone, and the failure is in the red log and
// a message.
TEST_P(BackupRestoreTest, TruncatedOrDamagedBackupLeavesTheDatabaseUnchanged)
{
    // This engine's server ends its own process now and then on such a file
    // (a cut one, and one whose middle is overwritten), taking every other
    // test's connections with it: the proof is tried on the embedded engine.
    if (!embedded)
        GTEST_SKIP() << "a damaged backup can end the test server's process";
    backupTo(inFolder(QStringLiteral("whole")));
    ASSERT_EQ(prompts->lastText(), BackupDone);
    QFile whole(inFolder(QStringLiteral("whole.bkp")));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    ASSERT_GT(bytes.size(), 4096);
    QByteArray damaged = bytes;
    // Four pages' worth overwritten from its middle. (Some other stretches,
    // such as the fifth that follows its first two fifths on this schema,
    // make this engine's restore fail hard in the process of an embedded
    // restore, as a cut within the rows does.)
    for (qsizetype i = damaged.size() / 2; i < damaged.size() / 2 + 4 * 4096; ++i)
        damaged[i] = 'Z';
    // Cut within the schema's records (just after the name of a table, which
    // the file gives before any row, wherever the routines' texts that come
    // before it put it): at its end the engine's restore asks for the next
    // volume, and is told there is none. (A file cut within the tables' rows
    // makes this engine's restore fail hard in the process of an embedded
    // restore.)
    const qsizetype tableName = bytes.indexOf("TRANSTITLES");
    ASSERT_GT(tableName, 0);
    const QString truncatedFile = copyOf(bytes.left(tableName + 16), QStringLiteral("truncated.bkp"));
    const QString damagedFile = copyOf(damaged, QStringLiteral("damaged.bkp"));
    // Cut within its header.
    const QString headerFile = copyOf(bytes.left(40), QStringLiteral("header.bkp"));

    conn->transaction()->commit();
    const QStringList before = contents(conn);
    detachAll();
    for (const QString& bad : {truncatedFile, damagedFile, headerFile}) {
        SCOPED_TRACE(bad.toStdString());
        prompts->clear();
        fillRestore(bad, db->path());
        // The backup fails its proof before the question could be asked.
        fmRestoreDatabase->bbRestore->click();
        const QString log = fmRestoreDatabase->Memo1->toPlainText();
        EXPECT_TRUE(logIsRed(fmRestoreDatabase->Memo1)) << log.toStdString();
        EXPECT_TRUE(log.endsWith(QStringLiteral("لم يتم تغيير قاعدة البيانات: ") + db->path())) << log.toStdString();
        ASSERT_EQ(prompts->messages().size(), 1u);
        EXPECT_TRUE(prompts->lastText().startsWith(RestoreFailed + QLatin1Char('\n'))) << prompts->lastText().toStdString();
        // Why, in Arabic first, naming the user's file, not the scratch copy
        // it was read into; the engine's words may follow.
        const QString reason = prompts->lastText().mid(RestoreFailed.size() + 1);
        EXPECT_TRUE(reason.startsWith(QStringLiteral("النسخة اﻹحتياطية ")) && reason.contains(
                        QStringLiteral(":\n\u2066") + bad + QChar(0x2069)))
            << reason.toStdString();
        EXPECT_FALSE(reason.contains(QStringLiteral("-restore-"))) << reason.toStdString();
        EXPECT_TRUE(scratchFiles().isEmpty()) << log.toStdString();

        conn->open();
        EXPECT_EQ(contents(conn), before);
        conn->transaction()->commit();
        conn->close();
    }
    conn->open();
}

// An account closed while it held a balance (an older release allowed it)
// is listed by the backup's repair with its balance, and left closed.
TEST_P(BackupRestoreTest, TheRepairListsClosedAccountsHoldingABalanceAndLeavesThem)
{
    dmData->Commit();
    exec(conn, QStringLiteral("update Trans set OpenAccountID = null where AccountID = 1"));
    exec(conn, QStringLiteral("update Accounts set Enabled = 0 where AccountID = 1"));
    conn->transaction()->commit();
    const QString balance = scalar(conn, QStringLiteral("select sum(Debit) - sum(Credit) from Trans where AccountID = 1"))
                                .toString();
    ASSERT_NE(balance.toDouble(), 0.0);

    backupTo(inFolder(QStringLiteral("closed.bkp")));
    const QStringList log = logLines(fmBackupDatabase->Memo1);
    const qsizetype at = log.indexOf(QStringLiteral("1 closed accounts hold a balance (left unchanged):"));
    ASSERT_GE(at, 0) << log.join('\n').toStdString();
    ASSERT_GT(log.size(), at + 1);
    EXPECT_TRUE(log[at + 1].startsWith(QStringLiteral("  11  الصندوق  "))) << log[at + 1].toStdString();
    EXPECT_EQ(log[at + 1].section(QStringLiteral("  "), -1).toDouble(), balance.toDouble());
    EXPECT_EQ(scalar(conn, QStringLiteral("select Enabled from Accounts where AccountID = 1")).toInt(), 0);
}

TEST_P(BackupRestoreTest, FailuresEndInTheRedLogNotInASuccessBox)
{
    // A backup into a folder that does not exist: the box says so in
    // Arabic, naming the file, before the engine's words.
    backupTo(inFolder(QStringLiteral("missing/folder/x.bkp")));
    EXPECT_TRUE(logIsRed(fmBackupDatabase->Memo1)) << fmBackupDatabase->Memo1->toPlainText().toStdString();
    ASSERT_EQ(prompts->messages().size(), 1u);
    EXPECT_TRUE(prompts->lastText().startsWith(BackupFailed + QStringLiteral("\nتعذر إنشاء ملف النسخة اﻹحتياطية:\n\u2066")
                                               + inFolder(QStringLiteral("missing/folder/x.bkp"))))
        << prompts->lastText().toStdString();
    EXPECT_TRUE(dmData->IBConnection1->isOpen());
    prompts->clear();

    // A restore of a file that is no backup.
    const QString junk = inFolder(QStringLiteral("junk.bkp"));
    {
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(20000, 'j'));
    }
    QFile::setPermissions(junk, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                    | QFileDevice::ReadOther);
    const QString target = inFolder(QStringLiteral("never.fdb"));
    fillRestore(junk, target);
    fmRestoreDatabase->bbRestore->click();
    EXPECT_TRUE(logIsRed(fmRestoreDatabase->Memo1));
    EXPECT_TRUE(fmRestoreDatabase->Memo1->toPlainText().contains(QStringLiteral("Error: ")));
    ASSERT_EQ(prompts->messages().size(), 1u);
    EXPECT_TRUE(prompts->lastText().startsWith(RestoreFailed + QLatin1Char('\n'))) << prompts->lastText().toStdString();
    EXPECT_FALSE(QFileInfo::exists(target));

    // No to the question, once a sound backup has proven whole in the new
    // database: that database goes again and nothing else is done.
    backupTo(inFolder(QStringLiteral("sound")));
    ASSERT_EQ(prompts->lastText(), BackupDone);
    prompts->clear();
    fillRestore(inFolder(QStringLiteral("sound.bkp")), target);
    prompts->answerQuestion(false);
    fmRestoreDatabase->bbRestore->click();
    EXPECT_TRUE(prompts->messages().empty());
    EXPECT_TRUE(prompts->allAnswersUsed());
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_TRUE(fmRestoreDatabase->Memo1->toPlainText().endsWith(
        QStringLiteral("لم يتم إسترجاع قاعدة البيانات، وحذفت قاعدة البيانات الجديدة: ") + target));
}

// Whoever restores must prove the password: the server checks it; on an
// embedded installation it must be the saved database password.
TEST_P(BackupRestoreTest, WrongPasswordRestoresNothing)
{
    backupTo(inFolder(QStringLiteral("good")));
    ASSERT_EQ(prompts->lastText(), BackupDone);
    prompts->clear();

    const QString target = inFolder(QStringLiteral("other.fdb"));
    fillRestore(inFolder(QStringLiteral("good.bkp")), target);
    fmRestoreDatabase->edPassword->setText(QStringLiteral("not-the-password"));
    if (embedded) {
        fmRestoreDatabase->bbRestore->click();
        ASSERT_EQ(prompts->recorded().size(), 1u) << "no question before the proof";
        EXPECT_EQ(prompts->lastText(), QStringLiteral("كلمة المرور غير صحيحة"));
        EXPECT_TRUE(fmRestoreDatabase->Memo1->toPlainText().isEmpty());
        // Without saved credentials there is nothing to prove: refused too.
        ASSERT_TRUE(QFile::remove(AppPaths::connFile()));
        fmRestoreDatabase->edPassword->setText(db->password());
        fmRestoreDatabase->bbRestore->click();
        ASSERT_EQ(prompts->recorded().size(), 2u);
        EXPECT_EQ(prompts->lastText(), QStringLiteral("كلمة المرور غير صحيحة"));
    } else {
        fmRestoreDatabase->bbRestore->click();
        EXPECT_TRUE(logIsRed(fmRestoreDatabase->Memo1));
        EXPECT_TRUE(fmRestoreDatabase->Memo1->toPlainText().contains(QStringLiteral("user name and password")))
            << fmRestoreDatabase->Memo1->toPlainText().toStdString();
        EXPECT_TRUE(prompts->messages().empty());
        // An empty password is refused before anything else.
        prompts->clear();
        fmRestoreDatabase->Memo1->clear();
        fmRestoreDatabase->edPassword->clear();
        fmRestoreDatabase->bbRestore->click();
        ASSERT_EQ(prompts->recorded().size(), 1u) << "no question before the password";
        EXPECT_EQ(prompts->lastText(), QStringLiteral("الرجاء إدخال كلمة مرور قاعدة البيانات"));
        EXPECT_TRUE(fmRestoreDatabase->Memo1->toPlainText().isEmpty());
    }
    EXPECT_FALSE(QFileInfo::exists(target));
}

// The backup handler looks at the right itself: a user without the system
// administrator's right who reaches it is refused before any repair, pass or
// file.
TEST_P(BackupRestoreTest, BackupWithoutTheRightIsRefusedAndDoesNothing)
{
    loginAs(501, QStringLiteral("clerk"), QStringLiteral("bookkeepers"));
    EXPECT_FALSE(fmMain->sbBackup->isVisible());
    bool shown = false;
    QTimer::singleShot(0, [&shown] {
        if (fmBackupDatabase && fmBackupDatabase->isVisible()) {
            shown = true;
            fmBackupDatabase->reject();
        }
    });
    fmMain->sbBackupClick();
    QApplication::processEvents();
    EXPECT_FALSE(shown);

    backupTo(inFolder(QStringLiteral("refused")));
    ASSERT_EQ(prompts->recorded().size(), 1u);
    EXPECT_EQ(prompts->lastText(), QStringLiteral("ليس لديك صلاحية عمل نسخة إحتياطية"));
    EXPECT_TRUE(fmBackupDatabase->Memo1->toPlainText().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(inFolder(QStringLiteral("refused.bkp"))));
    conn->transaction()->commit();
    EXPECT_EQ(scalar(conn, QStringLiteral("select count(*) from TransTitles where EntryID = 900")).toInt(), 0);
}

// The yearly attachments databases go beside the backup, one file each named
// after it, and come back with the restore: beside a new database and named
// after it, never over the files of the database in use; over the database's
// own when it is the one replaced, which the question names.
TEST_P(BackupRestoreTest, AttachmentsDatabasesAreBackedUpAndRestoredWithIt)
{
    const QString document = inFolder(QStringLiteral("scan.txt"));
    {
        QFile f(document);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the scanned receipt");
    }
    const int documentID = dmData->AddDocument(QStringLiteral("receipt"), document, 1, -1);
    ASSERT_GT(documentID, 0) << dmData->LastError.toStdString();
    dmData->Commit();
    conn->transaction()->commit();
    const QString attachments = scalar(conn, QStringLiteral("select AttachmentDatabase from Documents where "
                                                            "DocumentID = :D"),
                                       {{"D", documentID}}).toString();
    ASSERT_FALSE(attachments.isEmpty());

    backupTo(inFolder(QStringLiteral("with-docs")));
    ASSERT_EQ(prompts->lastText(), BackupDone) << fmBackupDatabase->Memo1->toPlainText().toStdString();
    const QString attachmentsBackup =
        inFolder(QStringLiteral("with-docs-") + QFileInfo(attachments).completeBaseName() + QStringLiteral(".bkp"));
    EXPECT_GT(QFileInfo(attachmentsBackup).size(), 0) << fmBackupDatabase->Memo1->toPlainText().toStdString();
    EXPECT_TRUE(logLines(fmBackupDatabase->Memo1)
                    .contains(QStringLiteral("نسخ قاعدة بيانات المرفقات %1 إلى الملف: %2")
                                  .arg(inFolder(attachments), attachmentsBackup)));

    // A document added after the backup lives only in the live attachments
    // database.
    {
        const QString later = inFolder(QStringLiteral("later.txt"));
        QFile f(later);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the later receipt");
        f.close();
        ASSERT_GT(dmData->AddDocument(QStringLiteral("later"), later, 1, -1), 0) << dmData->LastError.toStdString();
        dmData->Commit();
    }
    const auto contents = [this](const QString& path) {
        FbConnection c;
        c.setDatabaseName(connectionText(path));
        c.setUserName(db->userName());
        c.setPassword(db->password());
        c.open();
        const QStringList texts = rows(&c, QStringLiteral("select cast(Contents as varchar(100)) from Attachments "
                                                           "order by AttachmentID"));
        c.close();
        return texts;
    };
    const QStringList live = {QStringLiteral("the scanned receipt"), QStringLiteral("the later receipt")};
    ASSERT_EQ(contents(inFolder(attachments)), live);

    // Restored into a new database: its attachments come back beside it,
    // named after it, and its documents and settings name them there; the
    // live attachments database is not touched.
    const QString year = attachments.section(QLatin1Char('_'), -1);   // "2026.fdb"
    const QString besideCopy = QStringLiteral("copyAttachments_") + year;
    prompts->clear();
    detachAll();
    fillRestore(inFolder(QStringLiteral("with-docs.bkp")), inFolder(QStringLiteral("copy.fdb")));
    prompts->answerQuestion(true);
    fmRestoreDatabase->bbRestore->click();
    EXPECT_EQ(prompts->lastText(), RestoreDone) << fmRestoreDatabase->Memo1->toPlainText().toStdString();
    EXPECT_FALSE(logIsRed(fmRestoreDatabase->Memo1));
    EXPECT_FALSE(prompts->recorded().front().text.contains(attachments)) << "a new database replaces no attachments";
    EXPECT_EQ(contents(inFolder(attachments)), live);
    EXPECT_EQ(contents(inFolder(besideCopy)), QStringList{QStringLiteral("the scanned receipt")});
    {
        FbConnection copy;
        copy.setDatabaseName(connectionText(inFolder(QStringLiteral("copy.fdb"))));
        copy.setUserName(db->userName());
        copy.setPassword(db->password());
        copy.open();
        EXPECT_EQ(rows(&copy, QStringLiteral("select AttachmentDatabase from Documents where DocumentID = :D"),
                       {{"D", documentID}}),
                  QStringList{besideCopy});
        copy.close();
    }

    // Restored over the live database itself: the question names its
    // attachments database too, and both go back to the backup.
    prompts->clear();
    fillRestore(inFolder(QStringLiteral("with-docs.bkp")), db->path());
    prompts->answerQuestion(true);
    fmRestoreDatabase->bbRestore->click();
    EXPECT_EQ(prompts->lastText(), RestoreDone) << fmRestoreDatabase->Memo1->toPlainText().toStdString();
    ASSERT_GE(prompts->recorded().size(), 2u);
    EXPECT_TRUE(prompts->recorded().front().text.contains(inFolder(attachments)))
        << prompts->recorded().front().text.toStdString();
    EXPECT_EQ(contents(inFolder(attachments)), QStringList{QStringLiteral("the scanned receipt")});
    conn->open();
}

// An attachments database whose backup file is missing is not named in the
// question as replaced: the question says first that it cannot be restored,
// and the restore leaves it as it was.
TEST_P(BackupRestoreTest, TheQuestionSaysFirstWhichAttachmentsCannotBeRestored)
{
    const QString document = inFolder(QStringLiteral("scan.txt"));
    {
        QFile f(document);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the scanned receipt");
    }
    ASSERT_GT(dmData->AddDocument(QStringLiteral("receipt"), document, 1, -1), 0) << dmData->LastError.toStdString();
    dmData->Commit();
    conn->transaction()->commit();
    const QString attachments = scalar(conn, QStringLiteral("select first 1 AttachmentDatabase from Documents"))
                                    .toString();
    ASSERT_FALSE(attachments.isEmpty());
    backupTo(inFolder(QStringLiteral("docs")));
    ASSERT_EQ(prompts->lastText(), BackupDone) << fmBackupDatabase->Memo1->toPlainText().toStdString();
    const QString attachmentsBackup =
        inFolder(QStringLiteral("docs-") + QFileInfo(attachments).completeBaseName() + QStringLiteral(".bkp"));
    ASSERT_TRUE(QFile::remove(attachmentsBackup));
    // Added after the backup: only the attachments database holds it.
    {
        const QString later = inFolder(QStringLiteral("later.txt"));
        QFile f(later);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the later receipt");
        f.close();
        ASSERT_GT(dmData->AddDocument(QStringLiteral("later"), later, 1, -1), 0) << dmData->LastError.toStdString();
        dmData->Commit();
    }

    prompts->clear();
    detachAll();
    fillRestore(inFolder(QStringLiteral("docs.bkp")), db->path());
    prompts->answerQuestion(true);
    fmRestoreDatabase->bbRestore->click();
    ASSERT_EQ(prompts->recorded().size(), 2u) << fmRestoreDatabase->Memo1->toPlainText().toStdString();
    const QString question = prompts->recorded().front().text;
    EXPECT_FALSE(question.contains(QStringLiteral("وقواعد بيانات المرفقات:"))) << question.toStdString();
    const qsizetype cannot = question.indexOf(QStringLiteral(
        "لا يمكن إسترجاع قواعد بيانات المرفقات التالية لأن نسخها اﻹحتياطية غير موجودة، وتبقى كما هي:\n\u2066")
        + inFolder(attachments) + QChar(0x2069));
    EXPECT_GT(cannot, 0) << question.toStdString();
    EXPECT_LT(cannot, question.indexOf(QStringLiteral("هل تريد اﻹستمرار؟"))) << question.toStdString();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("تم إسترجاع قاعدة البيانات\nلم يتم إسترجاع بعض قواعد بيانات "
                                                  "المرفقات، راجع السجل"));

    FbConnection c;
    c.setDatabaseName(connectionText(inFolder(attachments)));
    c.setUserName(db->userName());
    c.setPassword(db->password());
    c.open();
    EXPECT_EQ(rows(&c, QStringLiteral("select cast(Contents as varchar(100)) from Attachments order by AttachmentID")),
              QStringList({QStringLiteral("the scanned receipt"), QStringLiteral("the later receipt")}));
    c.close();
    conn->open();
}

// A new database beside the live one under the same name with another
// extension, with none, or reached through a link to the live folder would
// take the live attachments databases' names. It never does: a database
// that keeps settings gets a name of its own for them, written into its
// settings; one without is refused with the reason. The live attachments
// databases stay byte for byte what they were, later documents and all.
TEST_P(BackupRestoreTest, ARestoreBesideTheLiveFileNeverTakesItsAttachments)
{
    const auto write = [this](const QString& name, const QByteArray& bytes) {
        QFile f(inFolder(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return inFolder(name);
    };
    const int first = dmData->AddDocument(QStringLiteral("receipt"), write(QStringLiteral("scan.txt"), "the scanned receipt"), 1, -1);
    ASSERT_GT(first, 0) << dmData->LastError.toStdString();
    dmData->Commit();
    conn->transaction()->commit();
    const QString attachments = scalar(conn, QStringLiteral("select AttachmentDatabase from Documents where "
                                                            "DocumentID = :D"), {{"D", first}}).toString();
    ASSERT_TRUE(attachments.startsWith(QStringLiteral("mainAttachments_"))) << attachments.toStdString();
    const QString year = attachments.section(QLatin1Char('_'), -1);   // "2026.fdb"
    const QString liveAttachments = inFolder(attachments);
    const QString link = inFolder(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(db->folder(), link));

    const auto checksum = [](const QString& path) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    };
    // A backup of a database that keeps no settings, and one whose
    // settings name the attachments through the link; a document added
    // after them lives only in the live attachments database.
    backupTo(inFolder(QStringLiteral("bare")));
    ASSERT_EQ(prompts->lastText(), BackupDone) << fmBackupDatabase->Memo1->toPlainText().toStdString();
    exec(conn, QStringLiteral("insert into Config (ID, ParamList) values (1, :P)"),
         {{"P", QStringLiteral("AttachmentBaseName=") + link + QStringLiteral("/mainAttachments")}});
    conn->transaction()->commit();
    backupTo(inFolder(QStringLiteral("kept")));
    ASSERT_EQ(prompts->lastText(), BackupDone) << fmBackupDatabase->Memo1->toPlainText().toStdString();
    ASSERT_GT(dmData->AddDocument(QStringLiteral("later"), write(QStringLiteral("later.txt"), "the later receipt"), 1, -1), 0)
        << dmData->LastError.toStdString();
    dmData->Commit();
    conn->transaction()->commit();
    detachAll();
    const QByteArray before = checksum(liveAttachments);

    // Without settings the program finds a database's attachments beside
    // it by its own name, which is the live one's here: refused before any
    // question.
    prompts->clear();
    fillRestore(inFolder(QStringLiteral("bare.bkp")), inFolder(QStringLiteral("main.gdb")));
    fmRestoreDatabase->bbRestore->click();
    const QString refusal = QStringLiteral("تعذر إختيار إسم لقواعد بيانات المرفقات لا تستخدمه قاعدة البيانات الحالية، "
                                           "الرجاء إختيار إسم أو مجلد آخر لقاعدة البيانات: ");
    EXPECT_TRUE(logLines(fmRestoreDatabase->Memo1).contains(refusal + inFolder(QStringLiteral("main.gdb"))))
        << fmRestoreDatabase->Memo1->toPlainText().toStdString();
    EXPECT_TRUE(logIsRed(fmRestoreDatabase->Memo1));
    ASSERT_EQ(prompts->recorded().size(), 1u) << "no question";
    // The box says why.
    EXPECT_EQ(prompts->lastText(), RestoreFailed + QLatin1Char('\n') + refusal + inFolder(QStringLiteral("main.gdb")));
    EXPECT_FALSE(QFileInfo::exists(inFolder(QStringLiteral("main.gdb"))));
    EXPECT_EQ(checksum(liveAttachments), before);

    const auto connectTo = [this](const QString& path) {
        auto c = std::make_unique<FbConnection>();
        c->setDatabaseName(connectionText(path));
        c->setUserName(db->userName());
        c->setPassword(db->password());
        c->open();
        return c;
    };
    const struct {
        QString target;     // as typed
        QString restored;   // the file it is
        QString base;       // the name its attachments take
    } cases[] = {
        {inFolder(QStringLiteral("main.gdb")), inFolder(QStringLiteral("main.gdb")), QStringLiteral("mainAttachments2")},
        {inFolder(QStringLiteral("main")), inFolder(QStringLiteral("main")), QStringLiteral("mainAttachments3")},
        {link + QStringLiteral("/main.fdb3"), inFolder(QStringLiteral("main.fdb3")), QStringLiteral("mainAttachments4")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        prompts->clear();
        fillRestore(inFolder(QStringLiteral("kept.bkp")), c.target);
        prompts->answerQuestion(true);
        fmRestoreDatabase->bbRestore->click();
        EXPECT_EQ(prompts->lastText(), RestoreDone) << fmRestoreDatabase->Memo1->toPlainText().toStdString();
        EXPECT_FALSE(logIsRed(fmRestoreDatabase->Memo1));
        ASSERT_GE(prompts->recorded().size(), 2u);
        EXPECT_FALSE(prompts->recorded().front().text.contains(attachments))
            << prompts->recorded().front().text.toStdString();
        EXPECT_EQ(checksum(liveAttachments), before);

        // The restored documents and settings name the new files, which
        // hold what the backup held.
        const QString own = c.base + QLatin1Char('_') + year;
        auto restored = connectTo(c.restored);
        EXPECT_EQ(rows(restored.get(), QStringLiteral("select AttachmentDatabase from Documents")), QStringList{own});
        EXPECT_TRUE(scalar(restored.get(), QStringLiteral("select ParamList from Config")).toString().contains(
            QStringLiteral("AttachmentBaseName=") + inFolder(c.base)));
        restored->close();
        auto copy = connectTo(inFolder(own));
        EXPECT_EQ(rows(copy.get(), QStringLiteral("select cast(Contents as varchar(100)) from Attachments")),
                  QStringList{QStringLiteral("the scanned receipt")});
        copy->close();
    }

    // Both live documents still open.
    auto live = connectTo(liveAttachments);
    EXPECT_EQ(rows(live.get(), QStringLiteral("select cast(Contents as varchar(100)) from Attachments "
                                              "order by AttachmentID")),
              QStringList({QStringLiteral("the scanned receipt"), QStringLiteral("the later receipt")}));
    live->close();
    conn->open();
}

// Lines that stand without their entry's title and do not balance (what a
// lost posting leaves) are told once at login, listed with their sums by the
// backup's repair and removed when the administrator agrees; an older
// release's balanced entry without a title still gets its title.
TEST_P(BackupRestoreTest, LinesWithoutTheirTitleAreFoundListedAndRemovedOnRequest)
{
    const QString insert = QStringLiteral("insert into Trans (TransTime, AccountID, Debit, Credit, EntryID, Details, "
                                          "UserName, TransType) values ('2026-02-01 10:00:00', %1, 'lost', 'boss', 1)");
    for (const char* values : {"1, 100.10, 0, 950", "3, 0, 60, 950", "3, 0, 20, 950", "2, 0, 5.25, 951"})
        exec(conn, insert.arg(QString::fromLatin1(values)));
    conn->transaction()->commit();
    const QString notice = QStringLiteral(
        "في دفتر اليومية 4 سطراً في 2 قيداً بلا عنوان وغير متوازنة؛ تعرضها نافذة النسخ اﻹحتياطي "
        "بمجاميعها ويمكن لمدير النظام حذفها منها");
    auto lines = [&] {
        conn->transaction()->commit();
        return rows(conn, QStringLiteral("select EntryID, count(*) from Trans where EntryID >= 900 "
                                         "group by EntryID order by EntryID"));
    };

    // The login's pass says so once.
    for (int login = 0; login < 2; ++login) {
        TfmMain::SchemaUpgrade(QStringLiteral("boss"));
        conn->transaction()->commit();
        EXPECT_EQ(rows(conn, QStringLiteral("select MsgText from Messages")), QStringList{notice});
    }

    // Only the system administrator removes them, even through the routine.
    {
        FbQuery q(dmData->IBConnection1, dmData->SQLTransaction1);
        QString error;
        EXPECT_EQ(RemoveLinesWithoutTitle(&q, 501, EntriesWithoutTitle(&q), error), -1);
        EXPECT_FALSE(error.isEmpty());
    }

    // Listed with their sums; kept when the administrator says no, and no
    // title made for them.
    prompts->answerQuestion(false);
    backupTo(inFolder(QStringLiteral("kept")));
    QStringList log = logLines(fmBackupDatabase->Memo1);
    ASSERT_GT(log.size(), 8);
    EXPECT_EQ(log.mid(3, 3), QStringList({QStringLiteral("سطور قيود بلا عنوان وغير متوازنة:"),
                                          QStringLiteral("قيد رقم 950: 3 سطر، مدين 100.10، دائن 80.00"),
                                          QStringLiteral("قيد رقم 951: 1 سطر، مدين 0.00، دائن 5.25")}))
        << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("لم يتم حذف سطور القيود التي بلا عنوان")));
    EXPECT_EQ(prompts->lastText(), BackupDone);
    EXPECT_EQ(lines(), QStringList({"900|1", "950|3", "951|1"}));
    EXPECT_EQ(rows(conn, QStringLiteral("select EntryID from TransTitles where EntryID >= 900")),
              QStringList{QStringLiteral("900")});

    // Removed, all in one, when the administrator agrees.
    prompts->clear();
    prompts->answerQuestion(true);
    backupTo(inFolder(QStringLiteral("mended")));
    log = logLines(fmBackupDatabase->Memo1);
    EXPECT_TRUE(log.contains(QStringLiteral("تم حذف 4 سطر من سطور القيود التي بلا عنوان")))
        << log.join('\n').toStdString();
    EXPECT_EQ(prompts->lastText(), BackupDone);
    EXPECT_EQ(lines(), QStringList({"900|1"}));
    EXPECT_EQ(scalar(conn, QStringLiteral("select sum(cast(round(Debit * 100) as bigint)) - "
                                          "sum(cast(round(Credit * 100) as bigint)) from Trans")).toLongLong(),
              0);
}

// Two restores of one target at once, each made by the test: while the one
// waits at its question the other runs to its end. Neither takes the
// other's proven copy: each puts its own in the target's place by a rename
// (none is left named as kept), the last one's backup is the target, and
// no copy is left behind.
TEST_P(BackupRestoreTest, TwoRestoresOfOneTargetLeaveEachOthersProvenCopy)
{
    backupTo(inFolder(QStringLiteral("first")));
    ASSERT_EQ(prompts->lastText(), BackupDone);
    conn->transaction()->commit();
    const QStringList first = contents(conn);
    const int id = dmData->GetNewEntryID();
    ASSERT_TRUE(dmData->AddTrans(1, id, 1, QStringLiteral("d"), 0, 99.75, QDateTime()));
    ASSERT_TRUE(dmData->AddTrans(3, id, 1, QStringLiteral("c"), 99.75, 0, QDateTime()));
    ASSERT_TRUE(dmData->AddTransTitle(id, -1, QStringLiteral("later"), 1, 0, 99.75, QDateTime(), QString()));
    ASSERT_TRUE(dmData->CheckEntry(id, true));
    backupTo(inFolder(QStringLiteral("second")));
    ASSERT_EQ(prompts->lastText(), BackupDone);
    conn->transaction()->commit();
    const QStringList second = contents(conn);
    ASSERT_NE(first, second);
    detachAll();

    // The other restore runs at this one's question, before it is answered.
    class Meanwhile : public ScriptedPrompts
    {
    public:
        std::function<void()> Run;
        bool question(QWidget* Parent, const QString& Caption, const QString& Text) override
        {
            if (Run)
                std::exchange(Run, {})();
            return ScriptedPrompts::question(Parent, Caption, Text);
        }
    };
    auto* seam = new Meanwhile;
    std::unique_ptr<Prompts> previous = Prompts::install(std::unique_ptr<Prompts>(seam));
    seam->answerQuestion(true);
    seam->answerQuestion(true);
    TfmRestoreDatabase other;
    seam->Run = [&] {
        other.edHost->setText(host());
        other.edDatabase->setText(db->path());
        other.edUser->setText(db->userName());
        other.edPassword->setText(db->password());
        other.edBackup->setText(inFolder(QStringLiteral("first.bkp")));
        other.bbRestore->click();
    };
    fillRestore(inFolder(QStringLiteral("second.bkp")), db->path());
    fmRestoreDatabase->bbRestore->click();
    const std::vector<ScriptedPrompts::Recorded> messages = seam->messages();
    const bool allUsed = seam->allAnswersUsed();
    Prompts::install(std::move(previous));

    EXPECT_TRUE(allUsed);
    ASSERT_EQ(messages.size(), 2u);
    const QString swap = QStringLiteral("وضع قاعدة البيانات المسترجعة مكان قاعدة البيانات: ") + db->path();
    const QString kept = QStringLiteral("النسخة المسترجعة السليمة محفوظة");
    for (QPlainTextEdit* log : {other.Memo1, fmRestoreDatabase->Memo1}) {
        const QString text = log->toPlainText();
        EXPECT_TRUE(logLines(log).contains(swap)) << text.toStdString();
        EXPECT_FALSE(text.contains(kept)) << text.toStdString();
        EXPECT_FALSE(logIsRed(log)) << text.toStdString();
    }
    EXPECT_EQ(messages[0].text, RestoreDone);
    EXPECT_EQ(messages[1].text, RestoreDone);
    EXPECT_TRUE(scratchFiles().isEmpty()) << scratchFiles().join(' ').toStdString();
    conn->open();
    EXPECT_EQ(contents(conn), second);
}

// A backup over last week's backup on a full disk: the old backup stays
// byte for byte, nothing half-written is left beside it, and the failure
// is the red log and a box that says why, not a success box. Needs a real full disk (the server
// writes the file): skipped where no tmpfs can be mounted.
TEST_P(BackupRestoreTest, ABackupOnAFullDiskKeepsTheOlderBackupWhole)
{
    FullDisk disk(FullDisk::Kind::Tmpfs, inFolder(QStringLiteral("full")));
    if (!disk.available())
        GTEST_SKIP() << disk.why().toStdString();
    backupTo(disk.path(QStringLiteral("acc")));
    ASSERT_EQ(prompts->lastText(), BackupDone) << fmBackupDatabase->Memo1->toPlainText().toStdString();
    QFile file(disk.path(QStringLiteral("acc.bkp")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray old = file.readAll();
    file.close();
    ASSERT_GT(old.size(), 0);

    disk.fill();
    prompts->clear();
    backupTo(disk.path(QStringLiteral("acc")));
    EXPECT_TRUE(logIsRed(fmBackupDatabase->Memo1)) << fmBackupDatabase->Memo1->toPlainText().toStdString();
    ASSERT_EQ(prompts->messages().size(), 1u);
    EXPECT_TRUE(prompts->lastText().startsWith(BackupFailed + QStringLiteral("\nلا توجد مساحة كافية على القرص")))
        << prompts->lastText().toStdString();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), old);
    file.close();
    EXPECT_EQ(disk.entries(), QStringList{QStringLiteral("acc.bkp")});

    disk.makeRoom();
    backupTo(disk.path(QStringLiteral("acc")));
    EXPECT_EQ(prompts->lastText(), BackupDone) << fmBackupDatabase->Memo1->toPlainText().toStdString();
    EXPECT_EQ(disk.entries(), QStringList{QStringLiteral("acc.bkp")});
}

// The name the dialog proposes holds no folder. The embedded engine runs in
// the program and writes it in the program's working folder; there, on a
// full disk, last week's backup of that name stays byte for byte, nothing
// is left beside it, and a box says why in Arabic. A backup killed earlier
// left its hidden file beside the backup: the next backup removes it once
// nothing has written it for a while. A server writes the name beside the
// database.
TEST_P(BackupRestoreTest, TheProposedNameKeepsLastWeeksBackupOnAFullDiskAndSaysWhy)
{
    const QString proposedFile = QFileInfo(db->path()).completeBaseName() + QLatin1Char('-')
                                 + DayNames.at(QDate::currentDate().dayOfWeek() % 7) + QStringLiteral(".bkp");
    if (!embedded) {
        EXPECT_EQ(backupUnderTheDefaultName() + QStringLiteral(".bkp"), proposedFile);
        EXPECT_EQ(prompts->lastText(), BackupDone) << fmBackupDatabase->Memo1->toPlainText().toStdString();
        EXPECT_TRUE(logLines(fmBackupDatabase->Memo1).contains(QStringLiteral("Backup file: ") + inFolder(proposedFile)))
            << fmBackupDatabase->Memo1->toPlainText().toStdString();
        EXPECT_GT(QFileInfo(inFolder(proposedFile)).size(), 0);
        return;
    }
    FullDisk disk(FullDisk::Kind::Tmpfs, inFolder(QStringLiteral("program")), 3 * 1024 * 1024);
    if (!disk.available())
        GTEST_SKIP() << disk.why().toStdString();
    WorkingFolder working(disk.folder());

    EXPECT_EQ(backupUnderTheDefaultName() + QStringLiteral(".bkp"), proposedFile);
    ASSERT_EQ(prompts->lastText(), BackupDone) << fmBackupDatabase->Memo1->toPlainText().toStdString();
    EXPECT_TRUE(logLines(fmBackupDatabase->Memo1).contains(QStringLiteral("Backup file: ") + disk.path(proposedFile)));
    const QByteArray lastWeek = disk.contents(proposedFile);
    ASSERT_GT(lastWeek.size(), 4096);
    ASSERT_EQ(disk.entries(), QStringList{proposedFile});

    disk.fill();
    prompts->clear();
    backupUnderTheDefaultName();
    const QString log = fmBackupDatabase->Memo1->toPlainText();
    EXPECT_TRUE(logIsRed(fmBackupDatabase->Memo1)) << log.toStdString();
    ASSERT_EQ(prompts->messages().size(), 1u) << log.toStdString();
    EXPECT_TRUE(prompts->lastText().startsWith(BackupFailed + QStringLiteral("\nلا توجد مساحة كافية على القرص "
                                                                             "لكتابة النسخة اﻹحتياطية:\n\u2066")
                                               + disk.path(proposedFile)))
        << prompts->lastText().toStdString();
    EXPECT_EQ(disk.contents(proposedFile), lastWeek);
    EXPECT_EQ(disk.entries(), QStringList{proposedFile});

    disk.makeRoom();
    const QString killed = QLatin1Char('.') + proposedFile + QStringLiteral(".1f2e3d.part");
    const QString writing = QLatin1Char('.') + proposedFile + QStringLiteral(".4c5b6a.part");
    disk.put(killed, "cut short");
    disk.put(writing, "still being written");
    const timeval old[2] = {{::time(nullptr) - 600, 0}, {::time(nullptr) - 600, 0}};
    ASSERT_EQ(::utimes(QFile::encodeName(disk.path(killed)).constData(), old), 0);
    prompts->clear();
    backupUnderTheDefaultName();
    EXPECT_EQ(prompts->lastText(), BackupDone) << fmBackupDatabase->Memo1->toPlainText().toStdString();
    EXPECT_NE(disk.contents(proposedFile), lastWeek);
    QStringList expected{proposedFile, writing};
    expected.sort();
    QStringList entries = disk.entries();
    entries.sort();
    EXPECT_EQ(entries, expected);
}

// A server elsewhere writes the named backup itself, whatever this
// computer's disk has at the same path: the named file is the new backup
// and nothing else is added beside it. A server that counts as this
// computer's but wrote where this program does not find the file is not
// told as done.
TEST_P(BackupRestoreTest, ABackupOnAServerElsewhereReplacesTheNamedFileOnly)
{
    if (embedded)
        GTEST_SKIP() << "a server's folder";
    const QString folder = inFolder(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkpath(folder));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(db->folder()).constData(), &st), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), st.st_mode & 07777), 0);
    ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), st.st_uid, st.st_gid), 0);
    const QString file = folder + QStringLiteral("/acc.bkp");
    const auto bytesOf = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };

    // Last week's, by the server on this computer.
    backupTo(folder + QStringLiteral("/acc"));
    ASSERT_EQ(prompts->lastText(), BackupDone) << fmBackupDatabase->Memo1->toPlainText().toStdString();
    const QByteArray lastWeek = bytesOf(file);
    ASSERT_GT(lastWeek.size(), 4096);
    // The week's work, so that this week's backup differs from last week's
    // even when both are written within one second.
    exec(conn, QStringLiteral("delete from Trans where EntryID = 900"));
    conn->transaction()->commit();
    {
        FolderOfTheSameName client(folder);
        if (!client.available())
            GTEST_SKIP() << client.why().toStdString();
        ServiceLog::setThisComputerForTest([](const QString&) { return false; });
        prompts->clear();
        backupTo(folder + QStringLiteral("/acc"));
        EXPECT_EQ(prompts->lastText(), BackupDone) << fmBackupDatabase->Memo1->toPlainText().toStdString();
        EXPECT_TRUE(client.entries().isEmpty()) << client.entries().join(' ').toStdString();

        ServiceLog::setThisComputerForTest({});
        prompts->clear();
        backupTo(folder + QStringLiteral("/acc"));
        ASSERT_EQ(prompts->messages().size(), 1u) << fmBackupDatabase->Memo1->toPlainText().toStdString();
        EXPECT_TRUE(prompts->lastText().startsWith(BackupFailed + QStringLiteral("\nأنهى المخدم النسخ إلى الملف:\n")))
            << prompts->lastText().toStdString();
        EXPECT_TRUE(prompts->lastText().endsWith(QStringLiteral("فلم يتم استبدال الملف:\n\u2066") + file + QChar(0x2069)))
            << prompts->lastText().toStdString();
        EXPECT_TRUE(logIsRed(fmBackupDatabase->Memo1));
    }
    // The server's folder: the named backup is the one written by the
    // server elsewhere; only the last backup's own file is beside it.
    const QByteArray replaced = bytesOf(file);
    EXPECT_GT(replaced.size(), 4096);
    EXPECT_NE(replaced, lastWeek);
    const QStringList beside = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    ASSERT_EQ(beside.size(), 2) << beside.join(' ').toStdString();
    EXPECT_TRUE(prompts->lastText().contains(folder + QLatin1Char('/') + beside.at(0)))
        << beside.join(' ').toStdString();
}

// A restore over a database on a disk without room for its proof: nothing
// is started, the database stays as it was, no copy is left, and the box
// says why. On the embedded engine also a disk that fills while the proof
// writes: the copy is gone again and the box says why (the Firebird 3 server
// ends itself when a restore fills its disk, which is why none is started
// without room). Skipped where no tmpfs can be mounted.
TEST_P(BackupRestoreTest, ARestoreOnAFullDiskLeavesTheDatabaseAndNoCopyAndSaysWhy)
{
    backupTo(inFolder(QStringLiteral("whole")));
    ASSERT_EQ(prompts->lastText(), BackupDone);
    const qint64 size = QFileInfo(db->path()).size();
    ASSERT_GT(size, 0);
    FullDisk disk(FullDisk::Kind::Tmpfs, inFolder(QStringLiteral("full")), size * 3);
    if (!disk.available())
        GTEST_SKIP() << disk.why().toStdString();
    const QString target = disk.path(QStringLiteral("acc.fdb"));
    fillRestore(inFolder(QStringLiteral("whole.bkp")), target);
    prompts->clear();
    prompts->answerQuestion(true);
    fmRestoreDatabase->bbRestore->click();
    ASSERT_EQ(prompts->lastText(), RestoreDone) << fmRestoreDatabase->Memo1->toPlainText().toStdString();
    FbConnection restored;
    restored.setDatabaseName(connectionText(target));
    restored.setUserName(db->userName());
    restored.setPassword(db->password());
    restored.open();
    const QStringList before = contents(&restored);
    restored.close();

    const auto expectRefused = [&](const QString& reason) {
        const QString log = fmRestoreDatabase->Memo1->toPlainText();
        EXPECT_TRUE(logIsRed(fmRestoreDatabase->Memo1)) << log.toStdString();
        EXPECT_TRUE(log.endsWith(QStringLiteral("لم يتم تغيير قاعدة البيانات: ") + target)) << log.toStdString();
        ASSERT_EQ(prompts->messages().size(), 1u);
        EXPECT_TRUE(prompts->lastText().startsWith(RestoreFailed + QLatin1Char('\n') + reason))
            << prompts->lastText().toStdString();
        EXPECT_EQ(disk.entries(), QStringList{QStringLiteral("acc.fdb")}) << log.toStdString();
        restored.open();
        EXPECT_EQ(contents(&restored), before);
        restored.close();
    };

    // Room for less than the database: refused before the proof.
    disk.fill(QFileInfo(target).size() / 2);
    prompts->clear();
    fmRestoreDatabase->bbRestore->click();
    expectRefused(QStringLiteral("لا توجد مساحة كافية لإسترجاع النسخة اﻹحتياطية في المجلد \u2066") + disk.folder());
    EXPECT_FALSE(fmRestoreDatabase->Memo1->toPlainText().contains(QStringLiteral("التحقق من النسخة")));

    if (!embedded)
        return;
    // Room enough, filled while the proof writes its copy.
    disk.makeRoom();
    const QMetaObject::Connection filling = QObject::connect(fmRestoreDatabase->Memo1, &QPlainTextEdit::textChanged, [&] {
        if (fmRestoreDatabase->Memo1->document()->lastBlock().text().startsWith(QStringLiteral("Service attached")))
            disk.fill();
    });
    prompts->clear();
    fmRestoreDatabase->bbRestore->click();
    QObject::disconnect(filling);
    expectRefused(QString());
    EXPECT_GT(prompts->lastText().size(), RestoreFailed.size() + 10);
}

// The restore dialog run by a program of its own (this test program, the
// entry below), killed at several moments of a restore over the existing
// database: after each kill the database opens whole, and the next restore
// that runs to its end leaves none of the killed ones' proven copies behind.
TEST_P(BackupRestoreTest, ARestoreKilledAtAnyMomentLeavesTheDatabaseWhole)
{
    // Lines enough that the restore takes a while.
    for (int i = 0; i < 400; ++i) {
        const int id = dmData->GetNewEntryID();
        ASSERT_TRUE(dmData->AddTrans(1, id, 1, QStringLiteral("d"), 0, 1.5, QDateTime()));
        ASSERT_TRUE(dmData->AddTrans(3, id, 1, QStringLiteral("c"), 1.5, 0, QDateTime()));
        ASSERT_TRUE(dmData->AddTransTitle(id, -1, QStringLiteral("t"), 1, 0, 1.5, QDateTime(), QString()));
        ASSERT_TRUE(dmData->CheckEntry(id, true));
    }
    backupTo(inFolder(QStringLiteral("whole")));
    ASSERT_EQ(prompts->lastText(), BackupDone);
    conn->transaction()->commit();
    const QStringList before = contents(conn);
    detachAll();

    // One restore in a process of its own; killed once its Kill-th log line
    // is out (never when Kill is 0). The lines it wrote.
    auto runChild = [&](int kill) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZELKAF_RESTORE_CHILD_FOLDER"), db->folder());
        env.insert(QStringLiteral("ZELKAF_RESTORE_CHILD_HOST"), host());
        env.insert(QStringLiteral("ZELKAF_RESTORE_CHILD_DATABASE"), db->path());
        env.insert(QStringLiteral("ZELKAF_RESTORE_CHILD_USER"), db->userName());
        env.insert(QStringLiteral("ZELKAF_RESTORE_CHILD_PASSWORD"), db->password());
        env.insert(QStringLiteral("ZELKAF_RESTORE_CHILD_BACKUP"), inFolder(QStringLiteral("whole.bkp")));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_also_run_disabled_tests"),
                     QStringLiteral("--gtest_filter=RestoreInAProcessOfItsOwn.DISABLED_Restore")});
        EXPECT_TRUE(child.waitForStarted());
        QStringList lines;
        while (child.state() != QProcess::NotRunning) {
            if (!child.canReadLine() && !child.waitForReadyRead(60000))
                break;
            while (child.canReadLine()) {
                const QString line = QString::fromUtf8(child.readLine()).trimmed();
                if (!line.startsWith(QStringLiteral("LOG ")))
                    continue;
                lines << line.mid(4);
                if (kill > 0 && lines.size() == kill) {
                    ::kill(pid_t(child.processId()), SIGKILL);
                    child.waitForFinished(60000);
                    return lines;
                }
            }
        }
        child.waitForFinished(60000);
        lines << QString::fromUtf8(child.readAll()).split(QLatin1Char('\n')).filter(QStringLiteral("LOG "));
        return lines;
    };

    const QStringList whole = runChild(0);
    ASSERT_TRUE(whole.contains(QStringLiteral("MESSAGE ") + RestoreDone)) << whole.join('\n').toStdString();
    conn->open();
    ASSERT_EQ(contents(conn), before);
    conn->close();

    // Killed in the proof, at the swap, and along the lines in between.
    QList<int> moments;
    const int count = int(whole.size()) - 1;
    for (int i = 1; i <= 8; ++i)
        moments << std::max(1, count * i / 9);
    moments << count - 2 << count - 1;
    for (int moment : moments) {
        SCOPED_TRACE("killed after log line " + std::to_string(moment));
        const QStringList seen = runChild(moment);
        FbConnection after;
        after.setDatabaseName(db->databaseName());
        after.setUserName(db->userName());
        after.setPassword(db->password());
        ASSERT_NO_THROW(after.open()) << seen.join('\n').toStdString();
        EXPECT_EQ(contents(&after), before) << seen.join('\n').toStdString();
        after.transaction()->commit();
        after.close();
    }

    // A restore that runs to its end removes what the killed ones left.
    EXPECT_FALSE(scratchFiles().isEmpty());
    const QStringList last = runChild(0);
    EXPECT_TRUE(last.contains(QStringLiteral("MESSAGE ") + RestoreDone)) << last.join('\n').toStdString();
    EXPECT_TRUE(scratchFiles().isEmpty()) << scratchFiles().join(' ').toStdString();
    conn->open();
    EXPECT_EQ(contents(conn), before);
}

// The restore dialog, as the login form shows it, in a process of its own
// for the test above: the entries come from the environment, the question
// is answered yes, and every log line and message goes to the standard
// output at once.
TEST(RestoreInAProcessOfItsOwn, DISABLED_Restore)
{
    const QString folder = qEnvironmentVariable("ZELKAF_RESTORE_CHILD_FOLDER");
    ASSERT_FALSE(folder.isEmpty());
    AppPaths::setForTest(folder);
    ScopedScriptedPrompts prompts;
    prompts->answerQuestion(true);
    TfmRestoreDatabase dialog;
    QObject::connect(dialog.Memo1, &QPlainTextEdit::textChanged, [&dialog] {
        const QString text = dialog.Memo1->document()->lastBlock().text();
        std::printf("LOG %s\n", text.toUtf8().constData());
        std::fflush(stdout);
    });
    dialog.edHost->setText(qEnvironmentVariable("ZELKAF_RESTORE_CHILD_HOST"));
    dialog.edDatabase->setText(qEnvironmentVariable("ZELKAF_RESTORE_CHILD_DATABASE"));
    dialog.edUser->setText(qEnvironmentVariable("ZELKAF_RESTORE_CHILD_USER"));
    dialog.edPassword->setText(qEnvironmentVariable("ZELKAF_RESTORE_CHILD_PASSWORD"));
    dialog.edBackup->setText(qEnvironmentVariable("ZELKAF_RESTORE_CHILD_BACKUP"));
    dialog.bbRestore->click();
    for (const auto& message : prompts->messages()) {
        std::printf("LOG MESSAGE %s\n", message.text.toUtf8().constData());
        std::fflush(stdout);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, BackupRestoreTest, ::testing::Values(Mode::Embedded, Mode::Server),
                         [](const ::testing::TestParamInfo<Mode>& info) {
                             return info.param == Mode::Server ? std::string("Server") : std::string("Embedded");
                         });

// The repair's removal of lines without their title keeps the lines whose
// removal would leave a closed account holding a balance (listed, with the
// account), and decides on what the database holds when the administrator
// agrees: lines that another user gave a title after the listing stay.
TEST_P(BackupRestoreTest, TheRemovalKeepsAClosedAccountsLinesAndDecidesOnAFreshRead)
{
    testdb::addAccount(conn, 4, 9, 1, QStringLiteral("14"), QStringLiteral("Old box"));
    const QString insert = QStringLiteral("insert into Trans (TransTime, AccountID, Debit, Credit, EntryID, Details, "
                                          "UserName, TransType) values ('2026-02-01 10:00:00', %1, 'lost', 'boss', 1)");
    for (const char* values : {"4, 5, 0, 950", "3, 0, 2, 950", "1, 7, 0, 951"})
        exec(conn, insert.arg(QString::fromLatin1(values)));
    conn->transaction()->commit();
    // The account's own entry brings it to nothing, and it is closed.
    const int id = dmData->GetNewEntryID();
    ASSERT_TRUE(dmData->AddTrans(4, id, 1, QStringLiteral("c"), 5, 0, QDateTime()));
    ASSERT_TRUE(dmData->AddTrans(3, id, 1, QStringLiteral("d"), 0, 5, QDateTime()));
    ASSERT_TRUE(dmData->AddTransTitle(id, -1, QStringLiteral("t"), 1, 0, 5, QDateTime(), QString()));
    ASSERT_TRUE(dmData->CheckEntry(id, true));
    ASSERT_TRUE(dmData->DisableAccount(4, QStringLiteral("14"))) << dmData->LastError.toStdString();
    dmData->Commit();
    auto lines = [&] {
        conn->transaction()->commit();
        return rows(conn, QStringLiteral("select EntryID, count(*) from Trans where EntryID >= 950 and EntryID < 1000 "
                                         "group by EntryID order by EntryID"));
    };
    auto closedBalance = [&] {
        conn->transaction()->commit();
        return scalar(conn, QStringLiteral("select sum(cast(round(Debit * 100) as bigint)) - "
                                           "sum(cast(round(Credit * 100) as bigint)) from Trans where AccountID = 4"))
            .toLongLong();
    };
    ASSERT_EQ(closedBalance(), 0);

    prompts->answerQuestion(true);
    backupTo(inFolder(QStringLiteral("closed-kept")));
    const QStringList log = logLines(fmBackupDatabase->Memo1);
    EXPECT_TRUE(log.contains(QStringLiteral("قيد رقم 950: 2 سطر، مدين 5.00، دائن 2.00 "
                                            "(حذفه يترك لحساب مغلق رصيداً، لا يحذف من هنا)")))
        << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("الحساب \"Old box\" مغلق، وحذف حركاته أو نقلها يترك له رصيداً: لا "
                                            "يُحذف القيد ولا يُعدَّل إلا بعد فتح الحساب")))
        << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("تم حذف 1 سطر من سطور القيود التي بلا عنوان")))
        << log.join('\n').toStdString();
    EXPECT_EQ(lines(), QStringList{QStringLiteral("950|2")});
    EXPECT_EQ(closedBalance(), 0);

    // Listed, then given a title by another user before the removal: the
    // removal reads afresh and removes nothing.
    exec(conn, insert.arg(QStringLiteral("1, 3, 0, 952")));
    conn->transaction()->commit();
    FbQuery q(dmData->IBConnection1, dmData->SQLTransaction1);
    dmData->Commit();
    const QList<EntryWithoutTitle> listing = EntriesWithoutTitle(&q);
    ASSERT_EQ(listing.size(), 2);
    auto other = db->connect();
    exec(other.get(), QStringLiteral("insert into TransTitles (EntryID, Title) values (952, 'found')"));
    other->transaction()->commit();
    QString error;
    EXPECT_EQ(RemoveLinesWithoutTitle(&q, 500, listing, error), -1);
    EXPECT_EQ(error, QStringLiteral("تغيرت سطور القيود التي بلا عنوان منذ عرضها، لم يتم حذف شيء. أعد المحاولة"));
    EXPECT_EQ(lines(), (QStringList{QStringLiteral("950|2"), QStringLiteral("952|1")}));
}

// The login's check tells the lines without their entry's title as the
// backup's repair lists them, however old their entry: lines added by
// another user to an entry below both of its marks, an older release's
// balanced entry without a title that loses a line, and lines lost after
// its last checks are all counted, and an entry mended is counted no more.
TEST_P(BackupRestoreTest, TheLoginsCheckTellsEveryEntryTheRepairLists)
{
    const QString insert = QStringLiteral("insert into Trans (TransTime, AccountID, Debit, Credit, EntryID, Details, "
                                          "UserName, TransType) values ('2026-02-01 10:00:00', 1, %2, 0, %1, "
                                          "'lost', 'boss', 1)");
    auto drawEntry = [&] {
        const qint64 id = scalar(conn, QStringLiteral("select gen_id(EntryIDGen, 1) from RDB$DATABASE")).toLongLong();
        conn->transaction()->commit();
        return id;
    };
    // Each login reads in a transaction of its own, as a program started
    // anew does.
    auto login = [] {
        dmData->Commit();
        TfmMain::SchemaUpgrade(QStringLiteral("boss"));
    };
    auto notices = [&] {
        conn->transaction()->commit();
        return rows(conn, QStringLiteral("select MsgText from Messages order by MessageID"));
    };
    auto notice = [](int Lines, int Entries) {
        return QStringLiteral("في دفتر اليومية %1 سطراً في %2 قيداً بلا عنوان وغير متوازنة؛ تعرضها نافذة النسخ "
                              "اﻹحتياطي بمجاميعها ويمكن لمدير النظام حذفها منها")
            .arg(Lines)
            .arg(Entries);
    };
    // What the backup's repair lists: lines, entries.
    auto listed = [&] {
        FbQuery q(dmData->IBConnection1, dmData->SQLTransaction1);
        dmData->Commit();
        int lines = 0;
        const QList<EntryWithoutTitle> entries = EntriesWithoutTitle(&q);
        for (const EntryWithoutTitle& e : entries)
            lines += e.Lines;
        return std::make_pair(lines, int(entries.size()));
    };

    // An older release's entry without its title, balanced.
    const qint64 older = drawEntry();
    exec(conn, QStringLiteral("insert into Trans (TransTime, AccountID, Debit, Credit, EntryID, Details, UserName, "
                              "TransType) values ('2025-02-01 10:00:00', 2, 4, 0, %1, 'old', 'boss', 1)")
                   .arg(older));
    exec(conn, QStringLiteral("insert into Trans (TransTime, AccountID, Debit, Credit, EntryID, Details, UserName, "
                              "TransType) values ('2025-02-01 10:00:00', 3, 0, 4, %1, 'old', 'boss', 1)")
                   .arg(older));
    const qint64 early = drawEntry();
    for (int i = 0; i < 3; ++i)
        login();
    EXPECT_TRUE(notices().isEmpty());

    // Another user's work below both marks: three lines added to an early
    // entry, and the older entry loses its debit.
    auto other = db->connect();
    for (const char* amount : {"7.50", "1", "2"})
        exec(other.get(), insert.arg(early).arg(QLatin1String(amount)));
    exec(other.get(), QStringLiteral("delete from Trans where EntryID = %1 and Debit > 0").arg(older));
    other->transaction()->commit();
    login();
    EXPECT_EQ(listed(), std::make_pair(4, 2));
    EXPECT_EQ(notices(), QStringList{notice(4, 2)});

    // Lines lost after the last checks come on top.
    const qint64 late = drawEntry();
    for (const char* amount : {"3", "4"})
        exec(other.get(), insert.arg(late).arg(QLatin1String(amount)));
    other->transaction()->commit();
    for (int i = 0; i < 3; ++i)
        login();
    EXPECT_EQ(listed(), std::make_pair(6, 3));
    // The count of before is replaced by the one that holds now.
    EXPECT_EQ(notices(), QStringList{notice(6, 3)});

    // The early entry gets its title from another user: counted no more.
    exec(other.get(), QStringLiteral("insert into TransTitles (EntryID, Title) values (%1, 'found')").arg(early));
    other->transaction()->commit();
    login();
    EXPECT_EQ(listed(), std::make_pair(3, 2));
    EXPECT_EQ(notices(), QStringList{notice(3, 2)});
}
