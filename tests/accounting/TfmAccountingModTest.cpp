// The accounting module window on a real database, driven offscreen: the
// group, template and report bars with their positions, what the rights
// show, the requests page, the journal it hosts, closing, the main window's
// button and the usage report of its creation.

#include "TfmAccountingMod.h"

#include "AppPaths.h"
#include "AppTest.h"
#include "FbConnection.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "Formatting.h"
#include "LocalHttpServer.h"
#include "PostingOptions.h"
#include "ScriptedPrompts.h"
#include "TActivityThread.h"
#include "TRequest.h"
#include "TdmData.h"
#include "TestDatabase.h"
#include "TfmAccountsTree.h"
#include "TfmAddTrans.h"
#include "TfmConfig.h"
#include "TfmDateDialog.h"
#include "TfmEditGroups.h"
#include "TfmEditReports.h"
#include "TfmGeneralReport.h"
#include "TfmSelectGeneralReport.h"
#include "TfmErrorDlg.h"
#include "TfmMain.h"
#include "TfmTransactions.h"
#include "THejriDatePicker.h"
#include "UsageReport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>
#include <QCoreApplication>
#include <QFrame>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVariantMap>

#include <vector>

namespace {

// The same number is written out in the SQL of SetUp and addRequest, so changing it here alone
// would log in a user who has no groups and no requests.
constexpr int ClerkID = 500;

using testdb::exec;

// The result follows the order of the list the window keeps, not the place on the screen, so
// comparing it with a list of titles also checks the order of the buttons.
QStringList captions(const QList<QToolButton*>& buttons)
{
    QStringList list;
    for (QToolButton* b : buttons)
        list.append(b->text());
    return list;
}

// Points are relative to the parent widget of each button, in list order. Together with captions()
// this ties a title to its place: index 4 in both lists is the same button.
QList<QPoint> positions(const QList<QToolButton*>& buttons)
{
    QList<QPoint> list;
    for (QToolButton* b : buttons)
        list.append(b->pos());
    return list;
}

// The clerk (500) belongs to groups 10, 20 and 30 (only 10 allows postings);
// accounts [11] Cash and [12] Bank under the branch [1]. Group 10 has five entry
// templates and four report templates, group 30 two entry templates and one
// report template; group 40 (not the clerk's) has one of each.
class TfmAccountingModTest : public AppTest
{
protected:
    // The order matters: the rows are written and committed first, then the program's data
    // connection is opened, and the dialogs that the module opens through global pointers are
    // created last.
    void SetUp() override
    {
        DbTest::SetUp();
        usePrivatePaths();
        // The clerk's groups are inserted as 30, 10, 20 while the tests expect 10, 20, 30, so a
        // bar that merely followed insertion would fail. User 501 gets no UserGroups row.
        // Bracketed account numbers are codes, not IDs: [11] Cash is AccountID 1, [12] Bank is 2
        // and their parent [1] is 9.
        execAll({
            "insert into Groups (GroupID, GroupName, EntryAllowed) values (10, 'Cashiers', 1)",
            "insert into Groups (GroupID, GroupName, EntryAllowed) values (20, 'Stores', 0)",
            "insert into Groups (GroupID, GroupName, EntryAllowed) values (30, 'Branch', 0)",
            "insert into Groups (GroupID, GroupName, EntryAllowed) values (40, 'Others', 1)",
            "insert into Users (UserID, Login, FullName, Role) values (500, 'Clerk', 'The clerk', 'modrole')",
            "insert into Users (UserID, Login, FullName, Role) values (501, 'Lonely', 'No group', 'modrole')",
            "insert into UserGroups (UserID, GroupID) values (500, 30)",
            "insert into UserGroups (UserID, GroupID) values (500, 10)",
            "insert into UserGroups (UserID, GroupID) values (500, 20)",
            "insert into Roles (RoleName, Functions) values ('modrole', 'accadm')",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (9, 0, 'Assets', 1, '1', 2)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (1, 9, 'Cash', 1, '11', 1)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (2, 9, 'Bank', 1, '12', 1)",
        });
        int formID = 0;
        // Each element is the group of the next template, so IDs 1 to 5 go to group 10, 6 and 7 to
        // group 30 and 8 to group 40. Odd IDs get EntryType 1 and even ones 2, which gives group
        // 10 both types. The titles carry the ID, so "form 6" in a bar identifies the row.
        for (int group : {10, 10, 10, 10, 10, 30, 30, 40}) {
            ++formID;
            exec(conn, QStringLiteral("insert into EntryForms (FormID, Title, GroupID, EntryType) "
                                      "values (:ID, :T, :G, :E)"),
                 {{QStringLiteral("ID"), formID},
                  {QStringLiteral("T"), QStringLiteral("form %1").arg(formID)},
                  {QStringLiteral("G"), group},
                  {QStringLiteral("E"), formID % 2 ? 1 : 2}});
        }
        int reportID = 0;
        // The same scheme as for the entry templates: reports 1 to 4 belong to group 10, report 5
        // to group 30 and report 6 to group 40. They start as type 1; a test that needs another
        // type updates the row before it opens the window.
        for (int group : {10, 10, 10, 10, 30, 40}) {
            ++reportID;
            exec(conn, QStringLiteral("insert into Reports (ReportID, Title, GroupID, ReportType) "
                                      "values (:ID, :T, :G, 1)"),
                 {{QStringLiteral("ID"), reportID},
                  {QStringLiteral("T"), QStringLiteral("report %1").arg(reportID)},
                  {QStringLiteral("G"), group}});
        }
        // Besides opening the entries this ends with a commit on conn, after the inserts above and
        // before the program connects.
        setConfig(-1);

        connectData();
        createSettingsWindows();
        // The long-lived windows the module opens.
        fmAccountsTree = new TfmAccountsTree();
        fmAddTrans = new TfmAddTrans();
        fmEditGroups = new TfmEditGroups();
        fmDateDialog = new TfmDateDialog();
        fmEditReports = new TfmEditReports();
        fmSelectGeneralReport = new TfmSelectGeneralReport();
    }

