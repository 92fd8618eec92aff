/*
 * Keeps cheques, the banks they are drawn on or paid into, and the cheque books that number them
 * in the Firebird database, refusing what the logged-in user may not see. The methods share one
 * Query object, Connection and Transaction, and report a refusal or database error as a false or
 * -1 result with the reason in LastError. Visibility is decided by SQL conditions built from small
 * text-returning methods, which are put into reads and writes alike. A bank or book write first
 * asks those conditions in order to explain a refusal, then repeats them inside the statement, and
 * finally checks that one row changed. InsertCheque can commit on request and DeleteCheque ends
 * the transaction itself; bank and book writes leave the commit to their caller.
 */
#include "TCheque.h"
#include "AccountHolders.h"

#include "AutoEntry.h"
#include "ErrorText.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "Money.h"
#include "PostingOptions.h"
#include "StoreQuery.h"
#include "TAccount.h"
#include "TdmData.h"

#include <QRegularExpression>

#include <cmath>
#include <exception>
#include <functional>
#include <limits>
#include <memory>

namespace {

// User-facing refusals, in order: postings are closed on this date, a negative value is not
// allowed, the cheque value must be above zero, no such bank, no such cheque book, both debit and
// credit accounts are needed, and the account, then the bank, does not exist or is not available
// to the user.
const QString ClosedText = QStringLiteral("المعاملات مغلقة في هذا التاريخ");
const QString NegativeText = QStringLiteral("لايمكن إدخال قيمة سالبة");
const QString ZeroText = QStringLiteral("لابد أن تكون قيمة الشيك أكبر من صفر");
const QString NoBankText = QStringLiteral("رقم البنك غير موجود");
const QString NoBookText = QStringLiteral("دفتر الشيكات غير موجود");
const QString NoAccountText = QStringLiteral("لابد من تحديد الحسابين المدين والدائن للشيك");
const QString HiddenAccountText = QStringLiteral("الحساب غير موجود أو غير متاح لك");
const QString UnavailableBankText = QStringLiteral("البنك غير موجود أو غير متاح لك");

// Leading and trailing blanks and control characters.
QString trimmed(const QString& Text)
{
    // Both loops close in on the text from its ends. For a tab, a blank, "12" and a blank, size 5,
    // start stops at 2 and end at 4, which leaves "12". A text of blanks only brings start up to
    // end and yields an empty string.
    qsizetype start = 0;
    qsizetype end = Text.size();
    auto blank = [](QChar c) { return c.isSpace() || c.unicode() < 0x20 || c.category() == QChar::Other_Control; };
    while (start < end && blank(Text.at(start)))
        ++start;
    while (end > start && blank(Text.at(end - 1)))
        --end;
    return Text.mid(start, end - start);
}

// -1 stands for "no group" in the program and NULL in the database. The NULL carries the int type;
// any other number, 0 included, is bound as it is.
QVariant nullableID(int ID)
{
    return ID == -1 ? QVariant(QMetaType::fromType<int>()) : QVariant(ID);
}

// The reading side of nullableID: a NULL account or group comes back as -1, so it cannot be
// mistaken for a stored 0.
int idOrMinusOne(const FbField& Field)
{
    return Field.isNull() ? -1 : Field.asInteger();
}

// Used on paths that already have an error to report, so a missing transaction is simply passed
// over.
void rollback(FbTransaction* Transaction)
{
    if (Transaction != nullptr)
        Transaction->rollbackQuietly();
}

} // namespace

// These numbers are stored in Cheques.Direction and are written out as literals in the queries
// below, such as "Direction in (1, 3)" for both outgoing kinds. Changing one here means changing
// those queries and the stored rows too.
int ChequeDirectionValue(TChequeDirection Direction)
{
    switch (Direction) {
    case TChequeDirection::cdOutgoing:
        return 1;
    case TChequeDirection::cdIncoming:
        return 2;
    case TChequeDirection::cdLocalOutgoing:
        return 3;
    }
    // Reached only by a value outside the enumeration, for instance one made by a cast; it is
    // stored as outgoing.
    return 1;
}

// Direction is written only for a known code. With any other number the caller's variable keeps
// what it held, and just the false result tells of it.
bool ChequeDirectionFromValue(int Value, TChequeDirection& Direction)
{
    switch (Value) {
    case 1:
        Direction = TChequeDirection::cdOutgoing;
        return true;
    case 2:
        Direction = TChequeDirection::cdIncoming;
        return true;
    case 3:
        Direction = TChequeDirection::cdLocalOutgoing;
        return true;
    default:
        return false;
    }
}

// An empty result means the text fits; otherwise it is the refusal, naming the field, the length
// and the limit. Callers hand it to passes or test it themselves.
QString TCheque::TooLongText(const QString& Caption, const QString& Text, int Limit)
{
    // Counts code points, not UTF-16 units, so a character outside the basic plane, which takes
    // two QChars, counts once. With a limit of 50, a text of 50 passes and one of 51 is refused.
    const int chars = int(Text.toUcs4().size());
    if (chars <= Limit)
        return QString();
    return QStringLiteral("نص «%1» أطول من المسموح به: %2 حرفاً، والحد الأقصى %3 حرفاً")
        .arg(Caption)
        .arg(chars)
        .arg(Limit);
}

// Tells the user that another user changed the cheque's state or deleted it, and that the cheques
// should be displayed again. It is the answer when an update or delete that expects one row finds
// none.
QString TCheque::ChangedText()
{
    return QStringLiteral("تغيّرت حالة الشيك أو حُذف من قبل مستخدم آخر، أعد عرض الشيكات");
}

// Turns a refusal text into a condition, so checks can be chained with || and stop at the first
// one that fails. An empty text leaves LastError as it was.
bool TCheque::passes(const QString& Refusal)
{
    if (Refusal.isEmpty())
        return true;
    LastError = Refusal;
    return false;
}

void TCheque::showError(const QString& Text)
{
    // Both the data module and its message callback are optional; without either, the text stays
    // available in LastError only.
    if (dmData != nullptr && dmData->onShowMessage)
        dmData->onShowMessage(Text);
}

// Runs one statement on the shared Query and neither commits nor rolls back. Query is left as it
// stands after the run, because callers read rowsAffected from it next; no other statement may
// come in between.
bool TCheque::execute(const QString& Sql, const QList<QPair<QString, QVariant>>& Params,
                      const QString& LockedSentence)
{
    try {
        StoreQuery::Prepare(*Query, Sql, Params);
        Query->execSql();
        return true;
    } catch (const std::exception& e) {
        // Callers that pass a LockedSentence, as the deletes do, get a failure text built around
        // it; the others get the plain text of the exception.
        LastError = LockedSentence.isEmpty() ? ExceptionText(e) : ChangeFailureText(e, LockedSentence);
        return false;
    }
}

// For statements that must hit exactly one row. Running without an error is not enough: zero rows
// means the row is gone, and GoneText says so.
bool TCheque::executeOne(const QString& Sql, const QList<QPair<QString, QVariant>>& Params,
                         const QString& GoneText, const QString& LockedSentence)
{
    if (!execute(Sql, Params, LockedSentence))
        return false;
    if (Query->rowsAffected() != 1) {
        LastError = GoneText;
        return false;
    }
    return true;
}

// EachRow runs once per row and reads the current one from Query, so it must not start another
// statement on Query. Finding no row is still a success, which is why callers that need one keep a
// "found" flag of their own.
bool TCheque::select(const QString& Sql, const QList<QPair<QString, QVariant>>& Params,
                     const std::function<void()>& EachRow)
{
    return StoreQuery::Guarded(*Query, LastError, false, [&] {
        StoreQuery::ForEachRow(*Query, Sql, Params, EachRow);
        return true;
    });
}

// ------------------------------------------------------------------ cheques

