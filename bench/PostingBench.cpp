// Posting journal entries: the whole posting protocol of the data module
// (entry number, two lines, title, entry check, commit) against inserting the
// same rows through the Firebird layer alone, with one commit per entry, on
// the embedded engine.
//
// Each run works on a fresh copy of an empty main database with two accounts
// (and, for the entries on ten accounts, ten more two branches down, their
// branch public or private to a group of the poster's);
// copying and attaching are outside the timed part. One benchmark iteration is
// one entry. Embedded databases go to the temporary folder, or to
// ZELKAF_BENCH_DIR when it is set.

#include "BenchSupport.h"
#include "PostingOptions.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using bench::BankAccount;
using bench::CashAccount;
constexpr int PosterID = 1;
const QString PosterLogin = QStringLiteral("admin");

QString details(int n)
{
    return QStringLiteral("قيد يومية رقم %1 - تحويل من الصندوق إلى حساب المصرف الجاري").arg(n);
}

QString title(int n)
{
    return QStringLiteral("تحويل رقم %1").arg(n);
}

double amount(int n)
{
    return 100.0 + (n % 997) * 1.25;
}

// An empty main database with the two accounts, made once; every run works on
// a fresh copy of it.
class Template
{
public:
    Template()
    {
        if (!m_dir.isValid())
            throw std::runtime_error("cannot make a scratch folder");
        path = m_dir.path() + QStringLiteral("/template.fdb");
        bench::createTwoAccountDatabase(path, bench::Owner);
    }

    QString path;

private:
    QTemporaryDir m_dir;
};

Template* g_template = nullptr;

// The ten accounts of the entries that name ten: two levels of branches down
// from the top of the chart, as a chart's postable accounts usually stand.
constexpr int ChartTop = 100;
constexpr int ChartBranch = 110;
constexpr int FirstOfTen = 111;

// The template with the ten accounts under their branches besides the two,
// made once the first time a benchmark asks for it.
QString tenAccountTemplate()
{
    static const QString path = [] {
        const QString p = g_template->path + QStringLiteral(".ten.fdb");
        bench::copyTemplate(g_template->path, p);
        FbConnection c;
        bench::attach(c, p, bench::Owner, QStringLiteral("masterkey"));
        FbQuery q(&c);
        q.setSql(QStringLiteral("insert into Accounts (AccountID, ParentAccountID, AccountName, Code, AccountType, "
                                "Enabled) values (:AccountID, :Parent, :AccountName, :Code, :AccountType, 1)"));
        auto add = [&q](int id, int parent, int type) {
            q.setParam(QStringLiteral("AccountID"), id);
            q.setParam(QStringLiteral("Parent"), parent);
            q.setParam(QStringLiteral("AccountName"), QStringLiteral("حساب %1").arg(id));
            q.setParam(QStringLiteral("Code"), QString::number(id));
            q.setParam(QStringLiteral("AccountType"), type);
            q.execSql();
        };
        add(ChartTop, 0, 2);
        add(ChartBranch, ChartTop, 2);
        for (int i = 0; i < 10; ++i)
            add(FirstOfTen + i, ChartBranch, 1);
        c.transaction()->commit();
        c.close();
        return p;
    }();
    return path;
}

// The same with the branch above the ten private to a group of the poster's
// (the top branch stays public), as a member posts on it.
constexpr int PrivateGroup = 900;

QString tenPrivateAccountTemplate()
{
    static const QString path = [] {
        const QString p = g_template->path + QStringLiteral(".tenprivate.fdb");
        bench::copyTemplate(tenAccountTemplate(), p);
        FbConnection c;
        bench::attach(c, p, bench::Owner, QStringLiteral("masterkey"));
        bench::exec(c, QStringLiteral("insert into Groups (GroupID, GroupName, EntryAllowed) values (%1, 'Bench', 1)")
                           .arg(PrivateGroup));
        bench::exec(c, QStringLiteral("insert into UserGroups (UserID, GroupID) values (%1, %2)")
                           .arg(PosterID)
                           .arg(PrivateGroup));
        bench::exec(c, QStringLiteral("update Accounts set IsPrivate = 1, GroupID = %1 where AccountID = %2")
                           .arg(PrivateGroup)
                           .arg(ChartBranch));
        c.transaction()->commit();
        c.close();
        return p;
    }();
    return path;
}

