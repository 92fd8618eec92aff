/*
 * Checks the start-up path step by step: binding the Firebird client library, creating the
 * long-lived windows, showing the splash and embedding the login, then the ini file and Arabic
 * translations these steps rely on. The steps communicate through process-wide globals such as
 * dmData, fmBackground and fmPass, so tests call createForms before reading them and release the
 * forms through FormsGuard. Message boxes are observed through scripted prompts, and settings come
 * from a temporary folder set through AppPaths. Library binding and installed translators also
 * outlive a single call, so tests that change them put them back before they end.
 */
#include "AppPaths.h"
#include "FbLibrary.h"
#include "IniFile.h"
#include "Prompts.h"
#include "ScriptedPrompts.h"
#include "Startup.h"
#include "TdmData.h"

#include "TdmStock.h"
#include "TfmAbout.h"
#include "TfmAccountInfo.h"
#include "TfmAccountsTree.h"
#include "TfmAddAccount.h"
#include "TfmAddEntryForm.h"
#include "TfmAddReportTemplate.h"
#include "TfmAddTrans.h"
#include "TfmBackground.h"
#include "TfmBackupDatabase.h"
#include "TfmBatchInsert.h"
#include "TfmBill.h"
#include "TfmChangePass.h"
#include "TfmChequeHistoryReport.h"
#include "TfmChequesReport.h"
#include "TfmConfig.h"
#include "TfmDateDialog.h"
#include "TfmDiscoverExpiary.h"
#include "TfmEditAccounts.h"
#include "TfmEditBanks.h"
#include "TfmEditEntryForms.h"
#include "TfmEditGroups.h"
#include "TfmEditItems.h"
#include "TfmEditReports.h"
#include "TfmEntryForm.h"
#include "TfmErrorDlg.h"

#include <QPlainTextEdit>
#include "TfmInsertCheque.h"
#include "TfmItemsMovement.h"
#include "TfmMain.h"
#include "TfmModifyCheque.h"
#include "TfmMsgsBox.h"
#include "TfmMultiEntry.h"
#include "TfmNewDocument.h"
#include "TfmPass.h"
#include "TfmPayBill.h"
#include "TfmRestoreDatabase.h"
#include "TfmSelAccounts.h"
#include "TfmSelectDay.h"
#include "TfmSelectEditor.h"
#include "TfmSelectExpiary.h"
#include "TfmSelectGeneralReport.h"
#include "TfmSelectItem.h"
#include "TfmTransDetails.h"
#include "TfmTransReport.h"
#include "TfmUpdate.h"
#include "TfmViewItems.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHash>
#include <QRegularExpression>
#include <QTest>
#include <QTreeView>
#include <QCryptographicHash>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Gives an empty array both for an empty file and for one that cannot be opened, so comparing the
// result with non-empty expected bytes fails in either case.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Must return void, because the ASSERT macros leave the function with a plain return. The QFile
// destructor closes the file, so the bytes are on disk for whoever opens the path next.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// The UTF-8 byte order mark. Ini contents start with it in some cases to prove that the first
// section header is still recognised behind it.
const QByteArray Bom("\xEF\xBB\xBF", 3);

// Frees whatever a test made through the start-up steps.
struct FormsGuard
{
    // Runs on early returns from ASSERT macros too, so a failed test does not leave its windows to
    // the next one. It may follow an explicit destroyForms in the same test, so that function has
    // to accept a second call.
    ~FormsGuard() { Startup::destroyForms(); }
};

} // namespace

// ---------------------------------------------------------------- library

