// The daily balances and the movement by months of a branch whose accounts
// were opened over the years among other branches' accounts, so that their
// ids lie in many short runs: the figures equal a plain sum of the branch's
// lines, and the reports read the branch's lines, not the whole journal.
// Embedded and on the server.

#include "ReportFixture.h"

#include "TfmAccountingMod.h"

#include <QMap>

#include <map>

namespace {

const QString Debit = QStringLiteral("مدين");
const QString Credit = QStringLiteral("دائن");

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

class ScatteredBranchTest : public ReportFixture, public ::testing::WithParamInterface<TestDatabase::Mode>
{
protected:
    void SetUp() override
    {
        ZELKAF_SKIP_WITHOUT_SERVER(GetParam());
        openDatabase(GetParam());
        usePrivatePaths();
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

    // Debit and credit units of the lines of accounts under Parents (a plain
    // sum on the test's own connection), by day; types 1 and 2 only unless
    // AllTypes.
    std::map<QDate, std::pair<qint64, qint64>> plainSums(const QString& Parents, bool AllTypes)
    {
        std::map<QDate, std::pair<qint64, qint64>> out;
        const QStringList rows = testdb::rows(
            conn, QStringLiteral("select cast(cast(t.TransTime as date) as varchar(10)), "
                                 "sum(cast(round(t.Debit * 100) as bigint)), "
                                 "sum(cast(round(t.Credit * 100) as bigint)) from Trans t "
                                 "inner join Accounts a on a.AccountID = t.AccountID "
                                 "where a.ParentAccountID in (%1)%2 group by 1")
                      .arg(Parents, AllTypes ? QString() : QStringLiteral(" and t.TransType in (1, 2)")));
        // Lines without a time under an invalid date.
        for (const QString& r : rows) {
            const QStringList cells = r.split(QLatin1Char('|'));
            out[QDate::fromString(cells[0], Qt::ISODate)] = {cells[1].toLongLong(), cells[2].toLongLong()};
        }
        return out;
    }

    // The net (debit minus credit) of the days in [From, Before); the lines
    // without a time count only without either bound.
    static qint64 net(const std::map<QDate, std::pair<qint64, qint64>>& Days, const QDate& From, const QDate& Before)
    {
        qint64 sum = 0;
        for (const auto& [day, sides] : Days) {
            const bool counts = day.isValid() ? (!From.isValid() || day >= From) && (!Before.isValid() || day < Before)
                                              : !From.isValid() && !Before.isValid();
            if (counts)
                sum += sides.first - sides.second;
        }
        return sum;
    }

    // A printed amount ("1,234.56") as units, negative when Side is the
    // credit word.
    static qint64 units(QString Amount, const QString& Side = QString())
    {
        Amount.remove(QLatin1Char(','));
        if (Amount.endsWith(QLatin1Char(' ') + Credit)) {
            Amount.chop(Credit.size() + 1);
            return -units(Amount);
        }
        if (Amount.endsWith(QLatin1Char(' ') + Debit))
            Amount.chop(Debit.size() + 1);
        const QStringList parts = Amount.split(QLatin1Char('.'));
        const qint64 u = parts.value(0).toLongLong() * 100 + parts.value(1).toLongLong();
        return Side == Credit ? -u : u;
    }

    static TReportProperties props(int Type, const QDate& From, const QDate& To, bool Archive = false)
    {
        TReportProperties p;
        p.Title = QStringLiteral("Clients");
        p.ReportType = Type;
        p.SelectAccounts = true;
        p.IncludeDate = true;
        p.IncludeArchive = Archive;
        p.FromDate = From;
        p.ToDate = To;
        return p;
    }

    std::shared_ptr<const rpt::LaidOutDocument> run(const TReportProperties& Props, const QString& Branches)
    {
        documents.clear();
        TfmAccountingMod::RunReport(QString(), Branches, QString(), Props);
        EXPECT_EQ(documents.size(), 1u);
        return documents.empty() ? nullptr : documents.front();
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
        const QStringList printedDays = texts(*d, QStringLiteral("RLDBText1"));
        const QStringList closing = texts(*d, QStringLiteral("laClosing"));
        const QStringList sides = texts(*d, QStringLiteral("laClosingCreditDebit"));
        const QStringList opening = texts(*d, QStringLiteral("laOpening"));
        const QStringList openingSides = texts(*d, QStringLiteral("laOpeningCreditDebit"));
        // A client's entry every ten hours: most days move and print.
        ASSERT_GT(printedDays.size(), 5);
        ASSERT_EQ(closing.size(), printedDays.size());
        EXPECT_EQ(units(opening.front(), openingSides.front()), net(sums, QDate(), from));
        for (qsizetype i = 0; i < printedDays.size(); ++i) {
            const QDate day = QDate::fromString(printedDays[i], Qt::ISODate);
            EXPECT_EQ(units(closing[i], sides[i]), net(sums, QDate(), day.addDays(1))) << printedDays[i].toStdString();
        }
        EXPECT_EQ(printedDays.back(), to.toString(Qt::ISODate));
        // The current balance: every line of the branch, those after the
        // range too.
        EXPECT_EQ(units(text(*d, QStringLiteral("laAccountValue")), text(*d, QStringLiteral("laCreditDebit"))),
                  net(sums, QDate(), QDate()));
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
        EXPECT_EQ(texts(*d, QStringLiteral("laDate")), (QStringList{"2023-11", "2023-12", "2024-01", "2024-02"}));
        const QStringList debits = texts(*d, QStringLiteral("laDebit"));
        const QStringList credits = texts(*d, QStringLiteral("laCredit"));
        ASSERT_EQ(debits.size(), 4);
        ASSERT_EQ(credits.size(), 4);
        QDate month(2023, 11, 1);
        for (int i = 0; i < 4; ++i, month = month.addMonths(1)) {
            qint64 debit = 0, credit = 0;
            for (const auto& [day, s] : sums)
                if (day >= month && day < month.addMonths(1)) {
                    debit += s.first;
                    credit += s.second;
                }
            EXPECT_EQ(units(debits[i]), debit) << month.toString(Qt::ISODate).toStdString();
            EXPECT_EQ(units(credits[i]), credit) << month.toString(Qt::ISODate).toStdString();
        }
        EXPECT_EQ(units(text(*d, QStringLiteral("laOpeningBalance"))), net(sums, QDate(), from));
        EXPECT_EQ(units(text(*d, QStringLiteral("laClosingBalance"))), net(sums, QDate(), to.addDays(1)));
        EXPECT_EQ(units(text(*d, QStringLiteral("laTotal"))), net(sums, from, to.addDays(1)));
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

INSTANTIATE_TEST_SUITE_P(Modes, ScatteredBranchTest,
                         ::testing::Values(TestDatabase::Mode::Embedded, TestDatabase::Mode::Server),
                         [](const ::testing::TestParamInfo<TestDatabase::Mode>& info) {
                             return info.param == TestDatabase::Mode::Server ? std::string("Server")
                                                                             : std::string("Embedded");
                         });
