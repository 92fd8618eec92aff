#pragma once

#include <QList>
#include <QString>
#include <exception>
#include <string>

// A failure reported by the Firebird client library (or by this layer when the
// library is missing). The message holds every line of the status vector,
// joined by line feeds, exactly as the library wrote them.
class FbError : public std::exception
{
public:
    FbError(const QString& message, long iscCode = 0, const QString& sqlState = QString(),
            int sqlCode = 0, int osError = 0, const QList<long>& codes = {});

    const char* what() const noexcept override { return m_utf8.c_str(); }
    QString message() const { return m_message; }
    long iscCode() const { return m_iscCode; }
    // The engine's code is anywhere in the status vector: the first line's
    // (iscCode) or one of the lines that say more ("object ... is in use"
    // below "lock conflict").
    bool hasCode(long code) const { return m_iscCode == code || m_codes.contains(code); }
    QString sqlState() const { return m_sqlState; }
    int sqlCode() const { return m_sqlCode; }
    // The operating system's error code that the engine passed on (errno on
    // this platform, a Windows code from a server there), 0 when none.
    int osError() const { return m_osError; }
    // True when the engine could not open a file because it does not exist,
    // told by the codes rather than by the words of the message, which the
    // client's language may change.
    bool isMissingFile() const;

    // True for "lock conflict" / "update conflicts with concurrent update".
    bool isLockConflict() const;

    // Every error code of the status vector, in order (iscCode() is the
    // first).
    QList<long> codes() const { return m_codes; }
    // True when the database file is open in another process's embedded
    // engine, which holds it for itself (another copy of the program).
    bool isHeldByAnotherProcess() const;

private:
    QString m_message;
    long m_iscCode;
    QList<long> m_codes;
    QString m_sqlState;
    int m_sqlCode;
    int m_osError;
    std::string m_utf8;
};
