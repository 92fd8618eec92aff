/*
 * Exercises the accounting report templates against a test database: loading a stored template
 * into report properties, the dialog that collects report parameters, and the editor that adds,
 * changes and deletes templates. The fixture commits one chart of accounts, three groups and a
 * clerk, then creates the global forms that the tests and helpers work through. Tests that need
 * templates insert them on conn, commit, and commit dmData before reading. Modal dialogs are
 * driven by a callback queued before the click or call that opens them. What the editor saved is
 * judged through a second attachment, which sees committed rows only.
 */
#include "TfmAddReportTemplate.h"
#include "TfmEditReports.h"
#include "TfmSelectGeneralReport.h"

#include "AppPaths.h"
#include "AppTest.h"
#include "DataSetModel.h"
#include "FbConnection.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "ScriptedPrompts.h"
#include "THejriDatePicker.h"
#include "TReportProperties.h"
#include "TSecurityClass.h"
#include "TdmData.h"
#include "TestDatabase.h"
#include "TfmAccountsTree.h"
#include "TfmConfig.h"
#include "TfmErrorDlg.h"
#include "TfmMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QVariantMap>
#include <functional>
#include <initializer_list>
#include <utility>

namespace {

// TfmMain is created for this user, so the UserGroups rows of this id decide which templates and
// private accounts the forms show.
constexpr int ClerkID = 500;
constexpr int OwnGroup = 10;     // the clerk is a member
constexpr int SecondGroup = 20;  // the clerk is a member
constexpr int ForeignGroup = 30; // the clerk is not

using testdb::addAccount;
using testdb::exec;

// A typed null: the variant knows it is an int but holds no value, so binding it stores NULL
// rather than 0.
QVariant nullInt()
{
    return QVariant(QMetaType::fromType<int>());
}

// A template row; a flag given as a null QVariant is stored as NULL.
void addTemplate(FbConnection* c, int id, const QString& title, int groupId, const QVariant& storedType,
                 const QVariant& includeDate = 1, const QVariant& includeDetails = 1,
                 const QVariant& includeArchive = 1, const QVariant& displayZero = 0,
                 const QVariant& displayCreditDebit = 0, const QList<int>& accounts = {})
{
    // SearchText is a fixed non-empty text, so a test that finds it empty afterwards shows that
    // the program dropped the stored words and did not merely read an empty column.
    exec(c,
         QStringLiteral("insert into Reports (ReportID, Title, IncludeDetails, IncludeDate, IncludeArchive, "
                        "SearchText, GroupID, ReportType, DisplayZero, DisplayCreditDebit) values (:ID, "
                        ":Title, :Det, :Dat, :Arc, 'old words', :Grp, :Type, :Zero, :CD)"),
         {{QStringLiteral("ID"), id},
          {QStringLiteral("Title"), title},
          {QStringLiteral("Det"), includeDetails},
          {QStringLiteral("Dat"), includeDate},
          {QStringLiteral("Arc"), includeArchive},
          {QStringLiteral("Grp"), groupId},
          {QStringLiteral("Type"), storedType},
          {QStringLiteral("Zero"), displayZero},
          {QStringLiteral("CD"), displayCreditDebit}});
    // One ReportAccounts row per account, branch or not. Nothing is committed here; the caller
    // commits once its rows are complete.
    for (int account : accounts)
        exec(c, QStringLiteral("insert into ReportAccounts (ReportID, AccountID) values (:R, :A)"),
             {{QStringLiteral("R"), id}, {QStringLiteral("A"), account}});
}

// The chart:
//   1  [1]    Assets       top branch
//   2  [11]   Cash         account under 1
//   3  [12]   Banks        branch under 1
//   4  [121]  Bank A       account under 3
//   5  [122]  Bank sub     branch under 3
//   6  [1221] Deep         account under 5
//   7  [13]   Stock        branch under 1 without children
//   9  [2]    Liabilities  top branch
//   10 [21]   Loan         account under 9
//   11 [22]   Old          disabled account under 9
class ReportTemplatesTest : public AppTest
{
protected:
    // Builds the rows first and the windows second. The commit has to come before connectData,
    // because the program reads through its own transaction and would not see rows still pending
    // on conn.
    void SetUp() override
    {
        DbTest::SetUp();
        usePrivatePaths();
        testdb::addRole(conn, QStringLiteral("reprole"), QStringLiteral("accadm"));
        testdb::addUser(conn, ClerkID, QStringLiteral("Clerk"), QStringLiteral("The clerk"), QStringLiteral("reprole"));
        // Any Config rows already present go first, so the settings string added next is the only
        // one the program can find.
        exec(conn, QStringLiteral("delete from Config"));
        testdb::addConfig(conn, QDateTime(), QStringLiteral("PurchaseAccountID=0,TaxAccountID=0"));
        for (auto [id, name] : std::initializer_list<std::pair<int, const char*>>{
                 {OwnGroup, "own"}, {SecondGroup, "second"}, {ForeignGroup, "foreign"}})
            exec(conn, QStringLiteral("insert into Groups (GroupID, GroupName) values (:ID, :Name)"),
                 {{QStringLiteral("ID"), id}, {QStringLiteral("Name"), QString::fromLatin1(name)}});
        for (int group : {OwnGroup, SecondGroup})
            exec(conn, QStringLiteral("insert into UserGroups (UserID, GroupID) values (:U, :G)"),
                 {{QStringLiteral("U"), ClerkID}, {QStringLiteral("G"), group}});
        // The arguments are id, parent id (0 for a top branch), 1 for an account or 2 for a
        // branch, number and name. The tests depend on this nesting: branch 1 expands to 1, 3, 7
        // and 5.
        addAccount(conn, 1, 0, 2, QStringLiteral("1"), QStringLiteral("Assets"));
        addAccount(conn, 2, 1, 1, QStringLiteral("11"), QStringLiteral("Cash"));
        addAccount(conn, 3, 1, 2, QStringLiteral("12"), QStringLiteral("Banks"));
        addAccount(conn, 4, 3, 1, QStringLiteral("121"), QStringLiteral("Bank A"));
        addAccount(conn, 5, 3, 2, QStringLiteral("122"), QStringLiteral("Bank sub"));
        addAccount(conn, 6, 5, 1, QStringLiteral("1221"), QStringLiteral("Deep"));
        addAccount(conn, 7, 1, 2, QStringLiteral("13"), QStringLiteral("Stock"));
        addAccount(conn, 9, 0, 2, QStringLiteral("2"), QStringLiteral("Liabilities"));
        addAccount(conn, 10, 9, 1, QStringLiteral("21"), QStringLiteral("Loan"));
        // The trailing zeros replace the helper's defaults and make this the disabled account.
        // Templates may still hold it, which the editor tests rely on.
        addAccount(conn, 11, 9, 1, QStringLiteral("22"), QStringLiteral("Old"), 0, 0, 0);
        conn->transaction()->commit();

        connectData();
        createSettingsWindows();
        fmMain = new TfmMain(nullptr, QStringLiteral("Clerk"), QString(), ClerkID, QStringLiteral("reprole"));
        // The picker is created along with the forms because pick() answers it through the global
        // fmAccountsTree.
        fmAccountsTree = new TfmAccountsTree();
        fmSelectGeneralReport = new TfmSelectGeneralReport();
        fmAddReportTemplate = new TfmAddReportTemplate();
        fmEditReports = new TfmEditReports();
    }

