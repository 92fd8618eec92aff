// The procedure windows driven offscreen on a real database: the definition
// form, the execution window with its formulas, client search and receipt,
// and the procedures window with its buttons, history search, approval and
// deletion; every writing handler refuses a user without the right.

#include "ProcFixture.h"

#include "ApplicationTitle.h"
#include "ReportPreview.h"
#include "RightCheck.h"
#include "TClient.h"
#include "TProcedure.h"
#include "TfmAccountsTree.h"
#include "TfmApproveProc.h"
#include "TfmEditTable.h"
#include "TfmNewClient.h"
#include "DBNavigator.h"
#include "DataSetModel.h"
#include "Formatting.h"
#include "LeftToRightColumn.h"
#include "Startup.h"
#include "TfmNewProc.h"
#include "TfmProcEntry.h"
#include "TfmProcMod.h"
#include "TfmSelectClient.h"
#include "UserInput.h"

#include <QApplication>
#include <algorithm>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

namespace {

// Each test builds its data through store or through SQL, opens the real windows, presses their
// buttons and keys, and then compares three things: what the grids and fields show, what the
// message boxes or fmErrorDlg said, and which rows committed() reads back. openModule() makes a
// fresh procedures window for whoever is logged in, and run() goes on from there to an execution
// window through its button. A receipt or report does not reach a printer or a preview: a hook
// puts it in printed, where the tests read its texts. Rows written over conn have to be committed
// before the windows can see them, and a window meant for another user is opened again after
// login(). Modal dialogs are answered by a zero timer set before the click that opens them,
// because that click does not return until the dialog closes.
const QString NoRight = QString::fromUtf8(NoRightText);

// Shares one store, one procedures window and one list of printed documents between the helpers
// and a test. The store writes directly as the logged-in user, so a test can prepare procedures
// and executions without going through a window.
class ProcWindowsTest : public ProcFixture
{
protected:
    void SetUp() override
    {
        // The base fixture comes first: store is built on the connection and transaction of
        // dmData, which have to exist by then.
        ProcFixture::SetUp();
        fmAccountsTree = new TfmAccountsTree();
        store = std::make_unique<TProcedure>(dmData->IBConnection1, dmData->SQLTransaction1);
        // The hook captures this, so TearDown has to take it away before the fixture is destroyed.
        ReportPreview::SetHookForTest(
            [this](std::shared_ptr<const rpt::LaidOutDocument> d, bool) { printed.push_back(d); });
    }

    // Undoes SetUp from the outside in: hook, windows, store, accounts tree, and the base fixture
    // last, since the windows and the store work on its database.
    void TearDown() override
    {
        ReportPreview::SetHookForTest({});
        // Deleting one window may take another with it. A QPointer then turns null and its delete
        // does nothing, where a plain pointer would be deleted twice.
        QList<QPointer<QWidget>> windows;
        // The windows are collected before the first one is deleted, so the casts run on widgets
        // that are still alive.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TfmProcEntry*>(w) || qobject_cast<TfmNewProc*>(w))
                windows << w;
        for (const QPointer<QWidget>& w : windows)
            delete w.data();
        // Null when the test opened no procedures window, which delete accepts.
        delete module;
        // Released here and not left to the fixture's destructor, which runs after the base
        // TearDown.
        store.reset();
        delete fmAccountsTree;
        // A global, cleared so that nothing running later finds a pointer to the deleted tree.
        fmAccountsTree = nullptr;
        ProcFixture::TearDown();
    }

    // A procedure as the definition form stores it.
    int define(const QString& title, const QString& type, const TProcItems& items, bool client = false,
               bool approve = false)
    {
        TProcInfo p;
        p.ProcTitle = title;
        p.ProcGroupID = ProcGroupID;
        p.EntryType = type;
        p.IncludeClient = client;
        p.NeedApprove = approve;
        // InsertProc answers a positive number on success. A failure is recorded with the store's
        // error, but the test runs on and the caller receives the bad number.
        const int id = store->InsertProc(p, items);
        EXPECT_GT(id, 0) << store->LastError.toStdString();
        return id;
    }

    // One line of a procedure. What value means depends on the procedure's type: an amount for a
    // fixed one, a percentage for a percent one, where 60 and 40 turn a typed 250 into 150 and
    // 100. An item with calculated false stays out of the total.
    static TProcItem item(const QString& name, int debit, int credit, double value, const QString& formula = {},
                          bool calculated = true)
    {
        TProcItem i;
        i.ItemName = name;
        i.DebitAccID = debit;
        i.CreditAccID = credit;
        i.ItemValue = value;
        i.Formula = formula;
        i.IsCalculated = calculated;
        return i;
    }

    // Replaces the window of an earlier call, so pointers to its grid, buttons or editors must not
    // be used afterwards. Tests call it again after login() because the buttons and the history
    // depend on the user.
    TfmProcMod* openModule()
    {
        delete module;
        module = new TfmProcMod();
        module->resize(1100, 700);
        module->show();
        module->Init();
        return module;
    }

    // The execution window of the procedure, through its button.
    TfmProcEntry* run(int procID)
    {
        // Opens a new procedures window each time, which also makes a button for a procedure
        // defined a moment ago.
        openModule();
        for (QToolButton* b : module->ProcButtons)
            if (b->property("ProcID").toInt() == procID)
                QTest::mouseClick(b, Qt::LeftButton);
        // Null when no button carries the number or the press opened no window, so callers check
        // the result before using it.
        return TfmProcMod::FindProcEntry(procID);
    }

    // Sets the text on the cell's item without opening an editor. The change alone makes the
    // window compute the other rows and the total, which the tests read straight afterwards.
    static void typeValue(TfmProcEntry* w, int row, const QString& text)
    {
        w->StringGrid1->item(row, TfmProcEntry::ColValue)->setText(text);
    }

    // Row of the history grid showing ProcHID; -1 when none.
    int historyRow(int procHID) const
    {
        // Searched by number each time a row is selected, since a refilled grid may hold the
        // execution at another place.
        for (int r = 0; r < module->DBGrid1->rowCount(); ++r)
            if (module->DBGrid1->item(r, TfmProcMod::ColProcHID)->text() == QString::number(procHID))
                return r;
        return -1;
    }

    // Keeps the order of the grid, so comparing it with a list checks the sorting as well as the
    // content.
    QStringList historyIDs() const
    {
        QStringList ids;
        for (int r = 0; r < module->DBGrid1->rowCount(); ++r)
            ids << module->DBGrid1->item(r, TfmProcMod::ColProcHID)->text();
        return ids;
    }

    std::unique_ptr<TProcedure> store;
    // Turns null when the window is destroyed, which keeps the delete in openModule() and TearDown
    // harmless on the first call or after the window has gone.
    QPointer<TfmProcMod> module;
    // Grows with each document handed to the hook. A test that expects one document checks for a
    // size of 1, and clears the list before it looks for the next one.
    std::vector<std::shared_ptr<const rpt::LaidOutDocument>> printed;
};

// ---- The definition form ---------------------------------------------------

class NewProcForm
{
public:
    // With addMode false the form is set up for an edit but holds no procedure yet; the test then
    // calls LoadProc with a number.
    explicit NewProcForm(bool addMode)
    {
        form.SetupProcForm(nullptr, addMode);
        form.show();
    }
    // Takes the first group of the list. The type is given as the combo's index, which follows the
    // et... constants, so etFixed selects the fixed type.
    void fill(const QString& name, int type)
    {
        typeText(form.edProcName, name);
        form.cbGroup->setCurrentIndex(0);
        form.cbEntryType->setCurrentIndex(type);
    }
    // Writes the cells from grid column 1 on, in the order name, value, debit, credit, formula. A
    // shorter list leaves the remaining columns alone.
    void row(int r, const QStringList& cells)
    {
        // Rows are added with the form's own button, and only as many as are lacking: row(1, ...)
        // on a grid of one row presses it once.
        while (form.StringGrid1->rowCount() <= r)
            form.sbAdd->click();
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = form.StringGrid1->item(r, c + 1);
            // A cell that was never filled has no item, so one is made and handed to the grid,
            // which owns it from then on.
            if (!item)
                form.StringGrid1->setItem(r, c + 1, item = new QTableWidgetItem);
            item->setText(cells[c]);
        }
    }
    // A member, so the form is gone when the test's scope ends, before TearDown deletes the
    // TfmNewProc windows it still finds.
    TfmNewProc form;
};

