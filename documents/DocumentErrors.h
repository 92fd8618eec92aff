#pragma once

#include <QString>

// The error dialog of the documents module ("documents"). Like every error
// shown, its detail never quotes a connection's password.
void ShowDocumentsError(const QString& Title, const QString& Detail);
