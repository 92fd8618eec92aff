// The point of sale on the user's road: the receipt shown after a sale ticked
// in the settings, two items added in the stock window, a screen opened from
// the main window selling from the demo's store, the items sold by keyboard
// and paid with the demo's tax, the receipt saved as PDF, one item taken
// back on a return screen, and several units of several items sold and all
// taken back untouched.

#include "Journey.h"

#include "FbConnection.h"
#include "FbTransaction.h"
#include "Money.h"
#include "TdmData.h"
#include "TfmAccountingMod.h"
#include "TfmAddStockItem.h"
#include "TfmConfig.h"
#include "TfmMain.h"
#include "TfmSales.h"
#include "TfmStockMod.h"
#include "UserInput.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <tuple>

TEST_P(JourneyTest, TwoItemsAreSoldByKeyboardPaidTheirReceiptSavedAndOneTakenBack)
{
    TfmAccountingMod* accounting = startAtAccounting();
    ASSERT_NE(accounting, nullptr);
    // A receipt's preview, closed once it shows.
    const auto previewClosed = [] {
        return whenShownIf([](QWidget* w) { return w->objectName() == QLatin1String("ReportPreview"); },
                           [](QWidget* preview) {
                               preview->findChild<QAction*>(QStringLiteral("acClose"))->trigger();
                           });
    };
    // The return screen that F9 opened.
    const auto returnScreen = [] {
        QPointer<TfmSales> found;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* s = qobject_cast<TfmSales*>(w); s && s->isVisible() && s->ReturnMode)
                found = s;
        return found;
    };

    // ---- The receipt is to show after every sale ----
    clickTab(fmMain->PageControl1, fmMain->tsManage);
    auto saved = whenShown<TfmConfig>([](TfmConfig* w) {
        clickTab(w->PageControl1, w->tsStock);
        if (!w->cxAutoDisplayBill->isChecked())
            click(w->cxAutoDisplayBill);
        click(w->bbSave);
        if (w->isVisible()) {
            ADD_FAILURE() << "the settings were not saved";
            click(w->bbCancel);
        }
    });
    click(fmMain->sbConfig);
    ASSERT_TRUE(*saved);
    ASSERT_TRUE(noErrorShown());
    ASSERT_GT(fmMain->SalesStockID, 0);

    // The demo sells from its main store; two items added in the stock
    // window.
    clickTab(fmMain->PageControl1, fmMain->tsMain);
    click(fmMain->sbStock);
    auto* stock = fmMain->findChild<TfmStockMod*>();
    ASSERT_NE(stock, nullptr);
    click(stock->sbMain);
    for (const auto& [code, name, cost, price] :
         {std::tuple{"101", "قلم", "1", "2.5"}, std::tuple{"102", "دفتر", "3", "7.25"}}) {
        click(stock->bbNewItem);
        auto* item = shownWindow<TfmAddStockItem>();
        ASSERT_NE(item, nullptr);
        typeText(item->edItemCode, QString::fromLatin1(code));
        typeText(item->edItemName, QString::fromUtf8(name));
        typeText(item->edUnitPrice, QString::fromLatin1(cost));
        typeText(item->edSalesPrice, QString::fromLatin1(price));
        click(item->bbAdd);
        ASSERT_TRUE(noErrorShown());
        if (item->isVisible())
            item->close();
    }
    EXPECT_EQ(storedRows(QStringLiteral("select count(*) from Items")), QStringList{QStringLiteral("2")});

    // ---- The point of sale, from the main window ----
    clickTab(fmMain->PageControl1, fmMain->tsMain);
    click(fmMain->sbSales);
    TfmSales* screen = fmSales;
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->isMaximized());
    EXPECT_EQ(screen->windowTitle(), QStringLiteral("نقطة البيع: ") + fmMain->Title);

    // Two pens and a notebook, by keyboard, typed on without waiting for
    // Enter to come up: a pen and a notebook, then the pens' count typed
    // into its cell (1) and a second pen by its number.
    typeAhead(QStringLiteral("101\n102\n"));
    ASSERT_EQ(screen->RowCount(), 3);
    clickRow(screen->StringGrid1, 0, TfmSales::ColCount);
    typeAhead(QStringLiteral("1\n101\n"));
    ASSERT_EQ(screen->RowCount(), 3);
    EXPECT_EQ(screen->Cell(1, TfmSales::ColCount), QStringLiteral("2"));
    // 12.25 and the demo's 16 % tax.
    EXPECT_EQ(screen->Required, 14.21);

    // ---- Payment, and the receipt saved as PDF from its preview ----
    const QString pdf = programDir->filePath(QStringLiteral("receipt.pdf"));
    auto receipt = whenShownIf([](QWidget* w) { return w->objectName() == QLatin1String("ReportPreview"); },
                               [this, pdf](QWidget* preview) {
                                   prompts->answerSaveFile(pdf);
                                   preview->findChild<QAction*>(QStringLiteral("acSavePdf"))->trigger();
                                   preview->findChild<QAction*>(QStringLiteral("acClose"))->trigger();
                               });
    prompts->answerInput(QStringLiteral("20"));
    QTest::keyClick(screen->edItemCode, Qt::Key_F2);
    ASSERT_TRUE(*receipt);
    ASSERT_TRUE(noErrorShown());
    ASSERT_TRUE(QFile::exists(pdf));
    EXPECT_GT(QFileInfo(pdf).size(), 1000);
    const QStringList sale = storedRows(QStringLiteral(
        "select BatchID, BillID, TotalCost, EntryID from StockBatches where ActionID = 2 and StateID = 1"));
    ASSERT_EQ(sale.size(), 1);
    EXPECT_EQ(sale[0].section(QLatin1Char('|'), 2, 2), QStringLiteral("12.25"));
    EXPECT_EQ(screen->laBillNum->text(), sale[0].section(QLatin1Char('|'), 1, 1));
    EXPECT_EQ(screen->RowCount(), 1);
    // The demo prices its stock: the sale is posted.
    ASSERT_TRUE(fmMain->PricedStock);
    EXPECT_EQ(storedRows(QStringLiteral("select a.Code, t.Debit, t.Credit from Trans t join Accounts a "
                                        "on a.AccountID = t.AccountID where t.EntryID = %1 order by t.TransID")
                             .arg(sale[0].section(QLatin1Char('|'), 3, 3))),
              (QStringList{QStringLiteral("11|14.21|0"), QStringLiteral("41|0|12.25"), QStringLiteral("23|0|1.96")}));

    // ---- One pen taken back on a return screen ----
    QTest::keyClick(screen->edItemCode, Qt::Key_F9);
    QPointer<TfmSales> returns = returnScreen();
    ASSERT_NE(returns, nullptr);
    typeText(returns->edItemCode, QStringLiteral("101"));
    QTest::keyClick(returns->edItemCode, Qt::Key_Return);
    auto returnReceipt = previewClosed();
    prompts->answerInput(QStringLiteral("2.5"));
    QTest::keyClick(returns->edItemCode, Qt::Key_F2);
    EXPECT_TRUE(*returnReceipt);
    ASSERT_TRUE(noErrorShown());
    EXPECT_EQ(storedRows(QStringLiteral("select b.TotalCost, t.ItemsCount, t.Dir from StockBatches b "
                                        "join StockTrans t on t.BatchID = b.BatchID where b.ActionID = 3")),
              QStringList{QStringLiteral("2.5|1|1")});
    // The return screen closes after its payment; the first one stays.
    EXPECT_TRUE(returns.isNull() || !returns->isVisible());
    EXPECT_TRUE(screen->isVisible());

    // ---- The sale recalled with F8 shows what it was paid, and paying it
    // again says first what becomes of it ----
    prompts->answerInput(QString());
    QTest::keyClick(screen->edItemCode, Qt::Key_F8);
    ASSERT_TRUE(screen->PreviousBill);
    // What the sale was paid: its 12.25 and the demo's 16 % tax.
    EXPECT_EQ(screen->laPayed->text().trimmed(), QStringLiteral("14.21"));
    EXPECT_EQ(screen->laRemaining->text().trimmed(), QStringLiteral("0.00"));
    auto againReceipt = previewClosed();
    prompts->answerQuestion(true);
    prompts->answerInput(QStringLiteral("14.21"));
    QTest::keyClick(screen->edItemCode, Qt::Key_F2);
    EXPECT_TRUE(*againReceipt);
    ASSERT_TRUE(noErrorShown());
    const auto asked = std::find_if(prompts->recorded().begin(), prompts->recorded().end(), [](const auto& r) {
        return r.caption == QStringLiteral("فاتورة سابقة");
    });
    ASSERT_NE(asked, prompts->recorded().end());
    EXPECT_TRUE(asked->text.startsWith(QStringLiteral("سيتم حذف الفاتورة رقم ") + sale[0].section(QLatin1Char('|'), 1, 1)))
        << asked->text.toStdString();
    const QStringList sales = storedRows(QStringLiteral(
        "select BatchID, BillID, TotalCost from StockBatches where ActionID = 2 and StateID = 1"));
    ASSERT_EQ(sales.size(), 1);
    EXPECT_NE(sales[0].section(QLatin1Char('|'), 0, 0), sale[0].section(QLatin1Char('|'), 0, 0));
    EXPECT_EQ(sales[0].section(QLatin1Char('|'), 2, 2), QStringLiteral("12.25"));

    // ---- Several units of several items sold, and all of them taken back
    // untouched, scanned in another order: the cash box, the sales and the
    // tax accounts stand to the cent where they stood ----
    const auto balances = [this] {
        return storedRows(QStringLiteral("select a.Code, sum(%1) - sum(%2) from Trans t join Accounts a "
                                         "on a.AccountID = t.AccountID where a.Code in ('11', '41', '23') "
                                         "group by a.Code order by a.Code")
                              .arg(Money::StoredUnitsSql(QStringLiteral("t.Debit"), 2),
                                   Money::StoredUnitsSql(QStringLiteral("t.Credit"), 2)));
    };
    const QStringList before = balances();
    // Seven pens and three notebooks: 17.5 + 21.75 = 39.25 and 6.28 of tax,
    // typed on after a click into the product field of the screen.
    const auto clickInto = [](TfmSales* Screen) {
        Screen->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Screen));
        QTest::mouseClick(Screen->edItemCode, Qt::LeftButton);
    };
    clickInto(screen);
    typeAhead(QStringLiteral("102\n101\n101\n102\n101\n101\n102\n101\n101\n101\n"));
    ASSERT_EQ(screen->RowCount(), 3);
    EXPECT_EQ(screen->laTotal->text().trimmed(), QStringLiteral("45.53"));
    auto severalReceipt = previewClosed();
    prompts->answerInput(QStringLiteral("50"));
    QTest::keyClick(screen->edItemCode, Qt::Key_F2);
    EXPECT_TRUE(*severalReceipt);
    ASSERT_TRUE(noErrorShown());
    ASSERT_EQ(screen->RowCount(), 1);
    const QStringList sold = balances();
    auto units = [](const QStringList& Rows, const char* Code) {
        for (const QString& r : Rows)
            if (r.section(QLatin1Char('|'), 0, 0) == QLatin1String(Code))
                return r.section(QLatin1Char('|'), 1, 1).toLongLong();
        return 0LL;
    };
    EXPECT_EQ(units(sold, "11") - units(before, "11"), 4553);
    EXPECT_EQ(units(sold, "41") - units(before, "41"), -3925);
    EXPECT_EQ(units(sold, "23") - units(before, "23"), -628);

    QTest::keyClick(screen->edItemCode, Qt::Key_F9);
    QPointer<TfmSales> takesBack = returnScreen();
    ASSERT_NE(takesBack, nullptr);
    clickInto(takesBack);
    typeAhead(QStringLiteral("101\n101\n101\n101\n101\n101\n101\n102\n102\n102\n"));
    ASSERT_EQ(takesBack->RowCount(), 3);
    EXPECT_EQ(takesBack->laTotal->text().trimmed(), QStringLiteral("45.53"));
    auto backReceipt = previewClosed();
    prompts->answerInput(QStringLiteral("45.53"));
    QTest::keyClick(takesBack->edItemCode, Qt::Key_F2);
    EXPECT_TRUE(*backReceipt);
    ASSERT_TRUE(noErrorShown());
    EXPECT_EQ(balances(), before);
    screen->close();
}

