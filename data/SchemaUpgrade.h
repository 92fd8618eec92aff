#pragma once

// Schema maintenance and data repair for databases made by older releases.
//
// The maintenance pass (RunSchemaUpgrade, run by TfmMain::SchemaUpgrade after
// every login, every save of the settings and before a backup) tests the
// catalogue for every table, column, generator, constraint, trigger and index
// that releases have added and adds what is missing. It never removes or
// changes anything that exists. Each step runs in the shared transaction on
// dmData's scratch query and commits it; every statement of a step first asks
// the catalogue whether its object is already there, so a step that failed
// half-way (and whose first statements were committed later by someone
// else's commit, or rolled back) is completed by the next run, and a run on a
// current database writes nothing.
//
// A failing step shows its error text followed by the database's message
// through dmData->onShowMessage (a plain message box in the program) and the
// pass goes on; what the failing step had already run is left pending in the
// shared transaction, as every other step leaves its work to be committed.
// A step that fails because other users keep a table it needs in use (a
// pending write, a reservation waited for in vain) shows nothing: it waits
// for a later run, and the pass tells the administrator once, in table
// Messages, what waits.
//
// A step is done when what it fills is whole, not when its objects exist:
// the kept account chains carry a mark that any write but their own
// routines' clears, and a run that finds it cleared compares every chain
// with the chart (AccountChainsDiffering) and makes them again where any
// differs; the entry views are whole when their routines are ours and no
// title is unmarked; the open keys are checked against the
// accounts; the kept stock levels are made in the unit of work that makes
// their routines, so that routines in place mean levels made.
//
// The data repairs fill values that older releases left empty in journal
// headers, cheques and vouchers. Only the backup runs them, before the pass.
// Each commits the shared transaction; an exception rolls back what the
// repair had not committed yet and reaches the caller.
//
// Everything here runs on the user-interface thread through dmData's scratch
// queries sqGeneral and sqGeneral2.

#include <QList>
#include <QString>
#include <functional>

class FbQuery;

// ---- Catalogue tests (exceptions pass to the caller) ----

// A table or view of that name (any letter case) exists.
bool TableExists(const QString& TableName);
// Column FieldName of table TableName exists (names in any letter case).
bool FieldExists(const QString& FieldName, const QString& TableName);
bool GeneratorExists(const QString& GeneratorName);
// A constraint (primary, foreign or unique key, check) of that name.
bool ConstraintExists(const QString& ConstraintName);
bool TriggerExists(const QString& TriggerName);
bool ProcedureExists(const QString& ProcedureName);
bool IndexExists(const QString& IndexName);
// The server-side path of the open main database (MON$DATABASE_NAME).
QString GetDatabaseFileName();

// ---- Upgrade steps ----
//
// Each runs the statements whose objects are missing, commits the shared
// transaction and returns True; on a failure it shows its error text and the
// database's message and returns False.

bool AddCreditDebitTypeField();
bool CreateTransTitlesTable();
bool AddTransTitlesNumField();
bool AddTransTitlesManualIDField();
bool AddStockBatchesEntryIDField();
bool AddChequeTransEntryIDField();
bool AddBanksLocalAccountIDField();
bool CreateUserGroupsTable();
bool AddBanksGroupIDField();
bool AddStockTransItemsTotalField();
bool AddUsersPasswordField();
bool AddConfigLogoField();
bool AddLogUserIDField();
bool CreateEmailsTable();
// Widens Users.Password to the width of the salted password digest when it
// is narrower.
bool WidenUsersPasswordField();
// The kept stock levels (Schema::stockLevelsProcedure), where StockTrans and
// StockBatches exist: True when the table is missing, or its procedure or a
// trigger is missing, switched off or not ours.
bool StockLevelsNeedMending();
// Makes the table when it is missing (committed on its own), then in one
// unit of work that no other user writes movements or levels in (it waits
// a few seconds for those recording one): the procedure and the triggers
// made, switched on or replaced where they are missing, off or not ours, and
// the levels made again from the movements of the applied actions;
// committed. A failure is shown, everything of that unit of work is rolled
// back, and False.
bool CreateStockLevels();
// The key from the actions' store to Stocks (Schema::StockBatchesStockKey),
// where both tables exist and every action names a store that exists (the
// pass first gives gone stores back, RestoreStoresOfActions). When one does
// not, or other users keep the tables in use, nothing is shown and False
// returned: a later run adds the key.
bool AddStockBatchesStockKey();
// Stores that actions name but that were deleted (an older release let it
// happen) get their Stocks row back under their own number, named for what
// happened and with no accounts, with a notice in table Messages, in one
// unit of work, committed. Returns how many came back; a failure is shown
// (or waits quietly while other users keep the tables in use) and gives 0.
int RestoreStoresOfActions();
// The accounts closed (Enabled 0) whose lines do not balance, one line each,
// "code  name  balance" (debit less credit, plain figures), ordered by
// code; read through Query in its transaction. Nothing is changed. Errors
// pass.
QStringList ClosedAccountsHoldingBalance(FbQuery* Query);
// The open accounts' key (Schema::accountsOpenTrigger): Accounts.OpenID with
// its unique constraint and trigger, filled for the accounts there are, and
// Trans.OpenAccountID with its foreign key. Lines posted before stay without
// the mark.
bool AddAccountsOpenKey();
// The kept account chains (Schema::accountChainsRoutines): the table, the
// temporary table of chosen accounts, the procedures and the trigger. When
// any of them was missing the chains are made again from the chart and
// committed.
bool CreateAccountChains();
// Every account has its whole chain up to the top level (or none where the
// chart gives it none: a missing parent, a loop, too deep), its own row
// naming its present parent: a few index reads per account. Errors pass.
bool AccountChainsWhole();
// Every chain made again from the chart in one unit of work, committed; a
// failure is shown, rolled back and gives False.
bool RebuildAccountChains();
// The chains' mark in KeptMarks stands: nothing but the chains' own routines
// has written them since they were last checked or made. One row read.
bool AccountChainsMarkedWhole();
// In a unit of work of its own: every chain compared with the chart
// (AccountChainsDiffering); when any differs they are all made again,
// otherwise the mark is set. Committed. True when they were made again; a
// failure is shown (or waits, as a step does), rolled back and gives False.
bool CheckAccountChains();
// The kept entry views (Schema::entryViewsRoutines): True when their columns
// or routines are missing, off or not ours, or a title is not marked.
bool EntryViewsNeedMaking();
// The columns, the routines made ours and switched on (the marks of a
// routine that was off or not ours taken away with it), then every title not
// marked yet marked, in one unit of work, committed.
bool CreateEntryViews();
// Every title's mark made again, in a unit of work of its own, committed;
// the number of titles whose mark or year differed.
int RepairEntryViews();
// The unique index on the trimmed, lower-case login. When two logins collide
// it is not made: the step shows the colliding logins and returns False.
bool AddUsersLoginIndex();
// The index on the lower-cased account code (Schema::AccountsLowerCodeIndex).
bool AddAccountsLowerCodeIndex();
// The index of the journal's years (Schema::TransTitlesYearIndex).
bool AddTransTitlesYearIndex();

