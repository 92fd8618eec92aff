/*
 * Runs the main window against a test database and checks how rights, settings, closing, module
 * windows, account lookups and error texts behave. Tests usually write the Config row and the role
 * first and call login last, because the TfmMain constructor reads both and sets the controls by
 * them. The fixture's conn and the data module's connection are separate, so a change must be
 * committed on one before the other can see it. The main window, settings window, data module and
 * error dialog are shared globals, so a test that logs in repeatedly deletes its window in
 * between. Errors are collected through the usage report hook.
 */
#include "TfmMain.h"

#include "ApplicationTitle.h"

#include "AppPaths.h"
#include "AppTest.h"
#include "FbError.h"
#include "FbConnection.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "Formatting.h"
#include "IniFile.h"
#include "ScriptedPrompts.h"
#include "TAccount.h"
#include "TLogClass.h"
#include "TSecurityClass.h"
#include "TestDatabase.h"
#include "TdmData.h"
#include "TfmBackground.h"
#include "TfmAccountsTree.h"
#include "TfmConfig.h"
#include "TfmDocumentsMod.h"
#include "TfmErrorDlg.h"
#include "ZelkafApplication.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabWidget>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVariantMap>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int ClerkID = 500;

using testdb::exec;

const QString SettingsErrorTitle = QStringLiteral("خطأ أثناء قراءة اﻹعدادات، الرجاء مراجعة المدخلات");
// The caption that stays when there is no Config row; with a row the window shows CaptionPrefix
// followed by the title.
const QString DesignCaption = QStringLiteral("نظام زلكاف اﻹداري");
const QString CaptionPrefix = QStringLiteral("نظام زلكاف للحسابات المالية: ");

class TfmMainTest : public AppTest
{
protected:
    void SetUp() override
    {
        // Starts from DbTest::SetUp and does the remaining steps itself, so that the clerk's row
        // is committed before connectData sets up the data module.
        DbTest::SetUp();
        usePrivatePaths();
        testdb::addNamedAccounts(conn, {7});   // the clerk's cash box
        exec(conn, QStringLiteral("insert into Users (UserID, Login, FullName, Role, CashAccID) "
                                  "values (:ID, 'Clerk', 'The clerk', 'clerks', 7)"),
             {{QStringLiteral("ID"), ClerkID}});
        conn->transaction()->commit();

        connectData();
        createSettingsWindows();
        // Keeps only the module and the title; tests that need the detail text read it from
        // fmErrorDlg, which is still filled.
        TfmErrorDlg::ForcedUsageReport = [this](const QString& module, const QJsonObject& details) {
            errors.push_back({module, details.value(QStringLiteral("title")).toString()});
        };
    }

    void TearDown() override
    {
        // The window goes first, while the data module it reads through is still there. The
        // pointer may already be null after a test that deleted its window, and deleting null does
        // nothing.
        delete fmMain;
        fmMain = nullptr;
        TfmMain::UninstallAppException();
        TfmErrorDlg::ForcedUsageReport = nullptr;
        AppTest::TearDown();
        // The application title is static, so it is cleared to keep one test's title out of the
        // next.
        ApplicationTitle::set(QString());
    }

    // Gives the clerk a role with these rights (a fresh role each time).
    void setRole(const QString& functions)
    {
        // The counter gives role1, role2 and so on, so a loop over many cases does not add the
        // same role name twice. The name is also kept in role, which login passes to the window.
        ++roleCount;
        role = QStringLiteral("role%1").arg(roleCount);
        testdb::addRole(conn, role, functions);
        exec(conn, QStringLiteral("update Users set Role = :R where UserID = :ID"),
             {{QStringLiteral("R"), role}, {QStringLiteral("ID"), ClerkID}});
        conn->transaction()->commit();
    }

    // May be called several times in a test: the table is emptied first, so the row with ID 1
    // remains the only one. The list is stored as given, which lets tests save broken lists too.
    void setConfig(const QString& paramList, const QString& title = QStringLiteral("Org"))
    {
        exec(conn, QStringLiteral("delete from Config"));
        testdb::addNamedAccounts(conn, {11, 12, 13});   // the accounts the settings name
        // OrigChequesAccID is left NULL on purpose; the login context test expects it to be read
        // as 0.
        exec(conn, QStringLiteral("insert into Config (ID, Title, Unit, UnitName, Enabled, SalesAccountID, "
                                  "CashAccountID, RecChequesAccID, OrigChequesAccID, ParamList) "
                                  "values (1, :T, 'JD', 'Dinar', -1, 11, 12, 13, NULL, :P)"),
             {{QStringLiteral("T"), title}, {QStringLiteral("P"), paramList}});
        conn->transaction()->commit();
    }

    // Uses the role of the last setRole call, so that call must come first. An earlier window is
    // not deleted here; the caller does that. If the constructor throws, fmMain is not assigned.
    TfmMain* login(const QString& name = QStringLiteral("clerk"))
    {
        // The constructor gets the trimmed name and LoginName the typed one, so " Clerk " ends up
        // as UserName "Clerk" and LoginName " Clerk ".
        fmMain = new TfmMain(nullptr, name.trimmed(), QString(), ClerkID, role);
        fmMain->LoginName = name;
        fmMain->resize(1110, 661);
        return fmMain;
    }

    // Returns the log as text, one "LogType|Event|UserID" per row, for example "Logout|Clerk|500".
    // It reads through the fixture's own connection, so a row counts only once the data module has
    // committed it.
    std::vector<std::string> logRows()
    {
        // Ends a transaction that may have begun before the row was written, so that the query
        // runs in a new one.
        if (conn->transaction()->isActive())
            conn->transaction()->commit();
        FbQuery q(conn);
        q.setSql(QStringLiteral("select LogType, Event, UserID from Log order by LogTime"));
        q.open();
        std::vector<std::string> rows;
        for (q.first(); !q.eof(); q.next())
            rows.push_back(QStringLiteral("%1|%2|%3")
                               .arg(q.field(0).asString(), q.field(1).asString())
                               .arg(q.field(2).asInteger())
                               .toStdString());
        return rows;
    }

    struct Shown { QString module, title; };
    std::vector<Shown> errors;
    // The role named in the clerk's row by SetUp; setRole replaces both together.
    QString role = QStringLiteral("clerks");
    int roleCount = 0;
};

