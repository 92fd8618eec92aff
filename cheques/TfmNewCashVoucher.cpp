/*
 * Enters one receipt or payment voucher, in cash or by cheque. ShowNew must succeed before the
 * window is used: it sets Method and VoucherType, which decide the fields shown, the checks made
 * and the order in which Enter moves, and it runs again when the user switches between cash and
 * cheque. On OK, the typed dates are accepted, insertVoucher checks the user's right and calls
 * Validate, and TVoucher stores the result. A stored voucher is announced by voucherInserted,
 * shown in its report, and the window closes. BankIDs runs parallel to both bank lists, so an
 * index in either one gives the bank.
 */
#include "TfmNewCashVoucher.h"

#include "AccountsOperation.h"
#include "AmountWidth.h"
#include "ButtonRow.h"
#include "CheckEntryGroups.h"
#include "EnterButtons.h"
#include "EnterKey.h"
#include "EntryDateFields.h"
#include "ErrorText.h"
#include "Formatting.h"
#include "Money.h"
#include "NumberText.h"
#include "PickerKey.h"
#include "PlainLabel.h"
#include "PostingOptions.h"
#include "PostingAccounts.h"
#include "Prompts.h"
#include "ReadingOrder.h"
#include "RightCheck.h"
#include "THejriDatePicker.h"
#include "TypedCombo.h"
#include "TSecurityClass.h"
#include "TfmAccountsTree.h"
#include "TfmConfig.h"
#include "TfmInsertCheque.h"
#include "TfmMain.h"
#include "TfmVoucherReport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

const QString ModuleKey = QStringLiteral("voucher");

// Stands in with 0 while there is no main window, so the lists can still be asked for.
int userID()
{
    return fmMain ? fmMain->UserID : 0;
}


QLineEdit* lineEdit(QWidget* parent, const QString& name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

} // namespace

const QString TfmNewCashVoucher::WrongAccountText = QStringLiteral("لابد من إختيار حساب صحيح");
const QString TfmNewCashVoucher::NoAmountText = QStringLiteral("لابد من كتابة القيمة");
const QString TfmNewCashVoucher::NoDetailsText = QStringLiteral("لابد من كتابة التفصيل");
const QString TfmNewCashVoucher::NoBankNameText = QStringLiteral("لابد من كتابة اسم البنك");
const QString TfmNewCashVoucher::NoBankText = QStringLiteral("لابد من اختيار البنك");
const QString TfmNewCashVoucher::NoAccountNoText = QStringLiteral("لابد من كتابة رقم حساب البنك");
const QString TfmNewCashVoucher::NoChequeNumText = QStringLiteral("لابد من كتابة رقم الشيك");
const QString TfmNewCashVoucher::NoReceivingBankText =
    QStringLiteral("لابد من اختيار البنك الذي سوف يتم فيه استلام الشيك");
const QString TfmNewCashVoucher::DuplicateText = QStringLiteral("هذا الشيك تم إدراجه في النظام من قبل");
const QString TfmNewCashVoucher::InvalidAmountText =
    QStringLiteral("قيمة السند غير صحيحة: اكتب رقماً بلا فواصل مثل 1250.50");
const QString TfmNewCashVoucher::ChequeNoticeText =
    QStringLiteral("تم تسجيل الشيك في وضع اﻹنتظار، الرجاء متابعة صرف الشيك في جزئية الشيكات");

TfmNewCashVoucher::TfmNewCashVoucher(QWidget* parent)
    : QDialog(parent)
{
    // Create the dialog with new. close() defers the deletion to the event loop, which lets
    // insertVoucher and bbOkClick finish after closing the window.
    setAttribute(Qt::WA_DeleteOnClose);
    buildWindow();
    // The store is made after the widgets, so nothing in buildWindow may call a method that reads
    // from Cheque, such as cbBankChange.
    Cheque = new TCheque(dmData->IBConnection1, dmData->SQLTransaction1);
}

TfmNewCashVoucher::~TfmNewCashVoucher()
{
    delete Cheque;
}

