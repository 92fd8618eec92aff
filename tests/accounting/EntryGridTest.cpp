// The routines shared by the grid entry editors, on a real grid and database:
// rows, sums of typed amounts, accounts by typed code, branches among the rows
// and the pick lists of a branch.

#include "TfmSelectEditor.h"

#include "AppTest.h"
#include "EntryGrid.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "Formatting.h"
#include "NumberText.h"
#include "ScriptedPrompts.h"
#include "TdmData.h"
#include "TfmConfig.h"
#include "TfmErrorDlg.h"
#include "TfmMain.h"

#include <QApplication>
#include <QDate>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Accounts: branch 9 "[1]" with 1 "[11]", 2 "[12]", the sub-branch 8 "[15]"
// (with 5 "[151]") and the disabled 4 "[14]"; the private branch 20 "[2]" of a
// group the clerk is not in, with 21 "[21]"; the branch 30 "[3]" without
// accounts.
class EntryGridTest : public AppTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        usePrivatePaths();
        execAll({
            "insert into Groups (GroupID, GroupName, EntryAllowed) values (10, 'ten', 1)",
            "insert into Groups (GroupID, GroupName, EntryAllowed) values (40, 'forty', 1)",
            "insert into Users (UserID, Login, FullName, Role) values (500, 'Clerk', 'The clerk', 'clerks')",
            "insert into UserGroups (UserID, GroupID) values (500, 10)",
        });
        using testdb::addAccount;
        addAccount(conn, 9, 0, 2, QStringLiteral("1"), QStringLiteral("Assets"));
        addAccount(conn, 1, 9, 1, QStringLiteral("11"), QStringLiteral("Cash"));
        addAccount(conn, 2, 9, 1, QStringLiteral("12"), QStringLiteral("Bank"));
        addAccount(conn, 8, 9, 2, QStringLiteral("15"), QStringLiteral("Sub"));
        addAccount(conn, 5, 8, 1, QStringLiteral("151"), QStringLiteral("Petty"));
        addAccount(conn, 4, 9, 1, QStringLiteral("14"), QStringLiteral("Old"), 0, 0, 0);
        addAccount(conn, 20, 0, 2, QStringLiteral("2"), QStringLiteral("Secret"), 1, 40);
        addAccount(conn, 21, 20, 1, QStringLiteral("21"), QStringLiteral("Hidden"));
        addAccount(conn, 30, 0, 2, QStringLiteral("3"), QStringLiteral("Empty"));
        testdb::addConfig(conn, QDateTime(QDate(2020, 1, 1), QTime(0, 0)));
        conn->transaction()->commit();

        connectData();
        createSettingsWindows();
        loginAs(500, QStringLiteral("Clerk"), QStringLiteral("clerks"));
        fmErrorDlg->close();
        grid = std::make_unique<EntryGrid>(QStringList{QStringLiteral("الحساب"), QStringLiteral("القيمة"),
                                                       QStringLiteral("التفاصيل")});
        grid->setPickListColumn(0);
    }

    void TearDown() override
    {
        grid.reset();
        AppTest::TearDown();
    }

    // Rows of account and amount.
    void fill(const QList<QPair<QString, QString>>& rows)
    {
        grid->setRowCount(int(rows.size()));
        for (int r = 0; r < rows.size(); ++r) {
            grid->setCellText(0, r, rows[r].first);
            grid->setCellText(1, r, rows[r].second);
        }
    }

    ScopedScriptedPrompts prompts;
    std::unique_ptr<EntryGrid> grid;
};

TEST_F(EntryGridTest, RowsAreDeletedOnlyFromTheFirstColumnAndOneAlwaysStays)
{
    ASSERT_EQ(grid->rowCount(), 1);
    grid->setCellText(0, 0, QStringLiteral("[11] Cash"));
    grid->setCurrentCell(0, 1);
    GridDeleteRow(grid.get());
    EXPECT_EQ(grid->cellText(0, 0), QStringLiteral("[11] Cash"));
    grid->setCurrentCell(0, 2);
    GridDeleteRow(grid.get());
    EXPECT_EQ(grid->cellText(0, 0), QStringLiteral("[11] Cash"));

    grid->setCurrentCell(0, 0);
    GridDeleteRow(grid.get());
    EXPECT_EQ(grid->rowCount(), 1);
    EXPECT_TRUE(grid->cellText(0, 0).isEmpty());

    fill({{QStringLiteral("a"), QString()}, {QStringLiteral("b"), QString()}, {QStringLiteral("c"), QString()}});
    grid->setCurrentCell(1, 0);
    GridDeleteRow(grid.get());
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->cellText(0, 1), QStringLiteral("c"));
}

