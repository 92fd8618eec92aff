/*
 * Edits the stock items and the units of the current item through two cached queries on one shared
 * transaction. OpenItems loads the list; each move, open or close of it runs sqItemsAfterScroll,
 * which refills the edit box and reads that item's units. Typing in the box goes through EditField
 * into the current row, and nothing reaches the database until a save button is pressed. Both
 * saves pass through RunSave: they renew the transaction, check the changed rows, apply them and
 * commit, or roll back and put the edits back. Commits and rollbacks close both queries, so the
 * order of saving and restoring their state matters throughout.
 */
#include "TfmEditItems.h"

#include "AmountWidth.h"
#include "ColumnLengths.h"
#include "DBNavigator.h"
#include "DBGrid.h"
#include "DataSetModel.h"
#include "FbError.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "PlainLabel.h"
#include "ShownTextDelegate.h"
#include "Prompts.h"
#include "RightCheck.h"
#include "StockItemChecks.h"
#include "StockItemsGrid.h"
#include "StockRights.h"
#include "TSecurityClass.h"
#include "TdmData.h"
#include "TextLimit.h"
#include "TfmAddStockItem.h"
#include "TfmMain.h"
#include "WholeNumberValidator.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

TfmEditItems* fmEditItems = nullptr;

namespace {

const QString Caption = QStringLiteral("أضافة وتعديل اﻷصناف");

// Ends with a space because OpenItems appends either the order clause or the search condition
// straight to it.
const QString ItemsSelect = QStringLiteral(
    "select ItemID, ItemCode, ItemName, Location, Info, MinCount, HasExpiary, DefaultExpiaryDays from Items ");

// A refusal that undoes a save and is told to the user as it is.
struct Refusal
{
    // Not a std::exception, so a handler for those does not see it: RunSave catches it by type,
    // and the catch-all blocks in SaveItems and SaveUnits still undo the save before it gets
    // there.
    QString text;
};

QLineEdit* lineEdit(QWidget* parent, const QString& name, int maxLength)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    // A length of 0 sets no limit here; the number boxes are bounded by their validators instead.
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    return edit;
}

} // namespace

