#include "ReportRenderer.h"

#include "SafeFile.h"

#include <QFile>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <QTextOption>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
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

// The measures of a text laid out as one line.
struct LineMeasures
{
    double Width = 0;     // the line's natural width
    double Advance = 0;   // its advance (where it is aligned from)
    double Height = 0;
};

// Text laid out in Font as one line (wrapped at WrapWidth when it is not
// negative), as QPainter::drawText lays out a line; null when it takes
// more than one line.
std::unique_ptr<QTextLayout> layOutLine(const QString& text, const QFont& font, bool rtl, double wrapWidth,
                                        LineMeasures& measures)
{
    auto layout = std::make_unique<QTextLayout>(text, font);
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
    if (!oneLine)
        return nullptr;
    measures.Width = line.naturalTextWidth();
    measures.Advance = line.horizontalAdvance();
    // drawText places by the line's exact height; QTextLine::height() is
    // rounded up to a whole unit.
    measures.Height = line.ascent() + line.descent();
    return layout;
}

// A text as laid out for a painter: the text, the painter's font (its place
// among the fonts met), the direction and the wrapping width.
struct TextKey
{
    QString Text;
    int Font;
    bool Rtl;
    double WrapWidth;
    bool operator==(const TextKey& o) const
    {
        return Font == o.Font && Rtl == o.Rtl && WrapWidth == o.WrapWidth && Text == o.Text;
    }
    struct Hash
    {
        size_t operator()(const TextKey& k) const { return qHashMulti(0, k.Text, k.Font, k.Rtl, k.WrapWidth); }
    };
};

// How many laid-out texts a painter keeps: a long report's unique texts
// (numbers, balances) would otherwise all stay; the repeated ones come back
// at once after the kept ones are dropped.
constexpr size_t MaxKeptTexts = 4096;

// An image of one pixel to measure and lay texts out on: a paint device of
// DpiX by DpiY dots per inch.
QImage deviceAt(double dpiX, double dpiY)
{
    QImage image(1, 1, QImage::Format_ARGB32);
    image.setDotsPerMeterX(qRound(dpiX / 0.0254));
    image.setDotsPerMeterY(qRound(dpiY / 0.0254));
    return image;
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
    struct Shaped : LineMeasures
    {
        std::unique_ptr<QTextLayout> Layout;   // null: more than one line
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
        TextKey key{text, font, rtl, wrapWidth};
        const auto found = m_texts.find(key);
        if (found != m_texts.end())
            return found->second;
        if (m_texts.size() >= MaxKeptTexts)
            m_texts.clear();
        Shaped shaped;
        shaped.Layout = layOutLine(text, m_fonts[size_t(font)], rtl, wrapWidth, shaped);
        return m_texts.emplace(std::move(key), std::move(shaped)).first->second;
    }

private:
    std::vector<QFont> m_fonts;
    std::unordered_map<TextKey, Shaped, TextKey::Hash> m_texts;
};

// Whether kept documents have their texts shaped ahead, and how many texts
// were drawn from their shaped glyphs (see SetShapingAheadForTest).
std::atomic<bool> shapingAheadOn{true};
std::atomic<int> textsDrawnAhead{0};

// A line of an Arabic font is taller than its glyphs (room for the marks
// above and below): in a cell lower than that line the painter would clip
// every text to its cell, and a clip on a PDF page costs a saved and
// restored state each time. The cell is grown to the line's height
// (LineHeight, in the cell's units) on the side its alignment leaves free,
// so the text stands where it stood; a text wider than its cell is still
// cut at the cell's sides, and a wrapped text taller than the grown cell at
// its bottom.
QRectF lineBox(const QRectF& rect, Qt::Alignment alignment, double lineHeight)
{
    const double missing = lineHeight + 1 - rect.height();
    if (missing <= 0)
        return rect;
    if (alignment & Qt::AlignBottom)
        return rect.adjusted(0, -missing, 0, 0);
    if (alignment & Qt::AlignVCenter)
        return rect.adjusted(0, -missing / 2, 0, missing / 2);
    return rect.adjusted(0, 0, 0, missing);
}

