/*
 * Runs the modal dialog that edits one entry template: title, debit and credit account, default
 * details, entry type and group. Open loads the fields, the picker handler writes account captions
 * into two read-only boxes, and bbAddClick validates, then turns the captions and the chosen line
 * into DebitAccID, CreditAccID and GroupID. Accounts travel through the dialog as caption text and
 * become IDs only at confirmation. The dialog reads the database but stores nothing itself; its
 * caller takes the values from the widgets and these fields after an Accepted result.
 */
#include "TfmAddEntryForm.h"

#include "ColumnLengths.h"
#include "EntryEditing.h"
#include "FbQuery.h"
#include "TAccount.h"
#include "TGroup.h"
#include "TdmData.h"
#include "TfmAccountsTree.h"
#include "TfmMain.h"
#include "PickerKey.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfmAddEntryForm* fmAddEntryForm = nullptr;

using EntryEditing::PlainButton;

TfmAddEntryForm::TfmAddEntryForm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmAddEntryForm"));
    setWindowTitle(QStringLiteral("إضافة قالب إدخال"));
    setLayoutDirection(Qt::RightToLeft);
    setModal(true);

    laTitle = EntryEditing::HeaderLabel(QStringLiteral("إضافة قالب إدخال"), this);
    edTitle = new QLineEdit(this);
    edTitle->setMaxLength(ColumnLengths::TemplateTitle);
    edDebit = new QLineEdit(this);
    // Both account boxes are read-only, so their text comes only from Open or the accounts tree
    // and keeps the caption form that bbAddClick takes a code from.
    edDebit->setReadOnly(true);
    edCredit = new QLineEdit(this);
    edCredit->setReadOnly(true);
    bbSelDebitAcc = PlainButton(QStringLiteral("..."), this);
    // The two picker buttons share one click handler; Tag tells it the side, 0 for debit and 1 for
    // credit.
    bbSelDebitAcc->setProperty("Tag", 0);
    bbSelCreditAcc = PlainButton(QStringLiteral("..."), this);
    bbSelCreditAcc->setProperty("Tag", 1);
    edDetails = new QLineEdit(this);
    edDetails->setMaxLength(ColumnLengths::TemplateDetail);
    cbEntryType = new QComboBox(this);
    // The order is tied to the stored EntryType, which counts from 1: Open shows type 1 as the
    // first line and type 3 as the last. Reordering these lines would change the meaning of saved
    // templates.
    cbEntryType->addItems({QStringLiteral("قيد مزدوج"), QStringLiteral("قيد متعدد"), QStringLiteral("قيد عمودي")});
    cbGroup = new QComboBox(this);
    bbAdd = PlainButton(QStringLiteral("إضافة"), this);
    bbCancel = PlainButton(QStringLiteral("إلغاء"), this);

    auto accountRow = [this](QLineEdit* Caption, QPushButton* Button) {
        auto* row = new QHBoxLayout();
        Button->setFixedWidth(32);
        row->addWidget(Caption, 1);
        row->addWidget(Button);
        return row;
    };
    auto* form = new QFormLayout();
    form->addRow(QStringLiteral("إسم القالب"), edTitle);
    form->addRow(QStringLiteral("الحساب المدين (آخذ)"), accountRow(edDebit, bbSelDebitAcc));
    form->addRow(QStringLiteral("الحساب الدائن (معطي)"), accountRow(edCredit, bbSelCreditAcc));
    form->addRow(QStringLiteral("التفاصيل اﻹفتراضية"), edDetails);
    form->addRow(QStringLiteral("طريقة اﻹدخال"), cbEntryType);
    form->addRow(QStringLiteral("المجموعة"), cbGroup);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(bbAdd);
    buttons->addWidget(bbCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(laTitle);
    layout->addLayout(form);
    layout->addLayout(buttons);
    resize(520, 300);

    const std::pair<QObject*, const char*> names[] = {
        {edTitle, "edTitle"}, {edDebit, "edDebit"}, {bbSelDebitAcc, "bbSelDebitAcc"}, {edCredit, "edCredit"},
        {bbSelCreditAcc, "bbSelCreditAcc"}, {edDetails, "edDetails"}, {cbEntryType, "cbEntryType"},
        {cbGroup, "cbGroup"}, {bbAdd, "bbAdd"}, {bbCancel, "bbCancel"},
    };
    for (const auto& [o, name] : names)
        o->setObjectName(QLatin1String(name));

    connect(bbAdd, &QPushButton::clicked, this, [this] { bbAddClick(); });
    connect(bbCancel, &QPushButton::clicked, this, [this] { bbCancelClick(); });
    connect(bbSelDebitAcc, &QPushButton::clicked, this, [this] { bbSelDebitAccClick(bbSelDebitAcc); });
    connect(bbSelCreditAcc, &QPushButton::clicked, this, [this] { bbSelDebitAccClick(bbSelCreditAcc); });
    OpenPickerByKey(edDebit, bbSelDebitAcc);
    OpenPickerByKey(edCredit, bbSelCreditAcc);
}

TfmAddEntryForm::~TfmAddEntryForm()
{
    // The global pointer is cleared only when it refers to this object, so destroying a second
    // instance leaves the registered one reachable.
    if (fmAddEntryForm == this)
        fmAddEntryForm = nullptr;
}

