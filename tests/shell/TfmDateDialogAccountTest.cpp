// The account part of the period dialog on a real database: the shared
// picker fills the account box, and OK turns the caption into an account id.

#include "TfmDateDialog.h"

#include "AppPaths.h"
#include "AppTest.h"
#include "FbConnection.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "Formatting.h"
#include "ScriptedPrompts.h"
#include "TdmData.h"
#include "TestDatabase.h"
#include "TfmAccountsTree.h"
#include "TfmConfig.h"
#include "TfmErrorDlg.h"
#include "TfmMain.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <vector>

namespace {

// Runs the period dialog against a seeded database as user 500, the id written into the Users row.
// The fixture commits the accounts before opening the application's data, then builds the main
// window, the accounts tree and the dialog. The browse button opens the shared tree, and the
// chosen account comes back into the box as a "[code] name" caption. OK then takes the code out of
// that caption and turns it into AccountID, so the tests check both directions.
constexpr int ClerkID = 500;

// Accounts: branch 9 "[1] Assets" with 1 "[11] Cash", 4 "[14] Old"
// (disabled) and 5 "[Ab] Mixed"; the private branch 20 "[2]" of group 30
// (the clerk is not in it) with 21 "[21] Hidden".
class TfmDateDialogAccountTest : public AppTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        usePrivatePaths();
        execAll({
            "insert into Roles (RoleName, Functions) values ('daterole', 'accadm')",
            "insert into Users (UserID, Login, FullName, Role) values (500, 'Clerk', 'The clerk', 'daterole')",
            "insert into Config (ID, Title, Unit, UnitName, Enabled, ParamList) "
            "values (1, 'Org', 'JD', 'Dinar', -1, 'PurchaseAccountID=0,TaxAccountID=0')",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (9, 0, 'Assets', 1, '1', 2)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (1, 9, 'Cash', 1, '11', 1)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (4, 9, 'Old', 0, '14', 1)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (5, 9, 'Mixed', 1, 'Ab', 1)",
            "insert into Groups (GroupID, GroupName) values (30, 'thirty')",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType, IsPrivate, GroupID) values (20, 0, 'Secret', 1, '2', 2, 1, 30)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (21, 20, 'Hidden', 1, '21', 1)",
        });
        // Another connection to the database sees these rows only once they are committed, so this
        // comes before connectData().
        conn->transaction()->commit();

        connectData();
        createSettingsWindows();
        fmMain = new TfmMain(nullptr, QStringLiteral("Clerk"), QString(), ClerkID, QStringLiteral("daterole"));
        fmAccountsTree = new TfmAccountsTree();
        dlg = new TfmDateDialog();
    }

    void TearDown() override
    {
        // The dialog goes before the tree that its browse button opens, and both go before the
        // base class takes down the rest.
        delete dlg;
        delete fmAccountsTree;
        AppTest::TearDown();
    }

    TfmDateDialog* dlg = nullptr;
    ScopedScriptedPrompts prompts;
};

} // namespace

TEST_F(TfmDateDialogAccountTest, BrowseFillsTheBoxWithTheChosenBranchOrAccount)
{
    dlg->Prepare(true);
    dlg->open();
    for (int id : {9, 1}) {
        QString title;
        bool selectShown = false;
        // The browse click below does not return until the picker closes, so the picker's steps
        // are queued first and run inside its event loop. The locals captured by reference are
        // still alive then.
        QTimer::singleShot(0, fmAccountsTree, [&, id] {
            title = fmAccountsTree->laTitle->text();
            selectShown = fmAccountsTree->bbSelect->isVisible();
            fmAccountsTree->LocateAccount(id);
            fmAccountsTree->bbSelect->click();
            // If the select button did not close the picker, rejecting it ends the wait, so the
            // test fails instead of hanging.
            if (fmAccountsTree->isVisible())
                fmAccountsTree->reject();
        });
        dlg->bbBrowse->click();
        EXPECT_EQ(title, QStringLiteral("اختيار حساب أو فرع"));
        EXPECT_TRUE(selectShown);
        EXPECT_EQ(fmAccountsTree->SelectMode, -1);
        // The brackets hold the account's code, not its id: id 9 has code 1 and id 1 has code 11.
        EXPECT_EQ(dlg->cbAccounts->currentText(), id == 9 ? QStringLiteral("[1] Assets") : QStringLiteral("[11] Cash"));
    }

    // A cancelled picker leaves the box alone.
    QTimer::singleShot(0, fmAccountsTree, [] { fmAccountsTree->reject(); });
    dlg->bbBrowse->click();
    EXPECT_EQ(dlg->cbAccounts->currentText(), QStringLiteral("[11] Cash"));

    // The dialog was shown with open(), which returns at once, so its result is read from the
    // finished signal. The spy must exist before the click.
    QSignalSpy finished(dlg, &QDialog::finished);
    dlg->bbSelect->click();
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).toInt(), QDialog::Accepted);
    EXPECT_EQ(dlg->AccountID, 1);
}

TEST_F(TfmDateDialogAccountTest, SelectReadsTheAccountByItsExactCodeAmongEnabledAccounts)
{
    struct Case { const char* text; int id; };
    // Only the bracketed code decides: "[11] anything" still gives account 1, although no account
    // has that name.
    const std::vector<Case> cases = {
        {"[1] Assets", 9},
        {"[11] anything", 1},
        {"[Ab] Mixed", 5},
        {"[ab] Mixed", -1},   // the code is compared as written
        {"[14] Old", -1},     // disabled
        {"[21] Hidden", -1},  // under a branch private to another group
        {"Cash", -1},         // no code in the text
        {"", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        dlg->Prepare(true);
        dlg->open();
        // 77 is none of the expected ids, so a -1 afterwards shows that OK wrote the field and did
        // not just leave it.
        dlg->AccountID = 77;
        dlg->cbAccounts->setEditText(QString::fromUtf8(c.text));
        dlg->bbSelect->click();
        EXPECT_EQ(dlg->AccountID, c.id);
        // A text that matches no account does not keep the dialog open; the caller gets -1.
        EXPECT_FALSE(dlg->isVisible());
    }

    // Without the account part the id is not read.
    dlg->Prepare(false);
    dlg->open();
    dlg->AccountID = 77;
    // With the account part on, this text would give 1, so 77 staying shows that the box was
    // ignored.
    dlg->cbAccounts->setEditText(QStringLiteral("[11] Cash"));
    dlg->bbSelect->click();
    EXPECT_EQ(dlg->AccountID, 77);
}
