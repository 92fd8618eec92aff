/*
 * Exercises a client of the Firebird service manager, first without a server by comparing the
 * service name and the raw parameter blocks it builds, then through real backups and restores. A
 * job runs in a fixed order: set the names and files, Attach, start Backup or Restore, read lines
 * until GetNextLine returns false, Detach. setUp fills the client from a TestDatabase and drain
 * does the reading, so a failure inside the service can surface there as EFBServiceError. Tests
 * that need a server ask skipServer first.
 */
#include "TFirebirdServices.h"

#include "AppTest.h"
#include "FbConnection.h"
#include "FbTransaction.h"
#include "TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace {

using testdb::exec;
using testdb::scalar;

// Each value is narrowed to one byte, so a list can mix numbers and character literals. 300 would
// silently become 44, which is why the long length further down is split by hand before it is
// passed in.
QByteArray block(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(char(quint8(v)));
    return b;
}

// Runs the service to its end and returns its lines.
QStringList drain(TFirebirdServices& s)
{
    QStringList lines;
    QString line;
    // False also comes back when nothing is attached, so the result is then an empty list. An
    // EFBServiceError leaves the loop and takes the lines read so far with it.
    while (s.GetNextLine(line))
        lines << line;
    return lines;
}

// True tells the caller to skip; GTEST_SKIP returns only from the function it stands in, so it
// must be written in the test body. With ZELKAF_REQUIRE_SERVER set to a number other than 0, a
// failure is recorded as well, so a run meant to cover the server cannot pass by skipping.
bool skipServer()
{
    if (TestDatabase::serverAvailable())
        return false;
    if (qEnvironmentVariableIntValue("ZELKAF_REQUIRE_SERVER"))
        ADD_FAILURE() << "server tests required but ZELKAF_TEST_SERVER is not set";
    return true;
}

// The client set up for a test database: the server's service manager (with
// the password checked) or the embedded engine's.
void setUp(TFirebirdServices& s, const TestDatabase& db)
{
    // All of this has to happen before Attach, because apart from the password these values are
    // locked while the service is attached.
    s.SetUserName(db.userName());
    s.SetPassword(db.password());
    // The test server as the tests name it: "host" or "host/port".
    s.SetHostName(db.mode() == TestDatabase::Mode::Server ? qEnvironmentVariable("ZELKAF_TEST_SERVER")
                                                         : QStringLiteral("localhost"));
    // This flag makes a difference only for an empty host or localhost: it turns plain service_mgr
    // into localhost:service_mgr, so that the request goes to the server and not to the embedded
    // engine.
    s.LocalServer = db.mode() == TestDatabase::Mode::Server;
    // The bare path is enough, as the host is already part of the service name.
    s.SetDatabaseName(db.path());
}

} // namespace

// Blanks around the host are dropped, localhost is matched without regard to case, and an empty
// host counts as localhost. Any other host is put before the service name whatever LocalServer
// says, with its port kept: " dbserver/3051 " gives "dbserver/3051:service_mgr".
TEST(TFirebirdServicesTest, ServiceNameFollowsTheHost)
{
    struct Case {
        const char* host;
        bool localServer;
        const char* expected;
    };
    const Case cases[] = {
        {"  localhost  ", false, "service_mgr"},
        {"LocalHost", false, "service_mgr"},
        {"", false, "service_mgr"},
        {"dbserver", false, "dbserver:service_mgr"},
        {"localhost", true, "localhost:service_mgr"},
        {"", true, "localhost:service_mgr"},
        {"dbserver", true, "dbserver:service_mgr"},
        {" dbserver/3051 ", false, "dbserver/3051:service_mgr"},
    };
    for (const Case& c : cases) {
        TFirebirdServices s;
        s.SetHostName(QString::fromLatin1(c.host));
        s.LocalServer = c.localServer;
        EXPECT_EQ(s.ServiceName(), QString::fromLatin1(c.expected)) << c.host << " " << c.localServer;
    }
}

