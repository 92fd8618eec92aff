// The windows and reports that decide per row who may see an account, with a
// chart of 2,000 accounts and one of 50,000 (30,000 of them under a branch
// private to one group), the rest of the data the same: the cheques window
// (opening it, the newest 50, a search every cheque matches and one that
// matches few), the stock list's first screen and a search that matches few,
// the journal's first screen, the entries report of a month and the ledger
// statement of one account over a year, each as a member of the private
// branch's group and as a user outside it. None of them should grow with the
// chart: after the table the program prints each measure's median at 50,000
// accounts over its median at 2,000, per user (goal: at most 2). After each
// measure it checks, untimed, that the outsider was shown nothing of the
// private branch and the member some of it.
//
// Each database is built once into a file that later runs reuse
// (zelkaf-bench-chart-N-v2.fdb in ZELKAF_BENCH_DIR, default /tmp), the way
// years of use leave a chart: the accounts were opened one after another
// under three public branches and the private one in turn (three in five
// under the private one), so each branch's numbers lie among the others';
// the smaller chart is the first 2,000 accounts of the larger. The data
// names only accounts of the first thousand opened: 20,000 cheques of the
// administrators' group on 800 clients (one in three private), four of them
// "نادر"; 10,000 stock actions on 400 suppliers (one in three private), four
// of them "نادر"; 20,000 two-line entries over 2023 and 2024, half of them on
// a private client or supplier.

#include "BenchWindows.h"
#include "ReportPreview.h"
#include "SchemaUpgrade.h"
#include "TdmStock.h"
#include "TfmAccountingMod.h"
#include "TfmChequesMod.h"
#include "TfmGeneralReport.h"
#include "TfmStockMod.h"
#include "TfmTransList.h"
#include "TfmTransactions.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>
#include <QToolButton>

#include <cstdio>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int Charts[] = {2000, 50000};
constexpr int PrivateGroup = 20;
constexpr int OutsiderID = 901;   // in the administrators' group only

// The fixed part of the chart. The private branch hangs under a public top
// branch (Holdings) beside one public account of its own (its till).
constexpr int CashBranch = 1, Clients = 2, Suppliers = 3, Expenses = 4, Revenue = 5, Capital = 6, Private = 7;
constexpr int Holdings = 8;
constexpr int Cash = 11, BankAccount = 12, OutgoingAccount = 13, CollectionAccount = 14, Purchases = 15, Sales = 16;
constexpr int HoldingsTill = 17;
constexpr int FixedAccounts = 15;
// The accounts opened over the years, from this number on; the k-th (from
// 0) under the private branch when k % 5 < 3, else under the clients (3) or
// the suppliers (4).
constexpr int FirstOpened = 1001;
bool openedPrivately(int k) { return k % 5 < 3; }

constexpr int Cheques = 20000;
constexpr int Actions = 10000;
constexpr int Entries = 20000;
const QString Rare = QStringLiteral("نادر");

// The clients the cheques name and the suppliers the actions name: the
// first of each kind opened, one in three of them private.
struct Parties
{
    QList<int> clients;     // 800
    QList<int> suppliers;   // 400
    QSet<int> hidden;       // those under the private branch
};

Parties parties()
{
    Parties p;
    QList<int> open[5];
    for (int k = 0; k < 1000; ++k)
        open[openedPrivately(k) ? 0 : k % 5].append(FirstOpened + k);
    const QList<int>& privates = open[0];
    int next = 0;
    auto take = [&](QList<int>& into, const QList<int>& publics, int count) {
        int pub = 0;
        for (int i = 0; i < count; ++i) {
            if (i % 3 == 2) {
                into.append(privates.at(next++));
                p.hidden.insert(into.last());
            } else {
                into.append(publics.at(pub++ % publics.size()));
            }
        }
    };
    take(p.clients, open[3], 800);
    take(p.suppliers, open[4], 400);
    return p;
}

// The public client whose ledger statement is measured.
int statementAccount() { return parties().clients.front(); }