TEST_F(EntryGridTest, NextRowAppendsOnlyAfterAFilledLastRow)
{
    grid->setCurrentCell(0, 2);
    GridNextRow(grid.get(), 0);
    EXPECT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->currentRow(), 0);
    EXPECT_EQ(grid->currentColumn(), 0);

    grid->setCellText(0, 0, QStringLiteral("[11] Cash"));
    grid->setCurrentCell(0, 2);
    GridNextRow(grid.get(), 0);
    EXPECT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->currentRow(), 1);
    EXPECT_EQ(grid->currentColumn(), 0);

    grid->setCurrentCell(0, 1);
    GridNextRow(grid.get(), 0);
    EXPECT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->currentRow(), 1);
}

TEST_F(EntryGridTest, SumsNormaliseTypedAmountsAndSkipIncompleteRows)
{
    fill({{QStringLiteral("[11] Cash"), QStringLiteral("٥٠٠+٢٥٠")},
          {QStringLiteral("[12] Bank"), QStringLiteral("1,250")},
          {QStringLiteral("[12] Bank"), QStringLiteral("12ز5")},
          {QString(), QStringLiteral("900")},            // no account
          {QStringLiteral("[11] Cash"), QStringLiteral("  ")},  // no amount
          {QStringLiteral("[11] Cash"), QStringLiteral("2*3+1")}});
    EXPECT_DOUBLE_EQ(GridColumnSum(grid.get(), 0, 1), 2019.5);
    EXPECT_EQ(grid->cellText(1, 0), QStringLiteral("750"));
    EXPECT_EQ(grid->cellText(1, 2), QStringLiteral("12.5"));
    EXPECT_EQ(grid->cellText(1, 3), QStringLiteral("900"));
    EXPECT_EQ(grid->cellText(1, 5), QStringLiteral("7"));
    EXPECT_TRUE(prompts->messages().empty());

    // Letters stop the sum at the rows before them, with the reason shown.
    fill({{QStringLiteral("[11] Cash"), QStringLiteral("100")},
          {QStringLiteral("[12] Bank"), QStringLiteral("abc")},
          {QStringLiteral("[12] Bank"), QStringLiteral("5")}});
    EXPECT_DOUBLE_EQ(GridColumnSum(grid.get(), 0, 1), 100);
    ASSERT_EQ(prompts->messages().size(), 1u);
    EXPECT_TRUE(prompts->lastText().startsWith(QStringLiteral("خطأ في القيمة المُدخلة\n")));
    EXPECT_EQ(grid->cellText(1, 1), QStringLiteral("abc"));

    // The total is the exact sum of the amounts (ten doubles of 0.1 add up
    // to 0.9999999999999999).
    prompts->clear();
    fill(QList<QPair<QString, QString>>(10, {QStringLiteral("[11] Cash"), QStringLiteral("0.1")}));
    EXPECT_EQ(GridColumnSum(grid.get(), 0, 1), 1.0);
    EXPECT_TRUE(prompts->messages().empty());
}

TEST_F(EntryGridTest, EvaluatingACellWritesTheFormattedAmount)
{
    grid->setCellText(1, 0, QStringLiteral("12ز5"));
    grid->setCurrentCell(0, 1);
    GridEvaluateCell(grid.get());
    EXPECT_EQ(grid->cellText(1, 0), FormatValue(12.5));
    grid->setCellText(1, 0, QStringLiteral("١٠٠٠*٣"));
    GridEvaluateCell(grid.get());
    EXPECT_EQ(grid->cellText(1, 0), FormatValue(3000));
    grid->setCellText(1, 0, QStringLiteral("x1"));
    EXPECT_THROW(GridEvaluateCell(grid.get()), EConvertError);
}

TEST_F(EntryGridTest, AccountsOfCellsAreEnabledVisibleAndReadInOneGo)
{
    EXPECT_EQ(BracketCode(QStringLiteral("[151] Petty")), QStringLiteral("151"));
    EXPECT_EQ(BracketCode(QStringLiteral("no bracket")), QString());
    EXPECT_EQ(BracketCode(QStringLiteral("[] x")), QString());

    fill({{QStringLiteral("[11] Cash"), QString()},
          {QStringLiteral("[1] Assets"), QString()},
          {QStringLiteral("[14] Old"), QString()},
          {QStringLiteral("[21] Hidden"), QString()},
          {QString(), QString()},
          {QStringLiteral("[99] Gone"), QString()}});
    const QList<GridAccount> accounts = GridAccounts(grid.get(), 0);
    ASSERT_EQ(accounts.size(), 6);
    const int expected[] = {1, 9, -1, -1, -1, -1};
    for (int r = 0; r < 6; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(accounts[r].AccountID, expected[r]);
        EXPECT_EQ(GridAccountID(grid.get(), 0, r), expected[r]);
    }
    EXPECT_FALSE(accounts[0].IsBranch);
    EXPECT_TRUE(accounts[1].IsBranch);

    QString text;
    EXPECT_TRUE(GridFindAccountRow(grid.get(), 0, text));
    EXPECT_EQ(text, QStringLiteral("[1] Assets"));
    // A hidden branch is no branch to the user: it is an unknown account.
    fill({{QStringLiteral("[11] Cash"), QString()}, {QStringLiteral("[2] Secret"), QString()}});
    text = QStringLiteral("kept");
    EXPECT_FALSE(GridFindAccountRow(grid.get(), 0, text));
    EXPECT_EQ(text, QStringLiteral("kept"));
}

