// The store contents, the store's actions and the items movement laid out,
// and the expiry watch driven with its own clock.

#include "ItemsFixture.h"
#include "Formatting.h"
#include "Money.h"
#include "PostingOptions.h"
#include "Prompts.h"
#include "ReportPreview.h"
#include "ReportRenderer.h"
#include "THejriDatePicker.h"
#include "TfmDateDialog.h"
#include "TfmBatchesReport.h"
#include "TfmDiscoverExpiary.h"
#include "TfmItemsMovement.h"
#include "TfmStockReport.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>

namespace {

// Collects the printed strings of the primitives with this item name, in the order the document
// gives them, so a whole column can be compared at once. An item left out of the layout gives an
// empty list.
QStringList texts(const rpt::LaidOutDocument& d, const char* item)
{
    QStringList r;
    for (const rpt::Primitive& p : d.ItemsNamed(QString::fromLatin1(item)))
        r << p.String;
    return r;
}

// The Arabic wording the reports print for action kinds 1, 2 and 3, as the numbers are passed to
// record below.
const QString Supply = QStringLiteral("توريد بضاعة");
const QString Sale = QStringLiteral("صرف/بيع بضاعة");
const QString Return = QStringLiteral("إرجاع بضاعة مباعة");

} // namespace

class StockReportsTest : public ItemsFixture
{
protected:
    // The base set-up comes first because the statements here already need its connection. Store 3
    // gets no movement, which the empty store message depends on.
    void SetUp() override
    {
        ItemsFixture::SetUp();
        addStock(1, QStringLiteral("Main"));
        addStock(2, QStringLiteral("Other"));
        addStock(3, QStringLiteral("Empty"));
        oil = addItem(QStringLiteral("OIL"), QStringLiteral("Oil"));
        // The editor made the first unit a box of 12 bought at 60.
        box = firstUnit(oil);
        // The box puts a base unit of oil at 60 / 12 = 5, while the piece added below is priced 6.
        // The two differ on purpose: a value worked out from the wrong unit shows at once.
        testdb::exec(conn, QStringLiteral("update SubUnits set UnitName = 'Box', UnitCount = 12, UnitPrice = 60 where UnitID = :U"),
                     {{QStringLiteral("U"), box}});
        conn->transaction()->commit();
        piece = addUnit(oil, QStringLiteral("Piece"), 1, 6);
        salt = addItem(QStringLiteral("SALT"), QStringLiteral("Salt"), 0.1, 0.2, false, 5);
        gone = addItem(QStringLiteral("GONE"), QStringLiteral("Gone"), 7, 9);
    }

    // oil, salt and gone are item numbers, box and piece are units of oil. Lines passed to record
    // take units, so the other items go through firstUnit.
    int oil = 0, box = 0, piece = 0, salt = 0, gone = 0;
};

