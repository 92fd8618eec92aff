// The pay, cancel and pick dialogs of instalment parts, driven offscreen.

#include "InstallmentsFixture.h"
#include "RightCheck.h"
#include "TfmAccountsTree.h"
#include "TfmCancelInstallmentPart.h"
#include "TfmPayInstallments.h"
#include "TfmSelectClient.h"
#include "TfmSelectInstallment.h"
#include "UserInput.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

// Tests open a dialog with openPay or openCancel, click its buttons as a user would, and then
// compare the last prompt and the committed rows with what they expect.
class InstallmentDialogsTest : public InstallmentsFixture
{
protected:
    void SetUp() override
    {
        InstallmentsFixture::SetUp();
        // The account picker is a global that pickAccount drives, so it has to exist before a test
        // opens the pay dialog.
        fmAccountsTree = new TfmAccountsTree();
        // The parts must add up to the plan's total, here 100 + 100 + 100.75 = 300.75. Otherwise
        // addPlan rolls back and returns -1, and parts stays empty.
        plan = addPlan(ClientID, 300.75, {100, 100, 100.75}, {QDate(2024, 2, 1), QDate(2024, 3, 1), QDate(2024, 4, 1)},
                       ClerkID, QStringLiteral("سيارة"));
        parts = partIDs(plan);
    }

    // The dialogs go first, then the picker they share, then the ledger. A dialog that has already
    // deleted itself leaves a null QPointer, and deleting null does nothing.
    void TearDown() override
    {
        delete pay.data();
        delete cancel.data();
        delete fmAccountsTree;
        fmAccountsTree = nullptr;
        InstallmentsFixture::TearDown();
    }

    // The form is initialised before parts are added. Rows follow the order of ids, so row 2 shows
    // the third part passed in.
    TfmPayInstallments* openPay(const QList<int>& ids)
    {
        pay = new TfmPayInstallments();
        pay->InitPayForm();
        for (int id : ids)
            pay->AddPayPart(id);
        pay->show();
        return pay;
    }

    // Picks the account in the shared account picker as the user does.
    void pickAccount(int accountID)
    {
        // The timer is queued before the click because the click opens the picker and does not
        // return until it closes. The lambda runs inside the picker's own event loop.
        QTimer::singleShot(0, fmAccountsTree, [accountID] {
            fmAccountsTree->LocateAccount(accountID);
            fmAccountsTree->bbSelect->click();
            // When the choice is refused the picker stays open. Rejecting it lets the click below
            // return instead of waiting forever.
            if (fmAccountsTree->isVisible())
                fmAccountsTree->reject();
        });
        pay->bbSelectAccount->click();
    }

    TfmCancelInstallmentPart* openCancel(int partID)
    {
        cancel = new TfmCancelInstallmentPart();
        EXPECT_TRUE(cancel->FillPart(partID));
        cancel->show();
        return cancel;
    }

    int plan = 0;
    // Ordered by ID, which is the order addPlan stored them: parts[0] is "part 1", due 2024-02-01.
    QList<int> parts;
    // A QPointer turns null when its dialog is destroyed, so tests can still ask about a dialog
    // after the click that closed it.
    QPointer<TfmPayInstallments> pay;
    QPointer<TfmCancelInstallmentPart> cancel;
};