    // The module window goes first because it uses the dialogs; these follow in the reverse order
    // of their creation.
    void TearDown() override
    {
        // This is null when a test closed the window itself or never called open(), and deleting a
        // null pointer does nothing.
        delete window;
        delete fmGeneralReport;
        // The pointer is global and outlives the test. Later tests take a null value as proof that
        // no report was run, so it must not keep the address of a deleted window.
        fmGeneralReport = nullptr;
        delete fmSelectGeneralReport;
        delete fmEditReports;
        delete fmDateDialog;
        delete fmEditGroups;
        delete fmAddTrans;
        delete fmAccountsTree;
        AppTest::TearDown();
    }

    // Config.Enabled: -1 open for entries, anything else locked.
    void setConfig(int enabled)
    {
        exec(conn, QStringLiteral("delete from Config"));
        exec(conn, QStringLiteral("insert into Config (ID, Title, Unit, UnitName, Enabled, ParamList) "
                                  "values (1, 'Org', 'JD', 'Dinar', :E, "
                                  "'PurchaseAccountID=0,TaxAccountID=0,\"NumName=رقم السند\"')"),
             {{QStringLiteral("E"), enabled}});
        conn->transaction()->commit();
    }

    // Changes the role shared by both users and commits. The test of the rights logs in again and
    // opens a new window after this call, and a new test should keep that order.
    void setRights(const QString& functions)
    {
        exec(conn, QStringLiteral("update Roles set Functions = :F where RoleName = 'modrole'"),
             {{QStringLiteral("F"), functions}});
        conn->transaction()->commit();
    }

    void login(int userID = ClerkID, const QString& name = QStringLiteral("Clerk"))
    {
        loginAs(userID, name, QStringLiteral("modrole"));
    }

    // Deletes the window of an earlier call before building the next, so a pointer returned before
    // is dangling afterwards and has to be assigned anew. The size is set before showing, and the
    // events are processed so that the layout has settled when a test reads positions or
    // visibility.
    TfmAccountingMod* open()
    {
        delete window;
        window = new TfmAccountingMod();
        window->resize(1200, 700);
        window->show();
        QCoreApplication::processEvents();
        return window;
    }

    // Leaves the row uncommitted, so that a caller can add several and commit once; the window is
    // opened or searched after that commit. The tests use state 0 for a pending request and 1 for
    // an executed one. The fixed time is repeated in the expected row of the requests test.
    void addRequest(int id, int state, const QString& title = QStringLiteral("req"), double value = 10)
    {
        exec(conn,
             QStringLiteral("insert into TransRequests (RequestID, StateID, RequestTime, Title, TransValue, UserID) "
                            "values (:ID, :S, :T, :Title, :V, 500)"),
             {{QStringLiteral("ID"), id},
              {QStringLiteral("S"), state},
              {QStringLiteral("T"), QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9))},
              {QStringLiteral("Title"), title},
              {QStringLiteral("V"), value}});
    }

    // A guarded pointer, because closing the module destroys it without the fixture's help; it
    // then turns null, which the closing test checks and which keeps open() and TearDown from
    // deleting twice.
    QPointer<TfmAccountingMod> window;
    ScopedScriptedPrompts prompts;
};

} // namespace

