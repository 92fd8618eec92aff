// The clients module window, opened through the main window and driven
// offscreen by a clerk who may use clients, a reader and an administrator.

#include "InstallmentsFixture.h"
#include "DataSetModel.h"
#include "LeftToRightColumn.h"
#include "RightCheck.h"
#include "Startup.h"
#include "TfmAccountsTree.h"
#include "TfmCancelInstallmentPart.h"
#include "TfmClientsMod.h"
#include "TfmEditTable.h"
#include "TfmImportClients.h"
#include "TfmNewClient.h"
#include "TfmNewInstallment.h"
#include "TfmPayInstallments.h"
#include "TfmSelectClient.h"
#include "TfmSelectInstallment.h"
#include "THejriDatePicker.h"
#include "UserInput.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// The two inserts in SetUp spell this id out as 506, so a change here has to be made there as
// well.
constexpr int AdminID = 506;

// Holds one clients window at a time in module. The selecting and listing helpers read its grids
// straight through that pointer, so a test calls open() before any of them. The tests then click
// real widgets and compare both what the grids show and what the database has committed.
class TfmClientsModTest : public InstallmentsFixture
{
protected:
    // The base SetUp comes first because the inserts below need its connection, conn, and its
    // dmData.
    void SetUp() override
    {
        InstallmentsFixture::SetUp();
        // The role name matches the one a test hands to login() together with AdminID.
        testdb::exec(conn, QStringLiteral("insert into Roles (RoleName, Functions) values ('admins', 'clientadm,acc')"));
        testdb::exec(conn, QStringLiteral("insert into Users (UserID, Login, FullName, Role) values (506, 'Keeper', "
                                          "'Clients admin', 'admins')"));
        // The administrator joins group 10 and not group 30, so the client on the branch private
        // to group 30 is missing from this user's list too.
        testdb::exec(conn, QStringLiteral("insert into UserGroups (UserID, GroupID) values (506, 10)"));
        conn->transaction()->commit();
        dmData->Commit();
        // The tree is reached through a global pointer. The groups editor test drives it when a
        // branch is picked, so it has to exist before such a pick.
        fmAccountsTree = new TfmAccountsTree();
    }

    void TearDown() override
    {
        // A window that has already been destroyed reads as null here and is skipped. One still
        // open is closed before the accounts tree and the base fixture's data go.
        if (module)
            module->close();
        delete fmAccountsTree;
        // The global outlives the test, so it is cleared to keep it from pointing at the deleted
        // tree.
        fmAccountsTree = nullptr;
        InstallmentsFixture::TearDown();
    }

    // The window as the main window's clients button opens it.
    TfmClientsMod* open()
    {
        // The result is kept even when it is null, which is why tests wrap the call in ASSERT_TRUE
        // before touching module.
        module = fmMain->ShowClientsModule();
        return module;
    }

    // Finds the client by id, so the order of the grid does not matter. A failed ASSERT_GE leaves
    // only this helper: the failure is recorded, but the calling test runs on with the old
    // selection.
    void selectClient(int clientID)
    {
        const int row = rowOf(module->sgClients, TfmClientsMod::ccID, QString::number(clientID));
        ASSERT_GE(row, 0);
        // Moving the current cell raises the grid's own change signals, so the window reacts as it
        // does to a user's choice, for example by showing bbEdit.
        module->sgClients->setCurrentCell(row, TfmClientsMod::ccName);
    }