// The controls that the rights decide, by name.
std::set<std::string> shownRightsControls(TfmMain* m)
{
    // Maps each name to its widget, so that a failed comparison prints readable names. A control
    // that comes under the rights has to be added here, or its state goes unchecked.
    const std::map<std::string, QWidget*> controls = {
        {"sbConfig", m->sbConfig}, {"laArchiving", m->laArchiving}, {"sbUsers", m->sbUsers},
        {"sbBackup", m->sbBackup}, {"sbAccounting", m->sbAccounting}, {"sbCheques", m->sbCheques},
        {"sbStock", m->sbStock}, {"sbSales", m->sbSales}, {"sbDocuments", m->sbDocuments},
        {"sbProcedures", m->sbProcedures}, {"sbClients", m->sbClients}, {"sbVoucher", m->sbVoucher},
        {"sbPermissions", m->sbPermissions},
    };
    std::set<std::string> shown;
    // Asks isHidden and not isVisible: most tests don't show the main window, and isVisible is
    // false for a child of a window that isn't shown.
    for (const auto& [name, w] : controls)
        if (!w->isHidden())
            shown.insert(name);
    return shown;
}

// A hidden tab keeps its page and its index in the QTabWidget, so indexOf works in both states.
bool tabShown(QTabWidget* tabs, QWidget* page)
{
    return tabs->isTabVisible(tabs->indexOf(page));
}

} // namespace

TEST_F(TfmMainTest, ShowsExactlyTheButtonsThatTheRoleAllows)
{
    struct Case {
        const char* functions;
        std::set<std::string> shown;
        bool mainTab;
        bool accountingTab, chequesTab, stockTab;   // of the settings window
    };
    // The lists also vary in form: "AccAdm, Chq" has capitals and a blank after the comma,
    // "procadm clientrdr" only a blank. The three sales rights build up: salrdr shows stock alone,
    // sal adds sales, saladm adds the settings button. With sysadm alone no module is left, so the
    // main tab goes too.
    const std::vector<Case> cases = {
        {"", {}, false, false, false, false},
        {"sysadm", {"sbConfig", "sbUsers", "sbBackup", "sbPermissions"}, false, false, false, false},
        {"accrdr", {"sbAccounting"}, true, true, false, false},
        {"AccAdm, Chq", {"sbConfig", "sbAccounting", "sbCheques"}, true, true, true, false},
        {"chqadm", {"sbConfig", "sbCheques"}, true, false, true, false},
        {"salrdr", {"sbStock"}, true, false, false, true},
        {"sal", {"sbStock", "sbSales"}, true, false, false, true},
        {"saladm", {"sbConfig", "sbStock", "sbSales"}, true, false, false, true},
        {"stkrdr", {"sbStock"}, true, false, false, true},
        {"docadm", {"sbConfig", "sbDocuments"}, true, false, false, false},
        {"voucherrdr", {"sbVoucher"}, true, false, false, false},
        // Roles with only procedures or clients rights still see the main tab.
        {"procrdr", {"sbProcedures"}, true, false, false, false},
        {"clientadm", {"sbClients"}, true, false, false, false},
        {"procadm clientrdr", {"sbProcedures", "sbClients"}, true, false, false, false},
        {"sysadm,accadm,chqadm,stkadm,saladm,docadm,procadm,clientadm,voucheradm",
         {"sbConfig", "sbUsers", "sbBackup", "sbPermissions", "sbAccounting", "sbCheques", "sbStock",
          "sbSales", "sbDocuments", "sbProcedures", "sbClients", "sbVoucher"},
         true, true, true, true},
    };
    // Both account ids must be in the list, since a missing one is reported as an error and each
    // case expects none.
    setConfig(QStringLiteral("PurchaseAccountID=0,TaxAccountID=0"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.functions);
        setRole(QString::fromLatin1(c.functions));
        TfmMain* m = login();
        // Compares whole sets, so a button shown without the right fails just as a missing one
        // does.
        EXPECT_EQ(shownRightsControls(m), c.shown);
        EXPECT_EQ(tabShown(m->PageControl1, m->tsMain), c.mainTab);
        EXPECT_EQ(m->PageControl1->currentWidget(), c.mainTab ? m->tsMain : m->tsManage);
        // The login also sets the tabs of the settings window. That window is shared by the cases,
        // so a tab hidden by one case must be shown again by a later one that has the right.
        EXPECT_EQ(tabShown(fmConfig->PageControl1, fmConfig->tsAccounting), c.accountingTab);
        EXPECT_EQ(tabShown(fmConfig->PageControl1, fmConfig->tsCheques), c.chequesTab);
        EXPECT_EQ(tabShown(fmConfig->PageControl1, fmConfig->tsStock), c.stockTab);
        // Hidden controls are never usable; the settings button is usable when shown.
        for (QToolButton* b : {m->sbConfig, m->sbAccounting, m->sbCheques, m->sbStock, m->sbSales,
                               m->sbProcedures, m->sbClients, m->sbVoucher, m->sbDocuments,
                               m->sbUsers, m->sbBackup})
            if (b->isHidden()) {
                // Hiding is not enough: QAbstractButton::click() looks only at the enabled state,
                // so a hidden but enabled button would still run its slot.
                EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
            }
        EXPECT_EQ(m->sbConfig->isEnabled(), !m->sbConfig->isHidden());
        EXPECT_TRUE(errors.empty());
        // Must go before the next login, which overwrites fmMain without deleting the old window.
        delete m;
    }
}

