/*
 * Runs the dialog in which a journal entry with several debit and several credit lines is typed,
 * checked and posted. Setup must come first: it empties the window and sets the mode, after which
 * LoadEntry can fill it from a posted entry or applyDraft from a saved draft. FModify, FEntryID
 * and FNum decide whether posting changes an entry or makes a new one. On posting, Validate checks
 * the grids and keeps their accounts in FDebitAccounts and FCreditAccounts, and bbInsertEntryClick
 * builds the lines from those lists by row number. The two sides share most handlers, which
 * receive the grid or a Credit flag.
 */
#include "TfmMultiEntry.h"
#include "AmountWidth.h"
#include "TfmNewDocument.h"
#include "RightCheck.h"
#include "TSecurityClass.h"

#include "ColumnLengths.h"
#include "AccountsOperation.h"
#include "ApplicationTitle.h"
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
#include "Prompts.h"
#include "PostingOptions.h"
#include "TAccount.h"
#include "THejriDatePicker.h"
#include "TTrans.h"
#include "TdmData.h"
#include "TfmMain.h"
#include "TfmSelectEditor.h"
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

#include <exception>

TfmMultiEntry* fmMultiEntry = nullptr;

using EntryEditing::PlainButton;
using EntryEditing::ShowMessage;

namespace {

const QString DraftExtension = QStringLiteral(".mlt");

// These numbers follow the order of the headings given to EntryGrid in buildWindow, and both grids
// use them. Moving a column means changing both places.
constexpr int AccountCol = 0;
constexpr int AmountCol = 1;
constexpr int DetailsCol = 2;

} // namespace

TfmMultiEntry::TfmMultiEntry(QWidget* parent)
    : EntryEditorDialog(parent)
{
    buildWindow();
}

TfmMultiEntry::~TfmMultiEntry()
{
    // The global is cleared only while it points to this window, so a newer window that has taken
    // its place stays reachable.
    if (fmMultiEntry == this)
        fmMultiEntry = nullptr;
}

