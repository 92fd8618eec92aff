// TdmData: the chart of accounts (add, change, close, delete) and the balances
// read from it.

#include "TdmData.h"

#include "TdmDataShared.h"
#include "AccountHolders.h"
#include "ErrorText.h"
#include "ChosenAccounts.h"
#include "JournalPass.h"
#include "Money.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "PostingOptions.h"
#include "TAccount.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <exception>
#include <optional>

using namespace TdmDataShared;

// ---- Accounts and balances ----

namespace {

const QString AccountsModule = QStringLiteral("accounting");
const QString AddAccountError = QStringLiteral("حدث خطأ أثناء إضافة الحساب:  ");
const QString AccountBalanceError = QStringLiteral("خطأ في تجميع رصيد الحساب رقم:");
const QString BalanceError = QStringLiteral("حدث خطأ أثناء قراءة الرصيد");
const QString RunningBalanceError = QStringLiteral("حدث خطأ في تقرير اﻷرصدة اليومية");
const QString NoAccountsText = QStringLiteral("لم يحدد أي حساب");
const QString MoveIntoItselfText = QStringLiteral("لايُمكن نقل فرع إلى نفسه أو إلى أحد الفروع التابعة له");
const QString CloseNonZeroText = QStringLiteral("لا يمكن إغلاق الحساب لأن رصيده لا يساوي صفراً");
const QString CloseNamedNonZeroText = QStringLiteral("لا يمكن إغلاق الحساب \"%1\" لأن رصيده لا يساوي صفراً");
const QString ClosePostingUnderWayText = QStringLiteral(
    "لا يمكن إغلاق الحساب الآن: مستخدم آخر يسجل عليه قيداً أو يعدّل قيوده أو الحساب نفسه. أعد المحاولة بعد قليل");
const QString CloseUpgradePendingText = QStringLiteral(
    "لا يمكن إغلاق الحساب الآن: ترقية قاعدة البيانات لم تكتمل بعد (مفتاح الحسابات المفتوحة)، وهي تنتظر أن "
    "يفرغ المستخدمون الآخرون من القيود وتكتمل عند دخول لاحق. أعد المحاولة بعد ذلك");
const QString ChartMeetingText = QStringLiteral(
    "لا يمكن حفظ الحساب الآن: مستخدم آخر يضيف حساباً أو ينقل فرعاً في الموضع نفسه من شجرة الحسابات. أعد "
    "المحاولة بعد قليل");
const QString SameBranchText = QStringLiteral("لا يُمكن إختيار نفس الفرع");
const QString CodeTakenText = QStringLiteral("رمز الحساب مستخدم في حساب آخر: ");
const QString ParentNotBranchText = QStringLiteral("الحساب الرئيسي ليس فرعاً موجوداً: ");
const QString BadAccountTypeText = QStringLiteral("نوع الحساب غير صالح (1 حساب، 2 فرع): ");
const QString BadNatureText = QStringLiteral("طبيعة الحساب غير صالحة (0 مدين أو دائن، 1 مدين فقط، 2 دائن فقط): ");
const QString EmptyAccountNameText = QStringLiteral("لابد من إدخال إسم الحساب");
const QString MissingAccountText = QStringLiteral("هذا الحساب غير موجود، الرجاء تحديث البيانات");
const QString BadEnabledText = QStringLiteral("قيمة \"يعمل\" لابد أن تكون 0 أو 1، الحساب: ");
const QString ChildrenLeftText = QStringLiteral("لايُمكن حذف فرع له حسابات أو فروع");

// Deepest tree the descendant walks follow (below the database's own limit
// of recursion); a deeper or looping chain ends there.
constexpr int MaxTreeDepth = 1000;

// A change to the chart that would break one of its rules; the routine that
// meets it reports Text.
struct AccountRefusal
{
    QString Text;
};

// True when ParentID is AccountID or lies below it: the account would hang
// below itself. Walks up from ParentID in one statement.
bool isSelfOrBelow(FbQuery* Query, int AccountID, int ParentID)
{
    if (ParentID == AccountID)
        return true;
    Query->close();
    Query->clearParams();
    Query->setSql(QStringLiteral(
        "with recursive up (AccountID, ParentID, Steps) as ("
        " select AccountID, coalesce(ParentAccountID, 0), 0 from Accounts where AccountID = :ParentID"
        " union all"
        " select p.AccountID, coalesce(p.ParentAccountID, 0), u.Steps + 1"
        " from up u inner join Accounts p on p.AccountID = u.ParentID"
        " where u.ParentID <> 0 and u.AccountID <> :AccountID and u.Steps < %1)"
        " select first 1 1 from up where AccountID = :AccountID").arg(MaxTreeDepth));
    Query->setParam(QStringLiteral("ParentID"), ParentID);
    Query->setParam(QStringLiteral("AccountID"), AccountID);
    Query->open();
    const bool below = !Query->isEmpty();
    Query->close();
    return below;
}

// Refuses a code that an account other than ExceptID holds, compared without
// regard to case: captions are read back into accounts by their code. The
// message names the code only: the holder may be hidden from the user.
void checkCodeFree(FbQuery* Query, const QString& Code, int ExceptID)
{
    Query->close();
    Query->clearParams();
    Query->setSql(QStringLiteral(
        "select first 1 1 from Accounts where lower(Code) = lower(:Code) and AccountID <> :ExceptID"));
    Query->setParam(QStringLiteral("Code"), Code);
    Query->setParam(QStringLiteral("ExceptID"), ExceptID);
    Query->open();
    const bool taken = !Query->isEmpty();
    Query->close();
    if (taken)
        throw AccountRefusal{CodeTakenText + Code};
}

// Refuses a parent that is neither the top level (0) nor an existing branch,
// and, for an existing account, the account itself or anything below it.
void checkParent(FbQuery* Query, int AccountID, int ParentID)
{
    if (AccountID > 0 && ParentID == AccountID)
        throw AccountRefusal{SameBranchText};
    if (ParentID == 0)
        return;
    Query->close();
    Query->clearParams();
    Query->setSql(QStringLiteral("select AccountType from Accounts where AccountID = :ID"));
    Query->setParam(QStringLiteral("ID"), ParentID);
    Query->open();
    const bool branch = !Query->isEmpty() && Query->field(0).asInteger() == 2;
    Query->close();
    if (!branch)
        throw AccountRefusal{ParentNotBranchText + QString::number(ParentID)};
    if (AccountID > 0 && isSelfOrBelow(Query, AccountID, ParentID))
        throw AccountRefusal{MoveIntoItselfText};
}

void checkName(const QString& Name)
{
    if (trimControls(Name).isEmpty())
        throw AccountRefusal{EmptyAccountNameText};
}

// Refuses a nature other than 0 (either side), 1 (debit) or 2 (credit).
void checkNature(int CreditDebitType)
{
    if (CreditDebitType < 0 || CreditDebitType > 2)
        throw AccountRefusal{BadNatureText + QString::number(CreditDebitType)};
}

// A conflict met by the engine's copy of a changed class into the journal
// lines (the update action of TRANS_VIEW_FK, a trigger the engine names
// itself): another user has a line of the subtree, or its entry's title,
// deleted or changed and not committed. The triggers the conflict passed
// through are named in its text; which one is the action is read from the
// catalogue, here only, after a failure. Read in the failed unit of work,
// before its rollback; false when it cannot be read.
bool metLinesOfClassChange(FbQuery* Query, const FbError& Error)
{
    if (!Error.isLockConflict())
        return false;
    static const QRegularExpression trigger(QStringLiteral("At trigger '([^']+)'"));
    QStringList names;
    for (auto it = trigger.globalMatch(Error.message()); it.hasNext();)
        names << it.next().captured(1);
    if (names.isEmpty())
        return false;
    try {
        Query->close();
        Query->clearParams();
        Query->setSql(QStringLiteral("select first 1 1 from RDB$CHECK_CONSTRAINTS "
                                     "where RDB$CONSTRAINT_NAME = 'TRANS_VIEW_FK' and RDB$TRIGGER_NAME = :Name"));
        bool met = false;
        for (const QString& name : std::as_const(names)) {
            Query->setParam(QStringLiteral("Name"), name);
            Query->open();
            met = !Query->isEmpty();
            Query->close();
            if (met)
                break;
        }
        return met;
    } catch (const std::exception&) {
        Query->close();
        return false;
    }
}

// A change of the chart that may change the view class of an account and of
// what lies below it: the lines' classes follow through the engine's cascade
// (TRANS_VIEW_FK), and their entries' keys are computed once each after the
// statement (ENTRYVIEWS_MOVED) instead of at every line. The lines' trigger
// leaves them while the context ZELKAF_MOVING stands: set just before the
// statement and cleared just after it, also when it fails, so that no later
// statement of the unit of work finds it (a failed change's lines are undone
// by the engine with it).
//
// The context is set only where the account's class would change by what
// the statement writes (Parent; IsPrivate and GroupID when Privacy is given,
// else the account's own), as ACCOUNTS_VIEWCLASS computes it: a move between
// two branches of one class costs one read. The guess only spares work:
// where the class changes though the context was not set, the lines'
// trigger computes the keys as before; where the database does not have the
// pass yet (an upgrade still waiting), the same.
struct NewPrivacy
{
    QVariant IsPrivate;
    QVariant GroupID;
};

template <class Change>
void keepingEntryKeys(FbQuery* Query, int AccountID, int Parent, const std::optional<NewPrivacy>& Privacy,
                      Change change)
{
    // The account's class before, and the context set where it would
    // change, in one statement.
    QVariant was(QMetaType::fromType<int>());
    Query->close();
    Query->clearParams();
    Query->setSql(QStringLiteral(
        "select a.ViewClass, iif(a.ViewClass is distinct from "
        "  iif(iif(:Given = 1, coalesce(cast(:IsPrivate as smallint), 0), coalesce(a.IsPrivate, 0)) <> 0, "
        "      coalesce(iif(:Given = 1, cast(:GroupID as smallint), a.GroupID) + 65536, -1), "
        "      iif(p.AccountID is null, 0, coalesce(p.ViewClass, -3))), "
        "  rdb$set_context('USER_TRANSACTION', 'ZELKAF_MOVING', '1'), -1) "
        "from Accounts a left join Accounts p on p.AccountID = :Parent and p.AccountID <> a.AccountID "
        "where a.AccountID = :ID"));
    Query->setParam(QStringLiteral("Given"), Privacy ? 1 : 0);
    Query->setParam(QStringLiteral("IsPrivate"), Privacy ? Privacy->IsPrivate : QVariant(QMetaType::fromType<int>()));
    Query->setParam(QStringLiteral("GroupID"), Privacy ? Privacy->GroupID : QVariant(QMetaType::fromType<int>()));
    Query->setParam(QStringLiteral("Parent"), Parent);
    Query->setParam(QStringLiteral("ID"), AccountID);
    bool moving = false;
    try {
        Query->open();
        if (!Query->isEmpty()) {
            if (!Query->field(0).isNull())
                was = Query->field(0).asInteger();
            moving = Query->field(1).asInteger() >= 0;
        }
    } catch (const FbError&) {
        // The classes are not there yet (their columns wait at an upgrade):
        // the statement alone, which keeps no class; and no context stands.
        Query->close();
        Query->clearParams();
        Query->setSql(QStringLiteral("select rdb$set_context('USER_TRANSACTION', 'ZELKAF_MOVING', null) "
                                     "from RDB$DATABASE"));
        Query->open();
        moving = false;
    }
    Query->close();
    if (!moving) {
        change();
        return;
    }
    // The context cleared, and whether the class changed and this database
    // has the pass (looked for only then: an upgrade puts the pass in place
    // before the lines' trigger that leaves the keys to it).
    const auto cleared = [&] {
        Query->close();
        Query->clearParams();
        Query->setSql(QStringLiteral(
            "select rdb$set_context('USER_TRANSACTION', 'ZELKAF_MOVING', null), "
            "iif(a.ViewClass is not distinct from cast(:Was as integer), 0, (select count(*) from RDB$PROCEDURES "
            "where RDB$PROCEDURE_NAME = 'ENTRYVIEWS_MOVED')) "
            "from RDB$DATABASE left join Accounts a on a.AccountID = :ID"));
        Query->setParam(QStringLiteral("Was"), was);
        Query->setParam(QStringLiteral("ID"), AccountID);
        Query->open();
        const bool pass = !Query->isEmpty() && !Query->field(1).isNull() && Query->field(1).asInteger() > 0;
        Query->close();
        return pass;
    };
    try {
        change();
    } catch (...) {
        try {
            cleared();
        } catch (const std::exception&) {
            // The unit of work is gone, and the context with it.
        }
        throw;
    }
    if (!cleared())
        return;
    Query->clearParams();
    Query->setSql(QStringLiteral("execute procedure ENTRYVIEWS_MOVED (:ID, :Was)"));
    Query->setParam(QStringLiteral("ID"), AccountID);
    Query->setParam(QStringLiteral("Was"), was);
    Query->execSql();
}

// The pass above met another user's pending change of one of the titles
// it writes: a posting or a change of an entry under way.
bool metTitlesOfClassChange(const FbError& Error)
{
    return Error.isLockConflict() && Error.message().contains(QLatin1String("ENTRYVIEWS_MOVED"), Qt::CaseInsensitive);
}

// The text of a failed change of the chart. When another user's change met
// it, nothing of the unit of work stays: the shared transaction is rolled
// back, so that the next try reads the chart as it is then.
QString chartChangeFailure(TdmData& Data, const FbError& Error)
{
    if (isLineClassViolation(Error) || metTitlesOfClassChange(Error) || metLinesOfClassChange(Data.sqGeneral, Error)) {
        Data.sqGeneral->close();
        Data.SQLTransaction1->rollbackQuietly();
        return ExplainedText(TdmData::MoveMeetsPostingText(), Error);
    }
    if (!isChartMeeting(Error))
        return ExceptionText(Error);
    Data.sqGeneral->close();
    Data.SQLTransaction1->rollbackQuietly();
    return ExplainedText(ChartMeetingText, Error);
}

// A refused new account: the reason into LastError and to the error window.
void reportAddFailure(TdmData& Data, const QString& AccountName, const QString& Reason)
{
    Data.LastError = AddAccountError + AccountName + QLatin1Char('\n') + Reason;
    if (Data.onShowError)
        Data.onShowError(AccountsModule, AddAccountError + AccountName, Reason, false);
}

// Runs Work; a refusal or an exception gives False with its text in
// LastError.
template <class Work>
bool accountChange(TdmData& Data, Work work)
{
    try {
        work();
        return true;
    } catch (const AccountRefusal& r) {
        Data.LastError = r.Text;
    } catch (const FbError& e) {
        Data.LastError = chartChangeFailure(Data, e);
    } catch (const std::exception& e) {
        Data.LastError = ExceptionText(e);
    }
    return false;
}

// Accounts whose parent row does not exist.
QSet<int> orphanAccounts(FbQuery* Query)
{
    QSet<int> ids;
    Query->close();
    Query->clearParams();
    Query->setSql(QStringLiteral(
        "select a.AccountID from Accounts a where a.ParentAccountID <> 0 "
        "and not exists (select 1 from Accounts p where p.AccountID = a.ParentAccountID)"));
    Query->open();
    for (Query->first(); !Query->eof(); Query->next())
        ids.insert(Query->field(0).asInteger());
    Query->close();
    return ids;
}

// True when an account names ID as its parent.
bool hasChildAccounts(FbQuery* Query, int ID)
{
    Query->close();
    Query->clearParams();
    Query->setSql(QStringLiteral("select first 1 1 from Accounts where ParentAccountID = :ID"));
    Query->setParam(QStringLiteral("ID"), ID);
    Query->open();
    const bool found = !Query->eof();
    Query->close();
    return found;
}

// What the chart check needs of one written account.
struct WrittenAccount
{
    QVariant Type;
    QVariant Parent;
    QString Code;
    QString Name;
    QVariant Enabled;
    bool ParentIsBranch = false;   // the parent row exists and is a branch
    bool CodeTaken = false;        // another account holds the code (any case)
    bool BelowItself = false;      // the account lies above its stored parent
};

// Reads the written accounts of IDs, with what their checks need, into Rows:
// the ids as a set of ChosenAccounts, a statement for the rows and one for
// the walks up the tree.
void readWrittenAccounts(FbQuery* Query, const QList<int>& IDs, QHash<int, WrittenAccount>& Rows)
{
    if (IDs.isEmpty())
        return;
    constexpr int written = ChosenAccounts::WrittenAccounts;
    ChosenAccounts::Fill(Query, written, IDs);

    // A NULL code is compared as an empty one, as the single checks do.
    Query->close();
    Query->clearParams();
    Query->setSql(QStringLiteral(
        "select a.AccountID, a.AccountType, a.ParentAccountID, a.Code, a.AccountName, a.Enabled, "
        "p.AccountType, (select first 1 1 from Accounts c where lower(c.Code) = lower(coalesce(a.Code, '')) "
        "and c.AccountID <> a.AccountID) "
        "from ChosenAccounts w inner join Accounts a on a.AccountID = w.AccountID "
        "left join Accounts p on p.AccountID = a.ParentAccountID where w.SetNo = %1").arg(written));
    Query->open();
    for (Query->first(); !Query->eof(); Query->next()) {
        WrittenAccount& row = Rows[Query->field(0).asInteger()];
        row.Type = Query->field(1).value();
        row.Parent = Query->field(2).value();
        row.Code = Query->field(3).asString();
        row.Name = Query->field(4).asString();
        row.Enabled = Query->field(5).value();
        row.ParentIsBranch = !Query->field(6).isNull() && Query->field(6).asInteger() == 2;
        row.CodeTaken = !Query->field(7).isNull();
    }
    Query->close();

    // From each account's parent up the tree, as isSelfOrBelow walks.
    Query->clearParams();
    Query->setSql(QStringLiteral(
        "with recursive up (StartID, AccountID, ParentID, Steps) as ("
        " select a.AccountID, p.AccountID, coalesce(p.ParentAccountID, 0), 0"
        " from ChosenAccounts w inner join Accounts a on a.AccountID = w.AccountID"
        " inner join Accounts p on p.AccountID = a.ParentAccountID where w.SetNo = %1"
        " union all"
        " select u.StartID, p.AccountID, coalesce(p.ParentAccountID, 0), u.Steps + 1"
        " from up u inner join Accounts p on p.AccountID = u.ParentID"
        " where u.ParentID <> 0 and u.AccountID <> u.StartID and u.Steps < %2)"
        " select distinct StartID from up where AccountID = StartID").arg(written).arg(MaxTreeDepth));
    Query->open();
    for (Query->first(); !Query->eof(); Query->next())
        Rows[Query->field(0).asInteger()].BelowItself = true;
    Query->close();
}

// Refuses the first written account, new ones first, that breaks a rule of
// the chart: a new row without a type of 1 or 2; Enabled other than 0 or 1;
// no name; a parent that is itself, not 0 nor a branch, or below it; a code
// another account holds. The text names the account's id.
void checkWrittenAccounts(FbQuery* Query, const QList<int>& Inserted, const QList<int>& Modified)
{
    QHash<int, WrittenAccount> rows;
    readWrittenAccounts(Query, Inserted + Modified, rows);
    for (const QList<int>* ids : {&Inserted, &Modified}) {
        for (int id : *ids) {
            const auto found = rows.constFind(id);
            if (found == rows.constEnd())
                throw AccountRefusal{MissingAccountText};
            const WrittenAccount& row = *found;
            const QString which = QStringLiteral(" (%1)").arg(id);
            if (ids == &Inserted && (row.Type.isNull() || (row.Type.toInt() != 1 && row.Type.toInt() != 2)))
                throw AccountRefusal{BadAccountTypeText + row.Type.toString() + which};
            if (row.Enabled.isNull() || (row.Enabled.toInt() != 0 && row.Enabled.toInt() != 1))
                throw AccountRefusal{BadEnabledText + QString::number(id)};
            if (row.Parent.isNull())
                throw AccountRefusal{ParentNotBranchText + QStringLiteral("NULL") + which};
            const int parent = row.Parent.toInt();
            if (trimControls(row.Name).isEmpty())
                throw AccountRefusal{EmptyAccountNameText + which};
            if (id > 0 && parent == id)
                throw AccountRefusal{SameBranchText + which};
            if (parent != 0 && !row.ParentIsBranch)
                throw AccountRefusal{ParentNotBranchText + QString::number(parent) + which};
            if (parent != 0 && id > 0 && row.BelowItself)
                throw AccountRefusal{MoveIntoItselfText + which};
            if (row.CodeTaken)
                throw AccountRefusal{CodeTakenText + row.Code + which};
        }
    }
}

// The extra conditions of one balance read: which of an account's lines
// count.
struct LineFilter
{
    QString Sql;                   // " and ..." on the lines (alias t); may be empty
    QList<QPair<QString, QVariant>> Params;
};

struct BalanceFailure
{
    QString Statement;
    QString Message;
};

// The units of the two sums a balance statement selects first (credit, then
// debit); NULL (no line) is 0.
void addUnitsAt(const FbQuery& Query, int Column, qint64& Units)
{
    const FbField field = Query.field(Column);
    if (!field.isNull())
        Money::Add(Units, field.asInt64());
}

// The select list of a balance statement: the credit and the debit units.
QString balanceSums()
{
    const int decimals = PostingAmountDecimals();
    return Money::SumUnitsSql(QStringLiteral("t.Credit"), decimals) + QStringLiteral(", ")
           + Money::SumUnitsSql(QStringLiteral("t.Debit"), decimals);
}

// The lines (alias t) of one account (parameter AccountID) that pass Lines
// (" and ..." on t), as a statement's " from ... where ...". The account is
// read first and its lines through the account and time index: the outer
// join fixes that order whatever the database's index statistics say (never
// refreshed, they make the engine read every line of a period through the
// time index and look each one's account up). A missing account row counts
// no line.
QString accountLines(const QString& Lines)
{
    return QStringLiteral(" from Accounts a left join Trans t on t.AccountID = a.AccountID") + Lines
           + QStringLiteral(" where a.AccountID = :AccountID");
}

// The same for the accounts of the balances' set (filled in the statement's
// transaction), each through its lines' account and time index.
QString balanceSetLines(const QString& Lines)
{
    return QStringLiteral(" from ChosenAccounts ca inner join Accounts a on a.AccountID = ca.AccountID "
                          "left join Trans t on t.AccountID = a.AccountID")
           + Lines + QStringLiteral(" where ca.SetNo = %1").arg(ChosenAccounts::BalanceAccounts);
}

// Runs Statement (the two sums of balanceSums, with Filter's conditions and
// parameters and those of Params) and adds its credit and debit units to the
// totals.
void addBalanceSums(FbQuery* Query, const QString& Statement, const QList<QPair<QString, QVariant>>& Params,
                    const LineFilter& Filter, qint64& Credit, qint64& Debit)
{
    Query->close();
    Query->clearParams();
    Query->setSql(Statement);
    Query->setParams(Params);
    Query->setParams(Filter.Params);
    Query->open();
    addUnitsAt(*Query, 0, Credit);
    addUnitsAt(*Query, 1, Debit);
    Query->close();
}

// Adds the credit and debit units of the lines of the accounts (each id
// once) that pass Filter to the totals: one account through the account
// index, more as the balances' set. Statement is the last statement run.
void sumLinesOfAccounts(FbQuery* Query, const QList<int>& IDs, const LineFilter& Filter,
                        qint64& Credit, qint64& Debit, QString& Statement)
{
    if (IDs.size() == 1) {
        Statement = QStringLiteral("select ") + balanceSums() + accountLines(Filter.Sql);
        addBalanceSums(Query, Statement, {{QStringLiteral("AccountID"), IDs.front()}}, Filter, Credit, Debit);
        return;
    }
    ChosenAccounts::Fill(Query, ChosenAccounts::BalanceAccounts, IDs);
    Statement = QStringLiteral("select ") + balanceSums() + balanceSetLines(Filter.Sql);
    addBalanceSums(Query, Statement, {}, Filter, Credit, Debit);
}

// Before an account is closed: each of its lines that this unit of work
// sees is written once more, dropping its mark of the open account
// (Trans.OpenAccountID, Schema.cpp). A line another user is deleting or
// changing, or changed since this unit of work began, conflicts here; the
// lines that still name the account after it are those of postings under way
// or committed since, and the database then refuses the close.
void clearOpenAccountMarks(FbQuery* Query, int AccountID)
{
    Query->close();
    Query->clearParams();
    Query->setSql(QStringLiteral("update Trans set OpenAccountID = null where AccountID = :AccountID"));
    Query->setParam(QStringLiteral("AccountID"), AccountID);
    Query->execSql();
}

// The open accounts' key is in place (Schema.cpp): its unique key, the
// lines' foreign key to it and its trigger, switched on. Until the schema
// pass has added them (it waits while other users write journal lines) a
// close would not exclude a posting to the account, so none is made.
bool openKeyInPlace(FbQuery* Query)
{
    Query->close();
    Query->clearParams();
    Query->setSql(QStringLiteral(
        "select (select count(*) from RDB$RELATION_CONSTRAINTS "
        "where rdb$constraint_name in ('ACCOUNTS_OPEN_UQ', 'FK_TRANS_OPEN')) + "
        "(select count(*) from RDB$TRIGGERS where rdb$trigger_name = 'ACCOUNTS_OPEN' "
        "and coalesce(rdb$trigger_inactive, 0) = 0) from RDB$DATABASE"));
    Query->open();
    const bool inPlace = Query->field(0).asInteger() == 3;
    Query->close();
    return inPlace;
}

// Units as the balance routines hand them out.
double unitsAmount(qint64 Units)
{
    return Money::UnitsToAmount(Units, PostingAmountDecimals());
}

// The credit and debit units of every line of the account (every type, every
// date); exceptions pass on.
void readAccountBalanceUnits(FbQuery* Query, int AccountID, qint64& Debit, qint64& Credit)
{
    Query->close();
    Query->clearParams();
    Query->setSql(QStringLiteral("select ") + balanceSums() + accountLines(QString()));
    Query->setParam(QStringLiteral("AccountID"), AccountID);
    Query->open();
    qint64 credit = 0;
    qint64 debit = 0;
    addUnitsAt(*Query, 0, credit);
    addUnitsAt(*Query, 1, debit);
    Query->close();
    Credit = credit;
    Debit = debit;
}

} // namespace

