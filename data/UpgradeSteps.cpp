// The steps of the schema pass, one row each (UpgradeSteps), with the
// builders the rows are made with and what the steps keep: the stock levels,
// the account chains and their repairs. The pass that walks them is
// SchemaUpgrade.cpp.

#include "SchemaUpgrade.h"

#include "AccountHolders.h"
#include "EntriesChecked.h"
#include "ErrorText.h"
#include "FbConnection.h"
#include "FbError.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "LinesWithoutTitle.h"
#include "Money.h"
#include "PasswordDigest.h"
#include "PostingOptions.h"
#include "RelationNumbers.h"
#include "Schema.h"
#include "TdmData.h"
#include "TdmDataShared.h"
#include "UpgradeRun.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <exception>

using namespace UpgradeRun;

namespace {

bool isPlainIdentifier(const QString& Name)
{
    static const QRegularExpression plain(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z][A-Za-z0-9_$]{0,30}")));
    return plain.match(Name).hasMatch();
}

// A type as the steps name them: words and an optional size, "VARCHAR(50)",
// "double precision", "int".
bool isPlainType(const QString& Type)
{
    static const QRegularExpression plain(QRegularExpression::anchoredPattern(
        QStringLiteral("[A-Za-z]+( [A-Za-z]+)?( ?\\(\\d{1,5}(, ?\\d{1,2})?\\))?")));
    return plain.match(Type).hasMatch();
}

// ------------------------------------------------------- builders of steps

// One statement of a step and the catalogue test that says whether its
// object is still missing.
struct Statement {
    std::function<bool()> missing;
    QString sql;
    // Sent to the server as it is (a procedure or trigger whose body names
    // its variables ":Name"), not read for parameters.
    bool verbatim = false;
};

// Runs the statements whose objects are missing, in order; the first that
// fails throws and leaves the ones before it pending.
void runStatements(const QList<Statement>& Statements)
{
    for (const Statement& s : Statements) {
        if (!s.missing())
            continue;
        if (s.verbatim)
            dmData->IBConnection1->executeImmediate(s.sql);
        else
            execute(s.sql);
    }
}

bool noneMissing(const QList<Statement>& Statements)
{
    return std::none_of(Statements.cbegin(), Statements.cend(), [](const Statement& s) { return s.missing(); });
}

// Commits a unit of a step that the next unit builds on; a commit that fails
// is rolled back and throws.
void commitUnit()
{
    try {
        dmData->Commit();
    } catch (const std::exception&) {
        closeScratch();
        dmData->SQLTransaction1->rollbackQuietly();
        throw;
    }
}

// A unit of work of a step: everything of it is rolled back when it fails.
QString wholeUnit(const std::function<QString()>& Work)
{
    try {
        return Work();
    } catch (const std::exception&) {
        closeScratch();
        dmData->SQLTransaction1->rollbackQuietly();
        throw;
    }
}

std::function<bool()> tablesExist(const QStringList& Tables)
{
    return [Tables] {
        return std::all_of(Tables.cbegin(), Tables.cend(), [](const QString& t) { return TableExists(t); });
    };
}

std::function<bool()> noTable(const QString& Table)
{
    return [Table] { return !TableExists(Table); };
}

std::function<bool()> noField(const QString& Field, const QString& Table)
{
    return [Field, Table] { return !FieldExists(Field, Table); };
}

std::function<bool()> noGenerator(const QString& Generator)
{
    return [Generator] { return !GeneratorExists(Generator); };
}

std::function<bool()> noConstraint(const QString& Constraint)
{
    return [Constraint] { return !ConstraintExists(Constraint); };
}

std::function<bool()> noIndex(const QString& Index)
{
    return [Index] { return !IndexExists(Index); };
}

// A step that makes objects: done when none is missing.
UpgradeStep makes(const QString& Name, const QList<Statement>& Statements,
                  UpgradeStep::Tells Told = UpgradeStep::Tells::Nothing, const QString& Notice = QString())
{
    UpgradeStep s;
    s.Name = Name;
    s.Done = [Statements] { return noneMissing(Statements); };
    s.Work = [Statements] {
        runStatements(Statements);
        return QString();
    };
    s.Told = Told;
    s.Notice = Notice;
    return s;
}

UpgradeStep addsColumn(const QString& Field, const QString& Table, const QString& Sql,
                       UpgradeStep::Tells Told = UpgradeStep::Tells::Nothing, const QString& Notice = QString())
{
    return makes(QStringLiteral("إضافة الحقل ") + Field, {{noField(Field, Table), Sql}}, Told, Notice);
}

// A column of a plain type (checked by AddFieldIfMissing).
UpgradeStep addsTypedColumn(const QString& Field, const QString& Table, const QString& Type)
{
    return addsColumn(Field, Table,
                      QStringLiteral("ALTER TABLE ") + Table + QStringLiteral(" ADD ") + Field + QLatin1Char(' ')
                          + Type);
}

UpgradeStep addsIndex(const QString& Name, const QString& Sql)
{
    return makes(QStringLiteral("إضافة الفهرس ") + Name, {{noIndex(Name), Sql}});
}

// A lookup row the pass inserts and leaves for the next commit.
UpgradeStep insertsRow(const QString& Name, const QString& Test, const QString& Insert)
{
    UpgradeStep s;
    s.Name = Name;
    s.Done = [Test] { return returnsRow(dmData->sqGeneral, Test, {}); };
    s.Work = [Insert] {
        execute(Insert);
        return QString();
    };
    s.LeftPending = true;
    return s;
}

// -------------------------------------------------------------- routines

// What the catalogue holds of one of our routines, against ours.
enum class RoutineState { Current, Missing, Inactive, Changed };

bool isTrigger(const Schema::Routine& Routine)
{
    return Routine.statement.startsWith(QLatin1String("CREATE TRIGGER"));
}

// The type the catalogue keeps (RDB$TRIGGER_TYPE) for a trigger of a table
// made by Statement: its actions, each in two bits from the second on
// (insert 1, update 2, delete 3), less one for BEFORE. -1 for any other
// routine (a procedure, a trigger of the database).
int statementTriggerType(const QString& Statement)
{
    static const QRegularExpression head(
        QStringLiteral("^CREATE TRIGGER \\S+ FOR \\S+ (?:ACTIVE |INACTIVE )?(BEFORE|AFTER) "
                       "((?:INSERT|UPDATE|DELETE)(?: OR (?:INSERT|UPDATE|DELETE))*) "));
    const QRegularExpressionMatch m = head.match(Statement.simplified());
    if (!m.hasMatch())
        return -1;
    int type = 0;
    int shift = 1;
    for (const QString& action : m.captured(2).split(QStringLiteral(" OR "))) {
        type |= (action == QLatin1String("INSERT") ? 1 : action == QLatin1String("UPDATE") ? 2 : 3) << shift;
        shift += 2;
    }
    return m.captured(1) == QLatin1String("BEFORE") ? type - 1 : type;
}

// A routine's state from what the catalogue keeps of it (its source,
// simplified, whether it is switched off and, for a trigger of a table, on
// which actions it fires: two forms of one trigger may share their body).
RoutineState routineStateOf(const Schema::Routine& Routine, const QString& Stored, bool Inactive, int StoredType)
{
    // The catalogue keeps the body: a trigger's from its "AS", a procedure's
    // after it.
    static const QRegularExpression as(QStringLiteral("\\bAS\\b"));
    const QRegularExpressionMatch m = as.match(Routine.statement);
    const QString body = m.hasMatch() ? Routine.statement.mid(m.capturedStart()).simplified() : QString();
    if (Stored != body && QStringLiteral("AS ") + Stored != body)
        return RoutineState::Changed;
    const int type = statementTriggerType(Routine.statement);
    if (type != -1 && type != StoredType)
        return RoutineState::Changed;
    return Inactive ? RoutineState::Inactive : RoutineState::Current;
}

RoutineState routineState(const Schema::Routine& Routine, bool Trigger)
{
    FbQuery* q = dmData->sqGeneral;
    q->close();
    q->clearParams();
    q->setSql(Trigger ? QStringLiteral("select rdb$trigger_source, coalesce(rdb$trigger_inactive, 0), "
                                       "rdb$trigger_type from RDB$TRIGGERS where rdb$trigger_name = :Name")
                      : QStringLiteral("select rdb$procedure_source, 0, -1 "
                                       "from RDB$PROCEDURES where rdb$procedure_name = :Name"));
    q->setParam(QStringLiteral("Name"), Routine.name);
    q->open();
    if (q->isEmpty()) {
        q->close();
        return RoutineState::Missing;
    }
    const QString stored = q->field(0).isNull() ? QString() : QString::fromUtf8(q->field(0).asBlob()).simplified();
    const bool inactive = q->field(1).asInteger() != 0;
    const int type = q->field(2).isNull() ? -1 : int(q->field(2).asInt64());
    q->close();
    return routineStateOf(Routine, stored, inactive, type);
}

// Every routine of the list is in the catalogue as ours and switched on:
// one read of the catalogue for them all.
bool routinesCurrent(const QList<Schema::Routine>& Routines)
{
    QStringList names;
    for (qsizetype i = 0; i < Routines.size(); ++i)
        names << QStringLiteral(":N%1").arg(i);
    FbQuery* q = dmData->sqGeneral;
    q->close();
    q->clearParams();
    q->setSql(QStringLiteral("select rdb$trigger_name, rdb$trigger_source, coalesce(rdb$trigger_inactive, 0), "
                             "cast(rdb$trigger_type as bigint) from RDB$TRIGGERS where rdb$trigger_name in (%1) "
                             "union all select rdb$procedure_name, rdb$procedure_source, 0, -1 "
                             "from RDB$PROCEDURES where rdb$procedure_name in (%1)")
                  .arg(names.join(QStringLiteral(", "))));
    for (qsizetype i = 0; i < Routines.size(); ++i)
        q->setParam(QStringLiteral("N%1").arg(i), Routines.at(i).name);
    q->open();
    struct Kept {
        QString source;
        bool inactive;
        int type;
    };
    QHash<QString, Kept> stored;
    for (q->first(); !q->eof(); q->next())
        stored.insert(q->field(0).asString().trimmed(),
                      {q->field(1).isNull() ? QString() : QString::fromUtf8(q->field(1).asBlob()).simplified(),
                       q->field(2).asInteger() != 0, q->field(3).isNull() ? -1 : int(q->field(3).asInt64())});
    q->close();
    return std::all_of(Routines.cbegin(), Routines.cend(), [&stored](const Schema::Routine& r) {
        const auto it = stored.constFind(r.name);
        return it != stored.cend()
               && routineStateOf(r, it->source, it->inactive, it->type) == RoutineState::Current;
    });
}

// "CREATE PROCEDURE ..." / "CREATE TRIGGER ..." as "CREATE OR ALTER ...".
QString createOrAlter(const QString& Statement)
{
    return QStringLiteral("CREATE OR ALTER") + Statement.mid(QStringLiteral("CREATE").size());
}

// The statement that makes the routine ours and switched on: made where it
// is missing, switched on where it is off, replaced where it is not ours;
// empty when it is current.
QString routineMending(const Schema::Routine& Routine)
{
    switch (routineState(Routine, isTrigger(Routine))) {
    case RoutineState::Missing:
        return Routine.statement;
    case RoutineState::Inactive:
        // A name from our own schema, not from input.
        return QStringLiteral("ALTER TRIGGER %1 ACTIVE").arg(Routine.name);
    case RoutineState::Changed:
        return createOrAlter(Routine.statement);
    case RoutineState::Current:
        break;
    }
    return QString();
}

// The statements that make each routine of the list ours and switched on,
// in the list's order, each run while its routine is not.
QList<Statement> routinesMadeCurrent(const QList<Schema::Routine>& Routines)
{
    QList<Statement> statements;
    for (const Schema::Routine& r : Routines) {
        const QString sql = routineMending(r);
        if (!sql.isEmpty())
            statements << Statement{[r] { return routineState(r, isTrigger(r)) != RoutineState::Current; }, sql, true};
    }
    return statements;
}

// ------------------------------------------------------ table numbers

// A creation killed inside its commit left pages under the table number the
// database hands out next (RelationNumbers.h), and every later creation
// would meet them: before any step creates a table, the next number is
// moved past them. When the attempts run out nothing is shown here: the
// creation that fails says what mends the database.
UpgradeStep passesStaleTableNumbers()
{
    UpgradeStep s;
    s.Name = QStringLiteral("تجاوز أرقام الجداول التي تركها إنشاء جدول توقف");
    s.Done = RelationNumbersPassed;
    s.Work = [] {
        PassStaleRelationNumbers();
        return QString();
    };
    return s;
}

// ------------------------------------------------------ Users.Password

// Declared characters of Users.Password; 0 when the column is missing.
int usersPasswordWidth()
{
    FbQuery* q = dmData->sqGeneral;
    q->close();
    q->clearParams();
    q->setSql(QStringLiteral(
        "select coalesce(f.rdb$character_length, f.rdb$field_length) from RDB$RELATION_FIELDS r "
        "join RDB$FIELDS f on f.rdb$field_name = r.rdb$field_source "
        "where r.rdb$relation_name = 'USERS' and r.rdb$field_name = 'PASSWORD'"));
    q->open();
    const int width = q->isEmpty() ? 0 : q->field(0).asInteger();
    q->close();
    return width;
}

bool usersPasswordNarrow()
{
    const int width = usersPasswordWidth();
    return width > 0 && width < PasswordDigest::StoredWidth;
}

// The logins that share one trimmed, lower-case form, one line per form.
QStringList collidingLogins()
{
    FbQuery* q = dmData->sqGeneral;
    q->close();
    q->clearParams();
    q->setSql(QStringLiteral(
        "select u.Login from Users u where (select count(*) from Users o "
        "where lower(trim(o.Login)) = lower(trim(u.Login))) > 1 order by lower(trim(u.Login)), u.UserID"));
    q->open();
    QStringList lines;
    QString lastKey;
    for (q->first(); !q->eof(); q->next()) {
        const QString login = q->field(0).asString();
        const QString key = login.trimmed().toLower();
        if (lines.isEmpty() || key != lastKey)
            lines << QString();
        else
            lines.last() += QStringLiteral("، ");
        lines.last() += QLatin1Char('"') + login + QLatin1Char('"');
        lastKey = key;
    }
    q->close();
    return lines;
}

UpgradeStep addsUsersLoginIndex()
{
    const QString name = QString::fromLatin1(Schema::UsersLoginIndex);
    UpgradeStep s = addsIndex(name, Schema::usersLoginIndexStatement());
    s.Work = [name] {
        // Logins that collide keep the index out until one is changed.
        const QStringList collisions = collidingLogins();
        if (!collisions.isEmpty())
            throw FbError(QStringLiteral("أسماء الدخول التالية لا تختلف إلا في حالة الأحرف أو الفراغات، "
                                         "غيّر أحدها ليصبح كل اسم دخول فريداً:\n")
                          + collisions.join(QLatin1Char('\n')));
        runStatements({{noIndex(name), Schema::usersLoginIndexStatement()}});
        return QString();
    };
    return s;
}

// ------------------------------------------------------ open accounts' key

constexpr long IscForeignKey = 335544466L;   // isc_foreign_key

const QString OpenKeyName = QStringLiteral("إضافة مفتاح الحسابات المفتوحة");

// An account's open key is not the one ACCOUNTS_OPEN gives it (written
// while the trigger was not there to keep it): one read of every account.
bool openIDsDiffer()
{
    return returnsRow(dmData->sqGeneral,
                      QStringLiteral("select first 1 1 from Accounts "
                                     "where OpenID is distinct from iif(Enabled = 0, null, AccountID)"),
                      {});
}

// Every account's open key as ACCOUNTS_OPEN gives it, also where it was
// written while the trigger was missing, off or not ours: a closed account's
// lines first drop their mark of it (as a close's do), so that the key can
// go.
const QString MendOpenIDs = QStringLiteral(
    "EXECUTE BLOCK AS\n"
    "DECLARE VARIABLE ID INTEGER;\n"
    "BEGIN\n"
    "  FOR SELECT AccountID FROM Accounts WHERE Enabled = 0 AND OpenID IS NOT NULL INTO :ID DO\n"
    "    UPDATE Trans SET OpenAccountID = NULL WHERE OpenAccountID = :ID;\n"
    "  UPDATE Accounts SET OpenID = IIF(Enabled = 0, NULL, AccountID)\n"
    "    WHERE OpenID IS DISTINCT FROM IIF(Enabled = 0, NULL, AccountID);\n"
    "END");

// Lines that name an open key no account holds: posted while the lines'
// foreign key was not there yet, on an account that was then closed (by an
// older release, which does not clear the marks). The account is closed
// already: the mark goes, as a close's would. One read of the journal, made
// only while the foreign key is missing.
const QString MendLineMarks = QStringLiteral(
    "update Trans t set OpenAccountID = null where t.OpenAccountID is not null "
    "and not exists (select 1 from Accounts a where a.OpenID = t.OpenAccountID)");

// The open keys' mark stands: no key has been written other than
// ACCOUNTS_OPEN gives it since they were last compared. One row read.
bool openKeysMarkedWhole()
{
    return returnsRow(dmData->sqGeneral, QStringLiteral("select 1 from KeptMarks where Name = :Name and Whole = 1"),
                      {{QStringLiteral("Name"), QString::fromLatin1(Schema::OpenKeysMark)}});
}

// One step in units, each committed before the next needs what it made: the
// columns, the triggers that give the key and watch it, the key of every
// account there is (compared only while the watch's mark is cleared), the
// unique key on it, the lines' foreign key to that.
QList<UpgradeStep> addsAccountsOpenKey()
{
    const auto needs = tablesExist({QStringLiteral("Accounts"), QStringLiteral("Trans"), QStringLiteral("KeptMarks")});
    const QList<Schema::Routine> triggers = {Schema::accountsOpenTrigger(), Schema::accountsOpenWatchTrigger()};

    UpgradeStep columns = makes(OpenKeyName, {{noField(QStringLiteral("OpenID"), QStringLiteral("Accounts")),
                                               QStringLiteral("ALTER TABLE Accounts ADD OpenID INTEGER")},
                                              {noField(QStringLiteral("OpenAccountID"), QStringLiteral("Trans")),
                                               QStringLiteral("ALTER TABLE Trans ADD OpenAccountID INTEGER")}});
    columns.Needs = needs;

    // A trigger that is missing, off or not ours is made, switched on or
    // replaced, and the mark cleared with it: keys written meanwhile are
    // compared below.
    UpgradeStep keeper;
    keeper.Name = OpenKeyName;
    keeper.Needs = needs;
    keeper.Done = [triggers] { return routinesCurrent(triggers); };
    keeper.Work = [triggers] {
        runStatements(routinesMadeCurrent(triggers));
        execute(QStringLiteral("update or insert into KeptMarks (Name, Whole) values ('%1', 0) matching (Name)")
                    .arg(QLatin1String(Schema::OpenKeysMark)));
        return QString();
    };

    // Done means every key as the trigger gives it: while the mark stands
    // only it is read; otherwise every account's key is compared, mended
    // where it differs and the mark set, in one unit of work.
    UpgradeStep keys;
    keys.Name = OpenKeyName;
    keys.Needs = needs;
    keys.Done = openKeysMarkedWhole;
    keys.Work = [] {
        return wholeUnit([] {
            if (openIDsDiffer())
                dmData->IBConnection1->executeImmediate(MendOpenIDs);
            execute(QStringLiteral("update or insert into KeptMarks (Name, Whole) values ('%1', 1) matching (Name)")
                        .arg(QLatin1String(Schema::OpenKeysMark)));
            return QString();
        });
    };

    UpgradeStep unique =
        makes(OpenKeyName, {{noConstraint(QStringLiteral("ACCOUNTS_OPEN_UQ")),
                             QStringLiteral("ALTER TABLE Accounts ADD CONSTRAINT ACCOUNTS_OPEN_UQ UNIQUE (OpenID)")}});
    unique.Needs = needs;

    UpgradeStep foreign;
    foreign.Name = OpenKeyName;
    foreign.Needs = needs;
    foreign.Done = [] { return ConstraintExists(QStringLiteral("FK_TRANS_OPEN")); };
    foreign.Work = [] {
        // The marks of closed accounts go first, in a unit of their own: the
        // key is checked against every version of the lines that a user's
        // snapshot still sees.
        wholeUnit([] {
            if (executeCounted(MendLineMarks) > 0)
                commitUnit();
            return QString();
        });
        try {
            execute(QStringLiteral("ALTER TABLE Trans ADD CONSTRAINT FK_TRANS_OPEN FOREIGN KEY (OpenAccountID) "
                                   "REFERENCES Accounts (OpenID)"));
            commitUnit();
        } catch (const FbError& e) {
            // Refused for marks just mended that older snapshots of other
            // users still see: a later login adds it.
            if (e.hasCode(IscForeignKey))
                throw OthersStillUseTheTables();
            throw;
        }
        return QString();
    };
    return {columns, keeper, keys, unique, foreign};
}

// ---------------------------------------------------------- stock levels

const QString StockLevelsName = QStringLiteral("إضافة جدول أرصدة المخازن");

// The kept levels and the movements they are made from are written by no one
// else while a unit of work makes them again; it waits this long for the
// users writing them to finish what they are recording.
const QStringList LevelTables = {QStringLiteral("STOCKTRANS"), QStringLiteral("STOCKBATCHES"),
                                 QStringLiteral("STOCKLEVELS")};
constexpr int LevelTablesWaitSeconds = 10;
// A login waits less: a step that cannot have the tables is tried again at
// the next login.
constexpr int LevelTablesLoginWaitSeconds = 3;

// Commits the shared transaction and begins the next one with the movements
// and the kept levels reserved to it.
void beginWithLevelsReserved(int WaitSeconds = LevelTablesWaitSeconds)
{
    dmData->Commit();
    dmData->SQLTransaction1->reserveNextStart(LevelTables, WaitSeconds);
    dmData->SQLTransaction1->start();
}

// The kept levels made again from the movements of the applied actions, in
// the shared transaction (not committed).
void rebuildStockLevels()
{
    for (const QString& sql : Schema::stockLevelsRebuildStatements())
        execute(sql);
}

// Level sums per "UnitID|StockID|ExpiaryDate" of a grouped statement.
QHash<QString, double> levelSums(const QString& Sql)
{
    QHash<QString, double> sums;
    FbQuery* q = dmData->sqGeneral2;
    q->close();
    q->clearParams();
    q->setSql(Sql);
    q->open();
    for (q->first(); !q->eof(); q->next()) {
        const QString key = q->field(0).asString() + QLatin1Char('|') + q->field(1).asString() + QLatin1Char('|')
                            + (q->field(2).isNull() ? QString() : q->field(2).asDateTime().toString(Qt::ISODateWithMs));
        sums[key] = q->field(3).isNull() ? 0.0 : q->field(3).asDouble();
    }
    q->close();
    return sums;
}

// The kept levels' mark stands: they were made from the movements in the
// unit of work that put their routines in place, and no login has found a
// routine missing, off or not ours since. One row read.
bool stockLevelsMarkedWhole()
{
    return returnsRow(dmData->sqGeneral, QStringLiteral("select 1 from KeptMarks where Name = :Name and Whole = 1"),
                      {{QStringLiteral("Name"), QString::fromLatin1(Schema::StockLevelsMark)}});
}

void markStockLevels(bool Whole)
{
    execute(QStringLiteral("update or insert into KeptMarks (Name, Whole) values ('%1', %2) matching (Name)")
                .arg(QLatin1String(Schema::StockLevelsMark))
                .arg(Whole ? 1 : 0));
}

bool stockLevelRoutinesCurrent()
{
    if (routineState(Schema::stockLevelsProcedure(), false) != RoutineState::Current)
        return false;
    const QList<Schema::Routine> triggers = Schema::stockLevelsTriggers();
    return std::all_of(triggers.cbegin(), triggers.cend(),
                       [](const Schema::Routine& t) { return routineState(t, true) == RoutineState::Current; });
}

// The table, committed on its own before anything is written into it; then
// the routines restored and the levels made again in one unit of work that
// no one else writes movements in: a level changed while a routine was
// missing or off is counted again, and every change after the commit goes
// through the routines. Done is judged by the mark as well as the routines:
// the mark is cleared, and committed, before the unit waits for the tables,
// so that levels found unkept stay unwhole for every reader and every later
// login until they are made again, even when someone else puts the routine
// back meanwhile.
QList<UpgradeStep> keepsStockLevels()
{
    const auto needs = tablesExist({QStringLiteral("StockTrans"), QStringLiteral("StockBatches")});
    UpgradeStep table =
        makes(StockLevelsName, {{noTable(QStringLiteral("StockLevels")), Schema::stockLevelsTableStatement()}});
    table.Needs = needs;

    UpgradeStep kept;
    kept.Name = StockLevelsName;
    kept.Needs = tablesExist({QStringLiteral("StockTrans"), QStringLiteral("StockBatches"),
                              QStringLiteral("KeptMarks")});
    // What the step finds or makes is the stock reads' decision on this
    // attachment until the next check (StockLevelsFoundWhole): they read no
    // mark or catalogue of their own.
    kept.Done = [] {
        const bool whole = stockLevelRoutinesCurrent() && stockLevelsMarkedWhole();
        if (whole)
            foundStockLevelsWhole();
        return whole;
    };
    kept.Work = [] {
        wholeUnit([] {
            if (stockLevelsMarkedWhole()) {
                markStockLevels(false);
                dmData->Commit();
            }
            beginWithLevelsReserved(LevelTablesLoginWaitSeconds);
            const Schema::Routine procedure = Schema::stockLevelsProcedure();
            switch (routineState(procedure, false)) {
            case RoutineState::Missing:
                dmData->IBConnection1->executeImmediate(procedure.statement);
                break;
            case RoutineState::Current:
                break;
            default:
                dmData->IBConnection1->executeImmediate(createOrAlter(procedure.statement));
                break;
            }
            for (const Schema::Routine& trigger : Schema::stockLevelsTriggers()) {
                const QString sql = routineMending(trigger);
                if (!sql.isEmpty())
                    dmData->IBConnection1->executeImmediate(sql);
            }
            rebuildStockLevels();
            markStockLevels(true);
            return QString();
        });
        // Whole once committed.
        commitUnit();
        foundStockLevelsWhole();
        return QString();
    };
    kept.Repair = RepairStockLevels;
    return {table, kept};
}

// Stores that actions name and that are gone (an older release let two users
// delete a store and record an action on it at once): StockID, in order.
QList<int> storesGoneUnderActions()
{
    QList<int> ids;
    FbQuery* q = dmData->sqGeneral2;
    q->close();
    q->clearParams();
    q->setSql(QStringLiteral(
        "select distinct b.StockID from StockBatches b where b.StockID is not null and not exists "
        "(select 1 from Stocks s where s.StockID = b.StockID) order by 1"));
    q->open();
    for (q->first(); !q->eof(); q->next())
        ids << q->field(0).asInteger();
    q->close();
    return ids;
}

bool actionsNameGoneStores()
{
    return returnsRow(dmData->sqGeneral,
                      QStringLiteral("select first 1 1 from StockBatches b where b.StockID is not null and not exists "
                                     "(select 1 from Stocks s where s.StockID = b.StockID)"),
                      {});
}

// Each gone store back under its own number, named for what happened, with
// no accounts, and told, in one unit of work.
UpgradeStep restoresStoresOfActions()
{
    const QString key = QString::fromLatin1(Schema::StockBatchesStockKey);
    UpgradeStep s;
    s.Name = QStringLiteral("إعادة المخازن المحذوفة");
    // Only before the key is there: it keeps them from going since.
    s.Needs = [key] {
        return TableExists(QStringLiteral("Stocks")) && TableExists(QStringLiteral("StockBatches"))
               && !ConstraintExists(key);
    };
    s.Done = [] { return !actionsNameGoneStores(); };
    s.Work = [] {
        return wholeUnit([] {
            const QList<int> gone = storesGoneUnderActions();
            QStringList numbers;
            for (int id : gone) {
                FbQuery* q = dmData->sqGeneral2;
                q->close();
                q->clearParams();
                q->setSql(QStringLiteral("insert into Stocks (StockID, StockName) values (:StockID, :StockName)"));
                q->setParam(QStringLiteral("StockID"), id);
                q->setParam(QStringLiteral("StockName"),
                            QStringLiteral("مخزن محذوف رقم %1 أعيد لأن حركات مخزنية مسجلة عليه").arg(id));
                q->execSql();
                numbers << QString::number(id);
            }
            if (numbers.isEmpty())
                return QString();
            QString notice = QStringLiteral("أعيدت مخازن حُذفت وعليها حركات مخزنية، بأسماء تدل على ذلك وبلا "
                                            "حسابات، لتبقى الحركات مرتبطة بمخازنها. أرقامها: ")
                             + numbers.join(QStringLiteral("، "));
            if (notice.size() > TdmData::MessageLength)
                notice = notice.left(TdmData::MessageLength - 1) + QChar(0x2026);
            return notice;
        });
    };
    s.Told = UpgradeStep::Tells::Found;
    return s;
}

// The key from the actions' store to Stocks. Actions that name a store no
// longer there keep it out (it would refuse them): the step before gives
// them back.
UpgradeStep addsStockBatchesStockKey()
{
    const QString name = QString::fromLatin1(Schema::StockBatchesStockKey);
    UpgradeStep s = makes(QStringLiteral("إضافة المفتاح ") + name,
                          {{noConstraint(name), Schema::stockBatchesStockKeyStatement()}});
    s.Needs = [name] {
        return TableExists(QStringLiteral("Stocks")) && TableExists(QStringLiteral("StockBatches"))
               && (ConstraintExists(name) || !actionsNameGoneStores());
    };
    return s;
}

// ------------------------------------------------------ accounts' keys

const QString AccountKeysName = QStringLiteral("إضافة مفاتيح الحسابات");

constexpr long IscLockConflictCode = 335544345L;   // isc_lock_conflict
constexpr long IscObjectInUseCode = 335544453L;    // isc_obj_in_use

// Every column that names an account has its key to Accounts. One read of
// the catalogue.
bool accountKeysWhole()
{
    const QList<AccountHolders::AccountKey>& keys = AccountHolders::AccountKeys();
    QStringList names;
    for (const AccountHolders::AccountKey& k : keys)
        names << QStringLiteral("'%1'").arg(k.Constraint);
    FbQuery* q = dmData->sqGeneral;
    q->close();
    q->clearParams();
    q->setSql(QStringLiteral("select count(*) from RDB$RELATION_CONSTRAINTS where rdb$constraint_name in (%1)")
                  .arg(names.join(QLatin1Char(','))));
    q->open();
    const int present = q->field(0).asInteger();
    q->close();
    return present == keys.size();
}

// The settings' two accounts of their parameter list, in the columns the
// keys hold. The rows whose columns do not say what their list says (an
// account that is not there counts as none): what an older release wrote,
// or a database from before the columns. One read of the settings' rows;
// an account is looked up only where the two differ.
struct SettingsRow
{
    int ID = 0;
    QVariant Purchase;
    QVariant Tax;
};

QList<SettingsRow> settingsRowsToMend()
{
    struct Read
    {
        int ID;
        AccountHolders::SettingsAccounts Listed;
        QVariant Purchase;
        QVariant Tax;
    };
    QList<Read> rows;
    FbQuery* q = dmData->sqGeneral;
    q->close();
    q->clearParams();
    q->setSql(QStringLiteral("select ID, ParamList, PurchaseAccountID, TaxAccountID from Config"));
    q->open();
    for (q->first(); !q->eof(); q->next())
        rows.append({q->field(0).asInteger(), AccountHolders::SettingsAccountsOf(q->field(1).asString()),
                     q->field(2).isNull() ? QVariant() : QVariant(q->field(2).asInteger()),
                     q->field(3).isNull() ? QVariant() : QVariant(q->field(3).asInteger())});
    q->close();
    const auto accountThere = [](const QVariant& ID) {
        return returnsRow(dmData->sqGeneral, QStringLiteral("select 1 from Accounts where AccountID = :ID"),
                          {{QStringLiteral("ID"), ID}});
    };
    // What the column should hold for the list's value.
    const auto kept = [&accountThere](const QVariant& Listed) {
        return !Listed.isNull() && accountThere(Listed) ? QVariant(Listed.toInt()) : QVariant();
    };
    const auto same = [](const QVariant& A, const QVariant& B) {
        return A.isNull() ? B.isNull() : !B.isNull() && A.toInt() == B.toInt();
    };
    QList<SettingsRow> mend;
    for (const Read& r : std::as_const(rows)) {
        if (same(r.Listed.Purchase, r.Purchase) && same(r.Listed.Tax, r.Tax))
            continue;
        const QVariant purchase = kept(r.Listed.Purchase);
        const QVariant tax = kept(r.Listed.Tax);
        if (!same(purchase, r.Purchase) || !same(tax, r.Tax))
            mend.append({r.ID, purchase, tax});
    }
    return mend;
}

// The columns, then what they hold, before their keys are added.
QList<UpgradeStep> keepsSettingsAccounts()
{
    const auto needs = tablesExist({QStringLiteral("Config"), QStringLiteral("Accounts")});
    UpgradeStep columns =
        makes(AccountKeysName, {{noField(QStringLiteral("PurchaseAccountID"), QStringLiteral("Config")),
                                 QStringLiteral("ALTER TABLE Config ADD PurchaseAccountID INTEGER")},
                                {noField(QStringLiteral("TaxAccountID"), QStringLiteral("Config")),
                                 QStringLiteral("ALTER TABLE Config ADD TaxAccountID INTEGER")}});
    columns.Needs = needs;

    UpgradeStep filled;
    filled.Name = AccountKeysName;
    filled.Needs = [needs] {
        return needs() && FieldExists(QStringLiteral("PurchaseAccountID"), QStringLiteral("Config"))
               && FieldExists(QStringLiteral("TaxAccountID"), QStringLiteral("Config"));
    };
    filled.Done = [] { return settingsRowsToMend().isEmpty(); };
    filled.Work = [] {
        return wholeUnit([] {
            for (const SettingsRow& r : settingsRowsToMend()) {
                FbQuery* q = dmData->sqGeneral;
                q->close();
                q->clearParams();
                q->setSql(QStringLiteral("update Config set PurchaseAccountID = :Purchase, TaxAccountID = :Tax "
                                         "where ID = :ID"));
                q->setParam(QStringLiteral("Purchase"), r.Purchase.isNull() ? AccountHolders::AccountOrNull(0)
                                                                            : r.Purchase);
                q->setParam(QStringLiteral("Tax"), r.Tax.isNull() ? AccountHolders::AccountOrNull(0) : r.Tax);
                q->setParam(QStringLiteral("ID"), r.ID);
                q->execSql();
            }
            commitUnit();
            return QString();
        });
    };
    return {columns, filled};
}

// The key's column names an account that is not there (a number above 0:
// older data's orphans, kept as they are for the administrator).
bool keyColumnHasOrphans(const AccountHolders::AccountKey& Key)
{
    return returnsRow(dmData->sqGeneral,
                      QStringLiteral("select first 1 1 from %1 t where t.%2 > 0 "
                                     "and not exists (select 1 from Accounts a where a.AccountID = t.%2)")
                          .arg(Key.Table, Key.Column),
                      {});
}

// Each missing key, on its own: "none" written as 0 or below by older
// releases (naming no account) becomes NULL, committed, then the key is
// added and committed. A column whose data names an account that is not
// there keeps its data and waits, quietly, for a later login (the
// administrator lists such records); a key refused because other users
// still use the table (a pending write, or their views of rows just
// mended) is tried again at the next login, after the others.
UpgradeStep addsAccountKeys()
{
    UpgradeStep s;
    s.Name = AccountKeysName;
    s.Needs = tablesExist({QStringLiteral("Accounts")});
    s.Done = accountKeysWhole;
    s.Work = [] {
        bool othersUseTables = false;
        std::exception_ptr failure;
        for (const AccountHolders::AccountKey& k : AccountHolders::AccountKeys()) {
            if (ConstraintExists(k.Constraint) || !TableExists(k.Table) || !FieldExists(k.Column, k.Table))
                continue;
            if (keyColumnHasOrphans(k))
                continue;
            try {
                wholeUnit([&k] {
                    if (executeCounted(QStringLiteral("update %1 t set t.%2 = null where t.%2 <= 0 "
                                                      "and not exists (select 1 from Accounts a where a.AccountID = t.%2)")
                                           .arg(k.Table, k.Column))
                        > 0)
                        commitUnit();
                    return QString();
                });
                try {
                    execute(AccountHolders::KeyStatement(k));
                    commitUnit();
                } catch (const FbError& e) {
                    // Refused for rows just mended that older views of
                    // other users still see, or for a record another user
                    // has not committed yet.
                    if (e.hasCode(IscForeignKey))
                        throw OthersStillUseTheTables();
                    throw;
                }
            } catch (const OthersStillUseTheTables&) {
                othersUseTables = true;
            } catch (const FbError& e) {
                closeScratch();
                dmData->SQLTransaction1->rollbackQuietly();
                const bool inUse = e.isLockConflict() || e.hasCode(IscLockConflictCode) || e.hasCode(IscObjectInUseCode);
                if (inUse)
                    othersUseTables = true;
                else if (!failure)
                    failure = std::current_exception();
            }
        }
        if (failure)
            std::rethrow_exception(failure);
        if (othersUseTables)
            throw OthersStillUseTheTables();
        return QString();
    };
    return s;
}

// -------------------------------------------------------- account chains

const QString ChainsName = QStringLiteral("إضافة سلاسل الحسابات");

// The account chains made again from the chart, in the shared transaction
// (not committed).
void rebuildAccountChains()
{
    execute(QStringLiteral("execute procedure ACCOUNTCHAINS_REBUILD"));
}

bool chainsCopyKeyComplete()
{
    return FieldExists(QString::fromLatin1(Schema::AccountChainsCopyColumn), QStringLiteral("AccountChains"))
           && ConstraintExists(QString::fromLatin1(Schema::AccountChainsRowKey))
           && ConstraintExists(QString::fromLatin1(Schema::AccountChainsCopyKey));
}

// The tables, the copy key, and every routine ours and switched on (an
// earlier release's procedure walks every chain up instead of copying it).
bool accountChainsComplete()
{
    return TableExists(QStringLiteral("AccountChains")) && TableExists(QStringLiteral("ChosenAccounts"))
           && FieldExists(QStringLiteral("ChainParent"), QStringLiteral("Accounts")) && chainsCopyKeyComplete()
           && routinesCurrent(Schema::accountChainsRoutines());
}

// The chains' mark says they are whole: nothing but their own routines has
// written them since they were last compared with the chart or made again.
// One row read.
bool chainsMarkedWhole()
{
    return returnsRow(dmData->sqGeneral, QStringLiteral("select 1 from KeptMarks where Name = :Name and Whole = 1"),
                      {{QStringLiteral("Name"), QString::fromLatin1(Schema::ChainsMark)}});
}

void markChainsWhole()
{
    execute(QStringLiteral("update or insert into KeptMarks (Name, Whole) values ('%1', 1) matching (Name)")
                .arg(QLatin1String(Schema::ChainsMark)));
}

// The tables, the copy key of an earlier release's table, the routines made
// ours and switched on: each unit committed before the next needs it. While
// another attachment holds a routine in use, a later login replaces it (the
// chains it keeps meanwhile are right, only not held to their parents').
// Whenever anything was missing the chains are made again: without the
// trigger they may not follow the chart, and without the copy key they are
// not held to their parents' chains.
QString makeAccountChains()
{
    runStatements({{noTable(QStringLiteral("AccountChains")), Schema::accountChainsTableStatement()},
                   {noTable(QStringLiteral("ChosenAccounts")), Schema::chosenAccountsTableStatement()}});
    commitUnit();
    // The accounts' copy of their chain's parent comes with the chains'
    // mark cleared, in one unit of work: whatever stops the pass before the
    // chains are made again, the next login fills it.
    if (noField(QStringLiteral("ChainParent"), QStringLiteral("Accounts"))()) {
        execute(QStringLiteral("ALTER TABLE Accounts ADD ChainParent INTEGER"));
        execute(QStringLiteral("update or insert into KeptMarks (Name, Whole) values ('%1', 0) matching (Name)")
                    .arg(QLatin1String(Schema::ChainsMark)));
        commitUnit();
    }
    const QStringList copyKey = Schema::accountChainsCopyKeyStatements();
    const QList<std::function<bool()>> copyKeyMissing = {
        noField(QString::fromLatin1(Schema::AccountChainsCopyColumn), QStringLiteral("AccountChains")),
        noConstraint(QString::fromLatin1(Schema::AccountChainsRowKey)),
        noConstraint(QString::fromLatin1(Schema::AccountChainsCopyKey))};
    for (qsizetype i = 0; i < copyKey.size(); ++i) {
        runStatements({{copyKeyMissing.at(i), copyKey.at(i)}});
        commitUnit();
    }
    runStatements(routinesMadeCurrent(Schema::accountChainsRoutines()));
    commitUnit();
    return wholeUnit([] {
        rebuildAccountChains();
        return QString();
    });
}

QList<UpgradeStep> keepsAccountChains()
{
    const auto needs = tablesExist({QStringLiteral("Accounts"), QStringLiteral("KeptMarks")});
    UpgradeStep objects;
    objects.Name = ChainsName;
    objects.Needs = needs;
    objects.Done = accountChainsComplete;
    objects.Work = makeAccountChains;

    // Done means filled: any write but the chains' own routines' (rows
    // deleted, changed or added from outside) clears their mark, and the
    // next pass then compares every chain with the chart, in a unit of work
    // begun now, and makes them all again where any differs (telling the
    // administrator once), or sets the mark. While the mark stands only it
    // is read.
    UpgradeStep whole;
    whole.Name = ChainsName;
    whole.Needs = needs;
    whole.Done = chainsMarkedWhole;
    whole.Work = [] {
        return wholeUnit([] {
            dmData->Commit();
            if (AccountChainsDiffering(dmData->sqGeneral2).isEmpty()) {
                markChainsWhole();
                return QString();
            }
            rebuildAccountChains();
            return QStringLiteral("كانت سلاسل الحسابات ناقصة فأعيد بناؤها من شجرة الحسابات");
        });
    };
    whole.Told = UpgradeStep::Tells::Found;
    whole.Repair = RepairAccountChains;
    return {objects, whole};
}

// ------------------------------------------------------ kept entry views

const QString EntryViewsName = QStringLiteral("إضافة علامات رؤية القيود");

// The classes of the accounts and lines and the keys of the titles made
// again from the chart, in the shared transaction; the number of titles
// whose key or year was not the one they are given. Sets the mark.
int fillEntryViews()
{
    FbQuery* q = dmData->sqGeneral2;
    q->close();
    q->clearParams();
    q->setSql(QStringLiteral("select Changed from ENTRYVIEWS_FILL"));
    q->open();
    const int changed = q->isEmpty() ? 0 : q->field(0).asInteger();
    q->close();
    execute(QStringLiteral("update or insert into KeptMarks (Name, Whole) values ('%1', 1) matching (Name)")
                .arg(QLatin1String(Schema::EntryViewsMark)));
    return changed;
}

bool entryViewsMarkedWhole()
{
    return returnsRow(dmData->sqGeneral, QStringLiteral("select 1 from KeptMarks where Name = :Name and Whole = 1"),
                      {{QStringLiteral("Name"), QString::fromLatin1(Schema::EntryViewsMark)}});
}

bool entryViewsKeysThere()
{
    return ConstraintExists(QString::fromLatin1(Schema::AccountsViewUnique))
           && ConstraintExists(QString::fromLatin1(Schema::TransViewKey));
}

// In units, each committed before the next needs it: the columns (DDL takes
// effect at commit: every row there is has no class and no key, which the
// journal decides by the lines); an earlier release's routines dropped with
// the keys they wrote; every account's class not known yet (-3); the unique
// key of the accounts' classes and the lines' foreign key that copies them,
// added while every line's class is still NULL, so that they hold at once; the routines made ours and switched on (only once
// the keys are there: without them a move would not reach the lines), and
// where one was there but off or not ours the titles' keys taken away and
// the mark cleared in the same unit of work; then everything filled in one
// unit of work, which sets the mark. A unit that waits for other users
// leaves the journal deciding by the lines what has no key.
QList<UpgradeStep> keepsEntryViews()
{
    const auto tables = tablesExist({QStringLiteral("TransTitles"), QStringLiteral("Trans"),
                                     QStringLiteral("Accounts"), QStringLiteral("KeptMarks")});
    UpgradeStep columns =
        makes(EntryViewsName, {{noField(QStringLiteral("ViewKey"), QStringLiteral("TransTitles")),
                                QStringLiteral("ALTER TABLE TransTitles ADD ViewKey BIGINT")},
                               {noField(QStringLiteral("EntryYear"), QStringLiteral("TransTitles")),
                                QStringLiteral("ALTER TABLE TransTitles ADD EntryYear SMALLINT")},
                               {noField(QStringLiteral("ViewClass"), QStringLiteral("Accounts")),
                                QStringLiteral("ALTER TABLE Accounts ADD ViewClass INTEGER")},
                               {noField(QStringLiteral("ParentView"), QStringLiteral("Accounts")),
                                QStringLiteral("ALTER TABLE Accounts ADD ParentView INTEGER")},
                               {noField(QStringLiteral("ViewClass"), QStringLiteral("Trans")),
                                QStringLiteral("ALTER TABLE Trans ADD ViewClass INTEGER")}});
    columns.Needs = tables;

    const auto earlierThere = [] {
        const QStringList names = Schema::earlierEntryViewsRoutines();
        return std::any_of(names.cbegin(), names.cend(),
                           [](const QString& n) { return TriggerExists(n) || ProcedureExists(n); });
    };
    UpgradeStep earlier;
    earlier.Name = EntryViewsName;
    earlier.Needs = tables;
    earlier.Done = [earlierThere] { return !earlierThere(); };
    earlier.Work = [] {
        for (const QString& n : Schema::earlierEntryViewsRoutines()) {
            // Names from our own schema, not from input.
            if (TriggerExists(n))
                execute(QStringLiteral("DROP TRIGGER %1").arg(n));
            else if (ProcedureExists(n))
                execute(QStringLiteral("DROP PROCEDURE %1").arg(n));
        }
        execute(QStringLiteral("update TransTitles set ViewKey = null where ViewKey is not null"));
        return QString();
    };

    const QStringList keySql = Schema::entryViewsKeyStatements();
    const QStringList keyNames = {QString::fromLatin1(Schema::AccountsViewUnique),
                                  QString::fromLatin1(Schema::TransViewKey)};
    // A class not known yet is -3, never NULL: the engine refuses to change
    // a key holding NULL while rows copy it.
    UpgradeStep unknown;
    unknown.Name = EntryViewsName;
    unknown.Needs = tables;
    unknown.Done = [] {
        return !returnsRow(dmData->sqGeneral, QStringLiteral("select first 1 1 from Accounts where ViewClass is null"), {});
    };
    unknown.Work = [] {
        execute(QStringLiteral("update Accounts set ViewClass = -3 where ViewClass is null"));
        return QString();
    };
    QList<UpgradeStep> keys{unknown};
    for (qsizetype i = 0; i < keySql.size(); ++i) {
        UpgradeStep k = makes(EntryViewsName, {{noConstraint(keyNames.at(i)), keySql.at(i)}});
        k.Needs = tables;
        keys << k;
    }

    UpgradeStep routines;
    routines.Name = EntryViewsName;
    routines.Needs = tables;
    routines.Done = [] { return routinesCurrent(Schema::entryViewsRoutines()); };
    routines.Work = [] {
        if (!entryViewsKeysThere())
            return QString();
        const QList<Schema::Routine> all = Schema::entryViewsRoutines();
        const bool hadOthers = std::any_of(all.cbegin(), all.cend(), [](const Schema::Routine& r) {
            return routineState(r, isTrigger(r)) != RoutineState::Missing;
        });
        runStatements(routinesMadeCurrent(all));
        execute(QStringLiteral("update or insert into KeptMarks (Name, Whole) values ('%1', 0) matching (Name)")
                    .arg(QLatin1String(Schema::EntryViewsMark)));
        if (hadOthers)
            execute(QStringLiteral("update TransTitles set ViewKey = null where ViewKey is not null"));
        return QString();
    };

    UpgradeStep filled;
    filled.Name = EntryViewsName;
    filled.Needs = tables;
    filled.Done = entryViewsMarkedWhole;
    filled.Work = [] {
        return wholeUnit([] {
            // A unit of work begun now sees the chart as it stands.
            dmData->Commit();
            fillEntryViews();
            return QString();
        });
    };
    filled.Repair = RepairEntryViews;

    // Once the lines' key to their account's class is there, its routines
    // ours and on and every line filled, that key holds every line to its
    // account (the lines' trigger gives each line a class, -3 where its
    // account is not there): the key on the account alone is dropped.
    UpgradeStep single;
    single.Name = EntryViewsName;
    // Until then there is nothing to do: the key on the account alone holds
    // the lines meanwhile. A login after it reads one row of the catalogue.
    single.Needs = tables;
    single.Done = [] {
        return !ConstraintExists(QString::fromLatin1(Schema::LinesAccountKey)) || !entryViewsKeysThere()
               || !routinesCurrent(Schema::entryViewsRoutines()) || !entryViewsMarkedWhole();
    };
    single.Work = [] {
        // A name from our own schema, not from input.
        execute(QStringLiteral("ALTER TABLE Trans DROP CONSTRAINT %1").arg(QLatin1String(Schema::LinesAccountKey)));
        return QString();
    };
    QList<UpgradeStep> steps{columns, earlier};
    steps << keys << routines << filled << single;
    return steps;
}

// ------------------------------------------------------ checks at login

// Accounts closed while they held a balance (an older release allowed it)
// are not changed; the administrator is told once how many there are and
// where the backup window's repair lists them. The messages box is every
// user's, so it names none of them. Only the first pass over an older
// release's database: no close, delete or change leaves one now.
UpgradeStep countsClosedAccountsHoldingBalance()
{
    UpgradeStep s;
    s.Name = QStringLiteral("عدّ الحسابات المغلقة التي لها رصيد");
    // The generator comes with this release: before it is made, this is the
    // first pass over a database of an older one.
    s.Needs = [] {
        return !GeneratorExists(QStringLiteral("LinesCheckedGen")) && TableExists(QStringLiteral("Accounts"))
               && TableExists(QStringLiteral("Trans"));
    };
    s.Work = [] {
        const qsizetype count = ClosedAccountsHoldingBalance(dmData->sqGeneral).size();
        if (count == 0)
            return QString();
        return QStringLiteral("عدد الحسابات المغلقة التي لها رصيد لا يساوي صفراً: %1. لم تُغيَّر؛ "
                              "قائمتها بأرصدتها في سجل الإصلاح عند النسخ الاحتياطي")
            .arg(count);
    };
    s.Told = UpgradeStep::Tells::Found;
    return s;
}

// The entries the login's check reads (Schema::entriesToCheckTriggers),
// where TransTitles and the check's generators are there: the table,
// committed before anything names it; then in one unit of work its index
// and the triggers made, switched on or replaced; then, once that unit has
// committed, the first entry number whose lines the triggers mark wherever
// they are left without their title (LinesMarkedFromGen: the last number
// drawn now, plus one). Done means the marks whole: wherever a trigger was
// missing, off or not ours, changes went unmarked meanwhile, so the second
// unit sets the check's own marks back (its next run reads the whole
// journal, up to that number, once) and that number back to none, so that
// the third sets it afresh. A pass killed between the units leaves the
// number none, and until it is set the check reads every entry drawn since
// its check before the last.
// The lines written are noted by the lines' class trigger where that one is
// ours and on, and by the check's own lines' trigger otherwise (its form
// that notes them too): the marks are whole while either holds. This step
// runs before the entry views' steps mend that class trigger, so that it
// sees whether the lines written since the last pass were noted; where the
// class trigger is not ours it puts the form that notes them back, and
// once the class trigger is ours again a later step (narrowsLinesNotes)
// leaves the lines written to it.
// The check's triggers with its lines' trigger in the form that notes
// every line written.
QList<Schema::Routine> entriesToCheckTriggersNotingLines()
{
    const Schema::Routine atInsert = Schema::linesNotedAtInsertTrigger();
    QList<Schema::Routine> triggers = Schema::entriesToCheckTriggers();
    for (Schema::Routine& r : triggers)
        if (r.name == atInsert.name)
            r = atInsert;
    return triggers;
}

bool entriesToCheckMarksWhole()
{
    // The usual state first: one read of the catalogue.
    return routinesCurrent(QList<Schema::Routine>(Schema::entriesToCheckTriggers()) << Schema::linesClassTrigger())
           || routinesCurrent(entriesToCheckTriggersNotingLines());
}

QList<UpgradeStep> keepsEntriesToCheck()
{
    const QString name = QStringLiteral("إضافة جدول القيود التي تفحص سطورها");
    const auto needs = [] {
        return TableExists(QStringLiteral("Trans")) && TableExists(QStringLiteral("TransTitles"))
               && GeneratorExists(QStringLiteral("LinesCheckedGen"))
               && GeneratorExists(QStringLiteral("LinesMarkedFromGen"));
    };
    const QString index = QString::fromLatin1(Schema::EntriesToCheckIndex);

    UpgradeStep table =
        makes(name, {{noTable(QStringLiteral("EntriesToCheck")), Schema::entriesToCheckTableStatement()}});
    table.Needs = needs;

    UpgradeStep marks;
    marks.Name = name;
    marks.Needs = needs;
    marks.Done = [index] { return IndexExists(index) && entriesToCheckMarksWhole(); };
    marks.Work = [index] {
        return wholeUnit([index] {
            for (const Schema::IndexDef& i : Schema::indexes())
                if (i.name == index)
                    runStatements({{noIndex(index), i.statement}});
            if (!entriesToCheckMarksWhole()) {
                dmData->IBConnection1->executeImmediate(QStringLiteral("SET GENERATOR LinesCheckedGen TO 0"));
                dmData->IBConnection1->executeImmediate(QStringLiteral("SET GENERATOR LinesMarkedFromGen TO 0"));
                // The form that notes the lines written: a later step
                // leaves them to the class trigger once that one is ours.
                for (const Schema::Routine& trigger : entriesToCheckTriggersNotingLines()) {
                    const QString sql = routineMending(trigger);
                    if (!sql.isEmpty())
                        dmData->IBConnection1->executeImmediate(sql);
                }
            }
            return QString();
        });
    };

    // Read after the triggers' commit: an entry drawn before may have lines
    // written before it, unmarked; one drawn after has none.
    UpgradeStep from;
    from.Name = name;
    from.Needs = needs;
    from.Done = [] { return LinesMarkedFrom(dmData->sqGeneral) > 0; };
    from.Work = [] {
        FbQuery* q = dmData->sqGeneral;
        q->close();
        q->clearParams();
        q->setSql(QStringLiteral("select gen_id(EntryIDGen, 0) from RDB$DATABASE"));
        q->open();
        const qint64 drawn = q->field(0).asInt64();
        q->close();
        dmData->IBConnection1->executeImmediate(
            QStringLiteral("SET GENERATOR LinesMarkedFromGen TO %1").arg(std::max<qint64>(drawn, 0) + 1));
        return QString();
    };
    return {table, marks, from};
}

// Once the lines' class trigger is ours and on, it notes the lines written
// for the check of lines without their title, and the check's own lines'
// trigger is put in its form that leaves them to it: until this unit
// commits both note them, so no line goes unnoted.
UpgradeStep narrowsLinesNotes()
{
    UpgradeStep s;
    s.Name = QStringLiteral("إضافة جدول القيود التي تفحص سطورها");
    s.Needs = [] { return TableExists(QStringLiteral("EntriesToCheck")); };
    s.Done = [] {
        return !routinesCurrent({Schema::linesNotedAtInsertTrigger(), Schema::linesClassTrigger()});
    };
    s.Work = [] {
        runStatements(routinesMadeCurrent(Schema::entriesToCheckTriggers()));
        return QString();
    };
    return s;
}

UpgradeStep checksLinesWithoutTitle()
{
    UpgradeStep s;
    s.Name = QStringLiteral("فحص سطور القيود التي بلا عنوان");
    s.Needs = [] {
        return TableExists(QStringLiteral("TransTitles")) && GeneratorExists(QStringLiteral("LinesCheckedGen"));
    };
    s.Work = LinesWithoutTitleNotice;
    s.Told = UpgradeStep::Tells::Found;
    s.SameFact = IsLinesWithoutTitleNotice;
    return s;
}

// --------------------------------------------------------------- indexes

// The indexes of the current schema that the database lacks: an index is
// there when one of that name exists, or one on the same table with the same
// columns in the same order and direction (unique where ours is). Indexes
// whose table or columns are missing are left for a later run.
QList<Schema::IndexDef> missingIndexes()
{
    struct Existing {
        QString table;
        QStringList columns;
        bool unique = false;
        bool descending = false;
    };
    QHash<QString, Existing> existing;
    QSet<QString> columns;   // "TABLE.COLUMN"
    {
        FbQuery* q = dmData->sqGeneral;
        q->close();
        q->clearParams();
        q->setSql(QStringLiteral(
            "select trim(i.rdb$index_name), trim(i.rdb$relation_name), coalesce(i.rdb$unique_flag, 0), "
            "coalesce(i.rdb$index_type, 0), trim(s.rdb$field_name) "
            "from RDB$INDICES i left join RDB$INDEX_SEGMENTS s on s.rdb$index_name = i.rdb$index_name "
            "order by i.rdb$index_name, s.rdb$field_position"));
        q->open();
        for (q->first(); !q->eof(); q->next()) {
            Existing& e = existing[q->field(0).asString()];
            e.table = q->field(1).asString();
            e.unique = q->field(2).asInteger() == 1;
            e.descending = q->field(3).asInteger() == 1;
            if (!q->field(4).isNull())
                e.columns << q->field(4).asString();
        }
        q->close();
        q->setSql(QStringLiteral("select trim(rdb$relation_name), trim(rdb$field_name) from RDB$RELATION_FIELDS"));
        q->open();
        for (q->first(); !q->eof(); q->next())
            columns.insert(q->field(0).asString() + QLatin1Char('.') + q->field(1).asString());
        q->close();
    }

    QList<Schema::IndexDef> missing;
    for (const Schema::IndexDef& wanted : Schema::indexes()) {
        if (existing.contains(wanted.name))
            continue;
        const bool equivalent = std::any_of(existing.cbegin(), existing.cend(), [&wanted](const Existing& e) {
            return e.table == wanted.table && e.columns == wanted.columns && e.descending == wanted.descending
                   && (e.unique || !wanted.unique);
        });
        if (equivalent)
            continue;
        const bool complete = std::all_of(wanted.columns.cbegin(), wanted.columns.cend(), [&](const QString& c) {
            return columns.contains(wanted.table + QLatin1Char('.') + c);
        });
        if (complete)
            missing << wanted;
    }
    return missing;
}

// Every index of the current schema is there under its own name: one read
// of the names of the database's own indexes.
bool indexesThereByName()
{
    QSet<QString> there;
    FbQuery* q = dmData->sqGeneral;
    q->close();
    q->clearParams();
    q->setSql(QStringLiteral("select rdb$index_name from RDB$INDICES where coalesce(rdb$system_flag, 0) = 0"));
    q->open();
    for (q->first(); !q->eof(); q->next())
        there.insert(q->field(0).asString().trimmed());
    q->close();
    const QList<Schema::IndexDef> wanted = Schema::indexes();
    return std::all_of(wanted.cbegin(), wanted.cend(),
                       [&there](const Schema::IndexDef& i) { return there.contains(i.name); });
}

// Every missing index of the current schema, each a step of its own: one
// that fails is shown and the others go on.
UpgradeStep addsMissingIndexes()
{
    UpgradeStep s;
    s.Name = QStringLiteral("إضافة فهارس الجداول");
    // Every index there under its own name is one look at the catalogue;
    // only a database that lacks one is compared column by column.
    s.Done = [] { return indexesThereByName() || missingIndexes().isEmpty(); };
    s.Work = [] {
        for (const Schema::IndexDef& index : missingIndexes())
            runAlone(addsIndex(index.name, index.statement));
        return QString();
    };
    for (const Schema::IndexDef& index : Schema::indexes())
        s.Covers << addsIndex(index.name, index.statement).Name;
    return s;
}

// ------------------------------------------------------------- the table

// The rows in the order the pass runs them. To add a step, add its row
// where what it needs has been made (usually at the end): a builder above
// (makes, addsColumn, addsIndex, ...) or an UpgradeStep of its own with its
// Name, Needs, Done (the content whole, not only the objects there), Work,
// Told and, for what it keeps, Repair (see SchemaUpgrade.h). A step in
// units that each need the one before committed is several rows of one
// name in a row, or one Work that commits its units (commitUnit).
QList<UpgradeStep> makeUpgradeSteps()
{
    using Tells = UpgradeStep::Tells;
    QList<UpgradeStep> steps;
    steps << passesStaleTableNumbers();
    steps << addsColumn(QStringLiteral("CreditDebitType"), QStringLiteral("Accounts"),
                        QStringLiteral("ALTER TABLE ACCOUNTS ADD CreditDebitType VARCHAR(1) default 'B'"), Tells::Notice,
                        QStringLiteral("تمت إضافة طبيعة الحساب في جدول الحسابات"));
    {
        // The voucher-number generator alone is the next step's.
        UpgradeStep titles = makes(QStringLiteral("إضافة الجدول TransTitles"),
                                   {{noTable(QStringLiteral("TransTitles")),
                                     QStringLiteral("create table TRANSTITLES (ENTRYID INTEGER not null, "
                                                    "TITLE VARCHAR(500), Num Integer, ManualID varchar(20), "
                                                    "UserID INTEGER, TransType SMALLINT, InsertionTime TIMESTAMP, "
                                                    "TransTime TIMESTAMP, TransValue DOUBLE PRECISION, GroupID INTEGER, "
                                                    "constraint TRANSTITLES_PK_1 primary key (ENTRYID) "
                                                    "using descending index TRANSTITLES_ENTRYID_DESC)")},
                                    {noGenerator(QStringLiteral("GenTransNum")),
                                     QStringLiteral("create generator GenTransNum")}},
                                   Tells::Notice, QStringLiteral("تمت إضافة جدول عناوين القيود"));
        titles.Done = [] { return TableExists(QStringLiteral("TransTitles")); };
        steps << titles;
    }
    steps << insertsRow(QStringLiteral("إضافة نوع القيد إغلاق"),
                        QStringLiteral("select * from TransTypes where TransType = 3"),
                        QStringLiteral("insert into TransTypes (TransType, TransTypeName) values (3, 'إغلاق')"));
    steps << insertsRow(QStringLiteral("إضافة حالة الشيك مؤجل"),
                        QStringLiteral("select * from ChequeStates where StateID = 10"),
                        QStringLiteral("insert into ChequeStates (StateID, StateName) values (10, 'مؤجل')"));
    steps << makes(QStringLiteral("إضافة الحقل Num"),
                   {{noField(QStringLiteral("Num"), QStringLiteral("TransTitles")),
                     QStringLiteral("ALTER TABLE TRANSTITLES ADD Num INTEGER")},
                    {noGenerator(QStringLiteral("GenTransNum")), QStringLiteral("create generator GenTransNum")}},
                   Tells::Notice, QStringLiteral("تمت إضافة رقم السند)"));
    steps << addsColumn(QStringLiteral("EntryID"), QStringLiteral("ChequeTrans"),
                        QStringLiteral("ALTER TABLE CHEQUETRANS ADD ENTRYID INTEGER"), Tells::Notice,
                        QStringLiteral("تمت إضافة رقم القيد في الشيكات"));
    steps << addsColumn(QStringLiteral("EntryID"), QStringLiteral("StockBatches"),
                        QStringLiteral("ALTER TABLE StockBatches ADD EntryID INTEGER"), Tells::Notice,
                        QStringLiteral("تمت إضافة رقم القيد في المخازن"));
    steps << addsColumn(QStringLiteral("ManualID"), QStringLiteral("TransTitles"),
                        QStringLiteral("ALTER TABLE TRANSTITLES ADD ManualID varchar(20)"), Tells::Notice,
                        QStringLiteral("تمت إضافة رقم السند اليدوي"));
    steps << addsColumn(QStringLiteral("LocalAccountID"), QStringLiteral("Banks"),
                        QStringLiteral("ALTER TABLE BANKS ADD LocalAccountID INTEGER"), Tells::Notice,
                        QStringLiteral("تمت إضافة حقل الشيك الصادر المحلي"));
    steps << makes(QStringLiteral("إضافة الجدول UserGroups"),
                   {{noTable(QStringLiteral("UserGroups")),
                     QStringLiteral("create table USERGROUPS (USERID INTEGER not null , "
                                    "GROUPID SMALLINT not null, "
                                    "constraint USERGROUPS_PK_1 primary key (USERID, GROUPID))")},
                    {noConstraint(QStringLiteral("FK_USERGROUPS_1")),
                     QStringLiteral("alter table USERGROUPS add constraint FK_USERGROUPS_1 "
                                    "foreign key (USERID) references USERS (USERID)")},
                    {noConstraint(QStringLiteral("FK_USERGROUPS_2")),
                     QStringLiteral("alter table USERGROUPS add constraint FK_USERGROUPS_2 "
                                    "foreign key (GROUPID) references GROUPS (GROUPID)")}},
                   Tells::Notice, QStringLiteral("تمت إضافة جدول مجموعات المستخدمين   "));
    steps << addsColumn(QStringLiteral("GroupID"), QStringLiteral("Banks"),
                        QStringLiteral("ALTER TABLE BANKS ADD GroupID SMALLINT"), Tells::Notice,
                        QStringLiteral("تمت إضافة حقل المجموعات في البنوك"));
    steps << addsColumn(QStringLiteral("ItemsTotal"), QStringLiteral("StockTrans"),
                        QStringLiteral("ALTER TABLE STOCKTRANS ADD ItemsTotal double precision"), Tells::Notice,
                        QStringLiteral("تمت إضافة حقل سعر البضاعة في جدول الوحدات"));
    {
        UpgradeStep password =
            addsColumn(QStringLiteral("Password"), QStringLiteral("Users"),
                       QStringLiteral("ALTER TABLE USERS ADD PASSWORD varchar(%1)").arg(PasswordDigest::StoredWidth));
        password.FailureText = QStringLiteral("خطأ أثناء إضافة الحقل Password \n");
        steps << password;
    }
    // Older releases kept a 32-digit digest in 50 characters.
    steps << makes(QStringLiteral("توسيع الحقل Password"),
                   {{usersPasswordNarrow, QStringLiteral("ALTER TABLE USERS ALTER COLUMN PASSWORD TYPE varchar(%1)")
                                              .arg(PasswordDigest::StoredWidth)}});
    steps << addsUsersLoginIndex();
    {
        UpgradeStep lowerCode = addsIndex(QString::fromLatin1(Schema::AccountsLowerCodeIndex),
                                          Schema::accountsLowerCodeIndexStatement());
        lowerCode.Needs = tablesExist({QStringLiteral("Accounts")});
        steps << lowerCode;
    }
    steps << addsColumn(QStringLiteral("Logo"), QStringLiteral("Config"), QStringLiteral("ALTER TABLE CONFIG ADD Logo BLOB"));
    steps << addsColumn(QStringLiteral("UserID"), QStringLiteral("Log"),
                        QStringLiteral("ALTER TABLE LOG ADD UserID SMALLINT"));
    steps << makes(QStringLiteral("إضافة الجدول KeptMarks"),
                   {{noTable(QStringLiteral("KeptMarks")), Schema::keptMarksTableStatement()}});
    steps << addsAccountsOpenKey();
    steps << countsClosedAccountsHoldingBalance();
    steps << makes(QStringLiteral("إضافة مولد فحص سطور القيود"),
                   {{noGenerator(QStringLiteral("LinesCheckedGen")), QStringLiteral("create generator LinesCheckedGen")}});
    steps << makes(QStringLiteral("إضافة مولد أول قيد تعلَّم سطوره"),
                   {{noGenerator(QStringLiteral("LinesMarkedFromGen")),
                     QStringLiteral("create generator LinesMarkedFromGen")}});
    steps << keepsEntriesToCheck();
    steps << checksLinesWithoutTitle();
    steps << makes(QStringLiteral("إضافة الجدول EMAILS"),
                   {{noTable(QStringLiteral("EMAILS")),
                     QStringLiteral("create table EMAILS (EMAILID INTEGER , EMAIL VARCHAR(50) , "
                                    "USERID INTEGER, constraint EMAILS_PK_1 primary key (EMAILID))")},
                    {noGenerator(QStringLiteral("emails_emailid_Gen")),
                     QStringLiteral("Create Generator emails_emailid_Gen")},
                    {[] { return !TriggerExists(QStringLiteral("EMAILS_EMAILID_GEN")); },
                     QStringLiteral("CREATE TRIGGER EMAILS_EMAILID_GEN FOR EMAILS "
                                    "ACTIVE BEFORE INSERT POSITION 0 AS\n"
                                    "BEGIN\n"
                                    "  IF (NEW.emailid IS NULL OR NEW.emailid = 0) THEN\n"
                                    "    NEW.emailid = GEN_ID(emails_emailid_Gen, 1);\n"
                                    "END")}});
    steps << addsTypedColumn(QStringLiteral("DisplayZero"), QStringLiteral("Reports"), QStringLiteral("SmallInt"));
    steps << addsTypedColumn(QStringLiteral("DisplayCreditDebit"), QStringLiteral("Reports"), QStringLiteral("SmallInt"));
    steps << addsTypedColumn(QStringLiteral("EntryID"), QStringLiteral("ProcHistory"), QStringLiteral("int"));
    steps << addsTypedColumn(QStringLiteral("ATTACHMENTDATABASE"), QStringLiteral("DOCUMENTS"),
                             QStringLiteral("VARCHAR(50)"));
    steps << addsTypedColumn(QStringLiteral("ATTACHMENTID"), QStringLiteral("DOCUMENTS"), QStringLiteral("int"));
    steps << addsTypedColumn(QStringLiteral("ClientID"), QStringLiteral("config"), QStringLiteral("VARCHAR(25)"));
    steps << keepsStockLevels();
    steps << restoresStoresOfActions();
    steps << addsStockBatchesStockKey();
    steps << keepsAccountChains();
    steps << keepsEntryViews();
    steps << narrowsLinesNotes();
    steps << addsMissingIndexes();
    steps << keepsSettingsAccounts();
    steps << addsAccountKeys();
    {
        UpgradeStep year = addsIndex(QString::fromLatin1(Schema::TransTitlesYearIndex),
                                     Schema::transTitlesYearIndexStatement());
        year.Needs = tablesExist({QStringLiteral("TransTitles")});
        steps << year;
    }
    return steps;
}

} // namespace

