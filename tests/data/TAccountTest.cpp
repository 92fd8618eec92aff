#include "TAccount.h"

#include "AppTest.h"
#include "FbConnection.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "TestDatabase.h"

#include <QSet>
#include <QStandardItemModel>
#include <QVariantMap>

#include <memory>

namespace {

using testdb::addAccount;
using testdb::exec;

constexpr int Member10 = 100;     // in group 10
constexpr int Outsider = 101;     // in no group
constexpr int MemberBoth = 102;   // in groups 10 and 20

// The chart of the privacy cases:
//   1  [1]   Public         top branch
//   2  [11]  Cash           account under 1
//   3  [12]  Deep secret    branch under 1, private to group 20
//   4  [121] Deep account   account under 3
//   5  [2]   Team           top branch, private to group 10
//   6  [21]  Team sub       branch under 5 (public itself)
//   7  [211] Team account   account under 6
//   8  [9]   Orphan         account whose parent 999 does not exist
//   9, 10    Loop A/B       branches that are each other's parent
//   11 [31]  Loop account   account under 9
//   12 [13]  Old            disabled account under 1
class TAccountTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        exec(conn, QStringLiteral("insert into Groups (GroupID, GroupName) values (10, 'ten')"));
        exec(conn, QStringLiteral("insert into Groups (GroupID, GroupName) values (20, 'twenty')"));
        for (int id : {Member10, Outsider, MemberBoth}) {
            exec(conn, QStringLiteral("insert into Users (UserID, Login, FullName) values (:ID, :L, 'x')"),
                 {{QStringLiteral("ID"), id}, {QStringLiteral("L"), QStringLiteral("u%1").arg(id)}});
        }
        exec(conn, QStringLiteral("insert into UserGroups (UserID, GroupID) values (100, 10)"));
        exec(conn, QStringLiteral("insert into UserGroups (UserID, GroupID) values (102, 10)"));
        exec(conn, QStringLiteral("insert into UserGroups (UserID, GroupID) values (102, 20)"));

        addAccount(conn, 1, 0, 2, QStringLiteral("1"), QStringLiteral("Public"));
        addAccount(conn, 2, 1, 1, QStringLiteral("11"), QStringLiteral("Cash"));
        addAccount(conn, 3, 1, 2, QStringLiteral("12"), QStringLiteral("Deep secret"), 1, 20);
        addAccount(conn, 4, 3, 1, QStringLiteral("121"), QStringLiteral("Deep account"));
        addAccount(conn, 5, 0, 2, QStringLiteral("2"), QStringLiteral("Team"), 1, 10);
        addAccount(conn, 6, 5, 2, QStringLiteral("21"), QStringLiteral("Team sub"));
        addAccount(conn, 7, 6, 1, QStringLiteral("211"), QStringLiteral("Team account"));
        addAccount(conn, 8, 999, 1, QStringLiteral("9"), QStringLiteral("Orphan"));
        addAccount(conn, 9, 10, 2, QStringLiteral("3"), QStringLiteral("Loop A"));
        addAccount(conn, 10, 9, 2, QStringLiteral("4"), QStringLiteral("Loop B"));
        addAccount(conn, 11, 9, 1, QStringLiteral("31"), QStringLiteral("Loop account"));
        addAccount(conn, 12, 1, 1, QStringLiteral("13"), QStringLiteral("Old"), 0, 0, 0);
        conn->transaction()->commit();

        account = std::make_unique<TAccount>(conn, conn->transaction());
    }

    void TearDown() override
    {
        account.reset();
        DbTest::TearDown();
    }

    // The accounts (enabled or not) that the statements' own test lets the
    // user see, each once.
    QSet<int> visibleIDs(int user)
    {
        FbQuery v(conn);
        v.setSql(TAccount::VisibleAccountsSql() + QStringLiteral(" order by a.AccountID"));
        v.setParam(QStringLiteral("UserID"), user);
        v.open();
        QSet<int> listed;
        for (v.first(); !v.eof(); v.next())
            listed.insert(v.field(QStringLiteral("AccountID")).asInteger());
        EXPECT_EQ(v.recordCount(), listed.size());
        return listed;
    }

    QStringList search(int user, const QString& text, int type = -1)
    {
        QStringList list;
        int match = -1;
        account->SearchAccounts(list, user, text, match, type);
        return list;
    }

    std::unique_ptr<TAccount> account;
};

} // namespace

