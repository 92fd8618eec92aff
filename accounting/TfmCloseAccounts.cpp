/*
 * Empties chosen accounts at a closing date with one posted entry and, in Mode 1, fills them again
 * at a transfer date with a second. Setup must return true before the window is shown, since it
 * sets the mode, the group state and the server-based dates. The user then fills lbAccounts and
 * ClosingAccountID, and bbCloseClick starts the operation of the mode. Both operations read the
 * balances once through readBalances and hand them to PostClosingEntry, which takes opposite sides
 * for closing and opening. On success finish logs, commits and closes the window; a refusal leaves
 * it open with the choices still in it.
 */
#include "TfmCloseAccounts.h"
#include "RightCheck.h"
#include "TSecurityClass.h"

#include "CheckEntryGroups.h"
#include "Hijri.h"
#include "TfmConfig.h"
#include "Formatting.h"
#include "Money.h"
#include "PostingOptions.h"
#include "PlainLabel.h"
#include "Prompts.h"
#include "TAccount.h"
#include "THejriDatePicker.h"
#include "TLogClass.h"
#include "TdmData.h"
#include "TfmAccountsTree.h"
#include "TfmMain.h"
#include "TfmTransactions.h"
#include "PickerKey.h"

#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QString ModuleKey = QStringLiteral("accounting");
const QString NoClosingAccount = QStringLiteral("لابد من إختيار حساب اﻹغلاق");
const QString ClosingFailed = QStringLiteral("لم تتم عملية اﻹغلاق");
const QString TransferFailed = QStringLiteral("لم تتم عملية الترحيل");
const QString ClosingDone = QStringLiteral("تم إدراج قيد اﻹغلاق بنجاح، يمكن مراجعته في القيود");
const QString TransferDone = QStringLiteral("تم إدراج قيدي الترحيل بنجاح، يمكن مراجعتهما في القيود");
const QString ChosenBefore = QStringLiteral("سبق إختيار: ");
// These three titles serve twice in PostClosingEntry: as the stored title of the entry and as the
// end of the error heading, so a change here alters both.
const QString ClosingTitle = QStringLiteral("إغلاق حسابات");
const QString TransferCloseTitle = QStringLiteral("ترحيل حسابات-إغلاق");
const QString TransferOpenTitle = QStringLiteral("ترحيل حسابات-فتح");
const QString ClosedWithBalance =
    QStringLiteral("الحسابات المغلقة التالية تحمل رصيداً حتى تاريخ اﻹغلاق، ولا تُسجَّل على حساب مغلق حركات:");

// Closing and carry-forward entries.
constexpr int ClosingEntryType = 3;

} // namespace

TfmCloseAccounts::TfmCloseAccounts(QWidget* parent)
    : QWidget(parent)
{
    // close() frees the window, so code that runs after it may use only locals; finish copies
    // Module for this reason.
    setAttribute(Qt::WA_DeleteOnClose);
    buildWindow();
    // The local clock gives only a first value; Setup sets both dates again from the database
    // server's clock.
    SetDefaultDates(QDate::currentDate());
}

void TfmCloseAccounts::SetDefaultDates(const QDate& Today)
{
    // The year that ends before Today's year, in the calendar of the
    // settings: its last day is the closing date, the next day (the first
    // of Today's year) the transfer date.
    const bool hijri = fmConfig && fmConfig->IsHijri();
    // Without fmConfig the calendar is Gregorian, for the pickers as well as for the year worked
    // out below.
    for (THejriDatePicker* picker : {deCloseDate, deTransToDate})
        picker->SetCalenderType(hijri ? ctHejriCalen : ctGregorianCalen);
    // In the Gregorian case a Today in May gives 1 January of the same year as the transfer date
    // and 31 December of the year before as the closing date.
    QDate newYear(Today.year(), 1, 1);
    if (hijri) {
        quint16 year = 0, month = 0, day = 0;
        ToHijri(Today, year, month, day);
        // The Hijri year of Today is taken back to its first day as a Gregorian QDate, so the
        // addDays(-1) below finds the last day of the year before, whether that year's last month
        // has 29 or 30 days.
        newYear = FromHijri(year, 1, 1);
    }
    deCloseDate->SetDate(newYear.addDays(-1));
    deTransToDate->SetDate(newYear);
}

TfmCloseAccounts::~TfmCloseAccounts() = default;

