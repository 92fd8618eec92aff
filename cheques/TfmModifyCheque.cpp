/*
 * Shows one stored cheque with its bank, lets the user carry out one operation on it, such as
 * paying or delaying it, and hands the result to ChequeOperations. ShowOperation must succeed
 * before the dialog is shown: it reads ChequeInfo and BankInfo, fills the labels and decides which
 * optional fields appear. The handlers then keep those fields in step with the boxes and record
 * the chosen account in SelectedAccountID. bbOkClick gathers this state into a request and closes
 * the dialog only when the operation is done. The Cheque object is made on first use and kept
 * until the dialog is destroyed.
 */
#include "TfmModifyCheque.h"

#include "ChequeOperations.h"
#include "EntryDateFields.h"
#include "Money.h"
#include "PlainLabel.h"
#include "PostingOptions.h"
#include "ReadingOrder.h"
#include "TAccount.h"
#include "THejriDatePicker.h"
#include "TdmData.h"
#include "TfmAccountsTree.h"
#include "TfmConfig.h"
#include "TfmMain.h"
#include "PickerKey.h"

#include <QCheckBox>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TfmModifyCheque* fmModifyCheque = nullptr;

TfmModifyCheque::TfmModifyCheque(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmModifyCheque"));
    setWindowTitle(QStringLiteral("إجراء شيك"));
    setLayoutDirection(Qt::RightToLeft);

    auto* grid = new QGridLayout();
    int row = 0;
    // Captures row by reference, so the lines below that place a widget or layout themselves and
    // advance row share one count with it. A line that forgot to advance row would put the next
    // widgets into the same cells.
    auto addRow = [&](QWidget* Caption, QWidget* Value) {
        grid->addWidget(Caption, row, 0);
        grid->addWidget(Value, row, 1);
        ++row;
    };

    Label4 = plainLabel(this, QStringLiteral("Label4"), QStringLiteral("العملية"));
    laOperation = plainLabel(this, QStringLiteral("laOperation"));
    QFont bold = laOperation->font();
    bold.setBold(true);
    laOperation->setFont(bold);
    addRow(Label4, laOperation);
    laDirection = plainLabel(this, QStringLiteral("laDirection"));
    grid->addWidget(laDirection, row++, 1);
    Label1 = plainLabel(this, QStringLiteral("Label1"), QStringLiteral("رقم الشيك"));
    laChequeNo = plainLabel(this, QStringLiteral("laChequeNo"));
    addRow(Label1, laChequeNo);
    Label2 = plainLabel(this, QStringLiteral("Label2"), QStringLiteral("رقم الحساب"));
    laAccountNo = plainLabel(this, QStringLiteral("laAccountNo"));
    ReadLeftToRight(laAccountNo);
    addRow(Label2, laAccountNo);
    Label3 = plainLabel(this, QStringLiteral("Label3"), QStringLiteral("على البنك"));
    laBank = plainLabel(this, QStringLiteral("laBank"));
    addRow(Label3, laBank);
    laAccountTitle = plainLabel(this, QStringLiteral("laAccountTitle"));
    edBankAccount = new QLineEdit(this);
    edBankAccount->setObjectName(QStringLiteral("edBankAccount"));
    // Read-only and without a frame it looks like a label, but a long account title can still be
    // scrolled and copied.
    edBankAccount->setReadOnly(true);
    edBankAccount->setFrame(false);
    addRow(laAccountTitle, edBankAccount);
    Label7 = plainLabel(this, QStringLiteral("Label7"), QStringLiteral("قيمة الشيك"));
    laChequeValue = plainLabel(this, QStringLiteral("laChequeValue"));
    addRow(Label7, laChequeValue);
    Label5 = plainLabel(this, QStringLiteral("Label5"), QStringLiteral("تفاصيل الشيك"));
    laChequeDetails = plainLabel(this, QStringLiteral("laChequeDetails"));
    addRow(Label5, laChequeDetails);
    Label6 = plainLabel(this, QStringLiteral("Label6"), QStringLiteral("تفاصيل المعاملة"));
    edDetails = new QLineEdit(this);
    edDetails->setObjectName(QStringLiteral("edDetails"));
    // Bounds what can be typed to the column's length. QLineEdit applies the same limit to text
    // set by code, so the details copied in by ShowOperation are cut to it as well.
    edDetails->setMaxLength(ChequeColumns::Details);
    addRow(Label6, edDetails);

    Label8 = plainLabel(this, QStringLiteral("Label8"), QStringLiteral("التاريخ"));
    auto* dates = new QHBoxLayout();
    // Hands back the three date widgets through its arguments, so it must run before they are laid
    // out here and before rbOld is connected below.
    nowOrEarlierFields(this, rbNow, rbOld, deOldDate);
    dates->addWidget(rbNow);
    dates->addWidget(rbOld);
    dates->addWidget(deOldDate);
    grid->addWidget(Label8, row, 0);
    grid->addLayout(dates, row++, 1);

    laDelay = plainLabel(this, QStringLiteral("laDelay"), QStringLiteral("تأجيل إلى"));
    deDelay = new THejriDatePicker(this);
    deDelay->setObjectName(QStringLiteral("deDelay"));
    laDelay->setBuddy(deDelay);
    addRow(laDelay, deDelay);

    cxCash = new QCheckBox(QStringLiteral("تم استلامه في الحساب"), this);
    cxCash->setObjectName(QStringLiteral("cxCash"));
    auto* account = new QHBoxLayout();
    bbSelectAccount = new QPushButton(QStringLiteral("إختيار"), this);
    bbSelectAccount->setObjectName(QStringLiteral("bbSelectAccount"));
    laAccount = plainLabel(this, QStringLiteral("laAccount"), QStringLiteral("-"));
    account->addWidget(bbSelectAccount);
    account->addWidget(laAccount, 1);
    grid->addWidget(cxCash, row, 0);
    grid->addLayout(account, row++, 1);

    bbOk = new QPushButton(QStringLiteral("إتمام العملية"), this);
    bbOk->setObjectName(QStringLiteral("bbOk"));
    bbOk->setDefault(true);
    BitBtn3 = new QPushButton(QStringLiteral("إلغاء"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(bbOk);
    buttons->addWidget(BitBtn3);

    auto* main = new QVBoxLayout(this);
    main->addLayout(grid);
    main->addLayout(buttons);

    connect(bbOk, &QPushButton::clicked, this, &TfmModifyCheque::bbOkClick);
    connect(BitBtn3, &QPushButton::clicked, this, &TfmModifyCheque::BitBtn3Click);
    connect(bbSelectAccount, &QPushButton::clicked, this, &TfmModifyCheque::bbSelectAccountClick);
    // The account shows in a label: the key opens its picker from the box
    // of its row and from its button.
    OpenPickerByKey(cxCash, bbSelectAccount);
    OpenPickerByKey(bbSelectAccount, bbSelectAccount);
    connect(cxCash, &QCheckBox::toggled, this, &TfmModifyCheque::cxCashChange);
    connect(rbOld, &QRadioButton::toggled, this, &TfmModifyCheque::rbOldChange);
}

// Clears the global pointer only when it refers to this instance, so destroying another instance
// leaves it intact.
TfmModifyCheque::~TfmModifyCheque()
{
    delete Cheque;
    if (fmModifyCheque == this)
        fmModifyCheque = nullptr;
}

// Colours the box and its button together and makes the box bold for any colour but black. Both
// palette roles are set because a check box usually draws its text with WindowText and a push
// button with ButtonText.
void TfmModifyCheque::paintAccountChoice(const QColor& Color)
{
    for (QWidget* w : {static_cast<QWidget*>(cxCash), static_cast<QWidget*>(bbSelectAccount)}) {
        QPalette p = w->palette();
        p.setColor(QPalette::WindowText, Color);
        p.setColor(QPalette::ButtonText, Color);
        w->setPalette(p);
    }
    QFont f = cxCash->font();
    f.setBold(Color != QColor(Qt::black));
    cxCash->setFont(f);
}

// Prepares the dialog for one cheque and one operation. False comes after an error message and
// leaves the fields partly old: ChequeInfo may already hold the new cheque while the labels still
// show the previous one, so the dialog must not be shown then.
bool TfmModifyCheque::ShowOperation(int ChequeID, int AOperation, const QString& OperationCaption,
                                    const QColor& CaptionColor)
{
    // The dialog can be prepared repeatedly; without this reset an account picked for the previous
    // cheque would go into the next request. -1 means none chosen.
    laAccount->setText(QString());
    SelectedAccountID = -1;
    Operation = AOperation;

    if (!Cheque)
        Cheque = new TCheque(dmData->IBConnection1, dmData->SQLTransaction1);
    if (!Cheque->GetCheque(ChequeID, ChequeInfo)) {
        // A failed read that left no error text is reported with ChangedText instead.
        TfmMain::ShowError(QStringLiteral("cheques"), QStringLiteral("خطأ أثناء إجراء الشيك"),
                           Cheque->GetLastError().isEmpty() ? TCheque::ChangedText() : Cheque->GetLastError());
        return false;
    }
    GroupID = ChequeInfo.GroupID;

    // Hidden explicitly because checking rbNow further down fires rbOldChange only if rbOld was
    // checked before.
    deOldDate->setVisible(false);
    const TCalenderType calendar = fmConfig != nullptr && fmConfig->IsHijri() ? ctHejriCalen : ctGregorianCalen;
    deOldDate->SetCalenderType(calendar);
    deDelay->SetCalenderType(calendar);

    if (!Cheque->GetChequeBank(ChequeID, BankInfo)) {
        TfmMain::ShowError(QStringLiteral("cheques"), QStringLiteral("خطأ أثناء قراءة معلومات البنك"),
                           Cheque->GetLastError());
        return false;
    }

    switch (ChequeInfo.Direction) {
    case TChequeDirection::cdOutgoing:
        laDirection->setText(QStringLiteral("شيك صادر"));
        laAccountTitle->setText(QStringLiteral("حساب البنك (مُعطي)"));
        break;
    case TChequeDirection::cdIncoming:
        laDirection->setText(QStringLiteral("شيك وارد"));
        laAccountTitle->setText(QStringLiteral("حساب البنك (آخذ)"));
        break;
    case TChequeDirection::cdLocalOutgoing:
        laDirection->setText(QStringLiteral("شيك صادر محلي"));
        laAccountTitle->setText(QStringLiteral("الحساب المدين (آخذ)"));
        break;
    }
    laChequeNo->setText(QString::number(ChequeInfo.ChequeNum));
    laAccountNo->setText(ChequeInfo.AccountNo);
    laBank->setText(BankInfo.BankName);
    // The bank's ledger account, unless it lies in a branch the user may not see.
    TAccount* accounts = fmMain != nullptr ? fmMain->Accounts : nullptr;
    // A hidden branch gives an empty field, not an error, and the operation can still go on.
    edBankAccount->setText(accounts != nullptr && accounts->IsVisibleToUser(BankInfo.AccountID, fmMain->UserID)
                               ? accounts->GetAccountTitle(BankInfo.AccountID)
                               : QString());
    // The same number of decimals must go into both calls: one turns the stored value into whole
    // units, the other places the decimal point back.
    const int decimals = PostingAmountDecimals();
    laChequeValue->setText(Money::FormatAmountUnits(Money::StoredUnits(ChequeInfo.ChequeValue, decimals), decimals).trimmed()
                           + QLatin1Char(' ')
                           + (fmMain != nullptr ? fmMain->CurrencyUnit : QString()));
    laChequeDetails->setText(ChequeInfo.Details);
    edDetails->setText(ChequeInfo.Details);

    laOperation->setText(OperationCaption);
    QPalette p = laOperation->palette();
    p.setColor(QPalette::WindowText, CaptionColor);
    laOperation->setPalette(p);

    rbNow->setChecked(true);
    const QDate today = QDate::currentDate();
    deOldDate->SetDate(today);
    // The delay starts at the day after today: on 31 March it proposes 1 April.
    deDelay->SetDate(today.addDays(1));
    const bool delay = Operation == ChequeOperation::Delay;
    laDelay->setVisible(delay);
    deDelay->setVisible(delay);

    const bool local = ChequeInfo.Direction == TChequeDirection::cdLocalOutgoing;
    // The receiving account is asked for only when paying an incoming or a local outgoing cheque.
    // For a plain outgoing cheque, or any other operation, the box stays hidden.
    cxCash->setVisible(Operation == ChequeOperation::Pay
                       && (local || ChequeInfo.Direction == TChequeDirection::cdIncoming));
    {
        // The signal is blocked so that the account fields are updated once, by the direct call
        // below. That call is needed anyway, since toggled is not emitted when the box already has
        // the wanted state.
        const QSignalBlocker block(cxCash);
        cxCash->setChecked(local);
    }
    // A local outgoing cheque starts ticked and red, showing that an account is still to be
    // picked; bbSelectAccountClick turns it black again.
    paintAccountChoice(local ? QColor(Qt::red) : QColor(Qt::black));
    cxCashChange();
    return true;
}

// Tests isHidden, not isVisible: before the dialog itself is shown isVisible is false for every
// child, and ShowOperation calls this at that stage. A local cheque being delayed has the box
// ticked but hidden, so the account fields stay hidden too.
void TfmModifyCheque::cxCashChange()
{
    const bool shown = !cxCash->isHidden() && cxCash->isChecked();
    bbSelectAccount->setVisible(shown);
    laAccount->setVisible(shown);
}

void TfmModifyCheque::rbOldChange()
{
    deOldDate->setVisible(rbOld->isChecked());
}

// Picks the account in the shared accounts tree, which is created on first use. Cancelling keeps
// the earlier choice; accepting replaces the caption and SelectedAccountID together, so what is
// shown is what will be sent.
void TfmModifyCheque::bbSelectAccountClick()
{
    if (!fmAccountsTree)
        fmAccountsTree = new TfmAccountsTree();
    fmAccountsTree->ShowTree(QStringLiteral("اختيار الحساب الذي تم استلام الشيك فيه"), -1, true, false, 1, false);
    if (fmAccountsTree->exec() != QDialog::Accepted)
        return;
    laAccount->setText(fmAccountsTree->SelectedText);
    SelectedAccountID = fmAccountsTree->SelectedAccountID;
    paintAccountChoice(QColor(Qt::black));
}

// Sends the fields as one request. Dates that are not accepted stop it before anything is applied,
// and the dialog stays open.
void TfmModifyCheque::bbOkClick()
{
    if (!AcceptTypedDates(this))
        return;
    ChequeOperations::Request request;
    request.ChequeID = ChequeInfo.ChequeID;
    request.Operation = Operation;
    request.EarlierDate = rbOld->isChecked();
    // Both dates are filled in whatever the operation; EarlierDate and Operation tell which of
    // them matter.
    request.OperationDate = deOldDate->GetDate().date();
    request.DelayTo = deDelay->GetDate().date();
    request.Details = edDetails->text();
    // A hidden box counts as unticked, because local cheques have it ticked even when the
    // operation does not offer it.
    request.Cash = !cxCash->isHidden() && cxCash->isChecked();
    request.SelectedAccountID = SelectedAccountID;
    const ChequeOperations::Outcome result = ChequeOperations::Apply(*Cheque, request);
    // The outcome is shown whether or not the operation succeeded. Unless it is done, the dialog
    // stays open with the user's entries, so they can be changed and sent again.
    ChequeOperations::ShowOutcome(this, result);
    if (result.done())
        accept();
}

void TfmModifyCheque::BitBtn3Click()
{
    reject();
}
