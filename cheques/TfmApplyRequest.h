#pragma once

#include "TGroup.h"
#include "TRequest.h"
#include "WidgetDeclarations.h"

#include <QDialog>

// One posting request: its text, amount, time, user and accounts. A request
// still in state 0 can be executed: the missing accounts are chosen, the
// request is marked executed and one automatic entry posts its amount, both
// in one commit. A new dialog is made for every request; it frees itself
// when closed.
class TfmApplyRequest : public QDialog
{
    Q_OBJECT
public:
    explicit TfmApplyRequest(QWidget* parent = nullptr);
    ~TfmApplyRequest() override;

    // Fills the dialog from the request and, when the user has a group that
    // allows postings, shows it modally; returns when it is closed. The
    // dialog is freed either way: do not use it afterwards.
    void ShowRequest(int RequestID);

    // Event handlers.
    void bbOkClick();
    void bbBrowseDebitClick();
    void bbBrowseCreditClick();

    int RequestID = 0;
    TRequest* Request = nullptr;   // owned, made by ShowRequest
    TRequestInfo Info;             // the request as last read
    int DebitAccID = 0;            // 0 while not chosen
    int CreditAccID = 0;
    bool SingleGroup = false;
    TGroups Groups;
    int GroupID = -1;

    QLabel* laGroupTitle;
    QComboBox* cbGroups;
    QLabel* laTitle;
    QLineEdit* edTitle;
    QLabel* laUser;
    QLineEdit* edUser;
    QLabel* laState;
    QLineEdit* edState;
    QLabel* laTransValue;
    QLineEdit* edTransValue;
    QLabel* laRequestTime;
    QLineEdit* edRequestTime;
    QLabel* laDebitAccount;
    QLineEdit* edDebitAccount;
    QPushButton* bbBrowseDebit;
    QLabel* laCreditAccount;
    QLineEdit* edCreditAccount;
    QPushButton* bbBrowseCredit;
    QPushButton* bbOk;
    QPushButton* bbCancel;

private:
    // True when the account exists, is enabled and postable, and the user
    // may see it.
    bool IsPostableAccount(int AccountID);
    void buildWindow();
    void failPosting();
};

// The request dialog last made, or nullptr once it is freed.
extern TfmApplyRequest* fmApplyRequest;
