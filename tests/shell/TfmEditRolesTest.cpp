// The roles editor on a real database: the boxes read from and written into
// the Functions text, one right per module, new and deleted roles, and saves
// that fail without leaving anything pending.

#include "TfmEditRoles.h"

#include "AdminConnection.h"
#include "AppTest.h"
#include "DBNavigator.h"
#include "FbConnection.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "ScriptedPrompts.h"
#include "TdmData.h"
#include "TestDatabase.h"
#include "TfmErrorDlg.h"
#include "UserInput.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <map>
#include <string>

namespace {

using testdb::exec;
using testdb::rows;

// Roles by RoleID: 1 admin (from the database), 2 "tellers" with a text
// written outside the editor, 3 "readers".
class TfmEditRolesTest : public AppTest
{
protected:
    // The roles are committed before the application connects and logs in, and the editor is
    // opened last so that its grid holds all three. The tellers text mixes case, blanks and two
    // rights of one module on purpose, and readers has a NULL description.
    void SetUp() override
    {
        AppTest::SetUp();
        execAll({
            "insert into Roles (RoleName, \"DESC\", Functions) values ('tellers', 'front desk', ' AccAdm , accrdr,Chq,salrdr ')",
            "insert into Roles (RoleName, \"DESC\", Functions) values ('readers', NULL, 'DocRdr,VoucherRdr,SysAdm')",
        });
        conn->transaction()->commit();
        savedMode = TfmErrorDlg::Mode;
        // In this mode a failed save shows the error window and returns, so a test can go on and
        // inspect it. The mode is static and outlives the fixture, so the old value is kept for
        // TearDown.
        TfmErrorDlg::Mode = TfmErrorDlg::ShowMode::Open;
        connectData();
        createSettingsWindows();
        loginAs(1, QStringLiteral("admin"), QStringLiteral("admin"));
        w = new TfmEditRoles();
        w->Open();
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
    }

    // The editor goes first, while the data module it works on still exists. Objects handed to
    // deleteLater() would otherwise wait for an event loop, so their deletion is forced before the
    // base class takes down the rest.
    void TearDown() override
    {
        delete w;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        TfmErrorDlg::Mode = savedMode;
        AppTest::TearDown();
    }

    // The ticked boxes by object name.
    std::set<std::string> ticked() const
    {
        std::set<std::string> names;
        // The set sorts the names, so comparisons do not depend on the order in which the form
        // created its boxes.
        for (QCheckBox* b : w->findChildren<QCheckBox*>())
            if (b->isChecked())
                names.insert(b->objectName().toStdString());
        return names;
    }

    // Rows count from 0: admin, tellers, readers. Moving the grid's current index must move the
    // query too, since the boxes show the query's row. A failed ASSERT leaves only this helper,
    // and the calling test runs on.
    void goTo(int row)
    {
        w->DBGrid1->setCurrentIndex(w->DBGrid1->model()->index(row, 1));
        ASSERT_EQ(w->sqEditRoles->recNo(), row);
    }

    // Works without keyboard focus or mouse position; a disabled button ignores it.
    void click(QAbstractButton* b) { b->click(); }

    // Reads on a connection of its own, so edits that are still pending or uncommitted in the
    // editor do not show. Columns are joined with "|" and a NULL reads as "NULL".
    QStringList committed(const QString& sql) const
    {
        auto other = db->connect();
        return rows(other.get(), sql);
    }

    // Owned by the fixture. One test deletes the editor and creates another, and TearDown deletes
    // whichever is current.
    TfmEditRoles* w = nullptr;
    ScopedScriptedPrompts prompts;
    TfmErrorDlg::ShowMode savedMode = TfmErrorDlg::ShowMode::Exec;
};

} // namespace

