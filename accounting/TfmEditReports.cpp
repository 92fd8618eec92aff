/*
 * Shows the report templates of the user's groups in one grid and the accounts of the current
 * template in a second one, and adds, edits or deletes templates. Moving in sqReports fires its
 * afterScroll hook, which renews the label and reruns sqReportAccounts for the new row. A change
 * takes several statements, one for the Reports row and others for its ReportAccounts rows,
 * followed by a single commit, so an error in between rolls back the whole template. The add, edit
 * and delete handlers then call reopen whether the write succeeded or not. The write helpers
 * themselves neither commit nor catch errors; that is left to the handlers. Open must run before
 * exec, as the constructor only prepares the statements.
 */
#include "TfmEditReports.h"

#include "DBNavigator.h"
#include "DataSetModel.h"
#include "FbError.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "Prompts.h"
#include "RightCheck.h"
#include "RowsWatch.h"
#include "TAccount.h"
#include "TSecurityClass.h"
#include "TdmData.h"
#include "TfmAddReportTemplate.h"
#include "TfmMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTableView>
#include <QVBoxLayout>
#include <exception>

TfmEditReports* fmEditReports = nullptr;

namespace {

const QString AccountsLabel = QStringLiteral("حسابات التقرير: ");
const QString DeleteCaption = QStringLiteral("حذف تقرير");
const QString DeleteQuestion = QStringLiteral("هل تريد حذف التقرير: ");

// Report templates are kept by an administrator of accounting: asked before
// the dialog opens and again before anything is written, since the rights may
// change while the dialog is open.
bool mayKeepTemplates(QWidget* parent)
{
    return HasRight(parent, {&TSecurityClass::IsAccAdm});
}

// The yes/no columns of Reports are written as the numbers 1 and 0.
int flag(bool on)
{
    return on ? 1 : 0;
}

// Both grids are browse-only and select a single whole row. The row height follows the font: a
// font height of 16 pixels gives rows of 24.
QTableView* makeGrid(QWidget* parent)
{
    auto* grid = new QTableView(parent);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 8);
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

} // namespace

