/*
 * Lays out the shared bands of the printed cheque reports and fills in their texts, logo and row
 * colours. The header and the detail band place their columns by the same walk from the right
 * edge, so both need the same column list for captions to stand over their values. The row colour
 * is not fixed at layout: a hook sets it as a row prints. SetText and CopyLogo find items by name,
 * so they have an effect only after the band holding the item is added.
 */
#include "ChequeReportBands.h"

#include "Money.h"
#include "PostingOptions.h"
#include "ReportLayout.h"

namespace ChequeReportBands {

QString UnitsText(qint64 Units)
{
    return Money::FormatAmountUnits(Units, PostingAmountDecimals()).trimmed();
}

QString AmountText(double Stored)
{
    return UnitsText(Money::StoredUnits(Stored, PostingAmountDecimals()));
}

double PrintableWidth(const rpt::Report& Report)
{
    return Report.Page.PrintableRectMm().width();
}

rpt::ReportBand* AddColumnHeader(rpt::Report& Report, const QList<Column>& Columns, double Height, double CaptionTop)
{
    rpt::ReportBand* band = Report.AddBand(rpt::BandKind::ColumnHeader, QStringLiteral("ColumnHeader"), Height);
    band->Color = HeaderColor;
    // Each left edge is the previous one less the column's width: on 190 mm, columns of 30 and 40
    // start at 160 and 120.
    double right = PrintableWidth(Report);
    for (const Column& c : Columns) {
        right -= c.Width;
        rpt::ReportItem* caption =
            band->AddLabel(QStringLiteral("lh") + c.Name, QRectF(right, CaptionTop, c.Width, Height - CaptionTop), c.Title);
        caption->Font = rpt::SizedFont(Report.Font, Report.Font.pointSizeF(), true);
        caption->Alignment = Qt::AlignCenter;
    }
    return band;
}

rpt::ReportBand* AddDetail(rpt::Report& Report, const QList<Column>& Columns, double Height)
{
    rpt::ReportBand* band = Report.AddBand(rpt::BandKind::Detail, QStringLiteral("Detail"), Height);
    double right = PrintableWidth(Report);
    for (const Column& c : Columns) {
        right -= c.Width;
        const QRectF cell(right, 0, c.Width, Height);
        rpt::ReportItem* item =
            c.FieldName.isEmpty() ? band->AddLabel(c.Name, cell, QString()) : band->AddField(c.Name, cell, c.FieldName);
        if (c.LeftToRight)
            ReportLayout::LeftToRight(item);
    }
    rpt::ReportItem* line =
        band->AddItem(rpt::ItemKind::Line, QStringLiteral("lnDetail"), QRectF(0, Height, PrintableWidth(Report), 0));
    line->LineStyle = Qt::DotLine;
    // The hook keeps this pointer, so the report must stay at its address while it prints. Without
    // a Source the number is 1 and the row white.
    rpt::Report* report = &Report;
    band->BeforePrint = [report](rpt::ReportBand& Band, bool&) {
        Band.Color = RowColor(report->Source ? report->Source->RecNo() + 1 : 1);
    };
    return band;
}

rpt::ReportBand* AddLogoFooter(rpt::Report& Report)
{
    rpt::ReportBand* band = Report.AddBand(rpt::BandKind::PageFooter, QStringLiteral("Footer"), 14);
    ReportLayout::AddLogo(band);
    return band;
}

QColor RowColor(int RecordNumber)
{
    return RecordNumber % 2 == 0 ? EvenRowColor : QColor(Qt::white);
}

void CopyLogo(rpt::Report& Report)
{
    if (rpt::ReportItem* logo = Report.Item(QStringLiteral("imLogo")))
        ReportLayout::CopyLogo(logo);
}

void SetText(rpt::Report& Report, const QString& ItemName, const QString& Text)
{
    if (rpt::ReportItem* item = Report.Item(ItemName))
        item->Text = Text;
}

} // namespace ChequeReportBands
