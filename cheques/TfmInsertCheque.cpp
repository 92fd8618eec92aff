/*
 * Takes in one new cheque, checks it and stores it with its accounting entry and an optional
 * document. ShowInsert resets the dialog and makes the store Cheque; the choice of direction and
 * bank then decides which fields are open, filled in or hidden. OK runs insertCheque, which
 * validates the fields, picks the debit and credit accounts, asks about a short bank balance and
 * only then writes, with a single commit at the end. A failure after the input checks goes through
 * failInsert, which rolls back and leaves the dialog open with its input. Closing frees the store,
 * so ShowInsert has to precede each showing.
 */
#include "TfmInsertCheque.h"

#include "AccountsOperation.h"
#include "AmountWidth.h"
#include "ApplicationTitle.h"
#include "ButtonRow.h"
#include "CheckEntryGroups.h"
#include "ColumnLengths.h"
#include "EnterKey.h"
#include "EntryDateFields.h"
#include "ErrorText.h"
#include "FbTransaction.h"
#include "Formatting.h"
#include "Money.h"
#include "NamedButton.h"
#include "NumberText.h"
#include "PlainLabel.h"
#include "PostingOptions.h"
#include "PostingAccounts.h"
#include "Prompts.h"
#include "ReadingOrder.h"
#include "RightCheck.h"
#include "THejriDatePicker.h"
#include "TypedCombo.h"
#include "TSecurityClass.h"
#include "TVoucher.h"
#include "TfmAccountsTree.h"
#include "TfmConfig.h"
#include "TfmMain.h"
#include "PickerKey.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

TfmInsertCheque* fmInsertCheque = nullptr;

namespace {

// Passed to ShowError with each error from this dialog; the banks and cheque books windows pass
// the same word.
const QString ModuleKey = QStringLiteral("cheques");
const QString WarningCaption = QStringLiteral("تحذير");

// The items of cbDirection, in the order of TChequeDirection.
constexpr int Outgoing = int(TChequeDirection::cdOutgoing);
constexpr int Incoming = int(TChequeDirection::cdIncoming);
constexpr int LocalOutgoing = int(TChequeDirection::cdLocalOutgoing);

int userID()
{
    return fmMain ? fmMain->UserID : 0;
}


} // namespace

const QString TfmInsertCheque::AllFieldsText = QStringLiteral("لابد من إدخال كافة الحقول");
const QString TfmInsertCheque::ClosedDateText = QStringLiteral("المعاملات مغلقة في هذا التاريخ");
const QString TfmInsertCheque::WrongAccountText = QStringLiteral("لابد من اختيار حساب صحيح");
const QString TfmInsertCheque::DuplicateText = QStringLiteral("هذا الشيك تم إدراجه في النظام");
const QString TfmInsertCheque::NoBookNumberText = QStringLiteral("لا توجد شيكات متوفرة في دفتر الشيكات");
const QString TfmInsertCheque::BalanceQuestionText =
    QStringLiteral("الرصيد في البنك لا يكفي لهذا المبلغ\nهل تريد المواصلة");
const QString TfmInsertCheque::InvalidNumberText =
    QStringLiteral("رقم الشيك غير صحيح: اكتب رقماً صحيحاً بلا فواصل مثل 1250");
const QString TfmInsertCheque::InvalidAmountText =
    QStringLiteral("قيمة الشيك غير صحيحة: اكتب رقماً بلا فواصل مثل 1250.50");

TfmInsertCheque::TfmInsertCheque(QWidget* parent)
    : QDialog(parent)
{
    buildWindow();
}

TfmInsertCheque::~TfmInsertCheque()
{
    // Normally null by now, because done frees the store; this covers a dialog destroyed while
    // still open.
    delete Cheque;
    if (fmInsertCheque == this)
        fmInsertCheque = nullptr;
}

