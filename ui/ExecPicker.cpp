#include "ExecPicker.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace {

class PickerFocus : public QObject
{
public:
    explicit PickerFocus(QDialog* Picker)
        : QObject(Picker)
        , picker(Picker)
    {
        setObjectName(Name);
        Picker->installEventFilter(this);
    }

    // Found by its name: without Q_OBJECT a cast by type would take any
    // child of the picker for one.
    static PickerFocus* of(QDialog* Picker)
    {
        for (QObject* child : Picker->children())
            if (child->objectName() == Name)
                return static_cast<PickerFocus*>(child);
        return new PickerFocus(Picker);
    }

    void setCaller(QWidget* Caller) { caller = Caller; }

    void giveBack()
    {
        QWidget* widget = back;
        if (widget && widget->isVisible() && !picker->isAncestorOf(widget)) {
            widget->window()->activateWindow();
            widget->setFocus(Qt::OtherFocusReason);
        } else if (window && window->isVisible() && window != picker) {
            window->activateWindow();
        }
    }

protected:
    // The control that has the focus in the window the user works in. A
    // popup that has closed (a combo box's list) still holding the focus
    // belongs to the window it came from, where its owner is.
    QWidget* focusBeforePicker() const
    {
        QWidget* focus = QApplication::focusWidget();
        QWidget* window = focus ? focus->window() : QApplication::activeWindow();
        while (window && (window->windowType() == Qt::Popup || !window->isVisible()) && window->parentWidget())
            window = window->parentWidget()->window();
        if (!window || !window->isVisible() || window == picker)
            return nullptr;
        return focus && focus->window() == window ? focus : window->focusWidget() ? window->focusWidget() : window;
    }

    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Watched != picker || Event->spontaneous())
            return false;
        if (Event->type() == QEvent::Show && picker->isModal()) {
            // Still the caller's focus: the picker is active only once the
            // window system has made it so.
            back = caller ? caller.data() : focusBeforePicker();
            window = back ? back->window() : nullptr;
            caller = nullptr;
            armed = true;
        } else if (Event->type() == QEvent::Hide && armed) {
            armed = false;
            giveBack();
        }
        return false;
    }

private:
    static inline const QString Name = QStringLiteral("zelkaf-picker-focus");

    QDialog* picker;
    QPointer<QWidget> caller;   // named for the next modal run only
    QPointer<QWidget> back;
    QPointer<QWidget> window;
    bool armed = false;
};

} // namespace

void giveFocusBack(QDialog* Picker)
{
    PickerFocus::of(Picker);
}

void giveFocusBackAgain(QDialog* Picker)
{
    PickerFocus::of(Picker)->giveBack();
}

int execPicker(QDialog* Picker, QWidget* Caller)
{
    PickerFocus::of(Picker)->setCaller(Caller);
    return Picker->exec();
}
