// The point-of-sale screen driven from the keyboard: product numbers, counts,
// rows, discount, target total, tax, other screens and clearing, on a real
// database with items made through the stock data module.

#include "StockFixture.h"

#include "Formatting.h"
#include "TfmSales.h"
#include "UserInput.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

class TfmSalesTest : public StockFixture
{
protected:
    void SetUp() override
    {
        StockFixture::SetUp();
        fmMain->CurrencyUnit = QStringLiteral("ريال");
        SetAmountPrecision(QStringLiteral("2"));
        // A second item whose name is searched for.
        ASSERT_TRUE(dmStock->AddItem(QStringLiteral("B-7"), QStringLiteral("خبز أسمر"), QStringLiteral("رغيف"),
                                     QStringLiteral("مخبوز"), 0, 0.5, 1.25, false, 0));
    }

    TfmSales* open(int screenNo = 1)
    {
        auto* screen = new TfmSales(nullptr, screenNo, MainStore);
        screen->Init(false);
        screen->show();
        screens.push_back(screen);
        return screen;
    }

    void TearDown() override
    {
        for (QPointer<TfmSales>& s : screens)
            delete s.data();
        StockFixture::TearDown();
    }

    void type(TfmSales* s, const QString& code, Qt::Key key = Qt::Key_Return)
    {
        typeText(s->edItemCode, code);
        QTest::keyClick(s->edItemCode, key);
    }

    std::vector<QPointer<TfmSales>> screens;
};

TEST_F(TfmSalesTest, ProductNumbersCountsAndRowsFromTheKeyboard)
{
    TfmSales* s = open();
    EXPECT_EQ(s->windowTitle(), QStringLiteral("شاشة المبيعات"));
    EXPECT_EQ(s->laCurrency->text(), QStringLiteral("ريال"));
    EXPECT_FALSE(s->cxTax->isVisible());

    // The same number twice is one line of 2; Tab adds like Enter and keeps
    // the focus in the field.
    type(s, QStringLiteral("A-1"));
    type(s, QStringLiteral("A-1"), Qt::Key_Tab);
    ASSERT_EQ(s->RowCount(), 2);
    EXPECT_EQ(s->Cell(1, TfmSales::ColItemID), QString::number(ItemID));
    EXPECT_EQ(s->Cell(1, TfmSales::ColUnitName), QStringLiteral("حبة"));
    EXPECT_EQ(s->Cell(1, TfmSales::ColCount), QStringLiteral("2"));
    EXPECT_EQ(s->Cell(1, TfmSales::ColTotal), QStringLiteral("4"));
    EXPECT_TRUE(s->edItemCode->text().isEmpty());
    EXPECT_TRUE(s->edItemCode->hasFocus() || !s->isActiveWindow());
    EXPECT_EQ(s->laTotal->text(), FormatAmount(4));

    // A name searched for that only one item has: added without a picker.
    type(s, QStringLiteral("أسمر"));
    ASSERT_EQ(s->RowCount(), 3);
    EXPECT_EQ(s->Cell(2, TfmSales::ColUnitName), QStringLiteral("رغيف"));
    EXPECT_EQ(s->CurrentRow, 2);
    EXPECT_EQ(s->SelectedRow(), 2) << s->StringGrid1->currentRow() << " " << s->StringGrid1->currentColumn();

    // Right and Left step the current line's count, never below 1; Up goes
    // to the line before.
    QTest::keyClick(s->edItemCode, Qt::Key_Left);
    EXPECT_EQ(s->Cell(2, TfmSales::ColCount), QStringLiteral("1"));
    for (int i = 0; i < 9; ++i)
        QTest::keyClick(s->edItemCode, Qt::Key_Right);
    EXPECT_EQ(s->Cell(2, TfmSales::ColCount), QStringLiteral("10"));
    EXPECT_EQ(s->Cell(2, TfmSales::ColTotal), QStringLiteral("12.5"));
    EXPECT_EQ(s->RealTotal, 16.5);
    QTest::keyClick(s->edItemCode, Qt::Key_Up);
    EXPECT_EQ(s->CurrentRow, 1);

    // F3 asks for the count of the current line.
    prompts->answerInput(QStringLiteral("5"));
    QTest::keyClick(s->edItemCode, Qt::Key_F3);
    ASSERT_FALSE(prompts->recorded().empty());
    EXPECT_EQ(prompts->recorded().back().caption, QStringLiteral("عدد"));
    EXPECT_EQ(prompts->recorded().back().text, QStringLiteral("الصنف: حبة"));
    EXPECT_EQ(s->Cell(1, TfmSales::ColTotal), QStringLiteral("10"));
    EXPECT_EQ(s->laTotal->text(), FormatAmount(22.5));

    // An unknown number: the message, the field emptied; Enter on an empty
    // field does nothing.
    type(s, QStringLiteral("ZZZ"));
    EXPECT_EQ(prompts->lastText(), QStringLiteral("رقم الُمنتج غير موجود"));
    EXPECT_TRUE(s->edItemCode->text().isEmpty());
    prompts->clear();
    QTest::keyClick(s->edItemCode, Qt::Key_Return);
    EXPECT_TRUE(prompts->recorded().empty());
    EXPECT_EQ(s->RowCount(), 3);

    // F4 deletes the current line; deleting the last one resets the discount.
    QTest::keyClick(s->edItemCode, Qt::Key_F4);
    ASSERT_EQ(s->RowCount(), 2);
    EXPECT_EQ(s->Cell(1, TfmSales::ColUnitName), QStringLiteral("رغيف"));
    s->Discount = 10;
    s->SelectRow(1);
    QTest::keyClick(s->StringGrid1, Qt::Key_Delete);
    EXPECT_EQ(s->RowCount(), 1);
    EXPECT_EQ(s->Discount, 0);
    EXPECT_EQ(s->laDiscount->text(), QStringLiteral("0"));
}

