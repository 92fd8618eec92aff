/*
 * Reads and writes a comma-separated list of entries and looks up values in it by name. Entries
 * are kept unquoted and in order; quotes exist only in the comma text, taken off on reading and
 * put on where needed on writing. Lookups search from the front, so of two entries with the same
 * name the first wins.
 */
#include "ParamList.h"

namespace {

constexpr QChar Quote = u'"';
constexpr QChar Delimiter = u',';

// Blanks and control characters separate entries outside quotes.
bool isBlank(QChar c)
{
    return c.unicode() <= u' ';
}

} // namespace

ParamList ParamList::fromCommaText(const QString& Text)
{
    ParamList list;
    const qsizetype n = Text.size();
    qsizetype i = 0;
    bool notFirst = false;
    while (i < n) {
        // The comma is stepped over at the start of the next entry, not at the end of the last, so
        // that "a,,b" gives a, an empty entry and b.
        if (notFirst && Text.at(i) == Delimiter)
            ++i;
        while (i < n && isBlank(Text.at(i)))
            ++i;
        if (i < n) {
            if (Text.at(i) == Quote) {
                // Up to the closing quote; a doubled quote is part of the entry.
                QString entry;
                qsizetype j = i + 1;
                while (j < n) {
                    if (Text.at(j) == Quote) {
                        if (j + 1 < n && Text.at(j + 1) == Quote) {
                            entry.append(Quote);
                            j += 2;
                            continue;
                        }
                        break;
                    }
                    entry.append(Text.at(j));
                    ++j;
                }
                list.m_entries.append(entry);
                // Without a closing quote the entry runs to the end of the text and i becomes n +
                // 1, so the tests on i must stay i < n.
                i = j + 1;
            } else {
                qsizetype j = i;
                while (j < n && !isBlank(Text.at(j)) && Text.at(j) != Delimiter)
                    ++j;
                list.m_entries.append(Text.mid(i, j - i));
                i = j;
            }
        } else if (notFirst) {
            // The text ended after a comma: "a," holds two entries, the second empty.
            list.m_entries.append(QString());
        }
        // Brings a comma after blanks to the start of the next turn; otherwise "a ,b" would gain
        // an empty entry in the middle.
        while (i < n && isBlank(Text.at(i)))
            ++i;
        notFirst = true;
    }
    return list;
}

QString ParamList::quoteEntry(const QString& Entry)
{
    bool quote = false;
    for (QChar c : Entry) {
        if (isBlank(c) || c == Quote || c == Delimiter) {
            quote = true;
            break;
        }
    }
    if (!quote)
        return Entry;
    QString result = QString(Quote);
    for (QChar c : Entry) {
        if (c == Quote)
            result.append(Quote);
        result.append(c);
    }
    result.append(Quote);
    return result;
}

QString ParamList::commaText() const
{
    QString result;
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (i > 0)
            result.append(Delimiter);
        result.append(quoteEntry(m_entries.at(i)));
    }
    return result;
}

void ParamList::add(const QString& Name, const QString& Value)
{
    m_entries.append(Name + QLatin1Char('=') + Value);
}

int ParamList::indexOfName(const QString& Name) const
{
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        const QString& e = m_entries.at(i);
        const qsizetype eq = e.indexOf(QLatin1Char('='));
        // An entry without "=" has no name and is passed over, so value can rely on finding one.
        if (eq >= 0 && QStringView(e).left(eq).compare(Name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

QString ParamList::value(const QString& Name) const
{
    const int i = indexOfName(Name);
    if (i < 0)
        return QString();
    const QString& e = m_entries.at(i);
    return e.mid(e.indexOf(QLatin1Char('=')) + 1);
}
