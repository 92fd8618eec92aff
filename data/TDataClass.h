#pragma once

#include <QString>

class FbConnection;
class FbTransaction;
class FbQuery;

// Base of the record classes: a connection and transaction pair (not owned),
// an own query on that pair, and the text of the last failure, which a later
// success never clears. Methods of the descendants catch their failures and
// return False, -1 or an empty value with the text in LastError; they commit
// only where their contract says so.
class TDataClass
{
public:
    TDataClass(FbConnection* Connection, FbTransaction* Transaction);
    virtual ~TDataClass();

    TDataClass(const TDataClass&) = delete;
    TDataClass& operator=(const TDataClass&) = delete;

    QString GetLastError() const { return LastError; }

    // The next value of a generator (a fixed identifier of the calling class);
    // -1 with the database's message in LastError on failure.
    int GetNewID(const QString& GeneratorName);

    FbConnection* Connection;
    FbQuery* Query;
    QString LastError;
    FbTransaction* Transaction;
};
