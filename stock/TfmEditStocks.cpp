/*
 * Lets the user edit the list of stores, with their numbers, names and purchase and sales
 * accounts, in a grid with entry fields beside it. The grid, the fields and the buttons work on
 * one query taken from the stock data module, and Prepare must have bound and opened it before
 * they have any effect. Typing and picked accounts go through SetAccount into the current row,
 * while row changes come back through ShowCurrent into the fields. Changes gather in the query and
 * in m_deletedStores until Save has checked them and written them together. Closing the dialog
 * discards whatever was not saved.
 */
#include "TfmEditStocks.h"

#include "ColumnLengths.h"
#include "DataSetModel.h"
#include "FbError.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "PlainLabel.h"
#include "Prompts.h"
#include "RightCheck.h"
#include "StockItemChecks.h"
#include "StockRights.h"
#include "TAccount.h"
#include "TSecurityClass.h"
#include "TdmData.h"
#include "TdmStock.h"
#include "TfmAccountsTree.h"
#include "TfmMain.h"
#include "WholeNumberValidator.h"
#include "PickerKey.h"
#include "EnterButtons.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString Caption = QStringLiteral("المخازن");

// "[code] name" of an account the user may see; empty for none, and for one
// under a branch private to groups the user is not in.
QString accountLine(const QVariant& AccountID)
{
    // A null id and 0 both mean no account, so neither reaches the accounts lookup.
    const int id = AccountID.isNull() ? 0 : AccountID.toInt();
    QString code;
    QString name;
    if (id != 0 && fmMain && fmMain->Accounts && fmMain->Accounts->IsVisibleToUser(id, fmMain->UserID)) {
        code = fmMain->Accounts->GetAccountCode(id);
        name = fmMain->Accounts->GetAccountName(id);
    }
    // No account, or one the user may not see: nothing to show.
    if (code.isEmpty() && name.isEmpty())
        return QString();
    // Code 1201 with the name Purchases gives "[1201] Purchases". If just one of the two is empty
    // the line is still built, with that part blank.
    return QStringLiteral("[") + code + QStringLiteral("] ") + name;
}

// Read afresh at each call rather than kept in the dialog; without a main window prices count as
// off.
bool prices()
{
    return fmMain && fmMain->PricedStock;
}

} // namespace

