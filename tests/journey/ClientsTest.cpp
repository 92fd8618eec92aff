// The clients module on the user's road: opened from the main window, a
// client group made in its settings with its branch picked from the chart,
// a client added with an account of its own, an instalment plan made for
// him, one part paid into the cash box, the plan's report read, and a small
// client file imported.

#include "Journey.h"

#include "DBNavigator.h"
#include "DataSetModel.h"
#include "ShownWhole.h"
#include "TfmAccountingMod.h"
#include "TfmAccountsTree.h"
#include "TfmClientsMod.h"
#include "TfmEditTable.h"
#include "TfmImportClients.h"
#include "TfmMain.h"
#include "TfmNewClient.h"
#include "TfmNewInstallment.h"
#include "TfmPayInstallments.h"
#include "TfmTransactions.h"
#include "UserInput.h"
#include "TfmSelectInstallment.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLayout>
#include <QLineEdit>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

namespace {

// The client groups editor, opened from the main window as a user opens it:
// the clients module (the accounting module never opened), its settings
// page, its groups button, each pressed with Click. Null where a step is
// missing (a test failure is recorded).
TfmEditTable* openGroupsEditor(void (*Click)(QWidget*), TfmClientsMod*& Module)
{
    Click(fmMain->sbClients);
    Module = fmMain->findChild<TfmClientsMod*>();
    EXPECT_NE(Module, nullptr);
    if (!Module)
        return nullptr;
    Click(Module->sbConfig);
    Click(Module->sbClientGroups);
    auto* editor = Module->tsConfig->findChild<TfmEditTable*>();
    EXPECT_NE(editor, nullptr);
    return editor;
}

} // namespace

