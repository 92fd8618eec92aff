#include "Schema.h"

#include "AccountHolders.h"

#include <limits>

// Column types: amounts are DOUBLE PRECISION, flags SMALLINT (1 yes, 0 no),
// ids INTEGER unless a narrower type is part of an existing database's layout.
// Text sizes are those the forms and the copying routines can produce.
// The columns that the schema upgrade adds to older databases are here from
// the start, with the types the upgrade gives them.

namespace {

// ---------------------------------------------------------------- tables

// The stock levels kept beside the movements (see the kept stock levels
// below): a unit, store and expiry date may have a few rows.
const char* const kStockLevelsTable = R"(CREATE TABLE StockLevels (
    UnitID INTEGER NOT NULL,
    StockID SMALLINT NOT NULL,
    ExpiaryDate TIMESTAMP,
    ItemsCount DOUBLE PRECISION NOT NULL))";

// Each account's chain as the privacy rule reads it (see the kept account
// chains below): one row for the account itself and one for every account
// above it up to the top level, each with the parent that account had when
// the chain was kept. An account whose chain cannot be walked to the top
// (a missing parent, a loop, too deep) has no row. A row of an account above
// is a copy of the same row of the account's parent's chain, named by
// CopiedFrom (the parent) and held to it by ACCOUNTCHAINS_COPY_FK; the
// account's own row is a copy of nothing.
// (The copy key's parts are spelt once, for the table and for the upgrade of
// an earlier release's table.)
#define ZELKAF_CHAINS_COPY_COLUMN "CopiedFrom INTEGER"
#define ZELKAF_CHAINS_ROW_KEY "CONSTRAINT ACCOUNTCHAINS_ROW_UQ UNIQUE (AccountID, AncestorID, AncestorParent)"
#define ZELKAF_CHAINS_COPY_KEY                                                          \
    "CONSTRAINT ACCOUNTCHAINS_COPY_FK FOREIGN KEY (CopiedFrom, AncestorID, AncestorParent) " \
    "REFERENCES AccountChains (AccountID, AncestorID, AncestorParent) ON DELETE CASCADE"
const char* const kAccountChainsTable = "CREATE TABLE AccountChains (\n"
                                        "    AccountID INTEGER NOT NULL,\n"
                                        "    AncestorID INTEGER NOT NULL,\n"
                                        "    AncestorParent INTEGER NOT NULL,\n"
                                        "    " ZELKAF_CHAINS_COPY_COLUMN ",\n"
                                        "    CONSTRAINT ACCOUNTCHAINS_PK PRIMARY KEY (AccountID, AncestorID),\n"
                                        "    " ZELKAF_CHAINS_ROW_KEY ",\n"
                                        "    " ZELKAF_CHAINS_COPY_KEY ")";
const char* const kAccountChainsCopyKey[] = {
    "ALTER TABLE AccountChains ADD " ZELKAF_CHAINS_COPY_COLUMN,
    "ALTER TABLE AccountChains ADD " ZELKAF_CHAINS_ROW_KEY,
    "ALTER TABLE AccountChains ADD " ZELKAF_CHAINS_COPY_KEY,
};
#undef ZELKAF_CHAINS_COPY_COLUMN
#undef ZELKAF_CHAINS_ROW_KEY
#undef ZELKAF_CHAINS_COPY_KEY

// The accounts a user chose for a report, within the transaction that reads
// them: a statement joins them instead of carrying their numbers. SetNo
// keeps several choices of one statement apart.
const char* const kChosenAccountsTable = R"(CREATE GLOBAL TEMPORARY TABLE ChosenAccounts (
    SetNo SMALLINT NOT NULL,
    AccountID INTEGER NOT NULL,
    CONSTRAINT CHOSENACCOUNTS_PK PRIMARY KEY (SetNo, AccountID)) ON COMMIT DELETE ROWS)";

// The entries the login's check reads beside those drawn since its last
// checks, one row per entry and marking transaction (see the entries to check
// below).
const char* const kEntriesToCheckTable = R"(CREATE TABLE EntriesToCheck (
    EntryID INTEGER NOT NULL,
    MarkedIn BIGINT NOT NULL))";

// Marks that say whether something the database keeps is whole, so that a
// login need not read all of it (see the kept account chains below): one row
// per kept thing, Whole 1 when the last whole check or rebuild found it so
// and nothing has written it from outside since.
const char* const kKeptMarksTable = R"(CREATE TABLE KeptMarks (
    Name VARCHAR(31) NOT NULL,
    Whole SMALLINT NOT NULL,
    CONSTRAINT KEPTMARKS_PK PRIMARY KEY (Name)))";

