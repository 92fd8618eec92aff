#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <QList>

#include <exception>

class FbQuery;

// What names an account besides its own row: the accounts below it, journal
// lines, cheques, banks, vouchers, posting requests, stores and stock
// actions, clients and client groups, procedure definitions and executed
// procedures, instalment parts, entry and report templates, users' cash
// boxes and the organisation's settings (its columns and the account ids of
// its parameter list). An account any of them names cannot be deleted: a
// record left naming no account is listed to nobody but the administrator,
// and a record naming a private account must never outlive it and show
// itself to others.
namespace AccountHolders {

// One kind of record, as a refusal names it ("شيكات").
struct Held
{
    bool Children = false;   // accounts below it
    bool Lines = false;      // journal lines (the database refuses those itself)
    QStringList Kinds;       // every other kind of record that names it
};

// What names AccountID, read with Query in its transaction (which sees what
// that transaction wrote and did not commit) and again in a read-committed
// transaction of its own on Query's connection, started and ended here
// (which sees what other users committed after Query's snapshot began): a
// record that either sees counts. GoingClientID: the client that goes with the account
// (its own account), not counted; -1 for none. Columns that an older
// database does not have yet name nothing. Errors pass.
Held Read(FbQuery* Query, int AccountID, int GoingClientID = -1);

// The refusal for a held account: "لا يُمكن حذف الحساب، فهو مستخدم في: "
// and the kinds; the journal lines among them when there are.
QString RefusalText(const Held& What);
// The refusal text's beginning, by which a caller tells it apart.
QString RefusalStart();

// The value of a column that names an account: NULL for none (an id of 0
// or below, as the windows keep "none"), never a number that names no
// account, which the database's keys refuse.
QVariant AccountOrNull(int AccountID);

// The settings keep the purchases' and the tax's accounts in their
// parameter list, as text, and again in columns of their own
// (PurchaseAccountID, TaxAccountID), which the keys hold as they hold the
// other columns. Every writer of the list writes the two columns with it:
// their values for a list, NULL for none (an id of 0 or below, or no id).
struct SettingsAccounts
{
    QVariant Purchase;
    QVariant Tax;
};
SettingsAccounts SettingsAccountsOf(const QString& ParamListText);

// A column that names an account, held by the database: a foreign key to
// Accounts (AccountID) named "FK_" + table + "_" + column, so that a record
// and the delete of its account cannot both commit, whichever comes first
// and whatever each user's view saw. "None" is NULL.
struct AccountKey
{
    QString Table;        // upper case, as the catalogue keeps it
    QString Column;
    QString Constraint;
    QString Kind;         // as a refusal names the record
};
// Every such column but the journal lines' (held by their key to the
// account's class, TRANS_VIEW_FK, or on an older database still by
// FK_TRANS_1): the tables above, in their order.
const QList<AccountKey>& AccountKeys();
// "ALTER TABLE T ADD CONSTRAINT ... FOREIGN KEY (C) REFERENCES Accounts (AccountID)".
QString KeyStatement(const AccountKey& Key);

// The refusal in the user's words for a foreign key of the database that
// refused a change, naming what holds what: the delete of an account that
// a record names ("لا يُمكن حذف الحساب، فهو مستخدم في: " and the kind, as
// the check before the delete says it), a record naming an account that is
// not there or that another user is deleting, the delete of a bank that
// cheques name, an account below a branch another user is deleting and
// the other way round (the account chains' key); a general sentence for
// any other key. Empty when the
// failure is not a foreign key's.
QString KeyRefusal(const std::exception& e);
// KeyRefusal for the delete of an account: RefusalText of the kind the
// key names, nothing of the engine's text; empty when the failure is not a
// key's refusal of that delete, and for the journal lines' key, whose
// refusal keeps the engine's text after the sentence (the chart explains
// that one in words of its own).
QString AccountDeleteRefusal(const std::exception& e);
// For the delete of an account that journal lines name, refused by one of
// the lines' keys to it (to its class, to its open key, or on older
// databases to the account alone): RefusalText of the lines, then the
// engine's text; empty for any other failure. In a delete the key to the
// class means the lines, not a move.
QString AccountLinesDeleteRefusal(const std::exception& e);

} // namespace AccountHolders
