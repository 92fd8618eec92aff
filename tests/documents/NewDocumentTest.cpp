// Archiving one file through the add-document dialog.

#include "DocumentsFixture.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>

#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs the add-document dialog from choosing a file to the stored row, including the ways it can
// refuse. Execute returns the new document's id, or -1 when nothing was added. It blocks while the
// dialog is open, so each test first queues the answer for the file dialog and then a zero timer
// that types and clicks inside the dialog's event loop. The same fmNewDocument serves every call,
// and a refusal leaves it open, so the timer has to reject it or Execute would not return.
class NewDocumentTest : public DocumentsFixture
{
};

TEST_F(NewDocumentTest, FilesOfEveryKindAreStoredWithTheirNameAndBytes)
{
    struct Case { const char* name; QByteArray bytes; };
    // The kinds differ in what could go wrong: binary data, a text with line ends that must not be
    // changed, and a file with no bytes at all, which is still a document.
    const Case cases[] = {
        {"scan.png", encoded(picture(3, 2), "PNG")},
        {"contract.pdf", QByteArray("%PDF-1.4 contract")},
        {"notes.txt", QByteArray("line one\nline two\n")},
        {"empty.bin", QByteArray()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeFile(QString::fromLatin1(c.name), c.bytes);
        const int id = archive(path, QStringLiteral("  details of ") + QString::fromLatin1(c.name));
        ASSERT_GT(id, 0) << prompts->lastText().toStdString();
        // The dialog keeps its labels after closing, so the name and directory it showed can be
        // checked once archive has returned.
        EXPECT_EQ(fmNewDocument->stFileName->text(), QString::fromLatin1(c.name));
        EXPECT_EQ(fmNewDocument->stDirectory->text(), QDir::toNativeSeparators(db->folder() + QStringLiteral("/files/")));
        dmData->Commit();
        // The title as typed, blanks and all; the group of the user's only
        // group; no folder.
        EXPECT_EQ(rows(QStringLiteral("select Title, FileName, UserID, GroupID, FolderID from Documents where DocumentID = :D"),
                       {{QStringLiteral("D"), id}}),
                  QStringList{QStringLiteral("  details of %1|%1|600|10|NULL").arg(QString::fromLatin1(c.name))});
        EXPECT_EQ(storedBytes(id), c.bytes);
    }
    // With one posting group the group is not asked for.
    EXPECT_TRUE(fmNewDocument->cbGroups->isHidden());
}

TEST_F(NewDocumentTest, CancellingBlankDetailsAndAVanishedFileAddNothing)
{
    const QString path = writeFile(QStringLiteral("a.txt"), "a");

    // The file dialog cancelled.
    prompts->answerOpenFile(QString());
    // An empty answer stands for a cancelled file dialog. No timer is queued, because the add
    // dialog is not expected to open.
    EXPECT_EQ(fmNewDocument->Execute(QStringLiteral("t"), -1), -1);

    // The dialog cancelled after choosing.
    prompts->answerOpenFile(path);
    QTimer::singleShot(0, [] { QTest::mouseClick(fmNewDocument->bbCancel, Qt::LeftButton); });
    EXPECT_EQ(fmNewDocument->Execute(QStringLiteral("t"), -1), -1);

    // Details of blanks: told, and the dialog stays open.
    prompts->answerOpenFile(path);
    bool stayed = false;
    // Whether the dialog stayed open is noted before reject closes it; read after Execute, it
    // would be false in any case.
    QTimer::singleShot(0, [&stayed] {
        fmNewDocument->edTitle->setText(QStringLiteral("   "));
        QTest::mouseClick(fmNewDocument->bbAdd, Qt::LeftButton);
        stayed = fmNewDocument->isVisible();
        fmNewDocument->reject();
    });
    EXPECT_EQ(fmNewDocument->Execute(QString(), -1), -1);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(prompts->lastText(), QStringLiteral("يحب إدخال معلومة عن الوثيقة"));

    // The file removed between choosing and adding.
    const QString gone = writeFile(QStringLiteral("gone.txt"), "x");
    prompts->answerOpenFile(gone);
    QString detail;
    // The removal happens inside the timer, when the file has been chosen but not yet added. The
    // message is copied here too, before the error dialog is closed. Capturing detail by reference
    // works because Execute returns only after the timer has run.
    QTimer::singleShot(0, [&detail, gone] {
        QFile::remove(gone);
        fmNewDocument->edTitle->setText(QStringLiteral("gone"));
        QTest::mouseClick(fmNewDocument->bbAdd, Qt::LeftButton);
        detail = fmErrorDlg->meDetail->toPlainText();
        fmErrorDlg->close();
        fmNewDocument->reject();
    });
    EXPECT_EQ(fmNewDocument->Execute(QString(), -1), -1);
    EXPECT_EQ(detail, QStringLiteral("الملف غير موجود"));

    // The commit comes first so that anything a refused attempt had left pending would be stored
    // and found by the query.
    dmData->Commit();
    EXPECT_TRUE(rows(QStringLiteral("select DocumentID from Documents")).isEmpty());
}

TEST_F(NewDocumentTest, TheGroupIsChosenOrTheUserWithoutOneIsWarned)
{
    // A second group gives the user a choice, so the group list has to appear; with a single group
    // it stays hidden.
    execAll({"insert into UserGroups (UserID, GroupID) values (600, 20)"});
    conn->transaction()->commit();
    dmData->Commit();
    const QString path = writeFile(QStringLiteral("b.txt"), "b");
    prompts->answerOpenFile(path);
    QTimer::singleShot(0, [] {
        EXPECT_FALSE(fmNewDocument->cbGroups->isHidden());
        // The group is picked by its name, so the test does not depend on the order of the list.
        // The stored row then has to carry 20 and not the user's other group.
        fmNewDocument->cbGroups->setCurrentIndex(fmNewDocument->cbGroups->findText(QStringLiteral("Branch office")));
        fmNewDocument->edTitle->setText(QStringLiteral("b"));
        QTest::mouseClick(fmNewDocument->bbAdd, Qt::LeftButton);
    });
    const int id = fmNewDocument->Execute(QString(), -1);
    ASSERT_GT(id, 0);
    dmData->Commit();
    EXPECT_EQ(rows(QStringLiteral("select GroupID from Documents where DocumentID = :D"), {{QStringLiteral("D"), id}}),
              QStringList{QStringLiteral("20")});

    // This user belongs to no group. No timer is queued to fill a dialog: the call is expected to
    // warn and return -1 by itself.
    login(LonerID, QStringLiteral("Loner"), QStringLiteral("keeper"));
    prompts->answerOpenFile(path);
    EXPECT_EQ(fmNewDocument->Execute(QString(), -1), -1);
    EXPECT_EQ(prompts->lastText(), QStringLiteral("ليس لديك اشتراك في مجموعة لذلك يا يُمكن إدراج أي معاملة"));
}

} // namespace

