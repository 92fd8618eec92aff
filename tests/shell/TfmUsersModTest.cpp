// The users window and its dialogs on a real database, driven through their
// controls: listing and searching, adding, editing, resetting and changing
// passwords, deleting; failed saves leave nothing pending.

#include "TfmUsersMod.h"

#include "AppTest.h"
#include "DatabaseCreator.h"
#include "PasswordDigest.h"
#include "FbConnection.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "ScriptedPrompts.h"
#include "TdmData.h"
#include "TestDatabase.h"
#include "TfmAccountsTree.h"
#include "TfmAddUser.h"
#include "TfmChangePass.h"
#include "TfmDelUser.h"
#include "TfmEditRoles.h"
#include "TfmErrorDlg.h"
#include "TfmMain.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

namespace {

using testdb::exec;
using testdb::rows;
using testdb::scalar;

// The same number stands literally in the SQL of SetUp and in the queries of the tests, so a
// change here has to be made there too.
constexpr int ClerkID = 200;

// Runs Step on the modal dialog of type D that the next action opens, then
// closes it if Step left it open. Nothing runs when no such dialog opens.
template <class D>
void whenModal(std::function<void(D*)> Step, bool* Opened = nullptr)
{
    // The zero timer is armed before the action. When the action opens a modal dialog with its own
    // event loop, that loop fires the timer and Step runs while the action is still blocked. So
    // whenModal has to come before the click, and whatever Step captures by reference, as well as
    // Opened, must live until the timer has fired.
    QTimer::singleShot(0, [Step, Opened] {
        // Guarded, because Step may close the dialog and have it destroyed; the check after Step
        // must not touch a dead object.
        QPointer<D> dialog = qobject_cast<D*>(QApplication::activeModalWidget());
        if (Opened)
            *Opened = dialog != nullptr;
        // A modal window of another type fails the test, but no modal window at all only leaves
        // Opened false. A test that relies on Step having run must check Opened or a value that
        // Step sets.
        if (!dialog) {
            if (QWidget* w = QApplication::activeModalWidget())
                ADD_FAILURE() << "another modal window is up: " << w->metaObject()->className();
            return;
        }
        Step(dialog);
        // A dialog still open here would keep the action that opened it from returning, and the
        // test would hang.
        if (dialog && dialog->isVisible())
            dialog->reject();
    });
}

// Groups 10 (posting) and 20; roles "admin" (from the database), "clerks" and
// "tellers"; the administrator (user 1, in group 1) and the clerk (200, in
// group 10) with cash account 7; the administrator logged in.
class TfmUsersModTest : public AppTest
{
protected:
    // Starts from DbTest::SetUp and not from AppTest::SetUp, so that the rows below are inserted
    // and committed before connectData, the windows and the login come to read them.
    void SetUp() override
    {
        DbTest::SetUp();
        usePrivatePaths();
        execAll({
            "insert into Groups (GroupID, GroupName, EntryAllowed) values (10, 'ten', 1)",
            "insert into Groups (GroupID, GroupName, EntryAllowed) values (20, 'twenty', 0)",
            "insert into Roles (RoleName, Functions) values ('clerks', 'accrdr')",
            "insert into Roles (RoleName, Functions) values ('tellers', 'acc')",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) "
            "values (9, 0, 'Assets', 1, '1', 2)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) "
            "values (7, 9, 'Cash box', 1, '101', 1)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) "
            "values (8, 9, 'Safe', 1, '102', 1)",
            "insert into Config (ID, Title, Unit, UnitName, Enabled, ParamList) "
            "values (1, 'Org', 'JD', 'Dinar', -1, 'PurchaseAccountID=0,TaxAccountID=0')",
        });
        // The clerk starts with a digest in the legacy form, bound as a parameter. The password
        // tests can thus tell a newly written digest, which isCurrent accepts, from this one.
        exec(conn, QStringLiteral("insert into Users (UserID, Login, FullName, Role, CashAccID, Password) "
                                  "values (200, 'Clerk', 'The clerk', 'clerks', 7, :P)"),
             {{QStringLiteral("P"), PasswordDigest::legacy(QStringLiteral("clerk-pw"))}});
        exec(conn, "insert into UserGroups (UserID, GroupID) values (200, 10)");
        // Until this commit no other connection sees the rows, neither those of the data module
        // nor the ones opened by committed().
        conn->transaction()->commit();

        // Mode and ForcedUsageReport are static and outlive the fixture, so their old values are
        // kept for TearDown. With Open a click that ends in an error returns to the test, which
        // then reads the error dialog while it is still showing.
        savedMode = TfmErrorDlg::Mode;
        TfmErrorDlg::Mode = TfmErrorDlg::ShowMode::Open;
        savedReport = TfmErrorDlg::ForcedUsageReport;
        // The hook captures this fixture, so it must be taken out again before the fixture is
        // destroyed. It collects titles so that a test can tell one error from two, which the
        // dialog's last content would not show.
        TfmErrorDlg::ForcedUsageReport = [this](const QString&, const QJsonObject& details) {
            errorTitles << details.value(QStringLiteral("title")).toString();
        };
        connectData();
        createSettingsWindows();
        // These two globals are made here because the windows under test reach the picker and the
        // password dialog through them; TearDown deletes both.
        fmAccountsTree = new TfmAccountsTree();
        fmChangePass = new TfmChangePass();
        loginAs(1, QStringLiteral("admin"), QStringLiteral("admin"));
    }

    void TearDown() override
    {
        // Dialogs closed by the test free themselves later: before the data
        // module goes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // window is a QPointer, so this does nothing when the test opened no window or the window
        // has already been destroyed. If it sits in the main window's yard, deleting it here also
        // takes it out of its parent.
        delete window;
        delete fmChangePass;
        delete fmAccountsTree;
        // Put back before the base class tears down, so nothing that happens from here on reaches
        // the hook that points into this fixture.
        TfmErrorDlg::Mode = savedMode;
        TfmErrorDlg::ForcedUsageReport = savedReport;
        AppTest::TearDown();
    }

