// The posting-request dialog driven offscreen on a real database: what it
// shows for pending and executed requests, choosing accounts, executing (the
// request's new state and its entry in one commit, read from a second
// connection) and the refusals that leave everything as it was; then the
// same through the accounting window's requests page.

#include "TfmApplyRequest.h"

#include "AppPaths.h"
#include "AppTest.h"
#include "FbConnection.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "Formatting.h"
#include "JournalList.h"
#include "PostingOptions.h"
#include "ScriptedPrompts.h"
#include "ShownWhole.h"
#include "TdmData.h"
#include "TestDatabase.h"
#include "TfmAccountingMod.h"
#include "TfmAccountsTree.h"
#include "TfmConfig.h"
#include "TfmErrorDlg.h"
#include "TfmMain.h"
#include "TfmTransactions.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVariantMap>

#include <functional>
#include <utility>

namespace {

// Both IDs must match the Users rows inserted in SetUp. Their UserGroups rows put both users in
// group 10, the GroupID an executed request's entry is expected to carry.
constexpr int ClerkID = 500;
constexpr int ChiefID = 502;   // the administrator, in group 10
// A variant that has the type int but holds no value, so that addRequest can bind it as SQL NULL
// for an account that was not given.
const QVariant NullInt = QVariant(QMetaType::fromType<int>());
// This text and the next are compared whole with what the dialog prompts, so a change of wording
// there has to be made here too.
const QString MissingAccounts = QStringLiteral("لابد من إختيار الحساب المدين والحساب الدائن");
const QString NotPending = QStringLiteral("لا يُمكن تنفيذ هذا الطلب، لابد أن يكون في وضع مطلوب ليتم تنفيذه");

using testdb::exec;

// Accounts: branch 9 "[1] Assets" with 1 "[11] Cash", 2 "[12] Bank" and
// 3 "[13] Sales". The clerk posts in group 10. Requests:
//   1 pending, both accounts (Cash debit, Bank credit), 250.5
//   2 pending, debit Cash only
//   3 executed
//   4 pending, Cash on both sides
//   5 pending, debit 21 under the branch 20 private to group 30 (the clerk
//     is not in it), credit Bank
//   6 pending, debit 999 (no such account: older data), credit the branch 9;
//     the administrator's alone
//   7 pending, debit the disabled account 4 "[14] Old", credit Bank
//   8 pending, both accounts, -20
class TfmApplyRequestTest : public AppTest
{
protected:
    // The rows are committed on the test's own connection before connectData and login run,
    // because another connection cannot see uncommitted rows.
    void SetUp() override
    {
        // Goes straight to DbTest's step and takes the remaining steps one by one, which leaves
        // room to insert rows between the opening of the database and connectData.
        DbTest::SetUp();
        usePrivatePaths();
        // User 501 has a role but no UserGroups row, and nobody is put in group 30, so the branch
        // 20 stays hidden from the clerk. User 700 is the sender addRequest gives to its requests.
        // Several tests later rewrite the Functions of these roles to change what the clerk may
        // do.
        execAll({
            "insert into Groups (GroupID, GroupName, EntryAllowed) values (10, 'ten', 1)",
            "insert into Roles (RoleName, Functions) values ('reqrole', 'acc')",
            "insert into Users (UserID, Login, FullName, Role) values (500, 'Clerk', 'The clerk', 'reqrole')",
            "insert into Users (UserID, Login, FullName, Role) values (501, 'Lonely', 'No group', 'reqrole')",
            "insert into Users (UserID, Login, FullName, Role) values (700, 'Shop', 'Other program', 'reqrole')",
            "insert into Roles (RoleName, Functions) values ('chiefs', 'sysadm,acc')",
            "insert into Users (UserID, Login, FullName, Role) values (502, 'Chief', 'The administrator', 'chiefs')",
            "insert into UserGroups (UserID, GroupID) values (502, 10)",
            "insert into UserGroups (UserID, GroupID) values (500, 10)",
            "insert into Config (ID, Title, Unit, UnitName, Enabled, ParamList) "
            "values (1, 'Org', 'JD', 'Dinar', -1, 'PurchaseAccountID=0,TaxAccountID=0')",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (9, 0, 'Assets', 1, '1', 2)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (1, 9, 'Cash', 1, '11', 1)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (2, 9, 'Bank', 1, '12', 1)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (3, 9, 'Sales', 1, '13', 1)",
            "insert into Groups (GroupID, GroupName, EntryAllowed) values (30, 'thirty', 1)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType, IsPrivate, GroupID) values (20, 0, 'Secret', 1, '2', 2, 1, 30)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (21, 20, 'Hidden', 1, '21', 1)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (4, 9, 'Old', 0, '14', 1)",
        });
        // Request 6 was written before the accounts' keys: its debit account
        // is gone.
        conn->transaction()->commit();
        exec(conn, QStringLiteral("alter table TransRequests drop constraint FK_TRANSREQUESTS_DEBITACCID"));
        // The dropped key takes effect with this commit. Request 6, whose debit account 999 does
        // not exist, could not be inserted before it.
        conn->transaction()->commit();
        addRequest(1, 0, 1, 2, 250.5, QStringLiteral("Invoice 7"));
        addRequest(2, 0, 1, NullInt, 40, QStringLiteral("Fee"));
        addRequest(3, 1, 1, 2, 60, QStringLiteral("Done"));
        addRequest(4, 0, 1, 1, 30, QStringLiteral("Loop"));
        addRequest(5, 0, 21, 2, 15, QStringLiteral("Private"));
        addRequest(6, 0, 999, 9, 16, QStringLiteral("Missing and branch"));
        addRequest(7, 0, 4, 2, 17, QStringLiteral("Disabled"));
        addRequest(8, 0, 1, 2, -20, QStringLiteral("Negative"));
        conn->transaction()->commit();

        connectData();
        createSettingsWindows();
        fmAccountsTree = new TfmAccountsTree();
        login(ClerkID, QStringLiteral("Clerk"));
    }

