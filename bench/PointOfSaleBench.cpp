// The point of sale as a shop meets it, on a database of 1,000 and of
// 100,000 earlier movements:
//
// - AddItem: the measured item's code typed in the product field and Enter
//   (its look-up, its level and its expiry lots, the row added), and
//   SaleOfFive: five products typed, F2 and the payment stored with its
//   entry, the screen prepared for the next bill. Both should cost the same
//   at 100,000 movements as at 1,000 (goal 2).
// - Day: a day of 5,000 five-item bills through the sales screen on the
//   100,000-movement database while two other users keep a stock window and
//   the journal open (each its own connection and data module, as the login
//   makes them, in this process since the embedded engine lets one process
//   open the file; the window opened and read as the program does it, so
//   that it keeps its snapshot all day). The last 500 bills should cost at most 1.25 times the
//   first 500; and then, bill by bill in turn, a cashier who has sold
//   nothing yet opens the screen and sells, against the day's cashier doing
//   the same: the same cost (goal 1.15).
// - ActionLines: one supply of 8,000 lines of one unit, recorded and
//   committed through the stock data module as the entry window records it,
//   against ten supplies of 800 lines made around it (five before, five
//   after, so that both meet the machine as it is at that time): linear
//   (goal 10 for ten times the lines).
//
// Each size is built once into a database file that later runs reuse
// (zelkaf-bench-pos-1k-v5.fdb and -100k-, in ZELKAF_BENCH_DIR, default
// /tmp) and copied for each run, so every run starts from the same stock:
// five stores; 20 or 2,000 items, one in two with expiry dates and each of
// those with three live lots in the point of sale's store, one in ten with a
// box of 12 as well; the measured item sold by the piece from lots that are
// supplied and sold out one piece at a time (half the movements), with three
// live lots; every item supplied to every store; the rest in five-line bills
// of four cashiers, each bill a transaction carrying its cashier, and forty
// cashiers who have sold nothing. The levels are kept by the database as the
// movements are written, as in a shop, never made afresh. The journal holds
// 2,000 entries for the journal window to show.

#include "BenchWindows.h"

#include "AppPaths.h"
#include "IniFile.h"
#include "PostingOptions.h"
#include "Prompts.h"
#include "TdmStock.h"
#include "TfmSales.h"
#include "TfmStockMod.h"
#include "TfmTransactions.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int Store = 1;
constexpr int Stores = 5;
constexpr int CashAccount = 1;
constexpr int SalesAccount = 2;
constexpr int TaxAccount = 3;
constexpr int PurchasesAccount = 4;
constexpr int LotMovements = 50;
// The cashiers of the bills before the day; the day's cashier is the first.
constexpr int Sellers[] = {101, 102, 103, 104};
constexpr int FirstNewCashier = 201;
constexpr int NewCashiers = 40;
constexpr int DayBills = 5000;
constexpr int Slice = 500;
constexpr int PopularItems = 200;
constexpr int JournalEntries = 2000;
const QString MeasuredCode = QStringLiteral("M-1");

int itemsOf(int Movements)
{
    return std::max(20, Movements / 50);
}

QString itemCode(int ItemID)
{
    return ItemID == 1 ? MeasuredCode : QStringLiteral("I-%1").arg(ItemID, 4, 10, QLatin1Char('0'));
}

bool hasExpiry(int ItemID)
{
    return ItemID % 2 == 1;
}

QString templatePath(int Movements)
{
    return bench::benchFile(QStringLiteral("zelkaf-bench-pos-%1-v5.fdb")
                                .arg(Movements >= 1000 ? QStringLiteral("%1k").arg(Movements / 1000)
                                                       : QString::number(Movements)));
}

// A small deterministic sequence, the same on every run.
struct Sequence {
    quint32 state = 12345;
    int next(int Bound)
    {
        state = state * 1103515245u + 12345u;
        return int((state >> 8) % quint32(Bound));
    }
};

