/*
 * Checks what approving a recorded stock action does to its state, to the accounts and to the
 * stock counts. A test records an action through the fixture, runs approve(), which answers the
 * pay-bill dialog from a queued timer, and then reads the stored result back as text with '|'
 * between the fields. Refusals show in the prompt text, failures in the error dialog. Data changed
 * on the test's own connection must be committed there, and the data module's transaction ended,
 * before an approval can be expected to see the change.
 */
#include "StockFixture.h"

#include "JournalList.h"
#include "RightCheck.h"
#include "StockApproval.h"
#include "TfmAccountsTree.h"
#include "TfmPayBill.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

using StockApproval::Outcome;

// Compared with the prompt character by character, so the trailing space and the exact letter
// forms belong to the text.
const QString AlreadyText = QStringLiteral("هذا اﻹجراء قديم، وقد تم إعتماده أو إلغائه ");

// Adds the dialogs and the priced-stock settings to the stock fixture. The helpers return what is
// stored as one string, so a single comparison covers state, accounts and entry number together.
class StockApprovalTest : public StockFixture
{
protected:
    void SetUp() override
    {
        // A fatal assertion or a skip in the base's SetUp returns only from that function. Without
        // the check below, this one would go on to build the dialog with no database or login
        // behind it.
        StockFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        fmPayBill = new TfmPayBill();
        // With prices on and a purchases account set, approving a supply or a return posts an
        // entry. Tests that need the unpriced behaviour switch the flag off themselves.
        fmMain->PricedStock = true;
        fmMain->PurchaseAccountID = PurchasesID;
        fmMain->CashAccountID = CashID;
    }

    void TearDown() override
    {
        // Exists only when a test opened the account picker; otherwise the pointer is null and
        // delete does nothing. It is reset because the picker test creates the window only when
        // the pointer is null.
        delete fmAccountsTree;
        fmAccountsTree = nullptr;
        delete fmPayBill;
        StockFixture::TearDown();
    }

    // What the pay-bill dialog showed before it was answered. The defaults mean that it never came
    // up; preselected also stays -1 when the dialog opens with no account chosen.
    struct Dialog {
        bool shown = false;
        int preselected = -1;
        QString details;
        QString amount;
        QString role;
    };

    // Approves as the stock window does. When the pay-bill dialog comes up,
    // it is read, then Account is chosen and OK pressed (Account 0: cancel).
    Outcome approve(int batchID, int account, Dialog* seen = nullptr)
    {
        // Shared with the timer's lambda, which may run either inside the dialog's event loop or
        // later, from the processEvents call below.
        auto dialog = std::make_shared<Dialog>();
        // Queued before Approve because the dialog blocks the caller: the shot can fire only from
        // the event loop that the dialog itself runs.
        QTimer::singleShot(0, fmPayBill, [dialog, account] {
            // The approval ended without asking anything, so there is nothing to read or press.
            if (!fmPayBill->isVisible())
                return;
            TfmPayBill* d = fmPayBill;
            dialog->shown = true;
            const int index = d->cbAccount->currentIndex();
            // The combo box holds names only; AccountIDs has the matching account number at the
            // same index.
            dialog->preselected = index < 0 ? -1 : d->AccountIDs.value(index);
            dialog->details = d->edDetails->text();
            dialog->amount = d->laTotal->text();
            dialog->role = d->laType->text();
            if (account == 0) {
                QTest::mouseClick(d->bbCancel, Qt::LeftButton);
                return;
            }
            // An account that is not in the list gives index -1, which clears the selection
            // instead of keeping the preselected account.
            d->cbAccount->setCurrentIndex(int(d->AccountIDs.indexOf(account)));
            QTest::mouseClick(d->bbOk, Qt::LeftButton);
            // If OK was not accepted the dialog is still open and Approve would never return.
            // Rejecting it turns that into a failed expectation instead of a hanging test.
            if (d->isVisible())
                d->reject();
        });
        int taxAccount = -7;
        const Outcome result = StockApproval::Approve(nullptr, batchID, taxAccount);
        // Fires the shot if no dialog's event loop has used it up. Left pending, it would answer
        // the dialog of the next approve() call with this call's account.
        QCoreApplication::processEvents();
        // The whole record is replaced, so a Dialog reused for several approvals holds nothing
        // from an earlier one.
        if (seen)
            *seen = *dialog;
        return result;
    }

    QString state(int batchID)
    {
        // Gives "state|debit account|credit account|entry", with a missing account read as 0. An
        // untouched awaiting action reads "0|0|0|0", a preliminary one "3|0|0|0", and an approved
        // one begins with 1. An unknown batch gives an empty string.
        return committed(QStringLiteral("select StateID, coalesce(DebitAccID, 0), coalesce(CreditAccID, 0), "
                                        "EntryID from StockBatches where BatchID = %1")
                             .arg(batchID))
            .value(0);
    }

