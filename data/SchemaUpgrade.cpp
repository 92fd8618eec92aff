#include "SchemaUpgrade.h"

#include "ErrorText.h"
#include "FbConnection.h"
#include "FbError.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "LinesWithoutTitle.h"
#include "Money.h"
#include "PasswordDigest.h"
#include "PostingOptions.h"
#include "Schema.h"
#include "TGroup.h"
#include "TUser.h"
#include "TdmData.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QVariantMap>

#include <algorithm>
#include <cmath>

namespace {

// ---------------------------------------------------------------- helpers

void showError(const QString& Text)
{
    if (dmData->onShowMessage)
        dmData->onShowMessage(Text);
}

void execute(const QString& Sql)
{
    FbQuery* q = dmData->sqGeneral;
    q->close();
    q->clearParams();
    q->setSql(Sql);
    q->execSql();
}

// True when the query returns a row; the parameters are bound by name.
bool returnsRow(FbQuery* q, const QString& Sql, const QVariantMap& Params)
{
    q->close();
    q->clearParams();
    q->setSql(Sql);
    for (auto it = Params.begin(); it != Params.end(); ++it)
        q->setParam(it.key(), it.value());
    q->open();
    const bool found = !q->isEmpty();
    q->close();
    return found;
}

bool catalogueHas(const QString& Sql, const QString& Name)
{
    return returnsRow(dmData->sqGeneral, Sql, {{QStringLiteral("Name"), Name.toUpper()}});
}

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

// One statement of a step and the catalogue test that says whether its
// object is still missing.
struct Statement {
    std::function<bool()> missing;
    QString sql;
    // Sent to the server as it is (a procedure or trigger whose body names
    // its variables ":Name"), not read for parameters.
    bool verbatim = false;
};

// The steps that waited for other users during this pass, by what they do.
QStringList& waitingSteps()
{
    static QStringList steps;
    return steps;
}

// The failure says that other attachments use a table the step needs: a
// pending write keeps it in use ("object ... is in use"), or holds a row or
// a reservation the step waited for in vain.
bool othersUseTheTables(const std::exception& e)
{
    if (const auto* fb = dynamic_cast<const FbError*>(&e)) {
        constexpr long LockTimeout = 335544510L;   // isc_lock_timeout
        if (fb->isLockConflict() || fb->iscCode() == LockTimeout)
            return true;
    }
    const QString text = ExceptionText(e);
    return text.contains(QStringLiteral(" is in use"), Qt::CaseInsensitive)
           || text.contains(QStringLiteral("lock time-out"), Qt::CaseInsensitive)
           || text.contains(QStringLiteral("lock conflict"), Qt::CaseInsensitive);
}

// A failed step: while other users keep its tables in use it waits quietly
// for a later run (the pass tells the administrator once); any other failure
// is shown after ErrorText.
bool stepFailed(const QString& ErrorText, const std::exception& e)
{
    if (othersUseTheTables(e)) {
        // "خطأ أثناء إضافة ...\n": what the step does is the text between.
        static const QString errorWords = QStringLiteral("خطأ أثناء ");
        QString what = ErrorText.trimmed();
        if (what.startsWith(errorWords))
            what = what.mid(errorWords.size());
        if (!waitingSteps().contains(what))
            waitingSteps() << what;
        return false;
    }
    showError(ErrorText + ExceptionText(e));
    return false;
}

// Runs the statements whose objects are missing, then commits. A statement
// that fails leaves the ones before it pending; a commit that fails rolls
// the shared transaction back, because DDL that cannot be committed would
// otherwise make every later commit of that transaction fail as well. A
// failure because other attachments use a table is not shown: a later run
// adds the object.
bool runStep(const QString& ErrorText, const QList<Statement>& Statements)
{
    auto report = [&](const std::exception& e) { return stepFailed(ErrorText, e); };
    try {
        for (const Statement& s : Statements) {
            if (!s.missing())
                continue;
            if (s.verbatim)
                dmData->IBConnection1->executeImmediate(s.sql);
            else
                execute(s.sql);
        }
    } catch (const std::exception& e) {
        dmData->sqGeneral->close();
        return report(e);
    }
    try {
        dmData->Commit();
    } catch (const std::exception& e) {
        dmData->SQLTransaction1->rollbackQuietly();
        return report(e);
    }
    return true;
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

bool addColumnStep(const QString& Field, const QString& Table, const QString& Sql, const QString& ErrorText)
{
    return runStep(ErrorText, {{noField(Field, Table), Sql}});
}

const QString FieldErrorPrefix = QStringLiteral("خطأ أثناء إضافة الحقل ");
const QString IndexErrorPrefix = QStringLiteral("خطأ أثناء إضافة الفهرس ");

// ---------------------------------------------------------- repair helpers

// The first column of every row, as integers.
QList<int> readIDs(const QString& Sql)
{
    FbQuery* q = dmData->sqGeneral2;
    q->close();
    q->clearParams();
    q->setSql(Sql);
    q->open();
    QList<int> ids;
    ids.reserve(q->recordCount());
    for (q->first(); !q->eof(); q->next())
        ids << q->field(0).asInteger();
    q->close();
    return ids;
}

// Runs the statement; the number of rows it changed.
int update(const QString& Sql, const QVariantMap& Params)
{
    FbQuery* q = dmData->sqGeneral2;
    q->close();
    q->clearParams();
    q->setSql(Sql);
    for (auto it = Params.begin(); it != Params.end(); ++it)
        q->setParam(it.key(), it.value());
    q->execSql();
    return int(q->rowsAffected());
}

// Runs a repair; an exception rolls back what it has not committed and
// passes on.
template <typename F>
auto repair(F&& Work) -> decltype(Work())
{
    try {
        return Work();
    } catch (...) {
        dmData->sqGeneral->close();
        dmData->sqGeneral2->close();
        dmData->SQLTransaction1->rollbackQuietly();
        throw;
    }
}

} // namespace

// ---------------------------------------------------------- catalogue tests

bool TableExists(const QString& TableName)
{
    return catalogueHas(QStringLiteral("select rdb$relation_name from RDB$RELATIONS "
                                       "where rdb$relation_name = :Name"),
                        TableName);
}

bool FieldExists(const QString& FieldName, const QString& TableName)
{
    return dmData->FieldExists(FieldName, TableName);
}

bool GeneratorExists(const QString& GeneratorName)
{
    return catalogueHas(QStringLiteral("select rdb$generator_name from RDB$GENERATORS "
                                       "where rdb$generator_name = :Name"),
                        GeneratorName);
}

bool ConstraintExists(const QString& ConstraintName)
{
    return catalogueHas(QStringLiteral("select rdb$constraint_name from RDB$RELATION_CONSTRAINTS "
                                       "where rdb$constraint_name = :Name"),
                        ConstraintName);
}

bool TriggerExists(const QString& TriggerName)
{
    return catalogueHas(QStringLiteral("select rdb$trigger_name from RDB$TRIGGERS "
                                       "where rdb$trigger_name = :Name"),
                        TriggerName);
}

bool ProcedureExists(const QString& ProcedureName)
{
    return catalogueHas(QStringLiteral("select rdb$procedure_name from RDB$PROCEDURES "
                                       "where rdb$procedure_name = :Name"),
                        ProcedureName);
}

bool IndexExists(const QString& IndexName)
{
    return catalogueHas(QStringLiteral("select rdb$index_name from RDB$INDICES "
                                       "where rdb$index_name = :Name"),
                        IndexName);
}

QString GetDatabaseFileName()
{
    FbQuery* q = dmData->sqGeneral;
    q->close();
    q->clearParams();
    q->setSql(QStringLiteral("select * from MON$DATABASE"));
    q->open();
    const QString name = q->isEmpty() ? QString()
                                      : q->field(QStringLiteral("MON$Database_Name")).asString().trimmed();
    q->close();
    return name;
}

// ------------------------------------------------------------ upgrade steps

bool AddCreditDebitTypeField()
{
    return addColumnStep(QStringLiteral("CreditDebitType"), QStringLiteral("Accounts"),
                         QStringLiteral("ALTER TABLE ACCOUNTS ADD CreditDebitType VARCHAR(1) default 'B'"),
                         QStringLiteral("خطأ أثناء إضافة الحقل CreditDebitType\n"));
}

bool CreateTransTitlesTable()
{
    return runStep(QStringLiteral("خطأ أثناء إضافة الجدول TransTitles\n"),
                   {{noTable(QStringLiteral("TransTitles")),
                     QStringLiteral("create table TRANSTITLES (ENTRYID INTEGER not null, "
                                    "TITLE VARCHAR(500), Num Integer, ManualID varchar(20), "
                                    "UserID INTEGER, TransType SMALLINT, InsertionTime TIMESTAMP, "
                                    "TransTime TIMESTAMP, TransValue DOUBLE PRECISION, GroupID INTEGER, "
                                    "constraint TRANSTITLES_PK_1 primary key (ENTRYID))")},
                    {noGenerator(QStringLiteral("GenTransNum")),
                     QStringLiteral("create generator GenTransNum")}});
}

bool AddLinesCheckedGenerator()
{
    return runStep(QStringLiteral("خطأ أثناء إضافة مولد فحص سطور القيود\n"),
                   {{noGenerator(QStringLiteral("LinesCheckedGen")),
                     QStringLiteral("create generator LinesCheckedGen")}});
}

bool AddTransTitlesNumField()
{
    return runStep(QStringLiteral("خطأ أثناء إضافة الحقل Num\n"),
                   {{noField(QStringLiteral("Num"), QStringLiteral("TransTitles")),
                     QStringLiteral("ALTER TABLE TRANSTITLES ADD Num INTEGER")},
                    {noGenerator(QStringLiteral("GenTransNum")),
                     QStringLiteral("create generator GenTransNum")}});
}

bool AddTransTitlesManualIDField()
{
    return addColumnStep(QStringLiteral("ManualID"), QStringLiteral("TransTitles"),
                         QStringLiteral("ALTER TABLE TRANSTITLES ADD ManualID varchar(20)"),
                         QStringLiteral("خطأ أثناء إضافة الحقل ManualID\n"));
}

bool AddStockBatchesEntryIDField()
{
    return addColumnStep(QStringLiteral("EntryID"), QStringLiteral("StockBatches"),
                         QStringLiteral("ALTER TABLE StockBatches ADD EntryID INTEGER"),
                         QStringLiteral("خطأ أثناء إضافة الحقل EntryID\n"));
}

bool AddChequeTransEntryIDField()
{
    return addColumnStep(QStringLiteral("EntryID"), QStringLiteral("ChequeTrans"),
                         QStringLiteral("ALTER TABLE CHEQUETRANS ADD ENTRYID INTEGER"),
                         QStringLiteral("خطأ أثناء إضافة الحقل EntryID\n"));
}

bool AddBanksLocalAccountIDField()
{
    return addColumnStep(QStringLiteral("LocalAccountID"), QStringLiteral("Banks"),
                         QStringLiteral("ALTER TABLE BANKS ADD LocalAccountID INTEGER"),
                         QStringLiteral("خطأ أثناء إضافة الحقل LocalAccountID\n"));
}

bool CreateUserGroupsTable()
{
    return runStep(QStringLiteral("خطأ أثناء إضافة الجدول UserGroups\n"),
                   {{noTable(QStringLiteral("UserGroups")),
                     QStringLiteral("create table USERGROUPS (USERID INTEGER not null , "
                                    "GROUPID SMALLINT not null, "
                                    "constraint USERGROUPS_PK_1 primary key (USERID, GROUPID))")},
                    {noConstraint(QStringLiteral("FK_USERGROUPS_1")),
                     QStringLiteral("alter table USERGROUPS add constraint FK_USERGROUPS_1 "
                                    "foreign key (USERID) references USERS (USERID)")},
                    {noConstraint(QStringLiteral("FK_USERGROUPS_2")),
                     QStringLiteral("alter table USERGROUPS add constraint FK_USERGROUPS_2 "
                                    "foreign key (GROUPID) references GROUPS (GROUPID)")}});
}

bool AddBanksGroupIDField()
{
    return addColumnStep(QStringLiteral("GroupID"), QStringLiteral("Banks"),
                         QStringLiteral("ALTER TABLE BANKS ADD GroupID SMALLINT"),
                         QStringLiteral("خطأ أثناء إضافة الحقل GroupID\n"));
}

bool AddStockTransItemsTotalField()
{
    return addColumnStep(QStringLiteral("ItemsTotal"), QStringLiteral("StockTrans"),
                         QStringLiteral("ALTER TABLE STOCKTRANS ADD ItemsTotal double precision"),
                         QStringLiteral("خطأ أثناء إضافة الحقل ItemsTotal\n"));
}

bool AddUsersPasswordField()
{
    return addColumnStep(QStringLiteral("Password"), QStringLiteral("Users"),
                         QStringLiteral("ALTER TABLE USERS ADD PASSWORD varchar(%1)").arg(PasswordDigest::StoredWidth),
                         QStringLiteral("خطأ أثناء إضافة الحقل Password \n"));
}

namespace {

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

} // namespace

bool WidenUsersPasswordField()
{
    const int width = usersPasswordWidth();
    if (width == 0 || width >= PasswordDigest::StoredWidth)
        return true;
    return runStep(QStringLiteral("خطأ أثناء توسيع الحقل Password\n"),
                   {{[] { const int w = usersPasswordWidth(); return w > 0 && w < PasswordDigest::StoredWidth; },
                     QStringLiteral("ALTER TABLE USERS ALTER COLUMN PASSWORD TYPE varchar(%1)")
                         .arg(PasswordDigest::StoredWidth)}});
}

bool AddAccountsLowerCodeIndex()
{
    const QString name = QString::fromLatin1(Schema::AccountsLowerCodeIndex);
    if (!TableExists(QStringLiteral("Accounts")) || IndexExists(name))
        return true;
    return runStep(IndexErrorPrefix + name + QLatin1Char('\n'),
                   {{[name] { return !IndexExists(name); }, Schema::accountsLowerCodeIndexStatement()}});
}

bool AddUsersLoginIndex()
{
    const QString name = QString::fromLatin1(Schema::UsersLoginIndex);
    if (IndexExists(name))
        return true;
    const QStringList collisions = collidingLogins();
    if (!collisions.isEmpty()) {
        showError(IndexErrorPrefix + name + QLatin1Char('\n')
                  + QStringLiteral("أسماء الدخول التالية لا تختلف إلا في حالة الأحرف أو الفراغات، "
                                   "غيّر أحدها ليصبح كل اسم دخول فريداً:\n")
                  + collisions.join(QLatin1Char('\n')));
        return false;
    }
    return runStep(IndexErrorPrefix + name + QLatin1Char('\n'),
                   {{[name] { return !IndexExists(name); }, Schema::usersLoginIndexStatement()}});
}

bool AddTransTitlesYearIndex()
{
    const QString name = QString::fromLatin1(Schema::TransTitlesYearIndex);
    if (IndexExists(name) || !TableExists(QStringLiteral("TransTitles")))
        return true;
    return runStep(IndexErrorPrefix + name + QLatin1Char('\n'),
                   {{[name] { return !IndexExists(name); }, Schema::transTitlesYearIndexStatement()}});
}

bool AddConfigLogoField()
{
    return addColumnStep(QStringLiteral("Logo"), QStringLiteral("Config"),
                         QStringLiteral("ALTER TABLE CONFIG ADD Logo BLOB"),
                         QStringLiteral("خطأ أثناء إضافة الحقل Logo\n"));
}

bool AddLogUserIDField()
{
    return addColumnStep(QStringLiteral("UserID"), QStringLiteral("Log"),
                         QStringLiteral("ALTER TABLE LOG ADD UserID SMALLINT"),
                         QStringLiteral("خطأ أثناء إضافة الحقل UserID\n"));
}

bool CreateEmailsTable()
{
    return runStep(QStringLiteral("خطأ أثناء إضافة الجدول EMAILS\n"),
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
}

namespace {

// What the catalogue holds of one of our routines (see below).
enum class RoutineState { Current, Missing, Inactive, Changed };
RoutineState routineState(const Schema::Routine& Routine, bool Trigger);
QString createOrAlter(const QString& Statement);

// An account's open key is not the one ACCOUNTS_OPEN gives it (written
// while the trigger was not there to keep it): one read of every account.
bool openIDsDiffer()
{
    return returnsRow(dmData->sqGeneral,
                      QStringLiteral("select first 1 1 from Accounts "
                                     "where OpenID is distinct from iif(Enabled = 0, null, AccountID)"),
                      {});
}

// The open keys' mark stands: no key was written other than the trigger
// gives it since they were last compared. One row read.
bool openKeysMarkedWhole()
{
    return TableExists(QStringLiteral("KeptMarks"))
           && returnsRow(dmData->sqGeneral, QStringLiteral("select 1 from KeptMarks where Name = :Name and Whole = 1"),
                         {{QStringLiteral("Name"), QString::fromLatin1(Schema::OpenKeysMark)}});
}

bool routinesCurrent(const QList<Schema::Routine>& Routines);

// The mark stands and the trigger that clears it is ours and on.
bool openKeysTrusted()
{
    return openKeysMarkedWhole() && routinesCurrent({Schema::accountsOpenWatchTrigger()});
}

bool accountsOpenKeyMissing()
{
    return !FieldExists(QStringLiteral("OpenID"), QStringLiteral("Accounts"))
           || routineState(Schema::accountsOpenTrigger(), true) != RoutineState::Current
           || !FieldExists(QStringLiteral("OpenAccountID"), QStringLiteral("Trans"))
           || !ConstraintExists(QStringLiteral("ACCOUNTS_OPEN_UQ")) || !ConstraintExists(QStringLiteral("FK_TRANS_OPEN"))
           || (!openKeysTrusted() && openIDsDiffer());
}

bool fillAndCommit(const QString& ErrorText, void (*Fill)());

// After the keys were compared (and mended where they differed): the watch
// made ours and the mark set, where the table of marks is there yet.
void markOpenKeysWhole()
{
    if (!FieldExists(QStringLiteral("OpenID"), QStringLiteral("Accounts")) || !TableExists(QStringLiteral("KeptMarks")))
        return;
    QList<Statement> statements;
    const Schema::Routine watch = Schema::accountsOpenWatchTrigger();
    if (routineState(watch, true) != RoutineState::Current)
        statements << Statement{[watch] { return routineState(watch, true) != RoutineState::Current; },
                                routineState(watch, true) == RoutineState::Missing ? watch.statement
                                : routineState(watch, true) == RoutineState::Inactive
                                    ? QStringLiteral("ALTER TRIGGER %1 ACTIVE").arg(watch.name)
                                    : createOrAlter(watch.statement),
                                true};
    if (!runStep(QStringLiteral("خطأ أثناء إضافة مفتاح الحسابات المفتوحة\n"), statements))
        return;
    if (openIDsDiffer())
        return;
    fillAndCommit(QStringLiteral("خطأ أثناء إضافة مفتاح الحسابات المفتوحة\n"), [] {
        execute(QStringLiteral("update or insert into KeptMarks (Name, Whole) values ('%1', 1) matching (Name)")
                    .arg(QLatin1String(Schema::OpenKeysMark)));
    });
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

} // namespace

bool AddAccountsOpenKey()
{
    const QString errorText = QStringLiteral("خطأ أثناء إضافة مفتاح الحسابات المفتوحة\n");
    const Schema::Routine trigger = Schema::accountsOpenTrigger();
    const auto keyMissing = noConstraint(QStringLiteral("ACCOUNTS_OPEN_UQ"));
    // A trigger that is off or not ours is switched on or replaced.
    QString triggerStatement = trigger.statement;
    switch (routineState(trigger, true)) {
    case RoutineState::Inactive:
        // A name from our own schema, not from input.
        triggerStatement = QStringLiteral("ALTER TRIGGER %1 ACTIVE").arg(trigger.name);
        break;
    case RoutineState::Changed:
        triggerStatement = createOrAlter(trigger.statement);
        break;
    default:
        break;
    }
    // One step each, committed in turn: DDL takes effect at commit, and each
    // needs what the one before made: the columns, the trigger that names
    // one, the key of every account there is, the unique key on it, the
    // foreign key to that.
    const QList<QList<Statement>> steps = {
        {{noField(QStringLiteral("OpenID"), QStringLiteral("Accounts")),
          QStringLiteral("ALTER TABLE Accounts ADD OpenID INTEGER")},
         {noField(QStringLiteral("OpenAccountID"), QStringLiteral("Trans")),
          QStringLiteral("ALTER TABLE Trans ADD OpenAccountID INTEGER")}},
        {{[trigger] { return routineState(trigger, true) != RoutineState::Current; }, triggerStatement, true}},
        {{openIDsDiffer, MendOpenIDs, true}},
        {{keyMissing, QStringLiteral("ALTER TABLE Accounts ADD CONSTRAINT ACCOUNTS_OPEN_UQ UNIQUE (OpenID)")}},
        {{noConstraint(QStringLiteral("FK_TRANS_OPEN")),
          QStringLiteral("ALTER TABLE Trans ADD CONSTRAINT FK_TRANS_OPEN FOREIGN KEY (OpenAccountID) "
                         "REFERENCES Accounts (OpenID)")}},
    };
    for (const QList<Statement>& step : steps) {
        if (!runStep(errorText, step))
            return false;
    }
    return true;
}

bool AddFieldIfMissing(const QString& FieldName, const QString& TableName, const QString& FieldType)
{
    const QString errorText = FieldErrorPrefix + FieldName + QLatin1Char('\n');
    if (!isPlainIdentifier(FieldName) || !isPlainIdentifier(TableName) || !isPlainType(FieldType)) {
        showError(errorText + QStringLiteral("اسم الحقل أو الجدول أو النوع غير صالح: ")
                  + TableName + QLatin1Char('.') + FieldName + QLatin1Char(' ') + FieldType);
        return false;
    }
    if (FieldExists(FieldName, TableName))
        return false;
    return addColumnStep(FieldName, TableName,
                         QStringLiteral("ALTER TABLE ") + TableName + QStringLiteral(" ADD ") + FieldName
                             + QLatin1Char(' ') + FieldType,
                         errorText);
}

void AddClosingTransType()
{
    if (returnsRow(dmData->sqGeneral, QStringLiteral("select * from TransTypes where TransType = 3"), {}))
        return;
    execute(QStringLiteral("insert into TransTypes (TransType, TransTypeName) values (3, 'إغلاق')"));
}

void AddDelayChequeState()
{
    if (returnsRow(dmData->sqGeneral, QStringLiteral("select * from ChequeStates where StateID = 10"), {}))
        return;
    execute(QStringLiteral("insert into ChequeStates (StateID, StateName) values (10, 'مؤجل')"));
}

namespace {

// Runs Fill in the shared transaction and commits; a failure rolls back what
// it did, is shown after ErrorText and gives False.
bool fillAndCommit(const QString& ErrorText, void (*Fill)())
{
    try {
        Fill();
        dmData->Commit();
    } catch (const std::exception& e) {
        dmData->sqGeneral->close();
        dmData->SQLTransaction1->rollbackQuietly();
        return stepFailed(ErrorText, e);
    }
    return true;
}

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

// A routine's state from what the catalogue keeps of it (its source,
// simplified, and whether it is switched off).
RoutineState routineStateOf(const Schema::Routine& Routine, const QString& Stored, bool Inactive)
{
    // The catalogue keeps the body: a trigger's from its "AS", a procedure's
    // after it.
    static const QRegularExpression as(QStringLiteral("\\bAS\\b"));
    const QRegularExpressionMatch m = as.match(Routine.statement);
    const QString body = m.hasMatch() ? Routine.statement.mid(m.capturedStart()).simplified() : QString();
    if (Stored != body && QStringLiteral("AS ") + Stored != body)
        return RoutineState::Changed;
    return Inactive ? RoutineState::Inactive : RoutineState::Current;
}

// What the catalogue holds of a routine, against ours.
RoutineState routineState(const Schema::Routine& Routine, bool Trigger)
{
    FbQuery* q = dmData->sqGeneral;
    q->close();
    q->clearParams();
    q->setSql(Trigger ? QStringLiteral("select rdb$trigger_source, coalesce(rdb$trigger_inactive, 0) "
                                       "from RDB$TRIGGERS where rdb$trigger_name = :Name")
                      : QStringLiteral("select rdb$procedure_source, 0 "
                                       "from RDB$PROCEDURES where rdb$procedure_name = :Name"));
    q->setParam(QStringLiteral("Name"), Routine.name);
    q->open();
    if (q->isEmpty()) {
        q->close();
        return RoutineState::Missing;
    }
    const QString stored = q->field(0).isNull() ? QString() : QString::fromUtf8(q->field(0).asBlob()).simplified();
    const bool inactive = q->field(1).asInteger() != 0;
    q->close();
    return routineStateOf(Routine, stored, inactive);
}

// "CREATE PROCEDURE ..." / "CREATE TRIGGER ..." as "CREATE OR ALTER ...".
QString createOrAlter(const QString& Statement)
{
    return QStringLiteral("CREATE OR ALTER") + Statement.mid(QStringLiteral("CREATE").size());
}

} // namespace

bool StockLevelsNeedMending()
{
    if (!TableExists(QStringLiteral("StockTrans")) || !TableExists(QStringLiteral("StockBatches")))
        return false;
    if (!TableExists(QStringLiteral("StockLevels"))
        || routineState(Schema::stockLevelsProcedure(), false) != RoutineState::Current)
        return true;
    const QList<Schema::Routine> triggers = Schema::stockLevelsTriggers();
    return std::any_of(triggers.cbegin(), triggers.cend(), [](const Schema::Routine& t) {
        return routineState(t, true) != RoutineState::Current;
    });
}

bool CreateStockLevels()
{
    if (!TableExists(QStringLiteral("StockTrans")) || !TableExists(QStringLiteral("StockBatches")))
        return true;
    const QString errorText = QStringLiteral("خطأ أثناء إضافة جدول أرصدة المخازن\n");
    // A new table is committed before anything is written into it.
    if (!runStep(errorText, {{noTable(QStringLiteral("StockLevels")), Schema::stockLevelsTableStatement()}}))
        return false;
    // The routines restored and the levels made again in one unit of work
    // that no one else writes movements in: a level changed while a routine
    // was missing or off is counted again, and every change after the commit
    // goes through the routines.
    try {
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
            switch (routineState(trigger, true)) {
            case RoutineState::Missing:
                dmData->IBConnection1->executeImmediate(trigger.statement);
                break;
            case RoutineState::Inactive:
                // Names from our own schema, not from input.
                dmData->IBConnection1->executeImmediate(QStringLiteral("ALTER TRIGGER %1 ACTIVE").arg(trigger.name));
                break;
            case RoutineState::Changed:
                dmData->IBConnection1->executeImmediate(createOrAlter(trigger.statement));
                break;
            case RoutineState::Current:
                break;
            }
        }
        rebuildStockLevels();
        dmData->Commit();
    } catch (const std::exception& e) {
        dmData->sqGeneral->close();
        dmData->SQLTransaction1->rollbackQuietly();
        return stepFailed(errorText, e);
    }
    return true;
}

namespace {

// The account chains made again from the chart, in the shared transaction
// (not committed).
void rebuildAccountChains()
{
    execute(QStringLiteral("execute procedure ACCOUNTCHAINS_REBUILD"));
}

// The procedure that keeps the chains is one that copies them with their copy
// key (an earlier release's procedure walks every chain up).
bool chainsMendCopies()
{
    return returnsRow(dmData->sqGeneral,
                      QStringLiteral("select 1 from RDB$PROCEDURES where rdb$procedure_name = 'ACCOUNTCHAINS_MEND' "
                                     "and rdb$procedure_source containing :Column"),
                      {{QStringLiteral("Column"), QString::fromLatin1(Schema::AccountChainsCopyColumn)}});
}

bool chainsCopyKeyComplete()
{
    return FieldExists(QString::fromLatin1(Schema::AccountChainsCopyColumn), QStringLiteral("AccountChains"))
           && ConstraintExists(QString::fromLatin1(Schema::AccountChainsRowKey))
           && ConstraintExists(QString::fromLatin1(Schema::AccountChainsCopyKey)) && chainsMendCopies();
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
    q->setSql(QStringLiteral("select rdb$trigger_name, rdb$trigger_source, coalesce(rdb$trigger_inactive, 0) "
                             "from RDB$TRIGGERS where rdb$trigger_name in (%1) "
                             "union all select rdb$procedure_name, rdb$procedure_source, 0 "
                             "from RDB$PROCEDURES where rdb$procedure_name in (%1)")
                  .arg(names.join(QStringLiteral(", "))));
    for (qsizetype i = 0; i < Routines.size(); ++i)
        q->setParam(QStringLiteral("N%1").arg(i), Routines.at(i).name);
    q->open();
    QHash<QString, QPair<QString, bool>> stored;
    for (q->first(); !q->eof(); q->next())
        stored.insert(q->field(0).asString().trimmed(),
                      {q->field(1).isNull() ? QString() : QString::fromUtf8(q->field(1).asBlob()).simplified(),
                       q->field(2).asInteger() != 0});
    q->close();
    return std::all_of(Routines.cbegin(), Routines.cend(), [&stored](const Schema::Routine& r) {
        const auto it = stored.constFind(r.name);
        return it != stored.cend() && routineStateOf(r, it->first, it->second) == RoutineState::Current;
    });
}

// The statements that make each routine of the list ours and switched on:
// made where missing, replaced where not ours, switched on where off.
QList<Statement> routinesMadeCurrent(const QList<Schema::Routine>& Routines)
{
    QList<Statement> statements;
    for (const Schema::Routine& r : Routines) {
        const bool trigger = r.statement.startsWith(QLatin1String("CREATE TRIGGER"));
        QString sql;
        switch (routineState(r, trigger)) {
        case RoutineState::Current: continue;
        case RoutineState::Missing: sql = r.statement; break;
        // A name from our own schema, not from input.
        case RoutineState::Inactive: sql = QStringLiteral("ALTER TRIGGER %1 ACTIVE").arg(r.name); break;
        case RoutineState::Changed: sql = createOrAlter(r.statement); break;
        }
        statements << Statement{[r, trigger] { return routineState(r, trigger) != RoutineState::Current; }, sql, true};
    }
    return statements;
}

bool accountChainsComplete()
{
    return TableExists(QStringLiteral("AccountChains")) && TableExists(QStringLiteral("ChosenAccounts"))
           && TableExists(QStringLiteral("KeptMarks")) && chainsCopyKeyComplete()
           && routinesCurrent(Schema::accountChainsRoutines());
}

// The chains' mark says they are whole: nothing but their own routines has
// written them since the last whole check or rebuild.
bool chainsMarkedWhole()
{
    return returnsRow(dmData->sqGeneral,
                      QStringLiteral("select 1 from KeptMarks where Name = :Name and Whole = 1"),
                      {{QStringLiteral("Name"), QString::fromLatin1(Schema::ChainsMark)}});
}

void markChainsWhole()
{
    update(QStringLiteral("update or insert into KeptMarks (Name, Whole) values (:Name, 1) matching (Name)"),
           {{QStringLiteral("Name"), QString::fromLatin1(Schema::ChainsMark)}});
}

} // namespace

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

bool RebuildAccountChains()
{
    return fillAndCommit(QStringLiteral("خطأ أثناء إضافة سلاسل الحسابات\n"), rebuildAccountChains);
}

bool AccountChainsMarkedWhole()
{
    return TableExists(QStringLiteral("KeptMarks")) && chainsMarkedWhole();
}

bool CheckAccountChains()
{
    const QString errorText = QStringLiteral("خطأ أثناء إضافة سلاسل الحسابات\n");
    try {
        // Compared in a unit of work of its own, begun now; the chains made
        // again, or the mark set, in the same.
        dmData->Commit();
        const bool differ = !AccountChainsDiffering(dmData->sqGeneral2).isEmpty();
        if (differ)
            rebuildAccountChains();
        else
            markChainsWhole();
        dmData->Commit();
        return differ;
    } catch (const std::exception& e) {
        dmData->sqGeneral->close();
        dmData->sqGeneral2->close();
        dmData->SQLTransaction1->rollbackQuietly();
        stepFailed(errorText, e);
        return false;
    }
}

bool CreateAccountChains()
{
    if (!TableExists(QStringLiteral("Accounts")))
        return true;
    // The chains are made again whenever anything was missing: without the
    // trigger they may not follow the chart, and without the copy key they
    // are not held to their parents' chains.
    const bool complete = accountChainsComplete();
    const QString errorText = QStringLiteral("خطأ أثناء إضافة سلاسل الحسابات\n");
    QList<Statement> statements;
    statements << Statement{noTable(QStringLiteral("AccountChains")), Schema::accountChainsTableStatement()};
    statements << Statement{noTable(QStringLiteral("ChosenAccounts")), Schema::chosenAccountsTableStatement()};
    statements << Statement{noTable(QStringLiteral("KeptMarks")), Schema::keptMarksTableStatement()};
    if (!runStep(errorText, statements))
        return false;
    // An earlier release's table: the copy key added in steps, each committed
    // before the next needs it, and its procedure replaced by this one.
    const QStringList copyKey = Schema::accountChainsCopyKeyStatements();
    const QList<std::function<bool()>> copyKeyMissing = {
        noField(QString::fromLatin1(Schema::AccountChainsCopyColumn), QStringLiteral("AccountChains")),
        noConstraint(QString::fromLatin1(Schema::AccountChainsRowKey)),
        noConstraint(QString::fromLatin1(Schema::AccountChainsCopyKey))};
    for (qsizetype i = 0; i < copyKey.size(); ++i) {
        if (!runStep(errorText, {{copyKeyMissing.at(i), copyKey.at(i)}}))
            return false;
    }
    // The routines made ours and switched on (an earlier release's procedure
    // or trigger replaced; while another attachment holds one in use, a
    // later login does it), and the chains made again: the routines missing,
    // off or not ours may not have kept them.
    if (!runStep(errorText, routinesMadeCurrent(Schema::accountChainsRoutines())))
        return false;
    return complete || fillAndCommit(errorText, rebuildAccountChains);
}

namespace {

// Stores that actions name and that are gone (an older release let two users
// delete a store and record an action on it at once): StockID, in order.
QList<int> storesGoneUnderActions()
{
    return readIDs(QStringLiteral(
        "select distinct b.StockID from StockBatches b where b.StockID is not null and not exists "
        "(select 1 from Stocks s where s.StockID = b.StockID) order by 1"));
}

} // namespace

int RestoreStoresOfActions()
{
    if (!TableExists(QStringLiteral("Stocks")) || !TableExists(QStringLiteral("StockBatches")))
        return 0;
    const QString errorText = QStringLiteral("خطأ أثناء إعادة المخازن المحذوفة\n");
    QList<int> gone;
    try {
        gone = storesGoneUnderActions();
        if (gone.isEmpty())
            return 0;
        // Each store back under its own number, named for what happened,
        // with no accounts; the notice in the same unit of work.
        for (int id : std::as_const(gone)) {
            update(QStringLiteral("insert into Stocks (StockID, StockName) values (:StockID, :StockName)"),
                   {{QStringLiteral("StockID"), id},
                    {QStringLiteral("StockName"),
                     QStringLiteral("مخزن محذوف رقم %1 أعيد لأن حركات مخزنية مسجلة عليه").arg(id)}});
        }
        QStringList numbers;
        for (int id : std::as_const(gone))
            numbers << QString::number(id);
        QString notice = QStringLiteral("أعيدت مخازن حُذفت وعليها حركات مخزنية، بأسماء تدل على ذلك وبلا "
                                        "حسابات، لتبقى الحركات مرتبطة بمخازنها. أرقامها: ")
                         + numbers.join(QStringLiteral("، "));
        if (notice.size() > TdmData::MessageLength)
            notice = notice.left(TdmData::MessageLength - 1) + QChar(0x2026);
        if (!dmData->AddMessage(notice))
            throw FbError(dmData->LastError);
        dmData->Commit();
    } catch (const std::exception& e) {
        dmData->sqGeneral->close();
        dmData->sqGeneral2->close();
        dmData->SQLTransaction1->rollbackQuietly();
        stepFailed(errorText, e);
        return 0;
    }
    return int(gone.size());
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

bool AddStockBatchesStockKey()
{
    const QString name = QString::fromLatin1(Schema::StockBatchesStockKey);
    if (!TableExists(QStringLiteral("Stocks")) || !TableExists(QStringLiteral("StockBatches"))
        || ConstraintExists(name))
        return true;
    // Actions that name a store no longer there (older releases deleted
    // stores without asking) keep the key out; the key would refuse them.
    if (returnsRow(dmData->sqGeneral,
                   QStringLiteral("select first 1 1 from StockBatches b where b.StockID is not null and not exists "
                                  "(select 1 from Stocks s where s.StockID = b.StockID)"),
                   {}))
        return false;
    // Adding the key needs the two tables to themselves: while other users
    // work on them the next login adds it.
    return runStep(QStringLiteral("خطأ أثناء إضافة المفتاح ") + name + QLatin1Char('\n'),
                   {{noConstraint(name), Schema::stockBatchesStockKeyStatement()}});
}

bool AddMissingIndexes()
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

    bool allAdded = true;
    for (const Schema::IndexDef& wanted : Schema::indexes()) {
        if (existing.contains(wanted.name))
            continue;
        bool equivalent = false;
        for (const Existing& e : std::as_const(existing)) {
            if (e.table == wanted.table && e.columns == wanted.columns
                && e.descending == wanted.descending && (e.unique || !wanted.unique)) {
                equivalent = true;
                break;
            }
        }
        if (equivalent)
            continue;
        bool complete = true;
        for (const QString& column : wanted.columns)
            complete = complete && columns.contains(wanted.table + QLatin1Char('.') + column);
        if (!complete)
            continue;
        const QString name = wanted.name;
        if (!runStep(IndexErrorPrefix + name + QLatin1Char('\n'),
                     {{[name] { return !IndexExists(name); }, wanted.statement}}))
            allAdded = false;
    }
    return allAdded;
}

// -------------------------------------------------------------------- pass

namespace {

QString waitingNotice(const QString& What)
{
    return QStringLiteral("ترقية قاعدة البيانات لم تكتمل: %1 ينتظر أن يفرغ المستخدمون الآخرون من الجداول "
                          "التي يحتاجها، وتُعاد المحاولة عند كل دخول حتى تتم")
        .arg(What);
}

// Accounts closed while they held a balance (an older release allowed it)
// are not changed; the administrator is told once how many there are and
// where the backup window's repair lists them. The messages box is every
// user's, so it names none of them.
void tellClosedAccountsHoldingBalance(const std::function<void()>& ShowMessages)
{
    const qsizetype count = ClosedAccountsHoldingBalance(dmData->sqGeneral).size();
    if (count == 0)
        return;
    const QString notice = QStringLiteral("عدد الحسابات المغلقة التي لها رصيد لا يساوي صفراً: %1. لم تُغيَّر؛ "
                                          "قائمتها بأرصدتها في سجل الإصلاح عند النسخ الاحتياطي")
                               .arg(count);
    if (returnsRow(dmData->sqGeneral, QStringLiteral("select first 1 1 from Messages where MsgText = :MsgText"),
                   {{QStringLiteral("MsgText"), notice}}))
        return;
    if (!dmData->AddMessage(notice))
        return;
    dmData->Commit();
    if (ShowMessages)
        ShowMessages();
}

// The administrator is told once of each step that waits for other users:
// a notice in the messages box, unless the box holds it already.
void tellWaitingSteps(const std::function<void()>& ShowMessages)
{
    bool told = false;
    for (const QString& what : std::as_const(waitingSteps())) {
        const QString notice = waitingNotice(what);
        if (returnsRow(dmData->sqGeneral, QStringLiteral("select first 1 1 from Messages where MsgText = :MsgText"),
                       {{QStringLiteral("MsgText"), notice}}))
            continue;
        told = dmData->AddMessage(notice) || told;
    }
    if (!told)
        return;
    dmData->Commit();
    if (ShowMessages)
        ShowMessages();
}

} // namespace

void RunSchemaUpgrade(const std::function<void()>& ShowMessages)
{
    waitingSteps().clear();
    // Steps whose additions the user is told about: a notice row when the
    // step succeeded, and the messages box whether it succeeded or failed
    // (not while it waits for other users: that is told once, below).
    auto noted = [&ShowMessages](bool Missing, bool (*Step)(), const QString& Notice) {
        if (!Missing)
            return;
        const qsizetype waitingBefore = waitingSteps().size();
        if (Step())
            dmData->AddMessage(Notice);
        else if (waitingSteps().size() > waitingBefore)
            return;
        if (ShowMessages)
            ShowMessages();
    };
    auto silent = [](bool Missing, bool (*Step)()) {
        if (Missing)
            Step();
    };

    noted(!FieldExists(QStringLiteral("CreditDebitType"), QStringLiteral("Accounts")),
          AddCreditDebitTypeField, QStringLiteral("تمت إضافة طبيعة الحساب في جدول الحسابات"));
    noted(!TableExists(QStringLiteral("TransTitles")), CreateTransTitlesTable,
          QStringLiteral("تمت إضافة جدول عناوين القيود"));
    AddClosingTransType();
    AddDelayChequeState();
    noted(!FieldExists(QStringLiteral("Num"), QStringLiteral("TransTitles"))
              || !GeneratorExists(QStringLiteral("GenTransNum")),
          AddTransTitlesNumField, QStringLiteral("تمت إضافة رقم السند)"));
    noted(!FieldExists(QStringLiteral("EntryID"), QStringLiteral("ChequeTrans")),
          AddChequeTransEntryIDField, QStringLiteral("تمت إضافة رقم القيد في الشيكات"));
    noted(!FieldExists(QStringLiteral("EntryID"), QStringLiteral("StockBatches")),
          AddStockBatchesEntryIDField, QStringLiteral("تمت إضافة رقم القيد في المخازن"));
    noted(!FieldExists(QStringLiteral("ManualID"), QStringLiteral("TransTitles")),
          AddTransTitlesManualIDField, QStringLiteral("تمت إضافة رقم السند اليدوي"));
    noted(!FieldExists(QStringLiteral("LocalAccountID"), QStringLiteral("Banks")),
          AddBanksLocalAccountIDField, QStringLiteral("تمت إضافة حقل الشيك الصادر المحلي"));
    noted(!TableExists(QStringLiteral("UserGroups"))
              || !ConstraintExists(QStringLiteral("FK_USERGROUPS_1"))
              || !ConstraintExists(QStringLiteral("FK_USERGROUPS_2")),
          CreateUserGroupsTable, QStringLiteral("تمت إضافة جدول مجموعات المستخدمين   "));
    noted(!FieldExists(QStringLiteral("GroupID"), QStringLiteral("Banks")), AddBanksGroupIDField,
          QStringLiteral("تمت إضافة حقل المجموعات في البنوك"));
    noted(!FieldExists(QStringLiteral("ItemsTotal"), QStringLiteral("STOCKTRANS")),
          AddStockTransItemsTotalField, QStringLiteral("تمت إضافة حقل سعر البضاعة في جدول الوحدات"));
    silent(!FieldExists(QStringLiteral("Password"), QStringLiteral("Users")), AddUsersPasswordField);
    WidenUsersPasswordField();
    AddUsersLoginIndex();
    AddAccountsLowerCodeIndex();
    silent(!FieldExists(QStringLiteral("Logo"), QStringLiteral("Config")), AddConfigLogoField);
    silent(!FieldExists(QStringLiteral("userID"), QStringLiteral("LOG")), AddLogUserIDField);
    silent(accountsOpenKeyMissing(), AddAccountsOpenKey);
    // The generator first comes with this release: before it is made, this
    // is the first pass over a database of an older one, the only kind that
    // can hold a closed account with a balance (no close, delete or change
    // leaves one now), so the accounts' lines are summed once, not at every
    // login.
    if (!GeneratorExists(QStringLiteral("LinesCheckedGen"))) {
        tellClosedAccountsHoldingBalance(ShowMessages);
        silent(true, AddLinesCheckedGenerator);
    }
    if (TableExists(QStringLiteral("TransTitles")) && GeneratorExists(QStringLiteral("LinesCheckedGen")))
        TellLinesWithoutTitle(ShowMessages);
    silent(!TableExists(QStringLiteral("EMAILS")) || !GeneratorExists(QStringLiteral("emails_emailid_Gen"))
               || !TriggerExists(QStringLiteral("EMAILS_EMAILID_GEN")),
           CreateEmailsTable);
    AddFieldIfMissing(QStringLiteral("DisplayZero"), QStringLiteral("Reports"), QStringLiteral("SmallInt"));
    AddFieldIfMissing(QStringLiteral("DisplayCreditDebit"), QStringLiteral("Reports"), QStringLiteral("SmallInt"));
    AddFieldIfMissing(QStringLiteral("EntryID"), QStringLiteral("ProcHistory"), QStringLiteral("int"));
    AddFieldIfMissing(QStringLiteral("ATTACHMENTDATABASE"), QStringLiteral("DOCUMENTS"), QStringLiteral("VARCHAR(50)"));
    AddFieldIfMissing(QStringLiteral("ATTACHMENTID"), QStringLiteral("DOCUMENTS"), QStringLiteral("int"));
    AddFieldIfMissing(QStringLiteral("ClientID"), QStringLiteral("config"), QStringLiteral("VARCHAR(25)"));
    silent(StockLevelsNeedMending(), CreateStockLevels);
    if (!ConstraintExists(QString::fromLatin1(Schema::StockBatchesStockKey)) && RestoreStoresOfActions() > 0
        && ShowMessages)
        ShowMessages();
    AddStockBatchesStockKey();
    const bool chainsComplete = accountChainsComplete();
    silent(!chainsComplete, CreateAccountChains);
    // Done means filled: chains written from outside since the last check
    // (rows deleted, changed or added by hand) clear their mark, and are then
    // compared with the chart and made again where any differs, and the
    // administrator is told once. While the mark stands only it is read.
    if ((chainsComplete || accountChainsComplete()) && !AccountChainsMarkedWhole() && CheckAccountChains()) {
        dmData->AddMessage(QStringLiteral("كانت سلاسل الحسابات ناقصة فأعيد بناؤها من شجرة الحسابات"));
        if (ShowMessages)
            ShowMessages();
    }
    // The open keys' mark, once they were compared above (the table of marks
    // comes with the chains).
    if (!openKeysTrusted())
        markOpenKeysWhole();
    silent(EntryViewsNeedMaking(), CreateEntryViews);
    AddMissingIndexes();
    AddTransTitlesYearIndex();
    tellWaitingSteps(ShowMessages);
}

// ------------------------------------------------------------- data repairs

int FillMissingTransTitles()
{
    return repair([] {
        // Lines out of balance are no entry of an older release but what is
        // left of a lost one: they stay for the administrator (see
        // EntriesWithoutTitle).
        const int decimals = PostingAmountDecimals();
        const QList<int> ids = readIDs(QStringLiteral(
            "select t.EntryID from Trans t where not exists "
            "(select 1 from TransTitles tt where tt.EntryID = t.EntryID) "
            "group by t.EntryID having %1 = %2 order by t.EntryID")
                .arg(Money::SumUnitsSql(QStringLiteral("t.Debit"), decimals),
                     Money::SumUnitsSql(QStringLiteral("t.Credit"), decimals)));
        FbQuery* q = dmData->sqGeneral2;
        for (int id : ids) {
            q->close();
            q->clearParams();
            q->setSql(QStringLiteral("select first 1 * from Trans where EntryID = :EntryID order by TransID"));
            q->setParam(QStringLiteral("EntryID"), id);
            q->open();
            if (q->isEmpty()) {
                q->close();
                continue;
            }
            const QString details = q->field(QStringLiteral("Details")).asString();
            const int transType = q->field(QStringLiteral("TransType")).asInteger();
            const FbField timeField = q->field(QStringLiteral("TransTime"));
            const QDateTime transTime = timeField.isNull() ? QDateTime() : timeField.asDateTime();
            q->close();
            // A refused header has rolled its own step back; the others are
            // committed one by one so that it takes none of them with it.
            if (dmData->AddTransTitle(id, -1, details, transType, 0, -1, transTime, QString()))
                dmData->Commit();
        }
        return int(ids.size());
    });
}

int FillMissingTransValues()
{
    return repair([] {
        // The entry's credit total; 0 for a header without lines.
        const int updated = update(QStringLiteral(
            "update TransTitles tt set TransValue = "
            "(select coalesce(sum(t.Credit), 0) from Trans t where t.EntryID = tt.EntryID) "
            "where (tt.TransValue is null) or (tt.TransValue < 0)"), {});
        dmData->Commit();
        return updated;
    });
}

int FillMissingTitleTimes()
{
    return repair([] {
        // The times of the entry's first line; a header without lines keeps
        // its NULL.
        const int updated = update(QStringLiteral(
            "update TransTitles tt set "
            "TransTime = (select first 1 t.TransTime from Trans t where t.EntryID = tt.EntryID order by t.TransID), "
            "InsertionTime = (select first 1 t.InsertionTime from Trans t where t.EntryID = tt.EntryID "
            "order by t.TransID) "
            "where tt.TransTime is null and exists (select 1 from Trans t where t.EntryID = tt.EntryID)"), {});
        dmData->Commit();
        return updated;
    });
}

int FillMissingTitleUserIDs()
{
    return repair([] {
        const QList<int> ids = readIDs(QStringLiteral("select EntryID from TransTitles where UserID is null"));
        TUser user(dmData->IBConnection1, dmData->SQLTransaction1);
        for (int id : ids) {
            const int userID = user.GetUserIDByLogin(dmData->GetEntryUserName(id));
            update(QStringLiteral("update TransTitles set UserID = :UserID where EntryID = :EntryID"),
                   {{QStringLiteral("UserID"), userID}, {QStringLiteral("EntryID"), id}});
        }
        dmData->Commit();
        return int(ids.size());
    });
}

int FillMissingTransTypes()
{
    return repair([] {
        // Counted: every header without a type, those without lines too.
        const int found = readIDs(QStringLiteral("select count(*) from TransTitles where TransType is null")).value(0);
        // The type of the entry's first line (0 when that is NULL); a header
        // without lines keeps its NULL.
        update(QStringLiteral(
                   "update TransTitles tt set TransType = coalesce((select first 1 t.TransType from Trans t "
                   "where t.EntryID = tt.EntryID order by t.TransID), 0) "
                   "where tt.TransType is null and exists (select 1 from Trans t where t.EntryID = tt.EntryID)"),
               {});
        dmData->Commit();
        return found;
    });
}

void FillMissingGroupIDs()
{
    repair([] {
        TUser user(dmData->IBConnection1, dmData->SQLTransaction1);
        TGroup group(dmData->IBConnection1, dmData->SQLTransaction1);
        TUsers users;
        if (!user.GetUsers(users))
            throw FbError(user.LastError);
        for (const TUserInfo& info : users) {
            TGroups groups;
            if (group.GetEntryGroups(info.UserID, groups)) {
                const QVariantMap params{{QStringLiteral("GroupID"), groups.first().GroupID},
                                         {QStringLiteral("UserID"), info.UserID}};
                for (const char* table : {"TransTitles", "Cheques", "Vouchers"}) {
                    update(QStringLiteral("update %1 set GroupID = :GroupID "
                                          "where GroupID is null and UserID = :UserID")
                               .arg(QLatin1String(table)),
                           params);
                }
            }
            dmData->Commit();
        }
    });
}

void FillMissingChequeNums()
{
    repair([] {
        if (!FieldExists(QStringLiteral("ChequeNo"), QStringLiteral("Cheques")))
            return;
        // Only numbers that fit the integer column; anything else would stop
        // the whole repair with a conversion error.
        update(QStringLiteral("update cheques set ChequeNum = cast(trim(ChequeNo) as integer) "
                              "where ChequeNum is null and trim(ChequeNo) similar to '[0-9]{1,9}'"),
               {});
        dmData->Commit();
    });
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
        // Ended either way: the reservation holds every other writer off.
        dmData->Commit();
        return different;
    });
}

