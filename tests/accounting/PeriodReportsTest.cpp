// The movement by months and the daily balances on a small journal whose
// figures are worked out by hand below: the rows, the balances and their
// sides as laid out on the page, and runs from the accounting window.

#include "ReportFixture.h"

#include "TfmAccountValuesRep.h"
#include "TfmAccountingMod.h"
#include "TfmDateDialog.h"
#include "TfmMonthsReport.h"
#include "TfmSelectGeneralReport.h"
#include "THejriDatePicker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace {

const QString Debit = QStringLiteral("مدين");
const QString Credit = QStringLiteral("دائن");
const QColor Green(0, 128, 0);
const QColor Red(255, 0, 0);

// The chart: 100 [1] Assets with 101 [101] Cash and 102 [102] Bank; 301 [301]
// Capital on the top level, the other side of every entry.
//
// Cash (for the months):
//   2020-02-20  D 100          before the range
//   2020-03-05  D 40           March, before March 15
//   2020-03-20  C 25
//   2020-04-10  D 300  type 3  (a closing entry)
//   2020-05-05  C 60
//   2020-05-25  D 15           May, after May 10
//   2020-06-01  D 1000         after the months
// Bank (for the days):
//   2020-05-30  D 500          before June
//   2020-06-04  C 120.5, D 20.5   (two entries, -100 on the day)
//   2020-06-06  D 30, C 30     (moves, but ends the day where it began)
//   2020-06-20  D 7            after the range
class PeriodReportsTest : public ReportFixture
{
protected:
    void SetUp() override
    {
        ReportFixture::SetUp();
        addClerk(QStringLiteral("accadm"), {10});
        testdb::addAccount(conn, 100, 0, 2, QStringLiteral("1"), QStringLiteral("Assets"));
        testdb::addAccount(conn, 101, 100, 1, QStringLiteral("101"), QStringLiteral("Cash"));
        testdb::addAccount(conn, 102, 100, 1, QStringLiteral("102"), QStringLiteral("Bank"));
        testdb::addAccount(conn, 301, 0, 1, QStringLiteral("301"), QStringLiteral("Capital"));
        testdb::addConfig(conn, when(2019, 1, 1, 0));
        const struct { QDateTime time; int type; int account; double debit, credit; } lines[] = {
            {when(2020, 2, 20), 1, 101, 100, 0},   {when(2020, 3, 5), 1, 101, 40, 0},
            {when(2020, 3, 20), 1, 101, 0, 25},    {when(2020, 4, 10), 3, 101, 300, 0},
            {when(2020, 5, 5), 1, 101, 0, 60},     {when(2020, 5, 25), 1, 101, 15, 0},
            {when(2020, 6, 1), 1, 101, 1000, 0},   {when(2020, 5, 30), 1, 102, 500, 0},
            {when(2020, 6, 4, 9), 1, 102, 0, 120.5}, {when(2020, 6, 4, 17), 1, 102, 20.5, 0},
            {when(2020, 6, 6, 9), 1, 102, 30, 0},  {when(2020, 6, 6, 23, 59), 1, 102, 0, 30},
            {when(2020, 6, 20), 1, 102, 7, 0},
        };
        int id = 0;
        for (const auto& l : lines) {
            ++id;
            entry(id, l.time, 10, l.type, id, QString(),
                  {{2 * id, l.account, l.debit, l.credit, "x"}, {2 * id + 1, 301, l.credit, l.debit, "x"}});
        }
        startSession();
    }

    void TearDown() override
    {
        delete window;
        delete fmSelectGeneralReport;
        delete fmDateDialog;
        ReportFixture::TearDown();
    }

    static TReportProperties props(int type, const QDate& from, const QDate& to, bool archive = false)
    {
        TReportProperties p;
        p.Title = QStringLiteral("Period");
        p.ReportType = type;
        p.SelectAccounts = true;
        p.IncludeDate = true;
        p.IncludeArchive = archive;
        p.FromDate = from;
        p.ToDate = to;
        return p;
    }