TEST_F(TfmAccountingModTest, GroupBarShowsTheUsersGroupsAndAClickMakesAnotherCurrent)
{
    login();
    TfmAccountingMod* w = open();

    // An assertion rather than an expectation, since the clicks below index this list and would be
    // out of range if a button were missing.
    ASSERT_EQ(w->GroupButtons.size(), 3);
    EXPECT_EQ(captions(w->GroupButtons), (QStringList{"Cashiers", "Stores", "Branch"}));
    EXPECT_EQ(w->CurrentGroupID, 10);
    // The bar hangs on the right edge of the panel, so the expected x is derived from the actual
    // width, while the rows start at 50 and stand 50 apart.
    const int left = w->paEntry->width() - 155;
    EXPECT_EQ(positions(w->GroupButtons), (QList<QPoint>{{left, 50}, {left, 100}, {left, 150}}));
    EXPECT_EQ(captions(w->TemplateButtons), (QStringList{"form 1", "form 2", "form 3", "form 4", "form 5"}));
    EXPECT_TRUE(w->ReportButtons.isEmpty());   // the report toggle is up at start
    // Collects weight and size together, since the current group is marked by both: bold 12
    // against plain 10. Comparing the whole list also proves that the previously current button
    // was set back.
    auto boldness = [w] {
        std::vector<std::pair<bool, int>> list;
        for (QToolButton* b : w->GroupButtons)
            list.push_back({b->font().bold(), b->font().pointSize()});
        return list;
    };
    using Fonts = std::vector<std::pair<bool, int>>;
    EXPECT_EQ(boldness(), (Fonts{{true, 12}, {false, 10}, {false, 10}}));

    w->GroupButtons.at(2)->click();
    EXPECT_EQ(w->CurrentGroupID, 30);
    EXPECT_EQ(captions(w->TemplateButtons), (QStringList{"form 6", "form 7"}));
    EXPECT_EQ(boldness(), (Fonts{{false, 10}, {false, 10}, {true, 12}}));

    // The report bar follows the same group.
    w->sbReports->click();
    EXPECT_TRUE(w->TemplateButtons.isEmpty());
    EXPECT_EQ(captions(w->ReportButtons), (QStringList{"report 5"}));
    // Changing the group while the report toggle is down must refill the report bar and leave the
    // template bar empty.
    w->GroupButtons.at(0)->click();
    EXPECT_EQ(captions(w->ReportButtons), (QStringList{"report 1", "report 2", "report 3", "report 4"}));
    EXPECT_TRUE(w->TemplateButtons.isEmpty());
    // The titles were built from the IDs, so dropping the seven characters of "report " leaves the
    // ReportID: "report 3" gives 3, which the button must carry in its Tag property.
    for (QToolButton* b : w->ReportButtons)
        EXPECT_EQ(b->property("Tag").toInt(), b->text().mid(7).toInt());
}

// A bar button whose window is not part of the program yet is disabled: every
// entry template (their editors come later) and a report template of a type
// other than the ledger statement and the ledger file.
TEST_F(TfmAccountingModTest, BarButtonsAreEnabledOnlyForWhatTheProgramCanRun)
{
    // With this and the next update the four templates of group 10 have the types 1, 2, 8 and 1.
    exec(conn, QStringLiteral("update Reports set ReportType = 2 where ReportID = 2"));   // summary by accounts
    exec(conn, QStringLiteral("update Reports set ReportType = 8 where ReportID = 3"));   // ledger file
    conn->transaction()->commit();
    login();
    TfmAccountingMod* w = open();
    // Templates of the double-entry and the multi-line editor.
    ASSERT_EQ(w->TemplateButtons.size(), 5);
    for (QToolButton* b : w->TemplateButtons)
        EXPECT_TRUE(b->isEnabled()) << b->text().toStdString();
    // Report templates of every type: the statement, the summary by
    // accounts, the ledger file.
    w->sbReports->click();
    ASSERT_EQ(w->ReportButtons.size(), 4);
    // One digit for each button in bar order, so a failure shows which one differs: "1101" would
    // mean that the third is disabled.
    QString states;
    for (QToolButton* b : w->ReportButtons)
        states += b->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    EXPECT_EQ(states, QStringLiteral("1111"));
}

TEST_F(TfmAccountingModTest, UserWithoutGroupsGetsEmptyBars)
{
    login(501, QStringLiteral("Lonely"));
    TfmAccountingMod* w = open();
    // Here -1 stands for no current group. Switching to the reports in this state must still work
    // and leave the bar empty.
    EXPECT_EQ(w->CurrentGroupID, -1);
    EXPECT_TRUE(w->GroupButtons.isEmpty());
    EXPECT_TRUE(w->TemplateButtons.isEmpty());
    w->sbReports->click();
    EXPECT_TRUE(w->ReportButtons.isEmpty());
}