    void TearDown() override
    {
        // The tree window was created by this fixture, so it is freed here, before the base class
        // takes down its own part.
        delete fmAccountsTree;
        AppTest::TearDown();
    }

    // Inserts on the test's own connection and leaves the commit to the caller. The accounts are
    // variants so that NullInt can leave one out, and the time is fixed so that tests can compare
    // the displayed text exactly.
    void addRequest(int id, int state, const QVariant& debit, const QVariant& credit, double value,
                    const QString& title)
    {
        exec(conn,
             QStringLiteral("insert into TransRequests (RequestID, StateID, DebitAccID, CreditAccID, RequestTime, "
                            "Title, TransValue, UserID) values (:ID, :S, :D, :C, :T, :Title, :V, 700)"),
             {{QStringLiteral("ID"), id},
              {QStringLiteral("S"), state},
              {QStringLiteral("D"), debit},
              {QStringLiteral("C"), credit},
              {QStringLiteral("T"), QDateTime(QDate(2026, 2, 3), QTime(4, 5, 6))},
              {QStringLiteral("Title"), title},
              {QStringLiteral("V"), value}});
    }

    void login(int userID, const QString& name, const QString& role = QStringLiteral("reqrole"))
    {
        loginAs(userID, name, role);
        // Closed so that a later check of fmErrorDlg's visibility sees only what the test itself
        // caused, not something left from the login.
        fmErrorDlg->close();
    }

    // Opens request id in a new dialog; Drive runs while it is shown, and the
    // dialog is cancelled afterwards when it is still open. True when the
    // dialog was shown.
    bool showRequest(int id, const std::function<void(TfmApplyRequest*)>& Drive)
    {
        // Stays false when ShowRequest refuses: the dialog is then freed without having run, and
        // the timer below, which has the dialog as its context, dies with it.
        bool shown = false;
        fmApplyRequest = new TfmApplyRequest();
        // The pointer turns null when the dialog is destroyed. The lambda holds its own copy, so
        // it can tell after Drive whether the dialog still exists.
        QPointer<TfmApplyRequest> dlg = fmApplyRequest;
        // Queued before ShowRequest, because that call returns only once the dialog is finished;
        // the timer fires inside the dialog's own event loop.
        QTimer::singleShot(0, fmApplyRequest, [&, dlg] {
            shown = true;
            Drive(dlg);
            // A Drive that ended with a refusal leaves the dialog open, and without this reject
            // ShowRequest would never return.
            if (dlg && dlg->isVisible())
                dlg->reject();
        });
        fmApplyRequest->ShowRequest(id);
        // A test body has no running event loop to carry out a deleteLater, so the pending
        // deletions are delivered by hand before the pointers are checked. Only this kind of event
        // is sent, so the timer of a refused dialog cannot fire here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(dlg);   // freed either way
        EXPECT_EQ(fmApplyRequest, nullptr);
        return shown;
    }

