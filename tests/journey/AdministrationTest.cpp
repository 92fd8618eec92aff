// The administrator's road: roles, groups and users made through their
// windows, a user who logs in and sees only what the role allows, passwords
// reset and changed, the user deleted; the year-end archive of the "sysdba"
// user with the messages a failed run leaves; a backup from the main window
// restored from the login form into a new database that logs in.

#include "Journey.h"

#include "AppPaths.h"
#include "PasswordDigest.h"
#include "DatePickerInput.h"
#include "FbQuery.h"   // before DBNavigator.h: its data-set pointer needs the class
#include "DBNavigator.h"
#include "IniFile.h"
#include "TfmAccountingMod.h"
#include "TfmAccountsTree.h"
#include "TfmAddTrans.h"
#include "TfmAddUser.h"
#include "TfmBackground.h"
#include "TfmBackupDatabase.h"
#include "TfmChangePass.h"
#include "TfmConfig.h"
#include "TfmDocumentsMod.h"
#include "TfmDelUser.h"
#include "TfmEditEntities.h"
#include "TfmEditGroups.h"
#include "TfmEditRoles.h"
#include "TfmErrorDlg.h"
#include "TfmGeneralReport.h"
#include "TfmImageForm.h"
#include "TfmMain.h"
#include "TfmMsgsBox.h"
#include "TfmNewDocument.h"
#include "TfmPass.h"
#include "TfmRestoreDatabase.h"
#include "TfmSelectDay.h"
#include "TfmTransactions.h"
#include "TfmTransDetails.h"
#include "TfmUsersMod.h"
#include "THejriDatePicker.h"
#include "UserInput.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

namespace {

// The pressing and waiting of the journeys, for the helpers of this file.
struct Road : JourneyTest
{
    using JourneyTest::cell;
    using JourneyTest::click;
    using JourneyTest::clickTab;
    using JourneyTest::noErrorShown;
    using JourneyTest::pickAccount;
    using JourneyTest::pressEnter;
    using JourneyTest::rowOf;
    using JourneyTest::typeDay;
    using JourneyTest::typeText;
    using JourneyTest::whenShown;
};

const QString ReaderRole = QStringLiteral("مراجع");
const QString ReaderGroup = QStringLiteral("المراجعة");
const QString AdminGroup = QStringLiteral("الإدارة");   // the group of the creation tool
const QString ReaderLogin = QStringLiteral("salma");
const QString ReaderName = QStringLiteral("سلمى الخطيب");
const QString CashBox = QStringLiteral("[11] الصندوق");
const QString Saved = QStringLiteral("تم تغيير كلمة المرور بنجاح");

QStringList ticked(QListWidget* List)
{
    QStringList names;
    for (int i = 0; i < List->count(); ++i)
        if (List->item(i)->checkState() == Qt::Checked)
            names << List->item(i)->text();
    return names;
}

// True when a module window in the main window's host panel shows only
// itself: nothing of the window under it or of the panel shines through.
bool coversWhatLiesBelow(QWidget* Window)
{
    const QImage seen = fmMain->paYard->grab(Window->geometry()).toImage();
    const QImage alone = Window->grab().toImage();
    return seen.convertToFormat(QImage::Format_RGB32) == alone.convertToFormat(QImage::Format_RGB32);
}

// The login form refuses Password for the login in its user box with the
// error dialog; the form stays.
void expectLoginRefused(const QString& Password)
{
    const QString login = fmPass->edUser->text();
    Road::typeText(fmPass->edPassword, Password);
    Road::click(fmPass->bbLogin);
    ASSERT_TRUE(fmErrorDlg && fmErrorDlg->isVisible()) << "the login was not refused";
    EXPECT_EQ(fmErrorDlg->stTitle->text(), QStringLiteral("تعذر الدخول للمستخدم: ") + login);
    EXPECT_EQ(fmErrorDlg->meDetail->toPlainText(), QStringLiteral("إسم الدخول أو كلمة المرور غير صحيحة"));
    Road::click(fmErrorDlg->BitBtn2);
    EXPECT_TRUE(fmPass->isVisible());
    EXPECT_EQ(fmMain, nullptr);
}

// The settings window's open date moved to Day through its day dialog and
// the warning that comes with it, and saved.
void setOpenDate(ScriptedPrompts& Prompts, const QDate& Day)
{
    Road::clickTab(fmMain->PageControl1, fmMain->tsManage);
    auto saved = Road::whenShown<TfmConfig>([&Prompts, Day](TfmConfig* w) {
        auto chosen = Road::whenShown<TfmSelectDay>([Day](TfmSelectDay* d) {
            Road::typeDay(d->deDay, Day);
            Road::click(d->bbSelect);
        });
        Prompts.answerQuestion(true);
        Road::click(w->bbOpenDate);
        EXPECT_TRUE(*chosen);
        EXPECT_EQ(w->OpenDate.date(), Day);
        Road::click(w->bbSave);
    });
    Road::click(fmMain->sbConfig);
    ASSERT_TRUE(*saved);
    ASSERT_TRUE(Road::noErrorShown());
    EXPECT_EQ(fmConfig->result(), QDialog::Accepted);
}

// The titles and amounts the journal shows, newest first.
QStringList journalRows()
{
    QStringList rows;
    QTableWidget* journal = fmTransactions->StringGrid1;
    for (int row = 0; row < journal->rowCount(); ++row)
        rows << Road::cell(journal, row, TfmTransactions::ColTitle) + QLatin1Char('|')
                    + Road::cell(journal, row, TfmTransactions::ColValue).trimmed();
    return rows;
}

// The accounting settings page's buttons that a user can press.
QStringList pressableManageButtons(TfmAccountingMod* Module)
{
    QStringList names;
    for (QPushButton* b : Module->tsManage->findChildren<QPushButton*>())
        if (b->isVisible() && b->isEnabled())
            names << b->objectName();
    return names;
}

} // namespace

