// The stock action dialog driven offscreen on a real database: each kind
// recorded with its rows, levels, expiry lots and exact entry; the grid's
// arithmetic and the tax rounded at the amount precision; the checks; a
// failure injected at each step of the recording leaving nothing; and the
// right to write.

#include "BatchFixture.h"

#include "JournalList.h"
#include "RightCheck.h"
#include "SaleAmounts.h"
#include "TfmErrorDlg.h"

#include "Formatting.h"
#include "Money.h"
#include "TAccount.h"
#include "THejriDatePicker.h"
#include "TClient.h"
#include "TfmSelectClient.h"
#include "TfmSelectDay.h"
#include "TfmSelectExpiary.h"
#include "TfmSelectItem.h"

#include <QApplication>
#include <QListWidget>
#include <QPlainTextEdit>

#include <functional>

namespace {

using namespace StockAction;

class BatchInsertTest : public BatchFixture
{
public:
    // Run on both engines.
    void untouchedReturns();
};

class BatchInsertServerTest : public BatchInsertTest
{
protected:
    TestDatabase::Mode mode() const override { return TestDatabase::Mode::Server; }
};

const QString Title = QStringLiteral("فاتورة آذار");

TEST_F(BatchInsertTest, EachKindRecordsItsRowsLevelsLotsAndExactEntry)
{
    const QDate today = dmData->GetServerTime().date();
    const QString lot = today.addDays(29).toString(Qt::ISODate);
    // Goods enough for every sale, withdrawal and transfer below.
    record(Supply, StockState::Applied, {{PieceID, 500, 750}});
    struct Case {
        const char* name;
        bool priced;
        float rate;
        std::function<void(BatchInsertTest*)> fill;
        QString batch;            // lastBatch() without EntryID, ExtraParam and title
        QStringList lines;        // of its entry; none when it posts nothing
        QStringList rows;
        int mainChange, otherChange;
        bool bill;
    };
    const Case cases[] = {
        // A supply's or a return's amount holds its tax: the tax is the
        // amount × rate / (100 + rate), rounded once, and the rest is before
        // tax.
        {"supply at 14 % of 114", true, 14,
         [](BatchInsertTest* t) {
             t->chooseKind(Supply);
             t->addCode(QStringLiteral("A-1"));
             t->editCell(0, TfmBatchInsert::ColTotal, QStringLiteral("114"));
             EXPECT_EQ(t->cell(0, TfmBatchInsert::ColPrice), QStringLiteral("114"));
             EXPECT_EQ(t->dlg->edTotal->text(), QStringLiteral("114"));
             EXPECT_EQ(t->dlg->laStaticTotal->text(), QStringLiteral("100.00"));
             t->pickAccount(SupplierID);
         },
         QStringLiteral("1|1|1|114|100|14|4|2"),
         {QStringLiteral("4|100|0|") + Title, QStringLiteral("6|14|0|") + Title,
          QStringLiteral("2|0|114|") + Title},
         {QStringLiteral("%1|1|1|114|%2")}, 1, 0, false},
        {"supply at 14 % of 10.25: the tax is rounded once and the rest follows", true, 14,
         [](BatchInsertTest* t) {
             t->chooseKind(Supply);
             t->addCode(QStringLiteral("A-1"));
             t->editCell(0, TfmBatchInsert::ColTotal, QStringLiteral("10.25"));
             t->pickAccount(SupplierID);
         },
         QStringLiteral("1|1|1|10.25|8.99|1.26|4|2"),
         {QStringLiteral("4|8.99|0|") + Title, QStringLiteral("6|1.26|0|") + Title,
          QStringLiteral("2|0|10.25|") + Title},
         {QStringLiteral("%1|1|1|10.25|%2")}, 1, 0, false},
        {"supply typed as 1,485 at 16 %: 204.83 of it is tax", true, 16,
         [](BatchInsertTest* t) {
             t->chooseKind(Supply);
             t->addCode(QStringLiteral("A-1"));
             typeText(t->dlg->edTotal, QStringLiteral("1485"));
             EXPECT_EQ(t->dlg->laStaticTotal->text(), QStringLiteral("1,280.17"));
             t->pickAccount(SupplierID);
         },
         QStringLiteral("1|1|1|1.5|1280.17|204.83|4|2"),
         {QStringLiteral("4|1280.17|0|") + Title, QStringLiteral("6|204.83|0|") + Title,
          QStringLiteral("2|0|1485|") + Title},
         {QStringLiteral("%1|1|1|1.5|%2")}, 1, 0, false},
        {"supply at 20 % whose tax is exactly half a cent: away from zero", true, 20,
         [](BatchInsertTest* t) {
             t->chooseKind(Supply);
             t->addCode(QStringLiteral("A-1"));
             t->editCell(0, TfmBatchInsert::ColTotal, QStringLiteral("1485.03"));
             EXPECT_EQ(t->dlg->laStaticTotal->text(), QStringLiteral("1,237.52"));
             t->pickAccount(SupplierID);
         },
         QStringLiteral("1|1|1|1485.03|1237.52|247.51|4|2"),
         {QStringLiteral("4|1237.52|0|") + Title, QStringLiteral("6|247.51|0|") + Title,
          QStringLiteral("2|0|1485.03|") + Title},
         {QStringLiteral("%1|1|1|1485.03|%2")}, 1, 0, false},
        {"sale of 100 at 14 %", true, 14,
         [](BatchInsertTest* t) {
             t->chooseKind(Sale);
             t->addCode(QStringLiteral("A-1"));
             EXPECT_EQ(t->cell(0, TfmBatchInsert::ColPrice), QStringLiteral("2"));
             EXPECT_TRUE(t->cell(0, TfmBatchInsert::ColExpiry).isEmpty());
             t->editCell(0, TfmBatchInsert::ColCount, QStringLiteral("50"));
             EXPECT_EQ(t->dlg->laStaticTotal->text(), QStringLiteral("114.00"));
             t->pickAccount(CustomerID);
         },
         QStringLiteral("1|2|1|100|100|14|3|5"),
         {QStringLiteral("3|114|0|") + Title, QStringLiteral("5|0|100|") + Title, QStringLiteral("6|0|14|") + Title},
         {QStringLiteral("%1|50|-1|100|-")}, -50, 0, true},
        {"full return of that sale: the sales and tax accounts get back 100 and 14", true, 14,
         [](BatchInsertTest* t) {
             t->chooseKind(Return);
             EXPECT_EQ(t->dlg->AccountID, CashID);
             t->addCode(QStringLiteral("A-1"));
             t->editCell(0, TfmBatchInsert::ColCount, QStringLiteral("50"));
             t->editCell(0, TfmBatchInsert::ColTotal, QStringLiteral("114"));
             EXPECT_EQ(t->dlg->laStaticTotal->text(), QStringLiteral("100.00"));
         },
         QStringLiteral("1|3|1|114|100|14|5|1"),
         {QStringLiteral("5|100|0|") + Title, QStringLiteral("6|14|0|") + Title, QStringLiteral("1|0|114|") + Title},
         {QStringLiteral("%1|50|1|114|-")}, 50, 0, false},
        {"sale of 90 at 5 %", true, 5,
         [](BatchInsertTest* t) {
             t->chooseKind(Sale);
             t->addCode(QStringLiteral("A-1"));
             t->editCell(0, TfmBatchInsert::ColCount, QStringLiteral("45"));
             EXPECT_EQ(t->dlg->laStaticTotal->text(), QStringLiteral("94.50"));
             t->pickAccount(CustomerID);
         },
         QStringLiteral("1|2|1|90|90|4.5|3|5"),
         {QStringLiteral("3|94.5|0|") + Title, QStringLiteral("5|0|90|") + Title, QStringLiteral("6|0|4.5|") + Title},
         {QStringLiteral("%1|45|-1|90|-")}, -45, 0, true},
        {"preliminary sale", true, 14,
         [](BatchInsertTest* t) {
             t->chooseKind(Sale);
             EXPECT_TRUE(t->dlg->cxDraftBill->isVisible());
             t->addCode(QStringLiteral("A-1"));
             t->editCell(0, TfmBatchInsert::ColCount, QStringLiteral("50"));
             t->pickAccount(CustomerID);
             QTest::mouseClick(t->dlg->cxDraftBill, Qt::LeftButton);
         },
         QStringLiteral("1|2|3|100|100|14|3|-1"), {}, {QStringLiteral("%1|50|-1|100|-")}, 0, 0, true},
        {"return without tax, to the cash box", true, 14,
         [](BatchInsertTest* t) {
             t->chooseKind(Return);
             EXPECT_EQ(t->dlg->AccountID, CashID);
             QTest::mouseClick(t->dlg->cxTax, Qt::LeftButton);
             t->addCode(QStringLiteral("A-1"));
             t->addCode(QStringLiteral("A-1"));
             EXPECT_EQ(t->dlg->StringGrid1->rowCount(), 1);
             EXPECT_EQ(t->cell(0, TfmBatchInsert::ColCount), QStringLiteral("2"));
             EXPECT_EQ(t->dlg->edTotal->text(), QStringLiteral("4"));
         },
         QStringLiteral("1|3|1|4|4|0|5|1"), {QStringLiteral("5|4|0|") + Title, QStringLiteral("1|0|4|") + Title},
         {QStringLiteral("%1|2|1|4|-")}, 2, 0, false},
        {"withdrawal of 50", true, 14,
         [](BatchInsertTest* t) {
             t->chooseKind(Withdrawal);
             t->addCode(QStringLiteral("A-1"));
             t->editCell(0, TfmBatchInsert::ColTotal, QStringLiteral("50"));
             EXPECT_EQ(t->dlg->laStaticTotal->text(), QStringLiteral("-"));
             t->pickAccount(CustomerID);
         },
         QStringLiteral("1|4|1|50|50|0|3|4"), {QStringLiteral("3|50|0|") + Title, QStringLiteral("4|0|50|") + Title},
         {QStringLiteral("%1|1|-1|50|-")}, -1, 0, false},
        {"withdrawal typed with a half cent: rounded from its digits, not from the double below them", true, 14,
         [](BatchInsertTest* t) {
             t->chooseKind(Withdrawal);
             t->addCode(QStringLiteral("A-1"));
             t->editCell(0, TfmBatchInsert::ColTotal, QStringLiteral("2000000000000.005"));
             EXPECT_EQ(t->dlg->edTotal->text(), QStringLiteral("2000000000000.01"));
             t->pickAccount(CustomerID);
         },
         QStringLiteral("1|4|1|2000000000000.01|2000000000000.01|0|3|4"),
         {QStringLiteral("3|2000000000000.01|0|") + Title, QStringLiteral("4|0|2000000000000.01|") + Title},
         {QStringLiteral("%1|1|-1|2000000000000.01|-")}, -1, 0, false},
        {"transfer to the other store", true, 14,
         [](BatchInsertTest* t) {
             t->chooseKind(Transfer);
             EXPECT_FALSE(t->dlg->gbAccount->isVisible());
             EXPECT_TRUE(t->dlg->cbToStock->isVisible());
             t->chooseStore(t->dlg->cbToStock, OtherStore);
             t->addCode(QStringLiteral("A-1"));
             t->editCell(0, TfmBatchInsert::ColCount, QStringLiteral("3"));
         },
         QStringLiteral("1|5|1|4.5|4.5|0|-1|-1"), {}, {QStringLiteral("%1|3|-1|4.5|-")}, -3, 3, false},
        {"unpriced supply", false, 14,
         [](BatchInsertTest* t) {
             t->chooseKind(Supply);
             EXPECT_FALSE(t->dlg->gbPrice->isVisible());
             EXPECT_FALSE(t->dlg->cxTax->isVisible());
             EXPECT_TRUE(t->dlg->StringGrid1->isColumnHidden(TfmBatchInsert::ColPrice));
             t->addCode(QStringLiteral("A-1"));
             t->editCell(0, TfmBatchInsert::ColCount, QStringLiteral("4"));
             t->pickAccount(SupplierID);
         },
         QStringLiteral("1|1|1|6|6|0|-1|-1"), {}, {QStringLiteral("%1|4|1|6|%2")}, 4, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings(c.priced, c.rate);
        start();
        const int mainBefore = level(MainStore), otherBefore = level(OtherStore);
        const int entriesBefore = lastEntryID();
        c.fill(this);
        typeText(dlg->edTitle, Title);
        confirm();
        ASSERT_FALSE(dlg->isVisible()) << prompts->lastText().toStdString() << fmErrorDlg->meDetail->toPlainText().toStdString();
        EXPECT_EQ(dlg->result(), QDialog::Accepted);

        const int transferID = lastBatchID();
        const int batchID = c.otherChange > 0 ? transferID - 1 : transferID;
        const QString stored = committed(QStringLiteral("select StockID, ActionID, StateID, TotalCost, Payed, Tax, "
                                                        "coalesce(DebitAccID, -1), coalesce(CreditAccID, -1) "
                                                        "from StockBatches where BatchID = :B"),
                                         {{QStringLiteral("B"), batchID}}).value(0);
        EXPECT_EQ(stored, c.batch);
        const int entryID = committed(QStringLiteral("select coalesce(EntryID, 0) from StockBatches where BatchID = :B"),
                                      {{QStringLiteral("B"), batchID}}).value(0).toInt();
        if (c.lines.isEmpty()) {
            EXPECT_EQ(entryID, 0);
            EXPECT_EQ(lastEntryID(), entriesBefore);
        } else {
            ASSERT_GT(entryID, entriesBefore);
            EXPECT_EQ(lines(entryID), c.lines);
            const QStringList title = committed(QStringLiteral("select Title, TransType, TransValue, GroupID from "
                                                               "TransTitles where EntryID = :E"),
                                                {{QStringLiteral("E"), entryID}});
            EXPECT_EQ(title.size(), 1);
            EXPECT_TRUE(title.value(0).startsWith(Title + QStringLiteral("|2|"))) << title.value(0).toStdString();
            // The journal of the user who recorded it lists it.
            EXPECT_TRUE(JournalEntryIDs().contains(entryID));
        }
        QStringList rows;
        for (const QString& r : c.rows)
            rows << QString(r).replace(QStringLiteral("%1"), QString::number(PieceID)).replace(QStringLiteral("%2"), lot);
        EXPECT_EQ(rowsOf(batchID), rows);
        EXPECT_EQ(committed(QStringLiteral("select BillID is not null from StockBatches where BatchID = :B"),
                            {{QStringLiteral("B"), batchID}}).value(0),
                  c.bill ? QStringLiteral("true") : QStringLiteral("false"));
        EXPECT_EQ(level(MainStore) - mainBefore, c.mainChange);
        EXPECT_EQ(level(OtherStore) - otherBefore, c.otherChange);
        if (c.otherChange > 0) {
            // The transfer names its target; the target receives the same
            // rows as an applied supply without an entry, marked as the
            // transfer's.
            EXPECT_EQ(committed(QStringLiteral("select ExtraParam from StockBatches where BatchID = :B"),
                                {{QStringLiteral("B"), batchID}}).value(0), QStringLiteral("ToStock=2"));
            EXPECT_EQ(committed(QStringLiteral("select StockID, ActionID, StateID, TotalCost, Payed, Tax, "
                                               "coalesce(DebitAccID, -1), coalesce(EntryID, 0), "
                                               "coalesce(ExtraParam, '') from StockBatches where BatchID = :B"),
                                {{QStringLiteral("B"), transferID}}).value(0),
                      QStringLiteral("2|1|1|4.5|4.5|0|-1|0|FromBatch=%1").arg(batchID));
            EXPECT_EQ(rowsOf(transferID), QStringList{QStringLiteral("%1|3|1|4.5|-").arg(PieceID)});
        }
    }
    // The supply's lot is found with its stock.
    TDateArray dates;
    TIntegerArray counts;
    ASSERT_TRUE(dmStock->GetExpiryDates(ItemID, MainStore, dates, counts, QDateTime(QDate(2000, 1, 1), QTime())));
    EXPECT_EQ(dates.value(0), today.addDays(29));
}

// A sale adds the tax on top of the sales price, and a return's amount holds
// its tax: the dialog prices a returned item with the tax its sale added, so
// that a sale and the return of the same goods, rows untouched, leave every
// account where it was. A return without the tax is priced without it.
TEST_F(BatchInsertTest, AnUntouchedReturnTakesBackWhatItsSalePosted)
{
    int jamID = 0;
    ASSERT_TRUE(dmStock->AddItem(QStringLiteral("B-1"), QStringLiteral("مربى"), QStringLiteral("علبة"), QString(), 0,
                                 1, 1.25, false, 0));
    jamID = committed("select UnitID from SubUnits su join Items i on i.ItemID = su.ItemID where i.ItemCode = 'B-1'")
                .value(0).toInt();
    record(Supply, StockState::Applied, {{PieceID, 10, 15}, {jamID, 10, 10}});
    const auto balances = [this] {
        return committed("select AccountID, sum(cast(round(Debit * 100) as bigint) - cast(round(Credit * 100) as bigint)) "
                         "from Trans group by AccountID having sum(cast(round(Debit * 100) as bigint) - "
                         "cast(round(Credit * 100) as bigint)) <> 0 order by AccountID");
    };
    const QStringList before = balances();
    // The sale: 1.25 + 2 = 3.25 and 0.46 of tax at 14 % (0.455 away from zero).
    const struct { int kind; QString prices; QString amount; } steps[] = {
        {Sale, QStringLiteral("1.25|2"), QStringLiteral("3.25")},
        {Return, QStringLiteral("1.43|2.28"), QStringLiteral("3.71")},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.kind);
        start();
        chooseKind(step.kind);
        addCode(QStringLiteral("B-1"));
        addCode(QStringLiteral("A-1"));
        EXPECT_EQ(cell(0, TfmBatchInsert::ColPrice) + QLatin1Char('|') + cell(1, TfmBatchInsert::ColPrice), step.prices);
        EXPECT_EQ(dlg->edTotal->text(), step.amount);
        pickAccount(CustomerID);
        typeText(dlg->edTitle, Title);
        confirm();
        ASSERT_FALSE(dlg->isVisible()) << prompts->lastText().toStdString();
        if (step.kind == Sale) {
            EXPECT_EQ(balances(), (QStringList{"3|371", "5|-325", "6|-46"}));
        }
    }
    EXPECT_EQ(balances(), before);

    // Without the tax a return is priced at the sales price: the price the
    // dialog gave follows the tax box, a typed one stays.
    start();
    chooseKind(Return);
    addCode(QStringLiteral("B-1"));
    addCode(QStringLiteral("A-1"));
    editCell(1, TfmBatchInsert::ColPrice, QStringLiteral("2.5"));
    const auto prices = [this] {
        return cell(0, TfmBatchInsert::ColPrice) + QLatin1Char('|') + cell(1, TfmBatchInsert::ColPrice);
    };
    ASSERT_EQ(prices(), QStringLiteral("1.43|2.5"));
    QTest::mouseClick(dlg->cxTax, Qt::LeftButton);
    ASSERT_FALSE(dlg->cxTax->isChecked());
    EXPECT_EQ(prices(), QStringLiteral("1.25|2.5"));
    EXPECT_EQ(dlg->edTotal->text(), QStringLiteral("3.75"));
    QTest::mouseClick(dlg->cxTax, Qt::LeftButton);
    EXPECT_EQ(prices(), QStringLiteral("1.43|2.5"));
    EXPECT_EQ(dlg->edTotal->text(), QStringLiteral("3.93"));
}

// Whatever the counts, the rows, the rate and the order the codes are
// scanned in, the return of the goods of a sale, rows untouched, gives back
// to the cent what the sale took: the return's tax is the sale's, worked out
// on the same base and rounded once on the bill, and shared out over its
// rows. A unit's tax rounded on its own and multiplied by the count gave back
// 25.35 for 3 × 7.25 sold for 25.34 at 16.5 %, and 110 for 1,000 × 0.10 sold
// for 114 at 14 %.
void BatchInsertTest::untouchedReturns()
{
    const QStringList codes{QStringLiteral("P-010"), QStringLiteral("P-725"), QStringLiteral("P-1575"),
                            QStringLiteral("P-999")};
    const double prices[] = {0.10, 7.25, 15.75, 9.99};
    for (int p = 0; p < codes.size(); ++p)
        ASSERT_TRUE(dmStock->AddItem(codes[p], codes[p], QStringLiteral("حبة"), QString(), 0, prices[p] / 2,
                                     prices[p], false, 0))
            << dmStock->LastError.toStdString();
    // A bill: which item, how many.
    using Bill = QList<QPair<int, int>>;
    QList<Bill> bills;
    for (int p = 0; p < codes.size(); ++p)
        for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 1000})
            bills.append(Bill{{p, n}});
    bills.append(Bill{{0, 1}, {1, 1}, {2, 1}, {3, 1}});
    bills.append(Bill{{1, 1}, {3, 1}});
    bills.append(Bill{{2, 1}, {3, 1}});
    bills.append(Bill{{0, 1000}, {1, 3}, {2, 7}, {3, 2}});
    bills.append(Bill{{1, 3}, {2, 5}, {3, 9}});
    auto fill = [this, &codes](int Kind, Bill Rows) {
        chooseKind(Kind);
        for (const auto& [p, n] : Rows) {
            addCode(codes[p]);
            if (n != 1)
                editCell(dlg->StringGrid1->rowCount() - 1, TfmBatchInsert::ColCount, QString::number(n));
        }
    };
    const auto units = [](double Amount) { return Money::StoredUnits(Amount, 2); };
    for (const float rate : {0.f, 14.f, 16.f, 16.5f}) {
        settings(true, rate);
        start();
        for (const Bill& bill : bills) {
            QString name = QStringLiteral("%1 %:").arg(rate);
            for (const auto& [p, n] : bill)
                name += QStringLiteral(" %1 × %2").arg(n).arg(prices[p]);
            SCOPED_TRACE(name.toStdString());
            fill(Sale, bill);
            const qint64 net = units(dlg->NetAmount), tax = units(dlg->TaxAmount);
            const qint64 gross = units(dlg->CounterpartAmount);
            ASSERT_EQ(net + tax, gross);
            // The return scanned in the other order.
            Bill back = bill;
            std::reverse(back.begin(), back.end());
            fill(Return, back);
            EXPECT_EQ(dlg->edTotal->text(), Money::ShortUnits(gross, 2));
            EXPECT_EQ(units(dlg->TaxAmount), tax);
            EXPECT_EQ(units(dlg->CounterpartAmount), net);
        }
    }

    // Recorded: the customer, the sales and the tax accounts back to the
    // cent, 3 × 7.25 at 16.5 % and several rows at 14 % scanned back in the
    // other order.
    record(Supply, StockState::Applied, {{PieceID, 10, 15}});
    for (const auto& [p, n] : Bill{{0, 1000}, {1, 3}, {2, 7}, {3, 2}})
        record(Supply, StockState::Applied,
               {{committed(QStringLiteral("select su.UnitID from SubUnits su join Items i on i.ItemID = su.ItemID "
                                          "where i.ItemCode = :C"),
                           {{QStringLiteral("C"), codes[p]}})
                     .value(0)
                     .toInt(),
                 double(n), 1}});
    const auto balances = [this] {
        return committed("select AccountID, sum(cast(round(Debit * 100) as bigint) - cast(round(Credit * 100) as bigint)) "
                         "from Trans group by AccountID having sum(cast(round(Debit * 100) as bigint) - "
                         "cast(round(Credit * 100) as bigint)) <> 0 order by AccountID");
    };
    const struct {
        float rate;
        Bill bill;
        QStringList sold;
    } recorded[] = {
        {16.5f, Bill{{1, 3}}, {QStringLiteral("3|2534"), QStringLiteral("5|-2175"), QStringLiteral("6|-359")}},
        {14.f, Bill{{0, 1000}, {1, 3}, {2, 7}, {3, 2}},
         {QStringLiteral("3|28726"), QStringLiteral("5|-25198"), QStringLiteral("6|-3528")}},
    };
    for (const auto& r : recorded) {
        SCOPED_TRACE(r.rate);
        settings(true, r.rate);
        const QStringList before = balances();
        for (const int kind : {Sale, Return}) {
            start();
            Bill rows = r.bill;
            if (kind == Return)
                std::reverse(rows.begin(), rows.end());
            fill(kind, rows);
            pickAccount(CustomerID);
            typeText(dlg->edTitle, Title);
            confirm();
            ASSERT_FALSE(dlg->isVisible()) << prompts->lastText().toStdString();
            if (kind == Sale) {
                EXPECT_EQ(balances(), r.sold);
            }
        }
        EXPECT_EQ(balances(), before);
    }
}

