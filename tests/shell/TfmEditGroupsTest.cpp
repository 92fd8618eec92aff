#include "TfmEditGroups.h"

#include "AppTest.h"
#include "DBNavigator.h"
#include "DataSetModel.h"
#include "FbConnection.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "ScriptedPrompts.h"
#include "TdmData.h"
#include "TestDatabase.h"
#include "TfmErrorDlg.h"
#include "TfmMain.h"
#include "TSecurityClass.h"
#include "UserInput.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <memory>

namespace {

using testdb::exec;

// The Groups rows as "id:name:entry;..." read on a connection of its own.
QString committedGroups(const TestDatabase& db)
{
    auto other = db.connect();
    FbQuery q(other.get());
    q.setSql(QStringLiteral("select GroupID, GroupName, EntryAllowed from Groups order by GroupID"));
    q.open();
    QStringList rows;
    for (q.first(); !q.eof(); q.next()) {
        rows << QStringLiteral("%1:%2:%3").arg(q.field(0).asString(), q.field(1).asString(),
                                               q.field(2).asString());
    }
    return rows.join(QLatin1Char(';'));
}

// Group 1 (the administrators' group, with the administrator in it) comes
// with the database; 10 and 20 have no members.
class TfmEditGroupsTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        exec(conn, "insert into Groups (GroupID, GroupName, EntryAllowed) values (10, 'ten', 1)");
        exec(conn, "insert into Groups (GroupID, GroupName, EntryAllowed) values (20, 'twenty', 0)");
        conn->transaction()->commit();
        before = committedGroups(*db);

        dm = std::make_unique<TdmData>();
        dm->IBConnection1->setDatabaseName(db->databaseName());
        dm->IBConnection1->setUserName(db->userName());
        dm->IBConnection1->setPassword(db->password());
        dm->IBConnection1->open();
        // The groups are kept by an administrator of accounting.
        fmMain = new TfmMain(nullptr);
        fmMain->Security = new TSecurityClass(1, QStringLiteral("admin"), dm->sqGeneral);

        savedMode = TfmErrorDlg::Mode;
        TfmErrorDlg::Mode = TfmErrorDlg::ShowMode::Open;
        fmErrorDlg = new TfmErrorDlg();

        w = std::make_unique<TfmEditGroups>();
        w->Open();
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    }

    void TearDown() override
    {
        w.reset();
        delete fmMain;
        fmMain = nullptr;
        delete fmErrorDlg;
        fmErrorDlg = nullptr;
        TfmErrorDlg::Mode = savedMode;
        dm.reset();
        DbTest::TearDown();
    }

    QAbstractItemModel* model() const { return w->DBGrid1->model(); }
    QString cell(int row, int col) const { return model()->index(row, col).data().toString(); }
    int rows() const { return model()->rowCount(); }

    void press(DBNavigator::Button b)
    {
        QToolButton* button = w->DBNavigator1->button(b);
        ASSERT_TRUE(button->isEnabled()) << "navigator button " << int(b);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Types text into a grid cell as a user does: open the cell's editor,
    // replace its text and press Enter.
    void type(int row, int col, const QString& text)
    {
        QTableView* grid = w->DBGrid1;
        const QModelIndex index = model()->index(row, col);
        grid->setCurrentIndex(index);
        grid->edit(index);
        QWidget* editor = grid->indexWidget(index);
        ASSERT_NE(editor, nullptr) << "no editor for " << row << "," << col;
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->selectAll();
        else if (auto* spin = qobject_cast<QAbstractSpinBox*>(editor))
            spin->selectAll();
        for (const QChar ch : text) {
            if (ch.unicode() < 128)
                QTest::keyClick(editor, char(ch.unicode()));
            else
                QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        }
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
    }

    int rowOf(int groupId) const
    {
        for (int r = 0; r < rows(); ++r)
            if (model()->index(r, 0).data().toInt() == groupId)
                return r;
        return -1;
    }

    bool errorShown() const { return fmErrorDlg->isVisible(); }

    QString before;
    std::unique_ptr<TdmData> dm;
    std::unique_ptr<TfmEditGroups> w;
    TfmErrorDlg::ShowMode savedMode = TfmErrorDlg::ShowMode::Exec;
};

} // namespace

