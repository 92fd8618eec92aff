/*
 * Prepares one insert into Log when the object is made; AddLog then binds its three values, runs
 * it and turns an exception into False.
 */
#include "TLogClass.h"

#include "FbQuery.h"

TLogClass::TLogClass(FbConnection* Connection, FbTransaction* Transaction)
    : Query(new FbQuery(Connection, Transaction)), Transaction(Transaction)
{
    // The server works out current_user and the client address; only the three named parameters
    // come from AddLog.
    Query->setSql(QStringLiteral(
        "insert into Log (LogType, Event, UserName, computername, UserID) "
        "values (:LogType, :Event, current_user, "
        "RDB$GET_Context('SYSTEM', 'CLIENT_ADDRESS'), :UserID)"));
}

TLogClass::~TLogClass()
{
    delete Query;
}

bool TLogClass::AddLog(const QString& LogType, const QString& Event, int UserID)
{
    try {
        Query->setParam(QStringLiteral("LogType"), LogType);
        Query->setParam(QStringLiteral("Event"), Event);
        Query->setParam(QStringLiteral("UserID"), UserID);
        Query->execSql();
        return true;
    } catch (...) {
        return false;
    }
}
