/*
 * Exercises the stock data module dmStock against a test database: stock levels, expiry lots, bill
 * numbering, sums, refused writes and deletes. Tests build their data with record(), which writes
 * one action with its rows and returns the batch number, then ask dmStock for a result or count
 * what the tables hold. Two transactions are in play, the one ended by dmData->Commit() and the
 * one of conn, so a change made through one is committed before the other is expected to see it.
 * Bill numbering also depends on fmConfig and on a replaceable clock, which a test sets before it
 * records the sales concerned.
 */
#include "StockFixture.h"

#include "TfmConfig.h"

#include <QTest>

namespace {

class TdmStockTest : public StockFixture
{
};

class TdmStockServerTest : public StockFixture
{
protected:
    // Overriding mode() is all it takes to run the same fixture and helpers in server mode, so a
    // test moves there by naming this class in TEST_F.
    TestDatabase::Mode mode() const override { return TestDatabase::Mode::Server; }
};

// Fixed dates in ascending order: the lot queries below take their limit as an argument, so the
// results don't depend on the day the tests run.
const QDate Jan = QDate(2026, 1, 31);
const QDate Feb = QDate(2026, 2, 28);
const QDate Mar = QDate(2026, 3, 31);

} // namespace

TEST_F(TdmStockTest, LevelsCountAppliedRowsInBaseUnitsOfTheirStoreOnly)
{
    // An item without any rows must give a plain 0, since a negative value would look like a level
    // or an error code to the caller.
    EXPECT_EQ(dmStock->GetItemStockCount(ItemID, MainStore, false, QDate()), 0) << "no rows: 0, not -2";

    // Rows are unit, count and row total. A box counts as 12 base units here: 2 boxes supplied
    // give 24, less 5 pieces sold leaves 19.
    record(StockAction::Supply, StockState::Applied, {{BoxID, 1, 15}, {BoxID, 1, 15}});
    record(StockAction::Sale, StockState::Applied, {{PieceID, 5, 10}});
    EXPECT_EQ(dmStock->GetItemStockCount(ItemID, MainStore, false, QDate()), 19);

    // Neither a preliminary bill, nor a cancelled or awaiting action counts;
    // another store's rows do not either.
    const int preliminary = record(StockAction::Sale, StockState::Preliminary, {{PieceID, 4, 8}});
    // Each ignored action carries a count that would visibly shift the 19 if it were included: the
    // cancelled box by 12, the awaiting boxes by 36, the other store's pieces by 7.
    record(StockAction::Withdrawal, StockState::Cancelled, {{BoxID, 1, 0}});
    record(StockAction::Supply, StockState::Awaiting, {{BoxID, 3, 0}});
    record(StockAction::Supply, StockState::Applied, {{PieceID, 7, 0}}, OtherStore);
    EXPECT_EQ(dmStock->GetItemStockCount(ItemID, MainStore, false, QDate()), 19);
    EXPECT_EQ(dmStock->GetItemStockCount(ItemID, OtherStore, false, QDate()), 7);

    // A return comes in, a withdrawal and a transfer go out.
    record(StockAction::Return, StockState::Applied, {{PieceID, 2, 4}});
    // From 19: 2 returned, 1 withdrawn and 3 transferred give 17. The applied transfer lowers the
    // source store at once but adds nothing to the target, which gets its goods through a separate
    // receiving supply.
    record(StockAction::Withdrawal, StockState::Applied, {{PieceID, 1, 0}});
    record(StockAction::Transfer, StockState::Applied, {{PieceID, 3, 0}}, MainStore, 0, 0,
           TdmStock::TransferParam(OtherStore));
    EXPECT_EQ(dmStock->GetItemStockCount(ItemID, MainStore, false, QDate()), 17);

    // Applying the preliminary bill lowers the level.
    ASSERT_TRUE(dmStock->SetBatchState(preliminary, StockState::Applied, -1, -1, 0));
    EXPECT_EQ(dmStock->GetItemStockCount(ItemID, MainStore, false, QDate()), 13);

    // Halves go to the even whole number.
    record(StockAction::Supply, StockState::Applied, {{PieceID, 0.5, 0}}, OtherStore);
    // The two checks together pin the rounding rule: 7 + 0.5 is 7.5 and goes up to 8, while one
    // more piece makes 8.5, which goes down to 8. Rounding halves upwards would give 9 for the
    // second.
    EXPECT_EQ(dmStock->GetItemStockCount(ItemID, OtherStore, false, QDate()), 8) << "7.5";
    record(StockAction::Supply, StockState::Applied, {{PieceID, 1, 0}}, OtherStore);
    EXPECT_EQ(dmStock->GetItemStockCount(ItemID, OtherStore, false, QDate()), 8) << "8.5";
}

