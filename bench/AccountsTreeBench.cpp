// Opening the chart of accounts: TfmAccountsTree::ShowTree over a chart of
// 1,000 and of 10,000 accounts with the same 20 top-level branches. Only the
// top level is read when the window opens, so both sizes should take about
// the same time.
//
// Each chart is built once into a database file that later runs reuse
// (ZELKAF_BENCH_TREE_DIR, default /tmp): 20 top-level branches, 10 branches
// under each, the postable accounts spread evenly under those 200 branches.

#include "BenchWindows.h"
#include "TfmAccountsTree.h"

#include <QApplication>
#include <QFile>
#include <QStandardItemModel>
#include <QTreeView>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

constexpr int TopBranches = 20;
constexpr int SubBranches = 10;   // under each top-level branch

QString databasePath(int accounts)
{
    QString dir = qEnvironmentVariable("ZELKAF_BENCH_TREE_DIR");
    if (dir.isEmpty())
        dir = QStringLiteral("/tmp");
    return dir + QStringLiteral("/zelkaf-bench-tree-%1-v1.fdb").arg(accounts);
}

void exec(FbConnection* c, const QString& sql)
{
    FbQuery q(c);
    q.setSql(sql);
    q.execSql();
}

void buildChart(const QString& path, int total)
{
    const QString part = bench::startBuild(path);
    std::fprintf(stderr, "building a chart of %d accounts in %s ...\n", total, qPrintable(path));
    FbConnection c;
    bench::attach(c, part, bench::Owner);
    exec(&c, QStringLiteral("delete from Config"));
    exec(&c, QStringLiteral("insert into Config (ID, Title, Unit, UnitName, Enabled, ParamList) "
                            "values (1, 'Org', 'JD', 'Dinar', -1, 'PurchaseAccountID=0,TaxAccountID=0')"));
    FbQuery acc(&c);
    acc.setSql(QStringLiteral("insert into Accounts (AccountID, ParentAccountID, AccountName, Code, AccountType, "
                              "Enabled) values (:ID, :Parent, :Name, :Code, :Type, 1)"));
    auto add = [&acc](int id, int parent, const QString& code, int type) {
        acc.setParam(QStringLiteral("ID"), id);
        acc.setParam(QStringLiteral("Parent"), parent);
        acc.setParam(QStringLiteral("Name"), QStringLiteral("حساب ") + code);
        acc.setParam(QStringLiteral("Code"), code);
        acc.setParam(QStringLiteral("Type"), type);
        acc.execSql();
    };
    int id = 1;
    QList<QPair<int, QString>> branches;
    for (int t = 0; t < TopBranches; ++t) {
        const int top = id++;
        const QString topCode = QString::number(t + 1);
        add(top, 0, topCode, 2);
        for (int s = 0; s < SubBranches; ++s) {
            const QString code = topCode + QStringLiteral("%1").arg(s, 2, 10, QLatin1Char('0'));
            branches.append({id, code});
            add(id++, top, code, 2);
        }
    }
    for (int n = 0; id <= total; ++n) {
        const auto& b = branches[n % branches.size()];
        add(id++, b.first, b.second + QStringLiteral("%1").arg(n / branches.size(), 4, 10, QLatin1Char('0')), 1);
    }
    bench::finishBuild(c, part, path, "chart");
}

// The program's windows over one chart, as after a login of the administrator.
struct Session
{
    int size = 0;

    explicit Session(int accounts)
        : size(accounts)
    {
        const QString path = databasePath(accounts);
        if (!QFile::exists(path))
            buildChart(path, accounts);
        bench::openDataModule(path);
        QString role;
        const int userID = bench::adminUser(role);
        bench::openWindows(userID, role);
        fmAccountsTree = new TfmAccountsTree();
    }

    ~Session()
    {
        delete fmAccountsTree;
        bench::closeWindows();
    }
};

std::unique_ptr<Session> g_session;

Session& sessionFor(int accounts)
{
    if (!g_session || g_session->size != accounts) {
        g_session.reset();
        g_session = std::make_unique<Session>(accounts);
    }
    return *g_session;
}

// The chart window as the accounting module opens it.
void BM_ShowTree(benchmark::State& state)
{
    const int accounts = int(state.range(0));
    try {
        sessionFor(accounts);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    for (auto _ : state) {
        fmAccountsTree->ShowTree(QString(), -1, false, true, -1, false);
        benchmark::DoNotOptimize(fmAccountsTree->TreeView1->model()->rowCount());
    }
    const int shown = fmAccountsTree->TreeView1->model()->rowCount();
    if (shown != TopBranches)
        state.SkipWithError("the top level does not hold the 20 branches");
    state.counters["top_level_nodes"] = shown;
}

// The time at 10,000 accounts over the time at 1,000 (1.0: no growth).
class RatioReporter : public bench::TableReporter
{
public:

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const double small = m_times["1000"];
        const double large = m_times["10000"];
        if (small > 0 && large > 0)
            std::printf("\nShowTree at 10,000 accounts / at 1,000: %.2f\n", large / small);
        std::fflush(stdout);
    }

private:
    void keep(const Run& r) override { m_times[r.run_name.args] = r.GetAdjustedRealTime(); }

    std::map<std::string, double> m_times;
};

} // namespace

int main(int argc, char** argv)
{
    const auto app = bench::startWithWindows(argc, argv);
    if (!app)
        return 1;
    benchmark::RegisterBenchmark("AccountsTree/ShowTree", BM_ShowTree)
        ->Arg(1000)
        ->Arg(10000)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    g_session.reset();
    return 0;
}