TEST_F(TfmAccountingModTest, BarsOnAThousandPixelPanel)
{
    login();
    TfmAccountingMod* w = open();
    // The panel is resized directly to get round numbers. The first template starts at 1000 - 160
    // - 205 = 635 and each further one lies 205 to the left, down to 20; a fifth would land at
    // -185 and therefore wraps.
    w->paEntry->resize(1000, 400);

    // Laid out: four in a row (4 * 205 + 160 = 980), the fifth on a row 50 lower.
    EXPECT_EQ(positions(w->TemplateButtons),
              (QList<QPoint>{{635, 50}, {430, 50}, {225, 50}, {20, 50}, {635, 100}}));
    for (QToolButton* b : w->GroupButtons)
        EXPECT_EQ(b->x(), 845);

    // Built by the toggle, rows stand 70 apart until the next layout.
    w->sbEntryButtons->click();
    EXPECT_EQ(positions(w->TemplateButtons),
              (QList<QPoint>{{635, 50}, {430, 50}, {225, 50}, {20, 50}, {635, 120}}));
    w->LayoutEntryBar();
    EXPECT_EQ(w->TemplateButtons.at(4)->pos(), QPoint(635, 100));

    // Reports: 4 * 210 + 160 = 1000 is not more than the width, so four fit.
    w->sbReports->click();
    // The first report button starts at 1000 - 160 - 210 = 630 and the fourth ends up exactly at
    // 0. This is the boundary case: building and laying out must both still accept it.
    EXPECT_EQ(positions(w->ReportButtons), (QList<QPoint>{{630, 50}, {420, 50}, {210, 50}, {0, 50}}));
    w->LayoutReportBar();
    EXPECT_EQ(positions(w->ReportButtons), (QList<QPoint>{{630, 50}, {420, 50}, {210, 50}, {0, 50}}));
    // One pixel less: the fourth wraps.
    w->paEntry->resize(999, 400);
    // At 999 the start is 629, and the fourth button would come to 629 - 3 * 210 = -1, so it moves
    // to the start of the second row.
    w->LayoutReportBar();
    EXPECT_EQ(positions(w->ReportButtons), (QList<QPoint>{{629, 50}, {419, 50}, {209, 50}, {629, 100}}));
}

TEST_F(TfmAccountingModTest, RightsDecideEntryButtonsBarAndSettingsPage)
{
    // One row of the table: the two inputs, then what the window must show for them. Posting and
    // managing are kept apart because either can be present without the other.
    struct Case {
        const char* functions;
        int enabled;          // Config.Enabled
        bool post;            // entry buttons and bar panel
        bool manage;          // settings page usable
        bool editAccounts;    // account and template editors shown
        bool reportsManage;
    };
    // The first three rows change the right while entries are open. The last keeps the full right
    // but locks the entries: this takes away posting and the account and template editors, while
    // the settings page and the report template editor stay.
    const std::vector<Case> cases = {
        {"accadm", -1, true, true, true, true},
        {"acc", -1, true, false, false, false},
        {"accrdr", -1, false, false, false, false},
        {"accadm", 0, false, true, false, true},   // entries locked
    };
    for (const Case& c : cases) {
        // Adds the inputs to each failure message, as the same checks run for all the rows.
        SCOPED_TRACE(std::string(c.functions) + " " + std::to_string(c.enabled));
        // Rights and configuration are committed before the login and the window comes last, so
        // each case starts from its own state and not from that of the row before.
        setRights(QString::fromLatin1(c.functions));
        setConfig(c.enabled);
        login();
        TfmAccountingMod* w = open();

        for (QToolButton* b : {w->sbAddEntry, w->sbMultiEntry, w->sbVertical})
            EXPECT_EQ(b->isVisible(), c.post) << b->objectName().toStdString();
        EXPECT_EQ(w->sbAddEntry->isEnabled(), c.post);
        EXPECT_EQ(w->paEntry->isVisible(), c.post);
        // Without posting the group bar is not merely hidden with its panel: its list of buttons
        // must be empty.
        EXPECT_EQ(w->GroupButtons.isEmpty(), !c.post);
        for (QToolButton* b : {w->sbAccountsTree, w->sbBalance, w->sbGeneralReport, w->sbAccounting,
                               w->sbSettings})
            EXPECT_TRUE(b->isVisible()) << b->objectName().toStdString();
        EXPECT_TRUE(w->sbAccountsTree->isEnabled());

        EXPECT_EQ(w->tsManage->isEnabled(), c.manage);
        EXPECT_EQ(w->PageControl1->isTabVisible(w->PageControl1->indexOf(w->tsManage)), c.manage);
        // The settings page is not the current one here, so isVisible() would be false for
        // whatever stands on it. isVisibleTo() asks whether the button would show once its page
        // does, which is what the right decides.
        EXPECT_EQ(w->bbEditAccounts->isVisibleTo(w->tsManage), c.editAccounts);
        EXPECT_EQ(w->bbEditEntryForms->isVisibleTo(w->tsManage), c.editAccounts);
        EXPECT_EQ(w->bbReportsManage->isVisibleTo(w->tsManage), c.reportsManage);
        // The settings button still brings the page up; without the right
        // nothing on it can be used.
        w->sbSettings->click();
        EXPECT_EQ(w->PageControl1->currentWidget(), w->tsManage);
        // A Qt widget counts as disabled when its parent is, so this follows from the disabled
        // page even if the button itself was left enabled.
        EXPECT_EQ(w->bbEditGroups->isEnabled(), c.manage);
        w->sbAccounting->click();
        EXPECT_EQ(w->PageControl1->currentWidget(), w->tsAccounting);

        // The journal is there for every user.
        ASSERT_NE(fmTransactions, nullptr);
        EXPECT_EQ(fmTransactions->parentWidget(), w->paTrans);
        EXPECT_TRUE(fmTransactions->isVisible());
        // The caption ends with the words that setConfig stores as NumName, so the two have to be
        // changed together.
        EXPECT_EQ(w->bbSetTransNum->text(), QStringLiteral("ضبط رقم السند"));
        // With the tab bar hidden, the user changes pages through the buttons of the window.
        EXPECT_TRUE(w->PageControl1->tabBar()->isHidden());
    }
}

