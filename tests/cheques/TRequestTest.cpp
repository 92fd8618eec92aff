// The posting-request reader on a real database: which rows it lists and in
// what order, how it reads open accounts and states, and what its update
// touches.

#include "TRequest.h"

#include "AppTest.h"
#include "FbConnection.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "TestDatabase.h"

#include <QDateTime>
#include <QVariantMap>

namespace {

using testdb::exec;

const QVariant NullInt = QVariant(QMetaType::fromType<int>());

void addRequest(FbConnection* c, int id, int state, int userID, const QVariant& debit = NullInt,
                const QVariant& credit = NullInt, double value = 10, const QString& title = QStringLiteral("req"))
{
    exec(c,
         QStringLiteral("insert into TransRequests (RequestID, StateID, DebitAccID, CreditAccID, RequestTime, "
                        "Title, TransValue, UserID) values (:ID, :State, :Debit, :Credit, :Time, :Title, :Value, :User)"),
         {{QStringLiteral("ID"), id},
          {QStringLiteral("State"), state},
          {QStringLiteral("Debit"), debit},
          {QStringLiteral("Credit"), credit},
          {QStringLiteral("Time"), QDateTime(QDate(2026, 3, 4), QTime(10, 20, 30))},
          {QStringLiteral("Title"), title},
          {QStringLiteral("Value"), value},
          {QStringLiteral("User"), userID}});
}

QList<int> idsOf(const TRequests& list)
{
    QList<int> ids;
    for (const TRequestInfo& r : list)
        ids.append(r.RequestID);
    return ids;
}

class TRequestTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        exec(conn, QStringLiteral("insert into Users (UserID, Login, FullName) values (700, 'Teller', 'T')"));
        // The accounts the requests name.
        for (int id : {1, 11, 12, 33})
            testdb::addAccount(conn, id, 0, 1, QString::number(id), QStringLiteral("A%1").arg(id));
        conn->transaction()->commit();
        reader = std::make_unique<TRequest>(conn, conn->transaction());
    }

    void TearDown() override
    {
        reader.reset();
        DbTest::TearDown();
    }

    std::unique_ptr<TRequest> reader;
};

} // namespace

TEST_F(TRequestTest, HasRequestsSeesRowsInAnyState)
{
    EXPECT_FALSE(reader->HasRequests());
    addRequest(conn, 1, 1, 700);
    EXPECT_TRUE(reader->HasRequests());   // executed only still counts
}

TEST_F(TRequestTest, ListsArePerStateNewestFirstAndSkipUnknownUsers)
{
    // Pending: 3, 5, 9 of a known user, 7 of a user without a Users row.
    for (int id : {3, 9, 5})
        addRequest(conn, id, 0, 700);
    addRequest(conn, 7, 0, 999);
    // Executed: 25 of them, 101 .. 125; one of an unknown user above them.
    for (int id = 101; id <= 125; ++id)
        addRequest(conn, id, 1, 700);
    addRequest(conn, 130, 1, 999);
    addRequest(conn, 140, 2, 700);   // neither state

    TRequests pending(1);   // sized by the reader, whatever it held
    ASSERT_TRUE(reader->GetPendingRequests(pending));
    EXPECT_EQ(idsOf(pending), (QList<int>{9, 5, 3}));

    TRequests executed;
    ASSERT_TRUE(reader->GetExecutedRequests(executed));
    QList<int> newest;
    for (int id = 125; id >= 106; --id)
        newest.append(id);
    EXPECT_EQ(idsOf(executed), newest);
    EXPECT_EQ(executed.first().StateName, QStringLiteral("منفذة"));
    EXPECT_EQ(pending.first().StateName, QStringLiteral("مطلوبة"));
}

TEST_F(TRequestTest, GetRequestReadsTheRowWithItsLoginAndOpenAccountsAsZero)
{
    addRequest(conn, 4, 0, 700, NullInt, 33, 1550.25, QStringLiteral("إيجار"));
    addRequest(conn, 8, 0, 999);

    TRequestInfo info;
    ASSERT_TRUE(reader->GetRequest(4, info));
    EXPECT_EQ(info.RequestID, 4);
    EXPECT_EQ(info.Title, QStringLiteral("إيجار"));
    EXPECT_EQ(info.UserID, 700);
    EXPECT_EQ(info.Login, QStringLiteral("Teller"));
    EXPECT_EQ(info.RequestTime, QDateTime(QDate(2026, 3, 4), QTime(10, 20, 30)));
    EXPECT_DOUBLE_EQ(info.TransValue, 1550.25);
    EXPECT_EQ(info.DebitAccID, 0);
    EXPECT_EQ(info.CreditAccID, 33);
    EXPECT_EQ(info.StateID, 0);
    EXPECT_EQ(info.StateName, QStringLiteral("مطلوبة"));

    // Missing, or of an unknown user: False, Info and the last error untouched.
    reader->LastError = QStringLiteral("before");
    for (int id : {5, 8}) {
        TRequestInfo kept;
        kept.Title = QStringLiteral("kept");
        EXPECT_FALSE(reader->GetRequest(id, kept));
        EXPECT_EQ(kept.Title, QStringLiteral("kept"));
        EXPECT_EQ(reader->LastError, QStringLiteral("before"));
    }
    EXPECT_EQ(TRequest::StateName(2), QString());
}

TEST_F(TRequestTest, UpdateRequestChangesStateAndAccountsOnlyAndDoesNotCommit)
{
    addRequest(conn, 4, 0, 700, NullInt, NullInt, 80, QStringLiteral("fee"));
    conn->transaction()->commit();
    ASSERT_TRUE(reader->UpdateRequest(4, 1, 11, 12));

    TRequestInfo info;
    ASSERT_TRUE(reader->GetRequest(4, info));
    EXPECT_EQ(info.StateID, 1);
    EXPECT_EQ(info.DebitAccID, 11);
    EXPECT_EQ(info.CreditAccID, 12);
    EXPECT_EQ(info.Title, QStringLiteral("fee"));
    EXPECT_DOUBLE_EQ(info.TransValue, 80);
    EXPECT_EQ(info.UserID, 700);

    // Another attachment still sees the committed row.
    auto other = db->connect();
    FbQuery q(other.get());
    q.setSql(QStringLiteral("select StateID, DebitAccID from TransRequests where RequestID = 4"));
    q.open();
    EXPECT_EQ(q.field(0).asInteger(), 0);
    EXPECT_TRUE(q.field(1).isNull());
    q.close();
    other->transaction()->rollback();

    // A failing update reports the database's text: the other attachment
    // holds the row.
    conn->transaction()->rollback();
    exec(other.get(), QStringLiteral("update TransRequests set Title = 'x' where RequestID = 4"));
    EXPECT_FALSE(reader->UpdateRequest(4, 0, 1, 1));
    EXPECT_FALSE(reader->LastError.isEmpty());
    other->transaction()->rollback();

    // A row the other program deleted is not silently "updated".
    reader->LastError.clear();
    EXPECT_FALSE(reader->UpdateRequest(99, 1, 11, 12));
    EXPECT_FALSE(reader->LastError.isEmpty());
}
