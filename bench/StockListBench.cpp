// The stock window's first screen: a search by title that every action
// matches ("عرض" with a text each title contains), from the click until the
// grid shows its rows, at 1,000, 10,000 and 100,000 actions. The first screen
// should not grow with the actions: after the table the program prints the
// median at each size and the ratios 10k / 1k and 100k / 1k (goal: at most
// 2). It prints the newest-first list the window opens with, too
// (tsStockEnter), with the same goal, and a search by an action's number
// that finds that one action (SearchFew), with the same goal.
//
// Each stock is built once into a database file that later runs reuse
// (zelkaf-bench-stocklist-N-v2.fdb in ZELKAF_BENCH_DIR, default /tmp): two
// stores, the cash and a supplier's account, a branch private to the
// administrator's group with an account and one private to another group with
// an account; the actions were recorded by a clerk of the administrator's
// group, every kind but sales, one in fifty on the other group's account (the
// list leaves those out), one in ten on the private branch the administrator
// may see, the rest on the cash and the supplier. The list reads no movement
// rows, so the actions have none.

#include "BenchWindows.h"
#include "TdmStock.h"
#include "TfmStockMod.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QLineEdit>
#include <QTableWidget>

#include <cstdio>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int ClerkID = 900;
constexpr int CashAccount = 11;
constexpr int SupplierAccount = 12;
constexpr int OwnPrivateAccount = 21;     // under a branch private to group 1 (the administrator's)
constexpr int OtherPrivateAccount = 31;   // under a branch private to group 2
const QString SearchText = QStringLiteral("إجراء");

QString databasePath(int actions)
{
    return bench::benchFile(QStringLiteral("zelkaf-bench-stocklist-%1-v2.fdb").arg(actions));
}

void buildStock(const QString& path, int actions)
{
    bench::DatabaseBuild build(path, QStringLiteral("%1 stock actions").arg(actions));
    FbConnection& c = build.c;
    for (const char* sql : {
             "insert into Groups (GroupID, GroupName, EntryAllowed) values (2, 'other', 1)",
             "insert into Users (UserID, Login, FullName, Role) values (900, 'clerk', 'Clerk', 'admin')",
             "insert into UserGroups (UserID, GroupID) values (900, 1)",
             "insert into Accounts (AccountID, ParentAccountID, AccountName, Code, AccountType, Enabled) "
             "values (10, 0, 'Assets', '1', 2, 1)",
             "insert into Accounts (AccountID, ParentAccountID, AccountName, Code, AccountType, Enabled) "
             "values (11, 10, 'Cash', '11', 1, 1)",
             "insert into Accounts (AccountID, ParentAccountID, AccountName, Code, AccountType, Enabled) "
             "values (12, 10, 'Supplier', '12', 1, 1)",
             "insert into Accounts (AccountID, ParentAccountID, AccountName, Code, AccountType, Enabled, IsPrivate, "
             "GroupID) values (20, 0, 'Own private', '2', 2, 1, 1, 1)",
             "insert into Accounts (AccountID, ParentAccountID, AccountName, Code, AccountType, Enabled) "
             "values (21, 20, 'Own hidden', '21', 1, 1)",
             "insert into Accounts (AccountID, ParentAccountID, AccountName, Code, AccountType, Enabled, IsPrivate, "
             "GroupID) values (30, 0, 'Other private', '3', 2, 1, 1, 2)",
             "insert into Accounts (AccountID, ParentAccountID, AccountName, Code, AccountType, Enabled) "
             "values (31, 30, 'Other hidden', '31', 1, 1)",
             "insert into Stocks (StockID, StockName, DebitAccID, CreditAccID) values (1, 'الرئيسي', 12, 11)",
             "insert into Stocks (StockID, StockName, DebitAccID, CreditAccID) values (2, 'الفرع', 12, 11)",
         })
        c.executeImmediate(QString::fromUtf8(sql));

    FbQuery batch(&c);
    batch.setSql(QStringLiteral(
        "insert into StockBatches (BatchID, Title, BatchTime, ActionID, StateID, TotalCost, Payed, StockID, "
        "ExtraParam, UserName, DebitAccID, CreditAccID, Tax, TaxAccID, EntryID, UserID, GroupID) values (:ID, "
        ":Title, :Time, :Action, 1, :Total, :Total, :Store, :Extra, 'SYSDBA', :Debit, :Credit, 0, null, 0, 900, 1)"));
    const QVariant none(QMetaType::fromType<int>());
    for (int b = 1; b <= actions; ++b) {
        // Supplies, returns, withdrawals and transfers in turn.
        const int kinds[] = {StockAction::Supply, StockAction::Return, StockAction::Withdrawal, StockAction::Transfer};
        const int action = kinds[b % 4];
        int debit = SupplierAccount, credit = CashAccount;
        if (b % 50 == 0)
            debit = OtherPrivateAccount;
        else if (b % 10 == 0)
            credit = OwnPrivateAccount;
        const bool transfer = action == StockAction::Transfer;
        batch.setParam(QStringLiteral("ID"), b);
        batch.setParam(QStringLiteral("Title"), QStringLiteral("%1 رقم %2 للمخزن").arg(SearchText).arg(b));
        batch.setParam(QStringLiteral("Time"), QDateTime(QDate(2022, 1, 1), QTime(8, 0)).addSecs(qint64(b) * 300));
        batch.setParam(QStringLiteral("Action"), action);
        batch.setParam(QStringLiteral("Total"), 1.25 * (1 + b % 40));
        batch.setParam(QStringLiteral("Store"), transfer ? 1 : 1 + b % 2);
        batch.setParam(QStringLiteral("Extra"), transfer ? TdmStock::TransferParam(2) : QString());
        batch.setParam(QStringLiteral("Debit"), transfer ? none : QVariant(debit));
        batch.setParam(QStringLiteral("Credit"), transfer ? none : QVariant(credit));
        batch.execSql();
    }
    c.executeImmediate(QStringLiteral("set generator STOCKBATCHES_BATCHID_GEN to %1").arg(actions));
    build.finish("stock");
}