    // Committed state of a request, read from the test's own connection.
    QString requestRow(int id)
    {
        // Ends a transaction left open by an earlier read. Its snapshot would not show what the
        // program has committed since, and the test would compare old data.
        if (conn->transaction()->isActive())
            conn->transaction()->commit();
        FbQuery q(conn);
        q.setSql(QStringLiteral("select StateID, DebitAccID, CreditAccID, Title from TransRequests where RequestID = :ID"));
        q.setParam(QStringLiteral("ID"), id);
        q.open();
        // A deleted request gives an empty string, which differs from every row text the tests
        // expect.
        if (q.isEmpty())
            return QString();
        // NULL is printed as "-" so that it cannot be taken for account 0. Request 2 before it is
        // executed reads "0|1|-|Fee".
        auto num = [&q](int i) { return q.field(i).isNull() ? QStringLiteral("-") : QString::number(q.field(i).asInteger()); };
        return QStringLiteral("%1|%2|%3|%4").arg(num(0), num(1), num(2), q.field(3).asString());
    }

    // Committed journal: the titles and the lines.
    QStringList journal()
    {
        // A fresh snapshot is needed here for the same reason as in requestRow.
        if (conn->transaction()->isActive())
            conn->transaction()->commit();
        // Titles come first, then the lines of every entry. One entry with two lines gives three
        // strings, the title at 0 and the lines at 1 and 2; two such entries give six, with the
        // titles at 0 and 1 and the second entry's lines at 4 and 5.
        QStringList rows;
        FbQuery t(conn);
        t.setSql(QStringLiteral("select EntryID, GroupID, Title, TransType, TransValue from TransTitles order by EntryID"));
        t.open();
        for (t.first(); !t.eof(); t.next())
            rows.append(QStringLiteral("T %1|%2|%3|%4|%5")
                            .arg(t.field(0).asInteger()).arg(t.field(1).asInteger())
                            .arg(t.field(2).asString()).arg(t.field(3).asInteger()).arg(t.field(4).asDouble()));
        FbQuery l(conn);
        // TransID order makes the position of a line meaningful: the tests expect the debit line
        // to be stored before the credit line.
        l.setSql(QStringLiteral("select EntryID, AccountID, Details, TransType, Debit, Credit from Trans order by TransID"));
        l.open();
        for (l.first(); !l.eof(); l.next())
            rows.append(QStringLiteral("L %1|%2|%3|%4|%5|%6")
                            .arg(l.field(0).asInteger()).arg(l.field(1).asInteger()).arg(l.field(2).asString())
                            .arg(l.field(3).asInteger()).arg(l.field(4).asDouble()).arg(l.field(5).asDouble()));
        return rows;
    }

    // googletest builds a new fixture object for every test, so no recorded prompt or scripted
    // answer passes from one test to the next.
    ScopedScriptedPrompts prompts;
};

} // namespace

