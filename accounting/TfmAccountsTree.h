#pragma once

#include "WidgetDeclarations.h"

#include <QDialog>
#include <QIcon>
#include <QString>

class QListWidgetItem;
class QModelIndex;
class QTreeView;
class AccountsTreeModel;

// The chart of accounts and the shared account picker.
// One instance lives in fmAccountsTree from start-up until the program ends.
//
// As a picker: ShowTree, then exec() (or open()); after an Accepted result
// read SelectedAccountID, SelectedCode and SelectedText. As the chart window
// of the accounting module: ShowTree("", -1, false, true, -1, false), then
// show(). Branches are read from the database the first time they are
// selected or expanded.
class TfmAccountsTree : public QDialog
{
    Q_OBJECT
public:
    explicit TfmAccountsTree(QWidget* parent = nullptr);
    ~TfmAccountsTree() override;

    // Prepares the window; does not show it. SelectMode: -1 any node, 1 a
    // postable account only, 2 a branch only. RootAccountID -1: the whole
    // chart; otherwise the visible children of that account form the top level.
    void ShowTree(const QString& Caption, int RootAccountID, bool ShowSelect, bool AllowEdit,
                  int SelectMode, bool ShowEntryPanel);

    // Commits, then prepares the window again with the same title, root,
    // select mode and choose button (the entry panel closes).
    void Reload();
    // Selects the node of that caption, loading its ancestors on the way.
    void LocateCaption(const QString& Caption);
    void LocateAccount(int AccountID);
    // Loads the visible children of a branch node that has none loaded yet.
    // False when loading failed (the error is shown and the window closes).
    bool ExpandNode(QStandardItem* Node, int AccountID);

    // State.
    int RootAccountID = -1;
    int SelectMode = -1;
    int DebitPick = -1;
    int CreditPick = -1;
    QStandardItem* MovedNode = nullptr;

    // Results.
    int SelectedAccountID = 0;
    QString SelectedCode;
    QString SelectedText;

    // Controls.
    QFrame* Panel1;
    QLabel* laTitle;
    QLabel* Label1;
    QLineEdit* edSearch;
    QPushButton* bbSearch;
    QListWidget* lbSearch;
    QTreeView* TreeView1;
    AccountsTreeModel* TreeModel;
    QPushButton* bbSelect;
    QPushButton* BitBtn3;
    QPushButton* bbRefresh;
    QPushButton* bbReport;
    QFrame* Panel2;
    QLabel* Label2;
    QGroupBox* gbEntry;
    QRadioButton* rbDebit;
    QRadioButton* rbCredit;
    QLabel* laDebit;
    QLabel* laCredit;
    QLabel* laInsertEntry;
    QMenu* PopupMenu1;
    QAction* lmAccountInfo;
    QAction* lmGenReport;
    QAction* lmNewMainAccount;
    QAction* lmNewBranch;
    QAction* lmAddAccount;
    QAction* lmDelete;
    QAction* lmModifyAccount;
    QAction* lmChangeBranch;

    // The node of an index of TreeView1 (null for an invalid index).
    QStandardItem* NodeAt(const QModelIndex& Index) const;
    QStandardItem* SelectedNode() const;
    static int NodeAccountID(const QStandardItem* Node);

    // Reads every branch below Node that is not read yet, all at once, and
    // opens the whole subtree in the view (the "*" key on the tree). False,
    // with the error shown and the window closed, when the read fails.
    bool ExpandSubtree(QStandardItem* Node);

    // Event handlers.
    void bbSelectClick();
    void BitBtn3Click();
    void bbSearchClick();
    void lmDeleteClick();
    void lmChangeBranchClick();
    // The report-parameters dialog on the selected node, then the report.
    void lmGenReportClick();
    // A drop of MovedNode on the node under Pos (viewport coordinates).
    void TreeView1DragDrop(const QPoint& Pos);
    // The information sheet of the selected node, modally.
    void lmAccountInfoClick();
    // The account dialog: a new top-level branch, a branch or an account
    // under the selected branch, or the selected node changed.
    void lmNewMainAccountClick();
    void lmNewBranchClick();
    void lmAddAccountClick();
    void lmModifyAccountClick();
    // The printed chart.
    void bbReportClick();
    void ToggleEntryPanel();
    // Opens the double-entry dialog with the two picked accounts.
    void laInsertEntryClick();

    // Mime type of a dragged node.
    static const char* const NodeMimeType;
    // The picture of ImageList1 with that number: 0 a branch, 1 an account,
    // 9 a top-level branch, 10 a private top-level branch.
    static QIcon NodeIcon(int Image);

public slots:
    int exec() override;
    void open() override;
    void done(int r) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow();
    void TreeView1Change(QStandardItem* Node);
    void lbSearchClick(QListWidgetItem* Item);
    void fillTree();
    void setPanelVisible(bool Visible);
    void updatePicks();
    QStandardItem* findNode(const QString& Caption) const;
    bool isDescendantOf(int AccountID, int AncestorID);
    // Opens the account dialog (a window of its own when the shared one is
    // already open) and returns its result with the added account's id.
    bool runAccountDialog(int ParentID, int AccountType, bool IsNew, int AccountID, int& NewAccountID);
    void addUnderSelectedBranch(int AccountType);

    bool m_editing = false;
    bool m_showSelect = false;
    bool m_modalRun = false;
};

extern TfmAccountsTree* fmAccountsTree;