void TfmMultiEntry::buildWindow()
{
    setObjectName(QStringLiteral("fmMultiEntry"));
    setWindowTitle(QStringLiteral("إدخال قيد متعدد"));
    setLayoutDirection(Qt::RightToLeft);
    resize(1100, 640);

    auto* outer = new QVBoxLayout(this);
    laTitle = EntryEditing::HeaderLabel(QString(), this);
    outer->addWidget(laTitle);

    outer->addLayout(EntryEditing::TitleRows(this, laDetails, edDetails, laGroupTitle, cbGroups, laManualID, edManualID));

    // One side: its branch, its grid, its row buttons and its total.
    auto side = [this](const QString& Title, const QString& AllText, QCheckBox*& All, QLineEdit*& Branch,
                       QPushButton*& Browse, QPushButton*& AddAll, EntryGrid*& Grid, QPushButton*& NewRow,
                       QPushButton*& Delete, QPushButton*& Select, QLineEdit*& Total, QLabel*& Currency) {
        // The widget parameters are references to the member pointers, so each call creates one
        // side's widgets and stores them in that side's members. The order of the arguments in the
        // two calls below decides which member gets which widget.
        auto* box = new QVBoxLayout();
        auto* head = new QHBoxLayout();
        auto* title = new QLabel(Title, this);
        QFont f = title->font();
        f.setBold(true);
        title->setFont(f);
        All = new QCheckBox(AllText, this);
        All->setChecked(true);
        Branch = new QLineEdit(this);
        Branch->setReadOnly(true);
        // The branch field and its two buttons start hidden to match the ticked box. The box is
        // not connected yet, so its handler does not do this.
        Branch->hide();
        Browse = PlainButton(QStringLiteral("..."), this);
        Browse->setFixedWidth(32);
        Browse->hide();
        AddAll = PlainButton(QStringLiteral("إضافة الكل"), this);
        AddAll->hide();
        head->addWidget(title);
        head->addWidget(All);
        head->addWidget(Branch, 1);
        head->addWidget(Browse);
        head->addWidget(AddAll);
        box->addLayout(head);

        auto* middle = new QHBoxLayout();
        Grid = new EntryGrid({QStringLiteral("الحساب"), QStringLiteral("القيمة"), QStringLiteral("التفاصيل")}, this);
        Grid->setPickListColumn(AccountCol);
        Grid->setColumnMaxLength(DetailsCol, ColumnLengths::LineDetails);
        Grid->setColumnWidth(AccountCol, 220);
        Grid->setAmountColumn(AmountCol);
        middle->addWidget(Grid, 1);
        middle->addLayout(EntryEditing::RowButtons(this, NewRow, Delete, Select));
        box->addLayout(middle, 1);

        auto* foot = new QHBoxLayout();
        Total = new QLineEdit(QStringLiteral("0"), this);
        Total->setReadOnly(true);
        AmountField(Total);
        Currency = new QLabel(this);
        // By default a QLabel guesses whether its text is rich text. The currency unit that Setup
        // puts here is to appear exactly as it is stored.
        Currency->setTextFormat(Qt::PlainText);
        foot->addWidget(new QLabel(QStringLiteral("المجموع"), this));
        foot->addWidget(Total);
        foot->addWidget(Currency);
        foot->addStretch(1);
        box->addLayout(foot);
        return box;
    };
    auto* sides = new QHBoxLayout();
    sides->addLayout(side(QStringLiteral("المدين"), QStringLiteral(" كل الحسابات"), cxAllDebit, edDebitAccounts,
                          bbBrowseDebitAccount, bbAddAllDebit, sgDebit, bbNewDebitRow, bbDeleteDebit,
                          bbSelDebitAccount, edDebitTotal, laCurrency),
                     1);
    sides->addLayout(side(QStringLiteral("الدائن"), QStringLiteral("كل الحسابات"), cxAllCredit, edCreditAccounts,
                          bbBrowseCreditAccount, bbAddAllCredit, sgCredit, bbAddRowCredit, bbDeleteCredit,
                          bbSelCreditAccount, edCreditTotal, laCurrency2),
                     1);
    outer->addLayout(sides, 1);

    auto* options = new QHBoxLayout();
    cxSuggest = new QCheckBox(QStringLiteral("اقتراح القيم المالية"), this);
    oldDateFields(this, cxOldDate, deFromDate, cbTime);
    cbTime->setCurrentIndex(12);
    // The document is chosen and described in the archive's dialog when the
    // entry is posted.
    cxDocument = new QCheckBox(QStringLiteral("إرفاق وثيقة"), this);
    options->addWidget(cxSuggest);
    options->addSpacing(20);
    options->addWidget(cxOldDate);
    options->addWidget(deFromDate);
    options->addWidget(cbTime);
    options->addSpacing(20);
    options->addWidget(cxDocument);
    options->addStretch(1);
    outer->addLayout(options);

    outer->addLayout(EntryEditing::CommandButtons(this, bbInsertEntry, bbSave, bbLoad, bbCancel));

    const std::pair<QObject*, const char*> names[] = {
        {laTitle, "laTitle"}, {edDetails, "edDetails"}, {laGroupTitle, "laGroupTitle"}, {cbGroups, "cbGroups"},
        {laManualID, "laManualID"}, {edManualID, "edManualID"}, {cxAllDebit, "cxAllDebit"},
        {edDebitAccounts, "edDebitAccounts"}, {bbBrowseDebitAccount, "bbBrowseDebitAccount"},
        {bbAddAllDebit, "bbAddAllDebit"}, {sgDebit, "sgDebit"}, {bbNewDebitRow, "bbNewDebitRow"},
        {bbDeleteDebit, "bbDeleteDebit"}, {bbSelDebitAccount, "bbSelDebitAccount"}, {edDebitTotal, "edDebitTotal"},
        {laCurrency, "laCurrency"}, {cxAllCredit, "cxAllCredit"}, {edCreditAccounts, "edCreditAccounts"},
        {bbBrowseCreditAccount, "bbBrowseCreditAccount"}, {bbAddAllCredit, "bbAddAllCredit"}, {sgCredit, "sgCredit"},
        {bbAddRowCredit, "bbAddRowCredit"}, {bbDeleteCredit, "bbDeleteCredit"},
        {bbSelCreditAccount, "bbSelCreditAccount"}, {edCreditTotal, "edCreditTotal"}, {laCurrency2, "laCurrency2"},
        {cxSuggest, "cxSuggest"}, {cxOldDate, "cxOldDate"}, {deFromDate, "deFromDate"}, {cbTime, "cbTime"},
        {cxDocument, "cxDocument"}, {bbInsertEntry, "bbInsertEntry"}, {bbSave, "bbSave"}, {bbLoad, "bbLoad"},
        {bbCancel, "bbCancel"},
    };
    // Every pointer in the table is used here, so this has to stay after all the widgets have been
    // created.
    for (const auto& [o, name] : names)
        o->setObjectName(QLatin1String(name));

    // The filter sees the keys before the widgets do, which lets eventFilter move the focus on
    // Enter and handle the row keys of the grids.
    for (QObject* o : {static_cast<QObject*>(edDetails), static_cast<QObject*>(edManualID),
                       static_cast<QObject*>(sgDebit), static_cast<QObject*>(sgCredit)})
        o->installEventFilter(this);

    GridEditorParts::ConnectCommands(this);
    connect(bbAddAllDebit, &QPushButton::clicked, this, [this] { bbAddAllDebitClick(); });
    connect(bbAddAllCredit, &QPushButton::clicked, this, [this] { bbAddAllCreditClick(); });
    connect(bbNewDebitRow, &QPushButton::clicked, this, [this] { bbNewDebitRowClick(); });
    connect(bbAddRowCredit, &QPushButton::clicked, this, [this] { bbAddRowCreditClick(); });
    connect(bbDeleteDebit, &QPushButton::clicked, this, [this] { bbDeleteDebitClick(); });
    connect(bbDeleteCredit, &QPushButton::clicked, this, [this] { bbDeleteCreditClick(); });
    connect(bbSelDebitAccount, &QPushButton::clicked, this, [this] { bbSelDebitAccountClick(); });
    connect(bbSelCreditAccount, &QPushButton::clicked, this, [this] { bbSelCreditAccountClick(); });
    OpenPickerByKey(sgDebit, bbSelDebitAccount);
    OpenPickerByKey(sgCredit, bbSelCreditAccount);
    OpenPickerByKey(edDebitAccounts, bbBrowseDebitAccount);
    OpenPickerByKey(edCreditAccounts, bbBrowseCreditAccount);
    // toggled is also emitted when code changes the box. Setup and LoadEntry therefore block the
    // signals while they set it, and run the handler themselves where it is needed.
    connect(cxAllDebit, &QCheckBox::toggled, this, [this] { cxAllDebitChange(); });
    connect(cxAllCredit, &QCheckBox::toggled, this, [this] { cxAllCreditChange(); });
    connect(cxOldDate, &QCheckBox::toggled, this, [this] { cxOldDateChange(); });
    // Both grids share the two handlers named after the debit grid; the captured pointer tells
    // them which side is meant.
    for (EntryGrid* grid : {sgDebit, sgCredit}) {
        connect(grid, &EntryGrid::enterPressed, this, [this, grid] { sgDebitKeyUp(grid); });
        connect(grid, &EntryGrid::pickListSelect, this,
                [this, grid](const QString& text) { sgDebitPickListSelect(grid, text); });
    }
    connect(sgDebit, &EntryGrid::editingDone, this, [this] { sgDebitEditingDone(); });
    connect(sgCredit, &EntryGrid::editingDone, this, [this] { sgCreditEditingDone(); });
    // No toggle has happened yet, so the date fields are brought in line with the box by hand.
    cxOldDateChange();
}

