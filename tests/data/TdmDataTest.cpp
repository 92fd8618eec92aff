/*
 * Runs the data sets, lookups and transaction handling of TdmData against a test database. The
 * fixture fills groups, one user and four accounts through its own connection and commits them,
 * then connects a TdmData to the same data: conn prepares rows and dm works on them. The data sets
 * of dm used here share SQLTransaction1, which starts with the first statement and ends in Commit
 * or when the module is destroyed. Apart from the journal test, changes made through dm are read
 * back over another attachment, which sees committed rows only.
 */
#include "TdmData.h"

#include "AppTest.h"
#include "FbConnection.h"
#include "FbError.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "TestDatabase.h"

#include <QVariantMap>
#include <memory>

namespace {

constexpr int UserId = 100;   // member of group 10 only

using testdb::exec;
using testdb::scalar;

// Reads a cell by row number and field name, without moving the cursor first. A null value comes
// back as a null QString, and Qt treats that as equal to an empty one, so comparing with QString()
// accepts both.
QString text(FbQuery* q, int row, const char* field)
{
    return q->valueAt(row, q->fieldIndex(QString::fromLatin1(field))).toString();
}

class TdmDataTest : public AppTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        exec(conn, QStringLiteral("insert into Groups (GroupID, GroupName, EntryAllowed) values (10, 'G-ten', 1)"));
        exec(conn, QStringLiteral("insert into Groups (GroupID, GroupName, EntryAllowed) values (20, 'G-twenty', 1)"));
        exec(conn, QStringLiteral("insert into Users (UserID, Login, FullName) values (100, 'clerk', 'Clerk')"));
        // This single membership decides the privacy cases: accounts and entry forms of group 10
        // are visible to user 100, those of group 20 are not.
        exec(conn, QStringLiteral("insert into UserGroups (UserID, GroupID) values (100, 10)"));
        // 1 visible; 2 disabled; 3 private to a group the user is not in;
        // 4 private to the user's group.
        const char* accounts[] = {
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) "
            "values (1, 0, 'Cash box', 1, '11', 1)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) "
            "values (2, 0, 'Old bank', 0, '12', 1)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType, IsPrivate, GroupID) "
            "values (3, 0, 'Secret', 1, '13', 2, 1, 20)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType, IsPrivate, GroupID) "
            "values (4, 0, 'Team fund', 1, '14', 2, 1, 10)",
        };
        for (const char* sql : accounts)
            exec(conn, QString::fromLatin1(sql));
        // dm works on a connection of its own, and Firebird shows uncommitted rows to no other
        // transaction. Without this commit the data sets of dm would find none of these rows.
        conn->transaction()->commit();

        dm = std::make_unique<TdmData>();
        connectMain(dm.get());
    }

    void TearDown() override
    {
        // The module goes first, while the database it is connected to still exists, because its
        // destruction rolls back pending work. In the test that has already destroyed it, the
        // pointer is null and reset does nothing.
        dm.reset();
        AppTest::TearDown();
    }

    void openForUser(FbQuery* q)
    {
        // Closing first lets the same data set be opened again with a freshly bound user, whether
        // it is still open or was closed by Commit. The queries filter by UserID, so it has to be
        // set before open.
        q->close();
        q->setParam(QStringLiteral("UserID"), UserId);
        q->open();
    }

    std::unique_ptr<TdmData> dm;
};

} // namespace

TEST(TdmDataNoLogin, GetServerTimeBeforeLoginFailsWithDatabaseError)
{
    // A plain module without the fixture: no database is assigned, so the connection stays closed
    // as it is before login.
    TdmData d;
    EXPECT_FALSE(d.IBConnection1->isOpen());
    EXPECT_THROW(d.GetServerTime(), FbError);
    // The failed read must not leave the date query half open.
    EXPECT_FALSE(d.sqDate->isOpen());
    EXPECT_NO_THROW(d.Commit());   // nothing active: nothing happens
}

