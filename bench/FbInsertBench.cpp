// Bulk insert of journal lines: our Firebird layer (FbQuery) against the
// client library's object interface used directly, on the embedded engine and
// on a server. Every iteration inserts the same 100,000 lines into a fresh
// copy of an empty main database, in one transaction, and commits.
//
// Server runs need ZELKAF_TEST_SERVER (e.g. "localhost"), ZELKAF_TEST_USER,
// ZELKAF_TEST_PASSWORD and ZELKAF_TEST_SERVER_DIR (a folder the server can
// write); without them those runs are skipped. Embedded databases go to the
// temporary folder, or to ZELKAF_BENCH_DIR when it is set.

#include "BenchSupport.h"

#include <firebird/Interface.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace Firebird;

namespace {

constexpr int LineCount = 100000;

enum class Mode { Embedded, Server };

const char* modeName(Mode m) { return m == Mode::Embedded ? "Embedded" : "Server"; }

QString env(const char* name) { return qEnvironmentVariable(name); }

bool serverAvailable()
{
    return !env("ZELKAF_TEST_SERVER").isEmpty() && !env("ZELKAF_TEST_SERVER_DIR").isEmpty();
}

// ------------------------------------------------------------------ data

// One journal line as the program holds it before posting.
struct Line {
    QDateTime transTime;
    int accountId;
    int entryId;
    double credit;
    double debit;
    QString details;
    short transType;
};

// The lines both paths insert: entries of two lines (debit the cash account,
// credit the bank), one minute apart, each with its own Arabic text.
struct Batch {
    QString userName = QStringLiteral("admin");
    QDateTime insertionTime = QDateTime(QDate(2024, 3, 1), QTime(9, 30, 15, 250));
    std::vector<Line> lines;
    double amountSum = 0;   // sum of the debits (= sum of the credits)
};

using bench::BankAccount;
using bench::CashAccount;

const Batch& batch()
{
    static const Batch b = [] {
        Batch b;
        b.lines.reserve(LineCount);
        const QDateTime start(QDate(2024, 1, 1), QTime(8, 0));
        const QString text = QString::fromUtf8("قيد يومية رقم %1 - تحويل من الصندوق إلى حساب المصرف الجاري");
        for (int i = 0; i < LineCount; ++i) {
            const int entry = i / 2 + 1;
            const double amount = 100.0 + (entry % 997) * 1.25;
            const bool debitLine = i % 2 == 0;
            Line l;
            l.transTime = start.addSecs(qint64(entry) * 60);
            l.accountId = debitLine ? CashAccount : BankAccount;
            l.entryId = entry;
            l.debit = debitLine ? amount : 0.0;
            l.credit = debitLine ? 0.0 : amount;
            l.details = text.arg(entry);
            l.transType = 1;
            b.amountSum += l.debit;
            b.lines.push_back(std::move(l));
        }
        return b;
    }();
    return b;
}

const char* const InsertSql =
    "insert into TRANS (TransTime, ACCOUNTID, EntryID, CREDIT, DEBIT, DETAILS, UserName, TransType, InsertionTime) "
    "values (:TransTime, :AccountID, :EntryID, :Credit, :Debit, :Details, :UserName, :TransType, :InsertionTime)";

// The same statement as a programmer writes it for the client library.
const char* const RawInsertSql =
    "insert into TRANS (TransTime, ACCOUNTID, EntryID, CREDIT, DEBIT, DETAILS, UserName, TransType, InsertionTime) "
    "values (?, ?, ?, ?, ?, ?, ?, ?, ?)";

// ------------------------------------------------------------------ databases

// An empty main database (schema, first administrator, two accounts) made
// once per owner; every iteration works on a fresh copy of it.
class Templates
{
public:
    QString pathFor(const QString& owner)
    {
        const auto it = m_paths.find(owner);
        if (it != m_paths.end())
            return it->second;
        const QString path = m_dir.path() + QStringLiteral("/template-%1.fdb").arg(m_paths.size());
        bench::createTwoAccountDatabase(path, owner);
        m_paths.emplace(owner, path);
        return path;
    }

private:
    QTemporaryDir m_dir;
    std::map<QString, QString> m_paths;
};

Templates* g_templates = nullptr;

// A fresh copy of the template for one iteration, removed afterwards.
class FreshDatabase
{
public:
    explicit FreshDatabase(Mode mode)
    {
        if (mode == Mode::Embedded) {
            m_dir = bench::embeddedScratchDir();
            user = bench::Owner;
            password = QStringLiteral("masterkey");
            m_path = m_dir->path() + QStringLiteral("/main.fdb");
            name = m_path;
        } else {
            const QString serverDir = env("ZELKAF_TEST_SERVER_DIR");
            m_dir = std::make_unique<QTemporaryDir>(serverDir + QStringLiteral("/bench-XXXXXX"));
            // As open as the server's folder (which the server reaches as
            // its owner, through its group or as anybody), never more.
            struct stat st {};
            if (::stat(QFile::encodeName(serverDir).constData(), &st) != 0
                || ::chmod(QFile::encodeName(m_dir->path()).constData(),
                           (st.st_mode & (S_ISGID | 0777)) | S_IRWXU) != 0)
                throw std::runtime_error("cannot open the scratch folder to the server");
            user = env("ZELKAF_TEST_USER").toUpper();
            password = env("ZELKAF_TEST_PASSWORD");
            m_path = m_dir->path() + QStringLiteral("/main.fdb");
            name = env("ZELKAF_TEST_SERVER") + QLatin1Char(':') + m_path;
        }
        if (!m_dir->isValid())
            throw std::runtime_error("cannot make a scratch folder");
        bench::copyTemplate(g_templates->pathFor(user), m_path);
    }

