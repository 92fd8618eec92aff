#include "TfmUpdate.h"

#include "AppPaths.h"
#include "LocalHttpServer.h"
#include "ScriptedPrompts.h"
#include "TActivityThread.h"
#include "TfmAbout.h"
#include "TfmMain.h"
#include "THTTPDownload.h"
#include "TfmErrorDlg.h"
#include "UpdateServer.h"
#include "UsageReport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <functional>

namespace {

const QString NoAccessText = QStringLiteral("تعذر الوصول لمعلومات التحديث");
const QString ReadErrorText = QStringLiteral("حدث خطأ أثناء الوصول لمعلومات التحديث");
const QString DownloadErrorTitle = QStringLiteral("تعذر تحميل النسخةالجديدة");
const QString NotFoundTitle = QStringLiteral("النسخة الجديدة غير موجودة\n الرجاء المحاولة في وقت لاحق");
const QByteArray VersionPath = "/zelkaf/Zelkaf-Linux64-4";
const QByteArray ArchivePath = "/zelkaf/Zelkaf-Linux64-4.zip";
const QByteArray SignaturePath = "/zelkaf/Zelkaf-Linux64-4.zip.sig";

// An Ed25519 key pair made for the test: the public half goes to the
// program, the private half signs what the local server hands out.
class SigningKey
{
public:
    SigningKey() { m_key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"); }
    ~SigningKey() { EVP_PKEY_free(m_key); }

    QByteArray publicKey() const
    {
        QByteArray raw(32, '\0');
        size_t size = size_t(raw.size());
        EVP_PKEY_get_raw_public_key(m_key, reinterpret_cast<unsigned char*>(raw.data()), &size);
        return raw;
    }

    QByteArray sign(const QByteArray& data) const
    {
        QByteArray sig(64, '\0');
        size_t size = size_t(sig.size());
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, m_key);
        EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(sig.data()), &size,
                       reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()));
        EVP_MD_CTX_free(ctx);
        return sig;
    }

private:
    EVP_PKEY* m_key = nullptr;
};

LocalHttpServer::Response answer(const QByteArray& body, int status = 200, const QByteArray& reason = "OK")
{
    LocalHttpServer::Response r;
    r.status = status;
    r.reason = reason;
    r.contentType = "application/octet-stream";
    r.body = body;
    return r;
}

