#pragma once

// The numbers the engine gives new tables, and what a creation killed inside
// its commit leaves of them.
//
// A table's number is given at the commit of its CREATE TABLE. The engine
// records the new table's first pages (its pointer page and index root) in
// RDB$PAGES under that number through its own system transaction, which no
// rollback undoes; the rest (RDB$RELATIONS, the next number in RDB$DATABASE)
// belongs to the creating transaction. A process killed between the two (the
// embedded engine dies with the program) leaves RDB$PAGES rows under a number
// that the catalogue does not know and that RDB$DATABASE hands out again,
// naming pages that were never written. Every later creation in a new process
// gets that number and meets those pages: a table with a key fails at commit
// ("cannot create index ..."), one without is made without its format. Within
// one attachment a creation that failed leaves its number taken in the
// engine's memory, so the next creation gets the number after it, which is
// why a second attempt in the same process got past it.

#include <QString>

// The table that is created and dropped again to move the next table number
// past numbers that a killed creation left.
inline constexpr const char* RelationNumberProbe = "RELATIONNUMBERPROBE";

// True when RDB$PAGES names pages under a table number at or above the next
// one RDB$DATABASE hands out: what a creation killed in its commit left.
// Read through dmData's scratch query in the shared transaction. Errors pass.
bool StaleRelationNumbersAhead();

// No number is left ahead and no probe table left behind: the next table
// created gets a number of its own. Errors pass.
bool RelationNumbersPassed();

// Unless RelationNumbersPassed: commits the shared transaction, then creates
// the probe table in commits of its own until one succeeds (each failure
// leaves the number it met taken in this attachment, so the next gets the
// one after) and drops it again, so that the next number the database hands
// out, to every process, is past the numbers left. True when none is left
// ahead; False when the attempts ran out (the message of a later creation
// then says how to mend the database). Errors of the catalogue reads pass.
bool PassStaleRelationNumbers();

// The sentence a failed creation adds to its message when numbers are still
// left ahead: what mends the database.
QString StaleRelationNumbersWayOut();