TEST_F(TdmDataTest, GetServerTimeReadsTheServerClockInTheSharedTransaction)
{
    // Establishes the starting state, so that the active transaction seen below can only come from
    // GetServerTime.
    ASSERT_FALSE(dm->SQLTransaction1->isActive());
    const QDateTime server = dm->GetServerTime();
    EXPECT_TRUE(dm->SQLTransaction1->isActive());
    // The query is closed after the read but the transaction stays active; a caller that wants it
    // ended has to call Commit.
    EXPECT_FALSE(dm->sqDate->isOpen());

    const QDateTime other =
        scalar(conn, QStringLiteral("select current_timestamp from rdb$database")).toDateTime();
    // secsTo returns 0 when one of the two times is invalid, so without this check an empty server
    // time would pass the tolerance below.
    ASSERT_TRUE(server.isValid());
    // The two times are read one after the other on different connections; the absolute value
    // accepts a difference in either direction, up to a minute.
    EXPECT_LE(qAbs(server.secsTo(other)), 60);
}

TEST_F(TdmDataTest, EntryTemplatesShowLookupsOnlyForAccountsTheUserMaySee)
{
    // The forms combine the account cases of SetUp: 1 and 4 are visible, 2 is disabled, 3 is
    // private to group 20 and 99 does not exist. The entry types run from 1 to 4 plus null, of
    // which only 1 to 3 have a name.
    const char* forms[] = {
        "insert into EntryForms (FormID, Title, DebitAccID, CreditAccID, DefaultDetail, GroupID, EntryType) "
        "values (1, 'visible both', 1, 4, 'd', 10, 1)",
        "insert into EntryForms (FormID, Title, DebitAccID, CreditAccID, DefaultDetail, GroupID, EntryType) "
        "values (2, 'disabled debit', 2, 1, 'd', 10, 2)",
        "insert into EntryForms (FormID, Title, DebitAccID, CreditAccID, DefaultDetail, GroupID, EntryType) "
        "values (3, 'private and missing', 3, 99, 'd', 10, 3)",
        "insert into EntryForms (FormID, Title, DebitAccID, CreditAccID, DefaultDetail, GroupID, EntryType) "
        "values (4, 'other group', 1, 1, 'd', 20, 1)",
        "insert into EntryForms (FormID, Title, DebitAccID, CreditAccID, DefaultDetail, GroupID, EntryType) "
        "values (5, 'type four', null, null, 'd', 10, 4)",
        "insert into EntryForms (FormID, Title, DebitAccID, CreditAccID, DefaultDetail, GroupID, EntryType) "
        "values (6, 'no type', 1, 1, 'd', 10, null)",
    };
    // Form 3 comes from an older database, before the accounts' keys: its
    // credit account is gone.
    exec(conn, QStringLiteral("alter table EntryForms drop constraint FK_ENTRYFORMS_CREDITACCID"));
    // Firebird carries out a schema change at commit, so the constraint has to be gone for good
    // before form 3, which names the missing account 99, can be inserted.
    conn->transaction()->commit();
    for (const char* sql : forms)
        exec(conn, QString::fromLatin1(sql));
    conn->transaction()->commit();

    // Both lookup sources are opened for the same user as the forms. The account and group names
    // are taken from them, so what this user may not see in sqAccounts also stays without a name
    // in the forms.
    openForUser(dm->sqGroups);
    openForUser(dm->sqAccounts);
    openForUser(dm->sqEntryForms);

    struct Row { int formId; QString debit, credit, entryName, group; };
    const QString cash = QStringLiteral("Cash box"), team = QStringLiteral("Team fund");
    const QString ten = QStringLiteral("G-ten");
    // Form 2, for example, has debit account 2, which is disabled and so gives an empty name,
    // while its credit account 1 gives "Cash box". An unresolved account empties just its own
    // column; the form itself stays in the list.
    const Row expected[] = {
        {1, cash, team, QStringLiteral("مزدوج"), ten},
        {2, QString(), cash, QStringLiteral("متعدد"), ten},
        {3, QString(), QString(), QStringLiteral("عمودي"), ten},
        {5, QString(), QString(), QString(), ten},
        {6, cash, cash, QString(), ten},
    };
    FbQuery* q = dm->sqEntryForms;
    // The count must match before the loop, because r also indexes expected and one row too many
    // would read past its end.
    ASSERT_EQ(q->recordCount(), int(std::size(expected)));   // form 4 belongs to group 20
    for (int r = 0; r < q->recordCount(); ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(q->valueAt(r, q->fieldIndex(QStringLiteral("FORMID"))).toInt(), expected[r].formId);
        EXPECT_EQ(text(q, r, "Debit_Account"), expected[r].debit);
        EXPECT_EQ(text(q, r, "Credit_Account"), expected[r].credit);
        EXPECT_EQ(text(q, r, "EntryName"), expected[r].entryName);
        EXPECT_EQ(text(q, r, "GROUPNAME"), expected[r].group);
    }

    // Without the lookup sources the names stay empty; the entry type does not need them.
    dm->sqAccounts->close();
    dm->sqGroups->close();
    EXPECT_EQ(text(q, 0, "Debit_Account"), QString());
    EXPECT_EQ(text(q, 0, "GROUPNAME"), QString());
    // The name for type 1 is still there with both lookup sets closed, so it is worked out from
    // the entry type of the row itself.
    EXPECT_EQ(text(q, 0, "EntryName"), QStringLiteral("مزدوج"));
}