TEST_F(TfmEditGroupsTest, AddEditAndDeleteThroughTheGridAndNavigatorAreSavedAndCommitted)
{
    ScopedScriptedPrompts prompts;
    prompts->strictMessages = true;

    EXPECT_EQ(w->windowTitle(), QStringLiteral("تعديل المجموعات"));
    EXPECT_EQ(w->bbSave->text(), QStringLiteral("حفظ"));
    EXPECT_EQ(w->BitBtn3->text(), QStringLiteral("إغلاق"));
    ASSERT_EQ(model()->columnCount(), 3);
    EXPECT_EQ(model()->headerData(0, Qt::Horizontal).toString().toUpper(), QStringLiteral("GROUPID"));
    EXPECT_EQ(model()->headerData(2, Qt::Horizontal).toString().toUpper(), QStringLiteral("ENTRYALLOWED"));
    ASSERT_EQ(rows(), 3);
    EXPECT_EQ(cell(2, 1), QStringLiteral("twenty"));
    EXPECT_EQ(cell(2, 2), QStringLiteral("0"));   // the stored number

    // Navigation follows the grid's current row, and the buttons its place.
    press(DBNavigator::nbLast);
    EXPECT_EQ(w->DBGrid1->currentIndex().row(), 2);
    EXPECT_FALSE(w->DBNavigator1->button(DBNavigator::nbNext)->isEnabled());
    press(DBNavigator::nbFirst);
    EXPECT_EQ(w->sqGroups->recNo(), 0);
    EXPECT_FALSE(w->DBNavigator1->button(DBNavigator::nbPrior)->isEnabled());
    EXPECT_FALSE(w->DBNavigator1->button(DBNavigator::nbPost)->isEnabled());

    // A new row, dropped; then a new group.
    press(DBNavigator::nbInsert);
    ASSERT_EQ(rows(), 4);
    EXPECT_EQ(w->DBGrid1->currentIndex().row(), 3);
    EXPECT_EQ(w->sqGroups->state(), FbQuery::State::Insert);
    EXPECT_FALSE(w->DBNavigator1->button(DBNavigator::nbInsert)->isHidden());
    press(DBNavigator::nbCancel);
    EXPECT_EQ(rows(), 3);
    EXPECT_FALSE(w->sqGroups->hasPendingUpdates());

    press(DBNavigator::nbInsert);
    type(3, 0, QStringLiteral("30"));
    type(3, 1, QStringLiteral("مبيعات"));
    type(3, 2, QStringLiteral("1"));
    EXPECT_EQ(cell(3, 1), QStringLiteral("مبيعات"));
    EXPECT_EQ(w->sqGroups->rowStatus(3), FbQuery::RowStatus::Inserted);
    EXPECT_FALSE(w->DBNavigator1->button(DBNavigator::nbRefresh)->isEnabled());   // edits pending

    // A new name and posting for group 20.
    type(2, 1, QStringLiteral("twenty-two"));
    type(2, 2, QStringLiteral("1"));

    // Deleting group 10: refused once, then confirmed.
    w->DBGrid1->setCurrentIndex(model()->index(1, 0));
    prompts->answerQuestion(false);
    press(DBNavigator::nbDelete);
    EXPECT_EQ(rows(), 4);
    prompts->answerQuestion(true);
    press(DBNavigator::nbDelete);
    EXPECT_EQ(rows(), 3);
    EXPECT_EQ(rowOf(10), -1);

    // Nothing reaches the database before the save.
    EXPECT_EQ(committedGroups(*db), before);

    w->DBGrid1->setCurrentIndex(model()->index(1, 1));   // the third row before the delete
    QTest::mouseClick(w->bbSave, Qt::LeftButton);
    EXPECT_FALSE(errorShown()) << fmErrorDlg->meDetail->toPlainText().toStdString();
    EXPECT_EQ(committedGroups(*db),
              QStringLiteral("1:%1:1;20:twenty-two:1;30:مبيعات:1").arg(cell(0, 1)));
    ASSERT_EQ(rows(), 3);   // open again
    EXPECT_EQ(w->sqGroups->recNo(), 1);   // back on the same row number
    EXPECT_EQ(w->DBGrid1->currentIndex().row(), 1);
    EXPECT_FALSE(w->sqGroups->hasPendingUpdates());
}

