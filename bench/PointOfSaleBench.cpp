// The point of sale when the item sold has 1,000 and 100,000 earlier
// movements: adding the item to a bill (its look-up and its expiry lots, as
// Enter in the product field does) and a sale of five items end to end (five
// products typed, F2 and the payment stored with its entry, the screen
// prepared for the next bill). Both should cost the same however many
// movements the item has had: the screen reads the levels the database keeps
// per unit, store and expiry date.
//
// Each size is built once into a database file that later runs reuse
// (zelkaf-bench-pos-1k-v1.fdb and -100k-, in ZELKAF_BENCH_DIR, default /tmp):
// the measured item sold by the piece from lots of fifty movements, a supply
// of 49 pieces each sold one by one until the lot is gone, and three lots
// that still hold stock; four other items with a few movements each; the
// cash, sales and tax accounts. Both databases stay attached, so that the
// interleaved repetitions run warm on either.
//
// After the table the program prints the medians and, for each measure, the
// time at 100,000 movements over the time at 1,000 (goal 2).

#include "BenchWindows.h"
#include "Prompts.h"
#include "Schema.h"
#include "TdmStock.h"
#include "TfmSales.h"

#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr int Store = 1;
constexpr int CashAccount = 1;
constexpr int SalesAccount = 2;
constexpr int TaxAccount = 3;
constexpr int LotMovements = 50;
constexpr int OtherItems = 4;
const QString MeasuredCode = QStringLiteral("M-1");

QString databasePath(int Movements)
{
    return bench::benchFile(QStringLiteral("zelkaf-bench-pos-%1-v1.fdb")
                                .arg(Movements >= 1000 ? QStringLiteral("%1k").arg(Movements / 1000)
                                                       : QString::number(Movements)));
}

