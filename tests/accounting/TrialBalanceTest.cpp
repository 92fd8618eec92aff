// The trial balance, run from the accounting window's button through its
// options dialog, on a small chart and journal whose balances are worked out
// by hand below: the rows, their sides, the totals and their difference as
// laid out on the page.

#include "ReportFixture.h"

#include "TfmAccountingMod.h"
#include "TfmAccountsReport.h"
#include "TfmSelAccounts.h"
#include "THejriDatePicker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace {

const QString NoDifference = QStringLiteral("لايوجد");

// The chart (top level first, AccountID descending is the print order):
//   100 [1] Assets, private to group 10: 101 [101] Cash; 110 [11] Banks with
//       111 [111] Bank A and 112 [112] Bank B
//   200 [2] Income: 201 [201] Sales
//   300 [3] Liabilities, private to group 20: 301 [301] Loans
//   400 [4] Capital (postable, on the top level)
//   500 [5] Suspense: 501 [501] Clearing, debited and credited alike
//
// The journal:
//   1  2020-01-10 10:00  t1  Cash D 1000        Capital C 1000
//   2  2020-02-01 10:00  t1  Bank A D 300       Cash C 300
//   3  2020-02-10 10:00  t1  Clearing D 70      Cash C 70
//   4  2020-02-11 10:00  t1  Cash D 70          Clearing C 70
//   5  2020-03-15 10:00  t3  Bank A D 500       Loans C 500       (closing entry: it counts)
//   6  2020-03-31 23:59  t1  Bank B D 250.25    Sales C 250.25    (the last minute of March 31)
//   7  2020-04-01 00:00  t1  Cash D 99          Sales C 99        (the first minute after it)
//
// All time: Assets 1000 - 300 - 70 + 70 + 99 + 300 + 500 + 250.25 = 1,849.25
// debit; Income 349.25, Liabilities 500 and Capital 1,000 credit (1,849.25
// in all); Suspense 0, not printed. Up to March 31: without entry 7, Assets
// 1,750.25 debit and Income 250.25 credit.
class TrialBalanceTest : public ReportFixture
{
protected:
    void SetUp() override
    {
        ReportFixture::SetUp();
        addClerk(QStringLiteral("acc"), {10, 20});
        execAll({
            "insert into Users (UserID, Login, FullName, Role) values (501, 'other', 'Group ten only', 'clerks')",
            "insert into UserGroups (UserID, GroupID) values (501, 10)",
        });
        testdb::addAccount(conn, 100, 0, 2, QStringLiteral("1"), QStringLiteral("Assets"), 1, 10);
        testdb::addAccount(conn, 101, 100, 1, QStringLiteral("101"), QStringLiteral("Cash"));
        testdb::addAccount(conn, 110, 100, 2, QStringLiteral("11"), QStringLiteral("Banks"));
        testdb::addAccount(conn, 111, 110, 1, QStringLiteral("111"), QStringLiteral("Bank A"));
        testdb::addAccount(conn, 112, 110, 1, QStringLiteral("112"), QStringLiteral("Bank B"));
        testdb::addAccount(conn, 200, 0, 2, QStringLiteral("2"), QStringLiteral("Income"));
        testdb::addAccount(conn, 201, 200, 1, QStringLiteral("201"), QStringLiteral("Sales"));
        testdb::addAccount(conn, 300, 0, 2, QStringLiteral("3"), QStringLiteral("Liabilities"), 1, 20);
        testdb::addAccount(conn, 301, 300, 1, QStringLiteral("301"), QStringLiteral("Loans"));
        testdb::addAccount(conn, 400, 0, 1, QStringLiteral("4"), QStringLiteral("Capital"));
        testdb::addAccount(conn, 500, 0, 2, QStringLiteral("5"), QStringLiteral("Suspense"));
        testdb::addAccount(conn, 501, 500, 1, QStringLiteral("501"), QStringLiteral("Clearing"));
        testdb::addConfig(conn, when(2019, 1, 1, 0));

        entry(1, when(2020, 1, 10), 10, 1, 1, QString(), {{1, 101, 1000, 0, "a"}, {2, 400, 0, 1000, "a"}});
        entry(2, when(2020, 2, 1), 10, 1, 2, QString(), {{3, 111, 300, 0, "b"}, {4, 101, 0, 300, "b"}});
        entry(3, when(2020, 2, 10), 10, 1, 3, QString(), {{5, 501, 70, 0, "c"}, {6, 101, 0, 70, "c"}});
        entry(4, when(2020, 2, 11), 20, 1, 4, QString(), {{7, 101, 70, 0, "d"}, {8, 501, 0, 70, "d"}});
        entry(5, when(2020, 3, 15), 10, 3, 5, QString(), {{9, 111, 500, 0, "e"}, {10, 301, 0, 500, "e"}});
        entry(6, when(2020, 3, 31, 23, 59), 10, 1, 6, QString(), {{11, 112, 250.25, 0, "f"}, {12, 201, 0, 250.25, "f"}});
        entry(7, when(2020, 4, 1, 0, 0), 10, 1, 7, QString(), {{13, 101, 99, 0, "g"}, {14, 201, 0, 99, "g"}});
        startSession();
        fmSelAccounts = new TfmSelAccounts();
    }