// The account list follows the privacy rule of the ledger: a private branch
// hides itself and everything below it from users outside its group.
TEST_F(TdmDataTest, TheAccountListHidesWhatLiesBelowAPrivateBranchOfAnotherGroup)
{
    // Followed upwards, 5 leads to the private account 3, 7 leads over 6 and 4 to the root 0, and
    // 8 stops at 77, which does not exist. Accounts 5 to 8 are enabled and not private themselves,
    // so only their ancestors can hide them.
    const char* accounts[] = {
        "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) "
        "values (5, 3, 'Below secret', 1, '131', 1)",
        "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) "
        "values (6, 4, 'Below team', 1, '141', 1)",
        "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) "
        "values (7, 6, 'Orphan chain', 1, '1411', 1)",
        "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) "
        "values (8, 77, 'No parent', 1, '99', 1)",
    };
    for (const char* sql : accounts)
        exec(conn, QString::fromLatin1(sql));
    conn->transaction()->commit();

    openForUser(dm->sqAccounts);
    QStringList ids;
    // Joining the ids in cursor order checks the order of the list as well as its contents.
    for (dm->sqAccounts->first(); !dm->sqAccounts->eof(); dm->sqAccounts->next())
        ids << dm->sqAccounts->field(QStringLiteral("ACCOUNTID")).asString();
    // 2 is disabled; 3 and 5 belong to another group's branch; 8 has no way up.
    EXPECT_EQ(ids.join(QLatin1Char(',')).toStdString(), "1,4,6,7");
}

TEST_F(TdmDataTest, CommitMakesPendingWorkPermanentAndClosesTheSharedDataSets)
{
    // Two lists and the accounts grid are opened so that Commit has open data sets to close.
    openForUser(dm->sqAccounts);
    openForUser(dm->sqEntryForms);
    dm->sqEditAccounts->open();

    dm->sqGeneral->setSql(QStringLiteral(
        "insert into Accounts (AccountID, ParentAccountID, AccountName, Code, AccountType) "
        "values (:AccountID, 0, :AccountName, :Code, 1)"));
    dm->sqGeneral->setParam(QStringLiteral("AccountID"), 50);
    dm->sqGeneral->setParam(QStringLiteral("AccountName"), QStringLiteral("New"));
    dm->sqGeneral->setParam(QStringLiteral("Code"), QStringLiteral("50"));
    // execSql runs the insert in the shared transaction and does not commit it, so the row is
    // still pending here.
    dm->sqGeneral->execSql();

    // Another attachment cannot see the pending row and must count 0.
    auto before = db->connect();
    EXPECT_EQ(scalar(before.get(), QStringLiteral("select count(*) from Accounts where AccountID = 50")).toInt(), 0);

    dm->Commit();
    EXPECT_FALSE(dm->SQLTransaction1->isActive());
    EXPECT_FALSE(dm->sqEditAccounts->isOpen());
    EXPECT_FALSE(dm->sqEntryForms->isOpen());
    EXPECT_FALSE(dm->sqAccounts->isOpen());

    // A new attachment is used, so the count cannot come from a snapshot taken before the commit.
    auto after = db->connect();
    EXPECT_EQ(scalar(after.get(), QStringLiteral("select count(*) from Accounts where AccountID = 50")).toInt(), 1);

    // The next statement starts the shared transaction again and sees the row.
    dm->sqEditAccounts->open();
    // No explicit start is needed after Commit: opening a data set is enough to make the
    // transaction active again.
    EXPECT_TRUE(dm->SQLTransaction1->isActive());
    EXPECT_TRUE(dm->sqEditAccounts->locate(QStringLiteral("ACCOUNTID"), 50));
}

