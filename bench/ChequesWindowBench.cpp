// The cheques window at 1,000, 10,000 and 100,000 cheques, driven as a user
// drives it: opening it from the main window's button (its first list, the
// newest 50 waiting cheques), "آخر شيكات" (the newest 50 of every state),
// "شيكات للصرف اليوم" (the waiting cheques) and a search whose text every
// cheque's details hold (its first screen). None of them should grow with
// the number of cheques: after the table the program prints, for each, the
// median at 100,000 over the median at 1,000 (goal 2 at most). A search by
// a cheque's number (SearchFew, one cheque found through its index) is
// measured the same way. Each run checks that the grid shows none of the
// cheques on accounts the administrator may not see.
//
// Each database is built once into a file that later runs reuse
// (zelkaf-bench-cheques-N-v3.fdb in ZELKAF_BENCH_DIR, default /tmp): a chart
// of 200 client accounts beside the bank's three and 100 more under a branch
// private to another group, one bank, and N cheques of the administrator's
// group in every direction, one in five waiting and the others cashed,
// returned, withdrawn or reversed, spread evenly from the oldest to the
// newest, one in ten on a client of the private branch; every cheque's
// details read "إيجار شهر " and a number.

#include "BenchWindows.h"
#include "TfmChequesMod.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int ClientAccounts = 200;
// Account numbers of their own, above those of the database's first chart.
constexpr int Branch = 5000;
constexpr int BankAccount = 5001;
constexpr int OutgoingAccount = 5002;
constexpr int CollectionAccount = 5003;
constexpr int FirstClient = 5010;
// The branch private to group 2, which the administrator is not in, and its
// clients; cheque i names one of them when i % 10 == 5.
constexpr int PrivateBranch = 6000;
constexpr int FirstHiddenClient = 6001;
constexpr int HiddenClients = 100;
bool onHiddenClient(int chequeID) { return chequeID % 10 == 5; }
const QString SearchText = QStringLiteral("إيجار");
// The number of one cheque (1000 + its id) that is on a public account.
const QString FewNumber = QStringLiteral("1234");

QString databasePath(int cheques)
{
    return bench::benchFile(QStringLiteral("zelkaf-bench-cheques-%1-v3.fdb").arg(cheques));
}