TEST_F(TAccountTest, CaptionsAndCodesReadBack)
{
    TAccountInfo info;
    ASSERT_TRUE(account->GetAccount(2, info));
    EXPECT_EQ(account->GetAccountTitle(2), QStringLiteral("[11] Cash"));
    EXPECT_EQ(TAccount::FormatAccountTitle(info), QStringLiteral("[11] Cash"));
    EXPECT_EQ(account->GetAccountName(2), QStringLiteral("Cash"));
    EXPECT_EQ(account->GetAccountCode(2), QStringLiteral("11"));

    // Arabic name: the caption reads back its code.
    addAccount(conn, 40, 1, 1, QStringLiteral("101"), QStringLiteral("الصندوق الرئيسي"));
    const QString caption = account->GetAccountTitle(40);
    EXPECT_EQ(caption, QStringLiteral("[101] الصندوق الرئيسي"));
    EXPECT_EQ(TAccount::GetCodeFromTitle(caption), QStringLiteral("101"));
    EXPECT_EQ(account->GetAccountIDByCode(TAccount::GetCodeFromTitle(caption), true, false), 40);

    EXPECT_EQ(TAccount::GetCodeFromTitle(QStringLiteral("no bracket")), QString());
    EXPECT_EQ(TAccount::GetCodeFromTitle(QStringLiteral("[] empty")), QString());
    EXPECT_EQ(TAccount::GetCodeFromTitle(QStringLiteral("x7] no leading bracket")), QStringLiteral("7"));
    // A "]" that comes first closes an empty code, wherever a "[" follows.
    EXPECT_EQ(TAccount::GetCodeFromTitle(QStringLiteral("]abc")), QString());
    EXPECT_EQ(TAccount::GetCodeFromTitle(QStringLiteral("][11] Cash")), QString());
    EXPECT_EQ(TAccount::GetCodeFromTitle(QStringLiteral("]")), QString());

    // Missing accounts are normal results, not failures.
    account->LastError.clear();
    EXPECT_FALSE(account->GetAccount(4242, info));
    EXPECT_EQ(info.AccountID, 2);   // untouched
    EXPECT_EQ(account->GetAccountTitle(4242), QString());
    EXPECT_EQ(account->GetParentID(4242), 0);
    EXPECT_TRUE(account->LastError.isEmpty());
}

TEST_F(TAccountTest, ReadAccountDefaultsForNullColumns)
{
    exec(conn, QStringLiteral("insert into Accounts (AccountID, ParentAccountID, AccountType, Code, AccountName, "
                              "CreditDebitType) values (50, 1, 1, '50', 'n', null)"));
    exec(conn, QStringLiteral("insert into Accounts (AccountID, ParentAccountID, AccountType, Code, AccountName, "
                              "CreditDebitType) values (51, 1, 1, '51', 'c', 'C')"));
    TAccountInfo info;
    ASSERT_TRUE(account->GetAccount(50, info));
    EXPECT_EQ(info.CreditDebitType, QLatin1Char('B'));
    EXPECT_EQ(info.IsPrivate, 0);
    EXPECT_EQ(info.GroupID, 0);
    EXPECT_EQ(info.Enabled, 1);            // column default
    EXPECT_TRUE(info.AccountDate.isValid());
    EXPECT_EQ(account->GetCreditDebitIndex(51), 2);
    EXPECT_EQ(account->GetCreditDebitIndex(50), 0);

    struct { const char* text; int index; } natures[] = {
        {"", 0}, {"B", 0}, {"d", 1}, {"D", 1}, {"c", 2}, {"Cx", 2}, {"X", 0}};
    for (const auto& n : natures)
        EXPECT_EQ(TAccount::CreditDebitTypeToIndex(QString::fromLatin1(n.text)), n.index) << n.text;
    EXPECT_EQ(TAccount::IndexToCreditDebitType(1), QLatin1Char('D'));
    EXPECT_EQ(TAccount::IndexToCreditDebitType(2), QLatin1Char('C'));
    EXPECT_EQ(TAccount::IndexToCreditDebitType(7), QLatin1Char('B'));
}

