// Opening the chart of accounts: TfmAccountsTree::ShowTree over a chart of
// 1,000 and of 10,000 accounts with the same 20 top-level branches. Only the
// top level is read when the window opens, so both sizes should take about
// the same time.
//
// Each chart is built once into a database file that later runs reuse
// (ZELKAF_BENCH_TREE_DIR, default /tmp): 20 top-level branches, 10 branches
// under each, the postable accounts spread evenly under those 200 branches.

#include <benchmark/benchmark.h>

#include "DatabaseCreator.h"
#include "FbConnection.h"
#include "FbLibrary.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "TfmAccountsTree.h"
#include "TfmConfig.h"
#include "TfmErrorDlg.h"
#include "TfmMain.h"
#include "TdmData.h"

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
const QString Owner = QStringLiteral("SYSDBA");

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
    const QString part = path + QStringLiteral(".part");
    QFile::remove(part);
    NewDatabaseOptions o;
    o.databaseName = part;
    o.dbUser = Owner;
    o.dbPassword = QStringLiteral("unused");
    o.adminPassword = QStringLiteral("bench-admin-pw");
    DatabaseCreator::create(o);

    std::fprintf(stderr, "building a chart of %d accounts in %s ...\n", total, qPrintable(path));
    FbConnection c;
    c.setDatabaseName(part);
    c.setUserName(Owner);
    c.open();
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
    c.transaction()->commit();
    c.close();
    if (!QFile::rename(part, path))
        throw std::runtime_error("cannot rename the chart database");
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
        dmData = new TdmData();
        for (FbConnection* c : {dmData->IBConnection1, dmData->ibcSuper}) {
            c->setDatabaseName(path);
            c->setUserName(Owner);
        }
        dmData->IBConnection1->open();
        dmData->onShowError = [](const QString&, const QString& title, const QString& detail, bool) {
            std::fprintf(stderr, "%s\n%s\n", qPrintable(title), qPrintable(detail));
        };
        FbQuery q(dmData->IBConnection1);
        q.setSql(QStringLiteral("select UserID, Role from Users where Login = 'admin'"));
        q.open();
        q.first();
        const int userID = q.field(0).asInteger();
        const QString role = q.field(1).asString();
        q.close();
        fmErrorDlg = new TfmErrorDlg();
        TfmErrorDlg::Mode = TfmErrorDlg::ShowMode::Open;
        fmConfig = new TfmConfig();
        fmMain = new TfmMain(nullptr, QStringLiteral("admin"), QString(), userID, role);
        fmAccountsTree = new TfmAccountsTree();
    }

    ~Session()
    {
        delete fmAccountsTree;
        delete fmMain;
        TfmMain::UninstallAppException();
        delete fmConfig;
        delete fmErrorDlg;
        delete dmData;
        dmData = nullptr;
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
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    using ConsoleReporter::ConsoleReporter;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (!r.error_occurred && r.iterations > 0 && r.run_type == Run::RT_Iteration)
                m_times[r.run_name.args] = r.GetAdjustedRealTime();
    }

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
    std::map<std::string, double> m_times;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setLayoutDirection(Qt::RightToLeft);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (!FbLibrary::load()) {
        std::fprintf(stderr, "cannot load the Firebird client library: %s\n", qPrintable(FbLibrary::errorText()));
        return 1;
    }
    benchmark::RegisterBenchmark("AccountsTree/ShowTree", BM_ShowTree)
        ->Arg(1000)
        ->Arg(10000)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
    RatioReporter reporter(isatty(fileno(stdout)) ? benchmark::ConsoleReporter::OO_ColorTabular
                                                  : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    g_session.reset();
    return 0;
}
