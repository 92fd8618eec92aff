// Account maintenance and balances of the data module: adding, moving,
// recoding, closing and deleting accounts; balances over a date window, up to
// a line and up to a time; id lists; the descendant walks.

#include "TdmData.h"
#include "AccountHolders.h"

#include "AppTest.h"
#include "LargeAmounts.h"
#include "FbConnection.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "Money.h"
#include "TAccount.h"
#include "TestDatabase.h"

#include <QStringList>
#include <QVariantMap>
#include <memory>

namespace {

using testdb::exec;
using testdb::scalar;

// Reads the text as local time, since these strings carry no zone. Text that does not parse gives
// an invalid QDateTime and no error, so a typo in a test would show up as a different date bound,
// not as a failure here.
QDateTime at(const char* iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// One call of dm's onShowError hook. The fields stand in the order of the hook's arguments,
// because SetUp fills the struct by position.
struct ShownError
{
    QString module, title, detail;
    bool warning = false;
};

// Chart used by the balance cases:
//   7 branch: accounts 5 and 6;  9 branch: account 8;  10 branch: account 11
//   1 branch: 2 (branch, with child 4) and 3 (account)
class BalanceTest : public AppTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // Ids and codes differ on purpose: account 5 has code "71" and branch 7 has code "7". Type
        // 2 is a branch, type 1 an account that takes lines, and parent 0 is the top level. Each
        // parent is listed before its children.
        struct { int id, parent, type; const char* code; } rows[] = {
            {7, 0, 2, "7"}, {5, 7, 1, "71"}, {6, 7, 1, "72"},
            {9, 0, 2, "9"}, {8, 9, 1, "91"},
            {10, 0, 2, "10"}, {11, 10, 1, "101"},
            {1, 0, 2, "1"}, {2, 1, 2, "11"}, {3, 1, 1, "12"}, {4, 2, 1, "111"},
        };
        for (const auto& r : rows) {
            exec(conn, QStringLiteral("insert into Accounts (AccountID, ParentAccountID, AccountType, Code, "
                                      "AccountName) values (:ID, :P, :T, :C, :N)"),
                 {{QStringLiteral("ID"), r.id}, {QStringLiteral("P"), r.parent}, {QStringLiteral("T"), r.type},
                  {QStringLiteral("C"), QString::fromLatin1(r.code)},
                  {QStringLiteral("N"), QStringLiteral("Account %1").arg(r.id)}});
        }
        // dm reads in a transaction of its own, so rows written through conn must be committed
        // before dm can see them. The tests repeat this step after writing their lines.
        conn->transaction()->commit();

        dm = std::make_unique<TdmData>();
        connectMain(dm.get());
        // Collects errors in shown instead of displaying them, so a test can check the text and
        // also that nothing was reported. The lambda holds this, so dm must not outlive the
        // fixture.
        dm->onShowError = [this](const QString& m, const QString& t, const QString& d, bool w) {
            shown.append({m, t, d, w});
        };
    }

    void TearDown() override
    {
        // Destroys dm before the base class tears down. It also has to go before shown, which the
        // hook writes to: shown is declared after dm and would otherwise be destroyed first.
        dm.reset();
        AppTest::TearDown();
    }

    // One journal line, written directly (the posting protocol is tested on
    // its own). TransID 0 lets the database number it.
    void line(int account, double debit, double credit, const QDateTime& time, int type = 1, int transId = 0)
    {
        // EntryID and UserName are the same for each line, as the balance cases vary just account,
        // amounts, time, type and TransID. Nothing is committed here; the caller commits once its
        // lines are written.
        exec(conn,
             QStringLiteral("insert into Trans (TransID, TransTime, AccountID, Debit, Credit, EntryID, UserName, "
                            "TransType) values (:ID, :T, :A, :D, :C, 1, 'u', :TT)"),
             {{QStringLiteral("ID"), transId}, {QStringLiteral("T"), time}, {QStringLiteral("A"), account},
              {QStringLiteral("D"), debit}, {QStringLiteral("C"), credit}, {QStringLiteral("TT"), type}});
    }

    std::unique_ptr<TdmData> dm;
    // Errors in the order dm reported them. A test that provokes several clears the list between
    // cases, so that sizes and indexes refer to the latest calls.
    QList<ShownError> shown;
};

} // namespace

// Checks which lines a window admits. The upper bound covers its whole day whatever its time of
// day, while the lower bound is an exact, inclusive time. Without allTypes, type 3 lines are left
// out and types 1 and 2 both count.
TEST_F(BalanceTest, DateWindowAndClosingEntries)
{
    // Lines sit one second before the day, on its first instant, inside it and on the first
    // instant of the next day, so an off-by-one at either edge changes a total.
    line(5, 100, 0, at("2024-03-09T23:59:59"));
    line(5, 10, 0, at("2024-03-10T00:00:00"));
    line(5, 0, 3, at("2024-03-10T18:30:00"));
    line(5, 1000, 0, at("2024-03-10T12:00:00"), 3);   // closing entry
    line(5, 7, 0, at("2024-03-11T00:00:00"));
    line(5, 0.5, 0, at("2024-03-10T09:00:00"), 2);
    conn->transaction()->commit();

    struct Case
    {
        const char* name;
        // The upper bound comes first, as in GetBalance's parameters; swapping the two would turn
        // "up to the day" into "from the day". A default QDateTime means no bound on that side.
        QDateTime to, from;
        bool allTypes;
        double debit, credit;
    };
    const QDateTime day = at("2024-03-10T00:00:00");
    // For 10 March the normal debits are 10 + 0.5 = 10.5, and the closing entry makes that 1010.5.
    // With no bounds, 100 and 7 join in: 117.5. Starting at 09:00 drops the 10 booked at midnight
    // but keeps the 0.5 booked at exactly 09:00, so 7 + 0.5 = 7.5.
    const Case cases[] = {
        {"whole day", day, day, false, 10.5, 3},
        {"whole day, all types", day, day, true, 1010.5, 3},
        {"no bounds", QDateTime(), QDateTime(), false, 117.5, 3},
        {"no bounds, all types", QDateTime(), QDateTime(), true, 1117.5, 3},
        {"up to the day", day, QDateTime(), false, 110.5, 3},
        {"from the day", QDateTime(), day, false, 17.5, 3},
        {"from a time", QDateTime(), at("2024-03-10T09:00:00"), false, 7.5, 3},
    };
    for (const Case& c : cases) {
        // -1 is a sum none of the cases can give, so an output the call failed to set would be
        // noticed.
        double debit = -1, credit = -1;
        ASSERT_TRUE(dm->GetBalance(QStringLiteral("5"), debit, credit, c.to, c.from, c.allTypes, QString())) << c.name;
        EXPECT_DOUBLE_EQ(debit, c.debit) << c.name;
        EXPECT_DOUBLE_EQ(credit, c.credit) << c.name;
    }
    EXPECT_TRUE(shown.isEmpty());

    // Account 6 has no lines. An empty selection is a success with both sums set to 0, although an
    // SQL sum over no rows is null.
    double debit = -1, credit = -1;
    ASSERT_TRUE(dm->GetBalance(QStringLiteral("6"), debit, credit, QDateTime(), QDateTime(), true, QString()));
    EXPECT_EQ(debit, 0);
    EXPECT_EQ(credit, 0);
}

