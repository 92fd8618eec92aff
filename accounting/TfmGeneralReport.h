#pragma once

// The printed ledger statement (report type 0): the journal lines of the chosen
// accounts or branches in time order, with the opening balance, the totals,
// the net movement, the closing balance and, optionally, the balance of each
// line's account after that line. Filled and previewed by the report runner,
// which makes a new one for every run and frees the previous one.

#include "Report.h"

#include <QHash>
#include <QObject>

#include <memory>

class FbQuery;

class TfmGeneralReport : public QObject
{
    Q_OBJECT
public:
    explicit TfmGeneralReport(QObject* parent = nullptr);
    ~TfmGeneralReport() override;

    // Landscape, custom paper of 210 x 290 mm.
    rpt::Report RLReport1;

    // Title band.
    rpt::ReportBand* RLBand1;
    rpt::ReportItem* laEntity;
    rpt::ReportItem* rlTitle;
    rpt::ReportItem* lrDate;
    rpt::ReportItem* laAccountTitle;
    rpt::ReportItem* laAccount;
    rpt::ReportItem* laFromTitle;
    rpt::ReportItem* laFrom;
    rpt::ReportItem* laToTitle;
    rpt::ReportItem* laTo;
    rpt::ReportItem* laOpenTitle;
    rpt::ReportItem* laOpen;
    rpt::ReportItem* laCloseTitle;
    rpt::ReportItem* laClose;
    rpt::ReportItem* laCurrencyTitle;
    rpt::ReportItem* laCurrency;
    rpt::ReportItem* laUserLabel;
    rpt::ReportItem* laUser;
    // "page x of y", above the columns of every page.
    rpt::ReportBand* RLBand5;
    // Column headings.
    rpt::ReportBand* RLBand2;
    rpt::ReportItem* laNumName;
    rpt::ReportItem* laEntryIDName;
    rpt::ReportItem* laBalanceLabel;
    rpt::ReportItem* laBalanceLabel2;
    // One ledger line.
    rpt::ReportBand* RLBand3;
    rpt::ReportItem* laNum;
    rpt::ReportItem* laEntryID;
    rpt::ReportItem* RLDBText7;   // TransTime
    rpt::ReportItem* laCode;
    rpt::ReportItem* RLDBText4;   // AccountName
    rpt::ReportItem* RLDBText2;   // Debit
    rpt::ReportItem* RLDBText6;   // Credit
    rpt::ReportItem* rlaBalance;
    rpt::ReportItem* RLDBText5;   // Details
    rpt::ReportItem* RLDBText3;   // Login of the entry's author
    // Totals.
    rpt::ReportBand* rbTotal;
    rpt::ReportItem* laDebitTotal;
    rpt::ReportItem* laCreditTotal;
    rpt::ReportItem* laNet;
    // Footer.
    rpt::ReportBand* RLBand6;
    rpt::ReportItem* imLogo;

    // Datasource1: the ledger lines, or none (title and totals only).
    void BindDataSource(FbQuery* Ledger);
    void UnbindDataSource();
    bool IsBound() const { return Datasource1 != nullptr; }

    // Copies the main window's logo into the footer.
    void SetLogo();

    // Lays the statement out (the running balances are read first, in one
    // pass, when their column is shown) and returns the document.
    std::shared_ptr<const rpt::LaidOutDocument> Prepare();
    // Lays the statement out and shows it in the preview, which stays open on
    // its own.
    void Preview();

    // Event handlers.
    void FormCreate();
    void RLBand1BeforePrint(rpt::ReportBand& Band, bool& PrintIt);
    void RLBand3BeforePrint(rpt::ReportBand& Band, bool& PrintIt);
    void AmountBeforePrint(rpt::ReportItem& Item, QString& Text, bool& PrintIt);
    void RLDBText7BeforePrint(rpt::ReportItem& Item, QString& Text, bool& PrintIt);
    void rlaBalanceBeforePrint(rpt::ReportItem& Item, QString& Text, bool& PrintIt);

private:
    void buildReport();
    QVariant fieldValue(const QString& Name) const;

    FbQuery* m_ledger = nullptr;
    std::unique_ptr<rpt::RowSource> Datasource1;
    // TransID -> balance of the line's account after the line, in smallest
    // units at PostingAmountDecimals.
    QHash<int, qint64> m_balances;
    bool m_balancesRead = false;
};

// The statement of the last run (owned by the report runner).
extern TfmGeneralReport* fmGeneralReport;
