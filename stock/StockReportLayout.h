#pragma once

#include "ReportLayout.h"

#include <QString>
#include <initializer_list>

// What the printed stock reports share: the print time at the top left and
// the grey band of column captions.
namespace StockReportLayout {

struct Caption
{
    const char* Name;
    QString Text;
    ReportLayout::Column Column;
};

// The label lrDate of the print time, Width mm wide at the band's left.
rpt::ReportItem* AddPrintTime(rpt::ReportBand* Band, double Width);

// A column header band of bold centred captions, 8 mm high.
rpt::ReportBand* AddColumnHeader(rpt::Report& Report, std::initializer_list<Caption> Captions);

} // namespace StockReportLayout