    // Stores the window in the fixture, which grid(), gridRows() and selectUser() depend on; call
    // it before them. It waits until the window is exposed so that the simulated mouse and keys
    // meet a window that is really on screen.
    TfmUsersMod* openWindow()
    {
        window = new TfmUsersMod();
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        return window;
    }

    // Needs window to be set, by openWindow or by the test itself.
    QTableWidget* grid() const { return window->sgUsers; }

    // Gives each row as its cells joined with a bar, such as "200|Clerk|The clerk|clerks". Each
    // cell must hold an item, since item() is used without a null check.
    QStringList gridRows() const
    {
        QStringList result;
        for (int r = 0; r < grid()->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < grid()->columnCount(); ++c)
                cells << grid()->item(r, c)->text();
            result << cells.join(QLatin1Char('|'));
        }
        // Sorted as text, so comparisons do not depend on the order in which the grid lists the
        // users.
        result.sort();
        return result;
    }

    // Finds the row by the number in column 0 and makes it current, as the edit and delete buttons
    // need. FAIL leaves only this helper: the test records the failure and goes on with the
    // selection it had.
    void selectUser(int userID)
    {
        for (int r = 0; r < grid()->rowCount(); ++r) {
            if (grid()->item(r, 0)->text().toInt() == userID) {
                grid()->setCurrentCell(r, 1);
                return;
            }
        }
        FAIL() << "user " << userID << " is not listed";
    }

    // Committed state, read on a connection of its own.
    QStringList committed(const QString& sql) const
    {
        // A fresh connection has a transaction of its own and cannot see uncommitted work of the
        // others. A change that the code under test wrote but did not commit therefore reads as
        // missing here. The connection closes on return.
        auto other = db->connect();
        return rows(other.get(), sql);
    }

    // Gives title and detail joined with a bar, or an empty string while the error dialog is
    // hidden. Tests match the title together with the bar, so a longer title that merely begins
    // the same way does not pass.
    QString shownError() const
    {
        return fmErrorDlg->isVisible() ? fmErrorDlg->stTitle->text() + QLatin1Char('|') + fmErrorDlg->meDetail->toPlainText()
                                       : QString();
    }

    static void tick(TfmAddUser* d, const QString& group, bool on)
    {
        const auto items = d->lbGroups->findItems(group, Qt::MatchExactly);
        // Exactly one match is required, so a missing or doubled group name fails here and not at
        // first() or with the wrong box ticked. ASSERT returns from the function, which is why it
        // returns void.
        ASSERT_EQ(items.size(), 1) << group.toStdString();
        items.first()->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }

    // Names come in the order of the list box, unsorted, so an expected list with several groups
    // must follow that order.
    static QStringList ticked(TfmAddUser* d)
    {
        QStringList names;
        for (int i = 0; i < d->lbGroups->count(); ++i)
            if (d->lbGroups->item(i)->checkState() == Qt::Checked)
                names << d->lbGroups->item(i)->text();
        return names;
    }

    // Becomes null by itself when the window is destroyed elsewhere, which keeps the delete in
    // TearDown valid.
    QPointer<TfmUsersMod> window;
    // Takes the place of the message boxes for the life of the fixture and records their texts and
    // icons, so a refusal does not stop the test and can be read afterwards.
    ScopedScriptedPrompts prompts;
    // The initial values matter only if SetUp stops before saving the real ones; TearDown would
    // then put these back.
    TfmErrorDlg::ShowMode savedMode = TfmErrorDlg::ShowMode::Exec;
    std::function<void(const QString&, const QJsonObject&)> savedReport;
    // The title of every error shown, in order.
    QStringList errorTitles;
};

} // namespace

TEST_F(TfmUsersModTest, ListsAndSearchesUsersAndEditAndDeleteNeedASelectedUser)
{
    openWindow();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("إدارة المستخدمين"));
    EXPECT_EQ(window->laHeading->text(), QStringLiteral("إدارة المستخدمين"));
    ASSERT_EQ(grid()->columnCount(), 4);
    const QString headers[] = {QStringLiteral("رقم المستخدم"), QStringLiteral("إسم الدخول"),
                               QStringLiteral("إسم المستخدم"), QStringLiteral("الصلاحية")};
    // In pixels and in column order, matching the headers above: number, login, full name, role.
    const int widths[] = {100, 120, 250, 140};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(grid()->horizontalHeaderItem(c)->text(), headers[c]);
        EXPECT_EQ(grid()->columnWidth(c), widths[c]);
    }
    // The administrator comes from the newly created database and the clerk from SetUp; no other
    // user exists at this point.
    EXPECT_EQ(gridRows(), (QStringList{QStringLiteral("1|admin|مدير النظام|admin"), "200|Clerk|The clerk|clerks"}))
        << gridRows().join(QLatin1Char(';')).toStdString();

    // Login or full name, any part of it; Enter searches.
    QTest::keyClicks(window->edSearch, "clerk");
    QTest::keyClick(window->edSearch, Qt::Key_Return);
    // Typed in lower case, the text still finds "Clerk", so letter case does not count. The
    // administrator's row contains it in neither column and drops out.
    EXPECT_EQ(gridRows(), QStringList{"200|Clerk|The clerk|clerks"});
    window->edSearch->setText(QStringLiteral("nobody"));
    QTest::mouseClick(window->bbSearch, Qt::LeftButton);
    EXPECT_EQ(grid()->rowCount(), 0);

    // Nothing selected: neither button opens a dialog.
    for (QPushButton* b : {window->bbEdit, window->bbDeleteClient}) {
        // Starts as true, so that it ends false only if the timer really ran and found no dialog.
        // The grid is empty after the last search, hence nothing can be selected.
        bool opened = true;
        whenModal<QDialog>([](QDialog*) {}, &opened);
        QTest::mouseClick(b, Qt::LeftButton);
        // No dialog means no nested event loop, so the pending timer has to be run by hand before
        // opened is read.
        QApplication::processEvents();
        EXPECT_FALSE(opened) << b->objectName().toStdString();
    }
}