void TfmNewCashVoucher::buildWindow()
{
    setObjectName(QStringLiteral("fmNewCashVoucher"));
    setLayoutDirection(Qt::RightToLeft);

    laGroupTitle = plainLabel(this, QStringLiteral("laGroupTitle"), QStringLiteral("المجموعة"));
    cbGroups = new QComboBox(this);
    cbGroups->setObjectName(QStringLiteral("cbGroups"));
    laType = plainLabel(this, QStringLiteral("laType"), QStringLiteral("النوع"));
    cbType = new QComboBox(this);
    cbType->setObjectName(QStringLiteral("cbType"));
    cbType->addItems({QStringLiteral("نقدي"), QStringLiteral("شيك")});
    cbType->setCurrentIndex(0);
    laAccountLabel = plainLabel(this, QStringLiteral("laAccountLabel"));
    cbAccount = typedCombo(this, QStringLiteral("cbAccount"), 0);
    cbAccount->setMinimumWidth(260);
    bbSelAccount = new QPushButton(QStringLiteral("..."), this);
    bbSelAccount->setObjectName(QStringLiteral("bbSelAccount"));
    bbSelAccount->setFixedWidth(30);
    laBalance = plainLabel(this, QStringLiteral("laBalance"));
    laDebitCredit = plainLabel(this, QStringLiteral("laDebitCredit"));
    laAmount = plainLabel(this, QStringLiteral("laAmount"), QStringLiteral("المبلغ"));
    edAmount = lineEdit(this, QStringLiteral("edAmount"));
    AmountField(edAmount);
    laCurrency = plainLabel(this, QStringLiteral("laCurrency"));
    laDetails = plainLabel(this, QStringLiteral("laDetails"), QStringLiteral("التفصيل"));
    edDetails = lineEdit(this, QStringLiteral("edDetails"));
    oldDateFields(this, cxOldDate, deFromDate, cbTime);
    cbTime->setCurrentIndex(12);
    // Despite their names, the two pictures do not tell cash from cheque: ShowNew shows imCash for
    // a receipt and imCheque for a payment.
    imCash = plainLabel(this, QStringLiteral("imCash"));
    imCash->setPixmap(style()->standardIcon(QStyle::SP_ArrowDown).pixmap(48, 48));
    imCheque = plainLabel(this, QStringLiteral("imCheque"));
    imCheque->setPixmap(style()->standardIcon(QStyle::SP_ArrowUp).pixmap(48, 48));

    gbCheque = new QGroupBox(QStringLiteral("معلومات الشيك"), this);
    gbCheque->setObjectName(QStringLiteral("gbCheque"));
    laBank = plainLabel(gbCheque, QStringLiteral("laBank"), QStringLiteral("البنك"));
    cbBank = new QComboBox(gbCheque);
    cbBank->setObjectName(QStringLiteral("cbBank"));
    cbBankName = typedCombo(gbCheque, QStringLiteral("cbBankName"), ChequeColumns::BankName);
    laChequeNum = plainLabel(gbCheque, QStringLiteral("laChequeNum"), QStringLiteral("رقم الشيك"));
    edChequeNum = lineEdit(gbCheque, QStringLiteral("edChequeNum"));
    laBankAccountNo = plainLabel(gbCheque, QStringLiteral("laBankAccountNo"), QStringLiteral("رقم حساب الشيك"));
    cbBankAccountNo = typedCombo(gbCheque, QStringLiteral("cbBankAccountNo"), ChequeColumns::AccountNo);
    ReadLeftToRight(cbBankAccountNo);
    laTitle = plainLabel(gbCheque, QStringLiteral("laTitle"), QStringLiteral("شيك بإسم"));
    cbTitle = typedCombo(gbCheque, QStringLiteral("cbTitle"), ChequeColumns::Title);
    laChequeDate = plainLabel(gbCheque, QStringLiteral("laChequeDate"), QStringLiteral("تاريخ الشيك"));
    deChequeDate = new THejriDatePicker(gbCheque);
    deChequeDate->setObjectName(QStringLiteral("deChequeDate"));
    laChequeDate->setBuddy(deChequeDate);
    laReceivedIn = plainLabel(gbCheque, QStringLiteral("laReceivedIn"), QStringLiteral("إستلام في حساب"));
    cbReceivedOnBank = new QComboBox(gbCheque);
    cbReceivedOnBank->setObjectName(QStringLiteral("cbReceivedOnBank"));

    bbOk = new QPushButton(QStringLiteral("إضافة"), this);
    bbOk->setObjectName(QStringLiteral("bbOk"));
    bbCancel = new QPushButton(QStringLiteral("إلغاء"), this);
    bbCancel->setObjectName(QStringLiteral("bbCancel"));

    auto* cheque = new QGridLayout(gbCheque);
    // Both bank fields share one cell of the grid; showBankFields leaves one of them visible, the
    // typed name for a receipt and the list for a payment.
    auto* bankFields = new QHBoxLayout;
    bankFields->addWidget(cbBank, 1);
    bankFields->addWidget(cbBankName, 1);
    int row = 0;
    cheque->addWidget(laBank, row, 0);
    cheque->addLayout(bankFields, row++, 1);
    cheque->addWidget(laChequeNum, row, 0);
    cheque->addWidget(edChequeNum, row++, 1);
    cheque->addWidget(laBankAccountNo, row, 0);
    cheque->addWidget(cbBankAccountNo, row++, 1);
    cheque->addWidget(laTitle, row, 0);
    cheque->addWidget(cbTitle, row++, 1);
    cheque->addWidget(laChequeDate, row, 0);
    cheque->addWidget(deChequeDate, row++, 1);
    cheque->addWidget(laReceivedIn, row, 0);
    cheque->addWidget(cbReceivedOnBank, row++, 1);
    cheque->setColumnStretch(1, 1);

    auto* grid = new QGridLayout;
    row = 0;
    grid->addWidget(laGroupTitle, row, 0);
    grid->addWidget(cbGroups, row++, 1);
    grid->addWidget(laType, row, 0);
    grid->addWidget(cbType, row, 1);
    // The picture beside the type and the account, clear of the account's
    // "..." button.
    grid->addWidget(imCash, row, 3, 2, 1);
    // Both pictures occupy the same cells, which works because one is hidden at a time. The row
    // advances here, after the second picture, so the account lands beside its lower half.
    grid->addWidget(imCheque, row++, 3, 2, 1);
    grid->addWidget(laAccountLabel, row, 0);
    grid->addWidget(cbAccount, row, 1);
    grid->addWidget(bbSelAccount, row++, 2);
    auto* balance = new QHBoxLayout;
    balance->addWidget(laBalance);
    balance->addWidget(laDebitCredit);
    balance->addStretch(1);
    grid->addLayout(balance, row++, 1);
    grid->addWidget(laAmount, row, 0);
    grid->addWidget(edAmount, row, 1);
    grid->addWidget(laCurrency, row++, 2);
    grid->addWidget(laDetails, row, 0);
    grid->addWidget(edDetails, row++, 1, 1, 3);
    auto* old = new QHBoxLayout;
    old->addWidget(cxOldDate);
    old->addWidget(deFromDate);
    old->addWidget(cbTime);
    old->addStretch(1);
    grid->addLayout(old, row++, 0, 1, 4);
    grid->addWidget(gbCheque, row++, 0, 1, 4);
    grid->setColumnStretch(1, 1);

    auto* outer = new QVBoxLayout(this);
    outer->addLayout(grid);
    outer->addStretch(1);
    outer->addLayout(centredButtons({bbOk, bbCancel}));

    deFromDate->hide();
    cbTime->hide();
    // The balance row keeps its place while no account is chosen: the
    // fields under it stay where the user aims when it appears.
    for (QLabel* label : {laBalance, laDebitCredit}) {
        QSizePolicy policy = label->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        label->setSizePolicy(policy);
        // The labels have no text yet, so a full line of text is reserved for them by height as
        // well.
        label->setMinimumHeight(label->fontMetrics().height());
    }
    laBalance->hide();
    laDebitCredit->hide();

    connect(bbOk, &QPushButton::clicked, this, [this] { bbOkClick(); });
    connect(bbCancel, &QPushButton::clicked, this, [this] { close(); });
    connect(bbSelAccount, &QPushButton::clicked, this, [this] { bbSelAccountClick(); });
    // The activated signal fires for a choice by the user, not for changes made by code. ShowNew
    // can therefore clear and refill the lists without setting off these handlers, and code that
    // selects an item must call the handler itself.
    connect(cbType, qOverload<int>(&QComboBox::activated), this, [this] { cbTypeChange(); });
    connect(cbBank, qOverload<int>(&QComboBox::activated), this, [this] { cbBankChange(); });
    connect(cbAccount, qOverload<int>(&QComboBox::activated), this, [this] { cbAccountSelect(); });
    connect(cxOldDate, &QCheckBox::toggled, this, [this] { cxOldDateClick(); });
    // These are the fields from which Enter moves on. The casts give the list a single element
    // type. A field added to the chain needs an entry here as well as a branch in eventFilter.
    for (QWidget* w : {static_cast<QWidget*>(cbAccount), static_cast<QWidget*>(edAmount),
                       static_cast<QWidget*>(edDetails), static_cast<QWidget*>(cbBank),
                       static_cast<QWidget*>(cbBankName), static_cast<QWidget*>(edChequeNum),
                       static_cast<QWidget*>(cbBankAccountNo), static_cast<QWidget*>(cbTitle),
                       static_cast<QWidget*>(deChequeDate)})
        w->installEventFilter(this);
    // A key may also come to a combo box's line edit itself: it is the combo
    // box's.
    for (QComboBox* c : {cbAccount, cbBankName, cbBankAccountNo, cbTitle})
        c->lineEdit()->installEventFilter(this);
    // Enter in a field without a next one presses no button: the dialog has
    // no default button (its first, the account's "...", would be pressed).
    NoDefaultButton(this);
    OpenPickerByKey(cbAccount, bbSelAccount);
}

