/*
 * Tests DataSetModel, which presents an FbQuery as a Qt item model, against real queries of the
 * data module. The fixture stores three accounts and a user, and the tests open a query, read or
 * change it through the model and check the query's own state as well. Changes pass through
 * stages: the model writes into the query's cached rows, applyUpdates() sends them to the
 * database, and Commit() keeps them and closes the query, which empties the model. Stored results
 * are therefore read back over a second connection.
 */
#include "DataSetModel.h"

#include "AppTest.h"
#include "FbConnection.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "TdmData.h"
#include "TestDatabase.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTableView>
#include <memory>

namespace {

using testdb::exec;
using testdb::scalar;

class DataSetModelTest : public AppTest
{
protected:
    void SetUp() override
    {
        // Has to come first, as it opens the connection the inserts run on.
        DbTest::SetUp();
        exec(conn, "insert into Groups (GroupID, GroupName, EntryAllowed) values (10, 'G-ten', 1)");
        exec(conn, "insert into Users (UserID, Login, FullName) values (100, 'clerk', 'Clerk')");
        exec(conn, "insert into UserGroups (UserID, GroupID) values (100, 10)");
        exec(conn, "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) "
                   "values (1, 0, 'Cash box', 1, '11', 1)");
        // Account 2 is the only disabled one: the editing query still lists it as row 1, while the
        // read-only accounts query leaves it out.
        exec(conn, "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) "
                   "values (2, 0, 'Old bank', 0, '12', 1)");
        exec(conn, "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) "
                   "values (3, 0, 'Sales', 1, '13', 1)");
        // Without the commit, the rows would be invisible to any other transaction.
        conn->transaction()->commit();

        dm = std::make_unique<TdmData>();
        connectMain(dm.get());
    }

    void TearDown() override
    {
        // Each test's model is a local of the test body, so it is gone before the data module,
        // whose query it reads, is deleted.
        dm.reset();
        AppTest::TearDown();
    }