TEST_F(TfmMainTest, ModuleButtonsStandFromTheRightAndCloseUpOverHiddenOnes)
{
    setConfig(QStringLiteral("PurchaseAccountID=0,TaxAccountID=0"));
    struct Case {
        const char* functions;
        int width;
        std::map<std::string, int> left;   // shown buttons only
    };
    // The first shown button stands at the width less 173 and each further one 100 to the left. At
    // 1110 that gives 937, 837, 737 and so on down to 1110 - 173 - 700 = 237 for the eighth; at
    // 1366 the first stands at 1193.
    const std::vector<Case> cases = {
        {"accrdr,chqrdr,stkrdr,sal,procrdr,clientrdr,voucherrdr,docrdr", 1110,
         {{"sbAccounting", 937}, {"sbCheques", 837}, {"sbStock", 737}, {"sbSales", 637},
          {"sbProcedures", 537}, {"sbClients", 437}, {"sbVoucher", 337}, {"sbDocuments", 237}}},
        // No cheques: stock at W - 273, documents at W - 773.
        {"accrdr,stkrdr,sal,procrdr,clientrdr,voucherrdr,docrdr", 1110,
         {{"sbAccounting", 937}, {"sbStock", 837}, {"sbSales", 737}, {"sbProcedures", 637},
          {"sbClients", 537}, {"sbVoucher", 437}, {"sbDocuments", 337}}},
        // The shifts add up; the accounting button closes up like the others.
        {"chqrdr,salrdr,voucherrdr", 1366,
         {{"sbCheques", 1193}, {"sbStock", 1093}, {"sbVoucher", 993}}},
        {"docrdr", 1200, {{"sbDocuments", 1027}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.functions);
        setRole(QString::fromLatin1(c.functions));
        TfmMain* m = login();
        m->resize(c.width, 661);
        // Called directly because the window is not shown, and Qt holds back the resize event of a
        // hidden widget until it is.
        m->FormResize();
        std::map<std::string, int> left;
        for (QToolButton* b : {m->sbAccounting, m->sbCheques, m->sbStock, m->sbSales,
                               m->sbProcedures, m->sbClients, m->sbVoucher, m->sbDocuments})
            if (!b->isHidden()) {
                // Collected by object name, so a button with the wrong name fails the comparison
                // as well as one in the wrong place.
                left[b->objectName().toStdString()] = b->x();
                EXPECT_EQ(b->width(), 86);
            }
        EXPECT_EQ(left, c.left);
        delete m;
    }
}

// The date strip shows the local day and moves on at midnight by itself,
// so that the program left open overnight shows the new day.
TEST_F(TfmMainTest, TheDateStripMovesOnAtMidnight)
{
    setRole(QStringLiteral("sysadm"));
    TfmMain* m = login();
    QDateTime now(QDate(2026, 3, 4), QTime(23, 59, 59));
    // The lambda holds now by reference, so assigning to now below moves the window's clock
    // without setting it again.
    m->Clock = [&now] { return now; };
    // Draws the strip once more from the new clock and sets the timer by it; the constructor had
    // used the real time.
    m->ShowToday();
    const auto strip = [m] { return QStringList{m->laWeekDay->text(), m->laHejri->text(), m->laDate->text()}; };
    const QStringList evening = strip();
    EXPECT_EQ(m->laDate->text(), FormatDateTimePattern(QStringLiteral("d mmm yyy"), QDateTime(now.date(), QTime(0, 0))));
    ASSERT_TRUE(m->DayTimer->isActive());
    // One second is left until midnight, so the timer should have about 1000 ms to go; the limit
    // leaves room for rounding.
    EXPECT_LE(m->DayTimer->remainingTime(), 2000);

    // From here the test doesn't call ShowToday again: only the timer can change the strip, and
    // qWaitFor keeps the events running for up to five seconds.
    now = QDateTime(QDate(2026, 3, 5), QTime(0, 0, 1));
    EXPECT_TRUE(QTest::qWaitFor([&] { return strip() != evening; }, 5000));
    EXPECT_EQ(m->laDate->text(), FormatDateTimePattern(QStringLiteral("d mmm yyy"), QDateTime(now.date(), QTime(0, 0))));
    EXPECT_NE(m->laWeekDay->text(), evening.value(0));
    EXPECT_NE(m->laHejri->text(), evening.value(1));
    // At 00:00:01 the next midnight is 86,399,000 ms away. The bound of 82,800,000 ms shows that
    // the timer was set for the next day and does not merely tick at a short interval.
    EXPECT_GT(m->DayTimer->remainingTime(), 23 * 3600 * 1000);
}

TEST_F(TfmMainTest, CloseAsksAndWritesLogoutOnYesOnly)
{
    setConfig(QStringLiteral("PurchaseAccountID=0,TaxAccountID=0"));
    setRole(QStringLiteral("accrdr"));
    // Each round builds its own background and main window. The refused round comes first, so the
    // empty log it expects cannot hold a row from the other.
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        ScopedScriptedPrompts prompts;
        fmBackground = new TfmBackground();
        TfmMain* m = login(QStringLiteral(" Clerk "));
        // setParent hides a widget, which is why the main window is shown explicitly afterwards.
        m->setParent(fmBackground->Panel2);
        fmBackground->show();
        m->show();
        prompts->answerQuestion(yes);
        // The two rounds click different buttons, so both ways of closing are covered. For
        // SpeedButton2 the management page is brought to the front first.
        if (yes)
            m->PageControl1->setCurrentWidget(m->tsManage);
        QTest::mouseClick(yes ? m->SpeedButton2 : m->SpeedButton1, Qt::LeftButton);
        // One question only, though the click closes the background window and the main window
        // with it.
        ASSERT_EQ(prompts->recorded().size(), 1u);
        EXPECT_EQ(prompts->recorded()[0].kind, ScriptedPrompts::Kind::Question);
        EXPECT_EQ(prompts->recorded()[0].caption, QStringLiteral("إغلاق"));
        EXPECT_EQ(prompts->recorded()[0].text, QStringLiteral("هل تُريد إغلاق نظام زلكاف"));
        EXPECT_EQ(fmBackground->isVisible(), !yes);
        EXPECT_EQ(m->isVisible(), !yes);
        // The row is committed: another attachment sees it.
        if (yes) {
            // The row carries the name without the blanks that were typed at login.
            EXPECT_EQ(logRows(), std::vector<std::string>{"Logout|Clerk|500"});
        } else {
            EXPECT_TRUE(logRows().empty());
        }
        delete fmBackground;   // frees the main window with it
        EXPECT_EQ(fmMain, nullptr);
    }
}

TEST_F(TfmMainTest, NoLogoutRowWhileTheMainConnectionIsClosed)
{
    setRole(QStringLiteral("accrdr"));
    TfmMain* m = login();
    // The log row can't be written now. Closing must leave it out quietly, without an error;
    // logRows still works because it reads through conn.
    dmData->IBConnection1->close();
    m->close();
    EXPECT_TRUE(logRows().empty());
    EXPECT_TRUE(errors.empty());
}

TEST_F(TfmMainTest, SettingsThatFailToLoadStillApplyTheRightsAndShowOneError)
{
    // The saved list always holds both account ids; these lack one or hold a bad one.
    const char* lists[] = {
        "Precision=3,AllowedHours=,TaxAccountID=0",
        "PurchaseAccountID=abc,TaxAccountID=0,Precision=3,AllowedHours=",
    };
    setRole(QStringLiteral("accrdr,chq"));
    // The first list lacks PurchaseAccountID, the second has "abc" for it. Both must give one
    // error whose detail names that parameter.
    for (const char* list : lists) {
        SCOPED_TRACE(list);
        errors.clear();
        setConfig(QString::fromLatin1(list), QStringLiteral("Acme Ltd"));
        TfmMain* m = login();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].module, QStringLiteral("main"));
        EXPECT_EQ(errors[0].title, SettingsErrorTitle);
        EXPECT_EQ(fmErrorDlg->stTitle->text(), SettingsErrorTitle);
        EXPECT_TRUE(fmErrorDlg->meDetail->toPlainText().contains(QStringLiteral("PurchaseAccountID")));
        // The window's helper objects must exist in spite of the failed settings, because the rest
        // of the login uses them.
        ASSERT_NE(m->Security, nullptr);
        ASSERT_NE(m->Log, nullptr);
        ASSERT_NE(m->Accounts, nullptr);
        // The rights of this role, accrdr and chq, are applied in full; neither brings the
        // settings button.
        EXPECT_EQ(shownRightsControls(m), (std::set<std::string>{"sbAccounting", "sbCheques"}));
        EXPECT_TRUE(tabShown(m->PageControl1, m->tsMain));
        // What could be read was read.
        EXPECT_EQ(m->Title, QStringLiteral("Acme Ltd"));
        // In the second list Precision comes after the bad entry, so reading must not stop at the
        // first fault.
        EXPECT_EQ(m->Precision, QStringLiteral("3"));
        // AllowedHours is in both lists with nothing after the sign and gives 0, unlike an absent
        // entry, for which the defaults test expects 2.
        EXPECT_EQ(m->AllowedHours, 0);
        EXPECT_EQ(m->UserInfo.UserID, ClerkID);
        // The login goes on: the audit object writes.
        EXPECT_TRUE(m->Log->AddLog(QStringLiteral("Login"), QStringLiteral("clerk"), ClerkID));
        // Commits the log row, so that the data module's transaction is not still open when the
        // next round rewrites Config.
        dmData->Commit();
        delete m;
    }
}

