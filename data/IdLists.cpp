/*
 * Turns a list of ids into SQL in-lists of named parameters. The text and Bound grow together, and
 * Bind later puts the collected values on the query that carries the text.
 */
#include "IdLists.h"

#include "FbQuery.h"

#include <algorithm>

namespace IdLists {

QString InLists(const QString& Column, const QString& Prefix, const QList<int>& IDs, Params& Bound)
{
    QString sql;
    for (qsizetype from = 0; from < IDs.size(); from += MaxInList) {
        const qsizetype count = std::min<qsizetype>(MaxInList, IDs.size() - from);
        if (!sql.isEmpty())
            sql += QStringLiteral(" or ");
        sql += Column + QStringLiteral(" in (");
        for (qsizetype i = 0; i < count; ++i) {
            // Numbered over the whole list, so names stay unique across chunks: of 1,600 ids, the
            // second list holds indexes 1500 to 1599.
            const QString name = Prefix + QString::number(from + i);
            if (i > 0)
                sql += QStringLiteral(", ");
            sql += QLatin1Char(':') + name;
            Bound.append({name, IDs.at(from + i)});
        }
        sql += QLatin1Char(')');
    }
    return sql;
}

QString AndNotIn(const QString& Column, const QString& Prefix, const QList<int>& IDs, Params& Bound)
{
    if (IDs.isEmpty())
        return QString();
    // The parentheses make "not" cover every or-ed list.
    return QStringLiteral(" and not (") + InLists(Column, Prefix, IDs, Bound) + QLatin1Char(')');
}

void Bind(FbQuery* Query, const Params& Bound)
{
    for (const auto& p : Bound)
        Query->setParam(p.first, p.second);
}

} // namespace IdLists
