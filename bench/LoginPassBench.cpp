// The login's schema pass (RunSchemaUpgrade, as the login runs it after the
// password, and as every save of the settings and every backup runs it) over
// a chart of 2,000 and of 50,000 accounts, on a database the pass has already
// brought up to date: what every later login pays. Timed on the embedded
// engine, whose work runs in this process: the CPU time of the process
// (counter cpu_ms) beside the wall time. After the table: each median, and
// 50,000 over 2,000.
//
// Each chart is built once (zelkaf-bench-loginpass-N-v3.fdb in
// ZELKAF_BENCH_DIR) by plain statements, as the same file builds it on any
// release: the accounts opened one after another, two under a public
// branch for one under a top branch private to a group, and 20,000
// two-line entries, half of them between two accounts of the private
// branch. The program is written against the data module alone, so that
// the same file measures an earlier release's pass too.

#include "BenchSupport.h"

#include "SchemaUpgrade.h"
#include "TdmData.h"

#include <QCoreApplication>
#include <QFile>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int Sizes[] = {2000, 50000};

QString databasePath(int Accounts)
{
    return bench::benchFile(QStringLiteral("zelkaf-bench-loginpass-%1-v3.fdb").arg(Accounts));
}

void build(const QString& Path, int Accounts)
{
    std::fprintf(stderr, "building a chart of %d accounts in %s ...\n", Accounts, qPrintable(Path));
    const QString part = Path + QStringLiteral(".part");
    QFile::remove(part);
    bench::createMainDatabase(part, bench::Owner);
    FbConnection c;
    bench::attach(c, part, bench::Owner);
    bench::exec(c, QStringLiteral("insert into Groups (GroupID, GroupName, EntryAllowed) values (20, 'private', 1)"));
    c.executeImmediate(QStringLiteral(
        "execute block as declare i integer = 0; declare e integer = 1; declare a integer; declare b integer; "
        "declare t timestamp; begin "
        "insert into Accounts (AccountID, ParentAccountID, AccountName, Code, AccountType) values (1, 0, 'cash', '11', 1); "
        "insert into Accounts (AccountID, ParentAccountID, AccountName, Code, AccountType) values (3, 0, 'sales', '41', 1); "
        "insert into Accounts (AccountID, ParentAccountID, AccountName, Code, AccountType) values (10, 0, 'clients', '13', 2); "
        "insert into Accounts (AccountID, ParentAccountID, AccountName, Code, AccountType, IsPrivate, GroupID) "
        "values (20, 0, 'private', '9', 2, 1, 20); "
        "while (i < %1) do begin "
        "insert into Accounts (AccountID, ParentAccountID, AccountName, Code, AccountType) "
        "values (100 + :i, iif(mod(:i, 3) = 2, 20, 10), 'account ' || :i, 'A' || :i, 1); i = i + 1; end "
        "while (e <= 20000) do begin "
        "  t = dateadd(mod(:e, 360) day to timestamp '2024-01-01 09:00:00'); "
        "  a = iif(mod(:e, 2) = 0, 100 + 3 * mod(:e, 300) + 2, 1); "
        "  b = iif(mod(:e, 2) = 0, 100 + 3 * mod(:e + 1, 300) + 2, 3); "
        "  insert into Trans (TransTime, AccountID, Debit, Credit, EntryID, Details, UserName, TransType, InsertionTime) "
        "  values (:t, :a, 10, 0, :e, 'entry', 'admin', 1, :t); "
        "  insert into Trans (TransTime, AccountID, Debit, Credit, EntryID, Details, UserName, TransType, InsertionTime) "
        "  values (:t, :b, 0, 10, :e, 'entry', 'admin', 1, :t); "
        "  insert into TransTitles (EntryID, Title, Num, UserID, TransType, InsertionTime, TransTime, TransValue, GroupID) "
        "  values (:e, 'entry ' || :e, :e, 1, 1, :t, :t, 10, 1); "
        "  e = e + 1; end end")
                           .arg(Accounts));
    // The entry numbers drawn as postings draw them.
    bench::exec(c, QStringLiteral("set generator EntryIDGen to 20000"));
    c.transaction()->commit();
    c.close();
    if (!QFile::rename(part, Path))
        throw std::runtime_error("cannot rename the chart database");
}

double medianOf(std::vector<double> V)
{
    if (V.empty())
        return 0;
    std::sort(V.begin(), V.end());
    const std::size_t n = V.size();
    return n % 2 == 1 ? V[n / 2] : (V[n / 2 - 1] + V[n / 2]) / 2;
}

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Pages the attachment has fetched so far, from its own monitoring figures
// (read in a transaction of their own, so that they are fresh; the reading
// fetches the same few pages each time).
qint64 pageFetches(FbConnection& Connection)
{
    FbTransaction t(&Connection);
    qint64 fetches = 0;
    {
        FbQuery q(&Connection, &t);
        q.setSql(QStringLiteral("select io.MON$PAGE_FETCHES from MON$ATTACHMENTS a "
                                "join MON$IO_STATS io on io.MON$STAT_ID = a.MON$STAT_ID "
                                "where a.MON$ATTACHMENT_ID = current_connection"));
        q.open();
        fetches = q.field(0).asInt64();
        q.close();
    }
    t.commit();
    return fetches;
}

// The data module on one chart, the pass run once as a first login would.
TdmData* g_data = nullptr;
int g_size = 0;

