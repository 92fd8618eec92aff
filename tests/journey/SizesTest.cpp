// Figures, titles and captions as a user reads them in the program's own
// windows: the largest amount the program accepts is posted and shown whole
// in the entry dialog, the journal and the entry's details; every module's
// amount columns and fields hold it whole and read it in order; column titles
// and captions are not cut; a number typed the Arabic way ("١٢٥٠٫٥") is read.

#include "Journey.h"

#include "DatePickerInput.h"
#include "EntryGrid.h"
#include "ShownWhole.h"
#include "TfmAccountingMod.h"
#include "TfmAddStockItem.h"
#include "TfmAddTrans.h"
#include "TfmBatchInsert.h"
#include "TfmChequesMod.h"
#include "TfmClientsMod.h"
#include "TfmEditItems.h"
#include "TfmEditTable.h"
#include "TfmInsertCheque.h"
#include "TfmMain.h"
#include "TfmMultiCheques.h"
#include "TfmMultiEntry.h"
#include "TfmNewCashVoucher.h"
#include "TfmSales.h"
#include "TfmStockMod.h"
#include "TfmTransDetails.h"
#include "TfmTransactions.h"
#include "TfmVerticalEntry.h"
#include "TfmVoucherMod.h"
#include "UserInput.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>

namespace {

// The largest amount below the bound where a double holds every cent, typed
// and as the windows write it.
const QString LargestTyped = QStringLiteral("70368744177663.99");
const QString LargestShown = QStringLiteral("70,368,744,177,663.99");

// The grid editors' columns: the multi-line editor's amounts, the vertical
// editor's debits and credits.
constexpr int MultiAmountColumn = 1;
constexpr int VerticalDebitColumn = 0;
constexpr int VerticalCreditColumn = 1;

// Lays the widest amount out in Column of the grid's first row (a row is
// added to an empty grid), as the window would write it there, and says
// whether the column shows it whole and in order.
::testing::AssertionResult holdsLargest(QTableWidget* Grid, int Column)
{
    {
        const QSignalBlocker quiet(Grid);
        if (Grid->rowCount() == 0)
            Grid->setRowCount(1);
        Grid->setItem(0, Column, new QTableWidgetItem(largestAmountText()));
    }
    Grid->scrollTo(Grid->model()->index(0, Column));
    ::testing::AssertionResult whole = cellShowsWhole(Grid, 0, Column);
    if (!whole)
        return whole << " in " << Grid->objectName().toStdString();
    const QString drawn = drawnCellText(Grid, 0, Column);
    if (drawn != largestAmountText())
        return ::testing::AssertionFailure() << Grid->objectName().toStdString() << " column " << Column
                                             << " reads \"" << drawn.toStdString() << "\"";
    return ::testing::AssertionSuccess();
}

// Types the largest amount into an amount field, as a user does, and says
// whether it shows whole.
::testing::AssertionResult typedWhole(QLineEdit* Edit)
{
    ::typeText(Edit, LargestTyped);
    return fieldShowsWhole(Edit);
}

QLabel* labelReading(QWidget* Window, const QString& Text)
{
    for (QLabel* label : Window->findChildren<QLabel*>())
        if (label->text() == Text)
            return label;
    ADD_FAILURE() << "no label reads " << Text.toStdString();
    return nullptr;
}

} // namespace

