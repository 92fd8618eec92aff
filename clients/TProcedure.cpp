/*
 * Stores procedure definitions with their items, records executions of them and turns an approved
 * execution's amounts into journal entries. DefinitionRefusal vets a definition before InsertProc
 * or UpdateProc writes it. Execute copies the caller's items into history rows and, for the
 * approved state, goes on to postEntries; an awaiting execution gets there later through
 * ApproveProcHistory. The methods share one Query, one Transaction and LastError, so a method that
 * lets another use Query must reopen its own result afterwards. Work that fails after its first
 * write goes through fail(), which rolls back. GetProc and GetHistory also refuse a record naming
 * an account hidden from the user.
 */
#include "TProcedure.h"
#include "AccountHolders.h"

#include "AutoEntry.h"
#include "ErrorText.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "Money.h"
#include "PostingOptions.h"
#include "ProcFormula.h"
#include "StoreQuery.h"
#include "TAccount.h"
#include "TClient.h"
#include "TUser.h"
#include "TdmData.h"
#include "TfmMain.h"

#include <cmath>
#include <exception>
#include <functional>

namespace {

using AutoEntry::AutomaticEntryType;
// Compared with lower-cased text in IsClientMarker, so it must itself stay in lower case.
const QString ClientCode = QStringLiteral("#ca");

// A null that still carries the int type, so that an integer parameter can be bound as SQL null
// rather than as 0.
QVariant noInt()
{
    return QVariant(QMetaType::fromType<int>());
}

// Zero and negative IDs are the callers' ways of saying "none" and are stored as null: 7 stays 7,
// while 0 and -1 become null.
QVariant idOrNull(int ID)
{
    return ID > 0 ? QVariant(ID) : noInt();
}

// Who approves: the program user's login (not the database login, which all
// the program's users share).
QVariant approverLogin()
{
    // With no main form there is no program user to name, and the approver is bound as a null
    // string.
    return fmMain ? QVariant(fmMain->UserName) : QVariant(QMetaType::fromType<QString>());
}

// Counts Unicode code points rather than UTF-16 units, so a character outside the basic plane
// counts as one where QString::size() would give two.
int textLength(const QString& Text)
{
    return int(Text.toUcs4().size());
}

// The field name is substituted first and the number second, so Field must hold no place marker
// such as %1 of its own.
QString tooLong(const QString& Field, int Most)
{
    return QStringLiteral("%1 أطول من %2 حرفاً").arg(Field).arg(Most);
}

// Post on each item of the kind Calculated that moves an amount, with the
// amount in whole units, in the items' order. False at the first amount a
// journal line would not take (its refusal in Error) or the first Post that
// fails.
bool eachMovingItem(const TProcHistoryItems& Items, bool Calculated, int Decimals, QString& Error,
                    const std::function<bool(const TProcHistoryItem&, qint64)>& Post)
{
    // A false return leaves whatever Post did for earlier items in place; the caller has to roll
    // back.
    for (const TProcHistoryItem& item : Items) {
        if (item.IsCalculated != Calculated)
            continue;
        // An empty result means that the value cannot be expressed as a journal amount, which is
        // different from an amount of zero units.
        const std::optional<qint64> units = Money::AmountToUnits(item.ItemValue, Decimals);
        if (!units) {
            Error = TdmData::LineAmountRefusal(item.ItemValue);
            return false;
        }
        // An item of zero units is passed over without calling Post and does not count as a
        // failure. When Post itself returns false, it has already set the error text.
        if (*units != 0 && !Post(item, *units))
            return false;
    }
    return true;
}

// The columns of a definition's row, as both its insert and its update name them.
void bindDefinition(FbQuery& Query, int ProcID, const TProcInfo& Info)
{
    Query.setParam(QStringLiteral("ProcID"), ProcID);
    Query.setParam(QStringLiteral("ProcTitle"), Info.ProcTitle);
    Query.setParam(QStringLiteral("ProcGroupID"), Info.ProcGroupID);
    // Going through the index normalizes the spelling, so "fx" is stored as "Fx". An unknown code
    // would become an empty string, which is why DefinitionRefusal has to run first.
    Query.setParam(QStringLiteral("EntryType"), EntryTypeCode(EntryTypeIndex(Info.EntryType)));
    Query.setParam(QStringLiteral("IncludeClient"), Info.IncludeClient ? 1 : 0);
    Query.setParam(QStringLiteral("NeedApprove"), Info.NeedApprove ? 1 : 0);
    Query.setParam(QStringLiteral("Notes"), Info.Notes);
}

} // namespace

const QString TProcedure::EntryPrefix = QStringLiteral("إجراء: ");

// The position in the table is the entry type's index, so 3 gives "Pc". The codes are stored in
// Procedures.EntryType: reordering them would change the index that existing rows map to. An index
// outside 0 to 4 gives a null string.
QString EntryTypeCode(int Index)
{
    static const char* const codes[] = {"Na", "Fx", "Va", "Pc", "Fo"};
    if (Index < 0 || Index > 4)
        return QString();
    return QString::fromLatin1(codes[Index]);
}

// Ignores case, so "pc" and "PC" both give 3. An empty or unknown code gives -1, which
// DefinitionRefusal treats as no entry type chosen.
int EntryTypeIndex(const QString& Code)
{
    const QString lower = Code.toLower();
    for (int i = 0; i <= 4; ++i)
        if (lower == EntryTypeCode(i).toLower())
            return i;
    return -1;
}

