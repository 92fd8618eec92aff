#pragma once

#include "WidgetDeclarations.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <functional>

class FbQuery;
class QColor;
class TFirebirdServices;

// What the backup and restore dialogs share: the log memo with the button row
// under it, and one service run whose output goes into the log.
namespace ServiceLog {

// Adds the read-only log Memo1 (left to right: the server writes English)
// and a row with the action button and the close button to Layout.
void addLogAndButtons(QWidget* Dialog, QVBoxLayout* Layout, QPlainTextEdit*& Memo,
                      QPushButton*& Action, const QString& ActionName, const QString& ActionText,
                      QPushButton*& Close, const QString& CloseText);

void setColour(QPlainTextEdit* Memo, const QColor& Colour);

// Attaches, writes AttachedLine to the log when it is not empty, starts the
// action, appends every line of the server's output (letting the window
// repaint after each) and detaches. Returns the number of lines the server
// wrote. A failure detaches as far as it can and passes the first error on.
int run(TFirebirdServices& Services, int Action, QPlainTextEdit* Memo,
        const QString& AttachedLine = QString());

// A connection text as host and database: "localhost" and the whole text
// when its first colon stands at the first or second character (a drive
// letter) or there is none.
void SplitDatabase(const QString& DatabaseName, QString& Host, QString& Database);

// The backup of the attachments database AttachmentDatabase (a file name)
// that goes beside the main backup MainBackup, named after it: the main
// backup's name without its extension, "-", the attachments database's name
// without its extension, and the main backup's extension
// (/srv/acc-Mon.bkp and accAttachments_2025.fdb give
// /srv/acc-Mon-accAttachments_2025.bkp).
QString AttachmentsBackupFile(const QString& MainBackup, const QString& AttachmentDatabase);

// The attachments databases that the documents of Query's database name
// (bare file names only; other names are no file of ours to copy). Runs
// Query with its own statement; a failure passes the error on.
QStringList AttachmentDatabases(FbQuery& Query);

// Whether the database server of Host ("host" or "host/port", as the
// connection text names it) runs on this computer, so that its files are
// this computer's files at the same paths: an empty host, "localhost", a
// loopback address, this computer's name or one of its addresses, or a name
// that resolves to one of them.
bool ServerIsThisComputer(const QString& Host);
// Tests decide instead, where a function is set (an empty one ends that).
void setThisComputerForTest(std::function<bool(const QString&)> Decide);

// Whether a backup file name is whole on the server that resolves it: a
// path from the root, or a drive's ("C:\\..." on a Windows server).
bool IsWholePath(const QString& File);

// A failed backup or restore in the user's words: an Arabic sentence that
// says what failed and why, naming the user's file, and the engine's own
// text on the lines after it. A failure already told in Arabic (the
// program's own refusals) is returned as it is.
QString BackupFailureText(const std::exception& e, const QString& File);
// BackupIsThere: the backup file is known to be there and readable (seen on
// this computer's disk), so that a failure to read it means it is cut or
// damaged, whatever the engine says of it.
QString RestoreFailureText(const std::exception& e, const QString& Backup, bool BackupIsThere = false);
// A failure to attach to Database before anything is done (a refused
// account above all), the same way.
QString ConnectFailureText(const std::exception& e, const QString& Database);

} // namespace ServiceLog
