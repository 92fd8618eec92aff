#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

class FbQuery;

// Account selections in SQL: the ids are always parameters, never text.
namespace IdLists {

// Firebird takes at most 1,500 items in one in-list.
constexpr int MaxInList = 1500;

using Params = QList<QPair<QString, QVariant>>;

// "Column in (:P0, ..., :P1499) or Column in (:P1500, ...)" over IDs, with
// parameters named Prefix + index; each id is appended to Bound under its
// name. Fixed text and parameter names only.
QString InLists(const QString& Column, const QString& Prefix, const QList<int>& IDs, Params& Bound);

// " and not (InLists(...))": a condition that leaves out the ids; empty when
// IDs is.
QString AndNotIn(const QString& Column, const QString& Prefix, const QList<int>& IDs, Params& Bound);

// Sets every parameter of Bound on the query.
void Bind(FbQuery* Query, const Params& Bound);

} // namespace IdLists
