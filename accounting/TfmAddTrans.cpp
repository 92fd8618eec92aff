/*
 * Lets the user enter a double entry by hand, one amount moved between a debit and a credit
 * account, and posts it. Reset empties the dialog for its next use; the key handlers and the
 * accounts tree then turn typed text into captions that contain an account code in brackets.
 * bbOkClick drives the rest: it reads typed dates, resolves exact codes, calls Validate, builds an
 * EntryPosting::Entry with two balanced lines and posts it. The captions in the two boxes are the
 * only record of the chosen accounts, so IDs are worked out from them whenever needed. Date,
 * document, group and numbering controls rely on helpers of DoubleEntryDialog, EntryEditing and
 * AccountsOperation.
 */
#include "TfmAddTrans.h"
#include "RightCheck.h"
#include "TSecurityClass.h"

#include "ColumnLengths.h"
#include "AccountsOperation.h"
#include "EntryEditing.h"
#include "EntryPosting.h"
#include "Calculator.h"
#include "Formatting.h"
#include "NumberText.h"
#include "TAccount.h"
#include "THejriDatePicker.h"
#include "TdmData.h"
#include "TfmAccountsTree.h"
#include "TfmConfig.h"
#include "TfmMain.h"
#include "PickerKey.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QEvent>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>

TfmAddTrans* fmAddTrans = nullptr;

namespace {

// The neutral text of the balance labels. It is put back whenever a box may name another account,
// so that a figure shown for the previous account does not stay beside the new one.
const QString BalanceText = QStringLiteral("الرصيد");
const QString ModuleKey = QStringLiteral("accounting");
const QString PostingErrorTitle = QStringLiteral("خطأ أثناء إدراج القيد");
const QString DebitUnknown = QStringLiteral("الحساب المدين غير صحيح");
const QString NegativeAmountText = QStringLiteral("لايمكن إدخال قيمة سالبة");

// Enter in the fields must never press a button by itself.
QPushButton* plainButton(const QString& text, QWidget* parent)
{
    QPushButton* b = EntryEditing::PlainButton(text, parent);
    // Only the picker buttons, recognised by their text, get the narrow width.
    if (text == QLatin1String("..."))
        b->setFixedWidth(32);
    return b;
}

// An account box whose drop-down arrow first lists the accounts that match
// what is typed in it (through Resolve), as Enter does.
class AccountCombo : public QComboBox
{
public:
    using QComboBox::QComboBox;
    // Optional hook, set by buildWindow. While it is empty the box behaves like a plain combo box.
    std::function<void(QComboBox*)> Resolve;

    void showPopup() override
    {
        // Must run before the base call: resolving can replace the items, and the popup should
        // open with the new list.
        if (Resolve)
            Resolve(this);
        QComboBox::showPopup();
    }
};

AccountCombo* accountCombo(QWidget* parent)
{
    auto* c = new AccountCombo(parent);
    c->setEditable(true);
    // Without this, Enter would add the raw typed text to the drop-down as if it were an account.
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setMinimumWidth(320);
    c->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return c;
}

} // namespace

TfmAddTrans::TfmAddTrans(QWidget* parent)
    : DoubleEntryDialog(parent)
{
    buildWindow();
}

TfmAddTrans::~TfmAddTrans()
{
    // Clears the global only if it points here, so another instance can be destroyed without
    // losing the registered one.
    if (fmAddTrans == this)
        fmAddTrans = nullptr;
}

