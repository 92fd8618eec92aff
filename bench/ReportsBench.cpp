// The balance reports over a journal of 1,250,000 lines and a chart of 5,700
// accounts, run the way the accounting module runs them, against a bare
// grouped SUM over the same rows on the Firebird layer (prepared once, on an
// attachment of its own):
//
// - the trial balance (all time, and up to the end of a day): the report laid
//   out, against "sum by account" over the lines it counts;
// - the balances summary by accounts over the whole chart, by branches of the
//   six top branches (rolled up through the tree), by accounts of two and of
//   three of the first top branches (a third and a half of the chart: either side of
//   the point where the summary turns from looking up each account's lines to
//   one pass over the journal) and by accounts of one sub-branch over a year:
//   the window with its table and grid filled, against the sum by account
//   over the same lines.
//
// - the movement by months and the daily balances of the whole chart over
//   2024, the daily balances of one top branch over 2024 (a fifth of the
//   chart: a row a day, as a user runs it), and the daily balances and the
//   movement by months of a branch that grew over the years (its accounts'
//   ids in 200 runs among other branches') and the daily balances of one of
//   its sub-branches: the laid-out report, against what the report reads
//   written by hand in one statement: the opening balance (the lines before
//   2024), the sum by day (by month) of the year's lines and, for the daily
//   balances, the lines after it (the current balance).
//
// The bare sums read the journal the fastest way a hand-written statement
// can: grouped by "AccountID + 0" (grouping by the indexed column makes the
// engine walk the account index line by line), a range of ids through the
// account index where the accounts' ids follow each other, and a branch's
// accounts found from the branch down (a recursive statement over the parent
// index) with their lines through the account and time index where they do
// not.
//
// Each runs cold first (every iteration on new attachments, so that the
// engine's page cache starts empty; the files stay in the system's cache),
// then warm. After the table the program prints the medians and each report's
// time over the bare sum's, cold and warm (goal 2), then the number of
// statements the engine executed for each
// report, read from the engine's own trace (StatementCounter.h): the daily
// balances over one day and over a year must issue the same number.
//
// The journal is built once into a database file that later runs reuse
// (zelkaf-bench-reports-v3.fdb in ZELKAF_BENCH_DIR, default /tmp): five
// top branches of nine sub-branches each holding 110 postable accounts with
// consecutive ids; 500,000 two-line entries from 2023-01-01 two minutes apart
// (to the end of 2024), mostly of type 1, every seventh of type 2 and every
// fiftieth a closing entry of type 3. Beside every fourth of them, an entry
// between accounts of ids 6001 to 6700, opened one after the other through
// the two years (an entry takes the accounts opened so far): 300 of them are
// the grown top branch 6's (under its sub-branches 61 to 63 in turn), in runs
// of one or two between two of the sub-branches of top branches 4 and 5.
// Building it takes a few minutes (the engine writes synchronously).

#include "BenchWindows.h"
#include "StatementCounter.h"

#include "Formatting.h"
#include "ReportPreview.h"
#include "TfmAccountValuesRep.h"
#include "TfmAccountingMod.h"
#include "TfmAccountsReport.h"
#include "TfmMonthsReport.h"
#include "TfmSelAccounts.h"
#include "TfmSummaryData.h"
#include "TfmTransList.h"
#include "THejriDatePicker.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

QString databasePath()
{
    return bench::benchFile(QStringLiteral("zelkaf-bench-reports-v3.fdb"));
}

// The chart: top branches 1..5, sub-branch 10 + 9 (i - 1) + j of top branch
// i, postable accounts 1000 + 110 (sub-branch - 11) + k.
constexpr int FirstSubBranch = 11;
constexpr int FirstPostable = 1001;
constexpr int PostablePerSubBranch = 110;

