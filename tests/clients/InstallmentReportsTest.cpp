/*
 * Prints instalment plans, due parts and a client's report, and checks the laid-out documents item
 * by item. The fixture hooks the report preview, so each print adds its document to previews, and
 * text and texts read the items back by name. Plans are stored with addPlan, and parts are paid or
 * cancelled through the store before printing. As previews keeps growing within a test, it has to
 * be cleared before a later print is counted.
 */
#include "InstallmentsFixture.h"
#include "PrintedApart.h"
#include "ReportRenderer.h"
#include "TfmClientReport.h"
#include "TfmInstallmentReport.h"
#include "TfmPartsReport.h"

#include <QFile>

#include <gtest/gtest.h>

class InstallmentReportsTest : public InstallmentsFixture
{
};

TEST_F(InstallmentReportsTest, APlanPrintsItsClientBalanceAndEveryPartWithItsState)
{
    fmMain->Title = QStringLiteral("المؤسسة");
    fmMain->CurrencyUnit = QStringLiteral("JD");
    // The parts add up to the total, 500 + 300.25 + 200.25 = 1000.50. The title carries markup
    // characters to show that they print as typed and are not rendered as bold.
    const int id = addPlan(ClientID, 1000.5, {500, 300.25, 200.25},
                           {QDate(2024, 2, 1), QDate(2024, 3, 1), QDate(2024, 4, 1)}, ClerkID,
                           QStringLiteral("<b>سيارة</b>"));
    const QList<int> parts = partIDs(id);
    auto s = store();
    // Paid with an entry from cash to the client's account. Together with the cancellation below,
    // the plan then has one paid, one open and one cancelled part, so three different state texts
    // are printed.
    ASSERT_TRUE(s->PayPart(parts[0], CashID, ClientAccID, QStringLiteral("first"), true)) << s->GetLastError().toStdString();
    ASSERT_TRUE(s->CancelPart(parts[2], QStringLiteral("gone")));

    TfmInstallmentReport report;
    report.PrintInstallment(id);
    ASSERT_EQ(previews.size(), 1u);
    const rpt::LaidOutDocument& d = *previews[0];
    EXPECT_EQ(d.Page.Orientation, QPageLayout::Portrait);
    EXPECT_EQ(d.Title, QStringLiteral("تقرير اﻷقساط"));
    EXPECT_EQ(text(d, QStringLiteral("rlEntity")), QStringLiteral("المؤسسة"));
    EXPECT_EQ(text(d, QStringLiteral("rlTitle1")), QStringLiteral("تقرير تقسيط"));
    EXPECT_EQ(text(d, QStringLiteral("laID")), QString::number(id));
    EXPECT_EQ(text(d, QStringLiteral("laClientName")), QStringLiteral("Client one"));
    EXPECT_EQ(text(d, QStringLiteral("laValue")), QStringLiteral("1,000.50"));
    EXPECT_EQ(text(d, QStringLiteral("laTitle")), QStringLiteral("<b>سيارة</b>"));
    // This is the Login of user 500; the FullName in the ledger is "The clerk".
    EXPECT_EQ(text(d, QStringLiteral("laUser")), QStringLiteral("Clerk")) << "the program's user who made the plan";
    // The payment of 500 credited the client.
    EXPECT_EQ(text(d, QStringLiteral("laClientBalance")), QStringLiteral("500 دائن"));
    EXPECT_EQ(text(d, QStringLiteral("laCurrency")), QStringLiteral("JD"));
    EXPECT_EQ(texts(d, QStringLiteral("dbNo")), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(texts(d, QStringLiteral("dbPartValue")), (QStringList{"500.00", "300.25", "200.25"}));
    // Paying and cancelling replace a part's comment; the untouched second part keeps the one
    // addPlan gave it.
    EXPECT_EQ(texts(d, QStringLiteral("dbComments")), (QStringList{"first", "part 2", "gone"}));
    EXPECT_EQ(texts(d, QStringLiteral("dbDueDate")), (QStringList{"2024-02-01", "2024-03-01", "2024-04-01"}));
    EXPECT_EQ(texts(d, QStringLiteral("laStateID")),
              (QStringList{QStringLiteral("مسددة مع قيد"), QStringLiteral("غير مسددة"), QStringLiteral("ملغية")}));

    // A file too.
    const QString pdf = db->folder() + QStringLiteral("/plan.pdf");
    QString error;
    ASSERT_TRUE(rpt::WritePdf(d, pdf, &error)) << error.toStdString();
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Every PDF file begins with these five bytes; the rest of the content is not examined.
    EXPECT_TRUE(f.read(5) == "%PDF-");
}

TEST_F(InstallmentReportsTest, TheClientBalanceLineFollowsTheClientsAccount)
{
    struct BalanceCase { const char* name; int client; QString balance; };
    // A client without an account prints "Error" for the balance, whereas an account without
    // movements prints "0", so the two cases stay distinguishable on paper.
    for (const BalanceCase& c : {BalanceCase{"no account", NoAccountClientID, QStringLiteral("Error")},
                                 BalanceCase{"a zero balance", OtherClientID, QStringLiteral("0")}}) {
        SCOPED_TRACE(c.name);
        // Drops the previous case's document, so that the size and index below refer to this one.
        previews.clear();
        const int id = addPlan(c.client, 10, {10}, {});
        TfmInstallmentReport report;
        report.PrintInstallment(id);
        ASSERT_EQ(previews.size(), 1u);
        EXPECT_EQ(text(*previews[0], QStringLiteral("laClientBalance")), c.balance);
    }
    // A plan that cannot be read prints nothing.
    previews.clear();
    TfmInstallmentReport report;
    report.PrintInstallment(4242);
    EXPECT_TRUE(previews.empty());

    // The plan of a client on a private branch, made by a member of its
    // group, prints for him with the balance; the clerk outside the group
    // is refused, naming the account, and nothing of it prints.
    login(MemberID, QStringLiteral("Member"));
    // Stored while the member is logged in, since he belongs to group 30 and can see account 21.
    const int hidden = addPlan(HiddenClientID, 10, {10}, {}, MemberID);
    report.PrintInstallment(hidden);
    ASSERT_EQ(previews.size(), 1u);
    EXPECT_EQ(text(*previews[0], QStringLiteral("laClientBalance")), QStringLiteral("0"));
    previews.clear();
    login(ClerkID, QStringLiteral("Clerk"));
    report.PrintInstallment(hidden);
    EXPECT_TRUE(previews.empty());
    // The account is named as its code in brackets followed by its name, here code 21 and
    // "Hidden".
    EXPECT_EQ(prompts->lastText(), TInstallment::HiddenPlanText(QStringLiteral("[21] Hidden")));
}

TEST_F(InstallmentReportsTest, DuePartsAreListedByDueDateWithAnExactTotal)
{
    fmMain->CurrencyUnit = QStringLiteral("JD");
    // Amounts whose double sum drifts: 0.1 + 0.2, and cents beside 10^12.
    addPlan(ClientID, 1000000000000.3, {1000000000000.1, 0.2},
            {QDate(2024, 5, 10), QDate(2024, 5, 2)}, ClerkID, QStringLiteral("big"));
    addPlan(OtherClientID, 0.1, {0.1}, {QDate(2024, 5, 5)}, ClerkID, QStringLiteral("small"));
    // Due one day after the limit of 10 May, so it must not be listed.
    addPlan(OtherClientID, 7, {7}, {QDate(2024, 5, 11)}, ClerkID, QStringLiteral("later"));
    // Due in time, but made by a user of group 11, so the clerk's list leaves it out.
    addPlan(OtherClientID, 9, {9}, {QDate(2024, 5, 1)}, OutsiderID, QStringLiteral("theirs"));

    TfmPartsReport report;
    // The limit includes its own day: the part due on 10 May is listed.
    report.PrintDueParts(false, QDateTime(QDate(2024, 5, 10), QTime(16, 30)));
    ASSERT_EQ(previews.size(), 1u);
    const rpt::LaidOutDocument& d = *previews[0];
    EXPECT_EQ(d.Page.Orientation, QPageLayout::Landscape);
    // Sorted by due date across all plans, so the two parts of "big" stand on either side of
    // "small".
    EXPECT_EQ(texts(d, QStringLiteral("dbTitle")), (QStringList{"big", "small", "big"}));
    EXPECT_EQ(texts(d, QStringLiteral("dbDueDate")), (QStringList{"2024-05-02", "2024-05-05", "2024-05-10"}));
    EXPECT_EQ(texts(d, QStringLiteral("dbClientName")), (QStringList{"Client one", "Client two", "Client one"}));
    EXPECT_EQ(texts(d, QStringLiteral("dbPartValue")), (QStringList{"0.20", "0.10", "1,000,000,000,000.10"}));
    // The exact sum of the three lines: 0.20 + 0.10 + 1,000,000,000,000.10.
    EXPECT_EQ(text(d, QStringLiteral("laTotal")), QStringLiteral("1,000,000,000,000.40"));
    EXPECT_EQ(text(d, QStringLiteral("laDate")), QStringLiteral("2024-05-10"));
    EXPECT_EQ(text(d, QStringLiteral("laCurrency")), QStringLiteral("JD"));
}

TEST_F(InstallmentReportsTest, NoDuePartsPrintNoLineAndAZeroTotal)
{
    fmMain->CurrencyUnit = QStringLiteral("JD");
    // The only part is due in 2099, so the list has nothing to show.
    addPlan(ClientID, 5, {5}, {QDate(2099, 1, 1)});
    TfmPartsReport report;
    report.PrintDueParts(true, QDateTime());
    // An empty list still produces a document.
    ASSERT_EQ(previews.size(), 1u);
    EXPECT_TRUE(texts(*previews[0], QStringLiteral("dbNo")).isEmpty());
    EXPECT_EQ(text(*previews[0], QStringLiteral("laTotal")), QStringLiteral("0.00"));
    // The currency is left blank when no line is printed, although CurrencyUnit is set.
    EXPECT_EQ(text(*previews[0], QStringLiteral("laCurrency")), QString());
}

// A plan of the largest amount the program accepts, one part paid: the
// plan's print, the due parts with their total and the client's report show
// every figure whole and apart from the texts beside it.
TEST_F(InstallmentReportsTest, TheLargestAmountPrintsWholeAndApartInEveryInstalmentReport)
{
    fmMain->CurrencyUnit = QStringLiteral("JD");
    // One cent below 2 to the power 46. Doubles of this size lie 1/128 apart, about 0.008, which
    // is finer than a cent, so the amount still rounds to .99.
    const double largest = 70368744177663.99;
    const int id = addPlan(ClientID, largest, {largest - 1, 1}, {QDate(2024, 5, 1), QDate(2024, 5, 2)}, ClerkID,
                           QStringLiteral("all of it"));
    ASSERT_GT(id, 0);
    auto s = store();
    // Index 1 is the part of value 1. Paying it leaves the part of 70,368,744,177,662.99 due.
    ASSERT_TRUE(s->PayPart(partIDs(id)[1], CashID, ClientAccID, QStringLiteral("first"), true))
        << s->GetLastError().toStdString();
    addPlan(OtherClientID, largest, {largest}, {QDate(2024, 5, 3)}, ClerkID, QStringLiteral("again"));

    TfmInstallmentReport plan;
    plan.PrintInstallment(id);
    TfmPartsReport parts;
    parts.PrintDueParts(false, QDateTime(QDate(2024, 5, 10), QTime(16, 30)));
    TfmClientReport client;
    ASSERT_TRUE(PrintClient(&client, ClientID));
    // The documents stand in the order of the prints: the plan, the due parts, the client.
    ASSERT_EQ(previews.size(), 3u);
    EXPECT_EQ(text(*previews[0], QStringLiteral("laValue")), QStringLiteral("70,368,744,177,663.99"));
    // The open part of the first plan and the whole second plan: 70,368,744,177,662.99 +
    // 70,368,744,177,663.99. The total is thus wider than the largest single amount.
    EXPECT_EQ(text(*previews[1], QStringLiteral("laTotal")), QStringLiteral("140,737,488,355,326.98"));
    for (const auto& d : previews)
        EXPECT_TRUE(printsWholeAndApart(*d));
}
