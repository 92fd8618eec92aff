#pragma once

// A database with a chart for cheques, a logged-in clerk with the cheques
// right, and one bank registered through the cheque store as the banks
// dialog does.

#include "AppTest.h"
#include "FbConnection.h"
#include "FbTransaction.h"
#include "PostingOptions.h"
#include "TCheque.h"
#include "TdmData.h"
#include "TfmConfig.h"
#include "TfmAccountsTree.h"
#include "TfmMain.h"

#include <QDateTime>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <memory>

class ChequeFixture : public AppTest
{
protected:
    static constexpr int ClerkID = 500;
    static constexpr int OtherID = 501;
    static constexpr int ReaderID = 502;
    static constexpr int Group = 10;
    static constexpr int OtherGroup = 20;
    // Accounts: the bank's own account, its outgoing cheques, its cheques
    // under collection, a supplier, a customer, a cash box; 9 is a branch.
    static constexpr int BankAcc = 2;
    static constexpr int OrigAcc = 3;
    static constexpr int RecAcc = 4;
    static constexpr int Supplier = 5;
    static constexpr int Customer = 6;
    static constexpr int Cash = 7;
    static constexpr int Branch = 9;

    const QDateTime OpenDate{QDate(2020, 1, 1), QTime(0, 0)};

    int bankID = 0;
    std::unique_ptr<TCheque> store;

    // The engine of the fixture's database: the embedded one unless a test
    // says otherwise (and skips itself where no server is configured).
    virtual TestDatabase::Mode mode() const { return TestDatabase::Mode::Embedded; }

    void SetUp() override
    {
        openDatabase(mode());
        usePrivatePaths();
        execAll({
            "insert into Roles (RoleName, Functions) values ('teller', 'chq')",
            "insert into Roles (RoleName, Functions) values ('reader', 'accrdr')",
            "insert into Groups (GroupID, GroupName, EntryAllowed) values (10, 'Main', 1)",
            "insert into Groups (GroupID, GroupName, EntryAllowed) values (20, 'Branch office', 1)",
            "insert into Users (UserID, Login, FullName, Role) values (500, 'Clerk', 'The clerk', 'teller')",
            "insert into Users (UserID, Login, FullName, Role) values (501, 'Other', 'Another clerk', 'teller')",
            "insert into Users (UserID, Login, FullName, Role) values (502, 'Reader', 'Reads only', 'reader')",
            "insert into UserGroups (UserID, GroupID) values (500, 10)",
            "insert into UserGroups (UserID, GroupID) values (501, 20)",
            "insert into UserGroups (UserID, GroupID) values (502, 10)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (9, 0, 'Assets', 1, '1', 2)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (2, 9, 'Bank', 1, '12', 1)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (3, 9, 'Outgoing cheques', 1, '13', 1)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (4, 9, 'Cheques under collection', 1, '14', 1)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (5, 9, 'Supplier', 1, '15', 1)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (6, 9, 'Customer', 1, '16', 1)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (7, 9, 'Cash', 1, '17', 1)",
        });
        testdb::exec(conn, QStringLiteral("delete from Config"));
        testdb::addConfig(conn, OpenDate);
        conn->transaction()->commit();

        connectData();
        createSettingsWindows();
        login(ClerkID, QStringLiteral("Clerk"), QStringLiteral("teller"));
        store = std::make_unique<TCheque>(dmData->IBConnection1, dmData->SQLTransaction1);

        TBankInfo bank;
        bank.BankName = QStringLiteral("البنك العربي");
        bank.AccountID = BankAcc;
        bank.OrigAccountID = OrigAcc;
        bank.ReceivedAccountID = RecAcc;
        bank.AccountNo = QStringLiteral("777");
        ASSERT_TRUE(store->InsertBank(bank)) << store->GetLastError().toStdString();
        dmData->Commit();
        TBanks banks;
        store->GetBanks(banks, ClerkID);
        ASSERT_EQ(banks.size(), 1);
        bankID = banks.first().BankID;
    }

    void TearDown() override
    {
        store.reset();
        AppTest::TearDown();
    }

