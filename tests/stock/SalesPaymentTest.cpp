// Paying a point-of-sale bill: the stored action, its rows and its entry in
// one unit of work, the receipt, returns, and recalling a paid bill to pay it
// anew, on a real database with the screen driven from the keyboard.

#include "StockFixture.h"

#include "Formatting.h"
#include "JournalList.h"
#include "ReportPreview.h"
#include "ReportRenderer.h"
#include "RightCheck.h"
#include "Money.h"
#include "SaleAmounts.h"
#include "TfmSales.h"
#include "UserInput.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTableWidget>
#include <QTest>

// Readable failures.
inline void PrintTo(const QString& Text, std::ostream* Out)
{
    *Out << '"' << Text.toStdString() << '"';
}

namespace {

QString textOf(const rpt::LaidOutDocument& Doc, const char* Item)
{
    const QList<rpt::Primitive> items = Doc.ItemsNamed(QString::fromLatin1(Item));
    return items.isEmpty() ? QStringLiteral("<absent>") : items.first().String;
}

const QString SaleText = QStringLiteral("مبيعات مباشرة") + QStringLiteral("، فاتورة # ");

} // namespace

class SalesPaymentTest : public StockFixture
{
protected:
    void SetUp() override
    {
        StockFixture::SetUp();
        // Skipped (no server configured) or failed: there is no main window.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The keeper works the till too.
        committed("update Roles set Functions = 'stk,acc,sal' where RoleName = 'keepers'");
        login(ClerkID, QStringLiteral("Keeper"));
        SetAmountPrecision(QStringLiteral("2"));
        fmMain->Precision = QStringLiteral("2");
        fmMain->PricedStock = true;
        fmMain->SalesAccountID = SalesID;
        fmMain->CashAccountID = SupplierID;   // the keeper's own cash box comes first
        fmMain->TaxRate = 5;
        fmMain->TaxAccountID = TaxID;
        fmMain->AutoPrintBill = true;
        fmConfig->AutoDisplayBill = false;
        ReportPreview::SetHookForTest([this](std::shared_ptr<const rpt::LaidOutDocument> d, bool) {
            previewed.push_back(std::move(d));
        });
        ReportPreview::SetPrintHookForTest(
            [this](std::shared_ptr<const rpt::LaidOutDocument> d) { printed.push_back(std::move(d)); });
        // Stock of milk with an expiry date, which the sale takes.
        record(StockAction::Supply, StockState::Applied, {{PieceID, 100, 150, QDate(2027, 1, 10)}});
    }

    void TearDown() override
    {
        for (QPointer<TfmSales>& s : screens)
            delete s.data();
        ReportPreview::SetHookForTest({});
        ReportPreview::SetPrintHookForTest({});
        SetHijriMode(false);
        StockFixture::TearDown();
    }

    TfmSales* open(bool returns = false)
    {
        auto* screen = new TfmSales(nullptr, returns ? 2 : 1, MainStore);
        screen->Init(returns);
        screen->show();
        screens.push_back(screen);
        return screen;
    }

    void type(TfmSales* s, const QString& code, Qt::Key key = Qt::Key_Return)
    {
        typeText(s->edItemCode, code);
        QTest::keyClick(s->edItemCode, key);
    }

    void key(TfmSales* s, Qt::Key k, const QString& answer = QString())
    {
        if (!answer.isNull())
            prompts->answerInput(answer);
        QTest::keyClick(s->edItemCode, k);
    }

    // Five boxes at 20, 10 % off: 100, net 90, tax 4.5, due 94.5.
    void typeFiveBoxes(TfmSales* s)
    {
        type(s, QStringLiteral("A-1"));
        s->StringGrid1DblClick(1, TfmSales::ColUnitName);
        key(s, Qt::Key_F3, QStringLiteral("5"));
        key(s, Qt::Key_F6, QStringLiteral("10"));
        ASSERT_EQ(s->Required, 94.5);
    }

    // A bill of five boxes paid with 100; its BatchID.
    int payFiveBoxes()
    {
        TfmSales* s = open();
        typeFiveBoxes(s);
        key(s, Qt::Key_F2, QStringLiteral("100"));
        return s->BatchID;
    }

    QString batch(int BatchID)
    {
        return committed(QStringLiteral("select Title, ActionID, StateID, StockID, TotalCost, Payed, Tax, "
                                        "DebitAccID, CreditAccID, TaxAccID, GroupID, coalesce(BillID, 0) "
                                        "from StockBatches where BatchID = %1").arg(BatchID))
            .value(0);
    }
    int entryOf(int BatchID)
    {
        return committed(QStringLiteral("select EntryID from StockBatches where BatchID = %1").arg(BatchID))
            .value(0)
            .toInt();
    }
    int billOf(int BatchID)
    {
        return committed(QStringLiteral("select BillID from StockBatches where BatchID = %1").arg(BatchID))
            .value(0)
            .toInt();
    }
    QString title(int EntryID)
    {
        return committed(QStringLiteral("select Title, TransType, TransValue, GroupID from TransTitles "
                                        "where EntryID = %1").arg(EntryID))
            .value(0);
    }
    QString errorShown() const { return fmErrorDlg->isVisible() ? fmErrorDlg->meDetail->toPlainText() : QString(); }

