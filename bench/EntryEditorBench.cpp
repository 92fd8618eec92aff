// Posting one journal entry of 50 to 2,000 lines through the vertical entry
// editor, as its button does: the totals, the input rules, the accounts of
// the rows and the posting with its entry check and commit, over a chart of
// 2,000 and of 20,000 postable accounts. The time per line should stay flat
// as the entry grows (each line costs its insert), and the input rules
// should not grow with the chart: they read the entry's accounts and those
// above them, not the chart.
//
// After the table the program prints, for each size, the time per line and
// the records the database read and inserted per line (Firebird's own
// counters for the program's attachment), which would grow with the size if
// any step ran a query per line over the entry. Check times the input rules
// alone (the editor's Validate) on the same rows, for their share of a
// posting.
//
// Each chart is built once into a database file that later runs reuse
// (zelkaf-bench-entry-editor-N-v5.fdb in ZELKAF_BENCH_DIR, default /tmp): 20
// top branches (the first private to the administrator's group) of 10
// branches each, the N postable accounts spread evenly under those 200
// branches. Every iteration posts one more entry into it.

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

constexpr int TopBranches = 20;
constexpr int SubBranches = 10;   // under each top branch
constexpr int FirstPostable = 1000;
constexpr int Charts[] = {2000, 20000};

QString databasePath(int accounts)
{
    return bench::benchFile(QStringLiteral("zelkaf-bench-entry-editor-%1-v5.fdb").arg(accounts));
}

// Top branch t (1 to 20) has AccountID t; its branch s (0 to 9) has
// AccountID 100 + 10 (t - 1) + s; postable account n (1 to N) has AccountID
// FirstPostable + n, code "9" followed by n in six digits, and hangs under
// branch 100 + (n - 1) % 200.
void buildChart(const QString& path, int accounts)
{
    bench::DatabaseBuild build(path, QStringLiteral("a chart of %1 accounts").arg(accounts));
    FbConnection& c = build.c;
    bench::insertOrganisation(c);
    FbQuery acc(&c);
    acc.setSql(QStringLiteral("insert into Accounts (AccountID, ParentAccountID, AccountName, Code, AccountType, "
                              "Enabled, IsPrivate, GroupID) values (:ID, :Parent, :Name, :Code, :Type, 1, :Private, "
                              ":GroupID)"));
    auto add = [&acc](int id, int parent, const QString& code, int type, bool isPrivate) {
        acc.setParam(QStringLiteral("ID"), id);
        acc.setParam(QStringLiteral("Parent"), parent);
        acc.setParam(QStringLiteral("Name"), QStringLiteral("حساب ") + code);
        acc.setParam(QStringLiteral("Code"), code);
        acc.setParam(QStringLiteral("Type"), type);
        acc.setParam(QStringLiteral("Private"), isPrivate ? 1 : 0);
        acc.setParam(QStringLiteral("GroupID"), isPrivate ? QVariant(1) : QVariant());
        acc.execSql();
    };
    for (int t = 1; t <= TopBranches; ++t) {
        add(t, 0, QString::number(t), 2, t == 1);
        for (int b = 0; b < SubBranches; ++b)
            add(100 + 10 * (t - 1) + b, t, QStringLiteral("%1%2").arg(t).arg(b), 2, false);
    }
    for (int n = 1; n <= accounts; ++n)
        add(FirstPostable + n, 100 + (n - 1) % (TopBranches * SubBranches),
            QStringLiteral("9%1").arg(n, 6, 10, QLatin1Char('0')), 1, false);
    build.finish("chart");
}

QString caption(int n)
{
    return QStringLiteral("[9%1] حساب 9%1").arg(n, 6, 10, QLatin1Char('0'));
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
    explicit Session(int accounts)
    {
        bench::openDataModule(bench::builtOnce(databasePath(accounts), [accounts](const QString& path) {
            buildChart(path, accounts);
        }));
        QString role;
        const int userID = bench::adminUser(role);
        bench::openWindows(userID, role);
        fmMain->AutoTransNum = true;
    }

    ~Session() { bench::closeWindows(); }
};

// Figures by chart and lines.
using Size = std::pair<int, int>;

bench::SessionHolder<Session> g_session;
std::map<Size, std::vector<double>> g_perLine;   // posting, per repetition
std::map<Size, std::vector<double>> g_checkPerLine;
std::map<Size, RecordStats> g_statsPerLine;

