// Pictures of the archive: quarter turns, the viewer's size, the print
// page's scale, and saving a turned picture back in its own format.

#include "DocumentsFixture.h"
#include "FullDisk.h"
#include "TfmImageForm.h"
#include "TfmImageViewer.h"

#include <QImageReader>
#include <QLabel>
#include <QToolButton>

namespace {

// Checks pictures from the single pixel up to the saved document. The plain tests call
// RotateBitmap, FitSize and PrintSize on known sizes; the fixture tests archive a picture, open it
// through a documents window and work the viewer's buttons, then look at the stored bytes, an
// exported file or the print preview. The two-coloured picture from halves lets a turn be read
// from a few pixels, and formatOf tells what the bytes really are, whatever the document is
// called. A picture has to be committed before the window that opens it is used.
class ImageTest : public DocumentsFixture
{
protected:
    // The viewer the documents window opens for the document.
    TfmImageForm* view(TfmDocumentsMod* w, int documentID)
    {
        // The click hands back no pointer, so the viewer is looked for among the top-level
        // widgets. It has to be visible as well as carry the id, because a closed viewer may still
        // be in that list. Null means that none opened, and the callers assert on it.
        selectDocument(w, documentID);
        QTest::mouseClick(w->bbOpen, Qt::LeftButton);
        TfmImageForm* viewer = nullptr;
        for (QWidget* t : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<TfmImageForm*>(t); f && f->isVisible() && f->DocumentID == documentID)
                viewer = f;
        return viewer;
    }

    static QByteArray formatOf(const QByteArray& bytes)
    {
        // A buffer has no file name, so the format comes from the content alone. It is given in
        // lower case, such as "png" or "jpeg", and is empty when the bytes are no known picture.
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        return QImageReader(&buffer).format();
    }

