#pragma once

// The trial balance: the top-level accounts of the chart with the net debit or
// credit balance of each, taken over the account and everything below it,
// over all time or up to the end of a chosen day; both sides totalled and
// their difference shown. A new report per run, freed by the next run.
//
// The balances are read in one pass before the layout: the chart and the
// journal grouped by account (two statements, whatever the size of the chart
// or the journal), rolled up through the tree in memory.

#include "AccountTotals.h"
#include "Report.h"

#include <QDateTime>
#include <QObject>

#include <memory>
#include <optional>

class FbQuery;
class QWidget;

class TfmAccountsReport : public QObject
{
    Q_OBJECT
public:
    explicit TfmAccountsReport(QObject* parent = nullptr);
    ~TfmAccountsReport() override;

    // Landscape A4.
    rpt::Report RLReport1;

    // Title band.
    rpt::ReportBand* RLBand1;
    rpt::ReportItem* laEntityName;
    rpt::ReportItem* rlTitle1;
    rpt::ReportItem* laAccountTitle;
    rpt::ReportItem* laToDateLabel;
    rpt::ReportItem* laToDate;
    rpt::ReportItem* lrDate;
    // Column headings.
    rpt::ReportBand* RLBand2;
    rpt::ReportItem* laDebitLabel;
    rpt::ReportItem* laCreditLabel;
    // One top-level account.
    rpt::ReportBand* RLBand3;
    rpt::ReportItem* RLDBText1;   // Code
    rpt::ReportItem* RLDBText4;   // AccountName
    rpt::ReportItem* RLDBText6;   // parent
    rpt::ReportItem* laDebit;
    rpt::ReportItem* laCredit;
    // Totals.
    rpt::ReportBand* qrbSummary;
    rpt::ReportItem* laDebitSummary;
    rpt::ReportItem* laCreditSummary;
    rpt::ReportItem* laDifference;
    rpt::ReportItem* laCurrency;
    // Footer.
    rpt::ReportBand* RLBand4;
    rpt::ReportItem* imLogo;

    bool ShowDate = false;
    // The user whose report it is: the accounts this user may not see have
    // no row, and their amounts count in no balance above them. None: every
    // account counts.
    std::optional<int> ViewerID;
    // The end of the chosen day as shown; every line of that day counts.
    QDateTime DateLimit;
    // Sums of the printed balances.
    double DebitTotal = 0;
    double CreditTotal = 0;
    // The same totals, exact, in smallest units (AccountTotals::Decimals).
    qint64 DebitUnits = 0;
    qint64 CreditUnits = 0;

    // Currency, totals, the date limit (ToDate + 23:59:59.999) and its labels,
    // the logo.
    void Setup(bool ShowDate, const QDate& ToDate);

    // Datasource1: the top-level accounts (the data module's sqAccountsReport).
    void BindDataSource(FbQuery* Accounts);

    // Reads the balances, lays the report out and returns the document;
    // nothing when the balances could not be read (the error dialog has shown
    // why): a report without them would show figures that are not there.
    std::shared_ptr<const rpt::LaidOutDocument> Prepare();

    // Event handlers.
    void RLBand1BeforePrint(rpt::ReportBand& Band, bool& PrintIt);
    void RLBand3BeforePrint(rpt::ReportBand& Band, bool& PrintIt);
    void RLDBText6BeforePrint(rpt::ReportItem& Item, QString& Text, bool& PrintIt);
    void qrbSummaryBeforePrint(rpt::ReportBand& Band, bool& PrintIt);

private:
    void buildReport();
    bool readBalances();

    std::unique_ptr<rpt::RowSource> Datasource1;
    AccountTotals::Chart m_chart;
    QHash<int, AccountTotals::Sums> m_totals;
};

// The report of the last run.
extern TfmAccountsReport* fmAccountsReport;

// The accounting module's trial balance button: frees the previous report,
// asks the options in fmSelAccounts (its branch chooser hidden) and, unless
// cancelled, previews the trial balance of the top-level accounts the user
// may see. Database errors pass to the caller.
void RunTrialBalance(QWidget* Parent);
