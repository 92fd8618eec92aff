// A choice of more accounts than one in-list of the database holds: a branch
// of 2,000 accounts together with 1,600 accounts chosen one by one, and those
// 1,600 alone. The daily balances, the movement by months and the balances of
// the data module give the figures of a plain sum of the same lines; what the
// user may not see counts nowhere in the reports. Embedded and on the server.

#include "PeriodReportFixture.h"

#include "Money.h"

#include <QStringList>

namespace {

// The chart:
//   1 [1] Clients: the even ids 1000 to 4998 (2,000 accounts);
//   2 [2] Suppliers: the odd ids 1001 to 4999 (2,000 accounts), so that no
//         two suppliers' ids follow each other;
//   3 [3] Cash: 10 to 19;
//   4 [4] Partners, private to group 20 (the clerk is not in it): 20 to 29.
//
// The journal: an entry every three hours from 2023-11-01 (6,000 of them),
// each debiting one of the clients and suppliers in turn (every one of them
// at least once) and crediting a cash or partners' account; every third of
// type 3. Amounts carry cents.
constexpr int Entries = 6000;
constexpr int FirstAccount = 1000;
constexpr int Accounts = 4000;
constexpr int ChosenSuppliers = 1600;   // 1001, 1003, ... 4199

// A choice as the parameters dialog hands it on, and the accounts whose
// lines count, as a condition on Accounts a.
struct Choice
{
    const char* name;
    QString accounts;
    QString branches;
    QString plain;
};

class LargeChoiceTest : public PeriodReportFixture
{
protected:
    void SetUp() override
    {
        ZELKAF_SKIP_WITHOUT_SERVER(GetParam());
        openEngine();
        addClerk(QStringLiteral("accadm"), {10});
        testdb::exec(conn, QStringLiteral("insert into Groups (GroupID, GroupName, EntryAllowed) values (20, 'partners', 1)"));
        testdb::addConfig(conn, when(2019, 1, 1, 0));
        testdb::addAccount(conn, 1, 0, 2, QStringLiteral("1"), QStringLiteral("Clients"));
        testdb::addAccount(conn, 2, 0, 2, QStringLiteral("2"), QStringLiteral("Suppliers"));
        testdb::addAccount(conn, 3, 0, 2, QStringLiteral("3"), QStringLiteral("Cash"));
        testdb::addAccount(conn, 4, 0, 2, QStringLiteral("4"), QStringLiteral("Partners"), 1, 20);
        conn->executeImmediate(QStringLiteral(
            "execute block as "
            "declare id integer; "
            "begin "
            "  id = 10; "
            "  while (id < 30) do begin "
            "    insert into Accounts (AccountID, ParentAccountID, AccountType, Code, AccountName) "
            "      values (:id, iif(:id < 20, 3, 4), 1, :id, 'Account ' || :id); "
            "    id = id + 1; "
            "  end "
            "  id = %1; "
            "  while (id < %2) do begin "
            "    insert into Accounts (AccountID, ParentAccountID, AccountType, Code, AccountName) "
            "      values (:id, 1 + mod(:id, 2), 1, :id, 'Account ' || :id); "
            "    id = id + 1; "
            "  end "
            "end").arg(FirstAccount).arg(FirstAccount + Accounts));
        conn->executeImmediate(QStringLiteral(
            "execute block as "
            "declare n integer = 1; declare t timestamp; declare amount double precision; "
            "begin "
            "  while (n <= %1) do begin "
            "    t = dateadd(:n * 3 hour to timestamp '2023-11-01 00:00:00'); "
            "    amount = 1 + mod(:n * 53, 99991) / 100.0; "
            "    insert into TransTitles (EntryID, Title, Num, UserID, TransType, InsertionTime, TransTime, GroupID) "
            "      values (:n, 'entry', :n, 500, 1 + mod(:n, 3), :t, :t, 10); "
            "    insert into Trans (TransID, TransTime, AccountID, Debit, Credit, EntryID, Details, UserName, "
            "                       TransType, InsertionTime) "
            "      values (2 * :n, :t, %2 + mod(:n * 37, %3), :amount, 0, :n, 'd', 'clerk', 1 + mod(:n, 3), :t); "
            "    insert into Trans (TransID, TransTime, AccountID, Debit, Credit, EntryID, Details, UserName, "
            "                       TransType, InsertionTime) "
            "      values (2 * :n + 1, :t, 10 + mod(:n, 20), 0, :amount, :n, 'c', 'clerk', 1 + mod(:n, 3), :t); "
            "    n = n + 1; "
            "  end "
            "end").arg(Entries).arg(FirstAccount).arg(Accounts));
        startSession();
    }

    // The 1,600 chosen suppliers, as the parameters dialog lists them.
    static QString chosenSuppliers()
    {
        QStringList ids;
        for (int i = 0; i < ChosenSuppliers; ++i)
            ids << QString::number(FirstAccount + 1 + 2 * i);
        return ids.join(QLatin1Char(','));
    }

    // The same accounts as a condition on Accounts a.
    static QString chosenSuppliersSql()
    {
        return QStringLiteral("(a.ParentAccountID = 2 and a.AccountID < %1)").arg(FirstAccount + 2 * ChosenSuppliers);
    }

