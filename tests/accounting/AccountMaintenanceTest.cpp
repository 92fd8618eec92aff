// Account maintenance from the chart of accounts: the account dialog (add,
// modify, recode, move), the information sheet with its closing command, the
// printed sheet, the printed chart and the accounts grid.

#include "TfmAccountInfo.h"
#include "TfmAccountInfoRep.h"
#include "TfmAccountsTree.h"
#include "TfmAddAccount.h"
#include "TfmEditAccounts.h"
#include "TfmTreeReport.h"

#include "AppTest.h"
#include "ChartInput.h"
#include "DBNavigator.h"
#include "DataSetModel.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "ReportPreview.h"
#include "SchemaUpgrade.h"
#include "ScriptedPrompts.h"
#include "TAccount.h"
#include "TSecurityClass.h"
#include "TdmData.h"
#include "TfmErrorDlg.h"
#include "TfmMain.h"
#include "TfmSelectGeneralReport.h"
#include "TfmTransDetails.h"
#include "TfmTransReport.h"
#include "UserInput.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <functional>

// Failures name the texts rather than their bytes.
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

using testdb::addAccount;
using testdb::exec;
using testdb::scalar;

constexpr int ClerkID = 500;
constexpr int ReaderID = 501;

const QString AllFields = QStringLiteral("يجب إدخال كل الحقول");
const QString NoRight = QStringLiteral("ليس لديك صلاحية للقيام بهذه العملية");
const QString ModifyErrorTitle = QStringLiteral("خطأ أثناء تعديل بيانات الحساب");
const QString SameBranch = QStringLiteral("لا يُمكن إختيار نفس الفرع");
const QString CodeTaken = QStringLiteral("رمز الحساب مستخدم في حساب آخر: ");

// The chart (the clerk is in groups 10 and 20):
//   1  [A]   Assets   top branch, private to group 10, nature D
//   2  [101] Cash     3 [102] Bank     4 [105] Safe     accounts under 1
//   5  [100] Fixed    branch under 1
//   6  [B]   Income   top branch, nature C;  7 [1A] Odd account under 6
//   8  [C]   Small    top branch;  9 [1], 10 [2], 11 [10] accounts under 8
//   12 [D]   Empty    top branch without children
//   13 [E]   Secret   top branch private to group 30 (the clerk is not in it)
class AccountMaintenanceTest : public AppTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        usePrivatePaths();
        testdb::addRole(conn, QStringLiteral("keeper"), QStringLiteral("accadm"));
        testdb::addRole(conn, QStringLiteral("reader"), QStringLiteral("accrdr"));
        testdb::addUser(conn, ClerkID, QStringLiteral("Clerk"), QStringLiteral("The clerk"), QStringLiteral("keeper"));
        testdb::addUser(conn, ReaderID, QStringLiteral("Reader"), QStringLiteral("The reader"), QStringLiteral("reader"));
        exec(conn, QStringLiteral("delete from Config"));
        testdb::addConfig(conn, QDateTime(), QStringLiteral("PurchaseAccountID=0,TaxAccountID=0,Precision=3"));
        execAll({
            "insert into Groups (GroupID, GroupName, EntryAllowed) values (10, 'ten', 1)",
            "insert into Groups (GroupID, GroupName, EntryAllowed) values (20, 'twenty', 1)",
            "insert into Groups (GroupID, GroupName, EntryAllowed) values (30, 'thirty', 1)",
            "insert into UserGroups (UserID, GroupID) values (500, 10)",
            "insert into UserGroups (UserID, GroupID) values (500, 20)",
            "insert into UserGroups (UserID, GroupID) values (501, 10)",
            "set generator AccountIDGen to 100",
        });
        addAccount(conn, 1, 0, 2, QStringLiteral("A"), QStringLiteral("Assets"), 1, 10);
        addAccount(conn, 2, 1, 1, QStringLiteral("101"), QStringLiteral("Cash"));
        addAccount(conn, 3, 1, 1, QStringLiteral("102"), QStringLiteral("Bank"));
        addAccount(conn, 4, 1, 1, QStringLiteral("105"), QStringLiteral("Safe"));
        addAccount(conn, 5, 1, 2, QStringLiteral("100"), QStringLiteral("Fixed"));
        addAccount(conn, 6, 0, 2, QStringLiteral("B"), QStringLiteral("Income"));
        addAccount(conn, 7, 6, 1, QStringLiteral("1A"), QStringLiteral("Odd"));
        addAccount(conn, 8, 0, 2, QStringLiteral("C"), QStringLiteral("Small"));
        addAccount(conn, 9, 8, 1, QStringLiteral("1"), QStringLiteral("One"));
        addAccount(conn, 10, 8, 1, QStringLiteral("2"), QStringLiteral("Two"));
        addAccount(conn, 11, 8, 1, QStringLiteral("10"), QStringLiteral("Ten"));
        addAccount(conn, 12, 0, 2, QStringLiteral("D"), QStringLiteral("Empty"));
        addAccount(conn, 13, 0, 2, QStringLiteral("E"), QStringLiteral("Secret"), 1, 30);
        exec(conn, QStringLiteral("update Accounts set CreditDebitType = 'D' where AccountID = 1"));
        exec(conn, QStringLiteral("update Accounts set CreditDebitType = 'C' where AccountID = 6"));
        conn->transaction()->commit();

        connectData();
        // As the program's start-up does: the data module's own failures
        // reach the error dialog.
        dmData->onShowError = [](const QString& module, const QString& title, const QString& detail, bool warning) {
            TfmMain::ShowError(module, title, detail, warning);
        };
        createSettingsWindows();
        loginAs(ClerkID, QStringLiteral("Clerk"), QStringLiteral("keeper"));
        fmAccountsTree = new TfmAccountsTree();
        fmAddAccount = new TfmAddAccount();
        fmAccountInfo = new TfmAccountInfo();
        fmSelectGeneralReport = new TfmSelectGeneralReport();
        tree = fmAccountsTree;
    }

    void TearDown() override
    {
        ReportPreview::SetHookForTest({});
        delete fmEditAccounts;
        fmEditAccounts = nullptr;
        delete fmSelectGeneralReport;
        delete fmAccountInfo;
        delete fmAddAccount;
        delete fmAccountsTree;
        AppTest::TearDown();
    }

    // One journal line, written directly.
    void line(int account, double debit, double credit)
    {
        exec(conn,
             QStringLiteral("insert into Trans (TransID, TransTime, AccountID, Debit, Credit, EntryID, UserName, "
                            "TransType) values (0, current_timestamp, :A, :D, :C, 1, 'u', 1)"),
             {{QStringLiteral("A"), account}, {QStringLiteral("D"), debit}, {QStringLiteral("C"), credit}});
    }

    void showChart()
    {
        tree->ShowTree(QString(), -1, false, true, -1, false);
        tree->show();
    }

    QStandardItemModel* model() const { return static_cast<QStandardItemModel*>(tree->TreeView1->model()); }

    QModelIndex node(const QString& caption) const
    {
        const QModelIndexList found = model()->match(model()->index(0, 0), Qt::DisplayRole, caption, 1,
                                                     Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? QModelIndex() : found.first();
    }

    void select(const QString& caption)
    {
        tree->LocateCaption(caption);
        ASSERT_EQ(tree->TreeView1->currentIndex().data().toString(), caption);
    }

    // Runs Fill on the account dialog once it is up, presses its button, and
    // closes it if it stayed open (a refusal). True when it was accepted.
    bool onAccountDialog(const std::function<void(TfmAddAccount*)>& Fill, const std::function<void()>& Open)
    {
        bool accepted = false;
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<TfmAddAccount*>(QApplication::activeModalWidget());
            if (d == nullptr) {
                ADD_FAILURE() << "no account dialog";
                return;
            }
            Fill(d);
            QTest::mouseClick(d->bbAdd, Qt::LeftButton);
            if (d->isVisible())
                d->reject();
            else
                accepted = d->result() == QDialog::Accepted;
        });
        Open();
        return accepted;
    }

    // Columns of an Accounts row, joined by '|', as committed.
    QString committedRow(int id, const char* columns = "AccountType, Code, AccountName, Description, "
                                                       "ParentAccountID, CreditDebitType, IsPrivate, GroupID, Enabled")
    {
        auto other = db->connect();
        const QStringList rows = testdb::rows(other.get(),
                                              QStringLiteral("select %1 from Accounts where AccountID = :ID")
                                                  .arg(QString::fromLatin1(columns)),
                                              {{QStringLiteral("ID"), id}});
        return rows.value(0);
    }

    TfmAccountsTree* tree = nullptr;
};

} // namespace

