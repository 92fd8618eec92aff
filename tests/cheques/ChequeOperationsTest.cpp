// The cheque operations on a real database, driven through the operation
// dialog where the user confirms them: every edge of a cheque's life with the
// exact accounts, dates, titles and history rows of its entry, every guard's
// refusal, two users paying one cheque, the right re-checked by every
// writer, and a failing step that leaves nothing behind.

#include "ChequeFixture.h"

#include "ChequeOperations.h"
#include "FbQuery.h"
#include "JournalList.h"
#include "RightCheck.h"
#include "ScriptedPrompts.h"
#include "TfmAccountsTree.h"
#include "TfmErrorDlg.h"
#include "TVoucher.h"
#include "TfmModifyCheque.h"
#include "THejriDatePicker.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

using namespace ChequeOperations;
using testdb::exec;

// The exact texts that a successful pay, a successful return and a pay without a debit account put
// into the recorded messages. They are compared whole, so a change of wording in the operations
// must be made here too.
const QString PayDone = QStringLiteral("تم إدراج القيد المزدوج للشيك");
const QString ReturnDone = QStringLiteral("تم عكس الشيك");
const QString ChooseDebit = QStringLiteral("لابد من إختيار الحساب المدين");
// Must equal the BankName that the fixture registers, because the titles and lines of the entries
// are composed from that name.
const QString Bank = QStringLiteral("البنك العربي");

// Each test inserts cheques, runs operations on them and reads the result back in two ways.
// lines(), history(), title(), value() and count() go through conn and commit its transaction
// first, so they see what is committed by then. read() goes through the store, which works in the
// data module's transaction; after a test changes rows through conn, dmData->Commit() must come
// before the store is used, or it may still see the old rows.
class ChequeOperationsTest : public ChequeFixture
{
protected:
    // Holds the answers a test queues and records the messages and questions shown. An answer has
    // to be queued before the call that asks for it.
    ScopedScriptedPrompts prompts;

    // The dialogs come after the base set-up, which opens the database, connects the data module
    // and logs the clerk in. Both are kept in globals, through which confirm() and chooseAccount()
    // reach them.
    void SetUp() override
    {
        ChequeFixture::SetUp();
        fmModifyCheque = new TfmModifyCheque();
        fmAccountsTree = new TfmAccountsTree();
    }

    void TearDown() override
    {
        // The dialogs go before the base tears down the store and the connections they were built
        // on. The globals are cleared so that a later test cannot reach a deleted dialog.
        delete fmAccountsTree;
        fmAccountsTree = nullptr;
        delete fmModifyCheque;
        fmModifyCheque = nullptr;
        ChequeFixture::TearDown();
    }

    // Prepares the dialog as the window's handler does, lets Fill set its
    // controls, presses "إتمام العملية". True when it closed with OK.
    bool confirm(int chequeID, int operation, const std::function<void(TfmModifyCheque*)>& fill = {})
    {
        TfmModifyCheque* d = fmModifyCheque;
        if (!d->ShowOperation(chequeID, operation, OperationCaption(operation), QColor(Qt::green))) {
            ADD_FAILURE() << "dialog not prepared";
            return false;
        }
        // One dialog object serves all calls of a test, so an Accepted left from an earlier run
        // must not count for this one.
        d->setResult(0);
        // open() returns at once, unlike exec(), so fill and the click on the button can run in
        // plain sequence below.
        d->open();
        if (fill)
            fill(d);
        QTest::mouseClick(d->bbOk, Qt::LeftButton);
        // Success needs both the hidden window and the Accepted result, because a refusal can
        // leave the dialog on screen for the user to correct the input. In that case it is closed
        // here, so the next confirm() starts from a hidden dialog.
        const bool accepted = !d->isVisible() && d->result() == QDialog::Accepted;
        if (d->isVisible())
            d->reject();
        return accepted;
    }

    // Chooses an account in the shared picker through the dialog's button.
    static void chooseAccount(TfmModifyCheque* d, int accountID)
    {
        // Queued before the click, since the click does not return until the picker is closed; the
        // timer fires inside the picker's own event loop and makes the choice there.
        QTimer::singleShot(0, [accountID] {
            fmAccountsTree->LocateAccount(accountID);
            QTest::mouseClick(fmAccountsTree->bbSelect, Qt::LeftButton);
            // If the picker did not take the account it is still open, and without this reject the
            // click below would not return and the test would hang.
            if (fmAccountsTree->isVisible())
                fmAccountsTree->reject();
        });
        QTest::mouseClick(d->bbSelectAccount, Qt::LeftButton);
    }

    // Uses EXPECT because ASSERT needs a function returning void. If the cheque cannot be read the
    // test is marked as failed and the caller gets a default TChequeInfo.
    TChequeInfo read(int chequeID)
    {
        TChequeInfo info;
        EXPECT_TRUE(store->GetCheque(chequeID, info));
        return info;
    }

    // The last history row's entry.
    int lastEntry(int chequeID)
    {
        // The highest TransID is the newest step. The result is 0 when that step posted no entry,
        // as when a local cheque is returned.
        return value(QStringLiteral("select first 1 EntryID from ChequeTrans where ChequeID = :C order by TransID desc"),
                     {{QStringLiteral("C"), chequeID}})
            .toInt();
    }

    // The title row of an entry as "title|type|value|group|date", or an empty string when the
    // entry has no title. Tests cut single fields out with section(), so the column order matters.
    QString title(int entryID)
    {
        conn->transaction()->commit();
        const QStringList r = testdb::rows(conn, QStringLiteral("select Title, TransType, TransValue, GroupID, "
                                                                "cast(TransTime as date) from TransTitles where EntryID = :E"),
                                           {{QStringLiteral("E"), entryID}});
        return r.value(0);
    }

