/*
 * Stores, lists and deletes vouchers, which rest either on a posted cash entry or on a cheque. An
 * insert checks its input, writes the entry or cheque, draws new numbers, adds the voucher's row
 * and commits last, so that the parts stand or fall together. A delete reads the voucher, removes
 * its row, then removes what the row referred to, and commits once. The methods share Query and
 * one transaction, and leave the reason of a failure in LastError. Lists show what the logged-in
 * user may see, while the read of a single voucher does not filter.
 */
#include "TVoucher.h"
#include "AccountHolders.h"

#include "AutoEntry.h"
#include "ColumnLengths.h"
#include "ErrorText.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "Money.h"
#include "PostingAccounts.h"
#include "PostingOptions.h"
#include "StoreQuery.h"
#include "TAccount.h"
#include "TCheque.h"
#include "TdmData.h"
#include "TfmMain.h"

#include <cmath>
#include <exception>

namespace {

// Applies to the latest vouchers of GetVouchers; the list of one account passes 0 and is not cut.
constexpr int ListLimit = 20;

// The columns of a voucher and the name of its account; vouchers whose
// account the user (:UserID) may not see drop out.
QString voucherSelect()
{
    return QStringLiteral(
               "select v.VoucherID, v.ID, v.VoucherType, v.VoucherDate, v.Method, v.InsertionTime, "
               "v.AccountID, a.AccountName, v.Details, v.StateID, v.Amount, v.ChequeID, v.EntryID, "
               "v.UserID, v.GroupID from Vouchers v inner join (")
           + TAccount::VisibleAccountsSql() + QStringLiteral(") a on a.AccountID = v.AccountID ");
}

// Read from the current options at each call instead of being kept, so a list or a new row goes by
// the user of that moment.
int viewerID()
{
    return CurrentPostingOptions().UserID;
}

// A voucher's date without its time of day.
QDateTime dateOnly(const QDateTime& Date)
{
    return QDateTime(Date.date(), QTime(0, 0));
}

// The filter is one less than the stored type: 0 selects type 1 and 1 selects type 2. Any other
// value adds no condition and lists both.
QString typeCondition(int TypeFilter)
{
    switch (TypeFilter) {
    case 0:
        return QStringLiteral(" and v.VoucherType = 1");
    case 1:
        return QStringLiteral(" and v.VoucherType = 2");
    default:
        return QString();
    }
}

} // namespace

// Both prefixes go before the details in a cash entry's text, and MaxDetailsLength subtracts their
// length. A longer prefix therefore shortens the details a user may type.
const QString TVoucher::ReceiptPrefix = QStringLiteral("سند استلام: ");
const QString TVoucher::PaymentPrefix = QStringLiteral("سند صرف :");
const QString TVoucher::NegativeAmountText = QStringLiteral("لايمكن إدخال قيمة سالبة");
const QString TVoucher::ZeroAmountText = QStringLiteral("لا يُمكن إدخال قيمة صفر، لابد أن تكون القيمة أكبر من صفر");
const QString TVoucher::HiddenAccountText = QStringLiteral("الحساب غير موجود أو غير متاح لك");
const QString TVoucher::VoucherMissingText = QStringLiteral("السند غير موجود");
const QString TVoucher::DuplicateChequeText = QStringLiteral("هذا الشيك تم إدراجه في مسبقاً في النظام");

int TVoucher::MaxDetailsLength(TVoucherType VoucherType, TVoucherMethod Method)
{
    // A cheque's lines carry the details as they are; a cash entry's lines
    // carry them behind the prefix.
    const int prefix = Method == vmCash
                           ? int((VoucherType == vtReceipt ? ReceiptPrefix : PaymentPrefix).size())
                           : 0;
    // The details must fit the voucher's column and the entry's column alike. If the columns held
    // 250 and 200 characters, a cash receipt, with its prefix of 12, could take 188, and a cheque
    // voucher 200.
    return std::min(ColumnLengths::VoucherDetails, ColumnLengths::EntryDetails - prefix);
}

QString TVoucher::DetailsRefusal(const QString& Details, TVoucherType VoucherType, TVoucherMethod Method)
{
    const int most = MaxDetailsLength(VoucherType, Method);
    // Counted in code points, not in QString's 16-bit units, so a character stored as a surrogate
    // pair counts once.
    if (Details.toUcs4().size() <= most)
        return QString();
    return QStringLiteral("التفاصيل أطول مما يتسع له القيد، الحد الأقصى %1 حرفاً").arg(most);
}