// Fills a new form for each case and presses Save. A refused form stays open with its message, an
// accepted one closes without a word, and at the end the tables hold the accepted cases alone.
TEST_F(ProcWindowsTest, DefinitionFormChecksItsRowsAndSavesTheProcedure)
{
    struct Case
    {
        const char* name;
        int type;
        QList<QStringList> rows;   // name, value, debit, credit, formula
        QString message;           // empty: saved
    };
    const QString sumError = QStringLiteral("مجموع النسب المئوية غير مساوي للمائة");
    const QString fillError = QStringLiteral("يجب مليء كل خانات اﻹجراءات الحسابية");
    // The percentages must reach 100: 50 and 49.99 give 99.99 and are refused, 60 and 40 pass. A
    // fixed item needs a value while a variable one may go without. Formula errors name the item
    // counting from 1, so the second row is item 2. The reference -2147483648 is the lowest 32-bit
    // number and its positive counterpart does not fit in 32 bits, yet the message has to show
    // 2147483648.
    const Case cases[] = {
        {"percent not 100", etPercent, {{"a", "50", "[11] Cash", "[31] Fees"}, {"b", "49.99", "[11] Cash", "[31] Fees"}},
         sumError},
        {"fixed without value", etFixed, {{"a", "", "[11] Cash", "[31] Fees"}}, fillError},
        {"bad account", etFixed, {{"a", "5", "[99] Nothing", "[31] Fees"}},
         QStringLiteral("الحساب :[99] Nothing غير صحيح")},
        {"hidden account", etFixed, {{"a", "5", "[41] Hidden", "[31] Fees"}},
         QStringLiteral("الحساب :[41] Hidden غير صحيح")},
        {"variable without value", etVariable, {{"v", "", " #CA ", "[3] Revenue"}}, {}},
        {"percent 60 40", etPercent, {{"p", "60", "#ca", "[31] Fees"}, {"q", "40", "#ca", "[32] Stamps"}}, {}},
        {"formula beyond the items", etFormula,
         {{"f", "0", "#ca", "[31] Fees", "#"}, {"g", "0", "#ca", "[31] Fees", "sum(-2147483648)"}},
         QStringLiteral("صيغة اﻹجراء رقم 2 غير صحيحة: لا يوجد إجراء رقم 2147483648")},
        {"formula of no kind", etFormula, {{"f", "0", "#ca", "[31] Fees", "1+2"}},
         QStringLiteral("صيغة اﻹجراء رقم 1 غير صحيحة: الصيغة لابد أن تكون # أو sum(...) أو نسبة مثل 10%(...)")},
    };
    for (const Case& c : cases) {
        // A new form for each case, so that rows of a refused one do not reach the next.
        NewProcForm f(true);
        f.fill(QString::fromUtf8(c.name), c.type);
        for (int r = 0; r < c.rows.size(); ++r)
            f.row(r, c.rows[r]);
        // Without this an accepted case would still show the message of the case before it.
        prompts->clear();
        f.form.bbAdd->click();
        if (c.message.isEmpty()) {
            EXPECT_TRUE(prompts->recorded().empty()) << c.name << ": " << prompts->lastText().toStdString();
            EXPECT_FALSE(f.form.isVisible()) << c.name;
        } else {
            EXPECT_EQ(prompts->lastText(), c.message) << c.name;
            EXPECT_EQ(prompts->recorded().back().caption, ApplicationTitle::get()) << c.name;
            EXPECT_TRUE(f.form.isVisible()) << c.name;
        }
    }
    EXPECT_EQ(committed("select ProcTitle, EntryType from Procedures order by ProcID"),
              (QStringList{"variable without value|Va", "percent 60 40|Pc"}));
    // The client's account, typed as " #CA ", is stored trimmed and in lower case as a code, with
    // no account number beside it. "[3] Revenue" is stored as 30, the account's number and not its
    // code, and the variable item's empty value becomes 0.
    EXPECT_EQ(committed("select ItemName, DebitAccID, DebitAccCode, CreditAccID, ItemValue from ProcItems "
                        "order by ProcItemID"),
              (QStringList{"v|NULL|#ca|30|0", "p|NULL|#ca|31|60", "q|NULL|#ca|32|40"}));
}

// Typed as a user types, each key pressed before Enter is up: a code and
// Enter resolve the cell at the first press, the debit cell moving on to the
// credit cell, whatever the cell before did; a code that names nothing stays
// as typed.
TEST_F(ProcWindowsTest, DefinitionGridResolvesATypedCodeAtTheFirstEnterInEveryCell)
{
    NewProcForm f(true);
    f.fill(QStringLiteral("Fee"), etFixed);
    // One row more than the form starts with, so that rows 0 and 1 can both be typed into.
    f.form.sbAdd->click();
    QTableWidget* grid = f.form.StringGrid1;
    // Typed keys go to the widget that has the focus, which needs an active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.form));
    // A cell without an item reads as empty, so a missing item fails a comparison and does not
    // crash the test.
    const auto text = [grid](int row, int column) {
        const QTableWidgetItem* item = grid->item(row, column);
        return item ? item->text() : QString();
    };
    // visualRect is in the coordinates of the viewport, and the viewport is also the widget that
    // receives clicks on cells.
    const auto clickCell = [grid](int row, int column) {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row, column)).center());
    };
    const auto at = [grid] { return QStringLiteral("%1,%2").arg(grid->currentRow()).arg(grid->currentColumn()); };
    // The text of the editor open on a cell of the grid, with its cell.
    const auto openEditor = [grid] {
        // A closed editor is hidden at once but may be destroyed later, so finding one is not
        // enough; it has to be visible to count as open.
        for (QLineEdit* e : grid->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible())
                return QStringLiteral("editor \"%1\" at %2,%3").arg(e->text()).arg(grid->currentRow()).arg(grid->currentColumn());
        return QString();
    };
    const int debit = TfmNewProc::ColDebit;
    const int credit = TfmNewProc::ColCredit;

    // A pause after each Enter, then the same typed fast.
    clickCell(0, debit);
    // The first Enter turns 11 into the caption and moves to the credit cell, so 31 is typed there
    // with no click in between. The second Enter resolves it and stays in that cell.
    typeAhead(QStringLiteral("11\n"));
    typeAhead(QStringLiteral("31\n"));
    EXPECT_EQ(text(0, debit), QStringLiteral("[11] Cash"));
    EXPECT_EQ(text(0, credit), QStringLiteral("[31] Fees"));
    EXPECT_EQ(at(), QStringLiteral("0,%1").arg(credit));
    EXPECT_EQ(openEditor(), QString()) << "no editor left open";
    clickCell(1, debit);
    // Both codes in one string: if the first Enter merely closed the editor, 32 would end up in
    // the debit cell and the credit cell would stay empty.
    typeAhead(QStringLiteral("12\n32\n"));
    EXPECT_EQ(text(1, debit), QStringLiteral("[12] Client A"));
    EXPECT_EQ(text(1, credit), QStringLiteral("[32] Stamps"));
    EXPECT_EQ(at(), QStringLiteral("1,%1").arg(credit));
    EXPECT_EQ(openEditor(), QString()) << "no editor left open";

    // Straight into the credit cell of the next row, then its debit cell;
    // a name's start resolves too, a code of nothing stays.
    f.form.sbAdd->click();
    clickCell(2, credit);
    typeAhead(QStringLiteral("31\n"));
    EXPECT_EQ(text(2, credit), QStringLiteral("[31] Fees"));
    clickCell(2, debit);
    // "Clie" is the start of a name and resolves to account 12. The credit cell already holds
    // "[31] Fees" from the step before; 99 names no account, replaces that caption and stays as
    // plain text.
    typeAhead(QStringLiteral("Clie\n99\n"));
    EXPECT_EQ(text(2, debit), QStringLiteral("[12] Client A"));
    EXPECT_EQ(text(2, credit), QStringLiteral("99"));
    EXPECT_EQ(openEditor(), QString()) << "no editor left open";
}

// Covers Enter on a cell that is selected but not being edited, then saves the procedure and loads
// it into a second form to see which rows an edit touches.
TEST_F(ProcWindowsTest, DefinitionFormResolvesTypedCodesAndEditsKeepUnchangedItems)
{
    NewProcForm f(true);
    f.fill(QStringLiteral("Fee"), etFixed);
    // row() sets the texts directly, so both codes are still unresolved when Enter is pressed on
    // them.
    f.row(0, {"fee", "10", "31", "3"});
    // A postable account's code becomes its caption and moves to the credit
    // cell; a branch's code stays as typed.
    f.form.StringGrid1->setCurrentCell(0, TfmNewProc::ColDebit);
    QTest::keyClick(f.form.StringGrid1, Qt::Key_Return);
    EXPECT_EQ(f.form.StringGrid1->item(0, TfmNewProc::ColDebit)->text(), QStringLiteral("[31] Fees"));
    EXPECT_EQ(f.form.StringGrid1->currentColumn(), TfmNewProc::ColCredit);
    QTest::keyClick(f.form.StringGrid1, Qt::Key_Return);
    EXPECT_EQ(f.form.StringGrid1->item(0, TfmNewProc::ColCredit)->text(), QStringLiteral("3"));
    // Both cells get full captions, because the bare "3" left in the credit cell is the code of a
    // branch.
    f.row(0, {"fee", "10", "[31] Fees", "[12] Client A"});
    f.form.bbAdd->click();
    ASSERT_FALSE(f.form.isVisible()) << prompts->lastText().toStdString();
    const int procID = committed("select ProcID from Procedures").value(0).toInt();
    // Noted before the edit: if saving deleted the items and inserted them again, they would come
    // back with other numbers.
    const QStringList ids = committed("select ProcItemID from ProcItems");

    // The edit form loads the row; saving it unchanged keeps the items.
    NewProcForm edit(false);
    edit.form.LoadProc(procID);
    EXPECT_EQ(edit.form.edProcName->text(), QStringLiteral("Fee"));
    EXPECT_EQ(edit.form.cbEntryType->currentIndex(), int(etFixed));
    EXPECT_EQ(edit.form.StringGrid1->item(0, TfmNewProc::ColCredit)->text(), QStringLiteral("[12] Client A"));
    // The one change made in the edit. Finding it in the table shows that the second save did
    // write, so the equal item numbers are not those of a save that did nothing.
    typeText(edit.form.meNotes, QStringLiteral("monthly"));
    edit.form.bbAdd->click();
    EXPECT_EQ(committed("select ProcItemID from ProcItems"), ids);
    EXPECT_EQ(committed("select Notes from Procedures"), QStringList{"monthly"});
}