    // The table name is joined into the statement because SQL parameters cannot stand for
    // identifiers; pass only fixed names.
    int count(const QString& table)
    {
        return value(QStringLiteral("select count(*) from ") + table).toInt();
    }

    // Empty when nothing was shown. Messages pile up over a test, so where successive steps expect
    // the same text, clear the prompts between them or an old message could satisfy the check.
    QString lastMessage() { return prompts->messages().empty() ? QString() : prompts->messages().back().text; }
};

} // namespace

// Calls the refusal functions directly on cheques built in memory. An empty string means allowed.
// The clock is passed in as a fixed moment, so the results do not depend on the day the test runs.
TEST_F(ChequeOperationsTest, GuardsRefuseWithTheirTexts)
{
    const QDateTime now(QDate(2030, 6, 10), QTime(15, 0));
    TChequeInfo waiting;
    waiting.StateID = 1;
    // Due at midnight of the same day as now, which makes the due day itself the first day on
    // which the cheque may be paid or returned.
    waiting.ChequeDate = QDateTime(QDate(2030, 6, 10), QTime(0, 0));
    waiting.UserID = ClerkID;
    // One hour old, inside the two hours given to ReverseRefusal below; cashedLate is three hours
    // old and falls outside them.
    waiting.UpdatedTime = now.addSecs(-3600);
    TChequeInfo tomorrow = waiting;
    tomorrow.ChequeDate = tomorrow.ChequeDate.addDays(1);
    TChequeInfo cashed = waiting;
    cashed.StateID = 2;
    TChequeInfo cashedLate = cashed;
    cashedLate.UpdatedTime = now.addSecs(-3 * 3600);

    EXPECT_EQ(PayRefusal(waiting, now), QString());
    EXPECT_EQ(PayRefusal(tomorrow, now), QStringLiteral("هذا الشيك لايمكن صرفه، حيث أن وقت الصرف لم يحن بعد"));
    EXPECT_EQ(ReturnRefusal(waiting, now.date()), QString());
    EXPECT_EQ(ReturnRefusal(tomorrow, now.date()),
              QStringLiteral("هذا الشيك لايمكن تحويله إلى شيك مرتد، حيث أن وقت الصرف لم يحن بعد"));
    EXPECT_EQ(WithdrawRefusal(tomorrow), QString());   // no date rule
    EXPECT_EQ(DelayRefusal(tomorrow), QString());
    EXPECT_EQ(ReverseRefusal(cashed, now, 2), QString());
    EXPECT_EQ(ReverseRefusal(cashedLate, now, 2), QStringLiteral("لا يمكن عكس شيك مضى عليه أكثر من 2 ساعة"));
    EXPECT_EQ(ReverseRefusal(waiting, now, 2), QStringLiteral("يُمكن فقط عكس الشيك الذي تم صرفه"));

    // Returned, withdrawn and reversed cheques are final.
    for (int state : {3, 4, 5}) {
        SCOPED_TRACE(state);
        // Everything but the state stays as in the waiting cheque, which is due, recent and the
        // clerk's own, so the state alone causes the refusals.
        TChequeInfo final = waiting;
        final.StateID = state;
        EXPECT_EQ(PayRefusal(final, now), QStringLiteral("هذا الشيك لايمكن صرفه"));
        EXPECT_EQ(ReturnRefusal(final, now.date()), QStringLiteral("هذا الشيك لايمكن تحويله إلى شيك مرتد"));
        EXPECT_EQ(WithdrawRefusal(final), QStringLiteral("هذا الشيك لايمكن سحبه"));
        EXPECT_EQ(DelayRefusal(final), QStringLiteral("هذا الشيك لايمكن تأجيله، فقط يمكن تأجيل الشيك في وضع اﻹنتظار"));
        EXPECT_EQ(ReverseRefusal(final, now, 2), QStringLiteral("يُمكن فقط عكس الشيك الذي تم صرفه"));
        EXPECT_FALSE(DeleteRefusal(final, ClerkID, now).isEmpty());
    }

    // Delete: the author, within 24 hours, waiting or cashed.
    EXPECT_EQ(DeleteRefusal(waiting, ClerkID, now), QString());
    // UpdatedTime is one hour before now, so adding 22 hours makes the cheque 23 hours old, still
    // inside the day. The next line adds 24 hours, which makes it 25 hours old and refused.
    EXPECT_EQ(DeleteRefusal(cashed, ClerkID, now.addSecs(22 * 3600)), QString());
    EXPECT_FALSE(DeleteRefusal(cashed, ClerkID, now.addSecs(24 * 3600)).isEmpty());
    EXPECT_FALSE(DeleteRefusal(waiting, OtherID, now).isEmpty());
}