    // Deletes the four report forms in the reverse of their creation order, and before the base
    // class takes down what it looks after.
    void TearDown() override
    {
        delete fmEditReports;
        delete fmAddReportTemplate;
        delete fmSelectGeneralReport;
        delete fmAccountsTree;
        AppTest::TearDown();
    }

    // Runs Body inside the next modal loop (the dialog about to be shown).
    static void whenShown(std::function<void()> Body)
    {
        // A zero timer fires on the next pass of an event loop. The caller goes straight on to
        // open a modal dialog, whose nested loop then runs Body, so this must be called before the
        // statement that opens the dialog. If no dialog opens, Body stays pending until some later
        // loop runs it.
        QTimer::singleShot(0, [Body = std::move(Body)] { Body(); });
    }

    // Clicks Browse (or Insert) with the picker answering AccountID.
    static void pick(QPushButton* Browse, int AccountID)
    {
        // The callback is queued before the click, since the click does not return until the
        // picker has closed. A failed ASSERT leaves only this lambda, not the test. Inside another
        // whenShown callback this nests a second modal loop on top of the open dialog.
        whenShown([AccountID] {
            ASSERT_TRUE(fmAccountsTree->isVisible());
            fmAccountsTree->LocateAccount(AccountID);
            fmAccountsTree->bbSelectClick();
        });
        QTest::mouseClick(Browse, Qt::LeftButton);
    }

    // Acts as a user's choice. Qt emits activated only when the user picks an entry, not on
    // setCurrentIndex, so the signal is sent by hand; the dialog's default title follows this
    // signal.
    static void chooseType(QComboBox* Combo, int Index)
    {
        Combo->setCurrentIndex(Index);
        emit Combo->activated(Index);
    }

    // Returns the texts in display order, so a comparison with a fixed list checks the order as
    // well.
    static QStringList lines(const QListWidget* List)
    {
        QStringList out;
        for (int i = 0; i < List->count(); ++i)
            out << List->item(i)->text();
        return out;
    }

    // Rows of a query run on a second attachment, one text per row with the
    // columns joined by "|" (NULL shown as "null").
    QStringList committed(const QString& sql)
    {
        // A separate attachment has its own transaction and cannot see uncommitted work of conn or
        // dmData. A row found here was really committed, and a row missing here was not.
        auto other = db->connect();
        QStringList rows;
        {
            // The inner scope destroys the query before the transaction it read under is
            // committed.
            FbQuery q(other.get());
            q.setSql(sql);
            q.open();
            for (q.first(); !q.eof(); q.next()) {
                QStringList cols;
                for (int i = 0; i < q.fieldCount(); ++i)
                    cols << (q.field(i).isNull() ? QStringLiteral("null") : q.field(i).asString());
                rows << cols.join(QLatin1Char('|'));
            }
        }
        other->transaction()->commit();
        return rows;
    }

    TfmSelectGeneralReport* sel() const { return fmSelectGeneralReport; }
};

// Compared with the recorded prompts character for character, so a changed message in the program
// needs the same change here. AlreadyChosen is only a prefix: the caption of the account follows
// it.
const QString AccountRequired = QStringLiteral("لابد من إختيار حساب");
const QString DateRequired = QStringLiteral("لابد من إختيار تاريخ مع تقرير أرصدة اﻷيام");
const QString AlreadyChosen = QStringLiteral("سبق إختيار: ");
const QString Incomplete = QStringLiteral("يجب إدخال إسم التقرير، وإختيار حسابات والمجموعة");

} // namespace

// ---- Reading a template into a report description ----

