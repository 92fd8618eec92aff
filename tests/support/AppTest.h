#pragma once

// Building blocks shared by the tests that run the program's windows and data
// module on a fresh database: plain SQL on the test's own connection, the
// usual rows (accounts, roles, users, settings), the shared data module pointed at the test
// database, the settings and error windows, a logged-in user, and a tear-down
// that undoes what the test set up.

#include "FbConnection.h"
#include "TestDatabase.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <initializer_list>

class TdmData;

namespace testdb {

// Runs one statement with named parameters (no commit).
void exec(FbConnection* c, const QString& sql, const QVariantMap& params = {});

// The first column of the first row; an invalid QVariant when there is none.
QVariant scalar(FbConnection* c, const QString& sql, const QVariantMap& params = {});

// Every row as its cells joined by '|', NULL as "NULL".
QStringList rows(FbConnection* c, const QString& sql, const QVariantMap& params = {});

// One Accounts row; isPrivate 0 and groupId 0 are stored as NULL.
void addAccount(FbConnection* c, int id, int parent, int type, const QString& code, const QString& name,
                int isPrivate = 0, int groupId = 0, int enabled = 1);

// Top-level accounts that settings or records of a test name and that the
// test does not look at otherwise: code and name "<id>", postable; ids that
// are there already are passed over. The database holds what names an
// account, so they come before what names them.
void addNamedAccounts(FbConnection* c, std::initializer_list<int> ids);

// A Roles row with its rights, and a Users row in that role.
void addRole(FbConnection* c, const QString& name, const QString& functions);
void addUser(FbConnection* c, int id, const QString& login, const QString& fullName, const QString& role);

// The one Config row: 'Org', unit 'JD' / 'Dinar', open for entries (-1), with
// the given open date and settings list. An invalid openDate stores NULL.
void addConfig(FbConnection* c, const QDateTime& openDate,
               const QString& paramList = QStringLiteral("PurchaseAccountID=0,TaxAccountID=0,TransNumType=0"));

} // namespace testdb

class AppTest : public DbTest
{
protected:
    // Deletes fmMain, fmConfig, fmErrorDlg and dmData (in that order),
    // resets the posting and formatting options, and gives the
    // program its own paths back when usePrivatePaths() changed them. A test
    // that owns its data module releases it before calling this.
    void TearDown() override;

    // Runs the statements on the test's own connection (no commit).
    void execAll(std::initializer_list<const char*> statements);
    // The database as a release before the accounts' keys left it: the
    // named keys dropped (the shared unit of work committed first, so that
    // the table is not in use), for data that names an account not there.
    void dropAccountKeys(std::initializer_list<const char*> constraints);

    // Files of the program (settings, logs) go to the test's folder.
    void usePrivatePaths();

    // As the login leaves the data module: the saved-credentials file written
    // in the test's folder (usePrivatePaths), both connections given the test
    // database and that login (TdmData::SetDatabase), the main connection
    // attached. The administrator connection attaches on first use.
    void connectMain(TdmData* d);

    // A new dmData, connected by connectMain.
    void connectData();

    // fmErrorDlg and fmConfig, as the program creates them before the login.
    void createSettingsWindows();

    // A fresh fmMain for the user (replacing the one before), with its login
    // name and the posting options' user.
    void loginAs(int userID, const QString& name, const QString& role);

    // Records the data module's attachment has read so far, sequentially and
    // through indexes (its monitoring figures, read in a transaction of their
    // own so that they are fresh); the shared transaction is committed. With
    // a table's name (as the catalogue has it, "TRANS"), that table's only.
    static qint64 recordsRead(const QString& Table = QString());

private:
    bool m_paths = false;
};
