/*
 * Keeps the file as a list of raw lines and scans them afresh for each lookup, so no index has to
 * follow the edits. Reads go through findSection and then findKey, which stops at sectionEnd;
 * setValue takes the same path and replaces or inserts lines in memory. Nothing reaches the disk
 * until save joins the lines with the line ending noticed at load.
 */
#include "IniFile.h"

#include <QFile>
#include "SafeFile.h"

namespace {
const QByteArray Utf8Bom("\xEF\xBB\xBF", 3);
}

IniFile::IniFile(const QString& fileName)
    : m_fileName(fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QByteArray bytes = file.readAll();
    if (bytes.startsWith(Utf8Bom))
        bytes.remove(0, Utf8Bom.size());
    // A single CRLF anywhere makes save write CRLF after every line, so mixed endings come out
    // uniform.
    if (bytes.contains("\r\n"))
        m_lineEnd = QStringLiteral("\r\n");

    QString text = QString::fromUtf8(bytes);
    // CRLF goes first: replacing lone CRs before it would turn each CRLF into two breaks and put
    // an empty line after every line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    m_lines = text.split(QLatin1Char('\n'));
    // A final line break leaves one empty element behind: it is not a line.
    if (!m_lines.isEmpty() && m_lines.constLast().isEmpty())
        m_lines.removeLast();
}

bool IniFile::isSectionLine(const QString& line, QString* name)
{
    const QString t = line.trimmed();
    if (t.size() < 2 || !t.startsWith(QLatin1Char('[')) || !t.endsWith(QLatin1Char(']')))
        return false;
    if (name)
        *name = t.mid(1, t.size() - 2).trimmed();
    return true;
}

bool IniFile::splitKeyLine(const QString& line, QString* key, QString* value)
{
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')))
        return false;
    // Only the first "=" splits, so "a=b=c" has the key "a" and the value "b=c"; a line that
    // starts with "=" has no key.
    const int eq = t.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return false;
    *key = t.left(eq).trimmed();
    if (value)
        *value = t.mid(eq + 1).trimmed();
    return !key->isEmpty();
}

int IniFile::findSection(const QString& section) const
{
    const QString wanted = section.trimmed();
    QString name;
    // The first match wins, so the keys of a later section with the same name are not found.
    for (int i = 0; i < m_lines.size(); ++i) {
        if (isSectionLine(m_lines.at(i), &name)
            && name.compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int IniFile::sectionEnd(int header) const
{
    // For the last section this gives the number of lines, which is also a valid place to insert.
    int i = header + 1;
    while (i < m_lines.size() && !isSectionLine(m_lines.at(i)))
        ++i;
    return i;
}

int IniFile::findKey(int header, const QString& key) const
{
    const QString wanted = key.trimmed();
    const int end = sectionEnd(header);
    QString name;
    for (int i = header + 1; i < end; ++i) {
        if (splitKeyLine(m_lines.at(i), &name, nullptr)
            && name.compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool IniFile::sectionExists(const QString& section) const
{
    return findSection(section) >= 0;
}

bool IniFile::valueExists(const QString& section, const QString& key) const
{
    const int header = findSection(section);
    return header >= 0 && findKey(header, key) >= 0;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const
{
    const int header = findSection(section);
    if (header < 0)
        return def;
    const int line = findKey(header, key);
    if (line < 0)
        return def;
    QString name, value;
    splitKeyLine(m_lines.at(line), &name, &value);
    return value;
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const
{
    // The empty default fails the conversion, so an absent key, an empty value and a non-number
    // all end at def.
    const QString text = readString(section, key, QString());
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    return ok ? v : def;
}

bool IniFile::readFlag(const QString& section, const QString& key, bool def) const
{
    const QString v = readString(section, key).trimmed();
    if (v.isEmpty())
        return def;
    if (v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (v.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const int n = v.toInt(&ok);
    // "2" and "-1" are on, "0" is off, and a word such as "yes" gives def.
    return ok ? n != 0 : def;
}

void IniFile::setValue(const QString& section, const QString& key, const QString& value)
{
    int header = findSection(section);
    if (header < 0) {
        // Sets a new section apart with one blank line, unless the file is empty or already ends
        // with one.
        if (!m_lines.isEmpty() && !m_lines.constLast().trimmed().isEmpty())
            m_lines.append(QString());
        m_lines.append(QLatin1Char('[') + section.trimmed() + QLatin1Char(']'));
        m_lines.append(key.trimmed() + QLatin1Char('=') + value);
        return;
    }
    const int line = findKey(header, key);
    if (line >= 0) {
        // The name is taken from the file's own line, not from the argument, which keeps its
        // spelling.
        QString name;
        splitKeyLine(m_lines.at(line), &name, nullptr);
        m_lines[line] = name + QLatin1Char('=') + value;
        return;
    }
    // After the last non-blank line of the section, so that the blank line
    // that separates it from the next section stays where it is.
    int insertAt = sectionEnd(header);
    // With the header at 4, a key at 5, a blank at 6 and the next header at 7, insertAt goes from
    // 7 to 6. The bound keeps the new key below its header even when the section is all blank.
    while (insertAt > header + 1 && m_lines.at(insertAt - 1).trimmed().isEmpty())
        --insertAt;
    m_lines.insert(insertAt, key.trimmed() + QLatin1Char('=') + value);
}

void IniFile::setValue(const QString& section, const QString& key, int value)
{
    setValue(section, key, QString::number(value));
}

bool IniFile::save() const
{
    QString text;
    // The last line gets an ending too; the constructor drops the empty element this leaves, so
    // loading and saving again adds no blank line.
    for (const QString& line : m_lines)
        text += line + m_lineEnd;
    // Written beside the file and put in its place only once whole: a full
    // disk leaves the settings as they were, never an empty file.
    return SafeFile::writeWhole(m_fileName, text.toUtf8(), &m_error);
}

QString IniFile::failureText() const
{
    // The two characters are Unicode isolates: they keep a left-to-right reason from being
    // reordered within the right-to-left sentence.
    return QStringLiteral("تعذر حفظ ملف اﻹعدادات، وبقي الملف كما كان:\n") + QChar(0x2066) + m_error + QChar(0x2069);
}