    // Run on both engines.
    void largestPrices();

    std::vector<QPointer<TfmSales>> screens;
    std::vector<std::shared_ptr<const rpt::LaidOutDocument>> previewed;
    std::vector<std::shared_ptr<const rpt::LaidOutDocument>> printed;
};

class SalesPaymentServerTest : public SalesPaymentTest
{
protected:
    TestDatabase::Mode mode() const override { return TestDatabase::Mode::Server; }
};

TEST_F(SalesPaymentTest, ABillTypedAtTheKeyboardIsStoredWithItsEntryAndItsReceiptPrinted)
{
    SetHijriMode(true);
    TfmSales* s = open();
    type(s, QStringLiteral("A-1"));
    // The lot's date shows in the Hijri calendar and is kept in Gregorian.
    EXPECT_EQ(s->ExpiryOf(1), QDate(2027, 1, 10));
    EXPECT_EQ(s->Cell(1, TfmSales::ColExpiry), FormatDate(QDate(2027, 1, 10)));
    ASSERT_TRUE(dmStock->AddItem(QStringLiteral("B-7"), QStringLiteral("خبز"), QStringLiteral("رغيف"), QString(), 0,
                                 0.5, 1.25, false, 0));
    type(s, QStringLiteral("B-7"), Qt::Key_Tab);
    key(s, Qt::Key_Right);
    key(s, Qt::Key_Up);
    EXPECT_EQ(s->CurrentRow, 1);
    s->StringGrid1DblClick(1, TfmSales::ColUnitName);
    key(s, Qt::Key_F3, QStringLiteral("5"));
    key(s, Qt::Key_Down);
    key(s, Qt::Key_F4);
    ASSERT_EQ(s->RowCount(), 2);
    key(s, Qt::Key_F7, QStringLiteral("90"));
    EXPECT_EQ(s->Discount, 10);
    EXPECT_EQ(s->Required, 94.5);

    // F2: the amount due is offered, 100 paid, 5.50 back.
    key(s, Qt::Key_F2, QStringLiteral("100"));
    EXPECT_EQ(prompts->recorded().back().caption, QStringLiteral("المدفوع"));
    EXPECT_EQ(prompts->recorded().back().text, QStringLiteral("المبلغ المدفوع"));
    EXPECT_EQ(errorShown(), QString());
    EXPECT_EQ(s->laRemaining->text(), FormatAmount(5.5));
    const int bill = billOf(s->BatchID);
    ASSERT_GT(bill, 0);
    EXPECT_EQ(s->laBillNum->text(), QString::number(bill));
    EXPECT_EQ(batch(s->BatchID), QStringLiteral("مبيعات مباشرة|2|1|1|100|90|4.5|1|5|6|10|%1").arg(bill));
    EXPECT_EQ(committed(QStringLiteral("select UnitID, ItemsCount, ItemsTotal, Dir, ExpiaryDate from StockTrans "
                                       "where BatchID = %1").arg(s->BatchID)),
              QStringList{QStringLiteral("%1|5|100|-1|2027-01-10 00:00:00").arg(BoxID)});
    const QString text = SaleText + QString::number(bill);
    const int entry = entryOf(s->BatchID);
    EXPECT_EQ(lines(entry), (QStringList{QStringLiteral("1|94.5|0|") + text, QStringLiteral("5|0|90|") + text,
                                         QStringLiteral("6|0|4.5|") + text}));
    EXPECT_EQ(title(entry), text + QStringLiteral("|2|94.5|10"));
    // The journal of the seller lists it.
    EXPECT_TRUE(JournalEntryIDs().contains(entry));

    // The receipt on roll paper, printed as the settings say, numbered.
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_TRUE(previewed.empty());
    EXPECT_DOUBLE_EQ(printed[0]->Page.PageSizeMm().width(), 80.0);
    EXPECT_EQ(textOf(*printed[0], "laBillID"), QString::number(bill));
    EXPECT_EQ(textOf(*printed[0], "laTotal"), QStringLiteral("94.50"));
    EXPECT_EQ(printed[0]->ItemsNamed(QStringLiteral("Total")).value(0).String, QStringLiteral("100.00"));

    // Screen 1 waits for the next bill.
    EXPECT_TRUE(s->isVisible());
    EXPECT_EQ(s->RowCount(), 1);
    EXPECT_EQ(s->laDiscount->text(), QStringLiteral("0"));
}

