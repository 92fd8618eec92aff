/*
 * Builds the data that the stock tests start from and gives them helpers to record actions and
 * read back what was stored. SetUp inserts groups, roles, accounts and users by SQL, logs the
 * keeper in, and then makes the stores, the item and its units through dmStock. dmStock works in
 * the data module's transaction, so its changes need dmData->Commit() before another connection
 * can see them. The reading helpers return rows as text, with '|' between the fields.
 */
#pragma once

// A small stock for the stock tests: a logged-in storekeeper who may post,
// a cash, a purchases, a sales and a tax account, two stores, and an item
// sold by the piece and by the box of 12, both made through the stock data
// module as the program makes them.

#include "ModuleFixture.h"
#include "TdmStock.h"

#include <functional>

class StockFixture : public ModuleFixture
{
protected:
    // These numbers are repeated as literals in the inserts of SetUp and in the SQL of the tests,
    // so both places have to change together.
    static constexpr int ClerkID = 600;
    static constexpr int CashID = 1;
    static constexpr int SupplierID = 2;
    static constexpr int CustomerID = 3;
    static constexpr int PurchasesID = 4;
    static constexpr int SalesID = 5;
    static constexpr int TaxID = 6;
    static constexpr int GroupID = 10;
    static constexpr int MainStore = 1;
    static constexpr int OtherStore = 2;

    // Numbers given by the database when the item and its units are made; 0 until SetUp has read
    // them.
    int ItemID = 0;
    int PieceID = 0;   // UnitCount 1
    int BoxID = 0;     // UnitCount 12

    void SetUp() override
    {
        ModuleFixture::SetUp();
        // Without a connection there is nothing to fill. The return leaves only this function, so
        // a derived SetUp has to check for itself before going on.
        if (!conn)
            return;
        // Accounts 1 to 6 hang below the branch 9, which is inserted before them. AccountType 1
        // takes entries, 2 is a branch that does not. User 601 shares the keeper's group but has a
        // role with other rights.
        execAll({
            "insert into Groups (GroupID, GroupName, EntryAllowed) values (10, 'ten', 1)",
            "insert into Roles (RoleName, Functions) values ('keepers', 'stk,acc')",
            "insert into Roles (RoleName, Functions) values ('readers', 'stkrdr,accrdr')",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (9, 0, 'Top', 1, '1', 2)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (1, 9, 'Cash', 1, '11', 1)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (2, 9, 'Supplier', 1, '12', 1)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (3, 9, 'Customer', 1, '13', 1)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (4, 9, 'Purchases', 1, '14', 1)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (5, 9, 'Sales', 1, '15', 1)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (6, 9, 'Tax', 1, '16', 1)",
            "insert into Users (UserID, Login, FullName, Role, CashAccID) values (600, 'Keeper', 'The keeper', 'keepers', 1)",
            "insert into Users (UserID, Login, FullName, Role) values (601, 'Reader', 'Reads only', 'readers')",
            "insert into UserGroups (UserID, GroupID) values (600, 10)",
            "insert into UserGroups (UserID, GroupID) values (601, 10)",
        });
        startOnOpenDate();
        login(ClerkID, QStringLiteral("Keeper"));
        // Shares the connection and transaction of the data module, so dmData->Commit() also
        // commits what dmStock wrote.
        dmStock = new TdmStock(dmData->IBConnection1, dmData->SQLTransaction1);

        ASSERT_TRUE(dmStock->AddStock(MainStore, QStringLiteral("المخزن الرئيسي"), PurchasesID, SalesID))
            << dmStock->LastError.toStdString();
        // Has 0 as its sales account, which gives the tests a store whose sales are approved
        // without an entry.
        ASSERT_TRUE(dmStock->AddStock(OtherStore, QStringLiteral("الفرع"), PurchasesID, 0));
        ASSERT_TRUE(dmStock->AddItem(QStringLiteral("A-1"), QStringLiteral("حليب"), QStringLiteral("حبة"),
                                     QString(), 5, 1.5, 2, true, 30))
            << dmStock->LastError.toStdString();
        ItemID = committed("select ItemID from Items where ItemCode = 'A-1'").value(0).toInt();
        // Read before the box is added, while the piece is the only unit there is.
        PieceID = committed("select UnitID from SubUnits where UnitCount = 1").value(0).toInt();
        ASSERT_TRUE(dmStock->AddUnit(ItemID, QStringLiteral("كرتونة"), 12, 15, 20, BoxID));
        dmData->Commit();
    }

