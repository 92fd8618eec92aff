// The point of sale's roll-paper receipt and its sales totals window with
// the printed totals, on a real database with actions written through the
// stock data module.

#include "StockFixture.h"

#include "DatePickerInput.h"
#include "Formatting.h"
#include "PrintedApart.h"
#include "ReportPreview.h"
#include "ReportRenderer.h"
#include "THejriDatePicker.h"
#include "TfmReceipt.h"
#include "TfmSalesCash.h"
#include "TfmSalesCashReport.h"

#include <QLabel>
#include <QLineEdit>
#include <QPdfWriter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString textOf(const rpt::LaidOutDocument& Doc, const char* Item)
{
    const QList<rpt::Primitive> items = Doc.ItemsNamed(QString::fromLatin1(Item));
    return items.isEmpty() ? QStringLiteral("<absent>") : items.first().String;
}

// Where a one-line text's print begins on the left, as it stands in its
// item (shrunk texts stand centred).
double printedLeft(const rpt::Primitive& P)
{
    const double width = rpt::TextWidthMm(P.String, P.Font);
    if (P.Alignment & Qt::AlignHCenter)
        return P.RectMm.center().x() - width / 2;
    if (P.Alignment & Qt::AlignLeft)
        return P.RectMm.left();
    return P.RectMm.right() - width;
}

bool shown(const rpt::LaidOutDocument& Doc, const char* Item)
{
    return !Doc.ItemsNamed(QString::fromLatin1(Item)).isEmpty();
}

} // namespace

class ReceiptTest : public StockFixture
{
protected:
    void SetUp() override
    {
        StockFixture::SetUp();
        fmMain->Title = QStringLiteral("مؤسسة التجربة");
        fmMain->Precision = QStringLiteral("2");
        SetAmountPrecision(QStringLiteral("2"));
        ReportPreview::SetHookForTest([this](std::shared_ptr<const rpt::LaidOutDocument> d, bool) {
            previewed.push_back(std::move(d));
        });
        ReportPreview::SetPrintHookForTest(
            [this](std::shared_ptr<const rpt::LaidOutDocument> d) { printed.push_back(std::move(d)); });
    }
    void TearDown() override
    {
        ReportPreview::SetHookForTest({});
        ReportPreview::SetPrintHookForTest({});
        delete fmSalesCashReport;
        fmSalesCashReport = nullptr;
        StockFixture::TearDown();
    }

    std::vector<std::shared_ptr<const rpt::LaidOutDocument>> previewed;
    std::vector<std::shared_ptr<const rpt::LaidOutDocument>> printed;
};

