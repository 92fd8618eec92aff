/*
 * Takes a batch of cheques in a grid, one per row, and writes them in one database transaction, so
 * that either the whole batch is stored or nothing is. Prepare must run first: it loads the banks
 * and groups and creates the cheque object; the direction then chosen decides which columns show
 * and what each row must contain. Edits, keys and clicks pass through handlers that fill cells,
 * open the date and account pickers and refresh the totals. Pressing OK warns about balances,
 * validates the rows, asks for confirmation and inserts. The bank names and bank IDs are parallel
 * lists, so an index found in one is used in the other.
 */
#include "TfmMultiCheques.h"

#include "AmountWidth.h"
#include "CheckEntryGroups.h"
#include "GridEnter.h"
#include "ErrorText.h"
#include "ExecPicker.h"
#include "FbTransaction.h"
#include "Formatting.h"
#include "Hijri.h"
#include "Money.h"
#include "NumberRefusal.h"
#include "NumberText.h"
#include "PlainLabel.h"
#include "ReadingOrder.h"
#include "ShownTextDelegate.h"
#include "PostingOptions.h"
#include "PostingAccounts.h"
#include "Prompts.h"
#include "RightCheck.h"
#include "TAccount.h"
#include "TSecurityClass.h"
#include "TfmAccountsTree.h"
#include "TfmBankBalances.h"
#include "TfmChequesMod.h"
#include "TfmConfig.h"
#include "TfmMain.h"
#include "TfmSelectDay.h"
#include "TypedDate.h"
#include "PickerKey.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

const QString TfmMultiCheques::IncompleteText = QStringLiteral("لابد من إدخال كافة بيانات الشيكات");
const QString TfmMultiCheques::ConfirmText = QStringLiteral("هل قُمت بمراجعة المُدخلات");
const QString TfmMultiCheques::NoBookNumberText = QStringLiteral("لا توجد شيكات متوفرة في دفتر الشيكات");
const QString TfmMultiCheques::NoAccountText =
    QStringLiteral("لم يُحدَّد الحساب: اكتب رمزه أو جزءاً من اسمه ثم Enter، أو انقر الخانة لاختياره من الشجرة");

namespace {

const QString ModuleKey = QStringLiteral("cheques");
const QString InsertErrorTitle = QStringLiteral("حدث خطأ أثناء إدراج الشيكات");
const QString TotalsErrorTitle = QStringLiteral("خطأ في قراءة قيمة الشيكات");
// These captions also state the side on which the typed account is posted: debit for outgoing
// cheques, credit for incoming ones. The switch in insertRows must agree with them.
const QString OutgoingAccountTitle = QStringLiteral("الحساب المدين (آخذ/مستفيد)");
const QString IncomingAccountTitle = QStringLiteral("الحساب الدائن (مُعطي/كاتب الشيك)");

// Built at each call because it quotes the current day limit, which is 0 when there is no main
// window.
QString tooOldText()
{
    return QStringLiteral("لا يُمكن إدخال تاريخ أقدم من ") + QString::number(fmMain ? fmMain->DaysLimit : 0)
           + QStringLiteral(" يوم");
}

// The bank column picks from the user's banks; the account number column
// is typed only for incoming cheques.
class ChequeGridDelegate : public QStyledItemDelegate
{
public:
    // The window is also the Qt parent, so the delegate is destroyed with it and the stored
    // pointer does not outlive its target.
    explicit ChequeGridDelegate(TfmMultiCheques* Window)
        : QStyledItemDelegate(Window), window(Window)
    {
    }

    // Returning no editor makes a cell read-only for the user, while code can still fill it
    // through SetCellText. That is how the account number of an outgoing cheque arrives from its
    // bank.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (index.column() == TfmMultiCheques::ColAccountNo && window->Direction != TChequeDirection::cdIncoming)
            return nullptr;
        if (index.column() == TfmMultiCheques::ColBank) {
            auto* combo = new QComboBox(parent);
            combo->addItems(window->BankNames);
            return combo;
        }
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (editor && index.column() == TfmMultiCheques::ColAccountNo)
            ReadLeftToRight(editor);
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            // Text that is not among the bank names gives index -1, so the list opens with nothing
            // selected instead of suggesting the first bank.
            combo->setCurrentIndex(window->BankNames.indexOf(index.data().toString()));
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            // This write raises cellChanged, and through it sgChequesPickListSelect fills in the
            // rest of the row from the bank.
            model->setData(index, combo->currentText());
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

protected:
    // Account numbers read left to right.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.column() == TfmMultiCheques::ColAccountNo)
            ReadLeftToRight(option);
    }

private:
    TfmMultiCheques* window;
};

} // namespace

TfmMultiCheques::TfmMultiCheques(QWidget* parent)
    : QWidget(parent)
{
    // Closing destroys the window, so nothing may use it after close() has been handled. Rows that
    // were not inserted are lost with it.
    setAttribute(Qt::WA_DeleteOnClose);
    buildWindow();
}

TfmMultiCheques::~TfmMultiCheques()
{
    delete Cheque;
}

