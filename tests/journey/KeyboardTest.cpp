// The keyboard on the user's road. In every dialog that leads Enter from
// field to field, Enter typed in each field goes where the dialog leads (or
// stays) and never opens a picker or presses a button the field does not
// lead to; every picker opens by its key from the field it fills and gives
// its choice back to that field.

#include "Journey.h"

#include "DatePickerInput.h"
#include "DataSetModel.h"
#include "EntryGrid.h"
#include "PickerKey.h"
#include "TfmAccountingMod.h"
#include "TfmAccountsTree.h"
#include "TfmAddTrans.h"
#include "TfmAddStockItem.h"
#include "TfmBatchInsert.h"
#include "TfmChequesMod.h"
#include "TfmClientsMod.h"
#include "TfmEditTable.h"
#include "TfmInsertCheque.h"
#include "TfmMain.h"
#include "TfmMultiCheques.h"
#include "TfmMultiEntry.h"
#include "TfmNewClient.h"
#include "TfmNewInstallment.h"
#include "TfmNewProc.h"
#include "TfmProcEntry.h"
#include "TfmProcMod.h"
#include "TProcedure.h"
#include "TfmNewCashVoucher.h"
#include "TfmVerticalEntry.h"
#include "TfmSelectDay.h"
#include "TfmStockMod.h"
#include "TfmVoucherMod.h"
#include "THejriDatePicker.h"
#include "TfmConfig.h"
#include "TfmSales.h"
#include "TfmViewItems.h"
#include "TfmAddUser.h"
#include "TfmEditBanks.h"
#include "TfmNewBank.h"
#include "TfmSelectGeneralReport.h"
#include "TfmUsersMod.h"
#include "UserInput.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QLabel>
#include <QListWidget>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// The field a control belongs to, by its name: a date picker's editors are
// the picker's, a combo box's line the combo box's, a cell's editor its
// grid's (with the grid's current cell after "@": "sgDebit@0,1").
std::string fieldOf(QWidget* Widget)
{
    for (QWidget* w = Widget; w; w = w->parentWidget()) {
        if (auto* picker = qobject_cast<THejriDatePicker*>(w->parentWidget()))
            return picker->objectName().toStdString();
        if (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        std::string name = w->objectName().toStdString();
        if (auto* grid = qobject_cast<QAbstractItemView*>(w); grid && grid->currentIndex().isValid())
            name += "@" + std::to_string(grid->currentIndex().row()) + "," + std::to_string(grid->currentIndex().column());
        return name;
    }
    return "<nothing>";
}

// Watches for pickers while a dialog is walked: any modal window that comes
// up over it is noted by its title and cancelled at once.
class PickerWatch : public QObject
{
public:
    explicit PickerWatch(QWidget* Dialog)
        : dialog(Dialog)
    {
        timer.setInterval(5);
        connect(&timer, &QTimer::timeout, this, [this] { check(); });
        timer.start();
    }

    void check()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == dialog)
            return;
        opened << modal->windowTitle();
        if (auto* d = qobject_cast<QDialog*>(modal))
            d->reject();
        else
            modal->close();
    }

    QStringList opened;

private:
    QWidget* dialog;
    QTimer timer;
};

// One step of a walk: the keys typed, the field that has the focus after
// them, and the picker that the dialog itself opens on them (its title;
// none for most).
struct Step
{
    const char* keys;
    const char* field;
    const char* picker = nullptr;
};

} // namespace