// An editor holding an entry of Lines lines: half debit lines of 10 on
// distinct accounts of the chart's first half, half credit lines on
// accounts of its second half balancing them, spread over the chart.
TfmVerticalEntry* filledEditor(int accounts, int lines)
{
    const int half = accounts / 2;
    auto* editor = new TfmVerticalEntry();
    editor->Setup(false, -1, -1);
    editor->edDetails->setText(QStringLiteral("قيد الاختبار"));
    EntryGrid* g = editor->sgEntry;
    g->setRowCount(lines);
    for (int r = 0; r < lines; ++r) {
        const bool debit = r < lines / 2;
        g->setCellText(debit ? 0 : 1, r, QStringLiteral("10"));
        g->setCellText(2, r, caption((debit ? 1 : half + 1) + (r * 7) % half));
    }
    return editor;
}

void BM_PostVerticalEntry(benchmark::State& state)
{
    const int accounts = int(state.range(0));
    const int lines = int(state.range(1));
    if (!g_session.open(state, accounts))
        return;
    RecordStats totals;
    for (auto _ : state) {
        state.PauseTiming();
        auto* editor = filledEditor(accounts, lines);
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
    g_statsPerLine[{accounts, lines}] = RecordStats{totals.reads / n, totals.inserts / n};
}

// The input rules alone, on the rows the posting run posts.
void BM_CheckVerticalEntry(benchmark::State& state)
{
    const int accounts = int(state.range(0));
    const int lines = int(state.range(1));
    if (!g_session.open(state, accounts))
        return;
    for (auto _ : state) {
        state.PauseTiming();
        auto* editor = filledEditor(accounts, lines);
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
    void printFigures() override
    {
        // Medians of the repetitions. Goals: ten times the lines cost at
        // most eleven times the time, and the input rules under half of a
        // posting, whatever the chart.
        std::printf("\nchart   lines   us per line   check us per line   check / posting   records read per line   "
                    "records inserted per line\n");
        for (const auto& [size, perLine] : g_perLine) {
            const RecordStats s = g_statsPerLine[size];
            const double post = bench::median(perLine);
            const double check = bench::median(g_checkPerLine[size]);
            std::printf("%5d   %5d   %11.1f   %17.1f   %15.2f   %21.2f   %25.2f\n", size.first, size.second, post,
                        check, post > 0 ? check / post : 0.0, s.reads, s.inserts);
        }
        const auto perLine = [](int accounts, int lines) {
            const auto it = g_perLine.find({accounts, lines});
            return it == g_perLine.end() ? 0.0 : bench::median(it->second);
        };
        for (int accounts : Charts) {
            if (perLine(accounts, 200) > 0 && perLine(accounts, 2000) > 0) {
                std::printf("\nchart of %d, posting 2000 lines / posting 200 lines:", accounts);
                bench::printRatio(perLine(accounts, 2000) * 2000 / (perLine(accounts, 200) * 200), 11);
            }
        }
        for (int accounts : Charts) {
            for (int lines : {200, 2000}) {
                const auto check = g_checkPerLine.find({accounts, lines});
                if (perLine(accounts, lines) > 0 && check != g_checkPerLine.end()) {
                    std::printf("chart of %d, check / posting at %d lines:", accounts, lines);
                    bench::printRatio(bench::median(check->second) / perLine(accounts, lines), 0.5);
                }
            }
        }
    }

private:
    void keep(const Run& r) override
    {
        // args: "chart/lines"
        const int accounts = std::stoi(r.run_name.args);
        const int lines = std::stoi(r.run_name.args.substr(r.run_name.args.find('/') + 1));
        auto& times = r.run_name.function_name.find("Check") != std::string::npos ? g_checkPerLine : g_perLine;
        times[{accounts, lines}].push_back(r.GetAdjustedRealTime() / lines);
    }
};

} // namespace

int main(int argc, char** argv)
{
    return bench::runWithWindows<PerLineReporter>(argc, argv, g_session, [] {
        using Run = void (*)(benchmark::State&);
        for (auto [name, run] : {std::pair<const char*, Run>{"EntryEditor/PostVerticalEntry", BM_PostVerticalEntry},
                                 std::pair<const char*, Run>{"EntryEditor/Check", BM_CheckVerticalEntry}})
            for (int accounts : Charts)
                benchmark::RegisterBenchmark(name, run)
                    ->Args({accounts, 50})
                    ->Args({accounts, 200})
                    ->Args({accounts, 400})
                    ->Args({accounts, 2000})
                    ->Unit(benchmark::kMicrosecond)
                    ->UseRealTime();
    });
}