const char* const ChartBlock = R"(execute block as
declare i integer; declare j integer; declare k integer; declare sb integer;
begin
  i = 1;
  while (i <= 5) do begin
    insert into Accounts (AccountID, ParentAccountID, AccountName, Code, AccountType, Enabled)
      values (:i, 0, 'فرع رئيسي ' || :i, :i, 2, 1);
    j = 1;
    while (j <= 9) do begin
      sb = 10 + (:i - 1) * 9 + :j;
      insert into Accounts (AccountID, ParentAccountID, AccountName, Code, AccountType, Enabled)
        values (:sb, :i, 'فرع ' || :sb, :i || lpad(:j, 2, '0'), 2, 1);
      k = 1;
      while (k <= 110) do begin
        insert into Accounts (AccountID, ParentAccountID, AccountName, Code, AccountType, Enabled)
          values (1000 + (:sb - 11) * 110 + :k, :sb, 'حساب ' || (1000 + (:sb - 11) * 110 + :k),
                  :i || lpad(:j, 2, '0') || lpad(:k, 3, '0'), 1, 1);
        k = k + 1;
      end
      j = j + 1;
    end
    i = i + 1;
  end
end)";

// Top branch 6, as years of use leave a branch: its 300 postable accounts
// (under sub-branches 61, 62 and 63 in turn) were opened among other
// branches' accounts, so that their ids 6001 to 6700 lie in 200 runs (one or
// two of the branch's, then two of the sub-branches of top branches 4 and 5).
const char* const GrownChartBlock = R"(execute block as
declare id integer = 6001; declare g integer = 0; declare o integer = 0; declare r integer = 0;
declare n integer; declare sb integer; declare i integer;
begin
  insert into Accounts (AccountID, ParentAccountID, AccountName, Code, AccountType, Enabled)
    values (6, 0, 'فرع رئيسي 6', '6', 2, 1);
  n = 1;
  while (n <= 3) do begin
    insert into Accounts (AccountID, ParentAccountID, AccountName, Code, AccountType, Enabled)
      values (60 + :n, 6, 'فرع ' || (60 + :n), '60' || :n, 2, 1);
    n = n + 1;
  end
  while (r < 200) do begin
    n = 1 + mod(r, 2);
    while (n > 0) do begin
      insert into Accounts (AccountID, ParentAccountID, AccountName, Code, AccountType, Enabled)
        values (:id, 61 + mod(:g, 3), 'حساب ' || :id, '60' || (1 + mod(:g, 3)) || lpad(:g, 3, '0'), 1, 1);
      g = g + 1; id = id + 1; n = n - 1;
    end
    n = 2;
    while (n > 0) do begin
      sb = 38 + mod(:o, 18);
      i = (sb - 11) / 9 + 1;
      insert into Accounts (AccountID, ParentAccountID, AccountName, Code, AccountType, Enabled)
        values (:id, :sb, 'حساب ' || :id, :i || lpad(:sb - 10 - (:i - 1) * 9, 2, '0') || lpad(111 + :o / 18, 3, '0'), 1, 1);
      o = o + 1; id = id + 1; n = n - 1;
    end
    r = r + 1;
  end
end)";

