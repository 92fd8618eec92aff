/*
 * Prepares what reports over a table of dates share: startReport ties page, source and title band
 * together and fills the item pointers, which stay null until it has run.
 */
#include "PeriodReport.h"

#include "ReportLayout.h"

PeriodReport::PeriodReport(QObject* parent)
    : QObject(parent)
    , MemDataset1(QStringList{QStringLiteral("DateField")})
{
}

double PeriodReport::startReport(const QString& ReportTitle, double Height)
{
    rlValuesReport.Title = ReportTitle;
    rlValuesReport.Page = rpt::PageSetup::A4Portrait();
    rlValuesReport.Source = &MemDataset1;
    // Measured on the page just assigned, so the page setup has to come first.
    const double width = rlValuesReport.Page.PrintableRectMm().width();
    RLBand1 = rlValuesReport.AddBand(rpt::BandKind::Title, QStringLiteral("RLBand1"), Height);
    const ReportLayout::PeriodHeading heading = ReportLayout::AddPeriodHeading(RLBand1, width, ReportTitle);
    rlTitle = heading.rlTitle;
    rlReportTitle = heading.rlReportTitle;
    lrDate = heading.lrDate;
    laAccounts = heading.laAccounts;
    laCurrency = heading.laCurrency;
    laFrom = heading.laFrom;
    laTo = heading.laTo;
    return width;
}