// Creates every statement once with its SQL text; later calls only set parameters and run them.
// With no data module they are created without a connection. The hooks and grid bindings are in
// place before Open first loads any rows.
TfmEditReports::TfmEditReports(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("إعداد قوالب التقارير"));
    setModal(true);
    resize(640, 520);

    FbConnection* conn = dmData ? dmData->IBConnection1 : nullptr;
    FbTransaction* trans = dmData ? dmData->SQLTransaction1 : nullptr;
    // The dialog is the parent of each query made here, so Qt deletes them together with it.
    auto makeQuery = [&](const QString& sql) {
        auto* q = new FbQuery(conn, trans, this);
        q->setSql(sql);
        return q;
    };
    // The join limits the list to templates whose group has a UserGroups row for this user. A
    // template of group 3, for example, appears only if the user belongs to group 3.
    sqReports = makeQuery(QStringLiteral(
        "select r.* from Reports r inner join UserGroups ug on ug.GroupID = r.GroupID "
        "where ug.UserID = :UserID order by r.ReportID"));
    // The name is read from Accounts itself, so that disabled accounts still
    // show theirs; an account the user may not see shows none.
    sqReportAccounts = makeQuery(QStringLiteral("select ra.ReportID, case when ")
                                 + TAccount::VisibleSql(QStringLiteral("ra.AccountID"))
                                 + QStringLiteral(" then a.AccountName end as AccountName, ra.AccountID "
                                                  "from ReportAccounts ra left join Accounts a on a.AccountID = ra.AccountID "
                                                  "where ra.ReportID = :ReportID"));
    sqInsertReport = makeQuery(QStringLiteral(
        "insert into Reports (ReportID, Title, IncludeDetails, IncludeDate, IncludeArchive, "
        "GroupID, ReportType, DisplayZero, DisplayCreditDebit) values (:ReportID, :Title, "
        ":IncludeDetails, :IncludeDate, :IncludeArchive, :GroupID, :ReportType, :DisplayZero, "
        ":DisplayCreditDebit)"));
    // Besides the fields from the dialog, an update sets SearchText to null, so a value stored
    // there does not survive an edit.
    sqUpdateReport = makeQuery(QStringLiteral(
        "update Reports set Title = :Title, IncludeDetails = :IncludeDetails, "
        "IncludeDate = :IncludeDate, IncludeArchive = :IncludeArchive, SearchText = null, "
        "GroupID = :GroupID, ReportType = :ReportType, DisplayZero = :DisplayZero, "
        "DisplayCreditDebit = :DisplayCreditDebit where ReportID = :ReportID"));
    sqInsertReportAccount = makeQuery(QStringLiteral(
        "insert into ReportAccounts (ReportID, AccountID) values (:ReportID, :AccountID)"));
    sqDeleteAccounts = makeQuery(QStringLiteral("delete from ReportAccounts where ReportID = :ReportID"));
    sqDeleteReport = makeQuery(QStringLiteral("delete from Reports where ReportID = :ReportID"));
    // Hooked to this dialog's own query, so that moving by grid, navigator or locate can renew the
    // accounts without each caller doing it.
    sqReports->afterScroll = [this](FbQuery&) { sqReportsAfterScroll(); };

    DBNavigator1 = new DBNavigator(this);
    DBNavigator1->setVisibleButtons({DBNavigator::nbFirst, DBNavigator::nbPrior, DBNavigator::nbNext,
                                     DBNavigator::nbLast, DBNavigator::nbCancel,
                                     DBNavigator::nbRefresh});
    connect(DBNavigator1, &DBNavigator::failed, this, [](const QString& message) {
        TfmMain::AppException(message);
    });

    DBGrid1 = makeGrid(this);
    dsReports = new DataSetModel(sqReports, this);
    dsReports->setColumns({
        {QStringLiteral("REPORTID"), QStringLiteral("رقم التقرير"), true},
        {QStringLiteral("TITLE"), QStringLiteral("العنوان"), true},
        {QStringLiteral("INCLUDEDETAILS"), QStringLiteral("تضمين التفاصيل"), true},
        {QStringLiteral("INCLUDEDATE"), QStringLiteral("إختيار تاريخ"), true},
        {QStringLiteral("INCLUDEARCHIVE"), QStringLiteral("تضمين اﻷرشيف"), true},
    });
    DBGrid1->setModel(dsReports);
    // Keeps the grid's selection and the query's current record together; currentReportID relies
    // on this to name the template the user sees selected.
    bindCurrentRow(DBGrid1, sqReports);
    DBNavigator1->setDataSet(sqReports);
    // Clicking the row that is already current need not move the query, so clicks have a handler
    // of their own.
    connect(DBGrid1, &QTableView::clicked, this, &TfmEditReports::DBGrid1Click);

    laAccounts = new QLabel(this);
    laAccounts->setTextFormat(Qt::PlainText);
    DBGrid2 = makeGrid(this);
    dsReportAccounts = new DataSetModel(sqReportAccounts, this);
    dsReportAccounts->setColumns({
        {QStringLiteral("REPORTID"), QStringLiteral("رقم التقرير"), true},
        {QStringLiteral("ACCOUNTNAME"), QStringLiteral("إسم الحساب"), true},
        {QStringLiteral("ACCOUNTID"), QStringLiteral("رقم الحساب"), true},
    });
    DBGrid2->setModel(dsReportAccounts);

    bbAddTemplate = new QPushButton(QStringLiteral("إضافة"), this);
    bbEdit = new QPushButton(QStringLiteral("تعديل"), this);
    // This button deletes the current template, in spite of its name; its handler is
    // bbAddTemplate1Click.
    bbAddTemplate1 = new QPushButton(QStringLiteral("حذف"), this);
    BitBtn3 = new QPushButton(QStringLiteral("إغلاق"), this);
    connect(bbAddTemplate, &QPushButton::clicked, this, &TfmEditReports::bbAddTemplateClick);
    connect(bbEdit, &QPushButton::clicked, this, &TfmEditReports::bbEditClick);
    connect(bbAddTemplate1, &QPushButton::clicked, this, &TfmEditReports::bbAddTemplate1Click);
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(bbAddTemplate);
    buttons->addWidget(bbEdit);
    buttons->addWidget(bbAddTemplate1);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn3);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DBNavigator1);
    layout->addWidget(DBGrid1, 3);
    layout->addWidget(laAccounts);
    layout->addWidget(DBGrid2, 2);
    layout->addLayout(buttons);

    // Edit and delete act on the chosen template: none while the list is empty.
    OnRowsChanged(sqReports, this, [this] { UpdateButtons(); });
    UpdateButtons();

    // The data module's own template query reloads the accounts here too.
    if (dmData)
        dmData->onReportsScrolled = [this] { RefreshAccounts(); };
}