    void TearDown() override
    {
        // Deleted before the base tears down, because it works on the data module's connection and
        // transaction.
        delete dmStock;
        dmStock = nullptr;
        AppTest::TearDown();
    }

    void login(int userID, const QString& name, const QString& role = QStringLiteral("keepers"))
    {
        loginOnOpenDate(userID, name, role);
    }

    // One row of an action. count is in the row's own unit, so 2 boxes are 24 pieces; total is the
    // price of the whole row, not of one unit. A null expiry means none.
    struct Row {
        int unitID;
        double count;
        double total;
        QDate expiry = QDate();
    };

    // An action with its rows, written as the recording does and committed;
    // its BatchID.
    int record(int action, int state, const QList<Row>& rows, int store = MainStore, double payed = 0,
               double tax = 0, const QString& extra = QString(),
               const QDateTime& time = QDateTime(QDate(2026, 3, 1), QTime(10, 0)))
    {
        // The action's total is the sum of its rows, while payed and tax are stored as given. A
        // test that posts an entry therefore chooses them to fit, as 98.04 + 15.96 for a row of
        // 114.
        double total = 0;
        for (const Row& r : rows)
            total += r.total;
        int batchID = -1;
        // The tax account goes along only when there is tax, otherwise 0. EXPECT is used because
        // ASSERT cannot stand in a function that returns a value; after a failure the number may
        // still be -1.
        EXPECT_TRUE(dmStock->AddBatch(QStringLiteral("إجراء"), time, store, action, state, total, payed, -1, -1, tax,
                                      tax != 0 ? TaxID : 0, 0, extra, GroupID, batchID))
            << dmStock->LastError.toStdString();
        for (const Row& r : rows)
            EXPECT_TRUE(dmStock->AddStockTrans(action, batchID, r.unitID, r.expiry, r.count, time, r.total))
                << dmStock->LastError.toStdString();
        // Committed, so that the test's own connection and other users see the action.
        dmData->Commit();
        return batchID;
    }

    // What the engine counted for the data module's connection while Work
    // ran: the rows it read (through an index or in storage order) and the
    // rows it deleted. Read from the test's own connection, which leaves the
    // data module's counters alone.
    struct Touched {
        qint64 reads = 0;
        qint64 deletes = 0;
    };
    Touched touchedBy(const std::function<void()>& Work)
    {
        // Asked on the data module's connection, since it must name that one, and before the first
        // count, so that its own read is not part of the difference.
        const QVariantMap id{{QStringLiteral("A"), testdb::scalar(dmData->IBConnection1,
                                                                 "select current_connection from rdb$database")}};
        auto counters = [&] {
            const QStringList r = committed(
                QStringLiteral("select s.MON$RECORD_IDX_READS + s.MON$RECORD_SEQ_READS, s.MON$RECORD_DELETES "
                               "from MON$ATTACHMENTS a join MON$RECORD_STATS s on s.MON$STAT_ID = a.MON$STAT_ID "
                               "where a.MON$ATTACHMENT_ID = :A"),
                id);
            // The row comes back as "reads|deletes"; if the connection is not found, both become
            // 0.
            const QStringList f = r.value(0).split(QLatin1Char('|'));
            return Touched{f.value(0).toLongLong(), f.value(1).toLongLong()};
        };
        const Touched before = counters();
        Work();
        const Touched after = counters();
        // The engine's counters run on for as long as the connection lives, so only the difference
        // belongs to Work: 120 reads before and 150 after give 30.
        return {after.reads - before.reads, after.deletes - before.deletes};
    }

    int count(const char* table)
    {
        return committed(QStringLiteral("select count(*) from ") + QLatin1String(table)).value(0).toInt();
    }

    // The lines of an entry as "account|debit|credit|details", debit first.
    QStringList lines(int EntryID)
    {
        // Credit lines have a debit of 0 and so follow the debits, in order of account number. An
        // entry without lines gives an empty list.
        return committed(QStringLiteral("select AccountID, Debit, Credit, Details from Trans "
                                        "where EntryID = :E order by Debit desc, AccountID"),
                         {{QStringLiteral("E"), EntryID}});
    }
};