void TfmInsertCheque::buildWindow()
{
    setObjectName(QStringLiteral("fmInsertCheque"));
    setWindowTitle(QStringLiteral("إدراج شيك"));
    setLayoutDirection(Qt::RightToLeft);

    laChequeType = plainLabel(this, QStringLiteral("laChequeType"), QStringLiteral("نوع الشيك"));
    cbDirection = new QComboBox(this);
    cbDirection->setObjectName(QStringLiteral("cbDirection"));
    // The item index is cast straight to TChequeDirection, so adding or reordering items here
    // means changing the enum in step.
    cbDirection->addItems({QStringLiteral("صادر"), QStringLiteral("وارد"), QStringLiteral("صادر محلي")});
    Label1 = plainLabel(this, QStringLiteral("Label1"), QStringLiteral("حساب البنك"));
    cbBank = new QComboBox(this);
    cbBank->setObjectName(QStringLiteral("cbBank"));
    Label10 = plainLabel(this, QStringLiteral("Label10"), QStringLiteral("إسم البنك المكتوب عليه الشيك"));
    cbBankName = typedCombo(this, QStringLiteral("cbBankName"));
    cbBankName->lineEdit()->setMaxLength(ChequeColumns::BankName);
    Label6 = plainLabel(this, QStringLiteral("Label6"), QStringLiteral("رقم الشيك"));
    edChequeNo = new QLineEdit(this);
    edChequeNo->setObjectName(QStringLiteral("edChequeNo"));
    Label7 = plainLabel(this, QStringLiteral("Label7"), QStringLiteral("رقم حساب الشيك"));
    cbBankAccountNo = typedCombo(this, QStringLiteral("cbBankAccountNo"));
    cbBankAccountNo->lineEdit()->setMaxLength(ChequeColumns::AccountNo);
    ReadLeftToRight(cbBankAccountNo);
    Label8 = plainLabel(this, QStringLiteral("Label8"), QStringLiteral("قيمة الشيك"));
    edValue = new QLineEdit(this);
    edValue->setObjectName(QStringLiteral("edValue"));
    AmountField(edValue);
    laCurrency = plainLabel(this, QStringLiteral("laCurrency"));
    bbSuggest = new QPushButton(QStringLiteral("اقتراح"), this);
    bbSuggest->setObjectName(QStringLiteral("bbSuggest"));
    Label11 = plainLabel(this, QStringLiteral("Label11"), QStringLiteral("الشيك بإسم"));
    cbTitle = typedCombo(this, QStringLiteral("cbTitle"));
    cbTitle->lineEdit()->setMaxLength(ChequeColumns::Title);
    Label9 = plainLabel(this, QStringLiteral("Label9"), QStringLiteral("تاريخ استحقاق الشيك"));
    deChequeDate = new THejriDatePicker(this);
    deChequeDate->setObjectName(QStringLiteral("deChequeDate"));
    Label9->setBuddy(deChequeDate);
    laAccountTitle = plainLabel(this, QStringLiteral("laAccountTitle"));
    cbAccount = typedCombo(this, QStringLiteral("cbAccount"));
    cbAccount->setMinimumWidth(260);
    bbSelAccount = new QPushButton(QStringLiteral("..."), this);
    bbSelAccount->setObjectName(QStringLiteral("bbSelAccount"));
    bbSelAccount->setFixedWidth(30);
    laBalance = plainLabel(this, QStringLiteral("laBalance"));
    Label4 = plainLabel(this, QStringLiteral("Label4"), QStringLiteral("التفصيل"));
    edDetails = new QLineEdit(this);
    edDetails->setObjectName(QStringLiteral("edDetails"));
    // The cheque's details are its entry's line text.
    edDetails->setMaxLength(ColumnLengths::EntryDetails);
    laEntryDate = plainLabel(this, QStringLiteral("laEntryDate"));
    nowOrEarlierFields(this, rbNow, rbOld, deOldDate);
    deOldDate->hide();
    laGroupTitle = plainLabel(this, QStringLiteral("laGroupTitle"), QStringLiteral("المجموعة"));
    cbGroups = new QComboBox(this);
    cbGroups->setObjectName(QStringLiteral("cbGroups"));
    cxDocument = new QCheckBox(QStringLiteral("إرفاق وثيقة"), this);
    cxDocument->setObjectName(QStringLiteral("cxDocument"));
    laDocumentTitle = plainLabel(this, QStringLiteral("laDocumentTitle"), QStringLiteral("تفصيل الوثيقة"));
    edDocumentTitle = new QLineEdit(this);
    edDocumentTitle->setObjectName(QStringLiteral("edDocumentTitle"));
    edDocumentTitle->setMaxLength(ColumnLengths::DocumentTitle);
    laDocument = plainLabel(this, QStringLiteral("laDocument"), QStringLiteral("-"));
    ReadLeftToRight(laDocument);
    bbSelDocument = new QPushButton(QStringLiteral("..."), this);
    bbSelDocument->setObjectName(QStringLiteral("bbSelDocument"));
    bbSelDocument->setFixedWidth(30);
    bbOk = namedButton(this, QStringLiteral("bbOk"), QStringLiteral("إضافة"));
    bbOk->setDefault(true);
    bbCancel = namedButton(this, QStringLiteral("bbCancel"), QStringLiteral("إلغاء"));

    auto* grid = new QGridLayout;
    int row = 0;
    // Captures row by reference and advances it, so the calls below stack the fields from top to
    // bottom. The rows placed by hand have to advance row themselves.
    auto addRow = [&](QWidget* label, QWidget* field, QWidget* extra = nullptr, QWidget* more = nullptr) {
        grid->addWidget(label, row, 0);
        grid->addWidget(field, row, 1);
        if (extra)
            grid->addWidget(extra, row, 2);
        if (more)
            grid->addWidget(more, row, 3);
        ++row;
    };
    addRow(laChequeType, cbDirection);
    addRow(Label1, cbBank);
    addRow(Label10, cbBankName);
    addRow(Label6, edChequeNo);
    addRow(Label7, cbBankAccountNo);
    addRow(Label8, edValue, laCurrency, bbSuggest);
    addRow(Label11, cbTitle);
    addRow(Label9, deChequeDate);
    addRow(laAccountTitle, cbAccount, bbSelAccount, laBalance);
    addRow(Label4, edDetails);
    auto* dates = new QHBoxLayout;
    dates->addWidget(rbNow);
    dates->addWidget(rbOld);
    dates->addWidget(deOldDate);
    dates->addStretch(1);
    grid->addWidget(laEntryDate, row, 0);
    grid->addLayout(dates, row++, 1, 1, 3);
    addRow(laGroupTitle, cbGroups);
    grid->addWidget(cxDocument, row++, 0, 1, 2);
    addRow(laDocumentTitle, edDocumentTitle);
    addRow(laDocument, bbSelDocument);
    grid->setColumnStretch(1, 1);
    fieldsAboveButtons(this, grid, {bbOk, bbCancel});
    // The balance and the suggest button beside it keep their room while
    // hidden: the fields stay where the user aims when they appear.
    for (QWidget* w : {static_cast<QWidget*>(laBalance), static_cast<QWidget*>(bbSuggest)}) {
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
    }

    connect(bbOk, &QPushButton::clicked, this, [this] { bbOkClick(); });
    connect(bbCancel, &QPushButton::clicked, this, [this] { bbCancelClick(); });
    connect(bbSelAccount, &QPushButton::clicked, this, [this] { bbSelAccountClick(); });
    OpenPickerByKey(cbAccount, bbSelAccount);
    OpenPickerByKey(edDocumentTitle, bbSelDocument);
    connect(bbSuggest, &QPushButton::clicked, this, [this] { bbSuggestClick(); });
    connect(bbSelDocument, &QPushButton::clicked, this, [this] { bbSelDocumentClick(); });
    connect(cbAccount, &QComboBox::currentTextChanged, this, [this] { cbAccountChange(); });
    // activated fires only for the user's own choice, so filling or resetting the two lists in
    // ShowInsert does not run these handlers. currentTextChanged on cbAccount, by contrast, also
    // fires for text set from code.
    connect(cbBank, qOverload<int>(&QComboBox::activated), this, [this] { cbBankChange(); });
    connect(cbDirection, qOverload<int>(&QComboBox::activated), this, [this] { cbDirectionChange(); });
    connect(cxDocument, &QCheckBox::toggled, this, [this] { cxDocumentChange(); });
    connect(rbOld, &QRadioButton::toggled, this, [this] { rbOldChange(); });
    // These fields treat Enter as a step to the next field; eventFilter sends each to its own
    // handler.
    for (QWidget* w : {static_cast<QWidget*>(cbBankName), static_cast<QWidget*>(edChequeNo),
                       static_cast<QWidget*>(cbBankAccountNo), static_cast<QWidget*>(edValue),
                       static_cast<QWidget*>(cbTitle), static_cast<QWidget*>(cbAccount)})
        w->installEventFilter(this);
    // toggled does not fire for the box's initial state, so the document fields are matched to it
    // by hand.
    cxDocumentChange();
}

