/*
 * Drives the update dialog from the version check to the start of the updater, against a local
 * HTTP server and a temporary folder that stands for the program's own. The server hands out a
 * version file, its detached Ed25519 signature and the archive; the dialog holds the test's public
 * key and checks what it gets against it. The helpers follow that path: publish or serveRelease
 * fills the server, offer runs the check, and download clicks the button and waits until the
 * program ends or an error shows. Ending the program is replaced by a counter, so a test can look
 * at the files, requests and dialogs afterwards. Work goes on in threads and events, so waits run
 * the event loop, and an open error must be closed before the next download.
 */
#include "TfmUpdate.h"

#include "AppPaths.h"
#include "AppTest.h"
#include "FbTransaction.h"
#include "LocalHttpServer.h"
#include "ScriptedPrompts.h"
#include "TActivityThread.h"
#include "TfmAbout.h"
#include "TfmMain.h"
#include "THTTPDownload.h"

#include "FullDisk.h"
#include "TfmErrorDlg.h"
#include "UpdateServer.h"
#include "UsageReport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCryptographicHash>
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

// The expected texts are compared letter for letter with what the dialog reports. ReadErrorText is
// only the start of a message: a line break and a detail follow it, while NoAccessText stands
// alone.
const QString NoAccessText = QStringLiteral("تعذر الوصول لمعلومات التحديث");
const QString ReadErrorText = QStringLiteral("حدث خطأ أثناء الوصول لمعلومات التحديث");
const QString DownloadErrorTitle = QStringLiteral("تعذر تحميل النسخةالجديدة");
const QString NotFoundTitle = QStringLiteral("النسخة الجديدة غير موجودة\n الرجاء المحاولة في وقت لاحق");
// The paths the program asks for and the server answers under. The 4 is the first number of the
// version set in SetUp, and the manifest's name line must be ArchiveName exactly.
const QByteArray VersionPath = "/zelkaf/Zelkaf-Linux64-4";
const QByteArray VersionSignaturePath = "/zelkaf/Zelkaf-Linux64-4.sig";
const QByteArray ArchivePath = "/zelkaf/Zelkaf-Linux64-4.zip";
const QByteArray ArchiveName = "Zelkaf-Linux64-4.zip";

