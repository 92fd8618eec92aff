// The chart of accounts built from the program: branches and accounts added,
// changed, moved and closed from the chart window, the account's sheet and
// its print, the printed tree, the accounts grid; entries posted to the new
// accounts and their balances in the sheet and the ledger statement; the
// year closed and carried into the new year; the voucher number set. All
// through the login form and the real buttons and menus.

#include "Journey.h"
#include "ChequeOperations.h"

#include "ChartInput.h"
#include "DBNavigator.h"
#include "EntryGrid.h"
#include "DataSetModel.h"
#include "DatePickerInput.h"
#include "Formatting.h"
#include "THejriDatePicker.h"
#include "TCheque.h"
#include "TSecurityClass.h"
#include "TdmData.h"
#include "TfmAccountInfo.h"
#include "TfmAccountingMod.h"
#include "TfmAccountsTree.h"
#include "TfmAddAccount.h"
#include "TfmAddTrans.h"
#include "TfmAddUser.h"
#include "TfmChequesMod.h"
#include "TfmClientsMod.h"
#include "TfmCloseAccounts.h"
#include "TfmConfig.h"
#include "TfmEditAccounts.h"
#include "TfmEditBanks.h"
#include "TfmEditGroups.h"
#include "TfmEditRoles.h"
#include "TfmEditTable.h"
#include "TfmErrorDlg.h"
#include "TfmGeneralReport.h"
#include "TfmInsertCheque.h"
#include "TfmMain.h"
#include "TfmModifyCheque.h"
#include "TfmNewClient.h"
#include "TfmPass.h"
#include "TfmSelectGeneralReport.h"
#include "TfmSetTransNum.h"
#include "TfmTransDetails.h"
#include "TfmTransactions.h"
#include "TfmUsersMod.h"
#include "TfmVerticalEntry.h"
#include "UserInput.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <functional>

// Failures name the texts rather than their bytes.
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// ---- The chart window ----

QModelIndex nodeIndex(TfmAccountsTree* Tree, const QString& Caption)
{
    QAbstractItemModel* m = Tree->TreeView1->model();
    if (m->rowCount() == 0)
        return QModelIndex();
    const QModelIndexList found = m->match(m->index(0, 0), Qt::DisplayRole, Caption, 1,
                                           Qt::MatchExactly | Qt::MatchCaseSensitive | Qt::MatchRecursive);
    return found.value(0);
}

// Where the node of Caption stands in the tree's viewport; the node must be
// on show (its branch open).
QPoint nodePoint(TfmAccountsTree* Tree, const QString& Caption)
{
    const QModelIndex index = nodeIndex(Tree, Caption);
    EXPECT_TRUE(index.isValid()) << Caption.toStdString();
    if (!index.isValid())
        return QPoint();
    EXPECT_TRUE(!index.parent().isValid() || Tree->TreeView1->isExpanded(index.parent()))
        << Caption.toStdString() << " lies in a closed branch";
    Tree->TreeView1->scrollTo(index);
    return Tree->TreeView1->visualRect(index).center();
}

// A click on the node: selects it (a branch opens with its children).
void clickNode(TfmAccountsTree* Tree, const QString& Caption)
{
    const QPoint at = nodePoint(Tree, Caption);
    ASSERT_FALSE(at.isNull());
    QTest::mouseClick(Tree->TreeView1->viewport(), Qt::LeftButton, {}, at);
    ASSERT_EQ(Tree->TreeView1->currentIndex().data().toString(), Caption);
}

// A right click on the node of Caption (or, with an empty caption, on the
// empty space below the nodes) opens the tree's menu.
QMenu* openTreeMenu(TfmAccountsTree* Tree, const QString& Caption)
{
    QWidget* viewport = Tree->TreeView1->viewport();
    QPoint at;
    if (Caption.isEmpty()) {
        at = QPoint(viewport->width() / 2, viewport->height() - 4);
        EXPECT_FALSE(Tree->TreeView1->indexAt(at).isValid()) << "no empty space below the nodes";
    } else {
        at = nodePoint(Tree, Caption);
    }
    QTest::mousePress(viewport, Qt::RightButton, {}, at);
    QTest::mouseRelease(viewport, Qt::RightButton, {}, at);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QCoreApplication::sendEvent(viewport, &event);
    QMenu* menu = Tree->PopupMenu1;
    EXPECT_TRUE(menu->isVisible()) << "the tree's menu did not open";
    return menu;
}

// Chooses Command in the tree's menu opened on the node of Caption.
void treeCommand(TfmAccountsTree* Tree, const QString& Caption, QAction* Command)
{
    QMenu* menu = openTreeMenu(Tree, Caption);
    ASSERT_TRUE(menu->isVisible());
    ASSERT_TRUE(Command->isVisible()) << Command->text().toStdString();
    ASSERT_TRUE(Command->isEnabled()) << Command->text().toStdString();
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(Command).center());
}

// Drops the node that the move command took onto the node of Target.
void dropOn(TfmAccountsTree* Tree, const QString& Target)
{
    const QPoint pos = nodePoint(Tree, Target);
    ASSERT_FALSE(pos.isNull());
    dropMovedNode(Tree, pos);
}

// Types Text into the accounts grid's cell of Field on Row as a user does:
// a click on the cell, F2, the text, Enter.
void editGridCell(TfmEditAccounts* Window, int Row, const char* Field, const QString& Text)
{
    QTableView* view = Window->DBGrid1;
    DataSetModel* m = Window->dsEditAccounts;
    const QModelIndex index = m->index(Row, m->columnOf(QString::fromLatin1(Field)));
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    QTest::keyClick(view, Qt::Key_F2);
    QLineEdit* editor = nullptr;
    for (auto* e : view->viewport()->findChildren<QLineEdit*>())
        if (e->isVisible())
            editor = e;
    ASSERT_NE(editor, nullptr) << "F2 opened no editor on " << Field;
    typeText(editor, Text);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();   // the grid takes the value once the key is handled
    EXPECT_EQ(m->data(index).toString(), Text) << Field;
}

// Presses the window's closing button when the scope ends, so that a check
// that failed half-way through a modal window does not leave it open.
class CloseAfter
{
public:
    CloseAfter(QWidget* Window, QAbstractButton* Button) : m_window(Window), m_button(Button) {}
    ~CloseAfter()
    {
        if (m_window && m_window->isVisible())
            m_button->click();
    }

private:
    QPointer<QWidget> m_window;
    QAbstractButton* m_button;
};

} // namespace

// Helpers of these journeys that need the fixture.
class ChartJourney : public JourneyTest
{
protected:
    // The administrator, from the accounting window's settings page: group 2
    // named Group (EntryAllowed "0" or "1"), then the users "member" (in the
    // demo's group and Group) and "outsider" (in the demo's group only), both
    // with Password. Ends back on the accounting page.
    void addGroupWithMemberAndOutsider(TfmAccountingMod* Module, const QString& Group, const QString& EntryAllowed,
                                       const QString& Password)
    {
        click(Module->sbSettings);
        click(Module->bbEditGroups);
        ASSERT_TRUE(fmEditGroups->isVisible());
        click(fmEditGroups->DBNavigator1->button(DBNavigator::nbInsert));
        const int newGroup = fmEditGroups->DBGrid1->model()->rowCount() - 1;
        typeCell(fmEditGroups->DBGrid1, newGroup, 0, QStringLiteral("2"));
        typeCell(fmEditGroups->DBGrid1, newGroup, 1, Group);
        typeCell(fmEditGroups->DBGrid1, newGroup, 2, EntryAllowed);
        ASSERT_FALSE(HasFatalFailure());
        click(fmEditGroups->bbSave);
        ASSERT_TRUE(noErrorShown());
        click(fmEditGroups->BitBtn3);
        click(Module->sbAccounting);
        TfmUsersMod* users = openUsers();
        ASSERT_NE(users, nullptr);
        addUser(users, QStringLiteral("member"), QStringLiteral("عضو المشاريع"), QStringLiteral("admin"),
                {QStringLiteral("الإدارة"), Group}, Password);
        addUser(users, QStringLiteral("outsider"), QStringLiteral("محاسب الفرع"), QStringLiteral("admin"),
                {QStringLiteral("الإدارة")}, Password);
        ASSERT_FALSE(HasFatalFailure());
        click(users->SpeedButton1);
    }

    // The next login, as User, through the login form.
    void logInAgainAs(const QString& User, const QString& Password)
    {
        restartProgram();
        ASSERT_FALSE(HasFatalFailure());
        typeText(fmPass->edUser, User);
        ASSERT_TRUE(logIn(Password));
    }

    // The member's login, the accounting window, its chart, and in it the
    // top branch [6] Group made private to the group of that name. The chart
    // stays open.
    void memberMakesPrivateBranch(const QString& Group, const QString& Password, TfmAccountingMod*& Module,
                                  TfmAccountsTree*& Tree)
    {
        logInAgainAs(QStringLiteral("member"), Password);
        ASSERT_FALSE(HasFatalFailure());
        Module = openAccounting();
        ASSERT_NE(Module, nullptr);
        Tree = openChart(Module);
        ASSERT_NE(Tree, nullptr);
        addFromChart(Tree, QString(), Tree->lmNewMainAccount, Group, QString(), QStringLiteral("6"),
                     [&](TfmAddAccount* d) {
                         EXPECT_TRUE(d->cxPrivate->isChecked());
                         const int group = d->cbGroups->findText(Group);
                         ASSERT_GE(group, 0);
                         chooseFromList(d->cbGroups, group);
                     });
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(accountRow(QStringLiteral("6"), "IsPrivate, GroupID"), QStringLiteral("1|2"));
    }

    // The administrator's login, the accounting window and its chart.
    void logInAndOpenTheChart(TfmAccountingMod*& Module, TfmAccountsTree*& Tree)
    {
        Module = startAtAccounting();
        ASSERT_NE(Module, nullptr);
        Tree = openChart(Module);
        ASSERT_NE(Tree, nullptr);
    }

    // The chart window, opened by its button on the accounting window.
    TfmAccountsTree* openChart(TfmAccountingMod* Module)
    {
        click(Module->sbAccountsTree);
        EXPECT_NE(fmAccountsTree, nullptr);
        if (fmAccountsTree) {
            EXPECT_TRUE(fmAccountsTree->isVisible());
            EXPECT_FALSE(fmAccountsTree->bbSelect->isVisible());   // the chart, not a picker
        }
        return fmAccountsTree;
    }

    // Adds a branch or an account through the account dialog that Command
    // opens from the menu on the node of Caption. SuggestedCode is what the
    // dialog offers; Code (when not empty) is typed over it.
    void addFromChart(TfmAccountsTree* Tree, const QString& Caption, QAction* Command, const QString& Name,
                      const QString& SuggestedCode, const QString& Code,
                      const std::function<void(TfmAddAccount*)>& More = {})
    {
        auto shown = whenShown<TfmAddAccount>([=](TfmAddAccount* d) {
            EXPECT_EQ(d->edAccountCode->text(), SuggestedCode) << Name.toStdString();
            typeText(d->edAccountName, Name);
            if (!Code.isEmpty())
                typeText(d->edAccountCode, Code);
            if (More)
                More(d);
            click(d->bbAdd);
            if (d->isVisible()) {
                ADD_FAILURE() << "the account dialog stayed open for " << Name.toStdString();
                click(d->BitBtn3);
            }
        });
        treeCommand(Tree, Caption, Command);
        ASSERT_TRUE(*shown) << "no account dialog for " << Name.toStdString();
        ASSERT_TRUE(noErrorShown());
    }