TEST_P(JourneyTest, AClientGetsAPlanPaysAPartAndReadsItsReportAndClientsComeFromAFile)
{
    TfmAccountingMod* accounting = startAtAccounting();
    ASSERT_NE(accounting, nullptr);
    clickTab(fmMain->PageControl1, fmMain->tsMain);
    ASSERT_TRUE(fmMain->sbClients->isEnabled());
    click(fmMain->sbClients);
    auto* module = fmMain->findChild<TfmClientsMod*>();
    ASSERT_NE(module, nullptr);
    ASSERT_TRUE(module->isVisible());

    // ---- A client group whose clients' accounts stand under "1" ----
    ASSERT_FALSE(module->sbConfig->isHidden());
    click(module->sbConfig);
    click(module->sbClientGroups);
    auto* editor = module->tsConfig->findChild<TfmEditTable*>();
    ASSERT_NE(editor, nullptr);
    DataSetModel* groups = editor->Datasource1;
    ASSERT_TRUE(groups->insertRows(groups->rowCount(), 1));
    const int row = groups->rowCount() - 1;
    // Beside the demo's own group 1.
    ASSERT_TRUE(groups->setData(groups->index(row, groups->columnOf(QStringLiteral("GroupID"))), 2));
    ASSERT_TRUE(groups->setData(groups->index(row, groups->columnOf(QStringLiteral("GroupName"))),
                                QStringLiteral("التجزئة")));
    ASSERT_TRUE(groups->submit());
    const QModelIndex branch = groups->index(row, groups->columnOf(QStringLiteral("BranchAccountID")));
    editor->DBGrid1->setCurrentIndex(branch);
    auto picked = whenPickerShown([](TfmAccountsTree* p) { pickAccount(p, QStringLiteral("1")); });
    editor->DBGrid1->scrollTo(branch);
    QTest::mouseClick(editor->DBGrid1->viewport(), Qt::LeftButton, {},
                      editor->DBGrid1->visualRect(branch).center());
    ASSERT_TRUE(*picked);
    click(editor->bbSave);
    ASSERT_TRUE(noErrorShown());
    const QString branchID = storedRows(QStringLiteral("select AccountID from Accounts where Code = '1'")).value(0);
    ASSERT_EQ(storedRows(QStringLiteral("select GroupName, BranchAccountID from ClientGroups where GroupID = 2")),
              QStringList{QStringLiteral("التجزئة|") + branchID});

    // ---- A client with an account of his own ----
    click(module->sbClients);
    click(module->bbAdd);
    auto* client = module->Panel1->findChild<TfmNewClient*>();
    ASSERT_NE(client, nullptr);
    typeText(client->edClientName, QStringLiteral("سالم"));
    typeText(client->edCardID, QStringLiteral("9911"));
    client->cbGroups->setCurrentIndex(client->cbGroups->findText(QStringLiteral("التجزئة")));
    client->cxAddAccount->setChecked(true);
    // The notes are written a few lines at a time, without scroll arrows,
    // the account's box shown too.
    client->meNotes->setPlainText(QStringLiteral("يدفع نقداً\nيفضل الاتصال مساءً\nالعنوان الجديد"));
    QCoreApplication::sendPostedEvents();
    // The form has the room it needs on the page: no field lies over another.
    EXPECT_GE(client->height(), client->layout()->minimumSize().height());
    EXPECT_GE(client->meNotes->viewport()->height(), 4 * client->meNotes->fontMetrics().lineSpacing());
    EXPECT_FALSE(client->meNotes->verticalScrollBar()->isVisible());
    client->meNotes->clear();
    click(client->bbAdd);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(module->Panel1->findChild<TfmNewClient*>(), nullptr) << prompts->lastText().toStdString();
    click(module->bbSearch);
    const int clientRow = rowOf(module->sgClients, TfmClientsMod::ccName, QStringLiteral("سالم"));
    ASSERT_GE(clientRow, 0);
    clickRow(module->sgClients, clientRow, TfmClientsMod::ccName);

    // ---- A plan of three monthly parts ----
    click(module->bbInstallments);
    auto* plan = module->tsInstallments->findChild<TfmNewInstallment*>();
    ASSERT_NE(plan, nullptr);
    // The schedule shows more than a handful of parts at once, its amounts
    // whole, in the main window as it stands.
    const QSize mainWindow = fmMain->size();
    EXPECT_GE(plan->StringGrid1->viewport()->height(), 5 * plan->StringGrid1->verticalHeader()->defaultSectionSize());
    typeText(plan->edTotalValue, QStringLiteral("70368744177663.99"));
    EXPECT_TRUE(fieldShowsWhole(plan->edTotalValue));
    EXPECT_EQ(fmMain->size(), mainWindow);
    typeText(plan->edTotalValue, QStringLiteral("300.30"));
    plan->seParts->setValue(3);
    typeDay(plan->deFromDate, QDate(2024, 1, 10));
    typeText(plan->edTitle, QStringLiteral("ثلاجة"));
    click(plan->bbInstallments);
    prompts->answerQuestion(true);
    click(plan->bbApply);
    EXPECT_EQ(prompts->lastText(), QStringLiteral("تم إعتماد التقسيط بنجاح"));
    ASSERT_TRUE(noErrorShown());

    // ---- The plan's parts, one paid into the cash box ----
    click(module->sbClients);
    clickRow(module->sgClients, rowOf(module->sgClients, TfmClientsMod::ccName, QStringLiteral("سالم")),
             TfmClientsMod::ccName);
    auto chosen = whenShown<TfmSelectInstallment>([](TfmSelectInstallment* picker) {
        clickRow(picker->sgInstallments, 0, TfmSelectInstallment::colTitle);
        click(picker->bbSelect);
    });
    click(module->bbViewInstallments);
    ASSERT_TRUE(*chosen);
    ASSERT_EQ(module->cbType->currentIndex(), TfmClientsMod::vwPlanParts);
    ASSERT_EQ(module->sgInstallments->rowCount(), 3);
    EXPECT_EQ(cell(module->sgInstallments, 0, TfmClientsMod::icValue), QStringLiteral("100.10"));
    clickRow(module->sgInstallments, 0, TfmClientsMod::icTitle);
    auto paid = whenShown<TfmPayInstallments>([](TfmPayInstallments* pay) {
        auto cash = whenPickerShown([](TfmAccountsTree* p) { pickAccount(p, QStringLiteral("11")); });
        click(pay->bbSelectAccount);
        EXPECT_TRUE(*cash);
        click(pay->bbApply);
    });
    click(module->bbPay);
    ASSERT_TRUE(*paid);
    EXPECT_EQ(prompts->lastText(), QStringLiteral("عدد الأقساط التي تم سدادها:1"));
    EXPECT_EQ(cell(module->sgInstallments, 0, TfmClientsMod::icState), QStringLiteral("مسددة مع قيد"));
    EXPECT_EQ(storedRows(QStringLiteral("select a.Code, t.Debit, t.Credit from InstallmentParts p "
                                        "join Trans t on t.EntryID = p.EntryID "
                                        "join Accounts a on a.AccountID = t.AccountID "
                                        "where p.StateID = 1 order by t.Debit desc")),
              (QStringList{QStringLiteral("11|100.1|0"), QStringLiteral("CL-") + storedRows(QStringLiteral(
                  "select AccountID from Clients where ClientName = 'سالم'")).value(0) + QStringLiteral("|0|100.1")}));

    // ---- The plan's report ----
    clickRow(module->sgInstallments, 0, TfmClientsMod::icTitle);
    click(module->bbReport);
    ASSERT_NE(reportPreview(), nullptr);
    const QString report = saveShownReportAsPdfText(QStringLiteral("plan.pdf"));
    EXPECT_TRUE(containsArabic(report, QStringLiteral("ثلاجة")));
    EXPECT_TRUE(containsArabic(report, QStringLiteral("سالم")));
    EXPECT_TRUE(noErrorShown());

    // ---- Two clients from a file ----
    const QString file = programDir->filePath(QStringLiteral("clients.txt"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("ليلى, 4412, 0798\nأحمد, 4410, 0795\n").toUtf8());
    }
    click(module->sbConfig);
    // The groups editor still lies over the settings page: closed first.
    click(editor->bbClose);
    click(module->sbFileImport);
    auto* import = module->tsConfig->findChild<TfmImportClients*>();
    ASSERT_NE(import, nullptr);
    prompts->answerOpenFile(file);
    click(import->bbLoad);
    ASSERT_EQ(import->sgClients->rowCount(), 2);
    import->cbGroups->setCurrentIndex(import->cbGroups->findText(QStringLiteral("التجزئة")));
    click(import->bbAdd);
    EXPECT_EQ(prompts->lastText(), QStringLiteral("تمت إضافة 2 عميل"));
    EXPECT_TRUE(noErrorShown());
    EXPECT_EQ(storedRows(QStringLiteral("select c.ClientName, a.Code from Clients c join Accounts a "
                                        "on a.AccountID = c.AccountID where c.CardID in ('4410', '4412') "
                                        "order by c.CardID")),
              (QStringList{QStringLiteral("أحمد|CL-4410"), QStringLiteral("ليلى|CL-4412")}));
    click(module->sbClients);
    click(module->bbSearch);
    EXPECT_EQ(module->sgClients->rowCount(), 3);

    // ---- The payment's entry in the journal of the user who paid ----
    const QString entry = storedRows(QStringLiteral("select EntryID from InstallmentParts where StateID = 1")).value(0);
    ASSERT_NE(openAccounting(), nullptr);
    ASSERT_NE(fmTransactions, nullptr);
    click(fmTransactions->bbLast);
    EXPECT_GE(rowOf(fmTransactions->StringGrid1, TfmTransactions::ColEntryID, entry), 0) << entry.toStdString();
}