// ---- Showing ----

void TfmMultiEntry::Setup(const QString& Title, int CreditRootID, int DebitRootID, bool Modify, bool NewFromOld)
{
    resetDate(cxOldDate, deFromDate);
    cxOldDateChange();
    checkGroups(laGroupTitle, cbGroups);
    setupManualID(laManualID, edManualID);
    edManualID->clear();
    laTitle->setText(Title);
    // What follows reads current data.
    if (fmMain && fmMain->Accounts)
        fmMain->Accounts->Commit();
    FNewFromOld = NewFromOld;
    FModify = Modify || NewFromOld;
    // -1 means that no posted entry is loaded. applyDraft tests for it to tell an entry being
    // modified from an empty window, and LoadEntry sets the real number afterwards.
    FEntryID = -1;
    FNum = 0;
    bbInsertEntry->setText(QStringLiteral("إدراج القيد"));
    for (EntryGrid* grid : {sgDebit, sgCredit}) {
        grid->setCellColor(Qt::white);
        grid->clearRows();
        grid->pickList(AccountCol).clear();
    }
    edDebitTotal->setText(QStringLiteral("0"));
    edCreditTotal->setText(QStringLiteral("0"));
    FDebitSum = FCreditSum = 0;
    edDetails->clear();

    // A root of -1 stands for no branch, that is, all accounts. The signals are blocked because
    // the roots, captions and branches are not set yet; the visibility follows below.
    for (auto [box, root] : {std::pair{cxAllCredit, CreditRootID}, std::pair{cxAllDebit, DebitRootID}}) {
        const bool blocked = box->blockSignals(true);
        box->setChecked(root == -1);
        box->blockSignals(blocked);
    }
    FCreditRoot = CreditRootID;
    FDebitRoot = DebitRootID;
    laCurrency->setText(fmMain ? fmMain->CurrencyUnit : QString());
    laCurrency2->setText(fmMain ? fmMain->CurrencyUnit : QString());
    // With a root given, just its caption is shown here. The change handlers, which would also
    // show the browse button for an unticked box, are called below for ticked boxes only.
    if (!cxAllDebit->isChecked())
        edDebitAccounts->show();
    if (!cxAllCredit->isChecked())
        edCreditAccounts->show();
    if (cxAllDebit->isChecked())
        cxAllDebitChange();
    if (cxAllCredit->isChecked())
        cxAllCreditChange();
    // The branch starts out equal to the root. It is what browsing and adding all accounts work
    // with, while the root is what a draft stores.
    FDebitBranch = DebitRootID;
    FCreditBranch = CreditRootID;
    TAccount* accounts = fmMain ? fmMain->Accounts : nullptr;
    for (auto [root, caption, grid] : {std::tuple{DebitRootID, edDebitAccounts, sgDebit},
                                       std::tuple{CreditRootID, edCreditAccounts, sgCredit}}) {
        // Without a root the caption stays empty and the pick list stays as it was cleared above.
        caption->clear();
        if (root == -1 || !accounts)
            continue;
        caption->setText(accounts->GetAccountTitle(root));
        GridFillPickList(grid, root, AccountCol, caption->text());
    }
    // A copy of an old entry is to be posted as a new one, so the modify mode that was switched on
    // above ends here. LoadEntry does not switch it on again for a copy.
    if (NewFromOld)
        FModify = false;
}

