/*
 * Drives the login form, the connection dialog and the main window with simulated keys and clicks
 * on a real Firebird test database, then checks what they show and what they leave in the settings
 * file, the credentials file and the Users and Log tables. A test first calls prepare(), which
 * builds the database, redirects the program's paths and creates the global windows; showLogin()
 * and typeLogin() then act as the user, and takeError(), expectLoggedIn() and expectNotLoggedIn()
 * judge the outcome. The windows, the clocks and the delay unit are program-wide state, so
 * TearDown() puts them back. A new background window on the same database stands for a program
 * start. Two tests need a configured server and are skipped without one, and one starts this
 * executable a second time to hold the database open.
 */
#include "TfmPass.h"

#include "AppPaths.h"
#include "AppTest.h"
#include "ConnFile.h"
#include "DatabaseCreator.h"
#include "PasswordDigest.h"
#include "FbConnection.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "Formatting.h"
#include "FullDisk.h"
#include "IniFile.h"
#include "PostingOptions.h"
#include "ScriptedPrompts.h"
#include "ShownWhole.h"
#include "TestDatabase.h"
#include "TdmData.h"
#include "TfmBackground.h"
#include "TfmConfig.h"
#include "TfmEditEntities.h"
#include "TfmErrorDlg.h"
#include "TfmMain.h"
#include "TfmRestoreDatabase.h"
#include "ZelkafApplication.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVariantMap>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Three similar refusals are kept apart because they come from different paths: this one when the
// stored digest does not match or is missing on the embedded engine, the next when the server
// refuses a user who has no digest, the third from the connection dialog. The comparisons are
// exact, so the texts cannot be merged.
const QString WrongPasswordText = QStringLiteral("إسم الدخول أو كلمة المرور غير صحيحة");
const QString NotDefinedLoginText = QStringLiteral("إسم المستخدم أو كلمة المرور غير صحيحة");
const QString NotDefinedDialogText = QStringLiteral("إسم الدخول أو كلمةالمرور غير صحيحة");
const QString NoSuchUserText = QStringLiteral("لاتوجد صلاحية دخول لهذا المستخدم");
const QString NoDatabaseText = QStringLiteral("لابد من تحديد قاعدة بيانات الوحدة المحاسبية");
// A prefix: the login follows directly, so the title for a user "admin" ends in "admin".
const QString FailureTitle = QStringLiteral("تعذر الدخول للمستخدم: ");
const QString ClockTitle = QStringLiteral("إختلاف في الزمن");
// The warning's detail is this text with the server's time, a line break, then ClockDetailLocal
// with the local time.
const QString ClockDetailServer = QStringLiteral(
    "يوجد إختلاف بين الوقت في مخدم قاعدة البيانات والجهاز الحالي. الرجاء مراجعة الزمن\nالزمن في مخدم قاعدة البيانات: ");
const QString ClockDetailLocal = QStringLiteral("الزمن في الجهاز الحالي هو     : ");

const QString Admin = QString::fromLatin1(TestDatabase::AdminLogin);
const QString AdminPassword = QString::fromLatin1(TestDatabase::AdminPassword);

using testdb::exec;

// A file that cannot be opened reads as an empty array, just like an empty file; a caller that
// must tell the two apart needs an existence check of its own.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Clears first, because keyClicks inserts into whatever text is there. Going through key events
// rather than setText makes the edit behave as under a user's hands, with its length limit and its
// change signals at work.
void type(QLineEdit* edit, const QString& text)
{
    edit->clear();
    QTest::keyClicks(edit, text);
}

// The connection dialog standing open, if any.
TfmEditEntities* openConnectionDialog()
{
    // The list holds hidden windows too, and a closed dialog may still exist until its deletion is
    // processed, so visibility decides whether it counts as open.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* d = qobject_cast<TfmEditEntities*>(w);
        if (d && d->isVisible())
            return d;
    }
    return nullptr;
}

// Looks through the child widgets as well, not just the top-level windows, since the main window
// lives inside a panel of the background window. A window that a failed login left behind is
// therefore counted even when fmMain is null.
int mainWindowCount()
{
    int n = 0;
    for (QWidget* w : QApplication::allWidgets())
        if (qobject_cast<TfmMain*>(w))
            ++n;
    return n;
}