int TCheque::InsertCheque(int GroupID, int BankID, int ChequeNum, const QString& AccountNo,
                          const QString& Title, double ChequeValue, const QDateTime& ChequeDate,
                          const QDateTime& EntryDate, int CreditAccID, int DebitAccID,
                          TChequeDirection Direction, const QString& Details, const QString& BankName,
                          int& EntryID, bool Commit)
{
    // The checks down to the text lengths come before the first write, so their refusals return
    // without ending the caller's transaction. From the drawing of the cheque number onwards a
    // failure rolls the whole transaction back, including anything the caller did in it earlier.
    const QDateTime& openDate = CurrentPostingOptions().OpenDate;
    // An open date that is not set puts no lower limit on entries. An entry dated exactly on the
    // open date passes, as only earlier ones are refused.
    if (!EntryDate.isValid() || (openDate.isValid() && EntryDate < openDate)) {
        LastError = ClosedText;
        return -1;
    }
    // NaN and the infinities skip this message, as they are not "negative values" to the user, and
    // are left to LineAmountRefusal below.
    if (std::isfinite(ChequeValue) && ChequeValue < 0) {
        LastError = NegativeText;
        return -1;
    }
    if (ChequeValue == 0) {
        LastError = ZeroText;
        return -1;
    }
    const QString amountRefusal = TdmData::LineAmountRefusal(ChequeValue);
    if (!amountRefusal.isEmpty()) {
        LastError = amountRefusal;
        return -1;
    }
    // Local cheques take their own path three times below: they need no debit account, they get no
    // accounting entry, and they are committed here instead of by the posting.
    const bool local = Direction == TChequeDirection::cdLocalOutgoing;
    if (CreditAccID <= 0 || (!local && DebitAccID <= 0) || !ChequeDate.isValid()) {
        // When both the date and an account are wrong, the date is the one reported.
        LastError = !ChequeDate.isValid() ? QStringLiteral("تاريخ الشيك غير صالح") : NoAccountText;
        return -1;
    }
    // A local cheque posts nothing, so no posting checks its account: it
    // must be one that exists and that the user may see, or the cheque
    // would name an account that is gone or private to others.
    if (local) {
        TAccount accounts(Connection, Transaction);
        // A local cheque carries a credit account only, so a debit account given with it is
        // refused as well.
        if (DebitAccID > 0 || !accounts.IsVisibleToUser(CreditAccID, CurrentPostingOptions().UserID)) {
            LastError = accounts.LastError.isEmpty() ? HiddenAccountText : accounts.LastError;
            return -1;
        }
    }
    // Lengths are measured before the insert so that the refusal can name the field and its limit.
    // The first text that is too long is the one reported.
    for (const QString& refusal :
         {TooLongText(QStringLiteral("رقم الحساب"), AccountNo, ChequeColumns::AccountNo),
          TooLongText(QStringLiteral("اسم البنك"), BankName, ChequeColumns::BankName),
          TooLongText(QStringLiteral("الاسم"), Title, ChequeColumns::Title),
          TooLongText(QStringLiteral("التفاصيل"), Details, ChequeColumns::Details)}) {
        if (!refusal.isEmpty()) {
            LastError = refusal;
            return -1;
        }
    }

    // 0 means "no entry". It stays that for a local cheque, and failures further down set it back,
    // so the caller never keeps the number of an entry that was rolled back.
    EntryID = 0;
    const int chequeID = GetNewID(QStringLiteral("Cheques_ChequeID_Gen"));
    if (chequeID == -1) {
        rollback(Transaction);
        return -1;
    }
    try {
        FbQuery insert(Connection, Transaction);
        // A new cheque starts in state 1, the state GetPendingUnits adds up as pending. UserName
        // is the database login, taken by the server, while UserID is the program's own user from
        // the posting options.
        insert.setSql(QStringLiteral(
            "insert into Cheques (ChequeID, BankID, ChequeNum, AccountNo, Title, DebitAccID, CreditAccID, "
            "ChequeValue, ChequeDate, EntryDate, Direction, StateID, Details, UserName, BankName, UserID, "
            "GroupID, UpdatedTime) values (:ChequeID, :BankID, :ChequeNum, :AccountNo, :Title, :DebitAccID, "
            ":CreditAccID, :ChequeValue, :ChequeDate, :EntryDate, :Direction, 1, :Details, current_user, "
            ":BankName, :UserID, :GroupID, current_timestamp)"));
        insert.setParam(QStringLiteral("ChequeID"), chequeID);
        insert.setParam(QStringLiteral("BankID"), BankID);
        insert.setParam(QStringLiteral("ChequeNum"), ChequeNum);
        insert.setParam(QStringLiteral("AccountNo"), AccountNo);
        insert.setParam(QStringLiteral("Title"), Title);
        insert.setParam(QStringLiteral("DebitAccID"), AccountHolders::AccountOrNull(DebitAccID));
        insert.setParam(QStringLiteral("CreditAccID"), AccountHolders::AccountOrNull(CreditAccID));
        insert.setParam(QStringLiteral("ChequeValue"), ChequeValue);
        insert.setParam(QStringLiteral("ChequeDate"), ChequeDate);
        insert.setParam(QStringLiteral("EntryDate"), EntryDate);
        insert.setParam(QStringLiteral("Direction"), ChequeDirectionValue(Direction));
        insert.setParam(QStringLiteral("Details"), Details);
        insert.setParam(QStringLiteral("BankName"), BankName);
        insert.setParam(QStringLiteral("UserID"), CurrentPostingOptions().UserID);
        insert.setParam(QStringLiteral("GroupID"), nullableID(GroupID));
        insert.execSql();
    } catch (const std::exception& e) {
        LastError = ExceptionText(e);
        rollback(Transaction);
        return -1;
    }

    if (!local) {
        // The entry number is drawn before the entry exists, because the ChequeTrans row written
        // next has to store it and the posting afterwards has to use the same one.
        EntryID = dmData->GetNewEntryID();
        if (EntryID == -1) {
            LastError = dmData->LastError;
            // The -1 of a failed draw must not reach the caller as an entry number.
            EntryID = 0;
            rollback(Transaction);
            return -1;
        }
    }
    if (!InsertChequeTrans(chequeID, ChequeOperation::Insertion, EntryDate, QString(), EntryID)) {
        rollback(Transaction);
        EntryID = 0;
        return -1;
    }
    if (local) {
        // Without Commit the rows stay in the open transaction, and the caller has to end it.
        if (Commit) {
            try {
                Transaction->commit();
            } catch (const std::exception& e) {
                LastError = ExceptionText(e);
                rollback(Transaction);
                return -1;
            }
        }
        return chequeID;
    }

    // Posts the cheque's value from the credit account to the debit account under the number drawn
    // above. Commit is handed on, so this method has no commit of its own on this path. Designated
    // initialisers must follow the member order of the struct, or the call does not compile.
    const bool posted = AutoEntry::PostTransfer({.EntryID = EntryID,
                                                 .GroupID = GroupID,
                                                 .DebitAccID = DebitAccID,
                                                 .CreditAccID = CreditAccID,
                                                 .Amount = ChequeValue,
                                                 .LineText = Details,
                                                 .Title = QStringLiteral("شيك: ") + Details,
                                                 .LineDate = EntryDate},
                                                Commit);
    if (!posted) {
        LastError = dmData->LastError;
        rollback(Transaction);
        EntryID = 0;
        return -1;
    }
    return chequeID;
}

// Adds one line to the cheque's history. It uses a query of its own, so the shared Query is not
// disturbed, and it does not roll back on failure; InsertCheque does that itself. Here StateID
// holds the kind of operation passed in, and an EntryID of 0 marks a step without an accounting
// entry.
bool TCheque::InsertChequeTrans(int ChequeID, int Kind, const QDateTime& TransTime, const QString& Details,
                                int EntryID)
{
    if (!passes(TooLongText(QStringLiteral("تفاصيل الإجراء"), Details, ChequeColumns::TransDetails)))
        return false;
    try {
        FbQuery insert(Connection, Transaction);
        insert.setSql(QStringLiteral(
            "insert into ChequeTrans (ChequeID, TransTime, StateID, Details, UserName, EntryID) "
            "values (:ChequeID, :TransTime, :StateID, :Details, current_user, :EntryID)"));
        insert.setParam(QStringLiteral("ChequeID"), ChequeID);
        insert.setParam(QStringLiteral("TransTime"), TransTime);
        insert.setParam(QStringLiteral("StateID"), Kind);
        insert.setParam(QStringLiteral("Details"), Details);
        insert.setParam(QStringLiteral("EntryID"), EntryID);
        insert.execSql();
        return true;
    } catch (const std::exception& e) {
        LastError = ExceptionText(e);
        return false;
    }
}

// Sets the state whatever it was before; ChangeState is the one that checks the old state. An
// empty Details keeps the stored text. True means that the statement ran, even if no cheque has
// this number.
bool TCheque::SetState(int ChequeID, int StateID, const QString& Details)
{
    if (Details.isEmpty())
        return execute(QStringLiteral("update Cheques set StateID = :StateID where ChequeID = :ChequeID"),
                       {{QStringLiteral("StateID"), StateID}, {QStringLiteral("ChequeID"), ChequeID}});
    if (!passes(TooLongText(QStringLiteral("التفاصيل"), Details, ChequeColumns::Details)))
        return false;
    return execute(
        QStringLiteral("update Cheques set StateID = :StateID, Details = :Details where ChequeID = :ChequeID"),
        {{QStringLiteral("StateID"), StateID}, {QStringLiteral("Details"), Details}, {QStringLiteral("ChequeID"), ChequeID}});
}

// Moves a cheque on only from the state the caller believes it is in. If the caller saw state 1
// and wants 2, but another user has already set 3, the where clause matches nothing, no row
// changes and ChangedText is the answer. That keeps two users from both carrying out a step on the
// same cheque.
bool TCheque::ChangeState(int ChequeID, int ExpectedState, int StateID, const QString& Details)
{
    if (!passes(TooLongText(QStringLiteral("التفاصيل"), Details, ChequeColumns::Details)))
        return false;
    QString sql = QStringLiteral("update Cheques set StateID = :StateID");
    // The column is named only when there is a text, so an empty one leaves the stored details
    // alone. The parameter below follows the same condition.
    if (!Details.isEmpty())
        sql += QStringLiteral(", Details = :Details");
    sql += QStringLiteral(" where ChequeID = :ChequeID and StateID = :Expected");
    QList<QPair<QString, QVariant>> params{{QStringLiteral("StateID"), StateID},
                                           {QStringLiteral("ChequeID"), ChequeID},
                                           {QStringLiteral("Expected"), ExpectedState}};
    if (!Details.isEmpty())
        params.append({QStringLiteral("Details"), Details});
    if (!execute(sql, params))
        return false;
    try {
        // The count has to be read straight after the update, while Query still holds that
        // statement. Reading it can throw as well, hence the second try.
        if (Query->rowsAffected() != 1) {
            LastError = ChangedText();
            return false;
        }
    } catch (const std::exception& e) {
        LastError = ExceptionText(e);
        return false;
    }
    return true;
}