TEST(StartupLibrary, MissingClientLibraryWarnsWithItsNameAndStartUpGoesOn)
{
    ScopedScriptedPrompts prompts;
    // An earlier test may have loaded the real library in this process; without the reset the
    // absent name might not be tried at all.
    FbLibrary::resetForTest();
    const QString name = QStringLiteral("libfbclient-absent.so.9");

    EXPECT_FALSE(Startup::bindDatabaseLibrary(name));
    EXPECT_FALSE(FbLibrary::isLoaded());

    // Exactly one box is expected, and the ASSERT on the size also protects the shown[0] accesses
    // that follow.
    const auto shown = prompts->recorded();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, ScriptedPrompts::Kind::Message);
    EXPECT_EQ(shown[0].caption, QStringLiteral("Warning"));
    EXPECT_EQ(shown[0].text, QStringLiteral("لم يتم العثور على أي من مكتبات قاعدة البيانات فيربيرد:\nlibfbclient-absent.so.9"));

    // Without the library start-up still creates its windows.
    {
        // The inner scope destroys the windows before the library state is reset and reloaded
        // below.
        FormsGuard guard;
        Startup::createForms();
        EXPECT_NE(fmBackground, nullptr);
    }

    // Drops the failed attempt and loads the default library again, so tests that run later do not
    // inherit the absent one.
    FbLibrary::resetForTest();
    FbLibrary::load();
}

TEST(StartupLibrary, PresentClientLibraryShowsNoBox)
{
    FbLibrary::resetForTest();
    // load() is tried only when the fixed path does not exist, because && stops at the first false
    // operand. The test is skipped only if both ways of finding the library fail.
    if (!QFile::exists(QStringLiteral("/usr/lib/x86_64-linux-gnu/libfbclient.so.2"))
        && !FbLibrary::load())
        GTEST_SKIP() << "no Firebird client library on this machine";
    // The probe above may already have loaded the library. Resetting again makes
    // bindDatabaseLibrary do the work itself instead of finding it done.
    FbLibrary::resetForTest();
    ScopedScriptedPrompts prompts;
    prompts->strictMessages = true;

    EXPECT_TRUE(Startup::bindDatabaseLibrary());
    EXPECT_TRUE(FbLibrary::isLoaded());
    EXPECT_TRUE(prompts->recorded().empty());
}

// ---------------------------------------------------------------- forms

