/*
 * Writes cached edits and commits them, holding a copy to restore on failure.
 */
#include "CachedEdits.h"

#include "FbQuery.h"
#include "FbTransaction.h"

#include <algorithm>

void SaveCachedEdits(FbQuery* DataSet, const std::function<void()>& Commit)
{
    if (DataSet->state() == FbQuery::State::Edit || DataSet->state() == FbQuery::State::Insert)
        DataSet->post();
    const int row = DataSet->recNo();
    const FbQuery::Cache edits = DataSet->saveCache();
    try {
        DataSet->applyUpdates();
        Commit();
    } catch (...) {
        // A rollback that fails too is swallowed, so the edits still return and the first error is
        // rethrown.
        try {
            DataSet->transaction()->rollback();
        } catch (...) {
        }
        DataSet->restoreCache(edits);
        throw;
    }
    DataSet->open();
    // With row 9 and 6 records left, row 5 is chosen.
    if (row >= 0 && DataSet->recordCount() > 0)
        DataSet->setRecNo(std::min(row, DataSet->recordCount() - 1));
}
