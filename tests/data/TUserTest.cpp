#include "DatabaseCreator.h"
#include "PasswordDigest.h"
#include "FbConnection.h"
#include "AppTest.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "TUser.h"
#include "TdmData.h"
#include "TestDatabase.h"

#include <QStringList>
#include <QVariantMap>
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include <string>

namespace {

using Mode = TestDatabase::Mode;

const QString ChangePasswordTitle = QStringLiteral("خطأ أثناء تغيير كلمة المرور");

using testdb::exec;
using testdb::scalar;

std::string s(const QString& text)
{
    return text.toStdString();
}

struct ShownError
{
    QString module, title, detail;
    bool isWarning;
};

// A database with a few users beside the administrator, a data module whose
// main connection is open on it (the administrator connection is configured),
// and the error dialogs the data module asked for.
class UserFixture
{
protected:
    void openDatabase(Mode mode)
    {
        db = std::make_unique<TestDatabase>(mode);
        connection = db->connect();
        conn = connection.get();
        exec(conn, QStringLiteral("insert into Groups (GroupID, GroupName, EntryAllowed) values (10, 'G-ten', 1)"));
        testdb::addNamedAccounts(conn, {7, 12});   // the cash boxes the tests give
        const QString seed = QStringLiteral(
            "insert into Users (UserID, Login, FullName, Role, CashAccID, Password) "
            "values (:UserID, :Login, :FullName, :Role, :CashAccID, :Password)");
        exec(conn, seed, {{"UserID", 200}, {"Login", "Clerk"}, {"FullName", QStringLiteral("أحمد الصراف")},
                          {"Role", "Teller"}, {"CashAccID", 7},
                          {"Password", PasswordDigest::legacy(QStringLiteral("clerk-pw"))}});
        exec(conn, seed, {{"UserID", 201}, {"Login", "x_1"}, {"FullName", "Underscore"}, {"Role", ""},
                          {"CashAccID", QVariant()}, {"Password", QVariant()}});
        exec(conn, seed, {{"UserID", 202}, {"Login", "xa1"}, {"FullName", "Plain"}, {"Role", QVariant()},
                          {"CashAccID", QVariant()}, {"Password", ""}});
        // The digest of "abc" stored in upper case.
        exec(conn, seed, {{"UserID", 203}, {"Login", "upper"}, {"FullName", "Upper digest"}, {"Role", ""},
                          {"CashAccID", QVariant()}, {"Password", "900150983CD24FB0D6963F7D28E17F72"}});
        exec(conn, QStringLiteral("insert into UserGroups (UserID, GroupID) values (200, 10)"));
        exec(conn, QStringLiteral("insert into UserGroups (UserID, GroupID) values (200, 1)"));
        conn->transaction()->commit();

        dm = std::make_unique<TdmData>();
        // As the login leaves them: both connections know the database and
        // the saved login; the administrator connection is attached by the
        // first routine that uses it.
        for (FbConnection* c : {dm->IBConnection1, dm->ibcSuper}) {
            c->setDatabaseName(db->databaseName());
            c->setUserName(db->userName());
            c->setPassword(db->password());
        }
        dm->IBConnection1->open();
        dm->onShowError = [this](const QString& module, const QString& title, const QString& detail,
                                 bool isWarning) { shown.push_back({module, title, detail, isWarning}); };
    }

    void closeDatabase()
    {
        dm.reset();
        connection.reset();
        conn = nullptr;
        db.reset();
    }

    // What another attachment sees: only committed work.
    QVariant committed(const QString& sql, const QVariantMap& params = {})
    {
        auto other = db->connect();
        return scalar(other.get(), sql, params);
    }

    int committedCount(const QString& sql, const QVariantMap& params = {})
    {
        return committed(sql, params).toInt();
    }