    // Red on the left half, blue on the right.
    static QImage halves(int w, int h)
    {
        // The border is at w / 2 in whole numbers: for a width of 40, columns 0 to 19 are red and
        // 20 to 39 blue.
        QImage image(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image.setPixel(x, y, x < w / 2 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
        return image;
    }
};

TEST(RotateBitmap, QuarterTurnsMoveThePixelsAndKeepTransparency)
{
    // Unequal sides show whether width and height are exchanged, and the two marked corners show
    // which way the picture went. Everything else is fully transparent, so a lost alpha channel
    // would be noticed.
    QImage source(3000, 2000, QImage::Format_ARGB32);
    source.fill(qRgba(0, 0, 0, 0));
    source.setPixel(0, 0, qRgba(255, 0, 0, 255));
    source.setPixel(2999, 1999, qRgba(0, 0, 255, 128));

    // A turn to the right moves (x, y) to (height - 1 - y, x): (0, 0) goes to (1999, 0) and (2999,
    // 1999) to (0, 2999).
    const QImage right = RotateBitmap(source, 1);
    ASSERT_EQ(right.size(), QSize(2000, 3000));
    EXPECT_EQ(right.pixel(1999, 0), qRgba(255, 0, 0, 255));    // top-left to top-right
    EXPECT_EQ(qAlpha(right.pixel(0, 2999)), 128);
    EXPECT_EQ(qAlpha(right.pixel(10, 10)), 0);

    // A turn to the left moves (x, y) to (y, width - 1 - x), so (0, 0) goes to (0, 2999).
    const QImage left = RotateBitmap(source, 2);
    ASSERT_EQ(left.size(), QSize(2000, 3000));
    EXPECT_EQ(left.pixel(0, 2999), qRgba(255, 0, 0, 255));     // top-left to bottom-left

    // Four quarter turns have to give back every pixel. The result is converted before comparing
    // because images of different formats do not compare equal.
    QImage turned = source;
    for (int i = 0; i < 4; ++i)
        turned = RotateBitmap(turned, 1);
    EXPECT_EQ(turned.convertToFormat(QImage::Format_ARGB32), source);

    // A null picture gives a null picture back, so callers may pass one on.
    EXPECT_TRUE(RotateBitmap(QImage(), 1).isNull());
}

TEST(ImageSizes, TheViewerFitsTheScreenAndThePrintPageScalesLargePictures)
{
    // The expected sizes agree with a box of two thirds of the 1920 x 1080 screen, 1280 x 720.
    // 1600 x 900 and 600 x 900 both shrink by 0.8, to 1280 x 720 and 480 x 720, while 1000 x 600
    // fits and keeps its size with stretch false.
    struct Fit { int w, h; QSize shown; bool stretch; };
    for (const Fit& c : {Fit{1000, 600, {1000, 600}, false}, Fit{1600, 900, {1280, 720}, true},
                         Fit{600, 900, {480, 720}, true}}) {
        bool stretch = false;
        EXPECT_EQ(TfmImageForm::FitSize(c.w, c.h, 1920, 1080, stretch), c.shown) << c.w << "x" << c.h;
        EXPECT_EQ(stretch, c.stretch) << c.w << "x" << c.h;
    }
    // The proportions are kept and fractions dropped: 800 x 1200 reduced to a height of 1000 gives
    // 800 * 1000 / 1200 = 666.67, printed as 666. The larger wide picture comes down to a height
    // of 700, the tall ones to 1000, and small pictures are not enlarged.
    struct Print { int w, h; QSize printed; bool stretch; };
    for (const Print& c : {Print{2010, 1400, {1005, 700}, true}, Print{1600, 2000, {800, 1000}, true},
                           Print{800, 1200, {666, 1000}, true}, Print{1000, 650, {1000, 650}, false},
                           Print{600, 650, {600, 650}, false}}) {
        bool stretch = false;
        EXPECT_EQ(TfmImageViewer::PrintSize(c.w, c.h, stretch), c.printed) << c.w << "x" << c.h;
        EXPECT_EQ(stretch, c.stretch) << c.w << "x" << c.h;
    }
}

// The viewer opens around its picture, whole below the buttons, and stays
// where it stands when the picture turns: the turn buttons stay under the
// mouse for the next turn.
TEST_F(ImageTest, TheViewerShowsThePictureWholeAndStaysInPlaceWhenItTurns)
{
    const int id = archiveAndCommit(writeFile(QStringLiteral("receipt.png"), encoded(halves(400, 300), "PNG")),
                                    QStringLiteral("receipt"));
    std::unique_ptr<TfmDocumentsMod> w(openWindow());
    TfmImageForm* viewer = view(w.get(), id);
    ASSERT_NE(viewer, nullptr);
    // Called again after every turn, so it reads the viewer's present geometry. The window has to
    // be taller than the picture by at least TopHeight, the room for the buttons, and a button
    // narrower than its size hint would cut its word off.
    const auto expectWhole = [viewer](const QSize& Picture) {
        EXPECT_EQ(viewer->Image1->size(), Picture);
        EXPECT_GE(viewer->height(), Picture.height() + TfmImageForm::TopHeight);
        EXPECT_GE(viewer->width(), Picture.width());
        EXPECT_TRUE(viewer->rect().contains(viewer->Image1->geometry()));
        // Every button of the panel shows its word.
        for (QToolButton* b : {viewer->bbLeft, viewer->bbRight, viewer->bbSave, viewer->sbSaveAs, viewer->bbClose})
            EXPECT_GE(b->width(), b->sizeHint().width()) << b->objectName().toStdString();
    };
    expectWhole(QSize(400, 300));

    // The sizes run from 400 x 300 to 300 x 400, back to 400 x 300 and again to 300 x 400, so the
    // window is seen changing both ways and under both buttons.
    for (QToolButton* turn : {viewer->bbRight, viewer->bbLeft, viewer->bbLeft}) {
        const QRect before = viewer->frameGeometry();
        // The centre is taken in screen coordinates before the click, because the button's
        // position inside the window may change while its place on the screen may not.
        const QPoint button = turn->mapToGlobal(turn->rect().center());
        QTest::mouseClick(turn, Qt::LeftButton);
        expectWhole(viewer->Picture().size());
        EXPECT_EQ(viewer->frameGeometry().top(), before.top());
        // With the top and right edges fixed, a change of size can only move the left and bottom
        // edges.
        EXPECT_EQ(viewer->frameGeometry().right(), before.right());   // where its buttons start
        EXPECT_EQ(turn->mapToGlobal(turn->rect().center()), button) << turn->objectName().toStdString();
    }
    EXPECT_EQ(viewer->Picture().size(), QSize(300, 400));
    viewer->close();
}

TEST_F(ImageTest, ATurnedPictureIsSavedBackInTheFormatItsNameSays)
{
    const int png = archiveAndCommit(writeFile(QStringLiteral("plan.png"), encoded(halves(40, 20), "PNG")),
                                     QStringLiteral("plan"));
    // The ending is in capitals and has four letters, so choosing the format has to cope with both
    // and still write JPEG.
    const int jpg = archiveAndCommit(writeFile(QStringLiteral("photo.JPEG"), encoded(halves(40, 20), "JPEG")),
                                     QStringLiteral("photo"));
    std::unique_ptr<TfmDocumentsMod> w(openWindow());
    for (const auto& [id, format] : {std::pair{png, QByteArray("png")}, std::pair{jpg, QByteArray("jpeg")}}) {
        SCOPED_TRACE(format.toStdString());
        TfmImageForm* viewer = view(w.get(), id);
        ASSERT_NE(viewer, nullptr);
        EXPECT_EQ(viewer->Picture().size(), QSize(40, 20));
        // Every button says in words what it does.
        for (QToolButton* b : {viewer->bbLeft, viewer->bbRight, viewer->bbSave, viewer->sbSaveAs, viewer->bbClose}) {
            EXPECT_FALSE(b->text().isEmpty()) << b->objectName().toStdString();
            EXPECT_EQ(b->toolButtonStyle(), Qt::ToolButtonTextBesideIcon) << b->objectName().toStdString();
        }
        // Turning makes the picture worth saving and enables bbSave; a successful save disables it
        // again.
        QTest::mouseClick(viewer->bbRight, Qt::LeftButton);
        EXPECT_TRUE(viewer->bbSave->isEnabled());
        QTest::mouseClick(viewer->bbSave, Qt::LeftButton);
        EXPECT_FALSE(fmErrorDlg->isVisible()) << fmErrorDlg->meDetail->toPlainText().toStdString();
        EXPECT_FALSE(viewer->bbSave->isEnabled());
        // Its own button closes it.
        ASSERT_TRUE(viewer->isVisible());
        QTest::mouseClick(viewer->bbClose, Qt::LeftButton);
        EXPECT_FALSE(viewer->isVisible());

        // Read from the database after the viewer is closed, so this is what was stored and not
        // what was on the screen.
        const QByteArray stored = storedBytes(id);
        EXPECT_EQ(formatOf(stored), format);
        QImage back;
        ASSERT_TRUE(back.loadFromData(stored));
        EXPECT_EQ(back.size(), QSize(20, 40));
        // Turned right: the red left half is now on top.
        EXPECT_GT(qRed(back.pixel(10, 5)), 200);
        // The border between the colours now lies at row 20, and rows 5 and 35 are well away from
        // it. Limits are used instead of exact colours because JPEG does not keep pixels exactly.
        EXPECT_GT(qBlue(back.pixel(10, 35)), 200);
        EXPECT_LT(qRed(back.pixel(10, 35)), 60);
    }
}

TEST_F(ImageTest, AnInlinePictureMovesIntoTheAttachmentsDatabaseOfItsYear)
{
    // A document of an older release: its bytes in the row itself.
    const QDateTime inserted(QDate(2019, 5, 4), QTime(10, 0));
    // The row is written by plain SQL because archiving through the dialog would not leave the
    // bytes in Contents. InsertTime decides the database expected later: a document of 2019 goes
    // to archive_2019.fdb.
    testdb::exec(conn, QStringLiteral("insert into Documents (DocumentID, Title, FileName, InsertTime, UserID, GroupID, "
                                      "Contents) values (7, 'old scan', 'old.png', :T, 600, 10, :C)"),
                 {{QStringLiteral("T"), inserted}, {QStringLiteral("C"), encoded(picture(6, 4), "PNG")}});
    conn->transaction()->commit();
    std::unique_ptr<TfmDocumentsMod> w(openWindow());
    TfmImageForm* viewer = view(w.get(), 7);
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->IsInline);
    QTest::mouseClick(viewer->bbLeft, Qt::LeftButton);
    // Exported to a file as it shows now.
    const QString exported = db->folder() + QStringLiteral("/exported.png");
    prompts->answerSaveFile(exported);
    QTest::mouseClick(viewer->sbSaveAs, Qt::LeftButton);
    // The 6 x 4 picture arrives in the file as 4 x 6 although it has not been saved yet, so the
    // export uses the picture in the viewer and not the stored bytes.
    EXPECT_EQ(QImage(exported).size(), QSize(4, 6));
    QTest::mouseClick(viewer->bbSave, Qt::LeftButton);
    EXPECT_FALSE(fmErrorDlg->isVisible()) << fmErrorDlg->meDetail->toPlainText().toStdString();
    viewer->close();

    // Saving has to do both halves of the move: name the attachments database and clear Contents.
    // Otherwise the document would have two copies, or none that could be found.
    EXPECT_EQ(rows(QStringLiteral("select AttachmentDatabase, Contents from Documents where DocumentID = 7")),
              QStringList{QStringLiteral("archive_2019.fdb|NULL")});
    QImage back;
    ASSERT_TRUE(back.loadFromData(storedBytes(7)));
    EXPECT_EQ(back.size(), QSize(4, 6));
    EXPECT_EQ(back.pixel(0, 5), qRgb(255, 0, 0));   // turned left: top-left to bottom-left
}

// A picture exported over an older file on a full disk: the older file
// stays as it was and the message names the file and the reason.
TEST_F(ImageTest, AnExportOnAFullDiskKeepsTheOlderFile)
{
    const int id = archiveAndCommit(writeFile(QStringLiteral("plan.png"), encoded(halves(40, 20), "PNG")),
                                    QStringLiteral("plan"));
    std::unique_ptr<TfmDocumentsMod> w(openWindow());
    TfmImageForm* viewer = view(w.get(), id);
    ASSERT_NE(viewer, nullptr);
    // The body runs once for each kind of full disk with the same viewer and the same prompts. Old
    // messages are therefore cleared before the click, or the count of one would fail from the
    // second round on.
    FullDisk::forEachKind(db->folder() + QStringLiteral("/out"), [&](FullDisk& disk) {
        // The older file has to be written before the disk is filled, since afterwards there would
        // be no room for it.
        const QString file = disk.put(QStringLiteral("plan.png"), "older picture");
        disk.fill(20);
        prompts->clear();
        prompts->answerSaveFile(file);
        QTest::mouseClick(viewer->sbSaveAs, Qt::LeftButton);
        ASSERT_EQ(prompts->messages().size(), 1u);
        EXPECT_TRUE(prompts->lastText().contains(file + QStringLiteral(": "))) << prompts->lastText().toStdString();
        EXPECT_EQ(disk.contents(QStringLiteral("plan.png")), QByteArray("older picture"));
        // The older picture is the only entry, so the failed export left no partial or temporary
        // file beside it.
        EXPECT_EQ(disk.entries(), QStringList{QStringLiteral("plan.png")});
        disk.makeRoom();
        // With room again, the same viewer exports to the same name, which shows that the failure
        // did not leave it unusable. The size is still 40 x 20 because nothing was turned.
        prompts->answerSaveFile(file);
        QTest::mouseClick(viewer->sbSaveAs, Qt::LeftButton);
        EXPECT_EQ(QImage(file).size(), QSize(40, 20));
    });
    viewer->close();
}

TEST_F(ImageTest, AFileNamedAsAPictureThatIsNoneIsToldNotShown)
{
    const int id = archiveAndCommit(writeFile(QStringLiteral("fake.png"), "not a picture"), QStringLiteral("fake"));
    std::unique_ptr<TfmDocumentsMod> w(openWindow());
    // Opening and printing both have to notice that the content is no picture. The document is
    // selected anew for each button, and the error dialog closed, so the second round cannot pass
    // on what the first one left.
    for (QPushButton* b : {w->bbOpen, w->bbOpenForPrint}) {
        SCOPED_TRACE(b->objectName().toStdString());
        selectDocument(w.get(), id);
        QTest::mouseClick(b, Qt::LeftButton);
        ASSERT_TRUE(fmErrorDlg->isVisible());
        EXPECT_EQ(fmErrorDlg->meDetail->toPlainText(), QStringLiteral("الملف ليس صورة صالحة: fake.png"));
        fmErrorDlg->close();
    }
    // The error alone is not enough: no preview may have been made and no viewer may be showing.
    EXPECT_TRUE(previews.empty());
    for (QWidget* t : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<TfmImageForm*>(t) && t->isVisible());
}

TEST_F(ImageTest, PrintingAPictureScalesItOnOnePage)
{
    // These are the measures of the first PrintSize case, so the picture is expected at 1005 x 700
    // pixels, converted to millimetres for the page.
    const int id = archiveAndCommit(writeFile(QStringLiteral("wide.png"), encoded(picture(2010, 1400), "PNG")),
                                    QStringLiteral("wide"));
    std::unique_ptr<TfmDocumentsMod> w(openWindow());
    selectDocument(w.get(), id);
    QTest::mouseClick(w->bbOpenForPrint, Qt::LeftButton);
    // Asserted rather than expected, because the lines below take the first preview and would
    // otherwise read from an empty list.
    ASSERT_EQ(previews.size(), 1u);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(previews.front()->PageCount(), 1);
    const QList<rpt::Primitive> images = previews.front()->ItemsNamed(QStringLiteral("RLImage1"));
    ASSERT_EQ(images.size(), 1);
    EXPECT_NEAR(images.front().RectMm.width(), TfmImageViewer::PixelsToMm(1005), 0.01);
    EXPECT_NEAR(images.front().RectMm.height(), TfmImageViewer::PixelsToMm(700), 0.01);
}

} // namespace
