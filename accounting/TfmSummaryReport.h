#pragma once

// The printed balances summary: the summary window's table laid out on
// portrait pages, in the net view (each balance under its side, the sums in
// a total band) or the debit-and-credit view (both totals of every account,
// the empty and total rows of the table in bold). The first-level summary
// names each parent once, at the first row of its accounts. Owned by the
// summary window that made it; the report runner frees it at its next run.

#include "Report.h"

#include <QObject>

#include <memory>

class TfmSummaryData;

class TfmSummaryReport : public QObject
{
    Q_OBJECT
public:
    explicit TfmSummaryReport(QObject* parent = nullptr);
    ~TfmSummaryReport() override;

    // Portrait A4.
    rpt::Report rlSummaryReport;

    // Title band.
    rpt::ReportBand* RLBand1;
    rpt::ReportItem* rlTitle;
    rpt::ReportItem* rlReportTitle;
    rpt::ReportItem* lrDate;
    rpt::ReportItem* laFrom;
    rpt::ReportItem* laTo;
    rpt::ReportItem* laCurrency;
    // Column headings and the page line.
    rpt::ReportBand* RLBand2;
    rpt::ReportItem* laParentLabel;
    rpt::ReportItem* laCode;
    rpt::ReportItem* laName;
    rpt::ReportItem* laDebit;
    rpt::ReportItem* laCredit;
    rpt::ReportItem* laTotal;
    rpt::ReportBand* RLBand3;
    // One row of the table.
    rpt::ReportBand* rlbDetails;
    rpt::ReportItem* laParent;
    rpt::ReportItem* dbCode;
    rpt::ReportItem* dbAccountName;
    rpt::ReportItem* dbDebit;
    rpt::ReportItem* dbCredit;
    rpt::ReportItem* dbTotal;
    // Sums of the net view.
    rpt::ReportBand* baTotal;
    rpt::ReportItem* laDebitTotal;
    rpt::ReportItem* laCreditTotal;
    rpt::ReportItem* laTotalValue;
    // Footer.
    rpt::ReportBand* RLBand4;
    rpt::ReportItem* imLogo;

    int ReportType = 1;
    bool DisplayDebitCredit = false;
    // The sums of the debit balances and of the credit balances (negative),
    // in smallest units (AccountTotals::Decimals).
    qint64 DebitSum = 0;
    qint64 CreditSum = 0;
    int LastParentID = -1;

    // Datasource1: the table of Owner (which also knows the parents).
    void BindDataSource(rpt::TableRowSource* Table, const TfmSummaryData* Owner);
    const TfmSummaryData* Owner() const { return m_owner; }

    // Currency, logo, the parent column, the sums of the net view.
    void Execute(int ReportType, bool DisplayDebitCredit);

    std::shared_ptr<const rpt::LaidOutDocument> Prepare();
    void Preview();

    // Event handlers.
    void RLBand1BeforePrint(rpt::ReportBand& Band, bool& PrintIt);
    void rlbDetailsBeforePrint(rpt::ReportBand& Band, bool& PrintIt);
    void dbAccountNameBeforePrint(rpt::ReportItem& Item, QString& Text, bool& PrintIt);
    void dbDebitBeforePrint(rpt::ReportItem& Item, QString& Text, bool& PrintIt);
    void dbCreditBeforePrint(rpt::ReportItem& Item, QString& Text, bool& PrintIt);
    void dbTotalBeforePrint(rpt::ReportItem& Item, QString& Text, bool& PrintIt);

private:
    void buildReport();
    void placeColumns(bool WithParent);
    // The current row is an account (not the empty or the total row).
    bool isAccountRow() const;
    // The current row's field in smallest units (AccountTotals::Decimals),
    // from the owner's sums; 0 for the empty row.
    qint64 units(const QString& Field) const;

    rpt::TableRowSource* m_table = nullptr;
    const TfmSummaryData* m_owner = nullptr;
};

// The print of the last summary print run.
extern TfmSummaryReport* fmSummaryReport;
