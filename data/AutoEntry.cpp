/*
 * Posts one debit and one credit line of equal amount through dmData as a single short-circuit
 * chain: the first step to return false skips the rest.
 */
#include "AutoEntry.h"

#include "TdmData.h"

namespace AutoEntry {

bool PostTransfer(const Transfer& Entry, bool Commit)
{
    auto title = [&] {
        return dmData->AddTransTitle(Entry.EntryID, Entry.GroupID, Entry.Title, AutomaticEntryType, 0, Entry.Amount,
                                     QDateTime(), QString());
    };
    const bool titleFirst = Entry.Place == TitlePlace::BeforeLines;
    // Exactly one of the two title() calls can run, as titleFirst decides.
    return (!titleFirst || title())
           && dmData->AddTransLines(
               Entry.EntryID,
               {{Entry.DebitAccID, AutomaticEntryType, Entry.LineText, 0, Entry.Amount, Entry.LineDate},
                {Entry.CreditAccID, AutomaticEntryType, Entry.LineText, Entry.Amount, 0, Entry.LineDate}})
           && (titleFirst || title()) && dmData->CheckEntry(Entry.EntryID, Commit);
}

} // namespace AutoEntry
