/*
 * Checks what the program does with errors while no database connection is open. The fixture
 * points the paths at a temporary folder and the usage reports at a local HTTP server, then
 * creates the forms as start-up does. One test shows errors through the error dialog and follows
 * them to the server as JSON requests sent by background threads. The other lets a database read
 * fail and inspects the message box that the scripted prompts caught.
 */
#include "ApplicationTitle.h"
#include "AppPaths.h"
#include "FbConnection.h"
#include "LocalHttpServer.h"
#include "ScriptedPrompts.h"
#include "Startup.h"
#include "TActivityThread.h"
#include "TdmData.h"
#include "TfmErrorDlg.h"
#include "UsageReport.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The program as it stands before login: forms made by the start-up, no
// database attached, reports aimed at a local server.
class UsageReportStartupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Both redirections come before the forms are created, so that nothing the forms do can
        // reach the real paths or server.
        AppPaths::setForTest(dir.path());
        SetUsageServerHostForTest(server.hostAndPort());
        Startup::createForms();
    }

    void TearDown() override
    {
        // The report threads must end before the forms and the server address they may depend on
        // are taken away.
        EXPECT_TRUE(TActivityThread::WaitAll(30000));
        // No event loop runs here, so objects waiting on deleteLater are deleted by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (fmErrorDlg)
            fmErrorDlg->close();
        Startup::destroyForms();
        TfmErrorDlg::ForcedUsageReport = nullptr;
        ResetUsageServerHostForTest();
        AppPaths::setForTest(QString());
    }

    void writeIni(const QByteArray& text)
    {
        QFile f(AppPaths::iniFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

    QTemporaryDir dir;
    LocalHttpServer server;
    ScopedScriptedPrompts prompts;
};

TEST_F(UsageReportStartupTest, EveryErrorShownBeforeLoginIsReportedWithTheIniIDWithoutADatabaseOrABox)
{
    // The forms already exist when this is written, so INI-42 can arrive only if the ID is read
    // afterwards.
    writeIni("[Settings]\nclientid=INI-42\n");
    prompts->strictMessages = true;
    const QString title = QStringLiteral("خطأ أثناء الدخول");

    // The same error twice must give two requests: repeats are not merged.
    for (int i = 0; i < 2; ++i) {
        fmErrorDlg->ShowError(QStringLiteral("login"), title, QStringLiteral("detail"), false);
        fmErrorDlg->close();
    }

    ASSERT_TRUE(server.waitForRequests(2, 15000));
    ASSERT_TRUE(TActivityThread::WaitAll(15000));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2);
    const QJsonObject details{{"module", "login"}, {"title", title}, {"error", "true"}};
    for (const auto& r : requests) {
        EXPECT_EQ(r.path, QByteArray("/zelkaf/count.php"));
        EXPECT_EQ(r.header("Content-Type"), QByteArray("application/json;  charset=UTF-8"));
        const QJsonObject doc = QJsonDocument::fromJson(r.body).object();
        EXPECT_EQ(doc.value("clientid").toString(), QStringLiteral("INI-42"));
        EXPECT_EQ(doc.value("version").toString(), QStringLiteral("4.1.26"));
        EXPECT_EQ(doc.value("module").toString(), QStringLiteral("login"));
        // subdetails is a string holding JSON of its own; comparing parsed objects ignores key
        // order.
        EXPECT_EQ(QJsonDocument::fromJson(doc.value("subdetails").toString().toUtf8()).object(), details);
    }
    EXPECT_FALSE(dmData->IBConnection1->isOpen());
    EXPECT_FALSE(dmData->ibcSuper->isOpen());
    EXPECT_TRUE(prompts->recorded().empty());
}

TEST_F(UsageReportStartupTest, AFailedReadOfTheClientIDIsShownInABoxCaptionedWithTheTitle)
{
    ApplicationTitle::set(Startup::applicationTitle());   // what start-up sets first
    // Not attached: the read fails.
    EXPECT_TRUE(dmData->GetConfigClientID().isEmpty());
    const auto shown = prompts->messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, Startup::applicationTitle());
    ApplicationTitle::set(QString());
    // The database's words below the sentence that says what failed.
    EXPECT_EQ(shown[0].text, QStringLiteral("تعذرت قراءة رقم التثبيت من قاعدة البيانات:\n") + dmData->LastError);
    EXPECT_FALSE(dmData->LastError.isEmpty());
}

} // namespace
