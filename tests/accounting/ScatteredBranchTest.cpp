// The daily balances and the movement by months of a branch whose accounts
// were opened over the years among other branches' accounts, so that their
// ids lie in many short runs: the figures equal a plain sum of the branch's
// lines, and the reports read the branch's lines, not the whole journal.
// Embedded and on the server.

#include "PeriodReportFixture.h"

namespace {

// The chart:
//   1 [1] Clients: 2 [11] Old clients, and every third client account;
//   3 [2] Suppliers, 4 [3] Cash: their accounts;
// accounts 10 to 129 opened one of each side in turn: the even ids are
// clients (under 2 when a multiple of 3, else under 1), the odd ids are
// suppliers (under 4 when a multiple of 5, else under 3). The clients' 60
// accounts lie in 60 runs of ids.
//
// The journal: an entry every two hours from 2023-10-01 (2,400 of them, to
// the middle of April 2024); every fifth debits a client and credits a
// supplier, the others move between suppliers. Amounts carry cents.
constexpr int Entries = 2400;
constexpr int FirstAccount = 10;
constexpr int AccountPairs = 60;

class ScatteredBranchTest : public PeriodReportFixture
{
protected:
    void SetUp() override
    {
        ZELKAF_SKIP_WITHOUT_SERVER(GetParam());
        openEngine();
        addClerk(QStringLiteral("accadm"), {10});
        testdb::addConfig(conn, when(2019, 1, 1, 0));
        testdb::addAccount(conn, 1, 0, 2, QStringLiteral("1"), QStringLiteral("Clients"));
        testdb::addAccount(conn, 2, 1, 2, QStringLiteral("11"), QStringLiteral("Old clients"));
        testdb::addAccount(conn, 3, 0, 2, QStringLiteral("2"), QStringLiteral("Suppliers"));
        testdb::addAccount(conn, 4, 0, 2, QStringLiteral("3"), QStringLiteral("Cash"));
        for (int id = FirstAccount; id < FirstAccount + 2 * AccountPairs; ++id) {
            const bool client = id % 2 == 0;
            const int parent = client ? (id % 3 == 0 ? 2 : 1) : (id % 5 == 0 ? 4 : 3);
            testdb::addAccount(conn, id, parent, 1, QString::number(parent) + QString::number(id),
                               QStringLiteral("Account %1").arg(id));
        }
        conn->executeImmediate(QStringLiteral(
            "execute block as "
            "declare n integer = 1; declare t timestamp; declare a integer; declare b integer; "
            "declare amount double precision; "
            "begin "
            "  while (n <= %1) do begin "
            "    t = dateadd(:n * 2 hour to timestamp '2023-10-01 00:00:00'); "
            "    amount = 1 + mod(:n * 37, 99991) / 100.0; "
            "    b = 11 + 2 * mod(:n * 7, 60); "
            "    if (mod(:n, 5) = 0) then a = 10 + 2 * mod(:n * 13, 60); "
            "    else begin a = 11 + 2 * mod(:n * 11, 60); if (a = b) then b = 11 + 2 * mod(:n * 11 + 1, 60); end "
            "    insert into TransTitles (EntryID, Title, Num, UserID, TransType, InsertionTime, TransTime, GroupID) "
            "      values (:n, 'entry', :n, 500, 1 + mod(:n, 3), :t, :t, 10); "
            "    insert into Trans (TransID, TransTime, AccountID, Debit, Credit, EntryID, Details, UserName, "
            "                       TransType, InsertionTime) "
            "      values (2 * :n, :t, :a, :amount, 0, :n, 'd', 'clerk', 1 + mod(:n, 3), :t); "
            "    insert into Trans (TransID, TransTime, AccountID, Debit, Credit, EntryID, Details, UserName, "
            "                       TransType, InsertionTime) "
            "      values (2 * :n + 1, :t, :b, 0, :amount, :n, 'c', 'clerk', 1 + mod(:n, 3), :t); "
            "    n = n + 1; "
            "  end "
            "end").arg(Entries));
        startSession();
    }

    // The lines of the accounts under Parents.
    DaySums plainSums(const QString& Parents, bool AllTypes)
    {
        return plainSumsOf(QStringLiteral("a.ParentAccountID in (%1)").arg(Parents), AllTypes);
    }

    std::shared_ptr<const rpt::LaidOutDocument> run(const TReportProperties& Props, const QString& Branches)
    {
        return runReport(Props, QString(), Branches);
    }
};

} // namespace

TEST_P(ScatteredBranchTest, DailyBalancesEqualAPlainSumOfTheBranchsLines)
{
    const QDate from(2024, 2, 20);
    const QDate to(2024, 3, 10);
    // A line without a time on a client of the branch: it counts in the
    // current balance only.
    testdb::exec(conn, QStringLiteral("insert into Trans (TransID, AccountID, Debit, Credit, EntryID, Details, "
                                      "UserName, TransType) values (9001, 10, 12.34, 0, 1, 'x', 'clerk', 1)"));
    conn->transaction()->commit();
    dmData->Commit();
    // The branch as the parameters dialog hands it on (with its
    // sub-branch), and the sub-branch alone.
    for (const QString& branches : {QStringLiteral("1,2"), QStringLiteral("2")}) {
        SCOPED_TRACE(branches.toStdString());
        const auto sums = plainSums(branches, true);
        const auto d = run(props(5, from, to), branches);
        ASSERT_TRUE(d);
        // A client's entry every ten hours: most days move and print.
        EXPECT_GT(expectDailyBalances(*d, sums, from, to).size(), 5);
        EXPECT_NE(net(sums, to.addDays(1), QDate()), 0);
    }
}

TEST_P(ScatteredBranchTest, MonthsEqualAPlainSumOfTheBranchsLines)
{
    const QDate from(2023, 11, 15);
    const QDate to(2024, 2, 10);
    for (bool archive : {false, true}) {
        SCOPED_TRACE(archive ? "every type" : "types 1 and 2");
        const auto sums = plainSums(QStringLiteral("1,2"), archive);
        const auto d = run(props(6, from, to, archive), QStringLiteral("1,2"));
        ASSERT_TRUE(d);
        expectMonths(*d, sums, from, to, {"2023-11", "2023-12", "2024-01", "2024-02"});
    }
}

TEST_P(ScatteredBranchTest, ReportsReadTheBranchsLinesNotTheJournal)
{
    const qint64 otherLines =
        testdb::scalar(conn, QStringLiteral("select count(*) from Trans t inner join Accounts a on a.AccountID = "
                                            "t.AccountID where a.ParentAccountID not in (1, 2)"))
            .toLongLong();
    ASSERT_GT(otherLines, 4000);
    for (int type : {5, 6}) {
        SCOPED_TRACE(type == 5 ? "daily balances" : "movement by months");
        const TReportProperties p = props(type, QDate(2024, 1, 1), QDate(2024, 3, 31));
        ASSERT_TRUE(run(p, QStringLiteral("1,2")));   // once, so that its statements are prepared
        const qint64 before = recordsRead(QStringLiteral("TRANS"));
        ASSERT_TRUE(run(p, QStringLiteral("1,2")));
        const qint64 read = recordsRead(QStringLiteral("TRANS")) - before;
        // The branch's lines; the other accounts' lines stay unread. (What the
        // chart and the viewer's privacy cost is read from the accounts'
        // tables, whatever the journal holds.)
        EXPECT_LT(read, otherLines / 2);
        EXPECT_GT(read, 100);
    }
}

ZELKAF_PERIOD_ENGINES(ScatteredBranchTest);
