/*
 * Answers which groups exist, which ones a user belongs to and which of those accept entries,
 * using only select statements. All methods share the one Query, so a result must be read and
 * closed before another method runs. Failures take two routes: GetGroups, GetUserGroupIDs and
 * GetGroup catch them and return false with the text in LastError, while the membership and entry
 * methods let the exception reach the caller.
 */
#include "TGroup.h"

#include "FbQuery.h"
#include "StoreQuery.h"

#include <exception>

namespace {

QString errorText(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

} // namespace

// Works on the current row of Query, so the statement must have selected all three columns. Only a
// stored 1 allows entry; null, 0 or any other number reads as false.
void TGroup::ReadRecord(TGroupInfo& Info)
{
    Info.GroupID = Query->field(QStringLiteral("GroupID")).asInteger();
    Info.GroupName = Query->field(QStringLiteral("GroupName")).asString();
    const FbField allowed = Query->field(QStringLiteral("EntryAllowed"));
    Info.EntryAllowed = !allowed.isNull() && allowed.asInteger() == 1;
}

bool TGroup::GetGroups(TGroups& Groups, int UserID)
{
    try {
        Query->close();
        // A UserID of -1 stands for no filter and lists every group, including those without
        // members. Any other value goes through UserGroups, so an unknown user gets an empty list
        // and true.
        if (UserID == -1) {
            Query->setSql(QStringLiteral(
                "select g.GroupID, g.GroupName, g.EntryAllowed from Groups g order by g.GroupID"));
        } else {
            Query->setSql(QStringLiteral(
                "select g.GroupID, g.GroupName, g.EntryAllowed from Groups g "
                "inner join UserGroups ug on ug.GroupID = g.GroupID "
                "where ug.UserID = :UserID order by g.GroupID"));
            Query->setParam(QStringLiteral("UserID"), UserID);
        }
        Query->open();
        // Rows are gathered in a local list and handed over at the end, so a failure halfway
        // leaves the caller's Groups as it was.
        TGroups list;
        list.reserve(Query->recordCount());
        for (Query->first(); !Query->eof(); Query->next()) {
            TGroupInfo info;
            ReadRecord(info);
            list.append(info);
        }
        Query->close();
        Groups = list;
        return true;
    } catch (const std::exception& e) {
        LastError = errorText(e);
        return false;
    }
}

bool TGroup::GetUserGroupIDs(int UserID, QList<int>& IDs)
{
    try {
        Query->close();
        Query->setSql(QStringLiteral(
            "select GroupID from UserGroups where UserID = :UserID order by GroupID"));
        Query->setParam(QStringLiteral("UserID"), UserID);
        Query->open();
        QList<int> list;
        list.reserve(Query->recordCount());
        for (Query->first(); !Query->eof(); Query->next())
            list.append(Query->field(0).asInteger());
        Query->close();
        // Replaced only after the last row has been read. A user without groups gets an empty
        // list, and the result is still true.
        IDs = list;
        return true;
    } catch (const std::exception& e) {
        LastError = errorText(e);
        return false;
    }
}

bool TGroup::GetGroup(int GroupID, TGroupInfo& Info)
{
    try {
        Query->close();
        Query->setSql(QStringLiteral(
            "select GroupID, GroupName, EntryAllowed from Groups where GroupID = :GroupID"));
        Query->setParam(QStringLiteral("GroupID"), GroupID);
        // ReadRecord is passed as the row reader, so Info follows the same rule for EntryAllowed
        // as the lists of GetGroups.
        return StoreQuery::OpenFirst(*Query, [&] { ReadRecord(Info); });
    } catch (const std::exception& e) {
        LastError = errorText(e);
        return false;
    }
}

void TGroup::FillList(TGroups& Groups, int UserID, QStringList& Strings)
{
    // GetGroups keeps the old contents on failure, so they are dropped here; otherwise the names
    // of an earlier call would show up again. The caller sees an empty list, with the reason in
    // LastError.
    if (!GetGroups(Groups, UserID))
        Groups.clear();
    Strings.clear();
    // Strings and Groups keep the same order and length, so an index in one is valid in the other.
    // as_const keeps the loop from detaching the implicitly shared Qt list.
    for (const TGroupInfo& g : std::as_const(Groups))
        Strings.append(g.GroupName);
}

bool TGroup::IsMember(int UserID, int GroupID)
{
    Query->close();
    Query->setSql(QStringLiteral(
        "select 1 from UserGroups where UserID = :UserID and GroupID = :GroupID"));
    Query->setParam(QStringLiteral("UserID"), UserID);
    Query->setParam(QStringLiteral("GroupID"), GroupID);
    Query->open();
    // The selected constant has no meaning; the existence of a row is the answer.
    const bool member = !Query->isEmpty();
    Query->close();
    return member;
}

bool TGroup::HasAllPrivateGroups(int UserID)
{
    Query->close();
    // Looks for counterexamples: groups of type 2 accounts that the user is not in. With such
    // accounts in groups 3 and 5 and a user in 3 only, the row 5 comes back and the answer is
    // false. Accounts without a group are left out, and if no group remains the answer is true for
    // any user.
    Query->setSql(QStringLiteral(
        "select distinct a.GroupID from Accounts a "
        "where a.AccountType = 2 and a.GroupID is not null "
        "and a.GroupID not in (select ug.GroupID from UserGroups ug where ug.UserID = :UserID)"));
    Query->setParam(QStringLiteral("UserID"), UserID);
    Query->open();
    const bool all = Query->isEmpty();
    Query->close();
    return all;
}

// Leaves Query open on the result, so the caller must read it and close it. The statement has no
// order by, so callers must not rely on the order of the rows.
void TGroup::openEntryGroups(int UserID)
{
    Query->close();
    Query->setSql(QStringLiteral(
        "select g.GroupID, g.GroupName from UserGroups ug "
        "inner join Groups g on g.GroupID = ug.GroupID "
        "where ug.UserID = :UserID and g.EntryAllowed = 1"));
    Query->setParam(QStringLiteral("UserID"), UserID);
    Query->open();
}

bool TGroup::GetSingleEntryGroup(int UserID, int& GroupID)
{
    openEntryGroups(UserID);
    const bool single = Query->recordCount() == 1;
    // GroupID is written only for exactly one match; with none or several it keeps the caller's
    // value.
    if (single) {
        Query->first();
        GroupID = Query->field(QStringLiteral("GroupID")).asInteger();
    }
    Query->close();
    return single;
}

bool TGroup::GetEntryGroups(int UserID, TGroups& Groups)
{
    openEntryGroups(UserID);
    Groups.clear();
    Groups.reserve(Query->recordCount());
    for (Query->first(); !Query->eof(); Query->next()) {
        TGroupInfo info;
        // The fields are filled by hand because this statement does not select EntryAllowed, which
        // ReadRecord needs; its where clause already guarantees the value 1.
        info.GroupID = Query->field(QStringLiteral("GroupID")).asInteger();
        info.GroupName = Query->field(QStringLiteral("GroupName")).asString();
        info.EntryAllowed = true;
        Groups.append(info);
    }
    Query->close();
    // False means that the user has no entry group, not that the query failed.
    return !Groups.isEmpty();
}

const QString TGroup::NoEntryGroupText =
    QStringLiteral("ليس لديك اشتراك في مجموعة لذلك يا يُمكن إدراج أي معاملة");

int TGroup::FirstEntryGroup(int UserID)
{
    Query->close();
    Query->setSql(QStringLiteral(
        "select min(ug.GroupID) from UserGroups ug inner join Groups g on g.GroupID = ug.GroupID "
        "where ug.UserID = :UserID and g.EntryAllowed = 1"));
    Query->setParam(QStringLiteral("UserID"), UserID);
    Query->open();
    // An aggregate without group by returns one row even when nothing matches, with null as the
    // minimum. Groups 4 and 7 give 4; no entry group gives -1.
    const int groupID = Query->field(0).isNull() ? -1 : Query->field(0).asInteger();
    Query->close();
    return groupID;
}

void TGroup::FillEntryList(TGroups& Groups, int UserID, QStringList& Strings)
{
    // The result can be ignored because no entry groups simply yields two empty lists. A failed
    // query raises before Strings is touched.
    GetEntryGroups(UserID, Groups);
    Strings.clear();
    for (const TGroupInfo& g : std::as_const(Groups))
        Strings.append(g.GroupName);
}
