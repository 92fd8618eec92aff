/*
 * Shows a procedure's definition in a form, checks it and stores it through TProcedure.
 * SetupProcForm comes first, since it creates the store that loading and saving use; in edit mode
 * showEvent then asks for the current ID and LoadProc fills the fields. The item grid holds text
 * and check states but no account IDs, so an account goes in as a caption and its ID is derived
 * again from that caption at save. bbAddClick runs the save: validation, conversion of the rows to
 * items, the store's own check, then insert or update. The entry type's index decides whether
 * items count at all and which columns matter.
 */
#include "TfmNewProc.h"

#include "AccountsOperation.h"
#include "ApplicationTitle.h"
#include "ContentRoom.h"
#include "GridEnter.h"
#include "LeftToRightColumn.h"
#include "PlainLabel.h"
#include "ProcFormula.h"
#include "Prompts.h"
#include "RightCheck.h"
#include "TAccount.h"
#include "TSecurityClass.h"
#include "TfmAccountsTree.h"
#include "TfmMain.h"
#include "PickerKey.h"

#include <QAbstractItemDelegate>
#include <QCheckBox>
#include <QChildEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The notes box shows this many lines at once.
constexpr int NotesLines = 4;

const QString ModuleKey = QStringLiteral("procedures");
// LoadProc writes this text for an item whose account is ClientAccountMarker, and accountOfCell
// turns it back at save. It must stay a text that IsClientMarker recognises, or the round trip
// breaks.
const QString ClientCode = QStringLiteral("#ca");

} // namespace

const QString TfmNewProc::HiddenAccountText = QStringLiteral("حساب غير متاح");

TfmNewProc::TfmNewProc(QWidget* parent)
    : QWidget(parent)
{
    // The destructor frees none of these widgets by hand: each has this form or Panel1 as its
    // parent, and Qt deletes children with their parent.
    buildWindow();
}

TfmNewProc::~TfmNewProc() = default;