// Each debit is a different power of ten, so the digits of a total tell which lines were counted
// and how often. Account 5 counted twice, for example, would give 112 instead of 111.
TEST_F(BalanceTest, AccountsAndChildrenOfBranchesEachLineOnce)
{
    line(5, 1, 0, at("2024-01-01T10:00:00"));
    line(6, 10, 0, at("2024-01-01T10:00:00"));
    line(8, 100, 0, at("2024-01-01T10:00:00"));
    line(11, 1000, 0, at("2024-01-01T10:00:00"));
    line(4, 10000, 0, at("2024-01-01T10:00:00"));
    conn->transaction()->commit();

    double debit = 0, credit = 0;
    // Account 5 and the children of 7 and 9: 5 is also a child of 7, counted once.
    ASSERT_TRUE(dm->GetBalance(QStringLiteral("5"), debit, credit, QDateTime(), QDateTime(), false,
                               QStringLiteral("7,9")));
    // 1 from account 5, 10 from 6 as a child of 7, and 100 from 8 as a child of 9. Account 11 lies
    // under 10, which was not asked for.
    EXPECT_EQ(debit, 111);
    // Only direct children: 4 is below 2, which is below 1.
    ASSERT_TRUE(dm->GetBalance(QString(), debit, credit, QDateTime(), QDateTime(), false, QStringLiteral("1")));
    // The direct children of 1 are 2 and 3, and neither has lines, so the call succeeds with zero.
    EXPECT_EQ(debit, 0);
    // To reach a whole subtree, the caller passes the root and its descendant branches as parents.
    // Here the list is "1,2", which adds account 4, the child of 2. The root has to be added by
    // hand because the walk does not return it.
    ASSERT_TRUE(dm->GetBalance(QString(), debit, credit, QDateTime(), QDateTime(), false,
                               QStringLiteral("1,") + dm->GetDescendantBranchIDs(1)));
    EXPECT_EQ(debit, 10000);
    // Blanks, duplicates and a trailing comma (as the descendant walk gives it).
    ASSERT_TRUE(dm->GetBalance(QStringLiteral(" 5, 6 ,5,"), debit, credit, QDateTime(), QDateTime(), false,
                               QString()));
    EXPECT_EQ(debit, 11);
}

// Lines are ordered by time first and by TransID among equal times. A balance up to a line
// includes that line, and closing entries count.
TEST_F(BalanceTest, UpToALineOrdersEqualTimesByTransID)
{
    const QDateTime noon = at("2024-05-01T12:00:00");
    line(5, 1, 0, at("2024-04-30T08:00:00"), 3, 10);   // earlier, closing type: counts
    // Inserted in reverse order, so TransID and insertion order differ.
    line(5, 0, 20, noon, 1, 41);
    line(5, 300, 0, noon, 1, 40);
    line(5, 4000, 0, at("2024-05-01T12:00:01"), 1, 39);   // later time, smaller id
    line(6, 50000, 0, noon, 1, 38);                        // another account
    conn->transaction()->commit();

    double debit = 0, credit = 0;
    ASSERT_TRUE(dm->GetBalanceUpToTrans(QStringLiteral("5"), debit, credit, 40, noon));
    EXPECT_EQ(debit, 301);
    EXPECT_EQ(credit, 0);
    ASSERT_TRUE(dm->GetBalanceUpToTrans(QStringLiteral("5"), debit, credit, 41, noon));
    EXPECT_EQ(debit, 301);
    EXPECT_EQ(credit, 20);
    // Line id -1: the lines before the time.
    ASSERT_TRUE(dm->GetBalanceUpToTrans(QStringLiteral("5"), debit, credit, -1, noon));
    // No line has an id of -1 or less, so the lines at noon drop out and the ones strictly before
    // it remain: just the 1 from 30 April.
    EXPECT_EQ(debit, 1);
    EXPECT_EQ(credit, 0);
    // No time: every line of the account.
    ASSERT_TRUE(dm->GetBalanceUpToTrans(QStringLiteral("5"), debit, credit, 40, QDateTime()));
    // With no time the id 40 has no effect: 1 + 300 + 4000 = 4301, including the line at 12:00:01.
    EXPECT_EQ(debit, 4301);

    // Up to a time: at or before it, every type.
    ASSERT_TRUE(dm->GetBalanceUpToTime(QStringLiteral("5"), debit, credit, noon));
    EXPECT_EQ(debit, 301);
    EXPECT_EQ(credit, 20);
    // One second before noon excludes the noon lines of both accounts, among them the 50000 on
    // account 6, and leaves the 1.
    ASSERT_TRUE(dm->GetBalanceUpToTime(QStringLiteral("5,6"), debit, credit, noon.addSecs(-1)));
    EXPECT_EQ(debit, 1);
    EXPECT_TRUE(shown.isEmpty());
}