TEST_F(TfmMainTest, RightsThatCannotBeReadLeaveNoWindow)
{
    setRole(QStringLiteral("accrdr"));
    dmData->IBConnection1->close();   // nothing can be read
    // The exception leaves the constructor, so the caller gets no half-built window.
    EXPECT_ANY_THROW(login());
    EXPECT_EQ(fmMain, nullptr);
    // A handler installed before the failure would have stayed behind without a window.
    EXPECT_FALSE(ZelkafApplication::hasExceptionHandler());
    EXPECT_TRUE(errors.empty());   // the login reports it
}

TEST_F(TfmMainTest, LoginContextComesFromTheConfigRowTheParameterListAndTheIni)
{
    {
        // Written and saved before the login, because the constructor reads the ini file.
        IniFile ini(AppPaths::iniFile());
        ini.setValue(QStringLiteral("Settings"), QStringLiteral("AutoReport"), 1);
        ini.setValue(QStringLiteral("Settings"), QStringLiteral("embedded"), 1);
        ini.save();
    }
    // Entries are separated by commas, and one that contains blanks stands in quotes as a whole.
    // The blanks around the value in "SalesStockID= 4 " don't matter: it is read as 4.
    setConfig(QStringLiteral("PurchaseAccountID=21,\"SalesStockID= 4 \",Tax=16.5,TaxAccountID=22,"
                             "AllowedHours=5,Precision=3,TransNumType=1,PricedStock=0,EntryIDVisible=0,"
                             "\"NumName=رقم القيد 2\",DaysLimit=45"),
              QStringLiteral("Acme \"A\", Ltd"));
    setRole(QStringLiteral("accrdr"));
    TfmMain* m = login(QStringLiteral(" Clerk "));
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(m->UserName, QStringLiteral("Clerk"));
    EXPECT_EQ(m->LoginName, QStringLiteral(" Clerk "));
    EXPECT_EQ(m->UserInfo.FullName, QStringLiteral("The clerk"));
    EXPECT_EQ(m->UserInfo.CashAccID, 7);
    EXPECT_EQ(m->Title, QStringLiteral("Acme \"A\", Ltd"));
    EXPECT_EQ(m->windowTitle(), CaptionPrefix + m->Title);
    EXPECT_EQ(m->laAbout->text(), m->Title);
    EXPECT_EQ(m->laAbout2->text(), m->Title);
    // The login also writes the title back to the ini file. The quotes and the comma in it must
    // survive that round trip.
    EXPECT_EQ(IniFile(AppPaths::iniFile()).readString(QStringLiteral("Settings"), QStringLiteral("Title")),
              m->Title);
    EXPECT_EQ(m->CurrencyUnit, QStringLiteral("JD"));
    EXPECT_EQ(m->CurrencyName, QStringLiteral("Dinar"));
    EXPECT_EQ(m->SalesAccountID, 11);
    EXPECT_EQ(m->CashAccountID, 12);
    EXPECT_EQ(m->RecChequesAccID, 13);
    EXPECT_EQ(m->OrigChequesAccID, 0);   // NULL
    EXPECT_EQ(m->PurchaseAccountID, 21);
    EXPECT_EQ(m->SalesStockID, 4);
    EXPECT_FLOAT_EQ(m->TaxRate, 16.5f);
    EXPECT_EQ(m->TaxAccountID, 22);
    EXPECT_EQ(m->AllowedHours, 5);
    EXPECT_EQ(m->DaysLimit, 45);
    EXPECT_EQ(m->Precision, QStringLiteral("3"));
    // TransNumType=1 switches automatic numbering off; without the parameter it is on.
    EXPECT_FALSE(m->AutoTransNum);
    EXPECT_FALSE(m->PricedStock);
    EXPECT_FALSE(m->EntryIDVisible);
    EXPECT_EQ(m->NumName, QStringLiteral("رقم القيد 2"));
    // EntryIDName is not in the list, so its default shows that NumName did not spill over into
    // it.
    EXPECT_EQ(m->EntryIDName, QStringLiteral("رقم مسلسل"));
    EXPECT_TRUE(m->AutoReport);
    EXPECT_FALSE(m->AutoPrintBill);
    EXPECT_TRUE(m->Embedded);
    // Precision 3 already works outside the window: the free function FormatAmount pads 1234.5 to
    // three decimals.
    EXPECT_EQ(FormatAmount(1234.5), QStringLiteral("1,234.500"));
    EXPECT_TRUE(ZelkafApplication::hasExceptionHandler());
}

TEST_F(TfmMainTest, AbsentParametersTakeTheirDefaultsAndNoConfigRowKeepsTheDesign)
{
    setRole(QStringLiteral("accrdr"));
    {
        // No setConfig call has been made, so there is no Config row. That is not an error: the
        // window opens with its design caption.
        TfmMain* m = login();
        EXPECT_TRUE(errors.empty());
        EXPECT_EQ(m->windowTitle(), DesignCaption);
        EXPECT_EQ(m->Title, QString());
        EXPECT_EQ(m->Precision, QString());
        // Without a row even the default of 2 hours is not applied; that happens only when a
        // parameter list is read, as the second half shows.
        EXPECT_EQ(m->AllowedHours, 0);
        EXPECT_EQ(m->UserInfo.UserID, ClerkID);
        // Precision is empty here, yet amounts are still written with two decimals.
        EXPECT_EQ(FormatAmount(0.5), QStringLiteral("0.50"));
        delete m;
    }
    setConfig(QStringLiteral("PurchaseAccountID=0,TaxAccountID=0"));
    TfmMain* m = login();
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(m->AllowedHours, 2);
    EXPECT_EQ(m->DaysLimit, 31);
    EXPECT_EQ(m->Precision, QStringLiteral("2"));
    EXPECT_EQ(m->SalesStockID, 0);
    EXPECT_TRUE(m->AutoTransNum);
    EXPECT_TRUE(m->PricedStock);
    EXPECT_TRUE(m->EntryIDVisible);
    EXPECT_EQ(m->NumName, QStringLiteral("رقم القيد"));
    EXPECT_EQ(m->EntryIDName, QStringLiteral("رقم مسلسل"));
}

