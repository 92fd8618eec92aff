// The ledger statement of one account, from the query to a laid-out document
// and to a PDF file, at 5,000 and 50,000 lines, with the running balance of
// every line. Two budgets, printed after the table with the medians: the
// layout grows linearly (50,000 lines in under 12 times the time of 5,000),
// and the PDF follows the layout (the whole run to a PDF file in at most 2.6
// times the layout alone). The running balance is read in one pass: the
// counter records_per_line (records the engine read for the run, per printed
// line, from the attachment's monitoring statistics) stays a small constant,
// where a query per line would read the account's earlier lines again for
// every line. The counter peak_MB is how far the process's peak memory rose
// during the run. PdfStreamed times the statement written straight into a
// PDF file while it is laid out, keeping no page.
//
// The PDF files are written into ZELKAF_BENCH_DIR (default /tmp) and removed
// afterwards.
//
// PreviewMemory starts the program in processes of its own over an
// installation's settings files and logs in through the login form as the
// administrator: one process does nothing more, the others show the
// statement in the preview window, as the user runs it. Its figure is the
// peak memory (VmHWM) of a preview's process over that of the process that
// has only logged in (the embedded engine's page cache is in the process
// too). Goal: within 100 MB at 50,000 lines.
//
// The journal is built once into a database file that later runs reuse
// (zelkaf-bench-ledger-v3.fdb in ZELKAF_BENCH_DIR, default /tmp), with the
// organisation's settings row: account
// 101 with 50,000 lines and account 102 with 5,000, one entry each, from
// 2021-01-01 a quarter of an hour apart; the other side of every entry is
// account 200.

#include "BenchWindows.h"

#include "AppPaths.h"
#include "Formatting.h"
#include "ReportPreview.h"
#include "ReportRenderer.h"
#include "Startup.h"
#include "TfmAccountingMod.h"
#include "TfmBackground.h"
#include "TfmErrorDlg.h"
#include "TfmGeneralReport.h"
#include "TfmPass.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include <QProcess>
#include <QTimer>
#include <QWidget>

#include <unistd.h>