// The administrator makes a role that may only read the accounts, a group and
// a user of both; that user logs in, reads the journal and the chart but can
// post, edit and set nothing, changes the own password; the administrator
// deletes the user, who then cannot log in.
TEST_P(JourneyTest, AnAdministratorAddsAReaderWhoSeesOnlyWhatTheRoleAllows)
{
    auto stored = [this](const QString& sql, const QVariantMap& params = {}) {
        return storedRows(sql, params);
    };
    const QString firstPassword = QStringLiteral("Awal-2026x");
    const QString resetPassword = QStringLiteral("Thani-2026y");
    const QString ownPassword = QStringLiteral("Khass-2026z");

    // An entry of the administrator's, for the reader to read.
    TfmAccountingMod* module = startAtAccounting();
    ASSERT_NE(module, nullptr);
    postEntry(module, QStringLiteral("300"), QStringLiteral("11"), QStringLiteral("41"), QStringLiteral("مبيعات نقدية"));
    ASSERT_FALSE(HasFatalFailure());

    // ---- The roles editor: a role that reads the accounts ----
    clickTab(fmMain->PageControl1, fmMain->tsManage);
    click(fmMain->sbPermissions);
    QPointer<TfmEditRoles> roles = fmEditRoles;
    ASSERT_TRUE(roles && roles->isVisible());
    EXPECT_EQ(roles->edRole->text(), QStringLiteral("admin")) << "the role of the creation tool comes first";
    click(roles->DBNavigator1->button(DBNavigator::nbInsert));
    EXPECT_FALSE(roles->edRole->isReadOnly()) << "a new role takes a name";
    typeText(roles->edRole, ReaderRole);
    typeText(roles->edRoleDesc, QStringLiteral("قراءة الحسابات فقط"));
    click(roles->cxAccRdr);
    prompts->clear();
    // Tab on to "تطبيق" and Enter there.
    ASSERT_TRUE(QTest::qWaitForWindowActive(roles));
    for (int i = 0; i < 40 && QApplication::focusWidget() != roles->bbApply; ++i)
        typeAhead(QStringLiteral("\t"));
    ASSERT_EQ(QApplication::focusWidget(), roles->bbApply);
    typeAhead(QStringLiteral("\n"));
    ASSERT_TRUE(noErrorShown());
    EXPECT_EQ(prompts->lastText(), QStringLiteral("تم تطبيق الصلاحيات على ") + ReaderRole);
    EXPECT_EQ(stored(QStringLiteral("select \"DESC\", Functions from Roles where RoleName = :N"), {{"N", ReaderRole}}),
              QStringList{QStringLiteral("قراءة الحسابات فقط|AccRdr")});
    click(roles->BitBtn3);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(roles.isNull()) << "the editor frees itself when closed";

    // ---- The groups editor, from the accounting settings page ----
    module = openAccounting();
    ASSERT_NE(module, nullptr);
    click(module->sbSettings);
    EXPECT_TRUE(coversWhatLiesBelow(module)) << "the host panel's picture shows through the settings page";
    click(module->bbEditGroups);
    ASSERT_TRUE(fmEditGroups->isVisible());
    click(fmEditGroups->DBNavigator1->button(DBNavigator::nbInsert));
    const int newGroup = fmEditGroups->DBGrid1->model()->rowCount() - 1;
    typeCell(fmEditGroups->DBGrid1, newGroup, 0, QStringLiteral("2"));
    typeCell(fmEditGroups->DBGrid1, newGroup, 1, ReaderGroup);
    typeCell(fmEditGroups->DBGrid1, newGroup, 2, QStringLiteral("0"));
    ASSERT_FALSE(HasFatalFailure());
    click(fmEditGroups->bbSave);
    ASSERT_TRUE(noErrorShown());
    EXPECT_EQ(stored(QStringLiteral("select GroupName, EntryAllowed from Groups where GroupID = 2")),
              QStringList{ReaderGroup + QStringLiteral("|0")});
    click(fmEditGroups->BitBtn3);

    // ---- The users window: the reader, then the password reset ----
    TfmUsersMod* users = openUsers();
    ASSERT_NE(users, nullptr);
    EXPECT_TRUE(coversWhatLiesBelow(users)) << "the accounting window shows through the users window";
    ASSERT_EQ(users->sgUsers->rowCount(), 1);
    EXPECT_EQ(cell(users->sgUsers, 0, 1), AdminLogin);
    prompts->clear();
    // In the administrators' group too, to read their entries.
    addUser(users, ReaderLogin, ReaderName, ReaderRole, {AdminGroup, ReaderGroup}, firstPassword);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(prompts->messages().empty()) << prompts->lastText().toStdString();
    const int readerRow = rowOf(users->sgUsers, 1, ReaderLogin);
    EXPECT_EQ(cell(users->sgUsers, readerRow, 2), ReaderName);
    EXPECT_EQ(cell(users->sgUsers, readerRow, 3), ReaderRole);
    const QString readerID = cell(users->sgUsers, readerRow, 0);
    // The search finds the reader by a part of the name.
    typeText(users->edSearch, QStringLiteral("سلمى"));
    pressEnter(users->edSearch);
    ASSERT_EQ(users->sgUsers->rowCount(), 1);
    EXPECT_EQ(cell(users->sgUsers, 0, 1), ReaderLogin);
    typeText(users->edSearch, QString());
    click(users->bbSearch);
    ASSERT_EQ(users->sgUsers->rowCount(), 2);
    EXPECT_EQ(stored(QStringLiteral("select u.FullName, u.Role, a.Code from Users u "
                                    "left join Accounts a on a.AccountID = u.CashAccID where u.UserID = :ID"),
                     {{"ID", readerID.toInt()}}),
              QStringList{ReaderName + QLatin1Char('|') + ReaderRole + QStringLiteral("|11")});
    const QStringList firstDigest = stored(QStringLiteral("select Password from Users where UserID = :ID"),
                                           {{"ID", readerID.toInt()}});
    ASSERT_EQ(firstDigest.size(), 1);
    EXPECT_TRUE(PasswordDigest::isCurrent(firstDigest[0]) && PasswordDigest::matches(firstDigest[0], firstPassword))
        << firstDigest[0].toStdString();
    EXPECT_EQ(stored(QStringLiteral("select g.GroupName from UserGroups ug join Groups g on g.GroupID = ug.GroupID "
                                    "where ug.UserID = :ID order by g.GroupID"),
                     {{"ID", readerID.toInt()}}),
              (QStringList{AdminGroup, ReaderGroup}));

    clickRow(users->sgUsers, rowOf(users->sgUsers, 1, ReaderLogin), 2);
    auto edited = whenShown<TfmAddUser>([resetPassword](TfmAddUser* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("تعديل بيانات المُستخدم: ") + ReaderName);
        EXPECT_EQ(d->edLogin->text(), ReaderLogin);
        EXPECT_FALSE(d->edLogin->isEnabled());
        EXPECT_FALSE(d->GroupBox1->isVisible()) << "no password fields when editing";
        EXPECT_EQ(d->cbRole->currentText(), ReaderRole);
        EXPECT_EQ(d->edCashAccount->text(), CashBox);
        EXPECT_EQ(ticked(d->lbGroups), (QStringList{AdminGroup, ReaderGroup}));
        auto reset = whenShown<TfmChangePass>([resetPassword](TfmChangePass* p) {
            EXPECT_EQ(p->laUser->text(), ReaderLogin);
            EXPECT_FALSE(p->edCurrentPass->isVisible()) << "the administrator resets without the old password";
            typeText(p->edNewPass, resetPassword);
            typeText(p->edConfirmPass, resetPassword);
            click(p->bbChange);
        });
        click(d->bbResetPassword);
        EXPECT_TRUE(*reset);
        click(d->bbAdd);
    });
    click(users->bbEdit);
    ASSERT_TRUE(*edited);
    ASSERT_TRUE(noErrorShown());
    ASSERT_EQ(prompts->messages().size(), 1u);
    EXPECT_EQ(prompts->messages()[0].text, Saved);
    const QStringList resetDigest = stored(QStringLiteral("select Password from Users where UserID = :ID"),
                                           {{"ID", readerID.toInt()}});
    ASSERT_EQ(resetDigest.size(), 1);
    EXPECT_TRUE(PasswordDigest::matches(resetDigest[0], resetPassword) && !PasswordDigest::matches(resetDigest[0], firstPassword))
        << resetDigest[0].toStdString();

    // ---- Out, and in as the reader ----
    closeProgram();
    ASSERT_FALSE(HasFatalFailure());
    startProgram();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(fmPass->edUser->text(), AdminLogin);
    typeText(fmPass->edUser, ReaderLogin);
    expectLoginRefused(firstPassword);   // the reset replaced it
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(logIn(resetPassword));
    EXPECT_EQ(fmMain->UserName, ReaderLogin);
    EXPECT_EQ(fmMain->Role, ReaderRole);
    EXPECT_EQ(fmBackground->laUser->text(), ReaderLogin);

    // The main window: the accounting button and the own password, nothing
    // of the administration.
    EXPECT_TRUE(fmMain->sbAccounting->isVisible() && fmMain->sbAccounting->isEnabled());
    for (QWidget* w : {static_cast<QWidget*>(fmMain->sbCheques), static_cast<QWidget*>(fmMain->sbStock),
                       static_cast<QWidget*>(fmMain->sbSales), static_cast<QWidget*>(fmMain->sbProcedures),
                       static_cast<QWidget*>(fmMain->sbClients), static_cast<QWidget*>(fmMain->sbVoucher),
                       static_cast<QWidget*>(fmMain->sbDocuments), static_cast<QWidget*>(fmMain->sbConfig),
                       static_cast<QWidget*>(fmMain->sbUsers), static_cast<QWidget*>(fmMain->sbBackup),
                       static_cast<QWidget*>(fmMain->sbPermissions), static_cast<QWidget*>(fmMain->laArchiving)})
        EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
    clickTab(fmMain->PageControl1, fmMain->tsManage);
    EXPECT_TRUE(fmMain->sbChangePassword->isVisible() && fmMain->sbChangePassword->isEnabled());

    // The accounting module: the journal, its details and the chart, but no
    // entry, no chart editing and no settings.
    module = openAccounting();
    ASSERT_NE(module, nullptr);
    for (QWidget* w : {static_cast<QWidget*>(module->sbAddEntry), static_cast<QWidget*>(module->sbMultiEntry),
                       static_cast<QWidget*>(module->sbVertical), static_cast<QWidget*>(module->paEntry)})
        EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
    QTableWidget* journal = fmTransactions->StringGrid1;
    ASSERT_EQ(journal->rowCount(), 1);
    EXPECT_EQ(cell(journal, 0, TfmTransactions::ColTitle), QStringLiteral("مبيعات نقدية"));
    clickRow(journal, 0, TfmTransactions::ColTitle);
    EXPECT_TRUE(fmTransactions->bbDelails->isEnabled());
    for (QWidget* w : {fmTransactions->bbDelete, fmTransactions->bbModify, fmTransactions->bbReverse,
                       fmTransactions->bbNewFromOld})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    click(fmTransactions->bbDelails);
    ASSERT_TRUE(fmTransDetails->isVisible());
    EXPECT_EQ(fmTransDetails->StringGrid1->rowCount(), 2);
    click(fmTransDetails->bbCancel);

    click(module->sbSettings);
    EXPECT_TRUE(pressableManageButtons(module).isEmpty()) << pressableManageButtons(module).join(' ').toStdString();
    click(module->sbAccounting);

    click(module->sbAccountsTree);
    ASSERT_TRUE(fmAccountsTree->isVisible());
    for (QAction* a : {fmAccountsTree->lmNewMainAccount, fmAccountsTree->lmNewBranch, fmAccountsTree->lmAddAccount,
                       fmAccountsTree->lmModifyAccount, fmAccountsTree->lmDelete, fmAccountsTree->lmChangeBranch})
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    click(fmAccountsTree->BitBtn3);

    // ---- The own password, from the main window ----
    clickTab(fmMain->PageControl1, fmMain->tsManage);
    prompts->clear();
    auto changed = whenShown<TfmChangePass>([firstPassword, resetPassword, ownPassword](TfmChangePass* p) {
        EXPECT_EQ(p->laUser->text(), ReaderLogin);
        EXPECT_TRUE(p->edCurrentPass->isVisible());
        typeText(p->edCurrentPass, firstPassword);
        typeText(p->edNewPass, ownPassword);
        typeText(p->edConfirmPass, ownPassword);
        click(p->bbChange);
        EXPECT_TRUE(p->isVisible()) << "a wrong current password is refused";
        typeText(p->edCurrentPass, resetPassword);
        click(p->bbChange);
    });
    click(fmMain->sbChangePassword);
    ASSERT_TRUE(*changed);
    ASSERT_TRUE(noErrorShown());
    ASSERT_EQ(prompts->messages().size(), 2u);
    EXPECT_EQ(prompts->messages()[0].text, QStringLiteral("كلمة المرور الحالية غير صحيحة"));
    EXPECT_EQ(prompts->messages()[1].text, Saved);

    closeProgram();
    ASSERT_FALSE(HasFatalFailure());
    startProgram();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(fmPass->edUser->text(), ReaderLogin) << "the form remembers the last login";
    expectLoginRefused(resetPassword);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(logIn(ownPassword));
    closeProgram();
    ASSERT_FALSE(HasFatalFailure());
    QStringList audit = stored(QStringLiteral("select LogType, Event from Log where UserID = :ID"),
                               {{"ID", readerID.toInt()}});
    audit.sort();
    // The two refused passwords are there too, under the reader.
    QStringList expectedAudit{QStringLiteral("Login|") + ReaderLogin, QStringLiteral("Login|") + ReaderLogin,
                              QStringLiteral("Logout|") + ReaderLogin, QStringLiteral("Logout|") + ReaderLogin,
                              QStringLiteral("LoginFailed|") + ReaderLogin, QStringLiteral("LoginFailed|") + ReaderLogin};
    expectedAudit.sort();
    EXPECT_EQ(audit, expectedAudit) << audit.join(QLatin1Char(';')).toStdString();

    // ---- The administrator deletes the reader ----
    startProgram();
    ASSERT_FALSE(HasFatalFailure());
    typeText(fmPass->edUser, AdminLogin);
    ASSERT_TRUE(logIn(password));
    users = openUsers();
    ASSERT_NE(users, nullptr);
    clickRow(users->sgUsers, rowOf(users->sgUsers, 1, ReaderLogin), 2);
    ASSERT_FALSE(HasFatalFailure());
    auto deleted = whenShown<TfmDelUser>([](TfmDelUser* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("حذف مستخدم"));
        EXPECT_EQ(d->edUser->text(), ReaderName);
        click(d->bbDeleteClient);
    });
    click(users->bbDeleteClient);
    ASSERT_TRUE(*deleted);
    ASSERT_TRUE(noErrorShown());
    EXPECT_EQ(rowOf(users->sgUsers, 1, ReaderLogin), -1);
    EXPECT_EQ(users->sgUsers->rowCount(), 1);
    EXPECT_EQ(stored(QStringLiteral("select count(*) from Users where UserID = :ID"), {{"ID", readerID.toInt()}}),
              QStringList{QStringLiteral("0")});
    EXPECT_EQ(stored(QStringLiteral("select count(*) from UserGroups where UserID = :ID"), {{"ID", readerID.toInt()}}),
              QStringList{QStringLiteral("0")});
    closeProgram();
    ASSERT_FALSE(HasFatalFailure());

    startProgram();
    ASSERT_FALSE(HasFatalFailure());
    typeText(fmPass->edUser, ReaderLogin);
    typeText(fmPass->edPassword, ownPassword);
    prompts->clear();
    click(fmPass->bbLogin);
    ASSERT_EQ(prompts->messages().size(), 1u);
    EXPECT_EQ(prompts->messages()[0].text, QStringLiteral("لاتوجد صلاحية دخول لهذا المستخدم"));
    EXPECT_TRUE(fmPass->isVisible());
    EXPECT_EQ(fmMain, nullptr);
    EXPECT_TRUE(noErrorShown());
}