TEST_F(TfmMainTest, ApplyingAgainKeepsTheObjectsCommitsAndReloadsTheRights)
{
    setConfig(QStringLiteral("PurchaseAccountID=0,TaxAccountID=0"));
    setRole(QStringLiteral("accrdr"));
    TfmMain* m = login();
    // Kept to compare the addresses after ApplySettings: it must refill these objects instead of
    // creating new ones, or pointers held elsewhere would dangle.
    TSecurityClass* security = m->Security;
    TLogClass* log = m->Log;
    TAccount* accounts = m->Accounts;

    // Work pending in the shared transaction and a role changed meanwhile.
    m->Log->AddLog(QStringLiteral("Login"), QStringLiteral("clerk"), ClerkID);
    // Goes through the fixture's connection, so the window can learn of it only by reading the
    // role again.
    exec(conn, QStringLiteral("update Roles set Functions = 'chqrdr,sysadm' where RoleName = :R"),
         {{QStringLiteral("R"), role}});
    conn->transaction()->commit();
    setConfig(QStringLiteral("PurchaseAccountID=0,TaxAccountID=0,Precision=0"), QStringLiteral("New"));

    m->ApplySettings();
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(m->Security, security);
    EXPECT_EQ(m->Log, log);
    EXPECT_EQ(m->Accounts, accounts);
    // The Login row was still uncommitted in the data module's transaction. Seeing it through conn
    // proves that ApplySettings committed it and did not roll it back.
    EXPECT_EQ(logRows(), std::vector<std::string>{"Login|clerk|500"});
    // The new rights replace the old ones: chqrdr and sysadm bring their buttons, and accounting,
    // shown under accrdr, is gone.
    EXPECT_EQ(shownRightsControls(m),
              (std::set<std::string>{"sbConfig", "sbCheques", "sbUsers", "sbBackup", "sbPermissions"}));
    EXPECT_EQ(m->Title, QStringLiteral("New"));
    // With Precision=0 the amount 2.4 is rounded to 2, and the two leading blanks belong to the
    // format.
    EXPECT_EQ(FormatAmount(2.4), QStringLiteral("  2"));
}

TEST_F(TfmMainTest, TheSettingsButtonAppliesTheSettingsAgainOnlyWhenSaved)
{
    setConfig(QStringLiteral("PurchaseAccountID=0,TaxAccountID=0"), QStringLiteral("Old"));
    setRole(QStringLiteral("accadm"));
    TfmMain* m = login();
    ASSERT_TRUE(m->sbConfig->isEnabled());
    // Meanwhile the role loses accounting and the title changes.
    exec(conn, QStringLiteral("update Roles set Functions = 'chqadm' where RoleName = :R"),
         {{QStringLiteral("R"), role}});
    exec(conn, QStringLiteral("update Config set Title = 'New'"));
    conn->transaction()->commit();

    // The cancelled round must come first: the database already holds the new title and role, so
    // the old values prove that nothing was read again.
    for (bool save : {false, true}) {
        SCOPED_TRACE(save ? "saved" : "cancelled");
        // Answer the settings window once it is up (events queued before it
        // opens may run first).
        bool shown = false;
        // The click on sbConfig doesn't return until the settings window closes, so the answer has
        // to come from a timer that runs in the event loop of that window.
        QTimer poll;
        poll.setInterval(0);
        QObject::connect(&poll, &QTimer::timeout, fmConfig, [&] {
            if (!fmConfig->isVisible())
                return;
            poll.stop();
            shown = true;
            save ? fmConfig->accept() : fmConfig->reject();
        });
        poll.start();
        m->sbConfig->click();
        // Stops the timer also when the window did not come up; shown then stays false and fails
        // the check.
        poll.stop();
        EXPECT_TRUE(shown);
        EXPECT_EQ(m->Title, save ? QStringLiteral("New") : QStringLiteral("Old"));
        // chqadm also brings the settings button, so only the module button changes, from
        // accounting to cheques.
        EXPECT_EQ(shownRightsControls(m), save ? (std::set<std::string>{"sbConfig", "sbCheques"})
                                               : (std::set<std::string>{"sbConfig", "sbAccounting"}));
    }
    EXPECT_TRUE(errors.empty());
}

// Runs Step once Dialog is up as the modal window (events queued before it
// opens may run first), and closes it if Step left it open.
void whenModalShown(QDialog* Dialog, std::function<void()> Step)
{
    // On the heap because this function returns at once, before the dialog is up; the timer
    // deletes itself after it has found the dialog.
    auto* poll = new QTimer();
    poll->setInterval(0);
    QObject::connect(poll, &QTimer::timeout, [poll, Dialog, Step] {
        // Compares with the active modal widget instead of asking for visibility, so Step waits
        // until Dialog is in front of other modal windows.
        if (QApplication::activeModalWidget() != Dialog)
            return;
        // Stopped before Step runs: Step may open another dialog with its own event loop, in which
        // this timer would fire again and start Step a second time.
        poll->stop();
        poll->deleteLater();
        Step();
        if (Dialog->isVisible()) {
            // An open dialog would keep the caller's click from returning, so it is reported as a
            // failure and closed instead of letting the test hang.
            ADD_FAILURE() << Dialog->objectName().toStdString() << " was left open";
            Dialog->reject();
        }
    });
    poll->start();
}

