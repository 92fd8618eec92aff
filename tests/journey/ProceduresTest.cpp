// The procedures module on the user's road: the module opened from the main
// window, a procedure group, a client group and a client added on its
// settings page, a procedure defined in the procedures editor, the procedure
// run for a client from its button, its receipt shown, the execution
// approved in the history and its entries found in the journal.

#include "Journey.h"

#include "DataSetModel.h"
#include "TfmEditTable.h"
#include "TfmNewClient.h"
#include "TdmData.h"
#include "TfmAccountingMod.h"
#include "TfmApproveProc.h"
#include "TfmMain.h"
#include "TfmNewProc.h"
#include "TfmProcEntry.h"
#include "TfmProcMod.h"
#include "TfmTransactions.h"
#include "UserInput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>

TEST_P(JourneyTest, AProcedureIsDefinedRunForAClientApprovedAndFoundInTheJournal)
{
    TfmAccountingMod* accounting = startAtAccounting();
    ASSERT_NE(accounting, nullptr);

    // ---- The module, from the main window ----
    clickTab(fmMain->PageControl1, fmMain->tsMain);
    click(fmMain->sbProcedures);
    auto* procedures = fmMain->findChild<TfmProcMod*>();
    ASSERT_NE(procedures, nullptr);
    ASSERT_TRUE(procedures->isVisible());
    EXPECT_FALSE(accounting->isVisible());
    EXPECT_TRUE(procedures->ProcButtons.isEmpty());

    // ---- The settings page: a procedure group, a client group, a client ----
    click(procedures->sbSettings);
    ASSERT_EQ(procedures->PageControl1->currentWidget(), procedures->tsConfig);
    auto appendRow = [](TfmEditTable* editor, const QList<std::pair<QString, QVariant>>& values) {
        DataSetModel* model = editor->Datasource1;
        const int row = model->rowCount();
        ASSERT_TRUE(model->insertRows(row, 1));
        for (const auto& v : values)
            ASSERT_TRUE(model->setData(model->index(row, model->columnOf(v.first)), v.second));
        ASSERT_TRUE(model->submit());
        click(editor->bbSave);
    };
    click(procedures->sbGroups);
    auto* groups = procedures->findChild<TfmEditTable*>();
    ASSERT_NE(groups, nullptr);
    EXPECT_EQ(groups->laTitle->text(), QStringLiteral("تعديل المجموعات"));
    // Beside the demo's own groups numbered 1.
    appendRow(groups, {{QStringLiteral("GROUPID"), 2}, {QStringLiteral("GROUPNAME"), QStringLiteral("رسوم")}});
    click(procedures->sbClientGroups);
    TfmEditTable* clientGroups = nullptr;
    for (auto* e : procedures->findChildren<TfmEditTable*>())
        if (e->windowTitle() == QStringLiteral("Edit Client Groups"))
            clientGroups = e;
    ASSERT_NE(clientGroups, nullptr);
    appendRow(clientGroups, {{QStringLiteral("GROUPID"), 2}, {QStringLiteral("GROUPNAME"), QStringLiteral("أفراد")}});
    ASSERT_TRUE(noErrorShown());
    EXPECT_EQ(storedRows(QStringLiteral("select GroupName from ProcGroups where GroupID = 2 union all "
                                        "select GroupName from ClientGroups where GroupID = 2")),
              (QStringList{QStringLiteral("رسوم"), QStringLiteral("أفراد")}));
    click(procedures->sbClients);
    TfmEditTable* clients = nullptr;
    for (auto* e : procedures->findChildren<TfmEditTable*>())
        if (e->windowTitle() == QStringLiteral("Edit Clients"))
            clients = e;
    ASSERT_NE(clients, nullptr);
    click(clients->bbAddNew);
    TfmNewClient* client = procedures->findChild<TfmNewClient*>();
    ASSERT_NE(client, nullptr);
    typeText(client->edClientName, QStringLiteral("سالم أحمد"));
    typeText(client->edCardID, QStringLiteral("501"));
    client->cbGroups->setCurrentIndex(0);
    click(client->bbAdd);
    ASSERT_TRUE(noErrorShown());
    EXPECT_EQ(storedRows(QStringLiteral("select ClientName from Clients")), QStringList{QStringLiteral("سالم أحمد")});

    // ---- The definition: a fixed fee and a stamp outside the total ----
    click(procedures->sbProcedures);
    TfmEditTable* definitions = nullptr;
    for (auto* e : procedures->findChildren<TfmEditTable*>())
        if (e->windowTitle() == QStringLiteral("Edit Procedures"))
            definitions = e;
    ASSERT_NE(definitions, nullptr);
    click(definitions->bbAddNew);
    TfmNewProc* form = nullptr;
    for (auto* f : procedures->findChildren<TfmNewProc*>())
        if (f->isVisible())
            form = f;
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->laTitle->text(), QStringLiteral("إضافة إجراء"));
    // The notes are written a few lines at a time, without scroll arrows.
    form->meNotes->setPlainText(QStringLiteral("رسوم سنوية\nتدفع عند التسجيل\nلا تسترد"));
    EXPECT_GE(form->meNotes->viewport()->height(), 4 * form->meNotes->fontMetrics().lineSpacing());
    EXPECT_FALSE(form->meNotes->verticalScrollBar()->isVisible());
    form->meNotes->clear();
    typeText(form->edProcName, QStringLiteral("رسوم تسجيل"));
    form->cbGroup->setCurrentIndex(0);
    form->cbEntryType->setCurrentIndex(etFixed);
    form->cxIncludeClient->setChecked(true);
    form->cxApprove->setChecked(true);
    auto setRow = [form](int row, const QStringList& cells) {
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = form->StringGrid1->item(row, c + 1);
            if (!item)
                form->StringGrid1->setItem(row, c + 1, item = new QTableWidgetItem);
            item->setText(cells[c]);
        }
    };
    // The first item typed into its row as a user types it: Tab from cell
    // to cell, each code followed by Enter, which makes it the account's
    // caption and leads from the debit cell to the credit cell.
    clickRow(form->StringGrid1, 0, TfmNewProc::ColName);
    typeAhead(QStringLiteral("رسوم\t150.5\t11\n41\n"));
    EXPECT_EQ(cell(form->StringGrid1, 0, TfmNewProc::ColName), QStringLiteral("رسوم"));
    EXPECT_EQ(cell(form->StringGrid1, 0, TfmNewProc::ColValue), QStringLiteral("150.5"));
    EXPECT_TRUE(cell(form->StringGrid1, 0, TfmNewProc::ColDebit).startsWith(QStringLiteral("[11] ")));
    EXPECT_TRUE(cell(form->StringGrid1, 0, TfmNewProc::ColCredit).startsWith(QStringLiteral("[41] ")));
    click(form->sbAdd);
    setRow(1, {QStringLiteral("طوابع"), QStringLiteral("2"), QStringLiteral("11"), QStringLiteral("41")});
    form->StringGrid1->setCurrentCell(1, TfmNewProc::ColDebit);
    pressEnter(form->StringGrid1);
    pressEnter(form->StringGrid1);
    form->StringGrid1->item(1, TfmNewProc::ColCalculated)->setCheckState(Qt::Unchecked);
    click(form->bbAdd);
    ASSERT_FALSE(form->isVisible()) << prompts->lastText().toStdString();
    ASSERT_TRUE(noErrorShown());
    EXPECT_TRUE(definitions->isVisible());
    EXPECT_EQ(definitions->sqEditTable->recordCount(), 1);

    // ---- The procedure's button, on the first page ----
    click(procedures->sbMain);
    ASSERT_EQ(procedures->ProcButtons.size(), 1);
    EXPECT_EQ(procedures->ProcButtons[0]->text(), QStringLiteral("رسوم تسجيل"));
    click(procedures->ProcButtons[0]);
    TfmProcEntry* entry = shownWindow<TfmProcEntry>();
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->laNeedApprove->isVisible());
    EXPECT_EQ(entry->laTotal->text(), QStringLiteral("152.50"));
    typeText(entry->edDetails, QStringLiteral("ملف 17"));
    typeText(entry->edSearchClient, QStringLiteral("سالم"));
    pressEnter(entry->edSearchClient);
    EXPECT_TRUE(entry->laClient->text().endsWith(QStringLiteral("سالم أحمد")));
    prompts->answerQuestion(true);
    click(entry->bbApply);
    ASSERT_TRUE(noErrorShown());
    EXPECT_EQ(shownWindow<TfmProcEntry>(), nullptr);
    QWidget* receipt = reportPreview();
    ASSERT_NE(receipt, nullptr);
    receipt->close();
    EXPECT_EQ(storedRows(QStringLiteral("select StateID, Title, Details from ProcHistory")),
              QStringList{QStringLiteral("2|رسوم تسجيل|ملف 17")});
    EXPECT_EQ(storedRows(QStringLiteral("select count(*) from Trans")), QStringList{"0"});

    // ---- Approval, from the history ----
    ASSERT_EQ(procedures->DBGrid1->rowCount(), 1);
    clickRow(procedures->DBGrid1, 0, TfmProcMod::ColTitle);
    ASSERT_TRUE(procedures->bbApprove->isEnabled());
    auto approved = whenShown<TfmApproveProc>([](TfmApproveProc* d) {
        EXPECT_EQ(d->laValue->text(), QStringLiteral("150.50 د.أ"));
        click(d->bbOk);
    });
    click(procedures->bbApprove);
    ASSERT_TRUE(*approved);
    ASSERT_TRUE(noErrorShown());
    EXPECT_EQ(cell(procedures->DBGrid1, 0, TfmProcMod::ColStateName), QStringLiteral("معتمدة"));
    // Approved by the administrator, not by the database login.
    EXPECT_EQ(cell(procedures->DBGrid1, 0, TfmProcMod::ColApprovedBy), AdminLogin);

    // ---- The journal: the combined entry, and the stamp's own entry ----
    click(procedures->BitBtn1);
    TfmAccountingMod* module = openAccounting();
    ASSERT_NE(module, nullptr);
    QTableWidget* journal = fmTransactions->StringGrid1;
    EXPECT_GE(rowOf(journal, TfmTransactions::ColTitle, QStringLiteral("إجراء: رسوم تسجيل, ملف 17")), 0);
    // The stamp's entry belongs to the same group, so the journal lists it too.
    EXPECT_GE(rowOf(journal, TfmTransactions::ColTitle, QStringLiteral("إجراء: طوابع, ملف 17")), 0);
    const QString group = storedRows(QStringLiteral("select GroupID from ProcHistory")).value(0);
    EXPECT_EQ(storedRows(QStringLiteral("select Title, GroupID from TransTitles order by EntryID")),
              (QStringList{QStringLiteral("إجراء: رسوم تسجيل, ملف 17|") + group,
                           QStringLiteral("إجراء: طوابع, ملف 17|") + group}));
    EXPECT_EQ(storedRows(QStringLiteral("select sum(Debit), sum(Credit) from Trans")), QStringList{"152.5|152.5"});
}