// How a text item is drawn in its cell (Rect, in device units) with Font,
// the painter's font, whose line is LineHeight high.
struct TextPlan
{
    QString Text;            // as drawn: digit runs isolated inside Arabic
    bool Rtl = false;        // laid out right to left
    QRectF Box;              // the cell grown to the font's line
    bool Keepable = false;   // one line that can be laid out once and kept
    double WrapWidth = -1;   // where a kept text wraps; -1: it does not
};

TextPlan planText(const Primitive& p, const QRectF& rect, const QFont& font, double lineHeight)
{
    TextPlan plan;
    if (p.RightToLeft)
        for (QChar c : p.String)
            if (isStrongRtl(c)) {
                plan.Rtl = true;
                break;
            }
    plan.Box = lineBox(rect, p.Alignment, lineHeight);
    plan.Text = plan.Rtl ? isolateLtrRuns(p.String) : p.String;
    plan.Keepable = TextCache::keepable(plan.Text, font, p.Alignment);
    if (plan.Keepable && p.WordWrap)
        plan.WrapWidth = std::max(0.0, plan.Box.width());
    return plan;
}

// A text shaped ahead of the painter by another thread (ShapingAhead), as
// plain data: the glyphs of its line and their positions, run by run, with
// the face each run is drawn in. The painter draws them in its own fonts.
struct PreparedRun
{
    QString Family;
    QString Style;
    double PixelSize = 0;
    QList<quint32> Glyphs;
    QList<QPointF> Positions;

    bool operator==(const PreparedRun& o) const
    {
        return PixelSize == o.PixelSize && Family == o.Family && Style == o.Style && Glyphs == o.Glyphs
            && Positions == o.Positions;
    }
};

// The runs of a laid-out line in the order QTextLine::draw draws them: it
// draws a right-to-left stretch whose glyphs come from several fonts from
// its first letter on, where glyphRuns() gives its runs from the left.
std::vector<PreparedRun> preparedRuns(const QTextLayout& layout)
{
    std::vector<PreparedRun> runs;
    const QList<QGlyphRun> glyphRuns = layout.lineAt(0).glyphRuns();
    qsizetype i = 0;
    while (i < glyphRuns.size()) {
        qsizetype end = i + 1;
        if (glyphRuns[i].isRightToLeft())
            while (end < glyphRuns.size() && glyphRuns[end].isRightToLeft())
                ++end;
        for (qsizetype k = end; k-- > i;) {
            const QGlyphRun& run = glyphRuns[glyphRuns[i].isRightToLeft() ? k : i + end - 1 - k];
            const QRawFont font = run.rawFont();
            runs.push_back({font.familyName(), font.styleName(), font.pixelSize(), run.glyphIndexes(), run.positions()});
        }
        i = end;
    }
    return runs;
}

struct PreparedText : LineMeasures
{
    QString Text;
    bool Rtl = false;
    double WrapWidth = -1;
    std::vector<PreparedRun> Runs;
};

// The prepared texts of a page, by the index of their item (null where a
// text was not prepared).
using PreparedPage = std::vector<std::shared_ptr<const PreparedText>>;

// The faces of prepared texts in the painter's own fonts. A face is learnt
// from the painter's own layout of a prepared text and only when that
// layout has the very glyphs and positions the other thread found; once
// they differ, prepared texts are no longer used.
class PreparedFaces
{
public:
    bool usable() const { return !m_wrong; }

    // The runs of Text in the painter's fonts; false when one of its faces
    // is not known yet.
    bool glyphRuns(int font, const PreparedText& text, QList<QGlyphRun>& runs) const
    {
        runs.clear();
        for (const PreparedRun& r : text.Runs) {
            const auto face = m_faces.find(Face{font, r.Family, r.Style, r.PixelSize});
            if (face == m_faces.end())
                return false;
            QGlyphRun run;
            run.setRawFont(face->second);
            run.setGlyphIndexes(r.Glyphs);
            run.setPositions(r.Positions);
            runs.append(run);
        }
        return true;
    }