    // Compares the whole text of a cell and stops at the first match. Cells without an item are
    // passed over. The result is -1 when nothing matches, which some tests use as proof that a
    // client is not listed.
    static int rowOf(QTableWidget* grid, int column, const QString& text)
    {
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->item(r, column) && grid->item(r, column)->text() == text)
                return r;
        return -1;
    }

    // A cell without an item reads as an empty string, so a gap in a row still takes up its place
    // when shownRows joins the cells.
    static QString cell(QTableWidget* grid, int row, int column)
    {
        return grid->item(row, column) ? grid->item(row, column)->text() : QString();
    }

    // Each row of the instalments grid as the columns it shows, joined.
    QStringList shownRows()
    {
        // The number of fields follows the view, since hidden columns are left out: a plan gives
        // four, as in "other|Client two|7.25|0 / 1", while a part gives six, with due date, state
        // and comment.
        QStringList rows;
        QTableWidget* g = module->sgInstallments;
        for (int r = 0; r < g->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < g->columnCount(); ++c)
                if (!g->isColumnHidden(c))
                    cells << cell(g, r, c);
            rows << cells.join(QLatin1Char('|'));
        }
        return rows;
    }

    void selectPart(int partID)
    {
        const int row = rowOf(module->sgInstallments, TfmClientsMod::icPartID, QString::number(partID));
        ASSERT_GE(row, 0);
        module->sgInstallments->setCurrentCell(row, TfmClientsMod::icTitle);
    }

    // Meant for the view of plans, where a plan has a single row. rowOf would stop at the first of
    // several rows with the same id.
    void selectPlanRow(int planID)
    {
        const int row = rowOf(module->sgInstallments, TfmClientsMod::icID, QString::number(planID));
        ASSERT_GE(row, 0);
        module->sgInstallments->setCurrentCell(row, TfmClientsMod::icTitle);
    }

    // Runs Action on the next modal dialog of class T that shows.
    template <class T>
    static void whenShown(std::function<void(T*)> Action)
    {
        // Has to be called before the click that opens the dialog, because that click does not
        // return until the dialog closes. The zero timer fires inside the dialog's own event loop,
        // and Action is copied into it so that it is still there by then.
        QTimer::singleShot(0, [Action] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* t = qobject_cast<T*>(w); t && t->isVisible()) {
                    Action(t);
                    // An action that stops early, for instance at a failed ASSERT, leaves the
                    // dialog open. Rejecting it ends the modal loop, without which the click that
                    // opened it would never return.
                    if (t->isVisible())
                        t->reject();
                    return;
                }
            // Reached when no visible dialog of class T exists at the moment the timer fires, so a
            // dialog that fails to open counts as a test failure.
            ADD_FAILURE() << "no dialog showed";
        });
    }

    // The plan of the fixture's client in the fourth view, picked through
    // "تقسيط سابق" on the clients page.
    void showPlanOfClient(const QString& title)
    {
        // The button that opens the picker works on the client chosen on this page, so the page
        // and the client are set first, whatever page the test was on.
        module->sbClients->click();
        selectClient(ClientID);
        // Queued before the click at the end. If the title is not found, the ASSERT leaves just
        // this lambda and whenShown then rejects the picker.
        whenShown<TfmSelectInstallment>([title](TfmSelectInstallment* picker) {
            const int row = rowOf(picker->sgInstallments, TfmSelectInstallment::colTitle, title);
            ASSERT_GE(row, 0);
            picker->sgInstallments->setCurrentCell(row, TfmSelectInstallment::colTitle);
            picker->bbSelect->click();
        });
        module->bbViewInstallments->click();
    }

    // True when the error window was never made or is not visible. Otherwise its title goes into
    // the test log, so the failure tells which error came up.
    static bool noErrorShown()
    {
        if (!fmErrorDlg || !fmErrorDlg->isVisible())
            return true;
        ADD_FAILURE() << fmErrorDlg->stTitle->text().toStdString();
        return false;
    }

    // A QPointer turns null by itself when the window is destroyed, which TearDown relies on.
    QPointer<TfmClientsMod> module;
};

// Runs the same steps for three users and compares each button with the user's write and admin
// flags. The reader must still get the lists and both reports.
TEST_F(TfmClientsModTest, AReaderSeesListsViewsAndReportsButNothingThatWrites)
{
    // Both parts are unpaid and long due, 10 and 20 making up the 30. That is why the plan may be
    // deleted and why the view of due parts later shows two rows.
    const int plan = addPlan(ClientID, 30, {10, 20}, {QDate(2024, 2, 1), QDate(2024, 3, 1)}, ClerkID,
                             QStringLiteral("سيارة"));
    struct Case {
        int user;
        const char* login;
        const char* role;
        bool write;
        bool admin;
    };
    for (const Case& c : {Case{ClerkID, "Clerk", "clerks", true, false},
                          Case{ReaderID, "Reader", "readers", false, false},
                          Case{AdminID, "Keeper", "admins", true, true}}) {
        SCOPED_TRACE(c.login);
        // The login comes before the window opens, and the window is closed at the end of each
        // round, so each user gets a window opened under their own rights.
        login(c.user, QString::fromUtf8(c.login), QString::fromUtf8(c.role));
        ASSERT_TRUE(open());
        EXPECT_FALSE(fmMain->sbClients->isHidden());
        EXPECT_TRUE(fmMain->sbClients->isEnabled());
        EXPECT_EQ(module->PageControl1->currentWidget(), module->tsClients);
        // Every client but the one on the branch private to group 30.
        EXPECT_EQ(module->sgClients->rowCount(), 3);
        EXPECT_EQ(rowOf(module->sgClients, TfmClientsMod::ccID, QString::number(HiddenClientID)), -1);
        // isHidden reads the widget's own flag and does not depend on its parents being shown, so
        // it gives an answer even though this test never shows the main window.
        EXPECT_EQ(!module->sbConfig->isHidden(), c.admin);
        for (QWidget* w : {static_cast<QWidget*>(module->bbAdd), static_cast<QWidget*>(module->bbDeleteClient),
                           static_cast<QWidget*>(module->bbInstallments)})
            EXPECT_EQ(!w->isHidden(), c.write) << w->objectName().toStdString();
        // Editing needs a chosen client: the button is hidden for all three users until a row is
        // selected, and afterwards it shows for those who may write.
        EXPECT_TRUE(module->bbEdit->isHidden());
        selectClient(ClientID);
        EXPECT_EQ(!module->bbEdit->isHidden(), c.write);
        EXPECT_FALSE(module->bbViewInstallments->isHidden());
        EXPECT_FALSE(module->bbClientReport->isHidden());

        // View 0: a plan whose parts are all unpaid may be deleted.
        module->sbInstallments->click();
        EXPECT_EQ(module->PageControl1->currentWidget(), module->tsInstallments);
        selectPlanRow(plan);
        EXPECT_EQ(!module->bbDeleteInstallment->isHidden(), c.write);
        // Cleared in each round, so the sizes 1 and 2 checked below count this user's reports
        // alone.
        previews.clear();
        module->bbReport->click();
        EXPECT_EQ(previews.size(), 1u);
        // The part views.
        module->cbType->setCurrentIndex(TfmClientsMod::vwDueParts);
        for (QWidget* w : {static_cast<QWidget*>(module->bbPay), static_cast<QWidget*>(module->bbPayAll),
                           static_cast<QWidget*>(module->bbCancelPart)})
            EXPECT_EQ(!w->isHidden(), c.write) << w->objectName().toStdString();
        EXPECT_TRUE(module->bbDeleteInstallment->isHidden());
        EXPECT_EQ(module->sgInstallments->rowCount(), 2);
        module->bbReport->click();
        EXPECT_EQ(previews.size(), 2u);
        module->cbType->setCurrentIndex(TfmClientsMod::vwLastPlans);
        module->close();
        EXPECT_TRUE(noErrorShown());
    }
}