void TfmMultiEntry::LoadEntry(int EntryID)
{
    // FNewFromOld comes from Setup, so Setup must have run for this entry. A copy keeps the title
    // and button text that Setup gave it.
    if (!FNewFromOld) {
        laTitle->setText(QStringLiteral("تعديل قيد "));
        bbInsertEntry->setText(QStringLiteral("تعديل القيد"));
    }
    if (!FNewFromOld) {
        FModify = true;
        sgDebit->setCellColor(EntryEditing::ModifyColor());
        sgCredit->setCellColor(EntryEditing::ModifyColor());
    }
    // This is set for a copy as well, but posting uses the number only while FModify is true, so a
    // copy still goes out with -1.
    FEntryID = EntryID;

    QList<EntryLine> lines;
    QDateTime transTime;
    // Fills the group, the texts and the number of the entry, and hands back its time and its
    // lines. The grids are filled from those lines below.
    readEntry(EntryID, FNewFromOld, cbGroups, edDetails, edManualID, FNum, transTime, lines);

    // The loaded lines are not tied to one branch, so both sides go back to all accounts. The
    // handlers are called explicitly afterwards because a box that was already ticked would emit
    // no signal.
    for (QCheckBox* box : {cxAllDebit, cxAllCredit}) {
        const bool blocked = box->blockSignals(true);
        box->setChecked(true);
        box->blockSignals(blocked);
    }
    cxAllDebitChange();
    cxAllCreditChange();

    sgDebit->setRowCount(0);
    sgCredit->setRowCount(0);
    TAccount* accounts = fmMain ? fmMain->Accounts : nullptr;
    auto addRow = [accounts](EntryGrid* grid, const EntryLine& line, double amount) {
        const int row = grid->appendRow();
        grid->setCellText(AccountCol, row, accounts ? accounts->GetAccountTitle(line.AccountID) : QString());
        grid->setCellText(AmountCol, row, PlainAmountText(amount));
        grid->setCellText(DetailsCol, row, line.Details);
    };
    for (const EntryLine& line : std::as_const(lines)) {
        // A line with debit 50 and credit 20 gives a row of 50 on the debit side and one of 20 on
        // the credit side. A line with neither above zero is not dropped: it goes to the credit
        // side.
        if (line.Debit > 0)
            addRow(sgDebit, line, line.Debit);
        // A line that carries both sides keeps both.
        if (line.Debit <= 0 || line.Credit > 0)
            addRow(sgCredit, line, line.Credit);
    }
    for (EntryGrid* grid : {sgDebit, sgCredit}) {
        // A grid is never left without a row, so there is a cell to put the cursor in, even when
        // the entry has no lines for that side.
        if (grid->rowCount() == 0)
            grid->appendRow();
        grid->setCurrentCell(0, 0);
    }
    UpdateTotals();

    // When modifying, the entry keeps its own date and time. A copy keeps the date fields as Setup
    // reset them.
    if (!FNewFromOld && transTime.isValid()) {
        setBackDate(cxOldDate, deFromDate, cbTime, transTime);
        cxOldDateChange();
    }
}

// ---- Keys and buttons ----

bool TfmMultiEntry::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true stops Enter here; passed on, it could reach the dialog and press its default
    // button.
    if (watched == edDetails && EntryEditing::IsEnterKey(event)) {
        edDetailsKeyUp();
        return true;
    }
    if (watched == edManualID && EntryEditing::IsEnterKey(event)) {
        edManualIDKeyUp();
        return true;
    }
    if ((watched == sgDebit || watched == sgCredit) && event->type() == QEvent::KeyPress) {
        auto* grid = static_cast<EntryGrid*>(watched);
        const int key = static_cast<QKeyEvent*>(event)->key();
        // F5 jumps to the grid of the other side.
        if (key == Qt::Key_F5) {
            (grid == sgDebit ? sgCredit : sgDebit)->setFocus();
            return true;
        }
        if (key == Qt::Key_F4) {
            GridDeleteRow(grid);
            return true;
        }
        const int last = grid->rowCount() - 1;
        // Going up drops a last row that has neither account nor amount, provided another row
        // remains. The key is not consumed, so the grid still moves its cursor.
        if (key == Qt::Key_Up && grid->rowCount() > 1 && grid->cellText(AccountCol, last).trimmed().isEmpty()
            && grid->cellText(AmountCol, last).trimmed().isEmpty())
            grid->removeRow(last);
        // The credit grid adds a row when the cursor leaves its last row
        // downwards.
        if (key == Qt::Key_Down && grid == sgCredit && grid->currentRow() == last)
            grid->appendRow();
    }
    // Keys that were not consumed go on to the grid. After Down in the last credit row it finds
    // the row just appended and can move into it.
    return QDialog::eventFilter(watched, event);
}

void TfmMultiEntry::edDetailsKeyUp()
{
    if (!edManualID->isHidden())
        edManualID->setFocus();
    else
        sgDebit->setFocus();
}

void TfmMultiEntry::edManualIDKeyUp()
{
    sgDebit->setFocus();
}

// Enter leads through a row from account to amount to details and then to the next row. Both grids
// use this, and the column of the cursor decides what happens.
void TfmMultiEntry::sgDebitKeyUp(EntryGrid* Grid)
{
    const int row = Grid->currentRow();
    const int col = Grid->currentColumn();
    if (row < 0)
        return;
    if (col == AccountCol) {
        QString text = Grid->cellText(AccountCol, row);
        // A bracket marks text that already is an account caption. Text without one is looked up
        // first, and an amount is suggested only if an account was picked. An empty cell leaves
        // the cursor where it is.
        if (!text.contains(QLatin1Char('[')) && !text.trimmed().isEmpty()) {
            if (GridPickAccount(Grid, AccountCol, text))
                SuggestAmount(row, text, Grid);
        } else if (text.contains(QLatin1Char('['))) {
            Grid->setCurrentCell(row, AmountCol);
        }
    } else if (col == AmountCol) {
        try {
            // If the cell cannot be evaluated, the exception skips the next line, so the cursor
            // stays on the amount to be corrected. The total is refreshed in both cases.
            GridEvaluateCell(Grid);
            Grid->setCurrentCell(row, DetailsCol);
        } catch (const EConvertError& e) {
            ShowMessage(this, EntryEditing::ValueErrorText() + QLatin1Char('\n') + e.message());
        }
        refreshTotal(Grid);
    } else {
        GridNextRow(Grid, AccountCol);
    }
    // A lookup or a message may have taken the focus, so it is given back to the grid for the next
    // key.
    Grid->setFocus();
}

