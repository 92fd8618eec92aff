/*
 * Builds the client form, fills it for a new or an existing client and stores the result.
 * SetupClientForm has to run after construction: it sets the mode, loads the groups and, for an
 * edit, calls LoadClient. The chosen group decides through its branch whether a new account can be
 * offered, and the tick box decides whether one is made. bbAddClick brings these together: it
 * checks the right and the input, creates the account if asked, stores the client in the same
 * transaction and then announces the save and closes.
 */
#include "TfmNewClient.h"

#include "ContentRoom.h"
#include "Prompts.h"
#include "RightCheck.h"
#include "TAccount.h"
#include "TClient.h"
#include "TSecurityClass.h"
#include "TextLimit.h"
#include "TfmMain.h"
#include "ApplicationTitle.h"
#include "ColumnLengths.h"
#include "ErrorText.h"
#include "FbTransaction.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The notes box shows this many lines at once.
constexpr int NotesLines = 4;

const QString ModuleKey = QStringLiteral("clients");
const QString NoNameText = QStringLiteral("لابد من كتابة إسم العميل");
const QString NoGroupText = QStringLiteral("لابد من إختيار مجموعة");
const QString AccountErrorTitle = QStringLiteral("خطأ أثناء إضافة الحساب");
const QString AddErrorTitle = QStringLiteral("خطأ أثناء إضافة عميل جديد");
const QString EditErrorTitle = QStringLiteral("خطأ أثناء تعديل بيانات عميل");

void plainMessage(QWidget* parent, const QString& text)
{
    prompts().message(parent, ApplicationTitle::get(), text, Prompts::Icon::None);
}

} // namespace

TfmNewClient::TfmNewClient(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    laTitle = new QLabel(this);
    laTitle->setTextFormat(Qt::PlainText);
    QFont titleFont = laTitle->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    laTitle->setFont(titleFont);
    BitBtn1 = new QPushButton(QStringLiteral("X"), this);
    BitBtn1->setFixedWidth(BitBtn1->sizeHint().height() + 8);

    edClientName = new QLineEdit(this);
    // The limits come from TClient, so a text too long for the store is stopped while it is typed.
    edClientName->setMaxLength(TClient::ClientNameLength);
    edCardID = new QLineEdit(this);
    edCardID->setMaxLength(TClient::CardIDLength);
    edAddress = new QLineEdit(this);
    edAddress->setMaxLength(TClient::AddressLength);
    edPhone1 = new QLineEdit(this);
    edPhone1->setMaxLength(TClient::PhoneLength);
    edPhone2 = new QLineEdit(this);
    edPhone2->setMaxLength(TClient::PhoneLength);
    edEmail = new QLineEdit(this);
    edEmail->setMaxLength(TClient::EmailLength);
    meNotes = new QPlainTextEdit(this);
    LimitPlainText(meNotes, TClient::NotesLength);
    ShowTextLines(meNotes, NotesLines);
    cbGroups = new QComboBox(this);
    cxAddAccount = new QCheckBox(QStringLiteral("إنشاء حساب جديد"), this);

    gbAddAccount = new QGroupBox(QStringLiteral("الحساب"), this);
    edAccountName = new QLineEdit(gbAddAccount);
    // The account name has a limit of its own, and QLineEdit cuts a text set by code to it too. A
    // client name copied here may therefore arrive shortened.
    edAccountName->setMaxLength(ColumnLengths::AccountName);
    laBranchName = new QLabel(gbAddAccount);
    // Plain text keeps a branch name that looks like HTML from being shown as markup.
    laBranchName->setTextFormat(Qt::PlainText);
    auto* accountForm = new QFormLayout(gbAddAccount);
    accountForm->addRow(QStringLiteral("إسم الحساب"), edAccountName);
    accountForm->addRow(QStringLiteral("تحت الفرع"), laBranchName);
    gbAddAccount->setVisible(false);

    bbAdd = new QPushButton(QStringLiteral("إضافة"), this);
    bbAdd->setDefault(true);
    bbAdd->setAutoDefault(true);
    BitBtn3 = new QPushButton(QStringLiteral("إلغاء"), this);

    auto* top = new QHBoxLayout;
    top->addWidget(laTitle, 1);
    top->addWidget(BitBtn1);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("إسم العميل"), edClientName);
    form->addRow(QStringLiteral("رقم البطاقة"), edCardID);
    form->addRow(QStringLiteral("العنوان"), edAddress);
    form->addRow(QStringLiteral("الهاتف 1"), edPhone1);
    form->addRow(QStringLiteral("الهاتف 2"), edPhone2);
    form->addRow(QStringLiteral("البريد"), edEmail);
    form->addRow(QStringLiteral("المجموعة"), cbGroups);
    form->addRow(QString(), cxAddAccount);
    // The notes and the new account beside the client's data: the form
    // covers a page of the clients window, wider than it is high.
    auto* side = new QFormLayout;
    side->addRow(QStringLiteral("ملحوظات"), meNotes);
    side->addRow(gbAddAccount);
    auto* columns = new QHBoxLayout;
    columns->addLayout(form, 1);
    columns->addLayout(side, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(bbAdd);
    buttons->addWidget(BitBtn3);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(columns);
    layout->addStretch(1);
    layout->addLayout(buttons);

    connect(cbGroups, &QComboBox::currentIndexChanged, this, [this] { cbGroupsChange(); });
    connect(cxAddAccount, &QCheckBox::toggled, this, [this] { cxAddAccountChange(); });
    // What the user types as the name is the new account's name too; a
    // linked account's title stays as it is.
    connect(edClientName, &QLineEdit::textEdited, this, [this](const QString& text) {
        // textEdited comes from typing and not from setText, so LoadClient can fill the name
        // without touching the account name. Read-only marks a linked account. For a new account,
        // each edit of the client name replaces what was typed as the account name.
        if (!edAccountName->isReadOnly())
            edAccountName->setText(text);
    });
    connect(bbAdd, &QPushButton::clicked, this, &TfmNewClient::bbAddClick);
    connect(BitBtn3, &QPushButton::clicked, this, &QWidget::close);
    connect(BitBtn1, &QPushButton::clicked, this, &QWidget::close);
}

