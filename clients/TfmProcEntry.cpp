/*
 * Shows the entry form for one procedure and records it with its accounts and values.
 * LoadProcEntry comes first: it creates the data objects, reads the procedure and fills the grid
 * along with lists indexed by grid row. The entry type decides where values come from: fixed
 * amounts, a percentage of one amount, typed cells, or formulas. CalcTotal, ApplyPercentages and
 * EvalFormulas keep the value cells and total current, through signals and the key filter.
 * bbApplyClick validates, resolves the accounts of each row, stores the result, prints the receipt
 * and closes the form.
 */
#include "TfmProcEntry.h"

#include "AccountsOperation.h"
#include "AmountWidth.h"
#include "CheckEntryGroups.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "HistoryEdits.h"
#include "PlainLabel.h"
#include "ProcClientSearch.h"
#include "ProcFormula.h"
#include "Prompts.h"
#include "ReadingOrder.h"
#include "RightCheck.h"
#include "TAccount.h"
#include "TSecurityClass.h"
#include "TdmData.h"
#include "TfmAccountsTree.h"
#include "TfmMain.h"
#include "TfmProcHistoryReport.h"
#include "PickerKey.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <exception>

namespace {

const QString ModuleKey = QStringLiteral("procedures");

} // namespace

// Placeholder for a cell that still needs an account. It contains no square bracket, which is how
// ItemsFilled tells it from a chosen account.
const QString TfmProcEntry::ChooseAccountText = QStringLiteral("اختر حساب");

TfmProcEntry::TfmProcEntry(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setAttribute(Qt::WA_DeleteOnClose);
    buildWindow();
}

TfmProcEntry::~TfmProcEntry() = default;

