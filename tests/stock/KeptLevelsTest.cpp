// The stock levels the database keeps beside the movements (table
// StockLevels): after every kind of change they equal the sum of the
// movements of applied actions, stay a few rows per unit and store however
// many movements there have been, let two users sell the same item at once,
// and are made again by the repair when they were damaged.

#include "StockFixture.h"

#include "Schema.h"
#include "SchemaUpgrade.h"

#include <QHash>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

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
    // A cashier at a till of their own: the stock data module on a
    // connection of its own, as on another computer.
    struct Till {
        std::unique_ptr<FbConnection> c;
        std::unique_ptr<TdmStock> stock;
    };
    Till till()
    {
        Till t;
        t.c = db->connect();
        t.stock = std::make_unique<TdmStock>(t.c.get(), t.c->transaction());
        return t;
    }
    // A sale of Count pieces of February's lot recorded at the till and left
    // uncommitted, as while its cashier pays.
    void sellAt(Till& T, double Count)
    {
        const QDateTime t(QDate(2026, 3, 1), QTime(10, 0));
        int batch = -1;
        ASSERT_TRUE(T.stock->AddBatch(QStringLiteral("بيع"), t, MainStore, StockAction::Sale, StockState::Applied,
                                      2 * Count, 2 * Count, -1, -1, 0, 0, 0, QString(), GroupID, batch))
            << T.stock->LastError.toStdString();
        ASSERT_TRUE(T.stock->AddStockTrans(StockAction::Sale, batch, PieceID, Feb, Count, t, 2 * Count))
            << T.stock->LastError.toStdString();
    }

    // Cashiers selling the same item at the same moment, each on a
    // connection of its own: none waits for or stops another, and the level
    // counts every sale. Four at once leave the level on four rows; two
    // cashiers then gather them at once, each while the other's sale is in
    // flight.
    void sellAtOnce()
    {
        record(StockAction::Supply, StockState::Applied, {{PieceID, 100, 100, Feb}});
        std::vector<Till> tills;
        for (int i = 0; i < 4; ++i) {
            tills.push_back(till());
            sellAt(tills.back(), 1);
        }
        // The data module reads the level before the others commit, and
        // sells after: what they changed since it began is theirs.
        EXPECT_EQ(dmStock->GetItemStockCount(ItemID, MainStore, false, QDate()), 100);
        for (Till& t : tills)
            t.c->transaction()->commit();
        EXPECT_EQ(keptRows(PieceID), 4);
        record(StockAction::Sale, StockState::Applied, {{PieceID, 1, 2, Feb}});
        EXPECT_EQ(dmStock->GetItemStockCount(ItemID, MainStore, false, QDate()), 95);
        EXPECT_EQ(kept(), moved());

        // Two gatherings in flight at once.
        sellAt(tills[0], 2);
        sellAt(tills[1], 3);
        tills[1].c->transaction()->commit();
        tills[0].c->transaction()->commit();
        dmData->Commit();
        EXPECT_EQ(kept(), moved());
        EXPECT_EQ(dmStock->GetItemStockCount(ItemID, MainStore, false, QDate()), 90);
        EXPECT_LE(keptRows(PieceID), 4);

        // Sold out at once by two: no row of the lot is left.
        sellAt(tills[2], 45);
        sellAt(tills[3], 45);
        for (Till& t : tills)
            t.c->transaction()->commit();
        record(StockAction::Sale, StockState::Applied, {{PieceID, 0.5, 1, Feb}});
        record(StockAction::Return, StockState::Applied, {{PieceID, 0.5, 1, Feb}});
        EXPECT_EQ(dmStock->GetItemStockCount(ItemID, MainStore, false, QDate()), 0);
        EXPECT_EQ(kept(), moved());
        EXPECT_EQ(keptRows(PieceID), 0);
    }

    // The movements' trigger is off and a cashier's sale is being paid at
    // another till when the login's schema check mends the levels: the
    // mending waits for the sale and counts it.
    void mendWhileAnotherSells()
    {
        record(StockAction::Supply, StockState::Applied, {{PieceID, 50, 50, Feb}});
        testdb::exec(conn, QStringLiteral("alter trigger STOCKTRANS_LEVELS inactive"));
        conn->transaction()->commit();
        Till other = till();
        sellAt(other, 7);
        dmData->Commit();
        std::thread paid([&other] {
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
            other.c->transaction()->commit();
        });
        QStringList shown;
        dmData->onShowMessage = [&shown](const QString& Text) { shown << Text; };
        RunSchemaUpgrade({});
        paid.join();
        EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
        expectKeptAsMoved("mended while another sold");
        EXPECT_EQ(dmStock->GetItemStockCount(ItemID, MainStore, false, QDate()), 43);
    }

    // A database of an earlier release appended a row per change through
    // STOCKLEVELS_ADD. The login takes its levels over while another till that
    // has sold through that procedure is still open, and from then on both keep
    // them in place.
    void takeOverAnEarlierRelease()
    {
        conn->executeImmediate(QStringLiteral(
            "create procedure STOCKLEVELS_ADD (UNITID INTEGER, STOCKID SMALLINT, EXPIARYDATE TIMESTAMP, "
            "DELTA DOUBLE PRECISION) as begin "
            "if (UNITID is not null and STOCKID is not null and DELTA <> 0) then "
            "insert into StockLevels (UnitID, StockID, ExpiaryDate, ItemsCount) "
            "values (:UNITID, :STOCKID, :EXPIARYDATE, :DELTA); end"));
        conn->transaction()->commit();
        for (Schema::Routine trigger : Schema::stockLevelsTriggers()) {
            trigger.statement.replace(QStringLiteral("STOCKLEVELS_KEEP"), QStringLiteral("STOCKLEVELS_ADD"));
            conn->executeImmediate(QStringLiteral("CREATE OR ALTER") + trigger.statement.mid(6));
        }
        conn->transaction()->commit();
        testdb::exec(conn, QStringLiteral("drop procedure STOCKLEVELS_KEEP"));
        conn->transaction()->commit();

        record(StockAction::Supply, StockState::Applied, {{PieceID, 50, 50, Feb}});
        Till other = till();
        for (int i = 0; i < 3; ++i) {
            sellAt(other, 1);
            other.c->transaction()->commit();
            record(StockAction::Sale, StockState::Applied, {{PieceID, 1, 2, Feb}});
        }
        EXPECT_EQ(keptRows(PieceID), 7);

        QStringList shown;
        dmData->onShowMessage = [&shown](const QString& Text) { shown << Text; };
        RunSchemaUpgrade({});
        EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
        EXPECT_FALSE(StockLevelsNeedMending());
        expectKeptAsMoved("taken over");
        EXPECT_EQ(keptRows(PieceID), 1);

        for (int i = 0; i < 3; ++i) {
            sellAt(other, 1);
            other.c->transaction()->commit();
            record(StockAction::Sale, StockState::Applied, {{PieceID, 1, 2, Feb}});
        }
        expectKeptAsMoved("kept in place by both tills");
        // A row for each till at most: the data module's reading began before
        // the other till's first sale committed.
        EXPECT_LE(keptRows(PieceID), 2);
        EXPECT_EQ(dmStock->GetItemStockCount(ItemID, MainStore, false, QDate()), 38);
    }

    // A database of a release before the kept levels, with movements: an
    // older till's sale is in flight when this release's first login makes
    // the levels' table, so that its filling waits for the till. Meanwhile
    // every level is read from the movements, not from the empty table; the
    // next login after the till has paid fills it.
    void levelsWhileTheirFillingWaits()
    {
        for (const char* sql : {"drop trigger STOCKTRANS_LEVELS", "drop trigger STOCKBATCHES_LEVELS",
                                "drop procedure STOCKLEVELS_KEEP", "drop table StockLevels"}) {
            testdb::exec(conn, QString::fromLatin1(sql));
            conn->transaction()->commit();
        }
        record(StockAction::Supply, StockState::Applied, {{PieceID, 50, 50, Feb}, {BoxID, 4, 60}, {PieceID, 3, 5}});
        record(StockAction::Sale, StockState::Applied, {{PieceID, 7, 14, Feb}});
        record(StockAction::Supply, StockState::Applied, {{BoxID, 2, 30, Jan}}, OtherStore);
        Till older = till();
        sellAt(older, 1);
        dmData->Commit();

        QStringList shown;
        dmData->onShowMessage = [&shown](const QString& Text) { shown << Text; };
        int boxes = 0;
        RunSchemaUpgrade([&boxes] { ++boxes; });
        EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(boxes, 1) << "the administrator is told that the filling waits";
        dmData->Commit();
        ASSERT_EQ(committed("select count(*) from StockLevels"), QStringList{QStringLiteral("0")});
        EXPECT_FALSE(StockLevelsKept(dmData->sqGeneral));

        for (int store : {MainStore, OtherStore}) {
            SCOPED_TRACE(store);
            EXPECT_EQ(dmStock->GetItemStockCount(ItemID, store, false, QDate()), movedLevel(store));
            EXPECT_EQ(dmStock->GetItemStockCount(ItemID, store, true, Feb),
                      movedLevel(store, QStringLiteral("and t.ExpiaryDate = '2026-02-28'")));
            EXPECT_EQ(dmStock->GetItemStockCount(ItemID, store, true, QDate()),
                      movedLevel(store, QStringLiteral("and t.ExpiaryDate is null")));
        }
        EXPECT_EQ(movedLevel(MainStore), 50 + 48 + 3 - 7);
        QList<TdmStock::TStoreLevel> levels;
        ASSERT_TRUE(dmStock->GetItemLevels(ItemID, levels));
        ASSERT_EQ(levels.size(), 2);
        EXPECT_EQ(levels[0].Level, 94);
        EXPECT_EQ(levels[1].Level, 24);
        TDateArray dates;
        TIntegerArray counts;
        ASSERT_TRUE(dmStock->GetExpiryDates(ItemID, MainStore, dates, counts, QDateTime()));
        EXPECT_EQ(dates, TDateArray{Feb});
        EXPECT_EQ(counts, TIntegerArray{50 - 7});

        older.c->transaction()->commit();
        RunSchemaUpgrade([&boxes] { ++boxes; });
        EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(StockLevelsKept(dmData->sqGeneral));
        expectKeptAsMoved("filled once the older till has paid");
        EXPECT_EQ(dmStock->GetItemStockCount(ItemID, MainStore, false, QDate()), 93);
        EXPECT_EQ(committed("select count(*) from Messages"), QStringList{QStringLiteral("0")})
            << "the notice that the filling waits is gone";
    }

    // Another program switched the movements' level trigger off and a sale
    // went by it; a login found the trigger off while a till's sale was in
    // flight, so that making the levels again waited. The other program then
    // switched the trigger back on: the levels are no more whole for that.
    // In the same session every read follows what each login's check found:
    // the movements until the levels are made again, then the kept levels.
    void levelsFoundUnkeptUntilMadeAgain()
    {
        record(StockAction::Supply, StockState::Applied, {{PieceID, 50, 50, Feb}, {BoxID, 4, 60}});
        EXPECT_TRUE(StockLevelsKept(dmData->sqGeneral));
        EXPECT_EQ(dmStock->GetItemStockCount(ItemID, MainStore, false, QDate()), 98);
        auto otherProgram = [this](const char* Sql) {
            testdb::exec(conn, QString::fromLatin1(Sql));
            conn->transaction()->commit();
        };
        otherProgram("alter trigger STOCKTRANS_LEVELS inactive");
        record(StockAction::Sale, StockState::Applied, {{PieceID, 7, 14, Feb}});
        Till till_ = till();
        sellAt(till_, 1);
        dmData->Commit();
        int boxes = 0;
        QStringList shown;
        dmData->onShowMessage = [&shown](const QString& Text) { shown << Text; };

        auto expectReadAsMoved = [this](int Level, const char* Step) {
            SCOPED_TRACE(Step);
            EXPECT_EQ(dmStock->GetItemStockCount(ItemID, MainStore, false, QDate()), Level);
            EXPECT_EQ(dmStock->GetItemStockCount(ItemID, MainStore, true, Feb), Level - 48);
            QList<TdmStock::TStoreLevel> levels;
            ASSERT_TRUE(dmStock->GetItemLevels(ItemID, levels));
            ASSERT_EQ(levels.size(), 2);
            EXPECT_EQ(levels[0].Level, Level);
            TDateArray dates;
            TIntegerArray counts;
            ASSERT_TRUE(dmStock->GetExpiryDates(ItemID, MainStore, dates, counts, QDateTime()));
            EXPECT_EQ(counts, TIntegerArray{Level - 48});
        };
        RunSchemaUpgrade([&boxes] { ++boxes; });
        EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
        EXPECT_FALSE(StockLevelsKept(dmData->sqGeneral));
        expectReadAsMoved(91, "the trigger found off, the making waits for the till");
        EXPECT_EQ(boxes, 1) << "the administrator is told that the making waits";

        otherProgram("alter trigger STOCKTRANS_LEVELS active");
        dmData->Commit();
        ASSERT_NE(kept(), moved()) << "the levels missed nothing";
        RunSchemaUpgrade([&boxes] { ++boxes; });
        EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
        EXPECT_FALSE(StockLevelsKept(dmData->sqGeneral));
        expectReadAsMoved(91, "the trigger on again, the making still waits");

        till_.c->transaction()->commit();
        RunSchemaUpgrade([&boxes] { ++boxes; });
        EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(StockLevelsKept(dmData->sqGeneral));
        expectKeptAsMoved("made again once the till has paid");
        expectReadAsMoved(90, "made again once the till has paid");
        // Read from the kept levels now: a row changed behind the triggers'
        // back shows.
        otherProgram("update StockLevels set ItemsCount = ItemsCount + 1000 where UnitID = (select UnitID from "
                     "SubUnits where UnitCount = 12)");
        dmData->Commit();
        EXPECT_EQ(dmStock->GetItemStockCount(ItemID, MainStore, true, QDate()), 48 + 12000);
    }

    // A login's schema pass that found the levels whole leaves its verdict
    // to the reads on its attachment: the first read after it reads what
    // every later read reads, no mark and no catalogue, and a till on an
    // attachment of its own decides for itself. Then another program leaves
    // the kept levels short of the movements before the next login, whose
    // pass cannot make them whole (a till's sale in flight keeps the making
    // waiting, or the step is held back): every read counts the movements.
    void readsTakeTheLoginsVerdict()
    {
        auto otherProgram = [this](const QString& Sql) {
            testdb::exec(conn, Sql);
            conn->transaction()->commit();
        };
        auto login = [](bool LevelsStep) {
            QList<UpgradeStep> steps;
            for (const UpgradeStep& step : UpgradeSteps())
                if (LevelsStep || step.Name != QStringLiteral("إضافة جدول أرصدة المخازن"))
                    steps << step;
            RunUpgradeSteps(steps, {});
        };
        auto expectReadAsMoved = [this](int Level, const char* Step) {
            SCOPED_TRACE(Step);
            EXPECT_EQ(dmStock->GetItemStockCount(ItemID, MainStore, false, QDate()), Level);
            EXPECT_EQ(dmStock->GetItemStockCount(ItemID, MainStore, true, Feb), Level - 48);
            QList<TdmStock::TStoreLevel> levels;
            ASSERT_TRUE(dmStock->GetItemLevels(ItemID, levels));
            ASSERT_EQ(levels.size(), 2);
            EXPECT_EQ(levels[0].Level, Level);
            TDateArray dates;
            TIntegerArray counts;
            ASSERT_TRUE(dmStock->GetExpiryDates(ItemID, MainStore, dates, counts, QDateTime()));
            EXPECT_EQ(counts, TIntegerArray{Level - 48});
        };
        QStringList shown;
        dmData->onShowMessage = [&shown](const QString& Text) { shown << Text; };

        struct Case
        {
            const char* what;
            const char* damage;
            // The sale the kept levels miss is recorded by the data module;
            // otherwise the other program moves a kept row itself.
            bool saleMissed;
            // The login's pass has the levels' step, which waits for a
            // till's sale in flight; otherwise the step is held back.
            bool tillInFlight;
        };
        const Case cases[] = {
            {"the mark cleared and a kept row moved", nullptr, false, true},
            {"the movements' trigger off, a sale missed", "alter trigger STOCKTRANS_LEVELS inactive", true, true},
            {"the movements' trigger off, a sale missed, the step held back",
             "alter trigger STOCKTRANS_LEVELS inactive", true, false},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            TearDown();
            SetUp();
            record(StockAction::Supply, StockState::Applied, {{PieceID, 50, 50, Feb}, {BoxID, 4, 60}});
            dmData->Commit();
            // Read once before, so that the statements' tables are known to
            // the attachment.
            EXPECT_EQ(dmStock->GetItemStockCount(ItemID, MainStore, false, QDate()), 98);
            login(true);
            EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
            const auto read = [this] {
                EXPECT_EQ(dmStock->GetItemStockCount(ItemID, MainStore, false, QDate()), 98);
            };
            const qint64 first = touchedBy(read).reads;
            const qint64 next = touchedBy(read).reads;
            EXPECT_EQ(first, next) << "the first read after the login decided again";

            if (c.damage)
                otherProgram(QString::fromLatin1(c.damage));
            else
                otherProgram(QStringLiteral("update KeptMarks set Whole = 0 where Name = '%1'")
                                 .arg(QLatin1String(Schema::StockLevelsMark)));
            Till other = till();
            if (c.saleMissed) {
                record(StockAction::Sale, StockState::Applied, {{PieceID, 7, 14, Feb}});
            } else {
                otherProgram(QStringLiteral("update StockLevels set ItemsCount = ItemsCount - 7 where UnitID = %1")
                                 .arg(PieceID));
            }
            dmData->Commit();
            // A till on an attachment of its own reads what the movements
            // hold: the verdict was its neighbour's.
            EXPECT_EQ(other.stock->GetItemStockCount(ItemID, MainStore, false, QDate()), c.saleMissed ? 91 : 98);
            other.c->transaction()->commit();
            if (c.tillInFlight)
                sellAt(other, 1);
            dmData->Commit();
            ASSERT_NE(kept(), moved()) << "the kept levels missed nothing";
            login(c.tillInFlight);
            EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
            expectReadAsMoved(c.saleMissed ? 91 : 98, "after the next login");
            other.c->transaction()->commit();
        }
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

TEST_F(KeptLevelsTest, SalesChangeTheLevelRowsInPlaceWhileAnotherWindowHoldsItsSnapshot)
{
    record(StockAction::Supply, StockState::Applied, {{PieceID, 500, 500, Feb}, {BoxID, 40, 600}});
    const QString keys = QStringLiteral("select rdb$db_key from StockLevels order by UnitID");
    const QStringList rowsBefore = committed(keys);
    ASSERT_EQ(rowsBefore.size(), 2);
    // Another user's window has read the stock and keeps its snapshot.
    auto window = db->connect();
    testdb::rows(window.get(), QStringLiteral("select BatchID, Title from StockBatches order by BatchID desc"));
    ASSERT_TRUE(window->transaction()->isActive());

    const Touched day = touchedBy([&] {
        for (int i = 0; i < 40; ++i)
            record(StockAction::Sale, StockState::Applied, {{PieceID, 1, 2, Feb}, {BoxID, 0.5, 10}});
    });
    // No level row was deleted and none was made: the same rows hold the
    // levels.
    EXPECT_EQ(day.deletes, 0);
    EXPECT_EQ(committed(keys), rowsBefore);
    EXPECT_EQ(kept(), moved());
    EXPECT_EQ(dmStock->GetItemStockCount(ItemID, MainStore, false, QDate()), 460 + 20 * 12);
    // A lot sold out takes its row with it.
    const Touched soldOut = touchedBy([&] { record(StockAction::Sale, StockState::Applied, {{BoxID, 20, 300}}); });
    EXPECT_EQ(soldOut.deletes, 1);
    EXPECT_EQ(committed(keys).size(), 1);
    EXPECT_EQ(kept(), moved());
    window->transaction()->commit();
}

TEST_F(KeptLevelsTest, EachLineOfALongActionOfOneUnitCostsTheSameAtItsEndAsAtItsStart)
{
    const QDateTime t(QDate(2026, 3, 1), QTime(10, 0));
    int batch = -1;
    ASSERT_TRUE(dmStock->AddBatch(QStringLiteral("توريد"), t, MainStore, StockAction::Supply, StockState::Applied, 0,
                                  0, -1, -1, 0, 0, 0, QString(), GroupID, batch));
    auto line = [&] {
        ASSERT_TRUE(dmStock->AddStockTrans(StockAction::Supply, batch, PieceID, Feb, 1, t, 1))
            << dmStock->LastError.toStdString();
    };
    for (int i = 0; i < 20; ++i)
        line();
    const qint64 early = touchedBy(line).reads;
    for (int i = 0; i < 400; ++i)
        line();
    const qint64 late = touchedBy(line).reads;
    EXPECT_LE(late, early + 2) << "rows read by the 21st line: " << early << ", by the 421st: " << late;
    dmData->Commit();
    EXPECT_EQ(kept(), moved());
    EXPECT_EQ(dmStock->GetItemStockCount(ItemID, MainStore, false, QDate()), 422);
}

// Another program switched a level trigger off, dropped it or put a
// procedure of its own in place; the stock was worked on meanwhile. The
// login's schema check puts the trigger or the procedure back and makes the
// levels again from the movements, and from then on they follow every change.
TEST_F(KeptLevelsTest, TheLoginMendsALevelTriggerSwitchedOffOrMissingAndCountsWhatWasMissed)
{
    const std::vector<std::pair<const char*, const char*>> damages = {
        {"the movements' trigger off", "alter trigger STOCKTRANS_LEVELS inactive"},
        {"the actions' trigger off", "alter trigger STOCKBATCHES_LEVELS inactive"},
        {"the movements' trigger dropped", "drop trigger STOCKTRANS_LEVELS"},
        {"the actions' trigger dropped", "drop trigger STOCKBATCHES_LEVELS"},
        {"a procedure that keeps nothing",
         "create or alter procedure STOCKLEVELS_KEEP (UNITID INTEGER, STOCKID SMALLINT, EXPIARYDATE TIMESTAMP, "
         "DELTA DOUBLE PRECISION) as begin end"},
    };
    for (const auto& [what, damage] : damages) {
        SCOPED_TRACE(what);
        TearDown();
        SetUp();
        testdb::exec(conn, QString::fromLatin1(damage));
        conn->transaction()->commit();
        record(StockAction::Supply, StockState::Applied, {{PieceID, 50, 50, Feb}, {BoxID, 4, 60}});
        const int preliminary = record(StockAction::Sale, StockState::Preliminary, {{PieceID, 5, 10, Feb}});
        record(StockAction::Sale, StockState::Applied, {{PieceID, 3, 6, Feb}, {BoxID, 1, 20}});
        ASSERT_TRUE(dmStock->ApproveBatchState(preliminary, -1, -1, 0));
        dmData->Commit();
        ASSERT_NE(kept(), moved()) << "the damage made no difference";

        QStringList shown;
        dmData->onShowMessage = [&shown](const QString& Text) { shown << Text; };
        RunSchemaUpgrade({});
        EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(committed("select trim(rdb$trigger_name) || ' ' || coalesce(rdb$trigger_inactive, 0) "
                            "from rdb$triggers where rdb$trigger_name in ('STOCKTRANS_LEVELS', 'STOCKBATCHES_LEVELS') "
                            "order by 1"),
                  (QStringList{QStringLiteral("STOCKBATCHES_LEVELS 0"), QStringLiteral("STOCKTRANS_LEVELS 0")}));
        expectKeptAsMoved("mended at login");
        record(StockAction::Sale, StockState::Applied, {{PieceID, 2, 4, Feb}});
        ASSERT_TRUE(dmStock->SetBatchState(preliminary, StockState::Cancelled, -1, -1, 0));
        dmData->Commit();
        expectKeptAsMoved("changed after the mending");
    }
}

TEST_F(KeptLevelsTest, TheMendingWaitsForASaleInFlightAndCountsIt)
{
    mendWhileAnotherSells();
}

TEST_F(KeptLevelsServerTest, TheMendingWaitsForASaleInFlightAndCountsIt)
{
    mendWhileAnotherSells();
}

TEST_F(KeptLevelsTest, AnEarlierReleasesLevelsAreTakenOverAtLoginWhileAnotherTillHasThemLoaded)
{
    takeOverAnEarlierRelease();
}

TEST_F(KeptLevelsServerTest, AnEarlierReleasesLevelsAreTakenOverAtLoginWhileAnotherTillHasThemLoaded)
{
    takeOverAnEarlierRelease();
}

TEST_F(KeptLevelsTest, LevelsAreReadFromTheMovementsWhileTheirFillingWaitsForAnOlderTill)
{
    levelsWhileTheirFillingWaits();
}

TEST_F(KeptLevelsServerTest, LevelsAreReadFromTheMovementsWhileTheirFillingWaitsForAnOlderTill)
{
    levelsWhileTheirFillingWaits();
}

TEST_F(KeptLevelsTest, LevelsFoundUnkeptAreReadFromTheMovementsUntilALoginMakesThemAgain)
{
    levelsFoundUnkeptUntilMadeAgain();
}

TEST_F(KeptLevelsServerTest, LevelsFoundUnkeptAreReadFromTheMovementsUntilALoginMakesThemAgain)
{
    levelsFoundUnkeptUntilMadeAgain();
}

TEST_F(KeptLevelsTest, ReadsAfterALoginTakeItsVerdictAndNeverReadLevelsLeftShort)
{
    readsTakeTheLoginsVerdict();
}

TEST_F(KeptLevelsServerTest, ReadsAfterALoginTakeItsVerdictAndNeverReadLevelsLeftShort)
{
    readsTakeTheLoginsVerdict();
}
