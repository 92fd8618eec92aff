/*
 * Lists items, searches them and shows the stock of the current one store by store. OpenList runs
 * the full list or a search on dmStock's sqSelectItems and puts it in the grid; clicks, arrow keys
 * and a new search then lead through ShowCurrent to ShowItemStock, which fills the side panel. The
 * instances share that one query, so a search or a choice in one window changes or closes what the
 * others read from. For picking, ResetList comes first, and bbSelectClick leaves the chosen code
 * in SelectedCode.
 */
#include "TfmViewItems.h"

#include "DataSetModel.h"
#include "ExecPicker.h"
#include "FbQuery.h"
#include "PlainLabel.h"
#include "StockItemsGrid.h"
#include "TdmStock.h"
#include "TfmMain.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

TfmViewItems* fmViewItems = nullptr;

TfmViewItems::TfmViewItems(QWidget* parent)
    : QDialog(parent)
{
    // A picker: the focus goes back to where it was when it closes.
    giveFocusBack(this);
    setWindowTitle(QStringLiteral("اﻷصناف"));
    resize(820, 480);

    edSearch = new QLineEdit(this);
    edSearch->setObjectName(QStringLiteral("edSearch"));
    bbSearch = new QPushButton(QStringLiteral("بحث"), this);
    // As the dialog's default button it is also pressed by Enter in the search box.
    bbSearch->setDefault(true);
    connect(bbSearch, &QPushButton::clicked, this, &TfmViewItems::bbSearchClick);

    dgItems = NewItemsGrid(this);
    // The filter lets the panel follow the keyboard, since clicked is emitted for the mouse only.
    dgItems->installEventFilter(this);
    connect(dgItems, &QTableView::clicked, this, [this] { ShowCurrent(); });
    connect(dgItems, &QTableView::doubleClicked, this, [this] {
        // A double click chooses only while the select button is on show. In a window that hides
        // the button for browsing, it must not close the dialog.
        if (bbSelect->isVisible())
            bbSelectClick();
    });

    laItemCode = plainLabel(this, QStringLiteral("laItemCode"));
    laItemName = plainLabel(this, QStringLiteral("laItemName"));
    sgStocks = new QTableWidget(0, 3, this);
    sgStocks->setObjectName(QStringLiteral("sgStocks"));
    sgStocks->setHorizontalHeaderLabels({QStringLiteral("رقم المخزن"), QStringLiteral("المخزن"), QStringLiteral("المتوفر")});
    sgStocks->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgStocks->verticalHeader()->hide();
    sgStocks->horizontalHeader()->setStretchLastSection(true);
    laTotal = plainLabel(this, QStringLiteral("laTotal"));

    bbSelect = new QPushButton(QStringLiteral("إختيار"), this);
    bbClose = new QPushButton(QStringLiteral("إغلاق"), this);
    connect(bbSelect, &QPushButton::clicked, this, &TfmViewItems::bbSelectClick);
    connect(bbClose, &QPushButton::clicked, this, &QWidget::close);

    auto* details = new QFormLayout;
    details->addRow(plainLabel(QStringLiteral("كود الصنف"), this), laItemCode);
    details->addRow(plainLabel(QStringLiteral("إسم الصنف"), this), laItemName);
    auto* side = new QVBoxLayout;
    side->addLayout(details);
    side->addWidget(sgStocks, 1);
    auto* total = new QFormLayout;
    total->addRow(plainLabel(QStringLiteral("المجموع"), this), laTotal);
    side->addLayout(total);

    auto* search = new QHBoxLayout;
    search->addWidget(edSearch, 1);
    search->addWidget(bbSearch);
    auto* body = new QHBoxLayout;
    body->addWidget(dgItems, 3);
    body->addLayout(side, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(bbSelect);
    buttons->addStretch(1);
    buttons->addWidget(bbClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(search);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);
}

TfmViewItems::~TfmViewItems()
{
    // Only the shared picker clears the pointer. Other instances are freed while it lives on, and
    // their end must not make it unreachable.
    if (fmViewItems == this)
        fmViewItems = nullptr;
}

void TfmViewItems::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The same instance can be shown many times, so the focus is put back on the search box at
    // each showing, not just at construction.
    edSearch->setFocus();
}

void TfmViewItems::OpenList(const QString& Search)
{
    FbQuery* q = dmStock->sqSelectItems;
    // Done once per window; later calls reuse the model with new SQL. The model is set before the
    // row is bound because setModel gives the view a new selection model. ShowCurrent reads the
    // query's current record, not the grid's selection, so it depends on this binding.
    if (!dsItems) {
        dsItems = new DataSetModel(q, this);
        dgItems->setModel(dsItems);
        bindCurrentRow(dgItems, q);
    }
    q->close();
    // The full list takes no parameters, so those of an earlier search are dropped before the text
    // changes.
    q->clearParams();
    if (Search.isEmpty()) {
        q->setSql(QStringLiteral("select ItemID, ItemCode, ItemName, Location, Info, MinCount, HasExpiary, "
                                 "DefaultExpiaryDays from Items order by ItemID"));
    } else {
        // The code must match in full, the name only in part: a search for 12 finds the item coded
        // 12 but not 120, and also every item with 12 somewhere in its name. A % or _ typed by the
        // user works as a wildcard in the name.
        q->setSql(QStringLiteral("select ItemID, ItemCode, ItemName, Location, Info, MinCount, HasExpiary, "
                                 "DefaultExpiaryDays from Items where ItemCode = :Code or ItemName like :Part"));
        q->setParam(QStringLiteral("Code"), Search);
        q->setParam(QStringLiteral("Part"), QStringLiteral("%") + Search + QStringLiteral("%"));
    }
    q->open();
    dsItems->setColumns({{QStringLiteral("ItemID"), QStringLiteral("رقم مسلسل"), true},
                         {QStringLiteral("ItemName"), QStringLiteral("إسم الصنف"), true},
                         {QStringLiteral("ItemCode"), QStringLiteral("كود الصنف"), true},
                         {QStringLiteral("Info"), QStringLiteral("معلومات إضافية"), true}});
    dgItems->resizeColumnsToContents();
}