bool TdmData::ParseAccountIDs(const QString& Text, QList<int>& IDs, QString* BadItem)
{
    QList<int> parsed;
    const QStringList items = Text.split(QLatin1Char(','));
    for (const QString& raw : items) {
        const QString item = raw.trimmed();
        if (item.isEmpty())
            continue;
        bool ok = false;
        int id = 0;
        // Digits with an optional sign only: toInt would also take "+ 1" or
        // a base prefix.
        static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]{1,10}$"));
        if (digits.match(item).hasMatch())
            id = item.toInt(&ok, 10);
        if (!ok) {
            if (BadItem)
                *BadItem = item;
            return false;
        }
        parsed.append(id);
    }
    IDs = parsed;
    return true;
}

bool TdmData::AddAccount(int AccountType, const QString& Code, const QString& AccountName,
                         const QString& Description, int ParentAccountID, int CreditDebitType,
                         bool IsPrivate, int GroupID, int& AccountID)
{
    try {
        AccountID = -1;
        if (AccountType != 1 && AccountType != 2)
            throw AccountRefusal{BadAccountTypeText + QString::number(AccountType)};
        checkName(AccountName);
        checkNature(CreditDebitType);
        checkParent(sqGeneral, -1, ParentAccountID);
        checkCodeFree(sqGeneral, trimControls(Code), -1);

        sqGeneral->close();
        sqGeneral->clearParams();
        sqGeneral->setSql(QStringLiteral("select GEN_ID(AccountIDGen, 1) from RDB$Database"));
        sqGeneral->open();
        AccountID = sqGeneral->field(0).asInteger();
        sqGeneral->close();

        sqAddAccount->close();
        sqAddAccount->setSql(QStringLiteral(
            "insert into ACCOUNTS (AccountID, AccountType, Code, ACCOUNTNAME, DESCRIPTION, "
            "ParentAccountID, CreditDebitType, IsPrivate, GroupID) values (:AccountID, "
            ":AccountType, :Code, :AccountName, :Description, :ParentAccountID, "
            ":CreditDebitType, :IsPrivate, :GroupID)"));
        sqAddAccount->setParam(QStringLiteral("AccountID"), AccountID);
        sqAddAccount->setParam(QStringLiteral("AccountType"), AccountType);
        sqAddAccount->setParam(QStringLiteral("Code"), trimControls(Code));
        sqAddAccount->setParam(QStringLiteral("AccountName"), trimControls(AccountName));
        sqAddAccount->setParam(QStringLiteral("Description"), Description);
        sqAddAccount->setParam(QStringLiteral("ParentAccountID"), ParentAccountID);
        sqAddAccount->setParam(QStringLiteral("CreditDebitType"),
                               QString(TAccount::IndexToCreditDebitType(CreditDebitType)));
        QVariant isPrivate(QMetaType::fromType<int>());   // NULL
        QVariant groupID(QMetaType::fromType<int>());
        if (AccountType == 2) {
            isPrivate = IsPrivate ? 1 : 0;
            if (IsPrivate)
                groupID = GroupID;
        }
        sqAddAccount->setParam(QStringLiteral("IsPrivate"), isPrivate);
        sqAddAccount->setParam(QStringLiteral("GroupID"), groupID);
        sqAddAccount->execSql();
        return true;
    } catch (const AccountRefusal& r) {
        reportAddFailure(*this, AccountName, r.Text);
    } catch (const FbError& e) {
        sqAddAccount->close();
        reportAddFailure(*this, AccountName, chartChangeFailure(*this, e));
    } catch (const std::exception& e) {
        reportAddFailure(*this, AccountName, ExceptionText(e));
    }
    return false;
}

