/*
 * Runs the modal dialog that edits one report template: name, type, options, owning group and the
 * list of accounts and branches to report on. Setup fills the widgets from defaults or from the
 * Reports and ReportAccounts tables, the insert and delete buttons change the account list, and
 * bbAddClick checks the input and sets GroupID before accepting. Accounts are held as caption text
 * in lbAccounts, and AccountCaptions hands them out in list order. The dialog saves nothing; the
 * caller stores the result.
 */
#include "TfmAddReportTemplate.h"

#include "ApplicationTitle.h"
#include "FbQuery.h"
#include "Prompts.h"
#include "TAccount.h"
#include "TGroup.h"
#include "TdmData.h"
#include "TfmAccountsTree.h"
#include "TfmMain.h"
#include "PickerKey.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TfmAddReportTemplate* fmAddReportTemplate = nullptr;

namespace {

// The report types a template may have, in the order of their values (the
// ledger file is not offered).
const QStringList TemplateTypeCaptions = {
    QStringLiteral("تفصيلي"),
    QStringLiteral("تجميعي للحسابات"),
    QStringLiteral("تجميعي للأفرع"),
    QStringLiteral("تقرير قيود"),
    QStringLiteral("تجميعي للأفرع مستوى أول"),
    QStringLiteral("اﻷرصدة اليومية"),
    QStringLiteral("الحركة بالشهور"),
};

// A position in TemplateTypeCaptions, counted from 0, not a stored ReportType: the sixth caption
// is index 5 and is saved as type 6 in the numbering Setup reads. It must move along if the list
// changes.
constexpr int DailyBalancesType = 5;

const QString PickerCaption = QStringLiteral("اختيار حساب أو فرع");
const QString AlreadyChosen = QStringLiteral("سبق إختيار: ");
const QString IncompleteTemplate = QStringLiteral("يجب إدخال إسم التقرير، وإختيار حسابات والمجموعة");
const QString AddCaption = QStringLiteral("إضافة");
const QString EditCaption = QStringLiteral("تعديل");
const QString AddTitle = QStringLiteral("إضافة قالب تقرير");
const QString EditTitle = QStringLiteral("تعديل قالب تقرير");

void showMessage(QWidget* parent, const QString& text)
{
    prompts().message(parent, ApplicationTitle::get(), text);
}

// Reads a flag column as a check box state. Only the value 1 means checked; null and every other
// number mean unchecked.
bool isOn(const FbQuery& q, const char* column)
{
    const FbField f = q.field(QString::fromLatin1(column));
    return !f.isNull() && f.asInteger() == 1;
}

} // namespace