    void learn(int font, const PreparedText& text, const LineMeasures& own, const QTextLayout* layout)
    {
        if (!layout || own.Width != text.Width || own.Advance != text.Advance || own.Height != text.Height
            || preparedRuns(*layout) != text.Runs) {
            m_wrong = true;
            return;
        }
        for (const QGlyphRun& run : layout->lineAt(0).glyphRuns()) {
            const QRawFont raw = run.rawFont();
            m_faces.emplace(Face{font, raw.familyName(), raw.styleName(), raw.pixelSize()}, raw);
        }
    }

private:
    struct Face
    {
        int Font;
        QString Family;
        QString Style;
        double PixelSize;
        bool operator<(const Face& o) const
        {
            return std::tie(Font, Family, Style, PixelSize) < std::tie(o.Font, o.Family, o.Style, o.PixelSize);
        }
    };
    std::map<Face, QRawFont> m_faces;
    bool m_wrong = false;
};

// Paints the texts of a page, keeping what it set on the painter so that a
// run of texts in one font does not set it again for each.
class TextPainter
{
public:
    TextPainter(QPainter& painter, TextCache& cache, PreparedFaces& faces)
        : m_painter(painter), m_cache(cache), m_faces(faces)
    {
    }

    // Prepared: the text shaped ahead by another thread, or null.
    void paint(const Primitive& p, const QRectF& rect, const PreparedText* prepared)
    {
        if (p.BackColor.isValid())
            m_painter.fillRect(rect, p.BackColor);
        if (p.String.isEmpty())
            return;
        if (!m_hasFont || !(p.Font == m_font)) {
            m_painter.setFont(p.Font);
            m_font = p.Font;
            m_hasFont = true;
            m_lineHeight = QFontMetricsF(m_painter.font(), m_painter.device()).height();
            m_fontIndex = m_cache.fontIndex(m_painter.font());
        }
        m_painter.setPen(p.Color.isValid() ? p.Color : QColor(Qt::black));
        const TextPlan plan = planText(p, rect, m_painter.font(), m_lineHeight);
        if (plan.Keepable) {
            // A text shaped ahead for this very cell is drawn from its
            // glyphs once its faces are known; the first text of a face
            // is laid out here as well, to learn the face and to check it.
            const bool ahead = prepared && m_faces.usable() && prepared->Text == plan.Text
                && prepared->Rtl == plan.Rtl && prepared->WrapWidth == plan.WrapWidth;
            if (ahead && m_faces.glyphRuns(m_fontIndex, *prepared, m_runs)) {
                paintLine(*prepared, plan.Box, p.Alignment, [this](const QPointF& at) {
                    for (const QGlyphRun& run : m_runs)
                        m_painter.drawGlyphRun(at, run);
                });
                textsDrawnAhead.fetch_add(1, std::memory_order_relaxed);
                return;
            }
            const TextCache::Shaped& shaped = m_cache.shaped(plan.Text, m_fontIndex, plan.Rtl, plan.WrapWidth);
            if (ahead)
                m_faces.learn(m_fontIndex, *prepared, shaped, shaped.Layout.get());
            if (shaped.Layout) {
                paintLine(shaped, plan.Box, p.Alignment,
                          [this, &shaped](const QPointF& at) { shaped.Layout->lineAt(0).draw(&m_painter, at); });
                return;
            }
        }
        QTextOption option(p.Alignment | Qt::AlignAbsolute);
        // A text without right-to-left letters (an amount, a date) is laid
        // out left to right whatever the paragraph direction, so that its
        // parts keep their order; it still sits where the alignment puts it.
        option.setTextDirection(plan.Rtl ? Qt::RightToLeft : Qt::LeftToRight);
        option.setWrapMode(p.WordWrap ? QTextOption::WordWrap : QTextOption::NoWrap);
        m_painter.drawText(plan.Box, plan.Text, option);
    }

private:
    // A line of the given measures placed in Rect as drawText places a
    // line: the block aligned by its natural width, the line by its
    // advance, and cut at Rect only when it does not fit in it. Draw draws
    // the line at the point given.
    template <typename Draw>
    void paintLine(const LineMeasures& shaped, const QRectF& rect, Qt::Alignment alignment, const Draw& draw)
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
        draw(QPointF(rect.x() + lineX, rect.y() + y));
        if (clip)
            m_painter.restore();
    }

    QPainter& m_painter;
    TextCache& m_cache;
    PreparedFaces& m_faces;
    QList<QGlyphRun> m_runs;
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

// A rectangle of the page in millimetres, in device units (UnitX, UnitY:
// units a millimetre).
QRectF toUnits(const QRectF& mm, double unitX, double unitY)
{
    return QRectF(mm.left() * unitX, mm.top() * unitY, mm.width() * unitX, mm.height() * unitY);
}