    QString name, user, password;

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

// After each run (outside the timed part): the table holds exactly the batch.
// Returns an empty string when it does, else what differs.
std::string verify(const FreshDatabase& db)
{
    FbConnection c;
    bench::attach(c, db.name, db.user, db.password);
    FbQuery q(&c);
    q.setSql(QStringLiteral(
        "select count(*), sum(Debit), sum(Credit), count(distinct EntryID), min(TransTime), max(TransTime), "
        "max(char_length(Details)), min(UserName), min(InsertionTime), sum(TransType) from Trans"));
    q.open();
    const Batch& b = batch();
    std::string err;
    auto expect = [&](bool ok, const char* what) {
        if (!ok && err.empty())
            err = std::string("stored lines differ from the batch: ") + what;
    };
    expect(q.field(0).asInt64() == LineCount, "count");
    expect(std::abs(q.field(1).asDouble() - b.amountSum) < 1e-3, "debit sum");
    expect(std::abs(q.field(2).asDouble() - b.amountSum) < 1e-3, "credit sum");
    expect(q.field(3).asInteger() == LineCount / 2, "entries");
    expect(q.field(4).asDateTime() == b.lines.front().transTime, "first time");
    expect(q.field(5).asDateTime() == b.lines.back().transTime, "last time");
    expect(q.field(6).asInteger() == int(b.lines.back().details.size()), "details");
    expect(q.field(7).asString() == b.userName, "user name");
    expect(q.field(8).asDateTime() == b.insertionTime, "insertion time");
    expect(q.field(9).asInt64() == LineCount, "line type");
    c.transaction()->rollback();
    return err;
}

// ------------------------------------------------------------------ raw path

// Written as a careful programmer would without our layer: one prepare, a
// message buffer laid out from the statement's input metadata, constant
// columns filled once, and per row only the values that change.
class RawInserter
{
public:
    explicit RawInserter(const FreshDatabase& db) : m_master(FbLibrary::master()), m_status(m_master->getStatus())
    {
        IXpbBuilder* dpb = m_master->getUtilInterface()->getXpbBuilder(&m_status, IXpbBuilder::DPB, nullptr, 0);
        check();
        const QByteArray user = db.user.toUtf8(), password = db.password.toUtf8(), name = db.name.toUtf8();
        dpb->insertString(&m_status, isc_dpb_user_name, user.constData());
        dpb->insertString(&m_status, isc_dpb_password, password.constData());
        dpb->insertString(&m_status, isc_dpb_lc_ctype, "UTF8");
        check();
        IProvider* provider = m_master->getDispatcher();
        m_att = provider->attachDatabase(&m_status, name.constData(), dpb->getBufferLength(&m_status),
                                         dpb->getBuffer(&m_status));
        dpb->dispose();
        provider->release();
        check();
    }

    ~RawInserter()
    {
        if (m_meta)
            m_meta->release();
        if (m_stmt)
            m_stmt->free(&m_status);
        if (m_tra)
            m_tra->rollback(&m_status);
        if (m_att)
            m_att->detach(&m_status);
        m_status.dispose();
    }

