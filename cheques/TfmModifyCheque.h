#pragma once

#include "TCheque.h"
#include "WidgetDeclarations.h"

#include <QColor>
#include <QDialog>

// The cheque operation dialog: confirms a pay, return, withdraw or delay of
// one cheque with its date and details (and, for a pay into another account,
// that account). Each operation prepares it with ShowOperation; the caller
// then shows it modally.
// One instance lives in fmModifyCheque from start-up until the program ends.
class TfmModifyCheque : public QDialog
{
    Q_OBJECT
public:
    explicit TfmModifyCheque(QWidget* parent = nullptr);
    ~TfmModifyCheque() override;

    // Reads the cheque and its bank and fills the dialog for Operation (2 pay,
    // 3 return, 4 withdraw, 10 delay). False, with the error shown, when the
    // bank cannot be read: the dialog is then not to be shown.
    bool ShowOperation(int ChequeID, int Operation, const QString& OperationCaption, const QColor& CaptionColor);

    TCheque* Cheque = nullptr;   // owned; on the main connection and the shared transaction
    TChequeInfo ChequeInfo;
    TBankInfo BankInfo;
    int Operation = 0;
    int SelectedAccountID = -1;
    int GroupID = -1;

    // Controls.
    QLabel* Label4;
    QLabel* laOperation;
    QLabel* laDirection;
    QLabel* Label1;
    QLabel* laChequeNo;
    QLabel* Label2;
    QLabel* laAccountNo;
    QLabel* Label3;
    QLabel* laBank;
    QLabel* laAccountTitle;
    QLineEdit* edBankAccount;
    QLabel* Label7;
    QLabel* laChequeValue;
    QLabel* Label5;
    QLabel* laChequeDetails;
    QLabel* Label6;
    QLineEdit* edDetails;
    QLabel* Label8;
    QRadioButton* rbNow;
    QRadioButton* rbOld;
    THejriDatePicker* deOldDate;
    QLabel* laDelay;
    THejriDatePicker* deDelay;
    QCheckBox* cxCash;
    QPushButton* bbSelectAccount;
    QLabel* laAccount;
    QPushButton* bbOk;
    QPushButton* BitBtn3;

    // Handlers.
    void bbOkClick();
    void bbSelectAccountClick();
    void cxCashChange();
    void rbOldChange();
    void BitBtn3Click();

private:
    void paintAccountChoice(const QColor& Color);
};

extern TfmModifyCheque* fmModifyCheque;