TEST(StartupForms, CreatesEveryLongLivedWindowInOrderHidden)
{
    FormsGuard guard;
    // Has to run before the table below is built: the table copies the value each global pointer
    // holds at that moment, so building it earlier would not capture the new instances.
    Startup::createForms();

    // The fixed creation order, with the global each instance lives in.
    const std::vector<std::pair<const char*, QObject*>> expected = {
        {"TdmData", dmData},
        {"TfmBackground", fmBackground},
        {"TfmErrorDlg", fmErrorDlg},
        {"TfmAccountsTree", fmAccountsTree},
        {"TfmAddTrans", fmAddTrans},
        {"TfmAddAccount", fmAddAccount},
        {"TfmSelectGeneralReport", fmSelectGeneralReport},
        {"TfmEntryForm", fmEntryForm},
        {"TfmEditEntryForms", fmEditEntryForms},
        {"TfmEditAccounts", fmEditAccounts},
        {"TfmChangePass", fmChangePass},
        {"TfmEditReports", fmEditReports},
        {"TfmDateDialog", fmDateDialog},
        {"TfmSelAccounts", fmSelAccounts},
        {"TfmInsertCheque", fmInsertCheque},
        {"TfmChequesReport", fmChequesReport},
        {"TfmModifyCheque", fmModifyCheque},
        {"TfmChequeHistoryReport", fmChequeHistoryReport},
        {"TfmEditBanks", fmEditBanks},
        {"TfmBackupDatabase", fmBackupDatabase},
        {"TfmRestoreDatabase", fmRestoreDatabase},
        {"TdmStock", dmStock},
        {"TfmEditItems", fmEditItems},
        {"TfmBatchInsert", fmBatchInsert},
        {"TfmViewItems", fmViewItems},
        {"TfmBill", fmBill},
        {"TfmPayBill", fmPayBill},
        {"TfmItemsMovement", fmItemsMovement},
        {"TfmAddReportTemplate", fmAddReportTemplate},
        {"TfmSelectDay", fmSelectDay},
        {"TfmMsgsBox", fmMsgsBox},
        {"TfmSelectItem", fmSelectItem},
        {"TfmDiscoverExpiary", fmDiscoverExpiary},
        {"TfmSelectExpiary", fmSelectExpiary},
        {"TfmEditGroups", fmEditGroups},
        {"TfmConfig", fmConfig},
        {"TfmTransDetails", fmTransDetails},
        {"TfmTransReport", fmTransReport},
        {"TfmNewDocument", fmNewDocument},
        {"TfmMultiEntry", fmMultiEntry},
        {"TfmAddEntryForm", fmAddEntryForm},
        {"TfmAccountInfo", fmAccountInfo},
        {"TfmSelectEditor", fmSelectEditor},
        {"TfmUpdate", fmUpdate},
    };

    const QList<QObject*> created = Startup::createdForms();
    // Fatal on a mismatch, since the loop indexes both lists with the same i. A window added to
    // createForms therefore needs a row in the table, at the position where it is created.
    ASSERT_EQ(created.size(), qsizetype(expected.size()));
    int firstWindow = -1;
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].first);
        ASSERT_NE(expected[i].second, nullptr);
        EXPECT_EQ(created[int(i)], expected[i].second);
        // className() reports the nearest class that has Q_OBJECT, so a form declared without the
        // macro would show up here under its base class's name.
        EXPECT_STREQ(created[int(i)]->metaObject()->className(), expected[i].first);
        // Data modules are not widgets, so the cast gives null and the window checks are skipped
        // for them. A widget must be a top-level window and must not have been shown yet.
        if (auto* w = qobject_cast<QWidget*>(created[int(i)])) {
            EXPECT_TRUE(w->isWindow());
            EXPECT_FALSE(w->isVisible());
            if (firstWindow < 0)
                firstWindow = int(i);
        }
    }
    // Index 0 is TdmData, which is no widget, so the first window sits at index 1. Creating
    // another form ahead of the background would break this.
    EXPECT_EQ(firstWindow, 1);
    EXPECT_EQ(created[firstWindow], fmBackground);

    // The stock data module works on the main connection and the shared transaction.
    EXPECT_EQ(dmStock->connection(), dmData->IBConnection1);
    EXPECT_EQ(dmStock->transaction(), dmData->SQLTransaction1);

    // The three numbers and the label must agree: 4, 1 and 26 are joined with dots to "4.1.26",
    // the same text the splash is expected to show.
    EXPECT_EQ(fmBackground->VersionMajor, 4);
    EXPECT_EQ(fmBackground->VersionMinor, 1);
    EXPECT_EQ(fmBackground->VersionBuild, 26);
    EXPECT_EQ(fmBackground->laVersion->text(), QStringLiteral("4.1.26"));
    EXPECT_EQ(fmBackground->windowTitle(), QStringLiteral("نظام زلكاف للحسابات المالية"));
    EXPECT_EQ(fmBackground->size(), QSize(1118, 618));
    // isHidden() is used because the window itself is not shown yet: isVisible() would be false
    // for every child here, while isHidden() is true only for a child that was itself hidden.
    EXPECT_TRUE(fmBackground->laDatabase->isHidden());
    EXPECT_TRUE(fmBackground->laUser->isHidden());
    EXPECT_TRUE(fmBackground->laEmbedded->isHidden());
    EXPECT_EQ(fmBackground->laEmbedded->text(), QStringLiteral("قاعدة بيانات مدمجة"));
    EXPECT_EQ(fmBackground->Panel1->height(), 32);

    // Called directly, ahead of the guard, so its effect can be checked. It must set the globals
    // to null as well as free the objects, or later code would follow dangling pointers.
    Startup::destroyForms();
    EXPECT_TRUE(Startup::createdForms().isEmpty());
    EXPECT_EQ(dmData, nullptr);
    EXPECT_EQ(fmBackground, nullptr);
    EXPECT_EQ(fmErrorDlg, nullptr);
    EXPECT_EQ(dmStock, nullptr);
    EXPECT_EQ(fmUpdate, nullptr);
}