// The captions follow the index order of EntryTypeCode, so the two lists must be changed together.
QStringList EntryTypeCaptions()
{
    return {QStringLiteral("بدون حسابات"), QStringLiteral("قيم مُعرفة"), QStringLiteral("مدخلات متغيرة"),
            QStringLiteral("نسب مؤية"), QStringLiteral("صيغة رياضية")};
}

// Surrounding blanks and case are ignored, so " #CA " is accepted as well as "#ca".
bool IsClientMarker(const QString& Text)
{
    return Text.trimmed().toLower() == ClientCode;
}

// Ends a failed unit of work: keeps the reason, closes Query and rolls back what Transaction has
// not committed. It returns false so that a bool method can return its result directly; the
// methods that return an ID call it and then return -1.
bool TProcedure::fail(const QString& Error)
{
    LastError = Error;
    Query->close();
    Transaction->rollbackQuietly();
    return false;
}

// ---- Who may see them -----------------------------------------------------

namespace {

// The condition refers to two named parameters, :ClientViewer and :ClientViewerSeesGone. A
// statement that includes it must bind both, as UpdateProc does with TClient::SeenClientsParams().
QString seen(const QString& Column)
{
    return TClient::VisibleClientSql(Column, QStringLiteral("ClientViewer"), QStringLiteral("ClientViewerSeesGone"));
}

// Both sides of each item in a single column. The name :ID stands twice but is bound once by
// accountsSeen.
const QString ProcAccountsSql = QStringLiteral(
    "select DebitAccID from ProcItems where ProcID = :ID union all select CreditAccID from ProcItems where ProcID = :ID");
// Adds the account of the execution's client to the accounts of its items. The inner join yields
// no row for an execution without a client, so that part then adds nothing.
const QString HistoryAccountsSql = QStringLiteral(
    "select DebitAccID from ProcItemsHistory where ProcHID = :ID union all select CreditAccID from ProcItemsHistory "
    "where ProcHID = :ID union all select c.AccountID from ProcHistory h join Clients c on c.ClientID = h.ClientID "
    "where h.ProcHID = :ID");

} // namespace

// Phrased as "no item has a hidden side", so a procedure without items passes. ProcIDColumn is
// pasted into the SQL text and must be a column name, qualified with an alias other than si.
QString TProcedure::SeenProcSql(const QString& ProcIDColumn)
{
    return QStringLiteral("not exists (select 1 from ProcItems si where si.ProcID = %1 and not (").arg(ProcIDColumn)
           + seen(QStringLiteral("si.DebitAccID")) + QStringLiteral(" and ") + seen(QStringLiteral("si.CreditAccID"))
           + QStringLiteral("))");
}

// Two tests joined by "and": no item has a hidden side, and the client's account, if there is a
// client, is not hidden. The outer parentheses let the result be combined with other conditions.
// The aliases sh, hh and hc are taken, so the column passed in must not use them.
QString TProcedure::SeenHistorySql(const QString& ProcHIDColumn)
{
    return QStringLiteral("(not exists (select 1 from ProcItemsHistory sh where sh.ProcHID = %1 and not (")
               .arg(ProcHIDColumn)
           + seen(QStringLiteral("sh.DebitAccID")) + QStringLiteral(" and ") + seen(QStringLiteral("sh.CreditAccID"))
           + QStringLiteral(")) and not exists (select 1 from ProcHistory hh join Clients hc on hc.ClientID = "
                            "hh.ClientID where hh.ProcHID = %1 and not ")
                 .arg(ProcHIDColumn)
           + seen(QStringLiteral("hc.AccountID")) + QStringLiteral("))");
}

QString TProcedure::HiddenProcText(const QString& AccountTitle)
{
    return QStringLiteral("لا يُمكن استخدام هذا اﻹجراء: الحساب %1 حساب خاص لا يحق لك الاطلاع عليه").arg(AccountTitle);
}

// Runs AccountsSql with ID and looks for the first account that the user may not see; 0 means
// there is none. It runs on the shared Query, so the caller must have finished with its own
// result. It neither rolls back nor catches exceptions: its callers run it within a try block or
// StoreQuery::Guarded.
bool TProcedure::accountsSeen(const QString& AccountsSql, int ID)
{
    const int hidden = TClient::FirstHiddenAccount(*Query, AccountsSql, {{QStringLiteral("ID"), ID}});
    if (hidden == 0)
        return true;
    LastError = HiddenProcText(TClient::HiddenAccountTitle(Connection, Transaction, hidden));
    return false;
}

// ---- Definitions ----------------------------------------------------------

bool TProcedure::GetProc(int ProcID, TProcInfo& Info)
{
    // The procedure is opened twice. The first look lets a missing procedure be reported as
    // missing; the account check then takes over Query, so the row has to be opened again before
    // its fields are read. Info is left untouched on each refusal.
    return StoreQuery::Guarded(*Query, LastError, false, [&] {
        StoreQuery::Open(*Query, QStringLiteral("select * from Procedures where ProcID = :ProcID"),
                         {{QStringLiteral("ProcID"), ProcID}});
        if (Query->isEmpty()) {
            Query->close();
            LastError = QStringLiteral("اﻹجراء غير موجود");
            return false;
        }
        Query->close();
        if (!accountsSeen(ProcAccountsSql, ProcID))
            return false;
        StoreQuery::Open(*Query, QStringLiteral("select * from Procedures where ProcID = :ProcID"),
                         {{QStringLiteral("ProcID"), ProcID}});
        // The row is tested again because it is a new result, and reading fields of an empty one
        // must be avoided if the procedure has gone since the first look.
        if (Query->isEmpty()) {
            Query->close();
            LastError = QStringLiteral("اﻹجراء غير موجود");
            return false;
        }
        Info.ProcID = ProcID;
        Info.ProcTitle = Query->field(QStringLiteral("ProcTitle")).asString();
        Info.ProcGroupID = Query->field(QStringLiteral("ProcGroupID")).asInteger();
        Info.EntryType = Query->field(QStringLiteral("EntryType")).asString();
        Info.IncludeClient = Query->field(QStringLiteral("IncludeClient")).asInteger() == 1;
        Info.NeedApprove = Query->field(QStringLiteral("NeedApprove")).asInteger() == 1;
        Info.Notes = Query->field(QStringLiteral("Notes")).asString();
        Query->close();
        return true;
    });
}