// The fixture owns the database and one connection of its own, used to set up rows and to look at
// the results independently of the program's connection. The program's windows are globals:
// prepare() creates them and TearDown() deletes them, so a test must not touch them before
// prepare() has returned true.
class LoginTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The clocks are static functions that outlive a test, so they are set here as well as in
        // TearDown().
        restoreClocks();
        // Failed logins in a row make the form rest; a short rest keeps the
        // tests that try several wrong passwords quick.
        TfmPass::LoginDelayUnitMs = 1;
    }

    // A database in the given mode, the local settings pointing at it, the
    // saved credentials written, and the windows the login needs.
    bool prepare(TestDatabase::Mode mode = TestDatabase::Mode::Embedded, bool writeSettings = true)
    {
        // Without a server this returns before anything is created, so the caller can skip the
        // test and TearDown() has no database or connection to take down.
        if (mode == TestDatabase::Mode::Server && !TestDatabase::serverAvailable()) {
            // Unset or non-numeric text reads as 0 and leaves it at a skip; a nonzero number turns
            // the missing server into a failure.
            if (qEnvironmentVariableIntValue("ZELKAF_REQUIRE_SERVER"))
                ADD_FAILURE() << "server tests required but ZELKAF_TEST_SERVER is not set";
            return false;
        }
        db = std::make_unique<TestDatabase>(mode);
        connection = db->connect();
        // Not owned: valid until TearDown() resets connection.
        conn = connection.get();
        // The Config row below names these three accounts as its sales, cash and cheque accounts,
        // so they are added first.
        testdb::addNamedAccounts(conn, {11, 12, 13});
        exec(conn, QStringLiteral("insert into Config (ID, Title, Unit, UnitName, Enabled, SalesAccountID, "
                                  "CashAccountID, RecChequesAccID, OrigChequesAccID, ParamList) "
                                  "values (1, 'Org', 'JD', 'Dinar', -1, 11, 12, 13, NULL, "
                                  "'PurchaseAccountID=0,TaxAccountID=0')"));
        // The program works on another connection, which cannot see these rows before they are
        // committed.
        conn->transaction()->commit();
        adminID = userID(Admin);

        // Has to come before the settings and credentials are written and before the windows are
        // built, so that they all use the test's folder instead of the user's own files.
        AppPaths::setForTest(db->folder());
        if (writeSettings) {
            IniFile ini(AppPaths::iniFile());
            ini.setValue(QStringLiteral("Settings"), QStringLiteral("Database"), db->databaseName());
            ini.save();
            // The credentials file holds user and password joined by one backslash, for example
            // SYSDBA\masterkey.
            WriteConnFile(db->userName() + QLatin1Char('\\') + db->password());
        }

        // These are program-wide objects; the default ServerClock, for one, reaches the server
        // through dmData, so they exist before the first window that can log in.
        dmData = new TdmData();
        fmErrorDlg = new TfmErrorDlg();
        fmConfig = new TfmConfig();
        // Records the dialogs as "module|title", such as "login|" followed by the title, so a test
        // can count them even when a later one has replaced the earlier one's texts. The lambda
        // holds this, which is why TearDown() clears the hook before anything else.
        TfmErrorDlg::ForcedUsageReport = [this](const QString& module, const QJsonObject& details) {
            errors.push_back((module + QLatin1Char('|') + details.value(QStringLiteral("title")).toString())
                                 .toStdString());
        };
        newBackground();
        return true;
    }

    // Stands for a fresh program start: the old background window goes, with the login form and
    // main window inside it, and the exception handler is removed, while the database, the files
    // and the audit log stay. Call showLogin() afterwards before using fmPass again.
    void newBackground()
    {
        delete fmBackground;
        TfmMain::UninstallAppException();
        fmBackground = new TfmBackground();
        // Starts at an ordinary size, so the maximized window that expectLoggedIn() asks for must
        // come from the login.
        fmBackground->resize(1118, 618);
        fmBackground->show();
    }

    // Undoes prepare() from the outside in: first the hook into this fixture, then the windows,
    // the data module, the paths, and last the connection and its database. It also runs after a
    // prepare() that returned false or a test that stopped early, so the pointers may be null
    // here.
    void TearDown() override
    {
        TfmErrorDlg::ForcedUsageReport = nullptr;
        if (fmErrorDlg)
            fmErrorDlg->hide();
        delete fmBackground;   // with the login form and the main window
        // After a login the main window was a child of the background window and is already gone;
        // this line relies on its destruction having cleared fmMain, and otherwise removes a main
        // window that stood outside the background.
        delete fmMain;
        TfmMain::UninstallAppException();
        delete fmConfig;
        delete fmErrorDlg;
        delete dmData;
        dmData = nullptr;
        // Objects released with deleteLater() go when their event is handled, and no event loop
        // runs between tests. Flushing them here removes them while the database and the test's
        // folder still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        restoreClocks();
        TfmPass::LoginDelayUnitMs = 1000;
        AppPaths::setForTest(QString());
        // The connection closes before the database object goes, since a database cannot be
        // removed while it is in use.
        connection.reset();
        db.reset();
    }

    // Neither lambda captures anything. The server clock looks up dmData when it is called, so it
    // can be installed in SetUp(), before prepare() has created the data module.
    static void restoreClocks()
    {
        TfmPass::LocalClock = [] { return QDateTime::currentDateTime(); };
        TfmPass::ServerClock = [] { return dmData->GetServerTime(); };
    }

    TfmPass* showLogin()
    {
        fmBackground->ShowLogin();
        return fmPass;
    }

    // Waits while the login button rests after failed logins.
    void waitForLoginButton()
    {
        // Waits in small steps of the event loop, because the timer that enables the button again
        // fires only while events are handled. Ten seconds is far more than the longest rest a
        // test here sets off.
        QDeadlineTimer deadline(10000);
        while (!fmPass->bbLogin->isEnabled() && !deadline.hasExpired())
            QTest::qWait(2);
        // A failed assertion leaves this helper but not its caller, which carries on; a click on a
        // disabled button then does nothing and the caller's own checks fail.
        ASSERT_TRUE(fmPass->bbLogin->isEnabled());
    }

    // Waits for the button first, so several attempts can follow one another without regard to the
    // rest. A test that wants to act during the rest types into the boxes itself and presses
    // Enter. The login has to finish inside the click, as the callers check the result right after
    // it.
    void typeLogin(const QString& login, const QString& password)
    {
        waitForLoginButton();
        type(fmPass->edUser, login);
        type(fmPass->edPassword, password);
        QTest::mouseClick(fmPass->bbLogin, Qt::LeftButton);
    }

    // Returns -1 when no row has exactly this login.
    int userID(const QString& login)
    {
        // Ends the transaction left open by an earlier read; the query then starts a new one and
        // sees what the program's connection has committed since.
        if (conn->transaction()->isActive())
            conn->transaction()->commit();
        FbQuery q(conn);
        q.setSql(QStringLiteral("select UserID from Users where Login = :L"));
        q.setParam(QStringLiteral("L"), login);
        q.open();
        return q.isEmpty() ? -1 : q.field(0).asInteger();
    }

    // Keeps NULL and empty text apart: NULL gives an invalid QVariant, empty text a valid one
    // holding an empty string. The user must exist, as the query's result is read without a check
    // for a row.
    QVariant storedPassword(int id)
    {
        // A new transaction, so that a digest the login has just replaced is seen.
        if (conn->transaction()->isActive())
            conn->transaction()->commit();
        FbQuery q(conn);
        q.setSql(QStringLiteral("select Password from Users where UserID = :ID"));
        q.setParam(QStringLiteral("ID"), id);
        q.open();
        return q.field(0).isNull() ? QVariant() : QVariant(q.field(0).asString());
    }

    // Gives the audit rows of one type as "event|user ID", for example "admin|" and the
    // administrator's ID. They are sorted by event and user, not by time, so expected lists must
    // be in that order too. The default type holds successful logins; the failed ones are under
    // LoginFailed.
    std::vector<std::string> loginRows(const QString& type = QStringLiteral("Login"))
    {
        if (conn->transaction()->isActive())
            conn->transaction()->commit();
        FbQuery q(conn);
        q.setSql(QStringLiteral("select Event, UserID from Log where LogType = :T order by Event, UserID"));
        q.setParam(QStringLiteral("T"), type);
        q.open();
        std::vector<std::string> rows;
        for (q.first(); !q.eof(); q.next())
            rows.push_back(QStringLiteral("%1|%2").arg(q.field(0).asString()).arg(q.field(1).asInteger()).toStdString());
        return rows;
    }

    // Stores the password column as given, so a caller passes a digest rather than a plain
    // password, or an invalid QVariant for NULL. The commit makes the user visible to the
    // program's connection.
    int addUser(const QString& login, const QVariant& password, const QString& role = QStringLiteral("admin"))
    {
        // Counted up before use: the first user of a test gets 701, the second 702. The counter
        // starts again with the next test, which has its own database.
        const int id = 700 + int(++addedUsers);
        exec(conn, QStringLiteral("insert into Users (UserID, Login, FullName, Role, Password) "
                                  "values (:ID, :L, 'x', :R, :P)"),
             {{QStringLiteral("ID"), id}, {QStringLiteral("L"), login}, {QStringLiteral("R"), role},
              {QStringLiteral("P"), password}});
        conn->transaction()->commit();
        return id;
    }

    // The error dialog as the failed login left it; closes it.
    struct Error { bool shown; QString caption, title, detail; };
    // Reads the texts before the click closes the dialog. They are read even when it is hidden and
    // may then belong to an earlier error, so shown is what tells whether there was a new one.
    Error takeError()
    {
        Error e{fmErrorDlg->isVisible(), fmErrorDlg->windowTitle(), fmErrorDlg->stTitle->text(),
                fmErrorDlg->meDetail->toPlainText()};
        // Closed through its own button, so the next call reports the next error and not this one
        // again.
        if (e.shown)
            QTest::mouseClick(fmErrorDlg->BitBtn2, Qt::LeftButton);
        return e;
    }

    // Logged in as the user whose login is stored as Stored (trimmed).
    void expectLoggedIn(const QString& Stored, int id)
    {
        // The checks below dereference fmMain. The assertion ends just this helper, so the calling
        // test still goes on after a failure.
        ASSERT_NE(fmMain, nullptr);
        // Together with the checks on the parent and the size: one main window, placed in the
        // background's panel and filling it.
        EXPECT_EQ(mainWindowCount(), 1);
        EXPECT_EQ(fmMain->parentWidget(), fmBackground->Panel2);
        EXPECT_EQ(fmMain->geometry(), fmBackground->Panel2->rect());
        EXPECT_TRUE(fmMain->isVisible());
        EXPECT_FALSE(fmPass->isVisible());
        // LoginName and UserName both carry the stored login, so a user who typed "AdMiN" appears
        // here as the row has it.
        EXPECT_EQ(fmMain->LoginName, Stored);
        EXPECT_EQ(fmMain->UserName, Stored);
        EXPECT_EQ(fmMain->UserID, id);
        EXPECT_TRUE(fmBackground->isMaximized());
        EXPECT_TRUE(fmBackground->laUser->isVisible());
        EXPECT_EQ(fmBackground->laUser->text(), Stored);
        EXPECT_TRUE(fmBackground->laDatabase->isVisible());
        EXPECT_EQ(fmBackground->laDatabase->text(), db->databaseName());
        EXPECT_TRUE(ZelkafApplication::hasExceptionHandler());
        // The main window works on the connection the login left open.
        EXPECT_TRUE(dmData->IBConnection1->isOpen());
        // The stored login, whatever was typed.
        EXPECT_TRUE(readBytes(AppPaths::iniFile()).contains((QStringLiteral("User=") + Stored + QLatin1Char('\n')).toUtf8()));
    }

    // The counterpart of expectLoggedIn() after a refusal: no main window, not even a hidden one,
    // no exception handler and a closed connection, with the form still up for another try. The
    // login button is left out, since it may be resting.
    void expectNotLoggedIn()
    {
        EXPECT_EQ(fmMain, nullptr);
        EXPECT_EQ(mainWindowCount(), 0);
        EXPECT_TRUE(fmPass->isVisible());
        EXPECT_FALSE(fmBackground->laUser->isVisible());
        EXPECT_FALSE(ZelkafApplication::hasExceptionHandler());
        EXPECT_FALSE(dmData->IBConnection1->isOpen());
    }

    // Collects the program's messages and adds them up over the whole test. A test that expects a
    // single message after earlier ones clears the list first.
    ScopedScriptedPrompts prompts;
    // Declared before the connection, so that even without TearDown() the connection would be
    // destroyed first.
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<FbConnection> connection;
    FbConnection* conn = nullptr;
    int adminID = -1;
    int addedUsers = 0;
    std::vector<std::string> errors;   // module|title of every error dialog shown
};

} // namespace

// ------------------------------------------------------- connection dialog

