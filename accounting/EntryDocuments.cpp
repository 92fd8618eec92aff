#include "EntryDocuments.h"

#include "FbQuery.h"
#include "TdmData.h"

#include <QFileInfo>

namespace EntryDocuments {

namespace {

FbQuery* openQuery(FbQuery& Query, const QString& Sql, const QString& Name, const QVariant& Value)
{
    Query.setSql(Sql);
    Query.setParam(Name, Value);
    Query.open();
    return &Query;
}

} // namespace

bool HasEntryDocuments(int EntryID)
{
    FbQuery q(dmData->IBConnection1, dmData->SQLTransaction1);
    openQuery(q, QStringLiteral("select first 1 DocumentID from TransDocuments where EntryID = :EntryID"),
              QStringLiteral("EntryID"), EntryID);
    return !q.isEmpty();
}

int GetEntryDocumentID(int EntryID)
{
    FbQuery q(dmData->IBConnection1, dmData->SQLTransaction1);
    openQuery(q, QStringLiteral("select min(DocumentID) from TransDocuments where EntryID = :EntryID"),
              QStringLiteral("EntryID"), EntryID);
    if (q.isEmpty() || q.field(0).isNull())
        return -1;
    return q.field(0).asInteger();
}

void UnlinkEntryDocuments(int EntryID)
{
    FbQuery q(dmData->IBConnection1, dmData->SQLTransaction1);
    q.setSql(QStringLiteral("delete from TransDocuments where EntryID = :EntryID"));
    q.setParam(QStringLiteral("EntryID"), EntryID);
    q.execSql();
}

QString GetDocumentTitle(int DocumentID)
{
    FbQuery q(dmData->IBConnection1, dmData->SQLTransaction1);
    openQuery(q, QStringLiteral("select Title from Documents where DocumentID = :DocumentID"),
              QStringLiteral("DocumentID"), DocumentID);
    return q.isEmpty() ? QString() : q.field(0).asString();
}

bool LoadDocumentPicture(int DocumentID, QImage& Picture)
{
    FbQuery q(dmData->IBConnection1, dmData->SQLTransaction1);
    openQuery(q, QStringLiteral("select FileName, Contents from Documents where DocumentID = :DocumentID"),
              QStringLiteral("DocumentID"), DocumentID);
    if (q.isEmpty())
        return false;
    const QString suffix = QFileInfo(q.field(0).asString().trimmed()).suffix().toLower();
    if (suffix != QLatin1String("jpg") && suffix != QLatin1String("jpeg") && suffix != QLatin1String("png"))
        return false;
    QImage image;
    if (!image.loadFromData(q.field(1).asBlob()))
        return false;
    Picture = image;
    return true;
}

} // namespace EntryDocuments