TEST_F(TdmDataTest, DestroyingTheDataModuleRollsBackPendingWork)
{
    dm->sqGeneral->setSql(QStringLiteral(
        "insert into Groups (GroupID, GroupName, EntryAllowed) values (:GroupID, :GroupName, 1)"));
    dm->sqGeneral->setParam(QStringLiteral("GroupID"), 30);
    dm->sqGeneral->setParam(QStringLiteral("GroupName"), QStringLiteral("pending"));
    dm->sqGeneral->execSql();
    // Without an active transaction there would be nothing to roll back, and the count of 0 at the
    // end would prove nothing.
    ASSERT_TRUE(dm->SQLTransaction1->isActive());

    // dmData follows the life of the module: it points to the existing one and must be null once
    // that is gone, so that no code reaches a destroyed module through it.
    EXPECT_EQ(dmData, dm.get());
    dm.reset();
    EXPECT_EQ(dmData, nullptr);

    auto check = db->connect();
    EXPECT_EQ(scalar(check.get(), QStringLiteral("select count(*) from Groups where GroupID = 30")).toInt(), 0);
}

TEST_F(TdmDataTest, NewReportAccountTakesTheCurrentTemplateAndScrollingAsksForReload)
{
    // Report 5 gets a visible account and a private one for the lookup check; report 7 stays empty
    // for the append below.
    exec(conn, QStringLiteral("insert into Reports (ReportID, Title, GroupID) values (5, 'R5', 10)"));
    exec(conn, QStringLiteral("insert into Reports (ReportID, Title, GroupID) values (7, 'R7', 10)"));
    exec(conn, QStringLiteral("insert into ReportAccounts (ReportID, AccountID) values (5, 1)"));
    exec(conn, QStringLiteral("insert into ReportAccounts (ReportID, AccountID) values (5, 3)"));
    conn->transaction()->commit();

    QList<int> reloads;
    // The handler notes which report is current at the time of the call, which tells both how
    // often it fires and whether the cursor has already moved.
    dm->onReportsScrolled = [&] { reloads << dm->sqReports->value(QStringLiteral("REPORTID")).toInt(); };
    openForUser(dm->sqAccounts);
    dm->sqReports->open();
    dm->sqReports->next();
    // Opening the list counts as a scroll to its first row, 5; next then gives 7. A handler
    // therefore has to cope with being called during open.
    EXPECT_EQ(reloads, (QList<int>{5, 7}));

    // The account names come from the lookup list: a private account stays empty.
    FbQuery* ra = dm->sqReportAccounts;
    ra->setParam(QStringLiteral("ReportID"), 5);
    ra->open();
    // The row of private account 3 is still listed; just its name is missing, as the next checks
    // show.
    ASSERT_EQ(ra->recordCount(), 2);
    EXPECT_EQ(text(ra, 0, "ACCOUNTNAME"), QStringLiteral("Cash box"));
    EXPECT_EQ(text(ra, 1, "ACCOUNTNAME"), QString());

    ra->close();
    ra->setParam(QStringLiteral("ReportID"), 7);
    ra->open();
    // With no rows fetched, the 7 found in the appended row cannot have been copied from an
    // existing one.
    ASSERT_TRUE(ra->isEmpty());
    // At this point sqReports stands on report 7, and the new row must take over that number
    // without the caller setting it.
    ra->append();
    EXPECT_EQ(ra->value(QStringLiteral("REPORTID")).toInt(), 7);
    ra->setFieldValue(QStringLiteral("ACCOUNTID"), 4);
    ra->post();
    // The edits in these tests go through post, applyUpdates and Commit in that order. Leaving out
    // Commit would keep the row invisible to the attachment that checks it.
    ra->applyUpdates();
    dm->Commit();

    auto check = db->connect();
    EXPECT_EQ(scalar(check.get(), QStringLiteral("select ReportID from ReportAccounts where AccountID = 4")).toInt(), 7);
}