TEST_F(LoginTest, FirstStartAsksForTheDatabaseAndWritesTheSettingsAndTheCredentials)
{
    ASSERT_TRUE(prepare(TestDatabase::Mode::Embedded, /*writeSettings=*/false));
    // Makes sure this really is a first start; a settings file left in the folder would keep the
    // dialog from opening by itself.
    ASSERT_FALSE(QFile::exists(AppPaths::iniFile()));

    // With neither a database nor credentials saved, showing the form is enough to open the
    // dialog.
    showLogin();
    TfmEditEntities* dialog = openConnectionDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("إعدادات  نظام زلكاف اﻹداري"));
    EXPECT_EQ(dialog->edServer->text(), QString());
    EXPECT_EQ(dialog->edDatabase->text(), QString());
    EXPECT_EQ(dialog->edFirebirdUser->text(), QStringLiteral("sysdba"));
    EXPECT_EQ(dialog->edPassword->text(), QString());

    // A database that cannot be opened: the library's message, the dialog
    // stays, the settings already name it, no credentials are saved.
    const QString missing = db->folder() + QStringLiteral("/missing.fdb");
    type(dialog->edDatabase, missing);
    type(dialog->edPassword, QStringLiteral("masterkey"));
    QTest::mouseClick(dialog->bbSave, Qt::LeftButton);
    ASSERT_EQ(prompts->messages().size(), 1u);
    EXPECT_TRUE(prompts->messages()[0].text.contains(QStringLiteral("missing.fdb"))) << prompts->lastText().toStdString();
    // Below the sentence that says what failed.
    EXPECT_TRUE(prompts->messages()[0].text.startsWith(QStringLiteral("تعذر الاتصال بقاعدة البيانات:\n")));
    EXPECT_EQ(openConnectionDialog(), dialog);
    EXPECT_EQ(IniFile(AppPaths::iniFile()).readString(QStringLiteral("Settings"), QStringLiteral("Database")), missing);
    EXPECT_FALSE(HasConnFile());

    // The right database: saved, and the form shows it; no second dialog.
    type(dialog->edDatabase, db->path());
    // The password box still holds what was typed for the missing database, which is why the
    // credentials checked below contain it although just the path was typed again.
    QTest::mouseClick(dialog->bbSave, Qt::LeftButton);
    EXPECT_EQ(openConnectionDialog(), nullptr);
    EXPECT_EQ(IniFile(AppPaths::iniFile()).readString(QStringLiteral("Settings"), QStringLiteral("Database")), db->path());
    ASSERT_TRUE(HasConnFile());
    EXPECT_EQ(ReadConnFile(), QStringLiteral("sysdba\\masterkey"));
    EXPECT_EQ(fmPass->Database, db->path());
    EXPECT_EQ(fmPass->laDatabase->text(), QStringLiteral("main.fdb"));
    // A path without a host is shown as localhost, while the settings keep the bare path.
    EXPECT_EQ(fmPass->laServer->text(), QStringLiteral("localhost"));
    // The dialog opens the database to try it out and closes it again; the login opens its own
    // connection.
    EXPECT_FALSE(dmData->IBConnection1->isOpen());

    // And the first login works on it.
    typeLogin(Admin, AdminPassword);
    expectLoggedIn(Admin, adminID);
}

TEST_F(LoginTest, ConnectionDialogNeverShowsTheSavedPasswordAndKeepsItOnlyForTheSameDatabase)
{
    ASSERT_TRUE(prepare());
    // Not the real password. The embedded engine does not check it, so the saves below succeed and
    // the test can follow this text through the file.
    WriteConnFile(QStringLiteral("SYSDBA\\saved-secret"));
    // Both files are compared as raw bytes later, so even a rewrite with the same values in
    // another layout would be noticed.
    const QByteArray savedConn = readBytes(AppPaths::connFile());
    const QByteArray savedIni = readBytes(AppPaths::iniFile());
    showLogin();
    ASSERT_EQ(openConnectionDialog(), nullptr);   // database and credentials exist

    // Fetches the dialog anew after each click instead of keeping a pointer, as a closed dialog
    // may have been destroyed.
    auto openDialog = [] {
        QTest::mouseClick(fmPass->laBrowse, Qt::LeftButton);
        return openConnectionDialog();
    };

    // Loaded from the settings and the file, but no password in the box.
    TfmEditEntities* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->edServer->text(), QString());
    EXPECT_EQ(dialog->edDatabase->text(), db->path());
    EXPECT_EQ(dialog->edFirebirdUser->text(), QStringLiteral("SYSDBA"));
    EXPECT_EQ(dialog->edPassword->text(), QString());

    // Cancel changes nothing.
    QTest::mouseClick(dialog->bbCancel, Qt::LeftButton);
    EXPECT_EQ(openConnectionDialog(), nullptr);
    EXPECT_EQ(readBytes(AppPaths::connFile()), savedConn);
    EXPECT_EQ(readBytes(AppPaths::iniFile()), savedIni);

    // Same database, empty box: the saved password stays.
    dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->bbSave, Qt::LeftButton);
    EXPECT_EQ(openConnectionDialog(), nullptr);
    EXPECT_EQ(ReadConnFile(), QStringLiteral("SYSDBA\\saved-secret"));

    // Another database, empty box: the saved password does not go with it.
    // (The embedded engine opens it anyway; a server would refuse.)
    TestDatabase other;
    // The dialog is loaded with the first database again, so the path typed next is a change
    // against what it loaded. That change, together with the empty box, is what drops the saved
    // password.
    dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    type(dialog->edDatabase, other.path());
    QTest::mouseClick(dialog->bbSave, Qt::LeftButton);
    EXPECT_EQ(openConnectionDialog(), nullptr);
    // The user name is kept and the password is empty; the backslash stays, so the text still
    // splits into two parts.
    EXPECT_EQ(ReadConnFile(), QStringLiteral("SYSDBA\\"));
    EXPECT_EQ(fmPass->Database, other.path());
    EXPECT_TRUE(prompts->messages().empty());
}

TEST_F(LoginTest, ConnectionDialogWarnsWhileASavedServerLoginIsSysdba)
{
    ASSERT_TRUE(prepare());
    // saved is the content of the credentials file, connection the database text given to the
    // dialog. The cases need both a host before the path and the user sysdba for the warning;
    // blanks around the name and its letter case do not matter.
    struct Case { QString saved, connection; bool warns; };
    const std::vector<Case> cases = {
        {QStringLiteral("SYSDBA\\pw"), QStringLiteral("dbhost:/srv/acc.fdb"), true},
        {QStringLiteral(" sysdba \\pw"), QStringLiteral("dbhost:/srv/acc.fdb"), true},
        {QStringLiteral("ZELKAF_X1\\pw"), QStringLiteral("dbhost:/srv/acc.fdb"), false},
        {QStringLiteral("SYSDBA\\"), QStringLiteral("/var/db/acc.fdb"), false},   // embedded: no server login
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved.toStdString() + " " + c.connection.toStdString());
        WriteConnFile(c.saved);
        TfmEditEntities dialog;
        dialog.LoadSettings(c.connection);
        // The dialog is not shown here, so isVisible() would be false for every label in it.
        // isHidden() tells the label's own state whatever its window does.
        EXPECT_EQ(!dialog.laSysdbaWarning->isHidden(), c.warns);
    }
    // It follows what is typed.
    TfmEditEntities dialog;
    dialog.LoadSettings(QStringLiteral("dbhost:/srv/acc.fdb"));
    // Typed in mixed letter case, so the check made while typing has to ignore case just like the
    // one made on loading.
    type(dialog.edFirebirdUser, QStringLiteral("SysDba"));
    EXPECT_FALSE(dialog.laSysdbaWarning->isHidden());
    type(dialog.edFirebirdUser, QStringLiteral("zelkaf_app"));
    EXPECT_TRUE(dialog.laSysdbaWarning->isHidden());
    EXPECT_EQ(dialog.laSysdbaWarning->textFormat(), Qt::PlainText);
}

// A database path of Arabic folder names reads in order in the connection
// dialog, its "/" first, as does the host.
TEST_F(LoginTest, TheConnectionDialogShowsPathsInOrder)
{
    ASSERT_TRUE(prepare());
    TfmEditEntities dialog;
    // Shown so that the edit is laid out and has something drawn to read.
    dialog.show();
    for (const char* path : {"/بيانات/الحسابات/zelkaf.fdb", "/srv/acc.fdb"}) {
        SCOPED_TRACE(path);
        dialog.edDatabase->setText(QString::fromUtf8(path));
        // text() would return the same characters however they are arranged on the screen.
        // Comparing what is drawn is what shows a "/" that has moved to the other end of a
        // right-to-left path.
        EXPECT_EQ(drawnText(dialog.edDatabase), QString::fromUtf8(path));
    }
}