bool TdmData::ModifyAccount(int AccountID, int ParentAccountID, const QString& Code, const QString& AccountName,
                            const QString& Description, int CreditDebitType, bool IsPrivate, int GroupID)
{
    return accountChange(*this, [&] {
        checkParent(sqGeneral, AccountID, ParentAccountID);
        checkName(AccountName);
        checkNature(CreditDebitType);
        checkCodeFree(sqGeneral, trimControls(Code), AccountID);

        sqGeneral->close();
        sqGeneral->clearParams();
        sqGeneral->setSql(QStringLiteral("select AccountType from Accounts where AccountID = :AccountID"));
        sqGeneral->setParam(QStringLiteral("AccountID"), AccountID);
        sqGeneral->open();
        if (sqGeneral->isEmpty()) {
            sqGeneral->close();
            throw AccountRefusal{MissingAccountText};
        }
        const int type = sqGeneral->field(0).asInteger();
        sqGeneral->close();

        QVariant isPrivate(QMetaType::fromType<int>());   // NULL
        QVariant groupID(QMetaType::fromType<int>());
        if (type == 2) {
            isPrivate = IsPrivate ? 1 : 0;
            if (IsPrivate)
                groupID = GroupID;
        }
        keepingEntryKeys(sqGeneral, AccountID, ParentAccountID, NewPrivacy{isPrivate, groupID}, [&] {
            sqGeneral->close();
            sqGeneral->clearParams();
            sqGeneral->setSql(QStringLiteral(
                "update Accounts set ParentAccountID = :ParentAccountID, AccountName = :AccountName, "
                "Description = :Description, Code = :Code, CreditDebitType = :CreditDebitType, "
                "IsPrivate = :IsPrivate, GroupID = :GroupID where AccountID = :AccountID"));
            sqGeneral->setParam(QStringLiteral("ParentAccountID"), ParentAccountID);
            sqGeneral->setParam(QStringLiteral("AccountName"), trimControls(AccountName));
            sqGeneral->setParam(QStringLiteral("Description"), Description);
            sqGeneral->setParam(QStringLiteral("Code"), trimControls(Code));
            sqGeneral->setParam(QStringLiteral("CreditDebitType"),
                                QString(TAccount::IndexToCreditDebitType(CreditDebitType)));
            sqGeneral->setParam(QStringLiteral("IsPrivate"), isPrivate);
            sqGeneral->setParam(QStringLiteral("GroupID"), groupID);
            sqGeneral->setParam(QStringLiteral("AccountID"), AccountID);
            sqGeneral->execSql();
        });
    });
}

