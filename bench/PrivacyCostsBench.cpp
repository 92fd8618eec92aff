// What the journal costs a user outside a private branch, on the embedded
// engine and, where the environment names one, on a server:
// the journal's screens for a user outside the group of a private
//   branch (the outsider) and for a member of it, with 2,000 and with 40,000
//   entries on the branch's accounts newer than every entry the outsider may
//   see: the first page (Open), the next page (NextPage), a search of the
//   titles (Search), a search by amount (Amount) and a year (Year). After the
//   table: each median at 40,000 over the median at 2,000, per engine and
//   user (goal: at most 2).
//
// Beside it: the same first page for both users on a chart of 100 and of
// 10,000 private top branches of group 20 (PrivateAccounts), each holding an
// entry between its two accounts newer than the public ones (goal: at most
// 2 from 100 to 10,000); and a move of an account with 10,000 lines (Move):
// between two public branches (0) and between a public branch and a private
// one (1), each a statement and its commit.
//
// The databases are built once (zelkaf-bench-privacy-journal-*-v1.fdb in
// ZELKAF_BENCH_DIR; the server's in ZELKAF_TEST_SERVER_DIR) as use builds
// them: the accounts opened one after another, one in three under the
// private branch, so that their numbers lie among the others'; the entries
// posted in turn through the triggers that keep what the program keeps; the
// index statistics those of the empty tables; and while a screen is timed
// another attachment holds a read-only transaction open, as another user's
// window does.
//
// Server runs need ZELKAF_TEST_SERVER ("host" or "host/port"),
// ZELKAF_TEST_USER, ZELKAF_TEST_PASSWORD and ZELKAF_TEST_SERVER_DIR.

#include "BenchWindows.h"

#include "AppPaths.h"
#include "IniFile.h"
#include "TfmTransactions.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr int HiddenSizes[] = {2000, 40000};
constexpr int PublicEntries = 1000;
constexpr int EntryYear = 2024;

QString env(const char* Name)
{
    return qEnvironmentVariable(Name);
}

bool serverAvailable()
{
    return !env("ZELKAF_TEST_SERVER").isEmpty() && !env("ZELKAF_TEST_SERVER_DIR").isEmpty();
}

// Where a database of this program lives and who attaches it.
struct Place
{
    QString path;       // as the program names it ("host/port:/path" on a server)
    QString file;       // the file, to know whether it was built
    QString user;
    QString password;
};

Place placeOf(bool Server, const QString& Name)
{
    if (!Server)
        return {bench::benchFile(Name), bench::benchFile(Name), bench::Owner, QString()};
    const QString file = env("ZELKAF_TEST_SERVER_DIR") + QLatin1Char('/') + Name;
    return {env("ZELKAF_TEST_SERVER") + QLatin1Char(':') + file, file, env("ZELKAF_TEST_USER"),
            env("ZELKAF_TEST_PASSWORD")};
}

void create(const Place& P)
{
    NewDatabaseOptions o;
    o.databaseName = P.path;
    o.dbUser = P.user;
    o.dbPassword = P.password.isEmpty() ? QStringLiteral("unused") : P.password;
    o.adminPassword = bench::AdminPassword;
    DatabaseCreator::create(o);
}

void attach(FbConnection& C, const Place& P)
{
    C.setDatabaseName(P.path);
    C.setUserName(P.user);
    if (!P.password.isEmpty())
        C.setPassword(P.password);
    C.open();
}

