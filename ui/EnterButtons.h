#pragma once

class QPushButton;
class QWidget;

// A window without a default button: Enter in a field does what the field
// itself makes of it and presses no button by itself (a dialog would press
// its first button, a picker's "..." perhaps); Enter on the button that has
// the focus presses it, as Space does. For the push buttons Window holds
// when it is called.
void NoDefaultButton(QWidget* Window);

// Enter on Button, while it has the focus, presses it, as Space does, also
// where it is no dialog's default.
void EnterPressesButton(QPushButton* Button);
