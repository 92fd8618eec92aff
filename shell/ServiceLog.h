#pragma once

#include "WidgetDeclarations.h"

#include <QString>
#include <QStringList>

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

} // namespace ServiceLog