void TfmCloseAccounts::buildWindow()
{
    setWindowTitle(ClosingTitle);
    setLayoutDirection(Qt::RightToLeft);

    laGroupTitle = plainLabel(QStringLiteral("المجموعة"), this);
    cbGroups = new QComboBox(this);
    Label1 = plainLabel(QStringLiteral("الأفرع أو الحسابات للإغلاق"), this);
    lbAccounts = new QListWidget(this);
    lbAccounts->setLayoutDirection(Qt::RightToLeft);
    bbInsert = new QPushButton(QStringLiteral("إضافة"), this);
    bbInsert->setAutoDefault(false);
    bbInsert1 = new QPushButton(QStringLiteral("حذف"), this);
    bbInsert1->setAutoDefault(false);
    laMiddleAccount = plainLabel(QStringLiteral("حساب اﻹغلاق"), this);
    stClosingAccount = plainLabel(QString(), this);
    stClosingAccount->setFrameShape(QFrame::StyledPanel);
    stClosingAccount->setMinimumWidth(220);
    bbSelectClosing = new QPushButton(QStringLiteral("إختيار"), this);
    bbSelectClosing->setAutoDefault(false);
    laClosingDate = plainLabel(QStringLiteral("إغلاق القيود قبل أو مساوية للتاريخ"), this);
    deCloseDate = new THejriDatePicker(this);
    laTransTo = plainLabel(QStringLiteral("ترحيل اﻷرصدة إلى يوم"), this);
    deTransToDate = new THejriDatePicker(this);
    laClosingDate->setBuddy(deCloseDate);
    laTransTo->setBuddy(deTransToDate);
    bbClose = new QPushButton(QStringLiteral("تطبيق الإجراء"), this);
    bbClose->setDefault(true);
    bbCancel = new QPushButton(QStringLiteral("إلغاء"), this);
    bbCancel->setAutoDefault(false);

    auto* grid = new QGridLayout;
    int row = 0;
    // row moves on in the call that places the last widget of a grid row. A new row has to keep
    // this pattern, or its widgets land on top of the next ones.
    grid->addWidget(laGroupTitle, row, 0);
    grid->addWidget(cbGroups, row++, 1);
    grid->addWidget(Label1, row++, 0, 1, 2);
    auto* listButtons = new QVBoxLayout;
    listButtons->addWidget(bbInsert);
    listButtons->addWidget(bbInsert1);
    listButtons->addStretch(1);
    grid->addWidget(lbAccounts, row, 1);
    grid->addLayout(listButtons, row++, 0);
    auto* closing = new QHBoxLayout;
    closing->addWidget(stClosingAccount, 1);
    closing->addWidget(bbSelectClosing);
    grid->addWidget(laMiddleAccount, row, 0);
    grid->addLayout(closing, row++, 1);
    grid->addWidget(laClosingDate, row, 0);
    grid->addWidget(deCloseDate, row++, 1);
    grid->addWidget(laTransTo, row, 0);
    grid->addWidget(deTransToDate, row++, 1);
    grid->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bbClose);
    buttons->addWidget(bbCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    connect(bbSelectClosing, &QPushButton::clicked, this, &TfmCloseAccounts::bbSelectClosingClick);
    connect(bbInsert, &QPushButton::clicked, this, &TfmCloseAccounts::bbInsertClick);
    // The closing account shows in a label: its picker opens from its own
    // button by the key too.
    OpenPickerByKey(bbSelectClosing, bbSelectClosing);
    OpenPickerByKey(lbAccounts, bbInsert);
    connect(bbInsert1, &QPushButton::clicked, this, &TfmCloseAccounts::bbInsert1Click);
    connect(bbClose, &QPushButton::clicked, this, &TfmCloseAccounts::bbCloseClick);
    connect(bbCancel, &QPushButton::clicked, this, &QWidget::close);

    resize(560, 440);
}