// The groups editor of the demo worked by keys alone: Down past its only
// group adds a row instead of going into it, a number cell keeps what is
// typed, Escape drops an empty new row, and Ctrl+Tab then Enter saves.
TEST_P(JourneyTest, TheGroupsAreAddedWithTheKeyboardAlone)
{
    TfmAccountingMod* module = startAtAccounting();
    ASSERT_NE(module, nullptr);
    click(module->sbSettings);
    click(module->bbEditGroups);
    ASSERT_TRUE(fmEditGroups->isVisible());
    ASSERT_TRUE(QTest::qWaitForWindowActive(fmEditGroups));
    QTableView* grid = fmEditGroups->DBGrid1;
    ASSERT_EQ(grid->model()->rowCount(), 1) << "the demo has one group";
    const QModelIndex first = grid->model()->index(0, 0);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(first).center());

    typeAhead(QStringLiteral("\u2193"));
    ASSERT_EQ(grid->model()->rowCount(), 2) << "Down on the only row adds one";
    typeAhead(QStringLiteral("2\t") + ReaderGroup + QStringLiteral("\t0\u2193"));
    EXPECT_EQ(grid->model()->rowCount(), 3);
    typeAhead(QStringLiteral("\u238b"));
    EXPECT_EQ(grid->model()->rowCount(), 2) << "Escape drops the empty new row";
    typeAhead(QStringLiteral("\u2303\t"));
    EXPECT_EQ(QApplication::focusWidget(), fmEditGroups->bbSave);
    typeAhead(QStringLiteral("\n"));
    ASSERT_TRUE(noErrorShown());
    EXPECT_EQ(storedRows(QStringLiteral("select GroupID, GroupName, EntryAllowed from Groups order by GroupID")),
              (QStringList{QStringLiteral("1|") + AdminGroup + QStringLiteral("|1"),
                           QStringLiteral("2|") + ReaderGroup + QStringLiteral("|0")}));
    click(fmEditGroups->BitBtn3);
}

