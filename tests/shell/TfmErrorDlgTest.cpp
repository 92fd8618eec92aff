/*
 * Drives the shared error dialog through TfmMain::ShowError and through the application's
 * exception handler, then checks what is shown, copied and reported. The fixture sets the show
 * mode to Open, so ShowError returns while the dialog is still up and a test can inspect it and
 * click its buttons. Usage reports go into a vector instead of the real hook. The dialog, its
 * mode, the report hook and the handler are global or static, so SetUp makes a new dialog and
 * TearDown puts the rest back.
 */
#include "FbError.h"
#include "TfmErrorDlg.h"
#include "TfmMain.h"
#include "ZelkafApplication.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

const QString ErrorCaption = QStringLiteral("خطأ");
const QString WarningCaption = QStringLiteral("تحذير");
const QString GeneralTitle = QStringLiteral("خطأ عام");
const QColor Teal(0, 128, 128);
const QColor Maroon(128, 0, 0);

struct Report {
    QString module;
    QJsonObject details;
};

class TfmErrorDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        delete fmErrorDlg;
        fmErrorDlg = new TfmErrorDlg();
        // Saved before the next line overwrites it: the mode is static and outlives the test, so
        // TearDown has to write the old value back.
        savedMode = TfmErrorDlg::Mode;
        TfmErrorDlg::Mode = TfmErrorDlg::ShowMode::Open;
        // The recorder captures this fixture, so TearDown must clear the hook before the fixture
        // is destroyed.
        TfmErrorDlg::ForcedUsageReport = [this](const QString& module, const QJsonObject& details) {
            reports.push_back({module, details});
        };
    }

    void TearDown() override
    {
        // Called after each test, installed or not, so that an assertion that ends a test early
        // cannot leave the handler in place for the next one.
        TfmMain::UninstallAppException();
        TfmErrorDlg::ForcedUsageReport = nullptr;
        TfmErrorDlg::Mode = savedMode;
        delete fmErrorDlg;
        // Override cursors form a stack and one restore pops one entry, so a single call would not
        // be enough after a test that left two.
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    }

    // WindowText is the palette role a QLabel draws its plain text with.
    static QColor titleColour() { return fmErrorDlg->stTitle->palette().color(QPalette::WindowText); }

    std::vector<Report> reports;
    TfmErrorDlg::ShowMode savedMode = TfmErrorDlg::ShowMode::Exec;
};

TEST_F(TfmErrorDlgTest, WarningAndErrorSetCaptionColourAndTextsEachTime)
{
    struct Case {
        const char* module;
        QString title;
        QString detail;
        bool warning;
        QString caption;
        QColor colour;
    };
    // One dialog reused: each call must reset what the previous one set.
    const std::vector<Case> cases = {
        {"stock", QStringLiteral("تحذير المخزون"), QStringLiteral("الكمية غير كافية"), true, WarningCaption, Teal},
        {"accounting", QStringLiteral("لم يتم الحفظ"), QStringLiteral("line 1\nline 2\nline 3"), false, ErrorCaption, Maroon},
        {"cheques", QStringLiteral("w"), QString(), true, WarningCaption, Teal},
        {"cheques", QString(), QStringLiteral("only a detail"), false, ErrorCaption, Maroon},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module);
        // Without this the dialog of the previous case would still be up, and the visibility check
        // below would pass even if ShowError showed nothing.
        fmErrorDlg->hide();
        TfmMain::ShowError(QString::fromLatin1(c.module), c.title, c.detail, c.warning);
        EXPECT_TRUE(fmErrorDlg->isVisible());
        EXPECT_TRUE(fmErrorDlg->isModal());
        EXPECT_EQ(fmErrorDlg->windowTitle(), c.caption);
        EXPECT_EQ(titleColour(), c.colour);
        // The third case follows a three-line detail with an empty one, and the fourth follows the
        // title "w" with an empty one, so a text left over from the call before fails here.
        EXPECT_EQ(fmErrorDlg->stTitle->text(), c.title);
        EXPECT_EQ(fmErrorDlg->meDetail->toPlainText(), c.detail);
    }
}