TEST_F(ChequeOperationsTest, PayingAnOutgoingChequeMovesItToTheBankAndReversingUndoesIt)
{
    const int id = insert(TChequeDirection::cdOutgoing, 1000, 123);
    ASSERT_TRUE(confirm(id, ChequeOperation::Pay));
    EXPECT_EQ(lastMessage(), PayDone);

    const int pay = lastEntry(id);
    const QString text = QStringLiteral("صرف شيك: ") + Bank + QStringLiteral(", #123, 456,rent");
    // The insertion credited account 3 with 1000. Paying debits 3 by the same amount, which clears
    // it, and credits the bank's account 2.
    EXPECT_EQ(lines(pay), (QStringList{QStringLiteral("3|1000|0|%1|2|%2").arg(date(today()), text),
                                       QStringLiteral("2|0|1000|%1|2|%2").arg(date(today()), text)}));
    EXPECT_EQ(title(pay), QStringLiteral("%1|2|1000|10|%2").arg(text, date(QDateTime::currentDateTime())));
    TChequeInfo info = read(id);
    EXPECT_EQ(info.StateID, 2);
    // The payment also changes the cheque row: its credit side moves from the outgoing-cheques
    // account 3 to the bank's account 2, while the payee stays on the debit side.
    EXPECT_EQ(info.CreditAccID, BankAcc);
    EXPECT_EQ(info.DebitAccID, Supplier);

    // Within the allowed hours the cashing is reversed: bank debited, payee credited.
    prompts->answerQuestion(true);
    ASSERT_EQ(ReverseCheque(nullptr, *store, id), Handled::Written);
    EXPECT_EQ(lastMessage(), QStringLiteral("تم عكس القيد المزدوج للشيك"));
    const int reverse = lastEntry(id);
    const QString reverseText = QStringLiteral("عكس شيك: rent");
    // The cheque's present sides are swapped: the supplier, debited at insertion, is credited, and
    // the bank, credited by the payment, is debited. Account 3 needs no line, since insertion and
    // payment already cancel out there. Over the three entries accounts 2, 3 and 5 each come to
    // zero.
    EXPECT_EQ(lines(reverse), (QStringList{QStringLiteral("5|0|1000|%1|2|%2").arg(date(QDateTime::currentDateTime()), reverseText),
                                           QStringLiteral("2|1000|0|%1|2|%2").arg(date(QDateTime::currentDateTime()), reverseText)}));
    // The reversal belongs to the cheque's group, as its other entries: the
    // journal of the user who posted them lists all three.
    EXPECT_EQ(title(reverse).section(QLatin1Char('|'), 0, 3), QStringLiteral("%1|2|1000|10").arg(reverseText));
    const QList<int> journal = JournalEntryIDs();
    // pay - 1 is the insertion entry. This holds because entry numbers follow each other and
    // nothing else is posted between the insertion and the payment.
    for (int entry : {pay - 1, pay, reverse})
        EXPECT_TRUE(journal.contains(entry)) << entry;
    EXPECT_EQ(read(id).StateID, 5);
    // The insertion row has no details, the payment row repeats the cheque's and the reversal row
    // puts its own prefix before them. Each row points to the entry posted in that step.
    EXPECT_EQ(history(id), (QStringList{QStringLiteral("1|%1||%2").arg(date(today())).arg(pay - 1),
                                        QStringLiteral("2|%1|rent|%2").arg(date(today())).arg(pay),
                                        QStringLiteral("5|%1|عكس الشيك:rent|%2").arg(date(today())).arg(reverse)}));
    // Net effect: the ledger is back to the insertion entry alone.
    EXPECT_EQ(value(QStringLiteral("select sum(Debit) - sum(Credit) from Trans where AccountID = 2")).toDouble(), 0);

    // A reversed cheque is final.
    for (int op : {ChequeOperation::Pay, ChequeOperation::Return, ChequeOperation::Withdraw, ChequeOperation::Delay})
        EXPECT_FALSE(confirm(id, op)) << op;
    // Delay is the last operation in the loop, so only its text is checked here. The count below
    // shows that none of the four refused attempts added a history row.
    EXPECT_EQ(lastMessage(), QStringLiteral("هذا الشيك لايمكن تأجيله، فقط يمكن تأجيل الشيك في وضع اﻹنتظار"));
    EXPECT_EQ(history(id).size(), 3);
}

TEST_F(ChequeOperationsTest, PayingIncomingAndLocalChequesDebitsTheBankOrTheChosenAccount)
{
    // Incoming, not received elsewhere: the bank's account takes it.
    const int incoming = insert(TChequeDirection::cdIncoming, 250.5, 9, today(), QStringLiteral("sale"));
    ASSERT_TRUE(confirm(incoming, ChequeOperation::Pay, [](TfmModifyCheque* d) {
        // isVisibleTo(d) asks whether the control would show within the dialog, regardless of
        // whether the dialog itself is on screen.
        EXPECT_TRUE(d->cxCash->isVisibleTo(d));
        EXPECT_FALSE(d->cxCash->isChecked());
        EXPECT_FALSE(d->bbSelectAccount->isVisibleTo(d));
    }));
    // The pattern cuts off the last field, the details, and leaves account, debit, credit, date
    // and type to compare. The insertion had debited account 4, so the payment credits it and
    // debits the bank.
    EXPECT_EQ(lines(lastEntry(incoming)).replaceInStrings(QRegularExpression(QStringLiteral("\\|[^|]*$")), QString()),
              (QStringList{QStringLiteral("2|250.5|0|%1|2").arg(date(today())),
                           QStringLiteral("4|0|250.5|%1|2").arg(date(today()))}));
    EXPECT_EQ(read(incoming).DebitAccID, BankAcc);

    // Incoming received in the cash box.
    const int received = insert(TChequeDirection::cdIncoming, 40, 10);
    // Ticking the box without choosing an account is refused, and the cheque stays payable: the
    // next attempt on the same cheque succeeds.
    EXPECT_FALSE(confirm(received, ChequeOperation::Pay, [](TfmModifyCheque* d) { d->cxCash->setChecked(true); }));
    EXPECT_EQ(lastMessage(), ChooseDebit);
    ASSERT_TRUE(confirm(received, ChequeOperation::Pay, [](TfmModifyCheque* d) {
        // The tick comes first, because the button that opens the picker is offered only while the
        // box is ticked.
        d->cxCash->setChecked(true);
        chooseAccount(d, Cash);
    }));
    EXPECT_EQ(lines(lastEntry(received)).value(0).section(QLatin1Char('|'), 0, 1), QStringLiteral("7|40"));
    EXPECT_EQ(read(received).DebitAccID, Cash);

    // Local: refused until an account is chosen; then X debited, bank credited.
    const int local = insert(TChequeDirection::cdLocalOutgoing, 75, 11);
    EXPECT_FALSE(confirm(local, ChequeOperation::Pay, [](TfmModifyCheque* d) {
        EXPECT_TRUE(d->cxCash->isChecked());
        EXPECT_TRUE(d->bbSelectAccount->isVisibleTo(d));
    }));
    EXPECT_EQ(lastMessage(), ChooseDebit);
    // The refusal must leave the cheque waiting, with the insertion as its only history row.
    EXPECT_EQ(read(local).StateID, 1);
    EXPECT_EQ(history(local).size(), 1);
    ASSERT_TRUE(confirm(local, ChequeOperation::Pay, [](TfmModifyCheque* d) { chooseAccount(d, Supplier); }));
    // Inserting a local cheque posted nothing, so both sides are posted now: 75 debited to the
    // chosen supplier and 75 credited to the bank, which was the credit account from the start.
    EXPECT_EQ(lines(lastEntry(local)).replaceInStrings(QRegularExpression(QStringLiteral("\\|[^|]*$")), QString()),
              (QStringList{QStringLiteral("5|75|0|%1|2").arg(date(today())),
                           QStringLiteral("2|0|75|%1|2").arg(date(today()))}));
    const TChequeInfo info = read(local);
    EXPECT_EQ(info.DebitAccID, Supplier);
    EXPECT_EQ(info.CreditAccID, BankAcc);
}