// Value is the count in base units times the first unit's price over its size. Oil: 24 * 60 / 12 =
// 120.00. Salt: 3 * 0.1 = 0.30. Gone is sold out and the legacy item has no usable first unit, so
// both give 0.00 yet keep their rows.
TEST_F(StockReportsTest, StoreContentsValueEachItemByItsFirstUnitMarkTheLowOnesAndTotalExactly)
{
    const QDateTime t(QDate(2025, 2, 1), QTime(10, 0));
    // An older database holds a first unit of no base units: its item is
    // worth nothing, and nothing is divided by zero.
    const int legacy = addItem(QStringLiteral("OLD"), QStringLiteral("Legacy"), 8, 9);
    // The second unit lets the legacy item hold a real quantity, 5 pairs or 10 base units,
    // although its first unit is about to count none.
    const int pair = addUnit(legacy, QStringLiteral("Pair"), 2, 16);
    testdb::exec(conn, QStringLiteral("update SubUnits set UnitCount = 0 where UnitID = :U"),
                 {{QStringLiteral("U"), firstUnit(legacy)}});
    conn->transaction()->commit();
    // Oil comes in as 2 * 12 + 3 = 27 base units and the sale below takes 3, leaving 24. Gone
    // comes in as 4 and leaves as 4.
    record(1, 1, {{box, 2}, {piece, 3}, {firstUnit(salt), 3}, {firstUnit(gone), 4}, {pair, 5}}, t);
    record(1, 2, {{piece, 3}, {firstUnit(gone), 4}}, t.addSecs(60));
    // Neither a preliminary bill nor another store counts.
    record(1, 2, {{box, 1}}, t.addSecs(120), 3);
    record(2, 1, {{box, 5}}, t);

    TfmStockReport report;
    const auto doc = report.Prepare(1, QStringLiteral("Main"));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(texts(*doc, "dbCode"), QStringList({QStringLiteral("OIL"), QStringLiteral("SALT"), QStringLiteral("GONE"),
                                                  QStringLiteral("OLD")}));
    EXPECT_EQ(texts(*doc, "laCount"), QStringList({FormatAmount(24).trimmed(), FormatAmount(3).trimmed(),
                                                   FormatAmount(0).trimmed(), FormatAmount(10).trimmed()}));
    EXPECT_EQ(texts(*doc, "laValue"), QStringList({QStringLiteral("120.00"), QStringLiteral("0.30"),
                                                   QStringLiteral("0.00"), QStringLiteral("0.00")}));
    EXPECT_EQ(texts(*doc, "laTotal"), QStringList({QStringLiteral("120.30")}));
    // The total is kept in hundredths: 12000 for oil and 30 for salt. Comparing it for equality
    // shows that 3 * 0.1 left no rounding remainder.
    EXPECT_EQ(report.TotalUnits, 12030);

    const QList<rpt::Primitive> counts = doc->ItemsNamed(QStringLiteral("laCount"));
    ASSERT_EQ(counts.size(), 4);
    // The indexes follow the dbCode order above, so 0 is oil with plenty left and 1 is salt, whose
    // 3 units are below the 5 given in SetUp.
    EXPECT_EQ(counts[0].Color, QColor(0, 85, 0));
    EXPECT_FALSE(counts[0].Font.underline());
    EXPECT_EQ(counts[1].Color, QColor(255, 0, 0));
    EXPECT_TRUE(counts[1].Font.underline());
    EXPECT_EQ(texts(*doc, "laStockName"), QStringList({QStringLiteral("Main")}));

    // A second run starts its total again.
    const auto again = report.Prepare(1, QStringLiteral("Main"));
    // A total carried over from the first run would read 240.60 here.
    EXPECT_EQ(texts(*again, "laTotal"), QStringList({QStringLiteral("120.30")}));

    const QString pdf = db->folder() + QStringLiteral("/store.pdf");
    QString error;
    ASSERT_TRUE(rpt::WritePdf(*doc, pdf, &error)) << error.toStdString();
    EXPECT_GT(QFileInfo(pdf).size(), 1000);

    // No store, and a store without movement, are told.
    report.Execute(nullptr, -1, QString());
    EXPECT_EQ(prompts->lastText(), QStringLiteral("لابد من إختيار مخزن"));
    report.Execute(nullptr, 3, QStringLiteral("Empty"));
    EXPECT_EQ(prompts->lastText(), QStringLiteral("المخزن فارغ"));
}