// Calls the handlers directly, since their buttons are hidden from a reader. This proves that each
// handler checks the right itself and does not lean on the hidden button.
TEST_F(TfmClientsModTest, EveryWritingHandlerRefusesAUserWithoutTheRight)
{
    const int plan = addPlan(ClientID, 30, {10, 20}, {QDate(2024, 2, 1), QDate(2024, 3, 1)});
    const QList<int> parts = partIDs(plan);
    login(ReaderID, QStringLiteral("Reader"), QStringLiteral("readers"));
    ASSERT_TRUE(open());
    const QString noRight = QString::fromUtf8(NoRightText);

    using Handler = void (TfmClientsMod::*)();
    struct Case {
        const char* name;
        int view;   // -1: the clients page
        Handler handler;
    };
    // Each case names the page or view where its handler would have something to act on, so that a
    // refusal can be put down to the missing right.
    for (const Case& c : {Case{"add", -1, &TfmClientsMod::bbAddClick}, Case{"edit", -1, &TfmClientsMod::bbEditClick},
                          Case{"delete client", -1, &TfmClientsMod::bbDeleteClientClick},
                          Case{"new plan", -1, &TfmClientsMod::bbInstallmentsClick},
                          Case{"groups", -1, &TfmClientsMod::sbClientGroupsClick},
                          Case{"import", -1, &TfmClientsMod::sbFileImportClick},
                          Case{"delete plan", TfmClientsMod::vwLastPlans, &TfmClientsMod::bbDeleteInstallmentClick},
                          Case{"pay", TfmClientsMod::vwDueParts, &TfmClientsMod::bbPayClick},
                          Case{"pay all", TfmClientsMod::vwDueParts, &TfmClientsMod::bbPayAllClick},
                          Case{"cancel", TfmClientsMod::vwDueParts, &TfmClientsMod::bbCancelPartClick}}) {
        SCOPED_TRACE(c.name);
        if (c.view < 0) {
            module->sbClients->click();
            selectClient(ClientID);
        } else {
            module->sbInstallments->click();
            module->cbType->setCurrentIndex(c.view);
            // With a row chosen, a handler cannot stop merely because nothing is selected.
            module->sgInstallments->setCurrentCell(0, TfmClientsMod::icTitle);
        }
        // All cases expect the same text, so without clearing, a handler that said nothing would
        // pass on the message of the case before it.
        prompts->clear();
        (module->*c.handler)();
        EXPECT_EQ(prompts->lastText(), noRight);
        EXPECT_EQ(module->findChildren<TfmNewClient*>().size(), 0);
        EXPECT_EQ(module->findChildren<TfmNewInstallment*>().size(), 0);
        EXPECT_EQ(module->findChildren<TfmEditTable*>().size(), 0);
        EXPECT_EQ(module->findChildren<TfmImportClients*>().size(), 0);
        // Three cases in a row use the due parts view, and a combo box signals a change only when
        // its index really changes. Going back to the first view makes the next case load its view
        // afresh.
        module->cbType->setCurrentIndex(TfmClientsMod::vwLastPlans);
    }
    // Four clients are the three the reader sees plus the one on the private branch. The counts
    // are read from committed data, so they show that nothing was written.
    EXPECT_EQ(committed("select count(*) from Clients").value(0).toInt(), 4);
    EXPECT_EQ(committed("select count(*) from Installments").value(0).toInt(), 1);
    // The first field of partRow is the state, and 0 stands for unpaid.
    EXPECT_EQ(partRow(parts[0]).left(2), QStringLiteral("0|"));
    EXPECT_EQ(partRow(parts[1]).left(2), QStringLiteral("0|"));
}