TEST_F(BatchInsertTest, AnUntouchedReturnOfAnyCountAndRowsGivesBackWhatItsSaleTook)
{
    untouchedReturns();
}

TEST_F(BatchInsertServerTest, AnUntouchedReturnOfAnyCountAndRowsGivesBackWhatItsSaleTook)
{
    untouchedReturns();
}

TEST_F(BatchInsertTest, TheTaxContainedInTheLargestAmountIsExactToTheCent)
{
    // 70,368,744,177,663.99 at 20 % holds 11,728,124,029,610.665 of tax:
    // half a cent, away from zero, where a double's product is a cent short.
    settings(true, 20);
    start();
    chooseKind(Supply);
    addCode(QStringLiteral("A-1"));
    editCell(0, TfmBatchInsert::ColTotal, QStringLiteral("70368744177663.99"));
    EXPECT_EQ(cell(0, TfmBatchInsert::ColTotal), QStringLiteral("70368744177663.99"));
    EXPECT_EQ(dlg->edTotal->text(), QStringLiteral("70368744177663.99"));
    EXPECT_EQ(dlg->laStaticTotal->text(), QStringLiteral("58,640,620,148,053.32"));
    pickAccount(SupplierID);
    typeText(dlg->edTitle, Title);
    confirm();
    ASSERT_FALSE(dlg->isVisible()) << prompts->lastText().toStdString();

    const auto units = [](const char* column) { return Money::StoredUnitsSql(QLatin1String(column), 2); };
    const int batchID = lastBatchID();
    EXPECT_EQ(committed(QStringLiteral("select %1, %2, %3, EntryID from StockBatches where BatchID = :B")
                            .arg(units("TotalCost"), units("Payed"), units("Tax")),
                        {{QStringLiteral("B"), batchID}}).value(0),
              QStringLiteral("7036874417766399|5864062014805332|1172812402961067|%1").arg(lastEntryID()));
    EXPECT_EQ(committed(QStringLiteral("select AccountID, %1, %2 from Trans where EntryID = :E "
                                       "order by Debit desc, AccountID")
                            .arg(units("Debit"), units("Credit")),
                        {{QStringLiteral("E"), lastEntryID()}}),
              (QStringList{QStringLiteral("4|5864062014805332|0"), QStringLiteral("6|1172812402961067|0"),
                           QStringLiteral("2|0|7036874417766399")}));
}

