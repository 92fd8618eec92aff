/*
 * Runs the clients window: a searchable client list, the instalment plans with their parts, and a
 * settings page for client administrators. Init must be called after construction; it creates the
 * Installment object, applies the user's rights and loads the list. Handlers take the chosen
 * record from the grid cells, act through Client or Installment on the shared transaction, and
 * reload. The index of cbType decides what sgInstallments holds, plans or parts, and so which
 * actions apply. Rights are applied twice: buttons are shown or hidden by them, and each writing
 * handler asks HasRight again.
 */
#include "TfmClientsMod.h"

#include "AmountWidth.h"
#include "ModulePageBar.h"
#include "ApplicationTitle.h"
#include "ClientGroupsEditor.h"
#include "CoveringPanel.h"
#include "DataSetModel.h"
#include "ExecPicker.h"
#include "FbTransaction.h"
#include "Formatting.h"
#include "LeftToRightColumn.h"
#include "Prompts.h"
#include "RightCheck.h"
#include "TSecurityClass.h"
#include "THejriDatePicker.h"
#include "TdmData.h"
#include "TfmAccountsTree.h"
#include "TfmCancelInstallmentPart.h"
#include "TfmClientReport.h"
#include "TfmConfig.h"
#include "TfmEditTable.h"
#include "TfmImportClients.h"
#include "TfmInstallmentReport.h"
#include "TfmMain.h"
#include "TfmNewClient.h"
#include "TfmNewInstallment.h"
#include "TfmPartsReport.h"
#include "TfmPayInstallments.h"
#include "TfmSelectInstallment.h"
#include "UsageReport.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

// Also the key by which an open groups editor is found again, so the editor's window title has to
// stay exactly this text.
const QString TfmClientsMod::GroupsEditorCaption = QStringLiteral("Edit Client Groups");
const QString TfmClientsMod::PaidPlanText = QStringLiteral("لا يُمكن حذف تقسيط سُدد أحد أقساطه بقيد");