TEST_F(SalesPaymentTest, AReturnTakesTheGoodsBackAndTurnsTheEntryOver)
{
    TfmSales* s = open(true);
    QPointer<TfmSales> guard(s);
    typeFiveBoxes(s);
    key(s, Qt::Key_F2, QStringLiteral("94.5"));
    ASSERT_EQ(errorShown(), QString());
    const int id = committed("select max(BatchID) from StockBatches").value(0).toInt();
    EXPECT_EQ(batch(id), QStringLiteral("ارجاع مبيعات|3|1|1|100|90|4.5|1|5|6|10|0"));
    EXPECT_EQ(committed(QStringLiteral("select Dir from StockTrans where BatchID = %1").arg(id)),
              QStringList{QStringLiteral("1")});
    // No bill number: the receipt and the entry carry the BatchID.
    const QString text = QStringLiteral("ارجاع مبيعات") + QStringLiteral(", ايصال # ") + QString::number(id);
    EXPECT_EQ(lines(entryOf(id)), (QStringList{QStringLiteral("5|90|0|") + text, QStringLiteral("6|4.5|0|") + text,
                                               QStringLiteral("1|0|94.5|") + text}));
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(textOf(*printed[0], "laBillID"), QString::number(id));
    EXPECT_EQ(dmStock->GetItemStockCount(ItemID, MainStore, false, QDate()), 160);
    // A screen above the first closes after its payment.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

TEST_F(SalesPaymentTest, WithoutTaxOrPricedStockTheEntryShrinksOrGoes)
{
    // The tax box unticked: no tax line, the amount due is the net.
    TfmSales* s = open();
    typeFiveBoxes(s);
    s->cxTax->click();
    key(s, Qt::Key_F2, QStringLiteral("90"));
    const QString text = SaleText + QString::number(billOf(s->BatchID));
    EXPECT_EQ(lines(entryOf(s->BatchID)),
              (QStringList{QStringLiteral("1|90|0|") + text, QStringLiteral("5|0|90|") + text}));

    // Unpriced stock: no entry, EntryID 0, the bill committed all the same.
    fmMain->PricedStock = false;
    const int entries = count("TransTitles");
    typeFiveBoxes(s);
    key(s, Qt::Key_F2, QStringLiteral("94.5"));
    EXPECT_EQ(errorShown(), QString());
    EXPECT_EQ(entryOf(s->BatchID), 0);
    EXPECT_EQ(count("TransTitles"), entries);
    EXPECT_EQ(committed(QStringLiteral("select count(*) from StockTrans where BatchID = %1").arg(s->BatchID)),
              QStringList{QStringLiteral("1")});
}

// In unpriced stock a bill may have no sales or cash account: it is stored
// with none (NULL, never 0, which would join no account and drop out of the
// stock list), and keeps none when it is recalled on a later day and
// cancelled.
TEST_F(SalesPaymentTest, ABillWithoutAccountsIsStoredWithNone)
{
    fmMain->PricedStock = false;
    fmMain->SalesAccountID = 0;
    fmMain->CashAccountID = 0;
    fmMain->UserInfo.CashAccID = -1;
    const int old = payFiveBoxes();
    ASSERT_EQ(errorShown(), QString());
    EXPECT_EQ(batch(old).section(QLatin1Char('|'), 7, 8), QStringLiteral("NULL|NULL"));

    committed(QStringLiteral("update StockBatches set BatchTime = BatchTime - 1 where BatchID = %1").arg(old));
    TfmSales* s = open();
    key(s, Qt::Key_F8, QString::number(billOf(old)));
    ASSERT_TRUE(s->PreviousBill);
    prompts->answerQuestion(true);   // paying a recalled bill again replaces it
    key(s, Qt::Key_F2, QStringLiteral("94.5"));
    ASSERT_EQ(errorShown(), QString());
    EXPECT_EQ(batch(old).section(QLatin1Char('|'), 1, 2), QStringLiteral("2|2"));
    EXPECT_EQ(batch(old).section(QLatin1Char('|'), 7, 8), QStringLiteral("NULL|NULL"));
    EXPECT_EQ(batch(s->BatchID).section(QLatin1Char('|'), 7, 8), QStringLiteral("NULL|NULL"));
}

TEST_F(SalesPaymentTest, ABillThatCannotBePaidStoresNothing)
{
    struct Case {
        const char* name;
        std::function<void(TfmSales*)> prepare;
        QString paid;   // null: no input box is reached
        QString message;
    };
    const QList<Case> cases = {
        {"empty bill", [](TfmSales*) {}, QString(), QStringLiteral("لابد من إضافة أصناف")},
        {"no store", [this](TfmSales* s) { typeFiveBoxes(s); s->StockID = 0; }, QString(),
         QStringLiteral("لابد من إدخال رقم مخزن البيع المباشر في اﻹعدادات")},
        {"no tax account", [this](TfmSales* s) { typeFiveBoxes(s); s->TaxAccountID = 0; }, QString(),
         QStringLiteral("لابد من إدخال رقم حساب ضريبة المبيعات والمشتروات")},
        // The accounts of the entry are named before any number is drawn.
        {"tax account saved as none", [this](TfmSales* s) { typeFiveBoxes(s); s->TaxAccountID = -1; }, QString(),
         QStringLiteral("لم يُحدد حساب الضريبة في إعدادات النظام، صفحة المخازن")},
        {"sales account is a branch", [this](TfmSales* s) { typeFiveBoxes(s); fmMain->SalesAccountID = 9; },
         QString(), QStringLiteral("حساب المبيعات المحدد في إعدادات النظام، صفحة المخازن ليس حساباً موجوداً يقبل القيود")},
        {"the sales store is gone", [this](TfmSales* s) { typeFiveBoxes(s); s->StockID = 7; }, QString(),
         QStringLiteral("رقم مخزن البيع المباشر 7 المحدد في إعدادات النظام، صفحة المخازن، لا يطابق مخزناً موجوداً")},
        {"negative due", [this](TfmSales* s) { typeFiveBoxes(s); key(s, Qt::Key_F6, QStringLiteral("200")); },
         QString(), QStringLiteral("لايمكن إدخال قيمة سالبة")},
        {"cancelled", [this](TfmSales* s) { typeFiveBoxes(s); prompts->answerInput(QString(), false); }, QString(),
         QString()},
        {"paid is no number", [this](TfmSales* s) { typeFiveBoxes(s); }, QStringLiteral("abc"),
         QStringLiteral("القيمة المدخلة في خانة \"المبلغ المدفوع\" ليست رقماً: \u2066abc\u2069، اكتب رقماً بلا فواصل مثل 1250.50")},
        // A line the store refuses: the action already written goes too.
        {"bad count", [this](TfmSales* s) { typeFiveBoxes(s); s->SetCell(1, TfmSales::ColCount, QStringLiteral("-1")); },
         QStringLiteral("100"), QString()},
    };
    const int batches = count("StockBatches");
    const int entries = count("TransTitles");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TfmSales* s = open();
        c.prepare(s);
        prompts->clear();
        key(s, Qt::Key_F2, c.paid);
        if (!c.message.isEmpty()) {
            EXPECT_EQ(prompts->lastText(), c.message);
        }
        EXPECT_EQ(count("StockBatches"), batches);
        EXPECT_EQ(count("TransTitles"), entries);
        EXPECT_EQ(count("StockTrans"), 1);
        EXPECT_TRUE(printed.empty());
        if (std::string(c.name) != "empty bill") {
            EXPECT_EQ(s->RowCount(), 2);   // the bill stays to be paid again
        }
        fmErrorDlg->close();
        s->close();
        fmMain->SalesAccountID = SalesID;
    }
}

