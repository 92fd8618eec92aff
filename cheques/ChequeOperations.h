#pragma once

#include "TCheque.h"

#include <QDate>
#include <QDateTime>
#include <QString>

class QWidget;

// What may be done with a cheque once it is registered, and doing it: pay,
// return, withdraw and delay (confirmed in the operation dialog), reverse and
// delete (after a question), and the change of its details. The guards are
// the rules of the cheques window's buttons; every writer applies its guard
// again to the cheque as it stands inside its own unit of work, re-checks the
// user's right where it runs, and commits or rolls back everything it wrote.
namespace ChequeOperations {

// ---- Guards: the refusal text, empty when the operation is allowed ----

// Waiting, and due on or before the server's day.
QString PayRefusal(const TChequeInfo& Cheque, const QDateTime& ServerNow);
// Waiting, and due on or before the computer's day.
QString ReturnRefusal(const TChequeInfo& Cheque, const QDate& Today);
// Waiting.
QString WithdrawRefusal(const TChequeInfo& Cheque);
QString DelayRefusal(const TChequeInfo& Cheque);
// Cashed, and inserted no more than AllowedHours before the server's time.
QString ReverseRefusal(const TChequeInfo& Cheque, const QDateTime& ServerNow, int AllowedHours);
// Inserted by this user less than 24 hours before the server's time, and
// waiting or cashed.
QString DeleteRefusal(const TChequeInfo& Cheque, int UserID, const QDateTime& ServerNow);

// The guard of an operation kind (2 pay, 3 return, 4 withdraw, 10 delay,
// 5 reverse), with the server's time read now and the settings of the
// logged-in user. Errors of the time read pass to the caller.
QString Refusal(int Operation, const TChequeInfo& Cheque);

// ---- The operation dialog's confirmation ----

struct Request
{
    int ChequeID = 0;
    int Operation = 0;          // 2 pay, 3 return, 4 withdraw, 10 delay
    bool EarlierDate = false;   // "تاريخ سابق": OperationDate, else the server's time
    QDate OperationDate;
    QDate DelayTo;              // delay: the new due date
    QString Details;            // the operation's text
    bool Cash = false;          // pay: received in the chosen account
    int SelectedAccountID = -1;
};

struct Outcome
{
    enum class Kind {
        Done,       // written and committed; Message (when not empty) tells so
        Refused,    // nothing written; Message is a plain warning
        Failed,     // nothing left; Title and Message go to the error dialog
    };
    Kind kind = Kind::Done;
    QString Title;
    QString Message;
    bool done() const { return kind == Kind::Done; }
};

// Carries out a confirmed pay, return, withdraw or delay on Store's pair (the
// main connection and the shared transaction) and posts through dmData.
Outcome Apply(TCheque& Store, const Request& Request);

// ---- Reverse, delete and the details change, after their questions ----

// Reverses a cashed cheque: history row kind 5, state 5, the entry that
// cancels its net effect.
Outcome Reverse(TCheque& Store, int ChequeID);
// Deletes a cheque with its entries, history and document links, its
// voucher's way when a voucher refers to it.
Outcome Delete(TCheque& Store, int ChequeID);
// Stores the new Details and gives the insertion entry (if the cheque has
// one) the new text; commits.
Outcome ChangeDetails(TCheque& Store, int ChequeID, const QString& Details);

// ---- The cheques window's handlers, for its buttons ----
//
// Each reads the cheque afresh, refuses in a plain message when its guard
// does, asks its question or shows the operation dialog, and shows the
// outcome; it tells the window what it came to.
enum class Handled {
    Stopped,    // refused by its guard, the cheque not read, or the question answered no
    Ran,        // its dialog shown or its write tried, and nothing written
    Written,    // written and committed
};

Handled PayCheque(QWidget* Parent, TCheque& Store, int ChequeID);
Handled ReturnCheque(QWidget* Parent, TCheque& Store, int ChequeID);
Handled WithdrawCheque(QWidget* Parent, TCheque& Store, int ChequeID);
Handled DelayCheque(QWidget* Parent, TCheque& Store, int ChequeID);
Handled ReverseCheque(QWidget* Parent, TCheque& Store, int ChequeID);
Handled DeleteCheque(QWidget* Parent, TCheque& Store, int ChequeID);

// Shows an outcome: the message box of a refusal or of a success with a
// message, the error dialog (module "cheques") of a failure.
void ShowOutcome(QWidget* Parent, const Outcome& Result);

// The texts of the operations.
QString OperationCaption(int Operation);
QString SuccessText(int Operation);

} // namespace ChequeOperations
