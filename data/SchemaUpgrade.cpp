// The schema pass that walks the steps of UpgradeSteps.cpp (waiting for
// other users, telling once, committing, removing the notices of steps that
// waited), the catalogue tests and the data repairs.

#include "SchemaUpgrade.h"

#include "ErrorText.h"
#include "FbConnection.h"
#include "FbError.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "Money.h"
#include "PostingOptions.h"
#include "RelationNumbers.h"
#include "TGroup.h"
#include "TUser.h"
#include "TdmData.h"
#include "UpgradeRun.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QVariantMap>

#include <algorithm>

namespace UpgradeRun {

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

int executeCounted(const QString& Sql)
{
    execute(Sql);
    FbQuery* q = dmData->sqGeneral;
    const int rows = q->rowsAffected();
    q->close();
    return rows;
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

void closeScratch()
{
    dmData->sqGeneral->close();
    dmData->sqGeneral2->close();
}

} // namespace UpgradeRun

using namespace UpgradeRun;

namespace {

// The objects a pass under way has found in the catalogue, by the look-up
// that found them: the pass makes objects and removes none, so what it has
// found once stays there until it ends (what is missing is asked again).
QSet<QString>* foundInPass = nullptr;

bool catalogueHas(const QString& Sql, const QString& Name, const std::function<bool()>& Ask)
{
    const QString key = Sql + QLatin1Char('\n') + Name.toUpper();
    if (foundInPass && foundInPass->contains(key))
        return true;
    const bool found = Ask();
    if (found && foundInPass)
        foundInPass->insert(key);
    return found;
}

bool catalogueHas(const QString& Sql, const QString& Name)
{
    return catalogueHas(Sql, Name,
                        [&] { return returnsRow(dmData->sqGeneral, Sql, {{QStringLiteral("Name"), Name.toUpper()}}); });
}

// ------------------------------------------------- waiting for other users

// The engine's codes of a failure that other attachments cause by using a
// table the step needs: a pending write keeps it in use ("object ... is in
// use" below "lock conflict"), or holds a row or a reservation the step
// waited for in vain.
constexpr long IscLockConflict = 335544345L;   // isc_lock_conflict
constexpr long IscObjectInUse = 335544453L;    // isc_obj_in_use
constexpr long IscLockTimeout = 335544510L;    // isc_lock_timeout

constexpr long IscDeadlock = 335544336L;       // isc_deadlock
constexpr long IscUpdateConflict = 335544451L; // isc_update_conflict

// Another transaction has written the very rows the step writes and has not
// committed them: above all another login doing the same step at the same
// moment (two logins over a cleared mark). The step is tried again at the
// next login, which finds it done or does it; nothing waits for the tables,
// and nothing is told.
bool anotherWroteTheSameRows(const std::exception& e)
{
    const auto* fb = dynamic_cast<const FbError*>(&e);
    return fb && (fb->hasCode(IscUpdateConflict) || fb->hasCode(IscDeadlock)) && !fb->hasCode(IscObjectInUse)
           && !fb->hasCode(IscLockTimeout);
}

bool othersUseTheTables(const std::exception& e)
{
    if (dynamic_cast<const OthersStillUseTheTables*>(&e))
        return true;
    const auto* fb = dynamic_cast<const FbError*>(&e);
    return fb
           && (fb->isLockConflict() || fb->hasCode(IscLockConflict) || fb->hasCode(IscObjectInUse)
               || fb->hasCode(IscLockTimeout));
}

// What a notice of a step that waits holds around the step's name.
const QString WaitingBefore = QStringLiteral("ترقية قاعدة البيانات لم تكتمل: ");
const QString WaitingAfter = QStringLiteral(" ينتظر أن يفرغ المستخدمون الآخرون من الجداول التي يحتاجها، "
                                            "وتُعاد المحاولة عند كل دخول حتى تتم");

// ---------------------------------------------------------- the pass itself

// What one pass has met so far, by step name.
struct Pass
{
    std::function<void()> showMessages;
    // Steps that wait for other users, in the order met.
    QStringList waiting;
    // Steps with a row that waits, failed or was left after such a row.
    QSet<QString> unfinished;
    // The steps the pass has come to.
    QSet<QString> walked;
    // What it has found in the catalogue (foundInPass).
    QSet<QString> found;
};

// The pass under way, for steps whose work runs other steps (the indexes).
Pass* currentPass = nullptr;

void openBox(const Pass& P)
{
    if (P.showMessages)
        P.showMessages();
}

// The box holds this text already.
bool messagesHold(const QString& Text)
{
    return returnsRow(dmData->sqGeneral, QStringLiteral("select first 1 1 from Messages where MsgText = :MsgText"),
                      {{QStringLiteral("MsgText"), Text}});
}

// The messages that tell the same fact as the step's notice (SameFact) in
// other words than Found: what they say no longer holds.
QList<qint64> outdatedNotices(const UpgradeStep& S, const QString& Found)
{
    QList<qint64> ids;
    if (S.Told != UpgradeStep::Tells::Found || !S.SameFact)
        return ids;
    FbQuery* q = dmData->sqGeneral;
    q->close();
    q->clearParams();
    q->setSql(QStringLiteral("select MessageID, MsgText from Messages"));
    q->open();
    for (q->first(); !q->eof(); q->next()) {
        const QString text = q->field(1).asString();
        if (text != Found && S.SameFact(text))
            ids << q->field(0).asInt64();
    }
    q->close();
    return ids;
}

void deleteMessages(const QList<qint64>& IDs)
{
    FbQuery* q = dmData->sqGeneral;
    for (qint64 id : IDs) {
        q->close();
        q->clearParams();
        q->setSql(QStringLiteral("delete from Messages where MessageID = :MessageID"));
        q->setParam(QStringLiteral("MessageID"), id);
        q->execSql();
    }
    q->close();
}

void failed(const UpgradeStep& S, const std::exception& e, Pass& P)
{
    P.unfinished.insert(S.Name);
    if (anotherWroteTheSameRows(e))
        return;
    if (othersUseTheTables(e)) {
        // Quiet at the login: told once at the end of the pass.
        if (!P.waiting.contains(S.Name))
            P.waiting << S.Name;
        return;
    }
    // Table numbers that a killed creation left and that could not be
    // passed: the message says what mends the database.
    QString wayOut;
    try {
        if (StaleRelationNumbersAhead())
            wayOut = StaleRelationNumbersWayOut();
    } catch (const std::exception&) {
    }
    showError(S.failureText() + ExceptionText(e) + wayOut);
    if (S.Told == UpgradeStep::Tells::Notice)
        openBox(P);
}

// One row of the pass; true when it is done (found done, or done now).
bool runStep(const UpgradeStep& S, Pass& P)
{
    P.walked.insert(S.Name);
    if (S.Needs && !S.Needs())
        return false;
    if (S.Done && S.Done()) {
        for (const QString& name : S.Covers)
            P.walked.insert(name);
        return true;
    }
    if (S.LeftPending) {
        S.Work();
        return true;
    }
    QString found;
    try {
        found = S.Work();
    } catch (const std::exception& e) {
        // What ran before the failing statement stays pending.
        closeScratch();
        failed(S, e, P);
        return false;
    }
    // The steps the work ran on their own have been walked (those that did
    // not finish are among the unfinished).
    for (const QString& name : S.Covers)
        P.walked.insert(name);
    const QString notice = S.Told == UpgradeStep::Tells::Notice  ? S.Notice
                           : S.Told == UpgradeStep::Tells::Found ? found
                                                                 : QString();
    bool told = false;
    // A check that found nothing has written nothing to commit, unless an
    // earlier notice of it no longer holds.
    QList<qint64> outdated;
    try {
        outdated = outdatedNotices(S, notice);
    } catch (const std::exception& e) {
        closeScratch();
        failed(S, e, P);
        return false;
    }
    if (S.Done || !notice.isEmpty() || !outdated.isEmpty()) {
        try {
            deleteMessages(outdated);
            if (!notice.isEmpty() && (S.Told == UpgradeStep::Tells::Notice || !messagesHold(notice)))
                told = dmData->AddMessage(notice);
            dmData->Commit();
        } catch (const std::exception& e) {
            // DDL that cannot be committed would make every later commit of
            // the shared transaction fail as well.
            closeScratch();
            dmData->SQLTransaction1->rollbackQuietly();
            failed(S, e, P);
            return false;
        }
    }
    if (S.Told == UpgradeStep::Tells::Notice || told)
        openBox(P);
    return true;
}

// The end of a pass: each step that waits is told once (not while the box
// holds its notice), and the notices of the steps walked that waited before
// and no longer wait (done now, or no longer needed) are removed.
void settleWaitingNotices(Pass& P)
{
    QList<qint64> finished;
    QSet<QString> held;
    {
        FbQuery* q = dmData->sqGeneral;
        q->close();
        q->clearParams();
        q->setSql(QStringLiteral("select MessageID, MsgText from Messages where MsgText starting with :Before"));
        q->setParam(QStringLiteral("Before"), WaitingBefore);
        q->open();
        for (q->first(); !q->eof(); q->next()) {
            const QString text = q->field(1).asString();
            if (!text.endsWith(WaitingAfter))
                continue;
            const QString name = text.mid(WaitingBefore.size(), text.size() - WaitingBefore.size() - WaitingAfter.size());
            held.insert(name);
            if (P.walked.contains(name) && !P.unfinished.contains(name))
                finished << q->field(0).asInt64();
        }
        q->close();
    }
    QStringList toTell;
    for (const QString& name : std::as_const(P.waiting))
        if (!held.contains(name))
            toTell << name;
    if (finished.isEmpty() && toTell.isEmpty())
        return;
    try {
        FbQuery* q = dmData->sqGeneral;
        for (qint64 id : std::as_const(finished)) {
            q->close();
            q->clearParams();
            q->setSql(QStringLiteral("delete from Messages where MessageID = :MessageID"));
            q->setParam(QStringLiteral("MessageID"), id);
            q->execSql();
        }
        for (const QString& name : std::as_const(toTell))
            dmData->AddMessage(UpgradeWaitingNotice(name));
        dmData->Commit();
    } catch (const std::exception&) {
        // Another user deleting the same notices: the next login does it.
        closeScratch();
        dmData->SQLTransaction1->rollbackQuietly();
        return;
    }
    if (!toTell.isEmpty())
        openBox(P);
}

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

} // namespace

namespace {
int checksEnded = 0;

// The kept stock levels found whole: by the check under way (until it ends)
// and by the last check ended (checksEnded then), on the attachment it ran
// on. Closing that attachment drops the verdict: the next may be to another
// database.
bool levelsWholeInCheck = false;
QPointer<FbConnection> levelsWholeOn;
int levelsWholeAfter = -1;
QMetaObject::Connection levelsWholeClosing;

// Checks under way (a check that runs another ends as one).
int checksUnderWay = 0;
} // namespace

UpgradeRun::EndsACheck::EndsACheck()
{
    if (checksUnderWay++ == 0)
        levelsWholeInCheck = false;
}

UpgradeRun::EndsACheck::~EndsACheck()
{
    ++checksEnded;
    if (--checksUnderWay > 0 || !levelsWholeInCheck)
        return;
    levelsWholeInCheck = false;
    QObject::disconnect(levelsWholeClosing);
    levelsWholeOn = dmData ? dmData->IBConnection1 : nullptr;
    if (!levelsWholeOn || !levelsWholeOn->isOpen())
        return;
    levelsWholeAfter = checksEnded;
    levelsWholeClosing = QObject::connect(levelsWholeOn.data(), &FbConnection::closing, [] {
        levelsWholeAfter = -1;
        levelsWholeOn = nullptr;
    });
}

void UpgradeRun::foundStockLevelsWhole()
{
    if (checksUnderWay > 0)
        levelsWholeInCheck = true;
}

int SchemaChecksEnded()
{
    return checksEnded;
}

bool StockLevelsFoundWhole(const FbConnection* Connection)
{
    return Connection != nullptr && levelsWholeAfter == checksEnded && levelsWholeOn.data() == Connection;
}

// A step run on its own, outside the pass (and, within a pass, by a step
// whose work runs others). True when it is done.
bool UpgradeRun::runAlone(const UpgradeStep& S)
{
    if (currentPass)
        return runStep(S, *currentPass);
    const EndsACheck ends;
    Pass pass;
    currentPass = &pass;
    foundInPass = &pass.found;
    bool done = false;
    try {
        done = runStep(S, pass);
    } catch (...) {
        currentPass = nullptr;
        foundInPass = nullptr;
        throw;
    }
    currentPass = nullptr;
    foundInPass = nullptr;
    settleWaitingNotices(pass);
    return done;
}


QString UpgradeStep::failureText() const
{
    return FailureText.isEmpty() ? QStringLiteral("خطأ أثناء ") + Name + QLatin1Char('\n') : FailureText;
}

QString UpgradeWaitingNotice(const QString& Name)
{
    return WaitingBefore + Name + WaitingAfter;
}

void RunUpgradeSteps(const QList<UpgradeStep>& Steps, const std::function<void()>& ShowMessages)
{
    const EndsACheck ends;
    Pass pass;
    pass.showMessages = ShowMessages;
    currentPass = &pass;
    foundInPass = &pass.found;
    try {
        // The rows of one step in a row: a unit runs once the one before it
        // is done.
        const QString* previous = nullptr;
        bool previousDone = true;
        for (const UpgradeStep& step : Steps) {
            if (previous && *previous == step.Name && !previousDone) {
                pass.unfinished.insert(step.Name);
                continue;
            }
            previousDone = runStep(step, pass);
            previous = &step.Name;
        }
    } catch (...) {
        currentPass = nullptr;
        foundInPass = nullptr;
        throw;
    }
    currentPass = nullptr;
    foundInPass = nullptr;
    settleWaitingNotices(pass);
}

void RunSchemaUpgrade(const std::function<void()>& ShowMessages)
{
    RunUpgradeSteps(UpgradeSteps(), ShowMessages);
}

// ---------------------------------------------------------- catalogue tests

bool TableExists(const QString& TableName)
{
    return catalogueHas(QStringLiteral("select rdb$relation_name from RDB$RELATIONS "
                                       "where rdb$relation_name = :Name"),
                        TableName);
}

bool FieldExists(const QString& FieldName, const QString& TableName)
{
    return catalogueHas(QStringLiteral("field"), TableName + QLatin1Char('.') + FieldName,
                        [&] { return dmData->FieldExists(FieldName, TableName); });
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

int RepairKeptContents()
{
    int differed = 0;
    for (const UpgradeStep& step : UpgradeSteps()) {
        if (step.Repair && (!step.Needs || step.Needs()))
            differed += step.Repair();
    }
    return differed;
}

