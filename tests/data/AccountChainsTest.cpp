// The chains the database keeps for deciding in each statement who may see
// an account (AccountChains): after every kind of change of the chart, made
// through the data module's routines or by plain statements as the schema
// allows, the kept chains are those the chart gives, and the statements'
// own test lets each user see exactly what the walk up the chain lets them
// see; two users changing the chart at once never let anybody see more than
// the rule allows; the schema repair finds and mends chains that differ.
// On both engines.

#include "SchemaUpgrade.h"

#include "AppTest.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "TAccount.h"
#include "TdmData.h"
#include "TestDatabase.h"

#include <QSet>

#include <functional>
#include <memory>

namespace {

using testdb::addAccount;
using testdb::exec;
using Mode = TestDatabase::Mode;

constexpr int Member20 = 100;    // in group 20
constexpr int Member30 = 101;    // in group 30
constexpr int Outsider = 102;    // in no group
constexpr int Users[] = {Member20, Member30, Outsider};

class AccountChainsTest : public AppTest, public ::testing::WithParamInterface<Mode>
{
protected:
    void SetUp() override
    {
        ZELKAF_SKIP_WITHOUT_SERVER(GetParam());
        openDatabase(GetParam());
        usePrivatePaths();
        for (const char* sql : {"insert into Groups (GroupID, GroupName) values (20, 'twenty')",
                                "insert into Groups (GroupID, GroupName) values (30, 'thirty')",
                                "insert into Users (UserID, Login, FullName) values (100, 'm20', 'x')",
                                "insert into Users (UserID, Login, FullName) values (101, 'm30', 'x')",
                                "insert into Users (UserID, Login, FullName) values (102, 'out', 'x')",
                                "insert into UserGroups (UserID, GroupID) values (100, 20)",
                                "insert into UserGroups (UserID, GroupID) values (101, 30)"})
            exec(conn, QString::fromLatin1(sql));
        conn->transaction()->commit();
        connectData();
        dmData->onShowError = [](const QString&, const QString& title, const QString& detail, bool) {
            ADD_FAILURE() << title.toStdString() << ": " << detail.toStdString();
        };
    }

    // The accounts the statements' own test lets the user see, in the
    // transaction of Query.
    static QSet<int> listed(FbQuery& Query, int User)
    {
        Query.close();
        Query.clearParams();
        Query.setSql(TAccount::VisibleAccountsSql());
        Query.setParam(QStringLiteral("UserID"), User);
        Query.open();
        QSet<int> ids;
        for (Query.first(); !Query.eof(); Query.next())
            ids.insert(Query.field(QStringLiteral("AccountID")).asInteger());
        Query.close();
        return ids;
    }

    // The kept chains are the chart's, and for every user the statements
    // see what the walk up each chain sees; in dmData's transaction.
    void expectKeptAsTheChartGives(const char* Step)
    {
        SCOPED_TRACE(Step);
        FbQuery q(dmData->IBConnection1, dmData->SQLTransaction1);
        EXPECT_EQ(AccountChainsDiffering(&q), QList<int>());
        TAccount walk(dmData->IBConnection1, dmData->SQLTransaction1);
        q.setSql(QStringLiteral("select AccountID from Accounts"));
        q.open();
        QList<int> all;
        for (q.first(); !q.eof(); q.next())
            all.append(q.field(0).asInteger());
        q.close();
        for (int user : Users) {
            QSet<int> walked;
            for (int id : all)
                if (walk.IsVisibleToUser(id, user))
                    walked.insert(id);
            EXPECT_EQ(listed(q, user), walked) << "user " << user;
        }
    }

