// Folders: their record class, the folders page with its searches and
// folder windows, and the add-folder dialog, which stores a folder with its
// files whole or not at all.

#include "DocumentsFixture.h"

#include "TFolder.h"
#include "TfmAddFolder.h"

#include <QComboBox>
#include <QLabel>
#include <QTabWidget>
#include <QToolButton>

namespace {

// Drives folders through real widgets and then checks both what the grids show and what the tables
// hold. addFolder stores folders directly for the search test, while fillDialog opens the
// add-folder dialog from a documents window and fills it, leaving the final click on bbAddFolder
// to the test. File dialogs and questions are answered by prompts, so an answer has to be queued
// before the click that asks for it. Dialogs are reached through shared globals such as
// fmAddFolder and fmErrorDlg, whose state carries over from one step to the next.
class FoldersTest : public DocumentsFixture
{
protected:
    // Commits at once, so the folder is stored before a window is opened to list it. Group 10 is
    // one the logged-in user sees; the search test passes 20 for a folder that has to stay out of
    // the list.
    int addFolder(const QString& name, const QString& location, int group = 10)
    {
        TFolder folder(dmData->IBConnection1, dmData->SQLTransaction1);
        TFolderInfo info;
        info.FolderName = name;
        info.Location = location;
        info.UserID = KeeperID;
        info.GroupID = group;
        const int id = folder.AddFolder(info);
        dmData->Commit();
        return id;
    }

    static QStringList folderRows(const TfmDocumentsMod* w)
    {
        // Joins columns 1 and 2 of each row, as in "a_c|1-10", so that one list comparison covers
        // the texts, their number and their order.
        QStringList out;
        for (int r = 0; r < w->sgFolders->rowCount(); ++r)
            out << w->sgFolders->item(r, 1)->text() + QLatin1Char('|') + w->sgFolders->item(r, 2)->text();
        return out;
    }

    // The add-folder dialog filled as a user fills it.
    TfmAddFolder* fillDialog(const QString& title, const QString& location, const QStringList& files,
                             const QStringList& details)
    {
        // The window serves only to reach bbAddFolder and is destroyed on return. The dialog
        // outlives it, and the tests go on using it through the returned pointer.
        std::unique_ptr<TfmDocumentsMod> w(openWindow());
        QTest::mouseClick(w->bbAddFolder, Qt::LeftButton);
        TfmAddFolder* dialog = fmAddFolder;
        // ASSERT macros cannot be used in a function that returns a value, so a dialog that did
        // not open is passed on as null and the caller asserts on it.
        if (dialog == nullptr)
            return nullptr;
        dialog->edTitle->setText(title);
        dialog->edLocation->setText(location);
        // Each click takes one queued answer and adds one row, so file i is expected in row i,
        // where its details are then written.
        for (int i = 0; i < files.size(); ++i) {
            prompts->answerOpenFile(files.at(i));
            QTest::mouseClick(dialog->bbAdd, Qt::LeftButton);
            // value(i) gives an empty string past the end of the list, so a test may pass fewer
            // details than files, or none.
            dialog->sgFiles->item(i, TfmAddFolder::ColDetails)->setText(details.value(i));
        }
        return dialog;
    }
};

TEST_F(FoldersTest, FoldersAreSearchedByTitleAndLocationWithinTheUsersGroups)
{
    // Each folder separates one rule. "a_c" would also find "abc 100%" if the underscore were a
    // wildcard, "2-1-10" contains "1-10" without beginning with it, and the last folder matches
    // "abc" but belongs to group 20.
    addFolder(QStringLiteral("ABC"), QStringLiteral("1-10-2"));
    addFolder(QStringLiteral("abc 100%"), QStringLiteral("2-1-10"));
    addFolder(QStringLiteral("a_c"), QStringLiteral("1-10"));
    addFolder(QStringLiteral("abc of the branch"), QStringLiteral("1-10-9"), 20);

    std::unique_ptr<TfmDocumentsMod> w(openWindow());
    QTest::mouseClick(w->sbFolders, Qt::LeftButton);
    EXPECT_EQ(w->PageControl1->currentWidget(), w->tsFolders);
    // Newest first, the branch's folder left out.
    EXPECT_EQ(folderRows(w.get()), (QStringList{QStringLiteral("a_c|1-10"), QStringLiteral("abc 100%|2-1-10"),
                                                QStringLiteral("ABC|1-10-2")}));
    struct Case { const char* title; const char* location; QStringList found; };
    // In the second case no listed location begins with "9", so finding "a_c" shows that the
    // location was ignored once a title was given. With both boxes empty the search lists
    // everything the user may see.
    const Case cases[] = {
        {"abc", "", {QStringLiteral("abc 100%|2-1-10")}},         // case as stored
        {"a_c", "9", {QStringLiteral("a_c|1-10")}},               // literal; the title wins
        {"0%", "", {QStringLiteral("abc 100%|2-1-10")}},
        {"", "1-10", {QStringLiteral("a_c|1-10"), QStringLiteral("ABC|1-10-2")}},   // begins with
        {"", "", {QStringLiteral("a_c|1-10"), QStringLiteral("abc 100%|2-1-10"), QStringLiteral("ABC|1-10-2")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.title) + "/" + c.location);
        // Both boxes are set on every pass, so no text is carried over from the case before.
        // Return is pressed in the location box even when the search is by title.
        w->edSearchFolder->setText(QString::fromUtf8(c.title));
        w->edLocationSearch->setText(QString::fromUtf8(c.location));
        QTest::keyClick(w->edLocationSearch, Qt::Key_Return);
        EXPECT_EQ(folderRows(w.get()), c.found);
        // A search by title is expected to empty the location box; a search by location alone
        // keeps its text, so it is not checked.
        if (*c.title != 0) {
            EXPECT_TRUE(w->edLocationSearch->text().isEmpty());
        }
    }

    // Refusals of the record class.
    TFolder folder(dmData->IBConnection1, dmData->SQLTransaction1);
    // The group is valid in both attempts, which leaves the name as the only reason for refusal:
    // first blanks alone, then one character more than FolderNameLength.
    TFolderInfo bad;
    bad.GroupID = 10;
    bad.FolderName = QStringLiteral("   ");
    EXPECT_EQ(folder.AddFolder(bad), -1);
    bad.FolderName = QString(TFolder::FolderNameLength + 1, QLatin1Char('x'));
    EXPECT_EQ(folder.AddFolder(bad), -1);
    EXPECT_FALSE(folder.GetLastError().isEmpty());
}

TEST_F(FoldersTest, AFolderIsAddedWithItsFilesAndBrowsedInAWindowOfItsOwn)
{
    const QString a = writeFile(QStringLiteral("a.txt"), "A");
    const QString b = writeFile(QStringLiteral("b.png"), encoded(picture(2, 2), "PNG"));
    // The second file's details are two blanks, which sets up the later check that its document
    // takes the folder's title, "Lease 2024".
    TfmAddFolder* dialog = fillDialog(QStringLiteral("Lease 2024"), QStringLiteral("1-10-2"), {a, b},
                                      {QStringLiteral("the lease"), QStringLiteral("  ")});
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->sgFiles->item(1, TfmAddFolder::ColName)->text(), QStringLiteral("b.png"));
    EXPECT_TRUE(dialog->sgFiles->isColumnHidden(TfmAddFolder::ColPath));
    QTest::mouseClick(dialog->bbAddFolder, Qt::LeftButton);
    EXPECT_FALSE(fmErrorDlg->isVisible()) << fmErrorDlg->meDetail->toPlainText().toStdString();
    // No event loop runs between the test's own calls, so a deferred deletion would stay pending
    // and fmAddFolder would still be set. After this line the local dialog pointer must not be
    // used.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(fmAddFolder, nullptr);   // closed and freed