const QList<UpgradeStep>& UpgradeSteps()
{
    static const QList<UpgradeStep> steps = makeUpgradeSteps();
    return steps;
}

bool AddFieldIfMissing(const QString& FieldName, const QString& TableName, const QString& FieldType)
{
    if (!isPlainIdentifier(FieldName) || !isPlainIdentifier(TableName) || !isPlainType(FieldType)) {
        showError(QStringLiteral("خطأ أثناء إضافة الحقل ") + FieldName + QLatin1Char('\n')
                  + QStringLiteral("اسم الحقل أو الجدول أو النوع غير صالح: ") + TableName + QLatin1Char('.')
                  + FieldName + QLatin1Char(' ') + FieldType);
        return false;
    }
    if (FieldExists(FieldName, TableName))
        return false;
    return runAlone(addsTypedColumn(FieldName, TableName, FieldType));
}

// ---------------------------------------------------- what the steps keep

bool StockLevelsNeedMending()
{
    if (!TableExists(QStringLiteral("StockTrans")) || !TableExists(QStringLiteral("StockBatches")))
        return false;
    return !TableExists(QStringLiteral("StockLevels")) || !stockLevelRoutinesCurrent();
}

QString StockLevelsKeptSql()
{
    return QStringLiteral("((select count(*) from KeptMarks where Name = '%1' and Whole = 1) + "
                          "(select count(*) from RDB$PROCEDURES where rdb$package_name is null "
                          "and rdb$procedure_name = 'STOCKLEVELS_KEEP') + "
                          "(select count(*) from RDB$TRIGGERS where rdb$trigger_name in "
                          "('STOCKTRANS_LEVELS', 'STOCKBATCHES_LEVELS') and coalesce(rdb$trigger_inactive, 0) = 0) "
                          "= 4)")
        .arg(QLatin1String(Schema::StockLevelsMark));
}

