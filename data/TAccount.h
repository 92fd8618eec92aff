#pragma once

#include "TDataClass.h"

#include <QChar>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <Qt>

class FbQuery;
class QStandardItemModel;
class QStandardItem;

// One Accounts row.
struct TAccountInfo
{
    int AccountID = 0;
    QString AccountName;
    int AccountType = 0;          // 1 postable account, 2 branch
    QString Code;
    int ParentAccountID = 0;      // 0: top level
    qint16 Enabled = 0;
    QString Description;
    QDateTime AccountDate;
    QChar CreditDebitType = QLatin1Char('B');   // 'B', 'D' or 'C'; 'B' for NULL or empty
    qint16 IsPrivate = 0;         // 0 for NULL
    qint16 GroupID = 0;           // 0 for NULL
};

using TAccounts = QList<TAccountInfo>;

// Record class over table Accounts: how an account is shown and typed back
// ("[" + Code + "] " + AccountName), who may see it, how the account tree is
// filled and how free text typed into an account field becomes an account.
//
// Visibility. A row whose IsPrivate is set (non-zero) is private to its
// GroupID. An account is visible to a user when every private row on its
// chain -- the account itself, its branch, that branch's parent and so on up
// to the top level -- belongs to a group the user is in, and the chain can be
// walked to the top: a missing parent, a cycle, or more than 50 steps from the
// nearest branch upwards make the account hidden from everybody. Lists,
// search, look-ups by typed code and posting all apply this one rule.
//
// It keeps no cache: every call reads the database, in the transaction it was
// given (the shared instances therefore see rows not yet committed). Only
// Commit commits. Methods returning bool, an id or a text catch their failures
// (False, -1 or empty, the text in LastError); ReadAccount, AddTreeNodes and
// the tree-filling routines let exceptions pass. A missing account is a normal
// result, never an exception.
class TAccount : public TDataClass
{
public:
    TAccount(FbConnection* conn, FbTransaction* trans);
    ~TAccount() override;

    // Item data roles of the tree nodes made by AddTreeNodes.
    static constexpr int AccountIDRole = Qt::UserRole + 1;   // the node's AccountID
    static constexpr int ImageIndexRole = Qt::UserRole + 2;  // 0 branch, 1 account, 9 top branch, 10 private top branch

    // Step counter of the last privacy walk (0 between walks).
    int Depth = 0;
    // The second query of SearchAccounts; exists only while it runs.
    FbQuery* SearchQuery = nullptr;

    // ---- Reading rows ----

    // Copies the current row of an Accounts result (all columns) into Info.
    static void ReadAccount(TAccountInfo& Info, const FbQuery& DataSet);
    // True with Info filled when the account exists; False with Info untouched
    // when it does not (LastError not touched) or on a failure (LastError set).
    bool GetAccount(int AccountID, TAccountInfo& Info);
    // AccountID of the first account with that code (enabled ones only unless
    // IncludeDisabled; Code lower-cased and compared with Lower(Code) unless
    // CaseSensitive). -1 with LastError "Account code[" + Code + " not found".
    int GetAccountIDByCode(const QString& Code, bool CaseSensitive, bool IncludeDisabled);
    QString GetAccountName(int AccountID);
    QString GetAccountCode(int AccountID);
    QString GetAccountTitle(int AccountID);   // the caption; empty when no such account
    static QString FormatAccountTitle(const TAccountInfo& Info);
    // Characters from the second up to the first "]"; empty without a "]".
    static QString GetCodeFromTitle(const QString& Title);
    bool IsBranch(int AccountID);
    bool IsLeaf(int AccountID);
    int GetParentID(int AccountID);           // 0 when the account does not exist
    bool HasChildren(int AccountID);          // enabled or not
    // Code := the largest Code (as text) under the parent; unchanged when the
    // parent has no children; empty on a failure.
    void GetLastChildCode(int ParentID, QString& Code);
    // Parent, grandparent, ... up to the top-level branch, nearest first. A
    // chain that loops or exceeds the walk's bound stops there.
    void GetAncestors(int AccountID, TAccounts& Accounts);

    // ---- Credit/debit nature ----

    static int CreditDebitTypeToIndex(const QString& Value);   // B 0, D 1, C 2
    static QChar IndexToCreditDebitType(int Index);
    int GetCreditDebitIndex(int AccountID);

    // ---- Lists, tree and search ----

    // Enabled children of ParentID that the user may see, branches first, then
    // by code. A ParentID the user may not see has no visible children.
    bool GetAccountsListByParentID(int UserID, int ParentID, TAccounts& Accounts);
    // Every account the tree shows below ParentID once each branch under it
    // is opened (the enabled children the user may see, their children, and
    // so on), read at once; the children of one branch come in the order of
    // GetAccountsListByParentID. Empty when the user may not see ParentID.
    bool GetSubtreeAccounts(int UserID, int ParentID, TAccounts& Accounts);
    // Top-level rows (enabled or not) that the user may see, by code.
    bool GetRootAccounts(int UserID, TAccounts& Accounts);
    // One item per account in array order, under ParentNode (as its last
    // children) or at the top level of Tree when ParentNode is null. The item
    // text is the caption; AccountIDRole and ImageIndexRole are set.
    // The tree item of one account, not yet placed (see AddTreeNodes).
    static QStandardItem* MakeTreeNode(const TAccountInfo& Info);
    void AddTreeNodes(const TAccounts& Accounts, QStandardItemModel* Tree, QStandardItem* ParentNode);
    void FillRootNodes(int UserID, QStandardItemModel* Tree);
    bool FillChildNodes(int UserID, int ParentID, QStandardItemModel* Tree, QStandardItem* ParentNode);

