#include "ReportRenderer.h"

#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QSaveFile>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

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

// Texts laid out once for a painter and kept while it paints: a statement
// prints the same code, user name and "0.00" on every line, and shaping a
// text costs more than painting it. Only texts of one line that Qt would
// place the simple way are kept (no spaces at either end, no breaks or tabs,
// no decorations, a plain alignment); a text that wraps to more lines, and
// every other, is left to QPainter::drawText. A kept text is placed and cut
// exactly as drawText places and cuts it.
class TextCache
{
public:
    struct Shaped
    {
        std::unique_ptr<QTextLayout> Layout;   // null: more than one line
        double Width = 0;                      // the line's natural width
        double Advance = 0;                    // its advance (where it is aligned from)
        double Height = 0;
    };

    // The font's place among the fonts met so far (texts are keyed by it).
    int fontIndex(const QFont& font)
    {
        for (size_t i = 0; i < m_fonts.size(); ++i)
            if (m_fonts[i] == font)
                return int(i);
        m_fonts.push_back(font);
        return int(m_fonts.size() - 1);
    }

    static bool keepable(const QString& text, const QFont& font, Qt::Alignment alignment)
    {
        if (text.isEmpty() || text.front().isSpace() || text.back().isSpace())
            return false;
        if (font.underline() || font.overline() || font.strikeOut())
            return false;
        const Qt::Alignment horizontal = alignment & (Qt::AlignLeft | Qt::AlignRight | Qt::AlignHCenter | Qt::AlignJustify);
        if (horizontal != Qt::AlignLeft && horizontal != Qt::AlignRight && horizontal != Qt::AlignHCenter)
            return false;
        for (QChar c : text)
            if (c.unicode() < 0x20 || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
                return false;
        return true;
    }

    // The text laid out in Font (the painter's) as one line, wrapped at
    // WrapWidth when it is not negative.
    const Shaped& shaped(const QString& text, int font, bool rtl, double wrapWidth)
    {
        Key key{text, font, rtl, wrapWidth};
        const auto found = m_texts.find(key);
        if (found != m_texts.end())
            return found->second;
        // Bounded: a long report's unique texts (numbers, balances) would
        // otherwise all stay; the repeated ones come back at once.
        if (m_texts.size() >= MaxTexts)
            m_texts.clear();
        Shaped shaped;
        auto layout = std::make_unique<QTextLayout>(text, m_fonts[size_t(font)]);
        QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute);
        option.setTextDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
        option.setWrapMode(wrapWidth >= 0 ? QTextOption::WordWrap : QTextOption::NoWrap);
        layout->setTextOption(option);
        layout->setCacheEnabled(true);
        layout->beginLayout();
        QTextLine line = layout->createLine();
        line.setLineWidth(wrapWidth >= 0 ? wrapWidth : double(0x01000000));
        line.setPosition(QPointF(0, 0));
        const bool oneLine = !layout->createLine().isValid();
        layout->endLayout();
        if (oneLine) {
            shaped.Width = line.naturalTextWidth();
            shaped.Advance = line.horizontalAdvance();
            // drawText places by the line's exact height; QTextLine::height()
            // is rounded up to a whole unit.
            shaped.Height = line.ascent() + line.descent();
            shaped.Layout = std::move(layout);
        }
        return m_texts.emplace(std::move(key), std::move(shaped)).first->second;
    }

private:
    static constexpr size_t MaxTexts = 4096;

    struct Key
    {
        QString Text;
        int Font;
        bool Rtl;
        double WrapWidth;
        bool operator==(const Key& o) const
        {
            return Font == o.Font && Rtl == o.Rtl && WrapWidth == o.WrapWidth && Text == o.Text;
        }
    };
    struct KeyHash
    {
        size_t operator()(const Key& k) const
        {
            return qHashMulti(0, k.Text, k.Font, k.Rtl, k.WrapWidth);
        }
    };

    std::vector<QFont> m_fonts;
    std::unordered_map<Key, Shaped, KeyHash> m_texts;
};

