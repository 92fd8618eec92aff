#pragma once

#include "TdmData.h"
#include "WidgetDeclarations.h"

#include <QDialog>

// The bill payment dialog of an approval: the action's title and amount, the
// account that pays or receives, and the entry's text.
// One instance lives in fmPayBill from start-up until the program ends; each
// approval refills its list and captions.
class TfmPayBill : public QDialog
{
    Q_OBJECT
public:
    explicit TfmPayBill(QWidget* parent = nullptr);
    ~TfmPayBill() override;

    // Fills cbAccount with every enabled account the user may see, of any
    // kind, and selects AccountID when it is listed (nothing otherwise).
    void LoadAccounts(int AccountID);
    // The shared account picker over the whole chart; an account it returns
    // that the list holds is selected.
    void bbSelAccClick();
    // With an account chosen and details given: AccountID, and OK. Otherwise
    // nothing.
    void bbOkClick();

    TAccountIDs AccountIDs;   // parallel to cbAccount
    int AccountID = -1;       // the chosen account, set by OK

    QLabel* laTitle;
    QLabel* laType;           // the role of the account to choose
    QComboBox* cbAccount;
    QPushButton* bbSelAcc;
    QLineEdit* edDetails;
    QLabel* laTotal;
    QPushButton* bbOk;
    QPushButton* bbCancel;
};

extern TfmPayBill* fmPayBill;