bool TProcedure::GetProcItems(int ProcID, TProcItems& Items)
{
    // Does not ask whether the user may see the accounts; GetProc does that for a procedure. The
    // fixed order by ProcItemID matters to UpdateProc, which compares this list with the new one
    // position by position.
    return StoreQuery::Guarded(*Query, LastError, false, [&] {
        StoreQuery::Open(*Query, QStringLiteral("select * from ProcItems where ProcID = :ProcID order by ProcItemID"),
                         {{QStringLiteral("ProcID"), ProcID}});
        Items.clear();
        auto side = [this](const char* id) {
            // A null account column stands for the client's side and is read back as
            // ClientAccountMarker, the reverse of what writeItems stores. The code columns are not
            // consulted.
            const FbField f = Query->field(QString::fromLatin1(id));
            return f.isNull() ? ClientAccountMarker : f.asInteger();
        };
        for (Query->first(); !Query->eof(); Query->next()) {
            TProcItem item;
            item.ItemName = Query->field(QStringLiteral("ItemName")).asString();
            item.DebitAccID = side("DebitAccID");
            item.CreditAccID = side("CreditAccID");
            item.ItemValue = Query->field(QStringLiteral("ItemValue")).asDouble();
            const FbField formula = Query->field(QStringLiteral("Formula"));
            item.Formula = formula.isNull() ? QString() : formula.asString();
            item.IsVisible = Query->field(QStringLiteral("IsVisible")).asInteger() == 1;
            item.IsCalculated = Query->field(QStringLiteral("IsCalculated")).asInteger() == 1;
            Items.append(item);
        }
        Query->close();
        return true;
    });
}

// Returns the first reason why the definition cannot be stored, or an empty string when it can.
// The checks that need no database come first. It writes nothing and does not touch LastError, so
// its callers simply copy the text there. Items are examined for each entry type, including
// etNone, whose items are not stored.
QString TProcedure::DefinitionRefusal(const TProcInfo& Info, const TProcItems& Items)
{
    if (Info.ProcTitle.trimmed().isEmpty())
        return QStringLiteral("لابد من كتابة إسم اﻹجراء");
    if (textLength(Info.ProcTitle) > ProcTitleLength)
        return tooLong(QStringLiteral("إسم اﻹجراء"), ProcTitleLength);
    // Notes may be empty; the length is their one condition here.
    if (textLength(Info.Notes) > NotesLength)
        return tooLong(QStringLiteral("الملاحظات"), NotesLength);
    const int type = EntryTypeIndex(Info.EntryType);
    if (type < 0)
        return QStringLiteral("لابد من إختيار طريقة اﻹدخال");
    try {
        Query->close();
        Query->clearParams();
        // Counting distinguishes an existing group from a missing one without a foreign key error
        // later, at the insert.
        Query->setSql(QStringLiteral("select count(*) from ProcGroups where GroupID = :GroupID"));
        Query->setParam(QStringLiteral("GroupID"), Info.ProcGroupID);
        Query->open();
        const int groups = Query->field(0).asInteger();
        Query->close();
        if (groups != 1)
            return QStringLiteral("لابد من إختيار مجموعة");
        double percentages = 0;
        for (qsizetype i = 0; i < Items.size(); ++i) {
            const TProcItem& item = Items[i];
            if (item.ItemName.trimmed().isEmpty())
                return QStringLiteral("يجب مليء كل خانات اﻹجراءات الحسابية");
            if (textLength(item.ItemName) > ItemNameLength)
                return tooLong(QStringLiteral("اسم اﻹجراء الحسابي"), ItemNameLength);
            if (textLength(item.Formula) > FormulaLength)
                return tooLong(QStringLiteral("الصيغة"), FormulaLength);
            // NaN and infinity are refused here because they would also defeat the percentage
            // check below: a comparison with NaN is false, so such a sum would pass.
            if (!std::isfinite(item.ItemValue))
                return QStringLiteral("يجب مليء كل خانات اﻹجراءات الحسابية");
            if (type == etFormula) {
                // The number of items is passed along because the formula is judged against the
                // whole list, not on its own.
                const QString formula = ProcFormula::FormulaRefusal(item.Formula, int(Items.size()));
                if (!formula.isEmpty())
                    return QStringLiteral("صيغة اﻹجراء رقم %1 غير صحيحة: ").arg(i + 1) + formula;
            }
            for (int account : {item.DebitAccID, item.CreditAccID}) {
                // The client's side has no fixed account in a definition, so there is nothing to
                // look up in Accounts.
                if (account == ClientAccountMarker)
                    continue;
                Query->close();
                Query->clearParams();
                Query->setSql(QStringLiteral(
                    "select count(*) from Accounts where AccountID = :AccountID and Enabled = 1"));
                Query->setParam(QStringLiteral("AccountID"), account);
                Query->open();
                const int found = Query->field(0).asInteger();
                Query->close();
                if (found != 1)
                    return QStringLiteral("الحساب :") + QString::number(account) + QStringLiteral(" غير صحيح");
            }
            percentages += item.ItemValue;
        }
        // The tolerance absorbs binary rounding in the sum: 33.3 + 33.3 + 33.4 is accepted, while
        // three items of 33.33 add up to 99.99 and are refused. An empty list sums to 0 and is
        // refused too.
        if (type == etPercent && std::fabs(percentages - 100.0) > 1e-9)
            return QStringLiteral("مجموع النسب المئوية غير مساوي للمائة");
    } catch (const std::exception& e) {
        // A database error becomes the refusal text, so callers handle it like any other refusal
        // and write nothing.
        Query->close();
        return ExceptionText(e);
    }
    return QString();
}

