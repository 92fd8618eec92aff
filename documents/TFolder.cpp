/*
 * Reads, searches and adds rows of the Folders table through the shared Query object. The list and
 * both searches go through readFolders(), which limits the rows to groups the user belongs to and
 * adds the caller's condition; ReadRecord() turns the current row into a TFolderInfo for these and
 * for GetFolder(). AddFolder() checks its input, takes a new id and inserts the row. Failures come
 * back as false or -1, with database errors caught instead of being left to the caller.
 */
#include "TFolder.h"

#include "ErrorText.h"
#include "FbError.h"
#include "FbQuery.h"
#include "RecordQuery.h"

namespace {

// Each select that uses this list has to name the table "Folders f", and ReadRecord() looks the
// fields up by these names, so a column added here needs a line there.
const QString Columns = QStringLiteral(
    "f.FolderID, f.FolderName, f.Location, f.GroupID, f.UserID, f.InsertionTime, f.UpdatedTime");
const QString NoNameText = QStringLiteral("لا بد من كتابة العنوان");
const QString NameTooLongText = QStringLiteral("عنوان المجلد أطول من المسموح: ");
const QString LocationTooLongText = QStringLiteral("الموقع أطول من المسموح: ");
const QString NoGroupText = QStringLiteral("لم يتم تحديد مجموعة المجلد");

} // namespace

// Query must stand on a row when this is called.
void TFolder::ReadRecord(TFolderInfo& Info)
{
    Info.FolderID = Query->field(QStringLiteral("FolderID")).asInteger();
    Info.FolderName = Query->field(QStringLiteral("FolderName")).asString();
    Info.Location = Query->field(QStringLiteral("Location")).asString();
    // A null group or user becomes -1, so that it cannot be taken for an id of 0.
    Info.GroupID = Query->field(QStringLiteral("GroupID")).isNull() ? -1 : Query->field(QStringLiteral("GroupID")).asInteger();
    Info.UserID = Query->field(QStringLiteral("UserID")).isNull() ? -1 : Query->field(QStringLiteral("UserID")).asInteger();
    Info.InsertionTime = Query->field(QStringLiteral("InsertionTime")).asDateTime();
    Info.UpdatedTime = Query->field(QStringLiteral("UpdatedTime")).asDateTime();
}

bool TFolder::GetFolder(int FolderID, TFolderInfo& Info)
{
    return CloseOnFailure(*Query, LastError, false, [&] {
        StartStatement(*Query,
                       QStringLiteral("select ") + Columns + QStringLiteral(" from Folders f where f.FolderID = :FolderID"));
        Query->setParam(QStringLiteral("FolderID"), FolderID);
        return ReadFirstRow(*Query, [&] { ReadRecord(Info); });
    });
}

// Condition is joined to the SQL as it stands: it has to begin with " and " and contain :Text, or
// be empty. What the user typed belongs in Text, which travels as a parameter and never becomes
// part of the statement.
bool TFolder::readFolders(int UserID, const QString& Condition, const QString& Text, TFolders& Folders)
{
    try {
        Folders.clear();
        StartStatement(*Query, QStringLiteral("select ") + Columns + QStringLiteral(
                                   " from Folders f where f.GroupID in (select ug.GroupID from UserGroups ug "
                                   "where ug.UserID = :UserID)")
                                   + Condition + QStringLiteral(" order by f.FolderID desc"));
        Query->setParam(QStringLiteral("UserID"), UserID);
        // Without a condition the statement has no :Text, so there is no such parameter to set.
        if (!Condition.isEmpty())
            Query->setParam(QStringLiteral("Text"), Text);
        Query->open();
        ReadEveryRow(*Query, Folders, [this](TFolderInfo& info) { ReadRecord(info); });
        return true;
    } catch (const std::exception& e) {
        LastError = ExceptionText(e);
        Query->close();
        // Rows read before the failure are dropped, so the caller gets either the full list or an
        // empty one.
        Folders.clear();
        return false;
    }
}

bool TFolder::GetFolders(int UserID, TFolders& Folders)
{
    return readFolders(UserID, QString(), QString(), Folders);
}

bool TFolder::SearchByName(int UserID, const QString& Text, TFolders& Folders)
{
    // position() compares as stored and takes the text literally.
    return readFolders(UserID, QStringLiteral(" and position(cast(:Text as varchar(150)), f.FolderName) > 0"), Text,
                       Folders);
}

// Matches only from the start of the location: "A1" finds "A12" but not "BA1", while the name
// search accepts the text at any position.
bool TFolder::SearchByLocation(int UserID, const QString& Text, TFolders& Folders)
{
    return readFolders(UserID, QStringLiteral(" and f.Location starting with cast(:Text as varchar(100))"), Text,
                       Folders);
}

// Every check comes before GetNewID(), so refused input uses up no id. The result is the new id,
// or -1.
int TFolder::AddFolder(const TFolderInfo& Info)
{
    // Trimming serves only this test; the name is stored with the spaces it came with.
    if (Info.FolderName.trimmed().isEmpty()) {
        LastError = NoNameText;
        return -1;
    }
    if (Info.FolderName.size() > FolderNameLength) {
        LastError = NameTooLongText + QString::number(FolderNameLength);
        return -1;
    }
    if (Info.Location.size() > LocationLength) {
        LastError = LocationTooLongText + QString::number(LocationLength);
        return -1;
    }
    // Catches the -1 that ReadRecord() gives for a missing group; 0 passes.
    if (Info.GroupID < 0) {
        LastError = NoGroupText;
        return -1;
    }
    const int id = GetNewID(QStringLiteral("FOLDER_FOLDERID_GEN"));
    if (id == -1)
        return -1;
    return CloseOnFailure(*Query, LastError, -1, [&] {
        // Both times come from the database server and the id from the generator; the FolderID and
        // the times in Info are not used.
        StartStatement(*Query, QStringLiteral(
            "insert into Folders (FolderID, FolderName, Location, InsertionTime, UpdatedTime, UserID, GroupID) "
            "values (:FolderID, :FolderName, :Location, current_timestamp, current_timestamp, :UserID, :GroupID)"));
        Query->setParam(QStringLiteral("FolderID"), id);
        Query->setParam(QStringLiteral("FolderName"), Info.FolderName);
        Query->setParam(QStringLiteral("Location"), Info.Location);
        Query->setParam(QStringLiteral("UserID"), Info.UserID);
        Query->setParam(QStringLiteral("GroupID"), Info.GroupID);
        Query->execSql();
        // An insert that raised no error but did not report exactly one row is treated as a
        // failure too, so the id is returned only for a row that was added.
        if (Query->rowsAffected() != 1)
            throw FbError(QStringLiteral("لم تتم إضافة المجلد"));
        Query->close();
        return id;
    });
}