// Prepared: the page's texts shaped ahead (ShapingAhead), or null.
void paintItems(const PageSetup& Setup, const LaidOutPage& Page, QPainter& Painter, const QRectF& Target,
                TextCache& Texts, PreparedFaces& Faces, const PreparedPage* Prepared = nullptr)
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
    Painter.save();
    Painter.setRenderHint(QPainter::Antialiasing, true);
    Painter.setRenderHint(QPainter::TextAntialiasing, true);
    Painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    Painter.translate(Target.topLeft());
    Painter.scale(Target.width() / (pageMm.width() * ux), Target.height() / (pageMm.height() * uy));
    Painter.setClipRect(QRectF(0, 0, pageMm.width() * ux, pageMm.height() * uy));

    TextPainter texts(Painter, Texts, Faces);
    const size_t prepared = Prepared && Prepared->size() == size_t(Page.Items.size()) ? Prepared->size() : 0;
    for (size_t i = 0; i < size_t(Page.Items.size()); ++i) {
        const Primitive& p = Page.Items[qsizetype(i)];
        const QRectF r = toUnits(p.RectMm, ux, uy);
        switch (p.Kind) {
        case Primitive::Text:
            texts.paint(p, r, i < prepared ? (*Prepared)[i].get() : nullptr);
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
            m_baseFont = m_painter.font();
            return true;
        }
        if (error)
            *error = QStringLiteral("تعذر الرسم على صفحات الملف أو الطابعة");
        return false;
    }

    void paint(const PageSetup& setup, const LaidOutPage& page, const PreparedPage* prepared = nullptr)
    {
        if (m_pages++ > 0)
            m_device.newPage();
        paintItems(setup, page, m_painter, m_target, m_texts, m_faces, prepared);
    }

    void end() { m_painter.end(); }

    // The painter's font before any text sets one (fonts are resolved
    // against it); valid once begun.
    const QFont& baseFont() const { return m_baseFont; }

private:
    QPagedPaintDevice& m_device;
    QPainter m_painter;
    TextCache m_texts;
    PreparedFaces m_faces;
    QFont m_baseFont;
    QRectF m_target;
    int m_pages = 0;
};

// Shapes the texts of a laid-out document's pages ahead of the painter, in
// a thread of its own with fonts of its own, a few pages at a time: the
// texts a report prints once (amounts, dates, balances) cost as much to
// shape as the PDF engine takes to draw them, and the painter then only
// draws their glyphs. What it cannot shape (or shapes otherwise than the
// painter would) the painter shapes itself, as without it.
class ShapingAhead
{
public:
    // Pages First to Last (indexes from 0) of Document, for a painter on a
    // device of DpiX by DpiY dots per inch whose fonts resolve against
    // BaseFont. The document must stay unchanged while this lives.
    ShapingAhead(const LaidOutDocument& document, int first, int last, int dpiX, int dpiY, const QFont& baseFont)
        : m_document(document), m_first(first), m_count(std::max(last - first + 1, 0)), m_dpiX(dpiX), m_dpiY(dpiY),
          m_baseFont(baseFont)
    {
        // A page alone is not worth a thread.
        if (!shapingAheadOn || m_count < 2 || first < 0 || last >= document.PageCount())
            return;
        m_pages.resize(size_t(m_count));
        m_thread.reset(QThread::create([this] { run(); }));
        m_thread->start();
    }

    ~ShapingAhead()
    {
        if (!m_thread)
            return;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread->wait();
    }

    ShapingAhead(const ShapingAhead&) = delete;
    ShapingAhead& operator=(const ShapingAhead&) = delete;

    // The page's prepared texts, once they are ready; null when they will
    // not come.
    const PreparedPage* take(int index)
    {
        const int i = index - m_first;
        if (!m_thread || i < 0 || i >= m_count)
            return nullptr;
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_ready > i || m_finished; });
        return m_ready > i ? &m_pages[size_t(i)] : nullptr;
    }

    // The page is painted: its texts go, and the thread may go a page
    // further.
    void release(int index)
    {
        const int i = index - m_first;
        if (!m_thread || i < 0 || i >= m_count)
            return;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_ready > i)
                PreparedPage().swap(m_pages[size_t(i)]);
            m_painted = std::max(m_painted, i + 1);
        }
        m_changed.notify_all();
    }