    // The timed part.
    void insert(const Batch& b)
    {
        static const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_concurrency, isc_tpb_nowait, isc_tpb_write};
        m_tra = m_att->startTransaction(&m_status, sizeof tpb, tpb);
        check();
        m_stmt = m_att->prepare(&m_status, m_tra, 0, RawInsertSql, 3, 0);
        check();
        m_meta = m_stmt->getInputMetadata(&m_status);
        check();

        enum { TransTime, AccountId, EntryId, Credit, Debit, Details, UserName, TransType, InsertionTime, Count };
        static const unsigned expected[Count] = {SQL_TIMESTAMP, SQL_LONG, SQL_LONG, SQL_DOUBLE, SQL_DOUBLE,
                                                 SQL_VARYING, SQL_VARYING, SQL_SHORT, SQL_TIMESTAMP};
        if (m_meta->getCount(&m_status) != Count)
            throw std::runtime_error("unexpected parameter count");
        unsigned offset[Count], nullOffset[Count], length[Count];
        for (unsigned i = 0; i < Count; ++i) {
            if ((m_meta->getType(&m_status, i) & ~1u) != expected[i] || m_meta->getScale(&m_status, i) != 0)
                throw std::runtime_error("unexpected parameter type");
            offset[i] = m_meta->getOffset(&m_status, i);
            nullOffset[i] = m_meta->getNullOffset(&m_status, i);
            length[i] = m_meta->getLength(&m_status, i);
        }
        check();
        std::vector<unsigned char> buffer(m_meta->getMessageLength(&m_status));
        check();
        unsigned char* buf = buffer.data();
        for (unsigned i = 0; i < Count; ++i)
            std::memset(buf + nullOffset[i], 0, sizeof(short));

        const QByteArray user = b.userName.toUtf8();
        if (unsigned(user.size()) > length[UserName])
            throw std::runtime_error("user name too long");
        putVarying(buf + offset[UserName], user.constData(), user.size());
        putTimestamp(buf + offset[InsertionTime], b.insertionTime);

        for (const Line& l : b.lines) {
            putTimestamp(buf + offset[TransTime], l.transTime);
            std::memcpy(buf + offset[AccountId], &l.accountId, sizeof(ISC_LONG));
            std::memcpy(buf + offset[EntryId], &l.entryId, sizeof(ISC_LONG));
            std::memcpy(buf + offset[Credit], &l.credit, sizeof(double));
            std::memcpy(buf + offset[Debit], &l.debit, sizeof(double));
            const QByteArray details = l.details.toUtf8();
            if (unsigned(details.size()) > length[Details])
                throw std::runtime_error("details too long");
            putVarying(buf + offset[Details], details.constData(), details.size());
            std::memcpy(buf + offset[TransType], &l.transType, sizeof(short));
            m_stmt->execute(&m_status, m_tra, m_meta, buf, nullptr, nullptr);
            check();
        }

        m_tra->commit(&m_status);
        check();
        m_tra = nullptr;
    }

private:
    static void putVarying(unsigned char* p, const char* data, qsizetype size)
    {
        const unsigned short len = static_cast<unsigned short>(size);
        std::memcpy(p, &len, sizeof len);
        std::memcpy(p + sizeof len, data, size_t(size));
    }

    static void putTimestamp(unsigned char* p, const QDateTime& dt)
    {
        // ISC_DATE counts days from 1858-11-17 (Julian day 2400001); ISC_TIME
        // counts tenths of a millisecond.
        ISC_TIMESTAMP ts;
        ts.timestamp_date = ISC_DATE(dt.date().toJulianDay() - 2400001);
        ts.timestamp_time = ISC_TIME(dt.time().msecsSinceStartOfDay() * 10);
        std::memcpy(p, &ts, sizeof ts);
    }

    void check()
    {
        if (m_status.getState() & IStatus::STATE_ERRORS)
            FbLibrary::raise(&m_status);
    }

    IMaster* m_master;
    CheckStatusWrapper m_status;
    IAttachment* m_att = nullptr;
    ITransaction* m_tra = nullptr;
    IStatement* m_stmt = nullptr;
    IMessageMetadata* m_meta = nullptr;
};

// ------------------------------------------------------------------ benchmarks

void finish(benchmark::State& state)
{
    const double lines = double(state.iterations()) * LineCount;
    state.SetItemsProcessed(int64_t(lines));
    state.counters["lines/s"] = benchmark::Counter(lines, benchmark::Counter::kIsRate);
}

bool skipWithoutServer(benchmark::State& state, Mode mode)
{
    if (mode == Mode::Server && !serverAvailable()) {
        state.SkipWithError("no server");
        return true;
    }
    return false;
}

// The layer path: FbQuery with :Name parameters, set by name for every column
// of every row, and a commit through FbTransaction.
class LayerInserter
{
public:
    explicit LayerInserter(const FreshDatabase& db) { bench::attach(m_c, db.name, db.user, db.password); }

