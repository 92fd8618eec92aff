/*
 * Sends usage and error reports to a local HTTP server and checks the requests, the ini file and
 * the client id in the Config table. The fixture redirects the server address, the ini folder and
 * both connections of TdmData to test places, then leaves the state found after login. Reports
 * travel on TActivityThread workers, so a test triggers them, waits in settle and only then looks
 * at what arrived. An ordinary report takes its client id from Config, then from the ini, and
 * otherwise makes one and stores it; an error report just reads what is there.
 */
#include "UsageReport.h"

#include "AppPaths.h"
#include "FbConnection.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "IniFile.h"
#include "LocalHttpServer.h"
#include "TActivityThread.h"
#include "TdmData.h"
#include "TestDatabase.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantMap>
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>

namespace {

const QByteArray UsagePath = "/zelkaf/count.php";

// Commits at once, so the row is visible to the connections of dm and to the checking attachments.
// The commit also ends whatever else is pending on c.
void exec(FbConnection* c, const QString& sql, const QVariantMap& params = {})
{
    FbQuery q(c);
    q.setSql(sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.setParam(it.key(), it.value());
    q.execSql();
    c->transaction()->commit();
}

// The day mark in the ini is compared as text, so this has to use the same locale and short format
// as the code that writes it.
QString today()
{
    return QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
}

// One received report, taken apart.
struct Report
{
    QString clientid, version, module, subdetails;
};

// A body that is not a JSON object, or a missing member, gives empty texts rather than an error.
// subdetails is itself a JSON text inside a string; it is returned with one level of escaping
// removed.
Report parse(const LocalHttpServer::Request& r)
{
    const QJsonObject o = QJsonDocument::fromJson(r.body).object();
    return {o.value("clientid").toString(), o.value("version").toString(),
            o.value("module").toString(), o.value("subdetails").toString()};
}

class UsageReportTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        ASSERT_TRUE(iniDir.isValid());
        AppPaths::setForTest(iniDir.path());
        // The server has to be running before its address can be handed on, because the port is
        // known only from then on.
        server = std::make_unique<LocalHttpServer>();
        ASSERT_NE(server->port(), 0);
        SetUsageServerHostForTest(server->hostAndPort());
        // This version appears as "4.1.26" in the request bodies compared below.
        SetUsageVersion(4, 1, 26);

        // The Config row as the settings window leaves it, without a client id.
        exec(conn, QStringLiteral("insert into Config (ID, Title, Enabled) values (1, 'Org', -1)"));

        dm = std::make_unique<TdmData>();
        // Both connections get the same database and login, but only the main one is opened;
        // ibcSuper is left closed so that tests can see whether a report attached it.
        for (FbConnection* c : {dm->IBConnection1, dm->ibcSuper}) {
            c->setDatabaseName(db->databaseName());
            c->setUserName(db->userName());
            c->setPassword(db->password());
        }
        // As after login: the main connection is open, the administrator
        // connection not yet.
        dm->IBConnection1->open();
        // Messages are collected instead of shown, so a test can require that reporting stayed
        // silent or check the exact text.
        dm->onShowMessage = [this](const QString& text) { messages.append(text); };
    }

    void TearDown() override
    {
        // Workers may still be talking to the server, so they have to end before the server and
        // the module are destroyed.
        EXPECT_TRUE(TActivityThread::WaitAll(30000));
        // Finished workers are freed by deferred deletion, which needs the event queue to be
        // handled; no event loop runs between tests, so it is done by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        dm.reset();
        server.reset();
        // The server address and the ini folder are global settings that outlive the fixture, so
        // both are put back for the tests that follow.
        ResetUsageServerHostForTest();
        AppPaths::setForTest(QString());
        DbTest::TearDown();
    }