void buildStock(const QString& path, int Movements)
{
    bench::DatabaseBuild build(path, QStringLiteral("%1 movements of the item").arg(Movements));
    FbConnection& c = build.c;
    for (const auto& [id, name] : {std::pair{CashAccount, "الصندوق"}, std::pair{SalesAccount, "المبيعات"},
                                   std::pair{TaxAccount, "الضريبة"}}) {
        FbQuery a(&c);
        a.setSql(QStringLiteral("insert into Accounts (AccountID, ParentAccountID, AccountName, Code, AccountType, "
                                "Enabled) values (:ID, 0, :Name, :Code, 1, 1)"));
        a.setParam(QStringLiteral("ID"), id);
        a.setParam(QStringLiteral("Name"), QString::fromUtf8(name));
        a.setParam(QStringLiteral("Code"), QString::number(10 + id));
        a.execSql();
    }
    bench::exec(c, QStringLiteral("insert into Stocks (StockID, StockName, DebitAccID, CreditAccID) values (1, 'المعرض', "
                            "null, 2)"));
    // Item 1 is the measured one (unit 1); items 2 to 5 the others (units 2 to 5).
    FbQuery item(&c);
    item.setSql(QStringLiteral("insert into Items (ItemID, ItemCode, ItemName, HasExpiary, DefaultExpiaryDays) "
                               "values (:ID, :Code, :Name, :Expiry, 30)"));
    FbQuery unit(&c);
    unit.setSql(QStringLiteral("insert into SubUnits (UnitID, ItemID, UnitName, UnitCount, UnitPrice, SalesPrice) "
                               "values (:ID, :ID, 'حبة', 1, 1, 2.5)"));
    for (int i = 1; i <= OtherItems + 1; ++i) {
        item.setParam(QStringLiteral("ID"), i);
        item.setParam(QStringLiteral("Code"), i == 1 ? MeasuredCode : QStringLiteral("O-%1").arg(i));
        item.setParam(QStringLiteral("Name"), QStringLiteral("صنف %1").arg(i));
        item.setParam(QStringLiteral("Expiry"), i % 2);
        item.execSql();
        unit.setParam(QStringLiteral("ID"), i);
        unit.execSql();
    }

    FbQuery batch(&c);
    batch.setSql(QStringLiteral(
        "insert into StockBatches (BatchID, Title, BatchTime, ActionID, StateID, TotalCost, Payed, StockID, "
        "ExtraParam, UserName, Tax, TaxAccID, EntryID, UserID, GroupID) values (:ID, 'إجراء', :Time, :Action, 1, "
        "0, 0, 1, '', 'admin', 0, 0, 0, 1, 1)"));
    FbQuery row(&c);
    row.setSql(QStringLiteral(
        "insert into StockTrans (TransID, ActionID, TransTime, BatchID, UnitID, ItemsCount, Dir, ItemsTotal, "
        "ExpiaryDate) values (:ID, :Action, :Time, :Batch, :Unit, :Count, :Dir, :Total, :Expiry)"));
    int batchID = 0;
    auto move = [&](int Action, int Unit, double Count, const QDate& Expiry) {
        const QDateTime time = QDateTime(QDate(2020, 1, 1), QTime(8, 0)).addSecs(qint64(++batchID) * 600);
        batch.setParam(QStringLiteral("ID"), batchID);
        batch.setParam(QStringLiteral("Time"), time);
        batch.setParam(QStringLiteral("Action"), Action);
        batch.execSql();
        row.setParam(QStringLiteral("ID"), batchID);
        row.setParam(QStringLiteral("Action"), Action);
        row.setParam(QStringLiteral("Time"), time);
        row.setParam(QStringLiteral("Batch"), batchID);
        row.setParam(QStringLiteral("Unit"), Unit);
        row.setParam(QStringLiteral("Count"), Count);
        row.setParam(QStringLiteral("Dir"), TdmStock::Direction(Action));
        row.setParam(QStringLiteral("Total"), 2.5 * Count);
        row.setParam(QStringLiteral("Expiry"), Expiry.isValid() ? QVariant(QDateTime(Expiry, QTime(0, 0)))
                                                                : QVariant(QMetaType::fromType<QDateTime>()));
        row.execSql();
    };
    // Lots of fifty movements, each sold out, and three that hold stock.
    const int lots = Movements / LotMovements;
    for (int lot = 0; lot < lots; ++lot) {
        const QDate expiry = QDate(2020, 1, 1).addDays(lot);
        if (lot >= lots - 3) {
            move(StockAction::Supply, 1, 100000, QDate(2030, 1, 1).addMonths(lot - lots + 3));
            for (int m = 1; m < LotMovements; ++m)
                move(StockAction::Sale, 1, 1, QDate(2030, 1, 1).addMonths(lot - lots + 3));
            continue;
        }
        move(StockAction::Supply, 1, LotMovements - 1, expiry);
        for (int m = 1; m < LotMovements; ++m)
            move(StockAction::Sale, 1, 1, expiry);
        // A lot a transaction, as users post them: the kept levels fold
        // what other transactions committed, never the rows of the open one.
        c.transaction()->commit();
    }
    for (int i = 2; i <= OtherItems + 1; ++i) {
        const QDate expiry = i % 2 ? QDate(2031, 1, 1) : QDate();
        move(StockAction::Supply, i, 100000, expiry);
        for (int m = 0; m < 20; ++m)
            move(StockAction::Sale, i, 1, expiry);
    }
    for (const char* generator : {"STOCKBATCHES_BATCHID_GEN", "STOCKTRANS_TRANSID_GEN"})
        bench::exec(c, QStringLiteral("set generator %1 to %2").arg(QLatin1String(generator)).arg(batchID));
    c.transaction()->commit();
    // The rows the triggers added one per movement, folded.
    for (const QString& sql : Schema::stockLevelsRebuildStatements())
        bench::exec(c, sql);
    bench::refreshIndexStatistics(c, "('STOCKTRANS', 'STOCKBATCHES', 'SUBUNITS', 'STOCKLEVELS', 'ITEMS')");
    build.finish("point-of-sale");
}