// Like the three setters after it, this changes one column of the cheque row and leaves commit or
// rollback to the caller.
bool TCheque::SetChequeDate(int ChequeID, const QDateTime& ChequeDate)
{
    return execute(QStringLiteral("update Cheques set ChequeDate = :ChequeDate where ChequeID = :ChequeID"),
                   {{QStringLiteral("ChequeDate"), ChequeDate}, {QStringLiteral("ChequeID"), ChequeID}});
}

// Unlike SetState and ChangeState, an empty text is written here, so this is the way to clear the
// details.
bool TCheque::SetDetails(int ChequeID, const QString& Details)
{
    if (!passes(TooLongText(QStringLiteral("التفاصيل"), Details, ChequeColumns::Details)))
        return false;
    return execute(QStringLiteral("update Cheques set Details = :Details where ChequeID = :ChequeID"),
                   {{QStringLiteral("Details"), Details}, {QStringLiteral("ChequeID"), ChequeID}});
}

// Changes the account named on the cheque row alone; an entry already posted for the cheque is not
// moved by this statement.
bool TCheque::SetDebitAccount(int ChequeID, int AccountID)
{
    return execute(QStringLiteral("update Cheques set DebitAccID = :AccountID where ChequeID = :ChequeID"),
                   {{QStringLiteral("AccountID"), AccountID}, {QStringLiteral("ChequeID"), ChequeID}});
}

bool TCheque::SetCreditAccount(int ChequeID, int AccountID)
{
    return execute(QStringLiteral("update Cheques set CreditAccID = :AccountID where ChequeID = :ChequeID"),
                   {{QStringLiteral("AccountID"), AccountID}, {QStringLiteral("ChequeID"), ChequeID}});
}

bool TCheque::GetCheque(int ChequeID, TChequeInfo& Info)
{
    return StoreQuery::Guarded(*Query, LastError, false, [&] {
        StoreQuery::Open(*Query,
                         QStringLiteral(
                             "select ChequeID, BankID, BankName, Title, CreditAccID, DebitAccID, Direction, "
                             "StateID, ChequeNum, AccountNo, Details, ChequeValue, EntryDate, ChequeDate, "
                             "UpdatedTime, UserID, GroupID from Cheques where ChequeID = :ChequeID"),
                         {{QStringLiteral("ChequeID"), ChequeID}});
        // Returns before Info is touched, so a missing cheque leaves the caller's structure as it
        // was.
        if (Query->isEmpty()) {
            Query->close();
            return false;
        }
        Info.ChequeID = Query->field(QStringLiteral("ChequeID")).asInteger();
        Info.BankID = Query->field(QStringLiteral("BankID")).asInteger();
        Info.BankName = Query->field(QStringLiteral("BankName")).asString();
        Info.Title = Query->field(QStringLiteral("Title")).asString();
        // A local cheque has no debit account, and an account column that is NULL is handed out as
        // -1. Code that uses these numbers has to test for values above zero.
        Info.CreditAccID = idOrMinusOne(Query->field(QStringLiteral("CreditAccID")));
        Info.DebitAccID = idOrMinusOne(Query->field(QStringLiteral("DebitAccID")));
        ChequeDirectionFromValue(Query->field(QStringLiteral("Direction")).asInteger(), Info.Direction);
        Info.StateID = Query->field(QStringLiteral("StateID")).asInteger();
        Info.ChequeNum = Query->field(QStringLiteral("ChequeNum")).asInteger();
        Info.AccountNo = Query->field(QStringLiteral("AccountNo")).asString();
        Info.Details = Query->field(QStringLiteral("Details")).asString();
        Info.ChequeValue = Query->field(QStringLiteral("ChequeValue")).asDouble();
        Info.EntryDate = Query->field(QStringLiteral("EntryDate")).asDateTime();
        Info.ChequeDate = Query->field(QStringLiteral("ChequeDate")).asDateTime();
        Info.UpdatedTime = Query->field(QStringLiteral("UpdatedTime")).asDateTime();
        Info.UserID = Query->field(QStringLiteral("UserID")).asInteger();
        Info.GroupID = idOrMinusOne(Query->field(QStringLiteral("GroupID")));
        Query->close();
        return true;
    });
}

// False covers both "no voucher" and a failed read, and in either case VoucherID is not written.
// The query has to run before found is tested, so the order of the two operands matters.
bool TCheque::GetChequeVoucher(int ChequeID, int& VoucherID)
{
    bool found = false;
    return select(QStringLiteral("select first 1 VoucherID from Vouchers where ChequeID = :ChequeID"),
                  {{QStringLiteral("ChequeID"), ChequeID}},
                  [&] {
                      VoucherID = Query->field(0).asInteger();
                      found = true;
                  })
           && found;
}

// Looks for a cheque with the same number and account number among those in states 1 to 3; cheques
// in other states do not count as duplicates. A database error leaves as an exception, since the
// bool has no value for it.
bool TCheque::ChequeExists(TChequeDirection Direction, int BankID, const QString& BankName,
                           const QString& AccountNo, int ChequeNum)
{
    Query->close();
    Query->clearParams();
    QString sql = QStringLiteral(
        "select first 1 ChequeID from Cheques where StateID in (1, 2, 3) and ChequeNum = :ChequeNum "
        "and trim(AccountNo) = :AccountNo and ");
    // An incoming cheque is told apart by the written name of its bank; for both outgoing kinds
    // the BankID identifies it. The same test decides below which parameter is bound, and the two
    // must stay alike.
    if (Direction == TChequeDirection::cdIncoming)
        sql += QStringLiteral("trim(BankName) = :BankName");
    else
        sql += QStringLiteral("BankID = :BankID");
    Query->setSql(sql);
    Query->setParam(QStringLiteral("ChequeNum"), ChequeNum);
    // The column is trimmed in the SQL and the argument here, so blanks around either one do not
    // hide a match.
    Query->setParam(QStringLiteral("AccountNo"), trimmed(AccountNo));
    if (Direction == TChequeDirection::cdIncoming)
        Query->setParam(QStringLiteral("BankName"), trimmed(BankName));
    else
        Query->setParam(QStringLiteral("BankID"), BankID);
    Query->open();
    const bool found = !Query->isEmpty();
    Query->close();
    return found;
}

// Removes the cheque with everything that hangs on it and ends the transaction itself, by commit
// or rollback. Work the caller left pending in the same transaction shares that fate.
bool TCheque::DeleteCheque(int ChequeID)
{
    // Asked here too, whoever calls: a cheque the user may not see is not
    // his to delete.
    if (!ChequeVisible(ChequeID))
        return false;
    // Must be read before the steps are deleted, because only the ChequeTrans rows hold the entry
    // numbers. This overload leaves out 0, so for a cheque that was never posted the loop below
    // has nothing to do.
    const QStringList ids = GetChequeEntryIDs(ChequeID);
    bool ok = true;
    // Each entry goes with its document links, or those documents could
    // never be deleted.
    for (const QString& id : ids) {
        if (!dmData->DeleteEntry(id.toInt()) || !dmData->UnlinkEntryDocuments(id.toInt())) {
            LastError = dmData->LastError;
            ok = false;
            break;
        }
    }
    // Rows that name the cheque go first and the cheque row last. The chain stops at the first
    // failure, which keeps that step's message in LastError for the user.
    ok = ok
         && execute(QStringLiteral("delete from ChequeDocuments where ChequeID = :ChequeID"),
                    {{QStringLiteral("ChequeID"), ChequeID}}, DeleteLockedText())
         && DeleteChequeTrans(ChequeID) && DeleteChequeRow(ChequeID);
    try {
        if (ok)
            Transaction->commit();
        else
            rollback(Transaction);
    } catch (const std::exception& e) {
        // A commit can still fail after each statement succeeded; the transaction is then rolled
        // back, so no half-deleted cheque remains.
        LastError = DeleteFailureText(e);
        rollback(Transaction);
        return false;
    }
    return ok;
}

// Having no steps to delete is a success. On failure a heading line is put before the reason that
// execute left in LastError, so the user sees which part of the deletion failed.
bool TCheque::DeleteChequeTrans(int ChequeID)
{
    if (execute(QStringLiteral("delete from ChequeTrans where ChequeID = :ChequeID"),
                {{QStringLiteral("ChequeID"), ChequeID}}, DeleteLockedText()))
        return true;
    LastError = QStringLiteral("حدث خطأ أثناء حذف إجراء الشيك\n") + LastError;
    return false;
}

bool TCheque::DeleteChequeRow(int ChequeID)
{
    if (!execute(QStringLiteral("delete from Cheques where ChequeID = :ChequeID"),
                 {{QStringLiteral("ChequeID"), ChequeID}}, DeleteLockedText())) {
        LastError = QStringLiteral("خطأ أثناء حذف الشيك\n") + LastError;
        return false;
    }
    // A second user may have deleted it meanwhile.
    try {
        // Read before anything else uses Query. Zero rows makes DeleteCheque roll back the entries
        // and steps it has already removed.
        if (Query->rowsAffected() != 1) {
            LastError = QStringLiteral("خطأ أثناء حذف الشيك\n") + ChangedText();
            return false;
        }
    } catch (const std::exception& e) {
        LastError = QStringLiteral("خطأ أثناء حذف الشيك\n") + ExceptionText(e);
        return false;
    }
    return true;
}

