// The first screen of the journal (the accounting module's list of entries,
// newest first, a page of 19) at 1,000, 10,000 and 100,000 entries, the way
// the user brings it up: opening it (the newest entries), the next page, the
// entries of an older year (2022, where the journal goes on to the end of
// 2024), a search of the titles, a search by the number of one entry, and
// the manual entries alone. Every entry matches each of them but the year,
// which holds a quarter of the journal, and the number, which names one
// entry; the rows that match grow with the journal, the first screen should
// not.
// After the table the program prints each case's median time at 100,000
// entries over its time at 1,000 (goal: at most 2).
//
// Each journal is built once into a database file that later runs reuse
// (zelkaf-bench-journal-N-v4.fdb in ZELKAF_BENCH_DIR, default /tmp): N
// entries of the administrator's group spread evenly over the years 2021 to
// 2024, every seventh an automatic one, each with its two lines (the cash
// debited, the sales credited), as a journal holds them.

#include "BenchWindows.h"

#include "AppPaths.h"
#include "IniFile.h"
#include "TfmTransactions.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr int Sizes[] = {1000, 10000, 100000};

QString databasePath(int entries)
{
    return bench::benchFile(QStringLiteral("zelkaf-bench-journal-%1-v4.fdb").arg(entries));
}

// The journal's years, and the older year the Year case reads.
const QDateTime JournalStart(QDate(2021, 1, 1), QTime(0, 0));
const QDateTime JournalEnd(QDate(2025, 1, 1), QTime(0, 0));
constexpr int OlderYear = 2022;

void buildJournal(const QString& path, int entries)
{
    bench::DatabaseBuild build(path, QStringLiteral("a journal of %1 entries").arg(entries));
    FbConnection& c = build.c;
    bench::exec(c, QStringLiteral("insert into Accounts (AccountID, ParentAccountID, AccountName, Code, AccountType) "
                                  "values (1, 0, 'الصندوق', '11', 1)"));
    bench::exec(c, QStringLiteral("insert into Accounts (AccountID, ParentAccountID, AccountName, Code, AccountType) "
                                  "values (2, 0, 'المبيعات', '41', 1)"));
    // The entries evenly spaced over the years, whatever their number.
    const qint64 step = JournalStart.secsTo(JournalEnd) / (entries + 1);
    c.executeImmediate(QStringLiteral(
        "execute block as "
        "declare e integer = 1; declare t timestamp; declare u integer; declare k smallint; "
        "declare v double precision; "
        "begin "
        "  select UserID from Users where Login = 'admin' into :u; "
        "  while (e <= %1) do begin "
        "    t = dateadd(cast(:e as bigint) * %2 second to timestamp '2021-01-01 00:00:00'); "
        "    k = iif(mod(:e, 7) = 0, 2, 1); "
        "    v = 10 + mod(:e, 997); "
        "    insert into TransTitles (EntryID, Title, Num, ManualID, UserID, TransType, InsertionTime, TransTime, "
        "                             TransValue, GroupID) "
        "    values (:e, 'قيد رقم ' || :e, :e, :e, :u, :k, :t, :t, :v, 1); "
        "    insert into Trans (TransID, TransTime, AccountID, Debit, Credit, EntryID, Details, UserName, "
        "                       TransType, InsertionTime) "
        "    values (2 * :e - 1, :t, 1, :v, 0, :e, 'قيد رقم ' || :e, 'admin', :k, :t); "
        "    insert into Trans (TransID, TransTime, AccountID, Debit, Credit, EntryID, Details, UserName, "
        "                       TransType, InsertionTime) "
        "    values (2 * :e, :t, 2, 0, :v, :e, 'قيد رقم ' || :e, 'admin', :k, :t); "
        "    e = e + 1; "
        "  end "
        "end").arg(entries).arg(step));
    build.finish("journal");
}

enum class Screen { Open, NextPage, Year, Search, SearchFew, ManualOnly };

const char* screenName(Screen s)
{
    switch (s) {
    case Screen::Open: return "Open";
    case Screen::NextPage: return "NextPage";
    case Screen::Year: return "Year";
    case Screen::Search: return "Search";
    case Screen::SearchFew: return "SearchFew";
    case Screen::ManualOnly: return "ManualOnly";
    }
    return "";
}