// Builds the widgets only. The queries are made by the first OpenItems, so until then sqItems and
// sqSubUnits are null and the handlers have to allow for that.
TfmEditItems::TfmEditItems(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setWindowTitle(Caption);
    resize(900, 620);

    edSearch = lineEdit(this, QStringLiteral("edSearch"), 0);
    bbSearch = new QPushButton(QStringLiteral("بحث"), this);
    bbSearch->setObjectName(QStringLiteral("bbSearch"));
    connect(bbSearch, &QPushButton::clicked, this, &TfmEditItems::bbSearchClick);
    connect(edSearch, &QLineEdit::returnPressed, this, &TfmEditItems::bbSearchClick);

    dgItems = NewItemsGrid(this);

    // The edit box of the current item.
    auto* box = new QGroupBox(QStringLiteral("تعديل"), this);
    edItemID = lineEdit(box, QStringLiteral("edItemID"), 0);
    edItemID->setReadOnly(true);
    edItemCode = lineEdit(box, QStringLiteral("edItemCode"), ColumnLengths::ItemCode);
    edItemName = lineEdit(box, QStringLiteral("edItemName"), ColumnLengths::ItemName);
    edLocation = lineEdit(box, QStringLiteral("edLocation"), ColumnLengths::ItemLocation);
    edMinCount = lineEdit(box, QStringLiteral("edMinCount"), 0);
    edMinCount->setValidator(new WholeNumberValidator(0, 9999999, edMinCount));
    cbHasExpiary = new QCheckBox(QStringLiteral("له تاريخ انتهاء"), box);
    cbHasExpiary->setObjectName(QStringLiteral("cbHasExpiary"));
    laDays = plainLabel(QStringLiteral("تاريخ اﻹنتهاء باﻷيام"), box);
    edDays = lineEdit(box, QStringLiteral("edDays"), 0);
    edDays->setValidator(new WholeNumberValidator(0, 32767, edDays));
    edInfo = lineEdit(box, QStringLiteral("edInfo"), ColumnLengths::ItemInfo);
    auto* form = new QFormLayout(box);
    form->addRow(plainLabel(QStringLiteral("رقم مسلسل"), box), edItemID);
    form->addRow(plainLabel(QStringLiteral("كود الصنف Barcode"), box), edItemCode);
    form->addRow(plainLabel(QStringLiteral("إسم الصنف"), box), edItemName);
    form->addRow(plainLabel(QStringLiteral("موقع التخزين"), box), edLocation);
    form->addRow(plainLabel(QStringLiteral("أقل عدد مسموح"), box), edMinCount);
    form->addRow(cbHasExpiary);
    form->addRow(laDays, edDays);
    form->addRow(plainLabel(QStringLiteral("معلومات إضافية"), box), edInfo);

    // textEdited reports only what the user types, not setText, so filling the box from the
    // current row does not come back here as an edit.
    connect(edItemCode, &QLineEdit::textEdited, this, [this](const QString& t) { EditField(QStringLiteral("ItemCode"), t); });
    connect(edItemName, &QLineEdit::textEdited, this, [this](const QString& t) { EditField(QStringLiteral("ItemName"), t); });
    connect(edLocation, &QLineEdit::textEdited, this, [this](const QString& t) { EditField(QStringLiteral("Location"), t); });
    connect(edInfo, &QLineEdit::textEdited, this, [this](const QString& t) { EditField(QStringLiteral("Info"), t); });
    connect(edMinCount, &QLineEdit::textEdited, this, [this](const QString& t) {
        EditField(QStringLiteral("MinCount"), WholeNumberValidator::valueOf(t));
    });
    connect(edDays, &QLineEdit::textEdited, this, [this](const QString& t) {
        EditField(QStringLiteral("DefaultExpiaryDays"), WholeNumberValidator::valueOf(t));
    });
    // Unlike textEdited, toggled also fires when ShowItem sets the box from code; m_showing makes
    // EditField ignore that case. The flag is stored as 1 or 0, and the days field shows only when
    // it is on.
    connect(cbHasExpiary, &QCheckBox::toggled, this, [this](bool on) {
        laDays->setVisible(on);
        edDays->setVisible(on);
        EditField(QStringLiteral("HasExpiary"), on ? 1 : 0);
    });

    bbSave = new QPushButton(QStringLiteral("حفظ"), this);
    bbDeleteItem = new QPushButton(QStringLiteral("حذف الصنف"), this);
    bbNewItem = new QPushButton(QStringLiteral("إضافة صنف جديد"), this);
    bbClose = new QPushButton(QStringLiteral("إغلاق"), this);
    connect(bbSave, &QPushButton::clicked, this, &TfmEditItems::bbSaveClick);
    connect(bbDeleteItem, &QPushButton::clicked, this, &TfmEditItems::bbDeleteItemClick);
    connect(bbNewItem, &QPushButton::clicked, this, &TfmEditItems::bbNewItemClick);
    connect(bbClose, &QPushButton::clicked, this, &QWidget::close);

    // The units of the current item.
    auto* unitsBox = new QGroupBox(QStringLiteral("الوحدات"), this);
    nvSubUnits = new DBNavigator(unitsBox);
    // No delete button here: units are removed with bbDeleteUnit, whose handler first checks for
    // stock movements and keeps the ID for the save.
    nvSubUnits->setVisibleButtons({DBNavigator::nbInsert, DBNavigator::nbPost, DBNavigator::nbCancel});
    connect(nvSubUnits, &DBNavigator::failed, this, [](const QString& message) { TfmMain::AppException(message); });
    // Worked from the keyboard as every data grid is (DBGrid); its keys add
    // units where the navigator may, to the current item.
    auto* units = new DBGrid(unitsBox);
    units->MayAppend = [this] { return nvSubUnits->isEnabled() && CurrentItemID() > 0; };
    dgSubUnits = units;
    dgSubUnits->setObjectName(QStringLiteral("dgSubUnits"));
    dgSubUnits->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                | QAbstractItemView::AnyKeyPressed);
    dgSubUnits->horizontalHeader()->setStretchLastSection(true);
    bbSave1 = new QPushButton(QStringLiteral("حفظ"), unitsBox);
    bbDeleteUnit = new QPushButton(QStringLiteral("حذف الوحدة"), unitsBox);
    connect(bbSave1, &QPushButton::clicked, this, &TfmEditItems::bbSave1Click);
    connect(bbDeleteUnit, &QPushButton::clicked, this, &TfmEditItems::bbDeleteUnitClick);
    auto* unitButtons = new QHBoxLayout;
    unitButtons->addWidget(nvSubUnits);
    unitButtons->addWidget(bbDeleteUnit);
    unitButtons->addWidget(bbSave1);
    unitButtons->addStretch(1);
    auto* unitsLayout = new QVBoxLayout(unitsBox);
    unitsLayout->addWidget(dgSubUnits, 1);
    unitsLayout->addLayout(unitButtons);

    auto* search = new QHBoxLayout;
    search->addWidget(edSearch, 1);
    search->addWidget(bbSearch);
    auto* itemButtons = new QHBoxLayout;
    itemButtons->addWidget(bbSave);
    itemButtons->addWidget(bbDeleteItem);
    itemButtons->addWidget(bbNewItem);
    itemButtons->addStretch(1);
    itemButtons->addWidget(bbClose);
    auto* top = new QHBoxLayout;
    top->addWidget(dgItems, 3);
    top->addWidget(box, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(search);
    layout->addLayout(top, 3);
    layout->addLayout(itemButtons);
    layout->addWidget(unitsBox, 2);

    // Hidden until ShowItem meets an item that has an expiry date.
    laDays->hide();
    edDays->hide();
}

