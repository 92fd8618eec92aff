#pragma once

#include <QString>
#include <exception>
#include <utility>

#include "ErrorText.h"
#include "FbQuery.h"

// The steps the record classes take on their own query, in one place: a new
// statement, its one row or all its rows read, and a failure kept in their
// LastError.

// Query closed and set to Sql, with no parameter left from the statement before.
inline void StartStatement(FbQuery& Query, const QString& Sql)
{
    Query.close();
    Query.clearParams();
    Query.setSql(Sql);
}

// Opens Query, reads its first row (if there is one) with Read, and closes it.
// Whether there was a row.
template <class Read>
bool ReadFirstRow(FbQuery& Query, Read&& ReadRow)
{
    Query.open();
    const bool found = !Query.isEmpty();
    if (found)
        ReadRow();
    Query.close();
    return found;
}

// Appends every row of the open Query to Rows, each read with ReadRow into a
// new element, and closes Query.
template <class List, class Read>
void ReadEveryRow(FbQuery& Query, List& Rows, Read&& ReadRow)
{
    for (Query.first(); !Query.eof(); Query.next()) {
        typename List::value_type row;
        ReadRow(row);
        Rows.append(row);
    }
    Query.close();
}

// What Body returns; on a failure, Failed, with its text in LastError.
template <class Result, class Body>
Result KeepFailure(QString& LastError, Result Failed, Body&& Run)
{
    try {
        return std::forward<Body>(Run)();
    } catch (const std::exception& e) {
        LastError = ExceptionText(e);
        return Failed;
    }
}

// As KeepFailure, and Query is closed after a failure; a lock conflict is
// explained by LockedSentence when one is given.
template <class Result, class Body>
Result CloseOnFailure(FbQuery& Query, QString& LastError, Result Failed, Body&& Run,
                      const QString& LockedSentence = QString())
{
    try {
        return std::forward<Body>(Run)();
    } catch (const std::exception& e) {
        LastError = LockedSentence.isEmpty() ? ExceptionText(e) : ChangeFailureText(e, LockedSentence);
        Query.close();
        return Failed;
    }
}
