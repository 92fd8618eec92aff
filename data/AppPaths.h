#pragma once

#include <QString>

// Where the program finds the files that live beside its executable: the ini
// file, the saved credentials, the manual, the updater and the temp folder.
// Nothing else reads the application's directory directly.
namespace AppPaths {

// The executable's folder (no trailing slash) and its base name ("zelkaf").
QString folder();
QString baseName();

// folder() + "/" + baseName() + extension (extension with its dot, ".ini").
QString besideExecutable(const QString& extension);
inline QString iniFile() { return besideExecutable(QStringLiteral(".ini")); }
inline QString connFile() { return besideExecutable(QStringLiteral(".conn")); }

// Tests point the program at a temporary folder; an empty folder restores the
// executable's own location.
void setForTest(const QString& folder, const QString& baseName = QStringLiteral("zelkaf"));

} // namespace AppPaths