// An id list must consist of plain decimal integers that fit an int. One bad item refuses the
// whole call, leaves the outputs as they were and reports an error; nothing is summed from the
// good items.
TEST_F(BalanceTest, IdListsOtherThanIntegersAreRefused)
{
    // Both accounts have amounts, so a list read as more than it says, or cut short at its leading
    // 5, would produce a balance instead of a refusal.
    line(5, 100, 0, at("2024-01-01T10:00:00"));
    line(6, 7, 0, at("2024-01-01T10:00:00"));
    conn->transaction()->commit();
    // Some entries look like numbers: "0x5", "5.0" and "1e3" are other notations, and 99999999999
    // is beyond a 32-bit int. In "5,,six" the word is what makes the list fail, since empty items
    // are skipped.
    const char* bad[] = {"5 or 1=1", "5) or (1=1", "5;delete from Trans", "5a", "0x5", "5.0", "1e3",
                         "99999999999", "5,,six"};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        const QString ids = QString::fromLatin1(text);
        // Two different start values, so a call that swapped or overwrote the outputs on failure
        // would be caught.
        double debit = -1, credit = -2;
        shown.clear();
        // The four calls put the text in each place an id list is accepted, including the parent
        // list beside a valid account list. Their order fixes the indexes below: shown[0] comes
        // from the first GetBalance, shown[2] from GetBalanceUpToTrans, which has a title of its
        // own.
        EXPECT_FALSE(dm->GetBalance(ids, debit, credit, QDateTime(), QDateTime(), true, QString()));
        EXPECT_FALSE(dm->GetBalance(QStringLiteral("5"), debit, credit, QDateTime(), QDateTime(), true, ids));
        EXPECT_FALSE(dm->GetBalanceUpToTrans(ids, debit, credit, 1, QDateTime()));
        EXPECT_FALSE(dm->GetBalanceUpToTime(ids, debit, credit, at("2030-01-01T00:00:00")));
        EXPECT_EQ(debit, -1);
        EXPECT_EQ(credit, -2);
        ASSERT_EQ(shown.size(), 4);
        EXPECT_EQ(shown[0].module, QStringLiteral("accounting"));
        EXPECT_EQ(shown[0].title, QStringLiteral("حدث خطأ أثناء قراءة الرصيد"));
        EXPECT_FALSE(shown[0].warning);
        EXPECT_EQ(shown[2].title, QStringLiteral("حدث خطأ في تقرير اﻷرصدة اليومية"));
    }
    // Both lists empty: nothing to sum, refused the same way.
    double debit = -1, credit = -1;
    shown.clear();
    // A list of blanks and commas passes the parser but holds no ids, so together with the empty
    // account list it leaves no selection. That is an error, unlike an account without lines,
    // which gives zero.
    EXPECT_FALSE(dm->GetBalance(QString(), debit, credit, QDateTime(), QDateTime(), true, QStringLiteral(" , ")));
    EXPECT_EQ(shown.size(), 1);
    // The two lines written at the start are still there, so the statement text in one of the bad
    // lists was never run.
    EXPECT_EQ(scalar(conn, QStringLiteral("select count(*) from Trans")).toInt(), 2);

    QList<int> ids;
    // Signs, blanks around items and a trailing comma are accepted, and the ids keep the order in
    // which they were written.
    EXPECT_TRUE(TdmData::ParseAccountIDs(QStringLiteral("3, -1,+4,"), ids));
    EXPECT_EQ(ids, (QList<int>{3, -1, 4}));
}

// Firebird has long limited an IN list to 1,500 values, and the selections of 2,000 and 1,600 ids
// exceed that. However the work is divided, each line must be counted once and the date filter
// must apply throughout.
TEST_F(BalanceTest, SelectionsLongerThanTheInListLimit)
{
    // 2,000 accounts under two branches (1,000 each), one line each with
    // debit = the account's number, and a few lines on other accounts.
    exec(conn, QStringLiteral("insert into Accounts (AccountID, ParentAccountID, AccountType, Code, AccountName) "
                              "values (20, 0, 2, '20', 'Big A')"));
    exec(conn, QStringLiteral("insert into Accounts (AccountID, ParentAccountID, AccountType, Code, AccountName) "
                              "values (21, 0, 2, '21', 'Big B')"));
    // Both statements are set up once and run again with new parameters for each account. The
    // number is bound twice, as an integer for AccountID and as text for Code.
    FbQuery acc(conn);
    acc.setSql(QStringLiteral("insert into Accounts (AccountID, ParentAccountID, AccountType, Code, AccountName) "
                              "values (:ID, :P, 1, :ID2, 'n')"));
    FbQuery tr(conn);
    tr.setSql(QStringLiteral("insert into Trans (TransID, TransTime, AccountID, Debit, Credit, EntryID, UserName, "
                             "TransType) values (0, :T, :A, :D, 0, 1, 'u', 1)"));
    QStringList all, firstHalf;
    double total = 0;
    for (int i = 0; i < 2000; ++i) {
        const int id = 100000 + i;
        acc.setParam(QStringLiteral("ID"), id);
        acc.setParam(QStringLiteral("ID2"), QString::number(id));
        acc.setParam(QStringLiteral("P"), i < 1000 ? 20 : 21);
        acc.execSql();
        tr.setParam(QStringLiteral("T"), at("2024-06-01T10:00:00"));
        tr.setParam(QStringLiteral("A"), id);
        // Debits run from 1 to 2000, so the total is 2000 * 2001 / 2 = 2,001,000. Any missing or
        // doubled group of accounts shifts it.
        tr.setParam(QStringLiteral("D"), double(i + 1));
        tr.execSql();
        all.append(QString::number(id));
        if (i < 1600)
            firstHalf.append(QString::number(id));
        total += i + 1;
    }
    // A quarter is exact in binary, so total + 0.25 can be compared for equality, and the fraction
    // shows that account 5 was counted.
    line(5, 0.25, 0, at("2024-06-01T10:00:00"));
    conn->transaction()->commit();

    double debit = 0, credit = 0;
    ASSERT_TRUE(dm->GetBalance(all.join(QLatin1Char(',')), debit, credit, QDateTime(), QDateTime(), false,
                               QString()));
    EXPECT_EQ(debit, total);
    // 1,600 listed accounts plus the children of both branches, which include
    // them: every line once. Plus account 5.
    ASSERT_TRUE(dm->GetBalance(firstHalf.join(QLatin1Char(',')) + QStringLiteral(",5"), debit, credit,
                               QDateTime(), QDateTime(), false, QStringLiteral("20,21")));
    // The 1,600 listed ids are the 1,000 under branch 20 and the first 600 under 21. Adding up the
    // two lists separately would count those 1,600 lines twice.
    EXPECT_EQ(debit, total + 0.25);
    // A long parent list (most ids are not branches) takes the same road.
    ASSERT_TRUE(dm->GetBalance(QString(), debit, credit, QDateTime(), QDateTime(), false,
                               all.join(QLatin1Char(',')) + QStringLiteral(",21")));
    // The account ids in the parent list have no children, so they add nothing and branch 21 alone
    // counts. Its debits are 1001 to 2000, the total less 1 + ... + 1000 = 500,500.
    EXPECT_EQ(debit, total - 500500);
    // One branch, half the chart: its lines in one pass, the date filter too.
    ASSERT_TRUE(dm->GetBalance(QString(), debit, credit, QDateTime(), QDateTime(), false, QStringLiteral("20")));
    EXPECT_EQ(debit, 500500);
    ASSERT_TRUE(dm->GetBalance(QString(), debit, credit, at("2024-05-31T00:00:00"), QDateTime(), false,
                               QStringLiteral("20")));
    // The window ends on 31 May and the lines are of 1 June, so the branch still matches but none
    // of its lines do.
    EXPECT_EQ(debit, 0);
    // The date filter holds in every part.
    ASSERT_TRUE(dm->GetBalance(all.join(QLatin1Char(',')), debit, credit, at("2024-05-31T00:00:00"),
                               QDateTime(), false, QString()));
    EXPECT_EQ(debit, 0);

    ASSERT_TRUE(dm->GetBalanceUpToTime(all.join(QLatin1Char(',')), debit, credit, at("2024-06-01T10:00:00")));
    EXPECT_EQ(debit, total);
    // The time is a day after the last line, so each line is earlier than the limit and the line
    // id 0 plays no part.
    ASSERT_TRUE(dm->GetBalanceUpToTrans(all.join(QLatin1Char(',')), debit, credit, 0, at("2024-06-02T00:00:00")));
    EXPECT_EQ(debit, total);
    EXPECT_TRUE(shown.isEmpty());
}