void TfmMultiCheques::buildWindow()
{
    setObjectName(QStringLiteral("fmMultiCheques"));
    setLayoutDirection(Qt::RightToLeft);
    setAutoFillBackground(true);

    laTitle = plainLabel(this, QStringLiteral("laTitle"), QStringLiteral("إدراج متعدد للشيكات"));
    QFont big = laTitle->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 3);
    laTitle->setFont(big);
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("X"));
    SpeedButton1->setToolTip(QStringLiteral("إغلاق"));

    laChequeType = plainLabel(this, QStringLiteral("laChequeType"), QStringLiteral("نوع الشيكات"));
    cbDirection = new QComboBox(this);
    cbDirection->setObjectName(QStringLiteral("cbDirection"));
    cbDirection->addItems({QStringLiteral("صادرة"), QStringLiteral("واردة"), QStringLiteral("صادرة محلية")});
    // No direction is preselected. The grid has no rows until the user picks one, because
    // cbDirectionChange adds the first.
    cbDirection->setCurrentIndex(-1);
    laReceiveIn = plainLabel(this, QStringLiteral("laReceiveIn"), QStringLiteral("إستلام في حساب بنك"));
    cbBank = new QComboBox(this);
    cbBank->setObjectName(QStringLiteral("cbBank"));
    cbBank->setMinimumWidth(160);
    laChequeType1 = plainLabel(this, QStringLiteral("laChequeType1"), QStringLiteral("تفاصيل عامة"));
    edTitle = new QLineEdit(this);
    edTitle->setObjectName(QStringLiteral("edTitle"));
    // Bounded by the width of the details column, since this text is stored as the details of each
    // row that has none of its own.
    edTitle->setMaxLength(ChequeColumns::Details);
    laGroupTitle = plainLabel(this, QStringLiteral("laGroupTitle"), QStringLiteral("المجموعة"));
    cbGroups = new QComboBox(this);
    cbGroups->setObjectName(QStringLiteral("cbGroups"));
    laBalanceWarning = plainLabel(this, QStringLiteral("laBalanceWarning"), QStringLiteral("تحذير"));
    laBalanceWarning->setStyleSheet(QStringLiteral("color: maroon; background: #fff8dc;"));
    laBalanceWarning->hide();
    bbInsertMultiCheques1 = new QPushButton(QStringLiteral("أرصدة البنوك"), this);
    bbInsertMultiCheques1->setObjectName(QStringLiteral("bbInsertMultiCheques1"));

    sgCheques = new QTableWidget(0, ColumnCount, this);
    sgCheques->setObjectName(QStringLiteral("sgCheques"));
    sgCheques->setHorizontalHeaderLabels({QStringLiteral("رقم الشيك"), QStringLiteral("البنك"), QStringLiteral("إسم البنك"),
                                          QStringLiteral("رقم الحساب"), QStringLiteral("شيك بإسم"), QStringLiteral("القيمة"),
                                          QStringLiteral("تاريخ صرف الشيك"), QStringLiteral("الحساب"),
                                          QStringLiteral("التفصيل")});
    sgCheques->verticalHeader()->hide();
    sgCheques->setSelectionMode(QAbstractItemView::SingleSelection);
    sgCheques->setItemDelegate(new ChequeGridDelegate(this));
    // The amounts keep what was typed and show it formatted.
    ShowAmounts(sgCheques, {ColValue});
    AmountColumns(sgCheques, {ColValue});
    sgCheques->horizontalHeader()->setStretchLastSection(true);
    // Both objects are watched because key presses arrive at the table while mouse releases arrive
    // at its viewport.
    sgCheques->installEventFilter(this);
    sgCheques->viewport()->installEventFilter(this);

    bbAddRowCredit = new QPushButton(QStringLiteral("<"), this);
    bbAddRowCredit->setObjectName(QStringLiteral("bbAddRowCredit"));
    bbAddRowCredit->setToolTip(QStringLiteral("إضافة سطر جديد"));
    bbDeleteCredit = new QPushButton(QStringLiteral("X"), this);
    bbDeleteCredit->setObjectName(QStringLiteral("bbDeleteCredit"));

    laCountTitle = plainLabel(this, QStringLiteral("laCountTitle"), QStringLiteral("عدد الشيكات"));
    laCount = plainLabel(this, QStringLiteral("laCount"), QStringLiteral("0"));
    laTotalTitle = plainLabel(this, QStringLiteral("laTotalTitle"), QStringLiteral("المبلغ الكلي"));
    laTotal = plainLabel(this, QStringLiteral("laTotal"), QStringLiteral("0"));
    bbOk = new QPushButton(QStringLiteral("إضافة"), this);
    bbOk->setObjectName(QStringLiteral("bbOk"));
    bbCancel = new QPushButton(QStringLiteral("إلغاء"), this);
    bbCancel->setObjectName(QStringLiteral("bbCancel"));

    auto* top = new QHBoxLayout;
    top->addWidget(laTitle);
    top->addStretch(1);
    top->addWidget(SpeedButton1);
    auto* choices = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{laChequeType, cbDirection, laReceiveIn, cbBank, laChequeType1, edTitle,
                                                      laGroupTitle, cbGroups})
        choices->addWidget(w);
    choices->setStretchFactor(edTitle, 1);
    auto* warnings = new QHBoxLayout;
    warnings->addWidget(laBalanceWarning);
    warnings->addStretch(1);
    warnings->addWidget(bbInsertMultiCheques1);
    auto* rowButtons = new QVBoxLayout;
    rowButtons->addWidget(bbAddRowCredit);
    rowButtons->addWidget(bbDeleteCredit);
    rowButtons->addStretch(1);
    auto* gridRow = new QHBoxLayout;
    gridRow->addWidget(sgCheques, 1);
    gridRow->addLayout(rowButtons);
    auto* bottom = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{laCountTitle, laCount, laTotalTitle, laTotal})
        bottom->addWidget(w);
    bottom->addStretch(1);
    bottom->addWidget(bbOk);
    bottom->addWidget(bbCancel);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(top);
    outer->addLayout(choices);
    outer->addLayout(warnings);
    outer->addLayout(gridRow, 1);
    outer->addLayout(bottom);

    // The activated signal comes from a user's choice and not from setCurrentIndex, so resetting
    // the list in code does not rearrange the columns.
    connect(cbDirection, &QComboBox::activated, this, [this] { cbDirectionChange(); });
    // Cell changes made by code arrive here as well as typed ones. The filling flag keeps the
    // writes of sgChequesPickListSelect from re-entering this handler; the totals are refreshed
    // once after it returns.
    connect(sgCheques, &QTableWidget::cellChanged, this, [this](int row, int col) {
        if (col == ColBank && !filling)
            sgChequesPickListSelect(row);
        // The count and the total follow the rows as they are typed.
        if (!filling)
            ShowTotals(false);
    });
    connect(sgCheques, &QTableWidget::cellDoubleClicked, this, [this] { sgChequesDblClick(); });
    // The keyboard route to the same two pickers that the mouse opens. Both work on the current
    // cell, so the row passed in is not needed.
    OpenCellPickerByKey(sgCheques, {ColDate, ColAccount}, QStringLiteral("اختيار"), [this](int, int Column) {
        if (Column == ColDate)
            PickDate();
        else
            PickAccount();
    });
    connect(bbAddRowCredit, &QPushButton::clicked, this, [this] { bbAddRowCreditClick(); });
    connect(bbDeleteCredit, &QPushButton::clicked, this, [this] { bbDeleteCreditClick(); });
    connect(bbInsertMultiCheques1, &QPushButton::clicked, this, [this] { bbInsertMultiCheques1Click(); });
    connect(bbOk, &QPushButton::clicked, this, [this] { bbOkClick(); });
    connect(bbCancel, &QPushButton::clicked, this, [this] { bbCancelClick(); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { bbCancelClick(); });
}

