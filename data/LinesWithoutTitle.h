#pragma once

// Journal lines whose entry has no title (no TransTitles row) and whose
// debits and credits do not balance: the remains of a posting that the
// engine lost half of (an older release's entries without titles balance,
// and the backup's repair gives them their titles). Found by the login's
// check (told once in the messages box) and by the backup window's repair,
// which lists them with their sums and lets the administrator remove them.

#include <QList>
#include <QString>

class FbQuery;

struct EntryWithoutTitle
{
    int EntryID = 0;
    int Lines = 0;
    // Sums in smallest units of the posting precision.
    qint64 Debit = 0;
    qint64 Credit = 0;
    // Another record (a cheque's history, a stock action, a voucher, a
    // procedure's history, an instalment) names the entry: its lines are not
    // removed here.
    bool Named = false;
    // Why removing the lines would leave a closed account holding a balance
    // (the closed-account rule of TdmData::DeleteEntry); empty when it would not. Such lines
    // are not removed here: a closed account keeps its lines.
    QString ClosedAccounts;
    // The lines may be removed here.
    bool removable() const { return !Named && ClosedAccounts.isEmpty(); }
};

// Every such entry numbered above AfterEntryID and up to UpToEntryID (every
// one by default; a negative UpToEntryID sets no end), by EntryID, read
// through Query in its transaction. Errors pass.
QList<EntryWithoutTitle> EntriesWithoutTitle(FbQuery* Query, qint64 AfterEntryID = -1, qint64 UpToEntryID = -1);

// Removes the lines of the removable Entries, with the document links to
// those entries, in one unit of work on Query's transaction, for the user
// UserID, whose role must hold the system administrator's right. The listing's
// transaction is committed first: the right and the lines are read afresh,
// and every removable entry must still be as listed (no title, the same
// lines and sums, named by no other record, leaving no closed account with a
// balance). Committed when exactly the listed lines were removed; rolled
// back, with Error set, when the right is missing, the lines changed
// meanwhile or the database failed. Returns the number of lines removed, or
// -1.
int RemoveLinesWithoutTitle(FbQuery* Query, int UserID, const QList<EntryWithoutTitle>& Entries, QString& Error);

// The login's check, over the entries drawn since the check before the last
// (the whole journal the first time) and the entries marked in
// EntriesToCheck (where the table exists): when there are such entries, the
// notice the schema pass tells once in table Messages, counting every entry
// the backup's repair lists; empty when there are none. The marks of entries
// sound again are removed and those of the entries told kept, committed in
// the shared transaction when any changed (a failed commit is rolled back);
// a lock conflict with another login doing the same passes as every other
// error does (the schema pass leaves the notice to a later login).
QString LinesWithoutTitleNotice();
// The first entry number from which the triggers mark every entry that a
// unit of work leaves with lines and no title (LinesMarkedFromGen): the
// entries numbered before it are read from their lines; 0 while it is not
// known or where the generator is missing. Errors pass.
qint64 LinesMarkedFrom(FbQuery* Query);
// Text is a notice of LinesWithoutTitleNotice, whatever its figures.
bool IsLinesWithoutTitleNotice(const QString& Text);