// Inserts the items in list order, setting the statement once and binding each item anew. It
// neither commits nor removes older rows: UpdateProc deletes those first. An empty list executes
// nothing, and exceptions go to the caller.
void TProcedure::writeItems(int ProcID, const TProcItems& Items)
{
    Query->close();
    Query->clearParams();
    Query->setSql(QStringLiteral(
        "insert into ProcItems (ProcID, ItemName, DebitAccID, CreditAccID, DebitAccCode, CreditAccCode, "
        "ItemValue, Formula, IsVisible, IsCalculated) values (:ProcID, :ItemName, :DebitAccID, :CreditAccID, "
        ":DebitAccCode, :CreditAccCode, :ItemValue, :Formula, :IsVisible, :IsCalculated)"));
    const QVariant noText(QMetaType::fromType<QString>());
    for (const TProcItem& item : Items) {
        Query->setParam(QStringLiteral("ProcID"), ProcID);
        Query->setParam(QStringLiteral("ItemName"), item.ItemName);
        Query->setParam(QStringLiteral("DebitAccID"), idOrNull(item.DebitAccID));
        Query->setParam(QStringLiteral("CreditAccID"), idOrNull(item.CreditAccID));
        // The client's side is marked "#ca" in its code column, and a side with a fixed account
        // has a null code. With the client on the debit side and account 15 on the credit side,
        // DebitAccCode is "#ca", CreditAccID is 15 and CreditAccCode is null.
        Query->setParam(QStringLiteral("DebitAccCode"),
                        item.DebitAccID == ClientAccountMarker ? QVariant(ClientCode) : noText);
        Query->setParam(QStringLiteral("CreditAccCode"),
                        item.CreditAccID == ClientAccountMarker ? QVariant(ClientCode) : noText);
        Query->setParam(QStringLiteral("ItemValue"), item.ItemValue);
        // Tests isNull rather than isEmpty, so a formula that is empty but not null is stored as
        // an empty string.
        Query->setParam(QStringLiteral("Formula"), item.Formula.isNull() ? noText : QVariant(item.Formula));
        Query->setParam(QStringLiteral("IsVisible"), item.IsVisible ? 1 : 0);
        Query->setParam(QStringLiteral("IsCalculated"), item.IsCalculated ? 1 : 0);
        Query->execSql();
    }
    Query->close();
}

// Returns the new ProcID, or -1 with LastError. A refused definition returns before anything is
// written, so it needs no rollback; later failures go through fail(). The definition and its items
// are committed together.
int TProcedure::InsertProc(const TProcInfo& Info, const TProcItems& Items)
{
    const QString refusal = DefinitionRefusal(Info, Items);
    if (!refusal.isEmpty()) {
        LastError = refusal;
        return -1;
    }
    // A definition of the type etNone is stored without items, whatever list the caller passes.
    const bool hasItems = EntryTypeIndex(Info.EntryType) != etNone;
    try {
        const int procID = GetNewID(QStringLiteral("PROCEDUREIDGEN"));
        if (procID == -1) {
            fail(LastError);
            return -1;
        }
        Query->close();
        Query->clearParams();
        Query->setSql(QStringLiteral(
            "insert into Procedures (ProcID, ProcTitle, ProcGroupID, EntryType, IncludeClient, NeedApprove, Notes) "
            "values (:ProcID, :ProcTitle, :ProcGroupID, :EntryType, :IncludeClient, :NeedApprove, :Notes)"));
        bindDefinition(*Query, procID, Info);
        Query->execSql();
        if (hasItems) {
            writeItems(procID, Items);
            // Asked of the rows as written, whoever calls.
            if (!accountsSeen(ProcAccountsSql, procID)) {
                // The rows were already inserted, so the refusal has to roll them back, not just
                // return.
                fail(LastError);
                return -1;
            }
        }
        Transaction->commit();
        return procID;
    } catch (const std::exception& e) {
        fail(ExceptionText(e));
        return -1;
    }
}