// The first key typed in the groups editor just opened acts from its first
// row, as in a data grid: Down adds a row after the demo's group instead of
// landing on that group, whose number and name the typing would replace.
TEST_P(JourneyTest, TheFirstKeyInTheGroupsEditorJustOpenedActsFromItsFirstRow)
{
    startAndLogIn();
    TfmClientsMod* module = nullptr;
    TfmEditTable* editor = openGroupsEditor(&JourneyTest::click, module);
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(QApplication::focusWidget(), editor->DBGrid1);
    const QStringList demo = storedRows(QStringLiteral("select GroupID, GroupName from ClientGroups order by GroupID"));
    ASSERT_EQ(demo.size(), 1);
    DataSetModel* groups = editor->Datasource1;
    ASSERT_EQ(groups->rowCount(), 1);

    typeAhead(QStringLiteral("\u2193"));
    ASSERT_EQ(groups->rowCount(), 2);
    EXPECT_EQ(editor->DBGrid1->currentIndex().row(), 1);
    typeAhead(QStringLiteral("2\tالتجزئة\u2303\t\n"));
    ASSERT_TRUE(noErrorShown());
    EXPECT_TRUE(prompts->recorded().empty()) << prompts->lastText().toStdString();
    EXPECT_EQ(storedRows(QStringLiteral("select GroupID, GroupName from ClientGroups order by GroupID")),
              demo + QStringList{QStringLiteral("2|التجزئة")});
}