// Creates all controls, places them in a grid, then names them and wires the events. It runs once,
// from the constructor; the contents for each use come from Reset.
void TfmAddTrans::buildWindow()
{
    setObjectName(QStringLiteral("fmAddTrans"));
    setWindowTitle(QStringLiteral("إدراج قيد محاسبي"));
    setLayoutDirection(Qt::RightToLeft);

    auto* outer = new QVBoxLayout(this);

    laHeader = new QLabel(QStringLiteral(" إدراج قيد مزدوج - عام"), this);
    laHeader->setObjectName(QStringLiteral("laHeader"));
    QFont headerFont = laHeader->font();
    headerFont.setBold(true);
    headerFont.setPointSizeF(headerFont.pointSizeF() * 1.3);
    laHeader->setFont(headerFont);
    laHeader->setStyleSheet(QStringLiteral("QLabel { background: #1f4e79; color: white; padding: 8px; }"));
    outer->addWidget(laHeader);

    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    outer->addLayout(grid);
    // Counts grid rows as they are added, so a new row can be put between others without
    // renumbering.
    int row = 0;

    laGroupTitle = new QLabel(QStringLiteral("المجموعة"), this);
    cbGroups = new QComboBox(this);
    cbGroups->setEditable(false);
    grid->addWidget(laGroupTitle, row, 0);
    grid->addWidget(cbGroups, row, 1);
    ++row;

    laManualID = new QLabel(this);
    // Plain text keeps characters such as < in the label from being read as markup.
    laManualID->setTextFormat(Qt::PlainText);
    edManualID = new QLineEdit(this);
    edManualID->setMaxLength(ColumnLengths::ManualID);
    grid->addWidget(laManualID, row, 0);
    edManualID->setMaximumWidth(220);
    auto* manualRow = new QHBoxLayout();
    manualRow->addWidget(edManualID);
    manualRow->addStretch(1);
    grid->addLayout(manualRow, row, 1);
    ++row;

    auto* valueRow = EntryEditing::AmountRow(this, laValue, edValue, laCurrency, bbSuggest);
    valueRow->setSpacing(8);
    grid->addWidget(laValue, row, 0);
    grid->addLayout(valueRow, row, 1, 1, 3);
    ++row;

    laDebitAccount = new QLabel(QStringLiteral("الحساب المدين - آخذ"), this);
    cbDebitAccount = accountCombo(this);
    bbSelDebitAcc = plainButton(QStringLiteral("..."), this);
    // Tells the shared handler bbSelDebitAccClick the side: 0 here for debit, 1 on the credit
    // button.
    bbSelDebitAcc->setProperty("Tag", 0);
    stDebitBalance = new QLabel(BalanceText, this);
    grid->addWidget(laDebitAccount, row, 0);
    grid->addWidget(cbDebitAccount, row, 1);
    grid->addWidget(bbSelDebitAcc, row, 2);
    grid->addWidget(stDebitBalance, row, 3);
    ++row;

    laCreditAccount = new QLabel(QStringLiteral("الحساب الدائن - مُعطي"), this);
    cbCreditAccount = accountCombo(this);
    bbSelCreditAcc = plainButton(QStringLiteral("..."), this);
    bbSelCreditAcc->setProperty("Tag", 1);
    stCreditBalance = new QLabel(BalanceText, this);
    grid->addWidget(laCreditAccount, row, 0);
    grid->addWidget(cbCreditAccount, row, 1);
    grid->addWidget(bbSelCreditAcc, row, 2);
    grid->addWidget(stCreditBalance, row, 3);
    ++row;

    for (QLabel* balance : {stDebitBalance, stCreditBalance}) {
        balance->setTextFormat(Qt::PlainText);
        balance->setCursor(Qt::PointingHandCursor);
        balance->setMinimumWidth(140);
        balance->setStyleSheet(QStringLiteral("QLabel { color: #1f4e79; text-decoration: underline; }"));
        // A QLabel has no clicked signal, so mouse events on the balance labels are caught through
        // the event filter. This class does not treat them itself; its eventFilter hands them to
        // DoubleEntryDialog.
        balance->installEventFilter(this);
    }

    laDetails = new QLabel(QStringLiteral("التفصيل"), this);
    edDetails = new QLineEdit(this);
    edDetails->setMaxLength(ColumnLengths::EntryDetails);
    grid->addWidget(laDetails, row, 0);
    grid->addWidget(edDetails, row, 1, 1, 3);
    ++row;

    auto* dateRow = EntryEditing::BackDateControls(this, cxOldDate, deFromDate, cbTime);
    grid->addWidget(cxOldDate, row, 0);
    grid->addLayout(dateRow, row, 1, 1, 3);
    ++row;

    EntryEditing::DocumentControls(this, cxDocument, bbSelDocument, laDocument, laDocumentTitle, edDocumentTitle);
    auto* documentRow = new QHBoxLayout();
    documentRow->addWidget(bbSelDocument);
    documentRow->addWidget(laDocument, 1);
    grid->addWidget(cxDocument, row, 0);
    grid->addLayout(documentRow, row, 1, 1, 3);
    ++row;
    grid->addWidget(laDocumentTitle, row, 0);
    grid->addWidget(edDocumentTitle, row, 1, 1, 3);
    ++row;
    // Spare width goes to the column with the input fields, while labels, picker buttons and
    // balances keep theirs.
    grid->setColumnStretch(1, 1);

    outer->addSpacing(10);
    auto* buttons = new QHBoxLayout();
    bbOk = plainButton(QStringLiteral("إضافة"), this);
    bbCancel = plainButton(QStringLiteral("إلغاء"), this);
    bbOk->setMinimumWidth(100);
    bbCancel->setMinimumWidth(100);
    buttons->addStretch(1);
    buttons->addWidget(bbOk);
    buttons->addWidget(bbCancel);
    outer->addLayout(buttons);

    const std::pair<QWidget*, const char*> names[] = {
        {laGroupTitle, "laGroupTitle"}, {cbGroups, "cbGroups"}, {laManualID, "laManualID"},
        {edManualID, "edManualID"}, {laValue, "laValue"}, {edValue, "edValue"},
        {laCurrency, "laCurrency"}, {bbSuggest, "bbSuggest"}, {laDebitAccount, "laDebitAccount"},
        {cbDebitAccount, "cbDebitAccount"}, {bbSelDebitAcc, "bbSelDebitAcc"},
        {stDebitBalance, "stDebitBalance"}, {laCreditAccount, "laCreditAccount"},
        {cbCreditAccount, "cbCreditAccount"}, {bbSelCreditAcc, "bbSelCreditAcc"},
        {stCreditBalance, "stCreditBalance"}, {laDetails, "laDetails"}, {edDetails, "edDetails"},
        {cxOldDate, "cxOldDate"}, {deFromDate, "deFromDate"}, {cbTime, "cbTime"},
        {cxDocument, "cxDocument"}, {bbSelDocument, "bbSelDocument"}, {laDocument, "laDocument"},
        {laDocumentTitle, "laDocumentTitle"}, {edDocumentTitle, "edDocumentTitle"},
        {bbOk, "bbOk"}, {bbCancel, "bbCancel"},
    };
    for (const auto& [w, name] : names)
        w->setObjectName(QLatin1String(name));

    // The cast is valid because both boxes were made by accountCombo above. A box created in
    // another way would break it.
    for (QComboBox* combo : {cbDebitAccount, cbCreditAccount})
        static_cast<AccountCombo*>(combo)->Resolve = [this](QComboBox* c) { resolveAccountText(c); };
    for (QObject* o : {static_cast<QObject*>(edManualID), static_cast<QObject*>(edValue),
                       static_cast<QObject*>(cbDebitAccount), static_cast<QObject*>(cbCreditAccount),
                       static_cast<QObject*>(edDetails)})
        o->installEventFilter(this);

    connectCommon();
    connect(bbSelDebitAcc, &QPushButton::clicked, this, [this] { bbSelDebitAccClick(bbSelDebitAcc); });
    connect(bbSelCreditAcc, &QPushButton::clicked, this, [this] { bbSelDebitAccClick(bbSelCreditAcc); });
    OpenPickerByKey(cbDebitAccount, bbSelDebitAcc);
    OpenPickerByKey(cbCreditAccount, bbSelCreditAcc);

    // The window follows its rows as they are shown and hidden.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    // Called directly because no toggle has happened yet: the date and document rows must match
    // the initial state of their check boxes.
    cxOldDateChange();
    cxDocumentChange();
}

