#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Rewrites ":Name" parameters to positional markers. String literals, quoted
// identifiers, comments and "::" are left alone. names receives one entry per
// marker, in order (a name used twice appears twice), upper-cased.
struct FbParsedSql
{
    QString sql;
    QStringList names;
};

FbParsedSql fbRewriteParams(const QString& sql);
// The same with each parameter written as Marker gives it from its name
// (upper-cased), instead of "?".
FbParsedSql fbRewriteParams(const QString& sql, const std::function<QString(const QString& name)>& Marker);
