#include "Report.h"

#include <gtest/gtest.h>

using namespace rpt;

namespace {

// Ten rows of 10 mm on a page that holds four of them below the header, so
// that every hook also runs across page breaks.
struct Fixture
{
    Report report;
    TableRowSource rows{{QStringLiteral("N"), QStringLiteral("Amount")}};
    ReportBand* header;
    ReportBand* detail;
    ReportBand* summary;

    Fixture()
    {
        report.Page = PageSetup::Custom(100, 70, QPageLayout::Portrait);   // printable 10..60
        for (int i = 0; i < 10; ++i)
            rows.AddRow({i, 100.5 * (i + 1)});
        report.Source = &rows;
        header = report.AddBand(BandKind::ColumnHeader, QStringLiteral("head"), 10);
        header->AddLabel(QStringLiteral("laHead"), QRectF(0, 0, 80, 10), QStringLiteral("المبلغ"));
        detail = report.AddBand(BandKind::Detail, QStringLiteral("detail"), 10);
        detail->AddField(QStringLiteral("dbN"), QRectF(40, 0, 40, 10), QStringLiteral("N"));
        detail->AddField(QStringLiteral("dbAmount"), QRectF(0, 0, 40, 10), QStringLiteral("Amount"),
                         QStringLiteral(",0.00"));
        summary = report.AddBand(BandKind::Summary, QStringLiteral("total"), 10);
        summary->AddLabel(QStringLiteral("laTotal"), QRectF(0, 0, 80, 10), QString());
    }
};

QStringList texts(const LaidOutDocument& doc, const QString& item)
{
    QStringList out;
    for (const Primitive& p : doc.ItemsNamed(item))
        out.append(p.String);
    return out;
}

QList<int> detailRecords(const LaidOutDocument& doc)
{
    QList<int> out;
    for (int p = 0; p < doc.PageCount(); ++p)
        for (const PlacedBand& b : doc.BandsOnPage(p))
            if (b.Kind == BandKind::Detail)
                out.append(b.Record);
    return out;
}

} // namespace

// The running total kept by the detail hook counts every printed row once,
// across page breaks, and the summary prints it; skipped rows count nothing.
TEST(ReportHooks, RunningTotalsCountEachPlacedRowOnceAndSkippedRowsLeaveNoBand)
{
    Fixture f;
    int calls = 0;
    double total = 0;
    f.detail->BeforePrint = [&](ReportBand&, bool& printIt) {
        ++calls;
        const int n = f.rows.Value(QStringLiteral("N")).toInt();
        if (n % 3 == 1) {          // rows 1, 4 and 7 are skipped
            printIt = false;
            return;
        }
        total += f.rows.Value(QStringLiteral("Amount")).toDouble();
    };
    int itemCalls = 0;
    f.report.Item(QStringLiteral("dbAmount"))->BeforePrint = [&](ReportItem&, QString&, bool&) { ++itemCalls; };
    f.summary->BeforePrint = [&](ReportBand& band, bool&) {
        band.Item(QStringLiteral("laTotal"))->Text = Report::FormatByMask(total, QStringLiteral(",0.00"));
    };

    const LaidOutDocument doc = f.report.Prepare();
    EXPECT_EQ(calls, 10);
    EXPECT_EQ(itemCalls, 7);
    EXPECT_EQ(detailRecords(doc), (QList<int>{0, 2, 3, 5, 6, 8, 9}));
    EXPECT_EQ(texts(doc, "dbN"), (QStringList{"0", "2", "3", "5", "6", "8", "9"}));
    // 100.5 * (1 + 3 + 4 + 6 + 7 + 9 + 10) = 4,020.00
    EXPECT_EQ(texts(doc, "laTotal"), QStringList{QStringLiteral("4,020.00")});
    EXPECT_EQ(doc.PageCount(), 2);   // four rows a page below the header, then three and the total
    EXPECT_EQ(texts(doc, "laHead").size(), 2);
}

