#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

#include <optional>

class FbQuery;

// The accounts a user chose for a report, handed to its statements through
// the database instead of in their text: table ChosenAccounts, a global
// temporary table whose rows belong to the transaction that wrote them and
// go at its end. A statement joins a set of it (or tests a row against it),
// so its text and parameters stay the same whatever the number of accounts
// chosen. The sets must be filled in the transaction of the statement that
// reads them, after its last commit. SetNo tells the sets of one statement
// apart. Errors pass to the caller.
namespace ChosenAccounts {

// The sets, one number for each use, so that the sets of routines that call
// each other never meet.
enum Set : int {
    ReportAccounts = 1,      // a report's chosen accounts
    ReportBranches = 2,      // a report's chosen branches
    ExpandedBranches = 3,    // the branches below those of a report (AccountTotals)
    LedgerAccounts = 4,      // the accounts of a ledger (Ledger::FillSelection)
    LedgerBranches = 5,      // the branches of a ledger
    RunningAccounts = 6,     // the accounts of a ledger's running balances
    ListedAccounts = 7,      // the accounts a list is limited to (account lists, balances)
    BalanceAccounts = 8,     // the accounts of a balance (TdmData::GetBalance, the running balances)
    BalanceBranches = 9,     // the branches of a balance
    DayAccounts = 10,        // the accounts of the daily and monthly balances (AccountTotals::SumsByDay)
    DayBranches = 11,        // their branches
    WrittenAccounts = 12,    // the rows the chart editor wrote (TdmData::ApplyEditAccounts)
};

// Set SetNo of the transaction of Query holds exactly the accounts of IDs
// (each once; an id that names no account is kept too).
void Fill(FbQuery* Query, int SetNo, const QList<int>& IDs);

// Adds to set SetNo the accounts that Select (a statement whose one column
// is an account id; its parameters in Params) gives, each once.
void AddSelected(FbQuery* Query, int SetNo, const QString& Select, const QList<QPair<QString, QVariant>>& Params);

// Adds to set SetNo the children of every account of set ParentSet.
void AddChildren(FbQuery* Query, int SetNo, int ParentSet);

// A report's choice: set AccountSet holds exactly the accounts of Accounts
// and the children of the branches of Branches, which set BranchSet holds.
// With a Viewer, the branches that user may not see (TAccount::VisibleSql)
// are left out of BranchSet before their children are chosen: nothing below
// them is visible, and a hidden branch of any size then costs what one
// account costs. The statements still test each row for the viewer.
void FillChoice(FbQuery* Query, int AccountSet, int BranchSet, const QList<int>& Accounts, const QList<int>& Branches,
                std::optional<int> Viewer = std::nullopt);

// Leaves in set SetNo only the accounts that pass Condition (on table
// Accounts under alias a; its parameters in Params): an id that names no
// account goes too.
void KeepOnly(FbQuery* Query, int SetNo, const QString& Condition, const QList<QPair<QString, QVariant>>& Params);

// Adds to set SetNo every account that a walk down from Branch through
// branches reaches: the children of Branch, and the children of every
// branch reached, as deep as the tree's walks go. Everything below Branch
// when no branch hangs under a postable account. With a Viewer, the walk
// goes down only through branches that user may see, starting at Branch.
void AddBelow(FbQuery* Query, int SetNo, int Branch, std::optional<int> Viewer = std::nullopt);

// Leaves in set SetNo only the accounts the user Viewer may see.
void KeepVisible(FbQuery* Query, int SetNo, int Viewer);

// "exists (select 1 from ChosenAccounts ... where SetNo = N and AccountID =
// Column)": whether the account of Column is in set SetNo.
QString Contains(const QString& Column, int SetNo);

} // namespace ChosenAccounts