TEST_F(TfmErrorDlgTest, EveryShowSendsAForcedReportAlsoTheSecondOfAModule)
{
    TfmMain::ShowError(QStringLiteral("voucher"), QStringLiteral("عنوان"), QStringLiteral("d1"));
    fmErrorDlg->BitBtn2->click();
    // The same module and title as the first call, but as a warning: neither the repetition nor
    // the warning flag may hold the report back.
    TfmMain::ShowError(QStringLiteral("voucher"), QStringLiteral("عنوان"), QStringLiteral("d2"), true);

    ASSERT_EQ(reports.size(), 2u);
    for (const Report& r : reports) {
        EXPECT_EQ(r.module, QStringLiteral("voucher"));
        // Exactly module, title and error: the detail text ("d1", "d2") does not travel under a
        // key of its own.
        EXPECT_EQ(r.details.size(), 3);
        EXPECT_EQ(r.details.value(QStringLiteral("module")).toString(), QStringLiteral("voucher"));
        EXPECT_EQ(r.details.value(QStringLiteral("title")).toString(), QStringLiteral("عنوان"));
        // A string, also for a warning.
        EXPECT_TRUE(r.details.value(QStringLiteral("error")).isString());
        EXPECT_EQ(r.details.value(QStringLiteral("error")).toString(), QStringLiteral("true"));
    }

    // A report that fails stays invisible: the dialog still shows.
    fmErrorDlg->hide();
    // Takes the place of the fixture's recorder. ShowError has to swallow this exception, or it
    // would leave the test body and fail the test.
    TfmErrorDlg::ForcedUsageReport = [](const QString&, const QJsonObject&) {
        throw std::runtime_error("network down");
    };
    TfmMain::ShowError(QStringLiteral("main"), QStringLiteral("t"), QStringLiteral("d"));
    EXPECT_TRUE(fmErrorDlg->isVisible());
    EXPECT_EQ(fmErrorDlg->stTitle->text(), QStringLiteral("t"));
}

TEST_F(TfmErrorDlgTest, CopyPutsTitleLineFeedDetailOnTheClipboardAndCloses)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // A known earlier text, so that a copy button that only closes the dialog fails the comparison
    // below.
    clipboard->setText(QStringLiteral("before"));
    const QString title = QStringLiteral("لم يتم حفظ القيد");
    // The quotes, the double blank and the final line feed would reveal trimming or reformatting
    // on the way through the memo to the clipboard.
    const QString detail = QStringLiteral("violation of FOREIGN KEY constraint \"FK_1\"\nline 2  two blanks\n");

    TfmMain::ShowError(QStringLiteral("accounting"), title, detail);
    QTest::mouseClick(fmErrorDlg->BitBtn1, Qt::LeftButton);

    EXPECT_EQ(clipboard->text(), title + QLatin1Char('\n') + detail);
    EXPECT_FALSE(fmErrorDlg->isVisible());
}

TEST_F(TfmErrorDlgTest, CloseButtonEscapeAndEnterCloseWithoutCopying)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("untouched"));

    TfmMain::ShowError(QStringLiteral("main"), QStringLiteral("t"), QStringLiteral("d"));
    // Set to the opposite first, so that Accepted below can only come from the click.
    fmErrorDlg->setResult(QDialog::Rejected);
    QTest::mouseClick(fmErrorDlg->BitBtn2, Qt::LeftButton);
    EXPECT_FALSE(fmErrorDlg->isVisible());
    EXPECT_EQ(fmErrorDlg->result(), QDialog::Accepted);

    // Escape closes when it comes up, also from the detail memo.
    TfmMain::ShowError(QStringLiteral("main"), QStringLiteral("t"), QStringLiteral("d"));
    // Only the press is sent here. QDialog by default closes on the press of Escape, so the
    // visibility check shows that this dialog waits for the release.
    QTest::keyPress(fmErrorDlg->meDetail, Qt::Key_Escape);
    EXPECT_TRUE(fmErrorDlg->isVisible());
    QTest::keyRelease(fmErrorDlg->meDetail, Qt::Key_Escape);
    EXPECT_FALSE(fmErrorDlg->isVisible());

    // Enter takes the close button, not the copy button.
    TfmMain::ShowError(QStringLiteral("main"), QStringLiteral("t"), QStringLiteral("d"));
    QTest::keyClick(fmErrorDlg->meDetail, Qt::Key_Return);
    EXPECT_FALSE(fmErrorDlg->isVisible());
    // One check covers the three ways of closing, since nothing in this test writes to the
    // clipboard after the first line.
    EXPECT_EQ(clipboard->text(), QStringLiteral("untouched"));
}

TEST_F(TfmErrorDlgTest, MarkupInTitleAndDetailIsShownLiterally)
{
    TfmMain::ShowError(QStringLiteral("clients"), QStringLiteral("<b>x</b>"),
                       QStringLiteral("<b>x</b> &amp; <i>y</i>"));
    // Under Qt's automatic format detection the label would take this title for rich text and draw
    // a bold x without the tags.
    EXPECT_EQ(fmErrorDlg->stTitle->textFormat(), Qt::PlainText);
    EXPECT_EQ(fmErrorDlg->stTitle->text(), QStringLiteral("<b>x</b>"));
    EXPECT_EQ(fmErrorDlg->meDetail->toPlainText(), QStringLiteral("<b>x</b> &amp; <i>y</i>"));
}

// An object whose every event throws.
class Thrower : public QObject
{
public:
    // Only QEvent::User throws. Other events go to QObject, so the object can live and die
    // normally.
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::User)
            throw std::runtime_error("thrown from an event");
        return QObject::event(e);
    }
};