// ---- Showing ----

void TfmAddTrans::Reset()
{
    resetDate(cxOldDate, deFromDate);
    // Brings the date controls in line with the check box, even if resetting it caused no change
    // and so no signal.
    cxOldDateChange();
    cbDebitAccount->clear();
    cbDebitAccount->setEditText(QString());
    cbCreditAccount->clear();
    cbCreditAccount->setEditText(QString());
    // A successful posting leaves the button disabled, so it has to be enabled again before the
    // dialog is used for the next entry.
    bbOk->setEnabled(true);
    edManualID->clear();

    // Drops the file of the previous entry too; otherwise it could be attached to the next one.
    // The callback refreshes the document rows afterwards.
    AccountsOperation::ClearDocumentInput(FDocumentFileName, laDocument, edDocumentTitle, cxDocument,
                                          [this] { cxDocumentChange(); });

    stDebitBalance->setText(BalanceText);
    stCreditBalance->setText(BalanceText);

    checkGroups(laGroupTitle, cbGroups);
    setupManualID(laManualID, edManualID);
    laCurrency->setText(fmMain ? fmMain->CurrencyUnit : QString());
    edValue->clear();
    edDetails->clear();
}

// ---- Keys and small actions ----

bool TfmAddTrans::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses in the two account boxes are handled here; events from the other watched
    // widgets go to the base class.
    if ((watched == cbDebitAccount || watched == cbCreditAccount) && event->type() == QEvent::KeyPress) {
        // Tab out of an account box resolves what was typed, as Enter does,
        // and then moves on.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
            resolveAccountText(static_cast<QComboBox*>(watched));
        // Returning true consumes the key, so neither the combo box nor the dialog reacts to Enter
        // a second time. Tab is not consumed, which is why focus still moves on.
        if (EntryEditing::IsEnterKey(event)) {
            cbDebitAccountKeyUp(static_cast<QComboBox*>(watched));
            return true;
        }
    }
    return DoubleEntryDialog::eventFilter(watched, event);
}