TEST_F(BatchInsertTest, ARowsTotalIsItsPriceTimesItsCountToTheCent)
{
    // Below the largest amount, where the product of the two doubles is a
    // cent off.
    struct Case
    {
        const char* price;
        const char* count;
        const char* total;
    };
    const Case cases[] = {
        {"6092552325.85", "7869", "47942294252113.65"},
        {"17409518117.01", "3372", "58704895090557.72"},
        {"1.15", "3", "3.45"},
    };
    start();
    chooseKind(Supply);
    addCode(QStringLiteral("A-1"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.price);
        // The count first: the new price at the old count would pass the
        // largest amount, and be refused.
        editCell(0, TfmBatchInsert::ColCount, QString::fromLatin1(c.count));
        editCell(0, TfmBatchInsert::ColPrice, QString::fromLatin1(c.price));
        EXPECT_EQ(cell(0, TfmBatchInsert::ColTotal), QString::fromLatin1(c.total));
        EXPECT_EQ(dlg->edTotal->text(), QString::fromLatin1(c.total));
    }
}

TEST_F(BatchInsertTest, TheGridFollowsItsUnitsPricesAndTheAmountBox)
{
    start();
    // Adding needs a kind first.
    addCode(QStringLiteral("A-1"));
    EXPECT_EQ(prompts->lastText(), TfmBatchInsert::NoKindText);
    EXPECT_EQ(dlg->StringGrid1->rowCount(), 0);

    // A transfer row takes the purchase price; its unit cycles piece, box,
    // piece and the price follows the unit.
    chooseKind(Transfer);
    addCode(QStringLiteral("A-1"));
    editCell(0, TfmBatchInsert::ColCount, QStringLiteral("2"));
    const QStringList cycle[] = {{QStringLiteral("كرتونة"), QStringLiteral("15"), QStringLiteral("30")},
                                 {QStringLiteral("حبة"), QStringLiteral("1.5"), QStringLiteral("3")}};
    for (const QStringList& expected : cycle) {
        dlg->StringGrid1->setCurrentCell(0, TfmBatchInsert::ColName);
        dlg->StringGrid1DblClick();
        EXPECT_EQ((QStringList{cell(0, TfmBatchInsert::ColName), cell(0, TfmBatchInsert::ColPrice),
                               cell(0, TfmBatchInsert::ColTotal)}),
                  expected);
    }
    EXPECT_EQ(dlg->laStaticTotal->text(), QStringLiteral("-"));

    // A code found nowhere is told; the rows stay.
    addCode(QStringLiteral("nothing"));
    EXPECT_EQ(prompts->lastText(), TfmBatchInsert::NotFoundText);
    EXPECT_EQ(dlg->StringGrid1->rowCount(), 1);

    // Another kind empties the grid. A sale's typed amount gives its
    // counterpart with the tax on top; the next change to the grid puts the
    // grid total back.
    chooseKind(Sale);
    EXPECT_EQ(dlg->StringGrid1->rowCount(), 0);
    EXPECT_EQ(dlg->gbAccount->title(), QStringLiteral("اختيار الحساب المدين (آخذ)"));
    addCode(QStringLiteral("A-1"));
    typeText(dlg->edTotal, QStringLiteral("50"));
    EXPECT_EQ(dlg->laStaticTotal->text(), QStringLiteral("57.00"));
    addCode(QStringLiteral("A-1"));
    EXPECT_EQ(dlg->edTotal->text(), QStringLiteral("4"));
    EXPECT_EQ(dlg->laStaticTotal->text(), QStringLiteral("4.56"));

    // A negative quantity is refused: the row keeps its count and the amount
    // box its figure.
    editCell(0, TfmBatchInsert::ColCount, QStringLiteral("-3"));
    EXPECT_EQ(cell(0, TfmBatchInsert::ColCount), QStringLiteral("2"));
    EXPECT_EQ(cell(0, TfmBatchInsert::ColTotal), QStringLiteral("4"));
    EXPECT_EQ(dlg->edTotal->text(), QStringLiteral("4"));
    EXPECT_EQ(prompts->lastText(), QStringLiteral("لا بد أن يكون السعر والعدد والسعر الكلي صفراً أو أكثر"));
    // Delete takes the row away.
    dlg->StringGrid1->setCurrentCell(0, TfmBatchInsert::ColName);
    QTest::keyClick(dlg->StringGrid1, Qt::Key_Delete);
    EXPECT_EQ(dlg->StringGrid1->rowCount(), 0);
    EXPECT_EQ(dlg->edTotal->text(), QStringLiteral("0"));

    // A supply takes the cash box for a return, and the return keeps it for
    // a sale.
    chooseKind(Supply);
    EXPECT_EQ(dlg->AccountID, -1);
    EXPECT_EQ(dlg->gbAccount->title(), QStringLiteral("اختيار الحساب الدائن (مُعطي)"));
    chooseKind(Return);
    EXPECT_EQ(dlg->AccountID, CashID);
    EXPECT_EQ(dlg->edAccount->text(), fmMain->Accounts->GetAccountTitle(CashID));
    chooseKind(Sale);
    EXPECT_EQ(dlg->AccountID, CashID);

    // Without a tax rate the tax box and its labels are hidden.
    settings(true, 0);
    start();
    EXPECT_FALSE(dlg->cxTax->isVisible());
    EXPECT_FALSE(dlg->laTax->isVisible());
    chooseKind(Sale);
    addCode(QStringLiteral("A-1"));
    EXPECT_EQ(dlg->laStaticTotal->text(), QStringLiteral("2.00"));
}