// ---- Preparing ----

bool TfmInsertCheque::ShowInsert()
{
    bbOk->setEnabled(true);
    laCurrency->setText(fmMain ? fmMain->CurrencyName : QString());
    // Room for the widest balance at the current precision.
    const QFontMetrics metrics = laBalance->fontMetrics();
    laBalance->setMinimumWidth(std::max({metrics.horizontalAdvance(WidestAmountText() + QStringLiteral(" مدين")),
                                         metrics.horizontalAdvance(WidestAmountText() + QStringLiteral(" دائن")),
                                         bbSuggest->sizeHint().width()}));
    laBalance->hide();
    bbSuggest->hide();
    AccountsOperation::ClearDocumentInput(FileName, laDocument, edDocumentTitle, cxDocument,
                                          [this] { cxDocumentChange(); });

    // Both pickers follow the configured calendar and fall back to Gregorian when there is no
    // configuration object.
    const TCalenderType calendar = fmConfig && fmConfig->IsHijri() ? ctHejriCalen : ctGregorianCalen;
    deOldDate->SetCalenderType(calendar);
    deChequeDate->SetCalenderType(calendar);
    const QDate today = QDate::currentDate();
    // The earlier date starts at yesterday: on 10 March the picker offers 9 March. It counts only
    // once rbOld is chosen.
    deOldDate->SetDate(today.addDays(-1));
    deChequeDate->SetDate(today);
    rbNow->setChecked(true);
    // Called directly because toggled stays silent when rbOld was already off, and deOldDate must
    // be hidden in that case as well.
    rbOldChange();

    for (QComboBox* c : {cbTitle, cbBankName, cbBankAccountNo, cbAccount}) {
        c->clear();
        c->setEditText(QString());
    }
    edChequeNo->clear();
    edDetails->clear();
    edValue->clear();
    AccountBalance = 0;
    Bank = TBankInfo();

    QStringList banks;
    // Fills two parallel lists: the item at index i of cbBank has its BankID at BankIDs[i].
    // Sorting or filtering the combo box alone would send cheques to the wrong bank.
    dmData->FillBanksList(banks, BankIDs);
    cbBank->clear();
    cbBank->addItems(banks);
    // Qt selects the first item when an empty combo box is filled. Index -1 forces a deliberate
    // choice, which ValidateInput insists on.
    cbBank->setCurrentIndex(-1);
    cbDirection->setCurrentIndex(-1);
    // Until a direction is chosen the dialog looks as for an outgoing cheque.
    laAccountTitle->setText(QStringLiteral("الحساب المدين (آخذ/مستفيد)"));
    laEntryDate->setText(QStringLiteral("تاريخ إصدار الشيك"));
    cbBankName->setEnabled(false);
    cbBankAccountNo->setEnabled(false);

    delete Cheque;
    // Each showing gets a new store, since FormClose freed the one before. Until this line the
    // handlers for direction and bank return at once if Cheque is null.
    Cheque = new TCheque(dmData->IBConnection1, dmData->SQLTransaction1);

    // Sets SingleGroup, Groups and GroupID, from which insertCheque later takes the cheque's
    // group. The result goes to the caller unchanged.
    return CheckEntryGroups(userID(), laGroupTitle, cbGroups, SingleGroup, Groups, GroupID);
}

