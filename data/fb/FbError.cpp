#include "FbError.h"

#include <cerrno>

FbError::FbError(const QString& message, long iscCode, const QString& sqlState, int sqlCode, int osError,
                 const QList<long>& codes)
    : m_message(message), m_iscCode(iscCode), m_codes(codes), m_sqlState(sqlState), m_sqlCode(sqlCode),
      m_osError(osError), m_utf8(message.toStdString())
{
    if (m_codes.isEmpty() && m_iscCode != 0)
        m_codes.append(m_iscCode);
}

bool FbError::isHeldByAnotherProcess() const
{
    // isc_already_opened: "Database already opened with engine instance,
    // incompatible with current", after the I/O error of the "lock".
    return hasCode(335545107L);
}

bool FbError::isMissingFile() const
{
    // isc_io_error with ENOENT (a Windows server's ERROR_FILE_NOT_FOUND has
    // the same number).
    constexpr long IscIoError = 335544344L;
    if (m_iscCode == IscIoError && m_osError == ENOENT)
        return true;
    return m_message.contains(QLatin1String("No such file or directory"));
}

bool FbError::isLockConflict() const
{
    // isc_lock_conflict, isc_deadlock, isc_update_conflict
    return m_iscCode == 335544345L || m_iscCode == 335544336L || m_iscCode == 335545096L
        || m_sqlState == QLatin1String("40001");
}
