// The documents archive on the user's road: from the main window's button
// the user files a folder with a scanned page, adds a plan drawing, finds it,
// turns it and saves it back, and links it to an entry from the journal,
// whose details window opens it again.

#include "Journey.h"

#include "TdmData.h"
#include "TfmAccountingMod.h"
#include "TfmAddFolder.h"
#include "TfmDocumentsMod.h"
#include "TfmImageForm.h"
#include "TfmMain.h"
#include "TfmNewDocument.h"
#include "TfmTransDetails.h"
#include "TfmTransactions.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>

namespace {

// The grid row of the documents window that shows Title; -1 when none does.
int documentRow(const TfmDocumentsMod* Window, const QString& Title)
{
    for (int r = 0; r < Window->DBGrid1->rowCount(); ++r)
        if (Window->DBGrid1->item(r, TfmDocumentsMod::ColTitle)->text() == Title)
            return r;
    return -1;
}

// The image viewer standing open; nullptr when none is.
TfmImageForm* shownViewer()
{
    TfmImageForm* found = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<TfmImageForm*>(w); f && f->isVisible())
            found = f;
    return found;
}

} // namespace

TEST_P(JourneyTest, ADocumentIsFiledFoundTurnedAndLinkedToAnEntry)
{
    prompts->strictMessages = true;
    TfmAccountingMod* accounting = startAtAccounting();
    ASSERT_NE(accounting, nullptr);
    postEntry(accounting, QStringLiteral("120"), QStringLiteral("52"), QStringLiteral("11"), QStringLiteral("صيانة المبنى"));
    ASSERT_FALSE(HasFatalFailure());

    // Two scans: a page for the folder and a plan drawing, red on its left.
    const QString page = programDir->filePath(QStringLiteral("page.png"));
    const QString plan = programDir->filePath(QStringLiteral("plan.jpg"));
    QImage pageImage(30, 40, QImage::Format_RGB32);
    pageImage.fill(Qt::white);
    ASSERT_TRUE(pageImage.save(page));
    QImage planImage(60, 20, QImage::Format_RGB32);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 60; ++x)
            planImage.setPixel(x, y, x < 30 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    ASSERT_TRUE(planImage.save(plan, "JPEG"));

    // The documents button opens the module in the main window.
    clickTab(fmMain->PageControl1, fmMain->tsMain);
    click(fmMain->sbDocuments);
    auto* documents = fmMain->paYard->findChild<TfmDocumentsMod*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(documents, nullptr);
    EXPECT_TRUE(documents->isVisible());
    EXPECT_TRUE(fmMain->sbDocuments->isChecked());
    EXPECT_EQ(documents->DBGrid1->rowCount(), 0);

    // A folder with its page.
    click(documents->sbFolders);
    click(documents->bbAddFolder);
    TfmAddFolder* folderDialog = shownWindow<TfmAddFolder>();
    ASSERT_NE(folderDialog, nullptr);
    typeText(folderDialog->edTitle, QStringLiteral("عقد الإيجار"));
    typeText(folderDialog->edLocation, QStringLiteral("1-10-2"));
    prompts->answerOpenFile(page);
    click(folderDialog->bbAdd);
    ASSERT_EQ(folderDialog->sgFiles->rowCount(), 1);
    folderDialog->sgFiles->item(0, TfmAddFolder::ColDetails)->setText(QStringLiteral("الصفحة الأولى"));
    click(folderDialog->bbAddFolder);
    ASSERT_TRUE(noErrorShown());
    EXPECT_EQ(shownWindow<TfmAddFolder>(), nullptr);
    click(documents->bblastFolders);
    ASSERT_EQ(documents->sgFolders->rowCount(), 1);
    EXPECT_EQ(cell(documents->sgFolders, 0, 1), QStringLiteral("عقد الإيجار"));
    EXPECT_EQ(cell(documents->sgFolders, 0, 2), QStringLiteral("1-10-2"));

    // A loose picture through the add-document dialog.
    click(documents->sbDocuments);
    prompts->answerOpenFile(plan);
    auto added = whenShown<TfmNewDocument>([](TfmNewDocument* d) {
        EXPECT_EQ(d->stFileName->text(), QStringLiteral("plan.jpg"));
        typeText(d->edTitle, QStringLiteral("مخطط الطابق الثاني"));
        click(d->bbAdd);
        if (d->isVisible())
            d->reject();
    });
    click(documents->bbAddDoc);
    ASSERT_TRUE(*added);
    ASSERT_TRUE(noErrorShown());
    EXPECT_EQ(documentRow(documents, QStringLiteral("مخطط الطابق الثاني")), 0);

    // Found by a word of its title, as the folder's page is by its own.
    typeText(documents->edSearch, QStringLiteral("الطابق"));
    pressEnter(documents->edSearch);
    ASSERT_EQ(documents->DBGrid1->rowCount(), 1);
    typeText(documents->edSearch, QStringLiteral("الصفحة"));
    pressEnter(documents->edSearch);
    ASSERT_EQ(documents->DBGrid1->rowCount(), 1);
    typeText(documents->edSearch, QStringLiteral("مخطط"));
    click(documents->bbSearch);
    ASSERT_EQ(documents->DBGrid1->rowCount(), 1);
    const int planID = documents->DBGrid1->item(0, TfmDocumentsMod::ColDocumentID)->text().toInt();

    // Opened, turned right and saved back.
    clickRow(documents->DBGrid1, 0, TfmDocumentsMod::ColTitle);
    click(documents->bbOpen);
    TfmImageForm* viewer = shownViewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->Picture().size(), QSize(60, 20));
    click(viewer->bbRight);
    click(viewer->bbSave);
    ASSERT_TRUE(noErrorShown());
    EXPECT_FALSE(viewer->bbSave->isEnabled());
    viewer->close();
    QImage stored;
    ASSERT_TRUE(dmData->LoadDocumentPicture(planID, stored));
    EXPECT_EQ(stored.size(), QSize(20, 60));
    EXPECT_GT(qRed(stored.pixel(10, 10)), 200);    // the red half is on top now
    EXPECT_GT(qBlue(stored.pixel(10, 50)), 200);

    // Linked to the entry from the journal's documents links.
    click(fmMain->sbAccounting);
    ASSERT_EQ(fmTransactions->StringGrid1->rowCount(), 1);
    clickRow(fmTransactions->StringGrid1, 0, TfmTransactions::ColTitle);
    auto picked = whenShown<TfmDocumentsMod>([](TfmDocumentsMod* picker) {
        const int row = documentRow(picker, QStringLiteral("مخطط الطابق الثاني"));
        EXPECT_GE(row, 0);
        if (row >= 0) {
            clickRow(picker->DBGrid1, row, TfmDocumentsMod::ColTitle);
            click(picker->bbSelect);
        }
        if (picker->isVisible())
            picker->reject();
    });
    click(fmTransactions->Label3);
    ASSERT_TRUE(*picked);
    ASSERT_TRUE(noErrorShown());
    const QString entryID = QString::number(fmTransactions->CurrentEntryID());
    EXPECT_EQ(storedRows(QStringLiteral("select td.EntryID, d.Title from TransDocuments td inner join Documents d "
                                        "on d.DocumentID = td.DocumentID")),
              QStringList{entryID + QStringLiteral("|مخطط الطابق الثاني")});
    clickRow(fmTransactions->StringGrid1, 0, TfmTransactions::ColTitle);
    EXPECT_TRUE(fmTransactions->laBrowseDocs->isVisible());

    // The entry's details open the document again, in the archive.
    click(fmTransactions->bbDelails);
    ASSERT_TRUE(fmTransDetails->isVisible());
    EXPECT_EQ(fmTransDetails->laAttachment->text(), QStringLiteral("مخطط الطابق الثاني"));
    click(fmTransDetails->laAttachment);
    EXPECT_FALSE(fmTransDetails->isVisible());
    EXPECT_TRUE(documents->isVisible());
    EXPECT_EQ(documents->CurrentDocumentID(), planID);
    viewer = shownViewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->Picture().size(), QSize(20, 60));
    viewer->close();
    EXPECT_TRUE(noErrorShown());
}