    int entryOf(int batchID)
    {
        // Loads through the data module, not through the test's connection. A failed load is
        // reported but does not stop the test, so callers that go on to use the number first
        // assert that it is above 0.
        TStockBatch b;
        EXPECT_TRUE(dmStock->LoadBatch(batchID, b));
        return b.EntryID;
    }

    QString title(int entryID)
    {
        // Gives "title|type|value|group" of the entry's heading, or an empty string when the entry
        // has none.
        return committed(QStringLiteral("select Title, TransType, TransValue, GroupID from TransTitles "
                                        "where EntryID = %1")
                             .arg(entryID))
            .value(0);
    }

    void expectNothingPosted()
    {
        // Counts both tables whole, so it holds only in a test that has posted no entry of its own
        // before.
        EXPECT_EQ(count("Trans"), 0);
        EXPECT_EQ(count("TransTitles"), 0);
    }

    // Two users approve the same actions, each on a connection of their own:
    // once while the other's change is not committed yet, once after it was
    // committed behind this user's view.
    void twoUsersApprove()
    {
        // One action of each approvable starting state is used: the awaiting supply for the
        // uncommitted case, the preliminary sale for the committed one.
        const int first = record(StockAction::Supply, StockState::Awaiting, {{PieceID, 1, 2}}, MainStore, 2);
        const int second = record(StockAction::Sale, StockState::Preliminary, {{PieceID, 1, 2}}, MainStore, 2);
        // The other user works on a connection of their own.
        TdmStock other(conn, conn->transaction());

        // The other user moves the state and has not committed yet.
        TStockBatch seen;
        // Reads the action in this user's transaction before the other user changes it, so the
        // approval starts from a view that still says awaiting.
        ASSERT_TRUE(dmStock->LoadBatch(first, seen));
        ASSERT_TRUE(other.ApproveBatchState(first, CashID, SupplierID, 0));
        prompts->clear();
        // The other user's commit comes later on this same thread, so the approval has to come
        // back without waiting for that transaction to end. Waiting for the row would hang the
        // test.
        EXPECT_EQ(approve(first, SupplierID), Outcome::Refused);
        EXPECT_EQ(prompts->lastText(), AlreadyText);
        conn->transaction()->commit();

        // The other user has committed after this one's transaction had read
        // the action as awaiting approval.
        ASSERT_TRUE(dmStock->LoadBatch(second, seen));
        // Proves that this user's view is older than the commit that follows; otherwise the
        // refusal below would be the plain case of an action already approved.
        ASSERT_EQ(seen.StateID, StockState::Preliminary);
        ASSERT_TRUE(other.ApproveBatchState(second, CustomerID, SalesID, 0));
        conn->transaction()->commit();
        prompts->clear();
        EXPECT_EQ(approve(second, CustomerID), Outcome::Refused);
        EXPECT_EQ(prompts->lastText(), AlreadyText);

        expectNothingPosted();
        // The other user's values, unchanged: state 1, debit 1 (cash), credit 2 (supplier), and
        // the entry number 0 passed to ApproveBatchState. Anything written by the refused approval
        // would show here.
        EXPECT_EQ(state(first), QStringLiteral("1|1|2|0"));
        EXPECT_EQ(state(second), QStringLiteral("1|3|5|0"));
    }
};

// Runs the fixture against a database in server mode. The two-user scenario is repeated on it
// because it depends on how two connections see and lock the same row.
class StockApprovalServerTest : public StockApprovalTest
{
protected:
    TestDatabase::Mode mode() const override { return TestDatabase::Mode::Server; }
};

} // namespace