const char* const kTables[] = {
    // Ledger ---------------------------------------------------------------
    R"(CREATE TABLE Accounts (
    AccountID INTEGER NOT NULL,
    ParentAccountID INTEGER,
    AccountName VARCHAR(100),
    Enabled SMALLINT DEFAULT 1,
    Description VARCHAR(200),
    AccountDate DATE DEFAULT CURRENT_DATE,
    CurrencyID SMALLINT,
    Code VARCHAR(50),
    AccountType SMALLINT,
    CreditDebitType VARCHAR(1) DEFAULT 'B',
    IsPrivate SMALLINT,
    GroupID SMALLINT,
    OpenID INTEGER,
    ViewClass INTEGER,
    ParentView INTEGER,
    ChainParent INTEGER,
    CONSTRAINT ACCOUNTS_PK_1 PRIMARY KEY (AccountID),
    CONSTRAINT ACCOUNTS_OPEN_UQ UNIQUE (OpenID)))",

    kAccountChainsTable,
    kChosenAccountsTable,
    kEntriesToCheckTable,
    kKeptMarksTable,

    R"(CREATE TABLE Trans (
    TransID INTEGER NOT NULL,
    TransTime TIMESTAMP,
    AccountID INTEGER NOT NULL,
    Debit DOUBLE PRECISION NOT NULL,
    Credit DOUBLE PRECISION NOT NULL,
    EntryID INTEGER NOT NULL,
    Details VARCHAR(200),
    UserName VARCHAR(50) NOT NULL,
    TransType SMALLINT,
    InsertionTime TIMESTAMP,
    OpenAccountID INTEGER,
    ViewClass INTEGER,
    CONSTRAINT TRANS_PK_1 PRIMARY KEY (TransID)))",

    R"(CREATE TABLE TransTitles (
    EntryID INTEGER NOT NULL,
    Title VARCHAR(500),
    Num INTEGER,
    ManualID VARCHAR(20),
    UserID INTEGER,
    TransType SMALLINT,
    InsertionTime TIMESTAMP,
    TransTime TIMESTAMP,
    TransValue DOUBLE PRECISION,
    GroupID INTEGER,
    ViewKey BIGINT,
    EntryYear SMALLINT,
    CONSTRAINT TRANSTITLES_PK_1 PRIMARY KEY (EntryID) USING DESCENDING INDEX TRANSTITLES_ENTRYID_DESC))",

    R"(CREATE TABLE TransTypes (
    TransType SMALLINT NOT NULL,
    TransTypeName VARCHAR(50),
    CONSTRAINT TRANSTYPES_PK_1 PRIMARY KEY (TransType)))",

    R"(CREATE TABLE EntryForms (
    FormID INTEGER NOT NULL,
    Title VARCHAR(35),
    CreditAccID INTEGER,
    DebitAccID INTEGER,
    DefaultDetail VARCHAR(50),
    GroupID SMALLINT,
    EntryType SMALLINT,
    CONSTRAINT ENTRYFORMS_PK_1 PRIMARY KEY (FormID)))",

    R"(CREATE TABLE Reports (
    ReportID INTEGER NOT NULL,
    Title VARCHAR(50),
    IncludeDetails SMALLINT,
    IncludeDate SMALLINT,
    IncludeArchive SMALLINT,
    SearchText VARCHAR(50),
    GroupID SMALLINT,
    ReportType SMALLINT,
    DisplayZero SMALLINT,
    DisplayCreditDebit SMALLINT,
    CONSTRAINT REPORTS_PK_1 PRIMARY KEY (ReportID)))",

    // The template dialog refuses an account that is already chosen.
    R"(CREATE TABLE ReportAccounts (
    ReportID INTEGER NOT NULL,
    AccountID INTEGER NOT NULL,
    CONSTRAINT REPORTACCOUNTS_PK_1 PRIMARY KEY (ReportID, AccountID)))",

    // Kept for the layout of existing databases; nothing reads or writes it.
    R"(CREATE TABLE ReportTypes (
    ReportType SMALLINT NOT NULL,
    ReportTypeName VARCHAR(50),
    CONSTRAINT REPORTTYPES_PK_1 PRIMARY KEY (ReportType)))",

    // Administration ---------------------------------------------------------
    // Login fits Trans.UserName, which copies it; Role fits Roles.RoleName.
    R"(CREATE TABLE Users (
    UserID INTEGER NOT NULL,
    Login VARCHAR(50),
    FullName VARCHAR(100),
    Role VARCHAR(50),
    CashAccID INTEGER,
    Password VARCHAR(128),
    CONSTRAINT USERS_PK_1 PRIMARY KEY (UserID)))",

    R"(CREATE TABLE Groups (
    GroupID SMALLINT NOT NULL,
    GroupName VARCHAR(50),
    EntryAllowed SMALLINT,
    CONSTRAINT GROUPS_PK_1 PRIMARY KEY (GroupID)))",

    R"(CREATE TABLE USERGROUPS (
    USERID INTEGER NOT NULL,
    GROUPID SMALLINT NOT NULL,
    CONSTRAINT USERGROUPS_PK_1 PRIMARY KEY (USERID, GROUPID)))",

    // DESC is a non-reserved word in Firebird 3: it needs no quotes.
    R"(CREATE TABLE Roles (
    RoleID INTEGER NOT NULL,
    RoleName VARCHAR(50),
    DESC VARCHAR(100),
    Functions VARCHAR(150),
    CONSTRAINT ROLES_PK_1 PRIMARY KEY (RoleID)))",

    // No row is created here: the settings dialog inserts row 1 when it saves.
    R"(CREATE TABLE Config (
    ID INTEGER NOT NULL,
    Title VARCHAR(200),
    Unit VARCHAR(10),
    UnitName VARCHAR(50),
    Description VARCHAR(1000),
    Enabled SMALLINT,
    SalesAccountID INTEGER,
    CashAccountID INTEGER,
    OpenDate TIMESTAMP,
    RecChequesAccID INTEGER,
    OrigChequesAccID INTEGER,
    ParamList VARCHAR(4000),
    Logo BLOB,
    ClientID VARCHAR(25),
    PurchaseAccountID INTEGER,
    TaxAccountID INTEGER,
    CONSTRAINT CONFIG_PK_1 PRIMARY KEY (ID)))",

    // Message texts may carry a database error text.
    R"(CREATE TABLE Messages (
    MessageID INTEGER NOT NULL,
    MsgText VARCHAR(4000),
    MsgTime TIMESTAMP,
    UserName VARCHAR(63),
    CONSTRAINT MESSAGES_PK_1 PRIMARY KEY (MessageID)))",

    // The audit log has no key; the archive deletes old rows by LogTime.
    R"(CREATE TABLE Log (
    LogType VARCHAR(20),
    Event VARCHAR(4000),
    UserName VARCHAR(63),
    computername VARCHAR(255),
    UserID SMALLINT,
    LogTime TIMESTAMP DEFAULT CURRENT_TIMESTAMP))",

    R"(CREATE TABLE EMAILS (
    EMAILID INTEGER,
    EMAIL VARCHAR(50),
    USERID INTEGER,
    CONSTRAINT EMAILS_PK_1 PRIMARY KEY (EMAILID)))",

    // Documents ---------------------------------------------------------------
    R"(CREATE TABLE Documents (
    DocumentID INTEGER NOT NULL,
    Title VARCHAR(200),
    FileName VARCHAR(150),
    InsertTime TIMESTAMP,
    UserName VARCHAR(50),
    Contents BLOB,
    FileTime TIMESTAMP,
    UserID INTEGER,
    GroupID INTEGER,
    FolderID INTEGER,
    AttachmentDatabase VARCHAR(50),
    AttachmentID INTEGER,
    CONSTRAINT DOCUMENTS_PK_1 PRIMARY KEY (DocumentID)))",

    // Link tables: no key; the same link may be written twice.
    R"(CREATE TABLE TransDocuments (
    EntryID INTEGER,
    DocumentID INTEGER))",

    R"(CREATE TABLE ChequeDocuments (
    ChequeID INTEGER,
    DocumentID INTEGER))",

    R"(CREATE TABLE StockBatchDocuments (
    BatchID INTEGER,
    DocumentID INTEGER))",

    // Cheques, banks and vouchers -------------------------------------------
    R"(CREATE TABLE Banks (
    BankID INTEGER NOT NULL,
    BankName VARCHAR(100),
    AccountID INTEGER,
    OrigAccountID INTEGER,
    ReceivedAccountID INTEGER,
    AccountNo VARCHAR(50),
    LocalAccountID INTEGER,
    GroupID SMALLINT,
    BookManagement SMALLINT,
    CONSTRAINT BANKS_PK_1 PRIMARY KEY (BankID)))",

    // BankID has the type of Banks.BankID, which it references; AccountNo
    // holds a copied Banks.AccountNo.
    R"(CREATE TABLE Cheques (
    ChequeID INTEGER NOT NULL,
    BankID INTEGER,
    ChequeNo VARCHAR(12),
    AccountNo VARCHAR(50),
    BankName VARCHAR(250),
    Title VARCHAR(120),
    DebitAccID INTEGER,
    CreditAccID INTEGER,
    ChequeValue DOUBLE PRECISION,
    ChequeDate DATE,
    EntryDate TIMESTAMP,
    Direction SMALLINT,
    StateID SMALLINT,
    Details VARCHAR(200),
    UserName VARCHAR(25),
    UpdatedTime TIMESTAMP,
    CurrencyID SMALLINT,
    UserID INTEGER,
    InsertionTime TIMESTAMP,
    ChequeNum INTEGER,
    GroupID INTEGER,
    CONSTRAINT CHEQUES_PK_1 PRIMARY KEY (ChequeID)))",

    // Details holds an operation's text or a prefix plus the cheque's Details.
    R"(CREATE TABLE ChequeTrans (
    TransID INTEGER NOT NULL,
    ChequeID INTEGER,
    TransTime TIMESTAMP,
    StateID SMALLINT,
    Details VARCHAR(250),
    UserName VARCHAR(63),
    EntryID INTEGER,
    CONSTRAINT CHEQUETRANS_PK_1 PRIMARY KEY (TransID)))",

    R"(CREATE TABLE ChequeStates (
    StateID SMALLINT NOT NULL,
    StateName VARCHAR(50),
    CONSTRAINT CHEQUESTATES_PK_1 PRIMARY KEY (StateID)))",

    R"(CREATE TABLE ChequeBooks (
    BookID INTEGER NOT NULL,
    BankID INTEGER,
    FromChequeNo INTEGER,
    ToChequeNo INTEGER,
    Enabled SMALLINT,
    Exceptions VARCHAR(1000),
    CONSTRAINT CHEQUEBOOKS_PK_1 PRIMARY KEY (BookID)))",

    R"(CREATE TABLE Vouchers (
    VoucherID INTEGER NOT NULL,
    ID INTEGER,
    VoucherType SMALLINT,
    VoucherDate TIMESTAMP,
    Method SMALLINT,
    InsertionTime TIMESTAMP,
    AccountID INTEGER,
    Details VARCHAR(200),
    StateID SMALLINT,
    Amount DOUBLE PRECISION,
    EntryID INTEGER,
    ChequeID INTEGER,
    UserID INTEGER,
    GroupID INTEGER,
    CONSTRAINT VOUCHERS_PK_1 PRIMARY KEY (VoucherID)))",

    R"(CREATE TABLE TransRequests (
    RequestID INTEGER NOT NULL,
    StateID SMALLINT,
    DebitAccID INTEGER,
    CreditAccID INTEGER,
    RequestTime TIMESTAMP,
    Title VARCHAR(200),
    TransValue DOUBLE PRECISION,
    UserID INTEGER,
    CONSTRAINT TRANSREQUESTS_PK_1 PRIMARY KEY (RequestID)))",

    // Stock and point of sale ---------------------------------------------
    R"(CREATE TABLE Items (
    ItemID INTEGER NOT NULL,
    ItemCode VARCHAR(35) NOT NULL,
    ItemName VARCHAR(50) NOT NULL,
    Location VARCHAR(50),
    Info VARCHAR(250),
    MinCount INTEGER,
    HasExpiary SMALLINT NOT NULL,
    DefaultExpiaryDays SMALLINT NOT NULL,
    CONSTRAINT ITEMS_PK_1 PRIMARY KEY (ItemID)))",

    R"(CREATE TABLE SubUnits (
    UnitID INTEGER NOT NULL,
    ItemID INTEGER NOT NULL,
    UnitName VARCHAR(35) NOT NULL,
    UnitCount INTEGER NOT NULL,
    UnitPrice DOUBLE PRECISION NOT NULL,
    SalesPrice DOUBLE PRECISION NOT NULL,
    Location VARCHAR(50),
    Info VARCHAR(250),
    CONSTRAINT SUBUNITS_PK_1 PRIMARY KEY (UnitID)))",

    R"(CREATE TABLE Stocks (
    StockID SMALLINT NOT NULL,
    StockName VARCHAR(200),
    DebitAccID INTEGER,
    CreditAccID INTEGER,
    CONSTRAINT STOCKS_PK_1 PRIMARY KEY (StockID)))",

    R"(CREATE TABLE StockBatches (
    BatchID INTEGER NOT NULL,
    Title VARCHAR(150),
    BatchTime TIMESTAMP,
    ActionID SMALLINT,
    StateID SMALLINT,
    TotalCost DOUBLE PRECISION,
    Payed DOUBLE PRECISION,
    StockID SMALLINT,
    ExtraParam VARCHAR(100),
    UserName VARCHAR(30),
    DebitAccID INTEGER,
    CreditAccID INTEGER,
    Tax DOUBLE PRECISION,
    TaxAccID INTEGER,
    EntryID INTEGER,
    UserID INTEGER,
    GroupID INTEGER,
    BillID INTEGER,
    CONSTRAINT STOCKBATCHES_PK_1 PRIMARY KEY (BatchID)))",

    R"(CREATE TABLE StockTrans (
    TransID INTEGER NOT NULL,
    ActionID SMALLINT,
    TransTime TIMESTAMP,
    BatchID INTEGER,
    UnitID INTEGER,
    ItemsCount DOUBLE PRECISION,
    Dir SMALLINT,
    ItemsTotal DOUBLE PRECISION,
    ExpiaryDate TIMESTAMP,
    CONSTRAINT STOCKTRANS_PK_1 PRIMARY KEY (TransID)))",

    R"(CREATE TABLE StockActions (
    ActionID SMALLINT NOT NULL,
    ActionName VARCHAR(50),
    CONSTRAINT STOCKACTIONS_PK_1 PRIMARY KEY (ActionID)))",

    R"(CREATE TABLE StockStatuses (
    StateID SMALLINT NOT NULL,
    StateName VARCHAR(50),
    CONSTRAINT STOCKSTATUSES_PK_1 PRIMARY KEY (StateID)))",

    kStockLevelsTable,

    // Clients, procedures and instalments -------------------------------------
    // ClientName and CardID end up in the client's account name and code
    // ("CL-" + CardID), so they fit Accounts.AccountName and Accounts.Code.
    R"(CREATE TABLE Clients (
    ClientID INTEGER NOT NULL,
    RegTime TIMESTAMP,
    ClientName VARCHAR(100),
    CardID VARCHAR(40),
    Address VARCHAR(200),
    Phone1 VARCHAR(50),
    Phone2 VARCHAR(50),
    Email VARCHAR(100),
    Notes VARCHAR(1000),
    GroupID INTEGER,
    AccountID INTEGER,
    CONSTRAINT CLIENTS_PK_1 PRIMARY KEY (ClientID)))",

    R"(CREATE TABLE ClientGroups (
    GroupID INTEGER NOT NULL,
    GroupName VARCHAR(100),
    BranchAccountID INTEGER,
    CONSTRAINT CLIENTGROUPS_PK_1 PRIMARY KEY (GroupID)))",

    R"(CREATE TABLE Procedures (
    ProcID INTEGER NOT NULL,
    ProcTitle VARCHAR(100),
    ProcGroupID INTEGER,
    EntryType VARCHAR(10),
    IncludeClient SMALLINT,
    NeedApprove SMALLINT,
    Notes VARCHAR(1000),
    CONSTRAINT PROCEDURES_PK_1 PRIMARY KEY (ProcID)))",

    R"(CREATE TABLE ProcGroups (
    GroupID INTEGER NOT NULL,
    GroupName VARCHAR(100),
    PermissionCode VARCHAR(50),
    CONSTRAINT PROCGROUPS_PK_1 PRIMARY KEY (GroupID)))",

    // ItemName is also the text of the journal lines an execution posts.
    R"(CREATE TABLE ProcItems (
    ProcItemID INTEGER NOT NULL,
    ProcID INTEGER,
    ItemName VARCHAR(100),
    DebitAccID INTEGER,
    CreditAccID INTEGER,
    DebitAccCode VARCHAR(50),
    CreditAccCode VARCHAR(50),
    ItemValue DOUBLE PRECISION,
    Formula VARCHAR(500),
    IsVisible SMALLINT,
    IsCalculated SMALLINT,
    CONSTRAINT PROCITEMS_PK_1 PRIMARY KEY (ProcItemID)))",

    R"(CREATE TABLE ProcHistory (
    ProcHID INTEGER NOT NULL,
    ProcID INTEGER,
    ProcTime TIMESTAMP,
    ClientID INTEGER,
    Title VARCHAR(200),
    Details VARCHAR(500),
    StateID SMALLINT,
    UserName VARCHAR(50),
    ApprovedBy VARCHAR(50),
    UserID INTEGER,
    GroupID INTEGER,
    EntryID INTEGER,
    CONSTRAINT PROCHISTORY_PK_1 PRIMARY KEY (ProcHID)))",

    R"(CREATE TABLE ProcItemsHistory (
    ItemsHistoryID INTEGER NOT NULL,
    ProcHID INTEGER,
    Title VARCHAR(100),
    DebitAccID INTEGER,
    CreditAccID INTEGER,
    ItemValue DOUBLE PRECISION,
    IsVisible SMALLINT,
    IsCalculated SMALLINT,
    CONSTRAINT PROCITEMSHISTORY_PK_1 PRIMARY KEY (ItemsHistoryID)))",

    R"(CREATE TABLE ProcStates (
    StateID SMALLINT NOT NULL,
    StateName VARCHAR(50),
    CONSTRAINT PROCSTATES_PK_1 PRIMARY KEY (StateID)))",

    R"(CREATE TABLE Installments (
    InstallmentID INTEGER NOT NULL,
    Title VARCHAR(200),
    InstallmentTime TIMESTAMP,
    ClientID INTEGER,
    Number INTEGER,
    TotalValue DOUBLE PRECISION,
    UserName VARCHAR(63),
    UserID INTEGER,
    CONSTRAINT INSTALLMENTS_PK_1 PRIMARY KEY (InstallmentID)))",

    // A payment posts "prefix + Comments" as line text (Trans.Details, 200).
    R"(CREATE TABLE InstallmentParts (
    ID INTEGER NOT NULL,
    InstallmentID INTEGER,
    DueDate TIMESTAMP,
    PartValue DOUBLE PRECISION,
    StateID SMALLINT,
    DebitAccID INTEGER,
    CreditAccID INTEGER,
    EntryID INTEGER,
    UpdatedTime TIMESTAMP,
    Comments VARCHAR(150),
    UserName VARCHAR(63),
    CONSTRAINT INSTALLMENTPARTS_PK_1 PRIMARY KEY (ID)))",

    // Documents archive ---------------------------------------------------
    R"(CREATE TABLE Folders (
    FolderID INTEGER NOT NULL,
    FolderName VARCHAR(150),
    Location VARCHAR(100),
    InsertionTime TIMESTAMP,
    UpdatedTime TIMESTAMP,
    UserID INTEGER,
    GroupID INTEGER,
    CONSTRAINT FOLDERS_PK_1 PRIMARY KEY (FolderID)))",
};

// ------------------------------------------------------------ generators

// Generators whose next value the program reads itself (GEN_ID before the
// insert), as the statements name them.
const char* const kReadGenerators[] = {
    "AccountIDGen",
    "EntryIDGen",
    "LinesCheckedGen",
    "LinesMarkedFromGen",
    "EntryViewsCheckedGen",
    "GenTransNum",
    "DOCUMENTS_DOCUMENTID_GEN",
    "USERS_USERID_GEN",
    "REPORTS_REPORTID_GEN",
    "Cheques_ChequeID_Gen",
    "VOUCHERS_VOUCHERID_GEN",
    "PaymentVoucherGen",
    "Items_ItemID_Gen",
    "STOCKBATCHES_BATCHID_GEN",
    "BillID_Gen",
    "PROCEDUREIDGEN",
    "PROCHISTORY_PROCHID_GEN",
    "INSTALLMENTS_INSTALLMENTID_GEN",
    "FOLDER_FOLDERID_GEN",
};