TEST_F(TfmApplyRequestTest, PendingRequestWithBothAccountsIsExecutedAtOnce)
{
    QString shownAccounts, shownValue, shownUser, shownTime, shownState, title;
    // The starting values are the opposite of what is expected below, so a Drive that never ran
    // could not pass the checks.
    bool debitBrowse = true, creditBrowse = true, okShown = false, titleEditable = false;
    int result = -1;
    EXPECT_TRUE(showRequest(1, [&](TfmApplyRequest* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("طلب قيد"));
        shownAccounts = d->edDebitAccount->text() + QLatin1Char('/') + d->edCreditAccount->text();
        shownValue = d->edTransValue->text();
        shownUser = d->edUser->text();
        shownTime = d->edRequestTime->text();
        shownState = d->edState->text();
        title = d->edTitle->text();
        debitBrowse = d->bbBrowseDebit->isVisible();
        creditBrowse = d->bbBrowseCredit->isVisible();
        okShown = d->bbOk->isVisible();
        titleEditable = !d->edTitle->isReadOnly();
        // Connected before the click, since the dialog finishes during it. Capturing the local by
        // reference is sound because showRequest checks that the dialog is gone before it returns.
        QObject::connect(d, &QDialog::finished, [&](int r) { result = r; });
        d->bbOk->click();
    }));
    EXPECT_EQ(shownAccounts, QStringLiteral("[11] Cash/[12] Bank"));
    EXPECT_EQ(shownValue, QStringLiteral("250.50"));
    EXPECT_EQ(shownUser, QStringLiteral("Shop"));
    EXPECT_EQ(shownTime, QStringLiteral("2026-02-03 04:05:06"));
    EXPECT_EQ(shownState, QStringLiteral("مطلوبة"));
    EXPECT_EQ(title, QStringLiteral("Invoice 7"));
    EXPECT_FALSE(debitBrowse);
    EXPECT_FALSE(creditBrowse);
    EXPECT_TRUE(okShown);
    EXPECT_TRUE(titleEditable);
    EXPECT_EQ(result, QDialog::Accepted);

    // Committed together: the new state and one automatic entry.
    EXPECT_EQ(requestRow(1), QStringLiteral("1|1|2|Invoice 7"));
    const QStringList rows = journal();
    ASSERT_EQ(rows.size(), 3);
    // The entry's number is not known beforehand, so it is cut out of the title row: from "T
    // 5|10|Invoice 7|2|250.5" the first section is "T 5", and dropping two characters leaves "5".
    // Both lines must then carry the same number.
    const QString entry = rows.at(0).section(QLatin1Char('|'), 0, 0).mid(2);
    EXPECT_EQ(rows.at(0), QStringLiteral("T %1|10|Invoice 7|2|250.5").arg(entry));
    EXPECT_EQ(rows.at(1), QStringLiteral("L %1|1|Invoice 7|2|250.5|0").arg(entry));
    EXPECT_EQ(rows.at(2), QStringLiteral("L %1|2|Invoice 7|2|0|250.5").arg(entry));
    // The journal of the user who posted it lists it.
    EXPECT_TRUE(JournalEntryIDs().contains(entry.toInt()));
}

TEST_F(TfmApplyRequestTest, MissingAccountIsRequiredThenChosenAndAnEditedTitleGoesToTheEntryOnly)
{
    EXPECT_TRUE(showRequest(2, [&](TfmApplyRequest* d) {
        EXPECT_FALSE(d->bbBrowseDebit->isVisible());
        EXPECT_TRUE(d->bbBrowseCredit->isVisible());
        // Zero stands for an account not chosen; the NULL in the request arrives here as 0.
        EXPECT_EQ(d->CreditAccID, 0);

        d->bbOk->click();
        EXPECT_EQ(prompts->lastText(), MissingAccounts);
        EXPECT_TRUE(d->isVisible());

        QString pickerTitle;
        // The click on the browse button below returns only after the picker has closed, so the
        // choice is queued first. The reject keeps a refused selection from blocking the test.
        QTimer::singleShot(0, fmAccountsTree, [&] {
            pickerTitle = fmAccountsTree->laTitle->text();
            fmAccountsTree->LocateAccount(3);
            fmAccountsTree->bbSelect->click();
            if (fmAccountsTree->isVisible())
                fmAccountsTree->reject();
        });
        d->bbBrowseCredit->click();
        EXPECT_EQ(pickerTitle, QStringLiteral("اختيار حساب دائن"));
        EXPECT_EQ(fmAccountsTree->SelectMode, 1);
        EXPECT_EQ(d->CreditAccID, 3);
        EXPECT_EQ(d->edCreditAccount->text(), QStringLiteral("[13] Sales"));

        d->edTitle->setText(QStringLiteral("Fee for May"));
        d->bbOk->click();
        EXPECT_FALSE(d->isVisible());
    }));
    EXPECT_EQ(journal().size(), 3);
    EXPECT_TRUE(journal().at(0).contains(QStringLiteral("|Fee for May|")));
    EXPECT_TRUE(journal().at(2).startsWith(QStringLiteral("L ")));
    EXPECT_TRUE(journal().at(2).contains(QStringLiteral("|3|Fee for May|")));
    // The chosen account 3 is written back to the request with its new state, while the title
    // stays "Fee" although the entry carries "Fee for May".
    EXPECT_EQ(requestRow(2), QStringLiteral("1|1|3|Fee"));
}

