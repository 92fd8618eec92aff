// The banks editor on the cheques window's settings page, the bank dialog,
// the cheque books window and the book dialog, driven offscreen on a real
// database: what they list for whom, what they store (and commit), their
// refusals, and the right re-checked by every handler that writes.

#include "ChequeFixture.h"

#include "RightCheck.h"
#include "ScriptedPrompts.h"
#include "TfmAccountsTree.h"
#include "TfmAddEditBook.h"
#include "TfmChequesMod.h"
#include "TfmEditBanks.h"
#include "TfmEditChequeBooks.h"
#include "TfmErrorDlg.h"
#include "TfmNewBank.h"
#include "UserInput.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

namespace {

// Four tests share one fixture. SetUp() adds a boss whose role holds chqadm, a second group for
// him and an account branch he may not see, then logs him in; openEditor() clicks through from the
// cheques window to the banks editor, and from there the tests reach the books window and both
// dialogs. A modal dialog blocks the click that opens it, so inDialog() queues the steps before
// that click. Results are checked in the grids and again by SQL on the test's own connection,
// which sees only committed work. login() may be called again halfway through a test to change the
// user while windows stay open.
constexpr int BossID = 503;

// Finds an open window by its type, since the click that opens it hands nothing back. Hidden ones
// are skipped, so a dialog that is closed but not yet deleted, or built but never shown, does not
// count. Gives null when there is none; with two of the same type open, either may be returned.
template <class T>
T* openWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<T*>(w); d && d->isVisible())
            return d;
    return nullptr;
}

class TfmEditBanksTest : public ChequeFixture
{
protected:
    // Stands in for the user at message boxes: an answer has to be queued with answerQuestion()
    // before the click that raises the question, and what was shown is read back afterwards.
    // googletest builds a new fixture for each test, so this starts anew each time.
    ScopedScriptedPrompts prompts;
    // Null until openEditor() has run, which is why TearDown() tests it before closing.
    TfmChequesMod* window = nullptr;
    // Found as a child of the settings page and not owned by the test. Once a test has closed it
    // and sent the deferred deletes, it must not be used again.
    TfmEditBanks* editor = nullptr;

    void SetUp() override
    {
        ChequeFixture::SetUp();
        // A global pointer that the fixture fills itself, before any window is opened; TearDown()
        // deletes the form and sets the pointer back to null.
        fmAccountsTree = new TfmAccountsTree();
        // The boss is in groups 10 and 30, so a group list offers him two entries. Account 40 is
        // private to group 20, which he is not in; account 41 below it carries no private mark of
        // its own, so it is hidden only if the check climbs to the parent.
        execAll({
            "insert into Roles (RoleName, Functions) values ('chqboss', 'chqadm')",
            "insert into Users (UserID, Login, FullName, Role) values (503, 'Boss', 'Cheques administrator', 'chqboss')",
            "insert into UserGroups (UserID, GroupID) values (503, 10)",
            "insert into Groups (GroupID, GroupName, EntryAllowed) values (30, 'Head office', 1)",
            "insert into UserGroups (UserID, GroupID) values (503, 30)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType, IsPrivate, GroupID) values (40, 0, 'Secret', 1, '4', 2, 1, 20)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (41, 40, 'Hidden bank', 1, '41', 1)",
        });
        // Has to come before login(): the program works on another connection, which cannot see
        // these rows until they are committed.
        conn->transaction()->commit();
        login(BossID, QStringLiteral("Boss"), QStringLiteral("chqboss"));
    }

    void TearDown() override
    {
        // Catches windows that a failed assertion or the test itself left open. topLevelWidgets()
        // returns a list of its own, so closing windows inside the loop does not disturb it.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TfmEditChequeBooks*>(w) || qobject_cast<TfmNewBank*>(w) || qobject_cast<TfmAddEditBook*>(w))
                w->close();
        if (window)
            window->close();
        // Qt deletes a delete-on-close widget by a posted event, and no event loop runs here to
        // deliver it. Sending the events now destroys such windows while the accounts tree and the
        // database still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete fmAccountsTree;
        fmAccountsTree = nullptr;
        ChequeFixture::TearDown();
    }