TEST_F(TdmStockTest, ExpiryLotsAreTheDatesWithStockLeftInTheStore)
{
    // The four supply rows form four lots: January 12, February 10, no date 4 and March 6. The
    // sale then empties January and takes 3 from February, leaving 7, so January must vanish from
    // the list although its rows are still stored.
    record(StockAction::Supply, StockState::Applied,
           {{BoxID, 1, 15, Jan}, {PieceID, 10, 15, Feb}, {PieceID, 4, 6}, {PieceID, 6, 9, Mar}});
    record(StockAction::Sale, StockState::Applied, {{BoxID, 1, 20, Jan}, {PieceID, 3, 6, Feb}});
    // Rows of other states and stores leave the lots alone.
    record(StockAction::Sale, StockState::Preliminary, {{PieceID, 6, 12, Mar}});
    record(StockAction::Supply, StockState::Applied, {{PieceID, 9, 0, QDate(2026, 4, 1)}}, OtherStore);

    TDateArray dates;
    TIntegerArray counts;
    // The limit lies before all the lots, so January is missing because its stock is 0 and not
    // because of its date. The undated 4 pieces are not listed as a lot either.
    ASSERT_TRUE(dmStock->GetExpiryDates(ItemID, MainStore, dates, counts, QDateTime(QDate(2026, 1, 1), QTime(0, 0))));
    EXPECT_EQ(dates, (TDateArray{Feb, Mar}));
    EXPECT_EQ(counts, (TIntegerArray{7, 6}));

    ASSERT_TRUE(dmStock->GetExpiryDates(ItemID, MainStore, dates, counts, QDateTime()));
    EXPECT_EQ(dates, (TDateArray{Feb, Mar})) << "no limit";
    // The limit is exclusive: a lot expiring on the very day given is left out, so February as
    // limit leaves March alone, and March as limit leaves nothing. An empty result is reported as
    // false with the array cleared, not left with the dates of the call before.
    ASSERT_TRUE(dmStock->GetExpiryDates(ItemID, MainStore, dates, counts, QDateTime(Feb, QTime(0, 0))));
    EXPECT_EQ(dates, (TDateArray{Mar}));
    EXPECT_FALSE(dmStock->GetExpiryDates(ItemID, MainStore, dates, counts, QDateTime(Mar, QTime(0, 0))));
    EXPECT_TRUE(dates.isEmpty());

    // A row without an expiry date is stored as NULL and counted only
    // without a date or when "no date" is asked for.
    EXPECT_EQ(committed("select count(*) from StockTrans where ExpiaryDate is null").value(0), QStringLiteral("1"));
    // The third argument turns the expiry filter on. With it, an invalid date selects the undated
    // rows (4); without it, the date is ignored and all lots are added: 0 + 7 + 4 + 6 = 17.
    EXPECT_EQ(dmStock->GetItemStockCount(ItemID, MainStore, true, QDate()), 4);
    EXPECT_EQ(dmStock->GetItemStockCount(ItemID, MainStore, true, Feb), 7);
    EXPECT_EQ(dmStock->GetItemStockCount(ItemID, MainStore, true, Jan), 0);
    EXPECT_EQ(dmStock->GetItemStockCount(ItemID, MainStore, false, QDate()), 17);
}