// The form and the dialog split the same text by different bounds, counting the first character as
// 1. In "C:\data\acc.fdb" the colon is at 2, a drive letter to both. In "ab:/x/y.fdb" it is at 3:
// the form shows host ab and file y.fdb, the dialog keeps the whole text as the database. In
// "abc:/srv/data/acc.fdb" it is at 4 and both see host abc.
TEST_F(LoginTest, ConnectionTextsSplitIntoServerAndDatabase)
{
    ASSERT_TRUE(prepare());
    struct Case {
        QString text;
        QString dialogServer, dialogDatabase;   // the dialog's bound: a colon at 4 or later
        QString formServer, formFile;           // the form's bound: a colon at 3 or later
    };
    const std::vector<Case> cases = {
        {QStringLiteral("C:\\data\\acc.fdb"), {}, QStringLiteral("C:\\data\\acc.fdb"), QStringLiteral("localhost"), QStringLiteral("acc.fdb")},
        {QStringLiteral("abc:/srv/data/acc.fdb"), QStringLiteral("abc"), QStringLiteral("/srv/data/acc.fdb"), QStringLiteral("abc"), QStringLiteral("acc.fdb")},
        {QStringLiteral("ab:/x/y.fdb"), {}, QStringLiteral("ab:/x/y.fdb"), QStringLiteral("ab"), QStringLiteral("y.fdb")},
        {QStringLiteral("/var/db/main.fdb"), {}, QStringLiteral("/var/db/main.fdb"), QStringLiteral("localhost"), QStringLiteral("main.fdb")},
        {QStringLiteral("server1:D:\\db\\acc.fdb"), QStringLiteral("server1"), QStringLiteral("D:\\db\\acc.fdb"), QStringLiteral("server1"), QStringLiteral("acc.fdb")},
    };
    // In the last case the first colon, at 8, ends the host server1, and the second stays with the
    // drive in D:\db\acc.fdb.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        IniFile ini(AppPaths::iniFile());
        ini.setValue(QStringLiteral("Settings"), QStringLiteral("Database"), c.text);
        ini.save();
        // A new form for each case, built after the settings are saved, because it takes its
        // labels from them on creation.
        TfmPass form;
        EXPECT_EQ(openConnectionDialog(), nullptr);
        EXPECT_EQ(form.laServer->text(), c.formServer);
        EXPECT_EQ(form.laDatabase->text(), c.formFile);

        TfmEditEntities dialog;
        // The blanks around the text must not end up in the boxes, nor shift the position of the
        // colon.
        dialog.LoadSettings(QStringLiteral("  ") + c.text + QStringLiteral(" "));
        EXPECT_EQ(dialog.edServer->text(), c.dialogServer);
        EXPECT_EQ(dialog.edDatabase->text(), c.dialogDatabase);
    }
}

TEST_F(LoginTest, LoginWithoutADatabaseAsksForOneFirst)
{
    ASSERT_TRUE(prepare(TestDatabase::Mode::Embedded, /*writeSettings=*/false));
    // Credentials exist this time, so the missing database alone is what opens the dialog.
    WriteConnFile(QStringLiteral("SYSDBA\\masterkey"));
    showLogin();
    TfmEditEntities* dialog = openConnectionDialog();
    ASSERT_NE(dialog, nullptr);
    // Cancelling leaves the login form usable without a database, which is the state the login
    // below starts from.
    QTest::mouseClick(dialog->bbCancel, Qt::LeftButton);
    ASSERT_EQ(openConnectionDialog(), nullptr);

    typeLogin(Admin, AdminPassword);
    ASSERT_EQ(prompts->messages().size(), 1u);
    EXPECT_EQ(prompts->messages()[0].text, NoDatabaseText);
    EXPECT_EQ(prompts->messages()[0].icon, Prompts::Icon::Information);
    dialog = openConnectionDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dmData->IBConnection1->isOpen());   // no attempt was made
    EXPECT_TRUE(errors.empty());

    type(dialog->edDatabase, db->path());
    type(dialog->edPassword, QStringLiteral("masterkey"));
    QTest::mouseClick(dialog->bbSave, Qt::LeftButton);
    EXPECT_EQ(openConnectionDialog(), nullptr);
    EXPECT_EQ(fmPass->Database, db->path());
    EXPECT_EQ(fmPass->laDatabase->text(), QStringLiteral("main.fdb"));
    // Saving the connection does not carry on with the login that asked for it; the user has to
    // press the button again.
    EXPECT_EQ(fmMain, nullptr);
}

TEST_F(LoginTest, FormControlsAndTheEmbeddedMark)
{
    ASSERT_TRUE(prepare());
    {
        IniFile ini(AppPaths::iniFile());
        ini.setValue(QStringLiteral("Settings"), QStringLiteral("EMBEDDED"), 1);
        ini.setValue(QStringLiteral("Settings"), QStringLiteral("Title"), QStringLiteral("شركة النور"));
        ini.setValue(QStringLiteral("Settings"), QStringLiteral("User"), QStringLiteral("Admin"));
        // Saved before showLogin(), since the form takes its title, user name and embedded mark
        // from the settings when it is created.
        ini.save();
    }
    showLogin();
    EXPECT_TRUE(fmPass->Embedded);
    EXPECT_TRUE(fmPass->laEmbedded->isVisible());
    EXPECT_TRUE(fmBackground->laEmbedded->isVisible());
    EXPECT_EQ(fmPass->laEmbedded->text(), QStringLiteral("قاعدة بيانات مدمجة"));
    EXPECT_EQ(fmPass->paTitle->text(), QStringLiteral("شركة النور"));
    EXPECT_EQ(fmPass->edUser->text(), QStringLiteral("Admin"));
    EXPECT_EQ(fmPass->focusWidget(), fmPass->edPassword);   // the name is there already
    EXPECT_EQ(fmPass->edPassword->echoMode(), QLineEdit::Password);

    // The settings button swaps the blank panel and the database box.
    EXPECT_TRUE(fmPass->Panel1->isVisible());
    EXPECT_FALSE(fmPass->gbDatabase->isVisible());
    QTest::mouseClick(fmPass->SpeedButton1, Qt::LeftButton);
    EXPECT_FALSE(fmPass->Panel1->isVisible());
    EXPECT_TRUE(fmPass->gbDatabase->isVisible());
    // The second click has to bring back the first state, so the button works as a switch and not
    // just one way.
    QTest::mouseClick(fmPass->SpeedButton1, Qt::LeftButton);
    EXPECT_TRUE(fmPass->Panel1->isVisible());
    EXPECT_FALSE(fmPass->gbDatabase->isVisible());

    // Cancel closes the background window.
    QTest::mouseClick(fmPass->bbCancel, Qt::LeftButton);
    EXPECT_FALSE(fmBackground->isVisible());
}

// ---------------------------------------------------------------- login

TEST_F(LoginTest, RightWrongAndUnknownLogins)
{
    ASSERT_TRUE(prepare());
    showLogin();

    typeLogin(Admin, QStringLiteral("not the password"));
    Error e = takeError();
    EXPECT_TRUE(e.shown);
    EXPECT_EQ(e.caption, QStringLiteral("خطأ"));
    EXPECT_EQ(e.title, FailureTitle + Admin);
    EXPECT_EQ(e.detail, WrongPasswordText);
    // One entry: the failure was reported once, under the module name login.
    EXPECT_EQ(errors, std::vector<std::string>{("login|" + FailureTitle + Admin).toStdString()});
    expectNotLoggedIn();
    EXPECT_TRUE(prompts->messages().empty());

    // An unknown login: a plain message, no error dialog.
    typeLogin(QStringLiteral("ghost"), AdminPassword);
    ASSERT_EQ(prompts->messages().size(), 1u);
    EXPECT_EQ(prompts->messages()[0].text, NoSuchUserText);
    EXPECT_FALSE(takeError().shown);
    // Still the one entry of the wrong password, as the unknown login went through a plain
    // message.
    EXPECT_EQ(errors.size(), 1u);
    expectNotLoggedIn();
    EXPECT_TRUE(loginRows().empty());

    // Enter in the password box presses the default button.
    type(fmPass->edUser, Admin);
    type(fmPass->edPassword, AdminPassword);
    // The two failures so far do not make the form rest, so Enter can be pressed without waiting
    // for the button.
    QTest::keyClick(fmPass->edPassword, Qt::Key_Return);
    expectLoggedIn(Admin, adminID);
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(loginRows(), std::vector<std::string>{QStringLiteral("admin|%1").arg(adminID).toStdString()});
}

// Runs each spelling through a new form on the same database. The main window, the settings, the
// posting options and the audit log must all carry the login from the Users row, trimmed, and not
// what was typed.
TEST_F(LoginTest, ALoginIsFoundTrimmedInAnyLetterCaseAndRecordedAsStored)
{
    ASSERT_TRUE(prepare());
    // A row of an earlier version, stored with a blank after the login.
    const int clerk = addUser(QStringLiteral("Clerk "), PasswordDigest::legacy(QStringLiteral("pw")));
    struct Case { QString typed, password, stored; int id; };
    const std::vector<Case> cases = {
        {QStringLiteral("AdMiN"), AdminPassword, Admin, adminID},
        {QStringLiteral("  cLERK"), QStringLiteral("pw"), QStringLiteral("Clerk"), clerk},
        {QStringLiteral("clerk  "), QStringLiteral("pw"), QStringLiteral("Clerk"), clerk},
    };
    std::vector<std::string> expectedRows;
    // The audit log is not cleared between the cases, so the expected rows add up: one after the
    // first, two after the second, three after the third.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        newBackground();
        showLogin();
        typeLogin(c.typed, c.password);
        EXPECT_FALSE(takeError().shown);
        expectLoggedIn(c.stored, c.id);
        EXPECT_EQ(CurrentPostingOptions().LoginName, c.stored);
        expectedRows.push_back(QStringLiteral("%1|%2").arg(c.stored).arg(c.id).toStdString());
        // Sorted by character code as the query returns them: "Clerk" comes before "admin", since
        // capitals have the lower codes.
        std::sort(expectedRows.begin(), expectedRows.end());
        EXPECT_EQ(loginRows(), expectedRows);
    }
}