private:
    // How many pages the thread may be ahead of the painter.
    static constexpr int Ahead = 16;

    void run()
    {
        try {
            shape();
        } catch (...) {
            // The painter shapes the pages left itself.
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_finished = true;
        }
        m_changed.notify_all();
    }

    void shape()
    {
        // A device of the painter's resolution, for this thread's fonts.
        const QImage device = deviceAt(m_dpiX, m_dpiY);
        if (device.logicalDpiX() != m_dpiX || device.logicalDpiY() != m_dpiY)
            return;
        const QImage other = deviceAt(m_dpiX + 1, m_dpiY + 1);
        const double ux = m_dpiX / 25.4;
        const double uy = m_dpiY / 25.4;

        struct Font
        {
            QFont Source;       // an item's font
            QFont Device;       // as the painter takes it
            double LineHeight;
        };
        std::vector<Font> fonts;
        std::unordered_map<TextKey, std::shared_ptr<const PreparedText>, TextKey::Hash> kept;
        for (int i = 0; i < m_count; ++i) {
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_changed.wait(lock, [&] { return m_stop || i - m_painted < Ahead; });
                if (m_stop)
                    return;
            }
            const LaidOutPage& page = m_document.Pages[m_first + i];
            PreparedPage prepared(size_t(page.Items.size()));
            for (size_t k = 0; k < prepared.size(); ++k) {
                const Primitive& p = page.Items[qsizetype(k)];
                if (p.Kind != Primitive::Text || p.String.isEmpty())
                    continue;
                size_t f = 0;
                while (f < fonts.size() && !(fonts[f].Source == p.Font))
                    ++f;
                if (f == fonts.size()) {
                    // Taken through a device of another resolution first, so
                    // that the font's private data is this thread's own and
                    // not shared with the painter's fonts.
                    const QFont own(QFont(p.Font.resolve(m_baseFont), &other), &device);
                    fonts.push_back({p.Font, own, QFontMetricsF(own, &device).height()});
                }
                const TextPlan plan = planText(p, toUnits(p.RectMm, ux, uy), fonts[f].Device, fonts[f].LineHeight);
                if (!plan.Keepable)
                    continue;
                TextKey key{plan.Text, int(f), plan.Rtl, plan.WrapWidth};
                auto found = kept.find(key);
                if (found == kept.end()) {
                    if (kept.size() >= MaxKeptTexts)
                        kept.clear();
                    std::shared_ptr<PreparedText> text;
                    LineMeasures measures;
                    if (const auto layout = layOutLine(plan.Text, fonts[f].Device, plan.Rtl, plan.WrapWidth, measures)) {
                        text = std::make_shared<PreparedText>();
                        static_cast<LineMeasures&>(*text) = measures;
                        text->Text = plan.Text;
                        text->Rtl = plan.Rtl;
                        text->WrapWidth = plan.WrapWidth;
                        text->Runs = preparedRuns(*layout);
                    }
                    found = kept.emplace(std::move(key), std::move(text)).first;
                }
                prepared[k] = found->second;
            }
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_pages[size_t(i)] = std::move(prepared);
                m_ready = i + 1;
            }
            m_changed.notify_all();
        }
    }

    const LaidOutDocument& m_document;
    const int m_first;
    const int m_count;
    const int m_dpiX;
    const int m_dpiY;
    const QFont m_baseFont;
    std::vector<PreparedPage> m_pages;
    std::unique_ptr<QThread> m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_ready = 0;      // pages prepared
    int m_painted = 0;    // pages painted
    bool m_finished = false;
    bool m_stop = false;
};

