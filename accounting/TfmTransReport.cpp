/*
 * Builds the fixed layout of a printed journal entry once, in the constructor, and refills it for
 * later printouts. Callers put in header and total texts by item name, hand over the rows and the
 * picture, and then ask for the laid-out document. Because one report object is reused, texts,
 * rows and picture stay in place until replaced, so values left unset for a new entry still show
 * the previous one. Handlers attached to the bands run at layout time, format the amounts and
 * stretch bands to fit long texts. Totals are taken as given, not summed from the rows.
 */
#include "TfmTransReport.h"

#include "Formatting.h"
#include "JournalTexts.h"
#include "TfmMain.h"

#include "ReportRenderer.h"

#include <algorithm>
#include <cmath>

// The constructor does not set this pointer; the destructor clears it.
TfmTransReport* fmTransReport = nullptr;

using namespace JournalText;

namespace {

// Printable width of the paper (210 mm less the margins).
constexpr double Width = 190.0;

// The columns of the lines, from the right edge.
constexpr double CodeLeft = Width - 25;
// Each edge is measured from the right: code runs 165 to 190, account 105 to 165, debit 75 to 105,
// credit 45 to 75, and the details get the remaining 0 to 45. Column headers, detail fields and
// totals share these constants, so changing one moves all three together.
constexpr double AccountLeft = Width - 85;
constexpr double DebitLeft = Width - 115;
constexpr double CreditLeft = Width - 145;

// Takes the font by value, so the caller's font stays as it was. Bold is set either way, so a bold
// base font is not inherited by accident.
QFont sized(QFont Font, double Points, bool Bold = false)
{
    Font.setPointSizeF(Points);
    Font.setBold(Bold);
    return Font;
}

} // namespace

TfmTransReport::TfmTransReport(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("fmTransReport"));
    build();
}

TfmTransReport::~TfmTransReport()
{
    // m_source is declared after frTrans and is therefore destroyed first; detaching it here keeps
    // the report from holding a pointer to freed rows.
    frTrans.Source = nullptr;
    if (fmTransReport == this)
        fmTransReport = nullptr;
}