TfmAddReportTemplate::TfmAddReportTemplate(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(AddTitle);
    setModal(true);

    laReportName = new QLabel(QStringLiteral("إسم التقرير"), this);
    edReportName = new QLineEdit(this);
    edReportName->setMaxLength(50);
    laReportType = new QLabel(QStringLiteral("نوع التقرير"), this);
    cbReportType = new QComboBox(this);
    cbReportType->addItems(TemplateTypeCaptions);
    cbReportType->setCurrentIndex(0);
    cxIncludeDetails = new QCheckBox(QStringLiteral("تضمين التفاصيل"), this);
    cxSelectDate = new QCheckBox(QStringLiteral("إختيار تاريخ"), this);
    cxIncludeArchive = new QCheckBox(QStringLiteral("تضمين اﻷرشيف واﻹغلاق"), this);
    cxDebitCredit = new QCheckBox(QStringLiteral("إظهار مجموع حركة المدين والدائن"), this);
    cxDisplayZero = new QCheckBox(QStringLiteral("إظهار الحسابات ذات القيمة صفر"), this);
    laGroups = new QLabel(QStringLiteral("المجموعة"), this);
    cbGroups = new QComboBox(this);
    laAccounts = new QLabel(QStringLiteral("اﻷفرع والحسابات في التقرير"), this);
    lbAccounts = new QListWidget(this);
    bbInsert = new QPushButton(QStringLiteral("إضافة"), this);
    bbInsert1 = new QPushButton(QStringLiteral("حذف"), this);
    bbAdd = new QPushButton(AddCaption, this);
    // As the default button of the dialog, it is pressed by Enter in the name field.
    bbAdd->setDefault(true);
    bbCancel = new QPushButton(QStringLiteral("إلغاء"), this);

    auto* fields = new QGridLayout;
    fields->addWidget(laReportName, 0, 0);
    fields->addWidget(edReportName, 0, 1);
    fields->addWidget(laReportType, 1, 0);
    fields->addWidget(cbReportType, 1, 1);
    fields->addWidget(cxIncludeDetails, 2, 0, 1, 2);
    fields->addWidget(cxSelectDate, 3, 0, 1, 2);
    fields->addWidget(cxIncludeArchive, 4, 0, 1, 2);
    fields->addWidget(cxDebitCredit, 5, 0, 1, 2);
    fields->addWidget(cxDisplayZero, 6, 0, 1, 2);
    fields->addWidget(laGroups, 7, 0);
    fields->addWidget(cbGroups, 7, 1);

    auto* accountButtons = new QVBoxLayout;
    accountButtons->addWidget(bbInsert);
    accountButtons->addWidget(bbInsert1);
    accountButtons->addStretch(1);
    auto* accounts = new QHBoxLayout;
    accounts->addWidget(lbAccounts, 1);
    accounts->addLayout(accountButtons);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bbAdd);
    buttons->addWidget(bbCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(laAccounts);
    layout->addLayout(accounts, 1);
    layout->addLayout(buttons);

    connect(bbInsert, &QPushButton::clicked, this, &TfmAddReportTemplate::bbInsertClick);
    OpenPickerByKey(lbAccounts, bbInsert);
    connect(bbInsert1, &QPushButton::clicked, this, &TfmAddReportTemplate::bbInsert1Click);
    connect(bbAdd, &QPushButton::clicked, this, &TfmAddReportTemplate::bbAddClick);
    connect(bbCancel, &QPushButton::clicked, this, &TfmAddReportTemplate::bbCancelClick);
}

TfmAddReportTemplate::~TfmAddReportTemplate()
{
    if (fmAddReportTemplate == this)
        fmAddReportTemplate = nullptr;
}

void TfmAddReportTemplate::Setup(bool IsNew, int ReportID)
{
    this->IsNew = IsNew;
    this->ReportID = ReportID;
    // Emptied for new and existing templates alike, because the dialog is reused and the accounts
    // below are appended to whatever the list holds.
    lbAccounts->clear();
    if (IsNew) {
        edReportName->clear();
        cxIncludeArchive->setChecked(true);
        cxIncludeDetails->setChecked(true);
        cxSelectDate->setChecked(false);
    }
    // Has to run before the template is read: the stored GroupID is searched in GroupIDs, and
    // filling the box later would wipe the selection made from it.
    FillGroups();

    if (!IsNew) {
        // This query object belongs to the data module and is shared, so it is closed and its
        // parameters are dropped before use, and it is closed again after each of the two reads.
        FbQuery* q = dmData->sqGeneral;
        q->close();
        q->clearParams();
        q->setSql(QStringLiteral("select * from Reports where ReportID = :ReportID"));
        q->setParam(QStringLiteral("ReportID"), ReportID);
        q->open();
        if (!q->isEmpty()) {
            edReportName->setText(q->field(QStringLiteral("Title")).asString());
            cxIncludeDetails->setChecked(isOn(*q, "IncludeDetails"));
            cxSelectDate->setChecked(isOn(*q, "IncludeDate"));
            cxIncludeArchive->setChecked(isOn(*q, "IncludeArchive"));
            cxDebitCredit->setChecked(isOn(*q, "DisplayCreditDebit"));
            cxDisplayZero->setChecked(isOn(*q, "DisplayZero"));
            const FbField type = q->field(QStringLiteral("ReportType"));
            // Stored types count from 1 and lines from 0: type 6 selects index 5. Null or a type
            // beyond the list, such as 8, selects nothing.
            const int index = type.isNull() ? -1 : type.asInteger() - 1;
            cbReportType->setCurrentIndex(index >= 0 && index < cbReportType->count() ? index : -1);
            const FbField group = q->field(QStringLiteral("GroupID"));
            const int line = group.isNull() ? -1 : GroupIDs.indexOf(group.asInteger());
            // A null group, or one the user does not belong to, keeps the selection FillGroups
            // made: the only group, or none when there are several.
            if (line >= 0)
                cbGroups->setCurrentIndex(line);
        }
        q->close();

        q->setSql(QStringLiteral("select AccountID from ReportAccounts where ReportID = :ReportID"));
        q->setParam(QStringLiteral("ReportID"), ReportID);
        q->open();
        // The IDs are collected first and the query is closed before any title is looked up, so
        // the shared query is not left open during the account calls.
        QList<int> accounts;
        for (q->first(); !q->eof(); q->next())
            accounts.append(q->field(0).asInteger());
        q->close();
        // An account the user may not see is not listed; the save keeps it.
        for (int id : std::as_const(accounts)) {
            // Without a main window there is no user to test against, and no account is listed.
            if (fmMain != nullptr && fmMain->Accounts->IsVisibleToUser(id, fmMain->UserID))
                lbAccounts->addItem(dmData->Account->GetAccountTitle(id));
        }
    }

    bbAdd->setText(IsNew ? AddCaption : EditCaption);
    setWindowTitle(IsNew ? AddTitle : EditTitle);
}