// Covers the link between the data module and the error dialog, which do not know each other
// directly in this test: the failure goes in through a callback and comes out in the dialog's
// fields.
TEST(StartupForms, DataModuleFailuresReachTheErrorDialog)
{
    Startup::createForms();
    FormsGuard guard;
    // Nothing in the test assigns the callback, so finding it set shows that createForms connected
    // it.
    ASSERT_TRUE(dmData->onShowError);
    // The call returns while the dialog is still open, so it must not wait for the user. The
    // markup in the title has to arrive unchanged, neither stripped nor escaped.
    dmData->onShowError(QStringLiteral("login"), QStringLiteral("title <b>x</b>"), QStringLiteral("detail"), true);
    EXPECT_TRUE(fmErrorDlg->isVisible());
    EXPECT_EQ(fmErrorDlg->stTitle->text(), QStringLiteral("title <b>x</b>"));
    EXPECT_EQ(fmErrorDlg->meDetail->toPlainText(), QStringLiteral("detail"));
    EXPECT_EQ(fmErrorDlg->windowTitle(), QStringLiteral("تحذير"));
    fmErrorDlg->close();
}

// The expected positions follow W/2 - 644/2 - 50 and H/2 - 485/2 - 50, each half truncated on its
// own. For 1118 x 618 that is 559 - 322 - 50 = 187 and 309 - 242 - 50 = 17; halving the difference
// 618 - 485 instead would give 66 and a top of 16. A window smaller than the form gives negative
// positions, which are not clamped: 150 - 322 - 50 = -222.
TEST(StartupForms, LoginFormSitsAboveAndLeftOfTheCentre)
{
    struct Case { int W, H, left, top; };
    // The login form is 644 x 485.
    const Case cases[] = {
        {1118, 618, 187, 17},   // the design size
        {1281, 801, 268, 108},  // odd sizes: halves truncate
        {1920, 1050, 588, 233},
        {300, 200, -222, -192}, // smaller than the form
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(c.W).arg(c.H).toStdString());
        // Built on the stack in each pass, so its destructor also frees the login form placed
        // inside it and the next size starts from nothing.
        TfmBackground background;
        background.resize(c.W, c.H);
        background.ShowLogin();
        ASSERT_NE(fmPass, nullptr);
        EXPECT_EQ(fmPass->size(), QSize(644, 485));
        EXPECT_EQ(fmPass->parentWidget(), background.Panel2);
        EXPECT_FALSE(fmPass->isWindow());
        // The background is never shown in this loop, so isVisible() would be false. isVisibleTo()
        // tells whether the form would appear once its panel does.
        EXPECT_TRUE(fmPass->isVisibleTo(background.Panel2));
        EXPECT_EQ(fmPass->pos(), QPoint(c.left, c.top));
    }
    EXPECT_EQ(fmPass, nullptr); // freed with its background window

    // The window grows after the form is placed (it is maximised once it
    // shows): the form moves with its centre.
    TfmBackground background;
    background.resize(1118, 618);
    background.show();
    background.ShowLogin();
    ASSERT_NE(fmPass, nullptr);
    EXPECT_EQ(fmPass->pos(), QPoint(187, 17));
    background.resize(1920, 1050);
    // Lets pending layout and resize events run before the position is read. The new place is the
    // one a form created at 1920 x 1050 gets in the table above.
    QCoreApplication::processEvents();
    EXPECT_EQ(fmPass->pos(), QPoint(588, 233));
}

TEST(StartupForms, ClosingTheBackgroundClosesTheMainWindowAndEndsTheEventLoop)
{
    TfmBackground background;
    // The panel becomes the parent and so the owner: the main window is freed when the local
    // background is destroyed.
    fmMain = new TfmMain(background.Panel2);
    background.show();
    fmMain->show();
    // Another window is open, so the loop cannot end because the last window closed.
    QWidget other;
    other.show();

    // A zero timer fires only once exec() is running. Closing before that would come too early,
    // because a request to quit has no effect on a loop that has not started.
    QTimer::singleShot(0, &background, [&] { background.close(); });
    bool timedOut = false;
    QTimer::singleShot(5000, qApp, [&] { timedOut = true; QCoreApplication::exit(99); });
    const int rc = QCoreApplication::exec();

    EXPECT_FALSE(timedOut);
    EXPECT_EQ(rc, 0);
    // Closing only hides the main window. The object stays alive until its parent panel goes, so
    // the pointer may still be used here.
    ASSERT_NE(fmMain, nullptr);
    EXPECT_FALSE(fmMain->isVisible());
    EXPECT_FALSE(background.isVisible());
}

