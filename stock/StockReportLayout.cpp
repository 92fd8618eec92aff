/*
 * Adds to a report's bands the two pieces the stock reports have in common, a small label for the
 * print time and a header band of captions, and returns each for further changes.
 */
#include "StockReportLayout.h"

namespace StockReportLayout {

rpt::ReportItem* AddPrintTime(rpt::ReportBand* Band, double Width)
{
    // The label starts without text; the returned pointer lets the caller set it.
    rpt::ReportItem* printed = Band->AddLabel(QStringLiteral("lrDate"), QRectF(0, 0, Width, 6), QString());
    ReportLayout::LeftToRight(printed, Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
    printed->Font = rpt::SizedFont(Band->Owner()->Font, 8);
    return printed;
}

rpt::ReportBand* AddColumnHeader(rpt::Report& Report, std::initializer_list<Caption> Captions)
{
    rpt::ReportBand* header = Report.AddBand(rpt::BandKind::ColumnHeader, QStringLiteral("bHeader"), 8);
    header->Color = QColor(230, 230, 230);
    for (const Caption& c : Captions) {
        // The cell is given the band's own height of 8, so the two numbers change together.
        rpt::ReportItem* item = header->AddLabel(QString::fromLatin1(c.Name), ReportLayout::Cell(c.Column, 0, 8), c.Text);
        item->Font = rpt::SizedFont(Report.Font, 10, true);
        item->Alignment = Qt::AlignCenter;
    }
    return header;
}

} // namespace StockReportLayout