TEST_F(BatchInsertTest, ExpiryCellsKeepTheirDayInTheHijriSetting)
{
    // The cell shows the settings' calendar and keeps the Gregorian day, so
    // that the day written is the one shown.
    SetHijriMode(true);
    start();
    chooseKind(Supply);
    addCode(QStringLiteral("A-1"));
    const QDate lot = dmData->GetServerTime().date().addDays(29);
    EXPECT_EQ(cell(0, TfmBatchInsert::ColExpiry), FormatDate(lot));
    EXPECT_NE(cell(0, TfmBatchInsert::ColExpiry), lot.toString(Qt::ISODate));
    pickAccount(SupplierID);
    typeText(dlg->edTitle, Title);
    confirm();
    SetHijriMode(false);
    ASSERT_FALSE(dlg->isVisible()) << prompts->lastText().toStdString();
    EXPECT_EQ(rowsOf(lastBatchID()), QStringList{QStringLiteral("%1|1|1|1.5|%2").arg(PieceID).arg(lot.toString(Qt::ISODate))});
}

TEST_F(BatchInsertTest, ChecksRefuseInTheirOrderAndWriteNothing)
{
    struct Case {
        const char* name;
        std::function<void(BatchInsertTest*)> fill;
        QString text;
    };
    const auto base = [](BatchInsertTest* t, int kind) {
        t->chooseKind(kind);
        typeText(t->dlg->edTitle, Title);
        t->addCode(QStringLiteral("A-1"));
    };
    const Case cases[] = {
        {"no store", [](BatchInsertTest* t) { t->dlg->cbStock->setCurrentIndex(-1); }, TfmBatchInsert::NoStockText},
        {"no kind", [](BatchInsertTest*) {}, TfmBatchInsert::NoKindText},
        {"no title", [](BatchInsertTest* t) { t->chooseKind(Sale); typeText(t->dlg->edTitle, QStringLiteral("  ")); },
         TfmBatchInsert::NoTitleText},
        {"no amount", [](BatchInsertTest* t) { t->chooseKind(Sale); typeText(t->dlg->edTitle, Title); },
         TfmBatchInsert::NoAmountText},
        {"no rows", [](BatchInsertTest* t) {
             t->chooseKind(Sale);
             typeText(t->dlg->edTitle, Title);
             typeText(t->dlg->edTotal, QStringLiteral("5"));
         }, TfmBatchInsert::NoRowsText},
        {"negative amount", [base](BatchInsertTest* t) {
             base(t, Sale);
             typeText(t->dlg->edTotal, QStringLiteral("-5"));
         }, TfmBatchInsert::NegativeText},
        {"amount no number", [base](BatchInsertTest* t) {
             base(t, Sale);
             typeText(t->dlg->edTotal, QStringLiteral("1,000"));
         }, TfmBatchInsert::BadAmountText},
        {"transfer without target", [base](BatchInsertTest* t) { base(t, Transfer); }, TfmBatchInsert::NoTargetText},
        {"transfer to itself", [base](BatchInsertTest* t) {
             base(t, Transfer);
             t->chooseStore(t->dlg->cbToStock, MainStore);
         }, TfmBatchInsert::SameTargetText},
        {"no account", [base](BatchInsertTest* t) { base(t, Sale); }, TfmBatchInsert::NoAccountText},
        {"no goods: a count of 0", [base](BatchInsertTest* t) {
             base(t, Withdrawal);
             t->pickAccount(CustomerID);
             t->editCell(0, TfmBatchInsert::ColCount, QStringLiteral("0"));
             t->dlg->RecalcRow(0);
         }, TfmBatchInsert::BadRowText.arg(1)},
    };
    const QString before = written();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        c.fill(this);
        prompts->clear();
        confirm();
        EXPECT_EQ(prompts->lastText(), c.text);
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_EQ(written(), before);
    }

    // The accounts the entry would take are named before anything is drawn:
    // no document, action, bill or entry number is used up.
    const QString numbers = QStringLiteral(
        "select gen_id(EntryIDGen, 0) || ' ' || gen_id(STOCKBATCHES_BATCHID_GEN, 0) from RDB$Database");
    const QString drawn = committed(numbers).value(0);
    struct Missing {
        const char* name;
        int kind;
        std::function<void()> cause;
        QString text;
    };
    const Missing missing[] = {
        {"a tax rate without a tax account", Supply, [this] { dlg->TaxAccountID = -1; },
         QStringLiteral("لم يُحدد حساب الضريبة في إعدادات النظام، صفحة المخازن")},
        {"a tax account that is a branch", Sale, [this] { dlg->TaxAccountID = 9; },
         QStringLiteral("حساب الضريبة المحدد في إعدادات النظام، صفحة المخازن ليس حساباً موجوداً يقبل القيود")},
        {"a store without its purchases account", Supply,
         [this] { testdb::exec(conn, QStringLiteral("update Stocks set DebitAccID = null")); },
         QStringLiteral("لم يُحدد حساب المشتروات في وحدة المخازن، صفحة إعدادات، إعدادات المخازن، المخزن "
                        "\"المخزن الرئيسي\"")},
        // Such a store is the administrator's alone (below).
        {"a store whose sales account is gone, for the administrator", Return,
         [this] {
             dropAccountKeys({"FK_STOCKS_CREDITACCID"});   // an older database's store
             testdb::exec(conn, QStringLiteral("update Stocks set CreditAccID = 77"));
             testdb::exec(conn, QStringLiteral("update Roles set Functions = 'stk,acc,sysadm' where RoleName = 'keepers'"));
         },
         QStringLiteral("حساب المبيعات المحدد في وحدة المخازن، صفحة إعدادات، إعدادات المخازن، المخزن "
                        "\"المخزن الرئيسي\" ليس حساباً موجوداً يقبل القيود")},
        {"a withdrawal without the purchases account", Withdrawal,
         [] { fmMain->PurchaseAccountID = -1; },
         QStringLiteral("لم يُحدد حساب المشتروات في إعدادات النظام، صفحة المخازن")},
    };
    for (const Missing& m : missing) {
        SCOPED_TRACE(m.name);
        start();
        base(this, m.kind);
        if (m.kind != Withdrawal)
            pickAccount(CustomerID);
        m.cause();
        conn->transaction()->commit();
        dmData->Commit();   // as a later look at the store sees it
        prompts->clear();
        confirm();
        EXPECT_EQ(prompts->lastText(), m.text);
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_EQ(written(), before);
        EXPECT_EQ(committed(numbers).value(0), drawn);
        testdb::exec(conn, QStringLiteral("update Stocks set DebitAccID = %1, CreditAccID = %2")
                               .arg(PurchasesID)
                               .arg(SalesID));
        testdb::exec(conn, QStringLiteral("update Roles set Functions = 'stk,acc' where RoleName = 'keepers'"));
        conn->transaction()->commit();
        fmMain->PurchaseAccountID = PurchasesID;
    }

    // To any other user that store is refused as one he may not use, before
    // anything is drawn: its account may have been a private one.
    start();
    base(this, Return);
    pickAccount(CustomerID);
    testdb::exec(conn, QStringLiteral("update Stocks set CreditAccID = 77"));
    conn->transaction()->commit();
    dmData->Commit();
    prompts->clear();
    confirm();
    EXPECT_TRUE(fmErrorDlg->isVisible());
    EXPECT_TRUE(fmErrorDlg->meDetail->toPlainText().contains(
        QStringLiteral("هذا المخزن غير متاح لك: أحد حساباته حساب خاص لا يحق لك الاطلاع عليه")))
        << fmErrorDlg->meDetail->toPlainText().toStdString();
    fmErrorDlg->close();
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(written(), before);
    EXPECT_EQ(committed(numbers).value(0), drawn);
    testdb::exec(conn, QStringLiteral("update Stocks set CreditAccID = %1").arg(SalesID));
    conn->transaction()->commit();

    // In unpriced stock an account is still needed, but not for a transfer.
    settings(false, 14);
    start();
    chooseKind(Supply);
    addCode(QStringLiteral("A-1"));
    typeText(dlg->edTitle, Title);
    confirm();
    EXPECT_EQ(prompts->lastText(), TfmBatchInsert::NoAccountText);
    EXPECT_EQ(written(), before);
}

