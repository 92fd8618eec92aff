// The pages of a laid-out document are kept compactly and given back exactly
// as they were laid out: every field of every primitive, to the last bit of
// its place, with the texts null, empty or long, and the page numbers filled
// in once the pages are counted.

#include "Report.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cstring>

using namespace rpt;

namespace {

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof(double)) == 0;
}

void expectSame(const Primitive& a, const Primitive& b, const std::string& where)
{
    EXPECT_EQ(a.Kind, b.Kind) << where;
    EXPECT_TRUE(sameBits(a.RectMm.x(), b.RectMm.x()) && sameBits(a.RectMm.y(), b.RectMm.y())
                && sameBits(a.RectMm.width(), b.RectMm.width()) && sameBits(a.RectMm.height(), b.RectMm.height()))
        << where;
    EXPECT_EQ(a.String, b.String) << where;
    EXPECT_EQ(a.String.isNull(), b.String.isNull()) << where;
    EXPECT_EQ(a.Font, b.Font) << where;
    EXPECT_EQ(a.Font.resolveMask(), b.Font.resolveMask()) << where;
    EXPECT_EQ(a.Color, b.Color) << where;
    EXPECT_EQ(a.BackColor, b.BackColor) << where;
    EXPECT_EQ(a.Alignment, b.Alignment) << where;
    EXPECT_EQ(a.RightToLeft, b.RightToLeft) << where;
    EXPECT_EQ(a.WordWrap, b.WordWrap) << where;
    EXPECT_EQ(a.LineStyle, b.LineStyle) << where;
    EXPECT_TRUE(sameBits(a.LineWidthMm, b.LineWidthMm)) << where;
    EXPECT_EQ(a.Picture, b.Picture) << where;
    EXPECT_EQ(a.BandName, b.BandName) << where;
    EXPECT_EQ(a.ItemName, b.ItemName) << where;
    EXPECT_EQ(a.Record, b.Record) << where;
}

void expectSame(const LaidOutPage& a, const LaidOutPage& b, int page)
{
    ASSERT_EQ(a.Bands.size(), b.Bands.size()) << "page " << page;
    for (int i = 0; i < a.Bands.size(); ++i) {
        EXPECT_EQ(a.Bands[i].Name, b.Bands[i].Name);
        EXPECT_EQ(a.Bands[i].Kind, b.Bands[i].Kind);
        EXPECT_EQ(a.Bands[i].Record, b.Bands[i].Record);
        const QRectF& r = a.Bands[i].RectMm;
        const QRectF& q = b.Bands[i].RectMm;
        EXPECT_TRUE(sameBits(r.x(), q.x()) && sameBits(r.y(), q.y()) && sameBits(r.width(), q.width())
                    && sameBits(r.height(), q.height()));
    }
    ASSERT_EQ(a.Items.size(), b.Items.size()) << "page " << page;
    for (int i = 0; i < a.Items.size(); ++i)
        expectSame(a.Items[i], b.Items[i], "page " + std::to_string(page) + " item " + std::to_string(i));
}