bool StockLevelsKept(FbQuery* Query)
{
    Query->close();
    Query->clearParams();
    Query->setSql(QStringLiteral("select iif(%1, 1, 0) from RDB$DATABASE").arg(StockLevelsKeptSql()));
    Query->open();
    const bool kept = Query->field(0).asInteger() == 1;
    Query->close();
    return kept;
}

QStringList ClosedAccountsHoldingBalance(FbQuery* Query)
{
    const int decimals = PostingAmountDecimals();
    Query->close();
    Query->clearParams();
    Query->setSql(QStringLiteral("select a.Code, a.AccountName, ") + Money::SumUnitsSql(QStringLiteral("t.Debit"), decimals)
                  + QStringLiteral(", ") + Money::SumUnitsSql(QStringLiteral("t.Credit"), decimals)
                  + QStringLiteral(" from Accounts a inner join Trans t on t.AccountID = a.AccountID "
                                   "where a.Enabled = 0 group by a.AccountID, a.Code, a.AccountName "
                                   "order by a.Code, a.AccountID"));
    Query->open();
    QStringList lines;
    for (Query->first(); !Query->eof(); Query->next()) {
        const qint64 debit = Query->field(2).isNull() ? 0 : Query->field(2).asInt64();
        const qint64 credit = Query->field(3).isNull() ? 0 : Query->field(3).asInt64();
        if (debit == credit)
            continue;
        lines << QStringLiteral("%1  %2  %3")
                     .arg(Query->field(0).asString().trimmed(), Query->field(1).asString().trimmed(),
                          Money::PlainUnits(Money::Difference(debit, credit), decimals));
    }
    Query->close();
    return lines;
}

