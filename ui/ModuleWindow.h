#pragma once

#include "ErrorText.h"
#include "LinkClick.h"

#include <QEvent>
#include <QObject>
#include <QWidget>

#include <exception>
#include <initializer_list>
#include <utility>

// What the module windows embedded in the main window share beyond their
// page bar (ModulePageBar.h): how one starts, and how its link labels act.

// Starts a module window: it frees itself when closed; Build makes its
// controls, then Create fills them from the database. A failure while filling
// goes to Report as its text, and the window stays as far as it was made.
template <class Build, class Create>
void startModuleWindow(QWidget* Window, Build&& build, Create&& create, void (*Report)(const QString&))
{
    Window->setAttribute(Qt::WA_DeleteOnClose);
    build();
    try {
        create();
    } catch (const std::exception& e) {
        Report(ExceptionText(e));
    }
}

// Whether Event clicks Watched as a link; when it does, and Watched is one of
// Links, the window's handler paired with it runs.
template <class Window>
bool runLinkClick(Window* Self, QObject* Watched, QEvent* Event,
                  std::initializer_list<std::pair<const QObject*, void (Window::*)()>> Links)
{
    if (!isLinkClick(Watched, Event))
        return false;
    for (const auto& link : Links) {
        if (Watched == link.first) {
            (Self->*link.second)();
            break;
        }
    }
    return true;
}