// Follows one digest through its change: the old form survives a wrong password, is replaced at
// the first right one, and the new one then decides over both a wrong and a right password.
TEST_F(LoginTest, AnOldDigestLogsInAndIsReplacedBySaltedOneAtThatLogin)
{
    ASSERT_TRUE(prepare());
    const QString old = PasswordDigest::legacy(QStringLiteral("pw"));
    const int clerk = addUser(QStringLiteral("clerk"), old);
    showLogin();

    // A wrong password renews nothing.
    typeLogin(QStringLiteral("clerk"), QStringLiteral("wrong"));
    EXPECT_EQ(takeError().detail, WrongPasswordText);
    EXPECT_EQ(storedPassword(clerk), QVariant(old));

    typeLogin(QStringLiteral("clerk"), QStringLiteral("pw"));
    EXPECT_FALSE(takeError().shown);
    expectLoggedIn(QStringLiteral("clerk"), clerk);
    const QString renewed = storedPassword(clerk).toString();
    // The cost is written out here, while the next test takes it from PasswordDigest::Iterations,
    // so a change of that constant has to be made here as well.
    EXPECT_TRUE(renewed.startsWith(QStringLiteral("pbkdf2-sha256$200000$"))) << renewed.toStdString();
    EXPECT_TRUE(PasswordDigest::matches(renewed, QStringLiteral("pw")));

    // The next login is checked against the new digest.
    newBackground();
    showLogin();
    typeLogin(QStringLiteral("clerk"), QStringLiteral("wrong"));
    EXPECT_EQ(takeError().detail, WrongPasswordText);
    typeLogin(QStringLiteral("clerk"), QStringLiteral("pw"));
    EXPECT_FALSE(takeError().shown);
    expectLoggedIn(QStringLiteral("clerk"), clerk);
    // A digest already at the program's cost is left alone. Renewing it would draw another salt
    // and so give a different text.
    EXPECT_EQ(storedPassword(clerk), QVariant(renewed));
}

// A stored digest has four parts joined by "$": the scheme, the number of iterations, the salt and
// the hash, the last two in Base64. This one begins with pbkdf2-sha256$2$c2FsdA==, so it must be
// checked with its own 2 iterations and then be stored again at the program's cost.
TEST_F(LoginTest, ADigestBelowTheProgramsCostIsRenewedAtTheNextLogin)
{
    ASSERT_TRUE(prepare());
    // The published PBKDF2-HMAC-SHA256 vector for "password", "salt" and
    // 2 iterations.
    const QString cheap = QStringLiteral("pbkdf2-sha256$2$") + QString::fromLatin1(QByteArray("salt").toBase64())
                          + QLatin1Char('$')
                          + QString::fromLatin1(QByteArray::fromHex(
                                                    "ae4d0c95af6b46d32d0adff928f06dd02a303f8ef3c251dfd6e2d85a95474c43")
                                                    .toBase64());
    const int clerk = addUser(QStringLiteral("clerk"), cheap);
    showLogin();
    typeLogin(QStringLiteral("clerk"), QStringLiteral("password"));
    EXPECT_FALSE(takeError().shown);
    expectLoggedIn(QStringLiteral("clerk"), clerk);
    const QString renewed = storedPassword(clerk).toString();
    EXPECT_TRUE(renewed.startsWith(QStringLiteral("pbkdf2-sha256$%1$").arg(PasswordDigest::Iterations)))
        << renewed.toStdString();
    EXPECT_TRUE(PasswordDigest::matches(renewed, QStringLiteral("password")));
}

TEST_F(LoginTest, FailedLoginsAreAuditedAndFromTheThirdOnTheFormRestsLongerEachTime)
{
    ASSERT_TRUE(prepare());
    // The first rest lasts one unit and each further failure doubles it: 40 ms after the third, 80
    // after the fourth, 160 after the fifth. The unit has to be long enough for the checks and the
    // Enter below to happen before the first rest is over.
    TfmPass::LoginDelayUnitMs = 40;
    showLogin();

    typeLogin(Admin, QStringLiteral("wrong 1"));
    takeError();
    typeLogin(QStringLiteral(" Ghost "), AdminPassword);   // unknown: a message
    EXPECT_EQ(prompts->lastText(), NoSuchUserText);
    EXPECT_TRUE(fmPass->bbLogin->isEnabled()) << "two failures: no rest yet";
    // The third failure in this form. The unknown Ghost counted as the second, so the form adds up
    // its failures whichever login they were for.
    typeLogin(QStringLiteral("ADMIN"), QStringLiteral("wrong 2"));
    takeError();
    EXPECT_EQ(fmPass->FailedLogins, 3);
    EXPECT_FALSE(fmPass->bbLogin->isEnabled());
    EXPECT_TRUE(fmPass->tmLoginDelay->isActive());
    EXPECT_EQ(fmPass->tmLoginDelay->interval(), 40);

    // Enter while the form rests tries nothing, not even the right password.
    type(fmPass->edUser, Admin);
    type(fmPass->edPassword, AdminPassword);
    QTest::keyClick(fmPass->edPassword, Qt::Key_Return);
    // Had the Enter been let through, the right password would have created the main window.
    EXPECT_EQ(fmMain, nullptr);
    EXPECT_FALSE(takeError().shown);

    // typeLogin() waits for the first rest to end, so this is a real attempt and the fourth
    // failure.
    typeLogin(Admin, QStringLiteral("wrong 3"));
    takeError();
    EXPECT_EQ(fmPass->tmLoginDelay->interval(), 80);
    typeLogin(Admin, QStringLiteral("wrong 4"));
    takeError();
    EXPECT_EQ(fmPass->tmLoginDelay->interval(), 160);

    // Every failure is in the audit log under the stored login, an unknown
    // one under what was typed, trimmed; the stored rows commit at once.
    const std::string a = QStringLiteral("admin|%1").arg(adminID).toStdString();
    // Five rows for five checked attempts; the Enter during the rest left none. Ghost has no user
    // and is stored with -1, and it comes first because a capital sorts before a small letter.
    EXPECT_EQ(loginRows(QStringLiteral("LoginFailed")), (std::vector<std::string>{"Ghost|-1", a, a, a, a}));

    typeLogin(Admin, AdminPassword);
    expectLoggedIn(Admin, adminID);
    // A success starts the count again from nothing.
    EXPECT_EQ(fmPass->FailedLogins, 0);
}

// The form's counter goes with the form, so the failures of a login have to be found in the audit
// log. Three failures are made in one form, then new forms are tried with the same login, with
// another one, and with the same login after a success.
TEST_F(LoginTest, TheRestAfterFailedLoginsOutlivesAProgramStartUntilTheNextSuccess)
{
    ASSERT_TRUE(prepare());
    TfmPass::LoginDelayUnitMs = 40;
    showLogin();
    for (int i = 1; i <= 3; ++i) {
        waitForLoginButton();
        typeLogin(QStringLiteral("ADMIN"), QStringLiteral("wrong %1").arg(i));
        takeError();
    }
    EXPECT_EQ(fmPass->tmLoginDelay->interval(), 40);

    // The program starts again after the rest: the audit log still holds
    // three failures of this login, so the next one rests as the fourth
    // would have.
    QTest::qWait(3 * TfmPass::LoginDelayUnitMs);
    // By now 120 ms have passed, three times the 40 ms rest after the third failure, so the new
    // form's attempt is checked and not refused.
    newBackground();
    showLogin();
    // The new form knows of no failures yet and its button is free; the three earlier ones are
    // added at the first attempt, when the login is known.
    EXPECT_EQ(fmPass->FailedLogins, 0);
    EXPECT_TRUE(fmPass->bbLogin->isEnabled());
    typeLogin(Admin, QStringLiteral("wrong 4"));
    takeError();
    EXPECT_EQ(fmPass->FailedLogins, 4);
    EXPECT_FALSE(fmPass->bbLogin->isEnabled());
    // The fourth failure rests two units, 2 times 40 ms, as it would have in the old form.
    EXPECT_EQ(fmPass->tmLoginDelay->interval(), 80);

    // Another login's failures are its own.
    waitForLoginButton();
    newBackground();
    showLogin();
    typeLogin(QStringLiteral("ghost"), AdminPassword);
    EXPECT_EQ(prompts->lastText(), NoSuchUserText);
    // In a new form just this failure counts: the four of the administrator neither add to it nor
    // make the button rest.
    EXPECT_EQ(fmPass->FailedLogins, 1);
    EXPECT_TRUE(fmPass->bbLogin->isEnabled());

    // A success clears the account's past failures.
    typeLogin(Admin, AdminPassword);
    expectLoggedIn(Admin, adminID);
    newBackground();
    showLogin();
    typeLogin(Admin, QStringLiteral("wrong 5"));
    takeError();
    // One and not six: the failures before the last success no longer count.
    EXPECT_EQ(fmPass->FailedLogins, 1);
    EXPECT_TRUE(fmPass->bbLogin->isEnabled());
}

