#pragma once

// Schema maintenance and data repair for databases made by older releases.
//
// The maintenance pass (RunSchemaUpgrade, run by TfmMain::SchemaUpgrade after
// every login, every save of the settings and before a backup) walks the
// steps of UpgradeSteps() in order: every table, column, generator,
// constraint, trigger, index and kept content that releases have added, and
// the checks a login makes. It never removes or changes anything that
// exists. Each step runs in the shared transaction on dmData's scratch
// queries and commits it; its done test asks the catalogue (and, for what it
// fills, the content), so a step that failed half-way is completed by the
// next run, and a run on a current database writes nothing.
//
// A failing step shows its failure text followed by the database's message
// through dmData->onShowMessage (a plain message box in the program) and the
// pass goes on; what the failing step had already run is left pending in the
// shared transaction, as every other step leaves its work to be committed
// (a commit that fails is rolled back). A step that fails because other
// users keep a table it needs in use (a pending write, a reservation waited
// for in vain, told by the engine's codes) shows nothing: it waits for a
// later run, the pass tells the administrator once, in table Messages, what
// waits, and removes that notice once the step is done. A step that meets
// another transaction's pending change of the very rows it writes (another
// login doing the same step at once) shows and tells nothing: the next
// login finds it done or does it. A notice that no longer holds is removed,
// or replaced by the one that does (UpgradeStep::SameFact).
//
// A step is done when what it fills is whole, not when its objects exist:
// the kept account chains and the open keys carry a mark in KeptMarks that
// any write but their own routines' clears, and a run that finds it cleared
// compares every chain with the chart (every key with its account) and makes
// them again where any differs, then sets the mark; while the mark stands a
// run reads it alone. Before the lines' key is added, the lines' marks are
// checked against the keys. The kept entry views are whole when their
// routines are ours and no title is unmarked. The kept stock levels are made
// in the unit of work that makes their routines and sets their mark; a run
// that finds a routine missing, off or not ours clears the mark before it
// waits to make them again, and until the mark stands with the routines the
// levels are read from the movements (StockLevelsKept). What the step finds
// or makes is left to the stock reads of the pass's attachment
// (StockLevelsFoundWhole).
//
// The data repairs fill values that older releases left empty in journal
// headers, cheques and vouchers, and compare what the steps keep against
// what it is made from (RepairKeptContents). Only the backup runs them,
// before the pass. Each commits the shared transaction; an exception rolls
// back what the repair had not committed yet and reaches the caller.
//
// Everything here runs on the user-interface thread through dmData's scratch
// queries sqGeneral and sqGeneral2.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class FbConnection;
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

// ---- The steps of the pass ----

// One step of the pass: one row of UpgradeSteps().
struct UpgradeStep
{
    // How a step that has done its work tells the users.
    enum class Tells {
        Nothing,
        // Notice is added with the step's commit, and the messages box opens
        // after the step, also when it failed (its failure has been shown),
        // not while it waits for other users.
        Notice,
        // What the work found (the text it returns), when there is any, is
        // added with the step's commit unless the messages box holds it
        // already, and the box opens then.
        Found,
    };

    // What the step does, as the administrator reads it ("إضافة الحقل X").
    // The notice of a step that waits names it. A step of several units,
    // each committed before the next needs what it made, is several rows of
    // one name in a row: a row runs only once the rows before it under its
    // name are done in this pass, and the step is done when all are.
    QString Name;
    // What the step needs: the tables it works on (and what other steps
    // make) are there. When false the step does not apply to this database
    // yet and is passed over quietly. Empty: always.
    std::function<bool()> Needs;
    // The step is done: what it makes is there and whole. Asked at every
    // pass; its exceptions end the pass. Empty: never (a check made at every
    // pass).
    std::function<bool()> Done;
    // The work, in the shared transaction; it throws on a failure. What it
    // leaves pending is committed after it (with its notice). Returns what
    // it found to tell (Tells::Found), an empty text when nothing.
    std::function<QString()> Work;
    Tells Told = Tells::Nothing;
    QString Notice;
    // Shown before the database's message when the work fails; empty:
    // "خطأ أثناء " + Name + a line break.
    QString FailureText;
    // For Tells::Found: the step's earlier notices of the same fact, in
    // other figures ("5 lines" where there are now 8). When the work finds
    // something else they are replaced by what it found; when it finds
    // nothing they are removed. Empty: what was told stays.
    std::function<bool(const QString&)> SameFact;
    // The names of the steps that the work runs on their own (runAlone):
    // when this step is done, so are they, and a notice that one of them
    // waits no longer holds.
    QStringList Covers;
    // The work is left for the next commit of the shared transaction and
    // its exceptions end the pass (lookup rows the pass inserts).
    bool LeftPending = false;
    // The backup's repair of what the step keeps: compares it against what
    // it is made from in a unit of work of its own, begun after committing
    // the shared one, makes it again when any differ, commits, and returns
    // how many differed. Errors pass. Empty: nothing to repair.
    std::function<int()> Repair;

    QString failureText() const;
};

