/*
 * Runs the dialog for a journal entry typed as one grid, where each row carries a debit, a credit,
 * an account and details. Setup resets the window and must come before LoadEntry, which reads
 * FNewFromOld to decide between changing the entry and copying it. Enter moves through the cells
 * of a row while UpdateTotals keeps the sums and the account pick list in step with the current
 * row. Posting goes through Validate, which also leaves the resolved accounts in FAccounts for the
 * posting loop. Drafts take a separate path: draftLines writes the title and the rows, and
 * applyDraft reads them back in the same order.
 */
#include "TfmVerticalEntry.h"
#include "AmountWidth.h"
#include "RightCheck.h"
#include "TSecurityClass.h"

#include "ColumnLengths.h"
#include "AccountsOperation.h"
#include "EntryDrafts.h"
#include "EntryDateFields.h"
#include "EntryEditing.h"
#include "EntryGrid.h"
#include "GridEditorParts.h"
#include "EntryPosting.h"
#include "FbQuery.h"
#include "Formatting.h"
#include "Money.h"
#include "NumberText.h"
#include "PostingOptions.h"
#include "TAccount.h"
#include "THejriDatePicker.h"
#include "TTrans.h"
#include "TdmData.h"
#include "TfmMain.h"
#include "TfmSelectEditor.h"
#include "PickerKey.h"

#include <QCheckBox>
#include <QCloseEvent>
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

#include <exception>

TfmVerticalEntry* fmVerticalEntry = nullptr;

using EntryEditing::PlainButton;
using EntryEditing::ShowMessage;

namespace {

const QString DraftExtension = QStringLiteral(".vlt");

// The numbers are also the order in which Enter moves: sgEntryKeyUp goes to col + 1 from debit and
// from credit, so credit must follow debit and the account must follow credit. They must match the
// headings given to the grid in buildWindow, and other methods use a plain 0 for the debit column.
constexpr int DebitCol = 0;
constexpr int CreditCol = 1;
constexpr int AccountCol = 2;
constexpr int DetailsCol = 3;

// Only an empty text or exactly "0" counts, after trimming; "0.00" is taken as an amount.
bool blankOrZero(const QString& Text)
{
    const QString t = Text.trimmed();
    return t.isEmpty() || t == QLatin1String("0");
}

} // namespace

TfmVerticalEntry::TfmVerticalEntry(QWidget* parent)
    : EntryEditorDialog(parent)
{
    buildWindow();
}

TfmVerticalEntry::~TfmVerticalEntry()
{
    // Windows are deleted late, so the global may already point to a newer one; it is cleared only
    // if it still means this window.
    if (fmVerticalEntry == this)
        fmVerticalEntry = nullptr;
}

