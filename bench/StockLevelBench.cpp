// The stock level of one item in one store when the item has 1,000 and
// 100,000 movement rows: the stock data module's GetItemStockCount, which
// reads the levels the database keeps per unit, store and expiry date,
// against a bare grouped SUM written by hand over the same movements through
// the Firebird layer, with the statement prepared once. Each is run cold
// first (every iteration on new attachments, so that the engine's page cache
// starts empty; the files stay in the system's cache) and then warm. Each
// attachment of the data module first goes through the login's schema pass,
// outside the time, as every attachment of the program does before a stock
// read. After
// the table the program prints, per size, the medians of both (the time of
// one read) and GetItemStockCount's time over the bare sum's (goal 1.5),
// then GetItemStockCount's CPU time alone, the figure to set beside another
// build's.
//
// The stock is built once per size into a database file that later runs
// reuse (zelkaf-bench-stock-1k-v6.fdb and -100k-, in ZELKAF_BENCH_DIR,
// default /tmp): two stores, the measured item with units of 1, 6 and 12
// pieces and 49 other items, 200 or 20,000 actions of every kind, each with 5
// rows of the measured item and 5 of the others; one action in ten is
// preliminary and one in fifty cancelled.

#include "BenchSupport.h"
#include "SchemaUpgrade.h"
#include "TdmData.h"
#include "TdmStock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr int RowsPerItem = 5;   // 20,000 actions x 5 = 100,000 rows of the measured item
constexpr int OtherItems = 49;
constexpr int MeasuredItem = 1;
constexpr int MeasuredStore = 1;
constexpr int Sizes[] = {1000, 100000};   // rows of the measured item

QString databasePath(int Rows)
{
    return bench::benchFile(QStringLiteral("zelkaf-bench-stock-%1k-v6.fdb").arg(Rows / 1000));
}