class FreshDatabase
{
public:
    explicit FreshDatabase(const QString& From = QString())
    {
        m_dir = bench::embeddedScratchDir();
        if (!m_dir->isValid())
            throw std::runtime_error("cannot make a scratch folder");
        name = m_dir->path() + QStringLiteral("/main.fdb");
        bench::copyTemplate(From.isEmpty() ? g_template->path : From, name);
    }

    void attach(FbConnection* c) const
    {
        bench::attach(*c, name, bench::Owner, QStringLiteral("masterkey"));
    }

    // After a run (outside the timed part): Entries whole entries, each of
    // Lines balanced lines and a title. Empty when so, else what differs.
    std::string verify(int Entries, int Lines = 2) const
    {
        FbConnection c;
        attach(&c);
        FbQuery q(&c);
        q.setSql(QStringLiteral(
            "select count(*), count(distinct EntryID), sum(Debit) - sum(Credit), "
            "(select count(*) from TransTitles) from Trans"));
        q.open();
        std::string err;
        if (q.field(0).asInteger() != Lines * Entries)
            err = "line count";
        else if (q.field(1).asInteger() != Entries)
            err = "entry count";
        else if (std::abs(q.field(2).asDouble()) > 1e-6)
            err = "unbalanced";
        else if (q.field(3).asInteger() != Entries)
            err = "title count";
        q.close();
        c.transaction()->rollback();
        return err.empty() ? err : "stored entries differ: " + err;
    }