// The start is exclusive and the end inclusive. For 10 to 12 March, 00:00:00 on the 10th is out
// and 00:00:01 is in, while 00:00:00 on the 13th is in and 00:00:01 is out.
TEST_F(StockReportsTest, StoreActionsRunFromAfterTheFirstMidnightToTheMidnightAfterTheLastDay)
{
    const QDate first(2025, 3, 10), last(2025, 3, 12);
    const int atStart = record(1, 1, {{piece, 1}}, QDateTime(first, QTime(0, 0)));
    const int inside = record(1, 2, {{piece, 1}}, QDateTime(first, QTime(0, 0, 1)));
    const int atEnd = record(1, 4, {{piece, 1}}, QDateTime(last.addDays(1), QTime(0, 0)));
    const int after = record(1, 1, {{piece, 1}}, QDateTime(last.addDays(1), QTime(0, 0, 1)));
    // Unlike the store contents, this report does list a preliminary bill, with a state text of
    // its own.
    const int preliminary = record(1, 2, {{piece, 1}}, QDateTime(last, QTime(12, 0)), 3);
    record(2, 1, {{piece, 1}}, QDateTime(last, QTime(12, 0)));
    // These two are checked by their absence from the exact list of numbers below.
    Q_UNUSED(atStart);
    Q_UNUSED(after);

    TfmBatchesReport report;
    auto doc = report.Prepare(1, QStringLiteral("Main"), first, last);
    EXPECT_EQ(doc->Page.Orientation, QPageLayout::Landscape);
    // The rows stand in the order of recording, not of time: the preliminary bill of the 12th
    // follows the action stamped midnight of the 13th.
    EXPECT_EQ(texts(*doc, "dbBatchID"),
              QStringList({QString::number(inside), QString::number(atEnd), QString::number(preliminary)}));
    EXPECT_EQ(texts(*doc, "dbAction"), QStringList({Sale, QStringLiteral("سحب بضاعة من المخزن"), Sale}));
    EXPECT_EQ(texts(*doc, "dbState"),
              QStringList({QStringLiteral("معتمد"), QStringLiteral("معتمد"), QStringLiteral("فاتورة مبدئية")}));
    EXPECT_EQ(texts(*doc, "RLDBText7").first(), FormatDateAndTime(QDateTime(first, QTime(0, 0, 1))));
    EXPECT_EQ(texts(*doc, "laFrom"), QStringList({FormatDate(first)}));
    // The heading shows the last day as chosen, not the midnight after it that bounds the search.
    EXPECT_EQ(texts(*doc, "laTo"), QStringList({FormatDate(last)}));
    EXPECT_EQ(texts(*doc, "dbPayed").size(), 3);
    EXPECT_EQ(texts(*doc, "lrPage"), QStringList({QStringLiteral("1")}));

    // Without prices the amount column and its header are left out.
    fmMain->PricedStock = false;
    // The same report object is prepared again, so the price setting has to be read at each run
    // and not once at construction.
    doc = report.Prepare(1, QStringLiteral("Main"), first, last);
    EXPECT_TRUE(texts(*doc, "dbPayed").isEmpty());
    EXPECT_TRUE(texts(*doc, "lbPayed").isEmpty());
}

// Quantities are summed over both stores by item and kind, and come out positive for sales too.
// The period ends before the midnight after the last day, where the store actions report still
// includes that instant.
TEST_F(StockReportsTest, ItemsMovementGivesPositiveBaseUnitsPerKindWithTheNameOnTheFirstRowOfEachItem)
{
    const QDate first(2025, 4, 1), last(2025, 4, 30);
    const QDateTime t(QDate(2025, 4, 5), QTime(9, 0));
    record(1, 1, {{box, 2}, {piece, 3}}, t);
    record(2, 1, {{firstUnit(salt), 3}}, t);
    record(1, 2, {{box, 1}}, t.addDays(1));
    record(1, 3, {{piece, 1}}, t.addDays(2));
    // Outside the period (the first day of the next month), and a
    // preliminary bill, count nowhere.
    record(1, 2, {{box, 1}}, QDateTime(last.addDays(1), QTime(0, 0)));
    record(1, 2, {{box, 1}}, t, 3);

    TfmItemsMovement report;
    // Two runs of one object must agree, so nothing remembered from the first, such as a sum or
    // the last item named, may show in the second.
    for (int run = 0; run < 2; ++run) {
        const auto doc = report.Prepare(first, last);
        EXPECT_EQ(texts(*doc, "dbCode"), QStringList({QStringLiteral("OIL"), QStringLiteral("OIL"), QStringLiteral("OIL"),
                                                      QStringLiteral("SALT")}));
        // Within oil the kinds come as 3, 1, 2, which is neither their number nor their date order
        // but agrees with the alphabetical order of the Arabic names.
        EXPECT_EQ(texts(*doc, "dbAction"), QStringList({Return, Supply, Sale, Supply}));
        // In base units: 1 piece returned, 2 * 12 + 3 = 27 supplied, one box of 12 sold, and 3 of
        // salt supplied.
        EXPECT_EQ(texts(*doc, "RLDBText3"), QStringList({FormatAmount(1).trimmed(), FormatAmount(27).trimmed(),
                                                         FormatAmount(12).trimmed(), FormatAmount(3).trimmed()}));
        // Four rows give only two names, as a repeated name leaves no primitive behind. The
        // separators below are likewise one per item.
        EXPECT_EQ(texts(*doc, "RLDBText2"), QStringList({QStringLiteral("Oil"), QStringLiteral("Salt")})) << run;
        EXPECT_EQ(doc->ItemsNamed(QStringLiteral("lnSeparator")).size(), 2);
    }
}

