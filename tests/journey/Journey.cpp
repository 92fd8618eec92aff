/*
 * Runs the whole program inside a test process and works it with synthetic mouse clicks and keys.
 * For each journey a separate creation tool makes a new database, AppPaths is pointed at the
 * resulting folder, and start-up and login go through the program's own forms. A modal dialog
 * blocks the click that opens it, so its answer is registered with a polling timer beforehand and
 * runs in the dialog's own event loop. The program's windows and options are process-wide globals,
 * so endProgram must free and reset them before the program can start again. An ASSERT in a helper
 * leaves only that helper, so callers look at HasFatalFailure or at what was returned.
 */
#include "Journey.h"

#include "AppPaths.h"
#include "AppTest.h"
#include "DatePickerInput.h"
#include "EntryGrid.h"
#include "THejriDatePicker.h"
#include "TfmGeneralReport.h"
#include "TfmSelectGeneralReport.h"
#include "ApplicationTitle.h"
#include "ConnFile.h"
#include "DatabaseCreator.h"
#include "FbConnection.h"
#include "FbTransaction.h"
#include "FormatOptions.h"
#include "PostingOptions.h"
#include "Startup.h"
#include "TfmAccountingMod.h"
#include "TfmAccountsTree.h"
#include "TfmAddTrans.h"
#include "TfmAddUser.h"
#include "TfmBackground.h"
#include "TfmEditBanks.h"
#include "TfmErrorDlg.h"
#include "TfmMain.h"
#include "TfmNewBank.h"
#include "TfmPass.h"
#include "TfmTransDetails.h"
#include "TfmUsersMod.h"
#include "UserInput.h"

#include <QAction>
#include <QCheckBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QComboBox>
#include <QDir>
#include <QDeadlineTimer>
#include <QLabel>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

const QString JourneyTest::DemoTitle = QStringLiteral("مؤسسة تجريبية");
const QString JourneyTest::AdminLogin = QStringLiteral("admin");

// Each TEST_P runs once per engine. The name generator puts a readable word in the test name in
// place of an index, and gtest accepts only letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Engines, JourneyTest,
                         ::testing::Values(TestDatabase::Mode::Embedded, TestDatabase::Mode::Server),
                         [](const ::testing::TestParamInfo<TestDatabase::Mode>& info) {
                             return info.param == TestDatabase::Mode::Embedded ? std::string("Embedded")
                                                                               : std::string("Server");
                         });

namespace {

// An unset variable reads as an empty string, so isEmpty covers both unset and blank.
QString env(const char* name)
{
    return qEnvironmentVariable(name);
}

// A password like the one the run command prints: twelve letters and digits.
QString newPassword()
{
    static const QString chars = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789");
    QString p;
    for (int i = 0; i < 12; ++i)
        p += chars.at(int(QRandomGenerator::global()->bounded(chars.size())));
    return p;
}

// The range holds the letters and the stretching mark U+0640. Vowel marks start at U+064B and fall
// outside, as do spaces, digits and Latin letters.
bool isArabicLetter(QChar c)
{
    return c.unicode() >= 0x0621 && c.unicode() <= 0x064A;
}

// Compatibility normalisation comes first because text from a PDF may hold joined presentation
// forms: the ligature U+FEFB becomes the two letters U+0644 and U+0627, which then pass the range
// test. Filtering first would drop it.
QString arabicLetters(const QString& text)
{
    QString out;
    for (QChar c : text.normalized(QString::NormalizationForm_KC))
        if (isArabicLetter(c))
            out += c;
    return out;
}


// One key, and what the event loop does with it before the next one (an
// item view commits a cell's editor through a queued call).
void sendCharacter(QWidget* Target, QChar Ch)
{
    // Digits, spaces and signs from 32 to 126 go through keyClick, which works out their key code.
    // Letters, Arabic or Latin, carry only their text with an unknown key code, since keyClick
    // takes a plain char and cannot carry an Arabic letter.
    if (Ch.unicode() >= 32 && Ch.unicode() < 127 && !Ch.isLetter())
        QTest::keyClick(Target, char(Ch.unicode()));
    else
        QTest::sendKeyEvent(QTest::Click, Target, Qt::Key_unknown, QString(Ch), Qt::NoModifier);
    QCoreApplication::processEvents();
}

} // namespace

