// The stock levels the database keeps beside the movements (table
// StockLevels): after every kind of change they equal the sum of the
// movements of applied actions, stay a few rows per unit and store however
// many movements there have been, let two users sell the same item at once,
// and are made again by the repair when they were damaged.

#include "StockFixture.h"

#include "SchemaUpgrade.h"

#include <QHash>

#include <cmath>

namespace {

class KeptLevelsTest : public StockFixture
{
protected:
    const QDate Jan = QDate(2026, 1, 31);
    const QDate Feb = QDate(2026, 2, 28);

    // Per "UnitID|StockID|ExpiaryDate": the sum of Sql's fourth column.
    QHash<QString, double> sums(const char* Sql)
    {
        QHash<QString, double> result;
        for (const QString& row : committed(Sql)) {
            const QStringList f = row.split(QLatin1Char('|'));
            const double value = f.value(3).toDouble();
            if (std::abs(value) > 1e-9)
                result[f.value(0) + QLatin1Char('|') + f.value(1) + QLatin1Char('|') + f.value(2)] = value;
        }
        return result;
    }
    QHash<QString, double> moved()
    {
        return sums("select t.UnitID, b.StockID, t.ExpiaryDate, sum(t.ItemsCount * t.Dir) from StockTrans t "
                    "join StockBatches b on b.BatchID = t.BatchID where b.StateID = 1 "
                    "group by t.UnitID, b.StockID, t.ExpiaryDate");
    }
    QHash<QString, double> kept()
    {
        return sums("select UnitID, StockID, ExpiaryDate, sum(ItemsCount) from StockLevels "
                    "group by UnitID, StockID, ExpiaryDate");
    }
    // The level as the movements give it, the way the stock level is
    // defined: count × the unit's size × direction over applied actions.
    // Rounded half to even, as the level is.
    int movedLevel(int Store, const QString& ExpiryCondition = QString())
    {
        return std::nearbyint(committed(QStringLiteral("select coalesce(sum(t.ItemsCount * u.UnitCount * t.Dir), 0) "
                                        "from StockTrans t join SubUnits u on u.UnitID = t.UnitID "
                                        "join StockBatches b on b.BatchID = t.BatchID "
                                        "where u.ItemID = %1 and b.StockID = %2 and b.StateID = 1 %3")
                             .arg(ItemID)
                             .arg(Store)
                             .arg(ExpiryCondition))
            .value(0)
            .toDouble());
    }
    void expectKeptAsMoved(const char* Step)
    {
        SCOPED_TRACE(Step);
        // The levels as a unit of work begun now reads them.
        dmData->Commit();
        EXPECT_EQ(kept(), moved());
        for (int store : {MainStore, OtherStore}) {
            EXPECT_EQ(dmStock->GetItemStockCount(ItemID, store, false, QDate()), movedLevel(store));
            EXPECT_EQ(dmStock->GetItemStockCount(ItemID, store, true, QDate()),
                      movedLevel(store, QStringLiteral("and t.ExpiaryDate is null")));
            EXPECT_EQ(dmStock->GetItemStockCount(ItemID, store, true, Feb),
                      movedLevel(store, QStringLiteral("and t.ExpiaryDate = '2026-02-28'")));
        }
    }
    // Two cashiers selling the same item at the same moment, the second on a
    // connection of its own: neither waits for or stops the other, and the
    // level counts every sale. Rows that wait to be folded make both try to
    // fold them at once.
    void sellAtOnce()
    {
        record(StockAction::Supply, StockState::Applied, {{PieceID, 100, 100, Feb}});
        for (int i = 0; i < 10; ++i)
            execAll({"insert into StockLevels (UnitID, StockID, ExpiaryDate, ItemsCount) "
                     "select UnitID, 1, '2026-02-28', 1 from SubUnits where UnitCount = 1",
                     "insert into StockLevels (UnitID, StockID, ExpiaryDate, ItemsCount) "
                     "select UnitID, 1, '2026-02-28', -1 from SubUnits where UnitCount = 1"});
        conn->transaction()->commit();

        TdmStock other(conn, conn->transaction());
        const QDateTime t(QDate(2026, 3, 1), QTime(10, 0));
        auto otherSells = [&] {
            int batch = -1;
            ASSERT_TRUE(other.AddBatch(QStringLiteral("بيع"), t, MainStore, StockAction::Sale, StockState::Applied, 2,
                                       2, -1, -1, 0, 0, 0, QString(), GroupID, batch))
                << other.LastError.toStdString();
            ASSERT_TRUE(other.AddStockTrans(StockAction::Sale, batch, PieceID, Feb, 1, t, 2))
                << other.LastError.toStdString();
        };
        // The other sells first and commits last.
        otherSells();
        record(StockAction::Sale, StockState::Applied, {{PieceID, 1, 2, Feb}});
        conn->transaction()->commit();
        // This one has begun its unit of work when the other sells and
        // commits.
        EXPECT_EQ(dmStock->GetItemStockCount(ItemID, MainStore, false, QDate()), 98);
        otherSells();
        conn->transaction()->commit();
        record(StockAction::Sale, StockState::Applied, {{PieceID, 1, 2, Feb}});
        EXPECT_EQ(dmStock->GetItemStockCount(ItemID, MainStore, false, QDate()), 96);
        EXPECT_EQ(kept(), moved());
        EXPECT_LE(keptRows(PieceID), 10);
    }