TEST_F(TfmAccountingModTest, RequestsPageAppearsOnlyWithRequestsAndListsThem)
{
    login();
    // No request: no button, no reader.
    TfmAccountingMod* w = open();
    EXPECT_FALSE(w->sbRequests->isVisible());
    EXPECT_EQ(w->Requests, nullptr);
    EXPECT_EQ(w->PageControl1->currentWidget(), w->tsAccounting);

    // Executed requests only: the button shows, the window stays on its first page.
    for (int id = 101; id <= 125; ++id)
        addRequest(id, 1);
    // Twenty-five rows, more than the list shows at once, so that the limit can be checked below.
    conn->transaction()->commit();
    w = open();
    EXPECT_TRUE(w->sbRequests->isVisible());
    EXPECT_NE(w->Requests, nullptr);
    EXPECT_EQ(w->PageControl1->currentWidget(), w->tsAccounting);
    w->sbRequests->click();
    EXPECT_EQ(w->PageControl1->currentWidget(), w->tsRequests);
    EXPECT_EQ(w->sgRequests->rowCount(), 0);   // state "مطلوبة": none pending
    w->cbRequestState->setCurrentIndex(1);
    // The handler is called directly after the index is set, so the list is reloaded whatever
    // signal the box is connected to.
    w->cbRequestStateChange();
    // Of the 25 executed requests the list holds the 20 newest, highest ID first: 125 down to 106.
    // The IDs 101 to 105 are left out.
    ASSERT_EQ(w->sgRequests->rowCount(), 20);
    EXPECT_EQ(w->sgRequests->item(0, 0)->text(), QStringLiteral("125"));
    EXPECT_EQ(w->sgRequests->item(19, 0)->text(), QStringLiteral("106"));

    // Pending requests: the window opens on them.
    addRequest(3, 0, QStringLiteral("Rent <b>May</b>"), 1550.5);
    addRequest(4, 0, QStringLiteral("Fee"), 20);
    conn->transaction()->commit();
    w = open();
    EXPECT_EQ(w->PageControl1->currentWidget(), w->tsRequests);
    EXPECT_TRUE(w->sbRequests->isChecked());
    // Two rows and not 27: the list starts on the pending state, so the executed requests of the
    // previous step stay out.
    ASSERT_EQ(w->sgRequests->rowCount(), 2);
    ASSERT_EQ(w->sgRequests->columnCount(), 6);
    const QStringList titles = {"رقم الطلب", "التفاصيل", "القيمة", "التاريخ", "المستخدم", "الحالة"};
    const int widths[] = {100, 200, 150, 100, 100, 100};
    for (int c = 0; c < 6; ++c) {
        EXPECT_EQ(w->sgRequests->horizontalHeaderItem(c)->text(), titles.at(c));
        // The time widens its column where the given width would cut it.
        if (c == 3) {
            EXPECT_GE(w->sgRequests->columnWidth(c),
                      qMax(widths[c], w->sgRequests->fontMetrics().horizontalAdvance(w->sgRequests->item(0, c)->text())));
        } else {
            EXPECT_EQ(w->sgRequests->columnWidth(c), widths[c]);
        }
    }
    // Row 1 is request 3, because request 4 has the higher ID and stands above it. The tags in the
    // title must come through as plain text, and 1550.5 must be shown with a thousands separator
    // and two decimals.
    QStringList row;
    for (int c = 0; c < 6; ++c)
        row.append(w->sgRequests->item(1, c)->text());
    EXPECT_EQ(row, (QStringList{"3", "Rent <b>May</b>", "1,550.50",
                                FormatDateAndTime(QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9))), "Clerk",
                                "مطلوبة"}));
    EXPECT_EQ(w->sgRequests->item(0, 0)->text(), QStringLiteral("4"));

    // A new request committed elsewhere shows after a search.
    addRequest(5, 0);
    conn->transaction()->commit();
    // The window stays open this time, so the button itself has to fetch the row that was
    // committed after the list was filled.
    w->bbSearchRequests->click();
    EXPECT_EQ(w->sgRequests->rowCount(), 3);
    EXPECT_EQ(w->sgRequests->item(0, 0)->text(), QStringLiteral("5"));
}

