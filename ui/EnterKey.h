#pragma once

#include <QEvent>
#include <QKeyEvent>

// The press of Enter or Return that a field acts on: the key as it goes
// down, so that the key typed next, pressed before Enter comes up, already
// finds the field Enter moved to. A key held down acts once.
inline bool isEnterPress(const QEvent* Event)
{
    if (Event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<const QKeyEvent*>(Event);
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !key->isAutoRepeat();
}

// Any press of Enter or Return, held down or not.
inline bool isEnterKeyPress(const QEvent* Event)
{
    if (Event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent*>(Event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}
