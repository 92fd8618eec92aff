// The documents window: its lists, search, opening through the desktop,
// saving, retitling, deleting, the picker and the error texts.

#include "DocumentsFixture.h"

#include "DocumentErrors.h"
#include "FullDisk.h"
#include "TfmImageForm.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <sys/stat.h>

namespace {

// Drives a real TfmDocumentsMod over a test database: files are archived through the add-document
// dialog, a window is opened, its buttons and search box are used, and the grid, the error dialog,
// the recorded URLs or the tables are checked. What a window lists depends on who is logged in
// when Open runs, so tests log in first and call Open again after changing user. Rows written
// through the test's own connection have to be committed before the window's connection can see
// them. Answers to prompts are queued before the click that asks for them.
class DocumentsWindowTest : public DocumentsFixture
{
protected:
    // A folder of group Group with its documents, written as another
    // program would (oldest first).
    void addFolderRow(int folderID, const QString& name, const QString& location, int group)
    {
        // The folder's owner is fixed as user 600, the keeper, so a test varies just the group,
        // which decides who sees the folder's documents.
        testdb::exec(conn, QStringLiteral("insert into Folders (FolderID, FolderName, Location, UserID, GroupID) "
                                          "values (:F, :N, :L, 600, :G)"),
                     {{QStringLiteral("F"), folderID}, {QStringLiteral("N"), name}, {QStringLiteral("L"), location},
                      {QStringLiteral("G"), group}});
        // The window reads through dmData's connection, which would not see this row while it is
        // uncommitted.
        conn->transaction()->commit();
    }
};

TEST_F(DocumentsWindowTest, TheListsShowTheRightDocumentsInTheirOrder)
{
    const QString file = writeFile(QStringLiteral("f.txt"), "f");
    addFolderRow(1, QStringLiteral("Invoices"), QStringLiteral("1-10-2"), 10);
    // Loose and filed documents are archived alternately, so a list that mixed the two kinds or
    // used the wrong order could not match by chance.
    const int loose1 = archiveAndCommit(file, QStringLiteral("loose one"));
    const int inFolder1 = archiveAndCommit(file, QStringLiteral("filed one"), 1);
    const int loose2 = archiveAndCommit(file, QStringLiteral("loose two"));
    const int inFolder2 = archiveAndCommit(file, QStringLiteral("filed two"), 1);
    // A document of the other branch's group.
    login(StrangerID, QStringLiteral("Stranger"), QStringLiteral("keeper"));
    // The document gets its group from the user logged in while archiving, so the login before
    // this line is what puts it in the branch's group 20.
    const int strangers = archiveAndCommit(file, QStringLiteral("loose of the branch"));
    login(KeeperID, QStringLiteral("Keeper"), QStringLiteral("keeper"));

    std::unique_ptr<TfmDocumentsMod> w(openWindow());
    // Loose documents of the user's groups, newest first.
    EXPECT_EQ(listed(w.get()), (QStringList{QString::number(loose2), QString::number(loose1)}));
    EXPECT_EQ(w->laTitle->text(), QStringLiteral("وثائق بدون مجلدات"));
    EXPECT_TRUE(w->laLocation->isHidden());
    EXPECT_TRUE(w->bbSelect->isHidden());

    // Opened on one document: that one, when it is loose; a filed one is not
    // found that way.
    w->Open(loose1, false, -1);
    // Open on an existing window replaces its list, so one window can serve several cases.
    EXPECT_EQ(listed(w.get()), QStringList{QString::number(loose1)});
    w->Open(inFolder1, false, -1);
    EXPECT_TRUE(listed(w.get()).isEmpty());
    // With no row there is nothing to change.
    EXPECT_TRUE(w->bbDelete->isHidden());
    EXPECT_TRUE(w->bbModify->isHidden());
    // The handlers are called directly, past any hidden button, to show that each one copes with
    // having no current row. No prompt answer is queued, and SelectedDocumentID must keep its
    // "nothing chosen" value of -1.
    w->bbOpenClick();
    w->bbModifyClick();
    w->bbSelectClick();
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(w->SelectedDocumentID, -1);

    // A folder: its documents, oldest first, with its title and location.
    std::unique_ptr<TfmDocumentsMod> folder(openWindow(-1, false, 1));
    EXPECT_EQ(listed(folder.get()), (QStringList{QString::number(inFolder1), QString::number(inFolder2)}));
    EXPECT_EQ(folder->laTitle->text(), QStringLiteral("المُجلد: Invoices"));
    EXPECT_EQ(folder->laLocation->text(), QStringLiteral("1-10-2"));
    EXPECT_FALSE(folder->laLocation->isHidden());

    // The other branch sees its own loose document only.
    login(StrangerID, QStringLiteral("Stranger"), QStringLiteral("keeper"));
    // Both windows were filled for the keeper, and the new login takes effect in them through this
    // second Open. Folder 1 belongs to group 10 and the stranger is in group 20 alone, so that
    // folder comes up empty.
    w->Open(-1, false, -1);
    EXPECT_EQ(listed(w.get()), QStringList{QString::number(strangers)});
    folder->Open(-1, false, 1);
    EXPECT_TRUE(listed(folder.get()).isEmpty());
}

TEST_F(DocumentsWindowTest, TheSearchIsLiteralCaseBlindAndLimitedToColleagues)
{
    const QString file = writeFile(QStringLiteral("s.txt"), "s");
    addFolderRow(1, QStringLiteral("Reports"), QString(), 10);
    const int abc = archiveAndCommit(file, QStringLiteral("ABC report"));
    const int filed = archiveAndCommit(file, QStringLiteral("abc filed"), 1);
    // The next three titles tell literal text from SQL wildcards. As a LIKE pattern, "50%" would
    // also find "file 2 and 50 off", "e_2" would also find the "e 2" in that title, and "%" would
    // find every titled document.
    const int percent = archiveAndCommit(file, QStringLiteral("discount 50% off"));
    const int underscore = archiveAndCommit(file, QStringLiteral("file_2"));
    const int plain = archiveAndCommit(file, QStringLiteral("file 2 and 50 off"));
    login(ColleagueID, QStringLiteral("Colleague"), QStringLiteral("keeper"));
    // Written by another user of group 10, so the keeper's search must find it. The stranger's
    // title below also contains "abc" but must stay out, which is why its ID is not kept.
    const int colleagues = archiveAndCommit(file, QStringLiteral("abc of a colleague"));
    login(StrangerID, QStringLiteral("Stranger"), QStringLiteral("keeper"));
    archiveAndCommit(file, QStringLiteral("abc of the branch"));
    login(KeeperID, QStringLiteral("Keeper"), QStringLiteral("keeper"));
    // A document of no known author.
    testdb::exec(conn, QStringLiteral("insert into Documents (DocumentID, Title, FileName, GroupID) values "
                                      "(900, 'abc without author', 'x.txt', 20)"));
    // Document 900 has no UserID and sits in group 20, where the keeper is not a member. The
    // search still has to find it, so a missing author must not drop a row.
    conn->transaction()->commit();

    std::unique_ptr<TfmDocumentsMod> w(openWindow());
    struct Case { const char* text; QList<int> found; };
    // Results are compared in order, with the latest first. For "abc" that is 900, the
    // colleague's, the filed one and "ABC report": unlike the plain list, the search includes
    // documents in folders.
    const Case cases[] = {
        {"abc", {900, colleagues, filed, abc}},
        {"50%", {percent}},
        {"e_2", {underscore}},
        {"%", {percent}},
    };
    for (const Case& c : cases) {
        // Adds the search text to a failure message, since the cases share the same check.
        SCOPED_TRACE(c.text);
        w->edSearch->setText(QString::fromUtf8(c.text));
        // The search is started with Return here and with the button further down, so both ways
        // are covered.
        QTest::keyClick(w->edSearch, Qt::Key_Return);
        QStringList expected;
        for (int id : c.found)
            expected << QString::number(id);
        EXPECT_EQ(listed(w.get()), expected);
    }
    // This document is expected in none of the results; its absence is what the wildcard cases
    // test.
    Q_UNUSED(plain);

    // An empty search lists the latest loose documents again.
    w->edSearch->setText(QStringLiteral("  "));
    QTest::mouseClick(w->bbSearch, Qt::LeftButton);
    // The five are the loose documents of group 10: "ABC report", the "50%" one, "file_2", "file 2
    // and 50 off" and the colleague's. The filed one is left out, and the stranger's and number
    // 900 belong to group 20. Two spaces count as an empty search.
    EXPECT_EQ(listed(w.get()).size(), 5);
}

TEST_F(DocumentsWindowTest, OpeningHandsAPrivateCopyToTheDesktop)
{
    const int id = archiveAndCommit(writeFile(QStringLiteral("contract.pdf"), "%PDF-1.4 body"), QStringLiteral("c"));
    std::unique_ptr<TfmDocumentsMod> w(openWindow());
    selectDocument(w.get(), id);
    QTest::mouseClick(w->bbOpen, Qt::LeftButton);
    // Has to stop the test on failure, because front() on an empty vector is undefined.
    ASSERT_EQ(opened.size(), 1u);
    const QString path = opened.front().toLocalFile();
    const QString folder = QFileInfo(path).absolutePath();
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("contract.pdf"));
    EXPECT_TRUE(folder.startsWith(db->folder() + QStringLiteral("/copies/")));
    QFile copy(path);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("%PDF-1.4 body"));
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
    // st_mode also holds the file type, so it is masked down to the permission bits. 0700 lets the
    // owner alone enter the folder, and 0600 below lets the owner alone read and write the copy.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A second open replaces the copy, also when a link stands in its place;
    // the link's target is left alone.
    const QString target = writeFile(QStringLiteral("target.txt"), "untouched");
    // The copy's path now becomes a link to target.txt. Opening that path for writing would follow
    // the link and overwrite the target, so the link itself has to be replaced by a regular file.
    QFile::remove(path);
    ASSERT_TRUE(QFile::link(target, path));
    QTest::mouseClick(w->bbOpenForPrint, Qt::LeftButton);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    QFile target2(target);
    ASSERT_TRUE(target2.open(QIODevice::ReadOnly));
    EXPECT_EQ(target2.readAll(), QByteArray("untouched"));

    // A folder that others may enter, or a link in its place, is refused.
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    QTest::mouseClick(w->bbOpen, Qt::LeftButton);
    // The count stays at 2 from the two earlier opens, so the refused copy never reached the
    // desktop.
    EXPECT_EQ(opened.size(), 2u);
    EXPECT_TRUE(fmErrorDlg->isVisible());
    fmErrorDlg->close();
    ::chmod(QFile::encodeName(folder).constData(), 0700);
}

