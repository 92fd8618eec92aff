#pragma once

// A small ledger for the cheque and voucher tests: a logged-in clerk with a
// cash account and one posting group, a client, a bank with its three
// accounts, and a branch private to a group the clerk is not in.

#include "ModuleFixture.h"
#include "TCheque.h"

class ChequesFixture : public ModuleFixture
{
protected:
    static constexpr int ClerkID = 500;
    static constexpr int CashID = 1;
    static constexpr int ClientID = 2;
    static constexpr int OtherClientID = 3;
    static constexpr int BankAccID = 4;       // the bank's own ledger account
    static constexpr int OrigID = 5;          // its outgoing cheques
    static constexpr int ReceivedID = 6;      // its cheques under collection
    static constexpr int HiddenID = 21;       // under the branch private to group 30
    static constexpr int GroupID = 10;

    void SetUp() override
    {
        ModuleFixture::SetUp();
        execAll({
            "insert into Groups (GroupID, GroupName, EntryAllowed) values (10, 'ten', 1)",
            "insert into Groups (GroupID, GroupName, EntryAllowed) values (11, 'eleven', 1)",
            "insert into Groups (GroupID, GroupName, EntryAllowed) values (30, 'thirty', 1)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (9, 0, 'Assets', 1, '1', 2)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (1, 9, 'Cash', 1, '11', 1)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (2, 9, 'Client', 1, '12', 1)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (3, 9, 'Other', 1, '13', 1)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (4, 9, 'Bank', 1, '14', 1)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (5, 9, 'Outgoing', 1, '15', 1)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (6, 9, 'Collection', 1, '16', 1)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType, IsPrivate, GroupID) values (20, 0, 'Secret', 1, '2', 2, 1, 30)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (21, 20, 'Hidden', 1, '21', 1)",
            "insert into Roles (RoleName, Functions) values ('clerks', 'chq,voucher,acc')",
            "insert into Roles (RoleName, Functions) values ('readers', 'chqrdr,voucherrdr,accrdr')",
            "insert into Users (UserID, Login, FullName, Role, CashAccID) values (500, 'Clerk', 'The clerk', 'clerks', 1)",
            "insert into Users (UserID, Login, FullName, Role) values (501, 'Reader', 'Reads only', 'readers')",
            "insert into Users (UserID, Login, FullName, Role) values (502, 'NoCash', 'No cash account', 'clerks')",
            "insert into UserGroups (UserID, GroupID) values (500, 10)",
            "insert into UserGroups (UserID, GroupID) values (501, 10)",
            "insert into UserGroups (UserID, GroupID) values (502, 10)",
        });
        startOnOpenDate();
        login(ClerkID, QStringLiteral("Clerk"));
    }

    void login(int userID, const QString& name, const QString& role = QStringLiteral("clerks"))
    {
        loginOnOpenDate(userID, name, role);
    }

    // A bank on the bank's three accounts, stored as the bank editor stores
    // it, with a cheque book From..To when From > 0; its BankID.
    int addBank(const QString& name, int groupID, bool bookManagement, int from = 0, int to = 0)
    {
        TCheque store(dmData->IBConnection1, dmData->SQLTransaction1);
        TBankInfo bank;
        bank.BankID = 0;
        bank.BankName = name;
        bank.AccountID = BankAccID;
        bank.OrigAccountID = OrigID;
        bank.ReceivedAccountID = ReceivedID;
        bank.AccountNo = QStringLiteral("ACC-1");
        bank.GroupID = groupID;
        bank.BookManagement = bookManagement;
        EXPECT_TRUE(store.InsertBank(bank)) << store.GetLastError().toStdString();
        dmData->Commit();
        const int id = committed(QStringLiteral("select max(BankID) from Banks")).value(0).toInt();
        if (from > 0) {
            TChequeBook book;
            book.BankID = id;
            book.FromChequeNo = from;
            book.ToChequeNo = to;
            book.Enabled = true;
            EXPECT_TRUE(store.InsertBook(book)) << store.GetLastError().toStdString();
            dmData->Commit();
        }
        return id;
    }

    // The lines of an entry as "account|debit|credit|details|day", debit first.
    QStringList lines(int EntryID)
    {
        return committed(QStringLiteral("select AccountID, Debit, Credit, Details, cast(TransTime as date) from Trans "
                                        "where EntryID = :E order by Debit desc, TransID"),
                         {{QStringLiteral("E"), EntryID}});
    }
};