    QVariantMap userRow(int userID)
    {
        auto other = db->connect();
        FbQuery q(other.get());
        q.setSql(QStringLiteral("select * from Users where UserID = :UserID"));
        q.setParam(QStringLiteral("UserID"), userID);
        q.open();
        QVariantMap row;
        if (!q.isEmpty()) {
            for (int i = 0; i < q.fieldCount(); ++i)
                row.insert(q.fieldName(i).toUpper(), q.field(i).value());
        }
        return row;
    }

    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<FbConnection> connection;
    FbConnection* conn = nullptr;
    std::unique_ptr<TdmData> dm;
    std::vector<ShownError> shown;
};

class UserTest : public ::testing::Test, protected UserFixture
{
protected:
    void SetUp() override { openDatabase(Mode::Embedded); }
    void TearDown() override { closeDatabase(); }
};

// Logins sorted and joined, for readable comparisons.
std::string logins(const TUsers& users)
{
    QStringList out;
    for (const TUserInfo& u : users)
        out << u.Login;
    out.sort();
    return out.join(QStringLiteral(", ")).toStdString();
}

} // namespace

// ------------------------------------------------------------------ TUser

TEST_F(UserTest, ReadersFillTheRecordAndReportWhatTheyDoNotFind)
{
    dm->OpenSuperConnection();   // as the users window does before its records
    TUser user(dm->ibcSuper, dm->stSuperTrans);

    TUserInfo info;
    ASSERT_TRUE(user.GetUser(200, info)) << s(user.LastError);
    EXPECT_EQ(info.UserID, 200);
    EXPECT_EQ(s(info.Login), "Clerk");
    EXPECT_EQ(s(info.Role), "Teller");
    EXPECT_EQ(info.FullName, QStringLiteral("أحمد الصراف"));
    EXPECT_EQ(info.CashAccID, 7);
    ASSERT_TRUE(user.GetUser(201, info));
    EXPECT_EQ(info.CashAccID, -1);   // NULL
    EXPECT_EQ(s(info.Role), "");

    EXPECT_FALSE(user.GetUser(999, info));
    EXPECT_EQ(s(user.LastError), "User does not exist");
    EXPECT_EQ(user.GetUserIDByLogin(QStringLiteral("nobody")), -1);
    EXPECT_EQ(s(user.LastError), "User not found");
    // A success leaves the last failure's text in place.
    EXPECT_EQ(user.GetUserIDByLogin(QStringLiteral("cLERK")), 200);
    EXPECT_EQ(s(user.LastError), "User not found");

    TUsers all;
    ASSERT_TRUE(user.GetUsers(all));
    EXPECT_EQ(logins(all), "Clerk, admin, upper, x_1, xa1");
}

TEST_F(UserTest, SearchMatchesAnyPartOfLoginOrFullNameWithWildcardsAsPlainText)
{
    dm->OpenSuperConnection();   // as the users window does before its records
    TUser user(dm->ibcSuper, dm->stSuperTrans);
    struct Case
    {
        QString text;
        const char* expected;
    } cases[] = {
        {QString(), "Clerk, admin, upper, x_1, xa1"},
        {QStringLiteral("x_1"), "x_1"},   // "_" and "%" stand for themselves
        {QStringLiteral("_"), "x_1"},
        {QStringLiteral("%"), ""},
        {QStringLiteral("الصراف"), "Clerk"},     // full name
        {QStringLiteral("lerk"), "Clerk"},
        {QStringLiteral("no such"), ""},
    };
    for (const Case& c : cases) {
        TUsers found;
        ASSERT_TRUE(user.SearchUsers(c.text, found)) << s(c.text) << ": " << s(user.LastError);
        EXPECT_EQ(logins(found), c.expected) << s(c.text);
    }
}

TEST_F(UserTest, WritesStayPendingUntilTheCallerCommits)
{
    dm->OpenSuperConnection();   // as the users window does before its records
    TUser user(dm->ibcSuper, dm->stSuperTrans);
    ASSERT_TRUE(user.DeleteUserGroups(200)) << s(user.LastError);
    ASSERT_TRUE(user.AddUserGroup(200, 10)) << s(user.LastError);
    ASSERT_TRUE(user.UpdateUser(200, QStringLiteral("New name"), QStringLiteral("Chief"), -1)) << s(user.LastError);

    EXPECT_EQ(committedCount(QStringLiteral("select count(*) from UserGroups where UserID = 200")), 2);
    EXPECT_EQ(s(committed(QStringLiteral("select FullName from Users where UserID = 200")).toString()),
              s(QStringLiteral("أحمد الصراف")));

    dm->stSuperTrans->commit();
    EXPECT_EQ(committedCount(QStringLiteral("select count(*) from UserGroups where UserID = 200 and GroupID = 10")), 1);
    EXPECT_EQ(committedCount(QStringLiteral("select count(*) from UserGroups where UserID = 200")), 1);
    const QVariantMap row = userRow(200);
    EXPECT_EQ(s(row["FULLNAME"].toString()), "New name");
    EXPECT_EQ(s(row["ROLE"].toString()), "Chief");
    // No cash box (-1) names no account: NULL, as the database's key to the
    // accounts takes it.
    EXPECT_TRUE(row["CASHACCID"].isNull());
    EXPECT_EQ(s(row["LOGIN"].toString()), "Clerk");
    EXPECT_TRUE(PasswordDigest::matches(row["PASSWORD"].toString(), QStringLiteral("clerk-pw")));
}