// Another program switched the level trigger of the movements off while the
// shop sold: the next login mends it and the levels count what was sold
// meanwhile.
TEST_P(JourneyTest, LevelsMissedWhileTheirTriggerWasOffAreCountedAgainAtTheNextLogin)
{
    startAndLogIn();
    ASSERT_NE(fmMain, nullptr);
    clickTab(fmMain->PageControl1, fmMain->tsMain);
    click(fmMain->sbStock);
    auto* stock = fmMain->findChild<TfmStockMod*>();
    ASSERT_NE(stock, nullptr);
    click(stock->sbMain);
    click(stock->bbNewItem);
    auto* item = shownWindow<TfmAddStockItem>();
    ASSERT_NE(item, nullptr);
    // The barcode from the reader, its Enter, and the name typed at once:
    // Enter moves on to the name and adds nothing yet.
    prompts->clear();
    typeAhead(QStringLiteral("101\nقلم"));
    EXPECT_TRUE(prompts->messages().empty()) << prompts->lastText().toStdString();
    EXPECT_EQ(item->edItemName->text(), QStringLiteral("قلم"));
    typeText(item->edUnitPrice, QStringLiteral("1"));
    typeText(item->edSalesPrice, QStringLiteral("2.5"));
    click(item->bbAdd);
    ASSERT_TRUE(noErrorShown());
    if (item->isVisible())
        item->close();

    const QString levels = QStringLiteral("select sum(ItemsCount) from StockLevels");
    const QString moved = QStringLiteral("select sum(t.ItemsCount * t.Dir) from StockTrans t "
                                         "join StockBatches b on b.BatchID = t.BatchID where b.StateID = 1");
    auto sellPens = [this](int Count) {
        clickTab(fmMain->PageControl1, fmMain->tsMain);
        click(fmMain->sbSales);
        TfmSales* screen = fmSales;
        ASSERT_NE(screen, nullptr);
        // The pens by their number, typed on without waiting for Enter to
        // come up.
        typeAhead(QStringLiteral("101\n").repeated(Count));
        ASSERT_EQ(screen->RowCount(), 2);
        ASSERT_EQ(screen->Cell(1, TfmSales::ColCount), QString::number(Count));
        prompts->answerInput(QStringLiteral("100"));
        QTest::keyClick(screen->edItemCode, Qt::Key_F2);
        ASSERT_TRUE(noErrorShown());
        EXPECT_EQ(screen->RowCount(), 1) << "the bill was not paid";
        screen->close();
    };
    sellPens(1);
    EXPECT_EQ(storedRows(levels), QStringList{QStringLiteral("-1")});

    // Another program, with the database login the program uses.
    {
        FbConnection other;
        other.setDatabaseName(database);
        other.setUserName(databaseUser);
        other.setPassword(databasePassword);
        other.open();
        other.executeImmediate(QStringLiteral("alter trigger STOCKTRANS_LEVELS inactive"));
        other.transaction()->commit();
        other.close();
    }
    sellPens(2);
    EXPECT_EQ(storedRows(moved), QStringList{QStringLiteral("-3")});
    ASSERT_EQ(storedRows(levels), QStringList{QStringLiteral("-1")}) << "the two pens were counted";

    restartProgram();
    ASSERT_TRUE(logIn(password));
    ASSERT_TRUE(noErrorShown());
    EXPECT_EQ(storedRows(QStringLiteral("select coalesce(rdb$trigger_inactive, 0) from rdb$triggers "
                                        "where rdb$trigger_name = 'STOCKTRANS_LEVELS'")),
              QStringList{QStringLiteral("0")});
    EXPECT_EQ(storedRows(levels), QStringList{QStringLiteral("-3")});
    sellPens(1);
    EXPECT_EQ(storedRows(levels), QStringList{QStringLiteral("-4")});
    EXPECT_EQ(storedRows(moved), QStringList{QStringLiteral("-4")});
}
