#pragma once

class QDialog;
class QWidget;

// The shared pickers (the day, the account, the items, the expiry dates, the
// clients, ...) stand apart from every window, so that closing one hands the
// activation to no window in particular. A picker made with giveFocusBack
// remembers, each time it comes up modally (exec or open), the control that
// has the focus; once it has closed, by whatever button or key, that
// control's window is the active one again and the focus is back on it, so
// that the keys typed next go where the user was typing. Call once, when the
// picker is made.
void giveFocusBack(QDialog* Picker);

// Gives the focus back once more to where it was before Picker last came up
// (for a picker that shows itself again, non-modally, after its choice).
void giveFocusBackAgain(QDialog* Picker);

// Shows Picker modally; once it has closed, the focus is back on Caller
// rather than on the control that had it when the picker came up (a cell's
// editor that the picker's key has closed, say). Returns the picker's result.
int execPicker(QDialog* Picker, QWidget* Caller);