// A procedure on an account of a branch private to group 70, run for a
// client on that account by a member of the group: the clerk outside it
// finds neither the procedure, its execution nor the client, and is refused
// naming the account wherever he asks for one of them by its number.
TEST_F(ProcWindowsTest, AUserOutsideAPrivateBranchSeesNoneOfItsAccounts)
{
    // Client 9 sits on account 41, the hidden one, and user 603 belongs to group 70. These rows
    // are written by SQL, past the checks that this test is about.
    execAll({"insert into Clients (ClientID, ClientName, GroupID, AccountID) values (9, 'Private', 1, 41)",
             "insert into Users (UserID, Login, FullName, Role) values (603, 'Member', 'Of group 70', 'clerks')",
             "insert into UserGroups (UserID, GroupID) values (603, 10)",
             "insert into UserGroups (UserID, GroupID) values (603, 70)"});
    // The windows and the store work in a transaction of their own, which sees these rows once
    // they are committed.
    conn->transaction()->commit();
    // A member of the branch's group defines it.
    login(603, QStringLiteral("Member"));
    const int procID = define(QStringLiteral("Secret fee"), QStringLiteral("Fx"), {item("fee", HiddenID, FeesID, 3)});
    login(ClerkID, QStringLiteral("Clerk"));
    // The clerk may not post on the hidden account: refused, naming it.
    EXPECT_EQ(store->Execute(procID, 9, TProcedure::StateApproved, QStringLiteral("Old"), QString(), GroupID,
                             {{QStringLiteral("fee"), HiddenID, FeesID, 70, true, true}}),
              -1);
    EXPECT_TRUE(store->LastError.contains(QStringLiteral("حساب خاص لا يحق لك الاطلاع عليه")))
        << store->LastError.toStdString();
    EXPECT_TRUE(committed("select EntryID from Trans").isEmpty());
    // A member of its group executes it.
    login(603, QStringLiteral("Member"));
    ASSERT_GT(store->Execute(procID, 9, TProcedure::StateApproved, QStringLiteral("Old"), QString(), GroupID,
                             {{QStringLiteral("fee"), HiddenID, FeesID, 70, true, true}}),
              0);
    // Built by the same functions that the program uses, so the test follows a change of wording.
    // A hidden procedure and a hidden client have texts of their own.
    const QString refusal = TProcedure::HiddenProcText(QStringLiteral("[41] Hidden"));
    const QString clientRefusal = TClient::HiddenClientText(QStringLiteral("[41] Hidden"));
    // Whether the procedures' editor lists the definition.
    const auto editorListsIt = [&] {
        // Goes the user's way, by the settings page and its button. A missing editor is recorded
        // as a failure as well as answered with false, so it cannot pass for a list without the
        // procedure.
        module->sbSettings->click();
        TfmEditTable* editor = module->sbProceduresClick();
        EXPECT_NE(editor, nullptr);
        if (!editor)
            return false;
        DataSetModel* rows = editor->Datasource1;
        const int column = rows->columnOf(QStringLiteral("ProcID"));
        for (int r = 0; r < rows->rowCount(); ++r)
            if (rows->data(rows->index(r, column)).toInt() == procID)
                return true;
        return false;
    };
    // The member finds the procedure, its execution and its client.
    openModule();
    EXPECT_TRUE(std::any_of(module->ProcButtons.begin(), module->ProcButtons.end(),
                            [&](QToolButton* b) { return b->property("ProcID").toInt() == procID; }));
    module->bbSearch->click();
    EXPECT_EQ(module->DBGrid1->rowCount(), 1);
    module->rbSearchCLient->setChecked(true);
    typeText(module->edSearch, QStringLiteral("Priv"));
    module->bbSearch->click();
    module->bbClientReport->click();
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_TRUE(printed[0]->TextsOnPage(0).contains(QStringLiteral("Private")));
    // Emptied so that the check further down speaks of the clerk's reports alone.
    printed.clear();
    EXPECT_TRUE(editorListsIt());

    // The clerk, outside the branch's group, finds none of them: no button,
    // no execution, no client by name or number, no report; the definition
    // is not opened, and a read or a delete is refused naming the account.
    login(ClerkID, QStringLiteral("Clerk"));
    // A new window, since the buttons of the old one were made for the member.
    openModule();
    EXPECT_TRUE(std::none_of(module->ProcButtons.begin(), module->ProcButtons.end(),
                             [&](QToolButton* b) { return b->property("ProcID").toInt() == procID; }));
    module->bbSearch->click();
    EXPECT_EQ(module->DBGrid1->rowCount(), 0);
    module->rbSearchCLient->setChecked(true);
    // By name the clerk simply finds nobody. By number, a few lines below, the search is refused
    // with a message that names the account.
    typeText(module->edSearch, QStringLiteral("Priv"));
    module->bbSearch->click();
    EXPECT_EQ(module->DBGrid1->rowCount(), 0);
    module->bbClientReport->click();
    typeText(module->edSearch, QStringLiteral("9"));
    module->bbSearch->click();
    EXPECT_EQ(prompts->lastText(), clientRefusal);
    EXPECT_EQ(module->DBGrid1->rowCount(), 0);
    // The report was asked for after both searches, and neither time was a document laid out.
    module->bbClientReport->click();
    EXPECT_TRUE(printed.empty());
    EXPECT_FALSE(editorListsIt());
    TProcInfo info;
    // The store is asked directly, so the refusal does not depend on a window having hidden the
    // row first.
    EXPECT_FALSE(store->GetProc(procID, info));
    EXPECT_EQ(store->LastError, refusal);
    const int procHID = committed("select ProcHID from ProcHistory").value(0).toInt();
    TProcHistoryInfo history;
    EXPECT_FALSE(store->GetHistory(procHID, history));
    EXPECT_EQ(store->LastError, refusal);
    EXPECT_FALSE(store->DeleteProcHistory(procHID));
    EXPECT_EQ(store->LastError, refusal);

    NewProcForm edit(false);
    // Closed beforehand, so a visible error window after LoadProc can only come from that call.
    fmErrorDlg->close();
    edit.form.LoadProc(procID);
    EXPECT_TRUE(fmErrorDlg->isVisible());
    EXPECT_EQ(fmErrorDlg->meDetail->toPlainText(), refusal);
    fmErrorDlg->close();
    // The refused form takes over neither the number nor the name of the procedure.
    EXPECT_NE(edit.form.ProcID, procID);
    EXPECT_TRUE(edit.form.edProcName->text().isEmpty());
    // Read past the program's checks: the definition and its execution are still there after the
    // refused delete.
    EXPECT_EQ(committed("select DebitAccID from ProcItems"), QStringList{"41"});
    EXPECT_EQ(committed("select count(*) from ProcHistory"), QStringList{"1"});
}

// ---- Execution ---------------------------------------------------------------