QString databasePath(int accounts)
{
    return bench::benchFile(QStringLiteral("zelkaf-bench-chart-%1-v2.fdb").arg(accounts));
}

void buildChart(const QString& path, int accounts)
{
    bench::DatabaseBuild build(path, QStringLiteral("a chart of %1 accounts").arg(accounts));
    FbConnection& c = build.c;
    for (const char* sql : {
             "insert into Groups (GroupID, GroupName, EntryAllowed) values (20, 'الإدارة', 1)",
             "insert into UserGroups (UserID, GroupID) select UserID, 20 from Users where Login = 'admin'",
             "insert into Users (UserID, Login, FullName, Role) select 901, 'outsider', 'Outsider', Role from Users "
             "where Login = 'admin'",
             "insert into UserGroups (UserID, GroupID) values (901, 1)",
         })
        c.executeImmediate(QString::fromUtf8(sql));
    FbQuery acc(&c);
    acc.setSql(QStringLiteral("insert into Accounts (AccountID, ParentAccountID, AccountName, Code, AccountType, "
                              "Enabled, IsPrivate, GroupID) values (:ID, :Parent, :Name, :Code, :Type, 1, :Private, "
                              ":Group)"));
    const QVariant none(QMetaType::fromType<int>());
    auto add = [&](int id, int parent, const QString& name, const QString& code, int type, bool isPrivate = false) {
        acc.setParam(QStringLiteral("ID"), id);
        acc.setParam(QStringLiteral("Parent"), parent);
        acc.setParam(QStringLiteral("Name"), name);
        acc.setParam(QStringLiteral("Code"), code);
        acc.setParam(QStringLiteral("Type"), type);
        acc.setParam(QStringLiteral("Private"), type == 2 ? QVariant(isPrivate ? 1 : 0) : none);
        acc.setParam(QStringLiteral("Group"), isPrivate ? QVariant(PrivateGroup) : (parent == 0 ? QVariant(1) : none));
        acc.execSql();
    };
    add(CashBranch, 0, QStringLiteral("النقد والبنوك"), QStringLiteral("1"), 2);
    add(Clients, 0, QStringLiteral("العملاء"), QStringLiteral("2"), 2);
    add(Suppliers, 0, QStringLiteral("الموردون"), QStringLiteral("3"), 2);
    add(Expenses, 0, QStringLiteral("المصاريف"), QStringLiteral("4"), 2);
    add(Revenue, 0, QStringLiteral("الإيرادات"), QStringLiteral("5"), 2);
    add(Capital, 0, QStringLiteral("رأس المال"), QStringLiteral("6"), 1);
    add(Holdings, 0, QStringLiteral("الشركات التابعة"), QStringLiteral("8"), 2);
    add(Private, Holdings, QStringLiteral("كبار العملاء"), QStringLiteral("7"), 2, true);
    add(Cash, CashBranch, QStringLiteral("الصندوق"), QStringLiteral("11"), 1);
    add(BankAccount, CashBranch, QStringLiteral("البنك"), QStringLiteral("12"), 1);
    add(OutgoingAccount, CashBranch, QStringLiteral("شيكات صادرة"), QStringLiteral("13"), 1);
    add(CollectionAccount, CashBranch, QStringLiteral("شيكات برسم التحصيل"), QStringLiteral("14"), 1);
    add(Purchases, Expenses, QStringLiteral("المشتريات"), QStringLiteral("41"), 1);
    add(Sales, Revenue, QStringLiteral("المبيعات"), QStringLiteral("51"), 1);
    add(HoldingsTill, Holdings, QStringLiteral("صندوق الشركات"), QStringLiteral("81"), 1);
    QElapsedTimer opened;
    opened.start();
    for (int k = 0; k < accounts - FixedAccounts; ++k) {
        const int id = FirstOpened + k;
        if (openedPrivately(k))
            add(id, Private, QStringLiteral("عميل خاص %1").arg(k), QStringLiteral("7-%1").arg(k), 1);
        else if (k % 5 == 3)
            add(id, Clients, QStringLiteral("عميل %1").arg(k), QStringLiteral("2-%1").arg(k), 1);
        else
            add(id, Suppliers, QStringLiteral("مورد %1").arg(k), QStringLiteral("3-%1").arg(k), 1);
    }
    std::fprintf(stderr, "the %d accounts opened over the years were inserted in %.2f s\n", accounts - FixedAccounts,
                 double(opened.nsecsElapsed()) / 1e9);
    bench::exec(c, QStringLiteral("update Config set RecChequesAccID = %1, OrigChequesAccID = %2")
                       .arg(CollectionAccount)
                       .arg(OutgoingAccount));
    bench::exec(c, QStringLiteral("insert into Banks (BankID, BankName, AccountID, OrigAccountID, ReceivedAccountID, "
                                  "AccountNo, BookManagement) values (1, 'البنك العربي', %1, %2, %3, '777', 0)")
                       .arg(BankAccount)
                       .arg(OutgoingAccount)
                       .arg(CollectionAccount));
    bench::exec(c, QStringLiteral("insert into Stocks (StockID, StockName, DebitAccID, CreditAccID) "
                                  "values (1, 'الرئيسي', %1, %2)").arg(Purchases).arg(Sales));

    const Parties p = parties();
    const QDateTime start(QDate(2023, 1, 1), QTime(9, 0));

    FbQuery q(&c);
    q.setSql(QStringLiteral(
        "insert into Cheques (ChequeID, BankID, ChequeNum, AccountNo, Title, DebitAccID, CreditAccID, ChequeValue, "
        "ChequeDate, EntryDate, Direction, StateID, Details, UserName, BankName, UserID, GroupID, UpdatedTime) "
        "values (:ID, 1, :Num, '777', 'مستفيد', :Debit, :Credit, :Value, :Due, :Entry, :Direction, :State, :Details, "
        "'SYSDBA', 'البنك العربي', 1, 1, :Entry)"));
    const int states[] = {1, 2, 2, 2, 3};
    for (int i = 1; i <= Cheques; ++i) {
        const int client = p.clients.at(i % p.clients.size());
        const bool incoming = i % 2 == 0;
        const QDateTime entry = start.addSecs(qint64(i) * 3000);
        q.setParam(QStringLiteral("ID"), i);
        q.setParam(QStringLiteral("Num"), 1000 + i);
        q.setParam(QStringLiteral("Debit"), incoming ? CollectionAccount : client);
        q.setParam(QStringLiteral("Credit"), incoming ? client : OutgoingAccount);
        q.setParam(QStringLiteral("Value"), 100.0 + (i % 977));
        q.setParam(QStringLiteral("Due"), QDateTime(entry.date().addDays(30), QTime(0, 0)));
        q.setParam(QStringLiteral("Entry"), entry);
        q.setParam(QStringLiteral("Direction"), incoming ? 2 : 1);
        q.setParam(QStringLiteral("State"), states[i % 5]);
        q.setParam(QStringLiteral("Details"),
                   i % 5000 == 7 ? QStringLiteral("إيجار %1 %2").arg(Rare).arg(i) : QStringLiteral("إيجار شهر %1").arg(i));
        q.execSql();
    }
    bench::exec(c, QStringLiteral("execute block as begin execute statement 'alter sequence Cheques_ChequeID_Gen "
                                  "restart with ' || (select max(ChequeID) from Cheques); end"));

    q.setSql(QStringLiteral(
        "insert into StockBatches (BatchID, Title, BatchTime, ActionID, StateID, TotalCost, Payed, StockID, "
        "UserName, DebitAccID, CreditAccID, Tax, TaxAccID, EntryID, UserID, GroupID) values (:ID, :Title, :Time, 1, "
        "1, :Total, :Total, 1, 'SYSDBA', :Debit, :Credit, 0, null, 0, 1, 1)"));
    for (int b = 1; b <= Actions; ++b) {
        q.setParam(QStringLiteral("ID"), b);
        q.setParam(QStringLiteral("Title"), b % 2500 == 3 ? QStringLiteral("توريد %1 %2").arg(Rare).arg(b)
                                                          : QStringLiteral("توريد رقم %1").arg(b));
        q.setParam(QStringLiteral("Time"), start.addSecs(qint64(b) * 6000));
        q.setParam(QStringLiteral("Total"), 1.25 * (1 + b % 40));
        q.setParam(QStringLiteral("Debit"), Purchases);
        q.setParam(QStringLiteral("Credit"), p.suppliers.at(b % p.suppliers.size()));
        q.execSql();
    }
    c.executeImmediate(QStringLiteral("set generator STOCKBATCHES_BATCHID_GEN to %1").arg(Actions));

    FbQuery title(&c);
    title.setSql(QStringLiteral(
        "insert into TransTitles (EntryID, Title, Num, UserID, TransType, InsertionTime, TransTime, TransValue, "
        "GroupID) values (:E, :Title, :E, 1, 1, :T, :T, :V, 1)"));
    q.setSql(QStringLiteral("insert into Trans (TransID, TransTime, AccountID, Debit, Credit, EntryID, Details, "
                            "UserName, TransType, InsertionTime) values (:ID, :T, :A, :D, :C, :E, :Title, 'SYSDBA', "
                            "1, :T)"));
    for (int e = 1; e <= Entries; ++e) {
        // A sale to a client, a purchase from a supplier, in turn.
        const bool sale = e % 2 == 1;
        const int party = sale ? p.clients.at((e / 2) % p.clients.size()) : p.suppliers.at((e / 2) % p.suppliers.size());
        const QDateTime t = start.addSecs(qint64(e) * 3150);
        const double value = 10.0 + (e % 997);
        const QString text = QStringLiteral("قيد رقم %1").arg(e);
        title.setParam(QStringLiteral("E"), e);
        title.setParam(QStringLiteral("Title"), text);
        title.setParam(QStringLiteral("T"), t);
        title.setParam(QStringLiteral("V"), value);
        title.execSql();
        // One sale in five is paid into the holdings' till.
        const int revenue = e % 10 == 1 ? HoldingsTill : Sales;
        const struct { int account; double debit, credit; } lines[] = {
            {sale ? party : Purchases, value, 0}, {sale ? revenue : party, 0, value}};
        for (int l = 0; l < 2; ++l) {
            q.setParam(QStringLiteral("ID"), 2 * e + l);
            q.setParam(QStringLiteral("T"), t);
            q.setParam(QStringLiteral("A"), lines[l].account);
            q.setParam(QStringLiteral("D"), lines[l].debit);
            q.setParam(QStringLiteral("C"), lines[l].credit);
            q.setParam(QStringLiteral("E"), e);
            q.setParam(QStringLiteral("Title"), text);
            q.execSql();
        }
    }
    c.executeImmediate(QStringLiteral("set generator EntryIDGen to %1").arg(Entries));
    build.finish("chart");
}

