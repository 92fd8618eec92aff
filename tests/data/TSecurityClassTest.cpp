/*
 * Checks which rights a TSecurityClass object reports for a role, given the text in the role's
 * Functions column and the Enabled value in Config. The fixture lends one query to the objects
 * under test; a test writes its rows first, then constructs the object or calls LoadRights,
 * because that is when the rows are read. Most comparisons go through granted(), which turns the
 * passing checks into a set of names, so a right too many fails a test just as a missing one does.
 * The last test closes the connection and expects the database error to come out as an exception.
 */
#include "TSecurityClass.h"

#include "AppTest.h"
#include "FbConnection.h"
#include "FbError.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "TestDatabase.h"

#include <QVariantMap>
#include <set>
#include <string>
#include <vector>

namespace {

using testdb::exec;

using Check = bool (TSecurityClass::*)() const;

// Pairs each check with the name used in the expected sets. A check left out of this table is
// invisible to granted(), so a right wrongly given by it would go unnoticed.
const std::vector<std::pair<std::string, Check>>& allChecks()
{
    // Static, so the table is built on the first call and the returned reference stays valid
    // afterwards.
    static const std::vector<std::pair<std::string, Check>> checks = {
        {"IsSysAdm", &TSecurityClass::IsSysAdm},
        {"IsAccAdm", &TSecurityClass::IsAccAdm},
        {"CanUseAcc", &TSecurityClass::CanUseAcc},
        {"CanReadAcc", &TSecurityClass::CanReadAcc},
        {"IsChqAdm", &TSecurityClass::IsChqAdm},
        {"CanUseChq", &TSecurityClass::CanUseChq},
        {"CanReadChq", &TSecurityClass::CanReadChq},
        {"IsStkAdm", &TSecurityClass::IsStkAdm},
        {"CanUseStk", &TSecurityClass::CanUseStk},
        {"CanReadStk", &TSecurityClass::CanReadStk},
        {"IsSalAdm", &TSecurityClass::IsSalAdm},
        {"CanUseSal", &TSecurityClass::CanUseSal},
        {"CanReadSal", &TSecurityClass::CanReadSal},
        {"IsDocAdm", &TSecurityClass::IsDocAdm},
        {"CanUseDoc", &TSecurityClass::CanUseDoc},
        {"CanReadDoc", &TSecurityClass::CanReadDoc},
        {"IsProcAdm", &TSecurityClass::IsProcAdm},
        {"CanUseProc", &TSecurityClass::CanUseProc},
        {"CanReadProc", &TSecurityClass::CanReadProc},
        {"IsClientAdm", &TSecurityClass::IsClientAdm},
        {"CanUseClient", &TSecurityClass::CanUseClient},
        {"CanReadClient", &TSecurityClass::CanReadClient},
        {"IsVoucherAdm", &TSecurityClass::IsVoucherAdm},
        {"CanUseVoucher", &TSecurityClass::CanUseVoucher},
        {"CanReadVoucher", &TSecurityClass::CanReadVoucher},
        {"CanEditAccounts", &TSecurityClass::CanEditAccounts},
    };
    return checks;
}

// Calls each check through its member pointer and keeps the names of those that return true. For a
// role with "salrdr" the result is {"CanReadSal"}.
std::set<std::string> granted(const TSecurityClass& s)
{
    std::set<std::string> r;
    for (const auto& [name, check] : allChecks())
        if ((s.*check)())
            r.insert(name);
    return r;
}

class TSecurityClassTest : public DbTest
{
protected:
    void SetUp() override
    {
        // The base set-up runs first because the query is built on conn, which comes from the base
        // class.
        DbTest::SetUp();
        query = std::make_unique<FbQuery>(conn);
    }

    void TearDown() override
    {
        // The query goes before the base tear-down, so that it does not outlive the connection it
        // points to.
        query.reset();
        DbTest::TearDown();
    }

    // An invalid variant stores NULL; tests use that to create a role whose text setFunctions
    // fills in later.
    void addRole(const QString& name, const QVariant& functions)
    {
        exec(conn, QStringLiteral("insert into Roles (RoleName, Functions) values (:RoleName, :Functions)"),
             {{QStringLiteral("RoleName"), name}, {QStringLiteral("Functions"), functions}});
    }

