#include "TestDatabase.h"

#include "DatabaseCreator.h"
#include "FbError.h"
#include "Schema.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <unistd.h>

namespace {

QString env(const char* name)
{
    return qEnvironmentVariable(name);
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
    const QString dir = QDir::tempPath() + QStringLiteral("/zelkaf-test-templates");
    QDir().mkpath(dir);
    return dir + QStringLiteral("/main-") + QString::fromLatin1(h.result().toHex().left(16)) + QStringLiteral(".fdb");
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
        m_dir = std::make_unique<QTemporaryDir>(env("ZELKAF_TEST_SERVER_DIR") + QStringLiteral("/t-XXXXXX"));
        QFile::setPermissions(m_dir->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                 | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                                 | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
        m_user = env("ZELKAF_TEST_USER").toUpper();
        m_password = env("ZELKAF_TEST_PASSWORD");
        m_path = m_dir->path() + QStringLiteral("/main.fdb");
        m_name = env("ZELKAF_TEST_SERVER") + QLatin1Char(':') + m_path;
    }
    const QString tpl = ensureTemplate(m_user);
    if (!QFile::copy(tpl, m_path))
        throw FbError(QStringLiteral("cannot copy the template database to ") + m_path);
    QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                      | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther);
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
    db = std::make_unique<TestDatabase>();
    connection = db->connect();
    conn = connection.get();
}

void DbTest::TearDown()
{
    connection.reset();
    conn = nullptr;
    db.reset();
}