// The program's windows over one chart, as after the login of the member
// (the administrator, who is in the private branch's group) or of the
// outsider.
struct Session
{
    explicit Session(int Key)
        : accounts(Key / 10)
        , outsider(Key % 10 == 1)
    {
        bench::openDataModule(bench::builtOnce(databasePath(accounts), [this](const QString& path) {
            buildChart(path, accounts);
        }));
        QString role;
        int userID = bench::adminUser(role);
        if (outsider)
            userID = OutsiderID;
        dmData->Commit();
        bench::openWindows(userID, role);
        fmMain->Title = QStringLiteral("المؤسسة");
        fmMain->CurrencyUnit = QStringLiteral("JD");
        fmMain->CurrencyName = QStringLiteral("دينار");
        fmMain->Precision = QStringLiteral("2");
        fmMain->EntryIDVisible = true;
        fmMain->OrigChequesAccID = OutgoingAccount;
        fmMain->RecChequesAccID = CollectionAccount;
        SetAmountPrecision(QStringLiteral("2"));
        fmMain->resize(1280, 800);
        fmMain->show();
        dmStock = new TdmStock(dmData->IBConnection1, dmData->SQLTransaction1);
        ReportPreview::SetHookForTest([this](std::shared_ptr<const rpt::LaidOutDocument> d, bool) {
            document = std::move(d);
        });
        hidden = parties().hidden;
    }