// Each account button of the settings opens the chart under its own title
// and puts the chosen account's code into its own box; a chart closed
// without a choice changes nothing.
TEST_F(TfmMainTest, EachAccountButtonOfTheSettingsFillsItsOwnBoxFromTheChart)
{
    // Account 9 is the parent and 31 the account to choose. Its code is not its number, so a box
    // filled with the id would be noticed.
    testdb::addAccount(conn, 9, 0, 2, QStringLiteral("1"), QStringLiteral("Assets"));
    testdb::addAccount(conn, 31, 9, 1, QStringLiteral("ض-1"), QStringLiteral("Tax"));
    conn->transaction()->commit();
    setConfig(QStringLiteral("PurchaseAccountID=0,TaxAccountID=0"));
    // Accounting, cheques and stock rights together make the pages used below available in the
    // settings window.
    setRole(QStringLiteral("sysadm,accadm,chqadm,stkadm"));
    TfmMain* m = login();
    // The settings buttons work with this global chart window, so it must exist before the first
    // click. It is deleted and set to null at the end.
    fmAccountsTree = new TfmAccountsTree();
    TfmConfig* w = fmConfig;
    struct Case {
        QWidget* page;
        QPushButton* button;
        QLineEdit* edit;
        QString title;
    };
    const Case cases[] = {
        {w->tsCheques, w->bbRecCheques, w->edRecChequesAccID, QStringLiteral("اختيار حساب شيكات تحت التحصيل (واردة)")},
        {w->tsCheques, w->bbOrigCheques, w->edOrigChequesAccID, QStringLiteral("اختيار حساب شيكات صادرة")},
        {w->tsStock, w->bbSelectSales, w->edSalesAccountID, QStringLiteral("اختيار حساب المبيعات")},
        {w->tsStock, w->bSelectCash, w->edCashAccountID, QStringLiteral("اختيار حساب الخزنة")},
        {w->tsStock, w->bbSelectPurch, w->edPurchAccountID, QStringLiteral("اختيار حساب المشتروات")},
        {w->tsStock, w->bbSelectTaxAccount, w->edTaxAccountID, QStringLiteral("اختيار حساب الضريبة")},
    };
    bool shown = false;
    // Set up before the click on sbConfig, which blocks. The whole loop over the cases then runs
    // inside the settings window's event loop.
    whenModalShown(w, [&] {
        shown = true;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.title.toStdString());
            w->PageControl1->setCurrentWidget(c.page);
            // Every box is emptied, so that after the choice exactly one may hold a text, and a
            // button wired to a neighbour's box shows up.
            for (const Case& other : cases)
                other.edit->clear();
            QString title;
            // The click below blocks while the chart is open, so the choice is prepared first. The
            // title is only stored here and compared after the chart has closed.
            whenModalShown(fmAccountsTree, [&title] {
                title = fmAccountsTree->laTitle->text();
                fmAccountsTree->LocateAccount(31);
                fmAccountsTree->bbSelect->click();
            });
            ASSERT_TRUE(c.button->isVisible());
            ASSERT_TRUE(c.button->isEnabled());
            QTest::mouseClick(c.button, Qt::LeftButton);
            EXPECT_EQ(title, c.title);
            for (const Case& other : cases)
                EXPECT_EQ(other.edit->text(), other.edit == c.edit ? QStringLiteral("ض-1") : QString());

            // Opens the same chart again and leaves it without a choice; the code from the first
            // round must still be in the box.
            whenModalShown(fmAccountsTree, [] { fmAccountsTree->reject(); });
            QTest::mouseClick(c.button, Qt::LeftButton);
            EXPECT_EQ(c.edit->text(), QStringLiteral("ض-1"));
        }
        // Leaves without saving and ends the blocked click on sbConfig.
        w->reject();
    });
    m->sbConfig->click();
    EXPECT_TRUE(shown);
    delete fmAccountsTree;
    fmAccountsTree = nullptr;
    EXPECT_TRUE(errors.empty());
}

TEST_F(TfmMainTest, AccountBalanceTextGivesTheAmountAndTheSide)
{
    exec(conn, QStringLiteral("insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) "
                              "values (1, 0, 'Cash', 1, '11', 1)"));
    exec(conn, QStringLiteral("insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) "
                              "values (2, 0, 'Bank', 1, '12', 1)"));
    exec(conn, QStringLiteral("insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) "
                              "values (3, 0, 'Even', 1, '13', 1)"));
    // Every type and date counts: a closing line (type 3) and an old one.
    const char* lines[] = {
        "insert into Trans (UserName, AccountID, EntryID, Debit, Credit, TransType, TransTime) values ('x', 1, 1, 1234.5, 0, 1, '2001-01-01')",
        "insert into Trans (UserName, AccountID, EntryID, Debit, Credit, TransType, TransTime) values ('x', 1, 2, 0, 0.25, 3, current_timestamp)",
        "insert into Trans (UserName, AccountID, EntryID, Debit, Credit, TransType, TransTime) values ('x', 2, 1, 0, 1000, 2, current_timestamp)",
        "insert into Trans (UserName, AccountID, EntryID, Debit, Credit, TransType, TransTime) values ('x', 3, 3, 0.1, 0, 1, current_timestamp)",
        "insert into Trans (UserName, AccountID, EntryID, Debit, Credit, TransType, TransTime) values ('x', 3, 3, 0.2, 0, 1, current_timestamp)",
        "insert into Trans (UserName, AccountID, EntryID, Debit, Credit, TransType, TransTime) values ('x', 3, 4, 0, 0.3, 1, current_timestamp)",
    };
    for (const char* sql : lines)
        exec(conn, QString::fromLatin1(sql));
    conn->transaction()->commit();
    setConfig(QStringLiteral("PurchaseAccountID=0,TaxAccountID=0,Precision=3"));
    setRole(QStringLiteral("acc"));
    TfmMain* m = login();
    ASSERT_EQ(m->Precision, QStringLiteral("3"));

    struct Case { int id; const char* amount; const char* side; };
    // Debit less credit decides the side: account 1 has 1234.5 - 0.25 = 1234.25 and is a debit,
    // account 2 has 0 - 1000 and is a credit. With Precision 3 a whole amount still comes without
    // decimals, as "1,000". In binary floating point 0.1 + 0.2 - 0.3 leaves a tiny remainder,
    // which must not pick a side.
    const Case cases[] = {
        {1, "1,234.250", "مدين"},
        {2, "1,000", "دائن"},
        {3, "  0", "unchanged"},   // 0.1 + 0.2 - 0.3 balances
        {99, "  0", "unchanged"},  // no lines at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Markers that show whether the call wrote to the text. For a zero balance the amount is
        // written and the side keeps its marker.
        QString amount = QStringLiteral("unchanged");
        QString side = QStringLiteral("unchanged");
        ASSERT_TRUE(m->AccountBalanceText(c.id, amount, side));
        EXPECT_EQ(amount, QString::fromUtf8(c.amount));
        EXPECT_EQ(side, QString::fromUtf8(c.side));
    }

    // A balance that cannot be read changes neither text.
    dmData->IBConnection1->close();
    QString amount = QStringLiteral("a"), side = QStringLiteral("s");
    // The result is what tells a caller that the texts are still its own, so it has to be checked
    // before they are used.
    EXPECT_FALSE(m->AccountBalanceText(1, amount, side));
    EXPECT_EQ(amount, QStringLiteral("a"));
    EXPECT_EQ(side, QStringLiteral("s"));
    // The failed reading brought up the error dialog, which is closed here so that it does not
    // stay open after the test.
    fmErrorDlg->close();
}