void typeInCell(EntryGrid* Grid, int Row, int Column, const QString& Text)
{
    // Without a character no editor would open, and the Return at the end would go to the grid
    // itself.
    ASSERT_FALSE(Text.isEmpty());
    ASSERT_LT(Row, Grid->rowCount()) << "the grid has no row " << Row;
    QWidget* window = Grid->window();
    window->activateWindow();
    // QApplication::focusWidget() is null while no window of the program is active, so typing has
    // to wait for the activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    const QModelIndex index = Grid->model()->index(Row, Column);
    Grid->scrollTo(index);
    // visualRect is in viewport coordinates and holds the position after scrolling, so the scroll
    // comes first and the click goes to the viewport, not to the grid.
    QTest::mouseClick(Grid->viewport(), Qt::LeftButton, {}, Grid->visualRect(index).center());
    ASSERT_EQ(Grid->currentRow(), Row);
    ASSERT_EQ(Grid->currentColumn(), Column);
    ASSERT_EQ(QApplication::focusWidget(), Grid);
    // The focus widget is asked for again at each character. With "250" the 2 goes to the grid and
    // opens the editor, which takes the focus, and the 5 and the 0 then go to the editor.
    for (QChar ch : Text)
        sendCharacter(QApplication::focusWidget(), ch);
    // This has to be checked before Return, which commits and closes the editor.
    ASSERT_NE(Grid->indexWidget(index), nullptr) << "typing opened no editor in the cell";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents();
}

void JourneyTest::tickItem(QListWidget* List, const QString& Name)
{
    // The name must match exactly one item; two equal names would leave it open which one is
    // meant.
    const QList<QListWidgetItem*> items = List->findItems(Name, Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1) << Name.toStdString();
    QListWidgetItem* item = items.first();
    List->scrollToItem(item);
    QTest::mouseClick(List->viewport(), Qt::LeftButton, {}, List->visualItemRect(item).center());
    // Space toggles the mark, so an item that was ticked before ends up unticked and fails the
    // check below.
    QTest::keyClick(List->viewport(), Qt::Key_Space);
    ASSERT_EQ(item->checkState(), Qt::Checked) << Name.toStdString();
}

// Failing and skipping both return before a database is made. The test body is then left out but
// TearDown still runs, so it must cope with members that were never filled.
void JourneyTest::SetUp()
{
    if (serverMode() && !TestDatabase::serverAvailable()) {
        // An unset variable counts as 0. Set to a number other than 0, it turns a missing server
        // from a skip into a failure, so that a run meant to cover the server cannot pass without
        // one.
        if (qEnvironmentVariableIntValue("ZELKAF_REQUIRE_SERVER"))
            FAIL() << "server tests required but ZELKAF_TEST_SERVER is not set";
        GTEST_SKIP() << "no Firebird server configured for tests";
    }
    makeDatabaseAsTheRunCommandDoes();
}

void JourneyTest::TearDown()
{
    // The forms go first, while the settings path still points at this journey's folder and the
    // database user still exists.
    endProgram();
    AppPaths::setForTest(QString());
    // The server keeps its users: the one the run command made goes again.
    if (serverMode() && databaseDir && !databaseUser.isEmpty()) {
        try {
            DatabaseCreator::dropDatabaseUser(env("ZELKAF_TEST_SERVER") + QLatin1Char(':') + databaseDir->path()
                                                  + QStringLiteral("/drop-user.fdb"),
                                              env("ZELKAF_TEST_USER"), env("ZELKAF_TEST_PASSWORD"), databaseUser);
        } catch (const std::exception& e) {
            // An exception here becomes an ordinary failure that names the user left behind on the
            // server.
            ADD_FAILURE() << "cannot drop the database user " << databaseUser.toStdString() << ": " << e.what();
        }
    }
}

