// The report runner: one entry point from a report description and its
// account lists to a report. It keeps the report windows of the last run and
// frees them at the start of the next.

#include "TfmAccountingMod.h"

#include "ApplicationTitle.h"
#include "BusyCursor.h"
#include "FbQuery.h"
#include "Formatting.h"
#include "LedgerReport.h"
#include "Money.h"
#include "Prompts.h"
#include "ReportLayout.h"
#include "ReportPreview.h"
#include "TAccount.h"
#include "TdmData.h"
#include "TfmAccountValuesRep.h"
#include "TfmGeneralReport.h"
#include "TfmMain.h"
#include "TfmMonthsReport.h"
#include "TfmSummaryData.h"
#include "TfmSummaryReport.h"
#include "TfmTransList.h"

#include <QColor>
#include <QLabel>

#include <memory>

namespace {

const QString ChooseAccountText = QStringLiteral("يجب إختيار حساب");
const QString AllAccountsText = QStringLiteral("كل الحسابات");
const QString DebitSuffix = QStringLiteral(" مدين");
const QString CreditSuffix = QStringLiteral(" دائن");

const QColor DebitColor(0, 128, 0);
const QColor CreditColor(255, 0, 0);

// The report windows kept between runs: the statement, the summary print, the
// entries list, the daily balances and the movement by months. (A summary
// window stays open until the user closes it.)
void freeReportWindows()
{
    delete fmGeneralReport;
    fmGeneralReport = nullptr;
    delete fmSummaryReport;
    fmSummaryReport = nullptr;
    delete fmTransList;
    fmTransList = nullptr;
    delete fmAccountValuesRep;
    fmAccountValuesRep = nullptr;
    delete fmMonthsReport;
    fmMonthsReport = nullptr;
}

// A balance in smallest units on Item: a debit (green) as DebitText of the
// units, a credit (red) as CreditText of their size; a zero as Zero, in the
// item's own colour.
template <class DebitText, class CreditText>
void showSigned(rpt::ReportItem* Item, qint64 Units, DebitText Debit, CreditText Credit, const QString& Zero)
{
    switch (Money::Sign(Units)) {
    case 1:
        Item->Text = Debit(Units);
        Item->Color = DebitColor;
        break;
    case -1:
        Item->Text = Credit(Money::Negate(Units));
        Item->Color = CreditColor;
        break;
    default:
        Item->Text = Zero;
    }
}

QString dateText(const TReportProperties& Props, const QDate& Date)
{
    return Props.IncludeDate ? FormatDate(Date) : QStringLiteral("-");
}

void runLedger(const QString& AccountIDs, const QString& BranchIDs, const QString& AccountsCaption,
               const TReportProperties& Props)
{
    FbQuery* ledger = dmData->sqDailyReport;
    ledger->close();
    Ledger::AccountSelection selection = Ledger::ParseSelection(AccountIDs, BranchIDs);
    selection.ViewerID = fmMain->UserID;

    TfmGeneralReport* report = nullptr;
    if (Props.ReportType == 0) {
        fmGeneralReport = report = new TfmGeneralReport();
        report->SetLogo();
        report->rlaBalance->Visible = false;
        report->laBalanceLabel->Visible = false;
        report->rlTitle->Text = Props.Title;
        report->laEntity->Text = fmMain->Title;
        // Every amount of the ledger is in the one currency: its field is
        // filled whatever the choice of accounts, under its caption.
        report->laCurrency->Text = fmMain->CurrencyUnit;
    }

    // Opening balance: every group counts.
    const bool withOpening = Props.IncludeDate && !Props.AllAccounts;
    qint64 opening = 0;
    if (withOpening)
        opening = Ledger::OpeningBalance(ledger, selection, Props.FromDate, Props.IncludeArchive);
    // A balance with its side word, from its size.
    const auto debitBalance = [](qint64 Size) { return ReportLayout::UnitsWithSide(Size); };
    const auto creditBalance = [](qint64 Size) { return ReportLayout::UnitsWithSide(Money::Negate(Size)); };
    if (report) {
        if (withOpening)
            showSigned(report->laOpen, opening, debitBalance, creditBalance, ReportLayout::Units(0));
        for (rpt::ReportItem* item : {report->laOpen, report->laOpenTitle, report->laCloseTitle, report->laClose})
            item->Visible = withOpening;
    }

    QString accountsText;
    if (Props.SelectAccounts)
        accountsText = AccountsCaption;
    else if (Props.AllAccounts)
        accountsText = AllAccountsText;
    else if (report) {
        report->laAccount->Visible = false;
        report->laAccountTitle->Visible = false;
    }

    Ledger::OpenLedger(ledger, selection, Props, fmMain->UserID);
    const Ledger::Totals sums = Ledger::SumLedger(ledger);
    const QString fromText = dateText(Props, Props.FromDate);
    const QString toText = dateText(Props, Props.ToDate);

    if (report) {
        if (Props.IncludeDetails)
            report->BindDataSource(ledger);
        else
            report->UnbindDataSource();
        report->RLBand2->Visible = Props.IncludeDetails;

        report->laBalanceLabel->Visible = Props.ShowBalance;
        report->laBalanceLabel2->Visible = Props.ShowBalance;
        report->rlaBalance->Visible = Props.ShowBalance;

        // Every figure in the one format of the printed reports.
        report->laDebitTotal->Text = ReportLayout::Units(sums.DebitUnits) + QLatin1Char(' ') + fmMain->CurrencyUnit;
        report->laCreditTotal->Text = ReportLayout::Units(sums.CreditUnits) + QLatin1Char(' ') + fmMain->CurrencyUnit;

        const qint64 net = Money::Difference(sums.DebitUnits, sums.CreditUnits);
        const QString currency = QLatin1Char(' ') + fmMain->CurrencyName;
        showSigned(report->laNet, net,
                   [&](qint64 Size) -> QString { return ReportLayout::Units(Size) + currency + DebitSuffix; },
                   [&](qint64 Size) -> QString { return ReportLayout::Units(Size) + currency + CreditSuffix; },
                   ReportLayout::Units(0));

        if (withOpening) {
            showSigned(report->laClose, Money::Sum(net, opening), debitBalance, creditBalance,
                       ReportLayout::Units(0));
            for (rpt::ReportItem* item : {report->laOpen, report->laOpenTitle, report->laCloseTitle, report->laClose})
                item->Visible = true;
            report->rbTotal->Visible = true;
        }

        report->laFrom->Text = fromText;
        report->laTo->Text = toText;
        report->laAccount->Text = accountsText;
        report->Preview();
    } else {
        Ledger::WriteLedgerCsv(Props.FileName, ledger, {Props.Title, fromText, toText, accountsText}, sums,
                               fmMain->CurrencyUnit);
    }
    ledger->close();
}

} // namespace