bool AccountChainsWhole()
{
    // Per account: the number of its rows against the number its parent's
    // chain gives it (one more, or none where the chain cannot be walked to
    // the top level: the parent has none, or the chain would be too deep),
    // and its own row naming its present parent. Every row above the account
    // itself is a copy of one of the parent's (the copy key) and no ancestor
    // comes twice (the primary key), so the right number is the whole chain.
    // A few index reads per account.
    return !returnsRow(
        dmData->sqGeneral,
        QStringLiteral(
            "select first 1 1 from Accounts a "
            "where (select count(*) from AccountChains c where c.AccountID = a.AccountID) is distinct from "
            "iif(coalesce(a.ParentAccountID, 0) = 0, 1, "
            "(select iif(count(*) = 0 or count(*) > 51 or (count(*) > 50 and a.AccountType = 2), 0, count(*) + 1) "
            "from AccountChains p where p.AccountID = a.ParentAccountID)) "
            "or (exists (select 1 from AccountChains c where c.AccountID = a.AccountID) "
            "and not exists (select 1 from AccountChains o where o.AccountID = a.AccountID "
            "and o.AncestorID = a.AccountID and o.AncestorParent = coalesce(a.ParentAccountID, 0) "
            "and o.CopiedFrom is null))"),
        {});
}