QByteArray randomBytes(int size)
{
    QByteArray bytes(size, '\0');
    for (char& c : bytes)
        c = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

bool waitUntil(const std::function<bool()>& done, int msecs = 15000)
{
    QDeadlineTimer deadline(msecs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

class TfmUpdateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        AppPaths::setForTest(dir.path());
        writeFile(AppPaths::iniFile(), "[Settings]\nclientid=UPD-1\n");
        SetUpdateServerForTest(server.hostAndPort(), key.publicKey());
        SetUsageServerHostForTest(server.hostAndPort());
        savedTerminate = TfmUpdate::Terminate;
        TfmUpdate::Terminate = [this] { ++terminated; };
        fmUpdate = new TfmUpdate();
        fmUpdate->SetVersion(4, 1, 26);
    }

    void TearDown() override
    {
        delete fmUpdate;
        EXPECT_TRUE(TActivityThread::WaitAll(15000));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete fmErrorDlg;
        TfmUpdate::Terminate = savedTerminate;
        ResetUsageServerHostForTest();
        ResetUpdateServerForTest();
        AppPaths::setForTest(QString());
    }

    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    // An updater beside the "executable" that writes where it ran and what
    // it was given.
    void installUpdater()
    {
        const QString path = dir.filePath(QStringLiteral("NarfUpdater"));
        writeFile(path, "#!/bin/sh\npwd > updater.out\nfor a in \"$@\"; do echo \"$a\" >> updater.out; done\n");
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    QStringList updaterOutput() const
    {
        QFile f(dir.filePath(QStringLiteral("updater.out")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // What the folder holds besides the ini file and the updater.
    QStringList leftovers() const
    {
        QStringList names = QDir(dir.path()).entryList(QDir::Files);
        names.removeAll(QFileInfo(AppPaths::iniFile()).fileName());
        names.removeAll(QStringLiteral("NarfUpdater"));
        names.removeAll(QStringLiteral("updater.out"));
        return names;
    }

    // An archive of Size random bytes and its valid signature on the server.
    QByteArray serveSignedArchive(int Size)
    {
        const QByteArray archive = randomBytes(Size);
        server.setResponse(ArchivePath, answer(archive));
        server.setResponse(SignaturePath, answer(key.sign(archive)));
        return archive;
    }

    void offer(const QByteArray& versionLine = "1.27\n")
    {
        server.setResponse(VersionPath, answer(versionLine));
        QString zip, version, error;
        bool newer = false;
        ASSERT_TRUE(fmUpdate->GetUpdateInfo(zip, version, error, newer)) << error.toStdString();
        ASSERT_TRUE(newer);
        fmUpdate->show();
    }

    // A download started from the offer whose archive the server holds back
    // (releaseAnswers lets it go).
    void startHeldDownload()
    {
        installUpdater();
        serveSignedArchive(20000);
        offer();
        server.holdAnswers();
        fmUpdate->bbDownload->click();
        ASSERT_TRUE(server.waitForRequests(2));   // the version file and the archive
    }

    // Clicks the download button and waits for its outcome: the program ends
    // or an error is shown.
    void download()
    {
        ASSERT_FALSE(errorShown());
        ASSERT_TRUE(fmUpdate->bbDownload->isEnabled());
        fmUpdate->bbDownload->click();
        EXPECT_FALSE(fmUpdate->bbDownload->isEnabled());
        EXPECT_TRUE(fmUpdate->laWait->isVisibleTo(fmUpdate));
        ASSERT_TRUE(waitUntil([&] { return terminated > 0 || errorShown(); }));
    }

    static bool errorShown() { return fmErrorDlg && fmErrorDlg->isVisible(); }

    QString errorTitle() const { return fmErrorDlg ? fmErrorDlg->stTitle->text() : QString(); }
    QString errorDetail() const { return fmErrorDlg ? fmErrorDlg->meDetail->toPlainText() : QString(); }
    void closeError()
    {
        if (errorShown())
            fmErrorDlg->close();
    }

    QTemporaryDir dir;
    LocalHttpServer server;
    SigningKey key;
    ScopedScriptedPrompts prompts;
    std::function<void()> savedTerminate;
    int terminated = 0;
};

} // namespace

TEST_F(TfmUpdateTest, FirstLineOfTheVersionFileDecidesWhetherANewerReleaseIsOffered)
{
    struct Case {
        QByteArray file;
        bool newer;
        const char* version;
    };
    const Case cases[] = {
        {"1.27", true, "4.1.27"},
        {"2.0", true, "4.2.0"},
        {"1.26", false, "4.1.26"},
        {"0.30", false, "4.0.30"},
        {"  1.9  \n", false, "4.1.9"},
        {"1.30\r\n1.5\nnot a version\n", true, "4.1.30"},
    };
    for (const Case& c : cases) {
        server.setResponse(VersionPath, answer(c.file));
        QString zip, version, error;
        bool newer = !c.newer;
        ASSERT_TRUE(fmUpdate->GetUpdateInfo(zip, version, error, newer)) << c.file.constData();
        EXPECT_EQ(newer, c.newer) << c.file.constData();
        EXPECT_EQ(fmUpdate->bbDownload->isEnabled(), c.newer) << c.file.constData();
        EXPECT_EQ(version, QString::fromLatin1(c.version));
        EXPECT_EQ(fmUpdate->stNewVersion->text(), QString::fromLatin1(c.version));
        EXPECT_EQ(zip, QStringLiteral("Zelkaf-Linux64-4.zip"));
        EXPECT_EQ(fmUpdate->ZipName, zip);
    }
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), int(std::size(cases)));
    EXPECT_EQ(requests.front().method, QByteArray("GET"));
    EXPECT_EQ(requests.front().path, VersionPath);
}

TEST_F(TfmUpdateTest, VersionFileThatIsNoVersionIsAnError)
{
    const LocalHttpServer::Response cases[] = {
        answer("<html><body>404 Not Found</body></html>", 404, "Not Found"),
        answer("1.99", 500, "Internal Server Error"),
        answer("abc"),
        answer("1"),
        answer("1.2.3"),
        answer(""),
    };
    for (const auto& c : cases) {
        server.setResponse(VersionPath, c);
        QString zip, version, error;
        bool newer = false;
        EXPECT_FALSE(fmUpdate->GetUpdateInfo(zip, version, error, newer)) << c.body.constData();
        EXPECT_TRUE(error.startsWith(ReadErrorText + QLatin1Char('\n'))) << error.toStdString();
        EXPECT_GT(error.size(), ReadErrorText.size() + 1) << "the conversion's message follows";
    }
}

TEST_F(TfmUpdateTest, NoAnswerWithinOneSecondIsAFailedCheck)
{
    server.holdAnswers();
    QElapsedTimer clock;
    clock.start();
    QString zip, version, error;
    bool newer = false;
    EXPECT_FALSE(fmUpdate->GetUpdateInfo(zip, version, error, newer));
    EXPECT_EQ(error, NoAccessText);
    EXPECT_LT(clock.elapsed(), 5000);
    server.releaseAnswers();

    // Nobody listening at all.
    SetUpdateServerForTest(QStringLiteral("127.0.0.1:1"), key.publicKey());
    EXPECT_FALSE(fmUpdate->GetUpdateInfo(zip, version, error, newer));
    EXPECT_EQ(error, NoAccessText);
}

TEST_F(TfmUpdateTest, CheckTellsWhenThereIsNothingNewShowsTheDialogOtherwiseAndReportsErrors)
{
    prompts->strictMessages = false;
    server.setResponse(VersionPath, answer("1.26\n"));
    fmUpdate->CheckForUpdate();
    ASSERT_EQ(prompts->messages().size(), 1u);
    EXPECT_EQ(prompts->lastText(), QStringLiteral("لا توجد نُسخة جديدة"));
    EXPECT_FALSE(fmUpdate->isVisible());
    // The check is reported once a day.
    ASSERT_TRUE(server.waitForRequests(2));
    ASSERT_TRUE(TActivityThread::WaitAll(15000));
    const auto report = server.requests().at(1);
    EXPECT_EQ(report.path, QByteArray("/zelkaf/count.php"));
    EXPECT_EQ(QJsonDocument::fromJson(report.body).object().value("module").toString(), QStringLiteral("update"));

    // A newer release: the dialog opens modally with both versions.
    server.setResponse(VersionPath, answer("2.3\n"));
    QString shownVersion, shownNew, shownTarget;
    bool wasModal = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!fmUpdate->isVisible())
            return;
        poll.stop();
        wasModal = QApplication::activeModalWidget() == fmUpdate;
        shownVersion = fmUpdate->stVersion->text();
        shownNew = fmUpdate->stNewVersion->text();
        shownTarget = fmUpdate->stTarget->text();
        fmUpdate->bbCancel->click();
    });
    poll.start(20);
    fmUpdate->CheckForUpdate();
    EXPECT_TRUE(wasModal);
    EXPECT_EQ(shownVersion, QStringLiteral("4.1.26"));
    EXPECT_EQ(shownNew, QStringLiteral("4.2.3"));
    EXPECT_EQ(shownTarget, QStringLiteral("Linux64"));
    EXPECT_EQ(prompts->messages().size(), 1u);

    // A failed check goes to the error dialog.
    server.setResponse(VersionPath, answer("garbage"));
    fmUpdate->CheckForUpdate();
    ASSERT_TRUE(fmErrorDlg && fmErrorDlg->isVisible());
    EXPECT_EQ(errorTitle(), QStringLiteral("خطأ أثناء التحديث"));
    EXPECT_TRUE(errorDetail().startsWith(ReadErrorText));
    EXPECT_EQ(fmErrorDlg->windowTitle(), QStringLiteral("خطأ"));
    closeError();
}

