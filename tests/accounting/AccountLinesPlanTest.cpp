// The routines that read one account's or a few accounts' lines over a
// period find them through the lines' account index, on a database whose
// index statistics were never refreshed (as years of use leave it: the
// schema made its indexes on empty tables and nothing measures them again).
// Without figures the engine takes a period's bounds on the time index for
// as selective as an account, and reads every line of the period of every
// account. Each routine runs as its window runs it; the plan of every
// statement it prepares over the lines is read from the engine. Embedded and
// on the server.

#include "PeriodReportFixture.h"

#include "AccountTotals.h"
#include "AccountsOperation.h"
#include "FbQuery.h"
#include "TCheque.h"

#include <QRegularExpression>

namespace {

// The chart: 1 [1] Clients with accounts 10 .. 59 (clients 10 and 11 are
// those the routines read), 2 [2] Cash with account 60, the bank's account.
// The journal: an entry every three hours over two years, each moving one
// client against the cash account.
constexpr int Entries = 5840;

class AccountLinesPlanTest : public PeriodReportFixture
{
protected:
    void SetUp() override
    {
        ZELKAF_SKIP_WITHOUT_SERVER(GetParam());
        openEngine();
        addClerk(QStringLiteral("accadm"), {10});
        testdb::addConfig(conn, when(2019, 1, 1, 0));
        testdb::addAccount(conn, 1, 0, 2, QStringLiteral("1"), QStringLiteral("Clients"));
        testdb::addAccount(conn, 2, 0, 2, QStringLiteral("2"), QStringLiteral("Cash"));
        for (int id = 10; id < 60; ++id)
            testdb::addAccount(conn, id, 1, 1, QStringLiteral("1%1").arg(id), QStringLiteral("Client %1").arg(id));
        testdb::addAccount(conn, 60, 2, 1, QStringLiteral("21"), QStringLiteral("Bank"));
        testdb::exec(conn, QStringLiteral("insert into Banks (BankID, BankName, AccountID) values (1, 'Bank', 60)"));
        conn->executeImmediate(QStringLiteral(
            "execute block as "
            "declare n integer = 1; declare t timestamp; declare a integer; "
            "begin "
            "  while (n <= %1) do begin "
            "    t = dateadd(:n * 3 hour to timestamp '2023-01-01 00:00:00'); "
            "    a = 10 + mod(:n * 7, 50); "
            "    insert into TransTitles (EntryID, Title, Num, UserID, TransType, InsertionTime, TransTime, GroupID) "
            "      values (:n, 'entry', :n, 500, 1, :t, :t, 10); "
            "    insert into Trans (TransID, TransTime, AccountID, Debit, Credit, EntryID, Details, UserName, "
            "                       TransType, InsertionTime) values (2 * :n, :t, :a, 10, 0, :n, 'd', 'clerk', 1, :t); "
            "    insert into Trans (TransID, TransTime, AccountID, Debit, Credit, EntryID, Details, UserName, "
            "                       TransType, InsertionTime) values (2 * :n + 1, :t, 60, 0, 10, :n, 'c', 'clerk', 1, :t); "
            "    n = n + 1; "
            "  end "
            "end").arg(Entries));
        startSession();
        FbQuery::setPlanWatchForTest([this](const QString& Sql, const QString& Plan) {
            // The statements over the journal's lines (not over the entries'
            // titles alone).
            static const QRegularExpression lines(QStringLiteral("\\b(from|join)\\s+Trans\\b"),
                                                  QRegularExpression::CaseInsensitiveOption);
            if (lines.match(Sql).hasMatch())
                plans.append({Sql, Plan});
        });
    }

    void TearDown() override
    {
        FbQuery::setPlanWatchForTest({});
        ReportFixture::TearDown();
    }

    // The plans of the statements over the lines prepared since the last
    // call: every stream of the lines is read through an account's index or
    // by key, none through the time index and none in storage order. (A
    // routine that runs a statement prepared before, with the same text,
    // prepares nothing: that plan was read then.) The routine's name and
    // every fault in the failure.
    ::testing::AssertionResult readByAccount(const char* Routine)
    {
        const QList<std::pair<QString, QString>> seen = std::exchange(plans, {});
        // The lines' names in a statement: "from Trans t", "join Trans Line".
        static const QRegularExpression table(
            QStringLiteral("\\b(?:from|join)\\s+Trans\\b(?:\\s+(?!on\\b|where\\b|inner\\b|left\\b|join\\b|group\\b)(\\w+))?"),
            QRegularExpression::CaseInsensitiveOption);
        QStringList faults;
        for (const auto& [sql, plan] : seen) {
            // Lines without a time are asked of the time index by design:
            // the index holds none as the program posts them.
            if (sql.contains(QStringLiteral("TransTime is null"), Qt::CaseInsensitive))
                continue;
            for (auto names = table.globalMatch(sql); names.hasNext();) {
                const QString alias = names.next().captured(1);
                const QString name = alias.isEmpty() ? QStringLiteral("TRANS") : alias.toUpper();
                // How the plan reads that stream.
                const QRegularExpression access(QStringLiteral("\\b%1 (NATURAL|INDEX \\(([^)]*)\\)|ORDER)")
                                                    .arg(QRegularExpression::escape(name)));
                bool found = false;
                for (auto reads = access.globalMatch(plan); reads.hasNext();) {
                    const QRegularExpressionMatch read = reads.next();
                    found = true;
                    if (read.captured(1) == QLatin1String("NATURAL")
                        || read.captured(2).contains(QStringLiteral("TRANS_TRANSTIME_IDX")))
                        faults << name + QStringLiteral(" read by ") + read.captured(1) + QStringLiteral(" in ") + plan
                                      + QStringLiteral("\n    for ") + sql;
                }
                if (!found)
                    faults << name + QStringLiteral(" not found in ") + plan + QStringLiteral("\n    for ") + sql;
            }
        }
        if (faults.isEmpty())
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << Routine << ":\n" << faults.join(QLatin1Char('\n')).toStdString();
    }