namespace {

const char* const PreviewChildOption = "--zelkaf-preview-child=";

constexpr int BigAccount = 101;
constexpr int SmallAccount = 102;
constexpr int OtherAccount = 200;
constexpr int BigLines = 50000;
constexpr int SmallLines = 5000;

QString databasePath()
{
    return bench::benchFile(QStringLiteral("zelkaf-bench-ledger-v3.fdb"));
}

const QDateTime FirstTime(QDate(2021, 1, 1), QTime(8, 0));

void buildJournal(const QString& path)
{
    bench::DatabaseBuild build(path, QStringLiteral("%1 journal entries").arg(BigLines + SmallLines));
    FbConnection& c = build.c;
    FbQuery user(&c);
    user.setSql(QStringLiteral("select UserID from Users where Login = 'admin'"));
    user.open();
    const int userID = user.field(0).asInteger();
    user.close();

    FbQuery acc(&c);
    acc.setSql(QStringLiteral("insert into Accounts (AccountID, ParentAccountID, AccountName, Code, AccountType) "
                              "values (:ID, :Parent, :Name, :Code, :Type)"));
    const struct { int id; int parent; const char* name; const char* code; int type; } accounts[] = {
        {100, 0, "Branch", "1", 2},
        {BigAccount, 100, "Big", "101", 1},
        {SmallAccount, 100, "Small", "102", 1},
        {OtherAccount, 0, "Other", "200", 1},
    };
    for (const auto& a : accounts) {
        acc.setParam(QStringLiteral("ID"), a.id);
        acc.setParam(QStringLiteral("Parent"), a.parent);
        acc.setParam(QStringLiteral("Name"), QString::fromUtf8(a.name));
        acc.setParam(QStringLiteral("Code"), QString::fromUtf8(a.code));
        acc.setParam(QStringLiteral("Type"), a.type);
        acc.execSql();
    }

    FbQuery title(&c);
    title.setSql(QStringLiteral("insert into TransTitles (EntryID, Title, Num, ManualID, UserID, TransType, "
                                "InsertionTime, TransTime, GroupID) values (:EntryID, :Title, :EntryID, :ManualID, "
                                ":UserID, 1, :TransTime, :TransTime, 1)"));
    FbQuery line(&c);
    line.setSql(QStringLiteral(
        "insert into Trans (TransID, TransTime, AccountID, Debit, Credit, EntryID, Details, UserName, TransType, "
        "InsertionTime) values (:TransID, :TransTime, :AccountID, :Debit, :Credit, :EntryID, :Details, 'admin', "
        "1, :TransTime)"));
    int entry = 0;
    for (int account : {BigAccount, SmallAccount}) {
        const int count = account == BigAccount ? BigLines : SmallLines;
        for (int i = 0; i < count; ++i) {
            ++entry;
            const QDateTime time = FirstTime.addSecs(qint64(i) * 900);
            const double amount = 10.0 + (i % 997) * 1.25;
            const bool debit = i % 3 != 0;
            const QString details = QStringLiteral("قيد رقم %1").arg(entry);
            title.setParam(QStringLiteral("EntryID"), entry);
            title.setParam(QStringLiteral("Title"), details);
            title.setParam(QStringLiteral("ManualID"), QString::number(entry));
            title.setParam(QStringLiteral("UserID"), userID);
            title.setParam(QStringLiteral("TransTime"), time);
            title.execSql();
            for (int side = 0; side < 2; ++side) {
                const bool isDebit = side == 0 ? debit : !debit;
                line.setParam(QStringLiteral("TransID"), entry * 2 + side);
                line.setParam(QStringLiteral("TransTime"), time);
                line.setParam(QStringLiteral("AccountID"), side == 0 ? account : OtherAccount);
                line.setParam(QStringLiteral("Debit"), isDebit ? amount : 0.0);
                line.setParam(QStringLiteral("Credit"), isDebit ? 0.0 : amount);
                line.setParam(QStringLiteral("EntryID"), entry);
                line.setParam(QStringLiteral("Details"), details);
                line.execSql();
            }
        }
    }
    bench::insertOrganisation(c);
    build.finish("journal");
}

struct Session
{
    Session()
    {
        bench::openAsAdministrator(bench::builtOnce(databasePath(), buildJournal));
        fmMain->EntryIDVisible = true;
        ReportPreview::SetHookForTest([this](std::shared_ptr<const rpt::LaidOutDocument> d, bool) {
            if (onPreview)
                onPreview(std::move(d));
            else
                document = std::move(d);
        });
    }

    ~Session()
    {
        ReportPreview::SetHookForTest({});
        document.reset();
        delete fmGeneralReport;
        fmGeneralReport = nullptr;
        bench::closeWindows();
    }

    // Records read so far by the main attachment (in a transaction of its
    // own, so that the monitoring snapshot is fresh).
    qint64 recordsRead()
    {
        dmData->Commit();
        FbQuery q(dmData->IBConnection1, dmData->SQLTransaction1);
        q.setSql(QStringLiteral("select r.MON$RECORD_SEQ_READS + r.MON$RECORD_IDX_READS "
                                "from MON$ATTACHMENTS a join MON$RECORD_STATS r on r.MON$STAT_ID = a.MON$STAT_ID "
                                "where a.MON$ATTACHMENT_ID = current_connection"));
        q.open();
        const qint64 reads = q.field(0).asInt64();
        q.close();
        dmData->Commit();
        return reads;
    }