void TfmAddEntryForm::Open(bool IsNew, int FormID)
{
    this->IsNew = IsNew;
    this->FormID = FormID;
    const QString caption = IsNew ? QStringLiteral("إضافة قالب إدخال") : QStringLiteral("تعديل قالب إدخال");
    setWindowTitle(caption);
    laTitle->setText(caption);
    bbAdd->setText(IsNew ? QStringLiteral("إضافة") : QStringLiteral("تعديل"));
    // The groups are filled before the row is read, because the stored GroupID is looked up in
    // GroupIDs further down. The list is rebuilt at each opening.
    FillGroups();
    if (IsNew) {
        edTitle->clear();
        edDetails->clear();
        cbEntryType->setCurrentIndex(0);
        return;
    }
    FbQuery q(dmData->IBConnection1, dmData->SQLTransaction1);
    q.setSql(QStringLiteral("select * from EntryForms where FormID = :FormID"));
    q.setParam(QStringLiteral("FormID"), FormID);
    q.open();
    if (q.isEmpty())
        return;
    edTitle->setText(q.field(QStringLiteral("Title")).asString());
    edDetails->setText(q.field(QStringLiteral("DefaultDetail")).asString());
    const FbField group = q.field(QStringLiteral("GroupID"));
    // A null group, or one that is not among the user's groups, gives -1 and leaves the box blank;
    // Validate then insists on a choice.
    cbGroup->setCurrentIndex(group.isNull() ? -1 : int(GroupIDs.indexOf(group.asInteger())));
    TAccount* accounts = fmMain ? fmMain->Accounts : dmData->Account;
    edDebit->setText(accounts->GetAccountTitle(q.field(QStringLiteral("DebitAccID")).asInteger()));
    edCredit->setText(accounts->GetAccountTitle(q.field(QStringLiteral("CreditAccID")).asInteger()));
    const FbField type = q.field(QStringLiteral("EntryType"));
    // EntryType 2 becomes index 1. A null, 0 or 4 falls outside the list and shows no type at all
    // instead of a wrong one.
    const int index = type.isNull() ? -1 : type.asInteger() - 1;
    cbEntryType->setCurrentIndex(index >= 0 && index < cbEntryType->count() ? index : -1);
}

void TfmAddEntryForm::FillGroups()
{
    cbGroup->clear();
    // Cleared together with cbGroup: line n of the box must stay the group at GroupIDs[n], as
    // bbAddClick translates by position.
    GroupIDs.clear();
    TGroup group(dmData->IBConnection1, dmData->SQLTransaction1);
    TGroups groups;
    group.GetGroups(groups, fmMain ? fmMain->UserID : -1);
    for (const TGroupInfo& g : std::as_const(groups)) {
        cbGroup->addItem(g.GroupName);
        GroupIDs.append(g.GroupID);
    }
    // With several groups none is preselected, so the user has to decide; Validate refuses index
    // -1.
    cbGroup->setCurrentIndex(GroupIDs.size() == 1 ? 0 : -1);
}

void TfmAddEntryForm::bbSelDebitAccClick(QPushButton* Sender)
{
    if (!fmAccountsTree)
        return;
    fmAccountsTree->ShowTree(QStringLiteral("اختيار الحساب أو الفرع المدين"), -1, true, true, -1, false);
    if (fmAccountsTree->exec() != QDialog::Accepted)
        return;
    (Sender->property("Tag").toInt() == 1 ? edCredit : edDebit)->setText(fmAccountsTree->SelectedText);
}

// Stops at the first failing check and shows only that message. The title is trimmed first, so one
// made of spaces counts as empty.
bool TfmAddEntryForm::Validate()
{
    auto refuse = [this](const QString& text) {
        EntryEditing::ShowMessage(this, text);
        return false;
    };
    if (edTitle->text().trimmed().isEmpty())
        return refuse(QStringLiteral("لابد من كتابة عنوان"));
    if (edDebit->text().isEmpty())
        return refuse(QStringLiteral("لابد من إختيار الحساب المدين"));
    if (edCredit->text().isEmpty())
        return refuse(QStringLiteral("لابد من إختيار الحساب الدائن"));
    if (cbGroup->currentIndex() < 0)
        return refuse(QStringLiteral("لابد من إختيار المجموعة"));
    return true;
}

void TfmAddEntryForm::bbAddClick()
{
    if (!Validate())
        return;
    TAccount* accounts = fmMain ? fmMain->Accounts : dmData->Account;
    auto accountOf = [accounts](const QLineEdit* caption) {
        // The caption is reduced to its account code, and the code is looked up to get the ID. A
        // caption without a code gives -1 without a lookup.
        const QString code = TAccount::GetCodeFromTitle(caption->text());
        return code.isEmpty() ? -1 : accounts->GetAccountIDByCode(code, true, false);
    };
    DebitAccID = accountOf(edDebit);
    CreditAccID = accountOf(edCredit);
    GroupID = GroupIDs.value(cbGroup->currentIndex(), -1);
    // Comes last because accept ends the modal run, and the caller reads the three IDs right after
    // it.
    accept();
}

void TfmAddEntryForm::bbCancelClick()
{
    reject();
}