TEST_F(TfmEditGroupsTest, AFailedSaveIsUndoneAndKeepsTheEditsForAnotherTry)
{
    ScopedScriptedPrompts prompts;
    prompts->strictMessages = true;

    // An update that runs, then an insert that the database refuses.
    type(2, 1, QStringLiteral("renamed"));
    press(DBNavigator::nbInsert);
    type(3, 0, QStringLiteral("10"));
    type(3, 1, QStringLiteral("again ten"));

    QTest::mouseClick(w->bbSave, Qt::LeftButton);
    ASSERT_TRUE(errorShown());
    EXPECT_EQ(fmErrorDlg->stTitle->text(), QStringLiteral("خطأ عام"));
    EXPECT_TRUE(fmErrorDlg->meDetail->toPlainText().contains(QStringLiteral("PRIMARY"),
                                                              Qt::CaseInsensitive));
    fmErrorDlg->close();

    // The update was rolled back, the grid still holds both edits.
    EXPECT_FALSE(dm->SQLTransaction1->isActive());
    ASSERT_TRUE(w->sqGroups->isOpen());
    ASSERT_EQ(rows(), 4);
    EXPECT_EQ(cell(2, 1), QStringLiteral("renamed"));
    EXPECT_EQ(cell(3, 1), QStringLiteral("again ten"));
    EXPECT_EQ(w->sqGroups->rowStatus(2), FbQuery::RowStatus::Modified);
    EXPECT_EQ(w->sqGroups->rowStatus(3), FbQuery::RowStatus::Inserted);
    EXPECT_EQ(w->sqGroups->recNo(), 3);

    // The user fixes the number and saves again.
    type(3, 0, QStringLiteral("11"));
    QTest::mouseClick(w->bbSave, Qt::LeftButton);
    EXPECT_FALSE(errorShown()) << fmErrorDlg->meDetail->toPlainText().toStdString();
    const QString after = committedGroups(*db);
    EXPECT_TRUE(after.contains(QStringLiteral(";10:ten:1;11:again ten:;20:renamed:0"))) << after.toStdString();
}

TEST_F(TfmEditGroupsTest, AGroupNameTakesNoMoreThanItsColumn)
{
    const QString typed = QString(30, QLatin1Char('n')) + QString(30, QChar(0x0628));
    type(2, 1, typed);
    EXPECT_EQ(model()->index(2, 1).data().toString(), typed.left(50));
    QTest::mouseClick(w->bbSave, Qt::LeftButton);
    EXPECT_FALSE(errorShown()) << fmErrorDlg->meDetail->toPlainText().toStdString();
    EXPECT_TRUE(committedGroups(*db).contains(QLatin1Char(':') + typed.left(50) + QLatin1Char(':')))
        << committedGroups(*db).toStdString();
}

TEST_F(TfmEditGroupsTest, SavingNeedsTheAdministratorOfAccounting)
{
    ScopedScriptedPrompts prompts;
    type(2, 1, QStringLiteral("renamed"));
    // The role loses its administrator rights while the window is open.
    exec(conn, "update Roles set Functions = 'acc,sysadm' where RoleName = 'admin'");
    conn->transaction()->commit();
    {
        FbQuery fresh(conn);
        fmMain->Security->LoadRights(&fresh);
    }
    ASSERT_FALSE(fmMain->Security->IsAccAdm());
    QTest::mouseClick(w->bbSave, Qt::LeftButton);
    EXPECT_EQ(prompts->lastText(), QStringLiteral("ليس لديك صلاحية للقيام بهذه العملية"));
    EXPECT_FALSE(errorShown());
    EXPECT_EQ(committedGroups(*db), before);
}