// The entry's accounts are found with what the privacy rule needs (the
// accounts above them), not by reading the chart: a chart of 3,000 more
// accounts costs nothing, and an entry of 120 accounts is read in a few
// short statements.
TEST_F(EntryGridTest, AccountsOfCellsAreReadWithoutTheChart)
{
    for (int i = 1; i <= 3000; ++i)
        testdb::addAccount(conn, 1000 + i, 30, 1, QStringLiteral("3%1").arg(i, 4, 10, QLatin1Char('0')),
                           QStringLiteral("Many %1").arg(i));
    conn->transaction()->commit();
    dmData->Commit();

    fill({{QStringLiteral("[11] Cash"), QString()}, {QStringLiteral("[151] Petty"), QString()}});
    // The chart's own tables: what the engine reads of its catalogue to
    // prepare a statement changes with the schema, not with the chart.
    const auto chartReads = [] { return recordsRead(QStringLiteral("ACCOUNTS")) + recordsRead(QStringLiteral("ACCOUNTCHAINS")); };
    const qint64 before = chartReads();
    const QList<GridAccount> two = GridAccounts(grid.get(), 0);
    const qint64 read = chartReads() - before;
    EXPECT_EQ(two[0].AccountID, 1);
    EXPECT_EQ(two[1].AccountID, 5);
    EXPECT_LT(read, 100) << "records read for two accounts";

    // More codes than one statement asks for, each found.
    QList<QPair<QString, QString>> rows;
    for (int i = 1; i <= 120; ++i)
        rows.append({QStringLiteral("[3%1] Many %2").arg(i * 7, 4, 10, QLatin1Char('0')).arg(i * 7), QString()});
    fill(rows);
    const QList<GridAccount> many = GridAccounts(grid.get(), 0);
    ASSERT_EQ(many.size(), 120);
    for (int i = 1; i <= 120; ++i)
        EXPECT_EQ(many[i - 1].AccountID, 1000 + i * 7) << "row " << i;
}

// The privacy rule over the accounts read: a private branch of the user's
// group anywhere above is seen, one of another group hides everything below
// it, a chain that loops or leads to a missing parent hides its accounts; a
// code matches exactly, and of two accounts with one code the first the
// user may see is taken.
TEST_F(EntryGridTest, AccountsOfCellsFollowThePrivacyOfEveryBranchAbove)
{
    using testdb::addAccount;
    addAccount(conn, 40, 0, 2, QStringLiteral("4"), QStringLiteral("Ours"), 1, 10);
    addAccount(conn, 41, 40, 2, QStringLiteral("41"), QStringLiteral("Mid"));
    addAccount(conn, 42, 41, 2, QStringLiteral("42"), QStringLiteral("Theirs"), 1, 40);
    addAccount(conn, 43, 42, 1, QStringLiteral("43"), QStringLiteral("Deep hidden"));
    addAccount(conn, 44, 41, 1, QStringLiteral("44"), QStringLiteral("Deep seen"));
    addAccount(conn, 50, 51, 2, QStringLiteral("50"), QStringLiteral("Loop a"));
    addAccount(conn, 51, 50, 2, QStringLiteral("51"), QStringLiteral("Loop b"));
    addAccount(conn, 52, 51, 1, QStringLiteral("52"), QStringLiteral("In a loop"));
    addAccount(conn, 53, 999, 1, QStringLiteral("53"), QStringLiteral("Orphan"));
    // Code 77 twice: the first is under the other group's branch.
    addAccount(conn, 60, 20, 1, QStringLiteral("77"), QStringLiteral("Twin hidden"));
    addAccount(conn, 61, 9, 1, QStringLiteral("77"), QStringLiteral("Twin seen"));
    conn->transaction()->commit();
    dmData->Commit();

    fill({{QStringLiteral("[44] Deep seen"), QString()},
          {QStringLiteral("[43] Deep hidden"), QString()},
          {QStringLiteral("[52] In a loop"), QString()},
          {QStringLiteral("[53] Orphan"), QString()},
          {QStringLiteral("[77] Twin"), QString()},
          {QStringLiteral("[11 ] Cash"), QString()},
          {QStringLiteral("[41] Mid"), QString()}});
    const QList<GridAccount> accounts = GridAccounts(grid.get(), 0);
    const int expected[] = {44, -1, -1, -1, 61, -1, 41};
    for (int r = 0; r < 7; ++r)
        EXPECT_EQ(accounts[r].AccountID, expected[r]) << "row " << r;
    EXPECT_TRUE(accounts[6].IsBranch);
}