// Answers every input box with what it offers and every question with yes;
// messages are printed.
class BenchPrompts : public Prompts
{
public:
    void message(QWidget*, const QString& caption, const QString& text, Icon) override
    {
        std::fprintf(stderr, "message: %s %s\n", qPrintable(caption), qPrintable(text));
    }
    bool question(QWidget*, const QString&, const QString&) override { return true; }
    bool inputText(QWidget*, const QString&, const QString&, QString&) override { return true; }
    QString openFile(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString saveFile(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
};

// One database with its data modules, attached for the whole run.
struct Shop
{
    std::unique_ptr<TdmData> data;
    std::unique_ptr<TdmStock> stock;
};

struct Session
{
    std::map<int, Shop> shops;
    std::unique_ptr<Prompts> previousPrompts;

    Session()
    {
        for (int movements : {1000, 100000}) {
            const QString path = bench::builtOnce(databasePath(movements), [movements](const QString& Path) {
                buildStock(Path, movements);
            });
            Shop& shop = shops[movements];
            dmData = nullptr;
            bench::openDataModule(path);
            shop.data.reset(dmData);
            shop.stock = std::make_unique<TdmStock>(dmData->IBConnection1, dmData->SQLTransaction1);
        }
        use(1000);
        QString role;
        const int userID = bench::adminUser(role);
        dmData->Commit();
        bench::openWindows(userID, role);
        fmMain->PricedStock = true;
        fmMain->SalesStockID = Store;
        fmMain->CashAccountID = CashAccount;
        fmMain->SalesAccountID = SalesAccount;
        fmMain->TaxRate = 16;
        fmMain->TaxAccountID = TaxAccount;
        fmMain->AutoPrintBill = false;
        fmMain->UserInfo.CashAccID = -1;
        fmConfig->AutoDisplayBill = false;
        fmMain->Precision = QStringLiteral("2");
        SetAmountPrecision(QStringLiteral("2"));
        previousPrompts = Prompts::install(std::make_unique<BenchPrompts>());
    }

    ~Session()
    {
        Prompts::install(std::move(previousPrompts));
        dmStock = nullptr;
        for (auto& [movements, shop] : shops) {
            shop.stock.reset();
            if (shop.data.get() == dmData)
                shop.data.release();   // closeWindows deletes it
        }
        bench::closeWindows();
        shops.clear();
    }

    // The shared data modules point at the database of that size.
    void use(int Movements)
    {
        Shop& shop = shops.at(Movements);
        dmData = shop.data.get();
        dmStock = shop.stock.get();
    }
};

bench::SessionHolder<Session> g_session;

// The session, its data modules on the database of that size; false (the
// run skipped) when it cannot be made.
bool startSession(benchmark::State& state, int Movements)
{
    Session* session = g_session.open(state);
    if (session)
        session->use(Movements);
    return session;
}

void typeProduct(TfmSales& Screen, const QString& Code)
{
    Screen.edItemCode->setText(Code);
    Screen.bbAddProductClick();
}

// Enter in the product field with the measured item's code.
void BM_AddItem(benchmark::State& state)
{
    const int movements = int(state.range(0));
    if (!startSession(state, movements))
        return;
    auto screen = std::make_unique<TfmSales>(nullptr, 1, Store);
    screen->Init(false);
    typeProduct(*screen, MeasuredCode);   // warm
    for (auto _ : state) {
        typeProduct(*screen, MeasuredCode);
        if (screen->RowCount() != 2 || screen->ExpiryOf(1) != QDate(2030, 1, 1)) {
            state.SkipWithError("the item or its lot was not added");
            return;
        }
    }
    screen->Init(false);
}

// Five products typed and paid with F2, the screen ready for the next bill.
void BM_SaleOfFive(benchmark::State& state)
{
    const int movements = int(state.range(0));
    if (!startSession(state, movements))
        return;
    auto screen = std::make_unique<TfmSales>(nullptr, 1, Store);
    screen->Init(false);
    const QStringList codes{MeasuredCode, QStringLiteral("O-2"), QStringLiteral("O-3"), QStringLiteral("O-4"),
                            QStringLiteral("O-5")};
    auto sell = [&] {
        const int before = screen->BatchID;
        for (const QString& code : codes)
            typeProduct(*screen, code);
        screen->bbPaymentClick();
        return screen->BatchID != before && screen->RowCount() == 1;
    };
    if (!sell()) {   // warm
        state.SkipWithError("the sale was not stored");
        return;
    }
    for (auto _ : state) {
        if (!sell()) {
            state.SkipWithError("the sale was not stored");
            return;
        }
    }
}

class GrowthReporter : public bench::TableReporter
{
public:
    void printFigures() override
    {
        std::printf("\n%-28s %14s %14s %8s\n", "", "1k movements", "100k movements", "ratio");
        for (const char* name : {"PointOfSale/AddItem", "PointOfSale/SaleOfFive"}) {
            const double small = medianTime(std::string(name) + "/1000");
            const double large = medianTime(std::string(name) + "/100000");
            if (small <= 0 || large <= 0)
                continue;
            std::printf("%-28s %11.3f ms %11.3f ms", name, small / 1000, large / 1000);
            bench::printRatio(large / small, 2);
        }
    }

private:
    void keep(const Run& r) override
    {
        times[r.run_name.function_name + "/" + r.run_name.args].push_back(r.GetAdjustedRealTime());
    }
    double medianTime(const std::string& name) const
    {
        const auto it = times.find(name);
        return it == times.end() ? 0 : bench::median(it->second);
    }
    std::map<std::string, std::vector<double>> times;
};

} // namespace

int main(int argc, char** argv)
{
    return bench::runWithWindows<GrowthReporter>(argc, argv, g_session, [] {
        using Run = void (*)(benchmark::State&);
        for (auto [name, run] : {std::pair<const char*, Run>{"PointOfSale/AddItem", BM_AddItem},
                                 std::pair<const char*, Run>{"PointOfSale/SaleOfFive", BM_SaleOfFive}})
            benchmark::RegisterBenchmark(name, run)
                ->Arg(1000)
                ->Arg(100000)
                ->Iterations(20)
                ->Unit(benchmark::kMicrosecond)
                ->UseRealTime();
    });
}