TEST_F(TfmClientsModTest, TheFourViewsListPlansAndPartsWithTheirValues)
{
    // Five parts: two paid with an entry, one without, two unpaid of which
    // one is due far ahead.
    const int plan = addPlan(ClientID, 1000.5, {200.1, 200.1, 200.1, 200.1, 200.1},
                             {QDate(2024, 2, 1), QDate(2024, 3, 1), QDate(2024, 4, 1), QDate(2024, 5, 1),
                              QDate(2099, 6, 1)},
                             ClerkID, QStringLiteral("ثلاجة"));
    const int other = addPlan(OtherClientID, 7.25, {7.25}, {QDate(2024, 2, 15)}, ClerkID, QStringLiteral("other"));
    // Entered by OutsiderID. This plan must not turn up in the lists checked below, although its
    // client is one the clerk sees and its part is due.
    addPlan(OtherClientID, 9, {9}, {QDate(2024, 2, 15)}, OutsiderID, QStringLiteral("not ours"));
    const QList<int> parts = partIDs(plan);
    auto s = store();
    ASSERT_TRUE(s->PayPart(parts[0], CashID, ClientAccID, QStringLiteral("one"), true));
    ASSERT_TRUE(s->PayPart(parts[1], CashID, ClientAccID, QStringLiteral("two"), true));
    // Paid without an entry, so no accounts are named. The views tell this state apart from the
    // two parts paid above.
    ASSERT_TRUE(s->PayPart(parts[2], -1, -1, QStringLiteral("three"), false));

    ASSERT_TRUE(open());
    module->sbInstallments->click();
    EXPECT_EQ(module->sgInstallments->horizontalHeaderItem(TfmClientsMod::icValue)->text(),
              QStringLiteral("القيمة الكلية"));
    // The last field counts the parts paid with an entry: three of the five are paid, yet the row
    // reads 2 / 5 because the third has no entry.
    EXPECT_EQ(shownRows(), (QStringList{QStringLiteral("other|Client two|7.25|0 / 1"),
                                        QStringLiteral("ثلاجة|Client one|1,000.50|2 / 5")}));
    // Paid parts keep the plan from being deleted.
    selectPlanRow(plan);
    EXPECT_TRUE(module->bbDeleteInstallment->isHidden());
    selectPlanRow(other);
    EXPECT_FALSE(module->bbDeleteInstallment->isHidden());

    module->cbType->setCurrentIndex(TfmClientsMod::vwDueParts);
    EXPECT_EQ(module->sgInstallments->horizontalHeaderItem(TfmClientsMod::icValue)->text(),
              QStringLiteral("قيمة القسط"));
    EXPECT_TRUE(module->deFromDate->isHidden());
    // Of the five parts, three are paid and the one of 2099 is not yet due, which leaves part 4.
    // The other client's single part is due as well.
    EXPECT_EQ(shownRows(), (QStringList{QStringLiteral("other|Client two|7.25|2024-02-15|غير مسددة|part 1"),
                                        QStringLiteral("ثلاجة|Client one|200.10|2024-05-01|غير مسددة|part 4")}));

    // The view by a day is empty until it is asked for.
    module->cbType->setCurrentIndex(TfmClientsMod::vwDuePartsByDay);
    EXPECT_FALSE(module->deFromDate->isHidden());
    EXPECT_EQ(module->sgInstallments->rowCount(), 0);
    // The search takes unpaid parts due up to the day, not just on it: the part of 2024-02-15 is
    // listed for 2024-03-01, while part 4, due on 2024-05-01, is not.
    module->deFromDate->SetDate(QDate(2024, 3, 1));
    module->bbSearchInstallments->click();
    EXPECT_EQ(shownRows(), (QStringList{QStringLiteral("other|Client two|7.25|2024-02-15|غير مسددة|part 1")}));

    // A client's plan, picked from the clients page.
    module->cbType->setCurrentIndex(TfmClientsMod::vwPlanParts);
    EXPECT_EQ(module->sgInstallments->rowCount(), 0);
    EXPECT_FALSE(module->bbSelectClient->isHidden());
    showPlanOfClient(QStringLiteral("ثلاجة"));
    EXPECT_EQ(module->PageControl1->currentWidget(), module->tsInstallments);
    // The page was switched by the window and not by a click on this button, so the button has to
    // be brought into line with it.
    EXPECT_TRUE(module->sbInstallments->isChecked());
    EXPECT_EQ(module->laInstallmentTitle->text(), QStringLiteral("ثلاجة"));
    EXPECT_FALSE(module->laInstallmentTitle->isHidden());
    EXPECT_EQ(module->SelectedInstallmentID, plan);
    // This view lists all the parts of the plan, paid and far ahead ones included. Paid parts
    // carry the comment given to PayPart, and unpaid ones keep theirs.
    EXPECT_EQ(shownRows(), (QStringList{QStringLiteral("ثلاجة|Client one|200.10|2024-02-01|مسددة مع قيد|one"),
                                        QStringLiteral("ثلاجة|Client one|200.10|2024-03-01|مسددة مع قيد|two"),
                                        QStringLiteral("ثلاجة|Client one|200.10|2024-04-01|مسددة|three"),
                                        QStringLiteral("ثلاجة|Client one|200.10|2024-05-01|غير مسددة|part 4"),
                                        QStringLiteral("ثلاجة|Client one|200.10|2099-06-01|غير مسددة|part 5")}));
    EXPECT_TRUE(noErrorShown());
}