void TfmNewProc::buildWindow()
{
    setObjectName(QStringLiteral("fmNewProc"));
    setLayoutDirection(Qt::RightToLeft);
    laTitle = plainLabel(this, QStringLiteral("laTitle"));
    QFont titleFont = laTitle->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    laTitle->setFont(titleFont);

    edProcName = new QLineEdit(this);
    edProcName->setObjectName(QStringLiteral("edProcName"));
    edProcName->setMaxLength(TProcedure::ProcTitleLength);
    cbGroup = new QComboBox(this);
    cbGroup->setObjectName(QStringLiteral("cbGroup"));
    cbEntryType = new QComboBox(this);
    cbEntryType->setObjectName(QStringLiteral("cbEntryType"));
    cbEntryType->addItems(EntryTypeCaptions());
    // A combo box selects its first entry when items are added to an empty list. Going back to -1
    // makes the user choose, because ValidateProc refuses an index below 0.
    cbEntryType->setCurrentIndex(-1);
    cxIncludeClient = new QCheckBox(QStringLiteral("ربط بعميل"), this);
    cxIncludeClient->setObjectName(QStringLiteral("cxIncludeClient"));
    cxApprove = new QCheckBox(QStringLiteral("يتطلب إعتماد"), this);
    cxApprove->setObjectName(QStringLiteral("cxApprove"));
    meNotes = new QPlainTextEdit(this);
    meNotes->setObjectName(QStringLiteral("meNotes"));
    ShowTextLines(meNotes, NotesLines);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    StringGrid1 = new QTableWidget(0, ColumnCount, Panel1);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    // The captions follow the order of the Column enum, as do the widths below. A new column needs
    // an entry in both lists; the width loop runs to ColumnCount and would otherwise read past the
    // array.
    StringGrid1->setHorizontalHeaderLabels({QStringLiteral("رقم اﻹجراء"), QStringLiteral("اﻹجراء"),
                                            QStringLiteral("القيمة"), QStringLiteral("الحساب المدين"),
                                            QStringLiteral("الحساب الدائن"), QStringLiteral("صيغة رياضية"),
                                            QStringLiteral("إظهار"), QStringLiteral("إضافة للمجموع")});
    const int widths[] = {80, 200, 100, 120, 120, 150, 70, 100};
    for (int c = 0; c < ColumnCount; ++c)
        StringGrid1->setColumnWidth(c, widths[c]);
    StringGrid1->verticalHeader()->hide();
    StringGrid1->setEditTriggers(QAbstractItemView::AllEditTriggers);
    StringGrid1->setColumnHidden(ColFormula, true);
    LeftToRightColumn(StringGrid1, ColFormula, TProcedure::FormulaLength);
    // Both objects are watched because in a Qt item view key events go to the view itself, while
    // mouse events arrive at its viewport.
    StringGrid1->installEventFilter(this);
    StringGrid1->viewport()->installEventFilter(this);
    // The handler passes on no row or column: sbSelectAccountClick reads the grid's current cell,
    // which the double click has just set.
    connect(StringGrid1, &QTableWidget::cellDoubleClicked, this, [this](int, int column) {
        if (column == ColDebit || column == ColCredit)
            sbSelectAccountClick();
    });

    auto tool = [this](const QString& name, const QString& text, const QString& hint) {
        auto* b = new QToolButton(Panel1);
        b->setObjectName(name);
        b->setText(text);
        b->setToolTip(hint);
        return b;
    };
    sbAdd = tool(QStringLiteral("sbAdd"), QStringLiteral("<"), QStringLiteral("إضافة"));
    sbDelete = tool(QStringLiteral("sbDelete"), QStringLiteral("x"), QStringLiteral("حذف"));
    sbSelectAccount = tool(QStringLiteral("sbSelectAccount"), QStringLiteral("..."), QStringLiteral("إختيار حساب"));
    auto* tools = new QVBoxLayout;
    tools->addWidget(sbAdd);
    tools->addWidget(sbDelete);
    tools->addWidget(sbSelectAccount);
    tools->addStretch();
    auto* panelLayout = new QHBoxLayout(Panel1);
    panelLayout->addWidget(StringGrid1, 1);
    panelLayout->addLayout(tools);
    // Hidden until an entry type above index 0 is chosen; cbEntryTypeChange shows it.
    Panel1->hide();

    bbAdd = new QPushButton(this);
    bbAdd->setObjectName(QStringLiteral("bbAdd"));
    bbAdd->setDefault(true);
    BitBtn3 = new QPushButton(QStringLiteral("إلغاء"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    BitBtn1 = new QPushButton(QStringLiteral("X"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));

    auto* head = new QHBoxLayout;
    head->addWidget(laTitle, 1);
    head->addWidget(BitBtn1);
    auto* form = new QFormLayout;
    form->addRow(plainLabel(QStringLiteral("إسم اﻹجراء"), this), edProcName);
    form->addRow(plainLabel(QStringLiteral("المجموعة"), this), cbGroup);
    form->addRow(plainLabel(QStringLiteral("طريقة اﻹدخال"), this), cbEntryType);
    auto* options = new QHBoxLayout;
    options->addWidget(cxIncludeClient);
    options->addWidget(cxApprove);
    options->addStretch();
    form->addRow(options);
    // The notes beside the procedure's data, so that its items keep the
    // height of the page that the form covers.
    auto* notes = new QFormLayout;
    notes->addRow(plainLabel(QStringLiteral("ملاحظات"), this), meNotes);
    auto* columns = new QHBoxLayout;
    columns->addLayout(form, 1);
    columns->addLayout(notes, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bbAdd);
    buttons->addWidget(BitBtn3);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addLayout(columns);
    layout->addWidget(Panel1, 1);
    layout->addLayout(buttons);

    connect(bbAdd, &QPushButton::clicked, this, &TfmNewProc::bbAddClick);
    // Both buttons just hide the form and save nothing. In edit mode the typed changes are dropped
    // at the next show, because hideEvent clears Loaded and the procedure is read again.
    connect(BitBtn3, &QPushButton::clicked, this, &QWidget::hide);
    connect(BitBtn1, &QPushButton::clicked, this, &QWidget::hide);
    connect(sbAdd, &QToolButton::clicked, this, &TfmNewProc::sbAddClick);
    connect(sbDelete, &QToolButton::clicked, this, &TfmNewProc::sbDeleteClick);
    connect(sbSelectAccount, &QToolButton::clicked, this, &TfmNewProc::sbSelectAccountClick);
    OpenPickerByKey(StringGrid1, sbSelectAccount);
    // Connected last, after the combo box has been filled and reset, so that those index changes
    // don't call the handler before Panel1 and StringGrid1 exist.
    connect(cbEntryType, &QComboBox::currentIndexChanged, this, &TfmNewProc::cbEntryTypeChange);
}

// Call it before the form is shown. It doesn't read the procedure itself: CurrentProcID is kept
// and called in showEvent, so the row that counts is the one current at that moment.
void TfmNewProc::SetupProcForm(QWidget* AEditor, bool AAddMode, std::function<int()> CurrentProcID)
{
    Loaded = false;
    Editor = AEditor;
    AddMode = AAddMode;
    m_currentProcID = std::move(CurrentProcID);
    m_store = std::make_unique<TProcedure>(dmData->IBConnection1, dmData->SQLTransaction1);
    edProcName->clear();
    meNotes->clear();
    laTitle->setText(AddMode ? QStringLiteral("إضافة إجراء") : QStringLiteral("تعديل إجراء"));
    bbAdd->setText(AddMode ? QStringLiteral("إضافة") : QStringLiteral("تعديل"));
    StringGrid1->setRowCount(0);
    // The grid starts with one row whose two check boxes are ticked, so the user can type at once.
    appendRow(true);
    QStringList names;
    // Names and GroupIDs are filled by the same call and run in parallel: the combo box's index is
    // the index into GroupIDs, both when saving and when loading. Sorting or filtering the combo
    // box alone would store the wrong group.
    dmData->FillTableList(QStringLiteral("ProcGroups"), QStringLiteral("GroupID"), QStringLiteral("GroupName"), names,
                          GroupIDs);
    cbGroup->clear();
    cbGroup->addItems(names);
    cbGroup->setCurrentIndex(-1);
    RenumberItems();
}

void TfmNewProc::showEvent(QShowEvent* Event)
{
    QWidget::showEvent(Event);
    // Loaded keeps a further show event, with no hide in between, from reading the procedure again
    // over the user's changes. It is set even when LoadProc fails, so another try needs the form
    // to be hidden and shown again.
    if (!AddMode && !Loaded && m_currentProcID)
        LoadProc(m_currentProcID());
    Loaded = true;
}

void TfmNewProc::hideEvent(QHideEvent* Event)
{
    Loaded = false;
    QWidget::hideEvent(Event);
}

// Gives all columns as text, so validation and saving can treat them alike. A check cell reads "1"
// or "0", so an unticked box still counts as filled; a check cell without a state, or a cell
// without an item, reads as empty.
QString TfmNewProc::cell(int Row, int Column) const
{
    const QTableWidgetItem* item = StringGrid1->item(Row, Column);
    if (!item)
        return QString();
    if (Column == ColVisible || Column == ColCalculated) {
        const QVariant state = item->data(Qt::CheckStateRole);
        if (!state.isValid())
            return QString();
        return state.toInt() == Qt::Checked ? QStringLiteral("1") : QStringLiteral("0");
    }
    return item->text();
}

// Creates the item when the cell has none, since appendRow makes items for the number and check
// columns alone. Use setCheck for the two check columns: cell() ignores their text.
void TfmNewProc::setCell(int Row, int Column, const QString& Text)
{
    QTableWidgetItem* item = StringGrid1->item(Row, Column);
    if (!item) {
        item = new QTableWidgetItem;
        StringGrid1->setItem(Row, Column, item);
    }
    item->setText(Text);
}

// Replaces the whole item; the table deletes the old one. An empty Value leaves the check state
// unset, which cell() reports as empty and not as "0". The flags leave out editing, so no text
// editor opens over the box.
void TfmNewProc::setCheck(int Row, int Column, const QString& Value)
{
    auto* item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    if (!Value.isEmpty())
        item->setCheckState(Value == QStringLiteral("1") ? Qt::Checked : Qt::Unchecked);
    StringGrid1->setItem(Row, Column, item);
}

// The new row's number stays blank until RenumberItems runs, so callers finish with that call.
void TfmNewProc::appendRow(bool Checked)
{
    const int row = StringGrid1->rowCount();
    StringGrid1->insertRow(row);
    auto* number = new QTableWidgetItem;
    number->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    StringGrid1->setItem(row, ColNumber, number);
    setCheck(row, ColVisible, Checked ? QStringLiteral("1") : QString());
    setCheck(row, ColCalculated, Checked ? QStringLiteral("1") : QString());
}

// The number is for display and readItems doesn't store it. After the second of three rows is
// removed, the former row 3 shows 2.
void TfmNewProc::RenumberItems()
{
    for (int r = 0; r < StringGrid1->rowCount(); ++r)
        if (QTableWidgetItem* item = StringGrid1->item(r, ColNumber))
            item->setText(QString::number(r + 1));
}

void TfmNewProc::sbAddClick()
{
    appendRow(true);
    RenumberItems();
}

void TfmNewProc::sbDeleteClick()
{
    if (StringGrid1->rowCount() > 0) {
        // With no current row the last one is removed.
        const int row = StringGrid1->currentRow() >= 0 ? StringGrid1->currentRow() : StringGrid1->rowCount() - 1;
        StringGrid1->removeRow(row);
    }
    // The grid isn't left without rows: the last one removed is replaced by a row with no check
    // states, which readItems skips as blank.
    if (StringGrid1->rowCount() == 0)
        appendRow(false);
    RenumberItems();
}

// Index -1 (nothing chosen) and 0 both hide the grid. Its rows are kept, so switching back shows
// them again, but readItems returns no items while the index is 0 or less.
void TfmNewProc::cbEntryTypeChange()
{
    const int index = cbEntryType->currentIndex();
    Panel1->setVisible(index > 0);
    StringGrid1->setColumnHidden(ColFormula, index != etFormula);
}

void TfmNewProc::sbSelectAccountClick()
{
    const int column = StringGrid1->currentColumn();
    const int row = StringGrid1->currentRow();
    if ((column != ColDebit && column != ColCredit) || row < 0 || !fmAccountsTree)
        return;
    fmAccountsTree->ShowTree(column == ColDebit ? QStringLiteral("الحساب المدين") : QStringLiteral("الحساب الدائن"),
                             -1, true, true, -1, false);
    if (fmAccountsTree->exec() == QDialog::Accepted)
        setCell(row, column, fmAccountsTree->SelectedText);
}

// Tries the text as an account code first and then as a search text. When neither gives an account
// the text stays as typed, and ValidateProcItems reports it if accountOfCell returns -1.
void TfmNewProc::ResolveAccountCell(int Row, int Column)
{
    if ((Column != ColDebit && Column != ColCredit) || Row < 0 || !fmMain || !fmMain->Accounts)
        return;
    const QString text = cell(Row, Column);
    // A '[' is taken as the sign of a finished caption, so a cell that is already resolved isn't
    // looked up again. Blank cells and the client marker need no lookup either.
    if (text.contains(QLatin1Char('[')) || text.trimmed().isEmpty() || IsClientMarker(text))
        return;
    TAccount* accounts = fmMain->Accounts;
    const int id = accounts->GetAccountIDByCode(text, true, false);
    if (id != -1) {
        // A branch's code stays as typed.
        if (accounts->IsBranch(id) || !accounts->IsVisibleToUser(id, fmMain->UserID))
            return;
        setCell(Row, Column, accounts->GetAccountTitle(id));
    } else {
        QStringList matches;
        int matchIndex = -1;
        accounts->SearchAccounts(matches, fmMain->UserID, text, matchIndex, -1);
        if (matches.isEmpty())
            return;
        // The search's own match index is used when it is set; while it is still -1 the first
        // match is taken.
        setCell(Row, Column, matches.value(matchIndex >= 0 ? matchIndex : 0));
    }
    // Reached after a successful replacement only, so an unresolved debit text keeps the cursor in
    // its cell.
    if (Column == ColDebit)
        StringGrid1->setCurrentCell(Row, ColCredit);
}

bool TfmNewProc::eventFilter(QObject* Watched, QEvent* Event)
{
    const auto resolveCell = [this](int Row, int Column) { ResolveAccountCell(Row, Column); };
    if (gridEnterFilter(StringGrid1, this, Watched, Event, resolveCell,
                        [&] { resolveCell(StringGrid1->currentRow(), StringGrid1->currentColumn()); }))
        return true;
    return QWidget::eventFilter(Watched, Event);
}

int TfmNewProc::accountOfCell(const QString& Text)
{
    if (IsClientMarker(Text))
        return ClientAccountMarker;
    return AccountsOperation::AccountOfCaption(Text);
}

// Returns the message of the first rule that fails, in the order of the fields. The grid is
// checked only for an index above 0, where its items are used.
QString TfmNewProc::ValidateProc()
{
    if (edProcName->text().trimmed().isEmpty())
        return QStringLiteral("لابد من كتابة إسم اﻹجراء");
    if (cbGroup->currentIndex() < 0)
        return QStringLiteral("لابد من إختيار مجموعة");
    if (cbEntryType->currentIndex() < 0)
        return QStringLiteral("لابد من إختيار طريقة اﻹدخال");
    if (cbEntryType->currentIndex() > 0)
        return ValidateProcItems();
    return QString();
}

QString TfmNewProc::ValidateProcItems()
{
    const int type = cbEntryType->currentIndex();
    double percentages = 0;
    for (int r = 0; r < StringGrid1->rowCount(); ++r) {
        int filled = 0;
        for (int c = ColName; c <= ColCalculated; ++c) {
            const bool empty = cell(r, c).trimmed().isEmpty();
            // Cells that the entry type doesn't use count as filled, so a complete row reaches 7,
            // the value of ColCalculated. A percent row with a name, a value, two accounts and two
            // check states has 6, and its unused formula cell makes 7; without the credit account
            // it stops at 6 and is refused.
            if (!empty || (c == ColValue && type == etVariable) || (c == ColFormula && type != etFormula))
                ++filled;
        }
        if (filled == 0)
            continue;
        if (filled < ColCalculated)
            return QStringLiteral("يجب مليء كل خانات اﻹجراءات الحسابية");
        const QString value = cell(r, ColValue).trimmed();
        if (!value.isEmpty() && type != etVariable) {
            const std::optional<double> number = ProcFormula::CellNumber(value);
            if (!number)
                return QStringLiteral("القيمة: ") + value + QStringLiteral(" ليست رقماً");
            if (type == etPercent)
                percentages += *number;
        }
        for (int c : {ColDebit, ColCredit})
            if (accountOfCell(cell(r, c)) == -1)
                return QStringLiteral("الحساب :") + cell(r, c) + QStringLiteral(" غير صحيح");
    }
    // The tolerance absorbs binary rounding: 33.3 + 33.3 + 33.4 passes even if the sum is off in
    // its last digits, while three times 33.33 gives 99.99 and is refused.
    if (type == etPercent && std::fabs(percentages - 100.0) > 1e-9)
        return QStringLiteral("مجموع النسب المئوية غير مساوي للمائة");
    return QString();
}

// Items may hold the rows before the faulty one when this returns false, so the caller must not
// use them then.
bool TfmNewProc::readItems(TProcItems& Items, QString& Error) const
{
    const int type = cbEntryType->currentIndex();
    Items.clear();
    if (type <= 0)
        return true;
    for (int r = 0; r < StringGrid1->rowCount(); ++r) {
        bool any = false;
        for (int c = ColName; c <= ColCalculated; ++c)
            any = any || !cell(r, c).trimmed().isEmpty();
        if (!any)
            continue;
        TProcItem item;
        item.ItemName = cell(r, ColName);
        const QString value = cell(r, ColValue).trimmed();
        if (!value.isEmpty()) {
            // The number is checked again here because ValidateProcItems doesn't test values for
            // etVariable: a variable row with "abc" as its value passes there and is stopped here
            // with the same message.
            const std::optional<double> number = ProcFormula::CellNumber(value);
            if (!number) {
                Error = QStringLiteral("القيمة: ") + value + QStringLiteral(" ليست رقماً");
                return false;
            }
            item.ItemValue = *number;
        }
        item.DebitAccID = accountOfCell(cell(r, ColDebit));
        item.CreditAccID = accountOfCell(cell(r, ColCredit));
        // Text left in the hidden formula column from an earlier choice of type is dropped, not
        // stored.
        item.Formula = type == etFormula ? cell(r, ColFormula) : QString();
        item.IsVisible = cell(r, ColVisible) == QStringLiteral("1");
        item.IsCalculated = cell(r, ColCalculated) == QStringLiteral("1");
        Items.append(item);
    }
    return true;
}

// Each failure shows its message and returns with the form still open, so nothing typed is lost.
// Only a successful save reaches onSaved and hide.
void TfmNewProc::bbAddClick()
{
    if (!HasRight(this, {&TSecurityClass::CanUseProc}))
        return;
    const QString invalid = ValidateProc();
    if (!invalid.isEmpty()) {
        Prompts::instance().message(this, ApplicationTitle::get(), invalid);
        return;
    }
    TProcInfo info;
    info.ProcID = ProcID;
    info.ProcTitle = edProcName->text();
    info.ProcGroupID = GroupIDs.value(cbGroup->currentIndex());
    info.EntryType = EntryTypeCode(cbEntryType->currentIndex());
    info.IncludeClient = cxIncludeClient->isChecked();
    info.NeedApprove = cxApprove->isChecked();
    info.Notes = meNotes->toPlainText();
    TProcItems items;
    QString error;
    if (!readItems(items, error)) {
        Prompts::instance().message(this, ApplicationTitle::get(), error);
        return;
    }
    // The store judges the definition as a whole, so this comes after the rows have been converted
    // to items and before anything is written.
    const QString refusal = m_store->DefinitionRefusal(info, items);
    if (!refusal.isEmpty()) {
        Prompts::instance().message(this, ApplicationTitle::get(), refusal);
        return;
    }
    if (AddMode) {
        const int id = m_store->InsertProc(info, items);
        if (id == -1) {
            TfmMain::ShowError(ModuleKey, QStringLiteral("خطأ أثناء إضافة الإجراء الجديد"), m_store->LastError);
            return;
        }
        // -1 is InsertProc's sign of failure, so ProcID changes only once the new procedure has a
        // real ID.
        ProcID = id;
    } else if (!m_store->UpdateProc(info, items)) {
        TfmMain::ShowError(ModuleKey, QStringLiteral("خطأ أثناء تعديل اﻹجراء"), m_store->LastError);
        return;
    }
    if (onSaved)
        onSaved();
    hide();
}

void TfmNewProc::LoadProc(int AProcID)
{
    TProcInfo info;
    TProcItems items;
    // Both reads finish before any field is touched, so a failed load leaves the form and ProcID
    // as they were.
    if (!m_store->GetProc(AProcID, info) || !m_store->GetProcItems(AProcID, items)) {
        TfmMain::ShowError(ModuleKey, QStringLiteral("خطأ أثناء تعديل اﻹجراء"), m_store->LastError);
        return;
    }
    ProcID = AProcID;
    edProcName->setText(info.ProcTitle);
    const int type = EntryTypeIndex(info.EntryType);
    cbEntryType->setCurrentIndex(type);
    // A group that is missing from GroupIDs gives -1, which leaves the combo box empty;
    // ValidateProc then asks for a group before saving.
    cbGroup->setCurrentIndex(int(GroupIDs.indexOf(info.ProcGroupID)));
    cxIncludeClient->setChecked(info.IncludeClient);
    cxApprove->setChecked(info.NeedApprove);
    meNotes->setPlainText(info.Notes);
    // Called directly because the combo box sends no signal when the loaded type equals the one
    // already selected.
    cbEntryTypeChange();
    StringGrid1->setRowCount(0);
    auto caption = [](int AccountID) {
        if (AccountID == ClientAccountMarker)
            return ClientCode;
        TAccount* accounts = fmMain ? fmMain->Accounts : nullptr;
        // The null test must come first: accounts is null whenever fmMain is, and fmMain->UserID
        // is read only after it.
        if (!accounts || !accounts->IsVisibleToUser(AccountID, fmMain->UserID))
            return HiddenAccountText;
        return accounts->GetAccountTitle(AccountID);
    };
    for (const TProcItem& item : items) {
        // The row starts without check states because the item's own two flags are set below.
        appendRow(false);
        const int r = StringGrid1->rowCount() - 1;
        setCell(r, ColName, item.ItemName);
        setCell(r, ColValue, ProcFormula::CellText(item.ItemValue));
        setCell(r, ColDebit, caption(item.DebitAccID));
        setCell(r, ColCredit, caption(item.CreditAccID));
        setCell(r, ColFormula, item.Formula);
        setCheck(r, ColVisible, item.IsVisible ? QStringLiteral("1") : QStringLiteral("0"));
        setCheck(r, ColCalculated, item.IsCalculated ? QStringLiteral("1") : QStringLiteral("0"));
    }
    // A procedure without items still gets a starter row, ready if the user switches to a type
    // that uses the grid.
    if (items.isEmpty())
        appendRow(true);
    RenumberItems();
}