TEST_F(TfmMainTest, AnAccountComboResolvesATypedCodeOrSearch)
{
    for (const char* sql : {
             "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) "
             "values (1, 0, 'Assets', 1, '1', 2)",
             "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) "
             "values (11, 1, 'Cash box', 1, '11', 1)",
             "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) "
             "values (12, 1, 'Cash at bank', 1, '12', 1)"})
        exec(conn, QString::fromLatin1(sql));
    conn->transaction()->commit();
    setRole(QStringLiteral("acc"));
    TfmMain* m = login();

    struct Case { const char* typed; const char* text; QStringList items; };
    // A code finds its one account. A word is searched in the names without regard to case: "cash"
    // finds 11 and 12, lists both and takes the first. A search without a hit empties the list but
    // leaves the typed text.
    const std::vector<Case> cases = {
        {"11", "[11] Cash box", {QStringLiteral("[11] Cash box")}},
        {"cash", "[11] Cash box", {QStringLiteral("[11] Cash box"), QStringLiteral("[12] Cash at bank")}},
        {"[12] Cash", "[12] Cash", {QStringLiteral("old")}},   // already a caption: left alone
        {"zzz", "zzz", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        QComboBox combo;
        combo.setEditable(true);
        // An old entry shows whether the list was rebuilt: it must be gone after a search and
        // still there for a text that is already a caption.
        combo.addItem(QStringLiteral("old"));
        combo.setEditText(QString::fromLatin1(c.typed));
        m->ResolveAccountCombo(&combo);
        EXPECT_EQ(combo.currentText(), QString::fromLatin1(c.text));
        QStringList items;
        for (int i = 0; i < combo.count(); ++i)
            items << combo.itemText(i);
        // Sorted so that the comparison does not depend on the order in which the combo lists the
        // accounts.
        items.sort();
        EXPECT_EQ(items, c.items);
        // A wait cursor set for the search has to be taken off again, also when nothing was found.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

TEST_F(TfmMainTest, AMissingUserManualIsReported)
{
    setRole(QStringLiteral("accrdr"));
    TfmMain* m = login();
    // Calls the handler directly, because the link is disabled while the manual is missing and a
    // click would not get this far.
    m->laUserManualClick();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].module, QStringLiteral("main"));
    EXPECT_EQ(fmErrorDlg->stTitle->text(), QStringLiteral("تعذر فتح دليل المستخدم"));
    EXPECT_EQ(fmErrorDlg->meDetail->toPlainText(), QStringLiteral("الرجاء التأكد من وجود الملف Zelkaf4.pdf"));
}

TEST_F(TfmMainTest, TheManualsLinkIsUsableExactlyWhenTheManualIsInstalled)
{
    setRole(QStringLiteral("accrdr"));
    TfmMain* m = login();
    m->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m));
    const QString manual = AppPaths::folder() + QStringLiteral("/Zelkaf4.pdf");
    // The fixture's private paths should start without the manual; a file left over there would
    // make the next checks meaningless.
    ASSERT_FALSE(QFileInfo::exists(manual));
    EXPECT_FALSE(m->laUserManual->isEnabled());
    EXPECT_TRUE(m->laUserManual->toolTip().contains(QStringLiteral("Zelkaf4.pdf")));
    // A click on the dead link does nothing, not even an error.
    QTest::mouseClick(m->laUserManual, Qt::LeftButton, {}, m->laUserManual->rect().center());
    EXPECT_TRUE(errors.empty());

    QFile file(manual);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4\n");
    file.close();
    // The window looks for the file when it is shown, so hiding and showing it again is what
    // enables the link.
    m->hide();
    m->show();
    EXPECT_TRUE(m->laUserManual->isEnabled());
    EXPECT_TRUE(m->laUserManual->toolTip().isEmpty());
    QFile::remove(manual);
}

namespace {

// A minimal module window. It needs Q_OBJECT so that a search by class can tell it from a plain
// QWidget, and the moc include at the end of the file because the class is declared in a .cpp.
class DummyModule : public QWidget
{
    Q_OBJECT
public:
    explicit DummyModule(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_DeleteOnClose); }
};

} // namespace

TEST_F(TfmMainTest, AModuleWindowFillsTheHostAndComesBackUntilClosed)
{
    setRole(QStringLiteral("accrdr"));
    TfmMain* m = login();
    m->show();
    // A QPointer turns null when its object is destroyed, which lets the test see the deletion
    // after close.
    QPointer<DummyModule> first = m->OpenModuleWindow<DummyModule>();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->parentWidget(), m->paYard);
    EXPECT_EQ(first->geometry(), m->paYard->rect());
    EXPECT_TRUE(first->isVisible());
    // While the window is open a second call returns the same one instead of stacking another on
    // the host.
    EXPECT_EQ(m->OpenModuleWindow<DummyModule>(), first.data());
    m->resize(1300, 700);
    QApplication::processEvents();
    EXPECT_EQ(first->geometry(), m->paYard->rect());

    first->close();
    // Closing with WA_DeleteOnClose only queues the deletion; this carries it out now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first);
    DummyModule* second = m->OpenModuleWindow<DummyModule>();
    // Not compared with the address of the first window, since the allocator may hand out the same
    // memory again.
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(m->paYard->findChildren<DummyModule*>().size(), 1);
}

TEST_F(TfmMainTest, TheDocumentsModuleOpensOnlyWhileTheUserMayReadDocuments)
{
    ScopedScriptedPrompts prompts;
    setConfig(QStringLiteral("PurchaseAccountID=0,TaxAccountID=0"));
    setRole(QStringLiteral("accrdr, docrdr"));
    TfmMain* m = login();
    m->show();
    // Changes the role behind the window's back. The data module's Commit ends its running
    // transaction so that LoadRights reads the new row. The buttons are not updated, which leaves
    // sbDocuments enabled under a right that is gone.
    const auto setRights = [this, m](const QString& functions) {
        exec(conn, QStringLiteral("update Roles set Functions = :F where RoleName = :R"),
             {{QStringLiteral("F"), functions}, {QStringLiteral("R"), role}});
        conn->transaction()->commit();
        dmData->Commit();
        m->Security->LoadRights(dmData->sqGeneral);
    };
    const auto documentsWindows = [m] { return m->paYard->findChildren<TfmDocumentsMod*>(); };

    // The right is taken away while the button is still offered.
    setRights(QStringLiteral("accrdr"));
    ASSERT_TRUE(m->sbDocuments->isEnabled());
    QTest::mouseClick(m->sbDocuments, Qt::LeftButton);
    ASSERT_EQ(prompts->recorded().size(), 1u);
    EXPECT_EQ(prompts->lastText(), QStringLiteral("ليس لديك صلاحية للقيام بهذه العملية"));
    // Another module asking for a document is refused alike.
    prompts->clear();
    // The refusal must sit in ShowDocumentsModule itself, not only in the button, and a caller has
    // to be ready for a null result.
    EXPECT_EQ(m->ShowDocumentsModule(1), nullptr);
    ASSERT_EQ(prompts->recorded().size(), 1u);
    EXPECT_EQ(prompts->lastText(), QStringLiteral("ليس لديك صلاحية للقيام بهذه العملية"));
    EXPECT_TRUE(documentsWindows().isEmpty());

    // Given back, the same button opens the module.
    setRights(QStringLiteral("accrdr, docrdr"));
    // Cleared so that the next check sees only what the permitted click asks.
    prompts->clear();
    QTest::mouseClick(m->sbDocuments, Qt::LeftButton);
    EXPECT_TRUE(prompts->recorded().empty()) << prompts->lastText().toStdString();
    ASSERT_EQ(documentsWindows().size(), 1);
    EXPECT_TRUE(documentsWindows().first()->isVisible());
    EXPECT_TRUE(errors.empty());
}

