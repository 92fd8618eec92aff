/*
 * Checks how groups, memberships and posting rights are read, against a small fixed set of rows.
 * SetUp commits the rows and gives TGroup the fixture's connection and transaction, so rows a test
 * changes through exec are seen without a commit. Failures are reported in two ways: the plain
 * readers return false and set LastError, while the membership and posting queries throw FbError.
 * The last test closes the connection to pin down which method does which.
 */
#include "TGroup.h"

#include "AppTest.h"
#include "FbConnection.h"
#include "FbError.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "TestDatabase.h"

#include <QSet>
#include <QVariantMap>

namespace {

using testdb::exec;

// Comparing as sets leaves the order of the rows out of the check.
QSet<int> idsOf(const TGroups& groups)
{
    QSet<int> ids;
    for (const TGroupInfo& g : groups)
        ids.insert(g.GroupID);
    return ids;
}

// Group 1 (the administrators', from the database creation) allows postings.
// 10 and 50 allow postings; 20 (0), 30 (NULL) and 40 (2) do not.
// User 100: 10, 20, 30, 40 (one posting group). User 101: 10, 50 (two).
// User 102: 20, 30, 40 (none). User 103: no membership.
class TGroupTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // Groups and memberships go in out of GroupID order, 50 before 10 and 40 before 10, so the
        // sorted results expected below cannot come from the order of insertion.
        const char* rows[] = {
            "insert into Groups (GroupID, GroupName, EntryAllowed) values (50, 'fifty', 1)",
            "insert into Groups (GroupID, GroupName, EntryAllowed) values (10, 'ten', 1)",
            "insert into Groups (GroupID, GroupName, EntryAllowed) values (20, 'twenty', 0)",
            "insert into Groups (GroupID, GroupName, EntryAllowed) values (30, null, null)",
            "insert into Groups (GroupID, GroupName, EntryAllowed) values (40, 'forty', 2)",
            "insert into Users (UserID, Login, FullName) values (100, 'u100', 'U')",
            "insert into Users (UserID, Login, FullName) values (101, 'u101', 'U')",
            "insert into Users (UserID, Login, FullName) values (102, 'u102', 'U')",
            "insert into Users (UserID, Login, FullName) values (103, 'u103', 'U')",
            "insert into UserGroups (UserID, GroupID) values (100, 40)",
            "insert into UserGroups (UserID, GroupID) values (100, 10)",
            "insert into UserGroups (UserID, GroupID) values (100, 30)",
            "insert into UserGroups (UserID, GroupID) values (100, 20)",
            "insert into UserGroups (UserID, GroupID) values (101, 50)",
            "insert into UserGroups (UserID, GroupID) values (101, 10)",
            "insert into UserGroups (UserID, GroupID) values (102, 20)",
            "insert into UserGroups (UserID, GroupID) values (102, 30)",
            "insert into UserGroups (UserID, GroupID) values (102, 40)",
        };
        for (const char* sql : rows)
            exec(conn, sql);
        // Once committed, the rows outlast a rollback or a closed connection in a test.
        conn->transaction()->commit();
        group = std::make_unique<TGroup>(conn, conn->transaction());
    }

    void TearDown() override
    {
        // TGroup was given conn and its transaction, so it goes before the base class takes them
        // down.
        group.reset();
        DbTest::TearDown();
    }

    std::unique_ptr<TGroup> group;
};

} // namespace