TEST_F(StockApprovalTest, APricedSupplyOrReturnDebitsPurchasesAndTaxAgainstTheChosenAccount)
{
    // One box for 114 in all, split into 98.04 before tax and 15.96 tax. The entry has to debit
    // the two parts and credit their sum.
    const int supply = record(StockAction::Supply, StockState::Awaiting, {{BoxID, 1, 114}}, MainStore, 98.04, 15.96);
    Dialog seen;
    ASSERT_EQ(approve(supply, SupplierID, &seen), Outcome::Approved);
    EXPECT_TRUE(seen.shown);
    EXPECT_EQ(seen.preselected, CashID);
    EXPECT_EQ(seen.details, QStringLiteral("فاتورة توريد رقم %1").arg(supply));
    EXPECT_EQ(seen.amount, QStringLiteral("114.00")) << "the amount the entry posts, tax included";
    EXPECT_EQ(seen.role, QStringLiteral("الحساب الدائن (مُعطي)"));
    const int entry = entryOf(supply);
    ASSERT_GT(entry, 0);
    EXPECT_EQ(state(supply), QStringLiteral("1|%1|%2|%3").arg(PurchasesID).arg(SupplierID).arg(entry));
    const QString text = QStringLiteral("فاتورة توريد رقم %1").arg(supply);
    // Largest debit first: purchases 98.04, tax 15.96, then the supplier's credit of 114, which
    // equals the two debits.
    EXPECT_EQ(lines(entry), (QStringList{QStringLiteral("4|98.04|0|") + text, QStringLiteral("6|15.96|0|") + text,
                                         QStringLiteral("2|0|114|") + text}));
    EXPECT_EQ(title(entry), text + QStringLiteral("|2|114|10"));
    // The journal of the user who approved it lists it.
    EXPECT_TRUE(JournalEntryIDs().contains(entry));
    // One box counts as 12 pieces.
    EXPECT_EQ(dmStock->GetItemStockCount(ItemID, MainStore, false, QDate()), 12);

    // A return without tax: exactly two lines.
    const int back = record(StockAction::Return, StockState::Awaiting, {{PieceID, 2, 4}}, MainStore, 4);
    ASSERT_EQ(approve(back, CustomerID, &seen), Outcome::Approved);
    EXPECT_EQ(seen.details, QStringLiteral("فاتورة إرجاع بضاعة رقم %1").arg(back));
    EXPECT_EQ(lines(entryOf(back)).size(), 2);
    // The credit line comes second, its debit being 0: the customer (3) is credited with the full
    // 4.
    EXPECT_EQ(lines(entryOf(back)).value(1).section(QLatin1Char('|'), 0, 2), QStringLiteral("3|0|4"));
}

// An approved supply whose entry brought the supplier to zero before the
// supplier's account was closed stays: deleting the action is refused
// naming the account, and the action and its entry stay whole.
TEST_F(StockApprovalTest, AnActionIsNotDeletedWhenItsEntryWouldLeaveAClosedAccountHoldingABalance)
{
    // Leaves the supplier with a credit of 114, which the payment below has to cancel exactly.
    const int supply = record(StockAction::Supply, StockState::Awaiting, {{BoxID, 1, 114}}, MainStore, 114);
    ASSERT_EQ(approve(supply, SupplierID), Outcome::Approved);
    const int entry = entryOf(supply);
    ASSERT_GT(entry, 0);
    const int paid = dmData->GetNewEntryID();
    // The payment is made straight through the posting routines: two lines that balance, a
    // heading, then the check of the whole entry. It takes the supplier from a credit of 114 to 0,
    // so that the account can be closed.
    ASSERT_TRUE(dmData->AddTrans(SupplierID, paid, 1, QStringLiteral("paid"), 0, 114, QDateTime())
                && dmData->AddTrans(CashID, paid, 1, QStringLiteral("paid"), 114, 0, QDateTime())
                && dmData->AddTransTitle(paid, GroupID, QStringLiteral("paid"), 1, 0, 114, QDateTime(), QString())
                && dmData->CheckEntry(paid, true))
        << dmData->LastError.toStdString();
    // The second argument is the code the fixture gave the supplier's account, not its number.
    ASSERT_TRUE(dmData->DisableAccount(SupplierID, QStringLiteral("12"))) << dmData->LastError.toStdString();
    dmData->Commit();
    const QStringList before = lines(entry);

    // Deleting the action would take its entry along and with it the supplier's credit of 114.
    // Only the payment's debit of 114 would remain, on a closed account.
    EXPECT_FALSE(dmStock->DeleteBatch(supply));
    EXPECT_EQ(dmStock->LastError,
              QStringLiteral("الحساب \"Supplier\" مغلق، وحذف حركاته أو نقلها يترك له رصيداً: لا يُحذف القيد ولا يُعدَّل إلا بعد فتح الحساب"));
    // Commits after the refusal on purpose: a half-done deletion still waiting in the transaction
    // would become visible to the comparisons that follow.
    dmData->Commit();
    EXPECT_EQ(lines(entry), before);
    EXPECT_EQ(state(supply), QStringLiteral("1|%1|%2|%3").arg(PurchasesID).arg(SupplierID).arg(entry));
}

