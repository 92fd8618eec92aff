/*
 * Lets Enter press the focused push button through an event filter instead of a dialog's default
 * button handling, which NoDefaultButton() switches off.
 */
#include "EnterButtons.h"

#include <QKeyEvent>
#include <QPushButton>

namespace {

class EnterPresses : public QObject
{
public:
    // The button is also the parent, so the filter is deleted with it.
    explicit EnterPresses(QPushButton* Button)
        : QObject(Button)
        , button(Button)
    {
        Button->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* Event) override
    {
        if (Event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<const QKeyEvent*>(Event);
        // Enter on the number pad carries KeypadModifier, which is masked out; Ctrl+Enter passes
        // through.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        // A key held down presses once.
        if (!key->isAutoRepeat() && button->isEnabled())
            button->click();
        // Repeats and presses on a disabled button are consumed too, so they do not reach the
        // window.
        return true;
    }

private:
    QPushButton* button;
};

} // namespace

void NoDefaultButton(QWidget* Window)
{
    for (QPushButton* button : Window->findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
        EnterPressesButton(button);
    }
}

void EnterPressesButton(QPushButton* Button)
{
    new EnterPresses(Button);
}
