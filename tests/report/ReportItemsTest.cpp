#include "Report.h"
#include "ReportRenderer.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using namespace rpt;

TEST(ReportFormat, FormatByMask)
{
    struct Case { QVariant value; const char* mask; const char* out; };
    const Case cases[] = {
        {1500.0, ",0.00", "1,500.00"},
        {1500.0, ",0.0", "1,500.0"},
        {1234567.891, "#,##0.00", "1,234,567.89"},
        {-1234567.891, ",0.00", "-1,234,567.89"},
        {0.125, "0.00", "0.13"},
        {999.999, ",0.00", "1,000.00"},
        {-0.001, ",0.00", "0.00"},
        {1500.6, "0", "1501"},
        {12, ",0.00", "12.00"},
        {qint64(1234567890123), ",0", "1,234,567,890,123"},
        {0.5, "#.##", ".5"},
        {2.5, "0.0#", "2.5"},
        {2.567, "0.0#", "2.57"},
        {100.0, "", "100"},
        {QVariant(), ",0.00", ""},
        {QStringLiteral("نص"), ",0.00", "نص"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Report::FormatByMask(c.value, QString::fromUtf8(c.mask)).toStdString(), std::string(c.out))
            << c.value.toString().toStdString() << " " << c.mask;
}

// Each sizing rule for a 96 x 48 pixel picture (25.4 x 12.7 mm at 96 dpi).
TEST(ReportItems, ImageSizingRules)
{
    QImage picture(96, 48, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    struct Case { ImageSizing sizing; QRectF box; QRectF drawn; QSize pixels; };
    const Case cases[] = {
        {ImageSizing::Stretch, QRectF(0, 0, 60, 60), QRectF(0, 0, 60, 60), QSize(96, 48)},
        {ImageSizing::Scale, QRectF(0, 0, 50.8, 50.8), QRectF(0, 12.7, 50.8, 25.4), QSize(96, 48)},
        {ImageSizing::Scale, QRectF(0, 0, 12.7, 50.8), QRectF(0, 22.225, 12.7, 6.35), QSize(96, 48)},
        {ImageSizing::ScaleDownOnly, QRectF(0, 0, 50.8, 50.8), QRectF(12.7, 19.05, 25.4, 12.7), QSize(96, 48)},
        {ImageSizing::ScaleDownOnly, QRectF(0, 0, 12.7, 50.8), QRectF(0, 22.225, 12.7, 6.35), QSize(96, 48)},
        {ImageSizing::Center, QRectF(0, 0, 50.8, 50.8), QRectF(12.7, 19.05, 25.4, 12.7), QSize(96, 48)},
        // Centred at natural size and clipped to the box: the middle half.
        {ImageSizing::Center, QRectF(0, 0, 12.7, 50.8), QRectF(0, 19.05, 12.7, 12.7), QSize(48, 48)},
    };
    for (const Case& c : cases) {
        Report report;
        ReportBand* band = report.AddBand(BandKind::Title, QStringLiteral("band"), 60);
        ReportItem* image = band->AddItem(ItemKind::Image, QStringLiteral("imLogo"), c.box);
        image->Image = picture;
        image->Sizing = c.sizing;
        const LaidOutDocument doc = report.Prepare();
        const QList<Primitive> placed = doc.ItemsNamed(QStringLiteral("imLogo"));
        ASSERT_EQ(placed.size(), 1);
        const QRectF expected = c.drawn.translated(10, 10);   // band at the page's margins
        const QRectF r = placed[0].RectMm;
        EXPECT_NEAR(r.left(), expected.left(), 1e-6) << int(c.sizing);
        EXPECT_NEAR(r.top(), expected.top(), 1e-6) << int(c.sizing);
        EXPECT_NEAR(r.width(), expected.width(), 1e-6) << int(c.sizing);
        EXPECT_NEAR(r.height(), expected.height(), 1e-6) << int(c.sizing);
        EXPECT_EQ(placed[0].Picture.size(), c.pixels) << int(c.sizing);
        EXPECT_EQ(placed[0].Kind, Primitive::Image);
    }
}

// Texts keep their direction and exact characters in the layout, and the
// painter puts right-aligned Arabic against the right edge of its box and a
// left-aligned amount against the left edge.
TEST(ReportItems, RightToLeftLabelKeepsItsTextAndIsPaintedAtTheRightEdge)
{
    Report report;
    report.Page = PageSetup::Custom(100, 40, QPageLayout::Portrait);
    report.Page.MarginsMm = QMarginsF(0, 0, 0, 0);
    ReportBand* band = report.AddBand(BandKind::Title, QStringLiteral("RLBand1"), 40);
    const QString arabic = QStringLiteral("الرصيد اﻹفتتاحي (700) 2020/03/31");
    ReportItem* label = band->AddLabel(QStringLiteral("laOpenTitle"), QRectF(0, 0, 100, 20), arabic);
    label->Font.setPointSize(16);
    ReportItem* amount = band->AddLabel(QStringLiteral("laOpen"), QRectF(0, 20, 100, 20), QStringLiteral("1,500.00"));
    amount->Alignment = Qt::AlignLeft | Qt::AlignVCenter;
    amount->Font.setPointSize(16);
    const LaidOutDocument doc = report.Prepare();

    const QList<Primitive> labels = doc.ItemsNamed(QStringLiteral("laOpenTitle"));
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0].String, arabic);
    EXPECT_TRUE(labels[0].RightToLeft);
    EXPECT_EQ(labels[0].Alignment, Qt::AlignRight | Qt::AlignVCenter);

    // 4 pixels a millimetre.
    QImage image(400, 160, QImage::Format_ARGB32);
    image.setDotsPerMeterX(4000);
    image.setDotsPerMeterY(4000);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        PaintPage(doc, 0, painter, QRectF(0, 0, 400, 160));
    }
    auto inkColumns = [&](int top, int bottom) {
        int first = -1, last = -1;
        for (int x = 0; x < image.width(); ++x)
            for (int y = top; y < bottom; ++y)
                if (qGray(image.pixel(x, y)) < 128) {
                    if (first < 0)
                        first = x;
                    last = x;
                    break;
                }
        return std::make_pair(first, last);
    };
    const auto [labelFirst, labelLast] = inkColumns(0, 80);
    const auto [amountFirst, amountLast] = inkColumns(80, 160);
    ASSERT_GE(labelFirst, 0);
    ASSERT_GE(amountFirst, 0);
    EXPECT_GE(labelLast, 390);      // right-aligned Arabic ends at the right edge
    EXPECT_GT(labelFirst, 40);      // and does not fill the box
    EXPECT_LE(amountFirst, 10);     // the amount starts at the left edge
    EXPECT_LT(amountLast, 300);
}