void TfmMultiEntry::refreshTotal(EntryGrid* Grid)
{
    // The reference makes the new sum stay in the member of this side. SuggestAmount later reads
    // FDebitSum from there, so the total on screen and the suggested amount come from the same
    // figure.
    qint64& sum = Grid == sgDebit ? FDebitSum : FCreditSum;
    sum = GridColumnUnits(Grid, AccountCol, AmountCol);
    (Grid == sgDebit ? edDebitTotal : edCreditTotal)->setText(Money::FormatAmountUnits(sum, PostingAmountDecimals()));
}

void TfmMultiEntry::sgDebitEditingDone()
{
    refreshTotal(sgDebit);
}

void TfmMultiEntry::sgCreditEditingDone()
{
    refreshTotal(sgCredit);
}

void TfmMultiEntry::sgDebitPickListSelect(EntryGrid* Grid, const QString& Text)
{
    SuggestAmount(Grid->currentRow(), Text, Grid);
}

void TfmMultiEntry::bbNewDebitRowClick()
{
    GridNextRow(sgDebit, AccountCol);
    if (isVisible())
        sgDebit->setFocus();
}

void TfmMultiEntry::bbAddRowCreditClick()
{
    GridNextRow(sgCredit, AccountCol);
    if (isVisible())
        sgCredit->setFocus();
}

void TfmMultiEntry::bbDeleteDebitClick()
{
    GridDeleteRow(sgDebit);
    sgDebit->setFocus();
}

void TfmMultiEntry::bbDeleteCreditClick()
{
    GridDeleteRow(sgCredit);
    sgCredit->setFocus();
}

void TfmMultiEntry::bbSelDebitAccountClick()
{
    GridSelectAccount(sgDebit, QStringLiteral("اختيار الحساب المدين"), AccountCol);
}

void TfmMultiEntry::bbSelCreditAccountClick()
{
    GridSelectAccount(sgCredit, QStringLiteral("اختيار الحساب الدائن"), AccountCol);
}

void TfmMultiEntry::browse(bool Credit)
{
    // The button that adds all accounts appears only once a branch has been chosen; if the choice
    // is given up, nothing changes.
    if (GridBrowseBranch(Credit ? sgCredit : sgDebit, AccountCol, Credit, Credit ? edCreditAccounts : edDebitAccounts,
                         Credit ? FCreditBranch : FDebitBranch))
        (Credit ? bbAddAllCredit : bbAddAllDebit)->show();
}

void TfmMultiEntry::bbBrowseDebitAccountClick()
{
    browse(false);
}

void TfmMultiEntry::bbBrowseCreditAccountClick()
{
    browse(true);
}

void TfmMultiEntry::cxAllDebitChange()
{
    const bool all = cxAllDebit->isChecked();
    edDebitAccounts->setVisible(!all);
    bbBrowseDebitAccount->setVisible(!all);
    // Ticking the box hides this button, but unticking does not bring it back: that happens in
    // browse, after a branch has been chosen.
    if (all)
        bbAddAllDebit->hide();
}

void TfmMultiEntry::cxAllCreditChange()
{
    const bool all = cxAllCredit->isChecked();
    edCreditAccounts->setVisible(!all);
    bbBrowseCreditAccount->setVisible(!all);
    if (all)
        bbAddAllCredit->hide();
}

void TfmMultiEntry::cxOldDateChange()
{
    showOldDate(cxOldDate, deFromDate, cbTime);
}

void TfmMultiEntry::addAll(bool Credit)
{
    EntryGrid* grid = Credit ? sgCredit : sgDebit;
    const int branch = Credit ? FCreditBranch : FDebitBranch;
    // Without a branch there are no children to add, so the grid is left alone.
    if (!fmMain || !fmMain->Accounts || branch == -1)
        return;
    TAccounts children;
    if (!fmMain->Accounts->GetAccountsListByParentID(fmMain->UserID, branch, children))
        return;
    for (const TAccountInfo& child : std::as_const(children)) {
        if (child.AccountType != 1)
            continue;
        // A last row with an empty account cell is used before a new one is appended. Three
        // accounts added to a grid with a single blank row thus give three rows, not four.
        int row = grid->rowCount() - 1;
        if (row < 0 || !grid->cellText(AccountCol, row).trimmed().isEmpty())
            row = grid->appendRow();
        const QString caption = TAccount::FormatAccountTitle(child);
        grid->setCellText(AccountCol, row, caption);
        SuggestAmount(row, caption, grid);
    }
    // One refresh after the loop is enough, as it sums the whole column again.
    refreshTotal(grid);
}

void TfmMultiEntry::bbAddAllDebitClick()
{
    addAll(false);
}

void TfmMultiEntry::bbAddAllCreditClick()
{
    addAll(true);
}

void TfmMultiEntry::bbCancelClick()
{
    reject();
}

