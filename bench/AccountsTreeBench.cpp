// The chart of accounts opened whole: TfmAccountsTree::ShowTree as the
// accounting module opens it, then "*" on each top-level branch, which reads
// and opens everything below it, at 1,000, 10,000 and 50,000 accounts. The
// cost per account shown should not grow with the chart: the figure printed
// after the table is the time per account at the larger size over the time
// per account at the smaller (goal 1.15 at most).
//
// Each chart is built once into a database file that later runs reuse
// (zelkaf-bench-tree-N-v1.fdb in ZELKAF_BENCH_DIR, default /tmp): 20
// top-level branches, 10 branches under each, the postable accounts spread
// evenly under those 200 branches.

#include "BenchWindows.h"
#include "TfmAccountsTree.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QStandardItemModel>
#include <QTreeView>

#include <cstdio>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr int TopBranches = 20;
constexpr int SubBranches = 10;   // under each top-level branch

QString databasePath(int accounts)
{
    return bench::benchFile(QStringLiteral("zelkaf-bench-tree-%1-v1.fdb").arg(accounts));
}

void buildChart(const QString& path, int total)
{
    bench::DatabaseBuild build(path, QStringLiteral("a chart of %1 accounts").arg(total));
    FbConnection& c = build.c;
    bench::insertOrganisation(c);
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
    build.finish("chart");
}

// The program's windows over one chart, as after a login of the administrator.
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
        fmAccountsTree = new TfmAccountsTree();
        fmAccountsTree->show();
    }

    ~Session()
    {
        delete fmAccountsTree;
        bench::closeWindows();
    }
};

bench::SessionHolder<Session> g_session;

// The nodes of the tree below Parent.
int nodesBelow(const QAbstractItemModel* model, const QModelIndex& parent)
{
    int n = 0;
    for (int r = 0; r < model->rowCount(parent); ++r)
        n += 1 + nodesBelow(model, model->index(r, 0, parent));
    return n;
}

// The chart window as the accounting module opens it, then every top-level
// branch selected and opened whole with "*", and the view laid out.
void BM_ExpandedChart(benchmark::State& state)
{
    const int accounts = int(state.range(0));
    if (!g_session.open(state, accounts))
        return;
    QTreeView* view = fmAccountsTree->TreeView1;
    for (auto _ : state) {
        fmAccountsTree->ShowTree(QString(), -1, false, true, -1, false);
        const QAbstractItemModel* model = view->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            view->setCurrentIndex(model->index(r, 0));
            QKeyEvent star(QEvent::KeyPress, Qt::Key_Asterisk, Qt::KeypadModifier, QStringLiteral("*"));
            QApplication::sendEvent(view, &star);
        }
        QApplication::processEvents();
    }
    const int shown = nodesBelow(view->model(), QModelIndex());
    if (shown != accounts) {
        state.SkipWithError("the opened chart does not show every account");
        return;
    }
    state.counters["accounts"] = shown;
    state.counters["us_per_account"] =
        benchmark::Counter(double(shown) * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The table, then the medians of the time per account and their ratios from
// one size to the next (goal: at most 1.15).
class RatioReporter : public bench::TableReporter
{
public:

    void printFigures() override
    {
        std::printf("\n%10s %16s\n", "accounts", "us per account");
        for (const auto& [accounts, times] : m_perAccount)
            std::printf("%10d %16.2f\n", accounts, bench::median(times));
        for (auto it = m_perAccount.begin(); it != m_perAccount.end() && std::next(it) != m_perAccount.end(); ++it) {
            const auto next = std::next(it);
            std::printf("per account at %d / at %d:", next->first, it->first);
            bench::printRatio(bench::median(next->second) / bench::median(it->second), 1.15);
        }
    }

private:
    void keep(const Run& r) override
    {
        const int accounts = std::stoi(r.run_name.args);
        m_perAccount[accounts].push_back(r.GetAdjustedRealTime() * 1000.0 / accounts);
    }

    std::map<int, std::vector<double>> m_perAccount;   // microseconds, one per repetition
};

} // namespace

int main(int argc, char** argv)
{
    return bench::runWithWindows<RatioReporter>(argc, argv, g_session, [] {
        benchmark::RegisterBenchmark("AccountsTree/ExpandedChart", BM_ExpandedChart)
            ->Arg(1000)
            ->Arg(10000)
            ->Arg(50000)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    });
}
