// Posting one journal entry of 50 to 2,000 lines through the vertical entry
// editor, as its button does: the totals, the input rules, the accounts of
// the rows and the posting with its entry check and commit. The time per line
// should stay flat as the entry grows: the editor reads the accounts of all
// rows in one statement, and each line costs its insert.
//
// After the table the program prints, for each size, the time per line and
// the records the database read and inserted per line (Firebird's own
// counters for the program's attachment), which would grow with the size if
// any step ran a query per line over the entry. Check times the input rules
// alone (the editor's Validate) on the same rows, for their share of a
// posting.
//
// The chart (2,000 postable accounts) is built once into a database file that
// later runs reuse (ZELKAF_BENCH_DIR, default /tmp); every iteration posts
// one more entry into it.

#include "BenchWindows.h"
#include "EntryGrid.h"
#include "TfmVerticalEntry.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr int Accounts = 2000;
constexpr int HalfChart = Accounts / 2;

QString databasePath()
{
    return bench::benchFile(QStringLiteral("zelkaf-bench-entry-editor-v2.fdb"));
}

void exec(FbConnection* c, const QString& sql)
{
    FbQuery q(c);
    q.setSql(sql);
    q.execSql();
}

void buildChart(const QString& path)
{
    const QString part = bench::startBuild(path);
    std::fprintf(stderr, "building a chart of %d accounts in %s ...\n", Accounts, qPrintable(path));
    FbConnection c;
    bench::attach(c, part, bench::Owner);
    exec(&c, QStringLiteral("delete from Config"));
    exec(&c, QStringLiteral("insert into Config (ID, Title, Unit, UnitName, Enabled, ParamList) "
                            "values (1, 'Org', 'JD', 'Dinar', -1, 'PurchaseAccountID=0,TaxAccountID=0')"));
    exec(&c, QStringLiteral("insert into Accounts (AccountID, ParentAccountID, AccountName, Code, AccountType, Enabled) "
                            "values (1, 0, 'Branch', '1', 2, 1)"));
    FbQuery acc(&c);
    acc.setSql(QStringLiteral("insert into Accounts (AccountID, ParentAccountID, AccountName, Code, AccountType, "
                              "Enabled) values (:ID, 1, :Name, :Code, 1, 1)"));
    for (int i = 1; i <= Accounts; ++i) {
        acc.setParam(QStringLiteral("ID"), 1 + i);
        acc.setParam(QStringLiteral("Name"), QStringLiteral("حساب %1").arg(i));
        acc.setParam(QStringLiteral("Code"), QStringLiteral("1%1").arg(i, 4, 10, QLatin1Char('0')));
        acc.execSql();
    }
    bench::refreshIndexStatistics(c, "('ACCOUNTS', 'TRANS')");
    bench::finishBuild(c, part, path, "chart");
}

QString caption(int n)
{
    return QStringLiteral("[1%1] حساب %2").arg(n, 4, 10, QLatin1Char('0')).arg(n);
}

// Records read and inserted so far by the program's attachment.
struct RecordStats
{
    double reads = 0;
    double inserts = 0;
};

RecordStats recordStats()
{
    dmData->Commit();
    FbQuery q(dmData->IBConnection1, dmData->SQLTransaction1);
    q.setSql(QStringLiteral(
        "select r.MON$RECORD_SEQ_READS + r.MON$RECORD_IDX_READS, r.MON$RECORD_INSERTS "
        "from MON$ATTACHMENTS a inner join MON$RECORD_STATS r on r.MON$STAT_ID = a.MON$STAT_ID "
        "where a.MON$ATTACHMENT_ID = CURRENT_CONNECTION"));
    q.open();
    RecordStats s{q.field(0).asDouble(), q.field(1).asDouble()};
    q.close();
    dmData->Commit();
    return s;
}

struct Session
{
    Session()
    {
        const QString path = databasePath();
        if (!QFile::exists(path))
            buildChart(path);
        bench::openDataModule(path);
        QString role;
        const int userID = bench::adminUser(role);
        bench::openWindows(userID, role);
        fmMain->AutoTransNum = true;
    }

    ~Session() { bench::closeWindows(); }
};

std::unique_ptr<Session> g_session;
std::map<int, std::vector<double>> g_perLine;   // posting, per repetition
std::map<int, std::vector<double>> g_checkPerLine;
std::map<int, RecordStats> g_statsPerLine;

bool startSession(benchmark::State& state)
{
    try {
        if (!g_session)
            g_session = std::make_unique<Session>();
        return true;
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return false;
    }
}

