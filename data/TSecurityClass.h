#pragma once

#include <QString>
#include <QStringList>

class FbQuery;

// The rights of the logged-in user's role and the installation-wide lock on
// data entry. Rights live only in table Roles (column Functions); the checks
// are look-ups in memory and never ask the database server about privileges.
//
// Each module has an administer, a write and a read right; a right implies the
// ones after it in its own module and nothing else. "sysadm" implies nothing
// and is implied by nothing.
class TSecurityClass
{
public:
    // Keeps UserID and the role name (trimmed, ASCII letters lower-cased) and
    // loads the rights through Query. A database error leaves the constructor.
    TSecurityClass(int UserID, const QString& RoleName, FbQuery* Query);
    ~TSecurityClass();

    // The role of user UserID as stored now (empty when the user is gone),
    // read with the caller's query. Catches nothing.
    static QString RoleOf(int UserID, FbQuery* Query);

    TSecurityClass(const TSecurityClass&) = delete;
    TSecurityClass& operator=(const TSecurityClass&) = delete;

    // Reads the role's rights and the entry lock afresh, with the caller's
    // query (which must not be in use). Catches nothing.
    void LoadRights(FbQuery* Query);

    bool IsSysAdm() const;

    bool IsAccAdm() const;
    bool CanUseAcc() const;
    bool CanReadAcc() const;

    bool IsChqAdm() const;
    bool CanUseChq() const;
    bool CanReadChq() const;

    bool IsStkAdm() const;
    bool CanUseStk() const;
    bool CanReadStk() const;

    bool IsSalAdm() const;
    bool CanUseSal() const;
    bool CanReadSal() const;

    bool IsDocAdm() const;
    bool CanUseDoc() const;
    bool CanReadDoc() const;

    bool IsProcAdm() const;
    bool CanUseProc() const;
    bool CanReadProc() const;

    bool IsClientAdm() const;
    bool CanUseClient() const;
    bool CanReadClient() const;

    bool IsVoucherAdm() const;
    bool CanUseVoucher() const;
    bool CanReadVoucher() const;

    // Not locked and allowed to write in accounting.
    bool CanEditAccounts() const;

    int UserID;            // read by no check
    QStringList Rights;    // lower case, one name per entry
    QString RoleName;      // as given, trimmed, ASCII letters lower-cased
    bool EntryLocked;      // true unless Config.Enabled holds -1

private:
    bool Has(const char* Name) const;
};