TEST_F(DocumentsWindowTest, CopiesAreNamedByTheLastPartOfTheStoredName)
{
    // The second argument, 7, is the number used in the fallback name. Both slash and backslash
    // separate parts, so "C:\dir\report.doc" gives "report.doc", while "dir/" has an empty last
    // part and gives "document7", as do "." and "..".
    struct Case { const char* stored; const char* copy; };
    for (const Case& c : {Case{"a/b/../../evil.txt", "evil.txt"}, Case{"C:\\dir\\report.doc", "report.doc"},
                          Case{"..", "document7"}, Case{".", "document7"}, Case{"", "document7"},
                          Case{"dir/", "document7"}, Case{"تقرير.pdf", "تقرير.pdf"}})
        EXPECT_EQ(DocumentOpener::CopyName(QString::fromUtf8(c.stored), 7), QString::fromUtf8(c.copy)) << c.stored;
}

// On a full disk neither the copy handed to the desktop nor a saved file is
// left empty or partial: an older copy and an older file stay as they were,
// the error dialog says why, and nothing is handed to the desktop.
TEST_F(DocumentsWindowTest, OnAFullDiskCopiesAndSavedFilesKeepTheOlderOnes)
{
    const int id = archiveAndCommit(writeFile(QStringLiteral("contract.pdf"), "%PDF-1.4 body"), QStringLiteral("c"));
    std::unique_ptr<TfmDocumentsMod> w(openWindow());
    selectDocument(w.get(), id);
    // The body runs once for each kind of full disk. An ASSERT that fails inside it leaves the
    // lambda, not the whole test.
    FullDisk::forEachKind(db->folder() + QStringLiteral("/temp"), [&](FullDisk& disk) {
        // A first copy while there is room.
        DocumentOpener::SetBaseFolderForTest(disk.folder());
        // URLs from an earlier round would spoil the count, which must be 1 after the first open
        // and still 1 after the failed one.
        opened.clear();
        QTest::mouseClick(w->bbOpen, Qt::LeftButton);
        ASSERT_EQ(opened.size(), 1u);
        const QString copy = opened.front().toLocalFile();
        const QString saved = disk.put(QStringLiteral("saved.pdf"), "older file");
        disk.fill(4);

        QTest::mouseClick(w->bbOpen, Qt::LeftButton);
        EXPECT_EQ(opened.size(), 1u);
        EXPECT_TRUE(fmErrorDlg->isVisible());
        EXPECT_TRUE(fmErrorDlg->meDetail->toPlainText().contains(copy)) << fmErrorDlg->meDetail->toPlainText().toStdString();
        fmErrorDlg->close();
        QFile kept(copy);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray("%PDF-1.4 body"));
        kept.close();
        // Hidden files are listed too, so a partly written temporary file left beside the copy
        // would be noticed.
        EXPECT_EQ(QDir(QFileInfo(copy).absolutePath()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("contract.pdf")});

        prompts->answerSaveFile(saved);
        QTest::mouseClick(w->bbSaveAs, Qt::LeftButton);
        EXPECT_TRUE(fmErrorDlg->isVisible());
        // For a failed save the detail begins with the chosen file's path, then a colon and the
        // reason.
        EXPECT_TRUE(fmErrorDlg->meDetail->toPlainText().startsWith(saved + QStringLiteral(": ")))
            << fmErrorDlg->meDetail->toPlainText().toStdString();
        fmErrorDlg->close();
        EXPECT_EQ(disk.contents(QStringLiteral("saved.pdf")), QByteArray("older file"));
        disk.makeRoom();
    });
    // The base folder still points into the last disk's folder, so it is set back to the one from
    // SetUp.
    DocumentOpener::SetBaseFolderForTest(db->folder() + QStringLiteral("/copies"));
}