bool TfmAccountingMod::CanRunReportType(int ReportType)
{
    // Every report type of the description has its report.
    return ReportType >= 0 && ReportType <= 7;
}

void TfmAccountingMod::RunReport(const QString& AccountIDs, const QString& BranchIDs,
                                 const QString& AccountsCaption, TReportProperties Props)
{
    BusyCursor busy;
    dmData->Commit();
    freeReportWindows();

    switch (Props.ReportType) {
    case 0:
    case 7:
        runLedger(AccountIDs, BranchIDs, AccountsCaption, Props);
        return;
    case 3:
        fmTransList = new TfmTransList();
        fmTransList->Execute(AccountIDs, AccountsCaption, BranchIDs, Props);
        return;
    case 1:
    case 2:
    case 4:
    case 5:
    case 6:
        break;
    default:
        return;
    }

    // The balance reports need chosen accounts.
    if (Props.AllAccounts) {
        prompts().message(nullptr, ApplicationTitle::get(), ChooseAccountText);
        return;
    }
    switch (Props.ReportType) {
    case 5:
        fmAccountValuesRep = new TfmAccountValuesRep();
        if (!fmAccountValuesRep->Execute(fmMain->Title, AccountsCaption, AccountIDs, BranchIDs, Props.FromDate,
                                         Props.ToDate))
            return;
        ReportPreview::Show(fmAccountValuesRep->Prepare(), false);
        return;
    case 6:
        fmMonthsReport = new TfmMonthsReport();
        if (!fmMonthsReport->Execute(fmMain->Title, AccountsCaption.isEmpty() ? Props.Title : AccountsCaption,
                                     AccountIDs, BranchIDs, Props.IncludeArchive, Props.FromDate, Props.ToDate))
            return;
        ReportPreview::Show(fmMonthsReport->Prepare(), false);
        return;
    default: {
        auto summary = std::make_unique<TfmSummaryData>();
        summary->Execute(AccountIDs, BranchIDs, Props.IncludeDate, Props.IncludeArchive, Props.DisplayZero,
                         Props.FromDate, Props.ToDate, Props.DisplayCreditDebit, Props.ReportType);
        summary->laTitle->setText(Props.Title);
        fmSummaryData = summary.release();
        fmSummaryData->show();
        return;
    }
    }
}