// Checks the amount field and, if it holds a valid amount, moves on to the debit account. On a
// refusal the focus stays in the field.
void TfmAddTrans::edValueKeyUp()
{
    // A text that is no amount, or a negative one, stays as typed, with the
    // reason, for the user to correct.
    double amount = 0;
    const AmountTextKind kind = ReadAmountText(edValue->text(), amount);
    if (kind != AmountTextKind::Valid) {
        EntryEditing::ShowMessage(this, kind == AmountTextKind::Negative ? NegativeAmountText : InvalidAmountText);
        edValue->setFocus();
        return;
    }
    const QString text = ArabicDigitsToLatin(edValue->text());
    // A calculation is replaced by its result, so 500+250 becomes the text of 750. A single number
    // keeps the form it was typed in, apart from Arabic digits turned into Latin ones.
    if (CountOperands(text) != 0)
        edValue->setText(PlainAmountText(amount));
    else
        edValue->setText(text);
    cbDebitAccount->setFocus();
}

// Turns free text into an account caption through the main window's search. A bracket in the text
// marks a caption that is already resolved, and such a box is left alone.
void TfmAddTrans::resolveAccountText(QComboBox* Sender)
{
    if (Sender->currentText().contains(QLatin1Char('[')) || !fmMain)
        return;
    const QString before = Sender->currentText();
    fmMain->ResolveAccountCombo(Sender);
    // The text had no bracket on entry, so one found now means that an account was resolved. If
    // the search left the text as it was, the balance label is not touched.
    if (Sender->currentText() != before || Sender->currentText().contains(QLatin1Char('[')))
        (Sender == cbCreditAccount ? stCreditBalance : stDebitBalance)->setText(BalanceText);
}

// A stricter form of resolveAccountText for use at confirmation: it accepts a match only if the
// account's code equals the typed text.
void TfmAddTrans::resolveTypedCode(QComboBox* Sender)
{
    const QString typed = Sender->currentText().trimmed();
    if (typed.isEmpty() || typed.contains(QLatin1Char('[')) || !fmMain || !fmMain->Accounts)
        return;
    QString text = typed;
    QStringList items;
    // Works on copies, so a failed match leaves the box as typed. If 101 was typed, a caption with
    // code 101 is taken, but one with code 1015 is not, even if the search offers it.
    if (fmMain->Accounts->ResolveAccountText(text, items, false, fmMain->UserID) && codeOfCaption(text) == typed) {
        // The order matters: clear also empties the edit text, so the caption is written after the
        // new items are in place.
        Sender->clear();
        Sender->addItems(items);
        Sender->setEditText(text);
        (Sender == cbCreditAccount ? stCreditBalance : stDebitBalance)->setText(BalanceText);
    }
}

// Enter works in two steps. With unresolved text it only resolves, leaving the user to look at the
// result; pressed again on a caption, it moves from debit to credit, or from credit to the
// details.
void TfmAddTrans::cbDebitAccountKeyUp(QComboBox* Sender)
{
    if (!Sender->currentText().contains(QLatin1Char('['))) {
        resolveAccountText(Sender);
        return;
    }
    if (Sender == cbDebitAccount)
        cbCreditAccount->setFocus();
    else
        edDetails->setFocus();
}