TfmEditItems::~TfmEditItems()
{
    if (fmEditItems == this)
        fmEditItems = nullptr;
}

// Runs once, from the first OpenItems. Both queries share the connection and the transaction, so
// ending the transaction for one of them affects the other as well.
void TfmEditItems::createDataSets()
{
    sqItems = new FbQuery(dmData->IBConnection1, dmData->SQLTransaction1, this);
    // The insert names no ItemID, and SaveItems accordingly does not look for a newly inserted row
    // by its ID afterwards.
    sqItems->setInsertSql(QStringLiteral(
        "insert into Items (ItemCode, ItemName, Location, MinCount, Info, HasExpiary, DefaultExpiaryDays) "
        "values (:ItemCode, :ItemName, :Location, :MinCount, :Info, :HasExpiary, :DefaultExpiaryDays)"));
    sqItems->setUpdateSql(QStringLiteral(
        "update Items set ItemCode = :ItemCode, ItemName = :ItemName, Location = :Location, MinCount = :MinCount, "
        "Info = :Info, HasExpiary = :HasExpiary, DefaultExpiaryDays = :DefaultExpiaryDays where ItemID = :OLD_ItemID"));
    // Never an item whose units have moved, even when the list was read
    // before they did.
    sqItems->setDeleteSql(QStringLiteral(
        "delete from Items where ItemID = :OLD_ItemID and not exists "
        "(select 1 from SubUnits u join StockTrans t on t.UnitID = u.UnitID where u.ItemID = Items.ItemID)"));
    dsItems = new DataSetModel(sqItems, {{QStringLiteral("ItemID"), QStringLiteral("رقم مسلسل"), true},
                                         {QStringLiteral("ItemCode"), QStringLiteral("كود الصنف"), true},
                                         {QStringLiteral("ItemName"), QStringLiteral("إسم الصنف"), true},
                                         {QStringLiteral("Location"), QStringLiteral("الموقع"), true},
                                         {QStringLiteral("Info"), QStringLiteral("معلومات"), true},
                                         {QStringLiteral("MinCount"), QStringLiteral("أقل عدد مسموح"), true},
                                         {QStringLiteral("HasExpiary"), QStringLiteral("له تاريخ صلاحية"), true},
                                         {QStringLiteral("DefaultExpiaryDays"), QStringLiteral("أيام الصلاحية"), true}},
                               this);
    dgItems->setModel(dsItems);
    bindCurrentRow(dgItems, sqItems);
    // Three signals lead to one handler, so the edit box and the units follow the list when it
    // moves, opens or closes. After a close there is no current item: the box goes blank and the
    // units stay closed.
    connect(sqItems, &FbQuery::currentRowChanged, this, [this](int) { sqItemsAfterScroll(); });
    connect(sqItems, &FbQuery::opened, this, [this] { sqItemsAfterScroll(); });
    connect(sqItems, &FbQuery::closed, this, [this] { sqItemsAfterScroll(); });

    sqSubUnits = new FbQuery(dmData->IBConnection1, dmData->SQLTransaction1, this);
    sqSubUnits->setSql(QStringLiteral(
        "select UnitID, ItemID, UnitName, UnitCount, UnitPrice, SalesPrice, Location, Info from SubUnits "
        "where ItemID = :ItemID order by UnitID"));
    sqSubUnits->setInsertSql(QStringLiteral(
        "insert into SubUnits (ItemID, UnitName, UnitCount, UnitPrice, SalesPrice, Location, Info) "
        "values (:ItemID, :UnitName, :UnitCount, :UnitPrice, :SalesPrice, :Location, :Info)"));
    sqSubUnits->setUpdateSql(QStringLiteral(
        "update SubUnits set ItemID = :ItemID, UnitName = :UnitName, UnitCount = :UnitCount, UnitPrice = :UnitPrice, "
        "SalesPrice = :SalesPrice, Location = :Location, Info = :Info where UnitID = :OLD_UnitID"));
    sqSubUnits->setDeleteSql(QStringLiteral(
        "delete from SubUnits where UnitID = :OLD_UnitID and not exists "
        "(select 1 from StockTrans t where t.UnitID = SubUnits.UnitID)"));
    // A new unit belongs to the current item.
    sqSubUnits->onNewRecord = [this](FbQuery& q) {
        const int id = CurrentItemID();
        // Without a current item the field stays unset; CheckUnitRows then fills it in at save
        // time or refuses the save.
        if (id > 0)
            q.setFieldValue(QStringLiteral("ItemID"), id);
    };
    dsSubUnits = new DataSetModel(sqSubUnits, this);
    // The view gets its selection model from setModel, along with the submit connection that is
    // cut below, so the model has to be set first.
    dgSubUnits->setModel(dsSubUnits);
    // A new unit is posted when the data set moves off it, not as soon as
    // the view's current row follows it there.
    QObject::disconnect(dgSubUnits->selectionModel(), SIGNAL(currentRowChanged(QModelIndex,QModelIndex)), dsSubUnits,
                        SLOT(submit()));
    bindCurrentRow(dgSubUnits, sqSubUnits);
    nvSubUnits->setDataSet(sqSubUnits);
    // The columns set by sqItemsAfterScroll: the unit's name, its count, its two
    // prices (the cells keep their numbers and show them formatted).
    LimitColumnText(dgSubUnits, 1, ColumnLengths::UnitName);
    // These are positions in the column list that sqItemsAfterScroll passes to setColumns: 0 is
    // ItemID, 1 UnitName, 2 UnitCount, 3 UnitPrice, 4 SalesPrice, 5 Info. Reordering that list
    // means changing the numbers here and in its setColumnHidden calls.
    ShowQuantities(dgSubUnits, {2});
    ShowAmounts(dgSubUnits, {3, 4});
    AmountColumns(dgSubUnits, {3, 4});
    connect(dsSubUnits, &DataSetModel::writeFailed, this, [](const QString& message) { TfmMain::AppException(message); });
}