TEST_F(UserTest, FailuresComeBackAsFalseWithTheDatabaseMessage)
{
    dm->OpenSuperConnection();   // as the users window does before its records
    TUser user(dm->ibcSuper, dm->stSuperTrans);
    EXPECT_FALSE(user.AddUserGroup(200, 99));   // no group 99
    EXPECT_TRUE(user.LastError.contains(QStringLiteral("FOREIGN KEY"))) << s(user.LastError);
    EXPECT_FALSE(user.AddUserGroup(200, 10));   // already a member
    EXPECT_TRUE(user.LastError.contains(QStringLiteral("PRIMARY or UNIQUE KEY"))) << s(user.LastError);

    // Without an attachment every method fails the same way.
    dm->ibcSuper->close();
    TUser offline(dm->ibcSuper, dm->stSuperTrans);
    TUserInfo info;
    TUsers users;
    EXPECT_FALSE(offline.GetUser(200, info));
    const QString lost = offline.LastError;
    EXPECT_FALSE(lost.isEmpty());
    EXPECT_NE(s(lost), "User does not exist");
    EXPECT_FALSE(offline.GetUsers(users));
    EXPECT_FALSE(offline.SearchUsers(QString(), users));
    EXPECT_EQ(offline.GetUserIDByLogin(QStringLiteral("clerk")), -1);
    EXPECT_NE(s(offline.LastError), "User not found");
    EXPECT_FALSE(offline.DeleteUserGroups(200));
    EXPECT_FALSE(offline.UpdateUser(200, QStringLiteral("x"), QStringLiteral("y"), 1));
}

// -------------------------------------------------------- saving a user

TEST_F(UserTest, SaveUserAddsANewLoginTrimmedWithTheDigestOfItsPassword)
{
    const QString login = QStringLiteral(" New User ");
    const int id = dm->SaveUser(login, QStringLiteral("مستخدم جديد"), QStringLiteral("abc"),
                                QStringLiteral("Teller"), -1);
    ASSERT_GT(id, 0) << s(dm->LastError);
    EXPECT_EQ(committed(QStringLiteral("select gen_id(USERS_USERID_GEN, 0) from rdb$database")).toInt(), id);
    EXPECT_FALSE(dm->SQLTransaction1->isActive());

    const QVariantMap row = userRow(id);   // committed
    ASSERT_FALSE(row.isEmpty());
    EXPECT_EQ(s(row["LOGIN"].toString()), "New User");   // found trimmed, so stored trimmed
    EXPECT_EQ(row["FULLNAME"].toString(), QStringLiteral("مستخدم جديد"));
    EXPECT_EQ(s(row["ROLE"].toString()), "Teller");
    EXPECT_TRUE(row["CASHACCID"].isNull());   // no cash box
    EXPECT_TRUE(PasswordDigest::isCurrent(row["PASSWORD"].toString()));
    EXPECT_TRUE(PasswordDigest::matches(row["PASSWORD"].toString(), QStringLiteral("abc")));
}

