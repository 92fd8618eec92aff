#include "ReportRenderer.h"

#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QSaveFile>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTextOption>

#include <algorithm>

namespace rpt {

namespace {

constexpr QChar LRI(0x2066);
constexpr QChar PDI(0x2069);

bool isStrongRtl(QChar c)
{
    const auto d = c.direction();
    return d == QChar::DirR || d == QChar::DirAL;
}

bool isLtrRunChar(QChar c)
{
    const auto d = c.direction();
    return d == QChar::DirL || d == QChar::DirEN || d == QChar::DirAN;
}

// Inside a right-to-left text, runs of digits and Latin letters (with the
// separators between them: "2020/03/31 10:15", "1,500.00", "(700)") are held
// left to right by Unicode isolates, so that their parts keep their order.
QString isolateLtrRuns(const QString& s)
{
    QString out;
    out.reserve(s.size() + 8);
    const int n = int(s.size());
    int i = 0;
    while (i < n) {
        if (!isLtrRunChar(s[i])) {
            out += s[i++];
            continue;
        }
        int end = i + 1;   // one past the last LTR character of the run
        int j = end;
        while (j < n) {
            const QChar c = s[j];
            if (isLtrRunChar(c)) {
                end = ++j;
            } else if (c == QLatin1Char(' ') || c == QLatin1Char('/') || c == QLatin1Char(':')
                       || c == QLatin1Char('.') || c == QLatin1Char(',') || c == QLatin1Char('-')
                       || c == QLatin1Char('_') || c == QLatin1Char('%')) {
                ++j;
            } else {
                break;
            }
        }
        out += LRI;
        out += s.mid(i, end - i);
        out += PDI;
        i = end;
    }
    return out;
}

void paintText(QPainter& painter, const Primitive& p, const QRectF& rect)
{
    if (p.BackColor.isValid())
        painter.fillRect(rect, p.BackColor);
    if (p.String.isEmpty())
        return;
    bool rtl = false;
    if (p.RightToLeft)
        for (QChar c : p.String)
            if (isStrongRtl(c)) {
                rtl = true;
                break;
            }
    QTextOption option(p.Alignment | Qt::AlignAbsolute);
    // A text without right-to-left letters (an amount, a date) is laid out
    // left to right whatever the paragraph direction, so that its parts keep
    // their order; it still sits where the alignment puts it.
    option.setTextDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    option.setWrapMode(p.WordWrap ? QTextOption::WordWrap : QTextOption::NoWrap);
    painter.setFont(p.Font);
    painter.setPen(p.Color.isValid() ? p.Color : QColor(Qt::black));
    painter.drawText(rect, rtl ? isolateLtrRuns(p.String) : p.String, option);
}

QPen linePen(const Primitive& p, double unit)
{
    QPen pen(p.Color.isValid() ? p.Color : QColor(Qt::black));
    pen.setStyle(p.LineStyle);
    pen.setWidthF(std::max(p.LineWidthMm, 0.0) * unit);
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

} // namespace

void PaintPage(const LaidOutDocument& Document, int PageIndex, QPainter& Painter, const QRectF& Target)
{
    if (PageIndex < 0 || PageIndex >= Document.PageCount() || !Painter.device())
        return;
    const QSizeF pageMm = Document.Page.PageSizeMm();
    if (pageMm.isEmpty())
        return;

    // Work in the device's own units (so fonts keep their point sizes
    // relative to the paper), then scale the page to the target.
    const double ux = Painter.device()->logicalDpiX() / 25.4;
    const double uy = Painter.device()->logicalDpiY() / 25.4;
    auto toUnits = [&](const QRectF& mm) {
        return QRectF(mm.left() * ux, mm.top() * uy, mm.width() * ux, mm.height() * uy);
    };

    Painter.save();
    Painter.setRenderHint(QPainter::Antialiasing, true);
    Painter.setRenderHint(QPainter::TextAntialiasing, true);
    Painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    Painter.translate(Target.topLeft());
    Painter.scale(Target.width() / (pageMm.width() * ux), Target.height() / (pageMm.height() * uy));
    Painter.setClipRect(QRectF(0, 0, pageMm.width() * ux, pageMm.height() * uy));

    for (const Primitive& p : Document.Pages[PageIndex].Items) {
        const QRectF r = toUnits(p.RectMm);
        switch (p.Kind) {
        case Primitive::Text:
            paintText(Painter, p, r);
            break;
        case Primitive::Line:
            if (p.LineStyle == Qt::NoPen)
                break;
            Painter.setPen(linePen(p, (ux + uy) / 2));
            Painter.drawLine(r.topLeft(), r.bottomRight());
            break;
        case Primitive::Rect:
            if (p.BackColor.isValid())
                Painter.fillRect(r, p.BackColor);
            if (p.LineStyle != Qt::NoPen && p.LineWidthMm > 0) {
                Painter.setPen(linePen(p, (ux + uy) / 2));
                Painter.setBrush(Qt::NoBrush);
                Painter.drawRect(r);
            }
            break;
        case Primitive::Image:
            if (!p.Picture.isNull())
                Painter.drawImage(r, p.Picture);
            break;
        }
    }
    Painter.restore();
}

void PaintDocument(const LaidOutDocument& Document, QPagedPaintDevice& Device)
{
    PaintPages(Document, Device, 0, Document.PageCount() - 1);
}

bool PaintPages(const LaidOutDocument& Document, QPagedPaintDevice& Device, int FirstPage, int LastPage,
                const PageProgress& Progress, QString* Error)
{
    if (Error)
        Error->clear();
    FirstPage = std::max(FirstPage, 0);
    LastPage = std::min(LastPage, Document.PageCount() - 1);
    Device.setPageLayout(Document.Page.ToPageLayout());
    QPainter painter;
    if (!painter.begin(&Device)) {
        if (Error)
            *Error = QStringLiteral("تعذر الرسم على صفحات الملف أو الطابعة");
        return false;
    }
    const int resolution = Device.logicalDpiX();
    const QPageLayout layout = Device.pageLayout();
    const QRect full = layout.fullRectPixels(resolution);
    const QRect paint = layout.paintRectPixels(resolution);
    // The painter's origin is the printable area's corner; the document's
    // millimetres count from the paper's.
    const QRectF target(full.left() - paint.left(), full.top() - paint.top(), full.width(), full.height());
    const int total = LastPage - FirstPage + 1;
    for (int i = FirstPage; i <= LastPage; ++i) {
        if (i > FirstPage)
            Device.newPage();
        PaintPage(Document, i, painter, target);
        if (Progress && !Progress(i - FirstPage + 1, total)) {
            painter.end();
            return false;
        }
    }
    painter.end();
    return true;
}

bool WritePdf(const LaidOutDocument& Document, const QString& FileName, QString* Error,
              const PageProgress& Progress)
{
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly)) {
        if (Error)
            *Error = file.errorString();
        return false;
    }
    bool finished = true;
    QString paintError;
    {
        QPdfWriter writer(&file);
        writer.setResolution(600);
        writer.setTitle(Document.Title);
        writer.setCreator(QStringLiteral("Zelkaf"));
        finished = PaintPages(Document, writer, 0, Document.PageCount() - 1, Progress, &paintError);
    }
    if (!finished) {
        file.cancelWriting();
        if (Error)
            *Error = paintError;
        return false;
    }
    if (!file.commit()) {
        if (Error)
            *Error = file.errorString();
        return false;
    }
    return true;
}

