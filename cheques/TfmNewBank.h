#pragma once

#include "TCheque.h"
#include "TGroup.h"
#include "WidgetDeclarations.h"

#include <QDialog>

// The bank dialog: a new bank or the changes of one, with its bank account,
// its three ledger accounts, its group when it is private to one, and
// whether its numbers come from cheque books. Made without an owner for one
// use; it frees itself when closed.
class TfmNewBank : public QDialog
{
    Q_OBJECT
public:
    explicit TfmNewBank(QWidget* parent = nullptr);
    ~TfmNewBank() override;

    static const QString NoGroupText;

    TBankInfo Bank;
    TCheque* Cheque = nullptr;   // owned
    bool IsNew = true;
    TGroups Groups;              // parallel to cbGroups

    QLabel* laTitle;
    QLabel* laBankIDTitle;
    QLineEdit* edBankID;
    QLineEdit* edBankName;
    QLineEdit* edBankAccountNo;
    QLabel* stAccountName;
    QPushButton* bbSelectAccount;
    QLabel* stOrig;
    QPushButton* bbOrig;
    QLabel* stRcvd;
    QPushButton* bbRcvd;
    QCheckBox* cxPrivate;
    QLabel* laGroupLabel;
    QComboBox* cbGroups;
    QCheckBox* cxBookManagement;
    QPushButton* bbOk;
    QPushButton* BitBtn3;

    // Prepare, then shows the dialog modally.
    void ShowBank(bool IsNew, int BankID);
    // Fills the dialog for a new bank or for the bank BankID; False, the
    // refusal shown, when that bank is not the user's to use or not there.
    bool Prepare(bool IsNew, int BankID);

    void bbSelectAccountClick();
    void bbOrigClick();
    void bbRcvdClick();
    void cxPrivateChange();
    void bbOkClick();

private:
    // The shared account picker; True with the choice in AccountID and Label.
    bool pickAccount(const QString& Caption, int& AccountID, QLabel* Label);
};
