#pragma once

#include "TCheque.h"
#include "TGroup.h"
#include "TdmData.h"
#include "WidgetDeclarations.h"

#include <QDialog>

// The cheque entry dialog: registers one outgoing, incoming or local
// outgoing cheque with its insertion entry. The direction and the bank decide
// the accounts of the entry and which fields are typed; a book-managed bank
// suggests the next number; a duplicate is refused; an outgoing cheque beyond
// what the bank can cover is asked about; a document may be attached. The
// cheque, its entry, the document and its links are one unit of work.
//
// One instance lives in fmInsertCheque from start-up until the program ends;
// every use prepares it with ShowInsert.
class TfmInsertCheque : public QDialog
{
    Q_OBJECT
public:
    explicit TfmInsertCheque(QWidget* parent = nullptr);
    ~TfmInsertCheque() override;

    // Prepares the dialog; False (after the group warning) when the user has
    // no group that allows postings: the dialog is then not to be shown.
    bool ShowInsert();

    // Operations of the handlers.
    // The chosen direction; -1 when none is chosen.
    int GetDirection() const;
    // The account of the caption in cbAccount that the user may see; -1 when
    // there is none.
    int GetAccountID() const;
    void ShowAccountBalance(int AccountID);
    bool ValidateInput();
    bool ConfirmBankBalance();

    // Event handlers.
    void bbOkClick();
    void bbCancelClick();
    void bbSelAccountClick();
    void cbAccountChange();
    void cbAccountKeyUp();
    void bbSuggestClick();
    void cbBankChange();
    void cbDirectionChange();
    void cxDocumentChange();
    void bbSelDocumentClick();
    void rbOldChange();
    void FormClose();
    void cbBankNameKeyUp();
    void edChequeNoKeyUp();
    void cbBankAccountNoKeyUp();
    void edValueKeyUp();
    void cbTitleKeyUp();

    // Messages of the checks.
    static const QString AllFieldsText;
    static const QString ClosedDateText;
    static const QString WrongAccountText;
    static const QString DuplicateText;
    static const QString NoBookNumberText;
    static const QString BalanceQuestionText;
    static const QString InvalidNumberText;
    static const QString InvalidAmountText;

    TIDs BankIDs;
    TCheque* Cheque = nullptr;     // made by ShowInsert, freed when the dialog closes
    qint64 AccountBalance = 0;     // debit less credit of the chosen account, in smallest units
    int GroupID = -1;
    TGroups Groups;
    bool SingleGroup = false;
    QString FileName;
    TBankInfo Bank;                // the chosen bank as last read

    QLabel* laChequeType;
    QComboBox* cbDirection;
    QLabel* Label1;
    QComboBox* cbBank;
    QLabel* Label10;
    QComboBox* cbBankName;
    QLabel* Label6;
    QLineEdit* edChequeNo;
    QLabel* Label7;
    QComboBox* cbBankAccountNo;
    QLabel* Label8;
    QLineEdit* edValue;
    QLabel* laCurrency;
    QPushButton* bbSuggest;
    QLabel* Label11;
    QComboBox* cbTitle;
    QLabel* Label9;
    THejriDatePicker* deChequeDate;
    QLabel* laAccountTitle;
    QComboBox* cbAccount;
    QPushButton* bbSelAccount;
    QLabel* laBalance;
    QLabel* Label4;
    QLineEdit* edDetails;
    QLabel* laEntryDate;
    QRadioButton* rbNow;
    QRadioButton* rbOld;
    THejriDatePicker* deOldDate;
    QLabel* laGroupTitle;
    QComboBox* cbGroups;
    QCheckBox* cxDocument;
    QLabel* laDocumentTitle;
    QLineEdit* edDocumentTitle;
    QLabel* laDocument;
    QPushButton* bbSelDocument;
    QPushButton* bbOk;
    QPushButton* bbCancel;

protected:
    void done(int Result) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void buildWindow();
    // The typed amount and cheque number, digits made ASCII; a message and
    // False when they are no number, the amount is not above zero or a text
    // is longer than its column.
    bool readNumbers(double& Amount, int& ChequeNum);
    void refuse(const QString& Text);
    void failInsert(const QString& Title, const QString& Detail);
    void insertCheque();
};

extern TfmInsertCheque* fmInsertCheque;
