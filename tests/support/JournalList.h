#pragma once

#include <QList>

// The entries that the journal window lists for the logged-in user on its
// last page, newest first: a journal window of its own, its "last" button
// pressed, its entry numbers read. What a module posts must be among them.
QList<int> JournalEntryIDs();
