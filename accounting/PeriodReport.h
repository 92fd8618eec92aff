#pragma once

// What the balance reports by period (movement by months, daily balances)
// have in common: a portrait report over an in-memory table of dates (field
// DateField), and the heading with the organisation, the report's name, the
// printing time, the accounts, the currency and the range.

#include "Report.h"

#include <QObject>

class PeriodReport : public QObject
{
    Q_OBJECT
public:
    explicit PeriodReport(QObject* parent = nullptr);

    // Portrait A4 over MemDataset1.
    rpt::Report rlValuesReport;
    rpt::TableRowSource MemDataset1;

    // Title band and the heading's items.
    rpt::ReportBand* RLBand1 = nullptr;
    rpt::ReportItem* rlTitle = nullptr;
    rpt::ReportItem* rlReportTitle = nullptr;
    rpt::ReportItem* lrDate = nullptr;
    rpt::ReportItem* laAccounts = nullptr;
    rpt::ReportItem* laCurrency = nullptr;
    rpt::ReportItem* laFrom = nullptr;
    rpt::ReportItem* laTo = nullptr;

protected:
    // Sets the page and the source up and adds the title band (Height mm)
    // with the heading; returns the printable width.
    double startReport(const QString& ReportTitle, double Height);
};