    ~Session()
    {
        ReportPreview::SetHookForTest({});
        document.reset();
        delete stock;
        delete journal;
        fmTransactions = nullptr;
        if (TfmChequesMod* w = cheques())
            w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete fmGeneralReport;
        fmGeneralReport = nullptr;
        delete fmTransList;
        fmTransList = nullptr;
        delete dmStock;
        dmStock = nullptr;
        bench::closeWindows();
    }

    TfmChequesMod* cheques() const { return fmMain->findChild<TfmChequesMod*>(); }

    TfmChequesMod* openCheques()
    {
        if (TfmChequesMod* w = cheques())
            w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        fmMain->sbCheques->click();
        QApplication::processEvents();
        return cheques();
    }

    TfmStockMod* stockWindow()
    {
        if (!stock) {
            stock = new TfmStockMod();
            stock->resize(1200, 800);
            stock->show();
            QApplication::processEvents();
        }
        return stock;
    }

    TfmTransactions* journalWindow()
    {
        if (!journal) {
            journal = new TfmTransactions();
            fmTransactions = journal;
        }
        return journal;
    }

    int accounts;
    bool outsider;
    QSet<int> hidden;   // the clients and suppliers under the private branch
    TfmStockMod* stock = nullptr;
    TfmTransactions* journal = nullptr;
    std::shared_ptr<const rpt::LaidOutDocument> document;
};

