/*
 * Runs the form that adds a bank or edits an existing one. Prepare comes first: it makes the
 * Cheque store, sets IsNew and loads the record into Bank, from which the widgets are filled. The
 * three account pickers write their choice straight into Bank, while bbOkClick copies the name,
 * number, check box and group from the widgets just before saving. Bank is therefore the working
 * copy, and the account IDs exist there alone, since the labels hold titles. A successful insert
 * or update is committed and closes the dialog; a refused one leaves it open with the entries in
 * place.
 */
#include "TfmNewBank.h"

#include "ApplicationTitle.h"
#include "NamedButton.h"
#include "PlainLabel.h"
#include "Prompts.h"
#include "ReadingOrder.h"
#include "RightCheck.h"
#include "TAccount.h"
#include "TSecurityClass.h"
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
#include <QPushButton>
#include <QVBoxLayout>

const QString TfmNewBank::NoGroupText = QStringLiteral("لابد من اختيار المجموعة التي يخصها البنك");

namespace {


// Returns an empty text for an account the user may not see. The ID itself stays in Bank, so
// saving an edited bank keeps a hidden account even though its label is blank.
QString visibleTitle(int AccountID)
{
    // The order of the tests matters: the two null checks must come before the visibility call,
    // and IDs of zero or below count as no account chosen.
    if (!fmMain || !fmMain->Accounts || AccountID <= 0
        || !fmMain->Accounts->IsVisibleToUser(AccountID, fmMain->UserID))
        return QString();
    return fmMain->Accounts->GetAccountTitle(AccountID);
}

} // namespace