// Gives 0 when the queries do not exist yet, the list is closed or no row is current; callers take
// 0 or less to mean that there is no stored item to work on.
int TfmEditItems::CurrentItemID() const
{
    if (!sqItems || !sqItems->isOpen() || sqItems->recNo() < 0)
        return 0;
    return sqItems->field(QStringLiteral("ItemID")).asInteger();
}

void TfmEditItems::Prepare(bool APricedStock)
{
    // Has to be set before OpenItems: opening the list runs sqItemsAfterScroll, which reads it to
    // hide or show the price columns.
    PricedStock = APricedStock;
    const bool admin = CanAdministerStock();
    // Without the right the buttons are greyed; the save and delete handlers ask for the right
    // again when they run.
    for (QWidget* w : {static_cast<QWidget*>(bbSave), static_cast<QWidget*>(bbSave1),
                       static_cast<QWidget*>(bbDeleteItem), static_cast<QWidget*>(bbDeleteUnit),
                       static_cast<QWidget*>(bbNewItem), static_cast<QWidget*>(nvSubUnits)})
        w->setEnabled(admin);
    m_search.clear();
    edSearch->clear();
    OpenItems(QString());
    // The list is ordered by ItemID, so this starts on the item with the highest one.
    if (sqItems->recordCount() > 0)
        sqItems->last();
}

void TfmEditItems::OpenItems(const QString& Search)
{
    if (!sqItems)
        createDataSets();
    // The deletions noted here belong to the cached edits that the close below drops. If they were
    // kept, a later save would act on rows the user sees again in the fresh list.
    m_deletedItems.clear();
    m_deletedUnits.clear();
    // Kept so that a save can reload the list under the same search.
    m_search = Search;
    sqItems->close();
    sqItems->clearParams();
    if (Search.isEmpty()) {
        sqItems->setSql(ItemsSelect + QStringLiteral("order by ItemID"));
    } else {
        // The code has to match in full, while name and info match anywhere: a search for 12 finds
        // the item with code 12 and those with 12 somewhere in the name or info, but not one known
        // only by code 123. The text travels as parameters, so a quote in it does not break the
        // statement.
        sqItems->setSql(ItemsSelect + QStringLiteral(
            "where ItemCode = :Code or ItemName like :Part or Info like :Part order by ItemID"));
        sqItems->setParam(QStringLiteral("Code"), Search);
        sqItems->setParam(QStringLiteral("Part"), QStringLiteral("%") + Search + QStringLiteral("%"));
    }
    sqItems->open();
    dgItems->resizeColumnsToContents();
}

void TfmEditItems::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    edSearch->setFocus();
}

