#pragma once

#include "EntryEditorDialog.h"
#include "WidgetDeclarations.h"

#include <QString>

// What the two double-entry dialogs (TfmAddTrans, TfmEntryForm) share: one
// debit and one credit line of the same amount, with the posting group, the
// manual number, the amount and its suggestion, the details, the back date
// and the attached document. Each dialog builds these fields in its own
// window and adds its account boxes' buttons, its input rules and its
// posting.
class DoubleEntryDialog : public EntryEditorDialog
{
    Q_OBJECT
public:
    using EntryEditorDialog::EntryEditorDialog;

    // The input rules in order; the first that fails is shown and gives False.
    virtual bool Validate() = 0;

    QLabel* laGroupTitle = nullptr;
    QComboBox* cbGroups = nullptr;
    QLabel* laManualID = nullptr;
    QLineEdit* edManualID = nullptr;
    QLabel* laValue = nullptr;
    QLineEdit* edValue = nullptr;
    QLabel* laCurrency = nullptr;
    QPushButton* bbSuggest = nullptr;
    QLabel* laDebitAccount = nullptr;
    QComboBox* cbDebitAccount = nullptr;
    QLabel* stDebitBalance = nullptr;
    QLabel* laCreditAccount = nullptr;
    QComboBox* cbCreditAccount = nullptr;
    QLabel* stCreditBalance = nullptr;
    QLabel* laDetails = nullptr;
    QLineEdit* edDetails = nullptr;
    QCheckBox* cxOldDate = nullptr;
    THejriDatePicker* deFromDate = nullptr;
    QComboBox* cbTime = nullptr;
    QCheckBox* cxDocument = nullptr;
    QPushButton* bbSelDocument = nullptr;
    QLabel* laDocument = nullptr;
    QLabel* laDocumentTitle = nullptr;
    QLineEdit* edDocumentTitle = nullptr;
    QPushButton* bbOk = nullptr;
    QPushButton* bbCancel = nullptr;

    // Event handlers.
    virtual void bbOkClick() = 0;
    virtual void edValueKeyUp() = 0;
    void edValueClick();
    void edManualIDKeyUp();
    bool edDetailsKeyUp();
    void bbSuggestClick();
    void stDebitBalanceClick();
    void stCreditBalanceClick();
    void bbSelDocumentClick();
    void cxDocumentChange();
    void cxOldDateChange();
    void FormShow();

protected:
    // Connects OK, cancel, the suggested amount, the attachment and the back
    // date to their handlers, once the window is built.
    void connectCommon();

    void showEvent(QShowEvent* event) override;
    // A click on a balance shows it, a press on the amount enables OK again,
    // and Enter in the manual number, the amount or the details runs its
    // handler.
    bool eventFilter(QObject* watched, QEvent* event) override;

    QString FDocumentFileName;
};