    // The cheques window, its settings page and the banks editor on it.
    void openEditor()
    {
        window = new TfmChequesMod();
        window->show();
        // The ASSERT macros return from the function they stand in, so openEditor() has to stay
        // void.
        ASSERT_TRUE(window->sbSettings->isVisible());
        QTest::mouseClick(window->sbSettings, Qt::LeftButton);
        ASSERT_EQ(window->PageControl1->currentWidget(), window->tsManage);
        QTest::mouseClick(window->bbEditBanks, Qt::LeftButton);
        // Looked up only after the click, and by type alone, below the settings page.
        editor = window->tsManage->findChild<TfmEditBanks*>();
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(editor->isVisible());
    }

    // The texts of one column from top to bottom, so that a single comparison checks the number of
    // rows, their content and their order. Each row needs an item in that column, because item()
    // gives null for a cell never filled.
    QStringList column(QTableWidget* grid, int col) const
    {
        QStringList texts;
        for (int row = 0; row < grid->rowCount(); ++row)
            texts << grid->item(row, col)->text();
        return texts;
    }

    // Makes the first row whose text matches exactly the current one; asking for "1" therefore
    // never lands on the book that starts at "100". Buttons that depend on the selection follow,
    // as they do for a user.
    void selectRow(QTableWidget* grid, const QString& text, int col)
    {
        for (int row = 0; row < grid->rowCount(); ++row)
            if (grid->item(row, col)->text() == text) {
                grid->setCurrentCell(row, col);
                return;
            }
        // ADD_FAILURE marks the test as failed but lets it run on, with the earlier row still
        // current.
        ADD_FAILURE() << "no row " << text.toStdString();
    }

    // Runs Steps on the modal dialog that Trigger opens.
    template <class T>
    void inDialog(const std::function<void()>& Trigger, const std::function<void(T*)>& Steps)
    {
        bool ran = false;
        // A zero timer fires on the next turn of an event loop, which is the one the modal dialog
        // runs inside Trigger(). It must be set first, as Trigger() returns only once the dialog
        // has closed; the references it captures live that long too.
        QTimer::singleShot(0, [&] {
            T* dlg = openWindow<T>();
            ran = dlg != nullptr;
            if (!dlg)
                return;
            Steps(dlg);
            // A dialog left open would keep Trigger() from ever returning. Steps that expect a
            // refusal can thus leave the dialog as it is.
            if (dlg->isVisible())
                dlg->reject();
        });
        Trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Without this check a dialog that was not found would skip Steps with all its
        // expectations, and the test would pass without having looked at anything.
        EXPECT_TRUE(ran) << "no dialog came";
    }

    // A check box ticked or cleared from the keyboard.
    static void tick(QCheckBox* box)
    {
        // Space toggles the box and does not set it to a given state, so the caller must know how
        // it stands: the same call makes a bank private in one place and public in another.
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Space);
    }

};