const char* const JournalBlock = R"(execute block as
declare e integer; declare a integer; declare b integer; declare t timestamp;
declare amount double precision; declare kind smallint; declare n integer; declare x integer;
begin
  e = 1;
  while (e <= 500000) do begin
    t = dateadd(cast(:e as bigint) * 126 second to timestamp '2023-01-01 00:00:00');
    a = 1001 + mod(:e * 7, 4950);
    b = 1001 + mod(:e * 13 + 1, 4950);
    if (a = b) then b = 1001 + mod(b - 1000, 4950);
    amount = 10 + mod(:e, 997) * 1.25;
    kind = 1;
    if (mod(:e, 7) = 0) then kind = 2;
    if (mod(:e, 50) = 0) then kind = 3;
    insert into TransTitles (EntryID, Title, Num, UserID, TransType, InsertionTime, TransTime, TransValue, GroupID)
      values (:e, 'قيد ' || :e, :e, 1, :kind, :t, :t, :amount, 1);
    insert into Trans (TransID, TransTime, AccountID, Debit, Credit, EntryID, Details, UserName, TransType,
                       InsertionTime)
      values (:e * 2 - 1, :t, :a, :amount, 0, :e, 'مدين', 'admin', :kind, :t);
    insert into Trans (TransID, TransTime, AccountID, Debit, Credit, EntryID, Details, UserName, TransType,
                       InsertionTime)
      values (:e * 2, :t, :b, 0, :amount, :e, 'دائن', 'admin', :kind, :t);
    if (mod(:e, 4) = 0) then begin
      -- An entry on the accounts opened so far of ids 6001 to 6700.
      n = 1 + (700 * e) / 500000;
      x = 500000 + e / 4;
      a = 6001 + mod(:e * 11, :n);
      b = 6001 + mod(:e * 17 + 3, :n);
      if (a = b) then b = 1001 + mod(:e, 4950);
      amount = 5 + mod(:e, 331) * 0.75;
      t = dateadd(1 second to t);
      insert into TransTitles (EntryID, Title, Num, UserID, TransType, InsertionTime, TransTime, TransValue, GroupID)
        values (:x, 'قيد ' || :x, :x, 1, :kind, :t, :t, :amount, 1);
      insert into Trans (TransID, TransTime, AccountID, Debit, Credit, EntryID, Details, UserName, TransType,
                         InsertionTime)
        values (:x * 2 - 1, :t, :a, :amount, 0, :x, 'مدين', 'admin', :kind, :t);
      insert into Trans (TransID, TransTime, AccountID, Debit, Credit, EntryID, Details, UserName, TransType,
                         InsertionTime)
        values (:x * 2, :t, :b, 0, :amount, :x, 'دائن', 'admin', :kind, :t);
    end
    e = e + 1;
  end
end)";

void buildJournal(const QString& path)
{
    bench::DatabaseBuild build(path, QStringLiteral("5,700 accounts and 1,250,000 journal lines"));
    FbConnection& c = build.c;
    c.executeImmediate(QString::fromUtf8(ChartBlock));
    c.executeImmediate(QString::fromUtf8(GrownChartBlock));
    c.transaction()->commit();
    c.executeImmediate(QString::fromUtf8(JournalBlock));
    build.finish("journal");
}

// The branch ids of the first Top top branches and their sub-branches, as the
// parameters dialog hands a choice of top branches on.
QString topBranches(int Top)
{
    QStringList ids;
    for (int i = 1; i <= Top; ++i) {
        ids << QString::number(i);
        for (int j = 1; j <= 9; ++j)
            ids << QString::number(10 + (i - 1) * 9 + j);
    }
    return ids.join(QLatin1Char(','));
}

// The grown top branch 6 and its sub-branches, one of them alone.
const QString GrownBranch = QStringLiteral("6,61,62,63");
constexpr int GrownTop = 6;
constexpr int GrownSubBranch = 61;

// Every branch of the chart: the whole chart.
QString wholeChart()
{
    return topBranches(5) + QLatin1Char(',') + GrownBranch;
}

const QDateTime DayLimit(QDate(2024, 6, 30), QTime(23, 59, 59, 999));
const QDate YearFrom(2024, 1, 1);
const QDate YearTo(2024, 12, 31);

struct Session
{
    Session()
    {
        const QString path = bench::builtOnce(databasePath(), buildJournal);
        bench::openAsAdministrator(path);
        fmSelAccounts = new TfmSelAccounts();
        ReportPreview::SetHookForTest([this](std::shared_ptr<const rpt::LaidOutDocument> d, bool) {
            document = std::move(d);
        });
        bare.setDatabaseName(path);
        bare.setUserName(bench::Owner);
        bare.open();
    }

    // Every attachment closed, so that the engine drops its page cache, and
    // made anew.
    void reattach()
    {
        dmData->Commit();
        dmData->IBConnection1->close();
        bare.close();
        dmData->IBConnection1->open();
        bare.open();
    }

    ~Session()
    {
        ReportPreview::SetHookForTest({});
        document.reset();
        delete fmSummaryData;
        delete fmAccountsReport;
        delete fmAccountValuesRep;
        delete fmMonthsReport;
        delete fmTransList;
        delete fmSelAccounts;
        bare.close();
        bench::closeWindows();
    }