TEST_F(EntryGridTest, TypedCodesBecomeCaptionsAndCaptionsAreLeftAlone)
{
    grid->setCurrentCell(0, 0);
    QString text = QStringLiteral("12");
    EXPECT_TRUE(GridPickAccount(grid.get(), 0, text));
    EXPECT_EQ(text, QStringLiteral("[12] Bank"));
    EXPECT_EQ(grid->cellText(0, 0), QStringLiteral("[12] Bank"));

    // A name part fills the pick list with the postable matches.
    text = QStringLiteral("a");
    EXPECT_TRUE(GridPickAccount(grid.get(), 0, text));
    EXPECT_TRUE(grid->pickList(0).contains(QStringLiteral("[11] Cash")));
    EXPECT_FALSE(grid->pickList(0).contains(QStringLiteral("[1] Assets")));
    EXPECT_FALSE(grid->pickList(0).contains(QStringLiteral("[21] Hidden")));

    text = QStringLiteral("[11] Cash");
    grid->setCellText(0, 0, QStringLiteral("other"));
    EXPECT_FALSE(GridPickAccount(grid.get(), 0, text));
    EXPECT_EQ(grid->cellText(0, 0), QStringLiteral("other"));
}

TEST_F(EntryGridTest, PickListsFollowTheBranch)
{
    GridFillPickList(grid.get(), 9, 0, QStringLiteral("[1] Assets"));
    EXPECT_EQ(grid->pickList(0), (QStringList{QStringLiteral("[11] Cash"), QStringLiteral("[12] Bank"),
                                               QStringLiteral("[151] Petty")}));
    GridFillPickList(grid.get(), 1, 0, QStringLiteral("[11] Cash"));
    EXPECT_EQ(grid->pickList(0), QStringList{QStringLiteral("[11] Cash")});
    GridFillPickList(grid.get(), 30, 0, QStringLiteral("[3] Empty"));
    EXPECT_EQ(grid->pickList(0), QStringList{QStringLiteral("[3] Empty")});
    GridFillPickList(grid.get(), -1, 0, QStringLiteral("ignored"));
    EXPECT_EQ(grid->pickList(0), QStringList{QStringLiteral("[3] Empty")});
}

TEST_F(EntryGridTest, EnterOnACellOrInItsEditorIsReported)
{
    QSignalSpy enter(grid.get(), &EntryGrid::enterPressed);
    QSignalSpy done(grid.get(), &EntryGrid::editingDone);
    grid->show();
    grid->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(grid.get()));
    grid->setFocus();
    grid->setCurrentCell(0, 1);
    QTest::keyClick(grid.get(), Qt::Key_Return);
    EXPECT_EQ(enter.count(), 1);
    EXPECT_EQ(grid->currentColumn(), 1);

    // Typing opens the cell's editor; Enter stores the text and closes it.
    QTest::keyClicks(grid.get(), QStringLiteral("5"));
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QStringLiteral("0"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();   // the editor is closed after the key
    EXPECT_EQ(grid->cellText(1, 0), QStringLiteral("50"));
    EXPECT_EQ(enter.count(), 2);
    EXPECT_GE(done.count(), 1);
}

TEST_F(EntryGridTest, TypingOnAFilledCellReplacesWhatItHeld)
{
    grid->show();
    grid->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(grid.get()));
    grid->pickList(0) = QStringList{QStringLiteral("[11] Cash"), QStringLiteral("[12] Bank")};
    grid->setCellText(0, 0, QStringLiteral("[11] Cash"));
    grid->setCellText(1, 0, QStringLiteral("250"));
    // The account column (a pick list) and the amount column alike.
    for (int col : {0, 1}) {
        SCOPED_TRACE(col);
        grid->setFocus();
        grid->setCurrentCell(0, col);
        QTest::keyClicks(grid.get(), QStringLiteral("1"));
        QWidget* editor = QApplication::focusWidget();
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, QStringLiteral("2"));
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_EQ(grid->cellText(col, 0), QStringLiteral("12"));
    }
}

} // namespace
