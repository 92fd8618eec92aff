/*
 * Builds the dialog that records one debit and one credit of the same amount, and carries its
 * input through checking to posting. LoadTemplateAccounts fills each combo box together with a
 * list of ids, and a row number in one means the same account in the other, so the two must change
 * together. Setup clears what the previous use left behind. On OK, bbOkClick has Validate check
 * the input, then builds the two lines and hands them to EntryEditing::PostEntry.
 */
#include "TfmEntryForm.h"
#include "RightCheck.h"
#include "TSecurityClass.h"

#include "ColumnLengths.h"
#include "AccountsOperation.h"
#include "EntryEditing.h"
#include "EntryPosting.h"
#include "FbTransaction.h"
#include "Formatting.h"
#include "NumberText.h"
#include "TAccount.h"
#include "THejriDatePicker.h"
#include "TfmAccountsTree.h"
#include "TfmAddTrans.h"
#include "TfmConfig.h"
#include "TfmMain.h"
#include "PickerKey.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfmEntryForm* fmEntryForm = nullptr;

using EntryEditing::PlainButton;
using EntryEditing::ShowMessage;

namespace {

// Caption of both balance labels. Setup writes it back, so text left from an earlier use does not
// stand beside newly loaded accounts.
const QString BalanceText = QStringLiteral("الرصيد");

} // namespace

TfmEntryForm::TfmEntryForm(QWidget* parent)
    : DoubleEntryDialog(parent)
{
    buildWindow();
}

TfmEntryForm::~TfmEntryForm()
{
    // The global is cleared only when it points at this instance, so destroying another one leaves
    // it intact.
    if (fmEntryForm == this)
        fmEntryForm = nullptr;
}