// A user of -1 selects all groups; any other value selects that user's memberships.
TEST_F(TGroupTest, GetGroupsReadsAllOrOneUsersGroupsInGroupIdOrder)
{
    TGroups all;
    ASSERT_TRUE(group->GetGroups(all, -1));
    // The five inserted groups and group 1. ASSERT also guards the indexing in the loop below.
    ASSERT_EQ(all.size(), 6);
    struct Expected { int id; const char* name; bool entry; };
    // A null name means the name is not compared, as group 1 gets its name from the database
    // creation. Group 30 has a NULL name, which is read as an empty text, and a NULL EntryAllowed,
    // which is read as false. Group 40 shows that 2 is not taken as true either.
    const Expected expected[] = {{1, nullptr, true},  {10, "ten", true},     {20, "twenty", false},
                                 {30, "", false},     {40, "forty", false},  {50, "fifty", true}};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(expected[i].id);
        EXPECT_EQ(all[i].GroupID, expected[i].id);
        if (expected[i].name) {
            EXPECT_EQ(all[i].GroupName, QString::fromUtf8(expected[i].name));
        }
        EXPECT_EQ(all[i].EntryAllowed, expected[i].entry);
    }

    TGroups mine;
    ASSERT_TRUE(group->GetGroups(mine, 100));
    ASSERT_EQ(mine.size(), 4);
    EXPECT_EQ(mine[0].GroupID, 10);
    EXPECT_EQ(mine[3].GroupID, 40);

    // Both lists start with foreign content, mine with the four groups of user 100, and must be
    // replaced, not extended. The names follow the groups index by index in GroupID order: "ten"
    // comes before "fifty", which sorting by name would reverse.
    QStringList names{QStringLiteral("stale")};
    group->FillList(mine, 101, names);
    ASSERT_EQ(mine.size(), 2);
    EXPECT_EQ(names, (QStringList{QStringLiteral("ten"), QStringLiteral("fifty")}));
    EXPECT_EQ(mine[1].GroupID, 50);

    QList<int> ids{99};
    ASSERT_TRUE(group->GetUserGroupIDs(100, ids));
    EXPECT_EQ(ids, (QList<int>{10, 20, 30, 40}));
    // A user without memberships is a success with an empty list; the four ids of the call before
    // must be gone.
    ASSERT_TRUE(group->GetUserGroupIDs(103, ids));
    EXPECT_TRUE(ids.isEmpty());
}

// Finding no rows is not a failure: the result is true, and old entries are cleared even though no
// row arrives to replace them.
TEST_F(TGroupTest, EmptyGroupsTableGivesEmptyResultsAndTrue)
{
    exec(conn, "delete from UserGroups");
    exec(conn, "delete from Groups");
    TGroups groups{TGroupInfo{7, QStringLiteral("old"), true}};
    EXPECT_TRUE(group->GetGroups(groups, -1));   // sees the uncommitted deletes
    EXPECT_TRUE(groups.isEmpty());
    QStringList names{QStringLiteral("old")};
    group->FillList(groups, -1, names);
    EXPECT_TRUE(names.isEmpty());
    EXPECT_TRUE(groups.isEmpty());
}

TEST_F(TGroupTest, GetGroupFindsOneRowAndLeavesEverythingAloneWhenThereIsNone)
{
    TGroupInfo info;
    ASSERT_TRUE(group->GetGroup(40, info));
    EXPECT_EQ(info.GroupID, 40);
    EXPECT_EQ(info.GroupName, QStringLiteral("forty"));
    EXPECT_FALSE(info.EntryAllowed);

    // False has two meanings here. With no such row LastError stays as it was, while a failed
    // query fills it, so a caller who wants to tell them apart must clear LastError before the
    // call.
    group->LastError = QStringLiteral("earlier failure");
    TGroupInfo kept{5, QStringLiteral("kept"), true};
    EXPECT_FALSE(group->GetGroup(77, kept));
    EXPECT_EQ(kept.GroupID, 5);
    EXPECT_EQ(kept.GroupName, QStringLiteral("kept"));
    EXPECT_TRUE(kept.EntryAllowed);
    EXPECT_EQ(group->LastError, QStringLiteral("earlier failure"));
}

