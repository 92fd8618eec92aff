#pragma once

#include <QString>

// The error dialog of the documents module ("documents"). The detail never
// shows the attachments connection's password: it is blanked out wherever a
// message quotes it.
void ShowDocumentsError(const QString& Title, const QString& Detail);
// Detail without the attachments connection's password.
QString WithoutAttachmentsLogin(const QString& Detail);