// When the column is missing: "ALTER TABLE TableName ADD FieldName FieldType",
// commit, True; a failure is shown and gives False. Names must be plain
// identifiers and the type a plain type name (with a size), or nothing runs
// and the refusal is shown. When the column exists nothing happens (the
// result then means nothing). The catalogue test's exception passes.
bool AddFieldIfMissing(const QString& FieldName, const QString& TableName, const QString& FieldType);

// Inserts TransTypes row 3 ("إغلاق") when it is missing, without committing.
// Exceptions pass (a database without TransTypes ends the pass).
void AddClosingTransType();
// Inserts ChequeStates row 10 ("مؤجل", the delay of a cheque's history) when
// it is missing, without committing. Exceptions pass.
void AddDelayChequeState();

// Creates every index of the current schema that the database lacks: an
// index is there when one of that name exists, or one on the same table with
// the same columns in the same order and direction (unique where ours is).
// Indexes whose table or columns are missing are left for a later run. Each
// index commits on its own; a failure is shown and the others go on. False
// when one failed.
bool AddMissingIndexes();

// The maintenance pass. ShowMessages opens the messages box; it is called
// after each step that had something to add to the ledger, cheques, stock,
// banks or users tables (whether the step succeeded or not). A step that
// succeeds there also writes a notice into table Messages (TdmData::AddMessage,
// left for the next commit). An exception of a catalogue test or of
// AddClosingTransType ends the pass and reaches the caller.
void RunSchemaUpgrade(const std::function<void()>& ShowMessages);

// ---- Data repairs ----

// A header for every entry that has lines but no TransTitles row and whose
// lines balance (lines out of balance are left for the administrator:
// LinesWithoutTitle.h), made from
// its first line (title := Details, its TransType and TransTime, the next
// voucher number, no group, no value, UserID := the user running the repair).
// Each header is committed on its own, so that one refused header (dated
// before the open date; the posting protocol rolls its own step back) loses
// none of the others. Returns the number of entries found, refused ones
// included.
int FillMissingTransTitles();
// TransValue := the entry's credit total where it is NULL or negative.
// Returns the number of headers found.
int FillMissingTransValues();
// TransTime and InsertionTime from the entry's first line where TransTime is
// NULL. Returns the number of headers updated (those without lines are
// skipped).
int FillMissingTitleTimes();
// UserID of the login that wrote the entry's first line where UserID is NULL;
// -1 when that login no longer exists. Returns the number of headers found.
int FillMissingTitleUserIDs();
// TransType of the entry's first line where TransType is NULL (headers
// without lines keep NULL). Returns the number of headers found.
int FillMissingTransTypes();
// For every user with a group that allows posting: that first group on the
// user's headers, cheques and vouchers that have none. Commits per user.
void FillMissingGroupIDs();
// The kept stock levels against the movements, in a unit of work begun
// after committing the shared one, in which no other user writes movements
// or levels (it waits a few seconds for those recording one): per sale unit,
// store and expiry date, the kept rows' sum and the sum of ItemsCount × Dir
// over the movements of applied actions. When any differ, the kept levels
// are made again from the movements. Committed; returns the number of
// levels that differed.
int RepairStockLevels();
// ChequeNum := ChequeNo where ChequeNum is NULL and ChequeNo (the older
// column) is a whole number of at most nine digits; other texts are left for
// the user.
void FillMissingChequeNums();
// The accounts whose kept chain (AccountChains) is not the chain the chart
// gives them now, or has a row that is not a copy of the same row of the
// parent's chain, ascending, accounts that no longer exist but keep rows
// included: read through Query, in its transaction. Errors pass.
QList<int> AccountChainsDiffering(FbQuery* Query);
// The kept account chains against the chart, in a unit of work begun after
// committing the shared one; when any differ, every chain is made again
// and committed. Returns the number of accounts that differed.
int RepairAccountChains();
