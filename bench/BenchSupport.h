#pragma once

// What the benchmark programs share: starting up, making and attaching their
// databases, and the medians of the figures they print after the table.

#include <benchmark/benchmark.h>

#include "AppPaths.h"
#include "ConnFile.h"
#include "DatabaseCreator.h"
#include "FbConnection.h"
#include "FbLibrary.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "IniFile.h"
#include "TdmData.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

namespace bench {

// The owner of the databases built on the embedded engine.
inline const QString Owner = QStringLiteral("SYSDBA");

// The password of the administrator the main databases are made with.
inline const QString AdminPassword = QStringLiteral("bench-admin-pw");

// The two accounts of the empty databases the posting runs copy.
constexpr int CashAccount = 1;
constexpr int BankAccount = 2;

// Reads the library's own options and loads the Firebird client; false (with
// the reason printed) when the program cannot go on.
inline bool start(int& argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return false;
    if (!FbLibrary::load()) {
        std::fprintf(stderr, "cannot load the Firebird client library: %s\n", qPrintable(FbLibrary::errorText()));
        return false;
    }
    return true;
}

// The application of a program without windows, then the library's own
// options and the Firebird client (start). Null when the program cannot go on.
inline std::unique_ptr<QCoreApplication> startWithoutWindows(int& argc, char** argv)
{
    auto app = std::make_unique<QCoreApplication>(argc, argv);
    if (!start(argc, argv))
        return nullptr;
    return app;
}

// Runs the benchmarks the options chose, their table and figures through
// Reporter, and lets the library go.
inline void run(benchmark::BenchmarkReporter& Reporter)
{
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    benchmark::Shutdown();
}

// Colours on a terminal only.
inline benchmark::ConsoleReporter::OutputOptions consoleOptions()
{
    return isatty(fileno(stdout)) ? benchmark::ConsoleReporter::OO_ColorTabular
                                  : benchmark::ConsoleReporter::OO_Tabular;
}

// Repetitions of the layer's and the posting's runs: at 5 to 7 their medians
// swung by 20 points from one run to the next on this machine.
constexpr int SteadyRepetitions = 11;

// The median of the figures (0 when there are none).
inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The median of the figures kept under Key (0 when there are none).
template <class Key>
double medianAt(const std::map<Key, std::vector<double>>& Figures, const Key& At)
{
    const auto it = Figures.find(At);
    return it == Figures.end() ? 0 : median(it->second);
}

// A ratio printed with its goal: "   1.23  (goal <= 1.50)", and a mark when
// it is missed.
inline void printRatio(double Ratio, double Goal)
{
    std::printf("%8.2f  (goal <= %.2f)%s\n", Ratio, Goal, Ratio > Goal ? "  MISSED" : "");
}

// A figure of the process's memory in MB, by its name in /proc/self/status
// ("VmHWM", "VmRSS"; Linux; 0 elsewhere).
inline double statusMB(const QByteArray& Name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray key = Name + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// The process's peak resident memory in MB (VmHWM), and the same after
// setting the peak back to what is resident now.
inline double peakMemoryMB()
{
    return statusMB("VmHWM");
}

inline double resetPeakMemoryMB()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
    return peakMemoryMB();
}

// A new main database at Path (schema and first administrator) owned by User.
inline void createMainDatabase(const QString& Path, const QString& User)
{
    NewDatabaseOptions o;
    o.databaseName = Path;
    o.dbUser = User;
    o.dbPassword = QStringLiteral("unused");
    o.adminPassword = AdminPassword;
    DatabaseCreator::create(o);
}

inline void attach(FbConnection& C, const QString& Name, const QString& User)
{
    C.setDatabaseName(Name);
    C.setUserName(User);
    C.open();
}

inline void attach(FbConnection& C, const QString& Name, const QString& User, const QString& Password)
{
    C.setDatabaseName(Name);
    C.setUserName(User);
    C.setPassword(Password);
    C.open();
}

// A statement without a result, run in the connection's transaction.
inline void exec(FbConnection& C, const QString& Sql)
{
    FbQuery q(&C);
    q.setSql(Sql);
    q.execSql();
}

// The data module's error window, printed.
inline void printErrors(TdmData& Data)
{
    Data.onShowError = [](const QString&, const QString& title, const QString& detail, bool) {
        std::fprintf(stderr, "%s\n%s\n", qPrintable(title), qPrintable(detail));
    };
}

// A database that later runs reuse is built under a temporary name and
// renamed when complete, so that an interrupted build is never taken for a
// finished one. startBuild makes the empty database and gives its temporary
// name; finishBuild commits, detaches and renames it.
inline QString startBuild(const QString& Path)
{
    const QString part = Path + QStringLiteral(".part");
    QFile::remove(part);
    createMainDatabase(part, Owner);
    return part;
}

inline void finishBuild(FbConnection& C, const QString& Part, const QString& Path, const char* What)
{
    C.transaction()->commit();
    C.close();
    if (!QFile::rename(Part, Path))
        throw std::runtime_error(std::string("cannot rename the ") + What + " database");
}

// A database being built for later runs: made empty under its temporary
// name (startBuild), "building <What> in <Path> ..." printed, and attached as
// the owner; finish commits, detaches and renames it (finishBuild).
class DatabaseBuild
{
public:
    DatabaseBuild(const QString& Path, const QString& What)
        : m_path(Path)
        , m_part(startBuild(Path))
    {
        std::fprintf(stderr, "building %s in %s ...\n", qPrintable(What), qPrintable(Path));
        attach(c, m_part, Owner);
    }