TEST_F(InstallmentDialogsTest, TheTickedPartsArePaidIntoTheChosenAccount)
{
    openPay(parts);
    EXPECT_EQ(pay->sgInstallments->rowCount(), 3);
    EXPECT_EQ(pay->sgInstallments->item(2, TfmPayInstallments::colTitle)->text(), QStringLiteral("سيارة"));
    EXPECT_EQ(pay->sgInstallments->item(2, TfmPayInstallments::colClient)->text(), QStringLiteral("Client one"));
    EXPECT_EQ(pay->sgInstallments->item(2, TfmPayInstallments::colDueDate)->text(), QStringLiteral("2024-04-01"));
    EXPECT_EQ(pay->edTotal->text(), QStringLiteral("300.75"));
    // Unticking the first part takes its 100 off the total at once: 300.75 - 100 = 200.75.
    pay->sgInstallments->item(0, TfmPayInstallments::colSelect)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(pay->edTotal->text(), QStringLiteral("200.75"));
    pay->sgInstallments->item(2, TfmPayInstallments::colComment)->setText(QStringLiteral("cash"));

    // With an entry nothing can be paid before an account is chosen.
    EXPECT_TRUE(pay->GroupBox1->isVisible());
    EXPECT_FALSE(pay->bbApply->isVisible());
    // An account of a branch private to another group cannot be chosen.
    pickAccount(HiddenAccID);
    // -1 means no account is chosen; the refused pick must leave it so.
    EXPECT_EQ(pay->DebitAccountID, -1);
    EXPECT_FALSE(pay->bbApply->isVisible());
    pickAccount(CashID);
    EXPECT_EQ(pay->DebitAccountID, CashID);
    ASSERT_TRUE(pay->bbApply->isVisible());

    pay->bbApply->click();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("عدد الأقساط التي تم سدادها:2"));
    // Either outcome counts as closed: the dialog has destroyed itself or is merely hidden.
    EXPECT_TRUE(pay.isNull() || !pay->isVisible());
    // The first two characters of the row are the StateID and its separator; the unticked part
    // keeps state 0.
    EXPECT_EQ(partRow(parts[0]).left(2), QStringLiteral("0|"));
    const QStringList paid = partRow(parts[2]).split(QLatin1Char('|'));
    EXPECT_EQ(paid.value(0), QStringLiteral("1"));
    // Field 3 of the part row is its EntryID. That entry debits cash account 1 and credits the
    // client's account 2 with 100.75, and both lines carry the comment typed in the grid after a
    // fixed prefix.
    EXPECT_EQ(lines(paid.value(3).toInt()),
              (QStringList{QStringLiteral("1|100.75|0|أقساط: cash"), QStringLiteral("2|0|100.75|أقساط: cash")}));
}

TEST_F(InstallmentDialogsTest, PayingWithoutAnEntryNeedsNoAccountAndAFailedPartIsReported)
{
    // No days are given, so addPlan falls back to 2024-02-01 for the due date.
    const int bare = addPlan(NoAccountClientID, 10, {10}, {}, ClerkID, QStringLiteral("bare"));
    const int bareID = partIDs(bare).value(0);

    // With an entry, a client without an account cannot be credited: the
    // part is reported and the other one paid.
    openPay({bareID, parts[0]});
    pickAccount(CashID);
    pay->bbApply->click();
    EXPECT_TRUE(fmErrorDlg->isVisible());
    EXPECT_EQ(fmErrorDlg->stTitle->text(), QStringLiteral("حدثت مشكلة أثناء سداد القسط:bare"));
    EXPECT_EQ(prompts->lastText(), QStringLiteral("عدد الأقساط التي تم سدادها:1"));
    EXPECT_EQ(partRow(bareID).left(2), QStringLiteral("0|"));
    // One entry title for two attempted parts: the failed part left no half-written entry behind.
    EXPECT_EQ(committed("select count(*) from TransTitles").value(0).toInt(), 1);

    openPay({bareID});
    // Index 1 is payment without an entry. The account box disappears and the apply button shows
    // without any account being picked.
    pay->cbType->setCurrentIndex(1);
    EXPECT_FALSE(pay->GroupBox1->isVisible());
    ASSERT_TRUE(pay->bbApply->isVisible());
    pay->bbApply->click();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("عدد الأقساط التي تم سدادها:1"));
    // State 3 is paid without an entry, against state 1 for paid with one. Both accounts are null,
    // EntryID is -1 and the stored comment is kept.
    EXPECT_EQ(partRow(bareID), QStringLiteral("3|NULL|NULL|-1|part 1"));
    EXPECT_EQ(committed("select count(*) from TransTitles").value(0).toInt(), 1);
}

