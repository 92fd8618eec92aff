#include "ExecPicker.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

int execPicker(QDialog* Picker, QWidget* Caller)
{
    const QPointer<QWidget> back = Caller;
    const int result = Picker->exec();
    // A picker without a parent hands the activation to no one when it
    // closes: the window it was opened from takes it back.
    if (back && back->isVisible()) {
        back->window()->activateWindow();
        back->setFocus(Qt::OtherFocusReason);
    }
    return result;
}
