// The generic table editor on real tables: ClientGroups edited through its
// grid (insert, update with an edited key, delete), a row that is no longer
// as it was read, a failing save that leaves nothing and keeps the edits,
// computed and joined columns, quoted names, and the refusals; rows added,
// typed and saved with the keyboard alone, and new rows left empty.

#include "ClientRecordsFixture.h"

#include "DBNavigator.h"
#include "DataSetModel.h"
#include "RightCheck.h"
#include "TSecurityClass.h"
#include "TfmEditTable.h"
#include "UserInput.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

class TfmEditTableTest : public ClientRecordsFixture
{
protected:
    void SetUp() override
    {
        ClientRecordsFixture::SetUp();
        login(AdminID, QStringLiteral("Keeper"), QStringLiteral("admins"));
    }

    void TearDown() override
    {
        delete editor.data();
        ClientRecordsFixture::TearDown();
    }

    // Host: the window the editor is embedded in, as module windows embed it.
    TfmEditTable* open(const QString& table, const QString& keys, const QString& select = QString(),
                       QWidget* host = nullptr)
    {
        delete editor.data();
        editor = new TfmEditTable(host);
        if (host)
            host->layout()->addWidget(editor);
        editor->setWindowTitle(QStringLiteral("Edit Client Groups"));
        editor->WriteRights = {&TSecurityClass::IsClientAdm};
        if (!select.isEmpty())
            editor->sqEditTable->setSql(select);
        editor->SetupTable(QStringLiteral("تعديل مجموعات العملاء"), dmData->IBConnection1, table, keys, nullptr,
                           nullptr);
        editor->show();
        return editor;
    }

    // The grid's cell of the row whose first column holds Key.
    QModelIndex cell(const QVariant& key, const QString& field)
    {
        DataSetModel* model = editor->Datasource1;
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->index(r, 0).data() == key)
                return model->index(r, model->columnOf(field));
        return QModelIndex();
    }
    bool setCell(const QVariant& key, const QString& field, const QVariant& value)
    {
        return editor->Datasource1->setData(cell(key, field), value);
    }
    // A new row typed at the end of the grid, posted as the grid posts it.
    void appendRow(const QList<std::pair<QString, QVariant>>& values)
    {
        DataSetModel* model = editor->Datasource1;
        const int row = model->rowCount();
        ASSERT_TRUE(model->insertRows(row, 1));
        for (const auto& v : values)
            ASSERT_TRUE(model->setData(model->index(row, model->columnOf(v.first)), v.second)) << v.first.toStdString();
        ASSERT_TRUE(model->submit());
    }
    void save() { QTest::mouseClick(editor->bbSave, Qt::LeftButton); }

    // A click on a cell of the grid, scrolled into view as a user scrolls.
    void clickCell(int row, int column)
    {
        QTableView* grid = editor->DBGrid1;
        const QModelIndex index = editor->Datasource1->index(row, column);
        ASSERT_TRUE(index.isValid());
        grid->scrollTo(index);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
        ASSERT_EQ(grid->currentIndex(), index);
    }
    // The grid's current cell as "row,column".
    QString at() const
    {
        const QModelIndex current = editor->DBGrid1->currentIndex();
        return QStringLiteral("%1,%2").arg(current.row()).arg(current.column());
    }

    QStringList groups() { return committed("select GroupID, GroupName, coalesce(BranchAccountID, 0) from ClientGroups order by GroupID"); }

    QPointer<TfmEditTable> editor;
};