// Can be called again on the same window: lists, rows and cheque object are replaced, not added
// to. It returns false without showing the window when CheckEntryGroups refuses, so the caller
// must look at the result.
bool TfmMultiCheques::Prepare()
{
    BankNames.clear();
    BankIDs.clear();
    dmData->FillBanksList(BankNames, BankIDs);
    cbBank->clear();
    cbBank->addItems(BankNames);
    cbBank->setCurrentIndex(-1);
    // The receiving bank applies to incoming cheques alone, so it stays hidden until
    // cbDirectionChange shows it.
    cbBank->hide();
    laReceiveIn->hide();
    // The window owns this object. Deleting the previous one first prevents a leak on a repeated
    // call, and deleting null on the first call does nothing.
    delete Cheque;
    Cheque = new TCheque(dmData->IBConnection1, dmData->SQLTransaction1);
    sgCheques->setRowCount(0);
    if (!CheckEntryGroups(fmMain ? fmMain->UserID : 0, laGroupTitle, cbGroups, SingleGroup, Groups, GroupID))
        return false;
    // The type of the cheques comes first.
    cbDirection->setFocus();
    show();
    return true;
}

// Row and Col name the cell where Enter was pressed. If the cursor is elsewhere by now, stepping
// again would skip a cell.
void TfmMultiCheques::EnterInCell(int Row, int Col)
{
    // A bank chosen in its cell has moved the cursor on already.
    if (sgCheques->currentRow() != Row || sgCheques->currentColumn() != Col)
        return;
    sgChequesKeyDown();
}

bool TfmMultiCheques::eventFilter(QObject* Watched, QEvent* Event)
{
    // Enter on a cell acts on its press, as in a cell's editor.
    if (gridEnterFilter(sgCheques, this, Watched, Event, [this](int Row, int Column) { EnterInCell(Row, Column); },
                        [this] { sgChequesKeyDown(); }))
        return true;
    // The press has already made the clicked cell current, so the handler can work from the
    // current row and column. The event is passed on afterwards, and normal selection still
    // happens.
    if (Watched == sgCheques->viewport() && Event->type() == QEvent::MouseButtonRelease) {
        sgChequesMouseUp();
    }
    return QWidget::eventFilter(Watched, Event);
}

// ---------------------------------------------------------------- cells

QString TfmMultiCheques::CellText(int Row, int Col) const
{
    // A cell that was never written has no item at all. Reading it as empty text spares the
    // callers a null check.
    const QTableWidgetItem* item = sgCheques->item(Row, Col);
    return item ? item->text() : QString();
}

// The table takes ownership of a new item. Both branches raise cellChanged, so a caller writing to
// the bank column would start the bank fill unless it sets filling first.
void TfmMultiCheques::SetCellText(int Row, int Col, const QString& Text)
{
    if (QTableWidgetItem* item = sgCheques->item(Row, Col))
        item->setText(Text);
    else
        sgCheques->setItem(Row, Col, new QTableWidgetItem(Text));
}

void TfmMultiCheques::addRow()
{
    sgCheques->insertRow(sgCheques->rowCount());
}

void TfmMultiCheques::moveTo(int Row, int Col)
{
    sgCheques->setCurrentCell(Row, Col);
}

