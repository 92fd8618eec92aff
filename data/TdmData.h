#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>

class FbConnection;
class FbTransaction;
class FbQuery;
class TAccount;

// The central data module: the database connections, the one shared
// transaction every module works in, the data sets the forms show and the
// scratch queries of the shared routines.
//
// Created before every window and before login; its connections stay closed
// until the login opens IBConnection1. Destroying it rolls back whatever is
// still pending and closes the connections; it never commits.
class TdmData : public QObject
{
    Q_OBJECT
public:
    explicit TdmData(QObject* parent = nullptr);
    ~TdmData() override;

    // Components, in declaration order.
    FbConnection* IBConnection1;     // main connection
    FbTransaction* SQLTransaction1;  // the shared transaction (snapshot, no wait)
    FbQuery* sqAddAccount;           // statement set by AddAccount
    FbQuery* sqAddTrans;             // insert of one journal line
    FbQuery* sqAccounts;             // enabled accounts the user may see (:UserID)
    FbQuery* sqGeneral;              // scratch query
    FbQuery* sqDailyReport;          // first 20 journal lines
    FbQuery* sqEntryForms;           // entry templates of the user's groups (:UserID)
    FbQuery* sqEditAccounts;         // every account, editable
    FbConnection* ibcSuper;          // administrator connection
    FbQuery* sqReports;              // report templates, editable
    FbQuery* sqReportAccounts;       // accounts of one report template (:ReportID)
    FbQuery* sqGeneral2;             // second scratch query
    FbQuery* sqAccountsReport;       // every account (trial balance)
    FbQuery* sqBanks;                // banks, editable
    FbQuery* sqGroups;               // groups of a user (:UserID)
    FbTransaction* stSuperTrans;     // transaction of ibcSuper
    FbQuery* sqGeneralConn2;         // scratch query of ibcSuper
    FbQuery* sqDate;                 // used by GetServerTime only
    FbConnection* ibAttachments;     // yearly attachments database
    FbTransaction* transAttachments; // transaction of ibAttachments (snapshot, wait)

    TAccount* Account = nullptr;
    QString LastError;

    // Current timestamp of the database server, read in the shared transaction
    // (which it starts when none is active). Errors pass to the caller.
    QDateTime GetServerTime();
    // Commits the shared transaction when it is active; the commit closes every
    // data set open on it. Errors pass to the caller.
    void Commit();

    // Users and passwords. Logins are looked up without regard to the case of
    // their ASCII letters, except by DeleteUser, which takes the login exactly
    // as stored. A password is kept as its digest
    // (DatabaseCreator::passwordDigest).
    //
    // A routine that fails rolls back the transaction it ran in before it
    // reports, so that no later commit can make half of its work permanent.

    // UserID of the login, through a TUser on the main pair; -1 when unknown.
    int GetUserIDByLogin(const QString& Login);
    // Adds a user, or updates full name, role and cash account of the user
    // with that login (whose login and password then stay as they are), and
    // commits the shared transaction. The UserID, or -1 with LastError.
    int SaveUser(const QString& Login, const QString& FullName, const QString& Password,
                 const QString& Role, int CashAccID);
    // True when the user exists and its stored digest is that of Password.
    // Every failure is False; LastError is not touched.
    bool CheckPassword(const QString& Login, const QString& Password);
    // Stores the digest of NewPassword and commits the shared transaction. An
    // unknown login changes nothing and is still True. A failure is shown
    // through onShowError and gives False with LastError.
    bool ChangePassword(const QString& Login, const QString& NewPassword);
    // On the administrator connection: revokes the user's SQL role from the
    // database user of that login, deletes the Users row and commits
    // stSuperTrans. The role and login become part of the statement only when
    // both are plain identifiers; otherwise the revoke is skipped, the row is
    // still deleted and LastError says why. No row: nothing happens, True.
    bool DeleteUser(const QString& Login);

    // Set by the report-template editor: reloads the accounts of the current
    // template whenever the current sqReports row changes.
    std::function<void()> onReportsScrolled;
    // Set by the shell: the shared error dialog (module key, title, detail,
    // warning or error) for the routines that show their own failures. Unset,
    // nothing is shown.
    std::function<void(const QString& Module, const QString& Title, const QString& Detail,
                       bool IsWarning)> onShowError;

    // Declared display fields of the data sets that have them, in grid order.
    struct FieldInfo
    {
        QString name;
        int size = 0;         // display width in characters; 0 when not declared
        bool visible = true;
        bool required = false;
    };
    QList<FieldInfo> persistentFields(const FbQuery* dataSet) const;
    int displayWidth(const FbQuery* dataSet, const QString& fieldName) const;

    // ---- Usage reports: the installation's client id ----
    //
    // Config.ClientID is written only while it is NULL, so the first id stored
    // stays. Reading and writing it never touch the shared transaction: an
    // error shown half-way through a posting must not commit or end that work.

    // Config.ClientID as committed, read in a short transaction of its own on
    // the main connection; empty for NULL or when there is no Config row.
    // Errors pass to the caller.
    QString ReadConfigClientID();
    // ReadConfigClientID; on a database error an empty text, with LastError
    // set and the error text shown through onShowMessage.
    QString GetConfigClientID();
    // "update Config set ClientID = :ClientID where ClientID is null" with the
    // trimmed id, in a short transaction of its own on the administrator
    // connection (attached first when it is not), committed at once. On a
    // database error: false with LastError, nothing shown, nothing committed.
    bool SetConfigClientID(const QString& ClientID);
    // Set by the shell: a plain message box. Unset, nothing is shown.
    std::function<void(const QString& Text)> onShowMessage;
    // ---- end of usage reports ----

    // Event handlers.
    void DataModuleCreate();
    void DataModuleDestroy();
    QVariant StringField1GetText(const FbQuery& entryForm) const;   // "Debit_Account"
    QVariant StringField2GetText(const FbQuery& entryForm) const;   // "Credit_Account"
    QVariant StringField3GetText(const FbQuery& reportAccount) const; // "ACCOUNTNAME"
    QVariant StringField4GetText(const FbQuery& entryForm) const;   // "GROUPNAME"
    QVariant sqEntryFormsCalcFields(const FbQuery& entryForm) const; // "EntryName"
    void sqReportAccountsAfterInsert(FbQuery& reportAccounts);
    void sqReportsAfterScroll(FbQuery& reports);

private:
    static QVariant lookupText(FbQuery* source, const QString& keyField, const QVariant& key,
                               const QString& resultField);

    QList<FbQuery*> m_queries;   // in creation order; freed before the connections
    QHash<const FbQuery*, QList<FieldInfo>> m_fields;
};

extern TdmData* dmData;
