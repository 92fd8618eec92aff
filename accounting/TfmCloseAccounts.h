#pragma once

#include "AccountsOperation.h"
#include "TGroup.h"
#include "WidgetDeclarations.h"

#include <QDateTime>
#include <QPointer>
#include <QStringList>
#include <QWidget>

// Closes the balances of chosen accounts and branches at a date.
// Mode 0 ("إغلاق حسابات"): one closing entry moves every balance into the
// closing account. Mode 1 ("ترحيل حسابات"): a closing entry into an
// intermediate account at the closing date and an opening entry out of it
// at the transfer date carry the balances into the new period. Both are
// closing entries (TransType 3).
//
// Made for one use, without an owner, shown without blocking; it frees
// itself when closed.
class TfmCloseAccounts : public QWidget
{
    Q_OBJECT
public:
    explicit TfmCloseAccounts(QWidget* parent = nullptr);
    ~TfmCloseAccounts() override;

    // Prepares the window for Mode. False, after the group warning, when the
    // user has no group that allows posting: the caller then frees the window
    // without showing it.
    bool Setup(QWidget* Module, int Mode);

    // The two operations of bbClose; True when everything was posted.
    bool CloseAccounts();
    bool TransferAccounts();
    // Posts one closing (IsClosing) or opening entry of the balances, dated
    // EntryDate, against ClosingAccountID, and commits it. A failure is shown
    // under the entry's title and gives False (nothing of the entry stays).
    bool PostClosingEntry(const QString& Title, const AccountsOperation::TAccountsArray& Balances, bool IsClosing,
                          int& EntryID, const QDateTime& EntryDate);
    // The sum of the balances that are not zero, exact in smallest units
    // (PostingAmountDecimals); throws Money::Overflow.
    static qint64 SumUnits(const AccountsOperation::TAccountsArray& Balances);
    // The closing date at 23:59:59.999.
    QDateTime CutoffTime() const;
    // The question asked before posting: the accounts, the date(s) and the
    // closing account.
    QString ConfirmationText() const;
    // Both pickers in the calendar of the settings, set to the last day of
    // the year before Today's and to the first day of Today's year.
    void SetDefaultDates(const QDate& Today);

    // State.
    int Mode = 0;
    QPointer<QWidget> Module;
    int ClosingAccountID = 0;
    QStringList AccountIDs;
    bool SingleGroup = false;
    TGroups Groups;
    int GroupID = 0;

    // Controls.
    QLabel* laGroupTitle;
    QComboBox* cbGroups;
    QLabel* Label1;
    QListWidget* lbAccounts;
    QPushButton* bbInsert;
    QPushButton* bbInsert1;
    QLabel* laMiddleAccount;
    QLabel* stClosingAccount;
    QPushButton* bbSelectClosing;
    QLabel* laClosingDate;
    THejriDatePicker* deCloseDate;
    QLabel* laTransTo;
    THejriDatePicker* deTransToDate;
    QPushButton* bbClose;
    QPushButton* bbCancel;

    // Event handlers.
    void bbSelectClosingClick();
    void bbInsertClick();
    void bbInsert1Click();
    void bbCloseClick();

private:
    void buildWindow();
    bool readBalances(AccountsOperation::TAccountsArray& Balances);
    void finish(const QString& Message);
    QDateTime entryDate(const THejriDatePicker* Picker) const;
};