TEST_F(TAccountTest, LookupByCode)
{
    addAccount(conn, 60, 1, 1, QStringLiteral("AB-7"), QStringLiteral("Upper"));
    EXPECT_EQ(account->GetAccountIDByCode(QStringLiteral("AB-7"), true, false), 60);
    EXPECT_EQ(account->GetAccountIDByCode(QStringLiteral("ab-7"), true, false), -1);
    EXPECT_EQ(account->GetAccountIDByCode(QStringLiteral("ab-7"), false, false), 60);
    EXPECT_EQ(account->GetAccountIDByCode(QStringLiteral("Zz-9"), false, false), -1);
    EXPECT_EQ(account->LastError, QStringLiteral("Account code[zz-9 not found"));

    // Disabled accounts only when asked for.
    EXPECT_EQ(account->GetAccountIDByCode(QStringLiteral("13"), true, false), -1);
    EXPECT_EQ(account->GetAccountIDByCode(QStringLiteral("13"), true, true), 12);
}

TEST_F(TAccountTest, BranchLeafParentChildrenAndAncestors)
{
    EXPECT_TRUE(account->IsBranch(3));
    EXPECT_FALSE(account->IsLeaf(3));
    EXPECT_TRUE(account->IsLeaf(4));
    EXPECT_FALSE(account->IsBranch(4242));
    EXPECT_FALSE(account->IsLeaf(4242));
    EXPECT_EQ(account->GetParentID(4), 3);

    EXPECT_TRUE(account->HasChildren(1));
    EXPECT_FALSE(account->HasChildren(4));
    addAccount(conn, 70, 0, 2, QStringLiteral("7"), QStringLiteral("Only disabled child"));
    addAccount(conn, 71, 70, 1, QStringLiteral("71"), QStringLiteral("x"), 0, 0, 0);
    EXPECT_TRUE(account->HasChildren(70));

    QString code = QStringLiteral("keep");
    account->GetLastChildCode(4, code);
    EXPECT_EQ(code, QStringLiteral("keep"));
    account->GetLastChildCode(1, code);
    EXPECT_EQ(code, QStringLiteral("13"));   // the disabled child counts too

    TAccounts chain;
    account->GetAncestors(7, chain);
    ASSERT_EQ(chain.size(), 2);
    EXPECT_EQ(chain[0].AccountID, 6);
    EXPECT_EQ(chain[1].AccountID, 5);
    account->GetAncestors(5, chain);
    EXPECT_TRUE(chain.isEmpty());
    account->GetAncestors(4242, chain);
    EXPECT_TRUE(chain.isEmpty());
    // A loop is walked once around and stops.
    account->GetAncestors(11, chain);
    ASSERT_EQ(chain.size(), 2);
    EXPECT_EQ(chain[0].AccountID, 9);
    EXPECT_EQ(chain[1].AccountID, 10);
}

TEST_F(TAccountTest, PrivacyIsTheSameOnEveryPath)
{
    struct Case
    {
        int accountId;
        const char* code;
        int user;
        bool visible;
    };
    const Case cases[] = {
        {2, "11", Outsider, true},       // public chain
        {3, "12", Outsider, false},      // private branch below a public top
        {3, "12", Member10, false},      // ... of a group the user is not in
        {3, "12", MemberBoth, true},
        {4, "121", Outsider, false},     // below the private sub-branch
        {4, "121", Member10, false},
        {4, "121", MemberBoth, true},
        {5, "2", Outsider, false},       // private top branch
        {5, "2", Member10, true},
        {7, "211", Outsider, false},     // two levels below a private top, itself public
        {7, "211", Member10, true},
        {8, "9", MemberBoth, false},     // parent missing: the chain cannot be walked
        {11, "31", MemberBoth, false},   // parent chain loops
        {9, "3", MemberBoth, false},
    };
    for (const Case& c : cases) {
        const QString code = QString::fromLatin1(c.code);
        SCOPED_TRACE(QStringLiteral("account %1 user %2").arg(c.accountId).arg(c.user).toStdString());

        EXPECT_EQ(account->IsVisibleToUser(c.accountId, c.user), c.visible);

        // Search by its code.
        const QString caption = account->GetAccountTitle(c.accountId);
        EXPECT_EQ(search(c.user, code).contains(caption), c.visible);

        // Typed code.
        QString text = code;
        QStringList items;
        EXPECT_TRUE(account->ResolveAccountText(text, items, true, c.user));
        EXPECT_EQ(text == caption, c.visible);
        EXPECT_EQ(items.contains(caption), c.visible);

        // The branch list of its parent (top level: the root list).
        TAccounts list;
        const int parent = account->GetParentID(c.accountId);
        if (parent == 0) {
            ASSERT_TRUE(account->GetRootAccounts(c.user, list));
        } else {
            ASSERT_TRUE(account->GetAccountsListByParentID(c.user, parent, list));
        }
        bool listed = false;
        for (const TAccountInfo& i : list)
            listed = listed || i.AccountID == c.accountId;
        EXPECT_EQ(listed, c.visible);
    }
}