// Runs again in TearDown after closeProgram or restartProgram has already called it, so each step
// must bear being repeated. Without the resets, posting and format options or a title set by one
// journey would carry over into the next one in the same process.
void JourneyTest::endProgram()
{
    TfmMain::UninstallAppException();
    Startup::destroyForms();
    CurrentPostingOptions() = PostingOptions();
    CurrentFormatOptions() = FormatOptions();
    ApplicationTitle::set(QString());
}

// Every call starts from new folders and a new password. Replacing programDir deletes the earlier
// folder with all it holds, so no program may still be running from it.
void JourneyTest::makeDatabaseAsTheRunCommandDoes(bool Demo)
{
    const QString tool = env("ZELKAF_INITDB");
    ASSERT_FALSE(tool.isEmpty()) << "ZELKAF_INITDB names the creation tool";

    programDir = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(programDir->isValid());
    password = newPassword();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The password goes into the environment of the child process only; this process and its
    // command-line arguments do not carry it.
    environment.insert(QStringLiteral("ZELKAF_ADMIN_PASSWORD"), password);
    QStringList arguments{QStringLiteral("--write-settings"), programDir->path()};
    if (Demo)
        arguments << QStringLiteral("--demo") << QStringLiteral("--title") << DemoTitle;
    if (serverMode()) {
        // The server writes the file: a folder it can write, as the server
        // tests use.
        databaseDir = TestDatabase::serverFolder(QStringLiteral("journey-XXXXXX"));
        // Firebird's remote form is server:path, so a server "host" and a folder "/data/j" give
        // "host:/data/j/zelkaf-demo.fdb". The path is one on the server's machine.
        database = env("ZELKAF_TEST_SERVER") + QLatin1Char(':') + databaseDir->path() + QStringLiteral("/zelkaf-demo.fdb");
        environment.insert(QStringLiteral("ZELKAF_DB_PASSWORD"), env("ZELKAF_TEST_PASSWORD"));
        arguments << QStringLiteral("--db-user") << env("ZELKAF_TEST_USER");
    } else {
        database = programDir->path() + QStringLiteral("/zelkaf-demo.fdb");
    }
    // The database comes last, after all the options and their values.
    arguments << database;

    QProcess initdb;
    initdb.setProcessEnvironment(environment);
    initdb.start(tool, arguments);
    // False also when the tool could not be started at all, so a wrong path in ZELKAF_INITDB stops
    // here. The limit is two minutes.
    ASSERT_TRUE(initdb.waitForFinished(120000));
    ASSERT_EQ(initdb.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(initdb.exitCode(), 0) << initdb.readAllStandardError().toStdString();
    for (const char* file : {"zelkaf.ini", "zelkaf.conn"})
        ASSERT_TRUE(QFile::exists(programDir->filePath(QString::fromLatin1(file)))) << file;

    // The program reads its settings beside its executable: here.
    AppPaths::setForTest(programDir->path(), QStringLiteral("zelkaf"));
    // ReadConnFile takes no path, so it must run after AppPaths has been redirected. It fills the
    // login that storedRows and TearDown use later.
    SplitConnText(ReadConnFile(), databaseUser, databasePassword);
    if (serverMode()) {
        // Not the login that made it: a database user of the program's own.
        EXPECT_NE(databaseUser.toUpper(), env("ZELKAF_TEST_USER").toUpper());
        EXPECT_NE(databaseUser.toUpper(), QStringLiteral("SYSDBA"));
        EXPECT_TRUE(databaseUser.startsWith(QStringLiteral("ZELKAF_"))) << databaseUser.toStdString();
    }
}

// Each step builds on the one before: the library is bound before the forms are made, and the
// login form is looked at only once start-up has shown it. A failed step leaves this function
// only.
void JourneyTest::startProgram()
{
    Startup::setUpApplication();
    ASSERT_TRUE(Startup::bindDatabaseLibrary());
    Startup::createForms();
    Startup::showSplashAndLogin();
    fmBackground->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fmBackground));
    ASSERT_NE(fmPass, nullptr);
    ASSERT_TRUE(fmPass->isVisible());
}

