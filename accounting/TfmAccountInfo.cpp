/*
 * Shows the sheet of one account or branch and lets an account with a zero balance be closed from
 * it. ShowAccount reads the record through the main window's account object and the balance
 * through the data module, fills the read-only fields and decides whether the closing button
 * appears. The button handlers work on the AccountID and AccountName it left behind, so it has to
 * succeed before the window is shown. Both closeEvent and done release the printed sheet.
 */
#include "TfmAccountInfo.h"
#include "AmountWidth.h"
#include "ReadingOrder.h"
#include "RightCheck.h"

#include "Formatting.h"
#include "Money.h"
#include "PlainLabel.h"
#include "PostingOptions.h"
#include "Prompts.h"
#include "TAccount.h"
#include "TGroup.h"
#include "TSecurityClass.h"
#include "TdmData.h"
#include "TfmAccountInfoRep.h"
#include "TfmMain.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

TfmAccountInfo* fmAccountInfo = nullptr;

namespace {

const QString ModuleKey = QStringLiteral("accounting");
const QString MissingAccount = QStringLiteral("هذا الحساب غير موجود، الرجاء تحديث البيانات");
const QString CloseCaption = QStringLiteral("إغلاق حساب");
const QString CloseQuestion = QStringLiteral("هل تريد إغلاق الحساب: ");
const QString ClosedText = QStringLiteral("تم إغلاق الحساب");
const QString CloseErrorTitle = QStringLiteral("خطأ أثناء إغلاق الحساب");

QLineEdit* readOnlyBox(QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setReadOnly(true);
    return e;
}

} // namespace

TfmAccountInfo::TfmAccountInfo(QWidget* parent)
    : QDialog(parent)
{
    buildWindow();
}

TfmAccountInfo::~TfmAccountInfo()
{
    freeReport();
    if (fmAccountInfo == this)
        fmAccountInfo = nullptr;
}

void TfmAccountInfo::buildWindow()
{
    setWindowTitle(QStringLiteral("معلومات حساب"));
    setLayoutDirection(Qt::RightToLeft);

    auto* grid = new QGridLayout;
    int row = 0;
    auto addRow = [&](QWidget* caption, QWidget* field) {
        grid->addWidget(caption, row, 0);
        grid->addWidget(field, row++, 1);
    };

    laAccountName = plainLabel(QStringLiteral("إسم الحساب"), this);
    edAccountName = readOnlyBox(this);
    addRow(laAccountName, edAccountName);
    edCode = readOnlyBox(this);
    ReadLeftToRight(edCode);
    // AlignAbsolute pins the text to the physical right edge; without it Qt swaps left and right
    // in a widget laid out right to left.
    edCode->setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
    addRow(plainLabel(QStringLiteral("الرمز"), this), edCode);
    edCreditDebitType = readOnlyBox(this);
    addRow(plainLabel(QStringLiteral("طبيعة الحساب"), this), edCreditDebitType);
    edGroup = readOnlyBox(this);
    addRow(plainLabel(QStringLiteral("المجموعة"), this), edGroup);
    edParent = readOnlyBox(this);
    addRow(plainLabel(QStringLiteral("متفرع من"), this), edParent);
    edDate = readOnlyBox(this);
    addRow(plainLabel(QStringLiteral("تاريخ اﻹنشاء"), this), edDate);
    meDescription = new QPlainTextEdit(this);
    meDescription->setReadOnly(true);
    meDescription->setMaximumHeight(70);
    addRow(plainLabel(QStringLiteral("معلومات إضافية"), this), meDescription);

    laBalanceName = plainLabel(QStringLiteral("الرصيد"), this);
    edBalance = readOnlyBox(this);
    AmountField(edBalance);
    edBalance->setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
    laCurrency = plainLabel(QString(), this);
    laCreditDebit1 = plainLabel(QString(), this);
    auto* balance = new QHBoxLayout;
    balance->addWidget(edBalance, 1);
    balance->addWidget(laCurrency);
    balance->addWidget(laCreditDebit1);
    grid->addWidget(laBalanceName, row, 0);
    grid->addLayout(balance, row++, 1);
    grid->setColumnStretch(1, 1);

    bbCloseAccount = new QPushButton(QStringLiteral("إغلاق الحساب"), this);
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter would press the
    // focused one. Switched off here and on the report button, it leaves Enter to bbClose.
    bbCloseAccount->setAutoDefault(false);
    bbReport = new QPushButton(QStringLiteral("تقرير"), this);
    bbReport->setAutoDefault(false);
    bbClose = new QPushButton(QStringLiteral("تم"), this);
    bbClose->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(bbCloseAccount);
    buttons->addStretch(1);
    buttons->addWidget(bbReport);
    buttons->addWidget(bbClose);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    connect(bbCloseAccount, &QPushButton::clicked, this, &TfmAccountInfo::bbCloseAccountClick);
    connect(bbReport, &QPushButton::clicked, this, &TfmAccountInfo::bbReportClick);
    connect(bbClose, &QPushButton::clicked, this, &QDialog::accept);

    resize(440, 380);
}

