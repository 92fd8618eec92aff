#pragma once

#include "EntryEditing.h"
#include "LinkClick.h"

#include <QCheckBox>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>

#include <optional>

// What the two double-entry dialogs (TfmAddTrans, TfmEntryForm) share beyond
// their account boxes: the wiring of their common buttons and boxes, and
// the clicks and keys of their common fields.
namespace DoubleEntryParts {

// OK, cancel, the suggested amount, the attachment and the back date, each
// to the handler of its name.
template <class Dialog>
void ConnectCommon(Dialog* D)
{
    QObject::connect(D->bbOk, &QPushButton::clicked, D, [D] { D->bbOkClick(); });
    QObject::connect(D->bbCancel, &QPushButton::clicked, D, &QDialog::reject);
    QObject::connect(D->bbSuggest, &QPushButton::clicked, D, [D] { D->bbSuggestClick(); });
    QObject::connect(D->bbSelDocument, &QPushButton::clicked, D, [D] { D->bbSelDocumentClick(); });
    QObject::connect(D->cxDocument, &QCheckBox::toggled, D, [D] { D->cxDocumentChange(); });
    QObject::connect(D->cxOldDate, &QCheckBox::toggled, D, [D] { D->cxOldDateChange(); });
}

// The events of the common fields, for the dialog's event filter: a click
// on a balance shows it, a press on the amount enables OK again, and Enter
// in the manual number, the amount or the details runs its handler. The
// filter's answer when the event is taken; none when the dialog's own
// filter decides.
template <class Dialog>
std::optional<bool> FilterCommon(Dialog* D, QObject* watched, QEvent* event)
{
    if (watched == D->stDebitBalance || watched == D->stCreditBalance) {
        if (!isLinkClick(watched, event))
            return std::nullopt;
        if (watched == D->stDebitBalance)
            D->stDebitBalanceClick();
        else
            D->stCreditBalanceClick();
        return true;
    }
    if (watched == D->edValue && event->type() == QEvent::MouseButtonPress)
        D->edValueClick();
    if (!EntryEditing::IsEnterKey(event))
        return std::nullopt;
    if (watched == D->edManualID) {
        D->edManualIDKeyUp();
        return true;
    }
    if (watched == D->edValue) {
        D->edValueKeyUp();
        return true;
    }
    if (watched == D->edDetails)
        return D->edDetailsKeyUp();
    return std::nullopt;
}

} // namespace DoubleEntryParts