TEST_F(SalesPaymentTest, F1PreviewsAnUnnumberedReceiptAndStoresNothing)
{
    fmMain->AutoPrintBill = false;
    TfmSales* s = open();
    typeFiveBoxes(s);
    key(s, Qt::Key_F1, QStringLiteral("100"));
    EXPECT_EQ(prompts->recorded().back().caption, QStringLiteral("المدفوع"));
    ASSERT_EQ(previewed.size(), 1u);
    EXPECT_EQ(textOf(*previewed[0], "laBillIDLabel"), QStringLiteral("فاتورة مبدئية"));
    EXPECT_EQ(textOf(*previewed[0], "laPayed"), FormatAmount(100));
    EXPECT_EQ(count("StockBatches"), 1);
    EXPECT_EQ(s->RowCount(), 2);
}

TEST_F(SalesPaymentTest, ABillRecalledTheSameDayIsReplacedUnderANewNumber)
{
    const int old = payFiveBoxes();
    const int oldBill = billOf(old);
    const int oldEntry = entryOf(old);

    // F8 with no number: the keeper's newest bill, at today's prices.
    committed(QStringLiteral("update SubUnits set SalesPrice = 25 where UnitID = %1").arg(BoxID));
    TfmSales* s = open();
    key(s, Qt::Key_F8, QString(""));
    EXPECT_EQ(prompts->recorded().back().caption, QStringLiteral("فاتورة"));
    EXPECT_EQ(prompts->recorded().back().text,
              QStringLiteral("الرجاء إدخال رقم الفاتورة\n(إضغط إدخال بدون كتابة رقم لإظهار آخر فاتورة)"));
    ASSERT_TRUE(s->PreviousBill);
    EXPECT_EQ(s->laPreviousBill->text(), QStringLiteral("فاتورة سابقة رقم ") + QString::number(oldBill));
    ASSERT_EQ(s->RowCount(), 2);
    EXPECT_EQ(s->Cell(1, TfmSales::ColCount), QStringLiteral("5"));
    EXPECT_EQ(s->Cell(1, TfmSales::ColTotal), QStringLiteral("125"));
    EXPECT_EQ(s->Discount, 10);
    EXPECT_EQ(s->laDiscount->text(), FormatAmount(10));
    // What the stored bill took in, and what it leaves at today's prices
    // (125 less 10 % and 5 % tax: 118.13).
    EXPECT_EQ(s->laPayed->text(), FormatAmount(94.5));
    EXPECT_EQ(s->laRemaining->text(), FormatAmount(-23.63));

    // Before paying again the cashier is told what becomes of the stored
    // bill; saying no stores nothing and keeps the bill recalled.
    const int batches = count("StockBatches");
    prompts->answerQuestion(false);
    key(s, Qt::Key_F2);
    EXPECT_EQ(prompts->recorded().back().caption, QStringLiteral("فاتورة سابقة"));
    EXPECT_EQ(prompts->lastText(), QStringLiteral("سيتم حذف الفاتورة رقم %1 المدفوعة بمبلغ %2 مع قيدها وتسجيل "
                                                  "فاتورة جديدة مكانها برقم جديد، هل تريد المتابعة؟")
                                       .arg(oldBill)
                                       .arg(FormatAmount(94.5).trimmed()));
    EXPECT_TRUE(s->PreviousBill);
    EXPECT_EQ(count("StockBatches"), batches);

    prompts->answerQuestion(true);
    key(s, Qt::Key_F2, QStringLiteral("120"));
    ASSERT_EQ(errorShown(), QString());
    EXPECT_FALSE(s->PreviousBill);
    EXPECT_TRUE(s->laPreviousBill->isHidden());
    EXPECT_EQ(committed(QStringLiteral("select count(*) from StockBatches where BatchID = %1").arg(old)),
              QStringList{QStringLiteral("0")});
    EXPECT_TRUE(lines(oldEntry).isEmpty());
    EXPECT_EQ(title(oldEntry), QString());
    EXPECT_GT(billOf(s->BatchID), oldBill);
    EXPECT_EQ(batch(s->BatchID).section(QLatin1Char('|'), 4, 6), QStringLiteral("125|112.5|5.63"));
}