// Here both the chosen and the remaining accounts can be too many for one IN list, so listing
// neither the ids to include nor the ids to leave out is enough by itself.
TEST_F(BalanceTest, AGoodPartOfALargeChartIsSummedInOnePassWhicheverListIsShorter)
{
    // 3,200 accounts under two branches (1,600 each), one line each with
    // debit = the account's number: more accounts than one list of ids
    // holds on either side of a selection.
    exec(conn, QStringLiteral("insert into Accounts (AccountID, ParentAccountID, AccountType, Code, AccountName) "
                              "values (20, 0, 2, '20', 'Big A')"));
    exec(conn, QStringLiteral("insert into Accounts (AccountID, ParentAccountID, AccountType, Code, AccountName) "
                              "values (21, 0, 2, '21', 'Big B')"));
    FbQuery acc(conn);
    acc.setSql(QStringLiteral("insert into Accounts (AccountID, ParentAccountID, AccountType, Code, AccountName) "
                              "values (:ID, :P, 1, :ID2, 'n')"));
    FbQuery tr(conn);
    tr.setSql(QStringLiteral("insert into Trans (TransID, TransTime, AccountID, Debit, Credit, EntryID, UserName, "
                             "TransType) values (0, :T, :A, :D, 0, 1, 'u', 1)"));
    QStringList allButTen;
    for (int i = 0; i < 3200; ++i) {
        const int id = 100000 + i;
        acc.setParam(QStringLiteral("ID"), id);
        acc.setParam(QStringLiteral("ID2"), QString::number(id));
        acc.setParam(QStringLiteral("P"), i < 1600 ? 20 : 21);
        acc.execSql();
        tr.setParam(QStringLiteral("T"), at("2024-06-01T10:00:00"));
        tr.setParam(QStringLiteral("A"), id);
        tr.setParam(QStringLiteral("D"), double(i + 1));
        tr.execSql();
        // Keeps back the last ten accounts, whose debits are 3191 to 3200, 31,955 together.
        if (i < 3190)
            allButTen.append(QString::number(id));
    }
    conn->transaction()->commit();

    double debit = 0, credit = 0;
    // 1,600 chosen and 1,600 others with lines: summed by account.
    ASSERT_TRUE(dm->GetBalance(QString(), debit, credit, QDateTime(), QDateTime(), true, QStringLiteral("20")));
    // The first branch holds debits 1 to 1600, which make 1,280,800.
    EXPECT_EQ(debit, 1600.0 * 1601 / 2);
    // 3,190 chosen and ten others with lines: those ten left out.
    ASSERT_TRUE(dm->GetBalance(allButTen.join(QLatin1Char(',')), debit, credit, QDateTime(), QDateTime(), true,
                               QString()));
    // 5,121,600 for the whole chart less the 31,955 of the ten left out is 5,089,645, the sum of 1
    // to 3190.
    EXPECT_EQ(debit, 3190.0 * 3191 / 2);
    // The other branch, with the first's lines out of its date window.
    ASSERT_TRUE(dm->GetBalance(QString(), debit, credit, at("2024-05-31T00:00:00"), QDateTime(), true,
                               QStringLiteral("21")));
    EXPECT_EQ(debit, 0);
    EXPECT_TRUE(shown.isEmpty());
}