TEST_F(TfmErrorDlgTest, GlobalHandlerShowsAnExceptionFromASlotAndTheProgramGoesOn)
{
    // The handler hangs on ZelkafApplication, so with a plain QApplication the exceptions below
    // would not reach it.
    ASSERT_NE(qobject_cast<ZelkafApplication*>(qApp), nullptr);
    TfmMain::InstallAppException();

    QWidget window;
    QPushButton failing(QStringLiteral("failing"), &window);
    QPushButton working(QStringLiteral("working"), &window);
    working.move(0, 40);
    int worked = 0;
    QObject::connect(&failing, &QPushButton::clicked, [] {
        // Two cursors are stacked, so restoring just one would leave the wait cursor and fail the
        // check after the click.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        QApplication::setOverrideCursor(Qt::BusyCursor);
        throw FbError(QStringLiteral("Dynamic SQL Error\nSQL error code = -204\nTable unknown"));
    });
    QObject::connect(&working, &QPushButton::clicked, [&worked] { ++worked; });
    window.show();

    QTest::mouseClick(&failing, Qt::LeftButton);

    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(fmErrorDlg->isVisible());
    EXPECT_EQ(fmErrorDlg->windowTitle(), ErrorCaption);
    EXPECT_EQ(titleColour(), Maroon);
    EXPECT_EQ(fmErrorDlg->stTitle->text(), GeneralTitle);
    EXPECT_EQ(fmErrorDlg->meDetail->toPlainText(),
              QStringLiteral("Dynamic SQL Error\nSQL error code = -204\nTable unknown"));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].module, QStringLiteral("main"));
    fmErrorDlg->BitBtn2->click();

    // The program goes on: the other button still works, and a queued call that
    // throws a standard exception reaches the dialog too.
    QTest::mouseClick(&working, Qt::LeftButton);
    EXPECT_EQ(worked, 1);
    // Runs only inside processEvents, so this exception comes out of a timer event instead of a
    // mouse event.
    QTimer::singleShot(0, &window, [] { throw std::runtime_error("queued failure"); });
    QCoreApplication::processEvents();
    EXPECT_TRUE(fmErrorDlg->isVisible());
    EXPECT_EQ(fmErrorDlg->meDetail->toPlainText(), QStringLiteral("queued failure"));
    EXPECT_EQ(reports.size(), 2u);
    QTest::mouseClick(&working, Qt::LeftButton);
    EXPECT_EQ(worked, 2);
}

TEST_F(TfmErrorDlgTest, UninstallPutsBackTheReplacedHandler)
{
    Thrower thrower;
    QEvent event(QEvent::User);

    QStringList earlier;
    // Plays the part of a handler that was there first; InstallAppException must remember it for
    // the uninstall.
    ZelkafApplication::setExceptionHandler([&earlier](const QString& m) { earlier.append(m); });
    TfmMain::InstallAppException();
    QCoreApplication::sendEvent(&thrower, &event);
    // The earlier handler is replaced, not called in addition.
    EXPECT_TRUE(earlier.isEmpty());
    EXPECT_EQ(fmErrorDlg->meDetail->toPlainText(), QStringLiteral("thrown from an event"));
    EXPECT_EQ(reports.size(), 1u);

    TfmMain::UninstallAppException();
    QCoreApplication::sendEvent(&thrower, &event);
    EXPECT_EQ(earlier, QStringList{QStringLiteral("thrown from an event")});
    EXPECT_EQ(reports.size(), 1u);

    // With no handler at all the exception travels on to the caller.
    ZelkafApplication::setExceptionHandler(nullptr);
    EXPECT_THROW(QCoreApplication::sendEvent(&thrower, &event), std::runtime_error);
    EXPECT_EQ(reports.size(), 1u);
}

} // namespace

TEST_F(TfmErrorDlgTest, ALongTitleWrapsAndTheDialogNeverOutgrowsTheScreen)
{
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    // A single word of 5000 letters offers no blank to wrap at, which would push an ordinary
    // label's width far beyond the screen.
    const QString name(5000, QChar(0x0628));
    const QString title = QStringLiteral("حدث خطأ أثناء إضافة الحساب: ") + name;
    TfmMain::ShowError(QStringLiteral("clients"), title, QStringLiteral("detail"));
    QApplication::processEvents();
    EXPECT_LE(fmErrorDlg->width(), screen.width());
    EXPECT_LE(fmErrorDlg->height(), screen.height());
    EXPECT_LE(fmErrorDlg->stTitle->width(), screen.width());
    // The title is shown whole, wrapped, and copied as given.
    EXPECT_EQ(QString(fmErrorDlg->stTitle->text()).remove(QChar(0x200B)), title);
    // Taller than three text lines, which proves that the title was really wrapped and not cut
    // off.
    EXPECT_GT(fmErrorDlg->stTitle->height(), 3 * fmErrorDlg->stTitle->fontMetrics().height());
    QTest::mouseClick(fmErrorDlg->BitBtn1, Qt::LeftButton);
    // The title is compared without removing U+200B here, so break marks that the label may carry
    // must not reach the clipboard.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), title + QStringLiteral("\ndetail"));

    // The next error opens at the usual size again.
    TfmMain::ShowError(QStringLiteral("clients"), QStringLiteral("short"), QStringLiteral("detail"));
    QApplication::processEvents();
    EXPECT_EQ(fmErrorDlg->size(), QSize(520, 320));
}
