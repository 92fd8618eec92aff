/*
 * Keeps laid-out pages in a packed form and rebuilds them on request. What repeats between
 * primitives (shapes, styles, pictures, band descriptions) is held once in tables of the Store,
 * and a page keeps just tops, records, table indexes and one joined text buffer. append packs a
 * page and at unpacks it again. Copies of a PageList share one Store until one of them is changed:
 * the changing methods call detach first, or start a new Store.
 */
#include "Report.h"

#include <QHash>

#include <cstring>
#include <limits>

namespace rpt {

namespace {

// The left edge, width and height of a primitive: the columns of a report
// repeat from line to line, only their tops differ.
struct Shape
{
    // Three doubles leave no padding between them, which the byte-wise comparison and hash rely
    // on. A smaller field added here could bring in bytes without a set value, and equal shapes
    // would stop matching.
    double Left = 0;
    double Width = 0;
    double Height = 0;

    bool operator==(const Shape& Other) const
    {
        // Exactly the same bits: the page must come back as it was given.
        return std::memcmp(this, &Other, sizeof(Shape)) == 0;
    }
};

size_t qHash(const Shape& S, size_t Seed = 0)
{
    return qHashBits(&S, sizeof(Shape), Seed);
}

// Everything of a primitive but its place and its text.
struct Style
{
    Primitive::Type Kind = Primitive::Text;
    QFont Font;
    uint FontResolved = 0;             // QFont::resolveMask, which == does not compare
    QColor Color;
    QColor BackColor;
    Qt::Alignment Alignment;
    bool RightToLeft = true;
    bool WordWrap = false;
    Qt::PenStyle LineStyle = Qt::SolidLine;
    double LineWidthMm = 0;
    int Picture = -1;                  // index into the pictures
    QString BandName;
    QString ItemName;

    bool operator==(const Style& Other) const
    {
        // The line width is compared by its bits, as in Shape. Neither it nor the font is in the
        // hash, so styles differing just in these are told apart here. A new field belongs here
        // and in styleOf and unpack, or differing styles would be merged.
        return Kind == Other.Kind && FontResolved == Other.FontResolved && Color == Other.Color
               && BackColor == Other.BackColor && Alignment == Other.Alignment && RightToLeft == Other.RightToLeft
               && WordWrap == Other.WordWrap && LineStyle == Other.LineStyle
               && std::memcmp(&LineWidthMm, &Other.LineWidthMm, sizeof(double)) == 0 && Picture == Other.Picture
               && BandName == Other.BandName && ItemName == Other.ItemName && Font == Other.Font;
    }
};

size_t qHash(const Style& S, size_t Seed = 0)
{
    // The font is left to ==: the names and the colours part nearly every
    // style from the others.
    return qHashMulti(Seed, int(S.Kind), S.FontResolved, quint64(S.Color.rgba64()), quint64(S.BackColor.rgba64()),
                      int(S.Alignment), S.RightToLeft, S.WordWrap, int(S.LineStyle), S.Picture, S.BandName,
                      S.ItemName);
}

// A length that marks a null text, which leaves 0 free for a text that is empty but not null.
constexpr quint32 NoText = std::numeric_limits<quint32>::max();

// One primitive of a kept page.
struct Item
{
    double Top = 0;
    quint32 ShapeIndex = 0;
    quint32 StyleIndex = 0;
    qint32 Record = -1;
    quint32 TextStart = 0;
    quint32 TextLength = NoText;       // NoText: a null text
};

// A band placed on a kept page: its top and record; the rest (name, kind,
// left edge, width and height) in the document's table of bands.
struct Band
{
    double Top = 0;
    quint32 Index = 0;
    qint32 Record = -1;
};

// What one band is apart from its place.
struct BandStyle
{
    QString Name;
    BandKind Kind = BandKind::Detail;
    Shape Place;