TEST_F(ProcWindowsTest, FormulaProcedureForAClientPostsExactValuesAndPrintsItsReceipt)
{
    // Follows one execution from its formulas to its receipt. "#" is the typed amount, "33.33 %
    // (1)" a percentage of item 1, and "sum(1,-2)" item 1 less item 2; items count from 1 and a
    // minus sign subtracts. The third item is not calculated, so it is shown in the grid but is
    // not part of the total, the entry or the receipt.
    const int procID = define(QStringLiteral("Visit"), QStringLiteral("Fo"),
                              {item("Service", ClientAccountMarker, FeesID, 0, "#"),
                               item("Tax", ClientAccountMarker, StampsID, 0, "33.33 % (1)"),
                               item("Hidden sum", CashID, FeesID, 0, "sum(1,-2)", false)},
                              true);
    TfmProcEntry* w = run(procID);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Visit"));
    EXPECT_EQ(w->edTitle->text(), QStringLiteral("Visit"));
    EXPECT_TRUE(w->gbClient->isVisibleTo(w));

    // A second press brings the same window forward.
    for (QToolButton* b : module->ProcButtons)
        QTest::mouseClick(b, Qt::LeftButton);
    int windows = 0;
    // Closed windows may still be in the list for a while, so only visible ones are counted.
    for (QWidget* top : QApplication::topLevelWidgets())
        windows += qobject_cast<TfmProcEntry*>(top) && top->isVisible() ? 1 : 0;
    EXPECT_EQ(windows, 1);

    // Only "#" rows take typing; the others are computed.
    typeValue(w, 0, QStringLiteral("300"));
    EXPECT_EQ(w->StringGrid1->item(1, TfmProcEntry::ColValue)->text(), QStringLiteral("99.99"));
    EXPECT_EQ(w->StringGrid1->item(2, TfmProcEntry::ColValue)->text(), QStringLiteral("200.01"));
    EXPECT_EQ(w->laTotal->text(), QStringLiteral("399.99"));

    // Without a client it does not run.
    prompts->clear();
    // The client is checked before the question is asked; no answer has been prepared here.
    w->bbApply->click();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("لابد من إختيار عميل"));
    // The search is literal: "%" finds nobody.
    typeText(w->edSearchClient, QStringLiteral("%"));
    QTest::keyClick(w->edSearchClient, Qt::Key_Return);
    EXPECT_EQ(w->ClientID, -1);
    typeText(w->edSearchClient, QStringLiteral("Client A"));
    QTest::keyClick(w->edSearchClient, Qt::Key_Return);
    EXPECT_EQ(w->laClient->text(), QStringLiteral("(7) Client A"));

    // The answer to the question that comes before the execution. allAnswersUsed() below shows
    // that the question was really asked.
    prompts->answerQuestion(true);
    w->bbApply->click();
    EXPECT_TRUE(prompts->allAnswersUsed());
    // A successful execution closes its window, so w must not be used from here on.
    ASSERT_TRUE(TfmProcMod::FindProcEntry(procID) == nullptr) << prompts->lastText().toStdString();

    const QStringList row = committed("select ProcHID, StateID, ClientID, EntryID from ProcHistory");
    ASSERT_EQ(row.size(), 1);
    const QStringList parts = row[0].split('|');
    EXPECT_EQ(parts[1], "1");
    EXPECT_EQ(parts[2], "7");
    // Each line reads account, debit, credit and text. The client's marker has become account 2,
    // the account of client 7, and each of the two calculated items gives a debit and a credit of
    // the same amount.
    EXPECT_EQ(lines(parts[3].toInt()),
              (QStringList{"2|300|0|Service", "31|0|300|Service", "2|99.99|0|Tax", "32|0|99.99|Tax"}));

    // The receipt: the calculated lines and their total; the window's close
    // refreshed the history.
    ASSERT_EQ(printed.size(), 1u);
    // The receipt leaves out the item that is not calculated, although the grid of the window
    // showed it.
    const QStringList texts = printed[0]->TextsOnPage(0);
    EXPECT_TRUE(texts.contains(QStringLiteral("معتمدة")));
    EXPECT_TRUE(texts.contains(QStringLiteral("(7) Client A")));
    EXPECT_TRUE(texts.contains(QStringLiteral("99.99")));
    EXPECT_TRUE(texts.contains(QStringLiteral("399.99 JD")));
    EXPECT_FALSE(texts.contains(QStringLiteral("Hidden sum")));
    EXPECT_EQ(historyIDs(), QStringList{parts[0]});
}

TEST_F(ProcWindowsTest, AFormulaWithoutAnAmountForAResultIsOneMessageAndNoValue)
{
    // With 7 typed, "(1,1,1)" adds item 1 three times and gives 21. Multiplied by 1e308 this is
    // beyond what a double can hold, and even a hundredth of it is no amount of money.
    const int huge = define(QStringLiteral("Huge"), QStringLiteral("Fo"),
                            {item("Typed", CashID, FeesID, 0, "#"), item("Share", CashID, FeesID, 0, "1e308%(1,1,1)")});
    // A reference beyond every item, stored as an older version could.
    const int old = define(QStringLiteral("Old"), QStringLiteral("Fo"),
                           {item("Typed", CashID, FeesID, 0, "#"), item("Share", CashID, FeesID, 0, "10%(1,1,1)"),
                            item("Old", CashID, FeesID, 0, "sum(1)")});
    // Written straight into the table, because the definition form refuses a reference to an item
    // that does not exist.
    execAll({"update ProcItems set Formula = 'sum(-2147483648)' where ItemName = 'Old'"});
    conn->transaction()->commit();

    TfmProcEntry* w = run(huge);
    ASSERT_NE(w, nullptr);
    // Typed into the cell's editor and ended with Enter, as a user does.
    w->StringGrid1->setFocus();
    // The grid needs the focus and a current cell, as the key pressed next opens the editor of
    // that cell with the 7 already in it.
    w->StringGrid1->setCurrentCell(0, TfmProcEntry::ColValue);
    prompts->clear();
    QTest::keyClick(w->StringGrid1, Qt::Key_7);
    auto* editor = w->StringGrid1->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Return);
    // Runs whatever the closing editor left in the queue, so that a second message, if one came
    // late, would be counted below.
    QCoreApplication::processEvents();
    EXPECT_EQ(w->StringGrid1->item(0, TfmProcEntry::ColValue)->text(), QStringLiteral("7"));
    ASSERT_EQ(prompts->messages().size(), 1u);
    EXPECT_EQ(prompts->lastText(), QStringLiteral("خطأ حسابي: ناتج صيغة اﻹجراء رقم 2 ليس مبلغاً يمكن حسابه"));
    // The row is left empty. Neither 0 nor an infinite value may stand where there is no result.
    EXPECT_TRUE(w->StringGrid1->item(1, TfmProcEntry::ColValue)->text().isEmpty());
    // Enter again on the unchanged cell evaluates once more.
    prompts->clear();
    QTest::keyClick(w->StringGrid1, Qt::Key_Return);
    EXPECT_EQ(prompts->messages().size(), 1u);
    w->close();

    // A smaller share computes; the reference beyond every item is an error,
    // not a read out of range.
    w = run(old);
    ASSERT_NE(w, nullptr);
    prompts->clear();
    typeValue(w, 0, QStringLiteral("7"));
    // Item 1 counted three times is 21, and 10 percent of that is 2.1. One faulty formula does not
    // keep the others from being computed.
    EXPECT_EQ(w->StringGrid1->item(1, TfmProcEntry::ColValue)->text(), QStringLiteral("2.1"));
    ASSERT_EQ(prompts->messages().size(), 1u);
    EXPECT_EQ(prompts->lastText(), QStringLiteral("خطأ حسابي: لا يوجد إجراء رقم 2147483648"));
    EXPECT_TRUE(w->StringGrid1->item(2, TfmProcEntry::ColValue)->text().isEmpty());
}

// Makes the database itself refuse a chosen step and checks the heading of the error window, the
// database's own text below it, and that no half-written rows remain.
TEST_F(ProcWindowsTest, AFailedExecutionOrApprovalIsShownUnderTheTitleOfItsStep)
{
    // The database refuses a history row titled "Boom" and an item named
    // "Bad".
    execAll({"alter table ProcHistory add constraint TEST_NO_BOOM check (Title <> 'Boom')",
             "alter table ProcItemsHistory add constraint TEST_NO_BAD check (Title <> 'Bad')"});
    conn->transaction()->commit();
    const int good = define(QStringLiteral("Good"), QStringLiteral("Fx"), {item("Fee", CashID, FeesID, 5)});
    const int bad = define(QStringLiteral("Bad"), QStringLiteral("Fx"), {item("Bad", CashID, FeesID, 5)});
    const std::tuple<int, QString, QString> cases[] = {
        {good, QStringLiteral("Boom"), QStringLiteral("حدثت مشكلة أثناء إدراج اﻹجراء: ")},
        {bad, QStringLiteral("Fine"), QStringLiteral("حدث خطأأثناء اﻹضافة")},
    };
    for (const auto& [procID, title, shown] : cases) {
        TfmProcEntry* w = run(procID);
        ASSERT_NE(w, nullptr);
        typeText(w->edTitle, title);
        prompts->answerQuestion(true);
        fmErrorDlg->close();
        w->bbApply->click();
        EXPECT_EQ(fmErrorDlg->stTitle->text(), shown) << title.toStdString();
        // Both rules have names beginning with TEST_NO_, so finding that in the details shows that
        // the database's own text reaches the user.
        EXPECT_TRUE(fmErrorDlg->meDetail->toPlainText().contains(QStringLiteral("TEST_NO_"))) << title.toStdString();
        // The window stays open after a failure, with the input still in it.
        EXPECT_TRUE(w->isVisible());
        w->close();
    }
    // The second case got as far as its history row before the item was refused, so an empty
    // result means that row was taken back too.
    EXPECT_TRUE(everything().isEmpty());

    // Another user holds the row being approved: the database refuses the
    // approval.
    const int h = store->Execute(good, ClientID, TProcedure::StateAwaiting, QStringLiteral("Visit"), QString(), GroupID,
                                 {{QStringLiteral("Fee"), ClientAccID, FeesID, 5, true, true}});
    ASSERT_GT(h, 0);
    openModule();
    module->DBGrid1->setCurrentCell(historyRow(h), 0);
    // Not committed, so this transaction keeps hold of the row while the program tries to change
    // it from another one.
    execAll({"update ProcHistory set Details = 'other user'"});
    // The click on bbApprove waits inside the approval dialog. The timer fires in the dialog's own
    // event loop and presses OK there.
    QTimer::singleShot(0, [] {
        if (auto* d = qobject_cast<TfmApproveProc*>(QApplication::activeModalWidget()))
            d->bbOk->click();
    });
    fmErrorDlg->close();
    module->bbApprove->click();
    EXPECT_EQ(fmErrorDlg->stTitle->text(), QStringLiteral("حدث خطأ أثناء إعتماد الإجراء"));
    // Lets go of the row. The execution is still awaiting approval, state 2, and nothing was
    // posted.
    conn->transaction()->rollback();
    EXPECT_EQ(committed("select StateID from ProcHistory"), QStringList{"2"});
    EXPECT_EQ(committed("select count(*) from Trans"), QStringList{"0"});
}