TEST_F(SalesPaymentTest, ABillOfAnEarlierDayIsReversedAndCancelled)
{
    const int old = payFiveBoxes();
    const int oldBill = billOf(old);
    const int oldEntry = entryOf(old);
    const QString oldTitle = title(oldEntry).section(QLatin1Char('|'), 0, 0);
    committed(QStringLiteral("update StockBatches set BatchTime = BatchTime - 1 where BatchID = %1").arg(old));

    TfmSales* s = open();
    key(s, Qt::Key_F8, QString::number(oldBill));
    ASSERT_TRUE(s->PreviousBill);
    EXPECT_EQ(s->laRemaining->text(), FormatAmount(0));
    prompts->answerQuestion(true);
    key(s, Qt::Key_F2, QStringLiteral("94.5"));
    EXPECT_EQ(prompts->recorded().at(prompts->recorded().size() - 2).text,
              QStringLiteral("سيتم إلغاء الفاتورة رقم %1 المدفوعة بمبلغ %2 وعكس قيدها وتسجيل "
                             "فاتورة جديدة مكانها برقم جديد، هل تريد المتابعة؟")
                  .arg(oldBill)
                  .arg(FormatAmount(94.5).trimmed()));
    ASSERT_EQ(errorShown(), QString());

    // The old bill stays, cancelled, with its accounts and entry; a
    // reversing entry takes its amounts back.
    EXPECT_EQ(batch(old).section(QLatin1Char('|'), 1, 2), QStringLiteral("2|2"));
    EXPECT_EQ(batch(old).section(QLatin1Char('|'), 7, 8), QStringLiteral("1|5"));
    EXPECT_EQ(entryOf(old), oldEntry);
    EXPECT_EQ(lines(oldEntry).size(), 3);
    const QStringList reversal = committed(QStringLiteral("select EntryID from TransTitles where Title = :T"),
                                           {{QStringLiteral("T"), QStringLiteral("عكس: ") + oldTitle}});
    ASSERT_EQ(reversal.size(), 1);
    EXPECT_EQ(lines(reversal[0].toInt()).value(0).section(QLatin1Char('|'), 0, 2), QStringLiteral("5|90|0"));
    EXPECT_NE(s->BatchID, old);
    EXPECT_GT(billOf(s->BatchID), oldBill);
    EXPECT_EQ(lines(entryOf(s->BatchID)).size(), 3);
}