// A PDF file written by Paint on a writer of 600 dots per inch, replacing
// FileName only when Paint says the whole document is written.
bool writePdfFile(const QString& FileName, const QString& Title, QString* Error,
                  const std::function<bool(QPdfWriter& Writer, QString* Error)>& Paint)
{
    if (Error)
        Error->clear();
    // Written beside the file and put in its place only once whole and on
    // the disk: a full disk leaves an older file of that name as it was.
    SafeFile file(FileName);
    if (!file.open()) {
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
        file.close();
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

void SetShapingAheadForTest(bool On)
{
    shapingAheadOn = On;
    textsDrawnAhead = 0;
}

int TextsDrawnAheadForTest()
{
    return textsDrawnAhead;
}

void PaintPage(const LaidOutDocument& Document, int PageIndex, QPainter& Painter, const QRectF& Target)
{
    if (PageIndex < 0 || PageIndex >= Document.PageCount())
        return;
    TextCache texts;
    PreparedFaces faces;
    paintItems(Document.Page, Document.Pages[PageIndex], Painter, Target, texts, faces);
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
    bool finished = true;
    {
        ShapingAhead ahead(Document, FirstPage, LastPage, Device.logicalDpiX(), Device.logicalDpiY(),
                           writer.baseFont());
        const int total = LastPage - FirstPage + 1;
        for (int i = FirstPage; i <= LastPage; ++i) {
            writer.paint(Document.Page, Document.Pages[i], ahead.take(i));
            ahead.release(i);
            if (Progress && !Progress(i - FirstPage + 1, total)) {
                finished = false;
                break;
            }
        }
    }
    writer.end();
    return finished;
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
    static const QImage device = deviceAt(MeasureDpi, MeasureDpi);
    return device;
}

} // namespace

double TextWidthMm(const QString& Text, const QFont& Font)
{
    const QFontMetricsF metrics(Font, &measureDevice());
    return metrics.horizontalAdvance(Text) * 25.4 / MeasureDpi;
}

namespace {

// What FitsOnOneLine knows of a font: the advance of each character figures
// are written with, and the widths of the words of other scripts it has met
// (a balance's side word comes back on every line).
struct FontWidths
{
    QFont Font;
    double Figure[128] = {};
    QHash<QString, double> Words;
};

bool isFigureChar(QChar C)
{
    return (C >= QLatin1Char('0') && C <= QLatin1Char('9')) || C == QLatin1Char(',') || C == QLatin1Char('.')
           || C == QLatin1Char('-') || C == QLatin1Char('+') || C == QLatin1Char(':') || C == QLatin1Char('/')
           || C == QLatin1Char(' ');
}

FontWidths& widthsOf(const QFont& Font)
{
    // A report uses a handful of fonts; the most recent are kept, for each
    // thread that lays reports out.
    thread_local std::deque<FontWidths> known;
    for (FontWidths& w : known)
        if (w.Font == Font)
            return w;
    if (known.size() >= 16)
        known.pop_back();
    FontWidths w;
    w.Font = Font;
    const QFontMetricsF metrics(Font, &measureDevice());
    for (const QChar c : QStringLiteral("0123456789,.-+:/ "))
        w.Figure[c.unicode()] = metrics.horizontalAdvance(c) * 25.4 / MeasureDpi;
    known.push_front(std::move(w));
    return known.front();
}

} // namespace

bool IsFigureText(const QString& Text)
{
    for (const QChar c : Text)
        if (!isFigureChar(c))
            return false;
    return true;
}

bool FitsOnOneLine(const QString& Text, const QFont& Font, double WidthMm)
{
    // Most texts asked are figures, dates and codes, some with a side word:
    // a run of figure characters is as wide as their advances (they are not
    // kerned against each other by more than nothing), and a run of other
    // characters (joined only among themselves) is measured once per font.
    // When that sum fits with a hair to spare, the text does; otherwise it is
    // measured whole.
    FontWidths& widths = widthsOf(Font);
    double bound = 0;
    for (qsizetype i = 0; i < Text.size() && bound <= WidthMm;) {
        qsizetype j = i;
        const bool figures = isFigureChar(Text.at(i));
        while (j < Text.size() && isFigureChar(Text.at(j)) == figures)
            ++j;
        if (figures) {
            for (qsizetype k = i; k < j; ++k)
                bound += widths.Figure[Text.at(k).unicode()];
        } else {
            const QString word = Text.mid(i, j - i);
            auto it = widths.Words.constFind(word);
            if (it == widths.Words.constEnd()) {
                if (widths.Words.size() > 1000) {
                    bound = WidthMm + 1;   // texts of every kind: measured whole
                    break;
                }
                it = widths.Words.insert(word, TextWidthMm(word, Font));
            }
            bound += it.value();
        }
        i = j;
    }
    if (bound <= WidthMm - 0.05 && !Text.isEmpty())
        return true;
    return TextWidthMm(Text, Font) <= WidthMm;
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