// Hidden columns are ignored, so text left over from another direction does not make a row count.
// For example, a row holding just a bank name becomes empty once the direction is incoming, where
// that column is hidden.
bool TfmMultiCheques::IsRowEmpty(int Row) const
{
    for (int c = 0; c < ColumnCount; ++c)
        if (!sgCheques->isColumnHidden(c) && !CellText(Row, c).trimmed().isEmpty())
            return false;
    return true;
}

// Each visible column before the details must have text. Details may be blank when the general
// details field is filled, the same fallback insertRows uses. Only presence is tested here;
// whether a number, amount or date can be read is checked elsewhere.
bool TfmMultiCheques::IsRowComplete(int Row) const
{
    for (int c = 0; c < ColDetails; ++c)
        if (!sgCheques->isColumnHidden(c) && CellText(Row, c).trimmed().isEmpty())
            return false;
    return !CellText(Row, ColDetails).trimmed().isEmpty() || !edTitle->text().trimmed().isEmpty();
}

// Day 1 of month 9 in 1445 becomes "1-9-1445" in Hijri, without padding; 5 March 2024 becomes
// "05/03/2024" in Gregorian. ReadDate reads this text back from the cell, so the two must stay
// compatible.
QString TfmMultiCheques::DateText(const QDate& Date) const
{
    if (isHijri()) {
        quint16 y = 0, m = 0, d = 0;
        ToHijri(Date, y, m, d);
        return QStringLiteral("%1-%2-%3").arg(d).arg(m).arg(y);
    }
    return Date.toString(QStringLiteral("dd/MM/yyyy"));
}

// On failure Date keeps its previous value, so callers must test the result before using it.
bool TfmMultiCheques::ReadDate(const QString& Text, QDate& Date) const
{
    // Day, month and year as typed, in the calendar of the settings.
    const std::optional<QDate> day = isHijri() ? ReadTypedHijriDate(Text) : ReadTypedGregorianDate(Text);
    if (!day)
        return false;
    Date = *day;
    return true;
}

// Without a settings window the calendar is Gregorian.
bool TfmMultiCheques::isHijri() const
{
    return fmConfig && fmConfig->IsHijri();
}

// ---------------------------------------------------------------- handlers

void TfmMultiCheques::cbDirectionChange()
{
    // The cases follow the order in which the choices were added to the list. The default covers
    // index 0 and also -1, where nothing is chosen.
    switch (cbDirection->currentIndex()) {
    case 1: Direction = TChequeDirection::cdIncoming; break;
    case 2: Direction = TChequeDirection::cdLocalOutgoing; break;
    default: Direction = TChequeDirection::cdOutgoing; break;
    }
    // An outgoing cheque picks one of the user's banks, an incoming one has its bank name typed,
    // and a local one has no second account. Hiding a column keeps its text, which is why the row
    // checks skip hidden columns.
    sgCheques->setColumnHidden(ColBank, isIncoming());
    sgCheques->setColumnHidden(ColBankName, !isIncoming());
    sgCheques->setColumnHidden(ColAccount, isLocal());
    if (sgCheques->rowCount() == 0)
        addRow();
    if (!isLocal()) {
        // PickAccount uses this caption in the title of the tree, so it must be set before an
        // account is asked for.
        sgCheques->horizontalHeaderItem(ColAccount)->setText(isIncoming() ? IncomingAccountTitle : OutgoingAccountTitle);
        // Wide enough for the caption it now has.
        QHeaderView* header = sgCheques->horizontalHeader();
        // The column may grow but never shrinks here, so a width the user has enlarged is kept.
        header->resizeSection(ColAccount, std::max(header->sectionSize(ColAccount), header->sectionSizeHint(ColAccount)));
    }
    // Incoming cheques all go into the single bank chosen here, which GetRowBank then returns for
    // each row.
    cbBank->setVisible(isIncoming());
    laReceiveIn->setVisible(isIncoming());
}

// Moves the cursor along the row after Enter, doing the work of the cell being left: an account is
// resolved, a value triggers the balance check, and details lead to the next row.
void TfmMultiCheques::sgChequesKeyDown()
{
    const int row = sgCheques->currentRow();
    const int col = sgCheques->currentColumn();
    if (row < 0 || col < 0)
        return;
    if (col == ColAccount && CellText(row, col).trimmed().isEmpty()) {
        // Nothing to resolve: the account is asked for, not guessed.
        prompts().message(this, windowTitle(), NoAccountText, Prompts::Icon::Warning);
        return;
    }
    // A bracket marks a caption already resolved, which then just moves on. Other text is resolved
    // and written back. The cursor advances whether or not an account was found; CheckAccounts
    // refuses an unknown one before anything is inserted.
    if (col == ColAccount && !CellText(row, col).contains(QLatin1Char('['))) {
        QString text = CellText(row, col);
        QStringList items;
        if (fmMain && fmMain->Accounts)
            fmMain->Accounts->ResolveAccountText(text, items, false, fmMain->UserID);
        SetCellText(row, col, text);
        moveTo(row, ColDetails);
        return;
    }
    // Skipping one hidden column is enough, because after a direction is chosen no two hidden
    // columns are adjacent. For incoming cheques, leaving the number steps over the hidden bank
    // list to the bank name. The result is capped at the details column.
    auto nextShown = [this](int c) {
        ++c;
        if (c < ColumnCount && sgCheques->isColumnHidden(c))
            ++c;
        return qMin(c, int(ColDetails));
    };
    if (col == ColValue) {
        CheckBalances();
        // The move must come before PickDate, which does nothing unless the date column is
        // current.
        moveTo(row, ColDate);
        if (CellText(row, ColDate).trimmed().isEmpty())
            PickDate();
    } else if (col == ColDetails) {
        // Enter in the details of the last row makes a new one. The spare row left at the end does
        // no harm, since empty rows are skipped in totals, validation and insertion.
        if (row == sgCheques->rowCount() - 1)
            addRow();
        moveTo(row + 1, ColNum);
        UpdateTotals();
    } else {
        moveTo(row, nextShown(col));
    }
}