void buildCheques(const QString& path, int total)
{
    bench::DatabaseBuild build(path, QStringLiteral("%1 cheques").arg(total));
    FbConnection& c = build.c;
    FbQuery acc(&c);
    acc.setSql(QStringLiteral("insert into Accounts (AccountID, ParentAccountID, AccountName, Code, AccountType, "
                              "Enabled) values (:ID, :Parent, :Name, :Code, :Type, 1)"));
    acc.setParam(QStringLiteral("ID"), Branch);
    acc.setParam(QStringLiteral("Parent"), 0);
    acc.setParam(QStringLiteral("Name"), QStringLiteral("حسابات الشيكات"));
    acc.setParam(QStringLiteral("Code"), QStringLiteral("9"));
    acc.setParam(QStringLiteral("Type"), 2);
    acc.execSql();
    acc.setParam(QStringLiteral("Parent"), Branch);
    acc.setParam(QStringLiteral("Type"), 1);
    auto addAccount = [&acc](int id, const QString& name) {
        acc.setParam(QStringLiteral("ID"), id);
        acc.setParam(QStringLiteral("Name"), name);
        acc.setParam(QStringLiteral("Code"), QStringLiteral("9%1").arg(id));
        acc.execSql();
    };
    addAccount(BankAccount, QStringLiteral("البنك"));
    addAccount(OutgoingAccount, QStringLiteral("شيكات صادرة"));
    addAccount(CollectionAccount, QStringLiteral("شيكات برسم التحصيل"));
    for (int i = 0; i < ClientAccounts; ++i)
        addAccount(FirstClient + i, QStringLiteral("عميل %1").arg(i + 1));
    bench::exec(c, QStringLiteral("insert into Groups (GroupID, GroupName, EntryAllowed) values (2, 'other', 1)"));
    bench::exec(c, QStringLiteral("insert into Accounts (AccountID, ParentAccountID, AccountName, Code, AccountType, "
                                  "Enabled, IsPrivate, GroupID) values (%1, 0, 'عملاء خاصون', '8', 2, 1, 1, 2)")
                       .arg(PrivateBranch));
    acc.setParam(QStringLiteral("Parent"), PrivateBranch);
    for (int i = 0; i < HiddenClients; ++i)
        addAccount(FirstHiddenClient + i, QStringLiteral("عميل خاص %1").arg(i + 1));
    bench::exec(c, QStringLiteral("update Config set RecChequesAccID = %1, OrigChequesAccID = %2")
                .arg(CollectionAccount)
                .arg(OutgoingAccount));
    bench::exec(c, QStringLiteral("insert into Banks (BankID, BankName, AccountID, OrigAccountID, ReceivedAccountID, "
                           "AccountNo, BookManagement) values (1, 'البنك العربي', %1, %2, %3, '777', 0)")
                .arg(BankAccount)
                .arg(OutgoingAccount)
                .arg(CollectionAccount));

    FbQuery q(&c);
    q.setSql(QStringLiteral(
        "insert into Cheques (ChequeID, BankID, ChequeNum, AccountNo, Title, DebitAccID, CreditAccID, ChequeValue, "
        "ChequeDate, EntryDate, Direction, StateID, Details, UserName, BankName, UserID, GroupID, UpdatedTime) "
        "values (:ID, 1, :Num, '777', :Title, :Debit, :Credit, :Value, :Due, :Entry, :Direction, :State, :Details, "
        "'SYSDBA', 'البنك العربي', 1, 1, :Entry)"));
    const QDateTime first(QDate(2015, 1, 1), QTime(9, 0));
    const int states[] = {1, 2, 2, 2, 3, 2, 4, 2, 5, 2};   // one in five waiting
    for (int i = 1; i <= total; ++i) {
        const int direction = i % 3 + 1;
        const int client = onHiddenClient(i) ? FirstHiddenClient + i % HiddenClients : FirstClient + i % ClientAccounts;
        const int state = states[i % 10];
        int debit = client, credit = OutgoingAccount;
        if (direction == 2) {
            debit = state == 1 ? CollectionAccount : BankAccount;
            credit = client;
        } else if (direction == 3) {
            debit = state == 1 ? -1 : client;
            credit = BankAccount;
        } else if (state != 1) {
            credit = BankAccount;
        }
        const QDateTime entry = first.addSecs(qint64(i) * 3600);
        q.setParam(QStringLiteral("ID"), i);
        q.setParam(QStringLiteral("Num"), 1000 + i);
        q.setParam(QStringLiteral("Title"), QStringLiteral("مستفيد %1").arg(i % 500));
        q.setParam(QStringLiteral("Debit"), debit == -1 ? QVariant(QMetaType::fromType<int>()) : QVariant(debit));
        q.setParam(QStringLiteral("Credit"), credit);
        q.setParam(QStringLiteral("Value"), 100.0 + (i % 977));
        q.setParam(QStringLiteral("Due"), QDateTime(entry.date().addDays(30), QTime(0, 0)));
        q.setParam(QStringLiteral("Entry"), entry);
        q.setParam(QStringLiteral("Direction"), direction);
        q.setParam(QStringLiteral("State"), state);
        q.setParam(QStringLiteral("Details"), QStringLiteral("إيجار شهر %1").arg(i));
        q.execSql();
    }
    bench::exec(c, QStringLiteral("execute block as begin "
                           "execute statement 'alter sequence Cheques_ChequeID_Gen restart with ' || "
                           "(select max(ChequeID) from Cheques); end"));
    build.finish("cheques");
}

// The program's windows over one database, as after a login of the
// administrator.
struct Session
{
    explicit Session(int cheques)
    {
        bench::openAsAdministrator(bench::builtOnce(databasePath(cheques), [cheques](const QString& path) {
            buildCheques(path, cheques);
        }));
        fmMain->OrigChequesAccID = OutgoingAccount;
        fmMain->RecChequesAccID = CollectionAccount;
        fmMain->resize(1280, 800);
        fmMain->show();
    }

    ~Session()
    {
        closeWindow();
        bench::closeWindows();
    }

    TfmChequesMod* window() const { return fmMain->findChild<TfmChequesMod*>(); }

    // The main window's cheques button, as the user presses it.
    TfmChequesMod* open()
    {
        fmMain->sbCheques->click();
        QApplication::processEvents();
        return window();
    }