class KeyboardRoad : public JourneyTest
{
protected:
    // Types each step's keys into Dialog as a user does, and checks where the
    // focus is after them, that no picker opened but the one the step names,
    // that no message came and that the dialog still stands.
    void walk(QWidget* Dialog, const char* Name, const std::vector<Step>& Steps)
    {
        ASSERT_NE(Dialog, nullptr) << Name;
        PickerWatch watch(Dialog);
        for (const Step& step : Steps) {
            SCOPED_TRACE(std::string(Name) + ": \"" + step.keys + "\"");
            const size_t prompted = prompts->recorded().size();
            watch.opened.clear();
            typeAhead(QString::fromUtf8(step.keys));
            watch.check();
            EXPECT_EQ(fieldOf(QApplication::focusWidget()), step.field);
            EXPECT_EQ(watch.opened.join(QLatin1Char('|')).toStdString(), step.picker ? step.picker : "");
            EXPECT_EQ(prompts->recorded().size(), prompted) << prompts->lastText().toStdString();
            EXPECT_TRUE(Dialog->isVisible());
            if (HasFailure() && !Dialog->isVisible())
                return;
        }
    }

    // walk for the modal dialog of class T that Button opens; the dialog is
    // cancelled afterwards. Check runs on the dialog after the walk.
    template <class T>
    void walkModal(QAbstractButton* Button, const char* Name, const std::vector<Step>& Steps,
                   std::function<void(T*)> Check = {})
    {
        auto ran = whenShown<T>([&](T* d) {
            walk(d, Name, Steps);
            if (Check)
                Check(d);
            if (d->isVisible())
                d->reject();
        });
        click(Button);
        EXPECT_TRUE(*ran) << Name;
    }
};