    QList<std::pair<QString, QString>> plans;
};

} // namespace

TEST_P(AccountLinesPlanTest, OneOrAFewAccountsOverAPeriodAreReadThroughTheAccountIndex)
{
    const QDateTime from = when(2024, 1, 1, 0);
    const QDateTime to = when(2024, 12, 31, 0);
    const double expected = 10.0 * Entries / 50;   // about a client's share of the two years
    double debit = 0, credit = 0;

    // The balances of the data module: one account, two, a branch's few.
    ASSERT_TRUE(dmData->GetBalance(QStringLiteral("10"), debit, credit, to, from, false, QString()));
    EXPECT_GT(debit, expected / 3);
    EXPECT_TRUE(readByAccount("GetBalance of one account over a year"));
    ASSERT_TRUE(dmData->GetBalance(QStringLiteral("10,11"), debit, credit, to, from, true, QString()));
    EXPECT_TRUE(readByAccount("GetBalance of two accounts over a year"));
    ASSERT_TRUE(dmData->GetBalance(QStringLiteral("10"), debit, credit, to, QDateTime(), false, QString()));
    EXPECT_TRUE(readByAccount("GetBalance of one account up to a day"));
    ASSERT_TRUE(dmData->GetBalanceUpToTrans(QStringLiteral("10,11"), debit, credit, 2000, when(2024, 6, 1)));
    EXPECT_TRUE(readByAccount("GetBalanceUpToTrans"));
    ASSERT_TRUE(dmData->GetBalanceUpToTime(QStringLiteral("10"), debit, credit, when(2024, 6, 1)));
    EXPECT_TRUE(readByAccount("GetBalanceUpToTime"));
    qint64 net = 0;
    ASSERT_TRUE(dmData->GetAccountNetUnits(10, net));
    EXPECT_TRUE(readByAccount("GetAccountNetUnits"));

    // The bank balances and the clients' figures.
    {
        TCheque cheque(dmData->IBConnection1, dmData->SQLTransaction1);
        qint64 balance = 0, outgoing = 0, incoming = 0;
        ASSERT_TRUE(cheque.GetBankBalanceUnits(1, balance, outgoing, incoming)) << cheque.LastError.toStdString();
        EXPECT_EQ(balance, -100 * 10 * Entries);
        EXPECT_TRUE(readByAccount("the bank's balance"));
    }
    QString amount, side;
    ASSERT_TRUE(fmMain->AccountBalanceText(11, amount, side));
    EXPECT_TRUE(readByAccount("a client's balance"));

    // The closing entries' balances up to the cut-off.
    AccountsOperation::TAccountsArray leaves;
    ASSERT_TRUE(AccountsOperation::GetLeafBalances({QStringLiteral("10"), QStringLiteral("11")}, leaves,
                                                   when(2024, 6, 30, 23, 59)));
    EXPECT_EQ(leaves.size(), 2);
    EXPECT_TRUE(readByAccount("the closing entry's balances"));

    // The reports of one account and of two, as the parameters dialog runs
    // them: the statement with its running balances, the daily balances,
    // the movement by months and the balances summary.
    for (const QString& accounts : {QStringLiteral("10"), QStringLiteral("10,11")}) {
        SCOPED_TRACE(accounts.toStdString());
        TReportProperties statement = props(0, from.date(), to.date());
        statement.IncludeDetails = true;
        statement.ShowBalance = true;
        ASSERT_TRUE(runReport(statement, accounts, QString()));
        EXPECT_TRUE(readByAccount("the ledger statement"));
        const auto sums = plainSumsOf(QStringLiteral("a.AccountID in (%1)").arg(accounts), true);
        const auto daily = runReport(props(5, from.date(), to.date()), accounts, QString());
        ASSERT_TRUE(daily);
        expectDailyBalances(*daily, sums, from.date(), to.date());
        EXPECT_TRUE(readByAccount("the daily balances"));
        ASSERT_TRUE(runReport(props(6, from.date(), to.date()), accounts, QString()));
        EXPECT_TRUE(readByAccount("the movement by months"));
        TfmAccountingMod::RunReport(accounts, QString(), QString(), props(1, from.date(), to.date()));
        ASSERT_TRUE(fmSummaryData);
        EXPECT_TRUE(readByAccount("the balances summary"));
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, AccountLinesPlanTest,
                         ::testing::Values(TestDatabase::Mode::Embedded, TestDatabase::Mode::Server),
                         [](const auto& info) {
                             return info.param == TestDatabase::Mode::Embedded ? std::string("Embedded")
                                                                               : std::string("Server");
                         });
