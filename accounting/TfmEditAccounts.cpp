/*
 * Lets the user edit the accounts in a grid over dmData->sqEditAccounts and writes the changes in
 * one go on saving. Open has to run before each showing, because done closes the data set and with
 * it the rows. Grid, navigator and key handling all work on that one data set, so they share its
 * current row and edit state. bbSaveClick takes the pending edit, drops empty new rows, applies
 * the rest and commits, in that order; leaving without saving discards the changes.
 */
#include "TfmEditAccounts.h"

#include "RightCheck.h"
#include "TSecurityClass.h"

#include "DBNavigator.h"
#include "DBGrid.h"
#include "DataSetModel.h"
#include "EditableGrid.h"
#include "EnterButtons.h"
#include "ErrorText.h"
#include "FbQuery.h"
#include "PostingOptions.h"
#include "TAccount.h"
#include "TdmData.h"
#include "TfmMain.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

TfmEditAccounts* fmEditAccounts = nullptr;

namespace {

const QString SaveErrorTitle = QStringLiteral("خطأ أثناء حفظ الحسابات");

// The type of an account is chosen when the row is made and kept after.
class AccountsGridModel : public DataSetModel
{
public:
    using DataSetModel::DataSetModel;

    // Takes only the editable flag from the type cell, so the cell can still be selected and read.
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags f = DataSetModel::flags(index);
        if (index.isValid() && fieldAt(index.column()).compare(QLatin1String("ACCOUNTTYPE"), Qt::CaseInsensitive) == 0) {
            FbQuery* q = query();
            // A row counts as new in two cases: while it is being entered, when the data set is in
            // Insert state on that row, and after it was posted to the grid but still has the
            // status Inserted.
            const bool inserted = (q->state() == FbQuery::State::Insert && index.row() == q->recNo())
                                  || q->rowStatus(index.row()) == FbQuery::RowStatus::Inserted;
            if (!inserted)
                f &= ~Qt::ItemIsEditable;
        }
        return f;
    }
};

} // namespace

TfmEditAccounts::TfmEditAccounts(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("تعديل وإضافة الحسابات"));
    setLayoutDirection(Qt::RightToLeft);
    setModal(true);

    // Without dmData the window is still built, over a null data set; Open needs dmData in place.
    FbQuery* accounts = dmData ? dmData->sqEditAccounts : nullptr;

    DBNavigator1 = new DBNavigator(this);
    // There are no insert or delete buttons here; rows are deleted with Ctrl+Delete, handled in
    // eventFilter.
    DBNavigator1->setVisibleButtons({DBNavigator::nbFirst, DBNavigator::nbPrior, DBNavigator::nbNext,
                                     DBNavigator::nbLast, DBNavigator::nbEdit, DBNavigator::nbPost,
                                     DBNavigator::nbCancel, DBNavigator::nbRefresh});
    connect(DBNavigator1, &DBNavigator::failed, this, [this](const QString& message) {
        TfmMain::ShowError(QStringLiteral("accounting"), windowTitle(), message);
    });

    // Worked from the keyboard as every data grid is (DBGrid).
    DBGrid1 = new DBGrid(this);
    DBGrid1->setLayoutDirection(Qt::RightToLeft);
    SetupEditableGrid(DBGrid1);
    dsEditAccounts = new AccountsGridModel(accounts, this);
    dsEditAccounts->setColumns({
        {QStringLiteral("ACCOUNTID"), QStringLiteral("رقم الحساب"), true},
        {QStringLiteral("CODE"), QStringLiteral("رمز الحساب")},
        {QStringLiteral("PARENTACCOUNTID"), QStringLiteral("الحساب الرئيسي")},
        {QStringLiteral("ACCOUNTNAME"), QStringLiteral("إسم الحساب")},
        {QStringLiteral("ENABLED"), QStringLiteral("يعمل")},
        {QStringLiteral("DESCRIPTION"), QStringLiteral("توضيح")},
        {QStringLiteral("ACCOUNTTYPE"), QStringLiteral("النوع")},
    });
    // Setting the model gives the view its selection model, so the disconnect and bindCurrentRow
    // below must come after this line.
    DBGrid1->setModel(dsEditAccounts);
    // A new row is posted when the data set moves off it, not as soon as
    // the view's current row follows it there.
    QObject::disconnect(DBGrid1->selectionModel(), SIGNAL(currentRowChanged(QModelIndex,QModelIndex)),
                        dsEditAccounts, SLOT(submit()));
    bindCurrentRow(DBGrid1, accounts);
    DBNavigator1->setDataSet(accounts);
    connect(dsEditAccounts, &DataSetModel::writeFailed, this, [this](const QString& message) {
        TfmMain::ShowError(QStringLiteral("accounting"), windowTitle(), message);
    });
    // Lets eventFilter see the grid's keys before the grid handles them.
    DBGrid1->installEventFilter(this);

    // Enter in the grid presses no button; Enter on the button that has the
    // focus presses it, as Space does.
    bbSave = new QPushButton(QStringLiteral("حفظ"), this);
    bbClose = new QPushButton(QStringLiteral("إغلاق"), this);
    NoDefaultButton(this);
    connect(bbSave, &QPushButton::clicked, this, &TfmEditAccounts::bbSaveClick);
    connect(bbClose, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(bbSave);
    buttons->addStretch(1);
    buttons->addWidget(bbClose);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DBNavigator1);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(buttons);

    resize(820, 520);
}