    // The information sheet that "معلومات" opens on the node of Caption;
    // Check runs while it shows, then "تم" closes it.
    void accountSheet(TfmAccountsTree* Tree, const QString& Caption, const std::function<void(TfmAccountInfo*)>& Check)
    {
        auto shown = whenShown<TfmAccountInfo>([=](TfmAccountInfo* s) {
            Check(s);
            if (s->isVisible())
                click(s->bbClose);
        });
        treeCommand(Tree, Caption, Tree->lmAccountInfo);
        ASSERT_TRUE(*shown);
        ASSERT_TRUE(noErrorShown());
    }

    // A role holding Rights, made in the roles editor of the main window.
    void addRole(const QString& Name, const std::function<void(TfmEditRoles*)>& Rights)
    {
        clickTab(fmMain->PageControl1, fmMain->tsManage);
        click(fmMain->sbPermissions);
        TfmEditRoles* roles = fmEditRoles;
        ASSERT_NE(roles, nullptr);
        ASSERT_TRUE(roles->isVisible());
        click(roles->DBNavigator1->button(DBNavigator::nbInsert));
        typeText(roles->edRole, Name);
        typeText(roles->edRoleDesc, Name);
        Rights(roles);
        click(roles->bbApply);
        ASSERT_TRUE(noErrorShown());
        EXPECT_EQ(takeMessages(), QStringList{QStringLiteral("تم تطبيق الصلاحيات على ") + Name});
        click(roles->BitBtn3);
    }

    // Presses Button, which opens the account picker titled Caption, and
    // chooses the account of Code in it.
    void chooseInPicker(QAbstractButton* Button, const QString& Code, const QString& Caption)
    {
        auto picked = whenPickerShown([=](TfmAccountsTree* t) {
            EXPECT_EQ(t->laTitle->text(), Caption);
            pickAccount(t, Code);
        });
        click(Button);
        ASSERT_TRUE(*picked) << "no picker for " << Code.toStdString();
    }

    // Messages shown since the last call, in order; forgets them.
    QStringList takeMessages()
    {
        QStringList texts;
        for (const auto& m : prompts->messages())
            texts << m.text;
        prompts->clear();
        return texts;
    }

    // A committed Accounts row (columns joined by '|'), read back on a
    // connection of its own with the saved database login.
    QString accountRow(const QString& Code, const char* Columns)
    {
        const QStringList rows = readRows(QStringLiteral("select %1 from Accounts where Code = :C").arg(QLatin1String(Columns)),
                                          Code);
        EXPECT_LE(rows.size(), 1);
        return rows.value(0);
    }

    QStringList readRows(const QString& Sql, const QString& Param = QString())
    {
        return storedRows(Sql, Param.isNull() ? QVariantMap() : QVariantMap{{QStringLiteral("C"), Param}});
    }
};

