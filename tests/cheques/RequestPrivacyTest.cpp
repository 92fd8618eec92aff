// Which posting requests each user lists and opens: one naming an account
// under a branch private to group 30 is for that group's members, and one of
// older data whose account is gone (written before the accounts' keys) is for
// the administrator alone, whatever his groups. On both engines.

#include "ModuleFixture.h"
#include "TRequest.h"
#include "TestDatabase.h"

#include <tuple>

namespace {

using testdb::exec;

const QVariant NullInt = QVariant(QMetaType::fromType<int>());

class RequestPrivacyTest : public ModuleFixture, public ::testing::WithParamInterface<TestDatabase::Mode>
{
protected:
    static constexpr int ClerkID = 500;    // in group 10
    static constexpr int MemberID = 501;   // in groups 10 and 30
    static constexpr int ChiefID = 502;    // the administrator, in group 10

    TestDatabase::Mode mode() const override { return GetParam(); }

    void SetUp() override
    {
        ModuleFixture::SetUp();
        if (IsSkipped())
            return;
        execAll({
            "insert into Groups (GroupID, GroupName, EntryAllowed) values (10, 'ten', 1)",
            "insert into Groups (GroupID, GroupName, EntryAllowed) values (30, 'thirty', 1)",
            "insert into Roles (RoleName, Functions) values ('clerks', 'acc')",
            "insert into Roles (RoleName, Functions) values ('chiefs', 'sysadm,acc')",
            "insert into Users (UserID, Login, FullName, Role) values (500, 'Clerk', 'C', 'clerks')",
            "insert into Users (UserID, Login, FullName, Role) values (501, 'Member', 'M', 'clerks')",
            "insert into Users (UserID, Login, FullName, Role) values (502, 'Chief', 'A', 'chiefs')",
            "insert into Users (UserID, Login, FullName, Role) values (700, 'Shop', 'Other program', 'clerks')",
            "insert into UserGroups (UserID, GroupID) values (500, 10)",
            "insert into UserGroups (UserID, GroupID) values (501, 10)",
            "insert into UserGroups (UserID, GroupID) values (501, 30)",
            "insert into UserGroups (UserID, GroupID) values (502, 10)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (9, 0, 'Assets', 1, '1', 2)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (1, 9, 'Cash', 1, '11', 1)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (2, 9, 'Bank', 1, '12', 1)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType, IsPrivate, GroupID) values (20, 0, 'Secret', 1, '2', 2, 1, 30)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (21, 20, 'Hidden', 1, '21', 1)",
        });
        conn->transaction()->commit();
        // Requests 3 and 4 were written before the accounts' keys: their
        // debit account, then their credit account, was deleted since.
        dropAccountKeys({"FK_TRANSREQUESTS_DEBITACCID", "FK_TRANSREQUESTS_CREDITACCID"});
        addRequest(1, 0, 1, 2);         // public
        addRequest(2, 0, 21, 2);        // private
        addRequest(3, 0, 999, 2);       // debit gone
        addRequest(4, 0, NullInt, 998); // credit gone, debit left open
        addRequest(5, 0, NullInt, NullInt);
        addRequest(11, 1, 1, 2);
        addRequest(12, 1, 2, 21);
        addRequest(13, 1, 1, 999);
        conn->transaction()->commit();
        startOnOpenDate();
    }

    void addRequest(int id, int state, const QVariant& debit, const QVariant& credit)
    {
        exec(conn,
             QStringLiteral("insert into TransRequests (RequestID, StateID, DebitAccID, CreditAccID, RequestTime, "
                            "Title, TransValue, UserID) values (:ID, :S, :D, :C, :T, 'req', 10, 700)"),
             {{QStringLiteral("ID"), id},
              {QStringLiteral("S"), state},
              {QStringLiteral("D"), debit},
              {QStringLiteral("C"), credit},
              {QStringLiteral("T"), QDateTime(QDate(2026, 2, 3), QTime(4, 5, 6))}});
    }
};

QList<int> idsOf(const TRequests& list)
{
    QList<int> ids;
    for (const TRequestInfo& r : list)
        ids.append(r.RequestID);
    return ids;
}

} // namespace

TEST_P(RequestPrivacyTest, EachUserListsAndOpensOnlyTheRequestsWhoseAccountsHeMaySee)
{
    for (const auto& [user, name, role, pending, executed] :
         {std::tuple{ClerkID, "Clerk", "clerks", QList<int>{5, 1}, QList<int>{11}},
          std::tuple{MemberID, "Member", "clerks", QList<int>{5, 2, 1}, QList<int>{12, 11}},
          std::tuple{ChiefID, "Chief", "chiefs", QList<int>{5, 4, 3, 1}, QList<int>{13, 11}}}) {
        SCOPED_TRACE(name);
        loginOnOpenDate(user, QString::fromUtf8(name), QString::fromUtf8(role));
        TRequest requests(dmData->IBConnection1, dmData->SQLTransaction1);
        TRequests list;
        ASSERT_TRUE(requests.GetPendingRequests(list)) << requests.LastError.toStdString();
        EXPECT_EQ(idsOf(list), pending);
        ASSERT_TRUE(requests.GetExecutedRequests(list)) << requests.LastError.toStdString();
        EXPECT_EQ(idsOf(list), executed);
        for (int id : {1, 2, 3, 4, 5, 11, 12, 13}) {
            SCOPED_TRACE(id);
            TRequestInfo info;
            EXPECT_EQ(requests.GetRequest(id, info), pending.contains(id) || executed.contains(id));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, RequestPrivacyTest,
                         ::testing::Values(TestDatabase::Mode::Embedded, TestDatabase::Mode::Server),
                         [](const ::testing::TestParamInfo<TestDatabase::Mode>& Info) {
                             return Info.param == TestDatabase::Mode::Server ? std::string("Server")
                                                                             : std::string("Embedded");
                         });

// The requests page is offered to a user only while a request he may see
// is there: with the public requests gone, the outsider is offered none,
// the member (a private one) and the administrator (those of older data
// whose account is gone) are.
TEST_P(RequestPrivacyTest, TheRequestsAreOfferedOnlyToWhoMaySeeOne)
{
    exec(conn, QStringLiteral("delete from TransRequests where RequestID in (1, 5, 11)"));
    conn->transaction()->commit();
    for (const auto& [user, name, role, offered] :
         {std::tuple{ClerkID, "Clerk", "clerks", false}, std::tuple{MemberID, "Member", "clerks", true},
          std::tuple{ChiefID, "Chief", "chiefs", true}}) {
        SCOPED_TRACE(name);
        loginOnOpenDate(user, QString::fromUtf8(name), QString::fromUtf8(role));
        TRequest requests(dmData->IBConnection1, dmData->SQLTransaction1);
        EXPECT_EQ(requests.HasRequests(), offered);
    }
}