TEST_F(TfmSalesTest, DiscountTargetTotalAndTaxGiveTheAmountDueExactly)
{
    fmMain->TaxRate = 5;
    fmMain->TaxAccountID = TaxID;
    TfmSales* s = open();
    EXPECT_TRUE(s->cxTax->isChecked());
    EXPECT_EQ(s->laTax->text(), QStringLiteral("5"));

    // Ten boxes: 200.
    type(s, QStringLiteral("A-1"));
    s->StringGrid1DblClick(1, TfmSales::ColUnitName);
    EXPECT_EQ(s->Cell(1, TfmSales::ColUnitName), QStringLiteral("كرتونة"));
    prompts->answerInput(QStringLiteral("10"));
    QTest::keyClick(s->edItemCode, Qt::Key_F3);
    EXPECT_EQ(s->RealTotal, 200);

    prompts->answerInput(QStringLiteral("10"));
    QTest::keyClick(s->edItemCode, Qt::Key_F6);
    EXPECT_EQ(s->laDiscount->text(), QStringLiteral("10"));
    EXPECT_EQ(s->Net, 180);
    EXPECT_EQ(s->Tax, 9);
    EXPECT_EQ(s->laTotal->text(), FormatAmount(189));
    s->cxTax->click();
    EXPECT_EQ(s->laTotal->text(), FormatAmount(180));
    EXPECT_FALSE(s->laTax->isVisible());
    s->cxTax->click();

    // A target of 150 before tax: 25 % off, 150 + 7.5 due.
    prompts->answerInput(QStringLiteral("150"));
    QTest::keyClick(s->edItemCode, Qt::Key_F7);
    EXPECT_EQ(s->Discount, 25);
    EXPECT_EQ(s->laDiscount->text(), FormatAmount(25));
    EXPECT_EQ(s->Required, 157.5);

    // A tax that falls between two cents is rounded to the precision.
    prompts->answerInput(QStringLiteral("0"));
    QTest::keyClick(s->edItemCode, Qt::Key_F6);
    s->SetCell(1, TfmSales::ColPrice, QStringLiteral("0.33"));
    s->SelectRow(1);
    prompts->answerInput(QStringLiteral("1"));
    QTest::keyClick(s->edItemCode, Qt::Key_F3);
    EXPECT_EQ(s->Tax, 0.02);
    EXPECT_EQ(s->Required, 0.35);
}