TEST_P(ChartJourney, ANewUserBuildsBranchesAndAccountsPostsToThemAndReadsTheirBalances)
{
    TfmAccountingMod* module = nullptr;
    TfmAccountsTree* tree = nullptr;
    logInAndOpenTheChart(module, tree);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(nodeIndex(tree, QStringLiteral("[1] الأصول")).isValid());

    // ---- A top-level branch, from the empty space of the chart ----
    addFromChart(tree, QString(), tree->lmNewMainAccount, QStringLiteral("المشاريع"), QString(), QStringLiteral("6"),
                 [](TfmAddAccount* d) {
                     EXPECT_EQ(d->windowTitle(), QStringLiteral("إضافة فرع جديد"));
                     EXPECT_EQ(d->laParent->text(), QStringLiteral("لا يوجد"));
                     // Private to one of the user's groups, always.
                     EXPECT_TRUE(d->cxPrivate->isChecked());
                     EXPECT_FALSE(d->cxPrivate->isEnabled());
                     EXPECT_EQ(d->cbGroups->currentText(), QStringLiteral("الإدارة"));
                 });
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(tree->TreeView1->currentIndex().data().toString(), QStringLiteral("[6] المشاريع"));
    EXPECT_EQ(accountRow(QStringLiteral("6"), "AccountType, AccountName, ParentAccountID, IsPrivate, Enabled"),
              QStringLiteral("2|المشاريع|0|1|1"));

    // ---- A branch under it, and two accounts under that branch ----
    addFromChart(tree, QStringLiteral("[6] المشاريع"), tree->lmNewBranch, QStringLiteral("مشروع الجسر"), QString(),
                 QStringLiteral("61"), [](TfmAddAccount* d) {
                     EXPECT_EQ(d->laParent->text(), QStringLiteral("[6] المشاريع"));
                     EXPECT_TRUE(d->cxPrivate->isChecked());   // below a private top branch
                 });
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(tree->TreeView1->currentIndex().data().toString(), QStringLiteral("[61] مشروع الجسر"));
    addFromChart(tree, QStringLiteral("[61] مشروع الجسر"), tree->lmAddAccount, QStringLiteral("مواد المشروع"), QString(),
                 QStringLiteral("611"), [](TfmAddAccount* d) {
                     EXPECT_EQ(d->windowTitle(), QStringLiteral("إضافة حساب جديد"));
                     typeText(d->edDetails, QStringLiteral("إسمنت وحديد"));
                 });
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(tree->TreeView1->currentIndex().data().toString(), QStringLiteral("[611] مواد المشروع"));
    // The next account under the same branch is offered the next code.
    addFromChart(tree, QStringLiteral("[61] مشروع الجسر"), tree->lmAddAccount, QStringLiteral("أجور المشروع"),
                 QStringLiteral("612"), QString());
    ASSERT_FALSE(HasFatalFailure());
    // An account under a branch of the demo chart takes the code after its last account.
    addFromChart(tree, QStringLiteral("[4] الإيرادات"), tree->lmAddAccount, QStringLiteral("إيرادات المشاريع"),
                 QStringLiteral("42"), QString());
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(accountRow(QStringLiteral("611"), "AccountType, AccountName, Description, Enabled"),
              QStringLiteral("1|مواد المشروع|إسمنت وحديد|1"));
    EXPECT_EQ(accountRow(QStringLiteral("42"), "AccountType, AccountName, Enabled"),
              QStringLiteral("1|إيرادات المشاريع|1"));
    EXPECT_EQ(takeMessages(), QStringList());

    // ---- Changed: renamed and recoded ----
    clickNode(tree, QStringLiteral("[6] المشاريع"));
    clickNode(tree, QStringLiteral("[61] مشروع الجسر"));
    auto modified = whenShown<TfmAddAccount>([](TfmAddAccount* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("تعديل حساب/فرع"));
        EXPECT_EQ(d->bbAdd->text(), QStringLiteral("تعديل"));
        EXPECT_EQ(d->edAccountName->text(), QStringLiteral("أجور المشروع"));
        EXPECT_EQ(d->edAccountCode->text(), QStringLiteral("612"));
        typeText(d->edAccountName, QStringLiteral("أجور العمال"));
        typeText(d->edAccountCode, QStringLiteral("615"));
        click(d->bbAdd);
    });
    treeCommand(tree, QStringLiteral("[612] أجور المشروع"), tree->lmModifyAccount);
    ASSERT_TRUE(*modified);
    ASSERT_TRUE(noErrorShown());
    EXPECT_EQ(tree->TreeView1->currentIndex().data().toString(), QStringLiteral("[615] أجور العمال"));
    EXPECT_EQ(accountRow(QStringLiteral("615"), "AccountName"), QStringLiteral("أجور العمال"));
    EXPECT_EQ(accountRow(QStringLiteral("612"), "AccountName"), QString());

    // ---- Moved to another branch: the move command, then a drop ----
    clickNode(tree, QStringLiteral("[5] المصروفات"));
    clickNode(tree, QStringLiteral("[6] المشاريع"));
    clickNode(tree, QStringLiteral("[61] مشروع الجسر"));
    prompts->answerQuestion(true);
    treeCommand(tree, QStringLiteral("[615] أجور العمال"), tree->lmChangeBranch);
    dropOn(tree, QStringLiteral("[5] المصروفات"));
    ASSERT_TRUE(noErrorShown());
    ASSERT_FALSE(prompts->recorded().empty());
    EXPECT_EQ(prompts->recorded().back().text,
              QStringLiteral("هل تُريد تحويل \n[615] أجور العمال\nإلى الفرع [5] المصروفات"));
    EXPECT_EQ(tree->TreeView1->currentIndex().data().toString(), QStringLiteral("[615] أجور العمال"));
    EXPECT_EQ(accountRow(QStringLiteral("615"), "ParentAccountID"), accountRow(QStringLiteral("5"), "AccountID"));
    prompts->clear();
    // The chains the database keeps for deciding who may see an account
    // follow what the window did: the moved account's now runs through [5],
    // the new account's through its private branches.
    const auto chainOf = [&](const QString& Code) {
        return readRows(QStringLiteral("select c.AncestorID, c.AncestorParent from AccountChains c "
                                       "join Accounts a on a.AccountID = c.AccountID where a.Code = :C "
                                       "order by c.AncestorID"),
                        Code);
    };
    const auto idOf = [&](const char* Code) { return accountRow(QString::fromLatin1(Code), "AccountID"); };
    EXPECT_EQ(chainOf(QStringLiteral("615")), (QStringList{idOf("5") + QStringLiteral("|0"),
                                                           idOf("615") + QLatin1Char('|') + idOf("5")}));
    EXPECT_EQ(chainOf(QStringLiteral("611")), (QStringList{idOf("6") + QStringLiteral("|0"),
                                                           idOf("61") + QLatin1Char('|') + idOf("6"),
                                                           idOf("611") + QLatin1Char('|') + idOf("61")}));
    // Each account's own copy of the parent its chain names, which a
    // posting reads, follows too.
    EXPECT_EQ(accountRow(QStringLiteral("615"), "ChainParent"), idOf("5"));
    EXPECT_EQ(accountRow(QStringLiteral("611"), "ChainParent"), idOf("61"));

    // ---- Entries on the new accounts and on the moved one ----
    postEntry(module, QStringLiteral("300"), QStringLiteral("611"), QStringLiteral("11"), QStringLiteral("شراء مواد"));
    ASSERT_FALSE(HasFatalFailure());
    postEntry(module, QStringLiteral("75"), QStringLiteral("615"), QStringLiteral("11"), QStringLiteral("أجور أسبوع"));
    ASSERT_FALSE(HasFatalFailure());
    postEntry(module, QStringLiteral("75"), QStringLiteral("11"), QStringLiteral("615"), QStringLiteral("أجور مردودة"));
    ASSERT_FALSE(HasFatalFailure());
    postEntry(module, QStringLiteral("1250.5"), QStringLiteral("12"), QStringLiteral("42"),
              QStringLiteral("دفعة من المشروع"));
    ASSERT_FALSE(HasFatalFailure());

    // ---- The balances in the information sheets ----
    clickNode(tree, QStringLiteral("[6] المشاريع"));
    clickNode(tree, QStringLiteral("[61] مشروع الجسر"));
    accountSheet(tree, QStringLiteral("[611] مواد المشروع"), [](TfmAccountInfo* s) {
        EXPECT_EQ(s->windowTitle(), QStringLiteral("معلومات حساب"));
        EXPECT_EQ(s->edAccountName->text(), QStringLiteral("مواد المشروع"));
        EXPECT_EQ(s->edCode->text(), QStringLiteral("611"));
        EXPECT_EQ(s->edParent->text(), QStringLiteral("[61] مشروع الجسر"));
        EXPECT_EQ(s->edGroup->text(), QStringLiteral("الإدارة"));
        EXPECT_EQ(s->meDescription->toPlainText(), QStringLiteral("إسمنت وحديد"));
        EXPECT_EQ(s->edBalance->text(), QStringLiteral("300.00"));
        EXPECT_EQ(s->laCreditDebit1->text(), QStringLiteral("مدين"));
        EXPECT_EQ(s->laCurrency->text(), QStringLiteral("د.أ"));
        EXPECT_FALSE(s->bbCloseAccount->isVisible());   // not at zero
    });
    ASSERT_FALSE(HasFatalFailure());
    clickNode(tree, QStringLiteral("[4] الإيرادات"));
    accountSheet(tree, QStringLiteral("[42] إيرادات المشاريع"), [](TfmAccountInfo* s) {
        EXPECT_EQ(s->edBalance->text(), QStringLiteral("1,250.50"));
        EXPECT_EQ(s->laCreditDebit1->text(), QStringLiteral("دائن"));
        EXPECT_EQ(s->edGroup->text(), QStringLiteral("كل المجموعات"));
    });
    ASSERT_FALSE(HasFatalFailure());
    // A branch shows no balance.
    accountSheet(tree, QStringLiteral("[61] مشروع الجسر"), [](TfmAccountInfo* s) {
        EXPECT_EQ(s->windowTitle(), QStringLiteral("معلومات فرع"));
        EXPECT_FALSE(s->edBalance->isVisible());
        EXPECT_FALSE(s->bbCloseAccount->isVisible());
    });
    ASSERT_FALSE(HasFatalFailure());

    // ---- The sheet's print ----
    auto printed = whenShown<TfmAccountInfo>([](TfmAccountInfo* s) { click(s->bbReport); });
    treeCommand(tree, QStringLiteral("[42] إيرادات المشاريع"), tree->lmAccountInfo);
    ASSERT_TRUE(*printed);
    ASSERT_TRUE(noErrorShown());
    EXPECT_FALSE(fmAccountInfo->isVisible());
    const QString sheetText = saveShownReportAsPdfText(QStringLiteral("sheet.pdf"));
    EXPECT_TRUE(containsArabic(sheetText, QStringLiteral("معلومات الحساب: إيرادات المشاريع"))) << sheetText.toStdString();
    EXPECT_TRUE(containsArabic(sheetText, DemoTitle)) << sheetText.toStdString();
    EXPECT_TRUE(sheetText.contains(QStringLiteral("1,250.50"))) << sheetText.toStdString();
    EXPECT_TRUE(containsArabic(sheetText, QStringLiteral("دائن"))) << sheetText.toStdString();

    // ---- The printed tree ----
    click(tree->bbReport);
    ASSERT_TRUE(noErrorShown());
    const QString treeText = saveShownReportAsPdfText(QStringLiteral("tree.pdf"));
    for (const char* name : {"شجرة الحسابات", "المشاريع", "مشروع الجسر", "مواد المشروع", "أجور العمال",
                             "إيرادات المشاريع", "الأصول", "الصندوق"})
        EXPECT_TRUE(containsArabic(treeText, QString::fromUtf8(name))) << name << "\n" << treeText.toStdString();
    for (const char* code : {"611", "615", "42"})
        EXPECT_TRUE(treeText.contains(QString::fromLatin1(code))) << code << "\n" << treeText.toStdString();

    // ---- The ledger statement of the new account ----
    const QDate today = QDate::currentDate();
    showLedgerStatement(module, QStringLiteral("42"), today.addDays(-1), today);
    ASSERT_FALSE(HasFatalFailure());
    // The chart that stood open while the report's picker chose the account
    // is the chart again.
    EXPECT_TRUE(tree->isVisible());
    EXPECT_FALSE(tree->isModal());
    EXPECT_FALSE(tree->bbSelect->isVisible());
    EXPECT_EQ(tree->laTitle->text(), QString());
    EXPECT_EQ(fmGeneralReport->laCreditTotal->Text.trimmed(), QStringLiteral("1,250.50 د.أ"));
    EXPECT_EQ(fmGeneralReport->laDebitTotal->Text.trimmed(), QStringLiteral("0.00 د.أ"));
    EXPECT_EQ(fmGeneralReport->laClose->Text.trimmed(), QStringLiteral("1,250.50 دائن"));
    const QString ledgerText = saveShownReportAsPdfText(QStringLiteral("ledger.pdf"));
    EXPECT_TRUE(containsArabic(ledgerText, QStringLiteral("دفعة من المشروع"))) << ledgerText.toStdString();

    // ---- The entry's details: the information of a line's account ----
    QTableWidget* journal = fmTransactions->StringGrid1;
    const int paid = rowOf(journal, TfmTransactions::ColTitle, QStringLiteral("دفعة من المشروع"));
    ASSERT_GE(paid, 0);
    clickRow(journal, paid, TfmTransactions::ColTitle);
    click(fmTransactions->bbDelails);
    ASSERT_TRUE(fmTransDetails->isVisible());
    QTableWidget* lines = fmTransDetails->StringGrid1;
    const int revenue = rowOf(lines, TfmTransDetails::ColAccount, QStringLiteral("[42] إيرادات المشاريع"));
    ASSERT_GE(revenue, 0);
    clickRow(lines, revenue, TfmTransDetails::ColAccount);
    click(fmTransDetails->bbAccountInfo);
    ASSERT_TRUE(noErrorShown());
    ASSERT_TRUE(fmAccountInfo->isVisible());
    EXPECT_EQ(fmAccountInfo->edAccountName->text(), QStringLiteral("إيرادات المشاريع"));
    EXPECT_EQ(fmAccountInfo->edBalance->text(), QStringLiteral("1,250.50"));
    click(fmAccountInfo->bbClose);
    click(fmTransDetails->bbCancel);

    // ---- An account back at zero closed from its sheet leaves the chart ----
    clickNode(tree, QStringLiteral("[5] المصروفات"));
    prompts->answerQuestion(true);
    accountSheet(tree, QStringLiteral("[615] أجور العمال"), [](TfmAccountInfo* s) {
        EXPECT_EQ(s->edBalance->text(), QStringLiteral("0.00"));
        EXPECT_EQ(s->laCreditDebit1->text(), QString());
        click(s->bbCloseAccount);
    });
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(takeMessages(), QStringList{QStringLiteral("تم إغلاق الحساب")});
    EXPECT_EQ(accountRow(QStringLiteral("615"), "Enabled"), QStringLiteral("0"));
    clickNode(tree, QStringLiteral("[5] المصروفات"));
    EXPECT_FALSE(nodeIndex(tree, QStringLiteral("[615] أجور العمال")).isValid());

    // ---- The accounts grid of the accounting window's settings page ----
    click(module->sbSettings);
    auto grid = whenShown<TfmEditAccounts>([this](TfmEditAccounts* w) {
        const CloseAfter closing(w, w->bbClose);
        DataSetModel* m = w->dsEditAccounts;
        const int codeColumn = m->columnOf(QStringLiteral("CODE"));
        int row = -1;
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->data(m->index(r, codeColumn)).toString() == QStringLiteral("611"))
                row = r;
        ASSERT_GE(row, 0);
        // Its delete, from the keyboard, is refused by the save, for the
        // purchase posted to it: the row stands again at once.
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        QTest::mouseClick(w->DBGrid1->viewport(), Qt::LeftButton, {},
                          w->DBGrid1->visualRect(m->index(row, codeColumn)).center());
        const int rows = m->rowCount();
        prompts->answerQuestion(true);
        typeAhead(QStringLiteral("\u2303\u2326"));
        ASSERT_EQ(m->rowCount(), rows - 1);
        typeAhead(QStringLiteral("\u2303\t"));
        ASSERT_EQ(QApplication::focusWidget(), w->bbSave);
        typeAhead(QStringLiteral("\n"));
        ASSERT_TRUE(fmErrorDlg->isVisible());
        EXPECT_TRUE(fmErrorDlg->meDetail->toPlainText().startsWith(QStringLiteral("لا يُمكن حذف الحساب")))
            << fmErrorDlg->meDetail->toPlainText().toStdString();
        fmErrorDlg->close();
        EXPECT_EQ(m->rowCount(), rows);
        EXPECT_EQ(m->data(m->index(w->DBGrid1->currentIndex().row(), codeColumn)).toString(), QStringLiteral("611"));
        editGridCell(w, row, "ACCOUNTNAME", QStringLiteral("مواد البناء"));
        click(w->bbSave);
    });
    click(module->bbEditAccounts);
    ASSERT_TRUE(*grid);
    ASSERT_TRUE(noErrorShown());
    EXPECT_EQ(accountRow(QStringLiteral("611"), "AccountName"), QStringLiteral("مواد البناء"));
    click(tree->bbRefresh);
    clickNode(tree, QStringLiteral("[6] المشاريع"));
    clickNode(tree, QStringLiteral("[61] مشروع الجسر"));
    EXPECT_TRUE(nodeIndex(tree, QStringLiteral("[611] مواد البناء")).isValid());
    EXPECT_EQ(takeMessages(), QStringList());
    EXPECT_TRUE(noErrorShown());
}