TEST_F(TfmUsersModTest, SearchWildcardsMatchThemselvesAndAFailingSearchShowsItsError)
{
    // The two users differ just where a wildcard would blur them. Taken as a LIKE pattern, "a_b"
    // would also find "axb", and "0% s" would find "1000 sure" as well as "100% sure".
    execAll({
        "insert into Users (UserID, Login, FullName, Role) values (201, 'a_b', '100% sure', 'clerks')",
        "insert into Users (UserID, Login, FullName, Role) values (202, 'axb', '1000 sure', 'clerks')",
    });
    conn->transaction()->commit();
    openWindow();
    // Each case gives the text to search for and the logins that must remain. A bare "_" or "%"
    // used as a pattern would list all four users; taken literally, each occurs in one row only.
    const struct {
        const char* text;
        QStringList logins;
    } cases[] = {
        {"_", {"a_b"}},
        {"a_b", {"a_b"}},
        {"%", {"a_b"}},
        {"0% s", {"a_b"}},
        {"\\", {}},
        // Longer than any column: nothing matches, and nothing fails.
        {"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", {}},
    };
    for (const auto& c : cases) {
        window->edSearch->setText(QString::fromUtf8(c.text));
        QTest::mouseClick(window->bbSearch, Qt::LeftButton);
        QStringList logins;
        for (int r = 0; r < grid()->rowCount(); ++r)
            logins << grid()->item(r, 1)->text();
        EXPECT_EQ(logins, c.logins) << c.text;
    }
    // Checked once after all cases: an empty result above must come from a search that ran, not
    // from one that failed on the backslash or the long text.
    EXPECT_EQ(shownError(), QString());

    // A search that cannot reach the database is shown, not taken for "no
    // users".
    dmData->ibcSuper->close();
    // The name can be changed because the connection was closed first. No database exists under it
    // in the test's folder, so the next search fails when it tries to connect.
    dmData->ibcSuper->setDatabaseName(db->folder() + QStringLiteral("/gone.fdb"));
    window->edSearch->setText(QStringLiteral("clerk"));
    QTest::mouseClick(window->bbSearch, Qt::LeftButton);
    EXPECT_EQ(grid()->rowCount(), 0);
    const QString title = QStringLiteral("حدث خطأ أثناء البحث عن المستخدمين|");
    EXPECT_TRUE(shownError().startsWith(title)) << shownError().toStdString();
    // Something must follow the bar, so the user sees the cause and not only the general title.
    EXPECT_GT(shownError().size(), title.size()) << "the database's own text";
}

TEST_F(TfmUsersModTest, TheMainWindowsButtonsOpenTheUsersWindowTheRolesEditorAndThePasswordDialog)
{
    fmMain->resize(1110, 661);
    fmMain->show();
    // The buttons sit on this page, and isVisible is true only if the page that holds them is the
    // current one.
    fmMain->PageControl1->setCurrentWidget(fmMain->tsManage);
    for (QToolButton* b : {fmMain->sbUsers, fmMain->sbPermissions, fmMain->sbChangePassword}) {
        EXPECT_TRUE(b->isVisible()) << b->objectName().toStdString();
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    }
    QTest::mouseClick(fmMain->sbUsers, Qt::LeftButton);
    // Direct children only, which proves that the window is embedded in the yard itself. On a
    // second click the same window must come back and no other be created.
    auto* users = fmMain->paYard->findChild<TfmUsersMod*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(users, nullptr);
    // Handed to the fixture so that grid() works on this window and TearDown deletes it.
    window = users;
    EXPECT_TRUE(users->isVisible());
    EXPECT_EQ(grid()->rowCount(), 2);
    QTest::mouseClick(fmMain->sbUsers, Qt::LeftButton);
    EXPECT_EQ(fmMain->paYard->findChildren<TfmUsersMod*>().size(), 1) << "the open window comes back";

    QTest::mouseClick(fmMain->sbPermissions, Qt::LeftButton);
    ASSERT_NE(fmEditRoles, nullptr);
    EXPECT_TRUE(fmEditRoles->isVisible());
    // Unlike the users window, the roles editor is a top-level window and not a child shown in the
    // yard.
    EXPECT_TRUE(fmEditRoles->isWindow());
    EXPECT_EQ(fmEditRoles->edRole->text(), QStringLiteral("admin"));
    fmEditRoles->close();

    QString user;
    bool currentAsked = false;
    // No Opened flag is needed: if the dialog did not appear, user would stay empty and the
    // comparison after the click would fail. isVisibleTo asks whether the box would show within
    // the dialog, whatever the state of the dialog itself.
    whenModal<TfmChangePass>([&](TfmChangePass* d) {
        user = d->laUser->text();
        currentAsked = d->edCurrentPass->isVisibleTo(d);
    });
    QTest::mouseClick(fmMain->sbChangePassword, Qt::LeftButton);
    EXPECT_EQ(user, QStringLiteral("admin"));
    EXPECT_TRUE(currentAsked);

    // Without "sysadm" the administration buttons are not there; the
    // password button is.
    exec(conn, "update Users set Role = 'clerks' where UserID = 200");
    conn->transaction()->commit();
    // Logging in as another user must also clear the yard. The users window opened by the
    // administrator above has to be gone for the last check on paYard to hold.
    loginAs(ClerkID, QStringLiteral("Clerk"), QStringLiteral("clerks"));
    EXPECT_TRUE(fmMain->sbUsers->isHidden());
    EXPECT_FALSE(fmMain->sbUsers->isEnabled());
    EXPECT_TRUE(fmMain->sbPermissions->isHidden());
    EXPECT_TRUE(fmMain->sbChangePassword->isEnabled());
    // Nor do their handlers open anything for that user.
    fmEditRoles = nullptr;
    // Called directly, because a click on a hidden and disabled button would not reach the
    // handler. fmEditRoles was cleared just before, so if it is set afterwards, the handler did
    // it.
    fmMain->sbUsersClick();
    fmMain->sbPermissionsClick();
    EXPECT_EQ(fmMain->paYard->findChild<TfmUsersMod*>(), nullptr);
    EXPECT_EQ(fmEditRoles, nullptr);
}