// Amounts are stored as doubles but must be summed as whole hundredths, and the database and the
// program must turn a stored double into the same number of units. The comparisons use exact
// equality, since a near match would hide the error being tested.
TEST_F(BalanceTest, BalancesAreExactSumsOfTheStoredAmountsInSmallestUnits)
{
    // Twelve lines around 10^12 under branch 7: as doubles they add up to
    // ...600.02 in either order; their exact total is ...600.01.
    for (int i = 0; i < 12; ++i)
        line(i % 2 ? 5 : 6, testdb::LargeAmounts[i], 0, at("2024-01-01T10:00:00"));
    // Odd amounts the database must read into the same units as the program.
    // Amounts on both sides of 10^13, where the units stop being read in one
    // rounding, and amounts no posting would store (a third decimal on the
    // edge of a half) are among them.
    const double odd[] = {90071992547409.91, -5.5, 0.285, 0.1 + 0.2, -0.004999, 1e-9, 12345678901234.56,
                          1.005, -2.675, 0.125, 1000000000000.005, 9999999999999.995, 9999999999999.99,
                          -1e13, 1e13 + 0.01};
    // These go to account 8 as credits, outside branch 7, so they leave the exact total of the
    // twelve lines alone.
    for (double amount : odd)
        line(8, 0, amount, at("2024-01-01T10:00:00"));
    conn->transaction()->commit();

    double debit = 0, credit = 0;
    ASSERT_TRUE(dm->GetBalance(QString(), debit, credit, QDateTime(), QDateTime(), true, QStringLiteral("7")));
    // 6264983046660001 hundredths is 62,649,830,466,600.01. The conversion back to a double
    // happens once, on the finished total.
    EXPECT_EQ(debit, Money::UnitsToAmount(6264983046660001, 2));
    ASSERT_TRUE(dm->GetBalanceUpToTime(QStringLiteral("5,6"), debit, credit, at("2024-01-02T00:00:00")));
    EXPECT_EQ(debit, Money::UnitsToAmount(6264983046660001, 2));

    FbQuery q(conn);
    // Reads each stored amount next to the units the database computes for it, so the loop can
    // compare them with Money::StoredUnits for the very same double.
    q.setSql(QStringLiteral("select Credit, ") + Money::StoredUnitsSql(QStringLiteral("Credit"), 2)
             + QStringLiteral(" from Trans where AccountID = 8"));
    q.open();
    int rows = 0;
    for (q.first(); !q.eof(); q.next(), ++rows)
        EXPECT_EQ(q.field(1).asInt64(), Money::StoredUnits(q.field(0).asDouble(), 2)) << q.field(0).asDouble();
    // Without this count, a query that returned no rows would skip the loop and pass.
    EXPECT_EQ(rows, int(std::size(odd)));
    q.close();
    conn->transaction()->commit();
    EXPECT_TRUE(shown.isEmpty());

    // A total that 64 bits of cents cannot hold: an error, not a figure.
    for (int i = 0; i < 11; ++i)
        exec(conn, QStringLiteral("insert into Trans (TransID, TransTime, AccountID, Debit, Credit, EntryID, "
                                  "UserName, TransType) select 0, TransTime, 11, 90071992547409.91e0, 0, 1, 'u', 1 "
                                  "from Trans where AccountID in (8, 11)"));
    // Each round copies the lines of 8 and 11 into 11, so the two together double: 15 lines become
    // 15 * 2^11 = 30,720, of which 30,705 are on account 11. At 9,007,199,254,740,991 hundredths
    // apiece, about 1,024 lines already pass the 64-bit limit.
    conn->transaction()->commit();
    // Ends dm's own transaction, whose snapshot dates from before these lines. The next balance
    // then starts a new one that sees them.
    dm->Commit();
    debit = -1;
    EXPECT_FALSE(dm->GetBalance(QStringLiteral("11"), debit, credit, QDateTime(), QDateTime(), true, QString()));
    // The output keeps its start value, so the caller is never handed a wrapped or partial sum.
    EXPECT_EQ(debit, -1);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.front().detail.contains(QStringLiteral("overflow"), Qt::CaseInsensitive))
        << shown.front().detail.toStdString();
}

// An account can be closed when its debits and credits are equal at two decimals. The check counts
// closing entries: account 5 balances just because its type 3 credit of 100 is included, while
// account 6 is one hundredth short and is refused.
TEST_F(BalanceTest, AccountBalanceAndClosingAnAccount)
{
    line(5, 100, 0, at("2024-01-01T10:00:00"));
    line(5, 0, 100, at("2024-01-02T10:00:00"), 3);
    line(6, 100, 0, at("2024-01-01T10:00:00"));
    line(6, 0, 99.99, at("2024-01-02T10:00:00"));
    line(3, 0.1, 0, at("2024-01-01T10:00:00"));
    line(3, 0.2, 0, at("2024-01-01T10:00:00"));
    line(3, 0, 0.3, at("2024-01-01T10:00:00"));
    conn->transaction()->commit();

    double debit = 0, credit = 0;
    ASSERT_TRUE(dm->GetAccountBalance(6, debit, credit));
    EXPECT_EQ(debit, 100);
    EXPECT_EQ(credit, 99.99);

    // Turns the id into its code and looks the code up again with flags that pass over closed
    // accounts, so a match means the account is open. It reads through dm and therefore sees
    // changes that are not committed yet.
    auto enabled = [this](int id) {
        return dm->Account->GetAccountIDByCode(dm->Account->GetAccountCode(id), true, false) == id;
    };
    EXPECT_TRUE(dm->DisableAccount(5, QStringLiteral("71")));
    EXPECT_FALSE(enabled(5));
    // LastError may hold text from an earlier call, so it is emptied to prove that the refusal for
    // account 6 set it.
    dm->LastError.clear();
    EXPECT_FALSE(dm->DisableAccount(6, QStringLiteral("72")));
    EXPECT_FALSE(dm->LastError.isEmpty());
    EXPECT_TRUE(enabled(6));
    // 0.1 + 0.2 against 0.3 is a zero balance at the amount precision.
    EXPECT_TRUE(dm->DisableAccount(3, QStringLiteral("12")));
    EXPECT_FALSE(enabled(3));
    // Another code: nothing changes, still True.
    EXPECT_TRUE(dm->DisableAccount(8, QStringLiteral("wrong")));
    EXPECT_TRUE(enabled(8));
    // Nothing is committed by the routine.
    dm->SQLTransaction1->rollback();
    // Account 5 is open again after the rollback, so the caller of DisableAccount has to commit to
    // make a closing last.
    EXPECT_TRUE(enabled(5));
    EXPECT_TRUE(shown.isEmpty());
}

