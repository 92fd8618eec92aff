#pragma once

#include "WidgetDeclarations.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

// Routines that the entry dialogs, the cheque registration and the closing
// dialogs share: an amount suggested from two accounts' balances, an
// account's balance beside its field, choosing and checking a file to attach,
// a list of chosen accounts and branches turned into account ids, and the
// balances of the chosen postable accounts.
//
// "The account of a caption" is the enabled account whose code stands in the
// caption's brackets ("[" + Code + "] " + AccountName, compared with the case
// kept) and that the logged-in user may see; -1 when there is none. They read
// through the main window's account object and the data module.
namespace AccountsOperation {

// One postable account with its balance up to a time.
struct TAccount
{
    int AccountID = 0;
    double Balance = 0;        // debit total minus credit total
    qint64 Units = 0;          // the same, exact, in smallest units (PostingAmountDecimals)
    QString AccountName;
    bool HasBalance = false;   // Balance is not 0 at the amount precision
    bool Closed = false;       // the account is closed (Enabled 0)
};

using TAccountsArray = QList<TAccount>;

// The account of a caption (see above).
int AccountOfCaption(const QString& Caption);

// The ids among IDs that the logged-in user may see (TAccount::VisibleSql),
// asked of the database in one statement whatever their number; an id that
// names no account is none of them. Errors pass to the caller.
QSet<int> VisibleAmong(const QList<int>& IDs);

// The amount that clears the credit account's debit balance, or else the
// debit account's credit balance, as a plain number ("1550.25"); empty when
// neither side has such a balance. Balances count every line of the account.
void SuggestEntryAmount(QString& Text, QComboBox* DebitCombo, QComboBox* CreditCombo);

// The account's balance, every line counted, with its side word
// (FormatDebitCredit); an unknown account shows the text of 0.
void ShowAccountBalance(QLabel* BalanceLabel, const QString& AccountTitle);

// The text that shows a chosen file: the whole path, or, when its UTF-8 form
// is 40 bytes or longer, ".." followed by at most its last 35 bytes, cut
// where a character begins.
QString DocumentFileText(const QString& FileName);

// Asks for a file to attach (the prompts' open-file dialog); on a choice
// FileName := its full path and FileLabel shows DocumentFileText of it. On
// cancel nothing changes.
void SelectDocumentFile(QString& FileName, QLabel* FileLabel);

// Empties the attachment input: label "-", no file, no details, box
// unchecked; then runs the box's change handler, so that the dialog hides
// what belongs to a checked box.
void ClearDocumentInput(QString& FileName, QLabel* FileLabel, QLineEdit* DetailsEdit,
                        QCheckBox* AttachCheck, const std::function<void()>& AttachCheckChange);

// Shows the attachment input (the file's label and button, the details
// caption and box) while the attachment box is checked, hides it otherwise.
void ShowDocumentInput(const QCheckBox* AttachCheck, QLabel* FileLabel, QPushButton* SelectButton,
                       QLabel* DetailsLabel, QLineEdit* DetailsEdit);

// With the box checked: a file must be chosen ("لابد من اختيار ملف") and its
// details written ("لابد من كتابة تفاصيل الملف المرفق"); False with the text
// in ErrorText (otherwise untouched). Unchecked: always True.
bool CheckDocumentInput(const QCheckBox* AttachCheck, const QString& FileName,
                        const QLineEdit* DetailsEdit, QString& ErrorText);

// The ids of the accounts listed in ListBox (captions of accounts and
// branches): a branch stands for every account and branch below it that the
// user may see (not for itself), an account for itself. An id met twice is
// refused with a message box naming it and False; the items after it are not
// examined, and IDs keeps what was added before. An unknown caption adds -1.
bool ExpandAccountList(const QListWidget* ListBox, QStringList& IDs);

// The postable accounts among IDs, in that order, each with its balance over
// every line dated at or before ToTime (every type). Branch and unknown ids
// are skipped. True when at least one account was found. A database failure
// is shown in the error dialog and the balances read as 0.
bool GetLeafBalances(const QStringList& IDs, TAccountsArray& Accounts, const QDateTime& ToTime);

} // namespace AccountsOperation