// ---- Preparing ----

bool TfmNewCashVoucher::ShowNew(TVoucherMethod AMethod, TVoucherType AVoucherType)
{
    // Both date pickers follow the calendar of the settings, or the Gregorian one while there are
    // no settings to ask.
    const TCalenderType calendar = fmConfig && fmConfig->IsHijri() ? ctHejriCalen : ctGregorianCalen;
    deFromDate->SetCalenderType(calendar);
    deChequeDate->SetCalenderType(calendar);
    deFromDate->SetDate(QDate::currentDate());

    // Method and VoucherType have to be set before showBankFields and FillChequeLists run, since
    // both work from these members rather than from parameters.
    Method = AMethod;
    gbCheque->setVisible(Method == vmCheque);
    VoucherType = AVoucherType;
    const bool payment = VoucherType == vtPayment;
    setWindowTitle(payment ? QStringLiteral("إدراج سند دفع") : QStringLiteral("إدراج سند قبض"));
    imCash->setVisible(!payment);
    imCheque->setVisible(payment);
    laAccountLabel->setText(payment ? QStringLiteral("صرفنا إلى") : QStringLiteral("استلمنا من"));

    if (Method == vmCheque) {
        QStringList banks;
        // One call fills the names and BankIDs together, and both combo boxes get the same names
        // in the same order. Sorting one of them would attach the voucher to another bank.
        dmData->FillBanksList(banks, BankIDs);
        cbBank->clear();
        cbBank->addItems(banks);
        cbReceivedOnBank->clear();
        cbReceivedOnBank->addItems(banks);
        // A single bank is selected at once, while with three banks the index is -1 and Validate
        // refuses until one is chosen. The receiving bank is left open even when there is just
        // one.
        cbBank->setCurrentIndex(banks.size() == 1 ? 0 : -1);
        cbReceivedOnBank->setCurrentIndex(-1);
        deChequeDate->SetDate(QDate::currentDate());
        showBankFields();
    }
    // The currency is blank while the user has no cash box; choosing a bank for a payment fills it
    // in later, in cbBankChange.
    laCurrency->setText(fmMain && PostingAccounts::CurrentCashBox() != -1 ? fmMain->CurrencyUnit : QString());

    // False means the user cannot post to a group, and the caller must not go on with the window;
    // cbTypeChange closes it in that case.
    if (!CheckEntryGroups(userID(), laGroupTitle, cbGroups, SingleGroup, Groups, GroupID))
        return false;
    FillChequeLists();
    // Showing or hiding the cheque box changes the height needed, so the window is fitted again at
    // each switch.
    adjustSize();
    return true;
}