// Keys that the database assigns. Items and Reports are mixed: one insert path
// reads the generator, the other leaves the key to the trigger, so both draw
// from the same generator.
struct AssignedDef {
    const char* table;
    const char* key;
    const char* generator;
    const char* trigger;
    bool ownGenerator; // false: the generator is one of kReadGenerators
};

const AssignedDef kAssigned[] = {
    {"Trans", "TransID", "TRANS_TRANSID_GEN", "TRANS_BI", true},
    {"EntryForms", "FormID", "ENTRYFORMS_FORMID_GEN", "ENTRYFORMS_BI", true},
    {"Reports", "ReportID", "REPORTS_REPORTID_GEN", "REPORTS_BI", false},
    {"Roles", "RoleID", "ROLES_ROLEID_GEN", "ROLES_BI", true},
    {"Messages", "MessageID", "MESSAGES_MESSAGEID_GEN", "MESSAGES_BI", true},
    {"EMAILS", "EMAILID", "emails_emailid_Gen", "EMAILS_EMAILID_GEN", true},
    {"Banks", "BankID", "BANKS_BANKID_GEN", "BANKS_BI", true},
    {"ChequeTrans", "TransID", "CHEQUETRANS_TRANSID_GEN", "CHEQUETRANS_BI", true},
    {"ChequeBooks", "BookID", "CHEQUEBOOKS_BOOKID_GEN", "CHEQUEBOOKS_BI", true},
    {"Items", "ItemID", "Items_ItemID_Gen", "ITEMS_BI", false},
    {"SubUnits", "UnitID", "SUBUNITS_UNITID_GEN", "SUBUNITS_BI", true},
    {"StockTrans", "TransID", "STOCKTRANS_TRANSID_GEN", "STOCKTRANS_BI", true},
    {"Clients", "ClientID", "CLIENTS_CLIENTID_GEN", "CLIENTS_BI", true},
    {"ProcItems", "ProcItemID", "PROCITEMS_PROCITEMID_GEN", "PROCITEMS_BI", true},
    {"ProcItemsHistory", "ItemsHistoryID", "PROCITEMSHISTORY_ID_GEN", "PROCITEMSHISTORY_BI", true},
    {"InstallmentParts", "ID", "INSTALLMENTPARTS_ID_GEN", "INSTALLMENTPARTS_BI", true},
};

// ------------------------------------------------------- kept stock levels
//
// StockLevels keeps the stock of applied actions per sale unit, store and
// expiry date, in the unit's own counts (ItemsCount × Dir summed), so that a
// level is read from a few rows instead of summed over every movement; a
// level in base units multiplies each by the unit's size when it is read.
// The triggers of StockTrans and StockBatches add what each change does to a
// level in the same transaction, through STOCKLEVELS_KEEP. (Databases of
// earlier releases also hold STOCKLEVELS_ADD, which appended a row per
// change and folded them; nothing calls it any more. A procedure that other
// users' connections hold loaded cannot be replaced while they run, so the
// way the levels are kept changed under a new name.)
//
// A change is added to a row of its level in place: rows are neither
// deleted nor inserted for it, so a window that holds an old snapshot keeps
// no dead rows or index entries of the levels alive, and a day's sales cost
// the same at its end as at its start. A transaction adds to the first row
// of the level that it may change; a row that another transaction is
// changing, or has changed since this one began, is left to it (the update
// conflict is caught, nothing waits), and when every row is taken a new one
// is made. So two users selling the same item never stop each other, and a
// level has as many rows as users changed it at once. The rows are gathered
// into the one changed when there are more than three, or when the level
// comes to nothing over several rows; a row that comes to nothing goes, so a
// lot sold out leaves no row. Gathering moves each row's value as the delete
// returns it, so a level stays exact whatever another user changed.

const char* const kStockLevelsProcedure = R"(CREATE PROCEDURE STOCKLEVELS_KEEP (
    UNITID INTEGER, STOCKID SMALLINT, EXPIARYDATE TIMESTAMP, DELTA DOUBLE PRECISION)
AS
DECLARE VARIABLE K CHAR(8) CHARACTER SET OCTETS;
DECLARE VARIABLE MINE CHAR(8) CHARACTER SET OCTETS;
DECLARE VARIABLE V DOUBLE PRECISION;
DECLARE VARIABLE C DOUBLE PRECISION;
DECLARE VARIABLE MOVED DOUBLE PRECISION;
DECLARE VARIABLE LEVEL_ DOUBLE PRECISION = 0;
DECLARE VARIABLE ROWS_ INTEGER = 0;
BEGIN
  IF (UNITID IS NULL OR STOCKID IS NULL OR DELTA IS NULL OR DELTA = 0) THEN
    EXIT;
  FOR SELECT RDB$DB_KEY, ItemsCount FROM StockLevels
      WHERE UnitID = :UNITID AND StockID = :STOCKID AND ExpiaryDate IS NOT DISTINCT FROM :EXPIARYDATE
      INTO :K, :V
  DO
  BEGIN
    ROWS_ = ROWS_ + 1;
    LEVEL_ = LEVEL_ + V;
    IF (MINE IS NULL) THEN
    BEGIN
      C = NULL;
      UPDATE StockLevels SET ItemsCount = ItemsCount + :DELTA WHERE RDB$DB_KEY = :K RETURNING ItemsCount INTO :C;
      IF (C IS NOT NULL) THEN
        MINE = K;
      WHEN GDSCODE deadlock, GDSCODE update_conflict, GDSCODE lock_conflict DO
        MINE = NULL;
    END
  END
  IF (MINE IS NULL) THEN
  BEGIN
    INSERT INTO StockLevels (UnitID, StockID, ExpiaryDate, ItemsCount)
      VALUES (:UNITID, :STOCKID, :EXPIARYDATE, :DELTA) RETURNING RDB$DB_KEY INTO :MINE;
    C = DELTA;
    ROWS_ = ROWS_ + 1;
  END
  IF (ROWS_ > 3 OR (ROWS_ > 1 AND ABS(LEVEL_ + DELTA) < 1E-9)) THEN
    FOR SELECT RDB$DB_KEY FROM StockLevels
        WHERE UnitID = :UNITID AND StockID = :STOCKID AND ExpiaryDate IS NOT DISTINCT FROM :EXPIARYDATE
        INTO :K
    DO
      IF (K <> MINE) THEN
      BEGIN
        MOVED = NULL;
        DELETE FROM StockLevels WHERE RDB$DB_KEY = :K RETURNING ItemsCount INTO :MOVED;
        IF (MOVED IS NOT NULL) THEN
          UPDATE StockLevels SET ItemsCount = ItemsCount + :MOVED WHERE RDB$DB_KEY = :MINE
            RETURNING ItemsCount INTO :C;
        WHEN GDSCODE deadlock, GDSCODE update_conflict, GDSCODE lock_conflict DO
          MOVED = NULL;
      END
  IF (ABS(C) < 1E-9) THEN
    DELETE FROM StockLevels WHERE RDB$DB_KEY = :MINE;
END)";

const char* const kStockLevelsTriggers[][2] = {
    {"STOCKTRANS_LEVELS", R"(CREATE TRIGGER STOCKTRANS_LEVELS FOR StockTrans ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 10 AS
DECLARE VARIABLE STOCK SMALLINT;
DECLARE VARIABLE STATE SMALLINT;
BEGIN
  IF (UPDATING) THEN
    IF (OLD.BatchID IS NOT DISTINCT FROM NEW.BatchID AND OLD.UnitID IS NOT DISTINCT FROM NEW.UnitID
        AND OLD.ExpiaryDate IS NOT DISTINCT FROM NEW.ExpiaryDate
        AND OLD.ItemsCount IS NOT DISTINCT FROM NEW.ItemsCount AND OLD.Dir IS NOT DISTINCT FROM NEW.Dir) THEN
      EXIT;
  IF (NOT INSERTING) THEN
  BEGIN
    SELECT StockID, StateID FROM StockBatches WHERE BatchID = OLD.BatchID INTO :STOCK, :STATE;
    IF (STATE = 1) THEN
      EXECUTE PROCEDURE STOCKLEVELS_KEEP (OLD.UnitID, STOCK, OLD.ExpiaryDate, -(OLD.ItemsCount * OLD.Dir));
  END
  IF (NOT DELETING) THEN
  BEGIN
    STOCK = NULL;
    STATE = NULL;
    SELECT StockID, StateID FROM StockBatches WHERE BatchID = NEW.BatchID INTO :STOCK, :STATE;
    IF (STATE = 1) THEN
      EXECUTE PROCEDURE STOCKLEVELS_KEEP (NEW.UnitID, STOCK, NEW.ExpiaryDate, NEW.ItemsCount * NEW.Dir);
  END
END)"},
    {"STOCKBATCHES_LEVELS", R"(CREATE TRIGGER STOCKBATCHES_LEVELS FOR StockBatches ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 10 AS
DECLARE VARIABLE U INTEGER;
DECLARE VARIABLE E TIMESTAMP;
DECLARE VARIABLE C DOUBLE PRECISION;
BEGIN
  IF (UPDATING) THEN
    IF (OLD.BatchID = NEW.BatchID AND OLD.StateID IS NOT DISTINCT FROM NEW.StateID
        AND OLD.StockID IS NOT DISTINCT FROM NEW.StockID) THEN
      EXIT;
  IF (NOT INSERTING AND OLD.StateID = 1) THEN
    FOR SELECT UnitID, ExpiaryDate, SUM(ItemsCount * Dir) FROM StockTrans WHERE BatchID = OLD.BatchID
        GROUP BY UnitID, ExpiaryDate INTO :U, :E, :C
    DO
      EXECUTE PROCEDURE STOCKLEVELS_KEEP (U, OLD.StockID, E, -C);
  IF (NOT DELETING AND NEW.StateID = 1) THEN
    FOR SELECT UnitID, ExpiaryDate, SUM(ItemsCount * Dir) FROM StockTrans WHERE BatchID = NEW.BatchID
        GROUP BY UnitID, ExpiaryDate INTO :U, :E, :C
    DO
      EXECUTE PROCEDURE STOCKLEVELS_KEEP (U, NEW.StockID, E, C);
END)"},
};

// -------------------------------------------------------- open accounts
//
// An account is never closed while a posting to it is under way. An open
// account (Enabled other than 0) holds its own id in OpenID, a closed one
// NULL, kept by ACCOUNTS_OPEN for every writer; OpenID is unique, and every
// line a posting writes names it in Trans.OpenAccountID (FK_TRANS_OPEN). The
// database checks that reference against what is committed and what other
// users have pending, not against the writer's snapshot: a line on an
// account that is closed, or that another user is closing, is refused; and
// closing an account (OpenID to NULL) is refused while any line names it,
// the lines of postings not yet committed included. The close first clears
// the mark on the account's lines it can see (their balance is the one it
// checked), so what stops it is a line written by a posting under way or
// committed since its unit of work began. Postings to one account do not
// exclude each other: each only reads the key.
const char* const kAccountsOpenTrigger = R"(CREATE TRIGGER ACCOUNTS_OPEN FOR Accounts ACTIVE BEFORE INSERT OR UPDATE POSITION 1 AS
BEGIN
  NEW.OpenID = IIF(NEW.Enabled = 0, NULL, NEW.AccountID);
END)";

// ---------------------------------------------------- entries to check
//
// The login tells the journal lines that stand without their entry's title
// and do not balance, from the entries marked here. Every change that can
// leave an entry's lines without their title (a line written, deleted,
// moved or changed in amount; a title deleted or renumbered) notes the
// entry in the context of its unit of work: a list of up to about twenty
// entries, and a range of numbers beyond that (ZELKAF_LINES_LIST, _FROM,
// _TO; the last one noted in _LAST, so that the further lines of an entry
// compare one value and note nothing). At its commit the unit marks the
// noted entries that then have lines and no title, one row per entry, in
// the same commit: a posting that writes its lines before its title leaves
// no mark, and a login reads no line of an entry posted whole. A statement
// undone inside the unit leaves its entries noted: the commit decides on
// what is there then. A line written to an entry
// that has its title can leave nothing without one (its title's delete or
// renumbering is noted), so only the lines written to an entry without its
// title are noted. The login removes the marks of entries that are
// sound again and keeps those of the entries it tells, so that it tells
// what the backup's repair lists.
#define ZELKAF_NOTE_ENTRY                                                                                    \
    "  IF (E IS NOT NULL AND RDB$GET_CONTEXT('USER_TRANSACTION', 'ZELKAF_LINES_LAST') IS DISTINCT FROM E) THEN\n" \
    "  BEGIN\n"                                                                                                 \
    "    L = COALESCE(RDB$GET_CONTEXT('USER_TRANSACTION', 'ZELKAF_LINES_LIST'), ',');\n"                       \
    "    IF (POSITION(',' || E || ',' IN L) = 0) THEN\n"                                                      \
    "      IF (CHAR_LENGTH(L) < 240) THEN\n"                                                   \
    "        R = RDB$SET_CONTEXT('USER_TRANSACTION', 'ZELKAF_LINES_LIST', L || E || ',');\n"                    \
    "      ELSE\n"                                                                                              \
    "      BEGIN\n"                                                                                             \
    "        R = RDB$SET_CONTEXT('USER_TRANSACTION', 'ZELKAF_LINES_FROM', MINVALUE(E,\n"                        \
    "          COALESCE(CAST(RDB$GET_CONTEXT('USER_TRANSACTION', 'ZELKAF_LINES_FROM') AS INTEGER), E)));\n"     \
    "        R = RDB$SET_CONTEXT('USER_TRANSACTION', 'ZELKAF_LINES_TO', MAXVALUE(E,\n"                          \
    "          COALESCE(CAST(RDB$GET_CONTEXT('USER_TRANSACTION', 'ZELKAF_LINES_TO') AS INTEGER), E)));\n"       \
    "      END\n"                                                                                               \
    "    R = RDB$SET_CONTEXT('USER_TRANSACTION', 'ZELKAF_LINES_LAST', E);\n"                                    \
    "  END\n"
