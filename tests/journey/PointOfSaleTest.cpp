// The point of sale on the user's road: the receipt shown after a sale ticked
// in the settings, a screen opened from the main window, two items sold by
// keyboard and paid, the receipt saved as PDF, and one item taken back on a
// return screen.

#include "Journey.h"

#include "TdmData.h"
#include "TdmStock.h"
#include "TfmAccountingMod.h"
#include "TfmConfig.h"
#include "TfmMain.h"
#include "TfmSales.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

TEST_P(JourneyTest, TwoItemsAreSoldByKeyboardPaidTheirReceiptSavedAndOneTakenBack)
{
    TfmAccountingMod* accounting = startAtAccounting();
    ASSERT_NE(accounting, nullptr);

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

    // The sales store and two items, stored as the stock window's editors
    // store them (that window is not part of the program yet).
    ASSERT_TRUE(dmStock->AddStock(fmMain->SalesStockID, QStringLiteral("المعرض"), -1, -1))
        << dmStock->LastError.toStdString();
    dmData->Commit();
    ASSERT_TRUE(dmStock->AddItem(QStringLiteral("101"), QStringLiteral("قلم"), QStringLiteral("قلم"), QString(), 0,
                                 1, 2.5, false, 0))
        << dmStock->LastError.toStdString();
    ASSERT_TRUE(dmStock->AddItem(QStringLiteral("102"), QStringLiteral("دفتر"), QStringLiteral("دفتر"), QString(), 0,
                                 3, 7.25, false, 0))
        << dmStock->LastError.toStdString();

    // ---- The point of sale, from the main window ----
    clickTab(fmMain->PageControl1, fmMain->tsMain);
    click(fmMain->sbSales);
    TfmSales* screen = fmSales;
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->isMaximized());
    EXPECT_EQ(screen->windowTitle(), QStringLiteral("نقطة البيع: ") + fmMain->Title);

    // Two pens and a notebook, by keyboard.
    for (const char* code : {"101", "102", "101"}) {
        typeText(screen->edItemCode, QString::fromLatin1(code));
        QTest::keyClick(screen->edItemCode, Qt::Key_Return);
    }
    ASSERT_EQ(screen->RowCount(), 3);
    EXPECT_EQ(screen->Cell(1, TfmSales::ColCount), QStringLiteral("2"));
    EXPECT_EQ(screen->Required, 12.25);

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
    EXPECT_EQ(storedRows(QStringLiteral("select sum(Debit), sum(Credit) from Trans where EntryID = %1")
                             .arg(sale[0].section(QLatin1Char('|'), 3, 3))),
              QStringList{QStringLiteral("12.25|12.25")});

    // ---- One pen taken back on a return screen ----
    QTest::keyClick(screen->edItemCode, Qt::Key_F9);
    QPointer<TfmSales> returns;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* s = qobject_cast<TfmSales*>(w); s && s->isVisible() && s->ReturnMode)
            returns = s;
    ASSERT_NE(returns, nullptr);
    typeText(returns->edItemCode, QStringLiteral("101"));
    QTest::keyClick(returns->edItemCode, Qt::Key_Return);
    auto returnReceipt = whenShownIf([](QWidget* w) { return w->objectName() == QLatin1String("ReportPreview"); },
                                     [](QWidget* preview) {
                                         preview->findChild<QAction*>(QStringLiteral("acClose"))->trigger();
                                     });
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
    EXPECT_EQ(screen->laPayed->text().trimmed(), QStringLiteral("12.25"));
    EXPECT_EQ(screen->laRemaining->text().trimmed(), QStringLiteral("0"));
    auto againReceipt = whenShownIf([](QWidget* w) { return w->objectName() == QLatin1String("ReportPreview"); },
                                    [](QWidget* preview) {
                                        preview->findChild<QAction*>(QStringLiteral("acClose"))->trigger();
                                    });
    prompts->answerQuestion(true);
    prompts->answerInput(QStringLiteral("12.25"));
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
    screen->close();
}