// Goods that leave a store holding fewer of them: before anything is
// recorded the user is asked, with the store's level and the quantity in
// base units; "no" records nothing, "yes" records the action. Within the
// level nothing is asked.
TEST_F(BatchInsertTest, TakingMoreThanTheStoreHoldsIsAskedFirst)
{
    record(Supply, StockState::Applied, {{PieceID, 43, 64.5}});
    const auto prepare = [this](int kind, const QString& count, bool box) {
        start();
        chooseKind(kind);
        addCode(QStringLiteral("A-1"));
        if (box) {
            dlg->StringGrid1->setCurrentCell(0, TfmBatchInsert::ColName);
            dlg->StringGrid1DblClick();
            ASSERT_EQ(cell(0, TfmBatchInsert::ColUnitID), QString::number(BoxID));
        }
        editCell(0, TfmBatchInsert::ColCount, count);
        dlg->RecalcRow(0);
        if (kind == Transfer)
            chooseStore(dlg->cbToStock, OtherStore);
        else
            pickAccount(CustomerID);
        typeText(dlg->edTitle, Title);
    };
    const QString milk = QStringLiteral("حليب");

    // Four boxes are 48 pieces: asked, and "no" leaves the dialog as it was.
    prepare(Sale, QStringLiteral("4"), true);
    const QString before = written();
    prompts->answerQuestion(false);
    confirm();
    EXPECT_EQ(prompts->lastText(), TfmBatchInsert::AboveLevelText.arg(milk, QStringLiteral("43"), QStringLiteral("48")));
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(written(), before);

    // Three boxes are within the level: recorded without a question.
    prepare(Transfer, QStringLiteral("3"), true);
    prompts->clear();
    confirm();
    EXPECT_FALSE(dlg->isVisible()) << prompts->lastText().toStdString();
    EXPECT_TRUE(prompts->recorded().empty());
    EXPECT_EQ(level(MainStore), 7);

    // A million pieces withdrawn from 7: asked, and recorded on "yes".
    prepare(Withdrawal, QStringLiteral("1000000"), false);
    prompts->answerQuestion(true);
    confirm();
    EXPECT_EQ(prompts->lastText(),
              TfmBatchInsert::AboveLevelText.arg(milk, QStringLiteral("7"), QStringLiteral("1000000")));
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(level(MainStore), 7 - 1000000);
}

