#include "Report.h"
#include "ReportRenderer.h"

#include <gtest/gtest.h>

using namespace rpt;

namespace {

const QString Title = QStringLiteral("كشف حساب");
const QString HeaderCaption = QStringLiteral("الحساب");

// A4 portrait (printable 10..287 mm): title 30, column header 10, detail 10,
// two summaries of 20, page footer 10 with "page x of y".
struct Ledger
{
    Report report;
    TableRowSource rows{{QStringLiteral("Name"), QStringLiteral("Debit")}};
    ReportBand* title;
    ReportBand* header;
    ReportBand* detail;
    ReportBand* summary1;
    ReportBand* summary2;
    ReportBand* footer;

    explicit Ledger(int rowCount)
    {
        for (int i = 0; i < rowCount; ++i)
            rows.AddRow({QStringLiteral("سطر %1").arg(i), 1000.0 + i});
        report.Source = &rows;
        title = report.AddBand(BandKind::Title, QStringLiteral("RLBand1"), 30);
        title->AddLabel(QStringLiteral("rlTitle"), QRectF(0, 0, 190, 10), Title);
        header = report.AddBand(BandKind::ColumnHeader, QStringLiteral("RLBand2"), 10);
        header->AddLabel(QStringLiteral("laHead"), QRectF(100, 0, 90, 10), HeaderCaption);
        detail = report.AddBand(BandKind::Detail, QStringLiteral("RLBand3"), 10);
        detail->AddField(QStringLiteral("dbName"), QRectF(100, 0, 90, 10), QStringLiteral("Name"));
        detail->AddField(QStringLiteral("dbDebit"), QRectF(0, 0, 40, 10), QStringLiteral("Debit"),
                         QStringLiteral(",0.00"));
        summary1 = report.AddBand(BandKind::Summary, QStringLiteral("rbTotal"), 20);
        summary1->AddLabel(QStringLiteral("laTotal"), QRectF(0, 0, 190, 10), QStringLiteral("المجموع"));
        summary2 = report.AddBand(BandKind::Summary, QStringLiteral("rbNet"), 20);
        summary2->AddLabel(QStringLiteral("laNet"), QRectF(0, 0, 190, 10), QStringLiteral("الصافي"));
        footer = report.AddBand(BandKind::PageFooter, QStringLiteral("RLBand6"), 10);
        ReportItem* page = footer->AddItem(ItemKind::SystemField, QStringLiteral("lrPage"), QRectF(100, 0, 30, 10));
        page->Text = QStringLiteral("صفحة ");
        page->System = SystemValue::PageNumber;
        ReportItem* last = footer->AddItem(ItemKind::SystemField, QStringLiteral("lrLast"), QRectF(60, 0, 30, 10));
        last->Text = QStringLiteral("من ");
        last->System = SystemValue::LastPageNumber;
    }
};

QList<int> recordsOnPage(const LaidOutDocument& doc, int page, const QString& band)
{
    QList<int> records;
    for (const PlacedBand& b : doc.BandsOnPage(page))
        if (b.Name == band)
            records.append(b.Record);
    return records;
}

QList<int> allRecords(const LaidOutDocument& doc, const QString& band)
{
    QList<int> records;
    for (int p = 0; p < doc.PageCount(); ++p)
        records += recordsOnPage(doc, p, band);
    return records;
}

QStringList textsOf(const LaidOutDocument& doc, const QString& itemName)
{
    QStringList texts;
    for (const Primitive& p : doc.ItemsNamed(itemName))
        texts.append(p.String);
    return texts;
}

} // namespace