QList<int> AccountChainsDiffering(FbQuery* Query)
{
    // The chart as the rule walks it.
    struct Node
    {
        int Parent = 0;
        int Type = 0;
    };
    QHash<int, Node> chart;
    Query->close();
    Query->clearParams();
    Query->setSql(QStringLiteral("select AccountID, coalesce(ParentAccountID, 0), AccountType from Accounts"));
    Query->open();
    chart.reserve(Query->recordCount());
    for (Query->first(); !Query->eof(); Query->next())
        chart.insert(Query->field(0).asInteger(), {Query->field(1).asInteger(), Query->field(2).asInteger()});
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
        if (chain != kept.value(it.key()) || badCopies.contains(it.key()))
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

// ------------------------------------------------------ kept entry views

namespace {

bool entryViewsColumns()
{
    return FieldExists(QStringLiteral("ViewKey"), QStringLiteral("TransTitles"))
           && FieldExists(QStringLiteral("EntryYear"), QStringLiteral("TransTitles"));
}

bool titlesUnmarked()
{
    return returnsRow(dmData->sqGeneral, QStringLiteral("select first 1 1 from TransTitles where ViewKey is null"), {});
}

// Marks the titles not marked yet (all, after Unmark), in the shared
// transaction; the number marked.
int markTitles(bool All)
{
    FbQuery* q = dmData->sqGeneral2;
    q->close();
    q->clearParams();
    q->setSql(QStringLiteral("select Changed from ENTRYVIEWS_REBUILD(:OnlyUnmarked)"));
    q->setParam(QStringLiteral("OnlyUnmarked"), All ? 0 : 1);
    q->open();
    const int changed = q->isEmpty() ? 0 : q->field(0).asInteger();
    q->close();
    return changed;
}

} // namespace

bool EntryViewsNeedMaking()
{
    if (!TableExists(QStringLiteral("TransTitles")) || !TableExists(QStringLiteral("Trans"))
        || !TableExists(QStringLiteral("Accounts")))
        return false;
    return !entryViewsColumns() || !routinesCurrent(Schema::entryViewsRoutines()) || titlesUnmarked();
}

bool CreateEntryViews()
{
    const QString errorText = QStringLiteral("خطأ أثناء إضافة علامات رؤية القيود\n");
    // The columns first (DDL takes effect at commit): every title there is
    // has none, so every one is marked below.
    if (!runStep(errorText, {{noField(QStringLiteral("ViewKey"), QStringLiteral("TransTitles")),
                              QStringLiteral("ALTER TABLE TransTitles ADD ViewKey BIGINT")},
                             {noField(QStringLiteral("EntryYear"), QStringLiteral("TransTitles")),
                              QStringLiteral("ALTER TABLE TransTitles ADD EntryYear SMALLINT")}}))
        return false;
    // The routines made ours and switched on. Where one was there but off or
    // not ours, the marks it should have kept are taken away in the same unit
    // of work: those entries are listed to nobody until marked again.
    const QList<Schema::Routine> routines = Schema::entryViewsRoutines();
    QList<Statement> statements = routinesMadeCurrent(routines);
    const bool hadOthers = std::any_of(routines.cbegin(), routines.cend(), [](const Schema::Routine& r) {
        return routineState(r, r.statement.startsWith(QLatin1String("CREATE TRIGGER"))) != RoutineState::Missing;
    });
    if (!statements.isEmpty() && hadOthers) {
        statements << Statement{[] { return true; },
                                QStringLiteral("update TransTitles set ViewKey = null where ViewKey is not null")};
    }
    if (!runStep(errorText, statements))
        return false;
    // Done means marked: every title without a mark is marked, in one unit
    // of work; one stopped halfway is finished by the next login.
    return fillAndCommit(errorText, [] { markTitles(false); });
}

int RepairEntryViews()
{
    return repair([] {
        dmData->Commit();
        if (!entryViewsColumns() || !routinesCurrent(Schema::entryViewsRoutines()))
            return 0;
        const int changed = markTitles(true);
        dmData->Commit();
        return changed;
    });
}