QImage picture(QColor colour)
{
    QImage image(12, 8, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// Pages of every kind of primitive: texts null, empty, Arabic and long;
// fonts that differ only in what was set on them; colours invalid and
// transparent; the same picture on every page and one of its own; places
// that are no round numbers.
QList<LaidOutPage> variedPages()
{
    const QImage logo = picture(Qt::red);
    QList<LaidOutPage> pages;
    for (int n = 0; n < 3; ++n) {
        LaidOutPage page;
        page.Bands.append(PlacedBand{QStringLiteral("RLBand1"), BandKind::Title, QRectF(10, 10 + n, 190, 20), -1});
        page.Bands.append(PlacedBand{QStringLiteral("RLBand3"), BandKind::Detail, QRectF(10, 30.1 + 0.2, 190, 7), n});
        for (int row = 0; row < 30; ++row) {
            Primitive text;
            text.Kind = Primitive::Text;
            text.RectMm = QRectF(10 + (row % 3) * 0.1, 30.1 + row * (0.1 + 0.2), 40.7, 6);
            text.String = row % 5 == 0 ? QString() : row % 5 == 1 ? QStringLiteral("") : QStringLiteral("سطر %1").arg(row);
            if (row % 7 == 0)
                text.String = QString(600, QChar(0x0628));
            text.Font.setPointSizeF(row % 2 ? 9 : 10);
            if (row % 4 == 0)
                text.Font.setBold(false);   // as it was, but set
            text.Color = row % 3 ? QColor(Qt::black) : QColor(10, 20, 30, 40);
            text.BackColor = row % 6 == 0 ? QColor(Qt::transparent) : QColor();
            text.Alignment = row % 2 ? Qt::AlignLeft | Qt::AlignTop : Qt::AlignCenter;
            text.RightToLeft = row % 3 != 0;
            text.WordWrap = row % 4 == 1;
            text.ItemName = QStringLiteral("item%1").arg(row % 4);
            text.BandName = QStringLiteral("RLBand3");
            text.Record = row - 1;
            page.Items.append(text);

            Primitive line;
            line.Kind = row % 2 ? Primitive::Line : Primitive::Rect;
            line.RectMm = QRectF(0.3 * row, 1.0 / 3.0 + row, 190 - 0.1 * row, 0);
            line.LineStyle = row % 2 ? Qt::DotLine : Qt::NoPen;
            line.LineWidthMm = 0.1 * row;
            line.BandName = QStringLiteral("RLBand3");
            page.Items.append(line);
        }
        Primitive image;
        image.Kind = Primitive::Image;
        image.RectMm = QRectF(5, 270, 30, 20);
        image.Picture = logo;
        image.ItemName = QStringLiteral("imLogo");
        page.Items.append(image);
        image.Picture = picture(QColor(0, 0, 255 - n));
        page.Items.append(image);
        pages.append(page);
    }
    return pages;
}

} // namespace

TEST(ReportPages, KeptPagesComeBackExactlyAsTheyWereGiven)
{
    const QList<LaidOutPage> pages = variedPages();
    LaidOutDocument doc;
    for (const LaidOutPage& p : pages)
        doc.Pages.append(p);
    ASSERT_EQ(doc.PageCount(), 3);
    for (int i = 0; i < 3; ++i)
        expectSame(pages[i], doc.Pages[i], i);
    int seen = 0;
    for (const LaidOutPage& p : doc.Pages) {
        expectSame(pages[seen], p, seen);
        ++seen;
    }
    EXPECT_EQ(seen, 3);

    // A copy is a document of its own: what is done to one leaves the other.
    LaidOutDocument copy = doc;
    // (Item 4 is the text of row 2, item 2 the empty one of row 1.)
    copy.Pages.appendToText(0, 4, QStringLiteral(" 7"));
    copy.Pages.appendToText(0, 2, QStringLiteral("8"));
    EXPECT_EQ(copy.Pages[0].Items[4].String, QStringLiteral("سطر 2 7"));
    EXPECT_EQ(copy.Pages[0].Items[2].String, QStringLiteral("8"));
    EXPECT_EQ(doc.Pages[0].Items[4].String, QStringLiteral("سطر 2"));
    EXPECT_EQ(doc.Pages[0].Items[2].String, QString(QLatin1String("")));
    expectSame(pages[0].Items[6], copy.Pages[0].Items[6], "after the texts changed");
    expectSame(pages[2], copy.Pages.takeLast(), 2);
    EXPECT_EQ(copy.PageCount(), 2);
    EXPECT_EQ(doc.PageCount(), 3);
    copy.Pages.clear();
    EXPECT_TRUE(copy.Pages.isEmpty());
    expectSame(pages[1], doc.Pages[1], 1);
}

// A laid-out report gives its pages back as the layout made them, one by
// one to a sink: the same texts, places and page numbers ("x of y" filled in
// once the last page is known).
TEST(ReportPages, ALaidOutReportKeepsThePagesItHandsOver)
{
    Report report;
    TableRowSource rows{{QStringLiteral("Details")}};
    for (int i = 0; i < 90; ++i)
        rows.AddRow({QStringLiteral("دفعة رقم %1").arg(i + 1)});
    report.Source = &rows;
    ReportBand* detail = report.AddBand(BandKind::Detail, QStringLiteral("RLBand3"), 7.3);
    detail->AddField(QStringLiteral("dbDetails"), QRectF(20, 0.1, 150.7, 7), QStringLiteral("Details"));
    detail->Color = QColor(250, 250, 240);
    ReportBand* footer = report.AddBand(BandKind::PageFooter, QStringLiteral("RLBand6"), 8);
    footer->AddItem(ItemKind::SystemField, QStringLiteral("lrPage"), QRectF(150, 0, 30, 8))->Text = QStringLiteral("صفحة ");
    ReportItem* last = footer->AddItem(ItemKind::SystemField, QStringLiteral("lrLast"), QRectF(100, 0, 30, 8));
    last->Text = QStringLiteral("من ");
    last->System = SystemValue::LastPageNumber;

    const LaidOutDocument kept = report.Prepare();
    ASSERT_GT(kept.PageCount(), 2);
    const int total = kept.PageCount();
    int handed = 0;
    report.Prepare(
        [&](const LaidOutDocument&, const LaidOutPage& Page, int Index) {
            expectSame(Page, kept.Pages[Index], Index);
            ++handed;
            return true;
        },
        total);
    EXPECT_EQ(handed, total);
    EXPECT_EQ(kept.ItemsNamed(QStringLiteral("lrPage"), total - 1).value(0).String,
              QStringLiteral("صفحة %1").arg(total));
    EXPECT_EQ(kept.ItemsNamed(QStringLiteral("lrLast"), 0).value(0).String, QStringLiteral("من %1").arg(total));
}