TEST_F(TfmEditBanksTest, BanksAreAddedChangedAndDeletedThroughTheEditor)
{
    // Another group's, and one on an account the boss may not see, added by
    // a member of that group.
    login(OtherID, QStringLiteral("Other"), QStringLiteral("teller"));
    // Each of the two banks is out of the boss's sight for a different reason: the first belongs
    // to another group though its account is visible, the second is for every group (-1) but lies
    // on hidden account 41.
    addBank(QStringLiteral("Their bank"), BankAcc, OtherGroup, false);
    addBank(QStringLiteral("Hidden account"), 41, -1, false);
    login(BossID, QStringLiteral("Boss"), QStringLiteral("chqboss"));
    openEditor();
    // The boss's banks only, the ones for every group marked so; not one on
    // an account in a branch the boss may not see.
    EXPECT_EQ(column(editor->sgBanks, TfmEditBanks::ColName), QStringList({QStringLiteral("البنك العربي")}));
    EXPECT_EQ(column(editor->sgBanks, TfmEditBanks::ColGroup), QStringList({QStringLiteral("كل المجموعات")}));
    EXPECT_EQ(column(editor->sgBanks, TfmEditBanks::ColAccount), QStringList({QStringLiteral("[12] Bank")}));

    // A private bank needs its group: refused without one, kept with one.
    inDialog<TfmNewBank>([&] { QTest::mouseClick(editor->bbNew, Qt::LeftButton); }, [&](TfmNewBank* dlg) {
        EXPECT_EQ(dlg->laTitle->text(), QStringLiteral("إضافة بنك جديد"));
        EXPECT_TRUE(dlg->edBankID->isHidden());
        EXPECT_TRUE(dlg->cbGroups->isHidden());
        typeText(dlg->edBankName, QStringLiteral("بنك الإسكان"));
        typeText(dlg->edBankAccountNo, QStringLiteral("55-1"));
        pickAccount(dlg->bbSelectAccount, BankAcc);
        pickAccount(dlg->bbOrig, OrigAcc);
        pickAccount(dlg->bbRcvd, RecAcc);
        EXPECT_EQ(dlg->stAccountName->text(), QStringLiteral("[12] Bank"));
        tick(dlg->cxPrivate);
        EXPECT_TRUE(dlg->cbGroups->isVisible());
        // Groups 10 and 30, the two that SetUp() put the boss in.
        EXPECT_EQ(dlg->cbGroups->count(), 2);
        QTest::mouseClick(dlg->bbOk, Qt::LeftButton);
        EXPECT_EQ(prompts->lastText(), TfmNewBank::NoGroupText);
        EXPECT_TRUE(dlg->isVisible());
        // The fixture's bank and the two added above; the refused save has written none.
        EXPECT_EQ(value(QStringLiteral("select count(*) from Banks")).toInt(), 3);
        // findText() gives -1 when the name is missing, which would leave no group chosen and have
        // the save refused again.
        dlg->cbGroups->setCurrentIndex(dlg->cbGroups->findText(QStringLiteral("Head office")));
        tick(dlg->cxBookManagement);
        QTest::mouseClick(dlg->bbOk, Qt::LeftButton);
        EXPECT_FALSE(dlg->isVisible());
    });
    // Committed: the test's own connection sees it.
    EXPECT_EQ(value(QStringLiteral("select BankName || '|' || AccountNo || '|' || AccountID || '|' || OrigAccountID "
                                   "|| '|' || ReceivedAccountID || '|' || GroupID || '|' || BookManagement "
                                   "from Banks where AccountNo = '55-1'"))
                  .toString(),
              QStringLiteral("بنك الإسكان|55-1|2|3|4|30|1"));
    // Stops the test here if the row is missing, since item(1, ...) below would then be null. The
    // two banks hidden from the boss are still not counted.
    ASSERT_EQ(editor->sgBanks->rowCount(), 2);
    EXPECT_EQ(editor->sgBanks->item(1, TfmEditBanks::ColGroup)->text(), QStringLiteral("Head office"));

    // Changed: it opens private with its group; made public again.
    selectRow(editor->sgBanks, QStringLiteral("بنك الإسكان"), TfmEditBanks::ColName);
    EXPECT_TRUE(editor->bbBooks->isEnabled());
    inDialog<TfmNewBank>([&] { QTest::mouseClick(editor->bbUpdate, Qt::LeftButton); }, [&](TfmNewBank* dlg) {
        EXPECT_EQ(dlg->laTitle->text(), QStringLiteral("تعديل معلومات بنك"));
        EXPECT_TRUE(dlg->edBankID->isVisible());
        EXPECT_TRUE(dlg->cxPrivate->isChecked());
        EXPECT_EQ(dlg->cbGroups->currentText(), QStringLiteral("Head office"));
        EXPECT_EQ(dlg->stRcvd->text(), QStringLiteral("[14] Cheques under collection"));
        typeText(dlg->edBankName, QStringLiteral("Housing bank"));
        // Both boxes came up ticked from the stored bank, so these two calls clear them.
        tick(dlg->cxPrivate);
        tick(dlg->cxBookManagement);
        QTest::mouseClick(dlg->bbOk, Qt::LeftButton);
    });
    // Joining a null with || makes the whole text null in SQL, so coalesce() turns the emptied
    // GroupID into a word that can be compared.
    EXPECT_EQ(value(QStringLiteral("select BankName || '|' || coalesce(GroupID, 'none') || '|' || BookManagement "
                                   "from Banks where AccountNo = '55-1'"))
                  .toString(),
              QStringLiteral("Housing bank|none|0"));
    EXPECT_EQ(editor->sgBanks->currentRow(), 1);   // the same row again
    EXPECT_FALSE(editor->bbBooks->isEnabled());     // its numbers no longer come from books

    // A bank without cheques goes at once, for good.
    prompts->answerQuestion(true);
    QTest::mouseClick(editor->bbDelete, Qt::LeftButton);
    EXPECT_EQ(prompts->recorded().back().text, QStringLiteral("هل تُريد حذف Housing bank"));
    EXPECT_EQ(column(editor->sgBanks, TfmEditBanks::ColName).size(), 1);
    EXPECT_EQ(value(QStringLiteral("select count(*) from Banks where AccountNo = '55-1'")).toInt(), 0);

    // One that cheques refer to stays, with the reason.
    insert(TChequeDirection::cdOutgoing, 50, 7);
    selectRow(editor->sgBanks, QStringLiteral("البنك العربي"), TfmEditBanks::ColName);
    prompts->answerQuestion(true);
    QTest::mouseClick(editor->bbDelete, Qt::LeftButton);
    // This refusal comes in the error window, not as a prompt, and that window is still open after
    // the click has returned.
    EXPECT_TRUE(fmErrorDlg->isVisible());
    EXPECT_EQ(fmErrorDlg->stTitle->text(), QStringLiteral("لم يتم حذف البنك"));
    EXPECT_EQ(fmErrorDlg->meDetail->toPlainText(), QStringLiteral("تمت إضافة شيكات لهذا البنك، لذلك يتعذر حذفه"));
    EXPECT_EQ(column(editor->sgBanks, TfmEditBanks::ColName).size(), 1);
    EXPECT_EQ(value(QStringLiteral("select count(*) from Banks where BankID = :B"), {{QStringLiteral("B"), bankID}}).toInt(), 1);

    // A bank the store refuses (no ledger account) keeps the dialog open.
    inDialog<TfmNewBank>([&] { QTest::mouseClick(editor->bbNew, Qt::LeftButton); }, [&](TfmNewBank* dlg) {
        // The window left from the refused deletion is closed first, so that the title read below
        // belongs to this save.
        fmErrorDlg->close();
        // Only the name is typed; no account is picked, which is what makes the store refuse.
        typeText(dlg->edBankName, QStringLiteral("No account"));
        QTest::mouseClick(dlg->bbOk, Qt::LeftButton);
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_EQ(fmErrorDlg->stTitle->text(), QStringLiteral("خطأ أثناء إضافة البنك"));
    });
    EXPECT_EQ(value(QStringLiteral("select count(*) from Banks where BankName = 'No account'")).toInt(), 0);
}

