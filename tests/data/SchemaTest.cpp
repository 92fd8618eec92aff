/*
 * Tests that a newly created Firebird database really has the tables, generators, key triggers,
 * constraints, lookup rows and first administrator the programs depend on. SQL goes through the
 * small helpers at the top: run executes a statement, and scalar, column, failureOf and insertRow
 * reduce its outcome to a value that can be compared. The SchemaDb tests run once on an embedded
 * database and once on a server, while the SchemaTest ones use the connection of their DbTest
 * base. The SchemaCreator tests call DatabaseCreator themselves, then open the result as a client
 * would, or check that a failed creation left nothing behind. Tests that write rows set up the
 * parent rows first, because foreign keys are in force from the start.
 */
#include "DatabaseCreator.h"
#include "PasswordDigest.h"
#include "FbConnection.h"
#include "FbError.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "ParamList.h"
#include "Schema.h"
#include "TestDatabase.h"

#include <QScopeGuard>

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QVariantMap>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Converts to standard strings so that a failed EXPECT_EQ on two lists prints readable names.
std::vector<std::string> toStd(const QStringList& list)
{
    std::vector<std::string> out;
    for (const QString& s : list)
        out.push_back(s.toStdString());
    return out;
}

// Executes one statement and hands the caller the query with its result still open. Callers may
// pass more parameters than the SQL mentions: insertRow passes three to each insert and the
// constraints test passes :Admin to statements without it, so setParam has to accept names the
// statement does not use. An FbError from execution passes through to the caller.
std::unique_ptr<FbQuery> run(FbConnection* c, const QString& sql, const QVariantMap& params = {})
{
    auto q = std::make_unique<FbQuery>(c);
    q->setSql(sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q->setParam(it.key(), it.value());
    q->execSql();
    return q;
}

// Reads the first column of the first row. With no row the result is an invalid QVariant, which
// toInt() turns into 0 and toString() into an empty string, so a caller that must tell a missing
// row from a zero has to check for it.
QVariant scalar(FbConnection* c, const QString& sql, const QVariantMap& params = {})
{
    auto q = run(c, sql, params);
    if (q->isEmpty())
        return {};
    return q->field(0).value();
}

// The first column of every row, trimmed (the catalogue pads its names).
QStringList column(FbConnection* c, const QString& sql)
{
    auto q = run(c, sql);
    QStringList out;
    for (q->first(); !q->eof(); q->next())
        out << q->field(0).asString().trimmed();
    return out;
}

// The error text of a statement that must fail; "<succeeded>" when it did not.
QString failureOf(FbConnection* c, const QString& sql, const QVariantMap& params = {})
{
    try {
        run(c, sql, params);
    } catch (const FbError& e) {
        return e.message();
    }
    return QStringLiteral("<succeeded>");
}

// The fewest columns a row of each table with a database-assigned key needs
// besides its key (the NOT NULL ones). :Tag is a value unique to each insert,
// :Account an existing account.
struct MinimalRow {
    const char* table;
    const char* columns;
    const char* values;
};

// The key trigger test looks up a row here for each entry of Schema::assignedKeys() and stops when
// there is none, so a new assigned key needs a line in this table. Empty columns mean that the
// table accepts a row made of defaults alone.
const MinimalRow kMinimalRows[] = {
    {"TRANS", "AccountID, Debit, Credit, EntryID, UserName", ":Account, 10, 0, 1, 'admin'"},
    {"ENTRYFORMS", "", ""},
    {"REPORTS", "", ""},
    {"ROLES", "", ""},
    {"MESSAGES", "", ""},
    {"EMAILS", "", ""},
    {"BANKS", "", ""},
    {"CHEQUETRANS", "", ""},
    {"CHEQUEBOOKS", "", ""},
    {"ITEMS", "ItemCode, ItemName, HasExpiary, DefaultExpiaryDays", ":Tag, 'item', 0, 0"},
    {"SUBUNITS", "ItemID, UnitName, UnitCount, UnitPrice, SalesPrice", "1, 'unit', 1, 2.5, 3"},
    {"STOCKTRANS", "", ""},
    {"CLIENTS", "", ""},
    {"PROCITEMS", "", ""},
    {"PROCITEMSHISTORY", "", ""},
    {"INSTALLMENTPARTS", "", ""},
};

// Ignores case, so ITEMS and Items find the same entry. The pointer refers to the static table
// above and stays valid; it is null for an unlisted table, which callers must check before passing
// the row to insertRow.
const MinimalRow* minimalRow(const QString& table)
{
    for (const MinimalRow& r : kMinimalRows)
        if (table.compare(QLatin1String(r.table), Qt::CaseInsensitive) == 0)
            return &r;
    return nullptr;
}

// The account that insertRow binds to :Account. A test that inserts the TRANS row has to create it
// with addAccount first, or the foreign key refuses the entry.
constexpr int UsedAccount = 1;

// Inserts a minimal row into `table` and returns the key it got. `key` null:
// the key column is left out of the insert; otherwise that value is written.
int insertRow(FbConnection* c, const MinimalRow& row, const QString& keyColumn, const QVariant& key)
{
    // Static, so the number goes on rising across calls and tables: the tags run T1, T2, T3 and
    // two ITEMS rows in one database never share an ItemCode, which must be unique.
    static int tag = 0;
    const QString table = QLatin1String(row.table);
    QString columns = QLatin1String(row.columns);
    QString values = QLatin1String(row.values);
    // A key of 0 is not a null QVariant, so it is written out. For ITEMS with key 0 the columns
    // become "ItemID, ItemCode, ItemName, HasExpiary, DefaultExpiaryDays" and the values ":Key,
    // :Tag, 'item', 0, 0". This is what lets the tests tell a key left out from a key given as
    // zero.
    if (!key.isNull()) {
        columns = columns.isEmpty() ? keyColumn : keyColumn + QStringLiteral(", ") + columns;
        values = values.isEmpty() ? QStringLiteral(":Key") : QStringLiteral(":Key, ") + values;
    }
    // An insert with an empty column list is not valid SQL, so a row without columns or key uses
    // the other form: for REPORTS that is "insert into REPORTS default values returning ReportID".
    // The returning clause reports the key after the before-insert trigger has run, so it shows
    // the value actually stored.
    const QString sql = columns.isEmpty()
        ? QStringLiteral("insert into %1 default values returning %2").arg(table, keyColumn)
        : QStringLiteral("insert into %1 (%2) values (%3) returning %4").arg(table, columns, values, keyColumn);
    auto q = run(c, sql, {{QStringLiteral("Key"), key},
                          {QStringLiteral("Tag"), QStringLiteral("T%1").arg(++tag)},
                          {QStringLiteral("Account"), UsedAccount}});
    return q->field(0).asInteger();
}

// Puts the id into the Arabic name, so accounts added with different ids also have different
// names. The AccountID is always explicit here.
void addAccount(FbConnection* c, int id)
{
    run(c, QStringLiteral("insert into Accounts (AccountID, AccountName, AccountType) values (:ID, :Name, 1)"),
        {{QStringLiteral("ID"), id}, {QStringLiteral("Name"), QStringLiteral("حساب %1").arg(id)}});
}

// Gives 0 when the login does not exist, since scalar then returns an invalid value; callers
// assert that the result is positive.
int adminUserId(FbConnection* c)
{
    return scalar(c, QStringLiteral("select UserID from Users where Login = :Login"),
                  {{QStringLiteral("Login"), QString::fromLatin1(TestDatabase::AdminLogin)}})
        .toInt();
}

} // namespace