    void closeWindow()
    {
        if (TfmChequesMod* w = window())
            w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

bench::SessionHolder<Session> g_session;

// A measurement on a session's open window: Act runs once untimed (the
// statements prepared, the pages of the engine's cache read), then timed
// per iteration; the grid must show Rows rows at least afterwards, none of
// them on a hidden client.
template <class Act>
void measure(benchmark::State& state, Act act, int Rows = 50)
{
    Session* session = g_session.open(state, int(state.range(0)));
    if (!session)
        return;
    TfmChequesMod* window = session->window() ? session->window() : session->open();
    if (!window) {
        state.SkipWithError("the cheques window did not open");
        return;
    }
    window = act(*session, window, false);
    for (auto _ : state)
        window = act(*session, window, true);
    if (!window || window->sgCheques->rowCount() < Rows) {
        state.SkipWithError("the grid shows fewer cheques than it should");
        return;
    }
    for (int row = 0; row < window->sgCheques->rowCount(); ++row)
        if (onHiddenClient(window->sgCheques->item(row, TfmChequesMod::ColID)->text().toInt())) {
            state.SkipWithError("the grid shows a cheque on an account the administrator may not see");
            return;
        }
}

void BM_Open(benchmark::State& state)
{
    measure(state, [&state](Session& s, TfmChequesMod*, bool timed) {
        if (timed)
            state.PauseTiming();
        s.closeWindow();
        if (timed)
            state.ResumeTiming();
        return s.open();
    });
}

void BM_Newest(benchmark::State& state)
{
    measure(state, [](Session&, TfmChequesMod* w, bool) {
        w->bbLastCheques->click();
        return w;
    });
}

void BM_Waiting(benchmark::State& state)
{
    measure(state, [](Session&, TfmChequesMod* w, bool) {
        w->bbTodayCheques->click();
        return w;
    });
}

void BM_SearchFirstScreen(benchmark::State& state)
{
    measure(state, [](Session&, TfmChequesMod* w, bool) {
        w->edSearch->setText(SearchText);
        w->bbGetCheques->click();
        return w;
    });
}

void BM_SearchFew(benchmark::State& state)
{
    measure(
        state,
        [](Session&, TfmChequesMod* w, bool) {
            w->edSearch->setText(FewNumber);
            w->bbGetCheques->click();
            return w;
        },
        1);
}

// The table, then for each measure the medians at each size and the
// largest over the smallest (goal: at most 2).
class RatioReporter : public bench::TableReporter
{
public:
    void printFigures() override
    {
        std::printf("\n%-22s %12s %12s %12s\n", "measure (ms, median)", "1,000", "10,000", "100,000");
        for (const auto& [name, bySize] : m_times) {
            std::printf("%-22s", name.c_str());
            for (int size : {1000, 10000, 100000}) {
                const auto it = bySize.find(size);
                std::printf(" %12.2f", it == bySize.end() ? 0.0 : bench::median(it->second));
            }
            std::printf("\n");
        }
        std::printf("\n");
        for (const auto& [name, bySize] : m_times) {
            const auto small = bySize.find(1000);
            const auto large = bySize.find(100000);
            if (small == bySize.end() || large == bySize.end())
                continue;
            std::printf("%-22s at 100,000 / at 1,000:", name.c_str());
            bench::printRatio(bench::median(large->second) / bench::median(small->second), 2);
        }
    }

private:
    void keep(const Run& r) override
    {
        std::string name = r.run_name.function_name;
        if (const auto slash = name.find('/'); slash != std::string::npos)
            name = name.substr(slash + 1);
        m_times[name][std::stoi(r.run_name.args)].push_back(r.GetAdjustedRealTime());
    }

    std::map<std::string, std::map<int, std::vector<double>>> m_times;
};

} // namespace

int main(int argc, char** argv)
{
    return bench::runWithWindows<RatioReporter>(argc, argv, g_session, [] {
        const std::pair<const char*, void (*)(benchmark::State&)> measures[] = {
            {"ChequesWindow/Open", BM_Open},
            {"ChequesWindow/Newest50", BM_Newest},
            {"ChequesWindow/Waiting", BM_Waiting},
            {"ChequesWindow/SearchFirstScreen", BM_SearchFirstScreen},
            {"ChequesWindow/SearchFew", BM_SearchFew},
        };
        for (const auto& [name, fn] : measures)
            benchmark::RegisterBenchmark(name, fn)
                ->Arg(1000)
                ->Arg(10000)
                ->Arg(100000)
                ->Iterations(3)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
    });
}