// The steps of the pass, in the order it runs them.
//
// To add a step: add a row where what it needs has been made (at the end,
// usually) with the builders of UpgradeSteps.cpp or by hand: its Name (an
// Arabic phrase, distinct from the others'), its Needs (the tables it works
// on), a Done test that looks at what it makes, content included (a filled
// table is done when it is whole, not when it exists), its Work (statements
// that each test the catalogue, or one unit of work), what it tells and, for
// what it keeps, a Repair for the backup. Waiting for other users, telling
// once, committing and removing the waiting notice come from the pass.
const QList<UpgradeStep>& UpgradeSteps();

// The pass over Steps (UpgradeSteps(), or a part of it, as tests hold steps
// back). ShowMessages opens the messages box. An exception of a done test or
// of a step that leaves its work pending ends the pass and reaches the
// caller.
void RunUpgradeSteps(const QList<UpgradeStep>& Steps, const std::function<void()>& ShowMessages);
// The maintenance pass: every step of UpgradeSteps().
void RunSchemaUpgrade(const std::function<void()>& ShowMessages);

// The notice of a step that waits for other users (Name: the step's).
QString UpgradeWaitingNotice(const QString& Name);

// When the column is missing: "ALTER TABLE TableName ADD FieldName FieldType",
// commit, True; a failure is shown and gives False. Names must be plain
// identifiers and the type a plain type name (with a size), or nothing runs
// and the refusal is shown. When the column exists nothing happens (the
// result then means nothing). The catalogue test's exception passes.
bool AddFieldIfMissing(const QString& FieldName, const QString& TableName, const QString& FieldType);

// ---- What the steps keep ----

// The kept stock levels (Schema::stockLevelsProcedure), where StockTrans and
// StockBatches exist: True when the table is missing, or its procedure or a
// trigger is missing, switched off or not ours.
bool StockLevelsNeedMending();
// The kept stock levels are whole and kept: their mark stands (set in the
// unit of work that makes them from the movements, see
// Schema::StockLevelsMark), their procedure is there and both triggers are
// there and switched on. Until then a level is read from the movements.
// Read through Query in its transaction (a mark row and the catalogue: the
// readers decide it once per attachment and check, SchemaChecksEnded, where
// the check left them no verdict); errors pass (KeptMarks missing among
// them).
bool StockLevelsKept(FbQuery* Query);
// The same test as a condition of a statement (a boolean expression), so
// that a reader can decide it in the statement that reads a level.
QString StockLevelsKeptSql();
// The last check (SchemaChecksEnded) found the kept stock levels whole on
// this attachment: its step found their mark standing with the procedure
// and both triggers ours and on, or made them whole and committed them. The
// readers on that attachment take it as their decision until the next check
// or until the attachment closes, and read no mark or catalogue of their
// own. False when the last check ran on another attachment or did not
// decide it (the step not reached, held back, waiting or failed; a repair
// or a step run alone): the readers then decide it themselves.
bool StockLevelsFoundWhole(const FbConnection* Connection);
// How many passes, steps run alone and repairs have ended in this process,
// failed ones included. What is decided once from what the database holds
// (StockLevelsKept) is decided again after each: a login's pass, the
// backup's repairs, a settings save.
int SchemaChecksEnded();
// The accounts closed (Enabled 0) whose lines do not balance, one line each,
// "code  name  balance" (debit less credit, plain figures), ordered by
// code; read through Query in its transaction. Nothing is changed. Errors
// pass.
QStringList ClosedAccountsHoldingBalance(FbQuery* Query);
// Every account has its whole chain up to the top level (or none where the
// chart gives it none: a missing parent, a loop, too deep), its own row
// naming its present parent: a few index reads per account. Errors pass.
bool AccountChainsWhole();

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
// ChequeNum := ChequeNo where ChequeNum is NULL and ChequeNo (the older
// column) is a whole number of at most nine digits; other texts are left for
// the user.
void FillMissingChequeNums();
// The Repair of every step that has one, in the steps' order (where the
// step applies to this database). Returns how many kept things differed.
// Errors pass.
int RepairKeptContents();
// The kept stock levels against the movements, in a unit of work begun
// after committing the shared one, in which no other user writes movements
// or levels (it waits a few seconds for those recording one): per sale unit,
// store and expiry date, the kept rows' sum and the sum of ItemsCount × Dir
// over the movements of applied actions. When any differ, the kept levels
// are made again from the movements. Committed; returns the number of
// levels that differed.
int RepairStockLevels();
// The accounts whose kept chain (AccountChains) is not the chain the chart
// gives them now, or has a row that is not a copy of the same row of the
// parent's chain, or whose Accounts.ChainParent is not the parent its own
// row names (NULL without a chain), ascending, accounts that no longer
// exist but keep rows included: read through Query, in its transaction.
// Errors pass.
QList<int> AccountChainsDiffering(FbQuery* Query);
// The kept account chains against the chart, in a unit of work begun after
// committing the shared one; when any differ, every chain is made again,
// otherwise their mark is set; committed. Returns the number of accounts
// that differed.
int RepairAccountChains();
// Every entry's view mark made again from its lines and group, in a unit of
// work begun after committing the shared one; committed. Returns the number
// of titles whose mark or year differed.
int RepairEntryViews();
