#pragma once

#include "Report.h"

#include <memory>

// The parts the procedure reports share: the report's defaults, the centred
// headings and caption-value lines of the title band, the page numbers of
// the footer, the organisation's name and logo, and the preview.
namespace ProcReportBands {

// Title, the 10-point font, the row source; nothing prints without a row.
void Begin(rpt::Report& Report, const QString& Title, rpt::TableRowSource* Lines);
// A centred 14-point bold label across the page but its 40 mm margins.
rpt::ReportItem* AddHeading(rpt::Report& Report, rpt::ReportBand* Band, const QString& Name, double Top, double Width,
                            const QString& Text);
// A bold caption at the right, CaptionWidth wide, and its value filling the
// rest of the line, 6 mm high; the value label is returned.
rpt::ReportItem* AddCaptionPair(rpt::Report& Report, rpt::ReportBand* Band, const char* CaptionName,
                                const QString& Caption, const char* ValueName, double Top, double Width,
                                double CaptionWidth);
// The page number and the page count at the footer's right, with their words.
void AddPageNumbers(rpt::ReportBand* Footer, double Width);
// The text of the named item, when the report has it.
void SetText(rpt::Report& Report, const QString& ItemName, const QString& Text);
// imLogo and laEntityName from the main window (empty without it).
void PutEntity(rpt::Report& Report);
// The preview of a laid-out report when it made a page; False without one.
bool Preview(const std::shared_ptr<const rpt::LaidOutDocument>& Document);

} // namespace ProcReportBands
