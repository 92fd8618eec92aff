/*
 * Drives the message box through its widgets against a test database and checks what it lists, who
 * may delete and what opens it. A test writes rows through conn, logs in with chosen rights, calls
 * ShowMessages and then reads the grid, the title and the buttons. Rows have to be committed
 * before the box is shown. Prompts are answered from a script, and a separate connection counts
 * what was really stored.
 */
#include "TfmMsgsBox.h"

#include "AppTest.h"
#include "FbTransaction.h"
#include "ScriptedPrompts.h"
#include "SchemaUpgrade.h"
#include "TdmData.h"
#include "TfmMain.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace {

using testdb::exec;
using testdb::scalar;

class TfmMsgsBoxTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        connectData();
        // Built after connectData, so the database objects exist before the box does; TearDown
        // goes the other way round.
        fmMsgsBox = new TfmMsgsBox();
    }

    void TearDown() override
    {
        delete fmMsgsBox;
        AppTest::TearDown();
    }

    void message(const QString& text, const QString& time, const QString& user = QStringLiteral("ZELKAF"))
    {
        // Only inserts, without committing: the caller commits, either directly or through
        // loginWith. The time must be ISO text, since fromString gives an invalid date for
        // anything else.
        exec(conn, QStringLiteral("insert into Messages (MsgText, MsgTime, UserName) values (:T, :Time, :U)"),
             {{QStringLiteral("T"), text},
              {QStringLiteral("Time"), QDateTime::fromString(time, Qt::ISODate)},
              {QStringLiteral("U"), user}});
    }

    QTableWidget* grid() const { return fmMsgsBox->StringGrid1; }
    // item() returns null outside the grid, so tests assert the row count before reading cells.
    QString cell(int row, int column) const { return grid()->item(row, column)->text(); }

    // A user of a role with these rights, logged in.
    void loginWith(const QString& functions)
    {
        testdb::addRole(conn, QStringLiteral("role"), functions);
        testdb::addUser(conn, 7, QStringLiteral("user"), QStringLiteral("User"), QStringLiteral("role"));
        // Also commits any messages the test inserted on conn beforehand, which is why some tests
        // never commit them themselves. The fixed user id and role name allow one call per test.
        conn->transaction()->commit();
        createSettingsWindows();
        loginAs(7, QStringLiteral("user"), QStringLiteral("role"));
    }

    int committedCount()
    {
        // A fresh connection sees committed rows only, so a delete left uncommitted would still
        // give the old count.
        auto other = db->connect();
        return scalar(other.get(), "select count(*) from Messages").toInt();
    }
};

} // namespace