void TfmAddTrans::bbSelDebitAccClick(QPushButton* Sender)
{
    const bool credit = Sender->property("Tag").toInt() == 1;
    QLabel* sideLabel = credit ? laCreditAccount : laDebitAccount;
    if (!fmAccountsTree)
        return;
    // The window title is built from the label of the side being chosen, so the user sees whether
    // the debit or the credit account is wanted.
    fmAccountsTree->ShowTree(QStringLiteral("اختيار ") + sideLabel->text(), -1, true, true, 1, false);
    if (fmAccountsTree->exec() != QDialog::Accepted)
        return;
    QComboBox* combo = credit ? cbCreditAccount : cbDebitAccount;
    // Only the edit text is set. The caption need not be among the items of the box, since later
    // steps read the text and not the index.
    combo->setEditText(fmAccountsTree->SelectedText);
    (credit ? stCreditBalance : stDebitBalance)->setText(BalanceText);
}

// ---- Accounts of the captions ----

QString TfmAddTrans::codeOfCaption(const QString& Caption)
{
    return TAccount::GetCodeFromTitle(Caption);
}

// Gives the ID behind a caption, or -1 when there is no code, no main window, no such account, or
// the user may not see it. An account hidden from the user is thus reported like an unknown one.
int TfmAddTrans::accountOfCaption(const QString& Caption)
{
    const QString code = codeOfCaption(Caption);
    if (code.isEmpty() || !fmMain || !fmMain->Accounts)
        return -1;
    TAccount* accounts = fmMain->Accounts;
    const int id = accounts->GetAccountIDByCode(code, true, false);
    if (id == -1 || !accounts->IsVisibleToUser(id, fmMain->UserID))
        return -1;
    return id;
}

// ---- Input rules ----

const QString TfmAddTrans::InvalidAmountText = QStringLiteral(
    "المبلغ غير صحيح: اكتب رقماً مثل 1250.50 أو عملية حسابية مثل 500+250");

// Throws only for text that is no amount; a negative one does not throw. Callers that need a
// postable amount must go through Validate first.
double TfmAddTrans::ParseAmount(const QString& Text)
{
    double value = 0;
    if (ReadAmountText(Text, value) == AmountTextKind::Invalid)
        throw EConvertError(InvalidAmountText);
    return value;
}