TEST_F(TAccountTest, PrivateGroupOfTheChain)
{
    int group = 0;
    EXPECT_FALSE(account->GetPrivateGroup(2, group));
    EXPECT_EQ(group, 0);   // written only when private
    EXPECT_TRUE(account->GetPrivateGroup(4, group));
    EXPECT_EQ(group, 20);
    EXPECT_TRUE(account->GetPrivateGroup(7, group));
    EXPECT_EQ(group, 10);
    group = 0;
    EXPECT_TRUE(account->GetPrivateGroup(8, group));   // broken chain
    EXPECT_EQ(group, -1);
    EXPECT_TRUE(account->GetPrivateGroup(11, group));  // loop
    EXPECT_EQ(group, -1);
    group = 0;
    EXPECT_FALSE(account->GetPrivateGroup(4242, group));
    EXPECT_EQ(account->Depth, 0);

    // A private top branch of one group above a private sub-branch of
    // another: both memberships are needed.
    addAccount(conn, 80, 5, 2, QStringLiteral("22"), QStringLiteral("Nested"), 1, 20);
    addAccount(conn, 81, 80, 1, QStringLiteral("221"), QStringLiteral("Nested account"));
    EXPECT_TRUE(account->GetPrivateGroup(81, group));
    EXPECT_EQ(group, 10);   // the top-most private row
    EXPECT_FALSE(account->IsVisibleToUser(81, Member10));
    EXPECT_TRUE(account->IsVisibleToUser(81, MemberBoth));
}

TEST_F(TAccountTest, ChainLengthBound)
{
    // B0 (top) <- B1 <- ... <- B51: B50 is 50 branch steps from the top, B51
    // one more. An account right under B50 is still reachable (its first step
    // is free); one under B51 is not.
    const int base = 1000;
    for (int i = 0; i <= 51; ++i)
        addAccount(conn, base + i, i == 0 ? 0 : base + i - 1, 2, QStringLiteral("B%1").arg(i),
                   QStringLiteral("Level %1").arg(i));
    addAccount(conn, 2000, base + 50, 1, QStringLiteral("L50"), QStringLiteral("Leaf under 50"));
    addAccount(conn, 2001, base + 51, 1, QStringLiteral("L51"), QStringLiteral("Leaf under 51"));

    EXPECT_TRUE(account->IsVisibleToUser(base + 50, Outsider));
    EXPECT_FALSE(account->IsVisibleToUser(base + 51, Outsider));
    EXPECT_TRUE(account->IsVisibleToUser(2000, Outsider));
    EXPECT_FALSE(account->IsVisibleToUser(2001, Outsider));
    int group = 0;
    EXPECT_FALSE(account->GetPrivateGroup(2000, group));
    EXPECT_TRUE(account->GetPrivateGroup(2001, group));
    EXPECT_EQ(group, -1);

    // The search and the statements' own test agree with the walk for every
    // account of the chart.
    const QStringList all = search(Outsider, QString());
    const QSet<int> listed = visibleIDs(Outsider);
    for (int id : {base + 49, base + 50, base + 51, 2000, 2001}) {
        EXPECT_EQ(all.contains(account->GetAccountTitle(id)), account->IsVisibleToUser(id, Outsider)) << id;
        EXPECT_EQ(listed.contains(id), account->IsVisibleToUser(id, Outsider)) << id;
    }
}

TEST_F(TAccountTest, ListsAndSearchAgreeWithTheWalkForEveryUser)
{
    FbQuery q(conn);
    q.setSql(QStringLiteral("select AccountID, Enabled from Accounts"));
    q.open();
    QList<int> ids;
    QSet<int> enabled;
    for (q.first(); !q.eof(); q.next()) {
        ids.append(q.field(0).asInteger());
        if (q.field(1).asInteger() == 1)
            enabled.insert(ids.last());
    }
    q.close();
    for (int user : {Member10, Outsider, MemberBoth}) {
        SCOPED_TRACE(user);
        QSet<int> visible;
        QSet<QString> visibleEnabled;
        for (int id : ids) {
            if (account->IsVisibleToUser(id, user)) {
                visible.insert(id);
                if (enabled.contains(id))
                    visibleEnabled.insert(account->GetAccountTitle(id));
            }
        }
        // The statement for lists: disabled rows too.
        EXPECT_EQ(visibleIDs(user), visible);

        const QStringList found = search(user, QString());
        EXPECT_EQ(QSet<QString>(found.begin(), found.end()), visibleEnabled);
        EXPECT_EQ(found.size(), visibleEnabled.size());
    }
}

