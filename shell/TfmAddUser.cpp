/*
 * Adds a user or edits an existing one, with role, cash account and group memberships. The
 * constructor lays out the widgets and loads groups and roles; NewUser() or EditUser() then sets
 * the mode, and bbAddClick() checks, saves and closes. Row i of lbGroups stands for Groups[i]
 * throughout. Memberships wait in the administrator transaction until bbAddClick() commits it,
 * while a new user's row is saved by the data module beforehand, so that row can outlive a failure
 * in the group step.
 */
#include "TfmAddUser.h"
#include "RightCheck.h"
#include "TSecurityClass.h"

#include "AdminConnection.h"
#include "ApplicationTitle.h"
#include "ColumnLengths.h"
#include "ErrorText.h"
#include "FbTransaction.h"
#include "PostingOptions.h"
#include "Prompts.h"
#include "TAccount.h"
#include "TdmData.h"
#include "TfmAccountsTree.h"
#include "TfmChangePass.h"
#include "TfmMain.h"
#include "PickerKey.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString NewCaption = QStringLiteral("إضافة مستخدم جديد");
const QString EditCaptionPrefix = QStringLiteral("تعديل بيانات المُستخدم: ");
const QString NoLoginText = QStringLiteral("لابد من كتابة إسم الدخول");
const QString NoPasswordText = QStringLiteral("لابد من إدخال كلمة مرور");
const QString MismatchText = QStringLiteral("كلمة المرور وتأكيدها غير متطابقتان");
const QString NoRoleText = QStringLiteral("لابد من إختيار صلاحية");
const QString LoginTakenText = QStringLiteral("إسم الدخول مُستخدم من قبل، الرجاء إختيار إسم آخر");
const QString AddErrorTitle = QStringLiteral("حدث خطأ أثناء اﻹضافة");
const QString EditErrorTitle = QStringLiteral("حدث خطأ أثناء التعديل");
const QString LoginModule = QStringLiteral("login");

// Users.Login and Users.FullName.
constexpr int LoginLength = 50;
constexpr int FullNameLength = 100;

} // namespace