TEST_F(TfmEditBanksTest, ChequeBooksAreListedAddedChangedAndDeletedForOneBank)
{
    const int booked = addBank(QStringLiteral("Booked bank"), BankAcc, -1, true);
    openEditor();
    // The bank without book management is chosen first, so that the button is seen both off and on
    // as the selection moves.
    selectRow(editor->sgBanks, QStringLiteral("البنك العربي"), TfmEditBanks::ColName);
    EXPECT_FALSE(editor->bbBooks->isEnabled());
    selectRow(editor->sgBanks, QStringLiteral("Booked bank"), TfmEditBanks::ColName);
    ASSERT_TRUE(editor->bbBooks->isEnabled());
    QTest::mouseClick(editor->bbBooks, Qt::LeftButton);
    // A QPointer turns null by itself when the window is destroyed, which the end of this test
    // relies on.
    QPointer<TfmEditChequeBooks> books = openWindow<TfmEditChequeBooks>();
    ASSERT_NE(books, nullptr);
    EXPECT_EQ(books->laTitle->text(), QStringLiteral("دفتر شيكات للبنك: Booked bank 900"));
    EXPECT_EQ(books->sgBooks->rowCount(), 0);

    // Adds one book through the dialog. The starting values 1 to 50 are expected each time, so a
    // new dialog does not carry on from the book saved before it.
    const auto addBook = [&](int from, int to) {
        inDialog<TfmAddEditBook>([&] { QTest::mouseClick(books->bbAdd, Qt::LeftButton); }, [&](TfmAddEditBook* dlg) {
            EXPECT_EQ(dlg->laTitle->text(), QStringLiteral("إضافة دفتر شيكات للبنك: Booked bank"));
            EXPECT_EQ(dlg->laAccount->text(), QStringLiteral("حساب رقم : 900"));
            EXPECT_EQ(dlg->seFrom->value(), 1);
            EXPECT_EQ(dlg->seTo->value(), 50);
            EXPECT_TRUE(dlg->cxEnabled->isChecked());
            dlg->seFrom->setValue(from);
            dlg->seTo->setValue(to);
            QTest::mouseClick(dlg->bbOk, Qt::LeftButton);
            EXPECT_FALSE(dlg->isVisible());
        });
    };
    // The higher range goes in first, so the order 1, 100 found below cannot be just the order of
    // entry.
    addBook(100, 150);
    addBook(1, 50);
    // In the order of their first numbers, and committed.
    EXPECT_EQ(column(books->sgBooks, TfmEditChequeBooks::ColFrom), QStringList({"1", "100"}));
    EXPECT_EQ(column(books->sgBooks, TfmEditChequeBooks::ColEnabled),
              QStringList({QStringLiteral("نعم"), QStringLiteral("نعم")}));
    EXPECT_EQ(value(QStringLiteral("select count(*) from ChequeBooks where BankID = :B"), {{QStringLiteral("B"), booked}}).toInt(), 2);

    // A book whose numbers meet another book's of the bank is refused,
    // naming that book; the dialog stays.
    const int first = value(QStringLiteral("select BookID from ChequeBooks where FromChequeNo = 100")).toInt();
    inDialog<TfmAddEditBook>([&] { QTest::mouseClick(books->bbAdd, Qt::LeftButton); }, [&](TfmAddEditBook* dlg) {
        // 140 to 160 shares 140 to 150 with the stored book 100 to 150.
        dlg->seFrom->setValue(140);
        dlg->seTo->setValue(160);
        QTest::mouseClick(dlg->bbOk, Qt::LeftButton);
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_EQ(prompts->lastText(),
                  QStringLiteral("أرقام هذا الدفتر (140 - 160) تتداخل مع أرقام دفتر الشيكات رقم %1 (من 100 إلى 150) "
                                 "لنفس البنك، فقد يُقترح الرقم نفسه مرتين")
                      .arg(first));
    });
    selectRow(books->sgBooks, QStringLiteral("1"), TfmEditChequeBooks::ColFrom);
    inDialog<TfmAddEditBook>([&] { QTest::mouseClick(books->bbEdit, Qt::LeftButton); }, [&](TfmAddEditBook* dlg) {
        // Stretching 1 to 50 up to 100 shares a single number, 100, with the next book: both ends
        // of a range count as used. The check thus runs for a changed book as well as for a new
        // one.
        dlg->seTo->setValue(100);
        QTest::mouseClick(dlg->bbOk, Qt::LeftButton);
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_TRUE(prompts->lastText().contains(QStringLiteral("(من 100 إلى 150)")));
    });
    EXPECT_EQ(value(QStringLiteral("select count(*) from ChequeBooks where BankID = :B"), {{QStringLiteral("B"), booked}}).toInt(), 2);
    // The refused change has not reached the table; the book still ends at 50.
    EXPECT_EQ(value(QStringLiteral("select ToChequeNo from ChequeBooks where FromChequeNo = 1")).toInt(), 50);

    // Changed: out of use. A book whose first number passes its last is
    // refused and the dialog stays.
    selectRow(books->sgBooks, QStringLiteral("100"), TfmEditChequeBooks::ColFrom);
    inDialog<TfmAddEditBook>([&] { QTest::mouseClick(books->bbEdit, Qt::LeftButton); }, [&](TfmAddEditBook* dlg) {
        EXPECT_EQ(dlg->laTitle->text(), QStringLiteral("تعديل دفتر شيكات للبنك: Booked bank"));
        EXPECT_EQ(dlg->seFrom->value(), 100);
        EXPECT_EQ(dlg->seTo->value(), 150);
        dlg->seTo->setValue(90);
        QTest::mouseClick(dlg->bbOk, Qt::LeftButton);
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_TRUE(prompts->lastText().startsWith(QStringLiteral("أرقام دفتر الشيكات غير صحيحة")));
        // Corrected in the same dialog after the refusal: 100 to 160 runs the right way and does
        // not meet 1 to 50, so the save goes through.
        dlg->seTo->setValue(160);
        tick(dlg->cxEnabled);
        QTest::mouseClick(dlg->bbOk, Qt::LeftButton);
        EXPECT_FALSE(dlg->isVisible());
    });
    // The rows stay in the order of their first numbers, so the "no" in second place belongs to
    // the book from 100.
    EXPECT_EQ(column(books->sgBooks, TfmEditChequeBooks::ColEnabled),
              QStringList({QStringLiteral("نعم"), QStringLiteral("لا")}));
    EXPECT_EQ(value(QStringLiteral("select ToChequeNo || '|' || Enabled from ChequeBooks where FromChequeNo = 100")).toString(),
              QStringLiteral("160|0"));

    // Deleted after the question, and committed; "no" keeps it.
    selectRow(books->sgBooks, QStringLiteral("1"), TfmEditChequeBooks::ColFrom);
    // "No" is tried first, while both books are there, so that the unchanged row count shows the
    // answer was heeded.
    prompts->answerQuestion(false);
    QTest::mouseClick(books->bbDeleteClient, Qt::LeftButton);
    EXPECT_EQ(books->sgBooks->rowCount(), 2);
    prompts->answerQuestion(true);
    QTest::mouseClick(books->bbDeleteClient, Qt::LeftButton);
    EXPECT_EQ(prompts->recorded().back().text, QStringLiteral("هل تُريد حذف دفترالشكات الحالي"));
    EXPECT_EQ(column(books->sgBooks, TfmEditChequeBooks::ColFrom), QStringList({"100"}));
    EXPECT_EQ(value(QStringLiteral("select count(*) from ChequeBooks")).toInt(), 1);

    // The books window outlives the editor.
    editor->close();
    // Destroys the closed editor for real. Had the books window been its child, it would have gone
    // too and the QPointer would be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(books.isNull());
    EXPECT_TRUE(books->isVisible());
}

