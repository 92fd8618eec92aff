#include "TfmReceipt.h"

#include "Formatting.h"
#include "Money.h"
#include "PostingOptions.h"
#include "ReportRenderer.h"
#include "ReportPreview.h"
#include "TdmData.h"
#include "TfmMain.h"

#include <QLabel>

#include <algorithm>
#include <cmath>

namespace {

constexpr double PaperWidth = 80.0;
constexpr double Margin = 3.0;
constexpr double Width = PaperWidth - 2 * Margin;
constexpr double LineHeight = 8.0;   // paper per line of the bill
constexpr double BaseHeight = 90.0;  // paper without lines

// A line of the bill takes two lines of print: the item's name whole across
// the roll, then its price, count and total under it, in columns from the
// right. The price and the total are wide enough for the largest amount the
// program keeps at a size still read on the roll; the count is a short
// figure.
constexpr double NameHeight = 3.5;
constexpr double FiguresHeight = LineHeight - NameHeight;
constexpr double PriceWidth = 29.0;
constexpr double CountWidth = 14.0;
constexpr double TotalWidth = Width - PriceWidth - CountWidth;
// The count and its caption stand this far left of the price's column, so
// that a price as wide as its column still reads apart from the count.
constexpr double CountInset = 2.0;

// The blank kept between the count's sum and the bill's total beside it.
constexpr double TotalCountGap = 4.0;

// The column captions stand in two lines over them, as the bill's lines do.
constexpr double CaptionHeight = 4.5;

const QString BillLabel = QStringLiteral("فاتورة رقم");
const QString PreliminaryLabel = QStringLiteral("فاتورة مبدئية");

void setText(rpt::Report& Report, const char* Name, const QString& Text)
{
    if (rpt::ReportItem* item = Report.Item(QString::fromLatin1(Name)))
        item->Text = Text;
}

void setVisible(rpt::Report& Report, const char* Name, bool Visible)
{
    if (rpt::ReportItem* item = Report.Item(QString::fromLatin1(Name)))
        item->Visible = Visible;
}

} // namespace

QFont ReceiptNameFont(const QFont& Base, const QString& ItemName)
{
    // Shorter than 31 bytes as the name is stored (UTF-8): an Arabic letter
    // takes two.
    return rpt::SizedFont(Base, ItemName.toUtf8().size() < 31 ? 8 : 7);
}

QString ReceiptAmountText(double Value)
{
    // The shared amount format, written from the stored amount's units.
    const int decimals = PostingAmountDecimals();
    return Money::FormatAmountUnits(Money::StoredUnits(Value, decimals), decimals).trimmed();
}

TfmReceipt::TfmReceipt() : MemDataset1({QStringLiteral("ItemName"), QStringLiteral("Price"), QStringLiteral("Count"),
                                        QStringLiteral("Total")})
{
    build();
}

