/*
 * Passes documents errors to the main form's dialog under the fixed key "documents".
 */
#include "DocumentErrors.h"

#include "TfmMain.h"

void ShowDocumentsError(const QString& Title, const QString& Detail)
{
    TfmMain::ShowError(QStringLiteral("documents"), Title, Detail);
}