TEST_F(ChequeOperationsTest, ReturnAndWithdrawUndoTheInsertionEntry)
{
    const int outgoing = insert(TChequeDirection::cdOutgoing, 60, 20);
    // Ten days back passes both limits on past dates: the 31 days of DaysLimit and the open date
    // of 2020 set by the fixture.
    const QDate earlier = QDate::currentDate().addDays(-10);
    ASSERT_TRUE(confirm(outgoing, ChequeOperation::Return, [&](TfmModifyCheque* d) {
        d->rbOld->setChecked(true);
        d->deOldDate->SetDate(earlier);
        d->edDetails->setText(QStringLiteral("bounced"));
    }));
    EXPECT_EQ(lastMessage(), ReturnDone);
    const int entry = lastEntry(outgoing);
    const QString text = QStringLiteral("عكس شيك: ") + Bank + QStringLiteral(", #20, 456,bounced");
    const QString day = earlier.toString(Qt::ISODate);
    // The mirror of the insertion, which debited the supplier 5 and credited account 3 by 60. Both
    // lines, the title and the history row carry the chosen past date and not today's.
    EXPECT_EQ(lines(entry), (QStringList{QStringLiteral("5|0|60|%1|2|%2").arg(day, text),
                                         QStringLiteral("3|60|0|%1|2|%2").arg(day, text)}));
    EXPECT_EQ(title(entry), QStringLiteral("%1|2|60|10|%2").arg(text, day));
    EXPECT_EQ(history(outgoing).value(1), QStringLiteral("3|%1|bounced|%2").arg(day).arg(entry));
    EXPECT_EQ(read(outgoing).StateID, 3);
    // Details typed into the dialog replace those of the cheque itself, besides entering the text
    // of the entry.
    EXPECT_EQ(read(outgoing).Details, QStringLiteral("bounced"));

    const int incoming = insert(TChequeDirection::cdIncoming, 30, 21);
    ASSERT_TRUE(confirm(incoming, ChequeOperation::Withdraw));
    // The pattern removes the last three fields, date, type and details, so only account, debit
    // and credit are compared. The insertion had debited 4 and credited 6.
    EXPECT_EQ(lines(lastEntry(incoming)).replaceInStrings(QRegularExpression(QStringLiteral("\\|[^|]*\\|[^|]*\\|[^|]*$")), QString()),
              (QStringList{QStringLiteral("4|0|30"), QStringLiteral("6|30|0")}));
    EXPECT_EQ(read(incoming).StateID, 4);

    // A local cheque's return posts nothing.
    const int local = insert(TChequeDirection::cdLocalOutgoing, 15, 22);
    // From here to the end of the test this number hides the helper lines(), so the posted lines
    // are compared by count alone.
    const int lines = count(QStringLiteral("Trans"));
    ASSERT_TRUE(confirm(local, ChequeOperation::Return));
    // The trailing 0 stands for no entry: the return is recorded in the history although the
    // ledger is untouched.
    EXPECT_EQ(history(local).value(1), QStringLiteral("3|%1|rent|0").arg(date(today())));
    EXPECT_EQ(count(QStringLiteral("Trans")), lines);
    EXPECT_EQ(read(local).StateID, 3);
}

