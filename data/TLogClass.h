#pragma once

#include <QString>

class FbConnection;
class FbTransaction;
class FbQuery;

// Writes audit rows into table Log: the event type and text, the database
// login (current_user), the client's network address as the server sees it
// and the application user. It never commits: the row stands or falls with
// the caller's transaction.
class TLogClass
{
public:
    TLogClass(FbConnection* Connection, FbTransaction* Transaction);
    ~TLogClass();

    TLogClass(const TLogClass&) = delete;
    TLogClass& operator=(const TLogClass&) = delete;

    // True when the row was written. Any failure gives False and nothing
    // else: no message, no last-error text; auditing never stops the
    // operation it records.
    bool AddLog(const QString& LogType, const QString& Event, int UserID);

    FbQuery* Query;               // the insert into Log, owned
    FbTransaction* Transaction;   // not owned
};