// Takes one plan of three parts through payment, cancellation and paying the rest, so each step
// leaves fewer unpaid parts for the next one.
TEST_F(TfmClientsModTest, PartsArePaidAndCancelledFromTheViewOnlyWhileUnpaid)
{
    const int plan = addPlan(ClientID, 30.3, {10.1, 10.1, 10.1},
                             {QDate(2024, 2, 1), QDate(2024, 3, 1), QDate(2024, 4, 1)}, ClerkID,
                             QStringLiteral("سيارة"));
    const QList<int> parts = partIDs(plan);
    ASSERT_TRUE(open());
    module->sbInstallments->click();
    module->cbType->setCurrentIndex(TfmClientsMod::vwPlanParts);
    showPlanOfClient(QStringLiteral("سيارة"));
    ASSERT_EQ(module->sgInstallments->rowCount(), 3);

    // One part paid without an entry.
    selectPart(parts[0]);
    whenShown<TfmPayInstallments>([](TfmPayInstallments* pay) {
        EXPECT_EQ(pay->sgInstallments->rowCount(), 1);
        // The second choice pays without an entry, which is stored as state 3.
        pay->cbType->setCurrentIndex(1);
        pay->bbApply->click();
    });
    module->bbPay->click();
    EXPECT_EQ(partRow(parts[0]).left(2), QStringLiteral("3|"));
    EXPECT_EQ(cell(module->sgInstallments, 0, TfmClientsMod::icState), QStringLiteral("مسددة"));

    // Pay and cancel do nothing for a part that is not unpaid.
    selectPart(parts[0]);
    // No whenShown is queued for these two clicks, so they must return without opening a dialog.
    module->bbPay->click();
    module->bbCancelPart->click();
    EXPECT_EQ(partRow(parts[0]).left(2), QStringLiteral("3|"));

    // One cancelled.
    selectPart(parts[1]);
    whenShown<TfmCancelInstallmentPart>([](TfmCancelInstallmentPart* cancel) {
        typeText(cancel->edComment, QStringLiteral("returned"));
        cancel->bbApplyCancel->click();
    });
    module->bbCancelPart->click();
    // State 2 is a cancelled part, and the comment typed in the dialog has taken the place of the
    // earlier one.
    EXPECT_EQ(partRow(parts[1]), QStringLiteral("2|NULL|NULL|0|returned"));

    // "سداد الكل" offers only the unpaid part.
    whenShown<TfmPayInstallments>([&parts](TfmPayInstallments* pay) {
        ASSERT_EQ(pay->sgInstallments->rowCount(), 1);
        EXPECT_EQ(pay->sgInstallments->item(0, TfmPayInstallments::colPartID)->text(), QString::number(parts[2]));
        pay->cbType->setCurrentIndex(1);
        pay->bbApply->click();
    });
    module->bbPayAll->click();
    EXPECT_EQ(partRow(parts[2]).left(2), QStringLiteral("3|"));
    // Now nothing is left to pay: no dialog opens.
    bool opened = false;
    // whenShown would report a failure when no dialog appears, and that is the result wanted here.
    // This timer just notes whether one opened, and rejects it so the click can return.
    QTimer::singleShot(0, [&opened] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* pay = qobject_cast<TfmPayInstallments*>(w); pay && pay->isVisible()) {
                opened = true;
                pay->reject();
            }
    });
    module->bbPayAll->click();
    // Without a dialog there is no nested event loop, so the timer is still waiting after the
    // click. It must run now, both to make the check and because it refers to a local variable.
    QApplication::processEvents();
    EXPECT_FALSE(opened);
    EXPECT_TRUE(noErrorShown());
}