QString TfmAccountInfo::CreditDebitText(QChar CreditDebitType)
{
    // Index 1 is debit only and 2 credit only; whatever else the letter maps to reads as either
    // side.
    switch (TAccount::CreditDebitTypeToIndex(QString(CreditDebitType))) {
    case 1:
        return QStringLiteral("مدين فقط");
    case 2:
        return QStringLiteral("دائن فقط");
    default:
        return QStringLiteral("مدين أو دائن");
    }
}

QString TfmAccountInfo::GroupText(int AccountID)
{
    int groupID = 0;
    if (fmMain->Accounts->GetPrivateGroup(AccountID, groupID)) {
        TGroup group(dmData->IBConnection1, dmData->SQLTransaction1);
        TGroupInfo info;
        if (group.GetGroup(groupID, info))
            return info.GroupName;
    }
    // Reached both without a private group and when the group's record cannot be read, so the
    // caller cannot tell the two apart.
    return QStringLiteral("كل المجموعات");
}

QString TfmAccountInfo::ParentText(const TAccountInfo& Info)
{
    if (Info.ParentAccountID == 0)
        return QStringLiteral("-");
    return fmMain->Accounts->GetAccountTitle(Info.ParentAccountID);
}

// ShowAccount also takes the empty text as its test for a zero balance, so a word for zero here
// would keep the closing button hidden.
QString TfmAccountInfo::SideText(qint64 Balance)
{
    const int sign = Money::Sign(Balance);
    return sign > 0 ? QStringLiteral("مدين") : sign < 0 ? QStringLiteral("دائن") : QString();
}

void TfmAccountInfo::setBalanceVisible(bool Visible)
{
    for (QWidget* w : {static_cast<QWidget*>(laBalanceName), static_cast<QWidget*>(edBalance),
                       static_cast<QWidget*>(laCurrency), static_cast<QWidget*>(laCreditDebit1)})
        w->setVisible(Visible);
}

