// The journal's documents links and the multi-line editor's attached
// document, through the documents archive's own dialog and windows.

#include "EditorFixture.h"

#include "RightCheck.h"
#include "TfmDocumentsMod.h"
#include "TfmMultiEntry.h"
#include "TfmNewDocument.h"
#include "TfmTransactions.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTimer>

using journal_test::Entry;

namespace {

// Each test runs against a journal window and an add-document dialog built fresh over the database
// the base fixture opens. Opening the dialog blocks its caller, so a test queues its answers
// first, then calls the journal's handler or presses the editor's button, and the queued step
// works inside the open dialog. Results are read back from the tables through links(), or from the
// state of the journal's labels, which select() refreshes.
class JournalDocumentsTest : public EditorFixture
{
protected:
    // The base fixture goes first, because the attachment path and the receipt file below both
    // need its database folder.
    void SetUp() override
    {
        EditorFixture::SetUp();
        dmData->onAttachmentBaseName = [this] { return db->folder() + QStringLiteral("/mainAttachments"); };
        fmNewDocument = new TfmNewDocument();
        journal = new TfmTransactions();
        fmTransactions = journal;
        file = db->folder() + QStringLiteral("/receipt.pdf");
        // The local QFile closes as it leaves scope at the end of SetUp, so the bytes are on disk
        // before a test picks the file.
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write("%PDF receipt");
    }

    // The windows go before the base fixture's own teardown, and both globals are cleared so that
    // nothing reaches a deleted window through them.
    void TearDown() override
    {
        delete journal;
        fmTransactions = nullptr;
        delete fmNewDocument;
        fmNewDocument = nullptr;
        EditorFixture::TearDown();
    }

    // Makes an entry current the way a user would: bbLastClick settles which rows the grid holds,
    // the scan compares the ID column as a number, and the click handler then brings the labels in
    // line with the selected row.
    void select(int entryID)
    {
        journal->bbLastClick();
        for (int r = 0; r < journal->StringGrid1->rowCount(); ++r)
            if (journal->StringGrid1->item(r, TfmTransactions::ColEntryID)->text().toInt() == entryID)
                journal->StringGrid1->setCurrentCell(r, TfmTransactions::ColTitle);
        journal->StringGrid1Click();
    }

    // The add-document dialog answered: the file chosen, Title as its
    // details, "إضافة" pressed.
    void answerNewDocument(const QString& title)
    {
        prompts->answerOpenFile(file);
        // A zero timer fires at the next turn of an event loop, which is the dialog's own once the
        // caller opens it. This is why the helper must be called before the action and not after
        // it.
        QTimer::singleShot(0, [this, title] {
            EXPECT_TRUE(fmNewDocument->isVisible());
            // Read before setText overwrites it, so a test can check what the caller had filled
            // in.
            presetTitle = fmNewDocument->edTitle->text();
            fmNewDocument->edTitle->setText(title);
            QTest::mouseClick(fmNewDocument->bbAdd, Qt::LeftButton);
            // If the add was refused the dialog would stay open and the blocked caller would never
            // return, so it is closed here and the test fails on its expectations instead.
            if (fmNewDocument->isVisible())
                fmNewDocument->reject();
        });
    }

    // One string for each link, its columns joined by a bar, such as "7|June receipt|receipt.pdf"
    // for entry 7. The inner join leaves out a link whose document is not in Documents.
    QStringList links()
    {
        return rows(QStringLiteral("select td.EntryID, d.Title, d.FileName from TransDocuments td inner join Documents d "
                                   "on d.DocumentID = td.DocumentID order by td.EntryID"));
    }

    TfmTransactions* journal = nullptr;
    QString file;
    QString presetTitle;   // the details the dialog came with
};

TEST_F(JournalDocumentsTest, ANewDocumentIsArchivedAndLinkedToTheJournalsEntry)
{
    Entry e;
    e.Title = QStringLiteral("rent of June");
    const int id = addEntry(e);
    select(id);
    // The handler is called directly below, which a disabled label would not prevent, so its state
    // is asserted separately.
    ASSERT_TRUE(journal->laAddNewDoc->isEnabled());
    answerNewDocument(QStringLiteral("June receipt"));
    journal->laAddNewDocClick();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("تمت إضافة الوثيقة"));
    // The stored name is the bare file name, without the folder it was picked from.
    EXPECT_EQ(links(), QStringList{QStringLiteral("%1|June receipt|receipt.pdf").arg(id)});
    // The dialog came with the entry's title.
    EXPECT_EQ(presetTitle, QStringLiteral("rent of June"));
    select(id);
    // isHidden reads the label's own flag, so the check does not depend on the journal window
    // being on screen.
    EXPECT_FALSE(journal->laBrowseDocs->isHidden());