TEST_F(ReportTemplatesTest, GetReportFillsTheStoredFieldsAndExpandsBranchesByType)
{
    // Stored types 1 .. 7 with the branch 1 (sub-branches 3 and 7, and 5 under 3) and the account 10.
    struct Case { int stored; int type; const char* branches; };
    // The stored type is one above the program's, so stored 6 becomes 5. Branches are listed level
    // by level: 1, then its children 3 and 7, then 5 under 3. Types 2 and 4 are the exception and
    // keep the chosen branch alone.
    const Case cases[] = {
        {1, 0, "1,3,7,5"}, {2, 1, "1,3,7,5"}, {3, 2, "1"}, {4, 3, "1,3,7,5"},
        {5, 4, "1"},       {6, 5, "1,3,7,5"}, {7, 6, "1,3,7,5"}, {8, 7, "1,3,7,5"},
    };
    // Ids run from 101 to 108. IncludeArchive is 0 and DisplayZero is 1, the opposite of the
    // helper's defaults, and DisplayCreditDebit is NULL, so flags read from the wrong column would
    // show up below.
    for (const Case& c : cases)
        addTemplate(conn, 100 + c.stored, QStringLiteral("T%1").arg(c.stored), OwnGroup, c.stored, 1, 1, 0, 1,
                    nullInt(), {1, 10});
    // Both commits are needed, in this order: the first publishes the rows, the second ends the
    // snapshot dmData is reading from. With dmData committed first, its next snapshot could still
    // lack the rows.
    conn->transaction()->commit();
    dmData->Commit();   // a fresh snapshot sees the fixture

    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // The fields set here start with values GetReport would not produce itself, so the checks
        // can tell a field it resets from one it leaves to the caller.
        TReportProperties props;
        props.SelectAccounts = true;
        props.FromDate = QDate(2020, 1, 1);
        props.FileName = QStringLiteral("keep.csv");
        props.FilterUserName = QStringLiteral("someone");
        props.ShowBalance = true;
        props.FilterByUser = true;
        props.SearchText = QStringLiteral("words");
        // Both lists start with junk to show that GetReport replaces their content and does not
        // append to it.
        QString accountIDs = QStringLiteral("junk"), branchIDs = QStringLiteral("junk");
        ASSERT_TRUE(dmData->GetReport(100 + c.stored, props, accountIDs, branchIDs));
        EXPECT_EQ(props.Title, QStringLiteral("T%1").arg(c.stored));
        EXPECT_EQ(props.ReportType, c.type);
        EXPECT_EQ(branchIDs, QString::fromLatin1(c.branches));
        // Only the account chosen directly is listed. The accounts inside branch 1, such as 2 and
        // 4, do not appear even when the branch is expanded.
        EXPECT_EQ(accountIDs, QStringLiteral("10"));
        EXPECT_TRUE(props.IncludeDate);
        EXPECT_TRUE(props.IncludeDetails);
        EXPECT_FALSE(props.IncludeArchive);
        EXPECT_TRUE(props.DisplayZero);
        EXPECT_FALSE(props.DisplayCreditDebit);   // NULL
        // These three are switched off or emptied even though the caller had set them, and the
        // 'old words' stored in the row are not loaded either.
        EXPECT_FALSE(props.ShowBalance);
        EXPECT_FALSE(props.FilterByUser);
        EXPECT_TRUE(props.SearchText.isEmpty());
        // What a template does not store stays as the caller gave it.
        EXPECT_TRUE(props.SelectAccounts);
        EXPECT_EQ(props.FromDate, QDate(2020, 1, 1));
        EXPECT_EQ(props.FileName, QStringLiteral("keep.csv"));
        EXPECT_EQ(props.FilterUserName, QStringLiteral("someone"));
    }
}

// Pins down how flags are read and the two different meanings of a false answer: a template
// without accounts still fills the description, while an unknown id touches nothing.
TEST_F(ReportTemplatesTest, GetReportOnlyOneIsOnAndMissingOrEmptyTemplatesAnswerFalse)
{
    // IncludeDate 2 and IncludeDetails NULL count as off.
    addTemplate(conn, 1, QStringLiteral("two"), OwnGroup, 1, 2, nullInt(), 1, 0, 1, {4});
    // No account list is passed, so the template has no ReportAccounts rows. Its stored type 6
    // must still arrive as 5.
    addTemplate(conn, 2, QStringLiteral("no accounts"), OwnGroup, 6);
    conn->transaction()->commit();
    dmData->Commit();   // a fresh snapshot sees the fixture

    TReportProperties props;
    QString accountIDs, branchIDs;
    ASSERT_TRUE(dmData->GetReport(1, props, accountIDs, branchIDs));
    EXPECT_FALSE(props.IncludeDate);
    EXPECT_FALSE(props.IncludeDetails);
    EXPECT_TRUE(props.DisplayCreditDebit);
    EXPECT_EQ(accountIDs, QStringLiteral("4"));
    // Account 4 is not a branch, so the branch list stays empty while the account list holds it.
    EXPECT_EQ(branchIDs, QString());
    // A fresh description runs on today, with every option off.
    EXPECT_EQ(TReportProperties().FromDate, QDate::currentDate());
    EXPECT_FALSE(TReportProperties().IncludeDate);

    // Without accounts: False, but the description is filled.
    TReportProperties empty;
    // Preset so that the empty result below proves the list is cleared even when the answer is
    // false.
    accountIDs = QStringLiteral("junk");
    EXPECT_FALSE(dmData->GetReport(2, empty, accountIDs, branchIDs));
    EXPECT_EQ(empty.Title, QStringLiteral("no accounts"));
    EXPECT_EQ(empty.ReportType, 5);
    EXPECT_EQ(accountIDs, QString());

    // No such template: False and nothing touched.
    TReportProperties none;
    // With an unknown id the outputs keep the caller's values. A caller therefore cannot tell from
    // false alone whether the description was filled.
    none.Title = QStringLiteral("unchanged");
    accountIDs = QStringLiteral("kept");
    EXPECT_FALSE(dmData->GetReport(999, none, accountIDs, branchIDs));
    EXPECT_EQ(none.Title, QStringLiteral("unchanged"));
    EXPECT_EQ(accountIDs, QStringLiteral("kept"));

    // Stored 1 to 8 map to 0 to 7, and the values outside that range tried here (0, 9 and -3) fall
    // back to 0. An unusable type thus reads the same as stored type 1.
    for (auto [stored, type] : std::initializer_list<std::pair<int, int>>{{1, 0}, {8, 7}, {0, 0}, {9, 0}, {-3, 0}})
        EXPECT_EQ(TdmData::IntToReportType(stored), type) << stored;
}

// ---- The parameters dialog ----