void TfmVerticalEntry::buildWindow()
{
    setObjectName(QStringLiteral("fmVerticalEntry"));
    setWindowTitle(QStringLiteral("قيد عمودي"));
    setLayoutDirection(Qt::RightToLeft);
    resize(1000, 640);

    auto* outer = new QVBoxLayout(this);
    laTitle = EntryEditing::HeaderLabel(QStringLiteral(" إدراج قيد عمودي- عام"), this);
    outer->addWidget(laTitle);

    outer->addLayout(EntryEditing::TitleRows(this, laDetails, edDetails, laGroupTitle, cbGroups, laManualID, edManualID));

    // The branches of the two sides.
    auto* branches = new QGridLayout();
    // Builds one side's row and stores the controls in the members passed by reference. The
    // caption and the browse button start hidden because the "all accounts" box starts ticked.
    auto side = [this, branches](int Row, const QString& Title, const QString& AllText, QCheckBox*& All,
                                 QLineEdit*& Caption, QPushButton*& Browse) {
        All = new QCheckBox(AllText, this);
        All->setChecked(true);
        Caption = new QLineEdit(this);
        Caption->setReadOnly(true);
        Caption->hide();
        Browse = PlainButton(QStringLiteral("..."), this);
        Browse->setFixedWidth(32);
        Browse->hide();
        branches->addWidget(new QLabel(Title, this), Row, 0);
        branches->addWidget(All, Row, 1);
        branches->addWidget(Caption, Row, 2);
        branches->addWidget(Browse, Row, 3);
    };
    side(0, QStringLiteral("المدين"), QStringLiteral(" كل الحسابات"), cxAllDebit, edDebitAccounts, bbBrowseDebitAccount);
    side(1, QStringLiteral("الدائن"), QStringLiteral(" كل الحسابات"), cxAllCredit, edCreditAccounts,
         bbBrowseCreditAccount);
    branches->setColumnStretch(2, 1);
    outer->addLayout(branches);

    auto* middle = new QHBoxLayout();
    sgEntry = new EntryGrid({QStringLiteral("مدين"), QStringLiteral("دائن"), QStringLiteral("الحساب"),
                             QStringLiteral("التفاصيل")},
                            this);
    sgEntry->setPickListColumn(AccountCol);
    sgEntry->setColumnMaxLength(DetailsCol, ColumnLengths::LineDetails);
    sgEntry->setAmountColumn(DebitCol);
    sgEntry->setAmountColumn(CreditCol);
    sgEntry->setColumnWidth(AccountCol, 260);
    middle->addWidget(sgEntry, 1);
    middle->addLayout(EntryEditing::RowButtons(this, bbNewRow, bbDeleteDebit, bbSelDebitAccount));
    outer->addLayout(middle, 1);

    auto* totals = new QHBoxLayout();
    edDebitTotal = new QLineEdit(QStringLiteral("0"), this);
    edCreditTotal = new QLineEdit(QStringLiteral("0"), this);
    for (QLineEdit* e : {edDebitTotal, edCreditTotal}) {
        e->setReadOnly(true);
        AmountField(e);
    }
    laCurrency = new QLabel(this);
    laCurrency->setTextFormat(Qt::PlainText);
    totals->addWidget(new QLabel(QStringLiteral("المجموع"), this));
    totals->addWidget(edDebitTotal);
    totals->addWidget(edCreditTotal);
    totals->addWidget(laCurrency);
    totals->addStretch(1);
    outer->addLayout(totals);

    auto* options = new QGridLayout();
    EntryEditing::DocumentControls(this, cxDocument, bbSelDocument, laDocument, laDocumentTitle, edDocumentTitle);
    auto* dateRow = EntryEditing::BackDateControls(this, cxOldDate, deFromDate, cbTime);
    auto* documentRow = new QHBoxLayout();
    documentRow->addWidget(bbSelDocument);
    documentRow->addWidget(laDocument, 1);
    documentRow->addWidget(laDocumentTitle);
    documentRow->addWidget(edDocumentTitle, 1);
    options->addWidget(cxDocument, 0, 0);
    options->addLayout(documentRow, 0, 1);
    options->addWidget(cxOldDate, 1, 0);
    options->addLayout(dateRow, 1, 1);
    options->setColumnStretch(1, 1);
    outer->addLayout(options);

    outer->addLayout(EntryEditing::CommandButtons(this, bbInsertEntry, bbSave, bbLoad, bbCancel));

    // The pairs copy the pointers as they are at this point, so the table must stand after the
    // creation of every control it lists.
    const std::pair<QObject*, const char*> names[] = {
        {laTitle, "laTitle"}, {edDetails, "edDetails"}, {laGroupTitle, "laGroupTitle"}, {cbGroups, "cbGroups"},
        {laManualID, "laManualID"}, {edManualID, "edManualID"}, {sgEntry, "sgEntry"}, {edDebitTotal, "edDebitTotal"},
        {edCreditTotal, "edCreditTotal"}, {laCurrency, "laCurrency"}, {cxAllDebit, "cxAllDebit"},
        {edDebitAccounts, "edDebitAccounts"}, {bbBrowseDebitAccount, "bbBrowseDebitAccount"},
        {cxAllCredit, "cxAllCredit"}, {edCreditAccounts, "edCreditAccounts"},
        {bbBrowseCreditAccount, "bbBrowseCreditAccount"}, {bbNewRow, "bbNewRow"}, {bbDeleteDebit, "bbDeleteDebit"},
        {bbSelDebitAccount, "bbSelDebitAccount"}, {cxDocument, "cxDocument"}, {bbSelDocument, "bbSelDocument"},
        {laDocument, "laDocument"}, {laDocumentTitle, "laDocumentTitle"}, {edDocumentTitle, "edDocumentTitle"},
        {cxOldDate, "cxOldDate"}, {deFromDate, "deFromDate"}, {cbTime, "cbTime"}, {bbInsertEntry, "bbInsertEntry"},
        {bbSave, "bbSave"}, {bbLoad, "bbLoad"}, {bbCancel, "bbCancel"},
    };
    for (const auto& [o, name] : names)
        o->setObjectName(QLatin1String(name));

    edDetails->installEventFilter(this);
    sgEntry->installEventFilter(this);

    GridEditorParts::ConnectCommands(this);
    connect(bbNewRow, &QPushButton::clicked, this, [this] { bbNewRowClick(); });
    connect(bbDeleteDebit, &QPushButton::clicked, this, [this] { bbDeleteDebitClick(); });
    connect(bbSelDebitAccount, &QPushButton::clicked, this, [this] { bbSelDebitAccountClick(); });
    connect(bbSelDocument, &QPushButton::clicked, this, [this] { bbSelDocumentClick(); });
    OpenPickerByKey(sgEntry, bbSelDebitAccount);
    OpenPickerByKey(edDebitAccounts, bbBrowseDebitAccount);
    OpenPickerByKey(edCreditAccounts, bbBrowseCreditAccount);
    OpenPickerByKey(edDocumentTitle, bbSelDocument);
    // These boxes use toggled, which also fires when code changes them, unless their signals are
    // blocked.
    connect(cxAllDebit, &QCheckBox::toggled, this, [this] { cxAllDebitChange(); });
    connect(cxAllCredit, &QCheckBox::toggled, this, [this] { cxAllCreditChange(); });
    connect(cxDocument, &QCheckBox::toggled, this, [this] { cxDocumentChange(); });
    // clicked fires for the user's clicks but not for setChecked, so code that sets this box must
    // call cxOldDateClick itself, as Setup and LoadEntry do.
    connect(cxOldDate, &QCheckBox::clicked, this, [this] { cxOldDateClick(); });
    connect(sgEntry, &EntryGrid::enterPressed, this, [this] { sgEntryKeyUp(); });
    // No signal has fired yet, so the handlers are called once to bring the date and document
    // controls in line with their boxes.
    cxOldDateClick();
    cxDocumentChange();
}

