#pragma once

#include <QString>

// Creates a new main database from the schema, with a first administrator:
// a role holding "sysadm", a group that allows posting, a user of that role in
// that group whose password is stored as its digest.
struct NewDatabaseOptions
{
    QString databaseName;          // plain path (embedded) or host:path
    QString dbUser = QStringLiteral("SYSDBA");   // the database login (owner)
    QString dbPassword;
    QString adminLogin = QStringLiteral("admin");
    QString adminFullName = QStringLiteral("مدير النظام");
    QString adminPassword;         // must not be empty
    QString roleName = QStringLiteral("admin");
    QString groupName = QStringLiteral("الإدارة");
    // A handful of Arabic branches and accounts, and the settings row that the
    // settings window would write for them: the organisation title below, the
    // currency "د.أ" / "دينار", two decimals, entries allowed, every key of
    // the parameter list, and the cash and sales accounts set to demo
    // accounts. Without it the database has no settings row.
    bool demoChart = false;
    QString organisationTitle;     // Config.Title of the demo settings
};

namespace DatabaseCreator {

// Throws FbError (or std::runtime_error for bad options). The database must
// not exist yet.
void create(const NewDatabaseOptions& options);

// The stored form of an application password: MD5 of its UTF-8 bytes,
// 32 lower-case hexadecimal digits.
QString passwordDigest(const QString& password);

} // namespace DatabaseCreator