TEST_F(TfmEditTableTest, SavesInsertsUpdatesAnEditedKeyAndDeletes)
{
    open(QStringLiteral("ClientGroups"), QStringLiteral(" groupid "));
    EXPECT_EQ(editor->laTitle->text(), QStringLiteral("تعديل مجموعات العملاء"));
    EXPECT_TRUE(editor->bbSave->isVisibleTo(editor));
    EXPECT_FALSE(editor->bbAddNew->isVisibleTo(editor));
    ASSERT_EQ(editor->Datasource1->rowCount(), 3);
    // A name's cell takes what GroupName stores.
    editor->DBGrid1->setCurrentIndex(cell(1, QStringLiteral("GROUPNAME")));
    editor->DBGrid1->edit(editor->DBGrid1->currentIndex());
    auto* box = editor->DBGrid1->findChild<QLineEdit*>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->maxLength(), 100);
    QTest::keyClick(box, Qt::Key_Escape);
    editor->SetFieldLabel(QStringLiteral("GroupName"), QStringLiteral("المجموعة"));

    ASSERT_TRUE(setCell(1, QStringLiteral("GROUPNAME"), QStringLiteral("Retail shops")));
    ASSERT_TRUE(setCell(2, QStringLiteral("GROUPID"), 20));
    ASSERT_TRUE(setCell(20, QStringLiteral("GROUPNAME"), QStringLiteral("Walk-in twenty")));
    editor->sqEditTable->locate(QStringLiteral("GroupID"), 3);
    editor->DBNavigator1->ConfirmDelete = false;
    editor->DBNavigator1->BtnClick(DBNavigator::nbDelete);
    appendRow({{QStringLiteral("GROUPID"), 7}, {QStringLiteral("GROUPNAME"), QStringLiteral("New")},
               {QStringLiteral("BRANCHACCOUNTID"), BranchID}});
    // Nothing is written before the save.
    EXPECT_EQ(groups().size(), 3);

    save();
    EXPECT_TRUE(prompts->recorded().empty()) << prompts->lastText().toStdString();
    EXPECT_EQ(groups(), (QStringList{QStringLiteral("1|Retail shops|40"), QStringLiteral("7|New|40"),
                                     QStringLiteral("20|Walk-in twenty|0")}));
    // Reopened after the commit, labelled as before, the position counted.
    EXPECT_TRUE(editor->sqEditTable->isOpen());
    EXPECT_EQ(editor->Datasource1->rowCount(), 3);
    EXPECT_EQ(editor->Datasource1->headerData(1, Qt::Horizontal).toString(), QStringLiteral("المجموعة"));
    EXPECT_TRUE(editor->laPos->text().endsWith(QStringLiteral(" من 3"))) << editor->laPos->text().toStdString();

    // A click on a title orders the rows by it; an edit stays with its row.
    ASSERT_TRUE(setCell(7, QStringLiteral("GROUPNAME"), QStringLiteral("Aardvark")));
    QHeaderView* header = editor->DBGrid1->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(1) + header->sectionSize(1) / 2, header->height() / 2));
    QStringList names;
    for (int r = 0; r < editor->Datasource1->rowCount(); ++r)
        names << editor->Datasource1->index(r, 1).data().toString();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Aardvark"), QStringLiteral("Retail shops"), QStringLiteral("Walk-in twenty")}));
    save();
    EXPECT_EQ(groups().at(1), QStringLiteral("7|Aardvark|40"));
}

TEST_F(TfmEditTableTest, ARowNoLongerAsReadStopsTheSaveAndOtherPendingWorkStays)
{
    open(QStringLiteral("ClientGroups"), QStringLiteral("GroupID"));
    appendRow({{QStringLiteral("GROUPID"), 8}, {QStringLiteral("GROUPNAME"), QStringLiteral("Eight")}});
    ASSERT_TRUE(setCell(2, QStringLiteral("GROUPNAME"), QStringLiteral("Changed")));
    // Another part of the program has, in the same transaction, taken the
    // row away since the grid read it.
    dmData->sqGeneral->close();
    dmData->sqGeneral->setSql(QStringLiteral("insert into Groups (GroupID, GroupName, EntryAllowed) values (44, 'pending', 1)"));
    dmData->sqGeneral->execSql();
    dmData->sqGeneral->setSql(QStringLiteral("delete from ClientGroups where GroupID = 2"));
    dmData->sqGeneral->execSql();

    save();
    EXPECT_EQ(prompts->lastText(), FbQuery::RowChangedText());
    // The edits are still in the grid, unsaved; the other work is still
    // pending and goes with the next commit, without the new row 8.
    EXPECT_EQ(cell(8, QStringLiteral("GROUPNAME")).data().toString(), QStringLiteral("Eight"));
    EXPECT_EQ(cell(2, QStringLiteral("GROUPNAME")).data().toString(), QStringLiteral("Changed"));
    EXPECT_TRUE(editor->sqEditTable->hasPendingUpdates());
    dmData->Commit();
    EXPECT_EQ(groups(), (QStringList{QStringLiteral("1|Retail|40"), QStringLiteral("3|Secret|50")}));
    EXPECT_EQ(committed("select GroupName from Groups where GroupID = 44"), QStringList{QStringLiteral("pending")});
}