TEST_F(UserTest, SaveUserWithALoginInAnotherCaseUpdatesThatUserAndKeepsItsLoginAndPassword)
{
    const int before = committedCount(QStringLiteral("select count(*) from Users"));
    const int gen = committed(QStringLiteral("select gen_id(USERS_USERID_GEN, 0) from rdb$database")).toInt();

    EXPECT_EQ(dm->SaveUser(QStringLiteral("cLERK"), QStringLiteral("Renamed"), QStringLiteral("other-pw"),
                           QStringLiteral("Chief"), 12),
              200)
        << s(dm->LastError);

    EXPECT_EQ(committedCount(QStringLiteral("select count(*) from Users")), before);
    EXPECT_EQ(committed(QStringLiteral("select gen_id(USERS_USERID_GEN, 0) from rdb$database")).toInt(), gen);
    const QVariantMap row = userRow(200);
    EXPECT_EQ(s(row["LOGIN"].toString()), "Clerk");
    EXPECT_EQ(s(row["FULLNAME"].toString()), "Renamed");
    EXPECT_EQ(s(row["ROLE"].toString()), "Chief");
    EXPECT_EQ(row["CASHACCID"].toInt(), 12);
    EXPECT_TRUE(dm->CheckPassword(QStringLiteral("clerk"), QStringLiteral("clerk-pw")));
    EXPECT_FALSE(dm->CheckPassword(QStringLiteral("clerk"), QStringLiteral("other-pw")));
}

// A failing save undoes what it ran (and whatever else was pending in the
// shared transaction), so that a later, unrelated commit cannot make any of
// it permanent.
TEST_F(UserTest, AFailingSaveUserLeavesNothingPending)
{
    auto holder = db->connect();   // holds an uncommitted change of user 200
    exec(holder.get(), QStringLiteral("update Users set FullName = 'held' where UserID = 200"));

    struct Case
    {
        const char* name;
        QString login;
    } cases[] = {
        {"update meets a lock conflict", QStringLiteral("CLERK")},
        {"insert of a login too long for its column", QString(51, QLatin1Char('z'))},
    };
    int groupID = 50;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int users = committedCount(QStringLiteral("select count(*) from Users"));
        dm->LastError = QStringLiteral("previous");
        // Pending work of another module in the shared transaction.
        dm->sqGeneral2->setSql(QStringLiteral("insert into Groups (GroupID, GroupName) values (:GroupID, 'pending')"));
        dm->sqGeneral2->setParam(QStringLiteral("GroupID"), groupID);
        dm->sqGeneral2->execSql();

        EXPECT_EQ(dm->SaveUser(c.login, QStringLiteral("Failed"), QStringLiteral("pw"), QStringLiteral("Chief"), 5), -1);
        EXPECT_NE(s(dm->LastError), "previous");
        EXPECT_FALSE(dm->LastError.isEmpty());
        EXPECT_FALSE(dm->SQLTransaction1->isActive());
        EXPECT_FALSE(dm->sqGeneral->isOpen());

        // An unrelated commit on the same transaction.
        dm->sqGeneral2->setSql(QStringLiteral("insert into Groups (GroupID, GroupName) values (:GroupID, 'unrelated')"));
        dm->sqGeneral2->setParam(QStringLiteral("GroupID"), groupID + 1);
        dm->sqGeneral2->execSql();
        dm->Commit();

        EXPECT_EQ(committedCount(QStringLiteral("select count(*) from Groups where GroupID = :G"), {{"G", groupID + 1}}), 1);
        EXPECT_EQ(committedCount(QStringLiteral("select count(*) from Groups where GroupID = :G"), {{"G", groupID}}), 0);
        EXPECT_EQ(committedCount(QStringLiteral("select count(*) from Users")), users);
        EXPECT_EQ(committedCount(QStringLiteral("select count(*) from Users where FullName = 'Failed'")), 0);
        groupID += 10;
    }
    holder->transaction()->rollback();
    EXPECT_EQ(s(userRow(200)["FULLNAME"].toString()), s(QStringLiteral("أحمد الصراف")));
}

// ------------------------------------------------------------- passwords

