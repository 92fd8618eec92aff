#pragma once

#include <QString>
#include <QStringList>

// The organisation's parameter list (column Config.ParamList): entries
// "Name=Value" joined by commas.
//
// Writing: an entry that holds a blank or another control character, a comma
// or a double quote is written inside double quotes, an inner double quote
// doubled. Reading: entries are separated by commas and also by blanks outside
// quotes; blanks around an entry are dropped and a quoted entry loses its
// quotes (a doubled quote inside reads as one).
//
// Names are matched without regard to letter case; the name of an entry is
// the text before its first "=", the value the text after it.
class ParamList
{
public:
    ParamList() = default;

    static ParamList fromCommaText(const QString& Text);
    QString commaText() const;

    const QStringList& entries() const { return m_entries; }
    void add(const QString& Entry) { m_entries.append(Entry); }
    // Appends Name=Value.
    void add(const QString& Name, const QString& Value);

    // Index of the first entry named Name; -1 when absent.
    int indexOfName(const QString& Name) const;
    bool contains(const QString& Name) const { return indexOfName(Name) >= 0; }
    // The value of the first entry named Name; empty when absent.
    QString value(const QString& Name) const;

    // One entry as it is written in the comma text.
    static QString quoteEntry(const QString& Entry);

private:
    QStringList m_entries;
};
