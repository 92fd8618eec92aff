// The pick lists of the forms and the entry-template reader and writer of the
// data module, on a real database.

#include "TdmData.h"

#include "AppTest.h"
#include "FbError.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "PostingOptions.h"

#include <QStringList>

namespace {

using testdb::exec;

// The clerk (500) is in group 10. Accounts: branch 9 "[1]" with 1 "[11]",
// 2 "[12]" and the disabled 4 "[14]"; the private branch 20 "[2]" of group 30
// with 21 "[21]"; a public branch 40 "[4]" with its private sub-branch 41
// "[41]" (group 30) holding 42 "[411]", and 43 "[42]"; the private branch
// 50 "[5]" of the clerk's own group with 51 "[51]".
class LookupListsTest : public AppTest
{
protected:
    // The order matters: the rows go in through conn and are committed before connectData, because
    // the data module reads through a connection of its own and would not see uncommitted rows.
    // The user is set last, and the lists are then filtered for the clerk.
    void SetUp() override
    {
        DbTest::SetUp();
        execAll({
            "insert into Groups (GroupID, GroupName, EntryAllowed) values (10, 'ten', 1)",
            "insert into Groups (GroupID, GroupName, EntryAllowed) values (30, 'thirty', 1)",
            "insert into Users (UserID, Login, FullName, Role) values (500, 'Clerk', 'The clerk', 'clerks')",
            "insert into UserGroups (UserID, GroupID) values (500, 10)",
        });
        using testdb::addAccount;
        // After the id come the parent id, 0 for a top branch, and the type: 2 for a branch, 1 for
        // a postable account.
        addAccount(conn, 9, 0, 2, QStringLiteral("1"), QStringLiteral("Assets"));
        addAccount(conn, 2, 9, 1, QStringLiteral("12"), QStringLiteral("Bank"));
        addAccount(conn, 1, 9, 1, QStringLiteral("11"), QStringLiteral("Cash"));
        // The last 0 is what disables the account; the two before it leave it public and without a
        // group.
        addAccount(conn, 4, 9, 1, QStringLiteral("14"), QStringLiteral("Old"), 0, 0, 0);
        // The closing 1 and 30 make the branch private to group 30. Account 21 below carries no
        // such mark and is hidden only through this parent.
        addAccount(conn, 20, 0, 2, QStringLiteral("2"), QStringLiteral("Secret"), 1, 30);
        addAccount(conn, 21, 20, 1, QStringLiteral("21"), QStringLiteral("Hidden"));
        addAccount(conn, 40, 0, 2, QStringLiteral("4"), QStringLiteral("Public"));
        addAccount(conn, 41, 40, 2, QStringLiteral("41"), QStringLiteral("Private sub"), 1, 30);
        addAccount(conn, 42, 41, 1, QStringLiteral("411"), QStringLiteral("Deep"));
        addAccount(conn, 43, 40, 1, QStringLiteral("42"), QStringLiteral("Open"));
        addAccount(conn, 50, 0, 2, QStringLiteral("5"), QStringLiteral("Team"), 1, 10);
        addAccount(conn, 51, 50, 1, QStringLiteral("51"), QStringLiteral("Team fund"));
        conn->transaction()->commit();

        connectData();
        CurrentPostingOptions().UserID = 500;
    }

