// SIGTERM and SIGINT end the program without committing anything: the
// shared transaction is rolled back and the connections are closed before
// the event loop is told to quit.

#include "TerminationSignals.h"

#include "AppTest.h"
#include "FbQuery.h"
#include "TdmData.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <csignal>
#include <unistd.h>

namespace {

class TerminationSignalsTest : public AppTest
{
protected:
    void TearDown() override
    {
        TerminationSignals::uninstall();
        AppTest::TearDown();
    }

    // Runs events until the quit action ran (at most a few seconds).
    bool waitForQuit()
    {
        QElapsedTimer clock;
        clock.start();
        while (!quit && clock.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return quit;
    }

    bool quit = false;
};

} // namespace

TEST_F(TerminationSignalsTest, EachSignalRollsBackClosesTheConnectionsAndQuits)
{
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        quit = false;
        connectData();
        dmData->OpenSuperConnection();
        {
            // Work pending in the shared transaction.
            FbQuery q(dmData->IBConnection1, dmData->SQLTransaction1);
            q.setSql(QStringLiteral("insert into Messages (MsgText) values ('pending')"));
            q.execSql();
        }

        TerminationSignals::install([this] { quit = true; });
        ASSERT_EQ(::kill(::getpid(), signal), 0);
        ASSERT_TRUE(waitForQuit());
        EXPECT_FALSE(dmData->IBConnection1->isOpen());
        EXPECT_FALSE(dmData->ibcSuper->isOpen());
        EXPECT_EQ(testdb::scalar(conn, QStringLiteral("select count(*) from Messages")).toInt(), 0);
        delete dmData;
        dmData = nullptr;
    }
}