// Completes a row from its chosen bank: the account number, and the next cheque number if the bank
// manages its books. If no number is available the user is told and the number cell stays as it
// was.
void TfmMultiCheques::sgChequesPickListSelect(int Row)
{
    const int index = BankNames.indexOf(CellText(Row, ColBank));
    if (index < 0 || !Cheque)
        return;
    TBankInfo bank;
    if (!Cheque->GetBank(BankIDs.at(index), bank))
        return;
    // Set for the whole fill, so that the writes below do not come back through cellChanged. Each
    // path from here on must reach the line that clears it, or later edits would no longer update
    // the totals.
    filling = true;
    SetCellText(Row, ColAccountNo, bank.AccountNo);
    if (bank.BookManagement) {
        const int next = NextBookChequeNo(bank.BankID);
        if (next > 0)
            SetCellText(Row, ColNum, QString::number(next));
        else
            prompts().message(this, windowTitle(), NoBookNumberText);
    }
    filling = false;
    moveTo(Row, ColTitle);
}

// Each picker checks the current column itself, so a click elsewhere opens nothing. A filled
// account cell is left alone on a single click. Trying the account first also keeps an accepted
// date, which moves the cursor to the account, from opening the tree in the same click.
void TfmMultiCheques::sgChequesMouseUp()
{
    const int row = sgCheques->currentRow();
    if (row >= 0 && CellText(row, ColAccount).trimmed().isEmpty())
        PickAccount();
    PickDate();
}

// Here the date comes first. When it is accepted the cursor moves to the account column, so the
// account tree follows at once; for local cheques it moves to the details and the tree stays
// closed. Unlike a single click, this also reopens a filled account cell.
void TfmMultiCheques::sgChequesDblClick()
{
    PickDate();
    PickAccount();
}

void TfmMultiCheques::PickDate()
{
    const int row = sgCheques->currentRow();
    if (row < 0 || sgCheques->currentColumn() != ColDate || !fmSelectDay)
        return;
    // The picker opens on the date already in the cell if that can be read, and otherwise on
    // today.
    QDate start = QDate::currentDate();
    QDate typed;
    if (!CellText(row, ColDate).trimmed().isEmpty() && ReadDate(CellText(row, ColDate), typed))
        start = typed;
    fmSelectDay->SetDay(QDateTime(start, QTime(0, 0)));
    if (execPicker(fmSelectDay, sgCheques) != QDialog::Accepted)
        return;
    const QDate chosen = fmSelectDay->SelectedDate.date();
    // The chosen day plus the limit, taken at midnight, must not lie before the server's time.
    // With a limit of 3 and a server time of 10 May 09:00, 7 May gives 10 May 00:00 and is
    // refused, while 8 May gives 11 May 00:00 and passes. ValidateRows applies the same test to
    // typed dates.
    if (QDateTime(chosen.addDays(fmMain ? fmMain->DaysLimit : 0), QTime(0, 0)) < dmData->GetServerTime()) {
        prompts().message(this, windowTitle(), tooOldText(), Prompts::Icon::Warning);
        return;
    }
    SetCellText(row, ColDate, DateText(chosen));
    moveTo(row, isLocal() ? ColDetails : ColAccount);
}

void TfmMultiCheques::PickAccount()
{
    const int row = sgCheques->currentRow();
    if (row < 0 || sgCheques->currentColumn() != ColAccount || !fmAccountsTree)
        return;
    fmAccountsTree->ShowTree(QStringLiteral("اختيار  ") + sgCheques->horizontalHeaderItem(ColAccount)->text(), -1, true,
                             true, 1, false);
    // The text of the tree is stored as the caption, from which CheckAccounts and insertRows later
    // extract the account code.
    if (execPicker(fmAccountsTree, sgCheques) == QDialog::Accepted)
        SetCellText(row, ColAccount, fmAccountsTree->SelectedText);
}

void TfmMultiCheques::bbAddRowCreditClick()
{
    addRow();
    // Adding or removing a row does not raise cellChanged, so both row buttons refresh the totals
    // themselves.
    UpdateTotals();
}

void TfmMultiCheques::bbDeleteCreditClick()
{
    const int row = sgCheques->currentRow();
    // The current row is -1 when no cell is current; then nothing is removed.
    if (row >= 0)
        sgCheques->removeRow(row);
    UpdateTotals();
}

void TfmMultiCheques::bbInsertMultiCheques1Click()
{
    // The cheques window's report, which it keeps until it closes.
    if (auto* cheques = qobject_cast<TfmChequesMod*>(parentWidget())) {
        cheques->bbInsertMultiCheques1Click();
        return;
    }
    // Without the cheques window as parent, this window creates its own report on first use and
    // keeps it for later clicks.
    if (!ownBalances)
        ownBalances = std::make_unique<TfmBankBalances>();
    ownBalances->ShowReport();
}

void TfmMultiCheques::bbCancelClick()
{
    close();
}