TEST_F(StockApprovalTest, APreliminarySaleCreditsTheStoresSalesAndTax)
{
    // Bills numbered apart from the actions: the sale's bill number is not
    // its action number.
    dmStock->NewBillID();
    dmStock->NewBillID();
    // 45 pieces sold for 94.5: 90 for the goods and 4.5 tax.
    const int sale = record(StockAction::Sale, StockState::Preliminary, {{PieceID, 45, 94.5}}, MainStore, 90, 4.5);
    const QString bill = committed(QStringLiteral("select BillID from StockBatches where BatchID = %1").arg(sale)).value(0);
    ASSERT_FALSE(bill.isEmpty());
    ASSERT_NE(bill, QString::number(sale));
    record(StockAction::Supply, StockState::Applied, {{BoxID, 5, 75}});
    EXPECT_EQ(dmStock->GetItemStockCount(ItemID, MainStore, false, QDate()), 60) << "a preliminary bill counts not";
    // The bill keeps the account it was sold to, as the action dialog
    // stores it.
    committed(QStringLiteral("update StockBatches set DebitAccID = %1 where BatchID = %2").arg(CustomerID).arg(sale));
    // Ends the data module's transaction, so that the approval reads the account just stored from
    // the test's connection.
    dmData->Commit();
    Dialog seen;
    ASSERT_EQ(approve(sale, CustomerID, &seen), Outcome::Approved);
    EXPECT_EQ(seen.preselected, CustomerID) << "the account the bill was sold to is offered";
    EXPECT_EQ(seen.amount, QStringLiteral("94.50"));
    EXPECT_EQ(seen.role, QStringLiteral("الحساب المدين (آخذ)"));
    // The entry names the bill by the number the list and the printed
    // invoice show.
    const QString text = QStringLiteral("دفع فاتورة رقم ") + bill;
    EXPECT_EQ(seen.details, text);
    const int entry = entryOf(sale);
    // The customer is debited with the whole 94.5, while sales (5) gets 90 and tax (6) 4.5. Both
    // credits have a debit of 0, so the account number decides their order.
    EXPECT_EQ(lines(entry), (QStringList{QStringLiteral("3|94.5|0|") + text, QStringLiteral("5|0|90|") + text,
                                         QStringLiteral("6|0|4.5|") + text}));
    EXPECT_EQ(state(sale), QStringLiteral("1|%1|%2|%3").arg(CustomerID).arg(SalesID).arg(entry));
    // The 60 pieces supplied less the 45 sold; the bill counts from its approval on.
    EXPECT_EQ(dmStock->GetItemStockCount(ItemID, MainStore, false, QDate()), 15);
}

TEST_F(StockApprovalTest, AmountsArePostedAtTheConfiguredPrecision)
{
    // Stored with binary noise and a third decimal: posted rounded, and the
    // credit is the exact sum of the rounded parts.
    const int supply = record(StockAction::Supply, StockState::Awaiting, {{PieceID, 1, 1}}, MainStore,
                              0.1 + 0.2, 0.005);
    ASSERT_EQ(approve(supply, CashID), Outcome::Approved);
    const QStringList posted = lines(entryOf(supply));
    // 0.1 + 0.2 is stored as slightly more than 0.3 and is posted as 0.3; the tax of 0.005 goes up
    // to 0.01. Cash is credited with 0.3 + 0.01 = 0.31, so the entry balances to the last digit.
    EXPECT_EQ(posted.value(0).section(QLatin1Char('|'), 0, 2), QStringLiteral("4|0.3|0"));
    EXPECT_EQ(posted.value(1).section(QLatin1Char('|'), 0, 2), QStringLiteral("6|0.01|0"));
    EXPECT_EQ(posted.value(2).section(QLatin1Char('|'), 0, 2), QStringLiteral("1|0|0.31"));
}

TEST_F(StockApprovalTest, KindsWithoutEntryOnlyChangeState)
{
    // A withdrawal, also with prices on; a sale of a store without a sales
    // account; a supply with prices off.
    const int withdrawal = record(StockAction::Withdrawal, StockState::Awaiting, {{PieceID, 1, 0}});
    // The fixture creates this store with sales account 0, so there is no account to credit and
    // the sale is approved without an entry.
    const int sale = record(StockAction::Sale, StockState::Preliminary, {{PieceID, 1, 2}}, OtherStore, 2);
    const int supply = record(StockAction::Supply, StockState::Awaiting, {{PieceID, 1, 2}}, MainStore, 2);
    Dialog seen;
    EXPECT_EQ(approve(withdrawal, CashID, &seen), Outcome::Approved);
    EXPECT_EQ(approve(sale, CashID, &seen), Outcome::Approved);
    // Switched off only now: the withdrawal and the sale had to be approved with prices on, to
    // show that they post nothing even then.
    fmMain->PricedStock = false;
    EXPECT_EQ(approve(supply, CashID, &seen), Outcome::Approved);
    EXPECT_FALSE(seen.shown);
    for (int batch : {withdrawal, sale, supply})
        EXPECT_EQ(state(batch), QStringLiteral("1|0|0|0"));
    expectNothingPosted();
    // One piece withdrawn and one supplied cancel out in the main store. The other store had
    // nothing, so its sale leads to -1; an approval is not held back by missing stock.
    EXPECT_EQ(dmStock->GetItemStockCount(ItemID, MainStore, false, QDate()), 0);
    EXPECT_EQ(dmStock->GetItemStockCount(ItemID, OtherStore, false, QDate()), -1) << "sold one";
}