#define ZELKAF_NOTE_VARIABLES \
    "DECLARE VARIABLE E INTEGER;\n" \
    "DECLARE VARIABLE L VARCHAR(255);\n" \
    "DECLARE VARIABLE R INTEGER;\n"
// Both forms end alike: the entry the line is in now, then the one it left.
#define ZELKAF_NOTE_NEW_THEN_OLD \
    ZELKAF_NOTE_ENTRY             \
    "  IF (UPDATING) THEN\n"       \
    "  BEGIN\n"                    \
    "    E = OLD.EntryID;\n"       \
    ZELKAF_NOTE_ENTRY             \
    "  END\n"                      \
    "END"
// The trigger that notes the entries whose lines change, for a database
// whose lines' class trigger (TRANS_VIEWCLASS, one of the kept entry views'
// routines) is not ours: it notes every line written as well.
const char* const kLinesNotedAtInsert =
    "CREATE TRIGGER TRANS_TITLE_CHECK FOR Trans ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 10 AS\n"
    ZELKAF_NOTE_VARIABLES
    "BEGIN\n"
    "  IF (UPDATING) THEN\n"
    "    IF (NEW.EntryID IS NOT DISTINCT FROM OLD.EntryID AND NEW.Debit IS NOT DISTINCT FROM OLD.Debit\n"
    "        AND NEW.Credit IS NOT DISTINCT FROM OLD.Credit) THEN\n"
    "      EXIT;\n"
    "  E = IIF(DELETING, OLD.EntryID, NEW.EntryID);\n"
    ZELKAF_NOTE_NEW_THEN_OLD;
// Where that class trigger is ours, it notes the lines written (the first
// line of an entry found without its title, which is the only line written
// that can leave one: see kTransViewClass), and the lines' own trigger
// fires at a change or a delete alone: one trigger a line written, not two.
const char* const kEntriesToCheckTriggers[][2] = {
    {"TRANS_TITLE_CHECK",
     "CREATE TRIGGER TRANS_TITLE_CHECK FOR Trans ACTIVE AFTER UPDATE OR DELETE POSITION 10 AS\n"
     ZELKAF_NOTE_VARIABLES
     "BEGIN\n"
     "  IF (DELETING) THEN\n"
     "    E = OLD.EntryID;\n"
     "  ELSE IF (NEW.EntryID IS NOT DISTINCT FROM OLD.EntryID AND NEW.Debit IS NOT DISTINCT FROM OLD.Debit\n"
     "           AND NEW.Credit IS NOT DISTINCT FROM OLD.Credit) THEN\n"
     "    EXIT;\n"
     "  ELSE\n"
     "    E = NEW.EntryID;\n"
     ZELKAF_NOTE_NEW_THEN_OLD},
    {"TRANSTITLES_TITLE_CHECK",
     "CREATE TRIGGER TRANSTITLES_TITLE_CHECK FOR TransTitles ACTIVE AFTER UPDATE OR DELETE POSITION 10 AS\n"
     ZELKAF_NOTE_VARIABLES
     "BEGIN\n"
     "  IF (UPDATING) THEN\n"
     "    IF (NEW.EntryID IS NOT DISTINCT FROM OLD.EntryID) THEN\n"
     "      EXIT;\n"
     "  E = OLD.EntryID;\n"
     ZELKAF_NOTE_ENTRY
     "END"},
    {"ENTRIES_TO_CHECK_AT_COMMIT",
     "CREATE TRIGGER ENTRIES_TO_CHECK_AT_COMMIT ACTIVE ON TRANSACTION COMMIT POSITION 10 AS\n"
     "DECLARE VARIABLE L VARCHAR(255);\n"
     "DECLARE VARIABLE P INTEGER;\n"
     "DECLARE VARIABLE E INTEGER;\n"
     "DECLARE VARIABLE H INTEGER;\n"
     "DECLARE VARIABLE R INTEGER;\n"
     "BEGIN\n"
     "  E = RDB$GET_CONTEXT('USER_TRANSACTION', 'ZELKAF_LINES_LAST');\n"
     "  IF (E IS NULL) THEN\n"
     "    EXIT;\n"
     "  L = RDB$GET_CONTEXT('USER_TRANSACTION', 'ZELKAF_LINES_LIST');\n"
     "  R = RDB$SET_CONTEXT('USER_TRANSACTION', 'ZELKAF_LINES_LAST', NULL);\n"
     "  R = RDB$SET_CONTEXT('USER_TRANSACTION', 'ZELKAF_LINES_LIST', NULL);\n"
     "  IF (L IS DISTINCT FROM ',' || E || ',') THEN\n"
     "    E = NULL;\n"
     "  L = IIF(E IS NULL, SUBSTRING(L FROM 2), '');\n"
     "  WHILE (E IS NOT NULL OR L <> '') DO\n"
     "  BEGIN\n"
     "    IF (E IS NULL) THEN\n"
     "    BEGIN\n"
     "      P = POSITION(',' IN L);\n"
     "      E = CAST(SUBSTRING(L FROM 1 FOR P - 1) AS INTEGER);\n"
     "      L = SUBSTRING(L FROM P + 1);\n"
     "    END\n"
     "    IF (NOT EXISTS (SELECT 1 FROM TransTitles t WHERE t.EntryID = :E)\n"
     "        AND EXISTS (SELECT 1 FROM Trans t WHERE t.EntryID = :E)) THEN\n"
     "      INSERT INTO EntriesToCheck (EntryID, MarkedIn) VALUES (:E, CURRENT_TRANSACTION);\n"
     "    E = NULL;\n"
     "  END\n"
     "  E = CAST(RDB$GET_CONTEXT('USER_TRANSACTION', 'ZELKAF_LINES_FROM') AS INTEGER);\n"
     "  IF (E IS NOT NULL) THEN\n"
     "  BEGIN\n"
     "    H = CAST(RDB$GET_CONTEXT('USER_TRANSACTION', 'ZELKAF_LINES_TO') AS INTEGER);\n"
     "    R = RDB$SET_CONTEXT('USER_TRANSACTION', 'ZELKAF_LINES_FROM', NULL);\n"
     "    R = RDB$SET_CONTEXT('USER_TRANSACTION', 'ZELKAF_LINES_TO', NULL);\n"
     "    INSERT INTO EntriesToCheck (EntryID, MarkedIn)\n"
     "      SELECT t.EntryID, CURRENT_TRANSACTION FROM Trans t WHERE t.EntryID BETWEEN :E AND :H\n"
     "        AND NOT EXISTS (SELECT 1 FROM TransTitles tt WHERE tt.EntryID = t.EntryID) GROUP BY t.EntryID;\n"
     "  END\n"
     "END"},
};
#undef ZELKAF_NOTE_NEW_THEN_OLD
#undef ZELKAF_NOTE_ENTRY
#undef ZELKAF_NOTE_VARIABLES

// An open key written other than ACCOUNTS_OPEN gives it (while that trigger
// was off or not ours) clears the open keys' mark in KeptMarks, so that the
// next login compares every account's key instead of reading the mark alone.
const char* const kAccountsOpenWatch = R"(CREATE TRIGGER ACCOUNTS_OPEN_WATCH FOR Accounts ACTIVE AFTER INSERT OR UPDATE POSITION 30 AS
BEGIN
  IF (NEW.OpenID IS DISTINCT FROM IIF(NEW.Enabled = 0, NULL, NEW.AccountID)) THEN
    UPDATE OR INSERT INTO KeptMarks (Name, Whole) VALUES ('OPENKEYS', 0) MATCHING (Name);
END)";

// ------------------------------------------------------ kept account chains
//
// Whether a user may see an account is decided per row by the statements
// themselves (TAccount::VisibleSql): AccountChains holds each account's chain
// up to the top level, and a statement reads each listed account's chain
// rows and the current Accounts row of each of them. The privacy flags are
// read there as they are now, so a change of IsPrivate or GroupID needs no
// kept row to change. A row of the chain also names the parent its account
// had when the chain was kept: a chain that no longer matches the chart (one
// mended from outside, with the trigger off) is seen by nobody until the
// chain is kept again, never by more users than the rule allows.
//
// The trigger keeps the chains in the transaction of every insert, delete,
// move (ParentAccountID) and change of AccountType or AccountID, the whole
// subtree with the account; also where a private branch is made public or
// given another group, so that an account added or moved below it meanwhile
// is held apart from that as from a move (its view class would name a group
// that no longer decides: see the kept entry views). A branch made private
// needs none: an account added below it meanwhile keeps the public class,
// which shows its entries to no one the test of their lines does not let
// see them. ACCOUNTCHAINS_MEND keeps the chain of an account
// and of every account below it: walked up from the account, then copied
// down level by level. A chain is walkable as the privacy rule of TAccount
// walks it: at most 50 steps from a branch up to the top level (51 from a
// postable account, whose step to its branch is free); a longer one, a loop
// or a missing parent leaves the account and everything below it without a
// chain. Accounts more than 51 levels below the mended one are always that
// deep, so they have no chain either way. ACCOUNTCHAINS_REBUILD makes every
// chain again (the schema repair).
//
// Each account also carries the parent its own row of the chain names
// (Accounts.ChainParent, NULL while it has no chain), written by the same
// routines, so that a posting reads whether the account's chain follows the
// chart from the account's own row (TdmData's line statement), without
// reading the chain. A ChainParent written by anything else clears the
// chains' mark, as a row of the chains does, and the login then compares it
// too.
//
// Two users who change the chart at once never leave a chain behind that
// matches neither's chart: each row of a chain above the account itself is a
// copy of its parent's row (ACCOUNTCHAINS_COPY_FK, also where the walk made
// it, whenever the parent's chain holds the same row), and a move deletes
// the moved account's rows, which takes every copy below it along (ON DELETE
// CASCADE) before the subtree is copied again. The database checks such a
// key against what is committed and what other users have pending, not
// against the writer's snapshot. So an account added, or a branch moved, into
// a subtree whose chain another user has moved meanwhile (committed or not)
// copies rows that are gone and is refused; and a move of a subtree into
// which another user has added or moved an account meanwhile is refused, as
// the cascade meets that user's copies. Adding accounts under one branch only
// reads the branch's rows: any number of users do it at once.