TfmEditStocks::TfmEditStocks(QWidget* parent)
    : QDialog(parent)
{
    // Closing frees the dialog, so a caller must not touch its pointer after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(Caption);
    resize(960, 420);

    dgStocks = new QTableView(this);
    dgStocks->setObjectName(QStringLiteral("dgStocks"));
    dgStocks->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dgStocks->setSelectionBehavior(QAbstractItemView::SelectRows);
    dgStocks->setSelectionMode(QAbstractItemView::SingleSelection);
    dgStocks->horizontalHeader()->setStretchLastSection(true);
    // Every column as wide as what it shows, the accounts' captions too.
    dgStocks->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    connect(dgStocks, &QTableView::clicked, this, [this] { ShowAccounts(); });

    edStockID = new QLineEdit(this);
    edStockID->setObjectName(QStringLiteral("edStockID"));
    // The upper bound is the largest signed 16-bit number. Save tests the same range again,
    // because textEdited also passes on text that is not yet acceptable, such as an emptied field.
    edStockID->setValidator(new WholeNumberValidator(1, 32767, edStockID));
    edStockName = new QLineEdit(this);
    edStockName->setObjectName(QStringLiteral("edStockName"));
    edStockName->setMaxLength(ColumnLengths::StockName);
    // textEdited comes from the user's typing and not from setText, so filling the field in
    // ShowCurrent does not write the value back to the row.
    connect(edStockID, &QLineEdit::textEdited, this, [this](const QString& t) {
        SetAccount(QStringLiteral("StockID"), WholeNumberValidator::valueOf(t));
    });
    connect(edStockName, &QLineEdit::textEdited, this, [this](const QString& t) {
        SetAccount(QStringLiteral("StockName"), t);
    });

    gbAccounts = new QGroupBox(this);
    laDebitAcc = plainLabel(gbAccounts, QStringLiteral("laDebitAcc"));
    laCreditAcc = plainLabel(gbAccounts, QStringLiteral("laCreditAcc"));
    bbDebitAcc = new QPushButton(QStringLiteral("..."), gbAccounts);
    bbCreditAcc = new QPushButton(QStringLiteral("..."), gbAccounts);
    bbNoDebitAcc = new QPushButton(QStringLiteral("بدون"), gbAccounts);
    bbNoCreditAcc = new QPushButton(QStringLiteral("بدون"), gbAccounts);
    connect(bbDebitAcc, &QPushButton::clicked, this, &TfmEditStocks::bbDebitAccClick);
    connect(bbCreditAcc, &QPushButton::clicked, this, &TfmEditStocks::bbCreditAccClick);
    // The accounts show in labels: their pickers open from their own
    // buttons by the key too.
    OpenPickerByKey(bbDebitAcc, bbDebitAcc);
    OpenPickerByKey(bbCreditAcc, bbCreditAcc);
    connect(bbNoDebitAcc, &QPushButton::clicked, this, &TfmEditStocks::bbNoDebitAccClick);
    connect(bbNoCreditAcc, &QPushButton::clicked, this, &TfmEditStocks::bbNoCreditAccClick);
    auto* accounts = new QGridLayout(gbAccounts);
    accounts->addWidget(plainLabel(QStringLiteral("حساب المشتروات"), gbAccounts), 0, 0);
    accounts->addWidget(laDebitAcc, 0, 1);
    accounts->addWidget(bbDebitAcc, 0, 2);
    accounts->addWidget(bbNoDebitAcc, 0, 3);
    accounts->addWidget(plainLabel(QStringLiteral("حساب المبيعات"), gbAccounts), 1, 0);
    accounts->addWidget(laCreditAcc, 1, 1);
    accounts->addWidget(bbCreditAcc, 1, 2);
    accounts->addWidget(bbNoCreditAcc, 1, 3);
    accounts->setColumnStretch(1, 1);

    bbAdd = new QPushButton(QStringLiteral("إضافة"), this);
    bbDelete = new QPushButton(QStringLiteral("حذف"), this);
    bbSave = new QPushButton(QStringLiteral("حفظ"), this);
    bbCancel = new QPushButton(QStringLiteral("إلغاء"), this);
    connect(bbAdd, &QPushButton::clicked, this, &TfmEditStocks::bbAddClick);
    connect(bbDelete, &QPushButton::clicked, this, &TfmEditStocks::bbDeleteClick);
    connect(bbSave, &QPushButton::clicked, this, &TfmEditStocks::bbSaveClick);
    // Cancel goes through close, so closeEvent drops the pending changes the same way as the
    // window's own close button.
    connect(bbCancel, &QPushButton::clicked, this, &QWidget::close);

    auto* form = new QFormLayout;
    form->addRow(plainLabel(QStringLiteral("رقم المخزن"), this), edStockID);
    form->addRow(plainLabel(QStringLiteral("المخزن"), this), edStockName);
    auto* side = new QVBoxLayout;
    side->addLayout(form);
    side->addWidget(gbAccounts);
    side->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addWidget(dgStocks, 3);
    top->addLayout(side, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(bbAdd);
    buttons->addWidget(bbDelete);
    buttons->addWidget(bbSave);
    buttons->addStretch(1);
    buttons->addWidget(bbCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
    // Enter in a field presses no button (the first would be an account's
    // "..." or its "بدون").
    NoDefaultButton(this);
}

TfmEditStocks::~TfmEditStocks()
{
    // The list belongs to the data module and can outlive this dialog, so the flag set in Prepare
    // is taken back for its next user. The QPointer is null if the list was destroyed first.
    if (sqStocks) {
        sqStocks->setKeepsEditsAcrossTransactions(false);
        sqStocks->close();
    }
}

// Binds the shared list to the grid and opens it. The signals are connected and the account
// columns defined before OpenStores, so the fields and the grid are ready when the rows arrive.
// dmStock must exist by now.
void TfmEditStocks::Prepare()
{
    sqStocks = dmStock->sqStocks;
    // A store being typed outlives the commit of a picker that made an
    // account meanwhile.
    sqStocks->setKeepsEditsAcrossTransactions(true);
    // A second call keeps the model and its connections; connecting again would run ShowCurrent
    // twice for each row change.
    if (!dsStocks) {
        dsStocks = new DataSetModel(sqStocks, this);
        dgStocks->setModel(dsStocks);
        bindCurrentRow(dgStocks, sqStocks);
        connect(sqStocks, &FbQuery::currentRowChanged, this, [this](int) { ShowCurrent(); });
        connect(sqStocks, &FbQuery::opened, this, [this] { ShowCurrent(); });
    }
    // The shared list gets the account lines once, for every later editor.
    if (!sqStocks->property("accountLines").toBool()) {
        sqStocks->setProperty("accountLines", true);
        // The functions capture nothing of this dialog, since the list keeps them after the dialog
        // is freed. They read the row handed to them, so each grid row gets its own account line.
        sqStocks->addCalculatedField(QStringLiteral("DebitAccount"),
                                     [](const FbQuery& q) { return accountLine(q.value(QStringLiteral("DebitAccID"))); });
        sqStocks->addCalculatedField(QStringLiteral("CreditAccount"),
                                     [](const FbQuery& q) { return accountLine(q.value(QStringLiteral("CreditAccID"))); });
    }
    // The order matters: the accounts are columns 2 and 3, and the setColumnHidden calls here and
    // in ShowAccounts address them by those numbers.
    dsStocks->setColumns({{QStringLiteral("StockID"), QStringLiteral("رقم المخزن"), true},
                          {QStringLiteral("StockName"), QStringLiteral("إسم المخزن"), true},
                          {QStringLiteral("DebitAccount"), QStringLiteral("حساب المشتروات"), true},
                          {QStringLiteral("CreditAccount"), QStringLiteral("حساب المبيعات"), true}});
    gbAccounts->setVisible(prices());
    // A user without the right can still open and read the list. Delete and Save ask for the right
    // again when they run.
    const bool admin = CanAdministerStock();
    for (QPushButton* b : {bbAdd, bbDelete, bbSave, bbDebitAcc, bbCreditAcc, bbNoDebitAcc, bbNoCreditAcc})
        b->setEnabled(admin);
    // Only the stores the user may see, written only while he may.
    dmStock->OpenStores();
    dgStocks->setColumnHidden(2, !prices());
    dgStocks->setColumnHidden(3, !prices());
    dgStocks->resizeColumnsToContents();
    ShowCurrent();
}

// Copies the current row into the fields. With no current row (recNo below 0, as in an empty list)
// the fields are emptied and disabled, so there is nothing to type into.
void TfmEditStocks::ShowCurrent()
{
    // While this is set SetAccount ignores calls, so showing a row cannot put it into edit mode.
    m_showing = true;
    const bool has = sqStocks && sqStocks->isOpen() && sqStocks->recNo() >= 0;
    edStockID->setText(has ? sqStocks->field(QStringLiteral("StockID")).asString() : QString());
    edStockName->setText(has ? sqStocks->field(QStringLiteral("StockName")).asString() : QString());
    edStockID->setEnabled(has);
    edStockName->setEnabled(has);
    m_showing = false;
    ShowAccounts();
}

// Builds both labels from the account ids of the current row, not from the calculated grid
// columns.
void TfmEditStocks::ShowAccounts()
{
    if (!sqStocks || !sqStocks->isOpen() || sqStocks->recNo() < 0) {
        laDebitAcc->clear();
        laCreditAcc->clear();
        return;
    }
    laDebitAcc->setText(accountLine(sqStocks->value(QStringLiteral("DebitAccID"))));
    laCreditAcc->setText(accountLine(sqStocks->value(QStringLiteral("CreditAccID"))));
    // The prices flag is looked up again here, so a change to it takes effect at the next row
    // change or click, without reopening the dialog.
    gbAccounts->setVisible(prices());
    dgStocks->setColumnHidden(2, !prices());
    dgStocks->setColumnHidden(3, !prices());
}

// A change to the current row (the user's typing or an account), which puts
// it into edit mode.
void TfmEditStocks::SetAccount(const QString& Field, const QVariant& Value)
{
    // Besides the missing row, this refuses changes that come while ShowCurrent is filling the
    // fields.
    if (m_showing || !sqStocks || !sqStocks->isOpen() || sqStocks->recNo() < 0)
        return;
    // This runs inside Qt slots, which an exception must not leave, so a refused value is reported
    // here.
    try {
        sqStocks->setFieldValue(Field, Value);
    } catch (const std::exception& e) {
        TfmMain::AppException(QString::fromUtf8(e.what()));
    }
}

void TfmEditStocks::bbAddClick()
{
    if (!sqStocks || !sqStocks->isOpen())
        return;
    try {
        // A row still being edited is posted first, so it stays in the list. If that fails no new
        // row is added and the user remains on the row to mend it.
        if (sqStocks->state() != FbQuery::State::Browse)
            sqStocks->post();
        sqStocks->append();
    } catch (const std::exception& e) {
        TfmMain::AppException(QString::fromUtf8(e.what()));
        return;
    }
    ShowCurrent();
    edStockID->setFocus();
}

// The store leaves the list; the save deletes it.
void TfmEditStocks::bbDeleteClick()
{
    if (!HasRight(this, {&TSecurityClass::IsStkAdm}) || !sqStocks || sqStocks->recordCount() == 0)
        return;
    try {
        // A new store shows in one of two ways: state Insert while it is still being typed, row
        // status Inserted once posted but not saved. Either way the database has no such store, so
        // there are no actions to look for and nothing for the save to delete.
        const bool inserted = sqStocks->state() == FbQuery::State::Insert
                              || sqStocks->rowStatus(sqStocks->recNo()) == FbQuery::RowStatus::Inserted;
        // The number as read from the database, not as typed since: a store read as 5 and
        // renumbered to 8 in the list is checked and remembered as 5. It is taken before the row
        // goes, as it can't be read from the list afterwards.
        const QVariant stored = sqStocks->originalValueAt(sqStocks->recNo(), sqStocks->fieldIndex(QStringLiteral("StockID")));
        if (!inserted && !stored.isNull() && StockItemChecks::StockHasActions(stored.toInt())) {
            prompts().message(this, Caption, StockItemChecks::StockUsedText(), Prompts::Icon::Warning);
            return;
        }
        if (!prompts().question(this, Caption, QStringLiteral("هل تريد حذف السجل؟")))
            return;
        // A row not posted yet is dropped by cancelling its insert; deleteRow is for rows already
        // in the list.
        if (sqStocks->state() == FbQuery::State::Insert)
            sqStocks->cancel();
        else
            sqStocks->deleteRow();
        // Reached only when the row has left the list without an exception, so m_deletedStores
        // holds no store whose removal failed.
        if (!inserted && !stored.isNull())
            m_deletedStores.append(stored.toInt());
    } catch (const std::exception& e) {
        TfmMain::AppException(QString::fromUtf8(e.what()));
    }
    ShowCurrent();
}

// Runs the accounts tree modally and puts the chosen id into Field of the current row. Leaving the
// tree without accepting changes nothing.
void TfmEditStocks::PickAccount(const QString& Title, const QString& Field)
{
    if (!sqStocks || !sqStocks->isOpen() || sqStocks->recNo() < 0)
        return;
    fmAccountsTree->ShowTree(Title, -1, true, true, -1, false);
    if (fmAccountsTree->exec() != QDialog::Accepted)
        return;
    SetAccount(Field, fmAccountsTree->SelectedAccountID);
    // Changing a field is neither of the signals connected in Prepare, so the labels are refreshed
    // by hand.
    ShowAccounts();
}

void TfmEditStocks::bbDebitAccClick()
{
    PickAccount(QStringLiteral("اختيار حساب المشتروات"), QStringLiteral("DebitAccID"));
}

void TfmEditStocks::bbCreditAccClick()
{
    PickAccount(QStringLiteral("اختيار حساب المبيعات"), QStringLiteral("CreditAccID"));
}

void TfmEditStocks::bbNoDebitAccClick()
{
    // A null id stands for no account, and accountLine turns it into an empty label.
    SetAccount(QStringLiteral("DebitAccID"), QVariant());
    try {
        if (sqStocks && sqStocks->state() != FbQuery::State::Browse)
            sqStocks->post();
    } catch (const std::exception& e) {
        TfmMain::AppException(QString::fromUtf8(e.what()));
    }
    ShowAccounts();
}

void TfmEditStocks::bbNoCreditAccClick()
{
    SetAccount(QStringLiteral("CreditAccID"), QVariant());
    ShowAccounts();
}

void TfmEditStocks::bbSaveClick()
{
    if (!HasRight(this, {&TSecurityClass::IsStkAdm}))
        return;
    if (!sqStocks || !sqStocks->isOpen())
        return;
    // Firebird capitalises parts of its key messages, so the text is lowered before it is
    // compared. A store key error does not say whether a deletion or a new number caused it: if
    // any deletion is pending the message about used stores is shown, otherwise the one about
    // renumbering.
    try {
        Save();
    } catch (const FbError& e) {
        // Store numbers are unique: the user mends the number and saves again.
        if (e.message().toLower().contains(QStringLiteral("violation of primary or unique key")))
            prompts().message(this, Caption, QStringLiteral("رقم المخزن موجود مُسبقاً"), Prompts::Icon::Warning);
        // Actions name the store, also one another user is recording now:
        // nothing was written.
        else if (TdmStock::IsStoreKeyError(e.message()))
            prompts().message(this, Caption,
                              m_deletedStores.isEmpty() ? StockItemChecks::StockRenumberedText()
                                                        : StockItemChecks::StockUsedText(),
                              Prompts::Icon::Warning);
        // A store the user may not see (its account went private since he
        // read it): nothing was written.
        else if (e.message() == TdmStock::HiddenStoreText())
            prompts().message(this, Caption, e.message(), Prompts::Icon::Warning);
        else
            TfmMain::AppException(e.message());
    } catch (const std::exception& e) {
        TfmMain::AppException(QString::fromUtf8(e.what()));
    }
}

// Checks everything before writing anything. Each failed check shows its message and returns, with
// the changes still in the list for the user to mend and save again.
void TfmEditStocks::Save()
{
    // Posting comes first, so that the row still being typed has its row status and is seen by the
    // loops below.
    if (sqStocks->state() == FbQuery::State::Edit || sqStocks->state() == FbQuery::State::Insert)
        sqStocks->post();
    // Every store written has a number a store can take.
    const int current = sqStocks->recNo();
    // Rows not touched are skipped. value reads the current row, so the loop has to move there,
    // and a return from here leaves the faulty store current for the user to correct. An empty
    // number, 0 or 40000 is refused; 1 and 32767 pass.
    for (int row = 0; row < sqStocks->recordCount(); ++row) {
        const FbQuery::RowStatus status = sqStocks->rowStatus(row);
        if (status != FbQuery::RowStatus::Inserted && status != FbQuery::RowStatus::Modified)
            continue;
        sqStocks->setRecNo(row);
        const QVariant id = sqStocks->value(QStringLiteral("StockID"));
        if (id.isNull() || id.toInt() <= 0 || id.toInt() > 32767) {
            prompts().message(this, Caption, QStringLiteral("لابد من كتابة رقم المخزن"), Prompts::Icon::Warning);
            return;
        }
    }
    // Puts the user back on the row he was on; an empty list has none.
    if (current >= 0)
        sqStocks->setRecNo(current);
    // A store that has actions keeps its number and its row: they would
    // belong to whatever store later takes that number.
    const int stockID = sqStocks->fieldIndex(QStringLiteral("StockID"));
    // Compares the number read with the number now in the row. Changing 3 to 7 is refused if store
    // 3 has actions; changing only the name leaves 3 equal to 3, and the actions are not even
    // looked up.
    for (int row = 0; row < sqStocks->recordCount(); ++row) {
        if (sqStocks->rowStatus(row) != FbQuery::RowStatus::Modified)
            continue;
        const int before = sqStocks->originalValueAt(row, stockID).toInt();
        if (before != sqStocks->valueAt(row, stockID).toInt() && StockItemChecks::StockHasActions(before)) {
            prompts().message(this, Caption, StockItemChecks::StockRenumberedText(), Prompts::Icon::Warning);
            return;
        }
    }
    // Asked again although the delete button asked already, because actions may have been recorded
    // for the store since then.
    for (int id : std::as_const(m_deletedStores)) {
        if (StockItemChecks::StockHasActions(id)) {
            prompts().message(this, Caption, StockItemChecks::StockUsedText(), Prompts::Icon::Warning);
            return;
        }
    }
    // The list of deletions is emptied only after SaveStores returns. If it throws, they stay for
    // the next attempt and bbSaveClick reports the failure.
    dmStock->SaveStores([] { dmData->Commit(); });
    m_deletedStores.clear();
}

void TfmEditStocks::closeEvent(QCloseEvent* event)
{
    // Changes not saved are dropped with the list.
    if (sqStocks) {
        // The row being edited is cancelled before cancelUpdates undoes the posted but unsaved
        // rows. The list is shared, so none of this dialog's changes may be left in it.
        if (sqStocks->state() != FbQuery::State::Browse)
            sqStocks->cancel();
        sqStocks->cancelUpdates();
        sqStocks->close();
    }
    QDialog::closeEvent(event);
}