TEST_P(JourneyTest, TheLargestAmountIsPostedAndShownWholeFromTheDialogToTheJournalAndItsDetails)
{
    TfmAccountingMod* module = startAtAccounting();
    ASSERT_NE(module, nullptr);

    // ---- Typed into the entry dialog: the field shows every digit ----
    auto posted = whenShown<TfmAddTrans>([](TfmAddTrans* d) {
        EXPECT_TRUE(typedWhole(d->edValue));
        EXPECT_EQ(drawnText(d->edValue), LargestTyped);
        pressEnter(d->edValue);
        typeText(d->cbDebitAccount, QStringLiteral("11"));
        pressEnter(d->cbDebitAccount);
        typeText(d->cbCreditAccount, QStringLiteral("31"));
        pressEnter(d->cbCreditAccount);
        typeText(d->edDetails, QStringLiteral("رأس المال كله"));
        click(d->bbOk);
        if (d->isVisible()) {
            ADD_FAILURE() << "the entry dialog stayed open";
            click(d->bbCancel);
        }
    });
    click(module->sbAddEntry);
    ASSERT_TRUE(*posted);
    ASSERT_TRUE(noErrorShown());

    // ---- The journal's amount column, at the window's first size ----
    QTableWidget* journal = fmTransactions->StringGrid1;
    ASSERT_EQ(journal->rowCount(), 1);
    EXPECT_EQ(cell(journal, 0, TfmTransactions::ColValue), LargestShown);
    EXPECT_TRUE(cellShowsWhole(journal, 0, TfmTransactions::ColValue));
    EXPECT_EQ(drawnCellText(journal, 0, TfmTransactions::ColValue), LargestShown);
    EXPECT_TRUE(titlesShowWhole(journal->horizontalHeader()));

    // ---- The entry's details: debit, credit and the entry's value ----
    clickRow(journal, 0, TfmTransactions::ColTitle);
    click(fmTransactions->bbDelails);
    ASSERT_TRUE(fmTransDetails->isVisible());
    QTableWidget* lines = fmTransDetails->StringGrid1;
    ASSERT_EQ(lines->rowCount(), 2);
    EXPECT_EQ(cell(lines, 0, TfmTransDetails::ColDebit), LargestShown);
    EXPECT_EQ(cell(lines, 1, TfmTransDetails::ColCredit), LargestShown);
    for (int row = 0; row < 2; ++row)
        for (int column : {int(TfmTransDetails::ColDebit), int(TfmTransDetails::ColCredit)})
            EXPECT_TRUE(cellShowsWhole(lines, row, column)) << row;
    EXPECT_EQ(drawnCellText(lines, 0, TfmTransDetails::ColDebit), LargestShown);
    EXPECT_EQ(fmTransDetails->edTransValue->text(), LargestShown);
    EXPECT_TRUE(fieldShowsWhole(fmTransDetails->edTransValue));
    click(fmTransDetails->bbCancel);

    // ---- An amount typed the Arabic way, with the Arabic decimal point ----
    postEntry(module, QStringLiteral("١٢٥٠٫٥"), QStringLiteral("52"), QStringLiteral("11"),
              QStringLiteral("إيجار بالأرقام العربية"));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(journal->rowCount(), 2);
    EXPECT_EQ(cell(journal, 0, TfmTransactions::ColValue), QStringLiteral("1,250.50"));
    EXPECT_EQ(storedRows(QStringLiteral("select Debit, Credit from Trans where EntryID = "
                                        "(select max(EntryID) from TransTitles) order by TransID")),
              (QStringList{QStringLiteral("1250.5|0"), QStringLiteral("0|1250.5")}));

    // ---- The grid editors' amount columns and totals ----
    auto multi = whenShown<TfmMultiEntry>([](TfmMultiEntry* m) {
        m->sgDebit->setCellText(MultiAmountColumn, 0, LargestTyped);
        m->sgCredit->setCellText(MultiAmountColumn, 0, LargestTyped);
        for (EntryGrid* grid : {m->sgDebit, m->sgCredit})
            EXPECT_TRUE(cellShowsWhole(grid, 0, MultiAmountColumn));
        for (QLineEdit* total : {m->edDebitTotal, m->edCreditTotal}) {
            total->setText(LargestShown);
            EXPECT_TRUE(fieldShowsWhole(total));
        }
        click(m->bbCancel);
    });
    click(module->sbMultiEntry);
    EXPECT_TRUE(*multi);
    auto vertical = whenShown<TfmVerticalEntry>([](TfmVerticalEntry* v) {
        v->sgEntry->setCellText(VerticalDebitColumn, 0, LargestTyped);
        v->sgEntry->setCellText(VerticalCreditColumn, 0, QStringLiteral("-500-250"));
        EXPECT_TRUE(cellShowsWhole(v->sgEntry, 0, VerticalDebitColumn));
        EXPECT_EQ(drawnCellText(v->sgEntry, 0, VerticalCreditColumn), QStringLiteral("-500-250"));
        for (QLineEdit* total : {v->edDebitTotal, v->edCreditTotal}) {
            total->setText(LargestShown);
            EXPECT_TRUE(fieldShowsWhole(total));
        }
        click(v->bbCancel);
    });
    click(module->sbVertical);
    EXPECT_TRUE(*vertical);
    EXPECT_TRUE(noErrorShown());
}