// GetSingleEntryGroup succeeds only for exactly one posting group. User 100 is in four groups but
// only 10 counts, so the answer is 10; user 101 has two and users 102 and 103 have none, so all
// three get false.
TEST_F(TGroupTest, PostingGroupsCountOnlyEntryAllowedOne)
{
    struct Case { int user; bool single; QSet<int> entry; };
    const Case cases[] = {
        {100, true, {10}},        // 20 (0), 30 (NULL) and 40 (2) do not count
        {101, false, {10, 50}},
        {102, false, {}},
        {103, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        int id = -5;
        EXPECT_EQ(group->GetSingleEntryGroup(c.user, id), c.single);
        // Without a single group the id keeps the -5 set above. The set is read only in the single
        // case, as begin() of an empty set must not be dereferenced.
        EXPECT_EQ(id, c.single ? *c.entry.begin() : -5);

        TGroups groups{TGroupInfo{7, QStringLiteral("old"), false}};
        // The result says whether there is any posting group, not whether the query worked; a
        // failed query throws instead.
        EXPECT_EQ(group->GetEntryGroups(c.user, groups), !c.entry.isEmpty());
        EXPECT_EQ(idsOf(groups), c.entry);
        // as_const keeps the range loop from detaching the shared Qt container.
        for (const TGroupInfo& g : std::as_const(groups))
            EXPECT_TRUE(g.EntryAllowed);

        QStringList names{QStringLiteral("old")};
        group->FillEntryList(groups, c.user, names);
        // The two lists must stay parallel, and ASSERT guards groups[i] in the loop.
        ASSERT_EQ(names.size(), groups.size());
        for (int i = 0; i < names.size(); ++i)
            EXPECT_EQ(names[i], groups[i].GroupName);
    }
}

// HasAllPrivateGroups asks whether the user belongs to every group that a private branch carries.
// With no such branch there is nothing to lack, so even user 103 without memberships gets true.
TEST_F(TGroupTest, MembershipAndPrivateBranchGroups)
{
    EXPECT_TRUE(group->IsMember(100, 30));
    EXPECT_FALSE(group->IsMember(100, 50));
    EXPECT_FALSE(group->IsMember(103, 10));

    // No branch carries a group: every user has all of them.
    exec(conn, "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType, IsPrivate, GroupID) "
               "values (1, 0, 'public branch', 1, '1', 2, 0, null)");
    // This row does carry group 40, but with AccountType 1 and no IsPrivate it must not count:
    // users 101 and 103 are not in 40 and still get true below.
    exec(conn, "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType, IsPrivate, GroupID) "
               "values (2, 0, 'account with a group', 1, '2', 1, null, 40)");
    for (int user : {100, 101, 102, 103})
        EXPECT_TRUE(group->HasAllPrivateGroups(user)) << user;

    exec(conn, "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType, IsPrivate, GroupID) "
               "values (3, 0, 'branch of ten', 1, '3', 2, 1, 10)");
    exec(conn, "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType, IsPrivate, GroupID) "
               "values (4, 0, 'branch of fifty', 1, '4', 2, 1, 50)");
    // Group 10 now stands on two branches and must count once. User 101 is in 10 and 50, so
    // comparing three branches with two memberships would wrongly give false.
    exec(conn, "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType, IsPrivate, GroupID) "
               "values (5, 3, 'second branch of ten', 1, '31', 2, 1, 10)");
    EXPECT_TRUE(group->HasAllPrivateGroups(101));
    EXPECT_FALSE(group->HasAllPrivateGroups(100));   // not in 50
    EXPECT_FALSE(group->HasAllPrivateGroups(103));
}

TEST_F(TGroupTest, FailuresFollowEachMethodsConvention)
{
    group->LastError.clear();
    // Every query from here on fails, as none of the methods may reopen the connection.
    conn->close();

    TGroups groups{TGroupInfo{7, QStringLiteral("old"), true}};
    EXPECT_FALSE(group->GetGroups(groups, -1));
    EXPECT_FALSE(group->LastError.isEmpty());

    group->LastError.clear();
    QList<int> ids;
    EXPECT_FALSE(group->GetUserGroupIDs(100, ids));
    EXPECT_FALSE(group->LastError.isEmpty());

    group->LastError.clear();
    TGroupInfo info;
    EXPECT_FALSE(group->GetGroup(10, info));
    EXPECT_FALSE(group->LastError.isEmpty());

    QStringList names{QStringLiteral("old")};
    // FillList returns no value, so the caller sees a failure only as two empty lists.
    group->FillList(groups, -1, names);   // a failure gives no groups
    EXPECT_TRUE(groups.isEmpty());
    EXPECT_TRUE(names.isEmpty());

    int id = 3;
    // These methods answer a question, and false would pass for a real answer such as "not a
    // member". They throw so that a failed query cannot be mistaken for one.
    EXPECT_THROW(group->IsMember(100, 10), FbError);
    EXPECT_THROW(group->HasAllPrivateGroups(100), FbError);
    EXPECT_THROW(group->GetSingleEntryGroup(100, id), FbError);
    EXPECT_THROW(group->GetEntryGroups(100, groups), FbError);
    EXPECT_THROW(group->FillEntryList(groups, 100, names), FbError);
    // The exception must come before the output id is written.
    EXPECT_EQ(id, 3);
}