TEST_F(SalesPaymentTest, AFailureWhileUndoingOrAfterItLeavesTheRecalledBillIntact)
{
    const int old = payFiveBoxes();
    const int oldBill = billOf(old);
    const int oldEntry = entryOf(old);
    const QString before = batch(old);
    const int batches = count("StockBatches");
    const int entries = count("TransTitles");
    auto expectIntact = [&] {
        EXPECT_EQ(batch(old), before);
        EXPECT_EQ(lines(oldEntry).size(), 3);
        EXPECT_EQ(count("StockBatches"), batches);
        EXPECT_EQ(count("TransTitles"), entries);
    };

    // The action cannot be deleted: its entry, already deleted in the same
    // unit of work, comes back with it.
    execAll({"create exception NoDelete 'no delete'",
             "create trigger KeepBatches for StockBatches before delete as begin exception NoDelete; end"});
    conn->transaction()->commit();
    TfmSales* s = open();
    key(s, Qt::Key_F8, QString::number(oldBill));
    prompts->answerQuestion(true);
    key(s, Qt::Key_F2, QStringLiteral("94.5"));
    EXPECT_NE(errorShown(), QString());
    fmErrorDlg->close();
    expectIntact();
    EXPECT_TRUE(s->PreviousBill);
    EXPECT_EQ(s->RowCount(), 2);
    execAll({"drop trigger KeepBatches"});
    conn->transaction()->commit();

    // The old bill is undone, then a line of the new one is refused: the
    // undoing goes with the new bill.
    s->SetCell(1, TfmSales::ColCount, QStringLiteral("-1"));
    prompts->answerQuestion(true);
    key(s, Qt::Key_F2, QStringLiteral("94.5"));
    EXPECT_NE(errorShown(), QString());
    fmErrorDlg->close();
    expectIntact();

    // Cancelled by someone else after it was recalled: re-read, refused.
    s->SetCell(1, TfmSales::ColCount, QStringLiteral("5"));
    committed(QStringLiteral("update StockBatches set StateID = 2 where BatchID = %1").arg(old));
    prompts->clear();
    prompts->answerQuestion(true);
    key(s, Qt::Key_F2, QStringLiteral("94.5"));
    EXPECT_EQ(prompts->lastText(), QStringLiteral("هذه الفاتورة ملغية أو غير مدفوعة"));
    EXPECT_EQ(count("StockBatches"), batches);
    EXPECT_EQ(lines(oldEntry).size(), 3);
}

TEST_F(SalesPaymentTest, OnlyPaidSaleBillsCanBeRecalled)
{
    const int old = payFiveBoxes();
    const int bill = billOf(old);
    committed(QStringLiteral("update StockBatches set StateID = 2 where BatchID = %1").arg(old));
    TfmSales* s = open();
    type(s, QStringLiteral("A-1"));
    for (const auto& [typed, message] :
         {std::pair{QString::number(bill), QStringLiteral("هذه الفاتورة ملغية أو غير مدفوعة")},
          std::pair{QStringLiteral("9999"), QStringLiteral("تعذر الوصول للفاتورة رقم 9999\n")}}) {
        key(s, Qt::Key_F8, typed);
        EXPECT_TRUE(prompts->lastText().startsWith(message)) << prompts->lastText().toStdString();
        EXPECT_FALSE(s->PreviousBill);
        EXPECT_EQ(s->RowCount(), 2);   // the screen as it was
    }
    // A supply action is no sale bill.
    committed(QStringLiteral("update StockBatches set StateID = 1, ActionID = 1 where BatchID = %1").arg(old));
    key(s, Qt::Key_F8, QString::number(bill));
    EXPECT_EQ(prompts->lastText(), QStringLiteral("هذه الفاتورة ليست فاتورة مبيعات"));
}

// F8 on a return screen recalls the sale as on any screen: the screen
// leaves return mode and the bill is paid again as a sale.
TEST_F(SalesPaymentTest, ABillRecalledOnAReturnScreenIsASaleAgain)
{
    const int oldBill = billOf(payFiveBoxes());
    TfmSales* s = open(true);
    key(s, Qt::Key_F8, QString::number(oldBill));
    ASSERT_TRUE(s->PreviousBill);
    EXPECT_FALSE(s->ReturnMode);
    EXPECT_TRUE(s->laWithdraw->isHidden());
    ASSERT_EQ(s->RowCount(), 2);
    EXPECT_EQ(s->Required, 94.5);
    prompts->answerQuestion(true);
    key(s, Qt::Key_F2, QStringLiteral("94.5"));
    ASSERT_EQ(errorShown(), QString());
    const int id = committed("select max(BatchID) from StockBatches").value(0).toInt();
    EXPECT_EQ(batch(id).section(QLatin1Char('|'), 0, 6), QStringLiteral("مبيعات مباشرة|2|1|1|100|90|4.5"));
    EXPECT_GT(billOf(id), oldBill);
    EXPECT_EQ(committed(QStringLiteral("select count(*) from StockBatches where ActionID = 3")),
              QStringList{QStringLiteral("0")});
}