// Days left are whole days from the clock to the midnight starting the expiry date. From noon on
// 10 June, the 14th is 3.5 days off and shows 3, the 11th is half a day off and already reads as
// expired, and the 20th lies beyond the 5 days. A lot 200 days past is still listed, one 400 days
// past no longer.
TEST_F(StockReportsTest, ExpiryWatchListsTheLotsExpiringWithinTheDaysWithTheDaysLeft)
{
    const int milk = addItem(QStringLiteral("MILK"), QStringLiteral("Milk"), 1, 2, true);
    testdb::exec(conn, QStringLiteral("update Items set Location = 'Shelf 4' where ItemID = :I"), {{QStringLiteral("I"), milk}});
    conn->transaction()->commit();
    const int unit = firstUnit(milk);
    const QDateTime now(QDate(2025, 6, 10), QTime(12, 0));
    const QDate in3(2025, 6, 14), in0(2025, 6, 11), old200 = now.date().addDays(-200), old400 = now.date().addDays(-400),
                later(2025, 6, 20);
    // Each lot has a different quantity, so a row can be traced to its lot. The supply is dated
    // 500 days back, before even the oldest lot expired.
    record(1, 1, {{unit, 4, in3}, {unit, 2, in0}, {unit, 1, old200}, {unit, 8, old400}, {unit, 5, later}},
           now.addDays(-500));
    // A lot sold out and a lot in another store are not listed.
    record(1, 1, {{unit, 3, QDate(2025, 6, 12)}}, now.addDays(-5));
    // This brings the lot of 12 June to zero; its date alone would have put it in the list.
    record(1, 2, {{unit, 3, QDate(2025, 6, 12)}}, now.addDays(-4));
    record(2, 1, {{unit, 3, QDate(2025, 6, 13)}}, now.addDays(-4));

    QWidget page;
    page.resize(800, 500);
    page.show();
    TfmDiscoverExpiary* w = TfmDiscoverExpiary::Open(&page, 0);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    // The clock must be replaced before the search is clicked, or the rows would depend on the day
    // the test runs.
    w->Now = [now] { return now; };
    EXPECT_EQ(w->cbStock->count(), 3);
    EXPECT_EQ(w->cbStock->currentText(), QStringLiteral("Main"));
    EXPECT_EQ(w->seDays->value(), 5);
    w->bbDiscover->click();
    EXPECT_EQ(w->StatusBar1->currentMessage(), QStringLiteral("تم البحث"));
    QStringList rows;
    for (int r = 0; r < w->sgItems->rowCount(); ++r) {
        QStringList cells;
        // QTableWidget gives a null item for a cell never set, so this loop relies on the search
        // filling every column of each row.
        for (int c = 0; c < w->sgItems->columnCount(); ++c)
            cells << w->sgItems->item(r, c)->text();
        rows << cells.join(QLatin1Char('|'));
    }
    const QString expired = QStringLiteral("إنتهت الصلاحية");
    // The rows run by expiry date, earliest first, although the lots were recorded in another
    // order.
    EXPECT_EQ(rows, QStringList({QStringLiteral("Milk|") + FormatDate(old200) + QStringLiteral("|1|") + expired + QStringLiteral("|Shelf 4"),
                                 QStringLiteral("Milk|") + FormatDate(in0) + QStringLiteral("|2|") + expired + QStringLiteral("|Shelf 4"),
                                 QStringLiteral("Milk|") + FormatDate(in3) + QStringLiteral("|4|3 يوم|Shelf 4")}));
    EXPECT_EQ(w->sgItems->item(2, 1)->data(Qt::UserRole).toDate(), in3);

    w->cbStock->setCurrentIndex(-1);
    w->bbDiscover->click();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("لابد من إختيار مخزن"));
    // The other store's own lot.
    w->cbStock->setCurrentIndex(1);
    w->bbDiscover->click();
    // One row also shows that the three found earlier were cleared. The assertion stops the test
    // before the next line could read a missing item.
    ASSERT_EQ(w->sgItems->rowCount(), 1);
    EXPECT_EQ(w->sgItems->item(0, 1)->text(), FormatDate(QDate(2025, 6, 13)));
    delete w;
}

