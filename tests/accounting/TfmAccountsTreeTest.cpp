#include "TfmAccountsTree.h"

#include "AppPaths.h"
#include "AppTest.h"
#include "ChartInput.h"
#include "FbConnection.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "Formatting.h"
#include "ScriptedPrompts.h"
#include "TAccount.h"
#include "TSecurityClass.h"
#include "TdmData.h"
#include "TestDatabase.h"
#include "TfmAddTrans.h"
#include "TfmConfig.h"
#include "TfmErrorDlg.h"
#include "TfmMain.h"
#include "TfmSelectGeneralReport.h"
#include "ReportPreview.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QVariantMap>

namespace {

constexpr int ClerkID = 500;

using testdb::addAccount;
using testdb::exec;

const QString ChooseBranchRefused = QStringLiteral("لا يُمكن إختيار فرع");
const QString BranchRequired = QStringLiteral("لا بد من إختيار فرع");
const QString DeleteRefused = QStringLiteral("لايُمكن حذف فرع له حسابات أو فروع");
const QString DeleteQuestion = QStringLiteral("هل تريد حذف : ");
const QString MoveFailedTitle = QStringLiteral("حدث خطأ أثناء التحويل");
const QString EmptyPick = QStringLiteral("[ إختر من شجرة الحسابات]");

// The chart:
//   1  [1]   Assets        top branch
//   2  [11]  Cash          account under 1
//   3  [12]  Banks         branch under 1
//   4  [121] Bank A        account under 3
//   5  [122] Bank sub      branch under 3
//   6  [1221] Deep         account under 5
//   7  [14]  Closed        branch under 1 whose only child is disabled
//   8  [141] Old           disabled account under 7
//   9  [2]   Liabilities   top branch
//   10 [21]  Loan          account under 9
//   11 [3]   Secret        top branch private to group 10 (the clerk is not in it)
//   12 [31]  Hidden        account under 11
//   13 [15]  Empty         branch under 1 without children
class TfmAccountsTreeTest : public AppTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        usePrivatePaths();
        testdb::addRole(conn, QStringLiteral("treerole"), QStringLiteral("accadm"));
        testdb::addUser(conn, ClerkID, QStringLiteral("Clerk"), QStringLiteral("The clerk"), QStringLiteral("treerole"));
        exec(conn, QStringLiteral("delete from Config"));
        testdb::addConfig(conn, QDateTime(), QStringLiteral("PurchaseAccountID=0,TaxAccountID=0"));
        exec(conn, QStringLiteral("insert into Groups (GroupID, GroupName) values (10, 'ten')"));
        addAccount(conn, 1, 0, 2, QStringLiteral("1"), QStringLiteral("Assets"));
        addAccount(conn, 2, 1, 1, QStringLiteral("11"), QStringLiteral("Cash"));
        addAccount(conn, 3, 1, 2, QStringLiteral("12"), QStringLiteral("Banks"));
        addAccount(conn, 4, 3, 1, QStringLiteral("121"), QStringLiteral("Bank A"));
        addAccount(conn, 5, 3, 2, QStringLiteral("122"), QStringLiteral("Bank sub"));
        addAccount(conn, 6, 5, 1, QStringLiteral("1221"), QStringLiteral("Deep"));
        addAccount(conn, 7, 1, 2, QStringLiteral("14"), QStringLiteral("Closed"));
        addAccount(conn, 8, 7, 1, QStringLiteral("141"), QStringLiteral("Old"), 0, 0, 0);
        addAccount(conn, 9, 0, 2, QStringLiteral("2"), QStringLiteral("Liabilities"));
        addAccount(conn, 10, 9, 1, QStringLiteral("21"), QStringLiteral("Loan"));
        addAccount(conn, 11, 0, 2, QStringLiteral("3"), QStringLiteral("Secret"), 1, 10);
        addAccount(conn, 12, 11, 1, QStringLiteral("31"), QStringLiteral("Hidden"));
        addAccount(conn, 13, 1, 2, QStringLiteral("15"), QStringLiteral("Empty"));
        conn->transaction()->commit();

