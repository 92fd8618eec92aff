// Amounts, sums, account numbers and paths read in order in a right-to-left
// window; amount columns and fields hold the widest amount the program
// accepts; column titles are never cut.

#include "AmountWidth.h"
#include "Formatting.h"
#include "LeftToRightColumn.h"
#include "ReadingOrder.h"
#include "ShownTextDelegate.h"
#include "ShownWhole.h"
#include "WindowPolish.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace {

// A right-to-left window with a label, a line box, an editable combo box and
// a grid of three columns: a plain one, one of codes and paths, one of
// amounts.
struct RightToLeftWindow
{
    QWidget window;
    QLabel* label = new QLabel(&window);
    QLineEdit* edit = new QLineEdit(&window);
    QComboBox* combo = new QComboBox(&window);
    QTableWidget* grid = new QTableWidget(1, 3, &window);

    RightToLeftWindow()
    {
        window.setLayoutDirection(Qt::RightToLeft);
        label->setTextFormat(Qt::PlainText);
        combo->setEditable(true);
        auto* layout = new QVBoxLayout(&window);
        for (QWidget* w : {static_cast<QWidget*>(label), static_cast<QWidget*>(edit), static_cast<QWidget*>(combo),
                           static_cast<QWidget*>(grid)})
            layout->addWidget(w);
        for (int column = 0; column < 3; ++column) {
            grid->setColumnWidth(column, 220);
            grid->setItem(0, column, new QTableWidgetItem);
        }
        window.resize(720, 260);
    }

    void show(const QString& Text)
    {
        label->setText(Text);
        edit->setText(Text);
        combo->setEditText(Text);
        for (int column = 0; column < 3; ++column)
            grid->item(0, column)->setText(Text);
    }
};

} // namespace

TEST(ReadingOrderTest, AmountsSumsAccountNumbersAndPathsReadInOrder)
{
    RightToLeftWindow w;
    ReadLeftToRight(w.label);
    ReadLeftToRight(w.edit);
    ReadLeftToRight(w.combo);
    LeftToRightColumn(w.grid, 1);
    ShowAmounts(w.grid, {2});
    AmountColumns(w.grid, {2});
    w.window.show();

    const char* const texts[] = {
        "-1,250.50",                       // a balance below zero
        "100 - 1",                         // a sum typed with blanks
        "3 / 12",                          // parts paid of a plan
        "12-345/6",                        // a bank account number
        "/home/salem/scan.pdf",            // a path
        "/مستندات/فواتير/آذار.pdf",        // a path of Arabic folder names
        "..فواتير/آذار.pdf",               // the end of a long one, as the dialogs show it
    };
    for (const char* t : texts) {
        const QString text = QString::fromUtf8(t);
        SCOPED_TRACE(t);
        w.show(text);
        EXPECT_EQ(drawnText(w.label), text);
        EXPECT_EQ(drawnText(w.edit), text);
        EXPECT_EQ(drawnText(w.combo->lineEdit()), text);
        EXPECT_EQ(drawnCellText(w.grid, 0, 1), text);
        if (text.startsWith(QLatin1Char('-'))) {
            EXPECT_EQ(drawnCellText(w.grid, 0, 2), text);
        }
    }
    // The label and the line box keep their side of the window; the cells
    // keep the side of the grid's other cells, the right.
    w.show(QStringLiteral("-5"));
    const QRect cell = w.grid->visualRect(w.grid->model()->index(0, 1));
    EXPECT_GT(drawnText(w.grid->viewport(), cell.adjusted(cell.width() / 2, 0, 0, 0)).size(), 0);

    // Without the shared helper the same grid cell reads them out of order.
    RightToLeftWindow plain;
    plain.window.show();
    plain.show(QStringLiteral("-1,250.50"));
    EXPECT_EQ(drawnCellText(plain.grid, 0, 0), QStringLiteral("1,250.50-"));
    plain.show(QStringLiteral("/home/salem/scan.pdf"));
    EXPECT_EQ(drawnCellText(plain.grid, 0, 0), QStringLiteral("home/salem/scan.pdf/"));
}

TEST(ReadingOrderTest, AmountColumnsAndFieldsHoldTheWidestAmountAtTheSettingsPrecision)
{
    RightToLeftWindow w;
    w.grid->setColumnWidth(2, 60);
    w.edit->setMaximumWidth(100);
    ShowAmounts(w.grid, {2});
    AmountColumns(w.grid, {2});
    AmountField(w.edit);

    for (const char* precision : {"2", "3", "0"}) {
        SetAmountPrecision(QString::fromLatin1(precision));
        SCOPED_TRACE(largestAmountText().toStdString());
        w.window.hide();
        w.window.show();
        w.grid->item(0, 2)->setText(largestAmountText());
        EXPECT_TRUE(cellShowsWhole(w.grid, 0, 2));
        w.edit->setText(largestAmountText());
        EXPECT_TRUE(fieldShowsWhole(w.edit));
    }
    SetAmountPrecision(QStringLiteral("3"));
    EXPECT_EQ(largestAmountText(), QStringLiteral("-8,796,093,022,207.999"));
    SetAmountPrecision(QStringLiteral("2"));
    EXPECT_EQ(largestAmountText(), QStringLiteral("-70,368,744,177,663.99"));

    // A column the user widened stays so.
    w.grid->setColumnWidth(2, 600);
    w.window.hide();
    w.window.show();
    EXPECT_EQ(w.grid->columnWidth(2), 600);
}

TEST(ReadingOrderTest, ColumnTitlesAreNeverCut)
{
    WindowPolish::Install();
    QTableWidget grid(1, 4);
    grid.setLayoutDirection(Qt::RightToLeft);
    grid.setHorizontalHeaderLabels({QStringLiteral("تاريخ صرف الشيك"), QStringLiteral("اﻷقساط المدفوعة"),
                                    QStringLiteral("PartID"), QStringLiteral("معرّف")});
    for (int column = 0; column < 4; ++column)
        grid.setColumnWidth(column, 30);
    grid.setColumnHidden(2, true);
    grid.setColumnWidth(3, 0);   // kept at no width
    grid.resize(500, 200);
    grid.show();
    EXPECT_TRUE(titlesShowWhole(grid.horizontalHeader()));
    EXPECT_EQ(grid.columnWidth(3), 0);
    // A title named again after the settings.
    grid.horizontalHeaderItem(1)->setText(QStringLiteral("عدد الأقساط المدفوعة من مجموعها"));
    EXPECT_TRUE(titlesShowWhole(grid.horizontalHeader()));
}
