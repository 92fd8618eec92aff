#include "RelationNumbers.h"

#include "FbConnection.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "SchemaUpgrade.h"
#include "TdmData.h"

namespace {

bool probeExists()
{
    return TableExists(QLatin1String(RelationNumberProbe));
}

int staleNumbersAhead()
{
    FbQuery* q = dmData->sqGeneral;
    q->close();
    q->clearParams();
    q->setSql(QStringLiteral("select count(distinct p.RDB$RELATION_ID) from RDB$PAGES p "
                             "where p.RDB$RELATION_ID >= (select d.RDB$RELATION_ID from RDB$DATABASE d)"));
    q->open();
    const int count = q->isEmpty() ? 0 : q->field(0).asInteger();
    q->close();
    return count;
}

// Runs one statement of DDL and commits it; a failure is rolled back and
// gives False.
bool commitDdl(const QString& Sql)
{
    try {
        dmData->IBConnection1->executeImmediate(Sql);
        dmData->Commit();
        return true;
    } catch (const std::exception&) {
        dmData->SQLTransaction1->rollbackQuietly();
        return false;
    }
}

} // namespace

bool StaleRelationNumbersAhead()
{
    return staleNumbersAhead() > 0;
}

bool RelationNumbersPassed()
{
    return staleNumbersAhead() == 0 && !probeExists();
}

bool PassStaleRelationNumbers()
{
    if (RelationNumbersPassed())
        return true;
    const int stale = staleNumbersAhead();
    // The probe's failures roll back: nothing pending may go with them.
    dmData->Commit();
    const QString name = QLatin1String(RelationNumberProbe);
    // A pass killed between the probe's creation and its drop left it.
    if (probeExists() && !commitDdl(QStringLiteral("DROP TABLE %1").arg(name)))
        return false;
    // Each failed creation takes at least one number; one more attempt for
    // the creation that gets past them.
    for (int attempt = 0; attempt < stale + 2 && StaleRelationNumbersAhead(); ++attempt) {
        if (!commitDdl(QStringLiteral("CREATE TABLE %1 (ID INTEGER NOT NULL PRIMARY KEY)").arg(name)))
            continue;
        // Made under a number that RDB$DATABASE now hands out no more.
        if (!commitDdl(QStringLiteral("DROP TABLE %1").arg(name)))
            return false;
    }
    return !StaleRelationNumbersAhead();
}

QString StaleRelationNumbersWayOut()
{
    return QStringLiteral("\nبقيت في قاعدة البيانات أرقام جداول تركها إنشاء جدول توقف البرنامج أثناء حفظه، "
                          "فلا يمكن إنشاء جداول جديدة. لإصلاحها: خذ نسخة احتياطية من نافذة النسخ الاحتياطي، "
                          "ثم استرجعها مكان قاعدة البيانات نفسها من رابط الاسترجاع في نافذة الدخول");
}