// ---------------------------------------------------------------- splash

namespace {

// Records what the splash showed: it is freed before showSplashAndLogin returns.
class SplashSpy : public QObject
{
public:
    int shows = 0;
    QString version, title, database, target, type;
    // Starts as true so that the check for a hidden button fails if no splash was ever shown.
    bool applyVisible = true;

protected:
    // Installed on the application, it sees the events of all its objects, so it has to pick out
    // the Show event of a TfmAbout. The labels are read at that moment, which means they must be
    // filled in before the splash is shown. Returning false lets the event continue to its
    // receiver.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto* about = qobject_cast<TfmAbout*>(watched)) {
                ++shows;
                version = about->edVersion->text();
                title = about->Panel1->text();
                database = about->laDatabase->text();
                target = about->laTarget->text();
                type = about->laType->text();
                applyVisible = about->bbApply->isVisibleTo(about);
            }
        }
        return false;
    }
};

} // namespace

// Runs the splash once per ini content. Section and key names match in any case, the blanks around
// a database path are dropped, and a Title in another section is ignored. Only Embedded=1 gives
// the embedded text: 0, 2 and a missing file all give the client and server text.
TEST(StartupSplash, ShowsTheLocalSettingsThenEmbedsTheLogin)
{
    struct Case {
        const char* name;
        QByteArray ini; // empty: no ini file
        QString title, database, type;
    };
    const Case cases[] = {
        {"bom-and-mixed-case",
         Bom + QByteArray("[settings]\r\nEMBEDDED=1\r\ndatabase = /srv/data/acc.fdb \r\n"
                          "Title=شركة النور للتجارة\r\n\r\n[Other]\r\nTitle=not this\r\n"),
         QStringLiteral("شركة النور للتجارة"), QStringLiteral("/srv/data/acc.fdb"),
         QStringLiteral("قاعدة بيانات مدمجة")},
        {"server", QByteArray("[Settings]\nEmbedded=0\nDatabase=localhost:/srv/acc.fdb\n"),
         QString(), QStringLiteral("localhost:/srv/acc.fdb"), QStringLiteral("عميل ومخدم")},
        {"embedded-not-one", QByteArray("[Settings]\nEmbedded=2\n"), QString(), QString(),
         QStringLiteral("عميل ومخدم")},
        {"no-ini-file", QByteArray(), QString(), QString(), QStringLiteral("عميل ومخدم")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        // Must come before both writeBytes and the start-up call, since AppPaths::iniFile() is the
        // path they share.
        AppPaths::setForTest(dir.path());
        if (!c.ini.isEmpty())
            writeBytes(AppPaths::iniFile(), c.ini);

        // Declared inside the loop, so every case starts with newly created windows and no login
        // form left from the previous one.
        FormsGuard guard;
        Startup::createForms();
        SplashSpy spy;
        // Installed just around the one call, so the count of shows belongs to that call alone.
        // The spy is needed because the splash no longer exists when the call returns.
        qApp->installEventFilter(&spy);
        Startup::showSplashAndLogin();
        qApp->removeEventFilter(&spy);

        EXPECT_EQ(spy.shows, 1);
        EXPECT_EQ(spy.version, QStringLiteral("4.1.26"));
        EXPECT_EQ(spy.title, c.title);
        EXPECT_EQ(spy.database, c.database);
        EXPECT_EQ(spy.target, QStringLiteral("لينكس 64 بت"));
        EXPECT_EQ(spy.type, c.type);
        EXPECT_FALSE(spy.applyVisible);

        EXPECT_EQ(fmAbout, nullptr);                 // the splash is freed
        ASSERT_NE(fmPass, nullptr);
        EXPECT_EQ(fmPass->parentWidget(), fmBackground->Panel2);
        // Reading never rewrites the settings file.
        if (c.ini.isEmpty()) {
            // Reading settings that are not there must not create the file either.
            EXPECT_FALSE(QFile::exists(AppPaths::iniFile()));
        } else {
            EXPECT_EQ(readBytes(AppPaths::iniFile()), c.ini);
        }

        AppPaths::setForTest(QString());
    }
}

TEST(StartupAbout, BoxClosesAndFreesItself)
{
    fmAbout = new TfmAbout;
    // FillAbout also shows the box, as nothing else here does. Here the button is visible, whereas
    // the splash above is shown without it.
    fmAbout->FillAbout(QStringLiteral("4.1.26"), QStringLiteral("<b>Org</b>"), QString(), false);
    EXPECT_TRUE(fmAbout->isVisible());
    EXPECT_TRUE(fmAbout->bbApply->isVisible());
    // With plain text the tags in "<b>Org</b>" appear literally instead of making the name bold.
    EXPECT_EQ(fmAbout->Panel1->textFormat(), Qt::PlainText);
    // A QPointer turns null when its object is destroyed, so it proves the deletion separately
    // from the global, which the box has to clear itself.
    QPointer<TfmAbout> box = fmAbout;
    fmAbout->bbApply->click();
    // deleteLater() only posts an event, and no event loop runs here to deliver it, so the
    // deferred deletion is carried out explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(box.isNull());
    EXPECT_EQ(fmAbout, nullptr);
}

// ---------------------------------------------------------------- ini file

TEST(IniFile, ReadsSectionsAndKeysWithoutRegardToCaseAndLeavesTheFileAlone)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zelkaf.ini"));
    const QByteArray bytes = Bom + QByteArray(
        "[SETTINGS]\n"
        "; a comment=not a key\n"
        "Embedded = 1\n"
        "Database=/data/acc.fdb\n"
        "Text=  a = b  \n"
        "Number=12x\n"
        "Negative=-3\n"
        "\n"
        "[activity]\n"
        "Database=other\n");
    writeBytes(path, bytes);

    // Parsed once; the lookups below all work on this object. The byte comparison at the end shows
    // that neither parsing nor reading changed the file.
    const IniFile ini(path);
    EXPECT_TRUE(ini.sectionExists(QStringLiteral("settings")));
    EXPECT_EQ(ini.readInteger(QStringLiteral("Settings"), QStringLiteral("EMBEDDED"), 0), 1);
    EXPECT_EQ(ini.readString(QStringLiteral("settings"), QStringLiteral("database")),
              QStringLiteral("/data/acc.fdb"));
    // Both sections have a Database key, so a lookup must stay inside its own section.
    EXPECT_EQ(ini.readString(QStringLiteral("Activity"), QStringLiteral("Database")),
              QStringLiteral("other"));
    // Only the first equals sign separates key from value, and blanks around the value are
    // removed: "Text=  a = b  " gives "a = b".
    EXPECT_EQ(ini.readString(QStringLiteral("Settings"), QStringLiteral("Text")), QStringLiteral("a = b"));
    // The whole value has to be a number. "12x" is not cut down to 12 but gives the default 7,
    // while "-3" is accepted as it stands.
    EXPECT_EQ(ini.readInteger(QStringLiteral("Settings"), QStringLiteral("Number"), 7), 7);
    EXPECT_EQ(ini.readInteger(QStringLiteral("Settings"), QStringLiteral("Negative"), 7), -3);
    // A line starting with a semicolon is a comment even when it contains an equals sign.
    EXPECT_FALSE(ini.valueExists(QStringLiteral("Settings"), QStringLiteral("; a comment")));
    EXPECT_EQ(ini.readString(QStringLiteral("Settings"), QStringLiteral("Title"), QStringLiteral("def")),
              QStringLiteral("def"));
    EXPECT_EQ(ini.readInteger(QStringLiteral("Missing"), QStringLiteral("Embedded"), 5), 5);

    EXPECT_EQ(readBytes(path), bytes);
}

