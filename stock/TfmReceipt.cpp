#include "TfmReceipt.h"

#include "Formatting.h"
#include "Money.h"
#include "PostingOptions.h"
#include "ReportPreview.h"
#include "TdmData.h"
#include "TfmMain.h"

#include <QLabel>

#include <cmath>

namespace {

constexpr double PaperWidth = 80.0;
constexpr double Margin = 3.0;
constexpr double Width = PaperWidth - 2 * Margin;
constexpr double LineHeight = 8.0;   // paper per line of the bill
constexpr double BaseHeight = 90.0;  // paper without lines

// Column widths from the right: item, price, count, total. The price and
// the total are wide enough for the largest amount the program keeps at a
// size still read on the roll; the count is a short figure.
constexpr double ItemWidth = 22.0;
constexpr double PriceWidth = 22.0;
constexpr double CountWidth = 8.0;
constexpr double TotalWidth = Width - ItemWidth - PriceWidth - CountWidth;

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

    rpt::ReportBand* title = Report.AddBand(rpt::BandKind::Title, QStringLiteral("bTitle"), 22);
    rpt::ReportItem* laTitle = title->AddLabel(QStringLiteral("laTitle"), QRectF(0, 0, Width, 7), QStringLiteral("العنوان"));
    laTitle->Alignment = Qt::AlignCenter;
    laTitle->Font = rpt::SizedFont(Report.Font, 11, true);
    title->AddLabel(QStringLiteral("laBillIDLabel"), QRectF(Width - 24, 8, 24, 6), BillLabel);
    rpt::ReportItem* billID = title->AddLabel(QStringLiteral("laBillID"), QRectF(Width - 44, 8, 20, 6), QString());
    billID->RightToLeft = false;
    rpt::ReportItem* time = title->AddLabel(QStringLiteral("laTime"), QRectF(0, 15, Width, 6), QString());
    time->Alignment = Qt::AlignCenter;
    time->RightToLeft = false;

    rpt::ReportBand* header = Report.AddBand(rpt::BandKind::ColumnHeader, QStringLiteral("bColumns"), 6);
    double right = Width;
    auto column = [&](const char* name, const QString& caption, double width) {
        rpt::ReportItem* c = header->AddLabel(QString::fromLatin1(name), QRectF(right - width, 0, width, 6), caption);
        c->Font = rpt::SizedFont(Report.Font, 9, true);
        right -= width;
    };
    column("lbItem", QStringLiteral("الصنف"), ItemWidth);
    column("lbPrice", QStringLiteral("السعر"), PriceWidth);
    column("lbCount", QStringLiteral("العدد"), CountWidth);
    column("lbTotal", QStringLiteral("مجموع"), TotalWidth);
    header->AddItem(rpt::ItemKind::Line, QStringLiteral("lnColumns"), QRectF(0, 6, Width, 0));

    // One line per row of the bill; every row is drawn from its own values.
    rpt::ReportBand* detail = Report.AddBand(rpt::BandKind::Detail, QStringLiteral("bDetail"), 6);
    detail->BeforePrint = [this](rpt::ReportBand& Band, bool&) {
        const QString name = MemDataset1.Value(QStringLiteral("ItemName")).toString();
        double right = Width;
        auto cell = [&](const char* itemName, const QString& text, double width, int size, bool rtl) {
            rpt::ReportItem* c = Band.AddRecordItem(rpt::ItemKind::Label, QString::fromLatin1(itemName),
                                                    QRectF(right - width, 0, width, 6));
            c->Text = text;
            c->Font = rpt::SizedFont(Report.Font, size);
            c->RightToLeft = rtl;
            // A figure stands whole; a name keeps the size the rule below
            // gives it.
            c->ShrinkToFit = !rtl;
            // Figures stand under their captions, at the column's right
            // edge, their points one under another.
            if (!rtl)
                c->Alignment = Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter;
            right -= width;
        };
        // A long name prints smaller.
        cell("ItemName", name, ItemWidth, name.size() < 31 ? 8 : 7, true);
        cell("Price", ReceiptAmountText(MemDataset1.Value(QStringLiteral("Price")).toDouble()), PriceWidth, 9, false);
        cell("Count", QString::number(MemDataset1.Value(QStringLiteral("Count")).toDouble(), 'g', 15), CountWidth, 9,
             false);
        cell("Total", ReceiptAmountText(MemDataset1.Value(QStringLiteral("Total")).toDouble()), TotalWidth, 9, false);
    };

    rpt::ReportBand* footer = Report.AddBand(rpt::BandKind::Summary, QStringLiteral("bFooter"), 40);
    footer->AddItem(rpt::ItemKind::Line, QStringLiteral("lnFooter"), QRectF(0, 0, Width, 0));
    double top = 1;
    auto row = [&](const char* captionName, const QString& caption, const char* valueName) {
        rpt::ReportItem* c =
            footer->AddLabel(QString::fromLatin1(captionName), QRectF(Width - 22, top, 22, 6), caption);
        c->Font = rpt::SizedFont(Report.Font, 9, true);
        rpt::ReportItem* v = footer->AddLabel(QString::fromLatin1(valueName), QRectF(Width - 52, top, 30, 6), QString());
        v->RightToLeft = false;
        top += 6.5;
        return v;
    };
    row("lbTotalPrice", QStringLiteral("المجموع"), "laTotalPrice");
    rpt::ReportItem* totalCount =
        footer->AddLabel(QStringLiteral("laTotalCount"), QRectF(0, 1, Width - 52, 6), QString());
    totalCount->RightToLeft = false;
    row("lbDiscount", QStringLiteral("التخفيض"), "laDiscount");
    row("laTaxLabel", QStringLiteral("الضريبة"), "laTax");
    row("lbTotal", QStringLiteral("المطلوب"), "laTotal");
    row("lbPayed", QStringLiteral("المدفوع"), "laPayed");
    row("lbRemaining", QStringLiteral("المتبقي"), "laRemaining");

    rpt::ReportBand* logo = Report.AddBand(rpt::BandKind::Summary, QStringLiteral("bLogo"), 18);
    logo->AddItem(rpt::ItemKind::Image, QStringLiteral("imLogo"), QRectF(Width / 2 - 15, 1, 30, 16));
}

std::shared_ptr<const rpt::LaidOutDocument> TfmReceipt::Prepare()
{
    // The total count shows only when it is a whole number.
    const bool whole = std::isfinite(CountSum) && std::floor(CountSum) == CountSum;
    setVisible(Report, "laTotalCount", whole);
    setText(Report, "laTotalCount", whole ? FormatNumber(CountSum, 0).trimmed() : QString());
    Report.Page.SizeMm = QSizeF(PaperWidth, MemDataset1.RowCount() * LineHeight + BaseHeight);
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
