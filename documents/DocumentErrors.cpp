#include "DocumentErrors.h"

#include "FbConnection.h"
#include "TdmData.h"
#include "TfmMain.h"

QString WithoutAttachmentsLogin(const QString& Detail)
{
    QString text = Detail;
    if (dmData == nullptr)
        return text;
    for (const FbConnection* c : {dmData->ibAttachments, dmData->IBConnection1}) {
        for (const QString& secret : {c->password(), c->userName()}) {
            if (!secret.isEmpty())
                text.replace(secret, QStringLiteral("***"), Qt::CaseInsensitive);
        }
    }
    return text;
}

void ShowDocumentsError(const QString& Title, const QString& Detail)
{
    TfmMain::ShowError(QStringLiteral("documents"), Title, WithoutAttachmentsLogin(Detail));
}