// Page 1 holds title + header (10..50) and rows down to the footer's space
// (277): 22 rows; later pages 25 rows after their header; the summaries
// follow the last row; every page repeats the header and says "x of y".
TEST(ReportLayout, PagesRepeatHeadersBreakBeforeTheFooterAndCountPages)
{
    Ledger l(60);
    const LaidOutDocument doc = l.report.Prepare();
    ASSERT_EQ(doc.PageCount(), 3);
    EXPECT_EQ(recordsOnPage(doc, 0, "RLBand3").size(), 22);
    EXPECT_EQ(recordsOnPage(doc, 1, "RLBand3").size(), 25);
    EXPECT_EQ(recordsOnPage(doc, 2, "RLBand3").size(), 13);
    QList<int> expected;
    for (int i = 0; i < 60; ++i)
        expected.append(i);
    EXPECT_EQ(allRecords(doc, "RLBand3"), expected);

    for (int p = 0; p < doc.PageCount(); ++p) {
        const QStringList texts = doc.TextsOnPage(p);
        EXPECT_EQ(texts.count(HeaderCaption), 1) << "page " << p;
        EXPECT_EQ(texts.count(Title), p == 0 ? 1 : 0) << "page " << p;
        EXPECT_TRUE(texts.contains(QStringLiteral("صفحة %1").arg(p + 1))) << "page " << p;
        EXPECT_TRUE(texts.contains(QStringLiteral("من 3"))) << "page " << p;
        // No band crosses into the footer's space; the footer sits at the bottom.
        const QList<PlacedBand> bands = doc.BandsOnPage(p);
        ASSERT_FALSE(bands.isEmpty());
        EXPECT_EQ(bands.last().Name, QStringLiteral("RLBand6"));
        EXPECT_DOUBLE_EQ(bands.last().RectMm.bottom(), 287.0);
        for (int i = 0; i + 1 < bands.size(); ++i)
            EXPECT_LE(bands[i].RectMm.bottom(), 277.0 + 1e-9) << bands[i].Name.toStdString();
    }
    // Column header on page 2 comes first, under the top margin.
    EXPECT_EQ(doc.BandsOnPage(1).first().Name, QStringLiteral("RLBand2"));
    EXPECT_DOUBLE_EQ(doc.BandsOnPage(1).first().RectMm.top(), 10.0);

    // Fields formatted by their mask, placed in page coordinates.
    const QList<Primitive> debits = doc.ItemsNamed(QStringLiteral("dbDebit"), 0);
    ASSERT_EQ(debits.size(), 22);
    EXPECT_EQ(debits[0].String, QStringLiteral("1,000.00"));
    EXPECT_EQ(debits[0].RectMm, QRectF(10, 50, 40, 10));
    EXPECT_EQ(debits[0].BandName, QStringLiteral("RLBand3"));
    EXPECT_EQ(debits[0].Record, 0);

    const QList<PlacedBand> last = doc.BandsOnPage(2);
    ASSERT_GE(last.size(), 4);
    EXPECT_EQ(last[last.size() - 3].Name, QStringLiteral("rbTotal"));
    EXPECT_EQ(last[last.size() - 2].Name, QStringLiteral("rbNet"));
    EXPECT_DOUBLE_EQ(last[last.size() - 3].RectMm.top(), 20.0 + 13 * 10.0);
}

// A band that does not fit in what is left above the footer moves whole to
// the next page, with that page's header; one that fits stays.
TEST(ReportLayout, ASummaryThatDoesNotFitMovesToTheNextPage)
{
    struct Case { int rows; double summaryHeight; int pages; int summaryPage; };
    // 22 rows fill page 1 to 270 (7 mm left): a 7 mm band fits, 8 mm does not.
    const Case cases[] = {{22, 7, 1, 0}, {22, 8, 2, 1}, {0, 8, 1, 0}};
    for (const Case& c : cases) {
        Ledger l(c.rows);
        l.summary2->Visible = false;
        l.summary1->HeightMm = c.summaryHeight;
        const LaidOutDocument doc = l.report.Prepare();
        ASSERT_EQ(doc.PageCount(), c.pages) << c.rows << " " << c.summaryHeight;
        EXPECT_EQ(textsOf(doc, "laTotal").size(), 1);
        EXPECT_EQ(doc.ItemsNamed("laTotal", c.summaryPage).size(), 1);
        EXPECT_EQ(doc.ItemsNamed("laHead", c.pages - 1).size(), 1);
        EXPECT_EQ(textsOf(doc, "lrLast"), QStringList(c.pages, QStringLiteral("من %1").arg(c.pages)));
    }
}

// Without a row source the detail band never prints; an empty source prints
// title and summary unless PrintEmpty is off.
TEST(ReportLayout, NoSourceAndEmptySource)
{
    Ledger none(0);
    none.report.Source = nullptr;
    LaidOutDocument doc = none.report.Prepare();
    ASSERT_EQ(doc.PageCount(), 1);
    EXPECT_TRUE(doc.TextsOnPage(0).contains(Title));
    EXPECT_TRUE(doc.TextsOnPage(0).contains(QStringLiteral("المجموع")));
    EXPECT_TRUE(allRecords(doc, "RLBand3").isEmpty());

    Ledger empty(0);
    empty.report.PrintEmpty = false;
    EXPECT_EQ(empty.report.Prepare().PageCount(), 0);
}