// Creates all controls, then connects them, then brings the dependent ones in line with the check
// boxes. Several helpers take the member pointers by reference and set them, so a control must not
// be used before the call that creates it.
void TfmEntryForm::buildWindow()
{
    setObjectName(QStringLiteral("fmEntryForm"));
    setWindowTitle(QStringLiteral("إدراج قيد محاسبي"));
    setLayoutDirection(Qt::RightToLeft);

    auto* outer = new QVBoxLayout(this);
    laTitle = EntryEditing::HeaderLabel(QString(), this);
    outer->addWidget(laTitle);

    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(8);
    outer->addLayout(grid);
    // The last item of a grid row advances the counter with row++, so the order of the statements
    // is the order on screen.
    int row = 0;
    laGroupTitle = new QLabel(QStringLiteral("المجموعة"), this);
    cbGroups = new QComboBox(this);
    grid->addWidget(laGroupTitle, row, 0);
    grid->addWidget(cbGroups, row++, 1);

    laManualID = new QLabel(this);
    // Plain text keeps a caption set at run time from being read as markup.
    laManualID->setTextFormat(Qt::PlainText);
    edManualID = new QLineEdit(this);
    edManualID->setMaxLength(ColumnLengths::ManualID);
    edManualID->setMaximumWidth(220);
    grid->addWidget(laManualID, row, 0);
    // In a right-to-left window AlignLeft alone would mean the right side; AlignAbsolute keeps the
    // narrow field at the physical left of its cell.
    grid->addWidget(edManualID, row++, 1, Qt::AlignLeft | Qt::AlignAbsolute);

    auto* valueRow = EntryEditing::AmountRow(this, laValue, edValue, laCurrency, bbSuggest);
    grid->addWidget(laValue, row, 0);
    grid->addLayout(valueRow, row++, 1, 1, 3);

    // Label, Combo, Button and Balance are references to pointers, so each call sets the members
    // of its side. row is captured by reference too, which puts the second account on the next
    // grid row.
    auto accountRow = [this, grid, &row](const QString& Caption, QLabel*& Label, QComboBox*& Combo, QPushButton*& Button,
                                         QLabel*& Balance) {
        Label = new QLabel(Caption, this);
        Combo = new QComboBox(this);
        Combo->setEditable(false);
        Combo->setMinimumWidth(320);
        Button = PlainButton(QStringLiteral("..."), this);
        Button->setFixedWidth(32);
        Balance = new QLabel(BalanceText, this);
        Balance->setTextFormat(Qt::PlainText);
        Balance->setCursor(Qt::PointingHandCursor);
        Balance->setMinimumWidth(140);
        Balance->setStyleSheet(QStringLiteral("QLabel { color: #1f4e79; text-decoration: underline; }"));
        // A QLabel has no clicked signal, so the dialog receives the label's mouse events through
        // its event filter.
        Balance->installEventFilter(this);
        grid->addWidget(Label, row, 0);
        grid->addWidget(Combo, row, 1);
        grid->addWidget(Button, row, 2);
        grid->addWidget(Balance, row++, 3);
    };
    accountRow(QStringLiteral("الحساب المدين  (آخذ)"), laDebitAccount, cbDebitAccount, bbDebit, stDebitBalance);
    accountRow(QStringLiteral("الحساب الدائن (مُعطي)"), laCreditAccount, cbCreditAccount, bbCredit, stCreditBalance);
    bbDebit->setProperty("Tag", 0);
    bbCredit->setProperty("Tag", 1);

    laDetails = new QLabel(QStringLiteral("التفصيل"), this);
    edDetails = new QLineEdit(this);
    edDetails->setMaxLength(ColumnLengths::EntryDetails);
    grid->addWidget(laDetails, row, 0);
    grid->addWidget(edDetails, row++, 1, 1, 3);

    auto* dateRow = EntryEditing::BackDateControls(this, cxOldDate, deFromDate, cbTime);
    grid->addWidget(cxOldDate, row, 0);
    grid->addLayout(dateRow, row++, 1, 1, 3);

    EntryEditing::DocumentControls(this, cxDocument, bbSelDocument, laDocument, laDocumentTitle, edDocumentTitle);
    auto* documentRow = new QHBoxLayout();
    documentRow->addWidget(bbSelDocument);
    documentRow->addWidget(laDocument, 1);
    grid->addWidget(cxDocument, row, 0);
    grid->addLayout(documentRow, row++, 1, 1, 3);
    grid->addWidget(laDocumentTitle, row, 0);
    grid->addWidget(edDocumentTitle, row++, 1, 1, 3);
    grid->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout();
    bbOk = PlainButton(QStringLiteral("إضافة"), this);
    bbCancel = PlainButton(QStringLiteral("إلغاء"), this);
    buttons->addStretch(1);
    buttons->addWidget(bbOk);
    buttons->addWidget(bbCancel);
    outer->addLayout(buttons);

    const std::pair<QObject*, const char*> names[] = {
        {laTitle, "laTitle"}, {laGroupTitle, "laGroupTitle"}, {cbGroups, "cbGroups"}, {laManualID, "laManualID"},
        {edManualID, "edManualID"}, {edValue, "edValue"}, {laCurrency, "laCurrency"}, {bbSuggest, "bbSuggest"},
        {cbDebitAccount, "cbDebitAccount"}, {bbDebit, "bbDebit"}, {stDebitBalance, "stDebitBalance"},
        {cbCreditAccount, "cbCreditAccount"}, {bbCredit, "bbCredit"}, {stCreditBalance, "stCreditBalance"},
        {edDetails, "edDetails"}, {cxOldDate, "cxOldDate"}, {deFromDate, "deFromDate"}, {cbTime, "cbTime"},
        {cxDocument, "cxDocument"}, {bbSelDocument, "bbSelDocument"}, {laDocument, "laDocument"},
        {laDocumentTitle, "laDocumentTitle"}, {edDocumentTitle, "edDocumentTitle"}, {bbOk, "bbOk"},
        {bbCancel, "bbCancel"},
    };
    for (const auto& [o, name] : names)
        o->setObjectName(QLatin1String(name));

    // Keystrokes in these fields reach the dialog's event filter before the field itself. The
    // casts give the list a single element type.
    for (QObject* o : {static_cast<QObject*>(edManualID), static_cast<QObject*>(edValue),
                       static_cast<QObject*>(edDetails)})
        o->installEventFilter(this);

    // Connecting needs the control pointers set, so this stays below their creation.
    connectCommon();
    connect(bbDebit, &QPushButton::clicked, this, [this] { bbDebitClick(); });
    connect(bbCredit, &QPushButton::clicked, this, [this] { bbCreditClick(); });
    OpenPickerByKey(cbDebitAccount, bbDebit);
    OpenPickerByKey(cbCreditAccount, bbCredit);
    // The window always takes the size its layout asks for: the user cannot resize it, and it
    // follows when controls are shown or hidden.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    // No check box has been toggled yet, so both handlers are run by hand to give the date and
    // document controls their starting state.
    cxOldDateChange();
    cxDocumentChange();
}

// ---- Showing ----