TEST_F(InstallmentDialogsTest, ACancellationNeedsAComment)
{
    openCancel(parts[1]);
    EXPECT_EQ(cancel->laTitle->text(), QStringLiteral("سيارة"));
    EXPECT_EQ(cancel->laClientName->text(), QStringLiteral("Client one"));
    EXPECT_EQ(cancel->laDueDate->text(), QStringLiteral("2024-03-01"));
    EXPECT_EQ(cancel->laPartValue->text(), QStringLiteral("100"));
    EXPECT_EQ(cancel->edComment->text(), QStringLiteral("part 2"));
    // Surrounding blanks do not count towards the comment. " ab " has four characters and is
    // refused, while "abc" with three is accepted further down.
    typeText(cancel->edComment, QStringLiteral(" ab "));
    cancel->bbApplyCancel->click();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("لابد من كتابة تعليق "));
    EXPECT_TRUE(cancel->isVisible());
    typeText(cancel->edComment, QStringLiteral("abc"));
    cancel->bbApplyCancel->click();
    EXPECT_TRUE(cancel.isNull() || !cancel->isVisible());
    // State 2 is cancelled. The new comment replaces "part 2", and EntryID stays 0 because a
    // cancellation makes no entry.
    EXPECT_EQ(partRow(parts[1]), QStringLiteral("2|NULL|NULL|0|abc"));

    // A part already cancelled cannot be cancelled again.
    openCancel(parts[1]);
    // This comment is long enough, so the refusal can only come from the state of the part.
    typeText(cancel->edComment, QStringLiteral("again"));
    cancel->bbApplyCancel->click();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("لايُمكن إلغاء هذا القسط"));
    EXPECT_TRUE(cancel->isVisible());
    EXPECT_EQ(partRow(parts[1]), QStringLiteral("2|NULL|NULL|0|abc"));
}

TEST_F(InstallmentDialogsTest, EveryWritingHandlerRefusesAUserWithoutTheRight)
{
    // The dialogs still open and fill for a reader; the right is checked when the writing button
    // is clicked.
    login(ReaderID, QStringLiteral("Reader"), QStringLiteral("readers"));
    openPay({parts[0]});
    // Payment without an entry needs no account, so a missing account cannot be what stops the
    // click.
    pay->cbType->setCurrentIndex(1);
    pay->bbApply->click();
    EXPECT_EQ(prompts->lastText(), QString::fromUtf8(NoRightText));
    EXPECT_EQ(partRow(parts[0]).left(2), QStringLiteral("0|"));

    openCancel(parts[0]);
    typeText(cancel->edComment, QStringLiteral("abc"));
    // The pay dialog has just left the same refusal text. Without clearing it, the check below
    // would pass even if the cancel dialog said nothing.
    prompts->clear();
    cancel->bbApplyCancel->click();
    EXPECT_EQ(prompts->lastText(), QString::fromUtf8(NoRightText));
    EXPECT_EQ(partRow(parts[0]).left(2), QStringLiteral("0|"));
}

TEST_F(InstallmentDialogsTest, ThePickerListsAClientsVisiblePlansNewestFirst)
{
    // Stored with user -1, so it belongs to no user, yet the clerk must still see it.
    const int newer = addPlan(ClientID, 5, {5}, {}, -1, QStringLiteral("newer"));
    addPlan(ClientID, 7, {7}, {}, OutsiderID, QStringLiteral("not ours"));
    addPlan(OtherClientID, 9, {9}, {}, ClerkID, QStringLiteral("other client"));

    TfmSelectInstallment picker;
    picker.show();
    EXPECT_FALSE(picker.bbSelect->isVisible());
    // Queued before the click for the same reason as in pickAccount: the client picker holds
    // control until it is closed.
    QTimer::singleShot(0, &picker, [] {
        ASSERT_TRUE(fmSelectClient);
        // Not the client on the private branch.
        EXPECT_EQ(fmSelectClient->lbClients->count(), 3);
        fmSelectClient->lbClients->setCurrentRow(0);
        fmSelectClient->bbApply->click();
    });
    picker.bbSelectClient->click();
    EXPECT_EQ(picker.laClientName->text(), QStringLiteral("(1) Client one"));
    // Of this client's three plans, the one made by the outsider of group 11 is left out. The
    // newer plan takes row 0 and the plan from SetUp row 1.
    ASSERT_EQ(picker.sgInstallments->rowCount(), 2);
    EXPECT_EQ(picker.sgInstallments->item(0, TfmSelectInstallment::colTitle)->text(), QStringLiteral("newer"));
    EXPECT_EQ(picker.sgInstallments->item(1, TfmSelectInstallment::colValue)->text(), QStringLiteral("300.75"));
    EXPECT_TRUE(picker.bbSelect->isVisible());
    picker.sgInstallments->setCurrentCell(1, TfmSelectInstallment::colTitle);
    picker.bbSelect->click();
    EXPECT_EQ(picker.result(), QDialog::Accepted);
    EXPECT_EQ(picker.SelectedInstallmentID, plan);
    EXPECT_EQ(picker.SelectedTitle, QStringLiteral("سيارة"));
    // Guards the check of SelectedInstallmentID: with equal IDs it could not tell the two rows
    // apart.
    EXPECT_NE(newer, plan);
}