// Follows new accounts from the call to the stored row. Code and name are trimmed and the
// description is kept as typed. Nature 0, 1 and 2 become "B", "D" and "C".
TEST_F(BalanceTest, AddingAccounts)
{
    exec(conn, QStringLiteral("set generator AccountIDGen to 1000"));   // above the fixture's ids
    conn->transaction()->commit();
    int id = 0;
    ASSERT_TRUE(dm->AddAccount(1, QStringLiteral(" \t501\n"), QStringLiteral("  حساب جديد "), QStringLiteral(" d "),
                               7, 1, true, 10, id)) << dm->LastError.toStdString();
    EXPECT_EQ(id, 1001);
    int id2 = 0;
    ASSERT_TRUE(dm->AddAccount(2, QStringLiteral("502"), QStringLiteral("Private branch"), QString(), 0, 2, true,
                               10, id2));
    EXPECT_EQ(id2, id + 1);   // AccountIDGen
    int id3 = 0;
    ASSERT_TRUE(dm->AddAccount(2, QStringLiteral("503"), QStringLiteral("Public branch"), QString(), 0, 0, false,
                               10, id3));
    // The checks below read through conn, a different transaction, which cannot see the new rows
    // until dm commits.
    dm->Commit();

    FbQuery q(conn);
    q.setSql(QStringLiteral("select * from Accounts where AccountID = :ID"));
    struct Expect { int id; const char* code; int type; int parent; const char* nature; QVariant priv, group; };
    // An empty QVariant stands for a column that must be null, which toInt() would turn into 0.
    // That is why the loop tests for null first and compares values afterwards.
    const QVariant null;
    // Privacy belongs to branches: the first call passes true and group 10 for an account, and
    // both columns stay null. A branch stores its flag, but the group is kept just when the flag
    // is set, so 503 has IsPrivate 0 and no group.
    const Expect expects[] = {
        {id, "501", 1, 7, "D", null, null},
        {id2, "502", 2, 0, "C", 1, 10},
        {id3, "503", 2, 0, "B", 0, null},
    };
    for (const Expect& e : expects) {
        // The query is closed before its parameter changes, so that open() runs it again for the
        // next id.
        q.close();
        q.setParam(QStringLiteral("ID"), e.id);
        q.open();
        ASSERT_FALSE(q.isEmpty()) << e.id;
        EXPECT_EQ(q.field(QStringLiteral("Code")).asString(), QString::fromLatin1(e.code));
        EXPECT_EQ(q.field(QStringLiteral("AccountType")).asInteger(), e.type);
        EXPECT_EQ(q.field(QStringLiteral("ParentAccountID")).asInteger(), e.parent);
        EXPECT_EQ(q.field(QStringLiteral("CreditDebitType")).asString(), QString::fromLatin1(e.nature));
        EXPECT_EQ(q.field(QStringLiteral("IsPrivate")).isNull(), e.priv.isNull()) << e.id;
        if (!e.priv.isNull()) {
            EXPECT_EQ(q.field(QStringLiteral("IsPrivate")).asInteger(), e.priv.toInt());
        }
        EXPECT_EQ(q.field(QStringLiteral("GroupID")).isNull(), e.group.isNull()) << e.id;
        if (!e.group.isNull()) {
            EXPECT_EQ(q.field(QStringLiteral("GroupID")).asInteger(), e.group.toInt());
        }
        EXPECT_EQ(q.field(QStringLiteral("Enabled")).asInteger(), 1);
    }
    q.close();
    EXPECT_EQ(dm->Account->GetAccountName(id), QStringLiteral("حساب جديد"));
    EXPECT_EQ(scalar(conn, QStringLiteral("select Description from Accounts where AccountID = :ID"),
                     {{QStringLiteral("ID"), id}}).toString(), QStringLiteral(" d "));

    // A name too long for the column: the error is shown and kept, nothing stored.
    const QString longName(150, QLatin1Char('x'));
    int bad = 0;
    EXPECT_FALSE(dm->AddAccount(1, QStringLiteral("504"), longName, QString(), 7, 0, false, 0, bad));
    // The id is drawn before this failure is found, so 1004 is used up and returned although no
    // row exists. A caller must go by the result, not by the id.
    EXPECT_EQ(bad, id3 + 1);
    const QString prefix = QStringLiteral("حدث خطأ أثناء إضافة الحساب:  ");
    // LastError joins the title and the detail with a line break, while the hook receives them as
    // two separate texts.
    EXPECT_TRUE(dm->LastError.startsWith(prefix + longName + QLatin1Char('\n'))) << dm->LastError.toStdString();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].module, QStringLiteral("accounting"));
    EXPECT_EQ(shown[0].title, prefix + longName);
    EXPECT_EQ(shown[0].detail, QStringLiteral("نص «إسم الحساب» أطول من المسموح به: 150 حرفاً، والحد الأقصى 100 حرفاً"));

    // A text too long is named as the window names it and counted in
    // characters, however many bytes they take, up to what no column holds.
    struct Case {
        QString description;
        QString detail;
    };
    // The letter U+0628 takes two bytes in UTF-8, so 201 characters are 402 bytes and 20,000 are
    // 40,000. The message must still give the character count.
    const Case cases[] = {
        {QString(201, QChar(0x0628)), QStringLiteral("نص «الوصف» أطول من المسموح به: 201 حرفاً، والحد الأقصى 200 حرفاً")},
        {QString(20000, QChar(0x0628)),
         QStringLiteral("نص «الوصف» أطول من المسموح به: 20000 حرفاً، والحد الأقصى 200 حرفاً")},
    };
    for (const Case& c : cases) {
        shown.clear();
        EXPECT_FALSE(dm->AddAccount(1, QStringLiteral("505"), QStringLiteral("وصف طويل"), c.description, 7, 0, false,
                                    0, bad));
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0].detail, c.detail);
    }
    // Nothing of them was stored: the code is free, and a text that fits
    // takes its place.
    EXPECT_TRUE(dm->AddAccount(1, QStringLiteral("505"), QStringLiteral("وصف طويل"), QString(200, QChar(0x0628)), 7,
                               0, false, 0, bad));
}