// This overload gives just the real entry numbers, oldest step first, and lets database errors
// through as exceptions. The one below reports them as false and keeps one item per step: steps
// with entries 12, NULL and 15 give "12", "15" here and "12", "0", "15" there.
QStringList TCheque::GetChequeEntryIDs(int ChequeID)
{
    Query->close();
    Query->clearParams();
    Query->setSql(QStringLiteral(
        "select EntryID from ChequeTrans where ChequeID = :ChequeID and EntryID > 0 order by TransID"));
    Query->setParam(QStringLiteral("ChequeID"), ChequeID);
    Query->open();
    QStringList list;
    for (Query->first(); !Query->eof(); Query->next())
        list.append(QString::number(Query->field(0).asInteger()));
    Query->close();
    return list;
}

bool TCheque::GetChequeEntryIDs(int ChequeID, QStringList& List)
{
    List.clear();
    return select(QStringLiteral("select EntryID from ChequeTrans where ChequeID = :ChequeID order by TransID"),
                  {{QStringLiteral("ChequeID"), ChequeID}}, [&] {
                      const FbField f = Query->field(0);
                      // NULL becomes "0" instead of being skipped, so that a position in the list
                      // still matches the step it came from.
                      List.append(QString::number(f.isNull() ? 0 : f.asInteger()));
                  });
}

// The entry made when the cheque was recorded: its number, 0 if there is none, -1 if the read
// failed.
int TCheque::GetInsertionEntryID(int ChequeID)
{
    int id = 0;
    if (!select(QStringLiteral("select first 1 EntryID from ChequeTrans where ChequeID = :ChequeID and StateID = 1 "
                               "order by TransID"),
                {{QStringLiteral("ChequeID"), ChequeID}}, [&] {
                    if (!Query->field(0).isNull())
                        id = Query->field(0).asInteger();
                }))
        return -1;
    // A negative stored number is turned into 0, so that -1 can only mean a failed read.
    return id < 0 ? 0 : id;
}

// Up to 20 distinct values of one column, most recently used first. Grouping removes repeats and
// max(ChequeID) orders them: title A on cheques 5 and 9 and title B on cheque 7 give A, then B. A
// cheque without a group is left out, since NULL is in no list of groups.
bool TCheque::recentValues(const QString& Column, const QString& Condition, int UserID, int Direction,
                           QStringList& List)
{
    List.clear();
    QList<QPair<QString, QVariant>> params{{QStringLiteral("UserID"), UserID}};
    // Only GetRecentTitles passes a condition with this placeholder; the other two have their
    // direction written in, so the argument is ignored for them.
    if (Condition.contains(QLatin1String(":Direction")))
        params.append({QStringLiteral("Direction"), Direction});
    // Column and Condition are the program's own texts.
    return select(QStringLiteral("select first 20 %1 from Cheques where StateID in (1, 2) and %2 "
                                 "and GroupID in (select GroupID from UserGroups where UserID = :UserID) "
                                 "group by %1 order by max(ChequeID) desc")
                      .arg(Column, Condition),
                  params, [&] { List.append(Query->field(0).asString()); });
}

// Account numbers are suggested from incoming cheques only (Direction 2); the 0 passed as
// direction is not used.
bool TCheque::GetRecentAccountNos(int UserID, QStringList& List)
{
    return recentValues(QStringLiteral("AccountNo"), QStringLiteral("Direction = 2"), UserID, 0, List);
}

bool TCheque::GetRecentBankNames(int UserID, QStringList& List)
{
    return recentValues(QStringLiteral("BankName"), QStringLiteral("Direction = 2"), UserID, 0, List);
}

bool TCheque::GetRecentTitles(int UserID, int Direction, QStringList& List)
{
    return recentValues(QStringLiteral("Title"), QStringLiteral("Direction = :Direction"), UserID, Direction, List);
}

// -------------------------------------------------------------------- banks

void TCheque::readBank(TBankInfo& Bank)
{
    // Query must stand on a row that holds the columns of Banks, as every caller gets by selecting
    // * or b.*.
    Bank.BankID = Query->field(QStringLiteral("BankID")).asInteger();
    Bank.AccountID = Query->field(QStringLiteral("AccountID")).asInteger();
    Bank.BankName = Query->field(QStringLiteral("BankName")).asString();
    Bank.OrigAccountID = Query->field(QStringLiteral("OrigAccountID")).asInteger();
    Bank.ReceivedAccountID = Query->field(QStringLiteral("ReceivedAccountID")).asInteger();
    Bank.LocalAccountID = Query->field(QStringLiteral("LocalAccountID")).asInteger();
    Bank.AccountNo = Query->field(QStringLiteral("AccountNo")).asString();
    Bank.GroupID = idOrMinusOne(Query->field(QStringLiteral("GroupID")));
    const FbField books = Query->field(QStringLiteral("BookManagement"));
    // NULL and any number other than 1 both read as "off"; bankParams writes 1 or 0.
    Bank.BookManagement = !books.isNull() && books.asInteger() == 1;
}

// Keeps the two kinds of false apart: a failed read leaves its own error in LastError, and only a
// read that ran but found nothing says that there is no such bank.
bool TCheque::readOneBank(const QString& Sql, const QList<QPair<QString, QVariant>>& Params, TBankInfo& Bank)
{
    bool found = false;
    if (!select(Sql, Params, [&] {
            readBank(Bank);
            found = true;
        }))
        return false;
    if (!found)
        LastError = NoBankText;
    return found;
}

// Reads the stored row without asking who the user is. InsertBook uses it just to learn that the
// bank exists and asks bookBankVisible right after.
bool TCheque::readBankRow(int BankID, TBankInfo& Bank)
{
    return readOneBank(QStringLiteral("select * from Banks where BankID = :BankID"),
                       {{QStringLiteral("BankID"), BankID}}, Bank);
}

namespace {

// Params with the logged-in user (:UserID) and whether he sees records
// whose account is gone (:SeesGone), as UsableOrGoneBankSql names them.
QList<QPair<QString, QVariant>> viewerParams(QList<QPair<QString, QVariant>> Params, int SeesGone)
{
    Params.append({QStringLiteral("UserID"), CurrentPostingOptions().UserID});
    Params.append({QStringLiteral("SeesGone"), SeesGone});
    return Params;
}

} // namespace

// The row is asked for together with the conditions, and the reason is looked up only when nothing
// came back.
bool TCheque::GetBank(int BankID, TBankInfo& Bank)
{
    int seesGone = 0;
    if (!readSeesGone(seesGone))
        return false;
    // Read only as GetBanks lists it: of no group or one of the user's, and
    // every account it names one he may see (a gone one: the administrator).
    bool found = false;
    if (!select(QStringLiteral("select b.* from Banks b where b.BankID = :BankID and ") + UsableOrGoneBankSql(),
                viewerParams({{QStringLiteral("BankID"), BankID}}, seesGone), [&] {
                    readBank(Bank);
                    found = true;
                }))
        return false;
    // The search for a reason borrows the check made before writing. With no such bank, that check
    // finds nothing to forbid and returns true, which is the "no such bank" case; otherwise it has
    // left a text worded for saving, which BankReadText rewords.
    if (found)
        return true;
    // Why not: another group's, then an account he may not see, else none;
    // said as a read's refusal.
    if (bankWritable(BankID, nullptr, seesGone))
        LastError = NoBankText;
    else
        LastError = BankReadText(LastError);
    return false;
}

bool TCheque::GetChequeBank(int ChequeID, TBankInfo& Bank)
{
    // The cheque's check already covers the accounts of its bank, so the bank is read directly
    // afterwards. The join yields nothing for a cheque without a bank row, and that ends in the
    // "no such bank" text.
    if (!ChequeVisible(ChequeID))
        return false;
    return readOneBank(QStringLiteral("select b.* from Cheques c join Banks b on b.BankID = c.BankID "
                                      "where c.ChequeID = :ChequeID"),
                       {{QStringLiteral("ChequeID"), ChequeID}}, Bank);
}

namespace {

// The bank's accounts: the one it holds, its local cheques', its outgoing
// and its incoming cheques accounts.
const char* const BankAccountColumns[] = {"b.AccountID", "b.LocalAccountID", "b.OrigAccountID",
                                          "b.ReceivedAccountID"};

// Joins one condition per account column with "and", so a single hidden account hides the bank. A
// column that is NULL, 0 or negative names no account and passes. The text expects Banks under the
// alias b and the parameter :UserID, and with Gone also :SeesGone.
QString bankAccountsSql(bool Gone)
{
    QStringList parts;
    for (const char* column : BankAccountColumns) {
        const QString c = QString::fromLatin1(column);
        parts << QStringLiteral("(coalesce(%1, 0) <= 0 or ").arg(c)
                     + (Gone ? TAccount::NoneVisibleOrGoneSql(c) : TAccount::VisibleSql(c)) + QLatin1Char(')');
    }
    return QLatin1Char('(') + parts.join(QStringLiteral(" and ")) + QLatin1Char(')');
}

} // namespace

// The strict form, which makes no exception for accounts that are gone; the cheque book queries
// use it through UsableBankSql.
QString TCheque::VisibleBankSql()
{
    return bankAccountsSql(false);
}

// The form for banks and cheques, where :SeesGone has to be bound besides :UserID.
QString TCheque::VisibleOrGoneBankSql()
{
    return bankAccountsSql(true);
}