// The day chosen for a supply's or a return's row is its expiry date: no
// lot picker follows to put an existing lot's date in its place.
TEST_F(BatchInsertTest, ASupplyOrReturnKeepsTheExpiryDayChosen)
{
    fmSelectDay = new TfmSelectDay();
    fmSelectExpiary = new TfmSelectExpiary();
    // A lot the lot picker would offer.
    record(Supply, StockState::Applied, {{PieceID, 4, 6, QDate(2027, 5, 1)}});
    bool lotPickerShown = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&lotPickerShown] {
        if (!fmSelectExpiary->isVisible())
            return;
        lotPickerShown = true;
        fmSelectExpiary->sgDates->setCurrentCell(0, 0);
        QTest::mouseClick(fmSelectExpiary->bbSelect, Qt::LeftButton);
        if (fmSelectExpiary->isVisible())
            fmSelectExpiary->reject();
    });
    poll.start(10);
    const QDate chosen(2028, 2, 29);
    for (int kind : {Return, Supply}) {
        SCOPED_TRACE(kind);
        start();
        chooseKind(kind);
        addCode(QStringLiteral("A-1"));
        QTimer::singleShot(0, fmSelectDay, [chosen] {
            fmSelectDay->deDay->SetDate(QDateTime(chosen, QTime(0, 0)));
            QTest::mouseClick(fmSelectDay->bbSelect, Qt::LeftButton);
            if (fmSelectDay->isVisible())
                fmSelectDay->reject();
        });
        dlg->StringGrid1->setCurrentCell(0, TfmBatchInsert::ColExpiry);
        dlg->StringGrid1DblClick();
        QApplication::processEvents();
        EXPECT_FALSE(lotPickerShown);
        EXPECT_EQ(cell(0, TfmBatchInsert::ColExpiry), FormatDate(chosen));
    }
    pickAccount(SupplierID);
    typeText(dlg->edTitle, Title);
    confirm();
    ASSERT_FALSE(dlg->isVisible()) << prompts->lastText().toStdString();
    EXPECT_EQ(rowsOf(lastBatchID()), QStringList{QStringLiteral("%1|1|1|1.5|2028-02-29").arg(PieceID)});
    poll.stop();
    delete fmSelectExpiary;
    fmSelectExpiary = nullptr;
    delete fmSelectDay;
    fmSelectDay = nullptr;
}

