/*
 * Handles the events of a dialog with one debit and one credit account. connectCommon wires the
 * buttons and boxes by signal, while clicks on the balance labels and keys in the fields arrive
 * through eventFilter. The work itself is passed on to AccountsOperation and to the derived
 * dialog's Validate, bbOkClick and edValueKeyUp. The derived dialog must create the widgets before
 * connectCommon runs, because the pointers are null until then.
 */
#include "DoubleEntryDialog.h"

#include "AccountsOperation.h"
#include "EntryDateFields.h"
#include "EntryEditing.h"
#include "LinkClick.h"
#include "THejriDatePicker.h"
#include "PickerKey.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

void DoubleEntryDialog::connectCommon()
{
    connect(bbOk, &QPushButton::clicked, this, [this] { bbOkClick(); });
    connect(bbCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(bbSuggest, &QPushButton::clicked, this, [this] { bbSuggestClick(); });
    connect(bbSelDocument, &QPushButton::clicked, this, [this] { bbSelDocumentClick(); });
    connect(cxDocument, &QCheckBox::toggled, this, [this] { cxDocumentChange(); });
    connect(cxOldDate, &QCheckBox::toggled, this, [this] { cxOldDateChange(); });
    OpenPickerByKey(edDocumentTitle, bbSelDocument);
}

void DoubleEntryDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void DoubleEntryDialog::FormShow()
{
    // isHidden is true only for a field that was hidden explicitly; a manual number that is in use
    // gets the focus first.
    if (!edManualID->isHidden())
        edManualID->setFocus();
    else
        edValue->setFocus();
}

bool DoubleEntryDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == stDebitBalance || watched == stCreditBalance) {
        if (!isLinkClick(watched, event))
            return QDialog::eventFilter(watched, event);
        if (watched == stDebitBalance)
            stDebitBalanceClick();
        else
            stCreditBalanceClick();
        return true;
    }
    // The press is not consumed, so the amount field still receives it and places its cursor.
    if (watched == edValue && event->type() == QEvent::MouseButtonPress)
        edValueClick();
    // A True answer keeps Enter from travelling on to the dialog, where it could press a default
    // button.
    if (EntryEditing::IsEnterKey(event)) {
        if (watched == edManualID) {
            edManualIDKeyUp();
            return true;
        }
        if (watched == edValue) {
            edValueKeyUp();
            return true;
        }
        if (watched == edDetails)
            return edDetailsKeyUp();
    }
    return QDialog::eventFilter(watched, event);
}

void DoubleEntryDialog::edManualIDKeyUp()
{
    if (!edManualID->text().trimmed().isEmpty())
        edValue->setFocus();
}

void DoubleEntryDialog::edValueClick()
{
    bbOk->setEnabled(true);
}

bool DoubleEntryDialog::edDetailsKeyUp()
{
    // On a failed check the focus stays where Validate left it and the key goes on to the field;
    // the key is consumed only when OK takes the focus.
    if (!Validate())
        return false;
    bbOk->setFocus();
    return true;
}

void DoubleEntryDialog::stDebitBalanceClick()
{
    AccountsOperation::ShowAccountBalance(stDebitBalance, cbDebitAccount->currentText());
}

void DoubleEntryDialog::stCreditBalanceClick()
{
    AccountsOperation::ShowAccountBalance(stCreditBalance, cbCreditAccount->currentText());
}

void DoubleEntryDialog::bbSuggestClick()
{
    QString text;
    AccountsOperation::SuggestEntryAmount(text, cbDebitAccount, cbCreditAccount);
    // Replaces whatever was typed, and empties the field when there is nothing to suggest.
    edValue->setText(text);
}

void DoubleEntryDialog::bbSelDocumentClick()
{
    AccountsOperation::SelectDocumentFile(FDocumentFileName, laDocument);
}

void DoubleEntryDialog::cxDocumentChange()
{
    AccountsOperation::ShowDocumentInput(cxDocument, laDocument, bbSelDocument, laDocumentTitle, edDocumentTitle);
}

void DoubleEntryDialog::cxOldDateChange()
{
    showOldDate(cxOldDate, deFromDate, cbTime);
}