// A bank with no group is open to every user; otherwise the user has to be a member of its group.
// Needs the alias b.
QString TCheque::GroupBankSql()
{
    return QStringLiteral("(b.GroupID is null or b.GroupID in (select ug.GroupID from UserGroups ug "
                          "where ug.UserID = :UserID))");
}

// The full condition for reading or writing a bank. The outer brackets let callers join it to
// their own where clause with "and".
QString TCheque::UsableOrGoneBankSql()
{
    return QLatin1Char('(') + GroupBankSql() + QStringLiteral(" and ") + VisibleOrGoneBankSql() + QLatin1Char(')');
}

// Expects Cheques as c and Banks as b with a left join. For a cheque without a bank row all the b
// columns are NULL, coalesce makes them 0, and the bank's part passes, so the cheque's own two
// accounts decide.
QString TCheque::VisibleChequeSql()
{
    return QStringLiteral("(") + TAccount::NoneVisibleOrGoneSql(QStringLiteral("c.CreditAccID"))
           + QStringLiteral(" and ") + TAccount::NoneVisibleOrGoneSql(QStringLiteral("c.DebitAccID"))
           + QStringLiteral(" and ") + VisibleOrGoneBankSql() + QLatin1Char(')');
}

// A ready condition for queries on other tables that hold a cheque number in ChequeIDColumn; a row
// with NULL there passes. It is complete in itself: the aliases sc and sb keep it from clashing
// with an outer c or b, and the user parameter's name is the caller's choice.
QString TCheque::ChequeSeenSql(const QString& ChequeIDColumn, const QString& UserParam)
{
    QStringList parts;
    for (const char* column : {"sc.CreditAccID", "sc.DebitAccID", "sb.AccountID", "sb.LocalAccountID",
                               "sb.OrigAccountID", "sb.ReceivedAccountID"}) {
        const QString c = QString::fromLatin1(column);
        parts << QStringLiteral("(coalesce(%1, 0) <= 0 or ").arg(c) + TAccount::VisibleSql(c, UserParam)
                     + QLatin1Char(')');
    }
    // arg applies to this first piece only, before the account conditions are added, and fills
    // both places of %1 with the column name.
    return QStringLiteral("(%1 is null or exists (select 1 from Cheques sc left join Banks sb on sb.BankID = sc.BankID "
                          "where sc.ChequeID = %1 and ")
               .arg(ChequeIDColumn)
           + parts.join(QStringLiteral(" and ")) + QStringLiteral("))");
}

// One text for a cheque that is not there and one that is hidden, because ChequeVisible cannot
// tell them apart and the user is not told which it was.
QString TCheque::HiddenChequeText()
{
    return QStringLiteral("الشيك غير موجود أو غير متاح لك: أحد حساباته أو حسابات بنكه حساب خاص لا يحق لك الاطلاع عليه");
}

// The question asked before a cheque is deleted or its bank is read. An error counts as "not
// visible", with the reason in LastError.
bool TCheque::ChequeVisible(int ChequeID)
{
    const int userID = CurrentPostingOptions().UserID;
    bool seesGone = false;
    try {
        // Runs on the shared Query and may throw, so the handler closes Query before reporting.
        seesGone = TAccount::SeesGoneAccounts(userID, Query);
    } catch (const std::exception& e) {
        Query->close();
        LastError = ExceptionText(e);
        return false;
    }
    bool found = false;
    // The left join keeps cheques that have no bank row; an inner join would report them as
    // hidden.
    if (!select(QStringLiteral("select c.ChequeID from Cheques c left join Banks b on b.BankID = c.BankID "
                               "where c.ChequeID = :ChequeID and ")
                    + VisibleChequeSql(),
                {{QStringLiteral("ChequeID"), ChequeID},
                 {QStringLiteral("UserID"), userID},
                 {QStringLiteral("SeesGone"), seesGone ? 1 : 0}},
                [&] { found = true; }))
        return false;
    if (!found)
        LastError = HiddenChequeText();
    return found;
}

// Works for the user given, not necessarily the one logged in. There is no result value, so after
// an empty list LastError is the only place that can tell of a failure.
void TCheque::GetBanks(TBanks& Banks, int UserID)
{
    Banks.clear();
    bool seesGone = false;
    try {
        seesGone = TAccount::SeesGoneAccounts(UserID, Query);
    } catch (const std::exception& e) {
        Query->close();
        LastError = ExceptionText(e);
        return;
    }
    // Banks on an account the user may not see are left out; one whose
    // account is gone only the administrator sees.
    select(QStringLiteral("select b.* from Banks b where ") + UsableOrGoneBankSql(),
           {{QStringLiteral("UserID"), UserID}, {QStringLiteral("SeesGone"), seesGone ? 1 : 0}}, [&] {
               TBankInfo bank;
               readBank(bank);
               Banks.append(bank);
           });
}

// Asks for each account the bank names, one at a time, and stops at the first refusal. The balance
// methods call it after GetBank, whose condition makes an exception for accounts that are gone.
bool TCheque::bankVisible(const TBankInfo& Bank)
{
    TAccount accounts(Connection, Transaction);
    for (int id : {Bank.AccountID, Bank.LocalAccountID, Bank.OrigAccountID, Bank.ReceivedAccountID}) {
        if (id <= 0)
            continue;   // none of that kind
        if (!accounts.IsVisibleToUser(id, CurrentPostingOptions().UserID)) {
            LastError = accounts.LastError.isEmpty() ? UnavailableBankText : accounts.LastError;
            return false;
        }
    }
    return true;
}

namespace {

// Checks what can be judged without the database: a name that is not blank, the bank's own
// account, and both text lengths. The first failure is returned and an empty text means accepted.
QString bankRefusal(const TBankInfo& Bank)
{
    if (Bank.BankName.trimmed().isEmpty())
        return QStringLiteral("لابد من كتابة اسم البنك");
    if (Bank.AccountID <= 0)
        return QStringLiteral("لابد من اختيار حساب البنك");
    QString refusal = TCheque::TooLongText(QStringLiteral("اسم البنك"), Bank.BankName, ChequeColumns::BankOwnName);
    if (refusal.isEmpty())
        refusal = TCheque::TooLongText(QStringLiteral("رقم الحساب"), Bank.AccountNo, ChequeColumns::BankAccountNo);
    return refusal;
}

// The values under the names that WrittenBankSql and the bank statements use. The account for
// local cheques is left out, because the insert and the update do not set it.
QList<QPair<QString, QVariant>> bankParams(const TBankInfo& Bank)
{
    return {{QStringLiteral("BankID"), Bank.BankID},
            {QStringLiteral("BankName"), Bank.BankName},
            {QStringLiteral("AccountID"), AccountHolders::AccountOrNull(Bank.AccountID)},
            {QStringLiteral("OrigAccountID"), AccountHolders::AccountOrNull(Bank.OrigAccountID)},
            {QStringLiteral("ReceivedAccountID"), AccountHolders::AccountOrNull(Bank.ReceivedAccountID)},
            {QStringLiteral("AccountNo"), Bank.AccountNo},
            {QStringLiteral("GroupID"), nullableID(Bank.GroupID)},
            {QStringLiteral("BookManagement"), Bank.BookManagement ? 1 : 0}};
}

} // namespace

namespace {

// BankReadText recognises a refusal by this opening and swaps it for the other one. A new refusal
// about writing a bank has to begin with it, or it will reach readers in the wording for saving.
const QString BankWriteRefusalStart = QStringLiteral("لا يُمكن حفظ هذا البنك أو حذفه: ");
const QString BankReadRefusalStart = QStringLiteral("لا يُمكن استخدام هذا البنك: ");

} // namespace

QString TCheque::HiddenBankText(const QString& AccountTitle)
{
    return BankWriteRefusalStart + QStringLiteral("الحساب %1 حساب خاص لا يحق لك الاطلاع عليه").arg(AccountTitle);
}

// Does not name the group or the bank's accounts; the user learns only that the bank belongs to a
// group he is not in.
QString TCheque::OtherGroupBankText()
{
    return BankWriteRefusalStart + QStringLiteral("البنك خاص بمجموعة لست من أعضائها");
}

// Changes "cannot save or delete this bank: X" into "cannot use this bank: X". Any other text,
// such as a database error, is returned unchanged.
QString TCheque::BankReadText(const QString& WriteRefusal)
{
    return WriteRefusal.startsWith(BankWriteRefusalStart)
               ? BankReadRefusalStart + WriteRefusal.mid(BankWriteRefusalStart.size())
               : WriteRefusal;
}

namespace {

// The accounts a bank would name once written, as a row of alias b for the
// bank conditions: the bank's own, outgoing and incoming cheques accounts
// from the parameters (NULL for none), and its group (NULL: every group).
// The local cheques' account, which no writer of banks sets, is asked of
// the stored row.
const QString WrittenBankSql = QStringLiteral(
    "(select cast(:AccountID as integer) as AccountID, cast(null as integer) as LocalAccountID, "
    "cast(:OrigAccountID as integer) as OrigAccountID, cast(:ReceivedAccountID as integer) as ReceivedAccountID, "
    "cast(:GroupID as smallint) as GroupID from rdb$database) b");

// Completes a "from" and already contains its where clause. WrittenBankSql has none, so a
// condition is added to that one with "where" but to this one only with "and".
const QString StoredBankSql = QStringLiteral("Banks b where b.BankID = :BankID");

// A new bank whose row was not written though its accounts were seen: they
// changed in between.
const QString BankChangedText = QStringLiteral("تغيّرت حسابات البنك أثناء الحفظ، أعد المحاولة");

} // namespace