// A text in a cell lower than its font's line (9 points of the Arabic
// report font take 6.7 mm; a statement line is 6 mm) is painted where the
// same text stands in a cell tall enough, for each vertical alignment; a
// text wider than its cell is still cut at the cell's sides.
TEST(ReportItems, ATextInALowCellStandsWhereItWouldAndIsCutOnlyAtItsSides)
{
    // 10 pixels a millimetre; the ink's rectangle of one item on a page.
    const auto ink = [](const QRectF& Cell, Qt::Alignment Alignment, const QString& Text) {
        Report report;
        report.Page = PageSetup::Custom(60, 40, QPageLayout::Portrait);
        report.Page.MarginsMm = QMarginsF(0, 0, 0, 0);
        ReportItem* item = report.AddBand(BandKind::Title, QStringLiteral("band"), 40)
                               ->AddLabel(QStringLiteral("laText"), Cell, Text);
        item->Font.setPointSizeF(9);
        item->Alignment = Qt::AlignHCenter | Alignment;
        QImage image(600, 400, QImage::Format_ARGB32);
        image.setDotsPerMeterX(10000);
        image.setDotsPerMeterY(10000);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            PaintPage(report.Prepare(), 0, painter, QRectF(0, 0, 600, 400));
        }
        QRect found;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 160)
                    found |= QRect(x, y, 1, 1);
        return found;
    };
    const QString text = QStringLiteral("دفعة رقم 1,500.00");
    struct Case { Qt::Alignment alignment; QRectF low; QRectF tall; };
    const Case cases[] = {
        {Qt::AlignVCenter, QRectF(5, 17, 50, 6), QRectF(5, 10, 50, 20)},
        {Qt::AlignTop, QRectF(5, 10, 50, 6), QRectF(5, 10, 50, 20)},
        {Qt::AlignBottom, QRectF(5, 24, 50, 6), QRectF(5, 10, 50, 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.alignment));
        const QRect low = ink(c.low, c.alignment, text);
        ASSERT_FALSE(low.isEmpty());
        EXPECT_EQ(low, ink(c.tall, c.alignment, text));
    }

    const QRect cut = ink(QRectF(20, 17, 20, 6), Qt::AlignVCenter, text + text);
    ASSERT_FALSE(cut.isEmpty());
    EXPECT_GE(cut.left(), 200);
    EXPECT_LE(cut.right(), 400);
}