TEST_F(TfmUsersModTest, AddingAUserSavesTheRowTheDigestTheGroupsAndTheCashAccount)
{
    openWindow();
    // A role and a group saved elsewhere after both transactions began are
    // offered.
    ASSERT_TRUE(dmData->SQLTransaction1->isActive());
    // If either transaction were not yet active, it would begin after the insert and see the new
    // rows anyway, and the test would prove nothing about stale snapshots.
    ASSERT_TRUE(dmData->stSuperTrans->isActive());
    exec(conn, "insert into Roles (RoleName, Functions) values ('late', 'docrdr')");
    exec(conn, "insert into Groups (GroupID, GroupName, EntryAllowed) values (30, 'thirty', 1)");
    conn->transaction()->commit();
    QStringList roles;
    QString caption, firstRole;
    whenModal<TfmAddUser>([&](TfmAddUser* d) {
        caption = d->windowTitle();
        firstRole = d->cbRole->currentText();
        EXPECT_TRUE(d->GroupBox1->isVisibleTo(d));
        EXPECT_FALSE(d->bbResetPassword->isVisibleTo(d));
        // The group that the database already has, 10 and 20 from SetUp, and 30 inserted just now
        // while the window was open.
        EXPECT_EQ(d->lbGroups->count(), 4);
        for (int i = 0; i < d->cbRole->count(); ++i)
            roles << d->cbRole->itemText(i);
        QTest::keyClicks(d->edLogin, "Nadia");
        QTest::keyClicks(d->edFullName, "Nadia Saleh");
        d->cbRole->setCurrentIndex(d->cbRole->findText(QStringLiteral("tellers")));
        QTest::keyClicks(d->edPassword, "n-pass 1");
        QTest::keyClicks(d->edConfirm, "n-pass 1");
        tick(d, QStringLiteral("ten"), true);
        tick(d, QStringLiteral("twenty"), true);
        // The cash account from the picker, postable accounts only.
        whenModal<TfmAccountsTree>([](TfmAccountsTree* tree) {
            // This inner step is armed while the outer one runs. It fires when the click on
            // bbSelectAccount opens the picker, and that click returns only once the picker has
            // closed.
            EXPECT_EQ(tree->SelectMode, 1);
            EXPECT_EQ(tree->laTitle->text(), QStringLiteral("اختيار حساب الخزنة أو الصندوق"));
            tree->LocateAccount(8);
            tree->bbSelect->click();
        });
        QTest::mouseClick(d->bbSelectAccount, Qt::LeftButton);
        // Shown as code in brackets and name, while the row saved below holds the account's
        // number: 8 for "[102] Safe".
        EXPECT_EQ(d->edCashAccount->text(), QStringLiteral("[102] Safe"));
        QTest::mouseClick(d->bbAdd, Qt::LeftButton);
        EXPECT_FALSE(d->isVisible()) << shownError().toStdString();
    });
    // Returns only after the dialog has closed, so caption, firstRole and roles are filled when
    // they are checked below.
    QTest::mouseClick(window->bbAdd, Qt::LeftButton);
    EXPECT_EQ(caption, QStringLiteral("إضافة مستخدم جديد"));
    EXPECT_EQ(firstRole, QStringLiteral("admin")) << "the first role by RoleID is chosen";
    EXPECT_EQ(roles, (QStringList{"admin", "clerks", "tellers", "late"}));

    EXPECT_EQ(committed("select Login, FullName, Role, CashAccID from Users where Login = 'Nadia'"),
              QStringList{QStringLiteral("Nadia|Nadia Saleh|tellers|8")});
    const QStringList digest = committed("select Password from Users where Login = 'Nadia'");
    ASSERT_EQ(digest.size(), 1);
    // The digest is tested through PasswordDigest and not against a fixed text: it must be in the
    // current form and match the password typed.
    EXPECT_TRUE(PasswordDigest::isCurrent(digest[0])) << digest[0].toStdString();
    EXPECT_TRUE(PasswordDigest::matches(digest[0], QStringLiteral("n-pass 1")));
    EXPECT_EQ(committed("select g.GroupID from UserGroups g join Users u on u.UserID = g.UserID "
                        "where u.Login = 'Nadia' order by g.GroupID"),
              (QStringList{"10", "20"}));
    // The new user's number is given on saving and not known here, so the match begins at the bar
    // after it.
    EXPECT_TRUE(gridRows().join(QLatin1Char(';')).contains(QStringLiteral("|Nadia|Nadia Saleh|tellers")));
    // The login was saved as "Nadia" and is accepted in capitals, as letter case in a login does
    // not count.
    EXPECT_TRUE(dmData->CheckPassword(QStringLiteral("NADIA"), QStringLiteral("n-pass 1")));
}