// Puts the answer as 1 or 0, the form in which the conditions take it as :SeesGone. Bank methods
// call it first, as their later questions need the value.
bool TCheque::readSeesGone(int& SeesGone)
{
    try {
        SeesGone = TAccount::SeesGoneAccounts(CurrentPostingOptions().UserID, Query) ? 1 : 0;
        return true;
    } catch (const std::exception& e) {
        Query->close();
        LastError = ExceptionText(e);
        return false;
    }
}

// Finds which account is in the way, so that the refusal can name it. The result tells whether the
// question could be asked; Account is 0 if nothing is hidden or there is no such row. SeesGone
// below zero chooses the strict conditions and binds no :SeesGone.
bool TCheque::hiddenBankAccount(const QString& From, QList<QPair<QString, QVariant>> Params, int SeesGone,
                                int& Account)
{
    Account = 0;
    Params.append({QStringLiteral("UserID"), CurrentPostingOptions().UserID});
    if (SeesGone >= 0)
        Params.append({QStringLiteral("SeesGone"), SeesGone});
    // Each account asked by the engine as VisibleBankSql (with SeesGone:
    // VisibleOrGoneBankSql) asks it.
    QStringList hidden;
    for (const char* column : BankAccountColumns) {
        const QString c = QString::fromLatin1(column);
        hidden << QStringLiteral("iif(coalesce(%1, 0) <= 0 or ").arg(c)
                      + (SeesGone >= 0 ? TAccount::NoneVisibleOrGoneSql(c) : TAccount::VisibleSql(c))
                      + QStringLiteral(", 0, %1)").arg(c);
    }
    return select(QStringLiteral("select ") + hidden.join(QStringLiteral(", ")) + QStringLiteral(" from ") + From,
                  Params, [&] {
                      // Each column returns 0 when its account passes and the account's number
                      // when it does not. A visible 10, a NULL, a hidden 25 and a visible 30
                      // arrive as 0, 0, 25, 0, so Account becomes 25; the first hidden one wins.
                      for (int i = 0; i < Query->fieldCount() && Account == 0; ++i)
                          Account = Query->field(i).asInteger();
                  });
}

// Uses the same condition as the statements, turned into 0 or 1. A bank that does not exist
// returns no row and so counts as not of another group; callers find out about a missing bank by
// other means.
bool TCheque::bankOfOtherGroup(const QString& From, QList<QPair<QString, QVariant>> Params, bool& Other)
{
    Other = false;
    Params.append({QStringLiteral("UserID"), CurrentPostingOptions().UserID});
    return select(QStringLiteral("select iif(") + GroupBankSql() + QStringLiteral(", 0, 1) from ") + From, Params,
                  [&] { Other = Other || Query->field(0).asInteger() == 1; });
}

// Used only for the wording of refusals. If the title cannot be read, the account's number takes
// its place, so the refusal itself is not lost to a second error.
QString TCheque::accountTitle(int AccountID)
{
    QString title;
    try {
        title = TAccount(Connection, Transaction).GetAccountTitle(AccountID);
    } catch (const std::exception&) {
    }
    return title.isEmpty() ? QString::number(AccountID) : title;
}

// Tells why a bank may not be written, before trying. StoredBankID 0 means a new bank with no
// stored row, and a null Written means that nothing will be stored, as for a deletion or GetBank.
// An update passes both, since the user must have a right to the bank as it is and as it will be.
bool TCheque::bankWritable(int StoredBankID, const TBankInfo* Written, int SeesGone)
{
    // The bank's group first: one private to a group the user is not in is
    // not his to write, whatever its accounts, and is not named further.
    bool otherGroup = false;
    if (StoredBankID != 0
        && !bankOfOtherGroup(StoredBankSql, {{QStringLiteral("BankID"), StoredBankID}}, otherGroup))
        return false;
    if (!otherGroup && Written != nullptr && !bankOfOtherGroup(WrittenBankSql, bankParams(*Written), otherGroup))
        return false;
    if (otherGroup) {
        LastError = OtherGroupBankText();
        return false;
    }
    int account = 0;
    if (StoredBankID != 0
        && !hiddenBankAccount(StoredBankSql, {{QStringLiteral("BankID"), StoredBankID}}, SeesGone, account))
        return false;
    // The new values are looked at only if the stored row named no hidden account, so the stored
    // one is reported first.
    if (account == 0 && Written != nullptr
        && !hiddenBankAccount(WrittenBankSql, bankParams(*Written), SeesGone, account))
        return false;
    if (account == 0)
        return true;
    LastError = HiddenBankText(accountTitle(account));
    return false;
}

// Follows a write whose where clause repeated the conditions. One row is success. With none, the
// same questions are asked again: if they now find a reason, that is the message, otherwise
// GoneText.
bool TCheque::bankWritten(int StoredBankID, const TBankInfo* Written, int SeesGone, const QString& GoneText)
{
    try {
        // The count must be taken before bankWritable runs, because its questions use the same
        // Query.
        if (Query->rowsAffected() == 1)
            return true;
    } catch (const std::exception& e) {
        LastError = ExceptionText(e);
        return false;
    }
    // The bank's accounts changed since they were asked, or the row is gone.
    if (bankWritable(StoredBankID, Written, SeesGone))
        LastError = GoneText;
    return false;
}

bool TCheque::InsertBank(const TBankInfo& Bank)
{
    int seesGone = 0;
    // Cheap checks come first, and the chain ends at the first failure with its text in LastError.
    // 0 stands for "no stored row yet".
    if (!passes(bankRefusal(Bank)) || !readSeesGone(seesGone) || !bankWritable(0, &Bank, seesGone))
        return false;
    // One parameter list serves the values and the conditions. The insert selects from the one-row
    // WrittenBankSql under the same condition just asked, so a right lost in between gives zero
    // rows instead of a bank. The casts give types to parameters that stand alone in the select
    // list.
    const QList<QPair<QString, QVariant>> params = viewerParams(bankParams(Bank), seesGone);
    // Written only for no group or one of the user's, while he may see
    // every account it names.
    return execute(QStringLiteral("insert into Banks (BankID, BankName, AccountID, OrigAccountID, ReceivedAccountID, "
                                  "AccountNo, GroupID, BookManagement) select cast(:BankID as integer), "
                                  "cast(:BankName as varchar(100)), b.AccountID, b.OrigAccountID, "
                                  "b.ReceivedAccountID, cast(:AccountNo as varchar(50)), b.GroupID, "
                                  "cast(:BookManagement as smallint) from ")
                       + WrittenBankSql + QStringLiteral(" where ") + UsableOrGoneBankSql(),
                   params)
           && bankWritten(0, &Bank, seesGone, BankChangedText);
}

bool TCheque::UpdateBank(const TBankInfo& Bank)
{
    int seesGone = 0;
    if (!passes(bankRefusal(Bank)) || !readSeesGone(seesGone) || !bankWritable(Bank.BankID, &Bank, seesGone))
        return false;
    // The row being changed has the alias k, which leaves b free for the conditions. They appear
    // twice, once over the stored row and once over the new values, so moving a bank into a
    // foreign group, or onto a hidden account, changes nothing.
    const QList<QPair<QString, QVariant>> params = viewerParams(bankParams(Bank), seesGone);
    // Changed only while the bank, as stored and as written, is of no
    // group or one of the user's and he may see every account it names.
    return execute(QStringLiteral("update Banks k set BankName = :BankName, AccountID = :AccountID, OrigAccountID = "
                                  ":OrigAccountID, ReceivedAccountID = :ReceivedAccountID, AccountNo = :AccountNo, "
                                  "GroupID = :GroupID, BookManagement = :BookManagement where k.BankID = :BankID "
                                  "and exists (select 1 from Banks b where b.BankID = k.BankID and ")
                       + UsableOrGoneBankSql()
                       + QStringLiteral(") and exists (select 1 from ") + WrittenBankSql + QStringLiteral(" where ")
                       + UsableOrGoneBankSql() + QLatin1Char(')'),
                   params)
           && bankWritten(Bank.BankID, &Bank, seesGone, NoBankText);
}

bool TCheque::DeleteBank(int BankID)
{
    int seesGone = 0;
    // No new values are passed, so only the stored row is judged. The delete repeats the condition
    // and must remove exactly one row.
    if (!readSeesGone(seesGone) || !bankWritable(BankID, nullptr, seesGone))
        return false;
    return execute(QStringLiteral("delete from Banks k where k.BankID = :BankID and exists (select 1 from Banks b "
                                  "where b.BankID = k.BankID and ")
                       + UsableOrGoneBankSql() + QLatin1Char(')'),
                   viewerParams({{QStringLiteral("BankID"), BankID}}, seesGone), DeleteLockedText())
           && bankWritten(BankID, nullptr, seesGone, NoBankText);
}

// Sums the bank's cheques in state 1, local ones counted as outgoing. Adding whole units instead
// of fractions keeps rounding errors out: at two decimals, an outgoing 10.25 and a local 5.50 add
// up as 1025 + 550 = 1575 units.
bool TCheque::GetPendingUnits(int BankID, qint64& Outgoing, qint64& Incoming)
{
    const QString units = Money::StoredUnitsSql(QStringLiteral("ChequeValue"), PostingAmountDecimals());
    return select(QStringLiteral("select sum(case when Direction in (1, 3) then %1 else 0 end), "
                                 "sum(case when Direction = 2 then %1 else 0 end) "
                                 "from Cheques where BankID = :BankID and StateID = 1")
                      .arg(units),
                  {{QStringLiteral("BankID"), BankID}}, [&] {
                      // A sum over no rows is NULL, so a bank without pending cheques gives 0.
                      Outgoing = Query->field(0).isNull() ? 0 : Query->field(0).asInt64();
                      Incoming = Query->field(1).isNull() ? 0 : Query->field(1).asInt64();
                  });
}

