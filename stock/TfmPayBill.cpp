/*
 * Asks which account a bill is settled on and what text its entry carries, and hands both back
 * through public fields. LoadAccounts fills the combo box and AccountIDs together, so one position
 * stands for one account in both. Choosing from the list or through the account tree ends in the
 * combo box's current index. bbOkClick turns that index into AccountID before it accepts, so the
 * field holds the new choice once the dialog returns Accepted.
 */
#include "TfmPayBill.h"

#include "ColumnLengths.h"
#include "PlainLabel.h"
#include "TfmAccountsTree.h"
#include "PickerKey.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfmPayBill* fmPayBill = nullptr;

TfmPayBill::TfmPayBill(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("دفع فاتورة"));
    auto* form = new QFormLayout();
    laTitle = plainLabel(this, QStringLiteral("laTitle"));
    form->addRow(plainLabel(QStringLiteral("العنوان"), this), laTitle);

    laType = plainLabel(this, QStringLiteral("laType"));
    cbAccount = new QComboBox(this);
    cbAccount->setObjectName(QStringLiteral("cbAccount"));
    cbAccount->setMinimumContentsLength(30);
    bbSelAcc = new QPushButton(QStringLiteral("..."), this);
    bbSelAcc->setObjectName(QStringLiteral("bbSelAcc"));
    auto* account = new QHBoxLayout();
    account->addWidget(cbAccount, 1);
    account->addWidget(bbSelAcc);
    form->addRow(laType, account);

    edDetails = new QLineEdit(this);
    edDetails->setObjectName(QStringLiteral("edDetails"));
    edDetails->setMaxLength(ColumnLengths::EntryDetails);
    form->addRow(plainLabel(QStringLiteral("البيان"), this), edDetails);

    laTotal = plainLabel(this, QStringLiteral("laTotal"));
    form->addRow(plainLabel(QStringLiteral("القيمة"), this), laTotal);

    bbOk = new QPushButton(QStringLiteral("إعتماد"), this);
    bbOk->setObjectName(QStringLiteral("bbOk"));
    bbOk->setDefault(true);
    bbCancel = new QPushButton(QStringLiteral("إلغاء"), this);
    bbCancel->setObjectName(QStringLiteral("bbCancel"));
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(bbOk);
    buttons->addWidget(bbCancel);

    auto* main = new QVBoxLayout(this);
    main->addLayout(form);
    main->addLayout(buttons);

    connect(bbOk, &QPushButton::clicked, this, &TfmPayBill::bbOkClick);
    connect(bbCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(bbSelAcc, &QPushButton::clicked, this, &TfmPayBill::bbSelAccClick);
    OpenPickerByKey(cbAccount, bbSelAcc);
}

TfmPayBill::~TfmPayBill()
{
    // Another instance going away must not clear the pointer to the one in use.
    if (fmPayBill == this)
        fmPayBill = nullptr;
}

void TfmPayBill::LoadAccounts(int AccountID)
{
    QStringList captions;
    dmData->FillAccountsList(captions, AccountIDs, QString(), -1);
    cbAccount->clear();
    cbAccount->addItems(captions);
    // The parameter hides the field of the same name, which stays as it was until OK. An id that
    // is not listed gives -1, which leaves the combo box without a selection.
    cbAccount->setCurrentIndex(int(AccountIDs.indexOf(AccountID)));
}

void TfmPayBill::bbSelAccClick()
{
    if (!fmAccountsTree)
        fmAccountsTree = new TfmAccountsTree();
    fmAccountsTree->ShowTree(QStringLiteral("اختيار ") + laType->text(), -1, true, true, -1, false);
    if (fmAccountsTree->exec() != QDialog::Accepted)
        return;
    const qsizetype index = AccountIDs.indexOf(fmAccountsTree->SelectedAccountID);
    if (index >= 0)
        cbAccount->setCurrentIndex(int(index));
}

void TfmPayBill::bbOkClick()
{
    const int index = cbAccount->currentIndex();
    // Details of blanks alone count as empty. The range test keeps at() within the list; a refused
    // click leaves the dialog open with nothing changed.
    if (index < 0 || index >= AccountIDs.size() || edDetails->text().trimmed().isEmpty())
        return;
    AccountID = AccountIDs.at(index);
    accept();
}