bool TfmCloseAccounts::Setup(QWidget* Module, int Mode)
{
    this->Module = Module;
    // Gets the group state that PostClosingEntry reads later: GroupID when SingleGroup is set,
    // otherwise the entry of Groups at the current index of cbGroups. The combo box and Groups
    // must therefore keep the same order.
    if (!CheckEntryGroups(fmMain->UserID, laGroupTitle, cbGroups, SingleGroup, Groups, GroupID))
        return false;
    this->Mode = Mode;
    if (Mode == 1) {
        setWindowTitle(QStringLiteral("ترحيل حسابات"));
        laMiddleAccount->setText(QStringLiteral("حساب وسيط للترحيل"));
        laClosingDate->setText(QStringLiteral("تاريخ قيد اﻹغلاق"));
    } else {
        setWindowTitle(ClosingTitle);
        laMiddleAccount->setText(QStringLiteral("حساب اﻹغلاق"));
        laClosingDate->setText(QStringLiteral("إغلاق القيود قبل أو مساوية للتاريخ"));
    }
    // Only TransferAccounts posts at the transfer date; in the other mode the picker keeps its
    // default and stays hidden.
    laTransTo->setVisible(Mode == 1);
    deTransToDate->setVisible(Mode == 1);
    // The dates of record are the database server's.
    SetDefaultDates(dmData->GetServerTime().date());
    return true;
}

// ---- Choosing ----

void TfmCloseAccounts::bbSelectClosingClick()
{
    if (fmAccountsTree == nullptr)
        return;
    fmAccountsTree->ShowTree(QStringLiteral("اختيار حساب الإغلاق"), -1, true, true, 1, false);
    if (fmAccountsTree->exec() != QDialog::Accepted)
        return;
    // The ID is what gets posted and the text is only shown, so both are taken together from the
    // same accepted choice. Until then ClosingAccountID stays 0, which bbCloseClick refuses.
    ClosingAccountID = fmAccountsTree->SelectedAccountID;
    stClosingAccount->setText(fmAccountsTree->SelectedText);
}

void TfmCloseAccounts::bbInsertClick()
{
    if (fmAccountsTree == nullptr)
        return;
    fmAccountsTree->ShowTree(QStringLiteral("اختيار حساب أو فرع لإغلاقه"), -1, true, true, -1, false);
    if (fmAccountsTree->exec() != QDialog::Accepted)
        return;
    const QString caption = fmAccountsTree->SelectedText;
    // Compares whole captions, so it catches only the same row chosen twice. An account that also
    // lies below a listed branch passes here and is caught when readBalances expands the list.
    if (!lbAccounts->findItems(caption, Qt::MatchExactly | Qt::MatchCaseSensitive).isEmpty()) {
        prompts().message(this, windowTitle(), ChosenBefore + caption);
        return;
    }
    lbAccounts->addItem(caption);
}

void TfmCloseAccounts::bbInsert1Click()
{
    // takeItem hands the item over to the caller, hence the delete. With no current row the index
    // is -1, takeItem gives null and the delete does nothing.
    delete lbAccounts->takeItem(lbAccounts->currentRow());
}

// ---- Posting ----

QString TfmCloseAccounts::ConfirmationText() const
{
    // Lists the rows as they were chosen: a branch appears as one line, not as the accounts below
    // it.
    QStringList accounts;
    for (int i = 0; i < lbAccounts->count(); ++i)
        accounts << lbAccounts->item(i)->text();
    const QString closeDate = FormatDate(deCloseDate->GetDate());
    QString text;
    if (Mode == 1) {
        // One arg call fills all the places in a single pass, so a percent sign followed by a
        // digit in an account name is not taken for a place. Chained arg calls would lose this.
        text = QStringLiteral("سيتم ترحيل أرصدة الحسابات التالية كما هي في نهاية يوم %1 إلى يوم %2 عبر الحساب الوسيط %3:")
                   .arg(closeDate, FormatDate(deTransToDate->GetDate()), stClosingAccount->text());
    } else {
        text = QStringLiteral("سيتم إغلاق أرصدة الحسابات التالية حتى نهاية يوم %1 في الحساب %2:")
                   .arg(closeDate, stClosingAccount->text());
    }
    return text + QLatin1Char('\n') + accounts.join(QLatin1Char('\n')) + QStringLiteral("\nهل تريد المتابعة؟");
}

QDateTime TfmCloseAccounts::CutoffTime() const
{
    // The last millisecond takes in the whole closing day. Entries posted here are dated at 00:00
    // by entryDate, so a closing entry lies before the cutoff of its own day.
    return QDateTime(deCloseDate->GetDate().date(), QTime(23, 59, 59, 999));
}

QDateTime TfmCloseAccounts::entryDate(const THejriDatePicker* Picker) const
{
    return QDateTime(Picker->GetDate().date(), QTime(0, 0));
}

