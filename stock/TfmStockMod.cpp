/*
 * Builds and runs the stock module window, whose page buttons switch between a list of stock
 * actions, the settings and the reports. A search or refresh hands its conditions to fillList,
 * which starts a new listing; fetchRows reads it page by page, and gridScrolled asks for more as
 * the user nears the end. The listing state carries the position between those calls. Each row
 * keeps its ID, state and time in its first cell, and UpdateBatchButtons reads them from the
 * current row to decide what may be done with it. Adding, approving, deleting and attaching a
 * document go through other dialogs and data modules, then run the search again so that the list
 * shows what the database now holds.
 */
#include "TfmStockMod.h"

#include "AmountWidth.h"
#include "ModulePageBar.h"
#include "ModuleWindow.h"
#include "CoveringPanel.h"
#include "ErrorText.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "Formatting.h"
#include "NumberText.h"
#include "PlainLabel.h"
#include "Prompts.h"
#include "RightCheck.h"
#include "StockApproval.h"
#include "TAccount.h"
#include "TSecurityClass.h"
#include "TUser.h"
#include "TdmData.h"
#include "TfmAccountsTree.h"
#include "TfmBatchInsert.h"
#include "TfmMain.h"
#include "TfmNewDocument.h"
#include "TfmAddStockItem.h"
#include "TfmBill.h"
#include "TfmDiscoverExpiary.h"
#include "TfmEditItems.h"
#include "TfmEditStocks.h"
#include "TfmItemsMovement.h"
#include "TfmViewItems.h"
#include "UsageReport.h"
#include "PickerKey.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString ModuleKey = QStringLiteral("stock");

// Item data of a row's first cell.
constexpr int StateRole = Qt::UserRole;
// The time cell holds formatted text, so the real QDateTime is kept under this role for the
// deletion deadline to be compared with.
constexpr int TimeRole = Qt::UserRole + 1;

// The parent owns the button. The object name is set for lookups and style sheets and is not shown
// to the user.
QPushButton* button(QWidget* Parent, const QString& Name, const QString& Text)
{
    auto* b = new QPushButton(Text, Parent);
    b->setObjectName(Name);
    return b;
}

// Without a main window the viewer is 0, so the queries still run, with their rights conditions
// tested for user 0.
int viewerID()
{
    return fmMain ? fmMain->UserID : 0;
}

// One page of a listing, newest first: at most PageRows actions of
// Where (conditions on alias b, after "and") below :Before when After is
// set, of those whose recorder is unknown or shares a group with the viewer
// (:Viewer) and whose accounts the viewer may see (an account column that
// is NULL, or 0 or less as older versions stored it, names none), decided
// for each action by the engine. Read along the descending index on
// BatchID, a page costs the same however many actions or accounts there
// are.
QString pageSql(const QString& Where, bool After)
{
    // The page size is put in by arg() on this first literal alone, before the rest is joined on,
    // so a percent sign in Where is left as it is. When After is false the text has no :Before,
    // and the caller must then not set that parameter.
    return QStringLiteral(
               "select first %1 b.BatchID, b.BillID, a.ActionName, b.Title, b.BatchTime, b.TotalCost, b.Payed, "
               "s.StateName, ")
               .arg(TfmStockMod::PageRows)
           + TUser::RecorderSql(QStringLiteral("b.UserID"), QStringLiteral("b.UserName"))
           + QStringLiteral(" as UserName, b.Tax, st.StockName, b.StateID, b.DebitAccID, b.CreditAccID "
               "from StockBatches b "
               "left join StockActions a on a.ActionID = b.ActionID "
               "left join StockStatuses s on s.StateID = b.StateID "
               "left join Stocks st on st.StockID = b.StockID "
               "where (b.UserID is null or exists (select 1 from UserGroups g1 "
               "inner join UserGroups g2 on g2.GroupID = g1.GroupID "
               "where g1.UserID = b.UserID and g2.UserID = :Viewer)) "
               "and (coalesce(b.DebitAccID, 0) <= 0 or ")
           + TAccount::VisibleSql(QStringLiteral("b.DebitAccID"), QStringLiteral("Viewer"))
           + QStringLiteral(") and (coalesce(b.CreditAccID, 0) <= 0 or ")
           + TAccount::VisibleSql(QStringLiteral("b.CreditAccID"), QStringLiteral("Viewer")) + QStringLiteral(") ")
           + Where + (After ? QStringLiteral(" and b.BatchID < :Before") : QString())
           + QStringLiteral(" order by b.BatchID desc");
}

