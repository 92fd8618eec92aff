#pragma once

class QDialog;
class QLayout;
class QPushButton;

// The foot of a choosing dialog: Fields above, the select button (the
// default) and the cancel button centred below, the dialog at the size its
// contents need. Cancel rejects the dialog; the caller connects Select.
void AddSelectButtons(QDialog* Dialog, QLayout* Fields, QPushButton*& Select, QPushButton*& Cancel);