    // The role must already have been added: an update that matches no row changes nothing and
    // raises no error.
    void setFunctions(const QString& name, const QVariant& functions)
    {
        exec(conn, QStringLiteral("update Roles set Functions = :Functions where RoleName = :RoleName"),
             {{QStringLiteral("RoleName"), name}, {QStringLiteral("Functions"), functions}});
    }

    // The settings row; an invalid value stores NULL.
    void setEnabled(const QVariant& enabled)
    {
        // Creates row 1 or overwrites it, so it works both after Config has been emptied and when
        // called again in the same test.
        exec(conn, QStringLiteral("update or insert into Config (ID, Enabled) values (1, :Enabled) matching (ID)"),
             {{QStringLiteral("Enabled"), enabled}});
    }

    // Owned by the fixture; the objects under test get the raw pointer.
    std::unique_ptr<FbQuery> query;
};

// The names in expected must be spelled as in allChecks(), since they are compared as text.
struct RightsCase
{
    const char* what;
    QVariant functions;
    std::set<std::string> expected;
};

} // namespace

// Data entry allowed here, so that CanEditAccounts follows CanUseAcc.
TEST_F(TSecurityClassTest, FunctionsTextGivesTheRightsAndTheirImplications)
{
    setEnabled(-1);
    addRole(QStringLiteral("Staff"), QVariant());

    const std::set<std::string> acc = {"IsAccAdm", "CanUseAcc", "CanReadAcc", "CanEditAccounts"};
    // In the first case "AccAdm, Chq" gives two names: the first brings the three accounting
    // rights and CanEditAccounts, the second CanUseChq and CanReadChq, six in all.
    const std::vector<RightsCase> cases = {
        {"administer and write of two modules", QStringLiteral("AccAdm, Chq"),
         {"IsAccAdm", "CanUseAcc", "CanReadAcc", "CanEditAccounts", "CanUseChq", "CanReadChq"}},
        {"sysadm implies nothing", QStringLiteral("sysadm"), {"IsSysAdm"}},
        {"read only", QStringLiteral("salrdr"), {"CanReadSal"}},
        {"write of accounting", QStringLiteral("acc"), {"CanUseAcc", "CanReadAcc", "CanEditAccounts"}},
        {"read of accounting does not edit", QStringLiteral("accrdr"), {"CanReadAcc"}},
        {"upper case", QStringLiteral("ACCADM"), acc},
        {"NULL", QVariant(), {}},
        {"empty", QStringLiteral(""), {}},
        {"blanks only", QStringLiteral("  ,  ,"), {}},
        {"whole names only", QStringLiteral("xacc,acc2 accadmin sys adm chqad,docrdrx"), {}},
        {"unknown names", QStringLiteral("مدير,admin,all,*"), {}},
        {"quoted name keeps its blank", QStringLiteral("\"acc adm\""), {}},
        {"quoted name", QStringLiteral("\"AccAdm\" \"sysadm\""),
         {"IsAccAdm", "CanUseAcc", "CanReadAcc", "CanEditAccounts", "IsSysAdm"}},
        {"blanks, tabs, line ends and empty names as separators",
         QStringLiteral("  DocRdr\tSTK,,\"proc\" \r\nVOUCHERADM,  "),
         {"CanReadDoc", "CanUseStk", "CanReadStk", "CanUseProc", "CanReadProc", "IsVoucherAdm", "CanUseVoucher",
          "CanReadVoucher"}},
        {"no comma needed", QStringLiteral("clientrdr stkadm"),
         {"CanReadClient", "IsStkAdm", "CanUseStk", "CanReadStk"}},
        // Unicode case folding would read the long s as "s" and the Kelvin
        // sign as "k".
        {"letters that only fold to ASCII", QStringLiteral(u"\u017Fysadm,st\u212Aadm"), {}},
    };
    // The same row is rewritten for each case and a new object reads it, so no right can carry
    // over from the case before.
    for (const RightsCase& c : cases) {
        SCOPED_TRACE(c.what);
        setFunctions(QStringLiteral("Staff"), c.functions);
        TSecurityClass s(1, QStringLiteral("Staff"), query.get());
        EXPECT_EQ(granted(s), c.expected);
    }
}

