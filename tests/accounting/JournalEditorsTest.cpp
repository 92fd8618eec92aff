// The journal's modify and "جديد من الحالي" on a real database, driven
// offscreen: the editor choice closes on one click, and the chosen editor
// replaces the entry or posts a copy of it.

#include "TfmTransactions.h"

#include "EditorFixture.h"
#include "TfmMultiEntry.h"
#include "TfmSelectEditor.h"
#include "TfmVerticalEntry.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>

using journal_test::Entry;

namespace {

// Each test selects an entry in a fresh journal, queues its steps with choose() or a timer, and
// then clicks a journal button that returns once the dialogs have closed. The queued steps run
// inside those dialogs: one picks the editor, the next works in it. Afterwards the test compares
// the database rows, the grid or the captured texts with what it expects.
class JournalEditorsTest : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        // The choice dialog and the multi-line editor are made here for every test. The vertical
        // editor is not, so tests that use it first check that its pointer is set.
        fmSelectEditor = new TfmSelectEditor();
        fmMultiEntry = new TfmMultiEntry();
        journal = new TfmTransactions();
        fmTransactions = journal;
    }

    // The journal goes first, while the dialogs it opens still exist, and the base fixture's
    // teardown comes last.
    void TearDown() override
    {
        delete journal;
        fmTransactions = nullptr;
        delete fmMultiEntry;
        delete fmSelectEditor;
        EditorFixture::TearDown();
    }

    // Stops at the matching row and runs the click handler on it. FAIL leaves only this helper:
    // the test is marked failed but its next statements still run.
    void select(int entryID)
    {
        journal->bbLastClick();
        for (int r = 0; r < journal->StringGrid1->rowCount(); ++r) {
            if (journal->StringGrid1->item(r, TfmTransactions::ColEntryID)->text().toInt() == entryID) {
                journal->StringGrid1->setCurrentCell(r, TfmTransactions::ColTitle);
                journal->StringGrid1Click();
                return;
            }
        }
        FAIL() << "entry " << entryID << " is not shown";
    }

    // Chooses an editor with one click, then runs Work inside it.
    void choose(QRadioButton* TfmSelectEditor::*Choice, std::function<void()> Work)
    {
        QTimer::singleShot(0, fmSelectEditor, [Choice, Work] {
            (fmSelectEditor->*Choice)->click();
            // Queued after the radio button's click has been handled, so Work waits for the next
            // event loop to turn, the chosen editor's, instead of running in the choice dialog.
            QTimer::singleShot(0, Work);
        });
    }

    TfmTransactions* journal = nullptr;
};

TEST_F(JournalEditorsTest, ModifyInTheMultiLineEditorChosenWithOneClick)
{
    Entry e;
    e.Title = QStringLiteral("to change");
    e.Num = 5;
    const int entryID = addEntry(e);
    select(entryID);
    ASSERT_TRUE(journal->bbModify->isEnabled());

    // Shows that the queued steps really ran; without it, expectations inside a lambda that was
    // never called would pass unnoticed. Capturing it by reference works because the click below
    // returns after the lambda is done.
    bool ran = false;
    choose(&TfmSelectEditor::rbMulti, [this, &ran] {
        ran = true;
        TfmMultiEntry* m = fmMultiEntry;
        EXPECT_TRUE(m->isVisible());
        EXPECT_TRUE(m->IsModify());
        EXPECT_EQ(m->laTitle->text(), QStringLiteral("تعديل قيد "));
        // The column comes first here: column 1 of row 0 holds the amount. Both sides change to
        // 130, so the entry still balances.
        m->sgDebit->setCellText(1, 0, QStringLiteral("130"));
        m->sgCredit->setCellText(1, 0, QStringLiteral("130"));
        prompts->answerQuestion(true);
        m->bbInsertEntry->click();
        // An editor left open by a refused save would keep the journal's click from returning.
        if (m->isVisible())
            m->reject();
    });
    journal->bbModify->click();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(fmSelectEditor->rbMulti->isChecked());
    // The rows are looked up under the old ID, so the modify kept the entry's identity as well as
    // its title, and its number 5 in the check below.
    EXPECT_EQ(lines(entryID), (QStringList{QStringLiteral("1|130|0|to change"), QStringLiteral("2|0|130|to change")}));
    EXPECT_EQ(titles(), QStringList{QStringLiteral("%1|to change|5||10|130").arg(entryID)});
}