const char* const kAccountChainsMend = R"(CREATE PROCEDURE ACCOUNTCHAINS_MEND (ROOT INTEGER) AS
DECLARE VARIABLE ID INTEGER;
DECLARE VARIABLE PARENT INTEGER;
DECLARE VARIABLE KIND SMALLINT;
DECLARE VARIABLE STEPS INTEGER;
DECLARE VARIABLE TOP INTEGER;
DECLARE VARIABLE CUR INTEGER;
DECLARE VARIABLE NXT INTEGER;
DECLARE VARIABLE DEPTH INTEGER;
DECLARE VARIABLE UP INTEGER;
BEGIN
  DELETE FROM AccountChains WHERE AccountID = :ROOT;
  CUR = NULL;
  SELECT coalesce(ParentAccountID, 0), AccountType FROM Accounts WHERE AccountID = :ROOT INTO :CUR, :KIND;
  IF (CUR IS NULL) THEN
    EXIT;
  UP = CUR;
  INSERT INTO AccountChains (AccountID, AncestorID, AncestorParent) VALUES (:ROOT, :ROOT, :CUR);
  TOP = 0;
  WHILE (CUR <> 0 AND TOP >= 0) DO
  BEGIN
    TOP = TOP + 1;
    NXT = NULL;
    IF (TOP <= 51) THEN
      SELECT coalesce(ParentAccountID, 0) FROM Accounts WHERE AccountID = :CUR INTO :NXT;
    IF (NXT IS NULL OR EXISTS (SELECT 1 FROM AccountChains WHERE AccountID = :ROOT AND AncestorID = :CUR)) THEN
      TOP = -1;
    ELSE
    BEGIN
      INSERT INTO AccountChains (AccountID, AncestorID, AncestorParent, CopiedFrom)
        VALUES (:ROOT, :CUR, :NXT, (SELECT AccountID FROM AccountChains
          WHERE AccountID = :UP AND AncestorID = :CUR AND AncestorParent = :NXT));
      CUR = NXT;
    END
  END
  IF (TOP < 0 OR (TOP > 50 AND KIND IS NOT DISTINCT FROM 2)) THEN
  BEGIN
    DELETE FROM AccountChains WHERE AccountID = :ROOT;
    TOP = -1;
  END
  UP = IIF(TOP < 0, NULL, UP);
  UPDATE Accounts SET ChainParent = :UP WHERE AccountID = :ROOT AND ChainParent IS DISTINCT FROM :UP;
  IF (ROOT = 0) THEN
    EXIT;
  FOR WITH RECURSIVE sub (AccountID, Steps) AS (
        SELECT c.AccountID, 1 FROM Accounts c WHERE c.ParentAccountID = :ROOT
        UNION ALL
        SELECT c.AccountID, s.Steps + 1 FROM sub s INNER JOIN Accounts c ON c.ParentAccountID = s.AccountID
        WHERE s.Steps < 51 AND s.AccountID <> 0)
      SELECT s.AccountID, s.Steps, a.ParentAccountID, a.AccountType
      FROM sub s INNER JOIN Accounts a ON a.AccountID = s.AccountID ORDER BY s.Steps
      INTO :ID, :STEPS, :PARENT, :KIND
  DO
  BEGIN
    DELETE FROM AccountChains WHERE AccountID = :ID;
    DEPTH = TOP + STEPS;
    IF (TOP >= 0 AND DEPTH <= 51 AND (DEPTH <= 50 OR KIND IS DISTINCT FROM 2)
        AND EXISTS (SELECT 1 FROM AccountChains WHERE AccountID = :PARENT)) THEN
    BEGIN
      INSERT INTO AccountChains (AccountID, AncestorID, AncestorParent, CopiedFrom)
        SELECT :ID, AncestorID, AncestorParent, AccountID FROM AccountChains WHERE AccountID = :PARENT;
      INSERT INTO AccountChains (AccountID, AncestorID, AncestorParent) VALUES (:ID, :ID, :PARENT);
    END
    ELSE
      PARENT = NULL;
    UPDATE Accounts SET ChainParent = :PARENT WHERE AccountID = :ID AND ChainParent IS DISTINCT FROM :PARENT;
  END
END)";

const char* const kAccountChainsRebuild = R"(CREATE PROCEDURE ACCOUNTCHAINS_REBUILD AS
DECLARE VARIABLE ID INTEGER;
DECLARE VARIABLE KEEPING VARCHAR(255);
BEGIN
  KEEPING = RDB$GET_CONTEXT('USER_TRANSACTION', 'ZELKAF_CHAINS');
  RDB$SET_CONTEXT('USER_TRANSACTION', 'ZELKAF_CHAINS', '1');
  DELETE FROM AccountChains;
  FOR SELECT AccountID FROM Accounts WHERE coalesce(ParentAccountID, 0) = 0 INTO :ID DO
    EXECUTE PROCEDURE ACCOUNTCHAINS_MEND (:ID);
  UPDATE Accounts a SET ChainParent = (SELECT c.AncestorParent FROM AccountChains c
      WHERE c.AccountID = a.AccountID AND c.AncestorID = a.AccountID)
    WHERE ChainParent IS DISTINCT FROM (SELECT c.AncestorParent FROM AccountChains c
      WHERE c.AccountID = a.AccountID AND c.AncestorID = a.AccountID);
  RDB$SET_CONTEXT('USER_TRANSACTION', 'ZELKAF_CHAINS', :KEEPING);
  UPDATE OR INSERT INTO KeptMarks (Name, Whole) VALUES ('ACCOUNTCHAINS', 1) MATCHING (Name);
END)";

const char* const kAccountChainsTrigger = R"(CREATE TRIGGER ACCOUNTS_CHAINS FOR Accounts ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 10 AS
DECLARE VARIABLE ID INTEGER;
DECLARE VARIABLE KEEPING VARCHAR(255);
BEGIN
  IF (NOT DELETING AND RDB$GET_CONTEXT('USER_TRANSACTION', 'ZELKAF_CHAINS') IS NULL) THEN
    IF (NEW.ChainParent IS DISTINCT FROM IIF(INSERTING, NULL, OLD.ChainParent)) THEN
      UPDATE OR INSERT INTO KeptMarks (Name, Whole) VALUES ('ACCOUNTCHAINS', 0) MATCHING (Name);
  IF (UPDATING) THEN
    IF (OLD.AccountID = NEW.AccountID AND OLD.ParentAccountID IS NOT DISTINCT FROM NEW.ParentAccountID
        AND OLD.AccountType IS NOT DISTINCT FROM NEW.AccountType
        AND NOT (coalesce(OLD.IsPrivate, 0) <> 0
                 AND (coalesce(NEW.IsPrivate, 0) = 0 OR OLD.GroupID IS DISTINCT FROM NEW.GroupID))) THEN
      EXIT;
  KEEPING = RDB$GET_CONTEXT('USER_TRANSACTION', 'ZELKAF_CHAINS');
  RDB$SET_CONTEXT('USER_TRANSACTION', 'ZELKAF_CHAINS', '1');
  IF (DELETING OR (UPDATING AND OLD.AccountID <> NEW.AccountID)) THEN
  BEGIN
    DELETE FROM AccountChains WHERE AccountID = OLD.AccountID;
    IF (OLD.AccountID <> 0) THEN
      FOR SELECT AccountID FROM Accounts WHERE ParentAccountID = OLD.AccountID INTO :ID DO
        EXECUTE PROCEDURE ACCOUNTCHAINS_MEND (:ID);
  END
  IF (NOT DELETING) THEN
    EXECUTE PROCEDURE ACCOUNTCHAINS_MEND (NEW.AccountID);
  RDB$SET_CONTEXT('USER_TRANSACTION', 'ZELKAF_CHAINS', :KEEPING);
END)";

// Only the two routines above write the chains. Any other write (a row
// deleted, changed or added by hand or by another program) clears the
// chains' mark in KeptMarks in the same unit of work, so that the next login
// checks every chain against the chart and makes them again where they
// differ; while the mark stands, a login reads the mark alone.
const char* const kAccountChainsWatch = R"(CREATE TRIGGER ACCOUNTCHAINS_WATCH FOR AccountChains ACTIVE BEFORE INSERT OR UPDATE OR DELETE POSITION 0 AS
BEGIN
  IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'ZELKAF_CHAINS') IS NULL) THEN
    UPDATE OR INSERT INTO KeptMarks (Name, Whole) VALUES ('ACCOUNTCHAINS', 0) MATCHING (Name);
END)";

// ------------------------------------------------------ kept entry views
//
// Who may see an entry in the journal is kept beside it, so that a page
// walks only the entries a user may see instead of testing every newer
// entry's lines (TransTitles.ViewKey). A key only spares work: the page
// still tests each entry it lists against its lines, and a key never hides
// an entry from a user who may see one of its lines.
//
// What decides who may see an account is the private accounts on its way up
// the chart (TAccount::VisibleSql): a user must be in the group of every one
// of them. An account's view class (Accounts.ViewClass) is the group of the
// nearest private account on its way up, itself included, as 65536 plus the
// GroupID; 0 for an account with no private account above it (or whose
// parent is gone); -1 for one whose nearest private account has no group
// (seen by nobody). Whoever may see the account is in that group: the class
// is a condition every reader meets, whatever lies further up. -3 is a class
// not known yet (an older release's account before the schema pass filled
// it, and what lies below it); never NULL, which the engine would not let a
// key change from while copies of it stand.
//
// The engine holds the lines' classes to the chart, not the writer's
// snapshot. An account copies its parent's class (Accounts.ParentView), and
// a change of an account's class is copied down to its children in the same
// unit of work (ACCOUNTS_VIEWDOWN), each computing its own again; two users
// who change the chart at once are held apart by the kept chains (a move
// and a change of privacy make the chains of their subtree again, and an
// account added or moved below copies those rows: see the kept account
// chains). Every journal line copies its account's class (Trans.ViewClass)
// through a foreign key to the account's (AccountID, ViewClass) that follows
// it (TRANS_VIEW_FK, ON UPDATE CASCADE). So when a move or a change of
// privacy changes a class, the change runs into every line of the accounts
// whose class changes, in the mover's unit of work; and since the engine
// checks such a key against what is committed and what other users have
// pending, a line written against a class that another user is changing,
// or has changed since the writer's unit of work began, is refused, and a
// change of class that meets another user's pending line is refused. A move
// between two branches of the same class changes no key and costs no line.
// Postings to one account never exclude each other: each only reads the
// key.
//
// An entry's class is 0 when any of its lines is of class 0, the one class
// of all its lines when they share one, -2 (mixed: every member of the
// entry's group reads it, and the test of its lines decides) when they are
// of several, -1 without lines; its key is its GroupID times 2^32 plus its
// class, -1 for an entry of no group (nobody reads it), and NULL while one
// of its lines has no class known (the journal decides such an entry by its lines
// alone). The title's own trigger computes the key from the lines whenever
// the title is written (a key written from outside is computed again); a
// line added to an entry that has its title widens its key, and a line's
// change of class (the cascade above), account or entry computes it again.
// A line taken away leaves the key as wide as it was.
const char* const kAccountsViewClass = R"(CREATE TRIGGER ACCOUNTS_VIEWCLASS FOR Accounts ACTIVE BEFORE INSERT OR UPDATE POSITION 2 AS
DECLARE VARIABLE P INTEGER;
DECLARE VARIABLE PV INTEGER;
DECLARE VARIABLE FOUND SMALLINT;
BEGIN
  IF (UPDATING) THEN
    IF (OLD.AccountID = NEW.AccountID AND OLD.ParentAccountID IS NOT DISTINCT FROM NEW.ParentAccountID
        AND OLD.IsPrivate IS NOT DISTINCT FROM NEW.IsPrivate AND OLD.GroupID IS NOT DISTINCT FROM NEW.GroupID
        AND OLD.ParentView IS NOT DISTINCT FROM NEW.ParentView AND OLD.ViewClass IS NOT DISTINCT FROM NEW.ViewClass
        AND RDB$GET_CONTEXT('USER_TRANSACTION', 'ZELKAF_VIEWS') IS NULL) THEN
      EXIT;
  P = coalesce(NEW.ParentAccountID, 0);
  FOUND = 0;
  PV = NULL;
  IF (P <> 0 AND P <> NEW.AccountID) THEN
    SELECT 1, ViewClass FROM Accounts WHERE AccountID = :P INTO :FOUND, :PV;
  NEW.ParentView = PV;
  IF (coalesce(NEW.IsPrivate, 0) <> 0) THEN
    NEW.ViewClass = IIF(NEW.GroupID IS NULL, -1, NEW.GroupID + 65536);
  ELSE IF (FOUND = 0) THEN
    NEW.ViewClass = 0;
  ELSE
    NEW.ViewClass = coalesce(PV, -3);
END)";

const char* const kAccountsViewDown = R"(CREATE TRIGGER ACCOUNTS_VIEWDOWN FOR Accounts ACTIVE AFTER INSERT OR UPDATE POSITION 2 AS
BEGIN
  IF (UPDATING) THEN
    IF (OLD.ViewClass IS NOT DISTINCT FROM NEW.ViewClass AND OLD.AccountID = NEW.AccountID) THEN
      EXIT;
  UPDATE Accounts SET ParentView = NEW.ViewClass
    WHERE ParentAccountID = NEW.AccountID AND AccountID <> NEW.AccountID AND ParentView IS DISTINCT FROM NEW.ViewClass;
END)";