TEST_F(TfmApplyRequestTest, PresetAccountsThatCannotTakeAPostingCountAsNotChosen)
{
    // The row is what requestRow must still return afterwards. An account that cannot be used is
    // emptied in the dialog, yet the request keeps its stored numbers.
    struct Case { int request; int user; const char* login; bool debitUsable; bool creditUsable; const char* row; };
    const Case cases[] = {
        {6, ChiefID, "Chief", false, false, "0|999|9|Missing and branch"}, // missing; a branch
        {7, ClerkID, "Clerk", false, true, "0|4|2|Disabled"},              // disabled
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        // Request 6 is shown to the administrator alone, so its case needs that login and its
        // other role.
        if (c.user == ChiefID)
            login(ChiefID, QStringLiteral("Chief"), QStringLiteral("chiefs"));
        else
            login(c.user, QString::fromUtf8(c.login));
        // Without this the text left by the previous case would satisfy the check even if this one
        // prompted nothing.
        prompts->clear();
        EXPECT_TRUE(showRequest(c.request, [&](TfmApplyRequest* d) {
            EXPECT_EQ(d->DebitAccID != 0, c.debitUsable);
            EXPECT_EQ(d->bbBrowseDebit->isVisible(), !c.debitUsable);
            EXPECT_EQ(d->edDebitAccount->text().isEmpty(), !c.debitUsable);
            EXPECT_EQ(d->CreditAccID != 0, c.creditUsable);
            EXPECT_EQ(d->bbBrowseCredit->isVisible(), !c.creditUsable);
            d->bbOk->click();
            EXPECT_EQ(prompts->lastText(), MissingAccounts);
        }));
        EXPECT_EQ(requestRow(c.request), QString::fromUtf8(c.row));
    }
    // One that names an account hidden from the user is not shown at all,
    // nor, but to the administrator, one whose account is gone.
    for (const auto& [request, row] : {std::pair{5, "0|21|2|Private"}, std::pair{6, "0|999|9|Missing and branch"}}) {
        SCOPED_TRACE(request);
        prompts->clear();
        // The loop above ended with the clerk logged in, so request 6, which the administrator
        // could open there, is now refused.
        EXPECT_FALSE(showRequest(request, [](TfmApplyRequest*) {}));
        EXPECT_EQ(prompts->lastText(), QStringLiteral("الطلب غير موجود أو غير متاح لك"));
        EXPECT_EQ(requestRow(request), QString::fromUtf8(row));
    }
    EXPECT_TRUE(journal().isEmpty());
}

TEST_F(TfmApplyRequestTest, AccountDisabledWhileTheRequestIsOpenIsAskedForAgain)
{
    EXPECT_TRUE(showRequest(1, [&](TfmApplyRequest* d) {
        // An ASSERT inside the lambda leaves only the lambda; showRequest then still cancels the
        // dialog and the test goes on after it.
        ASSERT_FALSE(d->bbBrowseCredit->isVisible());
        exec(conn, QStringLiteral("update Accounts set Enabled = 0 where AccountID = 2"));
        // Two commits in this order: the first publishes the disabled account, the second ends the
        // program's shared transaction so that its next read starts from a snapshot that includes
        // the change.
        conn->transaction()->commit();
        dmData->Commit();
        d->bbOk->click();
        EXPECT_EQ(prompts->lastText(), MissingAccounts);
        EXPECT_EQ(d->CreditAccID, 0);
        EXPECT_TRUE(d->bbBrowseCredit->isVisible());
        EXPECT_TRUE(d->isVisible());
    }));
    EXPECT_EQ(requestRow(1), QStringLiteral("0|1|2|Invoice 7"));
    EXPECT_TRUE(journal().isEmpty());
}