TEST_F(TfmUsersModTest, TheAddDialogRefusesInOrderAndNeverTakesAnExistingLogin)
{
    const QString NoLogin = QStringLiteral("لابد من كتابة إسم الدخول");
    const QString NoPassword = QStringLiteral("لابد من إدخال كلمة مرور");
    const QString Mismatch = QStringLiteral("كلمة المرور وتأكيدها غير متطابقتان");
    const QString NoRole = QStringLiteral("لابد من إختيار صلاحية");
    const QString Taken = QStringLiteral("إسم الدخول مُستخدم من قبل، الرجاء إختيار إسم آخر");
    // Each of the first rows is also wrong in what is checked later, and only the earliest fault
    // may be reported. The blank login, for instance, comes with no password, a differing
    // confirmation and no role, yet only the missing login is named. Three spaces count as no
    // login.
    struct Case {
        const char* login;
        const char* password;
        const char* confirm;
        bool role;
        QString refusal;
    };
    const Case cases[] = {
        {"   ", "", "x", false, NoLogin},
        {"sam", "", "x", false, NoPassword},
        {"sam", "pw", "PW", false, Mismatch},
        {"sam", "pw", "pw", false, NoRole},
        // Any letter case of an existing login.
        {"cLERK", "pw", "pw", true, Taken},
        {"ADMIN", "pw", "pw", true, Taken},
    };
    const QStringList before = committed("select UserID, Login, FullName, Role, CashAccID, Password from Users");
    auto* d = new TfmAddUser();
    d->NewUser();
    // open() does not block as exec() would, so the test can work on the dialog directly, without
    // whenModal. NewUser must have filled it first.
    d->open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.login);
        // Emptied for each case, so a size of one below means exactly one message for this click.
        prompts->clear();
        d->edLogin->setText(QString::fromLatin1(c.login));
        d->edPassword->setText(QString::fromLatin1(c.password));
        d->edConfirm->setText(QString::fromLatin1(c.confirm));
        // Index -1 leaves the box without a choice, which is the missing role; 1 is the second
        // role in the list.
        d->cbRole->setCurrentIndex(c.role ? 1 : -1);
        QTest::mouseClick(d->bbAdd, Qt::LeftButton);
        ASSERT_EQ(prompts->messages().size(), 1u);
        EXPECT_EQ(prompts->messages()[0].text, c.refusal);
        EXPECT_TRUE(d->isVisible());
    }
    EXPECT_EQ(committed("select UserID, Login, FullName, Role, CashAccID, Password from Users"), before);
    d->reject();
}

TEST_F(TfmUsersModTest, PasswordBoxesTakeNoMoreThanALoginCanCarry)
{
    auto* d = new TfmAddUser();
    d->NewUser();
    d->open();
    // Passing true makes the dialog ask for the current password too, so all three of its boxes
    // are in use here.
    fmChangePass->Setup(QStringLiteral("admin"), true);
    fmChangePass->open();
    // 300 characters are typed into each box and the first 255 must remain; the rest is dropped
    // without a message.
    const QString typed(300, QLatin1Char('p'));
    for (QLineEdit* box : {d->edPassword, d->edConfirm, fmChangePass->edCurrentPass, fmChangePass->edNewPass,
                           fmChangePass->edConfirmPass}) {
        SCOPED_TRACE(box->objectName().toStdString());
        QTest::keyClicks(box, typed);
        EXPECT_EQ(box->text(), typed.left(255));
    }
    fmChangePass->reject();
    delete d;
}

TEST_F(TfmUsersModTest, EditingShowsTheUserAndSavesNameRoleGroupsAndCashWithoutTouchingLoginOrPassword)
{
    // The stored digest itself is compared at the end, so even writing the same password again
    // with a new digest would be noticed.
    const QStringList password = committed("select Password from Users where UserID = 200");
    // Embedded or not, the password button is offered.
    for (bool embedded : {false, true}) {
        SCOPED_TRACE(embedded);
        auto* d = new TfmAddUser();
        d->EditUser(ClerkID, embedded);
        EXPECT_TRUE(d->bbResetPassword->isVisibleTo(d));
        d->reject();
    }

    openWindow();
    selectUser(ClerkID);
    bool opened = false;
    whenModal<TfmAddUser>([&](TfmAddUser* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("تعديل بيانات المُستخدم: The clerk"));
        EXPECT_EQ(d->edLogin->text(), QStringLiteral("Clerk"));
        // The login cannot be changed in an edit, and the password fields in GroupBox1 are hidden;
        // the reset button takes their place.
        EXPECT_FALSE(d->edLogin->isEnabled());
        EXPECT_FALSE(d->GroupBox1->isVisibleTo(d));
        EXPECT_EQ(d->bbAdd->text(), QStringLiteral("تعديل"));
        EXPECT_EQ(d->cbRole->currentText(), QStringLiteral("clerks"));
        EXPECT_EQ(d->edCashAccount->text(), QStringLiteral("[101] Cash box"));
        EXPECT_EQ(ticked(d), QStringList{QStringLiteral("ten")});
        d->edFullName->setText(QStringLiteral("أحمد الصراف"));
        d->cbRole->setCurrentIndex(d->cbRole->findText(QStringLiteral("tellers")));
        tick(d, QStringLiteral("ten"), false);
        tick(d, QStringLiteral("twenty"), true);
        QTest::mouseClick(d->bbAdd, Qt::LeftButton);
        EXPECT_FALSE(d->isVisible()) << shownError().toStdString();
    }, &opened);
    // A double click on the row edits it too.
    const QRect cell = grid()->visualItemRect(grid()->item(grid()->currentRow(), 1));
    // An item view reports a double click only on the cell that was pressed just before, so a
    // single click has to come first. The double click then blocks until the edit dialog has
    // closed.
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_TRUE(opened);

    // The cash account was not touched in the dialog and must still be 7; a save that dropped it
    // would show here.
    EXPECT_EQ(committed("select Login, FullName, Role, CashAccID from Users where UserID = 200"),
              QStringList{QStringLiteral("Clerk|أحمد الصراف|tellers|7")});
    EXPECT_EQ(committed("select Password from Users where UserID = 200"), password);
    // The ticked groups replace the stored ones: 10 is removed and 20 added.
    EXPECT_EQ(committed("select GroupID from UserGroups where UserID = 200"), QStringList{"20"});
    EXPECT_TRUE(gridRows().contains(QStringLiteral("200|Clerk|أحمد الصراف|tellers")));
}