TEST_F(TfmEditTableTest, AFailingSaveLeavesNothingAndARetryWritesOnce)
{
    open(QStringLiteral("ClientGroups"), QStringLiteral("GroupID"));
    appendRow({{QStringLiteral("GROUPID"), 8}, {QStringLiteral("GROUPNAME"), QStringLiteral("Eight")}});
    ASSERT_TRUE(setCell(2, QStringLiteral("GROUPNAME"), QStringLiteral("Changed")));
    // Another user holds row 2.
    testdb::exec(conn, QStringLiteral("update ClientGroups set GroupName = 'Theirs' where GroupID = 2"));

    save();
    EXPECT_FALSE(prompts->lastText().isEmpty());
    conn->transaction()->rollback();
    EXPECT_EQ(groups(), (QStringList{QStringLiteral("1|Retail|40"), QStringLiteral("2|Walk-in|0"), QStringLiteral("3|Secret|50")}));

    // Released: the same edits are saved, the new row once.
    prompts->clear();
    save();
    EXPECT_TRUE(prompts->recorded().empty()) << prompts->lastText().toStdString();
    EXPECT_EQ(groups(), (QStringList{QStringLiteral("1|Retail|40"), QStringLiteral("2|Changed|0"), QStringLiteral("3|Secret|50"),
                                     QStringLiteral("8|Eight|0")}));
}

TEST_F(TfmEditTableTest, ComputedAndJoinedColumnsAreReadOnlyAndNeverWritten)
{
    testdb::exec(conn, QStringLiteral("create table Parcels (ParcelID integer not null primary key, Qty integer, "
                                      "Twice computed by (Qty * 2))"));
    conn->transaction()->commit();
    dmData->Commit();
    open(QStringLiteral("Parcels"), QStringLiteral("ParcelID"));
    ASSERT_TRUE(editor->bbSave->isVisibleTo(editor));
    appendRow({{QStringLiteral("PARCELID"), 1}, {QStringLiteral("QTY"), 21}});
    EXPECT_FALSE(editor->Datasource1->flags(cell(1, QStringLiteral("TWICE"))) & Qt::ItemIsEditable);
    save();
    EXPECT_TRUE(prompts->recorded().empty()) << prompts->lastText().toStdString();
    EXPECT_EQ(committed("select ParcelID, Qty, Twice from Parcels"), QStringList{QStringLiteral("1|21|42")});

    // Clients with their group's columns: only the client's own are written.
    addClientRow(QStringLiteral("Salem"), QStringLiteral("75"), RetailGroup);
    open(QStringLiteral("Clients"), QStringLiteral("ClientID"),
         QStringLiteral("select * from Clients inner join ClientGroups on Clients.GroupID = ClientGroups.GroupID\n"
                        "order by ClientID"));
    ASSERT_EQ(editor->Datasource1->rowCount(), 1);
    const QVariant id = editor->Datasource1->index(0, 0).data();
    EXPECT_FALSE(editor->Datasource1->flags(cell(id, QStringLiteral("GROUPNAME"))) & Qt::ItemIsEditable);
    EXPECT_FALSE(editor->Datasource1->setData(cell(id, QStringLiteral("GROUPNAME")), QStringLiteral("Hijacked")));
    ASSERT_TRUE(setCell(id, QStringLiteral("CLIENTNAME"), QStringLiteral("Salem Ali")));
    save();
    EXPECT_TRUE(prompts->recorded().empty()) << prompts->lastText().toStdString();
    EXPECT_EQ(committed("select c.ClientName, c.CardID, g.GroupName from Clients c join ClientGroups g on g.GroupID = c.GroupID"),
              QStringList{QStringLiteral("Salem Ali|75|Retail")});
}

