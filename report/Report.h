#pragma once

// The banded report engine.
//
// A Report holds a page setup and bands; bands hold items. Laying a report
// out walks its row source once, runs every before-print hook exactly once per
// printed band instance, and produces a LaidOutDocument: pages of positioned
// primitives in millimetres. The same document is then painted for the
// preview, a printer and a PDF file (ReportRenderer.h), so hooks with side
// effects (running totals) never run twice.
//
// Geometry: every length is in millimetres. An item's Rect is relative to
// its band's top-left corner; band widths are the printable width of the page.
// Nothing here knows about accounting or includes Widgets headers.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPageLayout>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <iterator>
#include <memory>
#include <vector>

class FbQuery;

namespace rpt {

// The smallest size a one-line text is shrunk to so that it fits its item
// (ReportItem::ShrinkToFit).
constexpr double MinShrunkPoints = 5;
// The room a one-line text that fills its item keeps free in it, half on
// either side: texts of neighbouring items stand apart by at least that.
constexpr double TextGapMm = 1;

// ---- Page setup ------------------------------------------------------------

struct PageSetup
{
    QSizeF SizeMm{210.0, 297.0};              // paper size as held in portrait
    QPageLayout::Orientation Orientation = QPageLayout::Portrait;
    QMarginsF MarginsMm{10.0, 10.0, 10.0, 10.0};
    // A roll (receipts): fixed width, one page as long as the content.
    bool Roll = false;

    static PageSetup A4Portrait();
    static PageSetup A4Landscape();
    // Custom paper, e.g. Custom(210, 290, QPageLayout::Landscape).
    static PageSetup Custom(double WidthMm, double HeightMm, QPageLayout::Orientation Orientation);
    static PageSetup RollOf(double WidthMm);

    // The page as printed (orientation applied) and its printable area.
    QSizeF PageSizeMm() const;
    QRectF PrintableRectMm() const;
    QPageLayout ToPageLayout() const;
};

// ---- Row sources -----------------------------------------------------------

// What the detail band walks. The layout calls First once, then reads the
// current row and calls Next until Eof.
class RowSource
{
public:
    virtual ~RowSource() = default;
    virtual void First() = 0;
    virtual void Next() = 0;
    virtual bool Eof() const = 0;
    // The current row's value of a field (case-insensitive name); an invalid
    // QVariant for NULL or an unknown field.
    virtual QVariant Value(const QString& FieldName) const = 0;
    // Index of the current row, from 0.
    virtual int RecNo() const = 0;
};

// An open FbQuery as a row source (the query is not owned; it is walked from
// its first buffered row).
class QueryRowSource : public RowSource
{
public:
    explicit QueryRowSource(FbQuery* Query);
    void First() override;
    void Next() override;
    bool Eof() const override;
    QVariant Value(const QString& FieldName) const override;
    int RecNo() const override;

private:
    FbQuery* m_query;
    int m_recNo = 0;
};

// An in-memory table: named columns, rows of values.
class TableRowSource : public RowSource
{
public:
    explicit TableRowSource(QStringList Columns = {});
    void AddRow(QVariantList Values);
    int RowCount() const;
    const QStringList& Columns() const { return m_columns; }
    // Every row removed; the current row is the first again.
    void Clear();
    // A cell by row and column index; an invalid QVariant outside the table.
    QVariant ValueAt(int Row, int Column) const;
    void First() override;
    void Next() override;
    bool Eof() const override;
    QVariant Value(const QString& FieldName) const override;
    int RecNo() const override;

private:
    QStringList m_columns;
    QList<QVariantList> m_rows;
    int m_row = 0;
};

// ---- Items -----------------------------------------------------------------

enum class ItemKind {
    Label,       // fixed Text
    DataField,   // the row source's FieldName, formatted by DisplayMask
    SystemField, // page number, last page number, date/time of the run
    Image,
    Line,        // from Rect's top-left to bottom-right (a horizontal line: height 0)
    Frame        // rectangle, optionally filled with BackColor
};

enum class SystemValue { PageNumber, LastPageNumber, PrintDate, PrintDateTime };

// How an image fits its Rect.
enum class ImageSizing {
    Stretch,      // fill Rect exactly
    Scale,        // keep aspect ratio, as large as fits in Rect, centred
    Center,       // natural size (at 96 dpi), centred, clipped to Rect
    ScaleDownOnly // natural size, scaled down (keeping aspect ratio) only when larger than Rect
};

class ReportBand;

class ReportItem
{
public:
    QString Name;
    ItemKind Kind = ItemKind::Label;
    QRectF Rect;                       // mm, relative to the band
    QString Text;                      // Label: the caption; SystemField: prefix text
    QString FieldName;                 // DataField
    QString DisplayMask;               // DataField: number mask such as ",0.00", "0", "#,##0.0"
    SystemValue System = SystemValue::PageNumber;
    QImage Image;
    ImageSizing Sizing = ImageSizing::Scale;
    QFont Font;                        // defaults to the report's font when created by AddItem
    QColor Color = Qt::black;
    QColor BackColor;                  // invalid: transparent
    Qt::Alignment Alignment = Qt::AlignRight | Qt::AlignVCenter; // absolute: Right is the right edge
    bool RightToLeft = true;           // paragraph direction of the text
    bool WordWrap = false;
    // With WordWrap: a text that needs more lines than the item's height
    // holds makes the item (and its band instance) grow to show it whole;
    // items below it move down, and frames and lines that reach below it
    // grow with it.
    bool Stretch = false;
    // Without WordWrap: a text too wide for the item (less TextGapMm) is
    // printed in a smaller size (not below MinShrunkPoints) until it stands
    // whole, centred, never cut; an amount in a narrow column shows every
    // digit apart from its neighbours. A text of figures only (amounts,
    // numbers, dates) is always fitted so, being measured cheaply; other
    // texts are shaped to be measured: set where such a text may not fit,
    // such as an amount with its currency or side word.
    bool ShrinkToFit = false;
    bool Visible = true;
    Qt::PenStyle LineStyle = Qt::SolidLine; // Line and Frame (Qt::DotLine for dotted)
    double LineWidthMm = 0.2;

