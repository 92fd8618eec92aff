/*
 * Turns named parameters into positional markers in one left-to-right scan of the statement. At
 * each position one branch recognises a quoted run, a comment, "::", a parameter or a plain
 * character, appends its output and moves i past what it took. The one-argument overload runs the
 * same scan with "?" as a fixed marker.
 */
#include "FbSqlParams.h"

namespace {
bool isNameStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); }
}

FbParsedSql fbRewriteParams(const QString& sql)
{
    return fbRewriteParams(sql, [](const QString&) { return QStringLiteral("?"); });
}

FbParsedSql fbRewriteParams(const QString& sql, const std::function<QString(const QString& name)>& Marker)
{
    FbParsedSql out;
    out.sql.reserve(sql.size());
    const int n = int(sql.size());
    int i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // literal or quoted identifier; a doubled quote stays inside
            const QChar q = c;
            int j = i + 1;
            while (j < n) {
                if (sql[j] == q) {
                    if (j + 1 < n && sql[j + 1] == q) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // An unclosed quote takes the rest of the text, so end is held at n instead of going
            // one past it.
            const int end = j < n ? j + 1 : n;
            out.sql += QStringView(sql).mid(i, end - i);
            i = end;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            int j = i;
            while (j < n && sql[j] != QLatin1Char('\n'))
                ++j;
            out.sql += QStringView(sql).mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            int j = sql.indexOf(QLatin1String("*/"), i + 2);
            const int end = j < 0 ? n : j + 2;
            out.sql += QStringView(sql).mid(i, end - i);
            i = end;
        } else if (c == QLatin1Char(':') && i + 1 < n && sql[i + 1] == QLatin1Char(':')) {
            // Both colons are taken together: left alone, the second one in "a::int" would start a
            // parameter named INT.
            out.sql += QLatin1String("::");
            i += 2;
        } else if (c == QLatin1Char(':') && i + 1 < n && isNameStart(sql[i + 1])) {
            int j = i + 1;
            while (j < n && isNameChar(sql[j]))
                ++j;
            // In "a=:id" i is 2 and j stops at 5, so mid(3, 2) gives "id", stored as "ID".
            out.names << sql.mid(i + 1, j - i - 1).toUpper();
            out.sql += Marker(out.names.back());
            i = j;
        } else {
            out.sql += c;
            ++i;
        }
    }
    return out;
}