    // Whether the user may see the account, by the statements' test, on a
    // connection of its own that sees what is committed.
    bool seenBy(int User, int AccountID)
    {
        auto c = db->connect();
        FbQuery q(c.get());
        return listed(q, User).contains(AccountID);
    }
};

TEST_P(AccountChainsTest, KeptChainsFollowEveryChangeOfTheChart)
{
    // The chart as the account dialog makes it: a private top branch of
    // group 20 with a public sub-branch and an account, a public top branch
    // with an account.
    struct Step
    {
        const char* what;
        std::function<void()> change;
    };
    int p = -1, s = -1, a = -1, q = -1, b = -1;
    const Step steps[] = {
        {"new accounts through the data module",
         [&] {
             ASSERT_TRUE(dmData->AddAccount(2, QStringLiteral("1"), QStringLiteral("Private"), QString(), 0, 0, true, 20, p));
             ASSERT_TRUE(dmData->AddAccount(2, QStringLiteral("11"), QStringLiteral("Sub"), QString(), p, 0, false, 0, s));
             ASSERT_TRUE(dmData->AddAccount(1, QStringLiteral("111"), QStringLiteral("Acc"), QString(), s, 0, false, 0, a));
             ASSERT_TRUE(dmData->AddAccount(2, QStringLiteral("2"), QStringLiteral("Public"), QString(), 0, 0, false, 0, q));
             ASSERT_TRUE(dmData->AddAccount(1, QStringLiteral("21"), QStringLiteral("B"), QString(), q, 0, false, 0, b));
         }},
        {"a plain bulk insert whose accounts come before their branches",
         [&] {
             dmData->IBConnection1->executeImmediate(QStringLiteral(
                 "execute block as declare i integer = 0; begin "
                 "while (i < 40) do begin "
                 "insert into Accounts (AccountID, ParentAccountID, AccountType, Code, AccountName) "
                 "values (900 + :i, 880 + mod(:i, 2), 1, 'L' || :i, 'leaf'); i = i + 1; end "
                 "insert into Accounts (AccountID, ParentAccountID, AccountType, Code, AccountName, IsPrivate, GroupID) "
                 "values (880, 0, 2, 'T0', 'late private', 1, 30); "
                 "insert into Accounts (AccountID, ParentAccountID, AccountType, Code, AccountName) "
                 "values (881, 880, 2, 'T1', 'late sub'); end"));
         }},
        {"a branch moved under another top branch", [&] { ASSERT_TRUE(dmData->SetAccountParent(s, q)); }},
        {"a top branch made private to a group", [&] {
             ASSERT_TRUE(dmData->ModifyAccount(q, 0, QStringLiteral("2"), QStringLiteral("Public"), QString(), 0, true, 30));
         }},
        {"a private sub-branch of another group under it", [&] {
             ASSERT_TRUE(dmData->ModifyAccount(s, q, QStringLiteral("11"), QStringLiteral("Sub"), QString(), 0, true, 20));
         }},
        {"an account moved through the account dialog's change", [&] {
             ASSERT_TRUE(dmData->ModifyAccount(a, p, QStringLiteral("111"), QStringLiteral("Acc"), QString(), 0, false, 0));
         }},
        {"two branches made each other's parent",
         [&] {
             exec(dmData->IBConnection1, QStringLiteral("update Accounts set ParentAccountID = 881 where AccountID = 880"));
         }},
        {"the loop opened again", [&] {
             exec(dmData->IBConnection1, QStringLiteral("update Accounts set ParentAccountID = 0 where AccountID = 880"));
         }},
        {"a branch deleted with its accounts left behind",
         [&] { exec(dmData->IBConnection1, QStringLiteral("delete from Accounts where AccountID = 881")); }},
        {"the missing branch inserted again",
         [&] {
             addAccount(dmData->IBConnection1, 881, 880, 2, QStringLiteral("T1"), QStringLiteral("back"));
         }},
        {"an account deleted through the data module", [&] { ASSERT_TRUE(dmData->DeleteAccount(b)); }},
        {"a branch given another number",
         [&] { exec(dmData->IBConnection1, QStringLiteral("update Accounts set AccountID = 882 where AccountID = 881")); }},
        {"the accounts of the old number moved to the new one",
         [&] {
             exec(dmData->IBConnection1,
                  QStringLiteral("update Accounts set ParentAccountID = 882 where ParentAccountID = 881"));
         }},
    };
    for (const Step& step : steps) {
        step.change();
        expectKeptAsTheChartGives(step.what);
        dmData->Commit();
    }
    // Where it ended: the moved account is private to group 20 again, the
    // sub-branch needs both groups, the late branch's accounts group 30.
    EXPECT_TRUE(seenBy(Member20, a));
    EXPECT_FALSE(seenBy(Member30, a));
    EXPECT_FALSE(seenBy(Member20, s));
    EXPECT_FALSE(seenBy(Member30, s));
    EXPECT_TRUE(seenBy(Member30, 905));
    EXPECT_FALSE(seenBy(Outsider, 905));
}

TEST_P(AccountChainsTest, TheDepthBoundHoldsForBranchesAndAccountsAndATypeChangeIsFollowed)
{
    // B0 (top) <- B1 <- ... <- B51, an account under B50 and one under B51.
    dmData->IBConnection1->executeImmediate(QStringLiteral(
        "execute block as declare i integer = 0; begin "
        "while (i <= 51) do begin "
        "insert into Accounts (AccountID, ParentAccountID, AccountType, Code, AccountName) "
        "values (1000 + :i, iif(:i = 0, 0, 999 + :i), 2, 'B' || :i, 'level'); i = i + 1; end "
        "insert into Accounts (AccountID, ParentAccountID, AccountType, Code, AccountName) values (2000, 1050, 1, 'L50', 'x'); "
        "insert into Accounts (AccountID, ParentAccountID, AccountType, Code, AccountName) values (2001, 1051, 1, 'L51', 'x'); "
        "end"));
    expectKeptAsTheChartGives("built");
    dmData->Commit();
    EXPECT_TRUE(seenBy(Outsider, 1050));
    EXPECT_FALSE(seenBy(Outsider, 1051));
    EXPECT_TRUE(seenBy(Outsider, 2000));
    EXPECT_FALSE(seenBy(Outsider, 2001));
    // B51 becomes a postable account: 51 steps are allowed from one.
    exec(dmData->IBConnection1, QStringLiteral("update Accounts set AccountType = 1 where AccountID = 1051"));
    expectKeptAsTheChartGives("B51 postable");
    dmData->Commit();
    EXPECT_TRUE(seenBy(Outsider, 1051));
    // The top branch moves under another: everything a step deeper.
    addAccount(dmData->IBConnection1, 999, 0, 2, QStringLiteral("B-1"), QStringLiteral("above"));
    exec(dmData->IBConnection1, QStringLiteral("update Accounts set ParentAccountID = 999 where AccountID = 1000"));
    expectKeptAsTheChartGives("a level added on top");
    dmData->Commit();
    EXPECT_FALSE(seenBy(Outsider, 1051));
    EXPECT_FALSE(seenBy(Outsider, 2000));
    EXPECT_TRUE(seenBy(Outsider, 1049));
}

TEST_P(AccountChainsTest, TwoUsersChangingTheChartAtOnceLetNobodySeeMoreThanTheRuleAllows)
{
    // A private top branch of group 20, a public top branch with a public
    // sub-branch.
    for (const char* sql :
         {"insert into Accounts (AccountID, ParentAccountID, AccountType, Code, AccountName, IsPrivate, GroupID) "
          "values (1, 0, 2, '1', 'Private', 1, 20)",
          "insert into Accounts (AccountID, ParentAccountID, AccountType, Code, AccountName) values (2, 0, 2, '2', 'Public')",
          "insert into Accounts (AccountID, ParentAccountID, AccountType, Code, AccountName) values (3, 2, 2, '21', 'Sub')"})
        exec(conn, QString::fromLatin1(sql));
    conn->transaction()->commit();
    dmData->Commit();   // the first user's work begins after that
    auto other = db->connect();   // the second user's connection

    struct Case
    {
        const char* what;
        const char* change;   // the first user's, committed after the second user's account
        bool memberSees;      // before the repair
        bool memberSeesAfterRepair;
    };
    const Case cases[] = {
        // The chain of the new account was kept above the moved branch's old
        // place: it no longer matches the chart, and nobody sees the account
        // until the repair keeps it again.
        {"a move", "update Accounts set ParentAccountID = 1 where AccountID = 3", false, true},
        // Privacy is read as it is now: the new account follows it at once.
        {"a change of privacy", "update Accounts set IsPrivate = 1, GroupID = 20 where AccountID = 2", true, true},
    };
    int id = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++id;
        exec(dmData->IBConnection1, QString::fromLatin1(c.change));   // pending
        // The second user, whose snapshot began before that commit, adds an
        // account under the sub-branch and commits.
        exec(other.get(), QStringLiteral("insert into Accounts (AccountID, ParentAccountID, AccountType, Code, AccountName) "
                                         "values (:ID, 3, 1, :Code, 'new')"),
             {{QStringLiteral("ID"), id}, {QStringLiteral("Code"), QStringLiteral("N%1").arg(id)}});
        dmData->Commit();
        other->transaction()->commit();
        EXPECT_FALSE(seenBy(Outsider, id));
        EXPECT_FALSE(seenBy(Member30, id));
        EXPECT_EQ(seenBy(Member20, id), c.memberSees);

        EXPECT_EQ(RepairAccountChains(), c.memberSees ? 0 : 1);
        EXPECT_FALSE(seenBy(Outsider, id));
        EXPECT_EQ(seenBy(Member20, id), c.memberSeesAfterRepair);
        EXPECT_EQ(RepairAccountChains(), 0);
        // Back as it was for the next case.
        exec(conn, QStringLiteral("update Accounts set ParentAccountID = 2 where AccountID = 3"));
        exec(conn, QStringLiteral("update Accounts set IsPrivate = null, GroupID = null where AccountID = 2"));
        conn->transaction()->commit();
        dmData->Commit();
    }

