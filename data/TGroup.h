#pragma once

#include "TDataClass.h"

#include <QList>
#include <QString>
#include <QStringList>

// One Groups row.
struct TGroupInfo
{
    int GroupID = 0;
    QString GroupName;
    bool EntryAllowed = false;   // Groups.EntryAllowed is 1 (NULL and other values: false)
};

// Groups in the order of the query that read them.
using TGroups = QList<TGroupInfo>;

// Record class over tables Groups and UserGroups: the one way the modules read
// groups and memberships. It has no state of its own and never commits.
//
// GetGroups, GetUserGroupIDs and GetGroup catch their failures (False with the
// database's text in LastError); the other readers let a database error reach
// the caller.
class TGroup : public TDataClass
{
public:
    using TDataClass::TDataClass;

    // Copies the current row of Query (GroupID, GroupName, EntryAllowed).
    void ReadRecord(TGroupInfo& Info);

    // Every group (UserID -1) or the groups of one user, by GroupID.
    bool GetGroups(TGroups& Groups, int UserID);
    // The GroupIDs of the user's memberships, ascending.
    bool GetUserGroupIDs(int UserID, QList<int>& IDs);
    // The group with that GroupID; False without touching Info or LastError
    // when there is none.
    bool GetGroup(int GroupID, TGroupInfo& Info);
    // GetGroups, with the names in Strings at the same positions as the
    // records in Groups; a failure gives no groups.
    void FillList(TGroups& Groups, int UserID, QStringList& Strings);

    bool IsMember(int UserID, int GroupID);
    // True when the user belongs to every group that owns a branch.
    bool HasAllPrivateGroups(int UserID);
    // True, with GroupID set, when the user belongs to exactly one group that
    // allows postings; otherwise False and GroupID unchanged.
    bool GetSingleEntryGroup(int UserID, int& GroupID);
    // The user's groups that allow postings, in the database's order; True
    // when there is at least one.
    bool GetEntryGroups(int UserID, TGroups& Groups);
    // GetEntryGroups, with the names in Strings at the same positions.
    void FillEntryList(TGroups& Groups, int UserID, QStringList& Strings);
    // The group of an entry that a module posts for the user without a
    // choice of group: the first (lowest GroupID) of the user's groups that
    // allow postings, so that the user's journal lists the entry; -1 when
    // there is none.
    int FirstEntryGroup(int UserID);

    // Why a user who belongs to no group that allows postings posts nothing.
    static const QString NoEntryGroupText;

private:
    void openEntryGroups(int UserID);
};