TEST_F(TfmSalesTest, UnitsCycleByDoubleClickAndTheSameNumberThenAddsTheFirstUnit)
{
    int third = 0;
    ASSERT_TRUE(dmStock->AddUnit(ItemID, QStringLiteral("صندوق"), 48, 60, 75, third));
    dmData->Commit();
    TfmSales* s = open();
    type(s, QStringLiteral("A-1"));
    QStringList seen;
    for (int i = 0; i < 3; ++i) {
        s->StringGrid1DblClick(1, TfmSales::ColUnitName);
        seen << s->Cell(1, TfmSales::ColUnitName);
    }
    EXPECT_EQ(seen, QStringList({QStringLiteral("كرتونة"), QStringLiteral("صندوق"), QStringLiteral("حبة")}));
    s->StringGrid1DblClick(1, TfmSales::ColUnitName);
    EXPECT_EQ(s->Cell(1, TfmSales::ColTotal), QStringLiteral("20"));
    type(s, QStringLiteral("A-1"));
    ASSERT_EQ(s->RowCount(), 3);
    EXPECT_EQ(s->Cell(2, TfmSales::ColUnitName), QStringLiteral("حبة"));

    // A count typed into its cell recalculates the line; text that is no
    // number is refused with a message naming the field, and the line keeps
    // the count it had.
    s->StringGrid1->item(1, TfmSales::ColCount)->setText(QStringLiteral("3"));
    EXPECT_EQ(s->Cell(2, TfmSales::ColTotal), QStringLiteral("6"));
    // Written the Arabic way, digits and decimal point, it reads the same.
    s->StringGrid1->item(1, TfmSales::ColCount)->setText(QStringLiteral("١٫٥"));
    EXPECT_EQ(s->Cell(2, TfmSales::ColTotal), QStringLiteral("3"));
    const QString due = s->laTotal->text();
    s->StringGrid1->item(1, TfmSales::ColCount)->setText(QStringLiteral("x"));
    EXPECT_EQ(s->Cell(2, TfmSales::ColCount), QStringLiteral("١٫٥"));
    EXPECT_EQ(s->Cell(2, TfmSales::ColTotal), QStringLiteral("3"));
    EXPECT_FALSE(fmErrorDlg->isVisible());
    EXPECT_EQ(prompts->lastText(), QStringLiteral("القيمة المدخلة في خانة \"العدد\" ليست رقماً: \u2066x\u2069، اكتب رقماً بلا فواصل مثل 1250.50"));
    EXPECT_EQ(s->laTotal->text(), due);
    // Nor is a count below zero taken.
    s->StringGrid1->item(1, TfmSales::ColCount)->setText(QStringLiteral("-2"));
    EXPECT_EQ(s->Cell(2, TfmSales::ColCount), QStringLiteral("١٫٥"));
    EXPECT_EQ(prompts->lastText(), QStringLiteral("لا بد أن يكون العدد صفراً أو أكثر"));
}

TEST_F(TfmSalesTest, OtherScreensReturnScreensClearingAndTheTimer)
{
    TfmSales* first = open();
    QTest::keyClick(first->edItemCode, Qt::Key_F5);
    TfmSales* second = first->findChild<TfmSales*>();
    ASSERT_EQ(second, nullptr);   // a screen of its own, not a child
    QList<TfmSales*> all;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* s = qobject_cast<TfmSales*>(w); s && s != first)
            all << s;
    ASSERT_EQ(all.size(), 1);
    second = all.first();
    screens.push_back(second);
    EXPECT_EQ(second->ScreenNo, 2);
    TfmSales* third = second->bbNewSalesClick();
    screens.push_back(third);
    EXPECT_EQ(third->windowTitle(), QStringLiteral("شاشة المبيعات # 3"));
    EXPECT_EQ(third->pos(), QPoint(100, 40));

    TfmSales* returns = first->OpenReturnScreen();
    screens.push_back(returns);
    EXPECT_EQ(returns->windowTitle(), QStringLiteral("إرجاع بضاعة"));
    EXPECT_TRUE(returns->ReturnMode);
    EXPECT_FALSE(returns->laWithdraw->isHidden());
    EXPECT_TRUE(returns->bbNewSales->isHidden());

    // Cancelling a screen above 1 closes it; screen 1 stays.
    QPointer<TfmSales> guard(third);
    third->bbCancel->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());

    // F12 asks only when a line is selected.
    type(first, QStringLiteral("A-1"));
    prompts->answerQuestion(false);
    QTest::keyClick(first->edItemCode, Qt::Key_F12);
    ASSERT_FALSE(prompts->recorded().empty());
    EXPECT_EQ(prompts->recorded().back().text, QStringLiteral("سوف يتم مسح المحتويات الحالية، هل أنت متأكد"));
    EXPECT_EQ(first->RowCount(), 2);
    prompts->answerQuestion(true);
    QTest::keyClick(first->edItemCode, Qt::Key_F12);
    EXPECT_EQ(first->RowCount(), 1);
    EXPECT_EQ(first->laTotal->text(), QStringLiteral("0"));

    // The timer clears the figures of an empty bill, not of a filled one.
    first->laPayed->setText(QStringLiteral("50"));
    first->Timer1->setInterval(1);
    first->Timer1->start();
    QTRY_COMPARE(first->laPayed->text(), QStringLiteral("0"));
    type(first, QStringLiteral("A-1"));
    first->laPayed->setText(QStringLiteral("50"));
    first->Timer1->start();
    QTest::qWait(20);
    EXPECT_EQ(first->laPayed->text(), QStringLiteral("50"));
}

