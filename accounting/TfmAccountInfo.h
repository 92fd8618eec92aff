#pragma once

#include "WidgetDeclarations.h"

#include <QDialog>
#include <QString>

class TfmAccountInfoRep;
struct TAccountInfo;

// The information sheet of one account or branch: its data, and for a
// postable account its balance; at a zero balance, for a user who may edit
// the chart, the command that closes (disables) the account.
// One instance lives in fmAccountInfo from start-up until the program ends.
// The chart shows it modally, the entry details window without blocking.
class TfmAccountInfo : public QDialog
{
    Q_OBJECT
public:
    explicit TfmAccountInfo(QWidget* parent = nullptr);
    ~TfmAccountInfo() override;

    // Fills the sheet; the caller shows it. An account that does not exist
    // is reported and the result is False (nothing to show).
    bool ShowAccount(int AccountID);

    // Texts shared with the printed sheet.
    static QString CreditDebitText(QChar CreditDebitType);
    // The group of the account's private top-level branch, or "كل المجموعات".
    static QString GroupText(int AccountID);
    // The parent's caption, or "-" at the top level.
    static QString ParentText(const TAccountInfo& Info);
    // "مدين" for a debit balance, "دائن" for a credit one, empty for zero;
    // Balance in smallest units (TdmData::GetAccountNetUnits).
    static QString SideText(qint64 Balance);

    int AccountID = 0;
    QString AccountName;
    // Set when the last shown account was closed from the sheet.
    bool AccountClosed = false;
    // The printed sheet: made by the first print, freed when the sheet closes.
    TfmAccountInfoRep* AccountInfoRep = nullptr;

    QLabel* laAccountName;
    QLineEdit* edAccountName;
    QLineEdit* edCode;
    QLineEdit* edCreditDebitType;
    QLineEdit* edGroup;
    QLineEdit* edParent;
    QLineEdit* edDate;
    QPlainTextEdit* meDescription;
    QLabel* laBalanceName;
    QLineEdit* edBalance;
    QLabel* laCurrency;
    QLabel* laCreditDebit1;
    QPushButton* bbCloseAccount;
    QPushButton* bbReport;
    QPushButton* bbClose;

    void bbCloseAccountClick();
    void bbReportClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    void done(int r) override;

private:
    void buildWindow();
    void setBalanceVisible(bool Visible);
    void freeReport();
};

extern TfmAccountInfo* fmAccountInfo;