// A hook that sets Visible := false hides its band from that instance on,
// for the rest of the run, and is not called again.
TEST(ReportHooks, ABandHiddenByItsHookStaysHidden)
{
    Fixture f;
    int calls = 0;
    f.detail->BeforePrint = [&](ReportBand& band, bool&) {
        ++calls;
        if (f.rows.RecNo() == 9)
            band.Visible = false;
    };
    int headCalls = 0;
    f.header->BeforePrint = [&](ReportBand& band, bool&) {
        if (++headCalls == 2)
            band.Visible = false;
    };
    f.rows.AddRow({10, 1.0});
    const LaidOutDocument doc = f.report.Prepare();
    // Page 1: header and rows 0-3; page 2, headerless: rows 4-8; page 3: the total.
    EXPECT_EQ(detailRecords(doc), (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(calls, 10);
    ASSERT_EQ(doc.PageCount(), 3);
    EXPECT_EQ(headCalls, 2);
    EXPECT_EQ(texts(doc, "laHead").size(), 1);
    EXPECT_EQ(doc.ItemsNamed("laTotal", 2).size(), 1);
    EXPECT_FALSE(f.detail->Visible);
}

// Item hooks change text, font, colour, position and visibility of one
// instance; the band hook changes colour and height and adds items for the
// current record only.
TEST(ReportHooks, HooksChangeItemsAndBandsAndAddRecordItems)
{
    Fixture f;
    f.report.Source = &f.rows;
    ReportItem* amount = f.report.Item(QStringLiteral("dbAmount"));
    amount->BeforePrint = [&](ReportItem& item, QString& text, bool& printIt) {
        const int n = f.rows.Value(QStringLiteral("N")).toInt();
        item.Font.setBold(n == 2);
        item.Font.setUnderline(n == 2);
        item.Font.setPointSize(n == 2 ? 14 : 10);
        item.Color = n == 2 ? QColor(Qt::red) : QColor(Qt::black);
        item.Rect.moveLeft(n == 2 ? 5 : 0);
        if (n == 2)
            text = QStringLiteral("(") + text + QStringLiteral(")");
        printIt = n != 5;
    };
    f.detail->BeforePrint = [&](ReportBand& band, bool&) {
        const int n = f.rows.Value(QStringLiteral("N")).toInt();
        band.Color = n % 2 == 0 ? QColor(239, 238, 238) : QColor(Qt::white);
        band.HeightMm = n == 0 ? 20 : 10;
        if (n == 1) {
            ReportItem* extra = band.AddRecordItem(ItemKind::Label, QStringLiteral("laExtra"), QRectF(0, 0, 10, 5));
            extra->Text = QStringLiteral("إضافي");
        }
    };
    const LaidOutDocument doc = f.report.Prepare();

    const QList<Primitive> amounts = doc.ItemsNamed(QStringLiteral("dbAmount"));
    ASSERT_EQ(amounts.size(), 9);   // row 5 left out
    const Primitive& third = amounts[2];
    EXPECT_EQ(third.Record, 2);
    EXPECT_EQ(third.String, QStringLiteral("(301.50)"));
    EXPECT_TRUE(third.Font.bold());
    EXPECT_TRUE(third.Font.underline());
    EXPECT_EQ(third.Font.pointSize(), 14);
    EXPECT_EQ(third.Color, QColor(Qt::red));
    EXPECT_DOUBLE_EQ(third.RectMm.left(), 15.0);
    EXPECT_EQ(amounts[3].String, QStringLiteral("402.00"));
    EXPECT_FALSE(amounts[3].Font.bold());
    EXPECT_DOUBLE_EQ(amounts[3].RectMm.left(), 10.0);

    const QList<Primitive> extra = doc.ItemsNamed(QStringLiteral("laExtra"));
    ASSERT_EQ(extra.size(), 1);
    EXPECT_EQ(extra[0].Record, 1);
    EXPECT_EQ(extra[0].String, QStringLiteral("إضافي"));

    // Row 0 is 20 mm high and grey; row 1 starts below it.
    const QList<PlacedBand> bands = doc.BandsOnPage(0);
    ASSERT_GE(bands.size(), 3);
    EXPECT_DOUBLE_EQ(bands[1].RectMm.height(), 20.0);
    EXPECT_DOUBLE_EQ(bands[2].RectMm.top(), 40.0);
    bool greyFill = false;
    for (const Primitive& p : doc.Pages[0].Items)
        if (p.Kind == Primitive::Rect && p.Record == 0 && p.BackColor == QColor(239, 238, 238)
            && p.RectMm == bands[1].RectMm)
            greyFill = true;
    EXPECT_TRUE(greyFill);
}