TEST_F(TfmEditTableTest, NamesComeFromTheCatalogueQuoted)
{
    testdb::exec(conn, QStringLiteral("create table \"Mixed\" (\"Id\" integer not null primary key, \"Name\" varchar(20))"));
    conn->transaction()->commit();
    testdb::exec(conn, QStringLiteral("insert into \"Mixed\" (\"Id\", \"Name\") values (1, 'one')"));
    conn->transaction()->commit();
    dmData->Commit();
    open(QStringLiteral("Mixed"), QStringLiteral("id"));
    ASSERT_TRUE(editor->bbSave->isVisibleTo(editor));
    ASSERT_TRUE(setCell(1, QStringLiteral("Name"), QStringLiteral("uno")));
    appendRow({{QStringLiteral("Id"), 2}, {QStringLiteral("Name"), QStringLiteral("two")}});
    save();
    EXPECT_TRUE(prompts->recorded().empty()) << prompts->lastText().toStdString();
    EXPECT_EQ(committed("select \"Id\", \"Name\" from \"Mixed\" order by 1"),
              (QStringList{QStringLiteral("1|uno"), QStringLiteral("2|two")}));

    // A name the catalogue does not hold is no table; nothing of it runs.
    for (const QString& keys : {QString(), QStringLiteral("Nope"), QStringLiteral("GroupID,")}) {
        prompts->clear();
        open(keys == QStringLiteral("GroupID,") ? QStringLiteral("ClientGroups; delete from Clients") : QStringLiteral("ClientGroups"), keys);
        EXPECT_FALSE(editor->bbSave->isVisibleTo(editor)) << keys.toStdString();
        bool told = false;
        for (const auto& r : prompts->recorded())
            told = told || r.text == TfmEditTable::NoKeyText();
        EXPECT_TRUE(told) << keys.toStdString();
    }
}

TEST_F(TfmEditTableTest, SavingNeedsTheCallersRights)
{
    login(ClerkID, QStringLiteral("Clerk"));
    open(QStringLiteral("ClientGroups"), QStringLiteral("GroupID"));
    ASSERT_TRUE(setCell(1, QStringLiteral("GROUPNAME"), QStringLiteral("Mine now")));
    save();
    EXPECT_EQ(prompts->lastText(), QString::fromUtf8(NoRightText));
    editor->WriteRights.clear();
    save();
    EXPECT_EQ(prompts->lastText(), QString::fromUtf8(NoRightText));
    dmData->Commit();
    EXPECT_EQ(groups().first(), QStringLiteral("1|Retail|40"));
}

} // namespace


TEST_F(TfmEditTableTest, PlusAddsARowAtOnceAndTypedRowsOutliveOtherWindowsCommits)
{
    open(QStringLiteral("ClientGroups"), QStringLiteral("GroupID"));
    editor->SetFieldLabel(QStringLiteral("GroupID"), QStringLiteral("رقم المجموعة"));
    QToolButton* plus = editor->DBNavigator1->button(DBNavigator::nbInsert);
    ASSERT_TRUE(plus->isEnabled());
    QTest::mouseClick(plus, Qt::LeftButton);
    ASSERT_EQ(editor->Datasource1->rowCount(), 4);
    EXPECT_EQ(editor->laPos->text(), QStringLiteral("4 من 4"));
    DataSetModel* model = editor->Datasource1;
    ASSERT_TRUE(model->setData(model->index(3, model->columnOf(QStringLiteral("GROUPNAME"))), QStringLiteral("Typed")));

    // Other windows commit and roll back the shared transaction meanwhile.
    dmData->Commit();
    dmData->SQLTransaction1->start();
    dmData->SQLTransaction1->rollback();
    QCoreApplication::processEvents();
    ASSERT_EQ(model->rowCount(), 4);
    EXPECT_EQ(model->index(3, model->columnOf(QStringLiteral("GROUPNAME"))).data().toString(), QStringLiteral("Typed"));

    // A new group needs its number, asked for before anything is written.
    save();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("لابد من كتابة رقم المجموعة (السجل رقم 4)"));
    EXPECT_EQ(groups().size(), 3);
    EXPECT_EQ(model->rowCount(), 4);
    ASSERT_TRUE(model->setData(model->index(3, 0), 9));
    prompts->clear();
    save();
    EXPECT_TRUE(prompts->recorded().empty()) << prompts->lastText().toStdString();
    EXPECT_EQ(groups().last(), QStringLiteral("9|Typed|0"));
    // After a save the button adds at once too.
    ASSERT_TRUE(plus->isEnabled());
    QTest::mouseClick(plus, Qt::LeftButton);
    EXPECT_EQ(model->rowCount(), 5);
    editor->sqEditTable->cancel();

    // With nothing pending, another window's commit reads the rows afresh.
    testdb::exec(conn, QStringLiteral("insert into ClientGroups (GroupID, GroupName) values (12, 'Other user')"));
    conn->transaction()->commit();
    dmData->Commit();
    QCoreApplication::processEvents();
    ASSERT_TRUE(editor->sqEditTable->isOpen());
    EXPECT_EQ(model->rowCount(), 5);
}