TEST(TFirebirdServicesTest, ParameterBlocksHoldTheGivenItems)
{
    TFirebirdServices s;
    // Verbose is on by default, which is why the blocks below carry the item 107.
    EXPECT_TRUE(s.Verbose);
    // Texts in the attach block have a one-byte length: "ab" becomes 28, 2, 'a', 'b' and "xyz"
    // becomes 29, 3, 'x', 'y', 'z'.
    s.SetUserName(QStringLiteral("ab"));
    s.SetPassword(QStringLiteral("xyz"));
    // The texts are UTF-8, said in the block (118, isc_spb_utf8_filename).
    EXPECT_EQ(s.AttachBlock(), block({2, 2, 28, 2, 'a', 'b', 29, 3, 'x', 'y', 'z', 118, 0}));

    s.SetDatabaseName(QStringLiteral("d"));
    s.SetBackupFile(QStringLiteral("f.bk"));
    // Texts in the start block have a two-byte length instead: "d" becomes 106, 1, 0, 'd'. The
    // first byte is the action, 1 here and 2 for the restore.
    const QByteArray backup = block({1, 106, 1, 0, 'd', 5, 4, 0, 'f', '.', 'b', 'k', 107});
    EXPECT_EQ(s.StartBlock(TFirebirdServices::ActionBackup), backup);
    // A restore replaces an existing database unless told to create a new
    // one; a backup has no options.
    EXPECT_EQ(s.StartBlock(TFirebirdServices::ActionRestore),
              block({2, 106, 1, 0, 'd', 5, 4, 0, 'f', '.', 'b', 'k', 107, 108, 0, 16, 0, 0}));
    // Without Replace the whole options item, 108 and its four bytes, is left out and not sent
    // with another value.
    s.Replace = false;
    EXPECT_EQ(s.StartBlock(TFirebirdServices::ActionRestore),
              block({2, 106, 1, 0, 'd', 5, 4, 0, 'f', '.', 'b', 'k', 107}));
    // 107 is the last byte of the backup block, so the expected block is the earlier one cut by
    // one byte.
    s.Verbose = false;
    EXPECT_EQ(s.StartBlock(TFirebirdServices::ActionBackup), backup.left(backup.size() - 1));

    // Two-byte lengths, low byte first.
    s.SetDatabaseName(QString(300, QLatin1Char('p')));
    // 300 is 44 + 1 * 256, so the length bytes are 44 and 1. mid skips the action byte and takes
    // the item number with its length.
    EXPECT_EQ(s.StartBlock(TFirebirdServices::ActionBackup).mid(1, 3), block({106, 300 & 0xFF, 300 >> 8}));
}

// A text cut to fit, or a length that wraps, would make the receiver misread the rest of the
// block, so building it must fail. The setters accept the long texts; the error comes when the
// block is made.
TEST(TFirebirdServicesTest, TextsTooLongForTheirBlocksAreRefused)
{
    TFirebirdServices s;
    s.SetUserName(QString(256, QLatin1Char('u')));
    EXPECT_THROW(s.AttachBlock(), EFBServiceError);
    // A refused Attach must leave the client detached, otherwise the next SetUserName would be
    // rejected as a change while attached.
    EXPECT_THROW(s.Attach(), EFBServiceError);
    EXPECT_FALSE(s.IsAttached());
    s.SetUserName(QStringLiteral("u"));
    // The limit applies to encoded bytes: 200 characters would fit a one-byte length of at most
    // 255, their 400 bytes do not.
    s.SetPassword(QString(200, QChar(0x0645)));   // 400 bytes in UTF-8
    EXPECT_THROW(s.AttachBlock(), EFBServiceError);

    // 600 bytes would fit a two-byte length, so a lower limit applies here than the length field
    // sets. The 300-byte name in the test above still passes.
    s.SetDatabaseName(QString(600, QLatin1Char('d')));
    s.SetBackupFile(QString(600, QLatin1Char('b')));
    EXPECT_THROW(s.StartBlock(TFirebirdServices::ActionRestore), EFBServiceError);
}

TEST(TFirebirdServicesTest, ServiceNeedsAnAttachment)
{
    TFirebirdServices s;
    try {
        s.Backup();
        FAIL() << "backup without attach";
    } catch (const EFBServiceError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Cannot start BACKUP process, as service is not attached!"));
    }
    try {
        s.Restore();
        FAIL() << "restore without attach";
    } catch (const EFBServiceError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Cannot start RESTORE process, as service is not attached!"));
    }
    // The old text shows that GetNextLine empties the line even when it returns false.
    QString line = QStringLiteral("x");
    EXPECT_FALSE(s.GetNextLine(line));
    EXPECT_TRUE(line.isEmpty());
    // Detaching without an attachment counts as success, so clean-up code need not ask IsAttached
    // first.
    EXPECT_TRUE(s.Detach());
}