void TfmTransReport::build()
{
    frTrans.Title = PrintHeading;
    frTrans.Page = rpt::PageSetup::Custom(210, 290, QPageLayout::Portrait);
    // Must come before the items are made: their fonts are copies derived from this one, and a
    // later change here would not reach them.
    frTrans.Font = sized(frTrans.Font, 10);
    // An entry without lines prints nothing.
    frTrans.PrintEmpty = false;

    // Title band: the organisation, the print date, and the entry's header
    // in a frame.
    rpt::ReportBand* title = frTrans.AddBand(rpt::BandKind::Title, QStringLiteral("bTitle"), 66);
    rpt::ReportItem* entity = title->AddLabel(QStringLiteral("laEntityName"), QRectF(0, 0, Width, 9), QString());
    entity->Alignment = Qt::AlignCenter;
    entity->Font = sized(frTrans.Font, 14, true);
    rpt::ReportItem* date = title->AddLabel(QStringLiteral("lrDate"), QRectF(0, 0, 45, 6), QString());
    // AlignAbsolute keeps the date at the physical left, since Qt otherwise mirrors AlignLeft in
    // right-to-left layouts. It shares the top row with the centred organisation name.
    date->Alignment = Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter;
    date->RightToLeft = false;
    date->Font = sized(frTrans.Font, 8);
    title->AddItem(rpt::ItemKind::Frame, QStringLiteral("frHeader"), QRectF(0, 11, Width, 54));
    rpt::ReportItem* heading = title->AddLabel(QStringLiteral("lbHeading"), QRectF(0, 12, Width, 8), PrintHeading);
    heading->Alignment = Qt::AlignCenter;
    heading->Font = sized(frTrans.Font, 13, true);

    // Two columns of caption and value, right to left.
    struct Pair { const char* caption; QString text; const char* value; int column; int row; };
    // Column 0 is the right half of the frame and column 1 the left. The value names are the keys
    // that SetText looks up, so renaming one here silently breaks its callers.
    const Pair pairs[] = {
        {"laNumName", VoucherCaption, "laNum", 0, 0},
        {"laEntryIDName", SerialCaption, "laEntryID", 1, 0},
        {"lbTransType", TransTypeCaption, "laTransType", 0, 1},
        {"lbGroup", GroupCaption, "laGroup", 1, 1},
        {"lbTransTime", ColDate, "laTransTime", 0, 2},
        {"lbInsertionTime", InsertionTimeCaption, "laInsertionTime", 1, 2},
        {"lbUser", ColUser, "laUser", 0, 3},
        {"lbCurrency", ColCurrency, "lrCurrency", 1, 3},
    };
    for (const Pair& p : pairs) {
        // For column 0, right is 188: the caption covers 152 to 188 and the value 97 to 152. For
        // column 1, right is 93, giving 57 to 93 and 2 to 57. Row 3 starts at 43 and ends at 49,
        // just above the title text at 51.
        const double right = p.column == 0 ? Width - 2 : Width / 2 - 2;
        const double top = 22 + p.row * 7;
        rpt::ReportItem* caption =
            title->AddLabel(QString::fromLatin1(p.caption), QRectF(right - 36, top, 36, 6), p.text + QStringLiteral(":"));
        caption->Font = sized(frTrans.Font, 10, true);
        title->AddLabel(QString::fromLatin1(p.value), QRectF(right - 36 - 55, top, 55, 6), QString());
    }
    rpt::ReportItem* titleCaption =
        title->AddLabel(QStringLiteral("lbDetails"), QRectF(Width - 38, 51, 36, 6), TitleCaption + QStringLiteral(":"));
    titleCaption->Font = sized(frTrans.Font, 10, true);
    rpt::ReportItem* details = title->AddLabel(QStringLiteral("laDetails"), QRectF(2, 51, Width - 42, 12), QString());
    details->Color = QColor(0, 128, 0);
    details->WordWrap = true;
    details->Alignment = Qt::AlignRight | Qt::AlignTop;
    // A long title makes the band and its frame taller instead of running
    // over the frame.
    title->BeforePrint = [](rpt::ReportBand& Band, bool&) {
        rpt::ReportItem* text = Band.Item(QStringLiteral("laDetails"));
        // Only the height beyond the designed 12 mm counts. A text 20 mm high gives extra 8: text
        // 20, frame 62, band 74. Sizes are computed from the design values rather than added to
        // the current ones, so repeated layouts do not accumulate and a short title shrinks the
        // band back.
        const double extra = std::max(0.0, rpt::TextHeightMm(text->Text, text->Font, text->Rect.width()) - 12);
        text->Rect.setHeight(12 + extra);
        Band.Item(QStringLiteral("frHeader"))->Rect.setHeight(54 + extra);
        Band.HeightMm = 66 + extra;
    };

    // Column headers, on grey.
    rpt::ReportBand* header = frTrans.AddBand(rpt::BandKind::ColumnHeader, QStringLiteral("bColumnHeader"), 8);
    header->Color = QColor(0xC0, 0xC0, 0xC0);
    struct Column { const char* name; QString text; double left; double right; };
    const Column columns[] = {
        {"lbCode", CodeCaption, CodeLeft, Width},
        {"lbAccount", ColAccount, AccountLeft, CodeLeft},
        {"lbDebit", ColDebit, DebitLeft, AccountLeft},
        {"lbCredit", ColCredit, CreditLeft, DebitLeft},
        {"lbLineDetails", Details, 0, CreditLeft},
    };
    for (const Column& c : columns) {
        // Leaves 1 mm free on both sides of the column; the detail fields and totals use the same
        // inset to stay aligned.
        rpt::ReportItem* item = header->AddLabel(QString::fromLatin1(c.name),
                                                 QRectF(c.left + 1, 0, c.right - c.left - 2, 8), c.text);
        item->Alignment = Qt::AlignCenter;
        item->Font = sized(frTrans.Font, 10, true);
    }

    // One band per line.
    rpt::ReportBand* detail = frTrans.AddBand(rpt::BandKind::Detail, QStringLiteral("bDetail"), 7);
    rpt::ReportItem* code = detail->AddField(QStringLiteral("fdCode"), QRectF(CodeLeft + 1, 0, Width - CodeLeft - 2, 6.5),
                                             QStringLiteral("CODE"));
    code->RightToLeft = false;
    code->Alignment = Qt::AlignCenter;
    detail->AddField(QStringLiteral("fdAccountName"), QRectF(AccountLeft + 1, 0, CodeLeft - AccountLeft - 2, 6.5),
                     QStringLiteral("ACCOUNTNAME"));
    for (const auto& [name, field, left, right] :
         {std::tuple{"fdDebit", "DEBIT", DebitLeft, AccountLeft}, std::tuple{"fdCredit", "CREDIT", CreditLeft, DebitLeft}}) {
        rpt::ReportItem* amount = detail->AddField(QString::fromLatin1(name), QRectF(left + 1, 0, right - left - 2, 6.5),
                                                   QString::fromLatin1(field));
        amount->RightToLeft = false;
        amount->Alignment = Qt::AlignCenter;
        // The handler outlives this loop, so it captures its own copy of the field name.
        const QString fieldName = QString::fromLatin1(field);
        amount->BeforePrint = [this, fieldName](rpt::ReportItem&, QString& Text, bool&) {
            Text = lineAmount(fieldName);
        };
    }
    rpt::ReportItem* lineDetails =
        detail->AddField(QStringLiteral("fdDetails"), QRectF(1, 0, CreditLeft - 2, 6.5), QStringLiteral("DETAILS"));
    lineDetails->WordWrap = true;
    rpt::ReportItem* dots = detail->AddItem(rpt::ItemKind::Line, QStringLiteral("lnDots"), QRectF(0, 6.8, Width, 0));
    dots->LineStyle = Qt::DotLine;
    // Long details wrap inside their cell; the line grows to hold them.
    detail->BeforePrint = [this](rpt::ReportBand& Band, bool&) {
        rpt::ReportItem* text = Band.Item(QStringLiteral("fdDetails"));
        // Read from the row source directly, so the height is measured for the row the report
        // currently stands on. Without a source the text is empty and the band keeps its normal
        // height.
        const QString details = m_source ? m_source->Value(QStringLiteral("DETAILS")).toString() : QString();
        const double width = text->Rect.width();
        const bool oneLine = rpt::TextWidthMm(details, text->Font) <= width;
        // A text that fits the width keeps 6.5 mm whatever its measured height. A wrapped text
        // measuring 11 mm gives 11.5, puts the dotted line at 11.8 and makes the band 12. Every
        // row sets all these values again, because the same items serve the next row.
        const double height = oneLine ? 6.5 : std::max(6.5, rpt::TextHeightMm(details, text->Font, width) + 0.5);
        text->Rect.setHeight(height);
        text->Alignment = height > 6.5 ? Qt::AlignRight | Qt::AlignTop : Qt::AlignRight | Qt::AlignVCenter;
        Band.Item(QStringLiteral("lnDots"))->Rect.moveTop(height + 0.3);
        Band.HeightMm = height + 0.5;
    };

    // The totals.
    rpt::ReportBand* summary = frTrans.AddBand(rpt::BandKind::Summary, QStringLiteral("bSummary"), 9);
    rpt::ReportItem* total = summary->AddLabel(QStringLiteral("lbTotal"), QRectF(AccountLeft + 1, 1, CodeLeft - AccountLeft - 2, 7), Total);
    total->Font = sized(frTrans.Font, 10, true);
    for (const auto& [name, left, right] :
         {std::tuple{"laDebitTotal", DebitLeft, AccountLeft}, std::tuple{"laCreditTotal", CreditLeft, DebitLeft}}) {
        // Stays blank until SetText fills it.
        rpt::ReportItem* amount = summary->AddLabel(QString::fromLatin1(name), QRectF(left + 1, 1, right - left - 2, 7), QString());
        amount->RightToLeft = false;
        amount->Alignment = Qt::AlignCenter;
        amount->Font = sized(frTrans.Font, 10, true);
    }
    summary->AddItem(rpt::ItemKind::Line, QStringLiteral("lnTotal"), QRectF(0, 0.5, Width, 0));

    // The attached picture.
    rpt::ReportBand* picture = frTrans.AddBand(rpt::BandKind::Summary, QStringLiteral("bPicture"), PixelsToMm(1));
    // Starts hidden with zero height; SetPicture gives it its real size.
    rpt::ReportItem* image = picture->AddItem(rpt::ItemKind::Image, QStringLiteral("imAttachment"),
                                              QRectF(0, 0, PixelsToMm(PictureDesignWidth), 0));
    image->Sizing = rpt::ImageSizing::Stretch;
    image->Visible = false;

    // Page footer: "page x of y" and the logo.
    rpt::ReportBand* footer = frTrans.AddBand(rpt::BandKind::PageFooter, QStringLiteral("bFooter"), 16);
    // The footer reads from right to left, so the items are placed at falling positions: page
    // label, current page, "of" label, last page.
    footer->AddLabel(QStringLiteral("lbPage"), QRectF(Width - 22, 5, 22, 6), PageNo);
    rpt::ReportItem* page = footer->AddItem(rpt::ItemKind::SystemField, QStringLiteral("sfPage"), QRectF(Width - 32, 5, 10, 6));
    page->System = rpt::SystemValue::PageNumber;
    page->Alignment = Qt::AlignCenter;
    footer->AddLabel(QStringLiteral("lbOf"), QRectF(Width - 40, 5, 8, 6), PageOf)->Alignment = Qt::AlignCenter;
    rpt::ReportItem* pages = footer->AddItem(rpt::ItemKind::SystemField, QStringLiteral("sfPages"), QRectF(Width - 50, 5, 10, 6));
    pages->System = rpt::SystemValue::LastPageNumber;
    pages->Alignment = Qt::AlignCenter;
    rpt::ReportItem* logo = footer->AddItem(rpt::ItemKind::Image, QStringLiteral("imLogo"), QRectF(0, 1, 40, 14));
    logo->Sizing = rpt::ImageSizing::Scale;
}