// ------------------------------------------------- in both connection modes

class SchemaDb : public ::testing::TestWithParam<TestDatabase::Mode>
{
protected:
    // Leaves conn null when the mode cannot run. FAIL and GTEST_SKIP both return from SetUp, and
    // GoogleTest then does not run the test body, so the tests may use conn without checking it.
    void SetUp() override
    {
        if (GetParam() == TestDatabase::Mode::Server && !TestDatabase::serverAvailable()) {
            // Turns the silent skip into a failure where a server is expected, such as on a build
            // machine. The variable is read as an integer, so "1" switches this on, while "yes" or
            // an unset variable reads as 0 and leaves the skip.
            if (qEnvironmentVariableIntValue("ZELKAF_REQUIRE_SERVER"))
                FAIL() << "server tests required but ZELKAF_TEST_SERVER is not set";
            GTEST_SKIP() << "no Firebird server configured for tests";
        }
        db = std::make_unique<TestDatabase>(GetParam());
        connection = db->connect();
        conn = connection.get();
    }

    // The declaration order matters: members are destroyed in reverse, so the connection goes
    // before the TestDatabase it was opened from. The raw conn only borrows what connection owns
    // and exists to keep the calls short.
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<FbConnection> connection;
    FbConnection* conn = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Schema, SchemaDb,
                         ::testing::Values(TestDatabase::Mode::Embedded, TestDatabase::Mode::Server),
                         [](const auto& info) {
                             // The returned text ends the test name, as in
                             // "Schema/SchemaDb.<test>/Embedded", so a filter can pick one mode.
                             // GoogleTest requires these names to be unique and limited to
                             // letters, digits and underscores.
                             return info.param == TestDatabase::Mode::Embedded ? std::string("Embedded")
                                                                               : std::string("Server");
                         });

TEST_P(SchemaDb, CatalogueHoldsTheTablesAndGeneratorsOfTheSchema)
{
    // Tables the schema created are those without a system flag; views share RDB$RELATIONS with
    // tables and are kept out by their non-null RDB$VIEW_BLR.
    QStringList tables = column(conn, QStringLiteral(
        "select RDB$RELATION_NAME from RDB$RELATIONS "
        "where coalesce(RDB$SYSTEM_FLAG, 0) = 0 and RDB$VIEW_BLR is null"));
    QStringList generators = column(conn, QStringLiteral(
        "select RDB$GENERATOR_NAME from RDB$GENERATORS where coalesce(RDB$SYSTEM_FLAG, 0) = 0"));
    tables.sort();
    generators.sort();

    QStringList listedTables = Schema::tableNames();
    QStringList listedGenerators = Schema::generatorNames();
    listedTables.sort();
    listedGenerators.sort();
    // Both sides are sorted, so only content counts. The comparison works in both directions: a
    // table created but not listed fails just like one listed but not created.
    EXPECT_EQ(toStd(tables), toStd(listedTables));
    EXPECT_EQ(toStd(generators), toStd(listedGenerators));

    // What the programs' statements name, whatever the schema's own lists say.
    const char* const requiredTables[] = {
        "Accounts", "Trans", "TransTitles", "TransTypes", "EntryForms", "Reports", "ReportAccounts",
        "ReportTypes", "Users", "Groups", "UserGroups", "Roles", "Config", "Messages", "Log", "EMAILS",
        "Documents", "TransDocuments", "ChequeDocuments", "StockBatchDocuments", "Banks", "Cheques",
        "ChequeTrans", "ChequeStates", "ChequeBooks", "Vouchers", "TransRequests", "Items", "SubUnits",
        "Stocks", "StockBatches", "StockTrans", "StockActions", "StockStatuses", "Clients",
        "ClientGroups", "Procedures", "ProcGroups", "ProcItems", "ProcHistory", "ProcItemsHistory",
        "ProcStates", "Installments", "InstallmentParts", "Folders",
    };
    const char* const requiredGenerators[] = {
        "AccountIDGen", "EntryIDGen", "GenTransNum", "DOCUMENTS_DOCUMENTID_GEN", "USERS_USERID_GEN",
        "REPORTS_REPORTID_GEN", "emails_emailid_Gen", "Cheques_ChequeID_Gen", "VOUCHERS_VOUCHERID_GEN",
        "PaymentVoucherGen", "Items_ItemID_Gen", "STOCKBATCHES_BATCHID_GEN", "BillID_Gen",
        "PROCEDUREIDGEN", "PROCHISTORY_PROCHID_GEN", "INSTALLMENTS_INSTALLMENTID_GEN",
        "FOLDER_FOLDERID_GEN",
    };
    // Firebird stores unquoted identifiers in upper case, so the mixed spelling used in statements
    // is raised before the lookup: "emails_emailid_Gen" is sought as "EMAILS_EMAILID_GEN".
    for (const char* t : requiredTables)
        EXPECT_TRUE(tables.contains(QString::fromLatin1(t).toUpper())) << "missing table " << t;
    for (const char* g : requiredGenerators)
        EXPECT_TRUE(generators.contains(QString::fromLatin1(g).toUpper())) << "missing generator " << g;
}

