#pragma once

// What the benchmark programs share: starting up, making and attaching their
// databases, and the medians of the figures they print after the table.

#include <benchmark/benchmark.h>

#include "DatabaseCreator.h"
#include "FbConnection.h"
#include "FbLibrary.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "TdmData.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

namespace bench {

// The owner of the databases built on the embedded engine.
inline const QString Owner = QStringLiteral("SYSDBA");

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
    o.adminPassword = QStringLiteral("bench-admin-pw");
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

// Commits, then fresh index statistics for the optimizer on the tables of
// Relations (a fixed list such as "('TRANS', 'ACCOUNTS')").
inline void refreshIndexStatistics(FbConnection& C, const char* Relations)
{
    C.transaction()->commit();
    FbQuery stats(&C);
    stats.setSql(QStringLiteral("select trim(RDB$INDEX_NAME) from RDB$INDICES where RDB$RELATION_NAME in ")
                 + QString::fromLatin1(Relations) + QStringLiteral(" and RDB$INDEX_NAME not starting with 'RDB$'"));
    stats.open();
    QStringList names;
    for (stats.first(); !stats.eof(); stats.next())
        names.append(stats.field(0).asString());
    stats.close();
    for (const QString& name : names) {
        FbQuery set(&C);
        // Index names come from the catalogue, not from input.
        set.setSql(QStringLiteral("SET STATISTICS INDEX ") + name);
        set.execSql();
    }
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

// The usual table; every run that completed its iterations is handed to keep()
// for the figures printed after it.
class TableReporter : public benchmark::ConsoleReporter
{
public:
    TableReporter()
        : ConsoleReporter(consoleOptions())
    {
    }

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

private:
    std::map<std::string, std::vector<double>> m_times;
};

// Keeps items_per_second of every run by benchmark name and gives the median
// of the repetitions (the library's own when it reported one).
class RateReporter : public benchmark::ConsoleReporter
{
public:
    RateReporter()
        : ConsoleReporter(consoleOptions())
    {
    }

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

} // namespace bench