TEST_F(TfmUpdateTest, SignedArchiveIsKeptAndHandedToTheUpdaterAndTheProgramEnds)
{
    installUpdater();
    const QByteArray archive = serveSignedArchive(50000);
    offer();
    download();

    EXPECT_EQ(terminated, 1);
    EXPECT_FALSE(errorShown());
    EXPECT_EQ(fmUpdate->windowTitle(), QStringLiteral("تم التحميل"));
    EXPECT_EQ(fmUpdate->result(), int(QDialog::Accepted));
    EXPECT_EQ(leftovers(), QStringList{QStringLiteral("Zelkaf-Linux64-4.zip")});
    QFile saved(dir.filePath(QStringLiteral("Zelkaf-Linux64-4.zip")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), archive);

    // The updater runs in the executable's folder with the archive's name and
    // the executable's file name as its two arguments.
    ASSERT_TRUE(waitUntil([&] { return updaterOutput().size() == 3; }));
    const QStringList out = updaterOutput();
    EXPECT_EQ(QDir(out.at(0)).canonicalPath(), QDir(dir.path()).canonicalPath());
    EXPECT_EQ(out.at(1), QStringLiteral("Zelkaf-Linux64-4.zip"));
    EXPECT_EQ(out.at(2), AppPaths::baseName());

    // The start of the download is reported every time, with the version.
    ASSERT_TRUE(TActivityThread::WaitAll(15000));
    bool reported = false;
    for (const auto& r : server.requests()) {
        if (r.path != "/zelkaf/count.php")
            continue;
        const QJsonObject doc = QJsonDocument::fromJson(r.body).object();
        const QJsonObject details = QJsonDocument::fromJson(doc.value("subdetails").toString().toUtf8()).object();
        reported = reported || details == QJsonObject{{"action", "Downloading"}, {"version", "4.1.27"}};
    }
    EXPECT_TRUE(reported);
}