TEST_F(TfmSalesTest, AUserWithoutAGroupThatMayPostCannotKeepAScreen)
{
    committed("delete from UserGroups where UserID = 600");
    auto* s = new TfmSales(nullptr, 1, MainStore);
    QPointer<TfmSales> guard(s);
    s->Init(false);
    s->show();
    QTRY_VERIFY(guard.isNull());
}

// The hints of Right and Left read with their keys: each arrow stands
// closer to its own hint than to the hint beside it, so that "->" (Right)
// reads with "زيادة عدد" and "<-" (Left) with "تقليل عدد"; spaced evenly,
// "<-" stood as near to "زيادة عدد" as its own key did.
TEST_F(TfmSalesTest, TheArrowHintsReadWithTheirKeys)
{
    TfmSales* s = open();
    QList<QLabel*> hints;
    for (QLabel* l : s->findChildren<QLabel*>())
        if (l->y() > s->edItemCode->geometry().bottom() && l->y() < s->StringGrid1->y())
            hints.append(l);
    // In the order they stand, right to left.
    std::sort(hints.begin(), hints.end(), [](QLabel* a, QLabel* b) { return a->x() > b->x(); });
    QStringList texts;
    for (QLabel* l : hints)
        texts << l->text();
    ASSERT_EQ(texts, (QStringList{QStringLiteral("F5"), QStringLiteral("شاشة"), QStringLiteral("F6"),
                                  QStringLiteral("التخفيض"), QStringLiteral("F12"), QStringLiteral("تهيئة"),
                                  QStringLiteral("F11"), QStringLiteral("تقرير"), QStringLiteral("->"),
                                  QStringLiteral("زيادة عدد"), QStringLiteral("<-"), QStringLiteral("تقليل عدد")}));
    // The room between two labels standing side by side, right to left.
    const auto gap = [&](int Right) { return hints[Right]->x() - hints[Right + 1]->geometry().right(); };
    for (int key = 0; key < hints.size(); key += 2) {
        SCOPED_TRACE(texts[key].toStdString());
        if (key > 0) {
            EXPECT_LT(gap(key), gap(key - 1) / 2);
        }
        if (key + 2 < hints.size()) {
            EXPECT_LT(gap(key), gap(key + 1) / 2);
        }
    }
}

// The keys of the product field are the key map's alone: F10 typed after a
// number opens no item browser and leaves the number, which Enter then adds.
TEST_F(TfmSalesTest, F10InTheProductFieldIsNotActedOn)
{
    TfmSales* s = open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(s));
    QTest::mouseClick(s->edItemCode, Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), s->edItemCode);
    QStringList opened;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&opened] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            opened << QString::fromLatin1(d->metaObject()->className());
            d->reject();
        }
    });
    watch.start();
    typeAhead(QStringLiteral("A-1\u2469"));
    QTest::qWait(50);
    EXPECT_EQ(opened, QStringList());
    EXPECT_EQ(s->edItemCode->text(), QStringLiteral("A-1"));
    EXPECT_EQ(QApplication::focusWidget(), s->edItemCode);
    typeAhead(QStringLiteral("\n"));
    ASSERT_EQ(s->RowCount(), 2);
    EXPECT_EQ(s->Cell(1, TfmSales::ColItemID), QString::number(ItemID));
}