bool TdmData::ApplyEditAccounts()
{
    FbQuery* q = sqEditAccounts;
    try {
        if (!q->isOpen())
            return true;
        if (q->state() != FbQuery::State::Browse)
            q->post();
        if (!q->hasPendingUpdates())
            return true;
    } catch (const std::exception& e) {
        LastError = ExceptionText(e);
        return false;
    }

    // The rows to check once written: new ones and changed ones; and the
    // accounts the grid closes.
    QList<int> inserted, modified, closed;
    QStringList closedNames;
    const int idColumn = q->fieldIndex(QStringLiteral("ACCOUNTID"));
    const int enabledColumn = q->fieldIndex(QStringLiteral("ENABLED"));
    const int nameColumn = q->fieldIndex(QStringLiteral("ACCOUNTNAME"));
    for (int row = 0; row < q->recordCount(); ++row) {
        const FbQuery::RowStatus status = q->rowStatus(row);
        if (status == FbQuery::RowStatus::Inserted)
            inserted.append(q->valueAt(row, idColumn).toInt());
        else if (status == FbQuery::RowStatus::Modified)
            modified.append(q->valueAt(row, idColumn).toInt());
        if (status == FbQuery::RowStatus::Modified && enabledColumn >= 0) {
            const QVariant now = q->valueAt(row, enabledColumn);
            const QVariant was = q->originalValueAt(row, enabledColumn);
            if (!now.isNull() && now.toInt() == 0 && (was.isNull() || was.toInt() != 0)) {
                closed.append(q->valueAt(row, idColumn).toInt());
                closedNames.append(nameColumn >= 0 ? q->valueAt(row, nameColumn).toString() : QString());
            }
        }
    }

    // The accounts the grid deletes, each kept by whatever names it, as
    // DeleteAccount keeps it.
    QList<int> deleted;
    QStringList deletedNames;
    if (idColumn >= 0) {
        for (const QVariant& id : q->deletedValuesAt(idColumn))
            deleted.append(id.toInt());
        if (nameColumn >= 0)
            for (const QVariant& name : q->deletedValuesAt(nameColumn))
                deletedNames.append(name.toString());
    }

    const FbQuery::Cache before = q->saveCache();
    // The accounts whose deletion is refused: their rows stand again.
    QList<int> keptDeleted;
    try {
        for (qsizetype i = 0; i < deleted.size(); ++i) {
            // Journal lines too: the database would refuse them in its own
            // words, without naming the account.
            const AccountHolders::Held held = AccountHolders::Read(sqGeneral, deleted.at(i));
            if (!held.Kinds.isEmpty() || held.Lines) {
                keptDeleted.append(deleted.at(i));
                throw AccountRefusal{AccountHolders::RefusalText(held) + QStringLiteral(" (\"%1\")")
                                                                             .arg(deletedNames.value(i))};
            }
        }
        if (!closed.isEmpty() && !openKeyInPlace(sqGeneral))
            throw AccountRefusal{CloseUpgradePendingText};
        const QSet<int> orphansBefore = orphanAccounts(sqGeneral);
        // An account is closed at a balance of zero only, as DisableAccount
        // closes it; every account refused is named.
        QStringList holding;
        for (qsizetype i = 0; i < closed.size(); ++i) {
            qint64 debit = 0;
            qint64 credit = 0;
            readAccountBalanceUnits(sqGeneral, closed.at(i), debit, credit);
            if (debit != credit)
                holding << CloseNamedNonZeroText.arg(closedNames.at(i));
        }
        if (!holding.isEmpty())
            throw AccountRefusal{holding.join(QLatin1Char('\n'))};
        // A closed account's lines drop their mark of the open account, as
        // DisableAccount's do: what still names it is a posting under way.
        for (int id : std::as_const(closed))
            clearOpenAccountMarks(sqGeneral, id);
        q->applyUpdates();
        checkWrittenAccounts(sqGeneral, inserted, modified);
        // A deleted branch must not leave its children behind.
        if (!(orphanAccounts(sqGeneral) - orphansBefore).isEmpty()) {
            for (int id : std::as_const(deleted))
                if (hasChildAccounts(sqGeneral, id))
                    keptDeleted.append(id);
            throw AccountRefusal{ChildrenLeftText};
        }
        SQLTransaction1->commitRetaining();
        return true;
    } catch (const AccountRefusal& r) {
        LastError = r.Text;
    } catch (const FbError& e) {
        const bool closing = isOpenKeyViolation(e) || (!closed.isEmpty() && e.isLockConflict());
        const QString held = AccountHolders::AccountDeleteRefusal(e);
        LastError = closing        ? ExplainedText(ClosePostingUnderWayText, e)
                    : !held.isEmpty() ? held
                                      : chartChangeFailure(*this, e);
    } catch (const std::exception& e) {
        LastError = ExceptionText(e);
    }
    // Nothing of it stays; the grid keeps the rows as the user left them,
    // but for the accounts whose deletion was refused: those stand again.
    SQLTransaction1->rollbackQuietly();
    q->restoreCache(before);
    if (idColumn >= 0)
        for (int id : std::as_const(keptDeleted))
            q->restoreDeleted(idColumn, id);
    return false;
}