QString TfmTransReport::lineAmount(const QString& FieldName) const
{
    if (m_source == nullptr)
        return QString();
    // Lines read as the totals under them do.
    return FormatAmount(m_source->Value(FieldName).toDouble());
}

// Takes ownership of the rows. The report is detached first because the move assignment destroys
// the previous rows, which it would otherwise still point to.
void TfmTransReport::SetLines(std::unique_ptr<rpt::RowSource> Lines)
{
    frTrans.Source = nullptr;
    m_source = std::move(Lines);
    frTrans.Source = m_source.get();
}

void TfmTransReport::SetPicture(const QImage* Picture)
{
    rpt::ReportBand* band = frTrans.Band(QStringLiteral("bPicture"));
    rpt::ReportItem* image = frTrans.Item(QStringLiteral("imAttachment"));
    // A null pointer and an empty image are treated alike, and the earlier picture is dropped so
    // that it cannot appear under the next entry.
    if (Picture == nullptr || Picture->isNull()) {
        image->Image = QImage();
        image->Visible = false;
        band->HeightMm = PixelsToMm(1);
        return;
    }
    double width = PictureDesignWidth;
    double height = Picture->height();
    // Both sides are halved, so the proportions survive stretching. A picture of 1000 by 600
    // becomes 500 by 300 pixels, about 132.3 by 79.4 mm, in a band of 302 pixels. One exactly 794
    // wide is not halved.
    if (Picture->width() > width) {
        width = Picture->width() / 2.0;
        height = Picture->height() / 2.0;
    } else {
        width = Picture->width();
    }
    image->Image = *Picture;
    image->Visible = true;
    image->Rect = QRectF(0, 0, PixelsToMm(width), PixelsToMm(height));
    band->HeightMm = PixelsToMm(height + 2);
}

// An unknown name is ignored without any error, so a misspelt one shows up only as a label that
// keeps its old text.
void TfmTransReport::SetText(const QString& ItemName, const QString& Text)
{
    if (rpt::ReportItem* item = frTrans.Item(ItemName))
        item->Text = Text;
}

// Call it after the texts, rows and picture are set, since the band handlers measure what is there
// at this moment.
std::shared_ptr<const rpt::LaidOutDocument> TfmTransReport::Prepare()
{
    return std::make_shared<const rpt::LaidOutDocument>(frTrans.Prepare());
}