// One salted digest serves saving, changing and checking; an empty password
// is refused by both writers.
TEST_F(UserTest, OneDigestServesSavingChangingAndChecking)
{
    const QString passwords[] = {
        QStringLiteral("abc"),
        QStringLiteral("Pass Word 1"),
        QStringLiteral("كلمة سر ١٢٣"),
        QStringLiteral("pässwörd"),
    };
    int n = 0;
    for (const QString& password : passwords) {
        SCOPED_TRACE(s(password));
        const QString login = QStringLiteral("digest%1").arg(++n);
        const int id = dm->SaveUser(login, QStringLiteral("D"), password, QString(), -1);
        ASSERT_GT(id, 0) << s(dm->LastError);
        const QString saved = userRow(id)["PASSWORD"].toString();
        EXPECT_TRUE(PasswordDigest::isCurrent(saved)) << s(saved);
        EXPECT_TRUE(dm->CheckPassword(login.toUpper(), password));
        EXPECT_FALSE(dm->CheckPassword(login, password + QLatin1Char(' ')));

        // Changed to the next password of the table (the first one wraps).
        const QString& next = passwords[n % std::size(passwords)];
        ASSERT_TRUE(dm->ChangePassword(login.toUpper(), next)) << s(dm->LastError);
        const QString changed = userRow(id)["PASSWORD"].toString();   // committed
        EXPECT_TRUE(PasswordDigest::isCurrent(changed));
        EXPECT_NE(changed, saved);
        EXPECT_TRUE(dm->CheckPassword(login, next));
        EXPECT_FALSE(dm->CheckPassword(login, password));
    }
    EXPECT_TRUE(shown.empty());

    EXPECT_EQ(dm->SaveUser(QStringLiteral("nopass"), QStringLiteral("D"), QString(), QString(), -1), -1);
    EXPECT_EQ(committed(QStringLiteral("select count(*) from Users where Login = 'nopass'")).toInt(), 0);
    EXPECT_FALSE(dm->ChangePassword(QStringLiteral("digest1"), QString()));
    EXPECT_TRUE(dm->CheckPassword(QStringLiteral("digest1"), passwords[1]));
    EXPECT_EQ(shown.size(), 1u);   // the refused change is shown, as every failed change
}

TEST_F(UserTest, CheckPasswordIsFalseWithoutAUsableStoredDigest)
{
    dm->LastError = QStringLiteral("previous");
    EXPECT_TRUE(dm->CheckPassword(QStringLiteral("CLERK"), QStringLiteral("clerk-pw")));
    EXPECT_FALSE(dm->CheckPassword(QStringLiteral("nobody"), QStringLiteral("clerk-pw")));
    EXPECT_FALSE(dm->CheckPassword(QStringLiteral("nobody"), QString()));
    for (const char* password : {"", "x", "clerk-pw"}) {
        EXPECT_FALSE(dm->CheckPassword(QStringLiteral("x_1"), QString::fromLatin1(password))) << "NULL digest";
        EXPECT_FALSE(dm->CheckPassword(QStringLiteral("xa1"), QString::fromLatin1(password))) << "empty digest";
    }
    // The stored text is the digest of "abc", but in upper case.
    EXPECT_FALSE(dm->CheckPassword(QStringLiteral("upper"), QStringLiteral("abc")));
    EXPECT_FALSE(dm->CheckPassword(QStringLiteral("upper"), QStringLiteral("900150983CD24FB0D6963F7D28E17F72")));

    // A failure is only False: no message, no error dialog.
    dm->IBConnection1->close();
    EXPECT_FALSE(dm->CheckPassword(QStringLiteral("clerk"), QStringLiteral("clerk-pw")));
    EXPECT_EQ(s(dm->LastError), "previous");
    EXPECT_TRUE(shown.empty());
}

TEST_F(UserTest, ChangePasswordOfAnUnknownLoginChangesNothing)
{
    auto digests = [this] {
        auto other = db->connect();
        FbQuery q(other.get());
        q.setSql(QStringLiteral("select UserID, Password from Users order by UserID"));
        q.open();
        QStringList out;
        for (q.first(); !q.eof(); q.next())
            out << q.field(0).asString() + QLatin1Char('=') + q.field(1).asString();
        return out;
    };
    const QStringList before = digests();
    EXPECT_TRUE(dm->ChangePassword(QStringLiteral("nobody"), QStringLiteral("new")));
    EXPECT_EQ(digests(), before);
    EXPECT_TRUE(shown.empty());
}