void BM_LoginPass(benchmark::State& State)
{
    const int accounts = int(State.range(0));
    if (g_size != accounts) {
        delete g_data;
        dmData = g_data = nullptr;
        const QString path = databasePath(accounts);
        try {
            if (!QFile::exists(path))
                build(path, accounts);
            dmData = g_data = new TdmData();
            for (FbConnection* c : {dmData->IBConnection1, dmData->ibcSuper}) {
                c->setDatabaseName(path);
                c->setUserName(bench::Owner);
            }
            dmData->IBConnection1->open();
            bench::printErrors(*dmData);
            RunSchemaUpgrade({});
        } catch (const std::exception& e) {
            State.SkipWithError(e.what());
            return;
        }
        g_size = accounts;
    }
    double cpu = 0;
    for (auto _ : State) {
        const double before = cpuSeconds();
        RunSchemaUpgrade({});
        cpu += cpuSeconds() - before;
    }
    State.counters["cpu_ms"] = benchmark::Counter(cpu * 1000.0, benchmark::Counter::kAvgIterations);
    // The pages one more pass fetches, outside the time.
    const qint64 fetched = pageFetches(*dmData->IBConnection1);
    RunSchemaUpgrade({});
    State.counters["fetches"] = double(pageFetches(*dmData->IBConnection1) - fetched);
}

// The two logins after a day: 3,000 entries posted since the last login
// (by plain statements, through the triggers, as postings draw their
// numbers; not timed), then the pass twice, as the next two logins run it;
// and after a day ten times as long, to show whether the passes read the
// day. On the chart of 2,000 accounts, after LoginPass. The counter
// fetches is the pages the two passes fetch.
constexpr int DayEntries = 3000;
constexpr int LongDayEntries = 30000;

void BM_LoginsAfterADay(benchmark::State& State)
{
    if (g_data == nullptr) {
        State.SkipWithError("LoginPass runs first");
        return;
    }
    const int dayEntries = int(State.range(0));
    FbConnection c;
    bench::attach(c, databasePath(g_size), bench::Owner);
    double cpu = 0;
    qint64 fetches = 0;
    for (auto _ : State) {
        State.PauseTiming();
        c.executeImmediate(QStringLiteral(
            "execute block as declare i integer = 0; declare e integer; declare t timestamp; begin "
            "while (i < %1) do begin "
            "  e = gen_id(EntryIDGen, 1); t = current_timestamp; "
            "  insert into Trans (TransTime, AccountID, Debit, Credit, EntryID, Details, UserName, TransType, InsertionTime) "
            "  values (:t, iif(mod(:e, 2) = 0, 102, 1), 10, 0, :e, 'entry', 'admin', 1, :t); "
            "  insert into Trans (TransTime, AccountID, Debit, Credit, EntryID, Details, UserName, TransType, InsertionTime) "
            "  values (:t, 3, 0, 10, :e, 'entry', 'admin', 1, :t); "
            "  insert into TransTitles (EntryID, Title, Num, UserID, TransType, InsertionTime, TransTime, TransValue, GroupID) "
            "  values (:e, 'entry ' || :e, :e, 1, 1, :t, :t, 10, 1); "
            "  i = i + 1; end end")
                               .arg(dayEntries));
        c.transaction()->commit();
        dmData->Commit();
        const qint64 fetched = pageFetches(*dmData->IBConnection1);
        State.ResumeTiming();
        const double before = cpuSeconds();
        RunSchemaUpgrade({});
        RunSchemaUpgrade({});
        cpu += cpuSeconds() - before;
        State.PauseTiming();
        fetches += pageFetches(*dmData->IBConnection1) - fetched;
        State.ResumeTiming();
    }
    c.close();
    State.counters["cpu_ms"] = benchmark::Counter(cpu * 1000.0, benchmark::Counter::kAvgIterations);
    State.counters["fetches"] = benchmark::Counter(double(fetches), benchmark::Counter::kAvgIterations);
}

class Reporter : public bench::TableReporter
{
public:
    void printFigures() override
    {
        for (const auto* figures : {&m_wall, &m_cpu}) {
            const double small = figures->count(2000) ? medianOf(figures->at(2000)) : 0;
            const double large = figures->count(50000) ? medianOf(figures->at(50000)) : 0;
            std::printf("\nlogin's schema pass, %s: %.2f ms at 2,000, %.2f ms at 50,000 accounts", 
                        figures == &m_wall ? "wall" : "CPU", small, large);
            if (small > 0)
                std::printf(" (%.2f)", large / small);
            for (int day : {DayEntries, LongDayEntries})
                if (figures->count(day) && small > 0)
                    std::printf("; the two logins after a day of %d entries: %.2f ms (%.2f of two passes without)",
                                day, medianOf(figures->at(day)), medianOf(figures->at(day)) / (2 * small));
        }
        std::printf("\n");
    }

private:
    void keep(const Run& r) override
    {
        const int size = std::stoi(r.run_name.args);
        m_wall[size].push_back(r.GetAdjustedRealTime());
        const auto cpu = r.counters.find("cpu_ms");
        if (cpu != r.counters.end())
            m_cpu[size].push_back(cpu->second.value);
    }

    std::map<int, std::vector<double>> m_wall;
    std::map<int, std::vector<double>> m_cpu;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (!bench::start(argc, argv))
        return 1;
    // The chart of 2,000 accounts last, for the logins after a day.
    for (int size : {Sizes[1], Sizes[0]})
        benchmark::RegisterBenchmark("LoginPass", BM_LoginPass)
            ->Arg(size)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(1.0);
    benchmark::RegisterBenchmark("LoginsAfterADay", BM_LoginsAfterADay)
        ->Arg(DayEntries)
        ->Arg(LongDayEntries)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(5);
    Reporter reporter;
    bench::run(reporter);
    delete g_data;
    dmData = nullptr;
    return 0;
}
