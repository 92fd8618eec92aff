/*
 * Turns the account captions shown on entry and report screens into account ids, balances and
 * amounts, and handles the input of an attached document. Captions become ids in AccountOfCaption,
 * which answers -1 for whatever cannot be used, and balanceOf reads -1 as zero, so the amount and
 * balance functions need no checks of their own. For a report, ExpandAccountList first turns the
 * chosen entries into a list of ids, and GetLeafBalances then reads the postable accounts among
 * them with their totals. Both database reads here pass their ids through the same ListedAccounts
 * set, so each fills it immediately before its own statements.
 */
#include "AccountsOperation.h"

#include "ApplicationTitle.h"
#include "ErrorText.h"
#include "FbQuery.h"
#include "Formatting.h"
#include "ChosenAccounts.h"
#include "NumberText.h"
#include "Money.h"
#include "PostingOptions.h"
#include "Prompts.h"
#include "TAccount.h"
#include "TdmData.h"
#include "TfmMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSet>

#include <cmath>
#include <exception>

namespace AccountsOperation {

namespace {

// The account's name goes between these two halves, so the first ends and the second begins with a
// space.
const QString ChosenTwiceBefore = QStringLiteral("الحساب ");
const QString ChosenTwiceAfter = QStringLiteral(" تم إختياره في فرع آخر");
const QString NoFileText = QStringLiteral("لابد من اختيار ملف");
const QString NoFileDetailsText = QStringLiteral("لابد من كتابة تفاصيل الملف المرفق");
const QString BalancesErrorTitle = QStringLiteral("حدث خطأ في تقرير اﻷرصدة اليومية");

// Amounts compared at the amount precision.
int userID()
{
    // Without a main window the user comes from the posting options, so the visibility tests still
    // have a user to ask about.
    return fmMain ? fmMain->UserID : CurrentPostingOptions().UserID;
}

::TAccount* accounts()
{
    // The main window's account object comes before the data module's. The result can be null,
    // which callers have to test.
    if (fmMain && fmMain->Accounts)
        return fmMain->Accounts;
    return dmData ? dmData->Account : nullptr;
}

// Debit total minus credit total of every line of the account, in smallest
// units; 0 for -1 or when the balance cannot be read (the data module has
// shown why).
qint64 balanceOf(int AccountID)
{
    qint64 balance = 0;
    // Whatever a failed read left in the balance is discarded, so callers get either a complete
    // figure or 0.
    if (AccountID != -1 && dmData && !dmData->GetAccountNetUnits(AccountID, balance))
        balance = 0;
    return balance;
}

void refuseTwice(const QString& Text)
{
    prompts().message(nullptr, ApplicationTitle::get(), ChosenTwiceBefore + Text + ChosenTwiceAfter);
}

} // namespace

// The ids among IDs that the current user may see, found with one select however many there are.
// With no ids or no data module nothing counts as visible. The result has no order: a caller that
// needs one walks its own list and tests against this set.
QSet<int> VisibleAmong(const QList<int>& IDs)
{
    QSet<int> visible;
    if (IDs.isEmpty() || !dmData)
        return visible;
    // The ids are handed over as a set of ChosenAccounts.
    FbQuery q(dmData->IBConnection1, dmData->SQLTransaction1);
    ChosenAccounts::Fill(&q, ChosenAccounts::ListedAccounts, IDs);
    q.setSql(QStringLiteral("select c.AccountID from ChosenAccounts c where c.SetNo = %1 and ")
                 .arg(ChosenAccounts::ListedAccounts)
             + ::TAccount::VisibleSql(QStringLiteral("c.AccountID")));
    // VisibleSql gets no parameter name here, so the name bound must be the one it uses by
    // default.
    q.setParam(QStringLiteral("UserID"), userID());
    q.open();
    for (q.first(); !q.eof(); q.next())
        visible.insert(q.field(0).asInteger());
    q.close();
    return visible;
}

// Only the code inside the caption decides; the name beside it is not compared.
int AccountOfCaption(const QString& Caption)
{
    const QString code = ::TAccount::GetCodeFromTitle(Caption);
    ::TAccount* account = accounts();
    if (code.isEmpty() || !account)
        return -1;
    const int id = account->GetAccountIDByCode(code, true, false);
    // A hidden account gives the same answer as an unknown one, so callers cannot tell them apart.
    if (id == -1 || !account->IsVisibleToUser(id, userID()))
        return -1;
    return id;
}

// Proposes the amount that would bring one of the two accounts to zero. Balances are debit minus
// credit: if the account to be credited stands at 12500 units, crediting 12500 clears it; if the
// account to be debited stands at -300, debiting 300 clears it.
void SuggestEntryAmount(QString& Text, QComboBox* DebitCombo, QComboBox* CreditCombo)
{
    const int debitID = AccountOfCaption(DebitCombo->currentText());
    const int creditID = AccountOfCaption(CreditCombo->currentText());
    const qint64 creditSide = balanceOf(creditID);
    const qint64 debitSide = balanceOf(debitID);
    const int decimals = PostingAmountDecimals();
    // The credited account is asked first and wins when both could be cleared. When neither can,
    // the text is emptied, so no earlier suggestion stays behind.
    if (creditSide > 0)
        Text = Money::ShortUnits(creditSide, decimals);
    else if (debitSide < 0)
        Text = Money::ShortUnits(Money::Negate(debitSide), decimals);
    else
        Text.clear();
}

// A title that gives no usable account is shown as a zero balance.
void ShowAccountBalance(QLabel* BalanceLabel, const QString& AccountTitle)
{
    BalanceLabel->setText(FormatDebitCreditUnits(balanceOf(AccountOfCaption(AccountTitle))));
}

// Shortens a long path to its end, measured in UTF-8 bytes and not in characters. Twenty two-byte
// letters make 40 bytes: the cut falls at byte 5, inside the third letter, moves on to byte 6, and
// leaves ".." with the last 17 letters.
QString DocumentFileText(const QString& FileName)
{
    const QByteArray utf8 = FileName.toUtf8();
    if (utf8.size() < 40)
        return FileName;
    // The last 35 bytes, less the continuation bytes of a character that
    // began before them.
    qsizetype from = utf8.size() - 35;
    // Continuation bytes have the form 10xxxxxx; starting on one would decode to a replacement
    // character.
    while (from < utf8.size() && (static_cast<unsigned char>(utf8.at(from)) & 0xC0) == 0x80)
        ++from;
    return QStringLiteral("..") + QString::fromUtf8(utf8.mid(from));
}

void SelectDocumentFile(QString& FileName, QLabel* FileLabel)
{
    const QString file = prompts().openFile(FileLabel ? FileLabel->window() : nullptr, QString(), QString(),
                                            QString());
    // A cancelled dialog keeps the earlier choice and its label.
    if (file.isEmpty())
        return;
    // The full path is kept here; only the label gets the shortened text.
    FileName = file;
    if (FileLabel)
        FileLabel->setText(DocumentFileText(file));
}

void ClearDocumentInput(QString& FileName, QLabel* FileLabel, QLineEdit* DetailsEdit,
                        QCheckBox* AttachCheck, const std::function<void()>& AttachCheckChange)
{
    FileLabel->setText(QStringLiteral("-"));
    FileName.clear();
    DetailsEdit->clear();
    // Signals are held back so that the change handler runs once, through the call below. That
    // call also covers a box that was already unchecked, for which setChecked would emit nothing.
    const bool blocked = AttachCheck->blockSignals(true);
    AttachCheck->setChecked(false);
    // Restores the earlier state, which may itself have been blocked.
    AttachCheck->blockSignals(blocked);
    if (AttachCheckChange)
        AttachCheckChange();
}

void ShowDocumentInput(const QCheckBox* AttachCheck, QLabel* FileLabel, QPushButton* SelectButton,
                       QLabel* DetailsLabel, QLineEdit* DetailsEdit)
{
    const bool shown = AttachCheck->isChecked();
    // The casts give the braced list a single element type, which the loop needs.
    for (QWidget* w : {static_cast<QWidget*>(FileLabel), static_cast<QWidget*>(SelectButton),
                       static_cast<QWidget*>(DetailsLabel), static_cast<QWidget*>(DetailsEdit)})
        w->setVisible(shown);
}

// Without the check mark, the file and details are not looked at. ErrorText is written only on
// failure, and a missing file is reported before missing details.
bool CheckDocumentInput(const QCheckBox* AttachCheck, const QString& FileName,
                        const QLineEdit* DetailsEdit, QString& ErrorText)
{
    if (!AttachCheck->isChecked())
        return true;
    if (FileName.isEmpty()) {
        ErrorText = NoFileText;
        return false;
    }
    if (DetailsEdit->text().trimmed().isEmpty()) {
        ErrorText = NoFileDetailsText;
        return false;
    }
    return true;
}

// Replaces each branch in the list by the visible accounts below it and keeps other entries as
// they are. An account reached twice, such as one listed both by itself and under a listed branch,
// is reported and ends the expansion with false; IDs then holds just what was gathered up to
// there.
bool ExpandAccountList(const QListWidget* ListBox, QStringList& IDs)
{
    IDs.clear();
    ::TAccount* account = accounts();
    for (int i = 0; i < ListBox->count(); ++i) {
        const int id = AccountOfCaption(ListBox->item(i)->text());
        if (id != -1 && account && account->IsBranch(id)) {
            // Everything below the branch that the user may see, in the walk's
            // order.
            QList<int> below;
            const QStringList items = dmData->GetDescendantAccountIDs(id).split(QLatin1Char(','));
            for (const QString& item : items) {
                // An empty answer splits into one empty item, which fails the conversion and is
                // dropped.
                bool ok = false;
                const int child = item.trimmed().toInt(&ok);
                if (ok)
                    below.append(child);
            }
            // Asked once for the whole branch, not once per account.
            const QSet<int> visible = VisibleAmong(below);
            for (int child : std::as_const(below)) {
                if (!visible.contains(child))
                    continue;
                const QString text = QString::number(child);
                if (IDs.contains(text)) {
                    refuseTwice(text + QLatin1Char('-') + account->GetAccountName(child));
                    return false;
                }
                IDs.append(text);
            }
            continue;
        }
        // An entry without a usable account goes in as "-1", which GetLeafBalances leaves out.
        const QString text = QString::number(id);
        if (IDs.contains(text)) {
            refuseTwice(account ? account->GetAccountName(id) : QString());
            return false;
        }
        IDs.append(text);
    }
    return true;
}

// Fills Accounts with the postable accounts among IDs, in the order of IDs, with their balances up
// to and including ToTime. Returns false when there are none. An error in the totals is reported
// and the accounts are still listed, with zero balances; an error in reading the accounts
// themselves passes to the caller.
bool GetLeafBalances(const QStringList& IDs, TAccountsArray& Accounts, const QDateTime& ToTime)
{
    Accounts.clear();
    QList<int> ids;
    for (const QString& item : IDs) {
        bool ok = false;
        const int id = item.trimmed().toInt(&ok);
        if (ok && id != -1)
            ids.append(id);
    }
    if (ids.isEmpty() || !dmData)
        return false;

    // The accounts among the ids, then the totals of all of them: two
    // statements, whatever the number of accounts, which are handed over as
    // a set of ChosenAccounts.
    QHash<int, QString> leaves;
    QSet<int> closed;
    {
        FbQuery q(dmData->IBConnection1, dmData->SQLTransaction1);
        ChosenAccounts::Fill(&q, ChosenAccounts::ListedAccounts, ids);
        q.setSql(QStringLiteral("select a.AccountID, a.AccountName, a.Enabled from ChosenAccounts c "
                                "inner join Accounts a on a.AccountID = c.AccountID "
                                "where c.SetNo = %1 and a.AccountType = 1")
                     .arg(ChosenAccounts::ListedAccounts));
        q.open();
        for (q.first(); !q.eof(); q.next()) {
            leaves.insert(q.field(0).asInteger(), q.field(1).asString());
            // A null Enabled counts as open; only a stored 0 closes the account.
            if (!q.field(2).isNull() && q.field(2).asInteger() == 0)
                closed.insert(q.field(0).asInteger());
        }
    }
    QHash<int, qint64> balances;
    const int decimals = PostingAmountDecimals();
    try {
        // Reads the set filled for the previous statement, so that block has to run first.
        FbQuery q(dmData->IBConnection1, dmData->SQLTransaction1);
        q.setSql(QStringLiteral("select t.AccountID, ") + Money::SumUnitsSql(QStringLiteral("t.Debit"), decimals)
                 + QStringLiteral(", ") + Money::SumUnitsSql(QStringLiteral("t.Credit"), decimals)
                 // Each account's lines through the account and time index:
                 // the outer join fixes that order whatever the database's
                 // index statistics say.
                 + QStringLiteral(" from ChosenAccounts c left join Trans t on t.AccountID = c.AccountID "
                                  "and t.TransTime <= :ToTime where c.SetNo = %1 and t.TransID is not null "
                                  "group by t.AccountID")
                       .arg(ChosenAccounts::ListedAccounts));
        // An invalid ToTime is bound as a typed null. A comparison with null is true for no line,
        // so every balance then comes out as 0.
        q.setParam(QStringLiteral("ToTime"), ToTime.isValid() ? QVariant(ToTime)
                                                              : QVariant(QMetaType::fromType<QDateTime>()));
        q.open();
        for (q.first(); !q.eof(); q.next())
            balances.insert(q.field(0).asInteger(), Money::Difference(q.field(1).asInt64(), q.field(2).asInt64()));
    } catch (const std::exception& e) {
        // Rows read before the error are dropped, so that real balances do not stand beside
        // missing ones.
        balances.clear();
        if (dmData->onShowError)
            dmData->onShowError(QStringLiteral("accounting"), BalancesErrorTitle, ExceptionText(e), false);
    }

    // The ids are walked again because the hashes keep no order.
    for (int id : std::as_const(ids)) {
        const auto leaf = leaves.constFind(id);
        // Branches and ids without an account row were not read above and are skipped.
        if (leaf == leaves.constEnd())
            continue;
        TAccount account;
        account.AccountID = id;
        account.AccountName = leaf.value();
        // Accounts without lines up to ToTime are absent from the totals and get 0.
        account.Units = balances.value(id, 0);
        account.Balance = Money::UnitsToAmount(account.Units, decimals);
        // Tested on the whole units, so rounding in the converted amount cannot affect it.
        account.HasBalance = account.Units != 0;
        account.Closed = closed.contains(id);
        Accounts.append(account);
    }
    return !Accounts.isEmpty();
}

} // namespace AccountsOperation