    std::shared_ptr<const rpt::LaidOutDocument> document;
    FbConnection bare;
};

bench::SessionHolder<Session> g_session;

// ---- The reports, as the module runs them ----

void runTrialBalance(const QDateTime& Limit)
{
    QTimer::singleShot(0, fmSelAccounts, [Limit] {
        fmSelAccounts->cxDate->setChecked(Limit.isValid());
        if (Limit.isValid())
            fmSelAccounts->deToDate->SetDate(Limit.date());
        fmSelAccounts->bbSelect->click();
    });
    RunTrialBalance(nullptr);
}

TReportProperties summary(int Type, bool Dates)
{
    TReportProperties p;
    p.Title = QStringLiteral("تجميعي");
    p.ReportType = Type;
    p.SelectAccounts = true;
    p.IncludeDate = Dates;
    p.FromDate = YearFrom;
    p.ToDate = YearTo;
    return p;
}

enum class Summary { WholeChartByAccounts, TopBranchesByBranches, TwoTopBranches, ThreeTopBranches, SubBranchOneYear };

const char* summaryName(Summary s)
{
    switch (s) {
    case Summary::WholeChartByAccounts: return "WholeChartByAccounts";
    case Summary::TopBranchesByBranches: return "TopBranchesByBranches";
    case Summary::TwoTopBranches: return "TwoTopBranches";
    case Summary::ThreeTopBranches: return "ThreeTopBranches";
    case Summary::SubBranchOneYear: return "SubBranchOneYear";
    }
    return "";
}

int runSummary(Summary s)
{
    delete fmSummaryData;
    switch (s) {
    case Summary::WholeChartByAccounts:
        TfmAccountingMod::RunReport(QString(), wholeChart(), QString(), summary(1, false));
        break;
    case Summary::TwoTopBranches:
        TfmAccountingMod::RunReport(QString(), topBranches(2), QString(), summary(1, false));
        break;
    case Summary::ThreeTopBranches:
        TfmAccountingMod::RunReport(QString(), topBranches(3), QString(), summary(1, false));
        break;
    case Summary::TopBranchesByBranches:
        TfmAccountingMod::RunReport(QString(), QStringLiteral("1,2,3,4,5,6"), QString(), summary(2, false));
        break;
    case Summary::SubBranchOneYear:
        TfmAccountingMod::RunReport(QString(), QString::number(FirstSubBranch), QString(), summary(1, true));
        break;
    }
    return fmSummaryData ? fmSummaryData->AccountRowCount : -1;
}

enum class Period {
    MonthsWholeChart,
    DaysWholeChart,
    DaysTopBranch,
    DaysGrownBranch,
    MonthsGrownBranch,
    DaysGrownSubBranch
};

const char* periodName(Period p)
{
    switch (p) {
    case Period::MonthsWholeChart: return "MonthsWholeChart";
    case Period::DaysWholeChart: return "DaysWholeChart";
    case Period::DaysTopBranch: return "DaysTopBranch";
    case Period::DaysGrownBranch: return "DaysGrownBranch";
    case Period::MonthsGrownBranch: return "MonthsGrownBranch";
    case Period::DaysGrownSubBranch: return "DaysGrownSubBranch";
    }
    return "";
}

bool monthly(Period p)
{
    return p == Period::MonthsWholeChart || p == Period::MonthsGrownBranch;
}

// The first top branch and its sub-branches, as the parameters dialog hands
// a chosen top branch on.
const QString TopBranch = QStringLiteral("1,11,12,13,14,15,16,17,18,19");

// The branches a period case chooses, as the parameters dialog hands them on.
QString periodBranches(Period p)
{
    switch (p) {
    case Period::MonthsWholeChart:
    case Period::DaysWholeChart: return wholeChart();
    case Period::DaysTopBranch: return TopBranch;
    case Period::DaysGrownBranch:
    case Period::MonthsGrownBranch: return GrownBranch;
    case Period::DaysGrownSubBranch: return QString::number(GrownSubBranch);
    }
    return QString();
}