TEST_F(ReceiptTest, AReceiptIsEightyMillimetresWideAndGrowsByEightPerLine)
{
    TfmReceipt receipt;
    SetupReceipt(receipt, 17, 62.5, 10, 5, 59.05, 100);
    AddReceiptItem(receipt, QStringLiteral("حليب"), 12.5, 1.5, 18.75);
    AddReceiptItem(receipt, QStringLiteral("خبز"), 12, 2, 24);
    AddReceiptItem(receipt, QStringLiteral("صنف اسمه طويل جداً يتجاوز واحداً وثلاثين حرفاً"), 9.875, 2, 19.75);
    ShowReceipt(receipt, true, true);

    // Printed, then previewed: the same receipt.
    ASSERT_EQ(printed.size(), 1u);
    ASSERT_EQ(previewed.size(), 1u);
    EXPECT_EQ(printed[0], previewed[0]);
    const rpt::LaidOutDocument& doc = *printed[0];
    EXPECT_EQ(doc.PageCount(), 1);
    EXPECT_DOUBLE_EQ(doc.Page.PageSizeMm().width(), 80.0);
    EXPECT_DOUBLE_EQ(doc.Page.PageSizeMm().height(), 114.0);

    EXPECT_EQ(textOf(doc, "laTitle"), QStringLiteral("مؤسسة التجربة"));
    EXPECT_EQ(textOf(doc, "laBillIDLabel"), QStringLiteral("فاتورة رقم"));
    EXPECT_EQ(textOf(doc, "laBillID"), QStringLiteral("17"));
    EXPECT_EQ(textOf(doc, "laTotalPrice"), QStringLiteral("62.50"));
    EXPECT_EQ(textOf(doc, "laTotal"), QStringLiteral("59.05"));
    EXPECT_EQ(textOf(doc, "laDiscount"), QStringLiteral("10.0 %"));
    EXPECT_EQ(textOf(doc, "laTax"), QStringLiteral("5.0 %"));
    EXPECT_TRUE(shown(doc, "laTaxLabel"));
    EXPECT_EQ(textOf(doc, "laPayed"), FormatAmount(100));
    EXPECT_EQ(textOf(doc, "laRemaining"), QStringLiteral("40.95"));
    // 1.5 + 2 + 2 is no whole number: no total count.
    EXPECT_FALSE(shown(doc, "laTotalCount"));

    // The lines in the shared amount format, a whole amount with its
    // decimals as the fractions beside it, each figure at the right edge of
    // its column under its caption; a long name prints smaller.
    const QList<rpt::Primitive> prices = doc.ItemsNamed(QStringLiteral("Price"));
    ASSERT_EQ(prices.size(), 3);
    EXPECT_EQ(prices[0].String, QStringLiteral("12.50"));
    EXPECT_EQ(prices[1].String, QStringLiteral("12.00"));
    EXPECT_EQ(prices[2].String, QStringLiteral("9.88"));
    const QList<rpt::Primitive> totals = doc.ItemsNamed(QStringLiteral("Total"));
    ASSERT_EQ(totals.size(), 3);
    EXPECT_EQ(totals[1].String, QStringLiteral("24.00"));
    for (const char* column : {"Price", "Total"}) {
        const rpt::Primitive caption = doc.ItemsNamed(QStringLiteral("lb") + QLatin1String(column)).value(0);
        for (const rpt::Primitive& figure : doc.ItemsNamed(QLatin1String(column))) {
            EXPECT_DOUBLE_EQ(figure.RectMm.right(), caption.RectMm.right()) << column;
            EXPECT_EQ(figure.Alignment & (Qt::AlignRight | Qt::AlignAbsolute), Qt::AlignRight | Qt::AlignAbsolute);
        }
    }
    const QList<rpt::Primitive> names = doc.ItemsNamed(QStringLiteral("ItemName"));
    ASSERT_EQ(names.size(), 3);
    EXPECT_EQ(names[0].Font.pointSizeF(), 8);
    EXPECT_EQ(names[2].Font.pointSizeF(), 7);
    EXPECT_EQ(doc.ItemsNamed(QStringLiteral("Count"))[0].String, QStringLiteral("1.5"));

    // It can be written to a PDF of that size.
    QTemporaryDir dir;
    QString error;
    ASSERT_TRUE(rpt::WritePdf(doc, dir.filePath(QStringLiteral("receipt.pdf")), &error)) << error.toStdString();
    EXPECT_GT(QFileInfo(dir.filePath(QStringLiteral("receipt.pdf"))).size(), 1000);
}

// A receipt of one item at the largest amount the program accepts, paid:
// every figure on the roll prints whole and apart from its neighbours.
TEST_F(ReceiptTest, TheLargestAmountPrintsWholeAndApartOnTheReceipt)
{
    const double largest = 70368744177663.99;
    TfmReceipt receipt;
    SetupReceipt(receipt, 17, largest, 0, 16, largest, largest);
    AddReceiptItem(receipt, QStringLiteral("سيارة"), largest, 1, largest);
    ShowReceipt(receipt, false, true);
    ASSERT_EQ(previewed.size(), 1u);
    EXPECT_EQ(textOf(*previewed[0], "laTotal"), QStringLiteral("70,368,744,177,663.99"));
    EXPECT_TRUE(printsWholeAndApart(*previewed[0]));
    for (const char* column : {"Price", "Total"})
        EXPECT_GE(previewed[0]->ItemsNamed(QLatin1String(column)).value(0).Font.pointSizeF(), 5.5) << column;
}

// The rates print with one decimal, the discount as it was worked out from a
// typed bill value too.
TEST_F(ReceiptTest, TheTaxAndDiscountPrintWithOneDecimal)
{
    const struct {
        double discount;
        double tax;
        const char* discountText;
        const char* taxText;
    } cases[] = {
        {0, 16, "0.0 %", "16.0 %"},
        {12.5, 7.25, "12.5 %", "7.3 %"},
        {100.0 / 3, 0.04, "33.3 %", "0.0 %"},
    };
    for (const auto& c : cases) {
        TfmReceipt receipt;
        SetupReceipt(receipt, 17, 100, c.discount, c.tax, 100, 100);
        AddReceiptItem(receipt, QStringLiteral("خبز"), 100, 1, 100);
        ShowReceipt(receipt, false, true);
        ASSERT_FALSE(previewed.empty());
        EXPECT_EQ(textOf(*previewed.back(), "laDiscount"), QString::fromLatin1(c.discountText)) << c.discount;
        EXPECT_EQ(textOf(*previewed.back(), "laTax"), QString::fromLatin1(c.taxText)) << c.tax;
    }
}