    std::shared_ptr<const rpt::LaidOutDocument> run(const TReportProperties& p, const QString& accounts,
                                                    const QString& caption)
    {
        documents.clear();
        TfmAccountingMod::RunReport(accounts, QString(), caption, p);
        EXPECT_EQ(documents.size(), 1u);
        return documents.empty() ? nullptr : documents.front();
    }

    QPointer<TfmAccountingMod> window;
};

} // namespace

TEST_F(PeriodReportsTest, MonthsSumWholeMonthsWhileBalancesAndTotalsKeepTheDays)
{
    const auto d = run(props(6, QDate(2020, 3, 15), QDate(2020, 5, 10)), QStringLiteral("101"),
                       QStringLiteral("[101] Cash"));
    ASSERT_TRUE(d);
    EXPECT_EQ(texts(*d, QStringLiteral("laDate")), (QStringList{"2020-03", "2020-04", "2020-05"}));
    // March 40 in, 25 out; April only the closing entry, left out; May 15 in
    // (after May 10, still May) and 60 out.
    EXPECT_EQ(texts(*d, QStringLiteral("laDebit")), (QStringList{"40.00", "0.00", "15.00"}));
    EXPECT_EQ(texts(*d, QStringLiteral("laCredit")), (QStringList{"25.00", "0.00", "60.00"}));
    EXPECT_EQ(texts(*d, QStringLiteral("laDiff")), (QStringList{"15.00 " + Debit, "0.00", "45.00 " + Credit}));
    const QList<rpt::Primitive> diffs = d->ItemsNamed(QStringLiteral("laDiff"));
    ASSERT_EQ(diffs.size(), 3);
    EXPECT_EQ(diffs[0].Color, Green);
    EXPECT_EQ(diffs[2].Color, Red);
    // Before March 15: 100 + 40. To the end of May 10: 140 - 25 - 60.
    EXPECT_EQ(text(*d, QStringLiteral("laOpeningBalance")), QStringLiteral("140.00 ") + Debit);
    EXPECT_EQ(color(*d, QStringLiteral("laOpeningBalance")), Green);
    EXPECT_EQ(text(*d, QStringLiteral("laClosingBalance")), QStringLiteral("55.00 ") + Debit);
    // March 15 to May 10: 25 + 60 out.
    EXPECT_EQ(text(*d, QStringLiteral("laDebitTotal")), QStringLiteral("0.00"));
    EXPECT_EQ(text(*d, QStringLiteral("laCreditTotal")), QStringLiteral("85.00"));
    EXPECT_EQ(text(*d, QStringLiteral("laTotal")), QStringLiteral("85.00 ") + Credit);
    EXPECT_EQ(color(*d, QStringLiteral("laTotal")), Red);
    EXPECT_EQ(text(*d, QStringLiteral("laFrom")), QStringLiteral("2020-03-01"));
    EXPECT_EQ(text(*d, QStringLiteral("laTo")), QStringLiteral("2020-05-31"));
    EXPECT_EQ(text(*d, QStringLiteral("laAccounts")), QStringLiteral("[101] Cash"));
    EXPECT_EQ(text(*d, QStringLiteral("rlTitle")), QStringLiteral("Org"));
    EXPECT_EQ(text(*d, QStringLiteral("laCurrency")), QStringLiteral("JD"));
    EXPECT_FALSE(modalPreviews.front());

    // With the closing entries: April's 300 counts everywhere after March 15.
    const auto all = run(props(6, QDate(2020, 3, 15), QDate(2020, 5, 10), true), QStringLiteral("101"), QString());
    ASSERT_TRUE(all);
    EXPECT_EQ(texts(*all, QStringLiteral("laDiff")).value(1), QStringLiteral("300.00 ") + Debit);
    EXPECT_EQ(text(*all, QStringLiteral("laClosingBalance")), QStringLiteral("355.00 ") + Debit);
    EXPECT_EQ(text(*all, QStringLiteral("laTotal")), QStringLiteral("215.00 ") + Debit);
    // Without a caption: the report's title, as the runner hands it on.
    EXPECT_EQ(text(*all, QStringLiteral("laAccounts")), QStringLiteral("Period"));
}

