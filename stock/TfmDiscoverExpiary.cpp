/*
 * Searches one store for lots that expire within a chosen number of days and lists them with the
 * quantity and days left. Open commits the shared transaction, lays a new window over the page and
 * calls Prepare, which fills the store box and StockIDs side by side. The search button turns the
 * chosen index into a store ID, reads the items that carry expiry dates and asks dmStock for the
 * lots of each. Database errors go to TfmMain::AppException, except a failed lot lookup, which
 * skips that item.
 */
#include "TfmDiscoverExpiary.h"

#include "CoveringPanel.h"
#include "FbQuery.h"
#include "Formatting.h"
#include "NumberSpinBox.h"
#include "PlainLabel.h"
#include "Prompts.h"
#include "TdmData.h"
#include "TdmStock.h"
#include "TfmMain.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

// Open does not set this pointer; the destructor clears it only when it points to the window being
// destroyed.
TfmDiscoverExpiary* fmDiscoverExpiary = nullptr;

namespace {

const QString Caption = QStringLiteral("إنتهاء الصلاحية");


// Column positions of sgItems, in the order of the header labels set in the constructor.
enum { colName, colDate, colCount, colDays, colLocation };

} // namespace

TfmDiscoverExpiary::TfmDiscoverExpiary(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    // Closing deletes the window, so a pointer returned by Open is dead once the user closes it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(Caption);
    resize(720, 460);

    cbStock = new QComboBox(this);
    cbStock->setObjectName(QStringLiteral("cbStock"));
    seDays = new NumberSpinBox(this);
    seDays->setObjectName(QStringLiteral("seDays"));
    seDays->setRange(0, 100);
    seDays->setValue(5);
    bbDiscover = new QPushButton(QStringLiteral("إبحث"), this);
    connect(bbDiscover, &QPushButton::clicked, this, &TfmDiscoverExpiary::bbDiscoverClick);
    bbClose = new QPushButton(QStringLiteral("إغلاق"), this);
    connect(bbClose, &QPushButton::clicked, this, &QWidget::close);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);

    sgItems = new QTableWidget(0, 5, this);
    sgItems->setObjectName(QStringLiteral("sgItems"));
    sgItems->setHorizontalHeaderLabels({QStringLiteral("الصنف"), QStringLiteral("تاريخ اﻹنتهاء"),
                                        QStringLiteral("العدد المتبقي"), QStringLiteral("صالح حتى"),
                                        QStringLiteral("الموقع")});
    sgItems->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgItems->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgItems->horizontalHeader()->setStretchLastSection(true);
    sgItems->verticalHeader()->hide();

    auto* top = new QHBoxLayout;
    top->addWidget(plainLabel(QStringLiteral("المخزن"), this));
    top->addWidget(cbStock, 1);
    top->addWidget(plainLabel(QStringLiteral("ابحث عن الصلاحيات التي سوف تنتهي خلال"), this));
    top->addWidget(seDays);
    top->addWidget(plainLabel(QStringLiteral("أيام"), this));
    top->addWidget(bbDiscover);
    top->addStretch(1);
    top->addWidget(bbClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(sgItems, 1);
    layout->addWidget(StatusBar1);
}

TfmDiscoverExpiary::~TfmDiscoverExpiary()
{
    if (fmDiscoverExpiary == this)
        fmDiscoverExpiary = nullptr;
}

TfmDiscoverExpiary* TfmDiscoverExpiary::Open(QWidget* Page, int StoreIndex)
{
    try {
        // Ending the transaction first lets the search read what others have committed since it
        // began; if that fails, no window is made and the caller gets nullptr.
        dmData->Commit();
    } catch (const std::exception& e) {
        TfmMain::AppException(QString::fromUtf8(e.what()));
        return nullptr;
    }
    auto* window = new TfmDiscoverExpiary(Page);
    // The constructor made a top-level window; this turns it into a child inside Page. Changing
    // the flags hides a widget, so show has to come later.
    window->setWindowFlags(Qt::Widget);
    window->setAutoFillBackground(true);
    window->setGeometry(Page->rect());
    CoverParent(window);
    window->Prepare(StoreIndex);
    window->show();
    window->raise();
    return window;
}