TEST_F(DocumentsWindowTest, SavingRetitlingAndDeleting)
{
    const int linked = archiveAndCommit(writeFile(QStringLiteral("linked.txt"), "L"), QStringLiteral("linked"));
    const int free = archiveAndCommit(writeFile(QStringLiteral("free.txt"), "free bytes"), QStringLiteral("free"));
    testdb::exec(conn, QStringLiteral("insert into ChequeDocuments (ChequeID, DocumentID) values (5, :D)"),
                 {{QStringLiteral("D"), linked}});
    // The link has to be committed for the window's connection to find it when deletion is tried.
    conn->transaction()->commit();
    std::unique_ptr<TfmDocumentsMod> w(openWindow());

    // Save: the bytes into the chosen file.
    selectDocument(w.get(), free);
    const QString saved = db->folder() + QStringLiteral("/saved.txt");
    // The click below runs the whole handler, including its question for a file name, so the
    // answer must be waiting beforehand.
    prompts->answerSaveFile(saved);
    QTest::mouseClick(w->bbSaveAs, Qt::LeftButton);
    QFile f(saved);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("free bytes"));

    // Retitle.
    prompts->answerInput(QStringLiteral("<b>new</b> title"));
    QTest::mouseClick(w->bbModify, Qt::LeftButton);
    // The markup must be stored as typed. rows() commits before it reads, so its query runs in a
    // new transaction that can see what the window wrote.
    EXPECT_EQ(rows(QStringLiteral("select Title from Documents where DocumentID = :D"), {{QStringLiteral("D"), free}}),
              QStringList{QStringLiteral("<b>new</b> title")});

    // A linked document is refused before any question.
    selectDocument(w.get(), linked);
    // No answer is queued here, so the last text shown must be the refusal and not a question.
    QTest::mouseClick(w->bbDelete, Qt::LeftButton);
    EXPECT_EQ(prompts->lastText(), QStringLiteral("هذه الوثيقة لها إرتباط بإجراء، لذلك لا يُمكن حذفها"));

    // No, then yes.
    selectDocument(w.get(), free);
    prompts->answerQuestion(false);
    QTest::mouseClick(w->bbDelete, Qt::LeftButton);
    // The question names the stored file, free.txt, although the title has just been changed.
    EXPECT_EQ(prompts->lastText(), QStringLiteral("هل أنت متأكد من حذف الوثيقة: free.txt"));
    prompts->answerQuestion(true);
    QTest::mouseClick(w->bbDelete, Qt::LeftButton);
    // After the "no" the row was still there and selected, so the second click could delete it
    // without another selection.
    EXPECT_EQ(rows(QStringLiteral("select DocumentID from Documents order by DocumentID")),
              QStringList{QString::number(linked)});
    EXPECT_EQ(listed(w.get()), QStringList{QString::number(linked)});
    EXPECT_TRUE(prompts->allAnswersUsed());
}