TEST_F(TfmUsersModTest, AUserOfADeletedRoleShowsNoRoleAndIsNotSavedUntilOneIsChosen)
{
    // Users stores the role by name and the database accepts one that is not in Roles, so a user
    // can be left with a role that no longer exists.
    exec(conn, "update Users set Role = 'gone' where UserID = 200");
    conn->transaction()->commit();
    auto* d = new TfmAddUser();
    d->EditUser(ClerkID, false);
    d->open();
    // With no matching entry the box must stay without a choice. Falling back to the first role
    // would make the clerk an administrator on the next save.
    EXPECT_EQ(d->cbRole->currentIndex(), -1);
    QTest::mouseClick(d->bbAdd, Qt::LeftButton);
    ASSERT_EQ(prompts->messages().size(), 1u);
    EXPECT_EQ(prompts->messages()[0].text, QStringLiteral("لابد من إختيار صلاحية"));
    EXPECT_EQ(committed("select Role from Users where UserID = 200"), QStringList{"gone"});
    d->cbRole->setCurrentIndex(d->cbRole->findText(QStringLiteral("clerks")));
    QTest::mouseClick(d->bbAdd, Qt::LeftButton);
    EXPECT_EQ(committed("select Role from Users where UserID = 200"), QStringList{"clerks"});
}

TEST_F(TfmUsersModTest, APasswordResetAndThenAnEditOfTheSameUserBothSucceed)
{
    // Editing the row on the administrator connection right after the main
    // connection changed it must not be refused as a conflict, nor the other
    // way round.
    openWindow();
    // Each round resets on the main connection and then edits on the administrator's. The second
    // round is what covers the other direction, as its reset follows the edit of the first.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        selectUser(ClerkID);
        const QString password = QStringLiteral("new-pass-%1").arg(round);
        whenModal<TfmAddUser>([&](TfmAddUser* d) {
            // Armed inside the outer step, since a timer armed together with the outer one would
            // fire while the edit dialog is on top and find the wrong type.
            whenModal<TfmChangePass>([&](TfmChangePass* p) {
                EXPECT_EQ(p->laUser->text(), QStringLiteral("Clerk"));
                EXPECT_FALSE(p->edCurrentPass->isVisibleTo(p)) << "the old password is not asked";
                p->edNewPass->setText(password);
                p->edConfirmPass->setText(password);
                QTest::mouseClick(p->bbChange, Qt::LeftButton);
                EXPECT_FALSE(p->isVisible()) << shownError().toStdString();
            });
            QTest::mouseClick(d->bbResetPassword, Qt::LeftButton);
            // The same edit dialog goes on after the reset, so it saves a row whose password has
            // changed since the dialog read it.
            d->edFullName->setText(QStringLiteral("Clerk round %1").arg(round));
            QTest::mouseClick(d->bbAdd, Qt::LeftButton);
            EXPECT_FALSE(d->isVisible()) << shownError().toStdString();
        });
        QTest::mouseClick(window->bbEdit, Qt::LeftButton);
        EXPECT_EQ(committed("select FullName from Users where UserID = 200"),
                  QStringList{QStringLiteral("Clerk round %1").arg(round)});
        // The password just set must still work after the edit, so saving the other fields did not
        // put the old digest back.
        EXPECT_TRUE(dmData->CheckPassword(QStringLiteral("clerk"), password));
        // The message about the password is the last one, so saving the edit afterwards showed no
        // prompt of its own.
        EXPECT_EQ(prompts->lastText(), QStringLiteral("تم تغيير كلمة المرور بنجاح"));
    }
}

TEST_F(TfmUsersModTest, AFailedEditLeavesNothingPendingAndKeepsTheEditsForAnotherTry)
{
    const QStringList before = committed("select FullName, Role from Users where UserID = 200");
    auto* d = new TfmAddUser();
    // The group list is read here, before the deletion below, so "twenty" can still be ticked
    // although its row is gone by the time of the save.
    d->EditUser(ClerkID, false);
    d->open();
    // Group 20 goes away while the dialog is open: its membership cannot be
    // written.
    exec(conn, "delete from Groups where GroupID = 20");
    conn->transaction()->commit();
    d->edFullName->setText(QStringLiteral("Changed"));
    tick(d, QStringLiteral("ten"), false);
    tick(d, QStringLiteral("twenty"), true);
    QTest::mouseClick(d->bbAdd, Qt::LeftButton);
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(shownError().startsWith(QStringLiteral("حدث خطأ أثناء التعديل|"))) << shownError().toStdString();
    EXPECT_TRUE(shownError().contains(QStringLiteral("FOREIGN KEY"))) << shownError().toStdString();
    EXPECT_EQ(errorTitles, QStringList{QStringLiteral("حدث خطأ أثناء التعديل")}) << "one failure, one error";
    // Hidden so that shownError speaks only of errors that come later.
    fmErrorDlg->hide();

    // An unrelated commit of the administrator transaction stores nothing of it.
    dmData->stSuperTrans->commit();
    // Had the failed save left its update in the transaction, that commit would have stored it and
    // "Changed" would appear here. Group 10 must be back as well, although its tick was removed.
    EXPECT_EQ(committed("select FullName, Role from Users where UserID = 200"), before);
    EXPECT_EQ(committed("select GroupID from UserGroups where UserID = 200"), QStringList{"10"});

    EXPECT_EQ(d->edFullName->text(), QStringLiteral("Changed"));
    // The one tick that cannot be saved is taken away; the new name and the cleared "ten" are
    // still in the dialog. The retry therefore stores the name and leaves the clerk in no group.
    tick(d, QStringLiteral("twenty"), false);
    QTest::mouseClick(d->bbAdd, Qt::LeftButton);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(committed("select FullName from Users where UserID = 200"), QStringList{"Changed"});
    EXPECT_TRUE(committed("select GroupID from UserGroups where UserID = 200").isEmpty());
}

