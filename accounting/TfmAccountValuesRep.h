#pragma once

// The daily balances (report type 5): for the chosen accounts, one row per day
// with the balance at the start and at the end of the day and the day's net
// movement; days without movement are left out, except the first and the
// last. Every type of entry counts. A new report per run, freed by the next.
//
// One statement reads the lines before the first day, the lines of every day
// of the range, and those after it (for the current balance); the rows run
// through the day totals in memory, whatever the length of the range.

#include "AccountTotals.h"
#include "PeriodReport.h"
#include "Report.h"

#include <QDate>

#include <memory>

class TfmAccountValuesRep : public PeriodReport
{
    Q_OBJECT
public:
    explicit TfmAccountValuesRep(QObject* parent = nullptr);
    ~TfmAccountValuesRep() override;

    // Title band (with the heading of PeriodReport).
    rpt::ReportItem* laAccountValue;
    rpt::ReportItem* laCreditDebit;
    // Column headings.
    rpt::ReportBand* RLBand2;
    // One day.
    rpt::ReportBand* RLBand3;
    rpt::ReportItem* RLDBText1;   // the day
    rpt::ReportItem* laOpening;
    rpt::ReportItem* laOpeningCreditDebit;
    rpt::ReportItem* laClosing;
    rpt::ReportItem* laClosingCreditDebit;
    rpt::ReportItem* laDiff;
    // Footer.
    rpt::ReportBand* RLBand4;
    rpt::ReportItem* imLogo;

    // MemDataset1: every day of the range.

    QString AccountIDs;
    QString BranchIDs;
    QDate ToDate;
    // The running balance at the start of the row's day.
    qint64 Opening = 0;   // in smallest units (AccountTotals::Decimals)

    // Fills the header and the day rows; the caller previews the report.
    // Without a caption the account ids are shown in a message first. Account
    // lists are ids made by the program; anything else throws
    // std::invalid_argument. A failing read (a total beyond 64-bit units
    // among them) is shown in the error dialog and gives False: there is no
    // report to preview.
    bool Execute(const QString& EntityTitle, const QString& AccountsCaption, const QString& AccountIDs,
                 const QString& BranchIDs, const QDate& FromDate, const QDate& ToDate);

    std::shared_ptr<const rpt::LaidOutDocument> Prepare();

    // Event handlers.
    void RLBand3BeforePrint(rpt::ReportBand& Band, bool& PrintIt);
    void RLDBText1BeforePrint(rpt::ReportItem& Item, QString& Text, bool& PrintIt);

private:
    void buildReport();

    AccountTotals::Days m_days;
    qint64 m_opening = 0;   // before the first day
};

// The daily balances of the last run (owned by the report runner).
extern TfmAccountValuesRep* fmAccountValuesRep;