void TfmNewCashVoucher::showBankFields()
{
    // On a receipt the cheque is drawn on somebody else's bank, typed as a name, and received in
    // one of the listed banks. On a payment it is drawn on a listed bank, so a single choice is
    // enough.
    const bool receipt = VoucherType == vtReceipt;
    cbBankName->setVisible(receipt);
    laReceivedIn->setVisible(receipt);
    cbReceivedOnBank->setVisible(receipt);
    cbBank->setVisible(!receipt);
}

void TfmNewCashVoucher::FillChequeLists()
{
    const bool receipt = VoucherType == vtReceipt;
    // For a payment the account number comes from the chosen bank's record, so it is not open to
    // typing.
    cbBankAccountNo->setEnabled(receipt);
    // Clearing a combo box wipes its edit text, and adding items to an empty one selects the
    // first. Saving the text and putting it back keeps what the user typed when the lists are
    // reloaded.
    auto refill = [](QComboBox* Combo, const QStringList& Items) {
        const QString text = Combo->currentText();
        Combo->clear();
        Combo->addItems(Items);
        Combo->setEditText(text);
    };
    QStringList titles;
    // This branch also serves cash vouchers and payments with no bank selected yet, because there
    // is no bank record to read from in those cases.
    if (receipt || Method != vmCheque || cbBank->currentIndex() < 0) {
        QStringList numbers, names;
        Cheque->GetRecentAccountNos(userID(), numbers);
        Cheque->GetRecentBankNames(userID(), names);
        Cheque->GetRecentTitles(userID(), ChequeDirectionValue(TChequeDirection::cdIncoming), titles);
        refill(cbBankAccountNo, numbers);
        refill(cbBankName, names);
    } else {
        // A bank selected by ShowNew fires no activated signal, so the handler is called here to
        // load its account number and next cheque number.
        cbBankChange();
        Cheque->GetRecentTitles(userID(), ChequeDirectionValue(TChequeDirection::cdOutgoing), titles);
    }
    refill(cbTitle, titles);
}

