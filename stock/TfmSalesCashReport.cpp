/*
 * Lays out the one-page form of the sales totals and fills it by item name. The constructor builds
 * the page once, with fixed captions and with value items that SetText later finds by their names.
 * The caller sets the logo and the texts first and then calls Prepare, which lays out the form as
 * it stands at that moment. The object is reused between printouts, so a text stays on it until it
 * is set again.
 */
#include "TfmSalesCashReport.h"

#include "TfmMain.h"

#include <QLabel>

TfmSalesCashReport* fmSalesCashReport = nullptr;

namespace {
// Printable width of A4 less the margins.
constexpr double Width = 190.0;
constexpr double CaptionWidth = 50.0;
} // namespace

TfmSalesCashReport::TfmSalesCashReport()
{
    build();
}

void TfmSalesCashReport::build()
{
    Report.Title = QStringLiteral("تقرير مبيعات");
    Report.Page = rpt::PageSetup::A4Portrait();
    // This comes before the items, because the sized fonts below are derived from Report.Font.
    Report.Font = rpt::SizedFont(Report.Font, 12);

    rpt::ReportBand* band = Report.AddBand(rpt::BandKind::Title, QStringLiteral("bTitle"), 150);
    rpt::ReportItem* title = band->AddLabel(QStringLiteral("rlTitle"), QRectF(40, 0, Width - 80, 9),
                                            QStringLiteral("اسم الشركة"));
    title->Alignment = Qt::AlignCenter;
    title->Font = rpt::SizedFont(Report.Font, 14, true);
    rpt::ReportItem* printed = band->AddLabel(QStringLiteral("lrDate"), QRectF(0, 0, 40, 6), QString());
    // AlignAbsolute holds the date at the physical left edge, whatever the direction of the text.
    printed->Alignment = Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter;
    printed->RightToLeft = false;
    printed->Font = rpt::SizedFont(Report.Font, 8);
    rpt::ReportItem* heading =
        band->AddLabel(QStringLiteral("lbHeading"), QRectF(50, 12, Width - 100, 10), QStringLiteral("تقرير مبيعات"));
    heading->Alignment = Qt::AlignCenter;
    heading->Font = rpt::SizedFont(Report.Font, 16, true);

    // Places a caption and, to its left, its value, both measured from the right edge because the
    // form reads from right to left. With right = 190 the caption takes 140 to 190 and the value
    // 100 to 140; with right = 95 they take 45 to 95 and 5 to 45, so two pairs fit on one row.
    auto pair = [&](const char* captionName, const QString& caption, const char* valueName, double right, double top) {
        rpt::ReportItem* c = band->AddLabel(QString::fromLatin1(captionName),
                                            QRectF(right - CaptionWidth, top, CaptionWidth, 8), caption);
        c->Font = rpt::SizedFont(Report.Font, 12, true);
        rpt::ReportItem* v = band->AddLabel(QString::fromLatin1(valueName),
                                            QRectF(right - CaptionWidth - 40, top, 40, 8), QString());
        // Figures and dates read from left to right even on this form.
        v->RightToLeft = false;
        return v;
    };
    // The value names are the keys that TfmSalesCash::bbReportClick passes to SetText. A name
    // changed on one side only leaves its value blank without any error, so the spelling
    // laWitdrawTotal has to stay the same in both places.
    pair("lbFromDate", QStringLiteral("من يوم"), "laFromDate", Width, 28);
    pair("lbToDate", QStringLiteral("إلى يوم"), "laToDate", Width / 2, 28);
    pair("lbSalesTotal", QStringLiteral("مجموع المبيعات"), "laSalesTotal", Width, 42);
    pair("lbSalesPrice", QStringLiteral("مبلغ المبيعات"), "laSalesPrice", Width / 2, 42);
    pair("lbWitdrawTotal", QStringLiteral("مجموع المرتجع"), "laWitdrawTotal", Width, 52);
    pair("lbWithdrawPrice", QStringLiteral("مبلغ المرتجع"), "laWithdrawPrice", Width / 2, 52);
    pair("lbTotalCount", QStringLiteral("صافي المبيعات"), "laTotalCount", Width, 62);
    pair("lbTotalPrice", QStringLiteral("صافي مبلغ المبيعات"), "laTotalPrice", Width / 2, 62);
    band->AddLabel(QStringLiteral("laCurrency"), QRectF(Width / 2 - CaptionWidth - 40 - 25, 62, 25, 8), QString());

    rpt::ReportItem* notes = band->AddLabel(QStringLiteral("lbNotes"), QRectF(Width - CaptionWidth, 78, CaptionWidth, 8),
                                            QStringLiteral("ملحوظات"));
    notes->Font = rpt::SizedFont(Report.Font, 12, true);
    band->AddItem(rpt::ItemKind::Frame, QStringLiteral("shNotes"), QRectF(0, 87, Width, 30));
    rpt::ReportItem* accountant = band->AddLabel(QStringLiteral("lbAccountant"),
                                                 QRectF(Width - 30, 124, 30, 8), QStringLiteral("المحاسب"));
    accountant->Font = rpt::SizedFont(Report.Font, 12, true);
    band->AddLabel(QStringLiteral("laAccountant"), QRectF(Width - 100, 124, 70, 8), QString());
    rpt::ReportItem* sign =
        band->AddLabel(QStringLiteral("lbSignature"), QRectF(0, 124, 40, 8), QStringLiteral("التوقيع"));
    sign->Font = rpt::SizedFont(Report.Font, 12, true);

    rpt::ReportBand* footer = Report.AddBand(rpt::BandKind::Summary, QStringLiteral("bFooter"), 20);
    footer->AddItem(rpt::ItemKind::Image, QStringLiteral("imLogo"), QRectF(Width / 2 - 15, 2, 30, 16));
}

void TfmSalesCashReport::SetLogo()
{
    // build() must go on adding imLogo under this name, as the item is used without a test. With
    // no main window or no logo a null image is set, which also removes a logo set earlier.
    Report.Item(QStringLiteral("imLogo"))->Image =
        fmMain && fmMain->imLogo ? fmMain->imLogo->pixmap().toImage() : QImage();
}

void TfmSalesCashReport::SetText(const QString& ItemName, const QString& Text)
{
    // An unknown name is passed over silently.
    if (rpt::ReportItem* item = Report.Item(ItemName))
        item->Text = Text;
}

std::shared_ptr<const rpt::LaidOutDocument> TfmSalesCashReport::Prepare()
{
    // Nothing is kept here: each call lays the form out anew, and the caller shares ownership of a
    // document it cannot change.
    return std::make_shared<const rpt::LaidOutDocument>(Report.Prepare());
}