    // Fills the list for the current user; an empty idList means all accounts and type -1 both
    // types. List and ids start with a stale entry each, so a fill that appends instead of
    // replacing shows up in the result. The sizes must agree because a caller finds an account's
    // id by its position in the list.
    QStringList accounts(const QString& idList, int type, QList<int>* ids = nullptr)
    {
        QStringList list{QStringLiteral("left over")};
        TAccountIDs got{-5};
        dmData->FillAccountsList(list, got, idList, type);
        EXPECT_EQ(list.size(), got.size());
        if (ids)
            *ids = got;
        return list;
    }
};

TEST_F(LookupListsTest, AccountListShowsWhatTheUserMaySeeByCode)
{
    QList<int> ids;
    EXPECT_EQ(accounts(QString(), -1, &ids),
              (QStringList{QStringLiteral("[1] Assets"), QStringLiteral("[11] Cash"), QStringLiteral("[12] Bank"),
                           QStringLiteral("[4] Public"), QStringLiteral("[42] Open"), QStringLiteral("[5] Team"),
                           QStringLiteral("[51] Team fund")}));
    // The order follows the code as text, not the id or the numeric value: 9 comes first for
    // "[1]", and "[12]" stands before "[4]".
    EXPECT_EQ(ids, (QList<int>{9, 1, 2, 40, 43, 50, 51}));

    struct Case { const char* name; QString idList; int type; QStringList expected; };
    // An id list narrows what the user may see and never widens it: asking for 41 or 20 by id does
    // not reveal them. A list whose ids all drop out gives an empty result, while one without any
    // id, such as a lone comma, counts as no filter.
    const Case cases[] = {
        {"two ids", QStringLiteral("2,1"), -1, {QStringLiteral("[11] Cash"), QStringLiteral("[12] Bank")}},
        {"a trailing comma and blanks", QStringLiteral(" 2 , 1,"), -1, {QStringLiteral("[11] Cash"), QStringLiteral("[12] Bank")}},
        {"postable only", QString(), 1,
         {QStringLiteral("[11] Cash"), QStringLiteral("[12] Bank"), QStringLiteral("[42] Open"), QStringLiteral("[51] Team fund")}},
        {"branches only", QStringLiteral("9,40,41,20"), 2, {QStringLiteral("[1] Assets"), QStringLiteral("[4] Public")}},
        {"disabled and hidden ids give nothing", QStringLiteral("4,21,42,41"), -1, {}},
        {"a lone comma means all", QStringLiteral(","), 2,
         {QStringLiteral("[1] Assets"), QStringLiteral("[4] Public"), QStringLiteral("[5] Team")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(accounts(c.idList, c.type), c.expected);
    }
}

TEST_F(LookupListsTest, AccountListIdsAreNumbersAndLongListsWork)
{
    QStringList list;
    TAccountIDs ids;
    // Each item between commas must be a plain decimal number. Blanks around an item are accepted,
    // as the cases above show, but not inside it, so "1 2" is an error and is not read as 1 or 12.
    for (const QString& bad : {QStringLiteral("1) or (1=1"), QStringLiteral("1;2"), QStringLiteral("0x10"),
                               QStringLiteral("1 2")}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_THROW(dmData->FillAccountsList(list, ids, bad, -1), FbError);
    }

    // Beyond the database's limit of one in-list.
    QStringList many;
    for (int id = 1000; id < 4000; ++id)
        many << QString::number(id);
    // The only two ids that exist stand at the very end, behind 3000 unknown ones, so a list cut
    // at the limit would lose them. They are given as 51, 1 and still come back in the order of
    // their codes.
    many << QStringLiteral("51") << QStringLiteral("1");
    EXPECT_EQ(accounts(many.join(QLatin1Char(',')), -1),
              (QStringList{QStringLiteral("[11] Cash"), QStringLiteral("[51] Team fund")}));
}

TEST_F(LookupListsTest, UserOutsideThePrivateGroupsSeesTheirBranchesOnceAMember)
{
    // The membership is added after the data module has connected, so it must not be remembered
    // from that time. It opens both private places of group 30: branch 20 with "[21]", and
    // sub-branch 41 with "[411]".
    exec(conn, QStringLiteral("insert into UserGroups (UserID, GroupID) values (500, 30)"));
    conn->transaction()->commit();
    dmData->Commit();
    EXPECT_EQ(accounts(QString(), 1),
              (QStringList{QStringLiteral("[11] Cash"), QStringLiteral("[12] Bank"), QStringLiteral("[21] Hidden"),
                           QStringLiteral("[411] Deep"), QStringLiteral("[42] Open"), QStringLiteral("[51] Team fund")}));
}

TEST_F(LookupListsTest, TableListTakesOnlyTheKnownTables)
{
    execAll({
        "insert into ProcGroups (GroupID, GroupName) values (2, 'approvals')",
        "insert into ProcGroups (GroupID, GroupName) values (1, 'sales')",
        "insert into Roles (RoleID, RoleName, Functions) values (7, 'clerks', 'acc')",
    });
    conn->transaction()->commit();
    // Ends the module's own transaction, so that its next read starts a new one and sees the rows
    // just committed through conn.
    dmData->Commit();

    QStringList list{QStringLiteral("left over")};
    TIDs ids{-1};
    dmData->FillTableList(QStringLiteral("ProcGroups"), QStringLiteral("GroupID"), QStringLiteral("GroupName"), list, ids);
    // The rows come by id, not by name or order of insertion: sales has id 1, though it was
    // inserted second and sorts after approvals.
    EXPECT_EQ(list, (QStringList{QStringLiteral("sales"), QStringLiteral("approvals")}));
    EXPECT_EQ(ids, (TIDs{1, 2}));
    // Table and column names match whatever their case. The check only looks for the one role, so
    // Roles may hold other rows.
    dmData->FillTableList(QStringLiteral("roles"), QStringLiteral("ROLEID"), QStringLiteral("RoleName"), list, ids);
    EXPECT_TRUE(list.contains(QStringLiteral("clerks")));
    EXPECT_EQ(ids.at(list.indexOf(QStringLiteral("clerks"))), 7);

    struct Case { const char* table; const char* id; const char* name; };
    // Table, id column and name column are checked as a set: Roles is known, but not with
    // Functions as its name, and the two ProcStates columns are refused when swapped.
    const Case refused[] = {
        {"Users", "UserID", "Login"},
        {"Roles", "RoleID", "Functions"},
        {"ProcStates", "StateName", "StateID"},
        {"Roles", "RoleID", "RoleName from Users --"},
        {"Roles; drop table Roles", "RoleID", "RoleName"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.table);
        list = QStringList{QStringLiteral("kept")};
        EXPECT_THROW(dmData->FillTableList(QString::fromLatin1(c.table), QString::fromLatin1(c.id),
                                           QString::fromLatin1(c.name), list, ids),
                     FbError);
        // The refusal must come before the list is cleared, so a caller keeps what it had.
        EXPECT_EQ(list, QStringList{QStringLiteral("kept")});
    }
}

TEST_F(LookupListsTest, BanksOfTheUsersGroupsAndWithoutGroup)
{
    execAll({
        "insert into Banks (BankID, BankName, GroupID) values (3, 'Ours', 10)",
        "insert into Banks (BankID, BankName, GroupID) values (1, 'Anyone''s', null)",
        "insert into Banks (BankID, BankName, GroupID) values (2, 'Theirs', 30)",
    });
    conn->transaction()->commit();
    dmData->Commit();
    QStringList list;
    TIDs ids;
    dmData->FillBanksList(list, ids);
    // In SQL a null GroupID equals no group, so a bank without one needs a condition of its own
    // beside the user's groups. Bank 2 belongs to group 30, which the clerk is not in.
    EXPECT_EQ(list, (QStringList{QStringLiteral("Anyone's"), QStringLiteral("Ours")}));
    EXPECT_EQ(ids, (TIDs{1, 3}));

    // A database whose Banks table has no GroupID column lists every bank.
    dmData->IBConnection1->close();
    // The module's connection is closed around this change so that it does not hold the table, and
    // meets the new structure when it opens again. With no group left to compare, bank 2 is listed
    // too.
    exec(conn, QStringLiteral("alter table Banks drop GroupID"));
    conn->transaction()->commit();
    dmData->IBConnection1->open();
    dmData->FillBanksList(list, ids);
    EXPECT_EQ(ids, (TIDs{1, 2, 3}));
}

TEST_F(LookupListsTest, ClientLookupsGiveMinusOneOrEmptyForNothing)
{
    execAll({
        "insert into ClientGroups (GroupID, GroupName, BranchAccountID) values (1, 'Retail', 9)",
        "insert into ClientGroups (GroupID, GroupName, BranchAccountID) values (2, 'Loose', null)",
        "insert into Clients (ClientID, ClientName, AccountID) values (1, 'Ali', 2)",
        "insert into Clients (ClientID, ClientName, AccountID) values (2, null, null)",
    });
    conn->transaction()->commit();
    dmData->Commit();
    EXPECT_EQ(dmData->GetClientGroupBranchID(1), 9);
    // A group with a null branch and a group that does not exist give the same -1, so a caller
    // cannot tell them apart. The same holds for the account of a client, and for a client's name
    // with an empty string.
    EXPECT_EQ(dmData->GetClientGroupBranchID(2), -1);
    EXPECT_EQ(dmData->GetClientGroupBranchID(99), -1);
    EXPECT_EQ(dmData->GetClientAccountID(1), 2);
    EXPECT_EQ(dmData->GetClientAccountID(2), -1);
    EXPECT_EQ(dmData->GetClientAccountID(99), -1);
    EXPECT_EQ(dmData->GetClientName(1), QStringLiteral("Ali"));
    EXPECT_EQ(dmData->GetClientName(2), QString());
    EXPECT_EQ(dmData->GetClientName(99), QString());
}

TEST_F(LookupListsTest, EntryTemplatesAreWrittenAndReadBack)
{
    // Mind the order of the accounts: AddEntryForm takes debit before credit, here 1 and 9, while
    // GetEntryForm returns credit before debit. Different accounts are used so that a swap shows.
    ASSERT_TRUE(dmData->AddEntryForm(QStringLiteral("قالب الإيجار"), 1, 9, 10, 3, QStringLiteral("إيجار الشهر")));
    dmData->Commit();
    // AddEntryForm reports only success, so the new id is looked up as the highest one, after the
    // module's commit has made the row visible to conn.
    const int formID = testdb::scalar(conn, QStringLiteral("select max(FormID) from EntryForms")).toInt();
    conn->transaction()->commit();

    QString title, detail;
    int credit = 0, debit = 0, type = 0;
    ASSERT_TRUE(dmData->GetEntryForm(formID, title, detail, credit, debit, type));
    EXPECT_EQ(title, QStringLiteral("قالب الإيجار"));
    EXPECT_EQ(detail, QStringLiteral("إيجار الشهر"));
    EXPECT_EQ(credit, 9);
    EXPECT_EQ(debit, 1);
    EXPECT_EQ(type, 3);

    // No such template: False, the values untouched.
    title = QStringLiteral("kept");
    EXPECT_FALSE(dmData->GetEntryForm(formID + 100, title, detail, credit, debit, type));
    EXPECT_EQ(title, QStringLiteral("kept"));

    // NULL numbers read as 0.
    exec(conn, QStringLiteral("insert into EntryForms (FormID, Title) values (900, 'bare')"));
    conn->transaction()->commit();
    dmData->Commit();
    ASSERT_TRUE(dmData->GetEntryForm(900, title, detail, credit, debit, type));
    // The variables still hold 9, 1 and 3 from the first read, so the zeros prove that nulls are
    // written out and not skipped.
    EXPECT_EQ(credit, 0);
    EXPECT_EQ(debit, 0);
    EXPECT_EQ(type, 0);

    struct Case { const char* name; QString title; int debit, credit, type; QString detail; };
    // Each case breaks a single rule and keeps the other values valid, so a wrongly accepted one
    // points to its rule. Types 0 and 4 lie outside the range, while 3 was accepted above.
    const Case refused[] = {
        {"type 0", QStringLiteral("t"), 1, 2, 0, QString()},
        {"type 4", QStringLiteral("t"), 1, 2, 4, QString()},
        {"unknown debit", QStringLiteral("t"), 99, 2, 1, QString()},
        {"unknown credit", QStringLiteral("t"), 1, -1, 1, QString()},
        {"title of 36 characters", QString(36, QLatin1Char('t')), 1, 2, 1, QString()},
        {"details of 51 characters", QStringLiteral("t"), 1, 2, 1, QString(51, QChar(0x0628))},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, or the message of the case before would satisfy the check below.
        dmData->LastError.clear();
        EXPECT_FALSE(dmData->AddEntryForm(c.title, c.debit, c.credit, 10, c.type, c.detail));
        EXPECT_FALSE(dmData->LastError.isEmpty());
    }
    dmData->Commit();
    // The two rows are the rent template and the bare row 900. Committing first brings to light
    // any row that a refused call had written all the same.
    EXPECT_EQ(testdb::scalar(conn, QStringLiteral("select count(*) from EntryForms")).toInt(), 2);
}

} // namespace
