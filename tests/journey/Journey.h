#pragma once

// The user's road through the program, as tests.
//
// A journey starts from a database made exactly as the README's run command
// makes it (the creation tool zelkaf-initdb --demo --title ... with its ini
// and saved-credentials files), runs the program's own start-up and logs in
// through the login form with the administrator's password. From there every
// step presses the program's real buttons; nothing opens a connection or
// inserts a row that the program itself would not.
//
// Each journey runs on the embedded engine and, when ZELKAF_TEST_SERVER is
// set (with ZELKAF_TEST_USER, ZELKAF_TEST_PASSWORD and ZELKAF_TEST_SERVER_DIR),
// on the server too: write it as TEST_P(JourneyTest, ...) in any file of this
// folder and it gets both (Journey.cpp instantiates the suite once).
//
// Modal dialogs are answered through whenShown: register the answer, then
// press the button that opens the dialog.

#include "ScriptedPrompts.h"
#include "TestDatabase.h"

#include <QApplication>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

class EntryGrid;
class QAbstractButton;
class QComboBox;
class QLineEdit;
class THejriDatePicker;
class TfmAccountingMod;
class TfmAccountsTree;
class TfmUsersMod;

// Clicks a cell of an editor's grid and types Text as a keyboard does, into
// the widget that has the focus (the first key opens the cell's editor, which
// starts with its old text selected), then presses Enter.
void typeInCell(EntryGrid* Grid, int Row, int Column, const QString& Text);

class JourneyTest : public ::testing::TestWithParam<TestDatabase::Mode>
{
public:
    // The title the run command gives the demo organisation.
    static const QString DemoTitle;
    // The administrator the creation tool makes.
    static const QString AdminLogin;

protected:
    void SetUp() override;
    void TearDown() override;

    bool serverMode() const { return GetParam() == TestDatabase::Mode::Server; }

    // ---- Start-up and login ----

    // zelkaf-initdb (found through ZELKAF_INITDB) creates the demo database
    // and writes the ini and credentials files into the program folder, as
    // scripts/run.sh does. Done by SetUp. Without Demo, a new installation's
    // database: no chart and no settings (made afresh, in new folders).
    void makeDatabaseAsTheRunCommandDoes(bool Demo = true);
    // The program's start-up: application set-up, the database library, the
    // long-lived windows, the splash and the login form.
    void startProgram();
    // Types the password into the login form and presses "دخول"; true when
    // the main window stands and no error was shown.
    bool logIn(const QString& Password);
    // startProgram and logIn with the printed password.
    void startAndLogIn();
    // Ends the program as a user does: the close button of the main window's
    // administration tab and a yes to its question; then frees what the
    // program frees at its end, so that startProgram starts it afresh.
    void closeProgram();
    // Ends the program through the main window's close button, as a user
    // does, and starts it again up to its login form.
    void restartProgram();

    // ---- Pressing and typing as a user ----

    static void click(QWidget* Widget);
    // Types Text into a line edit (or an editable combo's line), replacing
    // what it held.
    static void typeText(QWidget* Edit, const QString& Text);
    static void pressEnter(QWidget* Widget);
    // Brings a page of a tab widget to the front by clicking its tab.
    static void clickTab(class QTabWidget* Tabs, QWidget* Page);
    // A click on a cell of a table, scrolled into view: selects its row
    // (which must exist).
    static void clickRow(class QTableWidget* Grid, int Row, int Column);
    // A click on an item of a list (makes it the current one).
    static void clickItem(class QListWidget* List, int Row);
    // A date typed into the Gregorian editor of a date picker.
    static void typeDay(class THejriDatePicker* Picker, const QDate& Day);
    // Ticks an item of a check list as a user does: click it, press Space.
    static void tickItem(class QListWidget* List, const QString& Name);
    // The text of a table's cell; empty when it has none.
    static QString cell(const class QTableWidget* Grid, int Row, int Column);
    // The first row of a table whose Column reads Text; -1 when none does.
    static int rowOf(const class QTableWidget* Grid, int Column, const QString& Text);