// The movement by months (type 6) or the daily balances (type 5) of the
// case's branches over 2024 (as a user runs them: a branch's balance moves
// every day, a row a day), laid out; the number of its rows.
int runPeriod(Period p)
{
    g_session->document.reset();
    TfmAccountingMod::RunReport(QString(), periodBranches(p), QStringLiteral("x"), summary(monthly(p) ? 6 : 5, true));
    const QString dateItem = monthly(p) ? QStringLiteral("laDate") : QStringLiteral("RLDBText1");
    return g_session->document ? int(g_session->document->ItemsNamed(dateItem).size()) : -1;
}

// ---- The bare grouped sums over the same lines ----

std::unique_ptr<FbQuery> bareTrialBalance(const QDateTime& Limit)
{
    auto q = std::make_unique<FbQuery>(&g_session->bare);
    q->setSql(QStringLiteral("select AccountID + 0, sum(Debit), sum(Credit) from Trans")
              + (Limit.isValid() ? QStringLiteral(" where TransTime < :Limit") : QString())
              + QStringLiteral(" group by 1"));
    if (Limit.isValid())
        q->setParam(QStringLiteral("Limit"), Limit);
    q->prepare();
    return q;
}

std::unique_ptr<FbQuery> bareSummary(Summary s)
{
    auto q = std::make_unique<FbQuery>(&g_session->bare);
    if (s == Summary::SubBranchOneYear) {
        // The 110 accounts of the sub-branch have consecutive ids.
        q->setSql(QStringLiteral("select AccountID + 0, sum(Debit), sum(Credit) from Trans "
                                 "where AccountID between :First and :Last and TransType in (1, 2) "
                                 "and TransTime >= :FromTime and TransTime < :ToTime group by 1"));
        q->setParam(QStringLiteral("First"), FirstPostable);
        q->setParam(QStringLiteral("Last"), FirstPostable + PostablePerSubBranch - 1);
        q->setParam(QStringLiteral("FromTime"), QDateTime(YearFrom, QTime(0, 0)));
        q->setParam(QStringLiteral("ToTime"), QDateTime(YearTo.addDays(1), QTime(0, 0)));
    } else if (s == Summary::TwoTopBranches || s == Summary::ThreeTopBranches) {
        // The accounts of the first top branches have consecutive ids too.
        const int top = s == Summary::TwoTopBranches ? 2 : 3;
        q->setSql(QStringLiteral("select AccountID + 0, sum(Debit), sum(Credit) from Trans "
                                 "where AccountID between :First and :Last and TransType in (1, 2) "
                                 "group by 1"));
        q->setParam(QStringLiteral("First"), FirstPostable);
        q->setParam(QStringLiteral("Last"), FirstPostable + top * 9 * PostablePerSubBranch - 1);
    } else {
        q->setSql(QStringLiteral("select AccountID + 0, sum(Debit), sum(Credit) from Trans "
                                 "where TransType in (1, 2) group by 1"));
    }
    q->prepare();
    return q;
}