// Covers the refusals, the answer no and the answer yes for both kinds of deletion. Each answer is
// set before the click, because the question is asked during it.
TEST_F(TfmClientsModTest, DeletingAPlanOrAClientAsksFirst)
{
    const int plan = addPlan(ClientID, 5, {5}, {QDate(2024, 2, 1)}, ClerkID, QStringLiteral("lamp"));
    const int taken = addPlan(OtherClientID, 8, {8}, {QDate(2024, 2, 1)}, ClerkID, QStringLiteral("taken"));
    ASSERT_TRUE(open());
    module->sbInstallments->click();

    // A part paid with an entry after the plan was chosen keeps it.
    selectPlanRow(taken);
    ASSERT_FALSE(module->bbDeleteInstallment->isHidden());
    // Paid behind the window's back: the grid still shows the plan as unpaid and its delete button
    // stays visible, so the handler has to look at the stored parts again.
    ASSERT_TRUE(store()->PayPart(partIDs(taken).value(0), CashID, OtherAccID, QStringLiteral("paid"), true));
    prompts->answerQuestion(true);
    module->bbDeleteInstallment->click();
    EXPECT_EQ(prompts->lastText(), TfmClientsMod::PaidPlanText);
    EXPECT_EQ(committed("select count(*) from Installments where InstallmentID = :I", {{QStringLiteral("I"), taken}})
                  .value(0).toInt(), 1);
    // Each of the two plans has one part, so both parts are still there.
    EXPECT_EQ(committed("select count(*) from InstallmentParts").value(0).toInt(), 2);

    selectPlanRow(plan);
    ASSERT_FALSE(module->bbDeleteInstallment->isHidden());
    prompts->answerQuestion(false);
    module->bbDeleteInstallment->click();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("هل تريد حذف اﻷقساط: lamp"));
    EXPECT_EQ(committed("select count(*) from Installments").value(0).toInt(), 2);
    selectPlanRow(plan);
    prompts->answerQuestion(true);
    module->bbDeleteInstallment->click();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("تم الحذف"));
    EXPECT_EQ(committed("select InstallmentID from Installments"), QStringList{QString::number(taken)});
    // The parts go with their plan: two before the deletion, one after it.
    EXPECT_EQ(committed("select count(*) from InstallmentParts").value(0).toInt(), 1);
    EXPECT_EQ(module->sgInstallments->rowCount(), 1);

    module->sbClients->click();
    selectClient(NoAccountClientID);
    prompts->answerQuestion(true);
    module->bbDeleteClient->click();
    // A successful deletion records two prompts, the question and then the confirmation, so the
    // question is the last but one.
    EXPECT_EQ(prompts->recorded().at(prompts->recorded().size() - 2).text,
              QStringLiteral("هل تُريد حذف العميل: No account"));
    EXPECT_EQ(prompts->lastText(), QStringLiteral("تم حذف العميل"));
    EXPECT_EQ(committed("select count(*) from Clients where ClientID = 3").value(0).toInt(), 0);
    EXPECT_EQ(rowOf(module->sgClients, TfmClientsMod::ccID, QStringLiteral("3")), -1);
    EXPECT_EQ(module->sgClients->rowCount(), 2);   // the client on the private branch is not listed

    // A client with a plan stays, and so does its account.
    selectClient(OtherClientID);
    // The user agrees, and the deletion is still turned down because the client has a plan. This
    // refusal comes in the error window, not as a prompt.
    prompts->answerQuestion(true);
    module->bbDeleteClient->click();
    EXPECT_TRUE(fmErrorDlg->isVisible());
    EXPECT_EQ(fmErrorDlg->stTitle->text(), QStringLiteral("حدثت مشكلة أثناء الحذف"));
    EXPECT_EQ(fmErrorDlg->meDetail->toPlainText(), QStringLiteral("لا يُمكن حذف هذا العميل: له أقساط"));
    // Closed so that the visibility check further down can only be met by a new error.
    fmErrorDlg->close();
    EXPECT_EQ(committed("select count(*) from Clients where ClientID = 2").value(0).toInt(), 1);
    EXPECT_EQ(committed("select count(*) from Accounts where AccountID = 3").value(0).toInt(), 1);

    // A client that went meanwhile is reported, and nothing is kept pending.
    selectClient(OtherClientID);
    testdb::exec(conn, QStringLiteral("delete from Clients where ClientID = 2"));
    // Committed so that the deletion is final before the window, whose grid still lists the
    // client, tries its own.
    conn->transaction()->commit();
    prompts->answerQuestion(true);
    module->bbDeleteClient->click();
    EXPECT_TRUE(fmErrorDlg->isVisible());
    EXPECT_EQ(fmErrorDlg->stTitle->text(), QStringLiteral("حدثت مشكلة أثناء الحذف"));
    // The failed deletion must also end its transaction, or later work would run on inside it.
    EXPECT_FALSE(dmData->SQLTransaction1->isActive());
}