TEST_F(ReportTemplatesTest, DialogTypeSetsTheTitleAndBoxesShowTheirControls)
{
    // Shown without a modal loop, so the test can act on it directly. The window has to be on
    // screen because isVisible answers false for a child of a hidden window.
    sel()->show();
    EXPECT_EQ(sel()->edReportTitle->text(), QStringLiteral("تقرير يومية"));
    chooseType(sel()->cbType, 3);
    EXPECT_EQ(sel()->edReportTitle->text(), QStringLiteral("تقرير قيود"));
    chooseType(sel()->cbType, 1);
    EXPECT_EQ(sel()->edReportTitle->text(), QStringLiteral("تقرير تجميعي للحسابات"));
    // A typed title stays; setting the type from the program changes no title.
    sel()->edReportTitle->setText(QStringLiteral("mine"));
    // No activated signal is sent here, unlike in chooseType, so the typed title must survive.
    sel()->cbType->setCurrentIndex(0);
    EXPECT_EQ(sel()->edReportTitle->text(), QStringLiteral("mine"));

    EXPECT_FALSE(sel()->lbAccounts->isVisible());
    EXPECT_FALSE(sel()->bbBrowse->isVisible());
    sel()->cxAccount->click();
    EXPECT_TRUE(sel()->lbAccounts->isVisible());
    EXPECT_TRUE(sel()->bbRemove->isVisible());
    EXPECT_TRUE(sel()->deFromDate->isVisible());
    // The date box starts ticked, as the visible date field above shows, so this click switches it
    // off and hides the date controls.
    sel()->cxDate->click();
    EXPECT_FALSE(sel()->deFromDate->isVisible());
    EXPECT_FALSE(sel()->laToDate->isVisible());
    sel()->hide();
}

// Runs the dialog once for each type with the same two accounts, then checks the single-account
// caption and the removal of a line. The same form object serves every run, so what one run leaves
// in its controls carries over to the next.
TEST_F(ReportTemplatesTest, DialogGivesAccountsAndBranchesForEveryType)
{
    ScopedScriptedPrompts prompts;
    // Given without an extension; the dialog is expected to add .csv itself.
    const QString file = db->folder() + QStringLiteral("/ledger");
    // Branch 1 (with branches 3, 7 and 5 below it) and account 10, picked once;
    // the list keeps its lines from run to run.
    for (int type = 0; type <= 7; ++type) {
        SCOPED_TRACE(type);
        // Only type 7 asks for a file name, so the answer is queued for that run alone. The
        // allAnswersUsed check after the loop confirms that it was asked for.
        if (type == 7)
            prompts->answerSaveFile(file);
        // Capturing by reference works because the callback runs inside Execute, while this
        // iteration is still on the stack.
        whenShown([&, type] {
            // Only the first run clicks the account box. click() toggles, so clicking again in a
            // later run would untick it and the report would cover all accounts.
            if (type == 0) {
                sel()->cxAccount->click();
                pick(sel()->bbBrowse, 1);
                pick(sel()->bbBrowse, 10);
            }
            sel()->cbType->setCurrentIndex(type);
            QTest::mouseClick(sel()->bbSelect, Qt::LeftButton);
        });
        TReportProperties props;
        ASSERT_TRUE(sel()->Execute(props, true));
        EXPECT_EQ(lines(sel()->lbAccounts),
                  (QStringList{QStringLiteral("[1] Assets"), QStringLiteral("[21] Loan")}));
        // The ids run parallel to the lines of the list box: entry n of AccountIDList belongs to
        // line n. Adding and removing must keep the two in step.
        EXPECT_EQ(sel()->AccountIDList, (QStringList{QStringLiteral("1"), QStringLiteral("10")}));
        EXPECT_EQ(props.ReportType, type);
        EXPECT_EQ(sel()->ReportType, type);
        EXPECT_TRUE(props.SelectAccounts);
        EXPECT_FALSE(props.AllAccounts);
        EXPECT_EQ(sel()->AccountIDs, QStringLiteral("10"));
        // The same expansion rule as in GetReport: types 2 and 4 get the chosen branch only, the
        // others its sub-branches too.
        EXPECT_EQ(sel()->BranchIDs, type == 2 || type == 4 ? QStringLiteral("1") : QStringLiteral("1,3,7,5"));
        EXPECT_EQ(sel()->AccountsCaption, QString());   // two accounts
        if (type == 7) {
            EXPECT_EQ(props.FileName, file + QStringLiteral(".csv"));
        }
    }
    EXPECT_TRUE(prompts->allAnswersUsed());

    // One account: its caption; a branch with sub-branches for the first-level summary stands alone.
    sel()->AddAccount(3);
    EXPECT_EQ(lines(sel()->lbAccounts), QStringList{QStringLiteral("[12] Banks")});
    whenShown([&] {
        sel()->cbType->setCurrentIndex(4);
        QTest::mouseClick(sel()->bbSelect, Qt::LeftButton);
    });
    TReportProperties props;
    ASSERT_TRUE(sel()->Execute(props, true));
    EXPECT_EQ(sel()->AccountsCaption, QStringLiteral("[12] Banks"));
    // Branch 5 lies under 3, so an expanding type would add it. Type 4 does not expand.
    EXPECT_EQ(sel()->BranchIDs, QStringLiteral("3"));
    EXPECT_EQ(sel()->AccountIDs, QString());
    // The file of the last choice travels with every type.
    EXPECT_EQ(props.FileName, file + QStringLiteral(".csv"));

    // Remove takes the selected line out of both lists.
    sel()->AddAccount(10);
    // The list again holds just one line, as AddAccount(10) has replaced Banks. Removing row 0
    // must therefore empty both lists.
    sel()->show();
    sel()->lbAccounts->setCurrentRow(0);
    QTest::mouseClick(sel()->bbRemove, Qt::LeftButton);
    EXPECT_EQ(sel()->lbAccounts->count(), 0);
    EXPECT_TRUE(sel()->AccountIDList.isEmpty());
    sel()->hide();
}

