#pragma once

// The login's checks over the entries drawn since the check before the last,
// so that a check's cost follows the day's postings, not the journal's size:
// an entry still being written at one check is read again at the next. A
// generator keeps both marks: the older in its high 32 bits, the newer in
// its low ones.

#include <QString>
#include <functional>

class FbQuery;

// Runs Check with the EntryID above which it reads (the older mark) and the
// last it reads (the last EntryID drawn, EntryIDGen, or UpTo when that is
// lower and not negative); not at all when there is no entry between. Then
// moves the marks on: the newer becomes the older, that last EntryID the
// newer (the generator is written only when they change). A value no entry
// number explains (two logins stepping it at once) starts over from the
// first entry. Errors pass, Check's too (the marks then stay).
void CheckEntriesDrawnSince(FbQuery* Query, const QString& Generator, qint64 UpTo,
                            const std::function<void(qint64 AfterEntryID, qint64 UpToEntryID)>& Check);
// Sets both marks of a new generator (at 0) to the last EntryID drawn: the
// checks start from the entries drawn after it. Errors pass.
void StartEntryChecksNow(FbQuery* Query, const QString& Generator);