// An Ed25519 key pair made for the test: the public half goes to the
// program, the private half signs what the local server hands out.
class SigningKey
{
public:
    // Ed25519 takes no further parameters, so the call ends with the type's name. The object owns
    // the key and frees it once in the destructor, which is why signers are passed by reference.
    SigningKey() { m_key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"); }
    ~SigningKey() { EVP_PKEY_free(m_key); }

    QByteArray publicKey() const
    {
        // A raw Ed25519 public key is 32 bytes long. The size variable goes in as the buffer's
        // capacity and comes back as the length written.
        QByteArray raw(32, '\0');
        size_t size = size_t(raw.size());
        EVP_PKEY_get_raw_public_key(m_key, reinterpret_cast<unsigned char*>(raw.data()), &size);
        return raw;
    }

    // Makes a detached signature of 64 bytes over exactly the bytes given, so a single changed
    // byte in the data no longer matches it.
    QByteArray sign(const QByteArray& data) const
    {
        QByteArray sig(64, '\0');
        size_t size = size_t(sig.size());
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        // No digest is named because Ed25519 does its own hashing; OpenSSL signs with such a key
        // only in one call over the whole data, not piece by piece.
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
    // The upper bound is exclusive, so the values run from 0 to 255. Random content gives each
    // release its own digest.
    for (char& c : bytes)
        c = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

// Runs the event loop until the condition holds or the time is up. The condition is tested before
// the deadline, so one that is already true succeeds at once, and false means it was still unmet
// after msecs.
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

// The update on a database with a system administrator logged in (the only
// user who may start it) and a clerk who may not.
class TfmUpdateTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        testdb::addRole(conn, QStringLiteral("admins"), QStringLiteral("sysadm"));
        testdb::addRole(conn, QStringLiteral("clerks"), QStringLiteral("accadm,chqadm,stkadm,docadm"));
        testdb::addUser(conn, 101, QStringLiteral("updadmin"), QStringLiteral("Admin"), QStringLiteral("admins"));
        testdb::addUser(conn, 102, QStringLiteral("clerk"), QStringLiteral("Clerk"), QStringLiteral("clerks"));
        testdb::addConfig(conn, QDateTime());
        // Firebird shows uncommitted rows to no other transaction, so the roles, users and
        // configuration are committed before the program's data connection and login need them.
        conn->transaction()->commit();
        connectData();
        loginAs(101, QStringLiteral("updadmin"), QStringLiteral("admins"));
        // The "executable's" folder is the test's own.
        AppPaths::setForTest(dir.path());
        writeFile(AppPaths::iniFile(), "[Settings]\nclientid=UPD-1\n");
        // The dialog checks signatures against this key, so whatever key signs counts as the
        // maker's and any other SigningKey is a stranger.
        SetUpdateServerForTest(server.hostAndPort(), key.publicKey());
        // Usage reports go to the same server, so they appear in its request list among the
        // update's own requests. Tests that count or index requests depend on this.
        SetUsageServerHostForTest(server.hostAndPort());
        savedTerminate = TfmUpdate::Terminate;
        // The replacement only counts, so the test process lives on after a successful update. It
        // captures this fixture, so TearDown must put the saved function back.
        TfmUpdate::Terminate = [this] { ++terminated; };
        fmUpdate = new TfmUpdate();
        // The version files leave out the leading 4: a first line of 1.27 stands for 4.1.27 and is
        // compared with this 4.1.26.
        fmUpdate->SetVersion(4, 1, 26);
    }

    void TearDown() override
    {
        // The dialog goes first, then the threads are waited for and deferred deletions are
        // carried out, all while the server, the folder and the test hooks are still in place.
        // Only then are the hooks reset.
        delete fmUpdate;
        EXPECT_TRUE(TActivityThread::WaitAll(15000));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        TfmUpdate::Terminate = savedTerminate;
        ResetUsageServerHostForTest();
        ResetUpdateServerForTest();
        AppTest::TearDown();
    }

    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        // The file is closed when f goes out of scope, so the bytes are written out before a
        // caller reads or runs it. A failed ASSERT leaves only this function, not the test.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    // An updater beside the "executable" that writes where it ran and what
    // it was given.
    void installUpdater()
    {
        const QString path = dir.filePath(QStringLiteral("NarfUpdater"));
        // The first command truncates updater.out and writes the working folder; each argument
        // then adds one line. A run with two arguments therefore leaves three lines.
        writeFile(path, "#!/bin/sh\npwd > updater.out\nfor a in \"$@\"; do echo \"$a\" >> updater.out; done\n");
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    // The list is empty when the script has not run, which is how tests tell that no updater was
    // started.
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

    // The version file as the maker publishes it: its first line, then the
    // archive's name, size and SHA-256 digest, signed by Signer.
    static QByteArray manifestOf(const QByteArray& firstLine, const QByteArray& archive,
                                 const QByteArray& name = ArchiveName)
    {
        // A line break is added only when the first line lacks one, so "1.27" and "1.26\n" both
        // end in exactly one. Size and digest are taken from the archive passed in: 20000 bytes
        // give size=20000.
        return firstLine + (firstLine.endsWith('\n') ? "" : "\n") + "name=" + name + "\nsize="
               + QByteArray::number(archive.size()) + "\nsha256="
               + QCryptographicHash::hash(archive, QCryptographicHash::Sha256).toHex() + "\n";
    }

    // Signs the manifest as given and replaces both earlier replies together, so the two always
    // match. The archive's reply stays as it was.
    void publish(const QByteArray& manifest, const SigningKey& signer)
    {
        server.setResponse(VersionPath, answer(manifest));
        server.setResponse(VersionSignaturePath, answer(signer.sign(manifest)));
    }

    // A release of Size random bytes on the server with its signed manifest.
    QByteArray serveRelease(int Size, const QByteArray& firstLine = "1.27")
    {
        // The archive is returned so that a test can compare it with the file that was saved, or
        // serve an altered one under the same manifest.
        const QByteArray archive = randomBytes(Size);
        server.setResponse(ArchivePath, answer(archive));
        publish(manifestOf(firstLine, archive), key);
        return archive;
    }

    // Checks and shows the dialog with the newer release offered.
    void offer()
    {
        // Uses GetUpdateInfo and show instead of CheckForUpdate, which opens the dialog modally
        // and would not return until it is closed.
        QString zip, version, error;
        bool newer = false;
        ASSERT_TRUE(fmUpdate->GetUpdateInfo(zip, version, error, newer)) << error.toStdString();
        ASSERT_TRUE(newer);
        fmUpdate->show();
    }

    // Counts since the server was created, not since the last call, so a test with several rounds
    // must expect a growing number.
    int requestsFor(const QByteArray& path) const
    {
        int seen = 0;
        for (const auto& r : server.requests())
            seen += r.path == path ? 1 : 0;
        return seen;
    }

    // A download started from the offer whose archive the server holds back
    // (releaseAnswers lets it go).
    void startHeldDownload()
    {
        installUpdater();
        serveRelease(20000);
        offer();
        // The answers are held only after offer, since the check itself needs the version file and
        // the signature answered.
        server.holdAnswers();
        fmUpdate->bbDownload->click();
        ASSERT_TRUE(server.waitForRequests(3));   // the version file, its signature and the archive
    }

    // Clicks the download button and waits for its outcome: the program ends
    // or an error is shown.
    void download()
    {
        // An error left open would satisfy the wait below at once and be taken for this download's
        // outcome, so callers close it between rounds.
        ASSERT_FALSE(errorShown());
        ASSERT_TRUE(fmUpdate->bbDownload->isEnabled());
        fmUpdate->bbDownload->click();
        // The click returns before the outcome is known. Until then the button stays off, which
        // prevents a second download, and the waiting label is shown.
        EXPECT_FALSE(fmUpdate->bbDownload->isEnabled());
        EXPECT_TRUE(fmUpdate->laWait->isVisibleTo(fmUpdate));
        ASSERT_TRUE(waitUntil([&] { return terminated > 0 || errorShown(); }));
    }

    // The error dialog is a global pointer that may still be null, so it is tested before use. The
    // title and detail can also be read after closing, so they do not by themselves prove that an
    // error is open.
    static bool errorShown() { return fmErrorDlg && fmErrorDlg->isVisible(); }

    QString errorTitle() const { return fmErrorDlg ? fmErrorDlg->stTitle->text() : QString(); }
    QString errorDetail() const { return fmErrorDlg ? fmErrorDlg->meDetail->toPlainText() : QString(); }
    void closeError()
    {
        if (errorShown())
            fmErrorDlg->close();
    }

    // These members exist before SetUp and are destroyed after TearDown, so the server, the key
    // and the folder outlive the dialog and its threads.
    LocalHttpServer server;
    SigningKey key;
    QTemporaryDir dir;
    ScopedScriptedPrompts prompts;
    std::function<void()> savedTerminate;
    // Google Test builds a new fixture for each test, so the count starts at 0. It is not reset
    // between downloads within one test.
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
    // The numbers are compared as numbers, the first one before the second: 2.0 beats 1.26, 0.30
    // does not, and 1.9 is older although it would sort later as text. Blanks around the line are
    // ignored, and the lines after the first do not change the version.
    const Case cases[] = {
        {"1.27", true, "4.1.27"},
        {"2.0", true, "4.2.0"},
        {"1.26", false, "4.1.26"},
        {"0.30", false, "4.0.30"},
        {"  1.9  \n", false, "4.1.9"},
        {"1.30\r\n1.5\nnot a version\n", true, "4.1.30"},
    };
    const QByteArray archive = randomBytes(20000);
    server.setResponse(ArchivePath, answer(archive));
    for (const Case& c : cases) {
        publish(manifestOf(c.file, archive), key);
        QString zip, version, error;
        // Starts as the opposite of the expected value, so the check passes only if GetUpdateInfo
        // really sets it.
        bool newer = !c.newer;
        ASSERT_TRUE(fmUpdate->GetUpdateInfo(zip, version, error, newer)) << c.file.constData() << error.toStdString();
        EXPECT_EQ(newer, c.newer) << c.file.constData();
        EXPECT_EQ(fmUpdate->bbDownload->isEnabled(), c.newer) << c.file.constData();
        EXPECT_EQ(version, QString::fromLatin1(c.version));
        EXPECT_EQ(fmUpdate->stNewVersion->text(), QString::fromLatin1(c.version));
        EXPECT_EQ(zip, QStringLiteral("Zelkaf-Linux64-4.zip"));
        EXPECT_EQ(fmUpdate->ZipName, zip);
        // A release that is not newer, the maker's own signed older one
        // included, is never downloaded.
        if (!c.newer) {
            // A disabled button ignores click(), so the handler is called directly to show that it
            // refuses by itself.
            fmUpdate->bbDownloadClick();
            EXPECT_EQ(fmUpdate->Download, nullptr) << c.file.constData();
        }
    }
    const auto requests = server.requests();
    // Each check makes exactly two requests, the version file and then its signature: six cases
    // give twelve. Neither an archive nor a usage report may be among them.
    ASSERT_EQ(requests.size(), 2 * int(std::size(cases)));
    EXPECT_EQ(requests.front().method, QByteArray("GET"));
    EXPECT_EQ(requests.front().path, VersionPath);
    EXPECT_EQ(requests.at(1).path, VersionSignaturePath);
    EXPECT_EQ(requestsFor(ArchivePath), 0);
}

// The version file counts only as the maker signed it, for this very
// archive: a changed, unsigned or foreign manifest offers nothing.
TEST_F(TfmUpdateTest, VersionFileCountsOnlyWhenSignedByTheMakerForThisArchive)
{
    const QByteArray archive = randomBytes(20000);
    server.setResponse(ArchivePath, answer(archive));
    const QByteArray manifest = manifestOf("1.27", archive);
    SigningKey other;
    QByteArray raised = manifest;
    raised.replace("1.27", "1.99");   // an old signed release made to look new
    struct Case {
        const char* name;
        std::function<void()> serve;
    };
    // Each case sets both the version file and the signature, so nothing carries over from the
    // case before. In the last three the signature is valid and the content alone is refused; the
    // last one states a size of 10000, the largest that still counts as an error page.
    const Case cases[] = {
        {"no signature", [&] {
             server.setResponse(VersionPath, answer(manifest));
             server.setResponse(VersionSignaturePath, answer("Not Found", 404, "Not Found"));
         }},
        {"signed by another key", [&] { publish(manifest, other); }},
        {"changed after signing", [&] {
             server.setResponse(VersionPath, answer(raised));
             server.setResponse(VersionSignaturePath, answer(key.sign(manifest)));
         }},
        {"another major's archive", [&] { publish(manifestOf("1.27", archive, "Zelkaf-Linux64-3.zip"), key); }},
        {"no digest", [&] { publish("1.27\nname=Zelkaf-Linux64-4.zip\nsize=20000\n", key); }},
        {"an archive no larger than an error page",
         [&] { publish(manifestOf("1.27", archive.left(10000)), key); }},
    };
    for (const Case& c : cases) {
        c.serve();
        QString zip, version, error;
        // Starts as true because a failed check must set it to false, not merely leave it alone.
        bool newer = true;
        EXPECT_FALSE(fmUpdate->GetUpdateInfo(zip, version, error, newer)) << c.name;
        EXPECT_TRUE(error.startsWith(ReadErrorText + QLatin1Char('\n'))) << c.name << ": " << error.toStdString();
        // The added 1 is the line break, so this demands at least one character of detail after
        // it.
        EXPECT_GT(error.size(), ReadErrorText.size() + 1) << c.name;
        EXPECT_FALSE(newer) << c.name;
        EXPECT_FALSE(fmUpdate->bbDownload->isEnabled()) << c.name;
        fmUpdate->bbDownloadClick();
        EXPECT_EQ(fmUpdate->Download, nullptr) << c.name;
    }
    EXPECT_EQ(requestsFor(ArchivePath), 0);

    // The same manifest signed as it stands is taken.
    publish(manifest, key);
    // The same archive and key now succeed, so the refusals above came from what each case
    // changed.
    offer();
}

TEST_F(TfmUpdateTest, VersionFileThatIsNoVersionIsAnError)
{
    // The 500 reply carries a well-formed, newer version, which must still not be offered. The 200
    // replies hold a word, one number, three numbers and nothing, where a version file has two
    // numbers.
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
    // The limit is well above the one second allowed, so a slow machine does not fail the test,
    // yet an endless wait would.
    EXPECT_LT(clock.elapsed(), 5000);
    server.releaseAnswers();

    // Nobody listening at all.
    SetUpdateServerForTest(QStringLiteral("127.0.0.1:1"), key.publicKey());
    // A refused connection gives the same text as a silent server, without any detail.
    EXPECT_FALSE(fmUpdate->GetUpdateInfo(zip, version, error, newer));
    EXPECT_EQ(error, NoAccessText);
}

TEST_F(TfmUpdateTest, CheckTellsWhenThereIsNothingNewShowsTheDialogOtherwiseAndReportsErrors)
{
    prompts->strictMessages = false;
    serveRelease(20000, "1.26\n");
    fmUpdate->CheckForUpdate();
    ASSERT_EQ(prompts->messages().size(), 1u);
    EXPECT_EQ(prompts->lastText(), QStringLiteral("لا توجد نُسخة جديدة"));
    EXPECT_FALSE(fmUpdate->isVisible());
    // The check is reported once a day.
    ASSERT_TRUE(server.waitForRequests(3));
    ASSERT_TRUE(TActivityThread::WaitAll(15000));
    // The version file and the signature are requests 0 and 1, so the report is request 2.
    const auto report = server.requests().at(2);
    EXPECT_EQ(report.path, QByteArray("/zelkaf/count.php"));
    EXPECT_EQ(QJsonDocument::fromJson(report.body).object().value("module").toString(), QStringLiteral("update"));

    // A newer release: the dialog opens modally with both versions.
    serveRelease(20000, "2.3\n");
    QString shownVersion, shownNew, shownTarget;
    bool wasModal = false;
    QTimer poll;
    // CheckForUpdate does not return while the modal dialog is open, so this timer acts from
    // inside its event loop: it notes what is shown and presses Cancel. Without that click the
    // test would hang. The values are checked after the call returns.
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
    EXPECT_EQ(shownTarget, QStringLiteral("لينكس 64 بت"));
    // Still the one message from the first check: an offered release opens the dialog and adds no
    // message.
    EXPECT_EQ(prompts->messages().size(), 1u);

    // A failed check goes to the error dialog.
    server.setResponse(VersionPath, answer("garbage"));
    fmUpdate->CheckForUpdate();
    // The error dialog does not hold up the caller: it is still open after CheckForUpdate has
    // returned, so the test closes it itself.
    ASSERT_TRUE(fmErrorDlg && fmErrorDlg->isVisible());
    EXPECT_EQ(errorTitle(), QStringLiteral("خطأ أثناء التحديث"));
    EXPECT_TRUE(errorDetail().startsWith(ReadErrorText));
    EXPECT_EQ(fmErrorDlg->windowTitle(), QStringLiteral("خطأ"));
    closeError();
}

TEST_F(TfmUpdateTest, SignedArchiveIsKeptAndHandedToTheUpdaterAndTheProgramEnds)
{
    installUpdater();
    const QByteArray archive = serveRelease(50000);
    offer();
    download();

    EXPECT_EQ(terminated, 1);
    EXPECT_FALSE(errorShown());
    EXPECT_EQ(fmUpdate->windowTitle(), QStringLiteral("تم التحميل"));
    EXPECT_EQ(fmUpdate->result(), int(QDialog::Accepted));
    // The archive under its final name is the only file left, so no partial download remains
    // beside it.
    EXPECT_EQ(leftovers(), QStringList{QStringLiteral("Zelkaf-Linux64-4.zip")});
    QFile saved(dir.filePath(QStringLiteral("Zelkaf-Linux64-4.zip")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), archive);

    // The updater runs in the executable's folder with the archive's name and
    // the executable's file name as its two arguments.
    ASSERT_TRUE(waitUntil([&] { return updaterOutput().size() == 3; }));
    // The updater is a process of its own and may write later than the program's end is counted,
    // hence the wait for all three lines before they are read.
    const QStringList out = updaterOutput();
    // The temporary folder may be reached through a symbolic link, so both paths are resolved
    // before they are compared.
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
        // The subdetails value is JSON text inside the JSON report, so it is parsed a second time.
        // Comparing objects makes the order of the keys irrelevant.
        const QJsonObject details = QJsonDocument::fromJson(doc.value("subdetails").toString().toUtf8()).object();
        reported = reported || details == QJsonObject{{"action", "Downloading"}, {"version", "4.1.27"}};
    }
    EXPECT_TRUE(reported);
}

// Whatever the server sends that is not the archive of the signed manifest
// is deleted, the updater is not started, and the button can be pressed
// again.
TEST_F(TfmUpdateTest, ArchiveThatIsNotTheManifestsIsDeletedAndNothingStarts)
{
    installUpdater();
    const QByteArray archive = serveRelease(30000);
    QByteArray swapped = archive;
    // Flips a single bit in the middle. The size still agrees with the manifest, so only the
    // digest can tell the difference.
    swapped[15000] = char(swapped[15000] ^ 1);
    struct Case {
        const char* name;
        QByteArray served;
        QString detail;   // the start of the detail
    };
    const Case cases[] = {
        {"other bytes of the same size", swapped, QStringLiteral("بصمة النسخة المحملة")},
        {"shorter", archive.left(29999), QStringLiteral("حجم النسخة المحملة 29999")},
        {"longer than the manifest says", archive + randomBytes(200000), QStringLiteral("النسخة المرسلة أكبر")},
    };
    offer();
    int archiveRequests = 0;
    for (const Case& c : cases) {
        // Only the archive's reply changes; the manifest keeps the size of 30000 and the digest of
        // the original. The replies are thus one altered byte, 29999 bytes and 230000 bytes.
        server.setResponse(ArchivePath, answer(c.served));
        download();
        ++archiveRequests;
        EXPECT_EQ(terminated, 0) << c.name;
        ASSERT_TRUE(fmErrorDlg && fmErrorDlg->isVisible()) << c.name;
        EXPECT_EQ(errorTitle(), DownloadErrorTitle) << c.name;
        EXPECT_TRUE(errorDetail().contains(c.detail)) << c.name << ": " << errorDetail().toStdString();
        closeError();
        EXPECT_TRUE(leftovers().isEmpty()) << c.name << ": " << leftovers().join(' ').toStdString();
        EXPECT_TRUE(updaterOutput().isEmpty()) << c.name;
        EXPECT_TRUE(fmUpdate->bbDownload->isEnabled()) << c.name;
        EXPECT_EQ(requestsFor(ArchivePath), archiveRequests) << "every click starts a new download";
    }
}

// A release downloaded onto a full disk: an older archive of that name stays
// as it was, nothing partial is left beside the program, nothing starts,
// and the error dialog says why.
TEST_F(TfmUpdateTest, ADownloadOnAFullDiskKeepsTheOlderArchiveAndSaysWhy)
{
    serveRelease(50000);
    offer();
    // One offer serves every kind of disk, since the check is done before the program's folder
    // moves. An ASSERT in here leaves only the current round.
    FullDisk::forEachKind(dir.filePath(QStringLiteral("program")), [&](FullDisk& disk) {
        AppPaths::setForTest(disk.folder());
        writeFile(AppPaths::iniFile(), "[Settings]\nclientid=UPD-1\n");
        disk.put(QStringLiteral("Zelkaf-Linux64-4.zip"), "older archive");
        // Taken after the ini file and the older archive are in place, so the later comparison
        // shows any file the failed download added or removed.
        const QStringList files = disk.entries();
        disk.fill(1000);
        download();
        EXPECT_EQ(terminated, 0);
        ASSERT_TRUE(errorShown());
        EXPECT_EQ(errorTitle(), DownloadErrorTitle);
        EXPECT_TRUE(errorDetail().contains(disk.folder())) << errorDetail().toStdString();
        closeError();
        EXPECT_EQ(disk.contents(QStringLiteral("Zelkaf-Linux64-4.zip")), QByteArray("older archive"));
        EXPECT_EQ(disk.entries(), files);
        EXPECT_TRUE(fmUpdate->bbDownload->isEnabled());
        disk.makeRoom();
    });
    // Later steps, TearDown included, find the program's folder in the fixture's own directory
    // again.
    AppPaths::setForTest(dir.path());
}

// A redirect to another host is not followed, neither for the version file
// nor for the archive.
TEST_F(TfmUpdateTest, NoRedirectToAnotherHostIsFollowed)
{
    installUpdater();
    LocalHttpServer elsewhere;
    const QByteArray archive = randomBytes(20000);
    const QByteArray manifest = manifestOf("1.27", archive);
    // The other host offers a complete and correctly signed release. Following the redirect would
    // therefore succeed, so the failure can come only from refusing the host.
    elsewhere.setResponse(VersionPath, answer(manifest));
    elsewhere.setResponse(VersionSignaturePath, answer(key.sign(manifest)));
    elsewhere.setResponse(ArchivePath, answer(archive));
    auto redirect = [&](const QByteArray& path) {
        LocalHttpServer::Response r = answer("Moved", 302, "Found");
        r.headers.append({"Location", elsewhere.url(QString::fromLatin1(path)).toUtf8()});
        return r;
    };

    server.setResponse(VersionPath, redirect(VersionPath));
    QString zip, version, error;
    bool newer = false;
    EXPECT_FALSE(fmUpdate->GetUpdateInfo(zip, version, error, newer));
    EXPECT_FALSE(fmUpdate->bbDownload->isEnabled());

    // The version file is served directly again, so the check passes and the archive's redirect is
    // tested by itself.
    publish(manifest, key);
    server.setResponse(ArchivePath, redirect(ArchivePath));
    offer();
    download();
    EXPECT_EQ(terminated, 0);
    EXPECT_EQ(errorTitle(), DownloadErrorTitle);
    closeError();
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
    // Not even a connection was opened to the other host, neither during the check nor during the
    // download.
    EXPECT_EQ(elsewhere.connectionCount(), 0);
}

// Only a system administrator may start the update; the check itself is
// open to every user.
TEST_F(TfmUpdateTest, OnlyASystemAdministratorStartsTheDownload)
{
    prompts->strictMessages = false;
    serveRelease(20000);
    loginAs(102, QStringLiteral("clerk"), QStringLiteral("clerks"));
    // The check succeeds for the clerk and reports a newer release; only the button stays
    // disabled.
    offer();
    EXPECT_FALSE(fmUpdate->bbDownload->isEnabled());
    fmUpdate->bbDownloadClick();
    ASSERT_EQ(prompts->messages().size(), 1u);
    EXPECT_EQ(prompts->lastText(), QStringLiteral("تحديث النسخة من صلاحيات مدير النظام فقط"));
    EXPECT_EQ(fmUpdate->Download, nullptr);
    EXPECT_FALSE(fmUpdate->laWait->isVisibleTo(fmUpdate));
    EXPECT_EQ(requestsFor(ArchivePath), 0);

    loginAs(101, QStringLiteral("updadmin"), QStringLiteral("admins"));
    // The check is run again because it is what sets the button for the user now logged in.
    offer();
    EXPECT_TRUE(fmUpdate->bbDownload->isEnabled());
}

TEST_F(TfmUpdateTest, ErrorPagesAndShortRepliesAreReportedWithoutKeepingAFile)
{
    struct Case {
        LocalHttpServer::Response reply;
        QString title;
        QString detail;
    };
    const QByteArray shortBody(10000, 'x');
    // A 404 has its own title and no detail, whatever its body. Any other failure shows the
    // server's body as the detail, and so does a 200 reply of 10000 bytes, which is too short to
    // be an archive.
    const Case cases[] = {
        {answer("<html><h1>404 Not Found</h1></html>", 404, "Not Found"), NotFoundTitle, QString()},
        {answer("", 404, "Not Found"), NotFoundTitle, QString()},
        {answer("Service Unavailable", 503, "Service Unavailable"), DownloadErrorTitle,
         QStringLiteral("Service Unavailable")},
        {answer(shortBody), DownloadErrorTitle, QString::fromLatin1(shortBody)},
    };
    serveRelease(20000);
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
    // 10001 bytes is the smallest size taken as an archive. Nothing has ended the program so far,
    // so the count below must be exactly 1.
    serveRelease(10001);
    offer();
    download();
    EXPECT_EQ(terminated, 1);
    EXPECT_EQ(leftovers(), QStringList{QStringLiteral("Zelkaf-Linux64-4.zip")});
}

// A slow server keeps the dialog responsive; the archive arrives when the
// server answers.
TEST_F(TfmUpdateTest, SlowArchiveReplyDoesNotBlockTheWindow)
{
    startHeldDownload();
    // An ASSERT that fails inside startHeldDownload returns only from that helper, so the test has
    // to stop itself here.
    ASSERT_FALSE(HasFatalFailure());

    // Meanwhile the user-interface thread handles events.
    int ticks = 0;
    // More than ten ticks at 10 ms need the event loop to keep turning for about a tenth of a
    // second. A download that blocked this thread would let none through.
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(10);
    // However slow the machine: the timer keeps firing while the server
    // holds its answer.
    EXPECT_TRUE(waitUntil([&] { return ticks > 10; }, 20000)) << ticks;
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
    // The condition is never true, so this simply runs events for a full second and gives a late
    // result the chance to arrive. Its false return is expected and ignored.
    waitUntil([] { return false; }, 1000);
    EXPECT_EQ(terminated, 0);
    EXPECT_FALSE(errorShown());
    EXPECT_TRUE(updaterOutput().isEmpty());
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
}

TEST_F(TfmUpdateTest, UpdaterThatCannotStartIsReported)
{
    // No updater is installed here, so the archive arrives complete and the failure comes from
    // starting the updater. The program must then stay open.
    serveRelease(20000);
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
    // The offered version equals the running one, so each click ends in a message and not in a
    // modal dialog that would block the test.
    serveRelease(20000, "1.26\n");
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
    // Carries out deletions the closed windows have put off, since no event loop runs here to do
    // it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    int checks = 0;
    for (const auto& r : server.requests())
        checks += r.path == VersionPath ? 1 : 0;
    // One check for each of the two links; the two messages below are their answers.
    EXPECT_EQ(checks, 2);
    EXPECT_EQ(prompts->messages().size(), 2u);

    ResetUpdateServerForTest();
    // Both windows are built anew after the reset, so their links are set up with no server named.
    // This about box is never shown or closed, so it is deleted directly.
    TfmMain main(nullptr);
    TfmAbout* about = new TfmAbout(nullptr);
    EXPECT_FALSE(main.laUpdate->isEnabled());
    EXPECT_FALSE(about->laUpdate->isEnabled());
    delete about;
}