namespace {

// An object whose user event throws the database error Text.
class FailingObject : public QObject
{
public:
    explicit FailingObject(const QString& Text) : text(Text) {}
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::User)
            throw FbError(text);
        return QObject::event(e);
    }

private:
    QString text;
};

} // namespace

TEST_F(TfmMainTest, NoErrorShowsOrReportsAConnectionsPasswordWhicheverWayItComes)
{
    const QString user = dmData->IBConnection1->userName();
    const QString password = dmData->IBConnection1->password();
    // The test looks for the password inside error texts, so without one it would prove nothing.
    ASSERT_FALSE(password.isEmpty());
    const QString admin = QStringLiteral("Adm1n-Secret");
    // A second connection gets a different password, so that masking only the main connection's
    // would fail the third case.
    dmData->ibcSuper->setPassword(admin);
    setRole(QStringLiteral("accrdr"));
    login();
    // As the start-up wires them.
    TfmMain::InstallAppException();
    dmData->onShowError = [](const QString& module, const QString& title, const QString& detail, bool warning) {
        TfmMain::ShowError(module, title, detail, warning);
    };

    struct Case {
        const char* path;
        std::function<void()> fail;
        QString title, detail;   // as shown
    };
    // The passwords are replaced by *** and the rest of the text stays, the user name included. In
    // the third case the title holds one password and the detail both, so each text has to be
    // masked on its own.
    const std::vector<Case> cases = {
        {"the global handler",
         [&] {
             FailingObject failing(QStringLiteral("login ") + user + QLatin1Char('/') + password + QStringLiteral(" refused"));
             QEvent event(QEvent::User);
             QCoreApplication::sendEvent(&failing, &event);
         },
         QStringLiteral("خطأ عام"), QStringLiteral("login ") + user + QStringLiteral("/*** refused")},
        {"a data routine showing its own failure",
         [&] { dmData->SetDocumentAttachment(1, QStringLiteral("/x/") + password + QStringLiteral("/a.fdb"), 1); },
         QString(), QStringLiteral("إسم قاعدة بيانات المرفقات غير صالح: /x/***/a.fdb")},
        {"a window showing the data module's last error",
         [&] {
             TfmMain::ShowError(QStringLiteral("accounting"), QStringLiteral("failed as ") + admin,
                                admin + QLatin1Char(' ') + password + QLatin1Char(' ') + user);
         },
         QStringLiteral("failed as ***"), QStringLiteral("*** *** ") + user},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        fmErrorDlg->hide();
        errors.clear();
        c.fail();
        ASSERT_TRUE(fmErrorDlg->isVisible());
        // The data routine's case leaves its title empty to mean that the title is not compared.
        if (!c.title.isEmpty()) {
            EXPECT_EQ(fmErrorDlg->stTitle->text(), c.title);
        }
        EXPECT_EQ(fmErrorDlg->meDetail->toPlainText(), c.detail);
        ASSERT_EQ(errors.size(), 1u);
        // The report has to be built from the masked title, so the recorded one must equal what
        // the dialog shows.
        EXPECT_EQ(errors[0].title, fmErrorDlg->stTitle->text()) << "the usage report quotes no password either";
    }
}

TEST(TfmMainRoutines, IsDigits)
{
    // Only the digits 0 to 9 count: Arabic-Indic digits, blanks and a sign are refused, and so is
    // the empty text. Leading zeros are allowed.
    const std::vector<std::pair<QString, bool>> cases = {
        {QString(), false}, {QStringLiteral("12a"), false}, {QStringLiteral("٠١٢"), false},
        {QStringLiteral(" 1"), false}, {QStringLiteral("-1"), false}, {QStringLiteral("0042"), true},
    };
    for (const auto& [text, digits] : cases)
        EXPECT_EQ(TfmMain::IsDigits(text), digits) << text.toStdString();
}

TEST(TfmMainRoutines, NumbersDefaultToZero)
{
    EXPECT_EQ(StrToIntDef0(QStringLiteral(" 42 ")), 42);
    // A text that is not a whole number gives 0; it is not cut down to 4.
    EXPECT_EQ(StrToIntDef0(QStringLiteral("4.2")), 0);
    EXPECT_EQ(StrToIntDef0(QString()), 0);
    EXPECT_DOUBLE_EQ(StrToFloatDef0(QStringLiteral(" 4.25")), 4.25);
    // A comma is not taken as the decimal sign, so the whole text counts as no number.
    EXPECT_DOUBLE_EQ(StrToFloatDef0(QStringLiteral("4,25")), 0);
}

TEST(TfmMainRoutines, FindFormByCaptionIgnoresCaseAndClass)
{
    QWidget owner;
    auto* a = new QWidget(&owner);
    a->setWindowTitle(QStringLiteral("Report"));
    auto* b = new QLabel(&owner);
    b->setWindowTitle(QStringLiteral("Ledger"));
    EXPECT_EQ(TfmMain::FindFormByCaption(&owner, QStringLiteral("LEDGER"), QLabel::staticMetaObject), b);
    EXPECT_EQ(TfmMain::FindFormByCaption(&owner, QStringLiteral("report"), QWidget::staticMetaObject), a);
    // The caption matches a plain QWidget, but the search asks for QLabel, so nothing is found.
    // Asking for QWidget would accept subclasses too.
    EXPECT_EQ(TfmMain::FindFormByCaption(&owner, QStringLiteral("report"), QLabel::staticMetaObject), nullptr);
}

TEST_F(TfmMainTest, FormatDateHijriFollowsTheCalendarSetting)
{
    const QDateTime when(QDate(2020, 1, 1), QTime(14, 5));
    // Before the setting is loaded the pattern is followed as written; nn stands for the minutes.
    EXPECT_EQ(FormatDateHijri(QStringLiteral("yyyy-mm-dd hh:nn"), when), QStringLiteral("2020-01-01 14:05"));
    setConfig(QStringLiteral("PurchaseAccountID=0,TaxAccountID=0,Calender=1"));
    // The formatting takes the calendar from the settings window, so loading the row there is
    // enough and no login is needed.
    ASSERT_TRUE(fmConfig->LoadConfig());
    ASSERT_TRUE(fmConfig->IsHijri());
    // In the Hijri calendar the date part has its own form, day.month.year without leading zeros,
    // whatever the pattern's order; the time part still follows the pattern.
    EXPECT_EQ(FormatDateHijri(QStringLiteral("yyyy-mm-dd hh:nn"), when), QStringLiteral("5.5.1441 14:05"));
    EXPECT_EQ(FormatDateHijri(QStringLiteral("yyyy-mm-dd"), when), QStringLiteral("5.5.1441"));
}

#include "TfmMainTest.moc"