qint64 TfmCloseAccounts::SumUnits(const AccountsOperation::TAccountsArray& Balances)
{
    // Signed units are netted: 15000 and -5000 give 10000. Whole numbers keep the sum exact, where
    // adding doubles could drift by a fraction.
    qint64 total = 0;
    for (const AccountsOperation::TAccount& a : Balances) {
        if (a.HasBalance)
            Money::Add(total, a.Units);
    }
    return total;
}

bool TfmCloseAccounts::PostClosingEntry(const QString& Title, const AccountsOperation::TAccountsArray& Balances,
                                        bool IsClosing, int& EntryID, const QDateTime& EntryDate)
{
    // Read once, so that the total and every line are converted with the same number of decimals.
    const int decimals = PostingAmountDecimals();
    qint64 totalUnits = 0;
    try {
        // Summed before an entry number is taken, so an overflow ends the posting with nothing
        // written.
        totalUnits = SumUnits(Balances);
    } catch (const Money::Overflow&) {
        TfmMain::ShowError(ModuleKey, QStringLiteral("خطأ أثناء عملية ") + Title, Money::OverflowText());
        return false;
    }
    const double total = Money::UnitsToAmount(totalUnits, decimals);
    // The index is checked against Groups before use; -1 stands for no chosen group.
    const int groupID = SingleGroup ? GroupID
                                    : (cbGroups->currentIndex() >= 0 && cbGroups->currentIndex() < Groups.size()
                                           ? Groups.at(cbGroups->currentIndex()).GroupID
                                           : -1);
    // Shows dmData->LastError, so it has to be called directly after the call that failed, before
    // another database call can replace the text.
    auto fail = [&Title] {
        TfmMain::ShowError(ModuleKey, QStringLiteral("خطأ أثناء عملية ") + Title, dmData->LastError);
        return false;
    };

    // Every closed account that would take a line, named at once; the
    // posting itself refuses each such line as well.
    QStringList closed;
    // Accounts without a balance get no line, so a closed one among them does not stop the entry.
    for (const AccountsOperation::TAccount& a : Balances) {
        if (a.HasBalance && a.Closed)
            closed << a.AccountName;
    }
    if (!closed.isEmpty()) {
        TfmMain::ShowError(ModuleKey, QStringLiteral("خطأ أثناء عملية ") + Title,
                           ClosedWithBalance + QLatin1Char('\n') + closed.join(QLatin1Char('\n')));
        return false;
    }
    // A closing entry works over the whole ledger the operation chose.
    const TdmData::WholeLedgerPosting wholeLedger(*dmData);
    // wholeLedger is a local and lasts until this method returns, so every write below happens
    // while it exists. The new number goes back through EntryID, which TransferAccounts needs to
    // delete a closing entry.
    EntryID = dmData->GetNewEntryID();
    if (EntryID == -1)
        return fail();
    // The lines first, as every posting writes them: a balance no line can
    // carry is refused with its account named. A failed line rolls the
    // whole entry back: stop there.
    for (const AccountsOperation::TAccount& a : Balances) {
        if (!a.HasBalance)
            continue;
        const double balance = Money::UnitsToAmount(a.Units, decimals);
        const double amount = std::fabs(balance);
        // A closing line takes the side opposite to the balance, an opening line the same side.
        // With balances of 150 and -50, closing credits 150 and debits 50, while opening debits
        // 150 and credits 50.
        const bool credit = IsClosing ? balance > 0 : balance < 0;
        const QString details = (IsClosing ? QStringLiteral("إغلاق ") : QStringLiteral("ترحيل ")) + a.AccountName;
        if (!dmData->AddTrans(a.AccountID, EntryID, ClosingEntryType, details, credit ? amount : 0,
                              credit ? 0 : amount, EntryDate))
            return fail();
    }
    const QString name = fmMain->Accounts->GetAccountName(ClosingAccountID);
    const double amount = std::fabs(total);
    bool credit;
    QString details;
    if (IsClosing) {
        // The closing account balances the entry. In the example above the total is 100: closing
        // debits it 100, so both sides reach 150, and opening credits it 100. Changing the sign
        // rule here without the one in the loop would unbalance the entry.
        credit = !(total > 0);
        details = QStringLiteral("إغلاق في الحساب:  ") + name;
    } else {
        credit = total > 0;
        details = (total > 0 ? QStringLiteral("ترحيل :  ") : QStringLiteral("ترحيل:  ")) + name;
    }
    if (!dmData->AddTrans(ClosingAccountID, EntryID, ClosingEntryType, details, credit ? amount : 0,
                          credit ? 0 : amount, EntryDate))
        return fail();
    if (!dmData->AddTransTitle(EntryID, groupID, Title, ClosingEntryType, 0, amount, EntryDate, QString()))
        return fail();
    // Comes last because the entry is complete only now, with its account lines, the closing
    // account's line and its title.
    if (!dmData->CheckEntry(EntryID, true))
        return fail();
    return true;
}