QString TVoucher::AmountRefusal(double Amount, const QString& Typed)
{
    // A NaN or infinity is turned away before the conversion to units. The conversion can also
    // yield nothing, which has to be ruled out before units is read.
    if (!std::isfinite(Amount))
        return TdmData::LineAmountRefusal(Amount, Typed);
    const std::optional<qint64> units = Money::AmountToUnits(Amount, PostingAmountDecimals());
    if (!units)
        return TdmData::LineAmountRefusal(Amount, Typed);
    // Sign and zero are judged on the whole units of the currency's decimals, not on the
    // floating-point amount.
    if (*units < 0)
        return NegativeAmountText;
    if (*units == 0)
        return ZeroAmountText;
    return QString();
}

// Ends a failed insert and returns -1, the inserts' value for "no voucher", so a caller can return
// the call itself. The rollback takes back everything still uncommitted in the shared transaction,
// including an entry or cheque written a moment earlier.
int TVoucher::fail(const QString& Error)
{
    LastError = Error;
    Query->close();
    Transaction->rollbackQuietly();
    return -1;
}

// Runs before an insert writes anything, so a refusal sets LastError and leaves the transaction as
// it is. The type is tested first because DetailsRefusal would measure an unknown type with the
// payment prefix. The account is looked up last, only when amount and details have passed.
bool TVoucher::checkInput(const QString& Details, int AccountID, TVoucherType VoucherType,
                          TVoucherMethod Method, double Amount)
{
    if (VoucherType != vtReceipt && VoucherType != vtPayment) {
        LastError = QStringLiteral("نوع السند غير معروف");
        return false;
    }
    QString refusal = AmountRefusal(Amount);
    if (refusal.isEmpty())
        refusal = DetailsRefusal(Details, VoucherType, Method);
    if (refusal.isEmpty()) {
        TAccount accounts(Connection, Transaction);
        // A false answer has two meanings: with an empty LastError the account is missing or
        // hidden, otherwise the lookup itself failed and its text is passed on.
        if (AccountID <= 0 || !accounts.IsVisibleToUser(AccountID, viewerID()))
            refusal = accounts.LastError.isEmpty() ? HiddenAccountText : accounts.LastError;
    }
    if (!refusal.isEmpty()) {
        LastError = refusal;
        return false;
    }
    return true;
}

// Draws both numbers in one statement; RDB$Database has a single row, so each generator moves by
// one. Generators stand outside the transaction, so a rolled-back insert leaves a gap in the
// numbers. Receipts and payments draw their ID from the same generator.
void TVoucher::GetNewIDs(int& ID, int& VoucherID)
{
    Query->close();
    Query->clearParams();
    Query->setSql(QStringLiteral(
        "select GEN_ID(PaymentVoucherGen, 1), GEN_ID(VOUCHERS_VOUCHERID_GEN, 1) from RDB$Database"));
    Query->open();
    ID = Query->field(0).asInteger();
    VoucherID = Query->field(1).asInteger();
    Query->close();
}

// Copies the current row of Query, whose statement must supply every column named here,
// AccountName included. An empty cheque, entry or group link becomes -1, the counterpart of the
// NULL that insertRow stores.
void TVoucher::ReadRecord(TVoucherInfo& Info)
{
    auto f = [this](const char* name) { return Query->field(QString::fromLatin1(name)); };
    auto idOrNone = [](const FbField& field) { return field.isNull() ? -1 : field.asInteger(); };
    Info.VoucherID = f("VoucherID").asInteger();
    Info.ID = f("ID").asInteger();
    switch (f("VoucherType").asInteger()) {
    case vtReceipt:
        Info.VoucherType = vtReceipt;
        break;
    case vtPayment:
        Info.VoucherType = vtPayment;
        break;
    default:
        break;   // kept as it was
    }
    Info.VoucherDate = f("VoucherDate").asDateTime();
    switch (f("Method").asInteger()) {
    case vmCash:
        Info.Method = vmCash;
        break;
    case vmCheque:
        Info.Method = vmCheque;
        break;
    default:
        break;
    }
    Info.InsertionTime = f("InsertionTime").asDateTime();
    Info.AccountID = f("AccountID").asInteger();
    Info.AccountName = f("AccountName").asString();
    Info.Details = f("Details").asString();
    Info.StateID = f("StateID").asInteger();
    Info.Amount = f("Amount").asDouble();
    Info.ChequeID = idOrNone(f("ChequeID"));
    Info.EntryID = idOrNone(f("EntryID"));
    Info.UserID = f("UserID").asInteger();
    Info.GroupID = idOrNone(f("GroupID"));
}

