#pragma once

#include <QString>

// The application's title: what the program calls itself in message captions
// (the fixed title at start-up, the main window's caption after login). Kept
// apart from Qt's application name, from which temporary files and settings
// paths are made, and from its display name, which the window system would
// append to every window caption.
namespace ApplicationTitle {
QString get();
void set(const QString& title);
}