// accept, reject, Escape and closing the window all end in this method, so the store is freed
// however the dialog is left.
void TfmInsertCheque::done(int Result)
{
    FormClose();
    QDialog::done(Result);
}

void TfmInsertCheque::FormClose()
{
    // The null pointer matters as much as the deletion: handlers test Cheque, and both ShowInsert
    // and the destructor delete it again.
    delete Cheque;
    Cheque = nullptr;
}

void TfmInsertCheque::bbCancelClick()
{
    reject();
}

// ---- Direction and bank ----

int TfmInsertCheque::GetDirection() const
{
    // -1 while nothing is chosen, so callers have to test before casting it to TChequeDirection.
    return cbDirection->currentIndex();
}

void TfmInsertCheque::cbDirectionChange()
{
    const int direction = GetDirection();
    if (direction < 0 || !Cheque)
        return;
    const bool incoming = direction == Incoming;
    // An incoming cheque is drawn on someone else's bank, so its bank name and account number are
    // typed in. For the outgoing kinds both fields are locked and cbBankChange fills them from the
    // chosen bank.
    cbBankName->setEnabled(incoming);
    cbBankAccountNo->setEnabled(incoming);
    if (incoming) {
        cbBankAccountNo->setEditText(QString());
        cbBankName->setEditText(QString());
    } else {
        // Changing the direction does not fire cbBank's signal, so the handler is called here to
        // refill the fields for the bank already chosen.
        cbBankChange();
    }

    // Recent names of this direction; for incoming cheques also the account
    // numbers and bank names of recent cheques.
    QStringList titles;
    Cheque->GetRecentTitles(userID(), ChequeDirectionValue(static_cast<TChequeDirection>(direction)), titles);
    // clear() also empties the edit text, so a title already typed is saved here and put back
    // after the list has been replaced.
    const QString title = cbTitle->currentText();
    cbTitle->clear();
    cbTitle->addItems(titles);
    cbTitle->setEditText(title);
    if (incoming) {
        QStringList numbers, names;
        Cheque->GetRecentAccountNos(userID(), numbers);
        Cheque->GetRecentBankNames(userID(), names);
        cbBankAccountNo->clear();
        cbBankAccountNo->addItems(numbers);
        // Adding items to an empty combo box selects the first one, which would pass an old
        // account number off as input. The text is emptied again; the bank name below is treated
        // the same way.
        cbBankAccountNo->setEditText(QString());
        cbBankName->clear();
        cbBankName->addItems(names);
        cbBankName->setEditText(QString());
    }

    const bool local = direction == LocalOutgoing;
    laAccountTitle->setText(incoming ? QStringLiteral("الحساب الدائن (مُعطي/كاتب الشيك)")
                                     : QStringLiteral("الحساب المدين (آخذ/مستفيد)"));
    laEntryDate->setText(incoming ? QStringLiteral("تاريخ إستلام الشيك") : QStringLiteral("تاريخ إصدار الشيك"));
    // A local outgoing cheque has no counterpart account to choose, so the account fields
    // disappear, and the balance and suggestion with them.
    laAccountTitle->setVisible(!local);
    cbAccount->setVisible(!local);
    bbSelAccount->setVisible(!local);
    if (local) {
        laBalance->hide();
        bbSuggest->hide();
    }
    // Comes last because cbBankChange may have moved the focus to the number or the amount.
    cbBank->setFocus();
}

void TfmInsertCheque::cbBankChange()
{
    const int index = cbBank->currentIndex();
    if (index < 0 || index >= BankIDs.size() || !Cheque)
        return;
    const int direction = GetDirection();
    // No direction yet, -1, counts as neither kind, so the name and number fields stay untouched
    // until one is chosen.
    const bool drawnHere = direction == Outgoing || direction == LocalOutgoing;
    if (drawnHere)
        cbBankName->setEditText(cbBank->currentText());
    Bank = TBankInfo();
    if (!Cheque->GetBank(BankIDs.at(index), Bank)) {
        TfmMain::ShowError(ModuleKey, QStringLiteral("خطأ أثناء قراءة معلومات البنك"), Cheque->GetLastError());
        // The method goes on with a blank bank, so for an outgoing cheque the account number of
        // the bank chosen before is cleared, not kept.
        Bank = TBankInfo();
    }
    if (drawnHere)
        cbBankAccountNo->setEditText(Bank.AccountNo);
    // Banks that manage their books propose the next free number. If that is 1250, the field shows
    // 1250 and the focus moves on to the amount; -1 means that no number is left, so the field is
    // cleared and the user warned. The proposal can be overwritten, and an incoming cheque gets
    // none because its number is printed on paper from another bank.
    if (direction != Incoming && Bank.BookManagement) {
        const int next = Cheque->GetNextBookChequeNo(Bank.BankID);
        if (next == -1) {
            edChequeNo->clear();
            prompts().message(this, windowTitle(), NoBookNumberText, Prompts::Icon::Warning);
            edChequeNo->setFocus();
        } else {
            edChequeNo->setText(QString::number(next));
            edValue->setFocus();
        }
    } else {
        edChequeNo->setFocus();
    }
}