// A line added to an entry that has its title widens the title's key in
// place (the line is not in the table yet: the title's trigger takes the
// key as given, once). A line inserted with its class (the posting reads
// it with the account in its own statement) keeps it: the foreign key
// refuses any class that is not its account's as committed and as other
// users have it pending, as it would refuse the one read here. That key is
// also what holds a line to its account (there is no key on the account
// alone: one look-up a line, not two), so a line is never left without a
// class: one whose account is not there takes -3, which the key refuses.
// An entry found without its title is remembered for the unit of work
// (ZELKAF_UNTITLED), so that its further lines do not look again; the
// title's own trigger forgets it as the title is written. Such an entry is
// also noted for the check of lines left without their title, as the
// lines' own trigger notes a change or a delete (see the entries to check:
// the same context). The entry's further lines skip the look-up only while it is
// the last one noted: after a retaining commit, which takes the notes, or
// after a line of another entry, the next line looks again.
// The work at an entry's first line is a routine of the trigger's own, with
// the variables it needs: a further line of the entry sets up none.
const char* const kTransViewClass = R"(CREATE TRIGGER TRANS_VIEWCLASS FOR Trans ACTIVE BEFORE INSERT OR UPDATE POSITION 2 AS
DECLARE PROCEDURE ACCOUNT_CLASS (A INTEGER) RETURNS (C INTEGER) AS
BEGIN
  C = NULL;
  SELECT ViewClass FROM Accounts WHERE AccountID = :A INTO :C;
  C = coalesce(C, -3);
END
DECLARE PROCEDURE ENTRY_LINE (E INTEGER, C INTEGER) AS
DECLARE VARIABLE G INTEGER;
DECLARE VARIABLE K BIGINT;
DECLARE VARIABLE M BIGINT;
DECLARE VARIABLE FOUND SMALLINT;
BEGIN
  FOUND = 0;
  SELECT 1, GroupID, ViewKey FROM TransTitles WHERE EntryID = :E INTO :FOUND, :G, :K;
  IF (FOUND = 0) THEN
  BEGIN
    RDB$SET_CONTEXT('USER_TRANSACTION', 'ZELKAF_UNTITLED', E);
    IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'ZELKAF_LINES_LAST') IS DISTINCT FROM E) THEN
    BEGIN
      IF (POSITION(',' || E || ',' IN COALESCE(RDB$GET_CONTEXT('USER_TRANSACTION', 'ZELKAF_LINES_LIST'), ',')) = 0) THEN
        IF (CHAR_LENGTH(COALESCE(RDB$GET_CONTEXT('USER_TRANSACTION', 'ZELKAF_LINES_LIST'), ',')) < 240) THEN
          RDB$SET_CONTEXT('USER_TRANSACTION', 'ZELKAF_LINES_LIST',
            COALESCE(RDB$GET_CONTEXT('USER_TRANSACTION', 'ZELKAF_LINES_LIST'), ',') || E || ',');
        ELSE
        BEGIN
          RDB$SET_CONTEXT('USER_TRANSACTION', 'ZELKAF_LINES_FROM', MINVALUE(E,
            COALESCE(CAST(RDB$GET_CONTEXT('USER_TRANSACTION', 'ZELKAF_LINES_FROM') AS INTEGER), E)));
          RDB$SET_CONTEXT('USER_TRANSACTION', 'ZELKAF_LINES_TO', MAXVALUE(E,
            COALESCE(CAST(RDB$GET_CONTEXT('USER_TRANSACTION', 'ZELKAF_LINES_TO') AS INTEGER), E)));
        END
      RDB$SET_CONTEXT('USER_TRANSACTION', 'ZELKAF_LINES_LAST', E);
    END
    EXIT;
  END
  IF (G IS NULL OR K IS NULL) THEN
    EXIT;
  M = K - G * 4294967296;
  IF (C IS NOT NULL AND C <> -3 AND (M = 0 OR M = -2 OR C = -1 OR C = M)) THEN
    EXIT;
  IF (C IS NULL OR C = -3) THEN
    K = NULL;
  ELSE
    K = G * 4294967296 + IIF(M = -1 OR C = 0, C, -2);
  RDB$SET_CONTEXT('USER_TRANSACTION', 'ZELKAF_WIDEN', '1');
  UPDATE TransTitles SET ViewKey = :K WHERE EntryID = :E;
  RDB$SET_CONTEXT('USER_TRANSACTION', 'ZELKAF_WIDEN', NULL);
END
BEGIN
  IF (INSERTING) THEN
  BEGIN
    IF (NEW.ViewClass IS NULL) THEN
      EXECUTE PROCEDURE ACCOUNT_CLASS (NEW.AccountID) RETURNING_VALUES NEW.ViewClass;
    IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'ZELKAF_UNTITLED') = NEW.EntryID
        AND RDB$GET_CONTEXT('USER_TRANSACTION', 'ZELKAF_LINES_LAST') = NEW.EntryID) THEN
      EXIT;
    EXECUTE PROCEDURE ENTRY_LINE (NEW.EntryID, NEW.ViewClass);
  END
  ELSE IF (OLD.AccountID IS DISTINCT FROM NEW.AccountID OR (NEW.ViewClass IS NULL AND OLD.ViewClass IS NOT NULL)) THEN
    EXECUTE PROCEDURE ACCOUNT_CLASS (NEW.AccountID) RETURNING_VALUES NEW.ViewClass;
END)";

const char* const kEntryViewKey = R"(CREATE PROCEDURE ENTRY_VIEWKEY (ENTRY INTEGER, GRP INTEGER) RETURNS (VIEWKEY BIGINT) AS
DECLARE VARIABLE N INTEGER;
DECLARE VARIABLE NN INTEGER;
DECLARE VARIABLE PUB INTEGER;
DECLARE VARIABLE LO INTEGER;
DECLARE VARIABLE HI INTEGER;
DECLARE VARIABLE M INTEGER;
BEGIN
  VIEWKEY = -1;
  IF (GRP IS NULL) THEN
    EXIT;
  SELECT count(*), count(IIF(ViewClass = -3, NULL, ViewClass)), max(IIF(ViewClass = 0, 1, 0)),
         min(IIF(ViewClass > 0, ViewClass, NULL)), max(IIF(ViewClass > 0, ViewClass, NULL))
    FROM Trans WHERE EntryID = :ENTRY INTO :N, :NN, :PUB, :LO, :HI;
  IF (N > NN) THEN
  BEGIN
    VIEWKEY = NULL;
    EXIT;
  END
  M = IIF(PUB = 1, 0, IIF(LO IS NULL, -1, IIF(LO = HI, LO, -2)));
  VIEWKEY = GRP * 4294967296 + M;
END)";

const char* const kEntryViewMark = R"(CREATE PROCEDURE ENTRY_VIEWMARK (ENTRY INTEGER) AS
DECLARE VARIABLE G INTEGER;
DECLARE VARIABLE K BIGINT;
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM TransTitles WHERE EntryID = :ENTRY)) THEN
    EXIT;
  SELECT GroupID FROM TransTitles WHERE EntryID = :ENTRY INTO :G;
  EXECUTE PROCEDURE ENTRY_VIEWKEY (:ENTRY, :G) RETURNING_VALUES :K;
  UPDATE TransTitles SET ViewKey = :K WHERE EntryID = :ENTRY AND ViewKey IS DISTINCT FROM :K;
END)";

// Every account's class from the top of the chart down, every line's class
// from its account, then every title's key and year; the number of titles
// whose key or year was not the one they are given. The lines' own trigger
// leaves the titles to the last pass.
const char* const kEntryViewsFill = R"(CREATE PROCEDURE ENTRYVIEWS_FILL RETURNS (CHANGED INTEGER) AS
DECLARE VARIABLE ID INTEGER;
DECLARE VARIABLE S INTEGER;
DECLARE VARIABLE E INTEGER;
DECLARE VARIABLE G INTEGER;
DECLARE VARIABLE K BIGINT;
DECLARE VARIABLE FILLING VARCHAR(255);
BEGIN
  CHANGED = 0;
  FILLING = RDB$GET_CONTEXT('USER_TRANSACTION', 'ZELKAF_VIEWS');
  RDB$SET_CONTEXT('USER_TRANSACTION', 'ZELKAF_VIEWS', '1');
  FOR WITH RECURSIVE sub (AccountID, Steps) AS (
        SELECT a.AccountID, 0 FROM Accounts a WHERE coalesce(a.ParentAccountID, 0) = 0
          OR a.ParentAccountID = a.AccountID
          OR NOT EXISTS (SELECT 1 FROM Accounts p WHERE p.AccountID = a.ParentAccountID)
        UNION ALL
        SELECT c.AccountID, s.Steps + 1 FROM sub s INNER JOIN Accounts c ON c.ParentAccountID = s.AccountID
        WHERE s.Steps < 1000 AND c.AccountID <> s.AccountID AND s.AccountID <> 0)
      SELECT AccountID, min(Steps) FROM sub GROUP BY AccountID ORDER BY 2 INTO :ID, :S
  DO
    UPDATE Accounts SET ParentView = ParentView WHERE AccountID = :ID;
  UPDATE Trans t SET ViewClass = (SELECT a.ViewClass FROM Accounts a WHERE a.AccountID = t.AccountID)
    WHERE t.ViewClass IS DISTINCT FROM (SELECT a.ViewClass FROM Accounts a WHERE a.AccountID = t.AccountID);
  RDB$SET_CONTEXT('USER_TRANSACTION', 'ZELKAF_VIEWS', :FILLING);
  FOR SELECT EntryID, GroupID FROM TransTitles INTO :E, :G DO
  BEGIN
    EXECUTE PROCEDURE ENTRY_VIEWKEY (:E, :G) RETURNING_VALUES :K;
    UPDATE TransTitles SET ViewKey = :K WHERE EntryID = :E
      AND (ViewKey IS DISTINCT FROM :K OR EntryYear IS DISTINCT FROM EXTRACT(YEAR FROM TransTime));
    CHANGED = CHANGED + ROW_COUNT;
  END
  SUSPEND;
END)";

const char* const kTransTitlesEntryKey = R"(CREATE TRIGGER TRANSTITLES_ENTRYKEY FOR TransTitles ACTIVE BEFORE INSERT OR UPDATE POSITION 20 AS
DECLARE VARIABLE K BIGINT;
BEGIN
  NEW.EntryYear = EXTRACT(YEAR FROM NEW.TransTime);
  IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'ZELKAF_UNTITLED') = NEW.EntryID) THEN
    RDB$SET_CONTEXT('USER_TRANSACTION', 'ZELKAF_UNTITLED', NULL);
  IF (INSERTING OR OLD.GroupID IS DISTINCT FROM NEW.GroupID OR OLD.EntryID IS DISTINCT FROM NEW.EntryID
      OR (OLD.ViewKey IS DISTINCT FROM NEW.ViewKey AND RDB$GET_CONTEXT('USER_TRANSACTION', 'ZELKAF_WIDEN') IS NULL)) THEN
  BEGIN
    EXECUTE PROCEDURE ENTRY_VIEWKEY (NEW.EntryID, NEW.GroupID) RETURNING_VALUES :K;
    NEW.ViewKey = K;
  END
END)";

// A line whose class alone changes while a change of the chart runs (the
// context ZELKAF_MOVING, set by the mover around its one statement and
// cleared after it, failed or not) leaves its entry to ENTRYVIEWS_MOVED,
// which the mover runs next in the same unit of work: each entry's key is
// computed once, not once per line.
const char* const kTransEntryKey = R"(CREATE TRIGGER TRANS_ENTRYKEY FOR Trans ACTIVE AFTER UPDATE POSITION 20 AS
BEGIN
  IF (OLD.AccountID IS NOT DISTINCT FROM NEW.AccountID AND OLD.EntryID IS NOT DISTINCT FROM NEW.EntryID
      AND OLD.ViewClass IS NOT DISTINCT FROM NEW.ViewClass) THEN
    EXIT;
  IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'ZELKAF_VIEWS') IS NOT NULL) THEN
    EXIT;
  IF (OLD.AccountID IS NOT DISTINCT FROM NEW.AccountID AND OLD.EntryID IS NOT DISTINCT FROM NEW.EntryID
      AND RDB$GET_CONTEXT('USER_TRANSACTION', 'ZELKAF_MOVING') IS NOT NULL) THEN
    EXIT;
  EXECUTE PROCEDURE ENTRY_VIEWMARK (NEW.EntryID);
END)";