// The year closed: the income and expense accounts closed into a new
// account, the assets and the capital carried through an intermediate
// account into the new year; then the voucher number set and taken by the
// next entry.
TEST_P(ChartJourney, TheYearIsClosedAndCarriedIntoTheNewYearAndTheVoucherNumberIsSet)
{
    TfmAccountingMod* module = startAtAccounting();
    ASSERT_NE(module, nullptr);
    const QDate today = QDate::currentDate();
    const QDate yearEnd(today.year() - 1, 12, 31);
    const QDate lastDecember(today.year() - 1, 12, 1);
    const QDate newYear(today.year(), 1, 1);

    // ---- The closing and the intermediate accounts, added from the chart ----
    TfmAccountsTree* tree = openChart(module);
    ASSERT_NE(tree, nullptr);
    addFromChart(tree, QStringLiteral("[3] حقوق الملكية"), tree->lmAddAccount, QStringLiteral("ملخص الدخل"),
                 QStringLiteral("32"), QString());
    ASSERT_FALSE(HasFatalFailure());
    addFromChart(tree, QStringLiteral("[3] حقوق الملكية"), tree->lmAddAccount, QStringLiteral("ترحيل الأرصدة"),
                 QStringLiteral("33"), QString());
    ASSERT_FALSE(HasFatalFailure());
    click(tree->BitBtn3);
    EXPECT_FALSE(tree->isVisible());

    // ---- Last year's entries, and one of this year ----
    postEntry(module, QStringLiteral("1000"), QStringLiteral("11"), QStringLiteral("31"), QStringLiteral("رأس المال"),
              lastDecember);
    ASSERT_FALSE(HasFatalFailure());
    postEntry(module, QStringLiteral("800"), QStringLiteral("11"), QStringLiteral("41"), QStringLiteral("مبيعات السنة"),
              lastDecember);
    ASSERT_FALSE(HasFatalFailure());
    postEntry(module, QStringLiteral("300"), QStringLiteral("52"), QStringLiteral("11"), QStringLiteral("إيجار السنة"),
              lastDecember);
    ASSERT_FALSE(HasFatalFailure());
    postEntry(module, QStringLiteral("50"), QStringLiteral("11"), QStringLiteral("41"), QStringLiteral("مبيعات اليوم"));
    ASSERT_FALSE(HasFatalFailure());
    prompts->clear();

    // ---- Closing the income and the expenses into the closing account ----
    click(module->sbSettings);
    ASSERT_TRUE(module->bbCloseAccounts->isVisible());
    click(module->bbCloseAccounts);
    auto* closing = shownWindow<TfmCloseAccounts>();
    ASSERT_NE(closing, nullptr) << "no closing window";
    EXPECT_EQ(closing->windowTitle(), QStringLiteral("إغلاق حسابات"));
    EXPECT_EQ(closing->deCloseDate->GetDate().date(), yearEnd);
    EXPECT_FALSE(closing->deTransToDate->isVisible());
    chooseInPicker(closing->bbSelectClosing, QStringLiteral("32"), QStringLiteral("اختيار حساب الإغلاق"));
    EXPECT_EQ(closing->stClosingAccount->text(), QStringLiteral("[32] ملخص الدخل"));
    for (const QString& code : {QStringLiteral("4"), QStringLiteral("5")})
        chooseInPicker(closing->bbInsert, code, QStringLiteral("اختيار حساب أو فرع لإغلاقه"));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(closing->lbAccounts->count(), 2);
    EXPECT_EQ(closing->lbAccounts->item(0)->text(), QStringLiteral("[4] الإيرادات"));
    QPointer<TfmCloseAccounts> closingWindow = closing;
    prompts->answerQuestion(true);
    click(closing->bbClose);
    EXPECT_TRUE(prompts->recorded().front().text.contains(QStringLiteral("[4] الإيرادات\n[5] ")))
        << prompts->recorded().front().text.toStdString();
    EXPECT_TRUE(prompts->recorded().front().text.contains(FormatDate(yearEnd)));
    ASSERT_TRUE(noErrorShown());
    EXPECT_EQ(takeMessages(), QStringList{QStringLiteral("تم إدراج قيد اﻹغلاق بنجاح، يمكن مراجعته في القيود")});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closingWindow.isNull());
    EXPECT_TRUE(module->isVisible());

    // The journal shows the closing entry at once.
    click(module->sbAccounting);
    QTableWidget* journal = fmTransactions->StringGrid1;
    ASSERT_GT(journal->rowCount(), 0);
    EXPECT_EQ(cell(journal, 0, TfmTransactions::ColTitle), QStringLiteral("إغلاق حسابات"));
    clickRow(journal, 0, TfmTransactions::ColTitle);
    click(fmTransactions->bbDelails);
    ASSERT_TRUE(fmTransDetails->isVisible());
    // Only last year's sales are closed: today's sale lies in the new year.
    EXPECT_EQ(detailLines(), (QStringList{
                                 QStringLiteral("[41] المبيعات|800.00|0.00|إغلاق المبيعات"),
                                 QStringLiteral("[52] الإيجار|0.00|300.00|إغلاق الإيجار"),
                                 QStringLiteral("[32] ملخص الدخل|0.00|500.00|إغلاق في الحساب:  ملخص الدخل"),
                             }));
    click(fmTransDetails->bbCancel);

    // The sales account stands at zero at the year's end and keeps this year's sale.
    showLedgerStatement(module, QStringLiteral("41"), lastDecember, yearEnd);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(fmGeneralReport->laClose->Text.trimmed(), QStringLiteral("0.00"));
    saveShownReportAsPdfText(QStringLiteral("sales-last-year.pdf"));
    showLedgerStatement(module, QStringLiteral("32"), lastDecember, today);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(fmGeneralReport->laClose->Text.trimmed(), QStringLiteral("500.00 دائن"));
    saveShownReportAsPdfText(QStringLiteral("result.pdf"));

    // ---- Carrying the cash and the capital into the new year ----
    click(module->sbSettings);
    click(module->bbTransferAccounts);
    auto* transfer = shownWindow<TfmCloseAccounts>();
    ASSERT_NE(transfer, nullptr) << "no transfer window";
    EXPECT_EQ(transfer->windowTitle(), QStringLiteral("ترحيل حسابات"));
    EXPECT_EQ(transfer->laMiddleAccount->text(), QStringLiteral("حساب وسيط للترحيل"));
    EXPECT_EQ(transfer->deCloseDate->GetDate().date(), yearEnd);
    EXPECT_EQ(transfer->deTransToDate->GetDate().date(), newYear);
    chooseInPicker(transfer->bbSelectClosing, QStringLiteral("33"), QStringLiteral("اختيار حساب الإغلاق"));
    for (const QString& code : {QStringLiteral("1"), QStringLiteral("31")})
        chooseInPicker(transfer->bbInsert, code, QStringLiteral("اختيار حساب أو فرع لإغلاقه"));
    ASSERT_FALSE(HasFatalFailure());
    prompts->answerQuestion(true);
    click(transfer->bbClose);
    ASSERT_TRUE(noErrorShown());
    EXPECT_EQ(takeMessages(), QStringList{QStringLiteral("تم إدراج قيدي الترحيل بنجاح، يمكن مراجعتهما في القيود")});
    click(module->sbAccounting);
    ASSERT_GE(journal->rowCount(), 2);
    EXPECT_EQ(cell(journal, 0, TfmTransactions::ColTitle), QStringLiteral("ترحيل حسابات-فتح"));
    EXPECT_EQ(cell(journal, 1, TfmTransactions::ColTitle), QStringLiteral("ترحيل حسابات-إغلاق"));
    EXPECT_EQ(readRows(QStringLiteral("select a.Code, t.Debit, t.Credit, cast(t.TransTime as date) from Trans t "
                                      "join Accounts a on a.AccountID = t.AccountID join TransTitles tt on "
                                      "tt.EntryID = t.EntryID where tt.Title = :C order by t.TransID"),
                       QStringLiteral("ترحيل حسابات-فتح")),
              (QStringList{
                  QStringLiteral("11|1500|0|") + newYear.toString(Qt::ISODate),
                  QStringLiteral("31|0|1000|") + newYear.toString(Qt::ISODate),
                  QStringLiteral("33|0|500|") + newYear.toString(Qt::ISODate),
              }));

    // The cash of last year ends at zero; the new year opens with it.
    showLedgerStatement(module, QStringLiteral("11"), lastDecember, yearEnd);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(fmGeneralReport->laDebitTotal->Text.trimmed(), QStringLiteral("1,800.00 د.أ"));
    EXPECT_EQ(fmGeneralReport->laCreditTotal->Text.trimmed(), QStringLiteral("1,800.00 د.أ"));
    saveShownReportAsPdfText(QStringLiteral("cash-last-year.pdf"));
    showLedgerStatement(module, QStringLiteral("11"), newYear, today);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(fmGeneralReport->laDebitTotal->Text.trimmed(), QStringLiteral("1,550.00 د.أ"));
    EXPECT_EQ(fmGeneralReport->laClose->Text.trimmed(), QStringLiteral("1,550.00 مدين"));
    const QString cashText = saveShownReportAsPdfText(QStringLiteral("cash-new-year.pdf"));
    EXPECT_TRUE(containsArabic(cashText, QStringLiteral("ترحيل الصندوق"))) << cashText.toStdString();

    // The intermediate account is back at zero, and its sheet offers to close it.
    tree = openChart(module);
    clickNode(tree, QStringLiteral("[3] حقوق الملكية"));
    accountSheet(tree, QStringLiteral("[33] ترحيل الأرصدة"), [](TfmAccountInfo* s) {
        EXPECT_EQ(s->edBalance->text(), QStringLiteral("0.00"));
        EXPECT_TRUE(s->bbCloseAccount->isVisible());
    });
    ASSERT_FALSE(HasFatalFailure());
    click(tree->BitBtn3);

    // ---- The voucher number ----
    click(module->sbSettings);
    EXPECT_EQ(module->bbSetTransNum->text(), QStringLiteral("ضبط رقم القيد"));   // the settings' name of the number
    click(module->bbSetTransNum);
    auto* numbering = shownWindow<TfmSetTransNum>();
    ASSERT_NE(numbering, nullptr) << "no voucher-number window";
    EXPECT_EQ(numbering->windowTitle(), QStringLiteral("ضبط رقم القيد"));
    EXPECT_EQ(numbering->laNum->text(), QStringLiteral("رقم القيد الحالي"));
    const QString current = numbering->laTransNum->text();
    EXPECT_EQ(current, cell(journal, 0, TfmTransactions::ColNum).trimmed());
    typeText(numbering->edTransNum, QStringLiteral("12a"));
    click(numbering->bbApply);
    EXPECT_EQ(numbering->laTransNum->text(), current);
    EXPECT_EQ(takeMessages(), QStringList{QStringLiteral("رقم القيد غير صالح: أدخل عدداً صحيحاً من 0 إلى 2147483647")});
    typeText(numbering->edTransNum, QStringLiteral("500"));
    click(numbering->bbApply);
    EXPECT_EQ(numbering->laTransNum->text(), QStringLiteral("500"));
    click(numbering->bbCancel);
    click(module->sbAccounting);
    postEntry(module, QStringLiteral("20"), QStringLiteral("51"), QStringLiteral("11"), QStringLiteral("راتب مقدم"));
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(cell(journal, 0, TfmTransactions::ColTitle), QStringLiteral("راتب مقدم"));
    EXPECT_EQ(cell(journal, 0, TfmTransactions::ColNum).trimmed(), QStringLiteral("501"));
    EXPECT_EQ(takeMessages(), QStringList());
    EXPECT_TRUE(noErrorShown());
}

// A clerk whose role may post entries but not administer accounting: the
// chart opens, every command that changes it stands disabled, the sheet does
// not offer to close an account, and the accounting window's administration
// page stays shut; the clerk still posts.
TEST_P(ChartJourney, AClerkWithoutTheRightToEditTheChartCannotChangeIt)
{
    startAndLogIn();
    ASSERT_FALSE(HasFatalFailure());
    addRole(QStringLiteral("محاسب"), [](TfmEditRoles* r) { click(r->cxAcc); });
    ASSERT_FALSE(HasFatalFailure());
    const QString clerkPassword = QStringLiteral("Kateb-2024x");
    TfmUsersMod* users = openUsers();
    ASSERT_NE(users, nullptr);
    addUser(users, QStringLiteral("clerk"), QStringLiteral("clerk"), QStringLiteral("محاسب"), {QStringLiteral("الإدارة")},
            clerkPassword);
    ASSERT_FALSE(HasFatalFailure());
    click(users->SpeedButton1);

    restartProgram();
    ASSERT_FALSE(HasFatalFailure());
    typeText(fmPass->edUser, QStringLiteral("clerk"));
    ASSERT_TRUE(logIn(clerkPassword));
    ASSERT_NE(fmMain->Security, nullptr);
    EXPECT_FALSE(fmMain->Security->IsAccAdm());
    EXPECT_TRUE(fmMain->Security->CanEditAccounts());

    TfmAccountingMod* module = openAccounting();
    ASSERT_NE(module, nullptr);
    TfmAccountsTree* tree = openChart(module);
    ASSERT_NE(tree, nullptr);
    clickNode(tree, QStringLiteral("[1] الأصول"));
    QMenu* menu = openTreeMenu(tree, QStringLiteral("[13] الذمم المدينة"));
    ASSERT_TRUE(menu->isVisible());
    for (QAction* a : {tree->lmNewMainAccount, tree->lmNewBranch, tree->lmAddAccount, tree->lmDelete,
                       tree->lmModifyAccount, tree->lmChangeBranch}) {
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
        // A click on it does nothing.
        if (a->isVisible())
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
    }
    EXPECT_TRUE(tree->lmAccountInfo->isEnabled());
    menu->hide();
    ASSERT_TRUE(noErrorShown());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // The sheet of an account at zero: no closing for the clerk.
    accountSheet(tree, QStringLiteral("[13] الذمم المدينة"), [](TfmAccountInfo* s) {
        EXPECT_EQ(s->edBalance->text(), QStringLiteral("0.00"));
        EXPECT_FALSE(s->bbCloseAccount->isVisible());
    });
    ASSERT_FALSE(HasFatalFailure());
    click(tree->BitBtn3);

    // The administration page of the accounting window: the accounts grid,
    // closing, carrying and numbering are out of reach.
    click(module->sbSettings);
    for (QPushButton* b : {module->bbEditAccounts, module->bbCloseAccounts, module->bbTransferAccounts,
                           module->bbSetTransNum})
        EXPECT_FALSE(b->isVisible() && b->isEnabled()) << b->text().toStdString();
    click(module->sbAccounting);

    // Posting stays the clerk's work.
    postEntry(module, QStringLiteral("75"), QStringLiteral("13"), QStringLiteral("41"), QStringLiteral("بيع آجل"));
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(cell(fmTransactions->StringGrid1, 0, TfmTransactions::ColUser), QStringLiteral("clerk"));
    EXPECT_EQ(readRows(QStringLiteral("select count(*) from Accounts where Code = :C"), QStringLiteral("13")),
              QStringList{QStringLiteral("1")});
    EXPECT_EQ(takeMessages(), QStringList());
    EXPECT_TRUE(noErrorShown());
}