// ---- The account and its balance ----

int TfmInsertCheque::GetAccountID() const
{
    // The account is known only by the caption in the edit text; -1 means that the text names no
    // account.
    return AccountsOperation::AccountOfCaption(cbAccount->currentText());
}

void TfmInsertCheque::bbSelAccountClick()
{
    if (!fmAccountsTree)
        return;
    fmAccountsTree->ShowTree(QStringLiteral("اختيار ") + laAccountTitle->text(), -1, true, false, 1, false);
    if (fmAccountsTree->exec() == QDialog::Accepted) {
        cbAccount->setEditText(fmAccountsTree->SelectedText);
        // Setting text equal to what was there fires no signal, so the balance is refreshed by a
        // direct call.
        cbAccountChange();
    }
}

void TfmInsertCheque::cbAccountChange()
{
    const int accountID = GetAccountID();
    if (accountID != -1)
        ShowAccountBalance(accountID);
}

void TfmInsertCheque::cbAccountKeyUp()
{
    // Typed text is resolved to an account first, as the balance lookup goes by the resulting
    // caption.
    if (fmMain)
        fmMain->ResolveAccountCombo(cbAccount);
    cbAccountChange();
}

// A positive balance is a debit and a negative one a credit. With two decimals, 125050 shows as
// 1250.50 with the debit word, and -125050 shows the same figure with the credit word. A balance
// that cannot be read is treated as 0.
void TfmInsertCheque::ShowAccountBalance(int AccountID)
{
    if (!dmData->GetAccountNetUnits(AccountID, AccountBalance))
        AccountBalance = 0;
    const int decimals = PostingAmountDecimals();
    const int direction = GetDirection();
    if (AccountBalance > 0) {
        laBalance->setText(Money::FormatAmountUnits(AccountBalance, decimals).trimmed() + QStringLiteral(" مدين"));
        // An incoming cheque credits this account, so it can settle a debit balance; that is the
        // case in which an amount is suggested.
        bbSuggest->setVisible(direction == Incoming);
    } else if (AccountBalance == 0) {
        laBalance->setText(QStringLiteral("0"));
        bbSuggest->hide();
    } else {
        laBalance->setText(Money::FormatAmountUnits(Money::Negate(AccountBalance), decimals).trimmed()
                           + QStringLiteral(" دائن"));
        // The mirror case: an outgoing cheque debits the account and can settle a credit balance.
        bbSuggest->setVisible(direction == Outgoing);
    }
    laBalance->show();
}

void TfmInsertCheque::bbSuggestClick()
{
    // Only the size of the balance matters here, as the direction already fixes the side: -50000
    // units with two decimals suggest an amount of 500.
    const qint64 owed = AccountBalance < 0 ? Money::Negate(AccountBalance) : AccountBalance;
    edValue->setText(Money::PlainUnits(owed, PostingAmountDecimals()));
}

// ---- Dates and the document ----

void TfmInsertCheque::rbOldChange()
{
    // The visibility set here is more than looks: ValidateInput checks the earlier date only while
    // the picker is shown.
    deOldDate->setVisible(rbOld->isChecked());
}

void TfmInsertCheque::cxDocumentChange()
{
    AccountsOperation::ShowDocumentInput(cxDocument, laDocument, bbSelDocument, laDocumentTitle, edDocumentTitle);
}

void TfmInsertCheque::bbSelDocumentClick()
{
    AccountsOperation::SelectDocumentFile(FileName, laDocument);
}

// ---- Enter key ----

bool TfmInsertCheque::eventFilter(QObject* Watched, QEvent* Event)
{
    // Enter moves on as it is pressed, so that a key typed before it comes up
    // lands in the next field; it does not press the default button.
    if (!isEnterKeyPress(Event))
        return QDialog::eventFilter(Watched, Event);
    // An Enter that passes the first test but not this one is swallowed: no handler runs and the
    // dialog does not see it either.
    if (!isEnterPress(Event))
        return true;
    if (Watched == cbBankName)
        cbBankNameKeyUp();
    else if (Watched == edChequeNo)
        edChequeNoKeyUp();
    else if (Watched == cbBankAccountNo)
        cbBankAccountNoKeyUp();
    else if (Watched == edValue)
        edValueKeyUp();
    else if (Watched == cbTitle)
        cbTitleKeyUp();
    else if (Watched == cbAccount)
        cbAccountKeyUp();
    // Reporting the key as handled keeps it from reaching bbOk, the default button, even when a
    // handler left the focus where it was.
    return true;
}

void TfmInsertCheque::cbBankNameKeyUp()
{
    // An empty field keeps the focus, so Enter cannot skip it; the other field handlers below work
    // the same way.
    if (!cbBankName->currentText().isEmpty())
        edChequeNo->setFocus();
}