// Closing drops what was not saved.
void TfmEditItems::closeEvent(QCloseEvent* event)
{
    // Both queries are closed but not freed; the next OpenItems reuses them.
    if (sqSubUnits)
        sqSubUnits->close();
    if (sqItems)
        sqItems->close();
    m_deletedItems.clear();
    m_deletedUnits.clear();
    QWidget::closeEvent(event);
}

// The current item in the edit box, and its units below.
void TfmEditItems::sqItemsAfterScroll()
{
    ShowItem();
    if (!sqSubUnits)
        return;
    // Unit edits last only while their item is current. Closing the query drops them, so the noted
    // unit deletions go with them. Code that moves the item list while units are pending has to
    // save them first and restore them afterwards, as RefreshView and SaveUnits do.
    sqSubUnits->close();
    m_deletedUnits.clear();
    const int id = CurrentItemID();
    if (id <= 0)
        return;
    sqSubUnits->setParam(QStringLiteral("ItemID"), id);
    sqSubUnits->open();
    dsSubUnits->setColumns({{QStringLiteral("ItemID"), QStringLiteral("رقم مسلسل"), true},
                            {QStringLiteral("UnitName"), QStringLiteral("إسم الوحدة")},
                            {QStringLiteral("UnitCount"), QStringLiteral("عدد الوحدات")},
                            {QStringLiteral("UnitPrice"), QStringLiteral("سعر الشراء")},
                            {QStringLiteral("SalesPrice"), QStringLiteral("سعر البيع")},
                            {QStringLiteral("Info"), QStringLiteral("معلومات")}});
    // Columns 3 and 4 are the purchase and sales price in the list above; they are shown only when
    // stock is priced.
    dgSubUnits->setColumnHidden(3, !PricedStock);
    dgSubUnits->setColumnHidden(4, !PricedStock);
}

void TfmEditItems::ShowItem()
{
    // While this is set EditField does nothing. Otherwise setChecked below would emit toggled, and
    // merely scrolling to an item could put it into edit mode.
    m_showing = true;
    // With no current row every field is blanked and disabled, so nothing can be typed that has no
    // row to go to.
    const bool has = sqItems && sqItems->isOpen() && sqItems->recNo() >= 0;
    auto text = [&](const char* field) {
        return has ? sqItems->field(QString::fromLatin1(field)).asString() : QString();
    };
    edItemID->setText(text("ItemID"));
    edItemCode->setText(text("ItemCode"));
    edItemName->setText(text("ItemName"));
    edLocation->setText(text("Location"));
    edMinCount->setText(text("MinCount"));
    edDays->setText(text("DefaultExpiaryDays"));
    edInfo->setText(text("Info"));
    const bool expiry = has && sqItems->field(QStringLiteral("HasExpiary")).asInteger() == 1;
    cbHasExpiary->setChecked(expiry);
    // Set here as well as in the toggled handler, because toggled stays silent when the check
    // state does not change from one item to the next.
    laDays->setVisible(expiry);
    edDays->setVisible(expiry);
    for (QWidget* w : {static_cast<QWidget*>(edItemCode), static_cast<QWidget*>(edItemName),
                       static_cast<QWidget*>(edLocation), static_cast<QWidget*>(edMinCount),
                       static_cast<QWidget*>(cbHasExpiary), static_cast<QWidget*>(edDays),
                       static_cast<QWidget*>(edInfo)})
        w->setEnabled(has);
    m_showing = false;
}

// A change in the edit box puts the current item into edit mode.
void TfmEditItems::EditField(const QString& Field, const QVariant& Value)
{
    // Drops changes that come from ShowItem filling the box, and those made while no row is there
    // to take them.
    if (m_showing || !sqItems || !sqItems->isOpen() || sqItems->recNo() < 0)
        return;
    try {
        sqItems->setFieldValue(Field, Value);
    } catch (const std::exception& e) {
        TfmMain::AppException(QString::fromUtf8(e.what()));
    }
}

void TfmEditItems::Refuse(const QString& Text)
{
    prompts().message(this, Caption, Text, Prompts::Icon::Warning);
}

void TfmEditItems::bbSearchClick()
{
    try {
        // Blanks alone count as an empty search and bring back the full list. Reloading also drops
        // unsaved edits, since OpenItems closes the query first.
        OpenItems(edSearch->text().trimmed());
    } catch (const FbError& e) {
        TfmMain::AppException(e.message());
    }
}

void TfmEditItems::bbNewItemClick()
{
    // The dialog is modeless, so the user can go on editing this list while it is open;
    // ShowNewItem has to expect unsaved work when the new code arrives.
    auto* dialog = new TfmAddStockItem(nullptr);
    connect(dialog, &TfmAddStockItem::itemAdded, this, &TfmEditItems::ShowNewItem);
    dialog->Prepare(PricedStock);
    dialog->show();
}