namespace {

const QString ModuleKey = QStringLiteral("clients");
const QString DeleteFailedText = QStringLiteral("حدثت مشكلة أثناء الحذف");

void tell(QWidget* Parent, const QString& Text)
{
    prompts().message(Parent, ApplicationTitle::get(), Text, Prompts::Icon::None);
}

QPushButton* button(QWidget* Parent, const QString& Name, const QString& Text)
{
    auto* b = new QPushButton(Text, Parent);
    b->setObjectName(Name);
    return b;
}

QTableWidget* grid(QWidget* Parent, const QString& Name, const QStringList& Titles, const QList<int>& Widths)
{
    auto* g = new QTableWidget(0, int(Titles.size()), Parent);
    g->setObjectName(Name);
    g->setHorizontalHeaderLabels(Titles);
    // Whole-row, single selection is what selectedRow relies on: selectedRows lists a row only
    // when all of it is selected, and the callers expect one at most.
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->hide();
    for (int i = 0; i < Widths.size(); ++i)
        g->setColumnWidth(i, Widths[i]);
    return g;
}

void putCell(QTableWidget* Grid, int Row, int Column, const QString& Text)
{
    Grid->setItem(Row, Column, new QTableWidgetItem(Text));
}

// The selected row of a whole-row grid; -1 when none is.
int selectedRow(const QTableWidget* Grid)
{
    const QModelIndexList rows = Grid->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

// Shows the instalment picker and deletes it (unless it went with its
// parent): True with the chosen plan's id and title.
bool pickPlan(TfmSelectInstallment* Picker, int& PlanID, QString& Title)
{
    // exec runs an event loop of its own, during which the parent may close and take the picker
    // with it. The guarded pointer turns null in that case, and then neither the fields are read
    // nor the picker deleted a second time.
    QPointer<TfmSelectInstallment> picker = Picker;
    const bool chosen = picker->exec() == QDialog::Accepted && picker;
    if (!picker)
        return false;
    PlanID = picker->SelectedInstallmentID;
    Title = picker->SelectedTitle;
    delete picker.data();
    // PlanID and Title are written after a cancel too, so callers may use them only when this
    // returns true.
    return chosen && PlanID > 0;
}

// A page or panel whose content fills it and over which embedded dialogs
// stand, filling it too.
QWidget* hostContent(QWidget* Host)
{
    // The content and a dialog laid over it share cell 0,0 of this grid; embed adds its window to
    // the same cell, so both are resized with the host.
    auto* layout = new QGridLayout(Host);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget(Host);
    layout->addWidget(content, 0, 0);
    return content;
}

} // namespace

TfmClientsMod::TfmClientsMod(QWidget* parent)
    : QWidget(parent)
{
    // Closing the module destroys it, so FormClose runs from closeEvent and again from the
    // destructor.
    setAttribute(Qt::WA_DeleteOnClose);
    buildWindow();
    // Only the client store is made here. Installment stays null until Init, and the methods that
    // load the instalment grid return early while it is null.
    Client = new TClient(dmData->IBConnection1, dmData->SQLTransaction1);
}

TfmClientsMod::~TfmClientsMod()
{
    FormClose();
}

void TfmClientsMod::buildWindow()
{
    setObjectName(QStringLiteral("fmClientsMod"));
    setWindowTitle(QStringLiteral("العملاء"));
    setLayoutDirection(Qt::RightToLeft);

    QFrame* top = modulePageBar(this);
    sbClients = modulePageButton(top, QStringLiteral("sbClients"), QStringLiteral("العملاء"), true);
    sbInstallments = modulePageButton(top, QStringLiteral("sbInstallments"), QStringLiteral("التقسيط"), true);
    sbConfig = modulePageButton(top, QStringLiteral("sbConfig"), QStringLiteral("إعدادات"), true);
    sbClients->setChecked(true);
    SpeedButton1 = moduleCloseButton(top, QStringLiteral("SpeedButton1"));
    layOutPageBar(top, {sbClients, sbInstallments, sbConfig}, SpeedButton1);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setDocumentMode(true);

    // The clients page.
    tsClients = new QWidget;
    tsClients->setObjectName(QStringLiteral("tsClients"));
    auto* clientsLayout = new QVBoxLayout(tsClients);
    clientsLayout->setContentsMargins(0, 0, 0, 0);
    Panel1 = new QFrame(tsClients);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    clientsLayout->addWidget(Panel1);
    QWidget* clients = hostContent(Panel1);
    auto* clientsBody = new QVBoxLayout(clients);
    auto* searchRow = new QHBoxLayout;
    auto* searchLabel = new QLabel(QStringLiteral("بحث"), clients);
    edSearch = new QLineEdit(clients);
    edSearch->setObjectName(QStringLiteral("edSearch"));
    edSearch->setMaxLength(TClient::ClientNameLength);
    bbSearch = button(clients, QStringLiteral("bbSearch"), QStringLiteral("بحث"));
    bbSearch->setDefault(true);
    searchRow->addWidget(searchLabel);
    searchRow->addWidget(edSearch, 1);
    searchRow->addWidget(bbSearch);
    clientsBody->addLayout(searchRow);
    auto* clientsRow = new QHBoxLayout;
    sgClients = grid(clients, QStringLiteral("sgClients"),
                     {QStringLiteral("رقم العميل"), QStringLiteral("اﻹسم"), QStringLiteral("العنوان"),
                      QStringLiteral("رقم هاتف"), QStringLiteral("رقم البطاقة")},
                     {100, 200, 150, 100, 120});
    // Phone numbers and card ids read left to right.
    LeftToRightColumn(sgClients, ccPhone);
    LeftToRightColumn(sgClients, ccCardID);
    clientsRow->addWidget(sgClients, 1);
    auto* clientButtons = new QVBoxLayout;
    bbAdd = button(clients, QStringLiteral("bbAdd"), QStringLiteral("إضافة"));
    bbEdit = button(clients, QStringLiteral("bbEdit"), QStringLiteral("تعديل"));
    bbDeleteClient = button(clients, QStringLiteral("bbDeleteClient"), QStringLiteral("حذف"));
    bbClientReport = button(clients, QStringLiteral("bbClientReport"), QStringLiteral("تقرير"));
    bbInstallments = button(clients, QStringLiteral("bbInstallments"), QStringLiteral("تقسيط جديد"));
    bbViewInstallments = button(clients, QStringLiteral("bbViewInstallments"), QStringLiteral("تقسيط سابق"));
    for (QPushButton* b : {bbAdd, bbEdit, bbDeleteClient, bbClientReport, bbInstallments, bbViewInstallments})
        clientButtons->addWidget(b);
    clientButtons->addStretch(1);
    clientsRow->addLayout(clientButtons);
    clientsBody->addLayout(clientsRow, 1);
    PageControl1->addTab(tsClients, QStringLiteral("العملاء"));

    // The instalments page.
    tsInstallments = new QWidget;
    tsInstallments->setObjectName(QStringLiteral("tsInstallments"));
    QWidget* installments = hostContent(tsInstallments);
    auto* installmentsBody = new QVBoxLayout(installments);
    auto* viewRow = new QHBoxLayout;
    cbType = new QComboBox(installments);
    cbType->setObjectName(QStringLiteral("cbType"));
    // The order of the items is the order of the vw values that currentIndex is compared with
    // throughout, so an entry inserted or moved here needs the same change there.
    cbType->addItems({QStringLiteral("عرض آخر تقسيط"), QStringLiteral("عرض اﻷقساط الحالّة"),
                      QStringLiteral("عرض اﻷقساط الحالّة بتاريخ"), QStringLiteral("عرض أقساط عميل")});
    // Set before currentIndexChanged is connected further down, so cbTypeChange does not run while
    // the window is still being built.
    cbType->setCurrentIndex(vwLastPlans);
    deFromDate = new THejriDatePicker(installments);
    deFromDate->setObjectName(QStringLiteral("deFromDate"));
    deFromDate->hide();
    bbSearchInstallments = button(installments, QStringLiteral("bbSearchInstallments"), QStringLiteral("عرض"));
    bbReport = button(installments, QStringLiteral("bbReport"), QStringLiteral("تقرير"));
    bbSelectClient = button(installments, QStringLiteral("bbSelectClient"), QStringLiteral("إختيار تقسيط"));
    laInstallmentTitle = new QLabel(installments);
    laInstallmentTitle->setObjectName(QStringLiteral("laInstallmentTitle"));
    // Plan titles are free text; as plain text, any markup characters in them are shown as typed.
    laInstallmentTitle->setTextFormat(Qt::PlainText);
    viewRow->addWidget(cbType);
    viewRow->addWidget(deFromDate);
    viewRow->addWidget(bbSearchInstallments);
    viewRow->addWidget(bbSelectClient);
    viewRow->addWidget(laInstallmentTitle);
    viewRow->addStretch(1);
    viewRow->addWidget(bbReport);
    installmentsBody->addLayout(viewRow);
    auto* actionRow = new QHBoxLayout;
    bbPay = button(installments, QStringLiteral("bbPay"), QStringLiteral("سداد"));
    bbPayAll = button(installments, QStringLiteral("bbPayAll"), QStringLiteral("سداد الكل"));
    bbCancelPart = button(installments, QStringLiteral("bbCancelPart"), QStringLiteral("إلغاء"));
    bbDeleteInstallment = button(installments, QStringLiteral("bbDeleteInstallment"), QStringLiteral("حذف"));
    // Created hidden, so that nothing that writes is on view before Init has looked at the user's
    // rights.
    for (QPushButton* b : {bbPay, bbPayAll, bbCancelPart, bbDeleteInstallment}) {
        actionRow->addWidget(b);
        b->hide();
    }
    bbSelectClient->hide();
    laInstallmentTitle->hide();
    actionRow->addStretch(1);
    installmentsBody->addLayout(actionRow);
    // The titles and widths follow the ic column numbers by position. The three columns hidden
    // below carry the plan id, part id and state as text, which the handlers read back through
    // installmentCell.
    sgInstallments = grid(installments, QStringLiteral("sgInstallments"),
                          {QStringLiteral("رقم مسلسل"), QStringLiteral("التفاصيل"), QStringLiteral("العميل"),
                           QStringLiteral("القيمة"), QStringLiteral("تاريخ القسط"), QStringLiteral("PartID"),
                           QStringLiteral("الحالة"), QStringLiteral("تعليق"), QStringLiteral("StateID"),
                           QStringLiteral("اﻷقساط المدفوعة")},
                          {0, 250, 230, 100, 130, 0, 100, 200, 0, 120});
    for (int c : {int(icID), int(icPartID), int(icStateID)})
        sgInstallments->setColumnHidden(c, true);
    AmountColumns(sgInstallments, {icValue});
    // "3 / 12": the parts paid of the plan's parts, read in that order.
    LeftToRightColumn(sgInstallments, icPaid);
    installmentsBody->addWidget(sgInstallments, 1);
    PageControl1->addTab(tsInstallments, QStringLiteral("التقسيط"));

    // The settings page.
    tsConfig = new QWidget;
    tsConfig->setObjectName(QStringLiteral("tsConfig"));
    QWidget* config = hostContent(tsConfig);
    auto* configBody = new QVBoxLayout(config);
    sbClientGroups = button(config, QStringLiteral("sbClientGroups"), QStringLiteral("مجموعات العملاء"));
    sbFileImport = button(config, QStringLiteral("sbFileImport"), QStringLiteral("إضافة عملاء من ملف"));
    configBody->addWidget(sbClientGroups, 0, Qt::AlignTop | Qt::AlignRight);
    configBody->addWidget(sbFileImport, 0, Qt::AlignTop | Qt::AlignRight);
    configBody->addStretch(1);
    PageControl1->addTab(tsConfig, QStringLiteral("إعدادات"));
    // The page buttons at the top switch the pages; the tab bar would offer a second way around
    // their handlers.
    PageControl1->tabBar()->hide();

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(top);
    outer->addWidget(PageControl1, 1);

    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(sbClients, &QToolButton::clicked, this, [this] { sbClientsClick(); });
    connect(sbInstallments, &QToolButton::clicked, this, [this] { sbInstallmentsClick(); });
    connect(sbConfig, &QToolButton::clicked, this, [this] { sbConfigClick(); });
    connect(bbSearch, &QPushButton::clicked, this, [this] { bbSearchClick(); });
    connect(edSearch, &QLineEdit::returnPressed, this, [this] { bbSearchClick(); });
    // Selection changes are followed, not mouse clicks, so moving with the arrow keys updates the
    // buttons as well.
    connect(sgClients, &QTableWidget::itemSelectionChanged, this, [this] { sgClientsClick(); });
    connect(sgClients, &QTableWidget::cellDoubleClicked, this, [this] { sgClientsDblClick(); });
    connect(bbAdd, &QPushButton::clicked, this, [this] { bbAddClick(); });
    connect(bbEdit, &QPushButton::clicked, this, [this] { bbEditClick(); });
    connect(bbDeleteClient, &QPushButton::clicked, this, [this] { bbDeleteClientClick(); });
    connect(bbClientReport, &QPushButton::clicked, this, [this] { bbClientReportClick(); });
    connect(bbInstallments, &QPushButton::clicked, this, [this] { bbInstallmentsClick(); });
    connect(bbViewInstallments, &QPushButton::clicked, this, [this] { bbViewInstallmentsClick(); });
    // Fires for changes made in code too, which bbViewInstallmentsClick makes use of, but not when
    // the index stays the same.
    connect(cbType, &QComboBox::currentIndexChanged, this, [this] { cbTypeChange(); });
    connect(bbSearchInstallments, &QPushButton::clicked, this, [this] { bbSearchInstallmentsClick(); });
    connect(bbReport, &QPushButton::clicked, this, [this] { bbReportClick(); });
    connect(sgInstallments, &QTableWidget::itemSelectionChanged, this, [this] { sgInstallmentsClick(); });
    connect(sgInstallments, &QTableWidget::cellDoubleClicked, this, [this] { bbReportClick(); });
    connect(bbPay, &QPushButton::clicked, this, [this] { bbPayClick(); });
    connect(bbPayAll, &QPushButton::clicked, this, [this] { bbPayAllClick(); });
    connect(bbCancelPart, &QPushButton::clicked, this, [this] { bbCancelPartClick(); });
    connect(bbDeleteInstallment, &QPushButton::clicked, this, [this] { bbDeleteInstallmentClick(); });
    connect(bbSelectClient, &QPushButton::clicked, this, [this] { bbSelectClientClick(); });
    connect(sbClientGroups, &QPushButton::clicked, this, [this] { sbClientGroupsClick(); });
    connect(sbFileImport, &QPushButton::clicked, this, [this] { sbFileImportClick(); });
}

// Decides only what is shown. Without a main window or its security object the answer is no, so
// the writing buttons stay hidden.
bool TfmClientsMod::mayWrite() const
{
    return fmMain && fmMain->Security && fmMain->Security->CanUseClient();
}

void TfmClientsMod::embed(QWidget* Window, QWidget* Host)
{
    // Adding to the layout also reparents the window and makes it fill the host. A host without a
    // grid layout only becomes its parent, and the window then keeps its own size and place unless
    // CoverParent changes them.
    if (auto* layout = qobject_cast<QGridLayout*>(Host->layout()))
        layout->addWidget(Window, 0, 0);
    else
        Window->setParent(Host);
    // It covers the page under it: nothing of the list shows through, and
    // no key reaches the page's controls while it stands.
    Window->setAutoFillBackground(true);
    CoverParent(Window);
    Window->raise();
    Window->show();
}

void TfmClientsMod::Init()
{
    deFromDate->SetCalenderType(fmConfig && fmConfig->IsHijri() ? ctHejriCalen : ctGregorianCalen);
    // The day starts from the server's clock, so a workstation with a wrong date still begins with
    // the right one.
    deFromDate->SetDate(dmData->GetServerTime().date());

    PageControl1->setCurrentWidget(tsClients);
    PageControl1->tabBar()->hide();
    sbClients->setChecked(true);

    // Init may be called again; the earlier object is freed first, and a null pointer is harmless
    // to delete.
    delete Installment;
    Installment = new TInstallment(dmData->IBConnection1, dmData->SQLTransaction1);

    // Whatever writes is for users who may use clients.
    const bool write = mayWrite();
    for (QPushButton* b : {bbAdd, bbDeleteClient, bbInstallments})
        b->setVisible(write);
    // "تعديل" comes and goes with the chosen row in a place of its own, so
    // that the buttons below it stay where the user aims.
    QSizePolicy editPolicy = bbEdit->sizePolicy();
    // Space is kept only for users who may write. For the others the button never appears, and a
    // lasting gap would have no use.
    editPolicy.setRetainSizeWhenHidden(write);
    bbEdit->setSizePolicy(editPolicy);
    // So does "حذف" of the plans, above the grid: the rows stay under the
    // mouse when a click on a plan shows it.
    QSizePolicy deletePolicy = bbDeleteInstallment->sizePolicy();
    deletePolicy.setRetainSizeWhenHidden(write);
    bbDeleteInstallment->setSizePolicy(deletePolicy);
    const int view = cbType->currentIndex();
    // The last-plans view lists whole plans, while paying and cancelling act on single parts, so
    // these buttons need one of the other views.
    for (QPushButton* b : {bbPay, bbPayAll, bbCancelPart})
        b->setVisible(write && view != vwLastPlans);
    bbDeleteInstallment->hide();

    FillClients();

    // A user who is not a client administrator loses the button, the tab and the use of the page.
    // The disabled state is also what sbConfigClick checks, so even a direct call does not open
    // the page.
    const bool admin = fmMain && fmMain->Security && fmMain->Security->IsClientAdm();
    sbConfig->setVisible(admin);
    PageControl1->setTabVisible(PageControl1->indexOf(tsConfig), admin);
    tsConfig->setEnabled(admin);

    RecordActivity(ModuleKey, QJsonObject(), false);
}

void TfmClientsMod::closeEvent(QCloseEvent* Event)
{
    FormClose();
    Event->accept();
}

// The pointers are set to null because this runs twice, on closing and on destruction; the second
// run then deletes nothing. Handlers that test the pointers also stay quiet between the two.
void TfmClientsMod::FormClose()
{
    delete Client;
    Client = nullptr;
    delete Installment;
    Installment = nullptr;
}

void TfmClientsMod::SpeedButton1Click()
{
    close();
}

void TfmClientsMod::sbClientsClick()
{
    sbClients->setChecked(true);
    PageControl1->setCurrentWidget(tsClients);
    edSearch->setFocus();
}

// Only switches the page. Callers that have just placed a dialog there or fill the grid themselves
// use this, and so avoid the reload that sbInstallmentsClick adds.
void TfmClientsMod::showInstallmentsPage()
{
    sbInstallments->setChecked(true);
    PageControl1->setCurrentWidget(tsInstallments);
}

void TfmClientsMod::sbInstallmentsClick()
{
    showInstallmentsPage();
    RefreshInstallments();
}

void TfmClientsMod::sbConfigClick()
{
    if (!tsConfig->isEnabled())
        return;
    sbConfig->setChecked(true);
    PageControl1->setCurrentWidget(tsConfig);
}

// ---------------------------------------------------------------- clients

void TfmClientsMod::FillClients()
{
    // Fills the grid from the text in the search box, so a call after a deletion keeps the user's
    // current search.
    if (!Client)
        return;
    TClients clients;
    // After the error dialog the method goes on: the grid is rebuilt from whatever the search left
    // in the list, so rows of the earlier search do not stay behind.
    if (!Client->SearchClients(edSearch->text(), clients) && fmMain)
        TfmMain::ShowError(ModuleKey, QStringLiteral("خطأ"), Client->GetLastError(), true);
    {
        // Clearing and filling would otherwise report selection changes while rows are half
        // written. The blocker ends with this block, and sgClientsClick is then called once by
        // hand to bring the buttons in line.
        const QSignalBlocker block(sgClients);
        sgClients->clearContents();
        sgClients->setRowCount(int(clients.size()));
        for (int row = 0; row < clients.size(); ++row) {
            const TClientInfo& c = clients[row];
            const auto put = [&](int Col, const QString& Text) { putCell(sgClients, row, Col, Text); };
            put(ccID, QString::number(c.ClientID));
            put(ccName, c.ClientName);
            put(ccAddress, c.Address);
            put(ccPhone, c.Phone1);
            put(ccCardID, c.CardID);
        }
        sgClients->setCurrentCell(-1, -1);
    }
    sgClientsClick();
}

// The id is read back from the text of the first column. It is 0 when no row is chosen or the text
// is no number, and callers treat anything up to 0 as no client.
int TfmClientsMod::selectedClientID() const
{
    const int row = selectedRow(sgClients);
    const QTableWidgetItem* item = row >= 0 ? sgClients->item(row, ccID) : nullptr;
    return item ? item->text().toInt() : 0;
}

QString TfmClientsMod::selectedClientName() const
{
    const int row = selectedRow(sgClients);
    const QTableWidgetItem* item = row >= 0 ? sgClients->item(row, ccName) : nullptr;
    return item ? item->text() : QString();
}

void TfmClientsMod::bbSearchClick()
{
    FillClients();
}

void TfmClientsMod::sgClientsClick()
{
    const bool chosen = selectedClientID() > 0;
    // Editing is hidden without a choice, while the actions below are only disabled. The button
    // for earlier plans is not touched here; its handler returns by itself when no client is
    // chosen.
    bbEdit->setVisible(mayWrite() && chosen);
    // The other client actions act on the chosen client.
    for (QPushButton* b : {bbDeleteClient, bbClientReport, bbInstallments})
        b->setEnabled(chosen);
}

void TfmClientsMod::sgClientsDblClick()
{
    bbClientReportClick();
}

void TfmClientsMod::bbAddClick()
{
    if (!HasRight(this, {&TSecurityClass::CanUseClient}))
        return;
    auto* dialog = new TfmNewClient;
    // The dialog is made without a parent, and embed gives it one; it covers the client list until
    // it closes.
    embed(dialog, Panel1);
    dialog->SetupClientForm(true, 0);
}

void TfmClientsMod::bbEditClick()
{
    const int id = selectedClientID();
    if (id <= 0 || !HasRight(this, {&TSecurityClass::CanUseClient}))
        return;
    auto* dialog = new TfmNewClient;
    embed(dialog, Panel1);
    dialog->SetupClientForm(false, id);
}

void TfmClientsMod::bbClientReportClick()
{
    const int id = selectedClientID();
    if (id <= 0)
        return;
    // The report can be a local object: PrintClient hands the preview a finished document that
    // does not depend on it.
    TfmClientReport report;
    PrintClient(&report, id);
}

void TfmClientsMod::bbDeleteClientClick()
{
    const int id = selectedClientID();
    if (id <= 0 || !Client || !HasRight(this, {&TSecurityClass::CanUseClient}))
        return;
    if (!prompts().question(this, QStringLiteral("حذف عميل"),
                            QStringLiteral("هل تُريد حذف العميل: ") + selectedClientName()))
        return;
    // A success is committed before the user is told of it. A failure is rolled back before the
    // error dialog opens, so the shared transaction does not wait on the user and later work does
    // not inherit a half-done deletion.
    if (Client->DeleteClient(id)) {
        dmData->Commit();
        tell(this, QStringLiteral("تم حذف العميل"));
        FillClients();
    } else {
        dmData->SQLTransaction1->rollbackQuietly();
        TfmMain::ShowError(ModuleKey, DeleteFailedText, Client->GetLastError(), false);
    }
}

void TfmClientsMod::bbInstallmentsClick()
{
    const int id = selectedClientID();
    if (id <= 0 || !Client || !HasRight(this, {&TSecurityClass::CanUseClient}))
        return;
    TClientInfo info;
    // Read afresh and not taken from the grid, since the list does not hold the account. A failure
    // without an error text ends quietly.
    if (!Client->GetClientInfo(id, info)) {
        if (!Client->GetLastError().isEmpty())
            TfmMain::ShowError(ModuleKey, QStringLiteral("خطأ"), Client->GetLastError(), false);
        return;
    }
    // -1 stands for no account, and a plan is not started for such a client.
    if (info.AccountID == -1) {
        tell(this, QStringLiteral("هذا العميل ليس لديه حساب"));
        return;
    }
    auto* dialog = new TfmNewInstallment;
    embed(dialog, tsInstallments);
    // The dialog is placed on the instalments page while that page is still in the background; the
    // page is brought forward last, when the dialog is set up.
    dialog->SetupNewInstallment(id);
    showInstallmentsPage();
}

void TfmClientsMod::bbViewInstallmentsClick()
{
    const int id = selectedClientID();
    if (id <= 0)
        return;
    auto* picker = new TfmSelectInstallment(this);
    // Filled with the plans of the chosen client before it is shown, whereas bbSelectClientClick
    // opens the picker without naming a client.
    picker->FillClientInstallments(id, selectedClientName());
    int planID = 0;
    QString title;
    if (!pickPlan(picker, planID, title))
        return;
    laInstallmentTitle->setText(title);
    SelectedInstallmentID = planID;
    // A real change runs cbTypeChange, which empties the grid, so the parts are loaded only
    // afterwards. If this view was already chosen no signal comes, and the explicit calls below
    // still show the title and the parts.
    cbType->setCurrentIndex(vwPlanParts);   // with the effects of a view change
    laInstallmentTitle->show();
    showInstallmentsPage();
    ShowInstallmentParts();
}

// ---------------------------------------------------------------- instalments

void TfmClientsMod::resetInstallmentGrid(int Rows, bool Plans)
{
    // Switches the one grid between its two shapes. Plans show the total value and the paid count;
    // parts show the part's value, due date, state and comment. Cells are cleared first, so a
    // column that a shape leaves unfilled holds no text from the other.
    sgInstallments->clearContents();
    sgInstallments->setRowCount(Rows);
    sgInstallments->horizontalHeaderItem(icValue)->setText(Plans ? QStringLiteral("القيمة الكلية")
                                                                 : QStringLiteral("قيمة القسط"));
    for (int c : {int(icDueDate), int(icState), int(icComments)})
        sgInstallments->setColumnHidden(c, Plans);
    sgInstallments->setColumnHidden(icPaid, !Plans);
}

// Serves the due views and the parts of one plan alike; an empty list just clears the grid. The
// state is stored twice, as a name to read and as a number in a hidden column, and paying and
// cancelling go by the number.
void TfmClientsMod::fillParts(const TParts& Parts)
{
    const QSignalBlocker block(sgInstallments);
    resetInstallmentGrid(int(Parts.size()), false);
    for (int row = 0; row < Parts.size(); ++row) {
        const TInstallmentPart& p = Parts[row];
        const auto put = [&](int Col, const QString& Text) { putCell(sgInstallments, row, Col, Text); };
        put(icID, QString::number(p.InstallmentID));
        put(icTitle, p.Title);
        put(icClient, p.ClientName);
        put(icValue, FormatAmount(p.PartValue));
        put(icDueDate, FormatDate(p.DueDate));
        put(icPartID, QString::number(p.ID));
        put(icState, TInstallment::PartStateName(p.StateID));
        put(icComments, p.Comments);
        put(icStateID, QString::number(p.StateID));
    }
    // Done while signals are still blocked, so no row is chosen after a reload and
    // sgInstallmentsClick does not run for it.
    sgInstallments->setCurrentCell(-1, -1);
}

void TfmClientsMod::ShowLastInstallments()
{
    if (!Installment || !fmMain)
        return;
    TInstallments plans;
    // The user id goes into the read, so the list depends on who is signed in. After an error the
    // grid is still rebuilt from what was returned.
    if (!Installment->GetLastInstallments(plans, fmMain->UserID))
        TfmMain::ShowError(ModuleKey, QStringLiteral("خطأ"), Installment->GetLastError(), true);
    const QSignalBlocker block(sgInstallments);
    resetInstallmentGrid(int(plans.size()), true);
    for (int row = 0; row < plans.size(); ++row) {
        const TInstallmentInfo& i = plans[row];
        const auto put = [&](int Col, const QString& Text) { putCell(sgInstallments, row, Col, Text); };
        put(icID, QString::number(i.InstallmentID));
        put(icTitle, i.Title);
        put(icClient, i.ClientName);
        put(icValue, FormatAmount(i.TotalValue));
        // The paid count is asked for once per row, so a longer list means as many more calls.
        // With 3 parts paid and a Number of 12 the cell reads 3 / 12.
        put(icPaid, QString::number(Installment->PaidPartsCount(i.InstallmentID)) + QStringLiteral(" / ")
                        + QString::number(i.Number));
    }
    sgInstallments->setCurrentCell(-1, -1);
}

void TfmClientsMod::ShowDueParts()
{
    if (!Installment || !fmMain)
        return;
    TParts parts;
    // One read serves two views: true for the parts due now, false for those due by the chosen
    // day. The picker's date is passed in both cases.
    const bool beforeNow = cbType->currentIndex() == vwDueParts;
    if (!Installment->GetDueParts(parts, fmMain->UserID, beforeNow, deFromDate->GetDate()))
        TfmMain::ShowError(ModuleKey, QStringLiteral("خطأ"), Installment->GetLastError(), true);
    fillParts(parts);
}

void TfmClientsMod::ShowInstallmentParts()
{
    if (!Installment)
        return;
    TParts parts;
    // With no plan chosen yet the id is 0; the read is skipped and the grid comes out empty
    // without an error.
    if (SelectedInstallmentID > 0 && !Installment->GetInstallmentParts(parts, SelectedInstallmentID))
        TfmMain::ShowError(ModuleKey, QStringLiteral("خطأ"), Installment->GetLastError(), true);
    fillParts(parts);
}

void TfmClientsMod::RefreshInstallments()
{
    // Reloading clears the selection with signals blocked, so nothing else would hide the button
    // that belonged to the row chosen before.
    bbDeleteInstallment->hide();
    switch (cbType->currentIndex()) {
    case vwLastPlans:
        ShowLastInstallments();
        break;
    case vwDueParts:
    case vwDuePartsByDay:
        ShowDueParts();
        break;
    case vwPlanParts:
        ShowInstallmentParts();
        break;
    default:
        break;
    }
}

// Brings the controls in line with the new view. The last plans and the parts due now need no
// further input and load at once; the other two wait with an empty grid, so rows of the former
// view are not mistaken for theirs.
void TfmClientsMod::cbTypeChange()
{
    const int view = cbType->currentIndex();
    const bool write = mayWrite();
    for (QPushButton* b : {bbPay, bbPayAll, bbCancelPart})
        b->setVisible(write && view != vwLastPlans);
    deFromDate->setVisible(view == vwDuePartsByDay);
    bbSelectClient->setVisible(view == vwPlanParts);
    bbDeleteInstallment->hide();
    laInstallmentTitle->setVisible(view == vwPlanParts);
    if (view == vwLastPlans || view == vwDueParts) {
        RefreshInstallments();
    } else {
        // The day or the plan is chosen first.
        fillParts({});
    }
}

void TfmClientsMod::bbSearchInstallmentsClick()
{
    // The picker may hold a typed date that is not yet taken over; if it is not accepted the list
    // stays as it is.
    if (!AcceptTypedDates(this))
        return;
    RefreshInstallments();
}

int TfmClientsMod::selectedInstallmentRow() const
{
    return selectedRow(sgInstallments);
}

// Gives an empty text for row -1 and for cells a shape leaves unfilled, so callers can pass the
// result of selectedInstallmentRow unchecked. Such a text turns into id 0 and does not match the
// state "0".
QString TfmClientsMod::installmentCell(int Row, int Column) const
{
    const QTableWidgetItem* item = Row >= 0 ? sgInstallments->item(Row, Column) : nullptr;
    return item ? item->text() : QString();
}

void TfmClientsMod::sgInstallmentsClick()
{
    // Only the last-plans view has whole plans to delete; in the other views the button has
    // already been hidden by cbTypeChange.
    if (cbType->currentIndex() != vwLastPlans || !Installment)
        return;
    const int row = selectedInstallmentRow();
    if (row < 0 || !mayWrite()) {
        bbDeleteInstallment->hide();
        return;
    }
    // The button appears only for a plan whose paid count is 0. The count is read at this moment,
    // not taken from the text in the grid.
    bbDeleteInstallment->setVisible(Installment->PaidPartsCount(installmentCell(row, icID).toInt()) == 0);
}

void TfmClientsMod::bbDeleteInstallmentClick()
{
    const int row = selectedInstallmentRow();
    if (row < 0 || !HasRight(this, {&TSecurityClass::CanUseClient}))
        return;
    if (!prompts().question(this, QStringLiteral("حذف أقساط"),
                            QStringLiteral("هل تريد حذف اﻷقساط: ") + installmentCell(row, icTitle)))
        return;
    // The deletion uses an object of its own on the shared connection and transaction, so its
    // error text belongs to this action alone.
    TInstallment plans(dmData->IBConnection1, dmData->SQLTransaction1);
    const int planID = installmentCell(row, icID).toInt();
    // A part may have been paid with an entry since the row was chosen.
    if (plans.PaidPartsCount(planID) != 0) {
        tell(this, PaidPlanText);
        RefreshInstallments();
        return;
    }
    if (plans.DeleteInstallment(planID)) {
        plans.Commit();
        tell(this, QStringLiteral("تم الحذف"));
    } else {
        // The failed work is undone before the dialog opens, and the reload below then reads from
        // a clean start.
        dmData->SQLTransaction1->rollbackQuietly();
        TfmMain::ShowError(ModuleKey, DeleteFailedText, plans.GetLastError(), false);
    }
    RefreshInstallments();
}

void TfmClientsMod::bbPayClick()
{
    const int row = selectedInstallmentRow();
    if (row < 0 || cbType->currentIndex() == vwLastPlans || !HasRight(this, {&TSecurityClass::CanUseClient}))
        return;
    // Only parts in state 0 can be paid; for other rows the click does nothing.
    if (installmentCell(row, icStateID) != QStringLiteral("0"))
        return;
    // exec frees the dialog, which sets the guarded pointer to null, so the delete after it does
    // nothing. The pointer also covers the case where the module closes and takes the dialog with
    // it.
    QPointer<TfmPayInstallments> dialog = new TfmPayInstallments(this);
    dialog->InitPayForm();
    dialog->AddPayPart(installmentCell(row, icPartID).toInt());
    dialog->exec();   // frees the dialog when it closes
    delete dialog.data();
    RefreshInstallments();
}

void TfmClientsMod::bbPayAllClick()
{
    if (sgInstallments->rowCount() == 0 || cbType->currentIndex() == vwLastPlans
        || !HasRight(this, {&TSecurityClass::CanUseClient}))
        return;
    QPointer<TfmPayInstallments> dialog = new TfmPayInstallments(this);
    dialog->InitPayForm();
    int added = 0;
    // Takes the rows in the grid, not the selected one, and so pays what the current view lists.
    // With states 0, 1 and 0 in three rows, the first and third part are added and the dialog
    // opens.
    for (int row = 0; row < sgInstallments->rowCount(); ++row) {
        if (installmentCell(row, icStateID) != QStringLiteral("0"))
            continue;
        dialog->AddPayPart(installmentCell(row, icPartID).toInt());
        ++added;
    }
    if (added > 0) {
        dialog->exec();
        delete dialog.data();
        RefreshInstallments();
    } else {
        // Nothing was payable, so the dialog was never shown and has to be deleted by hand. The
        // data has not changed and no reload is needed.
        delete dialog.data();
    }
}

void TfmClientsMod::bbCancelPartClick()
{
    const int row = selectedInstallmentRow();
    if (row < 0 || cbType->currentIndex() == vwLastPlans || !HasRight(this, {&TSecurityClass::CanUseClient}))
        return;
    if (installmentCell(row, icStateID) != QStringLiteral("0"))
        return;
    QPointer<TfmCancelInstallmentPart> dialog = new TfmCancelInstallmentPart(this);
    dialog->SetupCancelPart(installmentCell(row, icPartID).toInt());
    // If the part could not be read, the dialog has only queued its own deletion and is destroyed
    // here at once. After a normal run the pointer is already null.
    delete dialog.data();
    RefreshInstallments();
}

void TfmClientsMod::showChosenPlan(int InstallmentID, const QString& Title)
{
    laInstallmentTitle->setText(Title);
    // Set before ShowInstallmentParts, which takes the plan from this member; later refreshes of
    // the same view use it too.
    SelectedInstallmentID = InstallmentID;
    laInstallmentTitle->show();
    ShowInstallmentParts();
}

void TfmClientsMod::bbSelectClientClick()
{
    int planID = 0;
    QString title;
    if (pickPlan(new TfmSelectInstallment(this), planID, title))
        showChosenPlan(planID, title);
}

void TfmClientsMod::bbReportClick()
{
    if (!AcceptTypedDates(this))
        return;
    const int view = cbType->currentIndex();
    // Rows in both of these views carry a plan id, so the report is of the selected row's plan.
    // The due views mix parts of several plans and get a list report instead.
    if (view == vwLastPlans || view == vwPlanParts)
        PrintInstallmentReport();
    else
        PrintPartsReport();
}

void TfmClientsMod::PrintInstallmentReport()
{
    const int row = selectedInstallmentRow();
    if (row < 0)
        return;
    TfmInstallmentReport report;
    report.PrintInstallment(installmentCell(row, icID).toInt());
}

void TfmClientsMod::PrintPartsReport()
{
    TfmPartsReport report;
    // The same two values that ShowDueParts reads with, so the printed list follows the chosen
    // view and day.
    report.PrintDueParts(cbType->currentIndex() == vwDueParts, deFromDate->GetDate());
}

// ---------------------------------------------------------------- settings

void TfmClientsMod::sbClientGroupsClick()
{
    if (!HasRight(this, {&TSecurityClass::IsClientAdm}))
        return;
    // Looks for an editor that already stands on the page and brings it back, so unsaved typing in
    // it is kept and a second copy is not opened.
    auto* editor = qobject_cast<TfmEditTable*>(
        TfmMain::FindFormByCaption(tsConfig, GroupsEditorCaption, TfmEditTable::staticMetaObject));
    if (!editor) {
        editor = new TfmEditTable;
        embed(editor, tsConfig);
        // The title must be set, because the search by caption above and in
        // ClientGroupBranchEditClick finds the editor by it.
        editor->setWindowTitle(GroupsEditorCaption);
        SetupClientGroupsEditor(editor);
        editor->DBGrid1->resizeColumnsToContents();
        // The branch cell can be opened with the mouse or from the keyboard; both ways end in the
        // same handler.
        connect(editor->DBGrid1, &QTableView::clicked, this, [this] { ClientGroupBranchEditClick(); });
        OpenBranchPickerByKey(editor, [this] { ClientGroupBranchEditClick(); });
    }
    editor->raise();
    editor->show();
    // The rows are typed in its grid.
    editor->DBGrid1->setFocus();
}

void TfmClientsMod::ClientGroupBranchEditClick()
{
    auto* editor = qobject_cast<TfmEditTable*>(
        TfmMain::FindFormByCaption(tsConfig, GroupsEditorCaption, TfmEditTable::staticMetaObject));
    if (!editor || !editor->Datasource1 || !fmAccountsTree)
        return;
    const QModelIndex current = editor->DBGrid1->currentIndex();
    // A click anywhere in the grid arrives here, so every column but the one holding the branch
    // account is passed over. Case is ignored in the comparison because Firebird reports unquoted
    // column names in capitals.
    if (!current.isValid()
        || editor->Datasource1->fieldAt(current.column()).compare(QStringLiteral("BranchAccountID"),
                                                                  Qt::CaseInsensitive) != 0)
        return;
    fmAccountsTree->ShowTree(QStringLiteral("اختيار فرع العملاء"), -1, true, true, 2, false);
    if (execPicker(fmAccountsTree, editor->DBGrid1) != QDialog::Accepted)
        return;
    // The chosen account is written through the model as an ordinary edit, so the grid shows it
    // like a typed value. A cancelled picker has returned above and leaves the cell alone.
    editor->Datasource1->setData(current, fmAccountsTree->SelectedAccountID, Qt::EditRole);
}

void TfmClientsMod::sbFileImportClick()
{
    if (!HasRight(this, {&TSecurityClass::IsClientAdm}))
        return;
    auto* window = new TfmImportClients;
    // The window is placed first and its groups are loaded afterwards. It covers the settings page
    // while it stands, so the button under it cannot be pressed again.
    embed(window, tsConfig);
    LoadImportGroups(window);
}