    // Runs Action once a visible top-level widget of class T appears (the
    // modal dialog that the next click opens). The returned flag tells
    // whether it ran. Gives up after a few seconds.
    template <class T>
    static std::shared_ptr<bool> whenShown(std::function<void(T*)> Action)
    {
        return whenShownIf([](QWidget* w) { return qobject_cast<T*>(w) != nullptr; },
                           [Action](QWidget* w) { Action(qobject_cast<T*>(w)); });
    }
    static std::shared_ptr<bool> whenShownIf(std::function<bool(QWidget*)> Match,
                                             std::function<void(QWidget*)> Action);
    // The visible top-level window of class T (the last one made); nullptr
    // when none stands open.
    template <class T>
    static T* shownWindow()
    {
        T* found = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* t = qobject_cast<T*>(w); t && t->isVisible())
                found = t;
        return found;
    }

    // In the account picker that is showing: searches Code and chooses the
    // account it finds.
    static void pickAccount(TfmAccountsTree* Picker, const QString& Code);
    // whenShown for the chart window that comes up as the modal picker (a
    // chart window standing open beside it is not the one).
    static std::shared_ptr<bool> whenPickerShown(std::function<void(TfmAccountsTree*)> Action);

    // ---- Windows ----

    // The accounting module, opened by its button on the main window.
    TfmAccountingMod* openAccounting();
    // startAndLogIn, then openAccounting; nullptr when a step failed.
    TfmAccountingMod* startAtAccounting();
    // The users window, opened by its button on the main window's
    // administration tab.
    static TfmUsersMod* openUsers();
    // A new user through the users window's add dialog: the role chosen
    // from its list, the groups ticked in theirs, the cash box picked in
    // the chart; the user is listed afterwards. A dialog that stays open
    // after its add button is a failure, and is cancelled.
    static void addUser(TfmUsersMod* Users, const QString& Login, const QString& FullName, const QString& Role,
                        const QStringList& Groups, const QString& Password);
    // One entry through the accounting window's double-entry dialog: the
    // amount, the accounts typed as codes, each confirmed with Enter, and
    // the details; dated Day at nine o'clock when Day is given. A dialog
    // that stays open after its OK is a failure, and is cancelled.
    static void postEntry(TfmAccountingMod* Module, const QString& Amount, const QString& Debit,
                          const QString& Credit, const QString& Details, const QDate& Day = QDate());
    // The ledger statement of the account Code from From to To: the module's
    // general-report button, the accounts of the last run taken off the
    // list, the account picked in the chart, the dates typed. The report
    // stands open afterwards (fmGeneralReport and its preview).
    static void showLedgerStatement(TfmAccountingMod* Module, const QString& Code, const QDate& From,
                                    const QDate& To);
    // The lines of the entry that the details window shows, as
    // "account|debit|credit|details".
    static QStringList detailLines();
    // The report preview window standing open (none: nullptr).
    static QWidget* reportPreview();
    // Saves the report preview standing open as a PDF file through its own
    // button and returns the text of the file (pdftotext); closes the
    // preview.
    QString saveShownReportAsPdfText(const QString& FileName);

    // A bank through the banks editor's new-bank dialog: its name and
    // account number typed, its own, outgoing-cheques and cheques-under-
    // collection accounts picked in the chart by their codes. A dialog that
    // stays open after its OK is a failure, and is closed.
    static void addBank(class TfmEditBanks* Banks, const QString& Name, const QString& AccountNo, const QString& Own,
                        const QString& Outgoing, const QString& Received);

    // ---- Checks ----

    // True when the error dialog is not showing; otherwise a failure with
    // what it shows.
    static bool noErrorShown();
    // The committed rows of Sql, their cells joined by '|', read on a
    // connection of their own to Database (empty: the journey's database)
    // with the database login the run command saved.
    QStringList storedRows(const QString& Sql, const QVariantMap& Params = {},
                           const QString& Database = QString()) const;
    // The Arabic letters of a text in order (pdftotext may give them in
    // visual order, reversed: see containsArabic).
    static bool containsArabic(const QString& Haystack, const QString& Needle);

    // What the end of the program frees and resets, once its window is gone.
    void endProgram();

    std::unique_ptr<QTemporaryDir> programDir;   // the program's folder: ini, credentials
    std::unique_ptr<QTemporaryDir> databaseDir;  // where the database lives
    QString database;                            // what the ini names
    QString password;                            // the administrator's password
    // The database login the run command saved for the program: on a server
    // the program's own database user that it made, embedded the one given.
    QString databaseUser, databasePassword;
    ScopedScriptedPrompts prompts;
};
