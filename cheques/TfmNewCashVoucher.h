#pragma once

#include "TCheque.h"
#include "TGroup.h"
#include "TVoucher.h"
#include "TdmData.h"
#include "WidgetDeclarations.h"

#include <QDialog>

// The voucher dialog: a receipt or a payment of a client account, in cash or
// by cheque. It is made per click, without an owner, shown without blocking,
// and frees itself when closed; several may stand open. It prints the new
// voucher through a print form of its own, so it does not depend on the
// window that opened it.
class TfmNewCashVoucher : public QDialog
{
    Q_OBJECT
public:
    explicit TfmNewCashVoucher(QWidget* parent = nullptr);
    ~TfmNewCashVoucher() override;

    // Prepares the dialog for the method and the type; False (after the
    // group warning) when the user has no group that allows postings: the
    // dialog is then not to be shown.
    bool ShowNew(TVoucherMethod AMethod, TVoucherType AVoucherType);
    void FillChequeLists();
    void ShowBalance();
    bool Validate();

    // Event handlers.
    void bbOkClick();
    void cbTypeChange();
    void cxOldDateClick();
    void cbBankChange();
    void cbAccountSelect();
    void cbAccountKeyUp();
    void bbSelAccountClick();

    static const QString WrongAccountText;
    static const QString NoAmountText;
    static const QString NoDetailsText;
    static const QString NoBankNameText;
    static const QString NoBankText;
    static const QString NoAccountNoText;
    static const QString NoChequeNumText;
    static const QString NoReceivingBankText;
    static const QString DuplicateText;
    static const QString InvalidAmountText;
    static const QString ChequeNoticeText;

    int AccountID = -1;
    TVoucherMethod Method = vmCash;
    TVoucherType VoucherType = vtReceipt;
    TIDs BankIDs;
    TCheque* Cheque = nullptr;
    int GroupID = -1;
    TGroups Groups;
    bool SingleGroup = false;

    QLabel* laGroupTitle;
    QComboBox* cbGroups;
    QLabel* laType;
    QComboBox* cbType;
    QLabel* laAccountLabel;
    QComboBox* cbAccount;
    QPushButton* bbSelAccount;
    QLabel* laBalance;
    QLabel* laDebitCredit;
    QLabel* laAmount;
    QLineEdit* edAmount;
    QLabel* laCurrency;
    QLabel* laDetails;
    QLineEdit* edDetails;
    QCheckBox* cxOldDate;
    THejriDatePicker* deFromDate;
    QComboBox* cbTime;
    QLabel* imCash;
    QLabel* imCheque;
    QGroupBox* gbCheque;
    QLabel* laBank;
    QComboBox* cbBank;
    QComboBox* cbBankName;
    QLabel* laChequeNum;
    QLineEdit* edChequeNum;
    QLabel* laBankAccountNo;
    QComboBox* cbBankAccountNo;
    QLabel* laTitle;
    QComboBox* cbTitle;
    QLabel* laChequeDate;
    THejriDatePicker* deChequeDate;
    QLabel* laReceivedIn;
    QComboBox* cbReceivedOnBank;
    QPushButton* bbOk;
    QPushButton* bbCancel;

signals:
    // A voucher was written (before it is printed).
    void voucherInserted(int VoucherID);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void buildWindow();
    void showBankFields();
    void refuse(const QString& Text);
    void insertVoucher();
};