// Rewrites the definition and, if they differ, its items in one transaction. Earlier executions
// are unaffected, since Execute keeps its own copy of the items in ProcItemsHistory.
bool TProcedure::UpdateProc(const TProcInfo& Info, const TProcItems& Items)
{
    const QString refusal = DefinitionRefusal(Info, Items);
    if (!refusal.isEmpty()) {
        LastError = refusal;
        return false;
    }
    const bool hasItems = EntryTypeIndex(Info.EntryType) != etNone;
    TProcItems stored;
    // The stored items are read before the update, to decide later whether they need replacing.
    if (!GetProcItems(Info.ProcID, stored))
        return fail(LastError);
    try {
        Query->close();
        Query->clearParams();
        // Only a procedure the user may see as it stands is changed: the
        // engine asks it of the row it updates.
        Query->setSql(QStringLiteral(
            "update Procedures p set ProcTitle = :ProcTitle, ProcGroupID = :ProcGroupID, EntryType = :EntryType, "
            "IncludeClient = :IncludeClient, NeedApprove = :NeedApprove, Notes = :Notes where p.ProcID = :ProcID "
            "and ") + SeenProcSql(QStringLiteral("p.ProcID")));
        bindDefinition(*Query, Info.ProcID, Info);
        Query->setParams(TClient::SeenClientsParams());
        Query->execSql();
        // No updated row has two possible causes, as the statement also filters on visibility.
        // accountsSeen tells them apart: a hidden account gives its own refusal, otherwise the
        // procedure is reported as gone.
        if (Query->rowsAffected() != 1) {
            if (!accountsSeen(ProcAccountsSql, Info.ProcID))
                return fail(LastError);
            return fail(QStringLiteral("اﻹجراء غير موجود، ربما حذفه مستخدم آخر"));
        }
        // Changing the type to etNone makes the wanted list empty, so the stored items are deleted
        // below and none are written.
        const TProcItems wanted = hasItems ? Items : TProcItems();
        // Equal lists leave the item rows and their ProcItemIDs alone. The comparison depends on
        // order, so merely swapping two items replaces the whole set.
        if (stored != wanted) {
            Query->close();
            Query->clearParams();
            Query->setSql(QStringLiteral("delete from ProcItems where ProcID = :ProcID"));
            Query->setParam(QStringLiteral("ProcID"), Info.ProcID);
            Query->execSql();
            writeItems(Info.ProcID, wanted);
            // And of the items as written, whoever calls.
            if (!accountsSeen(ProcAccountsSql, Info.ProcID))
                return fail(LastError);
        }
        Query->close();
        Transaction->commit();
        return true;
    } catch (const std::exception& e) {
        return fail(ExceptionText(e));
    }
}

// ---- Executions -----------------------------------------------------------

QString TProcedure::executionRefusal(int StateID, const QString& Title, const QString& Details,
                                     const TProcHistoryItems& Items)
{
    // Shared by Execute and ApproveProcHistory, so both apply the same rules. It needs no database
    // and returns an empty string when nothing stands in the way.
    if (StateID < StatePreliminary || StateID > StateAwaiting)
        return QStringLiteral("حالة اﻹجراء غير معروفة");
    if (Title.trimmed().isEmpty())
        return QStringLiteral("لابد من كتابة عنوان للمعاملة");
    if (textLength(Title) > HistoryTitleLength)
        return tooLong(QStringLiteral("عنوان المعاملة"), HistoryTitleLength);
    if (textLength(Details) > HistoryDetailsLength)
        return tooLong(QStringLiteral("التفاصيل"), HistoryDetailsLength);
    for (const TProcHistoryItem& item : Items) {
        // Both sides must be real account IDs by now: for an item on the client's side, the caller
        // has to put in the client's own account beforehand.
        if (item.DebitAccID <= 0 || item.CreditAccID <= 0)
            return QStringLiteral("تعذر معرفة حساب اﻹجراء: ") + item.Title;
        if (!std::isfinite(item.ItemValue))
            return QStringLiteral("الرجاء التأكد من مليء كافة قيم اﻹجراءات");
        if (textLength(item.Title) > ItemNameLength)
            return tooLong(QStringLiteral("اسم اﻹجراء الحسابي"), ItemNameLength);
    }
    return QString();
}

// Posts in two passes: the calculated items share one combined entry, then each remaining item
// gets an entry of its own. It neither commits nor rolls back; on false the reason is in LastError
// and the caller must call fail(). ExecutionTexts selects the wording of the separate entries.
bool TProcedure::postEntries(int ProcHID, const QString& Title, const QString& Details, int GroupID,
                             const TProcHistoryItems& Items, bool ExecutionTexts)
{
    const int decimals = PostingAmountDecimals();
    // The combined entry of the calculated items.
    int entryID = -1;
    qint64 totalUnits = 0;
    const bool combined = eachMovingItem(Items, true, decimals, LastError, [&](const TProcHistoryItem& item, qint64 units) {
        // The entry ID is taken at the first item that moves an amount. If the calculated items
        // are all zero, entryID stays -1 and no empty entry is titled or linked.
        if (entryID == -1) {
            entryID = dmData->GetNewEntryID();
            if (entryID == -1) {
                LastError = dmData->LastError;
                return false;
            }
        }
        // The two lines differ in which of the last two arguments holds the value: the last one
        // for the debit account, the one before it for the credit account. Swapping them would
        // reverse the entry.
        if (!dmData->AddTrans(item.DebitAccID, entryID, AutomaticEntryType, item.Title, 0, item.ItemValue)
            || !dmData->AddTrans(item.CreditAccID, entryID, AutomaticEntryType, item.Title, item.ItemValue, 0)) {
            LastError = dmData->LastError;
            return false;
        }
        // The total is kept in whole units to avoid binary fractions: with two decimals, 0.1 and
        // 0.2 are added as 10 + 20 = 30 units, giving 0.3.
        Money::Add(totalUnits, units);
        return true;
    });
    if (!combined)
        return false;
    if (entryID != -1) {
        // The title needs the total, which is known once the lines are in, and CheckEntry follows
        // when both lines and title exist.
        if (!dmData->AddTransTitle(entryID, GroupID, EntryPrefix + Title + QStringLiteral(", ") + Details,
                                   AutomaticEntryType, 0, Money::UnitsToAmount(totalUnits, decimals), QDateTime(),
                                   QString())
            || !dmData->CheckEntry(entryID, false)) {
            LastError = dmData->LastError;
            return false;
        }
        // Links the execution to its combined entry; DeleteProcHistory uses this ID to delete that
        // entry.
        StoreQuery::Prepare(*Query, QStringLiteral("update ProcHistory set EntryID = :EntryID where ProcHID = :ProcHID"),
                            {{QStringLiteral("EntryID"), entryID}, {QStringLiteral("ProcHID"), ProcHID}});
        Query->execSql();
        if (Query->rowsAffected() != 1) {
            LastError = QStringLiteral("اﻹجراء غير موجود، ربما حذفه مستخدم آخر");
            return false;
        }
        Query->close();
    }
    // One entry of its own per item outside the total.
    return eachMovingItem(Items, false, decimals, LastError, [&](const TProcHistoryItem& item, qint64) {
        // A test hook: when set and returning false, it simulates a failure after the combined
        // entry has been written, so that the rollback of a half-posted execution can be
        // exercised.
        if (beforeSeparateEntryForTest && !beforeSeparateEntryForTest()) {
            LastError = QStringLiteral("injected failure");
            return false;
        }
        const int separateID = dmData->GetNewEntryID();
        if (separateID == -1) {
            LastError = dmData->LastError;
            return false;
        }
        // With title "Sale", item "Tax" and details "May", Execute gets the prefix followed by
        // "Sale, Tax, May", and ApproveProcHistory gets the prefix followed by "Tax, May".
        const QString text = ExecutionTexts
                                 ? EntryPrefix + Title + QStringLiteral(", ") + item.Title + QStringLiteral(", ") + Details
                                 : EntryPrefix + item.Title + QStringLiteral(", ") + Details;
        // Execute puts just the item's title on the lines, while an approval repeats the entry's
        // full title there.
        const QString lineText = ExecutionTexts ? item.Title : text;
        if (!AutoEntry::PostTransfer({.EntryID = separateID,
                                      .GroupID = GroupID,
                                      .DebitAccID = item.DebitAccID,
                                      .CreditAccID = item.CreditAccID,
                                      .Amount = item.ItemValue,
                                      .LineText = lineText,
                                      .Title = text,
                                      .LineDate = QDateTime(),
                                      .Place = AutoEntry::TitlePlace::AfterLines},
                                     false)) {
            LastError = dmData->LastError;
            return false;
        }
        return true;
    });
}