TfmNewBank::TfmNewBank(QWidget* parent)
    : QDialog(parent)
{
    // The dialog must be created with new, because Qt deletes it once it is closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("fmNewBank"));
    setWindowTitle(QStringLiteral("معلومات البنك"));
    setLayoutDirection(Qt::RightToLeft);

    laTitle = plainLabel(this, QStringLiteral("laTitle"));
    QFont f = laTitle->font();
    f.setBold(true);
    laTitle->setFont(f);
    laBankIDTitle = plainLabel(this, QStringLiteral("laBankIDTitle"), QStringLiteral("رقم مسلسل"));
    edBankID = new QLineEdit(this);
    edBankID->setObjectName(QStringLiteral("edBankID"));
    edBankID->setReadOnly(true);
    edBankName = new QLineEdit(this);
    edBankName->setObjectName(QStringLiteral("edBankName"));
    // The limit also cuts text that Prepare puts in, not just what is typed.
    edBankName->setMaxLength(ChequeColumns::BankOwnName);
    edBankAccountNo = new QLineEdit(this);
    edBankAccountNo->setObjectName(QStringLiteral("edBankAccountNo"));
    edBankAccountNo->setMaxLength(ChequeColumns::BankAccountNo);
    ReadLeftToRight(edBankAccountNo);
    stAccountName = plainLabel(this, QStringLiteral("stAccountName"));
    stOrig = plainLabel(this, QStringLiteral("stOrig"));
    stRcvd = plainLabel(this, QStringLiteral("stRcvd"));
    // These labels stand where input fields would, so a frame and a minimum width keep them
    // visible while they are still empty.
    for (QLabel* l : {stAccountName, stOrig, stRcvd}) {
        l->setFrameShape(QFrame::StyledPanel);
        l->setMinimumWidth(260);
    }
    bbSelectAccount = namedButton(this, QStringLiteral("bbSelectAccount"), QStringLiteral("..."));
    bbSelectAccount->setToolTip(QStringLiteral("إختيار الحساب"));
    bbOrig = namedButton(this, QStringLiteral("bbOrig"), QStringLiteral("..."));
    bbRcvd = namedButton(this, QStringLiteral("bbRcvd"), QStringLiteral("..."));
    cxPrivate = new QCheckBox(QStringLiteral("خاص بالمجموعة فقط"), this);
    cxPrivate->setObjectName(QStringLiteral("cxPrivate"));
    laGroupLabel = plainLabel(this, QStringLiteral("laGroupLabel"), QStringLiteral("المجموعة"));
    cbGroups = new QComboBox(this);
    cbGroups->setObjectName(QStringLiteral("cbGroups"));
    cxBookManagement = new QCheckBox(QStringLiteral("الربط مع دفتر الشيكات"), this);
    cxBookManagement->setObjectName(QStringLiteral("cxBookManagement"));
    bbOk = namedButton(this, QStringLiteral("bbOk"), QStringLiteral("موافق"));
    bbOk->setDefault(true);
    BitBtn3 = namedButton(this, QStringLiteral("BitBtn3"), QStringLiteral("إغلاق"));

    auto* grid = new QGridLayout;
    // The row counter advances on the last widget placed in a row; a new field has to keep that
    // pattern or it lands on top of its neighbour.
    int row = 0;
    grid->addWidget(laBankIDTitle, row, 0);
    grid->addWidget(edBankID, row++, 1);
    grid->addWidget(plainLabel(this, QStringLiteral("Label1"), QStringLiteral("إسم حساب البنك")), row, 0);
    grid->addWidget(edBankName, row++, 1, 1, 2);
    grid->addWidget(plainLabel(this, QStringLiteral("Label2"), QStringLiteral("رقم الحساب")), row, 0);
    grid->addWidget(edBankAccountNo, row++, 1, 1, 2);
    auto* accountCaption = new QVBoxLayout;
    accountCaption->addWidget(plainLabel(this, QStringLiteral("Label3"), QStringLiteral("الحساب")));
    accountCaption->addWidget(plainLabel(this, QStringLiteral("Label4"), QStringLiteral("(من شجرة الحسابات)")));
    grid->addLayout(accountCaption, row, 0);
    grid->addWidget(stAccountName, row, 1);
    grid->addWidget(bbSelectAccount, row++, 2);
    grid->addWidget(plainLabel(this, QStringLiteral("Label5"), QStringLiteral("حساب الشيكات الصادرة")), row, 0);
    grid->addWidget(stOrig, row, 1);
    grid->addWidget(bbOrig, row++, 2);
    auto* rcvdCaption = new QVBoxLayout;
    rcvdCaption->addWidget(plainLabel(this, QStringLiteral("Label6"), QStringLiteral("حساب الشيكات الواردة")));
    rcvdCaption->addWidget(plainLabel(this, QStringLiteral("Label7"), QStringLiteral("(تحت التحصيل)")));
    grid->addLayout(rcvdCaption, row, 0);
    grid->addWidget(stRcvd, row, 1);
    grid->addWidget(bbRcvd, row++, 2);
    grid->addWidget(cxPrivate, row, 0);
    auto* groupRow = new QHBoxLayout;
    groupRow->addWidget(laGroupLabel);
    groupRow->addWidget(cbGroups, 1);
    grid->addLayout(groupRow, row++, 1, 1, 2);
    grid->addWidget(cxBookManagement, row++, 0, 1, 3);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bbOk);
    buttons->addWidget(BitBtn3);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(laTitle);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    // The window follows the size its layout asks for, so it grows and shrinks when the serial
    // number or the group list is shown or hidden, and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(bbSelectAccount, &QPushButton::clicked, this, [this] { bbSelectAccountClick(); });
    connect(bbOrig, &QPushButton::clicked, this, [this] { bbOrigClick(); });
    connect(bbRcvd, &QPushButton::clicked, this, [this] { bbRcvdClick(); });
    // The accounts show in labels: their pickers open from their own
    // buttons by the key too.
    for (QPushButton* picker : {bbSelectAccount, bbOrig, bbRcvd})
        OpenPickerByKey(picker, picker);
    connect(cxPrivate, &QCheckBox::toggled, this, [this] { cxPrivateChange(); });
    connect(bbOk, &QPushButton::clicked, this, [this] { bbOkClick(); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { reject(); });
    // The box starts unticked and toggled fires on a change only, so this call is what hides the
    // group list at first.
    cxPrivateChange();
}

TfmNewBank::~TfmNewBank()
{
    delete Cheque;
}