TEST_F(ChequeOperationsTest, DelayMovesTheDueDateAndDatesAreBounded)
{
    const int id = insert(TChequeDirection::cdOutgoing, 10, 30);
    const QDate later = QDate::currentDate().addDays(20);
    ASSERT_TRUE(confirm(id, ChequeOperation::Delay, [&](TfmModifyCheque* d) {
        EXPECT_TRUE(d->deDelay->isVisibleTo(d));
        d->deDelay->SetDate(later);
    }));
    // The history kind is not the same thing as the cheque's state: a delay is written as kind 10,
    // while the cheque itself stays in state 1 as checked below. The row carries the day of the
    // operation, and the new due date goes to the cheque.
    EXPECT_EQ(history(id).value(1), QStringLiteral("10|%1|rent|0").arg(date(today())));
    EXPECT_EQ(value(QStringLiteral("select cast(ChequeDate as date) from Cheques where ChequeID = :C"),
                    {{QStringLiteral("C"), id}})
                  .toDate(),
              later);
    EXPECT_EQ(read(id).StateID, 1);

    // Not due yet: neither paid nor returned.
    EXPECT_FALSE(confirm(id, ChequeOperation::Pay));
    EXPECT_EQ(lastMessage(), QStringLiteral("هذا الشيك لايمكن صرفه، حيث أن وقت الصرف لم يحن بعد"));
    EXPECT_FALSE(confirm(id, ChequeOperation::Return));
    EXPECT_EQ(lastMessage(), QStringLiteral("هذا الشيك لايمكن تحويله إلى شيك مرتد، حيث أن وقت الصرف لم يحن بعد"));

    // 40 days back is beyond DaysLimit 31; with DaysLimit 0 even today's date is.
    const int due = insert(TChequeDirection::cdOutgoing, 10, 31);
    EXPECT_FALSE(confirm(due, ChequeOperation::Withdraw, [](TfmModifyCheque* d) {
        d->rbOld->setChecked(true);
        EXPECT_TRUE(d->deOldDate->isVisibleTo(d));
        d->deOldDate->SetDate(QDate::currentDate().addDays(-40));
    }));
    EXPECT_EQ(lastMessage(), QStringLiteral("لا يُمكن إختيار تاريخ أقدم من 31 يوم"));
    // Needs no restoring, because the login in each SetUp sets the limit back to 31.
    fmMain->DaysLimit = 0;
    EXPECT_FALSE(confirm(due, ChequeOperation::Withdraw, [](TfmModifyCheque* d) { d->rbOld->setChecked(true); }));
    EXPECT_EQ(lastMessage(), QStringLiteral("لا يُمكن إختيار تاريخ أقدم من 0 يوم"));
    EXPECT_EQ(history(due).size(), 1);
}

TEST_F(ChequeOperationsTest, AFailingStepLeavesNothing)
{
    // Within DaysLimit but before the open date: the first line is refused.
    const int id = insert(TChequeDirection::cdOutgoing, 10, 40);
    // The return is dated ten days back and the books open five days back. The date thus passes
    // the DaysLimit check of 31 days and fails only when the entry is being posted, which is the
    // case wanted here.
    CurrentPostingOptions().OpenDate = today().addDays(-5);
    const int titles = count(QStringLiteral("TransTitles"));
    EXPECT_FALSE(confirm(id, ChequeOperation::Return, [](TfmModifyCheque* d) {
        d->rbOld->setChecked(true);
        d->deOldDate->SetDate(QDate::currentDate().addDays(-10));
    }));
    // One error dialog: the title the step's failure gives, the data
    // module's error first in its detail.
    EXPECT_TRUE(fmErrorDlg->isVisible());
    EXPECT_EQ(fmErrorDlg->stTitle->text(), QStringLiteral("خطأ أثناء عكس الشيك"));
    EXPECT_TRUE(fmErrorDlg->meDetail->toPlainText().startsWith(QStringLiteral("المعاملات في هذا التاريخ مغلقة")));
    // Ends the data module's transaction before the checks. Had the failed step left anything
    // pending, this commit would make it permanent and the counts below would show it.
    dmData->Commit();
    EXPECT_EQ(read(id).StateID, 1);
    EXPECT_EQ(history(id).size(), 1);
    EXPECT_EQ(count(QStringLiteral("TransTitles")), titles);

    // Composed texts that would not fit the lines are refused before writing.
    EXPECT_FALSE(confirm(id, ChequeOperation::Pay, [](TfmModifyCheque* d) {
        // 195 characters are entered, but the line's text also carries the operation, the bank,
        // the cheque number and the account number. That prefix is 32 characters here, so the
        // composed text reaches 227.
        d->edDetails->setText(QString(195, QLatin1Char('x')));
    }));
    EXPECT_TRUE(lastMessage().contains(QStringLiteral("أطول من المسموح")));
    EXPECT_EQ(history(id).size(), 1);
}

TEST_F(ChequeOperationsTest, TwoConnectionsPayingOneChequePostOnce)
{
    const int id = insert(TChequeDirection::cdOutgoing, 100, 50);
    // Kept so that the global can be put back once the second module has had its turn.
    TdmData* first = dmData;
    auto second = std::make_unique<TdmData>();
    connectMain(second.get());
    TCheque secondStore(second->IBConnection1, second->SQLTransaction1);

    Request pay;
    pay.ChequeID = id;
    pay.Operation = ChequeOperation::Pay;

    // The second user's snapshot starts while the cheque still waits.
    TChequeInfo seen;
    // This read opens the second user's transaction, and it is left open on purpose: his view
    // still shows a waiting cheque after the first user has paid it.
    ASSERT_TRUE(secondStore.GetCheque(id, seen));
    EXPECT_EQ(PayRefusal(seen, QDateTime::currentDateTime()), QString());

    ASSERT_TRUE(Apply(*store, pay).done());
    // The global data module is switched together with the store, so that the operation runs
    // wholly on the second user's connection.
    dmData = second.get();
    const Outcome late = Apply(secondStore, pay);
    // Only the failure is required, not its kind: the old view still shows a waiting cheque, so
    // this attempt need not end in the plain refusal that the fresh one gets.
    EXPECT_FALSE(late.done());

    // A third try after a fresh start sees the cashed cheque and is refused.
    second->Commit();
    const Outcome fresh = Apply(secondStore, pay);
    EXPECT_EQ(fresh.kind, Outcome::Kind::Refused);
    EXPECT_EQ(fresh.Message, QStringLiteral("هذا الشيك لايمكن صرفه"));
    // Must come before second is destroyed, or the global would point to a deleted module. Only
    // EXPECT checks stand between the switch and this line, so a failed check cannot skip it.
    dmData = first;
    // The store's query is closed while its connection still exists; secondStore and second are
    // destroyed at the end of the test.
    secondStore.Query->close();

    // One payment row in the history and, below, one payment title in the ledger show that neither
    // late attempt wrote anything.
    EXPECT_EQ(value(QStringLiteral("select count(*) from ChequeTrans where ChequeID = :C and StateID = 2"),
                    {{QStringLiteral("C"), id}})
                  .toInt(),
              1);
    EXPECT_EQ(value(QStringLiteral("select count(*) from TransTitles where Title starting with 'صرف شيك'")).toInt(), 1);
}

