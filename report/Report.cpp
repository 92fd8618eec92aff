/*
 * Turns a report's bands, items and rows into pages of primitives positioned in millimetres.
 * Prepare makes a Layout for one run, which walks the row source from first to last, runs the
 * hooks of each band, and places the band on the current page or the next. Finished pages are
 * collected in a LaidOutDocument or passed one by one to a sink. Page numbers are written after a
 * page is laid out. Runs work on the report's own bands and source, so two runs of one report must
 * not overlap.
 */
#include "Report.h"

#include "FbQuery.h"
#include "ReportRenderer.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>
#include <limits>

namespace rpt {

// ---- Page setup ------------------------------------------------------------

PageSetup PageSetup::A4Portrait()
{
    return PageSetup{};
}

PageSetup PageSetup::A4Landscape()
{
    PageSetup p;
    p.Orientation = QPageLayout::Landscape;
    return p;
}

PageSetup PageSetup::Custom(double WidthMm, double HeightMm, QPageLayout::Orientation Orientation)
{
    PageSetup p;
    p.SizeMm = QSizeF(WidthMm, HeightMm);
    p.Orientation = Orientation;
    return p;
}

PageSetup PageSetup::RollOf(double WidthMm)
{
    PageSetup p;
    // The height is a starting value: a roll has no fixed length, and Layout::FinishPage sets the
    // document's height from the content.
    p.SizeMm = QSizeF(WidthMm, 297.0);
    p.Orientation = QPageLayout::Portrait;
    p.MarginsMm = QMarginsF(3.0, 3.0, 3.0, 3.0);
    p.Roll = true;
    return p;
}

QSizeF PageSetup::PageSizeMm() const
{
    // SizeMm is the paper before turning: 210 by 297 in landscape gives 297 by 210. A roll is
    // never turned, as that would make its length the width.
    if (Orientation == QPageLayout::Landscape && !Roll)
        return SizeMm.transposed();
    return SizeMm;
}

QRectF PageSetup::PrintableRectMm() const
{
    const QSizeF s = PageSizeMm();
    return QRectF(MarginsMm.left(), MarginsMm.top(),
                  s.width() - MarginsMm.left() - MarginsMm.right(),
                  s.height() - MarginsMm.top() - MarginsMm.bottom());
}

QPageLayout PageSetup::ToPageLayout() const
{
    // QPageSize holds the paper upright; the orientation turns it.
    const QSizeF s = PageSizeMm();
    // Judged by the final shape and not by Orientation: a portrait page 100 wide and 60 high is
    // passed on as 60 by 100 paper in landscape.
    const bool landscape = s.width() > s.height();
    const QSizeF upright(std::min(s.width(), s.height()), std::max(s.width(), s.height()));
    const QPageSize size(upright, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    // No margins here, because the layout already places everything inside the printable rectangle
    // and they would count twice.
    return QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

// ---- Row sources -----------------------------------------------------------

QueryRowSource::QueryRowSource(FbQuery* Query) : m_query(Query) {}

void QueryRowSource::First()
{
    m_recNo = 0;
    if (m_query && m_query->isOpen())
        m_query->first();
}

void QueryRowSource::Next()
{
    // Returns before counting at the end, so m_recNo stays the number of steps taken since First.
    if (!m_query || !m_query->isOpen() || m_query->eof())
        return;
    m_query->next();
    ++m_recNo;
}

bool QueryRowSource::Eof() const
{
    return !m_query || !m_query->isOpen() || m_query->isEmpty() || m_query->eof();
}

// A closed or finished query, an unknown field and a database null all give an invalid QVariant,
// which FormatByMask turns into an empty text.
QVariant QueryRowSource::Value(const QString& FieldName) const
{
    if (Eof())
        return QVariant();
    const int index = m_query->fieldIndex(FieldName);
    if (index < 0)
        return QVariant();
    const FbField f = m_query->field(index);
    if (f.isNull())
        return QVariant();
    return f.value();
}

int QueryRowSource::RecNo() const
{
    return m_recNo;
}

TableRowSource::TableRowSource(QStringList Columns) : m_columns(std::move(Columns)) {}

// The length is not checked against the columns. In a short row the missing columns read as
// invalid values, since QList::value gives a default outside its range.
void TableRowSource::AddRow(QVariantList Values)
{
    m_rows.append(std::move(Values));
}

int TableRowSource::RowCount() const
{
    return int(m_rows.size());
}

void TableRowSource::Clear()
{
    m_rows.clear();
    m_row = 0;
}

QVariant TableRowSource::ValueAt(int Row, int Column) const
{
    if (Row < 0 || Row >= m_rows.size())
        return QVariant();
    return m_rows[Row].value(Column);
}

void TableRowSource::First()
{
    m_row = 0;
}

void TableRowSource::Next()
{
    // m_row stops at the row count, which is what Eof tests for; an empty table is at its end from
    // the start.
    if (m_row < m_rows.size())
        ++m_row;
}

bool TableRowSource::Eof() const
{
    return m_row >= m_rows.size();
}

QVariant TableRowSource::Value(const QString& FieldName) const
{
    if (Eof())
        return QVariant();
    // Names match regardless of case, and the first of two equal names wins.
    for (int column = 0; column < m_columns.size(); ++column)
        if (m_columns[column].compare(FieldName, Qt::CaseInsensitive) == 0)
            return m_rows[m_row].value(column);
    return QVariant();
}

int TableRowSource::RecNo() const
{
    return m_row;
}

// ---- Bands -----------------------------------------------------------------

ReportItem* ReportBand::appendItem(std::vector<std::unique_ptr<ReportItem>>& Items, ItemKind Kind,
                                   const QString& Name, const QRectF& RectMm)
{
    auto item = std::make_unique<ReportItem>();
    item->Name = Name;
    item->Kind = Kind;
    item->Rect = RectMm;
    // The font is copied now, so a later change of the report's Font does not reach items already
    // added.
    if (m_report)
        item->Font = m_report->Font;
    item->m_band = this;
    Items.push_back(std::move(item));
    // The vector owns the item through a unique_ptr, so the pointer stays valid while the vector
    // grows.
    return Items.back().get();
}

ReportItem* ReportBand::AddItem(ItemKind Kind, const QString& Name, const QRectF& RectMm)
{
    return appendItem(m_items, Kind, Name, RectMm);
}

ReportItem* ReportBand::AddLabel(const QString& Name, const QRectF& RectMm, const QString& Text)
{
    ReportItem* item = AddItem(ItemKind::Label, Name, RectMm);
    item->Text = Text;
    return item;
}

ReportItem* ReportBand::AddField(const QString& Name, const QRectF& RectMm, const QString& FieldName,
                                 const QString& DisplayMask)
{
    ReportItem* item = AddItem(ItemKind::DataField, Name, RectMm);
    item->FieldName = FieldName;
    item->DisplayMask = DisplayMask;
    return item;
}

ReportItem* ReportBand::Item(const QString& Name) const
{
    for (const auto& item : m_items)
        if (item->Name == Name)
            return item.get();
    return nullptr;
}

// These items last for one instance of the band: Layout::Prepare clears them before the band's
// hook runs and again once they are primitives. Add them from a hook and do not keep the pointer.
// Item() does not find them.
ReportItem* ReportBand::AddRecordItem(ItemKind Kind, const QString& Name, const QRectF& RectMm)
{
    return appendItem(m_recordItems, Kind, Name, RectMm);
}

// ---- The laid-out document -------------------------------------------------

QStringList LaidOutDocument::TextsOnPage(int PageIndex) const
{
    QStringList texts;
    if (PageIndex < 0 || PageIndex >= Pages.size())
        return texts;
    // Held in a local while its items are walked, since PageList builds a page anew as a value.
    const LaidOutPage page = Pages[PageIndex];
    for (const Primitive& p : page.Items)
        if (p.Kind == Primitive::Text)
            texts.append(p.String);
    return texts;
}

QList<Primitive> LaidOutDocument::ItemsNamed(const QString& ItemName, int PageIndex) const
{
    QList<Primitive> found;
    for (int i = 0; i < Pages.size(); ++i) {
        // A negative PageIndex searches all pages; one past the end finds nothing.
        if (PageIndex >= 0 && i != PageIndex)
            continue;
        const LaidOutPage page = Pages[i];
        for (const Primitive& p : page.Items)
            if (p.ItemName == ItemName)
                found.append(p);
    }
    return found;
}

QList<PlacedBand> LaidOutDocument::BandsOnPage(int PageIndex) const
{
    if (PageIndex < 0 || PageIndex >= Pages.size())
        return {};
    return Pages[PageIndex].Bands;
}

// ---- Layout ----------------------------------------------------------------

namespace {

// Natural size of a picture, at 96 dots per inch.
QSizeF naturalSizeMm(const QImage& image)
{
    // With 25.4 mm to the inch, 192 pixels come out as 50.8 mm; a resolution stored in the image
    // is not consulted.
    return QSizeF(image.width() * 25.4 / 96.0, image.height() * 25.4 / 96.0);
}

// The part of Image drawn into Box by the sizing rule: the target rectangle
// (never outside Box) and the picture to draw there.
// A one-line text that would fill its item, or run past it, is printed in a
// smaller size (not below MinShrunkPoints) until it stands whole with
// TextGapMm to spare, and centred, so that it never touches a text beside
// its item. A text with room to spare keeps its size and place.
void fitToItem(Primitive& p)
{
    const double room = p.RectMm.width() - TextGapMm;
    if (FitsOnOneLine(p.String, p.Font, room))
        return;
    // Goes down by half a point at a time, and max() makes the last step land on the minimum. A
    // font already at or below the minimum keeps its size and the text is just centred.
    while (p.Font.pointSizeF() > MinShrunkPoints && !FitsOnOneLine(p.String, p.Font, room))
        p.Font.setPointSizeF(std::max(MinShrunkPoints, p.Font.pointSizeF() - 0.5));
    p.Alignment = (p.Alignment & ~Qt::AlignHorizontal_Mask) | Qt::AlignHCenter;
}

// Stretch leaves target as the whole box, whatever the proportions. The other rules keep the
// proportions and centre the picture. With a null image or an empty box, target is the box and the
// picture is passed on unchanged.
void fitImage(const QImage& image, const QRectF& box, ImageSizing sizing, QRectF& target, QImage& picture)
{
    picture = image;
    target = box;
    if (image.isNull() || box.width() <= 0 || box.height() <= 0)
        return;
    const QSizeF natural = naturalSizeMm(image);
    auto centred = [&](const QSizeF& s) {
        return QRectF(box.center().x() - s.width() / 2, box.center().y() - s.height() / 2, s.width(), s.height());
    };
    switch (sizing) {
    case ImageSizing::Stretch:
        return;
    case ImageSizing::Scale:
        target = centred(natural.scaled(box.size(), Qt::KeepAspectRatio));
        return;
    case ImageSizing::ScaleDownOnly:
        if (natural.width() <= box.width() && natural.height() <= box.height())
            target = centred(natural);
        else
            target = centred(natural.scaled(box.size(), Qt::KeepAspectRatio));
        return;
    case ImageSizing::Center: {
        // For example, a picture 384 pixels wide is 101.6 mm. In a box 50.8 mm wide the visible
        // part starts 25.4 mm in, so the cut begins at pixel 96 and takes 192 pixels.
        const QRectF whole = centred(natural);
        target = whole.intersected(box);
        // Crop the picture to the visible part.
        const double sx = image.width() / whole.width();
        const double sy = image.height() / whole.height();
        const QRect source(qRound((target.left() - whole.left()) * sx), qRound((target.top() - whole.top()) * sy),
                           qRound(target.width() * sx), qRound(target.height() * sy));
        // Rounding may reach a pixel past the edge, which copy() would fill with blank pixels; the
        // intersection prevents that.
        picture = image.copy(source.intersected(image.rect()));
        return;
    }
    }
}

} // namespace

// Walks the report once and places band instances on pages.
class Layout
{
public:
    // With a sink, each page is handed over as soon as it is whole and then
    // dropped; PageTotal is what "page x of y" prints (the pages are not
    // all known yet).
    explicit Layout(Report& report, const PageSink* sink = nullptr, int pageTotal = -1)
        : m_report(report), m_sink(sink), m_pageTotal(pageTotal)
    {
    }

    LaidOutDocument Run();
    // Pages made (with a sink: handed over), and whether the sink stopped it.
    int PagesMade() const { return m_pagesDone + int(m_doc.Pages.size()); }
    bool Stopped() const { return m_stopped; }

private:
    // A band instance whose hooks have run but which has no place yet; its final height decides on
    // which page it goes.
    struct PreparedBand {
        ReportBand* band = nullptr;
        double height = 0;
        QColor color;
        QList<Primitive> items;       // rectangles relative to the band
        QList<int> systemItems;       // indexes into items of page-number fields
        QList<SystemValue> systemKinds;
    };
    // A page-number text still to be completed, found again by its index. Items of a page must not
    // be reordered or removed until NumberPages has run.
    struct SystemFix {
        int page;
        int item;
        SystemValue kind;
    };

    bool Prepare(ReportBand& band, int record, PreparedBand& out);
    static void Stretch(PreparedBand& out, const QList<int>& stretched);
    void Emit(PreparedBand& prepared, double top, int record);   // moves the items out
    void PlaceBody(ReportBand& band, int record);
    void StartPage();
    void FinishPage();
    void NumberPages(int total);
    void HandOver();
    QList<ReportBand*> BandsOf(BandKind kind) const;
    double Bottom() const;

    Report& m_report;
    LaidOutDocument m_doc;
    QRectF m_printable;
    double m_cursor = 0;       // top of the next band on the current page
    double m_bodyStart = 0;    // where the current page's body began
    double m_footerHeight = 0; // reserved at the bottom of the current page
    bool m_firstPage = true;
    LaidOutPage m_page;         // the page being made; kept in m_doc once whole
    QList<SystemFix> m_fixes;   // page: index into m_doc.Pages (the one being made: its size)
    const PageSink* m_sink = nullptr;
    int m_pageTotal = -1;
    int m_pagesDone = 0;        // pages already handed to the sink
    bool m_stopped = false;
};

// Keeps the order in which the bands were added, so that is the printing order among bands of one
// kind.
QList<ReportBand*> Layout::BandsOf(BandKind kind) const
{
    QList<ReportBand*> bands;
    for (const auto& b : m_report.Bands())
        if (b->Kind == kind)
            bands.append(b.get());
    return bands;
}

double Layout::Bottom() const
{
    // A roll never runs out of room, so PlaceBody never breaks it and the report becomes a single
    // page.
    if (m_report.Page.Roll)
        return std::numeric_limits<double>::infinity();
    return m_printable.bottom() - m_footerHeight;
}

// Runs the hooks and turns one instance of the band into primitives relative to its own corner.
// False means nothing is to be printed, and out is then untouched. Hooks work on the band and
// items themselves, so what they change there stays for the next records.
bool Layout::Prepare(ReportBand& band, int record, PreparedBand& out)
{
    if (!band.Visible)
        return false;
    band.m_recordItems.clear();
    bool printIt = true;
    if (band.BeforePrint)
        band.BeforePrint(band, printIt);
    // printIt leaves out this instance alone. If a hook clears Visible instead, the band stays
    // hidden for the following records too, because the test at the top returns before the hook is
    // called again.
    if (!printIt || !band.Visible) {
        band.m_recordItems.clear();
        return false;
    }
    out.band = &band;
    out.height = band.HeightMm;
    out.color = band.Color;

    QList<int> stretched;   // indexes into out.items of texts that may grow
    auto prepareItem = [&](ReportItem& item) {
        if (!item.Visible)
            return;
        QString text;
        switch (item.Kind) {
        case ItemKind::Label:
            text = item.Text;
            break;
        case ItemKind::DataField:
            text = m_report.Source ? Report::FormatByMask(m_report.Source->Value(item.FieldName), item.DisplayMask)
                                   : QString();
            break;
        case ItemKind::SystemField:
            text = item.Text;
            if (item.System == SystemValue::PrintDate)
                text += QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd"));
            else if (item.System == SystemValue::PrintDateTime)
                text += QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm"));
            break;
        default:
            break;
        }
        // The hook gets the text already formatted and runs before the primitive is filled, so a
        // font or colour it sets on the item counts for this record.
        bool printItem = true;
        if (item.BeforePrint)
            item.BeforePrint(item, text, printItem);
        if (!printItem || !item.Visible)
            return;

        Primitive p;
        p.RectMm = item.Rect;
        p.Font = item.Font;
        p.Color = item.Color;
        p.BackColor = item.BackColor;
        p.Alignment = item.Alignment;
        p.RightToLeft = item.RightToLeft;
        p.WordWrap = item.WordWrap;
        p.LineStyle = item.LineStyle;
        p.LineWidthMm = item.LineWidthMm;
        p.BandName = band.Name;
        p.ItemName = item.Name;
        p.Record = record;
        switch (item.Kind) {
        case ItemKind::Label:
        case ItemKind::DataField:
        case ItemKind::SystemField:
            p.Kind = Primitive::Text;
            p.String = text;
            // Wrapped texts are left alone, as are fonts sized in pixels, whose pointSizeF() is
            // -1. Texts accepted by IsFigureText shrink even when the item does not ask for it.
            if (!item.WordWrap && p.Font.pointSizeF() > 0 && !p.String.isEmpty()
                && (item.ShrinkToFit || IsFigureText(p.String)))
                fitToItem(p);
            if (item.Kind == ItemKind::SystemField
                && (item.System == SystemValue::PageNumber || item.System == SystemValue::LastPageNumber)) {
                // The size of items is the index this text is about to get, as no return lies
                // between here and the append below. NumberPages adds the number later.
                out.systemItems.append(int(out.items.size()));
                out.systemKinds.append(item.System);
            }
            break;
        case ItemKind::Image:
            p.Kind = Primitive::Image;
            fitImage(item.Image, item.Rect, item.Sizing, p.RectMm, p.Picture);
            // Without a picture no primitive is made.
            if (p.Picture.isNull())
                return;
            break;
        case ItemKind::Line:
            p.Kind = Primitive::Line;
            break;
        case ItemKind::Frame:
            p.Kind = Primitive::Rect;
            break;
        }
        if (item.Stretch && item.WordWrap && p.Kind == Primitive::Text)
            stretched.append(int(out.items.size()));
        out.items.append(std::move(p));
    };

    // Indexes are used and not iterators, because an item's hook may add record items while the
    // loops run, and a growing vector would invalidate iterators. The size is read at each step,
    // so items added on the way are prepared too.
    for (size_t i = 0; i < band.m_items.size(); ++i)
        prepareItem(*band.m_items[i]);
    // Items added by the band's hook (or by an item hook) for this instance.
    for (size_t i = 0; i < band.m_recordItems.size(); ++i)
        prepareItem(*band.m_recordItems[i]);
    band.m_recordItems.clear();
    Stretch(out, stretched);
    return true;
}

// Finds the largest overflow and the highest bottom edge among the overflowing texts, then fits
// the rest to them. Say a text from 0 to 5 needs 12 mm in a band of 6: grow is 7 and from is 5.
// The text becomes 12 high, an item starting at 5 moves to 12, a frame from 0 to 6 now ends at 13,
// and the band is 13 high.
void Layout::Stretch(PreparedBand& out, const QList<int>& stretched)
{
    // A text grows its band only when it wraps onto more lines than its
    // height holds; a text on one line keeps the band's design height.
    const auto overflow = [](const Primitive& p) {
        const double needed = TextHeightMm(p.String, p.Font, p.RectMm.width());
        // The huge width rules out wrapping, so this is the text's height without it.
        const double oneLine = TextHeightMm(p.String, p.Font, 1e6);
        return needed <= p.RectMm.height() + 1e-6 || needed <= oneLine + 1e-6 ? 0.0 : needed - p.RectMm.height();
    };
    double grow = 0;
    double from = std::numeric_limits<double>::infinity();
    for (int index : stretched) {
        Primitive& p = out.items[index];
        const double over = overflow(p);
        if (over <= 0)
            continue;
        grow = std::max(grow, over);
        from = std::min(from, p.RectMm.bottom());
    }
    if (grow <= 0)
        return;
    for (int i = 0; i < out.items.size(); ++i) {
        Primitive& p = out.items[i];
        // The overflow is measured again; each primitive is changed once, after its own test, so
        // the answer agrees with the first pass.
        if (stretched.contains(i) && overflow(p) > 0) {
            p.RectMm.setHeight(p.RectMm.height() + grow);
            // All overflowing texts grow by the largest amount. One that needed less would drift
            // down in the spare height if it were not aligned to the top.
            p.Alignment = (p.Alignment & Qt::AlignHorizontal_Mask) | Qt::AlignTop;
        } else if (p.RectMm.top() >= from - 1e-6) {
            p.RectMm.translate(0, grow);
        } else if (p.RectMm.bottom() > from + 1e-6) {
            // Frames and lines reaching below the grown text grow with it.
            p.RectMm.setHeight(p.RectMm.height() + grow);
        }
    }
    out.height += grow;
}

void Layout::Emit(PreparedBand& prepared, double top, int record)
{
    LaidOutPage& page = m_page;
    const QRectF bandRect(m_printable.left(), top, m_printable.width(), prepared.height);
    page.Bands.append(PlacedBand{prepared.band->Name, prepared.band->Kind, bandRect, record});
    if (prepared.color.isValid()) {
        Primitive fill;
        fill.Kind = Primitive::Rect;
        fill.RectMm = bandRect;
        fill.BackColor = prepared.color;
        fill.Color = QColor();
        fill.LineStyle = Qt::NoPen;
        fill.LineWidthMm = 0;
        fill.BandName = prepared.band->Name;
        fill.Record = record;
        page.Items.append(std::move(fill));
    }
    // Read after the background was added: with the background at index 10 the band's items start
    // at 11, and a page number that was item 2 of the band is item 13 of the page.
    const int first = int(page.Items.size());
    for (Primitive& p : prepared.items) {
        p.RectMm.translate(bandRect.topLeft());
        page.Items.append(std::move(p));
    }
    // The count of collected pages is the index this page will get; with a sink nothing is
    // collected and it stays 0.
    for (int i = 0; i < prepared.systemItems.size(); ++i)
        m_fixes.append(SystemFix{int(m_doc.Pages.size()), first + prepared.systemItems[i], prepared.systemKinds[i]});
}

// Whether Band would leave its space blank: no background, and every item
// hidden or a picture without a picture (a logo that was never chosen).
// A band with a hook may print something and counts as printing.
static bool printsNothing(const ReportBand& Band)
{
    if (Band.Color.isValid() || Band.BeforePrint)
        return false;
    // A visible label counts as printing even if its text is empty, while a band without items
    // prints nothing.
    for (const auto& item : Band.Items()) {
        if (!item->Visible)
            continue;
        if (item->BeforePrint || item->Kind != ItemKind::Image || !item->Image.isNull())
            return false;
    }
    return true;
}

void Layout::StartPage()
{
    m_page = LaidOutPage{};
    m_cursor = m_printable.top();
    // Settled before the body starts, because Bottom() subtracts it whenever PlaceBody tests for
    // room.
    m_footerHeight = 0;
    // A footer that prints nothing keeps no space from the body, so that
    // the totals are not sent alone to a new page for an empty strip.
    if (!m_report.Page.Roll)
        for (ReportBand* b : BandsOf(BandKind::PageFooter))
            if (b->Visible && !printsNothing(*b))
                m_footerHeight += b->HeightMm;

    QList<ReportBand*> heads = BandsOf(BandKind::PageHeader);
    // The title stands between the page headers and the column headers, on the first page alone.
    if (m_firstPage)
        heads += BandsOf(BandKind::Title);
    heads += BandsOf(BandKind::ColumnHeader);
    m_firstPage = false;
    for (ReportBand* b : heads) {
        PreparedBand prepared;
        if (!Prepare(*b, -1, prepared))
            continue;
        Emit(prepared, m_cursor, -1);
        m_cursor += prepared.height;
    }
    // PlaceBody compares the cursor with this to see whether the page holds any body yet.
    m_bodyStart = m_cursor;
}

void Layout::FinishPage()
{
    // All footers are prepared before the first is placed, since the stack ends at the bottom edge
    // and its whole height must be known. With the edge at 287, footers of 8 and 6 mm start at 273
    // and 281.
    QList<PreparedBand> footers;
    double height = 0;
    for (ReportBand* b : BandsOf(BandKind::PageFooter)) {
        // One that prints nothing kept no space (StartPage): it is left out,
        // not laid over the body.
        if (!m_report.Page.Roll && printsNothing(*b))
            continue;
        PreparedBand prepared;
        if (!Prepare(*b, -1, prepared))
            continue;
        height += prepared.height;
        footers.append(std::move(prepared));
    }
    // At the bottom of the page (a roll: right after the content).
    double top = m_report.Page.Roll ? m_cursor : m_printable.bottom() - height;
    for (PreparedBand& f : footers) {
        Emit(f, top, -1);
        top += f.height;
    }
    if (m_report.Page.Roll) {
        // The length goes into the document's copy of the page setup, before the page is handed
        // over, so that the sink sees it. Content ending at 84 mm with a margin of 3 gives 87 mm.
        m_cursor = top;
        // One page as long as its content.
        m_doc.Page.SizeMm.setHeight(std::max(m_cursor + m_report.Page.MarginsMm.bottom(), 10.0));
    }
    if (m_sink) {
        HandOver();
    } else {
        m_doc.Pages.append(m_page);
        m_page = LaidOutPage{};
    }
}

// Writes the page numbers into the pages held, counting from the pages
// already handed over.
void Layout::NumberPages(int total)
{
    // The third page gets its number in either mode: collected, m_pagesDone is 0 and fix.page is
    // 2; with a sink, m_pagesDone is 2 and fix.page is 0.
    for (const SystemFix& fix : m_fixes) {
        const QString number = QString::number(fix.kind == SystemValue::PageNumber ? m_pagesDone + fix.page + 1 : total);
        // A collected page is packed and is changed through its PageList; with a sink the page is
        // still in m_page.
        if (fix.page < m_doc.Pages.size())
            m_doc.Pages.appendToText(fix.page, fix.item, number);
        else
            m_page.Items[fix.item].String += number;
    }
    m_fixes.clear();
}

void Layout::HandOver()
{
    // Must come before the count goes up and before the page is moved away, as it uses both.
    NumberPages(m_pageTotal);
    const int index = m_pagesDone;
    const LaidOutPage page = std::move(m_page);
    m_page = LaidOutPage{};
    ++m_pagesDone;
    // A refusal by the sink, even of the last page, makes Report::Prepare return -1.
    if (!(*m_sink)(m_doc, page, index))
        m_stopped = true;
}

void Layout::PlaceBody(ReportBand& band, int record)
{
    // Prepared before the room is tested, because the height is known only after stretching. The
    // band's hook has thus run before the footer hooks of the page being closed: a running total
    // kept by a detail hook already includes the record that moves to the next page.
    PreparedBand prepared;
    if (!Prepare(band, record, prepared))
        return;
    // A band that does not fit goes to the next page (unless the page holds
    // nothing else yet: then it is placed and cut by the page's edge).
    if (m_cursor + prepared.height > Bottom() + 1e-6 && m_cursor > m_bodyStart + 1e-6) {
        // With the bottom at 280 and the cursor at 276, a band of 6 mm would end at 282 and comes
        // here, while one of 4 mm still fits.
        FinishPage();
        // No new page is begun after a stop, and the prepared band is dropped.
        if (m_stopped)
            return;
        StartPage();
    }
    Emit(prepared, m_cursor, record);
    m_cursor += prepared.height;
}

LaidOutDocument Layout::Run()
{
    m_doc.Page = m_report.Page;
    m_doc.Title = m_report.Title;
    m_printable = m_report.Page.PrintableRectMm();

    RowSource* source = m_report.Source;
    if (source) {
        source->First();
        // Returning before StartPage gives a document without pages. With PrintEmpty, or with no
        // source at all, the headers, summary and footers still print.
        if (source->Eof() && !m_report.PrintEmpty)
            return m_doc;
    }

    StartPage();
    if (source) {
        const QList<ReportBand*> details = BandsOf(BandKind::Detail);
        for (; !source->Eof() && !m_stopped; source->Next()) {
            const int record = source->RecNo();
            for (ReportBand* b : details)
                if (!m_stopped)
                    PlaceBody(*b, record);
        }
    }
    // The source is past its last row by now, so with the row sources above a data field in a
    // summary band has no value; totals have to come from hooks or labels.
    for (ReportBand* b : BandsOf(BandKind::Summary))
        if (!m_stopped)
            PlaceBody(*b, -1);
    // After a stop the page begun is not finished: no footer is added and nothing more goes to the
    // sink.
    if (m_stopped)
        return m_doc;
    FinishPage();
    // The total is known only now, so collected pages are numbered in one go at the end.
    if (!m_sink)
        NumberPages(m_doc.PageCount());
    return m_doc;
}

// ---- The report ------------------------------------------------------------

Report::Report()
{
    // An Arabic font named explicitly, so that the PDF embeds it.
    Font.setFamilies({QStringLiteral("Noto Sans Arabic"), QStringLiteral("Noto Naskh Arabic"),
                      QStringLiteral("DejaVu Sans")});
    Font.setPointSizeF(10);
}

Report::~Report() = default;

ReportBand* Report::AddBand(BandKind Kind, const QString& Name, double HeightMm)
{
    auto band = std::make_unique<ReportBand>();
    band->Kind = Kind;
    band->Name = Name;
    band->HeightMm = HeightMm;
    // The band takes its items' default font through this pointer, so the report must stay in
    // place while items are added.
    band->m_report = this;
    m_bands.push_back(std::move(band));
    return m_bands.back().get();
}

ReportBand* Report::Band(const QString& Name) const
{
    for (const auto& b : m_bands)
        if (b->Name == Name)
            return b.get();
    return nullptr;
}

ReportItem* Report::Item(const QString& Name) const
{
    for (const auto& b : m_bands)
        if (ReportItem* item = b->Item(Name))
            return item;
    return nullptr;
}

LaidOutDocument Report::Prepare()
{
    Layout layout(*this);
    return layout.Run();
}

int Report::Prepare(const PageSink& Sink, int PageTotal)
{
    Layout layout(*this, &Sink, PageTotal);
    layout.Run();
    return layout.Stopped() ? -1 : layout.PagesMade();
}

// Runs a complete layout and discards the pages, so the hooks are called and the source is walked
// to its end. The count fits a later run only if the hooks and rows give the same results again.
int Report::CountPages()
{
    const PageSink discard = [](const LaidOutDocument&, const LaidOutPage&, int) { return true; };
    return Prepare(discard);
}


QString Report::FormatByMask(const QVariant& Value, const QString& Mask)
{
    // A missing value prints as nothing, not as 0.
    if (!Value.isValid() || Value.isNull())
        return QString();
    const int type = Value.typeId();
    const bool numeric = type == QMetaType::Double || type == QMetaType::Float || type == QMetaType::Int
        || type == QMetaType::UInt || type == QMetaType::LongLong || type == QMetaType::ULongLong
        || type == QMetaType::Long || type == QMetaType::Short || type == QMetaType::UShort;
    // The mask applies to numbers alone; dates have fixed formats and other types their plain
    // text.
    if (!numeric) {
        if (type == QMetaType::QDateTime)
            return Value.toDateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm"));
        if (type == QMetaType::QDate)
            return Value.toDate().toString(QStringLiteral("yyyy/MM/dd"));
        return Value.toString();
    }
    const double v = Value.toDouble();
    if (Mask.isEmpty()) {
        // Fifteen digits hide the rounding of binary fractions: 0.1 + 0.2 prints as 0.3.
        if (type == QMetaType::Double || type == QMetaType::Float)
            return QString::number(v, 'g', 15);
        return Value.toString();
    }

    // The mask: "," anywhere in the integer part asks for thousands
    // separators; zeros after "." are required decimals, "#" optional ones;
    // zeros before "." the least number of integer digits.
    const int point = int(Mask.indexOf(QLatin1Char('.')));
    const QString intPart = point < 0 ? Mask : Mask.left(point);
    const QString fracPart = point < 0 ? QString() : Mask.mid(point + 1);
    const bool thousands = intPart.contains(QLatin1Char(','));
    const int minInt = int(intPart.count(QLatin1Char('0')));
    int minDec = 0, maxDec = 0;
    for (QChar c : fracPart) {
        if (c == QLatin1Char('0')) {
            ++minDec;
            ++maxDec;
        } else if (c == QLatin1Char('#')) {
            ++maxDec;
        }
    }

    // Rounds the magnitude to the most decimals the mask allows; the sign is put back at the end.
    // Under "#,##0.##", 1234.5 becomes 1234.50, loses its optional zero and ends as 1,234.5.
    QString digits = QString::number(std::fabs(v), 'f', maxDec);
    QString intDigits = digits, decDigits;
    const int dot = int(digits.indexOf(QLatin1Char('.')));
    if (dot >= 0) {
        intDigits = digits.left(dot);
        decDigits = digits.mid(dot + 1);
    }
    while (decDigits.size() > minDec && decDigits.endsWith(QLatin1Char('0')))
        decDigits.chop(1);
    // Without a zero before the point a lone 0 is dropped: "#.00" shows 0.5 as .50. Under "#" a 0
    // would leave nothing, and the test for an empty result below restores it.
    if (intDigits == QLatin1String("0") && minInt == 0)
        intDigits.clear();
    // Padding comes before the separators: under "0,000" a 7 becomes 0007 and then 0,007.
    while (intDigits.size() < minInt)
        intDigits.prepend(QLatin1Char('0'));
    if (thousands) {
        // Works from the right, so an insertion does not shift the positions still to come:
        // 1234567 gets its commas at 4 and then at 1.
        for (int i = int(intDigits.size()) - 3; i > 0; i -= 3)
            intDigits.insert(i, QLatin1Char(','));
    }
    // Looks at the rounded digits, not at v, so that -0.004 under "0.00" prints as 0.00 without a
    // minus.
    bool zero = true;
    for (QChar c : intDigits + decDigits)
        if (c.isDigit() && c != QLatin1Char('0'))
            zero = false;
    QString out = intDigits;
    if (!decDigits.isEmpty())
        out += QLatin1Char('.') + decDigits;
    if (out.isEmpty())
        out = QStringLiteral("0");
    if (v < 0 && !zero)
        out.prepend(QLatin1Char('-'));
    return out;
}

QFont SizedFont(QFont Font, double Points, bool Bold)
{
    // Font is passed by value, so the caller's own font keeps its size and weight.
    Font.setPointSizeF(Points);
    Font.setBold(Bold);
    return Font;
}

} // namespace rpt