// The chart: public cash, bank and sales accounts; a public branch of
// clients and a top branch private to group 20 ("المشاريع الخاصة"), the
// accounts opened in turn, two under the clients' for one under the private
// branch. The outsider (login "outsider") is in the administrator's posting
// group only; the administrator is also in group 20.
void buildChart(FbConnection& C, int Accounts)
{
    bench::exec(C, QStringLiteral("insert into Groups (GroupID, GroupName, EntryAllowed) values (20, 'خاصة', 1)"));
    bench::exec(C, QStringLiteral("insert into UserGroups (UserID, GroupID) "
                                  "select UserID, 20 from Users where Login = 'admin'"));
    bench::exec(C, QStringLiteral("insert into Users (UserID, Login, FullName, Role) "
                                  "select 900, 'outsider', 'outsider', Role from Users where Login = 'admin'"));
    bench::exec(C, QStringLiteral("insert into UserGroups (UserID, GroupID) "
                                  "select 900, GroupID from UserGroups where UserID = "
                                  "(select UserID from Users where Login = 'admin') and GroupID <> 20"));
    C.executeImmediate(QStringLiteral(
        "execute block as declare i integer = 0; begin "
        "insert into Accounts (AccountID, ParentAccountID, AccountName, Code, AccountType) values (1, 0, 'الصندوق', '11', 1); "
        "insert into Accounts (AccountID, ParentAccountID, AccountName, Code, AccountType) values (2, 0, 'المصرف', '12', 1); "
        "insert into Accounts (AccountID, ParentAccountID, AccountName, Code, AccountType) values (3, 0, 'المبيعات', '41', 1); "
        "insert into Accounts (AccountID, ParentAccountID, AccountName, Code, AccountType) values (10, 0, 'العملاء', '13', 2); "
        "insert into Accounts (AccountID, ParentAccountID, AccountName, Code, AccountType, IsPrivate, GroupID) "
        "values (20, 0, 'المشاريع الخاصة', '9', 2, 1, 20); "
        "while (i < %1) do begin "
        "insert into Accounts (AccountID, ParentAccountID, AccountName, Code, AccountType) "
        "values (100 + :i, iif(mod(:i, 3) = 2, 20, 10), 'حساب ' || :i, 'A' || :i, 1); i = i + 1; end end")
                           .arg(Accounts));
    C.transaction()->commit();
}

// Count entries from First on, each a sale into the cash (Hidden false) or
// between two accounts of the private branch (true), all of the posting
// group, a day apart over the year; titles "قيد".
void addEntries(FbConnection& C, int First, int Count, bool Hidden, int Accounts)
{
    C.executeImmediate(QStringLiteral(
        "execute block as declare e integer = %1; declare t timestamp; declare u integer; declare g integer; "
        "declare a integer; declare b integer; declare v double precision; begin "
        "select UserID from Users where Login = 'admin' into :u; "
        "select min(GroupID) from UserGroups where UserID = :u and GroupID <> 20 into :g; "
        "while (e < %1 + %2) do begin "
        "  t = dateadd(mod(:e, 360) day to timestamp '%3-01-01 09:00:00'); "
        "  v = 10 + mod(:e, 97); "
        "  a = iif(%4 = 1, 100 + 3 * mod(:e, %5 / 3) + 2, 1); "
        "  b = iif(%4 = 1, 100 + 3 * mod(:e + 1, %5 / 3) + 2, 3); "
        "  insert into Trans (TransTime, AccountID, Debit, Credit, EntryID, Details, UserName, TransType, InsertionTime) "
        "  values (:t, :a, :v, 0, :e, 'قيد', 'admin', 1, :t); "
        "  insert into Trans (TransTime, AccountID, Debit, Credit, EntryID, Details, UserName, TransType, InsertionTime) "
        "  values (:t, :b, 0, :v, :e, 'قيد', 'admin', 1, :t); "
        "  insert into TransTitles (EntryID, Title, Num, UserID, TransType, InsertionTime, TransTime, TransValue, GroupID) "
        "  values (:e, 'قيد رقم ' || :e, :e, :u, 1, :t, :t, :v, :g); "
        "  e = e + 1; "
        "end end")
                           .arg(First)
                           .arg(Count)
                           .arg(EntryYear)
                           .arg(Hidden ? 1 : 0)
                           .arg(Accounts));
    C.transaction()->commit();
}

QString journalName(int Hidden)
{
    return QStringLiteral("zelkaf-bench-privacy-journal-%1-v1.fdb").arg(Hidden);
}

// Built once: the public entries first, then the hidden ones, newer. A
// server's database is built on the embedded engine in the server's folder,
// owned by the server's user, as the tests make theirs.
void buildJournal(const Place& Target, int Hidden)
{
    const Place P{Target.file, Target.file, Target.user, QString()};
    std::fprintf(stderr, "building a journal with %d hidden entries in %s ...\n", Hidden, qPrintable(P.path));
    create(P);
    FbConnection c;
    attach(c, P);
    buildChart(c, 300);
    bench::insertOrganisation(c);
    c.transaction()->commit();
    addEntries(c, 1, PublicEntries, false, 300);
    addEntries(c, PublicEntries + 1, Hidden, true, 300);
    bench::exec(c, QStringLiteral("set generator EntryIDGen to %1").arg(PublicEntries + Hidden + 1));
    c.transaction()->commit();
    c.close();
    QFile::setPermissions(P.file, QFileDevice::Permissions(0x6666));
}