TEST_F(AccountMaintenanceTest, CodeSuggestionFollowsTheGreatestNumericChildCode)
{
    struct Case { int parent; const char* expected; };
    // 101, 102, 105: 106 (a gap is never filled); 1, 2, 10: "2" is the
    // greatest as text; 1A: none; no children: none.
    for (const Case& c : {Case{1, "106"}, Case{8, "3"}, Case{6, ""}, Case{12, ""}})
        EXPECT_EQ(TfmAddAccount::SuggestCode(c.parent), QString::fromLatin1(c.expected)) << c.parent;
    // 106 held by an account elsewhere (disabled even): 107.
    exec(conn, QStringLiteral("insert into Accounts (AccountID, ParentAccountID, AccountType, Code, AccountName, Enabled) "
                              "values (50, 6, 1, '106', 'Elsewhere', 0)"));
    conn->transaction()->commit();
    dmData->Commit();
    EXPECT_EQ(TfmAddAccount::SuggestCode(1), QStringLiteral("107"));
}

TEST_F(AccountMaintenanceTest, OpenPreparesTheDialogForEachKindOfAddition)
{
    TfmAddAccount* d = fmAddAccount;

    // A new top-level branch: private to a group, the box locked, the first group chosen.
    ASSERT_TRUE(d->Open(-1, 2, true, 0));
    EXPECT_EQ(d->windowTitle(), QStringLiteral("إضافة فرع جديد"));
    EXPECT_EQ(d->ParentID, 0);
    EXPECT_EQ(d->laParent->text(), QStringLiteral("لا يوجد"));
    EXPECT_EQ(d->cbType->currentText(), QStringLiteral("فرع"));
    EXPECT_FALSE(d->cbType->isEnabled());
    EXPECT_EQ(d->laAccountName->text(), QStringLiteral("إسم الفرع"));
    EXPECT_EQ(d->laCode->text(), QStringLiteral("رمز الفرع"));
    EXPECT_TRUE(d->cxPrivate->isChecked());
    EXPECT_FALSE(d->cxPrivate->isEnabled());
    EXPECT_FALSE(d->cbGroups->isHidden());
    EXPECT_EQ(d->cbGroups->currentText(), QStringLiteral("ten"));
    EXPECT_EQ(d->edAccountCode->text(), QString());
    EXPECT_EQ(d->bbAdd->text(), QStringLiteral("إضافة"));

    // A new account under Assets: the parent's nature and caption, a suggested code, no privacy box.
    ASSERT_TRUE(d->Open(1, 1, true, 0));
    EXPECT_EQ(d->windowTitle(), QStringLiteral("إضافة حساب جديد"));
    EXPECT_EQ(d->laParent->text(), QStringLiteral("[A] Assets"));
    EXPECT_EQ(d->edAccountCode->text(), QStringLiteral("106"));
    EXPECT_EQ(d->cbCreditDebitType->currentText(), QStringLiteral("مدين فقط"));
    EXPECT_FALSE(d->cbCreditDebitType->isHidden());
    EXPECT_TRUE(d->cxPrivate->isHidden());
    EXPECT_TRUE(d->cbGroups->isHidden());
    EXPECT_EQ(d->laAccountName->text(), QStringLiteral("إسم الحساب"));

    // A new branch under a private top branch is private to that branch's
    // group, and the box and the group cannot be changed.
    ASSERT_TRUE(d->Open(5, 2, true, 0));
    EXPECT_TRUE(d->cxPrivate->isChecked());
    EXPECT_FALSE(d->cxPrivate->isEnabled());
    EXPECT_EQ(d->cbGroups->currentText(), QStringLiteral("ten"));
    EXPECT_FALSE(d->cbGroups->isEnabled());
    // ... and under a public one, public.
    ASSERT_TRUE(d->Open(8, 2, true, 0));
    EXPECT_FALSE(d->cxPrivate->isChecked());
    EXPECT_TRUE(d->cbGroups->isHidden());
    EXPECT_EQ(d->edAccountCode->text(), QStringLiteral("3"));

    // Modifying keeps the account's own nature and fills its fields.
    exec(conn, QStringLiteral("update Accounts set CreditDebitType = 'C', Description = 'the cash box' where AccountID = 2"));
    conn->transaction()->commit();
    dmData->Commit();
    ASSERT_TRUE(d->Open(1, -1, false, 2));
    EXPECT_EQ(d->windowTitle(), QStringLiteral("تعديل حساب/فرع"));
    EXPECT_EQ(d->bbAdd->text(), QStringLiteral("تعديل"));
    EXPECT_EQ(d->edAccountName->text(), QStringLiteral("Cash"));
    EXPECT_EQ(d->edAccountCode->text(), QStringLiteral("101"));
    EXPECT_EQ(d->edDetails->text(), QStringLiteral("the cash box"));
    EXPECT_EQ(d->cbCreditDebitType->currentText(), QStringLiteral("دائن فقط"));
    EXPECT_FALSE(d->cbType->isEnabled());

    // An account that is gone: reported, and nothing to show.
    ASSERT_FALSE(d->Open(1, -1, false, 999));
    EXPECT_TRUE(fmErrorDlg->isVisible());
    EXPECT_EQ(fmErrorDlg->stTitle->text(), QStringLiteral("تعذرت قراءة معلومات الحساب"));
    EXPECT_EQ(fmErrorDlg->meDetail->toPlainText(), QStringLiteral("الرجاء إغلاق الشاشة ثم فتحها مرة أخرى"));
    EXPECT_EQ(d->result(), QDialog::Rejected);
}

TEST_F(AccountMaintenanceTest, TheModifyDialogShowsThePrivacyAsStoredAndSavingKeepsIt)
{
    exec(conn, QStringLiteral("insert into Accounts (AccountID, ParentAccountID, AccountType, Code, AccountName, Enabled, "
                              "IsPrivate, GroupID) values (14, 8, 2, 'C5', 'Kept', 1, 1, 20)"));
    conn->transaction()->commit();
    ScopedScriptedPrompts prompts;
    showChart();
    const struct {
        int id;
        const char* caption;
        bool ticked;
        bool locked;
        const char* group;   // the chosen group while ticked
        const char* stored;  // IsPrivate|GroupID after the save
    } cases[] = {
        {8, "[C] Small", false, false, "", "0|NULL"},           // a public top branch stays public
        {1, "[A] Assets", true, false, "ten", nullptr},         // a private one stays private
        {14, "[C5] Kept", true, false, "twenty", nullptr},      // so does a private branch under a public one
        {5, "[100] Fixed", true, true, "ten", "1|10"},          // under a private branch: that branch's rule
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        const QString before = committedRow(c.id, "IsPrivate, GroupID");
        tree->Reload();
        select(QString::fromUtf8(c.caption));
        EXPECT_TRUE(onAccountDialog([&c](TfmAddAccount* d) {
            EXPECT_EQ(d->cxPrivate->isChecked(), c.ticked);
            EXPECT_EQ(d->cxPrivate->isEnabled(), !c.locked);
            EXPECT_EQ(d->cbGroups->isHidden(), !c.ticked);
            if (c.ticked) {
                EXPECT_EQ(d->cbGroups->currentText(), QString::fromUtf8(c.group));
            }
        }, [this] { tree->lmModifyAccount->trigger(); }));
        EXPECT_TRUE(prompts->messages().empty()) << prompts->lastText().toStdString();
        EXPECT_EQ(committedRow(c.id, "IsPrivate, GroupID"), c.stored ? QString::fromUtf8(c.stored) : before);
    }
}

