#include "StockApproval.h"

#include "ApplicationTitle.h"
#include "ErrorText.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "Money.h"
#include "PostingAccounts.h"
#include "PostingOptions.h"
#include "Prompts.h"
#include "RightCheck.h"
#include "TSecurityClass.h"
#include "TdmData.h"
#include "TdmStock.h"
#include "TfmMain.h"
#include "TfmPayBill.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <optional>

namespace StockApproval {

namespace {

const QString StateErrorText = QStringLiteral("خطأ إثناء إعتماد اﻹجراء: ");
const QString SaleErrorTitle = QStringLiteral("خطأ في إجراء المخزن");
const QString TransferErrorTitle = QStringLiteral("خطأ في اﻹجراء");
const QString WithdrawalErrorTitle = QStringLiteral("خطأ إثناء إعتماد الإجراء");
const QString BadAmountText = QStringLiteral("قيمة اﻹجراء أو ضريبته غير صالحة");

void rollback()
{
    dmData->SQLTransaction1->rollbackQuietly();
}

// The action was approved or cancelled meanwhile: rolled back and told as
// such. False for any other failure.
bool toldAlreadyApproved(QWidget* Parent)
{
    if (dmStock->LastError != TdmStock::AlreadyApprovedText())
        return false;
    rollback();
    prompts().message(Parent, ApplicationTitle::get(), dmStock->LastError, Prompts::Icon::Information);
    return true;
}

// A failed state move of a priced or unpriced supply, return or sale: told
// in an error box unless it was approved meanwhile. Rolled back.
Outcome stateFailed(QWidget* Parent)
{
    if (toldAlreadyApproved(Parent))
        return Outcome::Refused;
    rollback();
    prompts().message(Parent, ApplicationTitle::get(), StateErrorText + QLatin1Char('\n') + dmStock->LastError,
                      Prompts::Icon::Critical);
    return Outcome::Failed;
}

// The state alone (no entry), committed.
Outcome approveWithoutEntry(QWidget* Parent, int BatchID, int DebitAccID, int CreditAccID)
{
    if (!dmStock->ApproveBatchState(BatchID, DebitAccID, CreditAccID, 0))
        return stateFailed(Parent);
    dmData->Commit();
    return Outcome::Approved;
}

struct Line
{
    int AccountID;
    qint64 Debit;
    qint64 Credit;
};

// Asks for the paying or receiving account and the entry's text, showing
// the amount the entry posts; the chosen account, or none when the dialog
// was cancelled. The text names the action by the number its printed bill
// and the actions list show: its bill number when it has one (a sale),
// otherwise its own.
std::optional<int> askAccount(const TStockBatch& Batch, const QString& Role, const QString& Details,
                              qint64 TotalUnits, int Preselect, int Decimals)
{
    fmPayBill->laTitle->setText(Batch.Title);
    fmPayBill->laTotal->setText(Money::PlainUnits(TotalUnits, Decimals));
    fmPayBill->edDetails->setText(Details + QString::number(Batch.BillID > 0 ? Batch.BillID : Batch.BatchID));
    fmPayBill->laType->setText(Role);
    fmPayBill->LoadAccounts(Preselect);
    fmPayBill->AccountID = -1;
    if (fmPayBill->exec() != QDialog::Accepted)
        return std::nullopt;
    return fmPayBill->AccountID;
}

// The entry of an approval: the state moved first (expecting 0 or 3), then
// the lines, the title and the check, which commits.
Outcome post(QWidget* Parent, const TStockBatch& Batch, int DebitAccID, int CreditAccID,
             const QList<Line>& Lines, qint64 TotalUnits, int Decimals, const QString& ErrorTitle)
{
    const QString details = fmPayBill->edDetails->text();
    const int entryID = dmData->GetNewEntryID();
    if (entryID == -1) {
        TfmMain::ShowError(QStringLiteral("stock"), ErrorTitle, dmData->LastError);
        return Outcome::Failed;
    }
    if (!dmStock->ApproveBatchState(Batch.BatchID, DebitAccID, CreditAccID, entryID))
        return stateFailed(Parent);
    bool posted = true;
    for (const Line& line : Lines) {
        posted = posted
                 && dmData->AddTrans(line.AccountID, entryID, 2, details,
                                     Money::UnitsToAmount(line.Credit, Decimals),
                                     Money::UnitsToAmount(line.Debit, Decimals));
    }
    posted = posted
             && dmData->AddTransTitle(entryID, Batch.GroupID, details, 2, 0,
                                      Money::UnitsToAmount(TotalUnits, Decimals), QDateTime(), QString())
             && dmData->CheckEntry(entryID, true);
    if (!posted) {
        rollback();
        TfmMain::ShowError(QStringLiteral("stock"), ErrorTitle, dmData->LastError);
        return Outcome::Failed;
    }
    return Outcome::Approved;
}

// The state alone, or with a transfer's supply in the target store; a
// failure is shown in the error dialog under Title.
Outcome approveWithoutAccounts(QWidget* Parent, int BatchID, const TStockBatch& Batch, const QString& Title)
{
    const bool transfer = Batch.ActionID == StockAction::Transfer;
    if (!dmStock->ApproveBatchState(BatchID, -1, -1, 0)) {
        if (toldAlreadyApproved(Parent))
            return Outcome::Refused;
        rollback();
        TfmMain::ShowError(QStringLiteral("stock"), Title, dmStock->LastError);
        return Outcome::Failed;
    }
    int supplyID = -1;
    if (transfer && !dmStock->AddReceivingSupply(BatchID, dmData->GetServerTime(), supplyID)) {
        rollback();
        TfmMain::ShowError(QStringLiteral("stock"), Title, dmStock->LastError);
        return Outcome::Failed;
    }
    dmData->Commit();
    return Outcome::Approved;
}

int accountOrNull(int AccountID)
{
    return AccountID > 0 ? AccountID : -1;
}

Outcome approve(QWidget* Parent, int BatchID, int& TaxAccountID)
{
    TStockBatch batch;
    if (!dmStock->LoadBatch(BatchID, batch))
        return Outcome::Refused;
    if (batch.StateID == StockState::Applied || batch.StateID == StockState::Cancelled) {
        prompts().message(Parent, ApplicationTitle::get(), TdmStock::AlreadyApprovedText(),
                          Prompts::Icon::Information);
        return Outcome::Refused;
    }
    TaxAccountID = batch.TaxAccID;

    // Amounts are posted at the configured precision; the total is their
    // exact sum.
    const int decimals = PostingAmountDecimals();
    const std::optional<qint64> payed = Money::AmountToUnits(batch.Payed, decimals);
    const std::optional<qint64> tax = Money::AmountToUnits(batch.Tax, decimals);
    if (!payed || !tax) {
        TfmMain::ShowError(QStringLiteral("stock"), WithdrawalErrorTitle, BadAmountText);
        return Outcome::Failed;
    }
    const qint64 total = Money::Sum(*payed, *tax);
    const bool taxLine = *tax != 0 && batch.TaxAccID > 0;
    // An entry's accounts are named before its number is drawn: the tax
    // account the action was recorded with, whenever it carries tax.
    const auto accountsReady = [&](QList<PostingAccounts::Need> Needs) {
        if (*tax != 0) {
            PostingAccounts::Need taxAccount = PostingAccounts::Tax();
            taxAccount.AccountID = batch.TaxAccID;
            Needs << taxAccount;
        }
        return PostingAccounts::Check(Parent, Needs);
    };

    switch (batch.ActionID) {
    case StockAction::Supply:
    case StockAction::Return: {
        const int purchases = fmMain->PurchaseAccountID;
        if (!fmMain->PricedStock || purchases <= 0)
            return approveWithoutEntry(Parent, BatchID, accountOrNull(batch.DebitAccID),
                                       accountOrNull(batch.CreditAccID));
        if (!accountsReady({PostingAccounts::Purchases()}))
            return Outcome::Refused;
        const QString details = batch.ActionID == StockAction::Supply ? QStringLiteral("فاتورة توريد رقم ")
                                                                       : QStringLiteral("فاتورة إرجاع بضاعة رقم ");
        const std::optional<int> chosen = askAccount(batch, QStringLiteral("الحساب الدائن (مُعطي)"), details, total,
                                                     fmMain->CashAccountID, decimals);
        if (!chosen)
            return Outcome::Cancelled;
        QList<Line> lines{{purchases, *payed, 0}};
        if (taxLine)
            lines.append({batch.TaxAccID, *tax, 0});
        lines.append({*chosen, 0, total});
        return post(Parent, batch, purchases, *chosen, lines, total, decimals, SaleErrorTitle);
    }
    case StockAction::Sale: {
        QString storeName;
        int storePurchases = 0, storeSales = 0;
        if (!dmStock->GetStock(batch.StockID, storeName, storePurchases, storeSales)) {
            // A store that is not there: nothing happens. One the user may
            // not use, or a failed read, is told.
            if (dmStock->LastError == TdmStock::MissingStockText())
                return Outcome::NothingDone;
            prompts().message(Parent, ApplicationTitle::get(), dmStock->LastError, Prompts::Icon::Warning);
            return Outcome::Refused;
        }
        if (!fmMain->PricedStock || storeSales == 0)
            return approveWithoutEntry(Parent, BatchID, accountOrNull(batch.DebitAccID),
                                       accountOrNull(batch.CreditAccID));
        if (!accountsReady({PostingAccounts::StoreSales(storeName, storeSales)}))
            return Outcome::Refused;
        // The account or client chosen when the sale was recorded pays it;
        // without one, the cash.
        const std::optional<int> chosen =
            askAccount(batch, QStringLiteral("الحساب المدين (آخذ)"), QStringLiteral("دفع فاتورة رقم "), total,
                       batch.DebitAccID > 0 ? batch.DebitAccID : fmMain->CashAccountID, decimals);
        if (!chosen)
            return Outcome::Cancelled;
        QList<Line> lines{{*chosen, total, 0}, {storeSales, 0, *payed}};
        if (taxLine)
            lines.append({batch.TaxAccID, 0, *tax});
        return post(Parent, batch, *chosen, storeSales, lines, total, decimals, SaleErrorTitle);
    }
    case StockAction::Transfer:
        return approveWithoutAccounts(Parent, BatchID, batch, TransferErrorTitle);
    default:
        return approveWithoutAccounts(Parent, BatchID, batch, WithdrawalErrorTitle);
    }
}

} // namespace

Outcome Approve(QWidget* Parent, int BatchID, int& TaxAccountID)
{
    if (!HasRight(Parent, {&TSecurityClass::CanUseStk}))
        return Outcome::Refused;
    try {
        return approve(Parent, BatchID, TaxAccountID);
    } catch (const std::exception& e) {
        rollback();
        prompts().message(Parent, ApplicationTitle::get(), ExceptionText(e), Prompts::Icon::Critical);
        return Outcome::Failed;
    }
}

} // namespace StockApproval