TEST_F(UserTest, AFailingChangePasswordRollsBackThenShowsTheError)
{
    auto holder = db->connect();
    exec(holder.get(), QStringLiteral("update Users set FullName = 'held' where UserID = 200"));
    dm->sqGeneral2->setSql(QStringLiteral("insert into Groups (GroupID, GroupName) values (50, 'pending')"));
    dm->sqGeneral2->execSql();

    bool activeWhenShown = true;
    dm->onShowError = [&](const QString& module, const QString& title, const QString& detail, bool isWarning) {
        activeWhenShown = dm->SQLTransaction1->isActive();
        shown.push_back({module, title, detail, isWarning});
    };
    EXPECT_FALSE(dm->ChangePassword(QStringLiteral("clerk"), QStringLiteral("new")));
    EXPECT_TRUE(dm->LastError.contains(QStringLiteral("update conflicts with concurrent update")))
        << s(dm->LastError);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(s(shown[0].module), "login");
    EXPECT_EQ(s(shown[0].title), s(ChangePasswordTitle));
    EXPECT_EQ(s(shown[0].detail), s(dm->LastError));
    EXPECT_FALSE(shown[0].isWarning);
    EXPECT_FALSE(activeWhenShown);   // rolled back before the dialog

    holder->transaction()->rollback();
    dm->Commit();
    EXPECT_EQ(committedCount(QStringLiteral("select count(*) from Groups where GroupID = 50")), 0);
    EXPECT_TRUE(dm->CheckPassword(QStringLiteral("clerk"), QStringLiteral("clerk-pw")));
}

TEST_F(UserTest, GetUserIDByLoginIgnoresTheCaseOfAsciiLettersOnly)
{
    exec(conn, QStringLiteral("insert into Users (UserID, Login) values (210, :L)"), {{"L", QStringLiteral("Émile")}});
    conn->transaction()->commit();
    EXPECT_EQ(dm->GetUserIDByLogin(QStringLiteral("ADMIN")), 1);
    EXPECT_EQ(dm->GetUserIDByLogin(QStringLiteral("x_1")), 201);
    EXPECT_EQ(dm->GetUserIDByLogin(QStringLiteral("X_1")), 201);
    EXPECT_EQ(dm->GetUserIDByLogin(QStringLiteral("x_2")), -1);   // = compares, _ is no wildcard
    EXPECT_EQ(dm->GetUserIDByLogin(QStringLiteral("émile")), 210);
    EXPECT_EQ(dm->GetUserIDByLogin(QStringLiteral("ÉMILE")), -1);
}

// --------------------------------------------------------- deleting a user

// Run on the embedded engine, and on the server when one is configured.
class DeleteUserTest : public ::testing::TestWithParam<Mode>, protected UserFixture
{
protected:
    void SetUp() override
    {
        ZELKAF_SKIP_WITHOUT_SERVER(GetParam());
        openDatabase(GetParam());
        // SQL role TELLER held by the database users CLERK and OTHER.
        conn->executeImmediate(QStringLiteral("create role TELLER"));
        conn->transaction()->commit();
        conn->executeImmediate(QStringLiteral("grant TELLER to user CLERK"));
        conn->executeImmediate(QStringLiteral("grant TELLER to user OTHER"));
        conn->transaction()->commit();
    }
    void TearDown() override { closeDatabase(); }

    // Committed role memberships as "ROLE>USER", sorted and joined.
    std::string roleGrants()
    {
        auto other = db->connect();
        FbQuery q(other.get());
        q.setSql(QStringLiteral("select trim(RDB$RELATION_NAME), trim(RDB$USER) from RDB$USER_PRIVILEGES "
                                "where RDB$PRIVILEGE = 'M' and RDB$USER_TYPE = 8 "
                                "and RDB$USER <> 'SYSDBA' and RDB$USER <> :Owner"));
        q.setParam(QStringLiteral("Owner"), db->userName().toUpper());
        q.open();
        QStringList out;
        for (q.first(); !q.eof(); q.next())
            out << q.field(0).asString() + QLatin1Char('>') + q.field(1).asString();
        out.sort();
        return out.join(QStringLiteral(", ")).toStdString();
    }

    void addUser(int userID, const QString& login, const QVariant& role)
    {
        exec(conn, QStringLiteral("insert into Users (UserID, Login, FullName, Role) values (:U, :L, 'x', :R)"),
             {{"U", userID}, {"L", login}, {"R", role}});
        conn->transaction()->commit();
    }
};