// Four runs of the dialog in sequence: an accepted one, one with two refusals and then a cancel,
// and one without an account. The later runs set the controls they depend on, since the form keeps
// its state.
TEST_F(ReportTemplatesTest, DialogFillsTheOptionsAndRefusesWhatCannotRun)
{
    ScopedScriptedPrompts prompts;
    // All accounts, with the options and dates of the dialog.
    whenShown([&] {
        sel()->deFromDate->SetDate(QDate(2024, 3, 1));
        sel()->deToDate->SetDate(QDate(2024, 3, 31));
        sel()->cxIncludeDetails->setChecked(false);
        sel()->cxBalance->setChecked(true);
        sel()->edReportTitle->setText(QStringLiteral("march"));
        QTest::mouseClick(sel()->bbSelect, Qt::LeftButton);
    });
    TReportProperties props;
    props.DisplayZero = true;   // not the dialog's field
    ASSERT_TRUE(sel()->Execute(props, true));
    EXPECT_EQ(props.Title, QStringLiteral("march"));
    // The account box was never ticked, so the report covers all accounts and both id lists stay
    // empty.
    EXPECT_FALSE(props.SelectAccounts);
    EXPECT_TRUE(props.AllAccounts);
    EXPECT_TRUE(props.IncludeDate);
    EXPECT_FALSE(props.IncludeDetails);
    EXPECT_TRUE(props.IncludeArchive);
    EXPECT_TRUE(props.ShowBalance);
    EXPECT_TRUE(props.DisplayZero);
    EXPECT_EQ(props.FromDate, QDate(2024, 3, 1));
    EXPECT_EQ(props.ToDate, QDate(2024, 3, 31));
    EXPECT_EQ(sel()->AccountIDs, QString());
    EXPECT_EQ(sel()->BranchIDs, QString());

    // Daily balances without dates: the message and the dialog stays open; a
    // cancelled file dialog keeps it open too; cancel leaves the description.
    bool stayedOpen = false, stayedOpenAfterFile = false;
    prompts->answerSaveFile(QString());
    // One callback makes all the attempts while the dialog is open. Type 5 is refused because the
    // dates are off. Type 7 gets past that check and reaches the file dialog, which is why just
    // one message is expected below.
    whenShown([&] {
        sel()->cxDate->setChecked(false);
        sel()->cbType->setCurrentIndex(5);
        QTest::mouseClick(sel()->bbSelect, Qt::LeftButton);
        // Visibility is stored in locals because the dialog is closed by the time Execute returns
        // and the checks run.
        stayedOpen = sel()->isVisible();
        sel()->cbType->setCurrentIndex(7);
        QTest::mouseClick(sel()->bbSelect, Qt::LeftButton);
        stayedOpenAfterFile = sel()->isVisible();
        QTest::mouseClick(sel()->bbCancel, Qt::LeftButton);
    });
    TReportProperties cancelled;
    cancelled.Title = QStringLiteral("before");
    cancelled.FilterByUser = true;
    EXPECT_FALSE(sel()->Execute(cancelled, true));
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(stayedOpenAfterFile);
    ASSERT_EQ(prompts->messages().size(), 1u);
    EXPECT_EQ(prompts->messages()[0].text, DateRequired);
    EXPECT_EQ(cancelled.Title, QStringLiteral("before"));
    // FilterByUser is reset even on a cancelled run, while the title stays. A caller that needs
    // its old value has to keep it.
    EXPECT_FALSE(cancelled.FilterByUser);
    EXPECT_TRUE(prompts->allAnswersUsed());

    // Accounts asked for but none chosen: the message after the dialog, and no run.
    prompts->clear();
    whenShown([&] {
        // Type 7 was the last one set. Type 0 asks for no file and works without dates, so the
        // missing account is the only obstacle left.
        sel()->cbType->setCurrentIndex(0);
        sel()->cxAccount->setChecked(true);
        QTest::mouseClick(sel()->bbSelect, Qt::LeftButton);
    });
    TReportProperties noAccount;
    // This refusal comes after the dialog has closed, so Execute returns false; the missing date
    // above kept the dialog open instead.
    EXPECT_FALSE(sel()->Execute(noAccount, true));
    ASSERT_EQ(prompts->messages().size(), 1u);
    EXPECT_EQ(prompts->messages()[0].text, AccountRequired);
}

// ---- The template editor ----

TEST_F(ReportTemplatesTest, EditorListsOnlyTheTemplatesOfTheUsersGroups)
{
    // One template for each group, the foreign one in the middle. Account 11 in the first template
    // is the disabled one.
    addTemplate(conn, 1, QStringLiteral("own"), OwnGroup, 1, 1, 1, 1, 0, 0, {2, 11});
    addTemplate(conn, 2, QStringLiteral("foreign"), ForeignGroup, 1, 1, 1, 1, 0, 0, {2});
    addTemplate(conn, 3, QStringLiteral("second"), SecondGroup, 2, 1, 1, 1, 0, 0, {10});
    conn->transaction()->commit();
    dmData->Commit();   // a fresh snapshot sees the fixture

    fmEditReports->Open();
    fmEditReports->show();
    const DataSetModel* reports = fmEditReports->dsReports;
    ASSERT_EQ(reports->rowCount(), 2);
    EXPECT_EQ(reports->index(0, 1).data().toString(), QStringLiteral("own"));
    EXPECT_EQ(reports->index(1, 1).data().toString(), QStringLiteral("second"));
    // The current template's accounts, the disabled one with its name too.
    EXPECT_EQ(fmEditReports->laAccounts->text(), QStringLiteral("حسابات التقرير: own"));
    const DataSetModel* accounts = fmEditReports->dsReportAccounts;
    ASSERT_EQ(accounts->rowCount(), 2);
    // The names are sorted before comparing, because the order of the account rows is not part of
    // what is tested.
    QStringList names{accounts->index(0, 1).data().toString(), accounts->index(1, 1).data().toString()};
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Cash"), QStringLiteral("Old")}));

    // Moving to the next template reloads its accounts.
    fmEditReports->sqReports->next();
    EXPECT_EQ(fmEditReports->laAccounts->text(), QStringLiteral("حسابات التقرير: second"));
    ASSERT_EQ(accounts->rowCount(), 1);
    EXPECT_EQ(accounts->index(0, 2).data().toInt(), 10);

    // Closing closes the data sets.
    QTest::mouseClick(fmEditReports->BitBtn3, Qt::LeftButton);
    EXPECT_FALSE(fmEditReports->sqReports->isOpen());
    // Closing the editor must leave dmData's account query closed as well, not just the editor's
    // own query.
    EXPECT_FALSE(dmData->sqAccounts->isOpen());
}