TEST_P(KeyboardRoad, EnterInEveryFieldGoesWhereItsDialogLeadsAndOpensNoPicker)
{
    TfmAccountingMod* accounting = startAtAccounting();
    ASSERT_NE(accounting, nullptr);

    // ---- The vouchers: a cheque received, a cheque paid, cash ----
    clickTab(fmMain->PageControl1, fmMain->tsMain);
    click(fmMain->sbVoucher);
    auto* vouchers = fmMain->paYard->findChild<TfmVoucherMod*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(vouchers, nullptr);
    struct Voucher
    {
        QPushButton* button;
        const char* name;
        std::vector<Step> steps;
        QDate chequeDate;
    };
    const Voucher kinds[] = {
        {vouchers->bbNewReceipt, "cheque receipt",
         {{"\u2193", "cbType"},            // the cheque method
          {"\n", "cbType"},
          {"\t", "cbAccount"},
          {"13\n", "cbAccount"},           // the code becomes the account
          {"\n", "edAmount"},
          {"\n", "edAmount"},              // no amount yet
          {"500\n", "edDetails"},
          {"\n", "edDetails"},             // no details yet
          {"شيك من زبون\n", "cbBankName"},
          {"بنك الإسكان\n", "edChequeNum"},
          {"1234\n", "cbBankAccountNo"},
          {"77\n", "cbTitle"},
          {"زبون\n", "deChequeDate"},
          {"15/03/2027\n", "cbReceivedOnBank"},
          {"\n", "cbReceivedOnBank"}},
         QDate(2027, 3, 15)},
        {vouchers->bbPayment, "cheque payment",
         {{"\u2193", "cbType"},
          {"\t13\n\n", "edAmount"},
          {"250\n", "edDetails"},
          {"شيك لمورد\n", "cbBank"},
          {"\n", "edChequeNum"},
          {"55\n", "deChequeDate"},        // the account number is the bank's
          {"16/03/2027\n", "deChequeDate"}},
         QDate(2027, 3, 16)},
        {vouchers->bbNewReceipt, "cash receipt",
         {{"\t13\n\n", "edAmount"},
          {"100\n", "edDetails"},
          {"نقداً\n", "edDetails"},
          {"\t", "cxOldDate"},
          {"\n", "cxOldDate"},
          {" \t", "deFromDate"},
          {"01/03/2026\n", "deFromDate"},
          {"\t", "cbTime"},
          {"\n", "cbTime"}},
         QDate()},
    };
    for (const Voucher& kind : kinds) {
        click(kind.button);
        auto* dialog = shownWindow<TfmNewCashVoucher>();
        walk(dialog, kind.name, kind.steps);
        if (!dialog)
            continue;
        if (kind.chequeDate.isValid()) {
            EXPECT_EQ(dialog->deChequeDate->GetDate().date(), kind.chequeDate) << kind.name;
        }
        dialog->close();
    }

    // ---- The cheque dialog: a cheque received ----
    clickTab(fmMain->PageControl1, fmMain->tsMain);
    click(fmMain->sbCheques);
    auto* cheques = fmMain->findChild<TfmChequesMod*>();
    ASSERT_NE(cheques, nullptr);
    walkModal<TfmInsertCheque>(cheques->bbAddOrigCheque, "cheque",
                               {{"\u2193", "cbBank"},            // outgoing, on to the bank
                                {"\u21e4\u2193", "cbBank"},      // incoming instead
                                {"\u2193", "edChequeNo"},        // the bank
                                {"\u21e4", "cbBankName"},
                                {"\n", "cbBankName"},            // nothing typed: nowhere
                                {"بنك الإسكان\n", "edChequeNo"},
                                {"\n", "edChequeNo"},
                                {"123\n", "cbBankAccountNo"},
                                {"77\n", "edValue"},
                                {"500\n", "cbTitle"},
                                {"زبون\n", "deChequeDate"},
                                {"15/03/2027\t", "cbAccount"},
                                {"13\n", "cbAccount"}},
                               [](TfmInsertCheque* d) {
                                   EXPECT_EQ(d->deChequeDate->GetDate().date(), QDate(2027, 3, 15));
                                   EXPECT_EQ(d->cbAccount->currentText(), QStringLiteral("[13] الذمم المدينة"));
                               });

    // ---- Many cheques: Enter on through a row's cells, the day picker
    // opening after the amount when the date is blank ----
    click(cheques->bbInsertMultiCheques);
    auto* many = cheques->findChild<TfmMultiCheques*>();
    ASSERT_NE(many, nullptr);
    chooseFromList(many->cbDirection, 0);   // outgoing: no drawer's bank name
    fmMain->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(fmMain->window()));
    clickRow(many->sgCheques, 0, TfmMultiCheques::ColNum);
    walk(many, "many cheques",
         {{"100\n", "sgCheques@0,1"},
          {"\n", "sgCheques@0,3"},                          // past the drawer's bank
          {"\n", "sgCheques@0,4"},
          {"زبون\n", "sgCheques@0,5"},
          {"250\n", "sgCheques@0,6", "إختيار يوم"},        // the day, picked (here cancelled)
          {"\n", "sgCheques@0,7"},
          {"21\n", "sgCheques@0,8"},
          {"دفعة\n", "sgCheques@1,0"}});
    EXPECT_EQ(many->CellText(0, TfmMultiCheques::ColAccount), QStringLiteral("[21] الذمم الدائنة"));
    click(many->bbCancel);

    // ---- Stock: a new item's code leads to its name; the item's code and
    // Enter in an action add its row and keep the code box ----
    clickTab(fmMain->PageControl1, fmMain->tsMain);
    click(fmMain->sbStock);
    auto* stock = fmMain->findChild<TfmStockMod*>();
    ASSERT_NE(stock, nullptr);
    click(stock->bbNewItem);
    auto* item = shownWindow<TfmAddStockItem>();
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(item));
    walk(item, "new item", {{"M-1\n", "edItemName"}});
    typeText(item->edItemName, QStringLiteral("حليب"));
    typeText(item->edUnitPrice, QStringLiteral("1.5"));
    typeText(item->edSalesPrice, QStringLiteral("2"));
    click(item->bbAdd);
    ASSERT_TRUE(noErrorShown());
    if (item->isVisible())
        item->close();
    auto action = whenShown<TfmBatchInsert>([&](TfmBatchInsert* d) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(d));
        // A supply, by the arrow key, Tab from the store leading to the kind.
        typeAhead(QStringLiteral("\t") + QString(d->ActionIDs.indexOf(1) + 1, QChar(0x2193)));
        ASSERT_EQ(d->ActionKind(), 1);
        click(d->edItemCode);
        walk(d, "stock action", {{"M-1\n", "edItemCode"}, {"M-1\n", "edItemCode"}});
        EXPECT_EQ(d->StringGrid1->rowCount(), 1);
        d->reject();
    });
    click(stock->bbAddBatch);
    EXPECT_TRUE(*action);

    // ---- A client's new plan: the total leads to the title, whose Enter
    // builds the schedule ----
    fmMain->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(fmMain->window()));
    clickTab(fmMain->PageControl1, fmMain->tsMain);
    click(fmMain->sbClients);
    auto* clients = fmMain->findChild<TfmClientsMod*>();
    ASSERT_NE(clients, nullptr);
    click(clients->bbAdd);
    auto* client = clients->Panel1->findChild<TfmNewClient*>();
    ASSERT_NE(client, nullptr);
    typeText(client->edClientName, QStringLiteral("سالم"));
    client->cbGroups->setCurrentIndex(0);
    click(client->cxAddAccount);   // a plan needs the client's account
    click(client->bbAdd);
    ASSERT_TRUE(noErrorShown());
    click(clients->bbSearch);
    const int clientRow = rowOf(clients->sgClients, TfmClientsMod::ccName, QStringLiteral("سالم"));
    ASSERT_GE(clientRow, 0);
    clickRow(clients->sgClients, clientRow, TfmClientsMod::ccName);
    click(clients->bbInstallments);
    auto* plan = clients->tsInstallments->findChild<TfmNewInstallment*>();
    ASSERT_NE(plan, nullptr);
    walk(plan, "new plan", {{"\n", "edTotalValue"}, {"1200\n", "edTitle"}, {"ثلاجة\n", "edTitle"}});
    EXPECT_EQ(plan->StringGrid1->rowCount(), plan->seParts->value());

    // ---- A procedure for a client, run: its title leads to the details,
    // the details to the client's search, whose Enter searches ----
    clickTab(fmMain->PageControl1, fmMain->tsMain);
    click(fmMain->sbProcedures);
    auto* procedures = fmMain->findChild<TfmProcMod*>();
    ASSERT_NE(procedures, nullptr);
    click(procedures->sbSettings);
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
    typeText(form->edProcName, QStringLiteral("فتح ملف"));
    form->cbGroup->setCurrentIndex(0);
    form->cbEntryType->setCurrentIndex(etNone);
    form->cxIncludeClient->setChecked(true);
    click(form->bbAdd);
    ASSERT_TRUE(noErrorShown());
    click(procedures->sbMain);
    ASSERT_EQ(procedures->ProcButtons.size(), 1);
    click(procedures->ProcButtons[0]);
    auto* run = shownWindow<TfmProcEntry>();
    ASSERT_NE(run, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(run));
    click(run->edTitle);
    walk(run, "procedure", {{"\n", "edDetails"}, {"ملف 7\n", "edSearchClient"}, {"سالم\n", "edSearchClient"}});
    EXPECT_TRUE(run->laClient->text().endsWith(QStringLiteral("سالم")));
    run->close();

    // ---- The entry editors ----
    accounting = openAccounting();
    ASSERT_NE(accounting, nullptr);
    walkModal<TfmAddTrans>(accounting->sbAddEntry, "double entry",
                           {{"100\n", "cbDebitAccount"},
                            {"51\n", "cbDebitAccount"},
                            {"\n", "cbCreditAccount"},
                            {"11\n\n", "edDetails"},
                            {"رواتب\n", "bbOk"},
                            {"\u21e4", "cxDocument"},
                            {"\n", "cxDocument"},
                            {"\u21e4", "cxOldDate"},
                            {"\n", "cxOldDate"},
                            {" \t", "deFromDate"},
                            {"01/03/2026\n", "deFromDate"},
                            {"\t", "cbTime"},
                            {"\n", "cbTime"}});
    walkModal<TfmMultiEntry>(accounting->sbMultiEntry, "multi-line entry",
                             {{"رواتب\n", "sgDebit@0,0"},
                              {"51\n", "sgDebit@0,0"},
                              {"\n", "sgDebit@0,1"},
                              {"700\n", "sgDebit@0,2"},
                              {"\n", "sgDebit@1,0"}});
    walkModal<TfmVerticalEntry>(accounting->sbVertical, "vertical entry",
                                {{"مبيعات\n", "sgEntry@0,0"},
                                 {"1500\n", "sgEntry@0,1"},
                                 {"\n", "sgEntry@0,2"},
                                 {"11\n", "sgEntry@0,3"},
                                 {"\n", "sgEntry@1,0"}});
}

