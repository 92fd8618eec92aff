#pragma once

// What the schema pass (SchemaUpgrade.cpp) lends the steps of its table
// (UpgradeSteps.cpp); private to those two files.

#include "FbTransaction.h"
#include "SchemaUpgrade.h"
#include "TdmData.h"

#include <QString>
#include <QVariantMap>

#include <stdexcept>


class FbQuery;

namespace UpgradeRun {

// A failure shown as a plain message box (dmData->onShowMessage).
void showError(const QString& Text);
// Runs a statement on dmData->sqGeneral, in the shared transaction.
void execute(const QString& Sql);
// Runs Sql on the general query; the rows it changed.
int executeCounted(const QString& Sql);
// True when the query returns a row; the parameters are bound by name.
bool returnsRow(FbQuery* q, const QString& Sql, const QVariantMap& Params);
// Both scratch queries closed.
void closeScratch();

// A step's work throws this when what stands in its way is other users'
// work, in a way the engine does not tell by a lock (their snapshots still
// see rows the step has just mended): the step waits for a later run.
struct OthersStillUseTheTables : std::runtime_error
{
    OthersStillUseTheTables() : std::runtime_error("other users still use the tables") {}
};

// A step run on its own, outside the pass (its waiting told and settled at
// once), or within the pass under way by a step whose work runs others.
// True when it is done.
bool runAlone(const UpgradeStep& S);

// Counts one check ended (SchemaChecksEnded) when it goes out of scope.
struct EndsACheck
{
    EndsACheck();
    ~EndsACheck();
};

// The check under way found the kept stock levels whole on dmData's
// attachment (StockLevelsFoundWhole, from the end of that check); outside a
// check nothing is kept.
void foundStockLevelsWhole();

// Runs a repair; an exception rolls back what it has not committed and
// passes on.
template <typename F>
auto repair(F&& Work) -> decltype(Work())
{
    const EndsACheck ends;
    try {
        return Work();
    } catch (...) {
        closeScratch();
        dmData->SQLTransaction1->rollbackQuietly();
        throw;
    }
}

} // namespace UpgradeRun
