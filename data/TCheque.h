#pragma once

#include "TDataClass.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>


// How a cheque was registered. Stored in Cheques.Direction as 1, 2 and 3.
enum class TChequeDirection { cdOutgoing, cdIncoming, cdLocalOutgoing };

// The stored value of a direction (1, 2, 3).
int ChequeDirectionValue(TChequeDirection Direction);
// The direction of a stored value; False (Direction untouched) for any other value.
bool ChequeDirectionFromValue(int Value, TChequeDirection& Direction);

// Cheque states (Cheques.StateID) and operation kinds (ChequeTrans.StateID).
namespace ChequeState {
constexpr int Waiting = 1;
constexpr int Cashed = 2;
constexpr int Returned = 3;
constexpr int Withdrawn = 4;
constexpr int Reversed = 5;
}
namespace ChequeOperation {
constexpr int Insertion = 1;
constexpr int Pay = 2;
constexpr int Return = 3;
constexpr int Withdraw = 4;
constexpr int Reverse = 5;
constexpr int Delay = 10;
}

// Widths, in characters, of the cheque columns the program writes.
namespace ChequeColumns {
constexpr int AccountNo = 50;
constexpr int BankName = 250;       // Cheques.BankName
constexpr int Title = 120;
constexpr int Details = 200;        // Cheques.Details
constexpr int TransDetails = 250;   // ChequeTrans.Details
constexpr int BankOwnName = 100;    // Banks.BankName
constexpr int BankAccountNo = 50;   // Banks.AccountNo
}

// One Cheques row.
struct TChequeInfo
{
    int ChequeID = 0;
    int BankID = 0;
    QString BankName;
    QString Title;
    int CreditAccID = -1;
    int DebitAccID = -1;       // -1 when NULL (a local cheque before it is cashed)
    TChequeDirection Direction = TChequeDirection::cdOutgoing;
    int StateID = 0;
    int ChequeNum = 0;
    QString AccountNo;
    QString Details;
    double ChequeValue = 0;
    QDateTime EntryDate;
    QDateTime ChequeDate;
    QDateTime UpdatedTime;     // the insertion time on the server
    int UserID = 0;
    int GroupID = -1;          // -1 when NULL
};

// One Banks row.
struct TBankInfo
{
    int BankID = 0;
    int AccountID = 0;
    QString BankName;
    int OrigAccountID = 0;
    int ReceivedAccountID = 0;
    int LocalAccountID = 0;
    QString AccountNo;
    int GroupID = -1;          // -1 when NULL: every user sees the bank
    bool BookManagement = false;
};
using TBanks = QList<TBankInfo>;

// One ChequeBooks row (its Exceptions are read by the number suggestion only).
struct TChequeBook
{
    int BookID = 0;
    int BankID = 0;
    int FromChequeNo = 0;
    int ToChequeNo = 0;
    bool Enabled = false;
};
using TBooks = QList<TChequeBook>;

// The record class of cheques, their history, banks and cheque books: the
// only writer of tables Cheques, ChequeTrans, Banks and ChequeBooks. It works
// on the main connection and the shared transaction and posts through the
// data module's posting routines (dmData). Unless a method says otherwise it
// catches every failure, puts the text in LastError, returns False or -1 and
// does not commit.
class TCheque : public TDataClass
{
public:
    using TDataClass::TDataClass;

    // ---- Cheques and history ----