// The hook in the data module captures this dialog, so it must be cleared before the dialog is
// gone; a later scroll would otherwise call into a destroyed object.
TfmEditReports::~TfmEditReports()
{
    if (dmData)
        dmData->onReportsScrolled = nullptr;
    if (fmEditReports == this)
        fmEditReports = nullptr;
}

// Reads groups, templates and accounts again for the present user, with -1 when there is no main
// window. Errors are not caught here: reopen shows those of type FbError, and a direct caller has
// to handle its own.
void TfmEditReports::Open()
{
    const int userID = fmMain ? fmMain->UserID : -1;
    dmData->sqGroups->close();
    dmData->sqGroups->setParam(QStringLiteral("UserID"), userID);
    dmData->sqGroups->open();
    sqReports->close();
    sqReports->setParam(QStringLiteral("UserID"), userID);
    sqReports->open();
    dmData->sqAccounts->close();
    dmData->sqAccounts->setParam(QStringLiteral("UserID"), userID);
    dmData->sqAccounts->open();
    // Called directly so that the label and the account grid are right even when the list is empty
    // and there is no row to scroll to.
    sqReportsAfterScroll();
    DBGrid1->resizeColumnsToContents();
}

// A closed query counts as empty. Only the edit and delete buttons are switched, since adding
// needs no current template.
void TfmEditReports::UpdateButtons()
{
    const bool any = sqReports->isOpen() && !sqReports->isEmpty();
    bbEdit->setEnabled(any);
    bbAddTemplate1->setEnabled(any);
}

// Returns 0 for "no template": query closed, list empty or id null. RefreshAccounts, edit and
// delete all stop on 0.
int TfmEditReports::currentReportID() const
{
    if (!sqReports->isOpen() || sqReports->isEmpty())
        return 0;
    const FbField id = sqReports->field(QStringLiteral("REPORTID"));
    return id.isNull() ? 0 : id.asInteger();
}

// Closes the query first, so that the previous template's accounts do not stay on show when there
// is no current template. In that case it returns with the account grid empty.
void TfmEditReports::RefreshAccounts()
{
    sqReportAccounts->close();
    const int id = currentReportID();
    if (id == 0)
        return;
    sqReportAccounts->setParam(QStringLiteral("ReportID"), id);
    // The UserID parameter comes from the condition that TAccount::VisibleSql adds to this query.
    // It decides which account names are shown; rows without a visible name are still listed with
    // their id.
    sqReportAccounts->setParam(QStringLiteral("UserID"), fmMain ? fmMain->UserID : -1);
    sqReportAccounts->open();
}

// With no current row the label shows just its fixed text, and RefreshAccounts leaves the second
// grid empty.
void TfmEditReports::sqReportsAfterScroll()
{
    const QString title = sqReports->isOpen() && !sqReports->isEmpty()
        ? sqReports->field(QStringLiteral("TITLE")).asString()
        : QString();
    laAccounts->setText(AccountsLabel + title);
    RefreshAccounts();
}

