#pragma once

#include <QList>
#include <QString>

class QWidget;

// The accounts a module posts to that come from the settings, a store, a
// bank or the user's own row. Every module checks them before it draws an
// entry, batch, bill or cheque number or stores a document, and a missing
// one is named together with the place where it is set, instead of the
// database refusing a line on an account that is not there.
namespace PostingAccounts {

struct Need
{
    int AccountID = 0;   // 0 or below: not set
    QString Name;        // as the user reads it where it is set: "حساب الضريبة"
    QString Where;       // where it is set: "إعدادات النظام، صفحة المخازن"
};

// The settings' accounts, as the login context holds them.
Need Sales();
Need Cash();
Need Purchases();
Need Tax();
// The logged-in user's cash box, read from the user's row at this moment, so
// that a cash box set since the login counts at once.
Need CashBox();
// A store's purchases and sales accounts.
Need StorePurchases(const QString& StoreName, int AccountID);
Need StoreSales(const QString& StoreName, int AccountID);
// A bank's own account and its outgoing and incoming cheques accounts.
Need BankAccount(const QString& BankName, int AccountID);
Need BankOutgoing(const QString& BankName, int AccountID);
Need BankIncoming(const QString& BankName, int AccountID);

// The logged-in user's cash box as the user's row holds it now (-1: none);
// the login context's copy is brought up to date with it.
int CurrentCashBox();

// The refusal for the first need whose account is not set, does not exist
// or is a branch; empty when every one can take lines.
QString Refusal(const QList<Need>& Needs);
// Refusal shown in a message box; true when there is none.
bool Check(QWidget* Parent, const QList<Need>& Needs);

} // namespace PostingAccounts