// A new installation: the database made without the demo has no chart and
// no settings. From the program alone the administrator saves the settings,
// builds a chart and posts a first entry.
TEST_P(ChartJourney, ANewInstallationReachesItsFirstEntryThroughTheProgramAlone)
{
    makeDatabaseAsTheRunCommandDoes(false);
    ASSERT_FALSE(HasFatalFailure());
    startAndLogIn();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(fmMain->Security, nullptr);
    EXPECT_TRUE(fmMain->Security->EntryLocked) << "no settings yet: entries are not allowed";

    // ---- Until the settings allow entries, the chart cannot be changed ----
    TfmAccountingMod* module = openAccounting();
    ASSERT_NE(module, nullptr);
    TfmAccountsTree* tree = openChart(module);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->TreeView1->model()->rowCount(), 0);
    QMenu* menu = openTreeMenu(tree, QString());
    EXPECT_FALSE(tree->lmNewMainAccount->isEnabled());
    menu->hide();
    click(tree->BitBtn3);

    // ---- The settings: the organisation, its currency, entries allowed ----
    clickTab(fmMain->PageControl1, fmMain->tsManage);
    auto saved = whenShown<TfmConfig>([](TfmConfig* w) {
        const CloseAfter closing(w, w->bbCancel);
        EXPECT_TRUE(w->edTitle->text().isEmpty());
        typeText(w->edTitle, QStringLiteral("مكتب الهندسة"));
        typeText(w->edUnit, QStringLiteral("ر.س"));
        typeText(w->edUnitName, QStringLiteral("ريال"));
        if (!w->cxEnabled->isChecked())
            click(w->cxEnabled);
        click(w->bbSave);
        EXPECT_FALSE(w->isVisible()) << "the settings were not saved";
    });
    click(fmMain->sbConfig);
    ASSERT_TRUE(*saved);
    ASSERT_TRUE(noErrorShown());
    EXPECT_EQ(takeMessages(), QStringList());
    EXPECT_FALSE(fmMain->Security->EntryLocked);
    EXPECT_EQ(fmMain->Title, QStringLiteral("مكتب الهندسة"));
    EXPECT_EQ(fmMain->CurrencyUnit, QStringLiteral("ر.س"));

    // ---- The chart, from nothing ----
    module = openAccounting();
    ASSERT_NE(module, nullptr);
    tree = openChart(module);
    ASSERT_NE(tree, nullptr);
    addFromChart(tree, QString(), tree->lmNewMainAccount, QStringLiteral("الأصول"), QString(), QStringLiteral("1"));
    ASSERT_FALSE(HasFatalFailure());
    addFromChart(tree, QStringLiteral("[1] الأصول"), tree->lmAddAccount, QStringLiteral("الصندوق"), QString(),
                 QStringLiteral("11"));
    ASSERT_FALSE(HasFatalFailure());
    addFromChart(tree, QString(), tree->lmNewMainAccount, QStringLiteral("الإيرادات"), QString(), QStringLiteral("2"));
    ASSERT_FALSE(HasFatalFailure());
    addFromChart(tree, QStringLiteral("[2] الإيرادات"), tree->lmAddAccount, QStringLiteral("أتعاب التصميم"), QString(),
                 QStringLiteral("21"));
    ASSERT_FALSE(HasFatalFailure());
    addFromChart(tree, QStringLiteral("[2] الإيرادات"), tree->lmAddAccount, QStringLiteral("أتعاب الإشراف"),
                 QStringLiteral("22"), QString());
    ASSERT_FALSE(HasFatalFailure());
    click(tree->BitBtn3);

    // ---- The cash box in the settings, chosen from the new chart ----
    clickTab(fmMain->PageControl1, fmMain->tsManage);
    auto cash = whenShown<TfmConfig>([](TfmConfig* w) {
        const CloseAfter closing(w, w->bbCancel);
        EXPECT_EQ(w->edTitle->text(), QStringLiteral("مكتب الهندسة"));
        clickTab(w->PageControl1, w->tsStock);
        auto picked = whenPickerShown([](TfmAccountsTree* p) { pickAccount(p, QStringLiteral("11")); });
        click(w->bSelectCash);
        EXPECT_TRUE(*picked);
        EXPECT_EQ(w->edCashAccountID->text(), QStringLiteral("11"));
        click(w->bbSave);
        EXPECT_FALSE(w->isVisible()) << "the settings were not saved";
    });
    click(fmMain->sbConfig);
    ASSERT_TRUE(*cash);
    ASSERT_TRUE(noErrorShown());

    // ---- The first entry ----
    module = openAccounting();
    ASSERT_NE(module, nullptr);
    ASSERT_TRUE(module->sbAddEntry->isVisible());
    auto first = whenShown<TfmAddTrans>([](TfmAddTrans* d) {
        const CloseAfter closing(d, d->bbCancel);
        EXPECT_EQ(d->laCurrency->text(), QStringLiteral("ر.س"));
        typeText(d->edValue, QStringLiteral("2500"));
        pressEnter(d->edValue);
        typeText(d->cbDebitAccount, QStringLiteral("11"));
        pressEnter(d->cbDebitAccount);
        EXPECT_EQ(d->cbDebitAccount->currentText(), QStringLiteral("[11] الصندوق"));
        auto picked = whenPickerShown([](TfmAccountsTree* p) { pickAccount(p, QStringLiteral("22")); });
        click(d->bbSelCreditAcc);
        EXPECT_TRUE(*picked);
        EXPECT_EQ(d->cbCreditAccount->currentText(), QStringLiteral("[22] أتعاب الإشراف"));
        typeText(d->edDetails, QStringLiteral("أتعاب إشراف شهر"));
        click(d->bbOk);
        EXPECT_FALSE(d->isVisible()) << "the entry was not posted";
    });
    click(module->sbAddEntry);
    ASSERT_TRUE(*first);
    ASSERT_TRUE(noErrorShown());
    QTableWidget* journal = fmTransactions->StringGrid1;
    ASSERT_EQ(journal->rowCount(), 1);
    EXPECT_EQ(cell(journal, 0, TfmTransactions::ColTitle), QStringLiteral("أتعاب إشراف شهر"));
    EXPECT_EQ(cell(journal, 0, TfmTransactions::ColValue).trimmed(), QStringLiteral("2,500.00"));
    EXPECT_EQ(readRows(QStringLiteral("select a.Code, t.Debit, t.Credit from Trans t join Accounts a on "
                                      "a.AccountID = t.AccountID order by t.TransID")),
              (QStringList{QStringLiteral("11|2500|0"), QStringLiteral("22|0|2500")}));
    EXPECT_EQ(takeMessages(), QStringList());
    EXPECT_TRUE(noErrorShown());
}