void TfmEditItems::ShowNewItem(const QString& ItemCode)
{
    // The list may stand closed: the new item's commit closes the queries
    // open on the shared transaction.
    if (!sqItems)
        return;
    // A query holds unsaved work when a row is still being edited or inserted, or when posted
    // changes wait in its cache. One that is null or closed holds none.
    const auto pending = [](const FbQuery* q) {
        return q && q->isOpen() && (q->state() != FbQuery::State::Browse || q->hasPendingUpdates());
    };
    // Reloading would throw away the user's work, so with anything unsaved, deletions included,
    // the list stays as it is and the new item appears at a later reload.
    if (pending(sqItems) || pending(sqSubUnits) || !m_deletedItems.isEmpty() || !m_deletedUnits.isEmpty())
        return;
    try {
        // The search goes first, as it could filter the new item out of the list.
        edSearch->clear();
        OpenItems(QString());
        // The newest item is the last one; the code finds it among any
        // stored at the same time.
        if (sqItems->recordCount() > 0)
            sqItems->last();
        sqItems->locate(QStringLiteral("ItemCode"), ItemCode);
    } catch (const FbError& e) {
        TfmMain::AppException(e.message());
    }
}

void TfmEditItems::bbDeleteItemClick()
{
    if (!HasRight(this, {&TSecurityClass::IsStkAdm}))
        return;
    const int id = CurrentItemID();
    if (id <= 0)
        return;
    try {
        // Asked before the user has to confirm, and again in SaveItems, because goods may move
        // between this click and the save.
        if (StockItemChecks::ItemHasMovements(id)) {
            Refuse(StockItemChecks::ItemMovedText());
            return;
        }
        if (!prompts().question(this, Caption, QStringLiteral("هل تريد حذف الصنف؟")))
            return;
        // Half-made changes to the row are given up first, so the deletion starts from a settled
        // row.
        if (sqItems->state() != FbQuery::State::Browse)
            sqItems->cancel();
        // The deletion itself stays in the cache until the save. The ID is noted because SaveItems
        // must also delete the item's units, which only a row already in the database can have.
        // The status has to be read before deleteRow takes the row away.
        if (sqItems->rowStatus(sqItems->recNo()) != FbQuery::RowStatus::Inserted)
            m_deletedItems.append(id);
        sqItems->deleteRow();
    } catch (const std::exception& e) {
        TfmMain::AppException(QString::fromUtf8(e.what()));
    }
}

void TfmEditItems::bbDeleteUnitClick()
{
    if (!HasRight(this, {&TSecurityClass::IsStkAdm}))
        return;
    if (!sqSubUnits || !sqSubUnits->isOpen() || sqSubUnits->recNo() < 0)
        return;
    try {
        const QVariant unit = sqSubUnits->value(QStringLiteral("UnitID"));
        // A null UnitID marks a unit that was never stored; it can have no movements, so the check
        // is passed over and the ID is not noted below.
        if (!unit.isNull() && StockItemChecks::UnitHasMovements(unit.toInt())) {
            Refuse(StockItemChecks::UnitMovedText());
            return;
        }
        if (!prompts().question(this, Caption, QStringLiteral("هل تريد حذف الوحدة؟")))
            return;
        // A unit still being inserted is gone once its insert is cancelled. Returning here keeps
        // deleteRow from taking whichever row becomes current after that.
        if (sqSubUnits->state() == FbQuery::State::Insert) {
            sqSubUnits->cancel();
            return;
        }
        if (sqSubUnits->state() == FbQuery::State::Edit)
            sqSubUnits->cancel();
        // Noted so that SaveUnits can check for movements again; the row itself is deleted there
        // by applyUpdates.
        if (!unit.isNull())
            m_deletedUnits.append(unit.toInt());
        sqSubUnits->deleteRow();
    } catch (const std::exception& e) {
        TfmMain::AppException(QString::fromUtf8(e.what()));
    }
}