bool TfmNewBank::Prepare(bool New, int BankID)
{
    IsNew = New;
    // Deleting the former store first lets Prepare run more than once on the same dialog.
    delete Cheque;
    Cheque = new TCheque(dmData->IBConnection1, dmData->SQLTransaction1);
    laTitle->setText(IsNew ? QStringLiteral("إضافة بنك جديد") : QStringLiteral("تعديل معلومات بنك"));
    bbOk->setText(IsNew ? QStringLiteral("إضافة") : QStringLiteral("تعديل"));
    laBankIDTitle->setVisible(!IsNew);
    edBankID->setVisible(!IsNew);

    QStringList names;
    TGroup group(dmData->IBConnection1, dmData->SQLTransaction1);
    // Groups and names are filled together, and bbOkClick turns the chosen index back into a
    // GroupID through Groups. Sorting or filtering cbGroups alone would save the wrong group.
    group.FillList(Groups, fmMain ? fmMain->UserID : 0, names);
    cbGroups->clear();
    cbGroups->addItems(names);
    // Adding items to an empty combo box selects the first one; going back to -1 makes the user
    // choose a group deliberately.
    cbGroups->setCurrentIndex(-1);

    // A new bank starts from the default record, with nothing carried over from a bank loaded
    // earlier.
    Bank = TBankInfo();
    if (IsNew)
        return true;
    if (!Cheque->GetBank(BankID, Bank)) {
        // A bank the user may not use (or gone) is not opened, empty or not.
        TfmMain::ShowError(QStringLiteral("cheques"), QStringLiteral("خطأ أثناء قراءة معلومات البنك"),
                           Cheque->GetLastError());
        // A failed read may have filled part of the record, so it is reset and just the requested
        // ID is kept.
        Bank = TBankInfo();
        Bank.BankID = BankID;
        return false;
    }
    edBankID->setText(QString::number(Bank.BankID));
    edBankName->setText(Bank.BankName);
    edBankAccountNo->setText(Bank.AccountNo);
    cxBookManagement->setChecked(Bank.BookManagement);
    stAccountName->setText(visibleTitle(Bank.AccountID));
    stOrig->setText(visibleTitle(Bank.OrigAccountID));
    stRcvd->setText(visibleTitle(Bank.ReceivedAccountID));
    // A GroupID of -1 means the bank is not private. Ticking the box fires toggled, which shows
    // the list. If the bank's group is not among the user's groups, the index stays at -1 and OK
    // refuses until one is picked.
    if (Bank.GroupID != -1) {
        cxPrivate->setChecked(true);
        for (int i = 0; i < Groups.size(); ++i)
            if (Groups.at(i).GroupID == Bank.GroupID)
                cbGroups->setCurrentIndex(i);
    }
    return true;
}

void TfmNewBank::ShowBank(bool New, int BankID)
{
    // With WA_DeleteOnClose set, exec() deletes the dialog before it returns, so no member may be
    // used after this call.
    if (Prepare(New, BankID))
        exec();
}

bool TfmNewBank::pickAccount(const QString& Caption, int& AccountID, QLabel* Label)
{
    if (!fmAccountsTree)
        return false;
    // The accounts tree is shared with other windows, so its caption and options are set anew
    // before each use. On cancel, both AccountID and Label keep their former values.
    fmAccountsTree->ShowTree(Caption, -1, true, true, 1, false);
    if (fmAccountsTree->exec() != QDialog::Accepted)
        return false;
    AccountID = fmAccountsTree->SelectedAccountID;
    Label->setText(fmAccountsTree->SelectedText);
    return true;
}

void TfmNewBank::bbSelectAccountClick()
{
    pickAccount(QStringLiteral("اختيار حساب البنك"), Bank.AccountID, stAccountName);
}

void TfmNewBank::bbOrigClick()
{
    pickAccount(QStringLiteral("اختيار حساب الشيكات الصادرة"), Bank.OrigAccountID, stOrig);
}

void TfmNewBank::bbRcvdClick()
{
    pickAccount(QStringLiteral("اختيار حساب الشيكات الواردة"), Bank.ReceivedAccountID, stRcvd);
}

void TfmNewBank::cxPrivateChange()
{
    // Only visibility changes here. A group chosen before unticking is still selected when the box
    // is ticked again.
    cbGroups->setVisible(cxPrivate->isChecked());
    laGroupLabel->setVisible(cxPrivate->isChecked());
}

void TfmNewBank::bbOkClick()
{
    if (!HasRight(this, {&TSecurityClass::IsChqAdm}) || !Cheque)
        return;
    const int group = cbGroups->currentIndex();
    // The range test applies to a private bank only, and it is what keeps Groups.at(group) below
    // within bounds.
    if (cxPrivate->isChecked() && (group < 0 || group >= Groups.size())) {
        prompts().message(this, ApplicationTitle::get(), NoGroupText, Prompts::Icon::Warning);
        return;
    }
    Bank.BankName = edBankName->text();
    Bank.AccountNo = edBankAccountNo->text();
    Bank.BookManagement = cxBookManagement->isChecked();
    // The check box decides, not the list: with the box unticked, -1 is stored even if a group is
    // still selected in the hidden list.
    Bank.GroupID = cxPrivate->isChecked() ? Groups.at(group).GroupID : -1;
    if (IsNew)
        Bank.BankID = 0;
    // Both calls receive the whole record, including account IDs the user did not touch.
    const bool saved = IsNew ? Cheque->InsertBank(Bank) : Cheque->UpdateBank(Bank);
    if (!saved) {
        TfmMain::ShowError(QStringLiteral("cheques"),
                           IsNew ? QStringLiteral("خطأ أثناء إضافة البنك") : QStringLiteral("خطأ أثناء تعديل البنك"),
                           Cheque->GetLastError());
        return;
    }
    // The commit comes after the success test, so a refused save returns above without committing.
    dmData->Commit();
    accept();
}