TEST_P(JourneyTest, EveryModulesAmountsTitlesAndCaptionsAreShownWhole)
{
    ASSERT_NE(startAtAccounting(), nullptr);

    // ---- Cheques: the list, the cheque dialog, the multi-cheque grid ----
    clickTab(fmMain->PageControl1, fmMain->tsMain);
    click(fmMain->sbCheques);
    auto* cheques = fmMain->paYard->findChild<TfmChequesMod*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(cheques, nullptr);
    EXPECT_TRUE(holdsLargest(cheques->sgCheques, TfmChequesMod::ColValue));
    EXPECT_TRUE(titlesShowWhole(cheques->sgCheques->horizontalHeader()));
    auto entered = whenShown<TfmInsertCheque>([](TfmInsertCheque* d) {
        EXPECT_TRUE(typedWhole(d->edValue));
        // An account number reads as it is typed (the cheque's account
        // number is typed for an incoming cheque).
        chooseFromList(d->cbDirection, int(TChequeDirection::cdIncoming));
        typeText(d->cbBankAccountNo, QStringLiteral("12-345/6"));
        EXPECT_EQ(drawnText(d->cbBankAccountNo->lineEdit()), QStringLiteral("12-345/6"));
        click(d->bbCancel);
    });
    click(cheques->bbAddOrigCheque);
    EXPECT_TRUE(*entered);
    // Wide amount columns and fields never make a module need more room
    // than the main window has (maximized by now).
    const QSize mainWindow = fmMain->size();
    click(cheques->bbInsertMultiCheques);
    auto* multi = cheques->findChild<TfmMultiCheques*>();
    ASSERT_NE(multi, nullptr);
    EXPECT_TRUE(titlesShowWhole(multi->sgCheques->horizontalHeader()));   // "تاريخ صرف الشيك"
    chooseFromList(multi->cbDirection, 0);
    ASSERT_GE(multi->sgCheques->rowCount(), 1);
    multi->SetCellText(0, TfmMultiCheques::ColValue, LargestTyped);
    EXPECT_TRUE(cellShowsWhole(multi->sgCheques, 0, TfmMultiCheques::ColValue));
    EXPECT_EQ(drawnCellText(multi->sgCheques, 0, TfmMultiCheques::ColValue), LargestShown);
    click(multi->bbCancel);
    EXPECT_EQ(fmMain->size(), mainWindow) << fmMain->width() << "x" << fmMain->height() << " was " << mainWindow.width() << "x" << mainWindow.height();

    // ---- Vouchers: the list and the voucher dialog ----
    clickTab(fmMain->PageControl1, fmMain->tsMain);
    click(fmMain->sbVoucher);
    auto* vouchers = fmMain->paYard->findChild<TfmVoucherMod*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(vouchers, nullptr);
    EXPECT_TRUE(holdsLargest(vouchers->sgVouchers, TfmVoucherMod::ColAmount));
    click(vouchers->bbNewReceipt);
    TfmNewCashVoucher* voucher = shownWindow<TfmNewCashVoucher>();
    ASSERT_NE(voucher, nullptr);
    EXPECT_TRUE(typedWhole(voucher->edAmount));
    typeText(voucher->edAmount, QStringLiteral("500-125"));
    EXPECT_EQ(drawnText(voucher->edAmount), QStringLiteral("500-125"));
    click(voucher->bbCancel);
    EXPECT_EQ(fmMain->size(), mainWindow) << fmMain->width() << "x" << fmMain->height() << " was " << mainWindow.width() << "x" << mainWindow.height();

    // ---- Stock: the actions list, the action dialog, a new item, the items ----
    clickTab(fmMain->PageControl1, fmMain->tsMain);
    click(fmMain->sbStock);
    auto* stock = fmMain->findChild<TfmStockMod*>();
    ASSERT_NE(stock, nullptr);
    for (int column : {int(TfmStockMod::ColTotalCost), int(TfmStockMod::ColPayed), int(TfmStockMod::ColTax)})
        EXPECT_TRUE(holdsLargest(stock->DBGrid2, column)) << column;
    {
        const QSignalBlocker quiet(stock->DBGrid2);
        stock->DBGrid2->setItem(0, TfmStockMod::ColActionName, new QTableWidgetItem(QStringLiteral("سحب بضاعة من المخزن")));
    }
    stock->DBGrid2->resizeColumnToContents(TfmStockMod::ColActionName);
    EXPECT_TRUE(cellShowsWhole(stock->DBGrid2, 0, TfmStockMod::ColActionName));
    auto action = whenShown<TfmBatchInsert>([](TfmBatchInsert* d) {
        // Opened wide enough for the item, its price, count, total and
        // expiry: nothing to scroll sideways.
        QTableWidget* grid = d->StringGrid1;
        EXPECT_EQ(grid->horizontalScrollBar()->maximum(), 0);
        EXPECT_TRUE(titlesShowWhole(grid->horizontalHeader()));   // "تاريخ اﻹنتهاء"
        for (int column : {int(TfmBatchInsert::ColPrice), int(TfmBatchInsert::ColTotal)})
            EXPECT_TRUE(holdsLargest(grid, column)) << column;
        EXPECT_EQ(grid->horizontalScrollBar()->maximum(), 0);
        EXPECT_TRUE(typedWhole(d->edTotal));
        click(d->BitBtn2);
    });
    click(stock->bbAddBatch);
    EXPECT_TRUE(*action);
    click(stock->bbNewItem);
    auto* item = shownWindow<TfmAddStockItem>();
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(labelShowsWhole(labelReading(item, QStringLiteral("أقل عدد مسموح به"))));
    EXPECT_TRUE(typedWhole(item->edUnitPrice));
    EXPECT_TRUE(typedWhole(item->edSalesPrice));
    click(item->bbCancel);
    click(stock->sbSettings);
    click(stock->bbEditItems);
    ASSERT_TRUE(fmEditItems->isVisible());
    EXPECT_TRUE(titlesShowWhole(fmEditItems->dgItems->horizontalHeader()));   // "أقل عدد مسموح"
    fmEditItems->close();
    EXPECT_EQ(fmMain->size(), mainWindow) << fmMain->width() << "x" << fmMain->height() << " was " << mainWindow.width() << "x" << mainWindow.height();

    // ---- The point of sale: the bill's prices and totals, its titles ----
    clickTab(fmMain->PageControl1, fmMain->tsMain);
    click(fmMain->sbSales);
    TfmSales* screen = fmSales;
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(titlesShowWhole(screen->StringGrid1->horizontalHeader()));   // "تاريخ الإنتهاء"
    for (int column : {int(TfmSales::ColPrice), int(TfmSales::ColTotal)})
        EXPECT_TRUE(holdsLargest(screen->StringGrid1, column)) << column;
    EXPECT_EQ(screen->StringGrid1->horizontalScrollBar()->maximum(), 0);
    screen->close();

    // ---- Clients: the plans' list and the groups editor ----
    clickTab(fmMain->PageControl1, fmMain->tsMain);
    click(fmMain->sbClients);
    auto* clients = fmMain->findChild<TfmClientsMod*>();
    ASSERT_NE(clients, nullptr);
    click(clients->sbInstallments);
    EXPECT_TRUE(titlesShowWhole(clients->sgInstallments->horizontalHeader()));   // "اﻷقساط المدفوعة"
    EXPECT_TRUE(holdsLargest(clients->sgInstallments, TfmClientsMod::icValue));
    {
        const QSignalBlocker quiet(clients->sgInstallments);
        clients->sgInstallments->setItem(0, TfmClientsMod::icPaid, new QTableWidgetItem(QStringLiteral("3 / 12")));
    }
    EXPECT_EQ(drawnCellText(clients->sgInstallments, 0, TfmClientsMod::icPaid), QStringLiteral("3 / 12"));
    click(clients->sbConfig);
    click(clients->sbClientGroups);
    auto* groups = clients->tsConfig->findChild<TfmEditTable*>();
    ASSERT_NE(groups, nullptr);
    EXPECT_TRUE(labelShowsWhole(groups->laPosCaption));   // "سجل رقم"
    EXPECT_TRUE(titlesShowWhole(groups->DBGrid1->horizontalHeader()));
    EXPECT_EQ(fmMain->size(), mainWindow) << fmMain->width() << "x" << fmMain->height() << " was " << mainWindow.width() << "x" << mainWindow.height();
    EXPECT_TRUE(noErrorShown());
}