void TfmMultiCheques::closeEvent(QCloseEvent* Event)
{
    // Listeners run while the window still exists. Accepting the event afterwards leads to its
    // deletion, so this is their moment to drop any pointer to it.
    emit closed();
    QWidget::closeEvent(Event);
}

// The balance check only warns and never stops the insertion. The window closes after success
// alone; on a refusal or failure it stays open with its rows, so the user can correct them.
void TfmMultiCheques::bbOkClick()
{
    if (!HasRight(this, {&TSecurityClass::CanUseChq}))
        return;
    CheckBalances();
    if (!ValidateRows())
        return;
    if (!prompts().question(this, windowTitle(), ConfirmText))
        return;
    if (InsertCheques())
        close();
}

// ---------------------------------------------------------------- numbers

int TfmMultiCheques::MaxGridChequeNo(int BankID)
{
    // -1 means that no row of this bank holds a readable number. Numbers that cannot be read are
    // passed over here; insertRows refuses them.
    int best = -1;
    for (int r = 0; r < sgCheques->rowCount(); ++r) {
        const int index = BankNames.indexOf(CellText(r, ColBank));
        if (index < 0 || BankIDs.at(index) != BankID || CellText(r, ColNum).trimmed().isEmpty())
            continue;
        bool ok = false;
        const int n = ArabicDigitsToLatin(CellText(r, ColNum)).trimmed().toInt(&ok);
        if (ok)
            best = qMax(best, n);
    }
    return best;
}

// Rows in the grid are not stored yet, so the database alone would offer the same number twice. If
// the grid's highest number is 105, the search starts at 106 and takes the first number found in a
// book. With none in the grid, the database's next number is used.
int TfmMultiCheques::NextBookChequeNo(int BankID)
{
    int m = MaxGridChequeNo(BankID);
    if (m == -1)
        return Cheque->GetNextBookChequeNo(BankID);
    for (;;) {
        ++m;
        bool noBook = false;
        if (Cheque->IsChequeNoInBook(BankID, m, noBook))
            return m;
        // The loop has no upper bound of its own: it relies on IsChequeNoInBook setting noBook
        // when the books are exhausted.
        if (noBook)
            return -1;
    }
}

// The reporting form: the first unreadable amount is shown to the user and ends the reading.
// Callers must also be ready for Money::Overflow.
bool TfmMultiCheques::ReadTotals(int& Count, qint64& Units)
{
    return readTotals(Count, Units, true);
}

// Count covers each row that is not empty, even one without a usable amount: of three rows, one
// empty, one lacking a value and one with 100, it is 2. Amounts are summed as whole units, which
// avoids the rounding drift of adding doubles.
bool TfmMultiCheques::readTotals(int& Count, qint64& Units, bool Report)
{
    Count = 0;
    Units = 0;
    bool read = true;
    const int decimals = PostingAmountDecimals();
    for (int r = 0; r < sgCheques->rowCount(); ++r) {
        if (IsRowEmpty(r))
            continue;
        ++Count;
        const QString text = ArabicDigitsToLatin(CellText(r, ColValue)).trimmed();
        double value = 0;
        std::optional<qint64> units;
        // A blank amount is not an error at this point, as the row may still be being typed.
        // IsRowComplete rejects it on OK.
        if (text.isEmpty())
            continue;
        // Two failures meet here: text that is not an amount, and an amount that cannot be
        // expressed in units. The inner assignment leaves the units ready for the sum.
        if (!TryStrToAmount(text, value) || !(units = Money::AmountToUnits(value, decimals))) {
            if (Report) {
                TfmMain::ShowError(ModuleKey, TotalsErrorTitle,
                                   QStringLiteral("السطر %1: ").arg(r + 1)
                                       + NotANumberText(sgCheques->horizontalHeaderItem(ColValue)->text(),
                                                        CellText(r, ColValue)),
                                   true);
                return false;
            }
            read = false;   // the other rows still count
            continue;
        }
        Money::Add(Units, *units);
    }
    return read;
}

void TfmMultiCheques::UpdateTotals()
{
    ShowTotals(true);
}

// With Report, a failure shows an error and leaves the old figures standing. Without it, as during
// typing, no message interrupts the user and the total becomes a dash.
void TfmMultiCheques::ShowTotals(bool Report)
{
    int count = 0;
    qint64 units = 0;
    bool read = false;
    try {
        read = readTotals(count, units, Report);
    } catch (const Money::Overflow&) {
        if (Report)
            TfmMain::ShowError(ModuleKey, TotalsErrorTitle, Money::OverflowText(), true);
    }
    if (!read) {
        // While typing, a total that cannot be read yet is shown as none.
        if (!Report) {
            laCount->setText(QString::number(count));
            laTotal->setText(QStringLiteral("-"));
        }
        return;
    }
    laCount->setText(QString::number(count));
    // The number of decimals displayed is a separate setting from the posting decimals used for
    // the sum, so it changes the label and not the amount.
    const int shown = fmMain ? fmMain->Precision.toInt() : 2;
    laTotal->setText(Money::FormatUnits(units, PostingAmountDecimals(), shown).trimmed());
}

// Returns -1 when no bank is chosen or the name is not in the list. Callers must test for this
// before asking for the bank.
int TfmMultiCheques::GetRowBank(int Row)
{
    if (isIncoming()) {
        const int index = cbBank->currentIndex();
        return index >= 0 && index < BankIDs.size() ? BankIDs.at(index) : -1;
    }
    const int index = BankNames.indexOf(CellText(Row, ColBank));
    return index >= 0 ? BankIDs.at(index) : -1;
}