// The year-end archive is offered to the "sysdba" user alone, once last
// year's lines exist. A run that the open date refuses changes nothing and
// leaves its message in the messages box; after the open date is put back the
// archive carries last year's balances into one entry.
TEST_P(JourneyTest, TheSysdbaUserArchivesLastYearAndAFailedRunLeavesAMessage)
{
    auto stored = [this](const QString& sql, const QVariantMap& params = {}) {
        return storedRows(sql, params);
    };
    const QDate today = QDate::currentDate();
    const int lastYear = today.year() - 1;
    const QString sysdba = QStringLiteral("sysdba");
    const QString sysdbaPassword = QStringLiteral("Arshif-2026q");

    TfmAccountingMod* module = startAtAccounting();
    ASSERT_NE(module, nullptr);
    postEntry(module, QStringLiteral("500"), QStringLiteral("11"), QStringLiteral("31"), QStringLiteral("رأس المال"),
              QDate(lastYear, 3, 10));
    postEntry(module, QStringLiteral("200"), QStringLiteral("11"), QStringLiteral("41"),
              QStringLiteral("مبيعات العام الماضي"), QDate(lastYear, 11, 20));
    postEntry(module, QStringLiteral("75"), QStringLiteral("12"), QStringLiteral("11"), QStringLiteral("إيداع في البنك"));
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(fmMain->laArchiving->isHidden()) << "last year's lines exist, but the link is for sysdba alone";

    TfmUsersMod* users = openUsers();
    ASSERT_NE(users, nullptr);
    addUser(users, sysdba, QStringLiteral("مدير قاعدة البيانات"), QStringLiteral("admin"), {AdminGroup}, sysdbaPassword);
    ASSERT_FALSE(HasFatalFailure());
    // Last year's books closed: nothing may be dated before this month.
    setOpenDate(*prompts, QDate(today.year(), today.month(), 1));
    ASSERT_FALSE(HasFatalFailure());
    closeProgram();
    ASSERT_FALSE(HasFatalFailure());

    // ---- sysdba: the archive refused by the open date ----
    startProgram();
    ASSERT_FALSE(HasFatalFailure());
    typeText(fmPass->edUser, sysdba);
    ASSERT_TRUE(logIn(sysdbaPassword));
    clickTab(fmMain->PageControl1, fmMain->tsManage);
    ASSERT_TRUE(fmMain->laArchiving->isVisible());
    const QString ledger = QStringLiteral("select EntryID, AccountID, Debit, Credit, TransTime, TransType, Details "
                                          "from Trans order by TransID");
    const QStringList before = stored(ledger);
    ASSERT_EQ(before.size(), 6);
    prompts->clear();
    prompts->answerQuestion(true);
    click(fmMain->laArchiving);
    ASSERT_EQ(prompts->recorded().size(), 1u);
    EXPECT_EQ(prompts->recorded()[0].caption, QStringLiteral("ترحيل البيانات"));
    EXPECT_TRUE(prompts->recorded()[0].text.startsWith(QStringLiteral("سوف يتم تجميع معاملات العام الماضي ")
                                                       + QString::number(lastYear) + QLatin1Char(' ')))
        << prompts->recorded()[0].text.toStdString();
    ASSERT_TRUE(fmErrorDlg && fmErrorDlg->isVisible()) << "the refused archive was not reported";
    EXPECT_EQ(fmErrorDlg->stTitle->text(), QStringLiteral("لم يتم الترحيل"));
    const QString failure = fmErrorDlg->meDetail->toPlainText();
    EXPECT_TRUE(failure.startsWith(QStringLiteral("خطأ أثناء أرشفة القيود: "))) << failure.toStdString();
    click(fmErrorDlg->BitBtn2);
    EXPECT_TRUE(fmMain->laArchiving->isVisible()) << "last year is still there";
    EXPECT_EQ(stored(ledger), before);
    EXPECT_EQ(stored(QStringLiteral("select Event from Log where LogType = 'Archive'")), QStringList{failure});

    // ---- The messages box holds what the failed run noted ----
    clickTab(fmMain->PageControl1, fmMain->tsMain);
    click(fmMain->laMessages);
    ASSERT_TRUE(fmMsgsBox->isVisible());
    EXPECT_EQ(fmMsgsBox->windowTitle(), QStringLiteral("1 رسالة"));
    ASSERT_EQ(fmMsgsBox->StringGrid1->rowCount(), 1);
    EXPECT_EQ(cell(fmMsgsBox->StringGrid1, 0, 1), QStringLiteral("خطأ في الترحيل: ") + failure);
    EXPECT_EQ(cell(fmMsgsBox->StringGrid1, 0, 2), databaseUser.toUpper());
    prompts->clear();
    prompts->answerQuestion(true);
    click(fmMsgsBox->bbDelete);
    ASSERT_EQ(prompts->recorded().size(), 1u);
    EXPECT_EQ(prompts->recorded()[0].text, QStringLiteral("هل تريد حذف هذه الرسائل نهائياً"));
    EXPECT_FALSE(fmMsgsBox->isVisible());
    EXPECT_EQ(stored(QStringLiteral("select count(*) from Messages")), QStringList{QStringLiteral("0")});
    click(fmMain->laMessages);
    ASSERT_TRUE(fmMsgsBox->isVisible());
    EXPECT_EQ(fmMsgsBox->windowTitle(), QStringLiteral("0 رسالة"));
    EXPECT_EQ(fmMsgsBox->StringGrid1->rowCount(), 0);
    EXPECT_FALSE(fmMsgsBox->bbDelete->isEnabled());   // nothing to delete
    click(fmMsgsBox->BitBtn3);
    EXPECT_FALSE(fmMsgsBox->isVisible());

    // ---- The open date back at last year's start: the archive runs ----
    setOpenDate(*prompts, QDate(lastYear, 1, 1));
    ASSERT_FALSE(HasFatalFailure());
    clickTab(fmMain->PageControl1, fmMain->tsManage);
    ASSERT_TRUE(fmMain->laArchiving->isVisible());
    prompts->clear();
    prompts->answerQuestion(true);
    click(fmMain->laArchiving);
    ASSERT_TRUE(noErrorShown());
    ASSERT_EQ(prompts->messages().size(), 1u);
    EXPECT_EQ(prompts->messages()[0].caption, QStringLiteral("ترحيل بيانات"));
    EXPECT_EQ(prompts->messages()[0].text, QStringLiteral("تم ترحيل حسابات العام الماضي بنجاح"));
    EXPECT_TRUE(fmMain->laArchiving->isHidden()) << "nothing is left to archive";

    // Last year's lines are one carry-forward entry dated its last day, in
    // sysdba's group; this year's entry stays. Last year's entries went
    // whole: the journal lists the carry-forward entry and this year's, and
    // no empty title of an archived entry.
    const QString carried = QStringLiteral("مُرحل من عام ") + QString::number(lastYear);
    EXPECT_EQ(stored(QStringLiteral("select a.Code, t.Debit, t.Credit, t.Details, cast(t.TransTime as date), t.TransType "
                                    "from Trans t join Accounts a on a.AccountID = t.AccountID "
                                    "where t.TransTime < :Year order by a.Code"),
                     {{"Year", QDateTime(QDate(today.year(), 1, 1), QTime(0, 0))}}),
              (QStringList{QStringLiteral("11|700|0|%1|%2-12-31|3").arg(carried).arg(lastYear),
                           QStringLiteral("31|0|500|%1|%2-12-31|3").arg(carried).arg(lastYear),
                           QStringLiteral("41|0|200|%1|%2-12-31|3").arg(carried).arg(lastYear)}));
    EXPECT_EQ(stored(QStringLiteral("select Title, TransValue from TransTitles where TransType = 3")),
              QStringList{QStringLiteral("ترحيل العام %1|700").arg(lastYear)});
    module = openAccounting();
    ASSERT_NE(module, nullptr);
    QTableWidget* journal = fmTransactions->StringGrid1;
    ASSERT_EQ(journal->rowCount(), 2);
    EXPECT_EQ(cell(journal, 0, TfmTransactions::ColTitle), QStringLiteral("ترحيل العام %1").arg(lastYear));
    EXPECT_EQ(cell(journal, 1, TfmTransactions::ColTitle), QStringLiteral("إيداع في البنك"));
    clickRow(journal, 0, TfmTransactions::ColTitle);
    click(fmTransactions->bbDelails);
    ASSERT_TRUE(fmTransDetails->isVisible());
    EXPECT_EQ(fmTransDetails->StringGrid1->rowCount(), 3) << "one line per account that carries a balance";
    click(fmTransDetails->bbCancel);

    // The cash box's ledger statement of this year opens with what last year
    // carried.
    showLedgerStatement(module, QStringLiteral("11"), QDate(today.year(), 1, 1), today);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(fmGeneralReport->laOpen->Text.trimmed(), QStringLiteral("700.00 مدين"));
    EXPECT_EQ(fmGeneralReport->laClose->Text.trimmed(), QStringLiteral("625.00 مدين"));
    ASSERT_NE(reportPreview(), nullptr);
    reportPreview()->findChild<QAction*>(QStringLiteral("acClose"))->trigger();

    // A new session finds nothing to archive either.
    closeProgram();
    ASSERT_FALSE(HasFatalFailure());
    startProgram();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(fmPass->edUser->text(), sysdba);
    ASSERT_TRUE(logIn(sysdbaPassword));
    EXPECT_TRUE(fmMain->laArchiving->isHidden());
    EXPECT_TRUE(noErrorShown());
}