// The chart kept in order: a code another account holds is refused and put
// right, a mistaken account is deleted, a used one and a full branch are
// kept, an account changes its branch through its dialog, the accounts grid
// adds an account, and the chart's own quick entry and general report work
// on it.
TEST_P(ChartJourney, TheChartIsKeptInOrderAndServesEntriesAndReports)
{
    TfmAccountingMod* module = nullptr;
    TfmAccountsTree* tree = nullptr;
    logInAndOpenTheChart(module, tree);
    ASSERT_FALSE(HasFatalFailure());

    // ---- A code that another account holds: refused, then put right ----
    clickNode(tree, QStringLiteral("[4] الإيرادات"));
    auto refused = whenShown<TfmAddAccount>([](TfmAddAccount* d) {
        const CloseAfter closing(d, d->BitBtn3);
        EXPECT_EQ(d->edAccountCode->text(), QStringLiteral("42"));
        typeText(d->edAccountName, QStringLiteral("إيرادات متنوعة"));
        typeText(d->edAccountCode, QStringLiteral("11"));
        click(d->bbAdd);
        ASSERT_TRUE(d->isVisible()) << "a taken code was stored";
        ASSERT_TRUE(fmErrorDlg->isVisible());
        EXPECT_EQ(fmErrorDlg->meDetail->toPlainText(), QStringLiteral("رمز الحساب مستخدم في حساب آخر: 11"));
        click(fmErrorDlg->BitBtn2);
        typeText(d->edAccountCode, QStringLiteral("42"));
        click(d->bbAdd);
        EXPECT_FALSE(d->isVisible());
    });
    treeCommand(tree, QStringLiteral("[4] الإيرادات"), tree->lmAddAccount);
    ASSERT_TRUE(*refused);
    ASSERT_TRUE(noErrorShown());
    EXPECT_EQ(readRows(QStringLiteral("select count(*) from Accounts where Code = :C"), QStringLiteral("11")),
              QStringList{QStringLiteral("1")});
    EXPECT_EQ(accountRow(QStringLiteral("42"), "AccountName"), QStringLiteral("إيرادات متنوعة"));

    // ---- A mistaken account deleted; a used one and a full branch kept ----
    addFromChart(tree, QStringLiteral("[4] الإيرادات"), tree->lmAddAccount, QStringLiteral("خطأ"),
                 QStringLiteral("43"), QString());
    ASSERT_FALSE(HasFatalFailure());
    prompts->answerQuestion(true);
    treeCommand(tree, QStringLiteral("[43] خطأ"), tree->lmDelete);
    ASSERT_TRUE(noErrorShown());
    ASSERT_FALSE(prompts->recorded().empty());
    EXPECT_EQ(prompts->recorded().back().text, QStringLiteral("هل تريد حذف : [43] خطأ"));
    EXPECT_EQ(accountRow(QStringLiteral("43"), "AccountName"), QString());
    EXPECT_FALSE(nodeIndex(tree, QStringLiteral("[43] خطأ")).isValid());
    prompts->clear();
    postEntry(module, QStringLiteral("40"), QStringLiteral("11"), QStringLiteral("42"), QStringLiteral("عمولة"));
    ASSERT_FALSE(HasFatalFailure());
    clickNode(tree, QStringLiteral("[4] الإيرادات"));
    prompts->answerQuestion(true);
    treeCommand(tree, QStringLiteral("[42] إيرادات متنوعة"), tree->lmDelete);
    ASSERT_TRUE(fmErrorDlg->isVisible());
    EXPECT_EQ(fmErrorDlg->stTitle->text(), QStringLiteral("لم يتم حذف الحساب"));
    click(fmErrorDlg->BitBtn2);
    EXPECT_EQ(accountRow(QStringLiteral("42"), "AccountName"), QStringLiteral("إيرادات متنوعة"));
    treeCommand(tree, QStringLiteral("[4] الإيرادات"), tree->lmDelete);
    EXPECT_EQ(takeMessages(), QStringList{QStringLiteral("لايُمكن حذف فرع له حسابات أو فروع")});
    EXPECT_TRUE(noErrorShown());
    // Whatever the refusals left pending is not left hanging: the next
    // change commits cleanly.
    EXPECT_EQ(accountRow(QStringLiteral("4"), "AccountName"), QStringLiteral("الإيرادات"));

    // ---- The account changes its branch through its dialog ----
    clickNode(tree, QStringLiteral("[4] الإيرادات"));
    auto moved = whenShown<TfmAddAccount>([](TfmAddAccount* d) {
        const CloseAfter closing(d, d->BitBtn3);
        EXPECT_EQ(d->laParent->text(), QStringLiteral("[4] الإيرادات"));
        auto picked = whenPickerShown([](TfmAccountsTree* p) {
            EXPECT_NE(p, fmAccountsTree);   // a picker of its own
            EXPECT_EQ(p->laTitle->text(), QStringLiteral("اختيار فرع"));
            pickAccount(p, QStringLiteral("3"));
        });
        click(d->bbUpdate);
        EXPECT_TRUE(*picked);
        EXPECT_EQ(d->laParent->text(), QStringLiteral("[3] حقوق الملكية"));
        click(d->bbAdd);
        EXPECT_FALSE(d->isVisible());
    });
    treeCommand(tree, QStringLiteral("[42] إيرادات متنوعة"), tree->lmModifyAccount);
    ASSERT_TRUE(*moved);
    ASSERT_TRUE(noErrorShown());
    EXPECT_EQ(accountRow(QStringLiteral("42"), "ParentAccountID"), accountRow(QStringLiteral("3"), "AccountID"));
    EXPECT_EQ(tree->TreeView1->currentIndex().data().toString(), QStringLiteral("[42] إيرادات متنوعة"));
    EXPECT_EQ(tree->TreeView1->currentIndex().parent().data().toString(), QStringLiteral("[3] حقوق الملكية"));

    // ---- A new account in the accounts grid ----
    const QString revenueID = accountRow(QStringLiteral("4"), "AccountID");
    click(module->sbSettings);
    auto grid = whenShown<TfmEditAccounts>([revenueID](TfmEditAccounts* w) {
        const CloseAfter closing(w, w->bbClose);
        QTableView* view = w->DBGrid1;
        DataSetModel* m = w->dsEditAccounts;
        const int rows = m->rowCount();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(m->index(0, m->columnOf(QStringLiteral("CODE")))).center());
        QTest::keyClick(view, Qt::Key_Insert);
        ASSERT_EQ(m->rowCount(), rows + 1);
        editGridCell(w, rows, "CODE", QStringLiteral("44"));
        editGridCell(w, rows, "ACCOUNTNAME", QStringLiteral("إيرادات الخدمات"));
        editGridCell(w, rows, "PARENTACCOUNTID", revenueID);
        click(w->bbSave);
        EXPECT_FALSE(fmErrorDlg->isVisible());
    });
    click(module->bbEditAccounts);
    ASSERT_TRUE(*grid);
    ASSERT_TRUE(noErrorShown());
    EXPECT_EQ(accountRow(QStringLiteral("44"), "AccountType, AccountName, ParentAccountID, Enabled"),
              QStringLiteral("1|إيرادات الخدمات|") + revenueID + QStringLiteral("|1"));
    click(module->sbAccounting);

    // ---- The chart's quick entry, on the new account ----
    click(tree->bbRefresh);
    clickNode(tree, QStringLiteral("[1] الأصول"));
    clickNode(tree, QStringLiteral("[4] الإيرادات"));
    ASSERT_TRUE(nodeIndex(tree, QStringLiteral("[44] إيرادات الخدمات")).isValid());
    tree->edSearch->setFocus();
    QTest::keyClick(tree->edSearch, Qt::Key_F2);
    ASSERT_TRUE(tree->Panel2->isVisible()) << "F2 opened no entry panel";
    clickNode(tree, QStringLiteral("[11] الصندوق"));
    click(tree->rbCredit);
    clickNode(tree, QStringLiteral("[44] إيرادات الخدمات"));
    EXPECT_EQ(tree->laDebit->text(), QStringLiteral("[11] الصندوق"));
    EXPECT_EQ(tree->laCredit->text(), QStringLiteral("[44] إيرادات الخدمات"));
    ASSERT_TRUE(tree->laInsertEntry->isVisible());
    auto quick = whenShown<TfmAddTrans>([](TfmAddTrans* d) {
        const CloseAfter closing(d, d->bbCancel);
        EXPECT_EQ(d->cbDebitAccount->currentText(), QStringLiteral("[11] الصندوق"));
        EXPECT_EQ(d->cbCreditAccount->currentText(), QStringLiteral("[44] إيرادات الخدمات"));
        typeText(d->edValue, QStringLiteral("120"));
        pressEnter(d->edValue);
        typeText(d->edDetails, QStringLiteral("خدمة صيانة"));
        click(d->bbOk);
        EXPECT_FALSE(d->isVisible()) << "the quick entry was not posted";
    });
    QTest::mouseClick(tree->laInsertEntry, Qt::LeftButton, {}, tree->laInsertEntry->rect().center());
    ASSERT_TRUE(*quick);
    ASSERT_TRUE(noErrorShown());
    EXPECT_EQ(cell(fmTransactions->StringGrid1, 0, TfmTransactions::ColTitle), QStringLiteral("خدمة صيانة"));

    // ---- The general report of the new account, from the chart ----
    auto report = whenShown<TfmSelectGeneralReport>([](TfmSelectGeneralReport* p) {
        const CloseAfter closing(p, p->bbCancel);
        EXPECT_EQ(p->cbType->currentIndex(), 0);
        EXPECT_TRUE(p->cxAccount->isChecked());
        ASSERT_EQ(p->lbAccounts->count(), 1);
        EXPECT_EQ(p->lbAccounts->item(0)->text(), QStringLiteral("[44] إيرادات الخدمات"));
        click(p->bbSelect);
    });
    treeCommand(tree, QStringLiteral("[44] إيرادات الخدمات"), tree->lmGenReport);
    ASSERT_TRUE(*report);
    ASSERT_TRUE(noErrorShown());
    ASSERT_NE(fmGeneralReport, nullptr);
    EXPECT_EQ(fmGeneralReport->laCreditTotal->Text.trimmed(), QStringLiteral("120.00 د.أ"));
    // Without dates: the net movement, no opening or closing balance.
    EXPECT_TRUE(fmGeneralReport->laNet->Text.startsWith(QStringLiteral("120.00 دينار")))
        << fmGeneralReport->laNet->Text.toStdString();
    const QString text = saveShownReportAsPdfText(QStringLiteral("services.pdf"));
    EXPECT_TRUE(containsArabic(text, QStringLiteral("خدمة صيانة"))) << text.toStdString();
    accountSheet(tree, QStringLiteral("[44] إيرادات الخدمات"), [](TfmAccountInfo* s) {
        EXPECT_EQ(s->edCreditDebitType->text(), QStringLiteral("مدين أو دائن"));
        EXPECT_EQ(s->edParent->text(), QStringLiteral("[4] الإيرادات"));
        EXPECT_EQ(s->edBalance->text(), QStringLiteral("120.00"));
        EXPECT_FALSE(s->edDate->text().isEmpty());
    });
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(takeMessages(), QStringList());
    EXPECT_TRUE(noErrorShown());
}