TEST_F(TfmAccountingModTest, ClosingFreesTheWindowTheJournalAndTheReader)
{
    // One executed request is enough to make the window create its reader, so that closing has one
    // to deal with.
    addRequest(1, 1);
    conn->transaction()->commit();
    login();
    TfmAccountingMod* w = open();
    // Watches the journal object itself. The global pointer could be reset while the object lived
    // on, so both are checked after closing.
    QPointer<TfmTransactions> journal = fmTransactions;
    ASSERT_TRUE(journal);
    ASSERT_NE(w->Requests, nullptr);

    w->SpeedButton1->click();
    // Qt delivers a deleteLater() request when control returns to the event loop, which does not
    // happen inside a test body. Sending these events by hand carries out the deletion before the
    // checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(fmTransactions, nullptr);
    EXPECT_FALSE(journal);
    EXPECT_FALSE(window);
}

TEST_F(TfmAccountingModTest, MainWindowButtonBringsBackOneEmbeddedWindow)
{
    login();
    fmMain->resize(1110, 661);
    fmMain->show();
    ASSERT_TRUE(fmMain->sbAccounting->isVisible());
    ASSERT_TRUE(fmMain->sbAccounting->isEnabled());
    // Another module's window is put out of view.
    auto* other = new QWidget;
    fmMain->EmbedModuleWindow(other);
    ASSERT_TRUE(other->isVisible());

    fmMain->sbAccounting->click();
    EXPECT_FALSE(other->isVisible());
    // The module is created by the main window here and not by open(), so it has to be looked up.
    // Searching direct children counts the windows embedded in the yard itself, and more than one
    // would mean that a click built a duplicate.
    auto found = fmMain->paYard->findChildren<TfmAccountingMod*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(found.size(), 1);
    QPointer<TfmAccountingMod> first = found.first();
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->geometry(), fmMain->paYard->rect());
    ASSERT_NE(fmTransactions, nullptr);

    fmMain->sbAccounting->click();
    found = fmMain->paYard->findChildren<TfmAccountingMod*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(found.size(), 1);
    // The same address as before proves that the second click brought back the existing window
    // instead of replacing it.
    EXPECT_EQ(found.first(), first.data());

    first->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first);
    EXPECT_EQ(fmTransactions, nullptr);
    // After a real close the button must build a new module and, with it, a new journal.
    fmMain->sbAccounting->click();
    found = fmMain->paYard->findChildren<TfmAccountingMod*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(found.size(), 1);
    EXPECT_NE(fmTransactions, nullptr);
}

TEST_F(TfmAccountingModTest, CreationReportsTheCurrentEntryNumberOnceADay)
{
    LocalHttpServer server;
    // Must come before the first open(), since creating the window is what sends the report.
    SetUsageServerHostForTest(server.hostAndPort());
    // The value the report must carry. It is expected unchanged after two windows were created, so
    // building them must not draw a number from the generator.
    exec(conn, QStringLiteral("set generator EntryIDGen to 41"));
    conn->transaction()->commit();
    login();
    // Opened twice on the same day, while a single request is expected below.
    open();
    open();

    ASSERT_TRUE(server.waitForRequests(1, 15000));
    // Waiting for the first request is not enough: a second one could still be on its way. The
    // count is taken once the activity threads have finished.
    ASSERT_TRUE(TActivityThread::WaitAll(15000));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1);
    const QJsonObject doc = QJsonDocument::fromJson(requests.first().body).object();
    EXPECT_EQ(doc.value("module").toString(), QStringLiteral("accounting"));
    // The details are a JSON document stored as a string inside the outer one, so they are parsed
    // a second time.
    const QJsonObject details = QJsonDocument::fromJson(doc.value("subdetails").toString().toUtf8()).object();
    EXPECT_EQ(details, (QJsonObject{{"CurrentEntryID", 41}}));
    ResetUsageServerHostForTest();
}