    // The units of Sums of the days in [From, Before), the bounds optional,
    // as (debit, credit).
    static std::pair<qint64, qint64> sides(const DaySums& Sums, const QDate& From, const QDate& Before)
    {
        std::pair<qint64, qint64> out;
        for (const auto& [day, s] : Sums)
            if ((!From.isValid() || day >= From) && (!Before.isValid() || day < Before)) {
                out.first += s.first;
                out.second += s.second;
            }
        return out;
    }
};

} // namespace

TEST_P(LargeChoiceTest, DailyAndMonthlyBalancesEqualAPlainSumOfTheChosenLines)
{
    const QDate from(2024, 3, 5);
    const QDate to(2024, 4, 20);
    const Choice choices[] = {
        // The clients' branch and 1,600 suppliers: most of the chart. The
        // partners' branch is chosen too, but the clerk may not see it.
        {"a branch of 2,000 and 1,600 accounts", chosenSuppliers(), QStringLiteral("1,4"),
         QStringLiteral("a.ParentAccountID = 1 or ") + chosenSuppliersSql()},
        // The 1,600 suppliers alone, each id between two clients': less than
        // half of the chart in 1,600 runs of ids. A partner's account and an
        // id that names no account are chosen too, and count nowhere.
        {"1,600 accounts among others", chosenSuppliers() + QStringLiteral(",21,999999"), QString(),
         chosenSuppliersSql()},
    };
    for (const auto& c : choices) {
        SCOPED_TRACE(c.name);
        const DaySums sums = plainSumsOf(c.plain, true);
        const auto days = runReport(props(5, from, to), c.accounts, c.branches);
        ASSERT_TRUE(days);
        // Eight entries a day: most days of the range move and print.
        EXPECT_GT(expectDailyBalances(*days, sums, from, to).size(), from.daysTo(to) / 2);

        for (bool archive : {false, true}) {
            SCOPED_TRACE(archive ? "every type" : "types 1 and 2");
            const DaySums monthSums = plainSumsOf(c.plain, archive);
            const auto months = runReport(props(6, from, to, archive), c.accounts, c.branches);
            ASSERT_TRUE(months);
            expectMonths(*months, monthSums, from, to, {"2024-03", "2024-04"});
        }
    }
    // The sums compared with are not empty on either side of the range.
    const DaySums all = plainSumsOf(chosenSuppliersSql(), true);
    EXPECT_NE(net(all, QDate(), from), 0);
    EXPECT_NE(net(all, to.addDays(1), QDate()), 0);
}

TEST_P(LargeChoiceTest, BalancesOfALargeChoiceEqualAPlainSum)
{
    // The balance routines leave nothing out for privacy: the partners'
    // lines count where their branch is chosen.
    const QDate from(2024, 1, 10);
    const QDate to(2024, 9, 30);
    const Choice choices[] = {
        {"a branch of 2,000 and 1,600 accounts", chosenSuppliers(), QStringLiteral("1,4"),
         QStringLiteral("a.ParentAccountID in (1, 4) or ") + chosenSuppliersSql()},
        {"1,600 accounts", chosenSuppliers() + QStringLiteral(",999999"), QString(), chosenSuppliersSql()},
        {"every branch", QString(), QStringLiteral("1,2,3,4"), QStringLiteral("1 = 1")},
    };
    for (const auto& c : choices) {
        SCOPED_TRACE(c.name);
        for (bool allTypes : {false, true}) {
            SCOPED_TRACE(allTypes ? "every type" : "types 1 and 2");
            const DaySums sums = plainSumsOf(c.plain, allTypes);
            qint64 debit = -1, credit = -1;
            ASSERT_TRUE(dmData->GetBalanceUnits(c.accounts, debit, credit, QDateTime(), QDateTime(), allTypes,
                                                c.branches));
            EXPECT_EQ(std::make_pair(debit, credit), sides(sums, QDate(), QDate()));
            ASSERT_TRUE(dmData->GetBalanceUnits(c.accounts, debit, credit, QDateTime(to, QTime(0, 0)),
                                                QDateTime(from, QTime(0, 0)), allTypes, c.branches));
            EXPECT_EQ(std::make_pair(debit, credit), sides(sums, from, to.addDays(1)));
            EXPECT_GT(debit, 0);
        }
    }
    // The running balance of the 1,600 suppliers up to the last second
    // before a day.
    const DaySums sums = plainSumsOf(chosenSuppliersSql(), true);
    double debit = -1, credit = -1;
    ASSERT_TRUE(dmData->GetBalanceUpToTime(chosenSuppliers(), debit, credit, QDateTime(to, QTime(0, 0)).addSecs(-1)));
    const auto [d, c] = sides(sums, QDate(), to);
    EXPECT_EQ(Money::StoredUnits(debit, 2), d);
    EXPECT_EQ(Money::StoredUnits(credit, 2), c);
    EXPECT_GT(d, 0);
}

ZELKAF_PERIOD_ENGINES(LargeChoiceTest);