// The rest holds from a new form's first attempt: a program started again
// (as often as one likes) during the rest tries nothing, not even the right
// password, and says why; after the rest the login goes on.
TEST_F(LoginTest, AFreshFormDuringTheRestRefusesAtOnceAndLogsInAfterIt)
{
    ASSERT_TRUE(prepare());
    // Two seconds after the third failure, which leaves time to create two new forms and try a
    // login in each while the rest still lasts.
    TfmPass::LoginDelayUnitMs = 2000;
    showLogin();
    for (int i = 1; i <= 3; ++i) {
        typeLogin(Admin, QStringLiteral("wrong %1").arg(i));
        EXPECT_EQ(takeError().detail, WrongPasswordText);
    }
    EXPECT_FALSE(fmPass->bbLogin->isEnabled());
    const std::string a = QStringLiteral("admin|%1").arg(adminID).toStdString();
    const std::vector<std::string> threeFailures{a, a, a};
    ASSERT_EQ(loginRows(QStringLiteral("LoginFailed")), threeFailures);

    // %1 takes the seconds left.
    const QString restText = QStringLiteral("تم إيقاف الدخول لهذا المستخدم مؤقتاً بعد عدة محاولات فاشلة، "
                                            "الرجاء المحاولة بعد %1 ثانية");
    // The second spelling must lead to the same account, or the rest could be got round with a
    // blank or capitals.
    for (const QString& login : {Admin, QStringLiteral(" ADMIN ")}) {
        SCOPED_TRACE(login.toStdString());
        newBackground();
        showLogin();
        ASSERT_TRUE(fmPass->bbLogin->isEnabled());
        // Cleared for each form, so the count of one below is this form's own refusal.
        prompts->clear();
        type(fmPass->edUser, login);
        type(fmPass->edPassword, AdminPassword);
        QTest::keyClick(fmPass->edPassword, Qt::Key_Return);
        expectNotLoggedIn();
        EXPECT_FALSE(takeError().shown);
        ASSERT_EQ(prompts->messages().size(), 1u);
        // At most the whole rest, in whole seconds.
        EXPECT_TRUE(prompts->lastText() == restText.arg(1) || prompts->lastText() == restText.arg(2))
            << prompts->lastText().toStdString();
        EXPECT_FALSE(fmPass->bbLogin->isEnabled()) << "the button rests for what is left";
    }
    // Refused attempts checked nothing and count as no failure.
    EXPECT_EQ(loginRows(QStringLiteral("LoginFailed")), threeFailures);
    EXPECT_TRUE(loginRows().empty());

    // typeLogin() waits up to ten seconds for the button, well beyond the two seconds of the rest.
    typeLogin(Admin, AdminPassword);   // once the button is back
    EXPECT_FALSE(takeError().shown);
    expectLoggedIn(Admin, adminID);
}

TEST_F(LoginTest, AnUnreadableCredentialsFileIsAMessageNotACrash)
{
    ASSERT_TRUE(prepare());
    // A folder where the file should be: it exists, and reading it fails.
    const QString conn = AppPaths::connFile();
    // The file has to go first, since a folder cannot be made under a name already taken. The
    // local conn is a path and hides the fixture's connection of the same name in this test.
    ASSERT_TRUE(QFile::remove(conn));
    ASSERT_TRUE(QDir().mkdir(conn));
    showLogin();
    // At the start it is enough that something exists under the name; the reading fails when the
    // login needs the credentials.
    EXPECT_EQ(openConnectionDialog(), nullptr);

    typeLogin(Admin, AdminPassword);
    const Error e = takeError();
    EXPECT_TRUE(e.shown);
    EXPECT_EQ(e.title, FailureTitle + Admin);
    EXPECT_EQ(e.detail, QStringLiteral("تعذرت قراءة ملف بيانات الدخول المحفوظة: ") + conn);
    expectNotLoggedIn();

    // The connection dialog opens anyway, says so, and offers the default login.
    QTest::mouseClick(fmPass->laBrowse, Qt::LeftButton);
    TfmEditEntities* dialog = openConnectionDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(prompts->messages().size(), 1u);
    // The same text as in the error dialog, path included, but as a plain message.
    EXPECT_EQ(prompts->messages()[0].text, e.detail);
    EXPECT_EQ(dialog->edFirebirdUser->text(), QStringLiteral("sysdba"));
    QTest::mouseClick(dialog->bbCancel, Qt::LeftButton);
}