        connectData();
        createSettingsWindows();
        fmMain = new TfmMain(nullptr, QStringLiteral("Clerk"), QString(), ClerkID, QStringLiteral("treerole"));
        fmAccountsTree = new TfmAccountsTree();
        fmSelectGeneralReport = new TfmSelectGeneralReport();
        tree = fmAccountsTree;
    }

    void TearDown() override
    {
        delete fmSelectGeneralReport;
        delete fmAccountsTree;
        AppTest::TearDown();
    }

    // The chart window of the accounting module.
    void showChart()
    {
        tree->ShowTree(QString(), -1, false, true, -1, false);
        tree->show();
    }

    QStandardItemModel* model() const { return static_cast<QStandardItemModel*>(tree->TreeView1->model()); }

    QStringList rows(const QModelIndex& parent = QModelIndex()) const
    {
        QStringList list;
        for (int r = 0; r < model()->rowCount(parent); ++r)
            list << model()->index(r, 0, parent).data().toString();
        return list;
    }

    QModelIndex node(const QString& caption) const
    {
        const QModelIndexList found = model()->match(model()->index(0, 0), Qt::DisplayRole, caption, 1,
                                                     Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? QModelIndex() : found.first();
    }

    // A click on the node in the tree (it must be loaded).
    void click(const QString& caption)
    {
        const QModelIndex index = node(caption);
        ASSERT_TRUE(index.isValid()) << caption.toStdString();
        tree->TreeView1->scrollTo(index);
        const QRect r = tree->TreeView1->visualRect(index);
        ASSERT_TRUE(r.isValid()) << caption.toStdString();
        QTest::mouseClick(tree->TreeView1->viewport(), Qt::LeftButton, {}, r.center());
        ASSERT_EQ(tree->TreeView1->currentIndex(), index) << caption.toStdString();
    }

    void search(const QString& text)
    {
        tree->edSearch->clear();
        QTest::keyClicks(tree->edSearch, text);
        QTest::mouseClick(tree->bbSearch, Qt::LeftButton);
    }

    QStringList searchList() const
    {
        QStringList list;
        for (int i = 0; i < tree->lbSearch->count(); ++i)
            list << tree->lbSearch->item(i)->text();
        return list;
    }

    QString currentText() const { return tree->TreeView1->currentIndex().data().toString(); }

    // Parent and existence of a row, read from a second attachment.
    int committedParent(int id)
    {
        auto other = db->connect();
        FbQuery q(other.get());
        q.setSql(QStringLiteral("select ParentAccountID from Accounts where AccountID = :ID"));
        q.setParam(QStringLiteral("ID"), id);
        q.open();
        q.first();
        const int parent = q.eof() ? -100 : q.field(0).asInteger();
        q.close();
        other->transaction()->commit();
        return parent;
    }

    TfmAccountsTree* tree = nullptr;
};

} // namespace