// AddAccount, ModifyAccount and SetAccountCode share the rule that a code is unique regardless of
// letter case. Adding and modifying also check the nature and that the parent is an existing
// branch; modifying refuses a move that would close a loop.
TEST_F(BalanceTest, AddingOrChangingAnAccountKeepsCodesUniqueAndTheTreeATree)
{
    exec(conn, QStringLiteral("set generator AccountIDGen to 1000"));
    conn->transaction()->commit();
    const QString taken = QStringLiteral("رمز الحساب مستخدم في حساب آخر: ");
    struct Case { const char* name; int type; const char* code; const char* accountName; int parent; QString reason;
                  int nature = 0; };
    const QString badNature = QStringLiteral("طبيعة الحساب غير صالحة (0 مدين أو دائن، 1 مدين فقط، 2 دائن فقط): ");
    // Each row breaks one rule, apart from which its values are acceptable, so the reason shows
    // which check refused it. " 7 " clashes with branch 7 because the code is trimmed before it is
    // compared. Natures 3 and -1 lie just outside the range 0 to 2.
    const Case cases[] = {
        {"no such type", 3, "600", "x", 7, QStringLiteral("نوع الحساب غير صالح (1 حساب، 2 فرع): 3")},
        {"blank name", 1, "600", " \t", 7, QStringLiteral("لابد من إدخال إسم الحساب")},
        {"an account as parent", 1, "600", "x", 5, QStringLiteral("الحساب الرئيسي ليس فرعاً موجوداً: 5")},
        {"a missing parent", 1, "600", "x", 77, QStringLiteral("الحساب الرئيسي ليس فرعاً موجوداً: 77")},
        {"a taken code", 1, "71", "x", 7, taken + QStringLiteral("71")},
        {"a taken code, other case and blanks", 2, " 7 ", "x", 0, taken + QStringLiteral("7")},
        {"no such nature", 1, "600", "x", 7, badNature + QStringLiteral("3"), 3},
        {"a negative nature", 2, "600", "x", 0, badNature + QStringLiteral("-1"), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shown.clear();
        int id = 0;
        EXPECT_FALSE(dm->AddAccount(c.type, QString::fromUtf8(c.code), QString::fromUtf8(c.accountName), QString(),
                                    c.parent, c.nature, false, 0, id));
        // These refusals return -1, unlike a failure found after the id was drawn.
        EXPECT_EQ(id, -1);
        EXPECT_TRUE(dm->LastError.endsWith(QLatin1Char('\n') + c.reason)) << dm->LastError.toStdString();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0].detail, c.reason);
    }
    // gen_id with a step of 0 reads the generator without moving it. Still at 1000, it shows that
    // the checks run before an id is taken.
    EXPECT_EQ(scalar(conn, QStringLiteral("select gen_id(AccountIDGen, 0) from RDB$Database")).toInt(), 1000);

    // Changing: the fields, trimmed; privacy on a branch only; the type kept.
    ASSERT_TRUE(dm->ModifyAccount(2, 7, QStringLiteral(" 11B "), QStringLiteral(" Moved "), QStringLiteral(" d "), 2,
                                  true, 10)) << dm->LastError.toStdString();
    ASSERT_TRUE(dm->ModifyAccount(3, 1, QStringLiteral("12"), QStringLiteral("Leaf"), QString(), 1, true, 10));
    // Read through dm's own connection, because the changes are not committed. The row for 3 has
    // null privacy and group even though true and 10 were passed, as it is an account.
    EXPECT_EQ(testdb::rows(dm->IBConnection1, QStringLiteral("select AccountType, Code, AccountName, Description, "
                                                             "ParentAccountID, CreditDebitType, IsPrivate, GroupID "
                                                             "from Accounts where AccountID in (2, 3) order by AccountID")),
              (QStringList{QStringLiteral("2|11B|Moved| d |7|C|1|10"), QStringLiteral("1|12|Leaf||1|D|NULL|NULL")}));
    struct Change { const char* name; int id, parent; const char* code; QString reason; int nature = 0; };
    // The second row relies on the move above: 2 now lies under 7, so putting 7 under 2 would make
    // a loop. "11b" clashes with the "11B" that branch 2 was just given.
    const Change changes[] = {
        {"itself as parent", 1, 1, "1", QStringLiteral("لا يُمكن إختيار نفس الفرع")},
        {"its grandchild branch", 7, 2, "7", QStringLiteral("لايُمكن نقل فرع إلى نفسه أو إلى أحد الفروع التابعة له")},
        {"an account as parent", 8, 3, "91", QStringLiteral("الحساب الرئيسي ليس فرعاً موجوداً: 3")},
        {"a taken code", 8, 9, "11b", taken + QStringLiteral("11b")},
        {"a missing account", 99, 0, "x99", QStringLiteral("هذا الحساب غير موجود، الرجاء تحديث البيانات")},
        {"no such nature", 8, 0, "91", badNature + QStringLiteral("4"), 4},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(dm->ModifyAccount(c.id, c.parent, QString::fromLatin1(c.code), QStringLiteral("n"), QString(),
                                       c.nature, false, 0));
        // ModifyAccount leaves the bare reason in LastError, without the title line that
        // AddAccount puts before it.
        EXPECT_EQ(dm->LastError, c.reason);
    }
    // Its own code in other letters is no clash.
    EXPECT_TRUE(dm->ModifyAccount(2, 7, QStringLiteral("11b"), QStringLiteral("Moved"), QString(), 0, false, 0));
    EXPECT_FALSE(dm->SetAccountCode(3, QStringLiteral("11B")));
    EXPECT_EQ(dm->LastError, taken + QStringLiteral("11B"));
    // The one entry is left from the last AddAccount case, since the list was not cleared after
    // it.
    EXPECT_EQ(shown.size(), 1);   // only AddAccount shows its refusals
    dm->SQLTransaction1->rollback();
}