void TfmNewClient::SetupClientForm(bool AddMode, int ClientID)
{
    // The parameters hide the members of the same name, hence this-> here and for AddMode below.
    this->ClientID = ClientID;
    QStringList names;
    GroupIDs.clear();
    // names and GroupIDs are filled together and must keep the same order: selectedGroupID uses
    // the position in the combo box as an index into GroupIDs.
    dmData->FillTableList(QStringLiteral("ClientGroups"), QStringLiteral("GroupID"), QStringLiteral("GroupName"),
                          names, GroupIDs);
    {
        // Filling an empty combo box selects its first entry. The blocker keeps that from running
        // cbGroupsChange, and the index -1 leaves the group open, so that the user has to choose
        // one before ValidateClient lets the client through.
        const QSignalBlocker block(cbGroups);
        cbGroups->clear();
        cbGroups->addItems(names);
        cbGroups->setCurrentIndex(-1);
    }
    this->AddMode = AddMode;
    if (AddMode) {
        laTitle->setText(QStringLiteral("إضافة عميل"));
        bbAdd->setText(QStringLiteral("إضافة"));
    } else {
        laTitle->setText(QStringLiteral("تعديل العميل رقم - ") + QString::number(ClientID));
        bbAdd->setText(QStringLiteral("تعديل"));
        // Hidden before LoadClient runs, because LoadClient shows it again for a client without an
        // account.
        cxAddAccount->setVisible(false);
        LoadClient();
    }
}

// Copies the stored client into the fields and sets up the account part: a client without an
// account is offered a new one, a linked account has its title shown read-only if the user may see
// it.
void TfmNewClient::LoadClient()
{
    TClient store(dmData->IBConnection1, dmData->SQLTransaction1);
    TClientInfo info;
    if (!store.GetClientInfo(ClientID, info)) {
        TfmMain::ShowError(ModuleKey, EditErrorTitle,
                           store.GetLastError().isEmpty() ? TClient::GoneText() : store.GetLastError());
        // Nothing to save over a client that is gone or hidden.
        bbAdd->setEnabled(false);
        return;
    }
    edClientName->setText(info.ClientName);
    edCardID->setText(info.CardID);
    edAddress->setText(info.Address);
    edPhone1->setText(info.Phone1);
    edPhone2->setText(info.Phone2);
    edEmail->setText(info.Email);
    if (info.AccountID == -1) {
        cxAddAccount->setVisible(true);
        AccountID = -1;
    } else {
        // Read-only is set even when the account stays unnamed, since the name field's handler
        // relies on it to leave a linked account alone.
        edAccountName->setReadOnly(true);
        AccountID = info.AccountID;
        // An account on a branch private to another group stays linked
        // but is not named.
        TAccount* accounts = fmMain->Accounts;
        if (accounts->IsVisibleToUser(AccountID, fmMain->UserID)) {
            edAccountName->setText(accounts->GetAccountTitle(AccountID));
            gbAddAccount->setVisible(true);
        }
    }
    // indexOf gives -1 for a group that is not in the list. The combo box then stays empty, and
    // saving is refused until a group is chosen.
    const int group = GroupIDs.indexOf(info.GroupID);
    {
        const QSignalBlocker block(cbGroups);
        cbGroups->setCurrentIndex(group);
    }
    meNotes->setPlainText(info.Notes);
    // The selection above was made with signals blocked, so the branch is worked out here, once,
    // after the account fields are set. It may hide the account box again when the group has no
    // visible branch.
    cbGroupsChange();
}

