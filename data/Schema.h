#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The schema of a new main database: every table, key, constraint, generator,
// key-filling trigger, default, index and lookup row, as one ordered list of
// statements.
//
// The statements are meant to be run one by one through the client library's
// execute call (FbConnection::executeImmediate) on a database created with
// DEFAULT CHARACTER SET UTF8. They carry no terminator and no SET TERM: a
// trigger is one statement from CREATE TRIGGER to its final END.
//
// Order: CREATE TABLE, CREATE GENERATOR, CREATE TRIGGER (the kept stock
// levels' procedure before their triggers, then the kept account chains'
// procedures and trigger), CREATE INDEX,
// ALTER TABLE ... FOREIGN KEY, then the lookup INSERTs. Everything before
// firstDataStatement() is DDL; the runner commits after it (DDL takes effect
// at commit) before it runs the inserts, and commits again at the end.
namespace Schema {

const QStringList& mainStatements();

// A login is unique without regard to letter case and surrounding blanks, the
// way the login finds it: an index on an expression, apart from indexes().
constexpr const char* UsersLoginIndex = "USERS_LOGIN_UNQ";
QString usersLoginIndexStatement();

// Account codes are also looked up without regard to letter case (a new or
// renamed account's code, a code typed into an account field): an index on
// the lower-cased code, so that the look-up does not read the whole chart.
constexpr const char* AccountsLowerCodeIndex = "ACCOUNTS_LOWER_CODE_IDX";
QString accountsLowerCodeIndexStatement();
// The journal's entries of one year, newest first: a descending index on an
// entry's year and number in one key (the year times 2^32 plus the number),
// so that a year's entries are one range of the index, in the order of
// their numbers. An index on an expression, apart from indexes(); a
// statement reads it through the same expression, yearKey().
constexpr const char* TransTitlesYearIndex = "TRANSTITLES_YEAR_DESC";
// The journal's entries newest first: the index of the titles' key, made
// descending by the table's own statement (an older release's database:
// an index of its own beside an ascending key).
constexpr const char* TransTitlesEntryIndex = "TRANSTITLES_ENTRYID_DESC";
QString transTitlesYearIndexStatement();
// The key of TransTitles' year index, its columns prefixed with Alias
// ("tt." or empty).
QString transTitlesYearKey(const QString& Alias);
// The key of a year's entry of number EntryID, and the lowest key of a year:
// every key of the year lies from transTitlesYearKeyFrom(Year) up to, not
// including, transTitlesYearKeyFrom(Year + 1).
qint64 transTitlesYearKeyFrom(int Year);
qint64 transTitlesYearKeyOf(int Year, int EntryID);

// Every action names a store that exists: the database refuses to delete or
// renumber a store that actions name, also while an action on it is being
// recorded, and to record an action on a store being deleted (a transfer's
// target is named by its receiving supply, written with it).
constexpr const char* StockBatchesStockKey = "FK_STOCKBATCHES_STOCK";
QString stockBatchesStockKeyStatement();

// Index into mainStatements() of the first statement that is not DDL.
int firstDataStatement();

// Names as the catalogue stores them (upper case): RDB$RELATIONS.RDB$RELATION_NAME
// and RDB$GENERATORS.RDB$GENERATOR_NAME, trimmed.
QStringList tableNames();
QStringList generatorNames();

// A key that the database assigns on insert: the before-insert trigger
// `trigger` of `table` fills `key` from `generator` when the inserted value is
// NULL or 0. Names in upper case.
struct AssignedKey {
    QString table;
    QString key;
    QString generator;
    QString trigger;
};
QList<AssignedKey> assignedKeys();

// A stored procedure or trigger of the schema: its name as the catalogue
// keeps it (upper case) and its CREATE statement.
struct Routine {
    QString name;
    QString statement;
};
// Keeps Accounts.OpenID: the account's id while it is open (Enabled other
// than 0), NULL once closed. Journal lines name it (Trans.OpenAccountID,
// FOREIGN KEY FK_TRANS_OPEN), so that closing an account and posting to it
// exclude each other.
Routine accountsOpenTrigger();
// Clears the open keys' mark (KeptMarks row OpenKeysMark) when a key is
// written other than ACCOUNTS_OPEN gives it.
Routine accountsOpenWatchTrigger();
constexpr const char* OpenKeysMark = "OPENKEYS";

// The kept stock levels: table StockLevels holds the level of applied
// actions per sale unit, store and expiry date, in the unit's own counts
// (ItemsCount × Dir summed), kept by triggers of StockTrans and StockBatches
// in the transaction of every change, through the procedure that adds a
// change to a row of its level in place.
QString stockLevelsTableStatement();
// The kept levels made again from the movements of the applied actions: the
// statements, to be run in one transaction in which no one else writes
// movements or levels.
QStringList stockLevelsRebuildStatements();
Routine stockLevelsProcedure();
QList<Routine> stockLevelsTriggers();
// KeptMarks row of the kept levels: set in the unit of work that makes them
// from the movements, cleared when a login finds their routines missing,
// switched off or not ours, before it waits to make them again.
constexpr const char* StockLevelsMark = "STOCKLEVELS";

// The entries the login's check for lines without their title reads beside
// those drawn since its last checks (see Schema.cpp): the table, and the
// triggers of Trans and TransTitles that mark an entry in the unit of work
// of a change that can leave its lines without their title.
constexpr const char* EntriesToCheckIndex = "ENTRIESTOCHECK_ENTRY_IDX";
QString entriesToCheckTableStatement();
QList<Routine> entriesToCheckTriggers();
// The lines' trigger of the entries to check (TRANS_TITLE_CHECK) in its
// form that notes every line written as well: for a database whose lines'
// class trigger (linesClassTrigger) is not ours, which notes them where it
// is (entriesToCheckTriggers has the form that leaves them to it).
Routine linesNotedAtInsertTrigger();
// The lines' class trigger of the kept entry views (one of
// entryViewsRoutines).
Routine linesClassTrigger();
// The kept account chains (AccountChains, see TAccount::VisibleSql): each
// account's chain up to the top level, kept by a trigger of Accounts in the
// transaction of every insert, delete and move, through the procedure that
// keeps the chains of an account and of everything below it.
QString accountChainsTableStatement();
// The copy key of the chains (see Schema.cpp), which an earlier release's
// table lacks: the column CopiedFrom, the unique key of a row and the foreign
// key of a copy to the row it copies, as ALTER TABLE statements in the order
// they are added (each needs the one before committed).
constexpr const char* AccountChainsCopyColumn = "COPIEDFROM";
constexpr const char* AccountChainsRowKey = "ACCOUNTCHAINS_ROW_UQ";
constexpr const char* AccountChainsCopyKey = "ACCOUNTCHAINS_COPY_FK";
QStringList accountChainsCopyKeyStatements();
// The accounts chosen for a report, within the transaction (ChosenAccounts,
// see ChosenAccounts.h).
QString chosenAccountsTableStatement();
// ACCOUNTCHAINS_MEND (ROOT), ACCOUNTCHAINS_REBUILD, the trigger
// ACCOUNTS_CHAINS and the trigger ACCOUNTCHAINS_WATCH, which clears the
// chains' mark in KeptMarks whenever anything else writes them, in the
// order they are made.
QList<Routine> accountChainsRoutines();
// KeptMarks: per kept thing (row "ACCOUNTCHAINS"), whether it is whole.
QString keptMarksTableStatement();
constexpr const char* ChainsMark = "ACCOUNTCHAINS";

// The kept entry views (Accounts.ViewClass and ParentView, Trans.ViewClass,
// TransTitles.ViewKey and EntryYear, see Schema.cpp): who may see each
// account, line and entry, kept by triggers of Accounts, Trans and
// TransTitles and held to the chart by the engine through the keys of
// entryViewsKeyStatements. The triggers and procedures in the order they are
// made. A key is GroupID * 2^32 + class (entryViewKeyOf); a private class is
// ViewClassOfGroup of its group.
QList<Routine> entryViewsRoutines();
// The unique key of an account's class and the lines' foreign key that
// copies it, as ALTER TABLE statements in the order they are added (each
// needs the one before committed).
constexpr const char* AccountsViewUnique = "ACCOUNTS_VIEW_UQ";
constexpr const char* TransViewKey = "TRANS_VIEW_FK";
QStringList entryViewsKeyStatements();
// The lines' key to their account alone, which databases made before the
// lines' key to their account's class held them have: dropped once that key
// holds every line (one look-up a line instead of two).
constexpr const char* LinesAccountKey = "FK_TRANS_1";
// An earlier release's routines of the entry views, which wrote keys of
// another meaning: in the order they are dropped.
QStringList earlierEntryViewsRoutines();
// KeptMarks row: the classes and keys were all filled by ENTRYVIEWS_FILL
// (cleared when a routine of theirs was found off or not ours).
constexpr const char* EntryViewsMark = "ENTRYVIEWS";
constexpr int ViewClassPublic = 0;
constexpr int ViewClassNobody = -1;
constexpr int ViewClassMixed = -2;
constexpr int ViewClassUnknown = -3;
constexpr qint64 ViewClassOfGroup(qint64 GroupID) { return GroupID + 65536; }
constexpr qint64 entryViewKeyOf(qint64 GroupID, qint64 Class) { return GroupID * 4294967296LL + Class; }

// One index of the schema, as its CREATE INDEX statement names it. Names in
// upper case, columns in index order.
struct IndexDef {
    QString name;
    QString table;
    QStringList columns;
    bool unique = false;
    bool descending = false;
    QString statement;   // the CREATE INDEX statement of mainStatements()
};
QList<IndexDef> indexes();

} // namespace Schema