void TfmEditReports::DBGrid1Click()
{
    RefreshAccounts();
}

// Inserts the Reports row and returns its new id, which the caller needs for the ReportAccounts
// rows. Nothing is committed here, so the caller can still undo the row together with its
// accounts.
int TfmEditReports::InsertReportTempalte(const QString& Title, bool IncludeDetails,
                                         bool IncludeDate, bool IncludeArchive, bool DisplayZero,
                                         bool DisplayCreditDebit, int GroupID, int ReportType)
{
    // sqGeneral is shared with other code, so it is closed and its parameters are cleared before
    // it gets new SQL, and it is closed again after use.
    FbQuery* gen = dmData->sqGeneral;
    gen->close();
    gen->clearParams();
    // The id is drawn from the generator before the insert, so it is known without reading the row
    // back. RDB$Database has one row, so the generator advances by exactly one. Firebird
    // generators are outside transaction control: if 41 is drawn and the insert is rolled back,
    // the next template gets 42 and 41 stays unused.
    gen->setSql(QStringLiteral("select GEN_ID(REPORTS_REPORTID_GEN, 1) from RDB$Database"));
    gen->open();
    const int reportID = gen->field(0).asInteger();
    gen->close();

    sqInsertReport->setParam(QStringLiteral("ReportID"), reportID);
    sqInsertReport->setParam(QStringLiteral("Title"), Title);
    sqInsertReport->setParam(QStringLiteral("IncludeDetails"), flag(IncludeDetails));
    sqInsertReport->setParam(QStringLiteral("IncludeDate"), flag(IncludeDate));
    sqInsertReport->setParam(QStringLiteral("IncludeArchive"), flag(IncludeArchive));
    sqInsertReport->setParam(QStringLiteral("GroupID"), GroupID);
    sqInsertReport->setParam(QStringLiteral("ReportType"), ReportType);
    sqInsertReport->setParam(QStringLiteral("DisplayZero"), flag(DisplayZero));
    sqInsertReport->setParam(QStringLiteral("DisplayCreditDebit"), flag(DisplayCreditDebit));
    sqInsertReport->execSql();
    return reportID;
}

// Rewrites all the editable fields of one Reports row, changed or not. The template's accounts are
// handled separately by bbEditClick, and the commit is left to it as well.
void TfmEditReports::UpdateReportTemplate(int ReportID, const QString& Title, bool IncludeDetails,
                                          bool IncludeDate, bool IncludeArchive, bool DisplayZero,
                                          bool DisplayCreditDebit, int GroupID, int ReportType)
{
    sqUpdateReport->setParam(QStringLiteral("ReportID"), ReportID);
    sqUpdateReport->setParam(QStringLiteral("Title"), Title);
    sqUpdateReport->setParam(QStringLiteral("IncludeDetails"), flag(IncludeDetails));
    sqUpdateReport->setParam(QStringLiteral("IncludeDate"), flag(IncludeDate));
    sqUpdateReport->setParam(QStringLiteral("IncludeArchive"), flag(IncludeArchive));
    sqUpdateReport->setParam(QStringLiteral("GroupID"), GroupID);
    sqUpdateReport->setParam(QStringLiteral("ReportType"), ReportType);
    sqUpdateReport->setParam(QStringLiteral("DisplayZero"), flag(DisplayZero));
    sqUpdateReport->setParam(QStringLiteral("DisplayCreditDebit"), flag(DisplayCreditDebit));
    sqUpdateReport->execSql();
}

void TfmEditReports::InsertReportAccount(int ReportID, int AccountID)
{
    sqInsertReportAccount->setParam(QStringLiteral("ReportID"), ReportID);
    sqInsertReportAccount->setParam(QStringLiteral("AccountID"), AccountID);
    sqInsertReportAccount->execSql();
}