// Runs the checks in a fixed order and shows only the first refusal. It changes no input, so the
// user can correct the field and try again.
bool TfmAddTrans::Validate()
{
    const QString debitCode = codeOfCaption(cbDebitAccount->currentText());
    const QString creditCode = codeOfCaption(cbCreditAccount->currentText());
    // Looked up early but judged later: an ID of -1 may also come from an empty box, which has its
    // own message further down.
    const int debitID = accountOfCaption(cbDebitAccount->currentText());
    const int creditID = accountOfCaption(cbCreditAccount->currentText());
    const QDateTime chosenDate = deFromDate->GetDate();
    TAccount* accounts = fmMain ? fmMain->Accounts : nullptr;

    auto refuse = [this](const QString& text) {
        EntryEditing::ShowMessage(this, text);
        return false;
    };

    if (edValue->text().trimmed().isEmpty())
        return refuse(QStringLiteral("يجب إدخال المبلغ"));
    if (debitCode.isEmpty())
        return refuse(QStringLiteral("يجب إختيار الحساب المدين"));
    if (creditCode.isEmpty())
        return refuse(QStringLiteral("يجب إختيار الحساب الدائن"));
    if (edDetails->text().trimmed().isEmpty())
        return refuse(QStringLiteral("لابد من كتابة تفصيل العملية "));
    double amount = 0;
    // An empty string means the amount is accepted; otherwise it is the reason to show.
    const QString amountRefusal = EntryEditing::AmountRefusal(edValue->text(), amount);
    if (!amountRefusal.isEmpty())
        return refuse(amountRefusal);
    // The server's clock decides, not that of the workstation. Only the days are compared, so an
    // entry dated today passes whatever its time of day.
    if (cxOldDate->isChecked() && dmData->GetServerTime().date() < chosenDate.date())
        return refuse(QStringLiteral("لا يمكن إدخار تاريخ في المستقبل"));
    // A branch groups accounts and cannot take postings. The test needs a real ID, so -1 is
    // skipped here and refused further down.
    if (debitID != -1 && accounts && accounts->IsBranch(debitID))
        return refuse(QStringLiteral("لا يمكن إختيار فرع حسابات في الطرف المدين"));
    if (creditID != -1 && accounts && accounts->IsBranch(creditID))
        return refuse(QStringLiteral("لا يُمكن إختيار فرع حسابات في الطرف الدائن"));
    // Has to come before the comparison of the two sides: with both accounts unknown, -1 would
    // equal -1 and the user would be told that the accounts are the same.
    if (debitID == -1)
        return refuse(DebitUnknown);
    if (debitID == creditID)
        return refuse(QStringLiteral("لا يُمكن أن يكون الحساب الدائن هو نفسه الحساب المدين"));
    // Applies only to back-dated entries and only when an opening date is configured. A moment
    // equal to OpenDate is accepted; anything earlier is refused.
    if (cxOldDate->isChecked() && fmConfig && fmConfig->OpenDate.isValid()
        && chosenDate < fmConfig->OpenDate)
        return refuse(QStringLiteral("المعاملات مغلقة في هذا التاريخ"));
    // A voucher number must be typed only when automatic numbering is switched off.
    if (fmMain && !fmMain->AutoTransNum && edManualID->text().trimmed().isEmpty())
        return refuse(QStringLiteral("لابد من إدخال رقم السند"));
    QString documentError;
    if (!AccountsOperation::CheckDocumentInput(cxDocument, FDocumentFileName, edDocumentTitle, documentError))
        return refuse(documentError);
    // Catches a credit code that is present but leads to no account the user can see. Past this
    // point both IDs are valid, and bbOkClick relies on that.
    if (creditID == -1)
        return refuse(QStringLiteral("الحساب الدائن غير صحيح"));
    return true;
}

// ---- Posting ----

void TfmAddTrans::bbOkClick()
{
    if (!HasRight(this, {&TSecurityClass::CanEditAccounts}))
        return;
    // A click that arrives while an earlier one is still being handled finds the button disabled
    // and does nothing, so the entry is not posted twice.
    if (!bbOk->isEnabled())
        return;
    // A date typed and not yet read is read, or refused, first (while the
    // button keeps the focus it was clicked with).
    if (!AcceptTypedDates(this))
        return;
    bbOk->setEnabled(false);
    // A typed account code counts as the account; any other typed text is
    // for the user to resolve, never guessed here.
    resolveTypedCode(cbDebitAccount);
    // Must precede Validate, which takes the codes from the captions: a bare code has to become a
    // caption first.
    resolveTypedCode(cbCreditAccount);
    if (!Validate()) {
        bbOk->setEnabled(true);
        return;
    }

    // Does not throw here, since Validate has already accepted the same text.
    const double amount = ParseAmount(edValue->text());
    const QString details = edDetails->text();
    EntryPosting::Entry entry =
        EntryEditing::NewEntry(groupID(cbGroups), details, edManualID, 0, cxOldDate, deFromDate, cbTime);
    entry.TransValue = amount;
    // The attached file is stored first and linked to the new entry.
    EntryEditing::AttachDocument(entry, cxDocument, FDocumentFileName, edDocumentTitle);
    // The debit line carries the amount in the first figure and the credit line in the second. For
    // 750 the lines are 750 and 0, then 0 and 750, so both sides add up to the same total. The IDs
    // come from the captions Validate has just checked.
    entry.Lines = {{accountOfCaption(cbDebitAccount->currentText()), amount, 0, details},
                   {accountOfCaption(cbCreditAccount->currentText()), 0, amount, details}};
    const EntryPosting::Result result = EntryPosting::Post(entry);
    if (!result.ok()) {
        // Nothing of the entry stays; the dialog keeps what was typed.
        TfmMain::ShowError(ModuleKey, PostingErrorTitle, result.Error);
        return;
    }

    // accept hides the dialog and sets the result, but the modal call returns only when this
    // method ends. The posted entry is therefore shown with the input window already gone.
    accept();
    // The entry is committed: with the report option on it is shown and
    // previewed; the caller refreshes the journal.
    EntryEditing::ShowPostedEntry(result.EntryID);
}