void TfmMultiEntry::SuggestAmount(int Row, const QString& AccountText, EntryGrid* Grid)
{
    // Nothing is suggested, and the amount cell is left alone, unless the user has ticked the box.
    if (!cxSuggest->isChecked() || Row < 0)
        return;
    const int accountID = AccountsOperation::AccountOfCaption(AccountText);
    if (accountID == -1)
        return;
    qint64 balance = 0;
    // A balance that cannot be read counts as zero, so no amount is derived from it.
    if (!dmData->GetAccountNetUnits(accountID, balance))
        balance = 0;
    const int decimals = PostingAmountDecimals();
    // This starts empty and is written to the cell at the end in any case, so an account without a
    // suggestion clears the amount the row had before.
    QString amount;
    if (Grid == sgCredit) {
        // A single credit row is offered the whole debit total, which would balance the entry.
        // Otherwise the suggestion is the amount that brings the account to zero: a net of 300
        // gives a credit of 300, and a net of -300 gives a debit of 300.
        if (FDebitSum != 0 && sgCredit->rowCount() == 1)
            amount = Money::ShortUnits(FDebitSum, decimals);
        else if (balance > 0)
            amount = Money::ShortUnits(balance, decimals);
    } else if (balance < 0) {
        amount = Money::ShortUnits(Money::Negate(balance), decimals);
    }
    Grid->setCellText(AmountCol, Row, amount);
}

void TfmMultiEntry::UpdateTotals()
{
    refreshTotal(sgDebit);
    refreshTotal(sgCredit);
}

// ---- Input rules and posting ----

bool TfmMultiEntry::Validate()
{
    // A date typed and not yet read is read, or refused, first.
    if (!AcceptTypedDates(this))
        return false;
    // Always returns false, so a rule can show its message and leave Validate in one statement.
    auto refuse = [this](const QString& text) {
        ShowMessage(this, text);
        return false;
    };
    // Every counted amount is one the ledger takes, and the two sides agree
    // at the smallest unit, before any question is asked.
    qint64 units[2] = {0, 0};
    // Index 0 collects the debit side and index 1 the credit side.
    for (auto [grid, side] : {std::pair{sgDebit, 0}, std::pair{sgCredit, 1}}) {
        for (int r = 0; r < grid->rowCount(); ++r) {
            // A row without an account or without an amount does not count. hasLines, the check
            // for unknown accounts and the posting loop use the same test; if one of them changes,
            // the others have to follow.
            if (grid->cellText(AccountCol, r).trimmed().isEmpty() || grid->cellText(AmountCol, r).trimmed().isEmpty())
                continue;
            double amount = 0;
            const QString refusal =
                GridAmountRefusal(grid->cellText(AmountCol, r), amount, grid->cellText(AccountCol, r).trimmed());
            if (!refusal.isEmpty()) {
                // The cursor is put on the refused amount, so the user sees which row the message
                // is about.
                grid->setCurrentCell(r, AmountCol);
                return refuse(refusal);
            }
            // Whole units are added, not doubles. With two decimals 0.10 and 0.20 become 10 + 20 =
            // 30, which equals 0.30 on the other side exactly.
            units[side] += EntryEditing::AmountToUnits(amount);
        }
    }
    if (!EntryEditing::CheckBalanced(units[1], units[0]))
        return false;
    // A side counts its rows that hold an account and an amount.
    auto hasLines = [](EntryGrid* grid) {
        for (int r = 0; r < grid->rowCount(); ++r) {
            if (!grid->cellText(AccountCol, r).trimmed().isEmpty() && !grid->cellText(AmountCol, r).trimmed().isEmpty())
                return true;
        }
        return false;
    };
    // Equal totals do not prove that there are lines: with nothing entered both sides are 0.
    if (!hasLines(sgCredit) || !hasLines(sgDebit))
        return refuse(QStringLiteral("لابد من إدخال حسابات في الطرف الدائن والمدين"));
    const QDateTime chosen = deFromDate->GetDate();
    // The server's clock decides, not that of this computer. Only the days are compared, so a
    // later hour today is accepted, and the date is not looked at while the box is unticked.
    if (cxOldDate->isChecked() && dmData->GetServerTime().date() < chosen.date())
        return refuse(QStringLiteral("لا يمكن إدخار تاريخ في المستقبل"));
    // The accounts of the rows, read once for the rules and the posting.
    FDebitAccounts = GridAccounts(sgDebit, AccountCol);
    FCreditAccounts = GridAccounts(sgCredit, AccountCol);
    for (auto [grid, accounts] : {std::pair{sgDebit, &FDebitAccounts}, std::pair{sgCredit, &FCreditAccounts}}) {
        QString branch;
        // Looks for a row whose account may not take a line of its own and names it in branch for
        // the message.
        if (GridFindAccountRow(grid, AccountCol, branch, *accounts))
            return refuse(QStringLiteral("لا يُمكن استخدام الحساب الفرعي: ") + branch + QStringLiteral(" في القيد المحاسبي"));
    }
    if (!EntryEditing::CheckEntryHeader(this, edManualID, cxOldDate->isChecked(), chosen, edDetails))
        return false;
    for (auto [grid, before, after] : {std::tuple{sgDebit, QStringLiteral("الحساب: "), QStringLiteral(" غير موجود")},
                                       std::tuple{sgCredit, QStringLiteral("يوجد خطأ في الحساب: "), QString()}}) {
        // An AccountID of -1 means that the text of the row matches no account. Rows that do not
        // count are passed over, so an unknown account without an amount does not block the entry.
        const QList<GridAccount>& accounts = grid == sgDebit ? FDebitAccounts : FCreditAccounts;
        for (int r = 0; r < grid->rowCount(); ++r) {
            const QString caption = grid->cellText(AccountCol, r);
            if (!caption.trimmed().isEmpty() && !grid->cellText(AmountCol, r).trimmed().isEmpty()
                && accounts.at(r).AccountID == -1)
                return refuse(before + caption + after);
        }
    }
    return checkPostingGroup(FModify, cbGroups);
}