// An editor holding an entry of Lines lines: half debit lines of 10 on
// distinct accounts, half credit lines on other accounts balancing them.
TfmVerticalEntry* filledEditor(int lines)
{
    auto* editor = new TfmVerticalEntry();
    editor->Setup(false, -1, -1);
    editor->edDetails->setText(QStringLiteral("قيد الاختبار"));
    EntryGrid* g = editor->sgEntry;
    g->setRowCount(lines);
    for (int r = 0; r < lines; ++r) {
        const bool debit = r < lines / 2;
        g->setCellText(debit ? 0 : 1, r, QStringLiteral("10"));
        g->setCellText(2, r, caption(debit ? 1 + r % HalfChart : HalfChart + 1 + r % HalfChart));
    }
    return editor;
}

void BM_PostVerticalEntry(benchmark::State& state)
{
    const int lines = int(state.range(0));
    if (!startSession(state))
        return;
    RecordStats totals;
    for (auto _ : state) {
        state.PauseTiming();
        auto* editor = filledEditor(lines);
        const RecordStats before = recordStats();
        state.ResumeTiming();

        editor->bbInsertEntryClick();

        state.PauseTiming();
        const bool posted = editor->result() == QDialog::Accepted;
        const RecordStats after = recordStats();
        totals.reads += after.reads - before.reads;
        totals.inserts += after.inserts - before.inserts;
        delete editor;
        state.ResumeTiming();
        if (!posted) {
            state.SkipWithError("the entry was not posted");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * lines);
    state.SetComplexityN(lines);
    const double n = double(state.iterations()) * lines;
    g_statsPerLine[lines] = RecordStats{totals.reads / n, totals.inserts / n};
}

// The input rules alone, on the rows the posting run posts.
void BM_CheckVerticalEntry(benchmark::State& state)
{
    const int lines = int(state.range(0));
    if (!startSession(state))
        return;
    for (auto _ : state) {
        state.PauseTiming();
        auto* editor = filledEditor(lines);
        state.ResumeTiming();

        const bool valid = editor->Validate();

        state.PauseTiming();
        delete editor;
        dmData->Commit();
        state.ResumeTiming();
        if (!valid) {
            state.SkipWithError("the entry was refused");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * lines);
}

class PerLineReporter : public bench::TableReporter
{
public:
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        // Medians of the repetitions. Goals: ten times the lines cost at
        // most eleven times the time, and the input rules under half of a
        // posting.
        std::printf("\nlines   us per line   check us per line   check / posting   records read per line   "
                    "records inserted per line\n");
        for (const auto& [lines, perLine] : g_perLine) {
            const RecordStats s = g_statsPerLine[lines];
            const double post = bench::median(perLine);
            const double check = bench::median(g_checkPerLine[lines]);
            std::printf("%5d   %11.1f   %17.1f   %15.2f   %21.2f   %25.2f\n", lines, post, check,
                        post > 0 ? check / post : 0.0, s.reads, s.inserts);
        }
        const auto perLine = [](int lines) {
            const auto it = g_perLine.find(lines);
            return it == g_perLine.end() ? 0.0 : bench::median(it->second);
        };
        if (perLine(200) > 0 && perLine(2000) > 0) {
            std::printf("\nposting 2000 lines / posting 200 lines:");
            bench::printRatio(perLine(2000) * 2000 / (perLine(200) * 200), 11);
        }
        for (int lines : {200, 2000}) {
            const auto check = g_checkPerLine.find(lines);
            if (perLine(lines) > 0 && check != g_checkPerLine.end()) {
                std::printf("check / posting at %d lines:", lines);
                bench::printRatio(bench::median(check->second) / perLine(lines), 0.5);
            }
        }
        std::fflush(stdout);
    }

private:
    void keep(const Run& r) override
    {
        const int lines = std::stoi(r.run_name.args);
        auto& times = r.run_name.function_name.find("Check") != std::string::npos ? g_checkPerLine : g_perLine;
        times[lines].push_back(r.GetAdjustedRealTime() / lines);
    }
};

} // namespace

int main(int argc, char** argv)
{
    const auto app = bench::startWithWindows(argc, argv);
    if (!app)
        return 1;
    using Run = void (*)(benchmark::State&);
    for (auto [name, run] : {std::pair<const char*, Run>{"EntryEditor/PostVerticalEntry", BM_PostVerticalEntry},
                             std::pair<const char*, Run>{"EntryEditor/Check", BM_CheckVerticalEntry}})
        benchmark::RegisterBenchmark(name, run)
            ->Arg(50)
            ->Arg(200)
            ->Arg(400)
            ->Arg(2000)
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime();
    PerLineReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    g_session.reset();
    return 0;
}
