#pragma once

#include "FbLibrary.h"

#include <QList>
#include <QObject>
#include <QString>

// The program's start-up, split into steps that can be run one by one without
// an event loop.
namespace Startup {

// The program's version, put on the background window.
inline constexpr quint16 VersionMajor = 4;
inline constexpr quint16 VersionMinor = 1;
inline constexpr quint16 VersionBuild = 26;

// The application's title.
QString applicationTitle();

// Loads Qt's own Arabic texts (qtbase_ar from Qt's translations folder), so
// that the buttons of message boxes and the file dialogs read in Arabic.
// False when the file is not there; the program then goes on in Qt's English.
bool installTranslations();

// What the program sets on its application object before anything else: the
// application title, right-to-left layout, Qt's Arabic texts and a font that
// shapes Arabic.
void setUpApplication();

// Loads the Firebird client library and binds the database layer to it. When
// it cannot be loaded, a box captioned "Warning" names the library and false
// is returned; start-up goes on either way.
bool bindDatabaseLibrary(const QString& libraryName = QString::fromLatin1(FbLibrary::DefaultName));

// Creates the data modules and the long-lived windows in their fixed order,
// each into its global; the windows stay hidden. Puts the version on the
// background window.
void createForms();

// Everything createForms() made that still exists, in creation order.
QList<QObject*> createdForms();

// Reads the connection keys of the local settings, shows the about box as a
// splash, embeds the login form in the background window and frees the splash.
void showSplashAndLogin();

// Frees what createForms() made, in reverse order, and clears the globals.
void destroyForms();

// The whole program; returns the event loop's exit code.
int run(int argc, char** argv);

} // namespace Startup