// ---- Showing and closing ----

void TfmVerticalEntry::Setup(bool NewFromOld, int CreditRootID, int DebitRootID)
{
    // Clears what an earlier entry left behind. FModify false, FEntryID -1 and FNum 0 together
    // mean a new entry; LoadEntry changes them afterwards, so calling Setup after it would turn a
    // modification into a new posting.
    FNewFromOld = NewFromOld;
    resetDate(cxOldDate, deFromDate);
    cxOldDateClick();
    FModify = false;
    FEntryID = -1;
    FNum = 0;
    checkGroups(laGroupTitle, cbGroups);
    AccountsOperation::ClearDocumentInput(FDocumentFileName, laDocument, edDocumentTitle, cxDocument,
                                          [this] { cxDocumentChange(); });
    setupManualID(laManualID, edManualID);
    laCurrency->setText(fmMain ? fmMain->CurrencyUnit : QString());
    // A root of -1 stands for all accounts. With signals blocked the toggled handlers do not run,
    // so the browse buttons stay as they are and the next loop sets only the captions. Example:
    // CreditRootID -1 and DebitRootID 57 tick the credit box, untick the debit box and show the
    // title of account 57 on the debit side.
    for (auto [box, root] : {std::pair{cxAllCredit, CreditRootID}, std::pair{cxAllDebit, DebitRootID}}) {
        const bool blocked = box->blockSignals(true);
        box->setChecked(root == -1);
        box->blockSignals(blocked);
    }
    FCreditBranch = CreditRootID;
    FDebitBranch = DebitRootID;
    TAccount* accounts = fmMain ? fmMain->Accounts : nullptr;
    for (auto [root, box, caption] : {std::tuple{DebitRootID, cxAllDebit, edDebitAccounts},
                                      std::tuple{CreditRootID, cxAllCredit, edCreditAccounts}}) {
        caption->setVisible(!box->isChecked());
        caption->setText(root != -1 && accounts ? accounts->GetAccountTitle(root) : QString());
    }
}