void TfmReceipt::build()
{
    Report.Title = QStringLiteral("فاتورة");
    Report.Page = rpt::PageSetup::Custom(PaperWidth, BaseHeight, QPageLayout::Portrait);
    Report.Page.MarginsMm = QMarginsF(Margin, Margin, Margin, Margin);
    Report.Font = rpt::SizedFont(Report.Font, 9);
    Report.Source = &MemDataset1;

    // The fixed bands take no more than the 90 mm base: each line of the
    // bill has its 8 mm to itself.
    rpt::ReportBand* title = Report.AddBand(rpt::BandKind::Title, QStringLiteral("bTitle"), 20);
    rpt::ReportItem* laTitle = title->AddLabel(QStringLiteral("laTitle"), QRectF(0, 0, Width, 7), QStringLiteral("العنوان"));
    laTitle->Alignment = Qt::AlignCenter;
    laTitle->Font = rpt::SizedFont(Report.Font, 11, true);
    title->AddLabel(QStringLiteral("laBillIDLabel"), QRectF(Width - 24, 7.5, 24, 6), BillLabel);
    rpt::ReportItem* billID = title->AddLabel(QStringLiteral("laBillID"), QRectF(Width - 44, 7.5, 20, 6), QString());
    billID->RightToLeft = false;
    rpt::ReportItem* time = title->AddLabel(QStringLiteral("laTime"), QRectF(0, 13.5, Width, 6), QString());
    time->Alignment = Qt::AlignCenter;
    time->RightToLeft = false;

    rpt::ReportBand* header = Report.AddBand(rpt::BandKind::ColumnHeader, QStringLiteral("bColumns"), 2 * CaptionHeight);
    auto caption = [&](const char* name, const QString& text, double right, double width, double top) {
        rpt::ReportItem* c = header->AddLabel(QString::fromLatin1(name), QRectF(right - width, top, width, CaptionHeight),
                                              text);
        c->Font = rpt::SizedFont(Report.Font, 9, true);
    };
    caption("lbItem", QStringLiteral("الصنف"), Width, Width, 0);
    caption("lbPrice", QStringLiteral("السعر"), Width, PriceWidth, CaptionHeight);
    caption("lbCount", QStringLiteral("العدد"), Width - PriceWidth - CountInset, CountWidth - CountInset,
            CaptionHeight);
    caption("lbTotal", QStringLiteral("مجموع"), TotalWidth, TotalWidth, CaptionHeight);
    header->AddItem(rpt::ItemKind::Line, QStringLiteral("lnColumns"), QRectF(0, 2 * CaptionHeight, Width, 0));

    // Each row of the bill is drawn from its own values.
    rpt::ReportBand* detail = Report.AddBand(rpt::BandKind::Detail, QStringLiteral("bDetail"), LineHeight);
    detail->BeforePrint = [this](rpt::ReportBand& Band, bool&) {
        // The name across the roll, whole: a name longer than the line
        // goes on on the next, and the row grows.
        const QString name = MemDataset1.Value(QStringLiteral("ItemName")).toString();
        rpt::ReportItem* n =
            Band.AddRecordItem(rpt::ItemKind::Label, QStringLiteral("ItemName"), QRectF(0, 0, Width, NameHeight));
        n->Text = name;
        n->Font = ReceiptNameFont(Report.Font, name);
        n->WordWrap = true;
        n->Stretch = true;
        // The figures under it, each at the right edge of its column under
        // its caption, their points one under another; a figure too wide
        // prints smaller and whole.
        double right = Width;
        auto figure = [&](const char* itemName, const QString& text, double width, double inset = 0) {
            rpt::ReportItem* c = Band.AddRecordItem(rpt::ItemKind::Label, QString::fromLatin1(itemName),
                                                    QRectF(right - width, NameHeight, width - inset, FiguresHeight));
            c->Text = text;
            c->Font = rpt::SizedFont(Report.Font, 9);
            c->RightToLeft = false;
            c->ShrinkToFit = true;
            c->Alignment = Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter;
            right -= width;
        };
        figure("Price", ReceiptAmountText(MemDataset1.Value(QStringLiteral("Price")).toDouble()), PriceWidth);
        figure("Count", QString::number(MemDataset1.Value(QStringLiteral("Count")).toDouble(), 'g', 15), CountWidth,
               CountInset);
        figure("Total", ReceiptAmountText(MemDataset1.Value(QStringLiteral("Total")).toDouble()), TotalWidth);
    };

    rpt::ReportBand* footer = Report.AddBand(rpt::BandKind::Summary, QStringLiteral("bFooter"), 37);
    footer->AddItem(rpt::ItemKind::Line, QStringLiteral("lnFooter"), QRectF(0, 0, Width, 0));
    double top = 1;
    auto row = [&](const char* captionName, const QString& caption, const char* valueName) {
        rpt::ReportItem* c =
            footer->AddLabel(QString::fromLatin1(captionName), QRectF(Width - 22, top, 22, 6), caption);
        c->Font = rpt::SizedFont(Report.Font, 9, true);
        rpt::ReportItem* v = footer->AddLabel(QString::fromLatin1(valueName), QRectF(Width - 52, top, 30, 6), QString());
        v->RightToLeft = false;
        top += 6;
        return v;
    };
    row("lbTotalPrice", QStringLiteral("المجموع"), "laTotalPrice");
    // The count's sum on the total's line, from the roll's left edge and
    // clear of the largest total, so that it never reads as the total's
    // first digits.
    rpt::ReportItem* totalCount = footer->AddLabel(
        QStringLiteral("laTotalCount"), QRectF(0, 1, Width - 52 - TotalCountGap, 6), QString());
    totalCount->RightToLeft = false;
    totalCount->ShrinkToFit = true;
    totalCount->Alignment = Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter;
    row("lbDiscount", QStringLiteral("التخفيض"), "laDiscount");
    row("laTaxLabel", QStringLiteral("الضريبة"), "laTax");
    row("lbTotal", QStringLiteral("المطلوب"), "laTotal");
    row("lbPayed", QStringLiteral("المدفوع"), "laPayed");
    row("lbRemaining", QStringLiteral("المتبقي"), "laRemaining");

    rpt::ReportBand* logo = Report.AddBand(rpt::BandKind::Summary, QStringLiteral("bLogo"), 17);
    logo->AddItem(rpt::ItemKind::Image, QStringLiteral("imLogo"), QRectF(Width / 2 - 15, 1, 30, 16));
}