bool TdmData::DeleteAccount(int AccountID, int GoingClientID)
{
    try {
        // Whatever names the account keeps it, as its journal lines do (the
        // database refuses those itself, with its text of a constraint):
        // seen by this unit of work or committed by others since it began.
        const AccountHolders::Held held = AccountHolders::Read(sqGeneral, AccountID, GoingClientID);
        if (held.Children) {
            LastError = ChildrenLeftText;
            return false;
        }
        if (!held.Kinds.isEmpty()) {
            LastError = AccountHolders::RefusalText(held);
            return false;
        }
        // The client that goes with the account lets go of it first (its
        // row goes next, in the same unit of work): the database holds
        // every record that names an account. A refused delete gives it
        // back.
        const bool clientLetsGo = GoingClientID >= 0;
        auto run = [this](const QString& Sql, int ID, int Client) {
            sqGeneral->close();
            sqGeneral->clearParams();
            sqGeneral->setSql(Sql);
            if (ID >= 0)
                sqGeneral->setParam(QStringLiteral("AccountID"), ID);
            if (Client >= 0)
                sqGeneral->setParam(QStringLiteral("ClientID"), Client);
            sqGeneral->execSql();
        };
        if (clientLetsGo) {
            run(QStringLiteral("savepoint ACCOUNT_DELETE"), -1, -1);
            run(QStringLiteral("update Clients set AccountID = null where ClientID = :ClientID "
                               "and AccountID = :AccountID"),
                AccountID, GoingClientID);
        }
        int deleted = 0;
        try {
            run(QStringLiteral("delete from Accounts where AccountID = :AccountID"), AccountID, -1);
            deleted = sqGeneral->rowsAffected();
        } catch (const FbError&) {
            if (clientLetsGo)
                run(QStringLiteral("rollback to savepoint ACCOUNT_DELETE"), -1, -1);
            throw;
        }
        if (deleted == 0) {
            if (clientLetsGo)
                run(QStringLiteral("rollback to savepoint ACCOUNT_DELETE"), -1, -1);
            sqGeneral->close();
            LastError = MissingAccountText;
            return false;
        }
        if (clientLetsGo)
            run(QStringLiteral("release savepoint ACCOUNT_DELETE only"), -1, -1);
        return true;
    } catch (const FbError& e) {
        // What the check above could not see (another user's record, not
        // committed yet, or committed after the check) the database holds
        // by its keys: refused in the check's own words.
        const QString held = AccountHolders::AccountDeleteRefusal(e);
        const QString lines = AccountHolders::AccountLinesDeleteRefusal(e);
        LastError = !held.isEmpty() ? held : !lines.isEmpty() ? lines : chartChangeFailure(*this, e);
    } catch (const std::exception& e) {
        LastError = ExceptionText(e);
    }
    return false;
}

