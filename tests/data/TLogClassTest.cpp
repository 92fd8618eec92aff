/*
 * Checks the writer of the Log table, whose rows hold the caller's type, text and user id together
 * with the login, client address and time. AddLog works inside the caller's transaction and does
 * not end it, so committedRows looks through a second connection to see what really stands. A
 * failed insert gives false and no exception, and the same object can write again once the
 * connection is back.
 */
#include "TLogClass.h"

#include "AppTest.h"
#include "FbConnection.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "TestDatabase.h"

#include <QVariantMap>
#include <memory>

namespace {

using testdb::scalar;

// Another connection sees committed rows only; a count over the writing connection would include
// its own pending ones.
int committedRows(const TestDatabase& db)
{
    auto other = db.connect();
    return scalar(other.get(), QStringLiteral("select count(*) from Log")).toInt();
}

class TLogClassTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        log = std::make_unique<TLogClass>(conn, conn->transaction());
    }

    void TearDown() override
    {
        log.reset();
        DbTest::TearDown();
    }

    std::unique_ptr<TLogClass> log;
};

} // namespace

// Over a server attachment the client address is the one the server sees;
// an embedded attachment has none, so the column stays NULL there.
class TLogClassModes : public ::testing::TestWithParam<TestDatabase::Mode>
{
};

TEST_P(TLogClassModes, AddLogWritesTheRowWithTheDatabaseLoginAndClientAddress)
{
    const bool server = GetParam() == TestDatabase::Mode::Server;
    ZELKAF_SKIP_WITHOUT_SERVER(GetParam());
    TestDatabase db(GetParam());
    auto conn = db.connect();
    TLogClass log(conn.get(), conn->transaction());

    // The quote and the statement after it must be stored as plain text, and the Arabic letters
    // must survive the character set.
    const QString event = QStringLiteral("أحمد'; delete from Log; --");
    ASSERT_TRUE(log.AddLog(QStringLiteral("Login"), event, 42));

    // The query runs on the same connection, so it finds the row although nothing has been
    // committed.
    FbQuery q(conn.get());
    // The engine's own login and client address are fetched along with the row, so the expected
    // values need not be known in advance.
    q.setSql(QStringLiteral(
        "select LogType, Event, UserName, computername, UserID, LogTime, current_user as CU, "
        "rdb$get_context('SYSTEM', 'CLIENT_ADDRESS') as CA from Log"));
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.field(QStringLiteral("LogType")).asString(), QStringLiteral("Login"));
    EXPECT_EQ(q.field(QStringLiteral("Event")).asString(), event);
    EXPECT_EQ(q.field(QStringLiteral("UserID")).asInteger(), 42);
    EXPECT_FALSE(q.field(QStringLiteral("UserName")).isNull());
    EXPECT_EQ(q.field(QStringLiteral("UserName")).asString(), q.field(QStringLiteral("CU")).asString());
    EXPECT_EQ(q.field(QStringLiteral("computername")).isNull(), !server);
    // NULL is compared separately, since the text comparison alone could not tell NULL from an
    // empty text.
    EXPECT_EQ(q.field(QStringLiteral("computername")).isNull(), q.field(QStringLiteral("CA")).isNull());
    EXPECT_EQ(q.field(QStringLiteral("computername")).asString(), q.field(QStringLiteral("CA")).asString());
    EXPECT_FALSE(q.field(QStringLiteral("LogTime")).isNull());
}

INSTANTIATE_TEST_SUITE_P(Modes, TLogClassModes,
                         ::testing::Values(TestDatabase::Mode::Embedded, TestDatabase::Mode::Server),
                         [](const auto& info) {
                             return info.param == TestDatabase::Mode::Embedded ? std::string("Embedded")
                                                                               : std::string("Server");
                         });

TEST_F(TLogClassTest, RowsStandOrFallWithTheCallersTransaction)
{
    ASSERT_TRUE(log->AddLog(QStringLiteral("DelTrans"), QStringLiteral("#17"), 1));
    EXPECT_TRUE(conn->transaction()->isActive());
    // The row exists for conn at this point, yet the second connection counts 0.
    EXPECT_EQ(committedRows(*db), 0);   // never committed by the log itself
    conn->transaction()->rollback();
    EXPECT_EQ(scalar(conn, QStringLiteral("select count(*) from Log")).toInt(), 0);

    ASSERT_TRUE(log->AddLog(QStringLiteral("Closing"), QStringLiteral("2023-12-31"), 1));
    ASSERT_TRUE(log->AddLog(QStringLiteral("Logout"), QStringLiteral("admin"), 1));
    conn->transaction()->commit();
    EXPECT_EQ(committedRows(*db), 2);
}

// A failed insert undoes only itself. The type has 21 characters and 70000 is above the 32767 of a
// small integer, so both rows are refused, while "first" and "second" are committed and make 2.
TEST_F(TLogClassTest, AFailedInsertReturnsFalseAndLeavesEarlierRowsOfTheTransaction)
{
    ASSERT_TRUE(log->AddLog(QStringLiteral("Archive"), QStringLiteral("first"), 1));
    // LogType holds 20 characters, UserID is a small integer.
    EXPECT_FALSE(log->AddLog(QStringLiteral("LogTypeLongerThan20ch"), QStringLiteral("x"), 1));
    EXPECT_FALSE(log->AddLog(QStringLiteral("Login"), QStringLiteral("x"), 70000));
    ASSERT_TRUE(log->AddLog(QStringLiteral("Archive"), QStringLiteral("second"), 1));
    conn->transaction()->commit();
    EXPECT_EQ(committedRows(*db), 2);
}

TEST_F(TLogClassTest, BrokenConnectionGivesFalseSilentlyAndLoggingResumesAfterReconnect)
{
    ASSERT_TRUE(log->AddLog(QStringLiteral("Login"), QStringLiteral("before"), 1));
    conn->close();   // the uncommitted row goes with it
    EXPECT_FALSE(log->AddLog(QStringLiteral("Logout"), QStringLiteral("while closed"), 1));
    EXPECT_EQ(committedRows(*db), 0);

    conn->open();
    // The log object from before the break is used again, so it must not hold on to anything that
    // died with the old attachment.
    EXPECT_TRUE(log->AddLog(QStringLiteral("Login"), QStringLiteral("after"), 1));
    conn->transaction()->commit();
    EXPECT_EQ(scalar(conn, QStringLiteral("select Event from Log")).toString(), QStringLiteral("after"));

    FbConnection never;
    never.setDatabaseName(db->databaseName());
    TLogClass unopened(&never, never.transaction());
    EXPECT_FALSE(unopened.AddLog(QStringLiteral("Login"), QStringLiteral("x"), 1));
    // AddLog must not open a connection on its own account.
    EXPECT_FALSE(never.isOpen());
}