int TfmNewClient::selectedGroupID() const
{
    const int index = cbGroups->currentIndex();
    return index >= 0 && index < GroupIDs.size() ? GroupIDs.at(index) : -1;
}

int TfmNewClient::visibleBranchOf(int GroupID) const
{
    // A group without a branch and a branch hidden from the user both come out as -1, so callers
    // treat them alike: no new account.
    const int branch = dmData->GetClientGroupBranchID(GroupID);
    if (branch == -1 || !fmMain || !fmMain->Accounts->IsVisibleToUser(branch, fmMain->UserID))
        return -1;
    return branch;
}

void TfmNewClient::cbGroupsChange()
{
    if (selectedGroupID() == -1)
        return;
    const int branch = visibleBranchOf(selectedGroupID());
    if (branch == -1) {
        // The tick itself is kept while the box is disabled, which is why bbAddClick asks
        // isEnabled as well as isChecked.
        cxAddAccount->setEnabled(false);
        gbAddAccount->setVisible(false);
        laBranchName->clear();
    } else {
        cxAddAccount->setEnabled(true);
        laBranchName->setText(fmMain->Accounts->GetAccountName(branch));
    }
}

void TfmNewClient::cxAddAccountChange()
{
    gbAddAccount->setVisible(cxAddAccount->isChecked());
    // Only an empty account name is filled, so a name typed earlier survives unticking and ticking
    // again.
    if (cxAddAccount->isChecked() && edAccountName->text().isEmpty())
        edAccountName->setText(edClientName->text());
}

// The name is trimmed for the test, so blanks alone do not count; bbAddClick trims it the same way
// when storing. The first failure is shown and ends the check.
bool TfmNewClient::ValidateClient()
{
    if (edClientName->text().trimmed().isEmpty()) {
        plainMessage(this, NoNameText);
        return false;
    }
    if (selectedGroupID() == -1) {
        plainMessage(this, NoGroupText);
        return false;
    }
    return true;
}

int TfmNewClient::CreateClientAccount()
{
    // A branch the user may not see takes no new accounts from this user.
    const int branch = visibleBranchOf(selectedGroupID());
    int newID = -1;
    // The account is added without a code because the code contains its number, known only
    // afterwards: account 57 becomes "CL-57". If setting the code fails, the account is still in
    // the open transaction, and the caller has to roll back.
    if (!dmData->AddAccount(1, QString(), edAccountName->text(), edAccountName->text(), branch, 0, false, 0, newID))
        return -1;
    if (!dmData->SetAccountCode(newID, QStringLiteral("CL-") + QString::number(newID))) {
        TfmMain::ShowError(ModuleKey, AccountErrorTitle, dmData->LastError);
        return -1;
    }
    return newID;
}

void TfmNewClient::bbAddClick()
{
    if (!HasRight(this, {&TSecurityClass::CanUseClient}))
        return;
    if (!ValidateClient())
        return;
    FbTransaction* transaction = dmData->SQLTransaction1;
    try {
        // When editing, the tick box must also be showing, which LoadClient arranges only for a
        // client without an account. isHidden asks about the box itself; isVisible would depend on
        // its parents as well.
        const bool newAccount = cxAddAccount->isEnabled() && cxAddAccount->isChecked()
                                && (AddMode || !cxAddAccount->isHidden());
        // An edited client keeps its AccountID even when the user cannot see that account, so
        // saving does not drop the link.
        int account = AddMode ? -1 : AccountID;
        if (newAccount) {
            account = CreateClientAccount();
            if (account == -1) {
                // The client is not stored without the account it asked for.
                transaction->rollbackQuietly();
                return;
            }
        }
        // The store works on the transaction that holds the new account, so one rollback undoes
        // both.
        TClient store(dmData->IBConnection1, transaction);
        const bool saved =
            AddMode ? store.InsertClient(edClientName->text().trimmed(), edAddress->text(), edCardID->text(),
                                         edPhone1->text(), edPhone2->text(), edEmail->text(), meNotes->toPlainText(),
                                         selectedGroupID(), account)
                    : store.UpdateClient(ClientID, edClientName->text().trimmed(), edAddress->text(),
                                         edCardID->text(), edPhone1->text(), edPhone2->text(), edEmail->text(),
                                         meNotes->toPlainText(), selectedGroupID(), account);
        if (!saved) {
            // The account made for it goes too.
            transaction->rollbackQuietly();
            TfmMain::ShowError(ModuleKey, AddMode ? AddErrorTitle : EditErrorTitle, store.GetLastError());
            return;
        }
        // The commit waits until the client is stored, so no new account is committed without its
        // client.
        if (newAccount)
            fmMain->Accounts->Commit();
        AccountID = account;
    } catch (const std::exception& e) {
        transaction->rollbackQuietly();
        plainMessage(this, ExceptionText(e));
        return;
    }
    // Announced before close, since closing makes the dialog delete itself.
    emit clientSaved();
    close();
}

void TfmNewClient::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    edClientName->setFocus();
}