// A book whose bank a member of another group has meanwhile made private to
// that group is not opened for editing: the dialog says why and offers
// nothing to save.
TEST_F(TfmEditBanksTest, ABookWhoseBankBecameAnotherGroupsIsToldWhenOpenedForEditing)
{
    const int booked = addBank(QStringLiteral("Booked bank"), BankAcc, -1, true);
    // Handed to the store directly as a new book, ID 0, with the numbers 1 to 50 and in use; the
    // editing dialog is what is under test here, not the adding.
    TChequeBook book{0, booked, 1, 50, true};
    ASSERT_TRUE(store->InsertBook(book)) << store->GetLastError().toStdString();
    dmData->Commit();
    openEditor();
    selectRow(editor->sgBanks, QStringLiteral("Booked bank"), TfmEditBanks::ColName);
    QTest::mouseClick(editor->bbBooks, Qt::LeftButton);
    QPointer<TfmEditChequeBooks> books = openWindow<TfmEditChequeBooks>();
    ASSERT_NE(books, nullptr);
    ASSERT_EQ(books->sgBooks->rowCount(), 1);

    // The books window stays open during the change of user, so its grid keeps the row it read
    // while the bank was still open to every group.
    login(OtherID, QStringLiteral("Other"), QStringLiteral("teller"));
    TBankInfo bank;
    // The whole record is read first and only the group changed, so UpdateBank() writes the other
    // fields back as they were.
    ASSERT_TRUE(store->GetBank(booked, bank));
    bank.GroupID = OtherGroup;
    ASSERT_TRUE(store->UpdateBank(bank)) << store->GetLastError().toStdString();
    dmData->Commit();
    // The boss must be logged in again before the click, or the dialog would open for a member of
    // the group that now owns the bank.
    login(BossID, QStringLiteral("Boss"), QStringLiteral("chqboss"));

    prompts->clear();
    selectRow(books->sgBooks, QStringLiteral("1"), TfmEditChequeBooks::ColFrom);
    inDialog<TfmAddEditBook>([&] { QTest::mouseClick(books->bbEdit, Qt::LeftButton); }, [&](TfmAddEditBook* dlg) {
        // The message is already recorded when the steps start, so it came with the opening of the
        // dialog and not from a press of OK.
        EXPECT_EQ(prompts->lastText(), TCheque::OtherGroupBookText());
        EXPECT_FALSE(dlg->bbOk->isEnabled());
    });
    EXPECT_EQ(value(QStringLiteral("select ToChequeNo from ChequeBooks where BankID = :B"), {{QStringLiteral("B"), booked}})
                  .toInt(),
              50);
}