TEST_F(ChequeOperationsTest, EveryWriterRefusesAUserWithoutTheRight)
{
    const int waiting = insert(TChequeDirection::cdOutgoing, 10, 60);
    const int cashed = insert(TChequeDirection::cdOutgoing, 10, 61);
    ASSERT_TRUE(confirm(cashed, ChequeOperation::Pay));
    conn->transaction()->commit();
    login(ReaderID, QStringLiteral("Reader"), QStringLiteral("reader"));
    // Makes the reader the author of both cheques. Otherwise the deletion could be refused for
    // belonging to another user, and the missing right would not be what is tested.
    exec(conn, QStringLiteral("update Cheques set UserID = 502"));
    conn->transaction()->commit();
    dmData->Commit();
    const int rows = count(QStringLiteral("ChequeTrans"));

    const QString noRight = QString::fromUtf8(NoRightText);
    for (int op : {ChequeOperation::Pay, ChequeOperation::Return, ChequeOperation::Withdraw, ChequeOperation::Delay}) {
        SCOPED_TRACE(op);
        // All four operations expect the same text, so a message left from the previous round
        // would hide a missing one.
        prompts->clear();
        EXPECT_FALSE(confirm(waiting, op));
        EXPECT_EQ(lastMessage(), noRight);
    }
    // Reversing gets the cashed cheque, the other two the waiting one. Each call would be allowed
    // by the state, the date and the author, which leaves the right as the reason to refuse.
    const Outcome reverse = Reverse(*store, cashed);
    const Outcome remove = Delete(*store, waiting);
    const Outcome details = ChangeDetails(*store, waiting, QStringLiteral("new"));
    for (const Outcome& o : {reverse, remove, details}) {
        EXPECT_EQ(o.kind, Outcome::Kind::Refused);
        EXPECT_EQ(o.Message, noRight);
    }
    EXPECT_EQ(count(QStringLiteral("ChequeTrans")), rows);
    EXPECT_EQ(read(waiting).Details, QStringLiteral("rent"));
    EXPECT_EQ(count(QStringLiteral("Cheques")), 2);
}

TEST_F(ChequeOperationsTest, DeleteRemovesEntriesHistoryAndLinksOfItsOwnRecentCheques)
{
    const int id = insert(TChequeDirection::cdOutgoing, 10, 70);
    ASSERT_TRUE(confirm(id, ChequeOperation::Pay));
    ASSERT_TRUE(Reverse(*store, id).done());
    exec(conn, QStringLiteral("insert into Documents (DocumentID, Title, FileName) values (1, 'scan', 'a.png')"));
    exec(conn, QStringLiteral("insert into ChequeDocuments (ChequeID, DocumentID) values (:C, 1)"), {{QStringLiteral("C"), id}});
    conn->transaction()->commit();
    dmData->Commit();

    // Reversed: final, not deleted.
    prompts->clear();
    prompts->answerQuestion(true);
    // The question is asked and answered with yes, but the deletion is then refused. Ran reports
    // that, as opposed to Written, which the successful deletion below returns.
    EXPECT_EQ(DeleteCheque(nullptr, *store, id), Handled::Ran);
    EXPECT_EQ(prompts->recorded().front().caption, QStringLiteral("حذف شيك"));
    EXPECT_EQ(prompts->recorded().front().text, QStringLiteral("هل تريد حذف الشيك رقم: 70 مع القيود"));

    // Sets the state back to cashed directly in the table, so that the cheque can be deleted while
    // its insertion, payment and reversal entries all still exist.
    exec(conn, QStringLiteral("update Cheques set StateID = 2 where ChequeID = :C"), {{QStringLiteral("C"), id}});
    conn->transaction()->commit();
    dmData->Commit();
    prompts->answerQuestion(true);
    ASSERT_EQ(DeleteCheque(nullptr, *store, id), Handled::Written);
    // This was the only cheque in the database, so empty tables mean that all three entries, their
    // titles and the history went with it.
    EXPECT_EQ(count(QStringLiteral("Trans")), 0);
    EXPECT_EQ(count(QStringLiteral("TransTitles")), 0);
    EXPECT_EQ(count(QStringLiteral("ChequeTrans")), 0);
    EXPECT_EQ(count(QStringLiteral("Cheques")), 0);
    EXPECT_EQ(count(QStringLiteral("ChequeDocuments")), 0);
    EXPECT_EQ(count(QStringLiteral("Documents")), 1);   // the document stays

    // Another user's cheque, or one older than a day, stays.
    const int old = insert(TChequeDirection::cdOutgoing, 10, 71);
    conn->transaction()->commit();   // a snapshot that sees the new cheque
    // Has no condition because only one cheque is left at this point. 25 hours puts it just past
    // the 24-hour limit.
    exec(conn, QStringLiteral("update Cheques set UpdatedTime = dateadd(-25 hour to current_timestamp)"));
    conn->transaction()->commit();
    dmData->Commit();
    EXPECT_EQ(Delete(*store, old).kind, Outcome::Kind::Refused);
    login(OtherID, QStringLiteral("Other"), QStringLiteral("teller"));
    // Inserted under the other clerk's login and then tried by the first one. The cheque is recent
    // and waiting, so only its author stands in the way.
    const int mine = insert(TChequeDirection::cdOutgoing, 10, 72);
    login(ClerkID, QStringLiteral("Clerk"), QStringLiteral("teller"));
    EXPECT_EQ(Delete(*store, mine).kind, Outcome::Kind::Refused);
    EXPECT_EQ(count(QStringLiteral("Cheques")), 2);

    // Withdrawing a local cheque asks the delete question and deletes it.
    const int local = insert(TChequeDirection::cdLocalOutgoing, 5, 73);
    prompts->clear();
    prompts->answerQuestion(true);
    ASSERT_EQ(WithdrawCheque(nullptr, *store, local), Handled::Written);
    EXPECT_EQ(prompts->recorded().front().text, QStringLiteral("هل تريد حذف الشيك رقم: 73 مع القيود"));
    // The two are the old cheque and the other clerk's cheque, both refused above; the local one
    // is gone.
    EXPECT_EQ(count(QStringLiteral("Cheques")), 2);
}