TEST_F(AccountMaintenanceTest, ANewUserBuildsAChartFromTheChartWindow)
{
    ScopedScriptedPrompts prompts;
    exec(conn, QStringLiteral("delete from Accounts"));
    conn->transaction()->commit();
    dmData->Commit();
    showChart();
    ASSERT_EQ(model()->rowCount(), 0);

    // A top-level branch, from the empty chart.
    ASSERT_TRUE(tree->lmNewMainAccount->isEnabled());
    EXPECT_TRUE(onAccountDialog([](TfmAddAccount* d) {
        d->edAccountName->setText(QStringLiteral("الأصول"));
        d->edAccountCode->setText(QStringLiteral("1"));
    }, [this] { tree->lmNewMainAccount->trigger(); }));
    EXPECT_EQ(committedRow(101), QStringLiteral("2|1|الأصول|الأصول|0|B|1|10|1"));
    EXPECT_EQ(tree->TreeView1->currentIndex().data().toString(), QStringLiteral("[1] الأصول"));

    // A branch under it, then an account under that branch.
    EXPECT_TRUE(onAccountDialog([](TfmAddAccount* d) {
        d->edAccountName->setText(QStringLiteral("النقد"));
        d->edAccountCode->setText(QStringLiteral("11"));
    }, [this] { tree->lmNewBranch->trigger(); }));
    EXPECT_EQ(committedRow(102), QStringLiteral("2|11|النقد|النقد|101|B|1|10|1"));
    EXPECT_EQ(tree->TreeView1->currentIndex().data().toString(), QStringLiteral("[11] النقد"));
    EXPECT_TRUE(onAccountDialog([](TfmAddAccount* d) {
        d->edAccountName->setText(QStringLiteral("الصندوق"));
        d->edAccountCode->setText(QStringLiteral("111"));
        d->cbCreditDebitType->setCurrentIndex(1);
    }, [this] { tree->lmAddAccount->trigger(); }));
    EXPECT_EQ(committedRow(103), QStringLiteral("1|111|الصندوق|الصندوق|102|D|NULL|NULL|1"));
    EXPECT_EQ(tree->TreeView1->currentIndex().data().toString(), QStringLiteral("[111] الصندوق"));

    // The next account under the same branch gets the next code.
    tree->LocateCaption(QStringLiteral("[11] النقد"));
    EXPECT_TRUE(onAccountDialog([](TfmAddAccount* d) {
        EXPECT_EQ(d->edAccountCode->text(), QStringLiteral("112"));
        d->edAccountName->setText(QStringLiteral("البنك"));
    }, [this] { tree->lmAddAccount->trigger(); }));
    EXPECT_EQ(committedRow(104, "Code, ParentAccountID"), QStringLiteral("112|102"));

    // With an account selected, adding under it is refused before any dialog.
    prompts->clear();
    tree->lmAddAccount->trigger();
    tree->lmNewBranch->trigger();
    ASSERT_EQ(prompts->messages().size(), 2u);
    EXPECT_EQ(prompts->messages()[0].text, QStringLiteral("لابد من إختيار فرع"));
    EXPECT_EQ(scalar(conn, QStringLiteral("select count(*) from Accounts")).toInt(), 4);
}

