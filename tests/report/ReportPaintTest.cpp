#include "Report.h"
#include "ReportRenderer.h"

#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextOption>
#include <gtest/gtest.h>

using namespace rpt;

namespace {

constexpr double Dpi = 254;   // ten dots a millimetre: the page is a whole number of dots
constexpr QChar LRI(0x2066);
constexpr QChar PDI(0x2069);

struct TextCase
{
    QString String;     // as the report gives it
    QString Drawn;      // as Qt must be given it (digit runs isolated inside Arabic)
    QRectF RectMm;
    Qt::Alignment Alignment;
    bool WordWrap;
    int PointSize;
};

QImage blankPage(const QSizeF& pageMm)
{
    QImage image(qRound(pageMm.width() * Dpi / 25.4), qRound(pageMm.height() * Dpi / 25.4),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDotsPerMeterX(qRound(Dpi / 0.0254));
    image.setDotsPerMeterY(qRound(Dpi / 0.0254));
    image.fill(Qt::white);
    return image;
}

// What QPainter::drawText paints for each text, the cell grown to the
// font's line on the side the alignment leaves free.
QImage drawnByQt(const QList<TextCase>& cases, const QSizeF& pageMm)
{
    QImage image = blankPage(pageMm);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const double unit = Dpi / 25.4;
    painter.setClipRect(QRectF(0, 0, pageMm.width() * unit, pageMm.height() * unit));
    for (const TextCase& c : cases) {
        QFont font = Primitive().Font;
        font.setPointSize(c.PointSize);
        painter.setFont(font);
        painter.setPen(Qt::black);
        QRectF cell(c.RectMm.left() * unit, c.RectMm.top() * unit, c.RectMm.width() * unit, c.RectMm.height() * unit);
        const double missing = QFontMetricsF(painter.font(), painter.device()).height() + 1 - cell.height();
        if (missing > 0) {
            if (c.Alignment & Qt::AlignBottom)
                cell.adjust(0, -missing, 0, 0);
            else if (c.Alignment & Qt::AlignVCenter)
                cell.adjust(0, -missing / 2, 0, missing / 2);
            else
                cell.adjust(0, 0, 0, missing);
        }
        bool rtl = false;
        for (QChar ch : c.Drawn)
            rtl = rtl || ch.direction() == QChar::DirAL || ch.direction() == QChar::DirR;
        QTextOption option(c.Alignment | Qt::AlignAbsolute);
        option.setTextDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
        option.setWrapMode(c.WordWrap ? QTextOption::WordWrap : QTextOption::NoWrap);
        painter.drawText(cell, c.Drawn, option);
    }
    return image;
}

QImage paintedByRenderer(const QList<TextCase>& cases, const QSizeF& pageMm)
{
    LaidOutDocument doc;
    doc.Page = PageSetup::Custom(pageMm.width(), pageMm.height(), QPageLayout::Portrait);
    LaidOutPage page;
    for (const TextCase& c : cases) {
        Primitive p;
        p.Kind = Primitive::Text;
        p.String = c.String;
        p.RectMm = c.RectMm;
        p.Alignment = c.Alignment;
        p.WordWrap = c.WordWrap;
        p.Font.setPointSize(c.PointSize);
        page.Items.append(p);
    }
    doc.Pages.append(page);
    QImage image = blankPage(pageMm);
    QPainter painter(&image);
    PaintPage(doc, 0, painter, QRectF(QPointF(0, 0), image.size()));
    return image;
}

int differingPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return -1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

} // namespace

// The painter lays a one-line text out once and paints it again wherever it
// recurs; each text must still come out exactly where, and as far, as
// QPainter::drawText would paint it: every alignment, both directions,
// wrapped and not, texts wider than their cell (cut at its sides), a wrapped
// text that takes two lines, and the same texts many times over.
TEST(ReportPaint, TextsComeOutPixelForPixelAsQtDrawsThem)
{
    const QString arabic = QStringLiteral("قيد رقم");
    const QList<std::pair<QString, QString>> strings = {
        {QStringLiteral("0.00"), QStringLiteral("0.00")},
        {QStringLiteral("1,365.00"), QStringLiteral("1,365.00")},
        {QStringLiteral("2021-01-02 01:45"), QStringLiteral("2021-01-02 01:45")},
        {QStringLiteral("الرصيد"), QStringLiteral("الرصيد")},
        {arabic + QStringLiteral(" 50072"), arabic + QStringLiteral(" ") + LRI + QStringLiteral("50072") + PDI},
        {QStringLiteral("admin"), QStringLiteral("admin")},
    };
    const QList<Qt::Alignment> alignments = {
        Qt::AlignRight | Qt::AlignVCenter, Qt::AlignLeft | Qt::AlignTop, Qt::AlignHCenter | Qt::AlignBottom,
        Qt::AlignRight | Qt::AlignBottom,  Qt::AlignLeft | Qt::AlignVCenter,
    };
    QList<TextCase> cases;
    double y = 2;
    for (int round = 0; round < 2; ++round)   // the second round is painted from what the first laid out
        for (const Qt::Alignment alignment : alignments) {
            double x = 2;
            for (const auto& [string, drawn] : strings) {
                // 6 mm cells are lower than a 9-point line; 10 mm cells are not.
                cases.append({string, drawn, QRectF(x, y, 30, round == 0 ? 6 : 10), alignment, false, 9});
                cases.append({string, drawn, QRectF(x, y + 11, 30, 6), alignment, true, 9});
                x += 32;
            }
            y += 19;
        }
    // Wider than the cell: cut at the cell's sides.
    cases.append({QStringLiteral("123,456,789,012.00"), QStringLiteral("123,456,789,012.00"), QRectF(2, y, 8, 6),
                  Qt::AlignRight | Qt::AlignVCenter, false, 9});
    cases.append({QStringLiteral("التفاصيل الطويلة"), QStringLiteral("التفاصيل الطويلة"), QRectF(20, y, 8, 6),
                  Qt::AlignLeft | Qt::AlignVCenter, false, 12});
    // Wrapped to two lines in a cell of one.
    cases.append({QStringLiteral("دفعة من حساب الصندوق الرئيسي"), QStringLiteral("دفعة من حساب الصندوق الرئيسي"),
                  QRectF(40, y, 20, 6), Qt::AlignRight | Qt::AlignTop, true, 9});
    // Spaces at its end and a larger font.
    cases.append({QStringLiteral("مدين  "), QStringLiteral("مدين  "), QRectF(70, y, 30, 8), Qt::AlignRight | Qt::AlignVCenter,
                  false, 14});
    cases.append({QStringLiteral("0.00"), QStringLiteral("0.00"), QRectF(110, y, 30, 8), Qt::AlignHCenter | Qt::AlignVCenter,
                  false, 14});

    const QSizeF pageMm(200, y + 12);
    const QImage expected = drawnByQt(cases, pageMm);
    const QImage painted = paintedByRenderer(cases, pageMm);
    ASSERT_FALSE(expected.isNull());
    EXPECT_EQ(differingPixels(expected, painted), 0);
    // The comparison sees the texts: the page is not blank.
    EXPECT_GT(differingPixels(expected, blankPage(pageMm)), 10000);
}

namespace {

// A PDF file's bytes without its creation date (the one part that changes
// from one writing to the next).
QByteArray pdfWithoutDate(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = f.readAll();
    const qsizetype at = bytes.indexOf("/CreationDate");
    if (at >= 0)
        bytes.remove(at, bytes.indexOf('\n', at) - at);
    return bytes;
}

} // namespace

// A long document's texts are shaped by a second thread ahead of the
// painter; the file must come out byte for byte as the painter alone writes
// it: the same glyphs in the same order at the same places, in the same
// fonts (Arabic and Latin, two sizes, bold), the same clips. Each page has
// numbers of its own and texts every page repeats.
TEST(ReportPaint, ShapingAheadWritesTheSamePdf)
{
    LaidOutDocument doc;
    doc.Title = QStringLiteral("كشف حساب");
    doc.Page = PageSetup::Custom(210, 297, QPageLayout::Portrait);
    const QList<Qt::Alignment> alignments = {Qt::AlignRight | Qt::AlignVCenter, Qt::AlignLeft | Qt::AlignTop,
                                             Qt::AlignHCenter | Qt::AlignBottom};
    for (int pageNo = 0; pageNo < 7; ++pageNo) {
        LaidOutPage page;
        for (int row = 0; row < 40; ++row) {
            const int n = pageNo * 40 + row;
            const QStringList texts = {
                QStringLiteral("قيد رقم %1").arg(n + 50000),
                QString::number(1234.5 * n, 'f', 2),
                QStringLiteral("2021-01-%1 01:45").arg(row % 28 + 1, 2, 10, QLatin1Char('0')),
                QStringLiteral("الصندوق"),
                QStringLiteral("admin"),
                n % 3 ? QStringLiteral("0.00") : QStringLiteral("دفعة من حساب الصندوق الرئيسي إلى البنك"),
            };
            for (int col = 0; col < texts.size(); ++col) {
                Primitive p;
                p.Kind = Primitive::Text;
                p.String = texts[col];
                p.RectMm = QRectF(5 + col * 33, 5 + row * 7, col == 5 ? 20 : 32, 6);
                p.Alignment = alignments[(row + col) % alignments.size()];
                p.WordWrap = col == 5 || col == 0;
                p.Font.setPointSize(col == 1 ? 11 : 9);
                p.Font.setBold(col == 3);
                page.Items.append(p);
            }
            Primitive rule;
            rule.Kind = Primitive::Line;
            rule.RectMm = QRectF(5, 11.5 + row * 7, 200, 0);
            page.Items.append(rule);
        }
        doc.Pages.append(page);
    }

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString alone = dir.filePath(QStringLiteral("alone.pdf"));
    const QString ahead = dir.filePath(QStringLiteral("ahead.pdf"));
    QString error;
    SetShapingAheadForTest(false);
    const bool aloneWritten = WritePdf(doc, alone, &error);
    SetShapingAheadForTest(true);
    ASSERT_TRUE(aloneWritten) << error.toStdString();
    ASSERT_TRUE(WritePdf(doc, ahead, &error)) << error.toStdString();
    // Nearly every text came from the other thread (not those that wrap to
    // two lines, nor the first of each font, laid out by the painter too).
    EXPECT_GT(TextsDrawnAheadForTest(), 7 * 40 * 6 * 8 / 10);
    const QByteArray expected = pdfWithoutDate(alone);
    ASSERT_GT(expected.size(), 10000);
    EXPECT_TRUE(pdfWithoutDate(ahead) == expected);
}

// The pages a document keeps are written exactly as the pages the layout
// made: a report written from its kept document (its pages made whole again,
// their texts shaped ahead) and written while it is laid out (each page
// painted as it is made, never kept) give the same file byte for byte, the
// creation date aside.
TEST(ReportPaint, AKeptDocumentIsWrittenAsThePagesItWasGiven)
{
    Report report;
    report.Title = QStringLiteral("كشف حساب");
    TableRowSource rows{{QStringLiteral("Details"), QStringLiteral("Debit")}};
    for (int i = 0; i < 150; ++i)
        rows.AddRow({i % 9 ? QStringLiteral("دفعة رقم %1 من حساب الصندوق").arg(i + 1) : QString(),
                     1500.0 + i * 1000.25});
    report.Source = &rows;
    QImage logo(40, 20, QImage::Format_ARGB32);
    logo.fill(QColor(20, 90, 160));
    ReportBand* title = report.AddBand(BandKind::Title, QStringLiteral("RLBand1"), 20);
    title->AddLabel(QStringLiteral("rlTitle"), QRectF(0, 0, 150, 15), QStringLiteral("تقرير اليومية"));
    ReportItem* image = title->AddItem(ItemKind::Image, QStringLiteral("imLogo"), QRectF(155, 0, 30, 15));
    image->Image = logo;
    ReportBand* header = report.AddBand(BandKind::ColumnHeader, QStringLiteral("RLBand2"), 8);
    header->Color = QColor(217, 207, 207);
    header->AddLabel(QStringLiteral("laDetails"), QRectF(60, 0, 130, 8), QStringLiteral("التفاصيل"));
    ReportBand* detail = report.AddBand(BandKind::Detail, QStringLiteral("RLBand3"), 6.3);
    ReportItem* details = detail->AddField(QStringLiteral("dbDetails"), QRectF(60, 0.15, 130, 6), QStringLiteral("Details"));
    details->WordWrap = true;
    details->Stretch = true;
    ReportItem* amount = detail->AddField(QStringLiteral("dbDebit"), QRectF(0, 0.15, 55, 6), QStringLiteral("Debit"),
                                          QStringLiteral(",0.00"));
    amount->BeforePrint = [](ReportItem& Item, QString& Text, bool&) {
        Item.Color = Text.endsWith(QLatin1String(".25")) ? QColor(Qt::darkRed) : QColor(Qt::black);
    };
    detail->AddItem(ItemKind::Line, QStringLiteral("lnDots"), QRectF(0, 6.3, 190, 0))->LineStyle = Qt::DotLine;
    ReportBand* footer = report.AddBand(BandKind::PageFooter, QStringLiteral("RLBand6"), 8);
    footer->AddItem(ItemKind::SystemField, QStringLiteral("lrPage"), QRectF(150, 0, 30, 8))->Text = QStringLiteral("صفحة ");
    ReportItem* last = footer->AddItem(ItemKind::SystemField, QStringLiteral("lrLast"), QRectF(100, 0, 30, 8));
    last->Text = QStringLiteral("من ");
    last->System = SystemValue::LastPageNumber;

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString kept = dir.filePath(QStringLiteral("kept.pdf"));
    const QString streamed = dir.filePath(QStringLiteral("streamed.pdf"));
    QString error;
    const LaidOutDocument document = report.Prepare();
    ASSERT_GT(document.PageCount(), 3);
    ASSERT_TRUE(WritePdf(document, kept, &error)) << error.toStdString();
    ASSERT_TRUE(WritePdf(report, streamed, &error)) << error.toStdString();
    const QByteArray expected = pdfWithoutDate(streamed);
    ASSERT_GT(expected.size(), 10000);
    EXPECT_TRUE(pdfWithoutDate(kept) == expected);
}