void buildShop(const QString& path, int Movements)
{
    bench::DatabaseBuild build(path, QStringLiteral("a shop of %1 movements").arg(Movements));
    FbConnection& c = build.c;
    const int items = itemsOf(Movements);
    for (const auto& [id, name] : {std::pair{CashAccount, "الصندوق"}, std::pair{SalesAccount, "المبيعات"},
                                   std::pair{TaxAccount, "الضريبة"}, std::pair{PurchasesAccount, "المشتريات"}}) {
        FbQuery a(&c);
        a.setSql(QStringLiteral("insert into Accounts (AccountID, ParentAccountID, AccountName, Code, AccountType, "
                                "Enabled) values (:ID, 0, :Name, :Code, 1, 1)"));
        a.setParam(QStringLiteral("ID"), id);
        a.setParam(QStringLiteral("Name"), QString::fromUtf8(name));
        a.setParam(QStringLiteral("Code"), QString::number(10 + id));
        a.execSql();
    }
    bench::insertOrganisation(c);
    for (int s = 1; s <= Stores; ++s)
        bench::exec(c, QStringLiteral("insert into Stocks (StockID, StockName, DebitAccID, CreditAccID) "
                                      "values (%1, 'مخزن %1', %2, %3)")
                           .arg(s)
                           .arg(PurchasesAccount)
                           .arg(SalesAccount));
    QList<int> cashiers(std::begin(Sellers), std::end(Sellers));
    for (int i = 0; i < NewCashiers; ++i)
        cashiers << FirstNewCashier + i;
    for (int id : cashiers) {
        bench::exec(c, QStringLiteral("insert into Users (UserID, Login, FullName, Role) "
                                      "select %1, 'cashier%1', 'Cashier %1', Role from Users where Login = 'admin'")
                           .arg(id));
        bench::exec(c, QStringLiteral("insert into UserGroups (UserID, GroupID) values (%1, 1)").arg(id));
    }

    // Items and their units: unit n of item n by the piece; a box of 12 of
    // one item in ten as unit items + n.
    FbQuery item(&c);
    item.setSql(QStringLiteral("insert into Items (ItemID, ItemCode, ItemName, HasExpiary, DefaultExpiaryDays) "
                               "values (:ID, :Code, :Name, :Expiry, 30)"));
    FbQuery unit(&c);
    unit.setSql(QStringLiteral("insert into SubUnits (UnitID, ItemID, UnitName, UnitCount, UnitPrice, SalesPrice) "
                               "values (:Unit, :Item, :Name, :Count, :Price, :Sales)"));
    auto addUnit = [&](int Unit, int Item, const QString& Name, int Count) {
        unit.setParam(QStringLiteral("Unit"), Unit);
        unit.setParam(QStringLiteral("Item"), Item);
        unit.setParam(QStringLiteral("Name"), Name);
        unit.setParam(QStringLiteral("Count"), Count);
        unit.setParam(QStringLiteral("Price"), 1.0 * Count);
        unit.setParam(QStringLiteral("Sales"), 2.5 * Count);
        unit.execSql();
    };
    for (int i = 1; i <= items; ++i) {
        item.setParam(QStringLiteral("ID"), i);
        item.setParam(QStringLiteral("Code"), itemCode(i));
        item.setParam(QStringLiteral("Name"), QStringLiteral("صنف %1").arg(i));
        item.setParam(QStringLiteral("Expiry"), hasExpiry(i) ? 1 : 0);
        item.execSql();
        addUnit(i, i, QStringLiteral("حبة"), 1);
        if (i % 10 == 0)
            addUnit(items + i, i, QStringLiteral("كرتونة"), 12);
    }
    for (const char* generator : {"Items_ItemID_Gen", "SUBUNITS_UNITID_GEN"})
        bench::exec(c, QStringLiteral("set generator %1 to %2").arg(QLatin1String(generator)).arg(2 * items));
    c.transaction()->commit();

    // The movements, an action a transaction as users record them; the
    // level triggers keep the levels as they go.
    FbQuery batch(&c);
    batch.setSql(QStringLiteral(
        "insert into StockBatches (BatchID, Title, BatchTime, ActionID, StateID, TotalCost, Payed, StockID, "
        "ExtraParam, UserName, Tax, TaxAccID, EntryID, UserID, GroupID, BillID) values (:ID, 'إجراء', :Time, "
        ":Action, 1, 0, 0, :Store, '', 'admin', 0, null, 0, :User, 1, :Bill)"));
    FbQuery row(&c);
    row.setSql(QStringLiteral(
        "insert into StockTrans (TransID, ActionID, TransTime, BatchID, UnitID, ItemsCount, Dir, ItemsTotal, "
        "ExpiaryDate) values (0, :Action, :Time, :Batch, :Unit, :Count, :Dir, :Total, :Expiry)"));
    int batchID = 0;
    int billID = 0;
    int moved = 0;
    QDateTime time;
    struct Line {
        int unit;
        double count;
        QDate expiry;
    };
    auto act = [&](int Action, int Stock, int User, const QList<Line>& Lines) {
        time = QDateTime(QDate(2020, 1, 1), QTime(8, 0)).addSecs(qint64(++batchID) * 300);
        batch.setParam(QStringLiteral("ID"), batchID);
        batch.setParam(QStringLiteral("Time"), time);
        batch.setParam(QStringLiteral("Action"), Action);
        batch.setParam(QStringLiteral("Store"), Stock);
        batch.setParam(QStringLiteral("User"), User);
        batch.setParam(QStringLiteral("Bill"), Action == StockAction::Sale ? QVariant(++billID)
                                                                         : QVariant(QMetaType::fromType<int>()));
        batch.execSql();
        for (const Line& l : Lines) {
            row.setParam(QStringLiteral("Action"), Action);
            row.setParam(QStringLiteral("Time"), time);
            row.setParam(QStringLiteral("Batch"), batchID);
            row.setParam(QStringLiteral("Unit"), l.unit);
            row.setParam(QStringLiteral("Count"), l.count);
            row.setParam(QStringLiteral("Dir"), TdmStock::Direction(Action));
            row.setParam(QStringLiteral("Total"), 2.5 * l.count);
            row.setParam(QStringLiteral("Expiry"), l.expiry.isValid()
                                                        ? QVariant(QDateTime(l.expiry, QTime(0, 0)))
                                                        : QVariant(QMetaType::fromType<QDateTime>()));
            row.execSql();
            ++moved;
        }
        c.transaction()->commit();
    };
    auto liveLot = [](int Lot) { return QDate(2030, 1, 1).addMonths(Lot); };
    int seller = 0;
    auto nextSeller = [&] { return Sellers[seller++ % std::size(Sellers)]; };

    // Every item in every store: three live lots of the items with expiry
    // dates in the point of sale's store, one lot elsewhere.
    for (int i = 2; i <= items; ++i) {
        for (int s = 1; s <= Stores; ++s) {
            QList<Line> lines;
            if (s == Store && hasExpiry(i)) {
                for (int lot = 0; lot < 3; ++lot)
                    lines << Line{i, 100000, liveLot(lot)};
            } else {
                lines << Line{i, s == Store ? 100000.0 : 1000.0, hasExpiry(i) ? liveLot(0) : QDate()};
            }
            act(StockAction::Supply, s, 1, lines);
        }
    }
    // The measured item: half the movements, in lots sold out one piece at a
    // time, the last three still holding stock.
    const int lots = std::max(4, Movements / 2 / LotMovements);
    for (int lot = 0; lot < lots; ++lot) {
        const bool live = lot >= lots - 3;
        const QDate expiry = live ? liveLot(lot - lots + 3) : QDate(2020, 1, 1).addDays(lot);
        act(StockAction::Supply, Store, 1, {Line{1, live ? 100000.0 : LotMovements - 1.0, expiry}});
        for (int m = 1; m < LotMovements; ++m)
            act(StockAction::Sale, Store, nextSeller(), {Line{1, 1, expiry}});
    }
    // Bills of five lines until the movements are reached.
    Sequence pick;
    while (moved < Movements) {
        QList<Line> lines;
        QList<int> chosen;
        while (lines.size() < 5) {
            const int i = 2 + pick.next(items - 1);
            if (chosen.contains(i))
                continue;
            chosen << i;
            lines << Line{i, double(1 + pick.next(3)), hasExpiry(i) ? liveLot(0) : QDate()};
        }
        act(StockAction::Sale, Store, nextSeller(), lines);
    }
    bench::exec(c, QStringLiteral("set generator STOCKBATCHES_BATCHID_GEN to %1").arg(batchID));
    bench::exec(c, QStringLiteral("set generator BillID_Gen to %1").arg(billID));

    // The journal the journal window opens on.
    c.executeImmediate(QStringLiteral(
        "execute block as "
        "declare e integer = 1; declare t timestamp; "
        "begin "
        "  while (e <= %1) do begin "
        "    t = dateadd(cast(:e as bigint) * 60 minute to timestamp '2024-01-01 00:00:00'); "
        "    insert into TransTitles (EntryID, Title, Num, UserID, TransType, InsertionTime, TransTime, "
        "                             TransValue, GroupID) "
        "    values (:e, 'قيد رقم ' || :e, :e, 101, 1, :t, :t, 10, 1); "
        "    insert into Trans (TransID, EntryID, AccountID, Debit, Credit, Details, UserName, TransTime, "
        "                       TransType, InsertionTime) "
        "    values (0, :e, %2, 10, 0, 'قيد', 'admin', :t, 1, :t); "
        "    insert into Trans (TransID, EntryID, AccountID, Debit, Credit, Details, UserName, TransTime, "
        "                       TransType, InsertionTime) "
        "    values (0, :e, %3, 0, 10, 'قيد', 'admin', :t, 1, :t); "
        "    e = e + 1; "
        "  end "
        "end")
                               .arg(JournalEntries)
                               .arg(CashAccount)
                               .arg(SalesAccount));
    for (const char* generator : {"GenTransNum", "EntryIDGen"})
        bench::exec(c, QStringLiteral("set generator %1 to %2").arg(QLatin1String(generator)).arg(JournalEntries));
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

// A data module of its own on the database at Path, as the program's login
// makes one (not installed as dmData).
std::unique_ptr<TdmData> dataModuleOn(const QString& Path)
{
    TdmData* const shared = dmData;
    auto data = std::make_unique<TdmData>();
    dmData = shared;
    for (FbConnection* c : {data->IBConnection1, data->ibcSuper}) {
        c->setDatabaseName(Path);
        c->setUserName(bench::Owner);
    }
    data->IBConnection1->open();
    bench::printErrors(*data);
    return data;
}

// One database with its data modules.
struct Shop
{
    QString path;
    std::unique_ptr<TdmData> data;
    std::unique_ptr<TdmStock> stock;
};

// Another user's computer with a window open: its own data module and
// connection, the window opened and read as the program does it. The window
// then keeps its snapshot.
struct OtherDesk
{
    std::unique_ptr<TdmData> data;
    std::unique_ptr<TdmStock> stock;
    std::unique_ptr<QWidget> window;

    // The window made, shown and read while the shared data modules are this
    // desk's, then the shared ones given back.
    template <class Open>
    OtherDesk(const QString& Path, Open open)
        : data(dataModuleOn(Path))
        , stock(std::make_unique<TdmStock>(data->IBConnection1, data->SQLTransaction1))
    {
        TdmData* const data0 = dmData;
        TdmStock* const stock0 = dmStock;
        dmData = data.get();
        dmStock = stock.get();
        try {
            window.reset(open());
        } catch (...) {
            dmData = data0;
            dmStock = stock0;
            throw;
        }
        dmData = data0;
        dmStock = stock0;
    }

    bool holdsSnapshot() const { return data->SQLTransaction1->isActive(); }
};

struct Session
{
    QTemporaryDir settings;
    std::unique_ptr<QTemporaryDir> scratch = bench::embeddedScratchDir();
    std::map<int, Shop> shops;
    std::unique_ptr<Prompts> previousPrompts;

    Session()
    {
        AppPaths::setForTest(settings.path(), QStringLiteral("zelkaf"));
        {
            IniFile ini(AppPaths::iniFile());
            ini.setValue(QStringLiteral("settings"), QStringLiteral("stats"), 0);
            ini.save();
        }
        for (int movements : {1000, 100000})
            bench::builtOnce(templatePath(movements),
                             [movements](const QString& Path) { buildShop(Path, movements); });
        for (int movements : {1000, 100000}) {
            Shop& shop = shops[movements];
            shop.path = copyOf(movements);
            shop.data = dataModuleOn(shop.path);
            shop.stock = std::make_unique<TdmStock>(shop.data->IBConnection1, shop.data->SQLTransaction1);
        }
        use(shops.at(1000));
        QString role;
        const int adminID = bench::adminUser(role);
        dmData->Commit();
        bench::openWindows(adminID, role);
        actAs(Sellers[0]);
        fmMain->PricedStock = true;
        fmMain->SalesStockID = Store;
        fmMain->CashAccountID = CashAccount;
        fmMain->SalesAccountID = SalesAccount;
        fmMain->TaxRate = 16;
        fmMain->TaxAccountID = TaxAccount;
        fmMain->AutoPrintBill = false;
        fmMain->EntryIDVisible = true;
        fmConfig->AutoDisplayBill = false;
        fmMain->Precision = QStringLiteral("2");
        SetAmountPrecision(QStringLiteral("2"));
        previousPrompts = Prompts::install(std::make_unique<BenchPrompts>());
    }

    ~Session()
    {
        Prompts::install(std::move(previousPrompts));
        dmStock = nullptr;
        dmData = nullptr;
        bench::closeWindows();   // dmData is null: the shops' modules go below
        shops.clear();
        AppPaths::setForTest(QString());
    }

    // A fresh copy of the stock of that size, in this run's folder.
    QString copyOf(int Movements)
    {
        static int copies = 0;
        const QString path = scratch->filePath(QStringLiteral("pos-%1-%2.fdb").arg(Movements).arg(++copies));
        bench::copyTemplate(templatePath(Movements), path);
        return path;
    }

    static void use(Shop& S)
    {
        dmData = S.data.get();
        dmStock = S.stock.get();
    }

    // The cashier logged in.
    static void actAs(int UserID)
    {
        fmMain->UserID = UserID;
        fmMain->UserInfo.UserID = UserID;
        fmMain->UserInfo.CashAccID = -1;
        CurrentPostingOptions().UserID = UserID;
        CurrentPostingOptions().LoginName = QStringLiteral("cashier%1").arg(UserID);
    }
};

bench::SessionHolder<Session> g_session;

void typeProduct(TfmSales& Screen, const QString& Code)
{
    Screen.edItemCode->setText(Code);
    Screen.bbAddProductClick();
}

// Five products typed and paid with F2, the screen ready for the next bill;
// false when the bill was not stored.
bool sell(TfmSales& Screen, const QStringList& Codes)
{
    const int before = Screen.BatchID;
    for (const QString& code : Codes)
        typeProduct(Screen, code);
    Screen.bbPaymentClick();
    return Screen.BatchID != before && Screen.RowCount() == 1;
}

// Enter in the product field with the measured item's code.
void BM_AddItem(benchmark::State& state)
{
    Session* session = g_session.open(state);
    if (!session)
        return;
    Session::use(session->shops.at(int(state.range(0))));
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

QStringList fiveOf(Sequence& Pick, int Items)
{
    QStringList codes{MeasuredCode};
    while (codes.size() < 5) {
        const QString code = itemCode(2 + Pick.next(std::min(PopularItems, Items - 1)));
        if (!codes.contains(code))
            codes << code;
    }
    return codes;
}

void BM_SaleOfFive(benchmark::State& state)
{
    Session* session = g_session.open(state);
    if (!session)
        return;
    const int movements = int(state.range(0));
    Session::use(session->shops.at(movements));
    auto screen = std::make_unique<TfmSales>(nullptr, 1, Store);
    screen->Init(false);
    Sequence pick;
    if (!sell(*screen, fiveOf(pick, itemsOf(movements)))) {   // warm
        state.SkipWithError("the sale was not stored");
        return;
    }
    for (auto _ : state) {
        if (!sell(*screen, fiveOf(pick, itemsOf(movements)))) {
            state.SkipWithError("the sale was not stored");
            return;
        }
    }
}

// True when every kept level equals the sum of its movements, as a unit of
// work begun now reads them.
bool levelsAsMoved(TdmData& Data)
{
    Data.Commit();
    FbQuery q(Data.IBConnection1, Data.SQLTransaction1);
    q.setSql(QStringLiteral(
        "select count(*) from (select UnitID, StockID, ExpiaryDate from ("
        "select t.UnitID, b.StockID, t.ExpiaryDate, t.ItemsCount * t.Dir as C from StockTrans t "
        "join StockBatches b on b.BatchID = t.BatchID where b.StateID = 1 "
        "union all select UnitID, StockID, ExpiaryDate, -ItemsCount from StockLevels) "
        "group by UnitID, StockID, ExpiaryDate having abs(sum(C)) > 1e-6)"));
    q.open();
    const bool same = q.field(0).asInteger() == 0;
    q.close();
    Data.Commit();
    return same;
}

double msSince(std::chrono::steady_clock::time_point Start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
}

// A day at the till of a fresh copy of the 100,000-movement shop, with the
// stock window and the journal open on two other computers.
void BM_Day(benchmark::State& state)
{
    Session* session = g_session.open(state);
    if (!session)
        return;
    for (auto _ : state) {
        Shop day;
        day.path = session->copyOf(100000);
        day.data = dataModuleOn(day.path);
        day.stock = std::make_unique<TdmStock>(day.data->IBConnection1, day.data->SQLTransaction1);
        OtherDesk stockDesk(day.path, [] {
            auto* w = new TfmStockMod();
            w->resize(1200, 800);
            w->show();
            QApplication::processEvents();
            w->tsStockEnter();
            return w;
        });
        OtherDesk journalDesk(day.path, [] {
            auto* w = new TfmTransactions();
            fmTransactions = w;
            w->show();
            QApplication::processEvents();
            w->bbLastClick();
            return w;
        });
        if (!stockDesk.holdsSnapshot() || !journalDesk.holdsSnapshot()) {
            state.SkipWithError("the other windows hold no snapshot");
            return;
        }
        Session::use(day);
        Session::actAs(Sellers[0]);
        auto screen = std::make_unique<TfmSales>(nullptr, 1, Store);
        screen->Init(false);
        // The engine's cache of the new copy warmed as by a morning's
        // look-ups: every item of the day typed once, the bill then cleared.
        for (int i = 1; i <= PopularItems + 1; ++i) {
            typeProduct(*screen, itemCode(i));
            if (i % 20 == 0)
                screen->Init(false);
        }
        screen->Init(false);

        Sequence pick;
        std::vector<double> bills;
        bills.reserve(DayBills);
        const auto dayStart = std::chrono::steady_clock::now();
        for (int b = 0; b < DayBills; ++b) {
            const QStringList codes = fiveOf(pick, itemsOf(100000));
            const auto start = std::chrono::steady_clock::now();
            if (!sell(*screen, codes)) {
                state.SkipWithError("a bill of the day was not stored");
                return;
            }
            bills.push_back(msSince(start));
        }
        const double dayMs = msSince(dayStart);

        // Cashiers who have sold nothing yet open the screen and sell, in
        // turn with the day's cashier doing the same.
        std::vector<double> newcomer, seller;
        for (int i = 0; i < NewCashiers; ++i) {
            for (int user : {FirstNewCashier + i, Sellers[0]}) {
                Session::actAs(user);
                const QStringList codes = fiveOf(pick, itemsOf(100000));
                const auto start = std::chrono::steady_clock::now();
                auto opened = std::make_unique<TfmSales>(nullptr, 1, Store);
                opened->Init(false);
                if (!sell(*opened, codes)) {
                    state.SkipWithError("a cashier's bill was not stored");
                    return;
                }
                (user == Sellers[0] ? seller : newcomer).push_back(msSince(start));
            }
        }
        Session::actAs(Sellers[0]);
        if (!stockDesk.holdsSnapshot() || !journalDesk.holdsSnapshot()) {
            state.SkipWithError("the other windows let their snapshot go");
            return;
        }
        if (!levelsAsMoved(*day.data)) {
            state.SkipWithError("the kept levels differ from the movements");
            return;
        }
        state.SetIterationTime(dayMs / 1000);
        double first = 0, last = 0;
        for (int b = 0; b < Slice; ++b) {
            first += bills[size_t(b)];
            last += bills[bills.size() - 1 - size_t(b)];
        }
        state.counters["first500_ms_per_bill"] = first / Slice;
        state.counters["last500_ms_per_bill"] = last / Slice;
        state.counters["newcomer_ms"] = bench::median(newcomer);
        state.counters["seller_ms"] = bench::median(seller);
        screen.reset();
        fmTransactions = nullptr;
        Session::use(session->shops.at(1000));
    }
}

// One supply of Lines lines of one unit, recorded and committed; false
// (with the reason in the state) when it was not stored.
bool recordSupply(benchmark::State& state, int Lines)
{
    const QDateTime time(QDate(2026, 3, 1), QTime(10, 0));
    int batch = -1;
    bool stored = dmStock->AddBatch(QStringLiteral("توريد"), time, Store, StockAction::Supply, StockState::Applied,
                                    Lines, 0, -1, -1, 0, 0, 0, QString(), 1, batch);
    for (int l = 0; stored && l < Lines; ++l)
        stored = dmStock->AddStockTrans(StockAction::Supply, batch, 2, QDate(), 1, time, 1);
    if (!stored) {
        dmData->SQLTransaction1->rollbackQuietly();
        state.SkipWithError(qPrintable(dmStock->LastError));
        return false;
    }
    dmData->Commit();
    return true;
}

// An action of 8,000 lines of one unit between five actions of 800 lines
// before it and five after, so that both meet the machine as it is at the
// time: the 8,000 lines against the ten actions of 800.
void BM_ActionLines(benchmark::State& state)
{
    Session* session = g_session.open(state);
    if (!session)
        return;
    Session::use(session->shops.at(100000));
    std::vector<double> small, large;
    for (auto _ : state) {
        double tens = 0;
        for (int half = 0; half < 2; ++half) {
            if (half == 1) {
                const auto start = std::chrono::steady_clock::now();
                if (!recordSupply(state, 8000))
                    return;
                large.push_back(msSince(start));
            }
            for (int i = 0; i < 5; ++i) {
                const auto start = std::chrono::steady_clock::now();
                if (!recordSupply(state, 800))
                    return;
                tens += msSince(start);
            }
        }
        small.push_back(tens / 10);
    }
    if (!levelsAsMoved(*dmData))
        state.SkipWithError("the kept levels differ from the movements");
    state.counters["ms_800_lines"] = bench::median(small);
    state.counters["ms_8000_lines"] = bench::median(large);
    Session::use(session->shops.at(1000));
}

class PointOfSaleReporter : public bench::TableReporter
{
public:
    void printFigures() override
    {
        // By CPU time, which the machine's other work moves less, and by
        // the clock.
        for (const auto* times : {&m_cpuTimes, &m_times}) {
            std::printf("\n%-26s %14s %14s %8s   %s\n", "", "1k movements", "100k movements", "ratio",
                        times == &m_cpuTimes ? "CPU time" : "wall time");
            for (const char* name : {"PointOfSale/AddItem", "PointOfSale/SaleOfFive"}) {
                const double small = median(*times, std::string(name) + "/1000");
                const double large = median(*times, std::string(name) + "/100000");
                if (small <= 0 || large <= 0)
                    continue;
                std::printf("%-26s %11.3f ms %11.3f ms", name, small / 1000, large / 1000);
                bench::printRatio(large / small, 2);
            }
        }
        if (!m_days.empty()) {
            std::vector<double> first, last, ratio, newcomer, seller, newRatio;
            for (const auto& d : m_days) {
                first.push_back(d.at("first500_ms_per_bill"));
                last.push_back(d.at("last500_ms_per_bill"));
                ratio.push_back(d.at("last500_ms_per_bill") / d.at("first500_ms_per_bill"));
                newcomer.push_back(d.at("newcomer_ms"));
                seller.push_back(d.at("seller_ms"));
                newRatio.push_back(d.at("newcomer_ms") / d.at("seller_ms"));
            }
            std::printf("\nA day of %d bills, %zu run(s), medians:\n", DayBills, m_days.size());
            std::printf("%-44s %8.2f ms  last %d: %8.2f ms", "a bill, first 500", bench::median(first), Slice,
                        bench::median(last));
            bench::printRatio(bench::median(ratio), 1.25);
            std::printf("%-44s %8.2f ms  with sales: %6.2f ms", "a cashier without a sale, opening and a bill",
                        bench::median(newcomer), bench::median(seller));
            bench::printRatio(bench::median(newRatio), 1.15);
        }
        if (!m_lines.empty()) {
            std::vector<double> small, large, ratio;
            for (const auto& [s8, s80] : m_lines) {
                small.push_back(s8);
                large.push_back(s80);
                ratio.push_back(s80 / s8);
            }
            std::printf("\none action of one unit, %zu run(s), medians: 800 lines %.1f ms (%.3f ms a line), "
                        "8,000 lines %.1f ms (%.3f ms a line)",
                        m_lines.size(), bench::median(small), bench::median(small) / 800, bench::median(large),
                        bench::median(large) / 8000);
            bench::printRatio(bench::median(ratio), 10);
        }
    }

private:
    void keep(const Run& r) override
    {
        if (r.run_name.function_name == "PointOfSale/ActionLines") {
            m_lines.emplace_back(r.counters.at("ms_800_lines").value, r.counters.at("ms_8000_lines").value);
            return;
        }
        if (r.run_name.function_name == "PointOfSale/Day") {
            std::map<std::string, double> d;
            for (const auto& [name, counter] : r.counters)
                d[name] = counter.value;
            m_days.push_back(d);
            return;
        }
        m_times[r.run_name.function_name + "/" + r.run_name.args].push_back(r.GetAdjustedRealTime());
        m_cpuTimes[r.run_name.function_name + "/" + r.run_name.args].push_back(r.GetAdjustedCPUTime());
    }
    static double median(const std::map<std::string, std::vector<double>>& Times, const std::string& name)
    {
        const auto it = Times.find(name);
        return it == Times.end() ? 0 : bench::median(it->second);
    }
    std::map<std::string, std::vector<double>> m_times;
    std::map<std::string, std::vector<double>> m_cpuTimes;
    std::vector<std::map<std::string, double>> m_days;
    std::vector<std::pair<double, double>> m_lines;   // per run: an action of 800 lines, of 8,000 (ms)
};

} // namespace

int main(int argc, char** argv)
{
    return bench::runWithWindows<PointOfSaleReporter>(argc, argv, g_session, [] {
        using Run = void (*)(benchmark::State&);
        for (auto [name, run] : {std::pair<const char*, Run>{"PointOfSale/AddItem", BM_AddItem},
                                 std::pair<const char*, Run>{"PointOfSale/SaleOfFive", BM_SaleOfFive}})
            benchmark::RegisterBenchmark(name, run)
                ->Arg(1000)
                ->Arg(100000)
                ->Iterations(20)
                ->Unit(benchmark::kMicrosecond)
                ->UseRealTime();
        benchmark::RegisterBenchmark("PointOfSale/Day", BM_Day)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
        benchmark::RegisterBenchmark("PointOfSale/ActionLines", BM_ActionLines)
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    });
}
