// The balance of one account, and of the branch that holds every account,
// over a journal of 1,000,000 lines: the data module's GetBalance (and the
// running balance up to a time, and the daily balances of a year) against a
// bare SUM over the same rows through the Firebird layer, with the statement
// prepared once and read through the account and time index, as a
// hand-written statement for one account reads them (the branch's: a range
// of ids over every line). Each is run cold first (every iteration on new
// attachments, so that the engine's page cache starts empty; the files stay
// in the system's cache) and then warm. After the table the program prints
// the medians and each one's time over the bare sum's, cold and warm (goal
// 1.5). The counter page_fetches is the pages one run fetched, from the
// attachment's monitoring figures.
//
// The journal is built once into a database file that later runs reuse
// (zelkaf-bench-balance-v2.fdb in ZELKAF_BENCH_DIR, default /tmp), as use
// builds it: its index statistics are those of the empty tables the schema
// made, never refreshed. 200 accounts under one branch, lines one minute
// apart from 2022-01-01, the account changing with every line, mostly of type
// 1, every seventh of type 2 and every fiftieth a closing line of type 3.
// Building it takes a while; it is inserted through FbQuery in one
// transaction.

#include "BenchSupport.h"

#include "AccountTotals.h"
#include "LedgerReport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

constexpr int LineCount = 1000000;
constexpr int AccountCount = 200;
constexpr int FirstAccount = 101;        // accounts 101 .. 300 under branch 100
constexpr int MeasuredAccount = 137;

QString databasePath()
{
    return bench::benchFile(QStringLiteral("zelkaf-bench-balance-v2.fdb"));
}

QDateTime lineTime(int i)
{
    return QDateTime(QDate(2022, 1, 1), QTime(0, 0)).addSecs(qint64(i) * 60);
}

int lineType(int i)
{
    if (i % 50 == 0)
        return 3;
    return i % 7 == 0 ? 2 : 1;
}

void buildJournal(const QString& path)
{
    bench::DatabaseBuild build(path, QStringLiteral("%1 journal lines").arg(LineCount));
    FbConnection& c = build.c;
    FbQuery acc(&c);
    acc.setSql(QStringLiteral("insert into Accounts (AccountID, ParentAccountID, AccountName, Code, AccountType) "
                              "values (:ID, :Parent, :Name, :Code, :Type)"));
    acc.setParam(QStringLiteral("ID"), 100);
    acc.setParam(QStringLiteral("Parent"), 0);
    acc.setParam(QStringLiteral("Name"), QStringLiteral("الحسابات"));
    acc.setParam(QStringLiteral("Code"), QStringLiteral("1"));
    acc.setParam(QStringLiteral("Type"), 2);
    acc.execSql();
    for (int a = 0; a < AccountCount; ++a) {
        acc.setParam(QStringLiteral("ID"), FirstAccount + a);
        acc.setParam(QStringLiteral("Parent"), 100);
        acc.setParam(QStringLiteral("Name"), QStringLiteral("حساب %1").arg(a));
        acc.setParam(QStringLiteral("Code"), QStringLiteral("1%1").arg(a, 3, 10, QLatin1Char('0')));
        acc.setParam(QStringLiteral("Type"), 1);
        acc.execSql();
    }
    FbQuery tr(&c);
    tr.setSql(QStringLiteral(
        "insert into Trans (TransID, TransTime, AccountID, Debit, Credit, EntryID, Details, UserName, TransType, "
        "InsertionTime) values (:TransID, :TransTime, :AccountID, :Debit, :Credit, :EntryID, :Details, 'admin', "
        ":TransType, :TransTime)"));
    for (int i = 0; i < LineCount; ++i) {
        const double amount = 10.0 + (i % 997) * 1.25;
        const bool debit = i % 2 == 0;
        tr.setParam(QStringLiteral("TransID"), i + 1);
        tr.setParam(QStringLiteral("TransTime"), lineTime(i));
        tr.setParam(QStringLiteral("AccountID"), FirstAccount + (i * 7 + i / AccountCount) % AccountCount);
        tr.setParam(QStringLiteral("Debit"), debit ? amount : 0.0);
        tr.setParam(QStringLiteral("Credit"), debit ? 0.0 : amount);
        tr.setParam(QStringLiteral("EntryID"), i / 2 + 1);
        tr.setParam(QStringLiteral("Details"), QStringLiteral("قيد رقم %1").arg(i / 2 + 1));
        tr.setParam(QStringLiteral("TransType"), lineType(i));
        tr.execSql();
    }
    build.finish("journal");
}

// The selections, each measured both ways. The last is the branch: every
// line, as the balance of branch 100.
enum class Selection { AllTypes, Types12, YearWindow, UpToDay, DaysOfYear, Branch };
constexpr Selection Selections[] = {Selection::AllTypes, Selection::Types12,   Selection::YearWindow,
                                    Selection::UpToDay,  Selection::DaysOfYear, Selection::Branch};