// A LIKE pattern that finds Text literally anywhere.
QString containsPattern(const QString& Text)
{
    // Backslash, percent and underscore get a backslash in front, so "5%" becomes "%5\%%" and
    // matches a literal percent sign. The query that uses the pattern must name the backslash in
    // its escape clause, or the added characters would count as text.
    QString escaped;
    for (QChar c : Text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

} // namespace

const QString TfmStockMod::NumberNotFoundText = QStringLiteral("رقم هذا  اﻹجراء غير موجود في ");
const QString TfmStockMod::TextNotFoundText = QStringLiteral("هذا المقطع غير موجود");
const QString TfmStockMod::CannotDeleteText = QStringLiteral("لا يمكن حذف هذا اﻹجراء بعد إعتماده");
const QString TfmStockMod::DeleteQuestionText = QStringLiteral("هل أنت متأكد من حذف اﻹجراء: ");
const QString TfmStockMod::DeleteCaption = QStringLiteral("حذف إجراء مخزن");
const QString TfmStockMod::DocumentAddedText = QStringLiteral("تمت إضافة الوثيقة");
const QString TfmStockMod::BadNumberText = QStringLiteral("رقم اﻹجراء لابد أن يكون رقماً صحيحاً بلا فواصل مثل 125");

TfmStockMod::TfmStockMod(QWidget* parent)
    : QWidget(parent)
{
    // FormCreate fills and hides widgets that buildWindow creates, so the building has to be done
    // first.
    startModuleWindow(this, [this] { buildWindow(); }, [this] { FormCreate(); }, &TfmMain::AppException);
}

TfmStockMod::~TfmStockMod() = default;

// Creates the widgets and connects them, with no database access; rights and stored data are
// applied afterwards in FormCreate.
void TfmStockMod::buildWindow()
{
    setObjectName(QStringLiteral("fmStockMod"));
    setWindowTitle(QStringLiteral("إدارة المخازن"));
    setLayoutDirection(Qt::RightToLeft);
    resize(1000, 640);

    QFrame* top = modulePageBar(this);
    sbMain = modulePageButton(top, QStringLiteral("sbMain"), QStringLiteral("إجراءات المخازن"));
    sbSettings = modulePageButton(top, QStringLiteral("sbSettings"), QStringLiteral("اﻹعدادات"));
    sbReports = modulePageButton(top, QStringLiteral("sbReports"), QStringLiteral("التقارير"));
    sbMain->setChecked(true);
    SpeedButton1 = moduleCloseButton(top, QStringLiteral("SpeedButton1"));
    layOutPageBar(top, {sbMain, sbSettings, sbReports}, SpeedButton1);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setDocumentMode(true);

    // The actions page.
    tsStock = new QWidget;
    tsStock->setObjectName(QStringLiteral("tsStock"));
    // The filter watches for resizes, so that an items browser laid over this page keeps its full
    // size.
    tsStock->installEventFilter(this);
    auto* body = new QHBoxLayout(tsStock);
    auto* side = new QVBoxLayout;
    bbAddBatch = button(tsStock, QStringLiteral("bbAddBatch"), QStringLiteral("إجراء"));
    bbApplyBill = button(tsStock, QStringLiteral("bbApplyBill"), QStringLiteral("إعتماد"));
    bbBill = button(tsStock, QStringLiteral("bbBill"), QStringLiteral("إيصال/فاتورة"));
    bbDelete = button(tsStock, QStringLiteral("bbDelete"), QStringLiteral("حذف"));
    bbViewItems = button(tsStock, QStringLiteral("bbViewItems"), QStringLiteral("اﻷصناف"));
    bbNewItem = button(tsStock, QStringLiteral("bbNewItem"), QStringLiteral("إضافة صنف جديد"));
    for (QPushButton* b : {bbAddBatch, bbApplyBill, bbBill, bbDelete, bbViewItems, bbNewItem})
        side->addWidget(b);
    gbDocs = new QGroupBox(QStringLiteral("الوثائق"), tsStock);
    gbDocs->setObjectName(QStringLiteral("gbDocs"));
    laAddNewDoc1 = linkLabel(gbDocs, QStringLiteral("laAddNewDoc1"), QStringLiteral("إضافة جديد"));
    laLinkDoc = linkLabel(gbDocs, QStringLiteral("laLinkDoc"), QStringLiteral("ربط بوثيقة"));
    laBrowseDocs = linkLabel(gbDocs, QStringLiteral("laBrowseDocs"), QStringLiteral("إستعراض"));
    auto* docs = new QVBoxLayout(gbDocs);
    for (QLabel* l : {laAddNewDoc1, laLinkDoc, laBrowseDocs}) {
        docs->addWidget(l);
        // QLabel has no clicked signal, so clicks on the links are picked up in eventFilter.
        l->installEventFilter(this);
    }
    side->addWidget(gbDocs);
    side->addStretch(1);
    body->addLayout(side);

    auto* main = new QVBoxLayout;
    auto* search = new QHBoxLayout;
    edBatchID = new QLineEdit(tsStock);
    edBatchID->setObjectName(QStringLiteral("edBatchID"));
    edBatchID->setPlaceholderText(QStringLiteral("رقم اﻹجراء"));
    edBatchDetail = new QLineEdit(tsStock);
    edBatchDetail->setObjectName(QStringLiteral("edBatchDetail"));
    edBatchDetail->setPlaceholderText(QStringLiteral("التفصيل"));
    // With every character escaped, 150 characters grow to 300, and the two outer percent signs
    // make 302, well within the varchar(600) the search casts the pattern to.
    edBatchDetail->setMaxLength(150);
    bbSearchBatch = button(tsStock, QStringLiteral("bbSearchBatch"), QStringLiteral("عرض"));
    cxSearchByAccount = new QCheckBox(QStringLiteral("بحث بحساب"), tsStock);
    cxSearchByAccount->setObjectName(QStringLiteral("cxSearchByAccount"));
    laAccount = plainLabel(tsStock, QStringLiteral("laAccount"), QStringLiteral("-"));
    search->addWidget(edBatchID);
    search->addWidget(edBatchDetail, 1);
    search->addWidget(bbSearchBatch);
    search->addWidget(cxSearchByAccount);
    search->addWidget(laAccount, 1);
    main->addLayout(search);
    laStockGrid = plainLabel(tsStock, QStringLiteral("laStockGrid"));
    main->addWidget(laStockGrid);
    DBGrid2 = new QTableWidget(0, ColumnCount, tsStock);
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    DBGrid2->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid2->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid2->verticalHeader()->hide();
    // Captions are assigned by position, so this order has to match the values of the Col
    // constants that fetchRows writes to. A new column needs a change in both places.
    DBGrid2->setHorizontalHeaderLabels({QStringLiteral("رقم مسلسل"), QStringLiteral("رقم الفاتورة"),
                                        QStringLiteral("اﻹجراء"), QStringLiteral("التفصيل"), QStringLiteral("الزمن"),
                                        QStringLiteral("مبلغ الفاتورة"), QStringLiteral("المبلغ المدفوع"),
                                        QStringLiteral("الحالة"), QStringLiteral("المستخدم"),
                                        QStringLiteral("الضريبة"), QStringLiteral("المخزن")});
    DBGrid2->horizontalHeader()->setSectionResizeMode(ColTitle, QHeaderView::Stretch);
    // The time and the kind of action are read whole, under captions read
    // whole.
    DBGrid2->horizontalHeader()->setSectionResizeMode(ColBatchTime, QHeaderView::ResizeToContents);
    DBGrid2->horizontalHeader()->setSectionResizeMode(ColActionName, QHeaderView::ResizeToContents);
    AmountColumns(DBGrid2, {ColTotalCost, ColPayed, ColTax});
    // Moving through the rows by keyboard gives no cellClicked, so eventFilter catches the key
    // releases and updates the buttons.
    DBGrid2->installEventFilter(this);
    connect(DBGrid2->verticalScrollBar(), &QScrollBar::valueChanged, this, &TfmStockMod::gridScrolled);
    main->addWidget(DBGrid2, 1);
    body->addLayout(main, 1);
    PageControl1->addTab(tsStock, QStringLiteral("المخازن"));

    // The settings page.
    tsManage = new QWidget;
    tsManage->setObjectName(QStringLiteral("tsManage"));
    auto* manage = new QVBoxLayout(tsManage);
    bbEditStocks = button(tsManage, QStringLiteral("bbEditStocks"), QStringLiteral("إعدادات المخازن"));
    bbEditItems = button(tsManage, QStringLiteral("bbEditItems"), QStringLiteral("إعدادات اﻷصناف"));
    manage->addWidget(bbEditStocks, 0, Qt::AlignRight);
    manage->addWidget(bbEditItems, 0, Qt::AlignRight);
    manage->addStretch(1);
    PageControl1->addTab(tsManage, QStringLiteral("إعدادات"));

    // The reports page.
    tsReports = new QWidget;
    tsReports->setObjectName(QStringLiteral("tsReports"));
    tsReports->installEventFilter(this);
    auto* reports = new QVBoxLayout(tsReports);
    cbStock = new QComboBox(tsReports);
    cbStock->setObjectName(QStringLiteral("cbStock"));
    bbStockReport = button(tsReports, QStringLiteral("bbStockReport"), QStringLiteral("تقرير المخزن"));
    bbBatchesReport = button(tsReports, QStringLiteral("bbBatchesReport"), QStringLiteral("تقرير اﻹجراءات"));
    bbItemsMovement = button(tsReports, QStringLiteral("bbItemsMovement"), QStringLiteral("حركة اﻷصناف"));
    bbExpiary = button(tsReports, QStringLiteral("bbExpiary"), QStringLiteral("إنتهاء الصلاحية"));
    reports->addWidget(cbStock, 0, Qt::AlignRight);
    for (QPushButton* b : {bbStockReport, bbBatchesReport, bbItemsMovement, bbExpiary})
        reports->addWidget(b, 0, Qt::AlignRight);
    reports->addStretch(1);
    PageControl1->addTab(tsReports, QStringLiteral("التقارير"));

    layOutModuleWindow(this, top, PageControl1);

    connect(sbMain, &QToolButton::clicked, this, [this] { sbMainClick(); });
    connect(sbSettings, &QToolButton::clicked, this, [this] { sbSettingsClick(); });
    connect(sbReports, &QToolButton::clicked, this, [this] { sbReportsClick(); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(bbSearchBatch, &QPushButton::clicked, this, [this] { bbSearchBatchClick(); });
    connect(edBatchID, &QLineEdit::returnPressed, this, [this] { bbSearchBatchClick(); });
    connect(edBatchDetail, &QLineEdit::returnPressed, this, [this] { bbSearchBatchClick(); });
    // textEdited fires for the user's typing but not for clear(). With textChanged, typing a
    // number would clear the other box, whose own signal would then clear the number just typed.
    connect(edBatchID, &QLineEdit::textEdited, this, [this] { edBatchIDKeyPress(); });
    connect(edBatchDetail, &QLineEdit::textEdited, this, [this] { edBatchDetailKeyPress(); });
    connect(cxSearchByAccount, &QCheckBox::clicked, this, [this] { cxSearchByAccountClick(); });
    // The account to search by is picked as the box is ticked; the key in
    // the box ticks it or picks again.
    OpenPickerByKey(cxSearchByAccount, [this] {
        // setChecked does not emit clicked, so the handler is called explicitly after it. Setting
        // the box first matters: the handler opens the account picker only when it finds the box
        // ticked.
        cxSearchByAccount->setChecked(true);
        cxSearchByAccountClick();
        return true;
    });
    connect(DBGrid2, &QTableWidget::cellClicked, this, [this] { DBGrid2CellClick(); });
    connect(bbAddBatch, &QPushButton::clicked, this, [this] { bbAddBatchClick(); });
    connect(bbDelete, &QPushButton::clicked, this, [this] { bbDeleteClick(); });
    connect(bbApplyBill, &QPushButton::clicked, this, [this] { bbApplyBillClick(); });
    connect(bbBill, &QPushButton::clicked, this, [this] { bbBillClick(); });
    connect(DBGrid2, &QTableWidget::cellDoubleClicked, this, [this] { bbBillClick(); });
    connect(bbViewItems, &QPushButton::clicked, this, [this] { bbViewItemsClick(); });
    connect(bbNewItem, &QPushButton::clicked, this, [this] { bbNewItemClick(); });
    connect(bbEditItems, &QPushButton::clicked, this, [this] { bbEditItemsClick(); });
    connect(bbEditStocks, &QPushButton::clicked, this, [this] { bbEditStocksClick(); });
    connect(bbStockReport, &QPushButton::clicked, this, [this] {
        StockReport.Execute(this, selectedStore(), cbStock->currentText());
    });
    connect(bbBatchesReport, &QPushButton::clicked, this, [this] {
        BatchesReport.Execute(this, selectedStore(), cbStock->currentText());
    });
    // The movement window is made at the first click, belongs to this window and is used again for
    // later clicks.
    connect(bbItemsMovement, &QPushButton::clicked, this, [this] {
        if (!ItemsMovement)
            ItemsMovement = new TfmItemsMovement(this);
        ItemsMovement->Execute(this);
    });
    // The expiry watch becomes a child of the reports page, where eventFilter keeps it fitted. It
    // is given the position in cbStock, whereas the two reports above are given a StockID.
    connect(bbExpiary, &QPushButton::clicked, this,
            [this] { TfmDiscoverExpiary::Open(tsReports, cbStock->currentIndex()); });
}

// False as well when the main window or its security object is missing, so writing stays off until
// a user's rights are known.
bool TfmStockMod::mayWrite() const
{
    return fmMain && fmMain->Security && fmMain->Security->CanUseStk();
}

// Both parts are needed. If the box is ticked and the picker cancelled before any account was
// chosen, the box stays ticked while the ID is still -1, and the list must then not be filtered.
bool TfmStockMod::AccountFilterActive() const
{
    return cxSearchByAccount->isChecked() && FilterAccountID != -1;
}

// Applies the user's rights and loads the stores once, as the window opens. A right changed later
// does not alter what is shown here, though the handlers that add and delete ask again.
void TfmStockMod::FormCreate()
{
    const bool admin = fmMain && fmMain->Security && fmMain->Security->IsStkAdm();
    PageControl1->setTabVisible(PageControl1->indexOf(tsManage), admin);
    // The enabled state of this page also serves as the permission flag that sbSettingsClick tests
    // before switching to it.
    tsManage->setEnabled(admin);
    sbSettings->setVisible(admin);
    bbNewItem->setVisible(admin);
    TaxAccountID = fmMain ? fmMain->TaxAccountID : 0;

    QStringList stores;
    // Names and IDs are filled together because selectedStore uses the position in cbStock as an
    // index into StockIDs. Sorting or filtering one without the other would report on the wrong
    // store.
    dmStock->FillStocks(stores, StockIDs);
    cbStock->addItems(stores);
    cbStock->setCurrentIndex(stores.isEmpty() ? -1 : 0);

    PageControl1->setCurrentWidget(tsStock);
    // The page buttons at the top do the switching, so the tab widget's own bar would only repeat
    // them.
    PageControl1->tabBar()->hide();

    const bool write = mayWrite();
    for (QWidget* w : {static_cast<QWidget*>(bbAddBatch), static_cast<QWidget*>(bbApplyBill),
                       static_cast<QWidget*>(bbDelete)}) {
        w->setVisible(write);
        w->setEnabled(write);
    }
    // This link stays visible without the write right but is disabled, and laAddNewDoc1Click tests
    // that state.
    laAddNewDoc1->setEnabled(write);
    laLinkDoc->setVisible(write);
    // Linking an archived document has no window yet.
    laLinkDoc->setEnabled(false);
    laAccount->setText(QStringLiteral("-"));

    if (fmMain) {
        int billID = 0;
        // The user's last bill number is recorded when the lookup finds one; with no bill, no
        // activity entry is made here.
        if (dmStock->LastBillIDOfUser(fmMain->UserInfo.UserID, billID)) {
            QJsonObject details;
            details.insert(QStringLiteral("LastBillID"), billID);
            RecordActivity(ModuleKey, details, false);
        }
    }
}

void TfmStockMod::closeEvent(QCloseEvent* Event)
{
    FormClose();
    Event->accept();
}

void TfmStockMod::FormClose()
{
}

void TfmStockMod::SpeedButton1Click()
{
    close();
}

void TfmStockMod::sbMainClick()
{
    PageControl1->setCurrentWidget(tsStock);
}

void TfmStockMod::sbSettingsClick()
{
    if (tsManage->isEnabled())
        PageControl1->setCurrentWidget(tsManage);
}

void TfmStockMod::sbReportsClick()
{
    PageControl1->setCurrentWidget(tsReports);
}

void TfmStockMod::tsStockEnter()
{
    // The list comes first because fillList makes the first row current, and the buttons are then
    // set from that row.
    RefreshBatches();
    ShowPricedColumns();
    // The buttons follow the current row from the start.
    UpdateBatchButtons();
}

void TfmStockMod::ShowPricedColumns()
{
    // The amounts are hidden rather than left out: fetchRows fills these cells either way, so no
    // new read is needed when the setting changes.
    const bool priced = fmMain && fmMain->PricedStock;
    for (int c : {ColTotalCost, ColPayed, ColTax})
        DBGrid2->setColumnHidden(c, !priced);
}

// ---- The list ----

int TfmStockMod::fillList(const QString& Where, const QList<QPair<QString, QVariant>>& Params, int Limit)
{
    // Starts a listing over: no position yet, more rows assumed, and a Limit of 0 meaning no cap.
    // The return value counts the rows of the first fetch, not all matches, so it is good for
    // telling none from some. The old rows are gone even if the new search finds nothing.
    listing = Listing{Where, Params, Limit, 0, true};
    {
        const QSignalBlocker block(DBGrid2);
        DBGrid2->clearContents();
        DBGrid2->setRowCount(0);
    }
    fetchRows(PageRows);
    // Gives the buttons and the Selected... methods a row to work on without a click.
    if (DBGrid2->rowCount() > 0)
        DBGrid2->setCurrentCell(0, ColTitle);
    return DBGrid2->rowCount();
}

void TfmStockMod::fetchRows(int Rows)
{
    // Adding rows can move the scroll bar, which calls gridScrolled and so this method again. The
    // flag stops a second read from starting inside the first and adding the same page twice.
    if (fetching)
        return;
    fetching = true;
    // The guard resets the flag on an exception too; otherwise one failed read would block all
    // later ones.
    const auto done = qScopeGuard([this] { fetching = false; });
    // Counts from the rows already shown and stops at the cap. With a Limit of 500, 450 rows shown
    // and 100 asked for, the target is 500, not 550.
    const int target = listing.Limit > 0 ? std::min(listing.Limit, DBGrid2->rowCount() + Rows)
                                         : DBGrid2->rowCount() + Rows;
    FbQuery q(dmData->IBConnection1, dmData->SQLTransaction1);
    const QSignalBlocker block(DBGrid2);
    while (listing.More && DBGrid2->rowCount() < target) {
        // A Before of 0 marks the first page, which has no lower bound. The same test decides
        // below whether :Before is set, so the text and the parameters stay in step.
        q.setSql(pageSql(listing.Where, listing.Before > 0));
        q.setParam(QStringLiteral("Viewer"), viewerID());
        q.setParams(listing.Params);
        if (listing.Before > 0)
            q.setParam(QStringLiteral("Before"), listing.Before);
        q.open();
        // A full page suggests that more may follow, a short one is the end. If the matches fill
        // the last page exactly, one further read finds nothing and ends the listing.
        listing.More = q.recordCount() == PageRows;
        for (q.first(); !q.eof(); q.next()) {
            const int batchID = q.field(QStringLiteral("BatchID")).asInteger();
            // Rows come in descending order, so after the loop this holds the lowest ID read, and
            // the next page starts just below it. Actions added meanwhile with higher IDs
            // therefore do not shift or repeat rows.
            listing.Before = batchID;
            // The cap can fall inside a page. With pages of 100 and a Limit of 250, the third page
            // stops after 50 rows.
            if (listing.Limit > 0 && DBGrid2->rowCount() >= listing.Limit) {
                listing.More = false;
                break;
            }
            const int row = DBGrid2->rowCount();
            DBGrid2->insertRow(row);
            const auto put = [&](int Col, const QString& Text) { DBGrid2->setItem(row, Col, new QTableWidgetItem(Text)); };
            put(ColBatchID, QString::number(batchID));
            // An action without a bill shows an empty cell instead of a number that could be taken
            // for a bill.
            put(ColBillID, q.field(QStringLiteral("BillID")).isNull()
                               ? QString()
                               : QString::number(q.field(QStringLiteral("BillID")).asInteger()));
            put(ColActionName, q.field(QStringLiteral("ActionName")).asString());
            put(ColTitle, q.field(QStringLiteral("Title")).asString());
            const QDateTime time = q.field(QStringLiteral("BatchTime")).asDateTime();
            put(ColBatchTime, FormatDateAndTime(time));
            put(ColTotalCost, FormatAmount(q.field(QStringLiteral("TotalCost")).asDouble()).trimmed());
            put(ColPayed, FormatAmount(q.field(QStringLiteral("Payed")).asDouble()).trimmed());
            put(ColStateName, q.field(QStringLiteral("StateName")).asString());
            put(ColUserName, q.field(QStringLiteral("UserName")).asString());
            put(ColTax, FormatAmount(q.field(QStringLiteral("Tax")).asDouble()).trimmed());
            put(ColStockName, q.field(QStringLiteral("StockName")).asString());
            QTableWidgetItem* first = DBGrid2->item(row, ColBatchID);
            first->setData(StateRole, q.field(QStringLiteral("StateID")).asInteger());
            first->setData(TimeRole, time);
        }
        q.close();
        // Covers a cap that falls on the end of a page, where the test inside the loop meets no
        // further row. With pages of 100 and a Limit of 200, More would still be true after the
        // second page and scrolling would keep asking.
        if (listing.Limit > 0 && DBGrid2->rowCount() >= listing.Limit)
            listing.More = false;
    }
}

void TfmStockMod::gridScrolled(int Value)
{
    // The next page comes when the last rows come into view.
    if (!listing.More || Value < DBGrid2->verticalScrollBar()->maximum() - 2)
        return;
    try {
        fetchRows(PageRows);
    } catch (const std::exception& e) {
        // Ending the listing keeps further scrolling from repeating the same error. The rows
        // already read stay, and the next fillList starts afresh.
        listing.More = false;
        TfmMain::AppException(ExceptionText(e));
    }
}

// The plain list is capped at ListLimit, while the searches by number or text pass 0 and may be
// scrolled to their end.
void TfmStockMod::RefreshBatches()
{
    QString where;
    QList<QPair<QString, QVariant>> params;
    if (AccountFilterActive()) {
        where = QStringLiteral("and (b.CreditAccID = :Acc or b.DebitAccID = :Acc)");
        params.append({QStringLiteral("Acc"), FilterAccountID});
    }
    fillList(where, params, ListLimit);
}

// A number takes precedence over a text, and with both boxes empty the plain list is read. Other
// handlers call this after a change, so it repeats whatever search stands in the boxes.
void TfmStockMod::bbSearchBatchClick()
{
    laStockGrid->clear();
    // toInt reads Latin digits only, so a number typed as ١٢٥ has to be turned into 125 first.
    const QString number = ArabicDigitsToLatin(edBatchID->text()).trimmed();
    const QString text = edBatchDetail->text().trimmed();
    if (!number.isEmpty()) {
        bool whole = false;
        // Fails for "12.5", for "1,250" and for values beyond the int range. The list on screen is
        // then left as it was.
        const int n = number.toInt(&whole);
        if (!whole) {
            prompts().message(this, windowTitle(), BadNumberText, Prompts::Icon::Warning);
        } else if (fillList(QStringLiteral("and (b.BatchID = :N or b.BillID = :N)"), {{QStringLiteral("N"), n}}, 0)
                   > 0) {
            laStockGrid->setText(QStringLiteral("إجراء رقم ") + edBatchID->text());
        } else {
            prompts().message(this, windowTitle(), NumberNotFoundText, Prompts::Icon::Information);
        }
    } else if (!text.isEmpty()) {
        // Without the cast the engine would size the parameter after the Title column, and a long
        // escaped pattern might not fit. The doubled backslash is a single one in the SQL and must
        // be the character containsPattern adds.
        QString where = QStringLiteral("and b.Title like cast(:Text as varchar(600)) escape '\\' ");
        QList<QPair<QString, QVariant>> params{{QStringLiteral("Text"), containsPattern(text)}};
        // The account filter narrows a text search as it does the plain list, but a search by
        // number ignores it.
        if (AccountFilterActive()) {
            where += QStringLiteral("and (b.CreditAccID = :Acc or b.DebitAccID = :Acc)");
            params.append({QStringLiteral("Acc"), FilterAccountID});
        }
        if (fillList(where, params, 0) > 0)
            laStockGrid->setText(QStringLiteral("بحث عن: ") + edBatchDetail->text());
        else
            prompts().message(this, windowTitle(), TextNotFoundText, Prompts::Icon::Information);
    } else {
        RefreshBatches();
    }
    // Done after every outcome, since the search may have emptied the list or moved the current
    // row.
    UpdateBatchButtons();
    ShowPricedColumns();
}

// The two boxes exclude each other: the search looks at the number first and would silently ignore
// a text beside it.
void TfmStockMod::edBatchIDKeyPress()
{
    edBatchDetail->clear();
}

void TfmStockMod::edBatchDetailKeyPress()
{
    edBatchID->clear();
}

void TfmStockMod::cxSearchByAccountClick()
{
    if (cxSearchByAccount->isChecked()) {
        // Without the accounts window the box stays ticked, but no account is picked and the list
        // is not read again.
        if (!fmAccountsTree)
            return;
        fmAccountsTree->ShowTree(QString(), -1, true, true, 1, false);
        // Cancelling keeps the account chosen before, if there is one, and the search below runs
        // with it.
        if (fmAccountsTree->exec() == QDialog::Accepted) {
            FilterAccountID = fmAccountsTree->SelectedAccountID;
            laAccount->setText(fmAccountsTree->SelectedText);
        }
    } else {
        // -1 is the value AccountFilterActive takes for no account, so ticking the box again does
        // not bring the old one back.
        FilterAccountID = -1;
        laAccount->setText(QStringLiteral("-"));
    }
    bbSearchBatchClick();
}

// The ID is read back from the visible text, so that column must stay a plain number: grouping or
// a prefix would make toInt give 0, which callers take for no selection.
int TfmStockMod::SelectedBatchID() const
{
    const int row = DBGrid2->currentRow();
    const QTableWidgetItem* item = row >= 0 ? DBGrid2->item(row, ColBatchID) : nullptr;
    return item ? item->text().toInt() : 0;
}

// Gives -1 without a row. UpdateBatchButtons also asks for a positive batch ID before it allows
// approval.
int TfmStockMod::SelectedStateID() const
{
    const int row = DBGrid2->currentRow();
    const QTableWidgetItem* item = row >= 0 ? DBGrid2->item(row, ColBatchID) : nullptr;
    return item ? item->data(StateRole).toInt() : -1;
}

// Without a row the result is an invalid QDateTime, which UpdateBatchButtons treats as not
// deletable.
QDateTime TfmStockMod::SelectedBatchTime() const
{
    const int row = DBGrid2->currentRow();
    const QTableWidgetItem* item = row >= 0 ? DBGrid2->item(row, ColBatchID) : nullptr;
    return item ? item->data(TimeRole).toDateTime() : QDateTime();
}

void TfmStockMod::UpdateBatchButtons()
{
    const int batchID = SelectedBatchID();
    gbDocs->setVisible(DBGrid2->rowCount() > 0);
    // isVisibleTo tells whether the box would show once the window does, so this also works before
    // the window is on screen, when isVisible would still be false.
    if (gbDocs->isVisibleTo(this)) {
        const bool readDocs = fmMain && fmMain->Security && fmMain->Security->CanReadDoc();
        // The database is asked about documents last, after the row and the read right have been
        // tested, which spares a query when the answer cannot matter.
        laBrowseDocs->setVisible(batchID > 0 && readDocs && dmData->HasBatchDocuments(batchID));
    }
    bbBill->setEnabled(batchID > 0);
    const bool write = mayWrite();
    const QDateTime time = SelectedBatchTime();
    // An action can be deleted for DeleteHours after its recorded time. If that were 24, the limit
    // would be 86400 seconds before now, and an action 25 hours old would be refused. The server's
    // time is used so that a wrong clock on the workstation does not move the limit.
    bbDelete->setEnabled(write && batchID > 0 && time.isValid()
                         && time > dmData->GetServerTime().addSecs(-DeleteHours * 3600));
    // Actions awaiting approval and preliminary bills may be approved.
    const int state = SelectedStateID();
    bbApplyBill->setEnabled(write && batchID > 0 && (state == StockState::Awaiting || state == StockState::Preliminary));
}

void TfmStockMod::bbApplyBillClick()
{
    const int batchID = SelectedBatchID();
    if (batchID <= 0)
        return;
    StockApproval::Approve(this, batchID, TaxAccountID);
    // Read again whatever the approval gave, since the state shown and the buttons that depend on
    // it may have changed.
    bbSearchBatchClick();
}

void TfmStockMod::DBGrid2CellClick()
{
    UpdateBatchButtons();
}

// ---- Writing ----

void TfmStockMod::bbAddBatchClick()
{
    if (!HasRight(this, {&TSecurityClass::CanUseStk}))
        return;
    auto* dialog = new TfmBatchInsert(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowFlag(Qt::Window);
    // WA_DeleteOnClose frees the dialog when exec ends, so it must not be touched after that. If
    // the preparation fails it is not opened and not closed, and has to be deleted by hand.
    if (dialog->InitBatchInsert(fmMain && fmMain->PricedStock))
        dialog->exec();
    else
        delete dialog;
    // A number left in the box would keep the list on that one search and hide the action just
    // added.
    edBatchID->clear();
    bbSearchBatchClick();
}

bool TfmStockMod::DeleteBatchWithEntry(int BatchID)
{
    // The stock data module takes the entry with the action, or neither
    // when the ledger refuses the entry (dated before the open date).
    return dmStock->DeleteBatch(BatchID);
}

void TfmStockMod::bbDeleteClick()
{
    if (!HasRight(this, {&TSecurityClass::CanUseStk}))
        return;
    // Time may have run on since the row was selected. If DeleteHours were 24, an action 23 hours
    // 50 minutes old when selected is refused when the click comes 15 minutes later.
    UpdateBatchButtons();
    if (bbDelete->isEnabled()) {
        const int batchID = SelectedBatchID();
        if (batchID <= 0) {
            prompts().message(this, windowTitle(), CannotDeleteText, Prompts::Icon::Information);
        } else {
            // A positive batch ID means that there is a current row, so the row index is valid
            // here.
            const QString title = DBGrid2->item(DBGrid2->currentRow(), ColTitle)->text();
            if (prompts().question(this, DeleteCaption, DeleteQuestionText + title)) {
                bool done = false;
                try {
                    done = DeleteBatchWithEntry(batchID);
                } catch (const std::exception& e) {
                    // Undoes what the failed deletion began and puts the reason where a plain
                    // false result is expected to leave it, so one error dialog serves both cases.
                    dmData->SQLTransaction1->rollbackQuietly();
                    dmStock->LastError = ExceptionText(e);
                }
                if (!done)
                    TfmMain::ShowError(ModuleKey, DeleteCaption, dmStock->LastError);
            }
        }
    }
    bbSearchBatchClick();
}

void TfmStockMod::laAddNewDoc1Click()
{
    // The click comes through the event filter and not from a button, so the disabled state has to
    // be tested here.
    if (!laAddNewDoc1->isEnabled() || !HasRight(this, {&TSecurityClass::CanUseStk}))
        return;
    const int batchID = SelectedBatchID();
    if (batchID <= 0 || !fmNewDocument)
        return;
    const QString title = DBGrid2->item(DBGrid2->currentRow(), ColTitle)->text();
    const int documentID = fmNewDocument->Execute(title, -1);
    // A negative result means there is no new document to link, and the list is just read again.
    if (documentID >= 0) {
        bool linked = dmData->LinkBatchDocument(batchID, documentID);
        if (linked) {
            try {
                dmData->Commit();
            } catch (const std::exception& e) {
                dmData->SQLTransaction1->rollbackQuietly();
                dmData->LastError = ExceptionText(e);
                // The link counts once it is committed. Without this a failed commit would still
                // be reported as a document added.
                linked = false;
            }
        }
        if (linked)
            prompts().message(this, windowTitle(), DocumentAddedText, Prompts::Icon::Information);
        else
            prompts().message(this, windowTitle(), QStringLiteral("حدث خطأ: ") + QLatin1Char('\n') + dmData->LastError,
                              Prompts::Icon::Critical);
    }
    bbSearchBatchClick();
}

void TfmStockMod::laBrowseDocsClick()
{
    // UpdateBatchButtons shows this link only for an action with documents and a user who may read
    // them, so its visibility stands for both. If the documents module opens, this window closes;
    // otherwise it stays.
    if (!laBrowseDocs->isVisible() || !fmMain)
        return;
    const int batchID = SelectedBatchID();
    if (batchID <= 0)
        return;
    const int documentID = dmData->GetBatchDocumentID(batchID);
    if (documentID <= 0)
        return;
    // The documents module asks for its read right itself.
    if (fmMain->ShowDocumentsModule(documentID))
        close();
}

void TfmStockMod::bbBillClick()
{
    // A double click on a row comes here without passing the button, so its enabled state cannot
    // be relied on and the ID is tested again.
    const int batchID = SelectedBatchID();
    if (batchID > 0 && fmBill)
        fmBill->ShowBill(batchID);
}

// Gives the StockID at the position chosen in cbStock, or -1 when there are no stores or the
// position lies outside the list.
int TfmStockMod::selectedStore() const
{
    const int index = cbStock->currentIndex();
    return index >= 0 && index < StockIDs.size() ? StockIDs.at(index) : -1;
}

void TfmStockMod::bbViewItemsClick()
{
    // The page must be the parent: eventFilter resizes the browser as a direct child of tsStock,
    // and bbNewItemClick finds it there to refresh it.
    auto* items = new TfmViewItems(tsStock);
    items->setAttribute(Qt::WA_DeleteOnClose);
    // The plain widget flag makes it a panel inside the page; as a window it would float apart and
    // its geometry would be taken as screen coordinates.
    items->setWindowFlags(Qt::Widget);
    // A panel over the page: nothing of the actions list shows through it.
    items->setAutoFillBackground(true);
    items->setGeometry(tsStock->rect());
    CoverParent(items);
    items->ResetList();
    // The browser is opened just for looking here, and nothing waits for a chosen item.
    items->bbSelect->hide();
    items->show();
    items->raise();
}

void TfmStockMod::bbNewItemClick()
{
    // Opened with show(), so this method returns at once and the lists behind stay usable. The
    // dialog frees itself on closing.
    auto* dialog = new TfmAddStockItem(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowFlag(Qt::Window);
    // The item lists standing open show the new item at once.
    connect(dialog, &TfmAddStockItem::itemAdded, this, [this](const QString& ItemCode) {
        // The item editor is shared and may be hidden, so it is told of the new item only while it
        // is open.
        if (fmEditItems && fmEditItems->isVisible())
            fmEditItems->ShowNewItem(ItemCode);
        for (TfmViewItems* items : tsStock->findChildren<TfmViewItems*>())
            if (items->isVisible())
                items->ResetList();
    });
    dialog->Prepare(fmMain && fmMain->PricedStock);
    dialog->show();
}

void TfmStockMod::bbEditItemsClick()
{
    if (!fmEditItems)
        return;
    fmEditItems->Prepare(fmMain && fmMain->PricedStock);
    fmEditItems->show();
}

void TfmStockMod::bbEditStocksClick()
{
    auto* dialog = new TfmEditStocks(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowFlag(Qt::Window);
    dialog->Prepare();
    // exec returns after the dialog is closed, and by then it may be freed. The stores are read
    // after that, so that the changes made in it are included.
    dialog->exec();
    // The stores may have changed: the reports' list follows.
    const QSignalBlocker block(cbStock);
    cbStock->clear();
    QStringList stores;
    dmStock->FillStocks(stores, StockIDs);
    cbStock->addItems(stores);
    // The selection returns to the first store, as the former position may now belong to another
    // one.
    cbStock->setCurrentIndex(stores.isEmpty() ? -1 : 0);
}

bool TfmStockMod::eventFilter(QObject* Watched, QEvent* Event)
{
    // Turns clicks on the two link labels into calls of their handlers.
    runLinkClick(this, Watched, Event,
                 {{laAddNewDoc1, &TfmStockMod::laAddNewDoc1Click}, {laBrowseDocs, &TfmStockMod::laBrowseDocsClick}});
    // The grid moves its current row on the key press, so by the release the buttons can be set
    // from the new row.
    if (Event->type() == QEvent::KeyRelease && Watched == DBGrid2) {
        DBGrid2CellClick();
    } else if (Event->type() == QEvent::Resize && Watched == tsStock) {
        // An items browser embedded in the page fills it.
        for (TfmViewItems* items : tsStock->findChildren<TfmViewItems*>(Qt::FindDirectChildrenOnly))
            items->setGeometry(tsStock->rect());
    } else if (Event->type() == QEvent::Resize && Watched == tsReports) {
        // So does an expiry watch over the reports page.
        for (TfmDiscoverExpiary* watch : tsReports->findChildren<TfmDiscoverExpiary*>(Qt::FindDirectChildrenOnly))
            watch->setGeometry(tsReports->rect());
    }
    // The base class returns false, so the watched widgets still get their events and handle keys
    // and resizes as usual.
    return QWidget::eventFilter(Watched, Event);
}