// Takes one procedure of each kind through its refusals and then through an execution. Along the
// way it shows the states: 2 when approval is needed, 0 for a preliminary bill.
TEST_F(ProcWindowsTest, ExecutionChecksItsInputAndStatesFollowApprovalAndPreliminaryBill)
{
    // The type is stored as "pc" here and as "Pc" by the form; the window takes either case. The
    // last argument asks for approval.
    const int pc = define(QStringLiteral("Split"), QStringLiteral("pc"),
                          {item("A", CashID, FeesID, 60), item("B", CashID, StampsID, 40)}, false, true);
    TfmProcEntry* w = run(pc);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->edValue->isVisibleTo(w));
    EXPECT_TRUE(w->laNeedApprove->isVisibleTo(w));
    typeText(w->edValue, QStringLiteral("abc"));
    w->bbApply->click();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("لابد من كتابة قيمة المعاملة"));
    typeText(w->edValue, QStringLiteral("250"));
    // Enter spreads the amount over the items: 60 and 40 percent of 250 are 150 and 100.
    QTest::keyClick(w->edValue, Qt::Key_Return);
    EXPECT_EQ(w->StringGrid1->item(0, TfmProcEntry::ColValue)->text(), QStringLiteral("150"));
    EXPECT_EQ(w->StringGrid1->item(1, TfmProcEntry::ColValue)->text(), QStringLiteral("100"));
    typeText(w->edTitle, QString());
    w->bbApply->click();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("لابد من كتابة عنوان للمعاملة"));
    typeText(w->edTitle, QStringLiteral("Split it"));
    prompts->answerQuestion(false);   // not reviewed: nothing happens
    w->bbApply->click();
    EXPECT_EQ(committed("select count(*) from ProcHistory"), QStringList{"0"});
    prompts->answerQuestion(true);
    w->bbApply->click();
    // A preliminary bill of the same procedure.
    w = run(pc);
    typeText(w->edValue, QStringLiteral("10"));
    // A preliminary bill needs no approval, even for a procedure that asks for it: the notice
    // disappears and the row gets state 0 instead of 2.
    w->cxInitialBill->setChecked(true);
    EXPECT_FALSE(w->laNeedApprove->isVisibleTo(w));
    prompts->answerQuestion(true);
    w->bbApply->click();
    // The second title is the procedure's own, which the window fills in by itself. Neither row
    // has an entry, as state 2 waits for approval and state 0 is just a bill.
    EXPECT_EQ(committed("select Title, StateID, ApprovedBy, EntryID from ProcHistory order by ProcHID"),
              (QStringList{"Split it|2|NULL|NULL", "Split|0|NULL|NULL"}));
    EXPECT_EQ(committed("select count(*) from Trans"), QStringList{"0"});

    // Typed values: each must be a number; a single item takes edValue.
    const int va = define(QStringLiteral("Typed"), QStringLiteral("VA"), {item("Only", CashID, FeesID, 99)});
    w = run(va);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->edValue->isVisibleTo(w));
    EXPECT_TRUE(w->StringGrid1->item(0, TfmProcEntry::ColValue)->text().isEmpty());   // the stored 99 is not used
    // A missing value and a value that is not a number get different messages: first the empty
    // cell, then "1x".
    w->bbApply->click();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("الرجاء التأكد من مليء كافة قيم اﻹجراءات"));
    typeValue(w, 0, QStringLiteral("1x"));
    EXPECT_EQ(w->laTotal->text(), QStringLiteral("error"));
    w->bbApply->click();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("يوجد خطأ في القيم المُدخلة"));
    // With a single item the amount typed above the grid goes into its row at Enter and replaces
    // the faulty "1x".
    typeText(w->edValue, QStringLiteral("12.3"));
    QTest::keyClick(w->edValue, Qt::Key_Return);
    EXPECT_EQ(w->laTotal->text(), QStringLiteral("12.30"));
    w->close();
    EXPECT_EQ(committed("select count(*) from ProcHistory"), QStringList{"2"});

    // A branch item left unchosen fails at posting and leaves nothing.
    const int fx = define(QStringLiteral("Branch"), QStringLiteral("Fx"), {item("Any", CashID, RevenueID, 5)});
    w = run(fx);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->StringGrid1->isColumnHidden(TfmProcEntry::ColCredit));
    EXPECT_EQ(w->StringGrid1->item(0, TfmProcEntry::ColCredit)->text(), TfmProcEntry::ChooseAccountText);
    prompts->answerQuestion(true);
    // An unchosen account is not noticed before the question. The failure comes at posting, and
    // the count of 2 shows that its history row did not stay.
    w->bbApply->click();
    EXPECT_EQ(fmErrorDlg->stTitle->text(), QStringLiteral("حدث خطأأثناء اﻹضافة"));
    EXPECT_EQ(committed("select count(*) from ProcHistory"), QStringList{"2"});
    // Chosen in the picker, it posts.
    fmErrorDlg->close();
    QString pickerTitle;
    // SelectSubAccount waits inside the picker, so the choice is made by a timer that fires while
    // the picker is open.
    QTimer::singleShot(0, fmAccountsTree, [&pickerTitle] {
        pickerTitle = fmAccountsTree->laTitle->text();
        fmAccountsTree->LocateAccount(StampsID);
        fmAccountsTree->bbSelect->click();
        // If the account was not accepted the picker would stay open and the test would wait for
        // ever, so it is dismissed here.
        if (fmAccountsTree->isVisible())
            fmAccountsTree->reject();
    });
    w->SelectSubAccount(0, TfmProcEntry::ColCredit);
    EXPECT_EQ(pickerTitle, QStringLiteral("الحساب الدائن"));
    // The picker starts at the branch of the item, and Stamps is one of the accounts under it.
    EXPECT_EQ(fmAccountsTree->RootAccountID, RevenueID);
    EXPECT_EQ(w->StringGrid1->item(0, TfmProcEntry::ColCredit)->text(), QStringLiteral("[32] Stamps"));
    prompts->answerQuestion(true);
    w->bbApply->click();
    EXPECT_EQ(committed("select AccountID, Debit, Credit from Trans order by TransID"),
              (QStringList{"1|5|0", "32|0|5"}));
}

TEST_F(ProcWindowsTest, TheReceiptShowsTheExecutionAndItsVisibleCalculatedItems)
{
    // Defined without items: Execute takes the items handed to it, so each execution below can
    // have its own mix of visible and calculated ones.
    const int procID = define(QStringLiteral("Visit"), QStringLiteral("Fx"), {});
    // Fills the fields in order: title, debit, credit, value, visible, calculated.
    auto done = [](const char* title, double value, bool visible, bool calculated) {
        return TProcHistoryItem{QString::fromUtf8(title), ClientAccID, FeesID, value, visible, calculated};
    };
    TProcHistoryItems many;
    for (int i = 1; i <= 60; ++i)
        many << done("Line", 1.01, true, true);
    // One item of each sort. "Shown" is printed and counted, "Unseen" is counted but not printed,
    // "Apart" is neither, which makes the total 12.5 + 7.25 = 19.75.
    const int approved = store->Execute(procID, ClientID, TProcedure::StateApproved, QStringLiteral("Check-up"),
                                        QStringLiteral("room 4"), GroupID,
                                        {done("Shown", 12.5, true, true), done("Unseen", 7.25, false, true),
                                         done("Apart", 3, true, false)});
    // A client of -1 means that there is none.
    const int awaiting = store->Execute(procID, -1, TProcedure::StateAwaiting, QStringLiteral("Later"), QString(),
                                        GroupID, {done("Shown", 1000, true, true)});
    const int hidden = store->Execute(procID, -1, TProcedure::StatePreliminary, QStringLiteral("Hidden"), QString(),
                                      GroupID, {done("Unseen", 5, false, true)});
    const int apart = store->Execute(procID, -1, TProcedure::StatePreliminary, QStringLiteral("Apart"), QString(),
                                     GroupID, {done("Apart", 5, true, false)});
    const int longOne = store->Execute(procID, -1, TProcedure::StatePreliminary, QStringLiteral("Long"), QString(),
                                     GroupID, many);
    for (int h : {approved, awaiting, hidden, apart, longOne})
        ASSERT_GT(h, 0) << store->LastError.toStdString();
    openModule();
    // The list is emptied first, so a null result means that this press printed nothing, not that
    // an older document was found.
    auto receipt = [this](int procHID) -> std::shared_ptr<const rpt::LaidOutDocument> {
        printed.clear();
        module->DBGrid1->setCurrentCell(historyRow(procHID), TfmProcMod::ColTitle);
        module->bbReport->click();
        return printed.empty() ? nullptr : printed.back();
    };
    // Collects the strings of each piece printed under one name, in the order of the document. An
    // empty list means the piece is not there at all, which differs from a piece with an empty
    // text.
    auto text = [](const rpt::LaidOutDocument& d, const char* item) {
        QStringList r;
        for (const rpt::Primitive& p : d.ItemsNamed(QString::fromLatin1(item)))
            r << p.String;
        return r;
    };

    // Approved, for a client: its heading, state and people; the visible
    // calculated item alone, the total of both calculated ones.
    const auto first = receipt(approved);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->PageCount(), 1);
    // Read back for the time and the user's name, which are not known before the execution has
    // run.
    TProcHistoryInfo info;
    ASSERT_TRUE(store->GetHistory(approved, info));
    const std::pair<const char*, QString> heading[] = {
        {"rlTitle", QStringLiteral("Check-up")},  {"laProcHID", QString::number(approved)},
        {"laProcTime", FormatDateAndTime(info.ProcTime)}, {"laDetails", QStringLiteral("room 4")},
        {"laUserName", info.UserName},            {"laApprovedBy", QStringLiteral("Clerk")},
        {"laType", QStringLiteral("معتمدة")},      {"laClient", QStringLiteral("(7) Client A")},
        {"lbClient", QStringLiteral("العميل")},    {"laTotal", QStringLiteral("19.75 JD")},
    };
    for (const auto& [item, value] : heading)
        EXPECT_EQ(text(*first, item), QStringList{value}) << item;
    // If the name were empty, the comparison above would pass with nothing printed.
    EXPECT_FALSE(info.UserName.isEmpty());
    EXPECT_EQ(text(*first, "dfTitle"), QStringList{QStringLiteral("Shown")});
    EXPECT_EQ(text(*first, "dfValue"), QStringList{QStringLiteral("12.50")});
    EXPECT_EQ(text(*first, "lbItem"), QStringList{QStringLiteral("الإجراء")});

    // Awaiting approval, without a client: no client line, nobody approved.
    const auto second = receipt(awaiting);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(text(*second, "laType"), QStringList{QStringLiteral("مطلوبة")});
    EXPECT_TRUE(text(*second, "laClient").isEmpty());
    EXPECT_TRUE(text(*second, "lbClient").isEmpty());
    // The line for the approver is still printed, with an empty text, while the client's line is
    // left out entirely.
    EXPECT_EQ(text(*second, "laApprovedBy"), QStringList{QString()});
    EXPECT_EQ(text(*second, "laTotal"), QStringList{QStringLiteral("1,000.00 JD")});

    // No line to print, whether the calculated item is hidden or there is
    // none: no receipt.
    EXPECT_EQ(receipt(hidden), nullptr);
    EXPECT_EQ(receipt(apart), nullptr);

    // Sixty lines run over two pages; the total comes once, at the end.
    const auto third = receipt(longOne);
    ASSERT_NE(third, nullptr);
    ASSERT_EQ(third->PageCount(), 2);
    EXPECT_EQ(text(*third, "dfValue").size(), 60);
    // Page 0 is the first page. Sixty lines of 1.01 come to 60.60, printed on the second.
    EXPECT_EQ(third->ItemsNamed(QStringLiteral("laTotal"), 0).size(), 0);
    EXPECT_EQ(text(*third, "laTotal"), QStringList{QStringLiteral("60.60 JD")});
    EXPECT_EQ(text(*third, "laType"), QStringList{QStringLiteral("فاتورة مبدئية")});
    // Each page prints the number of pages, so 2 appears twice.
    EXPECT_EQ(text(*third, "sfPages"), (QStringList{QStringLiteral("2"), QStringLiteral("2")}));
}