// What the period reports read, hand-written: the opening balance (the lines
// before the year), the year's lines grouped by day (by month), and for the
// daily balances the lines after the year (the current balance), as three
// parts of one statement.
std::unique_ptr<FbQuery> barePeriod(Period p)
{
    auto q = std::make_unique<FbQuery>(&g_session->bare);
    // The daily balances count every type of entry, the movement by months
    // (without the archive) types 1 and 2. The first top branch's accounts
    // have consecutive ids: a range of them is the fastest way to its lines.
    // The grown branch's accounts are found from the branch down through the
    // parent index, and their lines through the account and time index.
    QString with;
    QString lines;
    switch (p) {
    case Period::MonthsWholeChart:
    case Period::DaysWholeChart:
        lines = QStringLiteral(" from Trans t where 1 = 1");
        break;
    case Period::DaysTopBranch:
        lines = QStringLiteral(" from Trans t where t.AccountID between :First and :Last");
        q->setParam(QStringLiteral("First"), FirstPostable);
        q->setParam(QStringLiteral("Last"), FirstPostable + 9 * PostablePerSubBranch - 1);
        break;
    case Period::DaysGrownBranch:
    case Period::MonthsGrownBranch:
    case Period::DaysGrownSubBranch:
        with = QStringLiteral("with recursive branch (AccountID) as ("
                              "select AccountID from Accounts where AccountID = :Top "
                              "union all select a.AccountID from Accounts a "
                              "inner join branch b on a.ParentAccountID = b.AccountID) ");
        lines = QStringLiteral(" from branch b inner join Trans t on t.AccountID = b.AccountID where 1 = 1");
        q->setParam(QStringLiteral("Top"), p == Period::DaysGrownSubBranch ? GrownSubBranch : GrownTop);
        break;
    }
    if (monthly(p))
        lines += QStringLiteral(" and t.TransType in (1, 2)");
    const QString sums = QStringLiteral("sum(t.Debit), sum(t.Credit)") + lines;
    const QString none = monthly(p) ? QStringLiteral("cast(null as smallint), cast(null as smallint), ")
                                    : QStringLiteral("cast(null as date), ");
    QString sql = with + QStringLiteral("select ") + none + sums + QStringLiteral(" and t.TransTime < :FromTime");
    if (monthly(p))
        sql += QStringLiteral(" union all select extract(year from t.TransTime), extract(month from t.TransTime), ")
               + sums + QStringLiteral(" and t.TransTime >= :FromTime and t.TransTime < :ToTime group by 1, 2");
    else
        sql += QStringLiteral(" union all select cast(t.TransTime as date), ") + sums
               + QStringLiteral(" and t.TransTime >= :FromTime and t.TransTime < :ToTime group by 1"
                                " union all select ")
               + none + sums + QStringLiteral(" and t.TransTime >= :ToTime");
    q->setSql(sql);
    q->setParam(QStringLiteral("FromTime"), QDateTime(YearFrom, QTime(0, 0)));
    q->setParam(QStringLiteral("ToTime"), QDateTime(YearTo.addDays(1), QTime(0, 0)));
    q->prepare();
    return q;
}

// Cold runs: new attachments before each iteration, outside the time.
void startIteration(benchmark::State& state, bool Cold)
{
    if (!Cold)
        return;
    state.PauseTiming();
    g_session->reattach();
    state.ResumeTiming();
}

void runBare(benchmark::State& state, const std::function<std::unique_ptr<FbQuery>()>& make, bool Cold)
{
    state.counters["rows"] = bench::timeBareQuery(state, Cold, [] { g_session->reattach(); }, make,
                                                  [](FbQuery& q) { return q.recordCount(); });
}

// ---- Benchmarks ----