// These routines change one row each and commit nothing, so the steps build on one another inside
// dm's transaction and a single rollback at the end undoes them.
TEST_F(BalanceTest, MovingRecodingAndDeleting)
{
    line(5, 1, 0, at("2024-01-01T10:00:00"));
    conn->transaction()->commit();

    ASSERT_TRUE(dm->SetAccountParent(8, 7));
    EXPECT_EQ(dm->Account->GetParentID(8), 7);
    ASSERT_TRUE(dm->SetAccountParent(2, 0));   // a branch to the top level
    EXPECT_EQ(dm->Account->GetParentID(2), 0);
    // Puts branch 2 back under 1, so that 2 and its child 4 are below 1 again for the refused
    // moves that follow.
    ASSERT_TRUE(dm->SetAccountParent(2, 1));

    // Never under itself, anything below it, a postable account or a missing row.
    for (int target : {1, 2, 4, 3, 77}) {
        dm->LastError.clear();
        EXPECT_FALSE(dm->SetAccountParent(1, target)) << target;
        EXPECT_FALSE(dm->LastError.isEmpty());
        // The refusal must leave the row alone: 1 stays at the top level after each attempt.
        EXPECT_EQ(dm->Account->GetParentID(1), 0);
    }

    // SetAccountCode stores the blanks around the code, whereas AddAccount and ModifyAccount trim
    // them.
    ASSERT_TRUE(dm->SetAccountCode(5, QStringLiteral(" 7-1 ")));
    EXPECT_EQ(dm->Account->GetAccountCode(5), QStringLiteral(" 7-1 "));   // as given

    ASSERT_TRUE(dm->DeleteAccount(6));
    // Account 6 has no lines, so it can be deleted; the title of a missing account is an empty
    // string.
    EXPECT_EQ(dm->Account->GetAccountTitle(6), QString());
    // A deletion the database refuses (the account has lines) is a failure,
    // said in Arabic before the database's text.
    dm->LastError.clear();
    EXPECT_FALSE(dm->DeleteAccount(5));
    EXPECT_TRUE(dm->LastError.startsWith(AccountHolders::RefusalStart() + QStringLiteral("قيود محاسبية\n")))
        << dm->LastError.toStdString();
    // The database's own message follows the Arabic line, so the name of the constraint type is
    // still there for whoever has to trace the failure.
    EXPECT_TRUE(dm->LastError.contains(QStringLiteral("FOREIGN KEY"))) << dm->LastError.toStdString();

    dm->SQLTransaction1->rollback();
    EXPECT_EQ(dm->Account->GetParentID(8), 9);   // nothing was committed
}

// Children come with branches before accounts and by code within each group. The two walks differ
// in form: the account list ends with a comma and the branch list does not, so code that joins
// them to other ids must allow for both.
TEST_F(BalanceTest, ChildrenAndDescendants)
{
    QList<int> ids;
    EXPECT_TRUE(dm->GetChildAccountIDs(1, ids, -1));
    EXPECT_EQ(ids, (QList<int>{2, 3}));
    EXPECT_TRUE(dm->GetChildAccountIDs(1, ids, 1));
    EXPECT_EQ(ids, QList<int>{3});
    // False means there are no children, and the list is emptied, so ids from the previous call do
    // not linger.
    EXPECT_FALSE(dm->GetChildAccountIDs(3, ids, -1));
    EXPECT_TRUE(ids.isEmpty());

    EXPECT_EQ(dm->GetDescendantAccountIDs(1), QStringLiteral("2,3,4,"));
    EXPECT_EQ(dm->GetDescendantBranchIDs(1), QStringLiteral("2"));
    EXPECT_EQ(dm->GetDescendantAccountIDs(3), QString());
    EXPECT_EQ(dm->GetDescendantBranchIDs(2), QString());

    // Children first, then each child's subtree in the children's order.
    exec(conn, QStringLiteral("insert into Accounts (AccountID, ParentAccountID, AccountType, Code, AccountName) "
                              "values (30, 1, 2, '10', 'first branch by code')"));
    exec(conn, QStringLiteral("insert into Accounts (AccountID, ParentAccountID, AccountType, Code, AccountName, "
                              "Enabled) values (31, 30, 2, '101', 'disabled sub-branch', 0)"));
    exec(conn, QStringLiteral("insert into Accounts (AccountID, ParentAccountID, AccountType, Code, AccountName) "
                              "values (32, 31, 1, '1011', 'deep')"));
    exec(conn, QStringLiteral("insert into Accounts (AccountID, ParentAccountID, AccountType, Code, AccountName) "
                              "values (33, 2, 2, '112', 'under 2')"));
    conn->transaction()->commit();
    dm->SQLTransaction1->rollback();   // a new snapshot sees those rows
    // After 30, 2 and 3 comes the whole subtree of 30 (31, then 32) and then that of 2; a walk
    // level by level would put 33 and 4 before 32. Branch 33 precedes account 4 although its code
    // "112" is the higher one. The disabled branch 31 is still walked.
    EXPECT_EQ(dm->GetDescendantAccountIDs(1), QStringLiteral("30,2,3,31,32,33,4,"));
    EXPECT_EQ(dm->GetDescendantBranchIDs(1), QStringLiteral("30,2,31,33"));

    // A loop of parents ends.
    exec(conn, QStringLiteral("update Accounts set ParentAccountID = 4 where AccountID = 1"));
    // Account 4 has to become a branch, or the branch walk would stop above it and never meet the
    // loop 1, 2, 4, 1.
    exec(conn, QStringLiteral("update Accounts set AccountType = 2 where AccountID = 4"));
    conn->transaction()->commit();
    dm->SQLTransaction1->rollback();
    // The walk reaches 1 again through 4 and stops there, without listing the start or repeating a
    // branch. 4 now precedes 33, as both are branches and "111" sorts before "112".
    EXPECT_EQ(dm->GetDescendantBranchIDs(1), QStringLiteral("30,2,31,4,33"));
}