bool TCheque::GetPendingSums(int BankID, double& Outgoing, double& Incoming)
{
    qint64 outgoing = 0;
    qint64 incoming = 0;
    if (!GetPendingUnits(BankID, outgoing, incoming))
        return false;
    // The same number of decimals has to serve the summing and the conversion back, or the amounts
    // would be off by a power of ten.
    const int decimals = PostingAmountDecimals();
    Outgoing = Money::UnitsToAmount(outgoing, decimals);
    Incoming = Money::UnitsToAmount(incoming, decimals);
    return true;
}

// The balance is that of the bank's own account, without the pending cheques, which are returned
// beside it for the caller to combine. Balance is already set if the pending sums then fail, so
// the outputs count only when the result is true.
bool TCheque::GetBankBalance(int BankID, double& Balance, double& Outgoing, double& Incoming)
{
    TBankInfo bank;
    if (!GetBank(BankID, bank) || !bankVisible(bank))
        return false;
    qint64 balance = 0;
    if (!dmData->GetAccountNetUnits(bank.AccountID, balance))
        return false;
    Balance = Money::UnitsToAmount(balance, PostingAmountDecimals());
    return GetPendingSums(BankID, Outgoing, Incoming);
}

// As GetBankBalance, but in whole units, and the debits and credits of the account are summed here
// directly from Trans.
bool TCheque::GetBankBalanceUnits(int BankID, qint64& Balance, qint64& Outgoing, qint64& Incoming)
{
    TBankInfo bank;
    if (!GetBank(BankID, bank) || !bankVisible(bank))
        return false;
    const int decimals = PostingAmountDecimals();
    qint64 debit = 0;
    qint64 credit = 0;
    if (!select(QStringLiteral("select ") + Money::SumUnitsSql(QStringLiteral("Debit"), decimals)
                    + QStringLiteral(", ") + Money::SumUnitsSql(QStringLiteral("Credit"), decimals)
                    + QStringLiteral(" from Trans where AccountID = :AccountID"),
                {{QStringLiteral("AccountID"), bank.AccountID}}, [&] {
                    debit = Query->field(0).isNull() ? 0 : Query->field(0).asInt64();
                    credit = Query->field(1).isNull() ? 0 : Query->field(1).asInt64();
                }))
        return false;
    try {
        // Debits less credits, so a positive balance means that the account holds money. The
        // subtraction can exceed 64 bits and then throws, which becomes an ordinary refusal here.
        Balance = Money::Difference(debit, credit);
    } catch (const Money::Overflow&) {
        LastError = Money::OverflowText();
        return false;
    }
    return GetPendingUnits(BankID, Outgoing, Incoming);
}

// ------------------------------------------------------------- cheque books

namespace {

// The book's Exceptions column is not read into the structure, and bookParams does not write it,
// so saving a book leaves its list of excepted numbers alone.
void readBook(const FbQuery& Q, TChequeBook& Book)
{
    Book.BookID = Q.field(QStringLiteral("BookID")).asInteger();
    Book.BankID = Q.field(QStringLiteral("BankID")).asInteger();
    Book.FromChequeNo = Q.field(QStringLiteral("FromChequeNo")).asInteger();
    Book.ToChequeNo = Q.field(QStringLiteral("ToChequeNo")).asInteger();
    const FbField enabled = Q.field(QStringLiteral("Enabled"));
    Book.Enabled = !enabled.isNull() && enabled.asInteger() == 1;
}

QList<QPair<QString, QVariant>> bookParams(const TChequeBook& Book)
{
    return {{QStringLiteral("BookID"), Book.BookID},
            {QStringLiteral("BankID"), Book.BankID},
            {QStringLiteral("FromChequeNo"), Book.FromChequeNo},
            {QStringLiteral("ToChequeNo"), Book.ToChequeNo},
            {QStringLiteral("Enabled"), Book.Enabled ? 1 : 0}};
}

// Numbers start at 0 or above and the last may equal the first, which makes a book of a single
// cheque.
QString bookRefusal(const TChequeBook& Book)
{
    if (Book.FromChequeNo < 0 || Book.ToChequeNo < Book.FromChequeNo)
        return QStringLiteral("أرقام دفتر الشيكات غير صحيحة: لابد أن يكون الرقم الأول أصغر من الرقم الأخير أو مساوياً له");
    return QString();
}

} // namespace

QString TCheque::HiddenBookText(const QString& AccountTitle)
{
    return QStringLiteral("لا يُمكن استخدام دفاتر شيكات هذا البنك: الحساب %1 حساب خاص لا يحق لك الاطلاع عليه")
        .arg(AccountTitle);
}

QString TCheque::OtherGroupBookText()
{
    return QStringLiteral("لا يُمكن استخدام دفاتر شيكات هذا البنك: البنك خاص بمجموعة لست من أعضائها");
}

// The condition for cheque books. It leaves out the exception for accounts that are gone, so book
// queries bind :UserID but no :SeesGone.
QString TCheque::UsableBankSql()
{
    return QLatin1Char('(') + GroupBankSql() + QStringLiteral(" and ") + VisibleBankSql() + QLatin1Char(')');
}

// For a bank the user may not use, the list is empty and the result still true; no refusal is
// given here.
bool TCheque::GetBooks(int BankID, TBooks& Books)
{
    Books.clear();
    // The books of a bank the user may use (UsableBankSql).
    return select(QStringLiteral("select k.* from ChequeBooks k where k.BankID = :BankID and exists (select 1 from "
                                 "Banks b where b.BankID = k.BankID and ")
                      + UsableBankSql() + QStringLiteral(") order by k.FromChequeNo"),
                  {{QStringLiteral("BankID"), BankID}, {QStringLiteral("UserID"), CurrentPostingOptions().UserID}}, [&] {
                      TChequeBook book;
                      readBook(*Query, book);
                      Books.append(book);
                  });
}

bool TCheque::GetBook(int BookID, TChequeBook& Book)
{
    bool found = false;
    if (!select(QStringLiteral("select k.* from ChequeBooks k where k.BookID = :BookID and exists (select 1 from "
                               "Banks b where b.BankID = k.BankID and ")
                    + UsableBankSql() + QLatin1Char(')'),
                {{QStringLiteral("BookID"), BookID}, {QStringLiteral("UserID"), CurrentPostingOptions().UserID}},
                [&] {
                    readBook(*Query, Book);
                    found = true;
                }))
        return false;
    if (found)
        return true;
    // Not his, or not there: told as the books' writers tell it.
    int bankID = 0;
    if (!select(QStringLiteral("select BankID from ChequeBooks where BookID = :BookID"),
                {{QStringLiteral("BookID"), BookID}}, [&] { bankID = Query->field(0).asInteger(); }))
        return false;
    // bankID is still 0 if there is no such book. Otherwise bookBankVisible leaves its own refusal
    // in LastError; if it finds no obstacle, the book is reported as not found.
    if (bankID == 0 || bookBankVisible(bankID))
        LastError = NoBookText;
    return false;
}

// Must be called before the book is written and in the same transaction, because the lock on the
// bank's row lasts until that transaction ends and covers the write as well.
bool TCheque::overlapFree(int BankID, const TChequeBook& Book)
{
    // The bank's row is taken first: a second user writing a book of the
    // same bank at the same time waits for nothing and fails here, instead
    // of both books passing the look below unseen by each other. A snapshot
    // that began before the other's book was committed fails the same way;
    // it is ended, so that the next try sees that book.
    bool found = false;
    if (!select(QStringLiteral("select BankID from Banks where BankID = :BankID with lock"),
                {{QStringLiteral("BankID"), BankID}}, [&] { found = true; })) {
        LastError = QStringLiteral("دفاتر شيكات هذا البنك يعدّلها مستخدم آخر الآن، أعد المحاولة\n") + LastError;
        rollback(Transaction);
        return false;
    }
    if (!found) {
        LastError = NoBankText;
        return false;
    }
    // Any other book of the bank, in use or not, whose numbers meet these.
    TChequeBook other;
    // Two ranges meet when each starts no later than the other ends. 51 to 100 beside 1 to 50 is
    // free; 50 to 80 beside 1 to 50 meets it at 50. The BookID test keeps an updated book from
    // meeting itself.
    bool overlaps = false;
    if (!select(QStringLiteral("select first 1 * from ChequeBooks where BankID = :BankID and BookID <> :BookID "
                               "and FromChequeNo <= :ToChequeNo and ToChequeNo >= :FromChequeNo "
                               "order by FromChequeNo"),
                {{QStringLiteral("BankID"), BankID},
                 {QStringLiteral("BookID"), Book.BookID},
                 {QStringLiteral("FromChequeNo"), Book.FromChequeNo},
                 {QStringLiteral("ToChequeNo"), Book.ToChequeNo}},
                [&] {
                    readBook(*Query, other);
                    overlaps = true;
                }))
        return false;
    if (overlaps)
        LastError = QStringLiteral("أرقام هذا الدفتر (%1 - %2) تتداخل مع أرقام دفتر الشيكات رقم %3 (من %4 إلى %5) "
                                   "لنفس البنك، فقد يُقترح الرقم نفسه مرتين")
                        .arg(Book.FromChequeNo)
                        .arg(Book.ToChequeNo)
                        .arg(other.BookID)
                        .arg(other.FromChequeNo)
                        .arg(other.ToChequeNo);
    return !overlaps;
}