// Paints the texts of a page, keeping what it set on the painter so that a
// run of texts in one font does not set it again for each.
class TextPainter
{
public:
    TextPainter(QPainter& painter, TextCache& cache) : m_painter(painter), m_cache(cache) {}

    void paint(const Primitive& p, const QRectF& rect)
    {
        if (p.BackColor.isValid())
            m_painter.fillRect(rect, p.BackColor);
        if (p.String.isEmpty())
            return;
        bool rtl = false;
        if (p.RightToLeft)
            for (QChar c : p.String)
                if (isStrongRtl(c)) {
                    rtl = true;
                    break;
                }
        if (!m_hasFont || !(p.Font == m_font)) {
            m_painter.setFont(p.Font);
            m_font = p.Font;
            m_hasFont = true;
            m_lineHeight = QFontMetricsF(m_painter.font(), m_painter.device()).height();
            m_fontIndex = m_cache.fontIndex(m_painter.font());
        }
        m_painter.setPen(p.Color.isValid() ? p.Color : QColor(Qt::black));
        const QRectF box = lineBox(rect, p.Alignment);
        const QString text = rtl ? isolateLtrRuns(p.String) : p.String;
        if (TextCache::keepable(text, m_painter.font(), p.Alignment)) {
            const TextCache::Shaped& shaped =
                m_cache.shaped(text, m_fontIndex, rtl, p.WordWrap ? std::max(0.0, box.width()) : -1);
            if (shaped.Layout) {
                paintLine(shaped, box, p.Alignment);
                return;
            }
        }
        QTextOption option(p.Alignment | Qt::AlignAbsolute);
        // A text without right-to-left letters (an amount, a date) is laid
        // out left to right whatever the paragraph direction, so that its
        // parts keep their order; it still sits where the alignment puts it.
        option.setTextDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
        option.setWrapMode(p.WordWrap ? QTextOption::WordWrap : QTextOption::NoWrap);
        m_painter.drawText(box, text, option);
    }

private:
    // A kept line placed in Rect as drawText places a line: the block
    // aligned by its natural width, the line by its advance, and cut at
    // Rect only when it does not fit in it.
    void paintLine(const TextCache::Shaped& shaped, const QRectF& rect, Qt::Alignment alignment)
    {
        double y = 0;
        if (alignment & Qt::AlignBottom)
            y = rect.height() - shaped.Height;
        else if (alignment & Qt::AlignVCenter)
            y = (rect.height() - shaped.Height) / 2;
        double blockX = 0;
        double lineX = 0;
        if (alignment & Qt::AlignRight) {
            blockX = rect.width() - shaped.Width;
            lineX = rect.width() - shaped.Advance;
        } else if (alignment & Qt::AlignHCenter) {
            blockX = (rect.width() - shaped.Width) / 2;
            lineX = (rect.width() - shaped.Advance) / 2;
        }
        const bool clip = !rect.contains(QRectF(rect.x() + blockX, rect.y() + y, shaped.Width, shaped.Height));
        if (clip) {
            m_painter.save();
            m_painter.setClipRect(rect, Qt::IntersectClip);
        }
        shaped.Layout->lineAt(0).draw(&m_painter, QPointF(rect.x() + lineX, rect.y() + y));
        if (clip)
            m_painter.restore();
    }

    // A line of an Arabic font is taller than its glyphs (room for the
    // marks above and below): in a cell lower than that line the painter
    // would clip every text to its cell, and a clip on a PDF page costs a
    // saved and restored state each time. The cell is grown to the line's
    // height on the side its alignment leaves free, so the text stands
    // where it stood; a text wider than its cell is still cut at the
    // cell's sides, and a wrapped text taller than the grown cell at its
    // bottom.
    QRectF lineBox(const QRectF& rect, Qt::Alignment alignment) const
    {
        const double missing = m_lineHeight + 1 - rect.height();
        if (missing <= 0)
            return rect;
        if (alignment & Qt::AlignBottom)
            return rect.adjusted(0, -missing, 0, 0);
        if (alignment & Qt::AlignVCenter)
            return rect.adjusted(0, -missing / 2, 0, missing / 2);
        return rect.adjusted(0, 0, 0, missing);
    }