void TfmViewItems::ResetList()
{
    bbSelect->setVisible(true);
    // Emptied so that a picker closed without a choice does not hand back the code chosen the time
    // before.
    SelectedCode.clear();
    edSearch->clear();
    try {
        OpenList(QString());
    } catch (const std::exception& e) {
        TfmMain::AppException(QString::fromUtf8(e.what()));
    }
    // Runs even when the list could not be read, so no details of an earlier item remain. Unlike a
    // search, a reset does not show the first item.
    ClearDetails();
}

void TfmViewItems::ClearDetails()
{
    sgStocks->setRowCount(0);
    laItemCode->clear();
    laItemName->clear();
    laTotal->clear();
}

void TfmViewItems::bbSearchClick()
{
    try {
        OpenList(edSearch->text());
    } catch (const std::exception& e) {
        TfmMain::AppException(QString::fromUtf8(e.what()));
        return;
    }
    ClearDetails();
    FbQuery* q = dmStock->sqSelectItems;
    // A search goes straight to its first hit. With no hits the panel stays empty, as just
    // cleared.
    if (q->recordCount() > 0) {
        q->first();
        ShowCurrent();
    }
}

void TfmViewItems::ShowCurrent()
{
    FbQuery* q = dmStock->sqSelectItems;
    // The query may be closed, as it is after a choice, or may hold no current row; the panel is
    // then left as it is.
    if (!q->isOpen() || q->recNo() < 0)
        return;
    ShowItemStock(q->field(QStringLiteral("ItemID")).asInteger());
}

void TfmViewItems::ShowItemStock(int ItemID)
{
    ClearDetails();
    QString code, name, location, info;
    int minCount = 0;
    bool hasExpiary = false;
    int days = 0;
    // A failure here only leaves code and name blank; the levels are still read and shown.
    if (dmStock->GetItem(ItemID, code, name, location, info, minCount, hasExpiary, days)) {
        laItemCode->setText(code);
        laItemName->setText(name);
    }
    // The level in every store the user may see, in one read; when that
    // read fails, the same stores are listed with their levels told as not
    // read, and no total is made of them.
    QList<TdmStock::TStoreLevel> levels;
    const bool read = dmStock->GetItemLevels(ItemID, levels);
    if (!read) {
        TStockIDs ids;
        dmStock->GetStockIDs(ids);
        // The -1 marks a level that was not read. With stores 1 and 2 visible, both are listed
        // without a name and with the error text, and the total shows the error text too.
        for (int id : std::as_const(ids))
            levels.append({id, QString(), -1});
    }
    // Levels of 5 and 7 give 12. A successful read that returns no stores gives a total of 0, not
    // an error.
    qint64 total = 0;
    bool totalKnown = read;
    for (const TdmStock::TStoreLevel& level : std::as_const(levels)) {
        const int row = sgStocks->rowCount();
        sgStocks->insertRow(row);
        sgStocks->setItem(row, 0, new QTableWidgetItem(QString::number(level.StockID)));
        sgStocks->setItem(row, 1, new QTableWidgetItem(level.StockName));
        if (level.Level == -1) {
            sgStocks->setItem(row, 2, new QTableWidgetItem(QStringLiteral("خطأ")));
            continue;
        }
        sgStocks->setItem(row, 2, new QTableWidgetItem(QString::number(level.Level)));
        total += level.Level;
    }
    laTotal->setText(totalKnown ? QString::number(total) : QStringLiteral("خطأ"));
}

void TfmViewItems::bbSelectClick()
{
    FbQuery* q = dmStock->sqSelectItems;
    // The code is taken before the query is closed, because the record is gone afterwards. Without
    // a current row the dialog is still accepted, but with an empty code, so acceptance alone does
    // not prove that an item was chosen.
    SelectedCode = q->isOpen() && q->recNo() >= 0 ? q->field(QStringLiteral("ItemCode")).asString() : QString();
    q->close();
    accept();
}

bool TfmViewItems::eventFilter(QObject* watched, QEvent* event)
{
    // Acts on the release because the filter sees a key press before the grid does: on the press
    // the current row would still be the old one. The event is passed on, so the grid handles its
    // keys as usual.
    if (watched == dgItems && event->type() == QEvent::KeyRelease) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            ShowCurrent();
            break;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}