TEST_F(TdmDataTest, EditableDataSetsWriteThroughTheirStatements)
{
    // Entry templates: the database assigns FormID; update and delete go by it.
    openForUser(dm->sqEntryForms);
    FbQuery* ef = dm->sqEntryForms;
    // FORMID is left unset on purpose, since the database assigns it.
    ef->append();
    ef->setFieldValue(QStringLiteral("TITLE"), QStringLiteral("rent"));
    ef->setFieldValue(QStringLiteral("DEBITACCID"), 1);
    ef->setFieldValue(QStringLiteral("CREDITACCID"), 4);
    ef->setFieldValue(QStringLiteral("GROUPID"), 10);
    ef->setFieldValue(QStringLiteral("ENTRYTYPE"), 2);
    ef->post();
    ef->applyUpdates();
    dm->Commit();
    // Commit has closed the set, and opening it again also fetches the FORMID the database gave
    // the row. The update and the delete that follow need that number.
    openForUser(ef);
    ASSERT_EQ(ef->recordCount(), 1);
    EXPECT_GT(ef->value(QStringLiteral("FORMID")).toInt(), 0);
    // Without an append before it, setting a field changes the current row, here the only one.
    ef->setFieldValue(QStringLiteral("TITLE"), QStringLiteral("rent 2"));
    ef->post();
    ef->applyUpdates();
    dm->Commit();
    auto c1 = db->connect();
    EXPECT_EQ(scalar(c1.get(), QStringLiteral("select Title from EntryForms")).toString(), QStringLiteral("rent 2"));
    openForUser(ef);
    // Deletes the current row; no post is needed, but applyUpdates still has to send the change.
    ef->deleteRow();
    ef->applyUpdates();
    dm->Commit();
    auto c2 = db->connect();
    EXPECT_EQ(scalar(c2.get(), QStringLiteral("select count(*) from EntryForms")).toInt(), 0);

    // Accounts grid: insert with a typed AccountID, then update by it.
    FbQuery* ea = dm->sqEditAccounts;
    // Unlike sqAccounts this grid takes no user and also lists disabled accounts, which is why
    // account 2 can be located below.
    ea->open();
    ea->append();
    ea->setFieldValue(QStringLiteral("ACCOUNTID"), 60);
    ea->setFieldValue(QStringLiteral("CODE"), QStringLiteral("60"));
    ea->setFieldValue(QStringLiteral("PARENTACCOUNTID"), 0);
    ea->setFieldValue(QStringLiteral("ACCOUNTNAME"), QStringLiteral("typed"));
    ea->setFieldValue(QStringLiteral("ENABLED"), 1);
    ea->post();
    ea->applyUpdates();
    // Account 2 was stored as disabled in SetUp, so Enabled = 1 at the end can only come from this
    // update.
    ASSERT_TRUE(ea->locate(QStringLiteral("ACCOUNTID"), 2));
    ea->setFieldValue(QStringLiteral("ENABLED"), 1);
    ea->setFieldValue(QStringLiteral("DESCRIPTION"), QStringLiteral("back in use"));
    ea->post();
    ea->applyUpdates();
    // One commit covers both the inserted account 60 and the changed account 2.
    dm->Commit();
    auto c3 = db->connect();
    EXPECT_EQ(scalar(c3.get(), QStringLiteral("select AccountName from Accounts where AccountID = 60")).toString(),
              QStringLiteral("typed"));
    EXPECT_EQ(scalar(c3.get(), QStringLiteral("select Enabled from Accounts where AccountID = 2")).toInt(), 1);

    // Banks: insert, update of the key columns by the fetched BankID, delete.
    FbQuery* b = dm->sqBanks;
    b->open();
    b->append();
    b->setFieldValue(QStringLiteral("BANKID"), 3);
    b->setFieldValue(QStringLiteral("BANKNAME"), QStringLiteral("first"));
    b->setFieldValue(QStringLiteral("ACCOUNTID"), 1);
    b->setFieldValue(QStringLiteral("LOCALACCOUNTID"), 4);
    b->post();
    b->applyUpdates();
    b->refresh();
    ASSERT_TRUE(b->locate(QStringLiteral("BANKID"), 3));
    // Changes the key itself from 3 to 8. The update has to look for the old value 3, because a
    // search for 8 would match no row and the change would be lost.
    b->setFieldValue(QStringLiteral("BANKID"), 8);
    b->setFieldValue(QStringLiteral("ACCOUNTNO"), QStringLiteral("AC-1"));
    b->post();
    b->applyUpdates();
    dm->Commit();
    auto c4 = db->connect();
    EXPECT_EQ(scalar(c4.get(), QStringLiteral("select AccountNo from Banks where BankID = 8")).toString(),
              QStringLiteral("AC-1"));
    // LOCALACCOUNTID was not touched by the edit, so it must still hold the 4 from the insert: the
    // update may not blank the other columns.
    EXPECT_EQ(scalar(c4.get(), QStringLiteral("select LocalAccountID from Banks where BankID = 8")).toInt(), 4);
    b->open();
    ASSERT_TRUE(b->locate(QStringLiteral("BANKID"), 8));
    b->deleteRow();
    b->applyUpdates();
    dm->Commit();
    auto c5 = db->connect();
    EXPECT_EQ(scalar(c5.get(), QStringLiteral("select count(*) from Banks")).toInt(), 0);
}

