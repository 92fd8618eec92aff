// A private branch below a public top-level branch, in the four balance
// reports run from the accounting window: a user outside the branch's group
// sees neither its accounts nor their amounts (rows, print and totals), while
// a member of that group sees them.

#include "ReportFixture.h"

#include "TfmAccountingMod.h"
#include "TfmDateDialog.h"
#include "TfmEditReports.h"
#include "TfmSelAccounts.h"
#include "TfmSelectGeneralReport.h"
#include "TfmSummaryData.h"
#include "TfmSummaryReport.h"
#include "THejriDatePicker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

namespace {

const QString Debit = QStringLiteral("مدين");
const QString Total = QStringLiteral("المجموع");

constexpr int OwnerID = 500;                      // the clerk, in groups 10 and 20
constexpr int OutsiderID = 501;                   // in group 10 only

// The chart:
//   100 [1] Assets, top level, of group 10, not private:
//       101 [101] Cash
//       110 [11] Vault, private to group 20: 111 [111] Gold
//   301 [301] Capital, top level, of group 10: the other side of every entry
//
// The journal: 2020-05-15 Gold D 500; 2020-05-16 Cash D 20;
// 2020-06-02 Cash D 100; 2020-06-03 Gold D 7,000.
//
// Assets: 120 to the outsider (Cash alone), 7,620 to the owner.
class PrivateBranchReportsTest : public ReportFixture
{
protected:
    void SetUp() override
    {
        ReportFixture::SetUp();
        addClerk(QStringLiteral("accadm"), {10, 20});
        execAll({
            "insert into Users (UserID, Login, FullName, Role) values (501, 'outsider', 'Group ten only', 'clerks')",
            "insert into UserGroups (UserID, GroupID) values (501, 10)",
        });
        testdb::addAccount(conn, 100, 0, 2, QStringLiteral("1"), QStringLiteral("Assets"), 0, 10);
        testdb::addAccount(conn, 101, 100, 1, QStringLiteral("101"), QStringLiteral("Cash"));
        testdb::addAccount(conn, 110, 100, 2, QStringLiteral("11"), QStringLiteral("Vault"), 1, 20);
        testdb::addAccount(conn, 111, 110, 1, QStringLiteral("111"), QStringLiteral("Gold"));
        testdb::addAccount(conn, 301, 0, 1, QStringLiteral("301"), QStringLiteral("Capital"), 0, 10);
        testdb::addConfig(conn, when(2019, 1, 1, 0));
        const struct { QDateTime time; int account; double amount; } lines[] = {
            {when(2020, 5, 15), 111, 500}, {when(2020, 5, 16), 101, 20},
            {when(2020, 6, 2), 101, 100},  {when(2020, 6, 3), 111, 7000},
        };
        int id = 0;
        for (const auto& l : lines) {
            ++id;
            entry(id, l.time, 10, 1, id, QString(), {{2 * id, l.account, l.amount, 0, "x"}, {2 * id + 1, 301, 0, l.amount, "x"}});
        }
        startSession();
        fmSelAccounts = new TfmSelAccounts();
        fmSelectGeneralReport = new TfmSelectGeneralReport();
        fmEditReports = new TfmEditReports();
        fmDateDialog = new TfmDateDialog();
    }

    void TearDown() override
    {
        delete window;
        delete fmDateDialog;
        delete fmEditReports;
        delete fmSelectGeneralReport;
        delete fmSelAccounts;
        ReportFixture::TearDown();
    }

    // The user logs in (the session's settings kept) and opens the window.
    void openAs(int userID)
    {
        delete window;
        loginAs(userID, userID == OwnerID ? QStringLiteral("clerk") : QStringLiteral("outsider"),
                QStringLiteral("clerks"));
        fmMain->CurrencyUnit = QStringLiteral("JD");
        fmMain->CurrencyName = QStringLiteral("Dinar");
        fmMain->Precision = QStringLiteral("2");
        window = new TfmAccountingMod();
        window->resize(1200, 700);
        window->show();
        QCoreApplication::processEvents();
    }