bench::SessionHolder<Session> g_session;

// How much of the private branch a measure showed: the rows (or lines) on
// its accounts, and all rows shown.
struct Shown
{
    int hidden = 0;
    int rows = 0;
};

// A measure: Act runs once untimed, then per iteration; Check tells what the
// screen or the report shows afterwards. The outsider must see nothing of the
// branch, the member some of it where the measure lists it (Member), and
// both at least Rows rows.
void measure(benchmark::State& state, const std::function<void(Session&)>& Act,
             const std::function<Shown(Session&)>& Check, int Rows, bool Member = true)
{
    const int key = int(state.range(0)) * 10 + int(state.range(1));
    Session* s = g_session.open(state, key);
    if (!s)
        return;
    try {
        Act(*s);
        for (auto _ : state)
            Act(*s);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    const Shown shown = Check(*s);
    if (shown.rows < Rows)
        state.SkipWithError("fewer rows than the screen should show");
    else if (s->outsider && shown.hidden > 0)
        state.SkipWithError("the outsider was shown the private branch");
    else if (!s->outsider && Member && shown.hidden == 0)
        state.SkipWithError("the member was shown nothing of the private branch");
    state.counters["rows"] = shown.rows;
}

// The cheques the grid lists, against the accounts of the private branch.
Shown chequesShown(Session& s)
{
    Shown shown;
    TfmChequesMod* w = s.cheques();
    if (!w)
        return shown;
    const Parties p = parties();
    for (int row = 0; row < w->sgCheques->rowCount(); ++row) {
        const int id = w->sgCheques->item(row, TfmChequesMod::ColID)->text().toInt();
        ++shown.rows;
        if (s.hidden.contains(p.clients.at(id % p.clients.size())))
            ++shown.hidden;
    }
    return shown;
}

Shown stockShown(Session& s)
{
    Shown shown;
    const Parties p = parties();
    QTableWidget* grid = s.stockWindow()->DBGrid2;
    for (int row = 0; row < grid->rowCount(); ++row) {
        const int id = grid->item(row, TfmStockMod::ColBatchID)->text().toInt();
        ++shown.rows;
        if (s.hidden.contains(p.suppliers.at(id % p.suppliers.size())))
            ++shown.hidden;
    }
    return shown;
}

// The lines of the private branch's accounts in a report: their names.
Shown reportShown(Session& s, const QString& AccountItem)
{
    Shown shown;
    if (!s.document)
        return shown;
    for (const rpt::Primitive& p : s.document->ItemsNamed(AccountItem)) {
        ++shown.rows;
        if (p.String.contains(QStringLiteral("عميل خاص")))
            ++shown.hidden;
    }
    return shown;
}

void BM_ChequesOpen(benchmark::State& state)
{
    measure(state, [](Session& s) { s.openCheques(); }, chequesShown, 50);
}

void BM_ChequesNewest50(benchmark::State& state)
{
    measure(
        state,
        [](Session& s) {
            TfmChequesMod* w = s.cheques() ? s.cheques() : s.openCheques();
            w->bbLastCheques->click();
        },
        chequesShown, 50);
}

void search(Session& s, const QString& Text)
{
    TfmChequesMod* w = s.cheques() ? s.cheques() : s.openCheques();
    w->edSearch->setText(Text);
    w->bbGetCheques->click();
}

void BM_ChequesSearch(benchmark::State& state)
{
    measure(state, [](Session& s) { search(s, QStringLiteral("إيجار")); }, chequesShown, 50);
}

void BM_ChequesSearchFew(benchmark::State& state)
{
    // Four cheques hold the word, one of them on a private client.
    measure(state, [](Session& s) { search(s, Rare); }, chequesShown, 3);
}

void BM_StockFirstScreen(benchmark::State& state)
{
    measure(state, [](Session& s) { s.stockWindow()->tsStockEnter(); }, stockShown, 20);
}

void BM_StockSearchFew(benchmark::State& state)
{
    // Four actions hold the word, one of them on a private supplier.
    measure(
        state,
        [](Session& s) {
            TfmStockMod* w = s.stockWindow();
            w->edBatchID->clear();
            w->edBatchDetail->setText(Rare);
            w->bbSearchBatchClick();
        },
        stockShown, 2);
}

void BM_JournalFirstScreen(benchmark::State& state)
{
    // The journal lists the entries of the user's groups that have a line
    // the user may see: here every entry has one on a public account.
    measure(
        state, [](Session& s) { s.journalWindow()->bbLastClick(); },
        [](Session& s) { return Shown{0, s.journalWindow()->StringGrid1->rowCount()}; }, TfmTransactions::PageRows,
        false);
}

// A report of Type over FromDate .. ToDate, with its lines.
TReportProperties reportOf(int Type, const QDate& FromDate, const QDate& ToDate)
{
    TReportProperties p;
    p.Title = QStringLiteral("تقرير");
    p.ReportType = Type;
    p.IncludeDate = true;
    p.IncludeDetails = true;
    p.FromDate = FromDate;
    p.ToDate = ToDate;
    return p;
}

void BM_EntriesReport(benchmark::State& state)
{
    measure(
        state,
        [](Session& s) {
            s.document.reset();
            TReportProperties p = reportOf(3, QDate(2024, 6, 1), QDate(2024, 6, 30));
            p.AllAccounts = true;
            p.IncludeArchive = true;
            TfmAccountingMod::RunReport(QString(), QString(), QString(), p);
        },
        [](Session& s) { return reportShown(s, QStringLiteral("laLineAccount")); }, 100);
}

void BM_LedgerOfOneAccount(benchmark::State& state)
{
    TReportProperties p = reportOf(0, QDate(2024, 1, 1), QDate(2024, 12, 31));
    p.SelectAccounts = true;
    p.ShowBalance = true;
    const QString account = QString::number(statementAccount());
    measure(
        state,
        [&](Session& s) {
            s.document.reset();
            TfmAccountingMod::RunReport(account, QString(), QStringLiteral("[x]"), p);
        },
        [](Session& s) { return reportShown(s, QStringLiteral("RLDBText4")); }, 10, false);
}

// A report of the holdings' top branch chosen in the report dialog, which
// hands it over with every branch below it (the private one too), as the
// dialog's OK makes the lists: for the outsider only the till's lines show,
// however many accounts the private branch holds.
void runOfTopBranch(Session& s, TReportProperties p)
{
    s.document.reset();
    p.SelectAccounts = true;
    QString accounts;
    QString branches;
    dmData->AddReportAccount(Holdings, true, p.ReportType, accounts, branches);
    if (branches.endsWith(QLatin1Char(',')))
        branches.chop(1);
    TfmAccountingMod::RunReport(accounts, branches, QStringLiteral("[x]"), p);
}

void BM_LedgerOfTopBranch(benchmark::State& state)
{
    TReportProperties p = reportOf(0, QDate(2024, 1, 1), QDate(2024, 12, 31));
    p.ShowBalance = true;
    measure(
        state, [&](Session& s) { runOfTopBranch(s, p); },
        [](Session& s) { return reportShown(s, QStringLiteral("RLDBText4")); }, 100);
}

void BM_EntriesOfTopBranch(benchmark::State& state)
{
    const TReportProperties p = reportOf(3, QDate(2024, 6, 1), QDate(2024, 6, 30));
    measure(
        state, [&](Session& s) { runOfTopBranch(s, p); },
        [](Session& s) { return reportShown(s, QStringLiteral("laLineAccount")); }, 20);
}

// Changes of the chart, each undone untimed after every iteration: one
// account added through the data module under the private branch, a thousand
// added by plain statements under it, and the whole private branch (1,193
// accounts at 2,000, 29,993 at 50,000) moved under the clients' branch. The
// chains of everything added or moved are kept in the same unit of work.
void change(benchmark::State& state, const std::function<void(Session&)>& Act)
{
    Session* s = g_session.open(state, int(state.range(0)) * 10 + int(state.range(1)));
    if (!s)
        return;
    try {
        // The chart was built with its own numbers: the data module's next
        // ones lie above them.
        dmData->IBConnection1->executeImmediate(QStringLiteral(
            "execute block as begin if (gen_id(AccountIDGen, 0) < 1000000) then "
            "execute statement 'set generator AccountIDGen to 1000000'; end"));
        dmData->Commit();
        for (auto _ : state) {
            Act(*s);
            state.PauseTiming();
            dmData->SQLTransaction1->rollback();
            state.ResumeTiming();
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

void BM_AddAccount(benchmark::State& state)
{
    change(state, [](Session&) {
        int id = 0;
        if (!dmData->AddAccount(1, QStringLiteral("7-new"), QStringLiteral("عميل جديد"), QString(), Private, 0, false,
                                0, id))
            throw std::runtime_error(dmData->LastError.toStdString());
    });
}

void BM_AddThousandAccounts(benchmark::State& state)
{
    change(state, [](Session&) {
        FbQuery q(dmData->IBConnection1, dmData->SQLTransaction1);
        q.setSql(QStringLiteral("insert into Accounts (AccountID, ParentAccountID, AccountName, Code, AccountType, "
                                "Enabled) values (:ID, :Parent, :Name, :Code, 1, 1)"));
        for (int i = 0; i < 1000; ++i) {
            q.setParam(QStringLiteral("ID"), 900000 + i);
            q.setParam(QStringLiteral("Parent"), Private);
            q.setParam(QStringLiteral("Name"), QStringLiteral("عميل خاص جديد %1").arg(i));
            q.setParam(QStringLiteral("Code"), QStringLiteral("7-n%1").arg(i));
            q.execSql();
        }
    });
}

void BM_MovePrivateBranch(benchmark::State& state)
{
    change(state, [](Session&) {
        if (!dmData->SetAccountParent(Private, Clients))
            throw std::runtime_error(dmData->LastError.toStdString());
    });
}

// The login's check that every account's kept chain is whole: a few index
// reads per account, so it grows with the chart (25 times the accounts).
void BM_ChainsWholeCheck(benchmark::State& state)
{
    change(state, [](Session&) {
        if (!AccountChainsWhole())
            throw std::runtime_error("the chains of the chart are not whole");
    });
}

// The table, then per measure and user the medians at both charts and the
// larger over the smaller (goal: at most 2).
class RatioReporter : public bench::TableReporter
{
public:
    void printFigures() override
    {
        std::printf("\n%-42s %10s %10s   50,000 / 2,000\n", "measure (ms, median)", "2,000", "50,000");
        for (const auto& [name, byChart] : m_times) {
            const double small = bench::medianAt(byChart, 2000);
            const double large = bench::medianAt(byChart, 50000);
            std::printf("%-42s %10.2f %10.2f", name.c_str(), small, large);
            if (small > 0 && large > 0 && name.find("MovePrivateBranch") != std::string::npos)
                std::printf("%8.2f  (the branch is 25 times larger)\n", large / small);
            else if (small > 0 && large > 0 && name.find("ChainsWholeCheck") != std::string::npos)
                std::printf("%8.2f  (reads every account: the chart is 25 times larger)\n", large / small);
            else if (small > 0 && large > 0)
                bench::printRatio(large / small, 2);
            else
                std::printf("\n");
        }
    }

private:
    void keep(const Run& r) override
    {
        // The arguments read "accounts:N/outsider:U".
        const std::string args = r.run_name.args;
        const size_t colon = args.find(':');
        const int chart = colon == std::string::npos ? 0 : std::stoi(args.substr(colon + 1));
        const bool outsider = !args.empty() && args.back() == '1';
        m_times[r.run_name.function_name + (outsider ? " (outsider)" : " (member)")][chart].push_back(
            r.GetAdjustedRealTime());
    }

    std::map<std::string, std::map<int, std::vector<double>>> m_times;
};

} // namespace

int main(int argc, char** argv)
{
    return bench::runWithWindows<RatioReporter>(argc, argv, g_session, [] {
        const std::pair<const char*, void (*)(benchmark::State&)> measures[] = {
            {"ChartSize/ChequesOpen", BM_ChequesOpen},
            {"ChartSize/ChequesNewest50", BM_ChequesNewest50},
            {"ChartSize/ChequesSearch", BM_ChequesSearch},
            {"ChartSize/ChequesSearchFew", BM_ChequesSearchFew},
            {"ChartSize/StockFirstScreen", BM_StockFirstScreen},
            {"ChartSize/StockSearchFew", BM_StockSearchFew},
            {"ChartSize/JournalFirstScreen", BM_JournalFirstScreen},
            {"ChartSize/EntriesReport", BM_EntriesReport},
            {"ChartSize/LedgerOfOneAccount", BM_LedgerOfOneAccount},
            {"ChartSize/LedgerOfTopBranch", BM_LedgerOfTopBranch},
            {"ChartSize/EntriesOfTopBranch", BM_EntriesOfTopBranch},
        };
        // The changes of the chart, as the member.
        const std::pair<const char*, void (*)(benchmark::State&)> changes[] = {
            {"ChartSize/AddAccount", BM_AddAccount},
            {"ChartSize/AddThousandAccounts", BM_AddThousandAccounts},
            {"ChartSize/MovePrivateBranch", BM_MovePrivateBranch},
            {"ChartSize/ChainsWholeCheck", BM_ChainsWholeCheck},
        };
        // One session at a time: every measure of a chart and user, then the next.
        for (int chart : Charts)
            for (int user : {0, 1}) {
                std::vector<std::pair<const char*, void (*)(benchmark::State&)>> all(std::begin(measures),
                                                                                    std::end(measures));
                if (user == 0)
                    all.insert(all.end(), std::begin(changes), std::end(changes));
                for (const auto& [name, fn] : all)
                    benchmark::RegisterBenchmark(name, fn)
                        ->Args({chart, user})
                        ->ArgNames({"accounts", "outsider"})
                        ->Unit(benchmark::kMillisecond)
                        ->UseRealTime()
                        ->MinTime(0.3);
            }
    });
}