TEST_F(AccountMaintenanceTest, MissingFieldsAndTakenCodesAreRefusedAndNothingIsStored)
{
    ScopedScriptedPrompts prompts;
    TfmAddAccount* d = fmAddAccount;
    struct Case {
        const char* name;
        int parent, type;
        QString accountName, code;
        bool clearGroup;
        QString message;      // a plain message, or
        QString errorDetail;  // the data module's refusal in the error dialog
    };
    const std::vector<Case> cases = {
        {"blank name", 1, 1, QStringLiteral("   "), QStringLiteral("900"), false, AllFields, QString()},
        {"top branch without a group", -1, 2, QStringLiteral("Top"), QStringLiteral("900"), true, AllFields, QString()},
        {"code of another account", 1, 1, QStringLiteral("Till"), QStringLiteral("102"), false, QString(),
         CodeTaken + QStringLiteral("102")},
        {"code in other letters", 8, 2, QStringLiteral("Sub"), QStringLiteral("b"), false, QString(),
         CodeTaken + QStringLiteral("b")},
        {"code of a hidden account", 1, 1, QStringLiteral("Till"), QStringLiteral(" e "), false, QString(),
         CodeTaken + QStringLiteral("e")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts->clear();
        fmErrorDlg->close();
        ASSERT_TRUE(d->Open(c.parent, c.type, true, 0));
        d->open();
        d->edAccountName->setText(c.accountName);
        d->edAccountCode->setText(c.code);
        if (c.clearGroup)
            d->cbGroups->setCurrentIndex(-1);
        QTest::mouseClick(d->bbAdd, Qt::LeftButton);
        EXPECT_TRUE(d->isVisible());   // the dialog stays for another try
        if (!c.message.isEmpty()) {
            EXPECT_EQ(prompts->lastText(), c.message);
        } else {
            ASSERT_TRUE(fmErrorDlg->isVisible());
            EXPECT_EQ(fmErrorDlg->meDetail->toPlainText(), c.errorDetail);
        }
        d->reject();
    }
    EXPECT_EQ(scalar(conn, QStringLiteral("select count(*) from Accounts")).toInt(), 13);
}

TEST_F(AccountMaintenanceTest, ModifyRenamesRecodesAndMovesButKeepsTheTreeATree)
{
    ScopedScriptedPrompts prompts;
    showChart();

    // Rename, recode (its own code in other letters is no clash) and move
    // Fixed from Assets to Small through the parent picker.
    select(QStringLiteral("[100] Fixed"));
    EXPECT_TRUE(onAccountDialog([](TfmAddAccount* d) {
        EXPECT_EQ(d->laParent->text(), QStringLiteral("[A] Assets"));
        d->edAccountName->setText(QStringLiteral("Fixed assets"));
        d->edAccountCode->setText(QStringLiteral("C1"));
        d->edDetails->setText(QStringLiteral("long lived"));
        QTimer::singleShot(0, [] {
            auto* picker = qobject_cast<TfmAccountsTree*>(QApplication::activeModalWidget());
            ASSERT_NE(picker, nullptr);
            EXPECT_NE(picker, fmAccountsTree);   // a picker of its own
            EXPECT_EQ(picker->laTitle->text(), QStringLiteral("اختيار فرع"));
            picker->LocateCaption(QStringLiteral("[C] Small"));
            QTest::mouseClick(picker->bbSelect, Qt::LeftButton);
        });
        QTest::mouseClick(d->bbUpdate, Qt::LeftButton);
        EXPECT_EQ(d->laParent->text(), QStringLiteral("[C] Small"));
    }, [this] { tree->lmModifyAccount->trigger(); }));
    EXPECT_EQ(committedRow(5, "AccountType, Code, AccountName, Description, ParentAccountID, IsPrivate, GroupID"),
              QStringLiteral("2|C1|Fixed assets|long lived|8|1|10"));
    EXPECT_EQ(tree->TreeView1->currentIndex().data().toString(), QStringLiteral("[C1] Fixed assets"));

    // A recode to its own code in small letters is no clash.
    EXPECT_TRUE(dmData->ModifyAccount(5, 8, QStringLiteral("c1"), QStringLiteral("Fixed assets"), QString(), 0, false, 0));
    dmData->SQLTransaction1->rollback();

    // Never under itself or a branch below it.
    exec(conn, QStringLiteral("insert into Accounts (AccountID, ParentAccountID, AccountType, Code, AccountName) "
                              "values (60, 5, 2, 'C11', 'Below')"));
    conn->transaction()->commit();
    tree->Reload();
    for (const auto& [target, detail] : {std::pair{QStringLiteral("[C1] Fixed assets"), SameBranch},
                                         std::pair{QStringLiteral("[C11] Below"),
                                                   QStringLiteral("لايُمكن نقل فرع إلى نفسه أو إلى أحد الفروع التابعة له")}}) {
        SCOPED_TRACE(target.toStdString());
        fmErrorDlg->close();
        select(QStringLiteral("[C1] Fixed assets"));
        EXPECT_FALSE(onAccountDialog([target = target](TfmAddAccount* d) {
            QTimer::singleShot(0, [target] {
                auto* picker = qobject_cast<TfmAccountsTree*>(QApplication::activeModalWidget());
                ASSERT_NE(picker, nullptr);
                picker->LocateCaption(target);
                QTest::mouseClick(picker->bbSelect, Qt::LeftButton);
            });
            QTest::mouseClick(d->bbUpdate, Qt::LeftButton);
        }, [this] { tree->lmModifyAccount->trigger(); }));
        ASSERT_TRUE(fmErrorDlg->isVisible());
        EXPECT_EQ(fmErrorDlg->stTitle->text(), ModifyErrorTitle);
        EXPECT_EQ(fmErrorDlg->meDetail->toPlainText(), detail);
        EXPECT_EQ(committedRow(5, "ParentAccountID"), QStringLiteral("8"));
    }

    // A code another account holds.
    fmErrorDlg->close();
    select(QStringLiteral("[C1] Fixed assets"));
    EXPECT_FALSE(onAccountDialog([](TfmAddAccount* d) { d->edAccountCode->setText(QStringLiteral("1a")); },
                                 [this] { tree->lmModifyAccount->trigger(); }));
    EXPECT_EQ(fmErrorDlg->meDetail->toPlainText(), CodeTaken + QStringLiteral("1a"));
    EXPECT_EQ(committedRow(5, "Code"), QStringLiteral("C1"));
}

TEST_F(AccountMaintenanceTest, InformationSheetShowsTheBalanceAndClosesAnAccountAtZero)
{
    ScopedScriptedPrompts prompts;
    line(2, 100, 0);
    line(2, 0, 100);        // Cash: zero
    line(3, 250.5, 0);      // Bank: one decimal
    line(4, 0.1, 0);
    line(4, 0.2, 0);
    line(4, 0, 0.3);        // Safe: zero at the amount precision
    line(7, 0, 40);         // Odd: a credit balance
    conn->transaction()->commit();
    TfmAccountInfo* sheet = fmAccountInfo;

    struct Case { int id; const char* balance; const char* side; bool offersClose; };
    for (const Case& c : {Case{2, "0.00", "", true}, Case{3, "250.50", "مدين", false}, Case{4, "0.00", "", true},
                          Case{7, "40.00", "دائن", false}}) {
        SCOPED_TRACE(c.id);
        ASSERT_TRUE(sheet->ShowAccount(c.id));
        EXPECT_EQ(sheet->windowTitle(), QStringLiteral("معلومات حساب"));
        EXPECT_FALSE(sheet->edBalance->isHidden());
        EXPECT_EQ(sheet->edBalance->text(), QString::fromLatin1(c.balance));
        EXPECT_EQ(sheet->laCreditDebit1->text(), QString::fromUtf8(c.side));
        EXPECT_EQ(sheet->laCurrency->text(), QStringLiteral("JD"));
        EXPECT_EQ(!sheet->bbCloseAccount->isHidden(), c.offersClose);
    }
    // The other fields of an account.
    ASSERT_TRUE(sheet->ShowAccount(7));
    EXPECT_EQ(sheet->edCode->text(), QStringLiteral("1A"));
    EXPECT_EQ(sheet->edAccountName->text(), QStringLiteral("Odd"));
    EXPECT_EQ(sheet->edParent->text(), QStringLiteral("[B] Income"));
    EXPECT_EQ(sheet->edGroup->text(), QStringLiteral("كل المجموعات"));
    EXPECT_EQ(sheet->edCreditDebitType->text(), QStringLiteral("مدين أو دائن"));
    EXPECT_FALSE(sheet->edDate->text().isEmpty());
    ASSERT_TRUE(sheet->ShowAccount(2));
    EXPECT_EQ(sheet->edGroup->text(), QStringLiteral("ten"));   // its private top branch

    // A branch: no balance, never the closing command.
    ASSERT_TRUE(sheet->ShowAccount(1));
    EXPECT_EQ(sheet->windowTitle(), QStringLiteral("معلومات فرع"));
    EXPECT_EQ(sheet->laAccountName->text(), QStringLiteral("إسم الفرع"));
    EXPECT_EQ(sheet->edParent->text(), QStringLiteral("-"));
    EXPECT_EQ(sheet->edCreditDebitType->text(), QStringLiteral("مدين فقط"));
    EXPECT_TRUE(sheet->edBalance->isHidden());
    EXPECT_TRUE(sheet->bbCloseAccount->isHidden());

    // A missing account.
    prompts->clear();
    EXPECT_FALSE(sheet->ShowAccount(999));
    EXPECT_EQ(prompts->lastText(), QStringLiteral("هذا الحساب غير موجود، الرجاء تحديث البيانات"));

    // Closing from the chart: asked, disabled, gone from the chart.
    showChart();
    tree->TreeView1->expand(node(QStringLiteral("[A] Assets")));
    select(QStringLiteral("[101] Cash"));
    prompts->answerQuestion(true);
    QTimer::singleShot(0, [sheet] {
        EXPECT_TRUE(sheet->isModal() || QApplication::activeModalWidget() == sheet);
        QTest::mouseClick(sheet->bbCloseAccount, Qt::LeftButton);
        QTest::mouseClick(sheet->bbClose, Qt::LeftButton);
    });
    tree->lmAccountInfo->trigger();
    const auto& recorded = prompts->recorded();
    ASSERT_GE(recorded.size(), 2u);
    EXPECT_EQ(recorded[recorded.size() - 2].caption, QStringLiteral("إغلاق حساب"));
    EXPECT_EQ(recorded[recorded.size() - 2].text, QStringLiteral("هل تريد إغلاق الحساب: Cash"));
    EXPECT_EQ(prompts->lastText(), QStringLiteral("تم إغلاق الحساب"));
    EXPECT_EQ(committedRow(2, "Enabled"), QStringLiteral("0"));
    tree->TreeView1->expand(node(QStringLiteral("[A] Assets")));
    EXPECT_TRUE(node(QStringLiteral("[105] Safe")).isValid());
    EXPECT_FALSE(node(QStringLiteral("[101] Cash")).isValid());

    // A user without the right to edit the chart is not offered the command.
    loginAs(ReaderID, QStringLiteral("Reader"), QStringLiteral("reader"));
    ASSERT_TRUE(sheet->ShowAccount(4));
    EXPECT_EQ(sheet->laCreditDebit1->text(), QString());
    EXPECT_TRUE(sheet->bbCloseAccount->isHidden());
    prompts->clear();
    sheet->bbCloseAccountClick();   // and the handler refuses them
    EXPECT_EQ(prompts->lastText(), NoRight);
    EXPECT_EQ(committedRow(4, "Enabled"), QStringLiteral("1"));
}

TEST_F(AccountMaintenanceTest, EveryWriterOfTheChartRefusesAUserWhoLostTheRight)
{
    ScopedScriptedPrompts prompts;
    // Everything is offered to the keeper ...
    showChart();
    tree->TreeView1->expand(node(QStringLiteral("[A] Assets")));
    select(QStringLiteral("[105] Safe"));
    ASSERT_TRUE(fmAccountInfo->ShowAccount(4));
    ASSERT_FALSE(fmAccountInfo->bbCloseAccount->isHidden());
    TfmAddAccount* d = fmAddAccount;
    ASSERT_TRUE(d->Open(1, 1, false, 4));
    d->open();
    d->edAccountName->setText(QStringLiteral("Renamed"));
    fmEditAccounts = new TfmEditAccounts();
    fmEditAccounts->Open();
    DataSetModel* m = fmEditAccounts->dsEditAccounts;
    ASSERT_TRUE(m->setData(m->index(0, m->columnOf(QStringLiteral("ACCOUNTNAME"))), QStringLiteral("Changed")));

    // ... and the entries are locked for everybody meanwhile: each writer
    // asks again and stores nothing.
    exec(conn, QStringLiteral("update Config set Enabled = 0"));
    conn->transaction()->commit();
    fmMain->ApplySettings();
    ASSERT_TRUE(fmMain->Security->EntryLocked);
    const QStringList before = testdb::rows(conn, QStringLiteral("select * from Accounts order by AccountID"));
    conn->transaction()->commit();

    const std::vector<std::pair<const char*, std::function<void()>>> writers = {
        {"delete from the chart", [this] { tree->lmDeleteClick(); }},
        {"the account dialog", [d] { QTest::mouseClick(d->bbAdd, Qt::LeftButton); }},
        {"the accounts grid", [] { fmEditAccounts->bbSaveClick(); }},
        {"closing from the sheet", [] { fmAccountInfo->bbCloseAccountClick(); }},
        {"moving by drag and drop", [this] {
             select(QStringLiteral("[105] Safe"));
             tree->lmChangeBranch->trigger();
             dropMovedNode(tree, tree->TreeView1->visualRect(node(QStringLiteral("[C] Small"))).center());
         }},
    };
    for (const auto& [name, write] : writers) {
        SCOPED_TRACE(name);
        prompts->clear();
        write();
        ASSERT_EQ(prompts->recorded().size(), 1u);
        EXPECT_EQ(prompts->lastText(), NoRight);
    }
    d->reject();
    dmData->Commit();   // whatever a writer left pending would go with it
    EXPECT_EQ(testdb::rows(conn, QStringLiteral("select * from Accounts order by AccountID")), before);
    EXPECT_EQ(committedRow(4, "ParentAccountID"), QStringLiteral("1"));
}

TEST_F(AccountMaintenanceTest, TheSheetOfAnAccountTheUserMayNotSeeIsNeitherShownNorPrinted)
{
    ScopedScriptedPrompts prompts;
    // Below the private branch of group 30, which the clerk is not in.
    addAccount(conn, 14, 13, 1, QStringLiteral("E1"), QStringLiteral("Vault"));
    line(14, 0, 0);
    conn->transaction()->commit();
    for (int id : {13, 14}) {
        SCOPED_TRACE(id);
        prompts->clear();
        EXPECT_FALSE(fmAccountInfo->ShowAccount(id));
        EXPECT_EQ(prompts->lastText(), QStringLiteral("هذا الحساب غير موجود، الرجاء تحديث البيانات"));
        EXPECT_NE(fmAccountInfo->edAccountName->text(), QStringLiteral("Vault"));
        EXPECT_TRUE(fmAccountInfo->bbCloseAccount->isHidden());
        TfmAccountInfoRep printed;
        EXPECT_EQ(printed.Prepare(id)->PageCount(), 0);
    }
}

TEST_F(AccountMaintenanceTest, ClosingANonZeroAccountIsRefusedWithTheReason)
{
    ScopedScriptedPrompts prompts;
    line(3, 10, 0);
    conn->transaction()->commit();
    // The balance moves after the sheet was filled.
    ASSERT_TRUE(fmAccountInfo->ShowAccount(2));
    ASSERT_FALSE(fmAccountInfo->bbCloseAccount->isHidden());
    line(2, 5, 0);
    conn->transaction()->commit();
    dmData->Commit();
    prompts->answerQuestion(true);
    fmAccountInfo->bbCloseAccountClick();
    ASSERT_TRUE(fmErrorDlg->isVisible());
    EXPECT_EQ(fmErrorDlg->stTitle->text(), QStringLiteral("خطأ أثناء إغلاق الحساب"));
    EXPECT_FALSE(fmErrorDlg->meDetail->toPlainText().isEmpty());
    EXPECT_EQ(committedRow(2, "Enabled"), QStringLiteral("1"));
    EXPECT_FALSE(fmAccountInfo->AccountClosed);
}

// A second user's posting to Cash is under way (its line written, not yet
// committed) while the clerk closes Cash, whose balance reads zero: from the
// sheet and from the accounts grid the close is refused with the reason and
// leaves nothing; once the posting is given up, the grid closes the account
// and a posting to it is refused.
TEST_F(AccountMaintenanceTest, AnAccountIsNotClosedFromTheSheetOrTheGridWhileAnotherUserPostsToIt)
{
    ScopedScriptedPrompts prompts;
    const QString underWay = QStringLiteral(
        "لا يمكن إغلاق الحساب الآن: مستخدم آخر يسجل عليه قيداً أو يعدّل قيوده أو الحساب نفسه. أعد المحاولة بعد قليل\n");
    const auto post = [](TdmData* d, int debitAccount, int creditAccount) {
        const int id = d->GetNewEntryID();
        return d->AddTrans(debitAccount, id, 1, QStringLiteral("d"), 0, 5) && d->AddTrans(creditAccount, id, 1, QStringLiteral("c"), 5, 0)
               && d->AddTransTitle(id, 10, QStringLiteral("t"), 1, 0, 5, QDateTime(), QString()) && d->CheckEntry(id, true);
    };
    ASSERT_TRUE(post(dmData, 2, 3)) << dmData->LastError.toStdString();
    ASSERT_TRUE(post(dmData, 3, 2)) << dmData->LastError.toStdString();

    TdmData other;
    connectMain(&other);
    const int pending = other.GetNewEntryID();
    ASSERT_TRUE(other.AddTrans(2, pending, 1, QStringLiteral("late"), 0, 5)) << other.LastError.toStdString();

    ASSERT_TRUE(fmAccountInfo->ShowAccount(2));
    fmAccountInfo->show();
    ASSERT_FALSE(fmAccountInfo->bbCloseAccount->isHidden());
    prompts->answerQuestion(true);
    QTest::mouseClick(fmAccountInfo->bbCloseAccount, Qt::LeftButton);
    ASSERT_TRUE(fmErrorDlg->isVisible());
    EXPECT_EQ(fmErrorDlg->stTitle->text(), QStringLiteral("خطأ أثناء إغلاق الحساب"));
    EXPECT_TRUE(fmErrorDlg->meDetail->toPlainText().startsWith(underWay)) << fmErrorDlg->meDetail->toPlainText().toStdString();
    EXPECT_FALSE(fmAccountInfo->AccountClosed);
    fmErrorDlg->close();
    fmAccountInfo->close();

    fmEditAccounts = new TfmEditAccounts();
    TfmEditAccounts* w = fmEditAccounts;
    w->Open();
    w->show();
    DataSetModel* m = w->dsEditAccounts;
    int cash = -1;
    for (int row = 0; row < m->rowCount(); ++row) {
        if (m->data(m->index(row, m->columnOf(QStringLiteral("ACCOUNTID")))).toInt() == 2)
            cash = row;
    }
    ASSERT_GE(cash, 0);
    ASSERT_TRUE(m->setData(m->index(cash, m->columnOf(QStringLiteral("ENABLED"))), 0));
    ASSERT_TRUE(m->submit());
    QTest::mouseClick(w->bbSave, Qt::LeftButton);
    ASSERT_TRUE(fmErrorDlg->isVisible());
    EXPECT_EQ(fmErrorDlg->stTitle->text(), QStringLiteral("خطأ أثناء حفظ الحسابات"));
    EXPECT_TRUE(fmErrorDlg->meDetail->toPlainText().startsWith(underWay)) << fmErrorDlg->meDetail->toPlainText().toStdString();
    EXPECT_TRUE(dmData->sqEditAccounts->hasPendingUpdates());
    EXPECT_EQ(committedRow(2, "Enabled"), QStringLiteral("1"));
    fmErrorDlg->close();

    // The other user gives the posting up; saved again, the grid closes Cash.
    other.SQLTransaction1->rollback();
    QTest::mouseClick(w->bbSave, Qt::LeftButton);
    EXPECT_FALSE(fmErrorDlg->isVisible()) << fmErrorDlg->meDetail->toPlainText().toStdString();
    EXPECT_EQ(committedRow(2, "Enabled"), QStringLiteral("0"));
    const int late = other.GetNewEntryID();
    EXPECT_FALSE(other.AddTrans(2, late, 1, QStringLiteral("late"), 0, 5));
    EXPECT_TRUE(other.LastError.contains(QStringLiteral("الحساب \"Cash\" مغلق، أو يغلقه مستخدم آخر الآن")))
        << other.LastError.toStdString();
    EXPECT_EQ(scalar(conn, QStringLiteral("select sum(Debit) - sum(Credit) from Trans where AccountID = 2")).toDouble(), 0.0);
}

// A user who adds an account, or moves one through the grid, into a branch
// that another user is moving is told so in Arabic; the dialog and the grid
// keep what was typed, nothing is stored, and once the other user is done the
// same button stores it, every kept chain being the chart's.
TEST_F(AccountMaintenanceTest, AUserWhoMeetsAnotherUsersMoveIsToldAndKeepsWhatWasTyped)
{
    ScopedScriptedPrompts prompts;
    const QString meeting = QStringLiteral(
        "لا يمكن حفظ الحساب الآن: مستخدم آخر يضيف حساباً أو ينقل فرعاً في الموضع نفسه من شجرة الحسابات. أعد "
        "المحاولة بعد قليل\n");
    TdmData other;
    connectMain(&other);
    // The other user moves Fixed (under Assets) under Income, not yet committed.
    ASSERT_TRUE(other.SetAccountParent(5, 6)) << other.LastError.toStdString();

    TfmAddAccount* d = fmAddAccount;
    ASSERT_TRUE(d->Open(5, 1, true, 0));
    d->open();
    d->edAccountName->setText(QStringLiteral("Till"));
    d->edAccountCode->setText(QStringLiteral("990"));
    QTest::mouseClick(d->bbAdd, Qt::LeftButton);
    EXPECT_TRUE(d->isVisible());
    ASSERT_TRUE(fmErrorDlg->isVisible());
    EXPECT_TRUE(fmErrorDlg->meDetail->toPlainText().startsWith(meeting)) << fmErrorDlg->meDetail->toPlainText().toStdString();
    EXPECT_EQ(d->edAccountName->text(), QStringLiteral("Till"));
    EXPECT_EQ(d->edAccountCode->text(), QStringLiteral("990"));
    fmErrorDlg->close();

    fmEditAccounts = new TfmEditAccounts();
    TfmEditAccounts* w = fmEditAccounts;
    w->Open();
    w->show();
    DataSetModel* m = w->dsEditAccounts;
    int safe = -1;
    for (int row = 0; row < m->rowCount(); ++row) {
        if (m->data(m->index(row, m->columnOf(QStringLiteral("ACCOUNTID")))).toInt() == 4)
            safe = row;
    }
    ASSERT_GE(safe, 0);
    ASSERT_TRUE(m->setData(m->index(safe, m->columnOf(QStringLiteral("PARENTACCOUNTID"))), 5));
    ASSERT_TRUE(m->submit());
    QTest::mouseClick(w->bbSave, Qt::LeftButton);
    ASSERT_TRUE(fmErrorDlg->isVisible());
    EXPECT_EQ(fmErrorDlg->stTitle->text(), QStringLiteral("خطأ أثناء حفظ الحسابات"));
    EXPECT_TRUE(fmErrorDlg->meDetail->toPlainText().startsWith(meeting)) << fmErrorDlg->meDetail->toPlainText().toStdString();
    EXPECT_TRUE(dmData->sqEditAccounts->hasPendingUpdates());
    fmErrorDlg->close();
    EXPECT_EQ(scalar(conn, QStringLiteral("select count(*) from Accounts")).toInt(), 13);
    EXPECT_EQ(committedRow(4, "ParentAccountID"), QStringLiteral("1"));

    // The other user's move is committed; the same buttons store both.
    other.Commit();
    QTest::mouseClick(w->bbSave, Qt::LeftButton);
    EXPECT_FALSE(fmErrorDlg->isVisible()) << fmErrorDlg->meDetail->toPlainText().toStdString();
    EXPECT_EQ(committedRow(4, "ParentAccountID"), QStringLiteral("5"));
    QTest::mouseClick(d->bbAdd, Qt::LeftButton);
    EXPECT_FALSE(d->isVisible()) << fmErrorDlg->meDetail->toPlainText().toStdString();
    auto fresh = db->connect();
    EXPECT_EQ(scalar(fresh.get(), QStringLiteral("select ParentAccountID from Accounts where Code = '990'")).toInt(), 5);
    FbQuery q(fresh.get());
    EXPECT_EQ(AccountChainsDiffering(&q), QList<int>());
}

// A balance past what one double holds to the unit is read in units: 0.01
// left over after 2 x 10^14 on each side is no zero, the sheet shows it,
// offers no closing, and the data module refuses to close the account; once
// it is cleared, the account closes.
TEST_F(AccountMaintenanceTest, ACentLeftOverAfterTwoHundredTrillionKeepsTheAccountOpen)
{
    ScopedScriptedPrompts prompts;
    // Lines of 8 x 10^12 each: below the bound of one amount at three
    // decimals (2^43), as the posting routine takes them.
    for (int i = 0; i < 25; ++i) {
        line(2, 8e12, 0);
        line(2, 0, 8e12);
    }
    line(2, 0.01, 0);
    conn->transaction()->commit();
    ASSERT_TRUE(fmAccountInfo->ShowAccount(2));
    EXPECT_EQ(fmAccountInfo->edBalance->text(), QStringLiteral("0.01"));
    EXPECT_EQ(fmAccountInfo->laCreditDebit1->text(), QStringLiteral("مدين"));
    EXPECT_TRUE(fmAccountInfo->bbCloseAccount->isHidden());
    dmData->LastError.clear();
    EXPECT_FALSE(dmData->DisableAccount(2, QStringLiteral("101")));
    EXPECT_FALSE(dmData->LastError.isEmpty());
    dmData->Commit();
    EXPECT_EQ(committedRow(2, "Enabled"), QStringLiteral("1"));

    // The printed sheet shows the same cent.
    std::shared_ptr<const rpt::LaidOutDocument> shown;
    ReportPreview::SetHookForTest([&shown](std::shared_ptr<const rpt::LaidOutDocument> d, bool) { shown = d; });
    fmAccountInfo->show();
    QTest::mouseClick(fmAccountInfo->bbReport, Qt::LeftButton);
    ASSERT_TRUE(shown);
    const QStringList texts = shown->TextsOnPage(0);
    EXPECT_TRUE(texts.contains(QStringLiteral("0.010"))) << texts.join(QLatin1Char('|')).toStdString();

    line(2, 0, 0.01);
    conn->transaction()->commit();
    dmData->Commit();
    ASSERT_TRUE(fmAccountInfo->ShowAccount(2));
    EXPECT_EQ(fmAccountInfo->edBalance->text(), QStringLiteral("0.00"));
    EXPECT_FALSE(fmAccountInfo->bbCloseAccount->isHidden());
    EXPECT_TRUE(dmData->DisableAccount(2, QStringLiteral("101")));
    dmData->Commit();
    EXPECT_EQ(committedRow(2, "Enabled"), QStringLiteral("0"));
}

// The grid closes an account only at a balance of zero, to the smallest
// unit, as the sheet does: every account of the save that holds a balance is
// named, and nothing of the save is stored; at zero the same save closes them.
TEST_F(AccountMaintenanceTest, TheGridClosesNoAccountThatHoldsABalanceAndNamesEachOne)
{
    ScopedScriptedPrompts prompts;
    for (int i = 0; i < 25; ++i) {
        line(2, 8e12, 0);
        line(2, 0, 8e12);
    }
    line(2, 0.01, 0);   // Cash: a cent left over after two hundred trillion
    line(3, 7, 0);      // Bank: 7
    line(4, 5, 0);      // Safe: in and out
    line(4, 0, 5);
    conn->transaction()->commit();
    dmData->Commit();

    fmEditAccounts = new TfmEditAccounts();
    TfmEditAccounts* w = fmEditAccounts;
    w->Open();
    w->show();
    DataSetModel* m = w->dsEditAccounts;
    const auto rowOf = [m](int id) {
        for (int row = 0; row < m->rowCount(); ++row) {
            if (m->data(m->index(row, m->columnOf(QStringLiteral("ACCOUNTID")))).toInt() == id)
                return row;
        }
        return -1;
    };
    for (int id : {2, 3, 4}) {
        ASSERT_GE(rowOf(id), 0);
        ASSERT_TRUE(m->setData(m->index(rowOf(id), m->columnOf(QStringLiteral("ENABLED"))), 0));
    }
    ASSERT_TRUE(m->setData(m->index(rowOf(9), m->columnOf(QStringLiteral("ACCOUNTNAME"))), QStringLiteral("Renamed")));
    ASSERT_TRUE(m->submit());

    QTest::mouseClick(w->bbSave, Qt::LeftButton);
    ASSERT_TRUE(fmErrorDlg->isVisible());
    EXPECT_EQ(fmErrorDlg->stTitle->text(), QStringLiteral("خطأ أثناء حفظ الحسابات"));
    EXPECT_EQ(fmErrorDlg->meDetail->toPlainText(),
              QStringLiteral("لا يمكن إغلاق الحساب \"Cash\" لأن رصيده لا يساوي صفراً\n"
                             "لا يمكن إغلاق الحساب \"Bank\" لأن رصيده لا يساوي صفراً"));
    for (int id : {2, 3, 4})
        EXPECT_EQ(committedRow(id, "Enabled"), QStringLiteral("1")) << id;
    EXPECT_EQ(committedRow(9, "AccountName"), QStringLiteral("One"));
    EXPECT_TRUE(dmData->sqEditAccounts->hasPendingUpdates());
    fmErrorDlg->close();

    // Brought to zero, the same save closes all three.
    line(2, 0, 0.01);
    line(3, 0, 7);
    conn->transaction()->commit();
    QTest::mouseClick(w->bbSave, Qt::LeftButton);
    EXPECT_FALSE(fmErrorDlg->isVisible()) << fmErrorDlg->meDetail->toPlainText().toStdString();
    for (int id : {2, 3, 4})
        EXPECT_EQ(committedRow(id, "Enabled"), QStringLiteral("0")) << id;
    EXPECT_EQ(committedRow(9, "AccountName"), QStringLiteral("Renamed"));
}

TEST_F(AccountMaintenanceTest, PrintedSheetAndChartAreLaidOut)
{
    line(3, 250.5, 0);
    conn->transaction()->commit();
    std::shared_ptr<const rpt::LaidOutDocument> shown;
    ReportPreview::SetHookForTest([&shown](std::shared_ptr<const rpt::LaidOutDocument> d, bool) { shown = d; });

    // The sheet's print button previews the printed sheet and closes the sheet.
    ASSERT_TRUE(fmAccountInfo->ShowAccount(3));
    fmAccountInfo->show();
    QTest::mouseClick(fmAccountInfo->bbReport, Qt::LeftButton);
    EXPECT_FALSE(fmAccountInfo->isVisible());
    EXPECT_EQ(fmAccountInfo->AccountInfoRep, nullptr);   // freed with the sheet
    ASSERT_TRUE(shown);
    ASSERT_EQ(shown->PageCount(), 1);
    QStringList texts = shown->TextsOnPage(0);
    for (const QString& t : {QStringLiteral("Org"), QStringLiteral("معلومات الحساب: Bank"), QStringLiteral("102"),
                             QStringLiteral("250.500"), QStringLiteral("مدين"), QStringLiteral("JD"),
                             QStringLiteral("[A] Assets"), QStringLiteral("ten"), QStringLiteral("مدين أو دائن")})
        EXPECT_TRUE(texts.contains(t)) << t.toStdString();

    // A branch prints no balance.
    shown.reset();
    ASSERT_TRUE(fmAccountInfo->ShowAccount(1));
    fmAccountInfo->show();
    QTest::mouseClick(fmAccountInfo->bbReport, Qt::LeftButton);
    ASSERT_TRUE(shown);
    texts = shown->TextsOnPage(0);
    EXPECT_TRUE(texts.contains(QStringLiteral("معلومات الفرع: Assets")));
    EXPECT_FALSE(texts.contains(QStringLiteral("الرصيد:")));
    EXPECT_FALSE(texts.contains(QStringLiteral("JD")));

    // The chart: depth first, branches before accounts, by code; the hidden
    // branch and disabled accounts left out; deeper rows further left.
    exec(conn, QStringLiteral("update Accounts set Enabled = 0 where AccountID = 10"));
    conn->transaction()->commit();
    dmData->Commit();
    showChart();
    shown.reset();
    QTest::mouseClick(tree->bbReport, Qt::LeftButton);
    ASSERT_TRUE(shown);
    QStringList captions;
    QList<double> lefts;
    for (const rpt::Primitive& p : shown->ItemsNamed(QStringLiteral("rlAccount"))) {
        captions << p.String;
        lefts << p.RectMm.left();
    }
    EXPECT_EQ(captions, (QStringList{QStringLiteral("[A] Assets"), QStringLiteral("[100] Fixed"),
                                     QStringLiteral("[101] Cash"), QStringLiteral("[102] Bank"),
                                     QStringLiteral("[105] Safe"), QStringLiteral("[B] Income"),
                                     QStringLiteral("[1A] Odd"), QStringLiteral("[C] Small"),
                                     QStringLiteral("[1] One"), QStringLiteral("[10] Ten"),
                                     QStringLiteral("[D] Empty")}));
    ASSERT_EQ(lefts.size(), 11);
    EXPECT_NEAR(lefts[1] - lefts[0], -20 * 25.4 / 96, 0.01);   // one level deeper
    EXPECT_DOUBLE_EQ(lefts[2], lefts[1]);
    const QList<rpt::Primitive> rows = shown->ItemsNamed(QStringLiteral("rlAccount"));
    EXPECT_EQ(rows[0].Color, QColor(0, 128, 0));
    EXPECT_TRUE(rows[0].Font.underline());
    EXPECT_EQ(rows[2].Color, QColor(0, 0, 255));
    EXPECT_FALSE(rows[2].Font.underline());
    EXPECT_TRUE(shown->TextsOnPage(0).contains(QStringLiteral("شجرة الحسابات")));
    const QList<rpt::Primitive> levels = shown->ItemsNamed(QStringLiteral("rlLevel"));
    ASSERT_EQ(levels.size(), 11);
    EXPECT_EQ(levels[0].String, QStringLiteral("0"));
    EXPECT_EQ(levels[2].String, QStringLiteral("1"));
}

// The accounts grid from the keyboard alone: a new row that holds only what
// the program filled in (its id and defaults) is not followed by another,
// goes with Escape, a new row typed into goes with Escape too, Ctrl+Tab
// leaves the grid for the save button and Enter there saves, as Space does.
TEST_F(AccountMaintenanceTest, AccountsGridIsWorkedFromTheKeyboardAlone)
{
    ScopedScriptedPrompts prompts;
    fmEditAccounts = new TfmEditAccounts();
    TfmEditAccounts* w = fmEditAccounts;
    w->Open();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    DataSetModel* m = w->dsEditAccounts;
    ASSERT_EQ(m->rowCount(), 12);   // not the secret branch of group 30
    QTableView* grid = w->DBGrid1;
    const int code = m->columnOf(QStringLiteral("CODE"));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(m->index(11, code)).center());
    const auto at = [grid] {
        return QStringLiteral("%1,%2").arg(grid->currentIndex().row()).arg(grid->currentIndex().column());
    };
    const QString newRow = QStringLiteral("12,%1").arg(code);
    const struct
    {
        const char* keys;
        int rows;
        QString at;
    } steps[] = {
        {"\u2193", 13, newRow},               // Down on the last row: a new row
        {"\u2193\u2380", 13, newRow},         // not followed by another while empty
        {"\u238b", 12, QStringLiteral("11,%1").arg(code)},   // Escape: gone
        {"\u2193D9\t", 13, QStringLiteral("12,%1").arg(code + 1)},   // typed into
        // Escape: the cell Tab opened is left, then the row goes with what it holds.
        {"\u238b\u238b", 12, QStringLiteral("11,%1").arg(code + 1)},
        {"\u2193\u21e4D2", 13, newRow},         // typed into
        {"\u2193", 14, QStringLiteral("13,%1").arg(code)},   // then another row
        {"\u2191", 13, newRow},               // the empty one left with Up: gone
    };
    for (const auto& step : steps) {
        typeAhead(QString::fromUtf8(step.keys));
        EXPECT_EQ(m->rowCount(), step.rows) << step.keys;
        EXPECT_EQ(at(), step.at) << step.keys;
    }
    EXPECT_EQ(m->index(12, code).data().toString(), QStringLiteral("D2"));
    const int parent = m->columnOf(QStringLiteral("PARENTACCOUNTID"));
    const int name = m->columnOf(QStringLiteral("ACCOUNTNAME"));
    ASSERT_EQ(parent, code + 1);
    ASSERT_EQ(name, code + 2);
    typeAhead(QStringLiteral("\t12\tTyped"));
    typeAhead(QStringLiteral("\u2303\t"));
    EXPECT_EQ(QApplication::focusWidget(), w->bbSave);
    typeAhead(QStringLiteral("\n"));
    EXPECT_FALSE(fmErrorDlg->isVisible()) << fmErrorDlg->meDetail->toPlainText().toStdString();
    auto other = db->connect();
    EXPECT_EQ(testdb::rows(other.get(), QStringLiteral("select AccountName, ParentAccountID from Accounts where Code = 'D2'")),
              QStringList{QStringLiteral("Typed|12")});
}