// A failure at each step of the recording, made by the database or by the
// ledger's own checks, rolls everything back and is reported; confirming
// again once the cause has gone records the action once.
TEST_F(BatchInsertTest, AFailureAtEachStepLeavesNothingAndASecondTryRecordsOnce)
{
    struct Case {
        const char* name;
        int kind;
        const char* step;         // the step a trigger refuses; none: Cause does
        std::function<void(BatchInsertTest*)> cause, mend;
    };
    const Case cases[] = {
        {"the action", Sale, "batch", {}, {}},
        {"a movement row", Sale, "rows", {}, {}},
        {"an entry line", Supply, "line", {}, {}},
        {"the entry title", Sale, "title", {}, {}},
        {"the receiving supply", Transfer, "target", {}, {}},
        {"a closed date", Withdrawal, nullptr,
         [](BatchInsertTest* t) {
             QTest::mouseClick(t->dlg->cxOldDate, Qt::LeftButton);
             t->dlg->deFromDate->SetDate(QDate(2023, 12, 31));
         },
         [](BatchInsertTest* t) { t->dlg->deFromDate->SetDate(QDate(2024, 1, 2)); }},
    };
    // Triggers made before the program prepares its statements, each
    // refusing while its step is listed.
    testdb::exec(conn, QStringLiteral("create exception StockTestRefusal 'refused by the test'"));
    testdb::exec(conn, QStringLiteral("create table StockTestSteps (Step varchar(10))"));
    conn->transaction()->commit();
    const char* triggers[][2] = {
        {"StockBatches", "(new.ActionID = 2 and exists (select 1 from StockTestSteps where Step = 'batch')) "
                         "or (new.StockID = 2 and exists (select 1 from StockTestSteps where Step = 'target'))"},
        {"StockTrans", "exists (select 1 from StockTestSteps where Step = 'rows')"},
        {"Trans", "new.AccountID = 6 and exists (select 1 from StockTestSteps where Step = 'line')"},
        {"TransTitles", "exists (select 1 from StockTestSteps where Step = 'title')"},
    };
    for (const auto& t : triggers)
        testdb::exec(conn, QStringLiteral("create trigger %1_TestFail for %1 before insert as begin "
                                          "if (%2) then exception StockTestRefusal; end")
                               .arg(QLatin1String(t[0]), QLatin1String(t[1])));
    conn->transaction()->commit();
    // Goods enough for every sale, withdrawal and transfer below.
    record(Supply, StockState::Applied, {{PieceID, 500, 750}});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString before = written();
        if (c.step) {
            testdb::exec(conn, QStringLiteral("insert into StockTestSteps (Step) values (:S)"),
                         {{QStringLiteral("S"), QLatin1String(c.step)}});
            conn->transaction()->commit();
        }
        start();
        chooseKind(c.kind);
        addCode(QStringLiteral("A-1"));
        editCell(0, TfmBatchInsert::ColCount, QStringLiteral("10"));
        if (c.kind == Transfer)
            chooseStore(dlg->cbToStock, OtherStore);
        else if (c.kind != Withdrawal)
            pickAccount(CustomerID);
        typeText(dlg->edTitle, Title);
        if (c.cause)
            c.cause(this);
        confirm();
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_TRUE(fmErrorDlg->isVisible());
        EXPECT_EQ(fmErrorDlg->stTitle->text(), TfmBatchInsert::FailureTitle);
        fmErrorDlg->close();
        EXPECT_EQ(written(), before);

        testdb::exec(conn, QStringLiteral("delete from StockTestSteps"));
        conn->transaction()->commit();
        if (c.mend)
            c.mend(this);
        confirm();
        ASSERT_FALSE(dlg->isVisible()) << fmErrorDlg->meDetail->toPlainText().toStdString();
        EXPECT_EQ(count("StockBatches"), before.section(QLatin1Char(' '), 0, 0).toInt() + (c.kind == Transfer ? 2 : 1));
    }
}

TEST_F(BatchInsertTest, ConfirmingNeedsTheStockRightWhenPressed)
{
    start();
    chooseKind(Sale);
    addCode(QStringLiteral("A-1"));
    pickAccount(CustomerID);
    typeText(dlg->edTitle, Title);
    // The right is taken away while the dialog stands open.
    login(601, QStringLiteral("Reader"), QStringLiteral("readers"));
    settings(true, 14);
    prompts->clear();
    confirm();
    EXPECT_EQ(prompts->lastText(), QString::fromUtf8(NoRightText));
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(count("StockBatches"), 0);
}

TEST_F(BatchInsertTest, AUserWithoutAPostingGroupNeverSeesTheDialog)
{
    execAll({"delete from UserGroups where UserID = 600"});
    conn->transaction()->commit();
    dlg = new TfmBatchInsert();
    EXPECT_FALSE(dlg->InitBatchInsert(true));
    EXPECT_FALSE(prompts->messages().empty());
}