TEST_F(TfmAccountsTreeTest, TopLevelOnlyAtFirstAndBranchesLoadWhenExpandedOrSelected)
{
    showChart();
    // Only the top level is read; the private branch of a group the clerk is not in is missing.
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("[1] Assets"), QStringLiteral("[2] Liabilities")}));
    const QModelIndex assets = node(QStringLiteral("[1] Assets"));
    EXPECT_EQ(model()->itemFromIndex(assets)->rowCount(), 0);
    EXPECT_EQ(assets.data(TAccount::ImageIndexRole).toInt(), 9);
    EXPECT_TRUE(model()->hasChildren(assets));   // the expander shows before loading

    // Expanding in the view reads the enabled children: branches first, then by code.
    tree->TreeView1->expand(assets);
    EXPECT_EQ(rows(assets), (QStringList{QStringLiteral("[12] Banks"), QStringLiteral("[14] Closed"),
                                         QStringLiteral("[15] Empty"), QStringLiteral("[11] Cash")}));
    EXPECT_EQ(node(QStringLiteral("[12] Banks")).data(TAccount::ImageIndexRole).toInt(), 0);
    EXPECT_EQ(node(QStringLiteral("[11] Cash")).data(TAccount::ImageIndexRole).toInt(), 1);
    EXPECT_EQ(rows(node(QStringLiteral("[12] Banks"))), QStringList());   // not read yet

    // Selecting a branch with a click loads it and opens it.
    click(QStringLiteral("[12] Banks"));
    const QModelIndex banks = node(QStringLiteral("[12] Banks"));
    EXPECT_EQ(rows(banks), (QStringList{QStringLiteral("[122] Bank sub"), QStringLiteral("[121] Bank A")}));
    EXPECT_TRUE(tree->TreeView1->isExpanded(banks));
    EXPECT_EQ(tree->lmDelete->text(), QStringLiteral("حذف الفرع"));
    EXPECT_TRUE(tree->lmNewBranch->isVisible());
    click(QStringLiteral("[121] Bank A"));
    EXPECT_EQ(tree->lmDelete->text(), QStringLiteral("حذف حساب"));
    EXPECT_FALSE(tree->lmNewBranch->isVisible());

    // A branch whose only child is disabled loads nothing and loses its expander.
    click(QStringLiteral("[14] Closed"));
    const QModelIndex closed = node(QStringLiteral("[14] Closed"));
    EXPECT_EQ(rows(closed), QStringList());
    EXPECT_FALSE(model()->hasChildren(closed));

    // A subtree picker: the root's visible children are the top level, never the root.
    tree->ShowTree(QStringLiteral("title"), 1, true, false, 1, false);
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("[12] Banks"), QStringLiteral("[14] Closed"),
                                   QStringLiteral("[15] Empty"), QStringLiteral("[11] Cash")}));
    EXPECT_EQ(tree->laTitle->text(), QStringLiteral("title"));
    EXPECT_TRUE(tree->laTitle->isVisibleTo(tree));
    EXPECT_FALSE(tree->bbRefresh->isVisibleTo(tree));
    EXPECT_FALSE(tree->lmDelete->isEnabled());
    // A private top branch does not open to outsiders even as a root.
    tree->ShowTree(QString(), 11, true, false, -1, false);
    EXPECT_EQ(rows(), QStringList());
    // Without a title there is no empty band.
    EXPECT_FALSE(tree->laTitle->isVisibleTo(tree));
}

// The loaded tree below Parent, one line per node: its depth in dots, its
// caption, and "+" when the view shows it open with children.
static QStringList subtree(QTreeView* view, const QModelIndex& parent, int depth = 0)
{
    QStringList lines;
    const QAbstractItemModel* m = view->model();
    for (int r = 0; r < m->rowCount(parent); ++r) {
        const QModelIndex child = m->index(r, 0, parent);
        lines << QString(depth, QLatin1Char('.')) + child.data().toString()
                + (m->hasChildren(child) && view->isExpanded(child) ? QStringLiteral(" +") : QString());
        lines += subtree(view, child, depth + 1);
    }
    return lines;
}