    // Called before the item is placed, once per band instance. Text holds
    // what will be printed (for a data field: the value formatted by the
    // mask) and may be changed; PrintIt := false leaves the item out of this
    // instance only. The hook may change any member of the item (font,
    // colour, Rect, Visible...): such changes persist, as on a form.
    std::function<void(ReportItem& Item, QString& Text, bool& PrintIt)> BeforePrint;

    // The band this item belongs to.
    ReportBand* Band() const { return m_band; }

private:
    friend class ReportBand;
    ReportBand* m_band = nullptr;
};

// ---- Bands -----------------------------------------------------------------

enum class BandKind {
    Title,        // once, at the top of the first page
    PageHeader,   // top of every page
    ColumnHeader, // every page, above the detail rows (after the title on page 1)
    Detail,       // once per row of the row source
    Summary,      // after the last row (several allowed; in order of creation)
    PageFooter    // bottom of every page
};

class Report;

class ReportBand
{
public:
    QString Name;
    BandKind Kind = BandKind::Detail;
    double HeightMm = 10.0;
    QColor Color;                      // background; invalid: none
    bool Visible = true;               // false: the band does not print (for the rest of the run, when set by a hook)

    // Called before each instance of the band is placed. PrintIt := false
    // skips this instance only (for a detail band: this record). The hook may
    // change Visible, HeightMm, Color and the items (and add record items).
    std::function<void(ReportBand& Band, bool& PrintIt)> BeforePrint;

    ReportItem* AddItem(ItemKind Kind, const QString& Name, const QRectF& RectMm);
    ReportItem* AddLabel(const QString& Name, const QRectF& RectMm, const QString& Text);
    ReportItem* AddField(const QString& Name, const QRectF& RectMm, const QString& FieldName,
                         const QString& DisplayMask = QString());
    ReportItem* Item(const QString& Name) const;   // nullptr when absent
    const std::vector<std::unique_ptr<ReportItem>>& Items() const { return m_items; }

    // Items for the current instance only (added from BeforePrint): placed
    // with this instance and dropped afterwards.
    ReportItem* AddRecordItem(ItemKind Kind, const QString& Name, const QRectF& RectMm);

    Report* Owner() const { return m_report; }

private:
    friend class Report;
    friend class Layout;
    Report* m_report = nullptr;
    std::vector<std::unique_ptr<ReportItem>> m_items;
    std::vector<std::unique_ptr<ReportItem>> m_recordItems;

    ReportItem* appendItem(std::vector<std::unique_ptr<ReportItem>>& Items, ItemKind Kind, const QString& Name,
                           const QRectF& RectMm);
};

// ---- The laid-out document -------------------------------------------------

struct Primitive
{
    enum Type { Text, Line, Rect, Image };
    Type Kind = Text;
    QRectF RectMm;                     // page coordinates (mm, from the paper's top-left)
    QString String;                    // Text: what is drawn
    QFont Font;
    QColor Color;
    QColor BackColor;                  // Rect / Text background; invalid: none
    Qt::Alignment Alignment = Qt::AlignRight | Qt::AlignVCenter;
    bool RightToLeft = true;
    bool WordWrap = false;
    Qt::PenStyle LineStyle = Qt::SolidLine;
    double LineWidthMm = 0.2;
    QImage Picture;
    QString BandName;
    QString ItemName;
    int Record = -1;                   // detail row index, -1 outside detail bands
};

struct PlacedBand
{
    QString Name;
    BandKind Kind;
    QRectF RectMm;
    int Record = -1;
};

struct LaidOutPage
{
    QList<PlacedBand> Bands;
    QList<Primitive> Items;
};

// The pages of a laid-out document, kept compactly: a long report holds
// hundreds of thousands of primitives, most of them alike but for their text
// and their height on the page. Each page is kept as its texts in one buffer
// and, per primitive, its top, its text's place in the buffer and indexes
// into the document's tables of the rest (the width, height and left edge;
// the font, colours, alignment, names and picture); its bands the same way
// (their top and record, and the rest in a table). A page is made whole
// again, exactly as it was given, whenever it is asked for; it is then a
// copy, and changing it changes nothing here. Reading from several threads
// at once is safe; appending is not.
class PageList
{
public:
    PageList();
    ~PageList();
    PageList(const PageList& Other);
    PageList& operator=(const PageList& Other);