TEST_F(BatchInsertTest, ItemsAreFoundByNameAndSaleRowsTakeALotThatHasStock)
{
    fmSelectItem = new TfmSelectItem();
    fmSelectExpiary = new TfmSelectExpiary();
    const QDate lot(2027, 5, 1);
    record(Supply, StockState::Applied, {{PieceID, 4, 6, lot}});

    // A text that is no code finds the one item whose name holds it.
    start();
    chooseKind(Sale);
    addCode(QStringLiteral("حليب"));
    ASSERT_EQ(dlg->StringGrid1->rowCount(), 1);
    EXPECT_EQ(dlg->edItemCode->text(), QStringLiteral("A-1"));

    // The sale row's expiry comes from the lots of the chosen store.
    QTimer::singleShot(0, fmSelectExpiary, [] {
        ASSERT_EQ(fmSelectExpiary->sgDates->rowCount(), 1);
        fmSelectExpiary->sgDates->setCurrentCell(0, 0);
        QTest::mouseClick(fmSelectExpiary->bbSelect, Qt::LeftButton);
        if (fmSelectExpiary->isVisible())
            fmSelectExpiary->reject();
    });
    dlg->StringGrid1->setCurrentCell(0, TfmBatchInsert::ColExpiry);
    dlg->StringGrid1DblClick();
    EXPECT_EQ(cell(0, TfmBatchInsert::ColExpiry), FormatDate(lot));
    pickAccount(CustomerID);
    typeText(dlg->edTitle, Title);
    confirm();
    ASSERT_FALSE(dlg->isVisible()) << prompts->lastText().toStdString();
    EXPECT_EQ(dmStock->GetItemStockCount(ItemID, MainStore, true, lot), 3);

    delete fmSelectItem;
    fmSelectItem = nullptr;
    delete fmSelectExpiary;
    fmSelectExpiary = nullptr;
}

TEST_F(BatchInsertTest, AClientGivesItsAccountAndOneWithoutIsRefused)
{
    execAll({"insert into ClientGroups (GroupID, GroupName) values (1, 'retail')"});
    conn->transaction()->commit();
    record(Supply, StockState::Applied, {{PieceID, 5, 7.5}});
    TClient clients(dmData->IBConnection1, dmData->SQLTransaction1);
    ASSERT_TRUE(clients.InsertClient(QStringLiteral("سالم"), QString(), QStringLiteral("7"), QString(), QString(),
                                     QString(), QString(), 1, CustomerID))
        << clients.GetLastError().toStdString();
    ASSERT_TRUE(clients.InsertClient(QStringLiteral("بلا حساب"), QString(), QStringLiteral("8"), QString(), QString(),
                                     QString(), QString(), 1, -1));
    // The picker lists clients by ClientID; Line picks one of them.
    const auto pickClient = [this](int Line) {
        QTimer::singleShot(0, [Line] {
            auto* picker = qobject_cast<TfmSelectClient*>(QApplication::activeModalWidget());
            ASSERT_NE(picker, nullptr);
            picker->lbClients->setCurrentRow(Line);
            QTest::mouseClick(picker->bbApply, Qt::LeftButton);
            if (picker->isVisible())
                picker->reject();
        });
        QTest::mouseClick(dlg->bbSelectAccount, Qt::LeftButton);
    };

    start();
    chooseKind(Sale);
    chooseFromList(dlg->cbAccountingType, 0);
    EXPECT_EQ(dlg->edAccount->text(), QStringLiteral("اختر عميل"));
    EXPECT_EQ(dlg->AccountID, -1);
    pickClient(1);
    EXPECT_EQ(prompts->lastText(), TfmBatchInsert::NoClientAccountText);
    EXPECT_EQ(dlg->AccountID, -1);
    pickClient(0);
    EXPECT_EQ(dlg->AccountID, CustomerID);
    EXPECT_TRUE(dlg->edAccount->text().contains(QStringLiteral("سالم")));

    addCode(QStringLiteral("A-1"));
    typeText(dlg->edTitle, Title);
    confirm();
    ASSERT_FALSE(dlg->isVisible()) << prompts->lastText().toStdString();
    EXPECT_EQ(lines(dmStock->GetBatchEntryID(lastBatchID())).value(0), QStringLiteral("3|2.28|0|") + Title);
}

} // namespace

// The largest sales price that a sale takes with its tax of 14 %, and one
// cent more, typed in as a user adds an item: a sale adds the tax on top and
// a return's row holds the tax its sale added, so both reach the same
// amount, and the row is refused as it is added, or as its count grows.
TEST_F(BatchInsertTest, ARowPastTheLargestAmountWithItsTaxIsRefusedAsItIsAddedForASaleAndAReturn)
{
    ASSERT_TRUE(dmStock->AddItem(QStringLiteral("G-1"), QStringLiteral("Gold"), QStringLiteral("حبة"), QString(), 0, 1,
                                 61726968576898.24, false, 0)) << dmStock->LastError.toStdString();
    ASSERT_TRUE(dmStock->AddItem(QStringLiteral("G-2"), QStringLiteral("Gold+"), QStringLiteral("حبة"), QString(), 0,
                                 1, 61726968576898.25, false, 0)) << dmStock->LastError.toStdString();
    const QString limit = SaleAmounts::LimitText();
    const struct
    {
        int kind;
        const char* keys;
        QString total;   // of the row, none when refused
        QString said;
    } cases[] = {
        {Sale, "G-1\n", QStringLiteral("61726968576898.24"), QString()},
        {Return, "G-1\n", QStringLiteral("70368744177663.99"), QString()},
        {Sale, "G-2\n", QString(), limit},
        {Return, "G-2\n", QString(), limit},
        {Sale, "G-1\nG-1\n", QStringLiteral("61726968576898.24"), limit},
        {Return, "G-1\nG-1\n", QStringLiteral("70368744177663.99"), limit},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + c.keys);
        start();
        chooseKind(c.kind);
        ASSERT_TRUE(dlg->cxTax->isChecked());
        // The kind's list has closed: the dialog is the user's window again.
        dlg->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dlg));
        prompts->clear();
        QTest::mouseClick(dlg->edItemCode, Qt::LeftButton);
        typeAhead(QString::fromLatin1(c.keys));
        EXPECT_EQ(prompts->lastText(), c.said);
        EXPECT_EQ(cell(0, TfmBatchInsert::ColTotal), c.total);
        EXPECT_EQ(dlg->edTotal->text(), c.total.isEmpty() ? QStringLiteral("0") : c.total);
        if (!c.total.isEmpty()) {
            EXPECT_EQ(cell(0, TfmBatchInsert::ColCount), QStringLiteral("1"));
        }
    }

    // Without the tax the return's row is taken; the tax box then stays off.
    start();
    chooseKind(Return);
    QTest::mouseClick(dlg->cxTax, Qt::LeftButton);
    ASSERT_FALSE(dlg->cxTax->isChecked());
    addCode(QStringLiteral("G-2"));
    EXPECT_EQ(cell(0, TfmBatchInsert::ColTotal), QStringLiteral("61726968576898.25"));
    prompts->clear();
    QTest::mouseClick(dlg->cxTax, Qt::LeftButton);
    EXPECT_EQ(prompts->lastText(), limit);
    EXPECT_FALSE(dlg->cxTax->isChecked());
    EXPECT_EQ(cell(0, TfmBatchInsert::ColTotal), QStringLiteral("61726968576898.25"));
    EXPECT_EQ(dlg->edTotal->text(), QStringLiteral("61726968576898.25"));
}