// False comes about in two ways: an error dialog, which noErrorShown also records as a test
// failure, or a login that did not lead to the main window, which records nothing. A test of a
// refused password can therefore expect false.
bool JourneyTest::logIn(const QString& Password)
{
    typeText(fmPass->edPassword, Password);
    click(fmPass->bbLogin);
    if (!noErrorShown())
        return false;
    return fmMain != nullptr && fmMain->isVisible() && !fmPass->isVisible();
}

void JourneyTest::startAndLogIn()
{
    startProgram();
    // A fatal failure inside startProgram has only returned from it; going on would use a login
    // form that may not exist.
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(fmPass->edUser->text(), AdminLogin);   // the ini remembers the administrator
    ASSERT_TRUE(logIn(password));
}

void JourneyTest::closeProgram()
{
    ASSERT_NE(fmMain, nullptr);
    clickTab(fmMain->PageControl1, fmMain->tsManage);
    // The answer is queued before the click because the question is asked and answered while the
    // click is still being handled.
    prompts->answerQuestion(true);
    click(fmMain->SpeedButton2);
    // Guards the back() below, which needs at least one recorded prompt.
    ASSERT_FALSE(prompts->recorded().empty());
    EXPECT_EQ(prompts->recorded().back().text, QStringLiteral("هل تُريد إغلاق نظام زلكاف"));
    ASSERT_FALSE(fmBackground->isVisible()) << "the program is still up";
    // Must come after the checks, since it destroys the forms they look at.
    endProgram();
}

// The assertions matter because a synthetic click on a disabled widget is dropped without a sign,
// and the journey would fail later in a place that says little.
void JourneyTest::click(QWidget* Widget)
{
    ASSERT_TRUE(Widget->isVisible()) << Widget->objectName().toStdString();
    ASSERT_TRUE(Widget->isEnabled()) << Widget->objectName().toStdString();
    QPoint at = Widget->rect().center();
    auto* box = qobject_cast<QCheckBox*>(Widget);
    auto* radio = qobject_cast<QRadioButton*>(Widget);
    if (box || radio) {
        // Where a check box or a radio button answers: its mark and its
        // text, not the whole row.
        auto* button = static_cast<QAbstractButton*>(Widget);
        // initFrom copies the rectangle, the state and the layout direction, so in a right-to-left
        // window the mark is sought on the right side. The text is added by hand because the
        // clickable area is as wide as the mark and the text together.
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        at = button->style()
                 ->subElementRect(box ? QStyle::SE_CheckBoxClickRect : QStyle::SE_RadioButtonClickRect, &option, button)
                 .center();
    }
    QTest::mouseClick(Widget, Qt::LeftButton, {}, at);
}

// The leading :: picks the free function of the same name; without it this method would call
// itself.
void JourneyTest::typeText(QWidget* Edit, const QString& Text)
{
    ::typeText(Edit, Text);
}

// An editable combo box takes its keys in the line edit inside it, so the focus and the key go
// there. A combo box without one has a null lineEdit() and gets the key itself.
void JourneyTest::pressEnter(QWidget* Widget)
{
    QWidget* target = Widget;
    if (auto* combo = qobject_cast<QComboBox*>(Widget); combo && combo->lineEdit())
        target = combo->lineEdit();
    target->setFocus();
    QTest::keyClick(target, Qt::Key_Return);
}

// A page that belongs to another tab widget has index -1 and stops at the first check. The last
// one catches a click that did not switch, as on a disabled tab.
void JourneyTest::clickTab(QTabWidget* Tabs, QWidget* Page)
{
    const int index = Tabs->indexOf(Page);
    ASSERT_GE(index, 0);
    QTabBar* bar = Tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    ASSERT_EQ(Tabs->currentWidget(), Page);
}