bool TfmAccountInfo::ShowAccount(int AccountID)
{
    TAccount* accounts = fmMain->Accounts;
    accounts->Commit();
    // One window serves many accounts, so the last one's state is reset first. With the button
    // hidden before the checks, the early returns below leave it hidden.
    bbCloseAccount->setVisible(false);
    AccountClosed = false;
    this->AccountID = AccountID;

    TAccountInfo info;
    // An account the user may not see is, for the user, not there.
    if (!accounts->GetAccount(AccountID, info) || !accounts->IsVisibleToUser(AccountID, fmMain->UserID)) {
        prompts().message(this, windowTitle(), MissingAccount);
        return false;
    }
    AccountName = info.AccountName;

    const bool branch = info.AccountType == 2;
    setWindowTitle(branch ? QStringLiteral("معلومات فرع") : QStringLiteral("معلومات حساب"));
    laAccountName->setText(branch ? QStringLiteral("إسم الفرع") : QStringLiteral("إسم الحساب"));

    edCreditDebitType->setText(CreditDebitText(info.CreditDebitType));
    edGroup->setText(GroupText(AccountID));
    edParent->setText(ParentText(info));
    edCode->setText(info.Code);
    edAccountName->setText(info.AccountName);
    edDate->setText(FormatDate(info.AccountDate));
    meDescription->setPlainText(info.Description);

    // For a branch the balance row is hidden, and the function ends before the balance is read or
    // closing is considered.
    setBalanceVisible(!branch);
    // Cleared before the query, so a failed one does not leave the last account's figure on
    // display.
    edBalance->clear();
    laCreditDebit1->clear();
    if (branch)
        return true;

    laCurrency->setText(fmMain->CurrencyUnit);
    qint64 balance = 0;
    if (!dmData->GetAccountNetUnits(AccountID, balance))
        return true;   // shown by the data module; no balance, no closing
    const QString side = SideText(balance);
    // The size is written without a sign and the side word carries the direction: with two ledger
    // decimals, -50000 becomes 500.00 beside the credit word. The shown decimals are fixed at 2
    // here, while the printed reports follow the Precision setting.
    edBalance->setText(Money::FormatUnits(balance < 0 ? Money::Negate(balance) : balance,
                                          PostingAmountDecimals(), 2).trimmed());
    laCreditDebit1->setText(side);
    // Closing an account changes the chart: it needs the rights that editing
    // the chart needs.
    const TSecurityClass* security = fmMain->Security;
    const bool mayClose = security != nullptr && security->IsAccAdm() && security->CanEditAccounts();
    bbCloseAccount->setVisible(side.isEmpty() && mayClose);
    return true;
}

// Each check that fails returns before the commit and leaves AccountClosed false. The rights are
// asked again at the click, because the button's visibility was settled when the sheet was filled.
void TfmAccountInfo::bbCloseAccountClick()
{
    if (!HasRight(this, {&TSecurityClass::IsAccAdm, &TSecurityClass::CanEditAccounts}))
        return;
    if (!prompts().question(this, CloseCaption, CloseQuestion + AccountName))
        return;
    if (!dmData->DisableAccount(AccountID, edCode->text())) {
        TfmMain::ShowError(ModuleKey, CloseErrorTitle, dmData->LastError);
        return;
    }
    // The code is matched too: an account recoded meanwhile stays open.
    TAccountInfo info;
    // Rereads the record rather than relying on the call's success: the closing counts when the
    // account is found with Enabled at 0.
    if (!fmMain->Accounts->GetAccount(AccountID, info) || info.Enabled != 0) {
        TfmMain::ShowError(ModuleKey, CloseErrorTitle, MissingAccount);
        return;
    }
    dmData->Commit();
    AccountClosed = true;
    bbCloseAccount->setVisible(false);
    prompts().message(this, CloseCaption, ClosedText);
}

void TfmAccountInfo::bbReportClick()
{
    if (AccountInfoRep == nullptr)
        AccountInfoRep = new TfmAccountInfoRep();
    // The close that follows runs freeReport, so the report object is gone afterwards and the next
    // print makes a new one.
    AccountInfoRep->Execute(AccountID);
    close();
}

void TfmAccountInfo::freeReport()
{
    delete AccountInfoRep;
    // Nulling the pointer makes a second call harmless, which matters because QDialog::closeEvent
    // can itself lead to done.
    AccountInfoRep = nullptr;
}

void TfmAccountInfo::closeEvent(QCloseEvent* event)
{
    freeReport();
    QDialog::closeEvent(event);
}

// Accepting, rejecting or pressing Escape ends here without a close event, so freeing in
// closeEvent alone would leave the report alive.
void TfmAccountInfo::done(int r)
{
    freeReport();
    QDialog::done(r);
}
