// The balance of one account, and of the branch that holds every account,
// over a journal of 1,000,000 lines: the data module's GetBalance against a
// bare SUM over the same rows through the Firebird layer, with the statement
// prepared once. Each is run cold first (every iteration on new attachments,
// so that the engine's page cache starts empty; the files stay in the
// system's cache) and then warm. After the table the program prints the
// medians and GetBalance's time over the bare sum's, cold and warm (goal 1.5).
//
// The journal is built once into a database file that later runs reuse
// (zelkaf-bench-balance-v2.fdb in ZELKAF_BENCH_DIR, default /tmp): 200
// accounts under one branch, lines one minute apart from 2022-01-01, the
// account changing with every line, mostly of type 1, every seventh of type 2
// and every fiftieth a closing line of type 3. Building it takes a while; it
// is inserted through FbQuery in one transaction.

#include "BenchSupport.h"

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

// The three selections, each measured both ways.
// The last is the branch: every line, as the balance of branch 100.
enum class Selection { AllTypes, Types12, YearWindow, Branch };
constexpr Selection Selections[] = {Selection::AllTypes, Selection::Types12, Selection::YearWindow,
                                    Selection::Branch};

const char* selectionName(Selection s)
{
    switch (s) {
    case Selection::AllTypes: return "AllTypes";
    case Selection::Types12: return "Types12";
    case Selection::YearWindow: return "YearWindow";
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
    case Selection::Branch:
        return g_session->dm->GetBalance(QString(), debit, credit, QDateTime(), QDateTime(), true,
                                         QString::number(BranchID));
    }
    return false;
}

std::unique_ptr<FbQuery> bareQuery(Selection s)
{
    auto q = std::make_unique<FbQuery>(g_session->bare.get());
    if (s == Selection::Branch) {
        // The branch's accounts have consecutive ids.
        q->setSql(QStringLiteral("select sum(Debit), sum(Credit) from Trans where AccountID between :First and :Last"));
        q->setParam(QStringLiteral("First"), FirstAccount);
        q->setParam(QStringLiteral("Last"), FirstAccount + AccountCount - 1);
        q->prepare();
        return q;
    }
    QString sql = QStringLiteral("select sum(Debit), sum(Credit) from Trans where AccountID = :AccountID");
    if (s != Selection::AllTypes)
        sql += QStringLiteral(" and TransType in (1, 2)");
    if (s == Selection::YearWindow)
        sql += QStringLiteral(" and TransTime >= :FromTime and TransTime < :ToTime");
    q->setSql(sql);
    q->setParam(QStringLiteral("AccountID"), MeasuredAccount);
    if (s == Selection::YearWindow) {
        q->setParam(QStringLiteral("FromTime"), WindowFrom);
        q->setParam(QStringLiteral("ToTime"), WindowTo.addDays(1));
    }
    q->prepare();
    return q;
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
    for (auto _ : state) {
        startIteration(state, run);
        if (!getBalance(s, debit, credit)) {
            state.SkipWithError("GetBalance failed");
            return;
        }
        benchmark::DoNotOptimize(debit);
    }
    // Both ways must read the same totals.
    auto q = bareQuery(s);
    q->open();
    const double d = q->field(0).asDouble();
    const double c = q->field(1).asDouble();
    if (std::abs(d - debit) > 1e-6 * std::max(1.0, d) || std::abs(c - credit) > 1e-6 * std::max(1.0, c))
        state.SkipWithError("GetBalance and the bare sum disagree");
    state.counters["debit"] = debit;
}

void BM_BareSum(benchmark::State& state, Case c)
{
    const Selection s = c.selection;
    state.counters["debit"] = bench::timeBareQuery(
        state, c.cold, [] { g_session->reattach(); }, [s] { return bareQuery(s); },
        [](FbQuery& q) { return q.field(0).asDouble(); });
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
