#pragma once

#include "TGroup.h"
#include "WidgetDeclarations.h"

#include <QDialog>
#include <QIcon>
#include <QList>

// Adds a postable account or a branch, or changes one.
// One instance lives in fmAddAccount from start-up until the program ends.
//
// Open prepares the dialog; the caller then shows it modally and, after an
// Accepted result of an addition, reads NewAccountID.
class TfmAddAccount : public QDialog
{
    Q_OBJECT
public:
    explicit TfmAddAccount(QWidget* parent = nullptr);
    ~TfmAddAccount() override;

    // ParentID -1 (or 0): the top level. AccountType 1 an account, 2 a
    // branch, -1 either (the type can then be chosen when adding). When
    // modifying, AccountID is the account and its row fills the dialog; an
    // account that cannot be read is reported, the dialog is rejected and
    // the result is False (nothing to show).
    bool Open(int ParentID, int AccountType, bool IsNew, int AccountID);

    // State.
    bool IsNew = true;
    int AccountID = 0;
    int ParentID = 0;
    TGroups Groups;          // the user's groups, at the positions of cbGroups
    int NewAccountID = 0;    // the added account, after an Accepted addition

    // Controls.
    QComboBox* cbType;
    QLabel* Image1;
    QLabel* laType;
    QLabel* laAccountName;
    QLineEdit* edAccountName;
    QLabel* laDetails;
    QLineEdit* edDetails;
    QLabel* laCode;
    QLineEdit* edAccountCode;
    QLabel* laParentCaption;
    QLabel* laParent;
    QPushButton* bbUpdate;
    QLabel* laCreditDebitType;
    QComboBox* cbCreditDebitType;
    QCheckBox* cxPrivate;
    QLabel* laGroupLabel;
    QComboBox* cbGroups;
    QPushButton* bbAdd;
    QPushButton* BitBtn3;
    // The type pictures, by the index of cbType.
    QList<QIcon> ImageList1;

    // Event handlers.
    void cbTypeChange();
    void cxPrivateChange();
    // Chooses another parent branch in a picker window of its own.
    void bbUpdateClick();
    void bbAddClick();

    // The code after the greatest code (as text) among the parent's
    // children when that one is all ASCII digits: the first number above it
    // that no account holds. Empty otherwise.
    static QString SuggestCode(int ParentID);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow();
    bool isBranch() const;
    void applyPrivacyRule();
    void showGroups();
};

extern TfmAddAccount* fmAddAccount;