// Reached from done as well as from closeEvent, at times both for one closing; repeated
// deleteLater calls still delete the object once. The window must have been created with new, and
// callers must not keep a pointer to it after closing.
void TfmVerticalEntry::FormClose()
{
    // The window frees itself once it is closed.
    deleteLater();
}

void TfmVerticalEntry::refusedToShow()
{
    FormClose();
}

void TfmVerticalEntry::done(int Result)
{
    // The base class sets the result and hides the dialog first; the deletion itself waits for the
    // event loop, so the handler that closed the window can still finish.
    QDialog::done(Result);
    FormClose();
}

void TfmVerticalEntry::closeEvent(QCloseEvent* event)
{
    FormClose();
    QDialog::closeEvent(event);
}

void TfmVerticalEntry::LoadEntry(int EntryID)
{
    // A copy keeps the title, button text and cell colour of a new entry, and FModify stays false,
    // so it is posted as a new entry.
    if (!FNewFromOld) {
        laTitle->setText(QStringLiteral("تعديل قيد "));
        bbInsertEntry->setText(QStringLiteral("تعديل القيد"));
    }
    if (!FNewFromOld) {
        FModify = true;
        sgEntry->setCellColor(EntryEditing::ModifyColor());
    }
    // Kept for a copy as well, but posting uses it only when FModify is set.
    FEntryID = EntryID;

    QList<EntryLine> lines;
    QDateTime transTime;
    // Fills the header controls directly and hands back the number, the time and the lines through
    // the last three arguments.
    readEntry(EntryID, FNewFromOld, cbGroups, edDetails, edManualID, FNum, transTime, lines);

    sgEntry->setRowCount(0);
    TAccount* accounts = fmMain ? fmMain->Accounts : nullptr;
    for (const EntryLine& line : std::as_const(lines)) {
        const int row = sgEntry->appendRow();
        // A line with debit 50 and credit 0 fills only the debit cell; one with debit 0 and credit
        // 50 fills only the credit cell. A line with 0 on both sides still gets its credit cell
        // written.
        if (line.Debit > 0)
            sgEntry->setCellText(DebitCol, row, FormatAmount(line.Debit));
        // A line that carries both sides keeps both.
        if (line.Debit <= 0 || line.Credit > 0)
            sgEntry->setCellText(CreditCol, row, FormatAmount(line.Credit));
        sgEntry->setCellText(AccountCol, row, accounts ? accounts->GetAccountTitle(line.AccountID) : QString());
        sgEntry->setCellText(DetailsCol, row, line.Details);
    }
    // An entry without lines still gets one row, so that there is a cell to make current and to
    // type in.
    if (sgEntry->rowCount() == 0)
        sgEntry->appendRow();
    sgEntry->setCurrentCell(0, 0);
    // Runs after the current cell is set, because the pick list depends on the current row.
    UpdateTotals();

    // Only a modified entry takes over its old date; a copy keeps the date state that Setup left.
    if (!FNewFromOld && transTime.isValid()) {
        setBackDate(cxOldDate, deFromDate, cbTime, transTime);
        cxOldDateClick();
    }
}

// ---- Keys and buttons ----