void buildStock(const QString& path, int Rows)
{
    const int BatchCount = Rows / RowsPerItem;
    bench::DatabaseBuild build(path, QStringLiteral("%1 stock actions").arg(BatchCount));
    FbConnection& c = build.c;
    FbQuery q(&c);
    for (int store : {1, 2}) {
        q.setSql(QStringLiteral("insert into Stocks (StockID, StockName) values (:ID, :Name)"));
        q.setParam(QStringLiteral("ID"), store);
        q.setParam(QStringLiteral("Name"), QStringLiteral("مخزن %1").arg(store));
        q.execSql();
    }
    // Units 1..3 are the measured item's; item i > 1 has unit i + 2.
    FbQuery item(&c);
    item.setSql(QStringLiteral("insert into Items (ItemID, ItemCode, ItemName, HasExpiary, DefaultExpiaryDays) "
                               "values (:ID, :Code, :Name, 0, 0)"));
    FbQuery unit(&c);
    unit.setSql(QStringLiteral("insert into SubUnits (UnitID, ItemID, UnitName, UnitCount, UnitPrice, SalesPrice) "
                               "values (:ID, :Item, :Name, :Count, 1, 2)"));
    for (int i = 1; i <= OtherItems + 1; ++i) {
        item.setParam(QStringLiteral("ID"), i);
        item.setParam(QStringLiteral("Code"), QStringLiteral("C-%1").arg(i));
        item.setParam(QStringLiteral("Name"), QStringLiteral("صنف %1").arg(i));
        item.execSql();
    }
    const int measuredCounts[] = {1, 6, 12};
    for (int u = 1; u <= 3; ++u) {
        unit.setParam(QStringLiteral("ID"), u);
        unit.setParam(QStringLiteral("Item"), MeasuredItem);
        unit.setParam(QStringLiteral("Name"), QStringLiteral("وحدة %1").arg(u));
        unit.setParam(QStringLiteral("Count"), measuredCounts[u - 1]);
        unit.execSql();
    }
    for (int i = 2; i <= OtherItems + 1; ++i) {
        unit.setParam(QStringLiteral("ID"), i + 2);
        unit.setParam(QStringLiteral("Item"), i);
        unit.setParam(QStringLiteral("Name"), QStringLiteral("حبة"));
        unit.setParam(QStringLiteral("Count"), 1);
        unit.execSql();
    }

    FbQuery batch(&c);
    batch.setSql(QStringLiteral(
        "insert into StockBatches (BatchID, Title, BatchTime, ActionID, StateID, TotalCost, Payed, StockID, "
        "ExtraParam, UserName, Tax, TaxAccID, EntryID, UserID, GroupID) values (:ID, :Title, :Time, :Action, "
        ":State, 0, 0, :Store, '', 'admin', 0, null, 0, 1, 1)"));
    FbQuery row(&c);
    row.setSql(QStringLiteral(
        "insert into StockTrans (TransID, ActionID, TransTime, BatchID, UnitID, ItemsCount, Dir, ItemsTotal) "
        "values (:ID, :Action, :Time, :Batch, :Unit, :Count, :Dir, :Total)"));
    int rowID = 0;
    for (int b = 1; b <= BatchCount; ++b) {
        const int action = 1 + b % 5;
        const int dir = TdmStock::Direction(action);
        const int state = b % 50 == 0 ? 2 : (b % 10 == 0 ? 3 : 1);
        const QDateTime time = QDateTime(QDate(2024, 1, 1), QTime(8, 0)).addSecs(qint64(b) * 600);
        batch.setParam(QStringLiteral("ID"), b);
        batch.setParam(QStringLiteral("Title"), QStringLiteral("إجراء %1").arg(b));
        batch.setParam(QStringLiteral("Time"), time);
        batch.setParam(QStringLiteral("Action"), action);
        batch.setParam(QStringLiteral("State"), state);
        batch.setParam(QStringLiteral("Store"), b % 3 == 0 ? 2 : 1);
        batch.execSql();
        for (int r = 0; r < 2 * RowsPerItem; ++r) {
            const bool measured = r < RowsPerItem;
            row.setParam(QStringLiteral("ID"), ++rowID);
            row.setParam(QStringLiteral("Action"), action);
            row.setParam(QStringLiteral("Time"), time);
            row.setParam(QStringLiteral("Batch"), b);
            row.setParam(QStringLiteral("Unit"), measured ? 1 + r % 3 : 4 + (b + r) % OtherItems);
            row.setParam(QStringLiteral("Count"), double(1 + (b + r) % 7));
            row.setParam(QStringLiteral("Dir"), dir);
            row.setParam(QStringLiteral("Total"), 1.5 * (1 + (b + r) % 7));
            row.execSql();
        }
    }
    // The levels are what the triggers kept as the movements were written.
    build.finish("stock");
}

struct Session : bench::DataAndBare
{
    explicit Session(const QString& Path)
        : DataAndBare(Path)
        , stock(std::make_unique<TdmStock>(dm->IBConnection1, dm->SQLTransaction1))
    {
        dm->onShowMessage = [](const QString& Text) { std::fprintf(stderr, "%s\n", qPrintable(Text)); };
        login();
    }

    // What the program does on an attachment before its first stock read:
    // the login's schema pass, on the data module's attachment.
    void login()
    {
        TdmData* const before = dmData;
        dmData = dm.get();
        RunSchemaUpgrade({});
        dmData = before;
    }

    // New attachments, as a new login makes them, and the login's pass.
    void reattachAndLogin()
    {
        reattach();
        login();
    }

    std::unique_ptr<TdmStock> stock;
};

std::map<int, Session>* g_sessions = nullptr;

std::string caseName(const char* Way, int Rows, bool Cold)
{
    return std::string("StockLevel/") + Way + "/" + std::to_string(Rows / 1000) + "k" + (Cold ? "/Cold" : "/Warm");
}

// The movements summed by hand as the level is defined (count x the unit's
// size x direction over the applied actions of the store), grouped per item,
// the statement prepared once.
std::unique_ptr<FbQuery> bareQuery(Session& S)
{
    auto q = std::make_unique<FbQuery>(S.bare.get());
    q->setSql(QStringLiteral(
        "select u.ItemID, sum(t.ItemsCount * u.UnitCount * t.Dir) from StockTrans t "
        "join SubUnits u on u.UnitID = t.UnitID join StockBatches b on b.BatchID = t.BatchID "
        "where u.ItemID = :ItemID and b.StockID = :StockID and b.StateID = 1 group by u.ItemID"));
    q->setParam(QStringLiteral("ItemID"), MeasuredItem);
    q->setParam(QStringLiteral("StockID"), MeasuredStore);
    q->prepare();
    return q;
}