void TfmNewCashVoucher::cbTypeChange()
{
    // Index 1 is the cheque entry because of the order in which buildWindow adds the items.
    // Running ShowNew again keeps the typed account, amount and details, but sets the old date
    // back to today.
    Method = cbType->currentIndex() == 1 ? vmCheque : vmCash;
    if (!ShowNew(Method, VoucherType))
        close();
}

void TfmNewCashVoucher::cxOldDateClick()
{
    showOldDate(cxOldDate, deFromDate, cbTime);
}

void TfmNewCashVoucher::cbBankChange()
{
    // With nothing selected the index is -1, and the fields are left as they are.
    const int index = cbBank->currentIndex();
    if (index < 0 || index >= BankIDs.size())
        return;
    TBankInfo bank;
    if (!Cheque->GetBank(BankIDs.at(index), bank)) {
        TfmMain::ShowError(ModuleKey, QStringLiteral("خطأ أثناء قراءة معلومات البنك"), Cheque->GetLastError());
        return;
    }
    // The number is replaced at each choice of bank, so it cannot stay behind from the bank chosen
    // before.
    cbBankAccountNo->setEditText(bank.AccountNo);
    laCurrency->setText(fmMain ? fmMain->CurrencyUnit : QString());
    // For a bank not tied to cheque books, the user types the cheque number and any number already
    // there is left alone.
    if (!bank.BookManagement)
        return;
    // A result of -1 means the book has no number to give: the user is warned and the field keeps
    // its text. Otherwise, a result of 1201 is written as the cheque number and the cursor goes to
    // the amount.
    const int next = Cheque->GetNextBookChequeNo(bank.BankID);
    if (next == -1) {
        prompts().message(this, windowTitle(), TfmInsertCheque::NoBookNumberText, Prompts::Icon::Warning);
    } else {
        edChequeNum->setText(QString::number(next));
        edAmount->setFocus();
    }
}

// ---- The account ----

void TfmNewCashVoucher::cbAccountSelect()
{
    // The ID is taken from the caption's text, and -1 stands for no account.
    AccountID = AccountsOperation::AccountOfCaption(cbAccount->currentText());
    ShowBalance();
}