bool TfmVerticalEntry::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true ends the handling here, so the key reaches neither the edit box nor the
    // dialog's own treatment of Enter.
    if (watched == edDetails && EntryEditing::IsEnterKey(event)) {
        edDetailsKeyUp();
        return true;
    }
    // The type is tested before the cast, since only a key event may be read as a QKeyEvent.
    if (watched == sgEntry && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F4) {
        GridDeleteRow(sgEntry);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfmVerticalEntry::edDetailsKeyUp()
{
    sgEntry->setFocus();
    // currentRow is -1 when no cell is current; the first row is used then.
    sgEntry->setCurrentCell(std::max(sgEntry->currentRow(), 0), 0);
}

void TfmVerticalEntry::sgEntryKeyUp()
{
    // One Enter makes one step: debit, credit, account, details, then the next row. A step is held
    // back when the amount cannot be evaluated or the account is not settled, so the user stays on
    // the cell that needs attention.
    const int row = sgEntry->currentRow();
    const int col = sgEntry->currentColumn();
    if (row < 0)
        return;
    if (col == DebitCol || col == CreditCol) {
        bool ok = true;
        // An empty amount cell is passed over without evaluation, since a row normally fills only
        // one of the two sides.
        if (!sgEntry->cellText(col, row).trimmed().isEmpty()) {
            try {
                GridEvaluateCell(sgEntry);
            } catch (const EConvertError& e) {
                ok = false;
                ShowMessage(this, EntryEditing::ValueErrorText() + QLatin1Char('\n') + e.message());
            }
        }
        // Mind the argument order: setCurrentCell takes the row first, while cellText and
        // setCellText take the column first.
        if (ok)
            sgEntry->setCurrentCell(row, col + 1);
    } else if (col == AccountCol) {
        QString text = sgEntry->cellText(AccountCol, row);
        GridPickAccount(sgEntry, AccountCol, text);
        // A '[' in the text is the sign of a settled account caption; without it the current cell
        // stays on the account.
        if (sgEntry->cellText(AccountCol, row).contains(QLatin1Char('[')))
            sgEntry->setCurrentCell(row, DetailsCol);
    } else {
        // Taken while the finished row is still current. The call after the branches repeats it
        // for the row that GridNextRow made current.
        UpdateTotals();
        GridNextRow(sgEntry, AccountCol);
    }
    UpdateTotals();
    sgEntry->setFocus();
}

void TfmVerticalEntry::bbNewRowClick()
{
    GridNextRow(sgEntry, AccountCol);
}

void TfmVerticalEntry::bbDeleteDebitClick()
{
    GridDeleteRow(sgEntry);
    sgEntry->setFocus();
}

void TfmVerticalEntry::bbSelDebitAccountClick()
{
    GridSelectAccount(sgEntry, QStringLiteral("اختيار الحساب"), AccountCol);
}

void TfmVerticalEntry::browse(bool Credit)
{
    // Both choices follow the same flag, so the caption and the branch always belong to the same
    // side.
    GridBrowseBranch(sgEntry, AccountCol, Credit, Credit ? edCreditAccounts : edDebitAccounts,
                     Credit ? FCreditBranch : FDebitBranch);
}

void TfmVerticalEntry::bbBrowseDebitAccountClick()
{
    browse(false);
}

void TfmVerticalEntry::bbBrowseCreditAccountClick()
{
    browse(true);
}

void TfmVerticalEntry::cxAllDebitChange()
{
    // Ticking the box only hides the controls; FDebitBranch and the caption keep their values, so
    // unticking brings the earlier branch back. UpdateTotals does not use the branch while the box
    // is ticked.
    edDebitAccounts->setVisible(!cxAllDebit->isChecked());
    bbBrowseDebitAccount->setVisible(!cxAllDebit->isChecked());
}

void TfmVerticalEntry::cxAllCreditChange()
{
    edCreditAccounts->setVisible(!cxAllCredit->isChecked());
    bbBrowseCreditAccount->setVisible(!cxAllCredit->isChecked());
}

void TfmVerticalEntry::bbSelDocumentClick()
{
    AccountsOperation::SelectDocumentFile(FDocumentFileName, laDocument);
}

void TfmVerticalEntry::cxDocumentChange()
{
    AccountsOperation::ShowDocumentInput(cxDocument, laDocument, bbSelDocument, laDocumentTitle, edDocumentTitle);
}

void TfmVerticalEntry::cxOldDateClick()
{
    showOldDate(cxOldDate, deFromDate, cbTime);
}

void TfmVerticalEntry::bbCancelClick()
{
    reject();
}

int TfmVerticalEntry::RowAccountID(int Row)
{
    return GridAccountID(sgEntry, AccountCol, Row);
}

void TfmVerticalEntry::UpdateTotals()
{
    // The sums are held in whole smallest units and turned into text with the posting decimals, so
    // no rounding error of floating-point addition shows in the totals.
    FDebitSum = GridColumnUnits(sgEntry, AccountCol, DebitCol);
    FCreditSum = GridColumnUnits(sgEntry, AccountCol, CreditCol);
    edDebitTotal->setText(Money::FormatAmountUnits(FDebitSum, PostingAmountDecimals()));
    edCreditTotal->setText(Money::FormatAmountUnits(FCreditSum, PostingAmountDecimals()));
    const int row = sgEntry->currentRow();
    // With both sides open to all accounts there is no branch to narrow the pick list to, and
    // without a current row there is no side to choose.
    if ((cxAllDebit->isChecked() && cxAllCredit->isChecked()) || row < 0)
        return;
    const QString debit = sgEntry->cellText(DebitCol, row);
    const QString credit = sgEntry->cellText(CreditCol, row);
    // The filled side decides the branch. Debit "150" with an empty credit offers the debit
    // branch; debit empty or "0" offers the credit branch, even while the credit is still empty.
    // In each case the side's "all" box must be unticked. With both amounts filled the list is
    // left alone.
    if (!blankOrZero(debit) && blankOrZero(credit) && !cxAllDebit->isChecked())
        GridFillPickList(sgEntry, FDebitBranch, AccountCol, edDebitAccounts->text());
    else if (blankOrZero(debit) && !cxAllCredit->isChecked())
        GridFillPickList(sgEntry, FCreditBranch, AccountCol, edCreditAccounts->text());
}

// ---- Input rules and posting ----

bool TfmVerticalEntry::Validate()
{
    // A date typed and not yet read is read, or refused, first.
    if (!AcceptTypedDates(this))
        return false;
    // Shows the text and returns false, so a rule can refuse and leave Validate in one statement.
    auto refuse = [this](const QString& text) {
        ShowMessage(this, text);
        return false;
    };
    // A line is a row with an account and a debit or a credit amount.
    auto isLine = [this](int r) {
        // The loop in bbInsertEntryClick skips rows by the opposite of this test. The two must
        // agree, or the lines posted would differ from the lines balanced here.
        return !sgEntry->cellText(AccountCol, r).trimmed().isEmpty()
               && (!sgEntry->cellText(DebitCol, r).trimmed().isEmpty()
                   || !sgEntry->cellText(CreditCol, r).trimmed().isEmpty());
    };
    // Every amount of a line is one the ledger takes, and the two sides
    // agree at the smallest unit.
    qint64 units[2] = {0, 0};
    for (int r = 0; r < sgEntry->rowCount(); ++r) {
        if (!isLine(r))
            continue;
        // Index 0 of units is the debit side and index 1 the credit side.
        for (auto [col, side] : {std::pair{DebitCol, 0}, std::pair{CreditCol, 1}}) {
            const QString text = sgEntry->cellText(col, r);
            if (text.trimmed().isEmpty())
                continue;
            double amount = 0;
            // An empty result means the amount is accepted and stored in amount; otherwise it is
            // the text to show, and the cell is made current so that the user lands on it.
            const QString refusal = GridAmountRefusal(text, amount, sgEntry->cellText(AccountCol, r).trimmed());
            if (!refusal.isEmpty()) {
                sgEntry->setCurrentCell(r, col);
                return refuse(refusal);
            }
            // Each amount becomes whole units before it is added. With two decimals 0.10 + 0.20
            // gives 10 + 20 = 30, equal to the 30 of 0.30, while the same sum in doubles would not
            // compare equal.
            units[side] += EntryEditing::AmountToUnits(amount);
        }
    }
    // The credit sum is passed first, the debit sum second.
    if (!EntryEditing::CheckBalanced(units[1], units[0]))
        return false;
    // A grid without lines sums to 0 on both sides and so would balance; it is refused on its own.
    bool anyLine = false;
    for (int r = 0; r < sgEntry->rowCount() && !anyLine; ++r)
        anyLine = isLine(r);
    if (!anyLine)
        return refuse(QStringLiteral("لابد من إدخال حسابات في الطرف الدائن والمدين"));
    const QDateTime chosen = deFromDate->GetDate();
    // Compares dates only, and against the server's clock instead of this computer's, so today's
    // date passes whatever the hour.
    if (cxOldDate->isChecked() && dmData->GetServerTime().date() < chosen.date())
        return refuse(QStringLiteral("لا يمكن إدخال تاريخ في المستقبل"));
    // The accounts of the rows, read once for the rules and the posting.
    FAccounts = GridAccounts(sgEntry, AccountCol);
    QString branch;
    // A true result is the bad case: a row holds an account that an entry may not use, and branch
    // receives its text for the message.
    if (GridFindAccountRow(sgEntry, AccountCol, branch, FAccounts))
        return refuse(QStringLiteral("لا يُمكن استخدام الحساب الفرعي: ") + branch + QStringLiteral(" في القيد المحاسبي"));
    if (!EntryEditing::CheckEntryHeader(this, edManualID, cxOldDate->isChecked(), chosen, edDetails))
        return false;
    QString documentError;
    if (!AccountsOperation::CheckDocumentInput(cxDocument, FDocumentFileName, edDocumentTitle, documentError))
        return refuse(documentError);
    for (int r = 0; r < sgEntry->rowCount(); ++r) {
        // AccountID -1 means that the text matched no account. Only lines are tested, so an empty
        // row does not stop the entry.
        if (isLine(r) && FAccounts.at(r).AccountID == -1)
            return refuse(QStringLiteral("الحساب: ") + sgEntry->cellText(AccountCol, r) + QStringLiteral(" غير موجود"));
    }
    return checkPostingGroup(FModify, cbGroups);
}

void TfmVerticalEntry::bbInsertEntryClick()
{
    if (!HasRight(this, {&TSecurityClass::CanEditAccounts}))
        return;
    // The amounts are checked before the totals rewrite their cells.
    if (!Validate())
        return;
    UpdateTotals();

    // The old number and EntryID go along only for a modification; a new entry, copies included,
    // passes 0 and -1.
    EntryPosting::Entry entry = EntryEditing::NewEntry(groupID(cbGroups), edDetails->text(), edManualID,
                                                       FModify ? FNum : 0, cxOldDate, deFromDate, cbTime);
    entry.EntryID = FModify ? FEntryID : -1;
    EntryEditing::AttachDocument(entry, cxDocument, FDocumentFileName, edDocumentTitle);
    // Only the entry in memory is built inside the try block. Posting comes after it, so a failure
    // here leaves the ledger untouched and the window open with its rows.
    try {
        const QList<GridAccount>& accounts = FAccounts;
        // The entry's value is the exact sum of its debit amounts.
        qint64 debitUnits = 0;
        for (int r = 0; r < sgEntry->rowCount(); ++r) {
            const QString caption = sgEntry->cellText(AccountCol, r);
            const QString debitText = sgEntry->cellText(DebitCol, r);
            const QString creditText = sgEntry->cellText(CreditCol, r);
            // Validate refused a line whose account is unknown.
            if (caption.trimmed().isEmpty() || (debitText.trimmed().isEmpty() && creditText.trimmed().isEmpty()))
                continue;
            // Validate took every amount; an empty cell counts as 0.
            double debit = 0, credit = 0;
            // The pairs carry the addresses of debit and credit, so the loop writes into those two
            // variables.
            for (auto [text, amount] : {std::pair{debitText, &debit}, std::pair{creditText, &credit}}) {
                if (text.trimmed().isEmpty())
                    continue;
                const QString refusal = GridAmountRefusal(text, *amount);
                if (!refusal.isEmpty())
                    throw EConvertError(refusal);
            }
            const QString details = sgEntry->cellText(DetailsCol, r).trimmed();
            // A line without details of its own takes the title of the entry.
            entry.Lines.append({accounts.at(r).AccountID, debit, credit, details.isEmpty() ? entry.Title : details});
            Money::Add(debitUnits, EntryEditing::AmountToUnits(debit));
        }
        // Only the debits are summed, since Validate has found both sides equal: debits of 100 and
        // 50 against a credit of 150 give a value of 150.
        entry.TransValue = Money::UnitsToAmount(debitUnits, PostingAmountDecimals());
    } catch (const std::exception& e) {
        ShowMessage(this, EntryEditing::NotPostedText() + QLatin1Char('\n') + QString::fromUtf8(e.what()));
        return;
    }

    EntryEditing::PostEntry(this, entry, QStringLiteral("خطأ أثناء إدراج القيد"), true);
}

// ---- Drafts ----

QStringList TfmVerticalEntry::draftLines()
{
    // The layout is the title, the row count, then four lines a row: debit, credit, AccountID,
    // details. Two rows make 2 + 2 * 4 = 10 lines. Empty rows are written too, so the count
    // matches. applyDraft reads in this order, and a change must be made in both.
    const QList<GridAccount> accounts = GridAccounts(sgEntry, AccountCol);
    QStringList lines;
    lines << edDetails->text() << QString::number(sgEntry->rowCount());
    for (int r = 0; r < sgEntry->rowCount(); ++r)
        lines << sgEntry->cellText(DebitCol, r) << sgEntry->cellText(CreditCol, r)
              << QString::number(accounts.at(r).AccountID) << sgEntry->cellText(DetailsCol, r);
    return lines;
}

void TfmVerticalEntry::bbSaveClick()
{
    // The stamp ends with the hour, so two saves within the same hour start from the same stamp.
    const QString when = FormatDateHijri(QStringLiteral("yyy_mm_dd_HH"), QDateTime::currentDateTime());
    EntryDrafts::Save(this, DraftExtension, EntryDrafts::ProposedName(DraftExtension, when), draftLines());
}

bool TfmVerticalEntry::applyDraft(const QStringList& Lines, QString& Error)
{
    struct Row { QString Debit, Credit, Account, Details; };
    QString title;
    QList<Row> rows;
    // The whole draft is read into rows before a control is touched, so a damaged draft returns
    // false with Error set and leaves the typed entry as it was.
    try {
        EntryDrafts::Reader reader(Lines);
        title = reader.text();
        // The argument is the number of lines each row takes and must match the four reads below.
        const int n = reader.count(4);
        for (int i = 0; i < n; ++i) {
            Row row;
            row.Debit = reader.amount();
            row.Credit = reader.amount();
            // The draft holds the AccountID, so the caption is made anew from the account at
            // loading time.
            row.Account = EntryDrafts::AccountCaption(reader.integer());
            row.Details = reader.text();
            rows.append(row);
        }
    } catch (const EntryDrafts::DraftError& e) {
        Error = EntryDrafts::ErrorText(e);
        return false;
    }
    // Only the title and the rows come from a draft. The group, manual number, date and document
    // stay as they are in the window, and so does FModify: a draft loaded while modifying still
    // replaces that entry when posted.
    edDetails->setText(title);
    sgEntry->setRowCount(0);
    for (const Row& row : std::as_const(rows)) {
        const int r = sgEntry->appendRow();
        sgEntry->setCellText(DebitCol, r, row.Debit);
        sgEntry->setCellText(CreditCol, r, row.Credit);
        sgEntry->setCellText(AccountCol, r, row.Account);
        sgEntry->setCellText(DetailsCol, r, row.Details);
    }
    if (sgEntry->rowCount() == 0)
        sgEntry->appendRow();
    sgEntry->setCurrentCell(0, 0);
    UpdateTotals();
    return true;
}

void TfmVerticalEntry::bbLoadClick()
{
    EntryDrafts::LoadInto(this, DraftExtension,
                          [this](const QStringList& lines, QString& error) { return applyDraft(lines, error); });
}