    void TearDown() override
    {
        delete window;
        delete fmSelAccounts;
        ReportFixture::TearDown();
    }

    TfmAccountingMod* open()
    {
        delete window;
        window = new TfmAccountingMod();
        window->resize(1200, 700);
        window->show();
        QCoreApplication::processEvents();
        return window;
    }

    // Presses the trial balance button; the options dialog gets the date
    // choice (an invalid date: all time) and is confirmed, or cancelled.
    std::shared_ptr<const rpt::LaidOutDocument> run(const QDate& toDate, bool confirm = true)
    {
        documents.clear();
        modalPreviews.clear();
        chooserShown = true;
        QTimer::singleShot(0, fmSelAccounts, [this, toDate, confirm] {
            chooserShown = fmSelAccounts->cbAccount->isVisible() || fmSelAccounts->bbBrowse->isVisible();
            fmSelAccounts->cxDate->setChecked(toDate.isValid());
            if (toDate.isValid())
                fmSelAccounts->deToDate->SetDate(toDate);
            (confirm ? fmSelAccounts->bbSelect : fmSelAccounts->bbCancel)->click();
        });
        window->sbBalance->click();
        EXPECT_LE(documents.size(), 1u);
        return documents.empty() ? nullptr : documents.front();
    }

    QPointer<TfmAccountingMod> window;
    bool chooserShown = true;
};

} // namespace

