#include "TestDatabase.h"

#include "DatabaseCreator.h"
#include "FbError.h"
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

// The template is keyed by the schema text and the owner, so that a changed
// schema never reuses an old file.
QString templatePath(const QString& owner)
{
    QCryptographicHash h(QCryptographicHash::Sha1);
    for (const QString& s : Schema::mainStatements())
        h.addData(s.toUtf8());
    h.addData(owner.toUtf8());
    h.addData(QByteArray(TestDatabase::AdminPassword));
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
