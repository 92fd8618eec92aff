#include "TAccount.h"

#include "FbQuery.h"
#include "FbTransaction.h"
#include "TSecurityClass.h"

#include <QHash>
#include <QSet>
#include <QStandardItem>
#include <QStandardItemModel>

#include <algorithm>
#include <exception>

namespace {

QString errorText(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

// The accounts in the rows of an open query, which is closed afterwards.
TAccounts readAccountRows(FbQuery& Query)
{
    TAccounts list;
    list.reserve(Query.recordCount());
    for (Query.first(); !Query.eof(); Query.next()) {
        TAccountInfo info;
        TAccount::ReadAccount(info, Query);
        list.append(info);
    }
    Query.close();
    return list;
}

// How far a parent chain is followed: steps from a branch to its parent,
// counted from the account's nearest branch (the step from a postable account
// to its branch is free). A longer chain is taken to be broken.
constexpr int MaxBranchSteps = 50;

// Accounts.Code holds at most this many characters.
constexpr int CodeLength = 50;

// The row filter of the lists: the row itself is public, or private to one of
// the user's groups. (The lists only show children of a branch the user may
// see, so together with that test the whole chain is checked.)
const QString RowFilter = QStringLiteral(
    "(coalesce(a.IsPrivate, 0) = 0 or a.GroupID in "
    "(select ug.GroupID from UserGroups ug where ug.UserID = :UserID))");

// The account and its parent chain, nearest first, with the step number and
// whether the user (:UserID) is in the row's group. The walk stops at the top
// level, at a missing parent, or after one step more than any walkable chain
// can have, so a cycle ends too.
const QString ChainSql = QStringLiteral(
    "with recursive chain (AccountID, ParentID, Steps) as ("
    " select AccountID, coalesce(ParentAccountID, 0), 0 from Accounts where AccountID = :AccountID"
    " union all"
    " select p.AccountID, coalesce(p.ParentAccountID, 0), c.Steps + 1"
    " from chain c inner join Accounts p on p.AccountID = c.ParentID"
    " where c.ParentID <> 0 and c.Steps <= %1)"
    " select a.*, c.Steps as CHAIN_STEPS,"
    " (select count(*) from UserGroups ug where ug.UserID = :UserID and ug.GroupID = a.GroupID)"
    " as CHAIN_MEMBER"
    " from chain c inner join Accounts a on a.AccountID = c.AccountID order by c.Steps")
    .arg(MaxBranchSteps);

// Every enabled account below :ParentID that the lists of the tree would show
// when each branch is opened in turn: the children of a branch that are
// public or of one of the user's groups, the children of those that are
// branches, and so on, as long as the branch's chain stays walkable
// (:Steps is the children's distance from the top level). Sorted as the
// children of one branch are, so that each branch's children come in their
// order.
const QString SubtreeSql = QStringLiteral(
    "with recursive sub (AccountID, AccountType, Steps) as ("
    " select a.AccountID, a.AccountType, cast(:Steps as integer) from Accounts a"
    " where a.ParentAccountID = :ParentID and a.Enabled = 1 and %1"
    " union all"
    " select a.AccountID, a.AccountType, s.Steps + 1 from sub s inner join Accounts a on a.ParentAccountID = s.AccountID"
    " where s.AccountType = 2 and s.Steps <= %2 and a.Enabled = 1 and %1)"
    " select a.* from sub s inner join Accounts a on a.AccountID = s.AccountID"
    " order by a.AccountType desc, a.Code")
    .arg(RowFilter)
    .arg(MaxBranchSteps);

bool isPrivateValue(const FbField& f)
{
    return !f.isNull() && f.asInteger() != 0;
}

} // namespace

// What the walk up an account's parent chain found.
struct TAccount::ChainWalk
{
    struct Row
    {
        TAccountInfo Info;
        bool Private = false;    // IsPrivate set
        bool Member = false;     // the user is in the row's group
    };
    QList<Row> Rows;             // the account first, then its parents
    int Top = -1;                // index of the top-level row; -1 when not reached