// ---- The procedures window -------------------------------------------------

TEST_F(ProcWindowsTest, TheHistoryKeepsItsHeightItsTimesWholeAndTheButtonsTheRestOfThePage)
{
    // Eight procedures in all, more than fit in one row of buttons where a row holds six.
    for (int i = 1; i <= 7; ++i)
        define(QStringLiteral("P%1").arg(i), QStringLiteral("Na"), {});
    const int procID = define(QStringLiteral("Visit"), QStringLiteral("Na"), {});
    ASSERT_GT(store->Execute(procID, -1, TProcedure::StateApproved, QStringLiteral("Visit"), QString(), GroupID, {}), 0);
    openModule();
    // The sizes are read after the events of showing the window have been handled.
    QApplication::processEvents();
    const int page = module->tsProcedures->height();
    // The history may take up to 240 pixels; the buttons' panel gets what is left of the page,
    // less at most 10 more.
    EXPECT_LE(module->paHistory->height(), 240);
    EXPECT_GE(module->paEntry->height(), page - 250);
    ASSERT_EQ(module->ProcButtons.size(), 8);
    for (QToolButton* b : module->ProcButtons)
        EXPECT_TRUE(module->paEntry->rect().contains(b->geometry())) << b->text().toStdString();
    // "2026-12-15 09:30" whole in its column.
    ASSERT_EQ(module->DBGrid1->rowCount(), 1);
    const QString time = module->DBGrid1->item(0, TfmProcMod::ColProcTime)->text();
    EXPECT_EQ(time.size(), 16);
    // The 8 pixels leave room for the margins of a cell, without which a text as wide as its
    // column would be cut short.
    EXPECT_GE(module->DBGrid1->columnWidth(TfmProcMod::ColProcTime),
              module->DBGrid1->fontMetrics().horizontalAdvance(time) + 8);
}

TEST_F(ProcWindowsTest, FormulaCellsReadLeftToRight)
{
    // In a right-to-left grid the digits, the percent sign and the brackets of "16%(1)" would be
    // put in another order. The cell and its editor therefore both have to read left to right,
    // though the text keeps to the right side like its neighbours.
    NewProcForm f(true);
    f.fill(QStringLiteral("Tax"), etFormula);
    f.row(0, {"tax", "0", "#ca", "[31] Fees", "16%(1)"});
    QTableWidget* grid = f.form.StringGrid1;
    ASSERT_EQ(grid->layoutDirection(), Qt::RightToLeft);
    auto* delegate = dynamic_cast<LeftToRightDelegate*>(grid->itemDelegateForColumn(TfmNewProc::ColFormula));
    ASSERT_NE(delegate, nullptr);
    QStyleOptionViewItem option;
    option.initFrom(grid);
    const QModelIndex index = grid->model()->index(0, TfmNewProc::ColFormula);
    // Asks the delegate for the options it would paint with, so the check needs no picture of the
    // cell.
    delegate->initStyleOption(&option, index);
    EXPECT_EQ(option.text, QStringLiteral("16%(1)"));
    EXPECT_EQ(option.direction, Qt::LeftToRight);
    EXPECT_TRUE(option.displayAlignment & Qt::AlignRight);
    grid->setCurrentCell(0, TfmNewProc::ColFormula);
    grid->editItem(grid->item(0, TfmNewProc::ColFormula));
    auto* editor = grid->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->layoutDirection(), Qt::LeftToRight);
    // The editor takes no more characters than the store allows for a formula.
    EXPECT_EQ(editor->maxLength(), TProcedure::FormulaLength);
}

TEST_F(ProcWindowsTest, ButtonsRunRightToLeftAndWrapToANewRow)
{
    for (int i = 1; i <= 7; ++i)
        define(QStringLiteral("P%1").arg(i), QStringLiteral("Na"), {});
    openModule();
    // A fixed width makes the places below independent of the screen and of the window's own
    // layout.
    module->paEntry->setFixedWidth(1000);
    module->ArrangeProcButtons();
    QList<QPoint> places;
    for (QToolButton* b : module->ProcButtons)
        places << b->pos();
    // The first button stands at the right, each next one 150 further left: 790, 640 and so on to
    // 40. A seventh would begin at -110, outside the panel, so it goes back to 790, one row of 70
    // lower.
    EXPECT_EQ(places, (QList<QPoint>{{790, 20}, {640, 20}, {490, 20}, {340, 20}, {190, 20}, {40, 20}, {790, 90}}));
}