TEST_P(SchemaDb, AssignedKeysAreFilledByTheirTriggerWhenLeftOutOrZero)
{
    addAccount(conn, UsedAccount);
    ASSERT_FALSE(Schema::assignedKeys().isEmpty());
    // Starts far above what the generators reach in a new database, so a key given by the caller
    // cannot collide with a generated one or be mistaken for it.
    int explicitKey = 1000000;
    for (const Schema::AssignedKey& k : Schema::assignedKeys()) {
        SCOPED_TRACE(k.table.toStdString());
        // The trigger name is bound as a parameter and compared as it stands, and so is the table
        // name below. Schema::assignedKeys() must therefore hold both in the spelling of the
        // catalogue.
        auto trigger = run(conn, QStringLiteral(
            "select RDB$RELATION_NAME, RDB$TRIGGER_TYPE, coalesce(RDB$TRIGGER_INACTIVE, 0) "
            "from RDB$TRIGGERS where RDB$TRIGGER_NAME = :Name"),
            {{QStringLiteral("Name"), k.trigger}});
        ASSERT_EQ(trigger->recordCount(), 1) << "no trigger " << k.trigger.toStdString();
        EXPECT_EQ(trigger->field(0).asString().trimmed(), k.table);
        EXPECT_EQ(trigger->field(1).asInteger(), 1) << "not a before-insert trigger";
        EXPECT_EQ(trigger->field(2).asInteger(), 0) << "inactive";

        const MinimalRow* row = minimalRow(k.table);
        ASSERT_NE(row, nullptr) << "no minimal row for " << k.table.toStdString();
        // GEN_ID with a step of 0 reads the generator without advancing it, so the check itself
        // does not disturb the numbering.
        const QString genNow = QStringLiteral("select GEN_ID(%1, 0) from RDB$Database").arg(k.generator);

        // Both ways of asking for a key must draw from the generator. With the generator at 0,
        // leaving the key out gives 1 and passing zero gives 2, and the generator then stands at
        // 2. That last comparison is what ties the key to this generator and not to another one
        // that is also rising.
        const int leftOut = insertRow(conn, *row, k.key, QVariant());
        const int zero = insertRow(conn, *row, k.key, 0);
        EXPECT_GT(leftOut, 0);
        EXPECT_GT(zero, leftOut);
        EXPECT_EQ(scalar(conn, genNow).toLongLong(), zero) << "the key does not come from " << k.generator.toStdString();

        // A key the caller gives is kept and draws nothing from the generator.
        ++explicitKey;
        EXPECT_EQ(insertRow(conn, *row, k.key, explicitKey), explicitKey);
        EXPECT_EQ(scalar(conn, genNow).toLongLong(), zero);
    }
    conn->transaction()->commit();
}

// ------------------------------------------------------ on embedded copies

class SchemaTest : public DbTest
{
};

