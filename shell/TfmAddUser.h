#pragma once

#include "TGroup.h"
#include "TUser.h"
#include "WidgetDeclarations.h"

#include <QDialog>
#include <QList>

// The add/edit dialog of a user: login, full name, role, password (when
// adding), groups and cash account. Made for one use (NewUser or EditUser,
// then exec()) and freed when it closes. Users and memberships are read and
// written on the administrator connection, a new user is saved by the data
// module on the main connection; a save that fails leaves nothing of itself
// pending and keeps what was typed for another try.
class TfmAddUser : public QDialog
{
    Q_OBJECT
public:
    explicit TfmAddUser(QWidget* parent = nullptr);
    ~TfmAddUser() override;

    // An empty dialog for a new user; the first role is chosen.
    void NewUser();
    // The dialog for user UserID: its login cannot change and its password
    // changes only through the password button, which is offered whatever the
    // server (on an embedded database the login sets no password itself).
    void EditUser(int UserID, bool Embedded);

    // Index of GroupID in Groups (and lbGroups); -1 when absent.
    int GroupIndex(int GroupID) const;
    // The validation rules in order; the first that fails is shown.
    bool Validate();
    // Rewrites the user's memberships from the ticked groups, without
    // committing. A failure gives False with User->LastError; the caller
    // shows it once, under its own title.
    bool SaveGroups(int UserID);

    void bbAddClick();
    void bbSelectAccountClick();
    void bbResetPasswordClick();

    QList<int> RoleIDs;      // the ids of cbRole's items, index for index
    TUser* User = nullptr;   // on the administrator connection
    TGroup* Group = nullptr; // on the administrator connection
    TGroups Groups;          // every group by GroupID, index for index with lbGroups
    int EditUserID = -1;
    bool IsNew = true;
    TUserInfo UserInfo;
    int CashAccID = -1;      // -1: none

    QLineEdit* edLogin;
    QLineEdit* edFullName;
    QComboBox* cbRole;
    QGroupBox* GroupBox1;
    QLineEdit* edPassword;
    QLineEdit* edConfirm;
    QListWidget* lbGroups;
    QLineEdit* edCashAccount;
    QPushButton* bbSelectAccount;
    QPushButton* bbResetPassword;
    QPushButton* bbAdd;
    QPushButton* bbCancel;

private:
    void FormCreate();
    // The dialog of a saved user: login fixed, no password fields, the
    // password button offered.
    void showAsEdit(int UserID, const QString& FullName);
    void failSave(const QString& Title, const QString& Detail);
};