// From the keyboard: rows deleted with Ctrl+Delete and saved with Enter on
// "حفظ". A delete the save refuses (an account with a journal line, a
// branch with children) shows its row again at once, as the current row;
// another delete of the same save stays pending, and the next save writes it.
TEST_F(AccountMaintenanceTest, AccountsGridShowsARowWhoseDeleteIsRefusedAtOnce)
{
    execAll({
        "insert into TransTitles (EntryID, Title, Num, UserID, TransType, TransTime, InsertionTime, TransValue, GroupID) "
        "values (7, 'rent', 1, 500, 1, current_timestamp, current_timestamp, 60, 10)",
        "insert into Trans (TransID, TransTime, AccountID, Debit, Credit, EntryID, UserName, TransType) "
        "values (0, current_timestamp, 3, 60, 0, 7, 'Clerk', 1)",
        "insert into Trans (TransID, TransTime, AccountID, Debit, Credit, EntryID, UserName, TransType) "
        "values (0, current_timestamp, 7, 0, 60, 7, 'Clerk', 1)",
    });
    conn->transaction()->commit();
    dmData->Commit();
    ScopedScriptedPrompts prompts;
    fmEditAccounts = new TfmEditAccounts();
    TfmEditAccounts* w = fmEditAccounts;
    w->Open();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    DataSetModel* m = w->dsEditAccounts;
    QTableView* grid = w->DBGrid1;
    const int code = m->columnOf(QStringLiteral("CODE"));
    const auto codes = [m, code] {
        QStringList shown;
        for (int r = 0; r < m->rowCount(); ++r)
            shown << m->index(r, code).data().toString();
        return shown;
    };
    const QStringList all = codes();
    ASSERT_EQ(all, (QStringList{"A", "101", "102", "105", "100", "B", "1A", "C", "1", "2", "10", "D"}));
    const auto deleteRow = [&](const QString& Code) {
        const int row = int(codes().indexOf(Code));
        ASSERT_GE(row, 0) << Code.toStdString();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(m->index(row, code)).center());
        prompts->answerQuestion(true);
        typeAhead(QStringLiteral("\u2303\u2326"));
        EXPECT_FALSE(codes().contains(Code)) << Code.toStdString();
    };
    const auto save = [&] {
        fmErrorDlg->close();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(m->index(0, code)).center());
        typeAhead(QStringLiteral("\u2303\t"));
        ASSERT_EQ(QApplication::focusWidget(), w->bbSave);
        typeAhead(QStringLiteral("\n"));
    };
    const auto current = [grid, m, code] { return m->index(grid->currentIndex().row(), code).data().toString(); };

    const struct
    {
        const char* refused;
        QString detail;
    } cases[] = {
        {"1A", QStringLiteral("\"Odd\"")},
        {"C", QStringLiteral("لايُمكن حذف فرع له حسابات أو فروع")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refused);
        const QString refused = QString::fromLatin1(c.refused);
        deleteRow(QStringLiteral("D"));
        deleteRow(refused);
        save();
        ASSERT_TRUE(fmErrorDlg->isVisible());
        EXPECT_TRUE(fmErrorDlg->meDetail->toPlainText().contains(c.detail))
            << fmErrorDlg->meDetail->toPlainText().toStdString();
        QStringList expected = all;
        expected.removeAll(QStringLiteral("D"));
        EXPECT_EQ(codes(), expected);
        EXPECT_EQ(current(), refused);
        EXPECT_EQ(committedRow(12, "Code"), QStringLiteral("D"));
        // Another try saves the delete that stood.
        save();
        EXPECT_FALSE(fmErrorDlg->isVisible()) << fmErrorDlg->meDetail->toPlainText().toStdString();
        EXPECT_EQ(committedRow(12, "Code"), QString());
        EXPECT_EQ(codes(), expected);
        // The chart as it was, for the next case.
        addAccount(conn, 12, 0, 2, QStringLiteral("D"), QStringLiteral("Empty"));
        conn->transaction()->commit();
        dmData->Commit();
        w->Open();
        ASSERT_EQ(codes(), all);
    }
}

