#include "AppTest.h"
#include "FbConnection.h"
#include "FbError.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "TestDatabase.h"

#include <QSignalSpy>

namespace {

using testdb::exec;

QString committed(const TestDatabase& db)
{
    auto other = db.connect();
    FbQuery q(other.get());
    q.setSql(QStringLiteral("select list(GroupID || '=' || coalesce(GroupName, '-'), ' ') "
                            "from (select * from Groups order by GroupID)"));
    q.open();
    return q.field(0).asString();
}

class FbQueryCache : public DbTest
{
};

} // namespace

// A failed applyUpdates() is rolled back; the copy of the cache taken before
// brings back every kind of pending edit, and applying it again writes them.
TEST_F(FbQueryCache, CopySurvivesTheRollbackOfAFailedApply)
{
    exec(conn, "insert into Groups (GroupID, GroupName) values (10, 'ten')");
    exec(conn, "insert into Groups (GroupID, GroupName) values (20, 'twenty')");
    exec(conn, "insert into Groups (GroupID, GroupName) values (30, 'thirty')");
    conn->transaction()->commit();
    const QString before = committed(*db);

    FbQuery q(conn);
    q.setSql(QStringLiteral("select GroupID, GroupName from Groups where GroupID >= 10 order by GroupID"));
    q.setUpdateSql(QStringLiteral("update Groups set GroupName = :GroupName where GroupID = :OLD_GroupID"));
    q.setInsertSql(QStringLiteral("insert into Groups (GroupID, GroupName) values (:GroupID, :GroupName)"));
    q.setDeleteSql(QStringLiteral("delete from Groups where GroupID = :OLD_GroupID"));
    q.open();

    q.setRecNo(0);
    q.setFieldValue(QStringLiteral("GroupName"), QStringLiteral("TEN"));
    q.post();
    q.setRecNo(1);
    q.deleteRow();                                   // 20
    q.append();
    q.setFieldValue(QStringLiteral("GroupID"), 30);  // taken: the insert fails
    q.setFieldValue(QStringLiteral("GroupName"), QStringLiteral("new"));
    q.post();
    ASSERT_EQ(q.recNo(), 2);

    const FbQuery::Cache copy = q.saveCache();
    EXPECT_THROW(q.applyUpdates(), FbError);
    conn->transaction()->rollback();
    EXPECT_FALSE(q.isOpen());

    QSignalSpy opened(&q, &FbQuery::opened);
    q.restoreCache(copy);
    EXPECT_EQ(opened.count(), 1);
    ASSERT_TRUE(q.isOpen());
    EXPECT_EQ(q.state(), FbQuery::State::Browse);
    EXPECT_EQ(q.recNo(), 2);
    ASSERT_EQ(q.recordCount(), 3);
    EXPECT_EQ(q.rowStatus(0), FbQuery::RowStatus::Modified);
    EXPECT_EQ(q.rowStatus(2), FbQuery::RowStatus::Inserted);
    EXPECT_EQ(q.value(QStringLiteral("GroupName")).toString(), QStringLiteral("new"));
    EXPECT_TRUE(q.hasPendingUpdates());

    // The rollback undid the update that had run; a commit now changes nothing.
    conn->transaction()->start();
    conn->transaction()->commit();
    EXPECT_EQ(committed(*db), before);
    EXPECT_FALSE(q.isOpen());   // the commit closed the restored query as any other

    q.restoreCache(copy);
    q.setFieldValue(QStringLiteral("GroupID"), 40);
    q.post();
    q.applyUpdates();
    conn->transaction()->commit();
    EXPECT_EQ(committed(*db).section(QLatin1Char(' '), 1), QStringLiteral("10=TEN 30=thirty 40=new"));

    // A copy of a closed query closes the query it is put back into.
    const FbQuery::Cache closed = q.saveCache();
    EXPECT_FALSE(closed.isOpen());
    q.open();
    q.restoreCache(closed);
    EXPECT_FALSE(q.isOpen());
}

