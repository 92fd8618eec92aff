/*
 * Prepares the rows and the session that client tests start from. SetUp writes the ledger straight
 * into the database, starts the program on an open date and logs the clerk in. A test can then
 * change the user through login and store further clients through addClientRow, which uses plain
 * SQL on the test's own connection. That connection and the program's data module each have a
 * transaction, so a stored row must be committed on one side before the other can read it.
 */
#pragma once

// A small ledger for the client tests: a clerk who may use clients, a reader
// and a clients administrator; a public branch for the clients of group 1,
// a branch private to a group the clerk is not in for group 3, and a group
// without a branch.

#include "ModuleFixture.h"

class ClientRecordsFixture : public ModuleFixture
{
protected:
    // These IDs are repeated as literals in the SQL of SetUp, so a change here must be made there
    // too.
    static constexpr int ClerkID = 600;
    static constexpr int ReaderID = 601;
    static constexpr int AdminID = 602;
    static constexpr int BranchID = 40;       // public branch of the group "Retail"
    static constexpr int SecretBranchID = 50; // private to group 30
    static constexpr int RetailGroup = 1;
    // Its BranchAccountID is null in SetUp.
    static constexpr int NoBranchGroup = 2;
    static constexpr int SecretGroup = 3;

    void SetUp() override
    {
        ModuleFixture::SetUp();
        // Referenced rows stand before the rows that name them: group 30 before the private
        // account 50, account 9 before its children 40 and 41, and the accounts before the client
        // groups. Only user 602 belongs to group 30 as well as group 10.
        execAll({
            "insert into Groups (GroupID, GroupName, EntryAllowed) values (10, 'ten', 1)",
            "insert into Groups (GroupID, GroupName, EntryAllowed) values (30, 'thirty', 1)",
            "insert into Roles (RoleName, Functions) values ('clerks', 'client,acc')",
            "insert into Roles (RoleName, Functions) values ('readers', 'clientrdr,accrdr')",
            "insert into Roles (RoleName, Functions) values ('admins', 'clientadm,acc')",
            "insert into Users (UserID, Login, FullName, Role) values (600, 'Clerk', 'The clerk', 'clerks')",
            "insert into Users (UserID, Login, FullName, Role) values (601, 'Reader', 'Reads only', 'readers')",
            "insert into Users (UserID, Login, FullName, Role) values (602, 'Keeper', 'Clients admin', 'admins')",
            "insert into UserGroups (UserID, GroupID) values (600, 10)",
            "insert into UserGroups (UserID, GroupID) values (601, 10)",
            "insert into UserGroups (UserID, GroupID) values (602, 10)",
            "insert into UserGroups (UserID, GroupID) values (602, 30)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (9, 0, 'Assets', 1, '1', 2)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (40, 9, 'Debtors', 1, '14', 2)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (41, 9, 'Cash', 1, '11', 1)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType, IsPrivate, GroupID) values (50, 0, 'Secret debtors', 1, '5', 2, 1, 30)",
            "insert into ClientGroups (GroupID, GroupName, BranchAccountID) values (1, 'Retail', 40)",
            "insert into ClientGroups (GroupID, GroupName, BranchAccountID) values (2, 'Walk-in', null)",
            "insert into ClientGroups (GroupID, GroupName, BranchAccountID) values (3, 'Secret', 50)",
        });
        startOnOpenDate();
        login(ClerkID, QStringLiteral("Clerk"));
    }

    // The role is not looked up from the Users row here. A test that logs in user 601 or 602 has
    // to pass "readers" or "admins", or the session is started as "clerks".
    void login(int userID, const QString& name, const QString& role = QStringLiteral("clerks"))
    {
        loginOnOpenDate(userID, name, role);
    }

    // A client row as a test's starting point (committed); its ClientID.
    int addClientRow(const QString& name, const QString& cardID, int group, int accountID = -1,
                     const QString& phone = QString(), const QString& notes = QString(),
                     const QString& email = QString(), const QString& address = QString())
    {
        // An accountID of -1 is bound as a null value, so the row is stored without an account;
        // any other number is bound as it is.
        QVariantMap p{{QStringLiteral("N"), name}, {QStringLiteral("C"), cardID}, {QStringLiteral("G"), group},
                      {QStringLiteral("P"), phone}, {QStringLiteral("O"), notes}, {QStringLiteral("E"), email},
                      {QStringLiteral("A"), address},
                      {QStringLiteral("ACC"), accountID == -1 ? QVariant() : QVariant(accountID)}};
        testdb::exec(conn, QStringLiteral("insert into Clients (RegTime, ClientName, CardID, GroupID, Phone1, Notes, "
                                          "Email, Address, AccountID) values (current_timestamp, :N, :C, :G, :P, :O, "
                                          ":E, :A, :ACC)"),
                     p);
        conn->transaction()->commit();
        // The program's snapshot sees it from its next transaction on.
        dmData->Commit();
        // The insert names no ClientID, so the highest one is taken as that of the new row. This
        // holds while IDs only grow and nothing else inserts clients in between.
        return committed("select max(ClientID) from Clients").value(0).toInt();
    }
};