TEST_F(TfmMsgsBoxTest, ListsTheMessagesNewestFirstAndShowsTheWholeTextAsHint)
{
    // Inserted oldest first, so the expected grid is the exact reverse: 3 May in row 0, 2 May in
    // row 1, 1 May in row 2.
    message(QStringLiteral("تمت إضافة جدول عناوين القيود"), "2024-05-01T09:15:00");
    message(QStringLiteral("<b>not markup</b>"), "2024-05-02T10:00:30", QStringLiteral("SYSDBA"));
    message(QStringLiteral("ثالثة"), "2024-05-03T11:00:00");
    conn->transaction()->commit();
    loginWith(QStringLiteral("sysadm"));

    fmMsgsBox->ShowMessages();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fmMsgsBox));
    EXPECT_EQ(fmMsgsBox->windowTitle(), QStringLiteral("3 رسالة"));
    ASSERT_EQ(grid()->columnCount(), 3);
    EXPECT_EQ(grid()->horizontalHeaderItem(0)->text(), QStringLiteral("زمن الرسالة"));
    EXPECT_EQ(grid()->horizontalHeaderItem(1)->text(), QStringLiteral("نص الرسالة"));
    EXPECT_EQ(grid()->horizontalHeaderItem(2)->text(), QStringLiteral("المستخدم"));
    EXPECT_EQ(grid()->columnWidth(1), 350);
    ASSERT_EQ(grid()->rowCount(), 3);
    EXPECT_EQ(cell(0, 1), QStringLiteral("ثالثة"));
    EXPECT_EQ(cell(1, 0), QStringLiteral("2024-05-02 10:00:30"));
    EXPECT_EQ(cell(1, 1), QStringLiteral("<b>not markup</b>"));
    EXPECT_EQ(cell(1, 2), QStringLiteral("SYSDBA"));
    EXPECT_EQ(cell(2, 1), QStringLiteral("تمت إضافة جدول عناوين القيود"));
    // The hint already holds row 0's text before anything is clicked.
    EXPECT_EQ(grid()->toolTip(), QStringLiteral("ثالثة"));

    // visualItemRect is in viewport coordinates, so the click has to go to the viewport and not to
    // the grid.
    const QRect second = grid()->visualItemRect(grid()->item(2, 1));
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(grid()->toolTip(), QStringLiteral("تمت إضافة جدول عناوين القيود"));

    // The cells are read-only: neither a double click nor F2 opens an editor.
    const QRect first = grid()->visualItemRect(grid()->item(0, 1));
    // An open cell editor would be a line edit under the viewport. Hidden ones are skipped, as an
    // editor that has closed can linger until its deferred deletion.
    const auto editorOpen = [this] {
        for (const QLineEdit* e : grid()->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible())
                return true;
        return false;
    };
    QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, first.center());
    EXPECT_FALSE(editorOpen());
    QTest::keyClick(grid(), Qt::Key_F2);
    EXPECT_FALSE(editorOpen());
    QTest::keyClicks(grid(), QStringLiteral("changed"));
    EXPECT_FALSE(editorOpen());
    EXPECT_EQ(cell(0, 1), QStringLiteral("ثالثة"));
    EXPECT_TRUE(fmMsgsBox->bbDelete->isEnabled());

    // Showing again while open reads the table again, in place.
    message(QStringLiteral("رابعة"), "2024-05-04T08:00:00");
    conn->transaction()->commit();
    // Ends dmData's transaction as well, so the reread does not depend on a view of the table from
    // before the new row.
    dmData->Commit();
    fmMsgsBox->ShowMessages();
    EXPECT_EQ(fmMsgsBox->windowTitle(), QStringLiteral("4 رسالة"));
    EXPECT_EQ(cell(0, 1), QStringLiteral("رابعة"));
    EXPECT_EQ(cell(1, 1), QStringLiteral("ثالثة"));

    QTest::mouseClick(fmMsgsBox->BitBtn3, Qt::LeftButton);
    EXPECT_FALSE(fmMsgsBox->isVisible());
    // Closing with this button deletes nothing: three rows plus the later one remain.
    EXPECT_EQ(committedCount(), 4);
}

TEST_F(TfmMsgsBoxTest, DeletingAsksThenRemovesEveryMessageIncludingNewerOnesAndCloses)
{
    ScopedScriptedPrompts prompts;
    message(QStringLiteral("one"), "2024-05-01T09:15:00");
    message(QStringLiteral("two"), "2024-05-01T09:16:00");
    loginWith(QStringLiteral("sysadm"));
    // Drops whatever the login recorded, so the count of one below is the delete question alone.
    prompts->clear();
    fmMsgsBox->ShowMessages();
    ASSERT_EQ(grid()->rowCount(), 2);
    ASSERT_TRUE(fmMsgsBox->bbDelete->isEnabled());

    // A No keeps them.
    prompts->answerQuestion(false);
    // The answer is queued before the click because the question is asked while the click is being
    // handled.
    QTest::mouseClick(fmMsgsBox->bbDelete, Qt::LeftButton);
    ASSERT_EQ(prompts->recorded().size(), 1u);
    EXPECT_EQ(prompts->recorded()[0].caption, QStringLiteral("حذف الرسائل"));
    EXPECT_EQ(prompts->recorded()[0].text, QStringLiteral("هل تريد حذف هذه الرسائل نهائياً"));
    EXPECT_TRUE(fmMsgsBox->isVisible());
    EXPECT_EQ(committedCount(), 2);

    // One written after the box was filled goes too.
    ASSERT_TRUE(dmData->AddMessage(QStringLiteral("newer")));
    prompts->answerQuestion(true);
    // The grid was filled with two rows but the table now holds three. A count of 0 afterwards
    // shows the delete is not limited to the listed rows.
    QTest::mouseClick(fmMsgsBox->bbDelete, Qt::LeftButton);
    EXPECT_FALSE(fmMsgsBox->isVisible());
    EXPECT_EQ(committedCount(), 0);
    EXPECT_TRUE(prompts->allAnswersUsed());
}