    // The timed part.
    void insert(const Batch& b)
    {
        m_q = std::make_unique<FbQuery>(&m_c);
        FbQuery& q = *m_q;
        q.setSql(QString::fromLatin1(InsertSql));
        for (const Line& l : b.lines) {
            q.setParam(QStringLiteral("TransTime"), l.transTime);
            q.setParam(QStringLiteral("AccountID"), l.accountId);
            q.setParam(QStringLiteral("EntryID"), l.entryId);
            q.setParam(QStringLiteral("Credit"), l.credit);
            q.setParam(QStringLiteral("Debit"), l.debit);
            q.setParam(QStringLiteral("Details"), l.details);
            q.setParam(QStringLiteral("UserName"), b.userName);
            q.setParam(QStringLiteral("TransType"), l.transType);
            q.setParam(QStringLiteral("InsertionTime"), b.insertionTime);
            q.execSql();
        }
        m_c.transaction()->commit();
    }

private:
    FbConnection m_c;
    std::unique_ptr<FbQuery> m_q;   // released with the connection, outside the timed part
};

// Every iteration on a fresh database: attaching and the check of the stored
// lines are outside the timed part, the inserts and the commit inside.
template <class Inserter>
void runInserts(benchmark::State& state, Mode mode)
{
    if (skipWithoutServer(state, mode))
        return;
    const Batch& b = batch();
    try {
        for (auto _ : state) {
            state.PauseTiming();
            FreshDatabase db(mode);
            {
                Inserter inserter(db);
                state.ResumeTiming();
                inserter.insert(b);
                state.PauseTiming();
            }
            const std::string err = verify(db);
            if (!err.empty()) {
                state.SkipWithError(err.c_str());
                break;
            }
            state.ResumeTiming();
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    finish(state);
}

void BM_RawInsert(benchmark::State& state, Mode mode)
{
    runInserts<RawInserter>(state, mode);
}

void BM_LayerInsert(benchmark::State& state, Mode mode)
{
    runInserts<LayerInserter>(state, mode);
}

// Prints the usual table, then the layer's overhead over the raw path for
// each engine: (layer time per line - raw time per line) / raw time per line.
class OverheadReporter : public bench::RateReporter
{
public:
    void printFigures() override
    {
        bool header = false;
        for (Mode m : {Mode::Embedded, Mode::Server}) {
            const double raw = medianRate(std::string("FbInsert/Raw/") + modeName(m));
            const double layer = medianRate(std::string("FbInsert/Layer/") + modeName(m));
            if (raw <= 0 || layer <= 0)
                continue;
            if (!header) {
                std::printf("\n%-10s %14s %14s %10s\n", "engine", "raw lines/s", "layer lines/s", "overhead");
                header = true;
            }
            const double overhead = raw / layer - 1.0;
            std::printf("%-10s %14.0f %14.0f %9.1f%%%s\n", modeName(m), raw, layer, overhead * 100.0,
                        overhead > 0.15 ? "  (over the 15% budget)" : "");
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    const auto app = bench::startWithoutWindows(argc, argv);
    if (!app)
        return 1;
    Templates templates;
    g_templates = &templates;

    // Each iteration inserts the whole batch; a few iterations per run and
    // SteadyRepetitions runs keep the figures steady.
    const int iterations = qEnvironmentVariableIsSet("ZELKAF_BENCH_ITERATIONS")
                               ? std::max(1, qEnvironmentVariableIntValue("ZELKAF_BENCH_ITERATIONS"))
                               : 3;
    for (Mode m : {Mode::Embedded, Mode::Server}) {
        for (const bool layer : {false, true}) {
            const std::string name = std::string("FbInsert/") + (layer ? "Layer/" : "Raw/") + modeName(m);
            benchmark::RegisterBenchmark(name.c_str(), layer ? BM_LayerInsert : BM_RawInsert, m)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Iterations(iterations)
                ->Repetitions(bench::SteadyRepetitions);
        }
    }
    OverheadReporter reporter;
    bench::run(reporter);
    g_templates = nullptr;
    return 0;
}