TEST_F(ChequeOperationsTest, ChangingDetailsRewritesOnlyTheInsertionEntry)
{
    // Filled by insert() with the number of the insertion entry, which must be told apart from the
    // payment entry.
    int insertion = 0;
    const int id = insert(TChequeDirection::cdOutgoing, 10, 80, today(), QStringLiteral("rent"), &insertion);
    ASSERT_TRUE(confirm(id, ChequeOperation::Pay));
    const int pay = lastEntry(id);
    ASSERT_TRUE(ChangeDetails(*store, id, QStringLiteral("office rent")).done());
    EXPECT_EQ(title(insertion).section(QLatin1Char('|'), 0, 0), QStringLiteral("office rent"));
    // section() from field 5 to the end returns the whole details, even if they contained the
    // separator.
    EXPECT_EQ(lines(insertion).value(0).section(QLatin1Char('|'), 5), QStringLiteral("office rent"));
    EXPECT_TRUE(title(pay).startsWith(QStringLiteral("صرف شيك: ")));
    EXPECT_EQ(read(id).Details, QStringLiteral("office rent"));

    // A local cheque has no insertion entry: only its Details change, committed.
    const int local = insert(TChequeDirection::cdLocalOutgoing, 10, 81);
    const int titles = count(QStringLiteral("TransTitles"));
    ASSERT_TRUE(ChangeDetails(*store, local, QStringLiteral("petty")).done());
    // Read through conn after its commit, so the new text is seen only if ChangeDetails committed
    // it itself.
    EXPECT_EQ(value(QStringLiteral("select Details from Cheques where ChequeID = :C"), {{QStringLiteral("C"), local}})
                  .toString(),
              QStringLiteral("petty"));
    EXPECT_EQ(count(QStringLiteral("TransTitles")), titles);
}

TEST_F(ChequeOperationsTest, TheDialogShowsTheChequeAndOffersTheAccountOnlyWhereAPayNeedsIt)
{
    // Details that look like markup show that the dialog displays them literally; the label is
    // required to be in plain text format below.
    const int incoming = insert(TChequeDirection::cdIncoming, 250.5, 9, today(), QStringLiteral("<b>sale</b>"));
    TfmModifyCheque* d = fmModifyCheque;
    ASSERT_TRUE(d->ShowOperation(incoming, ChequeOperation::Pay, OperationCaption(ChequeOperation::Pay), Qt::darkGreen));
    d->open();
    EXPECT_EQ(d->laOperation->text(), QStringLiteral("صرف شيك"));
    EXPECT_EQ(d->laDirection->text(), QStringLiteral("شيك وارد"));
    EXPECT_EQ(d->laAccountTitle->text(), QStringLiteral("حساب البنك (آخذ)"));
    EXPECT_EQ(d->edBankAccount->text(), QStringLiteral("[12] Bank"));
    EXPECT_EQ(d->laBank->text(), Bank);
    EXPECT_EQ(d->laChequeNo->text(), QStringLiteral("9"));
    // 250.5 is shown with two decimals and the unit, following the Precision "2" and CurrencyUnit
    // "JD" set at login.
    EXPECT_EQ(d->laChequeValue->text(), QStringLiteral("250.50 JD"));
    EXPECT_EQ(d->laChequeDetails->textFormat(), Qt::PlainText);
    EXPECT_EQ(d->edDetails->text(), QStringLiteral("<b>sale</b>"));
    // isVisible() is true only for a control whose window is on screen, so these checks depend on
    // the open() above.
    EXPECT_FALSE(d->deOldDate->isVisible());
    EXPECT_FALSE(d->deDelay->isVisible());
    EXPECT_TRUE(d->cxCash->isVisible());
    EXPECT_FALSE(d->bbSelectAccount->isVisible());
    d->cxCash->setChecked(true);
    EXPECT_TRUE(d->bbSelectAccount->isVisible());
    d->reject();

    // Returning shows no account choice; a local pay starts with it, in red.
    ASSERT_TRUE(d->ShowOperation(incoming, ChequeOperation::Return, OperationCaption(ChequeOperation::Return), Qt::red));
    d->open();
    // The same dialog showed the ticked box a moment ago for a payment, so preparing it for a
    // return must hide the box again.
    EXPECT_FALSE(d->cxCash->isVisible());
    d->reject();
    const int local = insert(TChequeDirection::cdLocalOutgoing, 5, 10);
    ASSERT_TRUE(d->ShowOperation(local, ChequeOperation::Pay, OperationCaption(ChequeOperation::Pay), Qt::darkGreen));
    d->open();
    EXPECT_EQ(d->laAccountTitle->text(), QStringLiteral("الحساب المدين (آخذ)"));
    EXPECT_TRUE(d->cxCash->isChecked());
    // Red marks that the required account is still missing. Choosing one turns the text black, as
    // checked further down.
    EXPECT_EQ(d->cxCash->palette().color(QPalette::WindowText), QColor(Qt::red));
    chooseAccount(d, Supplier);
    EXPECT_EQ(d->SelectedAccountID, Supplier);
    EXPECT_EQ(d->laAccount->text(), QStringLiteral("[15] Supplier"));
    EXPECT_EQ(d->cxCash->palette().color(QPalette::WindowText), QColor(Qt::black));
    d->reject();
}