TEST_F(TfmMsgsBoxTest, OnlyASystemAdministratorDeletesTheMessages)
{
    ScopedScriptedPrompts prompts;
    message(QStringLiteral("one"), "2024-05-01T09:15:00");
    // Several administrator rights but not sysadm. A row exists, so an empty table cannot be why
    // the button is disabled.
    loginWith(QStringLiteral("accadm chqadm stkadm docadm"));
    fmMsgsBox->ShowMessages();
    EXPECT_FALSE(fmMsgsBox->bbDelete->isEnabled());

    // Called directly: refused before the question, and nothing goes.
    prompts->clear();
    // Bypasses the disabled button, so this exercises the handler's own rights check. The single
    // recorded prompt is the refusal, with no question before it.
    fmMsgsBox->bbDeleteClick();
    ASSERT_EQ(prompts->recorded().size(), 1u);
    EXPECT_EQ(prompts->recorded()[0].text, QStringLiteral("ليس لديك صلاحية للقيام بهذه العملية"));
    EXPECT_TRUE(fmMsgsBox->isVisible());
    EXPECT_EQ(committedCount(), 1);
}

TEST_F(TfmMsgsBoxTest, AnEmptyTableGivesZeroMessagesAndDeleteAsksNothing)
{
    // Even for a system administrator: there is nothing to delete.
    loginWith(QStringLiteral("sysadm"));
    ScopedScriptedPrompts prompts;
    prompts->strictMessages = true;
    fmMsgsBox->ShowMessages();
    EXPECT_EQ(fmMsgsBox->windowTitle(), QStringLiteral("0 رسالة"));
    EXPECT_EQ(grid()->rowCount(), 0);
    EXPECT_FALSE(grid()->horizontalHeader()->isHidden());
    EXPECT_FALSE(fmMsgsBox->bbDelete->isEnabled());
    // Qt ignores clicks on a disabled button, so the box also stays open.
    QTest::mouseClick(fmMsgsBox->bbDelete, Qt::LeftButton);
    EXPECT_TRUE(prompts->recorded().empty()) << "an unexpected question would have failed already";
    EXPECT_TRUE(fmMsgsBox->isVisible());
}

TEST_F(TfmMsgsBoxTest, TheMainWindowsLinkAndTheSchemaPassOpenTheBox)
{
    createSettingsWindows();
    // Dropping a column imitates an older database, giving the schema pass exactly one thing to
    // add and report.
    exec(conn, "alter table Banks drop GroupID");
    conn->transaction()->commit();
    // A new attachment sees the older layout.
    delete dmData;
    // Only dmData is replaced; the box from SetUp stays and has to work with the new one.
    connectData();

    // The login's pass: one added column, its notice, the box open on it.
    TfmMain::SchemaUpgrade(QStringLiteral("admin"));
    ASSERT_TRUE(fmMsgsBox->isVisible());
    ASSERT_EQ(grid()->rowCount(), 1);
    EXPECT_EQ(cell(0, 1), QStringLiteral("تمت إضافة حقل المجموعات في البنوك"));
    // Closed so that the visibility check at the end proves the link opened the box, not the
    // schema pass.
    fmMsgsBox->close();

    loginAs(1, QStringLiteral("admin"), QStringLiteral("admin"));
    ASSERT_TRUE(fmMain->laMessages->isEnabled());
    fmMain->show();
    // A widget counts as visible only if all its parents are, so the window must be shown and this
    // page current before the link can be clicked.
    fmMain->PageControl1->setCurrentWidget(fmMain->tsMain);
    ASSERT_TRUE(fmMain->laMessages->isVisible());
    QTest::mouseClick(fmMain->laMessages, Qt::LeftButton);
    EXPECT_TRUE(fmMsgsBox->isVisible());
    EXPECT_EQ(grid()->rowCount(), 1);
}