TEST_F(TfmEditRolesTest, TheGridAndTheBoxesShowTheCurrentRoleAndTheStrongestRightOfEachModule)
{
    EXPECT_EQ(w->windowTitle(), QStringLiteral("السماحيات"));
    QAbstractItemModel* m = w->DBGrid1->model();
    ASSERT_EQ(m->columnCount(), 4);
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("رقم مسلسل"));
    EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("إسم السماحية"));
    EXPECT_EQ(m->headerData(2, Qt::Horizontal).toString(), QStringLiteral("تفصيل"));
    EXPECT_EQ(m->headerData(3, Qt::Horizontal).toString(), QStringLiteral("السماحيات"));
    EXPECT_EQ(m->rowCount(), 3);
    EXPECT_EQ(w->cxSysAdm->text(), QStringLiteral("مدير فني للنظام"));
    EXPECT_EQ(w->cxAccAdm->text(), QStringLiteral("إدارة"));
    EXPECT_EQ(w->cxAcc->text(), QStringLiteral("إدخال"));
    EXPECT_EQ(w->cxAccRdr->text(), QStringLiteral("قراءة"));

    // The first role: the database's administrator role with every right.
    EXPECT_EQ(w->edRole->text(), QStringLiteral("admin"));
    EXPECT_TRUE(w->edRole->isReadOnly());
    EXPECT_TRUE(w->cxSysAdm->isChecked());
    EXPECT_TRUE(w->cxAccAdm->isChecked());

    // Administer wins over write and read, whatever the text's order, case
    // and blanks; the sales read right has no box.
    goTo(1);
    EXPECT_EQ(w->edRole->text(), QStringLiteral("tellers"));
    EXPECT_EQ(w->edRoleDesc->text(), QStringLiteral("front desk"));
    // " AccAdm , accrdr,Chq,salrdr " holds two accounting rights, of which only the stronger is
    // ticked; Chq gives the second box and salrdr gives none.
    EXPECT_EQ(ticked(), (std::set<std::string>{"cxAccAdm", "cxChq"}));
    goTo(2);
    // The stored name VoucherRdr belongs to the box cxVouRdr, so box names cannot be derived from
    // the text.
    EXPECT_EQ(ticked(), (std::set<std::string>{"cxSysAdm", "cxDocRdr", "cxVouRdr"}));
    EXPECT_TRUE(w->edRoleDesc->text().isEmpty());
}

TEST_F(TfmEditRolesTest, ApplyingWritesTheTickedRightsInTheFixedOrderAndSaysSo)
{
    goTo(1);
    // Ticking write unticks administer; read unticks write.
    click(w->cxAcc);
    EXPECT_FALSE(w->cxAccAdm->isChecked());
    click(w->cxChqRdr);
    EXPECT_FALSE(w->cxChq->isChecked());
    click(w->cxSalAdm);
    click(w->cxSal);
    EXPECT_FALSE(w->cxSalAdm->isChecked());
    // Unticking changes nothing else.
    click(w->cxVouAdm);
    // Two clicks leave the box unticked, so no voucher right may appear in the text stored below.
    click(w->cxVouAdm);
    click(w->cxSysAdm);
    w->edRoleDesc->setText(QStringLiteral("counter"));
    click(w->bbApply);
    // The boxes were ticked as Acc, ChqRdr, Sal, SysAdm, yet SysAdm is stored first. The text is
    // rebuilt from the boxes, so the old blanks and salrdr, which has no box, are gone.
    EXPECT_EQ(committed("select RoleName, \"DESC\", Functions from Roles where RoleName = 'tellers'"),
              QStringList{"tellers|counter|SysAdm,Acc,ChqRdr,Sal"});
    ASSERT_EQ(prompts->messages().size(), 1u);
    EXPECT_EQ(prompts->messages()[0].text, QStringLiteral("تم تطبيق الصلاحيات على tellers"));
    EXPECT_EQ(w->sqEditRoles->recNo(), 1) << "back on the same row";

    // Nothing ticked: an empty text.
    for (QCheckBox* b : w->findChildren<QCheckBox*>())
        b->setChecked(false);
    click(w->bbApply);
    EXPECT_EQ(committed("select Functions from Roles where RoleName = 'tellers'"), QStringList{""});

    // Every module at its strongest gives the longest text.
    for (QCheckBox* b : {w->cxSysAdm, w->cxAccAdm, w->cxChqAdm, w->cxStkAdm, w->cxSalAdm, w->cxProcAdm,
                         w->cxClientAdm, w->cxDocAdm, w->cxVouAdm})
        b->setChecked(true);
    // Nine rights and eight commas make 70 characters, which the Functions column has to hold.
    click(w->bbApply);
    EXPECT_EQ(committed("select Functions from Roles where RoleName = 'tellers'"),
              QStringList{"SysAdm,AccAdm,ChqAdm,StkAdm,SalAdm,ProcAdm,ClientAdm,DocAdm,VoucherAdm"});
}