    bool operator==(const BandStyle& Other) const
    {
        return Kind == Other.Kind && Place == Other.Place && Name == Other.Name;
    }
};

size_t qHash(const BandStyle& B, size_t Seed = 0)
{
    return qHashMulti(Seed, B.Name, int(B.Kind), B.Place);
}

struct Page
{
    QList<Item> Items;
    QString Texts;                     // the texts of the items, one after the other
    QList<Band> Bands;
};

} // namespace

// Each hash gives the position of its key in the list beside it. Pages hold these positions, so
// entries are appended and never removed or reordered, even when a page is taken away.
struct PageList::Store
{
    QList<Page> Pages;
    QList<Shape> Shapes;
    QHash<Shape, quint32> ShapeIndexes;
    QList<Style> Styles;
    QHash<Style, quint32> StyleIndexes;
    QList<QImage> Pictures;
    QList<BandStyle> BandStyles;
    QHash<BandStyle, quint32> BandIndexes;

    // Gives the table index for the band, adding an entry at first sight. Forty instances of one
    // detail band with the same height share one entry; an instance stretched to another height
    // gets its own.
    quint32 bandOf(const PlacedBand& B)
    {
        const BandStyle style{B.Name, B.Kind, Shape{B.RectMm.x(), B.RectMm.width(), B.RectMm.height()}};
        const auto found = BandIndexes.constFind(style);
        if (found != BandIndexes.constEnd())
            return *found;
        const quint32 index = quint32(BandStyles.size());
        BandStyles.append(style);
        BandIndexes.insert(style, index);
        return index;
    }

    quint32 shapeOf(const QRectF& R)
    {
        const Shape s{R.x(), R.width(), R.height()};
        const auto found = ShapeIndexes.constFind(s);
        if (found != ShapeIndexes.constEnd())
            return *found;
        const quint32 index = quint32(Shapes.size());
        Shapes.append(s);
        ShapeIndexes.insert(s, index);
        return index;
    }

    // Searches from the newest picture back. The cache key settles the cheap case of a shared
    // image; otherwise the pixels are compared, so equal pictures loaded separately are still kept
    // once. A null picture is -1.
    int pictureOf(const QImage& Picture)
    {
        if (Picture.isNull())
            return -1;
        // A picture placed on every page is nearly always the same one.
        for (qsizetype i = Pictures.size() - 1; i >= 0; --i)
            if (Pictures.at(i).cacheKey() == Picture.cacheKey() || Pictures.at(i) == Picture)
                return int(i);
        Pictures.append(Picture);
        return int(Pictures.size() - 1);
    }

    quint32 styleOf(const Primitive& P)
    {
        Style s;
        s.Kind = P.Kind;
        s.Font = P.Font;
        s.FontResolved = P.Font.resolveMask();
        s.Color = P.Color;
        s.BackColor = P.BackColor;
        s.Alignment = P.Alignment;
        s.RightToLeft = P.RightToLeft;
        s.WordWrap = P.WordWrap;
        s.LineStyle = P.LineStyle;
        s.LineWidthMm = P.LineWidthMm;
        // The picture enters the style as an index, so comparing two styles never compares pixels.
        s.Picture = pictureOf(P.Picture);
        s.BandName = P.BandName;
        s.ItemName = P.ItemName;
        const auto found = StyleIndexes.constFind(s);
        if (found != StyleIndexes.constEnd())
            return *found;
        const quint32 index = quint32(Styles.size());
        Styles.append(s);
        StyleIndexes.insert(s, index);
        return index;
    }

