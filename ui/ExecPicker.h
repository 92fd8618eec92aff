#pragma once

class QDialog;
class QWidget;

// Shows one of the shared pickers (day, account), which stand apart from
// every window, modally; once it has closed, Caller's window is the active
// one again with the focus on Caller, so that the keys typed next go where
// the user was typing. Returns the picker's result.
int execPicker(QDialog* Picker, QWidget* Caller);
