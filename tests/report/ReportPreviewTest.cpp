/*
 * Drives the print preview as a user would: opens it on a three-page document, finds its window
 * and child widgets by object name, triggers its actions and reads back labels, files and
 * messages. File names for saving are queued in the scripted prompts before the action that asks
 * for them, and error messages are collected there too. Where a call blocks, as a modal Show or a
 * running save does, a zero timer set beforehand acts from inside the event loop that the call
 * runs.
 */
#include "ReportPreview.h"

#include "ScriptedPrompts.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace rpt;

namespace {

// The 60 rows of 12 mm need 720 mm, and two pages of 290 mm give at most 580, so a third is
// needed. The report and its rows end with this function; the laid-out document must stand without
// them.
std::shared_ptr<const LaidOutDocument> threePages()
{
    Report report;
    report.Title = QStringLiteral("قيد يومية");
    report.Page = PageSetup::Custom(210, 290, QPageLayout::Portrait);
    TableRowSource rows({QStringLiteral("N")});
    for (int i = 0; i < 60; ++i)
        rows.AddRow({i});
    report.Source = &rows;
    ReportBand* detail = report.AddBand(BandKind::Detail, QStringLiteral("detail"), 12);
    detail->AddField(QStringLiteral("dbN"), QRectF(0, 0, 190, 12), QStringLiteral("N"));
    auto doc = std::make_shared<LaidOutDocument>(report.Prepare());
    return doc;
}

// Hidden windows are passed over, because a closed preview may still exist until its deferred
// deletion runs. Returns null when no preview is showing.
QDialog* openPreview()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("ReportPreview") && w->isVisible())
            return qobject_cast<QDialog*>(w);
    return nullptr;
}

} // namespace

TEST(ReportPreview, HookReceivesTheDocumentInsteadOfAWindow)
{
    const auto doc = threePages();
    ASSERT_EQ(doc->PageCount(), 3);
    std::shared_ptr<const LaidOutDocument> seen;
    bool seenModal = false;
    ReportPreview::SetHookForTest([&](std::shared_ptr<const LaidOutDocument> d, bool modal) {
        seen = std::move(d);
        seenModal = modal;
    });
    ReportPreview::Show(doc, true);
    // The hook outlasts the call to Show, so it is cleared here; otherwise the tests after this
    // one would get no window.
    ReportPreview::SetHookForTest({});
    // Compares pointers: the hook must be handed the very same document, not an equal copy.
    EXPECT_EQ(seen, doc);
    EXPECT_TRUE(seenModal);
    EXPECT_EQ(openPreview(), nullptr);
}

// The modeless window shows every page, moves between them and saves the
// same document as a PDF under the name the user gives (".pdf" added).
TEST(ReportPreview, ModelessWindowPagesAndSavesPdf)
{
    ScopedScriptedPrompts prompts;
    QTemporaryDir dir;
    const auto doc = threePages();
    ReportPreview::Show(doc, false);
    QDialog* window = openPreview();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->isModal());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("قيد يومية"));
    for (int i = 1; i <= 3; ++i)
        EXPECT_NE(window->findChild<QWidget*>(QStringLiteral("page%1").arg(i)), nullptr);
    auto* laPage = window->findChild<QLabel*>(QStringLiteral("laPage"));
    ASSERT_NE(laPage, nullptr);
    EXPECT_EQ(laPage->text(), QStringLiteral("صفحة 1 من 3"));
    window->findChild<QAction*>(QStringLiteral("acLast"))->trigger();
    EXPECT_EQ(laPage->text(), QStringLiteral("صفحة 3 من 3"));
    window->findChild<QAction*>(QStringLiteral("acFirst"))->trigger();
    EXPECT_EQ(laPage->text(), QStringLiteral("صفحة 1 من 3"));

    // Grabbing makes the window paint itself into an image, so the painting code runs as well.
    const QImage shot = window->grab().toImage();
    EXPECT_FALSE(shot.isNull());

    prompts->answerSaveFile(dir.filePath(QStringLiteral("entry")));
    window->findChild<QAction*>(QStringLiteral("acSavePdf"))->trigger();
    QFile pdf(dir.filePath(QStringLiteral("entry.pdf")));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.readAll().startsWith("%PDF"));
    EXPECT_TRUE(prompts->messages().empty());

    // A file that cannot be written is reported.
    prompts->answerSaveFile(dir.filePath(QStringLiteral("missing/entry.pdf")));
    window->findChild<QAction*>(QStringLiteral("acSavePdf"))->trigger();
    ASSERT_EQ(prompts->messages().size(), 1u);
    // The name given already ends in ".pdf" and must not get a second ending. Only the start of
    // the message is compared; what follows the line break is left open.
    EXPECT_TRUE(prompts->lastText().startsWith(QStringLiteral("تعذر حفظ التقرير في الملف: ") + dir.filePath(QStringLiteral("missing/entry.pdf")) + QLatin1Char('\n')))
        << prompts->lastText().toStdString();

    QPointer<QDialog> guard(window);
    window->findChild<QAction*>(QStringLiteral("acClose"))->trigger();
    // Deferred deletions wait for an event loop, and none is running here, so they are sent by
    // hand. The QPointer turns null only once the window is really destroyed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

// Saving counts the pages off in a progress box whose cancel button stops
// the save: no file, no error message.
TEST(ReportPreview, SavingAsPdfShowsProgressAndCanBeCancelled)
{
    ScopedScriptedPrompts prompts;
    QTemporaryDir dir;
    // The test keeps no pointer to the document, so the window must hold its own share for as long
    // as it is open.
    ReportPreview::Show(threePages(), false);
    QDialog* window = openPreview();
    ASSERT_NE(window, nullptr);

    int seenMaximum = -1;
    // Set before the save starts, because trigger returns only when the save is over. The timer
    // fires when the progress box lets events through; if it never did, seenMaximum would stay -1
    // and the check below would fail.
    QTimer::singleShot(0, window, [&] {
        auto* progress = window->findChild<QProgressDialog*>(QStringLiteral("pdSavePdf"));
        ASSERT_NE(progress, nullptr);
        seenMaximum = progress->maximum();
        progress->cancel();
    });
    prompts->answerSaveFile(dir.filePath(QStringLiteral("stopped.pdf")));
    window->findChild<QAction*>(QStringLiteral("acSavePdf"))->trigger();
    // The maximum is the document's page count.
    EXPECT_EQ(seenMaximum, 3);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("stopped.pdf"))));
    EXPECT_TRUE(prompts->messages().empty());
    window->close();
}

// Modal: Show returns only when the window is closed.
TEST(ReportPreview, ModalShowReturnsWhenClosed)
{
    bool wasOpenAndModal = false;
    // Queued before Show, since nothing after Show runs until the window is closed, and this timer
    // is what closes it.
    QTimer::singleShot(0, [&] {
        QDialog* window = openPreview();
        wasOpenAndModal = window && window->isModal();
        if (window)
            window->close();
    });
    ReportPreview::Show(threePages(), true);
    EXPECT_TRUE(wasOpenAndModal);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(openPreview(), nullptr);
}