// Covers the two ways of numbering used side by side: a program draws a number first and inserts
// it explicitly, then another insert leaves the choice to the trigger. If the draw returns 8, the
// explicit row keeps 8 and the next zero key becomes 9, with no clash and no gap.
TEST_F(SchemaTest, MixedKeysContinueAfterAValueReadFromTheGenerator)
{
    struct Case { const char* table; const char* key; const char* generator; };
    const Case cases[] = {
        {"ITEMS", "ItemID", "Items_ItemID_Gen"},
        {"REPORTS", "ReportID", "REPORTS_REPORTID_GEN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        // A step of 1 advances the generator and returns the new value, which reserves that number
        // for the insert below.
        const int taken = scalar(conn, QStringLiteral("select GEN_ID(%1, 1) from RDB$Database")
                                           .arg(QLatin1String(c.generator))).toInt();
        const MinimalRow* row = minimalRow(QLatin1String(c.table));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(insertRow(conn, *row, QLatin1String(c.key), taken), taken);
        EXPECT_EQ(insertRow(conn, *row, QLatin1String(c.key), 0), taken + 1);
    }
}

TEST_F(SchemaTest, LookupRowsExistAndConfigIsEmpty)
{
    // The codes are compared as complete ordered lists, so an extra row fails as well as a missing
    // one. The SQL must sort by the code and select the name as its second column.
    struct Case { const char* sql; std::vector<int> codes; };
    const Case cases[] = {
        {"select TransType, TransTypeName from TransTypes order by 1", {1, 2, 3, 10}},
        {"select StateID, StateName from ChequeStates order by 1", {1, 2, 3, 4, 5, 10}},
        {"select ActionID, ActionName from StockActions order by 1", {1, 2, 3, 4, 5}},
        {"select StateID, StateName from StockStatuses order by 1", {0, 1, 2, 3}},
        {"select StateID, StateName from ProcStates order by 1", {0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        auto q = run(conn, QString::fromLatin1(c.sql));
        std::vector<int> codes;
        for (q->first(); !q->eof(); q->next()) {
            codes.push_back(q->field(0).asInteger());
            // The views join these tables and show the name.
            EXPECT_FALSE(q->field(1).asString().trimmed().isEmpty()) << "row " << codes.back() << " has no name";
        }
        EXPECT_EQ(codes, c.codes);
    }
    // One name is compared literally, which shows that Arabic text in the creation script reaches
    // the database in the right encoding.
    EXPECT_EQ(scalar(conn, QStringLiteral("select TransTypeName from TransTypes where TransType = 3")).toString(),
              QStringLiteral("إغلاق"));
    // A plain new database has no settings row, in contrast to the demo database tested at the
    // end, which must have exactly one.
    EXPECT_EQ(scalar(conn, QStringLiteral("select count(*) from Config")).toInt(), 0);
}

TEST_F(SchemaTest, NewAccountsAndLogRowsGetTheirDefaults)
{
    // Names only two columns, so the values checked below can only have come from the database.
    run(conn, QStringLiteral("insert into Accounts (AccountID, AccountName) values (7, 'x')"));
    auto a = run(conn, QStringLiteral("select Enabled, AccountDate, CreditDebitType, current_date "
                                      "from Accounts where AccountID = 7"));
    ASSERT_EQ(a->recordCount(), 1);
    EXPECT_EQ(a->value(QStringLiteral("Enabled")), QVariant(1));
    EXPECT_FALSE(a->field(1).isNull());
    // Today's date is selected together with the row, so the comparison uses the database's
    // calendar and not that of the machine running the test.
    EXPECT_EQ(a->field(1).asDate(), a->field(3).asDate());
    EXPECT_EQ(a->field(2).asString(), QStringLiteral("B"));

    // Brackets the insert between two readings of the database clock. The bounds are inclusive
    // because all three times may fall within the same tick.
    const QDateTime before = scalar(conn, QStringLiteral("select current_timestamp from RDB$Database")).toDateTime();
    run(conn, QStringLiteral("insert into Log (LogType, Event) values ('Login', 'x')"));
    const QDateTime after = scalar(conn, QStringLiteral("select current_timestamp from RDB$Database")).toDateTime();
    // Without a where clause scalar takes the first row, so this relies on Log being empty before
    // the insert above.
    const QVariant logTime = scalar(conn, QStringLiteral("select LogTime from Log"));
    ASSERT_FALSE(logTime.isNull());
    EXPECT_LE(before, logTime.toDateTime());
    EXPECT_LE(logTime.toDateTime(), after);
}

// Builds a set of rows that depend on each other, tries statements that would break those links,
// and then counts to see that nothing changed. It all happens in one transaction: Firebird undoes
// a failed statement by itself, so the rows inserted before it remain for the next case.
TEST_F(SchemaTest, ConstraintsRefuseWhatTheProgramsRelyOn)
{
    const int admin = adminUserId(conn);
    ASSERT_GT(admin, 0);
    addAccount(conn, UsedAccount);
    run(conn, QStringLiteral("insert into Trans (TransID, AccountID, Debit, Credit, EntryID, UserName) "
                             "values (0, :A, 5, 0, 1, 'admin')"),
        {{QStringLiteral("A"), UsedAccount}});
    // Bank 1 is named by the cheque below and must be kept; bank 2 has no cheque and shows at the
    // end that the rule does not block every delete.
    run(conn, QStringLiteral("insert into Banks (BankID, BankName) values (1, 'used')"));
    run(conn, QStringLiteral("insert into Banks (BankID, BankName) values (2, 'unused')"));
    run(conn, QStringLiteral("insert into Cheques (ChequeID, BankID, ChequeValue) values (1, 1, 100)"));
    // The zero ItemID is replaced by the trigger. The code 'A-1' is what the second item in the
    // cases collides with.
    run(conn, QStringLiteral("insert into Items (ItemID, ItemCode, ItemName, HasExpiary, DefaultExpiaryDays) "
                             "values (0, 'A-1', 'first', 0, 0)"));
    run(conn, QStringLiteral("insert into Stocks (StockID, StockName) values (1, 'used')"));
    run(conn, QStringLiteral("insert into StockBatches (BatchID, ActionID, StateID, StockID) values (1, 1, 1, 1)"));

    struct Case { const char* sql; const char* inError; };
    // inError is a part of the message that has to appear. Where a constraint name is given, the
    // refusal must come from that constraint; a bare "constraint" accepts whichever one objects.
    // The case that adds the administrator to group 1 again relies on the membership made at
    // creation, and group 1 cannot be deleted for the same reason.
    const Case cases[] = {
        {"delete from Accounts where AccountID = 1", "constraint"},
        {"insert into Trans (AccountID, Debit, Credit, EntryID, UserName) values (999, 1, 0, 2, 'admin')", "constraint"},
        {"delete from Banks where BankID = 1", "constraint"},
        {"insert into Items (ItemCode, ItemName, HasExpiary, DefaultExpiaryDays) values ('A-1', 'second', 0, 0)",
         "duplicate value"},
        {"insert into UserGroups (UserID, GroupID) values (999, 1)", "FK_USERGROUPS_1"},
        {"insert into UserGroups (UserID, GroupID) values (:Admin, 999)", "FK_USERGROUPS_2"},
        {"insert into UserGroups (UserID, GroupID) values (:Admin, 1)", "USERGROUPS_PK_1"},
        {"delete from Groups where GroupID = 1", "FK_USERGROUPS_2"},
        {"insert into StockBatches (BatchID, ActionID, StateID, StockID) values (2, 1, 1, 9)", "FK_STOCKBATCHES_STOCK"},
        {"delete from Stocks where StockID = 1", "FK_STOCKBATCHES_STOCK"},
        {"update Stocks set StockID = 5 where StockID = 1", "FK_STOCKBATCHES_STOCK"},
    };
    for (const Case& c : cases) {
        // :Admin is passed for each case, although only two of the statements use it.
        const QString error = failureOf(conn, QString::fromLatin1(c.sql), {{QStringLiteral("Admin"), admin}});
        EXPECT_TRUE(error.contains(QLatin1String(c.inError))) << c.sql << "\n-> " << error.toStdString();
    }
    // An error message alone does not prove that the data survived, so the rows are counted as
    // well. The single UserGroups row is the administrator's own membership: none of the three
    // inserts added to it and deleting the group did not take it away.
    EXPECT_EQ(scalar(conn, QStringLiteral("select count(*) from Accounts where AccountID = 1")).toInt(), 1);
    EXPECT_EQ(scalar(conn, QStringLiteral("select count(*) from Banks where BankID = 1")).toInt(), 1);
    EXPECT_EQ(scalar(conn, QStringLiteral("select count(*) from Items")).toInt(), 1);
    EXPECT_EQ(scalar(conn, QStringLiteral("select count(*) from UserGroups")).toInt(), 1);

    // A bank that no cheque names goes.
    EXPECT_EQ(failureOf(conn, QStringLiteral("delete from Banks where BankID = 2")).toStdString(), "<succeeded>");
    // The row left is bank 1, the one the cheque refers to.
    EXPECT_EQ(scalar(conn, QStringLiteral("select count(*) from Banks")).toInt(), 1);
    conn->transaction()->commit();
}

TEST_F(SchemaTest, BankAccountNumbersTakeFiftyCharacters)
{
    // Fifty characters but more bytes: 42 Arabic letters and digits at two bytes each in UTF-8
    // plus 8 spaces make 92. A column sized at 50 bytes would not hold it, while one sized at 50
    // characters does.
    const QString arabic = QStringLiteral("رقم الحساب الجاري في البنك العربي فرع المدينة ١٢٣٤");
    ASSERT_EQ(arabic.size(), 50);
    // The last character differs from the rest, so a value that lost its end is easy to recognise
    // in the failure output.
    const QString latin = QString(49, QLatin1Char('9')) + QLatin1Char('X');
    run(conn, QStringLiteral("insert into Banks (BankID, AccountNo) values (1, :No)"), {{QStringLiteral("No"), arabic}});
    run(conn, QStringLiteral("insert into Cheques (ChequeID, BankID, AccountNo) values (1, 1, :No)"),
        {{QStringLiteral("No"), arabic}});
    run(conn, QStringLiteral("insert into Cheques (ChequeID, BankID, AccountNo) values (2, 1, :No)"),
        {{QStringLiteral("No"), latin}});
    // Committed before reading back, so the comparison sees the values as finally stored. Banks
    // and Cheques each have an AccountNo column, and both must have the full width.
    conn->transaction()->commit();
    EXPECT_EQ(scalar(conn, QStringLiteral("select AccountNo from Banks where BankID = 1")).toString(), arabic);
    EXPECT_EQ(scalar(conn, QStringLiteral("select AccountNo from Cheques where ChequeID = 1")).toString(), arabic);
    EXPECT_EQ(scalar(conn, QStringLiteral("select AccountNo from Cheques where ChequeID = 2")).toString(), latin);
}

TEST_F(SchemaTest, NewDatabaseHasItsFirstAdministrator)
{
    auto u = run(conn, QStringLiteral("select UserID, Login, Password, Role from Users"));
    // Exactly one user: creation adds the administrator and no other account.
    ASSERT_EQ(u->recordCount(), 1);
    EXPECT_EQ(u->value(QStringLiteral("Login")).toString(), QString::fromLatin1(TestDatabase::AdminLogin));
    const QString digest = u->value(QStringLiteral("Password")).toString();
    // The stored password has to be a digest in the form PasswordDigest considers current, and it
    // must also match the password given at creation.
    EXPECT_TRUE(PasswordDigest::isCurrent(digest)) << digest.toStdString();
    EXPECT_TRUE(PasswordDigest::matches(digest, QString::fromLatin1(TestDatabase::AdminPassword)));
    const int userId = u->value(QStringLiteral("UserID")).toInt();

    // The user row refers to its role by name, so the lookup ignores case on both sides.
    const QString functions = scalar(conn, QStringLiteral("select Functions from Roles where lower(RoleName) = lower(:Role)"),
                                     {{QStringLiteral("Role"), u->value(QStringLiteral("Role"))}})
                                  .toString();
    // Functions is a comma-separated list. Splitting it makes "sysadm" match as a whole entry and
    // not as part of a longer word.
    EXPECT_TRUE(functions.split(QLatin1Char(',')).contains(QStringLiteral("sysadm"))) << functions.toStdString();

    // The inner join returns a row only if the membership and the group both exist, so one check
    // covers both.
    auto g = run(conn, QStringLiteral("select g.EntryAllowed from UserGroups ug join Groups g on g.GroupID = ug.GroupID "
                                      "where ug.UserID = :U and ug.GroupID = 1"),
                 {{QStringLiteral("U"), userId}});
    ASSERT_EQ(g->recordCount(), 1);
    EXPECT_EQ(g->field(0).asInteger(), 1);
}

// --------------------------------------------------------- database creation

TEST(SchemaCreator, CreatesWithTheGivenAdministratorAndLeavesNothingWhenItFails)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    NewDatabaseOptions o;
    o.databaseName = dir.filePath(QStringLiteral("new.fdb"));
    o.dbPassword = QStringLiteral("masterkey");
    // Values that differ from the usual administrator, with a password of Arabic letters, spaces
    // and digits, show that the options are really used and that the text reaches the digest
    // unchanged.
    o.adminLogin = QStringLiteral("manager");
    o.adminPassword = QStringLiteral("كلمة سر ١٢٣");
    DatabaseCreator::create(o);
    ASSERT_TRUE(QFileInfo::exists(o.databaseName));
    {
        // Lives in a block of its own, so the connection is destroyed before the file is hashed
        // below.
        FbConnection c;
        c.setDatabaseName(o.databaseName);
        c.setUserName(o.dbUser);
        c.setPassword(o.dbPassword);
        c.open();
        EXPECT_TRUE(PasswordDigest::matches(
            scalar(&c, QStringLiteral("select Password from Users where Login = 'manager'")).toString(),
            o.adminPassword));
    }

    // Over an existing database: refused, and the file is left as it was.
    QFile f(o.databaseName);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The hash covers the whole file, so any change to its content is noticed, and a mismatch
    // prints a short value instead of a complete database.
    const QByteArray before = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1);
    f.close();
    EXPECT_THROW(DatabaseCreator::create(o), FbError);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1), before);
    f.close();

    // One case has no password to give the administrator, the other gets as far as writing rows,
    // so cleaning up is checked at both an early and a late stage.
    struct Case { const char* what; QString password; QString roleName; };
    const Case cases[] = {
        {"empty administrator password", QString(), QStringLiteral("admin")},
        // fails on the first administrator's rows, after the schema is in
        {"role name too long for Roles", QStringLiteral("pw"), QString(51, QChar(0x0631))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Copies the options that worked above and changes only the name and the faulty value, so
        // the failure has a single cause. Both cases use the same file name, which means the
        // second also depends on the first having left no file.
        NewDatabaseOptions bad = o;
        bad.databaseName = dir.filePath(QStringLiteral("bad.fdb"));
        bad.adminPassword = c.password;
        bad.roleName = c.roleName;
        // The exception type is left open on purpose of the check: only the failure and the
        // absence of the file are required.
        EXPECT_ANY_THROW(DatabaseCreator::create(bad));
        EXPECT_FALSE(QFileInfo::exists(bad.databaseName));
    }
}