    // The general report button with the Assets branch chosen, for a type
    // and, when From is valid, dates.
    void runGeneral(int type, const QDate& from = QDate(), const QDate& to = QDate())
    {
        documents.clear();
        QTimer::singleShot(0, fmSelectGeneralReport, [=] {
            fmSelectGeneralReport->cxAccount->setChecked(true);
            fmSelectGeneralReport->AddAccount(100);
            fmSelectGeneralReport->cbType->setCurrentIndex(type);
            fmSelectGeneralReport->cxIncludeArchived->setChecked(true);
            fmSelectGeneralReport->cxDate->setChecked(from.isValid());
            if (from.isValid()) {
                fmSelectGeneralReport->deFromDate->SetDate(from);
                fmSelectGeneralReport->deToDate->SetDate(to);
            }
            fmSelectGeneralReport->bbSelect->click();
        });
        window->sbGeneralReport->click();
    }

    QPointer<TfmAccountingMod> window;
};

struct Seen
{
    int user;
    // Trial balance: the Assets row's debit and the debit total.
    QString trialAssets;
    // Balances summary by accounts, net view: the grid.
    QStringList byAccounts;
    // By branches: the Assets row and the printed name column and total.
    QString byBranches;
    QStringList printedNames;
    QString printedTotal;
    // Movement by months, May and June.
    QStringList months;
    // Daily balances of June 1 to 5: the current balance and the first opening.
    QString dailyCurrent;
    QString dailyOpening;
};

} // namespace

TEST_F(PrivateBranchReportsTest, AUserOutsideTheSubBranchsGroupSeesNeitherItsAccountsNorTheirAmounts)
{
    const Seen cases[] = {
        {OutsiderID, QStringLiteral("120.00"),
         {"101|Cash|120.00||", "||||", "|" + Total + "|120.00|0.00|120.00 " + Debit},
         QStringLiteral("1|Assets|120.00||"), {QStringLiteral("Assets")}, QStringLiteral("120.00"),
         {"20.00 " + Debit, "100.00 " + Debit}, QStringLiteral("120.00"), QStringLiteral("20.00")},
        {OwnerID, QStringLiteral("7,620.00"),
         {"101|Cash|120.00||", "111|Gold|7,500.00||", "||||", "|" + Total + "|7,620.00|0.00|7,620.00 " + Debit},
         QStringLiteral("1|Assets|7,620.00||"), {QStringLiteral("Assets")}, QStringLiteral("7,620.00"),
         {"520.00 " + Debit, "7,100.00 " + Debit}, QStringLiteral("7,620.00"), QStringLiteral("520.00")},
    };
    for (const Seen& c : cases) {
        SCOPED_TRACE(c.user == OwnerID ? "the owner" : "the outsider");
        openAs(c.user);

        // Trial balance over all time.
        documents.clear();
        QTimer::singleShot(0, fmSelAccounts, [] {
            fmSelAccounts->cxDate->setChecked(false);
            fmSelAccounts->bbSelect->click();
        });
        window->sbBalance->click();
        ASSERT_EQ(documents.size(), 1u);
        EXPECT_EQ(texts(*documents.front(), QStringLiteral("RLDBText4")), (QStringList{"Assets", "Capital"}));
        EXPECT_EQ(texts(*documents.front(), QStringLiteral("laDebit")).value(0), c.trialAssets);
        EXPECT_EQ(text(*documents.front(), QStringLiteral("laDebitSummary")), c.trialAssets);

        // Balances summary by accounts and by branches, with its print.
        runGeneral(1);
        ASSERT_TRUE(fmSummaryData);
        EXPECT_EQ(grid(fmSummaryData), c.byAccounts);
        delete fmSummaryData;
        runGeneral(2);
        ASSERT_TRUE(fmSummaryData);
        EXPECT_EQ(grid(fmSummaryData).value(0), c.byBranches);
        fmSummaryData->bbReport->click();
        ASSERT_EQ(documents.size(), 1u);
        EXPECT_EQ(texts(*documents.front(), QStringLiteral("dbAccountName")), c.printedNames);
        EXPECT_TRUE(text(*documents.front(), QStringLiteral("laTotalValue")).startsWith(c.printedTotal))
            << text(*documents.front(), QStringLiteral("laTotalValue")).toStdString();
        delete fmSummaryData;

        // Movement by months.
        runGeneral(6, QDate(2020, 5, 1), QDate(2020, 6, 30));
        ASSERT_EQ(documents.size(), 1u);
        EXPECT_EQ(texts(*documents.front(), QStringLiteral("laDiff")), c.months);

        // Daily balances.
        runGeneral(5, QDate(2020, 6, 1), QDate(2020, 6, 5));
        ASSERT_EQ(documents.size(), 1u);
        EXPECT_EQ(text(*documents.front(), QStringLiteral("laAccountValue")), c.dailyCurrent);
        EXPECT_EQ(texts(*documents.front(), QStringLiteral("laOpening")).value(0), c.dailyOpening);
        EXPECT_TRUE(prompts->messages().empty());
    }
}