// Every item row the save would write holds what the table requires.
void TfmEditItems::CheckItemRows()
{
    for (int row = 0; row < sqItems->recordCount(); ++row) {
        const FbQuery::RowStatus status = sqItems->rowStatus(row);
        if (status != FbQuery::RowStatus::Inserted && status != FbQuery::RowStatus::Modified)
            continue;
        // field and setFieldValue work on the current row, so each changed row is made current in
        // turn. That moves the list and runs sqItemsAfterScroll; SaveItems therefore notes its
        // position before calling this.
        sqItems->setRecNo(row);
        if (sqItems->field(QStringLiteral("ItemCode")).asString().trimmed().isEmpty())
            throw Refusal{QStringLiteral("لابد من كتابة كود الصنف")};
        if (sqItems->field(QStringLiteral("ItemName")).asString().trimmed().isEmpty())
            throw Refusal{QStringLiteral("لابد من كتابة إسم الصنف")};
        // The item's expiry setting as the box holds it, and no shelf life
        // stored as none.
        if (sqItems->field(QStringLiteral("HasExpiary")).asInteger() != 1
            && sqItems->field(QStringLiteral("HasExpiary")).asInteger() != 0)
            sqItems->setFieldValue(QStringLiteral("HasExpiary"), 0);
        if (sqItems->field(QStringLiteral("DefaultExpiaryDays")).isNull())
            sqItems->setFieldValue(QStringLiteral("DefaultExpiaryDays"), 0);
        // Setting a value above can put the row into edit mode; it is posted before the loop moves
        // on, so that applyUpdates finds it complete.
        if (sqItems->state() != FbQuery::State::Browse)
            sqItems->post();
    }
}

void TfmEditItems::CheckUnitRows()
{
    for (int row = 0; row < sqSubUnits->recordCount(); ++row) {
        const FbQuery::RowStatus status = sqSubUnits->rowStatus(row);
        if (status != FbQuery::RowStatus::Inserted && status != FbQuery::RowStatus::Modified)
            continue;
        sqSubUnits->setRecNo(row);
        // Comes before the conversions because the count is dereferenced below without a test: a
        // count that UnitCountOf cannot read must be refused here.
        const QString error = StockItemChecks::UnitError(
            sqSubUnits->value(QStringLiteral("UnitName")), sqSubUnits->value(QStringLiteral("UnitCount")),
            sqSubUnits->value(QStringLiteral("UnitPrice")), sqSubUnits->value(QStringLiteral("SalesPrice")));
        if (!error.isEmpty())
            throw Refusal{error};
        // What was typed is stored as the numbers it reads as.
        sqSubUnits->setFieldValue(QStringLiteral("UnitCount"),
                                  *StockItemChecks::UnitCountOf(sqSubUnits->value(QStringLiteral("UnitCount"))));
        for (const QString& field : {QStringLiteral("UnitPrice"), QStringLiteral("SalesPrice")}) {
            // A price that gives no number is left as it stands, whereas the count must always
            // give one.
            if (const std::optional<double> price = StockItemChecks::UnitPriceOf(sqSubUnits->value(field)))
                sqSubUnits->setFieldValue(field, *price);
        }
        // A unit belongs to a stored item.
        if (sqSubUnits->field(QStringLiteral("ItemID")).asInteger() <= 0) {
            // Stands in for onNewRecord when the unit was begun without an item; if there is still
            // none, the save is refused.
            if (CurrentItemID() <= 0)
                throw Refusal{QStringLiteral("لابد من إختيار صنف")};
            sqSubUnits->setFieldValue(QStringLiteral("ItemID"), CurrentItemID());
        }
        if (sqSubUnits->state() != FbQuery::State::Browse)
            sqSubUnits->post();
    }
}

// Ends the shared transaction and puts both lists back as they were, edits
// included, so that the checks of a save see what other users committed
// meanwhile (a snapshot does not).
void TfmEditItems::RefreshView()
{
    // Both caches are copied before the commit, because the commit closes the queries.
    const FbQuery::Cache items = sqItems->saveCache();
    const FbQuery::Cache units = sqSubUnits->saveCache();
    const QList<int> deletedUnits = m_deletedUnits;
    dmData->Commit();
    // Items go back first: a change in the item list runs sqItemsAfterScroll, which closes the
    // units and clears m_deletedUnits. Restoring the units and their noted deletions last keeps
    // them from being wiped again.
    sqItems->restoreCache(items);
    sqSubUnits->restoreCache(units);
    m_deletedUnits = deletedUnits;
}

// A save that was refused is told as it is; a failure goes to the
// application's handler, after the save has been undone.
void TfmEditItems::RunSave(FbQuery* DataSet, void (TfmEditItems::*Save)())
{
    if (!HasRight(this, {&TSecurityClass::IsStkAdm}))
        return;
    if (!DataSet || !DataSet->isOpen())
        return;
    // Save does its own rollback and restoring and then rethrows, so only the telling is left to
    // do here.
    try {
        (this->*Save)();
    } catch (const Refusal& r) {
        Refuse(r.text);
    } catch (const FbError& e) {
        // Codes are unique: the user mends the code and saves again.
        if (e.message().toLower().contains(QStringLiteral("duplicate value")))
            Refuse(QStringLiteral("كود الصنف موجود مُسبقاً"));
        else
            TfmMain::AppException(e.message());
    } catch (const std::exception& e) {
        TfmMain::AppException(QString::fromUtf8(e.what()));
    }
}