// A client without an account is refused before any dialog is made and the page does not change.
// With an account, the form is built inside the instalments page and is handed the client's id.
TEST_F(TfmClientsModTest, ANewPlanNeedsAClientWithAnAccount)
{
    ASSERT_TRUE(open());
    selectClient(NoAccountClientID);
    module->bbInstallments->click();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("هذا العميل ليس لديه حساب"));
    EXPECT_EQ(module->findChildren<TfmNewInstallment*>().size(), 0);
    EXPECT_EQ(module->PageControl1->currentWidget(), module->tsClients);

    selectClient(ClientID);
    module->bbInstallments->click();
    const auto dialogs = module->tsInstallments->findChildren<TfmNewInstallment*>();
    ASSERT_EQ(dialogs.size(), 1);
    // The main window is not shown here, so isVisible would be false. isVisibleTo asks whether the
    // form would show once the module does.
    EXPECT_TRUE(dialogs[0]->isVisibleTo(module));
    EXPECT_EQ(dialogs[0]->ClientID, ClientID);
    EXPECT_EQ(module->PageControl1->currentWidget(), module->tsInstallments);

    // The client dialog stands inside the clients page.
    module->sbClients->click();
    module->bbAdd->click();
    const auto added = module->Panel1->findChildren<TfmNewClient*>();
    ASSERT_EQ(added.size(), 1);
    EXPECT_TRUE(added[0]->isVisibleTo(module));
    EXPECT_TRUE(added[0]->AddMode);
}

// The main window as it first stands in the program's background window
// (1118 x 618 with its status bar below it: 1118 x 585), in the program's
// own font: the client's form fits the clients page, the new account's box
// shown too, nothing over anything else and the notes four lines high.
TEST_F(TfmClientsModTest, TheClientFormFitsThePageWithItsNotesFourLinesHigh)
{
    // Sets the program's font before the form is built, since the heights measured below depend on
    // it.
    Startup::setUpApplication();
    login(AdminID, QStringLiteral("Keeper"), QStringLiteral("admins"));
    const QSize first(1118, 585);
    fmMain->resize(first);
    fmMain->show();
    ASSERT_TRUE(open());
    module->bbAdd->click();
    auto* client = module->Panel1->findChild<TfmNewClient*>();
    ASSERT_NE(client, nullptr);
    // Ticking the box brings up the new account's fields, the state in which the form needs the
    // most height.
    client->cxAddAccount->setChecked(true);
    // Layout changes are posted as events, so they are delivered before any geometry is read.
    QCoreApplication::sendPostedEvents();
    // A top-level window grows when its layout's minimum exceeds its size, so an unchanged size
    // means the page fits.
    EXPECT_EQ(fmMain->size(), first) << "the page needs more room than the main window has";
    EXPECT_GE(client->height(), client->layout()->minimumSize().height());
    EXPECT_GE(client->meNotes->viewport()->height(), 4 * client->meNotes->fontMetrics().lineSpacing());
    EXPECT_FALSE(client->meNotes->geometry().intersects(client->cbGroups->geometry()));
}

// The same main window: a new plan fits the instalments page and its
// schedule shows more than four parts at once.
TEST_F(TfmClientsModTest, ANewPlanFitsThePageAndShowsMoreThanFourParts)
{
    Startup::setUpApplication();
    const QSize first(1118, 585);
    fmMain->resize(first);
    fmMain->show();
    ASSERT_TRUE(open());
    selectClient(ClientID);
    module->bbInstallments->click();
    auto* plan = module->tsInstallments->findChild<TfmNewInstallment*>();
    ASSERT_NE(plan, nullptr);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(fmMain->size(), first) << "the page needs more room than the main window has";
    EXPECT_GE(plan->height(), plan->layout()->minimumSize().height());
    const QTableWidget* grid = plan->StringGrid1;
    // The viewport leaves out the header and the frame, so room for five default row heights means
    // five whole parts can be seen.
    EXPECT_GE(grid->viewport()->height(), 5 * grid->verticalHeader()->defaultSectionSize());
}