std::shared_ptr<const rpt::LaidOutDocument> TfmReceipt::Prepare()
{
    // The total count shows only when it is a whole number.
    const bool whole = std::isfinite(CountSum) && std::floor(CountSum) == CountSum;
    setVisible(Report, "laTotalCount", whole);
    setText(Report, "laTotalCount", whole ? FormatNumber(CountSum, 0).trimmed() : QString());
    // 8 mm of paper a line on a 90 mm base, and what a name wrapped onto
    // more than one line adds to its row (as the row grows to show it).
    double height = MemDataset1.RowCount() * LineHeight + BaseHeight;
    for (int row = 0; row < MemDataset1.RowCount(); ++row) {
        const QString name = MemDataset1.ValueAt(row, 0).toString();
        const QFont font = ReceiptNameFont(Report.Font, name);
        const double needed = rpt::TextHeightMm(name, font, Width);
        if (needed > NameHeight && needed > rpt::TextHeightMm(name, font, 1e6))
            height += needed - NameHeight;
    }
    Report.Page.SizeMm = QSizeF(PaperWidth, height);
    return std::make_shared<const rpt::LaidOutDocument>(Report.Prepare());
}

void SetupReceipt(TfmReceipt& Receipt, int BillNo, double RealTotal, double Discount, double TaxRate,
                  double Required, double Paid)
{
    rpt::Report& r = Receipt.Report;
    r.Item(QStringLiteral("imLogo"))->Image = fmMain && fmMain->imLogo ? fmMain->imLogo->pixmap().toImage() : QImage();
    setText(r, "laTime", FormatDateAndTime(dmData->GetServerTime()));
    setText(r, "laTitle", fmMain ? fmMain->Title : QString());

    setText(r, "laBillID", QString::number(BillNo));
    setVisible(r, "laBillID", BillNo != 0);
    setText(r, "laBillIDLabel", BillNo != 0 ? BillLabel : PreliminaryLabel);

    // Paid and the change, worked out in smallest units.
    const int decimals = PostingAmountDecimals();
    const qint64 paid = Money::StoredUnits(Paid, decimals);
    const qint64 required = Money::StoredUnits(Required, decimals);
    setText(r, "laPayed", FormatAmount(Money::UnitsToAmount(paid, decimals)));
    setText(r, "laRemaining", FormatAmount(Money::UnitsToAmount(paid - required, decimals)));
    setText(r, "laTotalPrice", ReceiptAmountText(RealTotal));
    setText(r, "laTotal", ReceiptAmountText(Required));

    setVisible(r, "laTax", TaxRate != 0);
    setVisible(r, "laTaxLabel", TaxRate != 0);
    setText(r, "laTax", FormatPercent(TaxRate));
    setText(r, "laDiscount", FormatPercent(Discount));

    Receipt.MemDataset1.Clear();
    Receipt.CountSum = 0;
}

void AddReceiptItem(TfmReceipt& Receipt, const QString& ItemName, double Price, double Count, double Total)
{
    Receipt.MemDataset1.AddRow({ItemName, Price, Count, Total});
    Receipt.CountSum += Count;
}

void ShowReceipt(TfmReceipt& Receipt, bool Print, bool Preview)
{
    std::shared_ptr<const rpt::LaidOutDocument> document = Receipt.Prepare();
    if (Print)
        ReportPreview::PrintDirect(document);
    if (Preview)
        ReportPreview::Show(document, true);
    Receipt.MemDataset1.Clear();
}