void TfmEntryForm::LoadTemplateAccounts(int CreditAccID, int DebitAccID)
{
    // Both sides go through the same steps. The id lists are passed as pointers because
    // FillAccountsList fills the members in place.
    for (auto [accountID, combo, ids] : {std::tuple{CreditAccID, cbCreditAccount, &CreditIDs},
                                         std::tuple{DebitAccID, cbDebitAccount, &DebitIDs}}) {
        QStringList list;
        // The filter is the template account followed by its descendants: account 12 with "15,18"
        // below it gives "12,15,18".
        dmData->FillAccountsList(list, *ids,
                                 QString::number(accountID) + QLatin1Char(',') + dmData->GetDescendantAccountIDs(accountID),
                                 -1);
        combo->clear();
        combo->addItems(list);
        // When the template account is not in the list, indexOf gives -1 and nothing is selected;
        // Validate then asks for an account.
        combo->setCurrentIndex(int(ids->indexOf(accountID)));
    }
}

void TfmEntryForm::Setup(const QString& Title, int CreditAccID, int DebitAccID)
{
    stDebitBalance->setText(BalanceText);
    stCreditBalance->setText(BalanceText);
    resetDate(cxOldDate, deFromDate);
    // Run explicitly, because resetting a box that was already in that state emits no change
    // signal.
    cxOldDateChange();
    AccountsOperation::ClearDocumentInput(FDocumentFileName, laDocument, edDocumentTitle, cxDocument,
                                          [this] { cxDocumentChange(); });
    setupManualID(laManualID, edManualID);
    // The same window is used again and again, and a posting that failed may have left the button
    // disabled.
    bbOk->setEnabled(true);
    laTitle->setText(QStringLiteral(" إدراج قيد مزدوج: ") + Title);
    laCurrency->setText(fmMain ? fmMain->CurrencyUnit : QString());
    // Kept for pick, which passes the account of its side to the account tree.
    FCreditAccID = CreditAccID;
    FDebitAccID = DebitAccID;
    edManualID->clear();
    edValue->clear();
    checkGroups(laGroupTitle, cbGroups);
}

// ---- Keys and small actions ----

void TfmEntryForm::edValueKeyUp()
{
    try {
        // Parsing comes first and throws on bad input, so the typed text and the focus stay as
        // they are for correction. Only a readable amount is rewritten in plain form and moves the
        // user on to the details.
        edValue->setText(PlainAmountText(TfmAddTrans::ParseAmount(edValue->text())));
        edDetails->setFocus();
    } catch (const EConvertError& e) {
        ShowMessage(this, EntryEditing::ValueErrorText() + QLatin1Char('\n') + e.message());
    }
}

// Lets the user choose an account in the tree and selects it in the combo box of the given side;
// cancelling changes nothing.
void TfmEntryForm::pick(bool Credit)
{
    if (!fmAccountsTree)
        return;
    fmAccountsTree->ShowTree(QStringLiteral("اختيار ") + (Credit ? laCreditAccount : laDebitAccount)->text(),
                             Credit ? FCreditAccID : FDebitAccID, true, true, 1, false);
    if (fmAccountsTree->exec() != QDialog::Accepted)
        return;
    // With ids 12, 15, 18, choosing 15 selects row 1. An account outside the list gives -1 and the
    // combo box keeps its selection.
    const qsizetype row = (Credit ? CreditIDs : DebitIDs).indexOf(fmAccountsTree->SelectedAccountID);
    if (row >= 0)
        (Credit ? cbCreditAccount : cbDebitAccount)->setCurrentIndex(int(row));
}

void TfmEntryForm::bbDebitClick()
{
    pick(false);
}

void TfmEntryForm::bbCreditClick()
{
    pick(true);
}

// ---- Input rules and posting ----

int TfmEntryForm::selectedID(const QComboBox* Combo, const TAccountIDs& IDs) const
{
    const int row = Combo->currentIndex();
    // -1 stands for no account. The range test covers an empty selection as well as a row without
    // an id.
    return row >= 0 && row < IDs.size() ? IDs.at(row) : -1;
}