TEST_F(TfmEditBanksTest, EveryWriterRefusesAUserWithoutTheChequesAdministrationRight)
{
    addBank(QStringLiteral("Booked bank"), BankAcc, -1, true);
    openEditor();
    selectRow(editor->sgBanks, QStringLiteral("Booked bank"), TfmEditBanks::ColName);
    QTest::mouseClick(editor->bbBooks, Qt::LeftButton);
    TfmEditChequeBooks* books = openWindow<TfmEditChequeBooks>();
    ASSERT_NE(books, nullptr);
    // OK is pressed on the starting values, which are valid as they stand; this gives the change
    // and delete handlers below a book to work on.
    inDialog<TfmAddEditBook>([&] { QTest::mouseClick(books->bbAdd, Qt::LeftButton); },
                             [&](TfmAddEditBook* dlg) { QTest::mouseClick(dlg->bbOk, Qt::LeftButton); });
    ASSERT_EQ(books->sgBooks->rowCount(), 1);
    // With a row current, those handlers cannot stop merely for want of a selection.
    books->sgBooks->setCurrentCell(0, 1);
    // Both dialogs are built and prepared while the boss is logged in but never shown, so they do
    // not block and their OK handlers can be called later under the clerk.
    auto* bankDialog = new TfmNewBank();
    bankDialog->Prepare(true, 0);
    typeText(bankDialog->edBankName, QStringLiteral("Sneaked"));
    // Set directly in place of choosing an account; with a name and an account the bank is filled
    // in, and a refusal points to the right and not to the input.
    bankDialog->Bank.AccountID = BankAcc;
    auto* bookDialog = new TfmAddEditBook();
    TBankInfo bank;
    store->GetBank(bankID, bank);
    bookDialog->Prepare(false, 0, bank);

    // The right is taken away while the windows stand open: a clerk with
    // the cheques right but not their administration.
    login(ClerkID, QStringLiteral("Clerk"), QStringLiteral("teller"));
    // The handlers are called as methods, not clicked, so a disabled or hidden button cannot stand
    // in for the check each has to make itself. The names label a failure in the loop below.
    const std::pair<const char*, std::function<void()>> handlers[] = {
        {"banks editor", [&] { window->bbEditBanksClick(); }},
        {"new bank", [&] { editor->bbNewClick(); }},
        {"change bank", [&] { editor->bbUpdateClick(); }},
        {"delete bank", [&] { editor->bbDeleteClick(); }},
        {"save bank", [&] { bankDialog->bbOkClick(); }},
        {"add book", [&] { books->bbAddClick(); }},
        {"change book", [&] { books->bbEditClick(); }},
        {"delete book", [&] { books->bbDeleteClientClick(); }},
        {"save book", [&] { bookDialog->bbOkClick(); }},
    };
    for (const auto& [name, handler] : handlers) {
        prompts->clear();
        handler();
        EXPECT_EQ(prompts->lastText(), QString::fromUtf8(NoRightText)) << name;
        // Exactly one message: the handler stops at the refusal, with no question before it and no
        // second complaint after it.
        EXPECT_EQ(prompts->recorded().size(), 1u) << name;
    }
    EXPECT_EQ(openWindow<TfmAddEditBook>(), nullptr);
    // The fixture's bank and the booked one: "Sneaked" was not stored and neither of the two was
    // deleted.
    EXPECT_EQ(value(QStringLiteral("select count(*) from Banks")).toInt(), 2);
    // The one book made above is still there, and the prepared book dialog added none.
    EXPECT_EQ(value(QStringLiteral("select count(*) from ChequeBooks")).toInt(), 1);
    bankDialog->close();
    bookDialog->close();
}

} // namespace