// Sets up executions that differ in title, details, client, state and author, then searches for
// them in both modes and compares the numbers found, newest first.
TEST_F(ProcWindowsTest, HistorySearchFindsByNumberTextClientAndStateWithinSharedGroups)
{
    const TProcHistoryItems none;
    const int procID = define(QStringLiteral("Visit"), QStringLiteral("Na"), {});
    auto exec = [this, &none, procID](const QString& title, const QString& details, int client, int state) {
        return store->Execute(procID, client, state, title, details, GroupID, none);
    };
    const int a = exec(QStringLiteral("Visit 50%"), QStringLiteral("first"), ClientID, TProcedure::StateAwaiting);
    const int b = exec(QStringLiteral("Visit"), QStringLiteral("second visit"), -1, TProcedure::StateApproved);
    const int c = exec(QStringLiteral("Other"), QStringLiteral("x"), BareClientID, TProcedure::StateAwaiting);
    // A stranger's row is not shown; a row without user is.
    login(StrangerID, QStringLiteral("Stranger"));
    // State 2 awaits approval, like the rows a and c. Without the check on the user it would turn
    // up in the searches for "visit" below.
    const int hidden = store->Execute(procID, -1, 2, QStringLiteral("Visit"), QString(), GroupID, none);
    login(ClerkID, QStringLiteral("Clerk"));
    execAll({"insert into ProcHistory (ProcHID, Title, StateID) values (900, 'Old visit', 1)"});
    conn->transaction()->commit();
    // Ends the transaction that the windows read in, so their next read starts a new one and sees
    // the row inserted over conn.
    dmData->Commit();
    // Makes sure the stranger's row exists; otherwise its absence from the lists would prove
    // nothing.
    ASSERT_GT(hidden, 0);

    openModule();
    EXPECT_EQ(historyIDs(), (QStringList{"900", QString::number(c), QString::number(b), QString::number(a)}));
    struct Case
    {
        const char* text;
        bool client;
        int state;   // cbState's index
        QStringList ids;
    };
    // "50%" and "5_" are taken literally: as a pattern "5_" would match the "50" in "Visit 50%",
    // but it finds nothing. Upper and lower case are the same, so "VISIT" finds "Old visit". An
    // empty text lists everything the clerk may see. 99999999999 does not fit in a 32-bit number
    // and simply finds nothing.
    const Case cases[] = {
        {"visit", false, 0, {"900", QString::number(b), QString::number(a)}},
        {"50%", false, 0, {QString::number(a)}},
        {"5_", false, 0, {}},
        {"visit", false, 3, {QString::number(a)}},   // awaiting approval, in title or details
        {"VISIT", false, 2, {"900", QString::number(b)}},
        {"", false, 0, {"900", QString::number(c), QString::number(b), QString::number(a)}},
        {"99999999999", false, 0, {}},
    };
    for (const Case& cs : cases) {
        module->rbSearchProc->setChecked(!cs.client);
        module->rbSearchCLient->setChecked(cs.client);
        module->cbState->setCurrentIndex(cs.state);
        typeText(module->edSearch, QString::fromUtf8(cs.text));
        QTest::keyClick(module->edSearch, Qt::Key_Return);
        EXPECT_EQ(historyIDs(), cs.ids) << cs.text << " state " << cs.state;
    }
    module->cbState->setCurrentIndex(0);
    // A text that is a number finds the execution with that number.
    typeText(module->edSearch, QString::number(b));
    module->bbSearch->click();
    EXPECT_EQ(historyIDs(), QStringList{QString::number(b)});

    // Client mode: by number and by name; the client report lists its rows.
    module->rbSearchCLient->setChecked(true);
    // In client mode the number typed is the client's: 8 is Client B, whose one execution is c.
    typeText(module->edSearch, QString::number(BareClientID));
    module->bbSearch->click();
    EXPECT_EQ(historyIDs(), QStringList{QString::number(c)});
    EXPECT_TRUE(module->gbClient->isVisibleTo(module));
    EXPECT_EQ(module->laClient->text(), QStringLiteral("(8) Client B"));
    typeText(module->edSearch, QStringLiteral("Client A"));
    module->bbSearch->click();
    EXPECT_EQ(historyIDs(), QStringList{QString::number(a)});
    // Finding a client empties the search field, so each search below types its text again.
    EXPECT_TRUE(module->edSearch->text().isEmpty());
    // Several clients: the picker chooses one.
    QStringList lines;
    // bbSearch waits in the picker when several clients match. An ASSERT in here leaves just this
    // function, which is why the lines it collected are checked after the click.
    QTimer::singleShot(0, [&lines] {
        auto* picker = qobject_cast<TfmSelectClient*>(QApplication::activeModalWidget());
        ASSERT_NE(picker, nullptr);
        for (int i = 0; i < picker->lbClients->count(); ++i)
            lines << picker->lbClients->item(i)->text();
        // Rows count from 0, so this is the second client.
        picker->lbClients->setCurrentRow(1);
        picker->bbApply->click();
    });
    typeText(module->edSearch, QStringLiteral("Client"));
    module->bbSearch->click();
    EXPECT_EQ(lines, (QStringList{"(7) Client A", "(8) Client B"}));
    EXPECT_EQ(module->laClient->text(), QStringLiteral("(8) Client B"));
    EXPECT_EQ(historyIDs(), QStringList{QString::number(c)});
    typeText(module->edSearch, QStringLiteral("Client A"));
    module->bbSearch->click();
    module->bbClientReport->click();
    ASSERT_EQ(printed.size(), 1u);
    const QStringList texts = printed[0]->TextsOnPage(0);
    EXPECT_TRUE(texts.contains(QStringLiteral("Client A")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Visit 50%")));
    EXPECT_TRUE(texts.contains(QStringLiteral("0")));   // a balance of nothing
}

// Takes one execution from awaiting to approved and posted and then to deleted, watching which
// buttons are enabled at each stage.
TEST_F(ProcWindowsTest, ApprovalPostsAndTheAuthorDeletesWithinTheAllowedHours)
{
    const int procID = define(QStringLiteral("Visit"), QStringLiteral("Fx"), {});
    // The second item is not calculated, so the approval dialog shows 12.34 and not 13.34.
    const int h = store->Execute(procID, ClientID, TProcedure::StateAwaiting, QStringLiteral("Visit"),
                                 QStringLiteral("d"), GroupID,
                                 {{QStringLiteral("Service"), ClientAccID, FeesID, 12.34, true, true},
                                  {QStringLiteral("Stamp"), CashID, StampsID, 1, true, false}});
    ASSERT_GT(h, 0);
    openModule();
    ASSERT_EQ(historyIDs(), QStringList{QString::number(h)});
    module->DBGrid1->setCurrentCell(historyRow(h), 0);
    ASSERT_NE(module->CurrentRow(), nullptr);
    EXPECT_EQ(module->CurrentRow()->StateID, 2);
    EXPECT_TRUE(module->bbApprove->isEnabled());
    EXPECT_FALSE(module->bbDelete->isEnabled());   // nothing posted yet

    QString value;
    QString client;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<TfmApproveProc*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        value = d->laValue->text();
        client = d->laClient->text();
        d->edDetails->setText(QStringLiteral("approved"));
        d->bbOk->click();
    });
    module->bbApprove->click();
    EXPECT_EQ(value, QStringLiteral("12.34 JD"));
    EXPECT_EQ(client, QStringLiteral("Client A"));
    // The approval names the program user who approved, not the database
    // login the program attaches with.
    EXPECT_EQ(committed("select StateID, Details, ApprovedBy from ProcHistory"), QStringList{"1|approved|Clerk"});
    // One title was there before the approval, which added the second. After the deletion at the
    // end a single one is left again.
    EXPECT_EQ(committed("select count(*) from TransTitles"), QStringList{"2"});
    EXPECT_EQ(module->DBGrid1->item(historyRow(h), TfmProcMod::ColApprovedBy)->text(), QStringLiteral("Clerk"));

    // Selected once more by its number, after the approval has changed the row in the grid.
    module->DBGrid1->setCurrentCell(historyRow(h), 0);
    EXPECT_FALSE(module->bbApprove->isEnabled());
    ASSERT_TRUE(module->bbDelete->isEnabled());

    // Three hours on, with two allowed, it stays.
    fmMain->AllowedHours = 2;
    // The time is changed in the table while the window stays as it is. The refusal therefore
    // shows that the age is judged by the database's time at the press, not by the time in the
    // grid.
    execAll({"update ProcHistory set ProcTime = dateadd(-3 hour to current_timestamp)"});
    conn->transaction()->commit();
    module->bbDelete->click();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("لا يُمكن حذف إجراء مضى على إدخاله أكثر من 2 ساعة"));
    execAll({"update ProcHistory set ProcTime = dateadd(-1 hour to current_timestamp)"});
    conn->transaction()->commit();
    // Prepared for the second attempt alone; the first was refused before any question was asked.
    prompts->answerQuestion(true);
    module->bbDelete->click();
    EXPECT_EQ(prompts->recorded().back().text, QStringLiteral("هل تريد حذف اﻹجراء: Visit"));
    EXPECT_EQ(committed("select count(*) from ProcHistory"), QStringList{"0"});
    EXPECT_EQ(committed("select count(*) from TransTitles"), QStringList{"1"});
    EXPECT_TRUE(historyIDs().isEmpty());
}

// The windows are opened by a user who may write and then used by one who may not, so that each
// handler has to check the right itself when it is called.
TEST_F(ProcWindowsTest, EveryWritingHandlerRefusesAUserWithoutTheRight)
{
    const int procID = define(QStringLiteral("Fee"), QStringLiteral("Fx"), {item("Fee", CashID, FeesID, 5)});
    const int h = store->Execute(procID, -1, TProcedure::StateAwaiting, QStringLiteral("Wait"), QString(), GroupID,
                                 {{QStringLiteral("Fee"), CashID, FeesID, 5, true, true}});
    const int posted = store->Execute(procID, -1, TProcedure::StateApproved, QStringLiteral("Done"), QString(),
                                      GroupID, {{QStringLiteral("Fee"), CashID, FeesID, 5, true, true}});
    ASSERT_GT(h, 0);
    ASSERT_GT(posted, 0);
    // Windows opened while the clerk could write, used by a reader.
    NewProcForm form(true);
    form.fill(QStringLiteral("New"), etNone);
    openModule();
    // Made without a button and not owned by the procedures window, so it is deleted by hand
    // below.
    auto* entry = new TfmProcEntry();
    ASSERT_TRUE(entry->LoadProcEntry(procID));
    execAll({"update ProcHistory set UserID = 601"});
    conn->transaction()->commit();
    login(ReaderID, QStringLiteral("Reader"), QStringLiteral("readers"));
    // Taken after the last change made by the test itself, so a difference later on can only come
    // from one of the handlers.
    const QStringList before = everything();

    // The handlers are called directly, because a click on a disabled button does nothing and
    // would not show whether the handler itself refuses.
    const std::pair<const char*, std::function<void()>> handlers[] = {
        {"save a definition", [&] { form.form.bbAddClick(); }},
        {"execute", [&] { entry->bbApplyClick(); }},
        {"approve", [&] {
             module->DBGrid1->setCurrentCell(historyRow(h), 0);
             module->bbApproveClick();
         }},
        {"delete", [&] {
             module->DBGrid1->setCurrentCell(historyRow(posted), 0);
             module->bbDeleteClick();
         }},
    };
    for (const auto& [name, handler] : handlers) {
        // Cleared for each handler, so that a silent one does not pass with the message of the one
        // before.
        prompts->clear();
        handler();
        EXPECT_EQ(prompts->lastText(), NoRight) << name;
    }
    EXPECT_EQ(everything(), before);
    EXPECT_EQ(committed("select count(*) from Procedures"), QStringList{"1"});
    delete entry;
    // The reader's window has no procedure buttons and no settings.
    openModule();
    EXPECT_TRUE(module->ProcButtons.isEmpty());
    EXPECT_FALSE(module->sbSettings->isEnabled());
    EXPECT_FALSE(module->bbApprove->isEnabled());
}