    // Two users adding accounts under one branch at once keep nothing in
    // common: neither waits for the other nor is refused.
    exec(dmData->IBConnection1, QStringLiteral("insert into Accounts (AccountID, ParentAccountID, AccountType, Code, "
                                               "AccountName) values (50, 3, 1, 'A1', 'first')"));
    exec(other.get(), QStringLiteral("insert into Accounts (AccountID, ParentAccountID, AccountType, Code, AccountName) "
                                     "values (51, 3, 1, 'A2', 'second')"));
    dmData->Commit();
    other->transaction()->commit();
    for (int id : {50, 51}) {
        EXPECT_TRUE(seenBy(Outsider, id));
        EXPECT_TRUE(seenBy(Member20, id));
    }
    EXPECT_EQ(RepairAccountChains(), 0);
}

TEST_P(AccountChainsTest, TheRepairFindsChainsThatDifferAndKeepsThemAgain)
{
    addAccount(conn, 1, 0, 2, QStringLiteral("1"), QStringLiteral("Private"), 1, 20);
    addAccount(conn, 2, 1, 1, QStringLiteral("11"), QStringLiteral("Acc"));
    addAccount(conn, 3, 0, 2, QStringLiteral("2"), QStringLiteral("Public"));
    addAccount(conn, 4, 3, 1, QStringLiteral("21"), QStringLiteral("Acc"));
    conn->transaction()->commit();
    EXPECT_EQ(RepairAccountChains(), 0);
    dmData->Commit();

    // Chains lost, one left over of an account that is gone, and one kept
    // wrong while the trigger was off.
    exec(conn, QStringLiteral("delete from AccountChains where AccountID = 4"));
    exec(conn, QStringLiteral("insert into AccountChains (AccountID, AncestorID, AncestorParent) values (77, 77, 0)"));
    conn->transaction()->commit();
    exec(conn, QStringLiteral("alter trigger ACCOUNTS_CHAINS inactive"));
    conn->transaction()->commit();
    exec(conn, QStringLiteral("update Accounts set ParentAccountID = 1 where AccountID = 4"));
    conn->transaction()->commit();
    exec(conn, QStringLiteral("alter trigger ACCOUNTS_CHAINS active"));
    conn->transaction()->commit();
    // Fails closed meanwhile: nobody sees the account whose chain is gone.
    EXPECT_FALSE(seenBy(Member20, 4));
    EXPECT_FALSE(seenBy(Outsider, 4));

    dmData->Commit();
    FbQuery q(dmData->IBConnection1, dmData->SQLTransaction1);
    EXPECT_EQ(AccountChainsDiffering(&q), (QList<int>{4, 77}));
    EXPECT_EQ(RepairAccountChains(), 2);
    EXPECT_EQ(RepairAccountChains(), 0);
    EXPECT_TRUE(seenBy(Member20, 4));
    EXPECT_FALSE(seenBy(Outsider, 4));
    expectKeptAsTheChartGives("repaired");
}

INSTANTIATE_TEST_SUITE_P(Engines, AccountChainsTest, ::testing::Values(Mode::Embedded, Mode::Server),
                         [](const auto& info) {
                             return info.param == Mode::Server ? std::string("Server") : std::string("Embedded");
                         });

} // namespace