TEST_F(DocumentsWindowTest, ThePickerGivesTheChosenDocumentToItsCaller)
{
    const QString file = writeFile(QStringLiteral("p.txt"), "p");
    const int first = archiveAndCommit(file, QStringLiteral("first"));
    const int second = archiveAndCommit(file, QStringLiteral("second"));
    // Held by a plain pointer because the end of the test checks that closing the window does not
    // free it.
    auto* picker = new TfmDocumentsMod(nullptr);
    picker->Open(-1, true, -1);
    EXPECT_FALSE(picker->bbSelect->isHidden());
    EXPECT_FALSE(picker->bbCancel->isHidden());
    // exec() blocks, so the clicks are posted first and run inside its event loop.
    QTimer::singleShot(0, [picker, first] {
        selectDocument(picker, first);
        QTest::mouseClick(picker->bbSelect, Qt::LeftButton);
    });
    EXPECT_EQ(picker->exec(), QDialog::Accepted);
    EXPECT_EQ(picker->SelectedDocumentID, first);

    // Cancelled: nothing chosen.
    QTimer::singleShot(0, [picker] { QTest::mouseClick(picker->bbCancel, Qt::LeftButton); });
    EXPECT_EQ(picker->exec(), QDialog::Rejected);

    // Adding a document from the picker reloads it as a plain list.
    const QString third = writeFile(QStringLiteral("third.txt"), "3");
    prompts->answerOpenFile(third);
    // The add-document dialog is modal as well, so its input is also posted before the call that
    // opens it.
    QTimer::singleShot(0, [] {
        fmNewDocument->edTitle->setText(QStringLiteral("third"));
        QTest::mouseClick(fmNewDocument->bbAdd, Qt::LeftButton);
    });
    picker->bbAddDocClick();
    EXPECT_TRUE(picker->bbSelect->isHidden());
    EXPECT_EQ(listed(picker).size(), 3);
    // The list runs third, second, first, so the middle row is the second document.
    EXPECT_EQ(listed(picker).at(1), QString::number(second));
    // Closed, it is still its caller's to free.
    QPointer<TfmDocumentsMod> alive(picker);
    picker->close();
    // Carries out any deleteLater() that close() may have posted. Without this, such a deletion
    // would still be pending and the pointer check would pass too early.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Stops here if the window is already gone, as the delete below would then free it twice.
    ASSERT_FALSE(alive.isNull());
    delete picker;
}