void BM_GetItemStockCount(benchmark::State& state, int Rows, bool cold)
{
    Session& session = g_sessions->at(Rows);
    int level = 0;
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            session.reattachAndLogin();
            state.ResumeTiming();
        }
        level = session.stock->GetItemStockCount(MeasuredItem, MeasuredStore, false, QDate());
        if (level == -1) {
            state.SkipWithError("GetItemStockCount failed");
            return;
        }
        benchmark::DoNotOptimize(level);
    }
    // Both ways must read the same level.
    auto q = bareQuery(session);
    q->open();
    if (std::nearbyint(q->field(1).asDouble()) != level)
        state.SkipWithError("GetItemStockCount and the bare sum disagree");
    state.counters["level"] = level;
}

void BM_BareSum(benchmark::State& state, int Rows, bool cold)
{
    Session& session = g_sessions->at(Rows);
    state.counters["level"] = bench::timeBareQuery(
        state, cold, [&session] { session.reattach(); }, [&session] { return bareQuery(session); },
        [](FbQuery& q) { return q.field(1).asDouble(); });
}

class RatioReporter : public bench::TimeReporter
{
public:
    void printFigures() override
    {
        // One read, in microseconds, at each size, and the ratio.
        std::printf("\n%-11s %20s %16s %8s\n", "", "GetItemStockCount", "bare SUM", "ratio");
        for (int rows : Sizes) {
            for (bool cold : {true, false}) {
                char label[32];
                std::snprintf(label, sizeof label, "%4dk %-5s", rows / 1000, cold ? "cold" : "warm");
                printRatioRow(label, "%s %17.1f us %13.1f us", caseName("GetItemStockCount", rows, cold),
                              caseName("BareSum", rows, cold), 1.5);
            }
        }
        // GetItemStockCount by CPU time, which the machine's other work moves
        // less: the figure to set beside another build's.
        std::printf("\n%-11s %20s\n", "", "GetItemStockCount, CPU time");
        for (int rows : Sizes) {
            for (bool cold : {true, false}) {
                const auto it = m_cpu.find(caseName("GetItemStockCount", rows, cold));
                if (it != m_cpu.end())
                    std::printf("%4dk %-5s %17.1f us\n", rows / 1000, cold ? "cold" : "warm", bench::median(it->second));
            }
        }
    }

protected:
    void keep(const Run& r) override
    {
        TimeReporter::keep(r);
        m_cpu[r.run_name.function_name].push_back(r.GetAdjustedCPUTime());
    }

private:
    std::map<std::string, std::vector<double>> m_cpu;
};

} // namespace

int main(int argc, char** argv)
{
    const auto app = bench::startWithoutWindows(argc, argv);
    if (!app)
        return 1;

    std::map<int, Session> sessions;
    try {
        for (int rows : Sizes) {
            sessions.try_emplace(rows, bench::builtOnce(databasePath(rows), [rows](const QString& path) {
                buildStock(path, rows);
            }));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cannot prepare the stock: %s\n", e.what());
        return 1;
    }
    g_sessions = &sessions;

    for (int rows : Sizes) {
        for (bool cold : {true, false}) {
            for (auto* b : {benchmark::RegisterBenchmark(caseName("BareSum", rows, cold).c_str(), BM_BareSum, rows, cold),
                            benchmark::RegisterBenchmark(caseName("GetItemStockCount", rows, cold).c_str(),
                                                         BM_GetItemStockCount, rows, cold)}) {
                b->Unit(benchmark::kMicrosecond)->UseRealTime();
                if (cold)
                    b->Iterations(3);
            }
        }
    }
    RatioReporter reporter;
    bench::run(reporter);
    g_sessions = nullptr;
    return 0;
}