int RepairStockLevels()
{
    return repair([] {
        // Compared, and made again, in a unit of work of its own begun now,
        // in which no one else writes movements or levels.
        dmData->Commit();
        if (!TableExists(QStringLiteral("StockLevels")))
            return 0;
        beginWithLevelsReserved();
        const QHash<QString, double> moved = levelSums(QStringLiteral(
            "select t.UnitID, b.StockID, t.ExpiaryDate, sum(t.ItemsCount * t.Dir) from StockTrans t "
            "join StockBatches b on b.BatchID = t.BatchID "
            "where b.StateID = 1 and t.UnitID is not null and b.StockID is not null "
            "group by t.UnitID, b.StockID, t.ExpiaryDate"));
        const QHash<QString, double> kept = levelSums(QStringLiteral(
            "select UnitID, StockID, ExpiaryDate, sum(ItemsCount) from StockLevels "
            "group by UnitID, StockID, ExpiaryDate"));
        auto differs = [](double A, double B) { return std::abs(A - B) > 1e-6 * std::max(1.0, std::abs(A)); };
        int different = 0;
        for (auto it = moved.begin(); it != moved.end(); ++it) {
            if (differs(it.value(), kept.value(it.key(), 0.0)))
                ++different;
        }
        for (auto it = kept.begin(); it != kept.end(); ++it) {
            if (!moved.contains(it.key()) && differs(0.0, it.value()))
                ++different;
        }
        if (different > 0)
            rebuildStockLevels();
        // Whole now, and kept from now on where the routines are ours.
        if (TableExists(QStringLiteral("KeptMarks")) && stockLevelRoutinesCurrent())
            markStockLevels(true);
        // Ended either way: the reservation holds every other writer off.
        dmData->Commit();
        return different;
    });
}