// Follows one template through its whole life: added by the dialog, edited in place, kept after a
// "no" and deleted after a "yes". Each step starts from the rows the previous one committed, so
// the order matters.
TEST_F(ReportTemplatesTest, EditorAddsEditsAndDeletesATemplateWithItsAccounts)
{
    ScopedScriptedPrompts prompts;
    fmEditReports->Open();
    fmEditReports->show();
    TfmAddReportTemplate* dlg = fmAddReportTemplate;
    // Nothing to edit or delete yet.
    EXPECT_FALSE(fmEditReports->bbEdit->isEnabled());
    // bbAddTemplate1 is the delete button despite its name, as its use further down shows.
    EXPECT_FALSE(fmEditReports->bbAddTemplate1->isEnabled());

    // Add: daily balances, always with dates; the same account twice is refused.
    whenShown([&] {
        // One dialog serves both adding and editing; its title and the text of bbAdd tell the two
        // modes apart.
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("إضافة قالب تقرير"));
        EXPECT_EQ(dlg->bbAdd->text(), QStringLiteral("إضافة"));
        EXPECT_EQ(dlg->cbGroups->count(), 2);
        EXPECT_EQ(dlg->cbGroups->currentIndex(), -1);   // two groups: none chosen
        EXPECT_TRUE(dlg->cxIncludeArchive->isChecked());
        EXPECT_FALSE(dlg->cxSelectDate->isChecked());
        // Each pick opens the account picker above the dialog and waits for it. The third repeats
        // account 1, which brings the message and leaves the list at two lines.
        pick(dlg->bbInsert, 1);
        pick(dlg->bbInsert, 4);
        pick(dlg->bbInsert, 1);
        EXPECT_EQ(prompts->lastText(), AlreadyChosen + QStringLiteral("[1] Assets"));
        EXPECT_EQ(lines(dlg->lbAccounts), (QStringList{QStringLiteral("[1] Assets"), QStringLiteral("[121] Bank A")}));
        dlg->edReportName->setText(QStringLiteral("daily"));
        dlg->cbReportType->setCurrentIndex(5);
        dlg->cxDebitCredit->setChecked(true);
        // No group yet: refused, the dialog stays.
        QTest::mouseClick(dlg->bbAdd, Qt::LeftButton);
        EXPECT_EQ(prompts->lastText(), Incomplete);
        EXPECT_TRUE(dlg->isVisible());
        // Entry 1 is the second of the clerk's two groups, id 20, as the stored row below
        // confirms.
        dlg->cbGroups->setCurrentIndex(1);
        QTest::mouseClick(dlg->bbAdd, Qt::LeftButton);
    });
    QTest::mouseClick(fmEditReports->bbAddTemplate, Qt::LeftButton);
    EXPECT_FALSE(fmErrorDlg->isVisible());
    const QStringList added = committed(QStringLiteral(
        "select ReportID, Title, IncludeDetails, IncludeDate, IncludeArchive, SearchText, GroupID, ReportType, "
        "DisplayZero, DisplayCreditDebit from Reports"));
    ASSERT_EQ(added.size(), 1);
    // The program chose the id, so it is read back from the first column and used to follow the
    // same template through the edit.
    const int id = added[0].section(QLatin1Char('|'), 0, 0).toInt();
    EXPECT_EQ(added[0].section(QLatin1Char('|'), 1), QStringLiteral("daily|1|1|1|null|20|6|0|1"));
    EXPECT_EQ(committed(QStringLiteral("select AccountID from ReportAccounts order by AccountID")),
              (QStringList{QStringLiteral("1"), QStringLiteral("4")}));
    // The editor shows the new template as its current row.
    EXPECT_EQ(fmEditReports->sqReports->field(QStringLiteral("REPORTID")).asInteger(), id);
    EXPECT_EQ(fmEditReports->dsReportAccounts->rowCount(), 2);
    EXPECT_TRUE(fmEditReports->bbEdit->isEnabled());
    EXPECT_TRUE(fmEditReports->bbAddTemplate1->isEnabled());

    // Edit: the dialog shows the stored template; one account leaves, one comes, the search words go.
    exec(conn, QStringLiteral("update Reports set SearchText = 'words'"));
    conn->transaction()->commit();
    dmData->Commit();   // a fresh snapshot sees the fixture
    fmEditReports->Open();
    whenShown([&] {
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("تعديل قالب تقرير"));
        EXPECT_EQ(dlg->bbAdd->text(), QStringLiteral("تعديل"));
        EXPECT_EQ(dlg->edReportName->text(), QStringLiteral("daily"));
        EXPECT_EQ(dlg->cbReportType->currentIndex(), 5);
        EXPECT_EQ(dlg->cbGroups->currentIndex(), 1);
        EXPECT_TRUE(dlg->cxSelectDate->isChecked());
        EXPECT_TRUE(dlg->cxDebitCredit->isChecked());
        EXPECT_FALSE(dlg->cxDisplayZero->isChecked());
        ASSERT_EQ(lines(dlg->lbAccounts), (QStringList{QStringLiteral("[1] Assets"), QStringLiteral("[121] Bank A")}));
        // Row 0 is Assets. bbInsert1 is the button that removes the selected line, so the accounts
        // go from 1 and 4 to 4 and, after the pick, 10.
        dlg->lbAccounts->setCurrentRow(0);
        QTest::mouseClick(dlg->bbInsert1, Qt::LeftButton);
        pick(dlg->bbInsert, 10);
        dlg->edReportName->setText(QStringLiteral("by accounts"));
        // Index 1 does not force dates the way daily balances do, so the unticked date box is
        // stored as 0. The type is stored as 1 plus 1, which gives 2.
        dlg->cbReportType->setCurrentIndex(1);
        dlg->cxSelectDate->setChecked(false);
        dlg->cbGroups->setCurrentIndex(0);
        QTest::mouseClick(dlg->bbAdd, Qt::LeftButton);
    });
    QTest::mouseClick(fmEditReports->bbEdit, Qt::LeftButton);
    EXPECT_EQ(committed(QStringLiteral(
                  "select Title, IncludeDate, SearchText, GroupID, ReportType from Reports")),
              QStringList{QStringLiteral("by accounts|0|null|10|2")});
    EXPECT_EQ(committed(QStringLiteral("select AccountID from ReportAccounts order by AccountID")),
              (QStringList{QStringLiteral("4"), QStringLiteral("10")}));
    // The id has not changed, so the edit updated the existing row and did not replace it with a
    // new one.
    EXPECT_EQ(fmEditReports->sqReports->field(QStringLiteral("REPORTID")).asInteger(), id);

    // Delete: "no" keeps it, "yes" removes the template and its accounts.
    prompts->answerQuestion(false);
    QTest::mouseClick(fmEditReports->bbAddTemplate1, Qt::LeftButton);
    EXPECT_EQ(prompts->recorded().back().caption, QStringLiteral("حذف تقرير"));
    EXPECT_EQ(prompts->recorded().back().text, QStringLiteral("هل تريد حذف التقرير: by accounts"));
    EXPECT_EQ(committed(QStringLiteral("select count(*) from Reports")), QStringList{QStringLiteral("1")});
    prompts->answerQuestion(true);
    QTest::mouseClick(fmEditReports->bbAddTemplate1, Qt::LeftButton);
    EXPECT_EQ(committed(QStringLiteral("select count(*) from Reports")), QStringList{QStringLiteral("0")});
    EXPECT_EQ(committed(QStringLiteral("select count(*) from ReportAccounts")), QStringList{QStringLiteral("0")});
    // With the last template gone the editor is back to its empty state, and editing and deleting
    // are disabled again.
    EXPECT_EQ(fmEditReports->dsReports->rowCount(), 0);
    EXPECT_FALSE(fmEditReports->bbEdit->isEnabled());
    EXPECT_FALSE(fmEditReports->bbAddTemplate1->isEnabled());
    EXPECT_TRUE(prompts->allAnswersUsed());
}

