/*
 * Gives the procedure reports their common layout and shows the finished pages. Begin comes first,
 * because headings and captions derive their fonts from the report's font at the moment they are
 * added. SetText and PutEntity find their items by name, so they come after the bands are filled
 * and before the report is laid out for Preview.
 */
#include "ProcReportBands.h"

#include "ReportPreview.h"
#include "TfmMain.h"

#include <QLabel>

namespace ProcReportBands {

void Begin(rpt::Report& Report, const QString& Title, rpt::TableRowSource* Lines)
{
    Report.Title = Title;
    Report.Font = rpt::SizedFont(Report.Font, 10);
    Report.Source = Lines;
    Report.PrintEmpty = false;
}

rpt::ReportItem* AddHeading(rpt::Report& Report, rpt::ReportBand* Band, const QString& Name, double Top, double Width,
                            const QString& Text)
{
    rpt::ReportItem* heading = Band->AddLabel(Name, QRectF(40, Top, Width - 80, 9), Text);
    heading->Alignment = Qt::AlignCenter;
    heading->Font = rpt::SizedFont(Report.Font, 14, true);
    return heading;
}

rpt::ReportItem* AddCaptionPair(rpt::Report& Report, rpt::ReportBand* Band, const char* CaptionName,
                                const QString& Caption, const char* ValueName, double Top, double Width,
                                double CaptionWidth)
{
    Band->AddLabel(QString::fromLatin1(CaptionName), QRectF(Width - CaptionWidth, Top, CaptionWidth, 6), Caption)
        ->Font = rpt::SizedFont(Report.Font, 10, true);
    return Band->AddLabel(QString::fromLatin1(ValueName), QRectF(0, Top, Width - CaptionWidth, 6), QString());
}

void AddPageNumbers(rpt::ReportBand* Footer, double Width)
{
    // The four cells run leftwards from the right edge without gaps: for a Width of 190 they start
    // at 160, 145, 135 and 120.
    Footer->AddLabel(QStringLiteral("lbPage"), QRectF(Width - 30, 1, 30, 6), QStringLiteral("صفحة رقم"));
    Footer->AddItem(rpt::ItemKind::SystemField, QStringLiteral("sfPage"), QRectF(Width - 45, 1, 15, 6))->System =
        rpt::SystemValue::PageNumber;
    Footer->AddLabel(QStringLiteral("lbOf"), QRectF(Width - 55, 1, 10, 6), QStringLiteral("من"));
    Footer->AddItem(rpt::ItemKind::SystemField, QStringLiteral("sfPages"), QRectF(Width - 70, 1, 15, 6))->System =
        rpt::SystemValue::LastPageNumber;
}

void SetText(rpt::Report& Report, const QString& ItemName, const QString& Text)
{
    if (rpt::ReportItem* item = Report.Item(ItemName))
        item->Text = Text;
}

void PutEntity(rpt::Report& Report)
{
    // The report must already hold imLogo, which is used directly; laEntityName goes through
    // SetText and may be absent.
    Report.Item(QStringLiteral("imLogo"))->Image =
        fmMain && fmMain->imLogo ? fmMain->imLogo->pixmap().toImage() : QImage();
    SetText(Report, QStringLiteral("laEntityName"), fmMain ? fmMain->Title : QString());
}

bool Preview(const std::shared_ptr<const rpt::LaidOutDocument>& Document)
{
    if (!Document)
        return false;
    // A document without pages opens no preview but still gives True; only a null document gives
    // False.
    if (Document->PageCount() > 0)
        ReportPreview::Show(Document, false);
    return true;
}

} // namespace ProcReportBands
