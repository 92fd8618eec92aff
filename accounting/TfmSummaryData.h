#pragma once

// The balances summary (report types 1 "by accounts", 2 "by branches" and 4
// "first level"): one row per account with its debit, credit and net balance
// in an in-memory table, shown in a grid; switches between the net view and
// the debit-and-credit view and for zero balances; copy a cell, print the
// table, export it to a CSV file. A new window for every run, shown without
// blocking; it frees itself when closed.
//
// The balances of all rows are read together: the rows in one statement and
// the lines of every account they cover, grouped by account, in another;
// branch rows are rolled up through the tree in memory.

#include "AccountTotals.h"
#include "Report.h"
#include "WidgetDeclarations.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QWidget>

#include <optional>

class FbQuery;

class TfmSummaryData : public QWidget
{
    Q_OBJECT
public:
    explicit TfmSummaryData(QWidget* parent = nullptr);
    ~TfmSummaryData() override;

    // Controls.
    QLabel* laTitle;
    QPushButton* bbExport;
    QPushButton* bbReport;
    QFrame* paDate;
    QLabel* laFrom;
    QLabel* laTo;
    QCheckBox* cxDisplayDebitCredit;
    QCheckBox* cxDisplayZero;
    QTableWidget* sgData;
    QMenu* PopupMenu1;
    QAction* lmCopy;

    // Fields AccountID, AccountCode, AccountName, Debit, Credit, Total: one row
    // per listed account, an empty row, the total row. The amounts are the
    // doubles nearest to the rows' sums; every figure shown, printed or
    // exported is written from the exact sums (RowSums).
    rpt::TableRowSource MemDataset1;
    FbQuery* SQLQuery1;

    int ReportType = 1;
    bool IncludeDate = false;
    bool IncludeArchive = false;
    QDate FromDate;
    QDate ToDate;
    // The number of account rows put into the table.
    int AccountRowCount = 0;

    // Builds the account query and the table and fills the grid; the runner
    // then sets laTitle and shows the window. Account lists are ids made by
    // the program; anything else throws std::invalid_argument.
    void Execute(const QString& AccountIDs, const QString& BranchIDs, bool IncludeDate, bool IncludeArchive,
                 bool DisplayZero, const QDate& FromDate, const QDate& ToDate, bool DisplayCreditDebit,
                 int ReportType);
    // The balance of one listed account: of its own lines, or, for a branch in
    // the summaries by branches and of the first level, of its whole subtree.
    // The account's sums in smallest units (AccountTotals::Decimals).
    AccountTotals::Sums AccountSums(int AccountID) const;
    void AccountBalance(int AccountID, double& Debit, double& Credit, double& Total) const;
    // The exact sums of a row of the table, in smallest units
    // (AccountTotals::Decimals): Debit and Credit, and Total as their net;
    // nothing for the empty row or a row outside the table.
    std::optional<AccountTotals::Sums> RowSums(int Row) const;
    // A row's field Debit, Credit or Total in smallest units; nothing for
    // any other field, the empty row or a row outside the table.
    std::optional<qint64> RowUnits(int Row, const QString& Field) const;
    // Reads the balances and fills the table (then the grid).
    void FillData(bool DisplayZero);
    void FillGrid(bool DisplayZero);

    // The parent of a listed account and its name (for the first-level print).
    struct Parent
    {
        int ID = 0;
        QString Name;
    };
    Parent ParentOf(int AccountID) const;

    // Event handlers.
    void cxDisplayDebitCreditClick();
    void cxDisplayZeroClick();
    void lmCopyClick();
    void bbExportClick();
    void bbReportClick();
    void FormClose();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void openAccounts();
    // Frees the print when it is this window's.
    void freePrint();

    // The account lists after Execute has split them. The accounts the
    // logged-in user may not see have no row and no amount.
    QList<int> m_accountIDs;
    QList<int> m_branchIDs;
    // The two lists as sets of ChosenAccounts in the shared transaction, for
    // the statements that follow; the condition on alias Table that an
    // account is one of the rows.
    void fillChoice();
    static QString chosenCondition(const QString& Table);
    AccountTotals::Chart m_accounts;
    QHash<int, AccountTotals::Sums> m_totals;
    QHash<int, Parent> m_parents;
    // The sums of MemDataset1's rows, row by row.
    QList<std::optional<AccountTotals::Sums>> m_rowSums;
};

// The summary window of the last run (each run makes a new one).
extern TfmSummaryData* fmSummaryData;