void TfmEditItems::bbSaveClick()
{
    RunSave(sqItems, &TfmEditItems::SaveItems);
}

void TfmEditItems::SaveItems()
{
    // A row still being typed is posted first, so that the cache copied below contains it.
    if (sqItems->state() == FbQuery::State::Edit || sqItems->state() == FbQuery::State::Insert)
        sqItems->post();
    // Two ways back are kept: the row number for a refused save, where the same rows return, and
    // the ID for a good one, where the reloaded list may be numbered differently. An inserted row
    // leaves itemID at 0.
    const int current = sqItems->recNo();
    const FbQuery::Cache edits = sqItems->saveCache();
    int itemID = 0;
    if (current >= 0 && sqItems->rowStatus(current) != FbQuery::RowStatus::Inserted)
        itemID = sqItems->field(QStringLiteral("ItemID")).asInteger();
    RefreshView();
    try {
        CheckItemRows();
        // A deleted item takes its units with it, in the same unit of work;
        // an item whose goods have moved keeps them all.
        for (int id : std::as_const(m_deletedItems)) {
            // Looked up again in the renewed transaction, which sees movements committed since the
            // user pressed delete. One such item refuses the whole save.
            if (StockItemChecks::ItemHasMovements(id))
                throw Refusal{StockItemChecks::ItemMovedText()};
            StockItemChecks::DeleteUnitsOfItem(id);
        }
        // The units were deleted just above, so they go before their item, and the single commit
        // covers both.
        sqItems->applyUpdates();
        dmData->Commit();
    } catch (...) {
        // An error from the rollback itself is swallowed, so that the throw below still passes on
        // the failure that caused it.
        try {
            sqItems->transaction()->rollback();
        } catch (...) {
        }
        // Brings the rows back as the user left them. m_deletedItems has not been cleared on this
        // path, so the next save handles the same deletions.
        sqItems->restoreCache(edits);
        if (current >= 0 && current < sqItems->recordCount())
            sqItems->setRecNo(current);
        throw;
    }
    OpenItems(m_search);
    // An edited item is found by its ID. For a new one, or one that no longer matches the search,
    // the last row is taken, which has the highest ItemID.
    if (itemID > 0 && sqItems->locate(QStringLiteral("ItemID"), itemID))
        return;
    if (sqItems->recordCount() > 0)
        sqItems->last();
}

void TfmEditItems::bbSave1Click()
{
    RunSave(sqSubUnits, &TfmEditItems::SaveUnits);
}

void TfmEditItems::SaveUnits()
{
    dsSubUnits->dropEmptyNewRows();
    // Positions, cache and noted deletions are taken together, after empty new rows are gone and
    // before RefreshView closes the queries, so that they fit each other when put back.
    const int itemRow = sqItems->recNo();
    const int unitRow = sqSubUnits->recNo();
    const FbQuery::Cache edits = sqSubUnits->saveCache();
    const QList<int> deletedUnits = m_deletedUnits;
    RefreshView();
    try {
        CheckUnitRows();
        for (int id : std::as_const(m_deletedUnits)) {
            // The delete statement has the same condition, but checking here lets the user be told
            // why and stops the other changes from being stored without the deletion.
            if (StockItemChecks::UnitHasMovements(id))
                throw Refusal{StockItemChecks::UnitMovedText()};
        }
        sqSubUnits->applyUpdates();
        dmData->Commit();
    } catch (...) {
        try {
            // As in SaveItems, a failing rollback must not hide the error that led to it.
            sqSubUnits->transaction()->rollback();
        } catch (...) {
        }
        // The rollback closed the items too; the units come back as typed.
        OpenItems(m_search);
        // The item is selected before the units return: moving to it reads its units afresh and
        // clears m_deletedUnits, which would wipe anything restored earlier.
        if (itemRow >= 0 && itemRow < sqItems->recordCount())
            sqItems->setRecNo(itemRow);
        sqSubUnits->restoreCache(edits);
        m_deletedUnits = deletedUnits;
        throw;
    }
    OpenItems(m_search);
    // The reload starts the list anew, so the item is selected again; that also reads its units
    // back from the database, new ones now with their IDs.
    if (itemRow >= 0 && itemRow < sqItems->recordCount())
        sqItems->setRecNo(itemRow);
    // Units come back ordered by UnitID. After deletions the old position may lie past the end,
    // and then the selection is left where the reload put it.
    if (unitRow >= 0 && sqSubUnits->isOpen() && unitRow < sqSubUnits->recordCount())
        sqSubUnits->setRecNo(unitRow);
}