    // The reverse of append. The rebuilt page owns its values, so changing it does not touch the
    // stored one.
    LaidOutPage unpack(qsizetype Index) const
    {
        const Page& page = Pages.at(Index);
        LaidOutPage whole;
        whole.Bands.reserve(page.Bands.size());
        for (const Band& band : page.Bands) {
            const BandStyle& style = BandStyles.at(band.Index);
            whole.Bands.append(PlacedBand{style.Name, style.Kind,
                                          QRectF(style.Place.Left, band.Top, style.Place.Width, style.Place.Height),
                                          band.Record});
        }
        whole.Items.reserve(page.Items.size());
        for (const Item& item : page.Items) {
            const Shape& shape = Shapes.at(item.ShapeIndex);
            const Style& style = Styles.at(item.StyleIndex);
            Primitive p;
            p.Kind = style.Kind;
            p.RectMm = QRectF(shape.Left, item.Top, shape.Width, shape.Height);
            // An empty text comes back empty and a null one null, so that isNull() answers as it
            // did before packing.
            if (item.TextLength != NoText)
                p.String = item.TextLength == 0 ? QString(QLatin1String(""))
                                                : page.Texts.mid(item.TextStart, item.TextLength);
            p.Font = style.Font;
            p.Color = style.Color;
            p.BackColor = style.BackColor;
            p.Alignment = style.Alignment;
            p.RightToLeft = style.RightToLeft;
            p.WordWrap = style.WordWrap;
            p.LineStyle = style.LineStyle;
            p.LineWidthMm = style.LineWidthMm;
            if (style.Picture >= 0)
                p.Picture = Pictures.at(style.Picture);
            p.BandName = style.BandName;
            p.ItemName = style.ItemName;
            p.Record = item.Record;
            whole.Items.append(std::move(p));
        }
        return whole;
    }
};

PageList::PageList() : d(std::make_shared<Store>()) {}

PageList::~PageList() = default;

PageList::PageList(const PageList& Other) = default;

PageList& PageList::operator=(const PageList& Other) = default;

// Must run before a reference into the Store is taken or an index is made, since it may replace d
// by a copy.
void PageList::detach()
{
    if (d.use_count() > 1)
        d = std::make_shared<Store>(*d);
}

qsizetype PageList::size() const
{
    return d->Pages.size();
}

// Unpacks the whole page at each call, so a caller that needs several things from a page should
// keep the result. Index must be in range.
const LaidOutPage PageList::at(qsizetype Index) const
{
    return d->unpack(Index);
}

void PageList::append(const LaidOutPage& Whole)
{
    detach();
    Page page;
    page.Bands.reserve(Whole.Bands.size());
    for (const PlacedBand& band : Whole.Bands)
        page.Bands.append(Band{band.RectMm.y(), d->bandOf(band), band.Record});
    page.Items.reserve(Whole.Items.size());
    qsizetype chars = 0;
    for (const Primitive& p : Whole.Items)
        chars += p.String.size();
    page.Texts.reserve(chars);
    for (const Primitive& p : Whole.Items) {
        Item item;
        item.Top = p.RectMm.y();
        item.ShapeIndex = d->shapeOf(p.RectMm);
        item.StyleIndex = d->styleOf(p);
        item.Record = p.Record;
        // The start is the buffer's length before the text is added: after texts of 5 and 3
        // characters, the next one starts at 8.
        if (!p.String.isNull()) {
            item.TextStart = quint32(page.Texts.size());
            item.TextLength = quint32(p.String.size());
            page.Texts.append(p.String);
        }
        page.Items.append(item);
    }
    d->Pages.append(std::move(page));
}

// Needs at least one page. The tables keep the entries the page used, as other pages may point to
// them.
LaidOutPage PageList::takeLast()
{
    LaidOutPage page = at(size() - 1);
    detach();
    d->Pages.removeLast();
    return page;
}

void PageList::clear()
{
    // A new Store and not an emptied one, so copies that share the old Store keep their pages.
    d = std::make_shared<Store>();
}

void PageList::appendToText(qsizetype PageIndex, qsizetype ItemIndex, const QString& Suffix)
{
    detach();
    Page& page = d->Pages[PageIndex];
    Item& item = page.Items[ItemIndex];
    // The text moves to the end of the page's buffer with its suffix.
    const QString text = item.TextLength == NoText ? QString() : page.Texts.mid(item.TextStart, item.TextLength);
    // Growing the text in place would shift the starts of the texts behind it. For example, 3
    // characters at 10 in a buffer of 40, with a suffix of 2, become 5 characters at 40; the old
    // ones stay in the buffer unused. A null text becomes just the suffix.
    item.TextStart = quint32(page.Texts.size());
    item.TextLength = quint32(text.size() + Suffix.size());
    page.Texts.append(text);
    page.Texts.append(Suffix);
}

} // namespace rpt
