#pragma once

#include "DoubleEntryDialog.h"
#include "WidgetDeclarations.h"

#include <QString>

// The double-entry dialog: one debit and one credit line of the same amount.
// One instance lives in fmAddTrans from start-up until the program ends.
//
// Before every showing the caller runs Reset and shows the dialog modally;
// it ends with OK only after the entry has been posted and committed. When
// the user has no posting group, showing it ends with Cancel at once.
class TfmAddTrans : public DoubleEntryDialog
{
    Q_OBJECT
public:
    explicit TfmAddTrans(QWidget* parent = nullptr);
    ~TfmAddTrans() override;

    // Prepares the dialog for a new entry.
    void Reset();
    // The input rules in order; the first that fails is shown and gives False.
    bool Validate() override;
    // The amount of a typed text (ReadAmountText): Arabic-Indic digits become
    // ASCII digits; a text without an operator must be a plain number, one
    // with operators is worked out as a sum, a leading minus included. A text
    // that is no amount throws EConvertError with InvalidAmountText.
    static double ParseAmount(const QString& Text);
    // The one message for a text that is no amount.
    static const QString InvalidAmountText;

    QLabel* laHeader;
    QPushButton* bbSelDebitAcc;
    QPushButton* bbSelCreditAcc;

    // Event handlers.
    void bbOkClick() override;
    void bbSelDebitAccClick(QPushButton* Sender);
    void cbDebitAccountKeyUp(QComboBox* Sender);
    void edValueKeyUp() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow();
    // The AccountID of an account caption: its code, an enabled account with
    // exactly that code that the user may see; -1 otherwise.
    static int accountOfCaption(const QString& Caption);
    static QString codeOfCaption(const QString& Caption);
    // What is typed in an account box without "[": resolved as Enter does
    // (an exact code becomes its caption, other text the first match, the
    // list the matches).
    void resolveAccountText(QComboBox* Sender);
    // Only an exact code of an account the user may post to becomes its
    // caption; anything else stays as typed.
    void resolveTypedCode(QComboBox* Sender);
};

extern TfmAddTrans* fmAddTrans;