// Works in two steps: the chosen rows become AccountIDs, then the balances of those accounts are
// read up to CutoffTime. When the first step fails, Balances is left untouched.
bool TfmCloseAccounts::readBalances(AccountsOperation::TAccountsArray& Balances)
{
    // A branch stands for every account below it; an account met twice
    // stops here with the routine's own message.
    if (!AccountsOperation::ExpandAccountList(lbAccounts, AccountIDs))
        return false;
    return AccountsOperation::GetLeafBalances(AccountIDs, Balances, CutoffTime());
}

void TfmCloseAccounts::finish(const QString& Message)
{
    if (fmMain->Log != nullptr)
        fmMain->Log->AddLog(QStringLiteral("Closing"),
                            FormatDateText(QStringLiteral("yyyy-mm-dd"), deCloseDate->GetDate()),
                            fmMain->UserInfo.UserID);
    dmData->Commit();
    // The journal shows the new entries, as after any posting.
    if (fmTransactions != nullptr)
        fmTransactions->bbLastClick();
    // Shown before close(), because the message uses this window as its parent and takes its
    // title.
    prompts().message(this, windowTitle(), Message);
    // A local copy outlives the window. As a QPointer it turns null if the module window has been
    // destroyed meanwhile, and then nothing is shown.
    QPointer<QWidget> module = Module;
    close();
    if (module)
        module->show();
}

bool TfmCloseAccounts::CloseAccounts()
{
    AccountsOperation::TAccountsArray balances;
    int entryID = -1;
    // A failed read skips the posting. The general message follows the specific one already shown
    // by the step that failed.
    if (!readBalances(balances) || !PostClosingEntry(ClosingTitle, balances, true, entryID, entryDate(deCloseDate))) {
        prompts().message(this, windowTitle(), ClosingFailed);
        return false;
    }
    finish(ClosingDone);
    return true;
}

bool TfmCloseAccounts::TransferAccounts()
{
    AccountsOperation::TAccountsArray balances;
    int closingID = -1;
    int openingID = -1;
    bool posted = false;
    if (readBalances(balances)
        && PostClosingEntry(TransferCloseTitle, balances, true, closingID, entryDate(deCloseDate))) {
        // Uses the balances read before the closing entry was posted. Reading them again would
        // find the accounts already emptied, and the opening entry would have nothing to carry
        // over.
        posted = PostClosingEntry(TransferOpenTitle, balances, false, openingID, entryDate(deTransToDate));
        // Reached only when the closing entry was posted, since the condition above stops at the
        // first failure; closingID is therefore a real entry here.
        if (!posted) {
            // A failed transfer leaves neither entry.
            if (dmData->DeleteEntry(closingID))
                dmData->Commit();
            else
                TfmMain::ShowError(ModuleKey, QStringLiteral("خطأ أثناء عملية ") + TransferCloseTitle,
                                   dmData->LastError);
        }
    }
    if (!posted) {
        prompts().message(this, windowTitle(), TransferFailed);
        return false;
    }
    finish(TransferDone);
    return true;
}

void TfmCloseAccounts::bbCloseClick()
{
    if (!HasRight(this, {&TSecurityClass::CanEditAccounts}))
        return;
    // Dates still being typed must be accepted before ConfirmationText, CutoffTime and entryDate
    // read the pickers.
    if (!AcceptTypedDates(this))
        return;
    if (ClosingAccountID == 0) {
        prompts().message(this, windowTitle(), NoClosingAccount);
        return;
    }
    // An empty list has nothing to confirm, so the question is skipped and the operation itself
    // deals with the list.
    if (lbAccounts->count() > 0 && !prompts().question(this, windowTitle(), ConfirmationText()))
        return;
    // The results are not needed, because each operation shows its own outcome. Nothing may follow
    // that uses the window, as finish has closed it on success.
    if (Mode == 1)
        TransferAccounts();
    else
        CloseAccounts();
}