    void writeIni(const QString& text)
    {
        QFile f(AppPaths::iniFile());
        // Truncate replaces the whole file, so each call also drops the day marks and settings
        // written before. A failing ASSERT leaves just this helper, not the calling test.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }

    QString iniValue(const QString& section, const QString& key)
    {
        // Opens the ini anew for each read, so the result is what the file holds now and not an
        // earlier copy.
        return IniFile(AppPaths::iniFile()).readString(section, key);
    }

    // Config.ClientID as another attachment sees it: only committed work.
    QVariant committedClientID()
    {
        auto other = db->connect();
        FbQuery q(other.get());
        q.setSql(QStringLiteral("select ClientID from Config where ID = 1"));
        q.open();
        return q.field(0).value();
    }

    void setConfigClientID(const QVariant& id)
    {
        // Passing an empty QVariant stores NULL, which brings back the state without a client id.
        // It runs on conn, so it also works while the connections of dm are closed.
        exec(conn, QStringLiteral("update Config set ClientID = :ID where ID = 1"), {{"ID", id}});
    }

    // Waits for count reports, then for every worker, and returns what came.
    QList<LocalHttpServer::Request> settle(int count)
    {
        EXPECT_TRUE(server->waitForRequests(count, 15000));
        // A surplus report could still be under way when count is reached. Once the workers have
        // ended it is in the list too, and the size checks of the tests can catch it. The list
        // grows until server->clear(), so count means the total since then.
        EXPECT_TRUE(TActivityThread::WaitAll(15000));
        return server->requests();
    }

    QTemporaryDir iniDir;
    std::unique_ptr<LocalHttpServer> server;
    std::unique_ptr<TdmData> dm;
    QStringList messages;
};

TEST_F(UsageReportTest, OnceADayPerModuleButForcedAndErrorReportsEveryTime)
{
    SetUsageVersion(7, 0, 12);
    const QString yesterday = QLocale().toString(QDate::currentDate().addDays(-1), QLocale::ShortFormat);
    // A mark from an earlier day must not hold back today's report for cheques.
    writeIni(QStringLiteral("[Activity]\ncheques=%1\n").arg(yesterday));

    // Nine calls follow but seven reports are due: one each for accounting, stock and cheques, two
    // forced ones for update and two for the error. The first call of the day wins, so entry 120
    // is sent and 121 is dropped.
    RecordActivity(QStringLiteral("accounting"), QJsonObject{{"CurrentEntryID", 120}});
    RecordActivity(QStringLiteral("accounting"), QJsonObject{{"CurrentEntryID", 121}});
    RecordActivity(QStringLiteral("stock"), QJsonObject{{"LastBillID", 9}});
    RecordActivity(QStringLiteral("stock"), QJsonObject{{"LastBillID", 10}});
    RecordActivity(QStringLiteral("cheques"));
    // The last argument forces the report, so the same call repeated is sent again.
    RecordActivity(QStringLiteral("update"), QJsonObject{{"action", "Downloading"}, {"version", "4.2.0"}}, true);
    RecordActivity(QStringLiteral("update"), QJsonObject{{"action", "Downloading"}, {"version", "4.2.0"}}, true);
    const QJsonObject error{{"module", "main"}, {"title", "t"}, {"error", "true"}};
    RecordErrorActivity(QStringLiteral("main"), error);
    RecordErrorActivity(QStringLiteral("main"), error);

    const auto requests = settle(7);
    QStringList got;
    for (const auto& r : requests) {
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.path, UsagePath);
        const Report rep = parse(r);
        EXPECT_EQ(rep.version, QStringLiteral("7.0.12"));
        got.append(rep.module + QLatin1Char(' ') + rep.subdetails);
    }
    // The workers run side by side and their reports may arrive in any order, so the texts are
    // sorted before comparing. The object keys come sorted as well: QJsonObject writes error,
    // module, title although they were given in another order.
    got.sort();
    EXPECT_EQ(got, (QStringList{
                       QStringLiteral("accounting {\"CurrentEntryID\":120}"),
                       QStringLiteral("cheques {}"),
                       QStringLiteral("main {\"error\":\"true\",\"module\":\"main\",\"title\":\"t\"}"),
                       QStringLiteral("main {\"error\":\"true\",\"module\":\"main\",\"title\":\"t\"}"),
                       QStringLiteral("stock {\"LastBillID\":9}"),
                       QStringLiteral("update {\"action\":\"Downloading\",\"version\":\"4.2.0\"}"),
                       QStringLiteral("update {\"action\":\"Downloading\",\"version\":\"4.2.0\"}"),
                   }));
    // Forced reports mark the day as well.
    for (const char* module : {"accounting", "stock", "cheques", "update", "main"})
        EXPECT_EQ(iniValue(QStringLiteral("activity"), QString::fromLatin1(module)), today()) << module;
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(UsageReportTest, NothingIsSentOrMarkedWhenReportingIsOffOrTheBuildNamesNoServer)
{
    struct Case { const char* stats; bool on; };
    // An empty value leaves reporting on, and so does an absent key, checked after the loop; 0, no
    // and false, the last also in capitals, switch it off.
    const Case cases[] = {{"", true}, {"1", true}, {"true", true}, {"True", true},
                          {"0", false}, {"false", false}, {"FALSE", false}, {"no", false}};
    for (const Case& c : cases) {
        writeIni(QStringLiteral("[Settings]\nstats=%1\n").arg(QString::fromLatin1(c.stats)));
        EXPECT_EQ(IsStatsEnabled(), c.on) << c.stats;
    }
    writeIni(QStringLiteral("[Settings]\nclientid=\n"));
    EXPECT_TRUE(IsStatsEnabled()) << "absent key";

    // The switch stops forced and error reports as well as ordinary ones. The file is rewritten
    // here, so an activity section found afterwards could only come from these calls.
    writeIni(QStringLiteral("[Settings]\nstats=0\n"));
    RecordActivity(QStringLiteral("accounting"), QJsonObject{{"CurrentEntryID", 1}});
    RecordActivity(QStringLiteral("update"), QJsonObject{}, true);
    RecordErrorActivity(QStringLiteral("main"), QJsonObject{{"error", "true"}});
    // The count is taken right after the calls, without waiting: with reporting off no worker may
    // be started at all.
    EXPECT_EQ(TActivityThread::LiveCount(), 0);
    EXPECT_FALSE(IniFile(AppPaths::iniFile()).sectionExists(QStringLiteral("activity")));
    EXPECT_TRUE(committedClientID().isNull()) << "no client id is made while reporting is off";

    // A build without a usage server: the ini's switch is on, still nothing.
    ResetUsageServerHostForTest();
    // Continuing in a build that names a server would send test reports to it, so the rest is
    // skipped.
    if (!UsageServerURL().isEmpty())
        GTEST_SKIP() << "this build names a usage server";
    writeIni(QStringLiteral("[Settings]\nstats=1\n"));
    RecordActivity(QStringLiteral("accounting"));
    RecordErrorActivity(QStringLiteral("main"), QJsonObject{});
    EXPECT_EQ(TActivityThread::LiveCount(), 0);
    EXPECT_FALSE(IniFile(AppPaths::iniFile()).sectionExists(QStringLiteral("activity")));
    EXPECT_TRUE(committedClientID().isNull());

    // Back on the test server, the next report is the only one it ever got.
    SetUsageServerHostForTest(server->hostAndPort());
    // The server was never cleared in this test, so one request in total also proves that the
    // calls above sent nothing.
    RecordActivity(QStringLiteral("voucher"));
    const auto requests = settle(1);
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(parse(requests[0]).module, QStringLiteral("voucher"));
}

TEST_F(UsageReportTest, TheRequestCarriesTheFourMembersInOrderAndTheContentTypeWithTwoBlanks)
{
    // A fixed id makes the whole body predictable, so it can be compared byte by byte.
    setConfigClientID(QStringLiteral("AB37-1405-42"));
    RecordActivity(QStringLiteral("accounting"), QJsonObject{{"CurrentEntryID", 120}});
    auto requests = settle(1);
    ASSERT_EQ(requests.size(), 1);
    const auto& r = requests[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, UsagePath);
    EXPECT_EQ(r.header("Content-Type"), QByteArray("application/json;  charset=UTF-8"));
    // The order clientid, version, module, subdetails is part of the check. A body written from a
    // QJsonObject would be sorted by key and put version last. The details are a quoted JSON text,
    // hence the escaped quotes inside.
    EXPECT_EQ(r.body, QByteArray(R"({"clientid":"AB37-1405-42","version":"4.1.26","module":"accounting",)"
                                 R"("subdetails":"{\"CurrentEntryID\":120}"})"));
    // The length has to count the bytes of the body, not its characters.
    EXPECT_EQ(r.header("Content-Length"), QByteArray::number(r.body.size()));

    // No details give the text of an empty object; texts travel as UTF-8.
    server->clear();
    const QString title = QStringLiteral("خطأ عام \"x\"");
    RecordErrorActivity(QStringLiteral("login"), QJsonObject{{"title", title}});
    RecordActivity(QStringLiteral("documents"));
    requests = settle(2);
    ASSERT_EQ(requests.size(), 2);
    QList<QByteArray> bodies{requests[0].body, requests[1].body};
    // Both bodies are equal up to the module, so sorting puts documents before login whichever
    // arrived first.
    std::sort(bodies.begin(), bodies.end());
    EXPECT_EQ(bodies[0], QByteArray(R"({"clientid":"AB37-1405-42","version":"4.1.26","module":"documents",)"
                                    R"("subdetails":"{}"})"));
    EXPECT_EQ(bodies[1], QByteArray(R"({"clientid":"AB37-1405-42","version":"4.1.26","module":"login",)"
                                    R"("subdetails":"{\"title\":\")")
                             + QStringLiteral("خطأ عام ").toUtf8() + QByteArray(R"(\\\"x\\\"\"}"})"));
}

TEST_F(UsageReportTest, AFreshInstallationMakesOneClientIDStoresItAndSendsIt)
{
    // The id contains the date and time of its making. Taking the time on both sides of the call
    // lets the checks accept either value when a minute or a day turns over in between.
    const QDateTime before = QDateTime::currentDateTime();
    RecordActivity(QStringLiteral("accounting"));
    const QDateTime after = QDateTime::currentDateTime();
    // Read without waiting for the worker: the id has to be committed by the time RecordActivity
    // returns.
    const QString stored = committedClientID().toString();

    // Three parts: the day number in capital hex digits, the time as hhmm and a number of one or
    // two digits.
    static const QRegularExpression form(QStringLiteral("^([0-9A-F]{4,})-([0-9]{4})-([0-9]{1,2})$"));
    const auto m = form.match(stored);
    ASSERT_TRUE(m.hasMatch()) << stored.toStdString();
    // Days are counted from 30 December 1899. For example 1 January 2020 is day 43831, which is
    // AB37 in hex, and 14:05 would follow as 1405.
    const QDate epoch(1899, 12, 30);
    EXPECT_TRUE(m.captured(1) == QString::number(epoch.daysTo(before.date()), 16).toUpper()
                || m.captured(1) == QString::number(epoch.daysTo(after.date()), 16).toUpper());
    EXPECT_TRUE(m.captured(2) == before.toString(QStringLiteral("hhmm"))
                || m.captured(2) == after.toString(QStringLiteral("hhmm")));
    // The last number is written without padding: 7 and 0 are accepted, 07 is not.
    EXPECT_FALSE(m.captured(3).startsWith(QLatin1Char('0')) && m.captured(3).size() > 1);
    EXPECT_TRUE(dm->ibcSuper->isOpen()) << "stored on the administrator connection";

    // The next module sends the same id; the row keeps the first id stored.
    RecordActivity(QStringLiteral("stock"));
    const auto requests = settle(2);
    ASSERT_EQ(requests.size(), 2);
    for (const auto& r : requests)
        EXPECT_EQ(parse(r).clientid, stored);
    // An id that is already stored is not replaced, yet the call still reports success.
    EXPECT_TRUE(dm->SetConfigClientID(QStringLiteral("LATER-ID")));
    EXPECT_EQ(committedClientID().toString(), stored);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(UsageReportTest, TheIniIDFillsAnEmptyConfigRowAndTheConfigRowWins)
{
    struct Case { QVariant config; const char* ini; const char* sent; const char* storedAfter; };
    // In the first case Config is empty, so the ini id is sent and copied into the row. In the
    // second Config already holds DB-1, which is sent and stays, and the ini id is ignored.
    const Case cases[] = {
        {QVariant(), "INI-77", "INI-77", "INI-77"},
        {QStringLiteral("DB-1"), "INI-77", "DB-1", "DB-1"},
        {QStringLiteral("DB-1"), "", "DB-1", "DB-1"},
    };
    int n = 0;
    for (const Case& c : cases) {
        setConfigClientID(c.config);
        // The blanks around the value belong to the test: INI-77 has to be sent and stored without
        // them.
        writeIni(QStringLiteral("[Settings]\nClientID= %1 \n").arg(QString::fromLatin1(c.ini)));
        server->clear();
        // Each round reports a module name of its own, so the rule of one report a day cannot hold
        // it back.
        RecordActivity(QStringLiteral("module%1").arg(++n));
        const auto requests = settle(1);
        ASSERT_EQ(requests.size(), 1);
        EXPECT_EQ(parse(requests[0]).clientid, QString::fromLatin1(c.sent)) << c.ini;
        EXPECT_EQ(committedClientID().toString(), QString::fromLatin1(c.storedAfter)) << c.ini;
    }
}

TEST_F(UsageReportTest, StoringTheClientIDCommitsNothingOfTheSharedTransaction)
{
    // Work of a posting in progress on the shared transaction.
    dm->sqGeneral->setSql(QStringLiteral(
        "insert into Groups (GroupID, GroupName, EntryAllowed) values (77, 'pending', 1)"));
    // Starts the shared transaction and leaves an insert pending in it, which the report must
    // neither commit nor roll back.
    dm->sqGeneral->execSql();
    ASSERT_TRUE(dm->SQLTransaction1->isActive());

    RecordActivity(QStringLiteral("accounting"));
    // The id is visible to another attachment while the shared transaction is still open, so it
    // must have been stored and committed in a different one.
    const QString stored = committedClientID().toString();
    EXPECT_FALSE(stored.isEmpty());
    EXPECT_TRUE(dm->SQLTransaction1->isActive()) << "the shared transaction was ended";

    // Only a rollback can show the difference: group 77 disappears if its insert was still
    // pending, while the client id has to survive.
    dm->SQLTransaction1->rollback();
    auto other = db->connect();
    FbQuery q(other.get());
    q.setSql(QStringLiteral("select count(*) from Groups where GroupID = 77"));
    q.open();
    EXPECT_EQ(q.field(0).asInteger(), 0) << "the pending insert was committed";
    EXPECT_EQ(committedClientID().toString(), stored);

    const auto requests = settle(1);
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(parse(requests[0]).clientid, stored);
}

TEST_F(UsageReportTest, TheErrorReportNeverConnectsNorWritesTheDatabase)
{
    struct Case { bool mainOpen; QVariant config; const char* ini; const char* sent; };
    // With the main connection closed, DB-ID is in the table but INI-9 is sent. With it open,
    // Config comes first and the ini second. When neither has an id the report goes out with an
    // empty one.
    const Case cases[] = {
        {false, QStringLiteral("DB-ID"), "INI-9", "INI-9"},   // closed: the database is not asked
        {false, QStringLiteral("DB-ID"), "", ""},             // nothing known: sent at once without an id
        {true, QStringLiteral("DB-ID"), "INI-9", "DB-ID"},
        {true, QVariant(), "INI-9", "INI-9"},                 // not copied into Config here
        {true, QVariant(), "", ""},                           // no id is made here
    };
    for (const Case& c : cases) {
        setConfigClientID(c.config);
        writeIni(QStringLiteral("[Settings]\nclientid=%1\n").arg(QString::fromLatin1(c.ini)));
        // The rounds share one module, so the connection is brought into the state the case asks
        // for each time; the first two cases close it and the third opens it again.
        if (c.mainOpen && !dm->IBConnection1->isOpen())
            dm->IBConnection1->open();
        if (!c.mainOpen)
            dm->IBConnection1->close();
        server->clear();

        RecordErrorActivity(QStringLiteral("login"),
                            QJsonObject{{"module", "login"}, {"title", "t"}, {"error", "true"}});
        // Checked before waiting for the report: the call may neither open a closed main
        // connection nor close an open one.
        EXPECT_EQ(dm->IBConnection1->isOpen(), c.mainOpen);
        EXPECT_FALSE(dm->ibcSuper->isOpen()) << "the administrator connection was attached";

        const auto requests = settle(1);
        ASSERT_EQ(requests.size(), 1);
        EXPECT_EQ(parse(requests[0]).clientid, QString::fromLatin1(c.sent)) << c.mainOpen << c.ini;
        // Config must be as it was set, including NULL in the last two cases, where an ordinary
        // report would have stored an id.
        EXPECT_EQ(committedClientID(), c.config) << c.mainOpen << c.ini;
    }
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(UsageReportTest, NoReportWaitsForTheServer)
{
    setConfigClientID(QStringLiteral("DB-ID"));
    // The server takes the requests and keeps the answers back: both calls
    // return while their workers still wait.
    server->holdAnswers();
    RecordActivity(QStringLiteral("accounting"));
    RecordErrorActivity(QStringLiteral("main"), QJsonObject{});
    ASSERT_TRUE(server->waitForRequests(2, 15000));
    // Both requests have arrived and neither has an answer, so both workers must still be alive
    // although the calls returned long before.
    EXPECT_EQ(TActivityThread::LiveCount(), 2);
    // The answers have to be released before waiting, otherwise the workers could not finish and
    // WaitAll would run into its time limit.
    server->releaseAnswers();
    EXPECT_TRUE(TActivityThread::WaitAll(15000));

    // An unreachable server: nothing is shown, the day is still marked.
    quint16 deadPort;
    {
        // Listening on port 0 makes the system choose a free port. The probe closes at the end of
        // the block, which leaves a port number with nobody listening.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        deadPort = probe.serverPort();
    }
    SetUsageServerHostForTest(QStringLiteral("127.0.0.1:%1").arg(deadPort));
    RecordActivity(QStringLiteral("stock"));
    EXPECT_TRUE(TActivityThread::WaitAll(15000));
    // The mark does not depend on success: a report that could not be delivered is not tried again
    // the same day.
    EXPECT_EQ(iniValue(QStringLiteral("activity"), QStringLiteral("stock")), today());
    EXPECT_TRUE(messages.isEmpty());
    // A finished worker is freed through the event queue, so waiting events and then the deferred
    // deletions are handled before the count is read.
    QTest::qWait(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(TActivityThread::LiveCount(), 0) << "a finished worker is freed";
}

TEST_F(UsageReportTest, AFailingReadOfTheStoredIDIsShownAndTheReportStillGoes)
{
    // The main connection is gone; the ini's id is stored through the
    // administrator connection and sent.
    dm->IBConnection1->close();
    writeIni(QStringLiteral("[Settings]\nclientid=INI-5\n"));
    // Cleared so that an error text found afterwards must come from this call.
    dm->LastError.clear();
    RecordActivity(QStringLiteral("accounting"));
    // Has to stop the test when it fails, because first() may not be called on an empty list.
    ASSERT_FALSE(messages.isEmpty());
    // The message ends with the database error. Comparing with LastError after the call also
    // requires that the later successful storing leaves that text in place.
    EXPECT_EQ(messages.first(), QStringLiteral("تعذرت قراءة رقم التثبيت من قاعدة البيانات:\n") + dm->LastError);
    EXPECT_FALSE(dm->LastError.isEmpty());
    const auto requests = settle(1);
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(parse(requests[0]).clientid, QStringLiteral("INI-5"));
    // The id reached Config although the main connection was closed, so storing does not depend on
    // it.
    EXPECT_EQ(committedClientID().toString(), QStringLiteral("INI-5"));
}

TEST_F(UsageReportTest, HttpPostJsonTellsAnAnswerFromNone)
{
    struct Case { QByteArray path; int status; QByteArray body; bool result; const char* response; };
    // What counts is a body with content, not the status: 404 with a text is a success, while 200
    // with nothing but blanks and a line break is a failure with an empty response.
    const Case cases[] = {
        {"/ok", 200, "counted", true, "counted"},
        {"/missing", 404, "not here", true, "not here"},   // any status is an answer
        {"/blank", 200, "  \r\n", false, ""},
    };
    for (const Case& c : cases) {
        LocalHttpServer::Response answer;
        answer.status = c.status;
        answer.reason = c.status == 200 ? "OK" : "Not Found";
        answer.body = c.body;
        // Each case has its own path, so the prepared answers cannot be mixed up.
        server->setResponse(c.path, answer);
        QString response;
        const bool result = HttpPostJson(server->url(QString::fromLatin1(c.path)), "{\"a\":1}", response, QStringLiteral("POST"));
        EXPECT_EQ(result, c.result) << c.path.constData();
        EXPECT_EQ(response, QString::fromLatin1(c.response)) << c.path.constData();
    }
    // No waiting is needed, because HttpPostJson returns only after the answer has come.
    const auto requests = server->requests();
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[0].body, QByteArray("{\"a\":1}"));
    EXPECT_EQ(requests[0].header("Content-Type"), QByteArray(ActivityContentType));

    // Without a listener the connection is refused, which gives the case where no answer comes at
    // all.
    quint16 deadPort;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        deadPort = probe.serverPort();
    }
    QString response;
    // Leaves out the method, so the default is used here. On failure response carries the error
    // instead of an answer.
    EXPECT_FALSE(HttpPostJson(QStringLiteral("http://127.0.0.1:%1/x").arg(deadPort), "{}", response));
    // The error has the form of a number, a blank and a text; the exact wording is left open
    // because it may differ between systems.
    static const QRegularExpression numberAndText(QStringLiteral("^[0-9]+ \\S.*"));
    EXPECT_TRUE(numberAndText.match(response).hasMatch()) << response.toStdString();
}

} // namespace