TEST_F(TfmUsersModTest, AnAddWhoseGroupsFailKeepsTheSavedUserAndTheRetryCompletesIt)
{
    auto* d = new TfmAddUser();
    d->NewUser();
    d->open();
    exec(conn, "delete from Groups where GroupID = 20");
    conn->transaction()->commit();
    // No role is set here: the dialog has already chosen one, so the save gets past that check and
    // fails only at the groups.
    d->edLogin->setText(QStringLiteral("Omar"));
    d->edFullName->setText(QStringLiteral("Omar"));
    d->edPassword->setText(QStringLiteral("o-pw"));
    d->edConfirm->setText(QStringLiteral("o-pw"));
    tick(d, QStringLiteral("ten"), true);
    tick(d, QStringLiteral("twenty"), true);
    QTest::mouseClick(d->bbAdd, Qt::LeftButton);
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(shownError().startsWith(QStringLiteral("حدث خطأ أثناء اﻹضافة|"))) << shownError().toStdString();
    EXPECT_EQ(errorTitles, QStringList{QStringLiteral("حدث خطأ أثناء اﻹضافة")}) << "one failure, one error";
    fmErrorDlg->hide();
    dmData->stSuperTrans->commit();
    // The user's row outlives the failure of the groups. Group 10 exists and could have been
    // written, yet it must be missing too: the memberships are stored together or not at all.
    EXPECT_EQ(committed("select count(*) from Users where Login = 'Omar'"), QStringList{"1"});
    EXPECT_TRUE(committed("select g.GroupID from UserGroups g join Users u on u.UserID = g.UserID "
                          "where u.Login = 'Omar'").isEmpty())
        << "no membership of the failed attempt survives";
    // The saved user is now edited, not added again.
    EXPECT_FALSE(d->edLogin->isEnabled());
    EXPECT_FALSE(d->GroupBox1->isVisibleTo(d));

    tick(d, QStringLiteral("twenty"), false);
    QTest::mouseClick(d->bbAdd, Qt::LeftButton);
    EXPECT_FALSE(d->isVisible()) << shownError().toStdString();
    // Counted without regard to letter case. A retry that inserted again would either give 2 or be
    // refused because the login is taken.
    EXPECT_EQ(committed("select count(*) from Users where lower(Login) = 'omar'"), QStringList{"1"});
    EXPECT_EQ(committed("select g.GroupID from UserGroups g join Users u on u.UserID = g.UserID "
                        "where u.Login = 'Omar'"),
              QStringList{"10"});
    // The password fields were hidden for the retry, so this digest comes from the first attempt
    // and the edit has left it alone.
    EXPECT_TRUE(dmData->CheckPassword(QStringLiteral("omar"), QStringLiteral("o-pw")));
}

TEST_F(TfmUsersModTest, DeletingRemovesTheUserAndTheMembershipsAtOnce)
{
    openWindow();
    selectUser(ClerkID);
    QString shownName;
    whenModal<TfmDelUser>([&](TfmDelUser* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("حذف مستخدم"));
        // Copied out while the dialog is alive; it may not be touched after the click that opened
        // it returns.
        shownName = d->edUser->text();
        EXPECT_TRUE(d->edUser->isReadOnly());
        QTest::mouseClick(d->bbDeleteClient, Qt::LeftButton);
        EXPECT_FALSE(d->isVisible()) << shownError().toStdString();
    });
    QTest::mouseClick(window->bbDeleteClient, Qt::LeftButton);
    EXPECT_EQ(shownName, QStringLiteral("The clerk"));
    EXPECT_EQ(committed("select count(*) from Users where UserID = 200"), QStringList{"0"});
    EXPECT_EQ(committed("select count(*) from UserGroups where UserID = 200"), QStringList{"0"});
    EXPECT_EQ(grid()->rowCount(), 1);

    // A user that cannot be read is reported and cannot be deleted.
    auto* d = new TfmDelUser();
    // No user has this number. Setup itself reports the failure, before the dialog is ever shown.
    d->Setup(4242);
    EXPECT_TRUE(shownError().startsWith(QStringLiteral("خطأ أثناء قراءة معلومات المستخدم|"))) << shownError().toStdString();
    EXPECT_TRUE(d->edUser->text().isEmpty());
    // With the button disabled, the dialog cannot go on to delete a user it never read.
    EXPECT_FALSE(d->bbDeleteClient->isEnabled());
    d->reject();
}

TEST_F(TfmUsersModTest, EveryWriterRefusesAUserWhoIsNoLongerASystemAdministrator)
{
    const QString NoRight = QStringLiteral("ليس لديك صلاحية للقيام بهذه العملية");
    openWindow();
    // The administrator's role loses "sysadm" while the window is open.
    exec(conn, "update Roles set Functions = 'accadm' where RoleName = 'admin'");
    conn->transaction()->commit();
    // Logging in again is what makes the program take over the reduced rights. The users window
    // has no parent and is not in the yard, so it stays open and its buttons can still be pressed.
    loginAs(1, QStringLiteral("admin"), QStringLiteral("admin"));
    const QString users = QStringLiteral("select UserID, Login, FullName, Role, CashAccID, Password from Users order by UserID");
    const QString groups = QStringLiteral("select UserID, GroupID from UserGroups order by UserID, GroupID");
    // Both tables in one list, digests and memberships included, so a single comparison at the end
    // covers all the refused writes.
    const QStringList before = committed(users) + committed(groups);

    // The form is filled in correctly, so nothing but the missing right can be the reason for the
    // refusal.
    whenModal<TfmAddUser>([&](TfmAddUser* d) {
        QTest::keyClicks(d->edLogin, "Nadia");
        QTest::keyClicks(d->edFullName, "Nadia Saleh");
        QTest::keyClicks(d->edPassword, "n-pass 1");
        QTest::keyClicks(d->edConfirm, "n-pass 1");
        QTest::mouseClick(d->bbAdd, Qt::LeftButton);
        EXPECT_EQ(prompts->lastText(), NoRight);
        EXPECT_TRUE(d->isVisible());
    });
    QTest::mouseClick(window->bbAdd, Qt::LeftButton);

    selectUser(ClerkID);
    whenModal<TfmAddUser>([&](TfmAddUser* d) {
        d->edFullName->setText(QStringLiteral("Renamed"));
        // Emptied before each attempt, so that the text read afterwards comes from this click and
        // not from the one before.
        prompts->clear();
        QTest::mouseClick(d->bbAdd, Qt::LeftButton);
        EXPECT_EQ(prompts->lastText(), NoRight);
        prompts->clear();
        QTest::mouseClick(d->bbResetPassword, Qt::LeftButton);   // no password dialog opens
        EXPECT_EQ(prompts->lastText(), NoRight);
    });
    QTest::mouseClick(window->bbEdit, Qt::LeftButton);

    selectUser(ClerkID);
    whenModal<TfmDelUser>([&](TfmDelUser* d) {
        prompts->clear();
        QTest::mouseClick(d->bbDeleteClient, Qt::LeftButton);
        EXPECT_EQ(prompts->lastText(), NoRight);
    });
    QTest::mouseClick(window->bbDeleteClient, Qt::LeftButton);

    // Another user's password, set without the current one.
    fmChangePass->Setup(QStringLiteral("Clerk"), false);
    fmChangePass->edNewPass->setText(QStringLiteral("taken over"));
    fmChangePass->edConfirmPass->setText(QStringLiteral("taken over"));
    prompts->clear();
    // The handler is called without showing the dialog, which proves that the check lies in the
    // writing itself and not only in the windows that lead to it.
    fmChangePass->bbChangeClick();
    EXPECT_EQ(prompts->lastText(), NoRight);

    EXPECT_EQ(committed(users) + committed(groups), before);
    // A refusal for lack of rights is a prompt to the user and must not be reported as a program
    // error.
    EXPECT_TRUE(errorTitles.isEmpty()) << errorTitles.join(QLatin1Char(';')).toStdString();
}

