/*
 * Lists the entry templates held in the data module's sqEntryForms and changes them one at a time.
 * A button handler checks the rights, runs the shared fmAddEntryForm dialog or a question, checks
 * again where a dialog was open, and then writes: additions go through TdmData::AddEntryForm,
 * edits and deletions through the two statements owned here. A successful write ends in Refresh,
 * which commits and reopens the lists; a failure ends in failed, which rolls back, shows the
 * message and reopens them. Both act on the data module's shared SQLTransaction1, so they also
 * settle other work pending in it. Open must run before exec, because the constructor opens no
 * query and done closes the template list.
 */
#include "TfmEditEntryForms.h"
#include "AccountHolders.h"

#include "DBNavigator.h"
#include "DataSetModel.h"
#include "FbError.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "ErrorText.h"
#include "Prompts.h"
#include "RightCheck.h"
#include "RowsWatch.h"
#include "TSecurityClass.h"
#include "TdmData.h"
#include "TfmAddEntryForm.h"
#include "TfmMain.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <exception>

TfmEditEntryForms* fmEditEntryForms = nullptr;

namespace {

const QString ModuleKey = QStringLiteral("accounting");
const QString AddErrorTitle = QStringLiteral("خطأ أثناء إضافة قالب اﻹدخال");
const QString NoAccountText = QStringLiteral("الحساب غير موجود");

// Templates are kept by an administrator of accounting who may write in it:
// asked before the dialog opens and again before anything is written, since
// the rights may change while the dialog is open.
bool mayKeepTemplates(QWidget* parent)
{
    return HasRight(parent, {&TSecurityClass::IsAccAdm, &TSecurityClass::CanEditAccounts});
}

} // namespace

// Builds the window even when dmData is null: the two statements then have no connection and the
// grid has no model. The statements and widgets are children of the dialog, so Qt deletes them
// with it.
TfmEditEntryForms::TfmEditEntryForms(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmEditEntryForms"));
    setWindowTitle(QStringLiteral("إضافة وتعديل قوالب الإدخال"));
    setLayoutDirection(Qt::RightToLeft);
    setModal(true);
    resize(900, 480);

    FbConnection* conn = dmData ? dmData->IBConnection1 : nullptr;
    FbTransaction* trans = dmData ? dmData->SQLTransaction1 : nullptr;
    sqUpdateEntry = new FbQuery(conn, trans, this);
    sqUpdateEntry->setSql(QStringLiteral(
        "update EntryForms set Title = :TITLE, CreditAccID = :CREDITACCID, DebitAccID = :DEBITACCID, "
        "DefaultDetail = :DEFAULTDETAIL, GroupID = :GROUPID, EntryType = :ENTRYTYPE where FormID = :FORMID"));
    sqDelete = new FbQuery(conn, trans, this);
    sqDelete->setSql(QStringLiteral("delete from EntryForms where FormID = :FORMID"));

    DBNavigator1 = new DBNavigator(this);
    // Templates are written only through the buttons below.
    DBNavigator1->setVisibleButtons({DBNavigator::nbFirst, DBNavigator::nbPrior, DBNavigator::nbNext,
                                     DBNavigator::nbLast, DBNavigator::nbCancel, DBNavigator::nbRefresh});
    connect(DBNavigator1, &DBNavigator::failed, this, [](const QString& message) { TfmMain::AppException(message); });

    DBGrid1 = new QTableView(this);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    if (dmData) {
        dsEntryForms = new DataSetModel(dmData->sqEntryForms, this);
        dsEntryForms->setColumns({
            {QStringLiteral("FORMID"), QStringLiteral("رقم القالب"), true},
            {QStringLiteral("TITLE"), QStringLiteral("عنوان القالب"), true},
            {QStringLiteral("Debit_Account"), QStringLiteral("رقم الحساب المدين"), true},
            {QStringLiteral("Credit_Account"), QStringLiteral("رقم الحساب الدائن"), true},
            {QStringLiteral("DEFAULTDETAIL"), QStringLiteral("التفاصيل اﻹفتراضية"), true},
            {QStringLiteral("EntryName"), QStringLiteral("طريقة اﻹدخال"), true},
            {QStringLiteral("GROUPNAME"), QStringLiteral("المجموعة"), true},
        });
        DBGrid1->setModel(dsEntryForms);
        // Ties the grid's current row to the query's current record. currentFormID reads that
        // record, so edit and delete depend on this link to act on the row the user sees selected.
        bindCurrentRow(DBGrid1, dmData->sqEntryForms);
        DBNavigator1->setDataSet(dmData->sqEntryForms);
    } else {
        dsEntryForms = nullptr;
    }

    bbAdd = new QPushButton(QStringLiteral("إضافة قالب جديد"), this);
    bbEdit = new QPushButton(QStringLiteral("تعديل"), this);
    bbDelete = new QPushButton(QStringLiteral("حذف"), this);
    BitBtn3 = new QPushButton(QStringLiteral("إغلاق"), this);
    bbAdd->setObjectName(QStringLiteral("bbAdd"));
    bbEdit->setObjectName(QStringLiteral("bbEdit"));
    bbDelete->setObjectName(QStringLiteral("bbDelete"));
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    connect(bbAdd, &QPushButton::clicked, this, [this] { bbAddClick(); });
    connect(bbEdit, &QPushButton::clicked, this, [this] { bbEditClick(); });
    connect(bbDelete, &QPushButton::clicked, this, [this] { bbDeleteClick(); });
    // QDialog::reject ends in done, so this button closes the queries in the same way as Esc does.
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout();
    buttons->addWidget(bbAdd);
    buttons->addWidget(bbEdit);
    buttons->addWidget(bbDelete);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn3);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DBNavigator1);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(buttons);

    // Edit and delete act on the chosen template: none while the list is empty.
    if (dmData)
        OnRowsChanged(dmData->sqEntryForms, this, [this] { UpdateButtons(); });
    // Sets the first state of the buttons, before any row change has been reported.
    UpdateButtons();
}