// The keys of the entries a change of the chart left to it (see
// TRANS_ENTRYKEY): those with a line on the account or on an account below
// it that took its class from it (a private account below keeps its own),
// each computed once and written where it changed, as the title's trigger
// takes a key it is given (ZELKAF_WIDEN). Nothing when the account's class
// is still WAS, the class it had before the change: then no class below it
// changed either.
const char* const kEntryViewsMoved = R"(CREATE PROCEDURE ENTRYVIEWS_MOVED (ACCOUNT INTEGER, WAS INTEGER) AS
DECLARE VARIABLE E INTEGER;
DECLARE VARIABLE G INTEGER;
DECLARE VARIABLE K BIGINT;
DECLARE VARIABLE OLDK BIGINT;
DECLARE VARIABLE FOUND SMALLINT;
BEGIN
  IF (EXISTS (SELECT 1 FROM Accounts WHERE AccountID = :ACCOUNT AND ViewClass IS NOT DISTINCT FROM :WAS)) THEN
    EXIT;
  FOR WITH RECURSIVE sub (AccountID, Steps) AS (
        SELECT AccountID, 0 FROM Accounts WHERE AccountID = :ACCOUNT
        UNION ALL
        SELECT c.AccountID, s.Steps + 1 FROM sub s INNER JOIN Accounts c ON c.ParentAccountID = s.AccountID
        WHERE s.Steps < 1000 AND c.AccountID <> s.AccountID AND coalesce(c.IsPrivate, 0) = 0)
      SELECT DISTINCT t.EntryID FROM sub s INNER JOIN Trans t ON t.AccountID = s.AccountID INTO :E
  DO
  BEGIN
    FOUND = 0;
    SELECT 1, GroupID, ViewKey FROM TransTitles WHERE EntryID = :E INTO :FOUND, :G, :OLDK;
    IF (FOUND = 1) THEN
    BEGIN
      EXECUTE PROCEDURE ENTRY_VIEWKEY (:E, :G) RETURNING_VALUES :K;
      IF (K IS DISTINCT FROM OLDK) THEN
      BEGIN
        RDB$SET_CONTEXT('USER_TRANSACTION', 'ZELKAF_WIDEN', '1');
        UPDATE TransTitles SET ViewKey = :K WHERE EntryID = :E;
        RDB$SET_CONTEXT('USER_TRANSACTION', 'ZELKAF_WIDEN', NULL);
        WHEN ANY DO
        BEGIN
          RDB$SET_CONTEXT('USER_TRANSACTION', 'ZELKAF_WIDEN', NULL);
          EXCEPTION;
        END
      END
    END
  END
END)";

// --------------------------------------------------------------- indexes

const char* const kIndexes[] = {
    // Journal lines: an entry's lines, an account's lines in time order (the
    // balance routines and statements), date ranges.
    "CREATE INDEX TRANS_ENTRYID_IDX ON Trans (EntryID)",
    "CREATE INDEX ENTRIESTOCHECK_ENTRY_IDX ON EntriesToCheck (EntryID)",
    "CREATE INDEX TRANS_ACCOUNT_TIME_IDX ON Trans (AccountID, TransTime, TransID)",
    "CREATE INDEX TRANS_TRANSTIME_IDX ON Trans (TransTime)",
    // Journal pages run newest first: every entry, the entries of one amount
    // and the manual ones (a year's: see transTitlesYearIndexStatement);
    // search by voucher and manual number. The titles' key keeps its values
    // in that order itself, in the index named first (TransTitlesEntryIndex,
    // which a new database does not make again): one index the fewer to
    // write at every title. A database whose key an older release made
    // ascending has that index beside it.
    "CREATE DESCENDING INDEX TRANSTITLES_ENTRYID_DESC ON TransTitles (EntryID)",
    "CREATE DESCENDING INDEX TRANSTITLES_VALUE_DESC ON TransTitles (TransValue, EntryID)",
    "CREATE DESCENDING INDEX TRANSTITLES_TYPE_DESC ON TransTitles (TransType, EntryID)",
    "CREATE INDEX TRANSTITLES_TRANSTIME_IDX ON TransTitles (TransTime)",
    "CREATE INDEX TRANSTITLES_NUM_IDX ON TransTitles (Num)",
    "CREATE INDEX TRANSTITLES_MANUALID_IDX ON TransTitles (ManualID)",
    // The same walks within the entries of one view key (see the kept entry
    // views): every entry, an amount's, the manual ones, a year's.
    "CREATE DESCENDING INDEX TRANSTITLES_VIEW_DESC ON TransTitles (ViewKey, EntryID)",
    "CREATE DESCENDING INDEX TRANSTITLES_VIEW_VALUE_DESC ON TransTitles (ViewKey, TransValue, EntryID)",
    "CREATE DESCENDING INDEX TRANSTITLES_VIEW_TYPE_DESC ON TransTitles (ViewKey, TransType, EntryID)",
    "CREATE DESCENDING INDEX TRANSTITLES_VIEW_YEAR_DESC ON TransTitles (ViewKey, EntryYear, EntryID)",
    // Chart of accounts: children of a branch, look-ups by code.
    "CREATE INDEX ACCOUNTS_PARENT_IDX ON Accounts (ParentAccountID)",
    "CREATE INDEX ACCOUNTS_CODE_IDX ON Accounts (Code)",
    // Document links, both ways (a linked document cannot be deleted).
    "CREATE INDEX TRANSDOCUMENTS_ENTRYID_IDX ON TransDocuments (EntryID)",
    "CREATE INDEX TRANSDOCUMENTS_DOCID_IDX ON TransDocuments (DocumentID)",
    "CREATE INDEX CHEQUEDOCUMENTS_CHEQUEID_IDX ON ChequeDocuments (ChequeID)",
    "CREATE INDEX CHEQUEDOCUMENTS_DOCID_IDX ON ChequeDocuments (DocumentID)",
    "CREATE INDEX STOCKBATCHDOCS_BATCHID_IDX ON StockBatchDocuments (BatchID)",
    "CREATE INDEX STOCKBATCHDOCS_DOCID_IDX ON StockBatchDocuments (DocumentID)",
    "CREATE INDEX DOCUMENTS_FOLDERID_IDX ON Documents (FolderID)",
    // The year-end archive deletes old audit rows by time.
    "CREATE INDEX LOG_LOGTIME_IDX ON Log (LogTime)",
    // Cheques list newest first, and those of one state newest first; a
    // client's cheques; the search by number or account number; history
    // of a cheque; archive by date.
    "CREATE DESCENDING INDEX CHEQUES_CHEQUEID_DESC ON Cheques (ChequeID)",
    "CREATE DESCENDING INDEX CHEQUES_STATE_DESC ON Cheques (StateID, ChequeID)",
    "CREATE INDEX CHEQUES_CREDITACCID_IDX ON Cheques (CreditAccID)",
    "CREATE INDEX CHEQUES_DEBITACCID_IDX ON Cheques (DebitAccID)",
    "CREATE INDEX CHEQUES_CHEQUENUM_IDX ON Cheques (ChequeNum)",
    "CREATE INDEX CHEQUES_ACCOUNTNO_IDX ON Cheques (AccountNo)",
    "CREATE INDEX CHEQUES_CHEQUEDATE_IDX ON Cheques (ChequeDate)",
    "CREATE INDEX CHEQUETRANS_CHEQUEID_IDX ON ChequeTrans (ChequeID)",
    "CREATE INDEX CHEQUETRANS_TRANSTIME_IDX ON ChequeTrans (TransTime)",
    "CREATE INDEX CHEQUEBOOKS_BANKID_IDX ON ChequeBooks (BankID)",
    // Vouchers newest first; those of an account; the voucher of a cheque.
    "CREATE DESCENDING INDEX VOUCHERS_VOUCHERID_DESC ON Vouchers (VoucherID)",
    "CREATE INDEX VOUCHERS_ACCOUNTID_IDX ON Vouchers (AccountID)",
    "CREATE INDEX VOUCHERS_CHEQUEID_IDX ON Vouchers (ChequeID)",
    // An item code is unique; the item dialog recognises the database's
    // "duplicate value" text, which a unique index (not a constraint) gives.
    "CREATE UNIQUE INDEX ITEMS_ITEMCODE_UNQ ON Items (ItemCode)",
    "CREATE INDEX SUBUNITS_ITEMID_IDX ON SubUnits (ItemID)",
    "CREATE DESCENDING INDEX STOCKBATCHES_BATCHID_DESC ON StockBatches (BatchID)",
    // A user's newest sale, read for every new bill, found at once whether
    // the user has sold before or not.
    "CREATE DESCENDING INDEX STOCKBATCHES_USER_SALE_DESC ON StockBatches (UserID, ActionID, BatchID)",
    "CREATE INDEX STOCKBATCHES_BILLID_IDX ON StockBatches (BillID)",
    "CREATE INDEX STOCKBATCHES_BATCHTIME_IDX ON StockBatches (BatchTime)",
    "CREATE INDEX STOCKTRANS_BATCHID_IDX ON StockTrans (BatchID)",
    "CREATE INDEX STOCKTRANS_UNITID_IDX ON StockTrans (UnitID)",
    "CREATE INDEX STOCKLEVELS_KEY_IDX ON StockLevels (UnitID, StockID, ExpiaryDate)",
    // Procedures and instalments: lines of a definition, of an execution, of
    // a plan; history newest first; due parts.
    "CREATE INDEX PROCITEMS_PROCID_IDX ON ProcItems (ProcID)",
    "CREATE DESCENDING INDEX PROCHISTORY_PROCHID_DESC ON ProcHistory (ProcHID)",
    "CREATE INDEX PROCITEMSHISTORY_PROCHID_IDX ON ProcItemsHistory (ProcHID)",
    "CREATE INDEX INSTALLMENTS_CLIENTID_IDX ON Installments (ClientID)",
    "CREATE INDEX INSTALLMENTPARTS_INST_IDX ON InstallmentParts (InstallmentID)",
    "CREATE INDEX INSTALLMENTPARTS_DUEDATE_IDX ON InstallmentParts (DueDate)",
};

// ---------------------------------------------------------- foreign keys

const char* const kForeignKeys[] = {
    // Deleting an account that journal lines use is refused by the database:
    // the lines' key to their account's class (TRANS_VIEW_FK, made with the
    // kept entry views below) holds them to it.
    // A line names its account's key of an open account (see the open accounts
    // below).
    "ALTER TABLE Trans ADD CONSTRAINT FK_TRANS_OPEN FOREIGN KEY (OpenAccountID) REFERENCES Accounts (OpenID)",
    "ALTER TABLE USERGROUPS ADD CONSTRAINT FK_USERGROUPS_1 FOREIGN KEY (USERID) REFERENCES USERS (USERID)",
    "ALTER TABLE USERGROUPS ADD CONSTRAINT FK_USERGROUPS_2 FOREIGN KEY (GROUPID) REFERENCES GROUPS (GROUPID)",
    // Deleting a bank that cheques name is refused by the database.
    "ALTER TABLE Cheques ADD CONSTRAINT FK_CHEQUES_1 FOREIGN KEY (BankID) REFERENCES Banks (BankID)",
};

// ----------------------------------------------------------- lookup rows

struct LookupRow {
    int code;
    const char16_t* name;
};

// Entry types: 1 manual, 2 automatic, 3 closing and carry-forward, 10 lines
// that the year-end archive keeps one year longer.
const LookupRow kTransTypes[] = {
    {1, u"يدوي"},
    {2, u"تلقائي"},
    {3, u"إغلاق"},
    {10, u"مستثنى من الترحيل"},
};

// Cheque states 1 to 5 and the delay operation 10 of the cheque history.
const LookupRow kChequeStates[] = {
    {1, u"منتظر"},
    {2, u"مصروف"},
    {3, u"مرتد"},
    {4, u"مسحوب"},
    {5, u"معكوس"},
    {10, u"مؤجل"},
};

const LookupRow kStockActions[] = {
    {1, u"توريد بضاعة"},
    {2, u"صرف/بيع بضاعة"},
    {3, u"إرجاع بضاعة مباعة"},
    {4, u"سحب بضاعة من المخزن"},
    {5, u"تحويل بضاعة إلى مخزن آخر"},
};

// 0 awaiting approval, 1 applied, 2 cancelled, 3 preliminary bill.
const LookupRow kStockStatuses[] = {
    {0, u"بانتظار الاعتماد"},
    {1, u"معتمد"},
    {2, u"ملغي"},
    {3, u"فاتورة مبدئية"},
};

// 0 preliminary bill, 1 approved, 2 awaiting approval.
const LookupRow kProcStates[] = {
    {0, u"فاتورة مبدئية"},
    {1, u"معتمدة"},
    {2, u"مطلوبة"},
};

QString triggerStatement(const AssignedDef& d)
{
    // One statement for the client library's execute call (no SET TERM).
    return QStringLiteral("CREATE TRIGGER %1 FOR %2 ACTIVE BEFORE INSERT POSITION 0 AS\n"
                          "BEGIN\n"
                          "  IF (NEW.%3 IS NULL OR NEW.%3 = 0) THEN\n"
                          "    NEW.%3 = GEN_ID(%4, 1);\n"
                          "END")
        .arg(QLatin1String(d.trigger), QLatin1String(d.table), QLatin1String(d.key),
             QLatin1String(d.generator));
}

template <std::size_t N>
void addLookupRows(QStringList& out, const char* table, const char* codeColumn,
                   const char* nameColumn, const LookupRow (&rows)[N])
{
    for (const LookupRow& row : rows) {
        // Fixed texts of this file only (no quote in any of them).
        out << QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (%4, '%5')")
                   .arg(QLatin1String(table), QLatin1String(codeColumn),
                        QLatin1String(nameColumn))
                   .arg(row.code)
                   .arg(QString::fromUtf16(row.name));
    }
}

