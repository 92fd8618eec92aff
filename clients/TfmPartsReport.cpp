/*
 * Lays out a table of due installment parts on a landscape page, fills it and hands it to the
 * preview. The constructor builds the bands once, with the variable items named but mostly blank,
 * and binds the report to the Parts row source. Prepare then reads the due parts, writes the
 * heading values into those items by name, refills Parts and lays out the document, which
 * PrintDueParts shows. The names Prepare uses must match the ones the bands were built with.
 */
#include "TfmPartsReport.h"

#include "Formatting.h"
#include "InstallmentPrint.h"
#include "ReportLayout.h"
#include "ReportPreview.h"
#include "TInstallment.h"
#include "TdmData.h"
#include "TfmMain.h"

namespace {
// Printable width of an A4 landscape page.
constexpr double Width = 277.0;
const QString ModuleKey = QStringLiteral("clients");
} // namespace

TfmPartsReport::TfmPartsReport() : Parts(InstallmentPrint::Columns())
{
    build();
}

void TfmPartsReport::build()
{
    Report.Title = QStringLiteral("تقرير اﻷقساط");
    Report.Page = rpt::PageSetup::A4Landscape();
    // The report holds the address of Parts, so rows put there later by FillRows reach the detail
    // band without binding again.
    Report.Source = &Parts;

    rpt::ReportBand* title = Report.AddBand(rpt::BandKind::Title, QStringLiteral("bTitle"), 34);
    InstallmentPrint::AddHeading(title, Width, QStringLiteral("تقرير أقساط"));
    ReportLayout::LeftToRight(InstallmentPrint::AddPair(title, QStringLiteral("lbDate"),
                                                        QStringLiteral("أقساط حالّة بتاريخ"),
                                                        QStringLiteral("laDate"), Width, 22, 40),
                              Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    ReportLayout::LeftToRight(InstallmentPrint::AddPair(title, QStringLiteral("lbTotal"),
                                                        QStringLiteral("مجموع اﻷقساط"), QStringLiteral("laTotal"),
                                                        Width / 2, 22, 45),
                              Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    // Sits left of the total: 138.5 - 30 - 45 - 20 = 43.5, so the label runs from 43.5 to 63.5.
    // The 45 is the width given to laTotal above; change both together.
    title->AddLabel(QStringLiteral("laCurrency"), QRectF(Width / 2 - 30 - 45 - 20, 22, 20, 7), QString());

    rpt::ReportBand* header = Report.AddBand(rpt::BandKind::ColumnHeader, QStringLiteral("bColumns"), 8);
    rpt::ReportBand* detail = Report.AddBand(rpt::BandKind::Detail, QStringLiteral("bDetail"), 7);
    // The widths add up to the page: 20 + 32 + 60 + 28 + 27 + 50 + 60 = 277. Widening one column
    // means narrowing another.
    InstallmentPrint::AddColumns(header, detail, Width,
                                 {{QStringLiteral("رقم مسلسل"), QStringLiteral("No"), 20, true},
                                  {QStringLiteral("قيمة القسط"), QStringLiteral("PartValue"), 32, true},
                                  {QStringLiteral("تعليق"), QStringLiteral("Comments"), 60, false},
                                  {QStringLiteral("تاريخ اﻹستحقاق"), QStringLiteral("DueDate"), 28, true},
                                  {QStringLiteral("الحالة"), QStringLiteral("State"), 27, false},
                                  {QStringLiteral("العميل"), QStringLiteral("ClientName"), 50, false},
                                  {QStringLiteral("التفصيل"), QStringLiteral("Title"), 60, false}});

    rpt::ReportBand* footer = Report.AddBand(rpt::BandKind::PageFooter, QStringLiteral("bFooter"), 14);
    ReportLayout::AddLogo(footer);
}

void TfmPartsReport::setText(const QString& ItemName, const QString& Text)
{
    // A name that matches no item is ignored without a message, so a renamed item simply stays
    // blank.
    if (rpt::ReportItem* item = Report.Item(ItemName))
        item->Text = Text;
}

std::shared_ptr<const rpt::LaidOutDocument> TfmPartsReport::Prepare(bool BeforeNow, const QDateTime& Day)
{
    ReportLayout::CopyLogo(Report.Item(QStringLiteral("imLogo")));
    TInstallment installment(dmData->IBConnection1, dmData->SQLTransaction1);
    TParts parts;
    // Without a main window the query runs for user 0.
    if (!installment.GetDueParts(parts, fmMain ? fmMain->UserID : 0, BeforeNow, Day)) {
        TfmMain::ShowError(ModuleKey, QStringLiteral("تقرير أقساط"), installment.GetLastError());
        return nullptr;
    }
    // One reading of the server clock serves both the print time and, when BeforeNow is set, the
    // due date in the heading.
    const QDateTime now = dmData->GetServerTime();
    setText(QStringLiteral("lrDate"), FormatDateAndTime(now));
    setText(QStringLiteral("rlEntity"), fmMain ? fmMain->Title : QString());
    setText(QStringLiteral("laDate"), FormatDate(BeforeNow ? now : Day));
    // An empty list shows no currency beside its total.
    setText(QStringLiteral("laCurrency"), !parts.isEmpty() && fmMain ? fmMain->CurrencyUnit : QString());
    // FillRows has to come before Report.Prepare, which lays out whatever Parts holds at that
    // moment.
    const qint64 total = InstallmentPrint::FillRows(Parts, parts);
    setText(QStringLiteral("laTotal"), ReportLayout::Units(total));
    return std::make_shared<const rpt::LaidOutDocument>(Report.Prepare());
}

void TfmPartsReport::PrintDueParts(bool BeforeNow, const QDateTime& Day)
{
    if (std::shared_ptr<const rpt::LaidOutDocument> document = Prepare(BeforeNow, Day))
        ReportPreview::Show(document, false);
}