// A backup from the main window's button into a file of the database's
// server, restored from the login form's restore link into a new database
// beside it under the same name with another extension; the connection
// dialog points the login at it, and the administrator finds the same
// entries and the filed page there, whose attachments database has a name
// of its own: the live one is left byte for byte as it was.
TEST_P(JourneyTest, ABackupFromTheMainWindowIsRestoredFromTheLoginFormIntoANewDatabase)
{
    // The backup and the new database are files of the server that runs
    // them: beside the database.
    const QString folder = serverMode() ? databaseDir->path() : programDir->path();
    const QString backup = folder + QStringLiteral("/demo-copy");
    const QString restored = folder + QStringLiteral("/zelkaf-demo.gdb");
    const QString restoredConnection = serverMode() ? qEnvironmentVariable("ZELKAF_TEST_SERVER") + QLatin1Char(':') + restored
                                                    : restored;
    const QString serverUser = qEnvironmentVariable("ZELKAF_TEST_USER");
    const QString serverPassword = qEnvironmentVariable("ZELKAF_TEST_PASSWORD");
    const QString trialBalance = QStringLiteral("select AccountID, sum(Debit), sum(Credit) from Trans "
                                                "group by AccountID order by AccountID");

    TfmAccountingMod* module = startAtAccounting();
    ASSERT_NE(module, nullptr);
    postEntry(module, QStringLiteral("1000"), QStringLiteral("11"), QStringLiteral("31"),
              QStringLiteral("رأس المال الافتتاحي"), QDate::currentDate().addDays(-3));
    postEntry(module, QStringLiteral("250.5"), QStringLiteral("52"), QStringLiteral("11"), QStringLiteral("إيجار الشهر"));
    ASSERT_FALSE(HasFatalFailure());
    const QStringList entries = journalRows();
    ASSERT_EQ(entries.size(), 2);

    // A scanned page filed in the archive: its bytes go to the yearly
    // attachments database beside the database.
    const QString page = programDir->filePath(QStringLiteral("page.png"));
    QImage pageImage(30, 40, QImage::Format_RGB32);
    pageImage.fill(Qt::white);
    ASSERT_TRUE(pageImage.save(page));
    clickTab(fmMain->PageControl1, fmMain->tsMain);
    click(fmMain->sbDocuments);
    auto* documents = fmMain->paYard->findChild<TfmDocumentsMod*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(documents, nullptr);
    click(documents->sbDocuments);
    prompts->answerOpenFile(page);
    auto filed = whenShown<TfmNewDocument>([](TfmNewDocument* d) {
        typeText(d->edTitle, QStringLiteral("الصفحة الأولى"));
        click(d->bbAdd);
        if (d->isVisible())
            d->reject();
    });
    click(documents->bbAddDoc);
    ASSERT_TRUE(*filed);
    ASSERT_TRUE(noErrorShown());
    const QString year = QString::number(QDate::currentDate().year());
    const QString liveAttachments = QStringLiteral("zelkaf-demoAttachments_%1.fdb").arg(year);
    ASSERT_EQ(storedRows(QStringLiteral("select AttachmentDatabase from Documents")), QStringList{liveAttachments});
    ASSERT_TRUE(QFileInfo::exists(folder + QLatin1Char('/') + liveAttachments));

    // ---- The backup ----
    clickTab(fmMain->PageControl1, fmMain->tsManage);
    prompts->clear();
    QStringList log;
    bool logRed = true;
    auto backedUp = whenShown<TfmBackupDatabase>([this, backup, &log, &logRed](TfmBackupDatabase* b) {
        EXPECT_EQ(b->windowTitle(), QStringLiteral("نسخ إحتياطي لقاعدة البيانات"));
        EXPECT_EQ(b->laDatabase->text(), database);
        EXPECT_EQ(b->edBackup->text(), TfmBackupDatabase::DefaultBackupName(database, QDate::currentDate()));
        typeText(b->edBackup, backup);
        click(b->bbBackup);
        log = b->Memo1->toPlainText().split(QLatin1Char('\n'));
        logRed = b->Memo1->palette().color(QPalette::Text) == QColor(Qt::red);
        click(b->BitBtn1);
    });
    click(fmMain->sbBackup);
    ASSERT_TRUE(*backedUp);
    ASSERT_TRUE(noErrorShown());
    ASSERT_GT(log.size(), 12) << log.join('\n').toStdString();
    EXPECT_EQ(log[0], QStringLiteral("بدء النسخ اﻹحتياطي"));
    EXPECT_TRUE(log[1].startsWith(QStringLiteral("Backup operation started at: "))) << log[1].toStdString();
    EXPECT_EQ(log[2], QStringLiteral("إصلاح بيانات القيود القديمة"));
    EXPECT_EQ(log.mid(3, 5), (QStringList{"0 TransTitles inserted", "0 TransValues updated", "0 TransTime updated",
                                          "0 UserID updated", "0 TransType updated"}));
    EXPECT_EQ(log[8], QStringLiteral("تحديث بنية قاعدة البيانات"));
    EXPECT_EQ(log[9], QStringLiteral("نسخ قاعدة البيانات بواسطة المخدم"));
    const QString host = serverMode() ? qEnvironmentVariable("ZELKAF_TEST_SERVER") : QStringLiteral("localhost");
    EXPECT_EQ(log[10], QStringLiteral("Host: ") + host);
    EXPECT_EQ(log[11], QStringLiteral("Backup file: ") + backup + QStringLiteral(".bkp"));
    EXPECT_FALSE(logRed) << log.join('\n').toStdString();
    ASSERT_EQ(prompts->messages().size(), 1u);
    EXPECT_EQ(prompts->messages()[0].text, QStringLiteral("تم نسخ قاعدة البيانات"));
    EXPECT_GT(QFileInfo(backup + QStringLiteral(".bkp")).size(), 0);
    // The program goes on after it.
    module = openAccounting();
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(journalRows(), entries);
    const QStringList balances = storedRows(trialBalance);
    closeProgram();
    ASSERT_FALSE(HasFatalFailure());

    // ---- The restore, from the login form ----
    const auto checksum = [](const QString& path) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    };
    const QByteArray liveBytes = checksum(folder + QLatin1Char('/') + liveAttachments);
    startProgram();
    ASSERT_FALSE(HasFatalFailure());
    click(fmPass->SpeedButton1);
    ASSERT_TRUE(fmPass->gbDatabase->isVisible());
    EXPECT_EQ(fmPass->laDatabase->text(), QStringLiteral("zelkaf-demo.fdb"));
    prompts->clear();
    QStringList restoreLog;
    auto restoring = whenShown<TfmRestoreDatabase>([&, this](TfmRestoreDatabase* r) {
        EXPECT_EQ(r->edHost->text(), QStringLiteral("localhost"));
        EXPECT_EQ(r->edUser->text(), QStringLiteral("sysdba"));
        typeText(r->edDatabase, restored);
        // On the server its own account; the embedded engine takes the saved
        // database password, which the run command leaves empty.
        if (serverMode()) {
            typeText(r->edHost, host);
            typeText(r->edUser, serverUser);
            typeText(r->edPassword, serverPassword);
        }
        typeText(r->edBackup, backup + QStringLiteral(".bkp"));
        prompts->answerQuestion(true);
        click(r->bbRestore);
        restoreLog = r->Memo1->toPlainText().split(QLatin1Char('\n'));
        logRed = r->Memo1->palette().color(QPalette::Text) == QColor(Qt::red);
        click(r->BitBtn1);
    });
    click(fmPass->laBrowse1);
    ASSERT_TRUE(*restoring);
    EXPECT_TRUE(noErrorShown());
    EXPECT_EQ(restoreLog.value(0), QStringLiteral("إسترجاع النسخة اﻹحتياطية إلى قاعدة بيانات جديدة: ") + restored);
    EXPECT_EQ(restoreLog.value(1), QStringLiteral("Service attached"));
    EXPECT_GE(restoreLog.size(), 6);
    EXPECT_FALSE(logRed) << restoreLog.join('\n').toStdString();
    ASSERT_EQ(prompts->recorded().size(), 2u);
    EXPECT_TRUE(prompts->recorded()[0].text.contains(host + QLatin1Char(':') + restored))
        << prompts->recorded()[0].text.toStdString();
    EXPECT_FALSE(prompts->recorded()[0].text.contains(liveAttachments)) << prompts->recorded()[0].text.toStdString();
    EXPECT_EQ(prompts->recorded()[1].text, QStringLiteral("تم إسترجاع قاعدة البيانات"));
    ASSERT_TRUE(QFileInfo::exists(restored));
    EXPECT_EQ(checksum(folder + QLatin1Char('/') + liveAttachments), liveBytes);

    // ---- The connection dialog points the login at the new database ----
    click(fmPass->laBrowse);
    TfmEditEntities* connection = shownWindow<TfmEditEntities>();
    ASSERT_NE(connection, nullptr);
    typeText(connection->edDatabase, restored);
    if (serverMode()) {
        // The restored copy belongs to the login that restored it.
        typeText(connection->edFirebirdUser, serverUser);
        typeText(connection->edPassword, serverPassword);
    }
    prompts->clear();
    click(connection->bbSave);
    EXPECT_TRUE(prompts->recorded().empty()) << prompts->lastText().toStdString();
    QCoreApplication::processEvents();
    EXPECT_EQ(shownWindow<TfmEditEntities>(), nullptr);
    EXPECT_EQ(fmPass->laDatabase->text(), QStringLiteral("zelkaf-demo.gdb"));
    EXPECT_EQ(IniFile(AppPaths::iniFile()).readString(QStringLiteral("Settings"), QStringLiteral("Database")),
              restoredConnection);
    EXPECT_EQ(fmPass->edUser->text(), AdminLogin);
    ASSERT_TRUE(logIn(password));
    EXPECT_EQ(fmBackground->laDatabase->text(), restoredConnection);
    module = openAccounting();
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(journalRows(), entries);
    EXPECT_EQ(storedRows(trialBalance, {}, restoredConnection), balances);

    // The page opens in the copy, from its own attachments database.
    EXPECT_EQ(storedRows(QStringLiteral("select AttachmentDatabase from Documents"), {}, restoredConnection),
              QStringList{QStringLiteral("zelkaf-demoAttachments2_%1.fdb").arg(year)});
    clickTab(fmMain->PageControl1, fmMain->tsMain);
    click(fmMain->sbDocuments);
    documents = fmMain->paYard->findChild<TfmDocumentsMod*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(documents, nullptr);
    click(documents->sbDocuments);
    ASSERT_EQ(documents->DBGrid1->rowCount(), 1);
    clickRow(documents->DBGrid1, 0, TfmDocumentsMod::ColTitle);
    click(documents->bbOpen);
    TfmImageForm* viewer = shownWindow<TfmImageForm>();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->Picture().size(), QSize(30, 40));
    viewer->close();
    EXPECT_EQ(checksum(folder + QLatin1Char('/') + liveAttachments), liveBytes);
    EXPECT_TRUE(noErrorShown());
}