TEST(TFirebirdServicesTest, WhileAttachedOnlyThePasswordMayChange)
{
    TestDatabase db;
    TFirebirdServices s;
    setUp(s, db);
    // The file has to be named now, since a new name is refused once Attach has succeeded.
    s.SetBackupFile(db.folder() + QStringLiteral("/x.fbk"));
    ASSERT_TRUE(s.Attach());
    ASSERT_TRUE(s.IsAttached());

    try {
        s.Attach();
        FAIL() << "second attach";
    } catch (const EFBServiceError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Service already attached!!!"));
    }
    // The same values pass; other values raise.
    EXPECT_NO_THROW(s.SetDatabaseName(db.path()));
    // localhost is what setUp gives the client for an embedded database, so this is no change.
    EXPECT_NO_THROW(s.SetHostName(QStringLiteral("localhost")));
    struct Change {
        std::function<void()> set;
        const char* text;
    };
    const Change changes[] = {
        {[&] { s.SetBackupFile(QStringLiteral("/tmp/other.fbk")); },
         "You cannot change backup file name when service is attached!!!"},
        {[&] { s.SetDatabaseName(QStringLiteral("/tmp/other.fdb")); },
         "You cannot change database file name when service is attached!!!"},
        {[&] { s.SetHostName(QStringLiteral("dbserver")); },
         "You cannot change host name when service is already attached!!!"},
        {[&] { s.SetUserName(QStringLiteral("OTHER")); },
         "You cannot change user when service is already attached!!!"},
    };
    for (const Change& c : changes) {
        try {
            c.set();
            // ADD_FAILURE does not return, so the remaining setters are still tried.
            ADD_FAILURE() << "no error for: " << c.text;
        } catch (const EFBServiceError& e) {
            EXPECT_EQ(e.message(), QString::fromLatin1(c.text));
        }
    }
    EXPECT_NO_THROW(s.SetPassword(QStringLiteral("changed")));
    // The refused SetDatabaseName must not have stored its value before raising.
    EXPECT_EQ(s.DatabaseName(), db.path());

    ASSERT_TRUE(s.Detach());
    EXPECT_FALSE(s.IsAttached());
    EXPECT_NO_THROW(s.SetDatabaseName(QStringLiteral("/tmp/other.fdb")));
}

// The parameter is the engine mode, so each test of this suite runs once embedded and once against
// the server.
class TFirebirdServicesModes : public ::testing::TestWithParam<TestDatabase::Mode>
{
};

// A backup and a restore into a new database, through the service manager of
// the engine that serves the database; the restored copy holds the rows.
TEST_P(TFirebirdServicesModes, BackupAndRestoreRoundTripWithVerboseOutput)
{
    if (GetParam() == TestDatabase::Mode::Server && skipServer())
        GTEST_SKIP() << "no Firebird server configured for tests";
    TestDatabase db(GetParam());
    {
        // The row must be committed, as the backup reads in a transaction of its own and would not
        // see it otherwise.
        auto c = db.connect();
        testdb::addAccount(c.get(), 100, 0, 1, QStringLiteral("100"), QStringLiteral("الصندوق"));
        c->transaction()->commit();
    }
    // An Arabic file name, whatever the locale of the process.
    const QString backupFile = db.folder() + QStringLiteral("/main-اﻹثنين.bkp");
    const QString restored = db.folder() + QStringLiteral("/restored.fdb");

    QStringList backupLines;
    {
        TFirebirdServices s;
        setUp(s, db);
        s.SetBackupFile(backupFile);
        s.Attach();
        s.Backup();
        // Backup only starts the job; reading to the end is what waits for the file to be
        // complete.
        backupLines = drain(s);
        s.Detach();
    }
    // Only a lower bound is checked, because the number of verbose lines depends on the engine and
    // the schema.
    EXPECT_GT(backupLines.size(), 10);
    EXPECT_TRUE(QFileInfo(backupFile).size() > 0);

    QStringList restoreLines;
    {
        TFirebirdServices s;
        setUp(s, db);
        // setUp has entered the source database. Since Replace is on by default, the restore would
        // overwrite that database if the name were not changed here, before Attach.
        s.SetDatabaseName(restored);
        s.SetBackupFile(backupFile);
        s.Attach();
        s.Restore();
        restoreLines = drain(s);
    }   // destroying detaches
    EXPECT_GT(restoreLines.size(), 10);

    FbConnection copy;
    // In server mode the host before the first colon is kept for the new path:
    // "host/3051:/a/x.fdb" gives "host/3051:" followed by the restored path.
    copy.setDatabaseName(db.mode() == TestDatabase::Mode::Server
                             ? db.databaseName().section(QLatin1Char(':'), 0, 0) + QLatin1Char(':') + restored
                             : restored);
    copy.setUserName(db.userName());
    copy.setPassword(db.password());
    copy.open();
    EXPECT_EQ(scalar(&copy, QStringLiteral("select AccountName from Accounts where AccountID = 100")).toString(),
              QStringLiteral("الصندوق"));
    copy.close();
}