void TfmDiscoverExpiary::Prepare(int StoreIndex)
{
    QStringList names;
    TStockIDs ids;
    // Both lists are emptied before the read, so after a failure the box has no entry and the
    // search asks for a store instead of using an old ID.
    cbStock->clear();
    StockIDs.clear();
    try {
        dmStock->FillStocks(names, ids);
    } catch (const std::exception& e) {
        TfmMain::AppException(QString::fromUtf8(e.what()));
        return;
    }
    cbStock->addItems(names);
    for (int id : ids)
        StockIDs.append(id);
    if (StoreIndex >= 0 && StoreIndex < cbStock->count())
        cbStock->setCurrentIndex(StoreIndex);
}

void TfmDiscoverExpiary::bbDiscoverClick()
{
    const int index = cbStock->currentIndex();
    if (index < 0 || index >= StockIDs.size()) {
        prompts().message(this, Caption, QStringLiteral("لابد من إختيار مخزن"));
        return;
    }
    const int stockID = StockIDs[index];
    StatusBar1->showMessage(QStringLiteral("جاري البحث"));
    QCoreApplication::processEvents();

    struct Item { int id; QString name; QString location; };
    QList<Item> items;
    try {
        FbQuery q(dmData->IBConnection1, dmData->SQLTransaction1);
        q.setSql(QStringLiteral("select ItemID, ItemName, Location from Items where HasExpiary = 1"));
        q.open();
        for (q.first(); !q.eof(); q.next())
            items.append({q.field(QStringLiteral("ItemID")).asInteger(), q.field(QStringLiteral("ItemName")).asString(),
                          q.field(QStringLiteral("Location")).asString()});
        q.close();
    } catch (const std::exception& e) {
        StatusBar1->clearMessage();
        TfmMain::AppException(QString::fromUtf8(e.what()));
        return;
    }

    // Cleared only once the item list has been read, so a failed read leaves the earlier results
    // in view.
    sgItems->setRowCount(0);
    const QDateTime now = Now();
    // With 5 days at 14:00 on 10 March the limit is 14:00 on 15 March. A lot dated 15 March counts
    // from midnight and is listed, one dated 16 March is not. The test has no lower end, so lots
    // already past their date pass it too.
    const QDateTime limit = now.addDays(seDays->value());
    for (const Item& item : std::as_const(items)) {
        TDateArray dates;
        TIntegerArray counts;
        // A lookup that fails adds no row.
        try {
            if (!dmStock->GetExpiryDates(item.id, stockID, dates, counts, now.addDays(-365)))
                continue;
        } catch (...) {
            continue;
        }
        // Dates and counts are paired by index; the shorter array sets the end.
        const int n = int(std::min<qsizetype>(dates.size(), counts.size()));
        for (int i = 0; i < n; ++i) {
            const QDate date = dates[i];
            if (!date.isValid())
                continue;
            const QDateTime expires(date, QTime(0, 0));
            if (expires >= limit)
                continue;
            // Whole days left, counted from this moment.
            const double left = double(now.msecsTo(expires)) / 86400000.0;
            // In the same example 15 March is 4 days and 10 hours away, which truncates to 4; a
            // lot dated 8 March gives -2 and shows the expired text.
            const qint64 days = qint64(std::trunc(left));
            const int row = sgItems->rowCount();
            sgItems->insertRow(row);
            sgItems->setItem(row, colName, new QTableWidgetItem(item.name));
            auto* dateCell = new QTableWidgetItem(FormatDate(date));
            dateCell->setData(Qt::UserRole, date);
            sgItems->setItem(row, colDate, dateCell);
            sgItems->setItem(row, colCount, new QTableWidgetItem(QString::number(qint64(counts[i]))));
            sgItems->setItem(row, colDays, new QTableWidgetItem(days > 0 ? QString::number(days) + QStringLiteral(" يوم")
                                                                         : QStringLiteral("إنتهت الصلاحية")));
            sgItems->setItem(row, colLocation, new QTableWidgetItem(item.location));
        }
    }
    sgItems->resizeColumnsToContents();
    StatusBar1->showMessage(QStringLiteral("تم البحث"));
}
