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
};

// Every such entry numbered above AfterEntryID (every one by default), by
// EntryID, read through Query in its transaction. Errors pass.
QList<EntryWithoutTitle> EntriesWithoutTitle(FbQuery* Query, qint64 AfterEntryID = -1);

// Removes the lines of Entries that still have no title, do not balance and
// that no other record names, with the document links to those entries, in
// one unit of work on Query's transaction, for the user UserID, whose role
// must hold the system administrator's right (read now). Committed when
// exactly the listed lines were removed; rolled back, with Error set, when
// the right is missing, the lines changed meanwhile or the database failed.
// Returns the number of lines removed, or -1.
int RemoveLinesWithoutTitle(FbQuery* Query, int UserID, const QList<EntryWithoutTitle>& Entries, QString& Error);

// The login's check, over the entries drawn since the check before the last
// (the whole journal the first time): when there are such entries, the
// notice the schema pass tells once in table Messages; empty when there are
// none. Errors pass.
QString LinesWithoutTitleNotice();