// The outsider's road. The administrator, in his own group and in a
// branch office's, keeps a private top branch of his group with a bank
// account under it, a bank on that account and a local cheque of the branch
// office: the cheque posts nothing, yet the chart keeps the account. A
// teller of the branch office alone then finds nothing of them: not the
// cheque in the cheques window or its search, not the bank in the cheque
// dialog, not the branch in the chart.
TEST_P(ChartJourney, ACashierOutsideAPrivateBranchFindsNothingOfItsBankOrCheque)
{
    const QString Office = QStringLiteral("الفرع");
    const QString Teller = QStringLiteral("teller");
    const QString TellerPassword = QStringLiteral("Sunduq-2024x");
    const QString PrivateBank = QStringLiteral("البنك الخاص");
    TfmAccountingMod* module = startAtAccounting();
    ASSERT_NE(module, nullptr);

    // ---- The branch office: its group, a teller's role and the teller ----
    click(module->sbSettings);
    click(module->bbEditGroups);
    ASSERT_TRUE(fmEditGroups->isVisible());
    ASSERT_TRUE(QTest::qWaitForWindowActive(fmEditGroups));
    QTableView* groups = fmEditGroups->DBGrid1;
    QTest::mouseClick(groups->viewport(), Qt::LeftButton, {}, groups->visualRect(groups->model()->index(0, 0)).center());
    typeAhead(QStringLiteral("\u2193"));
    typeAhead(QStringLiteral("2\t") + Office + QStringLiteral("\t1\u2193\u238b\u2303\t\n"));
    ASSERT_TRUE(noErrorShown());
    EXPECT_EQ(readRows(QStringLiteral("select GroupName, EntryAllowed from Groups where GroupID = 2")),
              QStringList{Office + QStringLiteral("|1")});
    click(fmEditGroups->BitBtn3);
    click(module->sbAccounting);
    addRole(QStringLiteral("أمين صندوق"), [](TfmEditRoles* r) {
        click(r->cxChq);
        click(r->cxAccRdr);
    });
    ASSERT_FALSE(HasFatalFailure());
    TfmUsersMod* users = openUsers();
    ASSERT_NE(users, nullptr);
    addUser(users, Teller, QStringLiteral("أمين الصندوق"), QStringLiteral("أمين صندوق"), {Office}, TellerPassword);
    ASSERT_FALSE(HasFatalFailure());
    // The administrator joins the branch office too.
    clickRow(users->sgUsers, rowOf(users->sgUsers, 1, AdminLogin), 2);
    auto joined = whenShown<TfmAddUser>([Office](TfmAddUser* d) {
        tickItem(d->lbGroups, Office);
        click(d->bbAdd);
        if (d->isVisible())
            click(d->bbCancel);
    });
    click(users->bbEdit);
    ASSERT_TRUE(*joined);
    ASSERT_TRUE(noErrorShown());
    click(users->SpeedButton1);

    // ---- A private top branch of the administrators' group, a bank account under it ----
    module = openAccounting();
    ASSERT_NE(module, nullptr);
    TfmAccountsTree* tree = openChart(module);
    ASSERT_NE(tree, nullptr);
    addFromChart(tree, QString(), tree->lmNewMainAccount, QStringLiteral("حسابات خاصة"), QString(), QStringLiteral("7"),
                 [](TfmAddAccount* d) { EXPECT_EQ(d->cbGroups->currentText(), QStringLiteral("الإدارة")); });
    ASSERT_FALSE(HasFatalFailure());
    addFromChart(tree, QStringLiteral("[7] حسابات خاصة"), tree->lmAddAccount, QStringLiteral("حساب البنك الخاص"),
                 QString(), QStringLiteral("71"));
    ASSERT_FALSE(HasFatalFailure());
    click(tree->BitBtn3);

    // ---- A bank on it, for every group, and a local cheque of the branch office ----
    clickTab(fmMain->PageControl1, fmMain->tsMain);
    click(fmMain->sbCheques);
    auto* cheques = fmMain->findChild<TfmChequesMod*>();
    ASSERT_NE(cheques, nullptr);
    click(cheques->sbSettings);
    click(cheques->bbEditBanks);
    auto* banks = cheques->findChild<TfmEditBanks*>();
    ASSERT_NE(banks, nullptr);
    addBank(banks, PrivateBank, QStringLiteral("555"), QStringLiteral("71"), QStringLiteral("21"), QStringLiteral("13"));
    ASSERT_FALSE(HasFatalFailure());
    click(banks->BitBtn3);
    click(cheques->sbMain);
    prompts->answerQuestion(true);   // the new bank covers nothing yet
    auto entered = whenShown<TfmInsertCheque>([PrivateBank, Office](TfmInsertCheque* d) {
        chooseFromList(d->cbDirection, int(TChequeDirection::cdLocalOutgoing));
        chooseFromList(d->cbBank, d->cbBank->findText(PrivateBank));
        chooseFromList(d->cbGroups, d->cbGroups->findText(Office));
        typeText(d->edChequeNo, QStringLiteral("3001"));
        typeText(d->edValue, QStringLiteral("75"));
        typeText(d->cbTitle, QStringLiteral("المستفيد"));
        typeText(d->edDetails, QStringLiteral("رواتب الفرع"));
        click(d->bbOk);
        if (d->isVisible()) {
            ADD_FAILURE() << "the cheque was not registered: " << d->windowTitle().toStdString();
            click(d->bbCancel);
        }
    });
    click(cheques->bbAddOrigCheque);
    ASSERT_TRUE(*entered);
    ASSERT_TRUE(noErrorShown());
    EXPECT_EQ(rowOf(cheques->sgCheques, TfmChequesMod::ColNum, QStringLiteral("3001")), 0);
    EXPECT_EQ(readRows(QStringLiteral("select count(*) from Trans t join Accounts a on a.AccountID = t.AccountID "
                                      "where a.Code = :C"),
                       QStringLiteral("71")),
              QStringList{QStringLiteral("0")})
        << "a local cheque posts nothing";

    // ---- The chart keeps the account the cheque and the bank name ----
    module = openAccounting();
    ASSERT_NE(module, nullptr);
    tree = openChart(module);
    ASSERT_NE(tree, nullptr);
    clickNode(tree, QStringLiteral("[7] حسابات خاصة"));
    prompts->answerQuestion(true);
    treeCommand(tree, QStringLiteral("[71] حساب البنك الخاص"), tree->lmDelete);
    ASSERT_TRUE(fmErrorDlg->isVisible());
    EXPECT_EQ(fmErrorDlg->stTitle->text(), QStringLiteral("لم يتم حذف الحساب"));
    EXPECT_EQ(fmErrorDlg->meDetail->toPlainText(), QStringLiteral("لا يُمكن حذف الحساب، فهو مستخدم في: شيكات، بنوك"));
    click(fmErrorDlg->BitBtn2);
    EXPECT_EQ(accountRow(QStringLiteral("71"), "AccountName"), QStringLiteral("حساب البنك الخاص"));
    click(tree->BitBtn3);

    // ---- The teller ----
    restartProgram();
    ASSERT_FALSE(HasFatalFailure());
    typeText(fmPass->edUser, Teller);
    ASSERT_TRUE(logIn(TellerPassword));
    clickTab(fmMain->PageControl1, fmMain->tsMain);
    click(fmMain->sbCheques);
    cheques = fmMain->findChild<TfmChequesMod*>();
    ASSERT_NE(cheques, nullptr);
    EXPECT_EQ(cheques->sgCheques->rowCount(), 0);
    click(cheques->bbLastCheques);
    EXPECT_EQ(cheques->sgCheques->rowCount(), 0);
    for (const QString& text : {QStringLiteral("رواتب"), QStringLiteral("3001")}) {
        typeText(cheques->edSearch, text);
        pressEnter(cheques->edSearch);
        EXPECT_EQ(cheques->sgCheques->rowCount(), 0) << text.toStdString();
    }
    auto offered = whenShown<TfmInsertCheque>([PrivateBank](TfmInsertCheque* d) {
        EXPECT_GE(d->cbBank->findText(QStringLiteral("البنك التجريبي")), 0);
        EXPECT_EQ(d->cbBank->findText(PrivateBank), -1);
        click(d->bbCancel);
    });
    click(cheques->bbAddOrigCheque);
    ASSERT_TRUE(*offered);
    module = openAccounting();
    ASSERT_NE(module, nullptr);
    tree = openChart(module);
    ASSERT_NE(tree, nullptr);
    EXPECT_FALSE(nodeIndex(tree, QStringLiteral("[7] حسابات خاصة")).isValid());
    typeText(tree->edSearch, QStringLiteral("71"));
    click(tree->bbSearch);
    EXPECT_EQ(tree->lbSearch->count(), 0);
    EXPECT_TRUE(noErrorShown());
}

// A private branch's entries in the journal, each user through the login
// form: the administrator makes a group that posts nothing and two users who
// share the entries' group, one of them also in the new group; that member
// builds a branch private to it and posts between two of its accounts. The
// outsider's journal lists the public entry and nothing of the branch's;
// the member's lists both.
TEST_P(ChartJourney, TheJournalShowsAPrivateBranchsEntriesToItsMembersAlone)
{
    const QString projects = QStringLiteral("المشاريع");
    const QString publicEntry = QStringLiteral("بيع نقدي");
    const QString privateEntry = QStringLiteral("مواد مشروع الجسر");
    const QString longEntry = QStringLiteral("دفعات مشروع الجسر");
    const QString userPassword = QStringLiteral("Mashrou-2024x");
    TfmAccountingMod* module = startAtAccounting();
    ASSERT_NE(module, nullptr);
    postEntry(module, QStringLiteral("40"), QStringLiteral("12"), QStringLiteral("41"), publicEntry);
    ASSERT_FALSE(HasFatalFailure());
    addGroupWithMemberAndOutsider(module, projects, QStringLiteral("0"), userPassword);
    ASSERT_FALSE(HasFatalFailure());

    // The journal's titles on its first page.
    const auto journalTitles = [] {
        QStringList titles;
        EXPECT_NE(fmTransactions, nullptr);
        if (fmTransactions)
            for (int r = 0; r < fmTransactions->StringGrid1->rowCount(); ++r)
                titles << cell(fmTransactions->StringGrid1, r, TfmTransactions::ColTitle);
        return titles;
    };

    // ---- The member builds the branch and posts on it ----
    TfmAccountsTree* tree = nullptr;
    memberMakesPrivateBranch(projects, userPassword, module, tree);
    ASSERT_FALSE(HasFatalFailure());
    addFromChart(tree, QStringLiteral("[6] المشاريع"), tree->lmAddAccount, QStringLiteral("مواد المشروع"), QString(),
                 QStringLiteral("61"));
    addFromChart(tree, QStringLiteral("[6] المشاريع"), tree->lmAddAccount, QStringLiteral("أجور المشروع"),
                 QStringLiteral("62"), QString());
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(accountRow(QStringLiteral("6"), "IsPrivate, GroupID"), QStringLiteral("1|2"));
    click(tree->BitBtn3);
    postEntry(module, QStringLiteral("300"), QStringLiteral("61"), QStringLiteral("62"), privateEntry);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(journalTitles(), (QStringList{privateEntry, publicEntry}));

    // An entry of twelve lines on the branch's two accounts through the
    // vertical editor: more lines than go to the database at once.
    constexpr int Rows = 12;
    auto vertical = whenShown<TfmVerticalEntry>([&longEntry](TfmVerticalEntry* v) {
        typeText(v->edDetails, longEntry);
        EntryGrid* g = v->sgEntry;
        for (int row = 0; row < Rows; ++row) {
            const bool debit = row < Rows / 2;
            typeInCell(g, row, debit ? 0 : 1, QString::number(10 * (row % (Rows / 2) + 1)));
            typeInCell(g, row, 2, debit ? QStringLiteral("61") : QStringLiteral("62"));
            if (row + 1 < Rows)
                typeInCell(g, row, 3, QStringLiteral("دفعة %1").arg(row + 1));   // Enter on the last row adds one
        }
        EXPECT_EQ(v->edDebitTotal->text(), QStringLiteral("210.00"));
        EXPECT_EQ(v->edCreditTotal->text(), QStringLiteral("210.00"));
        click(v->bbInsertEntry);
        if (v->isVisible())
            v->reject();
    });
    click(module->sbVertical);
    ASSERT_TRUE(*vertical);
    ASSERT_TRUE(noErrorShown());
    EXPECT_EQ(journalTitles(), (QStringList{longEntry, privateEntry, publicEntry}));
    EXPECT_EQ(readRows(QStringLiteral("select count(*) || '|' || cast(sum(t.Debit) as integer) from Trans t "
                                      "join TransTitles h on h.EntryID = t.EntryID where h.Title = :C"),
                       longEntry),
              QStringList{QStringLiteral("12|210")});

    // ---- The outsider ----
    logInAgainAs(QStringLiteral("outsider"), userPassword);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(openAccounting(), nullptr);
    EXPECT_EQ(journalTitles(), QStringList{publicEntry});
    // Nor is it found by its number or its title.
    typeText(fmTransactions->edSearch, QStringLiteral("مشروع"));
    click(fmTransactions->bbSearch);
    EXPECT_EQ(journalTitles(), QStringList());
    EXPECT_TRUE(noErrorShown());
}