// A one-line text wider than its item, or filling it to its sides, prints
// smaller until it stands whole and centred with room on either side, down
// to the smallest size; figures are fitted so unasked. A text with room to
// spare, a wrapped one and words whose item keeps their size stay as they
// are.
TEST(ReportItems, AOneLineTextTooWideForItsItemPrintsSmallerInsteadOfCut)
{
    const QString amount = QStringLiteral("70,368,744,177,663.99");
    QFont nine;
    nine.setPointSizeF(9);
    const double filled = TextWidthMm(amount, nine) + 0.2;
    struct Case
    {
        const char* name;
        QString text;
        double width;
        bool shrink;
        bool wrap;
        bool smaller;
    };
    const Case cases[] = {
        {"amount in a narrow column", amount, 28, true, false, true},
        {"amount in a wide column", amount, 80, true, false, false},
        {"amount filling its column to the sides", amount, filled, false, false, true},
        {"arabic words in a narrow column", QStringLiteral("المجموع الكلي للحسابات المدينة"), 20, true, false, true},
        {"figures, fitted unasked", amount, 28, false, false, true},
        {"words, kept size unasked", QStringLiteral("المجموع الكلي للحسابات المدينة"), 20, false, false, false},
        {"wrapped", amount, 28, true, true, false},
        {"too long at any size", amount + amount + amount, 10, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Report report;
        report.Page = PageSetup::Custom(100, 40, QPageLayout::Portrait);
        ReportItem* item = report.AddBand(BandKind::Title, QStringLiteral("band"), 20)
                               ->AddLabel(QStringLiteral("laText"), QRectF(0, 0, c.width, 6), c.text);
        item->Font.setPointSizeF(9);
        item->ShrinkToFit = c.shrink;
        item->WordWrap = c.wrap;
        const LaidOutDocument doc = report.Prepare();
        const QList<Primitive> placed = doc.ItemsNamed(QStringLiteral("laText"));
        ASSERT_EQ(placed.size(), 1);
        EXPECT_EQ(placed[0].String, c.text);
        if (!c.smaller) {
            EXPECT_EQ(placed[0].Font.pointSizeF(), 9);
            continue;
        }
        EXPECT_LT(placed[0].Font.pointSizeF(), 9);
        EXPECT_GE(placed[0].Font.pointSizeF(), MinShrunkPoints);
        // Whole with room to spare on either side, centred.
        const double room = c.width - TextGapMm;
        if (placed[0].Font.pointSizeF() > MinShrunkPoints) {
            EXPECT_LE(TextWidthMm(c.text, placed[0].Font), room);
        } else {
            EXPECT_GT(TextWidthMm(c.text, placed[0].Font), room);
        }
        EXPECT_EQ(placed[0].Alignment & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        // Half a point larger would not have stood whole.
        QFont larger = placed[0].Font;
        larger.setPointSizeF(larger.pointSizeF() + 0.5);
        EXPECT_GT(TextWidthMm(c.text, larger), room);
        EXPECT_FALSE(FitsOnOneLine(c.text, larger, room));
    }
}

// Whether a text fits is answered as its measure answers it, for figures,
// figures with a side word and words alone, just under and just over their
// width, the second time (from what the first one learnt) as the first.
TEST(ReportItems, WhetherATextFitsIsWhatItsMeasureSays)
{
    QFont font(QStringLiteral("Noto Sans Arabic"));
    font.setPointSizeF(9);
    const QString texts[] = {QStringLiteral("70,368,744,177,663.99"), QStringLiteral("1,250.50 مدين"),
                             QStringLiteral("2024-01-31 10:05"), QStringLiteral("المجموع"),
                             QStringLiteral("دفعة رقم 15 من 20"), QStringLiteral("5")};
    for (int round = 0; round < 2; ++round)
        for (const QString& text : texts) {
            SCOPED_TRACE(text.toStdString());
            const double exact = TextWidthMm(text, font);
            for (const double width : {exact - 0.05, exact + 0.05, exact * 2, exact / 2}) {
                SCOPED_TRACE(width);
                EXPECT_EQ(FitsOnOneLine(text, font, width), exact <= width);
            }
        }
}

// Landscape custom paper turns the page; a roll is one page as long as its
// content.
TEST(ReportItems, PageSizes)
{
    EXPECT_EQ(PageSetup::A4Portrait().PageSizeMm(), QSizeF(210, 297));
    EXPECT_EQ(PageSetup::A4Landscape().PageSizeMm(), QSizeF(297, 210));
    const PageSetup custom = PageSetup::Custom(210, 290, QPageLayout::Landscape);
    EXPECT_EQ(custom.PageSizeMm(), QSizeF(290, 210));
    EXPECT_EQ(custom.PrintableRectMm(), QRectF(10, 10, 270, 190));
    const QPageLayout layout = custom.ToPageLayout();
    EXPECT_EQ(layout.orientation(), QPageLayout::Landscape);
    EXPECT_NEAR(layout.fullRect(QPageLayout::Millimeter).width(), 290, 0.01);
    EXPECT_NEAR(layout.fullRect(QPageLayout::Millimeter).height(), 210, 0.01);

    Report roll;
    roll.Page = PageSetup::RollOf(80);
    TableRowSource rows({QStringLiteral("N")});
    for (int i = 0; i < 100; ++i)
        rows.AddRow({i});
    roll.Source = &rows;
    roll.AddBand(BandKind::Title, QStringLiteral("title"), 20);
    ReportBand* detail = roll.AddBand(BandKind::Detail, QStringLiteral("detail"), 5);
    detail->AddField(QStringLiteral("dbN"), QRectF(0, 0, 74, 5), QStringLiteral("N"));
    roll.AddBand(BandKind::PageFooter, QStringLiteral("footer"), 10);
    const LaidOutDocument doc = roll.Prepare();
    ASSERT_EQ(doc.PageCount(), 1);
    EXPECT_EQ(doc.ItemsNamed(QStringLiteral("dbN")).size(), 100);
    EXPECT_DOUBLE_EQ(doc.Page.PageSizeMm().width(), 80.0);
    EXPECT_DOUBLE_EQ(doc.Page.PageSizeMm().height(), 3 + 20 + 500 + 10 + 3);
    EXPECT_DOUBLE_EQ(doc.BandsOnPage(0).last().RectMm.top(), 3 + 20 + 500);
}
