// The double-entry dialog's attached file on a real database: stored in the
// year's attachments database and linked to the posted entry, or, when it
// cannot be stored, nothing posted at all.

#include "TfmAddTrans.h"

#include "AccountsOperation.h"
#include "EditorFixture.h"
#include "ShownWhole.h"
#include "TfmErrorDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// Each test starts with a dialog already filled in as a postable entry of 60, Rent debited and
// Cash credited, so the attached file alone decides what OK does.
class DoubleEntryAttachmentTest : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        // Only the base name is given here: the stored database is expected as mainAttachments_,
        // the current year and .fdb, in the test database's folder.
        dmData->onAttachmentBaseName = [this] { return db->folder() + QStringLiteral("/mainAttachments"); };
        dlg = new TfmAddTrans();
        dlg->Reset();
        // open() returns at once, where exec() would block, so the test can go on to fill in the
        // fields and press OK itself.
        dlg->open();
        dlg->edValue->setText(QStringLiteral("60"));
        dlg->cbDebitAccount->setEditText(QStringLiteral("[14] Rent"));
        dlg->cbCreditAccount->setEditText(QStringLiteral("[11] Cash"));
        dlg->edDetails->setText(QStringLiteral("rent of May"));
    }

    void TearDown() override
    {
        // The dialog goes before the fixture it was built on; if SetUp stopped early, dlg is still
        // null and the delete does nothing.
        delete dlg;
        EditorFixture::TearDown();
    }

    // The scripted answer must be waiting before the click handler asks for a file. The path need
    // not exist, which the other two tests rely on.
    void attach(const QString& path)
    {
        EXPECT_TRUE(dlg->cxDocument->isEnabled());
        dlg->cxDocument->setChecked(true);
        prompts->answerOpenFile(path);
        dlg->bbSelDocumentClick();
        dlg->edDocumentTitle->setText(QStringLiteral("receipt"));
    }

    TfmAddTrans* dlg = nullptr;
};

TEST_F(DoubleEntryAttachmentTest, TheFileIsStoredAndLinkedToTheEntry)
{
    const QString path = db->folder() + QStringLiteral("/receipt.png");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not really a picture");
    f.close();
    attach(path);
    EXPECT_EQ(dlg->laDocument->text(), AccountsOperation::DocumentFileText(path));
    QTest::mouseClick(dlg->bbOk, Qt::LeftButton);
    // Stops here if nothing was posted, since lastEntryID() would then find some other entry.
    ASSERT_EQ(dlg->result(), QDialog::Accepted) << prompts->lastText().toStdString();
    const int entryID = lastEntryID();
    // The inner join yields a row only when both the document and its link to this entry were
    // committed.
    EXPECT_EQ(rows(QStringLiteral("select d.Title, d.FileName, d.AttachmentDatabase from TransDocuments td "
                                  "inner join Documents d on d.DocumentID = td.DocumentID where td.EntryID = :E"),
                   {{QStringLiteral("E"), entryID}}),
              QStringList{QStringLiteral("receipt|receipt.png|mainAttachments_%1.fdb").arg(QDate::currentDate().year())});
}

// The chosen file's path reads in order, its "/" where they stand, even
// where its shown end starts with Arabic folder names.
TEST_F(DoubleEntryAttachmentTest, TheChosenFilesPathReadsInOrder)
{
    const QString deep = QStringLiteral("/home/salem/المستندات/فواتير آذار/إيصال الإيجار.png");
    attach(deep);
    // Makes sure the path was long enough to be shortened, or the next check would miss that case.
    ASSERT_TRUE(dlg->laDocument->text().startsWith(QStringLiteral("..")));
    EXPECT_EQ(drawnText(dlg->laDocument), dlg->laDocument->text());
    attach(QStringLiteral("/فواتير/إيصال.png"));
    EXPECT_EQ(drawnText(dlg->laDocument), QStringLiteral("/فواتير/إيصال.png"));
}

TEST_F(DoubleEntryAttachmentTest, AFileThatIsGonePostsNothing)
{
    attach(db->folder() + QStringLiteral("/gone.png"));
    // Taken after attaching, so a difference can only come from pressing OK.
    const QStringList before = everything();
    QTest::mouseClick(dlg->bbOk, Qt::LeftButton);
    EXPECT_NE(dlg->result(), QDialog::Accepted);
    EXPECT_TRUE(fmErrorDlg->isVisible());
    EXPECT_EQ(fmErrorDlg->meDetail->toPlainText(), QStringLiteral("الملف غير موجود"));
    fmErrorDlg->close();
    EXPECT_EQ(everything(), before);
}

} // namespace
