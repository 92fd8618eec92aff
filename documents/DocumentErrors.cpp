#include "DocumentErrors.h"

#include "FbConnection.h"
#include "TdmData.h"
#include "TfmMain.h"

QString WithoutAttachmentsLogin(const QString& Detail)
{
    QString text = Detail;
    if (dmData == nullptr)
        return text;
    // The attachments connection holds the main connection's login.
    for (const FbConnection* c : {dmData->ibAttachments, dmData->IBConnection1}) {
        const QString secret = c->password();
        if (!secret.isEmpty())
            text.replace(secret, QStringLiteral("***"));
    }
    return text;
}

void ShowDocumentsError(const QString& Title, const QString& Detail)
{
    TfmMain::ShowError(QStringLiteral("documents"), Title, WithoutAttachmentsLogin(Detail));
}