// Sums the whole batch for one bank, because cheques that are each covered may together exceed the
// balance.
qint64 TfmMultiCheques::GetBankRowsTotal(int BankID)
{
    const int decimals = PostingAmountDecimals();
    qint64 total = 0;
    for (int r = 0; r < sgCheques->rowCount(); ++r) {
        if (IsRowEmpty(r) || GetRowBank(r) != BankID)
            continue;
        double value = 0;
        if (!TryStrToAmount(ArabicDigitsToLatin(CellText(r, ColValue)).trimmed(), value))
            continue;   // counts 0
        if (const std::optional<qint64> units = Money::AmountToUnits(value, decimals))
            total = Money::Sum(total, *units);
    }
    return total;
}

void TfmMultiCheques::CheckBalances()
{
    // Incoming cheques do not draw on the user's bank, so there is nothing to compare.
    if (isIncoming() || !Cheque)
        return;
    laBalanceWarning->hide();
    try {
        for (int r = 0; r < sgCheques->rowCount(); ++r) {
            if (IsRowEmpty(r))
                continue;
            const int bankID = GetRowBank(r);
            if (bankID < 0)
                continue;
            const qint64 sum = GetBankRowsTotal(bankID);
            qint64 balance = 0, outgoing = 0, incoming = 0;
            if (!Cheque->GetBankBalanceUnits(bankID, balance, outgoing, incoming))
                continue;
            // Outgoing cheques already recorded are deducted first. With a balance of 1000 and 300
            // outgoing, 700 is left; two rows of 400 from that bank total 800 and bring up the
            // warning, though either alone would pass.
            const qint64 covered = Money::Difference(balance, outgoing);
            if (covered < sum) {
                TBankInfo bank;
                Cheque->GetBank(bankID, bank);
                // There is one label for all banks, so if several fall short, the last one in row
                // order is named.
                laBalanceWarning->setText(QStringLiteral("الرصيد لايكفي في حساب ") + bank.BankName);
                laBalanceWarning->show();
            }
        }
    } catch (const std::exception& e) {
        // Information only: a bank that cannot be read gives no warning.
        laBalanceWarning->setText(ExceptionText(e));
        laBalanceWarning->show();
    }
}

// ---------------------------------------------------------------- checks and insertion

bool TfmMultiCheques::ValidateRows()
{
    // Checks amounts, then completeness and dates row by row, then accounts, and stops at the
    // first problem. Nothing is written to the database here.
    int count = 0;
    qint64 units = 0;
    bool valid = true;
    try {
        valid = ReadTotals(count, units);
    } catch (const Money::Overflow&) {
        TfmMain::ShowError(ModuleKey, TotalsErrorTitle, Money::OverflowText(), true);
        valid = false;
    }
    // Also refreshes the count label, which the success message of insertRows quotes.
    if (valid)
        UpdateTotals();
    bool anyComplete = false;
    // Read once, so all rows are measured against the same moment, and by the server's clock
    // instead of this computer's.
    const QDateTime now = dmData->GetServerTime();
    for (int r = 0; valid && r < sgCheques->rowCount(); ++r) {
        if (IsRowEmpty(r))
            continue;
        if (!IsRowComplete(r)) {
            valid = false;
            break;
        }
        QDate date;
        if (!ReadDate(CellText(r, ColDate), date)) {
            // The cell keeps its text and is shown to the user; no row is added.
            moveTo(r, ColDate);
            prompts().message(this, windowTitle(),
                              QStringLiteral("السطر %1: ").arg(r + 1)
                                  + NotADateText(sgCheques->horizontalHeaderItem(ColDate)->text(), CellText(r, ColDate),
                                                 isHijri()),
                              Prompts::Icon::Warning);
            // Returns at once because the user has already been told the row and the text at
            // fault; the general message below would add nothing.
            return false;
        }
        if (QDateTime(date.addDays(fmMain ? fmMain->DaysLimit : 0), QTime(0, 0)) < now) {
            prompts().message(this, windowTitle(), tooOldText(), Prompts::Icon::Warning);
            valid = false;
            break;
        }
        anyComplete = true;
    }
    // Also reached when every row is empty, since a batch needs at least one complete row.
    if (!valid || !anyComplete) {
        prompts().message(this, windowTitle(), IncompleteText);
        return false;
    }
    // Local cheques have no account column, so there are no accounts to check.
    return isLocal() || CheckAccounts();
}

// Confirms that each caption leads to an existing account visible to this user. The first failure
// is named and ends the check.
bool TfmMultiCheques::CheckAccounts()
{
    TAccount* accounts = fmMain ? fmMain->Accounts : nullptr;
    if (!accounts)
        return false;
    for (int r = 0; r < sgCheques->rowCount(); ++r) {
        const QString caption = CellText(r, ColAccount);
        if (IsRowEmpty(r) || caption.trimmed().isEmpty())
            continue;
        const int id = accounts->GetAccountIDByCode(TAccount::GetCodeFromTitle(caption), true, false);
        // An account the user may not see is as unknown here as a missing one.
        if (id <= 0 || !accounts->IsVisibleToUser(id, fmMain->UserID)) {
            prompts().message(this, windowTitle(),
                              QStringLiteral("الحساب ") + caption + QStringLiteral(" غير موجود"));
            return false;
        }
    }
    return true;
}