    // Inserts the cheque in state 1 with its history row (kind 1, dated
    // EntryDate) and, unless local, its insertion entry: debit DebitAccID,
    // credit CreditAccID, the lines dated EntryDate with the Details as text,
    // the title "شيك: " + Details at the server's time. The new ChequeID, or -1
    // with LastError and the shared transaction rolled back (an EntryDate
    // before the open date, an amount not above zero, an overlong text or an
    // account of -1 are refused before anything is written). EntryID receives
    // the entry number (0 for a local cheque). Commits only when Commit.
    int InsertCheque(int GroupID, int BankID, int ChequeNum, const QString& AccountNo,
                     const QString& Title, double ChequeValue, const QDateTime& ChequeDate,
                     const QDateTime& EntryDate, int CreditAccID, int DebitAccID,
                     TChequeDirection Direction, const QString& Details, const QString& BankName,
                     int& EntryID, bool Commit);
    // One history row; UserName is the database's current user.
    bool InsertChequeTrans(int ChequeID, int Kind, const QDateTime& TransTime, const QString& Details,
                           int EntryID);
    // Sets StateID (and Details when not empty).
    bool SetState(int ChequeID, int StateID, const QString& Details);
    // The same, only while the cheque is still in ExpectedState: the state
    // re-read inside the unit of work. False with ChangedText() when the row
    // has left that state (another user acted first) or is gone.
    bool ChangeState(int ChequeID, int ExpectedState, int StateID, const QString& Details);
    static QString ChangedText();
    bool SetChequeDate(int ChequeID, const QDateTime& ChequeDate);
    bool SetDetails(int ChequeID, const QString& Details);
    bool SetDebitAccount(int ChequeID, int AccountID);
    bool SetCreditAccount(int ChequeID, int AccountID);
    // True with Info filled when the cheque exists; False, Info and LastError
    // untouched, when it does not; False with LastError on a failure.
    bool GetCheque(int ChequeID, TChequeInfo& Info);
    // True with VoucherID when a voucher refers to the cheque.
    bool GetChequeVoucher(int ChequeID, int& VoucherID);
    // A cheque in state 1, 2 or 3 with the same account number and number and,
    // for an incoming cheque, the same bank name, else the same BankID (texts
    // compared trimmed). Exceptions pass.
    bool ChequeExists(TChequeDirection Direction, int BankID, const QString& BankName,
                      const QString& AccountNo, int ChequeNum);
    // Deletes the cheque's entries with their document links, its history
    // rows, its own document links and its row;
    // commits on success, rolls back on failure. Exceptions of reading the
    // history pass.
    bool DeleteCheque(int ChequeID);
    bool DeleteChequeTrans(int ChequeID);
    bool DeleteChequeRow(int ChequeID);
    // The positive EntryIDs of the history rows as text (exceptions pass).
    QStringList GetChequeEntryIDs(int ChequeID);
    // Every history row's EntryID as text, 0 and NULL ones as "0", in the order
    // of the rows (TransID).
    bool GetChequeEntryIDs(int ChequeID, QStringList& List);
    // The EntryID of the insertion history row (the first row of kind 1 by
    // TransID); 0 when there is none or it carries none; -1 on a failure.
    int GetInsertionEntryID(int ChequeID);
    // Up to 20 distinct values of the most recent cheques in state 1 or 2 of
    // the user's groups: account numbers and bank names of incoming cheques,
    // titles of the given stored direction.
    bool GetRecentAccountNos(int UserID, QStringList& List);
    bool GetRecentBankNames(int UserID, QStringList& List);
    bool GetRecentTitles(int UserID, int Direction, QStringList& List);

    // ---- Banks ----

