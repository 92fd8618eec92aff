/*
 * Carries out what can be done to a cheque: pay, return, withdraw, delay, reverse, delete and
 * change of text, with the ledger entries these need. The handlers at the end, such as PayCheque,
 * read the cheque, stop with a message if a guard refuses it, then open a dialog or ask a
 * question. Apply, Reverse and deleteCheque read and judge the cheque again before they write,
 * because it may have changed while the user was deciding. Their result travels as an Outcome,
 * which ShowOutcome turns into a message and handled into the answer for the caller.
 */
#include "ChequeOperations.h"

#include "ApplicationTitle.h"
#include "ErrorText.h"
#include "FbTransaction.h"
#include "PostingAccounts.h"
#include "Prompts.h"
#include "RightCheck.h"
#include "TAccount.h"
#include "TSecurityClass.h"
#include "TTrans.h"
#include "TVoucher.h"
#include "TdmData.h"
#include "TextCut.h"
#include "TfmMain.h"
#include "TfmModifyCheque.h"

#include <QColor>

#include <exception>

namespace ChequeOperations {

namespace {

// Passed to ShowError with each failure, and also the title of the question ReverseCheque asks.
const QString ModuleKey = QStringLiteral("cheques");

// Texts of the operations and their failures.
const QString OperationErrorTitle = QStringLiteral("خطأ أثناء إجراء الشيك");
const QString StepErrorTitle = QStringLiteral("حدث خطأ أثناء إجراء الشيك");
const QString PayErrorTitle = QStringLiteral("حدث خطأ: ");
const QString ReverseErrorTitle = QStringLiteral("خطأ أثناء عكس الشيك");
const QString ReverseStepErrorTitle = QStringLiteral("حدث خطأ ");
const QString DeleteErrorTitle = QStringLiteral("لم يتم الحذف");
const QString BankErrorTitle = QStringLiteral("خطأ أثناء قراءة معلومات البنك");
const QString DebitAccountText = QStringLiteral("لابد من إختيار الحساب المدين");

// These two limits hold only while there is no main window; otherwise its own AllowedHours and
// DaysLimit count.
constexpr int DefaultAllowedHours = 2;
constexpr int DefaultDaysLimit = 31;
// The message in DeleteRefusal spells out 24 hours as fixed text, so a change here must be made
// there too.
constexpr int DeleteHours = 24;
// Trans.Details: every line of an operation's entry carries its text.
constexpr int LineDetails = 200;

int allowedHours()
{
    return fmMain != nullptr ? fmMain->AllowedHours : DefaultAllowedHours;
}

int daysLimit()
{
    return fmMain != nullptr ? fmMain->DaysLimit : DefaultDaysLimit;
}

// Without a main window the user is 0, which DeleteRefusal then compares with the cheque's own
// UserID.
int currentUserID()
{
    return fmMain != nullptr ? fmMain->UserID : 0;
}

// A missing main window or security object counts as having no right, so the writing operations
// refuse instead of going on unchecked.
bool mayWrite()
{
    return fmMain != nullptr && fmMain->Security != nullptr && fmMain->Security->CanUseChq();
}

Outcome done(const QString& Message = QString())
{
    return {Outcome::Kind::Done, QString(), Message};
}

// Rolls nothing back, so it may be returned only before an operation's first write. After that
// point a stop has to go through failed, or the earlier writes stay in the transaction.
Outcome refused(const QString& Message)
{
    return {Outcome::Kind::Refused, QString(), Message};
}

// Nothing of the operation may stay behind a failure.
Outcome failed(TCheque& Store, const QString& Title, const QString& Detail)
{
    // Only the store's transaction is rolled back here. Entry lines written through dmData are
    // undone with it only if dmData works in that same transaction.
    Store.Transaction->rollbackQuietly();
    return {Outcome::Kind::Failed, Title, Detail};
}

// Local outgoing cheques stand apart throughout: their insertion posted no entry, so returning one
// posts nothing and withdrawing one means deleting it.
bool isLocal(const TChequeInfo& Cheque)
{
    return Cheque.Direction == TChequeDirection::cdLocalOutgoing;
}

// The text of an operation's lines and title after its prefix.
QString entryText(const TBankInfo& Bank, const TChequeInfo& Cheque, const QString& Details)
{
    // Bank B, cheque 15, account 77 and details x give "B, #15, 77,x". The details come last, so a
    // long text pushes the line over its limit at the end.
    return Bank.BankName + QStringLiteral(", #") + QString::number(Cheque.ChequeNum) + QStringLiteral(", ")
           + Cheque.AccountNo + QStringLiteral(",") + Details;
}

QString lineTooLong(const QString& Text)
{
    return TCheque::TooLongText(QStringLiteral("تفاصيل القيد"), Text, LineDetails);
}

// Reads the cheque; a cheque that is gone is a failure told as such.
bool readCheque(TCheque& Store, int ChequeID, TChequeInfo& Cheque, QString& Error)
{
    // Only a cheque whose every account, and its bank's, the user may see.
    if (!Store.ChequeVisible(ChequeID)) {
        Error = Store.GetLastError();
        return false;
    }
    if (Store.GetCheque(ChequeID, Cheque))
        return true;
    // GetCheque can return false without an error text. That is taken to mean the row is no longer
    // there, and the user gets the text for a changed cheque instead of an empty message.
    Error = Store.GetLastError().isEmpty() ? TCheque::ChangedText() : Store.GetLastError();
    return false;
}

// Called only where no entry is touched: by Apply when the operation posts nothing and by
// ChangeDetails when the cheque has no insertion entry. The posting paths end with
// CheckEntry(entryID, true) and do not come through here.
Outcome commit(TCheque& Store, const QString& Message)
{
    try {
        Store.Transaction->commit();
    } catch (const std::exception& e) {
        return failed(Store, StepErrorTitle, ExceptionText(e));
    }
    return done(Message);
}

} // namespace

// ------------------------------------------------------------------ guards

QString PayRefusal(const TChequeInfo& Cheque, const QDateTime& ServerNow)
{
    if (Cheque.StateID != ChequeState::Waiting)
        return QStringLiteral("هذا الشيك لايمكن صرفه");
    // Only the days are compared. A cheque dated today at 15:00 can be paid at 09:00, while one
    // dated tomorrow at 00:00 has to wait.
    if (Cheque.ChequeDate.date() > ServerNow.date())
        return QStringLiteral("هذا الشيك لايمكن صرفه، حيث أن وقت الصرف لم يحن بعد");
    return QString();
}

QString ReturnRefusal(const TChequeInfo& Cheque, const QDate& Today)
{
    if (Cheque.StateID != ChequeState::Waiting)
        return QStringLiteral("هذا الشيك لايمكن تحويله إلى شيك مرتد");
    if (Cheque.ChequeDate.date() > Today)
        return QStringLiteral("هذا الشيك لايمكن تحويله إلى شيك مرتد، حيث أن وقت الصرف لم يحن بعد");
    return QString();
}

QString WithdrawRefusal(const TChequeInfo& Cheque)
{
    if (Cheque.StateID != ChequeState::Waiting)
        return QStringLiteral("هذا الشيك لايمكن سحبه");
    return QString();
}

QString DelayRefusal(const TChequeInfo& Cheque)
{
    if (Cheque.StateID != ChequeState::Waiting)
        return QStringLiteral("هذا الشيك لايمكن تأجيله، فقط يمكن تأجيل الشيك في وضع اﻹنتظار");
    return QString();
}

QString ReverseRefusal(const TChequeInfo& Cheque, const QDateTime& ServerNow, int AllowedHours)
{
    if (Cheque.StateID != ChequeState::Cashed)
        return QStringLiteral("يُمكن فقط عكس الشيك الذي تم صرفه");
    // A cheque without a valid update time is refused, since its age is unknown. The limit itself
    // still passes: with 2 hours allowed and a server time of 12:00, an update at 10:00 may be
    // reversed and one at 09:59 may not. The cast to qint64 keeps a large number of hours from
    // overflowing when it is turned into seconds.
    if (!Cheque.UpdatedTime.isValid() || Cheque.UpdatedTime < ServerNow.addSecs(-qint64(AllowedHours) * 3600))
        return QStringLiteral("لا يمكن عكس شيك مضى عليه أكثر من ") + QString::number(AllowedHours)
               + QStringLiteral(" ساعة");
    return QString();
}

QString DeleteRefusal(const TChequeInfo& Cheque, int UserID, const QDateTime& ServerNow)
{
    // Exactly 24 hours old still counts as recent, and an invalid update time never does.
    const bool recent = Cheque.UpdatedTime.isValid()
                        && Cheque.UpdatedTime >= ServerNow.addSecs(-qint64(DeleteHours) * 3600);
    const bool state = Cheque.StateID == ChequeState::Waiting || Cheque.StateID == ChequeState::Cashed;
    // All three conditions must hold: the user's own cheque, a recent one, and a waiting or cashed
    // state. They share one message, so the user is not told which of them failed.
    if (Cheque.UserID != UserID || !recent || !state)
        return QStringLiteral("لا يمكن حذف هذا الشيك: يُحذف فقط الشيك الذي أدرجه المستخدم نفسه قبل أقل من 24 "
                              "ساعة وهو في الانتظار أو مصروف");
    return QString();
}

QString Refusal(int Operation, const TChequeInfo& Cheque)
{
    // Pay and reverse are judged by the server's clock, return by the local date. An unknown
    // operation gets a text, not an empty string, because callers read an empty string as
    // permission.
    switch (Operation) {
    case ChequeOperation::Pay:
        return PayRefusal(Cheque, dmData->GetServerTime());
    case ChequeOperation::Return:
        return ReturnRefusal(Cheque, QDate::currentDate());
    case ChequeOperation::Withdraw:
        return WithdrawRefusal(Cheque);
    case ChequeOperation::Delay:
        return DelayRefusal(Cheque);
    case ChequeOperation::Reverse:
        return ReverseRefusal(Cheque, dmData->GetServerTime(), allowedHours());
    default:
        return QStringLiteral("عملية غير معروفة");
    }
}

QString OperationCaption(int Operation)
{
    switch (Operation) {
    case ChequeOperation::Pay:
        return QStringLiteral("صرف شيك");
    case ChequeOperation::Return:
        return QStringLiteral("إرتداد شيك");
    case ChequeOperation::Withdraw:
        return QStringLiteral("سحب شيك");
    case ChequeOperation::Delay:
        return QStringLiteral("تأجيل شيك");
    // Reverse has no caption here because it is confirmed by a question and not by the dialog that
    // shows these captions.
    default:
        return QString();
    }
}

QString SuccessText(int Operation)
{
    if (Operation == ChequeOperation::Pay)
        return QStringLiteral("تم إدراج القيد المزدوج للشيك");
    if (Operation == ChequeOperation::Return || Operation == ChequeOperation::Withdraw)
        return QStringLiteral("تم عكس الشيك");
    // A delay ends here with an empty text, and ShowOutcome shows no message for a successful
    // outcome without one.
    return QString();
}

// ------------------------------------------------------------ confirmation

Outcome Apply(TCheque& Store, const Request& R)
{
    const int op = R.Operation;
    // Reverse is a valid operation elsewhere but not here: it starts from the cashed state, while
    // everything below assumes a waiting cheque.
    if (op != ChequeOperation::Pay && op != ChequeOperation::Return && op != ChequeOperation::Withdraw
        && op != ChequeOperation::Delay)
        return refused(QStringLiteral("عملية غير معروفة"));
    if (!mayWrite())
        return refused(QString::fromUtf8(NoRightText));

    TChequeInfo cheque;
    TBankInfo bank;
    QDateTime now;
    QDateTime opDate;
    int debit = 0;    // the pay entry's debit account
    QString text;     // the lines' and the title's text
    try {
        QString error;
        if (!readCheque(Store, R.ChequeID, cheque, error))
            return failed(Store, OperationErrorTitle, error);
        if (!Store.GetChequeBank(R.ChequeID, bank))
            return failed(Store, BankErrorTitle, Store.GetLastError());
        // For a payment this one reading serves the due date guard, the default operation date and
        // the age limit, so midnight passing between the checks cannot make them disagree.
        now = dmData->GetServerTime();

        // The cheque as it stands now, whatever the window showed.
        const QString refusal = op == ChequeOperation::Pay ? PayRefusal(cheque, now) : Refusal(op, cheque);
        if (!refusal.isEmpty())
            return refused(refusal);
        // WithdrawRefusal looks at the state alone, so a local cheque needs its own test. Its
        // withdrawal runs through WithdrawCheque, which deletes it.
        if (op == ChequeOperation::Withdraw && isLocal(cheque))
            return refused(QStringLiteral("هذا الشيك لايمكن سحبه"));

        // A chosen date starts at midnight but is compared with the full current time. With a
        // limit of 31 days and now being 10 May 09:00, 9 April gives 10 May 00:00 and is refused,
        // while 10 April gives 11 May 00:00 and passes. An invalid date is refused with the same
        // message.
        opDate = R.EarlierDate ? QDateTime(R.OperationDate, QTime(0, 0)) : now;
        if (!opDate.isValid() || opDate.addDays(daysLimit()) < now)
            return refused(QStringLiteral("لا يُمكن إختيار تاريخ أقدم من ") + QString::number(daysLimit())
                           + QStringLiteral(" يوم"));
        if (op == ChequeOperation::Delay && !R.DelayTo.isValid())
            return refused(QStringLiteral("لابد من اختيار تاريخ التأجيل"));

        if (op == ChequeOperation::Pay) {
            // The user picks the debit account for a local cheque and for an incoming one paid in
            // cash. In the other cases it follows from the cheque or its bank, and
            // SelectedAccountID is ignored.
            const bool chosen = isLocal(cheque) || (cheque.Direction == TChequeDirection::cdIncoming && R.Cash);
            if (chosen) {
                if (R.SelectedAccountID == -1)
                    return refused(DebitAccountText);
                // Only an account the user may see.
                if (fmMain == nullptr || fmMain->Accounts == nullptr
                    || !fmMain->Accounts->IsVisibleToUser(R.SelectedAccountID, currentUserID()))
                    return refused(DebitAccountText);
                debit = R.SelectedAccountID;
            } else {
                // An outgoing payment debits the account that the insertion credited, which clears
                // it. An incoming cheque that is not paid in cash goes to the bank's account.
                debit = cheque.Direction == TChequeDirection::cdOutgoing ? cheque.CreditAccID : bank.AccountID;
            }
            // The bank's own account takes a side of every payment but an
            // incoming cheque's paid in cash.
            if (!(cheque.Direction == TChequeDirection::cdIncoming && R.Cash)) {
                const QString missing = PostingAccounts::Refusal({PostingAccounts::BankAccount(bank.BankName, bank.AccountID)});
                if (!missing.isEmpty())
                    return refused(missing);
            }
        }
        text = entryText(bank, cheque, R.Details);
        const bool posts = op == ChequeOperation::Pay
                           || ((op == ChequeOperation::Return || op == ChequeOperation::Withdraw) && !isLocal(cheque));
        // Both lengths are checked before the first write, so a long text is a plain refusal with
        // nothing to undo. The line is measured with the payment prefix for returns and
        // withdrawals too. That works because the two prefixes are equally long, nine characters
        // each, and must stay so.
        QString tooLong = TCheque::TooLongText(QStringLiteral("تفاصيل المعاملة"), R.Details, ChequeColumns::Details);
        if (tooLong.isEmpty() && posts)
            tooLong = lineTooLong(QStringLiteral("صرف شيك: ") + text);
        if (!tooLong.isEmpty())
            return refused(tooLong);
    } catch (const std::exception& e) {
        return failed(Store, StepErrorTitle, ExceptionText(e));
    }

    // The unit of work. Its first write moves the cheque on only from the
    // waiting state it was read in: a second user who got there first makes
    // it fail, and nothing is written twice.
    const int newState = op == ChequeOperation::Delay ? ChequeState::Waiting : op;
    // The operation's number is stored as the new state, so Pay, Return and Withdraw must keep the
    // same values as the states they lead to. Pay has to equal Cashed, or ReverseRefusal would
    // turn down every paid cheque. A delay goes from waiting to waiting.
    if (!Store.ChangeState(R.ChequeID, ChequeState::Waiting, newState, R.Details))
        return failed(Store, StepErrorTitle, Store.GetLastError());

    const bool local = isLocal(cheque);
    const bool posts = op == ChequeOperation::Pay || (op != ChequeOperation::Delay && !local);
    int entryID = 0;
    if (posts) {
        // The number is fetched before the history row is written, because that row records it. It
        // stays 0 when the operation posts nothing.
        entryID = dmData->GetNewEntryID();
        if (entryID == -1)
            return failed(Store, op == ChequeOperation::Pay ? PayErrorTitle : ReverseErrorTitle, dmData->LastError);
    }
    if (!Store.InsertChequeTrans(R.ChequeID, op, opDate, R.Details, entryID))
        return failed(Store, OperationErrorTitle, Store.GetLastError());
    // The new date takes effect through the guards: PayRefusal and ReturnRefusal hold the cheque
    // back until that day comes.
    if (op == ChequeOperation::Delay
        && !Store.SetChequeDate(R.ChequeID, QDateTime(R.DelayTo, QTime(0, 0))))
        return failed(Store, StepErrorTitle, Store.GetLastError());
    // What stops here is a delay, or the return of a local cheque; the withdrawal of a local
    // cheque was refused above.
    if (!posts)
        return commit(Store, QString());

    const double amount = cheque.ChequeValue;
    if (op == ChequeOperation::Pay) {
        const int credit = cheque.Direction == TChequeDirection::cdIncoming ? cheque.DebitAccID
                           : local                                         ? cheque.CreditAccID
                                                                           : bank.AccountID;
        const QString lineText = QStringLiteral("صرف شيك: ") + text;
        // The first amount is the credit and the second the debit. For an incoming cheque of 500
        // put into the bank, the bank's account gets 0 and 500, and the account the cheque was
        // held on gets 500 and 0.
        if (!dmData->AddTrans(debit, entryID, 2, lineText, 0, amount, opDate)
            || !dmData->AddTrans(credit, entryID, 2, lineText, amount, 0, opDate))
            return failed(Store, PayErrorTitle, dmData->LastError);
        // The side the entry moved is the cheque's new account.
        bool pair = true;
        // Reverse relies on this stored pair to undo insertion and payment in one entry. Say an
        // outgoing cheque was inserted as debit 12, credit 40, and paid as debit 40, credit 70.
        // The pair becomes 12 and 70, and account 40 is already back to zero.
        if (cheque.Direction == TChequeDirection::cdOutgoing)
            pair = Store.SetCreditAccount(R.ChequeID, bank.AccountID);
        else if (cheque.Direction == TChequeDirection::cdIncoming)
            pair = Store.SetDebitAccount(R.ChequeID, debit);
        else
            pair = Store.SetDebitAccount(R.ChequeID, debit) && Store.SetCreditAccount(R.ChequeID, bank.AccountID);
        if (!pair)
            return failed(Store, PayErrorTitle, Store.GetLastError());
        // CheckEntry comes last in each posting, when both lines and the title are in place;
        // called earlier it would see an incomplete entry.
        if (!dmData->AddTransTitle(entryID, cheque.GroupID, lineText, 2, 0, amount, QDateTime(), QString())
            || !dmData->CheckEntry(entryID, true))
            return failed(Store, PayErrorTitle, dmData->LastError);
        return done(SuccessText(op));
    }

    // Return and withdraw undo the insertion entry.
    const QString lineText = QStringLiteral("عكس شيك: ") + text;
    // The sides are swapped against the insertion: the cheque's debit account now gets the amount
    // as credit, and its credit account gets it as debit. A waiting cheque still has the pair it
    // was inserted with.
    if (!dmData->AddTrans(cheque.DebitAccID, entryID, 2, lineText, amount, 0, opDate)
        || !dmData->AddTrans(cheque.CreditAccID, entryID, 2, lineText, 0, amount, opDate)
        || !dmData->AddTransTitle(entryID, cheque.GroupID, lineText, 2, 0, amount, opDate, QString())
        || !dmData->CheckEntry(entryID, true))
        return failed(Store, ReverseErrorTitle, dmData->LastError + QLatin1Char('\n') + Store.GetLastError());
    return done(SuccessText(op));
}

// --------------------------------------------------- reverse, delete, details

Outcome Reverse(TCheque& Store, int ChequeID)
{
    if (!mayWrite())
        return refused(QString::fromUtf8(NoRightText));
    TChequeInfo cheque;
    QDateTime now;
    try {
        QString error;
        if (!readCheque(Store, ChequeID, cheque, error))
            return failed(Store, ReverseStepErrorTitle, error);
        now = dmData->GetServerTime();
    } catch (const std::exception& e) {
        return failed(Store, ReverseStepErrorTitle, ExceptionText(e));
    }
    // The age is judged again here, after the user's answer. With 2 hours allowed, a cheque cashed
    // at 10:00 passes the handler's check at 11:59 but is refused if the question is answered at
    // 12:01.
    const QString refusal = ReverseRefusal(cheque, now, allowedHours());
    if (!refusal.isEmpty())
        return refused(refusal);
    // The title holds the whole text; the lines take as much of it as their
    // column holds, as the ledger's own reversal does.
    const QString title = QStringLiteral("عكس شيك: ") + cheque.Details;
    const QString lineText = LeftWholeCharacters(title, LineDetails);

    // Comes before the entry for the same reason as in Apply: it succeeds only from the cashed
    // state, so two users reversing the same cheque cannot both post an entry.
    if (!Store.ChangeState(ChequeID, ChequeState::Cashed, ChequeState::Reversed, QString()))
        return failed(Store, ReverseStepErrorTitle, Store.GetLastError());
    const int entryID = dmData->GetNewEntryID();
    if (entryID == -1)
        return failed(Store, ReverseErrorTitle, dmData->LastError);
    if (!Store.InsertChequeTrans(ChequeID, ChequeOperation::Reverse, now,
                                 QStringLiteral("عكس الشيك:") + cheque.Details, entryID))
        return failed(Store, ReverseStepErrorTitle, Store.GetLastError());
    const double amount = cheque.ChequeValue;
    // The accounts are those the payment left on the cheque, so the money goes back from where it
    // ended up, for example the bank, and not from the account used at insertion.
    if (!dmData->AddTransTitle(entryID, cheque.GroupID, title, 2, 0, amount, QDateTime(), QString())
        || !dmData->AddTrans(cheque.DebitAccID, entryID, 2, lineText, amount, 0)
        || !dmData->AddTrans(cheque.CreditAccID, entryID, 2, lineText, 0, amount)
        || !dmData->CheckEntry(entryID, true))
        return failed(Store, ReverseErrorTitle, dmData->LastError);
    return done(QStringLiteral("تم عكس القيد المزدوج للشيك"));
}

namespace {

Outcome deleteCheque(TCheque& Store, int ChequeID, bool AsWithdrawal)
{
    if (!mayWrite())
        return refused(QString::fromUtf8(NoRightText));
    try {
        TChequeInfo cheque;
        QString error;
        if (!readCheque(Store, ChequeID, cheque, error))
            return failed(Store, DeleteErrorTitle, error);
        // As a withdrawal, only the waiting state and the local direction count; who entered the
        // cheque and how long ago matter only for a plain deletion.
        const QString refusal = AsWithdrawal
                                    ? (isLocal(cheque) ? WithdrawRefusal(cheque) : QStringLiteral("هذا الشيك لايمكن سحبه"))
                                    : DeleteRefusal(cheque, currentUserID(), dmData->GetServerTime());
        if (!refusal.isEmpty())
            return refused(refusal);

        // A cheque of a voucher goes with its voucher: the voucher store
        // deletes the voucher, the cheque, its history and its entries.
        int voucherID = 0;
        // This has to be asked before DeleteCheque. Deleting just the cheque would leave its
        // voucher behind without it.
        if (Store.GetChequeVoucher(ChequeID, voucherID)) {
            TVoucher voucher(Store.Connection, Store.Transaction);
            if (!voucher.DeleteVoucher(voucherID))
                return {Outcome::Kind::Failed, DeleteErrorTitle, voucher.GetLastError()};
            return done();
        }
        if (!Store.DeleteCheque(ChequeID))
            return {Outcome::Kind::Failed, DeleteErrorTitle, Store.GetLastError()};
    } catch (const std::exception& e) {
        return failed(Store, DeleteErrorTitle, ExceptionText(e));
    }
    return done();
}

} // namespace

Outcome Delete(TCheque& Store, int ChequeID)
{
    return deleteCheque(Store, ChequeID, false);
}

Outcome ChangeDetails(TCheque& Store, int ChequeID, const QString& Details)
{
    if (!mayWrite())
        return refused(QString::fromUtf8(NoRightText));
    TChequeInfo cheque;
    QString error;
    if (!readCheque(Store, ChequeID, cheque, error))
        return failed(Store, StepErrorTitle, error);
    // The cheque's own text is written first and the entry's after it. If a later step fails,
    // failed takes the new text back, so cheque and entry keep matching.
    if (!Store.SetDetails(ChequeID, Details))
        return failed(Store, StepErrorTitle, Store.GetLastError());
    // -1 means the lookup failed, and 0 that the cheque has no insertion entry. In the second case
    // the text change is complete and only needs its commit.
    const int entryID = Store.GetInsertionEntryID(ChequeID);
    if (entryID == -1)
        return failed(Store, StepErrorTitle, Store.GetLastError());
    if (entryID == 0)
        return commit(Store, QString());
    // Built on the store's own transaction, so the entry's text and the cheque's text are saved or
    // undone together.
    TTrans trans(Store.Connection, Store.Transaction);
    if (!trans.UpdateEntryText(entryID, Details))
        return failed(Store, StepErrorTitle, trans.GetLastError());
    return done();
}

// ---------------------------------------------------------------- handlers

void ShowOutcome(QWidget* Parent, const Outcome& Result)
{
    // A refusal is a plain warning, while a failure goes to ShowError with its title, as something
    // broke during the work.
    switch (Result.kind) {
    case Outcome::Kind::Done:
        if (!Result.Message.isEmpty())
            prompts().message(Parent, ApplicationTitle::get(), Result.Message, Prompts::Icon::Information);
        break;
    case Outcome::Kind::Refused:
        prompts().message(Parent, ApplicationTitle::get(), Result.Message, Prompts::Icon::Warning);
        break;
    case Outcome::Kind::Failed:
        TfmMain::ShowError(ModuleKey, Result.Title, Result.Message);
        break;
    }
}

namespace {

// Reads the cheque and applies its guard; shows a refusal.
bool guarded(QWidget* Parent, TCheque& Store, int ChequeID, int Operation, TChequeInfo& Cheque)
{
    if (!Store.GetCheque(ChequeID, Cheque)) {
        if (Operation == ChequeOperation::Withdraw)
            TfmMain::ShowError(ModuleKey, QStringLiteral("خطأ أثناء السحب"), Store.GetLastError());
        return false;
    }
    if (!Store.ChequeVisible(ChequeID)) {
        prompts().message(Parent, ApplicationTitle::get(), Store.GetLastError(), Prompts::Icon::Warning);
        return false;
    }
    // This early check only spares the user a dialog or question that could not succeed. It
    // protects no write, since the cheque can still change before the user confirms.
    const QString refusal = Refusal(Operation, Cheque);
    if (refusal.isEmpty())
        return true;
    prompts().message(Parent, ApplicationTitle::get(), refusal, Prompts::Icon::Warning);
    return false;
}

QColor operationColor(int Operation)
{
    if (Operation == ChequeOperation::Pay)
        return QColor(Qt::darkGreen);
    if (Operation == ChequeOperation::Return)
        return QColor(Qt::red);
    return QColor(Qt::gray);
}

// Written means the operation succeeded. Ran means it was started but did not succeed, and
// Stopped, returned by the callers, that it ended before any attempt.
Handled handled(const Outcome& Result)
{
    return Result.done() ? Handled::Written : Handled::Ran;
}

Handled runDialog(QWidget* Parent, TCheque& Store, int ChequeID, int Operation)
{
    TChequeInfo cheque;
    if (!guarded(Parent, Store, ChequeID, Operation, cheque))
        return Handled::Stopped;
    // The dialog is created at first use without a parent and then kept for later operations, so
    // ShowOperation has to set it up afresh each time.
    if (!fmModifyCheque)
        fmModifyCheque = new TfmModifyCheque();
    // A bank that cannot be read is told by the dialog, which is not shown.
    if (!fmModifyCheque->ShowOperation(ChequeID, Operation, OperationCaption(Operation), operationColor(Operation)))
        return Handled::Ran;
    return fmModifyCheque->exec() == QDialog::Accepted ? Handled::Written : Handled::Ran;
}

Handled askDelete(QWidget* Parent, TCheque& Store, int ChequeID, bool AsWithdrawal)
{
    TChequeInfo cheque;
    // Visibility is tested before the question, which names the cheque's number, so a user who may
    // not see the cheque does not learn it here.
    if (!Store.ChequeVisible(ChequeID)) {
        prompts().message(Parent, ApplicationTitle::get(), Store.GetLastError(), Prompts::Icon::Warning);
        return Handled::Stopped;
    }
    if (!Store.GetCheque(ChequeID, cheque))
        return Handled::Stopped;
    if (!prompts().question(Parent, QStringLiteral("حذف شيك"),
                            QStringLiteral("هل تريد حذف الشيك رقم: ") + QString::number(cheque.ChequeNum)
                                + QStringLiteral(" مع القيود")))
        return Handled::Stopped;
    // The answer to the question is no guarantee: deleteCheque reads the cheque again and may
    // still refuse it.
    const Outcome result = deleteCheque(Store, ChequeID, AsWithdrawal);
    ShowOutcome(Parent, result);
    return handled(result);
}

} // namespace

Handled PayCheque(QWidget* Parent, TCheque& Store, int ChequeID)
{
    return runDialog(Parent, Store, ChequeID, ChequeOperation::Pay);
}

Handled ReturnCheque(QWidget* Parent, TCheque& Store, int ChequeID)
{
    return runDialog(Parent, Store, ChequeID, ChequeOperation::Return);
}

Handled WithdrawCheque(QWidget* Parent, TCheque& Store, int ChequeID)
{
    TChequeInfo cheque;
    // The cheque is read here to learn its direction, which decides between deletion and the
    // dialog. On the dialog's path runDialog runs the same guard a second time.
    if (!guarded(Parent, Store, ChequeID, ChequeOperation::Withdraw, cheque))
        return Handled::Stopped;
    // A local cheque has posted nothing: withdrawing it deletes it.
    if (isLocal(cheque))
        return askDelete(Parent, Store, ChequeID, true);
    return runDialog(Parent, Store, ChequeID, ChequeOperation::Withdraw);
}

Handled DelayCheque(QWidget* Parent, TCheque& Store, int ChequeID)
{
    return runDialog(Parent, Store, ChequeID, ChequeOperation::Delay);
}

Handled ReverseCheque(QWidget* Parent, TCheque& Store, int ChequeID)
{
    TChequeInfo cheque;
    if (!guarded(Parent, Store, ChequeID, ChequeOperation::Reverse, cheque))
        return Handled::Stopped;
    if (!prompts().question(Parent, ModuleKey, QStringLiteral("هل تريد عكس الشيك\n") + cheque.Details))
        return Handled::Stopped;
    const Outcome result = Reverse(Store, ChequeID);
    ShowOutcome(Parent, result);
    return handled(result);
}

Handled DeleteCheque(QWidget* Parent, TCheque& Store, int ChequeID)
{
    // No guard runs before the question here, so a cheque that is too old or was entered by
    // someone else is refused only after the user has confirmed.
    return askDelete(Parent, Store, ChequeID, false);
}

} // namespace ChequeOperations
