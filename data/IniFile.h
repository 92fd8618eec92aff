#pragma once

#include <QString>
#include <QStringList>

// The local settings file (an ini file beside the executable): sections
// "[Name]" holding "Key=Value" lines, comments starting with ';'. Section and
// key names are matched without regard to letter case; keys and values are
// trimmed. The file is read as UTF-8; a leading UTF-8 byte-order mark is
// dropped in memory only: reading never changes the file on disk.
//
// Writing keeps every other line of the file as it was (other sections, other
// keys, comments, the spelling of an existing key's name); save() writes the
// whole file back without a byte-order mark.
class IniFile
{
public:
    // Reads the file at once; a missing or unreadable file reads as empty.
    explicit IniFile(const QString& fileName);

    QString fileName() const { return m_fileName; }

    bool sectionExists(const QString& section) const;
    bool valueExists(const QString& section, const QString& key) const;

    // The trimmed value of the first matching key of the first matching
    // section; def when the section or the key is absent.
    QString readString(const QString& section, const QString& key,
                       const QString& def = QString()) const;
    // A decimal integer (optional sign); def when absent or not a number.
    int readInteger(const QString& section, const QString& key, int def = 0) const;
    // A flag: "true" and "false" in any letter case, a number (0 off, any
    // other on); def when absent, empty or neither.
    bool readFlag(const QString& section, const QString& key, bool def) const;

    // Sets a key in memory: replaces the value of an existing key, otherwise
    // appends the key to its section (the section is appended when absent).
    void setValue(const QString& section, const QString& key, const QString& value);
    void setValue(const QString& section, const QString& key, int value);

    // Writes the file whole or not at all; false when it cannot be
    // written, the file on disk then left as it was and errorString()
    // saying why.
    bool save() const;
    QString errorString() const { return m_error; }
    // The failure of the last save in the user's words, the reason after.
    QString failureText() const;

private:
    // Line index of the section header, -1 when absent.
    int findSection(const QString& section) const;
    // Index one past the last line of the section that starts at header.
    int sectionEnd(int header) const;
    // Line index of the key inside the section at header, -1 when absent.
    int findKey(int header, const QString& key) const;

    static bool isSectionLine(const QString& line, QString* name = nullptr);
    static bool splitKeyLine(const QString& line, QString* key, QString* value);

    QString m_fileName;
    QStringList m_lines;
    QString m_lineEnd = QStringLiteral("\n");
    mutable QString m_error;
};
