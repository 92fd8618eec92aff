// The stock module on the user's road: the stock window opened from the main
// window, a second store with its accounts and an item added from it, a purchase
// recorded through the action dialog, a preliminary sale approved through the
// pay-bill dialog and its invoice printed, their entries stored, and the
// store's report shown.

#include "Journey.h"

#include "DatePickerInput.h"
#include "TfmAccountsTree.h"
#include "TfmAddStockItem.h"
#include "TfmBatchInsert.h"
#include "TfmDiscoverExpiary.h"
#include "TfmEditStocks.h"
#include "TfmMain.h"
#include "TfmPayBill.h"
#include "TfmStockMod.h"
#include "UserInput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>


TEST_P(JourneyTest, AStoreAnItemAPurchaseAndAnApprovedSaleFromTheStockWindow)
{
    ASSERT_NE(startAtAccounting(), nullptr);
    clickTab(fmMain->PageControl1, fmMain->tsMain);
    click(fmMain->sbStock);
    auto* stock = fmMain->findChild<TfmStockMod*>();
    ASSERT_NE(stock, nullptr);
    ASSERT_TRUE(stock->isVisible());

    // ---- A second store beside the demo's: purchases 53, sales 41 ----
    click(stock->sbSettings);
    auto stored = whenShown<TfmEditStocks>([](TfmEditStocks* e) {
        click(e->bbAdd);
        typeText(e->edStockID, QStringLiteral("2"));
        typeText(e->edStockName, QStringLiteral("مخزن الفرع"));
        auto debit = whenPickerShown([](TfmAccountsTree* p) { pickAccount(p, QStringLiteral("53")); });
        click(e->bbDebitAcc);
        EXPECT_TRUE(*debit);
        auto credit = whenPickerShown([](TfmAccountsTree* p) { pickAccount(p, QStringLiteral("41")); });
        click(e->bbCreditAcc);
        EXPECT_TRUE(*credit);
        click(e->bbSave);
        e->close();
    });
    click(stock->bbEditStocks);
    ASSERT_TRUE(*stored);
    ASSERT_TRUE(noErrorShown());
    EXPECT_EQ(storedRows(QStringLiteral("select s.StockName, d.Code, c.Code from Stocks s "
                                        "join Accounts d on d.AccountID = s.DebitAccID "
                                        "join Accounts c on c.AccountID = s.CreditAccID where s.StockID = 2")),
              QStringList{QStringLiteral("مخزن الفرع|53|41")});
    EXPECT_EQ(stock->cbStock->currentText(), QStringLiteral("المخزن الرئيسي"));

    // ---- An item with its first unit ----
    click(stock->sbMain);
    click(stock->bbNewItem);
    auto* item = shownWindow<TfmAddStockItem>();
    ASSERT_NE(item, nullptr);
    typeText(item->edItemCode, QStringLiteral("M-1"));
    typeText(item->edItemName, QStringLiteral("حليب"));
    typeText(item->edUnitPrice, QStringLiteral("1.5"));
    typeText(item->edSalesPrice, QStringLiteral("2"));
    click(item->bbAdd);
    ASSERT_TRUE(noErrorShown());
    EXPECT_EQ(storedRows(QStringLiteral("select i.ItemName, u.UnitCount from Items i join SubUnits u on u.ItemID = i.ItemID")),
              QStringList{QStringLiteral("حليب|1")});
    if (item->isVisible())
        item->close();

    // One action through the window's "إجراء": the kind, the item by its
    // code typed twice on without waiting for Enter to come up (one row of
    // two), the count typed into its cell, the account picked in the chart
    // by its code, the title.
    const auto recordAction = [](TfmStockMod* Stock, int Kind, const QString& Count, const QString& AccountCode,
                                 const QString& Title, bool Preliminary) {
        bool recorded = false;
        auto shown = whenShown<TfmBatchInsert>([&](TfmBatchInsert* d) {
            // The kind by the arrow key, Tab from the store leading to it.
            typeAhead(QStringLiteral("\t") + QString(d->ActionIDs.indexOf(Kind) + 1, QChar(0x2193)));
            EXPECT_EQ(d->ActionKind(), Kind);
            click(d->edItemCode);
            typeAhead(QStringLiteral("M-1\nM-1\n"));
            if (d->StringGrid1->rowCount() != 1) {
                ADD_FAILURE() << "rows: " << d->StringGrid1->rowCount();
                d->reject();
                return;
            }
            EXPECT_EQ(d->StringGrid1->item(0, TfmBatchInsert::ColCount)->text(), QStringLiteral("2"));
            clickRow(d->StringGrid1, 0, TfmBatchInsert::ColCount);
            typeAhead(Count + QLatin1Char('\n'));
            EXPECT_EQ(d->StringGrid1->item(0, TfmBatchInsert::ColCount)->text(), Count);
            auto picked = whenPickerShown([AccountCode](TfmAccountsTree* p) { pickAccount(p, AccountCode); });
            click(d->bbSelectAccount);
            EXPECT_TRUE(*picked);
            if (Preliminary)
                click(d->cxDraftBill);
            typeText(d->edTitle, Title);
            click(d->bbDoAction);
            recorded = !d->isVisible();
            if (d->isVisible())
                d->reject();
        });
        click(Stock->bbAddBatch);
        EXPECT_TRUE(*shown);
        EXPECT_TRUE(recorded) << Title.toStdString();
    };

    // ---- A purchase of 10 from the creditors (21), a preliminary sale of 4
    // to the debtors (13) ----
    recordAction(stock, 1, QStringLiteral("10"), QStringLiteral("21"), QStringLiteral("شراء حليب"), false);
    recordAction(stock, 2, QStringLiteral("4"), QStringLiteral("13"), QStringLiteral("بيع حليب"), true);
    ASSERT_TRUE(noErrorShown());
    ASSERT_EQ(stock->DBGrid2->rowCount(), 2);
    EXPECT_EQ(cell(stock->DBGrid2, 0, TfmStockMod::ColTitle), QStringLiteral("بيع حليب"));

    // ---- The preliminary sale approved, paid by the debtors it was sold
    // to, whom the dialog offers, with the amount the entry posts ----
    clickRow(stock->DBGrid2, 0, TfmStockMod::ColTitle);
    ASSERT_TRUE(stock->bbApplyBill->isEnabled());
    QString offered, shownTotal, details;
    const QString bill = cell(stock->DBGrid2, 0, TfmStockMod::ColBillID);
    ASSERT_FALSE(bill.isEmpty());
    auto paid = whenShown<TfmPayBill>([&](TfmPayBill* p) {
        offered = p->cbAccount->currentText();
        shownTotal = p->laTotal->text();
        details = p->edDetails->text();
        const int index = p->cbAccount->findText(QStringLiteral("[13]"), Qt::MatchStartsWith);
        ASSERT_GE(index, 0);
        chooseFromList(p->cbAccount, index);
        click(p->bbOk);
        if (p->isVisible())
            p->reject();
    });
    click(stock->bbApplyBill);
    ASSERT_TRUE(*paid);
    ASSERT_TRUE(noErrorShown());
    EXPECT_EQ(cell(stock->DBGrid2, 0, TfmStockMod::ColStateName), QStringLiteral("معتمد"));

    // Both entries stand, in the demo's main store with its 16 % tax: the
    // purchase at 1.5 a piece, tax inside (15 holds 15 x 16 / 116 = 2.07),
    // the sale at 2, tax on top.
    const QString entryLines = QStringLiteral(
        "select a.Code, t.Debit, t.Credit from Trans t join Accounts a on a.AccountID = t.AccountID "
        "join StockBatches b on b.EntryID = t.EntryID where b.Title = :T order by t.Debit desc, t.Credit");
    EXPECT_EQ(storedRows(entryLines, {{QStringLiteral("T"), QStringLiteral("شراء حليب")}}),
              (QStringList{QStringLiteral("53|12.93|0"), QStringLiteral("23|2.07|0"), QStringLiteral("21|0|15")}));
    EXPECT_EQ(storedRows(entryLines, {{QStringLiteral("T"), QStringLiteral("بيع حليب")}}),
              (QStringList{QStringLiteral("13|9.28|0"), QStringLiteral("23|0|1.28"), QStringLiteral("41|0|8")}));
    EXPECT_TRUE(offered.startsWith(QStringLiteral("[13]"))) << offered.toStdString();
    EXPECT_EQ(shownTotal, QStringLiteral("9.28"));
    // The entry names the sale by its bill number, as the list shows it
    // (the purchase before it took action number 1, the bills start anew).
    EXPECT_EQ(details, QStringLiteral("دفع فاتورة رقم ") + bill);

    // ---- A withdrawal of more than the store holds is asked about first;
    // "no" records nothing ----
    {
        const int before = stock->DBGrid2->rowCount();
        bool stayed = false;
        auto shown = whenShown<TfmBatchInsert>([&](TfmBatchInsert* d) {
            chooseFromList(d->cbActionType, d->ActionIDs.indexOf(4));
            typeText(d->edItemCode, QStringLiteral("M-1"));
            pressEnter(d->edItemCode);
            d->StringGrid1->setCurrentCell(0, TfmBatchInsert::ColCount);
            d->StringGrid1->item(0, TfmBatchInsert::ColCount)->setText(QStringLiteral("100"));
            typeText(d->edTitle, QStringLiteral("سحب كبير"));
            prompts->answerQuestion(false);
            click(d->bbDoAction);
            stayed = d->isVisible();
            if (d->isVisible())
                d->reject();
        });
        click(stock->bbAddBatch);
        EXPECT_TRUE(*shown);
        EXPECT_TRUE(stayed);
        EXPECT_TRUE(prompts->lastText().contains(QStringLiteral("المتوفر من الصنف «حليب» في هذا المخزن 6 ")))
            << prompts->lastText().toStdString();
        EXPECT_EQ(stock->DBGrid2->rowCount(), before);
    }

    // ---- The sale's printed invoice ----
    clickRow(stock->DBGrid2, 0, TfmStockMod::ColTitle);
    QString billText;
    auto shownBill = whenShownIf([](QWidget* w) { return w->objectName() == QLatin1String("ReportPreview"); },
                                 [&](QWidget*) { billText = saveShownReportAsPdfText(QStringLiteral("bill.pdf")); });
    click(stock->bbBill);
    ASSERT_TRUE(*shownBill);
    EXPECT_TRUE(containsArabic(billText, QStringLiteral("فاتورة"))) << billText.toStdString();
    EXPECT_TRUE(containsArabic(billText, QStringLiteral("حليب"))) << billText.toStdString();

    // ---- The store's report shows what is left ----
    click(stock->sbReports);
    QString reportText;
    auto shownReport = whenShownIf([](QWidget* w) { return w->objectName() == QLatin1String("ReportPreview"); },
                                   [&](QWidget*) { reportText = saveShownReportAsPdfText(QStringLiteral("stock.pdf")); });
    click(stock->bbStockReport);
    ASSERT_TRUE(*shownReport);
    EXPECT_TRUE(containsArabic(reportText, QStringLiteral("حليب"))) << reportText.toStdString();
    EXPECT_TRUE(reportText.contains(QStringLiteral("M-1"))) << reportText.toStdString();
    EXPECT_TRUE(noErrorShown());

    // ---- The expiry watch opens over the reports page and closes back ----
    click(stock->bbExpiary);
    auto* watch = stock->tsReports->findChild<TfmDiscoverExpiary*>();
    ASSERT_NE(watch, nullptr);
    EXPECT_TRUE(watch->isVisible());
    click(watch->bbDiscover);
    EXPECT_TRUE(noErrorShown());
    click(watch->bbClose);

    // ---- The sale deleted through the window goes with its entry ----
    click(stock->sbMain);
    clickRow(stock->DBGrid2, 0, TfmStockMod::ColTitle);
    ASSERT_EQ(cell(stock->DBGrid2, 0, TfmStockMod::ColTitle), QStringLiteral("بيع حليب"));
    prompts->answerQuestion(true);
    click(stock->bbDelete);
    ASSERT_TRUE(noErrorShown());
    EXPECT_EQ(stock->DBGrid2->rowCount(), 1);
    EXPECT_TRUE(storedRows(entryLines, {{QStringLiteral("T"), QStringLiteral("بيع حليب")}}).isEmpty());
    EXPECT_TRUE(storedRows(QStringLiteral("select Title from TransTitles where Title starting with 'دفع فاتورة'"))
                    .isEmpty());
}