// Down past the last row, Tab past the last cell and Insert start rows that
// are typed cell after cell; Ctrl+Tab and Enter save them.
TEST_F(TfmEditTableTest, RowsAreAddedTypedAndSavedWithTheKeyboardAlone)
{
    // In a window with a control of its own before it.
    QWidget window;
    auto* other = new QPushButton(QStringLiteral("other"), &window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(other);
    open(QStringLiteral("ClientGroups"), QStringLiteral("GroupID"), QString(), &window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    DataSetModel* model = editor->Datasource1;
    ASSERT_EQ(model->rowCount(), 3);
    const int name = model->columnOf(QStringLiteral("GROUPNAME"));
    const int branch = model->columnOf(QStringLiteral("BRANCHACCOUNTID"));
    ASSERT_EQ(branch, model->columnCount() - 1);

    // Tab past a row's last cell: the next row's first cell; past the last
    // row's, a new row's.
    clickCell(1, branch);
    typeAhead(QStringLiteral("\t"));
    EXPECT_EQ(at(), QStringLiteral("2,0"));
    clickCell(2, branch);
    typeAhead(QStringLiteral("\t"));
    ASSERT_EQ(model->rowCount(), 4);
    EXPECT_EQ(at(), QStringLiteral("3,0"));
    typeAhead(QStringLiteral("8\tEight"));
    // Down from the typed cell: a new row, in the same column.
    typeAhead(QStringLiteral("\u2193"));
    ASSERT_EQ(model->rowCount(), 5);
    EXPECT_EQ(at(), QStringLiteral("4,%1").arg(name));
    typeAhead(QStringLiteral("Nine\u21e49"));
    // Insert, from the cell being typed: a new row at the end, as the
    // navigator's insert makes it.
    typeAhead(QStringLiteral("\u2380"));
    ASSERT_EQ(model->rowCount(), 6);
    EXPECT_EQ(at(), QStringLiteral("5,0"));
    EXPECT_EQ(editor->laPos->text(), QStringLiteral("6 من 6"));
    typeAhead(QStringLiteral("10\tTen"));

    // Ctrl+Tab from the cell being typed goes to the save button, with what
    // was typed; Enter presses it.
    typeAhead(QStringLiteral("\u2303\t"));
    EXPECT_EQ(QApplication::focusWidget(), editor->bbSave);
    typeAhead(QStringLiteral("\n"));
    EXPECT_TRUE(prompts->recorded().empty()) << prompts->lastText().toStdString();
    EXPECT_EQ(groups(), (QStringList{QStringLiteral("1|Retail|40"), QStringLiteral("2|Walk-in|0"),
                                     QStringLiteral("3|Secret|50"), QStringLiteral("8|Eight|0"),
                                     QStringLiteral("9|Nine|0"), QStringLiteral("10|Ten|0")}));

    // Back into the grid, and out of it the other way, to the control before
    // the editor.
    typeAhead(QStringLiteral("\u21e4"));
    ASSERT_EQ(QApplication::focusWidget(), editor->DBGrid1);
    typeAhead(QStringLiteral("\u2303\u21e4"));
    EXPECT_EQ(QApplication::focusWidget(), other);
}

// A new row with nothing typed into it is not followed by another, goes when
// the user leaves it or presses Escape, and is never stored; Escape in a
// cell undoes that cell only, and Escape on the new row then drops it with
// what it holds.
TEST_F(TfmEditTableTest, ANewRowLeftEmptyIsNotRepeatedGoesWhenLeftAndIsNeverStored)
{
    // A table that fills its key itself: an empty row would be stored.
    testdb::exec(conn, QStringLiteral("create table Memos (MemoID integer not null primary key, Body varchar(40))"));
    testdb::exec(conn, QStringLiteral("create generator MemoGen"));
    conn->transaction()->commit();
    testdb::exec(conn, QStringLiteral("create trigger MemoKey for Memos before insert as begin "
                                      "if (new.MemoID is null) then new.MemoID = gen_id(MemoGen, 1); end"));
    conn->transaction()->commit();
    testdb::exec(conn, QStringLiteral("insert into Memos (MemoID, Body) values (100, 'first')"));
    conn->transaction()->commit();
    dmData->Commit();
    open(QStringLiteral("Memos"), QStringLiteral("MemoID"));
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
    DataSetModel* model = editor->Datasource1;
    const auto memos = [this] { return committed("select coalesce(Body, '<empty>') from Memos order by Body nulls first"); };
    clickCell(0, 1);

    const struct
    {
        const char* keys;
        int rows;
        const char* at;
    } steps[] = {
        {"\u2193", 2, "1,1"},                  // Down: a new row
        {"\u2193", 2, "1,1"},                  // not followed by another while empty
        {"\t", 2, "1,0"},                      // Tab past its last cell: its first
        {"\u2191", 1, "0,0"},                  // left with Up: gone
        {"\u2380\u2380", 2, "1,0"},            // Insert, once only
        {"\u238b", 1, "0,0"},                  // Escape: gone
        {"\t\u2193abc\u238b", 1, "0,1"},       // its only cell typed, then undone: gone
        {"\u2193abc\u21e45\u238b", 2, "1,0"},  // one cell of two undone: the row stays
        {"\u238b", 1, "0,0"},                  // Escape again: it goes, "abc" with it
        {"\t\u2193abc\u21e4", 2, "1,0"},       // typed again and kept
        {"\u2193\u21e4", 2, "1,1"},            // an empty row left with Shift+Tab: gone
    };
    for (const auto& step : steps) {
        typeAhead(QString::fromUtf8(step.keys));
        EXPECT_EQ(model->rowCount(), step.rows) << step.keys;
        EXPECT_EQ(at(), QString::fromLatin1(step.at)) << step.keys;
    }
    EXPECT_EQ(model->index(1, 1).data().toString(), QStringLiteral("abc"));
    EXPECT_TRUE(model->index(1, 0).data().isNull());

    // Saved with an empty row started by Down, and another by "+": only
    // what was typed is stored.
    typeAhead(QStringLiteral("\u2193"));
    ASSERT_EQ(model->rowCount(), 3);
    save();
    EXPECT_TRUE(prompts->recorded().empty()) << prompts->lastText().toStdString();
    EXPECT_EQ(memos(), (QStringList{QStringLiteral("abc"), QStringLiteral("first")}));
    QToolButton* plus = editor->DBNavigator1->button(DBNavigator::nbInsert);
    QTest::mouseClick(plus, Qt::LeftButton);
    ASSERT_EQ(model->rowCount(), 3);
    QTest::mouseClick(plus, Qt::LeftButton);
    save();
    EXPECT_TRUE(prompts->recorded().empty()) << prompts->lastText().toStdString();
    EXPECT_EQ(memos(), (QStringList{QStringLiteral("abc"), QStringLiteral("first")}));
    EXPECT_EQ(model->rowCount(), 2);
}