TEST_F(TfmAccountsTreeTest, StarOpensTheWholeSubtreeOfTheCurrentBranch)
{
    // Below Assets: a private branch of group 10 with an account in it, and a
    // public branch under it that the clerk may not reach either.
    addAccount(conn, 14, 1, 2, QStringLiteral("16"), QStringLiteral("Group ten"), 1, 10);
    addAccount(conn, 15, 14, 2, QStringLiteral("161"), QStringLiteral("Under ten"));
    addAccount(conn, 16, 15, 1, QStringLiteral("1611"), QStringLiteral("Deep ten"));
    conn->transaction()->commit();
    showChart();
    // Assets and Banks are read already, the rest not.
    click(QStringLiteral("[1] Assets"));
    click(QStringLiteral("[12] Banks"));
    tree->TreeView1->collapse(node(QStringLiteral("[12] Banks")));
    click(QStringLiteral("[1] Assets"));

    QTest::keyClick(tree->TreeView1, Qt::Key_Asterisk);

    // Every branch opened, each child once, in the order of the lists;
    // what the clerk may not see stays out; the other top branch is not read.
    EXPECT_EQ(subtree(tree->TreeView1, QModelIndex()),
              (QStringList{QStringLiteral("[1] Assets +"), QStringLiteral(".[12] Banks +"),
                           QStringLiteral("..[122] Bank sub +"), QStringLiteral("...[1221] Deep"),
                           QStringLiteral("..[121] Bank A"), QStringLiteral(".[14] Closed"),
                           QStringLiteral(".[15] Empty"), QStringLiteral(".[11] Cash"),
                           QStringLiteral("[2] Liabilities")}));
    EXPECT_FALSE(model()->hasChildren(node(QStringLiteral("[14] Closed"))));
    EXPECT_FALSE(model()->hasChildren(node(QStringLiteral("[15] Empty"))));
    EXPECT_TRUE(model()->hasChildren(node(QStringLiteral("[2] Liabilities"))));   // still to read
    EXPECT_EQ(currentText(), QStringLiteral("[1] Assets"));

    // In group 10 the clerk sees the private branch and all below it, and a
    // node read that way behaves as one read by selecting it.
    exec(conn, QStringLiteral("insert into UserGroups (UserID, GroupID) values (500, 10)"));
    conn->transaction()->commit();
    dmData->Commit();
    showChart();
    click(QStringLiteral("[1] Assets"));
    QTest::keyClick(tree->TreeView1, Qt::Key_Asterisk);
    const QStringList seen = subtree(tree->TreeView1, node(QStringLiteral("[1] Assets")));
    EXPECT_TRUE(seen.contains(QStringLiteral("[16] Group ten +"))) << seen.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(seen.contains(QStringLiteral(".[161] Under ten +")));
    EXPECT_TRUE(seen.contains(QStringLiteral("..[1611] Deep ten")));
    click(QStringLiteral("[161] Under ten"));
    EXPECT_EQ(rows(node(QStringLiteral("[161] Under ten"))), QStringList{QStringLiteral("[1611] Deep ten")});

    // On an account "*" reads nothing and changes nothing.
    click(QStringLiteral("[11] Cash"));
    const QStringList before = subtree(tree->TreeView1, QModelIndex());
    QTest::keyClick(tree->TreeView1, Qt::Key_Asterisk);
    EXPECT_EQ(subtree(tree->TreeView1, QModelIndex()), before);
}