bool TdmData::SetAccountCode(int AccountID, const QString& Code)
{
    return accountChange(*this, [&] {
        checkCodeFree(sqGeneral, Code, AccountID);
        sqGeneral->close();
        sqGeneral->setSql(QStringLiteral("update Accounts set Code = :Code where AccountID = :AccountID"));
        sqGeneral->setParam(QStringLiteral("Code"), Code);
        sqGeneral->setParam(QStringLiteral("AccountID"), AccountID);
        sqGeneral->execSql();
    });
}

bool TdmData::SetAccountParent(int AccountID, int ParentAccountID)
{
    return accountChange(*this, [&] {
        // The new parent is the top level or a branch, and neither the account
        // itself nor anything below it: the moved branch would hang below
        // itself.
        if (ParentAccountID != 0 && isSelfOrBelow(sqGeneral, AccountID, ParentAccountID))
            throw AccountRefusal{MoveIntoItselfText};
        // The walk is done: what is left is the branch check of a new parent.
        checkParent(sqGeneral, -1, ParentAccountID);
        keepingEntryKeys(sqGeneral, AccountID, ParentAccountID, std::nullopt, [&] {
            sqGeneral->close();
            sqGeneral->clearParams();
            sqGeneral->setSql(QStringLiteral(
                "update Accounts set ParentAccountID = :ParentAccountID where AccountID = :AccountID"));
            sqGeneral->setParam(QStringLiteral("ParentAccountID"), ParentAccountID);
            sqGeneral->setParam(QStringLiteral("AccountID"), AccountID);
            sqGeneral->execSql();
        });
    });
}