void TfmMultiCheques::fail(const QString& Detail)
{
    // Undoes the rows already inserted in this batch, so the user can correct the fault and press
    // OK again without storing duplicates. The transaction is shared, so any other uncommitted
    // work on it is undone too.
    dmData->SQLTransaction1->rollbackQuietly();
    TfmMain::ShowError(ModuleKey, InsertErrorTitle, Detail, true);
}

// Turns an exception from any row into the same rollback and message as an ordinary failure, so
// callers need only look at the result.
bool TfmMultiCheques::InsertCheques()
{
    try {
        return insertRows();
    } catch (const std::exception& e) {
        fail(ExceptionText(e));
        return false;
    }
}

bool TfmMultiCheques::insertRows()
{
    if (!Cheque || !fmMain)
        return false;
    // The right again, where the cheques are written.
    if (!HasRight(this, {&TSecurityClass::CanUseChq}))
        return false;
    // If the list has no current entry, value() returns a default group instead of reading outside
    // the list.
    const int groupID = SingleGroup ? GroupID : Groups.value(cbGroups->currentIndex()).GroupID;
    // Every row's bank account is named before the first cheque is drawn.
    for (int r = 0; r < sgCheques->rowCount(); ++r) {
        TBankInfo bank;
        // Rows whose bank is missing or unreadable are passed over here; the insertion loop below
        // reports them as errors.
        if (IsRowEmpty(r) || GetRowBank(r) < 0 || !Cheque->GetBank(GetRowBank(r), bank))
            continue;
        // The account checked depends on the direction and must be the same one that the switch
        // further down posts to. Otherwise a missing account would go unnoticed until cheques were
        // already being inserted.
        const PostingAccounts::Need need =
            Direction == TChequeDirection::cdOutgoing   ? PostingAccounts::BankOutgoing(bank.BankName, bank.OrigAccountID)
            : Direction == TChequeDirection::cdIncoming ? PostingAccounts::BankIncoming(bank.BankName, bank.ReceivedAccountID)
                                                        : PostingAccounts::BankAccount(bank.BankName, bank.AccountID);
        if (!PostingAccounts::Check(this, {need}))
            return false;
    }
    TAccount* accounts = fmMain->Accounts;
    for (int r = 0; r < sgCheques->rowCount(); ++r) {
        if (IsRowEmpty(r))
            continue;
        // -1 stands for no account, which is what a local cheque keeps.
        int accountID = -1;
        const QString caption = CellText(r, ColAccount).trimmed();
        if (!isLocal() && !caption.isEmpty()) {
            accountID = accounts->GetAccountIDByCode(TAccount::GetCodeFromTitle(caption), true, false);
            if (accountID <= 0 || !accounts->IsVisibleToUser(accountID, fmMain->UserID))
                accountID = -1;
        }
        const int bankID = GetRowBank(r);
        TBankInfo bank;
        if (bankID < 0) {
            fail(QStringLiteral("لم يتم تحديد البنك في السطر ") + QString::number(r + 1));
            return false;
        }
        if (!Cheque->GetBank(bankID, bank)) {
            fail(Cheque->GetLastError());
            return false;
        }
        int debit = -1, credit = -1;
        // The typed account and the bank's account take opposite sides: for an outgoing cheque the
        // beneficiary is debited and the bank credited, for an incoming one the reverse. A local
        // cheque has just the credit side.
        switch (Direction) {
        case TChequeDirection::cdOutgoing:
            debit = accountID;
            credit = bank.OrigAccountID;
            break;
        case TChequeDirection::cdIncoming:
            debit = bank.ReceivedAccountID;
            credit = accountID;
            break;
        case TChequeDirection::cdLocalOutgoing:
            debit = -1;
            credit = bank.AccountID;
            break;
        }
        const QString details =
            CellText(r, ColDetails).trimmed().isEmpty() ? edTitle->text() : CellText(r, ColDetails);
        QDate date;
        bool numberOk = false;
        // ValidateRows tests only that a number is present, so this is where "12a", or a number
        // too large for an int such as 3000000000, is refused. Rows inserted before it are then
        // rolled back.
        const int number = ArabicDigitsToLatin(CellText(r, ColNum)).trimmed().toInt(&numberOk);
        double value = 0;
        if (!ReadDate(CellText(r, ColDate), date) || !numberOk
            || !TryStrToAmount(ArabicDigitsToLatin(CellText(r, ColValue)).trimmed(), value)) {
            fail(QStringLiteral("لا يُمكن قراءة رقم أو تاريخ أو قيمة الشيك في السطر ") + QString::number(r + 1));
            return false;
        }
        int entryID = 0;
        // Credit is passed before debit. Both are plain integers, so swapping them would compile
        // and post each cheque the wrong way round.
        const int chequeID = Cheque->InsertCheque(
            groupID, bank.BankID, number, CellText(r, ColAccountNo), CellText(r, ColTitle), value,
            QDateTime(date, QTime(0, 0)), dmData->GetServerTime(), credit, debit, Direction, details,
            isIncoming() ? CellText(r, ColBankName) : CellText(r, ColBank), entryID, false);
        if (chequeID == -1) {
            fail(Cheque->GetLastError());
            return false;
        }
    }
    // The only commit, reached after the last row has succeeded. Moving it into the loop would
    // leave part of a batch stored when a later row fails.
    dmData->Commit();
    prompts().message(this, windowTitle(), QStringLiteral("تم إدراج ") + laCount->text() + QStringLiteral(" شيك"));
    return true;
}