// Turns the captions of the dialog back into account ids and links each one to the template. A
// caption is reduced to its code, and the code is looked up in Account.
void TfmEditReports::insertDialogAccounts(int ReportID)
{
    QSet<int> inserted;
    const QStringList captions = fmAddReportTemplate->AccountCaptions();
    for (const QString& caption : captions) {
        const int accountID =
            dmData->Account->GetAccountIDByCode(TAccount::GetCodeFromTitle(caption), true, false);
        // -1 means that no account was found for the code; such a caption is passed over without a
        // message. The set prevents a second row for the same account: captions that resolve to
        // 12, -1, 12 and 15 insert just 12 and 15.
        if (accountID == -1 || inserted.contains(accountID))
            continue;
        InsertReportAccount(ReportID, accountID);
        inserted.insert(accountID);
    }
}

// Runs after every write attempt, because a commit or rollback has come before it. A ReportID
// other than 0 makes that template current again; 0 leaves the position that opening gives. A
// database error here is shown and not passed on.
void TfmEditReports::reopen(int ReportID)
{
    try {
        Open();
        if (ReportID != 0)
            sqReports->locate(QStringLiteral("REPORTID"), ReportID);
    } catch (const FbError& e) {
        TfmMain::AppException(e.message());
    }
}

void TfmEditReports::failed(const QString& Message)
{
    // An error of the rollback itself is swallowed, so that the user still gets the message of the
    // error that caused it. Unlike reopen, this does not load the lists; the handlers do that
    // next.
    try {
        dmData->SQLTransaction1->rollback();
    } catch (...) {
    }
    TfmMain::AppException(Message);
}

void TfmEditReports::bbAddTemplateClick()
{
    TfmAddReportTemplate* dlg = fmAddReportTemplate;
    if (!dlg || !mayKeepTemplates(this))
        return;
    try {
        // Setup is guarded on its own: if the dialog cannot be filled, nothing has been written,
        // so a message is enough and no rollback is made.
        dlg->Setup(true, 0);
    } catch (const FbError& e) {
        TfmMain::AppException(e.message());
        return;
    }
    if (dlg->exec() != QDialog::Accepted || !mayKeepTemplates(this))
        return;
    int reportID = 0;
    try {
        // The report type is stored counting from 1, so the first combo box entry, index 0,
        // becomes 1. The Reports row goes in before its accounts because they carry its new id.
        reportID = InsertReportTempalte(dlg->edReportName->text(), dlg->cxIncludeDetails->isChecked(),
                                        dlg->cxSelectDate->isChecked(),
                                        dlg->cxIncludeArchive->isChecked(),
                                        dlg->cxDisplayZero->isChecked(),
                                        dlg->cxDebitCredit->isChecked(), dlg->GroupID,
                                        dlg->cbReportType->currentIndex() + 1);
        insertDialogAccounts(reportID);
        dmData->Commit();
    } catch (const FbError& e) {
        failed(e.message());
        // The rolled-back template does not exist, so its id is dropped and reopen does not look
        // for it.
        reportID = 0;
    } catch (const std::exception& e) {
        failed(QString::fromUtf8(e.what()));
        reportID = 0;
    }
    reopen(reportID);
}

