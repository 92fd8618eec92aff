/*
 * Shows a stored request for a journal entry and, on OK, turns it into a two-line entry.
 * ShowRequest reads the request, fills the fields, offers a picker for a side whose account cannot
 * be posted to, and runs the dialog modally. bbOkClick then checks rights, accounts and the
 * request afresh, writes the new state and posts the entry through the shared transaction, so that
 * a failure after the state change rolls back both. DebitAccID and CreditAccID carry the choice
 * between these steps, with 0 for a side not yet chosen.
 */
#include "TfmApplyRequest.h"
#include "AmountWidth.h"
#include "RightCheck.h"

#include "ButtonRow.h"
#include "CheckEntryGroups.h"
#include "FbTransaction.h"
#include "Formatting.h"
#include "NamedButton.h"
#include "NumberText.h"
#include "PlainLabel.h"
#include "Prompts.h"
#include "TAccount.h"
#include "TSecurityClass.h"
#include "TdmData.h"
#include "TfmAccountsTree.h"
#include "TfmMain.h"
#include "TfmTransactions.h"
#include "PickerKey.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfmApplyRequest* fmApplyRequest = nullptr;

namespace {

const QString ModuleKey = QStringLiteral("accounting");
// Given to the header and to both lines alike, so the whole entry carries one type.
constexpr int AutomaticEntryType = 2;
const QString NegativeValueText = QStringLiteral("لا يُمكن تنفيذ طلب بقيمة سالبة");
const QString ExecutedText = QStringLiteral("تم تنفيذ الطلب");

// A field that shows a value and cannot be typed in.
QLineEdit* shownField(QWidget* parent, const QString& name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    e->setFrame(false);
    // A read-only field would still take the focus; without this, Tab would stop at fields that
    // cannot be changed.
    e->setFocusPolicy(Qt::NoFocus);
    return e;
}

} // namespace

TfmApplyRequest::TfmApplyRequest(QWidget* parent)
    : QDialog(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    buildWindow();
}

TfmApplyRequest::~TfmApplyRequest()
{
    delete Request;
    // Cleared only when it points to this dialog, so that the end of one dialog does not drop the
    // pointer to another.
    if (fmApplyRequest == this)
        fmApplyRequest = nullptr;
}

