/*
 * Carries out the deletion of one user together with the group memberships. Setup has to run
 * first: it reads the user over the administrator connection and leaves the id and the login in
 * members that the delete handler relies on. The handler then removes the memberships by id and
 * the user by login, both inside the same administrator transaction. Both methods gather a false
 * return or an exception into one failure text, where an empty text stands for success.
 */
#include "TfmDelUser.h"
#include "RightCheck.h"
#include "TSecurityClass.h"

#include "AdminConnection.h"
#include "ErrorText.h"
#include "FbTransaction.h"
#include "TUser.h"
#include "TdmData.h"
#include "TfmMain.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString LoginModule = QStringLiteral("login");
const QString ReadErrorTitle = QStringLiteral("خطأ أثناء قراءة معلومات المستخدم");
const QString DeleteErrorTitle = QStringLiteral("حدث خطأ أثناء حذف المستخدم");

} // namespace

TfmDelUser::TfmDelUser(QWidget* parent)
    : QDialog(parent)
{
    // Closing frees the dialog, so it has to be created with new, and its members must not be read
    // after it has closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("fmDelUser"));
    setWindowTitle(QStringLiteral("حذف مستخدم"));
    setLayoutDirection(Qt::RightToLeft);

    edUser = new QLineEdit(this);
    edUser->setObjectName(QStringLiteral("edUser"));
    edUser->setReadOnly(true);
    bbDeleteClient = new QPushButton(QStringLiteral("حذف"), this);
    bbDeleteClient->setObjectName(QStringLiteral("bbDeleteClient"));
    BitBtn2 = new QPushButton(QStringLiteral("إلغاء"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));

    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("حذف المستخدم"), this));
    row->addWidget(edUser, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bbDeleteClient);
    buttons->addWidget(BitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);

    connect(bbDeleteClient, &QPushButton::clicked, this, &TfmDelUser::bbDeleteClientClick);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void TfmDelUser::Setup(int UserID)
{
    this->UserID = UserID;
    TUserInfo info;
    QString failure;
    try {
        OpenAdminConnection();
        TUser user(dmData->ibcSuper, dmData->stSuperTrans);
        if (!user.GetUser(UserID, info))
            failure = user.LastError;
    } catch (const std::exception& e) {
        failure = ExceptionText(e);
    }
    if (!failure.isEmpty()) {
        // A fresh record discards whatever the failed read left behind, so the name box and Login
        // both end up empty.
        info = TUserInfo();
        TfmMain::ShowError(LoginModule, ReadErrorTitle, failure, false);
    }
    edUser->setText(info.FullName);
    Login = info.Login;
    // Without the user's row there is nothing to delete; pressing on would
    // only drop the memberships of whoever has that id.
    bbDeleteClient->setEnabled(failure.isEmpty());
}

void TfmDelUser::bbDeleteClientClick()
{
    // The right is tested at the click, before the transaction is touched.
    if (!HasRight(this, {&TSecurityClass::IsSysAdm}))
        return;
    QString failure;
    try {
        RefreshAdminTransaction();
        TUser user(dmData->ibcSuper, dmData->stSuperTrans);
        // The memberships first: their foreign key refuses deleting a user
        // who still has them. DeleteUser commits both.
        if (!user.DeleteUserGroups(UserID))
            failure = user.LastError;
        else if (!dmData->DeleteUser(Login))
            failure = dmData->LastError;
    } catch (const std::exception& e) {
        failure = ExceptionText(e);
    }
    if (!failure.isEmpty()) {
        // DeleteUser has rolled its work back; so is whatever ran before it.
        dmData->stSuperTrans->rollbackQuietly();
        TfmMain::ShowError(LoginModule, DeleteErrorTitle, failure, false);
        // After a failure the dialog stays open with its data unchanged, so the deletion can be
        // tried again; only success reaches accept.
        return;
    }
    accept();
}