// A deletion taken back: the row stands again where it was read, with the
// change it had before it was deleted still pending, and becomes current;
// the other deletion stays pending, and applying writes both.
TEST_F(FbQueryCache, ADeletionTakenBackPutsTheRowBackWithItsChange)
{
    for (const char* sql : {"insert into Groups (GroupID, GroupName) values (10, 'ten')",
                            "insert into Groups (GroupID, GroupName) values (20, 'twenty')",
                            "insert into Groups (GroupID, GroupName) values (30, 'thirty')"})
        exec(conn, sql);
    conn->transaction()->commit();
    FbQuery q(conn);
    q.setSql(QStringLiteral("select GroupID, GroupName from Groups where GroupID >= 10 order by GroupID"));
    q.setUpdateSql(QStringLiteral("update Groups set GroupName = :GroupName where GroupID = :OLD_GroupID"));
    q.setDeleteSql(QStringLiteral("delete from Groups where GroupID = :OLD_GroupID"));
    q.open();
    q.setRecNo(1);
    q.setFieldValue(QStringLiteral("GroupName"), QStringLiteral("TWENTY"));
    q.post();
    q.deleteRow();   // 20, changed
    q.setRecNo(1);
    q.deleteRow();   // 30
    ASSERT_EQ(q.recordCount(), 1);

    QSignalSpy inserted(&q, &FbQuery::rowInserted);
    EXPECT_FALSE(q.restoreDeleted(0, 10));
    ASSERT_TRUE(q.restoreDeleted(0, 20));
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.value(0).value(0).toInt(), 1);
    ASSERT_EQ(q.recordCount(), 2);
    EXPECT_EQ(q.recNo(), 1);
    EXPECT_EQ(q.value(QStringLiteral("GroupName")).toString(), QStringLiteral("TWENTY"));
    EXPECT_EQ(q.rowStatus(1), FbQuery::RowStatus::Modified);
    EXPECT_EQ(q.deletedValuesAt(0), QList<QVariant>{30});
    q.applyUpdates();
    conn->transaction()->commit();
    EXPECT_EQ(committed(*db).section(QLatin1Char(' '), 1), QStringLiteral("10=ten 20=TWENTY"));
}

// A grid the user edits keeps its pending edits and the row being typed
// when another window commits or rolls back the shared transaction; a query
// without edits, or one that does not ask for it, closes as before.
TEST_F(FbQueryCache, AQueryThatKeepsItsEditsOutlivesACommitAndARollback)
{
    exec(conn, "insert into Groups (GroupID, GroupName) values (10, 'ten')");
    conn->transaction()->commit();
    FbQuery q(conn);
    q.setSql(QStringLiteral("select GroupID, GroupName from Groups where GroupID >= 10 order by GroupID"));
    q.setInsertSql(QStringLiteral("insert into Groups (GroupID, GroupName) values (:GroupID, :GroupName)"));
    q.setKeepsEditsAcrossTransactions(true);
    FbQuery plain(conn);
    plain.setSql(q.sql());
    plain.setInsertSql(q.insertSql());

    for (FbQuery* query : {&q, &plain}) {
        query->open();
        query->append();
        query->setFieldValue(QStringLiteral("GroupID"), query == &q ? 11 : 12);
    }
    conn->transaction()->commit();
    ASSERT_TRUE(q.isOpen());
    EXPECT_FALSE(plain.isOpen());
    EXPECT_EQ(q.state(), FbQuery::State::Insert);
    EXPECT_EQ(q.recordCount(), 2);
    q.setFieldValue(QStringLiteral("GroupName"), QStringLiteral("eleven"));
    q.post();
    conn->transaction()->start();
    conn->transaction()->rollback();
    ASSERT_TRUE(q.isOpen());
    EXPECT_TRUE(q.hasPendingUpdates());
    q.applyUpdates();
    conn->transaction()->commit();
    EXPECT_TRUE(committed(*db).endsWith(QStringLiteral(" 10=ten 11=eleven"))) << committed(*db).toStdString();
    // Written, nothing is pending: the next commit closes it.
    conn->transaction()->start();
    conn->transaction()->commit();
    EXPECT_FALSE(q.isOpen());
}