TEST_F(ReportTemplatesTest, EditorDropsAccountsItCannotFindAgain)
{
    // A template holding a disabled account: it shows, and leaves when the template is saved.
    addTemplate(conn, 1, QStringLiteral("old"), OwnGroup, 1, 1, 1, 1, 0, 0, {2, 11});
    conn->transaction()->commit();
    dmData->Commit();   // a fresh snapshot sees the fixture
    fmEditReports->Open();
    whenShown([&] {
        EXPECT_EQ(lines(fmAddReportTemplate->lbAccounts).size(), 2);
        EXPECT_TRUE(lines(fmAddReportTemplate->lbAccounts).contains(QStringLiteral("[22] Old")));
        // Confirming without changing anything is enough: account 11 is listed when the dialog
        // opens but is gone from the saved rows, while Cash stays.
        QTest::mouseClick(fmAddReportTemplate->bbAdd, Qt::LeftButton);
    });
    QTest::mouseClick(fmEditReports->bbEdit, Qt::LeftButton);
    EXPECT_EQ(committed(QStringLiteral("select AccountID from ReportAccounts")), QStringList{QStringLiteral("2")});
}

TEST_F(ReportTemplatesTest, AccountsTheUserMayNotSeeAreNotShownAndAnEditKeepsThem)
{
    // Liabilities is private to a group the clerk is not in; a template of
    // the clerk's group holds Cash and, added by a member, the Loan below it.
    exec(conn, QStringLiteral("update Accounts set IsPrivate = 1, GroupID = :G where AccountID = 9"),
         {{QStringLiteral("G"), ForeignGroup}});
    // Account 10 is not private itself. It is hidden from the clerk because its parent, account 9,
    // belongs to group 30.
    addTemplate(conn, 1, QStringLiteral("mixed"), OwnGroup, 1, 1, 1, 1, 0, 0, {2, 10});
    conn->transaction()->commit();
    dmData->Commit();   // a fresh snapshot sees the fixture

    fmEditReports->Open();
    const DataSetModel* accounts = fmEditReports->dsReportAccounts;
    ASSERT_EQ(accounts->rowCount(), 2);
    QStringList names{accounts->index(0, 1).data().toString(), accounts->index(1, 1).data().toString()};
    names.sort();
    // The hidden account still counts as a row in the editor's grid, but its name comes back
    // empty.
    EXPECT_EQ(names, (QStringList{QString(), QStringLiteral("Cash")}));

    whenShown([&] {
        EXPECT_EQ(lines(fmAddReportTemplate->lbAccounts), QStringList{QStringLiteral("[11] Cash")});
        QTest::mouseClick(fmAddReportTemplate->bbAdd, Qt::LeftButton);
    });
    QTest::mouseClick(fmEditReports->bbEdit, Qt::LeftButton);
    EXPECT_FALSE(fmErrorDlg->isVisible());
    // The dialog never listed account 10, so the save must not take its absence for a removal.
    // This differs from the disabled account in the test above, which is listed and then dropped.
    EXPECT_EQ(committed(QStringLiteral("select AccountID from ReportAccounts order by AccountID")),
              (QStringList{QStringLiteral("2"), QStringLiteral("10")}));
}