void JourneyTest::clickRow(QTableWidget* Grid, int Row, int Column)
{
    ASSERT_GE(Row, 0);
    ASSERT_LT(Row, Grid->rowCount());
    const QModelIndex index = Grid->model()->index(Row, Column);
    Grid->scrollTo(index);
    QTest::mouseClick(Grid->viewport(), Qt::LeftButton, {}, Grid->visualRect(index).center());
    ASSERT_EQ(Grid->currentRow(), Row);
}

void JourneyTest::clickItem(QListWidget* List, int Row)
{
    ASSERT_GE(Row, 0);
    ASSERT_LT(Row, List->count());
    QListWidgetItem* item = List->item(Row);
    List->scrollToItem(item);
    QTest::mouseClick(List->viewport(), Qt::LeftButton, {}, List->visualItemRect(item).center());
    ASSERT_EQ(List->currentRow(), Row);
}

// 5 March 2024 is typed as "5/3/2024".
void JourneyTest::typeDay(THejriDatePicker* Picker, const QDate& Day)
{
    // As people write dates: day, month and year without leading zeros.
    typeDate(Picker->DateEdit, Day.toString(QStringLiteral("d/M/yyyy")));
}

// A cell that was never filled and one with empty text read the same, so rowOf with an empty Text
// finds either.
QString JourneyTest::cell(const QTableWidget* Grid, int Row, int Column)
{
    const QTableWidgetItem* item = Grid->item(Row, Column);
    return item ? item->text() : QString();
}

int JourneyTest::rowOf(const QTableWidget* Grid, int Column, const QString& Text)
{
    for (int row = 0; row < Grid->rowCount(); ++row)
        if (cell(Grid, row, Column) == Text)
            return row;
    return -1;
}

// Looks through the top-level windows every 5 ms and must be called before the click that opens
// the dialog: the click does not return until the dialog closes, while the timer goes on firing in
// the dialog's event loop. Caller and timer share the flag, so it outlives whichever goes first.
// Match and Action are copied, so what they capture must stay valid until they run.
std::shared_ptr<bool> JourneyTest::whenShownIf(std::function<bool(QWidget*)> Match,
                                               std::function<void(QWidget*)> Action)
{
    auto ran = std::make_shared<bool>(false);
    auto* timer = new QTimer(qApp);
    timer->setInterval(5);
    const QDeadlineTimer deadline(10000);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, deadline, ran, Match, Action] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || !Match(w))
                continue;
            // The timer stops before Action runs, because Action may open further dialogs whose
            // event loops would fire it again and run Action twice. deleteLater, not delete, keeps
            // the timer and the lambda that is now running alive until control is back in the
            // event loop.
            timer->stop();
            timer->deleteLater();
            *ran = true;
            Action(w);
            return;
        }
        // Checked only after a pass that found nothing. After ten seconds the polling ends and the
        // flag stays false, which the caller has to check.
        if (deadline.hasExpired()) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
    return ran;
}

// The brackets are part of the comparison: a search for 11 may also bring up 110, but "[110]" does
// not start with "[11]". The account must be the first result, and no row is clicked before
// bbSelect is pressed.
void JourneyTest::pickAccount(TfmAccountsTree* Picker, const QString& Code)
{
    typeText(Picker->edSearch, Code);
    click(Picker->bbSearch);
    ASSERT_GT(Picker->lbSearch->count(), 0) << Code.toStdString();
    ASSERT_TRUE(Picker->lbSearch->item(0)->text().startsWith(QLatin1Char('[') + Code + QLatin1Char(']')))
        << Picker->lbSearch->item(0)->text().toStdString();
    click(Picker->bbSelect);
}

TfmAccountingMod* JourneyTest::startAtAccounting()
{
    startAndLogIn();
    // ASSERT macros cannot be used in a function that returns a value, so the failure is passed on
    // as nullptr, which the caller must test.
    if (HasFatalFailure())
        return nullptr;
    return openAccounting();
}