    void login(int userID, const QString& name, const QString& role)
    {
        loginAs(userID, name, role);
        fmMain->AllowedHours = 2;
        fmMain->DaysLimit = 31;
        fmMain->Precision = QStringLiteral("2");
        fmMain->CurrencyUnit = QStringLiteral("JD");
        fmMain->OrigChequesAccID = OrigAcc;
        fmMain->RecChequesAccID = RecAcc;
        CurrentPostingOptions().OpenDate = OpenDate;
        fmConfig->OpenDate = OpenDate;
    }

    // A further bank on the fixture's cheque accounts, stored and committed
    // as the bank dialog does; its BankID.
    int addBank(const QString& name, int accountID, int groupID = -1, bool books = false)
    {
        TBankInfo bank;
        bank.BankName = name;
        bank.AccountID = accountID;
        bank.OrigAccountID = OrigAcc;
        bank.ReceivedAccountID = RecAcc;
        bank.AccountNo = QStringLiteral("900");
        bank.GroupID = groupID;
        bank.BookManagement = books;
        dmData->Commit();   // a view that sees the accounts the test added
        EXPECT_TRUE(store->InsertBank(bank)) << store->GetLastError().toStdString();
        dmData->Commit();
        return value(QStringLiteral("select max(BankID) from Banks")).toInt();
    }
    // Clicks Button, which opens the shared account picker, and picks
    // AccountID in it.
    static void pickAccount(QWidget* Button, int AccountID)
    {
        QTimer::singleShot(0, [AccountID] {
            fmAccountsTree->LocateAccount(AccountID);
            QTest::mouseClick(fmAccountsTree->bbSelect, Qt::LeftButton);
            if (fmAccountsTree->isVisible())
                fmAccountsTree->reject();
        });
        QTest::mouseClick(Button, Qt::LeftButton);
    }

    static QDateTime day(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0)); }
    static QDateTime today() { return QDateTime(QDate::currentDate(), QTime(0, 0)); }

    // A cheque inserted and committed as the entry dialog does it: outgoing
    // debits the payee and credits the outgoing-cheques account; incoming
    // debits the under-collection account and credits the payer; local
    // credits the bank's account and debits nothing yet.
    int insert(TChequeDirection direction, double value, int number, const QDateTime& due = today(),
               const QString& details = QStringLiteral("rent"), int* entryID = nullptr)
    {
        int debit = Supplier;
        int credit = OrigAcc;
        if (direction == TChequeDirection::cdIncoming) {
            debit = RecAcc;
            credit = Customer;
        } else if (direction == TChequeDirection::cdLocalOutgoing) {
            debit = -1;
            credit = BankAcc;
        }
        int entry = -1;
        const int id = store->InsertCheque(Group, bankID, number, QStringLiteral("456"), QStringLiteral("Payee"),
                                           value, due, today(), credit, debit, direction, details,
                                           direction == TChequeDirection::cdIncoming ? QStringLiteral("Drawer bank")
                                                                                     : QStringLiteral("البنك العربي"),
                                           entry, true);
        EXPECT_GT(id, 0) << store->GetLastError().toStdString();
        if (entryID)
            *entryID = entry;
        return id;
    }

    // Lines of an entry as "account|debit|credit|date|type|details", by TransID.
    QStringList lines(int entryID)
    {
        conn->transaction()->commit();
        return testdb::rows(conn, QStringLiteral("select AccountID, Debit, Credit, cast(TransTime as date), TransType, "
                                                 "Details from Trans where EntryID = :E order by TransID"),
                            {{QStringLiteral("E"), entryID}});
    }

    // The history of a cheque as "kind|date|details|entry", by TransID.
    QStringList history(int chequeID)
    {
        conn->transaction()->commit();
        return testdb::rows(conn, QStringLiteral("select StateID, cast(TransTime as date), Details, EntryID "
                                                 "from ChequeTrans where ChequeID = :C order by TransID"),
                            {{QStringLiteral("C"), chequeID}});
    }

    QVariant value(const QString& sql, const QVariantMap& params = {})
    {
        conn->transaction()->commit();   // a fresh snapshot sees what was committed since
        return testdb::scalar(conn, sql, params);
    }

    static QString date(const QDateTime& t) { return t.date().toString(Qt::ISODate); }
};