TEST_F(TfmAccountingModTest, DoubleEntryButtonPostsAndTheJournalShowsTheEntry)
{
    login();
    TfmAccountingMod* w = open();
    ASSERT_NE(fmTransactions, nullptr);

    // The click below blocks in the dialog until it is closed, so the input has to be queued
    // beforehand. The zero timer fires inside the dialog's own event loop, when the dialog is
    // already showing.
    QTimer::singleShot(0, fmAddTrans, [] {
        fmAddTrans->edValue->setText(QStringLiteral("100"));
        fmAddTrans->cbDebitAccount->setEditText(QStringLiteral("[11] Cash"));
        fmAddTrans->cbCreditAccount->setEditText(QStringLiteral("[12] Bank"));
        fmAddTrans->edDetails->setText(QStringLiteral("rent"));
        fmAddTrans->bbOk->click();
        if (fmAddTrans->isVisible())   // refused: end the dialog, the test fails below
            fmAddTrans->reject();
    });
    w->sbAddEntry->click();

    // The number is read back from the table rather than assumed, so the search in the journal
    // looks for the entry that was really stored.
    FbQuery q(conn);
    q.setSql(QStringLiteral("select EntryID from TransTitles"));
    q.open();
    ASSERT_FALSE(q.isEmpty());
    const QString entryID = QString::number(q.field(0).asInteger());
    q.close();
    bool shown = false;
    for (int r = 0; r < fmTransactions->StringGrid1->rowCount(); ++r) {
        // A grid cell without an item gives a null pointer, hence the check before its text is
        // read.
        const QTableWidgetItem* item = fmTransactions->StringGrid1->item(r, TfmTransactions::ColEntryID);
        shown = shown || (item && item->text() == entryID);
    }
    EXPECT_TRUE(shown);
}

TEST_F(TfmAccountingModTest, ChartAndGroupsButtonsOpenTheirWindowsWithoutBlocking)
{
    login();
    TfmAccountingMod* w = open();

    w->sbAccountsTree->click();
    EXPECT_TRUE(fmAccountsTree->isVisible());
    EXPECT_FALSE(fmAccountsTree->isModal());
    // Both fields at -1 and the hidden select button mean that the chart is opened for viewing and
    // not for picking an account.
    EXPECT_EQ(fmAccountsTree->RootAccountID, -1);
    EXPECT_EQ(fmAccountsTree->SelectMode, -1);
    EXPECT_TRUE(fmAccountsTree->bbSelect->isHidden());
    fmAccountsTree->hide();

    w->sbSettings->click();
    w->bbEditGroups->click();
    EXPECT_TRUE(fmEditGroups->isVisible());
    ASSERT_NE(fmEditGroups->sqGroups, nullptr);
    EXPECT_EQ(fmEditGroups->sqGroups->recordCount(), 4 + 1);   // with the administrators' group
    fmEditGroups->hide();
}

TEST_F(TfmAccountingModTest, AfterTheReportTemplateEditorTheBarsAreRebuiltForTheFirstGroup)
{
    // SetUp wrote the report IDs 1 to 6 explicitly, which does not advance the generator; without
    // this a new template could be given an ID that is taken.
    exec(conn, QStringLiteral("set generator REPORTS_REPORTID_GEN to 100"));
    conn->transaction()->commit();
    login();
    TfmAccountingMod* w = open();
    w->sbReports->click();
    // Moves away from the first group, so that the return to group 10 after the editor is visible
    // as a change.
    w->GroupButtons.at(2)->click();
    ASSERT_EQ(w->CurrentGroupID, 30);

    w->sbSettings->click();
    ASSERT_TRUE(w->bbReportsManage->isEnabled());
    QTimer::singleShot(0, fmEditReports, [] {
        // A template saved in the editor.
        try {
            fmEditReports->InsertReportTempalte(QStringLiteral("new report"), false, false, false, false,
                                                false, 10, 1);
            dmData->Commit();
        } catch (const std::exception& e) {
            // An exception must not pass through Qt's event loop, so it is turned into a test
            // failure here. Execution then still reaches the reject() below, without which the
            // dialog would stay open and the test would hang.
            ADD_FAILURE() << e.what();
        }
        // The dialog ends as cancelled although a template was saved, so the bars must be rebuilt
        // whatever result it returns.
        fmEditReports->reject();
    });
    w->bbReportsManage->click();

    EXPECT_EQ(w->CurrentGroupID, 10);
    EXPECT_EQ(captions(w->GroupButtons), (QStringList{"Cashiers", "Stores", "Branch"}));
    EXPECT_TRUE(w->GroupButtons.at(0)->font().bold());
    EXPECT_FALSE(w->GroupButtons.at(2)->font().bold());
    // The report toggle was down before the editor opened and must still be in effect, so the new
    // template appears here and the entry templates stay away.
    EXPECT_EQ(captions(w->ReportButtons),
              (QStringList{"report 1", "report 2", "report 3", "report 4", "new report"}));
    EXPECT_TRUE(w->TemplateButtons.isEmpty());
}

