#pragma once

// What the schema pass (SchemaUpgrade.cpp) lends the steps of its table
// (UpgradeSteps.cpp); private to those two files.

#include "FbTransaction.h"
#include "SchemaUpgrade.h"
#include "TdmData.h"

#include <QString>
#include <QVariantMap>


class FbQuery;

namespace UpgradeRun {

// A failure shown as a plain message box (dmData->onShowMessage).
void showError(const QString& Text);
// Runs a statement on dmData->sqGeneral, in the shared transaction.
void execute(const QString& Sql);
// True when the query returns a row; the parameters are bound by name.
bool returnsRow(FbQuery* q, const QString& Sql, const QVariantMap& Params);
// Both scratch queries closed.
void closeScratch();

// A step run on its own, outside the pass (its waiting told and settled at
// once), or within the pass under way by a step whose work runs others.
// True when it is done.
bool runAlone(const UpgradeStep& S);

// Runs a repair; an exception rolls back what it has not committed and
// passes on.
template <typename F>
auto repair(F&& Work) -> decltype(Work())
{
    try {
        return Work();
    } catch (...) {
        closeScratch();
        dmData->SQLTransaction1->rollbackQuietly();
        throw;
    }
}

} // namespace UpgradeRun