void TfmApplyRequest::buildWindow()
{
    setObjectName(QStringLiteral("fmApplyRequest"));
    setWindowTitle(QStringLiteral("طلب قيد"));
    setLayoutDirection(Qt::RightToLeft);

    laGroupTitle = plainLabel(this, QStringLiteral("laGroupTitle"), QStringLiteral("المجموعة"));
    cbGroups = new QComboBox(this);
    cbGroups->setObjectName(QStringLiteral("cbGroups"));
    laTitle = plainLabel(this, QStringLiteral("laTitle"), QStringLiteral("التفاصيل"));
    edTitle = new QLineEdit(this);
    edTitle->setObjectName(QStringLiteral("edTitle"));
    edTitle->setMinimumWidth(320);
    laUser = plainLabel(this, QStringLiteral("laUser"), QStringLiteral("المستخدم"));
    edUser = shownField(this, QStringLiteral("edUser"));
    laState = plainLabel(this, QStringLiteral("laState"), QStringLiteral("الحالة"));
    edState = shownField(this, QStringLiteral("edState"));
    laTransValue = plainLabel(this, QStringLiteral("laTransValue"), QStringLiteral("القيمة"));
    edTransValue = shownField(this, QStringLiteral("edTransValue"));
    AmountField(edTransValue);
    laRequestTime = plainLabel(this, QStringLiteral("laRequestTime"), QStringLiteral("التاريخ"));
    edRequestTime = shownField(this, QStringLiteral("edRequestTime"));
    laDebitAccount = plainLabel(this, QStringLiteral("laDebitAccount"), QStringLiteral("الحساب المدين"));
    edDebitAccount = shownField(this, QStringLiteral("edDebitAccount"));
    bbBrowseDebit = new QPushButton(QStringLiteral("..."), this);
    bbBrowseDebit->setObjectName(QStringLiteral("bbBrowseDebit"));
    laCreditAccount = plainLabel(this, QStringLiteral("laCreditAccount"), QStringLiteral("الحساب الدائن"));
    edCreditAccount = shownField(this, QStringLiteral("edCreditAccount"));
    bbBrowseCredit = new QPushButton(QStringLiteral("..."), this);
    bbBrowseCredit->setObjectName(QStringLiteral("bbBrowseCredit"));
    // Both pickers start hidden. ShowRequest or bbOkClick shows the one whose side has no postable
    // account, so an account that can be used as requested is not offered for change.
    for (QPushButton* b : {bbBrowseDebit, bbBrowseCredit}) {
        b->setFixedWidth(30);
        b->hide();
    }
    bbOk = namedButton(this, QStringLiteral("bbOk"), QStringLiteral("تنفيذ"));
    bbOk->setDefault(true);
    bbCancel = namedButton(this, QStringLiteral("bbCancel"), QStringLiteral("إلغاء"));

    auto* grid = new QGridLayout;
    int row = 0;
    // row is captured by reference, so each call fills the next grid row and the order of the
    // calls is the order on screen. The optional third widget goes to column 2, beside its field.
    auto addRow = [&](QLabel* label, QWidget* field, QWidget* extra = nullptr) {
        grid->addWidget(label, row, 0);
        grid->addWidget(field, row, 1);
        if (extra)
            grid->addWidget(extra, row, 2);
        ++row;
    };
    addRow(laGroupTitle, cbGroups);
    addRow(laTitle, edTitle);
    addRow(laUser, edUser);
    addRow(laState, edState);
    addRow(laTransValue, edTransValue);
    addRow(laRequestTime, edRequestTime);
    addRow(laDebitAccount, edDebitAccount, bbBrowseDebit);
    addRow(laCreditAccount, edCreditAccount, bbBrowseCredit);
    grid->setColumnStretch(1, 1);
    fieldsAboveButtons(this, grid, {bbOk, bbCancel});

    connect(bbOk, &QPushButton::clicked, this, [this] { bbOkClick(); });
    connect(bbCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(bbBrowseDebit, &QPushButton::clicked, this, [this] { bbBrowseDebitClick(); });
    connect(bbBrowseCredit, &QPushButton::clicked, this, [this] { bbBrowseCreditClick(); });
    // The accounts show in fields that take no focus: their pickers open
    // from their own buttons by the key too.
    OpenPickerByKey(bbBrowseDebit, bbBrowseDebit);
    OpenPickerByKey(bbBrowseCredit, bbBrowseCredit);
}

void TfmApplyRequest::ShowRequest(int ARequestID)
{
    RequestID = ARequestID;
    DebitAccID = 0;
    CreditAccID = 0;
    delete Request;
    Request = new TRequest(dmData->IBConnection1, dmData->SQLTransaction1);

    // A request gone, or one that names an account the user may not see,
    // is not shown.
    if (!Request->GetRequest(RequestID, Info)) {
        prompts().message(this, QStringLiteral("خطأ"),
                          Request->LastError.isEmpty() ? QStringLiteral("الطلب غير موجود أو غير متاح لك")
                                                       : Request->LastError,
                          Prompts::Icon::Warning);
        // The dialog was never shown, so no close will free it; it is deleted once control is back
        // in the event loop.
        deleteLater();
        return;
    }
    {
        const bool pending = Info.StateID == 0;
        // Executing posts an entry: it needs the right to post.
        const bool canPost = fmMain && fmMain->Security && fmMain->Security->CanUseAcc()
                             && fmMain->Security->CanEditAccounts();
        // Hiding the button makes the dialog a plain view of the request; bbOkClick tests the same
        // hidden state before it does anything.
        bbOk->setVisible(pending && canPost);
        // The title can be edited only while the request is pending. The edited text becomes the
        // text of the entry; it is not passed to UpdateRequest.
        edTitle->setReadOnly(!pending);
        edState->setText(Info.StateName);
        edTitle->setText(Info.Title);
        edUser->setText(Info.Login);
        edTransValue->setText(FormatAmount(Info.TransValue).trimmed());
        // This pattern writes minutes as nn, unlike QDateTime::toString, where minutes are mm and
        // months MM; the two styles cannot be swapped.
        edRequestTime->setText(FormatDateTimePattern(QStringLiteral("yyyy-mm-dd hh:nn:ss"), Info.RequestTime));
        // The other program may name any number: an account that is missing,
        // disabled, a branch or hidden from this user counts as not chosen.
        if (IsPostableAccount(Info.DebitAccID)) {
            DebitAccID = Info.DebitAccID;
            edDebitAccount->setText(fmMain->Accounts->GetAccountTitle(DebitAccID));
        } else {
            bbBrowseDebit->show();
        }
        // Each side is judged alone: with a debit account of 0 and a postable credit account, only
        // the debit picker appears. IsPostableAccount returns false without fmMain or its
        // Accounts, so both can be used inside the branch.
        if (IsPostableAccount(Info.CreditAccID)) {
            CreditAccID = Info.CreditAccID;
            edCreditAccount->setText(fmMain->Accounts->GetAccountTitle(CreditAccID));
        } else {
            bbBrowseCredit->show();
        }
    }

    // SingleGroup, Groups and GroupID are kept for bbOkClick, which takes the entry's group from
    // them. As exec() deletes the dialog before it returns, nothing after it may touch a member.
    if (CheckEntryGroups(fmMain ? fmMain->UserID : 0, laGroupTitle, cbGroups, SingleGroup, Groups, GroupID))
        exec();   // frees the dialog when it closes
    else
        deleteLater();
}

// True only for an account that exists, has Enabled and AccountType both 1 and is visible to the
// logged-in user. GetAccount has to come first in the chain, since the next tests read what it
// fills in.
bool TfmApplyRequest::IsPostableAccount(int AccountID)
{
    TAccount* accounts = fmMain ? fmMain->Accounts : nullptr;
    if (AccountID <= 0 || !accounts)
        return false;
    TAccountInfo account;
    return accounts->GetAccount(AccountID, account) && account.Enabled == 1 && account.AccountType == 1
           && accounts->IsVisibleToUser(AccountID, fmMain->UserID);
}

void TfmApplyRequest::bbBrowseDebitClick()
{
    if (!fmAccountsTree)
        return;
    fmAccountsTree->ShowTree(QStringLiteral("اختيار حساب مدين"), -1, true, true, 1, false);
    // Cancelling the tree keeps the earlier choice. The ID and the text change together, so the
    // field names the account that will be posted to.
    if (fmAccountsTree->exec() == QDialog::Accepted) {
        DebitAccID = fmAccountsTree->SelectedAccountID;
        edDebitAccount->setText(fmAccountsTree->SelectedText);
    }
}

void TfmApplyRequest::bbBrowseCreditClick()
{
    if (!fmAccountsTree)
        return;
    // Same arguments as for the debit side, so both pickers offer the same choice of accounts.
    fmAccountsTree->ShowTree(QStringLiteral("اختيار حساب دائن"), -1, true, true, 1, false);
    if (fmAccountsTree->exec() == QDialog::Accepted) {
        CreditAccID = fmAccountsTree->SelectedAccountID;
        edCreditAccount->setText(fmAccountsTree->SelectedText);
    }
}

void TfmApplyRequest::failPosting()
{
    // Neither the new state nor any part of the entry may wait for another
    // module's commit.
    const QString detail = dmData->LastError;
    // The error text was copied before this, so the rollback cannot replace it. An exception is
    // held here so that the user is still told why the posting failed.
    try {
        if (dmData->SQLTransaction1->isActive())
            dmData->SQLTransaction1->rollback();
    } catch (const std::exception&) {
        // The transaction is gone either way; the error below is what matters.
    }
    TfmMain::ShowError(ModuleKey, QStringLiteral("خطأ أثناء إضافة القيد"), detail);
}

void TfmApplyRequest::bbOkClick()
{
    // isHidden is true only when the button itself was hidden, whereas isVisible would also be
    // false while the dialog is not on screen.
    if (bbOk->isHidden())
        return;
    if (!HasRight(this, {&TSecurityClass::CanUseAcc, &TSecurityClass::CanEditAccounts}))
        return;
    // An account may have been disabled, moved or hidden since it was chosen.
    if (DebitAccID != 0 && !IsPostableAccount(DebitAccID)) {
        // Back to 0 rather than returning at once: both sides are checked first, so one message
        // covers them and each side that needs it gets its picker.
        DebitAccID = 0;
        edDebitAccount->clear();
        bbBrowseDebit->show();
    }
    if (CreditAccID != 0 && !IsPostableAccount(CreditAccID)) {
        CreditAccID = 0;
        edCreditAccount->clear();
        bbBrowseCredit->show();
    }
    if (DebitAccID == 0 || CreditAccID == 0) {
        prompts().message(this, QStringLiteral("خطأ"), QStringLiteral("لابد من إختيار الحساب المدين والحساب الدائن"),
                          Prompts::Icon::Warning);
        return;
    }
    // Read again because the request may have changed while the dialog stood open: one executed
    // meanwhile has a StateID other than 0 and stops below, and the amount posted is the one read
    // here.
    if (!Request->GetRequest(RequestID, Info))
        return;   // the request is gone
    if (Info.StateID != 0) {
        prompts().message(this, windowTitle(),
                          QStringLiteral("لا يُمكن تنفيذ هذا الطلب، لابد أن يكون في وضع مطلوب ليتم تنفيذه"));
        return;
    }
    // Stopped before the first write, so there is nothing to roll back. An amount of -50 would
    // otherwise put negative figures on both lines.
    if (Info.TransValue < 0) {
        prompts().message(this, QStringLiteral("خطأ"), NegativeValueText, Prompts::Icon::Warning);
        return;
    }
    // State 1 and the two chosen accounts are written before the entry, in the same transaction.
    // From here on, each failure has to roll back, or the request would be marked executed without
    // its entry.
    if (!Request->UpdateRequest(RequestID, 1, DebitAccID, CreditAccID)) {
        const QString detail = Request->LastError;
        try {
            if (dmData->SQLTransaction1->isActive())
                dmData->SQLTransaction1->rollback();
        } catch (const std::exception&) {
        }
        TfmMain::ShowError(ModuleKey, QStringLiteral("خطأ أثناء التنفيذ"), detail);
        return;
    }

    // The combo box row is the index into Groups, so both must keep the same order. value() gives
    // a default-made group instead of reading out of bounds when nothing is selected (index -1).
    const int groupID = SingleGroup ? GroupID : Groups.value(cbGroups->currentIndex()).GroupID;
    const int entryID = dmData->GetNewEntryID();
    if (entryID == -1) {
        failPosting();
        return;
    }
    const QString text = edTitle->text();
    const double amount = Info.TransValue;
    const bool posted =
        dmData->AddTransTitle(entryID, groupID, text, AutomaticEntryType, 0, amount, QDateTime(), QString())
        && dmData->AddTrans(DebitAccID, entryID, AutomaticEntryType, text, 0, amount)
        && dmData->AddTrans(CreditAccID, entryID, AutomaticEntryType, text, amount, 0)
        && dmData->CheckEntry(entryID, true);
    if (!posted) {
        failPosting();
        return;
    }
    // The journal, when it is open, lists the new entry.
    if (fmTransactions)
        fmTransactions->bbLastClick();
    // Shown before accept(), as the dialog is the message's parent; accept() then ends the exec()
    // in ShowRequest, which frees the dialog.
    prompts().message(this, windowTitle(), ExecutedText);
    accept();
}