void TfmProcEntry::buildWindow()
{
    setObjectName(QStringLiteral("fmProcEntry"));
    setLayoutDirection(Qt::RightToLeft);
    resize(767, 520);

    laTitle = plainLabel(this, QStringLiteral("laTitle"));
    QFont big = laTitle->font();
    big.setPointSizeF(big.pointSizeF() * 1.8);
    big.setBold(true);
    laTitle->setFont(big);
    // Sets edTitle and edDetails, which the form rows and the event filters below rely on.
    MakeHistoryEdits(this, edTitle, edDetails);
    laValue = plainLabel(this, QStringLiteral("laValue"), QStringLiteral("القيمة"));
    edValue = new QLineEdit(this);
    edValue->setObjectName(QStringLiteral("edValue"));
    AmountField(edValue);
    laGroupTitle = plainLabel(this, QStringLiteral("laGroupTitle"), QStringLiteral("المجموعة"));
    cbGroups = new QComboBox(this);
    cbGroups->setObjectName(QStringLiteral("cbGroups"));

    gbClient = new QGroupBox(QStringLiteral("العميل"), this);
    gbClient->setObjectName(QStringLiteral("gbClient"));
    edSearchClient = new QLineEdit(gbClient);
    edSearchClient->setObjectName(QStringLiteral("edSearchClient"));
    bbSearch = new QPushButton(QStringLiteral("بحث"), gbClient);
    bbSearch->setObjectName(QStringLiteral("bbSearch"));
    laClient = plainLabel(gbClient, QStringLiteral("laClient"), QStringLiteral("-"));
    auto* clientLayout = new QHBoxLayout(gbClient);
    clientLayout->addWidget(edSearchClient);
    clientLayout->addWidget(bbSearch);
    clientLayout->addWidget(laClient, 1);

    gbItems = new QGroupBox(this);
    gbItems->setObjectName(QStringLiteral("gbItems"));
    StringGrid1 = new QTableWidget(0, ColumnCount, gbItems);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setHorizontalHeaderLabels({QStringLiteral("ItemID"), QStringLiteral("اﻹجراء"), QStringLiteral("القيمة"),
                                            QStringLiteral("الحساب المدين"), QStringLiteral("الحساب الدائن")});
    StringGrid1->setColumnHidden(ColItemID, true);
    StringGrid1->setColumnWidth(ColName, 300);
    StringGrid1->setColumnWidth(ColValue, 100);
    StringGrid1->setColumnWidth(ColDebit, 140);
    StringGrid1->setColumnWidth(ColCredit, 140);
    AmountColumns(StringGrid1, {ColValue});
    StringGrid1->verticalHeader()->hide();
    // The form sees the grid's keys first, which lets eventFilter recompute formulas on a key
    // press.
    StringGrid1->installEventFilter(this);
    cxInitialBill = new QCheckBox(QStringLiteral("فاتورة مبدئية"), gbItems);
    cxInitialBill->setObjectName(QStringLiteral("cxInitialBill"));
    laTotal = plainLabel(gbItems, QStringLiteral("laTotal"), QStringLiteral("0.0"));
    ReadLeftToRight(laTotal);
    laCurrency = plainLabel(gbItems, QStringLiteral("laCurrency"));
    auto* totals = new QHBoxLayout;
    totals->addWidget(cxInitialBill);
    totals->addStretch();
    totals->addWidget(laTotal);
    totals->addWidget(laCurrency);
    auto* itemsLayout = new QVBoxLayout(gbItems);
    itemsLayout->addWidget(StringGrid1, 1);
    itemsLayout->addLayout(totals);

    laNeedApprove = plainLabel(this, QStringLiteral("laNeedApprove"), QStringLiteral("هذا اﻹجراء يتطلب إعتماد"));
    laNeedApprove->setStyleSheet(QStringLiteral("color: green"));
    bbApply = new QPushButton(QStringLiteral("تنفيذ"), this);
    bbApply->setObjectName(QStringLiteral("bbApply"));
    BitBtn3 = new QPushButton(QStringLiteral("إلغاء"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));

    auto* form = new QFormLayout;
    form->addRow(plainLabel(QStringLiteral("عنوان المعاملة"), this), edTitle);
    form->addRow(plainLabel(QStringLiteral("تفاصيل"), this), edDetails);
    form->addRow(laValue, edValue);
    form->addRow(laGroupTitle, cbGroups);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(laNeedApprove);
    buttons->addStretch();
    buttons->addWidget(bbApply);
    buttons->addWidget(BitBtn3);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(laTitle);
    layout->addLayout(form);
    layout->addWidget(gbClient);
    layout->addWidget(gbItems, 1);
    layout->addLayout(buttons);

    for (QLineEdit* e : {edTitle, edDetails, edValue, edSearchClient})
        e->installEventFilter(this);
    connect(bbApply, &QPushButton::clicked, this, &TfmProcEntry::bbApplyClick);
    connect(bbSearch, &QPushButton::clicked, this, &TfmProcEntry::bbSearchClick);
    connect(BitBtn3, &QPushButton::clicked, this, &QWidget::close);
    // An initial bill is stored as preliminary even when the procedure needs approval, so ticking
    // the box hides the approval notice. bbApplyClick picks the state by the same rule.
    connect(cxInitialBill, &QCheckBox::toggled, this,
            [this](bool ticked) { laNeedApprove->setVisible(NeedApprove && !ticked); });
    connect(StringGrid1, &QTableWidget::cellClicked, this, &TfmProcEntry::SelectSubAccount);
    // The same account choice as a mouse click, offered from the keyboard for the two account
    // columns.
    OpenCellPickerByKey(StringGrid1, {ColDebit, ColCredit}, QStringLiteral("اختيار حساب"),
                        [this](int Row, int Column) { SelectSubAccount(Row, Column); });
    // A value typed into a cell (the program's own writes block the signal).
    connect(StringGrid1, &QTableWidget::cellChanged, this, [this](int, int column) {
        // A typed value can change other rows in a formula procedure, so everything is evaluated
        // again. With variable values the rows are independent and only the sum changes.
        if (column == ColValue && TypeIndex == etFormula)
            EvalFormulas();
        else if (column == ColValue && TypeIndex == etVariable)
            CalcTotal();
    });
}