void BM_TrialBalance(benchmark::State& state, bool WithDate, bool Cold)
{
    if (!g_session.open(state))
        return;
    const QDateTime limit = WithDate ? DayLimit : QDateTime();
    try {
        for (auto _ : state) {
            startIteration(state, Cold);
            runTrialBalance(limit);
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    if (!g_session->document) {
        state.SkipWithError("no document");
        return;
    }
    state.counters["rows"] = double(g_session->document->ItemsNamed(QStringLiteral("RLDBText1")).size());
}

void BM_BareTrialBalance(benchmark::State& state, bool WithDate, bool Cold)
{
    if (!g_session.open(state))
        return;
    runBare(state, [WithDate] { return bareTrialBalance(WithDate ? DayLimit : QDateTime()); }, Cold);
}

// Runs the report once per iteration (a cold one on new attachments), then
// After outside the time; the rows of the last run as a counter. A report
// that raises, or gives no rows, marks the run failed.
void runReport(benchmark::State& state, bool Cold, const std::function<int()>& Report,
               const std::function<void()>& After = {})
{
    if (!g_session.open(state))
        return;
    int rows = 0;
    try {
        for (auto _ : state) {
            startIteration(state, Cold);
            rows = Report();
            if (After) {
                state.PauseTiming();
                After();
                state.ResumeTiming();
            }
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    if (rows <= 0) {
        state.SkipWithError("no rows");
        return;
    }
    state.counters["rows"] = rows;
}

void BM_Summary(benchmark::State& state, Summary s, bool Cold)
{
    runReport(state, Cold, [s] { return runSummary(s); }, [] { delete fmSummaryData; });
}

void BM_BareSummary(benchmark::State& state, Summary s, bool Cold)
{
    if (!g_session.open(state))
        return;
    runBare(state, [s] { return bareSummary(s); }, Cold);
}

void BM_Period(benchmark::State& state, Period p, bool Cold)
{
    runReport(state, Cold, [p] { return runPeriod(p); });
}

void BM_BarePeriod(benchmark::State& state, Period p, bool Cold)
{
    if (!g_session.open(state))
        return;
    runBare(state, [p] { return barePeriod(p); }, Cold);
}

// ---- Statements per report, from the engine's trace ----

struct Count
{
    const char* name;
    std::function<void()> run;
};

void countStatements()
{
    g_session.held();
    TReportProperties daily = summary(5, true);
    TReportProperties oneDay = daily;
    oneDay.ToDate = oneDay.FromDate;
    TReportProperties months = summary(6, true);
    TReportProperties entries = summary(3, true);
    entries.ToDate = entries.FromDate;
    const QString topBranch = TopBranch;
    const std::vector<Count> counts = {
        {"trial balance, all time", [] { runTrialBalance(QDateTime()); }},
        {"trial balance, to a day", [] { runTrialBalance(DayLimit); }},
        {"summary by accounts, whole chart", [] { runSummary(Summary::WholeChartByAccounts); }},
        {"summary by branches, six top branches", [] { runSummary(Summary::TopBranchesByBranches); }},
        {"summary by accounts, one sub-branch, a year", [] { runSummary(Summary::SubBranchOneYear); }},
        {"daily balances, one account, one day",
         [oneDay] { TfmAccountingMod::RunReport(QStringLiteral("1500"), QString(), QStringLiteral("x"), oneDay); }},
        {"daily balances, one account, a year",
         [daily] { TfmAccountingMod::RunReport(QStringLiteral("1500"), QString(), QStringLiteral("x"), daily); }},
        {"daily balances, a top branch, one day",
         [oneDay, topBranch] { TfmAccountingMod::RunReport(QString(), topBranch, QStringLiteral("x"), oneDay); }},
        {"daily balances, a top branch, a year",
         [daily, topBranch] { TfmAccountingMod::RunReport(QString(), topBranch, QStringLiteral("x"), daily); }},
        {"movement by months, a top branch, a year",
         [months, topBranch] { TfmAccountingMod::RunReport(QString(), topBranch, QStringLiteral("x"), months); }},
        {"daily balances, the grown branch, one day",
         [oneDay] { TfmAccountingMod::RunReport(QString(), GrownBranch, QStringLiteral("x"), oneDay); }},
        {"daily balances, the grown branch, a year",
         [daily] { TfmAccountingMod::RunReport(QString(), GrownBranch, QStringLiteral("x"), daily); }},
        {"movement by months, the grown branch, a year",
         [months] { TfmAccountingMod::RunReport(QString(), GrownBranch, QStringLiteral("x"), months); }},
        {"entries list, a top branch, one day",
         [entries, topBranch] { TfmAccountingMod::RunReport(QString(), topBranch, QStringLiteral("x"), entries); }},
    };
    const bool verbose = !qEnvironmentVariableIsEmpty("ZELKAF_BENCH_SHOW_STATEMENTS");
    std::printf("\n%-46s %10s %8s\n", "report", "statements", "pages");
    for (const Count& c : counts) {
        c.run();   // once before, so that nothing is prepared for the first time
        g_session->document.reset();
        int statements = -1;
        QStringList texts;
        try {
            bench::StatementCounter counter(databasePath());
            c.run();
            statements = counter.stop(g_session->bare, &texts);
        } catch (const std::exception& e) {
            std::printf("%-46s cannot trace: %s\n", c.name, e.what());
            continue;
        } catch (...) {
            std::printf("%-46s cannot trace (services manager)\n", c.name);
            continue;
        }
        const QString pages = g_session->document ? QString::number(g_session->document->PageCount())
                                                  : QStringLiteral("window");
        std::printf("%-46s %10d %8s\n", c.name, statements, qPrintable(pages));
        if (verbose)
            for (const QString& t : texts)
                std::printf("    %s\n", qPrintable(t));
    }
    std::fflush(stdout);
}

// The names of the runs: "Report/Cold/Summary/..." against "Bare/Cold/Summary/...".
std::string runName(bool Bare, bool Cold, const std::string& What)
{
    return std::string(Bare ? "Bare/" : "Report/") + (Cold ? "Cold/" : "Warm/") + What;
}

std::vector<std::string> g_measured;   // What of every pair, in order

// The table, then the medians and each report's time over the bare sum's,
// cold and warm (goal 2).
class RatioReporter : public bench::TimeReporter
{
public:
    void printFigures() override
    {
        std::printf("\n%-45s %12s %12s %8s\n", "report", "report", "bare SUM", "ratio");
        for (bool cold : {true, false}) {
            for (const std::string& what : g_measured) {
                printRatioRow((cold ? "cold " : "warm ") + what, "%-45s %9.1f ms %9.1f ms", runName(false, cold, what),
                              runName(true, cold, what), 2);
            }
        }
    }

};

} // namespace

int main(int argc, char** argv)
{
    const auto app = bench::startWithWindows(argc, argv);
    if (!app)
        return 1;

    const int iterations = qEnvironmentVariableIntValue("ZELKAF_BENCH_ITERATIONS") > 0
                               ? qEnvironmentVariableIntValue("ZELKAF_BENCH_ITERATIONS")
                               : 3;
    std::vector<benchmark::internal::Benchmark*> all;
    // The cold runs first.
    for (bool cold : {true, false}) {
        for (bool withDate : {false, true}) {
            const std::string what = std::string("TrialBalance/") + (withDate ? "ToADay" : "AllTime");
            all.push_back(benchmark::RegisterBenchmark(runName(true, cold, what).c_str(), BM_BareTrialBalance,
                                                       withDate, cold));
            all.push_back(benchmark::RegisterBenchmark(runName(false, cold, what).c_str(), BM_TrialBalance,
                                                       withDate, cold));
            if (!cold)
                g_measured.push_back(what);
        }
        for (Summary s : {Summary::WholeChartByAccounts, Summary::TopBranchesByBranches, Summary::TwoTopBranches,
                          Summary::ThreeTopBranches, Summary::SubBranchOneYear}) {
            const std::string what = std::string("Summary/") + summaryName(s);
            all.push_back(benchmark::RegisterBenchmark(runName(true, cold, what).c_str(), BM_BareSummary, s, cold));
            all.push_back(benchmark::RegisterBenchmark(runName(false, cold, what).c_str(), BM_Summary, s, cold));
            if (!cold)
                g_measured.push_back(what);
        }
        for (Period p : {Period::MonthsWholeChart, Period::DaysWholeChart, Period::DaysTopBranch,
                         Period::DaysGrownBranch, Period::MonthsGrownBranch, Period::DaysGrownSubBranch}) {
            const std::string what = std::string("Period/") + periodName(p);
            all.push_back(benchmark::RegisterBenchmark(runName(true, cold, what).c_str(), BM_BarePeriod, p, cold));
            all.push_back(benchmark::RegisterBenchmark(runName(false, cold, what).c_str(), BM_Period, p, cold));
            if (!cold)
                g_measured.push_back(what);
        }
    }
    for (auto* b : all)
        b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(iterations);
    RatioReporter reporter;
    bench::run(reporter);
    try {
        countStatements();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cannot count the statements: %s\n", e.what());
    }
    g_session.reset();
    return 0;
}
