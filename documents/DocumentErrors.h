#pragma once

#include <QString>

// The error dialog of the documents module ("documents"). The detail never
// shows the attachments connection's login: its user name and password are
// blanked out wherever a message quotes them.
void ShowDocumentsError(const QString& Title, const QString& Detail);
// Detail without the attachments connection's user name and password.
QString WithoutAttachmentsLogin(const QString& Detail);