    std::shared_ptr<const rpt::LaidOutDocument> document;
    // Instead of keeping the document: called while the statement's lines
    // are still open.
    std::function<void(std::shared_ptr<const rpt::LaidOutDocument>)> onPreview;
};

bench::SessionHolder<Session> g_session;

TReportProperties statementOf(int lines)
{
    TReportProperties p;
    p.Title = QStringLiteral("كشف حساب");
    p.ReportType = 0;
    p.SelectAccounts = true;
    p.IncludeDate = true;
    p.IncludeDetails = true;
    p.ShowBalance = true;
    p.FromDate = FirstTime.date();
    p.ToDate = FirstTime.addSecs(qint64(lines) * 900).date();
    return p;
}

void runStatement(benchmark::State& state, bool toPdf)
{
    const int lines = int(state.range(0));
    const QString account = QString::number(lines == BigLines ? BigAccount : SmallAccount);
    if (!g_session.open(state))
        return;
    const std::unique_ptr<QTemporaryDir> dir = bench::embeddedScratchDir();
    const QString pdf = dir->filePath(QStringLiteral("statement.pdf"));
    const TReportProperties props = statementOf(lines);
    qint64 reads = 0;
    int pages = 0;
    double peakRise = 0;
    try {
        for (auto _ : state) {
            state.PauseTiming();
            g_session->document.reset();
            const qint64 before = g_session->recordsRead();
            const double base = bench::resetPeakMemoryMB();
            state.ResumeTiming();

            TfmAccountingMod::RunReport(account, QString(), QStringLiteral("[x]"), props);
            if (toPdf && g_session->document) {
                QString error;
                if (!rpt::WritePdf(*g_session->document, pdf, &error)) {
                    state.SkipWithError(qPrintable(error));
                    return;
                }
            }

            state.PauseTiming();
            peakRise = std::max(peakRise, bench::peakMemoryMB() - base);
            reads = g_session->recordsRead() - before;
            state.ResumeTiming();
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    const auto& d = g_session->document;
    if (!d) {
        state.SkipWithError("no document");
        return;
    }
    pages = d->PageCount();
    const int printed = int(d->ItemsNamed(QStringLiteral("rlaBalance")).size());
    if (printed != lines) {
        state.SkipWithError("the statement does not print one balance per line");
        return;
    }
    state.counters["lines"] = lines;
    state.counters["pages"] = pages;
    state.counters["records_per_line"] = double(reads) / lines;
    state.counters["peak_MB"] = peakRise;
    if (toPdf)
        state.counters["pdf_kB"] = double(QFile(pdf).size()) / 1024.0;
}

// The statement written straight into a PDF file while it is laid out
// (counting pass, then painting pass), timed alone: the preview's document
// is dropped first, and peak_MB is how far memory rose while writing.
void BM_StatementStreamed(benchmark::State& state)
{
    const int lines = int(state.range(0));
    const QString account = QString::number(lines == BigLines ? BigAccount : SmallAccount);
    if (!g_session.open(state))
        return;
    const std::unique_ptr<QTemporaryDir> dir = bench::embeddedScratchDir();
    const QString pdf = dir->filePath(QStringLiteral("streamed.pdf"));
    double seconds = 0;
    double peakRise = 0;
    QString error;
    int pages = 0;
    g_session->onPreview = [&](std::shared_ptr<const rpt::LaidOutDocument> d) {
        d.reset();
        const double base = bench::resetPeakMemoryMB();
        QElapsedTimer timer;
        timer.start();
        int told = 0;
        if (!rpt::WritePdf(fmGeneralReport->RLReport1, pdf, &error, [&told](int Done, int) {
                told = Done;
                return true;
            }))
            error = error.isEmpty() ? QStringLiteral("stopped") : error;
        seconds = timer.nsecsElapsed() / 1e9;
        peakRise = std::max(peakRise, bench::peakMemoryMB() - base);
        pages = told;
    };
    const TReportProperties props = statementOf(lines);
    try {
        for (auto _ : state) {
            error.clear();
            TfmAccountingMod::RunReport(account, QString(), QStringLiteral("[x]"), props);
            if (!error.isEmpty()) {
                state.SkipWithError(qPrintable(error));
                break;
            }
            state.SetIterationTime(seconds);
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
    g_session->onPreview = {};
    state.counters["lines"] = lines;
    state.counters["pages"] = pages;
    state.counters["peak_MB"] = peakRise;
    state.counters["pdf_kB"] = double(QFile(pdf).size()) / 1024.0;
}

void BM_StatementLayout(benchmark::State& state)
{
    runStatement(state, false);
}

void BM_StatementPdf(benchmark::State& state)
{
    runStatement(state, true);
}

// The installation PreviewMemory's processes start from: the settings files
// beside the program and a copy of the journal's database that they name, in
// a folder of their own in ZELKAF_BENCH_DIR. The processes never meet this
// one on a database: the embedded engine of a process that holds a database
// (the runs above keep it open, and building it opens it) refuses it to the
// engine of another process, and a login refused so shows its error and
// waits for the user.
QString installationFolder()
{
    return bench::benchFile(QStringLiteral("zelkaf-bench-ledger-v3-preview"));
}

QString installationDatabase()
{
    return installationFolder() + QStringLiteral("/journal.fdb");
}

// The child process of PreviewMemory: the program started over the
// installation's settings files and logged in through its login form as the
// administrator; then, unless Lines is 0, the statement of Lines lines shown
// in the preview window. Prints "memory <resident> <peak> <what>" (MB): what
// is "login" after the login alone, "shown" when the preview shows its first
// page, "empty" when it shows none.
int runPreviewChild(int Lines, int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppPaths::setForTest(installationFolder(), QStringLiteral("zelkaf"));
    Startup::setUpApplication();
    if (!Startup::bindDatabaseLibrary())
        return 1;
    Startup::createForms();
    // A failure is told here and ends the process: nobody is there to close
    // the error window.
    TfmErrorDlg::Mode = TfmErrorDlg::ShowMode::Open;
    Startup::showSplashAndLogin();
    fmBackground->show();
    QCoreApplication::processEvents();
    fmPass->edPassword->setText(bench::AdminPassword);
    fmPass->bbLogin->click();
    QCoreApplication::processEvents();
    const bool loggedIn = fmMain != nullptr && fmMain->isVisible();
    if (!loggedIn) {
        std::fprintf(stderr, "the login failed: %s\n",
                     fmErrorDlg ? qPrintable(fmErrorDlg->meDetail->toPlainText()) : "");
        Startup::destroyForms();
        return 1;
    }
    QString what = QStringLiteral("login");
    if (Lines != 0) {
        const QString account = QString::number(Lines == BigLines ? BigAccount : SmallAccount);
        TfmAccountingMod::RunReport(account, QString(), QStringLiteral("[x]"), statementOf(Lines));
        // The preview painted as the screen shows it (into its backing store).
        QWidget* preview = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("ReportPreview") && w->isVisible())
                preview = w;
        if (!preview) {
            std::fprintf(stderr, "no preview window\n");
            Startup::destroyForms();
            return 1;
        }
        QCoreApplication::processEvents();
        preview->repaint();
        QCoreApplication::processEvents();
        what = preview->findChild<QWidget*>(QStringLiteral("page1")) ? QStringLiteral("shown")
                                                                     : QStringLiteral("empty");
        preview->close();
    }
    std::printf("memory %.1f %.1f %s\n", bench::statusMB("VmRSS"), bench::peakMemoryMB(), qPrintable(what));
    std::fflush(stdout);
    QCoreApplication::processEvents();
    delete fmGeneralReport;
    fmGeneralReport = nullptr;
    Startup::destroyForms();
    return 0;
}

QString g_self;
std::map<int, std::vector<double>> g_previewPeak;   // by lines (0: the login alone), per iteration

// One process per iteration, its peak memory as the counter peak_MB: at 0
// lines the program that has only logged in, otherwise with the statement's
// preview shown.
void BM_PreviewMemory(benchmark::State& state)
{
    const int lines = int(state.range(0));
    double peak = 0, resident = 0;
    for (auto _ : state) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(g_self, {QString::fromLatin1(PreviewChildOption) + QString::number(lines)});
        if (!child.waitForFinished(600000) || child.exitCode() != 0) {
            state.SkipWithError("the preview process failed");
            return;
        }
        const QList<QByteArray> parts = child.readAllStandardOutput().trimmed().split(' ');
        const QByteArray expected = lines == 0 ? "login" : "shown";
        if (parts.size() != 4 || parts[0] != "memory" || parts[3] != expected) {
            state.SkipWithError("the preview process said nothing");
            return;
        }
        resident = parts[1].toDouble();
        peak = parts[2].toDouble();
        g_previewPeak[lines].push_back(peak);
    }
    state.counters["peak_MB"] = peak;
    state.counters["resident_MB"] = resident;
}

// The table, then the medians: the time at 50,000 lines over the time at
// 5,000 (goal: under 12), and the PDF's time over the layout's (goal: 2.6).
class RatioReporter : public bench::TableReporter
{
public:

    void printFigures() override
    {
        std::printf("\n%-26s %14s %14s %8s\n", "", "5,000 lines", "50,000 lines", "50,000 / 5,000");
        for (const auto& [name, byArgs] : m_times) {
            const double small = median(byArgs, std::to_string(SmallLines));
            const double large = median(byArgs, std::to_string(BigLines));
            if (small <= 0 || large <= 0)
                continue;
            std::printf("%-26s %11.1f ms %11.1f ms", name.c_str(), small, large);
            bench::printRatio(large / small, 12);
        }
        for (int lines : {SmallLines, BigLines}) {
            const double layout = median(m_times["LedgerStatement/Layout"], std::to_string(lines));
            const double pdf = median(m_times["LedgerStatement/Pdf"], std::to_string(lines));
            if (layout <= 0 || pdf <= 0)
                continue;
            std::printf("PDF / layout at %d lines:", lines);
            bench::printRatio(pdf / layout, 2.6);
        }
        const auto login = g_previewPeak.find(0);
        if (login != g_previewPeak.end()) {
            const double base = bench::median(login->second);
            std::printf("a process that has only logged in: peak %.1f MB\n", base);
            for (const auto& [lines, peaks] : g_previewPeak) {
                if (lines == 0)
                    continue;
                const double rise = bench::median(peaks) - base;
                std::printf("preview of %d lines, its process's peak over the logged-in process's: %.1f MB",
                            lines, rise);
                if (lines == BigLines)
                    std::printf("  (goal <= 100 MB)%s", rise > 100 ? "  MISSED" : "");
                std::printf("\n");
            }
        }
    }

private:
    using Times = std::map<std::string, std::vector<double>>;

    void keep(const Run& r) override
    {
        // The preview's run is a figure of memory, printed apart.
        if (r.run_name.function_name.find("PreviewMemory") == std::string::npos)
            m_times[r.run_name.function_name][r.run_name.args].push_back(r.GetAdjustedRealTime());
    }

    static double median(const Times& byArgs, const std::string& args)
    {
        const auto it = byArgs.find(args);
        return it == byArgs.end() ? 0 : bench::median(it->second);
    }

    std::map<std::string, Times> m_times;
};

// The runs, registered once the application stands.
void registerRuns()
{
    g_self = QCoreApplication::applicationFilePath();
    for (auto* b : {benchmark::RegisterBenchmark("LedgerStatement/Layout", BM_StatementLayout),
                    benchmark::RegisterBenchmark("LedgerStatement/Pdf", BM_StatementPdf)})
        b->Arg(SmallLines)->Arg(BigLines)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
    benchmark::RegisterBenchmark("LedgerStatement/PdfStreamed", BM_StatementStreamed)
        ->Arg(SmallLines)
        ->Arg(BigLines)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(3);
    benchmark::RegisterBenchmark("LedgerStatement/PreviewMemory", BM_PreviewMemory)
        ->Arg(0)
        ->Arg(SmallLines)
        ->Arg(BigLines)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1);
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind(PreviewChildOption, 0) == 0)
            return runPreviewChild(std::stoi(arg.substr(std::string(PreviewChildOption).size())), 1, argv);
    }
    return bench::runWithWindows<RatioReporter>(argc, argv, g_session, [] {
        // The journal, and the settings files that the preview's processes
        // start the program from, with their copy of it.
        const QString database = bench::builtOnce(databasePath(), buildJournal);
        if (!QFile::exists(installationDatabase())) {
            QDir().mkpath(installationFolder());
            const QString part = installationDatabase() + QStringLiteral(".part");
            QFile::remove(part);
            if (!QFile::copy(database, part) || !QFile::rename(part, installationDatabase()))
                throw std::runtime_error("cannot copy the journal for the preview's processes");
            bench::writeInstallation(installationFolder(), installationDatabase());
        }
        registerRuns();
    });
}