void TfmNewCashVoucher::cbAccountKeyUp()
{
    // A '[' marks a text that is already a full account caption. Enter on plain typed text tries
    // to resolve it and stays in the field, so the user can see the account and its balance; once
    // the caption holds a '[', the next Enter moves to the amount.
    if (cbAccount->currentText().contains(QLatin1Char('['))) {
        edAmount->setFocus();
        return;
    }
    if (fmMain)
        fmMain->ResolveAccountCombo(cbAccount);
    AccountID = AccountsOperation::AccountOfCaption(cbAccount->currentText());
    ShowBalance();
}

void TfmNewCashVoucher::bbSelAccountClick()
{
    if (!fmAccountsTree)
        return;
    fmAccountsTree->ShowTree(QStringLiteral("اختيار حساب عميل"), -1, true, true, 1, false);
    if (fmAccountsTree->exec() != QDialog::Accepted)
        return;
    // Setting the text from code does not fire activated, so AccountID and the balance have to be
    // updated by hand here.
    cbAccount->setEditText(fmAccountsTree->SelectedText);
    AccountID = AccountsOperation::AccountOfCaption(fmAccountsTree->SelectedText);
    edAmount->setFocus();
    ShowBalance();
}

void TfmNewCashVoucher::ShowBalance()
{
    // The commit comes before the balance is read, so this method must not be called in the middle
    // of writes that are meant to stand or fall together.
    dmData->Commit();
    laBalance->show();
    laDebitCredit->show();
    qint64 balance = 0;
    // No account and a failed read both end as zero, shown with a dash instead of an error.
    if (AccountID == -1 || !dmData->GetAccountNetUnits(AccountID, balance))
        balance = 0;
    const int decimals = PostingAmountDecimals();
    // The sign is shown as a word, not as a minus: a balance of -500 units appears as the amount
    // for 500 with دائن beside it, and +500 as the same amount with مدين.
    laBalance->setText(
        Money::FormatAmountUnits(balance < 0 ? Money::Negate(balance) : balance, decimals).trimmed());
    laDebitCredit->setText(balance > 0   ? QStringLiteral("مدين")
                           : balance < 0 ? QStringLiteral("دائن")
                                         : QStringLiteral("-"));
}

// ---- Enter key ----

bool TfmNewCashVoucher::eventFilter(QObject* Watched, QEvent* Event)
{
    // The line edit of a combo box stands for the combo box.
    if (auto* edit = qobject_cast<QLineEdit*>(Watched); edit && qobject_cast<QComboBox*>(edit->parentWidget()))
        Watched = edit->parentWidget();
    // Enter moves on as it is pressed, so that a key typed before it comes
    // up lands in the next field; it does not press the default button.
    if (!isEnterKeyPress(Event))
        return QDialog::eventFilter(Watched, Event);
    // An Enter key event that isEnterPress does not accept is swallowed here without moving the
    // cursor.
    if (!isEnterPress(Event))
        return true;
    // For a cheque receipt, Enter goes account, amount, details, bank name, cheque number, account
    // number, title, date, receiving bank. A payment goes from the bank list to the cheque number
    // and then straight to the date.
    const bool receipt = VoucherType == vtReceipt;
    if (Watched == cbAccount) {
        cbAccountKeyUp();
    } else if (Watched == edAmount) {
        // An amount that does not read as a number holds the cursor in the field.
        if (IsNumber(edAmount->text()))
            edDetails->setFocus();
    } else if (Watched == edDetails) {
        // For cash this is the last field, so Enter goes nowhere. For a cheque, empty details hold
        // the cursor, since Validate would refuse them anyway.
        if (Method == vmCheque && !edDetails->text().trimmed().isEmpty())
            (receipt ? static_cast<QWidget*>(cbBankName) : static_cast<QWidget*>(cbBank))->setFocus();
    } else if (Watched == cbBankName || Watched == cbBank) {
        edChequeNum->setFocus();
    } else if (Watched == edChequeNum) {
        // A disabled field cannot take the focus. The account number is disabled for payments, and
        // the title after it is passed over too.
        if (cbBankAccountNo->isEnabled())
            cbBankAccountNo->setFocus();
        else
            deChequeDate->setFocus();
    } else if (Watched == cbBankAccountNo) {
        cbTitle->setFocus();
    } else if (Watched == cbTitle) {
        deChequeDate->setFocus();
    } else if (Watched == deChequeDate) {
        // The date typed has been read by the picker's editor.
        if (receipt)
            cbReceivedOnBank->setFocus();
    }
    // Returning true consumes the key, so neither the field nor the dialog acts on it a second
    // time.
    return true;
}

