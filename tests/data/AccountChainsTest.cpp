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
#include "FbError.h"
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
using testdb::scalar;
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

TEST_P(AccountChainsTest, APrivacyChangeByAnotherUserIsFollowedAtOnce)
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

    // Privacy is read as it is now: an account the second user adds while
    // the first makes its branch private follows that at once.
    exec(dmData->IBConnection1, QStringLiteral("update Accounts set IsPrivate = 1, GroupID = 20 where AccountID = 2"));
    exec(other.get(), QStringLiteral("insert into Accounts (AccountID, ParentAccountID, AccountType, Code, AccountName) "
                                     "values (11, 3, 1, 'N11', 'new')"));
    dmData->Commit();
    other->transaction()->commit();
    EXPECT_FALSE(seenBy(Outsider, 11));
    EXPECT_FALSE(seenBy(Member30, 11));
    EXPECT_TRUE(seenBy(Member20, 11));
    EXPECT_EQ(RepairAccountChains(), 0);
}

TEST_P(AccountChainsTest, AChainThatIsNotWholeHidesItsAccountFromEveryoneUntilTheRepair)
{
    // A private top branch of group 20 with a sub-branch and an account, a
    // public top branch with an account, as the account dialog makes them.
    int p = -1, s = -1, a = -1, q = -1, b = -1;
    ASSERT_TRUE(dmData->AddAccount(2, QStringLiteral("1"), QStringLiteral("Private"), QString(), 0, 0, true, 20, p));
    ASSERT_TRUE(dmData->AddAccount(2, QStringLiteral("11"), QStringLiteral("Sub"), QString(), p, 0, false, 0, s));
    ASSERT_TRUE(dmData->AddAccount(1, QStringLiteral("111"), QStringLiteral("Acc"), QString(), s, 0, false, 0, a));
    ASSERT_TRUE(dmData->AddAccount(2, QStringLiteral("2"), QStringLiteral("Public"), QString(), 0, 0, false, 0, q));
    ASSERT_TRUE(dmData->AddAccount(1, QStringLiteral("21"), QStringLiteral("B"), QString(), q, 0, false, 0, b));
    dmData->Commit();
    ASSERT_TRUE(seenBy(Member20, a));
    ASSERT_TRUE(seenBy(Outsider, b));

    // One row of a chain lost, at each level, or one row that names another
    // parent than the chart gives: the account is hidden from the member and
    // the outsider alike; the repair finds it, and afterwards each sees
    // again what the rule lets them see.
    struct Case
    {
        const char* what;
        int account;   // whose chain loses a row
        QString change;
    };
    const auto removed = [](int Account, int Ancestor) {
        return QStringLiteral("delete from AccountChains where AccountID = %1 and AncestorID = %2").arg(Account).arg(Ancestor);
    };
    const Case cases[] = {
        {"the account's own row", a, removed(a, a)},
        {"the row of its branch", a, removed(a, s)},
        {"the row of the private top branch", a, removed(a, p)},
        {"the private top branch's own row, and with it every copy below", a, removed(p, p)},
        {"the row of the public top branch", b, removed(b, q)},
        {"the public account's own row", b, removed(b, b)},
        {"a row naming another parent",
         a, QStringLiteral("update AccountChains set AncestorParent = %1 where AccountID = %2 and AncestorID = %2")
                .arg(q).arg(a)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        exec(dmData->IBConnection1, c.change);
        dmData->Commit();
        for (int user : Users)
            EXPECT_FALSE(seenBy(user, c.account)) << "user " << user;
        EXPECT_GE(RepairAccountChains(), 1);
        EXPECT_TRUE(seenBy(Member20, a));
        EXPECT_FALSE(seenBy(Outsider, a));
        EXPECT_FALSE(seenBy(Member30, a));
        EXPECT_TRUE(seenBy(Outsider, b));
    }
}

// The parent an account's own row of its chain names is also kept on the
// account (ChainParent), which a posting reads instead of the chain: written
// from outside, it clears the chains' mark like a row of the chains, the
// comparison finds it and the repair puts it back.
TEST_P(AccountChainsTest, AnAccountsCopyOfItsChainsParentWrittenFromOutsideIsFoundAndPutBack)
{
    int q = -1, b = -1;
    ASSERT_TRUE(dmData->AddAccount(2, QStringLiteral("2"), QStringLiteral("Public"), QString(), 0, 0, false, 0, q));
    ASSERT_TRUE(dmData->AddAccount(1, QStringLiteral("21"), QStringLiteral("B"), QString(), q, 0, false, 0, b));
    dmData->Commit();
    // An account whose branch is gone has no chain.
    exec(dmData->IBConnection1, QStringLiteral("insert into Accounts (AccountID, ParentAccountID, AccountName, Code, "
                                               "AccountType) values (950, 949, 'Orphan', '950', 1)"));
    dmData->Commit();
    const auto chainParent = [this](int Account) {
        auto c = db->connect();
        return scalar(c.get(), QStringLiteral("select coalesce(ChainParent, -1) from Accounts where AccountID = %1")
                                   .arg(Account))
            .toInt();
    };
    ASSERT_EQ(chainParent(b), q);
    ASSERT_EQ(chainParent(q), 0);
    ASSERT_EQ(chainParent(950), -1);

    struct Case
    {
        const char* what;
        int account;
        QString value;
        int right;
    };
    const Case cases[] = {
        {"another parent", b, QString::number(950), q},
        {"none, on an account with a chain", q, QStringLiteral("null"), 0},
        {"its parent, on an account without a chain", 950, QString::number(949), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        exec(dmData->IBConnection1, QStringLiteral("update KeptMarks set Whole = 1 where Name = 'ACCOUNTCHAINS'"));
        dmData->Commit();
        exec(dmData->IBConnection1, QStringLiteral("update Accounts set ChainParent = %1 where AccountID = %2")
                                        .arg(c.value)
                                        .arg(c.account));
        dmData->Commit();
        EXPECT_EQ(scalar(dmData->IBConnection1,
                         QStringLiteral("select Whole from KeptMarks where Name = 'ACCOUNTCHAINS'"))
                      .toInt(),
                  0);
        {
            FbQuery query(dmData->IBConnection1, dmData->SQLTransaction1);
            EXPECT_EQ(AccountChainsDiffering(&query), QList<int>{c.account});
        }
        dmData->Commit();
        EXPECT_EQ(RepairAccountChains(), 1);
        EXPECT_EQ(chainParent(c.account), c.right);
        FbQuery query(dmData->IBConnection1, dmData->SQLTransaction1);
        EXPECT_EQ(AccountChainsDiffering(&query), QList<int>());
        dmData->Commit();
    }
}

// The chart of the tests of two users changing it at once: a private top
// branch of group 20 (1001), a public top branch (1002) with a sub-branch
// (1003) that holds a sub-branch (1004), and a public top branch (1005) with
// an account (1006).
class AccountChainsMeetingTest : public AccountChainsTest
{
protected:
    void SetUp() override
    {
        AccountChainsTest::SetUp();
        if (IsSkipped())
            return;
        addAccount(conn, 1001, 0, 2, QStringLiteral("1"), QStringLiteral("Private"), 1, 20);
        addAccount(conn, 1002, 0, 2, QStringLiteral("2"), QStringLiteral("Public"));
        addAccount(conn, 1003, 1002, 2, QStringLiteral("21"), QStringLiteral("Sub"));
        addAccount(conn, 1004, 1003, 2, QStringLiteral("211"), QStringLiteral("Subsub"));
        addAccount(conn, 1005, 0, 2, QStringLiteral("3"), QStringLiteral("Other"));
        addAccount(conn, 1006, 1005, 1, QStringLiteral("31"), QStringLiteral("Acc"));
        conn->transaction()->commit();
        other = db->connect();
        // The data module's refusals are recorded, not failures of the test.
        dmData->onShowError = [this](const QString&, const QString&, const QString& detail, bool) {
            shown << detail;
        };
    }

    void TearDown() override
    {
        other.reset();
        AccountChainsTest::TearDown();
    }

    // One user's change of the chart: through the data module, in dmData's
    // unit of work, or as the same plain statement on the other user's
    // connection.
    struct Change
    {
        std::function<bool()> byData;
        QString plain;
    };

    // A new account under Parent, by either user: its id goes to Added.
    static Change addition(int Parent, int& Added)
    {
        return {[Parent, &Added] {
                    return dmData->AddAccount(1, QStringLiteral("N%1").arg(Parent), QStringLiteral("new"), QString(),
                                              Parent, 0, false, 0, Added);
                },
                QStringLiteral("insert into Accounts (AccountID, ParentAccountID, AccountType, Code, AccountName) "
                               "values (gen_id(AccountIDGen, 1), %1, 1, null, 'new') returning AccountID")
                    .arg(Parent)};
    }

    static Change move(int Account, int Parent)
    {
        return {[Account, Parent] { return dmData->SetAccountParent(Account, Parent); },
                QStringLiteral("update Accounts set ParentAccountID = %1 where AccountID = %2").arg(Parent).arg(Account)};
    }

    // Runs the change on the side it names; the plain statement's returned
    // id, if any, goes to Added.
    void run(const Change& C, bool ByData, int* Added = nullptr)
    {
        if (ByData) {
            ASSERT_TRUE(C.byData()) << dmData->LastError.toStdString();
            return;
        }
        FbQuery q(other.get());
        q.setSql(C.plain);
        q.execSql();
        if (Added && C.plain.contains(QLatin1String("returning")))
            *Added = q.field(0).asInteger();
    }

    // Both users' units of work begin now.
    void beginBoth()
    {
        dmData->Commit();
        if (other->transaction()->isActive())
            other->transaction()->commit();
        scalar(dmData->IBConnection1, QStringLiteral("select count(*) from Accounts"));
        scalar(other.get(), QStringLiteral("select count(*) from Accounts"));
    }

    void commit(bool ByData)
    {
        if (ByData)
            dmData->Commit();
        else
            other->transaction()->commit();
    }

    // The first change, then the second by the other user, while the first
    // is pending or after it was committed (the second user's unit of work
    // began before that commit): the second is refused at once, with the
    // data module's message where it made it, and nothing of it stays; the
    // first is kept. Every chain is then the chart's, and the second, tried
    // again in a unit of work of its own, is kept too.
    void meet(const Change& First, const Change& Second, bool DataFirst, bool FirstCommits, int* Added)
    {
        beginBoth();
        run(First, DataFirst, Added);
        if (FirstCommits)
            commit(DataFirst);
        if (DataFirst) {
            try {
                run(Second, false, Added);
                ADD_FAILURE() << "the second change was not refused";
            } catch (const FbError& e) {
                EXPECT_TRUE(e.message().contains(QLatin1String("ACCOUNTCHAINS_COPY_FK"))) << e.what();
            }
            other->transaction()->rollback();
        } else {
            dmData->LastError.clear();
            shown.clear();
            EXPECT_FALSE(Second.byData());
            EXPECT_TRUE(dmData->LastError.contains(MeetingText)) << dmData->LastError.toStdString();
            EXPECT_TRUE(dmData->LastError.contains(QLatin1String("ACCOUNTCHAINS_COPY_FK")));
            EXPECT_FALSE(dmData->SQLTransaction1->isActive()) << "the refused change was left pending";
        }
        if (!FirstCommits)
            commit(DataFirst);
        expectKeptAsTheChartGives("after the meeting");
        dmData->Commit();
        run(Second, !DataFirst, Added);
        commit(!DataFirst);
        expectKeptAsTheChartGives("after the second change was tried again");
        dmData->Commit();
    }

    // Each order of two changes, either made through the data module: the
    // first pending or committed while the second is made.
    struct Order
    {
        bool dataFirst;
        bool firstCommits;
    };
    static constexpr Order Orders[] = {{true, false}, {true, true}, {false, false}, {false, true}};

    const QString MeetingText = QStringLiteral("مستخدم آخر يضيف حساباً أو ينقل فرعاً في الموضع نفسه");
    std::unique_ptr<FbConnection> other;   // the second user's connection
    QStringList shown;
};

TEST_P(AccountChainsMeetingTest, AMoveAndAnAccountAddedBelowTheMovedBranchExcludeEachOther)
{
    // The sub-branch moves under the private branch while an account is
    // added two levels below it, in every order, by either user.
    for (bool moveFirst : {true, false}) {
        for (const Order& order : Orders) {
            SCOPED_TRACE(testing::Message() << (moveFirst ? "move first" : "addition first") << ", "
                                            << (order.dataFirst ? "data module first" : "plain first") << ", "
                                            << (order.firstCommits ? "committed" : "pending"));
            int added = 0;
            const Change moving = move(1003, 1001);
            const Change adding = addition(1004, added);
            meet(moveFirst ? moving : adding, moveFirst ? adding : moving, order.dataFirst, order.firstCommits,
                 &added);
            // The new account lies under the private branch now.
            ASSERT_GT(added, 0);
            EXPECT_TRUE(seenBy(Member20, added));
            EXPECT_FALSE(seenBy(Member30, added));
            EXPECT_FALSE(seenBy(Outsider, added));
            // Back as it was.
            exec(conn, QStringLiteral("delete from Accounts where AccountID = :ID"), {{QStringLiteral("ID"), added}});
            exec(conn, QStringLiteral("update Accounts set ParentAccountID = 1002 where AccountID = 1003"));
            conn->transaction()->commit();
        }
    }
}

TEST_P(AccountChainsMeetingTest, AMoveAndABranchMovedIntoTheMovedSubtreeExcludeEachOther)
{
    // The sub-branch moves under the private branch while another top
    // branch, with its account, is moved under the sub-branch's sub-branch.
    for (bool outerFirst : {true, false}) {
        for (const Order& order : Orders) {
            SCOPED_TRACE(testing::Message() << (outerFirst ? "outer move first" : "inner move first") << ", "
                                            << (order.dataFirst ? "data module first" : "plain first") << ", "
                                            << (order.firstCommits ? "committed" : "pending"));
            const Change outer = move(1003, 1001);
            const Change inner = move(1005, 1004);
            meet(outerFirst ? outer : inner, outerFirst ? inner : outer, order.dataFirst, order.firstCommits,
                 nullptr);
            EXPECT_TRUE(seenBy(Member20, 1006));
            EXPECT_FALSE(seenBy(Outsider, 1006));
            exec(conn, QStringLiteral("update Accounts set ParentAccountID = 1002 where AccountID = 1003"));
            exec(conn, QStringLiteral("update Accounts set ParentAccountID = 0 where AccountID = 1005"));
            conn->transaction()->commit();
        }
    }
}

TEST_P(AccountChainsMeetingTest, ABranchDeletedWhileAnotherUserAddsUnderItLeavesNoOrphan)
{
    // The other user adds under the empty sub-branch while this one deletes
    // it, and the other way round: the second is refused with the message,
    // and no account is left under a branch that is gone.
    for (bool addFirst : {true, false}) {
        SCOPED_TRACE(addFirst ? "addition first" : "deletion first");
        beginBoth();
        int added = 0;
        bool kept = false;
        if (addFirst) {
            run(addition(1004, added), false, &added);
            kept = dmData->DeleteAccount(1004);
        } else {
            exec(other.get(), QStringLiteral("delete from Accounts where AccountID = 1004"));
            kept = dmData->AddAccount(1, QStringLiteral("N"), QStringLiteral("new"), QString(), 1004, 0, false, 0, added);
        }
        EXPECT_FALSE(kept);
        EXPECT_TRUE(dmData->LastError.contains(MeetingText)) << dmData->LastError.toStdString();
        other->transaction()->commit();
        expectKeptAsTheChartGives("after the meeting");
        EXPECT_EQ(scalar(dmData->IBConnection1,
                         QStringLiteral("select count(*) from Accounts a where a.ParentAccountID <> 0 and not exists "
                                        "(select 1 from Accounts p where p.AccountID = a.ParentAccountID)"))
                      .toInt(),
                  0);
        dmData->Commit();
        exec(conn, QStringLiteral("delete from Accounts where AccountID not between 1001 and 1006"));
        conn->transaction()->commit();
        if (!addFirst)
            addAccount(conn, 1004, 1003, 2, QStringLiteral("211"), QStringLiteral("Subsub"));
        conn->transaction()->commit();
    }
}

TEST_P(AccountChainsMeetingTest, ChangesThatDoNotMeetNeitherWaitNorFail)
{
    int added = 0;
    struct Case
    {
        const char* what;
        Change a, b;
        int additions;
    };
    const Case cases[] = {
        // Adding only reads the branch's chain.
        {"two accounts added under one branch", addition(1004, added), addition(1004, added), 2},
        {"two unrelated branches moved", move(1003, 1001), move(1005, 1002), 0},
        {"a branch moved and an account added elsewhere", move(1004, 1002), addition(1005, added), 1},
    };
    for (const Case& c : cases) {
        for (bool dataFirst : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.what << (dataFirst ? ", data module first" : ", plain first"));
            beginBoth();
            // Both pending at once: neither is held up nor refused.
            run(dataFirst ? c.a : c.b, true);
            run(dataFirst ? c.b : c.a, false);
            commit(!dataFirst);
            commit(dataFirst);
            expectKeptAsTheChartGives("both kept");
            EXPECT_EQ(scalar(dmData->IBConnection1, QStringLiteral("select count(*) from Accounts")).toInt(),
                      6 + c.additions);
            dmData->Commit();
            EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
            exec(conn, QStringLiteral("delete from Accounts where AccountID not between 1001 and 1006"));
            exec(conn, QStringLiteral("update Accounts set ParentAccountID = 1002 where AccountID = 1003"));
            exec(conn, QStringLiteral("update Accounts set ParentAccountID = 1003 where AccountID = 1004"));
            exec(conn, QStringLiteral("update Accounts set ParentAccountID = 0 where AccountID = 1005"));
            conn->transaction()->commit();
        }
    }
}

std::string engineName(const testing::TestParamInfo<Mode>& info)
{
    return info.param == Mode::Server ? std::string("Server") : std::string("Embedded");
}

INSTANTIATE_TEST_SUITE_P(Engines, AccountChainsTest, ::testing::Values(Mode::Embedded, Mode::Server), engineName);
INSTANTIATE_TEST_SUITE_P(Engines, AccountChainsMeetingTest, ::testing::Values(Mode::Embedded, Mode::Server),
                         engineName);

} // namespace