// Both accounts of request 8 are usable, so the amount of -20 is the one thing left to refuse.
TEST_F(TfmApplyRequestTest, NegativeAmountIsRefused)
{
    EXPECT_TRUE(showRequest(8, [&](TfmApplyRequest* d) {
        d->bbOk->click();
        EXPECT_EQ(prompts->lastText(), QStringLiteral("لا يُمكن تنفيذ طلب بقيمة سالبة"));
        EXPECT_TRUE(d->isVisible());
    }));
    EXPECT_EQ(requestRow(8), QStringLiteral("0|1|2|Negative"));
    EXPECT_TRUE(journal().isEmpty());
}

TEST_F(TfmApplyRequestTest, ExecutedRequestOpensReadOnly)
{
    EXPECT_TRUE(showRequest(3, [&](TfmApplyRequest* d) {
        EXPECT_FALSE(d->bbOk->isVisible());
        EXPECT_TRUE(d->edTitle->isReadOnly());
        EXPECT_EQ(d->edState->text(), QStringLiteral("منفذة"));
        d->bbOk->click();   // hidden: nothing happens
    }));
    // Qt's click() still works on a hidden button as long as it is enabled, so hiding it proves
    // little; the empty journal and the unchanged row show that the press had no effect.
    EXPECT_TRUE(journal().isEmpty());
    EXPECT_EQ(requestRow(3), QStringLiteral("1|1|2|Done"));
}

TEST_F(TfmApplyRequestTest, RefusedPostingLeavesTheRequestPendingAndNothingStored)
{
    EXPECT_TRUE(showRequest(4, [&](TfmApplyRequest* d) {
        // Account 1 on both sides passes the check for missing accounts, so it is the posting
        // itself that fails, and it reports through fmErrorDlg instead of a prompt.
        d->bbOk->click();
        EXPECT_TRUE(d->isVisible());   // stays open
        EXPECT_TRUE(fmErrorDlg->isVisible());
        EXPECT_EQ(fmErrorDlg->stTitle->text(), QStringLiteral("خطأ أثناء إضافة القيد"));
        EXPECT_FALSE(fmErrorDlg->meDetail->toPlainText().isEmpty());
        fmErrorDlg->close();
    }));
    // An unrelated commit through the shared transaction stores nothing of it.
    dmData->GetServerTime();
    // Had the failed posting left its changes pending in the shared transaction, this commit would
    // store them and the two checks below would find them.
    dmData->Commit();
    EXPECT_EQ(requestRow(4), QStringLiteral("0|1|1|Loop"));
    EXPECT_TRUE(journal().isEmpty());
}

TEST_F(TfmApplyRequestTest, AUserWhoLostTheRightToPostExecutesNothing)
{
    // Entries locked, or the accounting right taken down to reading, while
    // the request is open.
    const char* const changes[] = {"update Config set Enabled = 0", "update Roles set Functions = 'accrdr'"};
    for (const char* change : changes) {
        SCOPED_TRACE(change);
        prompts->clear();
        EXPECT_TRUE(showRequest(1, [&](TfmApplyRequest* d) {
            // In the second round this also confirms that the rights restored at the end of the
            // first one have taken effect.
            ASSERT_TRUE(d->bbOk->isVisible());
            exec(conn, QString::fromUtf8(change));
            conn->transaction()->commit();
            // The login is repeated with the dialog still open, so the session takes on the
            // reduced rights after the button was already shown. The refusal therefore has to come
            // from a check made at the press.
            login(ClerkID, QStringLiteral("Clerk"));
            d->bbOk->click();
            EXPECT_EQ(prompts->lastText(), QStringLiteral("ليس لديك صلاحية للقيام بهذه العملية"));
            EXPECT_TRUE(d->isVisible());
        }));
        EXPECT_EQ(requestRow(1), QStringLiteral("0|1|2|Invoice 7"));
        EXPECT_TRUE(journal().isEmpty());
        // Puts back the values SetUp inserted and logs in again, so that each change is tried
        // alone.
        exec(conn, QStringLiteral("update Config set Enabled = -1"));
        exec(conn, QStringLiteral("update Roles set Functions = 'acc'"));
        conn->transaction()->commit();
        login(ClerkID, QStringLiteral("Clerk"));
    }
}

