/*
 * Runs statements on the caller's query; OpenFirst and ExecOne need Prepare called first, and a
 * throw skips their closing step, which Guarded makes up for.
 */
#include "StoreQuery.h"

namespace StoreQuery {

void Prepare(FbQuery& Query, const QString& Sql, const Params& Values)
{
    Query.close();
    Query.clearParams();
    Query.setSql(Sql);
    for (const auto& value : Values)
        Query.setParam(value.first, value.second);
}

void Open(FbQuery& Query, const QString& Sql, const Params& Values)
{
    Prepare(Query, Sql, Values);
    Query.open();
}

void ForEachRow(FbQuery& Query, const QString& Sql, const Params& Values, const std::function<void()>& EachRow)
{
    Open(Query, Sql, Values);
    // EachRow gets no argument: it reads the current row from Query, so it must not reuse or move
    // it.
    for (Query.first(); !Query.eof(); Query.next())
        EachRow();
    Query.close();
}

bool OpenFirst(FbQuery& Query, const std::function<void()>& Read)
{
    Query.open();
    const bool found = !Query.isEmpty();
    if (found)
        Read();
    Query.close();
    return found;
}

bool ExecOne(FbQuery& Query, QString& Error, const QString& GoneText)
{
    Query.execSql();
    // Taken before the close. Counts of 0 and 2 both give False, and nothing here undoes the
    // change.
    const qint64 changed = Query.rowsAffected();
    Query.close();
    if (changed != 1) {
        Error = GoneText;
        return false;
    }
    return true;
}

} // namespace StoreQuery