// The id is read before the dialog opens and used for all the steps, so the whole edit concerns
// one template even if the current row changes meanwhile. It is also passed to reopen after a
// failure, which brings the user back to the unchanged template.
void TfmEditReports::bbEditClick()
{
    TfmAddReportTemplate* dlg = fmAddReportTemplate;
    const int reportID = currentReportID();
    if (!dlg || reportID == 0 || !mayKeepTemplates(this))
        return;
    try {
        dlg->Setup(false, reportID);
    } catch (const FbError& e) {
        TfmMain::AppException(e.message());
        return;
    }
    if (dlg->exec() != QDialog::Accepted || !mayKeepTemplates(this))
        return;
    try {
        UpdateReportTemplate(reportID, dlg->edReportName->text(), dlg->cxIncludeDetails->isChecked(),
                             dlg->cxSelectDate->isChecked(), dlg->cxIncludeArchive->isChecked(),
                             dlg->cxDisplayZero->isChecked(), dlg->cxDebitCredit->isChecked(),
                             dlg->GroupID, dlg->cbReportType->currentIndex() + 1);
        // The template's accounts that this user may not see were not in the
        // dialog: they stay as they are.
        const QList<int> kept = hiddenAccounts(reportID);
        // The account list is replaced rather than compared: all rows go, hidden ones included,
        // which is why those had to be read beforehand. If the template has 5, 8 and 9, the user
        // may not see 9, and the dialog returns 5 and 7, then kept holds 9 and the final list is
        // 5, 7 and 9.
        sqDeleteAccounts->setParam(QStringLiteral("ReportID"), reportID);
        sqDeleteAccounts->execSql();
        insertDialogAccounts(reportID);
        for (int id : kept)
            InsertReportAccount(reportID, id);
        dmData->Commit();
    } catch (const FbError& e) {
        failed(e.message());
    } catch (const std::exception& e) {
        failed(QString::fromUtf8(e.what()));
    }
    reopen(reportID);
}

// Uses the same visibility condition as the account grid, negated, to find the accounts that the
// dialog left out. It must run before sqDeleteAccounts; afterwards the rows would be gone and the
// result empty. It reads in the shared transaction, the same one in which the edit is written.
QList<int> TfmEditReports::hiddenAccounts(int ReportID)
{
    FbQuery q(dmData->IBConnection1, dmData->SQLTransaction1);
    q.setSql(QStringLiteral("select ra.AccountID from ReportAccounts ra where ra.ReportID = :ReportID and not ")
             + TAccount::VisibleSql(QStringLiteral("ra.AccountID")) + QStringLiteral(" order by ra.AccountID"));
    q.setParam(QStringLiteral("ReportID"), ReportID);
    q.setParam(QStringLiteral("UserID"), fmMain->UserID);
    q.open();
    QList<int> kept;
    for (q.first(); !q.eof(); q.next())
        kept.append(q.field(0).asInteger());
    return kept;
}

void TfmEditReports::bbAddTemplate1Click()
{
    const int reportID = currentReportID();
    if (reportID == 0 || !mayKeepTemplates(this))
        return;
    // The title is read while the template is still current, so the question names what will be
    // deleted.
    const QString title = sqReports->field(QStringLiteral("TITLE")).asString();
    if (!prompts().question(this, DeleteCaption, DeleteQuestion + title))
        return;
    try {
        // The account rows go before the report they belong to, so no ReportAccounts row is left
        // pointing at a deleted report. The single commit makes both deletions take effect
        // together.
        sqDeleteAccounts->setParam(QStringLiteral("ReportID"), reportID);
        sqDeleteAccounts->execSql();
        sqDeleteReport->setParam(QStringLiteral("ReportID"), reportID);
        sqDeleteReport->execSql();
        dmData->Commit();
    } catch (const FbError& e) {
        failed(e.message());
    } catch (const std::exception& e) {
        failed(QString::fromUtf8(e.what()));
    }
    // No id is passed: after a deletion there is no row to return to, and after a failure the list
    // simply starts from its opening position.
    reopen(0);
}

// Closes the dialog's two browsing queries and the shared accounts. sqGroups stays open until the
// next Open closes and reloads it.
void TfmEditReports::FormClose()
{
    sqReports->close();
    sqReportAccounts->close();
    if (dmData)
        dmData->sqAccounts->close();
}

// The close button, Esc and accepting all reach QDialog::done, so the queries are released however
// the dialog ends. The base call then hides the window and ends exec with r.
void TfmEditReports::done(int r)
{
    FormClose();
    QDialog::done(r);
}