    // Committed: the folder and its documents, the blank details replaced
    // by the folder's title.
    const QStringList folders = rows(QStringLiteral("select FolderID, FolderName, Location, UserID, GroupID from Folders"));
    ASSERT_EQ(folders.size(), 1);
    // Section 0 is the generated id and the sections from 1 on are the rest: "5|Lease
    // 2024|1-10-2|600|10" would split into "5" and "Lease 2024|1-10-2|600|10". The id is kept for
    // comparing the documents and the folder window.
    const QString folderID = folders.front().section(QLatin1Char('|'), 0, 0);
    EXPECT_EQ(folders.front().section(QLatin1Char('|'), 1), QStringLiteral("Lease 2024|1-10-2|600|10"));
    EXPECT_EQ(rows(QStringLiteral("select Title, FileName, FolderID from Documents order by DocumentID")),
              (QStringList{QStringLiteral("the lease|a.txt|") + folderID, QStringLiteral("Lease 2024|b.png|") + folderID}));

    // Browsing it: a window of its own with that folder's documents.
    std::unique_ptr<TfmDocumentsMod> w(openWindow());
    w->sbFoldersClick();
    // Browsing works on the current row, so the only folder is made current first. The window that
    // bbBrowseClick returns belongs to the caller, hence the unique_ptr.
    w->sgFolders->setCurrentCell(0, 1);
    std::unique_ptr<TfmDocumentsMod> folderWindow(w->bbBrowseClick());
    ASSERT_NE(folderWindow, nullptr);
    EXPECT_EQ(folderWindow->windowTitle(), QStringLiteral("المُجلّد: Lease 2024"));
    EXPECT_EQ(listed(folderWindow.get()).size(), 2);
    EXPECT_TRUE(folderWindow->sbFolders->isHidden());
    EXPECT_TRUE(folderWindow->edSearch->isHidden());
    EXPECT_EQ(folderWindow->PageControl1->currentWidget(), folderWindow->tsDocuments);
    // Adding a document there files it in the folder.
    prompts->answerOpenFile(a);
    // bbAddDocClick does not return until its dialog is closed, so the typing is queued beforehand
    // and runs inside the dialog's own event loop. Queued after the call, it would come too late.
    QTimer::singleShot(0, [] {
        fmNewDocument->edTitle->setText(QStringLiteral("annex"));
        QTest::mouseClick(fmNewDocument->bbAdd, Qt::LeftButton);
    });
    folderWindow->bbAddDocClick();
    EXPECT_EQ(listed(folderWindow.get()).size(), 3);
    EXPECT_EQ(folderWindow->FolderID, folderID.toInt());