const char* selectionName(Selection s)
{
    switch (s) {
    case Selection::AllTypes: return "AllTypes";
    case Selection::Types12: return "Types12";
    case Selection::YearWindow: return "YearWindow";
    case Selection::UpToDay: return "UpToDay";
    case Selection::DaysOfYear: return "DaysOfYear";
    case Selection::Branch: return "Branch";
    }
    return "";
}

constexpr int BranchID = 100;

// One run: a selection, cold or warm.
struct Case
{
    Selection selection;
    bool cold;
};

std::string caseName(const char* Way, const Case& c)
{
    return std::string("Balance/") + Way + (c.cold ? "/Cold/" : "/Warm/") + selectionName(c.selection);
}

const QDateTime WindowFrom(QDate(2022, 6, 1), QTime(0, 0));
const QDateTime WindowTo(QDate(2023, 5, 31), QTime(0, 0));   // through the end of that day

bench::DataAndBare* g_session = nullptr;

// The debit total the data module reads for the selection (of every line
// the daily balances count: before, in and after the year).
bool getBalance(Selection s, double& debit, double& credit)
{
    const QString id = QString::number(MeasuredAccount);
    switch (s) {
    case Selection::AllTypes:
        return g_session->dm->GetBalance(id, debit, credit, QDateTime(), QDateTime(), true, QString());
    case Selection::Types12:
        return g_session->dm->GetBalance(id, debit, credit, QDateTime(), QDateTime(), false, QString());
    case Selection::YearWindow:
        return g_session->dm->GetBalance(id, debit, credit, WindowTo, WindowFrom, false, QString());
    case Selection::UpToDay:
        return g_session->dm->GetBalanceUpToTime(id, debit, credit, WindowTo);
    case Selection::DaysOfYear: {
        // As the daily balances report reads them.
        FbQuery query(g_session->dm->IBConnection1, g_session->dm->SQLTransaction1);
        Ledger::AccountSelection selection;
        selection.AccountIDs = {MeasuredAccount};
        const AccountTotals::Days days =
            AccountTotals::SumsByDay(&query, selection, true, WindowFrom.date(), WindowTo.date(), true);
        AccountTotals::Sums all = days.Before;
        all += days.After;
        for (const AccountTotals::Sums& day : days.ByDay)
            all += day;
        debit = all.Debit / 100.0;
        credit = all.Credit / 100.0;
        return true;
    }
    case Selection::Branch:
        return g_session->dm->GetBalance(QString(), debit, credit, QDateTime(), QDateTime(), true,
                                         QString::number(BranchID));
    }
    return false;
}

// The bare statement of a selection, prepared. One account's lines are read
// through the account and time index (named in the plan: the statistics
// the schema left would send the engine through the time index for a
// year), the branch's every line through a range of ids. The debit totals
// are its first column, the credit totals its second, one row or a few.
std::unique_ptr<FbQuery> bareQuery(Selection s)
{
    auto q = std::make_unique<FbQuery>(g_session->bare.get());
    const QString byAccount = QStringLiteral(" plan (Trans index (TRANS_ACCOUNT_TIME_IDX))");
    switch (s) {
    case Selection::Branch:
        // The branch's accounts have consecutive ids.
        q->setSql(QStringLiteral("select sum(Debit), sum(Credit) from Trans where AccountID between :First and :Last"));
        q->setParam(QStringLiteral("First"), FirstAccount);
        q->setParam(QStringLiteral("Last"), FirstAccount + AccountCount - 1);
        break;
    case Selection::AllTypes:
        q->setSql(QStringLiteral("select sum(Debit), sum(Credit) from Trans where AccountID = :AccountID") + byAccount);
        break;
    case Selection::Types12:
        q->setSql(QStringLiteral("select sum(Debit), sum(Credit) from Trans where AccountID = :AccountID "
                                 "and TransType in (1, 2)") + byAccount);
        break;
    case Selection::YearWindow:
        q->setSql(QStringLiteral("select sum(Debit), sum(Credit) from Trans where AccountID = :AccountID "
                                 "and TransType in (1, 2) and TransTime >= :FromTime and TransTime < :ToTime")
                  + byAccount);
        q->setParam(QStringLiteral("FromTime"), WindowFrom);
        q->setParam(QStringLiteral("ToTime"), WindowTo.addDays(1));
        break;
    case Selection::UpToDay:
        q->setSql(QStringLiteral("select sum(Debit), sum(Credit) from Trans where AccountID = :AccountID "
                                 "and TransTime <= :ToTime") + byAccount);
        q->setParam(QStringLiteral("ToTime"), WindowTo);
        break;
    case Selection::DaysOfYear:
        // Every line of the account once, summed by day in the year, before
        // it and after it: a row for each.
        q->setSql(QStringLiteral("select sum(Debit), sum(Credit), iif(TransTime < :FromTime, date '1900-01-01', "
                                 "iif(TransTime >= :ToTime, date '3000-01-01', cast(TransTime as date))) "
                                 "from Trans where AccountID = :AccountID group by 3")
                  + QStringLiteral(" plan sort (Trans index (TRANS_ACCOUNT_TIME_IDX))"));
        q->setParam(QStringLiteral("FromTime"), WindowFrom);
        q->setParam(QStringLiteral("ToTime"), WindowTo.addDays(1));
        break;
    }
    if (s != Selection::Branch)
        q->setParam(QStringLiteral("AccountID"), MeasuredAccount);
    q->prepare();
    return q;
}