// ---- Checks ----

void TfmNewCashVoucher::refuse(const QString& Text)
{
    prompts().message(this, windowTitle(), Text, Prompts::Icon::Warning);
}

bool TfmNewCashVoucher::Validate()
{
    // The account is read again from the text, because the caption can be edited after the last
    // selection without any handler having run.
    AccountID = AccountsOperation::AccountOfCaption(cbAccount->currentText());
    if (AccountID == -1) {
        refuse(WrongAccountText);
        return false;
    }
    if (edAmount->text().trimmed().isEmpty()) {
        refuse(NoAmountText);
        return false;
    }
    if (edDetails->text().trimmed().isEmpty()) {
        refuse(NoDetailsText);
        return false;
    }
    // The amount must be a number above zero, and the details must fit the
    // entry's lines behind their prefix.
    double amount = 0;
    // Arabic digits are converted before reading, so ١٢٥٠ is taken as 1250. insertVoucher repeats
    // the same conversion on the same text, and the two must stay alike.
    if (!TryStrToAmount(ArabicDigitsToLatin(edAmount->text()).trimmed(), amount)) {
        refuse(InvalidAmountText);
        return false;
    }
    // The refusals come as texts, an empty one meaning no objection; the first that is not empty
    // is shown and ends the check.
    for (const QString& refusal :
         {TVoucher::AmountRefusal(amount, edAmount->text()), TVoucher::DetailsRefusal(edDetails->text(), VoucherType, Method)}) {
        if (!refusal.isEmpty()) {
            refuse(refusal);
            return false;
        }
    }
    // A cash voucher posts to the user's own cash account, as the user's row
    // holds it now.
    if (Method == vmCash) {
        const QString noCashBox = PostingAccounts::Refusal({PostingAccounts::CashBox()});
        if (!noCashBox.isEmpty()) {
            refuse(noCashBox);
            return false;
        }
    }
    // A cash voucher has passed all its checks at this point; what follows concerns the cheque
    // fields.
    if (Method != vmCheque)
        return true;
    const bool receipt = VoucherType == vtReceipt;
    if (receipt && cbBankName->currentText().trimmed().isEmpty()) {
        refuse(NoBankNameText);
        return false;
    }
    if (!receipt && cbBank->currentIndex() < 0) {
        refuse(NoBankText);
        return false;
    }
    // This applies to payments too, although their field is disabled: a chosen bank whose record
    // has no account number is refused here.
    if (cbBankAccountNo->currentText().trimmed().isEmpty()) {
        refuse(NoAccountNoText);
        return false;
    }
    if (edChequeNum->text().trimmed().isEmpty()) {
        refuse(NoChequeNumText);
        return false;
    }
    if (receipt && cbReceivedOnBank->currentIndex() < 0) {
        refuse(NoReceivingBankText);
        return false;
    }
    // Zero stands for a number that could not be read, so one test refuses words, zero and
    // negative numbers alike: "12a" raises the exception, becomes 0 and is turned down.
    int chequeNum = 0;
    try {
        chequeNum = StrToInt(ArabicDigitsToLatin(edChequeNum->text()).trimmed());
    } catch (const EConvertError&) {
        chequeNum = 0;
    }
    if (chequeNum <= 0) {
        refuse(TfmInsertCheque::InvalidNumberText);
        return false;
    }
    QComboBox* bankList = receipt ? cbReceivedOnBank : cbBank;
    // On a receipt the ID is that of the receiving bank, while the name is the typed one of the
    // bank that issued the cheque. On a payment both belong to the same bank.
    const int bankID = BankIDs.value(bankList->currentIndex(), -1);
    const QString bankName = receipt ? cbBankName->currentText() : cbBank->currentText();
    bool exists = false;
    // A lookup that throws counts as a refusal, not as "no duplicate found", so a cheque that
    // could not be checked is not inserted.
    try {
        exists = Cheque->ChequeExists(receipt ? TChequeDirection::cdIncoming : TChequeDirection::cdOutgoing, bankID,
                                      bankName, cbBankAccountNo->currentText(), chequeNum);
    } catch (const std::exception& e) {
        TfmMain::ShowError(ModuleKey, QStringLiteral("خطأ أثناء إدراج السند"), ExceptionText(e));
        return false;
    }
    if (exists) {
        refuse(DuplicateText);
        return false;
    }
    return true;
}