// An entry whose debit brought Cash to zero before Cash was closed: a modify
// that moves the debit to another account is refused naming Cash, and the
// journal stays as it was.
TEST_F(JournalEditorsTest, AModifyThatMovesALineOffAClosedAccountIsRefused)
{
    const int entryID = entryOfAClosedCash(QStringLiteral("to move"));
    const QStringList before = everything();
    select(entryID);

    bool ran = false;
    QString detail;
    choose(&TfmSelectEditor::rbMulti, [this, &ran, &detail] {
        ran = true;
        TfmMultiEntry* m = fmMultiEntry;
        // Only the debit's account changes. The amounts still balance, so the refusal can come
        // only from taking the line off Cash.
        type(m->sgDebit, 0, 0, QStringLiteral("[14] Rent"));
        prompts->answerQuestion(true);
        m->bbInsertEntry->click();
        // Taken right after the press, before closing the editor could bring up another prompt.
        detail = prompts->lastText();
        if (m->isVisible())
            m->reject();
    });
    journal->bbModify->click();
    EXPECT_TRUE(ran);
    // The first line of the message places the failure at the deletion of the old entry, the step
    // in which Cash would lose its movement.
    EXPECT_EQ(detail, QStringLiteral("حدث خطأ أثناء حذف القيد القديم\n"
                                     "الحساب \"Cash\" مغلق، وحذف حركاته أو نقلها يترك له رصيداً: لا يُحذف القيد ولا يُعدَّل إلا بعد فتح الحساب"))
        << detail.toStdString();
    // Committing first makes the comparison stricter: a half-done change still pending in the
    // transaction would become permanent and show up as a difference.
    dmData->Commit();
    EXPECT_EQ(everything(), before);
}

TEST_F(JournalEditorsTest, NewFromOldInTheVerticalEditorPostsACopy)
{
    const int entryID = addEntry(Entry{});
    select(entryID);
    ASSERT_TRUE(journal->bbNewFromOld->isEnabled());
    // The other editor is preselected, so the single click has to change the choice as well as
    // close the dialog.
    fmSelectEditor->rbMulti->setChecked(true);
    bool ran = false;
    choose(&TfmSelectEditor::rbVertical, [&ran] {
        ran = true;
        TfmVerticalEntry* v = fmVerticalEntry;
        // ASSERT returns from the lambda only, before the null pointer would be used.
        ASSERT_NE(v, nullptr);
        EXPECT_FALSE(v->IsModify());
        // Column 2 of row 0 already names the account, so the editor came filled from the selected
        // entry, and it is posted without a change.
        EXPECT_EQ(v->sgEntry->cellText(2, 0), QStringLiteral("[11] Cash"));
        v->bbInsertEntry->click();
        if (v->isVisible())
            v->reject();
    });
    journal->bbNewFromOld->click();
    EXPECT_TRUE(ran);
    const int copy = lastEntryID();
    // A different last ID shows that a new entry was posted; equal lines then show that it is a
    // copy.
    ASSERT_NE(copy, entryID);
    EXPECT_EQ(lines(copy), lines(entryID));
    // The journal was loaded again and shows the copy.
    EXPECT_EQ(journal->StringGrid1->item(0, TfmTransactions::ColEntryID)->text().toInt(), copy);
}

TEST_F(JournalEditorsTest, NewFromOldShowsItsHeadingInEitherEditor)
{
    const int entryID = addEntry(Entry{});
    select(entryID);
    QString multi, vertical;
    choose(&TfmSelectEditor::rbMulti, [&multi] {
        multi = fmMultiEntry->laTitle->text();
        fmMultiEntry->reject();
    });
    journal->bbNewFromOld->click();
    // The entry is selected again so the second round starts from the same state as the first.
    // Each round only reads the heading and rejects the editor, so nothing is posted between them.
    select(entryID);
    choose(&TfmSelectEditor::rbVertical, [&vertical] {
        ASSERT_NE(fmVerticalEntry, nullptr);
        vertical = fmVerticalEntry->laTitle->text();
        fmVerticalEntry->reject();
    });
    journal->bbNewFromOld->click();
    EXPECT_EQ(multi, QStringLiteral(" إدراج قيد متعدد - جديد من الحالي"));
    EXPECT_EQ(vertical, QStringLiteral(" إدراج قيد عمودي - جديد من الحالي"));
}

TEST_F(JournalEditorsTest, CancellingTheChoiceOpensNoEditor)
{
    const int entryID = addEntry(Entry{});
    select(entryID);
    const QStringList before = everything();
    // No second step is queued, as no editor should open to run it; the click on bbModify must
    // return once the choice is cancelled.
    QTimer::singleShot(0, fmSelectEditor, [] { fmSelectEditor->bbCancel->click(); });
    journal->bbModify->click();
    EXPECT_FALSE(fmMultiEntry->isVisible());
    EXPECT_EQ(everything(), before);
}

} // namespace