bool built(const Place& P)
{
    return QFile::exists(P.file);
}

// The program as after a login on the database at P, as the given user.
struct Session
{
    Session(const Place& P, const QString& Login)
    {
        AppPaths::setForTest(settings.path(), QStringLiteral("zelkaf"));
        dmData = new TdmData();
        for (FbConnection* c : {dmData->IBConnection1, dmData->ibcSuper}) {
            c->setDatabaseName(P.path);
            c->setUserName(P.user);
            if (!P.password.isEmpty())
                c->setPassword(P.password);
        }
        dmData->IBConnection1->open();
        bench::printErrors(*dmData);
        FbQuery q(dmData->IBConnection1);
        q.setSql(QStringLiteral("select UserID, Role from Users where Login = :Login"));
        q.setParam(QStringLiteral("Login"), Login);
        q.open();
        const int userID = q.field(0).asInteger();
        const QString role = q.field(1).asString();
        q.close();
        dmData->Commit();
        bench::openWindows(userID, role);
        fmMain->LoginName = Login;
        fmMain->EntryIDVisible = true;
        SetAmountPrecision(QStringLiteral("2"));
        journal = new TfmTransactions();
        fmTransactions = journal;
        // Another user's window: a read-only transaction held open.
        attach(other, P);
        FbQuery o(&other);
        o.setSql(QStringLiteral("select count(*) from Accounts"));
        o.open();
    }

    ~Session()
    {
        delete journal;
        fmTransactions = nullptr;
        other.close();
        bench::closeWindows();
        AppPaths::setForTest(QString());
    }

    QTemporaryDir settings;
    TfmTransactions* journal = nullptr;
    FbConnection other;
};

std::unique_ptr<Session> g_session;
std::string g_sessionKey;

Session* sessionFor(benchmark::State& State, bool Server, const QString& Name, const QString& Login,
                    const std::function<void(const Place&)>& Build)
{
    const std::string key = (Server ? "s:" : "e:") + Name.toStdString() + ":" + Login.toStdString();
    if (g_session && g_sessionKey == key)
        return g_session.get();
    g_session.reset();
    try {
        const Place p = placeOf(Server, Name);
        if (!built(p))
            Build(p);
        g_session = std::make_unique<Session>(p, Login);
        g_sessionKey = key;
        return g_session.get();
    } catch (const std::exception& e) {
        State.SkipWithError(e.what());
        return nullptr;
    }
}

enum class Screen { Open, NextPage, Search, Amount, Year };

const char* screenName(Screen S)
{
    switch (S) {
    case Screen::Open: return "Open";
    case Screen::NextPage: return "NextPage";
    case Screen::Search: return "Search";
    case Screen::Amount: return "Amount";
    case Screen::Year: return "Year";
    }
    return "";
}

void BM_Journal(benchmark::State& State, bool Server, bool Outsider, Screen S)
{
    if (Server && !serverAvailable()) {
        State.SkipWithError("no server");
        return;
    }
    const int hidden = int(State.range(0));
    Session* s = sessionFor(State, Server, journalName(hidden), Outsider ? QStringLiteral("outsider") : QStringLiteral("admin"),
                            [hidden](const Place& P) { buildJournal(P, hidden); });
    if (s == nullptr)
        return;
    TfmTransactions* j = s->journal;
    j->cxYear->setChecked(S == Screen::Year);
    j->seYear->setValue(EntryYear);
    for (auto _ : State) {
        State.PauseTiming();
        j->edSearch->clear();
        if (S == Screen::NextPage)
            j->bbLastClick();
        State.ResumeTiming();
        switch (S) {
        case Screen::Open:
        case Screen::Year:
            j->bbLastClick();
            break;
        case Screen::NextPage:
            j->sbNextClick();
            break;
        case Screen::Search:
            j->edSearch->setText(QStringLiteral("قيد"));
            j->bbSearchClick();
            break;
        case Screen::Amount:
            j->edSearch->setText(QStringLiteral("*50"));
            j->bbSearchClick();
            break;
        }
    }
    j->cxYear->setChecked(false);
    // The outsider sees the public entries only, the member the hidden ones
    // first.
    const int rows = j->StringGrid1->rowCount();
    const int first = rows > 0 ? j->StringGrid1->item(0, TfmTransactions::ColEntryID)->text().toInt() : 0;
    if (rows == 0 || (Outsider ? first > PublicEntries : first <= PublicEntries)) {
        State.SkipWithError("the screen does not show what the user may see");
        return;
    }
    State.counters["rows"] = rows;
}