    // The bank, read only when the logged-in user (the posting options'
    // user) may use it, as GetBanks lists it, decided by the engine: of no
    // group or one of his (GroupBankSql) and every account it names one he
    // may see (VisibleOrGoneBankSql; one gone: the administrator alone).
    // Otherwise False with LastError: OtherGroupBankText, HiddenBankText
    // naming the first account he may not see (each as BankReadText says
    // it), or "رقم البنك غير موجود" when the bank does not exist.
    bool GetBank(int BankID, TBankInfo& Bank);
    // The bank of a cheque the logged-in user may see (ChequeVisible, its
    // bank's accounts included), for the cheque's own operations: its group
    // is not asked, as the cheques list does not ask it. Otherwise False
    // with LastError (HiddenChequeText, or no bank).
    bool GetChequeBank(int ChequeID, TBankInfo& Bank);
    // The banks the user may see: no group or one of the user's groups, and
    // an own account the user may see (or none); one whose account is gone
    // is listed to the administrator only (TAccount::NoneVisibleOrGoneSql).
    void GetBanks(TBanks& Banks, int UserID);
    // The condition on a bank (alias b) that the user of :UserID may see
    // every account it names, or that it names none: its own account, its
    // local one and its outgoing and incoming cheques accounts (a cheque's
    // operations post to them). The banks offered for a choice.
    static QString VisibleBankSql();
    // The same, where an account that no longer exists is seen by the user
    // of :SeesGone = 1 alone (TAccount::NoneVisibleOrGoneSql).
    static QString VisibleOrGoneBankSql();
    // The condition on a bank (alias b) that it is of no group or of one of
    // the groups of the user of :UserID (a bank "private to its group" is
    // for that group's members alone), as GetBanks lists them.
    static QString GroupBankSql();
    // GroupBankSql and VisibleOrGoneBankSql: the banks the user of :UserID
    // may use, as GetBanks lists them and GetBank and the banks' writers
    // read and write them.
    static QString UsableOrGoneBankSql();
    // The condition on a cheque (alias c, its bank joined as alias b) that
    // the user of :UserID may see every account it names or that its
    // operations post to: its own two and its bank's (VisibleOrGoneBankSql);
    // an account gone is seen by :SeesGone = 1 alone.
    static QString VisibleChequeSql();
    // A condition true when ChequeIDColumn names no cheque (NULL) or one the
    // user of :UserParam may see by VisibleChequeSql's accounts, decided by
    // the engine for the row (a record that names a cheque: a voucher). An
    // account gone hides it.
    static QString ChequeSeenSql(const QString& ChequeIDColumn, const QString& UserParam = QStringLiteral("UserID"));
    // Whether the logged-in user (the posting options' user) may see the
    // cheque by VisibleChequeSql; False with LastError (a refusal naming no
    // account) when he may not or it is gone. Every operation on a cheque
    // asks it first.
    bool ChequeVisible(int ChequeID);
    // The refusal of ChequeVisible.
    static QString HiddenChequeText();
    // The writers of banks ask, whoever calls, whether the bank is the
    // logged-in user's by its group (GroupBankSql) and whether he may see
    // every account the bank names (VisibleOrGoneBankSql), as the banks are
    // listed to him: UpdateBank and DeleteBank of the bank as stored,
    // InsertBank and UpdateBank of the group and accounts it would have once
    // written (the local cheques' account is kept as stored). A bank of
    // another group is refused with OtherGroupBankText, one whose account he
    // may not see with HiddenBankText, and the write itself holds the same
    // conditions, so nothing is written if they change between.
    bool InsertBank(const TBankInfo& Bank);
    bool UpdateBank(const TBankInfo& Bank);
    bool DeleteBank(int BankID);
    // The refusal of a bank that names the account AccountTitle that the
    // user may not see: which account, nothing of what it holds.
    static QString HiddenBankText(const QString& AccountTitle);
    // The refusal of a bank private to a group the user is not in.
    static QString OtherGroupBankText();
    // A writer's refusal of a bank (HiddenBankText, OtherGroupBankText) as
    // a read of it says it (GetBank, the balances): the bank cannot be used,
    // for the same reason.
    static QString BankReadText(const QString& WriteRefusal);
    // Sums of the bank's waiting cheques: outgoing and local, incoming.
    bool GetPendingSums(int BankID, double& Outgoing, double& Incoming);
    // The same in smallest units of the posting precision, summed exactly.
    bool GetPendingUnits(int BankID, qint64& Outgoing, qint64& Incoming);
    // The ledger balance of the bank's account (debit - credit) and its
    // waiting cheques. Refused (False, LastError) when the logged-in user
    // (the posting options' user) may not see the bank's account: no
    // figure of it, nor any answer that depends on one. Exceptions pass.
    bool GetBankBalance(int BankID, double& Balance, double& Outgoing, double& Incoming);
    // The same figures in smallest units of the posting precision, each
    // summed exactly in the database. False with LastError when the bank or
    // a sum cannot be read, or the user may not see the bank's account.
    bool GetBankBalanceUnits(int BankID, qint64& Balance, qint64& Outgoing, qint64& Incoming);

    // ---- Cheque books and numbering ----

    // The condition on a bank (alias b) that the user of :UserID may use its
    // books: GroupBankSql and VisibleBankSql.
    static QString UsableBankSql();
    // The books of a bank the logged-in user may use (UsableBankSql); the
    // books of any other bank are not found.
    bool GetBooks(int BankID, TBooks& Books);
    // False with LastError when the book is not there (NoBookText) or its
    // bank is not the user's to use, told as its writers tell it.
    bool GetBook(int BookID, TChequeBook& Book);
    // The writers of books ask it too, whoever calls: a book of a bank of a
    // group the logged-in user is not in is refused with OtherGroupBookText,
    // one of a bank one of whose accounts he may not see (VisibleBankSql)
    // with HiddenBookText, before anything of the bank's other books is
    // looked at, and the write itself holds the same conditions. A book is
    // refused when its numbers meet those of another book of the same bank
    // (the message names that book), or when its first number passes its
    // last.
    bool InsertBook(const TChequeBook& Book);
    // Keeps the book's Exceptions.
    bool UpdateBook(const TChequeBook& Book);
    bool DeleteBook(int BookID);
    // The refusal of a book whose bank names the account AccountTitle that
    // the user may not see: which account, nothing of what it holds.
    static QString HiddenBookText(const QString& AccountTitle);
    // The refusal of a book of a bank private to a group the user is not in.
    static QString OtherGroupBookText();
    // The highest number of the bank's outgoing and local cheques in state 1
    // to 3; 0 when none; -1 on a failure (shown).
    int GetMaxChequeNum(int BankID);
    // Whether ChequeNo is usable by the enabled book that ends first at or
    // after it; NoBook when there is no such book.
    bool IsChequeNoInBook(int BankID, int ChequeNo, bool& NoBook);
    // The next usable number of the bank's books; -1 when there is none.
    int GetNextBookChequeNo(int BankID);