// ---- Adding ----

void TfmNewCashVoucher::bbOkClick()
{
    // The disabled button doubles as the mark that an insertion is under way. Messages shown
    // meanwhile run their own event loop, and a second call arriving then ends here.
    if (!bbOk->isEnabled())
        return;
    // This has to precede disabling the button, because a refused date returns at once and must
    // leave OK usable.
    if (!AcceptTypedDates(this))
        return;
    bbOk->setEnabled(false);
    try {
        insertVoucher();
    } catch (...) {
        // After an exception the button is released so the user can try again, and the exception
        // is passed on to be reported further up.
        if (bbOk)
            bbOk->setEnabled(true);
        throw;
    }
}

void TfmNewCashVoucher::insertVoucher()
{
    // Each early return below has to call this, or OK would stay dead. The success path leaves the
    // button disabled on purpose, so the same voucher cannot be added again before the window
    // closes.
    const auto reenable = [this] { bbOk->setEnabled(true); };
    if (!HasRight(this, {&TSecurityClass::CanUseVoucher}) || !Validate()) {
        reenable();
        return;
    }
    const double amount = StrToAmount(ArabicDigitsToLatin(edAmount->text()).trimmed());
    const std::optional<QDateTime> oldDate = oldDateTime(cxOldDate, deFromDate, cbTime);
    // Unless an old date is given, the time is that of the server, so a wrong clock on the
    // workstation does not date the voucher.
    const QDateTime date = oldDate ? *oldDate : dmData->GetServerTime();
    // With a single group the ID comes from CheckEntryGroups instead of the list. Otherwise the
    // list index must match Groups; an index outside it yields a default group, not a crash.
    const int groupID = SingleGroup ? GroupID : Groups.value(cbGroups->currentIndex()).GroupID;

    TVoucher voucher(dmData->IBConnection1, dmData->SQLTransaction1);
    int voucherID = -1;
    if (Method == vmCash) {
        voucherID = voucher.InsertCashVoucher(edDetails->text(), AccountID, VoucherType, groupID, amount, date);
    } else {
        const bool receipt = VoucherType == vtReceipt;
        QComboBox* bankList = receipt ? cbReceivedOnBank : cbBank;
        const QString bankName = receipt ? cbBankName->currentText() : cbBank->currentText();
        // Bank ID and name are worked out exactly as in Validate. If one place changes, the other
        // must follow, or the duplicate check would look for a different cheque from the one
        // stored.
        const int bankID = BankIDs.value(bankList->currentIndex(), -1);
        // Two dates are passed: the voucher's own, then the one written on the cheque, which may
        // differ.
        voucherID = voucher.InsertChequeVoucher(
            cbTitle->currentText(), edDetails->text(), AccountID, VoucherType,
            StrToInt(ArabicDigitsToLatin(edChequeNum->text()).trimmed()), amount, date, deChequeDate->GetDate(),
            cbBankAccountNo->currentText(), bankName, groupID, bankID);
    }
    // On -1 the window stays open with its fields untouched, so the user can correct the entry and
    // press OK again.
    if (voucherID == -1) {
        TfmMain::ShowError(ModuleKey, QStringLiteral("خطأ أثناء إدراج السند"), voucher.GetLastError());
        reenable();
        return;
    }
    if (Method == vmCheque)
        prompts().message(this, QStringLiteral("شيك"), ChequeNoticeText, Prompts::Icon::Information);
    // Listeners hear of the new voucher before its report is shown and while this window still
    // exists.
    emit voucherInserted(voucherID);
    TfmVoucherReport report;
    report.ShowVoucher(voucherID);
    close();
}