INSTANTIATE_TEST_SUITE_P(Modes, DeleteUserTest, ::testing::Values(Mode::Embedded, Mode::Server),
                         [](const auto& info) {
                             return info.param == Mode::Embedded ? std::string("Embedded") : std::string("Server");
                         });

TEST_P(DeleteUserTest, RevokesThePlainRoleFromThatLoginOnlyAndDeletesTheRow)
{
    ASSERT_EQ(roleGrants(), "TELLER>CLERK, TELLER>OTHER");

    // The dialog's order: memberships first, in the same transaction.
    dm->OpenSuperConnection();   // as the users window does before its records
    TUser user(dm->ibcSuper, dm->stSuperTrans);
    ASSERT_TRUE(user.DeleteUserGroups(200)) << s(user.LastError);
    dm->LastError = QStringLiteral("previous");
    ASSERT_TRUE(dm->DeleteUser(QStringLiteral("Clerk"))) << s(dm->LastError);
    EXPECT_EQ(s(dm->LastError), "previous");
    EXPECT_FALSE(dm->stSuperTrans->isActive());

    EXPECT_TRUE(userRow(200).isEmpty());
    EXPECT_EQ(committedCount(QStringLiteral("select count(*) from UserGroups where UserID = 200")), 0);
    EXPECT_EQ(roleGrants(), "TELLER>OTHER");

    // Names that are reserved words still name a role and a user.
    conn->executeImmediate(QStringLiteral("create role \"ORDER\""));
    conn->transaction()->commit();
    conn->executeImmediate(QStringLiteral("grant \"ORDER\" to user \"USER\""));
    conn->transaction()->commit();
    addUser(220, QStringLiteral("user"), QStringLiteral("Order"));
    ASSERT_TRUE(dm->DeleteUser(QStringLiteral("user"))) << s(dm->LastError);
    EXPECT_TRUE(userRow(220).isEmpty());
    EXPECT_EQ(roleGrants(), "TELLER>OTHER");
}

TEST_P(DeleteUserTest, FindsOnlyTheLoginAsStoredAndRevokesNothingForAnEmptyRole)
{
    dm->LastError = QStringLiteral("previous");
    // The first routine that needs the administrator connection attaches it.
    EXPECT_FALSE(dm->ibcSuper->isOpen());
    EXPECT_TRUE(dm->DeleteUser(QStringLiteral("clerk")));   // stored as "Clerk"
    EXPECT_TRUE(dm->ibcSuper->isOpen());
    EXPECT_FALSE(userRow(200).isEmpty());

    addUser(221, QStringLiteral("Other"), QString());
    addUser(222, QStringLiteral("nobody"), QVariant());
    EXPECT_TRUE(dm->DeleteUser(QStringLiteral("Other"))) << s(dm->LastError);
    EXPECT_TRUE(dm->DeleteUser(QStringLiteral("nobody"))) << s(dm->LastError);
    EXPECT_TRUE(userRow(221).isEmpty());
    EXPECT_TRUE(userRow(222).isEmpty());
    EXPECT_EQ(s(dm->LastError), "previous");
    EXPECT_EQ(roleGrants(), "TELLER>CLERK, TELLER>OTHER");
}