void TfmAddReportTemplate::FillGroups()
{
    cbGroups->clear();
    // Kept in step with cbGroups, since the selected line number is the index into this list at
    // confirmation.
    GroupIDs.clear();
    TGroup group(dmData->IBConnection1, dmData->SQLTransaction1);
    TGroups groups;
    group.GetGroups(groups, fmMain ? fmMain->UserID : -1);
    for (const TGroupInfo& g : std::as_const(groups)) {
        cbGroups->addItem(g.GroupName);
        GroupIDs.append(g.GroupID);
    }
    // Index -1 forces a choice when there are several groups, because bbAddClick refuses a
    // negative line.
    cbGroups->setCurrentIndex(GroupIDs.size() == 1 ? 0 : -1);
}

QStringList TfmAddReportTemplate::AccountCaptions() const
{
    QStringList list;
    for (int i = 0; i < lbAccounts->count(); ++i)
        list.append(lbAccounts->item(i)->text());
    return list;
}

void TfmAddReportTemplate::bbInsertClick()
{
    if (!fmAccountsTree)
        return;
    fmAccountsTree->ShowTree(PickerCaption, -1, true, true, -1, false);
    if (fmAccountsTree->exec() != QDialog::Accepted)
        return;
    const QString caption = fmAccountsTree->SelectedText;
    // Duplicates are found by comparing whole captions, so the same account is caught as long as
    // its caption reads the same. The list stays unchanged and the message names the account.
    if (AccountCaptions().contains(caption)) {
        showMessage(this, AlreadyChosen + caption);
        return;
    }
    lbAccounts->addItem(caption);
}

void TfmAddReportTemplate::bbInsert1Click()
{
    const int row = lbAccounts->currentRow();
    // A list can have a current row that is not highlighted, for instance after the selection was
    // cleared. Requiring a selected item keeps the button from removing a line the user did not
    // mark.
    if (row < 0 || !lbAccounts->currentItem() || !lbAccounts->currentItem()->isSelected())
        return;
    // takeItem removes the line from the widget and passes ownership to the caller, so the item
    // must be deleted here.
    delete lbAccounts->takeItem(row);
}

void TfmAddReportTemplate::bbAddClick()
{
    // A daily-balances template always asks for its dates.
    if (cbReportType->currentIndex() == DailyBalancesType)
        cxSelectDate->setChecked(true);
    const int line = cbGroups->currentIndex();
    // One message covers all the missing parts: a blank name, no group, or an empty account list.
    // The upper bound on line protects the GroupIDs lookup below.
    if (edReportName->text().trimmed().isEmpty() || line < 0 || line >= GroupIDs.size()
        || lbAccounts->count() == 0) {
        showMessage(this, IncompleteTemplate);
        return;
    }
    // Set before accept, so that the caller finds the group's ID ready when the modal run returns.
    GroupID = GroupIDs.at(line);
    accept();
}

void TfmAddReportTemplate::bbCancelClick()
{
    reject();
}