TEST_F(TfmApplyRequestTest, ChangedOrDeletedRequestIsNotExecuted)
{
    // Executed elsewhere after the dialog read it: the state message.
    EXPECT_TRUE(showRequest(1, [&](TfmApplyRequest* d) {
        // A connection of its own plays the other program, whose change reaches the dialog only
        // through committed data.
        auto other = db->connect();
        exec(other.get(), QStringLiteral("update TransRequests set StateID = 1 where RequestID = 1"));
        other->transaction()->commit();
        dmData->Commit();   // a fresh snapshot sees it
        d->bbOk->click();
        EXPECT_EQ(prompts->lastText(), NotPending);
        EXPECT_TRUE(d->isVisible());
    }));
    // Deleted by the other program: nothing happens, nothing is shown.
    prompts->clear();
    EXPECT_TRUE(showRequest(2, [&](TfmApplyRequest* d) {
        // Set directly, without the picker, so that the press gets past the check for missing
        // accounts and meets the deleted request.
        d->CreditAccID = 3;
        auto other = db->connect();
        exec(other.get(), QStringLiteral("delete from TransRequests where RequestID = 2"));
        other->transaction()->commit();
        dmData->Commit();
        d->bbOk->click();
        EXPECT_TRUE(prompts->recorded().empty());
        EXPECT_TRUE(d->isVisible());
    }));
    EXPECT_TRUE(journal().isEmpty());
}

TEST_F(TfmApplyRequestTest, UserWithoutPostingGroupGetsTheWarningOnly)
{
    // This user has the same role as the clerk but belongs to no group, so the lack of a group is
    // what stops the request from opening.
    login(501, QStringLiteral("Lonely"));
    EXPECT_FALSE(showRequest(1, [](TfmApplyRequest*) {}));
    EXPECT_EQ(prompts->messages().size(), 1u);
    EXPECT_EQ(requestRow(1), QStringLiteral("0|1|2|Invoice 7"));
}