TEST_F(ChequeOperationsTest, APayIntoAnAccountTheUserMayNotSeeIsRefused)
{
    // A private branch of the other group with one account.
    exec(conn, QStringLiteral("insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType, "
                              "IsPrivate, GroupID) values (30, 0, 'Private', 1, '3', 2, 1, 20)"));
    // The account itself is not marked private; it is hidden from the clerk, who belongs to group
    // 10, through its parent 30, which is private to group 20.
    exec(conn, QStringLiteral("insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) "
                              "values (31, 30, 'Hidden box', 1, '31', 1)"));
    conn->transaction()->commit();
    dmData->Commit();
    const int local = insert(TChequeDirection::cdLocalOutgoing, 5, 11);
    Request pay;
    pay.ChequeID = local;
    pay.Operation = ChequeOperation::Pay;
    // The request goes straight to Apply without the picker, so the operation itself has to check
    // that the user may use this account.
    pay.SelectedAccountID = 31;
    const Outcome result = Apply(*store, pay);
    EXPECT_EQ(result.kind, Outcome::Kind::Refused);
    // The text is the same as when no account was chosen, so the answer does not reveal that the
    // account exists.
    EXPECT_EQ(result.Message, ChooseDebit);
    EXPECT_EQ(read(local).StateID, 1);
}

TEST_F(ChequeOperationsTest, DeletingAVouchersChequeDeletesTheVoucherWithIt)
{
    TVoucher vouchers(dmData->IBConnection1, dmData->SQLTransaction1);
    const int voucherID = vouchers.InsertChequeVoucher(QStringLiteral("Payer"), QStringLiteral("deposit"), Customer,
                                                       vtReceipt, 90, 120, QDateTime::currentDateTime(), today(),
                                                       QStringLiteral("456"), QStringLiteral("Drawer bank"), Group, bankID);
    ASSERT_GT(voucherID, 0) << vouchers.GetLastError().toStdString();
    // Read through conn, so the voucher and its cheque are committed by the time the deletion
    // starts.
    const int chequeID = value(QStringLiteral("select ChequeID from Vouchers where VoucherID = :V"),
                               {{QStringLiteral("V"), voucherID}})
                             .toInt();
    ASSERT_GT(chequeID, 0);

    // Only the cheque is named; the voucher that refers to it, the history and the posted lines
    // must all go in the same operation.
    ASSERT_TRUE(Delete(*store, chequeID).done());
    EXPECT_EQ(count(QStringLiteral("Vouchers")), 0);
    EXPECT_EQ(count(QStringLiteral("Cheques")), 0);
    EXPECT_EQ(count(QStringLiteral("ChequeTrans")), 0);
    EXPECT_EQ(count(QStringLiteral("Trans")), 0);
}

TEST_F(ChequeOperationsTest, TheWindowsHandlersRefuseBeforeOpeningAnything)
{
    // Due in three days, so paying is refused by the date, while reversing is refused because the
    // cheque has not been cashed.
    const int id = insert(TChequeDirection::cdOutgoing, 10, 95, today().addDays(3));
    // Stopped means the handler refused before showing its dialog or question. No answer is queued
    // in this test.
    EXPECT_EQ(PayCheque(nullptr, *store, id), Handled::Stopped);
    EXPECT_EQ(lastMessage(), QStringLiteral("هذا الشيك لايمكن صرفه، حيث أن وقت الصرف لم يحن بعد"));
    EXPECT_EQ(ReverseCheque(nullptr, *store, id), Handled::Stopped);   // no question asked
    EXPECT_EQ(lastMessage(), QStringLiteral("يُمكن فقط عكس الشيك الذي تم صرفه"));
    EXPECT_FALSE(fmModifyCheque->isVisible());

    // A cheque that is gone: withdraw alone says so in the error dialog.
    EXPECT_EQ(WithdrawCheque(nullptr, *store, id + 100), Handled::Stopped);
    EXPECT_TRUE(fmErrorDlg->isVisible());
    EXPECT_EQ(fmErrorDlg->stTitle->text(), QStringLiteral("خطأ أثناء السحب"));
    EXPECT_TRUE(prompts->allAnswersUsed());
}