// The left join still finds a voucher whose account row is gone, which the inner join of the lists
// would drop; its AccountName is then NULL.
bool TVoucher::GetVoucher(int VoucherID, TVoucherInfo& Info)
{
    return StoreQuery::Guarded(*Query, LastError, false, [&] {
        // One voucher is read whatever the reader may see: deleting a cheque
        // must find the voucher that names it.
        StoreQuery::Prepare(*Query,
                            QStringLiteral("select v.*, a.AccountName from Vouchers v left join Accounts a on "
                                           "a.AccountID = v.AccountID where v.VoucherID = :VoucherID"),
                            {{QStringLiteral("VoucherID"), VoucherID}});
        const bool found = StoreQuery::OpenFirst(*Query, [&] { ReadRecord(Info); });
        if (!found)
            LastError = VoucherMissingText;
        return found;
    });
}

// Where is put in brackets so that an "or" inside it cannot loosen the conditions around it. The
// parameter UserID is bound here to the logged-in user; Where may use it too, but Params must not
// bring it again.
bool TVoucher::readList(const QString& Where, const QList<std::pair<QString, QVariant>>& Params, int TypeFilter,
                        int Limit, TVouchers& Vouchers)
{
    return StoreQuery::Guarded(*Query, LastError, false, [&] {
        // A voucher by cheque is listed only with its cheque's accounts and
        // its bank's, which the voucher posted to.
        QString sql = voucherSelect() + QStringLiteral("where ") + TCheque::ChequeSeenSql(QStringLiteral("v.ChequeID"))
                      + QStringLiteral(" and (") + Where + QStringLiteral(")") + typeCondition(TypeFilter)
                      + QStringLiteral(" order by v.VoucherID desc");
        if (Limit > 0)
            sql += QStringLiteral(" rows %1").arg(Limit);
        StoreQuery::Open(*Query, sql, StoreQuery::Params{{QStringLiteral("UserID"), viewerID()}} + Params);
        // The list is sized once from recordCount and then filled by index, so the count has to
        // cover the whole result.
        Vouchers.resize(Query->recordCount());
        int i = 0;
        for (Query->first(); !Query->eof(); Query->next())
            ReadRecord(Vouchers[i++]);
        Query->close();
        return true;
    });
}

// Two users play a part: Member is the one whose groups select the vouchers, while the logged-in
// user still decides which accounts are visible.
bool TVoucher::GetVouchers(int UserID, TVouchers& Vouchers, int TypeFilter)
{
    return readList(QStringLiteral("v.GroupID in (select ug.GroupID from UserGroups ug where ug.UserID = :Member)"),
                    {{QStringLiteral("Member"), UserID}}, TypeFilter, ListLimit, Vouchers);
}

// Uses the UserID that readList binds for the group condition too, so only the account is passed
// as a parameter.
bool TVoucher::GetAccountVouchers(int AccountID, int TypeFilter, TVouchers& Vouchers)
{
    // Only what the viewer's groups may see, as in the latest vouchers.
    return readList(QStringLiteral("v.AccountID = :AccountID and v.GroupID in (select ug.GroupID from UserGroups ug "
                                   "where ug.UserID = :UserID)"),
                    {{QStringLiteral("AccountID"), AccountID}}, TypeFilter, 0, Vouchers);
}

