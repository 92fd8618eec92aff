#pragma once

// A small ledger for the procedure tests: a clerk who may use procedures,
// with one posting group; a reader who may only look; a client with an
// account of its own and one without; a revenue branch with two postable
// accounts; a branch private to a group the clerk is not in; and one
// procedure group.

#include "ModuleFixture.h"

class ProcFixture : public ModuleFixture
{
protected:
    static constexpr int ClerkID = 600;
    static constexpr int ReaderID = 601;
    static constexpr int StrangerID = 602;   // shares no group with the clerk
    static constexpr int CashID = 1;
    static constexpr int ClientAccID = 2;
    static constexpr int RevenueID = 30;     // a branch
    static constexpr int FeesID = 31;
    static constexpr int StampsID = 32;
    static constexpr int HiddenID = 41;      // below the branch private to group 70
    static constexpr int GroupID = 10;
    static constexpr int ProcGroupID = 1;
    static constexpr int ClientID = 7;       // with account ClientAccID
    static constexpr int BareClientID = 8;   // without an account

    void SetUp() override
    {
        ModuleFixture::SetUp();
        execAll({
            "insert into Groups (GroupID, GroupName, EntryAllowed) values (10, 'ten', 1)",
            "insert into Groups (GroupID, GroupName, EntryAllowed) values (20, 'twenty', 1)",
            "insert into Groups (GroupID, GroupName, EntryAllowed) values (70, 'seventy', 1)",
            "insert into Roles (RoleName, Functions) values ('clerks', 'proc,acc,client')",
            "insert into Roles (RoleName, Functions) values ('readers', 'procrdr,accrdr')",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (9, 0, 'Assets', 1, '1', 2)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (1, 9, 'Cash', 1, '11', 1)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (2, 9, 'Client A', 1, '12', 1)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (30, 0, 'Revenue', 1, '3', 2)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (31, 30, 'Fees', 1, '31', 1)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (32, 30, 'Stamps', 1, '32', 1)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType, IsPrivate, GroupID) values (40, 0, 'Secret', 1, '4', 2, 1, 70)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (41, 40, 'Hidden', 1, '41', 1)",
            "insert into Users (UserID, Login, FullName, Role, CashAccID) values (600, 'Clerk', 'The clerk', 'clerks', 1)",
            "insert into Users (UserID, Login, FullName, Role) values (601, 'Reader', 'Reads only', 'readers')",
            "insert into Users (UserID, Login, FullName, Role) values (602, 'Stranger', 'Other group', 'clerks')",
            "insert into UserGroups (UserID, GroupID) values (600, 10)",
            "insert into UserGroups (UserID, GroupID) values (601, 10)",
            "insert into UserGroups (UserID, GroupID) values (602, 20)",
            "insert into ClientGroups (GroupID, GroupName, BranchAccountID) values (1, 'Clients', 9)",
            "insert into Clients (ClientID, ClientName, GroupID, AccountID, Phone1) values (7, 'Client A', 1, 2, '0790')",
            "insert into Clients (ClientID, ClientName, GroupID) values (8, 'Client B', 1)",
            "insert into ProcGroups (GroupID, GroupName) values (1, 'Services')",
        });
        startOnOpenDate();
        login(ClerkID, QStringLiteral("Clerk"));
    }

    void login(int userID, const QString& name, const QString& role = QStringLiteral("clerks"))
    {
        loginOnOpenDate(userID, name, role);
    }

    // The lines of an entry as "account|debit|credit|details", debit first.
    QStringList lines(int EntryID)
    {
        return committed(QStringLiteral("select AccountID, Debit, Credit, Details from Trans "
                                        "where EntryID = :E order by TransID"),
                         {{QStringLiteral("E"), EntryID}});
    }

    // Every row an execution may leave behind.
    QStringList everything()
    {
        return committed("select 'history', ProcHID from ProcHistory union all select 'item', ProcHID from "
                         "ProcItemsHistory union all select 'line', EntryID from Trans union all "
                         "select 'title', EntryID from TransTitles");
    }
};