// A query that is closed counts as empty, so both buttons are also disabled after FormClose has
// run. Adding needs no current row, and bbAdd is left alone.
void TfmEditEntryForms::UpdateButtons()
{
    const bool any = dmData && dmData->sqEntryForms->isOpen() && !dmData->sqEntryForms->isEmpty();
    bbEdit->setEnabled(any);
    bbDelete->setEnabled(any);
}

// Clears the global pointer only if it still refers to this instance, so destroying another
// instance would not lose the registered one.
TfmEditEntryForms::~TfmEditEntryForms()
{
    if (fmEditEntryForms == this)
        fmEditEntryForms = nullptr;
}

// Each query is closed before its parameter is set, so the rows are read again for the present
// user; -1 is used when there is no main window. The templates come last, when the groups and
// accounts that their name columns refer to are already open.
void TfmEditEntryForms::Open()
{
    const int userID = fmMain ? fmMain->UserID : -1;
    for (FbQuery* q : {dmData->sqGroups, dmData->sqAccounts, dmData->sqEntryForms}) {
        q->close();
        q->setParam(QStringLiteral("UserID"), userID);
        q->open();
    }
    DBGrid1->resizeColumnsToContents();
}

void TfmEditEntryForms::Refresh()
{
    dmData->Commit();
    Open();
}

// Returns 0 for "no template": query closed, list empty or id null. The edit and delete handlers
// test for 0 before doing anything else.
int TfmEditEntryForms::currentFormID() const
{
    FbQuery* q = dmData->sqEntryForms;
    if (!q->isOpen() || q->isEmpty())
        return 0;
    const FbField id = q->field(QStringLiteral("FORMID"));
    return id.isNull() ? 0 : id.asInteger();
}

// Common end of a failed change. The rollback comes first, so the reopened lists show what is in
// the database and not the half-made change. An empty Title sends the message to AppException;
// otherwise ShowError gets it with the title and module key.
void TfmEditEntryForms::failed(const QString& Title, const QString& Message)
{
    dmData->SQLTransaction1->rollbackQuietly();
    if (Title.isEmpty())
        TfmMain::AppException(Message);
    else
        TfmMain::ShowError(ModuleKey, Title, Message);
    // Reopening can fail too, for example on a lost connection. That error is shown here so that
    // it does not escape from a button handler.
    try {
        Open();
    } catch (const std::exception& e) {
        TfmMain::AppException(QString::fromUtf8(e.what()));
    }
}