// The warning needs a difference of more than seven minutes in either direction: 420000 ms is
// still accepted, 421000 ms warns. A warned login succeeds all the same.
TEST_F(LoginTest, ClockMoreThanSevenMinutesOffWarnsAndTheLoginGoesOn)
{
    ASSERT_TRUE(prepare());
    // A standing server time makes the boundary exact. With a running clock the time between two
    // readings would be added to the seven minutes.
    const QDateTime fixedServer(QDate(2024, 3, 5), QTime(10, 0, 0));
    struct Case {
        const char* name;
        bool realServer;
        qint64 localOffsetMs;   // local clock minus server clock
        bool warns;
    };
    const std::vector<Case> cases = {
        {"exactly seven minutes ahead", false, 7 * 60 * 1000, false},
        {"exactly seven minutes behind", false, -7 * 60 * 1000, false},
        {"seven minutes and a second behind", false, -(7 * 60 + 1) * 1000, true},
        {"ten minutes ahead of the real server", true, 10 * 60 * 1000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        newBackground();
        showLogin();
        // Filled by the clocks when the login asks them, so the expected text below is built from
        // the very times the dialog showed.
        QDateTime server, local;
        if (c.realServer) {
            TfmPass::ServerClock = [&] { return server = dmData->GetServerTime(); };
        } else {
            server = fixedServer;
            TfmPass::ServerClock = [&] { return server; };
        }
        // Computed from the server time read just before, so the login has to ask the server clock
        // first. The offset then holds exactly, however long the query took.
        TfmPass::LocalClock = [&] { return local = server.addMSecs(c.localOffsetMs); };

        typeLogin(Admin, AdminPassword);
        const Error e = takeError();
        EXPECT_EQ(e.shown, c.warns);
        if (c.warns) {
            EXPECT_EQ(e.caption, QStringLiteral("تحذير"));
            EXPECT_EQ(e.title, ClockTitle);
            EXPECT_EQ(e.detail, ClockDetailServer + FormatDateAndTime(server) + QLatin1Char('\n') + ClockDetailLocal
                                    + FormatDateAndTime(local));
            // The list grows over the cases, so the newest entry is the one to look at.
            EXPECT_EQ(errors.back(), ("login|" + ClockTitle).toStdString());
        }
        expectLoggedIn(Admin, adminID);
        // The clocks refer to server, local and c of this round and must be replaced before these
        // go out of scope.
        restoreClocks();
    }
}

TEST_F(LoginTest, UserWithoutDigestIsRefusedOnTheEmbeddedEngine)
{
    ASSERT_TRUE(prepare());
    // Two ways of having no digest: NULL here and empty text in the next line. Both must be
    // refused alike and stay as they are.
    const int nullDigest = addUser(QStringLiteral("old1"), QVariant());
    const int emptyDigest = addUser(QStringLiteral("old2"), QString());
    showLogin();
    for (const auto& [login, id] : {std::pair{QStringLiteral("old1"), nullDigest}, std::pair{QStringLiteral("old2"), emptyDigest}}) {
        SCOPED_TRACE(login.toStdString());
        // The embedded engine would accept any database login: nothing may
        // stand in for the missing digest.
        for (const QString& password : {QStringLiteral("anything"), QStringLiteral("masterkey"), QString()}) {
            // typeLogin() also waits out the short rests that begin with the third failure, so
            // each of the six attempts is really checked.
            typeLogin(login, password);
            const Error e = takeError();
            EXPECT_TRUE(e.shown);
            EXPECT_EQ(e.title, FailureTitle + login);
            EXPECT_EQ(e.detail, WrongPasswordText);
            expectNotLoggedIn();
        }
        // Nothing was stored by the refused logins: NULL is still NULL, and the empty text has not
        // become NULL either.
        EXPECT_EQ(storedPassword(id), id == nullDigest ? QVariant() : QVariant(QString()));
    }
    EXPECT_TRUE(loginRows().empty());
}

TEST_F(LoginTest, FailedLoginLeavesNoMainWindowHandlerOrAuditRowBehind)
{
    ASSERT_TRUE(prepare());
    // The database refuses to commit a transaction holding a Login row while
    // the gate is closed: the login fails after its main window was made.
    conn->executeImmediate(QStringLiteral("create table CommitGate (Closed integer)"));
    conn->executeImmediate(QStringLiteral("create exception E_COMMIT_GATE 'commit refused by the gate'"));
    // Firebird lets a new table be used only after the statement that created it is committed.
    conn->transaction()->commit();
    exec(conn, QStringLiteral("insert into CommitGate (Closed) values (1)"));
    conn->transaction()->commit();
    // Raising an exception in a trigger on transaction commit makes the commit itself fail. It
    // asks for a Login row, so the fixture's own commits and those holding just a LoginFailed row
    // pass.
    conn->executeImmediate(QStringLiteral(
        "create trigger T_COMMIT_GATE on transaction commit as begin "
        "if (exists(select 1 from CommitGate where Closed = 1) "
        "and exists(select 1 from Log where LogType = 'Login')) then exception E_COMMIT_GATE; end"));
    conn->transaction()->commit();

    showLogin();
    typeLogin(Admin, AdminPassword);
    const Error e = takeError();
    EXPECT_TRUE(e.shown);
    EXPECT_EQ(e.title, FailureTitle + Admin);
    EXPECT_TRUE(e.detail.contains(QStringLiteral("commit refused by the gate"))) << e.detail.toStdString();
    // The main window, its exception handler and the open connection already existed when the
    // commit failed, so all three had to be taken back.
    expectNotLoggedIn();
    EXPECT_TRUE(loginRows().empty());

    // This commit passes the trigger: the gate reads 0 in it, and the refused Login row was rolled
    // back.
    exec(conn, QStringLiteral("update CommitGate set Closed = 0"));
    conn->transaction()->commit();
    typeLogin(Admin, AdminPassword);
    EXPECT_FALSE(takeError().shown);
    expectLoggedIn(Admin, adminID);
    // A single row, from this login; the refused one has not come back with it.
    EXPECT_EQ(loginRows(), std::vector<std::string>{QStringLiteral("admin|%1").arg(adminID).toStdString()});
}

// ------------------------------------------------------------ on a server

TEST_F(LoginTest, ServerChecksAUserWithoutDigestAndTheDigestIsStored)
{
    // A false result means no server is configured, which skips the test. The same check in the
    // embedded tests is an assertion.
    if (!prepare(TestDatabase::Mode::Server))
        GTEST_SKIP() << "no Firebird server configured for tests";
    // The point of the test is that somebody checks the password. On a local name the embedded
    // engine would accept the wrong one as well.
    ASSERT_TRUE(FbConnection::isRemoteName(db->databaseName()));
    // The test's database login doubles as an application user whose
    // password only the server knows.
    const QString serverLogin = qEnvironmentVariable("ZELKAF_TEST_USER").toLower();
    const QString serverPassword = db->password();
    const int id = addUser(serverLogin, QVariant());
    showLogin();

    typeLogin(serverLogin, serverPassword + QStringLiteral("-wrong"));
    Error e = takeError();
    EXPECT_TRUE(e.shown);
    EXPECT_EQ(e.title, FailureTitle + serverLogin);
    // Not the text of a digest that does not match: with no digest stored, the refusal comes from
    // the server.
    EXPECT_EQ(e.detail, NotDefinedLoginText);
    expectNotLoggedIn();
    EXPECT_EQ(storedPassword(id), QVariant());

    typeLogin(serverLogin, serverPassword);
    EXPECT_FALSE(takeError().shown);
    expectLoggedIn(serverLogin, id);
    // The password the server has accepted is stored as a digest at the current cost, so later
    // logins can be checked without asking the server.
    EXPECT_TRUE(PasswordDigest::isCurrent(storedPassword(id).toString()));
    EXPECT_TRUE(PasswordDigest::matches(storedPassword(id).toString(), serverPassword));
    EXPECT_EQ(loginRows(), std::vector<std::string>{QStringLiteral("%1|%2").arg(serverLogin).arg(id).toStdString()});
    // The connection works under the saved database login again.
    EXPECT_EQ(dmData->IBConnection1->userName(), db->userName());
    // The user's login was tried on the server in between; the password must be the saved one
    // again as well as the name.
    EXPECT_EQ(dmData->IBConnection1->password(), db->password());
}

TEST_F(LoginTest, ServerRefusesTheConnectionDialogWithoutTheRightPassword)
{
    if (!prepare(TestDatabase::Mode::Server))
        GTEST_SKIP() << "no Firebird server configured for tests";
    const QByteArray savedConn = readBytes(AppPaths::connFile());
    showLogin();
    QTest::mouseClick(fmPass->laBrowse, Qt::LeftButton);
    TfmEditEntities* dialog = openConnectionDialog();
    ASSERT_NE(dialog, nullptr);
    const QString server = dialog->edServer->text();
    // The two boxes joined by a colon give back the full database name, port included if there is
    // one.
    EXPECT_EQ(server + QLatin1Char(':') + dialog->edDatabase->text(), db->databaseName());
    EXPECT_EQ(dialog->edPassword->text(), QString());

    // A wrong password, then another name for the same server with the box
    // left empty: both refused by the server, the saved file untouched.
    type(dialog->edPassword, QStringLiteral("wrong"));
    QTest::mouseClick(dialog->bbSave, Qt::LeftButton);
    // Empty again, so the next save depends on whether the saved password is carried over. The
    // server is then named differently, which counts as another server although it is the same
    // machine.
    dialog->edPassword->clear();
    // The other loopback name, on the same port when the server has its own.
    const qsizetype slash = server.indexOf(QLatin1Char('/'));
    const QString host = slash < 0 ? server : server.left(slash);
    const QString port = slash < 0 ? QString() : server.mid(slash);
    type(dialog->edServer, (host == QLatin1String("127.0.0.1") ? QStringLiteral("localhost") : QStringLiteral("127.0.0.1")) + port);
    QTest::mouseClick(dialog->bbSave, Qt::LeftButton);
    // One message per refused save.
    ASSERT_EQ(prompts->messages().size(), 2u);
    EXPECT_EQ(prompts->messages()[0].text, NotDefinedDialogText);
    EXPECT_EQ(prompts->messages()[1].text, NotDefinedDialogText);
    EXPECT_EQ(openConnectionDialog(), dialog);
    EXPECT_EQ(readBytes(AppPaths::connFile()), savedConn);

    // Back to the loaded server with the box empty: the saved password serves.
    type(dialog->edServer, server);
    QTest::mouseClick(dialog->bbSave, Qt::LeftButton);
    EXPECT_EQ(openConnectionDialog(), nullptr);
    EXPECT_EQ(ReadConnFile(), db->userName() + QLatin1Char('\\') + db->password());
    EXPECT_EQ(fmPass->Database, db->databaseName());
}

TEST_F(LoginTest, TheConnectionDialogsPasswordTakesNoMoreThanALoginCanCarry)
{
    // 45 characters more than the limit of 255, so the edit has to drop the end of what is typed.
    const QString typed(300, QLatin1Char('p'));

    // The connection dialog of a first start.
    ASSERT_TRUE(prepare(TestDatabase::Mode::Embedded, /*writeSettings=*/false));
    showLogin();
    TfmEditEntities* dialog = openConnectionDialog();
    ASSERT_NE(dialog, nullptr);
    type(dialog->edPassword, typed);
    EXPECT_EQ(dialog->edPassword->text(), typed.left(255));
}

// The same limit on the other box that takes a password: a longer one in either place would be
// text the other cannot hold.
TEST_F(LoginTest, ThePasswordOfTheLoginFormTakesNoMoreThanALoginCanCarry)
{
    const QString typed(300, QLatin1Char('p'));
    ASSERT_TRUE(prepare());
    TfmPass* pass = showLogin();
    type(pass->edPassword, typed);
    EXPECT_EQ(pass->edPassword->text(), typed.left(255));
}

// ------------------------------------------------------------ a full disk

// The settings and the saved credentials on a full disk: the login goes on
// and says the settings could not be written, both files stay byte for
// byte, and the next start still knows its database; the connection dialog
// refuses with the reason and changes neither.
TEST_F(LoginTest, OnAFullDiskTheSettingsStayWholeAndTheUserIsTold)
{
    ASSERT_TRUE(prepare());
    // Taken from the originals in the database's folder, which each round copies to its disk and
    // compares with afterwards.
    const QByteArray ini = readBytes(AppPaths::iniFile());
    const QByteArray credentials = readBytes(AppPaths::connFile());
    const QString settingsNotSaved = QStringLiteral("تعذر حفظ اﻹعدادات");
    // Runs once for each kind of full disk. Only the settings folder is on that disk; the database
    // stays where it was and can still be written. A failed assertion in the lambda ends that
    // round, not the test.
    FullDisk::forEachKind(db->folder() + QStringLiteral("/settings"), [&](FullDisk& disk) {
        AppPaths::setForTest(disk.folder());
        ASSERT_TRUE(QFile::copy(db->folder() + QStringLiteral("/zelkaf.ini"), AppPaths::iniFile()));
        ASSERT_TRUE(QFile::copy(db->folder() + QStringLiteral("/zelkaf.conn"), AppPaths::connFile()));
        // Listed after copying and before filling, to find any temporary file that a failed write
        // leaves behind.
        const QStringList files = disk.entries();
        disk.fill(50);
        errors.clear();

        // The login writes the user's name and the organisation's title.
        newBackground();
        showLogin();
        typeLogin(Admin, AdminPassword);
        // expectLoggedIn() cannot be used here: it looks for the user's name in the settings file,
        // which must stay unchanged on the full disk.
        ASSERT_NE(fmMain, nullptr);
        EXPECT_EQ(fmMain->UserID, adminID);
        const Error e = takeError();
        EXPECT_TRUE(e.shown);
        EXPECT_EQ(e.title, settingsNotSaved);
        EXPECT_TRUE(e.detail.contains(AppPaths::iniFile())) << e.detail.toStdString();
        // Two writes fail in one login, the first reported by the login and the second by the main
        // window. The error dialog read above is the same for both, so the list is what shows that
        // there were two.
        EXPECT_EQ(errors, (std::vector<std::string>{("login|" + settingsNotSaved).toStdString(),
                                                    ("main|" + settingsNotSaved).toStdString()}));
        EXPECT_EQ(readBytes(AppPaths::iniFile()), ini);
        EXPECT_EQ(disk.entries(), files);

        // The next start knows its database and logs in again.
        newBackground();
        showLogin();
        EXPECT_EQ(fmPass->Database, db->databaseName());
        EXPECT_EQ(openConnectionDialog(), nullptr);

        // The connection dialog: neither file changes, the reason is told.
        prompts->clear();
        QTest::mouseClick(fmPass->laBrowse, Qt::LeftButton);
        TfmEditEntities* dialog = openConnectionDialog();
        ASSERT_NE(dialog, nullptr);
        // A database that opens and its right password, so that writing the files is the one thing
        // left to fail.
        type(dialog->edDatabase, db->path());
        type(dialog->edPassword, db->password());
        QTest::mouseClick(dialog->bbSave, Qt::LeftButton);
        ASSERT_EQ(prompts->messages().size(), 1u);
        EXPECT_TRUE(prompts->lastText().contains(AppPaths::iniFile())) << prompts->lastText().toStdString();
        EXPECT_EQ(openConnectionDialog(), dialog) << "the dialog stays open";
        EXPECT_EQ(readBytes(AppPaths::iniFile()), ini);
        // The credentials must not be changed when the settings could not be, or a new login would
        // stand beside the old database.
        EXPECT_EQ(readBytes(AppPaths::connFile()), credentials);
        EXPECT_EQ(disk.entries(), files);
        QTest::mouseClick(dialog->bbCancel, Qt::LeftButton);

        // With room again, the login writes them.
        disk.makeRoom();
        errors.clear();
        typeLogin(Admin, AdminPassword);
        EXPECT_FALSE(takeError().shown);
        expectLoggedIn(Admin, adminID);
        EXPECT_TRUE(errors.empty());
        // The title comes from the Config row that prepare() inserted.
        EXPECT_EQ(IniFile(AppPaths::iniFile()).readString(QStringLiteral("Settings"), QStringLiteral("Title")),
                  QStringLiteral("Org"));
        // The windows that worked with this disk go first, then the paths return to the database's
        // folder, so nothing in the next round or in TearDown() depends on the disk.
        newBackground();
        AppPaths::setForTest(db->folder());
    });
}

// ------------------------------------------- another copy of the program

// The embedded database held by another copy of the program (a process of
// its own, the entry below): the login and the restore say so in Arabic,
// the engine's text following as the detail, instead of the engine's words
// alone, which read like a wrong password.
TEST_F(LoginTest, ADatabaseOpenInAnotherCopyOfTheProgramIsSaidSo)
{
    ASSERT_TRUE(prepare());
    {
        IniFile settings(AppPaths::iniFile());
        settings.setValue(QStringLiteral("Settings"), QStringLiteral("embedded"), 1);
        ASSERT_TRUE(settings.save());
    }
    // The fixture's own connection would keep the other process from opening the embedded
    // database. It stays closed afterwards, so helpers that query through conn cannot be used in
    // the rest of this test.
    conn->close();
    QProcess other;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZELKAF_HOLD_DATABASE"), db->databaseName());
    env.insert(QStringLiteral("ZELKAF_HOLD_USER"), db->userName());
    env.insert(QStringLiteral("ZELKAF_HOLD_PASSWORD"), db->password());
    other.setProcessEnvironment(env);
    // Errors of the other process appear in this test's output, while its standard output stays
    // with the pipe that is read below.
    other.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Starts this same test program. The filter picks the single entry at the end of the file, and
    // the first option is needed because its name marks it as disabled.
    other.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=AnotherCopyOfTheProgram.DISABLED_HoldsTheDatabase")});
    ASSERT_TRUE(other.waitForStarted());
    QByteArray said;
    // The text may arrive in pieces and among the test framework's own output, so it is collected
    // and searched. The loop also ends when the process stops or is silent for 30 seconds, and the
    // assertion below then fails.
    while (!said.contains("HELD") && other.waitForReadyRead(30000))
        said += other.readAllStandardOutput();
    ASSERT_TRUE(said.contains("HELD")) << said.toStdString();

    const QString held = QStringLiteral(
        "قاعدة البيانات مفتوحة في نسخة أخرى من البرنامج على هذا الجهاز، أغلق تلك النسخة ثم أعد المحاولة\n");
    newBackground();
    showLogin();
    typeLogin(Admin, AdminPassword);
    const Error e = takeError();
    EXPECT_TRUE(e.shown);
    EXPECT_EQ(e.title, FailureTitle + Admin);
    EXPECT_TRUE(e.detail.startsWith(held)) << e.detail.toStdString();
    EXPECT_TRUE(e.detail.contains(QStringLiteral("Database already opened"))) << e.detail.toStdString();
    expectNotLoggedIn();

    // The restore over it from the login form: said so in its red log.
    prompts->clear();
    // No backup file was made under the name given below, yet the log has to start with the busy
    // database.
    TfmRestoreDatabase restore;
    restore.edDatabase->setText(db->path());
    restore.edUser->setText(db->userName());
    restore.edPassword->setText(db->password());
    restore.edBackup->setText(db->folder() + QStringLiteral("/none.bkp"));
    restore.bbRestore->click();
    const QString log = restore.Memo1->toPlainText();
    EXPECT_TRUE(log.startsWith(held)) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Database already opened"))) << log.toStdString();
    EXPECT_EQ(restore.Memo1->palette().color(QPalette::Text), QColor(Qt::red));

    // Once the other copy has ended, the login goes on.
    other.closeWriteChannel();
    // Closing its input ends the other process's read loop; it then closes the database and exits.
    // Waiting for the exit makes sure the database is free before the login.
    ASSERT_TRUE(other.waitForFinished(30000));
    typeLogin(Admin, AdminPassword);
    EXPECT_FALSE(takeError().shown);
    expectLoggedIn(Admin, adminID);
}

// Another copy of the program with the database given by the test above
// open until its standard input ends.
TEST(AnotherCopyOfTheProgram, DISABLED_HoldsTheDatabase)
{
    // Skipped in an ordinary run because of its DISABLED_ name. The database and its login come
    // from the environment that the starting test sets.
    FbConnection held;
    held.setDatabaseName(qEnvironmentVariable("ZELKAF_HOLD_DATABASE"));
    held.setUserName(qEnvironmentVariable("ZELKAF_HOLD_USER"));
    held.setPassword(qEnvironmentVariable("ZELKAF_HOLD_PASSWORD"));
    held.open();
    std::printf("HELD\n");
    // Standard output to a pipe is buffered in blocks, so without the flush the word would stay
    // here while the other side waits for it. It is printed after open() has returned, so HELD
    // means that the database is really taken.
    std::fflush(stdout);
    // Whatever arrives is ignored; the end of the input is the signal to let go. That also comes
    // when the starting process dies, so the database is not held for good.
    while (std::getchar() != EOF) {
    }
    held.close();
}
