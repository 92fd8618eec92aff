#include "FbError.h"

FbError::FbError(const QString& message, long iscCode, const QString& sqlState, int sqlCode)
    : m_message(message), m_iscCode(iscCode), m_sqlState(sqlState), m_sqlCode(sqlCode),
      m_utf8(message.toStdString())
{
}

bool FbError::isLockConflict() const
{
    // isc_lock_conflict, isc_deadlock, isc_update_conflict
    return m_iscCode == 335544345L || m_iscCode == 335544336L || m_iscCode == 335545096L
        || m_sqlState == QLatin1String("40001");
}