// The total of a column over the bare statement's rows.
double bareTotal(FbQuery& Query, int Column)
{
    double total = 0;
    for (Query.first(); !Query.eof(); Query.next())
        total += Query.field(Column).asDouble();
    return total;
}

// A cold run's attachments are made before each iteration, outside the time.
void startIteration(benchmark::State& state, const Case& c)
{
    if (!c.cold)
        return;
    state.PauseTiming();
    g_session->reattach();
    state.ResumeTiming();
}

void BM_GetBalance(benchmark::State& state, Case run)
{
    const Selection s = run.selection;
    double debit = 0, credit = 0;
    try {
        for (auto _ : state) {
            startIteration(state, run);
            if (!getBalance(s, debit, credit)) {
                state.SkipWithError("GetBalance failed");
                return;
            }
            benchmark::DoNotOptimize(debit);
        }
        // The pages one more run fetches.
        g_session->dm->Commit();
        const qint64 before = bench::pageFetches(*g_session->dm->IBConnection1);
        getBalance(s, debit, credit);
        g_session->dm->Commit();
        state.counters["page_fetches"] = double(bench::pageFetches(*g_session->dm->IBConnection1) - before);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    // Both ways must read the same totals.
    auto q = bareQuery(s);
    q->open();
    const double d = bareTotal(*q, 0);
    const double c = bareTotal(*q, 1);
    if (std::abs(d - debit) > 1e-6 * std::max(1.0, d) || std::abs(c - credit) > 1e-6 * std::max(1.0, c))
        state.SkipWithError("GetBalance and the bare sum disagree");
    state.counters["debit"] = debit;
}

void BM_BareSum(benchmark::State& state, Case c)
{
    const Selection s = c.selection;
    state.counters["debit"] = bench::timeBareQuery(
        state, c.cold, [] { g_session->reattach(); }, [s] { return bareQuery(s); },
        [](FbQuery& q) { return bareTotal(q, 0); });
    auto q = bareQuery(s);
    const qint64 before = bench::pageFetches(*g_session->bare);
    q->open();
    q->close();
    g_session->bare->transaction()->commit();
    state.counters["page_fetches"] = double(bench::pageFetches(*g_session->bare) - before);
}

// The usual table, then GetBalance's time over the bare sum's for each
// selection (budget 1.5).
class RatioReporter : public bench::TimeReporter
{
public:

    void printFigures() override
    {
        std::printf("\n%-17s %16s %16s %8s\n", "selection", "GetBalance", "bare SUM", "ratio");
        for (bool cold : {true, false}) {
            for (Selection s : Selections) {
                const Case c{s, cold};
                printRatioRow(std::string(cold ? "cold " : "warm ") + selectionName(s), "%-17s %13.3f us %13.3f us",
                              caseName("GetBalance", c), caseName("BareSum", c), 1.5);
            }
        }
    }

};

} // namespace

int main(int argc, char** argv)
{
    const auto app = bench::startWithoutWindows(argc, argv);
    if (!app)
        return 1;

    std::unique_ptr<bench::DataAndBare> session;
    try {
        session = std::make_unique<bench::DataAndBare>(bench::builtOnce(databasePath(), buildJournal));
        bench::printErrors(*session->dm);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cannot prepare the journal: %s\n", e.what());
        return 1;
    }
    g_session = session.get();

    // The cold runs first; a cold run makes few iterations (each on new
    // attachments).
    for (bool cold : {true, false}) {
        for (Selection s : Selections) {
            const Case c{s, cold};
            for (auto* b : {benchmark::RegisterBenchmark(caseName("BareSum", c).c_str(), BM_BareSum, c),
                            benchmark::RegisterBenchmark(caseName("GetBalance", c).c_str(), BM_GetBalance, c)}) {
                b->Unit(benchmark::kMicrosecond)->UseRealTime();
                if (cold)
                    b->Iterations(3);
            }
        }
    }
    RatioReporter reporter;
    bench::run(reporter);
    g_session = nullptr;
    return 0;
}