// ----------------------------------------------------------- private accounts

QString privateAccountsName(int Branches)
{
    return QStringLiteral("zelkaf-bench-privacy-branches-%1-v1.fdb").arg(Branches);
}

// The chart of buildChart with no account under the private branch, then
// Branches private top branches of group 20, each with two accounts; the
// public entries, then one entry per private branch between its two
// accounts, newer.
void buildPrivateAccounts(const Place& Target, int Branches)
{
    const Place P{Target.file, Target.file, Target.user, QString()};
    std::fprintf(stderr, "building a journal with %d private branches in %s ...\n", Branches, qPrintable(P.path));
    create(P);
    FbConnection c;
    attach(c, P);
    buildChart(c, 3);
    bench::insertOrganisation(c);
    c.transaction()->commit();
    addEntries(c, 1, PublicEntries, false, 3);
    c.executeImmediate(QStringLiteral(
        "execute block as declare i integer = 0; declare u integer; declare g integer; declare t timestamp; begin "
        "select UserID from Users where Login = 'admin' into :u; "
        "select min(GroupID) from UserGroups where UserID = :u and GroupID <> 20 into :g; "
        "while (i < %1) do begin "
        "  insert into Accounts (AccountID, ParentAccountID, AccountName, Code, AccountType, IsPrivate, GroupID) "
        "  values (100000 + :i, 0, 'فرع ' || :i, 'P' || :i, 2, 1, 20); "
        "  insert into Accounts (AccountID, ParentAccountID, AccountName, Code, AccountType) "
        "  values (200000 + 2 * :i, 100000 + :i, 'حساب ' || :i, 'PA' || :i, 1); "
        "  insert into Accounts (AccountID, ParentAccountID, AccountName, Code, AccountType) "
        "  values (200001 + 2 * :i, 100000 + :i, 'حساب آخر ' || :i, 'PB' || :i, 1); "
        "  t = dateadd(mod(:i, 360) day to timestamp '%2-01-01 10:00:00'); "
        "  insert into Trans (TransTime, AccountID, Debit, Credit, EntryID, Details, UserName, TransType, InsertionTime) "
        "  values (:t, 200000 + 2 * :i, 10, 0, %3 + :i, 'قيد', 'admin', 1, :t); "
        "  insert into Trans (TransTime, AccountID, Debit, Credit, EntryID, Details, UserName, TransType, InsertionTime) "
        "  values (:t, 200001 + 2 * :i, 0, 10, %3 + :i, 'قيد', 'admin', 1, :t); "
        "  insert into TransTitles (EntryID, Title, Num, UserID, TransType, InsertionTime, TransTime, TransValue, GroupID) "
        "  values (%3 + :i, 'قيد خاص ' || :i, %3 + :i, :u, 1, :t, :t, 10, :g); "
        "  i = i + 1; "
        "end end")
                           .arg(Branches)
                           .arg(EntryYear)
                           .arg(PublicEntries + 1));
    c.transaction()->commit();
    bench::exec(c, QStringLiteral("set generator EntryIDGen to %1").arg(PublicEntries + Branches + 1));
    c.transaction()->commit();
    c.close();
    QFile::setPermissions(P.file, QFileDevice::Permissions(0x6666));
}

void BM_PrivateAccounts(benchmark::State& State, bool Server, bool Outsider)
{
    if (Server && !serverAvailable()) {
        State.SkipWithError("no server");
        return;
    }
    const int branches = int(State.range(0));
    Session* s = sessionFor(State, Server, privateAccountsName(branches),
                            Outsider ? QStringLiteral("outsider") : QStringLiteral("admin"),
                            [branches](const Place& P) { buildPrivateAccounts(P, branches); });
    if (s == nullptr)
        return;
    TfmTransactions* j = s->journal;
    j->cxYear->setChecked(false);
    j->edSearch->clear();
    for (auto _ : State)
        j->bbLastClick();
    const int rows = j->StringGrid1->rowCount();
    const int first = rows > 0 ? j->StringGrid1->item(0, TfmTransactions::ColEntryID)->text().toInt() : 0;
    if (rows == 0 || (Outsider ? first > PublicEntries : first <= PublicEntries)) {
        State.SkipWithError("the screen does not show what the user may see");
        return;
    }
    State.counters["rows"] = rows;
}