namespace {

// The picker's key names itself in the hint of the picker's button.
::testing::AssertionResult hintNamesTheKey(const QAbstractButton* Button)
{
    if (Button->toolTip().endsWith(QStringLiteral(" F10")))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << Button->objectName().toStdString() << "'s hint is \""
                                         << Button->toolTip().toStdString() << "\"";
}

} // namespace

// Every picker by its key, F10, pressed in the field it fills as the user
// reached it (a click into it, or Tab from the field before where a click
// would open the picker itself): the picker comes up, and what is chosen in
// it stands in the field.
TEST_P(KeyboardRoad, EveryPickerOpensByItsKeyFromTheFieldItFills)
{
    TfmAccountingMod* accounting = startAtAccounting();
    ASSERT_NE(accounting, nullptr);

    // F10 where the focus is: the account picker that must come up gets Code
    // searched and chosen; Done checks what the field then shows.
    const auto account = [](const char* Name, const QString& Code, std::function<bool()> Done) {
        SCOPED_TRACE(Name);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        QWidget* window = QApplication::focusWidget()->window();
        auto shown = whenPickerShown([Code](TfmAccountsTree* p) { pickAccount(p, Code); });
        typeAhead(QStringLiteral("\u2469"));
        EXPECT_TRUE(*shown);
        EXPECT_TRUE(Done());
        // The keys typed next go on in the field's window.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->window(), window)
            << fieldOf(QApplication::focusWidget()) << " in " << QApplication::focusWidget()->window()->windowTitle().toStdString();
    };
    const auto textOf = [](QComboBox* Combo, const char* Text) {
        return [Combo, Text] { return Combo->currentText() == QString::fromUtf8(Text); };
    };

    // ---- The entry editors ----
    auto added = whenShown<TfmAddTrans>([&](TfmAddTrans* d) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(d));
        EXPECT_TRUE(hintNamesTheKey(d->bbSelDebitAcc));
        click(d->cbDebitAccount);
        account("debit account", QStringLiteral("51"), textOf(d->cbDebitAccount, "[51] الرواتب"));
        click(d->cbCreditAccount);
        account("credit account", QStringLiteral("11"), textOf(d->cbCreditAccount, "[11] الصندوق"));
        d->reject();
    });
    click(accounting->sbAddEntry);
    EXPECT_TRUE(*added);
    auto multi = whenShown<TfmMultiEntry>([&](TfmMultiEntry* d) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(d));
        clickRow(d->sgDebit, 0, 0);
        account("debit grid", QStringLiteral("51"), [d] { return d->sgDebit->cellText(0, 0) == QStringLiteral("[51] الرواتب"); });
        click(d->cxAllCredit);
        click(d->edCreditAccounts);
        account("credit branch", QStringLiteral("1"), [d] { return d->edCreditAccounts->text().startsWith(QStringLiteral("[1] ")); });
        d->reject();
    });
    click(accounting->sbMultiEntry);
    EXPECT_TRUE(*multi);
    auto vertical = whenShown<TfmVerticalEntry>([&](TfmVerticalEntry* d) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(d));
        clickRow(d->sgEntry, 0, 2);
        account("vertical grid", QStringLiteral("41"), [d] { return d->sgEntry->cellText(2, 0) == QStringLiteral("[41] المبيعات"); });
        d->reject();
    });
    click(accounting->sbVertical);
    EXPECT_TRUE(*vertical);
    auto report = whenShown<TfmSelectGeneralReport>([&](TfmSelectGeneralReport* d) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(d));
        if (!d->cxAccount->isChecked())
            click(d->cxAccount);
        click(d->lbAccounts);
        account("report's accounts", QStringLiteral("41"), [d] {
            return !d->lbAccounts->findItems(QStringLiteral("[41] المبيعات"), Qt::MatchExactly).isEmpty();
        });
        d->reject();
    });
    click(accounting->sbGeneralReport);
    EXPECT_TRUE(*report);

    // ---- A user's cash box ----
    fmMain->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(fmMain->window()));
    TfmUsersMod* users = openUsers();
    ASSERT_NE(users, nullptr);
    auto user = whenShown<TfmAddUser>([&](TfmAddUser* d) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(d));
        click(d->edCashAccount);
        account("user's cash box", QStringLiteral("11"),
                [d] { return d->edCashAccount->text() == QStringLiteral("[11] الصندوق"); });
        d->reject();
    });
    click(users->bbAdd);
    EXPECT_TRUE(*user);
    click(users->SpeedButton1);

    // ---- The vouchers ----
    clickTab(fmMain->PageControl1, fmMain->tsMain);
    click(fmMain->sbVoucher);
    auto* vouchers = fmMain->paYard->findChild<TfmVoucherMod*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(vouchers, nullptr);
    click(vouchers->bbNewReceipt);
    if (auto* d = shownWindow<TfmNewCashVoucher>(); d && QTest::qWaitForWindowActive(d)) {
        EXPECT_TRUE(hintNamesTheKey(d->bbSelAccount));
        click(d->cbAccount);
        account("voucher account", QStringLiteral("13"), textOf(d->cbAccount, "[13] الذمم المدينة"));
        EXPECT_EQ(QApplication::focusWidget(), d->edAmount);
        d->close();
    } else {
        ADD_FAILURE() << "no voucher dialog";
    }
    // A click into the main window makes it the active one again.
    fmMain->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(fmMain->window()));
    click(vouchers->cxAccount);
    account("vouchers of an account", QStringLiteral("13"),
            [vouchers] { return vouchers->laAccount->text() == QStringLiteral("[13] الذمم المدينة"); });

    // ---- The cheques ----
    clickTab(fmMain->PageControl1, fmMain->tsMain);
    click(fmMain->sbCheques);
    auto* cheques = fmMain->findChild<TfmChequesMod*>();
    ASSERT_NE(cheques, nullptr);
    auto cheque = whenShown<TfmInsertCheque>([&](TfmInsertCheque* d) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(d));
        click(d->cbAccount);
        account("cheque account", QStringLiteral("21"), textOf(d->cbAccount, "[21] الذمم الدائنة"));
        d->reject();
    });
    click(cheques->bbAddOrigCheque);
    EXPECT_TRUE(*cheque);
    fmMain->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(fmMain->window()));
    click(cheques->cxClient);
    account("cheques of a client", QStringLiteral("13"),
            [cheques] { return cheques->stAccountName->text() == QStringLiteral("[13] الذمم المدينة"); });
    // A bank's accounts show in labels: their pickers open by the key on
    // their own buttons, reached by Tab.
    click(cheques->sbSettings);
    click(cheques->bbEditBanks);
    auto* banks = cheques->findChild<TfmEditBanks*>();
    ASSERT_NE(banks, nullptr);
    auto bank = whenShown<TfmNewBank>([&](TfmNewBank* d) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(d));
        click(d->edBankAccountNo);
        typeAhead(QStringLiteral("\t"));
        ASSERT_EQ(QApplication::focusWidget(), d->bbSelectAccount);
        EXPECT_TRUE(hintNamesTheKey(d->bbSelectAccount));
        account("bank's account", QStringLiteral("12"),
                [d] { return d->stAccountName->text() == QStringLiteral("[12] البنك"); });
        d->reject();
    });
    click(banks->bbNew);
    EXPECT_TRUE(*bank);
    fmMain->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(fmMain->window()));
    click(cheques->sbMain);
    click(cheques->bbInsertMultiCheques);
    auto* many = cheques->findChild<TfmMultiCheques*>();
    ASSERT_NE(many, nullptr);
    // A click on the date or the account cell opens its picker by itself:
    // the user comes by Tab from the amount of an outgoing cheque's row.
    chooseFromList(many->cbDirection, 0);
    fmMain->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(fmMain->window()));
    clickRow(many->sgCheques, 0, TfmMultiCheques::ColValue);
    typeAhead(QStringLiteral("\t"));
    ASSERT_EQ(many->sgCheques->currentColumn(), TfmMultiCheques::ColDate);
    auto day = whenShown<TfmSelectDay>([](TfmSelectDay* p) { click(p->bbSelect); });
    typeAhead(QStringLiteral("\u2469"));
    EXPECT_TRUE(*day);
    EXPECT_FALSE(many->CellText(0, TfmMultiCheques::ColDate).isEmpty());
    if (many->sgCheques->currentColumn() != TfmMultiCheques::ColAccount)
        typeAhead(QStringLiteral("\t"));
    account("cheque row's account", QStringLiteral("21"),
            [many] { return many->CellText(0, TfmMultiCheques::ColAccount) == QStringLiteral("[21] الذمم الدائنة"); });
    click(many->bbCancel);

    // ---- The client groups' branch, in the clients and in the procedures
    // window: a click on its cell opens the chart by itself, so the user
    // comes by Tab from the group's name ----
    const QString assets = storedRows(QStringLiteral("select AccountID from Accounts where Code = '1'")).value(0);
    const auto branchByKey = [&](const char* Name, TfmEditTable* Editor) {
        SCOPED_TRACE(Name);
        ASSERT_NE(Editor, nullptr);
        DataSetModel* groups = Editor->Datasource1;
        const int name = groups->columnOf(QStringLiteral("GroupName"));
        const int branch = groups->columnOf(QStringLiteral("BranchAccountID"));
        ASSERT_EQ(branch, name + 1);
        const QModelIndex first = groups->index(0, name);
        QTest::mouseClick(Editor->DBGrid1->viewport(), Qt::LeftButton, {}, Editor->DBGrid1->visualRect(first).center());
        typeAhead(QStringLiteral("\t"));
        ASSERT_EQ(Editor->DBGrid1->currentIndex().column(), branch);
        EXPECT_TRUE(Editor->DBGrid1->horizontalHeader()->toolTip().endsWith(QStringLiteral(" F10")));
        account(Name, QStringLiteral("1"),
                [groups, branch, assets] { return groups->index(0, branch).data().toString() == assets; });
    };
    fmMain->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(fmMain->window()));
    clickTab(fmMain->PageControl1, fmMain->tsMain);
    click(fmMain->sbClients);
    auto* clients = fmMain->findChild<TfmClientsMod*>();
    ASSERT_NE(clients, nullptr);
    click(clients->sbConfig);
    click(clients->sbClientGroups);
    branchByKey("client groups of the clients window", clients->tsConfig->findChild<TfmEditTable*>());
    clickTab(fmMain->PageControl1, fmMain->tsMain);
    click(fmMain->sbProcedures);
    auto* procedures = fmMain->findChild<TfmProcMod*>();
    ASSERT_NE(procedures, nullptr);
    click(procedures->sbSettings);
    click(procedures->sbClientGroups);
    TfmEditTable* groups = nullptr;
    for (auto* e : procedures->findChildren<TfmEditTable*>())
        if (e->windowTitle() == QStringLiteral("Edit Client Groups"))
            groups = e;
    branchByKey("client groups of the procedures window", groups);

    // ---- Stock: the account to search by, an action's account and item,
    // the point of sale's item ----
    clickTab(fmMain->PageControl1, fmMain->tsMain);
    click(fmMain->sbStock);
    auto* stock = fmMain->findChild<TfmStockMod*>();
    ASSERT_NE(stock, nullptr);
    // Ticking the box picks at once (by the mouse, here the debtors); the
    // key in the box picks again.
    auto ticked = whenPickerShown([](TfmAccountsTree* p) { pickAccount(p, QStringLiteral("13")); });
    click(stock->cxSearchByAccount);
    EXPECT_TRUE(*ticked);
    ASSERT_TRUE(QTest::qWaitForWindowActive(fmMain->window()));
    account("stock actions of an account", QStringLiteral("21"),
            [stock] { return stock->laAccount->text() == QStringLiteral("[21] الذمم الدائنة"); });
    auto action = whenShown<TfmBatchInsert>([&](TfmBatchInsert* d) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(d));
        typeAhead(QStringLiteral("\t") + QString(d->ActionIDs.indexOf(1) + 1, QChar(0x2193)));
        ASSERT_EQ(d->ActionKind(), 1);
        // A click on the account picks at once (here the debtors); the key
        // in it picks again.
        auto clicked = whenPickerShown([](TfmAccountsTree* p) { pickAccount(p, QStringLiteral("13")); });
        click(d->edAccount);
        EXPECT_TRUE(*clicked);
        ASSERT_TRUE(QTest::qWaitForWindowActive(d));
        account("stock action's account", QStringLiteral("21"),
                [d] { return d->edAccount->text() == QStringLiteral("[21] الذمم الدائنة"); });
        click(d->edItemCode);
        auto browsed = whenShown<TfmViewItems>([](TfmViewItems* v) { v->reject(); });
        typeAhead(QStringLiteral("\u2469"));
        EXPECT_TRUE(*browsed) << "the item browser of a stock action";
        d->reject();
    });
    click(stock->bbAddBatch);
    EXPECT_TRUE(*action);
    fmMain->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(fmMain->window()));
    clickTab(fmMain->PageControl1, fmMain->tsMain);
    click(fmMain->sbSales);
    TfmSales* sales = fmSales;
    ASSERT_NE(sales, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(sales));
    // The point of sale's product field acts on its own keys alone: F10
    // there opens nothing, and the number typed before it is added by Enter.
    EXPECT_FALSE(hintNamesTheKey(sales->SpeedButton1));
    {
        PickerWatch watch(sales);
        typeAhead(QStringLiteral("A\u2469"));
        QTest::qWait(50);
        watch.check();
        EXPECT_EQ(watch.opened.join(QLatin1Char('|')).toStdString(), "") << "the point of sale's product field";
    }
    EXPECT_EQ(QApplication::focusWidget(), sales->edItemCode);
    EXPECT_EQ(sales->edItemCode->text(), QStringLiteral("A"));
    sales->close();

    // ---- The settings' accounts ----
    fmMain->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(fmMain->window()));
    clickTab(fmMain->PageControl1, fmMain->tsManage);
    auto settings = whenShown<TfmConfig>([&](TfmConfig* w) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        clickTab(w->PageControl1, w->tsCheques);
        click(w->edRecChequesAccID);
        account("settings' cheques under collection", QStringLiteral("14"),
                [w] { return w->edRecChequesAccID->text() == QStringLiteral("14"); });
        w->reject();
    });
    click(fmMain->sbConfig);
    EXPECT_TRUE(*settings);
}

INSTANTIATE_TEST_SUITE_P(Engines, KeyboardRoad,
                         ::testing::Values(TestDatabase::Mode::Embedded, TestDatabase::Mode::Server),
                         [](const ::testing::TestParamInfo<TestDatabase::Mode>& info) {
                             return info.param == TestDatabase::Mode::Embedded ? std::string("Embedded")
                                                                               : std::string("Server");
                         });