    // Whether a number is an item of an Exceptions text.
    static bool IsException(const QString& Exceptions, int ChequeNo);
    // Why Text does not fit a column of Limit characters named Caption; empty
    // when it fits.
    static QString TooLongText(const QString& Caption, const QString& Text, int Limit);

private:
    void showError(const QString& Text);
    // The bank's row, whoever may use it; False with "رقم البنك غير موجود"
    // when it is not there. For the writers' own checks only.
    bool readBankRow(int BankID, TBankInfo& Bank);
    // The one bank row Sql selects; False with "رقم البنك غير موجود" when
    // there is none.
    bool readOneBank(const QString& Sql, const QList<QPair<QString, QVariant>>& Params, TBankInfo& Bank);
    // True when the logged-in user may see every account of the bank
    // (VisibleBankSql); otherwise False with LastError.
    bool bankVisible(const TBankInfo& Bank);
    // True when the logged-in user may use the bank's books, asked by the
    // engine (UsableBankSql); otherwise False with LastError:
    // OtherGroupBookText, HiddenBookText naming the first account he may not
    // see, or a failure. True for a bank that is not there.
    bool bookBankVisible(int BankID);
    // Whether the logged-in user sees records whose account is gone, as the
    // :SeesGone parameter (1 or 0); False with LastError on a failure.
    bool readSeesGone(int& SeesGone);
    // The first account of the bank row that From gives (alias b, with
    // Params) that the logged-in user may not see, asked by the engine as
    // VisibleBankSql asks it, or as VisibleOrGoneBankSql with :SeesGone when
    // SeesGone is 0 or 1; 0 for none or no row. False with LastError on a
    // failure.
    bool hiddenBankAccount(const QString& From, QList<QPair<QString, QVariant>> Params, int SeesGone, int& Account);
    // Whether the bank row that From gives (alias b, with Params) is of a
    // group the logged-in user is not in (not GroupBankSql); False for no
    // row. False with LastError on a failure.
    bool bankOfOtherGroup(const QString& From, QList<QPair<QString, QVariant>> Params, bool& Other);
    // An account's caption, or its number when it cannot be read.
    QString accountTitle(int AccountID);
    // True when the logged-in user may see every account of the stored bank
    // StoredBankID (none: 0) and of Written (none: nullptr), asked as
    // hiddenBankAccount asks, and each is of no group or one of his;
    // otherwise False with LastError: OtherGroupBankText, HiddenBankText
    // naming the first account he may not see, or a failure.
    bool bankWritable(int StoredBankID, const TBankInfo* Written, int SeesGone);
    // After a bank's write that holds the same condition: True when it
    // wrote its row; otherwise False with LastError, HiddenBankText when an
    // account is now hidden from the user, else GoneText.
    bool bankWritten(int StoredBankID, const TBankInfo* Written, int SeesGone, const QString& GoneText);
    // After a book's write that holds UsableBankSql: True when it wrote its
    // row; otherwise False with LastError, bookBankVisible's refusal when
    // the bank is now not the user's to use, else GoneText.
    bool bookWritten(int BankID, const QString& GoneText);
    // True when Refusal is empty; otherwise False with Refusal in LastError.
    bool passes(const QString& Refusal);
    // A failure's text goes into LastError; a lock conflict explained by
    // LockedSentence when one is given.
    bool execute(const QString& Sql, const QList<QPair<QString, QVariant>>& Params,
                 const QString& LockedSentence = QString());
    // execute, and exactly one row must change: False with GoneText when
    // none did (another user removed the row first).
    bool executeOne(const QString& Sql, const QList<QPair<QString, QVariant>>& Params, const QString& GoneText,
                    const QString& LockedSentence = QString());
    // Runs the query and calls EachRow on every row; False with LastError on
    // a failure.
    bool select(const QString& Sql, const QList<QPair<QString, QVariant>>& Params,
                const std::function<void()>& EachRow);
    bool recentValues(const QString& Column, const QString& Condition, int UserID, int Direction,
                      QStringList& List);
    void readBank(TBankInfo& Bank);
    // True when no other book of the bank shares a number with Book (its
    // BookID excluded); takes the bank's row for the rest of the
    // transaction.
    bool overlapFree(int BankID, const TChequeBook& Book);
    // IsChequeNoInBook, with the first number of the book that judged.
    bool bookFor(int BankID, int ChequeNo, bool& NoBook, int& FromChequeNo);
};
