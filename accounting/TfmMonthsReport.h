#pragma once

// The movement by months (report type 6): for the chosen accounts, one row per
// calendar month from the month of the first day to the month of the last,
// each with the whole month's debit, credit and net; the opening balance
// before the first day, the closing balance at the end of the last and the
// totals of the period itself.
//
// One statement reads the lines before the months and the lines of every day
// of them; the rows and balances are summed from it in memory.

#include "AccountTotals.h"
#include "PeriodReport.h"
#include "Report.h"

#include <QDate>

#include <memory>

class TfmMonthsReport : public PeriodReport
{
    Q_OBJECT
public:
    explicit TfmMonthsReport(QObject* parent = nullptr);
    ~TfmMonthsReport() override;

    // Title band (with the heading of PeriodReport).
    rpt::ReportItem* laOpeningBalance;
    rpt::ReportItem* laClosingBalance;
    // Column headings.
    rpt::ReportBand* RLBand2;
    // One month.
    rpt::ReportBand* rlbBand;
    rpt::ReportItem* laDate;
    rpt::ReportItem* laDebit;
    rpt::ReportItem* laCredit;
    rpt::ReportItem* laDiff;
    // The period's totals.
    rpt::ReportBand* RLBand4;
    rpt::ReportItem* laDebitTotal;
    rpt::ReportItem* laCreditTotal;
    rpt::ReportItem* laTotal;
    // Footer.
    rpt::ReportBand* RLBand5;
    rpt::ReportItem* imLogo;

    // MemDataset1: the first day of every month of the range.

    QString AccountIDs;
    QString BranchIDs;
    bool IncludeArchive = false;
    QDate ToDate;

    // Fills the header and the month rows; the caller previews the report.
    // Account lists are ids made by the program; anything else throws
    // std::invalid_argument. A failing read of the lines (a total beyond 64-bit
    // units among them) is shown in the error dialog and gives False: there
    // is no report to preview.
    bool Execute(const QString& EntityTitle, const QString& Caption, const QString& AccountIDs,
                 const QString& BranchIDs, bool IncludeArchive, const QDate& FromDate, const QDate& ToDate);

    std::shared_ptr<const rpt::LaidOutDocument> Prepare();

    // Event handlers.
    void rlbBandBeforePrint(rpt::ReportBand& Band, bool& PrintIt);
    void laDateBeforePrint(rpt::ReportItem& Item, QString& Text, bool& PrintIt);

private:
    void buildReport();

    AccountTotals::Days m_days;
};

// The movement report of the last run (owned by the report runner).
extern TfmMonthsReport* fmMonthsReport;