TEST_F(SalesPaymentTest, AUserWithoutTheSalesRightIsRefusedInEveryWriter)
{
    const int old = payFiveBoxes();
    TfmSales* s = open();
    typeFiveBoxes(s);
    login(601, QStringLiteral("Reader"), QStringLiteral("readers"));
    const int batches = count("StockBatches");
    for (auto handler : {&TfmSales::bbPaymentClick, &TfmSales::LoadPreviousBill}) {
        prompts->clear();
        (s->*handler)();
        EXPECT_EQ(prompts->lastText(), QString::fromUtf8(NoRightText));
    }
    EXPECT_FALSE(s->PaySales());
    EXPECT_EQ(count("StockBatches"), batches);
    EXPECT_FALSE(s->PreviousBill);
    EXPECT_EQ(batch(old).section(QLatin1Char('|'), 2, 2), QStringLiteral("1"));
}

TEST_F(SalesPaymentTest, FiguresAreWorkedOutInUnitsAndRoundedOnceHalfAwayFromZero)
{
    // Each figure lies on an exact half cent: worked out in doubles it fell
    // either way.
    struct Case {
        const char* name;
        double price;
        QString count;
        QString discount;   // null: none
        float rate;
        QString stored;     // TotalCost|Payed|Tax
        QString due;
    };
    const Case cases[] = {
        {"a line's total", 2.675, QStringLiteral("3"), QString(), 0, QStringLiteral("8.03|8.03|0"),
         QStringLiteral("8.03")},
        {"the discount", 78.75, QStringLiteral("1"), QStringLiteral("14"), 0, QStringLiteral("78.75|67.73|0"),
         QStringLiteral("67.73")},
        {"the other way already right", 63, QStringLiteral("1"), QStringLiteral("13.5"), 0,
         QStringLiteral("63|54.5|0"), QStringLiteral("54.50")},
        {"the tax", 15.25, QStringLiteral("1"), QString(), 14, QStringLiteral("15.25|15.25|2.14"),
         QStringLiteral("17.39")},
        {"discount and tax", 35, QStringLiteral("1"), QStringLiteral("11.4285714285714"), 14,
         QStringLiteral("35|31|4.34"), QStringLiteral("35.34")},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString code = QStringLiteral("P-%1").arg(++n);
        ASSERT_TRUE(dmStock->AddItem(code, QStringLiteral("صنف"), QStringLiteral("حبة"), QString(), 0, 1, c.price,
                                     false, 0));
        fmMain->TaxRate = c.rate;
        TfmSales* s = open();
        type(s, code);
        key(s, Qt::Key_F3, c.count);
        if (!c.discount.isNull())
            key(s, Qt::Key_F6, c.discount);
        EXPECT_EQ(s->laTotal->text(), c.due);
        key(s, Qt::Key_F2, c.due);
        ASSERT_EQ(errorShown(), QString());
        EXPECT_EQ(batch(s->BatchID).section(QLatin1Char('|'), 4, 6), c.stored);
        EXPECT_EQ(lines(entryOf(s->BatchID)).value(0).section(QLatin1Char('|'), 0, 1),
                  QStringLiteral("1|") + QString::number(c.due.toDouble()));
        s->close();
    }
}

TEST_F(SalesPaymentTest, ARefusedSaleKeepsTheBillNumberResetWithTheNumberItDrew)
{
    fmConfig->ResetBillID = BillReset::ByLimit;
    fmConfig->ResetBillIDLimit = 2;
    dmStock->ResetBillIDGen();
    EXPECT_EQ(billOf(payFiveBoxes()), 1);
    EXPECT_EQ(billOf(payFiveBoxes()), 2);

    // At the limit: the next sale restarts the numbers and draws 1, then is
    // refused (dated before the open date) and rolled back.
    const QDateTime tomorrow = QDateTime(QDate::currentDate().addDays(1), QTime(0, 0));
    CurrentPostingOptions().OpenDate = tomorrow;
    fmConfig->OpenDate = tomorrow;
    const int batches = count("StockBatches");
    TfmSales* s = open();
    typeFiveBoxes(s);
    key(s, Qt::Key_F2, QStringLiteral("100"));
    EXPECT_NE(errorShown(), QString());
    fmErrorDlg->close();
    EXPECT_EQ(count("StockBatches"), batches);

    // Bill 1 is not issued a second time: the numbering goes on from it.
    CurrentPostingOptions().OpenDate = OpenDate;
    fmConfig->OpenDate = OpenDate;
    key(s, Qt::Key_F2, QStringLiteral("100"));
    ASSERT_EQ(errorShown(), QString());
    EXPECT_EQ(billOf(s->BatchID), 2);
    EXPECT_EQ(committed("select count(*) from StockBatches where BillID = 1"), QStringList{QStringLiteral("1")});
}

