/*
 * Builds a new database with its tables, first role, group and administrator, and optionally a
 * demo organisation. For a local name the given login does all the work. For a remote name a
 * separate database user is made first, through a short-lived scratch database at the same name,
 * and that user then creates the real database. Each stage cleans up after a failure: the
 * half-made database is dropped first, then the new user, since dropping the user needs the name
 * free for another scratch database.
 */
#include "DatabaseCreator.h"

#include "AccountHolders.h"
#include "ConfigParams.h"

#include "FbConnection.h"
#include "FbError.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "Formatting.h"
#include "PasswordDigest.h"
#include "Schema.h"

#include <QDateTime>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <functional>

namespace DatabaseCreator {

namespace {

// The store of the demo, which the point of sale sells from.
constexpr int DemoStockID = 1;

// The generator's name goes into the text because SQL takes no parameter in that place. A
// generator step is not undone by a rollback, so ids may have gaps but are not handed out twice.
int nextId(FbConnection& c, const char* generator)
{
    FbQuery q(&c);
    q.setSql(QStringLiteral("select GEN_ID(%1, 1) from RDB$Database").arg(QLatin1String(generator)));
    q.open();
    return q.field(0).asInteger();
}

// The demo chart; the ids of its accounts by code. Besides the usual
// branches it holds what the modules post to: the cash box, the bank and its
// two cheque accounts, the sales, purchases and tax accounts, and the branch
// under which the clients' own accounts are made.
QHash<QString, int> addDemoChart(FbConnection& c)
{
    struct Node { const char* code; const char* name; int type; int parent; };
    // parent: index into this table, -1 for the top level
    static const Node nodes[] = {
        {"1", "الأصول", 2, -1},
        {"11", "الصندوق", 1, 0},
        {"12", "البنك", 1, 0},
        {"13", "الذمم المدينة", 1, 0},
        {"14", "شيكات تحت التحصيل", 1, 0},
        {"15", "العملاء", 2, 0},
        {"2", "الخصوم", 2, -1},
        {"21", "الذمم الدائنة", 1, 6},
        {"22", "شيكات صادرة", 1, 6},
        {"23", "ضريبة المبيعات", 1, 6},
        {"3", "حقوق الملكية", 2, -1},
        {"31", "رأس المال", 1, 10},
        {"4", "الإيرادات", 2, -1},
        {"41", "المبيعات", 1, 12},
        {"5", "المصروفات", 2, -1},
        {"51", "الرواتب", 1, 14},
        {"52", "الإيجار", 1, 14},
        {"53", "المشتريات", 1, 14},
    };
    // Holds the new ids in table order, so that a parent index can be turned into an id: "21" has
    // parent 6, which is the row of "2". A parent must stand before its children, and a row
    // inserted in the middle shifts the indexes of the rows after it.
    std::vector<int> ids;
    QHash<QString, int> byCode;
    FbQuery ins(&c);
    ins.setSql(QStringLiteral(
        "insert into Accounts (AccountID, ParentAccountID, AccountName, Code, AccountType, CreditDebitType) "
        "values (:AccountID, :ParentAccountID, :AccountName, :Code, :AccountType, 'B')"));
    for (const Node& n : nodes) {
        const int id = nextId(c, "AccountIDGen");
        ids.push_back(id);
        ins.setParam(QStringLiteral("AccountID"), id);
        // A top-level account is stored with parent 0, not NULL.
        ins.setParam(QStringLiteral("ParentAccountID"), n.parent < 0 ? 0 : ids[size_t(n.parent)]);
        ins.setParam(QStringLiteral("AccountName"), QString::fromUtf8(n.name));
        ins.setParam(QStringLiteral("Code"), QString::fromUtf8(n.code));
        ins.setParam(QStringLiteral("AccountType"), n.type);
        ins.execSql();
        byCode.insert(QString::fromUtf8(n.code), id);
    }
    return byCode;
}

// The settings row of the demo, as the settings window would save it for a
// new organisation that uses every module: the cash box, the sales,
// purchases and tax accounts with a tax rate, the two cheque accounts and the
// point of sale's store.
void addDemoSettings(FbConnection& c, const NewDatabaseOptions& o, const QHash<QString, int>& accounts)
{
    // The date is the server's, so the opening date does not depend on the clock of the machine
    // running this.
    FbQuery q(&c);
    q.setSql(QStringLiteral("select current_date from RDB$Database"));
    q.open();
    const QDate today = q.field(0).asDateTime().date();
    q.close();

    // Where the yearly attachments databases go: beside the main file.
    QString path = o.databaseName;
    // Cuts the host off a remote name: "server:/data/books.fdb" becomes "/data/books.fdb". Only
    // the first colon counts, so "server:C:\books.fdb" keeps its drive letter. The test for a
    // remote name keeps a local path with a drive letter whole.
    const qsizetype colon = path.indexOf(QLatin1Char(':'));
    if (FbConnection::isRemoteName(path) && colon >= 0)
        path = path.mid(colon + 1);

    // A code that the chart lacks gives -1, the value ConfigParams uses for "no account".
    const auto account = [&accounts](const char* code) { return accounts.value(QString::fromLatin1(code), -1); };
    ConfigParams params;
    params.AttachmentBaseName = GetAttachmentsBaseName(path);
    params.PurchaseAccountID = account("53");
    params.SalesStockID = QString::number(DemoStockID);
    params.Tax = QStringLiteral("16");
    params.TaxAccountID = account("23");

    q.setSql(QStringLiteral(
        "insert into Config (ID, Title, Unit, UnitName, Description, Enabled, OpenDate, RecChequesAccID, "
        "OrigChequesAccID, SalesAccountID, CashAccountID, ParamList, PurchaseAccountID, TaxAccountID) values (1, "
        ":Title, :Unit, :UnitName, '', -1, :OpenDate, :RecChequesAccID, :OrigChequesAccID, :SalesAccountID, "
        ":CashAccountID, :ParamList, :Purchase, :Tax)"));
    q.setParam(QStringLiteral("Title"), o.organisationTitle);
    q.setParam(QStringLiteral("Unit"), QStringLiteral("د.أ"));
    q.setParam(QStringLiteral("UnitName"), QStringLiteral("دينار"));
    // Entries may be dated from 1 January of last year on.
    q.setParam(QStringLiteral("OpenDate"), QDateTime(QDate(today.year() - 1, 1, 1), QTime(0, 0)));
    q.setParam(QStringLiteral("RecChequesAccID"), AccountHolders::AccountOrNull(account("14")));
    q.setParam(QStringLiteral("OrigChequesAccID"), AccountHolders::AccountOrNull(account("22")));
    q.setParam(QStringLiteral("SalesAccountID"), AccountHolders::AccountOrNull(account("41")));
    q.setParam(QStringLiteral("CashAccountID"), AccountHolders::AccountOrNull(account("11")));
    const QString list = params.toParamList().commaText();
    q.setParam(QStringLiteral("ParamList"), list);
    // The purchase and tax accounts are stored twice, in the list and in columns of their own. The
    // columns are filled from the very text being saved, so the two agree. The parameter Tax is
    // the tax account here; the rate of 16 is only in the list.
    const AccountHolders::SettingsAccounts kept = AccountHolders::SettingsAccountsOf(list);
    q.setParam(QStringLiteral("Purchase"), kept.Purchase);
    q.setParam(QStringLiteral("Tax"), kept.Tax);
    q.execSql();
}

// What the modules need beside the settings: the administrator's cash box,
// a bank with its three accounts, the store the point of sale sells from, a
// client group whose clients' accounts stand under the clients' branch and a
// group of procedures.
void addDemoModules(FbConnection& c, int AdminID, const QHash<QString, int>& accounts)
{
    // The codes must match those of addDemoChart. Accounts 14 and 22 are also the cheque accounts
    // of the settings row, so the bank and the settings post to the same places.
    const auto account = [&accounts](const char* code) { return accounts.value(QString::fromLatin1(code), -1); };
    FbQuery q(&c);
    // Relies on createSchema having inserted the administrator earlier in the same transaction;
    // with no such row the update would change nothing and raise no error.
    q.setSql(QStringLiteral("update Users set CashAccID = :CashAccID where UserID = :UserID"));
    q.setParam(QStringLiteral("CashAccID"), account("11"));
    q.setParam(QStringLiteral("UserID"), AdminID);
    q.execSql();

    q.setSql(QStringLiteral(
        "insert into Banks (BankID, BankName, AccountID, OrigAccountID, ReceivedAccountID, AccountNo, GroupID, "
        "BookManagement) values (:BankID, :BankName, :AccountID, :OrigAccountID, :ReceivedAccountID, :AccountNo, "
        "null, 0)"));
    q.clearParams();
    q.setParam(QStringLiteral("BankID"), nextId(c, "BANKS_BANKID_GEN"));
    q.setParam(QStringLiteral("BankName"), QStringLiteral("البنك التجريبي"));
    q.setParam(QStringLiteral("AccountID"), account("12"));
    q.setParam(QStringLiteral("OrigAccountID"), account("22"));
    q.setParam(QStringLiteral("ReceivedAccountID"), account("14"));
    q.setParam(QStringLiteral("AccountNo"), QStringLiteral("100-1"));
    q.execSql();

    q.setSql(QStringLiteral("insert into Stocks (StockID, StockName, DebitAccID, CreditAccID) "
                            "values (:StockID, :StockName, :DebitAccID, :CreditAccID)"));
    q.clearParams();
    // A fixed id instead of a generated one, because the settings row already names this store in
    // SalesStockID.
    q.setParam(QStringLiteral("StockID"), DemoStockID);
    q.setParam(QStringLiteral("StockName"), QStringLiteral("المخزن الرئيسي"));
    q.setParam(QStringLiteral("DebitAccID"), account("53"));
    q.setParam(QStringLiteral("CreditAccID"), account("41"));
    q.execSql();

    q.setSql(QStringLiteral("insert into ClientGroups (GroupID, GroupName, BranchAccountID) "
                            "values (1, :GroupName, :BranchAccountID)"));
    q.clearParams();
    q.setParam(QStringLiteral("GroupName"), QStringLiteral("عملاء"));
    q.setParam(QStringLiteral("BranchAccountID"), account("15"));
    q.execSql();

    q.setSql(QStringLiteral("insert into ProcGroups (GroupID, GroupName) values (1, :GroupName)"));
    q.clearParams();
    q.setParam(QStringLiteral("GroupName"), QStringLiteral("خدمات"));
    q.execSql();
}

// Names that reach a statement as text: plain identifiers only, delimited
// in the stored (upper-case) form.
QString userIdentifier(const QString& name)
{
    // One letter and up to 30 more characters, 31 in all. With no quotation marks or blanks
    // possible, the name can be put between quotation marks below without escaping.
    static const QRegularExpression plain(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z][A-Za-z0-9_]{0,30}")));
    if (!plain.match(name).hasMatch())
        throw FbError(QStringLiteral("not a plain database user name: ") + name);
    // A delimited name is compared exactly, while the server stores an undelimited one in upper
    // case; "app_1" therefore has to become "APP_1" to mean the same user.
    return QLatin1Char('"') + name.toUpper() + QLatin1Char('"');
}

// Draws each character independently from the operating system's generator. The alphabet must not
// be empty; a length of 0 gives an empty text.
QString randomText(int length, const QString& alphabet)
{
    QString text;
    for (int i = 0; i < length; ++i)
        text += alphabet.at(int(QRandomGenerator::system()->bounded(alphabet.size())));
    return text;
}

// Upper case only, because userIdentifier raises names to upper case anyway. I, O, 0 and 1 are
// left out, as they are easily misread.
const QString UpperAndDigits = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ23456789");
const QString Letters = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789");

// Runs Work on an attachment that holds the admin role, the one place where
// a server takes CREATE USER and the like: a scratch database at Database,
// made by the administrator, who takes the role in it; dropped afterwards.
void asUserAdministrator(const QString& database, const QString& user, const QString& password,
                         const std::function<void(FbConnection&)>& work)
{
    // Creation stands outside the try block: if it fails, there is no scratch database of ours to
    // drop.
    FbConnection c;
    c.setDatabaseName(database);
    c.setUserName(user);
    c.setPassword(password);
    c.createDatabase();
    try {
        // A role is taken when attaching, so the grant must be committed and the connection closed
        // and opened again before work can use it.
        c.executeImmediate(QStringLiteral("GRANT RDB$ADMIN TO USER ") + userIdentifier(user));
        c.transaction()->commit();
        c.close();
        c.setRole(QStringLiteral("RDB$ADMIN"));
        c.open();
        work(c);
        c.transaction()->commit();
    } catch (...) {
        try {
            // A failure while reopening with the role leaves the connection closed. It is then
            // opened without the role, since the database can only be dropped through an open
            // attachment.
            if (!c.isOpen()) {
                c.setRole(QString());
                c.open();
            }
            c.transaction()->rollbackQuietly();
            c.dropDatabase();
        } catch (...) {
        }
        // Errors of the cleanup are swallowed above, so the caller sees the one that started it.
        throw;
    }
    // Users live in the server's security database, so what work committed outlasts the scratch
    // database.
    c.dropDatabase();
}

// Declared ahead because create calls it; the definition further down belongs to the same unnamed
// namespace.
void createSchema(const NewDatabaseOptions& o);

} // namespace

// The scratch database is made at Database itself, so this is for a moment when no database stands
// there. The name is checked before the server is contacted.
void dropDatabaseUser(const QString& Database, const QString& User, const QString& Password,
                      const QString& Name)
{
    const QString name = userIdentifier(Name);
    asUserAdministrator(Database, User, Password, [&name](FbConnection& c) {
        c.executeImmediate(QStringLiteral("DROP USER ") + name + QStringLiteral(" USING PLUGIN Srp"));
    });
}

// Returns the login the program should connect with from now on: the given one for a local
// database, the newly made one for a remote database. The empty-value checks come first, before
// anything is created that would need removing.
DatabaseLogin create(const NewDatabaseOptions& o)
{
    if (o.databaseName.isEmpty())
        throw FbError(QStringLiteral("no database name given"));
    if (o.adminPassword.isEmpty())
        throw FbError(QStringLiteral("the administrator's password must not be empty"));
    if (!FbConnection::isRemoteName(o.databaseName)) {
        createSchema(o);
        return {o.dbUser, o.dbPassword};
    }

    DatabaseLogin login;
    // Raised to upper case so that the returned name equals the one userIdentifier gives the
    // server. A generated name has 7 + 8 = 15 characters, well within the limit of 31.
    login.user = o.appUser.isEmpty() ? QStringLiteral("ZELKAF_") + randomText(8, UpperAndDigits)
                                     : o.appUser.toUpper();
    login.password = randomText(24, Letters);
    const QString name = userIdentifier(login.user);
    asUserAdministrator(o.databaseName, o.dbUser, o.dbPassword, [&](FbConnection& c) {
        // The password is made of letters and digits only.
        c.executeImmediate(QStringLiteral("CREATE USER ") + name + QStringLiteral(" PASSWORD '") + login.password
                           + QStringLiteral("' USING PLUGIN Srp"));
        // Needed because createSchema connects as this user and creates the database itself, which
        // makes the user its owner.
        c.executeImmediate(QStringLiteral("GRANT CREATE DATABASE TO USER ") + name);
    });
    // A copy, so that o still holds the administrator's login for removing the user if the next
    // step fails.
    NewDatabaseOptions asProgram = o;
    asProgram.dbUser = login.user;
    asProgram.dbPassword = login.password;
    try {
        createSchema(asProgram);
    } catch (...) {
        try {
            dropDatabaseUser(o.databaseName, o.dbUser, o.dbPassword, login.user);
        } catch (...) {
        }
        throw;
    }
    return login;
}

namespace {

void createSchema(const NewDatabaseOptions& o)
{
    FbConnection c;
    c.setDatabaseName(o.databaseName);
    c.setUserName(o.dbUser);
    c.setPassword(o.dbPassword);
    // Outside the try block on purpose: when creation fails, for example because the name is
    // taken, the handler must not drop a database that this call did not make.
    c.createDatabase();
    FbTransaction* t = c.transaction();
    try {
        const QStringList& statements = Schema::mainStatements();
        const int firstData = Schema::firstDataStatement();
        for (int i = 0; i < statements.size(); ++i) {
            // The statements before firstData define tables and the like and must be committed
            // before rows can go into them. If firstData is 40, statements 0 to 39 are committed
            // just before statement 40 runs.
            if (i == firstData)
                t->commit();   // DDL takes effect at commit
            c.executeImmediate(statements[i]);
        }
        t->commit();

        // From here to the last commit is one transaction, so the role, group, administrator and
        // demo data appear together or not at all. The query lives inside the try block and is
        // gone before the handler drops the database.
        FbQuery q(&c);
        q.setSql(QStringLiteral("insert into Roles (RoleName, \"DESC\", Functions) values (:RoleName, :Descr, :Functions)"));
        q.setParam(QStringLiteral("RoleName"), o.roleName);
        q.setParam(QStringLiteral("Descr"), QStringLiteral("مدير النظام"));
        q.setParam(QStringLiteral("Functions"), QStringLiteral("sysadm,accadm,chqadm,stkadm,saladm,docadm,procadm,clientadm,voucheradm"));
        q.execSql();

        q.setSql(QStringLiteral("insert into Groups (GroupID, GroupName, EntryAllowed) values (1, :GroupName, 1)"));
        q.setParam(QStringLiteral("GroupName"), o.groupName);
        q.execSql();

        const int userId = nextId(c, "USERS_USERID_GEN");
        q.setSql(QStringLiteral("insert into Users (UserID, Login, FullName, Role, Password) "
                                "values (:UserID, :Login, :FullName, :Role, :Password)"));
        q.clearParams();
        q.setParam(QStringLiteral("UserID"), userId);
        q.setParam(QStringLiteral("Login"), o.adminLogin);
        q.setParam(QStringLiteral("FullName"), o.adminFullName);
        // Must be the same text as the RoleName inserted above, since users are tied to their role
        // by name.
        q.setParam(QStringLiteral("Role"), o.roleName);
        q.setParam(QStringLiteral("Password"), PasswordDigest::make(o.adminPassword));
        q.execSql();

        q.setSql(QStringLiteral("insert into UserGroups (UserID, GroupID) values (:UserID, 1)"));
        q.setParam(QStringLiteral("UserID"), userId);
        q.execSql();

        if (o.demoChart) {
            // The chart comes first because the settings and the modules refer to its accounts by
            // the ids it returns.
            const QHash<QString, int> accounts = addDemoChart(c);
            addDemoSettings(c, o, accounts);
            addDemoModules(c, userId, accounts);
        }
        t->commit();
    } catch (...) {
        try {
            t->rollback();
            // Removes the schema as well, which was committed earlier and would survive the
            // rollback; it also frees the name for the scratch database that create needs to drop
            // the user.
            c.dropDatabase();
        } catch (...) {
        }
        throw;
    }
    c.close();
}

} // namespace

} // namespace DatabaseCreator
