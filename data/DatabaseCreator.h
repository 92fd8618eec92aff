#pragma once

#include <QString>

// Creates a new main database from the schema, with a first administrator:
// a role holding "sysadm", a group that allows posting, a user of that role in
// that group whose password is stored as its digest.
struct NewDatabaseOptions
{
    QString databaseName;          // plain path (embedded) or host:path
    // The database login that creates the database. On a server it is an
    // administrator's (SYSDBA, or a user holding the admin role of the
    // server's users), used only to make the program's own database user,
    // which then owns the database; embedded it owns the database itself.
    QString dbUser = QStringLiteral("SYSDBA");
    QString dbPassword;
    // Server only: the name of the program's database user; empty makes one
    // ("ZELKAF_" and eight random letters and digits). It must not exist.
    QString appUser;
    QString adminLogin = QStringLiteral("admin");
    QString adminFullName = QStringLiteral("مدير النظام");
    QString adminPassword;         // must not be empty
    QString roleName = QStringLiteral("admin");
    QString groupName = QStringLiteral("الإدارة");
    // A handful of Arabic branches and accounts, and the settings row that the
    // settings window would write for them: the organisation title below, the
    // currency "د.أ" / "دينار", two decimals, entries allowed, every key of
    // the parameter list, the cash, sales, purchases and tax accounts with a
    // 16 % tax, the two cheque accounts and the point of sale's store; the
    // administrator's cash box, a bank with its accounts, that store with
    // its accounts, a client group with the clients' branch and a group of
    // procedures. No items, clients or entries. Without it the database has
    // no settings row.
    bool demoChart = false;
    QString organisationTitle;     // Config.Title of the demo settings
};

// The database login that the program saves and every program user works
// under.
struct DatabaseLogin
{
    QString user;
    QString password;
};

namespace DatabaseCreator {

// Throws FbError (or std::runtime_error for bad options). The database must
// not exist yet.
//
// On a server database it first makes a database user of the program's own
// with a random password, allowed to create databases (the yearly
// attachments databases), and creates the database as that user, so that it
// owns the database and nothing else: it can read and change the program's
// tables, views, generators and procedures, upgrade them and back the
// database up, and it cannot manage the server's users or reach other
// databases' data. The result is that login. Embedded, the result is the
// given login.
DatabaseLogin create(const NewDatabaseOptions& options);

// Drops a database user through the server of Database ("host:path"), as the
// administrator User: a scratch database is made at Database for the
// statement and dropped after it (user administration needs an attachment
// holding the admin role). Database must not exist. Throws FbError.
void dropDatabaseUser(const QString& Database, const QString& User, const QString& Password,
                      const QString& Name);

} // namespace DatabaseCreator