    // Cancelled: nothing more.
    prompts->answerOpenFile(QString());
    // An empty file name stands for a cancelled choice. No dialog step is queued, and the count
    // stays at the one link made above.
    journal->laAddNewDocClick();
    EXPECT_EQ(links().size(), 1);
}

TEST_F(JournalDocumentsTest, LinkingAndBrowsingNeedTheDocumentsReadRight)
{
    const int id = addEntry(Entry());
    select(id);
    // A poster without any documents right.
    EXPECT_FALSE(journal->Label3->isEnabled());
    EXPECT_FALSE(journal->laBrowseDocs->isEnabled());
    // Both refusals give the same text, so the prompts are cleared before each call; otherwise the
    // second check could pass on the first call's message.
    prompts->clear();
    journal->Label3Click();
    EXPECT_EQ(prompts->lastText(), QString::fromUtf8(NoRightText));
    prompts->clear();
    journal->laBrowseDocsClick();
    EXPECT_EQ(prompts->lastText(), QString::fromUtf8(NoRightText));
    EXPECT_EQ(fmMain->paYard->findChild<TfmDocumentsMod*>(), nullptr);

    // With the reader's right the entry's document opens in the module.
    journal_test::exec(conn, QStringLiteral("update Roles set Functions = 'acc,docrdr' where RoleName = 'poster'"));
    journal_test::exec(conn, QStringLiteral("insert into Documents (DocumentID, Title, FileName, GroupID, Contents) "
                                            "values (40, 'scan', 'scan.pdf', 10, 'x')"));
    // The new right and document 40 are committed before the link is made and the user logs in
    // again.
    conn->transaction()->commit();
    linkDocument(id, 40);
    login(ClerkID, QStringLiteral("Clerk"), QStringLiteral("poster"));
    // The labels still reflect the earlier login until the entry is selected again.
    select(id);
    EXPECT_TRUE(journal->Label3->isEnabled());
    ASSERT_TRUE(journal->laBrowseDocs->isEnabled());
    journal->laBrowseDocsClick();
    auto* documents = fmMain->paYard->findChild<TfmDocumentsMod*>();
    ASSERT_NE(documents, nullptr);
    EXPECT_EQ(documents->CurrentDocumentID(), 40);
    // A reader adds nothing there.
    EXPECT_TRUE(documents->bbAddDoc->isHidden());
}

TEST_F(JournalDocumentsTest, TheMultiLineEditorArchivesItsDocumentWithTheEntry)
{
    auto* editor = new TfmMultiEntry();
    editor->Setup(QStringLiteral("t"), -1, -1, false, false);
    editor->open();
    EXPECT_TRUE(editor->cxDocument->isEnabled());
    editor->edDetails->setText(QStringLiteral("fees of May"));
    // Account 15 is debited and account 11 credited with 30 each, so the entry balances and the
    // document is the one thing left to decide the outcome.
    type(editor->sgDebit, 0, 0, QStringLiteral("15"));
    type(editor->sgDebit, 0, 1, QStringLiteral("30"));
    type(editor->sgCredit, 0, 0, QStringLiteral("11"));
    type(editor->sgCredit, 0, 1, QStringLiteral("30"));
    editor->cxDocument->setChecked(true);

    // The archive's dialog cancelled: nothing is posted.
    const QStringList before = everything();
    // Both answers are queued before the press: yes to the question, then no file.
    prompts->answerQuestion(true);
    prompts->answerOpenFile(QString());
    QTest::mouseClick(editor->bbInsertEntry, Qt::LeftButton);
    EXPECT_EQ(everything(), before);

    // The spy starts after the cancelled press, so a count of one belongs to the second press
    // alone. That press reuses the lines typed above, which the cancelled one left in the editor.
    QSignalSpy accepted(editor, &QDialog::accepted);
    prompts->answerQuestion(true);
    answerNewDocument(QStringLiteral("fees receipt"));
    QTest::mouseClick(editor->bbInsertEntry, Qt::LeftButton);
    ASSERT_EQ(accepted.count(), 1) << prompts->lastText().toStdString();
    // In this editor the dialog's details are prefilled from edDetails, where the journal uses the
    // entry's title.
    EXPECT_EQ(presetTitle, QStringLiteral("fees of May"));
    EXPECT_EQ(links(), QStringList{QStringLiteral("%1|fees receipt|receipt.pdf").arg(lastEntryID())});
    delete editor;
}

} // namespace
