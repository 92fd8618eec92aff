/*
 * Collects the accounts a posting needs, each with its name and the place where it is set, and
 * turns the first unusable one into a message. The small builder functions only fill a Need, from
 * the login context or from the caller's arguments, and judge nothing. Refusal does the judging
 * against the accounts table, and Check shows its answer. The cash box differs from the other
 * context accounts: it is read again from the database on each call and written back to the login
 * context.
 */
#include "PostingAccounts.h"

#include "ApplicationTitle.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "Prompts.h"
#include "TAccount.h"
#include "TdmData.h"
#include "TfmMain.h"

namespace PostingAccounts {

namespace {

const QString SettingsStock = QStringLiteral("إعدادات النظام، صفحة المخازن");
const QString SettingsCheques = QStringLiteral("إعدادات النظام، صفحة الشيكات");
const QString UsersWindow = QStringLiteral("إدارة المستخدمين، معلومات المستخدم %1");
const QString StoresEditor = QStringLiteral("وحدة المخازن، صفحة إعدادات، إعدادات المخازن، المخزن \"%1\"");
const QString BanksEditor = QStringLiteral("وحدة الشيكات، صفحة اﻹعدادات، البنوك، البنك \"%1\"");

// In these texts %1 takes the account's name and %2 the place where it is set. UnreadableText ends
// in a colon because Refusal appends the read error to it.
const QString NotSetText = QStringLiteral("لم يُحدد %1 في %2");
const QString NotUsableText = QStringLiteral("%1 المحدد في %2 ليس حساباً موجوداً يقبل القيود");
const QString UnreadableText = QStringLiteral("تعذرت قراءة %1 المحدد في %2: ");

} // namespace

// Without a main form the account is 0, which Refusal reports as not set.
Need Sales()
{
    return {fmMain ? fmMain->SalesAccountID : 0, QStringLiteral("حساب المبيعات"), SettingsStock};
}

Need Cash()
{
    return {fmMain ? fmMain->CashAccountID : 0, QStringLiteral("حساب الخزنة (الكاش)"), SettingsStock};
}

Need Purchases()
{
    return {fmMain ? fmMain->PurchaseAccountID : 0, QStringLiteral("حساب المشتروات"), SettingsStock};
}

Need Tax()
{
    return {fmMain ? fmMain->TaxAccountID : 0, QStringLiteral("حساب الضريبة"), SettingsStock};
}

Need CashBox()
{
    const QString login = fmMain ? fmMain->UserName : QString();
    return {CurrentCashBox(), QStringLiteral("حساب الخزنة أو الصندوق"), UsersWindow.arg(login)};
}

Need StorePurchases(const QString& StoreName, int AccountID)
{
    return {AccountID, QStringLiteral("حساب المشتروات"), StoresEditor.arg(StoreName)};
}

Need StoreSales(const QString& StoreName, int AccountID)
{
    return {AccountID, QStringLiteral("حساب المبيعات"), StoresEditor.arg(StoreName)};
}

Need BankAccount(const QString& BankName, int AccountID)
{
    return {AccountID, QStringLiteral("حساب البنك"), BanksEditor.arg(BankName)};
}

Need BankOutgoing(const QString& BankName, int AccountID)
{
    return {AccountID, QStringLiteral("حساب الشيكات الصادرة"), BanksEditor.arg(BankName)};
}

Need BankIncoming(const QString& BankName, int AccountID)
{
    return {AccountID, QStringLiteral("حساب الشيكات الواردة"), BanksEditor.arg(BankName)};
}

int CurrentCashBox()
{
    if (!fmMain || !dmData)
        return -1;
    try {
        // Read committed: a cash box set a moment ago, in the users window or
        // by another session, counts even while an older snapshot is open.
        FbTransaction transaction(dmData->IBConnection1);
        transaction.setIsolation(FbTransaction::Isolation::ReadCommitted);
        {
            // The inner block destroys the query before the transaction it runs on is committed.
            FbQuery q(dmData->IBConnection1, &transaction);
            q.setSql(QStringLiteral("select CashAccID from Users where UserID = :UserID"));
            q.setParam(QStringLiteral("UserID"), fmMain->UserID);
            q.open();
            // A missing user row and a null cash box both become -1, which Refusal treats as not
            // set.
            fmMain->UserInfo.CashAccID = q.isEmpty() || q.field(0).isNull() ? -1 : q.field(0).asInteger();
            q.close();
        }
        transaction.commit();
    } catch (const std::exception&) {
        // Unreadable now: the copy the login read stands.
    }
    return fmMain->UserInfo.CashAccID;
}

QString Refusal(const QList<Need>& Needs)
{
    for (const Need& need : Needs) {
        // Checking ends at the first failure, so the order of Needs decides which account the user
        // is told about.
        if (need.AccountID <= 0)
            return NotSetText.arg(need.Name, need.Where);
        TAccountInfo info;
        TAccount accounts(dmData->IBConnection1, dmData->SQLTransaction1);
        if (!accounts.GetAccount(need.AccountID, info)) {
            // GetAccount answers false in two cases: a filled LastError means the read failed, an
            // empty one that there is no such account.
            if (!accounts.LastError.isEmpty())
                return UnreadableText.arg(need.Name, need.Where) + accounts.LastError;
            return NotUsableText.arg(need.Name, need.Where);
        }
        // Type 2 is a branch account: it exists but takes no entries, so it gets the same text as
        // a missing one.
        if (info.AccountType == 2)
            return NotUsableText.arg(need.Name, need.Where);
    }
    return QString();
}

bool Check(QWidget* Parent, const QList<Need>& Needs)
{
    const QString refusal = Refusal(Needs);
    if (refusal.isEmpty())
        return true;
    prompts().message(Parent, ApplicationTitle::get(), refusal, Prompts::Icon::Warning);
    return false;
}

} // namespace PostingAccounts
