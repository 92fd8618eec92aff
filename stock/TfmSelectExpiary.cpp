/*
 * Lets the user pick one of an item's expiry dates. Prepare runs before the dialog is shown: it
 * drops the last choice and fills the grid and the parallel list Dates together. A double click
 * and the select button both end in SelectRow, which stores the date and accepts. An invalid
 * SelectedDate can mean either a cancelled dialog or goods without a date, so the caller has to go
 * by the dialog's result first.
 */
#include "TfmSelectExpiary.h"

#include "ExecPicker.h"
#include "Formatting.h"
#include "PlainLabel.h"
#include "TdmStock.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

TfmSelectExpiary* fmSelectExpiary = nullptr;

TfmSelectExpiary::TfmSelectExpiary(QWidget* parent)
    : QDialog(parent)
{
    // A picker: the focus goes back to where it was when it closes.
    giveFocusBack(this);
    setWindowTitle(QStringLiteral("إختيار تاريخ النهاية"));
    resize(360, 320);

    laTitle = plainLabel(this, QStringLiteral("laTitle"));
    sgDates = new QTableWidget(0, 2, this);
    sgDates->setObjectName(QStringLiteral("sgDates"));
    sgDates->setHorizontalHeaderLabels({QStringLiteral("تاريخ اﻹنتهاء"), QStringLiteral("العدد المتبقي")});
    sgDates->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgDates->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgDates->setSelectionMode(QAbstractItemView::SingleSelection);
    sgDates->horizontalHeader()->setStretchLastSection(true);
    sgDates->verticalHeader()->hide();
    connect(sgDates, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { SelectRow(row); });

    bbSelect = new QPushButton(QStringLiteral("إختيار"), this);
    bbSelect->setDefault(true);
    bbCancel = new QPushButton(QStringLiteral("إلغاء"), this);
    connect(bbSelect, &QPushButton::clicked, this, [this] { SelectRow(sgDates->currentRow()); });
    connect(bbCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(bbSelect);
    buttons->addWidget(bbCancel);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(laTitle);
    layout->addWidget(sgDates, 1);
    layout->addLayout(buttons);
}

TfmSelectExpiary::~TfmSelectExpiary()
{
    // Only the instance that the global pointer names clears it; destroying another one leaves the
    // pointer alone.
    if (fmSelectExpiary == this)
        fmSelectExpiary = nullptr;
}

void TfmSelectExpiary::Prepare(const QString& Title, int ItemID, int StockID, const QDateTime& After)
{
    laTitle->setText(Title);
    Dates.clear();
    SelectedDate = QDate();
    sgDates->setRowCount(0);

    TDateArray found;
    TIntegerArray counts;
    // Without the data module both lists stay empty and the picker shows no rows.
    if (dmStock)
        dmStock->GetExpiryDates(ItemID, StockID, found, counts, After);

    // Only complete pairs become rows: 3 dates with 2 counts give 2 rows, so neither list is read
    // past its end.
    const int rows = int(std::min<qsizetype>(found.size(), counts.size()));
    sgDates->setRowCount(rows);
    for (int row = 0; row < rows; ++row) {
        const QDate date = found[row];
        Dates.append(date);
        // The cell keeps the Gregorian date; it shows the date as the
        // settings write dates.
        auto* cell = new QTableWidgetItem(date.isValid() ? FormatDate(date) : QStringLiteral("بدون تاريخ"));
        cell->setData(Qt::UserRole, date);
        sgDates->setItem(row, 0, cell);
        sgDates->setItem(row, 1, new QTableWidgetItem(QString::number(qint64(counts[row]))));
    }
    // A current row from the start lets the default button take the first date at once.
    if (rows > 0)
        sgDates->setCurrentCell(0, 0);
}

void TfmSelectExpiary::SelectRow(int Row)
{
    // The button passes currentRow(), which is -1 on an empty grid; the dialog then stays open.
    if (Row < 0 || Row >= Dates.size())
        return;
    SelectedDate = sgDates->item(Row, 0)->data(Qt::UserRole).toDate();
    accept();
}