void TfmMultiEntry::bbInsertEntryClick()
{
    if (!HasRight(this, {&TSecurityClass::CanEditAccounts}))
        return;
    // The amounts are checked before the totals rewrite their cells.
    if (!Validate())
        return;
    UpdateTotals();
    // Any answer but yes leaves the window as it is, with nothing posted.
    if (!prompts().question(this, ApplicationTitle::get(), QStringLiteral("هل قمت بمراجعة هذا القيد")))
        return;

    EntryPosting::Entry entry = EntryEditing::NewEntry(groupID(cbGroups), edDetails->text(), edManualID,
                                                       FModify ? FNum : 0, cxOldDate, deFromDate, cbTime);
    // -1 asks for a new entry. FEntryID alone would not do, because it is also set when an old
    // entry is being copied.
    entry.EntryID = FModify ? FEntryID : -1;
    // The loop fills a local entry only, so if anything throws, the half-built entry is dropped
    // and the window keeps its rows.
    try {
        // The entry's value is the exact sum of its debit amounts.
        qint64 debitUnits = 0;
        for (auto [grid, credit] : {std::pair{sgDebit, false}, std::pair{sgCredit, true}}) {
            const QList<GridAccount>& accounts = credit ? FCreditAccounts : FDebitAccounts;
            for (int r = 0; r < grid->rowCount(); ++r) {
                const QString caption = grid->cellText(AccountCol, r);
                const QString amountText = grid->cellText(AmountCol, r);
                // Validate refused a line whose account is unknown.
                if (caption.trimmed().isEmpty() || amountText.trimmed().isEmpty())
                    continue;
                double amount = 0;
                // The text is converted again because UpdateTotals may have rewritten the cell
                // since Validate read it. A refusal at this point is thrown and ends in the
                // message below.
                const QString refusal = GridAmountRefusal(amountText, amount);
                if (!refusal.isEmpty())
                    throw EConvertError(refusal);
                const QString details = grid->cellText(DetailsCol, r).trimmed();
                // The amount goes to one side and the other gets 0. A line without details of its
                // own takes the title of the entry.
                entry.Lines.append({accounts.at(r).AccountID, credit ? 0 : amount, credit ? amount : 0,
                                    details.isEmpty() ? entry.Title : details});
                // One side is enough, since Validate has found the two equal.
                if (!credit)
                    Money::Add(debitUnits, EntryEditing::AmountToUnits(amount));
            }
        }
        // With two decimals, debits of 100.25 and 50.50 add up to 10025 + 5050 = 15075 units,
        // which gives 150.75.
        entry.TransValue = Money::UnitsToAmount(debitUnits, PostingAmountDecimals());
    } catch (const std::exception& e) {
        ShowMessage(this, EntryEditing::NotPostedText() + QLatin1Char('\n') + QString::fromUtf8(e.what()));
        return;
    }

    // The file is archived last, so that nothing before the posting can
    // leave its row pending.
    if (cxDocument->isChecked()) {
        // A negative number means that no document came out of the dialog, or that there is no
        // such dialog. The entry is then not posted and the window stays open for another try.
        entry.DocumentID = fmNewDocument != nullptr ? fmNewDocument->Execute(entry.Title, -1) : -1;
        if (entry.DocumentID < 0)
            return;
    }
    EntryEditing::PostEntry(this, entry);
}

// ---- Drafts ----

QStringList TfmMultiEntry::draftLines()
{
    // Gives the id of the branch shown in a caption field, or -1 when the field is hidden, its
    // text holds no code or the accounts are not available.
    auto branchID = [](const QLineEdit* caption) {
        if (caption->isHidden())
            return -1;
        const QString code = TAccount::GetCodeFromTitle(caption->text());
        return code.isEmpty() || !fmMain || !fmMain->Accounts ? -1
                                                              : fmMain->Accounts->GetAccountIDByCode(code, true, false);
    };
    QStringList lines;
    // applyDraft reads these values back by position, so their order and number must stay the same
    // in both methods. isHidden tells the state of the box itself, whereas isVisible would also be
    // false while the window is not shown.
    lines << edDetails->text() << EntryDrafts::BooleanText(!cxAllDebit->isHidden())
          << EntryDrafts::BooleanText(!cxAllCredit->isHidden()) << EntryDrafts::BooleanText(cxAllDebit->isChecked())
          << EntryDrafts::BooleanText(cxAllCredit->isChecked()) << QString::number(FDebitRoot)
          << QString::number(FCreditRoot) << QString::number(branchID(edDebitAccounts))
          << QString::number(branchID(edCreditAccounts));
    for (EntryGrid* grid : {sgDebit, sgCredit}) {
        // The account is saved by its id, and its caption is made again from that id on loading.
        // Each grid is written as its row count followed by three values per row.
        const QList<GridAccount> accounts = GridAccounts(grid, AccountCol);
        lines << QString::number(grid->rowCount());
        for (int r = 0; r < grid->rowCount(); ++r)
            lines << QString::number(accounts.at(r).AccountID) << grid->cellText(AmountCol, r)
                  << grid->cellText(DetailsCol, r);
    }
    return lines;
}