// From the keyboard: Tab on to the button and Enter there does what Space
// does. "تطبيق" applies the description typed, "حفظ" saves the row the
// navigator deleted.
TEST_F(TfmEditRolesTest, EnterOnTheFocusedApplyOrSaveButtonPressesIt)
{
    // Qt reports a focus widget only while one of the application's windows is active, so the
    // focus checks below depend on this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    // The limit of 40 Tabs makes a button that cannot be reached fail the test instead of looping
    // forever.
    auto tabTo = [this](QPushButton* Button) {
        for (int i = 0; i < 40 && QApplication::focusWidget() != Button; ++i)
            typeAhead(QStringLiteral("\t"));
        ASSERT_EQ(QApplication::focusWidget(), Button);
    };

    goTo(1);
    QTest::mouseClick(w->edRoleDesc, Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), w->edRoleDesc);
    // Ctrl+A selects "front desk" first, so the typed text replaces it instead of being added to
    // it.
    typeAhead(QStringLiteral("\u2303aby Enter"));
    tabTo(w->bbApply);
    typeAhead(QStringLiteral("\n"));
    EXPECT_EQ(committed("select \"DESC\" from Roles where RoleName = 'tellers'"), QStringList{"by Enter"});
    EXPECT_EQ(prompts->lastText(), QStringLiteral("تم تطبيق الصلاحيات على tellers"));

    goTo(2);
    prompts->answerQuestion(true);
    QTest::mouseClick(w->DBNavigator1->button(DBNavigator::nbDelete), Qt::LeftButton);
    // The row has left the grid only; the save below is what deletes it from the database.
    ASSERT_EQ(w->sqEditRoles->recordCount(), 2);
    tabTo(w->bbSave);
    typeAhead(QStringLiteral("\n"));
    EXPECT_EQ(committed("select RoleName from Roles where RoleID > 1"), QStringList{"tellers"});
}

TEST_F(TfmEditRolesTest, ApplyAndSaveRefuseAUserWhoIsNoLongerASystemAdministrator)
{
    exec(conn, "update Roles set Functions = 'AccAdm' where RoleName = 'admin'");
    conn->transaction()->commit();
    // Logging in again makes the session take the reduced rights, while the editor opened under
    // the old ones stays on screen.
    loginAs(1, QStringLiteral("admin"), QStringLiteral("admin"));
    // Taken after the admin role was changed, so the comparison at the end covers only what the
    // two buttons might write.
    const QStringList before = committed("select RoleName, \"DESC\", Functions from Roles order by RoleID");
    goTo(1);
    click(w->cxSysAdm);
    w->edRoleDesc->setText(QStringLiteral("taken over"));
    for (QPushButton* b : {w->bbApply, w->bbSave}) {
        // Each button has to give its own single message, so the one from the button before is
        // dropped.
        prompts->clear();
        click(b);
        ASSERT_EQ(prompts->messages().size(), 1u);
        EXPECT_EQ(prompts->lastText(), QStringLiteral("ليس لديك صلاحية للقيام بهذه العملية"));
    }
    EXPECT_EQ(committed("select RoleName, \"DESC\", Functions from Roles order by RoleID"), before);
}