TfmUsersMod* JourneyTest::openUsers()
{
    clickTab(fmMain->PageControl1, fmMain->tsManage);
    click(fmMain->sbUsers);
    // The module is a child of the main window's panel and not a top-level window, so shownWindow
    // would not find it.
    auto* users = fmMain->paYard->findChild<TfmUsersMod*>(QString(), Qt::FindDirectChildrenOnly);
    EXPECT_NE(users, nullptr);
    if (users) {
        EXPECT_TRUE(users->isVisible());
    }
    return users;
}

void JourneyTest::addUser(TfmUsersMod* Users, const QString& Login, const QString& FullName, const QString& Role,
                          const QStringList& Groups, const QString& Password)
{
    auto added = whenShown<TfmAddUser>([=](TfmAddUser* d) {
        // An ASSERT returns only from this inner lambda. The lines after it therefore still run
        // and cancel a dialog left open; otherwise the click on bbAdd below would never return and
        // the test would hang.
        [&] {
            EXPECT_EQ(d->windowTitle(), QStringLiteral("إضافة مستخدم جديد"));
            typeText(d->edLogin, Login);
            typeText(d->edFullName, FullName);
            const int role = d->cbRole->findText(Role);
            ASSERT_GE(role, 0) << Role.toStdString();
            chooseFromList(d->cbRole, role);
            typeText(d->edPassword, Password);
            typeText(d->edConfirm, Password);
            for (const QString& group : Groups)
                tickItem(d->lbGroups, group);
            // Registered here, inside the first dialog, because the picker opens on top of it.
            // whenShown takes whichever chart window is visible, so none should be standing open
            // already.
            auto picked = whenShown<TfmAccountsTree>([](TfmAccountsTree* p) {
                EXPECT_EQ(p->laTitle->text(), QStringLiteral("اختيار حساب الخزنة أو الصندوق"));
                pickAccount(p, QStringLiteral("11"));
            });
            click(d->bbSelectAccount);
            EXPECT_TRUE(*picked);
            EXPECT_EQ(d->edCashAccount->text(), QStringLiteral("[11] الصندوق"));
            click(d->bbAdd);
        }();
        if (d->isVisible()) {
            ADD_FAILURE() << "the user dialog stayed open for " << Login.toStdString();
            click(d->bbCancel);
        }
    });
    click(Users->bbAdd);
    // Tells a dialog that never appeared from one that was filled in; what went wrong inside it
    // has been recorded already.
    ASSERT_TRUE(*added);
    ASSERT_TRUE(noErrorShown());
    EXPECT_GE(rowOf(Users->sgUsers, 1, Login), 0) << "the new user is listed";
}

// Being the active modal widget is what sets the picker apart. With a chart window open and a
// picker opened from a dialog, both have the same class, but only the picker is on top of the
// modal stack.
std::shared_ptr<bool> JourneyTest::whenPickerShown(std::function<void(TfmAccountsTree*)> Action)
{
    return whenShownIf(
        [](QWidget* w) { return qobject_cast<TfmAccountsTree*>(w) != nullptr && QApplication::activeModalWidget() == w; },
        [Action](QWidget* w) { Action(qobject_cast<TfmAccountsTree*>(w)); });
}

void JourneyTest::addBank(TfmEditBanks* Banks, const QString& Name, const QString& AccountNo, const QString& Own,
                          const QString& Outgoing, const QString& Received)
{
    auto added = whenShown<TfmNewBank>([=](TfmNewBank* d) {
        typeText(d->edBankName, Name);
        typeText(d->edBankAccountNo, AccountNo);
        // One picker at a time: each turn registers its answer, clicks, and returns only when that
        // picker has closed. The code is copied into the lambda, which runs from the timer.
        for (const auto& [button, code] :
             {std::pair{d->bbSelectAccount, Own}, std::pair{d->bbOrig, Outgoing}, std::pair{d->bbRcvd, Received}}) {
            auto picked = whenPickerShown([code](TfmAccountsTree* p) { pickAccount(p, code); });
            click(button);
            EXPECT_TRUE(*picked) << code.toStdString();
        }
        click(d->bbOk);
        // A refused bank leaves the dialog open. Closing it lets the click on bbNew return, so the
        // test fails instead of hanging.
        if (d->isVisible()) {
            ADD_FAILURE() << "the bank was not added: " << Name.toStdString();
            click(d->BitBtn3);
        }
    });
    click(Banks->bbNew);
    ASSERT_TRUE(*added);
    ASSERT_TRUE(noErrorShown());
}