TEST_F(TAccountTest, SearchReturnsOneItemPerAccount)
{
    addAccount(conn, 90, 1, 1, QStringLiteral("91"), QStringLiteral("Say \"hi\", friend"));
    addAccount(conn, 91, 1, 1, QStringLiteral("92"), QStringLiteral("Friendly"));
    addAccount(conn, 92, 1, 2, QStringLiteral("93"), QStringLiteral("friends branch"));

    QStringList list;
    int match = -1;
    account->SearchAccounts(list, Outsider, QStringLiteral("FRIEND"), match, 1);
    EXPECT_EQ(list, (QStringList{QStringLiteral("[91] Say \"hi\", friend"), QStringLiteral("[92] Friendly")}));
    EXPECT_EQ(match, 1);   // the last one whose name begins with the text

    list.clear();
    match = -1;
    account->SearchAccounts(list, Outsider, QStringLiteral("friend"), match, -1);
    EXPECT_EQ(list.size(), 3);
    EXPECT_EQ(match, 2);

    // Description and code are searched too; disabled accounts are not.
    exec(conn, QStringLiteral("update Accounts set Description = 'petty box' where AccountID = 2"));
    list.clear();
    account->SearchAccounts(list, Outsider, QStringLiteral("petty"), match, -1);
    EXPECT_EQ(list, QStringList{QStringLiteral("[11] Cash")});
    EXPECT_TRUE(search(Outsider, QStringLiteral("Old")).isEmpty());

    // % and _ are plain characters.
    EXPECT_TRUE(search(Outsider, QStringLiteral("%")).isEmpty());
}

// A text longer than a column is not contained in it: the search finds
// nothing there instead of failing, and still finds it in a wider column.
TEST_F(TAccountTest, SearchTextsLongerThanTheirColumnsFindNothing)
{
    const QString description = QString(150, QChar(u'\u0628')) + QStringLiteral(" tail");
    exec(conn, QStringLiteral("update Accounts set Description = :D where AccountID = 2"), {{"D", description}});
    struct Case {
        QString text;
        QStringList found;
    };
    const Case cases[] = {
        {QString(120, QChar(u'\u0628')), {QStringLiteral("[11] Cash")}},   // longer than Code, in Description
        {description, {QStringLiteral("[11] Cash")}},
        {QString(300, QLatin1Char('x')), {}},
        {QString(300, QChar(u'\u0628')), {}},
        {QString(8192, QLatin1Char('x')), {}},
        {QString(40000, QChar(u'\u0628')), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.size());
        account->LastError.clear();
        QStringList list;
        int match = 7;
        account->SearchAccounts(list, Outsider, c.text, match, -1);
        EXPECT_EQ(list, c.found);
        EXPECT_TRUE(account->LastError.isEmpty()) << qPrintable(account->LastError.left(200));
        EXPECT_EQ(match, 7);   // no name begins with the text

        QString typed = c.text;
        QStringList items;
        EXPECT_TRUE(account->ResolveAccountText(typed, items, true, Outsider));
        EXPECT_EQ(items, c.found);
    }
}

TEST_F(TAccountTest, ResolveAccountText)
{
    // The exact code of a visible branch with branches not allowed: the
    // caption, but nothing to choose from.
    QString text = QStringLiteral("1");
    QStringList items{QStringLiteral("stale")};
    EXPECT_TRUE(account->ResolveAccountText(text, items, false, Outsider));
    EXPECT_EQ(text, QStringLiteral("[1] Public"));
    EXPECT_TRUE(items.isEmpty());

    // The exact code of a postable account.
    text = QStringLiteral("11");
    EXPECT_TRUE(account->ResolveAccountText(text, items, false, Outsider));
    EXPECT_EQ(text, QStringLiteral("[11] Cash"));
    EXPECT_EQ(items, QStringList{QStringLiteral("[11] Cash")});

    // The exact code of a hidden account runs the search with the typed text,
    // which finds a visible account whose code contains it, never the hidden
    // one.
    addAccount(conn, 95, 1, 1, QStringLiteral("1210"), QStringLiteral("Near code"));
    text = QStringLiteral("121");
    EXPECT_TRUE(account->ResolveAccountText(text, items, false, Outsider));
    EXPECT_EQ(text, QStringLiteral("[1210] Near code"));
    EXPECT_EQ(items, QStringList{QStringLiteral("[1210] Near code")});

    // Free text: the search's first item, postable accounts only.
    text = QStringLiteral("team");
    EXPECT_TRUE(account->ResolveAccountText(text, items, false, Member10));
    EXPECT_EQ(items, QStringList{QStringLiteral("[211] Team account")});
    EXPECT_EQ(text, items.first());
    text = QStringLiteral("team");
    EXPECT_TRUE(account->ResolveAccountText(text, items, true, Member10));
    EXPECT_EQ(items.size(), 3);

    // Nothing found: the text stays.
    text = QStringLiteral("nothing like it");
    EXPECT_TRUE(account->ResolveAccountText(text, items, true, Member10));
    EXPECT_EQ(text, QStringLiteral("nothing like it"));
    EXPECT_TRUE(items.isEmpty());
}

