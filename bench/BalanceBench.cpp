// The balance of one account over a journal of 1,000,000 lines: the data
// module's GetBalance against a bare SUM over the same rows through the
// Firebird layer, with the statement prepared once.
//
// The journal is built once into a database file that later runs reuse
// (ZELKAF_BENCH_BALANCE_DB, default /tmp/zelkaf-bench-balance-v1.fdb): 200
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
    const QString set = qEnvironmentVariable("ZELKAF_BENCH_BALANCE_DB");
    return set.isEmpty() ? QStringLiteral("/tmp/zelkaf-bench-balance-v1.fdb") : set;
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
    const QString part = bench::startBuild(path);
    std::fprintf(stderr, "building %d journal lines in %s ...\n", LineCount, qPrintable(path));
    FbConnection c;
    bench::attach(c, part, bench::Owner);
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
    bench::refreshIndexStatistics(c, "('TRANS', 'ACCOUNTS')");
    bench::finishBuild(c, part, path, "journal");
}

// The three selections, each measured both ways.
enum class Selection { AllTypes, Types12, YearWindow };

const char* selectionName(Selection s)
{
    switch (s) {
    case Selection::AllTypes: return "AllTypes";
    case Selection::Types12: return "Types12";
    case Selection::YearWindow: return "YearWindow";
    }
    return "";
}

const QDateTime WindowFrom(QDate(2022, 6, 1), QTime(0, 0));
const QDateTime WindowTo(QDate(2023, 5, 31), QTime(0, 0));   // through the end of that day

struct Session
{
    std::unique_ptr<TdmData> dm;
    std::unique_ptr<FbConnection> bare;
};

Session* g_session = nullptr;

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
    }
    return false;
}

std::unique_ptr<FbQuery> bareQuery(Selection s)
{
    auto q = std::make_unique<FbQuery>(g_session->bare.get());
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

void BM_GetBalance(benchmark::State& state, Selection s)
{
    double debit = 0, credit = 0;
    for (auto _ : state) {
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

void BM_BareSum(benchmark::State& state, Selection s)
{
    auto q = bareQuery(s);
    double debit = 0;
    for (auto _ : state) {
        q->open();
        debit = q->field(0).asDouble();
        benchmark::DoNotOptimize(debit);
        q->close();
    }
    state.counters["debit"] = debit;
}

// The usual table, then GetBalance's time over the bare sum's for each
// selection (budget 1.5).
class RatioReporter : public bench::TimeReporter
{
public:

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n%-12s %16s %16s %8s\n", "selection", "GetBalance", "bare SUM", "ratio");
        for (Selection s : {Selection::AllTypes, Selection::Types12, Selection::YearWindow}) {
            const double ours = medianTime(std::string("Balance/GetBalance/") + selectionName(s));
            const double bare = medianTime(std::string("Balance/BareSum/") + selectionName(s));
            if (ours <= 0 || bare <= 0)
                continue;
            const double ratio = ours / bare;
            std::printf("%-12s %13.3f us %13.3f us %8.2f%s\n", selectionName(s), ours, bare, ratio,
                        ratio > 1.5 ? "  (over the 1.5 budget)" : "");
        }
        std::fflush(stdout);
    }

};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (!bench::start(argc, argv))
        return 1;

    Session session;
    try {
        const QString path = databasePath();
        if (!QFile::exists(path))
            buildJournal(path);
        session.dm = std::make_unique<TdmData>();
        bench::attach(*session.dm->IBConnection1, path, bench::Owner);
        bench::printErrors(*session.dm);
        session.bare = std::make_unique<FbConnection>();
        bench::attach(*session.bare, path, bench::Owner);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cannot prepare the journal: %s\n", e.what());
        return 1;
    }
    g_session = &session;

    for (Selection s : {Selection::AllTypes, Selection::Types12, Selection::YearWindow}) {
        const std::string ours = std::string("Balance/GetBalance/") + selectionName(s);
        const std::string bare = std::string("Balance/BareSum/") + selectionName(s);
        benchmark::RegisterBenchmark(bare.c_str(), BM_BareSum, s)->Unit(benchmark::kMicrosecond)->UseRealTime();
        benchmark::RegisterBenchmark(ours.c_str(), BM_GetBalance, s)->Unit(benchmark::kMicrosecond)->UseRealTime();
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    g_session = nullptr;
    return 0;
}