// ----------------------------------------------------------------- moves

QString moveName()
{
    return QStringLiteral("zelkaf-bench-privacy-move-v2.fdb");
}

// Public branches 10 and 11, the private branch 20; account 100 under 10
// with 10,000 lines (5,000 entries against the cash).
void buildMove(const Place& Target)
{
    const Place P{Target.file, Target.file, Target.user, QString()};
    std::fprintf(stderr, "building the move's journal in %s ...\n", qPrintable(P.path));
    create(P);
    FbConnection c;
    attach(c, P);
    buildChart(c, 0);
    bench::exec(c, QStringLiteral("update Accounts set IsPrivate = 0 where AccountID = 10"));
    bench::exec(c, QStringLiteral("insert into Accounts (AccountID, ParentAccountID, AccountName, Code, AccountType, IsPrivate) "
                                  "values (11, 0, 'الموردون', '14', 2, 0)"));
    bench::exec(c, QStringLiteral("insert into Accounts (AccountID, ParentAccountID, AccountName, Code, AccountType) "
                                  "values (100, 10, 'حساب منقول', 'M', 1)"));
    bench::insertOrganisation(c);
    c.transaction()->commit();
    c.executeImmediate(QStringLiteral(
        "execute block as declare e integer = 1; declare t timestamp; declare u integer; declare g integer; begin "
        "select UserID from Users where Login = 'admin' into :u; "
        "select min(GroupID) from UserGroups where UserID = :u and GroupID <> 20 into :g; "
        "while (e <= 5000) do begin "
        "  t = dateadd(mod(:e, 360) day to timestamp '%1-01-01 09:00:00'); "
        "  insert into Trans (TransTime, AccountID, Debit, Credit, EntryID, Details, UserName, TransType, InsertionTime) "
        "  values (:t, 100, 5, 0, :e, 'قيد', 'admin', 1, :t); "
        "  insert into Trans (TransTime, AccountID, Debit, Credit, EntryID, Details, UserName, TransType, InsertionTime) "
        "  values (:t, 100, 0, 5, :e, 'قيد', 'admin', 1, :t); "
        "  insert into TransTitles (EntryID, Title, Num, UserID, TransType, InsertionTime, TransTime, TransValue, GroupID) "
        "  values (:e, 'قيد', :e, :u, 1, :t, :t, 5, :g); "
        "  e = e + 1; "
        "end end")
                           .arg(EntryYear));
    c.transaction()->commit();
    c.close();
    QFile::setPermissions(P.file, QFileDevice::Permissions(0x6666));
}