namespace {

// A device of 600 dots per inch, the resolution of the PDF files: fonts are
// sized in points, so millimetres come out the same on every device.
constexpr double MeasureDpi = 600.0;

const QImage& measureDevice()
{
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        image.setDotsPerMeterX(qRound(MeasureDpi / 0.0254));
        image.setDotsPerMeterY(qRound(MeasureDpi / 0.0254));
        return image;
    }();
    return device;
}

} // namespace

double TextWidthMm(const QString& Text, const QFont& Font)
{
    const QFontMetricsF metrics(Font, &measureDevice());
    return metrics.horizontalAdvance(Text) * 25.4 / MeasureDpi;
}

double TextHeightMm(const QString& Text, const QFont& Font, double WidthMm)
{
    const QFontMetricsF metrics(Font, &measureDevice());
    const double width = WidthMm * MeasureDpi / 25.4;
    const QRectF used = metrics.boundingRect(QRectF(0, 0, width, 1e7), Qt::TextWordWrap | Qt::AlignRight, Text);
    return std::max(used.height(), metrics.height()) * 25.4 / MeasureDpi;
}

void Print(const LaidOutDocument& Document, QPrinter& Printer)
{
    Printer.setFullPage(true);
    if (!Document.Title.isEmpty())
        Printer.setDocName(Document.Title);
    // The pages the user chose in the print dialog (numbered from 1).
    if (Printer.printRange() == QPrinter::PageRange && Printer.fromPage() > 0)
        PaintPages(Document, Printer, Printer.fromPage() - 1,
                   Printer.toPage() > 0 ? Printer.toPage() - 1 : Document.PageCount() - 1);
    else
        PaintDocument(Document, Printer);
}

} // namespace rpt