TEST_F(AccountMaintenanceTest, AccountsGridAddsChangesAndDeletesRowsAndRefusesABrokenChart)
{
    ScopedScriptedPrompts prompts;
    fmEditAccounts = new TfmEditAccounts();
    TfmEditAccounts* w = fmEditAccounts;
    w->Open();
    w->show();
    DataSetModel* m = w->dsEditAccounts;
    // Every account but the secret branch of group 30, which the clerk may
    // not see.
    ASSERT_EQ(m->rowCount(), 12);
    auto col = [m](const char* field) { return m->columnOf(QString::fromLatin1(field)); };
    auto set = [m, col](int row, const char* field, const QVariant& v) {
        return m->setData(m->index(row, col(field)), v);
    };
    FbQuery* q = dmData->sqEditAccounts;

    // A new row from the keyboard: its id from the generator, a type that can be set while it is new.
    w->DBGrid1->setCurrentIndex(m->index(11, 1));
    QTest::keyClick(w->DBGrid1, Qt::Key_Down);
    ASSERT_EQ(m->rowCount(), 13);
    EXPECT_EQ(m->data(m->index(12, col("ACCOUNTID"))).toInt(), 101);
    EXPECT_FALSE(m->flags(m->index(12, col("ACCOUNTID"))) & Qt::ItemIsEditable);
    EXPECT_TRUE(m->flags(m->index(12, col("ACCOUNTTYPE"))) & Qt::ItemIsEditable);
    EXPECT_FALSE(m->flags(m->index(0, col("ACCOUNTTYPE"))) & Qt::ItemIsEditable);
    ASSERT_TRUE(set(12, "CODE", QStringLiteral("D1")));
    ASSERT_TRUE(set(12, "ACCOUNTNAME", QStringLiteral("Sub of empty")));
    ASSERT_TRUE(set(12, "PARENTACCOUNTID", 12));
    ASSERT_TRUE(set(12, "ACCOUNTTYPE", 2));
    ASSERT_TRUE(m->submit());
    // A change to an existing row, and a leaf deleted after the question.
    ASSERT_TRUE(set(8, "ACCOUNTNAME", QStringLiteral("Number one")));
    w->DBGrid1->setCurrentIndex(m->index(10, 1));
    prompts->answerQuestion(true);
    QTest::keyClick(w->DBGrid1, Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_EQ(m->rowCount(), 12);
    w->DBGrid1->setCurrentIndex(m->index(3, 1));
    QTest::mouseClick(w->bbSave, Qt::LeftButton);
    EXPECT_FALSE(fmErrorDlg->isVisible()) << fmErrorDlg->meDetail->toPlainText().toStdString();
    EXPECT_EQ(committedRow(101, "AccountType, Code, AccountName, ParentAccountID, Enabled"),
              QStringLiteral("2|D1|Sub of empty|12|1"));
    EXPECT_EQ(committedRow(9, "AccountName"), QStringLiteral("Number one"));
    EXPECT_EQ(committedRow(11), QString());
    EXPECT_TRUE(q->isOpen());
    EXPECT_EQ(q->field(QStringLiteral("ACCOUNTID")).asInteger(), 4);   // the current row is kept

    // Each broken chart is refused as a whole: nothing written, the edits
    // kept for another try; a delete refused shows its row again instead.
    struct Case { const char* name; std::function<void()> edit; QString detail; bool deleteRefused = false; };
    const std::vector<Case> cases = {
        {"a taken code", [&] { set(1, "CODE", QStringLiteral("b")); }, CodeTaken + QStringLiteral("b (2)")},
        {"two new rows with one code", [&] {
             for (int i = 0; i < 2; ++i) {
                 m->insertRows(m->rowCount(), 1);
                 set(m->rowCount() - 1, "CODE", QStringLiteral("Z9"));
                 set(m->rowCount() - 1, "ACCOUNTNAME", QStringLiteral("Twin"));
                 m->submit();
             }
         }, CodeTaken},
        {"a branch under its own child", [&] { set(0, "PARENTACCOUNTID", 5); },
         QStringLiteral("لايُمكن نقل فرع إلى نفسه أو إلى أحد الفروع التابعة له")},
        {"an account as a parent", [&] { set(4, "PARENTACCOUNTID", 3); }, QStringLiteral("الحساب الرئيسي ليس فرعاً موجوداً: 3")},
        {"a new row without a type", [&] {
             m->insertRows(m->rowCount(), 1);
             set(m->rowCount() - 1, "CODE", QStringLiteral("Z8"));
             set(m->rowCount() - 1, "ACCOUNTNAME", QStringLiteral("Typeless"));
             set(m->rowCount() - 1, "ACCOUNTTYPE", QVariant());
             m->submit();
         }, QStringLiteral("نوع الحساب غير صالح")},
        {"a branch deleted with its children", [&] {
             prompts->answerQuestion(true);
             w->DBGrid1->setCurrentIndex(m->index(7, 1));   // [C] Small
             QTest::keyClick(w->DBGrid1, Qt::Key_Delete, Qt::ControlModifier);
         }, QStringLiteral("لايُمكن حذف فرع له حسابات أو فروع"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fmErrorDlg->close();
        w->Open();
        const int before = scalar(conn, QStringLiteral("select count(*) from Accounts")).toInt();
        c.edit();
        ASSERT_TRUE(q->hasPendingUpdates());
        const int shownRows = m->rowCount();
        QTest::mouseClick(w->bbSave, Qt::LeftButton);
        ASSERT_TRUE(fmErrorDlg->isVisible());
        EXPECT_EQ(fmErrorDlg->stTitle->text(), QStringLiteral("خطأ أثناء حفظ الحسابات"));
        EXPECT_TRUE(fmErrorDlg->meDetail->toPlainText().startsWith(c.detail))
            << fmErrorDlg->meDetail->toPlainText().toStdString();
        EXPECT_EQ(q->hasPendingUpdates(), !c.deleteRefused);
        EXPECT_EQ(m->rowCount(), shownRows + (c.deleteRefused ? 1 : 0));
        EXPECT_EQ(scalar(conn, QStringLiteral("select count(*) from Accounts")).toInt(), before);
    }
    EXPECT_EQ(committedRow(2, "Code"), QStringLiteral("101"));
    EXPECT_EQ(committedRow(1, "ParentAccountID"), QStringLiteral("0"));

    // Closing the window drops what was not saved.
    w->reject();
    EXPECT_FALSE(q->isOpen());
}

TEST_F(AccountMaintenanceTest, EntryDetailsShowTheSheetOfALineAccount)
{
    execAll({
        "insert into TransTitles (EntryID, Title, Num, UserID, TransType, TransTime, InsertionTime, TransValue, GroupID) "
        "values (7, 'rent', 1, 500, 1, current_timestamp, current_timestamp, 60, 10)",
        "insert into Trans (TransID, TransTime, AccountID, Debit, Credit, EntryID, UserName, TransType) "
        "values (0, current_timestamp, 3, 60, 0, 7, 'Clerk', 1)",
        "insert into Trans (TransID, TransTime, AccountID, Debit, Credit, EntryID, UserName, TransType) "
        "values (0, current_timestamp, 7, 0, 60, 7, 'Clerk', 1)",
    });
    conn->transaction()->commit();
    dmData->Commit();
    fmTransDetails = new TfmTransDetails();
    fmTransDetails->ShowEntry(7);
    fmTransDetails->show();
    ASSERT_EQ(fmTransDetails->StringGrid1->rowCount(), 2);
    fmTransDetails->StringGrid1->setCurrentCell(1, 0);
    EXPECT_TRUE(fmTransDetails->bbAccountInfo->isEnabled());
    QTest::mouseClick(fmTransDetails->bbAccountInfo, Qt::LeftButton);
    EXPECT_TRUE(fmAccountInfo->isVisible());
    EXPECT_FALSE(fmAccountInfo->isModal());
    EXPECT_EQ(fmTransDetails->laAccount->text(), QStringLiteral("[1A] Odd"));
    EXPECT_EQ(fmAccountInfo->edAccountName->text(), QStringLiteral("Odd"));
    fmAccountInfo->close();
    delete fmTransDetails;
}