void BM_Move(benchmark::State& State, bool Server)
{
    if (Server && !serverAvailable()) {
        State.SkipWithError("no server");
        return;
    }
    const bool privateArea = State.range(0) == 1;
    FbConnection c;
    try {
        const Place p = placeOf(Server, moveName());
        if (!built(p))
            buildMove(p);
        attach(c, p);
        bench::exec(c, QStringLiteral("update Accounts set ParentAccountID = 10 where AccountID = 100"));
        c.transaction()->commit();
    } catch (const std::exception& e) {
        State.SkipWithError(e.what());
        return;
    }
    // As the chart's move runs it (keepingEntryKeys, data/TdmDataAccounts.cpp):
    // the account's class read and, where the new parent would change it,
    // the context set; the statement; then, only where the context was set,
    // the context cleared and the class read again, and, where it changed,
    // each changed entry's key computed once.
    const auto two = [&c](const QString& Sql) {
        FbQuery q(&c);
        q.setSql(Sql);
        q.open();
        const std::pair<int, int> values{q.field(0).isNull() ? 0 : q.field(0).asInteger(),
                                         q.field(1).isNull() ? 0 : q.field(1).asInteger()};
        q.close();
        return values;
    };
    bool there = false;
    for (auto _ : State) {
        there = !there;
        const int parent = there ? (privateArea ? 20 : 11) : 10;
        const QString before = QStringLiteral(
            "select a.ViewClass, iif(a.ViewClass is distinct from "
            "  iif(coalesce(a.IsPrivate, 0) <> 0, coalesce(a.GroupID + 65536, -1), "
            "      iif(p.AccountID is null, 0, coalesce(p.ViewClass, -3))), "
            "  rdb$set_context('USER_TRANSACTION', 'ZELKAF_MOVING', '1'), -1) "
            "from Accounts a left join Accounts p on p.AccountID = %1 and p.AccountID <> a.AccountID "
            "where a.AccountID = 100").arg(parent);
        const auto [was, set] = two(before);
        const bool moving = set >= 0;
        bench::exec(c, QStringLiteral("update Accounts set ParentAccountID = %1 where AccountID = 100").arg(parent));
        if (moving
            && two(QStringLiteral("select rdb$set_context('USER_TRANSACTION', 'ZELKAF_MOVING', null), "
                                  "iif(a.ViewClass is not distinct from %1, 0, (select count(*) from RDB$PROCEDURES "
                                  "where RDB$PROCEDURE_NAME = 'ENTRYVIEWS_MOVED')) "
                                  "from RDB$DATABASE left join Accounts a on a.AccountID = 100").arg(was)).second > 0)
            bench::exec(c, QStringLiteral("execute procedure ENTRYVIEWS_MOVED (100, %1)").arg(was));
        c.transaction()->commit();
    }
    bench::exec(c, QStringLiteral("update Accounts set ParentAccountID = 10 where AccountID = 100"));
    c.transaction()->commit();
    c.close();
}

class RatioReporter : public bench::TableReporter
{
public:
    void printFigures() override
    {
        std::printf("\n%-36s %12s %12s   large / small\n", "median", "small", "large");
        for (const auto& [name, bySize] : m_times) {
            int small = 0, large = 0;
            for (const auto& [size, figures] : bySize) {
                if (small == 0 || size < small)
                    small = size;
                large = std::max(large, size);
            }
            const double a = bench::medianAt(bySize, small);
            const double b = bench::medianAt(bySize, large);
            std::printf("%-36s %9.2f ms %9.2f ms", name.c_str(), a, b);
            if (a > 0 && b > 0)
                bench::printRatio(b / a, 2);
            else
                std::printf("\n");
        }
    }

private:
    void keep(const Run& r) override
    {
        m_times[r.run_name.function_name][std::stoi(r.run_name.args)].push_back(r.GetAdjustedRealTime());
    }

    std::map<std::string, std::map<int, std::vector<double>>> m_times;
};

} // namespace

int main(int argc, char** argv)
{
    const auto app = bench::startWithWindows(argc, argv);
    if (!app)
        return 1;
    for (bool server : {false, true}) {
        const std::string engine = server ? "Server" : "Embedded";
        for (int hidden : HiddenSizes)
            for (bool outsider : {true, false})
                for (Screen s : {Screen::Open, Screen::NextPage, Screen::Search, Screen::Amount, Screen::Year})
                    benchmark::RegisterBenchmark(
                        ("Journal" + engine + (outsider ? "/Outsider/" : "/Member/") + screenName(s)).c_str(),
                        BM_Journal, server, outsider, s)
                        ->Arg(hidden)
                        ->Unit(benchmark::kMillisecond)
                        ->UseRealTime()
                        ->MinTime(0.3);
    }
    for (bool server : {false, true}) {
        const std::string engine = server ? "Server" : "Embedded";
        for (bool outsider : {true, false})
            benchmark::RegisterBenchmark(("PrivateAccounts" + engine + (outsider ? "/Outsider/Open" : "/Member/Open")).c_str(),
                                         BM_PrivateAccounts, server, outsider)
                ->Arg(100)
                ->Arg(10000)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->MeasureProcessCPUTime()
                ->MinTime(0.3);
        benchmark::RegisterBenchmark(("Move" + engine).c_str(), BM_Move, server)
            ->Arg(0)
            ->Arg(1)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MeasureProcessCPUTime()
            ->Iterations(10);
    }
    RatioReporter reporter;
    bench::run(reporter);
    g_session.reset();
    return 0;
}
