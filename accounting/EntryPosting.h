#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

// The posting of a manual journal entry by the entry editors, whole or not at
// all: the attached file stored, the entry number taken (or, when an entry is
// modified, its lines and title deleted), the document linked, the lines,
// the title and the entry check, which commits. The first step that fails
// stops the posting with the shared transaction rolled back, so nothing of it
// (document row, link, lines, title, deleted old entry) stays pending.
namespace EntryPosting {

struct Line
{
    int AccountID = -1;
    double Debit = 0;
    double Credit = 0;
    QString Details;
};

struct Entry
{
    // -1: a new entry with a new number. Otherwise the entry that is
    // replaced: it keeps its EntryID (and Num, as given).
    int EntryID = -1;
    int GroupID = -1;
    QString Title;
    int Num = 0;                 // 0: the next voucher number
    QString ManualID;
    double TransValue = 0;
    QDateTime Time;              // invalid: the server's time
    // A file to store and link (empty: none), with its title.
    QString DocumentFile;
    QString DocumentTitle;
    // A document already archived (pending in the shared transaction) to
    // link; -1: none.
    int DocumentID = -1;
    QList<Line> Lines;
};

enum class Step {
    None,          // posted and committed
    Document,      // the file could not be stored
    EntryNumber,   // no entry number
    Link,          // the document could not be linked
    Gone,          // the entry to replace has no lines any more
    DeleteOld,     // the entry to replace could not be deleted
    Line,          // a line was refused
    Title,         // the title was refused
    Check,         // the entry check refused the entry
    Exception      // anything else
};

struct Result
{
    Step Failed = Step::None;
    QString Error;               // the data module's text of the failure
    int EntryID = -1;
    bool ok() const { return Failed == Step::None; }
};

Result Post(const Entry& Entry);

} // namespace EntryPosting