bool TdmData::DisableAccount(int AccountID, const QString& Code)
{
    try {
        if (!openKeyInPlace(sqGeneral)) {
            LastError = CloseUpgradePendingText;
            return false;
        }
    } catch (const std::exception& e) {
        sqGeneral->close();
        LastError = ExceptionText(e);
        return false;
    }
    qint64 debit = 0;
    qint64 credit = 0;
    try {
        readAccountBalanceUnits(sqGeneral, AccountID, debit, credit);
    } catch (const std::exception& e) {
        sqGeneral->close();
        LastError = AccountBalanceError + QString::number(AccountID) + QLatin1Char('\n') + ExceptionText(e);
        return false;
    }
    if (debit != credit) {
        LastError = CloseNonZeroText;
        return false;
    }
    try {
        sqGeneral->close();
        sqGeneral->clearParams();
        sqGeneral->setSql(QStringLiteral("select count(*) from Accounts where AccountID = :AccountID and Code = :Code"));
        sqGeneral->setParam(QStringLiteral("AccountID"), AccountID);
        sqGeneral->setParam(QStringLiteral("Code"), Code);
        sqGeneral->open();
        const bool found = sqGeneral->field(0).asInteger() > 0;
        sqGeneral->close();
        if (!found)
            return true;   // another code: nothing changes
        // The balance above is that of the lines this unit of work sees.
        clearOpenAccountMarks(sqGeneral, AccountID);
        // Closed, the account loses its open key (ACCOUNTS_OPEN): the database
        // refuses while a line still names it, that is a line of a posting
        // under way or committed since this unit of work began.
        sqGeneral->clearParams();
        sqGeneral->setSql(QStringLiteral(
            "update Accounts set Enabled = 0 where AccountID = :AccountID and Code = :Code"));
        sqGeneral->setParam(QStringLiteral("AccountID"), AccountID);
        sqGeneral->setParam(QStringLiteral("Code"), Code);
        sqGeneral->execSql();
        return true;
    } catch (const FbError& e) {
        LastError = isOpenKeyViolation(e) ? ExplainedText(ClosePostingUnderWayText, e)
                                          : ChangeFailureText(e, ClosePostingUnderWayText);
    } catch (const std::exception& e) {
        LastError = ExceptionText(e);
    }
    // Nothing of the close stays pending.
    sqGeneral->close();
    SQLTransaction1->rollbackQuietly();
    return false;
}

bool TdmData::GetAccountBalance(int AccountID, double& Debit, double& Credit)
{
    qint64 debit = 0;
    qint64 credit = 0;
    if (!GetAccountBalanceUnits(AccountID, debit, credit))
        return false;
    Credit = unitsAmount(credit);
    Debit = unitsAmount(debit);
    return true;
}

bool TdmData::GetAccountBalanceUnits(int AccountID, qint64& Debit, qint64& Credit)
{
    try {
        readAccountBalanceUnits(sqGeneral, AccountID, Debit, Credit);
        return true;
    } catch (const std::exception& e) {
        sqGeneral->close();
        if (onShowError)
            onShowError(AccountsModule, AccountBalanceError + QString::number(AccountID), ExceptionText(e), false);
        return false;
    }
}

bool TdmData::GetAccountNetUnits(int AccountID, qint64& Balance)
{
    qint64 debit = 0;
    qint64 credit = 0;
    if (!GetAccountBalanceUnits(AccountID, debit, credit))
        return false;
    try {
        Balance = Money::Difference(debit, credit);
        return true;
    } catch (const Money::Overflow& e) {
        if (onShowError)
            onShowError(AccountsModule, AccountBalanceError + QString::number(AccountID), ExceptionText(e), false);
        return false;
    }
}

bool TdmData::GetBalance(const QString& AccountIDs, double& Debit, double& Credit,
                         const QDateTime& ToDate, const QDateTime& FromDate, bool AllTypes,
                         const QString& ParentIDs)
{
    qint64 debit = 0;
    qint64 credit = 0;
    if (!GetBalanceUnits(AccountIDs, debit, credit, ToDate, FromDate, AllTypes, ParentIDs))
        return false;
    Credit = unitsAmount(credit);
    Debit = unitsAmount(debit);
    return true;
}

bool TdmData::GetBalanceUnits(const QString& AccountIDs, qint64& Debit, qint64& Credit,
                              const QDateTime& ToDate, const QDateTime& FromDate, bool AllTypes,
                              const QString& ParentIDs)
{
    QString statement;
    try {
        QList<int> accounts, parents;
        QString bad;
        if (!ParseAccountIDs(AccountIDs, accounts, &bad) || !ParseAccountIDs(ParentIDs, parents, &bad))
            throw BalanceFailure{QString(), BadAccountIDText + bad};
        accounts = distinctSorted(accounts);
        parents = distinctSorted(parents);
        if (accounts.isEmpty() && parents.isEmpty())
            throw BalanceFailure{QString(), NoAccountsText};

        LineFilter filter;
        if (ToDate.isValid()) {
            filter.Sql += QStringLiteral(" and t.TransTime < :ToDate");
            filter.Params.append({QStringLiteral("ToDate"), ToDate.addDays(1)});
        }
        if (FromDate.isValid()) {
            filter.Sql += QStringLiteral(" and t.TransTime >= :FromDate");
            filter.Params.append({QStringLiteral("FromDate"), FromDate});
        }
        if (!AllTypes)
            filter.Sql += QStringLiteral(" and t.TransType in (1, 2)");

        qint64 credit = 0;
        qint64 debit = 0;
        // A few listed accounts need no read of the chart: the sum's join
        // drops lines whose account row is gone.
        constexpr int FewAccounts = 64;
        if (parents.isEmpty() && accounts.size() < FewAccounts) {
            sumLinesOfAccounts(sqGeneral, accounts, filter, credit, debit, statement);
        } else {
            // The accounts whose lines count: the listed ones and the children
            // of the listed branches, as the balances' set.
            constexpr int chosenSet = ChosenAccounts::BalanceAccounts;
            statement = QStringLiteral("insert into ChosenAccounts (SetNo, AccountID) values (:SetNo, :AccountID)");
            ChosenAccounts::FillChoice(sqGeneral, chosenSet, ChosenAccounts::BalanceBranches, accounts, parents);
            // How much of the chart they are.
            sqGeneral->close();
            sqGeneral->clearParams();
            statement = QStringLiteral("select (select count(*) from Accounts), count(*) from ChosenAccounts c "
                                       "where c.SetNo = %1 and exists (select 1 from Accounts a where "
                                       "a.AccountID = c.AccountID)")
                            .arg(chosenSet);
            sqGeneral->setSql(statement);
            sqGeneral->open();
            const qint64 chart = sqGeneral->field(0).asInt64();
            const qint64 chosen = sqGeneral->field(1).asInt64();
            sqGeneral->close();
            if (chosen >= FewAccounts && chosen * 8 > chart) {
                // A good part of the chart: the journal in one pass costs less
                // than finding each account's lines through the index.
                const JournalPass::Selection pass = JournalPass::Lines(sqGeneral, chosenSet);
                statement = QStringLiteral("select ") + balanceSums() + QStringLiteral(" from Trans t") + pass.Join
                            + QStringLiteral(" where 1 = 1") + pass.Where + filter.Sql;
                addBalanceSums(sqGeneral, statement, pass.Params, filter, credit, debit);
            } else {
                statement = QStringLiteral("select ") + balanceSums() + balanceSetLines(filter.Sql);
                addBalanceSums(sqGeneral, statement, {}, filter, credit, debit);
            }
        }
        Credit = credit;
        Debit = debit;
        return true;
    } catch (const BalanceFailure& f) {
        if (onShowError)
            onShowError(AccountsModule, BalanceError, f.Message, false);
        return false;
    } catch (const std::exception& e) {
        if (onShowError)
            onShowError(AccountsModule, BalanceError, statement + QLatin1Char('\n') + ExceptionText(e), false);
        return false;
    }
}