    // After a deletion a folder window lists what is left of its folder,
    // under the folder's name, never the loose documents of the main window.
    prompts->answerOpenFile(a);
    // The same steps from the main window w store a document without a folder, which the deletion
    // check below needs as a counterexample.
    QTimer::singleShot(0, [] {
        fmNewDocument->edTitle->setText(QStringLiteral("loose"));
        QTest::mouseClick(fmNewDocument->bbAdd, Qt::LeftButton);
    });
    w->bbAddDocClick();
    // Without a loose document in the table, the check after the deletion could not tell a list
    // limited to the folder from one that is not.
    ASSERT_EQ(rows(QStringLiteral("select count(*) from Documents where FolderID is null")), QStringList{"1"});
    // The ids are taken before the deletion. The first is deleted and before.mid(1), the other two
    // in the same order, is what the window has to show afterwards.
    const QStringList before = listed(folderWindow.get());
    selectDocument(folderWindow.get(), before.front().toInt());
    prompts->answerQuestion(true);
    QTest::mouseClick(folderWindow->bbDelete, Qt::LeftButton);
    EXPECT_EQ(listed(folderWindow.get()), before.mid(1));
    EXPECT_EQ(folderWindow->laTitle->text(), QStringLiteral("المُجلد: Lease 2024"));
    // Every queued answer was asked for, so no step got through by skipping its file dialog or the
    // question before the deletion.
    EXPECT_TRUE(prompts->allAnswersUsed());
}

TEST_F(FoldersTest, AFolderWhoseFileFailsIsNotStoredAtAll)
{
    const QString a = writeFile(QStringLiteral("a.txt"), "A");
    const QString b = writeFile(QStringLiteral("b.txt"), "B");
    // The file that will fail comes last, so storing the files in list order would already have
    // handled two good ones when the error appears.
    const QString gone = writeFile(QStringLiteral("gone.txt"), "G");
    TfmAddFolder* dialog = fillDialog(QStringLiteral("Broken"), QString(), {a, b, gone}, {});
    ASSERT_NE(dialog, nullptr);
    // The file has to exist while it is being picked and be missing only when the folder is
    // stored, so it is removed between the two.
    QFile::remove(gone);
    QTest::mouseClick(dialog->bbAddFolder, Qt::LeftButton);
    ASSERT_TRUE(fmErrorDlg->isVisible());
    EXPECT_EQ(fmErrorDlg->meDetail->toPlainText(), QStringLiteral("الملف غير موجود"));
    fmErrorDlg->close();
    EXPECT_EQ(fmAddFolder, dialog);   // stays open for a correction
    EXPECT_TRUE(dialog->isVisible());
    // Whatever commits next stores nothing of it.
    dmData->Commit();
    // Both tables are checked, since a folder row without its files or documents without their
    // folder would each break the rule of whole or nothing.
    EXPECT_TRUE(rows(QStringLiteral("select FolderID from Folders")).isEmpty());
    EXPECT_TRUE(rows(QStringLiteral("select DocumentID from Documents")).isEmpty());

    // The missing title or files are told before anything is written.
    dialog->edTitle->setText(QStringLiteral("  "));
    // The three files are still listed from the failed attempt, so the blank title is the only
    // thing missing here. Afterwards the title is filled in and the list emptied, to reach the
    // other message.
    QTest::mouseClick(dialog->bbAddFolder, Qt::LeftButton);
    EXPECT_EQ(prompts->lastText(), QStringLiteral("لا بد من كتابة العنوان"));
    dialog->edTitle->setText(QStringLiteral("t"));
    // Removing a row moves the others up, so row 0 is deleted until none is left. The loop ends
    // only because each click takes one row away.
    while (dialog->sgFiles->rowCount() > 0) {
        dialog->sgFiles->setCurrentCell(0, TfmAddFolder::ColName);
        QTest::mouseClick(dialog->bbDelete, Qt::LeftButton);
    }
    QTest::mouseClick(dialog->bbAddFolder, Qt::LeftButton);
    EXPECT_EQ(prompts->lastText(), QStringLiteral("لابد إضافة ملفات"));
    dialog->close();
}

} // namespace
