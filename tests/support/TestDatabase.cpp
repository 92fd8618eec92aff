#include "TestDatabase.h"

#include "DatabaseCreator.h"
#include "FbError.h"
#include "FbQuery.h"
#include "FbServices.h"
#include "FbTransaction.h"
#include "Schema.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString env(const char* name)
{
    return qEnvironmentVariable(name);
}

// Templates are cached in a folder of the user's own (another user's
// template, or a folder another user made in its place, is never used).
QString templateFolder()
{
    const QString dir = QDir::tempPath() + QStringLiteral("/zelkaf-test-templates-%1").arg(getuid());
    const QByteArray native = QFile::encodeName(dir);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        throw FbError(QStringLiteral("cannot make the template folder ") + dir);
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()
        || (st.st_mode & 0077) != 0) {
        throw FbError(QStringLiteral("the template folder %1 is not a private folder of this user").arg(dir));
    }
    return dir;
}

// The template is keyed by the schema text, the owner and the way it writes,
// so that a changed schema never reuses an old file.
QString templatePath(const QString& owner)
{
    QCryptographicHash h(QCryptographicHash::Sha1);
    for (const QString& s : Schema::mainStatements())
        h.addData(s.toUtf8());
    h.addData(owner.toUtf8());
    h.addData(QByteArray(TestDatabase::AdminPassword));
    h.addData(QByteArrayLiteral("forced writes off"));
    return templateFolder() + QStringLiteral("/main-") + QString::fromLatin1(h.result().toHex().left(16))
           + QStringLiteral(".fdb");
}

// A test folder and database in the server's folder are as open as that
// folder, never more: the folder .ci/run makes is shared with the server's
// account through its group, and its set-group-ID bit, kept on the test's
// folder, gives the database that group too.
void takeAccessFrom(const QString& folder, const QString& path, bool directory)
{
    struct stat st {};
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0)
        throw FbError(QStringLiteral("cannot read the server's test folder ") + folder);
    const mode_t mode = directory ? ((st.st_mode & (S_ISGID | 0777)) | S_IRWXU)
                                  : ((st.st_mode & 0666) | S_IRUSR | S_IWUSR);
    if (::chmod(QFile::encodeName(path).constData(), mode) != 0)
        throw FbError(QStringLiteral("cannot set the access of ") + path);
}

// The template, and so every test database copied from it, writes its pages
// without waiting for the disk (forced writes off). Each commit of a test
// still hands its pages to the system, so a killed process leaves what it
// committed as a real database would; only a crash of the machine itself
// could lose them, which no test makes. Waiting for the disk at every commit
// was most of the suite's time. The databases the program makes itself (the
// creation tool's, a restore's) keep their forced writes.
void writeWithoutWaiting(const QString& path)
{
    testdb::setForcedWrites(path, false);
}

} // namespace

// Forced writes of an embedded database, through the service manager, checked.
void testdb::setForcedWrites(const QString& path, bool on)
{
    const auto shortItem = [](QByteArray& block, char item, const QByteArray& value) {
        block.append(item);
        block.append(char(quint8(value.size())));
        block.append(value);
    };
    QByteArray attach;
    attach.append(char(2));   // isc_spb_version
    attach.append(char(2));   // isc_spb_current_version
    shortItem(attach, char(28), QByteArrayLiteral("SYSDBA"));   // isc_spb_user_name
    shortItem(attach, char(29), QByteArrayLiteral("masterkey"));   // isc_spb_password
    shortItem(attach, char(118), QByteArray());   // isc_spb_utf8_filename
    const QByteArray name = path.toUtf8();
    QByteArray start;
    start.append(char(8));   // isc_action_svc_properties
    start.append(char(106));   // isc_spb_dbname
    start.append(char(quint8(name.size() & 0xFF)));
    start.append(char(quint8((name.size() >> 8) & 0xFF)));
    start.append(name);
    start.append(char(12));   // isc_spb_prp_write_mode
    start.append(char(on ? 38 : 37));   // isc_spb_prp_wm_sync, isc_spb_prp_wm_async
    FbServiceStatus st;
    FbServices::Handle handle = 0;
    if (!FbServices::attach(st, QByteArrayLiteral("service_mgr"), attach, handle))
        throw FbError(QStringLiteral("cannot attach the service manager: ") + st.allMessages());
    bool done = FbServices::start(st, handle, start);
    // The service has ended when it has no more lines to give.
    for (int i = 0; done && i < 1000; ++i) {
        QByteArray reply(1024, '\0');
        done = FbServices::query(st, handle, QByteArray(1, char(62)), reply);   // isc_info_svc_line
        if (done && reply.at(0) == char(62) && reply.at(1) == 0 && reply.at(2) == 0)
            break;
    }
    const QString error = done ? QString() : st.allMessages();
    FbServiceStatus detached;
    FbServices::detach(detached, handle);
    if (!error.isEmpty())
        throw FbError(QStringLiteral("cannot set the forced writes of ") + path + QStringLiteral(": ") + error);
    // Checked, so that a template that still waits for the disk is never kept.
    FbConnection c;
    c.setDatabaseName(path);
    c.setUserName(QStringLiteral("SYSDBA"));
    c.setPassword(QStringLiteral("masterkey"));
    c.open();
    FbQuery q(&c);
    q.setSql(QStringLiteral("select mon$forced_writes from mon$database"));
    q.open();
    const bool forced = q.field(0).asInteger() != 0;
    q.close();
    c.transaction()->commit();
    c.close();
    if (forced != on)
        throw FbError(QStringLiteral("the forced writes of ") + path + QStringLiteral(" did not change"));
}