// Each failing edit comes after an update that runs first: an unrelated commit
// afterwards must not make that update permanent.
TEST_F(TfmEditGroupsTest, NothingOfAFailedSaveSurvivesALaterUnrelatedCommit)
{
    struct Case { const char* what; bool deletes; std::function<void()> edit; };
    const Case cases[] = {
        {"GroupID typed twice", false, [this] {
             press(DBNavigator::nbInsert);
             type(rows() - 1, 0, QStringLiteral("20"));
         }},
        {"missing GroupID", false, [this] {
             press(DBNavigator::nbInsert);
             type(rows() - 1, 1, QStringLiteral("no number"));
         }},
        {"group with members", true, [this] {
             w->DBGrid1->setCurrentIndex(model()->index(rowOf(1), 0));
             press(DBNavigator::nbDelete);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedScriptedPrompts prompts;
        if (c.deletes)
            prompts->answerQuestion(true);
        w->Open();
        type(rowOf(10), 1, QStringLiteral("half saved"));
        c.edit();
        QTest::mouseClick(w->bbSave, Qt::LeftButton);
        ASSERT_TRUE(errorShown());
        fmErrorDlg->close();
        EXPECT_TRUE(w->sqGroups->hasPendingUpdates());

        // Some other window's work in the shared transaction, committed.
        FbQuery other(dm->IBConnection1, dm->SQLTransaction1);
        other.setSql(QStringLiteral("insert into Users (UserID, Login, FullName) values (:ID, :L, 'x')"));
        other.setParam(QStringLiteral("ID"), 500 + int(&c - cases));
        other.setParam(QStringLiteral("L"), QString::fromUtf8(c.what));
        other.execSql();
        dm->Commit();

        EXPECT_EQ(committedGroups(*db), before);
        auto second = db->connect();
        FbQuery users(second.get());
        users.setSql(QStringLiteral("select count(*) from Users where UserID = :ID"));
        users.setParam(QStringLiteral("ID"), 500 + int(&c - cases));
        users.open();
        EXPECT_EQ(users.field(0).asInteger(), 1);
    }
}

TEST_F(TfmEditGroupsTest, ClosingDropsUnsavedEdits)
{
    ScopedScriptedPrompts prompts;
    type(1, 1, QStringLiteral("not saved"));
    QTest::mouseClick(w->BitBtn3, Qt::LeftButton);
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(w->sqGroups->isOpen());
    EXPECT_EQ(rows(), 0);

    w->Open();
    w->show();
    EXPECT_EQ(cell(1, 1), QStringLiteral("ten"));
    EXPECT_FALSE(w->sqGroups->hasPendingUpdates());
    EXPECT_EQ(committedGroups(*db), before);
}

// The grid from the keyboard alone: Down on the last row adds a row (also
// from a number being typed, which keeps its value), an empty new row goes
// with Escape, Escape undoes the cell being typed, Down in a number cell
// moves to the next row, and Ctrl+Tab leaves for the save button, which
// stores nothing of a new row left empty.
TEST_F(TfmEditGroupsTest, TheGridIsWorkedFromTheKeyboardAlone)
{
    ScopedScriptedPrompts prompts;
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    QTableView* grid = w->DBGrid1;
    const auto at = [grid] {
        return QStringLiteral("%1,%2").arg(grid->currentIndex().row()).arg(grid->currentIndex().column());
    };
    const QModelIndex last = model()->index(2, 0);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(last).center());
    ASSERT_EQ(at(), QStringLiteral("2,0"));

    const struct
    {
        const char* keys;
        int rows;
        const char* at;
    } steps[] = {
        {"\u2193", 4, "3,0"},           // Down on the last row: a new row
        {"30\tSales\t1", 4, "3,2"},    // typed across its cells
        {"\u2193", 5, "4,2"},           // Down from the number being typed: another
        {"\u238b", 4, "3,2"},           // Escape: the empty row goes
        {"0\u238b", 4, "3,2"},          // a number typed and undone
        {"\u2191\u2191\u2191", 4, "0,2"},
        {"1\u2193", 4, "1,2"},          // Down in a number cell: the next row
        {"\u2193\u2193\u2193", 5, "4,2"},   // an empty new row, left for the save
    };
    for (const auto& step : steps) {
        typeAhead(QString::fromUtf8(step.keys));
        EXPECT_EQ(rows(), step.rows) << step.keys;
        EXPECT_EQ(at(), QString::fromLatin1(step.at)) << step.keys;
    }
    EXPECT_EQ(cell(0, 2), QStringLiteral("1"));
    EXPECT_EQ(cell(3, 2), QStringLiteral("1"));

    typeAhead(QStringLiteral("\u2303\t"));
    EXPECT_EQ(QApplication::focusWidget(), w->bbSave);
    typeAhead(QStringLiteral("\n"));
    EXPECT_FALSE(errorShown()) << fmErrorDlg->meDetail->toPlainText().toStdString();
    EXPECT_EQ(committedGroups(*db), before + QStringLiteral(";30:Sales:1"));
}