    QPainter& m_painter;
    TextCache& m_cache;
    QFont m_font;
    bool m_hasFont = false;
    double m_lineHeight = 0;
    int m_fontIndex = 0;
};

QPen linePen(const Primitive& p, double unit)
{
    QPen pen(p.Color.isValid() ? p.Color : QColor(Qt::black));
    pen.setStyle(p.LineStyle);
    pen.setWidthF(std::max(p.LineWidthMm, 0.0) * unit);
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

} // namespace

namespace {

void paintItems(const PageSetup& Setup, const LaidOutPage& Page, QPainter& Painter, const QRectF& Target,
                TextCache& Texts)
{
    if (!Painter.device())
        return;
    const QSizeF pageMm = Setup.PageSizeMm();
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

    TextPainter texts(Painter, Texts);
    for (const Primitive& p : Page.Items) {
        const QRectF r = toUnits(p.RectMm);
        switch (p.Kind) {
        case Primitive::Text:
            texts.paint(p, r);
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

// Large blocks freed by the PDF engine are kept for the next page instead of
// going back to the system: the engine takes a buffer of several megabytes
// to compress each page, and getting those memory pages from the system anew
// for every page (and giving them back) cost more than painting the page.
// The limits are the highest the allocator reaches by itself once such a
// block has been freed; set once, they stay for the rest of the run.
void keepLargeBlocks()
{
#if defined(__GLIBC__)
    static const bool set = [] {
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
        return true;
    }();
    (void)set;
#endif
}

// Pages painted one after the other on a paged device: the first page once
// the painter is on it, every later one on a new device page.
class PageWriter
{
public:
    PageWriter(QPagedPaintDevice& device, const PageSetup& setup) : m_device(device)
    {
        keepLargeBlocks();
        m_device.setPageLayout(setup.ToPageLayout());
    }

    bool begin(QString* error)
    {
        if (m_painter.begin(&m_device)) {
            const int resolution = m_device.logicalDpiX();
            const QPageLayout layout = m_device.pageLayout();
            const QRect full = layout.fullRectPixels(resolution);
            const QRect paint = layout.paintRectPixels(resolution);
            // The painter's origin is the printable area's corner; the
            // document's millimetres count from the paper's.
            m_target = QRectF(full.left() - paint.left(), full.top() - paint.top(), full.width(), full.height());
            return true;
        }
        if (error)
            *error = QStringLiteral("تعذر الرسم على صفحات الملف أو الطابعة");
        return false;
    }

    void paint(const PageSetup& setup, const LaidOutPage& page)
    {
        if (m_pages++ > 0)
            m_device.newPage();
        paintItems(setup, page, m_painter, m_target, m_texts);
    }

    void end() { m_painter.end(); }

private:
    QPagedPaintDevice& m_device;
    QPainter m_painter;
    TextCache m_texts;
    QRectF m_target;
    int m_pages = 0;
};

// A PDF file written by Paint on a writer of 600 dots per inch, replacing
// FileName only when Paint says the whole document is written.
bool writePdfFile(const QString& FileName, const QString& Title, QString* Error,
                  const std::function<bool(QPdfWriter& Writer, QString* Error)>& Paint)
{
    if (Error)
        Error->clear();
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
        writer.setTitle(Title);
        writer.setCreator(QStringLiteral("Zelkaf"));
        finished = Paint(writer, &paintError);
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

// Lays Report out into Device page by page, painting each page as it is
// made and keeping none: the pages FirstPage to LastPage (from 0; -1: to
// the end). A layout pass that keeps nothing counts the pages first, for
// "page x of y" (wherever a hook may print it) and for the progress.
bool streamPages(Report& Report, QPagedPaintDevice& Device, int FirstPage, int LastPage,
                 const PageProgress& Progress, QString* Error)
{
    if (Error)
        Error->clear();
    const int total = Report.CountPages();
    FirstPage = std::max(FirstPage, 0);
    const bool toEnd = LastPage < 0;
    const int toPaint = std::max((toEnd ? total - 1 : std::min(LastPage, total - 1)) - FirstPage + 1, 0);
    PageWriter writer(Device, Report.Page);
    bool began = false;
    bool failed = false;
    bool cancelled = false;
    bool rangeDone = false;
    bool moreThanCounted = false;
    int painted = 0;
    const auto begin = [&](const PageSetup& Setup) {
        // A roll knows its length only once its page is made.
        Device.setPageLayout(Setup.ToPageLayout());
        began = writer.begin(Error);
        failed = !began;
        return began;
    };
    const PageSink sink = [&](const LaidOutDocument& Document, const LaidOutPage& Page, int Index) {
        if (Index < FirstPage)
            return true;
        if (!toEnd && Index > LastPage) {
            rangeDone = true;
            return false;
        }
        if (Index >= total) {
            moreThanCounted = true;
            return false;
        }
        if (!began && !begin(Document.Page))
            return false;
        writer.paint(Document.Page, Page);
        ++painted;
        if (Progress && !Progress(painted, toPaint)) {
            cancelled = true;
            return false;
        }
        return true;
    };
    const int made = Report.Prepare(sink, total);
    // No page at all: the device gets its one blank page, as from an empty
    // document.
    if (!began && !failed && !cancelled)
        begin(Report.Page);
    if (began)
        writer.end();
    if (failed || cancelled)
        return false;
    if (moreThanCounted || (!rangeDone && made != total)) {
        // This pass did not make the pages counted: its "y" would be wrong.
        if (Error)
            *Error = QStringLiteral("تغير التقرير أثناء كتابته، فلم يكتمل");
        return false;
    }
    return true;
}

} // namespace

void PaintPage(const LaidOutDocument& Document, int PageIndex, QPainter& Painter, const QRectF& Target)
{
    if (PageIndex < 0 || PageIndex >= Document.PageCount())
        return;
    TextCache texts;
    paintItems(Document.Page, Document.Pages[PageIndex], Painter, Target, texts);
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
    PageWriter writer(Device, Document.Page);
    if (!writer.begin(Error))
        return false;
    const int total = LastPage - FirstPage + 1;
    for (int i = FirstPage; i <= LastPage; ++i) {
        writer.paint(Document.Page, Document.Pages[i]);
        if (Progress && !Progress(i - FirstPage + 1, total)) {
            writer.end();
            return false;
        }
    }
    writer.end();
    return true;
}

bool WritePdf(const LaidOutDocument& Document, const QString& FileName, QString* Error,
              const PageProgress& Progress)
{
    return writePdfFile(FileName, Document.Title, Error, [&](QPdfWriter& Writer, QString* PaintError) {
        return PaintPages(Document, Writer, 0, Document.PageCount() - 1, Progress, PaintError);
    });
}

bool WritePdf(Report& Report, const QString& FileName, QString* Error, const PageProgress& Progress)
{
    return writePdfFile(FileName, Report.Title, Error, [&](QPdfWriter& Writer, QString* PaintError) {
        return streamPages(Report, Writer, 0, -1, Progress, PaintError);
    });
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

bool Print(Report& Report, QPrinter& Printer, QString* Error)
{
    Printer.setFullPage(true);
    if (!Report.Title.isEmpty())
        Printer.setDocName(Report.Title);
    if (Printer.printRange() == QPrinter::PageRange && Printer.fromPage() > 0)
        return streamPages(Report, Printer, Printer.fromPage() - 1, Printer.toPage() > 0 ? Printer.toPage() - 1 : -1,
                           {}, Error);
    return streamPages(Report, Printer, 0, -1, {}, Error);
}

} // namespace rpt