// Pins the edit-in-place behaviour: setValue changes lines in memory, and save writes them back
// with comments, blank lines, order and the other sections preserved.
TEST(IniFile, WritingKeepsEveryOtherLine)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zelkaf.ini"));
    writeBytes(path, Bom + QByteArray(
        "[Settings]\n"
        "; kept\n"
        "DataBase=/old.fdb\n"
        "Title=شركة النور للتجارة\n"
        "\n"
        "[activity]\n"
        "accounting=2024-01-01\n"));

    IniFile ini(path);
    // Replaces a value and finds the line regardless of case, so the file keeps its own spelling:
    // "DataBase=/old.fdb" becomes "DataBase=/new.fdb".
    ini.setValue(QStringLiteral("settings"), QStringLiteral("database"), QStringLiteral("/new.fdb"));
    // A new key goes after the last filled line of its section, before the blank line that
    // separates it from the next one.
    ini.setValue(QStringLiteral("Settings"), QStringLiteral("Embedded"), 1);
    // An unknown section is appended at the end of the file, with a blank line in front of it.
    ini.setValue(QStringLiteral("Connection"), QStringLiteral("User"), QStringLiteral("sysdba"));
    ASSERT_TRUE(ini.save());

    // The input began with a byte order mark and the saved file does not; everything else is
    // compared byte for byte.
    EXPECT_EQ(readBytes(path), QByteArray(
        "[Settings]\n"
        "; kept\n"
        "DataBase=/new.fdb\n"
        "Title=شركة النور للتجارة\n"
        "Embedded=1\n"
        "\n"
        "[activity]\n"
        "accounting=2024-01-01\n"
        "\n"
        "[Connection]\n"
        "User=sysdba\n"));

    // Read back from disk by a new object, so the Arabic title is shown to survive the whole way
    // through decoding and saving.
    const IniFile again(path);
    EXPECT_EQ(again.readString(QStringLiteral("Settings"), QStringLiteral("Title")),
              QStringLiteral("شركة النور للتجارة"));
    EXPECT_EQ(again.readInteger(QStringLiteral("Settings"), QStringLiteral("Embedded"), 0), 1);
}

