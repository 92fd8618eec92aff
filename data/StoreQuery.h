#pragma once

#include "ErrorText.h"
#include "FbQuery.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

#include <exception>
#include <functional>

// The steps the record classes take on their own query, each time the same:
// a fresh statement with its parameters, the rows it gives, and a database
// error turned into the class's LastError.
namespace StoreQuery {

using Params = QList<QPair<QString, QVariant>>;

// Closes Query, clears its parameters, gives it Sql and binds Values in order.
void Prepare(FbQuery& Query, const QString& Sql, const Params& Values = {});
// Prepare, then open.
void Open(FbQuery& Query, const QString& Sql, const Params& Values = {});
// Open, EachRow on every row, then close. Errors are thrown.
void ForEachRow(FbQuery& Query, const QString& Sql, const Params& Values, const std::function<void()>& EachRow);
// Opens the prepared statement, hands the first row to Read when there is
// one, and closes Query: whether there was one. Errors are thrown.
bool OpenFirst(FbQuery& Query, const std::function<void()>& Read);
// Executes the prepared statement and closes Query: True when it changed
// exactly one row, otherwise False with GoneText in Error. Errors are thrown.
bool ExecOne(FbQuery& Query, QString& Error, const QString& GoneText);

// Work's result; a database error closes Query, leaves its text in Error
// (as Text words it: DeleteFailureText for a delete) and gives Failed
// instead.
template <typename Result, typename Work>
Result Guarded(FbQuery& Query, QString& Error, Result Failed, Work&& work,
               QString (*Text)(const std::exception&) = &ExceptionText)
{
    try {
        return work();
    } catch (const std::exception& e) {
        Query.close();
        Error = Text(e);
        return Failed;
    }
}

} // namespace StoreQuery