// Uses a trigger to make the database refuse one account partway through a save, once for a new
// template and once for an edit, and checks that each save is all or nothing.
TEST_F(ReportTemplatesTest, AFailedSaveLeavesNothingAndShowsTheError)
{
    // The database refuses the account 10 of any template.
    exec(conn, QStringLiteral("create exception NO_LOAN 'no loan in templates'"));
    // The exception is committed before the trigger that names it is created, and the trigger
    // before any row that should meet it.
    conn->transaction()->commit();
    exec(conn, QStringLiteral("create trigger REPORTACCOUNTS_NOLOAN for ReportAccounts before insert as "
                              "begin if (new.AccountID = 10) then exception NO_LOAN; end"));
    conn->transaction()->commit();
    addTemplate(conn, 900, QStringLiteral("kept"), OwnGroup, 1, 1, 1, 1, 0, 0, {2, 4});
    conn->transaction()->commit();
    dmData->Commit();   // a fresh snapshot sees the fixture
    // The left join also returns a template that has no accounts, so a leftover Reports row would
    // show up in the comparison.
    const QStringList before = committed(QStringLiteral(
        "select r.Title, r.ReportType, r.SearchText, ra.AccountID from Reports r "
        "left join ReportAccounts ra on ra.ReportID = r.ReportID order by ra.AccountID"));

    ScopedScriptedPrompts prompts;
    fmEditReports->Open();
    fmEditReports->show();
    TfmAddReportTemplate* dlg = fmAddReportTemplate;

    // A new template whose second account fails: neither the row nor its first account stays.
    whenShown([&] {
        // Account 2 is picked first and would be accepted, and only 10 raises the exception. The
        // failure thus comes after some rows have been written, which only a rollback can undo.
        pick(dlg->bbInsert, 2);
        pick(dlg->bbInsert, 10);
        dlg->edReportName->setText(QStringLiteral("broken"));
        dlg->cbGroups->setCurrentIndex(0);
        QTest::mouseClick(dlg->bbAdd, Qt::LeftButton);
    });
    QTest::mouseClick(fmEditReports->bbAddTemplate, Qt::LeftButton);
    EXPECT_TRUE(fmErrorDlg->isVisible());
    EXPECT_TRUE(fmErrorDlg->meDetail->toPlainText().contains(QStringLiteral("NO_LOAN")))
        << fmErrorDlg->meDetail->toPlainText().toStdString();
    fmErrorDlg->close();
    EXPECT_EQ(fmEditReports->dsReports->rowCount(), 1);   // reopened after the rollback
    // Nothing of it stays, even after another module commits.
    dmData->Commit();
    EXPECT_EQ(committed(QStringLiteral(
                  "select r.Title, r.ReportType, r.SearchText, ra.AccountID from Reports r "
                  "left join ReportAccounts ra on ra.ReportID = r.ReportID order by ra.AccountID")),
              before);

    // An edit that fails keeps the template and its accounts as they were.
    fmEditReports->Open();
    whenShown([&] {
        // Account 10 joins the accounts 2 and 4 already in the template, and the title changes
        // too, so both the row and its account list have something to lose.
        pick(dlg->bbInsert, 10);
        dlg->edReportName->setText(QStringLiteral("renamed"));
        QTest::mouseClick(dlg->bbAdd, Qt::LeftButton);
    });
    QTest::mouseClick(fmEditReports->bbEdit, Qt::LeftButton);
    EXPECT_TRUE(fmErrorDlg->isVisible());
    fmErrorDlg->close();
    // The editor must show the stored title again, not the rejected one.
    EXPECT_EQ(fmEditReports->sqReports->field(QStringLiteral("TITLE")).asString(), QStringLiteral("kept"));
    dmData->Commit();
    EXPECT_EQ(committed(QStringLiteral(
                  "select r.Title, r.ReportType, r.SearchText, ra.AccountID from Reports r "
                  "left join ReportAccounts ra on ra.ReportID = r.ReportID order by ra.AccountID")),
              before);
}

// Takes the right away at two moments, before the button is clicked and while the dialog is open.
// The program therefore has to check it both when the action starts and when the dialog is
// confirmed.
TEST_F(ReportTemplatesTest, AUserWhoLostTheAdministratorsRightChangesNoTemplate)
{
    // Each writer of the editor, with the right lost while the editor is open
    // (its dialog must not open) or while its dialog is open (nothing may be
    // written when it is confirmed).
    struct Case { const char* name; QPushButton* TfmEditReports::*button; bool inDialog; };
    // A member pointer names the button, so the table does not depend on a particular form object.
    // Deleting has a single entry because it does not open the template dialog. The name serves
    // only to label a failure.
    const Case cases[] = {
        {"add", &TfmEditReports::bbAddTemplate, false},
        {"add", &TfmEditReports::bbAddTemplate, true},
        {"edit", &TfmEditReports::bbEdit, false},
        {"edit", &TfmEditReports::bbEdit, true},
        {"delete", &TfmEditReports::bbAddTemplate1, false},
    };
    addTemplate(conn, 1, QStringLiteral("kept"), OwnGroup, 1, 1, 1, 1, 0, 0, {2, 4});
    conn->transaction()->commit();
    dmData->Commit();
    const QString everything = QStringLiteral(
        "select r.ReportID, r.Title, r.GroupID, r.ReportType, ra.AccountID from Reports r "
        "left join ReportAccounts ra on ra.ReportID = r.ReportID order by r.ReportID, ra.AccountID");
    const QStringList before = committed(everything);
    // Changing the role's row is not enough, because the running program keeps the rights it has
    // loaded. LoadRights makes Security read them again while the editor stays open.
    auto setRights = [this](const char* functions) {
        exec(conn, QStringLiteral("update Roles set Functions = :F where RoleName = 'reprole'"),
             {{QStringLiteral("F"), QString::fromLatin1(functions)}});
        conn->transaction()->commit();
        FbQuery fresh(conn);
        fmMain->Security->LoadRights(&fresh);
    };
    ScopedScriptedPrompts prompts;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.inDialog ? " (in the dialog)" : " (before the dialog)"));
        // The previous case ended without the right, so it is given back before the editor is
        // opened for the next one.
        setRights("accadm");
        ASSERT_TRUE(fmMain->Security->IsAccAdm());
        dmData->Commit();
        fmEditReports->Open();
        // Cleared so that the message checked at the end must come from this case.
        prompts->clear();
        bool dialogShown = false;
        whenShown([&] {
            TfmAddReportTemplate* dlg = fmAddReportTemplate;
            // When the right is lost beforehand the dialog never opens, and this callback runs in
            // some later event loop. It must then do nothing.
            if (!dlg->isVisible())
                return;
            dialogShown = true;
            if (c.inDialog)
                setRights("acc");
            dlg->edReportName->setText(QStringLiteral("changed"));
            dlg->cbGroups->setCurrentIndex(1);
            // A new template starts without accounts. With a name, a group and an account filled
            // in, the incomplete-template message cannot be the reason for the refusal.
            if (dlg->lbAccounts->count() == 0)
                pick(dlg->bbInsert, 10);
            QTest::mouseClick(dlg->bbAdd, Qt::LeftButton);
        });
        if (!c.inDialog)
            setRights("acc");
        QTest::mouseClick(fmEditReports->*c.button, Qt::LeftButton);
        // Runs the callback now if no dialog loop did. It holds references to dialogShown and c,
        // so it must not stay pending beyond this iteration.
        QCoreApplication::processEvents();
        EXPECT_EQ(prompts->lastText(), QStringLiteral("ليس لديك صلاحية للقيام بهذه العملية"));
        // Confirms the moment of the refusal: the dialog appears only in the cases that lose the
        // right inside it.
        EXPECT_EQ(dialogShown, c.inDialog);
        EXPECT_EQ(committed(everything), before);
    }
}