namespace {

// The totals of the lines of the listed accounts that pass Filter, as the
// running-balance reads give them: errors go to the error window.
bool runningBalance(TdmData& Data, const QString& AccountIDs, const LineFilter& Filter, double& Debit,
                    double& Credit)
{
    try {
        QList<int> accounts;
        QString bad;
        if (!TdmData::ParseAccountIDs(AccountIDs, accounts, &bad))
            throw BalanceFailure{QString(), BadAccountIDText + bad};
        if (accounts.isEmpty())
            throw BalanceFailure{QString(), NoAccountsText};
        qint64 credit = 0;
        qint64 debit = 0;
        QString statement;
        sumLinesOfAccounts(Data.sqGeneral, distinctSorted(accounts), Filter, credit, debit, statement);
        Credit = unitsAmount(credit);
        Debit = unitsAmount(debit);
        return true;
    } catch (const BalanceFailure& f) {
        if (Data.onShowError)
            Data.onShowError(AccountsModule, RunningBalanceError, f.Message, false);
        return false;
    } catch (const std::exception& e) {
        if (Data.onShowError)
            Data.onShowError(AccountsModule, RunningBalanceError, ExceptionText(e), false);
        return false;
    }
}

} // namespace

bool TdmData::GetBalanceUpToTrans(const QString& AccountIDs, double& Debit, double& Credit,
                                  int TransID, const QDateTime& ToTime)
{
    LineFilter filter;
    if (ToTime.isValid()) {
        filter.Sql = QStringLiteral(
            " and (t.TransTime < :ToTime or t.TransID = :TransID"
            " or (t.TransTime = :ToTime and t.TransID <= :TransID))");
        filter.Params.append({QStringLiteral("ToTime"), ToTime});
        filter.Params.append({QStringLiteral("TransID"), TransID});
    }
    return runningBalance(*this, AccountIDs, filter, Debit, Credit);
}

bool TdmData::GetBalanceUpToTime(const QString& AccountIDs, double& Debit, double& Credit,
                                 const QDateTime& ToTime)
{
    LineFilter filter;
    filter.Sql = QStringLiteral(" and t.TransTime <= :ToTime");
    filter.Params.append({QStringLiteral("ToTime"), ToTime.isValid() ? QVariant(ToTime)
                                                                      : QVariant(QMetaType::fromType<QDateTime>())});
    return runningBalance(*this, AccountIDs, filter, Debit, Credit);
}

bool TdmData::GetChildAccountIDs(int ParentAccountID, QList<int>& IDs, int AccountType)
{
    IDs.clear();
    sqGeneral->close();
    sqGeneral->clearParams();
    QString sql = QStringLiteral("select AccountID from Accounts where ParentAccountID = :ParentID");
    if (AccountType != -1)
        sql += QStringLiteral(" and AccountType = :AccountType");
    sqGeneral->setSql(sql + QStringLiteral(" order by AccountType desc, Code"));
    sqGeneral->setParam(QStringLiteral("ParentID"), ParentAccountID);
    if (AccountType != -1)
        sqGeneral->setParam(QStringLiteral("AccountType"), AccountType);
    sqGeneral->open();
    for (sqGeneral->first(); !sqGeneral->eof(); sqGeneral->next())
        IDs.append(sqGeneral->field(0).asInteger());
    sqGeneral->close();
    return !IDs.isEmpty();
}

namespace {

// The subtree below one account, read in one statement: for every account
// reached, its children in the order of GetChildAccountIDs.
struct Subtree
{
    QHash<int, QList<int>> Children;
    QSet<int> Branches;
};

// BranchesOnly: the branches alone, reached through branches (the postable
// accounts below, however many, are not read).
Subtree readSubtree(FbQuery* Query, int ParentAccountID, bool BranchesOnly = false)
{
    const QString branch = BranchesOnly ? QStringLiteral(" and AccountType = 2") : QString();
    Query->close();
    Query->clearParams();
    Query->setSql(QStringLiteral(
        "with recursive sub (AccountID, ParentID, AccountType, Code, Steps) as ("
        " select AccountID, ParentAccountID, AccountType, Code, 1 from Accounts"
        " where ParentAccountID = :ParentID%2"
        " union all"
        " select a.AccountID, a.ParentAccountID, a.AccountType, a.Code, s.Steps + 1"
        " from sub s inner join Accounts a on a.ParentAccountID = s.AccountID"
        " where s.Steps < %1%3)"
        " select distinct AccountID, ParentID, AccountType, Code from sub"
        " order by AccountType desc, Code").arg(MaxTreeDepth).arg(branch, BranchesOnly ? QStringLiteral(" and a.AccountType = 2") : QString()));
    Query->setParam(QStringLiteral("ParentID"), ParentAccountID);
    Query->open();
    Subtree tree;
    for (Query->first(); !Query->eof(); Query->next()) {
        const int id = Query->field(0).asInteger();
        tree.Children[Query->field(1).asInteger()].append(id);
        if (Query->field(2).asInteger() == 2)
            tree.Branches.insert(id);
    }
    Query->close();
    return tree;
}

// Children's ids first, each with a comma, then each child's own subtree.
void appendDescendants(const Subtree& Tree, int ParentID, bool BranchesOnly, QSet<int>& Seen,
                       QStringList& Out)
{
    QList<int> children;
    for (int id : Tree.Children.value(ParentID)) {
        if ((!BranchesOnly || Tree.Branches.contains(id)) && !Seen.contains(id)) {
            Seen.insert(id);
            children.append(id);
        }
    }
    for (int id : children)
        Out.append(QString::number(id));
    for (int id : children)
        appendDescendants(Tree, id, BranchesOnly, Seen, Out);
}

} // namespace

QString TdmData::GetDescendantAccountIDs(int ParentAccountID)
{
    const Subtree tree = readSubtree(sqGeneral, ParentAccountID);
    QSet<int> seen{ParentAccountID};
    QStringList ids;
    appendDescendants(tree, ParentAccountID, false, seen, ids);
    QString result;
    for (const QString& id : ids)
        result += id + QLatin1Char(',');
    return result;
}

QString TdmData::GetDescendantBranchIDs(int ParentAccountID)
{
    const Subtree tree = readSubtree(sqGeneral, ParentAccountID, true);
    QSet<int> seen{ParentAccountID};
    QStringList ids;
    appendDescendants(tree, ParentAccountID, true, seen, ids);
    return ids.join(QLatin1Char(','));
}

// ---- end of accounts and balances ----