namespace {

TEST_F(NewDocumentTest, OnlyARegularFileOfBoundedSizeIsArchived)
{
    // A FIFO with a writer that lets go after a moment: read as a file, it
    // would have waited and then been stored.
    const QString fifo = db->folder() + QStringLiteral("/files/pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Opened for reading and writing, the pipe does not wait for a reader at the other end, and
    // the three bytes stay in it as long as this descriptor is open.
    const int writer = ::open(QFile::encodeName(fifo).constData(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, "abc", 3), 3);
    // Closing the descriptor after half a second ends the data. If the dialog ever read the pipe,
    // the test would then fail on its checks instead of hanging.
    std::thread release([writer] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ::close(writer);
    });
    // A file one byte over the limit (sparse: nothing is written).
    const QString large = writeFile(QStringLiteral("large.bin"), QByteArray());
    // One byte above MaxDocumentSize is the smallest size that has to be refused.
    ASSERT_TRUE(QFile::resize(large, TdmData::MaxDocumentSize + 1));

    const struct {
        QString path;
        QString detail;
    } cases[] = {
        {fifo, QStringLiteral("لا يُمكن أرشفة هذا الملف لأنه ليس ملفاً عادياً: ") + fifo},
        {db->folder() + QStringLiteral("/files"),
         QStringLiteral("لا يُمكن أرشفة هذا الملف لأنه ليس ملفاً عادياً: ") + db->folder() + QStringLiteral("/files")},
        {large, QStringLiteral("حجم الملف أكبر من الحد المسموح به للوثائق (256 ميغابايت): ") + large},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        prompts->answerOpenFile(c.path);
        QString detail;
        QTimer::singleShot(0, [&detail] {
            fmNewDocument->edTitle->setText(QStringLiteral("t"));
            QTest::mouseClick(fmNewDocument->bbAdd, Qt::LeftButton);
            // If no error appeared, detail stays empty and the comparison below fails, rather than
            // passing on a message from an earlier case.
            detail = fmErrorDlg->isVisible() ? fmErrorDlg->meDetail->toPlainText() : QString();
            fmErrorDlg->close();
            fmNewDocument->reject();
        });
        EXPECT_EQ(fmNewDocument->Execute(QString(), -1), -1);
        EXPECT_EQ(detail, c.detail);
    }
    // A std::thread that is still joinable when it is destroyed ends the whole program, so it is
    // joined before the test returns.
    release.join();
    dmData->Commit();
    EXPECT_TRUE(rows(QStringLiteral("select DocumentID from Documents")).isEmpty());
}

} // namespace