// Role and login are typed text: unless both are plain identifiers the revoke
// is skipped (its statement never changes), the row still goes, and LastError
// says which name was refused.
TEST_P(DeleteUserTest, ANameThatIsNoPlainIdentifierSkipsTheRevokeButNotTheDeletion)
{
    struct Case
    {
        QString login, role, refused;
    } cases[] = {
        // (Logins unique without regard to case: "cashier" stands beside the
        // stored "Clerk".)
        // Would revoke from OTHER as well if the login were pasted in.
        {QStringLiteral("clerk, other"), QStringLiteral("Teller"), QStringLiteral("clerk, other")},
        {QStringLiteral("clerk\", user \"OTHER"), QStringLiteral("Teller"), QStringLiteral("clerk\", user \"OTHER")},
        {QStringLiteral("cashier"), QStringLiteral("TELLER\" from user \"OTHER\" --"), QStringLiteral("TELLER\" from user \"OTHER\" --")},
        {QStringLiteral("cashier"), QStringLiteral("Teller from user OTHER"), QStringLiteral("Teller from user OTHER")},
        // Ordinary names that are not plain identifiers.
        {QStringLiteral("أحمد"), QStringLiteral("Teller"), QStringLiteral("أحمد")},
        {QStringLiteral("cashier"), QStringLiteral("مدير"), QStringLiteral("مدير")},
        {QStringLiteral("first.last"), QStringLiteral("Teller"), QStringLiteral("first.last")},
        {QStringLiteral("1clerk"), QStringLiteral("Teller"), QStringLiteral("1clerk")},
        {QStringLiteral("cashier"), QStringLiteral("Teller "), QStringLiteral("Teller ")},
        {QStringLiteral("cashier"), QStringLiteral("Teller\n"), QStringLiteral("Teller\n")},
        {QStringLiteral("c") + QString(31, QLatin1Char('x')), QStringLiteral("Teller"), QStringLiteral("c") + QString(31, QLatin1Char('x'))},
    };
    int userID = 300;
    for (const Case& c : cases) {
        SCOPED_TRACE(s(c.login) + " / " + s(c.role));
        addUser(userID, c.login, c.role);
        dm->LastError = QStringLiteral("previous");
        EXPECT_TRUE(dm->DeleteUser(c.login)) << s(dm->LastError);
        EXPECT_TRUE(userRow(userID).isEmpty());
        EXPECT_NE(s(dm->LastError), "previous");
        EXPECT_TRUE(dm->LastError.contains(c.refused)) << s(dm->LastError);
        EXPECT_EQ(roleGrants(), "TELLER>CLERK, TELLER>OTHER");
        ++userID;
    }
    // The longest plain identifier, 31 characters, is accepted.
    const QString longest = QStringLiteral("c") + QString(30, QLatin1Char('x'));
    conn->executeImmediate(QStringLiteral("grant TELLER to user ") + longest.toUpper());
    conn->transaction()->commit();
    addUser(userID, longest, QStringLiteral("Teller"));
    dm->LastError = QStringLiteral("previous");
    EXPECT_TRUE(dm->DeleteUser(longest)) << s(dm->LastError);
    EXPECT_EQ(s(dm->LastError), "previous");
    EXPECT_EQ(roleGrants(), "TELLER>CLERK, TELLER>OTHER");
}

// A failure undoes the whole administrator transaction: the caller's removed
// memberships and, when the deletion fails after the revoke, the revoke.
TEST_P(DeleteUserTest, AFailingDeleteUserLeavesNothingPending)
{
    dm->OpenSuperConnection();   // as the users window does before its records
    TUser user(dm->ibcSuper, dm->stSuperTrans);
    auto unrelatedCommit = [&] {
        ASSERT_TRUE(user.UpdateUser(1, QStringLiteral("unrelated"), QStringLiteral("admin"), -1)) << s(user.LastError);
        dm->stSuperTrans->commit();
        EXPECT_EQ(s(committed(QStringLiteral("select FullName from Users where UserID = 1")).toString()), "unrelated");
    };

    // Revoke then delete: the memberships are still there, so the deletion
    // fails on the foreign key after the revoke has run.
    EXPECT_FALSE(dm->DeleteUser(QStringLiteral("Clerk")));
    EXPECT_TRUE(dm->LastError.contains(QStringLiteral("FOREIGN KEY"))) << s(dm->LastError);
    EXPECT_FALSE(dm->stSuperTrans->isActive());
    unrelatedCommit();
    EXPECT_EQ(roleGrants(), "TELLER>CLERK, TELLER>OTHER");
    EXPECT_FALSE(userRow(200).isEmpty());

    // The role names no SQL role (application roles live in table Roles):
    // nothing was granted, so nothing is revoked and the user goes.
    exec(conn, QStringLiteral("update Users set Role = 'Ghost' where UserID = 200"));
    conn->transaction()->commit();
    ASSERT_TRUE(user.DeleteUserGroups(200)) << s(user.LastError);
    EXPECT_TRUE(dm->DeleteUser(QStringLiteral("Clerk"))) << s(dm->LastError);
    EXPECT_FALSE(dm->stSuperTrans->isActive());
    EXPECT_TRUE(userRow(200).isEmpty());
    EXPECT_EQ(roleGrants(), "TELLER>CLERK, TELLER>OTHER") << "a grant of another role is not touched";
}
