// Start-up to the login form: a new process of the program's start-up (the
// application set up, the client library bound, the data modules and windows
// made, the splash, the login form in the background window shown and
// painted) against a new process that shows a bare Qt window of the same
// size. Each iteration starts a process of this program in one of the two
// roles and times it from its start to the moment it says its window is up;
// the process then closes what it made and ends, outside the time. After the
// table the program prints the medians and their ratio.
//
// The program runs with the offscreen platform unless QT_QPA_PLATFORM says
// otherwise, over the settings files of an installation made by the set-up
// (the ini file and the saved credentials naming an embedded database), kept
// with that database in zelkaf-bench-startup-v1 in ZELKAF_BENCH_DIR.

#include "BenchSupport.h"

#include "AppPaths.h"
#include "Startup.h"
#include "TfmBackground.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QWidget>

#include <cstdio>
#include <string>

namespace {

const char* const ChildOption = "--zelkaf-startup-child=";

// The installation's folder: its database, ini file and saved credentials,
// made once.
QString installation()
{
    const QString folder = bench::benchFile(QStringLiteral("zelkaf-bench-startup-v1"));
    const QString database = folder + QStringLiteral("/zelkaf.fdb");
    if (QFile::exists(folder + QStringLiteral("/zelkaf.conn")))
        return folder;
    QDir().mkpath(folder);
    QFile::remove(database);
    bench::createMainDatabase(database, bench::Owner);
    bench::writeInstallation(folder, database);
    return folder;
}

// Shows Window and lets it paint once.
void showAndPaint(QWidget& Window)
{
    Window.show();
    QCoreApplication::processEvents();
    Window.grab();   // painted as the screen would paint it
}

// The child process: the program's start-up or the bare window, then "ready
// W H" on its output.
int runChild(const std::string& Role, int argc, char** argv)
{
    if (Role.rfind("program ", 0) == 0) {
        QApplication app(argc, argv);
        AppPaths::setForTest(QString::fromStdString(Role.substr(8)), QStringLiteral("zelkaf"));
        Startup::setUpApplication();
        Startup::bindDatabaseLibrary();
        Startup::createForms();
        Startup::showSplashAndLogin();
        showAndPaint(*fmBackground);
        std::printf("ready %d %d\n", fmBackground->width(), fmBackground->height());
        std::fflush(stdout);
        Startup::destroyForms();
        return 0;
    }
    QApplication app(argc, argv);
    QWidget window;
    window.resize(std::stoi(Role.substr(Role.find(' ') + 1)),
                  std::stoi(Role.substr(Role.rfind(' ') + 1)));
    showAndPaint(window);
    std::printf("ready %d %d\n", window.width(), window.height());
    std::fflush(stdout);
    return 0;
}

QString g_self;
QString g_installation;
QString g_size = QStringLiteral("800 600");   // the background window's, once the program has said it

// Runs a child in Role; the time from its start to its "ready" line.
void BM_Start(benchmark::State& state, bool Program)
{
    for (auto _ : state) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const QString role = Program ? QStringLiteral("program ") + g_installation : QStringLiteral("bare ") + g_size;
        child.start(g_self, {QString::fromLatin1(ChildOption) + role});
        QByteArray line;
        while (!line.startsWith("ready") && child.waitForReadyRead(60000))
            line = child.readLine();
        state.PauseTiming();
        child.waitForFinished(60000);
        if (!line.startsWith("ready")) {
            state.SkipWithError("the process did not come up");
            return;
        }
        if (Program) {
            const QList<QByteArray> parts = line.trimmed().split(' ');
            if (parts.size() == 3)
                g_size = QString::fromLatin1(parts[1] + ' ' + parts[2]);
        }
        state.ResumeTiming();
    }
}

class RatioReporter : public bench::TimeReporter
{
public:
    void printFigures() override
    {
        const double program = medianTime("Startup/ToLoginForm");
        const double bare = medianTime("Startup/BareWindow");
        if (program > 0 && bare > 0) {
            std::printf("\nstart-up to the login form %.1f ms, a bare window of %s %.1f ms; ratio",
                        program, qPrintable(g_size), bare);
            // No goal is set for this one: the ratio is recorded.
            std::printf("%8.2f\n", program / bare);
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind(ChildOption, 0) == 0)
            return runChild(arg.substr(std::string(ChildOption).size()), 1, argv);
    }
    QCoreApplication app(argc, argv);
    g_self = QCoreApplication::applicationFilePath();
    if (!FbLibrary::load()) {
        std::fprintf(stderr, "cannot load the Firebird client library: %s\n", qPrintable(FbLibrary::errorText()));
        return 1;
    }
    try {
        g_installation = installation();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cannot make the installation: %s\n", e.what());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The program first, so that the bare window takes its size.
    benchmark::RegisterBenchmark("Startup/ToLoginForm", BM_Start, true)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
    benchmark::RegisterBenchmark("Startup/BareWindow", BM_Start, false)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
    RatioReporter reporter;
    bench::run(reporter);
    return 0;
}