// A text that may stretch and needs more lines than its cell holds grows,
// with its band: what lies below moves down, frames reaching below it grow,
// the rest of its row stays; the next band follows the grown one.
TEST(ReportLayout, AStretchingTextGrowsItsBandAndWhatReachesBelowIt)
{
    Report report;
    TableRowSource rows{{QStringLiteral("Name")}};
    QString longName;
    for (int i = 0; i < 40; ++i)
        longName += QStringLiteral("كلمة ");
    rows.AddRow({QStringLiteral("قصير")});
    rows.AddRow({longName.trimmed()});
    rows.AddRow({QStringLiteral("قصير")});
    report.Source = &rows;
    ReportBand* detail = report.AddBand(BandKind::Detail, QStringLiteral("RLBand3"), 10);
    detail->AddItem(ItemKind::Frame, QStringLiteral("frame"), QRectF(0, 0, 190, 10));
    ReportItem* name = detail->AddField(QStringLiteral("dbName"), QRectF(100, 0, 90, 8), QStringLiteral("Name"));
    name->WordWrap = true;
    name->Stretch = true;
    ReportItem* fixed = detail->AddField(QStringLiteral("dbFixed"), QRectF(50, 0, 40, 8), QStringLiteral("Name"));
    fixed->WordWrap = true;   // wraps, but keeps its cell
    detail->AddLabel(QStringLiteral("laSide"), QRectF(0, 0, 40, 8), QStringLiteral("مدين"));
    detail->AddItem(ItemKind::Line, QStringLiteral("line"), QRectF(0, 9, 190, 0));

    const LaidOutDocument doc = report.Prepare();
    ASSERT_EQ(doc.PageCount(), 1);
    const QList<PlacedBand> bands = doc.BandsOnPage(0);
    ASSERT_EQ(bands.size(), 3);
    const double needed = TextHeightMm(longName.trimmed(), report.Font, 90);
    ASSERT_GT(needed, 8.0);
    const double grow = needed - 8;
    EXPECT_DOUBLE_EQ(bands[0].RectMm.height(), 10.0);
    EXPECT_NEAR(bands[1].RectMm.height(), 10.0 + grow, 1e-9);
    EXPECT_NEAR(bands[2].RectMm.top(), bands[1].RectMm.bottom(), 1e-9);

    const auto of = [&](const char* item, int record) {
        for (const Primitive& p : doc.ItemsNamed(QString::fromLatin1(item), 0))
            if (p.Record == record)
                return p;
        ADD_FAILURE() << item << " of " << record;
        return Primitive{};
    };
    const double top = bands[1].RectMm.top();
    EXPECT_NEAR(of("dbName", 1).RectMm.height(), needed, 1e-9);
    EXPECT_TRUE(of("dbName", 1).Alignment.testFlag(Qt::AlignTop));
    EXPECT_DOUBLE_EQ(of("dbFixed", 1).RectMm.height(), 8.0);
    EXPECT_DOUBLE_EQ(of("laSide", 1).RectMm.height(), 8.0);
    EXPECT_NEAR(of("line", 1).RectMm.top(), top + 9 + grow, 1e-9);
    EXPECT_NEAR(of("frame", 1).RectMm.height(), 10 + grow, 1e-9);
    EXPECT_DOUBLE_EQ(of("dbName", 0).RectMm.height(), 8.0);
    EXPECT_DOUBLE_EQ(of("frame", 2).RectMm.height(), 10.0);
}

// The totals go to a new page only when they do not fit: a page footer that
// prints nothing (a logo never chosen) keeps no space from them.
TEST(ReportLayout, AnEmptyFooterLeavesItsSpaceToTheTotals)
{
    for (const bool withLogo : {false, true}) {
        SCOPED_TRACE(withLogo);
        Report report;
        TableRowSource rows{{QStringLiteral("Name")}};
        for (int i = 0; i < 26; ++i)
            rows.AddRow({QStringLiteral("سطر %1").arg(i)});
        report.Source = &rows;
        report.AddBand(BandKind::Detail, QStringLiteral("RLBand3"), 10)
            ->AddField(QStringLiteral("dbName"), QRectF(100, 0, 90, 10), QStringLiteral("Name"));
        report.AddBand(BandKind::Summary, QStringLiteral("rbTotal"), 10)
            ->AddLabel(QStringLiteral("laTotal"), QRectF(0, 0, 190, 10), QStringLiteral("المجموع"));
        ReportItem* logo = report.AddBand(BandKind::PageFooter, QStringLiteral("RLBand6"), 14)
                               ->AddItem(ItemKind::Image, QStringLiteral("imLogo"), QRectF(0, 1, 40, 12));
        if (withLogo) {
            QImage picture(40, 12, QImage::Format_ARGB32);
            picture.fill(Qt::red);
            logo->Image = picture;
        }
        // 26 rows end at 270 mm of a body that ends at 287: the totals fit
        // below them unless a printed footer takes its 14 mm.
        const LaidOutDocument doc = report.Prepare();
        EXPECT_EQ(doc.PageCount(), withLogo ? 2 : 1);
        EXPECT_EQ(doc.ItemsNamed(QStringLiteral("laTotal"), doc.PageCount() - 1).size(), 1);
        EXPECT_EQ(doc.ItemsNamed(QStringLiteral("imLogo")).size(), withLogo ? doc.PageCount() : 0);
    }
}
