#pragma once

#include "TDataClass.h"

#include <QList>
#include <QString>

// One row of table Users.
struct TUserInfo
{
    int UserID = 0;
    QString Login;
    QString Role;
    QString FullName;
    int CashAccID = -1;   // -1: no cash account (also when the column is NULL)
};

using TUsers = QList<TUserInfo>;

// Record class over table Users and the memberships in UserGroups. It works on
// the pair it is given: the main connection with the shared transaction, or
// the administrator connection with its own transaction for the users window.
// No method commits.
class TUser : public TDataClass
{
public:
    using TDataClass::TDataClass;

    // Copies the current row of Query into Info. Exceptions pass.
    void ReadUser(TUserInfo& Info);
    // The user with that UserID; False with "User does not exist" when none.
    bool GetUser(int UserID, TUserInfo& Info);
    // Every user, in the order the database returns them.
    bool GetUsers(TUsers& Users);
    // The UserID of the first user whose login matches Login without regard to
    // the case of ASCII letters; -1 with "User not found" when none.
    int GetUserIDByLogin(const QString& Login);
    // Users whose login or full name contains Text (a LIKE pattern: % and _
    // are wildcards); an empty Text gives every user.
    bool SearchUsers(const QString& Text, TUsers& Users);
    bool AddUserGroup(int UserID, int GroupID);
    bool DeleteUserGroups(int UserID);
    // Full name, role and cash account of one user; login and password stay.
    bool UpdateUser(int UserID, const QString& FullName, const QString& Role, int CashAccID);

    // Logins are compared with their ASCII letters in lower case; other
    // characters are left as they are.
    static QString LowerLogin(const QString& Login);

    // SQL: who recorded a row, as lists and printed forms name them: the
    // login of the program user whose id is in UserIDColumn, or, where that
    // id names nobody, the name stored in NameColumn (the database login
    // the row was written under, the same for every program user). The
    // columns are the program's own, never input.
    static QString RecorderSql(const QString& UserIDColumn, const QString& NameColumn);

private:
    bool readAll(TUsers& Users);
};