void JourneyTest::postEntry(TfmAccountingMod* Module, const QString& Amount, const QString& Debit,
                            const QString& Credit, const QString& Details, const QDate& Day)
{
    // The fields are filled from top to bottom, with Enter after the amount and after each account
    // so that the dialog takes the value in before the next field is touched.
    auto shown = whenShown<TfmAddTrans>([=](TfmAddTrans* d) {
        typeText(d->edValue, Amount);
        pressEnter(d->edValue);
        typeText(d->cbDebitAccount, Debit);
        pressEnter(d->cbDebitAccount);
        typeText(d->cbCreditAccount, Credit);
        pressEnter(d->cbCreditAccount);
        typeText(d->edDetails, Details);
        // The default QDate() is invalid, so an entry without a day leaves the dialog's own date
        // as it stands. With a day, the old-date box is ticked before the date and the hour are
        // entered.
        if (Day.isValid()) {
            click(d->cxOldDate);
            typeDay(d->deFromDate, Day);
            chooseFromList(d->cbTime, 9);
        }
        click(d->bbOk);
        if (d->isVisible()) {
            ADD_FAILURE() << "the entry dialog stayed open for " << Details.toStdString();
            click(d->bbCancel);
        }
    });
    click(Module->sbAddEntry);
    ASSERT_TRUE(*shown);
    ASSERT_TRUE(noErrorShown());
    // A closed dialog is not yet a posted entry: cancelling closes it too. The form outlives its
    // closing, so its result can still be read here.
    ASSERT_EQ(fmAddTrans->result(), QDialog::Accepted) << Details.toStdString();
}

void JourneyTest::restartProgram()
{
    prompts->answerQuestion(true);
    clickTab(fmMain->PageControl1, fmMain->tsMain);
    click(fmMain->SpeedButton1);
    // Checked before endProgram destroys the main window. Afterwards only the login form is up,
    // and the caller has to log in again.
    ASSERT_FALSE(fmMain->isVisible());
    endProgram();
    startProgram();
}

TfmAccountingMod* JourneyTest::openAccounting()
{
    clickTab(fmMain->PageControl1, fmMain->tsMain);
    click(fmMain->sbAccounting);
    auto* module = fmMain->paYard->findChild<TfmAccountingMod*>(QString(), Qt::FindDirectChildrenOnly);
    EXPECT_NE(module, nullptr);
    if (module) {
        EXPECT_TRUE(module->isVisible());
    }
    return module;
}

void JourneyTest::showLedgerStatement(TfmAccountingMod* Module, const QString& Code, const QDate& From,
                                      const QDate& To)
{
    auto parameters = whenShown<TfmSelectGeneralReport>([Code, From, To](TfmSelectGeneralReport* p) {
        EXPECT_EQ(p->cbType->currentIndex(), 0);   // the ledger statement
        // A click toggles, so the box is clicked only when it is off; a box still ticked from an
        // earlier run would otherwise be switched off. The date box below is treated the same way.
        if (!p->cxAccount->isChecked())
            click(p->cxAccount);
        // The list keeps the accounts of the last run: take them off.
        while (p->lbAccounts->count() > 0) {
            clickItem(p->lbAccounts, 0);
            click(p->bbRemove);
        }
        auto picked = whenPickerShown([Code](TfmAccountsTree* t) { pickAccount(t, Code); });
        click(p->bbBrowse);
        EXPECT_TRUE(*picked);
        if (!p->cxDate->isChecked())
            click(p->cxDate);
        typeDay(p->deFromDate, From);
        typeDay(p->deToDate, To);
        click(p->bbSelect);
    });
    click(Module->sbGeneralReport);
    ASSERT_TRUE(*parameters);
    ASSERT_TRUE(noErrorShown());
    ASSERT_NE(fmGeneralReport, nullptr);
}