TEST_F(TdmStockTest, BillNumbersRestartByThePolicyAgainstTheNewestSale)
{
    // Each case is a pair of sales, one at last and one at now, with the policy in force; restarts
    // tells whether the second sale gets number 1 again or goes on to 2.
    struct Case {
        const char* name;
        int policy;
        QDateTime last;
        QDateTime now;
        bool restarts;
    };
    auto at = [](int y, int m, int d, int h = 10) { return QDateTime(QDate(y, m, d), QTime(h, 0)); };
    // The monthly and daily policies compare the month number or the day number alone, so March
    // 2025 to March 2026, or 5 February to 5 March, does not restart. For the weekly policy 8
    // March 2026 is a Sunday: the Wednesday after it goes on counting, while Saturday at 11:00, 6
    // days and 1 hour later, restarts. Policy 7 matches no known rule and never restarts, even
    // after six years.
    const Case cases[] = {
        {"yearly, new year", BillReset::Yearly, at(2025, 12, 31, 23), at(2026, 1, 1, 8), true},
        {"yearly, same year", BillReset::Yearly, at(2026, 1, 5), at(2026, 12, 31), false},
        {"monthly, next month", BillReset::Monthly, at(2026, 2, 5), at(2026, 3, 5), true},
        {"monthly, same month of another year", BillReset::Monthly, at(2025, 3, 10), at(2026, 3, 1), false},
        {"weekly, Saturday then Sunday", BillReset::Weekly, at(2026, 3, 7), at(2026, 3, 8), true},
        {"weekly, Sunday then next Saturday later", BillReset::Weekly, at(2026, 3, 8, 10), at(2026, 3, 14, 11), true},
        {"weekly, Sunday then Wednesday", BillReset::Weekly, at(2026, 3, 8), at(2026, 3, 11), false},
        {"daily, same day of the next month", BillReset::Daily, at(2026, 2, 5), at(2026, 3, 5), false},
        {"daily, next day", BillReset::Daily, at(2026, 3, 5), at(2026, 3, 6), true},
        {"no policy", 7, at(2020, 1, 1), at(2026, 3, 6), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fmConfig->ResetBillID = c.policy;
        // The sales of earlier cases stay in the database, so the generator is set back by hand;
        // the first sale of the case is then number 1 whether or not the policy itself restarts.
        dmStock->ResetBillIDGen();
        // The clock and the time stored with the sale are set to the same moment: the policy
        // compares the present time with that of the newest sale, so both have to agree.
        dmStock->clockForTest = [&] { return c.last; };
        const int first = record(StockAction::Sale, StockState::Applied, {{PieceID, 1, 2}}, MainStore, 2, 0,
                                 QString(), c.last);
        dmStock->clockForTest = [&] { return c.now; };
        const int second = record(StockAction::Sale, StockState::Applied, {{PieceID, 1, 2}}, MainStore, 2, 0,
                                  QString(), c.now);
        TStockBatch a, b;
        ASSERT_TRUE(dmStock->LoadBatch(first, a));
        ASSERT_TRUE(dmStock->LoadBatch(second, b));
        EXPECT_EQ(a.BillID, 1);
        EXPECT_EQ(b.BillID, c.restarts ? 1 : 2);
    }

    // Other kinds carry no bill number and take none.
    const int supply = record(StockAction::Supply, StockState::Applied, {{PieceID, 1, 2}});
    // The missing number is stored as NULL and not as 0, so a search by bill number cannot hit a
    // supply.
    EXPECT_EQ(committed(QStringLiteral("select BillID from StockBatches where BatchID = %1").arg(supply)).value(0),
              QStringLiteral("NULL"));

    // By limit: 1, 2, 3, 1, 2; the newest action of a number is found again.
    fmConfig->ResetBillID = BillReset::ByLimit;
    fmConfig->ResetBillIDLimit = 3;
    // Starting from a fresh generator makes the sequence independent of the cases above. With a
    // limit of 3, the fourth sale wraps to 1.
    dmStock->ResetBillIDGen();
    QList<int> bills;
    int lastOfOne = 0;
    for (int i = 0; i < 5; ++i) {
        const int batch = record(StockAction::Sale, StockState::Applied, {{PieceID, 1, 2}});
        TStockBatch b;
        ASSERT_TRUE(dmStock->LoadBatch(batch, b));
        bills << b.BillID;
        // Number 1 is drawn twice in this loop and was also used by the cases above, so the last
        // batch that got it is remembered to check that LoadBatchByBill picks the newest.
        if (b.BillID == 1)
            lastOfOne = batch;
    }
    EXPECT_EQ(bills, (QList<int>{1, 2, 3, 1, 2}));
    TStockBatch byBill;
    ASSERT_TRUE(dmStock->LoadBatchByBill(1, byBill));
    EXPECT_EQ(byBill.BatchID, lastOfOne);
    int userBill = 0;
    ASSERT_TRUE(dmStock->LastBillIDOfUser(ClerkID, userBill));
    EXPECT_EQ(userBill, 2);
    // The clerk recorded all these sales, so another user has no bill and the call returns false,
    // as it does for a number that was never given out.
    EXPECT_FALSE(dmStock->LastBillIDOfUser(601, userBill));
    EXPECT_FALSE(dmStock->LoadBatchByBill(99, byBill));
    EXPECT_EQ(dmStock->LastError, QStringLiteral("هذا اﻹجراء غير موجود"));
}

TEST_F(TdmStockTest, AUsersNewestBillIsFoundAtOnceWhetherTheUserHasSoldOrNot)
{
    // Sixty sales of the clerk, then other actions: a new cashier has none.
    for (int i = 0; i < 60; ++i)
        record(StockAction::Sale, StockState::Applied, {{PieceID, 1, 2}});
    for (int i = 0; i < 20; ++i)
        record(StockAction::Supply, StockState::Applied, {{PieceID, 1, 2}});
    int bill = 0;
    // This call is made before measuring, so that preparing the statement is not counted among the
    // reads below.
    ASSERT_TRUE(dmStock->LastBillIDOfUser(ClerkID, bill));   // prepared once
    dmData->Commit();
    const Touched seller = touchedBy([&] { EXPECT_TRUE(dmStock->LastBillIDOfUser(ClerkID, bill)); });
    EXPECT_EQ(bill, 60);
    // The costly case is the user without sales: a search walking back through the actions would
    // pass all 80 before giving up. A bound of 2 reads shows that neither the 20 newer supplies
    // nor the clerk's 60 sales are walked through.
    const Touched newcomer = touchedBy([&] { EXPECT_FALSE(dmStock->LastBillIDOfUser(601, bill)); });
    EXPECT_LE(seller.reads, 2);
    EXPECT_LE(newcomer.reads, 2);
}

TEST_F(TdmStockTest, TheFirstSaleEverKeepsCounting)
{
    // Starting at 5 makes a wrong restart visible: the next number would be 1 instead of 6.
    execAll({"set generator BillID_Gen to 5"});
    conn->transaction()->commit();
    for (int policy : {BillReset::Yearly, BillReset::Monthly, BillReset::Weekly, BillReset::Daily}) {
        fmConfig->ResetBillID = policy;
        QDateTime last;
        // Without a sale there is no time to compare with, so ApplyBillIDReset has to leave the
        // generator alone under each of the four policies.
        ASSERT_FALSE(dmStock->LastSaleTime(last));
        dmStock->ApplyBillIDReset();
    }
    EXPECT_EQ(dmStock->NewBillID(), 6);
}

TEST_F(TdmStockTest, WritersRefuseNonsenseBeforeWritingAnything)
{
    // A supply without rows gives the row cases a real action to refer to, so they fail for the
    // reason in their name, and StockTrans must still be empty at the end.
    const int batch = record(StockAction::Supply, StockState::Applied, {});
    const int batches = count("StockBatches");
    const QString longTitle(151, QChar(0x0628));
    int id = -1;
    struct Case {
        const char* name;
        std::function<bool()> write;
    };
    const QDateTime t(QDate(2026, 3, 1), QTime(9, 0));
    // Each case spoils one argument of an otherwise acceptable call. In AddBatch the fourth
    // argument is the kind and the fifth the state; -1 stands for no account, so 77 is refused but
    // -1 is not. AddStockTrans also takes the kind first, and 2 does not match the supply it is
    // added to.
    const Case cases[] = {
        {"kind 6", [&] { return dmStock->AddBatch("x", t, MainStore, 6, 1, 0, 0, -1, -1, 0, 0, 0, {}, GroupID, id); }},
        {"state 4", [&] { return dmStock->AddBatch("x", t, MainStore, 1, 4, 0, 0, -1, -1, 0, 0, 0, {}, GroupID, id); }},
        {"title of 151", [&] { return dmStock->AddBatch(longTitle, t, MainStore, 1, 1, 0, 0, -1, -1, 0, 0, 0, {}, GroupID, id); }},
        {"no store", [&] { return dmStock->AddBatch("x", t, 9, 1, 1, 0, 0, -1, -1, 0, 0, 0, {}, GroupID, id); }},
        {"no account", [&] { return dmStock->AddBatch("x", t, MainStore, 1, 1, 0, 0, 77, -1, 0, 0, 0, {}, GroupID, id); }},
        {"no group", [&] { return dmStock->AddBatch("x", t, MainStore, 1, 1, 0, 0, -1, -1, 0, 0, 0, {}, 99, id); }},
        {"amount not a number", [&] { return dmStock->AddBatch("x", t, MainStore, 1, 1, qQNaN(), 0, -1, -1, 0, 0, 0, {}, GroupID, id); }},
        {"transfer without target", [&] { return dmStock->AddBatch("x", t, MainStore, 5, 1, 0, 0, -1, -1, 0, 0, 0, {}, GroupID, id); }},
        {"transfer to itself", [&] { return dmStock->AddBatch("x", t, MainStore, 5, 1, 0, 0, -1, -1, 0, 0, 0, TdmStock::TransferParam(MainStore), GroupID, id); }},
        {"transfer to no store", [&] { return dmStock->AddBatch("x", t, MainStore, 5, 1, 0, 0, -1, -1, 0, 0, 0, TdmStock::TransferParam(9), GroupID, id); }},
        {"row of another kind", [&] { return dmStock->AddStockTrans(2, batch, PieceID, {}, 1, t, 0); }},
        {"row of no action", [&] { return dmStock->AddStockTrans(1, 999, PieceID, {}, 1, t, 0); }},
        {"row of no unit", [&] { return dmStock->AddStockTrans(1, batch, 999, {}, 1, t, 0); }},
        {"negative count", [&] { return dmStock->AddStockTrans(1, batch, PieceID, {}, -1, t, 0); }},
        {"no goods: a count of 0", [&] { return dmStock->AddStockTrans(1, batch, PieceID, {}, 0, t, 0); }},
        {"state 9", [&] { return dmStock->SetBatchState(batch, 9, -1, -1, 0); }},
        {"state of no action", [&] { return dmStock->SetBatchState(999, 1, -1, -1, 0); }},
        {"item without code", [&] { return dmStock->AddItem(" ", "n", "u", {}, 0, 1, 1, false, 0); }},
        {"unit name of 36", [&] { return dmStock->AddItem("c", "n", QString(36, QChar('u')), {}, 0, 1, 1, false, 0); }},
        {"unit of no item", [&] { return dmStock->AddUnit(999, "u", 1, 1, 1, id); }},
        {"unit of 0 pieces", [&] { return dmStock->AddUnit(ItemID, "u", 0, 1, 1, id); }},
        {"store 0", [&] { return dmStock->AddStock(0, "s", -1, -1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so that the message found afterwards was set by this refusal and
        // not by an earlier one.
        dmStock->LastError.clear();
        EXPECT_FALSE(c.write());
        EXPECT_FALSE(dmStock->LastError.isEmpty());
        // Committing after a refusal makes anything written before the check failed permanent, so
        // the counts below would reveal it.
        dmData->Commit();
    }
    EXPECT_EQ(count("StockBatches"), batches);
    EXPECT_EQ(count("StockTrans"), 0);
    EXPECT_EQ(count("Items"), 1);
    EXPECT_EQ(count("SubUnits"), 2);
    EXPECT_EQ(count("Stocks"), 2);
}

TEST_F(TdmStockTest, ActionsAreReadBackWithTheirRowsAndDeletedWhole)
{
    const int transfer = record(StockAction::Transfer, StockState::Awaiting, {{BoxID, 2, 30, Feb}, {PieceID, 1.5, 3}},
                                MainStore, 33, 0, TdmStock::TransferParam(OtherStore));
    TStockBatch b;
    ASSERT_TRUE(dmStock->LoadBatch(transfer, b));
    EXPECT_EQ(b.ExtraParam, QStringLiteral("ToStock=2"));
    EXPECT_EQ(b.ActionID, StockAction::Transfer);
    EXPECT_EQ(b.StateID, StockState::Awaiting);
    EXPECT_EQ(b.TotalCost, 33);
    // A batch without an account is written with -1 but read back as 0.
    EXPECT_EQ(b.DebitAccID, 0);
    EXPECT_EQ(b.GroupID, GroupID);
    EXPECT_EQ(b.UserID, ClerkID);
    EXPECT_FALSE(b.UserName.isEmpty());
    // 0 means the action exists and has no entry; -1 means there is no such action. Callers need
    // to keep the two apart.
    EXPECT_EQ(dmStock->GetBatchEntryID(transfer), 0);
    EXPECT_EQ(dmStock->GetBatchEntryID(999), -1);

    for (const char* text : {"ToStock=2", " ToStock = 2 ", "Other=1\nToStock= 2\r\n", "tostock=2"})
        EXPECT_EQ(TdmStock::TransferTarget(QString::fromUtf8(text)), 2) << text;
    // The parameter is found regardless of case, spaces around it or other lines before it. A
    // value that is not a number, or no parameter at all, gives -1, which cannot be mistaken for a
    // store.
    EXPECT_EQ(TdmStock::TransferTarget(QStringLiteral("ToStock=x")), -1);
    EXPECT_EQ(TdmStock::TransferTarget(QString()), -1);

    TStockTransactions rows;
    ASSERT_TRUE(dmStock->LoadBatchTrans(transfer, rows));
    ASSERT_EQ(rows.size(), 2);
    // Rows come back in the order they were recorded. The unit price is derived from the row
    // total, 30 / 2 = 15, and Dir is -1 because a transfer takes goods out of its store.
    EXPECT_EQ(rows[0].UnitName, QStringLiteral("كرتونة"));
    EXPECT_EQ(rows[0].Dir, -1);
    EXPECT_EQ(rows[0].ExpiaryDate, Feb);
    EXPECT_EQ(rows[0].ItemsCount, 2);
    EXPECT_EQ(rows[0].UnitPrice, 15);
    EXPECT_EQ(rows[1].ItemsCount, 1.5);
    EXPECT_FALSE(rows[1].ExpiaryDate.isValid());
    EXPECT_EQ(rows[1].ItemID, ItemID);

    ASSERT_TRUE(dmStock->DeleteBatch(transfer));
    // Rows and action go together: leftover StockTrans rows would belong to no action.
    EXPECT_EQ(count("StockBatches"), 0);
    EXPECT_EQ(count("StockTrans"), 0);
    EXPECT_FALSE(dmStock->DeleteBatch(transfer)) << "gone already";
    EXPECT_FALSE(dmStock->LoadBatch(transfer, b));
}

TEST_F(TdmStockTest, ItemsAreFoundByCodeWithTheirFirstUnit)
{
    // The variables start with values that differ from the expected ones, such as -7 for the days,
    // so a field the call fails to fill is noticed.
    int itemID = 0, unitID = 0, unitCount = 0, minCount = 0, days = -7;
    QString name, location, info, unitName, unitLocation;
    double price = 0, sales = 0;
    bool expiry = false;
    ASSERT_TRUE(dmStock->FindItemByCode(QStringLiteral("A-1"), itemID, name, location, info, unitID, unitName,
                                        unitLocation, price, sales, unitCount, minCount, expiry, days));
    EXPECT_EQ(itemID, ItemID);
    EXPECT_EQ(name, QStringLiteral("حليب"));
    // The item has two units, and the piece is returned because it is the first; the box shows up
    // in GetItemUnits below.
    EXPECT_EQ(unitID, PieceID);
    EXPECT_EQ(unitName, QStringLiteral("حبة"));
    EXPECT_EQ(unitCount, 1);
    EXPECT_EQ(price, 1.5);
    EXPECT_EQ(sales, 2);
    EXPECT_EQ(minCount, 5);
    EXPECT_TRUE(expiry);
    EXPECT_EQ(days, 30);
    EXPECT_EQ(dmStock->GetMinCount(ItemID), 5);
    EXPECT_EQ(dmStock->GetMinCount(999), -1);

    // Codes are matched with regard to case, so "a-1" does not find "A-1".
    EXPECT_FALSE(dmStock->FindItemByCode(QStringLiteral("a-1"), itemID, name, location, info, unitID, unitName,
                                         unitLocation, price, sales, unitCount, minCount, expiry, days));
    EXPECT_EQ(dmStock->LastError, QStringLiteral("رقم الصنف غير موجود"));
    // An item can exist without units. That is a different failure from an unknown code and has
    // its own message.
    execAll({"insert into Items (ItemID, ItemCode, ItemName, HasExpiary, DefaultExpiaryDays) values (50, 'B', 'b', 0, 0)"});
    conn->transaction()->commit();
    dmData->Commit();
    EXPECT_FALSE(dmStock->FindItemByCode(QStringLiteral("B"), itemID, name, location, info, unitID, unitName,
                                         unitLocation, price, sales, unitCount, minCount, expiry, days));
    EXPECT_EQ(dmStock->LastError, QStringLiteral("لاتوجد وحدات لهذا الصنف"));

    QStringList units;
    ASSERT_TRUE(dmStock->GetItemUnits(ItemID, units));
    // Each entry is unit number, price, sales price and name joined by commas, with the name last.
    EXPECT_EQ(units, (QStringList{QStringLiteral("%1,1.5,2,حبة").arg(PieceID),
                                  QStringLiteral("%1,15,20,كرتونة").arg(BoxID)}));

    QStringList stores;
    TStockIDs ids;
    dmStock->FillStocks(stores, ids);
    // Names and numbers are parallel lists: index 1 holds the second store in both.
    EXPECT_EQ(ids, (TStockIDs{1, 2}));
    EXPECT_EQ(stores.value(1), QStringLiteral("الفرع"));
    int debit = 0, credit = -5;
    ASSERT_TRUE(dmStock->GetStock(OtherStore, name, debit, credit));
    EXPECT_EQ(debit, PurchasesID);
    // The store has no credit account, so the -5 set beforehand must be overwritten with 0.
    EXPECT_EQ(credit, 0);
    EXPECT_FALSE(dmStock->GetStock(7, name, debit, credit));
    EXPECT_EQ(dmStock->LastError, QStringLiteral("هذا المخزن غير موجود"));
}

TEST_F(TdmStockTest, SalesSumsAreExactAndCountOnlyAppliedActions)
{
    const QDateTime from(QDate(2026, 3, 1), QTime(0, 0));
    const QDateTime to(QDate(2026, 3, 2), QTime(0, 0));
    // Added as doubles, 0.1 + 0.2 + 0.3 gives 0.6000000000000001, which would fail the exact
    // comparison with 0.6 below.
    for (double payed : {0.1, 0.2, 0.3})
        record(StockAction::Sale, StockState::Applied, {{PieceID, 1, payed}}, MainStore, payed);
    record(StockAction::Sale, StockState::Preliminary, {{PieceID, 4, 9}}, MainStore, 9);
    // This sale falls exactly on the end of the range and must not count: the end is exclusive, so
    // a sale at midnight belongs to the next day alone.
    record(StockAction::Sale, StockState::Applied, {{BoxID, 1, 5}}, MainStore, 5, 0, QString(), to);
    double sum = -1;
    ASSERT_TRUE(dmStock->SumPayed(StockAction::Sale, sum, from, to));
    EXPECT_EQ(sum, 0.6);
    ASSERT_TRUE(dmStock->SumItemsCount(StockAction::Sale, sum, from, to));
    EXPECT_EQ(sum, 3);
    // No matching action is still a success with the sum set to 0, not a failure.
    ASSERT_TRUE(dmStock->SumPayed(StockAction::Supply, sum, from, to));
    EXPECT_EQ(sum, 0);
}

// Two users delete the same transfer, each on a connection of their own:
// one deletes it whole with its receiving supply; the other is refused and
// leaves nothing half deleted, whether the first has committed yet or not.
TEST_F(TdmStockTest, OfTwoUsersDeletingTheSameTransferOneDeletesItWhole)
{
    record(StockAction::Supply, StockState::Applied, {{PieceID, 10, 15}});
    // A second data module on conn's own transaction plays the other user.
    TdmStock other(conn, conn->transaction());
    for (bool committedFirst : {false, true}) {
        SCOPED_TRACE(committedFirst ? "after the other's commit" : "before the other's commit");
        const int transfer = record(StockAction::Transfer, StockState::Applied, {{PieceID, 2, 3}}, MainStore, 3, 0,
                                    TdmStock::TransferParam(OtherStore));
        int supply = -1;
        ASSERT_TRUE(dmStock->AddReceivingSupply(transfer, QDateTime(QDate(2026, 3, 1), QTime(10, 0)), supply));
        dmData->Commit();
        ASSERT_EQ(dmStock->GetItemStockCount(ItemID, OtherStore, false, QDate()), 2);

        TStockBatch seen;
        // The transfer is read before the other user deletes it, so this side goes on from a view
        // that is about to be outdated.
        ASSERT_TRUE(dmStock->LoadBatch(transfer, seen));
        // Passing false leaves the delete uncommitted, which lets the loop choose whether the
        // commit comes before or after the second attempt.
        ASSERT_TRUE(other.DeleteBatch(transfer, false)) << other.LastError.toStdString();
        if (committedFirst)
            conn->transaction()->commit();
        // In the uncommitted pass the call has to be refused rather than wait for the other
        // transaction, since the commit that would release it comes later in this same thread.
        EXPECT_FALSE(dmStock->DeleteBatch(transfer));
        EXPECT_FALSE(dmStock->LastError.isEmpty());
        if (!committedFirst)
            conn->transaction()->commit();
        dmData->Commit();
        // What remains is the opening supply of 10: the transfer and its receiving supply are both
        // gone, so the 2 pieces are back in the main store and the other store holds 0. The next
        // pass relies on this same starting point.
        EXPECT_EQ(count("StockBatches"), 1);
        EXPECT_EQ(dmStock->GetItemStockCount(ItemID, MainStore, false, QDate()), 10);
        EXPECT_EQ(dmStock->GetItemStockCount(ItemID, OtherStore, false, QDate()), 0);
    }
}

TEST_F(TdmStockServerTest, BillNumbersRestartOnAServer)
{
    // With a limit of 2 the third sale wraps to 1, which shows that the generator is also set back
    // in server mode.
    fmConfig->ResetBillID = BillReset::ByLimit;
    fmConfig->ResetBillIDLimit = 2;
    QList<int> bills;
    for (int i = 0; i < 3; ++i) {
        TStockBatch b;
        ASSERT_TRUE(dmStock->LoadBatch(record(StockAction::Sale, StockState::Applied, {{PieceID, 1, 2}}), b));
        bills << b.BillID;
    }
    EXPECT_EQ(bills, (QList<int>{1, 2, 1}));
}
