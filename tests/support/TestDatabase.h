#pragma once

#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

#include "FbConnection.h"

// A fresh main database for one test: a copy of a template made once from the
// schema (with the first administrator, cached in a private folder of the
// user), in a temporary folder that is removed afterwards. Embedded by
// default; Server mode uses the Firebird server named by ZELKAF_TEST_SERVER
// ("host", or "host/port" for a server on a port of its own; with
// ZELKAF_TEST_USER / ZELKAF_TEST_PASSWORD) and the folder
// ZELKAF_TEST_SERVER_DIR that the server can write: the test's folder and
// database there are as open as that folder, never more.
class TestDatabase
{
public:
    enum class Mode { Embedded, Server };

    static constexpr const char* AdminLogin = "admin";
    static constexpr const char* AdminPassword = "admin-test-pw";

    explicit TestDatabase(Mode mode = Mode::Embedded);
    ~TestDatabase();

    // True when server mode was asked for but no server is configured.
    static bool serverAvailable();

    // A new folder in ZELKAF_TEST_SERVER_DIR (Pattern, with its XXXXXX, names
    // it), as open as that folder and never more, so that the server can
    // write the databases and backups a test puts there.
    static std::unique_ptr<QTemporaryDir> serverFolder(const QString& Pattern);

    Mode mode() const { return m_mode; }
    QString path() const { return m_path; }              // file path
    QString databaseName() const { return m_name; }      // what a connection is given
    QString userName() const { return m_user; }
    QString password() const { return m_password; }
    QString folder() const { return m_dir->path(); }     // scratch folder of the test

    // A new open connection on the database (the caller owns it).
    std::unique_ptr<FbConnection> connect() const;

private:
    Mode m_mode;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path, m_name, m_user, m_password;
};

namespace testdb {
// Turns the forced writes of an embedded database on or off (the tests'
// template has them off; a database the program makes has them on).
void setForcedWrites(const QString& path, bool on);
} // namespace testdb

// In a test or its fixture's SetUp: a server test is skipped when no server
// is configured, and fails instead where ZELKAF_REQUIRE_SERVER asks for one.
#define ZELKAF_SKIP_WITHOUT_SERVER(mode)                                                  \
    if ((mode) == TestDatabase::Mode::Server && !TestDatabase::serverAvailable()) {      \
        if (qEnvironmentVariableIntValue("ZELKAF_REQUIRE_SERVER"))                        \
            FAIL() << "server tests required but ZELKAF_TEST_SERVER is not set";          \
        GTEST_SKIP() << "no Firebird server configured for tests";                        \
    }

// gtest fixture: a fresh embedded database and an open connection on it.
class DbTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A fresh database of the given engine and the open connection on it.
    void openDatabase(TestDatabase::Mode mode);

    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<FbConnection> connection;
    FbConnection* conn = nullptr;
};