// A restore from a file that is no backup ends in an error of the service:
// the line query raises instead of ending quietly.
TEST_P(TFirebirdServicesModes, FailingRestoreRaises)
{
    if (GetParam() == TestDatabase::Mode::Server && skipServer())
        GTEST_SKIP() << "no Firebird server configured for tests";
    TestDatabase db(GetParam());
    const QString notABackup = db.folder() + QStringLiteral("/junk.bkp");
    {
        // Leaving this block closes the file, so its bytes are on disk before the service reads
        // them.
        QFile f(notABackup);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'j'));
    }
    // The server process may run under another account. If it could not read the file, the restore
    // would fail with a different error from the one expected below.
    QFile::setPermissions(notABackup, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther
                                          | QFileDevice::WriteOwner);
    TFirebirdServices s;
    setUp(s, db);
    s.SetDatabaseName(db.folder() + QStringLiteral("/never.fdb"));
    s.SetBackupFile(notABackup);
    s.Attach();
    QStringList lines;
    try {
        s.Restore();
        lines = drain(s);
        ADD_FAILURE() << "no error; lines: " << lines.join(QLatin1Char('\n')).toStdString();
    } catch (const EFBServiceError& e) {
        // "Error: ", the server's number, a line feed and its first message.
        const QStringList parts = e.message().split(QLatin1Char('\n'));
        // ASSERT stops the test here, because parts[1] would be out of range for a message without
        // a line feed.
        ASSERT_EQ(parts.size(), 2) << e.message().toStdString();
        EXPECT_EQ(parts[0], QStringLiteral("Error: 336330797"));
        EXPECT_EQ(parts[1], QStringLiteral("expected backup description record"));
    }
    // The failed job leaves the client able to detach without a second error.
    EXPECT_NO_THROW(s.Detach());
    EXPECT_FALSE(QFileInfo::exists(db.folder() + QStringLiteral("/never.fdb")));
}

INSTANTIATE_TEST_SUITE_P(Modes, TFirebirdServicesModes,
                         ::testing::Values(TestDatabase::Mode::Embedded, TestDatabase::Mode::Server),
                         [](const ::testing::TestParamInfo<TestDatabase::Mode>& info) {
                             // The returned text ends the test's name, as in
                             // FailingRestoreRaises/Embedded; GoogleTest accepts only letters,
                             // digits and underscores there.
                             return info.param == TestDatabase::Mode::Server ? std::string("Server")
                                                                             : std::string("Embedded");
                         });

// The server checks the password of its service manager.
TEST(TFirebirdServicesTest, ServerRefusesAWrongPassword)
{
    if (skipServer())
        GTEST_SKIP() << "no Firebird server configured for tests";
    TFirebirdServices s;
    // The configured server, which may name a port of its own.
    s.SetHostName(qEnvironmentVariable("ZELKAF_TEST_SERVER"));
    // Should the configured host be localhost, this keeps the request from going to the embedded
    // engine, where no password would be checked.
    s.LocalServer = true;
    s.SetUserName(qEnvironmentVariable("ZELKAF_TEST_USER"));
    s.SetPassword(QStringLiteral("wrong-password"));
    try {
        s.Attach();
        FAIL() << "attached with a wrong password";
    } catch (const EFBServiceError& e) {
        // The line feed in the prefix keeps a longer number that starts with the same digits from
        // matching.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Error: 335544472\n"))) << e.message().toStdString();
    }
    EXPECT_FALSE(s.IsAttached());
}
