/*
 * Gives callers the documents of a journal entry through the data module, whose connection and
 * transaction the one query here shares.
 */
#include "EntryDocuments.h"

#include "FbError.h"
#include "FbQuery.h"
#include "TdmData.h"

namespace EntryDocuments {

bool HasEntryDocuments(int EntryID)
{
    return dmData->HasEntryDocuments(EntryID);
}

int GetEntryDocumentID(int EntryID)
{
    FbQuery q(dmData->IBConnection1, dmData->SQLTransaction1);
    q.setSql(QStringLiteral("select min(DocumentID) from TransDocuments where EntryID = :EntryID"));
    q.setParam(QStringLiteral("EntryID"), EntryID);
    q.open();
    // min over no rows still yields one row holding NULL, so the null test is what recognises an
    // entry without documents.
    if (q.isEmpty() || q.field(0).isNull())
        return -1;
    return q.field(0).asInteger();
}

void UnlinkEntryDocuments(int EntryID)
{
    if (!dmData->UnlinkEntryDocuments(EntryID))
        throw FbError(dmData->LastError);
}

QString GetDocumentTitle(int DocumentID)
{
    return dmData->GetDocumentTitle(DocumentID);
}

bool LoadDocumentPicture(int DocumentID, QImage& Picture)
{
    return dmData->LoadDocumentPicture(DocumentID, Picture);
}

} // namespace EntryDocuments
