#pragma once

// A small stock for the items, stores and stock report tests: a logged-in
// stock administrator and a user who may only read the stock, a purchases
// and a sales account, a branch private to a group neither user is in, and
// the stock data module on the shared connection. Items, units, stores and
// actions are written through the stock data module, as the program writes
// them.

#include "ModuleFixture.h"
#include "TdmStock.h"

class ItemsFixture : public ModuleFixture
{
protected:
    static constexpr int AdminID = 600;
    static constexpr int ReaderID = 601;
    static constexpr int PurchasesID = 1;
    static constexpr int SalesID = 2;
    static constexpr int HiddenID = 21;   // under the branch private to group 30

    void SetUp() override
    {
        ModuleFixture::SetUp();
        execAll({
            "insert into Groups (GroupID, GroupName, EntryAllowed) values (10, 'ten', 1)",
            "insert into Groups (GroupID, GroupName, EntryAllowed) values (30, 'thirty', 1)",
            "insert into Roles (RoleName, Functions) values ('keepers', 'stkadm,acc')",
            "insert into Roles (RoleName, Functions) values ('readers', 'stkrdr,accrdr')",
            "insert into Users (UserID, Login, FullName, Role) values (600, 'Keeper', 'The keeper', 'keepers')",
            "insert into Users (UserID, Login, FullName, Role) values (601, 'Reader', 'Reads only', 'readers')",
            "insert into UserGroups (UserID, GroupID) values (600, 10)",
            "insert into UserGroups (UserID, GroupID) values (601, 10)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (9, 0, 'Trade', 1, '1', 2)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (1, 9, 'Purchases', 1, '11', 1)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (2, 9, 'Sales', 1, '12', 1)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType, IsPrivate, GroupID) values (20, 0, 'Secret', 1, '2', 2, 1, 30)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (21, 20, 'Hidden', 1, '21', 1)",
        });
        startOnOpenDate();
        dmStock = new TdmStock(dmData->IBConnection1, dmData->SQLTransaction1);
        login(AdminID, QStringLiteral("Keeper"), QStringLiteral("keepers"));
    }

    void TearDown() override
    {
        delete dmStock;
        dmStock = nullptr;
        AppTest::TearDown();
    }

    void login(int userID, const QString& name, const QString& role, bool priced = true)
    {
        loginAs(userID, name, role);
        fmMain->PricedStock = priced;
        fmErrorDlg->close();
    }

    // An item with its first unit of one base unit; its ItemID.
    int addItem(const QString& code, const QString& name, double price = 1, double sales = 2, bool expiry = false,
                int minCount = 0)
    {
        EXPECT_TRUE(dmStock->AddItem(code, name, name, QString(), minCount, price, sales, expiry, 10))
            << dmStock->GetLastError().toStdString();
        return committed(QStringLiteral("select ItemID from Items where ItemCode = :C"), {{QStringLiteral("C"), code}})
            .value(0)
            .toInt();
    }

    // A further unit of Count base units; its UnitID.
    int addUnit(int itemID, const QString& name, int count, double price, double sales = 0)
    {
        int unitID = 0;
        EXPECT_TRUE(dmStock->AddUnit(itemID, name, count, price, sales, unitID)) << dmStock->GetLastError().toStdString();
        dmData->Commit();
        return unitID;
    }

    // The first unit of an item.
    int firstUnit(int itemID)
    {
        return committed(QStringLiteral("select min(UnitID) from SubUnits where ItemID = :I"), {{QStringLiteral("I"), itemID}})
            .value(0)
            .toInt();
    }

    void addStock(int id, const QString& name, int debit = 0, int credit = 0)
    {
        EXPECT_TRUE(dmStock->AddStock(id, name, debit, credit)) << dmStock->GetLastError().toStdString();
        dmData->Commit();
    }

    struct Line
    {
        int unitID;
        double count;
        QDate expiry = QDate();
    };

    // An action with its movement rows, committed; its BatchID.
    int record(int stockID, int actionID, const QList<Line>& rows, const QDateTime& time, int stateID = 1)
    {
        int batchID = 0;
        EXPECT_TRUE(dmStock->AddBatch(QStringLiteral("action"), time, stockID, actionID, stateID, 0, 0, -1, -1, 0, -1, 0,
                                      QString(), -1, batchID))
            << dmStock->GetLastError().toStdString();
        for (const Line& l : rows)
            EXPECT_TRUE(dmStock->AddStockTrans(actionID, batchID, l.unitID, l.expiry, l.count, time, 0))
                << dmStock->GetLastError().toStdString();
        dmData->Commit();
        return batchID;
    }
};