TEST_F(PrivateBranchReportsTest, ALargerChartLeavesThemOutAlike)
{
    // More accounts under Assets and many elsewhere: the journal is read with
    // the account of each line rather than by leaving a few accounts out.
    for (int i = 0; i < 12; ++i)
        testdb::addAccount(conn, 120 + i, 100, 1, QStringLiteral("12%1").arg(i), QStringLiteral("Till %1").arg(i));
    for (int i = 0; i < 70; ++i)
        testdb::addAccount(conn, 1000 + i, 0, 1, QStringLiteral("9%1").arg(i), QStringLiteral("Other %1").arg(i));
    conn->transaction()->commit();
    dmData->Commit();
    openAs(OutsiderID);
    runGeneral(6, QDate(2020, 5, 1), QDate(2020, 6, 30));
    ASSERT_EQ(documents.size(), 1u);
    EXPECT_EQ(texts(*documents.front(), QStringLiteral("laDiff")), (QStringList{"20.00 " + Debit, "100.00 " + Debit}));
    runGeneral(5, QDate(2020, 6, 1), QDate(2020, 6, 5));
    ASSERT_EQ(documents.size(), 1u);
    EXPECT_EQ(text(*documents.front(), QStringLiteral("laAccountValue")), QStringLiteral("120.00"));
}

TEST_F(PrivateBranchReportsTest, TheLedgerAndTheEntriesOfTheTopBranchShowTheSubBranchToItsMembersOnly)
{
    // The dialog hands the chosen top branch over with every branch below
    // it, the private one too. Accounts under the private branch in a
    // number that would show if it were chosen line by line: the outsider
    // still sees Cash alone, the owner every line.
    for (int i = 0; i < 20; ++i)
        testdb::addAccount(conn, 200 + i, 110, 1, QStringLiteral("2%1").arg(i), QStringLiteral("Bar %1").arg(i));
    entry(9, when(2020, 6, 4), 10, 1, 9, QString(), {{18, 205, 40, 0, "x"}, {19, 301, 0, 40, "x"}});
    conn->transaction()->commit();
    dmData->Commit();
    const struct
    {
        int user;
        QStringList ledgerAccounts;
        QString debitTotal;
        QStringList entryAccounts;
    } cases[] = {
        {OutsiderID, {"Cash", "Cash"}, "120.00", {"[101] Cash", "[301] Capital", "[101] Cash", "[301] Capital"}},
        {OwnerID,
         {"Gold", "Cash", "Cash", "Gold", "Bar 5"},
         "7,660.00",
         {"[111] Gold", "[301] Capital", "[101] Cash", "[301] Capital", "[101] Cash", "[301] Capital", "[111] Gold",
          "[301] Capital", "[25] Bar 5", "[301] Capital"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user == OwnerID ? "the owner" : "the outsider");
        openAs(c.user);
        // The ledger statement, then the ledger with a date (its opening
        // balance reads the same choice).
        runGeneral(0);
        ASSERT_EQ(documents.size(), 1u);
        EXPECT_EQ(texts(*documents.front(), QStringLiteral("RLDBText4")), c.ledgerAccounts);
        EXPECT_TRUE(text(*documents.front(), QStringLiteral("laDebitTotal")).startsWith(c.debitTotal))
            << text(*documents.front(), QStringLiteral("laDebitTotal")).toStdString();
        runGeneral(0, QDate(2020, 6, 1), QDate(2020, 6, 30));
        ASSERT_EQ(documents.size(), 1u);
        const QString opening = text(*documents.front(), QStringLiteral("laOpen"));
        EXPECT_TRUE(opening.startsWith(c.user == OwnerID ? QStringLiteral("520.00") : QStringLiteral("20.00")))
            << opening.toStdString();
        // The entries report: an entry found through the branch shows all its
        // lines, a hidden account's line without its account.
        runGeneral(3);
        ASSERT_EQ(documents.size(), 1u);
        EXPECT_EQ(texts(*documents.front(), QStringLiteral("laLineAccount")), c.entryAccounts);
        EXPECT_TRUE(prompts->messages().empty());
    }
}