TEST_F(StockReportsTest, TheLaunchersAskForThePeriodAndPreviewOnlyWhenItIsConfirmed)
{
    record(1, 1, {{piece, 2}}, QDateTime(QDate(2025, 5, 2), QTime(8, 0)));
    fmDateDialog = new TfmDateDialog();
    std::shared_ptr<const rpt::LaidOutDocument> shown;
    // The hook stands in for the preview window and holds a reference to the local variable, so it
    // has to be removed before this test returns.
    ReportPreview::SetHookForTest([&shown](std::shared_ptr<const rpt::LaidOutDocument> d, bool) { shown = d; });

    TfmBatchesReport batches;
    bool asked = false;
    // The timer is set before Execute because a modal dialog would block there; it would fire
    // inside the dialog's own loop, note that it was shown and close it.
    QTimer::singleShot(0, fmDateDialog, [&] {
        asked = fmDateDialog->isVisible();
        fmDateDialog->reject();
    });
    batches.Execute(nullptr, -1, QString());
    // With no store chosen no dialog runs, so the timer is still waiting. It is let out here, or
    // it would fire later in the movement's dialog.
    QCoreApplication::processEvents();
    EXPECT_FALSE(asked);
    EXPECT_EQ(shown, nullptr);

    TfmItemsMovement movement;
    QTimer::singleShot(0, fmDateDialog, [] { fmDateDialog->reject(); });
    movement.Execute(nullptr);
    EXPECT_EQ(shown, nullptr);
    QTimer::singleShot(0, fmDateDialog, [] {
        fmDateDialog->deFromDate->SetDate(QDate(2025, 5, 1));
        fmDateDialog->deToDate->SetDate(QDate(2025, 5, 31));
        fmDateDialog->accept();
    });
    movement.Execute(nullptr);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(texts(*shown, "RLDBText2"), QStringList({QStringLiteral("Oil")}));
    EXPECT_EQ(texts(*shown, "laFrom"), QStringList({FormatDate(QDate(2025, 5, 1))}));

    // Emptied so that the check after the next launch can't pass on the movement's document.
    shown.reset();
    QTimer::singleShot(0, fmDateDialog, [] {
        fmDateDialog->deFromDate->SetDate(QDate(2025, 5, 1));
        fmDateDialog->deToDate->SetDate(QDate(2025, 5, 31));
        fmDateDialog->accept();
    });
    batches.Execute(nullptr, 1, QStringLiteral("Main"));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(texts(*shown, "dbAction"), QStringList({Supply}));
    EXPECT_EQ(texts(*shown, "laStockName"), QStringList({QStringLiteral("Main")}));

    ReportPreview::SetHookForTest({});
    // The pointer is global, so it is cleared after the delete to leave nothing dangling for later
    // tests.
    delete fmDateDialog;
    fmDateDialog = nullptr;
}