TEST_F(TfmUsersModTest, ChangingTheOwnPasswordAsksForTheCurrentOneAndRefusesInOrder)
{
    loginAs(ClerkID, QStringLiteral("Clerk"), QStringLiteral("clerks"));
    const QStringList before = committed("select Password from Users where UserID = 200");
    struct Case {
        const char* current;
        const char* next;
        const char* confirm;
        QString refusal;
    };
    // The first two rows give the right current password, so only the new one can be refused, as
    // empty or as differing from its confirmation. The third has a proper new password and fails
    // on the current one alone.
    const Case cases[] = {
        {"clerk-pw", "", "", QStringLiteral("لابد من كتابة كلمة مرور")},
        {"clerk-pw", "abc", "abd", QStringLiteral("كلمة المرور غير مطابقة")},
        {"wrong", "abc", "abc", QStringLiteral("كلمة المرور الحالية غير صحيحة")},
    };
    // Setup comes before open: it sets the user shown and, with true, brings up the box for the
    // current password.
    fmChangePass->Setup(fmMain->LoginName, true);
    fmChangePass->open();
    EXPECT_EQ(fmChangePass->windowTitle(), QStringLiteral("تغيير كلمة المرور"));
    EXPECT_EQ(fmChangePass->laUser->text(), QStringLiteral("Clerk"));
    EXPECT_TRUE(fmChangePass->edCurrentPass->isVisible());
    EXPECT_TRUE(fmChangePass->laCurrentPass->isVisible());
    EXPECT_EQ(fmChangePass->edNewPass->echoMode(), QLineEdit::Password);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        prompts->clear();
        fmChangePass->edCurrentPass->setText(QString::fromLatin1(c.current));
        fmChangePass->edNewPass->setText(QString::fromLatin1(c.next));
        fmChangePass->edConfirmPass->setText(QString::fromLatin1(c.confirm));
        QTest::mouseClick(fmChangePass->bbChange, Qt::LeftButton);
        // Exactly one message for each refusal; the dialog stays open after it, so the next case
        // can use it again.
        ASSERT_EQ(prompts->messages().size(), 1u);
        EXPECT_EQ(prompts->messages()[0].text, c.refusal);
        EXPECT_EQ(prompts->messages()[0].icon, Prompts::Icon::Critical);
        EXPECT_TRUE(fmChangePass->isVisible());
    }
    EXPECT_EQ(committed("select Password from Users where UserID = 200"), before);

    prompts->clear();
    fmChangePass->edCurrentPass->setText(QStringLiteral("clerk-pw"));
    // Arabic letters, so a step that squeezed the text through Latin-1 on its way to the digest
    // would make the match below fail.
    fmChangePass->edNewPass->setText(QStringLiteral("كلمة جديدة"));
    fmChangePass->edConfirmPass->setText(QStringLiteral("كلمة جديدة"));
    QTest::mouseClick(fmChangePass->bbChange, Qt::LeftButton);
    EXPECT_FALSE(fmChangePass->isVisible());
    EXPECT_EQ(fmChangePass->result(), QDialog::Accepted);
    EXPECT_EQ(prompts->lastText(), QStringLiteral("تم تغيير كلمة المرور بنجاح"));
    const QStringList changed = committed("select Password from Users where UserID = 200");
    ASSERT_EQ(changed.size(), 1);
    // SetUp stored a legacy digest for the clerk. Changing the password must replace it with one
    // in the current form.
    EXPECT_TRUE(PasswordDigest::isCurrent(changed[0])) << changed[0].toStdString();
    EXPECT_TRUE(PasswordDigest::matches(changed[0], QStringLiteral("كلمة جديدة")));

    // The next showing starts empty.
    fmChangePass->Setup(QStringLiteral("Clerk"), false);
    // The boxes still held the texts of the change just made, and it is Setup that empties them.
    // With false it also hides the box for the current password.
    EXPECT_TRUE(fmChangePass->edNewPass->text().isEmpty());
    EXPECT_TRUE(fmChangePass->edCurrentPass->text().isEmpty());
    EXPECT_FALSE(fmChangePass->edCurrentPass->isVisibleTo(fmChangePass));
}