TEST_F(StockApprovalTest, ATransferEntersItsTargetStoreWithTheSameRows)
{
    const QDate expiry(2026, 6, 30);
    // 2 boxes and 5 pieces make 29 pieces. The transfer takes 1 box and 3 pieces, 15 in all, which
    // leaves 14 here and brings 15 to the other store.
    record(StockAction::Supply, StockState::Applied, {{BoxID, 2, 30, expiry}, {PieceID, 5, 7.5}});
    const int transfer = record(StockAction::Transfer, StockState::Awaiting, {{BoxID, 1, 15, expiry}, {PieceID, 3, 4.5}},
                                MainStore, 19.5, 0, TdmStock::TransferParam(OtherStore));
    ASSERT_EQ(approve(transfer, CashID), Outcome::Approved);
    expectNothingPosted();
    // Approving the transfer creates a supply in the target store. It is found by its higher
    // number, as nothing else is recorded after the transfer.
    const QStringList supply = committed(QStringLiteral(
        "select Title, ActionID, StateID, StockID, TotalCost, Payed, Tax, ExtraParam, GroupID, UserID, BillID "
        "from StockBatches where BatchID > %1").arg(transfer));
    ASSERT_EQ(supply.size(), 1);
    // An applied supply (action 1, state 1) in store 2 for the transfer's full 19.5, without tax.
    // FromBatch ties it to the transfer; group and user are those of the approving keeper, and it
    // has no bill number.
    EXPECT_EQ(supply[0], QStringLiteral("إجراء|1|1|2|19.5|19.5|0|FromBatch=%1|10|600|NULL").arg(transfer));
    EXPECT_EQ(committed(QStringLiteral("select UnitID, ItemsCount, ItemsTotal, Dir, ExpiaryDate from StockTrans "
                                       "where BatchID > %1 order by TransID").arg(transfer)),
              (QStringList{QStringLiteral("%1|1|15|1|2026-06-30 00:00:00").arg(BoxID),
                           QStringLiteral("%1|3|4.5|1|NULL").arg(PieceID)}));
    EXPECT_EQ(dmStock->GetItemStockCount(ItemID, MainStore, false, QDate()), 14);
    EXPECT_EQ(dmStock->GetItemStockCount(ItemID, OtherStore, false, QDate()), 15);
    TDateArray dates;
    TIntegerArray counts;
    ASSERT_TRUE(dmStock->GetExpiryDates(ItemID, OtherStore, dates, counts, QDateTime(QDate(2026, 1, 1), QTime())));
    // Only the dated box is listed, as 12 pieces; the 3 pieces without a date do not appear among
    // the expiry dates.
    EXPECT_EQ(counts, (TIntegerArray{12}));
    // With the flag on, the null date selects the pieces that have no expiry. With it off, as
    // above, all 15 are counted.
    EXPECT_EQ(dmStock->GetItemStockCount(ItemID, OtherStore, true, QDate()), 3) << "no expiry stays none";
}

TEST_F(StockApprovalTest, AnActionApprovedOrCancelledOrCancelledInTheDialogStaysAsItIs)
{
    const int applied = record(StockAction::Supply, StockState::Applied, {{PieceID, 1, 2}}, MainStore, 2);
    const int cancelled = record(StockAction::Sale, StockState::Cancelled, {{PieceID, 1, 2}}, MainStore, 2);
    // The prompt is cleared for each action, so the text found belongs to this refusal and not to
    // the one before.
    for (int batch : {applied, cancelled}) {
        prompts->clear();
        EXPECT_EQ(approve(batch, CashID), Outcome::Refused);
        EXPECT_EQ(prompts->lastText(), AlreadyText);
    }
    const int supply = record(StockAction::Supply, StockState::Awaiting, {{PieceID, 1, 2}}, MainStore, 2);
    const int back = record(StockAction::Return, StockState::Awaiting, {{PieceID, 1, 2}}, MainStore, 2);
    const int sale = record(StockAction::Sale, StockState::Preliminary, {{PieceID, 1, 2}}, MainStore, 2);
    // Account 0 makes approve() press Cancel. The dialog must have been shown, otherwise the
    // outcome would say nothing about cancelling in it.
    for (int batch : {supply, back, sale}) {
        Dialog seen;
        EXPECT_EQ(approve(batch, 0, &seen), Outcome::Cancelled);
        EXPECT_TRUE(seen.shown);
    }
    EXPECT_EQ(state(supply), QStringLiteral("0|0|0|0"));
    EXPECT_EQ(state(back), QStringLiteral("0|0|0|0"));
    EXPECT_EQ(state(sale), QStringLiteral("3|0|0|0"));
    expectNothingPosted();
}