// Checks the rules in turn and stops at the first one broken, so the user sees one message at a
// time. Missing accounts are refused before their ids are used in the branch and equality tests.
bool TfmEntryForm::Validate()
{
    auto refuse = [this](const QString& text) {
        ShowMessage(this, text);
        return false;
    };
    const int debitID = selectedID(cbDebitAccount, DebitIDs);
    const int creditID = selectedID(cbCreditAccount, CreditIDs);
    const QDateTime chosen = deFromDate->GetDate();
    TAccount* accounts = fmMain ? fmMain->Accounts : nullptr;

    if (edValue->text().trimmed().isEmpty())
        return refuse(QStringLiteral("يجب إدخال المبلغ"));
    if (debitID == -1)
        return refuse(QStringLiteral("يجب إختيار الحساب المدين"));
    if (creditID == -1)
        return refuse(QStringLiteral("يجب إختيار الحساب الدائن"));
    if (edDetails->text().trimmed().isEmpty())
        return refuse(QStringLiteral("لابد من كتابة تفصيل العملية"));
    double amount = 0;
    try {
        amount = TfmAddTrans::ParseAmount(edValue->text());
    } catch (const EConvertError& e) {
        return refuse(EntryEditing::ValueErrorText() + QLatin1Char('\n') + e.message());
    }
    // An empty text means the amount is accepted; otherwise it is the message to show.
    const QString amountRefusal = EntryEditing::AmountValueRefusal(amount, edValue->text());
    if (!amountRefusal.isEmpty())
        return refuse(amountRefusal);
    // A moment equal to OpenDate passes, an earlier one is refused. Without the back-date box the
    // test does not apply.
    if (cxOldDate->isChecked() && fmConfig && fmConfig->OpenDate.isValid() && chosen < fmConfig->OpenDate)
        return refuse(QStringLiteral("المعاملات مغلقة في هذا التاريخ"));
    // The template's own account is preselected and may itself be a branch; this makes the user
    // pick an account below it.
    if (accounts && accounts->IsBranch(debitID))
        return refuse(QStringLiteral("لا يمكن إختيار فرع حسابات في الطرف المدين"));
    if (accounts && accounts->IsBranch(creditID))
        return refuse(QStringLiteral("لا يُمكن إختيار فرع حسابات في الطرف الدائن"));
    // Compares calendar days by the server's clock, not this computer's. With the server at 10:00
    // on 5 May, 18:00 that day passes and 6 May is refused.
    if (cxOldDate->isChecked() && dmData->GetServerTime().date() < chosen.date())
        return refuse(QStringLiteral("لا يمكن إدخار تاريخ في المستقبل"));
    // The two lists can overlap, so the same account can be chosen on both sides.
    if (debitID == creditID)
        return refuse(QStringLiteral("لا يُمكن أن يكون الحساب الدائن هو نفسه الحساب المدين"));
    if (fmMain && !fmMain->AutoTransNum && edManualID->text().trimmed().isEmpty())
        return refuse(QStringLiteral("لابد من إدخال رقم السند"));
    QString documentError;
    if (!AccountsOperation::CheckDocumentInput(cxDocument, FDocumentFileName, edDocumentTitle, documentError))
        return refuse(documentError);
    return checkPostingGroup(false, cbGroups);
}

void TfmEntryForm::bbOkClick()
{
    if (!HasRight(this, {&TSecurityClass::CanEditAccounts}))
        return;
    // A date typed and not yet read is read, or refused, first (while the
    // button keeps the focus it was clicked with).
    if (!AcceptTypedDates(this))
        return;
    // Disabled before checking and posting, so a second click cannot post the same entry twice.
    // Only a refused input enables it again here.
    bbOk->setEnabled(false);
    if (!Validate()) {
        bbOk->setEnabled(true);
        return;
    }
    // Validate has already parsed this text successfully, which is why no handler for
    // EConvertError stands here.
    const double amount = TfmAddTrans::ParseAmount(edValue->text());
    const QString details = edDetails->text();
    EntryPosting::Entry entry =
        EntryEditing::NewEntry(groupID(cbGroups), details, edManualID, 0, cxOldDate, deFromDate, cbTime);
    entry.TransValue = amount;
    EntryEditing::AttachDocument(entry, cxDocument, FDocumentFileName, edDocumentTitle);
    // The entry balances by construction: an amount of 250 gives a line of debit 250, credit 0 and
    // a line of debit 0, credit 250.
    entry.Lines = {{selectedID(cbDebitAccount, DebitIDs), amount, 0, details},
                   {selectedID(cbCreditAccount, CreditIDs), 0, amount, details}};
    // After a failure the dialog stays open with its button disabled until
    // the amount is clicked.
    EntryEditing::PostEntry(this, entry, QStringLiteral("حدث خطأ أثناء إدراج القيد"));
}