TEST_P(JourneyTest, AClientGroupTypedInItsEditorOutlivesThePickerAndTheAccountsModuleUntilSaved)
{
    startAndLogIn();
    // Straight to the clients, the accounting module never opened.
    TfmClientsMod* module = nullptr;
    TfmEditTable* editor = openGroupsEditor(&JourneyTest::click, module);
    ASSERT_NE(editor, nullptr);
    // The editor lies over the settings page and has the keys.
    EXPECT_EQ(QApplication::focusWidget(), editor->DBGrid1);
    DataSetModel* groups = editor->Datasource1;
    const int before = groups->rowCount();

    // "+" adds a row at once.
    QToolButton* plus = editor->DBNavigator1->button(DBNavigator::nbInsert);
    ASSERT_TRUE(plus->isEnabled());
    click(plus);
    ASSERT_EQ(groups->rowCount(), before + 1);
    const int row = before;
    ASSERT_TRUE(groups->setData(groups->index(row, groups->columnOf(QStringLiteral("GroupName"))),
                                QStringLiteral("الجملة")));

    // The branch from the picker, whose refresh commits as adding a branch
    // there does.
    const QModelIndex branch = groups->index(row, groups->columnOf(QStringLiteral("BranchAccountID")));
    editor->DBGrid1->setCurrentIndex(branch);
    auto picked = whenPickerShown([](TfmAccountsTree* p) {
        click(p->bbRefresh);
        pickAccount(p, QStringLiteral("1"));
    });
    editor->DBGrid1->scrollTo(branch);
    QTest::mouseClick(editor->DBGrid1->viewport(), Qt::LeftButton, {}, editor->DBGrid1->visualRect(branch).center());
    ASSERT_TRUE(*picked);
    ASSERT_EQ(groups->rowCount(), before + 1);
    EXPECT_EQ(groups->index(row, groups->columnOf(QStringLiteral("GroupName"))).data().toString(),
              QStringLiteral("الجملة"));
    const QString branchID = storedRows(QStringLiteral("select AccountID from Accounts where Code = '1'")).value(0);
    EXPECT_EQ(groups->index(row, groups->columnOf(QStringLiteral("BranchAccountID"))).data().toString(), branchID);

    // To the accounts and back: the row is still there.
    click(fmMain->sbAccounting);
    click(fmMain->sbClients);
    click(module->sbConfig);
    // The editor still lies over the settings page.
    ASSERT_EQ(module->tsConfig->findChild<TfmEditTable*>(), editor);
    ASSERT_TRUE(editor->isVisible());
    ASSERT_EQ(groups->rowCount(), before + 1);
    EXPECT_EQ(groups->index(row, groups->columnOf(QStringLiteral("GroupName"))).data().toString(),
              QStringLiteral("الجملة"));

    // Saved without a number, it asks for one; with it, it is stored.
    click(editor->bbSave);
    EXPECT_EQ(prompts->lastText(), QStringLiteral("لابد من كتابة رقم المجموعة (السجل رقم %1)").arg(row + 1));
    EXPECT_TRUE(noErrorShown());
    ASSERT_TRUE(groups->setData(groups->index(row, groups->columnOf(QStringLiteral("GroupID"))), 7));
    click(editor->bbSave);
    ASSERT_TRUE(noErrorShown());
    EXPECT_EQ(storedRows(QStringLiteral("select GroupName, BranchAccountID from ClientGroups where GroupID = 7")),
              QStringList{QStringLiteral("الجملة|") + branchID});
    EXPECT_TRUE(plus->isEnabled());

    // Two more with the keyboard alone, from the save button just pressed:
    // back into the grid, Insert for a new row, number and name typed with
    // Tab between the cells, the branch passed over and Tab past it to the
    // next new row; that one typed too, then Down as a user who goes on,
    // Ctrl+Tab to the save button and Enter. The row Down started and left
    // empty is not stored, and no button of the page under the editor fires.
    ASSERT_EQ(QApplication::focusWidget(), editor->bbSave);
    typeAhead(QStringLiteral("\u21e4"));
    ASSERT_EQ(QApplication::focusWidget(), editor->DBGrid1);
    typeAhead(QStringLiteral("\u2380"));
    ASSERT_EQ(groups->rowCount(), before + 2);
    typeAhead(QStringLiteral("2\tالتجزئة\t\t3\tالمؤسسات\u2193"));
    ASSERT_EQ(groups->rowCount(), before + 4);
    prompts->clear();
    typeAhead(QStringLiteral("\u2303\t\n"));
    EXPECT_EQ(module->tsConfig->findChild<TfmImportClients*>(), nullptr) << "the covered import button fired";
    EXPECT_TRUE(editor->isVisible());
    ASSERT_EQ(groups->rowCount(), before + 3);
    ASSERT_TRUE(noErrorShown());
    EXPECT_TRUE(prompts->recorded().empty()) << prompts->lastText().toStdString();
    EXPECT_EQ(storedRows(QStringLiteral("select GroupID, GroupName from ClientGroups where GroupID in (2, 3) "
                                        "order by GroupID")),
              (QStringList{QStringLiteral("2|التجزئة"), QStringLiteral("3|المؤسسات")}));

    // Closed, the focus goes back to the button that opened it, and the
    // page's buttons are within reach again.
    click(editor->bbClose);
    EXPECT_EQ(QApplication::focusWidget(), module->sbClientGroups);
    typeAhead(QStringLiteral("\t"));
    EXPECT_EQ(QApplication::focusWidget(), module->sbFileImport);
    click(module->sbFileImport);
    EXPECT_NE(module->tsConfig->findChild<TfmImportClients*>(), nullptr);
}