TEST_F(StockApprovalTest, OfTwoUsersApprovingTheSameActionOnlyOnePosts)
{
    twoUsersApprove();
}

TEST_F(StockApprovalServerTest, OfTwoUsersApprovingTheSameActionOnlyOnePosts)
{
    twoUsersApprove();
}

TEST_F(StockApprovalTest, AFailureAtAnyStepLeavesNothing)
{
    // inject damages the data after the action was recorded in good order; title is the heading
    // the error dialog must then show.
    struct Case {
        const char* name;
        int action;
        double tax;
        std::function<void()> inject;
        const char* title;
    };
    // The failures hit different steps: the line on account 3, the entry's date, and the copying
    // of rows. In the transfer only the row with count 2 loses its unit. The first row stays
    // valid, so a copy kept from it would show in the counts below.
    const Case cases[] = {
        {"a line refused: the chosen account is a branch", StockAction::Supply, 1,
         [this] { execAll({"update Accounts set AccountType = 2 where AccountID = 3"}); }, "خطأ في إجراء المخزن"},
        {"the period is closed", StockAction::Sale, 0,
         [] { CurrentPostingOptions().OpenDate = QDateTime(QDate(2100, 1, 1), QTime(0, 0)); },
         "خطأ في إجراء المخزن"},
        {"a transfer row's unit is gone", StockAction::Transfer, 0,
         [this] { execAll({"update StockTrans set UnitID = 999 where ItemsCount = 2"}); }, "خطأ في اﻹجراء"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes the previous case's damage, which was committed. Starting with no actions also
        // lets the counts below be exact.
        execAll({"delete from StockTrans", "delete from StockBatches",
                 "update Accounts set AccountType = 1 where AccountID = 3"});
        conn->transaction()->commit();
        CurrentPostingOptions().OpenDate = OpenDate;
        const int batch = record(c.action, StockState::Awaiting, {{PieceID, 1, 2}, {PieceID, 2, 4}}, MainStore, 6,
                                 c.tax,
                                 c.action == StockAction::Transfer ? TdmStock::TransferParam(OtherStore) : QString());
        c.inject();
        conn->transaction()->commit();
        dmData->Commit();
        // The dialog may still be open from the previous case; closed here, its being visible
        // later proves that this approval opened it.
        fmErrorDlg->close();
        EXPECT_EQ(approve(batch, CustomerID), Outcome::Failed);
        EXPECT_TRUE(fmErrorDlg->isVisible());
        EXPECT_EQ(fmErrorDlg->stTitle->text(), QString::fromUtf8(c.title));
        EXPECT_FALSE(fmErrorDlg->meDetail->toPlainText().isEmpty());
        EXPECT_EQ(state(batch).section(QLatin1Char('|'), 0, 0), QStringLiteral("0"));
        // The recorded action and its two rows and nothing more. For the transfer this excludes a
        // target supply left behind by the failed copy.
        EXPECT_EQ(count("StockBatches"), 1);
        EXPECT_EQ(count("StockTrans"), 2);
        expectNothingPosted();
    }
}

// The accounts of an approval's entry are named before its number is drawn
// or the pay-bill dialog asks anything.
TEST_F(StockApprovalTest, AMissingAccountIsNamedBeforeTheEntryNumberIsDrawn)
{
    // gen_id with a step of 0 reads the generator without moving it. Generators are not rolled
    // back, so an equal value before and after shows that no number was drawn, not even one given
    // up again.
    const QString numbers = QStringLiteral("select gen_id(EntryIDGen, 0) from RDB$Database");
    struct Case {
        const char* name;
        int action;
        std::function<void()> cause;
        QString text;
    };
    // The order matters: the sale case comes last, because the check after the loop uses its
    // action, its broken store and the changed role.
    const Case cases[] = {
        {"a supply whose tax account is a branch", StockAction::Supply,
         [this] { execAll({"update Accounts set AccountType = 2 where AccountID = 6"}); },
         QStringLiteral("حساب الضريبة المحدد في إعدادات النظام، صفحة المخازن ليس حساباً موجوداً يقبل القيود")},
        {"a supply recorded with tax but no tax account", StockAction::Supply,
         [this] {
             // Account 0 does not exist, so the foreign key would reject the update below while it
             // is in place.
             dropAccountKeys({"FK_STOCKBATCHES_TAXACCID"});   // an older release's "none"
             execAll({"update StockBatches set TaxAccID = 0"});
         },
         QStringLiteral("لم يُحدد حساب الضريبة في إعدادات النظام، صفحة المخازن")},
        // Such a store is the administrator's alone (below).
        {"a sale whose store's sales account is gone, by the administrator", StockAction::Sale,
         [this] {
             dropAccountKeys({"FK_STOCKS_CREDITACCID"});   // an older database's store
             // The keeper becomes an administrator, since for other users the approval already
             // stops at the store and never gets to name the missing account.
             execAll({"update Stocks set CreditAccID = 77",
                      "update Roles set Functions = 'stk,acc,sysadm' where RoleName = 'keepers'"});
         },
         QStringLiteral("حساب المبيعات المحدد في وحدة المخازن، صفحة إعدادات، إعدادات المخازن، المخزن "
                        "\"المخزن الرئيسي\" ليس حساباً موجوداً يقبل القيود")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Makes account 6 a posting account again and points the stores back to sales account 5,
        // so that each case fails for its own cause only.
        execAll({"delete from StockTrans", "delete from StockBatches",
                 "update Accounts set AccountType = 1 where AccountID = 6", "update Stocks set CreditAccID = 5"});
        conn->transaction()->commit();
        // Recorded with tax while everything is still valid; the cause is applied afterwards, so
        // that the approval and not the recording meets it.
        const int batch = record(c.action, c.action == StockAction::Sale ? StockState::Preliminary : StockState::Awaiting,
                                 {{PieceID, 1, 2}}, MainStore, 2, 1);
        c.cause();
        conn->transaction()->commit();
        dmData->Commit();
        const QString drawn = committed(numbers).value(0);
        Dialog seen;
        prompts->clear();
        EXPECT_EQ(approve(batch, CustomerID, &seen), Outcome::Refused);
        EXPECT_FALSE(seen.shown);
        EXPECT_EQ(prompts->lastText(), c.text);
        EXPECT_EQ(committed(numbers).value(0), drawn);
        EXPECT_EQ(state(batch).section(QLatin1Char('|'), 0, 0),
                  QString::number(c.action == StockAction::Sale ? StockState::Preliminary : StockState::Awaiting));
        expectNothingPosted();
    }

    // Any other user may not use that store: its account may have been a
    // private one. He is told so, and the sale is left as it was.
    execAll({"update Roles set Functions = 'stk,acc' where RoleName = 'keepers'"});
    conn->transaction()->commit();
    dmData->Commit();
    // The sale of the last case is the only action left, still preliminary, and its store still
    // points to the missing account 77. Only the user's rights have changed since.
    const int sale = committed(QStringLiteral("select max(BatchID) from StockBatches")).value(0).toInt();
    const QString drawn = committed(numbers).value(0);
    Dialog seen;
    prompts->clear();
    EXPECT_EQ(approve(sale, CustomerID, &seen), Outcome::Refused);
    EXPECT_FALSE(seen.shown);
    EXPECT_EQ(prompts->lastText(),
              QStringLiteral("هذا المخزن غير متاح لك: أحد حساباته حساب خاص لا يحق لك الاطلاع عليه"));
    EXPECT_EQ(committed(numbers).value(0), drawn);
    EXPECT_EQ(state(sale).section(QLatin1Char('|'), 0, 0), QString::number(StockState::Preliminary));
    expectNothingPosted();
}

// A store whose sales account lies below a branch the keeper may not see is
// not offered, and a sale of it posts nothing: the approval stops at the
// store, and the posting routine itself refuses the line, naming the account.
TEST_F(StockApprovalTest, AStoreOnAnAccountTheKeeperMayNotSeeIsNeitherOfferedNorPostedTo)
{
    // The keeper belongs to group 10 only. Account 80 is private to group 77; account 81 carries
    // no mark of its own, so it is closed to him solely through its parent.
    execAll({"insert into Groups (GroupID, GroupName, EntryAllowed) values (77, 'closed', 1)",
             "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType, IsPrivate, "
             "GroupID) values (80, 0, 'Secret', 1, '8', 2, 1, 77)",
             "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) "
             "values (81, 80, 'Secret sales', 1, '81', 1)"});
    conn->transaction()->commit();
    // Recorded while the store still has its usual sales account; the store is moved to the hidden
    // one afterwards.
    const int batch = record(StockAction::Sale, StockState::Preliminary, {{PieceID, 1, 2}}, MainStore, 2, 1);
    execAll({"update Stocks set CreditAccID = 81"});
    conn->transaction()->commit();
    dmData->Commit();

    QStringList names;
    TStockIDs ids;
    dmStock->FillStocks(names, ids);
    EXPECT_FALSE(ids.contains(MainStore));
    prompts->clear();
    EXPECT_NE(approve(batch, CustomerID), Outcome::Approved);
    expectNothingPosted();
    EXPECT_EQ(state(batch).section(QLatin1Char('|'), 0, 0), QString::number(StockState::Preliminary));

    // Below the store's check, the line itself.
    const int entry = dmData->GetNewEntryID();
    ASSERT_GT(entry, 0);
    // Calls the posting routine directly, without the store check that stops the approval earlier.
    EXPECT_FALSE(dmData->AddTrans(81, entry, 2, QStringLiteral("sale"), 10, 0));
    EXPECT_TRUE(dmData->LastError.contains(QStringLiteral("[81] Secret sales"))) << dmData->LastError.toStdString();
    // Commits what the refused line may have left in the transaction, so that the counts below
    // would show it.
    dmData->Commit();
    expectNothingPosted();
}

TEST_F(StockApprovalTest, AUserWithoutTheStockRightIsRefused)
{
    // Recorded while the keeper is still logged in, so that the approval alone runs under the
    // reader's rights.
    const int supply = record(StockAction::Supply, StockState::Awaiting, {{PieceID, 1, 2}}, MainStore, 2);
    login(601, QStringLiteral("Reader"), QStringLiteral("readers"));
    // Set after the login, so that the supply is one that would post an entry; the missing right
    // is then what stops it.
    fmMain->PricedStock = true;
    fmMain->PurchaseAccountID = PurchasesID;
    Dialog seen;
    EXPECT_EQ(approve(supply, CashID, &seen), Outcome::Refused);
    EXPECT_FALSE(seen.shown);
    EXPECT_EQ(prompts->lastText(), QString::fromUtf8(NoRightText));
    EXPECT_EQ(state(supply), QStringLiteral("0|0|0|0"));
    expectNothingPosted();
}

TEST_F(StockApprovalTest, ThePayBillDialogTakesAnAccountFromThePickerAndNeedsDetails)
{
    fmPayBill->laType->setText(QStringLiteral("الحساب الدائن (مُعطي)"));
    // The dialog is filled by hand here, without an approval behind it, so its own buttons can be
    // tested alone.
    fmPayBill->LoadAccounts(CashID);
    fmPayBill->edDetails->setText(QStringLiteral("فاتورة توريد رقم 1"));
    // Clears the result, so that Accepted at the end can only come from the OK pressed in this
    // test.
    fmPayBill->setResult(0);
    // open() returns at once, unlike the blocking call of an approval, so the test can go on
    // pressing buttons itself.
    fmPayBill->open();

    if (!fmAccountsTree)
        fmAccountsTree = new TfmAccountsTree();
    QString caption;
    // Queued before the click because the picker blocks the click until it is closed. The lambda
    // therefore runs while caption is still in scope, and rejects the picker if Select did not
    // close it.
    QTimer::singleShot(0, fmAccountsTree, [&caption] {
        caption = fmAccountsTree->laTitle->text();
        fmAccountsTree->LocateAccount(SupplierID);
        QTest::mouseClick(fmAccountsTree->bbSelect, Qt::LeftButton);
        if (fmAccountsTree->isVisible())
            fmAccountsTree->reject();
    });
    QTest::mouseClick(fmPayBill->bbSelAcc, Qt::LeftButton);
    // The caption is built from the role label set above, so the picker says which side of the
    // entry is being chosen.
    EXPECT_EQ(caption, QStringLiteral("اختيار الحساب الدائن (مُعطي)"));
    EXPECT_EQ(fmPayBill->AccountIDs.value(fmPayBill->cbAccount->currentIndex()), SupplierID);

    // Without details OK does nothing.
    fmPayBill->edDetails->setText(QStringLiteral("  "));
    QTest::mouseClick(fmPayBill->bbOk, Qt::LeftButton);
    EXPECT_TRUE(fmPayBill->isVisible());
    EXPECT_EQ(fmPayBill->AccountID, -1);
    fmPayBill->edDetails->setText(QStringLiteral("دفعة"));
    QTest::mouseClick(fmPayBill->bbOk, Qt::LeftButton);
    EXPECT_FALSE(fmPayBill->isVisible());
    EXPECT_EQ(fmPayBill->result(), QDialog::Accepted);
    EXPECT_EQ(fmPayBill->AccountID, SupplierID);
}
