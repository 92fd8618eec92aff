// Helpers that several of the TdmData*.cpp files share; private to the data
// module's TdmData files and the journal's repair beside them
// (LinesWithoutTitle.cpp).
#pragma once

#include "TdmData.h"

#include "ErrorText.h"
#include "FbError.h"
#include "FbQuery.h"
#include "FbTransaction.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <algorithm>
#include <exception>

namespace TdmDataShared {

inline const QString BadAccountIDText = QStringLiteral("رقم حساب غير صالح: ");

constexpr long IscForeignKey = 335544466L;   // violation of FOREIGN KEY constraint

// The database refused a change against the open accounts' key
// (FK_TRANS_OPEN, Schema.cpp): a line names an account that is closed or
// being closed, or a close meets a line that names it.
inline bool isOpenKeyViolation(const FbError& Error)
{
    return Error.iscCode() == IscForeignKey
           && Error.message().contains(QLatin1String("FK_TRANS_OPEN"), Qt::CaseInsensitive);
}

// A journal line refused against its account's row: its open key, or its id
// while another user's change of that row (a close) is pending, which a
// database that still has the line's key to its account alone reports as
// that key (FK_TRANS_1); one without it reports the open key.
inline bool isLineAccountViolation(const FbError& Error)
{
    return isOpenKeyViolation(Error)
           || (Error.iscCode() == IscForeignKey
               && Error.message().contains(QLatin1String("FK_TRANS_1"), Qt::CaseInsensitive));
}

// The database refused a change against the lines' copy of their account's
// view class (TRANS_VIEW_FK, Schema.cpp): a line copies a class that another
// user is changing, or has changed since this unit of work began, or a
// change of class meets another user's line that copies the class it
// changes.
inline bool isLineClassViolation(const FbError& Error)
{
    return Error.iscCode() == IscForeignKey
           && Error.message().contains(QLatin1String("TRANS_VIEW_FK"), Qt::CaseInsensitive);
}

// Another user's change of the chart met this one: the kept chains' copy key
// (ACCOUNTCHAINS_COPY_FK, Schema.cpp) refused a chain copied from rows that
// another user's move has replaced, or a move, renumbering or delete whose
// subtree holds another user's copies; or both changed one row.
inline bool isChartMeeting(const FbError& Error)
{
    return Error.isLockConflict()
           || (Error.iscCode() == IscForeignKey
               && Error.message().contains(QLatin1String("ACCOUNTCHAINS_COPY_FK"), Qt::CaseInsensitive));
}

// Catalogue look-ups for the readers that work on databases of every schema
// age. Names are compared upper-cased.
inline bool catalogueHas(FbQuery* Query, const QString& Sql, const QVariantMap& Params)
{
    Query->close();
    Query->clearParams();
    Query->setSql(Sql);
    for (auto it = Params.begin(); it != Params.end(); ++it)
        Query->setParam(it.key(), it.value());
    Query->open();
    const bool found = !Query->isEmpty();
    Query->close();
    return found;
}

inline bool tableExists(FbQuery* Query, const QString& TableName)
{
    return catalogueHas(Query,
                        QStringLiteral("select rdb$relation_name from RDB$RELATIONS "
                                       "where rdb$relation_name = :TableName"),
                        {{QStringLiteral("TableName"), TableName.toUpper()}});
}

inline bool fieldExists(FbQuery* Query, const QString& FieldName, const QString& TableName)
{
    return catalogueHas(Query,
                        // Plain equality (the catalogue's padding is ignored by
                        // it), so that the catalogue's index on the two names
                        // answers instead of a read of every column.
                        QStringLiteral("select rdb$Field_name from RDB$RELATION_FIELDS "
                                       "where rdb$relation_Name = :TableName "
                                       "and rdb$field_name = :FieldName"),
                        {{QStringLiteral("FieldName"), FieldName.toUpper()},
                         {QStringLiteral("TableName"), TableName.toUpper()}});
}

inline QList<int> distinctSorted(QList<int> IDs)
{
    std::sort(IDs.begin(), IDs.end());
    IDs.erase(std::unique(IDs.begin(), IDs.end()), IDs.end());
    return IDs;
}

// Opens Sql on Query with one integer parameter and returns the first
// column of the first row: NULL or no row gives an invalid QVariant.
inline QVariant singleValue(FbQuery* Query, const QString& Sql, const QString& Name, int Value)
{
    Query->close();
    Query->clearParams();
    Query->setSql(Sql);
    Query->setParam(Name, Value);
    Query->open();
    QVariant result;
    if (!Query->isEmpty() && !Query->field(0).isNull())
        result = Query->field(0).value();
    Query->close();
    return result;
}

// Text without the blanks and control characters (up to 32) around it: a
// ManualID, an account's code and name.
inline QString trimControls(const QString& Text)
{
    qsizetype begin = 0;
    qsizetype end = Text.size();
    while (begin < end && Text.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && Text.at(end - 1).unicode() <= 32)
        --end;
    return Text.mid(begin, end - begin);
}

// A failed write in the shared transaction: the failure's text into
// LastError (a lock conflict explained by LockedSentence, when given), the
// scratch query closed and the transaction rolled back.
inline void failWrite(TdmData& Data, const std::exception& e, const QString& LockedSentence = QString())
{
    Data.LastError = LockedSentence.isEmpty() ? ExceptionText(e) : ChangeFailureText(e, LockedSentence);
    Data.sqGeneral->close();
    Data.SQLTransaction1->rollbackQuietly();
}

// Why removing the lines of the entry would leave a closed account holding
// a balance: one line for each closed account on which they do not balance
// (in smallest units), read through Query in its transaction; empty when
// there is none. Errors pass. (Also the backup's repair of lines without
// their title applies it.)
QString ClosedAccountsRefusal(FbQuery* Query, int EntryID);

} // namespace TdmDataShared
