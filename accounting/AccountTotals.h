#pragma once

// The journal read in sets for the balance reports (trial balance, balances
// summary, daily balances, movement by months): each read is one grouped
// statement, whatever the number of accounts, days or lines, and the totals
// are rolled up through the account tree in memory. No read here ever runs a
// statement per account, per day or per line.
//
// Every stored amount counts by its smallest units, summed as 64-bit integers
// by the database; a total beyond 64 bits is an error, never a figure. Lines
// whose account row no longer exists count nowhere, as in the balance
// routines of the data module.
//
// Every value is a parameter; account lists are parsed integers. Database
// errors pass to the caller.

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QVariant>

#include <optional>

#include "LedgerReport.h"
#include "Money.h"
#include <QString>

class FbQuery;

namespace AccountTotals {

// Debit and credit totals of a set of lines, exact, in smallest units at
// Decimals(). Adding beyond 64 bits throws Money::Overflow.
struct Sums
{
    qint64 Debit = 0;
    qint64 Credit = 0;

    Sums& operator+=(const Sums& Other)
    {
        Money::Add(Debit, Other.Debit);
        Money::Add(Credit, Other.Credit);
        return *this;
    }
    // Debit minus credit: positive on the debit side.
    qint64 Net() const { return Money::Difference(Debit, Credit); }
};

// The decimals of the units every Sums holds (PostingAmountDecimals).
int Decimals();

// Which lines count.
struct LineFilter
{
    QDateTime From;          // TransTime >= From; invalid: no lower bound
    QDateTime Before;        // TransTime < Before; invalid: no upper bound
    bool AllTypes = true;    // false: TransType 1 and 2 only
    // The lines of the accounts this user may not see (TAccount::VisibleSql)
    // count nowhere, decided for each account by the engine; none: every
    // account counts.
    std::optional<int> ViewerID;
};

// One account of the chart as the roll-ups need it.
struct Node
{
    int Parent = 0;
    int Type = 0;            // 1 postable, 2 branch
    QString Code;
    QString Name;
};

// Accounts with their parents, and the walks below an account.
class Chart
{
public:
    void Add(int ID, const Node& Account);
    bool Contains(int ID) const { return m_nodes.contains(ID); }
    const Node* Find(int ID) const;
    int Size() const { return int(m_nodes.size()); }

    // How far a roll-up goes below an account.
    enum class Walk {
        Everything,      // every account below it, of any type
        ThroughBranches  // its children, and the children of every branch reached
    };

    // The account and the accounts below it, each once (a loop in the parents
    // ends the walk where it closes).
    QList<int> Subtree(int ID, Walk How) const;
    // The sum of Totals over Subtree(ID, How).
    Sums SubtreeSums(int ID, Walk How, const QHash<int, Sums>& Totals) const;

private:
    QHash<int, Node> m_nodes;
    QHash<int, QList<int>> m_children;
};

// Every account of the chart (AccountID, ParentAccountID, AccountType, Code,
// AccountName), one statement.
Chart ReadChart(FbQuery* Query);

// The totals of every account's lines that pass Filter: one statement grouped
// by account over the journal. Accounts without lines are absent, and with
// Filter.ViewerID those the viewer may not see.
QHash<int, Sums> SumsByAccount(FbQuery* Query, const LineFilter& Filter);

// The accounts that pass Where (a condition on table Accounts under alias a,
// with its parameters; a choice of accounts comes as sets of ChosenAccounts,
// never as a list) and, with ExpandBranches, every account below each
// branch among them as far as Chart::Subtree walks ThroughBranches, with the
// totals of each one's lines that pass Filter. Adds what was read to
// Accounts (parents and types) and returns the totals by account (accounts
// without lines are absent). With Filter.ViewerID the accounts that user may
// not see are neither read nor totalled.
//
// When the accounts are more than half of the chart, the journal is read in
// one pass grouped by account, as the trial balance reads it; otherwise the
// lines of the accounts alone are looked up by account. Either way at most
// four statements: the branches below (with the expansion), the share of the
// chart, and the accounts with their totals (one statement or two).
QHash<int, Sums> SumsOfAccounts(FbQuery* Query, const QString& Where, const QList<QPair<QString, QVariant>>& Params,
                                bool ExpandBranches, const LineFilter& Filter, Chart& Accounts);

// The lines of a selection by day, in one statement.
struct Days
{
    Sums Before;                 // lines before the first day
    QMap<QDate, Sums> ByDay;     // the days from First to Last that have lines
    Sums After;                  // lines after the last day, and lines without a time
};

// The lines of the selected accounts (of every type when AllTypes, else of
// types 1 and 2) split at the days First .. Last (inclusive); the lines of
// the accounts the selection's viewer may not see count nowhere. Without
// WithAfter the lines after Last are not read (After stays zero).
Days SumsByDay(FbQuery* Query, const Ledger::AccountSelection& Accounts, bool AllTypes, const QDate& First, const QDate& Last,
               bool WithAfter);

// The logged-in user, whose balance reports leave out the accounts that
// user may not see at any depth, their rows and their amounts alike,
// whatever was chosen (LineFilter::ViewerID, AccountSelection::ViewerID).
int ViewerID();

// The ids a report's account caption is made from: AccountIDs, or BranchIDs
// when AccountIDs is empty.
QString CaptionIDs(const QString& AccountIDs, const QString& BranchIDs);
// The caption ("[" + Code + "] " + name) of the one account IDs holds; empty
// when it holds none or several.
QString SingleAccountCaption(const QString& IDs);

} // namespace AccountTotals