// The journal of one size, as the accounting module holds it.
struct Session
{
    explicit Session(int entries)
    {
        const QString path = bench::builtOnce(databasePath(entries), [entries](const QString& Path) {
            buildJournal(Path, entries);
        });
        AppPaths::setForTest(settings.path(), QStringLiteral("zelkaf"));
        bench::openAsAdministrator(path);
        fmMain->EntryIDVisible = true;
        journal = new TfmTransactions();
        fmTransactions = journal;
        // The newest entry of the older year, which its first screen shows
        // first.
        FbQuery q(dmData->IBConnection1, dmData->SQLTransaction1);
        q.setSql(QStringLiteral("select max(EntryID) from TransTitles where TransTime >= :From and TransTime < :To"));
        q.setParam(QStringLiteral("From"), QDateTime(QDate(OlderYear, 1, 1), QTime(0, 0)));
        q.setParam(QStringLiteral("To"), QDateTime(QDate(OlderYear + 1, 1, 1), QTime(0, 0)));
        q.open();
        newestOfOlderYear = q.field(0).asInteger();
        q.close();
        dmData->Commit();
    }

    ~Session()
    {
        delete journal;
        bench::closeWindows();
        AppPaths::setForTest(QString());
    }

    void setManualOnly(bool on)
    {
        IniFile ini(AppPaths::iniFile());
        ini.setValue(QStringLiteral("settings"), QStringLiteral("showautotrans"), on ? 0 : 1);
        ini.save();
    }

    QTemporaryDir settings;
    TfmTransactions* journal = nullptr;
    int newestOfOlderYear = 0;
};

bench::SessionHolder<Session> g_session;

void BM_Journal(benchmark::State& state, Screen s)
{
    const int entries = int(state.range(0));
    if (!g_session.open(state, entries))
        return;
    TfmTransactions* j = g_session->journal;
    g_session->setManualOnly(s == Screen::ManualOnly);
    j->cxYear->setChecked(s == Screen::Year);
    j->seYear->setValue(OlderYear);
    int first = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (s == Screen::NextPage)
            j->bbLastClick();
        state.ResumeTiming();
        switch (s) {
        case Screen::Open:
        case Screen::ManualOnly:
        case Screen::Year:
            j->bbLastClick();
            break;
        case Screen::NextPage:
            j->sbNextClick();
            break;
        case Screen::Search:
            j->edSearch->setText(QStringLiteral("قيد"));
            j->bbSearchClick();
            break;
        case Screen::SearchFew:
            j->edSearch->setText(QString::number(entries / 2));
            j->bbSearchClick();
            break;
        }
        first = j->StringGrid1->rowCount() > 0 ? j->StringGrid1->item(0, TfmTransactions::ColEntryID)->text().toInt()
                                               : 0;
    }
    j->cxYear->setChecked(false);
    g_session->setManualOnly(false);
    const int rows = j->StringGrid1->rowCount();
    // The newest entry of the screen: the last of the journal (a manual one
    // at every size), the first of the page below, the older year's last, or
    // the one entry whose numbers are the number searched.
    const int expected = s == Screen::NextPage  ? entries - TfmTransactions::PageRows
                         : s == Screen::Year      ? g_session->newestOfOlderYear
                         : s == Screen::SearchFew ? entries / 2
                                                  : entries;
    if (rows != (s == Screen::SearchFew ? 1 : TfmTransactions::PageRows) || first != expected) {
        state.SkipWithError("the screen does not show the newest entries");
        return;
    }
    state.counters["rows"] = rows;
}

class RatioReporter : public bench::TableReporter
{
public:
    void printFigures() override
    {
        std::printf("\n%-22s %12s %12s %12s   100,000 / 1,000\n", "first screen", "1,000", "10,000", "100,000");
        for (const auto& [name, bySize] : m_times) {
            const double small = bench::medianAt(bySize, 1000);
            const double large = bench::medianAt(bySize, 100000);
            std::printf("%-22s %9.2f ms %9.2f ms %9.2f ms", name.c_str(), small, bench::medianAt(bySize, 10000),
                        large);
            if (small > 0 && large > 0)
                bench::printRatio(large / small, 2);
            else
                std::printf("\n");
        }
    }

private:
    void keep(const Run& r) override
    {
        m_times[r.run_name.function_name][std::stoi(r.run_name.args)].push_back(r.GetAdjustedRealTime());
    }

    std::map<std::string, std::map<int, std::vector<double>>> m_times;
};

} // namespace

int main(int argc, char** argv)
{
    return bench::runWithWindows<RatioReporter>(argc, argv, g_session, [] {
        // One journal open at a time: every case of a size, then the next size.
        for (int size : Sizes)
            for (Screen s : {Screen::Open, Screen::NextPage, Screen::Year, Screen::Search, Screen::SearchFew,
                             Screen::ManualOnly})
                benchmark::RegisterBenchmark((std::string("Journal/") + screenName(s)).c_str(), BM_Journal, s)
                    ->Arg(size)
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime()
                    ->MinTime(0.5);
    });
}