// Returns false when the procedure or its items cannot be read, or when the group check fails. The
// search and apply handlers use the objects created here, so the form is not usable before this
// call.
bool TfmProcEntry::LoadProcEntry(int AProcID)
{
    m_store = std::make_unique<TProcedure>(dmData->IBConnection1, dmData->SQLTransaction1);
    sqSearchClient = std::make_unique<FbQuery>(dmData->IBConnection1, dmData->SQLTransaction1);
    ProcID = AProcID;
    TProcInfo info;
    TProcItems items;
    if (!m_store->GetProc(AProcID, info) || !m_store->GetProcItems(AProcID, items)) {
        TfmMain::ShowError(ModuleKey, QStringLiteral("خطأ أثناء قراءة اﻹجراء"), m_store->LastError);
        return false;
    }
    setWindowTitle(info.ProcTitle);
    laTitle->setText(info.ProcTitle);
    edTitle->setText(info.ProcTitle);
    TypeIndex = EntryTypeIndex(info.EntryType);
    IncludeClient = info.IncludeClient;
    NeedApprove = info.NeedApprove;
    // A procedure without items needs no grid, so the grid box is hidden and the window made
    // shorter, 290 instead of 520.
    gbItems->setVisible(TypeIndex != etNone);
    laNeedApprove->setVisible(NeedApprove);
    gbClient->setVisible(IncludeClient);
    resize(width(), TypeIndex != etNone ? 520 : 290);
    laValue->setVisible(TypeIndex == etPercent);
    edValue->setVisible(TypeIndex == etPercent);

    // The items.
    const QSignalBlocker block(StringGrid1);
    if (TypeIndex == etNone)
        items.clear();
    StringGrid1->setRowCount(int(items.size()));
    // These lists run parallel to the grid: index r in each belongs to grid row r. They must be
    // cleared and filled together, or values and accounts would be matched to the wrong row.
    ItemValues.clear();
    DebitIDs.clear();
    CreditIDs.clear();
    Formulas.clear();
    ItemVisible.clear();
    ItemCalculated.clear();
    DebitBranch.clear();
    CreditBranch.clear();
    TAccount* accounts = fmMain ? fmMain->Accounts : nullptr;
    // A branch is an account that has to be narrowed down to one below it. Ids of zero or less are
    // not looked up, and without an account list no id counts as a branch.
    auto isBranch = [accounts](int id) { return id > 0 && accounts && accounts->IsBranch(id); };
    for (int r = 0; r < items.size(); ++r) {
        const TProcItem& item = items[r];
        // For a percentage procedure this number is the item's percentage, which ApplyPercentages
        // multiplies by the entered amount.
        ItemValues.append(TypeIndex == etVariable ? 0 : item.ItemValue);
        DebitIDs.append(item.DebitAccID);
        CreditIDs.append(item.CreditAccID);
        // Spaces are removed so that a formula such as " # " equals "#", the mark tested here and
        // in eventFilter for a cell the user types.
        Formulas.append(QString(item.Formula).remove(QLatin1Char(' ')));
        ItemVisible.append(item.IsVisible);
        ItemCalculated.append(item.IsCalculated);
        DebitBranch.append(isBranch(item.DebitAccID));
        CreditBranch.append(isBranch(item.CreditAccID));
        auto readOnly = [](const QString& text) {
            auto* cell = new QTableWidgetItem(text);
            cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            return cell;
        };
        StringGrid1->setItem(r, ColItemID, readOnly(QString()));
        StringGrid1->setItem(r, ColName, readOnly(item.ItemName));
        // Typing is allowed in variable rows and in formula rows marked "#". Other formula rows
        // get their value from EvalFormulas.
        const bool editable = TypeIndex == etVariable || (TypeIndex == etFormula && Formulas.last() == QStringLiteral("#"));
        // Fixed values are known now. The other types start blank and are filled by typing, by
        // percentage or by evaluation.
        auto* value = new QTableWidgetItem(TypeIndex == etFixed ? ProcFormula::CellText(item.ItemValue) : QString());
        value->setFlags(editable ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable
                                 : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        StringGrid1->setItem(r, ColValue, value);
        StringGrid1->setItem(r, ColDebit, readOnly(DebitBranch.last() ? ChooseAccountText : QString()));
        StringGrid1->setItem(r, ColCredit, readOnly(CreditBranch.last() ? ChooseAccountText : QString()));
    }
    // An account column appears when at least one row needs a choice in it. ItemsFilled skips
    // hidden columns.
    StringGrid1->setColumnHidden(ColDebit, !DebitBranch.contains(true));
    StringGrid1->setColumnHidden(ColCredit, !CreditBranch.contains(true));
    laCurrency->setText(fmMain ? fmMain->CurrencyUnit : QString());
    laTotal->setText(QStringLiteral("0.0"));
    // With a single variable item the amount field above the grid serves as a shortcut: Enter
    // copies its text into the first row.
    if (TypeIndex == etVariable && items.size() == 1) {
        laValue->show();
        edValue->show();
    }
    laClient->setText(QStringLiteral("-"));
    ClientID = -1;
    // Sets SingleGroup, Groups and GroupID. bbApplyClick relies on them to decide which group the
    // entry belongs to.
    if (!CheckEntryGroups(fmMain ? fmMain->UserID : -1, laGroupTitle, cbGroups, SingleGroup, Groups, GroupID))
        return false;
    // Fixed values already fill the grid, so the total replaces the 0.0 set above.
    CalcTotal();
    return true;
}

QStringList TfmProcEntry::valueCells() const
{
    QStringList cells;
    for (int r = 0; r < StringGrid1->rowCount(); ++r) {
        const QTableWidgetItem* item = StringGrid1->item(r, ColValue);
        // A missing cell still adds an empty string, keeping the list aligned with the rows and
        // with Formulas.
        cells.append(item ? item->text() : QString());
    }
    return cells;
}

void TfmProcEntry::setValueCell(int Row, const QString& Text)
{
    // Without the block, a value written by EvalFormulas would raise cellChanged, which calls
    // EvalFormulas again.
    const QSignalBlocker block(StringGrid1);
    if (QTableWidgetItem* item = StringGrid1->item(Row, ColValue))
        item->setText(Text);
}

// Returns the total in whole units, or -1 after writing "error" in the label when the cells cannot
// be summed. ValidateEntry tests for that -1.
qint64 TfmProcEntry::CalcTotal()
{
    // Formula procedures also pass the ItemCalculated flags to the summing. The other types pass
    // an empty list.
    const std::optional<qint64> total =
        ProcFormula::TotalUnits(valueCells(), TypeIndex == etFormula ? ItemCalculated : QList<bool>());
    if (!total) {
        laTotal->setText(QStringLiteral("error"));
        return -1;
    }
    laTotal->setText(ProcFormula::FormatTotal(*total));
    return *total;
}

// Turns each item's percentage into an amount: with 200 entered, an item of 15 becomes 15 * 200 /
// 100 = 30. If the entry is not a number it returns false and leaves the cells as they were.
bool TfmProcEntry::ApplyPercentages()
{
    const std::optional<double> amount = ProcFormula::CellNumber(edValue->text());
    if (!amount)
        return false;
    for (int r = 0; r < ItemValues.size(); ++r)
        setValueCell(r, ProcFormula::CellText(ItemValues[r] * *amount / 100.0));
    return true;
}

bool TfmProcEntry::EvalFormulas()
{
    // Counts the evaluations so that the delayed check in eventFilter can tell whether one has
    // already run.
    ++m_evaluations;
    QStringList cells = valueCells();
    QString error;
    const bool ok = ProcFormula::Evaluate(Formulas, cells, error);
    // The cells are written back even when evaluation failed, before the message appears. The
    // total is refreshed only after success.
    for (int r = 0; r < cells.size(); ++r)
        setValueCell(r, cells[r]);
    if (!ok) {
        Prompts::instance().message(this, windowTitle(), QStringLiteral("خطأ حسابي: ") + error);
        return false;
    }
    CalcTotal();
    return true;
}

// True when every row holds a number and every visible account cell is either empty, meaning no
// choice is needed, or filled with a chosen account.
bool TfmProcEntry::ItemsFilled() const
{
    for (int r = 0; r < StringGrid1->rowCount(); ++r) {
        const QString value = StringGrid1->item(r, ColValue)->text().trimmed();
        if (value.isEmpty() || !ProcFormula::CellNumber(value))
            return false;
        for (int c : {ColDebit, ColCredit}) {
            if (StringGrid1->isColumnHidden(c))
                continue;
            const QString text = StringGrid1->item(r, c)->text();
            // A chosen account's caption is recognised by its "[". The placeholder text has none,
            // so a row still showing it counts as unfilled.
            if (!text.isEmpty() && !text.contains(QLatin1Char('[')))
                return false;
        }
    }
    return true;
}

// Returns the message for the first problem found, or an empty string when the entry may go on. It
// also changes the grid: for a percentage procedure it recomputes the amounts.
QString TfmProcEntry::ValidateEntry()
{
    if (edTitle->text().trimmed().isEmpty())
        return QStringLiteral("لابد من كتابة عنوان للمعاملة");
    if (TypeIndex == etVariable && CalcTotal() == -1)
        return QStringLiteral("يوجد خطأ في القيم المُدخلة");
    if (TypeIndex == etPercent) {
        // Applied again here because the amount may have been edited without pressing Enter, which
        // would leave old values in the grid.
        if (!ApplyPercentages())
            return QStringLiteral("لابد من كتابة قيمة المعاملة");
        CalcTotal();
    }
    // Checked for the variable type here. For the other types, bbApplyClick meets an empty value
    // or an unresolved account while it collects the rows.
    if (TypeIndex == etVariable && !ItemsFilled())
        return QStringLiteral("الرجاء التأكد من مليء كافة قيم اﻹجراءات");
    // isVisibleTo asks whether the client box is shown within this form, so a client is demanded
    // just where the procedure includes one.
    if (gbClient->isVisibleTo(this) && ClientID == -1)
        return QStringLiteral("لابد من إختيار عميل");
    return QString();
}

// One match is taken at once, no match clears the client, and several open a picker. Cancelling
// the picker keeps the client chosen earlier.
void TfmProcEntry::bbSearchClick()
{
    const QString text = edSearchClient->text().trimmed();
    edSearchClient->setText(text);
    try {
        ProcClientSearch::Open(sqSearchClient.get(), text);
    } catch (const std::exception& e) {
        TfmMain::ShowError(ModuleKey, QStringLiteral("خطأ أثناء البحث عن عميل"), QString::fromUtf8(e.what()));
        return;
    }
    const int found = sqSearchClient->recordCount();
    if (found == 1) {
        sqSearchClient->first();
        edSearchClient->clear();
        // The fields are read while the query is still open. It is closed at the end of the
        // method.
        ClientID = sqSearchClient->field(QStringLiteral("ClientID")).asInteger();
        laClient->setText(ProcClientSearch::ClientLine(ClientID, sqSearchClient->field(QStringLiteral("ClientName")).asString()));
    } else if (found == 0) {
        laClient->setText(QStringLiteral("-"));
        ClientID = -1;
    } else {
        int id = 0;
        QString line;
        if (ProcClientSearch::Pick(this, sqSearchClient.get(), id, line)) {
            edSearchClient->clear();
            ClientID = id;
            laClient->setText(line);
        }
    }
    sqSearchClient->close();
}

// Lets the user pick an account for a branch cell. Clicks on other columns, on rows outside the
// lists or on fixed accounts do nothing.
void TfmProcEntry::SelectSubAccount(int Row, int Column)
{
    if ((Column != ColDebit && Column != ColCredit) || Row < 0 || Row >= DebitIDs.size() || !fmAccountsTree)
        return;
    const bool debit = Column == ColDebit;
    if (!(debit ? DebitBranch[Row] : CreditBranch[Row]))
        return;
    // The tree is opened with the item's own branch account. resolveItemAccounts later checks that
    // the choice lies below that branch.
    fmAccountsTree->ShowTree(debit ? QStringLiteral("الحساب المدين") : QStringLiteral("الحساب الدائن"),
                             debit ? DebitIDs[Row] : CreditIDs[Row], true, false, 1, false);
    if (fmAccountsTree->exec() == QDialog::Accepted)
        StringGrid1->item(Row, Column)->setText(fmAccountsTree->SelectedText);
}

// Works out the two accounts to post for a row and returns false, with ErrorText set, if either is
// unknown.
bool TfmProcEntry::resolveItemAccounts(int Row, int& Debit, int& Credit)
{
    auto resolve = [this, Row](int id, bool branch, int column) {
        // The marker stands for the chosen client's account, so it yields -1 while no client is
        // selected.
        if (id == ClientAccountMarker)
            return ClientID > 0 ? dmData->GetClientAccountID(ClientID) : -1;
        // An ordinary account is used exactly as the procedure defines it.
        if (!branch)
            return id;
        // The account is recovered from the caption in the cell, because the choice is stored
        // nowhere else.
        const int chosen = AccountsOperation::AccountOfCaption(StringGrid1->item(Row, column)->text());
        if (chosen == -1)
            return -1;
        // Only an account below the item's branch.
        QList<int> below;
        TdmData::ParseAccountIDs(dmData->GetDescendantAccountIDs(id), below);
        return below.contains(chosen) ? chosen : -1;
    };
    Debit = resolve(DebitIDs[Row], DebitBranch[Row], ColDebit);
    Credit = resolve(CreditIDs[Row], CreditBranch[Row], ColCredit);
    if (Debit == -1 || Credit == -1) {
        ErrorText = QStringLiteral("العميل: ") + laClient->text() + QStringLiteral(" تعذر معرفة رقم حسابه") + QLatin1Char('\n')
                    + (fmMain && fmMain->Accounts ? fmMain->Accounts->LastError : QString());
        return false;
    }
    return true;
}

// Nothing is stored until the right, the inputs and the user's confirmation have passed, in that
// order. Any early return leaves the form open with its entries.
void TfmProcEntry::bbApplyClick()
{
    if (!HasRight(this, {&TSecurityClass::CanUseProc}))
        return;
    const QString invalid = ValidateEntry();
    if (!invalid.isEmpty()) {
        Prompts::instance().message(this, windowTitle(), invalid);
        return;
    }
    if (!Prompts::instance().question(this, QStringLiteral("تأكيد"), QStringLiteral("هل تمت مراجعة المُدخلات")))
        return;
    // The initial bill box overrides the approval setting: with NeedApprove set and the box
    // ticked, the state is StatePreliminary, not StateAwaiting.
    int state = NeedApprove ? TProcedure::StateAwaiting : TProcedure::StateApproved;
    if (TypeIndex != etNone && cxInitialBill->isChecked())
        state = TProcedure::StatePreliminary;
    // With one group, GroupID was already set during loading. Otherwise the list position picks
    // the group, and value() gives a default one if nothing is selected.
    if (!SingleGroup)
        GroupID = Groups.value(cbGroups->currentIndex()).GroupID;

    TProcHistoryItems items;
    // The rows are collected completely before Execute is called, so a bad account or value in the
    // last row stops the whole entry rather than leaving part of it stored.
    try {
        for (int r = 0; r < StringGrid1->rowCount(); ++r) {
            TProcHistoryItem item;
            if (!resolveItemAccounts(r, item.DebitAccID, item.CreditAccID)) {
                TfmMain::ShowError(ModuleKey, QStringLiteral("حدث خطأأثناء اﻹضافة"), ErrorText);
                return;
            }
            // A formula row can still be blank at this point, since ValidateEntry does not test
            // it.
            const std::optional<double> value = ProcFormula::CellNumber(StringGrid1->item(r, ColValue)->text());
            if (!value) {
                TfmMain::ShowError(ModuleKey, QStringLiteral("تعذر تسجيل اﻹجراء"),
                                   QStringLiteral("الرجاء التأكد من مليء كافة قيم اﻹجراءات"));
                return;
            }
            item.Title = StringGrid1->item(r, ColName)->text();
            item.ItemValue = *value;
            item.IsVisible = ItemVisible[r];
            item.IsCalculated = ItemCalculated[r];
            items.append(item);
        }
    } catch (const std::exception& e) {
        // The account lookups may have thrown inside a transaction, so it is rolled back before
        // the error dialog waits for the user.
        dmData->SQLTransaction1->rollbackQuietly();
        TfmMain::ShowError(ModuleKey, QStringLiteral("حدث خطأأثناء اﻹضافة"), QString::fromUtf8(e.what()));
        return;
    }
    ProcHID = m_store->Execute(ProcID, ClientID, state, edTitle->text(), edDetails->text(), GroupID, items);
    // FailedStep tells whether the history row or its items failed and selects the dialog title.
    // Any other step keeps the general title.
    if (ProcHID == -1) {
        ErrorText = m_store->LastError;
        QString title = QStringLiteral("تعذر تسجيل اﻹجراء");
        if (m_store->FailedStep == TProcedure::Step::HistoryRow)
            title = QStringLiteral("حدثت مشكلة أثناء إدراج اﻹجراء: ");
        else if (m_store->FailedStep == TProcedure::Step::Items)
            title = QStringLiteral("حدث خطأأثناء اﻹضافة");
        TfmMain::ShowError(ModuleKey, title, ErrorText);
        return;
    }
    // The form owns the receipt through m_receipt, so the report object stays alive after this
    // method returns and goes when the form is destroyed.
    m_receipt = std::make_unique<TfmProcHistoryReport>();
    m_receipt->PrintProcHistory(ProcHID);
    close();
}

// Moves to the first input the procedure shows after the details: amount, client search, grid, and
// finally the apply button.
void TfmProcEntry::focusAfterDetails()
{
    if (edValue->isVisibleTo(this))
        edValue->setFocus();
    else if (gbClient->isVisibleTo(this))
        edSearchClient->setFocus();
    else if (gbItems->isVisibleTo(this))
        StringGrid1->setFocus();
    else
        bbApply->setFocus();
}

// Makes Enter walk through the form and recompute values on the way. Returning true stops the key
// from reaching the widget, and anything not handled goes to the base class.
bool TfmProcEntry::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(Event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (Watched == StringGrid1 && TypeIndex == etFormula && StringGrid1->currentColumn() == ColValue) {
            const int row = StringGrid1->currentRow();
            // The value cell of a calculated row takes no typing: any key pressed there evaluates
            // the formulas and goes no further.
            if (row >= 0 && row < Formulas.size() && Formulas[row] != QStringLiteral("#")) {
                EvalFormulas();
                return true;
            }
            if (enter && StringGrid1->indexWidget(StringGrid1->currentIndex())) {
                // The editor writes the cell after this key, and a changed
                // cell is evaluated then; otherwise evaluate once here.
                const int before = m_evaluations;
                // Queued, so it runs after the current key has been handled. If the typed text
                // changed the cell, cellChanged has raised the counter from, say, 4 to 5 and the
                // call does nothing; if it is still 4, it evaluates. With this form as context,
                // the call is dropped if the form is destroyed first.
                QMetaObject::invokeMethod(
                    this,
                    [this, before] {
                        if (m_evaluations == before)
                            EvalFormulas();
                    },
                    Qt::QueuedConnection);
                return true;
            }
            // No editor is open, so there is no text waiting to be written and the evaluation can
            // run at once.
            if (enter) {
                EvalFormulas();
                return true;
            }
        }
        if (enter && Watched == edTitle) {
            edDetails->setFocus();
            return true;
        }
        if (enter && Watched == edDetails) {
            focusAfterDetails();
            return true;
        }
        if (enter && Watched == edValue) {
            // Enter spreads the amount over the items by percentage, or copies it into the first
            // row. For variable values this field is shown just when there is a single item, so
            // row 0 is the whole list.
            if (TypeIndex == etPercent)
                ApplyPercentages();
            else if (TypeIndex == etVariable && StringGrid1->rowCount() > 0)
                setValueCell(0, edValue->text());
            // setValueCell blocks the grid's signals, so the total has to be refreshed explicitly.
            CalcTotal();
            if (gbClient->isVisibleTo(this))
                edSearchClient->setFocus();
            else if (gbItems->isVisibleTo(this))
                StringGrid1->setFocus();
            else
                bbApply->setFocus();
            return true;
        }
        if (enter && Watched == edSearchClient) {
            bbSearchClick();
            return true;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

void TfmProcEntry::closeEvent(QCloseEvent* Event)
{
    // The callback is optional and runs before the base class handles the close, while the form
    // still exists.
    if (onClosed)
        onClosed();
    QWidget::closeEvent(Event);
}