TEST_F(TdmDataTest, JournalLineInsertFeedsTheDailyReport)
{
    const QDateTime when(QDate(2024, 3, 1), QTime(10, 0));
    FbQuery* t = dm->sqAddTrans;
    // Two lines of one entry that balance: the first debits account 1 with 25.5, the second
    // credits account 4 with 25.5.
    for (const auto& [debit, credit] : {std::pair{25.5, 0.0}, std::pair{0.0, 25.5}}) {
        t->setParam(QStringLiteral("TransTime"), when);
        t->setParam(QStringLiteral("ACCOUNTID"), debit > 0 ? 1 : 4);
        t->setParam(QStringLiteral("EntryID"), 9);
        t->setParam(QStringLiteral("CREDIT"), credit);
        t->setParam(QStringLiteral("DEBIT"), debit);
        t->setParam(QStringLiteral("DETAILS"), QStringLiteral("line"));
        t->setParam(QStringLiteral("UserName"), QStringLiteral("clerk"));
        t->setParam(QStringLiteral("TransType"), 1);
        t->setParam(QStringLiteral("InsertionTime"), when);
        // The parameters are set anew for each line and the statement runs once per round. Nothing
        // is committed here, so the report below reads the lines inside the transaction that is
        // still open.
        t->execSql();
    }
    FbQuery* r = dm->sqDailyReport;
    r->open();
    ASSERT_EQ(r->recordCount(), 2);
    // Ordered by entry, then debit: the credit line (debit 0) first.
    EXPECT_EQ(r->valueAt(0, r->fieldIndex(QStringLiteral("ACCOUNTNAME"))).toString(), QStringLiteral("Team fund"));
    // Row 1 is the debit line of account 1, since its debit of 25.5 sorts after the 0 of the
    // credit line.
    EXPECT_DOUBLE_EQ(r->valueAt(1, r->fieldIndex(QStringLiteral("DEBIT"))).toDouble(), 25.5);
    EXPECT_EQ(r->valueAt(1, r->fieldIndex(QStringLiteral("USERNAME"))).toString(), QStringLiteral("clerk"));
    EXPECT_EQ(r->valueAt(1, r->fieldIndex(QStringLiteral("TRANSTIME"))).toDateTime(), when);
}