TEST_F(TSecurityClassTest, EachRightImpliesOnlyTheLowerRightsOfItsOwnModule)
{
    setEnabled(-1);
    addRole(QStringLiteral("Staff"), QVariant());

    struct Module { const char* prefix; const char* adm; const char* use; const char* read; };
    const Module modules[] = {
        {"acc", "IsAccAdm", "CanUseAcc", "CanReadAcc"},
        {"chq", "IsChqAdm", "CanUseChq", "CanReadChq"},
        {"stk", "IsStkAdm", "CanUseStk", "CanReadStk"},
        {"sal", "IsSalAdm", "CanUseSal", "CanReadSal"},
        {"doc", "IsDocAdm", "CanUseDoc", "CanReadDoc"},
        {"proc", "IsProcAdm", "CanUseProc", "CanReadProc"},
        {"client", "IsClientAdm", "CanUseClient", "CanReadClient"},
        {"voucher", "IsVoucherAdm", "CanUseVoucher", "CanReadVoucher"},
    };
    for (const Module& m : modules) {
        const QString prefix = QString::fromLatin1(m.prefix);
        // For the prefix "stk" this gives "stkadm" with three rights, "stk" with two and "stkrdr"
        // with one.
        const std::pair<QString, std::set<std::string>> rights[] = {
            {prefix + QStringLiteral("adm"), {m.adm, m.use, m.read}},
            {prefix, {m.use, m.read}},
            {prefix + QStringLiteral("rdr"), {m.read}},
        };
        // The pair is copied, not bound by reference, because expected may be extended below while
        // the array is const.
        for (auto [right, expected] : rights) {
            SCOPED_TRACE(right.toStdString());
            // Editing accounts follows the right to use them, so "accadm" and "acc" gain it and
            // "accrdr" does not.
            if (prefix == QStringLiteral("acc") && expected.count("CanUseAcc"))
                expected.insert("CanEditAccounts");
            setFunctions(QStringLiteral("Staff"), right);
            TSecurityClass s(1, QStringLiteral("Staff"), query.get());
            EXPECT_EQ(granted(s), expected);
            // Rights holds the names read from the text, not what they imply: "accadm" leaves one
            // entry although four checks pass.
            EXPECT_EQ(s.Rights, QStringList{right});
        }
    }
}

TEST_F(TSecurityClassTest, RoleIsFoundByItsLowerCaseNameAndOnlyThatRoleCounts)
{
    addRole(QStringLiteral("Auditors"), QStringLiteral("accrdr"));
    addRole(QStringLiteral("Clerks"), QStringLiteral("chq"));
    addRole(QStringLiteral("محاسب"), QStringLiteral("docrdr"));
    addRole(QStringLiteral("O'Brien"), QStringLiteral("stkrdr"));

    // The surrounding blanks, tab and line end are dropped and the letters lowered, giving
    // "auditors", which still has to find the row stored as "Auditors".
    TSecurityClass auditors(7, QStringLiteral(" \taUDITORS \r\n"), query.get());
    EXPECT_EQ(auditors.UserID, 7);
    EXPECT_EQ(auditors.RoleName, QStringLiteral("auditors"));
    EXPECT_EQ(granted(auditors), std::set<std::string>{"CanReadAcc"});
    // The borrowed query is handed back closed, ready for the next user.
    EXPECT_FALSE(query->isOpen());

    TSecurityClass arabic(1, QStringLiteral("  محاسب "), query.get());
    EXPECT_EQ(arabic.RoleName, QStringLiteral("محاسب"));
    EXPECT_EQ(granted(arabic), std::set<std::string>{"CanReadDoc"});

    // Pasted unescaped into the statement, the apostrophe would end the SQL literal early.
    TSecurityClass quote(1, QStringLiteral("o'brien"), query.get());
    EXPECT_EQ(granted(quote), std::set<std::string>{"CanReadStk"});

    // Only ASCII letters are lower-cased on the program's side.
    EXPECT_EQ(TSecurityClass(1, QStringLiteral("ÉQUIPE A"), query.get()).RoleName, QStringLiteral("Équipe a"));

    // An unknown role means no rights, not an error. The third name would match every row if it
    // were pasted into the statement, and "auditor" shows that the start of a stored name is not
    // enough.
    for (const QString& missing : {QStringLiteral("nobody"), QStringLiteral(""),
                                   QStringLiteral("x' or '1'='1"), QStringLiteral("auditor")}) {
        SCOPED_TRACE(missing.toStdString());
        TSecurityClass none(1, missing, query.get());
        EXPECT_TRUE(none.Rights.isEmpty());
        EXPECT_TRUE(granted(none).empty());
    }
}

