#pragma once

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
            int sqlCode = 0);

    const char* what() const noexcept override { return m_utf8.c_str(); }
    QString message() const { return m_message; }
    long iscCode() const { return m_iscCode; }
    QString sqlState() const { return m_sqlState; }
    int sqlCode() const { return m_sqlCode; }

    // True for "lock conflict" / "update conflicts with concurrent update".
    bool isLockConflict() const;

private:
    QString m_message;
    long m_iscCode;
    QString m_sqlState;
    int m_sqlCode;
    std::string m_utf8;
};