// Returns the new ProcHID, or -1 with LastError. FailedStep tells how far it got, and
// FailedInDatabase separates an exception or a failed ID request during the writes from a refusal.
// The items come from the caller with their final accounts and values; they are not read from the
// definition.
int TProcedure::Execute(int ProcID, int ClientID, int StateID, const QString& Title, const QString& Details,
                        int GroupID, const TProcHistoryItems& Items)
{
    FailedStep = Step::Checks;
    FailedInDatabase = false;
    QString refusal = executionRefusal(StateID, Title, Details, Items);
    if (refusal.isEmpty()) {
        TProcInfo procedure;
        // Used for its refusals: the procedure must exist and its accounts must be visible to the
        // user. The fields it reads are not needed afterwards.
        if (!GetProc(ProcID, procedure))
            refusal = LastError;
    }
    // A ClientID of 0 or less means an execution without a client and skips the client checks.
    if (refusal.isEmpty() && ClientID > 0) {
        try {
            Query->close();
            Query->clearParams();
            Query->setSql(QStringLiteral("select count(*) from Clients where ClientID = :ClientID"));
            Query->setParam(QStringLiteral("ClientID"), ClientID);
            Query->open();
            if (Query->field(0).asInteger() != 1)
                refusal = QStringLiteral("العميل غير موجود");
            Query->close();
        } catch (const std::exception& e) {
            Query->close();
            refusal = ExceptionText(e);
        }
        // A client the user may not see is refused, naming its account.
        if (refusal.isEmpty()) {
            TClient clients(Connection, Transaction);
            if (!clients.ClientVisible(ClientID))
                refusal = clients.GetLastError();
        }
    }
    if (!refusal.isEmpty()) {
        // Nothing has been written yet, so the method returns without a rollback and FailedStep
        // stays at Checks.
        LastError = refusal;
        return -1;
    }
    // Advanced before each stage so that the exception handler can report which one was running.
    Step step = Step::HistoryRow;
    try {
        const int procHID = GetNewID(QStringLiteral("PROCHISTORY_PROCHID_GEN"));
        if (procHID == -1) {
            FailedStep = step;
            FailedInDatabase = true;
            fail(LastError);
            return -1;
        }
        Query->close();
        Query->clearParams();
        // The time comes from the database server. UserName receives the database login, which the
        // program's users share, so UserID is what identifies the person.
        Query->setSql(QStringLiteral(
            "insert into ProcHistory (ProcHID, ProcID, ProcTime, ClientID, Title, Details, StateID, UserName, "
            "ApprovedBy, UserID, GroupID) values (:ProcHID, :ProcID, current_timestamp, :ClientID, :Title, "
            ":Details, :StateID, current_user, :ApprovedBy, :UserID, :GroupID)"));
        Query->setParam(QStringLiteral("ProcHID"), procHID);
        Query->setParam(QStringLiteral("ProcID"), ProcID);
        Query->setParam(QStringLiteral("ClientID"), idOrNull(ClientID));
        Query->setParam(QStringLiteral("Title"), Title);
        Query->setParam(QStringLiteral("Details"), Details);
        Query->setParam(QStringLiteral("StateID"), StateID);
        // An approver is recorded at once when the execution starts out approved; otherwise the
        // column stays null, and for an awaiting execution ApproveProcHistory fills it in.
        Query->setParam(QStringLiteral("ApprovedBy"), StateID == StateApproved
                                                          ? approverLogin()
                                                          : QVariant(QMetaType::fromType<QString>()));
        Query->setParam(QStringLiteral("UserID"), CurrentPostingOptions().UserID);
        Query->setParam(QStringLiteral("GroupID"), idOrNull(GroupID));
        Query->execSql();

        step = Step::Items;
        Query->close();
        Query->clearParams();
        Query->setSql(QStringLiteral(
            "insert into ProcItemsHistory (ProcHID, Title, DebitAccID, CreditAccID, ItemValue, IsVisible, "
            "IsCalculated) values (:ProcHID, :Title, :DebitAccID, :CreditAccID, :ItemValue, :IsVisible, "
            ":IsCalculated)"));
        // Each item is recorded, including those of zero value that postEntries will pass over.
        for (const TProcHistoryItem& item : Items) {
            Query->setParam(QStringLiteral("ProcHID"), procHID);
            Query->setParam(QStringLiteral("Title"), item.Title);
            Query->setParam(QStringLiteral("DebitAccID"), AccountHolders::AccountOrNull(item.DebitAccID));
            Query->setParam(QStringLiteral("CreditAccID"), AccountHolders::AccountOrNull(item.CreditAccID));
            Query->setParam(QStringLiteral("ItemValue"), item.ItemValue);
            Query->setParam(QStringLiteral("IsVisible"), item.IsVisible ? 1 : 0);
            Query->setParam(QStringLiteral("IsCalculated"), item.IsCalculated ? 1 : 0);
            Query->execSql();
        }
        Query->close();
        step = Step::Entries;
        // Entries are posted for the approved state alone; in the other states the execution is
        // just recorded. FailedInDatabase stays false on this path, because postEntries returned a
        // reason instead of throwing.
        if (StateID == StateApproved && !postEntries(procHID, Title, Details, GroupID, Items, true)) {
            FailedStep = step;
            fail(LastError);
            return -1;
        }
        // Reached after the rows and any entries have succeeded, so an earlier failure never
        // leaves a committed history row without its items.
        Transaction->commit();
        FailedStep = Step::None;
        return procHID;
    } catch (const std::exception& e) {
        FailedStep = step;
        FailedInDatabase = true;
        fail(ExceptionText(e));
        return -1;
    }
}

