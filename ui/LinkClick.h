#pragma once

#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

// Whether Event, sent to Watched, clicks it as a link: the left button let go
// over the enabled widget. Windows whose labels act as links call it from
// their event filters.
inline bool isLinkClick(QObject* Watched, QEvent* Event)
{
    if (Event->type() != QEvent::MouseButtonRelease)
        return false;
    auto* widget = qobject_cast<QWidget*>(Watched);
    const auto* mouse = static_cast<QMouseEvent*>(Event);
    return widget && widget->isEnabled() && mouse->button() == Qt::LeftButton
        && widget->rect().contains(mouse->position().toPoint());
}