    // True when the account is private or its chain cannot be walked to the
    // top; GroupID is then the group of the top-most private row on the chain,
    // or -1 for a chain that cannot be walked. A chain may hold private rows of
    // several groups: ask IsVisibleToUser whether a user may see an account.
    bool GetPrivateGroup(int AccountID, int& GroupID);
    // True when the account exists and the user may see it (see the class
    // comment). False when it is hidden, does not exist or on a failure
    // (LastError set only for a failure).
    bool IsVisibleToUser(int AccountID, int UserID);

    // A condition that is true when the user of parameter :UserParam may see
    // the account whose id AccountColumn (a column or expression of the
    // statement) holds, by the same rule as IsVisibleToUser, decided for the
    // row by the engine: the account's chain kept in AccountChains (see the
    // schema), each account of it read as it is now. It fails closed: false
    // for an account without a kept chain (none such, or a chain that cannot
    // be walked), for one whose chain has been moved since it was kept, and
    // for one whose chain is not whole up to the top level (a row missing or
    // left over), whoever the user; such an account shows again once the
    // chains are kept again (the schema repair). The cost is an indexed
    // look-up of the chain and, for each row of it, one of its account and
    // one of its parent's row, whatever the size of the chart; the text and
    // its one parameter are the same whatever it is.
    static QString VisibleSql(const QString& AccountColumn, const QString& UserParam = QStringLiteral("UserID"));
    // A condition true when AccountColumn names no account (NULL), names one
    // the user of :UserParam may see (VisibleSql), or names one that no
    // longer exists while parameter :GoneParam is 1 (SeesGoneAccounts): a
    // record of an older release whose account was deleted may have named a
    // private one, so the administrator alone sees it, to deal with it.
    static QString NoneVisibleOrGoneSql(const QString& AccountColumn, const QString& UserParam = QStringLiteral("UserID"),
                                        const QString& GoneParam = QStringLiteral("SeesGone"));
    // Whether the user sees records whose account no longer exists: the
    // administrator (right "sysadm"), as his role stands now, read with
    // Query. Errors pass.
    static bool SeesGoneAccounts(int UserID, FbQuery* Query);
    // "select a.* from Accounts a where ..." over every account (enabled or
    // not) that the user of parameter :UserID may see (VisibleSql). It ends
    // inside its where clause, so a caller may append " and ..." conditions
    // on alias a and an order by.
    static QString VisibleAccountsSql();
    // What the privacy rule needs of some accounts, read at once, for
    // checking them in the program. Errors pass.
    class Visibility
    {
    public:
        struct Row
        {
            int AccountID = 0;
            QString Code;
            int AccountType = 0;
            bool Enabled = false;
        };
        // Only what the rule needs for the accounts of Codes: those accounts
        // (Rows(), whatever their Enabled) and every account above them, read
        // by one statement prepared once and run for each code, so that the
        // cost follows the codes, never the size of the chart. Codes are
        // matched exactly (case and blanks); a code longer than the column
        // matches nothing.
        static Visibility ReadCodes(FbQuery* Query, int UserID, const QStringList& Codes);
        // Whether the user may see the account, by the rule of
        // IsVisibleToUser.
        bool Visible(int AccountID) const;
        // The accounts of the codes, in the order read.
        const QList<Row>& Rows() const { return m_rows; }

    private:
        struct Node
        {
            int Parent = 0;
            int Type = 0;
            bool Private = false;
            bool Member = false;
        };
        QList<Row> m_rows;
        QHash<int, Node> m_nodes;
        QSet<int> m_groups;

        // The user's groups.
        void readGroups(FbQuery* Query, int UserID);
        // The node of the current row of a query whose first columns are
        // AccountID, ParentAccountID (0 for none), AccountType, IsPrivate
        // and GroupID.
        Node node(const FbQuery& Row) const;
    };

    // Enabled accounts of AccountType (-1 any) visible to the user whose code,
    // name or description contains Text (without regard to case), one caption
    // per item appended to List. MatchIndex := the position in List of the
    // last one whose name begins with Text; untouched when none does. A failure
    // empties List and sets LastError.
    void SearchAccounts(QStringList& List, int UserID, const QString& Text, int& MatchIndex,
                        int AccountType);
    // Resolves what the user typed into an account field. An exact code of an
    // enabled account the user may see gives its caption in Text (and in Items
    // when AllowBranches or it is postable). Otherwise the search runs
    // (postable accounts only unless AllowBranches) and Text becomes the first
    // item found, Items all of them. True unless something raised.
    bool ResolveAccountText(QString& Text, QStringList& Items, bool AllowBranches, int UserID);

    // Commits the object's transaction.
    void Commit();

private:
    struct ChainWalk;
    // Reads the account and its parent chain (UserID for the memberships;
    // -1 when no user matters). Database errors pass.
    void walkChainFor(int AccountID, int UserID, ChainWalk& Walk);
    // The enabled children of ParentID that the user may see, or with
    // WholeSubtree every account below it that the tree would show.
    bool readBelow(int UserID, int ParentID, bool WholeSubtree, TAccounts& Accounts);
    // The search itself; database errors pass.
    void searchRows(QStringList& List, int UserID, const QString& LowerText, int& MatchIndex,
                    int AccountType);
};