TEST_F(PeriodReportsTest, DailyBalancesPrintTheFirstDayTheLastDayAndTheDaysThatMoved)
{
    const auto d = run(props(5, QDate(2020, 6, 1), QDate(2020, 6, 10)), QStringLiteral("102"),
                       QStringLiteral("[102] Bank"));
    ASSERT_TRUE(d);
    // June 6 moves 30 each way and ends where it began: left out.
    EXPECT_EQ(texts(*d, QStringLiteral("RLDBText1")), (QStringList{"2020-06-01", "2020-06-04", "2020-06-10"}));
    EXPECT_EQ(texts(*d, QStringLiteral("laOpening")), (QStringList{"500.00", "500.00", "400.00"}));
    EXPECT_EQ(texts(*d, QStringLiteral("laOpeningCreditDebit")), (QStringList{Debit, Debit, Debit}));
    EXPECT_EQ(texts(*d, QStringLiteral("laClosing")), (QStringList{"500.00", "400.00", "400.00"}));
    EXPECT_EQ(texts(*d, QStringLiteral("laDiff")), (QStringList{"0.00", "100.00 " + Credit, "0.00"}));
    // Every line of the account: 500 - 100 + 7.
    EXPECT_EQ(text(*d, QStringLiteral("laAccountValue")), QStringLiteral("407.00"));
    EXPECT_EQ(text(*d, QStringLiteral("laCreditDebit")), Debit);
    EXPECT_EQ(text(*d, QStringLiteral("laFrom")), QStringLiteral("2020-06-01"));
    EXPECT_EQ(text(*d, QStringLiteral("laTo")), QStringLiteral("2020-06-10"));
    EXPECT_EQ(text(*d, QStringLiteral("laAccounts")), QStringLiteral("[102] Bank"));
    EXPECT_EQ(text(*d, QStringLiteral("laCurrency")), QStringLiteral("JD"));
    EXPECT_TRUE(prompts->recorded().empty());
    // Right to left: day, opening, closing, movement.
    const auto left = [&](const QString& item) { return printed(*d, item).RectMm.left(); };
    EXPECT_GT(left(QStringLiteral("RLDBText1")), left(QStringLiteral("laOpening")));
    EXPECT_GT(left(QStringLiteral("laOpening")), left(QStringLiteral("laOpeningCreditDebit")));
    EXPECT_GT(left(QStringLiteral("laOpeningCreditDebit")), left(QStringLiteral("laClosing")));
    EXPECT_GT(left(QStringLiteral("laClosingCreditDebit")), left(QStringLiteral("laDiff")));

    // Three decimals: balances and movements with three even when whole.
    fmMain->Precision = QStringLiteral("3");
    SetAmountPrecision(QStringLiteral("3"));
    const auto three = run(props(5, QDate(2020, 6, 1), QDate(2020, 6, 10)), QStringLiteral("102"),
                           QStringLiteral("[102] Bank"));
    ASSERT_TRUE(three);
    EXPECT_EQ(texts(*three, QStringLiteral("laOpening")).front(), QStringLiteral("500.000"));
    EXPECT_EQ(texts(*three, QStringLiteral("laDiff")).value(1), QStringLiteral("100.000 ") + Credit);
}

TEST_F(PeriodReportsTest, DailyBalancesOfSeveralAccountsOrBranchesOpenWithoutABoxOfIds)
{
    prompts->strictMessages = true;
    const auto branches = run(props(5, QDate(2020, 5, 29), QDate(2020, 5, 31)), QString(), QStringLiteral("100"));
    ASSERT_TRUE(branches);
    EXPECT_TRUE(prompts->messages().empty()) << prompts->lastText().toStdString();
    EXPECT_EQ(text(*branches, QStringLiteral("laCurrency")), QStringLiteral("JD"));
    const auto d = run(props(5, QDate(2020, 5, 29), QDate(2020, 5, 31)), QStringLiteral("101,102"), QString());
    ASSERT_TRUE(d);
    EXPECT_TRUE(prompts->messages().empty()) << prompts->lastText().toStdString();
    EXPECT_EQ(text(*d, QStringLiteral("laAccounts")), QString());
    // Cash before May 29: 100 + 40 - 25 + 300 - 60 + 15 = 370; the Bank's 500
    // on May 30.
    EXPECT_EQ(texts(*d, QStringLiteral("RLDBText1")), (QStringList{"2020-05-29", "2020-05-30", "2020-05-31"}));
    EXPECT_EQ(texts(*d, QStringLiteral("laClosing")), (QStringList{"370.00", "870.00", "870.00"}));
    // A range of a single day prints it once.
    const auto one = run(props(5, QDate(2020, 6, 6), QDate(2020, 6, 6)), QStringLiteral("102"),
                         QStringLiteral("[102] Bank"));
    ASSERT_TRUE(one);
    EXPECT_EQ(texts(*one, QStringLiteral("RLDBText1")), QStringList{"2020-06-06"});
}