// Amounts are trimmed of their padding, and an empty cell keeps its place: a row with a debit of 5
// and no credit reads "account|5||details".
QStringList JourneyTest::detailLines()
{
    QStringList out;
    const QTableWidget* g = fmTransDetails->StringGrid1;
    for (int r = 0; r < g->rowCount(); ++r) {
        out << QStringList{cell(g, r, TfmTransDetails::ColAccount), cell(g, r, TfmTransDetails::ColDebit).trimmed(),
                           cell(g, r, TfmTransDetails::ColCredit).trimmed(), cell(g, r, TfmTransDetails::ColDetails)}
                   .join(QLatin1Char('|'));
    }
    return out;
}

// Goes by object name and visibility, so a preview that was closed but not yet deleted is passed
// over.
QWidget* JourneyTest::reportPreview()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("ReportPreview") && w->isVisible())
            return w;
    return nullptr;
}

QString JourneyTest::saveShownReportAsPdfText(const QString& FileName)
{
    QWidget* preview = reportPreview();
    EXPECT_NE(preview, nullptr) << "no report preview is showing";
    if (!preview)
        return QString();
    const QString path = programDir->filePath(FileName);
    // The file name is queued first, because saving asks for it while the action is being
    // triggered.
    prompts->answerSaveFile(path);
    preview->findChild<QAction*>(QStringLiteral("acSavePdf"))->trigger();
    preview->findChild<QAction*>(QStringLiteral("acClose"))->trigger();
    EXPECT_TRUE(QFile::exists(path)) << path.toStdString();

    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    EXPECT_FALSE(pdftotext.isEmpty()) << "pdftotext (poppler-utils) is needed";
    QProcess p;
    // -layout keeps the columns of the page side by side, and the final "-" sends the text to
    // standard output instead of a file.
    p.start(pdftotext, {QStringLiteral("-layout"), path, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(60000));
    return QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
}

// The dialog may not exist yet, which counts as no error. Apart from returning false it records a
// failure with the dialog's title and details, so callers need not report it again.
bool JourneyTest::noErrorShown()
{
    if (fmErrorDlg && fmErrorDlg->isVisible()) {
        ADD_FAILURE() << "error dialog: " << fmErrorDlg->stTitle->text().toStdString() << "\n"
                      << fmErrorDlg->meDetail->toPlainText().toStdString();
        return false;
    }
    return true;
}

// A connection of its own sees only what the program has committed; a row still waiting in an open
// transaction is missing from the result. The rows are copied out before the transaction ends and
// the connection closes.
QStringList JourneyTest::storedRows(const QString& Sql, const QVariantMap& Params, const QString& Database) const
{
    FbConnection c;
    c.setDatabaseName(Database.isEmpty() ? database : Database);
    c.setUserName(databaseUser);
    c.setPassword(databasePassword);
    c.open();
    const QStringList rows = testdb::rows(&c, Sql, Params);
    c.transaction()->commit();
    c.close();
    return rows;
}

// Both texts are cut down to their Arabic letters, so spaces, digits and line breaks do not count
// and a match may run across words. The whole needle is reversed, words included: letters 1-2-3
// match as 1-2-3 or 3-2-1. A needle without Arabic letters becomes empty and matches everything,
// so it must hold at least one.
bool JourneyTest::containsArabic(const QString& Haystack, const QString& Needle)
{
    const QString letters = arabicLetters(Haystack);
    const QString wanted = arabicLetters(Needle);
    QString reversed = wanted;
    std::reverse(reversed.begin(), reversed.end());
    return letters.contains(wanted) || letters.contains(reversed);
}
