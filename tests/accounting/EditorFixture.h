#pragma once

// The journal's database with more accounts for the grid editors: postable
// accounts under Assets, a disabled one, a private branch of a group the
// clerk is not in, and an Expenses branch with a sub-branch. Typing into a
// grid goes through its cells and the Enter key, as a user's does.

#include "EntryGrid.h"
#include "JournalFixture.h"

#include <QTest>

class EditorFixture : public JournalFixture
{
protected:
    static constexpr int RentID = 4;
    static constexpr int FeesID = 5;
    static constexpr int WaterID = 41;
    static constexpr int PowerID = 42;
    static constexpr int TeaID = 44;
    static constexpr int ExpensesID = 40;
    static constexpr int HiddenID = 21;

    void SetUp() override
    {
        JournalFixture::SetUp();
        using testdb::addAccount;
        journal_test::exec(conn, QStringLiteral("insert into Groups (GroupID, GroupName, EntryAllowed) values (30, 'Secret group', 1)"));
        addAccount(conn, 4, 9, 1, QStringLiteral("14"), QStringLiteral("Rent"));
        addAccount(conn, 5, 9, 1, QStringLiteral("15"), QStringLiteral("Fees"));
        addAccount(conn, 6, 9, 1, QStringLiteral("16"), QStringLiteral("Old"), 0, 0, 0);
        addAccount(conn, 20, 0, 2, QStringLiteral("2"), QStringLiteral("Secret"), 1, 30);
        addAccount(conn, 21, 20, 1, QStringLiteral("21"), QStringLiteral("Hidden"));
        addAccount(conn, 40, 0, 2, QStringLiteral("4"), QStringLiteral("Expenses"));
        addAccount(conn, 41, 40, 1, QStringLiteral("41"), QStringLiteral("Water"));
        addAccount(conn, 42, 40, 1, QStringLiteral("42"), QStringLiteral("Power"));
        addAccount(conn, 43, 40, 2, QStringLiteral("43"), QStringLiteral("Misc"));
        addAccount(conn, 44, 43, 1, QStringLiteral("431"), QStringLiteral("Tea"));
        conn->transaction()->commit();
        dmData->Commit();
    }

    // Puts Text into the cell and presses Enter on it.
    static void type(EntryGrid* grid, int row, int col, const QString& text)
    {
        while (grid->rowCount() <= row)
            grid->appendRow();
        grid->setCurrentCell(row, col);
        grid->setCellText(col, row, text);
        QTest::keyClick(grid, Qt::Key_Return);
    }

    // Types Text key by key into the cell's own editor, as a user does, and
    // presses Enter; returns what the cell then holds.
    static QString typeKeys(EntryGrid* grid, int row, int col, const QString& text)
    {
        while (grid->rowCount() <= row)
            grid->appendRow();
        const QModelIndex index = grid->model()->index(row, col);
        grid->setCurrentIndex(index);
        grid->edit(index);
        QWidget* editor = grid->indexWidget(index);
        if (!editor)
            return QStringLiteral("<no editor>");
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // The view stores the editor's text on its next turn.
        QCoreApplication::processEvents();
        return grid->cellText(col, row);
    }

    // The committed lines of an entry as "AccountID|Debit|Credit|Details",
    // in the order they were written.
    QStringList lines(int entryID)
    {
        return rows(QStringLiteral("select AccountID, Debit, Credit, Details from Trans where EntryID = :E order by TransID"),
                    {{QStringLiteral("E"), entryID}});
    }

    QStringList titles()
    {
        return rows(QStringLiteral("select EntryID, Title, Num, ManualID, GroupID, TransValue from TransTitles order by EntryID"));
    }

    // Every committed line and title: what a failed posting must not change.
    QStringList everything()
    {
        return rows(QStringLiteral("select EntryID, AccountID, Debit, Credit, Details from Trans order by TransID"))
               + titles()
               + rows(QStringLiteral("select EntryID, DocumentID from TransDocuments order by EntryID"))
               + rows(QStringLiteral("select DocumentID from Documents"));
    }

    int lastEntryID()
    {
        return rows(QStringLiteral("select max(EntryID) from TransTitles")).value(0).toInt();
    }

    // Deletes an entry and commits from a second connection, as another
    // user would.
    void deleteElsewhere(int entryID)
    {
        auto other = db->connect();
        journal_test::exec(other.get(), QStringLiteral("delete from Trans where EntryID = :E"), {{QStringLiteral("E"), entryID}});
        journal_test::exec(other.get(), QStringLiteral("delete from TransTitles where EntryID = :E"), {{QStringLiteral("E"), entryID}});
        other->transaction()->commit();
    }

    ScopedScriptedPrompts prompts;
};