TfmEditAccounts::~TfmEditAccounts()
{
    // Clears the global pointer only if it names this instance; destroying another one leaves it
    // as it is.
    if (fmEditAccounts == this)
        fmEditAccounts = nullptr;
}

void TfmEditAccounts::Open()
{
    FbQuery* q = dmData->sqEditAccounts;
    // Closed first, so that rows of an earlier showing go and the query runs again with the new
    // UserID. Without fmMain the user comes from the posting options.
    q->close();
    q->setParam(QStringLiteral("UserID"), fmMain ? fmMain->UserID : CurrentPostingOptions().UserID);
    q->open();
    DBGrid1->resizeColumnsToContents();
}

void TfmEditAccounts::bbSaveClick()
{
    if (!HasRight(this, {&TSecurityClass::IsAccAdm, &TSecurityClass::CanEditAccounts}))
        return;
    FbQuery* q = dmData->sqEditAccounts;
    // Brings the edit still in progress into the data set; otherwise the last typed values would
    // be missing from what is applied.
    if (!dsEditAccounts->submit())
        return;   // the refusal is shown by the grid
    try {
        // Has to happen before the changes are applied, so that rows without content are not sent
        // to the database.
        dsEditAccounts->dropEmptyNewRows();
    } catch (const std::exception& e) {
        TfmMain::ShowError(QStringLiteral("accounting"), SaveErrorTitle, ExceptionText(e));
        return;
    }
    // Remembers the account rather than the row number, since rows can move when they are applied
    // or read again. 0 stands for no row, and the position is then not restored.
    const int current = q->isOpen() && !q->isEmpty() ? q->field(QStringLiteral("ACCOUNTID")).asInteger() : 0;
    // On failure the method ends before the commit and the dialog stays open.
    if (!dmData->ApplyEditAccounts()) {
        TfmMain::ShowError(QStringLiteral("accounting"), SaveErrorTitle, dmData->LastError);
        return;
    }
    if (current != 0)
        q->locate(QStringLiteral("ACCOUNTID"), current);
    fmMain->Accounts->Commit();
    // The account object's commit closes the grid's rows: read them again.
    if (!q->isOpen()) {
        // Runs with the UserID that Open set. The fresh rows start at their own position, so the
        // account is looked up a second time.
        q->open();
        if (current != 0)
            q->locate(QStringLiteral("ACCOUNTID"), current);
    }
}

bool TfmEditAccounts::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == DBGrid1 && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        FbQuery* q = dmData->sqEditAccounts;
        // The modifiers must be exactly Ctrl: Delete alone or with Shift added goes on to the
        // grid.
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::ControlModifier) {
            if (q->isOpen() && q->state() == FbQuery::State::Insert)
                q->cancel();   // a new row not yet kept is simply dropped
            else
                DBNavigator1->BtnClick(DBNavigator::nbDelete);
            // Marks the key as handled, so the grid does not act on it as well.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Accepting and rejecting both end here, so the data set is closed whichever way the dialog
// finishes.
void TfmEditAccounts::done(int r)
{
    // Unsaved changes are dropped with the rows.
    dmData->sqEditAccounts->close();
    QDialog::done(r);
}
