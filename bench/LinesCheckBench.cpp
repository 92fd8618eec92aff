// The login's check for journal lines without their entry's title (its row
// of the schema pass, LinesWithoutTitleNotice) on journals of 10,000 and
// 300,000 entries, against the backup's repair, which reads the whole
// journal (EntriesWithoutTitle).
// Before each login, untimed, another user changes the journal as a day
// might: five entries drawn since the last login are posted, and one older
// entry loses a line (so that the check has something to tell and to keep
// telling). The check reads what was drawn since its checks before and the
// entries marked by such changes, so its time stays flat with the journal's
// size; the repair's grows with it.
//
// The journals are built once in ZELKAF_BENCH_DIR (or the temporary folder)
// and reused.

#include "BenchSupport.h"
#include "LinesWithoutTitle.h"
#include "SchemaUpgrade.h"

#include <QDateTime>

#include <cstdio>
#include <map>
#include <stdexcept>
#include <vector>

namespace {

constexpr int Sizes[] = {10000, 300000};

QString journalPath(int Entries)
{
    return bench::benchFile(QStringLiteral("lines-check-%1.fdb").arg(Entries));
}

// Entries of two balanced lines with their titles, written in one block.
void buildJournal(const QString& Path, int Entries)
{
    bench::DatabaseBuild b(Path, QStringLiteral("a journal of %1 entries").arg(Entries));
    bench::exec(b.c, QStringLiteral(
        "insert into Accounts (AccountID, ParentAccountID, AccountName, Code, AccountType, Enabled) "
        "values (1, 0, 'cash', '11', 1, 1)"));
    bench::exec(b.c, QStringLiteral(
        "insert into Accounts (AccountID, ParentAccountID, AccountName, Code, AccountType, Enabled) "
        "values (2, 0, 'bank', '12', 1, 1)"));
    b.c.executeImmediate(QStringLiteral(
        "execute block as declare i integer = 0; declare e integer; begin "
        "while (i < %1) do begin "
        "e = gen_id(EntryIDGen, 1); "
        "insert into Trans (TransTime, AccountID, Debit, Credit, EntryID, Details, UserName, TransType) "
        "values (dateadd(-mod(:i, 700) day to timestamp '2026-06-01 10:00:00'), 1, 10, 0, :e, 'd', 'admin', 1); "
        "insert into Trans (TransTime, AccountID, Debit, Credit, EntryID, Details, UserName, TransType) "
        "values (dateadd(-mod(:i, 700) day to timestamp '2026-06-01 10:00:00'), 2, 0, 10, :e, 'c', 'admin', 1); "
        "insert into TransTitles (EntryID, Title, Num, TransType, TransValue) values (:e, 't', :e, 1, 10); "
        "i = i + 1; end end")
                            .arg(Entries));
    b.finish("journal");
}

// The login's check as the schema pass runs it: its row of the steps'
// table, walked on its own (the notice told once, committed).
void loginCheck()
{
    static const QList<UpgradeStep> check = [] {
        for (const UpgradeStep& step : UpgradeSteps())
            if (step.Name == QStringLiteral("فحص سطور القيود التي بلا عنوان"))
                return QList<UpgradeStep>{step};
        throw std::runtime_error("the steps' table has no check of lines without their title");
    }();
    RunUpgradeSteps(check, {});
}

struct Session
{
    explicit Session(const QString& Path)
    {
        dmData = new TdmData();
        bench::attach(*dmData->IBConnection1, Path, bench::Owner);
        other.setDatabaseName(Path);
        other.setUserName(bench::Owner);
        other.open();
    }
    ~Session()
    {
        other.close();
        delete dmData;
        dmData = nullptr;
    }

    // Another user's day: five new entries, and an older one loses a line.
    void day()
    {
        other.executeImmediate(QStringLiteral(
            "execute block as declare i integer = 0; declare e integer; begin "
            "while (i < 5) do begin e = gen_id(EntryIDGen, 1); "
            "insert into Trans (TransTime, AccountID, Debit, Credit, EntryID, Details, UserName, TransType) "
            "values (current_timestamp, 1, 3, 0, :e, 'd', 'admin', 1); "
            "insert into Trans (TransTime, AccountID, Debit, Credit, EntryID, Details, UserName, TransType) "
            "values (current_timestamp, 2, 0, 3, :e, 'c', 'admin', 1); "
            "insert into TransTitles (EntryID, Title, Num, TransType, TransValue) values (:e, 't', :e, 1, 3); "
            "i = i + 1; end end"));
        ++m_day;
        bench::exec(other, QStringLiteral("delete from TransTitles where EntryID = %1").arg(m_day * 7));
        bench::exec(other, QStringLiteral("delete from Trans where EntryID = %1 and Debit > 0").arg(m_day * 7));
        other.transaction()->commit();
    }

    FbConnection other;

private:
    int m_day = 0;
};

// A copy of the journal of the run's size, its check once read whole, and
// Measure timed after each untimed day of another user.
template <class Measure>
void eachDay(benchmark::State& state, Measure measure)
{
    try {
        const int entries = int(state.range(0));
        const QString path = bench::builtOnce(journalPath(entries), [entries](const QString& p) {
            buildJournal(p, entries);
        });
        auto dir = bench::embeddedScratchDir();
        const QString copy = dir->path() + QStringLiteral("/journal.fdb");
        bench::copyTemplate(path, copy);
        Session s(copy);
        // The first check reads the whole journal, the second what was
        // drawn since the first: both before the logins timed.
        loginCheck();
        loginCheck();
        for (auto _ : state) {
            state.PauseTiming();
            s.day();
            dmData->Commit();
            state.ResumeTiming();
            measure();
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

void BM_LoginCheck(benchmark::State& state)
{
    eachDay(state, loginCheck);
}

void BM_RepairListing(benchmark::State& state)
{
    eachDay(state, [] {
        FbQuery q(dmData->IBConnection1, dmData->SQLTransaction1);
        benchmark::DoNotOptimize(EntriesWithoutTitle(&q).size());
    });
}

// The table, then each measure's medians and the larger journal over the
// smaller.
class RatioReporter : public bench::TableReporter
{
protected:
    void keep(const Run& r) override
    {
        // The arguments read "entries:N".
        const std::string args = r.run_name.args;
        const int size = std::stoi(args.substr(args.find(':') + 1));
        m_times[r.run_name.function_name][size].push_back(r.GetAdjustedRealTime());
    }

    void printFigures() override
    {
        std::printf("\n%-24s %12s %12s   300,000 / 10,000\n", "measure (ms, median)", "10,000", "300,000");
        for (const auto& [name, bySize] : m_times) {
            const double small = bench::medianAt(bySize, 10000);
            const double large = bench::medianAt(bySize, 300000);
            std::printf("%-24s %12.2f %12.2f %10.2f\n", name.c_str(), small, large, small > 0 ? large / small : 0.0);
        }
    }

private:
    std::map<std::string, std::map<int, std::vector<double>>> m_times;
};

} // namespace

int main(int argc, char** argv)
{
    auto app = bench::startWithoutWindows(argc, argv);
    if (!app)
        return 1;
    for (int size : Sizes) {
        benchmark::RegisterBenchmark("LoginCheck", BM_LoginCheck)
            ->ArgName("entries")
            ->Arg(size)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(20)
            ->Repetitions(3);
        benchmark::RegisterBenchmark("RepairListing", BM_RepairListing)
            ->ArgName("entries")
            ->Arg(size)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3)
            ->Repetitions(3);
    }
    RatioReporter reporter;
    bench::run(reporter);
    return 0;
}
