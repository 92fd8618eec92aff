#pragma once

#include <QString>
#include <QStringList>

// Rewrites ":Name" parameters to positional markers. String literals, quoted
// identifiers, comments and "::" are left alone. names receives one entry per
// marker, in order (a name used twice appears twice), upper-cased.
struct FbParsedSql
{
    QString sql;
    QStringList names;
};

FbParsedSql fbRewriteParams(const QString& sql);