TEST_F(PeriodReportsTest, RunFromTheAccountingWindow)
{
    fmSelectGeneralReport = new TfmSelectGeneralReport();
    fmDateDialog = new TfmDateDialog();
    window = new TfmAccountingMod();
    window->show();
    QCoreApplication::processEvents();

    // Daily balances need dates: the dialog says so and stays open; with
    // the dates it runs.
    bool stayed = false;
    QTimer::singleShot(0, fmSelectGeneralReport, [&] {
        fmSelectGeneralReport->cxAccount->setChecked(true);
        fmSelectGeneralReport->AddAccount(102);
        fmSelectGeneralReport->cbType->setCurrentIndex(5);
        fmSelectGeneralReport->cxDate->setChecked(false);
        fmSelectGeneralReport->bbSelect->click();
        stayed = fmSelectGeneralReport->isVisible();
        fmSelectGeneralReport->cxDate->setChecked(true);
        fmSelectGeneralReport->deFromDate->SetDate(QDate(2020, 6, 1));
        fmSelectGeneralReport->deToDate->SetDate(QDate(2020, 6, 10));
        fmSelectGeneralReport->bbSelect->click();
    });
    documents.clear();
    window->sbGeneralReport->click();
    EXPECT_TRUE(stayed);
    ASSERT_EQ(prompts->messages().size(), 1u);
    EXPECT_EQ(prompts->messages().front().text, QStringLiteral("لابد من إختيار تاريخ مع تقرير أرصدة اﻷيام"));
    ASSERT_EQ(documents.size(), 1u);
    EXPECT_EQ(texts(*documents.front(), QStringLiteral("RLDBText1")).size(), 3);
    EXPECT_EQ(text(*documents.front(), QStringLiteral("laAccounts")), QStringLiteral("[102] Bank"));
    ASSERT_TRUE(fmAccountValuesRep);

    // The movement by months from a template of the Assets branch.
    testdb::exec(conn, QStringLiteral("insert into Reports (ReportID, Title, GroupID, ReportType, IncludeDate, "
                                      "IncludeArchive) values (1, 'Assets by month', 10, 7, 1, 1)"));
    testdb::exec(conn, QStringLiteral("insert into ReportAccounts (ReportID, AccountID) values (1, 100)"));
    conn->transaction()->commit();
    dmData->Commit();
    window->sbReports->click();
    ASSERT_EQ(window->ReportButtons.size(), 1);
    QTimer::singleShot(0, fmDateDialog, [] {
        fmDateDialog->deFromDate->SetDate(QDate(2020, 5, 1));
        fmDateDialog->deToDate->SetDate(QDate(2020, 6, 30));
        fmDateDialog->bbSelect->click();
    });
    documents.clear();
    window->ReportButtons.front()->click();
    ASSERT_EQ(documents.size(), 1u);
    // The previous run's daily balances are freed.
    EXPECT_EQ(fmAccountValuesRep, nullptr);
    const auto& d = *documents.front();
    EXPECT_EQ(texts(d, QStringLiteral("laDate")), (QStringList{"2020-05", "2020-06"}));
    // May: Cash -60 + 15, Bank +500; June: Cash 1000, Bank -100 + 7.
    EXPECT_EQ(texts(d, QStringLiteral("laDiff")), (QStringList{"455.00 " + Debit, "907.00 " + Debit}));
    EXPECT_EQ(text(d, QStringLiteral("laAccounts")), QStringLiteral("Assets by month"));
}