    QString name;

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void finish(benchmark::State& state, const FreshDatabase& db, int Lines = 2)
{
    const std::string err = db.verify(int(state.iterations()), Lines);
    if (!err.empty()) {
        state.SkipWithError(err.c_str());
        return;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["entries/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// Where an entry's lines stand: on the cash box and the bank, or each pair
// on two accounts of its own among the ten under their branches, the branch
// public or private to the poster's group.
enum class Lines { OnCashAndBank, OnTenAccounts, OnTenPrivateAccounts };

// The protocol as every module calls it, for entries of Pairs debit lines
// and as many credit lines.
// Pairs debit lines on the accounts From gives and as many credit lines on
// those To gives, of one entry, as the journal's editor posts them: all at
// once where the build posts several lines in one call (AddTransLines),
// else one by one (the build before it). True when all were posted.
template <typename Data, typename FromAccount, typename ToAccount>
bool postLines(Data& dm, int EntryID, int Pairs, const QString& Details, double Value, const QDateTime& Time,
               FromAccount From, ToAccount To)
{
    if constexpr (requires { typename Data::PostingLine; }) {
        QList<typename Data::PostingLine> lines;
        for (int l = 0; l < Pairs; ++l) {
            lines.append({From(l), 1, Details, 0, Value, Time});
            lines.append({To(l), 1, Details, Value, 0, Time});
        }
        return dm.AddTransLines(EntryID, lines);
    } else {
        bool posted = true;
        for (int l = 0; posted && l < Pairs; ++l)
            posted = dm.AddTrans(From(l), EntryID, 1, Details, 0, Value, Time)
                     && dm.AddTrans(To(l), EntryID, 1, Details, Value, 0, Time);
        return posted;
    }
}

void postThroughProtocol(benchmark::State& state, int Pairs, Lines On = Lines::OnCashAndBank)
{
    try {
        const bool ten = On != Lines::OnCashAndBank;
        FreshDatabase db(!ten                                ? QString()
                         : On == Lines::OnTenPrivateAccounts ? tenPrivateAccountTemplate()
                                                             : tenAccountTemplate());
        TdmData dm;
        db.attach(dm.IBConnection1);
        CurrentPostingOptions().LoginName = PosterLogin;
        CurrentPostingOptions().UserID = PosterID;
        int n = 0;
        for (auto _ : state) {
            ++n;
            const double value = amount(n);
            const int entryID = dm.GetNewEntryID();
            const bool posted =
                entryID != -1
                && postLines(
                    dm, entryID, Pairs, details(n), value, QDateTime(),
                    [ten](int l) { return ten ? FirstOfTen + l : CashAccount; },
                    [ten](int l) { return ten ? FirstOfTen + 5 + l : BankAccount; });
            if (!posted || !dm.AddTransTitle(entryID, -1, title(n), 1, 0, Pairs * value, QDateTime(), QString())
                || !dm.CheckEntry(entryID, true)) {
                state.SkipWithError(dm.LastError.toStdString().c_str());
                return;
            }
        }
        dm.IBConnection1->close();
        finish(state, db, 2 * Pairs);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

// One entry of Pairs debit lines on the cash box and as many credit lines on
// the bank, through the protocol, committed; its number, or -1 (LastError).
int postEntry(TdmData& Data, int N, int Pairs, int Num = 0)
{
    const double value = amount(N);
    const int entryID = Data.GetNewEntryID();
    const bool posted = entryID != -1
                        && postLines(
                            Data, entryID, Pairs, details(N), value, QDateTime(), [](int) { return CashAccount; },
                            [](int) { return BankAccount; });
    if (!posted || !Data.AddTransTitle(entryID, -1, title(N), 1, Num, Pairs * value, QDateTime(), QString())
        || !Data.CheckEntry(entryID, true))
        return -1;
    return entryID;
}

// An entry of ten lines changed as the journal's editor posts a change: the
// entry is there, its lines and title deleted, the new ten lines and the
// title under its number written, checked and committed. Each iteration
// changes an entry posted (outside the timed part) just before it.
void BM_ModifyTenLines(benchmark::State& state)
{
    try {
        FreshDatabase db;
        TdmData dm;
        db.attach(dm.IBConnection1);
        CurrentPostingOptions().LoginName = PosterLogin;
        CurrentPostingOptions().UserID = PosterID;
        int n = 0;
        for (auto _ : state) {
            state.PauseTiming();
            ++n;
            const int entryID = postEntry(dm, n, 5, n);
            state.ResumeTiming();
            if (entryID == -1) {
                state.SkipWithError(dm.LastError.toStdString().c_str());
                return;
            }
            const double value = amount(n + 1);
            QDateTime transTime, insertionTime;
            const bool posted = dm.GetEntryTimes(entryID, transTime, insertionTime) && dm.DeleteEntry(entryID)
                                && postLines(
                                    dm, entryID, 5, details(n + 1), value, transTime,
                                    [](int) { return BankAccount; }, [](int) { return CashAccount; });
            if (!posted || !dm.AddTransTitle(entryID, -1, title(n + 1), 1, n, 5 * value, transTime, QString())
                || !dm.CheckEntry(entryID, true)) {
                state.SkipWithError(dm.LastError.toStdString().c_str());
                return;
            }
        }
        dm.IBConnection1->close();
        finish(state, db, 10);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

// An entry of ten lines deleted as the journal deletes it: its lines and
// title, then the commit. Each iteration deletes an entry posted (outside
// the timed part) just before it.
void BM_DeleteTenLines(benchmark::State& state)
{
    try {
        FreshDatabase db;
        TdmData dm;
        db.attach(dm.IBConnection1);
        CurrentPostingOptions().LoginName = PosterLogin;
        CurrentPostingOptions().UserID = PosterID;
        int n = 0;
        for (auto _ : state) {
            state.PauseTiming();
            ++n;
            const int entryID = postEntry(dm, n, 5);
            state.ResumeTiming();
            if (entryID == -1 || !dm.DeleteEntry(entryID)) {
                state.SkipWithError(dm.LastError.toStdString().c_str());
                return;
            }
            dm.Commit();
        }
        dm.IBConnection1->close();
        const std::string err = db.verify(0, 10);
        if (!err.empty()) {
            state.SkipWithError(err.c_str());
            return;
        }
        state.SetItemsProcessed(state.iterations());
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

// Entries of two lines.
void BM_Protocol(benchmark::State& state)
{
    postThroughProtocol(state, 1);
}

// Entries of ten lines, as a voucher of several payments makes them.
void BM_ProtocolTenLines(benchmark::State& state)
{
    postThroughProtocol(state, 5);
}

// Entries of ten lines on ten accounts: five paid from, five paid to.
void BM_ProtocolTenAccounts(benchmark::State& state)
{
    postThroughProtocol(state, 5, Lines::OnTenAccounts);
}

// The same, the ten below a private branch of the poster's group.
void BM_ProtocolTenPrivate(benchmark::State& state)
{
    postThroughProtocol(state, 5, Lines::OnTenPrivateAccounts);
}

// The same rows through FbQuery alone: numbers counted by the program, the
// client's clock, three inserts and a commit per entry.
void BM_LayerAlone(benchmark::State& state)
{
    try {
        FreshDatabase db;
        FbConnection c;
        db.attach(&c);
        FbQuery line(&c);
        line.setSql(QStringLiteral(
            "insert into TRANS (TransTime, ACCOUNTID, EntryID, CREDIT, DEBIT, DETAILS, UserName, "
            "TransType, InsertionTime, OpenAccountID) values (:TransTime, :ACCOUNTID, :EntryID, :CREDIT, :DEBIT, "
            ":DETAILS, :UserName, :TransType, :InsertionTime, :ACCOUNTID)"));
        FbQuery head(&c);
        head.setSql(QStringLiteral(
            "insert into TRANSTITLES (ENTRYID, TITLE, Num, ManualID, UserID, TransType, "
            "InsertionTime, TransTime, TransValue, GroupID) values (:ENTRYID, :TITLE, :Num, "
            ":ManualID, :UserID, :TransType, current_timestamp, :TransTime, :TransValue, :GroupID)"));
        int n = 0;
        for (auto _ : state) {
            ++n;
            const double value = amount(n);
            const QDateTime now = QDateTime::currentDateTime();
            const struct { int account; double credit, debit; } sides[] = {
                {CashAccount, 0, value},
                {BankAccount, value, 0},
            };
            for (const auto& s : sides) {
                line.setParam(QStringLiteral("ACCOUNTID"), s.account);
                line.setParam(QStringLiteral("TransTime"), now);
                line.setParam(QStringLiteral("InsertionTime"), now);
                line.setParam(QStringLiteral("EntryID"), n);
                line.setParam(QStringLiteral("TransType"), 1);
                line.setParam(QStringLiteral("CREDIT"), s.credit);
                line.setParam(QStringLiteral("DEBIT"), s.debit);
                line.setParam(QStringLiteral("DETAILS"), details(n));
                line.setParam(QStringLiteral("UserName"), PosterLogin);
                line.execSql();
            }
            head.setParam(QStringLiteral("ENTRYID"), n);
            head.setParam(QStringLiteral("TITLE"), title(n));
            head.setParam(QStringLiteral("Num"), n);
            head.setParam(QStringLiteral("ManualID"), QString());
            head.setParam(QStringLiteral("UserID"), PosterID);
            head.setParam(QStringLiteral("TransType"), 1);
            head.setParam(QStringLiteral("TransTime"), now);
            head.setParam(QStringLiteral("TransValue"), value);
            head.setParam(QStringLiteral("GroupID"), QVariant());
            head.execSql();
            c.transaction()->commit();
        }
        c.close();
        finish(state, db);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

// Prints the usual table, then the protocol's rate as a share of the layer's.
class ShareReporter : public bench::RateReporter
{
public:
    void printFigures() override
    {
        const double layer = medianRate("Posting/LayerAlone");
        const double protocol = medianRate("Posting/Protocol");
        if (layer > 0 && protocol > 0) {
            const double share = protocol / layer;
            std::printf("\n%16s %16s %8s\n", "layer entries/s", "protocol entries/s", "share");
            std::printf("%16.0f %16.0f %7.1f%%%s\n", layer, protocol, share * 100.0,
                        share < 0.70 ? "  (under the 70% goal)" : "");
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    const auto app = bench::startWithoutWindows(argc, argv);
    if (!app)
        return 1;
    try {
        Template tpl;
        g_template = &tpl;
        for (auto* b : {benchmark::RegisterBenchmark("Posting/LayerAlone", BM_LayerAlone),
                        benchmark::RegisterBenchmark("Posting/Protocol", BM_Protocol),
                        benchmark::RegisterBenchmark("Posting/ProtocolTenLines", BM_ProtocolTenLines),
                        benchmark::RegisterBenchmark("Posting/ProtocolTenAccounts", BM_ProtocolTenAccounts),
                        benchmark::RegisterBenchmark("Posting/ProtocolTenPrivate", BM_ProtocolTenPrivate),
                        benchmark::RegisterBenchmark("Posting/ModifyTenLines", BM_ModifyTenLines),
                        benchmark::RegisterBenchmark("Posting/DeleteTenLines", BM_DeleteTenLines)})
        {
            // The CPU column is the whole process's: the embedded engine
            // works in threads of its own as well.
            b->Unit(benchmark::kMicrosecond)->UseRealTime()->MeasureProcessCPUTime()->Repetitions(
                bench::SteadyRepetitions);
            // A fixed number of entries a run, e.g. for a profile that
            // counts instructions (valgrind --tool=callgrind).
            if (qEnvironmentVariableIntValue("ZELKAF_BENCH_ITERATIONS") > 0)
                b->Iterations(qEnvironmentVariableIntValue("ZELKAF_BENCH_ITERATIONS"));
        }
        ShareReporter reporter;
        bench::run(reporter);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    g_template = nullptr;
    return 0;
}
