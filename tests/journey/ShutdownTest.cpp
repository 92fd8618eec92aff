// Ending the program with SIGTERM or SIGINT: it quits at once, and nothing
// pending reaches the database.

#include "Journey.h"

#include "FbQuery.h"
#include "TdmData.h"
#include "TerminationSignals.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <unistd.h>

// After the login has attached the database, whose client library puts its
// own handlers on the two signals: the program's own handling still rolls
// back, closes the connections and quits.
TEST_P(JourneyTest, ASignalAfterTheLoginRollsBackClosesTheConnectionsAndQuits)
{
    prompts->strictMessages = true;
    startProgram();
    ASSERT_FALSE(HasFatalFailure());
    bool quit = false;
    TerminationSignals::install([&quit] { quit = true; });   // as the start-up does before its event loop
    ASSERT_TRUE(logIn(password));
    {
        // Work pending in the shared transaction, as an open dialog may hold.
        FbQuery q(dmData->IBConnection1, dmData->SQLTransaction1);
        q.setSql(QStringLiteral("insert into Messages (MsgText) values ('pending')"));
        q.execSql();
    }
    ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
    QElapsedTimer clock;
    clock.start();
    while (!quit && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    TerminationSignals::uninstall();
    ASSERT_TRUE(quit);
    EXPECT_FALSE(dmData->IBConnection1->isOpen());

    // The database is whole and holds nothing of the pending work.
    EXPECT_EQ(storedRows(QStringLiteral("select count(*) from Messages")), QStringList{QStringLiteral("0")});
}

// The program itself, as the run command starts it, ends at once and cleanly
// on SIGTERM or SIGINT instead of staying up over a database that is gone.
TEST_P(JourneyTest, TheProgramEndsCleanlyOnSigtermAndSigint)
{
    if (serverMode())
        GTEST_SKIP() << "the login form attaches no database: one engine says it all";
    // The program stands beside the creation tool.
    const QString tool = qEnvironmentVariable("ZELKAF_INITDB");
    ASSERT_FALSE(tool.isEmpty()) << "ZELKAF_INITDB names the creation tool";
    const QString program = QFileInfo(tool).dir().filePath(QStringLiteral("zelkaf"));
    ASSERT_TRUE(QFileInfo::exists(program)) << program.toStdString();
    // The program finds its settings beside itself: a copy in the folder
    // that holds them.
    const QString copy = programDir->filePath(QStringLiteral("zelkaf"));
    ASSERT_TRUE(QFile::copy(program, copy));
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        QProcess p;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(environment);
        p.start(copy, {});
        ASSERT_TRUE(p.waitForStarted(10000));
        // Up on its login form once it catches the signal.
        bool catching = false;
        for (int i = 0; i < 400 && !catching; ++i) {
            QFile status(QStringLiteral("/proc/%1/status").arg(p.processId()));
            if (status.open(QIODevice::ReadOnly)) {
                for (const QByteArray& line : status.readAll().split('\n')) {
                    if (line.startsWith("SigCgt:"))
                        catching = (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1;
                }
            }
            if (!catching)
                QTest::qWait(50);
        }
        ASSERT_TRUE(catching) << "the program never caught the signal";
        ASSERT_EQ(::kill(pid_t(p.processId()), signal), 0);
        ASSERT_TRUE(p.waitForFinished(10000)) << "still running after the signal";
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0);
    }
}