    qsizetype size() const;
    qsizetype count() const { return size(); }
    bool isEmpty() const { return size() == 0; }
    bool empty() const { return isEmpty(); }

    // The page made whole again.
    const LaidOutPage at(qsizetype Index) const;
    const LaidOutPage operator[](qsizetype Index) const { return at(Index); }
    const LaidOutPage front() const { return at(0); }
    const LaidOutPage first() const { return at(0); }
    const LaidOutPage back() const { return at(size() - 1); }
    const LaidOutPage last() const { return at(size() - 1); }

    void append(const LaidOutPage& Page);
    LaidOutPage takeLast();
    void clear();

    // Appends Suffix to the text of one primitive (the page numbers, once
    // the pages are counted).
    void appendToText(qsizetype PageIndex, qsizetype ItemIndex, const QString& Suffix);

    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = LaidOutPage;
        using difference_type = qsizetype;
        using pointer = void;
        using reference = const LaidOutPage;

        const_iterator(const PageList* List, qsizetype Index) : m_list(List), m_index(Index) {}
        const LaidOutPage operator*() const { return m_list->at(m_index); }
        const_iterator& operator++()
        {
            ++m_index;
            return *this;
        }
        bool operator==(const const_iterator& Other) const { return m_index == Other.m_index; }
        bool operator!=(const const_iterator& Other) const { return m_index != Other.m_index; }

    private:
        const PageList* m_list;
        qsizetype m_index;
    };
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }

private:
    struct Store;
    std::shared_ptr<Store> d;
    void detach();
};

class LaidOutDocument
{
public:
    PageSetup Page;
    QString Title;                     // document title (PDF metadata, preview caption)
    PageList Pages;

    int PageCount() const { return int(Pages.size()); }
    // Every text on a page, in placement order.
    QStringList TextsOnPage(int PageIndex) const;
    // The primitives of a named item on a page (all pages when PageIndex is -1).
    QList<Primitive> ItemsNamed(const QString& ItemName, int PageIndex = -1) const;
    // The bands placed on a page, in order.
    QList<PlacedBand> BandsOnPage(int PageIndex) const;
};

// ---- The report ------------------------------------------------------------

// Told each page as soon as it is laid out, numbered from 0: Document holds
// the page setup (the pages are not kept in it). Answering false stops the
// layout after that page.
using PageSink = std::function<bool(const LaidOutDocument& Document, const LaidOutPage& Page, int PageIndex)>;

class Report
{
public:
    Report();
    ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    QString Title;
    PageSetup Page;
    QFont Font;                        // default font of new items
    RowSource* Source = nullptr;       // not owned; none: the detail band prints no record
    // With a row source that has no rows: false lays out no page at all.
    bool PrintEmpty = true;

    ReportBand* AddBand(BandKind Kind, const QString& Name, double HeightMm);
    ReportBand* Band(const QString& Name) const;   // nullptr when absent
    ReportItem* Item(const QString& Name) const;   // searched in every band
    const std::vector<std::unique_ptr<ReportBand>>& Bands() const { return m_bands; }

    // Lays the report out. Hooks run here, exactly once per placed instance;
    // page numbers and "page x of y" are filled after the last page is known.
    LaidOutDocument Prepare();

    // Lays the report out page by page into Sink, keeping no page once it is
    // handed over: a long report in the memory of one page. "page x of y"
    // prints PageTotal as y, which must be known beforehand (CountPages).
    // The pages made; -1 when the sink stopped it.
    int Prepare(const PageSink& Sink, int PageTotal = -1);
    // A layout pass that keeps nothing: how many pages the report makes.
    // Hooks run as in any layout, so a report that is laid out again must
    // give the same pages (its hooks carry no state from one pass to the
    // next).
    int CountPages();

    // Formats a value by a display mask (",0.00", "0.0", "#,##0"...): ","
    // asks for thousands separators, the zeros after "." for the decimals;
    // "." and "," are always the decimal and thousands marks.
    static QString FormatByMask(const QVariant& Value, const QString& Mask);

private:
    std::vector<std::unique_ptr<ReportBand>> m_bands;
};

// Font at Points, bold when Bold.
QFont SizedFont(QFont Font, double Points, bool Bold = false);

} // namespace rpt