// Whatever the server sends that is not the signed archive is deleted, the
// updater is not started, and the button can be pressed again.
TEST_F(TfmUpdateTest, ArchiveThatFailsItsSignatureIsDeletedAndNothingStarts)
{
    installUpdater();
    const QByteArray archive = randomBytes(30000);
    struct Case {
        const char* name;
        std::function<void()> serve;
    };
    const Case cases[] = {
        {"signature of other bytes",
         [&] { server.setResponse(SignaturePath, answer(key.sign(archive.left(29999)))); }},
        {"signature by another key",
         [&] {
             SigningKey other;
             server.setResponse(SignaturePath, answer(other.sign(archive)));
         }},
        {"truncated signature", [&] { server.setResponse(SignaturePath, answer(key.sign(archive).left(63))); }},
        {"no signature on the server",
         [&] { server.setResponse(SignaturePath, answer("Not Found", 404, "Not Found")); }},
    };
    server.setResponse(ArchivePath, answer(archive));
    offer();
    int archiveRequests = 0;
    for (const Case& c : cases) {
        c.serve();
        download();
        ++archiveRequests;
        EXPECT_EQ(terminated, 0) << c.name;
        ASSERT_TRUE(fmErrorDlg && fmErrorDlg->isVisible()) << c.name;
        EXPECT_EQ(errorTitle(), DownloadErrorTitle) << c.name;
        EXPECT_FALSE(errorDetail().isEmpty()) << c.name;
        closeError();
        EXPECT_TRUE(leftovers().isEmpty()) << c.name << ": " << leftovers().join(' ').toStdString();
        EXPECT_TRUE(updaterOutput().isEmpty()) << c.name;
        EXPECT_TRUE(fmUpdate->bbDownload->isEnabled()) << c.name;
        int seen = 0;
        for (const auto& r : server.requests())
            seen += r.path == ArchivePath ? 1 : 0;
        EXPECT_EQ(seen, archiveRequests) << "every click starts a new download";
    }
}

TEST_F(TfmUpdateTest, ErrorPagesAndShortRepliesAreReportedWithoutKeepingAFile)
{
    struct Case {
        LocalHttpServer::Response reply;
        QString title;
        QString detail;
    };
    const QByteArray shortBody(10000, 'x');
    const Case cases[] = {
        {answer("<html><h1>404 Not Found</h1></html>", 404, "Not Found"), NotFoundTitle, QString()},
        {answer("", 404, "Not Found"), NotFoundTitle, QString()},
        {answer("Service Unavailable", 503, "Service Unavailable"), DownloadErrorTitle,
         QStringLiteral("Service Unavailable")},
        {answer(shortBody), DownloadErrorTitle, QString::fromLatin1(shortBody)},
    };
    offer();
    for (const Case& c : cases) {
        server.setResponse(ArchivePath, c.reply);
        download();
        EXPECT_EQ(terminated, 0);
        ASSERT_TRUE(fmErrorDlg && fmErrorDlg->isVisible());
        EXPECT_EQ(errorTitle(), c.title);
        EXPECT_EQ(errorDetail(), c.detail);
        closeError();
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
        EXPECT_TRUE(fmUpdate->bbDownload->isEnabled());
    }

    // One byte more is an archive.
    installUpdater();
    serveSignedArchive(10001);
    download();
    EXPECT_EQ(terminated, 1);
    EXPECT_EQ(leftovers(), QStringList{QStringLiteral("Zelkaf-Linux64-4.zip")});
}