TEST_F(TfmEditRolesTest, ANewRoleIsNamedInTheEditorAndSaveStoresOnlyWhatTheNavigatorChanged)
{
    click(w->DBNavigator1->button(DBNavigator::nbInsert));
    EXPECT_FALSE(w->edRole->isReadOnly()) << "a new row takes a name";
    EXPECT_TRUE(ticked().empty());
    w->edRole->setText(QStringLiteral("auditors"));
    w->edRoleDesc->setText(QStringLiteral("read only"));
    click(w->cxAccRdr);
    click(w->bbApply);
    // The tellers text keeps its odd blanks and case: applying rewrites the current role and does
    // not tidy the others.
    EXPECT_EQ(committed("select RoleName, \"DESC\", Functions from Roles where RoleID > 1 order by RoleID"),
              (QStringList{"tellers|front desk| AccAdm , accrdr,Chq,salrdr ", "readers|NULL|DocRdr,VoucherRdr,SysAdm",
                           "auditors|read only|AccRdr"}));
    EXPECT_EQ(prompts->lastText(), QStringLiteral("تم تطبيق الصلاحيات على auditors"));
    EXPECT_TRUE(w->edRole->isReadOnly()) << "a saved name stays";

    // Boxes ticked without applying are not saved by "حفظ"; a deleted row is.
    goTo(1);
    // This tick is left behind when the test moves to another row, so StkAdm must not turn up in
    // the tellers text below.
    click(w->cxStkAdm);
    prompts->answerQuestion(true);
    goTo(2);
    click(w->DBNavigator1->button(DBNavigator::nbDelete));
    click(w->bbSave);
    EXPECT_EQ(committed("select RoleName, Functions from Roles where RoleID > 1 order by RoleID"),
              (QStringList{"tellers| AccAdm , accrdr,Chq,salrdr ", "auditors|AccRdr"}));
}

TEST_F(TfmEditRolesTest, RightsAreTickedByWholeNamesOnly)
{
    // The text is split at commas, blanks around a name are dropped and case is ignored. The rest
    // must match a right completely, so "accx" and "acc-adm" tick nothing, and the empty item in
    // "SysAdm ,, Acc" does no harm.
    const struct {
        const char* functions;
        std::set<std::string> boxes;
    } cases[] = {
        {"sysadmx", {}},
        {"xsysadm,accx,xacc,acc-adm", {}},
        {"SysAdm ,, Acc", {"cxSysAdm", "cxAcc"}},
        {"docadm,doc", {"cxDocAdm"}},
    };
    for (const auto& c : cases) {
        exec(conn, QStringLiteral("update Roles set Functions = :F where RoleName = 'readers'"),
             {{QStringLiteral("F"), QString::fromUtf8(c.functions)}});
        conn->transaction()->commit();
        // The editor reads through this transaction. Ending it lets the open() below read the text
        // just committed from the other connection.
        if (dmData->stSuperTrans->isActive())
            dmData->stSuperTrans->commit();
        w->sqEditRoles->open();
        goTo(2);
        EXPECT_EQ(ticked(), c.boxes) << c.functions;
    }
}

TEST_F(TfmEditRolesTest, ARoleWithoutANameIsRefusedByApplyAndBySave)
{
    const QString refused = QStringLiteral("لابد من إدخال إسم السماحية");
    const QStringList before = committed("select RoleName from Roles order by RoleID");

    click(w->DBNavigator1->button(DBNavigator::nbInsert));
    // A name made of blanks counts as no name.
    w->edRole->setText(QStringLiteral("   "));
    click(w->cxAccRdr);
    click(w->bbApply);
    EXPECT_EQ(prompts->lastText(), refused);
    EXPECT_EQ(committed("select RoleName from Roles order by RoleID"), before);
    // The refused row is still the current one, so naming it and applying again stores it without
    // another insert.
    w->edRole->setText(QStringLiteral("auditors"));
    prompts->clear();
    click(w->bbApply);
    EXPECT_EQ(prompts->lastText(), QStringLiteral("تم تطبيق الصلاحيات على auditors"));
    EXPECT_EQ(committed("select RoleName from Roles order by RoleID"), before + QStringList{"auditors"});

    // A row added and posted through the navigator alone, saved from another
    // row: refused, and the unnamed row is shown for the user to name it.
    click(w->DBNavigator1->button(DBNavigator::nbInsert));
    // Posting through the navigator accepts the row without a name, so the check has to come at
    // the save, for rows other than the current one too.
    click(w->DBNavigator1->button(DBNavigator::nbPost));
    goTo(1);
    prompts->clear();
    click(w->bbSave);
    EXPECT_EQ(prompts->lastText(), refused);
    // Counting from 0, the four stored roles take rows 0 to 3 and the unnamed one is row 4,
    // although the save was pressed on row 1.
    EXPECT_EQ(w->sqEditRoles->recNo(), 4);
    EXPECT_FALSE(w->edRole->isReadOnly());
    EXPECT_TRUE(w->edRole->text().isEmpty());
    EXPECT_EQ(committed("select RoleName from Roles order by RoleID"), before + QStringList{"auditors"});
    w->edRole->setText(QStringLiteral("tellers 2"));
    prompts->clear();
    click(w->bbApply);
    EXPECT_EQ(prompts->lastText(), QStringLiteral("تم تطبيق الصلاحيات على tellers 2"));
    EXPECT_EQ(committed("select RoleName from Roles order by RoleID"),
              before + (QStringList{"auditors", "tellers 2"}));
}