    int keptRows(int UnitID)
    {
        return committed(QStringLiteral("select count(*) from StockLevels where UnitID = %1").arg(UnitID))
            .value(0)
            .toInt();
    }
};

class KeptLevelsServerTest : public KeptLevelsTest
{
protected:
    TestDatabase::Mode mode() const override { return TestDatabase::Mode::Server; }
};

} // namespace

TEST_F(KeptLevelsTest, KeptLevelsFollowEveryChangeOfTheMovements)
{
    expectKeptAsMoved("nothing yet");
    const int supply = record(StockAction::Supply, StockState::Applied,
                              {{BoxID, 2, 30, Feb}, {PieceID, 7, 10, Feb}, {PieceID, 3, 5}, {PieceID, 1.5, 2, Jan}});
    expectKeptAsMoved("a supply");
    record(StockAction::Sale, StockState::Applied, {{PieceID, 4, 8, Feb}, {BoxID, 0.5, 10, Feb}});
    expectKeptAsMoved("a sale");
    const int preliminary = record(StockAction::Sale, StockState::Preliminary, {{PieceID, 5, 10, Feb}});
    const int awaiting = record(StockAction::Transfer, StockState::Awaiting, {{BoxID, 1, 15, Feb}}, MainStore, 0, 0,
                                TdmStock::TransferParam(OtherStore));
    expectKeptAsMoved("a preliminary bill and an awaiting transfer count nothing");
    ASSERT_TRUE(dmStock->ApproveBatchState(preliminary, -1, -1, 0));
    ASSERT_TRUE(dmStock->ApproveBatchState(awaiting, -1, -1, 0));
    record(StockAction::Supply, StockState::Applied, {{BoxID, 1, 15, Feb}}, OtherStore);
    dmData->Commit();
    expectKeptAsMoved("approved");
    ASSERT_TRUE(dmStock->SetBatchState(preliminary, StockState::Cancelled, -1, -1, 0));
    dmData->Commit();
    expectKeptAsMoved("cancelled");
    // Changes no window makes, written as another program would.
    execAll({"update StockTrans set ItemsCount = 9 where ItemsCount = 7",
             "update StockBatches set StockID = 2 where ActionID = 2 and StateID = 1",
             "update SubUnits set UnitCount = 10 where UnitCount = 12"});
    conn->transaction()->commit();
    expectKeptAsMoved("a row, a store and a unit's size changed");
    ASSERT_TRUE(dmStock->DeleteBatch(supply));
    expectKeptAsMoved("a supply deleted with its rows");
    execAll({"delete from StockBatches"});
    conn->transaction()->commit();
    expectKeptAsMoved("actions deleted without their rows");
    EXPECT_TRUE(kept().isEmpty());
}

TEST_F(KeptLevelsTest, AUnitKeepsAFewRowsHoweverManyMovementsAndEmptyLotsGo)
{
    // Forty pieces of January's lot sold one by one, twenty of February's
    // left: the rows are folded as they come, January's go once sold out.
    record(StockAction::Supply, StockState::Applied, {{PieceID, 40, 40, Jan}, {PieceID, 20, 20, Feb}});
    for (int i = 0; i < 40; ++i)
        record(StockAction::Sale, StockState::Applied, {{PieceID, 1, 2, Jan}});
    record(StockAction::Sale, StockState::Applied, {{PieceID, 1, 2, Feb}});
    EXPECT_EQ(kept(), moved());
    EXPECT_LE(keptRows(PieceID), 10);
    TDateArray dates;
    TIntegerArray counts;
    ASSERT_TRUE(dmStock->GetExpiryDates(ItemID, MainStore, dates, counts, QDateTime()));
    EXPECT_EQ(dates, TDateArray{Feb});
    EXPECT_EQ(counts, TIntegerArray{19});
    // More movements do not make more rows.
    for (int i = 0; i < 15; ++i)
        record(StockAction::Sale, StockState::Applied, {{PieceID, 1, 2, Feb}});
    EXPECT_EQ(kept(), moved());
    EXPECT_LE(keptRows(PieceID), 10);
    EXPECT_EQ(committed(QStringLiteral("select count(*) from StockLevels where UnitID = %1 and ExpiaryDate = '2026-01-31'")
                            .arg(PieceID)),
              QStringList{QStringLiteral("0")});
}

TEST_F(KeptLevelsTest, TheRepairMakesDamagedLevelsAgainFromTheMovements)
{
    record(StockAction::Supply, StockState::Applied, {{PieceID, 7, 10, Feb}, {BoxID, 2, 30}});
    record(StockAction::Sale, StockState::Applied, {{PieceID, 3, 6, Feb}});
    EXPECT_EQ(RepairStockLevels(), 0) << "nothing to mend";
    const QHash<QString, double> right = moved();
    execAll({"delete from StockLevels where ExpiaryDate is null",
             "insert into StockLevels (UnitID, StockID, ItemsCount) values (999, 1, 4)"});
    conn->transaction()->commit();
    ASSERT_NE(kept(), right);
    EXPECT_EQ(RepairStockLevels(), 2);
    EXPECT_EQ(kept(), right);
    EXPECT_EQ(RepairStockLevels(), 0);
    EXPECT_EQ(dmStock->GetItemStockCount(ItemID, MainStore, false, QDate()), 4 + 24);
}

TEST_F(KeptLevelsTest, TwoUsersSellingTheSameItemAtOnceBothSell)
{
    sellAtOnce();
}

TEST_F(KeptLevelsServerTest, TwoUsersSellingTheSameItemAtOnceBothSell)
{
    sellAtOnce();
}
