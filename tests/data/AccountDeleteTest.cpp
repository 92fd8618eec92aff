// Deleting an account in the data module, embedded and on the server: an
// account that any record names stays, whoever asks and by whichever road
// (the delete routine, the accounts grid), and the refusal names what holds
// it; a record another user committed after the deleting user's view began
// counts; the client that goes with its own account does not keep it.

#include "TdmData.h"

#include "AccountHolders.h"
#include "AppTest.h"
#include "ErrorText.h"
#include "FbConnection.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "PostingOptions.h"
#include "TCheque.h"
#include "TestDatabase.h"

#include <QDateTime>
#include <QStringList>
#include <memory>

namespace {

using testdb::exec;
using testdb::scalar;
using Mode = TestDatabase::Mode;

// A postable account that no journal line names, under branch 9; 6 is the
// account of the bank the cheques need.
constexpr int Held = 5;

class AccountDeleteTest : public AppTest, public ::testing::WithParamInterface<Mode>
{
protected:
    void SetUp() override
    {
        ZELKAF_SKIP_WITHOUT_SERVER(GetParam());
        openDatabase(GetParam());
        testdb::addAccount(conn, 9, 0, 2, QStringLiteral("1"), QStringLiteral("Assets"));
        testdb::addAccount(conn, Held, 9, 1, QStringLiteral("15"), QStringLiteral("Held"));
        testdb::addAccount(conn, 6, 9, 1, QStringLiteral("16"), QStringLiteral("Bank"));
        testdb::addConfig(conn, QDateTime());
        exec(conn, QStringLiteral("insert into Banks (BankID, BankName, AccountID) values (1, 'Bank', 6)"));
        conn->transaction()->commit();
        CurrentPostingOptions() = PostingOptions();
        CurrentPostingOptions().UserID = 1;
        dm = std::make_unique<TdmData>();
        connectMain(dm.get());
    }

    void TearDown() override
    {
        dm.reset();
        AppTest::TearDown();
    }

    bool exists(int AccountID)
    {
        conn->transaction()->commit();
        const bool found = scalar(conn, QStringLiteral("select count(*) from Accounts where AccountID = :A"),
                                  {{QStringLiteral("A"), AccountID}})
                               .toInt()
                           == 1;
        conn->transaction()->commit();
        return found;
    }

    // The cheques the data module's unit of work sees.
    int chequesSeen()
    {
        FbQuery q(dm->IBConnection1, dm->SQLTransaction1);
        q.setSql(QStringLiteral("select count(*) from Cheques"));
        q.open();
        return q.field(0).asInteger();
    }