    void finish(const char* What) { finishBuild(c, m_part, m_path, What); }

    FbConnection c;

private:
    QString m_path;
    QString m_part;
};

// The organisation's settings row of a database whose windows read it.
inline void insertOrganisation(FbConnection& C)
{
    exec(C, QStringLiteral("delete from Config"));
    exec(C, QStringLiteral("insert into Config (ID, Title, Unit, UnitName, Enabled, ParamList) "
                           "values (1, 'Org', 'JD', 'Dinar', -1, 'PurchaseAccountID=0,TaxAccountID=0')"));
}

// The database at Path that an earlier run built, or else built now by Build.
template <class Build>
QString builtOnce(const QString& Path, Build build)
{
    if (!QFile::exists(Path))
        build(Path);
    return Path;
}

// The settings files an installation keeps beside the program, written into
// Folder: the ini file naming the embedded Database and the administrator as
// the last login, and the saved database credentials (the owner's). The
// program's paths are set back afterwards.
inline void writeInstallation(const QString& Folder, const QString& Database)
{
    QDir().mkpath(Folder);
    AppPaths::setForTest(Folder, QStringLiteral("zelkaf"));
    IniFile ini(AppPaths::iniFile());
    ini.setValue(QStringLiteral("Settings"), QStringLiteral("Database"), Database);
    ini.setValue(QStringLiteral("Settings"), QStringLiteral("Embedded"), 1);
    ini.setValue(QStringLiteral("Settings"), QStringLiteral("User"), QStringLiteral("admin"));
    const bool saved = ini.save();
    if (saved)
        WriteConnFile(Owner + QStringLiteral("\\unused"));
    AppPaths::setForTest(QString());
    if (!saved)
        throw std::runtime_error("cannot write the ini file");
}

// An empty main database owned by User with the cash and bank accounts.
inline void createTwoAccountDatabase(const QString& Path, const QString& User)
{
    createMainDatabase(Path, User);
    FbConnection c;
    attach(c, Path, User);
    FbQuery q(&c);
    q.setSql(QStringLiteral("insert into Accounts (AccountID, ParentAccountID, AccountName, Code, AccountType, Enabled) "
                            "values (:AccountID, 0, :AccountName, :Code, 1, 1)"));
    const struct { int id; const char* name; const char* code; } accounts[] = {
        {CashAccount, "الصندوق", "11"},
        {BankAccount, "المصرف", "12"},
    };
    for (const auto& a : accounts) {
        q.setParam(QStringLiteral("AccountID"), a.id);
        q.setParam(QStringLiteral("AccountName"), QString::fromUtf8(a.name));
        q.setParam(QStringLiteral("Code"), QString::fromUtf8(a.code));
        q.execSql();
    }
    c.transaction()->commit();
}

// The folder of every benchmark's databases and files: ZELKAF_BENCH_DIR, or
// the temporary folder when it is not set.
inline QString benchDir()
{
    const QString set = qEnvironmentVariable("ZELKAF_BENCH_DIR");
    return set.isEmpty() ? QDir::tempPath() : set;
}

// A file of the benchmarks in that folder (a database later runs reuse).
inline QString benchFile(const QString& Name)
{
    return benchDir() + QLatin1Char('/') + Name;
}

// A scratch folder for the files of one run, in the benchmarks' folder.
inline std::unique_ptr<QTemporaryDir> embeddedScratchDir()
{
    return std::make_unique<QTemporaryDir>(benchDir() + QStringLiteral("/bench-XXXXXX"));
}

// A copy of the template at Path that the engine may write.
inline void copyTemplate(const QString& Template, const QString& Path)
{
    if (!QFile::copy(Template, Path))
        throw std::runtime_error("cannot copy the template database");
    QFile::setPermissions(Path, QFileDevice::Permissions(0x6666));
}

// The usual table, then the figures a program prints after it (printFigures).
class FiguresReporter : public benchmark::ConsoleReporter
{
public:
    FiguresReporter()
        : ConsoleReporter(consoleOptions())
    {
    }