// A slow server keeps the dialog responsive; the archive arrives when the
// server answers.
TEST_F(TfmUpdateTest, SlowArchiveReplyDoesNotBlockTheWindow)
{
    startHeldDownload();
    ASSERT_FALSE(HasFatalFailure());

    // Meanwhile the user-interface thread handles events.
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(10);
    waitUntil([] { return false; }, 500);
    EXPECT_GT(ticks, 10);
    ASSERT_TRUE(fmUpdate->Download);
    EXPECT_TRUE(fmUpdate->Download->isRunning());
    EXPECT_TRUE(fmUpdate->laWait->isVisibleTo(fmUpdate));
    EXPECT_EQ(terminated, 0);

    server.releaseAnswers();
    ASSERT_TRUE(waitUntil([&] { return terminated > 0; }));
    EXPECT_EQ(leftovers(), QStringList{QStringLiteral("Zelkaf-Linux64-4.zip")});
}

// Cancel during the download abandons it: nothing is kept, nothing starts,
// and the program goes on.
TEST_F(TfmUpdateTest, CancelDuringTheDownloadAbandonsIt)
{
    startHeldDownload();
    ASSERT_FALSE(HasFatalFailure());
    fmUpdate->bbCancel->click();
    EXPECT_FALSE(fmUpdate->isVisible());
    EXPECT_EQ(fmUpdate->result(), int(QDialog::Rejected));

    server.releaseAnswers();
    waitUntil([] { return false; }, 1000);
    EXPECT_EQ(terminated, 0);
    EXPECT_FALSE(errorShown());
    EXPECT_TRUE(updaterOutput().isEmpty());
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
}

TEST_F(TfmUpdateTest, UpdaterThatCannotStartIsReported)
{
    serveSignedArchive(20000);
    offer();
    download();
    EXPECT_EQ(terminated, 0);
    ASSERT_TRUE(fmErrorDlg && fmErrorDlg->isVisible());
    EXPECT_EQ(errorTitle(), DownloadErrorTitle);
    EXPECT_TRUE(errorDetail().contains(QStringLiteral("NarfUpdater")));
    closeError();
}

// The main window's and the about box's update links run the check; a build
// without an update server and key leaves them disabled.
TEST_F(TfmUpdateTest, UpdateLinksRunTheCheckOnlyWhenTheBuildNamesAServer)
{
    server.setResponse(VersionPath, answer("1.26\n"));
    {
        TfmMain main(nullptr);
        TfmAbout* about = new TfmAbout(nullptr);
        ASSERT_TRUE(main.laUpdate->isEnabled());
        ASSERT_TRUE(about->laUpdate->isEnabled());
        main.laUpdate->show();
        main.show();
        QTest::mouseClick(main.laUpdate, Qt::LeftButton);
        about->FillAbout(QStringLiteral("4.1.26"), QStringLiteral("Org"), QStringLiteral("db"), false);
        QTest::mouseClick(about->laUpdate, Qt::LeftButton);
        about->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    int checks = 0;
    for (const auto& r : server.requests())
        checks += r.path == VersionPath ? 1 : 0;
    EXPECT_EQ(checks, 2);
    EXPECT_EQ(prompts->messages().size(), 2u);

    ResetUpdateServerForTest();
    TfmMain main(nullptr);
    TfmAbout* about = new TfmAbout(nullptr);
    EXPECT_FALSE(main.laUpdate->isEnabled());
    EXPECT_FALSE(about->laUpdate->isEnabled());
    delete about;
}