TEST_F(DocumentsWindowTest, ErrorDetailsNeverShowTheAttachmentsLogin)
{
    // The attachments databases set in a folder whose name quotes the
    // password: the failure's text would show it.
    const QString secret = dmData->IBConnection1->password();
    // With an empty password there would be nothing to hide and the checks below would prove
    // nothing.
    ASSERT_FALSE(secret.isEmpty());
    // Archived while the attachments path still lies in the test's folder; the path set next does
    // not exist, so opening the contents must fail.
    const int id = archiveAndCommit(writeFile(QStringLiteral("doc.txt"), "d"), QStringLiteral("doc"));
    dmData->onAttachmentBaseName = [secret] { return QStringLiteral("/nonexistent/") + secret + QStringLiteral("/archive"); };
    std::unique_ptr<TfmDocumentsMod> w(openWindow());
    selectDocument(w.get(), id);
    QTest::mouseClick(w->bbOpen, Qt::LeftButton);
    ASSERT_TRUE(fmErrorDlg->isVisible());
    const QString detail = fmErrorDlg->meDetail->toPlainText();
    EXPECT_FALSE(detail.isEmpty());
    EXPECT_FALSE(detail.contains(secret)) << detail.toStdString();
    // The password is replaced by *** and the rest of the path stays readable, so the message
    // still tells where the failure was.
    EXPECT_TRUE(detail.contains(QStringLiteral("/nonexistent/***/"))) << detail.toStdString();
    EXPECT_TRUE(opened.empty());
}

} // namespace