TEST_F(TfmApplyRequestTest, RequestsPageOpensTheSelectedRequestAndListsAgainAfterwards)
{
    // The role is changed and committed before the login, so that the session and the window built
    // after it work with the new rights.
    exec(conn, QStringLiteral("update Roles set Functions = 'accadm'"));
    conn->transaction()->commit();
    login(ClerkID, QStringLiteral("Clerk"));
    auto* w = new TfmAccountingMod();
    w->show();
    ASSERT_EQ(w->PageControl1->currentWidget(), w->tsRequests);
    // Request 5 names an account the clerk may not see, and 6 one that is
    // gone: neither is listed.
    ASSERT_EQ(w->sgRequests->rowCount(), 5);   // 8, 7, 4, 2, 1
    ASSERT_TRUE(w->bbApplyRequest->isEnabled());
    // The request's time as it is read: the date, then the time.
    EXPECT_EQ(drawnCellText(w->sgRequests, 0, 3), QStringLiteral("2026-02-03 04:05"));

    // The newest request is on top, in the order 8, 7, 4, 2, 1, so row 4 holds request 1.
    w->sgRequests->setCurrentCell(4, 0);
    int opened = 0;
    // Queued before the click on the apply button, which returns only when the request's dialog
    // has closed.
    QTimer::singleShot(0, w, [&] {
        ASSERT_NE(fmApplyRequest, nullptr);
        opened = fmApplyRequest->RequestID;
        fmApplyRequest->bbOk->click();
    });
    w->bbApplyRequest->click();
    EXPECT_EQ(opened, 1);
    // The page lists again after the dialog, and an executed request is not among the rows shown
    // at first, so five become four.
    EXPECT_EQ(w->sgRequests->rowCount(), 4);
    EXPECT_EQ(requestRow(1), QStringLiteral("1|1|2|Invoice 7"));

    // The other program writes a request while the window is open: the
    // search lists it and it is applied from the list.
    {
        auto other = db->connect();
        // CreditAccID is left out and stays NULL, so the credit account has to be picked before
        // this request can be executed.
        exec(other.get(),
             QStringLiteral("insert into TransRequests (RequestID, StateID, RequestTime, Title, TransValue, UserID, "
                            "DebitAccID) values (40, 0, current_timestamp, 'From the shop', 12.35, 700, 3)"));
        other->transaction()->commit();
    }
    w->bbSearchRequests->click();
    ASSERT_EQ(w->sgRequests->rowCount(), 5);
    ASSERT_EQ(w->sgRequests->item(0, 0)->text(), QStringLiteral("40"));
    w->sgRequests->setCurrentCell(0, 0);
    QTimer::singleShot(0, w, [&] {
        ASSERT_NE(fmApplyRequest, nullptr);
        // A timer within a timer: the outer one runs in the request's dialog, and the inner one
        // must be queued before the browse button opens the picker on top of it.
        QTimer::singleShot(0, fmAccountsTree, [&] {
            fmAccountsTree->LocateAccount(1);
            fmAccountsTree->bbSelect->click();
            if (fmAccountsTree->isVisible())
                fmAccountsTree->reject();
        });
        fmApplyRequest->bbBrowseCredit->click();
        fmApplyRequest->bbOk->click();
    });
    w->bbApplyRequest->click();
    EXPECT_EQ(w->sgRequests->rowCount(), 4);
    EXPECT_EQ(requestRow(40), QStringLiteral("1|3|1|From the shop"));
    const QStringList rows = journal();
    // Two executed requests give two titles and four lines. The second entry's title is at 1, its
    // debit of account 3 at 4 and its credit of account 1 at 5.
    ASSERT_EQ(rows.size(), 6);
    EXPECT_TRUE(rows.at(1).contains(QStringLiteral("|From the shop|2|12.35")));
    EXPECT_TRUE(rows.at(4).endsWith(QStringLiteral("|3|From the shop|2|12.35|0")));
    EXPECT_TRUE(rows.at(5).endsWith(QStringLiteral("|1|From the shop|2|0|12.35")));

    // Without the right to post the request cannot be opened.
    exec(conn, QStringLiteral("update Roles set Functions = 'accrdr'"));
    conn->transaction()->commit();
    login(ClerkID, QStringLiteral("Clerk"));
    // The window is built anew under the reduced right, and the button is expected to be disabled
    // straight after construction.
    delete w;
    w = new TfmAccountingMod();
    EXPECT_FALSE(w->bbApplyRequest->isEnabled());
    w->sgRequests->setCurrentCell(0, 0);
    // The double click is a second way to open a request, which a disabled button does not cover,
    // so its handler is called directly and must leave fmApplyRequest null.
    w->sgRequestsDblClick();
    EXPECT_EQ(fmApplyRequest, nullptr);
    delete w;
}

TEST_F(TfmApplyRequestTest, ReadRightOnlyShowsThePendingRequestWithoutExecuting)
{
    exec(conn, QStringLiteral("update Roles set Functions = 'accrdr'"));
    conn->transaction()->commit();
    login(ClerkID, QStringLiteral("Clerk"));
    // With this right the accounting window opens nothing on a double click, yet the dialog called
    // directly still shows the request, without its button.
    EXPECT_TRUE(showRequest(1, [&](TfmApplyRequest* d) {
        EXPECT_FALSE(d->bbOk->isVisible());
        // Pressed although hidden, so that the handler behind the button is tried as well; the row
        // and the journal must stay as they were.
        d->bbOk->click();
    }));
    EXPECT_EQ(requestRow(1), QStringLiteral("0|1|2|Invoice 7"));
    EXPECT_TRUE(journal().isEmpty());
}