TEST_F(TfmAccountsTreeTest, SearchListsAndLocatesInTheTree)
{
    showChart();
    // A text search lists every visible enabled match and locates the first, loading its ancestors.
    search(QStringLiteral("bank"));
    EXPECT_EQ(searchList(), (QStringList{QStringLiteral("[12] Banks"), QStringLiteral("[121] Bank A"),
                                         QStringLiteral("[122] Bank sub")}));
    EXPECT_EQ(tree->lbSearch->currentRow(), 0);
    EXPECT_EQ(currentText(), QStringLiteral("[12] Banks"));
    EXPECT_EQ(tree->edSearch->text(), QStringLiteral("bank"));

    // A click on a deeper result locates it.
    const QRect r = tree->lbSearch->visualItemRect(tree->lbSearch->item(2));
    QTest::mouseClick(tree->lbSearch->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(currentText(), QStringLiteral("[122] Bank sub"));

    // A deep account found from a fresh tree: the whole chain opens.
    tree->ShowTree(QString(), -1, false, true, -1, false);
    search(QStringLiteral("Deep"));
    EXPECT_EQ(searchList(), QStringList{QStringLiteral("[1221] Deep")});
    EXPECT_EQ(currentText(), QStringLiteral("[1221] Deep"));

    // An exact code decides: the branch alone in the chart window ...
    search(QStringLiteral("12"));
    EXPECT_EQ(searchList(), QStringList{QStringLiteral("[12] Banks")});
    // ... nothing in a picker for postable accounts, and no text search follows.
    tree->ShowTree(QString(), -1, true, false, 1, false);
    search(QStringLiteral("12"));
    EXPECT_EQ(searchList(), QStringList());
    search(QStringLiteral("bank"));
    EXPECT_EQ(searchList(), QStringList{QStringLiteral("[121] Bank A")});

    // A blank search leaves the list as it was.
    search(QStringLiteral("   "));
    EXPECT_EQ(searchList(), QStringList{QStringLiteral("[121] Bank A")});

    // The private branch stays out of search, by code and by name; a disabled account too.
    search(QStringLiteral("31"));
    EXPECT_EQ(searchList(), QStringList());
    search(QStringLiteral("Hidden"));
    EXPECT_EQ(searchList(), QStringList());
    search(QStringLiteral("Old"));
    EXPECT_EQ(searchList(), QStringList());
}

TEST_F(TfmAccountsTreeTest, QuickEntryPanelTakesTheDebitAndCreditAccounts)
{
    ScopedScriptedPrompts prompts;
    showChart();
    tree->TreeView1->expand(node(QStringLiteral("[1] Assets")));
    tree->TreeView1->expand(node(QStringLiteral("[2] Liabilities")));
    // Without the panel a selection takes no pick.
    click(QStringLiteral("[21] Loan"));
    EXPECT_EQ(tree->DebitPick, -1);
    EXPECT_EQ(tree->CreditPick, -1);

    QTest::keyClick(tree->edSearch, Qt::Key_F2);
    QCoreApplication::processEvents();   // the wider window lays out
    EXPECT_TRUE(tree->Panel2->isVisible());
    EXPECT_EQ(tree->width(), 933);
    EXPECT_EQ(tree->laDebit->text(), EmptyPick);
    EXPECT_TRUE(tree->rbDebit->isChecked());

    click(QStringLiteral("[11] Cash"));
    EXPECT_EQ(tree->DebitPick, 2);
    EXPECT_EQ(tree->laDebit->text(), QStringLiteral("[11] Cash"));
    EXPECT_FALSE(tree->laInsertEntry->isVisible());
    // on the label, which stands at the right in this direction
    QTest::mouseClick(tree->rbCredit, Qt::LeftButton, {}, QPoint(tree->rbCredit->width() - 15, tree->rbCredit->height() / 2));
    EXPECT_TRUE(tree->rbCredit->isChecked());
    click(QStringLiteral("[2] Liabilities"));   // a branch changes no pick
    EXPECT_EQ(tree->CreditPick, -1);
    click(QStringLiteral("[21] Loan"));
    EXPECT_EQ(tree->CreditPick, 10);
    EXPECT_EQ(tree->laCredit->text(), QStringLiteral("[21] Loan"));
    EXPECT_EQ(tree->DebitPick, 2);
    EXPECT_TRUE(tree->laInsertEntry->isVisible());

    // "Insert" opens the double-entry dialog with the two accounts filled in.
    fmAddTrans = new TfmAddTrans();
    QString debitShown, creditShown;
    QTimer::singleShot(0, fmAddTrans, [&] {
        debitShown = fmAddTrans->cbDebitAccount->currentText();
        creditShown = fmAddTrans->cbCreditAccount->currentText();
        fmAddTrans->reject();
    });
    QTest::mouseClick(tree->laInsertEntry, Qt::LeftButton);
    EXPECT_EQ(fmAddTrans->cbDebitAccount->currentText(), QStringLiteral("[11] Cash"));
    EXPECT_EQ(fmAddTrans->cbCreditAccount->currentText(), QStringLiteral("[21] Loan"));
    if (!debitShown.isEmpty()) {   // shown when the clerk may post
        EXPECT_EQ(debitShown, QStringLiteral("[11] Cash"));
        EXPECT_EQ(creditShown, QStringLiteral("[21] Loan"));
    }
    QCoreApplication::processEvents();
    delete fmAddTrans;
    EXPECT_EQ(tree->DebitPick, 2);   // the picks stay

    // F2 again closes it; a refresh closes it and clears the picks.
    QTest::keyClick(tree->edSearch, Qt::Key_F2);
    EXPECT_FALSE(tree->Panel2->isVisible());
    EXPECT_EQ(tree->width(), 500);
    QTest::keyClick(tree->edSearch, Qt::Key_F2);
    EXPECT_TRUE(tree->Panel2->isVisible());
    QTest::mouseClick(tree->bbRefresh, Qt::LeftButton);
    EXPECT_FALSE(tree->Panel2->isVisible());
    EXPECT_EQ(tree->DebitPick, -1);
    EXPECT_EQ(tree->CreditPick, -1);
    EXPECT_EQ(tree->laDebit->text(), EmptyPick);

    // With data entry locked F2 opens nothing.
    fmMain->Security->EntryLocked = true;
    QTest::keyClick(tree->edSearch, Qt::Key_F2);
    EXPECT_FALSE(tree->Panel2->isVisible());
    EXPECT_EQ(tree->width(), 500);
}

TEST_F(TfmAccountsTreeTest, DeleteRefusesABranchWithAnyChildRowAndDeletesAnEmptyOne)
{
    ScopedScriptedPrompts prompts;
    showChart();
    tree->TreeView1->expand(node(QStringLiteral("[1] Assets")));

    // Its only child is disabled: the tree shows none, the database holds one.
    click(QStringLiteral("[14] Closed"));
    tree->lmDelete->trigger();
    ASSERT_EQ(prompts->recorded().size(), 1u);
    EXPECT_EQ(prompts->recorded()[0].kind, ScriptedPrompts::Kind::Message);
    EXPECT_EQ(prompts->lastText(), DeleteRefused);
    EXPECT_EQ(committedParent(7), 1);
    prompts->clear();

    // Declining the question deletes nothing.
    click(QStringLiteral("[15] Empty"));
    prompts->answerQuestion(false);
    tree->lmDelete->trigger();
    ASSERT_EQ(prompts->recorded().size(), 1u);
    EXPECT_EQ(prompts->recorded()[0].text, DeleteQuestion + QStringLiteral("[15] Empty"));
    EXPECT_EQ(committedParent(13), 1);
    prompts->clear();

    // Yes: deleted, committed, the tree read again.
    prompts->answerQuestion(true);
    tree->lmDelete->trigger();
    EXPECT_EQ(committedParent(13), -100);
    EXPECT_FALSE(node(QStringLiteral("[15] Empty")).isValid());
    EXPECT_TRUE(prompts->allAnswersUsed());

    // An account that a journal line uses: the database refuses and the window explains.
    exec(conn, QStringLiteral("insert into Trans (TransID, AccountID, Debit, Credit, EntryID, UserName) "
                              "values (1, 2, 5, 0, 1, 'x')"));
    conn->transaction()->commit();
    tree->TreeView1->expand(node(QStringLiteral("[1] Assets")));
    click(QStringLiteral("[11] Cash"));
    prompts->clear();
    prompts->answerQuestion(true);
    tree->lmDelete->trigger();
    EXPECT_TRUE(fmErrorDlg->isVisible());
    EXPECT_EQ(fmErrorDlg->stTitle->text(), QStringLiteral("لم يتم حذف الحساب"));
    EXPECT_TRUE(fmErrorDlg->meDetail->toPlainText().startsWith(QStringLiteral("هذا الحساب تم استخدامه في قيد محاسبي، لذلك لايمكن حذفه، فقط يمكن تغيير إسمه، رمزه، أو تغيير فرعه") + QLatin1Char('\n')));
    EXPECT_TRUE(node(QStringLiteral("[11] Cash")).isValid());
    dmData->SQLTransaction1->rollback();
    EXPECT_EQ(committedParent(2), 1);
}

// Drives the move command on the selected node and drops it on the node at
// Target. The offscreen platform ends a drag at once; the drop then arrives
// as a platform delivers it, on the tree's viewport.
static void moveTo(TfmAccountsTree* tree, const QModelIndex& target)
{
    tree->lmChangeBranch->trigger();
    dropMovedNode(tree, tree->TreeView1->visualRect(target).center());
}

TEST_F(TfmAccountsTreeTest, MoveRefusesADescendantAndMovesUnderAnotherBranch)
{
    ScopedScriptedPrompts prompts;
    showChart();
    tree->TreeView1->expand(node(QStringLiteral("[1] Assets")));
    click(QStringLiteral("[12] Banks"));   // loads [122] Bank sub under it

    // Under its own sub-branch: refused without a question, nothing changes.
    moveTo(tree, node(QStringLiteral("[122] Bank sub")));
    EXPECT_TRUE(prompts->recorded().empty());
    EXPECT_TRUE(fmErrorDlg->isVisible());
    EXPECT_EQ(fmErrorDlg->stTitle->text(), MoveFailedTitle);
    fmErrorDlg->hide();
    EXPECT_EQ(committedParent(3), 1);
    dmData->Commit();
    EXPECT_EQ(committedParent(3), 1);

    // Onto a postable account: nothing at all.
    click(QStringLiteral("[12] Banks"));
    moveTo(tree, node(QStringLiteral("[11] Cash")));
    EXPECT_TRUE(prompts->recorded().empty());
    EXPECT_FALSE(fmErrorDlg->isVisible());

    // Under another branch, confirmed: stored, committed, located again.
    click(QStringLiteral("[12] Banks"));
    prompts->answerQuestion(true);
    moveTo(tree, node(QStringLiteral("[2] Liabilities")));
    ASSERT_EQ(prompts->recorded().size(), 1u);
    EXPECT_EQ(prompts->recorded()[0].caption, QStringLiteral("تحويل"));
    EXPECT_EQ(prompts->recorded()[0].text, QStringLiteral("هل تُريد تحويل ") + QStringLiteral("\n[12] Banks\n")
                                               + QStringLiteral("إلى الفرع ") + QStringLiteral("[2] Liabilities"));
    EXPECT_EQ(committedParent(3), 9);
    EXPECT_EQ(currentText(), QStringLiteral("[12] Banks"));
    EXPECT_EQ(tree->TreeView1->currentIndex().parent().data().toString(), QStringLiteral("[2] Liabilities"));
}

TEST_F(TfmAccountsTreeTest, PickerReturnsTheChosenCaptionForEachSelectMode)
{
    ScopedScriptedPrompts prompts;
    struct Case {
        int mode;
        const char* caption;
        bool chosen;
        QString refusal;
    };
    const std::vector<Case> cases = {
        {-1, "[12] Banks", true, {}},
        {-1, "[11] Cash", true, {}},
        {1, "[11] Cash", true, {}},
        {1, "[12] Banks", false, ChooseBranchRefused},
        {2, "[12] Banks", true, {}},
        {2, "[11] Cash", false, BranchRequired},
    };
    for (const Case& c : cases) {
        for (bool refreshed : {false, true}) {
            SCOPED_TRACE(QStringLiteral("mode %1 %2 %3").arg(c.mode).arg(QString::fromUtf8(c.caption))
                             .arg(refreshed).toStdString());
            prompts->clear();
            tree->SelectedAccountID = 0;
            tree->SelectedText.clear();
            tree->ShowTree(QStringLiteral("pick"), -1, true, true, c.mode, false);
            tree->open();
            ASSERT_TRUE(tree->isVisible());
            EXPECT_TRUE(tree->bbSelect->isVisible());
            // Nothing selected: nothing happens.
            QTest::mouseClick(tree->bbSelect, Qt::LeftButton);
            EXPECT_TRUE(tree->isVisible());
            EXPECT_TRUE(prompts->recorded().empty());
            if (refreshed)   // a refresh keeps the caller's select mode
                QTest::mouseClick(tree->bbRefresh, Qt::LeftButton);
            tree->TreeView1->expand(node(QStringLiteral("[1] Assets")));
            click(QString::fromUtf8(c.caption));
            QTest::mouseClick(tree->bbSelect, Qt::LeftButton);
            if (c.chosen) {
                EXPECT_FALSE(tree->isVisible());
                EXPECT_EQ(tree->result(), QDialog::Accepted);
                EXPECT_EQ(tree->SelectedText, QString::fromUtf8(c.caption));
                EXPECT_EQ(tree->SelectedCode, TAccount::GetCodeFromTitle(QString::fromUtf8(c.caption)));
                EXPECT_EQ(tree->SelectedAccountID, c.caption[2] == '2' ? 3 : 2);
                EXPECT_TRUE(prompts->recorded().empty());
            } else {
                EXPECT_TRUE(tree->isVisible());
                ASSERT_EQ(prompts->recorded().size(), 1u);
                EXPECT_EQ(prompts->lastText(), c.refusal);
                QTest::mouseClick(tree->BitBtn3, Qt::LeftButton);
                EXPECT_FALSE(tree->isVisible());
                EXPECT_EQ(tree->result(), QDialog::Rejected);
            }
        }
    }

    // A double click on a search result chooses it.
    tree->ShowTree(QStringLiteral("pick"), -1, true, false, 1, false);
    tree->open();
    search(QStringLiteral("Loan"));
    ASSERT_EQ(searchList(), QStringList{QStringLiteral("[21] Loan")});
    EXPECT_EQ(currentText(), QStringLiteral("[21] Loan"));
    const QRect r = tree->lbSearch->visualItemRect(tree->lbSearch->item(0));
    QTest::mouseClick(tree->lbSearch->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(tree->lbSearch->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_FALSE(tree->isVisible());
    EXPECT_EQ(tree->result(), QDialog::Accepted);
    EXPECT_EQ(tree->SelectedAccountID, 10);
    EXPECT_EQ(tree->SelectedText, QStringLiteral("[21] Loan"));

    // The chart window shown without blocking stays open when a node is chosen.
    showChart();
    tree->TreeView1->expand(node(QStringLiteral("[1] Assets")));
    EXPECT_FALSE(tree->bbSelect->isVisibleTo(tree));
    const QModelIndex cash = node(QStringLiteral("[11] Cash"));
    tree->TreeView1->scrollTo(cash);
    tree->SelectedText.clear();
    QTest::mouseClick(tree->TreeView1->viewport(), Qt::LeftButton, {}, tree->TreeView1->visualRect(cash).center());
    QTest::mouseDClick(tree->TreeView1->viewport(), Qt::LeftButton, {},
                       tree->TreeView1->visualRect(cash).center());
    EXPECT_TRUE(tree->isVisible());
    EXPECT_EQ(tree->SelectedText, QStringLiteral("[11] Cash"));
}

TEST_F(TfmAccountsTreeTest, GeneralReportOfANodeRunsTheStatementOfThatAccount)
{
    ScopedScriptedPrompts prompts;
    exec(conn, QStringLiteral("insert into TransTitles (EntryID, Title, Num, UserID, TransType, TransTime) "
                              "values (1, 'one', 1, :U, 1, '2020-01-05 10:00:00')"),
         {{QStringLiteral("U"), ClerkID}});
    exec(conn, QStringLiteral("insert into Trans (TransID, AccountID, Debit, Credit, EntryID, TransType, TransTime, "
                              "UserName, Details) values (1, 2, 125, 0, 1, 1, '2020-01-05 10:00:00', 'x', 'cash in')"));
    exec(conn, QStringLiteral("insert into Trans (TransID, AccountID, Debit, Credit, EntryID, TransType, TransTime, "
                              "UserName, Details) values (2, 10, 0, 125, 1, 1, '2020-01-05 10:00:00', 'x', 'loan')"));
    conn->transaction()->commit();

    std::shared_ptr<const rpt::LaidOutDocument> shown;
    ReportPreview::SetHookForTest(
        [&shown](std::shared_ptr<const rpt::LaidOutDocument> d, bool) { shown = std::move(d); });
    showChart();
    tree->TreeView1->expand(node(QStringLiteral("[1] Assets")));
    click(QStringLiteral("[11] Cash"));

    // The parameters dialog opens on the node's account, detailed, without dates.
    bool seen = false;
    QTimer::singleShot(0, [&seen] {
        seen = fmSelectGeneralReport->isVisible() && fmSelectGeneralReport->cbType->currentIndex() == 0
               && fmSelectGeneralReport->cxAccount->isChecked() && !fmSelectGeneralReport->cxDate->isChecked()
               && fmSelectGeneralReport->AccountIDList == QStringList{QStringLiteral("2")};
        fmSelectGeneralReport->cxIncludeDetails->setChecked(true);
        QTest::mouseClick(fmSelectGeneralReport->bbSelect, Qt::LeftButton);
    });
    tree->lmGenReport->trigger();
    ReportPreview::SetHookForTest({});

    EXPECT_TRUE(seen);
    ASSERT_TRUE(shown);
    const QStringList texts = shown->TextsOnPage(0);
    EXPECT_TRUE(texts.contains(QStringLiteral("cash in")));
    EXPECT_FALSE(texts.contains(QStringLiteral("loan")));
    EXPECT_TRUE(texts.contains(QStringLiteral("[11] Cash")));
}