void TfmMultiEntry::bbSaveClick()
{
    const QString when = FormatDateText(QStringLiteral("yyy_mm_dd_HH"), QDateTime::currentDateTime());
    EntryDrafts::Save(this, DraftExtension, EntryDrafts::ProposedName(DraftExtension, when), draftLines());
}

bool TfmMultiEntry::applyDraft(const QStringList& Lines, QString& Error)
{
    // The whole file is read and checked before the window changes.
    struct Row { QString Account, Amount, Details; };
    QString title;
    bool debitBoxShown = true, creditBoxShown = true;
    int debitRoot = -1, creditRoot = -1;
    QList<Row> sides[2];
    try {
        EntryDrafts::Reader reader(Lines);
        title = reader.text();
        debitBoxShown = reader.boolean();
        creditBoxShown = reader.boolean();
        // The two ticks are read and dropped, because Setup derives them from the roots. They must
        // still be read, or the values after them would be taken from the wrong lines.
        reader.boolean();
        reader.boolean();
        debitRoot = reader.integer();
        creditRoot = reader.integer();
        // The two branch ids are passed over in the same way; Setup starts each branch from its
        // root.
        reader.integer();
        reader.integer();
        for (QList<Row>& side : sides) {
            // 3 is the number of values that draftLines writes per row: account, amount and
            // details.
            const int n = reader.count(3);
            for (int i = 0; i < n; ++i) {
                Row row;
                row.Account = EntryDrafts::AccountCaption(reader.integer());
                row.Amount = reader.amount();
                row.Details = reader.text();
                side.append(row);
            }
        }
    } catch (const EntryDrafts::DraftError& e) {
        // So far only local variables have been filled, so a damaged draft leaves the window with
        // what it held.
        Error = EntryDrafts::ErrorText(e);
        return false;
    }
    // A root the user may not see is no root.
    auto visibleRoot = [](int id) { return EntryDrafts::AccountCaption(id).isEmpty() ? -1 : id; };

    // While an entry is modified the draft replaces its lines only: the
    // entry keeps its number, voucher number, group, manual number and date,
    // so that posting still modifies it.
    struct Kept {
        int EntryID, Num, Group, Hour;
        bool Foreign, OldDate;
        QString Title, Button, ManualID;
        QDateTime Date;
    };
    const bool modifying = FModify && FEntryID != -1;
    // This has to be taken before Setup, which resets the entry number, the title, the button
    // text, the manual number and the date.
    const Kept kept{FEntryID, FNum, cbGroups->currentIndex(), cbTime->currentIndex(), FForeignGroup,
                    cxOldDate->isChecked(), laTitle->text(), bbInsertEntry->text(), edManualID->text(),
                    deFromDate->GetDate()};
    // Setup takes the credit root before the debit root, the reverse of the order in the draft.
    Setup(laTitle->text(), visibleRoot(creditRoot), visibleRoot(debitRoot), FModify, false);
    if (modifying) {
        FEntryID = kept.EntryID;
        FNum = kept.Num;
        FForeignGroup = kept.Foreign;
        cbGroups->setCurrentIndex(kept.Group);
        laTitle->setText(kept.Title);
        bbInsertEntry->setText(kept.Button);
        edManualID->setText(kept.ManualID);
        if (kept.OldDate) {
            // The hour is put back separately by its list index, after setBackDate, so the choice
            // that stood in the list is the one that remains.
            setBackDate(cxOldDate, deFromDate, cbTime, kept.Date);
            cbTime->setCurrentIndex(kept.Hour);
        }
        // The box may have been changed just above, so the date fields are shown or hidden to
        // match it.
        cxOldDateChange();
        for (EntryGrid* grid : {sgDebit, sgCredit})
            grid->setCellColor(EntryEditing::ModifyColor());
    }
    cxAllDebit->setVisible(debitBoxShown);
    cxAllCredit->setVisible(creditBoxShown);
    if (debitBoxShown && cxAllDebit->isChecked())
        cxAllDebitChange();
    if (creditBoxShown && cxAllCredit->isChecked())
        cxAllCreditChange();
    // The description always comes from the draft, even when an entry is being modified; it is not
    // among the kept values.
    edDetails->setText(title);
    for (int s = 0; s < 2; ++s) {
        EntryGrid* grid = s == 0 ? sgDebit : sgCredit;
        // The rows that Setup left are removed first, so the grid holds the draft's rows alone, or
        // one blank row if the draft has none for this side.
        grid->setRowCount(0);
        for (const Row& row : std::as_const(sides[s])) {
            const int r = grid->appendRow();
            grid->setCellText(AccountCol, r, row.Account);
            grid->setCellText(AmountCol, r, row.Amount);
            grid->setCellText(DetailsCol, r, row.Details);
        }
        if (grid->rowCount() == 0)
            grid->appendRow();
        grid->setCurrentCell(0, 0);
    }
    // The draft holds no totals, so they are worked out from the rows just filled in.
    UpdateTotals();
    return true;
}

void TfmMultiEntry::bbLoadClick()
{
    // The loader gets the draft applied through this callback, with false and an error text coming
    // back when the content cannot be read.
    EntryDrafts::LoadInto(this, DraftExtension,
                          [this](const QStringList& lines, QString& error) { return applyDraft(lines, error); });
}