// The stock window over one stock, as after a login of the administrator.
struct Session
{
    TfmStockMod* window = nullptr;

    explicit Session(int actions)
    {
        bench::openAsAdministrator(bench::builtOnce(databasePath(actions), [actions](const QString& path) {
            buildStock(path, actions);
        }));
        fmMain->PricedStock = true;
        dmStock = new TdmStock(dmData->IBConnection1, dmData->SQLTransaction1);
        window = new TfmStockMod();
        window->resize(1200, 800);
        window->show();
        QApplication::processEvents();
    }

    ~Session()
    {
        delete window;
        delete dmStock;
        dmStock = nullptr;
        bench::closeWindows();
    }
};

bench::SessionHolder<Session> g_session;

// The rows the grid shows at the end of a run must be actions the
// administrator may see, newest first, and fill the screen.
bool firstScreenShown(TfmStockMod* window, int actions)
{
    QTableWidget* grid = window->DBGrid2;
    if (grid->rowCount() < 20)
        return false;
    int previous = actions + 1;
    for (int r = 0; r < 20; ++r) {
        const int id = grid->item(r, TfmStockMod::ColBatchID)->text().toInt();
        if (id >= previous || id % 50 == 0)
            return false;
        previous = id;
    }
    return true;
}

void run(benchmark::State& state, const std::function<void(TfmStockMod*)>& show,
         const std::function<bool(TfmStockMod*, int)>& shown = firstScreenShown)
{
    const int actions = int(state.range(0));
    Session* session = g_session.open(state, actions);
    if (!session)
        return;
    TfmStockMod* window = session->window;
    for (auto _ : state) {
        show(window);
        QApplication::processEvents();
    }
    if (!shown(window, actions))
        state.SkipWithError("the grid does not show the newest actions the user may see");
    state.counters["rows_in_grid"] = window->DBGrid2->rowCount();
}

// "عرض" with a text that every title holds.
void BM_Search(benchmark::State& state)
{
    run(state, [](TfmStockMod* w) {
        w->edBatchID->clear();
        w->edBatchDetail->setText(SearchText);
        w->bbSearchBatchClick();
    });
}

// "عرض" with the number of one action the user may see: that action alone.
void BM_SearchFew(benchmark::State& state)
{
    run(
        state,
        [](TfmStockMod* w) {
            w->edBatchDetail->clear();
            w->edBatchID->setText(QStringLiteral("123"));
            w->bbSearchBatchClick();
        },
        [](TfmStockMod* w, int) {
            return w->DBGrid2->rowCount() == 1
                   && w->DBGrid2->item(0, TfmStockMod::ColBatchID)->text() == QStringLiteral("123");
        });
}

// The list the window opens with: the newest actions.
void BM_Open(benchmark::State& state)
{
    run(state, [](TfmStockMod* w) { w->tsStockEnter(); });
}

// The table, then per case the medians by size and the ratios to the
// smallest size (goal: at most 2).
class RatioReporter : public bench::TableReporter
{
public:
    void printFigures() override
    {
        for (const auto& [name, bySize] : m_times) {
            std::printf("\n%s\n%10s %12s\n", name.c_str(), "actions", "ms");
            for (const auto& [size, times] : bySize)
                std::printf("%10d %12.2f\n", size, bench::median(times));
            const auto smallest = bySize.begin();
            for (auto it = std::next(smallest); it != bySize.end(); ++it) {
                std::printf("at %d / at %d:", it->first, smallest->first);
                bench::printRatio(bench::median(it->second) / bench::median(smallest->second), 2.0);
            }
        }
    }

private:
    void keep(const Run& r) override
    {
        m_times[r.run_name.function_name][std::stoi(r.run_name.args)].push_back(r.GetAdjustedRealTime());
    }

    std::map<std::string, std::map<int, std::vector<double>>> m_times;   // ms, one per repetition
};

} // namespace

int main(int argc, char** argv)
{
    return bench::runWithWindows<RatioReporter>(argc, argv, g_session, [] {
        for (auto* b : {benchmark::RegisterBenchmark("StockList/Search", BM_Search),
                        benchmark::RegisterBenchmark("StockList/SearchFew", BM_SearchFew),
                        benchmark::RegisterBenchmark("StockList/Open", BM_Open)}) {
            b->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
        }
    });
}
