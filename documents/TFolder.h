#pragma once

#include "TDataClass.h"

#include <QDateTime>
#include <QList>
#include <QString>

// One Folders row.
struct TFolderInfo
{
    int FolderID = -1;
    QString FolderName;
    QString Location;
    int GroupID = -1;
    int UserID = -1;
    QDateTime InsertionTime;
    QDateTime UpdatedTime;
};

// Folders, in the order of the query that read them.
using TFolders = QList<TFolderInfo>;

// Record class over table Folders: named groups of documents that also record
// where their paper files are kept. The only writer of the table. It never
// commits; its failures are caught (False or -1 with LastError).
class TFolder : public TDataClass
{
public:
    using TDataClass::TDataClass;

    // Stored lengths of the text columns.
    static constexpr int FolderNameLength = 150;
    static constexpr int LocationLength = 100;

    // Copies the current row of Query.
    void ReadRecord(TFolderInfo& Info);

    // The folder with that id; False (Info untouched) when there is none.
    bool GetFolder(int FolderID, TFolderInfo& Info);
    // The folders of the user's groups, highest FolderID first.
    bool GetFolders(int UserID, TFolders& Folders);
    // As GetFolders, limited to names that contain Text (case as stored;
    // "%" and "_" match themselves).
    bool SearchByName(int UserID, const QString& Text, TFolders& Folders);
    // As GetFolders, limited to locations that begin with Text.
    bool SearchByLocation(int UserID, const QString& Text, TFolders& Folders);
    // A new Folders row from Info (FolderName, Location, UserID, GroupID),
    // timed by the server; the new FolderID, -1 on failure. A blank name,
    // texts longer than their columns or a missing group are refused. No
    // commit.
    int AddFolder(const TFolderInfo& Info);

private:
    bool readFolders(int UserID, const QString& Condition, const QString& Text, TFolders& Folders);
};