TEST_F(TrialBalanceTest, AllTimeBalancesOfTheTopLevelRolledUpThroughTheirSubtrees)
{
    QPixmap logo(30, 10);
    logo.fill(Qt::blue);
    fmMain->imLogo->setPixmap(logo);
    // Codes whose order is neither that of the ids nor that of the texts.
    execAll({"update Accounts set Code = '0' where AccountID = 400",
             "update Accounts set Code = '10' where AccountID = 300"});
    conn->transaction()->commit();
    dmData->Commit();
    open();
    ASSERT_TRUE(window->sbBalance->isEnabled());
    const auto d = run(QDate());
    ASSERT_TRUE(d);
    EXPECT_FALSE(chooserShown);
    EXPECT_TRUE(modalPreviews.front());

    // In the order of the codes, the balanced Suspense left out.
    EXPECT_EQ(texts(*d, QStringLiteral("RLDBText1")), (QStringList{"0", "1", "2", "10"}));
    EXPECT_EQ(texts(*d, QStringLiteral("RLDBText4")), (QStringList{"Capital", "Assets", "Income", "Liabilities"}));
    EXPECT_EQ(texts(*d, QStringLiteral("RLDBText6")), (QStringList{"-", "-", "-", "-"}));
    EXPECT_EQ(texts(*d, QStringLiteral("laDebit")), (QStringList{"0.00", "1,849.25", "0.00", "0.00"}));
    EXPECT_EQ(texts(*d, QStringLiteral("laCredit")), (QStringList{"1,000.00", "0.00", "349.25", "500.00"}));
    EXPECT_EQ(text(*d, QStringLiteral("laDebitSummary")), QStringLiteral("1,849.25"));
    EXPECT_EQ(text(*d, QStringLiteral("laCreditSummary")), QStringLiteral("1,849.25"));
    EXPECT_EQ(text(*d, QStringLiteral("laDifference")), NoDifference);
    EXPECT_EQ(color(*d, QStringLiteral("laDifference")), QColor(Qt::black));
    EXPECT_FALSE(printed(*d, QStringLiteral("laDifference")).Font.underline());
    EXPECT_EQ(text(*d, QStringLiteral("laCurrency")), QStringLiteral("Dinar"));
    EXPECT_EQ(text(*d, QStringLiteral("laEntityName")), QStringLiteral("Org"));
    EXPECT_EQ(text(*d, QStringLiteral("rlTitle1")), QStringLiteral("تقرير الحسابات"));
    EXPECT_EQ(text(*d, QStringLiteral("laAccountTitle")), QStringLiteral(": ميزان المراجعة"));
    EXPECT_TRUE(texts(*d, QStringLiteral("laToDate")).isEmpty());
    EXPECT_TRUE(texts(*d, QStringLiteral("laToDateLabel")).isEmpty());
    EXPECT_FALSE(text(*d, QStringLiteral("lrDate")).isEmpty());
    EXPECT_EQ(printed(*d, QStringLiteral("imLogo")).Picture.size(), QSize(30, 10));

    // Where things stand: right to left, code, name, parent, debit, credit;
    // the amounts under their headings, the totals under the amounts.
    const auto left = [&](const QString& item) { return printed(*d, item).RectMm.left(); };
    EXPECT_GT(left(QStringLiteral("RLDBText1")), left(QStringLiteral("RLDBText4")));
    EXPECT_GT(left(QStringLiteral("RLDBText4")), left(QStringLiteral("RLDBText6")));
    EXPECT_GT(left(QStringLiteral("RLDBText6")), left(QStringLiteral("laDebit")));
    EXPECT_GT(left(QStringLiteral("laDebit")), left(QStringLiteral("laCredit")));
    EXPECT_DOUBLE_EQ(left(QStringLiteral("laDebit")), left(QStringLiteral("laDebitLabel")));
    EXPECT_DOUBLE_EQ(left(QStringLiteral("laCredit")), left(QStringLiteral("laCreditLabel")));
    EXPECT_DOUBLE_EQ(left(QStringLiteral("laDebitSummary")), left(QStringLiteral("laDebitLabel")));
    // Alternate rows are shaded by record number: Capital (1) white, Assets
    // (2) grey, Income (3) white, Suspense (4) is left out, Liabilities (5) white.
    QList<QColor> fills;
    for (const rpt::Primitive& p : d->Pages.front().Items)
        if (p.BandName == QStringLiteral("RLBand3") && p.Kind == rpt::Primitive::Rect)
            fills << p.BackColor;
    EXPECT_EQ(fills, (QList<QColor>{QColor(Qt::white), QColor(239, 238, 238), QColor(Qt::white),
                                    QColor(Qt::white)}));
    EXPECT_EQ(d->PageCount(), 1);
    EXPECT_EQ(texts(*d, QStringLiteral("lrPage")), QStringList{"1"});
    EXPECT_EQ(texts(*d, QStringLiteral("lrLastPage")), QStringList{"1"});
    // The branch chooser is back, the query closed.
    EXPECT_TRUE(fmSelAccounts->cbAccount->isVisibleTo(fmSelAccounts));
    EXPECT_FALSE(dmData->sqAccountsReport->isOpen());
}

