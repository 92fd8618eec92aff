/*
 * Reads and writes Users and UserGroups through the inherited Query, one statement per call. The
 * database methods run their work inside KeepFailure, passing it LastError and the value that
 * stands for failure, false or -1. Rows travel from Query through ReadUser into TUserInfo; the two
 * list methods share readAll for that.
 */
#include "TUser.h"
#include "AccountHolders.h"

#include "ErrorText.h"
#include "FbQuery.h"
#include "RecordQuery.h"

#include <exception>

namespace {

} // namespace

// "ALI" becomes "ali", while an accented capital stays. The other side of a comparison must be
// lowered too, as GetUserIDByLogin does in its SQL.
QString TUser::LowerLogin(const QString& Login)
{
    QString result = Login;
    for (QChar& c : result) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return result;
}

void TUser::ReadUser(TUserInfo& Info)
{
    Info.UserID = Query->field(QStringLiteral("UserID")).asInteger();
    Info.Login = Query->field(QStringLiteral("Login")).asString();
    Info.Role = Query->field(QStringLiteral("Role")).asString();
    Info.FullName = Query->field(QStringLiteral("FullName")).asString();
    const FbField cash = Query->field(QStringLiteral("CashAccID"));
    // NULL is tested first, so that a missing account reads as -1, the value UpdateUser passes to
    // AccountOrNull on the way back.
    Info.CashAccID = cash.isNull() ? -1 : cash.asInteger();
}

// Needs an open Query. The list is sized from recordCount and filled in step with next(), without
// an end test, so that count must be the full number of rows. Closes Query when done.
bool TUser::readAll(TUsers& Users)
{
    Users.clear();
    Users.resize(Query->recordCount());
    Query->first();
    for (TUserInfo& info : Users) {
        ReadUser(info);
        Query->next();
    }
    Query->close();
    return true;
}

bool TUser::GetUser(int UserID, TUserInfo& Info)
{
    return KeepFailure(LastError, false, [&] {
        StartStatement(*Query, QStringLiteral("select * from Users where UserID = :UserID"));
        Query->setParam(QStringLiteral("UserID"), UserID);
        Query->open();
        // Info is left untouched when there is no such user.
        if (Query->isEmpty()) {
            Query->close();
            LastError = QStringLiteral("User does not exist");
            return false;
        }
        ReadUser(Info);
        Query->close();
        return true;
    });
}

bool TUser::GetUsers(TUsers& Users)
{
    return KeepFailure(LastError, false, [&] {
        StartStatement(*Query, QStringLiteral("select * from Users"));
        Query->open();
        return readAll(Users);
    });
}

// Both sides are trimmed and lowered, so " Admin " finds a row stored as "admin". -1 stands for no
// match and for a failed read alike; LastError tells which.
int TUser::GetUserIDByLogin(const QString& Login)
{
    return KeepFailure(LastError, -1, [&] {
        StartStatement(*Query, QStringLiteral("select UserID from Users where Lower(Trim(Login)) = :Login"));
        Query->setParam(QStringLiteral("Login"), LowerLogin(Login.trimmed()));
        Query->open();
        if (Query->isEmpty()) {
            Query->close();
            LastError = QStringLiteral("User not found");
            return -1;
        }
        const int id = Query->field(QStringLiteral("UserID")).asInteger();
        Query->close();
        return id;
    });
}

bool TUser::SearchUsers(const QString& Text, TUsers& Users)
{
    return KeepFailure(LastError, false, [&] {
        // The typed text is matched as it is: "%" and "_" stand for themselves.
        // The pattern is cast to a length of its own, so that a search longer
        // than a column is simply one that matches nothing.
        QString pattern = Text;
        // The backslash must be doubled first; done last, it would also double those just put
        // before % and _. "5%_" becomes "5\%\_".
        pattern.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        pattern.replace(QLatin1Char('%'), QStringLiteral("\\%"));
        pattern.replace(QLatin1Char('_'), QStringLiteral("\\_"));
        // One setParam serves both places where :Text stands.
        StartStatement(*Query, QStringLiteral("select * from Users where Login like cast(:Text as varchar(1000)) escape '\\' "
                                              "or FullName like cast(:Text as varchar(1000)) escape '\\'"));
        Query->setParam(QStringLiteral("Text"), QLatin1Char('%') + pattern + QLatin1Char('%'));
        Query->open();
        return readAll(Users);
    });
}

bool TUser::AddUserGroup(int UserID, int GroupID)
{
    return KeepFailure(LastError, false, [&] {
        StartStatement(*Query, QStringLiteral("insert into UserGroups (UserID, GroupID) values (:UserID, :GroupID)"));
        Query->setParam(QStringLiteral("UserID"), UserID);
        Query->setParam(QStringLiteral("GroupID"), GroupID);
        Query->execSql();
        return true;
    });
}

// The number of deleted rows is not looked at, so a user without memberships gives True as well.
bool TUser::DeleteUserGroups(int UserID)
{
    return KeepFailure(LastError, false, [&] {
        StartStatement(*Query, QStringLiteral("delete from UserGroups where UserID = :UserID"));
        Query->setParam(QStringLiteral("UserID"), UserID);
        Query->execSql();
        return true;
    });
}

// True means that the statement ran, not that a row with this UserID was found.
bool TUser::UpdateUser(int UserID, const QString& FullName, const QString& Role, int CashAccID)
{
    return KeepFailure(LastError, false, [&] {
        StartStatement(*Query, QStringLiteral("update Users set FullName = :FullName, Role = :Role, "
                                              "CashAccID = :CashAccID where UserID = :UserID"));
        Query->setParam(QStringLiteral("FullName"), FullName);
        Query->setParam(QStringLiteral("Role"), Role);
        Query->setParam(QStringLiteral("CashAccID"), AccountHolders::AccountOrNull(CashAccID));
        Query->setParam(QStringLiteral("UserID"), UserID);
        Query->execSql();
        return true;
    });
}

// With "t.UserID" and "t.UserName" the subquery looks up ru.UserID = t.UserID. If it finds no row
// it yields NULL, and coalesce falls back to t.UserName.
QString TUser::RecorderSql(const QString& UserIDColumn, const QString& NameColumn)
{
    return QStringLiteral("coalesce((select first 1 trim(ru.Login) from Users ru where ru.UserID = %1), %2)")
        .arg(UserIDColumn, NameColumn);
}