QList<int> AccountChainsDiffering(FbQuery* Query)
{
    // The chart as the rule walks it.
    // Where the accounts carry the parent of their own row of the chain,
    // that too (-1 for none).
    struct Node
    {
        int Parent = 0;
        int Type = 0;
        int ChainParent = -1;
    };
    const bool chainParents =
        TdmDataShared::fieldExists(Query, QStringLiteral("ChainParent"), QStringLiteral("Accounts"));
    Query->close();
    Query->clearParams();
    QHash<int, Node> chart;
    Query->setSql(QStringLiteral("select AccountID, coalesce(ParentAccountID, 0), AccountType, %1 from Accounts")
                      .arg(chainParents ? QStringLiteral("coalesce(ChainParent, -1)") : QStringLiteral("-1")));
    Query->open();
    chart.reserve(Query->recordCount());
    for (Query->first(); !Query->eof(); Query->next())
        chart.insert(Query->field(0).asInteger(),
                     {Query->field(1).asInteger(), Query->field(2).asInteger(), Query->field(3).asInteger()});
    Query->close();

    // What is kept: per account, "ancestor:parent" pairs; and the accounts
    // with a row that is not a copy of its parent's row (the account's own
    // row is a copy of nothing).
    QHash<int, QSet<QPair<int, int>>> kept;
    QSet<int> badCopies;
    Query->setSql(QStringLiteral("select AccountID, AncestorID, AncestorParent, CopiedFrom from AccountChains"));
    Query->open();
    kept.reserve(Query->recordCount());
    for (Query->first(); !Query->eof(); Query->next()) {
        const int account = Query->field(0).asInteger();
        const int ancestor = Query->field(1).asInteger();
        kept[account].insert({ancestor, Query->field(2).asInteger()});
        const FbField copied = Query->field(3);
        const auto node = chart.constFind(account);
        const bool copyRight = ancestor == account
                                   ? copied.isNull()
                                   : !copied.isNull() && node != chart.cend() && copied.asInteger() == node->Parent;
        if (!copyRight)
            badCopies.insert(account);
    }
    Query->close();

    // Each account's chain walked up: at most 50 steps from a branch, 51
    // from any other account; a missing parent or a loop leaves none.
    constexpr int MaxSteps = 51;
    QList<int> differing;
    for (auto it = chart.cbegin(); it != chart.cend(); ++it) {
        QSet<QPair<int, int>> chain{{it.key(), it.value().Parent}};
        int current = it.value().Parent;
        int steps = 0;
        bool walkable = true;
        while (walkable && current != 0) {
            ++steps;
            const auto node = chart.constFind(current);
            if (steps > MaxSteps || node == chart.cend() || current == it.key()) {
                walkable = false;
                break;
            }
            const QPair<int, int> row{current, node->Parent};
            if (chain.contains(row)) {
                walkable = false;
                break;
            }
            chain.insert(row);
            current = node->Parent;
        }
        if (walkable && steps == MaxSteps && it.value().Type == 2)
            walkable = false;
        if (!walkable)
            chain.clear();
        const bool chainParentRight = !chainParents || it.value().ChainParent == (walkable ? it.value().Parent : -1);
        if (chain != kept.value(it.key()) || badCopies.contains(it.key()) || !chainParentRight)
            differing.append(it.key());
        kept.remove(it.key());
    }
    // Chains of accounts that no longer exist.
    for (auto it = kept.cbegin(); it != kept.cend(); ++it)
        if (!it.value().isEmpty())
            differing.append(it.key());
    std::sort(differing.begin(), differing.end());
    return differing;
}

int RepairAccountChains()
{
    return repair([] {
        // Compared in a unit of work of its own, begun now.
        dmData->Commit();
        if (!TableExists(QStringLiteral("AccountChains")) || !ProcedureExists(QStringLiteral("ACCOUNTCHAINS_REBUILD"))
            || !FieldExists(QString::fromLatin1(Schema::AccountChainsCopyColumn), QStringLiteral("AccountChains")))
            return 0;
        const int differing = int(AccountChainsDiffering(dmData->sqGeneral2).size());
        if (differing > 0)
            rebuildAccountChains();
        else if (TableExists(QStringLiteral("KeptMarks")))
            markChainsWhole();
        dmData->Commit();
        return differing;
    });
}

int RepairEntryViews()
{
    return repair([] {
        // Compared, and filled again, in a unit of work of its own begun now.
        dmData->Commit();
        if (!FieldExists(QStringLiteral("ViewKey"), QStringLiteral("TransTitles"))
            || !FieldExists(QStringLiteral("ViewClass"), QStringLiteral("Trans")) || !entryViewsKeysThere()
            || !routinesCurrent(Schema::entryViewsRoutines()))
            return 0;
        const int changed = fillEntryViews();
        dmData->Commit();
        return changed;
    });
}