TfmAddUser::TfmAddUser(QWidget* parent)
    : QDialog(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("fmAddUser"));
    setWindowTitle(NewCaption);
    setLayoutDirection(Qt::RightToLeft);

    edLogin = new QLineEdit(this);
    edLogin->setObjectName(QStringLiteral("edLogin"));
    edLogin->setMaxLength(LoginLength);
    edFullName = new QLineEdit(this);
    edFullName->setObjectName(QStringLiteral("edFullName"));
    edFullName->setMaxLength(FullNameLength);
    cbRole = new QComboBox(this);
    cbRole->setObjectName(QStringLiteral("cbRole"));
    cbRole->setEditable(false);

    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    edPassword = new QLineEdit(GroupBox1);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->setEchoMode(QLineEdit::Password);
    edPassword->setMaxLength(ColumnLengths::Password);
    edConfirm = new QLineEdit(GroupBox1);
    edConfirm->setObjectName(QStringLiteral("edConfirm"));
    edConfirm->setEchoMode(QLineEdit::Password);
    // The same limit as for edPassword: with different ones a long password would be cut at two
    // places and the texts would not match.
    edConfirm->setMaxLength(ColumnLengths::Password);
    auto* passwords = new QFormLayout(GroupBox1);
    passwords->addRow(QStringLiteral("كلمة المرور"), edPassword);
    passwords->addRow(QStringLiteral("تأكيد"), edConfirm);

    lbGroups = new QListWidget(this);
    lbGroups->setObjectName(QStringLiteral("lbGroups"));
    lbGroups->setLayoutDirection(Qt::RightToLeft);

    edCashAccount = new QLineEdit(this);
    edCashAccount->setObjectName(QStringLiteral("edCashAccount"));
    edCashAccount->setReadOnly(true);
    bbSelectAccount = new QPushButton(QStringLiteral("إختيار"), this);
    bbSelectAccount->setObjectName(QStringLiteral("bbSelectAccount"));
    // With this off on the side buttons and on Cancel, Enter in a field presses bbAdd.
    bbSelectAccount->setAutoDefault(false);
    bbResetPassword = new QPushButton(QStringLiteral("تغيير كلمة المرور"), this);
    bbResetPassword->setObjectName(QStringLiteral("bbResetPassword"));
    bbResetPassword->hide();
    bbResetPassword->setAutoDefault(false);
    bbAdd = new QPushButton(QStringLiteral("إضافة"), this);
    bbAdd->setObjectName(QStringLiteral("bbAdd"));
    bbCancel = new QPushButton(QStringLiteral("إلغاء"), this);
    bbCancel->setObjectName(QStringLiteral("bbCancel"));
    bbCancel->setAutoDefault(false);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("إسم الدخول"), edLogin);
    form->addRow(QStringLiteral("اﻹسم بالكامل"), edFullName);
    form->addRow(QStringLiteral("الصلاحية"), cbRole);
    auto* cash = new QHBoxLayout;
    cash->addWidget(edCashAccount, 1);
    cash->addWidget(bbSelectAccount);
    form->addRow(QStringLiteral("حساب الخزنة\nأو الصندوق"), cash);
    auto* groups = new QVBoxLayout;
    groups->addWidget(new QLabel(QStringLiteral("المجموعات"), this));
    groups->addWidget(lbGroups, 1);
    auto* middle = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addLayout(form);
    left->addWidget(GroupBox1);
    left->addStretch(1);
    middle->addLayout(left, 1);
    middle->addLayout(groups, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(bbResetPassword);
    buttons->addStretch(1);
    buttons->addWidget(bbAdd);
    buttons->addWidget(bbCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(middle, 1);
    layout->addLayout(buttons);

    connect(bbAdd, &QPushButton::clicked, this, &TfmAddUser::bbAddClick);
    connect(bbCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(bbSelectAccount, &QPushButton::clicked, this, &TfmAddUser::bbSelectAccountClick);
    OpenPickerByKey(edCashAccount, bbSelectAccount);
    connect(bbResetPassword, &QPushButton::clicked, this, &TfmAddUser::bbResetPasswordClick);

    // If an exception left the constructor, the destructor would not run and the objects
    // FormCreate() had already made would leak.
    try {
        FormCreate();
    } catch (const std::exception& e) {
        // The dialog opens with what could be read; without roles nothing
        // can be saved.
        TfmMain::AppException(ExceptionText(e));
    }
}

TfmAddUser::~TfmAddUser()
{
    // Both come from FormCreate() and belong to this dialog.
    delete User;
    delete Group;
}

void TfmAddUser::FormCreate()
{
    // Both work in the administrator transaction, so what User writes is committed by bbAddClick()
    // or rolled back by failSave().
    Group = new TGroup(dmData->ibcSuper, dmData->stSuperTrans);
    User = new TUser(dmData->ibcSuper, dmData->stSuperTrans);
    // Groups and roles as they are now: both transactions may hold a
    // snapshot from before the groups or roles editor saved.
    RefreshAdminTransaction();
    dmData->Commit();
    Groups.clear();
    Group->GetGroups(Groups, -1);
    // One row for each group, in the order of Groups. GroupIndex() and SaveGroups() use the row
    // number as the index, so the list must not be sorted or filtered on its own.
    for (const TGroupInfo& g : std::as_const(Groups)) {
        auto* item = new QListWidgetItem(g.GroupName, lbGroups);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    QStringList roles;
    dmData->FillTableList(QStringLiteral("Roles"), QStringLiteral("RoleID"), QStringLiteral("RoleName"),
                          roles, RoleIDs);
    // Saving passes on the chosen name and EditUser() finds the role by name, so the text shown
    // here is more than a caption.
    cbRole->addItems(roles);
}

void TfmAddUser::NewUser()
{
    // -1 stands for no cash account.
    CashAccID = -1;
    for (QLineEdit* e : {edCashAccount, edLogin, edFullName, edPassword, edConfirm})
        e->clear();
    IsNew = true;
    // The first role is preselected. Without roles the index is -1, which Validate() refuses.
    cbRole->setCurrentIndex(cbRole->count() > 0 ? 0 : -1);
}

void TfmAddUser::EditUser(int UserID, bool Embedded)
{
    // The password button is offered on embedded databases too: there the
    // login cannot store a password itself.
    Q_UNUSED(Embedded);
    IsNew = false;
    EditUserID = UserID;
    // Starts from a blank record, so nothing of a user shown earlier stays in fields that
    // GetUser() does not fill.
    UserInfo = TUserInfo();
    if (User)
        User->GetUser(UserID, UserInfo);
    edLogin->setText(UserInfo.Login);
    edFullName->setText(UserInfo.FullName);
    // The match ignores letter case. A role that is no longer in the list gives -1 and an empty
    // box, and Validate() then asks for a new choice.
    cbRole->setCurrentIndex(cbRole->findText(UserInfo.Role, Qt::MatchFixedString));
    CashAccID = UserInfo.CashAccID;
    if (CashAccID != -1) {
        // A cash box the administrator may not see keeps its place unnamed.
        TAccount* accounts = fmMain && fmMain->Accounts ? fmMain->Accounts : dmData->Account;
        // The viewer is the user of the main window or, while there is none, the one in the
        // posting options; it is not the user being edited.
        const int viewer = fmMain ? fmMain->UserID : CurrentPostingOptions().UserID;
        // Only the caption depends on visibility. Saving writes CashAccID, so a hidden account is
        // kept although the field is empty.
        edCashAccount->setText(accounts && accounts->IsVisibleToUser(CashAccID, viewer)
                                   ? accounts->GetAccountTitle(CashAccID)
                                   : QString());
    }
    showAsEdit(UserID, UserInfo.FullName);
    QList<int> ids;
    if (Group)
        Group->GetUserGroupIDs(UserID, ids);
    for (int id : ids) {
        // An id that is not among the loaded groups gives -1 and ticks no row.
        const int index = GroupIndex(id);
        if (index >= 0)
            lbGroups->item(index)->setCheckState(Qt::Checked);
    }
}

// Puts the dialog into its edit state. EditUser() calls it, and so does bbAddClick() when a new
// user was saved but the groups were not: with IsNew false, the next click updates that user
// instead of adding it again. The login is locked because UpdateUser() takes none, and the
// password boxes go because passwords are changed through their own dialog.
void TfmAddUser::showAsEdit(int UserID, const QString& FullName)
{
    IsNew = false;
    EditUserID = UserID;
    edLogin->setEnabled(false);
    bbAdd->setText(QStringLiteral("تعديل"));
    setWindowTitle(EditCaptionPrefix + FullName);
    GroupBox1->hide();
    bbResetPassword->show();
}

// Gives the row of a group. With the ids 3, 7 and 9 loaded, 7 gives 1 and 5 gives -1.
int TfmAddUser::GroupIndex(int GroupID) const
{
    for (int i = 0; i < Groups.size(); ++i)
        if (Groups[i].GroupID == GroupID)
            return i;
    return -1;
}

// The first failed check decides the one message shown. The password checks apply to new users
// only, since the boxes are hidden in an edit. Spaces alone do not count as a login, but they do
// count as a password.
bool TfmAddUser::Validate()
{
    QString refusal;
    if (edLogin->text().trimmed().isEmpty())
        refusal = NoLoginText;
    else if (IsNew && edPassword->text().isEmpty())
        refusal = NoPasswordText;
    else if (IsNew && edPassword->text() != edConfirm->text())
        refusal = MismatchText;
    else if (cbRole->currentIndex() < 0)
        refusal = NoRoleText;
    if (refusal.isEmpty())
        return true;
    prompts().message(this, ApplicationTitle::get(), refusal);
    return false;
}

// Replaces the memberships as a whole: the old ones are deleted, then one is added for each ticked
// row. With the ids 3, 7 and 9 and the first and last rows ticked, 3 and 9 are written. It does
// not commit; on false the caller must roll back, or the deletion would stay pending without its
// replacements.
bool TfmAddUser::SaveGroups(int UserID)
{
    if (!User->DeleteUserGroups(UserID))
        return false;
    for (int i = 0; i < lbGroups->count() && i < Groups.size(); ++i) {
        if (lbGroups->item(i)->checkState() == Qt::Checked && !User->AddUserGroup(UserID, Groups[i].GroupID))
            return false;
    }
    return true;
}

// Rolls back before showing the error, so nothing is left pending while the message is up. The
// dialog stays open for another try.
void TfmAddUser::failSave(const QString& Title, const QString& Detail)
{
    // Nothing of the failed attempt may wait in the administrator
    // transaction for someone else's commit.
    dmData->stSuperTrans->rollbackQuietly();
    TfmMain::ShowError(LoginModule, Title, Detail, false);
}

void TfmAddUser::bbAddClick()
{
    if (!HasRight(this, {&TSecurityClass::IsSysAdm}))
        return;
    if (!Validate() || !User)
        return;
    // The title follows the mode at the time of the click and serves the refresh and the final
    // commit alike.
    const QString title = IsNew ? AddErrorTitle : EditErrorTitle;
    try {
        RefreshAdminTransaction();
        // The look-up below and SaveUser see the users as they are now; the
        // shared transaction is committed by SaveUser anyway.
        if (IsNew)
            dmData->Commit();
    } catch (const std::exception& e) {
        failSave(title, ExceptionText(e));
        return;
    }

    if (IsNew) {
        // A login that exists in any letter case is not taken again (saving
        // it would change that user instead).
        if (dmData->GetUserIDByLogin(edLogin->text()) != -1) {
            // Nothing has been written at this point, so there is nothing to roll back.
            prompts().message(this, ApplicationTitle::get(), LoginTakenText);
            return;
        }
        const int userID = dmData->SaveUser(edLogin->text(), edFullName->text(), edPassword->text(),
                                            cbRole->currentText(), CashAccID);
        // No membership has been touched yet, so the error is shown without failSave(), and the
        // reason comes from the data module rather than from User.
        if (userID == -1) {
            TfmMain::ShowError(LoginModule, AddErrorTitle, dmData->LastError, false);
            return;
        }
        if (!SaveGroups(userID)) {
            // Copied at once, so the reason stays what SaveGroups() left behind, whatever the
            // calls below do.
            const QString detail = User->LastError;
            // The user row is saved: another try saves its details and
            // groups, as an edit does.
            showAsEdit(userID, edFullName->text());
            failSave(AddErrorTitle, detail);
            return;
        }
    } else {
        // When UpdateUser() fails, SaveGroups() is not run and the memberships stay as they were.
        // Either failure leaves its reason in User->LastError.
        if (!User->UpdateUser(EditUserID, edFullName->text(), cbRole->currentText(), CashAccID)
            || !SaveGroups(EditUserID)) {
            failSave(EditErrorTitle, User->LastError);
            return;
        }
    }
    try {
        // Both branches end here: what User wrote becomes permanent in one step, so an edit does
        // not keep its new details without its new groups.
        dmData->stSuperTrans->commit();
    } catch (const std::exception& e) {
        failSave(title, ExceptionText(e));
        return;
    }
    // Reached only after the commit went through, so an accepted dialog means the data is stored.
    accept();
}

void TfmAddUser::bbSelectAccountClick()
{
    if (!fmAccountsTree)
        return;
    fmAccountsTree->ShowTree(QStringLiteral("اختيار حساب الخزنة أو الصندوق"), -1, true, false, 1, false);
    // Cancelling keeps both the caption and the account chosen before.
    if (fmAccountsTree->exec() != QDialog::Accepted)
        return;
    edCashAccount->setText(fmAccountsTree->SelectedText);
    // Caption and id change together; the id is what gets saved.
    CashAccID = fmAccountsTree->SelectedAccountID;
}

void TfmAddUser::bbResetPasswordClick()
{
    if (!HasRight(this, {&TSecurityClass::IsSysAdm}))
        return;
    // Created on first use if start-up has not made it, then kept in the global for later calls.
    if (!fmChangePass)
        fmChangePass = new TfmChangePass();
    // The login field is locked in edit mode, so its text is still the login of the user being
    // edited.
    fmChangePass->Setup(edLogin->text(), false);
    fmChangePass->exec();
}
