#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

class FbConnection;
class FbTransaction;
class FbQuery;
class QImage;
class TAccount;
struct TReportProperties;

// Ids of the rows of a pick list, element i being the id of the text at
// position i: account ids, or row ids of any table.
using TAccountIDs = QList<int>;
using TIDs = QList<int>;

// Definitions by file: TdmData.cpp the core, the shared transaction, users and
// the usage-report client id; TdmDataPosting.cpp the journal posting protocol;
// TdmDataAccounts.cpp accounts and balances; TdmDataTemplates.cpp report
// templates, lookup lists and entry templates; TdmDataDocuments.cpp documents
// and their links; TdmDataArchive.cpp the archive of past years; TdmDataMessages.cpp
// the messages (TdmDataShared.h: helpers these files share).
//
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
    FbQuery* sqEditAccounts;         // every account the user (:UserID) may see, editable; new rows numbered by AccountIDGen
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
    // Seconds an attach to the attachments database may wait for its server.
    static constexpr int AttachmentsConnectTimeout = 5;

    TAccount* Account = nullptr;
    QString LastError;

    // The login's first step: the main and the administrator connection,
    // closed first, both get the database name and the saved database login
    // of the credentials file (when there is one). Nothing is attached. A
    // credentials file that cannot be read throws.
    void SetDatabase(const QString& Database);

    // Rolls back whatever is pending on the three connections and closes
    // them; never commits, never throws. The destruction and the end of the
    // program on a termination signal run it.
    void DiscardAndDisconnect();

    // Attaches the administrator connection (ibcSuper) when it is not
    // attached yet, with the database name and the saved login that the login
    // gave it. Every routine that works on ibcSuper calls it first. Throws
    // FbError when it cannot attach: no database given yet, a refused login,
    // an unreachable server.
    void OpenSuperConnection();

    // Current timestamp of the database server, read in the shared transaction
    // (which it starts when none is active). Errors pass to the caller.
    QDateTime GetServerTime();
    // Commits the shared transaction when it is active; the commit closes every
    // data set open on it. Errors pass to the caller.
    void Commit();
    // For tests: called before and after each commit of Commit (unset:
    // nothing). A test that throws from the latter stops the caller there, as
    // a program stopped just after that commit; a test program that runs the
    // program's work in a process of its own says in the former when a
    // commit begins.
    std::function<void()> beforeCommitForTest;
    std::function<void()> afterCommitForTest;
    // True when table TableName has the column FieldName (names compared
    // upper-cased), read from the catalogue. Errors pass to the caller.
    bool FieldExists(const QString& FieldName, const QString& TableName);

    // Users and passwords. Logins are looked up trimmed and without regard to
    // the case of their ASCII letters, except by DeleteUser, which takes the
    // login exactly as stored. A password is kept as its salted digest
    // (PasswordDigest); an MD5 digest of an earlier version still matches.
    //
    // A routine that fails rolls back the transaction it ran in before it
    // reports, so that no later commit can make half of its work permanent.

    // UserID of the login, through a TUser on the main pair; -1 when unknown.
    int GetUserIDByLogin(const QString& Login);
    // Adds a user (its login stored trimmed), or updates full name, role and
    // cash account of the user with that login (whose login and password then
    // stay as they are), and commits the shared transaction. The UserID, or
    // -1 with LastError; an empty login or password is refused.
    int SaveUser(const QString& Login, const QString& FullName, const QString& Password,
                 const QString& Role, int CashAccID);
    // True when the user exists and its stored digest is that of Password.
    // Every failure is False; LastError is not touched.
    bool CheckPassword(const QString& Login, const QString& Password);
    // Stores the digest of NewPassword and commits the shared transaction. An
    // unknown login changes nothing and is still True. A failure is shown
    // through onShowError and gives False with LastError.
    bool ChangePassword(const QString& Login, const QString& NewPassword);
    // Replaces the stored digest of the user by one in the current form when
    // it is older (MD5, or a lower cost) and Password matches it; commits the
    // shared transaction then. False when nothing was renewed; LastError says
    // why when it failed.
    bool RenewPasswordDigest(int UserID, const QString& Password);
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
    // Text with the password of each of the data module's connections (the
    // main, the administrator's and the attachments') replaced by "***":
    // whatever an error shows or reports passes through this first.
    QString WithoutPasswords(const QString& Text) const;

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
    // set and shown through onShowMessage below an Arabic sentence.
    QString GetConfigClientID();
    // "update Config set ClientID = :ClientID where ClientID is null" with the
    // trimmed id, in a short transaction of its own on the administrator
    // connection (attached first when it is not), committed at once. On a
    // database error: false with LastError, nothing shown, nothing committed.
    bool SetConfigClientID(const QString& ClientID);
    // Set by the shell: a plain message box. Unset, nothing is shown.
    std::function<void(const QString& Text)> onShowMessage;
    // ---- end of usage reports ----

    // ---- Messages ----
    //
    // Short notices of the program itself (table Messages): the schema
    // maintenance, the modules and a failed archive write them, the messages
    // box lists and deletes them.

    // Inserts a Messages row: Text, the server's current time and the
    // database login. Not committed: the row goes with the caller's unit of
    // work. A text longer than the column (MessageLength) is refused. False
    // with LastError on a failure.
    bool AddMessage(const QString& Text);
    // The most characters Messages.MsgText holds.
    static constexpr int MessageLength = 4000;
    // MsgText of the newest message; empty when there is none. Errors pass to
    // the caller.
    QString GetLastMessage();
    // Deletes every message and commits the shared transaction keeping it
    // open, so that open data sets stay open. Errors pass to the caller.
    void DeleteAllMessages();
    // ---- end of messages ----

    // ---- Year-end archive ----
    //
    // At the start of a year the journal lines dated before 1 January of the
    // current year (the year of the local computer's date, or Year) are
    // replaced, per postable account, by one carry-forward line dated 31
    // December of the year before, all of them one closing entry (type 3,
    // title "ترحيل العام " + that year). Kept: lines of type 10 from the
    // previous year, and the carry-forward lines of an archive already made
    // this year (so a finished archive is not offered again, and a second run
    // after late postings carries only those). The carry-forward sums exactly
    // the lines it deletes.

    // A line that the archive would take exists (other than of type 10).
    // Errors pass to the caller.
    bool HasUnarchivedYears();
    bool HasUnarchivedYears(int Year);
    // The whole archive in one unit of work: the old lines' document links,
    // the lines, the carry-forward entry, the old cheque operations and
    // finished cheques, the old audit rows; committed once at the end. A
    // failure of the cheque part alone is undone, recorded (audit row
    // "Archive"), shown under "accounting" and the archive goes on. Any other
    // failure rolls everything back, then writes an audit row "Archive" and a
    // message, commits those, shows the error and gives False with LastError.
    bool ArchivePreviousYears();
    bool ArchivePreviousYears(int Year);
    // ---- end of year-end archive ----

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
    // not a finite number or that reaches Money::AmountLimit in magnitude
    // (2^46 at two decimals: beyond it a double no longer holds every unit),
    // or a database error: False, rolled back; the refusal names the account
    // and the amount. So is a line on an account that is closed, or that
    // another user is closing; and no one can close the account while this
    // line is pending.
    // A line on an account the posting user (CurrentPostingOptions().UserID)
    // may not see (TAccount::VisibleSql) is refused the same way, naming the
    // account, unless the account is his cash box (Users.CashAccID) or one
    // the settings name (the Config row's accounts), read as they are now, or
    // a WholeLedgerPosting is alive; such a line shows nothing of the account.
    bool AddTrans(int AccountID, int EntryID, int TransType, const QString& Details, double Credit,
                  double Debit, const QDateTime& TransTime = QDateTime());
    // A line of AddTransLines, as AddTrans takes it.
    struct PostingLine {
        int AccountID = 0;
        int TransType = 0;
        QString Details;
        double Credit = 0;
        double Debit = 0;
        QDateTime TransTime;
    };
    // The lines in their order, as AddTrans would post them one after the
    // other: the same lines stored, the same refusal of the first line
    // refused (rolled back, in LastError). Up to MaxLinesAtOnce lines go to
    // the database in one statement.
    bool AddTransLines(int EntryID, const QList<PostingLine>& Lines);
    static constexpr int MaxLinesAtOnce = 10;
    // While one lives, lines are posted by a routine that works over the
    // whole ledger (the year-end archive, the closing entries), which the
    // posting user's privacy does not limit.
    class WholeLedgerPosting
    {
    public:
        explicit WholeLedgerPosting(TdmData& Data);
        ~WholeLedgerPosting();
        WholeLedgerPosting(const WholeLedgerPosting&) = delete;
        WholeLedgerPosting& operator=(const WholeLedgerPosting&) = delete;

    private:
        TdmData& m_data;
    };
    // Why AddTrans would refuse Amount as a line's debit or credit; empty
    // when it takes it. Editors ask before they post, and give the amount as
    // it was typed (Typed, quoted instead of the double, whose last digit may
    // differ beyond the bound) and, where they know it, its account.
    static QString LineAmountRefusal(double Amount, const QString& Typed = QString(),
                                     const QString& AccountName = QString());
    // The entry's title. Num 0 takes the next voucher number; GroupID -1 and
    // TransValue -1 are stored as NULL; ManualID is stored without the blanks
    // and control characters around it. A title dated before the open date, a
    // TransValue that AddTrans would refuse as an amount, a positive GroupID
    // that names no group, or a database error: False, rolled back.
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
    // without that test. Refused, naming each account, when its lines would
    // change the balance of a closed account (a closed account holds none),
    // also when another user closes one meanwhile. An entry with neither
    // lines nor title (deleted by another user meanwhile) is refused with
    // EntryGoneText(). Never commits; a failure is rolled back.
    bool DeleteEntry(int EntryID);
    // Why an entry that is no longer there cannot be deleted or changed.
    static QString EntryGoneText();
    // Why a line is refused whose account another user is moving, or has
    // moved or made private or public since this user's unit of work began
    // (the lines' copy of their account's view class, TRANS_VIEW_FK).
    static QString LineAccountMovingText();
    // Why a move or a change of privacy is refused that meets another
    // user's posting under way on an account below it (or one committed
    // since this user's unit of work began), or his delete or change of
    // one of their entries under way.
    static QString MoveMeetsPostingText();
    // Whether another user's delete of the entry is committed: neither its
    // title nor a line is left, read apart from the shared transaction
    // (whose snapshot may still hold them). A change of the entry that meets
    // another user's change asks it to tell a deleted entry from a locked
    // one. False when it cannot be read.
    bool EntryDeletedMeanwhile(int EntryID);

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
    // else is refused. One id is bound as a parameter; more are handed to the
    // database as a set of ChosenAccounts, so that no statement grows with
    // the selection; each line counts once.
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
    // or 0 with no group; a postable account stores neither. Refused before
    // anything is written (AccountID -1) when AccountType is not 1 or 2, the
    // name is empty, CreditDebitType is not 0, 1 or 2, the parent is neither
    // 0 nor a branch, or another account holds the code (compared without
    // regard to case: captions are read back into accounts by their code). A
    // failure is shown and put in LastError.
    bool AddAccount(int AccountType, const QString& Code, const QString& AccountName,
                    const QString& Description, int ParentAccountID, int CreditDebitType,
                    bool IsPrivate, int GroupID, int& AccountID);
    // Changes an account: parent, name, description, code (the two trimmed as
    // by AddAccount), nature and, for a branch, privacy (IsPrivate 1 with
    // GroupID, or 0 with no group; a postable account stores neither). The
    // type stays. Refused (False, LastError) when the parent is the account
    // itself ("لا يُمكن إختيار نفس الفرع"), lies below it, or is neither 0 nor
    // a branch; when the name is empty, CreditDebitType is not 0, 1 or 2,
    // another account holds the code, or the account does not exist. Nothing
    // is shown.
    bool ModifyAccount(int AccountID, int ParentAccountID, const QString& Code, const QString& AccountName,
                       const QString& Description, int CreditDebitType, bool IsPrivate, int GroupID);
    // Saves the accounts grid (sqEditAccounts): posts the row being edited,
    // writes the pending rows and checks the chart they leave: every new row
    // has a type (1 or 2), every written row a name, Enabled 0 or 1, a parent
    // that is 0 or a branch not below itself, and a code no other account
    // holds; no deleted branch leaves children; an account it closes (Enabled
    // to 0) has a balance of zero, as DisableAccount requires (each one that
    // has not is named). Then commits, keeping the
    // transaction and the grid open. On a refusal or a database error the
    // shared transaction is rolled back, the grid gets its rows back as the
    // user left them (still pending), and the result is False with LastError.
    bool ApplyEditAccounts();
    // Deletes the row. Refused (False, LastError) while anything names the
    // account (AccountHolders): the accounts below it, with the text of
    // that refusal; journal lines and any other record, named by its kind.
    // Decided on what this unit of work sees and on what others committed
    // since it began, and held by the database's keys against what others
    // have not committed yet (refused in the same words). Refused too when
    // the account no longer exists. GoingClientID: the client whose own
    // account this is and that the caller deletes with it (its row lets go
    // of the account first, and has it back when the delete is refused); -1
    // for none. Nothing is committed.
    bool DeleteAccount(int AccountID, int GoingClientID = -1);
    // Refused (False, LastError) when another account holds the code.
    bool SetAccountCode(int AccountID, const QString& Code);
    // Moves the account under ParentAccountID (0: top level). Refused (False,
    // LastError) when the new parent is the account itself or lies below it,
    // or is neither 0 nor a branch.
    bool SetAccountParent(int AccountID, int ParentAccountID);
    // Closes (Enabled = 0) the account with that id and code when its debit
    // and credit totals are equal at the amount precision
    // (PostingAmountDecimals); True also when the code does not match and
    // nothing changes; the caller commits. False with LastError when the
    // totals differ, the balance cannot be read, or a posting to the account
    // is under way (or was committed since the shared transaction began):
    // the close and the postings to an account exclude each other (see the
    // open accounts in Schema.cpp). A close refused after it began to write
    // rolls the shared transaction back.
    bool DisableAccount(int AccountID, const QString& Code);

    // Every line of the account, every type and date.
    bool GetAccountBalance(int AccountID, double& Debit, double& Credit);
    // The same sums exact, in whole smallest units of PostingAmountDecimals().
    // A balance may grow past the bound of a single amount (Money::AmountLimit),
    // where the doubles above no longer hold every unit: whatever decides on a
    // balance or shows it (closing an account, a balance check, a suggested
    // amount) reads these. A sum beyond 64 bits fails as a database error.
    bool GetAccountBalanceUnits(int AccountID, qint64& Debit, qint64& Credit);
    // The account's balance in smallest units: its debit total less its
    // credit total. A difference beyond 64 bits fails like a read.
    bool GetAccountNetUnits(int AccountID, qint64& Balance);
    // Lines whose account is in AccountIDs or whose account's parent is in
    // ParentIDs (at least one list non-empty), with FromDate <= TransTime <
    // ToDate + 1 day, and of TransType 1 or 2 unless AllTypes.
    bool GetBalance(const QString& AccountIDs, double& Debit, double& Credit, const QDateTime& ToDate,
                    const QDateTime& FromDate, bool AllTypes, const QString& ParentIDs);
    // The same sums exact, in smallest units (as GetAccountBalanceUnits).
    bool GetBalanceUnits(const QString& AccountIDs, qint64& Debit, qint64& Credit, const QDateTime& ToDate,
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

    // ---- Lookup lists and template readers ----
    //
    // A pick list is filled as two lists in step: the texts shown and the ids
    // (element i is the id of text i); both are emptied first. These run in
    // the shared transaction and never commit. The list fillers and readers
    // let database errors pass to the caller, as does a refused argument
    // (an FbError with the reason).

    // The enabled accounts that the logged-in user may see (the privacy rule
    // of TAccount), as captions, ordered by code; only those of IDList (ids
    // separated by commas, a trailing comma allowed; empty: all) and of
    // AccountType (-1: any). An IDList item that is not a whole number is
    // refused.
    void FillAccountsList(QStringList& List, TAccountIDs& IDs, const QString& IDList, int AccountType);
    // The rows of one of the small lookup tables the forms use, by id: only
    // the table, id and name triples of those forms are accepted (ProcStates,
    // ProcGroups, ClientGroups, StockActions, Banks, Roles with their id and
    // name columns); any other is refused.
    void FillTableList(const QString& TableName, const QString& IDField, const QString& NameField,
                       QStringList& List, TIDs& IDs);
    // The banks of the user's groups and those without a group, by BankID
    // (every bank where Banks has no GroupID column).
    void FillBanksList(QStringList& List, TIDs& IDs);
    // ClientGroups.BranchAccountID; -1 when NULL, absent or on a failure.
    int GetClientGroupBranchID(int GroupID);
    // Clients.AccountID; -1 when NULL or absent, and on a failure (LastError).
    int GetClientAccountID(int ClientID);
    // Clients.ClientName; empty when NULL, absent or on a failure.
    QString GetClientName(int ClientID);
    // A new entry template (FormID from the database). EntryType 1 opens the
    // double-entry dialog, 2 the multi-line editor, 3 the vertical editor.
    // Refused, with LastError, for another EntryType or accounts that do not
    // exist; the database refuses a Title over 35 or a DefaultDetail over 50
    // characters. No commit.
    bool AddEntryForm(const QString& Title, int DebitAccID, int CreditAccID, int GroupID, int EntryType,
                      const QString& DefaultDetail);
    // The template's row (NULL numbers read as 0); False, the values
    // untouched, when there is none.
    bool GetEntryForm(int FormID, QString& Title, QString& DefaultDetail, int& CreditAccID, int& DebitAccID,
                      int& EntryType);
    // ---- end of lookup lists and template readers ----

    // ---- Documents and their links ----
    //
    // A document is a Documents row; the bytes of its file live in the yearly
    // attachments database named in the row (TAttachment), or, for documents
    // of older releases, in the row itself. The bytes are committed in the
    // attachments database at once; the row and the links wait for the
    // caller's commit. A writing routine that fails rolls the shared
    // transaction back before it returns (or throws), so that no later commit
    // stores half of the caller's work.

    // Set by the shell: the attachments base name of the settings. Unset or
    // blank: the main database's path (without a server) without its
    // extension, followed by "Attachments".
    std::function<QString()> onAttachmentBaseName;
    // For tests: the time at which documents are added (unset: the server's
    // time). It decides the year of the attachments database.
    std::function<QDateTime()> documentClockForTest;
    QString AttachmentBaseName() const;

    // Stores the file in the attachments database of the current year and
    // registers it (Documents row with that time as InsertTime); FolderID -1
    // is stored as NULL, GroupID as given. The new DocumentID. A missing file:
    // -1 with LastError "الملف غير موجود"; so is a file that cannot be read,
    // is not a regular file (a FIFO, a device, a folder) or is larger than
    // MaxDocumentSize, with its own message, before anything is stored; any
    // other failure is thrown.
    int AddDocument(const QString& Title, const QString& FileName, int GroupID, int FolderID);
    // The largest file a document may hold, in bytes.
    static constexpr qint64 MaxDocumentSize = qint64(256) * 1024 * 1024;
    // Points the document at an attachment (its inline contents emptied) and
    // commits. The database name must be a bare file name and the document
    // must exist. A failure is shown (module "documents") and rolled back:
    // False.
    bool SetDocumentAttachment(int DocumentID, const QString& AttachmentDatabase, int AttachmentID);
    // The bytes of the document of the current row of DataSet (a Documents
    // row with AttachmentID, AttachmentDatabase and Contents); none when its
    // attachment row does not exist. Errors pass to the caller.
    std::optional<QByteArray> OpenDocumentContents(const FbQuery& DataSet);
    // True with Picture loaded when the document's file name ends in ".jpg",
    // ".jpeg" or ".png" (any case) and its bytes are a picture; any other
    // file is not read. Errors pass to the caller.
    bool LoadDocumentPicture(int DocumentID, QImage& Picture);
    // Link rows; no commit. Refused for a document that does not exist or an
    // id below 1. False with LastError (rolled back).
    bool LinkEntryDocument(int EntryID, int DocumentID);
    bool LinkChequeDocument(int ChequeID, int DocumentID);
    bool LinkBatchDocument(int BatchID, int DocumentID);
    // Whether a link exists. Errors pass to the caller.
    bool HasEntryDocuments(int EntryID);
    bool HasChequeDocuments(int ChequeID);
    bool HasBatchDocuments(int BatchID);
    // The DocumentID of a link of the entry (cheque, stock action); 0 when
    // there is none. Errors pass to the caller.
    int GetEntryDocumentID(int EntryID);
    int GetChequeDocumentID(int ChequeID);
    int GetBatchDocumentID(int BatchID);
    // True when an entry, a cheque or a stock action links the document.
    bool IsDocumentLinked(int DocumentID);
    // No commit; False with LastError.
    bool UnlinkEntryDocuments(int EntryID);
    // Deletes the row (the bytes stay in their attachments database).
    // Refused (False, LastError, rolled back) for a document that does not
    // exist.
    bool DeleteDocument(int DocumentID);
    // Refused (False, LastError, rolled back) for a document that does not
    // exist.
    bool SetDocumentTitle(int DocumentID, const QString& Title);
    // Empty when there is no such document. Errors pass to the caller.
    QString GetDocumentTitle(int DocumentID);
    // Gives the attachments connection the main connection's login.
    void CopyLoginToAttachments();
    // ---- end of documents and their links ----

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
    // AddTrans; a carry-forward line (CarryForward: it changes no balance) may
    // also stand on an account closed with a balance, which an older release
    // or the accounts grid left.
    bool addLine(int AccountID, int EntryID, int TransType, const QString& Details, double Credit, double Debit,
                 const QDateTime& TransTime, bool CarryForward);
    // The account exists and the posting user may not see it.
    bool lineAccountHidden(int AccountID);
    // The accounts' chains and view classes are whole, as the unit of work
    // read their marks at its first question (GetNewEntryID reads them with
    // the number where it can). A line's statement then takes an account
    // whose chain is there and whose class settles the privacy test as seen
    // without walking the chain (lineSql).
    bool keptChartWhole();
    static QString keptWholeSql();
    bool m_newEntryIDReadsMarks = false;
    bool m_keptWhole = false;
    quint64 m_keptWholeSerial = 0;
    FbQuery* m_keptWholeQuery = nullptr;
    // The account is the posting user's cash box or one the settings name.
    bool assignedToPoster(int AccountID);
    int m_wholeLedger = 0;   // live WholeLedgerPosting objects
    FbQuery* m_lineAccountSeenQuery = nullptr;
    FbQuery* m_newEntryIDQuery = nullptr;
    FbQuery* m_newTransNumQuery = nullptr;
    FbQuery* m_addLineQuery = nullptr;
    // The same for a database whose lines do not name the open key yet
    // (Trans.OpenAccountID, which the schema pass adds).
    FbQuery* m_addUnmarkedLineQuery = nullptr;
    FbQuery* m_addUnmarkedPlainLineQuery = nullptr;
    // Trans.OpenAccountID is there: the marked line's statement prepares
    // (tried at every line until it does; forgotten when the connection
    // closes).
    bool linesNameOpenKey();
    bool m_linesNameOpenKey = false;
    // The same with the line's view class as well (Trans.ViewClass): tried
    // once an entry until it prepares.
    bool linesNameViewClass(int EntryID);
    bool m_linesNameViewClass = false;
    int m_viewClassTriedFor = -1;
    FbQuery* m_addClassedLineQuery = nullptr;
    // Count lines of an entry in one statement, each as the classed line's
    // statement takes it; false when they were not posted that way (the
    // statement undone, nothing written): the caller posts them one by one.
    bool addLinesAtOnce(int EntryID, const QList<PostingLine>& Lines, qsizetype First, qsizetype Count);
    FbQuery* m_linesAtOnceQueries[MaxLinesAtOnce + 1] = {};
    // The accounts of the entry being posted whose line passed the privacy
    // test, with the entry, the posting user and the unit of work (the
    // shared transaction's serial) they were tested in.
    bool seenInEntry(int AccountID, int EntryID) const;
    void rememberSeen(int AccountID, int EntryID);
    QList<int> m_seenAccounts;
    int m_seenEntryID = -1;
    int m_seenUserID = -1;
    quint64 m_seenSerial = 0;
    // DeleteEntry's statements, and its read of the closed accounts as they
    // are committed now (closedAccountsRefusal in a read-committed unit of
    // work of its own).
    QString closedAccountsRefusalLatest(int EntryID);
    FbQuery* m_entryFirstTimeQuery = nullptr;
    FbQuery* m_deleteLinesQuery = nullptr;
    FbQuery* m_deleteTitleQuery = nullptr;
    FbTransaction* m_latestTransaction = nullptr;
    FbQuery* m_closedAccountsQuery = nullptr;
    FbQuery* m_numAndTimeQuery = nullptr;
    FbQuery* m_addTitleQuery = nullptr;
    FbQuery* m_addNumberedTitleQuery = nullptr;
    FbQuery* m_checkEntryQuery = nullptr;
    // ---- end of journal posting protocol ----
};

extern TdmData* dmData;