void TfmInsertCheque::edChequeNoKeyUp()
{
    if (edChequeNo->text().isEmpty())
        return;
    // Digits typed in Arabic script, such as ١٢٥٠, become 1250 in the field itself, so the user
    // sees what will be stored.
    edChequeNo->setText(ArabicDigitsToLatin(edChequeNo->text()));
    // The account number is open only for incoming cheques; otherwise the bank has filled it and
    // the step goes straight to the amount.
    if (cbBankAccountNo->isEnabled())
        cbBankAccountNo->setFocus();
    else
        edValue->setFocus();
}

void TfmInsertCheque::cbBankAccountNoKeyUp()
{
    if (cbBankAccountNo->currentText().isEmpty())
        return;
    cbBankAccountNo->setEditText(ArabicDigitsToLatin(cbBankAccountNo->currentText()));
    edValue->setFocus();
}

void TfmInsertCheque::edValueKeyUp()
{
    if (edValue->text().isEmpty())
        return;
    edValue->setText(ArabicDigitsToLatin(edValue->text()));
    // The answer is ignored here: this is an early notice while the user is still at the amount.
    // insertCheque asks again, and there a no stops the insertion.
    ConfirmBankBalance();
    cbTitle->setFocus();
}

void TfmInsertCheque::cbTitleKeyUp()
{
    if (!cbTitle->currentText().isEmpty())
        deChequeDate->setFocus();
}

// ---- Checks ----

void TfmInsertCheque::refuse(const QString& Text)
{
    prompts().message(this, windowTitle(), Text, Prompts::Icon::Warning);
}

// Stops at the first failing check, so the user gets one message at a time. Success has side
// effects that insertCheque builds on: the digits in three fields are rewritten as Latin ones and
// Bank is read again.
bool TfmInsertCheque::ValidateInput()
{
    const int direction = GetDirection();
    // Spaces alone count as blank. The bank name and account number are required even when locked,
    // so an outgoing cheque on a bank without an account number is refused as well.
    const bool blank = direction < 0 || cbBank->currentIndex() < 0 || edChequeNo->text().trimmed().isEmpty()
                       || cbBankAccountNo->currentText().trimmed().isEmpty() || edValue->text().trimmed().isEmpty()
                       || cbTitle->currentText().trimmed().isEmpty() || edDetails->text().trimmed().isEmpty()
                       || cbBankName->currentText().trimmed().isEmpty();
    if (blank) {
        refuse(AllFieldsText);
        return false;
    }
    const int daysLimit = fmMain ? fmMain->DaysLimit : 0;
    // The age of a date is measured against the server's clock, not this computer's.
    const QDateTime now = dmData->GetServerTime();
    const QString tooOld = QStringLiteral("لا يُمكن إدخال تاريخ أقدم من ") + QString::number(daysLimit)
                           + QStringLiteral(" يوم");
    // With a limit of 30 days, a cheque dated 1 March reaches 31 March: on 20 March it passes, on
    // 5 April it is refused. Future dates pass, as a cheque may fall due later.
    if (deChequeDate->GetDate().addDays(daysLimit) < now) {
        refuse(tooOld);
        return false;
    }
    // isVisibleTo asks whether the picker would show within the dialog, so the result depends on
    // rbOld and not on the dialog itself being on screen.
    if (deOldDate->isVisibleTo(this)) {
        if (deOldDate->GetDate().addDays(daysLimit) < now) {
            refuse(tooOld);
            return false;
        }
        // The closing date binds the entry date only; the due date of the cheque is not compared
        // with it. An invalid OpenDate switches the check off.
        if (fmConfig && fmConfig->OpenDate.isValid() && deOldDate->GetDate() < fmConfig->OpenDate) {
            refuse(ClosedDateText);
            return false;
        }
    }
    // Local outgoing cheques are left out because their account field is hidden.
    if ((direction == Outgoing || direction == Incoming) && GetAccountID() == -1) {
        refuse(WrongAccountText);
        return false;
    }
    QString documentError;
    if (!AccountsOperation::CheckDocumentInput(cxDocument, FileName, edDocumentTitle, documentError)) {
        refuse(documentError);
        return false;
    }
    // Done before the numbers are parsed and before insertCheque reads the fields, so the
    // duplicate check and the stored cheque both use Latin digits.
    cbBankAccountNo->setEditText(ArabicDigitsToLatin(cbBankAccountNo->currentText()));
    edChequeNo->setText(ArabicDigitsToLatin(edChequeNo->text()));
    edValue->setText(ArabicDigitsToLatin(edValue->text()));
    double amount = 0;
    int chequeNum = 0;
    // The two values are dropped here; the call is made for its refusals, and insertCheque reads
    // them again.
    if (!readNumbers(amount, chequeNum))
        return false;
    const int index = cbBank->currentIndex();
    // A negative index was already refused as blank, so only the upper bound is tested. Reading
    // the bank again catches one that has become unreadable since it was chosen.
    if (!Cheque || index >= BankIDs.size() || !Cheque->GetBank(BankIDs.at(index), Bank)) {
        refuse(Cheque ? Cheque->GetLastError() : QString());
        return false;
    }
    return true;
}