// Works like GetProc: open to see that the execution exists, close, check its accounts, then open
// again, because the check uses the same Query.
bool TProcedure::GetHistory(int ProcHID, TProcHistoryInfo& Info)
{
    return StoreQuery::Guarded(*Query, LastError, false, [&] {
        // The execution, open on Query; false (and said) when it is gone.
        const auto openExecution = [&] {
            StoreQuery::Open(*Query,
                             QStringLiteral("select h.*, ")
                                 + TUser::RecorderSql(QStringLiteral("h.UserID"), QStringLiteral("h.UserName"))
                                 + QStringLiteral(" as Recorder from ProcHistory h where h.ProcHID = :ProcHID"),
                             {{QStringLiteral("ProcHID"), ProcHID}});
            if (!Query->isEmpty())
                return true;
            Query->close();
            LastError = QStringLiteral("اﻹجراء غير موجود، ربما حذفه مستخدم آخر");
            return false;
        };
        if (!openExecution())
            return false;
        Query->close();
        if (!accountsSeen(HistoryAccountsSql, ProcHID) || !openExecution())
            return false;
        auto id = [this](const char* name) {
            // Null becomes -1, so "none" is a negative number for the caller. An execution with no
            // combined entry therefore has EntryID -1.
            const FbField f = Query->field(QString::fromLatin1(name));
            return f.isNull() ? -1 : f.asInteger();
        };
        Info.ProcHID = ProcHID;
        Info.ProcID = id("ProcID");
        Info.ProcTime = Query->field(QStringLiteral("ProcTime")).asDateTime();
        // Null, 0 and negative values are all reported as -1, giving "no client" a single form.
        Info.ClientID = id("ClientID") > 0 ? id("ClientID") : -1;
        Info.Title = Query->field(QStringLiteral("Title")).asString();
        Info.Details = Query->field(QStringLiteral("Details")).asString();
        Info.StateID = id("StateID");
        Info.UserName = Query->field(QStringLiteral("Recorder")).asString().trimmed();
        Info.ApprovedBy = Query->field(QStringLiteral("ApprovedBy")).asString();
        Info.UserID = id("UserID");
        Info.GroupID = id("GroupID");
        Info.EntryID = id("EntryID");
        Query->close();
        return true;
    });
}

bool TProcedure::GetHistoryItems(int ProcHID, TProcHistoryItems& Items)
{
    // Does not check visibility itself; ApproveProcHistory asks before calling it. Ordering by
    // ItemsHistoryID makes the order of posting at approval repeatable.
    return StoreQuery::Guarded(*Query, LastError, false, [&] {
        StoreQuery::Open(*Query,
                         QStringLiteral("select * from ProcItemsHistory where ProcHID = :ProcHID order by ItemsHistoryID"),
                         {{QStringLiteral("ProcHID"), ProcHID}});
        Items.clear();
        for (Query->first(); !Query->eof(); Query->next()) {
            TProcHistoryItem item;
            item.Title = Query->field(QStringLiteral("Title")).asString();
            item.DebitAccID = Query->field(QStringLiteral("DebitAccID")).asInteger();
            item.CreditAccID = Query->field(QStringLiteral("CreditAccID")).asInteger();
            item.ItemValue = Query->field(QStringLiteral("ItemValue")).asDouble();
            item.IsVisible = Query->field(QStringLiteral("IsVisible")).asInteger() == 1;
            item.IsCalculated = Query->field(QStringLiteral("IsCalculated")).asInteger() == 1;
            Items.append(item);
        }
        Query->close();
        return true;
    });
}