// The count's sum and the bill's total share the footer's first line: at the
// largest price they stand apart by more than a word's blank, so that the
// count never reads as the total's first digits.
TEST_F(ReceiptTest, TheCountsSumStandsApartFromTheLargestTotal)
{
    const double largest = 70368744177663.99;
    for (const double count : {1.0, 999999.0}) {
        SCOPED_TRACE(count);
        TfmReceipt receipt;
        SetupReceipt(receipt, 17, largest, 0, 16, largest, largest);
        AddReceiptItem(receipt, QStringLiteral("سيارة"), largest / count, count, largest);
        ShowReceipt(receipt, false, true);
        ASSERT_FALSE(previewed.empty());
        const rpt::LaidOutDocument& doc = *previewed.back();
        const rpt::Primitive total = doc.ItemsNamed(QStringLiteral("laTotalPrice")).value(0);
        const rpt::Primitive sum = doc.ItemsNamed(QStringLiteral("laTotalCount")).value(0);
        ASSERT_EQ(total.String, QStringLiteral("70,368,744,177,663.99"));
        ASSERT_EQ(sum.String, FormatNumber(count, 0).trimmed());
        EXPECT_TRUE(printsWholeAndApart(doc));
        // On one line, the sum to the left of the total.
        EXPECT_GT(std::min(total.RectMm.bottom(), sum.RectMm.bottom()) - std::max(total.RectMm.top(), sum.RectMm.top()),
                  0.5);
        const double sumRight = printedLeft(sum) + rpt::TextWidthMm(sum.String, sum.Font);
        EXPECT_GE(printedLeft(total) - sumRight, 4.0);
    }
}

// Names of every length the point of sale may hand over, and two that differ
// only at their end: each prints whole on its own line across the roll,
// above its price, count and total, in its size (8 points shorter than 31
// bytes as stored, 7 beyond), and no text touches another; the largest price
// stands whole beside them.
TEST_F(ReceiptTest, EveryNamePrintsWholeAcrossTheRollAboveItsFigures)
{
    const QString small = QStringLiteral("زيت زيتون بكر ممتاز عبوة صغيرة");
    const QString large = QStringLiteral("زيت زيتون بكر ممتاز عبوة كبيرة");
    const QStringList names{QStringLiteral("جبنة بيضاء"), QStringLiteral("شاي أخضر ممتاز"),
                            QStringLiteral("عصير تفاح طبيعي مركز"), small, large,
                            QStringLiteral("مجموعة أدوات مطبخ من الفولاذ المقاوم للصدأ مع حامل خشبي أنيق")};
    EXPECT_EQ((QList<qsizetype>{names[0].size(), names[1].size(), names[2].size(), small.size(), names[5].size()}),
              (QList<qsizetype>{10, 14, 20, 30, 60}));
    const double largest = 70368744177663.99;
    TfmReceipt receipt;
    SetupReceipt(receipt, 17, largest, 0, 0, largest, largest);
    for (const QString& name : names)
        AddReceiptItem(receipt, name, 1234.5, 2, 2469);
    AddReceiptItem(receipt, small, largest, 1, largest);
    ShowReceipt(receipt, false, true);
    ASSERT_EQ(previewed.size(), 1u);
    const rpt::LaidOutDocument& doc = *previewed[0];
    EXPECT_EQ(doc.PageCount(), 1);
    EXPECT_TRUE(printsWholeAndApart(doc));

    const QList<rpt::Primitive> printedNames = doc.ItemsNamed(QStringLiteral("ItemName"));
    const QList<rpt::Primitive> prices = doc.ItemsNamed(QStringLiteral("Price"));
    ASSERT_EQ(printedNames.size(), names.size() + 1);
    ASSERT_EQ(prices.size(), printedNames.size());
    double wrapped = 0;
    for (qsizetype i = 0; i < printedNames.size(); ++i) {
        const rpt::Primitive& n = printedNames[i];
        const QString name = i < names.size() ? names[i] : small;
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(n.String, name);
        EXPECT_EQ(n.Font.pointSizeF(), name.toUtf8().size() < 31 ? 8 : 7);
        // Across the roll, as high as its lines need, above its figures.
        EXPECT_DOUBLE_EQ(n.RectMm.width(), 74);
        const double needed = rpt::TextHeightMm(n.String, n.Font, n.RectMm.width());
        const double oneLine = rpt::TextHeightMm(n.String, n.Font, 1e6);
        EXPECT_TRUE(needed <= oneLine + 1e-6 || needed <= n.RectMm.height() + 1e-6);
        EXPECT_LE(n.RectMm.bottom(), prices[i].RectMm.top() + 1e-6);
        EXPECT_EQ(n.Record, prices[i].Record);
        if (needed > oneLine + 1e-6)
            wrapped += n.RectMm.height() - 3.5;
    }
    EXPECT_EQ(prices.back().String, QStringLiteral("70,368,744,177,663.99"));
    // The figures of a line read apart, the largest price from its count too.
    const QList<rpt::Primitive> counts = doc.ItemsNamed(QStringLiteral("Count"));
    const QList<rpt::Primitive> totals = doc.ItemsNamed(QStringLiteral("Total"));
    ASSERT_EQ(counts.size(), prices.size());
    ASSERT_EQ(totals.size(), prices.size());
    for (qsizetype i = 0; i < prices.size(); ++i) {
        EXPECT_GE(printedLeft(prices[i]) - counts[i].RectMm.right(), 1.5) << prices[i].String.toStdString();
        EXPECT_GE(printedLeft(counts[i]) - totals[i].RectMm.right(), 1.5) << counts[i].String.toStdString();
    }
    // 8 mm a line on a 90 mm base, and a name's lines beyond its first.
    EXPECT_NEAR(doc.Page.PageSizeMm().height(), 90 + 8 * printedNames.size() + wrapped, 1e-6);

    // The captions over the figures read as three words, a word's blank and
    // more apart.
    const QStringList captions{QStringLiteral("lbPrice"), QStringLiteral("lbCount"), QStringLiteral("lbTotal")};
    for (qsizetype i = 0; i + 1 < captions.size(); ++i) {
        const rpt::Primitive right = doc.ItemsNamed(captions[i]).value(0);
        const rpt::Primitive left = doc.ItemsNamed(captions[i + 1]).value(0);
        const double rightStart = right.RectMm.right() - rpt::TextWidthMm(right.String, right.Font);
        EXPECT_GE(rightStart - left.RectMm.right(), 2.0) << captions[i].toStdString();
    }
}