// Turns the two texts into numbers and shows the refusal itself, so callers simply return on
// false. The output values are meaningful only when it returns true.
bool TfmInsertCheque::readNumbers(double& Amount, int& ChequeNum)
{
    try {
        ChequeNum = StrToInt(edChequeNo->text().trimmed());
    } catch (const EConvertError&) {
        // Text that is no number becomes 0, so that 12a, 0 and -5 all meet the same refusal below.
        ChequeNum = 0;
    }
    if (ChequeNum <= 0) {
        refuse(InvalidNumberText);
        return false;
    }
    if (!TryStrToAmount(edValue->text().trimmed(), Amount)) {
        refuse(InvalidAmountText);
        return false;
    }
    // A negative cheque would swap the sides of its entry.
    const QString amountRefusal = TVoucher::AmountRefusal(Amount, edValue->text());
    // AmountRefusal returns the reason as text, and an empty text means that the amount is
    // acceptable. TooLongText below is read the same way.
    if (!amountRefusal.isEmpty()) {
        refuse(amountRefusal);
        return false;
    }
    // What the entry and the cheque store must fit their columns; the
    // details are the entry's line text as well.
    const QString tooLong[] = {
        TCheque::TooLongText(Label4->text(), edDetails->text(), ColumnLengths::EntryDetails),
        TCheque::TooLongText(Label11->text(), cbTitle->currentText(), ChequeColumns::Title),
        TCheque::TooLongText(Label7->text(), cbBankAccountNo->currentText(), ChequeColumns::AccountNo),
        TCheque::TooLongText(Label10->text(), cbBankName->currentText(), ChequeColumns::BankName),
        TCheque::TooLongText(laDocumentTitle->text(), edDocumentTitle->text(), ColumnLengths::DocumentTitle),
    };
    // All the lengths have been tested by now; the first one that is too long, in the order of the
    // list, is the one reported.
    for (const QString& refusal : tooLong) {
        if (!refusal.isEmpty()) {
            refuse(refusal);
            return false;
        }
    }
    return true;
}

// True means go on. Incoming cheques pass at once, since they take nothing from the bank, while a
// balance that cannot be read returns false and stops the insertion.
bool TfmInsertCheque::ConfirmBankBalance()
{
    const int direction = GetDirection();
    if (direction != Outgoing && direction != LocalOutgoing)
        return true;
    const int index = cbBank->currentIndex();
    if (!Cheque || index < 0 || index >= BankIDs.size())
        return false;
    qint64 balance = 0, outgoing = 0, incoming = 0;
    qint64 covered = 0;
    try {
        if (!Cheque->GetBankBalanceUnits(BankIDs.at(index), balance, outgoing, incoming)) {
            TfmMain::ShowError(ModuleKey, QStringLiteral("خطأ أثناء قراءة رصيد البنك"), Cheque->LastError);
            return false;
        }
        // Outgoing cheques already counted against the bank reduce what is available, while the
        // incoming figure is deliberately not added. A balance of 100000 units with 30000 outgoing
        // covers 70000, so a cheque of 70000 passes silently and one of 80000 asks the user.
        covered = Money::Difference(balance, outgoing);
    } catch (const std::exception& e) {
        TfmMain::ShowError(ModuleKey, QStringLiteral("خطأ أثناء قراءة رصيد البنك"), ExceptionText(e));
        return false;
    }
    double amount = 0;
    if (!TryStrToAmount(ArabicDigitsToLatin(edValue->text()).trimmed(), amount))
        return true;   // the checks refuse it
    const std::optional<qint64> amountUnits = Money::AmountToUnits(amount, PostingAmountDecimals());
    // An amount that cannot be expressed in units is not compared with the balance, so no question
    // is asked for it.
    if (!amountUnits)
        return true;
    if (*amountUnits <= covered)
        return true;
    return prompts().question(this, WarningCaption, BalanceQuestionText);
}

// ---- Inserting ----

void TfmInsertCheque::failInsert(const QString& Title, const QString& Detail)
{
    // The rollback comes first, so a stored document or cheque is undone before the error is
    // shown.
    dmData->SQLTransaction1->rollbackQuietly();
    TfmMain::ShowError(ModuleKey, Title, Detail);
}

void TfmInsertCheque::bbOkClick()
{
    // Message boxes run their own event loop while an insertion is under way. The disabled button
    // marks that state, and this test turns away a second call.
    if (!bbOk->isEnabled())
        return;
    // Has to come before insertCheque, which reads the pickers' dates; a typed date that is not
    // accepted ends the attempt here.
    if (!AcceptTypedDates(this))
        return;
    bbOk->setEnabled(false);
    try {
        insertCheque();
    } catch (...) {
        // Without this an exception would leave the button disabled until the next ShowInsert. The
        // exception still goes on to the caller.
        bbOk->setEnabled(true);
        throw;
    }
    bbOk->setEnabled(true);
}