// A missing file counts as an empty one: lookups give their defaults and no error. The first
// section written gets no blank line before it, unlike one appended after existing text.
TEST(IniFile, MissingFileReadsEmptyAndSaveCreatesIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("new.ini"));
    IniFile ini(path);
    EXPECT_FALSE(ini.sectionExists(QStringLiteral("Settings")));
    EXPECT_EQ(ini.readString(QStringLiteral("Settings"), QStringLiteral("Database")), QString());
    ini.setValue(QStringLiteral("Settings"), QStringLiteral("Database"), QStringLiteral("/a.fdb"));
    ASSERT_TRUE(ini.save());
    EXPECT_EQ(readBytes(path), QByteArray("[Settings]\nDatabase=/a.fdb\n"));
}

// The file dialog reads in Arabic: Qt's texts from its translations, and the
// list's kind, size and time of each file, which Qt writes in English.
TEST(StartupTranslations, FileDialogReadsInArabic)
{
    // Translators apply to the whole application, so they are installed before the dialog is
    // created and removed at the end of the test.
    ASSERT_TRUE(Startup::installTranslations());
    QTemporaryDir folder;
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("sub")));
    // One name has a suffix and one has none, because the kind column words them differently. The
    // size of 2500 bytes is checked further down.
    for (const char* name : {"a.pdf", "notes"}) {
        QFile f(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(2500, 'x'));
    }
    const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    for (QFileDialog::AcceptMode mode : {QFileDialog::AcceptOpen, QFileDialog::AcceptSave}) {
        // The tree view and button box are looked up by the object names used in Qt's own dialog,
        // so this must not be a native platform dialog, which has no such child widgets.
        const auto dialog = QtPrompts::createFileDialog(nullptr, QString(), folder.path(), QString(), mode);
        dialog->show();
        auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(list, nullptr);
        QAbstractItemModel* model = list->model();
        // Qt's file system model reads the folder in the background, so the rows appear some time
        // after show(). Three are expected: the folder and the two files.
        ASSERT_TRUE(QTest::qWaitFor([&] { return model->rowCount(list->rootIndex()) == 3; }, 5000));

        QStringList texts{dialog->windowTitle()};
        // Gathers the texts a user can read, to be searched for Latin letters together. Of the
        // combo boxes only the file type one is read, as another may list folder paths, which are
        // not translated.
        for (QWidget* w : dialog->findChildren<QWidget*>()) {
            texts << w->toolTip();
            if (auto* label = qobject_cast<QLabel*>(w))
                texts << label->text();
            else if (auto* button = qobject_cast<QAbstractButton*>(w))
                texts << button->text();
            else if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->objectName() == "fileTypeCombo")
                for (int i = 0; i < combo->count(); ++i)
                    texts << combo->itemText(i);
        }
        QHash<QString, QStringList> rows;
        for (int c = 0; c < model->columnCount(list->rootIndex()); ++c)
            texts << model->headerData(c, Qt::Horizontal).toString();
        // Column 0 holds the name, which becomes the key. Columns 1 to 3 are stored as cells 0 to
        // 2, so in the checks below 0 is the size, 1 the kind and 2 the time.
        for (int r = 0; r < 3; ++r) {
            const QModelIndex name = model->index(r, 0, list->rootIndex());
            QStringList cells;
            for (int c = 1; c < 4; ++c)
                cells << model->index(r, c, list->rootIndex()).data().toString();
            rows.insert(name.data().toString(), cells);
            // A file's kind names its suffix as it is.
            if (name.data().toString() != QLatin1String("a.pdf"))
                texts << cells;
        }
        for (const QString& t : texts)
            EXPECT_FALSE(t.contains(latin)) << t.toStdString();
        // Its buttons in the program's words (Qt's cancel reads "ألغِ").
        auto* box = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("إلغاء"));
        // The accept button depends on the mode, both in its role and in its word, so each pass
        // looks up a different standard button.
        const QString accept = mode == QFileDialog::AcceptOpen ? QStringLiteral("فتح") : QStringLiteral("حفظ");
        const QAbstractButton* acceptButton = box->button(mode == QFileDialog::AcceptOpen ? QDialogButtonBox::Open
                                                                                         : QDialogButtonBox::Save);
        ASSERT_NE(acceptButton, nullptr);
        EXPECT_EQ(acceptButton->text(), accept);
        EXPECT_EQ(rows.value(QStringLiteral("sub")).value(1), QStringLiteral("مجلد"));
        // 2500 / 1024 = 2.44, shown with one decimal as 2.4.
        EXPECT_EQ(rows.value(QStringLiteral("notes")).value(0), QStringLiteral("2.4 ك.بايت"));
        EXPECT_EQ(rows.value(QStringLiteral("notes")).value(1), QStringLiteral("ملف"));
        EXPECT_EQ(rows.value(QStringLiteral("a.pdf")).value(1), QStringLiteral("ملف pdf"));
        // Year, month, day, hours and minutes in digits only, so no month name or AM/PM mark can
        // bring in English.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}$"))
                        .match(rows.value(QStringLiteral("a.pdf")).value(2)).hasMatch());
    }
    // Later tests in this process would otherwise still get Arabic texts. findChildren returns its
    // own list, so deleting the translators while going through it is fine.
    for (QTranslator* t : qApp->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
}

// Qt's own texts read in Arabic: the buttons of the program's message boxes.
TEST(StartupTranslations, MessageBoxButtonsReadInArabic)
{
    // One character from U+0600 to U+06FF is enough, so an ampersand marking a shortcut does not
    // matter. An empty text counts as not Arabic.
    auto arabic = [](const QString& text) {
        return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() >= 0x0600 && c.unicode() <= 0x06FF; });
    };
    ASSERT_TRUE(Startup::installTranslations());
    const auto box = QtPrompts::createMessageBox(nullptr, QMessageBox::Question, QStringLiteral("إغلاق"),
                                                 QStringLiteral("هل تُريد إغلاق نظام زلكاف"),
                                                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok);
    for (QMessageBox::StandardButton b : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Ok}) {
        // button() gives null for a button the box does not have, so this has to be fatal before
        // the text is read.
        ASSERT_NE(box->button(b), nullptr);
        EXPECT_TRUE(arabic(box->button(b)->text())) << box->button(b)->text().toStdString();
    }
    // The message is shown literally, so markup inside a name or an error text is not interpreted.
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    for (QTranslator* t : qApp->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
}