TEST_F(ReceiptTest, APreliminaryBillWithoutTaxShowsNoNumberNoTaxAndAWholeCount)
{
    TfmReceipt receipt;
    SetupReceipt(receipt, 0, 30, 0, 0, 30, 30);
    AddReceiptItem(receipt, QStringLiteral("حليب"), 10, 1, 10);
    AddReceiptItem(receipt, QStringLiteral("خبز"), 10, 2, 20);
    ShowReceipt(receipt, false, true);

    EXPECT_TRUE(printed.empty());
    ASSERT_EQ(previewed.size(), 1u);
    const rpt::LaidOutDocument& doc = *previewed[0];
    EXPECT_DOUBLE_EQ(doc.Page.PageSizeMm().height(), 106.0);
    EXPECT_EQ(textOf(doc, "laBillIDLabel"), QStringLiteral("فاتورة مبدئية"));
    EXPECT_FALSE(shown(doc, "laBillID"));
    EXPECT_FALSE(shown(doc, "laTax"));
    EXPECT_FALSE(shown(doc, "laTaxLabel"));
    EXPECT_EQ(textOf(doc, "laTotalCount"), QStringLiteral("3"));
    EXPECT_EQ(textOf(doc, "laRemaining"), FormatAmount(0));
}

TEST_F(ReceiptTest, SalesTotalsCountWholeDaysOfAppliedSalesAndReturnsAndPrint)
{
    const QDate day(2026, 3, 1);
    // Sales of the day (the last one a second before midnight), a sale the
    // next day, a return of the day, a cancelled return and a pending sale.
    record(StockAction::Sale, StockState::Applied, {{PieceID, 2, 4}}, MainStore, 4.1, 0, QString(),
           QDateTime(day, QTime(0, 0)));
    record(StockAction::Sale, StockState::Applied, {{PieceID, 1.5, 3}, {BoxID, 1, 20}}, MainStore, 23.2, 0,
           QString(), QDateTime(day, QTime(23, 59, 59)));
    record(StockAction::Sale, StockState::Applied, {{PieceID, 7, 14}}, MainStore, 14, 0, QString(),
           QDateTime(day.addDays(1), QTime(0, 0)));
    record(StockAction::Return, StockState::Applied, {{PieceID, 1, 2}}, MainStore, 2.05, 0, QString(),
           QDateTime(day, QTime(12, 0)));
    record(StockAction::Return, StockState::Cancelled, {{PieceID, 3, 6}}, MainStore, 6, 0, QString(),
           QDateTime(day, QTime(13, 0)));
    record(StockAction::Sale, StockState::Awaiting, {{PieceID, 5, 10}}, MainStore, 10, 0, QString(),
           QDateTime(day, QTime(14, 0)));

    auto* window = new TfmSalesCash;
    QPointer<TfmSalesCash> guard(window);
    window->Prepare();
    window->show();
    // Today has nothing.
    EXPECT_EQ(window->edTotalSales->text(), FormatAmount(0));
    EXPECT_EQ(window->deFromDate->GetDate().date(), dmData->GetServerTime().date());

    typeDate(window->deFromDate->DateEdit, day.toString(QStringLiteral("ddMMyyyy")));
    typeDate(window->deToDate->DateEdit, day.toString(QStringLiteral("ddMMyyyy")));
    window->bbRefresh->click();
    EXPECT_EQ(window->FromDate, QDateTime(day, QTime(0, 0)));
    EXPECT_EQ(window->edTotalSales->text(), FormatAmount(4.5));
    EXPECT_EQ(window->edSalesPrice->text(), FormatAmount(27.3));
    EXPECT_EQ(window->edWithdraw->text(), FormatAmount(1));
    EXPECT_EQ(window->edWithdrawPrice->text(), FormatAmount(2.05));
    EXPECT_EQ(window->edTotalCount->text(), FormatAmount(3.5));
    EXPECT_EQ(window->edTotalPrice->text(), FormatAmount(25.25));
    EXPECT_FALSE(fmErrorDlg->isVisible());

    // Two days.
    typeDate(window->deToDate->DateEdit, day.addDays(1).toString(QStringLiteral("ddMMyyyy")));
    window->bbRefresh->click();
    EXPECT_EQ(window->edTotalSales->text(), FormatAmount(11.5));
    EXPECT_EQ(window->edTotalPrice->text(), FormatAmount(39.25));

    // The printed totals take the figures, then the window closes.
    fmMain->CurrencyUnit = QStringLiteral("ريال");
    window->bbReport->click();
    ASSERT_EQ(previewed.size(), 1u);
    const rpt::LaidOutDocument& doc = *previewed[0];
    EXPECT_EQ(textOf(doc, "laSalesTotal"), FormatAmount(11.5));
    EXPECT_EQ(textOf(doc, "laTotalPrice"), FormatAmount(39.25));
    EXPECT_EQ(textOf(doc, "laWithdrawPrice"), FormatAmount(2.05));
    EXPECT_EQ(textOf(doc, "laFromDate"), FormatDate(day));
    EXPECT_EQ(textOf(doc, "laToDate"), FormatDate(day.addDays(1)));
    EXPECT_EQ(textOf(doc, "laAccountant"), fmMain->UserInfo.FullName);
    EXPECT_EQ(textOf(doc, "laCurrency"), QStringLiteral("ريال"));
    EXPECT_EQ(textOf(doc, "rlTitle"), fmMain->Title);
    QTest::qWait(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

TEST_F(ReceiptTest, TwoTotalsWindowsAreIndependentAndAFailedSumShowsItsErrorAndCountsZero)
{
    record(StockAction::Sale, StockState::Applied, {{PieceID, 2, 4}}, MainStore, 4, 0, QString(),
           dmData->GetServerTime());
    auto* first = new TfmSalesCash;
    auto* second = new TfmSalesCash;
    first->Prepare();
    second->Prepare();
    EXPECT_NE(first, second);
    EXPECT_EQ(first->edSalesPrice->text(), FormatAmount(4));
    EXPECT_EQ(second->edSalesPrice->text(), FormatAmount(4));

    // The connection lost: each sum reports and counts as 0.
    dmData->IBConnection1->close();
    second->bbRefresh->click();
    EXPECT_TRUE(fmErrorDlg->isVisible());
    EXPECT_EQ(fmErrorDlg->stTitle->text(), QStringLiteral("خطأ أثناء حساب التقرير"));
    EXPECT_EQ(second->edSalesPrice->text(), FormatAmount(0));
    EXPECT_EQ(first->edSalesPrice->text(), FormatAmount(4));
    fmErrorDlg->close();
    delete first;
    delete second;
}
