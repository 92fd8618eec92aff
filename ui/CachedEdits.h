#pragma once

#include <functional>

class FbQuery;

// The save of a grid editor over a query with cached edits: the edit in
// progress is posted, the pending rows are written and Commit ends the
// shared transaction; the list is then opened again on the row it showed.
// When anything fails, the statements already run are rolled back, so that
// no later commit makes half of the save permanent, the user's edits are put
// back for another try, and the failure goes on to the caller.
void SaveCachedEdits(FbQuery* DataSet, const std::function<void()>& Commit);