// The counterpart of bankWritable for books, with its own texts. A bank that does not exist
// passes, so callers check for the row separately.
bool TCheque::bookBankVisible(int BankID)
{
    bool otherGroup = false;
    if (!bankOfOtherGroup(StoredBankSql, {{QStringLiteral("BankID"), BankID}}, otherGroup))
        return false;
    if (otherGroup) {
        LastError = OtherGroupBookText();
        return false;
    }
    int account = 0;
    // -1 asks for the strict conditions, the same as in UsableBankSql. If this question and the
    // statements differed, a write could fail without a reason to show.
    if (!hiddenBankAccount(StoredBankSql, {{QStringLiteral("BankID"), BankID}}, -1, account))
        return false;
    if (account == 0)
        return true;
    LastError = HiddenBookText(accountTitle(account));
    return false;
}

// Does for books what bankWritten does for banks; here too the row count is read before the bank
// is asked about again.
bool TCheque::bookWritten(int BankID, const QString& GoneText)
{
    try {
        if (Query->rowsAffected() == 1)
            return true;
    } catch (const std::exception& e) {
        LastError = ExceptionText(e);
        return false;
    }
    // The bank's accounts changed since they were asked, or the row is gone.
    if (bookBankVisible(BankID))
        LastError = GoneText;
    return false;
}

bool TCheque::InsertBook(const TChequeBook& Book)
{
    if (!passes(bookRefusal(Book)))
        return false;
    TBankInfo bank;
    // The bank's row is read first because bookBankVisible does not notice a missing bank.
    if (!readBankRow(Book.BankID, bank) || !bookBankVisible(bank.BankID))
        return false;
    TChequeBook book = Book;
    // With 0 the overlap search leaves out no book, whatever number the caller had filled in.
    book.BookID = 0;   // the database numbers it
    // Comes last of the checks, since it locks the bank's row; the insert follows at once.
    if (!overlapFree(bank.BankID, book))
        return false;
    QList<QPair<QString, QVariant>> params = bookParams(book);
    params.append({QStringLiteral("UserID"), CurrentPostingOptions().UserID});
    return execute(QStringLiteral("insert into ChequeBooks (BankID, FromChequeNo, ToChequeNo, Enabled) "
                                  "select b.BankID, cast(:FromChequeNo as integer), cast(:ToChequeNo as integer), "
                                  "cast(:Enabled as smallint) from Banks b where b.BankID = :BankID and ")
                       + UsableBankSql(),
                   params)
           && bookWritten(bank.BankID, NoBankText);
}

bool TCheque::UpdateBook(const TChequeBook& Book)
{
    if (!passes(bookRefusal(Book)))
        return false;
    // The bank the stored book belongs to, whatever the caller says.
    TChequeBook stored;
    bool found = false;
    if (!select(QStringLiteral("select * from ChequeBooks where BookID = :BookID"),
                {{QStringLiteral("BookID"), Book.BookID}}, [&] {
                    readBook(*Query, stored);
                    found = true;
                }))
        return false;
    if (!found) {
        LastError = NoBookText;
        return false;
    }
    // Both checks use the bank of the stored row, and the update does not set BankID, so a book
    // cannot be moved to another bank this way.
    if (!bookBankVisible(stored.BankID) || !overlapFree(stored.BankID, Book))
        return false;
    QList<QPair<QString, QVariant>> params = bookParams(Book);
    params.append({QStringLiteral("UserID"), CurrentPostingOptions().UserID});
    return execute(QStringLiteral("update ChequeBooks k set FromChequeNo = :FromChequeNo, ToChequeNo = :ToChequeNo, "
                                  "Enabled = :Enabled where k.BookID = :BookID and exists (select 1 from Banks b "
                                  "where b.BankID = k.BankID and ")
                       + UsableBankSql() + QLatin1Char(')'),
                   params)
           && bookWritten(stored.BankID, NoBookText);
}

bool TCheque::DeleteBook(int BookID)
{
    int bankID = 0;
    if (!select(QStringLiteral("select BankID from ChequeBooks where BookID = :BookID"),
                {{QStringLiteral("BookID"), BookID}}, [&] { bankID = Query->field(0).asInteger(); }))
        return false;
    // Told apart here, because for bank 0 the next check would find nothing to object to.
    if (bankID == 0) {
        LastError = NoBookText;
        return false;
    }
    if (!bookBankVisible(bankID))
        return false;
    return execute(QStringLiteral("delete from ChequeBooks k where k.BookID = :BookID and exists (select 1 from "
                                  "Banks b where b.BankID = k.BankID and ")
                       + UsableBankSql() + QLatin1Char(')'),
                   {{QStringLiteral("BookID"), BookID}, {QStringLiteral("UserID"), CurrentPostingOptions().UserID}},
                   DeleteLockedText())
           && bookWritten(bankID, NoBookText);
}

// The highest number used on the bank's outgoing and local cheques in states 1 to 3. 0 means none
// so far and -1 an error, which is also shown to the user at once. Incoming cheques are left out,
// as their numbers come from other people's books.
int TCheque::GetMaxChequeNum(int BankID)
{
    try {
        Query->close();
        Query->clearParams();
        Query->setSql(QStringLiteral("select max(ChequeNum) from Cheques where BankID = :BankID "
                                     "and Direction in (1, 3) and StateID in (1, 2, 3)"));
        Query->setParam(QStringLiteral("BankID"), BankID);
        Query->open();
        const int n = Query->field(0).isNull() ? 0 : Query->field(0).asInteger();
        Query->close();
        return n;
    } catch (const std::exception& e) {
        Query->close();
        LastError = ExceptionText(e);
        showError(LastError);
        return -1;
    }
}

bool TCheque::IsException(const QString& Exceptions, int ChequeNo)
{
    // Comma text: items separated by commas or blanks, an item may be quoted.
    static const QRegularExpression item(QStringLiteral("\"([^\"]*)\"|([^,\\s\"]+)"));
    // Items are compared as text with the plain decimal form, so "007" does not stand for 7, and
    // "10-20" is one item, not a range.
    const QString number = QString::number(ChequeNo);
    auto it = item.globalMatch(Exceptions);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // The start position tells whether the quoted form matched, even when there is nothing
        // between the quotes; the captured text alone could not show that.
        const QString text = m.capturedStart(1) >= 0 ? m.captured(1) : m.captured(2);
        if (text == number)
            return true;
    }
    return false;
}

// The book that judges a number is the enabled one with the lowest last number that is not below
// it. With books 1 to 50 and 101 to 150, number 70 is judged by the second: not usable,
// FromChequeNo 101, NoBook false. Number 151 has no such book, so NoBook is true and FromChequeNo
// is left alone.
bool TCheque::bookFor(int BankID, int ChequeNo, bool& NoBook, int& FromChequeNo)
{
    try {
        Query->close();
        Query->clearParams();
        Query->setSql(QStringLiteral("select first 1 FromChequeNo, Exceptions from ChequeBooks where BankID = :BankID "
                                     "and Enabled = 1 and ToChequeNo >= :ChequeNo order by ToChequeNo"));
        Query->setParam(QStringLiteral("BankID"), BankID);
        Query->setParam(QStringLiteral("ChequeNo"), ChequeNo);
        Query->open();
        NoBook = Query->isEmpty();
        bool usable = false;
        if (!NoBook) {
            FromChequeNo = Query->field(0).asInteger();
            // The query compares only the end of the book, so the start is tested here, together
            // with the numbers excepted from it.
            usable = ChequeNo >= FromChequeNo && !IsException(Query->field(1).asString(), ChequeNo);
        }
        Query->close();
        return usable;
    } catch (const std::exception& e) {
        Query->close();
        LastError = ExceptionText(e);
        showError(LastError);
        // An error counts as "no book", which makes the loop in GetNextBookChequeNo stop instead
        // of asking again for number after number.
        NoBook = true;
        return false;
    }
}

// NoBook lets the caller tell a number beyond all enabled books from one that lies in a gap or is
// excepted.
bool TCheque::IsChequeNoInBook(int BankID, int ChequeNo, bool& NoBook)
{
    int from = 0;
    return bookFor(BankID, ChequeNo, NoBook, from);
}

// Searches upwards from the highest used number. With 50 as the highest, books 1 to 50 and 101 to
// 150, and 101 excepted: 51 is in the gap and n becomes 100, 101 is refused as an exception, and
// 102 is returned. Unused numbers below the highest are not offered. -1 means an error or no
// number left.
int TCheque::GetNextBookChequeNo(int BankID)
{
    int n = GetMaxChequeNum(BankID);
    if (n == -1)
        return -1;
    // The limit keeps ++n from overflowing, which is undefined for a signed int.
    while (n < std::numeric_limits<int>::max()) {
        ++n;
        bool noBook = false;
        int from = n;
        if (bookFor(BankID, n, noBook, from))
            return n;
        // No enabled book reaches this number, so none can hold a higher one either, and the
        // search is over.
        if (noBook)
            return -1;
        // A number in the gap before the judging book goes straight to its
        // first number; the result is the same.
        if (n < from)
            n = from - 1;
    }
    return -1;
}