TEST_F(TfmClientsModTest, TheGroupsEditorIsMadeOnceAndOffersOnlyBranchesTheUserMaySee)
{
    // The page with the groups editor and the import is reached through sbConfig, which is shown
    // to the administrator and not to the clerk.
    login(AdminID, QStringLiteral("Keeper"), QStringLiteral("admins"));
    ASSERT_TRUE(open());
    module->sbConfig->click();
    EXPECT_EQ(module->PageControl1->currentWidget(), module->tsConfig);
    module->sbClientGroups->click();
    auto* editor = qobject_cast<TfmEditTable*>(
        TfmMain::FindFormByCaption(module->tsConfig, QStringLiteral("Edit Client Groups"), TfmEditTable::staticMetaObject));
    ASSERT_NE(editor, nullptr);
    // A second click has to find the editor already on the page and show it again, so the count
    // stays at one.
    module->sbClientGroups->click();
    EXPECT_EQ(module->tsConfig->findChildren<TfmEditTable*>().size(), 1);
    DataSetModel* model = editor->Datasource1;
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->headerData(model->columnOf(QStringLiteral("BranchAccountID")), Qt::Horizontal).toString(),
              QStringLiteral("فرع الحساب الرئيسي"));

    // The same index is read again after each pick. A plain model index does not follow rows that
    // move, which is enough here because a pick changes just the value in the cell.
    const QModelIndex branch = model->index(0, model->columnOf(QStringLiteral("BranchAccountID")));
    editor->DBGrid1->setCurrentIndex(branch);
    // The branch private to group 30 is not offered to this user.
    QTimer::singleShot(0, [] {
        EXPECT_EQ(fmAccountsTree->laTitle->text(), QStringLiteral("اختيار فرع العملاء"));
        // This account is on the private branch, so it cannot be found in the tree, and choosing
        // it must leave the cell at BranchID. The tree may then stay open, hence the reject.
        fmAccountsTree->LocateAccount(20);
        fmAccountsTree->bbSelect->click();
        if (fmAccountsTree->isVisible())
            fmAccountsTree->reject();
    });
    module->ClientGroupBranchEditClick();
    EXPECT_EQ(branch.data().toInt(), BranchID);
    // Queued again because a single-shot timer serves one opening of the tree. This time the
    // account is one the user may see, so the pick goes through and closes the tree.
    QTimer::singleShot(0, [] {
        fmAccountsTree->LocateAccount(8);
        fmAccountsTree->bbSelect->click();
    });
    module->ClientGroupBranchEditClick();
    EXPECT_EQ(branch.data().toInt(), 8);
    editor->bbSave->click();
    // The cell showed 8 before saving. Reading the committed row proves that bbSave wrote it.
    EXPECT_EQ(committed("select BranchAccountID from ClientGroups where GroupID = 1").value(0), QStringLiteral("8"));

    // The import, once the editor that covers the page is closed.
    editor->bbClose->click();
    module->sbFileImport->click();
    const auto imports = module->tsConfig->findChildren<TfmImportClients*>();
    ASSERT_EQ(imports.size(), 1);
    EXPECT_EQ(imports[0]->cbGroups->count(), 1);
    EXPECT_TRUE(noErrorShown());
}

} // namespace

TEST_F(TfmClientsModTest, TheClientButtonsStayInPlaceWhenARowIsChosen)
{
    ASSERT_TRUE(open());
    fmMain->resize(1000, 700);
    fmMain->show();
    module->sgClients->clearSelection();
    // Lets the layout settle, since the positions of the buttons are final only once the shown
    // window has handled its events.
    QApplication::processEvents();
    ASSERT_TRUE(module->bbClientReport->isVisible());
    ASSERT_TRUE(module->bbEdit->isHidden());
    QList<QRect> before;
    // bbEdit is left out because it is still hidden. The loop after the selection uses the same
    // order, so the two lists compare button by button.
    for (QPushButton* b : {module->bbAdd, module->bbDeleteClient, module->bbClientReport, module->bbInstallments,
                           module->bbViewInstallments})
        before << b->geometry();
    selectClient(ClientID);
    QApplication::processEvents();
    ASSERT_FALSE(module->bbEdit->isHidden());
    QList<QRect> after;
    for (QPushButton* b : {module->bbAdd, module->bbDeleteClient, module->bbClientReport, module->bbInstallments,
                           module->bbViewInstallments})
        after << b->geometry();
    EXPECT_EQ(after, before);
    // "تعديل" stands in its own place, clear of "حذف".
    EXPECT_FALSE(module->bbEdit->geometry().intersects(module->bbDeleteClient->geometry()));
    // Phones and card ids read left to right.
    for (int column : {int(TfmClientsMod::ccPhone), int(TfmClientsMod::ccCardID)})
        EXPECT_NE(dynamic_cast<LeftToRightDelegate*>(module->sgClients->itemDelegateForColumn(column)), nullptr);
}

// Guards against the grid moving when the delete button appears. If it slid down by a row, the
// second click of a double click would land on a different plan.
TEST_F(TfmClientsModTest, ThePlansStayUnderTheMouseWhenAClickOnOneShowsItsDeleteButton)
{
    const int first = addPlan(ClientID, 5, {5}, {QDate(2024, 2, 1)}, ClerkID, QStringLiteral("lamp"));
    addPlan(OtherClientID, 8, {8}, {QDate(2024, 2, 1)}, ClerkID, QStringLiteral("chair"));
    ASSERT_TRUE(open());
    fmMain->resize(1000, 700);
    fmMain->show();
    module->sbInstallments->click();
    QApplication::processEvents();
    QTableWidget* grid = module->sgInstallments;
    ASSERT_EQ(grid->rowCount(), 2);
    ASSERT_TRUE(module->bbDeleteInstallment->isHidden());
    const QRect before = grid->geometry();
    const int row = rowOf(grid, TfmClientsMod::icID, QString::number(first));
    // This rectangle is in viewport coordinates, which is why the click goes to the viewport and
    // rowAt can take the same y afterwards.
    const QRect target = grid->visualItemRect(grid->item(row, TfmClientsMod::icTitle));
    // The first click of a double click chooses the plan; the second lands
    // on the same row.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, target.center());
    QApplication::processEvents();
    ASSERT_FALSE(module->bbDeleteInstallment->isHidden());
    EXPECT_EQ(grid->geometry(), before);
    EXPECT_EQ(grid->rowAt(target.center().y()), row);
}