    // Gives the caller a model over the query for editing accounts, with columns 0 to 3 for id,
    // code, name and enabled. The query may still be closed. A tester kept in the fixture watches
    // the model and, being fatal, ends the program at the first breach of Qt's model rules; a
    // second call would replace that tester.
    std::unique_ptr<DataSetModel> accountsModel()
    {
        auto m = std::make_unique<DataSetModel>(
            dm->sqEditAccounts, QList<DataSetModel::Column>{{QStringLiteral("ACCOUNTID"), QStringLiteral("id")},
                                                            {QStringLiteral("CODE"), QStringLiteral("code")},
                                                            {QStringLiteral("AccountName"), QStringLiteral("name")},
                                                            {QStringLiteral("ENABLED"), QStringLiteral("on")}});
        tester = std::make_unique<QAbstractItemModelTester>(
            m.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        return m;
    }

    std::unique_ptr<TdmData> dm;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

} // namespace

TEST_F(DataSetModelTest, ShowsTheCachedRowsAndEmptiesWhenACommitClosesTheQuery)
{
    auto m = accountsModel();
    EXPECT_EQ(m->rowCount(), 0);   // closed query: empty grid
    EXPECT_EQ(m->columnCount(), 4);
    EXPECT_EQ(m->headerData(2, Qt::Horizontal).toString(), QStringLiteral("name"));

    // Opening the query fills the model that already exists; nothing is told to the model
    // directly.
    dm->sqEditAccounts->open();
    ASSERT_EQ(m->rowCount(), 3);
    // Model row 1 is account 2, with its name in column 2 and its enabled flag, 0, in column 3.
    EXPECT_EQ(m->data(m->index(1, 2)).toString(), QStringLiteral("Old bank"));
    EXPECT_EQ(m->data(m->index(1, 3)).toInt(), 0);

    dm->Commit();
    EXPECT_EQ(m->rowCount(), 0);
    // The same model fills again, so a view can keep it across commits.
    dm->sqEditAccounts->open();
    EXPECT_EQ(m->rowCount(), 3);
}

TEST_F(DataSetModelTest, CellEditIsWrittenByTheQueryAndKeptByTheCommit)
{
    auto m = accountsModel();
    dm->sqEditAccounts->open();
    ASSERT_TRUE(m->flags(m->index(0, 2)) & Qt::ItemIsEditable);

    QSignalSpy changed(m.get(), &QAbstractItemModel::dataChanged);
    ASSERT_TRUE(m->setData(m->index(2, 2), QStringLiteral("Revenue")));
    // At least one signal is required, not exactly one, so further notices for the same edit are
    // allowed.
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(m->data(m->index(2, 2)).toString(), QStringLiteral("Revenue"));
    // Editing through the model moves the query to the edited row; recNo() counts from 0, so 2 is
    // account 3.
    EXPECT_EQ(dm->sqEditAccounts->recNo(), 2);
    EXPECT_EQ(dm->sqEditAccounts->rowStatus(2), FbQuery::RowStatus::Modified);

    // The order matters: the cached edit must be sent to the database before the commit that keeps
    // it and closes the query.
    dm->sqEditAccounts->applyUpdates();
    dm->Commit();
    EXPECT_EQ(m->rowCount(), 0);

    // A separate connection sees only what was committed. Reading account 1 too shows that the
    // update did not spill over to another row.
    auto other = db->connect();
    EXPECT_EQ(scalar(other.get(), "select AccountName from Accounts where AccountID = 3").toString(),
              QStringLiteral("Revenue"));
    EXPECT_EQ(scalar(other.get(), "select AccountName from Accounts where AccountID = 1").toString(),
              QStringLiteral("Cash box"));
}

TEST_F(DataSetModelTest, AppendedRowIsFilledThenSubmittedAndRemovedRowIsDeleted)
{
    // Report 7 starts with account 1 alone; the test swaps it for account 3.
    exec(conn, "insert into Reports (ReportID, Title, GroupID) values (7, 'R7', 10)");
    exec(conn, "insert into ReportAccounts (ReportID, AccountID) values (7, 1)");
    conn->transaction()->commit();

    dm->sqAccounts->setParam(QStringLiteral("UserID"), 100);
    dm->sqAccounts->open();
    dm->sqReports->open();
    FbQuery* ra = dm->sqReportAccounts;
    ra->setParam(QStringLiteral("ReportID"), 7);
    ra->open();

    DataSetModel m(ra, {{QStringLiteral("REPORTID"), QStringLiteral("report")},
                        {QStringLiteral("ACCOUNTNAME"), QStringLiteral("name"), true},
                        {QStringLiteral("ACCOUNTID"), QStringLiteral("account")}});
    QAbstractItemModelTester check(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(m.rowCount(), 1);
    EXPECT_EQ(m.data(m.index(0, 1)).toString(), QStringLiteral("Cash box"));
    EXPECT_FALSE(m.flags(m.index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(m.setData(m.index(0, 1), QStringLiteral("x")));
    // No update statement: stored rows cannot be edited.
    EXPECT_FALSE(m.flags(m.index(0, 2)) & Qt::ItemIsEditable);

    EXPECT_FALSE(m.insertRows(0, 1));   // rows are only appended
    // The only position accepted is the end, here 1, so the new row becomes row 1.
    ASSERT_TRUE(m.insertRows(m.rowCount(), 1));
    ASSERT_EQ(m.rowCount(), 2);
    EXPECT_EQ(m.data(m.index(1, 0)).toInt(), 7);   // taken from the current template
    ASSERT_TRUE(m.flags(m.index(1, 2)) & Qt::ItemIsEditable);
    ASSERT_TRUE(m.setData(m.index(1, 2), 3));
    // The name was never written: it follows the account id, and 3 is "Sales".
    EXPECT_EQ(m.data(m.index(1, 1)).toString(), QStringLiteral("Sales"));
    // Submitting ends the insertion in the query, but the row is still only cached until
    // applyUpdates().
    ASSERT_TRUE(m.submit());
    EXPECT_EQ(ra->state(), FbQuery::State::Browse);

    // Removing row 0 moves the new row up, so index 0 now holds account 3.
    ASSERT_TRUE(m.removeRows(0, 1));
    EXPECT_EQ(m.rowCount(), 1);
    EXPECT_EQ(m.data(m.index(0, 2)).toInt(), 3);

    ra->applyUpdates();
    dm->Commit();
    EXPECT_EQ(m.rowCount(), 0);
    auto other = db->connect();
    // One value proves both changes: without the delete the list would also hold 1, and without
    // the insert it would lack 3.
    EXPECT_EQ(scalar(other.get(), "select list(AccountID) from ReportAccounts where ReportID = 7").toString(),
              QStringLiteral("3"));
}

TEST_F(DataSetModelTest, RevertDropsAnUnsubmittedNewRow)
{
    auto m = accountsModel();
    dm->sqEditAccounts->open();
    // Row 3 is the end of the three stored rows, the place where a new one may be added.
    ASSERT_TRUE(m->insertRows(3, 1));
    ASSERT_TRUE(m->setData(m->index(3, 0), 40));
    m->revert();
    EXPECT_EQ(m->rowCount(), 3);
    // Nothing may stay cached, or a later applyUpdates() would still write the dropped row.
    EXPECT_FALSE(dm->sqEditAccounts->hasPendingUpdates());
}

TEST_F(DataSetModelTest, ReadOnlyQueryRefusesWrites)
{
    dm->sqAccounts->setParam(QStringLiteral("UserID"), 100);
    dm->sqAccounts->open();
    DataSetModel m(dm->sqAccounts, {{QStringLiteral("ACCOUNTNAME"), QStringLiteral("name")}});
    ASSERT_EQ(m.rowCount(), 2);   // the disabled account is left out
    EXPECT_FALSE(m.flags(m.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(m.setData(m.index(0, 0), QStringLiteral("x")));
    // 2 is the row count, a position an editable query would accept, so the refusal comes from the
    // query being read-only.
    EXPECT_FALSE(m.insertRows(2, 1));
    EXPECT_FALSE(m.removeRows(0, 1));
    EXPECT_EQ(m.rowCount(), 2);
}

TEST_F(DataSetModelTest, ViewAndQueryShareTheCurrentRow)
{
    auto m = accountsModel();
    dm->sqEditAccounts->open();
    QTableView view;
    view.setModel(m.get());
    // Bound after setModel(), which gives the view its selection model.
    bindCurrentRow(&view, dm->sqEditAccounts);

    // From view to query: selecting row 2 makes it the query's current record.
    view.setCurrentIndex(m->index(2, 1));
    EXPECT_EQ(dm->sqEditAccounts->recNo(), 2);

    // From query to view: account 2 is row 1, and the view follows while keeping its column, since
    // the query only knows rows.
    ASSERT_TRUE(dm->sqEditAccounts->locate(QStringLiteral("ACCOUNTID"), 2));
    EXPECT_EQ(view.currentIndex().row(), 1);
    EXPECT_EQ(view.currentIndex().column(), 1);
}