TEST_F(TAccountTest, ListsAndTree)
{
    // Root list: disabled top-level rows too, by code.
    addAccount(conn, 96, 0, 1, QStringLiteral("0"), QStringLiteral("Closed top"), 0, 0, 0);
    TAccounts roots;
    ASSERT_TRUE(account->GetRootAccounts(Member10, roots));
    QList<int> rootIds;
    for (const TAccountInfo& i : roots)
        rootIds.append(i.AccountID);
    EXPECT_EQ(rootIds, (QList<int>{96, 1, 5}));   // orphan and loop are not top-level

    // Children: enabled only, branches first, then by code.
    TAccounts children;
    ASSERT_TRUE(account->GetAccountsListByParentID(MemberBoth, 1, children));
    QList<int> childIds;
    for (const TAccountInfo& i : children)
        childIds.append(i.AccountID);
    EXPECT_EQ(childIds, (QList<int>{3, 2}));

    // A hidden branch has no visible children, even when asked directly.
    ASSERT_TRUE(account->GetAccountsListByParentID(Outsider, 5, children));
    EXPECT_TRUE(children.isEmpty());
    ASSERT_TRUE(account->GetAccountsListByParentID(Outsider, 6, children));
    EXPECT_TRUE(children.isEmpty());

    QStandardItemModel tree;
    tree.appendRow(new QStandardItem(QStringLiteral("old")));
    account->FillRootNodes(Member10, &tree);
    ASSERT_EQ(tree.rowCount(), 3);
    EXPECT_EQ(tree.item(0)->text(), QStringLiteral("[0] Closed top"));
    EXPECT_EQ(tree.item(0)->data(TAccount::ImageIndexRole).toInt(), 1);
    EXPECT_EQ(tree.item(1)->text(), QStringLiteral("[1] Public"));
    EXPECT_EQ(tree.item(1)->data(TAccount::AccountIDRole).toInt(), 1);
    EXPECT_EQ(tree.item(1)->data(TAccount::ImageIndexRole).toInt(), 9);
    EXPECT_EQ(tree.item(2)->data(TAccount::ImageIndexRole).toInt(), 10);   // private top branch

    QStandardItem* team = tree.item(2);
    ASSERT_TRUE(account->FillChildNodes(Member10, 5, &tree, team));
    ASSERT_EQ(team->rowCount(), 1);
    EXPECT_EQ(team->child(0)->text(), QStringLiteral("[21] Team sub"));
    EXPECT_EQ(team->child(0)->data(TAccount::AccountIDRole).toInt(), 6);
    EXPECT_EQ(team->child(0)->data(TAccount::ImageIndexRole).toInt(), 0);
    ASSERT_TRUE(account->FillChildNodes(Member10, 6, &tree, team->child(0)));
    EXPECT_EQ(team->child(0)->child(0)->data(TAccount::ImageIndexRole).toInt(), 1);
}

TEST_F(TAccountTest, SharedTransactionSeesPendingRowsAndCommitStoresThem)
{
    addAccount(conn, 97, 1, 1, QStringLiteral("97"), QStringLiteral("Pending"));
    EXPECT_EQ(account->GetAccountIDByCode(QStringLiteral("97"), true, false), 97);
    account->Commit();
    EXPECT_FALSE(conn->transaction()->isActive());

    auto other = db->connect();
    TAccount reader(other.get(), other->transaction());
    EXPECT_EQ(reader.GetAccountTitle(97), QStringLiteral("[97] Pending"));
}
