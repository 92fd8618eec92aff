#pragma once

#include "TdmData.h"
#include "WidgetDeclarations.h"

#include <QWidget>

// The add/edit client dialog. The clients window or the procedures window
// creates it without owner, places it into a host panel, prepares it with
// SetupClientForm and shows it without blocking; it frees itself when
// closed. Saving needs the right to use clients.
//
// A new client may get a ledger account of its own under its group's branch
// (when the group has one the user may see): "CL-" + AccountID, named as
// typed in edAccountName. The account, the client and the commit are one
// unit of work: when the account cannot be made or the client cannot be
// stored, everything is rolled back and the dialog stays open.
class TfmNewClient : public QWidget
{
    Q_OBJECT
public:
    explicit TfmNewClient(QWidget* parent = nullptr);

    int ClientID = 0;
    bool AddMode = true;
    int AccountID = -1;       // the edited client's account, -1 none
    TIDs GroupIDs;            // GroupID of each entry of cbGroups

    QLabel* laTitle;
    QLineEdit* edClientName;
    QLineEdit* edCardID;
    QLineEdit* edAddress;
    QLineEdit* edPhone1;
    QLineEdit* edPhone2;
    QLineEdit* edEmail;
    QPlainTextEdit* meNotes;
    QComboBox* cbGroups;
    QCheckBox* cxAddAccount;  // "إنشاء حساب جديد"
    QGroupBox* gbAddAccount;
    QLineEdit* edAccountName;
    QLabel* laBranchName;
    QPushButton* bbAdd;       // "إضافة" / "تعديل"
    QPushButton* BitBtn3;     // "إلغاء"
    QPushButton* BitBtn1;     // "X"

    void SetupClientForm(bool AddMode, int ClientID);
    void LoadClient();
    void cbGroupsChange();
    void cxAddAccountChange();
    bool ValidateClient();
    // The client's new account under the selected group's branch; its
    // AccountID, or -1 (the failure shown). Nothing is committed.
    int CreateClientAccount();
    void bbAddClick();

signals:
    // A client was stored; the dialog closes next.
    void clientSaved();

protected:
    void showEvent(QShowEvent* event) override;

private:
    int selectedGroupID() const;
    // The group's branch when the user may see it; -1 otherwise.
    int visibleBranchOf(int GroupID) const;
};