TEST_F(TfmAccountingModTest, ReportTemplateButtonAsksForThePeriodAndRunsOnlyWithAccounts)
{
    // Report 1 asks for dates and lists Cash; report 2 has no account.
    exec(conn, QStringLiteral("update Reports set IncludeDate = 1, Title = 'Cash book' where ReportID = 1"));
    exec(conn, QStringLiteral("insert into ReportAccounts (ReportID, AccountID) values (1, 1)"));
    conn->transaction()->commit();
    login();
    TfmAccountingMod* w = open();
    w->sbReports->click();
    ASSERT_EQ(w->ReportButtons.size(), 4);

    // No account: no dialog, no report.
    bool asked = false;
    // If the click opens no dialog, this timer is still pending when it returns. It holds a
    // reference to a local variable, so it has to fire within the test, which processEvents()
    // below ensures.
    QTimer::singleShot(0, fmDateDialog, [&] {
        asked = fmDateDialog->isVisible();
        fmDateDialog->reject();
    });
    w->ReportButtons.at(1)->click();
    EXPECT_EQ(fmGeneralReport, nullptr);
    QCoreApplication::processEvents();   // the pending timer finds no dialog
    EXPECT_FALSE(asked);

    // Cancelled period: no report; the account part is hidden.
    bool accountPart = true;
    QTimer::singleShot(0, fmDateDialog, [&] {
        asked = fmDateDialog->isVisible();
        accountPart = fmDateDialog->cbAccounts->isVisible();
        fmDateDialog->reject();
    });
    w->ReportButtons.at(0)->click();
    EXPECT_TRUE(asked);
    EXPECT_FALSE(accountPart);
    EXPECT_EQ(fmGeneralReport, nullptr);

    // Chosen period: the ledger statement of the template runs over it.
    QTimer::singleShot(0, fmDateDialog, [] {
        fmDateDialog->deFromDate->SetDate(QDate(2026, 1, 1));
        fmDateDialog->deToDate->SetDate(QDate(2026, 1, 31));
        fmDateDialog->bbSelect->click();
    });
    // The same button as in the cancelled case, so the confirmed dialog is what makes the
    // difference. The title must come from the template and the two dates from the dialog.
    w->ReportButtons.at(0)->click();
    ASSERT_NE(fmGeneralReport, nullptr);
    EXPECT_EQ(fmGeneralReport->rlTitle->Text, QStringLiteral("Cash book"));
    EXPECT_EQ(fmGeneralReport->laFrom->Text, FormatDate(QDate(2026, 1, 1)));
    EXPECT_EQ(fmGeneralReport->laTo->Text, FormatDate(QDate(2026, 1, 31)));
}

TEST_F(TfmAccountingModTest, GeneralReportRunsWhatTheParametersDialogConfirms)
{
    login();
    TfmAccountingMod* w = open();
    ASSERT_TRUE(w->sbGeneralReport->isEnabled());

    // A cancelled dialog comes first, while no report exists yet, so the null check proves that
    // nothing was run.
    QTimer::singleShot(0, fmSelectGeneralReport, [] { fmSelectGeneralReport->reject(); });
    w->sbGeneralReport->click();
    EXPECT_EQ(fmGeneralReport, nullptr);

    QTimer::singleShot(0, fmSelectGeneralReport, [] {
        fmSelectGeneralReport->cxAccount->setChecked(true);
        // The argument is an AccountID: 2 is Bank, whose code is 12. That is why the checks below
        // expect "2" in the list of IDs but "[12] Bank" in the caption.
        fmSelectGeneralReport->AddAccount(2);
        fmSelectGeneralReport->cbType->setCurrentIndex(0);
        fmSelectGeneralReport->edReportTitle->setText(QStringLiteral("Bank statement"));
        fmSelectGeneralReport->bbSelect->click();
        // If the dialog refuses the input it stays open and the click that opened it would not
        // return; cancelling lets the test go on and fail at the null check.
        if (fmSelectGeneralReport->isVisible())
            fmSelectGeneralReport->reject();
    });
    w->sbGeneralReport->click();
    ASSERT_NE(fmGeneralReport, nullptr);
    EXPECT_EQ(fmGeneralReport->rlTitle->Text, QStringLiteral("Bank statement"));
    EXPECT_EQ(fmSelectGeneralReport->AccountIDs, QStringLiteral("2"));
    EXPECT_EQ(fmSelectGeneralReport->AccountsCaption, QStringLiteral("[12] Bank"));
}