void TfmEditEntryForms::bbAddClick()
{
    TfmAddEntryForm* dlg = fmAddEntryForm;
    if (!dlg || !mayKeepTemplates(this))
        return;
    dlg->Open(true, 0);
    if (dlg->exec() != QDialog::Accepted || !mayKeepTemplates(this))
        return;
    // The combo box counts from 0 and the stored entry type from 1, so the first choice is passed
    // as 1. AddEntryForm reports failure by returning false and leaving its text in LastError,
    // hence no exception handling around it.
    if (!dmData->AddEntryForm(dlg->edTitle->text(), dlg->DebitAccID, dlg->CreditAccID, dlg->GroupID,
                              dlg->cbEntryType->currentIndex() + 1, dlg->edDetails->text())) {
        failed(AddErrorTitle, dmData->LastError);
        return;
    }
    Refresh();
}

void TfmEditEntryForms::bbEditClick()
{
    TfmAddEntryForm* dlg = fmAddEntryForm;
    // The id is taken once, before the dialog runs. The update and the later locate then address
    // the same template, even if the query's cursor moves in between.
    const int formID = currentFormID();
    if (!dlg || formID == 0 || !mayKeepTemplates(this))
        return;
    dlg->Open(false, formID);
    if (dlg->exec() != QDialog::Accepted || !mayKeepTemplates(this))
        return;
    // -1 marks an account that was not resolved, and a negative index is Qt's value for a combo
    // box with nothing selected. Either one stops the edit before any parameter is set.
    if (dlg->DebitAccID == -1 || dlg->CreditAccID == -1 || dlg->cbEntryType->currentIndex() < 0) {
        failed(QString(), NoAccountText);
        return;
    }
    try {
        sqUpdateEntry->setParam(QStringLiteral("TITLE"), dlg->edTitle->text());
        sqUpdateEntry->setParam(QStringLiteral("CREDITACCID"), AccountHolders::AccountOrNull(dlg->CreditAccID));
        sqUpdateEntry->setParam(QStringLiteral("DEBITACCID"), AccountHolders::AccountOrNull(dlg->DebitAccID));
        sqUpdateEntry->setParam(QStringLiteral("DEFAULTDETAIL"), dlg->edDetails->text());
        sqUpdateEntry->setParam(QStringLiteral("GROUPID"), dlg->GroupID);
        sqUpdateEntry->setParam(QStringLiteral("ENTRYTYPE"), dlg->cbEntryType->currentIndex() + 1);
        sqUpdateEntry->setParam(QStringLiteral("FORMID"), formID);
        sqUpdateEntry->execSql();
        // Inside the try block, so an error from the commit is rolled back and shown just like one
        // from the update itself.
        Refresh();
    } catch (const std::exception& e) {
        failed(QString(), QString::fromUtf8(e.what()));
        return;
    }
    // Reopening loses the position in the list, so the edited template is made current again.
    dmData->sqEntryForms->locate(QStringLiteral("FORMID"), formID);
}

// Reads the title for the question while the template is still the current row. The deletion is
// committed by Refresh within the same try block, and an error is worded by DeleteFailureText
// instead of being shown as it came.
void TfmEditEntryForms::bbDeleteClick()
{
    const int formID = currentFormID();
    if (formID == 0 || !mayKeepTemplates(this))
        return;
    const QString title = dmData->sqEntryForms->field(QStringLiteral("TITLE")).asString();
    if (!prompts().question(this, QStringLiteral("حذف قالب"), QStringLiteral("هل أنت متأكد من حذف القالب: ") + title))
        return;
    try {
        sqDelete->setParam(QStringLiteral("FORMID"), formID);
        sqDelete->execSql();
        Refresh();
    } catch (const std::exception& e) {
        failed(QString(), DeleteFailureText(e));
    }
}

// Closes the templates and the accounts but leaves sqGroups open; Open closes that one itself
// before setting the user.
void TfmEditEntryForms::FormClose()
{
    if (!dmData)
        return;
    dmData->sqAccounts->close();
    dmData->sqEntryForms->close();
}

// Accepting, rejecting and closing a visible QDialog all pass through done, which makes it the one
// place to release the queries. The base call must stay, since it hides the window and ends exec.
void TfmEditEntryForms::done(int r)
{
    FormClose();
    QDialog::done(r);
}