// Adds the row without committing, so the caller can join it to its entry or cheque. The state
// starts at 1, the insertion time comes from the database server, and the user is the logged-in
// one. A link of 0 or less is stored as NULL: the -1 a cash voucher passes for its cheque is read
// back as -1.
void TVoucher::insertRow(int VoucherID, int ID, TVoucherType VoucherType, const QDateTime& VoucherDate,
                         TVoucherMethod Method, int AccountID, const QString& Details, double Amount, int EntryID,
                         int ChequeID, int GroupID)
{
    // A null that still carries the integer type, for the links that are left open.
    const QVariant noID(QMetaType::fromType<int>());
    Query->close();
    Query->clearParams();
    Query->setSql(QStringLiteral(
        "insert into Vouchers (VoucherID, ID, VoucherType, VoucherDate, Method, InsertionTime, AccountID, "
        "Details, StateID, Amount, EntryID, ChequeID, UserID, GroupID) values (:VoucherID, :ID, :VoucherType, "
        ":VoucherDate, :Method, current_timestamp, :AccountID, :Details, 1, :Amount, :EntryID, :ChequeID, "
        ":UserID, :GroupID)"));
    Query->setParam(QStringLiteral("VoucherID"), VoucherID);
    Query->setParam(QStringLiteral("ID"), ID);
    Query->setParam(QStringLiteral("VoucherType"), int(VoucherType));
    // A voucher of 14:30 is stored at 00:00 of the same day.
    Query->setParam(QStringLiteral("VoucherDate"), dateOnly(VoucherDate));
    Query->setParam(QStringLiteral("Method"), int(Method));
    Query->setParam(QStringLiteral("AccountID"), AccountHolders::AccountOrNull(AccountID));
    Query->setParam(QStringLiteral("Details"), Details);
    Query->setParam(QStringLiteral("Amount"), Amount);
    Query->setParam(QStringLiteral("EntryID"), EntryID > 0 ? QVariant(EntryID) : noID);
    Query->setParam(QStringLiteral("ChequeID"), ChequeID > 0 ? QVariant(ChequeID) : noID);
    Query->setParam(QStringLiteral("UserID"), viewerID());
    Query->setParam(QStringLiteral("GroupID"), GroupID > 0 ? QVariant(GroupID) : noID);
    Query->execSql();
    Query->close();
}

// Returns the new VoucherID, or -1 with the reason in LastError. Nothing is written until the
// input and the cash box have passed.
int TVoucher::InsertCashVoucher(const QString& Details, int AccountID, TVoucherType VoucherType, int GroupID,
                                double Amount, const QDateTime& VoucherDate)
{
    if (!checkInput(Details, AccountID, VoucherType, vmCash, Amount))
        return -1;
    // The user's cash box as the user's row holds it now: one set since the
    // login counts at once, and one that is gone is named.
    const QString noCashBox = PostingAccounts::Refusal({PostingAccounts::CashBox()});
    if (!noCashBox.isEmpty()) {
        LastError = noCashBox;
        return -1;
    }
    const int cashAccID = fmMain->UserInfo.CashAccID;
    try {
        // The entry is checked without a commit: it and the voucher's row
        // are one unit of work.
        const int entryID = dmData->GetNewEntryID();
        if (entryID == -1)
            return fail(dmData->LastError);
        const QString text = (VoucherType == vtReceipt ? ReceiptPrefix : PaymentPrefix) + Details;
        // The lines carry the voucher's hour; its row keeps the day only.
        const QDateTime lineDate = VoucherDate;
        // A receipt debits the cash box and credits the account; a payment does the reverse. With
        // cash box 3 and account 7, a receipt of 100 debits 3 and credits 7.
        const bool posted = AutoEntry::PostTransfer(
            {.EntryID = entryID,
             .GroupID = GroupID,
             .DebitAccID = VoucherType == vtReceipt ? cashAccID : AccountID,
             .CreditAccID = VoucherType == vtReceipt ? AccountID : cashAccID,
             .Amount = Amount,
             .LineText = text,
             .Title = text,
             .LineDate = lineDate},
            false);
        if (!posted)
            return fail(dmData->LastError);
        int id = 0;
        int voucherID = 0;
        GetNewIDs(id, voucherID);
        // The row keeps the details as typed, without the prefix that the entry's text has.
        insertRow(voucherID, id, VoucherType, VoucherDate, vmCash, AccountID, Details, Amount, entryID, -1, GroupID);
        Transaction->commit();
        return voucherID;
    } catch (const std::exception& e) {
        return fail(ExceptionText(e));
    }
}

// Does not commit, so the caller can remove the entry or cheque in the same unit of work. A
// voucher that is no longer there is reported as missing.
bool TVoucher::DeleteVoucherRow(int VoucherID)
{
    return StoreQuery::Guarded(
        *Query, LastError, false,
        [&] {
            StoreQuery::Prepare(*Query, QStringLiteral("delete from Vouchers where VoucherID = :VoucherID"),
                                {{QStringLiteral("VoucherID"), VoucherID}});
            return StoreQuery::ExecOne(*Query, LastError, VoucherMissingText);
        },
        &DeleteFailureText);
}