    // The next row up the chain.
    void append(const Row& Next)
    {
        if (Top < 0 && Next.Info.ParentAccountID == 0)
            Top = int(Rows.size());
        Rows.append(Next);
    }

    bool exists() const { return !Rows.isEmpty(); }
    bool walkable() const
    {
        if (Top < 0)
            return false;
        const bool startIsBranch = Rows.first().Info.AccountType == 2;
        return Top <= MaxBranchSteps + (startIsBranch ? 0 : 1);
    }
    bool visible() const
    {
        if (!exists() || !walkable())
            return false;
        for (int i = 0; i <= Top; ++i) {
            if (Rows[i].Private && !Rows[i].Member)
                return false;
        }
        return true;
    }
};

TAccount::TAccount(FbConnection* conn, FbTransaction* trans)
    : TDataClass(conn, trans)
{
}

TAccount::~TAccount()
{
    delete SearchQuery;
}

// ------------------------------------------------------------ reading rows

void TAccount::ReadAccount(TAccountInfo& Info, const FbQuery& DataSet)
{
    Info.AccountID = DataSet.field(QStringLiteral("AccountID")).asInteger();
    Info.AccountName = DataSet.field(QStringLiteral("AccountName")).asString();
    Info.AccountType = DataSet.field(QStringLiteral("AccountType")).asInteger();
    Info.Code = DataSet.field(QStringLiteral("Code")).asString();
    Info.ParentAccountID = DataSet.field(QStringLiteral("ParentAccountID")).asInteger();
    Info.Enabled = qint16(DataSet.field(QStringLiteral("Enabled")).asInteger());
    Info.Description = DataSet.field(QStringLiteral("Description")).asString();
    const FbField date = DataSet.field(QStringLiteral("AccountDate"));
    Info.AccountDate = date.isNull() ? QDateTime() : date.asDateTime();
    const QString nature = DataSet.field(QStringLiteral("CreditDebitType")).asString();
    Info.CreditDebitType = nature.isEmpty() ? QLatin1Char('B') : nature.at(0);
    Info.IsPrivate = qint16(DataSet.field(QStringLiteral("IsPrivate")).asInteger());
    Info.GroupID = qint16(DataSet.field(QStringLiteral("GroupID")).asInteger());
}

bool TAccount::GetAccount(int AccountID, TAccountInfo& Info)
{
    try {
        Query->close();
        Query->setSql(QStringLiteral("select * from Accounts where AccountID = :AccountID"));
        Query->setParam(QStringLiteral("AccountID"), AccountID);
        Query->open();
        const bool found = !Query->isEmpty();
        if (found)
            ReadAccount(Info, *Query);
        Query->close();
        return found;
    } catch (const std::exception& e) {
        LastError = errorText(e);
        return false;
    }
}

int TAccount::GetAccountIDByCode(const QString& Code, bool CaseSensitive, bool IncludeDisabled)
{
    const QString code = CaseSensitive ? Code : Code.toLower();
    try {
        QString sql = QStringLiteral("select AccountID from Accounts where ");
        if (!IncludeDisabled)
            sql += QStringLiteral("Enabled = 1 and ");
        sql += CaseSensitive ? QStringLiteral("Code = :Code") : QStringLiteral("Lower(Code) = :Code");
        Query->close();
        Query->setSql(sql);
        Query->setParam(QStringLiteral("Code"), code);
        Query->open();
        if (Query->isEmpty()) {
            Query->close();
            LastError = QStringLiteral("Account code[") + code + QStringLiteral(" not found");
            return -1;
        }
        Query->first();
        const int id = Query->field(0).asInteger();
        Query->close();
        return id;
    } catch (const std::exception& e) {
        LastError = errorText(e);
        return -1;
    }
}

QString TAccount::GetAccountName(int AccountID)
{
    TAccountInfo info;
    return GetAccount(AccountID, info) ? info.AccountName : QString();
}

QString TAccount::GetAccountCode(int AccountID)
{
    TAccountInfo info;
    return GetAccount(AccountID, info) ? info.Code : QString();
}

QString TAccount::GetAccountTitle(int AccountID)
{
    TAccountInfo info;
    return GetAccount(AccountID, info) ? FormatAccountTitle(info) : QString();
}

QString TAccount::FormatAccountTitle(const TAccountInfo& Info)
{
    return QLatin1Char('[') + Info.Code + QStringLiteral("] ") + Info.AccountName;
}

QString TAccount::GetCodeFromTitle(const QString& Title)
{
    // From the second character up to the first "]": nothing when that is
    // the first character.
    const int close = Title.indexOf(QLatin1Char(']'));
    if (close < 1)
        return QString();
    return Title.mid(1, close - 1);
}

bool TAccount::IsBranch(int AccountID)
{
    TAccountInfo info;
    return GetAccount(AccountID, info) && info.AccountType == 2;
}

bool TAccount::IsLeaf(int AccountID)
{
    TAccountInfo info;
    return GetAccount(AccountID, info) && info.AccountType == 1;
}

int TAccount::GetParentID(int AccountID)
{
    TAccountInfo info;
    return GetAccount(AccountID, info) ? info.ParentAccountID : 0;
}

bool TAccount::HasChildren(int AccountID)
{
    try {
        Query->close();
        Query->setSql(QStringLiteral(
            "select first 1 AccountID from Accounts where ParentAccountID = :AccountID"));
        Query->setParam(QStringLiteral("AccountID"), AccountID);
        Query->open();
        const bool any = !Query->isEmpty();
        Query->close();
        return any;
    } catch (const std::exception& e) {
        LastError = errorText(e);
        return false;
    }
}

void TAccount::GetLastChildCode(int ParentID, QString& Code)
{
    try {
        Query->close();
        Query->setSql(QStringLiteral(
            "select first 1 * from Accounts where ParentAccountID = :ParentID order by Code desc"));
        Query->setParam(QStringLiteral("ParentID"), ParentID);
        Query->open();
        if (!Query->isEmpty())
            Code = Query->field(QStringLiteral("Code")).asString();
        Query->close();
    } catch (const std::exception& e) {
        LastError = errorText(e);
        Code.clear();
    }
}

void TAccount::walkChainFor(int AccountID, int UserID, ChainWalk& Walk)
{
    Walk = ChainWalk();
    Query->close();
    Query->setSql(ChainSql);
    Query->setParam(QStringLiteral("AccountID"), AccountID);
    Query->setParam(QStringLiteral("UserID"), UserID);
    Query->open();
    for (Query->first(); !Query->eof(); Query->next()) {
        ChainWalk::Row row;
        ReadAccount(row.Info, *Query);
        row.Private = isPrivateValue(Query->field(QStringLiteral("IsPrivate")));
        row.Member = Query->field(QStringLiteral("CHAIN_MEMBER")).asInteger() > 0;
        Walk.append(row);
    }
    Query->close();
}

void TAccount::GetAncestors(int AccountID, TAccounts& Accounts)
{
    Accounts.clear();
    try {
        ChainWalk walk;
        walkChainFor(AccountID, -1, walk);
        QSet<int> seen;
        for (int i = 0; i < walk.Rows.size(); ++i) {
            const TAccountInfo& info = walk.Rows[i].Info;
            if (seen.contains(info.AccountID))
                break;   // a cycle: every account once
            seen.insert(info.AccountID);
            if (i > 0)
                Accounts.append(info);
            if (i == walk.Top)
                break;
        }
    } catch (const std::exception& e) {
        LastError = errorText(e);
        Accounts.clear();
    }
}

// ---------------------------------------------------- credit/debit nature

int TAccount::CreditDebitTypeToIndex(const QString& Value)
{
    if (Value.isEmpty())
        return 0;
    switch (Value.at(0).toUpper().unicode()) {
    case 'D':
        return 1;
    case 'C':
        return 2;
    default:
        return 0;
    }
}

QChar TAccount::IndexToCreditDebitType(int Index)
{
    switch (Index) {
    case 1:
        return QLatin1Char('D');
    case 2:
        return QLatin1Char('C');
    default:
        return QLatin1Char('B');
    }
}

int TAccount::GetCreditDebitIndex(int AccountID)
{
    TAccountInfo info;
    return GetAccount(AccountID, info) ? CreditDebitTypeToIndex(QString(info.CreditDebitType)) : 0;
}

// ------------------------------------------------------ lists, tree, search

bool TAccount::GetAccountsListByParentID(int UserID, int ParentID, TAccounts& Accounts)
{
    return readBelow(UserID, ParentID, false, Accounts);
}

bool TAccount::GetSubtreeAccounts(int UserID, int ParentID, TAccounts& Accounts)
{
    return readBelow(UserID, ParentID, true, Accounts);
}

bool TAccount::readBelow(int UserID, int ParentID, bool WholeSubtree, TAccounts& Accounts)
{
    try {
        TAccounts list;
        ChainWalk walk;
        if (ParentID != 0)
            walkChainFor(ParentID, UserID, walk);
        if (ParentID == 0 ? !WholeSubtree : walk.visible()) {
            Query->close();
            if (WholeSubtree) {
                Query->setSql(SubtreeSql);
                Query->setParam(QStringLiteral("Steps"), walk.Top + 1);
            } else {
                Query->setSql(QStringLiteral(
                    "select a.* from Accounts a where a.ParentAccountID = :ParentID and a.Enabled = 1 and ")
                    + RowFilter + QStringLiteral(" order by a.AccountType desc, a.Code"));
            }
            Query->setParam(QStringLiteral("ParentID"), ParentID);
            Query->setParam(QStringLiteral("UserID"), UserID);
            Query->open();
            list = readAccountRows(*Query);
        }
        Accounts = list;
        return true;
    } catch (const std::exception& e) {
        LastError = (WholeSubtree ? QStringLiteral("GetSubtreeAccounts: ")
                                  : QStringLiteral("GetAccountsListByParentID: "))
            + errorText(e);
        return false;
    }
}

bool TAccount::GetRootAccounts(int UserID, TAccounts& Accounts)
{
    try {
        Query->close();
        Query->setSql(QStringLiteral(
            "select a.* from Accounts a where (a.ParentAccountID = 0 or a.ParentAccountID is null) and ")
            // Sorted after the parent index has found the few top rows: a plain
            // "order by a.Code" lets the engine walk the whole Code index.
            + RowFilter + QStringLiteral(" order by a.Code || ''"));
        Query->setParam(QStringLiteral("UserID"), UserID);
        Query->open();
        Accounts = readAccountRows(*Query);
        return true;
    } catch (const std::exception& e) {
        LastError = errorText(e);
        return false;
    }
}

QStandardItem* TAccount::MakeTreeNode(const TAccountInfo& Info)
{
    int image;
    if (Info.AccountType != 2)
        image = 1;
    else if (Info.ParentAccountID != 0)
        image = 0;
    else
        image = Info.IsPrivate == 1 ? 10 : 9;
    auto* item = new QStandardItem(FormatAccountTitle(Info));
    item->setEditable(false);
    item->setData(Info.AccountID, AccountIDRole);
    item->setData(image, ImageIndexRole);
    return item;
}

void TAccount::AddTreeNodes(const TAccounts& Accounts, QStandardItemModel* Tree,
                            QStandardItem* ParentNode)
{
    for (const TAccountInfo& info : Accounts) {
        QStandardItem* item = MakeTreeNode(info);
        if (ParentNode != nullptr)
            ParentNode->appendRow(item);
        else
            Tree->appendRow(item);
    }
}

void TAccount::FillRootNodes(int UserID, QStandardItemModel* Tree)
{
    Tree->removeRows(0, Tree->rowCount());
    TAccounts accounts;
    GetRootAccounts(UserID, accounts);   // a failure leaves the tree empty, LastError set
    AddTreeNodes(accounts, Tree, nullptr);
}

bool TAccount::FillChildNodes(int UserID, int ParentID, QStandardItemModel* Tree,
                              QStandardItem* ParentNode)
{
    TAccounts accounts;
    const bool ok = GetAccountsListByParentID(UserID, ParentID, accounts);
    if (ok)
        AddTreeNodes(accounts, Tree, ParentNode);
    return ok;
}

bool TAccount::GetPrivateGroup(int AccountID, int& GroupID)
{
    Depth = 0;
    try {
        ChainWalk walk;
        walkChainFor(AccountID, -1, walk);
        if (!walk.exists())
            return false;
        if (!walk.walkable()) {
            GroupID = -1;
            return true;
        }
        for (int i = walk.Top; i >= 0; --i) {
            if (walk.Rows[i].Private) {
                GroupID = walk.Rows[i].Info.GroupID;
                return true;
            }
        }
        return false;
    } catch (const std::exception& e) {
        LastError = errorText(e);
        return false;
    }
}

bool TAccount::IsVisibleToUser(int AccountID, int UserID)
{
    try {
        ChainWalk walk;
        walkChainFor(AccountID, UserID, walk);
        return walk.visible();
    } catch (const std::exception& e) {
        LastError = errorText(e);
        return false;
    }
}


void TAccount::Visibility::readGroups(FbQuery* Query, int UserID)
{
    Query->close();
    Query->clearParams();
    Query->setSql(QStringLiteral("select GroupID from UserGroups where UserID = :UserID"));
    Query->setParam(QStringLiteral("UserID"), UserID);
    Query->open();
    for (Query->first(); !Query->eof(); Query->next())
        if (!Query->field(0).isNull())
            m_groups.insert(Query->field(0).asInteger());
    Query->close();
}

TAccount::Visibility::Node TAccount::Visibility::node(const FbQuery& Row) const
{
    Node n;
    n.Parent = Row.field(1).asInteger();
    n.Type = Row.field(2).asInteger();
    n.Private = isPrivateValue(Row.field(3));
    n.Member = !Row.field(4).isNull() && m_groups.contains(Row.field(4).asInteger());
    return n;
}

TAccount::Visibility TAccount::Visibility::ReadCodes(FbQuery* Query, int UserID, const QStringList& Codes)
{
    Visibility v;
    v.readGroups(Query, UserID);
    QStringList codes;
    QSet<QString> asked;
    for (const QString& code : Codes)
        if (!code.isEmpty() && code.size() <= CodeLength && !asked.contains(code)) {
            asked.insert(code);
            codes.append(code);
        }
    if (codes.isEmpty())
        return v;

    // The accounts of the codes, then their parents a level at a time, as
    // far as the walk of Visible goes: one indexed look-up each, the two
    // statements prepared once. (An in-list of codes or ids, or the engine
    // walking each chain itself, costs it more per account.) The engine
    // compares as SQL does (trailing blanks do not count), so only the
    // accounts of exactly an asked code are kept.
    const QString columns = QStringLiteral(
        "select AccountID, coalesce(ParentAccountID, 0), AccountType, IsPrivate, GroupID, Code, Enabled "
        "from Accounts where ");
    Query->clearParams();
    Query->setSql(columns + QStringLiteral("Code = :V"));
    for (const QString& code : std::as_const(codes)) {
        Query->setParam(QStringLiteral("V"), code);
        Query->open();
        for (Query->first(); !Query->eof(); Query->next()) {
            const int id = Query->field(0).asInteger();
            if (Query->field(5).asString() != code || v.m_nodes.contains(id))
                continue;
            const Node n = v.node(*Query);
            v.m_nodes.insert(id, n);
            v.m_rows.append({id, code, n.Type, !Query->field(6).isNull() && Query->field(6).asInteger() == 1});
        }
        Query->close();
    }

    // A parent asked for once is not asked again, so a cycle ends.
    Query->clearParams();
    Query->setSql(columns + QStringLiteral("AccountID = :V"));
    QSet<int> askedIDs(v.m_nodes.keyBegin(), v.m_nodes.keyEnd());
    QList<int> level = askedIDs.values();
    for (int step = 0; step <= MaxBranchSteps + 1 && !level.isEmpty(); ++step) {
        QList<int> next;
        for (int id : std::as_const(level)) {
            const int parent = v.m_nodes.value(id).Parent;
            if (parent == 0 || askedIDs.contains(parent))
                continue;
            askedIDs.insert(parent);
            Query->setParam(QStringLiteral("V"), parent);
            Query->open();
            if (!Query->isEmpty()) {
                Query->first();
                v.m_nodes.insert(parent, v.node(*Query));
                next.append(parent);
            }
            Query->close();
        }
        level = next;
    }
    return v;
}

bool TAccount::Visibility::Visible(int AccountID) const
{
    // The chain walked up as ChainSql walks it.
    ChainWalk walk;
    int current = AccountID;
    for (int steps = 0;; ++steps) {
        const auto node = m_nodes.constFind(current);
        if (node == m_nodes.constEnd())
            break;
        ChainWalk::Row row;
        row.Info.AccountType = node->Type;
        row.Info.ParentAccountID = node->Parent;
        row.Private = node->Private;
        row.Member = node->Member;
        walk.append(row);
        if (node->Parent == 0 || steps > MaxBranchSteps)
            break;
        current = node->Parent;
    }
    return walk.visible();
}

QString TAccount::VisibleSql(const QString& AccountColumn, const QString& UserParam)
{
    // The account is admitted only when its kept chain is whole and is its
    // chain as the chart gives it now, and every private account on it is
    // of one of the user's groups. Whole: the account's own row is there,
    // every row names the row of its parent in the same chain or the top
    // level, no two rows name the same parent and none names the account
    // itself (so the rows make one path from the account up to the top
    // level, never a loop), and the path is no longer than the walk of the
    // rule allows. A chain with a row missing, stale or left over, or none
    // at all, gives 0: it hides the account from everybody until the chain
    // is kept again. Every look-up is by key, a handful per row of the chain.
    return QStringLiteral(
               "coalesce((select iif("
               "min(iif(vp.AccountID is not null"
               " and coalesce(vp.ParentAccountID, 0) = vc.AncestorParent"
               " and (vc.AncestorParent = 0 or vn.AncestorID is not null)"
               " and (coalesce(vp.IsPrivate, 0) = 0 or exists (select 1 from UserGroups vg"
               " where vg.UserID = :%2 and vg.GroupID = vp.GroupID)), 1, 0)) = 1"
               " and max(iif(vc.AncestorID = vc.AccountID, 1, 0)) = 1"
               " and max(iif(vc.AncestorParent = vc.AccountID and vc.AccountID <> 0, 1, 0)) = 0"
               " and count(distinct vc.AncestorParent) = count(*)"
               " and count(*) <= %3 + min(iif(vc.AncestorID = vc.AccountID and vp.AccountType = 2, 0, 1)), 1, 0)"
               " from AccountChains vc left join Accounts vp on vp.AccountID = vc.AncestorID"
               " left join AccountChains vn on vn.AccountID = vc.AccountID and vn.AncestorID = vc.AncestorParent"
               " where vc.AccountID = %1), 0) = 1")
        .arg(AccountColumn, UserParam, QString::number(MaxBranchSteps + 1));
}

QString TAccount::NoneVisibleOrGoneSql(const QString& AccountColumn, const QString& UserParam,
                                       const QString& GoneParam)
{
    return QStringLiteral("(%1 is null or ").arg(AccountColumn) + VisibleSql(AccountColumn, UserParam)
           + QStringLiteral(" or (:%2 = 1 and not exists (select 1 from Accounts gone where gone.AccountID = %1)))")
                 .arg(AccountColumn, GoneParam);
}

bool TAccount::SeesGoneAccounts(int UserID, FbQuery* Query)
{
    return TSecurityClass(UserID, TSecurityClass::RoleOf(UserID, Query), Query).IsSysAdm();
}

QString TAccount::VisibleAccountsSql()
{
    return QStringLiteral("select a.* from Accounts a where ") + VisibleSql(QStringLiteral("a.AccountID"));
}

void TAccount::searchRows(QStringList& List, int UserID, const QString& LowerText,
                          int& MatchIndex, int AccountType)
{
    // The text is compared as a text of its own length, not of each column's:
    // longer than a column, it is simply not contained in it. Longer than the
    // widest text column can be, it is contained in none.
    constexpr qsizetype WidestText = 8191;   // characters of a UTF8 VARCHAR
    if (LowerText.size() > WidestText && LowerText.toUcs4().size() > WidestText)
        return;
    QString sql = VisibleAccountsSql() + QStringLiteral(" and a.Enabled = 1");
    if (AccountType != -1)
        sql += QStringLiteral(" and a.AccountType = :AccountType");
    if (!LowerText.isEmpty()) {
        sql += QStringLiteral(
            " and (a.Code containing cast(:Text as varchar(8191))"
            " or a.AccountName containing cast(:Text as varchar(8191))"
            " or a.Description containing cast(:Text as varchar(8191)))");
    }
    sql += QStringLiteral(" order by a.Code, a.AccountID");
    SearchQuery->setSql(sql);
    SearchQuery->setParam(QStringLiteral("UserID"), UserID);
    if (AccountType != -1)
        SearchQuery->setParam(QStringLiteral("AccountType"), AccountType);
    if (!LowerText.isEmpty())
        SearchQuery->setParam(QStringLiteral("Text"), LowerText);
    SearchQuery->open();
    for (SearchQuery->first(); !SearchQuery->eof(); SearchQuery->next()) {
        TAccountInfo info;
        ReadAccount(info, *SearchQuery);
        if (info.AccountName.toLower().startsWith(LowerText))
            MatchIndex = int(List.size());
        List.append(FormatAccountTitle(info));
    }
    SearchQuery->close();
}

void TAccount::SearchAccounts(QStringList& List, int UserID, const QString& Text, int& MatchIndex,
                              int AccountType)
{
    delete SearchQuery;
    SearchQuery = new FbQuery(Connection, Transaction);
    try {
        searchRows(List, UserID, Text.toLower(), MatchIndex, AccountType);
    } catch (const std::exception& e) {
        LastError = errorText(e);
        List.clear();
    }
    delete SearchQuery;
    SearchQuery = nullptr;
}

bool TAccount::ResolveAccountText(QString& Text, QStringList& Items, bool AllowBranches, int UserID)
{
    Items.clear();
    int id = GetAccountIDByCode(Text, true, false);
    try {
        if (id != -1) {
            // The typed code of an account the user may not see is as unknown
            // as a code that does not exist.
            ChainWalk walk;
            walkChainFor(id, UserID, walk);
            if (walk.visible()) {
                const TAccountInfo& info = walk.Rows.first().Info;
                Text = FormatAccountTitle(info);
                if (AllowBranches || info.AccountType == 1)
                    Items.append(Text);
            } else {
                id = -1;
            }
        }
        if (id == -1) {
            QStringList found;
            int match = -1;
            delete SearchQuery;
            SearchQuery = new FbQuery(Connection, Transaction);
            searchRows(found, UserID, Text.toLower(), match, AllowBranches ? -1 : 1);
            delete SearchQuery;
            SearchQuery = nullptr;
            if (!found.isEmpty()) {
                Text = found.first();
                Items = found;
            }
        }
        return true;
    } catch (const std::exception& e) {
        delete SearchQuery;
        SearchQuery = nullptr;
        LastError = errorText(e);
        return false;
    }
}

void TAccount::Commit()
{
    Transaction->commit();
}