// On a server the saved login is a database user of the program's own: it
// owns the database and can do what the program does there (read, write,
// change the schema, number vouchers), and it cannot manage the server.
TEST(SchemaCreator, OnAServerTheDatabaseBelongsToAProgramUserThatCannotManageTheServer)
{
    if (!TestDatabase::serverAvailable())
        GTEST_SKIP() << "no Firebird server configured for tests";
    // The folder must be visible to the server under the same path as to this process, because the
    // file checks below look at it locally.
    const auto folder = TestDatabase::serverFolder(QStringLiteral("creator-XXXXXX"));
    const QString server = qEnvironmentVariable("ZELKAF_TEST_SERVER") + QLatin1Char(':');
    NewDatabaseOptions o;
    // Firebird takes the part before the colon as the host, so a server "localhost" gives
    // "localhost:" followed by the folder and "/new.fdb".
    o.databaseName = server + folder->path() + QStringLiteral("/new.fdb");
    o.dbUser = qEnvironmentVariable("ZELKAF_TEST_USER");
    o.dbPassword = qEnvironmentVariable("ZELKAF_TEST_PASSWORD");
    o.adminPassword = QStringLiteral("pw");
    const DatabaseLogin login = DatabaseCreator::create(o);
    // Set up as soon as the user exists, so it is dropped even if a later step throws. The guard
    // is declared before c and after folder, so it runs once the connection is gone and while the
    // folder still exists. Exceptions are caught because one leaving a guard's destructor would
    // end the whole test program; they are reported as failures instead.
    const auto dropUser = qScopeGuard([&] {
        try {
            DatabaseCreator::dropDatabaseUser(server + folder->path() + QStringLiteral("/drop.fdb"), o.dbUser,
                                              o.dbPassword, login.user);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    });
    EXPECT_TRUE(login.user.startsWith(QStringLiteral("ZELKAF_"))) << login.user.toStdString();
    // Compared in upper case because unquoted Firebird user names ignore case, so a different
    // spelling would still be the same user.
    EXPECT_NE(login.user.toUpper(), o.dbUser.toUpper());
    EXPECT_GE(login.password.size(), 20);

    FbConnection c;
    c.setDatabaseName(o.databaseName);
    c.setUserName(login.user);
    c.setPassword(login.password);
    c.open();
    // The monitoring table reports the actual owner, which must be the new user and not the login
    // that was passed in. The name is padded, hence the trim.
    EXPECT_EQ(scalar(&c, QStringLiteral("select trim(mon$owner) from mon$database")).toString(), login.user);
    EXPECT_EQ(scalar(&c, QStringLiteral("select count(*) from Users")).toInt(), 1);
    // Sets the generator so the later read has a known result: 41 plus a step of 1 gives 42.
    c.executeImmediate(QStringLiteral("set generator GENTRANSNUM to 41"));
    c.executeImmediate(QStringLiteral("alter table Config add ProbeColumn integer"));
    // Schema changes take effect at commit in Firebird, so a refusal could appear only here.
    c.transaction()->commit();
    EXPECT_EQ(scalar(&c, QStringLiteral("select gen_id(GENTRANSNUM, 1) from rdb$database")).toInt(), 42);
    // Not even when it asks for the admin role of its own database.
    for (const QString& role : {QString(), QStringLiteral("RDB$ADMIN")}) {
        SCOPED_TRACE(role.toStdString());
        // A role is chosen when connecting, so trying another one needs a new connection. The
        // first round uses no role, the second asks for RDB$ADMIN.
        c.close();
        c.setRole(role);
        c.open();
        // The commit belongs inside the check because Firebird may carry out user management only
        // at that point, so the refusal can come from either call.
        EXPECT_THROW(
            {
                c.executeImmediate(QStringLiteral("create user ZELKAF_PROBE password 'x1y2z3' using plugin Srp"));
                c.transaction()->commit();
            },
            FbError);
        // Clears the failed transaction before the connection is closed and opened again.
        c.transaction()->rollbackQuietly();
    }
    c.close();

    // The administrator's login is only used to make that user: a failure
    // after it leaves no database and no user behind.
    NewDatabaseOptions bad = o;
    bad.databaseName = server + folder->path() + QStringLiteral("/bad.fdb");
    // A fixed name instead of a generated one: create throws and returns no login, so the test has
    // to know which user to look for afterwards.
    bad.appUser = QStringLiteral("ZELKAF_HC_BAD");
    bad.roleName = QString(51, QChar(0x0631));
    EXPECT_ANY_THROW(DatabaseCreator::create(bad));
    // Uses the plain path without the server prefix, since QFileInfo looks at the local file
    // system.
    EXPECT_FALSE(QFileInfo::exists(folder->path() + QStringLiteral("/bad.fdb")));
    // (Dropping it again finds no such user.)
    EXPECT_ANY_THROW(DatabaseCreator::dropDatabaseUser(server + folder->path() + QStringLiteral("/drop-bad.fdb"),
                                                       o.dbUser, o.dbPassword, bad.appUser));
}

// The demo is ready for every module: the settings row the settings window
// would write, with every key of the parameter list, pointing at demo
// accounts; the administrator's cash box, a bank and the point of sale's
// store with their accounts.
TEST(SchemaCreator, TheDemoHasTheSettingsRowOfANewOrganisation)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    NewDatabaseOptions o;
    o.databaseName = dir.filePath(QStringLiteral("demo.fdb"));
    o.dbPassword = QStringLiteral("masterkey");
    o.adminPassword = QStringLiteral("pw");
    // Asks for the demo accounts and settings checked below; the other options are the minimum for
    // an embedded database plus a title to look for.
    o.demoChart = true;
    o.organisationTitle = QStringLiteral("مؤسسة تجريبية");
    DatabaseCreator::create(o);

    FbConnection c;
    c.setDatabaseName(o.databaseName);
    c.setUserName(o.dbUser);
    c.setPassword(o.dbPassword);
    c.open();
    FbQuery q(&c);
    // Account ids are assigned while the demo is built, so the subqueries translate them into
    // account codes, which are stable and can be compared.
    q.setSql(QStringLiteral("select c.*, (select Code from Accounts where AccountID = c.CashAccountID) as CashCode, "
                            "(select Code from Accounts where AccountID = c.SalesAccountID) as SalesCode, "
                            "current_date as Today from Config c"));
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.field(QStringLiteral("ID")).asInteger(), 1);
    EXPECT_EQ(q.field(QStringLiteral("Title")).asString(), o.organisationTitle);
    EXPECT_EQ(q.field(QStringLiteral("Unit")).asString(), QStringLiteral("د.أ"));
    EXPECT_EQ(q.field(QStringLiteral("UnitName")).asString(), QStringLiteral("دينار"));
    // The settings row holds -1 here, unlike a new account, whose Enabled defaults to 1.
    EXPECT_EQ(q.field(QStringLiteral("Enabled")).asInteger(), -1);
    EXPECT_EQ(q.field(QStringLiteral("CashCode")).asString(), QStringLiteral("11"));
    EXPECT_EQ(q.field(QStringLiteral("SalesCode")).asString(), QStringLiteral("41"));
    // Translates an account id to its code, but only for accounts of type 1; another type or an
    // unknown id gives an empty string. Comparing with the expected code therefore checks the type
    // as well. It uses a query of its own, so q stays on the settings row.
    const auto code = [&c](int AccountID) {
        FbQuery a(&c);
        a.setSql(QStringLiteral("select Code from Accounts where AccountID = :ID and AccountType = 1"));
        a.setParam(QStringLiteral("ID"), AccountID);
        a.open();
        return a.isEmpty() ? QString() : a.field(0).asString();
    };
    EXPECT_EQ(code(q.field(QStringLiteral("RecChequesAccID")).asInteger()), QStringLiteral("14"));
    EXPECT_EQ(code(q.field(QStringLiteral("OrigChequesAccID")).asInteger()), QStringLiteral("22"));
    const QDate today = q.field(QStringLiteral("Today")).asDateTime().date();
    // The opening date is midnight on 1 January of the previous year, so a demo made at any time
    // in 2030 opens on 1 January 2029.
    EXPECT_EQ(q.field(QStringLiteral("OpenDate")).asDateTime(), QDateTime(QDate(today.year() - 1, 1, 1), QTime(0, 0)));

    const ParamList params = ParamList::fromCommaText(q.field(QStringLiteral("ParamList")).asString());
    QStringList names;
    // An entry has the form name=value; taking the part before the first equals sign turns
    // "Tax=16" into "Tax" and is not confused by an equals sign within the value.
    for (const QString& entry : params.entries())
        names << entry.section(QLatin1Char('='), 0, 0);
    // Compared as one joined string, so the order of the keys is fixed along with their number and
    // spelling. Adding a parameter to the demo settings means extending this text.
    EXPECT_EQ(names.join(QLatin1Char(',')).toStdString(),
              "PurchaseAccountID,SalesStockID,Tax,TaxAccountID,AllowedHours,Precision,TransNumType,PricedStock,"
              "EntryIDVisible,DaysLimit,NumName,EntryIDName,ResetBillID,ResetBillIDLimit,Calender,AttachmentBaseName");
    EXPECT_EQ(params.value(QStringLiteral("Precision")).toStdString(), "2");
    EXPECT_EQ(params.value(QStringLiteral("TransNumType")).toStdString(), "0");
    // Parameters are stored as text, so the id is converted first; text that is not a number
    // becomes 0.
    EXPECT_EQ(code(params.value(QStringLiteral("PurchaseAccountID")).toInt()), QStringLiteral("53"));
    EXPECT_EQ(code(params.value(QStringLiteral("TaxAccountID")).toInt()), QStringLiteral("23"));
    EXPECT_EQ(params.value(QStringLiteral("Tax")).toStdString(), "16");
    EXPECT_EQ(params.value(QStringLiteral("SalesStockID")).toStdString(), "1");
    EXPECT_EQ(params.value(QStringLiteral("NumName")), QStringLiteral("رقم القيد"));
    EXPECT_EQ(params.value(QStringLiteral("EntryIDName")), QStringLiteral("رقم مسلسل"));
    // Derived from the database path by dropping the extension and adding "Attachments": demo.fdb
    // gives demoAttachments in the same folder.
    EXPECT_EQ(params.value(QStringLiteral("AttachmentBaseName")), dir.filePath(QStringLiteral("demoAttachments")));
    q.close();

    // Flattens a result into one string per row with the cells joined by bars, such as "admin|11".
    // Comparing the full list with a single expected string also checks that there is exactly one
    // row.
    const auto rows = [&c](const QString& Sql) {
        FbQuery r(&c);
        r.setSql(Sql);
        r.open();
        QStringList out;
        for (r.first(); !r.eof(); r.next()) {
            QStringList cells;
            for (int i = 0; i < r.fieldCount(); ++i)
                cells << r.field(i).asString().trimmed();
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    };
    EXPECT_EQ(rows(QStringLiteral("select u.Login, a.Code from Users u join Accounts a on a.AccountID = u.CashAccID")),
              QStringList{QStringLiteral("admin|11")});
    // The three inner joins drop the bank if one of its accounts is missing, which leaves an empty
    // list and fails the check. The coalesce makes a missing GroupID visible as -1.
    EXPECT_EQ(rows(QStringLiteral("select b.BankName, b.AccountNo, a.Code, o.Code, r.Code, coalesce(b.GroupID, -1) "
                                  "from Banks b join Accounts a on a.AccountID = b.AccountID "
                                  "join Accounts o on o.AccountID = b.OrigAccountID "
                                  "join Accounts r on r.AccountID = b.ReceivedAccountID")),
              QStringList{QStringLiteral("البنك التجريبي|100-1|12|22|14|-1")});
    EXPECT_EQ(rows(QStringLiteral("select s.StockID, s.StockName, d.Code, c.Code from Stocks s "
                                  "join Accounts d on d.AccountID = s.DebitAccID "
                                  "join Accounts c on c.AccountID = s.CreditAccID")),
              QStringList{QStringLiteral("1|المخزن الرئيسي|53|41")});
    // Selects the account type directly, because this account is of type 2 and the code lambda
    // above would return an empty string for it.
    EXPECT_EQ(rows(QStringLiteral("select g.GroupName, a.Code, a.AccountType from ClientGroups g "
                                  "join Accounts a on a.AccountID = g.BranchAccountID")),
              QStringList{QStringLiteral("عملاء|15|2")});
    EXPECT_EQ(rows(QStringLiteral("select GroupName from ProcGroups")), QStringList{QStringLiteral("خدمات")});
    // A demo, not a ledger: no items, clients or entries.
    EXPECT_EQ(rows(QStringLiteral("select (select count(*) from Items), (select count(*) from Clients), "
                                  "(select count(*) from Trans), (select count(*) from TransTitles) "
                                  "from RDB$Database")),
              QStringList{QStringLiteral("0|0|0|0")});
    // The checks on this connection only read, so there is nothing to keep.
    c.transaction()->rollback();
}