// The procedures window in the room the main window gives a module at the
// program's first size (1118 x 618, less its tabs, module buttons and status
// bar: 1118 x 505), in the program's own font: the definition form with its
// items fits it, its notes four lines high beside its data, over nothing.
TEST_F(ProcWindowsTest, TheDefinitionFormFitsThePageWithItsNotesFourLinesHigh)
{
    Startup::setUpApplication();
    openModule();
    const QSize yard(1118, 505);
    module->resize(yard);
    module->sbSettings->click();
    TfmEditTable* editor = module->sbProceduresClick();
    ASSERT_NE(editor, nullptr);
    editor->bbAddNew->click();
    TfmNewProc* form = nullptr;
    // The form is made inside the procedures window, so it is looked for among its children. The
    // visible one is the one the button has just opened.
    for (auto* f : module->findChildren<TfmNewProc*>())
        if (f->isVisible())
            form = f;
    ASSERT_NE(form, nullptr);
    form->cbEntryType->setCurrentIndex(etFixed);
    // Delivers the layout requests still waiting after the change of type, so the sizes measured
    // below are the final ones.
    QCoreApplication::sendPostedEvents();
    // A window grows by itself when its contents need more than it was given, so an unchanged size
    // means the form fits.
    EXPECT_EQ(module->size(), yard) << "the window needs more room than the main window has";
    EXPECT_GE(form->height(), form->layout()->minimumSize().height());
    EXPECT_GE(form->meNotes->viewport()->height(), 4 * form->meNotes->fontMetrics().lineSpacing());
    // Both rectangles are measured in the same parent, so an overlap of the notes with the panel
    // would show here.
    EXPECT_FALSE(form->meNotes->geometry().intersects(form->Panel1->geometry()));
}

// Looks at the settings page as a clerk, edits a procedure through its editor and checks the table
// and the button, then tries the same handlers as a reader.
TEST_F(ProcWindowsTest, SettingsPageOffersEachEditorByItsRightAndEditsTheCurrentProcedure)
{
    // The clerk uses procedures and clients but does not administer clients.
    openModule();
    EXPECT_TRUE(module->sbSettings->isEnabled());
    EXPECT_TRUE(module->sbGroups->isEnabled());
    EXPECT_TRUE(module->sbProcedures->isEnabled());
    EXPECT_TRUE(module->sbClients->isEnabled());
    EXPECT_TRUE(module->sbClientGroups->isHidden());
    prompts->clear();
    // Called directly, since the button is hidden for the clerk: the handler refuses by itself and
    // answers null.
    EXPECT_EQ(module->sbClientGroupsClick(), nullptr);
    EXPECT_EQ(prompts->lastText(), NoRight);

    // Rows of older versions with -1 for "no client" are cleared first.
    const int procID = define(QStringLiteral("Fee"), QStringLiteral("FX"), {item("fee", CashID, FeesID, 4)});
    execAll({"insert into ProcHistory (ProcHID, ClientID, Title, StateID) values (3, -1, 'Old', 1)"});
    conn->transaction()->commit();
    // Starts the program's reading afresh, so that the row inserted over conn is seen.
    dmData->Commit();
    module->sbSettings->click();
    TfmEditTable* editor = module->sbProceduresClick();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->sqEditTable->recordCount(), 1);
    EXPECT_TRUE(editor->DBNavigator1->button(DBNavigator::nbInsert)->isHidden());
    // The same editor on a second press.
    EXPECT_EQ(module->sbProceduresClick(), editor);

    // The edit form loads the editor's current row each time it is shown.
    editor->bbEdit->click();
    TfmNewProc* form = nullptr;
    for (auto* f : module->findChildren<TfmNewProc*>())
        if (f->isVisible())
            form = f;
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->laTitle->text(), QStringLiteral("تعديل إجراء"));
    EXPECT_EQ(form->edProcName->text(), QStringLiteral("Fee"));
    EXPECT_EQ(form->cbEntryType->currentIndex(), int(etFixed));
    EXPECT_EQ(form->StringGrid1->item(0, TfmNewProc::ColDebit)->text(), QStringLiteral("[11] Cash"));
    typeText(form->edProcName, QStringLiteral("Fee 2"));
    prompts->clear();
    form->bbAdd->click();
    EXPECT_TRUE(prompts->recorded().empty()) << prompts->lastText().toStdString();
    EXPECT_FALSE(fmErrorDlg->isVisible()) << fmErrorDlg->stTitle->text().toStdString();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(editor->isVisible());
    // The procedure keeps its number while its title changes, so the edit updated the row and did
    // not add another.
    EXPECT_EQ(committed(QStringLiteral("select ProcTitle from Procedures where ProcID = :P"), {{"P", procID}}),
              QStringList{"Fee 2"});
    // The button already shows the new title, though the window was not opened again. value(0)
    // gives null on an empty list, so a missing button fails the comparison and does not crash.
    EXPECT_EQ(module->ProcButtons.value(0) ? module->ProcButtons[0]->text() : QString(), QStringLiteral("Fee 2"));
    // The -1 has become NULL, which is how a row without a client is stored.
    EXPECT_EQ(committed("select ClientID from ProcHistory"), QStringList{"NULL"});

    // A reader may open none of them.
    login(ReaderID, QStringLiteral("Reader"), QStringLiteral("readers"));
    const std::pair<const char*, std::function<void()>> handlers[] = {
        {"groups", [&] { module->sbGroupsClick(); }},
        {"clients", [&] { module->sbClientsClick(); }},
        {"procedures", [&] { module->sbProceduresClick(); }},
        {"add client", [&] { module->AddClientClick(); }},
        {"edit client", [&] { module->EditClientClick(editor); }},
    };
    for (const auto& [name, handler] : handlers) {
        prompts->clear();
        handler();
        EXPECT_EQ(prompts->lastText(), NoRight) << name;
    }
    // The refusal comes before the client form is made, not after it has been shown.
    EXPECT_TRUE(module->findChildren<TfmNewClient*>().isEmpty());
}

// The grid keys add rows where the editor's "+" stands: not in the
// procedures' and clients' editors, which add through their forms.
TEST_F(ProcWindowsTest, TheGridKeysAddRowsOnlyInTheEditorsThatShowTheirInsertButton)
{
    // The procedures' editor needs at least one row, since the test starts from the last row of
    // each grid.
    define(QStringLiteral("Fee"), QStringLiteral("FX"), {item("fee", CashID, FeesID, 4)});
    openModule();
    // The keys typed below need an active window to reach the grid.
    ASSERT_TRUE(QTest::qWaitForWindowActive(module));
    module->sbSettings->click();
    const struct
    {
        const char* name;
        std::function<TfmEditTable*()> open;
        bool adds;
    } editors[] = {
        {"groups", [&] { return module->sbGroupsClick(); }, true},
        {"procedures", [&] { return module->sbProceduresClick(); }, false},
        {"clients", [&] { return module->sbClientsClick(); }, false},
    };
    for (const auto& e : editors) {
        TfmEditTable* editor = e.open();
        ASSERT_NE(editor, nullptr) << e.name;
        QTableView* grid = editor->DBGrid1;
        const int rows = editor->Datasource1->rowCount();
        ASSERT_GT(rows, 0) << e.name;
        // The last row's last shown cell, as a user clicks it.
        int last = grid->model()->columnCount() - 1;
        // Hidden columns cannot be clicked, so the search goes back from the end to the first one
        // that is shown.
        while (grid->isColumnHidden(last))
            --last;
        const QModelIndex cell = grid->model()->index(rows - 1, last);
        grid->scrollTo(cell);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
        ASSERT_EQ(grid->currentIndex(), cell) << e.name;
        // The signs stand for the keys Down and Insert, followed by Tab. On the last cell of the
        // last row each of them adds one row in the groups' editor and none in the other two.
        for (const QString& keys : {QStringLiteral("\u2193"), QStringLiteral("\u2380"), QStringLiteral("\t")}) {
            typeAhead(keys);
            EXPECT_EQ(editor->Datasource1->rowCount(), rows + (e.adds ? 1 : 0)) << e.name << " " << keys.toStdString();
            // An added row, left empty, goes again.
            if (editor->Datasource1->rowCount() > rows)
                typeAhead(QStringLiteral("\u238b"));
            // Back to the same cell, so that the next key also starts from the end of the last
            // row.
            grid->scrollTo(cell);
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
        }
        // Neither the added rows nor the keys that removed them may change the number of rows in
        // the end.
        EXPECT_EQ(editor->Datasource1->rowCount(), rows) << e.name;
    }
    EXPECT_TRUE(prompts->recorded().empty()) << prompts->lastText().toStdString();
}

} // namespace