struct Built {
    QStringList statements;
    int firstData = 0;
};

Built build()
{
    Built b;
    QStringList& s = b.statements;
    for (const char* t : kTables)
        s << QString::fromLatin1(t);
    for (const char* g : kReadGenerators)
        s << QStringLiteral("CREATE GENERATOR %1").arg(QLatin1String(g));
    for (const AssignedDef& d : kAssigned) {
        if (d.ownGenerator)
            s << QStringLiteral("CREATE GENERATOR %1").arg(QLatin1String(d.generator));
    }
    for (const AssignedDef& d : kAssigned)
        s << triggerStatement(d);
    s << Schema::accountsOpenTrigger().statement;
    s << Schema::accountsOpenWatchTrigger().statement;
    s << Schema::stockLevelsProcedure().statement;
    for (const Schema::Routine& r : Schema::stockLevelsTriggers())
        s << r.statement;
    for (const Schema::Routine& r : Schema::accountChainsRoutines())
        s << r.statement;
    for (const Schema::Routine& r : Schema::entriesToCheckTriggers())
        s << r.statement;
    for (const Schema::Routine& r : Schema::entryViewsRoutines())
        s << r.statement;
    for (const Schema::IndexDef& i : Schema::indexes())
        if (i.name != QLatin1String(Schema::TransTitlesEntryIndex))
            s << i.statement;
    s << Schema::usersLoginIndexStatement();
    s << Schema::accountsLowerCodeIndexStatement();
    s << Schema::transTitlesYearIndexStatement();
    for (const char* f : kForeignKeys)
        s << QString::fromLatin1(f);
    // Every other column that names an account.
    for (const AccountHolders::AccountKey& k : AccountHolders::AccountKeys())
        s << AccountHolders::KeyStatement(k);
    s << Schema::entryViewsKeyStatements();
    s << Schema::stockBatchesStockKeyStatement();

    b.firstData = s.size();
    addLookupRows(s, "TransTypes", "TransType", "TransTypeName", kTransTypes);
    addLookupRows(s, "ChequeStates", "StateID", "StateName", kChequeStates);
    addLookupRows(s, "StockActions", "ActionID", "ActionName", kStockActions);
    addLookupRows(s, "StockStatuses", "StateID", "StateName", kStockStatuses);
    addLookupRows(s, "ProcStates", "StateID", "StateName", kProcStates);
    // A new database's chains, entry views and levels are whole: there is no
    // account, entry or movement yet.
    for (const char* mark : {Schema::ChainsMark, Schema::OpenKeysMark, Schema::EntryViewsMark,
                             Schema::StockLevelsMark})
        s << QStringLiteral("INSERT INTO KeptMarks (Name, Whole) VALUES ('%1', 1)").arg(QLatin1String(mark));
    // Its triggers mark the lines of every entry, from the first.
    s << QStringLiteral("SET GENERATOR LinesMarkedFromGen TO 1");
    return b;
}

const Built& built()
{
    static const Built b = build();
    return b;
}

// The name that follows "CREATE TABLE ", upper-cased as the catalogue keeps it.
QString tableNameOf(const char* statement)
{
    const QString text = QString::fromLatin1(statement);
    const qsizetype start = text.indexOf(QLatin1String("TABLE ")) + 6;
    const qsizetype end = text.indexOf(QLatin1Char(' '), start);
    return text.mid(start, end - start).toUpper();
}

} // namespace

namespace Schema {

QString usersLoginIndexStatement()
{
    return QStringLiteral("CREATE UNIQUE INDEX ") + QLatin1String(UsersLoginIndex)
           + QStringLiteral(" ON Users COMPUTED BY (lower(trim(Login)))");
}

QString accountsLowerCodeIndexStatement()
{
    return QStringLiteral("CREATE INDEX ") + QLatin1String(AccountsLowerCodeIndex)
           + QStringLiteral(" ON Accounts COMPUTED BY (lower(Code))");
}

QString transTitlesYearKey(const QString& Alias)
{
    return QStringLiteral("extract(year from %1TransTime) * 4294967296 + %1EntryID").arg(Alias);
}

QString transTitlesYearIndexStatement()
{
    return QStringLiteral("CREATE DESCENDING INDEX ") + QLatin1String(TransTitlesYearIndex)
           + QStringLiteral(" ON TransTitles COMPUTED BY (") + transTitlesYearKey(QString()) + QLatin1Char(')');
}

qint64 transTitlesYearKeyOf(int Year, int EntryID)
{
    return qint64(Year) * (qint64(1) << 32) + EntryID;
}

qint64 transTitlesYearKeyFrom(int Year)
{
    // Entry numbers run from -2^31: the year's lowest key lies that far
    // below the year's own multiple of 2^32.
    return transTitlesYearKeyOf(Year, std::numeric_limits<int>::min());
}

QString stockBatchesStockKeyStatement()
{
    return QStringLiteral("ALTER TABLE StockBatches ADD CONSTRAINT ") + QLatin1String(StockBatchesStockKey)
           + QStringLiteral(" FOREIGN KEY (StockID) REFERENCES Stocks (StockID)");
}

const QStringList& mainStatements()
{
    return built().statements;
}

int firstDataStatement()
{
    return built().firstData;
}

QStringList tableNames()
{
    QStringList names;
    for (const char* t : kTables)
        names << tableNameOf(t);
    return names;
}

QStringList generatorNames()
{
    QStringList names;
    for (const char* g : kReadGenerators)
        names << QString::fromLatin1(g).toUpper();
    for (const AssignedDef& d : kAssigned) {
        if (d.ownGenerator)
            names << QString::fromLatin1(d.generator).toUpper();
    }
    return names;
}

QList<AssignedKey> assignedKeys()
{
    QList<AssignedKey> keys;
    for (const AssignedDef& d : kAssigned) {
        keys << AssignedKey{QString::fromLatin1(d.table).toUpper(),
                            QString::fromLatin1(d.key).toUpper(),
                            QString::fromLatin1(d.generator).toUpper(),
                            QString::fromLatin1(d.trigger).toUpper()};
    }
    return keys;
}

QString stockLevelsTableStatement()
{
    return QString::fromLatin1(kStockLevelsTable);
}

QStringList stockLevelsRebuildStatements()
{
    return {QStringLiteral("delete from StockLevels"),
            QStringLiteral("insert into StockLevels (UnitID, StockID, ExpiaryDate, ItemsCount) "
                           "select t.UnitID, b.StockID, t.ExpiaryDate, sum(t.ItemsCount * t.Dir) from StockTrans t "
                           "join StockBatches b on b.BatchID = t.BatchID "
                           "where b.StateID = 1 and t.UnitID is not null and b.StockID is not null "
                           "group by t.UnitID, b.StockID, t.ExpiaryDate "
                           "having abs(sum(t.ItemsCount * t.Dir)) >= 1e-9")};
}

Routine accountsOpenTrigger()
{
    return {QStringLiteral("ACCOUNTS_OPEN"), QString::fromLatin1(kAccountsOpenTrigger)};
}

Routine accountsOpenWatchTrigger()
{
    return {QStringLiteral("ACCOUNTS_OPEN_WATCH"), QString::fromLatin1(kAccountsOpenWatch)};
}

Routine stockLevelsProcedure()
{
    return {QStringLiteral("STOCKLEVELS_KEEP"), QString::fromLatin1(kStockLevelsProcedure)};
}

QList<Routine> stockLevelsTriggers()
{
    QList<Routine> triggers;
    for (const auto& t : kStockLevelsTriggers)
        triggers << Routine{QString::fromLatin1(t[0]), QString::fromLatin1(t[1])};
    return triggers;
}

QString entriesToCheckTableStatement()
{
    return QString::fromLatin1(kEntriesToCheckTable);
}

QList<Routine> entriesToCheckTriggers()
{
    QList<Routine> triggers;
    for (const auto& t : kEntriesToCheckTriggers)
        triggers << Routine{QString::fromLatin1(t[0]), QString::fromLatin1(t[1])};
    return triggers;
}

Routine linesNotedAtInsertTrigger()
{
    return {QStringLiteral("TRANS_TITLE_CHECK"), QString::fromLatin1(kLinesNotedAtInsert)};
}

Routine linesClassTrigger()
{
    return {QStringLiteral("TRANS_VIEWCLASS"), QString::fromLatin1(kTransViewClass)};
}

QString accountChainsTableStatement()
{
    return QString::fromLatin1(kAccountChainsTable);
}

QStringList accountChainsCopyKeyStatements()
{
    QStringList statements;
    for (const char* sql : kAccountChainsCopyKey)
        statements << QString::fromLatin1(sql);
    return statements;
}

QString chosenAccountsTableStatement()
{
    return QString::fromLatin1(kChosenAccountsTable);
}

QList<Routine> accountChainsRoutines()
{
    return {{QStringLiteral("ACCOUNTCHAINS_MEND"), QString::fromLatin1(kAccountChainsMend)},
            {QStringLiteral("ACCOUNTCHAINS_REBUILD"), QString::fromLatin1(kAccountChainsRebuild)},
            {QStringLiteral("ACCOUNTS_CHAINS"), QString::fromLatin1(kAccountChainsTrigger)},
            {QStringLiteral("ACCOUNTCHAINS_WATCH"), QString::fromLatin1(kAccountChainsWatch)}};
}

QString keptMarksTableStatement()
{
    return QString::fromLatin1(kKeptMarksTable);
}

QList<Routine> entryViewsRoutines()
{
    return {{QStringLiteral("ACCOUNTS_VIEWCLASS"), QString::fromLatin1(kAccountsViewClass)},
            {QStringLiteral("ACCOUNTS_VIEWDOWN"), QString::fromLatin1(kAccountsViewDown)},
            {QStringLiteral("TRANS_VIEWCLASS"), QString::fromLatin1(kTransViewClass)},
            {QStringLiteral("ENTRY_VIEWKEY"), QString::fromLatin1(kEntryViewKey)},
            {QStringLiteral("ENTRY_VIEWMARK"), QString::fromLatin1(kEntryViewMark)},
            {QStringLiteral("ENTRYVIEWS_FILL"), QString::fromLatin1(kEntryViewsFill)},
            {QStringLiteral("TRANSTITLES_ENTRYKEY"), QString::fromLatin1(kTransTitlesEntryKey)},
            // Before the trigger that leaves the keys to it.
            {QStringLiteral("ENTRYVIEWS_MOVED"), QString::fromLatin1(kEntryViewsMoved)},
            {QStringLiteral("TRANS_ENTRYKEY"), QString::fromLatin1(kTransEntryKey)}};
}

QStringList entryViewsKeyStatements()
{
    return {QStringLiteral("ALTER TABLE Accounts ADD CONSTRAINT ") + QLatin1String(AccountsViewUnique)
                + QStringLiteral(" UNIQUE (AccountID, ViewClass)"),
            QStringLiteral("ALTER TABLE Trans ADD CONSTRAINT ") + QLatin1String(TransViewKey)
                + QStringLiteral(" FOREIGN KEY (AccountID, ViewClass) REFERENCES Accounts (AccountID, ViewClass) "
                                 "ON UPDATE CASCADE")};
}

QStringList earlierEntryViewsRoutines()
{
    // Triggers first: they call the procedures; then each procedure before
    // the one it calls.
    return {QStringLiteral("TRANSTITLES_VIEWS"), QStringLiteral("TRANS_VIEWS"), QStringLiteral("ACCOUNTS_VIEWS"),
            QStringLiteral("ENTRYVIEWS_REBUILD"), QStringLiteral("ENTRYVIEWS_MARK_BELOW"),
            QStringLiteral("ENTRYVIEW_KEY"), QStringLiteral("ACCOUNT_VIEWCLASS")};
}

QList<IndexDef> indexes()
{
    // "CREATE [UNIQUE ][DESCENDING ]INDEX name ON table (column, ...)"
    QList<IndexDef> result;
    for (const char* i : kIndexes) {
        IndexDef d;
        d.statement = QString::fromLatin1(i);
        const qsizetype open = d.statement.indexOf(QLatin1Char('('));
        const qsizetype close = d.statement.lastIndexOf(QLatin1Char(')'));
        const QStringList words = d.statement.left(open).simplified().split(QLatin1Char(' '));
        d.unique = words.contains(QLatin1String("UNIQUE"));
        d.descending = words.contains(QLatin1String("DESCENDING"));
        const qsizetype on = words.indexOf(QLatin1String("ON"));
        d.name = words.value(on - 1).toUpper();
        d.table = words.value(on + 1).toUpper();
        for (const QString& column : d.statement.mid(open + 1, close - open - 1).split(QLatin1Char(',')))
            d.columns << column.trimmed().toUpper();
        result << d;
    }
    return result;
}

} // namespace Schema