namespace {

QString ensureTemplate(const QString& owner)
{
    const QString path = templatePath(owner);
    if (QFileInfo::exists(path))
        return path;
    // Build under a private name, then rename: parallel test processes may race.
    const QString tmp = path + QStringLiteral(".%1.tmp").arg(getpid());
    QFile::remove(tmp);
    NewDatabaseOptions o;
    o.databaseName = tmp;
    o.dbUser = owner;
    o.dbPassword = QStringLiteral("unused");
    o.adminLogin = QString::fromLatin1(TestDatabase::AdminLogin);
    o.adminPassword = QString::fromLatin1(TestDatabase::AdminPassword);
    DatabaseCreator::create(o);
    writeWithoutWaiting(tmp);
    if (!QFile::rename(tmp, path)) {
        QFile::remove(tmp);   // another process won
        if (!QFileInfo::exists(path))
            throw FbError(QStringLiteral("cannot place the template database at ") + path);
    }
    return path;
}

} // namespace

bool TestDatabase::serverAvailable()
{
    return !env("ZELKAF_TEST_SERVER").isEmpty() && !env("ZELKAF_TEST_SERVER_DIR").isEmpty();
}

std::unique_ptr<QTemporaryDir> TestDatabase::serverFolder(const QString& Pattern)
{
    const QString serverDir = env("ZELKAF_TEST_SERVER_DIR");
    auto dir = std::make_unique<QTemporaryDir>(serverDir + QLatin1Char('/') + Pattern);
    if (!dir->isValid())
        throw FbError(QStringLiteral("cannot make a folder in the server's test folder ") + serverDir);
    takeAccessFrom(serverDir, dir->path(), true);
    return dir;
}

TestDatabase::TestDatabase(Mode mode) : m_mode(mode)
{
    if (mode == Mode::Embedded) {
        m_dir = std::make_unique<QTemporaryDir>();
        m_user = QStringLiteral("SYSDBA");
        m_password = QStringLiteral("masterkey");
        m_path = m_dir->path() + QStringLiteral("/main.fdb");
        m_name = m_path;
    } else {
        if (!serverAvailable())
            throw FbError(QStringLiteral("no test server configured (ZELKAF_TEST_SERVER)"));
        m_dir = serverFolder(QStringLiteral("t-XXXXXX"));
        m_user = env("ZELKAF_TEST_USER").toUpper();
        m_password = env("ZELKAF_TEST_PASSWORD");
        m_path = m_dir->path() + QStringLiteral("/main.fdb");
        // "host:path", or "host/port:path" for a server on its own port.
        m_name = env("ZELKAF_TEST_SERVER") + QLatin1Char(':') + m_path;
    }
    const QString tpl = ensureTemplate(m_user);
    if (!QFile::copy(tpl, m_path))
        throw FbError(QStringLiteral("cannot copy the template database to ") + m_path);
    if (mode == Mode::Server)
        takeAccessFrom(env("ZELKAF_TEST_SERVER_DIR"), m_path, false);
}

TestDatabase::~TestDatabase() = default;

std::unique_ptr<FbConnection> TestDatabase::connect() const
{
    auto c = std::make_unique<FbConnection>();
    c->setDatabaseName(m_name);
    c->setUserName(m_user);
    c->setPassword(m_password);
    c->open();
    return c;
}

void DbTest::SetUp()
{
    openDatabase(TestDatabase::Mode::Embedded);
}

void DbTest::openDatabase(TestDatabase::Mode mode)
{
    db = std::make_unique<TestDatabase>(mode);
    connection = db->connect();
    conn = connection.get();
}

void DbTest::TearDown()
{
    connection.reset();
    conn = nullptr;
    db.reset();
}