TEST_F(TrialBalanceTest, UpToADayCountsTheLinesStrictlyBeforeItsEnd)
{
    open();
    const auto d = run(QDate(2020, 3, 31));
    ASSERT_TRUE(d);
    // The line at 23:59 on March 31 counts, the one at midnight after it not.
    EXPECT_EQ(texts(*d, QStringLiteral("RLDBText1")), (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(texts(*d, QStringLiteral("laDebit")), (QStringList{"1,750.25", "0.00", "0.00", "0.00"}));
    EXPECT_EQ(texts(*d, QStringLiteral("laCredit")), (QStringList{"0.00", "250.25", "500.00", "1,000.00"}));
    EXPECT_EQ(text(*d, QStringLiteral("laDifference")), NoDifference);
    EXPECT_EQ(text(*d, QStringLiteral("laToDateLabel")), QStringLiteral("إلى تاريخ"));
    EXPECT_EQ(text(*d, QStringLiteral("laToDate")), FormatDateAndTime(QDateTime(QDate(2020, 3, 31), QTime(23, 59))));
    ASSERT_TRUE(fmAccountsReport);
    EXPECT_EQ(fmAccountsReport->DateLimit, QDateTime(QDate(2020, 3, 31), QTime(23, 59, 59, 999)));

    // Before anything was posted: every row balanced, nothing printed.
    const auto empty = run(QDate(2019, 12, 31));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(texts(*empty, QStringLiteral("RLDBText1")).isEmpty());
    EXPECT_EQ(text(*empty, QStringLiteral("laDebitSummary")), QStringLiteral("0.00"));
    EXPECT_EQ(text(*empty, QStringLiteral("laDifference")), NoDifference);
}

TEST_F(TrialBalanceTest, UpToADayCountsALineAtItsLastMillisecond)
{
    // Stamped 23:59:59.999 on March 31: still March 31, so it counts; the
    // line at midnight after it still does not.
    entry(8, QDateTime(QDate(2020, 3, 31), QTime(23, 59, 59, 999)), 10, 1, 8, QString(),
          {{15, 112, 0.75, 0, "k"}, {16, 201, 0, 0.75, "k"}});
    conn->transaction()->commit();
    dmData->Commit();
    open();
    const auto d = run(QDate(2020, 3, 31));
    ASSERT_TRUE(d);
    EXPECT_EQ(texts(*d, QStringLiteral("laDebit")), (QStringList{"1,751.00", "0.00", "0.00", "0.00"}));
    EXPECT_EQ(texts(*d, QStringLiteral("laCredit")), (QStringList{"0.00", "251.00", "500.00", "1,000.00"}));
    EXPECT_EQ(text(*d, QStringLiteral("laDifference")), NoDifference);
}

TEST_F(TrialBalanceTest, AUserOutsideAPrivateGroupSeesTheTopAccountsOfItsGroupsOnly)
{
    loginAs(501, QStringLiteral("other"), QStringLiteral("clerks"));
    fmMain->Precision = QStringLiteral("2");
    open();
    const auto d = run(QDate());
    ASSERT_TRUE(d);
    // Only Assets carries group 10; the top-level rows without a group are
    // left out too. The sides then differ: shown with three more decimals.
    EXPECT_EQ(texts(*d, QStringLiteral("RLDBText1")), QStringList{"1"});
    EXPECT_EQ(text(*d, QStringLiteral("laDifference")), QStringLiteral("1,849.25000"));
    EXPECT_EQ(color(*d, QStringLiteral("laDifference")), QColor(255, 0, 0));
    EXPECT_TRUE(printed(*d, QStringLiteral("laDifference")).Font.underline());
}

TEST_F(TrialBalanceTest, SidesAgreeToTheSmallestUnitOfMoney)
{
    // Capital's lines 0.1 + 0.2 against a credit of 0.3 on Sales: equal to
    // the cent whatever binary noise the sums carry. Then one cent apart.
    entry(8, when(2021, 1, 1), 10, 1, 8, QString(),
          {{15, 400, 0.1, 0, "h"}, {16, 400, 0.2, 0, "h"}, {17, 201, 0, 0.3, "h"}});
    conn->transaction()->commit();
    dmData->Commit();
    open();
    auto d = run(QDate());
    ASSERT_TRUE(d);
    EXPECT_EQ(text(*d, QStringLiteral("laDifference")), NoDifference);

    entry(10, when(2021, 1, 3), 10, 1, 10, QString(), {{19, 400, 0.01, 0, "j"}});
    conn->transaction()->commit();
    dmData->Commit();
    d = run(QDate());
    ASSERT_TRUE(d);
    EXPECT_EQ(text(*d, QStringLiteral("laDifference")), QStringLiteral("0.01000"));
}

TEST_F(TrialBalanceTest, CancelShowsNothingAndTheNextRunFreesThePreviousReport)
{
    open();
    EXPECT_FALSE(run(QDate(), false));
    EXPECT_EQ(fmAccountsReport, nullptr);
    EXPECT_TRUE(fmSelAccounts->cbAccount->isVisibleTo(fmSelAccounts));

    ASSERT_TRUE(run(QDate()));
    QPointer<TfmAccountsReport> first = fmAccountsReport;
    ASSERT_TRUE(first);
    EXPECT_FALSE(run(QDate(), false));
    EXPECT_TRUE(first.isNull());
    // The dialog keeps the date it was given.
    ASSERT_TRUE(run(QDate(2020, 2, 15)));
    EXPECT_EQ(fmSelAccounts->deToDate->GetDate().date(), QDate(2020, 2, 15));
    EXPECT_TRUE(fmSelAccounts->cxDate->isChecked());
}