TEST_F(TfmEditRolesTest, AFailedSaveLeavesNothingPendingAndKeepsTheEditsForAnotherTry)
{
    // Gives the database a reason of its own to refuse a row: the editor accepts the name "bad",
    // and the insert fails only when it is sent.
    execAll({"alter table Roles add constraint ROLES_NO_BAD check (RoleName <> 'bad')"});
    conn->transaction()->commit();
    // The editor's attachment reads the new constraint.
    delete w;
    // The old editor's query uses this connection, so the editor had to be deleted before the
    // connection is closed.
    dmData->ibcSuper->close();
    w = new TfmEditRoles();
    w->Open();
    w->show();

    goTo(1);
    w->edRoleDesc->setText(QStringLiteral("changed first"));
    click(w->bbApply);   // saved
    click(w->DBNavigator1->button(DBNavigator::nbInsert));
    w->edRole->setText(QStringLiteral("bad"));
    click(w->cxDoc);
    click(w->bbApply);   // the insert is refused
    EXPECT_TRUE(fmErrorDlg->isVisible());
    EXPECT_TRUE(fmErrorDlg->meDetail->toPlainText().contains(QStringLiteral("ROLES_NO_BAD")))
        << fmErrorDlg->meDetail->toPlainText().toStdString();
    // Hidden so that the visibility check after the later save speaks for that save alone.
    fmErrorDlg->hide();

    // If the refused save had left any work in this transaction, this commit would make it
    // permanent and the next check would find it.
    dmData->stSuperTrans->commit();   // someone else's commit
    EXPECT_EQ(committed("select RoleName, \"DESC\" from Roles order by RoleID"),
              (QStringList{"admin|" + committed("select \"DESC\" from Roles where RoleID = 1").value(0),
                           "tellers|changed first", "readers|NULL"}));

    // The refused row is still there, pending, for the user to put right.
    QCoreApplication::processEvents();
    // Three stored roles and the refused one, which sits last at row 3.
    ASSERT_EQ(w->sqEditRoles->recordCount(), 4);
    EXPECT_TRUE(w->sqEditRoles->hasPendingUpdates());
    EXPECT_EQ(w->DBGrid1->model()->index(3, 1).data().toString(), QStringLiteral("bad"));
    w->sqEditRoles->setRecNo(3);
    prompts->answerQuestion(true);
    // The row never reached the database, so deleting it removes the pending insert, and the next
    // save has only the tellers change to send.
    click(w->DBNavigator1->button(DBNavigator::nbDelete));
    goTo(1);
    w->edRoleDesc->setText(QStringLiteral("changed again"));
    click(w->bbApply);
    EXPECT_FALSE(fmErrorDlg->isVisible()) << fmErrorDlg->meDetail->toPlainText().toStdString();
    EXPECT_EQ(committed("select RoleName, \"DESC\" from Roles where RoleID > 1 order by RoleID"),
              (QStringList{"tellers|changed again", "readers|NULL"}));
    EXPECT_FALSE(w->sqEditRoles->hasPendingUpdates());
}

TEST_F(TfmEditRolesTest, AnotherWindowsCommitOfTheAdministratorTransactionLeavesTheGridShown)
{
    goTo(2);
    // Commits the transaction that the editor's query reads in, as another window would do while
    // the editor is open.
    RefreshAdminTransaction();
    EXPECT_FALSE(w->sqEditRoles->isOpen()) << "the commit closed the grid";
    QCoreApplication::processEvents();
    // The grid is opened again from the event loop, not during the commit, so it is closed until
    // events are processed.
    ASSERT_TRUE(w->sqEditRoles->isOpen());
    EXPECT_EQ(w->DBGrid1->model()->rowCount(), 3);
    // Reopening also returns to the row that was current, here row 2, instead of starting at the
    // first role.
    EXPECT_EQ(w->edRole->text(), QStringLiteral("readers"));
}