    void Finalize() final
    {
        ConsoleReporter::Finalize();
        printFigures();
        std::fflush(stdout);
    }

protected:
    virtual void printFigures() = 0;
};

// The usual table; every run that completed its iterations is handed to keep()
// for the figures printed after it.
class TableReporter : public FiguresReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (!r.error_occurred && r.iterations > 0 && r.run_type == Run::RT_Iteration)
                keep(r);
    }

protected:
    virtual void keep(const Run& r) = 0;
};

// The usual table; keeps the time of every run by benchmark name and gives
// their median for the figures printed after it.
class TimeReporter : public TableReporter
{
protected:
    void keep(const Run& r) override { m_times[r.run_name.function_name].push_back(r.GetAdjustedRealTime()); }

    double medianTime(const std::string& name) const
    {
        const auto it = m_times.find(name);
        return it == m_times.end() ? 0 : median(it->second);
    }

    // A row of a ratio table: Label and the medians of the runs named Ours
    // and Bare as Format prints them (a string and two numbers), then ours over
    // bare beside Goal. Nothing when either did not run.
    void printRatioRow(const std::string& Label, const char* Format, const std::string& Ours,
                       const std::string& Bare, double Goal) const
    {
        const double ours = medianTime(Ours);
        const double bare = medianTime(Bare);
        if (ours <= 0 || bare <= 0)
            return;
        std::printf(Format, Label.c_str(), ours, bare);
        printRatio(ours / bare, Goal);
    }

private:
    std::map<std::string, std::vector<double>> m_times;
};

// Keeps items_per_second of every run by benchmark name and gives the median
// of the repetitions (the library's own when it reported one).
class RateReporter : public FiguresReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred)
                continue;
            const auto it = r.counters.find("items_per_second");
            if (it == r.counters.end())
                continue;
            if (r.run_type == Run::RT_Iteration)
                m_rates[r.run_name.function_name].push_back(it->second.value);
            else if (r.aggregate_name == "median")
                m_medians[r.run_name.function_name] = it->second.value;
        }
    }