TEST_F(TSecurityClassTest, EntryIsLockedUnlessConfigEnabledIsMinusOne)
{
    addRole(QStringLiteral("Boss"), QStringLiteral("accadm"));

    // With row false, Config stays empty and enabled is not used.
    struct LockCase { const char* what; bool row; QVariant enabled; bool locked; };
    const LockCase cases[] = {
        {"no Config row", false, QVariant(), true},
        {"Enabled 1", true, 1, true},
        {"Enabled 0", true, 0, true},
        {"Enabled NULL", true, QVariant(), true},
        {"Enabled 2", true, 2, true},
        {"Enabled -1", true, -1, false},
    };
    for (const LockCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the row of the case before, without which the case with no row would not be
        // tested if the order changed.
        exec(conn, QStringLiteral("delete from Config"));
        if (c.row)
            setEnabled(c.enabled);
        TSecurityClass s(1, QStringLiteral("Boss"), query.get());
        EXPECT_EQ(s.EntryLocked, c.locked);
        EXPECT_TRUE(s.IsAccAdm());
        EXPECT_TRUE(s.CanUseAcc());
        // The lock takes away CanEditAccounts alone; the two checks above pass in every case,
        // locked or not.
        EXPECT_EQ(s.CanEditAccounts(), !c.locked);
    }
}

TEST_F(TSecurityClassTest, LoadRightsReadsRightsAndLockAfreshForTheSameRole)
{
    addRole(QStringLiteral("Staff"), QStringLiteral("acc"));
    setEnabled(-1);
    TSecurityClass s(3, QStringLiteral("Staff"), query.get());
    // Confirms the starting point, since the later loss of this right would otherwise prove
    // nothing.
    ASSERT_TRUE(s.CanEditAccounts());

    // A second role with other rights appears: only the role given at
    // creation is read again.
    setFunctions(QStringLiteral("Staff"), QStringLiteral("chqrdr"));
    addRole(QStringLiteral("Other"), QStringLiteral("sysadm"));
    setEnabled(1);
    query->setSql(QStringLiteral("select RoleName from Roles"));
    query->open();   // the caller's query may be left open on anything
    // Must replace the caller's open statement with its own. The object was built from "acc" with
    // entry allowed and now has to show "chqrdr" and the lock, with nothing of the "sysadm" held
    // by the other role.
    s.LoadRights(query.get());
    EXPECT_EQ(s.RoleName, QStringLiteral("staff"));
    EXPECT_EQ(s.Rights, QStringList{QStringLiteral("chqrdr")});
    EXPECT_EQ(granted(s), std::set<std::string>{"CanReadChq"});
    EXPECT_TRUE(s.EntryLocked);
    EXPECT_FALSE(query->isOpen());

    // The role gone: no right is left over from before.
    exec(conn, QStringLiteral("delete from Roles where RoleName = 'Staff'"));
    // With no row to read, the old list has to be emptied and not just left as it was.
    s.LoadRights(query.get());
    EXPECT_TRUE(s.Rights.isEmpty());
    EXPECT_TRUE(granted(s).empty());
}

TEST_F(TSecurityClassTest, DatabaseErrorsReachTheCaller)
{
    addRole(QStringLiteral("Staff"), QStringLiteral("accadm"));
    setEnabled(-1);
    TSecurityClass s(1, QStringLiteral("Staff"), query.get());
    ASSERT_TRUE(s.IsAccAdm());

    // The object was loaded while the connection was open, so both paths are covered: building a
    // new one and reloading an existing one. A lost connection must not look like a role without
    // rights.
    conn->close();
    EXPECT_THROW(TSecurityClass(1, QStringLiteral("Staff"), query.get()), FbError);
    EXPECT_THROW(s.LoadRights(query.get()), FbError);

    // This connection knows its database but is not opened, unlike the one above, which was open
    // and then closed. It is declared before the query that points to it, so it is destroyed after
    // it.
    FbConnection never;
    never.setDatabaseName(db->databaseName());
    FbQuery q(&never);
    EXPECT_THROW(TSecurityClass(1, QStringLiteral("Staff"), &q), FbError);
}
