#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>

// Handing an archived file to the desktop: a copy is written into a folder
// that only the user may enter and opened with the desktop's default
// application for its type.
namespace DocumentOpener {

// The name a copy is written under: the last path component of FileName
// ("/" and "\" both separate), or "document" + DocumentID when that is empty,
// "." or "..".
QString CopyName(const QString& FileName, int DocumentID);

// The user's private folder of copies: created with mode 0700 when missing;
// an existing one must be a real directory (not a link) of this user that
// nobody else may enter. Empty with Error when it cannot be had.
QString PrivateFolder(QString& Error);

// Writes Contents as a new file (mode 0600, replacing an older copy, never
// through a link) under CopyName in the private folder, and opens it with
// the desktop. False with Error when the copy cannot be written or opened.
bool OpenCopy(const QByteArray& Contents, const QString& FileName, int DocumentID, QString& Error);

// Tests: where the private folder is made (empty: the system's temporary
// folder) and what opens a URL (empty: QDesktopServices::openUrl).
void SetBaseFolderForTest(const QString& Folder);
void SetOpenerForTest(std::function<bool(const QUrl&)> Opener);

} // namespace DocumentOpener