protected:
    double medianRate(const std::string& name) const
    {
        if (const auto m = m_medians.find(name); m != m_medians.end())
            return m->second;
        const auto it = m_rates.find(name);
        return it == m_rates.end() ? 0 : median(it->second);
    }

private:
    std::map<std::string, std::vector<double>> m_rates;
    std::map<std::string, double> m_medians;
};

// The session of the runs (a program's windows or data modules over a
// database), kept from one run to the next. Sized ones serve one size at a
// time: a run that asks for another closes the one held first. open() gives
// null, the run skipped with the reason, when the session cannot be made.
template <class Session>
class SessionHolder
{
public:
    Session* open(benchmark::State& State, int Size)
    {
        try {
            if (!m_session || m_size != Size) {
                m_session.reset();
                m_session = std::make_unique<Session>(Size);
                m_size = Size;
            }
            return m_session.get();
        } catch (const std::exception& e) {
            State.SkipWithError(e.what());
            return nullptr;
        }
    }

    Session* open(benchmark::State& State)
    {
        try {
            return &held();
        } catch (const std::exception& e) {
            State.SkipWithError(e.what());
            return nullptr;
        }
    }

    // The one session of an unsized program, made when none is held yet;
    // throws when it cannot be.
    Session& held()
    {
        if (!m_session)
            m_session = std::make_unique<Session>();
        return *m_session;
    }

    Session* operator->() const { return m_session.get(); }
    Session& operator*() const { return *m_session; }
    explicit operator bool() const { return bool(m_session); }
    void reset() { m_session.reset(); }

private:
    std::unique_ptr<Session> m_session;
    int m_size = 0;
};

// The data module and a bare connection of the layer, both attached to the
// database at Path as its owner: what a run times against a bare statement.
struct DataAndBare
{
    explicit DataAndBare(const QString& Path)
        : path(Path)
        , dm(std::make_unique<TdmData>())
    {
        attach(*dm->IBConnection1, path, Owner);
        bare = std::make_unique<FbConnection>();
        attach(*bare, path, Owner);
    }

    // Both attachments closed, so that the engine drops its page cache, and
    // made anew.
    void reattach()
    {
        dm->IBConnection1->close();
        bare->close();
        attach(*dm->IBConnection1, path, Owner);
        attach(*bare, path, Owner);
    }

    QString path;
    std::unique_ptr<TdmData> dm;
    std::unique_ptr<FbConnection> bare;
};

// Pages the attachment has fetched so far, from its own monitoring figures
// (read in a transaction of their own, so that they are fresh). The reading
// itself fetches a few pages, the same few each time.
inline qint64 pageFetches(FbConnection& Connection)
{
    FbTransaction t(&Connection);
    qint64 fetches = 0;
    {
        FbQuery q(&Connection, &t);
        q.setSql(QStringLiteral("select io.MON$PAGE_FETCHES from MON$ATTACHMENTS a "
                                "join MON$IO_STATS io on io.MON$STAT_ID = a.MON$STAT_ID "
                                "where a.MON$ATTACHMENT_ID = current_connection"));
        q.open();
        fetches = q.field(0).asInt64();
        q.close();
    }
    t.commit();
    return fetches;
}

// The iterations of a bare statement: Make gives it prepared, each iteration
// opens it, reads its figure with Read and closes it. A cold run makes new
// attachments (Reattach) and the statement again before each iteration,
// outside the time. Gives the last figure read.
template <class Make, class Read>
auto timeBareQuery(benchmark::State& State, bool Cold, const std::function<void()>& Reattach, Make make, Read read)
{
    std::unique_ptr<FbQuery> q = make();
    decltype(read(*q)) figure{};
    for (auto _ : State) {
        if (Cold) {
            State.PauseTiming();
            q.reset();
            Reattach();
            q = make();
            State.ResumeTiming();
        }
        q->open();
        figure = read(*q);
        benchmark::DoNotOptimize(figure);
        q->close();
    }
    return figure;
}

} // namespace bench