// A bank open to every group whose own account is private, through each
// user's login: a member of the private branch's group makes the bank on an
// account of the branch and writes an outgoing cheque on it in the group he
// shares with an outsider. The outsider's cheques window lists nothing of
// it, by no list or search; paying it through the cheques routines, or any
// line posted on the private account, is refused naming the account and
// nothing of what it holds. The member then pays it through his window.
TEST_P(ChartJourney, AnOutsiderNeitherListsNorPaysAChequeOfABankOnAPrivateAccount)
{
    const QString projects = QStringLiteral("المشاريع");
    const QString bankName = QStringLiteral("بنك المشاريع");
    const QString userPassword = QStringLiteral("Mashrou-2024x");
    TfmAccountingMod* module = startAtAccounting();
    ASSERT_NE(module, nullptr);
    addGroupWithMemberAndOutsider(module, projects, QStringLiteral("1"), userPassword);
    ASSERT_FALSE(HasFatalFailure());

    const auto openCheques = [] {
        clickTab(fmMain->PageControl1, fmMain->tsMain);
        click(fmMain->sbCheques);
        return fmMain->findChild<TfmChequesMod*>();
    };
    const auto linesOn61 = [this] {
        return readRows(QStringLiteral("select count(*) || '|' || cast(coalesce(sum(t.Debit - t.Credit), 0) as integer) from Trans t "
                                       "join Accounts a on a.AccountID = t.AccountID where a.Code = :C"),
                        QStringLiteral("61"));
    };

    // ---- The member: a private branch, a bank on its account, a cheque ----
    TfmAccountsTree* tree = nullptr;
    memberMakesPrivateBranch(projects, userPassword, module, tree);
    ASSERT_FALSE(HasFatalFailure());
    addFromChart(tree, QStringLiteral("[6] المشاريع"), tree->lmAddAccount, QStringLiteral("حساب بنك المشاريع"),
                 QString(), QStringLiteral("61"));
    ASSERT_FALSE(HasFatalFailure());
    click(tree->BitBtn3);
    postEntry(module, QStringLiteral("840"), QStringLiteral("61"), QStringLiteral("12"), QStringLiteral("إيداع"));
    ASSERT_FALSE(HasFatalFailure());

    TfmChequesMod* cheques = openCheques();
    ASSERT_NE(cheques, nullptr);
    click(cheques->sbSettings);
    click(cheques->bbEditBanks);
    auto* banks = cheques->findChild<TfmEditBanks*>();
    ASSERT_NE(banks, nullptr);
    addBank(banks, bankName, QStringLiteral("888"), QStringLiteral("61"), QStringLiteral("21"), QStringLiteral("13"));
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(cell(banks->sgBanks, rowOf(banks->sgBanks, 1, bankName), TfmEditBanks::ColGroup),
              QStringLiteral("كل المجموعات"));
    click(banks->BitBtn3);
    click(cheques->sbMain);
    prompts->answerQuestion(true);
    auto entered = whenShown<TfmInsertCheque>([bankName, this](TfmInsertCheque* d) {
        chooseFromList(d->cbDirection, int(TChequeDirection::cdOutgoing));
        chooseFromList(d->cbBank, d->cbBank->findText(bankName));
        chooseFromList(d->cbGroups, d->cbGroups->findText(QStringLiteral("الإدارة")));
        typeText(d->edChequeNo, QStringLiteral("3001"));
        typeText(d->edValue, QStringLiteral("5000"));
        typeText(d->cbTitle, QStringLiteral("المقاول"));
        typeText(d->edDetails, QStringLiteral("دفعة المقاول"));
        typeText(d->cbAccount, QStringLiteral("[52] الإيجار"));
        click(d->bbOk);
        if (d->isVisible()) {
            ADD_FAILURE() << "the cheque was not registered: " << prompts->lastText().toStdString();
            click(d->bbCancel);
        }
    });
    click(cheques->bbAddOrigCheque);
    ASSERT_TRUE(*entered);
    ASSERT_TRUE(noErrorShown());
    ASSERT_EQ(rowOf(cheques->sgCheques, TfmChequesMod::ColNum, QStringLiteral("3001")), 0);
    const QStringList chequeIDs = readRows(QStringLiteral("select ChequeID from Cheques where ChequeNum = 3001"));
    ASSERT_EQ(chequeIDs.size(), 1);
    const int chequeID = chequeIDs.first().toInt();
    EXPECT_EQ(linesOn61(), QStringList{QStringLiteral("1|840")});

    // ---- The outsider finds nothing of it ----
    logInAgainAs(QStringLiteral("outsider"), userPassword);
    ASSERT_FALSE(HasFatalFailure());
    cheques = openCheques();
    ASSERT_NE(cheques, nullptr);
    EXPECT_EQ(rowOf(cheques->sgCheques, TfmChequesMod::ColNum, QStringLiteral("3001")), -1);
    click(cheques->bbLastCheques);
    EXPECT_EQ(rowOf(cheques->sgCheques, TfmChequesMod::ColNum, QStringLiteral("3001")), -1);
    for (const QString& text : {QStringLiteral("المقاول"), QStringLiteral("3001"), bankName}) {
        typeText(cheques->edSearch, text);
        pressEnter(cheques->edSearch);
        EXPECT_EQ(rowOf(cheques->sgCheques, TfmChequesMod::ColNum, QStringLiteral("3001")), -1) << text.toStdString();
    }
    ASSERT_TRUE(noErrorShown());

    // Nor may he pay it below the window, three times over, nor post on
    // its bank's account: each refusal names the account, not its figures.
    TCheque store(dmData->IBConnection1, dmData->SQLTransaction1);
    for (int attempt = 0; attempt < 3; ++attempt) {
        ChequeOperations::Request pay;
        pay.ChequeID = chequeID;
        pay.Operation = 2;
        const ChequeOperations::Outcome outcome = ChequeOperations::Apply(store, pay);
        EXPECT_FALSE(outcome.done()) << outcome.Message.toStdString();
        EXPECT_FALSE(outcome.Message.contains(QStringLiteral("840"))) << outcome.Message.toStdString();
    }
    const int entry = dmData->GetNewEntryID();
    ASSERT_GT(entry, 0);
    const QStringList ids = readRows(QStringLiteral("select AccountID from Accounts where Code = :C"),
                                     QStringLiteral("61"));
    ASSERT_EQ(ids.size(), 1);
    EXPECT_FALSE(dmData->AddTrans(ids.first().toInt(), entry, 2, QStringLiteral("صرف"), 5000, 0));
    EXPECT_TRUE(dmData->LastError.contains(QStringLiteral("[61] حساب بنك المشاريع"))) << dmData->LastError.toStdString();
    EXPECT_FALSE(dmData->LastError.contains(QStringLiteral("840"))) << dmData->LastError.toStdString();
    EXPECT_EQ(linesOn61(), QStringList{QStringLiteral("1|840")});
    EXPECT_EQ(readRows(QStringLiteral("select StateID from Cheques where ChequeNum = 3001")), QStringList{"1"});

    // ---- The member pays it through his window ----
    logInAgainAs(QStringLiteral("member"), userPassword);
    ASSERT_FALSE(HasFatalFailure());
    cheques = openCheques();
    ASSERT_NE(cheques, nullptr);
    const int row = rowOf(cheques->sgCheques, TfmChequesMod::ColNum, QStringLiteral("3001"));
    ASSERT_GE(row, 0);
    clickRow(cheques->sgCheques, row, TfmChequesMod::ColNum);
    auto paid = whenShown<TfmModifyCheque>([](TfmModifyCheque* d) {
        click(d->bbOk);
        if (d->isVisible()) {
            ADD_FAILURE() << "the cheque was not paid";
            click(d->BitBtn3);
        }
    });
    click(cheques->bbPayCheque);
    ASSERT_TRUE(*paid);
    ASSERT_TRUE(noErrorShown());
    EXPECT_EQ(prompts->lastText(), QStringLiteral("تم إدراج القيد المزدوج للشيك"));
    EXPECT_EQ(linesOn61(), QStringList{QStringLiteral("2|-4160")});
}

// A client on a private account, through each user's login: a member of the
// private branch's group gives a client group the branch and adds a client
// with an account of its own under it. The outsider, who shares the
// member's other group, finds the client in the clients window by no list
// or search (name, card number, client number); the member finds it by
// each.
TEST_P(ChartJourney, AnOutsiderFindsNoClientOfAPrivateBranchInTheClientsWindow)
{
    const QString projects = QStringLiteral("المشاريع");
    const QString clientName = QStringLiteral("مقاول المشاريع");
    const QString userPassword = QStringLiteral("Mashrou-2024x");
    TfmAccountingMod* module = startAtAccounting();
    ASSERT_NE(module, nullptr);
    addGroupWithMemberAndOutsider(module, projects, QStringLiteral("1"), userPassword);
    ASSERT_FALSE(HasFatalFailure());

    const auto openClients = [] {
        clickTab(fmMain->PageControl1, fmMain->tsMain);
        click(fmMain->sbClients);
        auto* clients = fmMain->findChild<TfmClientsMod*>();
        EXPECT_NE(clients, nullptr);
        if (clients)
            click(clients->sbClients);
        return clients;
    };
    // The rows of the client in the window after a search for Text.
    const auto rowsFound = [clientName](TfmClientsMod* Clients, const QString& Text) {
        typeText(Clients->edSearch, Text);
        click(Clients->bbSearch);
        return rowOf(Clients->sgClients, TfmClientsMod::ccName, clientName);
    };

    // ---- The member: a private branch, a client group on it, a client ----
    TfmAccountsTree* tree = nullptr;
    memberMakesPrivateBranch(projects, userPassword, module, tree);
    ASSERT_FALSE(HasFatalFailure());
    click(tree->BitBtn3);

    TfmClientsMod* clients = openClients();
    ASSERT_NE(clients, nullptr);
    click(clients->sbConfig);
    click(clients->sbClientGroups);
    auto* editor = clients->tsConfig->findChild<TfmEditTable*>();
    ASSERT_NE(editor, nullptr);
    DataSetModel* groups = editor->Datasource1;
    ASSERT_TRUE(groups->insertRows(groups->rowCount(), 1));
    const int groupRow = groups->rowCount() - 1;
    ASSERT_TRUE(groups->setData(groups->index(groupRow, groups->columnOf(QStringLiteral("GroupID"))), 2));
    ASSERT_TRUE(groups->setData(groups->index(groupRow, groups->columnOf(QStringLiteral("GroupName"))), projects));
    ASSERT_TRUE(groups->submit());
    const QModelIndex branch = groups->index(groupRow, groups->columnOf(QStringLiteral("BranchAccountID")));
    editor->DBGrid1->setCurrentIndex(branch);
    auto picked = whenPickerShown([](TfmAccountsTree* p) { pickAccount(p, QStringLiteral("6")); });
    editor->DBGrid1->scrollTo(branch);
    QTest::mouseClick(editor->DBGrid1->viewport(), Qt::LeftButton, {}, editor->DBGrid1->visualRect(branch).center());
    ASSERT_TRUE(*picked);
    click(editor->bbSave);
    ASSERT_TRUE(noErrorShown());
    click(editor->bbClose);

    click(clients->sbClients);
    click(clients->bbAdd);
    auto* dialog = clients->Panel1->findChild<TfmNewClient*>();
    ASSERT_NE(dialog, nullptr);
    typeText(dialog->edClientName, clientName);
    typeText(dialog->edCardID, QStringLiteral("5151"));
    chooseFromList(dialog->cbGroups, dialog->cbGroups->findText(projects));
    ASSERT_TRUE(dialog->cxAddAccount->isEnabled());
    click(dialog->cxAddAccount);
    ASSERT_TRUE(dialog->cxAddAccount->isChecked());
    click(dialog->bbAdd);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(clients->Panel1->findChild<TfmNewClient*>(), nullptr) << prompts->lastText().toStdString();
    ASSERT_TRUE(noErrorShown());
    const QStringList stored = readRows(QStringLiteral("select c.ClientID || '|' || a.Code from Clients c join Accounts a "
                                                       "on a.AccountID = c.AccountID where c.CardID = :C"),
                                        QStringLiteral("5151"));
    ASSERT_EQ(stored.size(), 1);
    const QString clientID = stored.first().section(QLatin1Char('|'), 0, 0);
    EXPECT_TRUE(stored.first().section(QLatin1Char('|'), 1).startsWith(QStringLiteral("CL-")));
    EXPECT_GE(rowsFound(clients, QString()), 0);

    // ---- The outsider finds nothing of it ----
    logInAgainAs(QStringLiteral("outsider"), userPassword);
    ASSERT_FALSE(HasFatalFailure());
    clients = openClients();
    ASSERT_NE(clients, nullptr);
    EXPECT_EQ(rowOf(clients->sgClients, TfmClientsMod::ccName, clientName), -1);
    for (const QString& text : {QString(), QStringLiteral("مقاول"), QStringLiteral("5151"), clientID}) {
        EXPECT_EQ(rowsFound(clients, text), -1) << text.toStdString();
    }
    ASSERT_TRUE(noErrorShown());

    // ---- The member finds it by each ----
    logInAgainAs(QStringLiteral("member"), userPassword);
    ASSERT_FALSE(HasFatalFailure());
    clients = openClients();
    ASSERT_NE(clients, nullptr);
    EXPECT_GE(rowOf(clients->sgClients, TfmClientsMod::ccName, clientName), 0);
    for (const QString& text : {QString(), QStringLiteral("مقاول"), QStringLiteral("5151"), clientID}) {
        EXPECT_GE(rowsFound(clients, text), 0) << text.toStdString();
    }
    ASSERT_TRUE(noErrorShown());
}

INSTANTIATE_TEST_SUITE_P(Engines, ChartJourney,
                         ::testing::Values(TestDatabase::Mode::Embedded, TestDatabase::Mode::Server),
                         [](const ::testing::TestParamInfo<TestDatabase::Mode>& info) {
                             return info.param == TestDatabase::Mode::Embedded ? std::string("Embedded")
                                                                               : std::string("Server");
                         });
