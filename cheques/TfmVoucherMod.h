#pragma once

#include "TVoucher.h"
#include "WidgetDeclarations.h"

#include <QWidget>
#include <memory>

class TfmNewCashVoucher;
class TfmVoucherReport;

// The vouchers module, embedded in the main window: the latest receipt and
// payment vouchers of the user's groups (or every voucher of one account),
// new vouchers through the voucher dialog, the printed voucher and deletion
// by the author within the allowed hours. Closing it frees it.
class TfmVoucherMod : public QWidget
{
    Q_OBJECT
public:
    explicit TfmVoucherMod(QWidget* parent = nullptr);
    ~TfmVoucherMod() override;

    // Makes the print form and the voucher object, shows the writing buttons
    // by the write right, lists the vouchers and reports the module's use.
    void Init();
    // The type filter of TVoucher::GetVouchers chosen in cbType.
    int GetTypeFilter() const;

    // Event handlers.
    void bbSearchClick();
    void cxAccountClick();
    void bbSelectAccountClick();
    void bbDeleteClick();
    void bbReportClick();
    // Opens a new voucher dialog for cash and the type; the dialog is
    // returned (nullptr when none was shown).
    TfmNewCashVoucher* bbNewReceiptClick();
    TfmNewCashVoucher* bbPaymentClick();

    // The columns of sgVouchers.
    enum Column { ColVoucherID = 0, ColID, ColType, ColAccount, ColDetails, ColAmount, ColDate, ColumnCount };

    std::unique_ptr<TVoucher> Voucher;
    int AccountFilter = -1;
    std::unique_ptr<TfmVoucherReport> fmVoucherReport;

    QToolButton* SpeedButton1;
    QLabel* laTitle;
    QPushButton* bbNewReceipt;
    QPushButton* bbPayment;
    QPushButton* bbSearch;
    QCheckBox* cxAccount;
    QPushButton* bbSelectAccount;
    QLabel* laAccount;
    QComboBox* cbType;
    QTableWidget* sgVouchers;
    QPushButton* bbReport;
    QPushButton* bbDelete;

protected:
    void showEvent(QShowEvent* Event) override;

private:
    void buildWindow();
    TfmNewCashVoucher* newVoucher(TVoucherType VoucherType);
    // The VoucherID of the selected data row; -1 when none is selected.
    int selectedVoucherID() const;
};
