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
struct TReportProperties;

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

    // ---- Journal posting protocol ----
    //
    // A posting, whoever makes it: EntryID := GetNewEntryID; AddTrans once per
    // line; AddTransTitle; CheckEntry, which commits the shared transaction
    // (or, asked not to, leaves the commit to the caller). Nothing is final
    // before the check.
    //
    // A step that fails -- no entry number, a closed date, a branch account,
    // a title that cannot be stored, an unbalanced entry, a database error --
    // rolls the shared transaction back before it returns, so that no later
    // commit by any module can store half an entry. The failure text is in
    // LastError.
    //
    // Times: an invalid QDateTime means "the server's current time".

    // Next value of EntryIDGen; -1 on failure (rolled back).
    int GetNewEntryID();
    // Current value of EntryIDGen; -1 on failure (nothing rolled back).
    int GetCurrentEntryID();
    // Next value of GenTransNum (voucher numbers); -1 on failure (nothing
    // rolled back).
    int GetNewTransNum();
    // One journal line, inserted with InsertionTime := the server's time and
    // UserName := the login name. Credit and Debit are stored rounded to
    // PostingAmountDecimals() (halves away from zero as written in decimal).
    // A branch account, a line dated before the open date, an amount that is
    // not a finite number or whose magnitude reaches 10^(15 - decimals), or a
    // database error: False, rolled back.
    bool AddTrans(int AccountID, int EntryID, int TransType, const QString& Details, double Credit,
                  double Debit, const QDateTime& TransTime = QDateTime());
    // The entry's title. Num 0 takes the next voucher number; GroupID -1 and
    // TransValue -1 are stored as NULL; ManualID is stored without the blanks
    // and control characters around it. A title dated before the open date or
    // a database error: False, rolled back.
    bool AddTransTitle(int EntryID, int GroupID, const QString& Title, int TransType, int Num,
                       double TransValue, const QDateTime& TransTime, const QString& ManualID);
    // The entry check: the entry has lines; the totals of its stored credit
    // and debit amounts, in whole smallest units of PostingAmountDecimals(),
    // are equal; EntryID is not -1; the entry has its title row; no account
    // stands on both sides (both its sums round to a non-zero whole number).
    // Failing: False, rolled back. Passing: committed when Commit.
    bool CheckEntry(int EntryID, bool Commit);
    // Deletes the entry's lines and title; refused for an entry whose first
    // line is dated before the open date. An entry without lines is deleted
    // without that test. Never commits; a failure is rolled back.
    bool DeleteEntry(int EntryID);

    // Entry readers. None commits or rolls back.

    // The entry's credit total (0 without lines). Errors pass to the caller.
    double GetEntryCredit(int EntryID);
    // The entry's title row, on databases of any schema age: Num -1 and
    // ManualID empty where the column does not exist. False (Title empty) when
    // there is no title or on a failure (LastError not set).
    bool GetEntryTitle(int EntryID, QString& Title, int& Num, QString& ManualID, double& TransValue);
    // From one line of the entry (the first the database returns); False when
    // the entry has no line.
    // Errors pass to the caller.
    bool GetEntryTimes(int EntryID, QDateTime& TransTime, QDateTime& InsertionTime);
    // False with LastError on a failure.
    bool GetEntryDetails(int EntryID, QString& Details);
    bool GetEntryTransType(int EntryID, int& TransType);
    // Empty when the entry has no line, and on a failure (LastError set).
    QString GetEntryUserName(int EntryID);
    // ---- end of journal posting protocol ----

    // ---- Accounts and balances ----
    //
    // Account selections come as text: decimal ids separated by commas
    // ("12,15,31"; blanks around an id and empty items are ignored). Anything
    // else is refused. The ids are bound as parameters; selections longer than
    // the database's in-list limit are summed in parts, each line once.
    //
    // None of these routines commits or rolls back: the caller commits the
    // maintenance routines' writes or rolls them back.
    //
    // Balances: Debit and Credit are the sums of Trans.Debit and Trans.Credit
    // over the selected lines (0 and 0 without lines). On failure the routine
    // shows the error dialog (module "accounting") itself, returns False,
    // leaves Debit and Credit as they were and does not set LastError.
    // Dates: an invalid QDateTime means "no bound".

    // A new account from AccountIDGen (AccountID holds the id even when the
    // insert fails). Code and AccountName are stored without the blanks and
    // control characters around them; CreditDebitType 0 'B', 1 'D', 2 'C'.
    // Only a branch (AccountType 2) carries privacy: IsPrivate 1 with GroupID,
    // or 0 with no group; a postable account stores neither. A failure is
    // shown and put in LastError.
    bool AddAccount(int AccountType, const QString& Code, const QString& AccountName,
                    const QString& Description, int ParentAccountID, int CreditDebitType,
                    bool IsPrivate, int GroupID, int& AccountID);
    // Deletes the row; lines and children are the caller's concern.
    bool DeleteAccount(int AccountID);
    bool SetAccountCode(int AccountID, const QString& Code);
    // Moves the account under ParentAccountID (0: top level). Refused (False,
    // LastError) when the new parent is the account itself or lies below it.
    bool SetAccountParent(int AccountID, int ParentAccountID);
    // Closes (Enabled = 0) the account with that id and code when its debit
    // and credit totals are equal at the amount precision
    // (PostingAmountDecimals); True also when the code does not match and
    // nothing changes. False when the totals differ (LastError says so) or the
    // balance cannot be read (already shown).
    bool DisableAccount(int AccountID, const QString& Code);

    // Every line of the account, every type and date.
    bool GetAccountBalance(int AccountID, double& Debit, double& Credit);
    // Lines whose account is in AccountIDs or whose account's parent is in
    // ParentIDs (at least one list non-empty), with FromDate <= TransTime <
    // ToDate + 1 day, and of TransType 1 or 2 unless AllTypes.
    bool GetBalance(const QString& AccountIDs, double& Debit, double& Credit, const QDateTime& ToDate,
                    const QDateTime& FromDate, bool AllTypes, const QString& ParentIDs);
    // Lines of the accounts up to and including line TransID at ToTime: earlier
    // times, and at the same time the lines with TransID not greater. Every
    // type. Without ToTime: every line of the accounts.
    bool GetBalanceUpToTrans(const QString& AccountIDs, double& Debit, double& Credit, int TransID,
                             const QDateTime& ToTime);
    // Lines of the accounts with TransTime <= ToTime, every type.
    bool GetBalanceUpToTime(const QString& AccountIDs, double& Debit, double& Credit,
                            const QDateTime& ToTime);

    // The children of a branch (disabled ones too), of AccountType unless it
    // is -1, branches first, then by code. True when there is one. Errors pass
    // to the caller.
    bool GetChildAccountIDs(int ParentAccountID, QList<int>& IDs, int AccountType);
    // The ids below a branch, each followed by a comma: its children, then the
    // subtree of the first child, then that of the second, and so on. Errors
    // pass to the caller.
    QString GetDescendantAccountIDs(int ParentAccountID);
    // The same walk over branches only, without a trailing comma.
    QString GetDescendantBranchIDs(int ParentAccountID);

    // Parses an id list as described above; False (IDs untouched, BadItem the
    // offending item) when an item is not a whole number.
    static bool ParseAccountIDs(const QString& Text, QList<int>& IDs, QString* BadItem = nullptr);
    // ---- end of accounts and balances ----

    // ---- Report templates ----
    //
    // A template (a Reports row and its ReportAccounts rows) stores the report
    // type plus one. The readers run in the shared transaction and let
    // database errors pass to the caller; none commits.

    // Fills from template ReportID the fields a template stores: Title, the
    // flags (a column counts as on only when it is 1), ReportType (stored - 1);
    // FilterByUser and ShowBalance off and SearchText empty. The selection
    // flags, dates, user name and file name keep the caller's values.
    // AccountIDs and BranchIDs are made from the template's accounts as by
    // AddReportAccount. False when there is no such template (Props and the
    // lists untouched) and when the template has no account (Props filled).
    bool GetReport(int ReportID, TReportProperties& Props, QString& AccountIDs, QString& BranchIDs);
    // The report type of a stored ReportType: 1 .. 8 give 0 .. 7; anything
    // else (NULL reads as 0) gives 0, the ledger statement.
    static int IntToReportType(int StoredType);
    // Adds one chosen account to the lists handed to the report runner, each
    // item followed by a comma: a branch goes to BranchIDs, followed, except
    // for the summaries by branches and of the first level (types 2 and 4),
    // by every branch below it; anything else goes to AccountIDs. Uses
    // sqGeneral.
    void AddReportAccount(int AccountID, bool IsBranch, int ReportType, QString& AccountIDs,
                          QString& BranchIDs);
    // ---- end of report templates ----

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
    bool firstEntryLineValue(int EntryID, const QString& Column, QVariant& Value);
    static QVariant lookupText(FbQuery* source, const QString& keyField, const QVariant& key,
                               const QString& resultField);

    QList<FbQuery*> m_queries;   // in creation order; freed before the connections
    QHash<const FbQuery*, QList<FieldInfo>> m_fields;

    // ---- Journal posting protocol: statements prepared once ----
    // Made on first use and kept in m_queries, so that a posting runs no
    // statement through a fresh prepare.
    FbQuery* postingQuery(FbQuery*& Slot, const QString& Sql);
    FbQuery* m_newEntryIDQuery = nullptr;
    FbQuery* m_newTransNumQuery = nullptr;
    FbQuery* m_addLineQuery = nullptr;
    FbQuery* m_numAndTimeQuery = nullptr;
    FbQuery* m_addTitleQuery = nullptr;
    FbQuery* m_checkEntryQuery = nullptr;
    // ---- end of journal posting protocol ----
};

extern TdmData* dmData;