// Sums the calculated items in hundredths: 10.10 and 5.05 give 1515. Returns -1 when the execution
// has no calculated items and -2 when the query fails, so a caller must test for both before
// treating the result as an amount.
qint64 TProcedure::GetProcHistoryValueUnits(int ProcHID)
{
    return StoreQuery::Guarded(*Query, LastError, qint64(-2), [&] {
        // The count is needed because a sum over no rows is null, which by itself could not be
        // told from a genuine total of zero.
        StoreQuery::Open(*Query,
                         QStringLiteral("select count(*), ") + Money::SumUnitsSql(QStringLiteral("ItemValue"), 2)
                             + QStringLiteral(" from ProcItemsHistory where ProcHID = :ProcHID and IsCalculated = 1"),
                         {{QStringLiteral("ProcHID"), ProcHID}});
        const int count = Query->field(0).asInteger();
        const qint64 units = Query->field(1).isNull() ? 0 : Query->field(1).asInt64();
        Query->close();
        return count == 0 ? -1 : units;
    });
}

// Moves an awaiting execution to approved and posts its entries in one transaction. The items
// posted are those recorded by Execute, so later changes to the definition have no effect. Title
// and Details replace the stored ones and are checked anew. Unlike Execute, it leaves FailedStep
// unchanged.
bool TProcedure::ApproveProcHistory(int ProcHID, const QString& Title, const QString& Details, int GroupID)
{
    FailedInDatabase = false;
    try {
        if (!accountsSeen(HistoryAccountsSql, ProcHID))
            return fail(LastError);
    } catch (const std::exception& e) {
        FailedInDatabase = true;
        return fail(ExceptionText(e));
    }
    TProcHistoryItems items;
    if (!GetHistoryItems(ProcHID, items)) {
        FailedInDatabase = true;
        return fail(LastError);
    }
    const QString refusal = executionRefusal(StateApproved, Title, Details, items);
    if (!refusal.isEmpty())
        return fail(refusal);
    try {
        Query->close();
        Query->clearParams();
        // The condition StateID = 2 makes approval happen once: a second attempt updates no row
        // and stops before posting. The literals 1 and 2 must stay in step with the approved and
        // awaiting state constants.
        Query->setSql(QStringLiteral(
            "update ProcHistory set StateID = 1, ApprovedBy = :ApprovedBy, Title = :Title, Details = :Details "
            "where ProcHID = :ProcHID and StateID = 2"));
        Query->setParam(QStringLiteral("ApprovedBy"), approverLogin());
        Query->setParam(QStringLiteral("Title"), Title);
        Query->setParam(QStringLiteral("Details"), Details);
        Query->setParam(QStringLiteral("ProcHID"), ProcHID);
        Query->execSql();
        // Also the point where an unknown ProcHID is refused, since reading its items merely gives
        // an empty list.
        if (Query->rowsAffected() != 1)
            return fail(QStringLiteral("اﻹجراء غير موجود أو لا ينتظر اﻹعتماد"));
        Query->close();
        // Posting comes after the state change, so that only the call that claimed the row posts.
        // If it fails, fail() undoes the state change and the execution is awaiting approval
        // again.
        if (!postEntries(ProcHID, Title, Details, GroupID, items, false))
            return fail(LastError);
        Transaction->commit();
        return true;
    } catch (const std::exception& e) {
        FailedInDatabase = true;
        return fail(ExceptionText(e));
    }
}

bool TProcedure::DeleteProcHistory(int ProcHID)
{
    TProcHistoryInfo info;
    // Supplies the EntryID and at the same time refuses an execution that is missing or that names
    // an account hidden from the user.
    if (!GetHistory(ProcHID, info))
        return fail(LastError);
    try {
        // An execution without a combined entry has EntryID -1 and skips this step. If the entry
        // cannot be deleted, the execution is kept as well.
        if (info.EntryID > 0 && !dmData->DeleteEntry(info.EntryID))
            return fail(dmData->LastError);
        // The item rows refer to the execution by ProcHID, so they are removed before it.
        Query->close();
        Query->clearParams();
        Query->setSql(QStringLiteral("delete from ProcItemsHistory where ProcHID = :ProcHID"));
        Query->setParam(QStringLiteral("ProcHID"), ProcHID);
        Query->execSql();
        Query->close();
        Query->setSql(QStringLiteral("delete from ProcHistory where ProcHID = :ProcHID"));
        Query->setParam(QStringLiteral("ProcHID"), ProcHID);
        Query->execSql();
        // If another user has removed the execution meanwhile, the deletions made above are rolled
        // back too.
        if (Query->rowsAffected() != 1)
            return fail(QStringLiteral("اﻹجراء غير موجود، ربما حذفه مستخدم آخر"));
        Query->close();
        Transaction->commit();
        return true;
    } catch (const std::exception& e) {
        return fail(DeleteFailureText(e));
    }
}

// Replaces the old "no client" value -1 with null, the form Execute writes through idOrNull.
// Finding no such row is a success, so it can be repeated. It does not commit on success: that is
// left to the caller, whereas a failure rolls back the transaction.
bool TProcedure::ClearUnknownClients()
{
    try {
        Query->close();
        Query->clearParams();
        Query->setSql(QStringLiteral("update ProcHistory set ClientID = null where ClientID = -1"));
        Query->execSql();
        Query->close();
        return true;
    } catch (const std::exception& e) {
        return fail(ExceptionText(e));
    }
}