    std::unique_ptr<TdmData> dm;
};

// One record of each kind that names the account keeps it: the delete is
// refused, naming that kind, and nothing changes; once the record is gone
// the account goes.
TEST_P(AccountDeleteTest, AnAccountThatAnyRecordNamesStaysAndTheRefusalNamesTheRecord)
{
    struct Case
    {
        const char* kind;
        const char* add;
        const char* remove;
    };
    const Case cases[] = {
        {"شيكات", "insert into Cheques (ChequeID, BankID, CreditAccID, ChequeValue, Direction, StateID) values (1, 1, 5, 10, 3, 1)",
         "delete from Cheques"},
        {"شيكات", "insert into Cheques (ChequeID, BankID, DebitAccID, CreditAccID, ChequeValue, Direction, StateID) values (1, 1, 5, 6, 10, 1, 1)",
         "delete from Cheques"},
        {"بنوك", "insert into Banks (BankID, BankName, AccountID, OrigAccountID) values (2, 'Second', 6, 5)",
         "delete from Banks where BankID = 2"},
        {"بنوك", "insert into Banks (BankID, BankName, AccountID, LocalAccountID) values (2, 'Second', 6, 5)",
         "delete from Banks where BankID = 2"},
        {"سندات", "insert into Vouchers (VoucherID, AccountID, Amount) values (1, 5, 10)", "delete from Vouchers"},
        {"طلبات قيود", "insert into TransRequests (RequestID, DebitAccID, CreditAccID) values (1, 6, 5)",
         "delete from TransRequests"},
        {"مخازن", "insert into Stocks (StockID, StockName, CreditAccID) values (1, 'Store', 5)", "delete from Stocks"},
        {"حركات مخزنية", "insert into StockBatches (BatchID, StateID, TaxAccID) values (1, 0, 5)",
         "delete from StockBatches"},
        {"عملاء", "insert into Clients (ClientID, ClientName, AccountID) values (1, 'Client', 5)", "delete from Clients"},
        {"مجموعات عملاء", "insert into ClientGroups (GroupID, GroupName, BranchAccountID) values (1, 'Group', 5)",
         "delete from ClientGroups"},
        {"تعريفات إجراءات", "insert into ProcItems (ProcItemID, ProcID, CreditAccID) values (1, 1, 5)",
         "delete from ProcItems"},
        {"إجراءات منفذة", "insert into ProcItemsHistory (ItemsHistoryID, ProcHID, DebitAccID) values (1, 1, 5)",
         "delete from ProcItemsHistory"},
        {"أقساط", "insert into InstallmentParts (ID, InstallmentID, CreditAccID) values (1, 1, 5)",
         "delete from InstallmentParts"},
        {"قوالب قيود", "insert into EntryForms (FormID, Title, DebitAccID, CreditAccID) values (1, 'Form', 5, 6)",
         "delete from EntryForms"},
        {"قوالب تقارير", "insert into ReportAccounts (ReportID, AccountID) values (1, 5)", "delete from ReportAccounts"},
        {"صناديق المستخدمين", "insert into Users (UserID, Login, CashAccID) values (7, 'teller', 5)",
         "delete from Users where UserID = 7"},
        {"إعدادات النظام", "update Config set OrigChequesAccID = 5", "update Config set OrigChequesAccID = null"},
        {"إعدادات النظام", "update Config set ParamList = 'PurchaseAccountID=0,TaxAccountID=5'",
         "update Config set ParamList = 'PurchaseAccountID=0,TaxAccountID=0'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.add);
        exec(conn, QString::fromUtf8(c.add));
        conn->transaction()->commit();
        dm->Commit();
        EXPECT_FALSE(dm->DeleteAccount(Held));
        EXPECT_EQ(dm->LastError, AccountHolders::RefusalStart() + QString::fromUtf8(c.kind));
        dm->Commit();
        EXPECT_TRUE(exists(Held));
        exec(conn, QString::fromUtf8(c.remove));
        conn->transaction()->commit();
    }

    // Journal lines beside a cheque are named too; lines alone are refused
    // by the database's key, said in Arabic before its text of a constraint.
    exec(conn, QStringLiteral("insert into Trans (TransID, AccountID, Debit, Credit, EntryID, UserName) "
                              "values (1, 5, 10, 0, 1, 'u')"));
    exec(conn, QStringLiteral("insert into Cheques (ChequeID, BankID, CreditAccID, ChequeValue, Direction, StateID) "
                              "values (1, 1, 5, 10, 3, 1)"));
    conn->transaction()->commit();
    dm->Commit();
    EXPECT_FALSE(dm->DeleteAccount(Held));
    EXPECT_EQ(dm->LastError, AccountHolders::RefusalStart() + QStringLiteral("قيود محاسبية، شيكات"));
    exec(conn, QStringLiteral("delete from Cheques"));
    conn->transaction()->commit();
    dm->Commit();
    EXPECT_FALSE(dm->DeleteAccount(Held));
    EXPECT_TRUE(dm->LastError.startsWith(AccountHolders::RefusalStart() + QStringLiteral("قيود محاسبية\n")))
        << dm->LastError.toStdString();
    EXPECT_TRUE(dm->LastError.toLower().contains(QStringLiteral("constraint"))) << dm->LastError.toStdString();
    dm->SQLTransaction1->rollback();
    exec(conn, QStringLiteral("delete from Trans"));
    conn->transaction()->commit();

    // A branch with an account below it; then nothing holds the account.
    EXPECT_FALSE(dm->DeleteAccount(9));
    EXPECT_EQ(dm->LastError, QStringLiteral("لايُمكن حذف فرع له حسابات أو فروع"));
    ASSERT_TRUE(dm->DeleteAccount(Held)) << dm->LastError.toStdString();
    dm->Commit();
    EXPECT_FALSE(exists(Held));
    // One that is no longer there is not "deleted" again.
    EXPECT_FALSE(dm->DeleteAccount(Held));
    EXPECT_EQ(dm->LastError, QStringLiteral("هذا الحساب غير موجود، الرجاء تحديث البيانات"));
}

// Another user registers a cheque on the account after the deleting user's
// view began: the cheque counts, though that view does not show it; and a
// record the deleting user's own unit of work wrote counts as well.
TEST_P(AccountDeleteTest, ARecordCommittedSinceTheDeletingUsersViewBeganOrPendingInItKeepsTheAccount)
{
    EXPECT_EQ(chequesSeen(), 0);   // the view begins
    exec(conn, QStringLiteral("insert into Cheques (ChequeID, BankID, CreditAccID, ChequeValue, Direction, StateID) "
                              "values (1, 1, 5, 10, 3, 1)"));
    conn->transaction()->commit();
    EXPECT_EQ(chequesSeen(), 0) << "the deleting user's view is older than the cheque";
    EXPECT_FALSE(dm->DeleteAccount(Held));
    EXPECT_EQ(dm->LastError, AccountHolders::RefusalStart() + QStringLiteral("شيكات"));
    dm->Commit();
    EXPECT_TRUE(exists(Held));
    exec(conn, QStringLiteral("delete from Cheques"));
    conn->transaction()->commit();

    // Written in the deleting user's own unit of work, not yet committed.
    {
        FbQuery q(dm->IBConnection1, dm->SQLTransaction1);
        q.setSql(QStringLiteral("insert into Vouchers (VoucherID, AccountID, Amount) values (1, 5, 10)"));
        q.execSql();
    }
    EXPECT_FALSE(dm->DeleteAccount(Held));
    EXPECT_EQ(dm->LastError, AccountHolders::RefusalStart() + QStringLiteral("سندات"));
    dm->SQLTransaction1->rollback();
    EXPECT_TRUE(exists(Held));
}

// Two users at once, both orders, every kind of record that names an
// account by a column: one writes the record and has not committed, the
// other deletes the account; or the other way round. The check before the
// delete cannot see the other's pending work, the database's keys hold it:
// the second of the two fails, told in Arabic what holds the account, and
// neither a record without its account nor a lost account is left.
TEST_P(AccountDeleteTest, TheSecondOfARecordAndTheDeleteOfItsAccountFailsWhicheverComesFirst)
{
    struct Case
    {
        const char* kind;
        const char* add;
        const char* remove;
    };
    const Case cases[] = {
        {"شيكات", "insert into Cheques (ChequeID, BankID, DebitAccID, CreditAccID, ChequeValue, Direction, StateID) values (1, 1, 6, 5, 10, 3, 1)",
         "delete from Cheques"},
        {"شيكات", "insert into Cheques (ChequeID, BankID, DebitAccID, CreditAccID, ChequeValue, Direction, StateID) values (1, 1, 5, 6, 10, 1, 1)",
         "delete from Cheques"},
        {"بنوك", "insert into Banks (BankID, BankName, AccountID) values (2, 'Second', 5)", "delete from Banks where BankID = 2"},
        {"بنوك", "insert into Banks (BankID, BankName, AccountID, OrigAccountID) values (2, 'Second', 6, 5)",
         "delete from Banks where BankID = 2"},
        {"بنوك", "insert into Banks (BankID, BankName, AccountID, ReceivedAccountID) values (2, 'Second', 6, 5)",
         "delete from Banks where BankID = 2"},
        {"بنوك", "update Banks set LocalAccountID = 5 where BankID = 1", "update Banks set LocalAccountID = null"},
        {"سندات", "insert into Vouchers (VoucherID, AccountID, Amount) values (1, 5, 10)", "delete from Vouchers"},
        {"طلبات قيود", "insert into TransRequests (RequestID, DebitAccID, CreditAccID) values (1, 5, 6)",
         "delete from TransRequests"},
        {"طلبات قيود", "insert into TransRequests (RequestID, DebitAccID, CreditAccID) values (1, 6, 5)",
         "delete from TransRequests"},
        {"مخازن", "insert into Stocks (StockID, StockName, DebitAccID) values (1, 'Store', 5)", "delete from Stocks"},
        {"مخازن", "insert into Stocks (StockID, StockName, CreditAccID) values (1, 'Store', 5)", "delete from Stocks"},
        {"حركات مخزنية", "insert into StockBatches (BatchID, StateID, DebitAccID) values (1, 0, 5)", "delete from StockBatches"},
        {"حركات مخزنية", "insert into StockBatches (BatchID, StateID, CreditAccID) values (1, 0, 5)", "delete from StockBatches"},
        {"حركات مخزنية", "insert into StockBatches (BatchID, StateID, TaxAccID) values (1, 0, 5)", "delete from StockBatches"},
        {"عملاء", "insert into Clients (ClientID, ClientName, AccountID) values (1, 'Client', 5)", "delete from Clients"},
        {"مجموعات عملاء", "insert into ClientGroups (GroupID, GroupName, BranchAccountID) values (1, 'Group', 5)",
         "delete from ClientGroups"},
        {"تعريفات إجراءات", "insert into ProcItems (ProcItemID, ProcID, DebitAccID) values (1, 1, 5)", "delete from ProcItems"},
        {"تعريفات إجراءات", "insert into ProcItems (ProcItemID, ProcID, CreditAccID) values (1, 1, 5)", "delete from ProcItems"},
        {"إجراءات منفذة", "insert into ProcItemsHistory (ItemsHistoryID, ProcHID, DebitAccID) values (1, 1, 5)",
         "delete from ProcItemsHistory"},
        {"إجراءات منفذة", "insert into ProcItemsHistory (ItemsHistoryID, ProcHID, CreditAccID) values (1, 1, 5)",
         "delete from ProcItemsHistory"},
        {"أقساط", "insert into InstallmentParts (ID, InstallmentID, DebitAccID) values (1, 1, 5)", "delete from InstallmentParts"},
        {"أقساط", "insert into InstallmentParts (ID, InstallmentID, CreditAccID) values (1, 1, 5)", "delete from InstallmentParts"},
        {"قوالب قيود", "insert into EntryForms (FormID, Title, DebitAccID, CreditAccID) values (1, 'Form', 5, 6)",
         "delete from EntryForms"},
        {"قوالب قيود", "insert into EntryForms (FormID, Title, DebitAccID, CreditAccID) values (1, 'Form', 6, 5)",
         "delete from EntryForms"},
        {"قوالب تقارير", "insert into ReportAccounts (ReportID, AccountID) values (1, 5)", "delete from ReportAccounts"},
        {"صناديق المستخدمين", "insert into Users (UserID, Login, CashAccID) values (7, 'teller', 5)",
         "delete from Users where UserID = 7"},
        {"إعدادات النظام", "update Config set SalesAccountID = 5", "update Config set SalesAccountID = null"},
        {"إعدادات النظام", "update Config set CashAccountID = 5", "update Config set CashAccountID = null"},
        {"إعدادات النظام", "update Config set RecChequesAccID = 5", "update Config set RecChequesAccID = null"},
        {"إعدادات النظام", "update Config set OrigChequesAccID = 5", "update Config set OrigChequesAccID = null"},
        // The list's accounts, written as the settings window writes them:
        // the list and its column together.
        {"إعدادات النظام", "update Config set ParamList = 'PurchaseAccountID=5,TaxAccountID=-1', PurchaseAccountID = 5",
         "update Config set ParamList = 'PurchaseAccountID=-1,TaxAccountID=-1', PurchaseAccountID = null"},
        {"إعدادات النظام", "update Config set ParamList = 'PurchaseAccountID=-1,TaxAccountID=5', TaxAccountID = 5",
         "update Config set ParamList = 'PurchaseAccountID=-1,TaxAccountID=-1', TaxAccountID = null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.add);
        const QString kind = QString::fromUtf8(c.kind);

        // The record first, not committed: the delete is refused, naming
        // it; both commit and the record keeps its account.
        dm->Commit();
        exec(conn, QString::fromUtf8(c.add));
        EXPECT_FALSE(dm->DeleteAccount(Held));
        EXPECT_EQ(dm->LastError, AccountHolders::RefusalStart() + kind);
        conn->transaction()->commit();
        dm->Commit();
        EXPECT_TRUE(exists(Held));
        exec(conn, QString::fromUtf8(c.remove));
        conn->transaction()->commit();

        // The delete first, not committed: the record is refused, told in
        // Arabic what it was to name; once the delete commits it is refused
        // again, and no record names the account that is gone.
        ASSERT_TRUE(dm->DeleteAccount(Held)) << dm->LastError.toStdString();
        for (int attempt = 0; attempt < 2; ++attempt) {
            QString failure;
            try {
                exec(conn, QString::fromUtf8(c.add));
            } catch (const std::exception& e) {
                failure = ExceptionText(e);
            }
            conn->transaction()->rollback();
            EXPECT_TRUE(failure.startsWith(QStringLiteral("لا يُمكن الحفظ في ") + kind + QLatin1Char(':')))
                << attempt << ": " << failure.toStdString();
            dm->Commit();
        }
        EXPECT_FALSE(exists(Held));
        testdb::addAccount(conn, Held, 9, 1, QStringLiteral("15"), QStringLiteral("Held"));
        conn->transaction()->commit();
    }
}

// An account added under an empty branch by another user, not committed,
// and the delete of that branch: the second of the two fails, either way,
// and no account is left under a branch that is gone.
TEST_P(AccountDeleteTest, AnAccountAddedUnderABranchAndTheDeleteOfTheBranchDoNotBothCommit)
{
    testdb::addAccount(conn, 8, 0, 2, QStringLiteral("2"), QStringLiteral("Empty"));
    conn->transaction()->commit();
    dm->Commit();

    // The account first.
    testdb::addAccount(conn, 20, 8, 1, QStringLiteral("21"), QStringLiteral("Child"));
    EXPECT_FALSE(dm->DeleteAccount(8));
    EXPECT_TRUE(dm->LastError.contains(QStringLiteral("لايُمكن حذف فرع له حسابات أو فروع\n")))
        << dm->LastError.toStdString();
    dm->SQLTransaction1->rollbackQuietly();
    conn->transaction()->commit();
    EXPECT_TRUE(exists(8));
    EXPECT_TRUE(exists(20));
    exec(conn, QStringLiteral("delete from Accounts where AccountID = 20"));
    conn->transaction()->commit();
    dm->Commit();

    // The delete first.
    ASSERT_TRUE(dm->DeleteAccount(8)) << dm->LastError.toStdString();
    QString failure;
    try {
        testdb::addAccount(conn, 20, 8, 1, QStringLiteral("21"), QStringLiteral("Child"));
    } catch (const std::exception& e) {
        failure = ExceptionText(e);
    }
    EXPECT_TRUE(failure.startsWith(QStringLiteral("لا يُمكن حفظ الحساب: الفرع المختار غير موجود أو يحذفه مستخدم آخر")))
        << failure.toStdString();
    conn->transaction()->rollback();
    dm->Commit();
    EXPECT_FALSE(exists(8));
    EXPECT_FALSE(exists(20));
}

// The same through the cheque store, as two users work: a local cheque
// (it posts nothing, so no journal line holds its account) against the
// delete of its account, and a cheque against the delete of its bank; each
// order, and the one who comes second is told in Arabic what holds what.
TEST_P(AccountDeleteTest, ALocalChequeHoldsItsAccountAndItsBankAgainstAnotherUsersDelete)
{
    TCheque mine(dm->IBConnection1, dm->SQLTransaction1);
    TCheque theirs(conn, conn->transaction());
    const auto insert = [&](int CreditAccID) {
        int entry = 0;
        return theirs.InsertCheque(-1, 1, 7, QStringLiteral("456"), QStringLiteral("Payee"), 10,
                                   QDateTime::currentDateTime(), QDateTime::currentDateTime(), CreditAccID, -1,
                                   TChequeDirection::cdLocalOutgoing, QStringLiteral("local"), QStringLiteral("Bank"),
                                   entry, false);
    };

    // The cheque first, not committed.
    dm->Commit();
    ASSERT_GT(insert(Held), 0) << theirs.GetLastError().toStdString();
    EXPECT_FALSE(dm->DeleteAccount(Held));
    EXPECT_EQ(dm->LastError, AccountHolders::RefusalStart() + QStringLiteral("شيكات"));
    EXPECT_FALSE(mine.DeleteBank(1));
    EXPECT_TRUE(mine.GetLastError().startsWith(QStringLiteral("لا يُمكن حذف البنك، فهو مستخدم في: شيكات\n")))
        << mine.GetLastError().toStdString();
    conn->transaction()->rollback();
    dm->SQLTransaction1->rollback();

    // The delete of the account first: the cheque is refused.
    ASSERT_TRUE(dm->DeleteAccount(Held)) << dm->LastError.toStdString();
    EXPECT_EQ(insert(Held), -1);
    EXPECT_TRUE(theirs.GetLastError().startsWith(
        QStringLiteral("لا يُمكن الحفظ في شيكات: أحد الحسابات المختارة غير موجود أو يحذفه مستخدم آخر")))
        << theirs.GetLastError().toStdString();
    conn->transaction()->rollback();
    dm->SQLTransaction1->rollback();

    // The delete of the bank first.
    ASSERT_TRUE(mine.DeleteBank(1)) << mine.GetLastError().toStdString();
    EXPECT_EQ(insert(6), -1);
    EXPECT_TRUE(theirs.GetLastError().startsWith(
        QStringLiteral("لا يُمكن حفظ الشيك: البنك المختار غير موجود أو يحذفه مستخدم آخر")))
        << theirs.GetLastError().toStdString();
    conn->transaction()->rollback();
    dm->SQLTransaction1->rollback();
    EXPECT_TRUE(exists(Held));
}

// The accounts grid deletes through its own statement: an account a record
// names stays, its row stands again in the grid at once, and the refusal
// names the account.
TEST_P(AccountDeleteTest, TheAccountsGridKeepsAnAccountThatARecordNames)
{
    exec(conn, QStringLiteral("insert into Cheques (ChequeID, BankID, CreditAccID, ChequeValue, Direction, StateID) "
                              "values (1, 1, 5, 10, 3, 1)"));
    conn->transaction()->commit();
    FbQuery* grid = dm->sqEditAccounts;
    grid->setParam(QStringLiteral("UserID"), 1);
    grid->open();
    ASSERT_TRUE(grid->locate(QStringLiteral("ACCOUNTID"), Held));
    grid->deleteRow();
    EXPECT_FALSE(dm->ApplyEditAccounts());
    EXPECT_EQ(dm->LastError, AccountHolders::RefusalStart() + QStringLiteral("شيكات (\"Held\")"));
    EXPECT_TRUE(exists(Held));
    EXPECT_FALSE(grid->hasPendingUpdates()) << "the refused delete is taken back";
    ASSERT_EQ(grid->field(QStringLiteral("ACCOUNTID")).asInteger(), Held) << "its row stands again, current";

    exec(conn, QStringLiteral("delete from Cheques"));
    conn->transaction()->commit();
    grid->deleteRow();
    ASSERT_TRUE(dm->ApplyEditAccounts()) << dm->LastError.toStdString();
    EXPECT_FALSE(exists(Held));
}

// Deleting a client takes its own account; the client's row does not keep
// it, any other client's does.
TEST_P(AccountDeleteTest, TheClientGoingWithItsAccountDoesNotKeepIt)
{
    exec(conn, QStringLiteral("insert into Clients (ClientID, ClientName, AccountID) values (1, 'Own', 5)"));
    conn->transaction()->commit();
    ASSERT_TRUE(dm->DeleteAccount(Held, 1)) << dm->LastError.toStdString();
    dm->SQLTransaction1->rollback();
    exec(conn, QStringLiteral("insert into Clients (ClientID, ClientName, AccountID) values (2, 'Other', 5)"));
    conn->transaction()->commit();
    EXPECT_FALSE(dm->DeleteAccount(Held, 1));
    EXPECT_EQ(dm->LastError, AccountHolders::RefusalStart() + QStringLiteral("عملاء"));
}

INSTANTIATE_TEST_SUITE_P(Engines, AccountDeleteTest, ::testing::Values(Mode::Embedded, Mode::Server),
                         [](const ::testing::TestParamInfo<Mode>& info) {
                             return info.param == Mode::Server ? std::string("Server") : std::string("Embedded");
                         });

} // namespace