void TfmInsertCheque::insertCheque()
{
    if (!HasRight(this, {&TSecurityClass::CanUseChq}))
        return;
    const int index = cbBank->currentIndex();
    // The combo index is bounds-checked into a BankID, with -1 for none. ValidateInput refuses
    // that case before the value is used.
    const int bankID = index >= 0 && index < BankIDs.size() ? BankIDs.at(index) : -1;
    const int direction = GetDirection();
    if (!ValidateInput())
        return;
    double amount = 0;
    int chequeNum = 0;
    if (!readNumbers(amount, chequeNum))
        return;
    const QString bankName = cbBankName->currentText();
    const QString accountNo = cbBankAccountNo->currentText();
    const auto chequeDirection = static_cast<TChequeDirection>(direction);
    try {
        // Runs after validation so that the account number is compared in Latin digits. A
        // duplicate leaves the dialog open so that the number can be corrected.
        if (Cheque->ChequeExists(chequeDirection, bankID, bankName, accountNo, chequeNum)) {
            prompts().message(this, windowTitle(), DuplicateText, Prompts::Icon::Critical);
            return;
        }
    } catch (const std::exception& e) {
        failInsert(QStringLiteral("حدث خطأ أثناء إدراج الشيك"), ExceptionText(e));
        return;
    }
    // Groups is in the order of cbGroups. value() returns a default entry for an index outside the
    // list, where at() would fail.
    const int groupID = SingleGroup ? GroupID : Groups.value(cbGroups->currentIndex()).GroupID;

    // The posting accounts below come from this fresh read, not from what was loaded when the bank
    // was chosen.
    if (!Cheque->GetBank(bankID, Bank)) {
        failInsert(QStringLiteral("حدث خطأ أثناء إدراج الشيك"), Cheque->GetLastError());
        return;
    }
    // -1 means no account on that side. A local outgoing cheque keeps it for the debit side.
    int debitAccID = -1;
    int creditAccID = -1;
    // An outgoing cheque debits the chosen beneficiary and credits the bank's OrigAccountID. An
    // incoming one debits the bank's ReceivedAccountID and credits the chosen giver. A local
    // outgoing one only credits the bank's own AccountID.
    switch (chequeDirection) {
    case TChequeDirection::cdOutgoing:
        debitAccID = GetAccountID();
        creditAccID = Bank.OrigAccountID;
        break;
    case TChequeDirection::cdIncoming:
        debitAccID = Bank.ReceivedAccountID;
        creditAccID = GetAccountID();
        break;
    case TChequeDirection::cdLocalOutgoing:
        creditAccID = Bank.AccountID;
        break;
    }
    // The bank's account that the entry takes, before anything is stored.
    const PostingAccounts::Need bankAccount =
        chequeDirection == TChequeDirection::cdOutgoing   ? PostingAccounts::BankOutgoing(Bank.BankName, creditAccID)
        : chequeDirection == TChequeDirection::cdIncoming ? PostingAccounts::BankIncoming(Bank.BankName, debitAccID)
                                                          : PostingAccounts::BankAccount(Bank.BankName, creditAccID);
    if (!PostingAccounts::Check(this, {bankAccount}))
        return;

    // The question comes after the other checks and before the first write, so no stored document
    // is waiting in the transaction while the user decides.
    if (!ConfirmBankBalance())
        return;

    // The document, the cheque with its entry and the links are one unit of
    // work: nothing is committed before the last of them is written.
    int documentID = -1;
    if (cxDocument->isChecked()) {
        // The chosen file is archived as the journal archives one.
        try {
            documentID = dmData->AddDocument(edDocumentTitle->text(), FileName, groupID, -1);
        } catch (const std::exception& e) {
            // An exception is turned into the same state as a plain failure, documentID -1 with
            // LastError set, so the test below handles both.
            dmData->LastError = ExceptionText(e);
        }
        if (documentID == -1) {
            failInsert(QStringLiteral("حدث خطأ أثناء إرفاق الوثيقة"), dmData->LastError);
            return;
        }
    }
    // Now is taken from the server at this moment, while an earlier date was already checked
    // against the limits in ValidateInput.
    const QDateTime entryDate = rbOld->isChecked() ? deOldDate->GetDate() : dmData->GetServerTime();
    int entryID = 0;
    // entryID is filled by the call and is needed for the document link below. A result below 1
    // means that the cheque was not stored.
    const int chequeID = Cheque->InsertCheque(groupID, bankID, chequeNum, accountNo, cbTitle->currentText(), amount,
                                              deChequeDate->GetDate(), entryDate, creditAccID, debitAccID,
                                              chequeDirection, edDetails->text(), bankName, entryID, false);
    if (chequeID < 1) {
        failInsert(QStringLiteral("حدث خطأ أثناء إدراج الشيك"),
                   Cheque->GetLastError() + QLatin1Char('\n') + dmData->LastError);
        return;
    }
    if (documentID != -1) {
        // The document is tied to the cheque and, if an entry was made, to the entry too; with
        // entryID 0 the first link is enough. If either link fails, the cheque is rolled back as
        // well.
        const bool linked = dmData->LinkChequeDocument(chequeID, documentID)
                            && (entryID <= 0 || dmData->LinkEntryDocument(entryID, documentID));
        if (!linked) {
            failInsert(QStringLiteral("حدث خطأ أثناء إدراج الشيك"), dmData->LastError);
            return;
        }
    }
    try {
        // Until here every write can still be undone. If the commit itself throws, failInsert
        // rolls back and the user can try again with the same input.
        dmData->Commit();
    } catch (const std::exception& e) {
        failInsert(QStringLiteral("حدث خطأ أثناء إدراج الشيك"), ExceptionText(e));
        return;
    }
    // Must stay the last step: accept leads through done to FormClose, which deletes Cheque.
    accept();
}