// The voucher is read before its row goes, since the row alone tells its method and the cheque or
// entry to remove afterwards.
bool TVoucher::DeleteVoucher(int VoucherID)
{
    TVoucherInfo info;
    if (!GetVoucher(VoucherID, info))
        return false;
    bool done = DeleteVoucherRow(VoucherID);
    if (done) {
        if (info.Method == vmCheque) {
            done = deleteCheque(info.ChequeID);
        } else {
            // The entry goes with its document links.
            done = dmData->DeleteEntry(info.EntryID) && dmData->UnlinkEntryDocuments(info.EntryID);
            if (!done)
                LastError = dmData->LastError;
        }
    }
    try {
        if (done)
            Transaction->commit();
        else
            Transaction->rollbackQuietly();
    } catch (const std::exception& e) {
        // A commit that fails counts as a failed delete, whatever the earlier steps returned.
        LastError = DeleteFailureText(e);
        Transaction->rollbackQuietly();
        return false;
    }
    return done;
}

// Like the cash insert it returns the new VoucherID or -1, but the money moves through the bank's
// accounts and the posting is left to the cheque.
int TVoucher::InsertChequeVoucher(const QString& Title, const QString& Details, int AccountID,
                                  TVoucherType VoucherType, int ChequeNum, double Amount,
                                  const QDateTime& VoucherDate, const QDateTime& ChequeDate,
                                  const QString& AccountNo, const QString& BankName, int GroupID, int BankID)
{
    if (!checkInput(Details, AccountID, VoucherType, vmCheque, Amount))
        return -1;
    if (ChequeNum <= 0) {
        LastError = QStringLiteral("رقم الشيك غير صحيح، لابد أن يكون رقماً صحيحاً أكبر من صفر");
        return -1;
    }
    try {
        TCheque cheque(Connection, Transaction);
        // A receipt brings in the payer's cheque, a payment writes one on
        // the organisation's bank; a voucher never writes a local cheque.
        const bool receipt = VoucherType == vtReceipt;
        const TChequeDirection direction = receipt ? TChequeDirection::cdIncoming : TChequeDirection::cdOutgoing;
        TBankInfo bank;
        // BankID must name a stored bank for receipts too, because the bank's accounts supply one
        // side of the posting.
        if (!cheque.GetBank(BankID, bank))
            return fail(cheque.GetLastError());
        const QString missing = PostingAccounts::Refusal(
            {receipt ? PostingAccounts::BankIncoming(bank.BankName, bank.ReceivedAccountID)
                     : PostingAccounts::BankOutgoing(bank.BankName, bank.OrigAccountID)});
        if (!missing.isEmpty())
            return fail(missing);
        // A receipt keeps the bank name given for the payer's cheque; a payment takes the stored
        // bank's name and ignores BankName. The duplicate check and the insert below use this same
        // name.
        const QString bankName = receipt ? BankName : bank.BankName;
        if (cheque.ChequeExists(direction, BankID, bankName, AccountNo, ChequeNum))
            return fail(DuplicateChequeText);
        // With ReceivedAccountID 12, OrigAccountID 15 and account 7, a receipt debits 12 and
        // credits 7, while a payment debits 7 and credits 15.
        const int debitAccID = receipt ? bank.ReceivedAccountID : AccountID;
        const int creditAccID = receipt ? AccountID : bank.OrigAccountID;
        int entryID = 0;
        const int chequeID = cheque.InsertCheque(GroupID, BankID, ChequeNum, AccountNo, Title, Amount, ChequeDate,
                                                 VoucherDate, creditAccID, debitAccID, direction, Details,
                                                 bankName, entryID, false);
        if (chequeID < 1)
            return fail(cheque.GetLastError());
        int id = 0;
        int voucherID = 0;
        GetNewIDs(id, voucherID);
        // EntryID is passed as -1 and stored as NULL: the voucher is tied to its cheque alone,
        // which is why DeleteVoucher follows ChequeID for this method.
        insertRow(voucherID, id, VoucherType, VoucherDate, vmCheque, AccountID, Details, Amount, -1, chequeID,
                  GroupID);
        Transaction->commit();
        return voucherID;
    } catch (const std::exception& e) {
        return fail(ExceptionText(e));
    }
}

// A failure rolls back at once, which also restores the voucher's row that DeleteVoucher has just
// deleted. The text is copied to LastError because the local cheque object ends with this call.
bool TVoucher::deleteCheque(int ChequeID)
{
    TCheque cheque(Connection, Transaction);
    try {
        if (cheque.DeleteCheque(ChequeID))
            return true;
        LastError = cheque.GetLastError();
    } catch (const std::exception& e) {
        LastError = ExceptionText(e);
    }
    Transaction->rollbackQuietly();
    return false;
}