// Every price holds every cent up to the largest amount, on the screen and
// in what is stored, and its untouched return gives all of it back. A line
// that would take the bill with its tax to the largest amount is refused as
// it is scanned, counted or discounted, naming the bound, and the bill
// stays as it was: no figure ever shows "Error".
void SalesPaymentTest::largestPrices()
{
    int unit = 0;
    for (const auto& [code, price] : {std::pair{"BIG", 61726968576898.24}, std::pair{"TOP", 70368744177663.99}}) {
        ASSERT_TRUE(dmStock->AddItem(QString::fromLatin1(code), QString::fromLatin1(code), QStringLiteral("حبة"),
                                     QString(), 0, 1, price, false, 0));
        unit = committed(QStringLiteral("select max(UnitID) from SubUnits")).value(0).toInt();
        record(StockAction::Supply, StockState::Applied, {{unit, 5, 5}});
    }
    const QString limit = SaleAmounts::LimitText();
    ASSERT_TRUE(limit.contains(QStringLiteral("70,368,744,177,664.00"))) << limit.toStdString();
    TfmSales* s = open();
    const auto refused = [&](const char* Step) {
        SCOPED_TRACE(Step);
        EXPECT_EQ(prompts->lastText(), limit);
        prompts->clear();
        for (QLabel* l : {s->laTotal, s->laRealTotal})
            EXPECT_NE(l->text(), QStringLiteral("Error"));
    };

    // The largest price and 5 % on top of it: no line.
    type(s, QStringLiteral("TOP"));
    refused("scanned");
    EXPECT_EQ(s->RowCount(), 1);

    // 61,726,968,576,898.24 and its 3,086,348,428,844.91 of tax.
    type(s, QStringLiteral("BIG"));
    ASSERT_EQ(s->RowCount(), 2) << prompts->lastText().toStdString();
    EXPECT_EQ(s->Cell(1, TfmSales::ColPrice), QStringLiteral("61726968576898.24"));
    EXPECT_EQ(s->Cell(1, TfmSales::ColTotal), QStringLiteral("61726968576898.24"));
    EXPECT_EQ(s->laRealTotal->text(), QStringLiteral("61,726,968,576,898.24"));
    EXPECT_EQ(s->laTotal->text(), QStringLiteral("64,813,317,005,743.15"));
    // Two of them, or the other one beside it, or a discount below zero:
    // refused, and the bill stays.
    key(s, Qt::Key_Right);
    refused("counted up");
    key(s, Qt::Key_F3, QStringLiteral("2"));
    refused("counted");
    type(s, QStringLiteral("TOP"));
    refused("another line");
    key(s, Qt::Key_F6, QStringLiteral("-20"));
    refused("discounted");
    EXPECT_EQ(s->RowCount(), 2);
    EXPECT_EQ(s->Cell(1, TfmSales::ColCount), QStringLiteral("1"));
    EXPECT_EQ(s->laTotal->text(), QStringLiteral("64,813,317,005,743.15"));

    // Paid, and taken back untouched on a return screen: every cent.
    const auto balances = [this] {
        return committed(QStringLiteral("select AccountID, sum(%1) - sum(%2) from Trans group by AccountID "
                                        "having sum(%1) - sum(%2) <> 0 order by AccountID")
                             .arg(Money::StoredUnitsSql(QStringLiteral("Debit"), 2),
                                  Money::StoredUnitsSql(QStringLiteral("Credit"), 2)));
    };
    const QStringList before = balances();
    key(s, Qt::Key_F2, QStringLiteral("64813317005743.15"));
    ASSERT_EQ(errorShown(), QString());
    EXPECT_EQ(committed(QStringLiteral("select %1, %2, %3 from StockBatches where BatchID = %4")
                            .arg(Money::StoredUnitsSql(QStringLiteral("TotalCost"), 2),
                                 Money::StoredUnitsSql(QStringLiteral("Payed"), 2),
                                 Money::StoredUnitsSql(QStringLiteral("Tax"), 2))
                            .arg(s->BatchID)),
              QStringList{QStringLiteral("6172696857689824|6172696857689824|308634842884491")});
    EXPECT_EQ(committed(QStringLiteral("select %1 from StockTrans where BatchID = %2")
                            .arg(Money::StoredUnitsSql(QStringLiteral("ItemsTotal"), 2))
                            .arg(s->BatchID)),
              QStringList{QStringLiteral("6172696857689824")});
    EXPECT_NE(balances(), before);
    TfmSales* back = open(true);
    type(back, QStringLiteral("BIG"));
    EXPECT_EQ(back->laTotal->text(), QStringLiteral("64,813,317,005,743.15"));
    key(back, Qt::Key_F2, QStringLiteral("64813317005743.15"));
    ASSERT_EQ(errorShown(), QString());
    EXPECT_EQ(balances(), before);
}

TEST_F(SalesPaymentTest, EveryCentOfTheLargestPricesIsKeptAndABillPastTheLargestAmountIsRefusedWhenTyped)
{
    largestPrices();
}

TEST_F(SalesPaymentServerTest, EveryCentOfTheLargestPricesIsKeptAndABillPastTheLargestAmountIsRefusedWhenTyped)
{
    largestPrices();
}
