// The items and units editor and the new item dialog, driven as a stock
// administrator drives them.

#include "ItemsFixture.h"
#include "DBNavigator.h"
#include "DataSetModel.h"
#include "DatePickerInput.h"
#include "RightCheck.h"
#include "StockItemChecks.h"
#include "Money.h"
#include "SaleAmounts.h"
#include "TfmAddStockItem.h"
#include "TfmEditItems.h"
#include "UserInput.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>
#include <QTest>

class EditItemsTest : public ItemsFixture
{
protected:
    void SetUp() override
    {
        ItemsFixture::SetUp();
        fmEditItems = new TfmEditItems();
    }
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TfmAddStockItem*>(w))
                delete w;
        delete fmEditItems;
        ItemsFixture::TearDown();
    }

    // The new item dialog the editor's button opened.
    TfmAddStockItem* openedDialog()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<TfmAddStockItem*>(w); d && d->isVisible())
                return d;
        return nullptr;
    }

    // Types into a cell of the units grid, as the grid's editor does.
    void setUnitCell(int row, const QString& field, const QVariant& value)
    {
        DataSetModel* m = fmEditItems->dsSubUnits;
        const int col = m->columnOf(field);
        ASSERT_GE(col, 0) << field.toStdString();
        ASSERT_TRUE(m->setData(m->index(row, col), value)) << m->lastError().toStdString();
    }

    // The editor as the stock module shows it, with the keys.
    void showEditor()
    {
        fmEditItems->Prepare(true);
        fmEditItems->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(fmEditItems));
    }
    // A click on a cell of the units grid, scrolled into view as the user
    // scrolls to it.
    void clickUnitCell(int row, const char* field)
    {
        QTableView* grid = fmEditItems->dgSubUnits;
        DataSetModel* model = fmEditItems->dsSubUnits;
        const QModelIndex cell = model->index(row, model->columnOf(QString::fromLatin1(field)));
        grid->scrollTo(cell);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
    }

    QStringList units(int itemID)
    {
        return committed(QStringLiteral("select UnitName, UnitCount, UnitPrice, SalesPrice from SubUnits "
                                        "where ItemID = :I order by UnitID"),
                         {{QStringLiteral("I"), itemID}});
    }
};

TEST_F(EditItemsTest, AddsAnItemWithTwoUnitsThenEditsIt)
{
    fmEditItems->Prepare(true);
    fmEditItems->show();
    fmEditItems->bbNewItem->click();
    TfmAddStockItem* d = openedDialog();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->gbPrices->isVisible());
    typeText(d->edItemCode, QStringLiteral(" T-1 "));
    typeText(d->edItemName, QStringLiteral("Tea"));
    typeText(d->edUnitPrice, QStringLiteral("٣.٥"));
    typeText(d->edSalesPrice, QStringLiteral("4"));
    d->cbHasExpiary->setChecked(true);
    d->seDays->setValue(30);
    d->bbAdd->click();
    EXPECT_EQ(openedDialog(), nullptr);
    EXPECT_EQ(committed("select ItemCode, ItemName, HasExpiary, DefaultExpiaryDays from Items"),
              QStringList({QStringLiteral("T-1|Tea|1|30")}));
    // The list standing open shows the new item at once, as the current one.
    EXPECT_EQ(fmEditItems->edItemName->text(), QStringLiteral("Tea"));

    // The editor opens on the newest item; a second unit goes in through
    // the units grid.
    fmEditItems->Prepare(true);
    EXPECT_EQ(fmEditItems->edItemName->text(), QStringLiteral("Tea"));
    EXPECT_TRUE(fmEditItems->cbHasExpiary->isChecked());
    const int item = fmEditItems->edItemID->text().toInt();
    fmEditItems->nvSubUnits->BtnClick(DBNavigator::nbInsert);
    setUnitCell(1, QStringLiteral("UnitName"), QStringLiteral("Box"));
    setUnitCell(1, QStringLiteral("UnitCount"), 12);
    setUnitCell(1, QStringLiteral("UnitPrice"), 30);
    setUnitCell(1, QStringLiteral("SalesPrice"), 40);
    fmEditItems->bbSave1->click();
    EXPECT_EQ(units(item), QStringList({QStringLiteral("Tea|1|3.5|4"), QStringLiteral("Box|12|30|40")}));
    EXPECT_EQ(fmEditItems->sqSubUnits->recordCount(), 2);

    // Edited in the box: no expiry and no shelf life store 0 and 0.
    typeText(fmEditItems->edItemName, QStringLiteral("Green tea"));
    typeText(fmEditItems->edDays, QString());
    fmEditItems->cbHasExpiary->setChecked(false);
    EXPECT_FALSE(fmEditItems->edDays->isVisible());
    typeText(fmEditItems->edMinCount, QStringLiteral("5"));
    fmEditItems->bbSave->click();
    EXPECT_EQ(prompts->messages().size(), 0u) << prompts->lastText().toStdString();
    EXPECT_EQ(committed("select ItemName, HasExpiary, DefaultExpiaryDays, MinCount from Items"),
              QStringList({QStringLiteral("Green tea|0|0|5")}));
    EXPECT_EQ(fmEditItems->edItemName->text(), QStringLiteral("Green tea"));
}

TEST_F(EditItemsTest, DeletingAnItemTakesItsUnitsWhenSavedAndGoodsThatMovedKeepTheirItemAndUnit)
{
    addStock(1, QStringLiteral("Main"));
    const int plain = addItem(QStringLiteral("P"), QStringLiteral("Plain"));
    addUnit(plain, QStringLiteral("Box"), 6, 5);
    const int moved = addItem(QStringLiteral("M"), QStringLiteral("Moved"));
    const int spare = addUnit(moved, QStringLiteral("Spare"), 3, 2);
    record(1, 1, {{firstUnit(moved), 4}}, QDateTime(QDate(2025, 1, 5), QTime(10, 0)));
    const int late = addItem(QStringLiteral("L"), QStringLiteral("Late"));

    fmEditItems->Prepare(true);
    ASSERT_TRUE(fmEditItems->sqItems->locate(QStringLiteral("ItemID"), plain));
    prompts->answerQuestion(true);
    fmEditItems->bbDeleteItem->click();
    // Nothing leaves the database before the save.
    EXPECT_EQ(units(plain).size(), 2);
    fmEditItems->bbSave->click();
    EXPECT_EQ(units(plain), QStringList());
    EXPECT_EQ(committed("select ItemCode from Items order by ItemID"), QStringList({QStringLiteral("M"), QStringLiteral("L")}));

    // An item or a unit whose goods moved is refused before any question.
    ASSERT_TRUE(fmEditItems->sqItems->locate(QStringLiteral("ItemID"), moved));
    fmEditItems->bbDeleteItem->click();
    EXPECT_EQ(prompts->lastText(), StockItemChecks::ItemMovedText());
    ASSERT_TRUE(fmEditItems->sqSubUnits->locate(QStringLiteral("UnitName"), QStringLiteral("Moved")));
    fmEditItems->bbDeleteUnit->click();
    EXPECT_EQ(prompts->lastText(), StockItemChecks::UnitMovedText());
    // A unit that never moved goes.
    ASSERT_TRUE(fmEditItems->sqSubUnits->locate(QStringLiteral("UnitID"), spare));
    prompts->answerQuestion(true);
    fmEditItems->bbDeleteUnit->click();
    fmEditItems->bbSave1->click();
    EXPECT_EQ(units(moved), QStringList({QStringLiteral("Moved|1|1|2")}));

    // Goods of an item deleted in the list move before the save: the save is
    // refused and the item keeps everything.
    ASSERT_TRUE(fmEditItems->sqItems->locate(QStringLiteral("ItemID"), late));
    prompts->answerQuestion(true);
    fmEditItems->bbDeleteItem->click();
    // Another user's supply of it, committed on that user's connection.
    const int lateUnit = firstUnit(late);
    testdb::exec(conn, QStringLiteral("insert into StockBatches (BatchID, Title, BatchTime, ActionID, StateID, StockID) "
                                      "values (gen_id(STOCKBATCHES_BATCHID_GEN, 1), 'other', '2025-01-06 10:00', 1, 1, 1)"));
    testdb::exec(conn, QStringLiteral("insert into StockTrans (TransID, ActionID, TransTime, BatchID, UnitID, ItemsCount, Dir) "
                                      "values (0, 1, '2025-01-06 10:00', gen_id(STOCKBATCHES_BATCHID_GEN, 0), :U, 1, 1)"),
                 {{QStringLiteral("U"), lateUnit}});
    conn->transaction()->commit();
    prompts->clear();
    fmEditItems->bbSave->click();
    EXPECT_EQ(prompts->lastText(), StockItemChecks::ItemMovedText());
    EXPECT_EQ(units(late).size(), 1);
    EXPECT_EQ(committed("select count(*) from Items"), QStringList({QStringLiteral("2")}));
    EXPECT_TRUE(prompts->allAnswersUsed());
}

TEST_F(EditItemsTest, RowsThatLackWhatTheTableRequiresAreRefusedAndNothingIsStored)
{
    const int item = addItem(QStringLiteral("R"), QStringLiteral("Rice"));
    // Prices off: the price columns are hidden, so a new unit lacks them.
    fmEditItems->Prepare(false);
    EXPECT_TRUE(fmEditItems->dgSubUnits->isColumnHidden(fmEditItems->dsSubUnits->columnOf(QStringLiteral("UnitPrice"))));
    fmEditItems->nvSubUnits->BtnClick(DBNavigator::nbInsert);
    setUnitCell(1, QStringLiteral("UnitName"), QStringLiteral("Sack"));
    setUnitCell(1, QStringLiteral("UnitCount"), 50);
    fmEditItems->bbSave1->click();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("لابد من إدخال سعر الشراء"));
    EXPECT_EQ(units(item).size(), 1);
    // What was typed is still there to be mended.
    EXPECT_EQ(fmEditItems->sqSubUnits->recordCount(), 2);

    fmEditItems->Prepare(true);
    fmEditItems->nvSubUnits->BtnClick(DBNavigator::nbInsert);
    setUnitCell(1, QStringLiteral("UnitName"), QStringLiteral("Empty"));
    setUnitCell(1, QStringLiteral("UnitCount"), 0);
    setUnitCell(1, QStringLiteral("UnitPrice"), 1);
    setUnitCell(1, QStringLiteral("SalesPrice"), 1);
    fmEditItems->bbSave1->click();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("لابد أن يكون عدد الوحدات عدداً صحيحاً أكبر من صفر"));
    EXPECT_EQ(units(item).size(), 1);

    fmEditItems->Prepare(true);
    typeText(fmEditItems->edItemCode, QStringLiteral("  "));
    fmEditItems->bbSave->click();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("لابد من كتابة كود الصنف"));
    EXPECT_EQ(committed("select ItemCode from Items order by ItemID"), QStringList({QStringLiteral("R")}));

    // Another item's code is told, and the typing stays to be mended.
    addItem(QStringLiteral("W"), QStringLiteral("Wheat"));
    fmEditItems->Prepare(true);
    typeText(fmEditItems->edItemCode, QStringLiteral("R"));
    fmEditItems->bbSave->click();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("كود الصنف موجود مُسبقاً"));
    EXPECT_EQ(fmEditItems->edItemCode->text(), QStringLiteral("R"));
    typeText(fmEditItems->edItemCode, QStringLiteral("W2"));
    fmEditItems->bbSave->click();
    EXPECT_EQ(committed("select ItemCode from Items order by ItemID"), QStringList({QStringLiteral("R"), QStringLiteral("W2")}));
}

TEST_F(EditItemsTest, NewItemDialogValidatesInOrderStoresZeroPricesWithoutPricesAndTellsADuplicateCode)
{
    struct Case
    {
        const char* code;
        const char* name;
        const char* price;
        const char* sales;
        const char* message;
    };
    const Case cases[] = {
        {" ", "Salt", "1", "2", "لابد من كتابة كود الصنف"},
        {"S", " ", "1", "2", "لابد من كتابة إسم الصنف"},
        {"S", "Salt", "", "2", "لابد من إدخال سعر الشراء"},
        {"S", "Salt", "1", " ", "لابد من إدخال سعر البيع"},
        {"S", "Salt", "1.2.3", "2", "سعر الشراء غير صحيح: اكتب رقماً بلا فواصل مثل 1250.50"},
        // A comma is no decimal point: the message says what is read.
        {"S", "Salt", "1", "7,5", "سعر البيع غير صحيح: اكتب رقماً بلا فواصل مثل 1250.50"},
    };
    for (const Case& c : cases) {
        auto* d = new TfmAddStockItem();
        d->Prepare(true);
        d->show();
        typeText(d->edItemCode, QString::fromUtf8(c.code));
        typeText(d->edItemName, QString::fromUtf8(c.name));
        typeText(d->edUnitPrice, QString::fromUtf8(c.price));
        typeText(d->edSalesPrice, QString::fromUtf8(c.sales));
        d->bbAdd->click();
        EXPECT_EQ(prompts->lastText(), QString::fromUtf8(c.message)) << c.message;
        EXPECT_TRUE(d->isVisible());
        delete d;
    }
    EXPECT_EQ(committed("select count(*) from Items"), QStringList({QStringLiteral("0")}));

    auto* d = new TfmAddStockItem();
    d->Prepare(false);
    d->show();
    EXPECT_FALSE(d->gbPrices->isVisible());
    typeText(d->edItemCode, QStringLiteral("S"));
    typeText(d->edItemName, QStringLiteral("Salt"));
    d->bbAdd->click();
    EXPECT_EQ(committed("select i.HasExpiary, u.UnitName, u.UnitCount, u.UnitPrice, u.SalesPrice from Items i "
                        "join SubUnits u on u.ItemID = i.ItemID"),
              QStringList({QStringLiteral("0|Salt|1|0|0")}));

    d = new TfmAddStockItem();
    d->Prepare(false);
    d->show();
    typeText(d->edItemCode, QStringLiteral("S"));
    typeText(d->edItemName, QStringLiteral("Other salt"));
    d->bbAdd->click();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("كود الصنف موجود مُسبقاً"));
    EXPECT_TRUE(d->isVisible());
    delete d;
    EXPECT_EQ(committed("select count(*) from Items"), QStringList({QStringLiteral("1")}));
}

// A barcode scanner types the code and Enter at once, and the user goes on
// with the name: Enter moves on to the name as it is pressed and adds
// nothing, and the name typed before Enter comes up is the item's.
TEST_F(EditItemsTest, EnterAfterAScannedBarcodeMovesOnToTheName)
{
    auto* d = new TfmAddStockItem();
    d->Prepare(false);
    d->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(d));
    typeAhead(QStringLiteral("6251001\nSalt"));
    EXPECT_TRUE(prompts->messages().empty()) << prompts->lastText().toStdString();
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->edItemCode->text(), QStringLiteral("6251001"));
    EXPECT_EQ(d->edItemName->text(), QStringLiteral("Salt"));
    EXPECT_EQ(committed("select count(*) from Items"), QStringList({QStringLiteral("0")}));
    d->bbAdd->click();
    EXPECT_EQ(committed("select ItemCode, ItemName from Items"), QStringList({QStringLiteral("6251001|Salt")}));
}

// Prices typed the Arabic way, digits and decimal point, are read as typed.
TEST_F(EditItemsTest, PricesTypedTheArabicWayAreRead)
{
    auto* d = new TfmAddStockItem();
    d->Prepare(true);
    d->show();
    typeText(d->edItemCode, QStringLiteral("S"));
    typeText(d->edItemName, QStringLiteral("Salt"));
    typeText(d->edUnitPrice, QStringLiteral("١٫٥"));
    typeText(d->edSalesPrice, QStringLiteral("2٫25"));
    d->bbAdd->click();
    EXPECT_EQ(committed("select u.UnitPrice, u.SalesPrice from SubUnits u"), QStringList({QStringLiteral("1.5|2.25")}))
        << prompts->lastText().toStdString();
    delete d;
}

// Units typed into the grid by the keyboard, from a click on a cell: a count
// and prices typed the Arabic way are read as typed, in a new row and over a
// price read from the database. A price that is no number is refused saying
// what to type instead, and nothing of the units is stored.
TEST_F(EditItemsTest, UnitsTypedIntoTheGridTheArabicWayAreReadAndAPriceThatIsNoNumberSaysWhatToType)
{
    const int item = addItem(QStringLiteral("R"), QStringLiteral("Rice"), 1, 2);
    showEditor();

    // The first unit's purchase price, read from the database, typed over.
    clickUnitCell(0, "UnitPrice");
    typeAhead(QStringLiteral("٣٫٢٥\n"));
    // A new unit, field after field.
    QTest::mouseClick(fmEditItems->nvSubUnits->button(DBNavigator::nbInsert), Qt::LeftButton);
    clickUnitCell(1, "UnitName");
    typeAhead(QStringLiteral("Box\t١٥\t١٢٫٥\t7,5\t"));
    prompts->clear();
    QTest::mouseClick(fmEditItems->bbSave1, Qt::LeftButton);
    ASSERT_EQ(prompts->messages().size(), 1u);
    EXPECT_EQ(prompts->lastText(), QStringLiteral("القيمة المدخلة في خانة \"سعر البيع\" ليست رقماً: \u20667,5\u2069، "
                                                  "اكتب رقماً بلا فواصل مثل 1250.50"));
    EXPECT_EQ(units(item), QStringList({QStringLiteral("Rice|1|1|2")}));

    // Mended, the row is stored as typed.
    clickUnitCell(1, "SalesPrice");
    typeAhead(QStringLiteral("١٥٫٧٥\n"));
    prompts->clear();
    QTest::mouseClick(fmEditItems->bbSave1, Qt::LeftButton);
    EXPECT_TRUE(prompts->messages().empty()) << prompts->lastText().toStdString();
    EXPECT_EQ(units(item), QStringList({QStringLiteral("Rice|1|3.25|2"), QStringLiteral("Box|15|12.5|15.75")}));
}

// The units grid from the keyboard alone: Down on the last unit adds one to
// the item, not followed by another while it holds only its item; Escape
// drops it; one typed and left with Ctrl+Tab is saved, an empty one is not.
TEST_F(EditItemsTest, UnitsAreAddedWithTheKeyboardAlone)
{
    const int item = addItem(QStringLiteral("R"), QStringLiteral("Rice"), 1, 2);
    showEditor();
    DataSetModel* model = fmEditItems->dsSubUnits;
    ASSERT_EQ(model->rowCount(), 1);
    clickUnitCell(0, "UnitName");

    typeAhead(QStringLiteral("\u2193\u2193"));
    EXPECT_EQ(model->rowCount(), 2);
    typeAhead(QStringLiteral("\u238b"));
    EXPECT_EQ(model->rowCount(), 1);
    typeAhead(QStringLiteral("\u2193Box\t12\t10\t11\u2193"));
    EXPECT_EQ(model->rowCount(), 3);
    typeAhead(QStringLiteral("\u2303\t"));
    EXPECT_NE(QApplication::focusWidget(), fmEditItems->dgSubUnits);
    prompts->clear();
    QTest::mouseClick(fmEditItems->bbSave1, Qt::LeftButton);
    EXPECT_TRUE(prompts->messages().empty()) << prompts->lastText().toStdString();
    EXPECT_EQ(units(item).join(QLatin1Char(';')).toStdString(), "Rice|1|1|2;Box|12|10|11");
}

// The least count allowed typed the Arabic way, into the new item's spin box
// and into the item's box of the editor, is the number stored.
TEST_F(EditItemsTest, ALeastCountTypedTheArabicWayIsRead)
{
    auto* d = new TfmAddStockItem();
    d->Prepare(true);
    d->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(d));
    typeText(d->edItemCode, QStringLiteral("S"));
    typeText(d->edItemName, QStringLiteral("Salt"));
    typeText(d->edUnitPrice, QStringLiteral("1"));
    typeText(d->edSalesPrice, QStringLiteral("2"));
    typeIntoSpinBox(d->seMinCount, QStringLiteral("١٥"));
    EXPECT_EQ(d->seMinCount->value(), 15);
    QTest::mouseClick(d->bbAdd, Qt::LeftButton);
    EXPECT_EQ(committed("select MinCount from Items"), QStringList({QStringLiteral("15")}))
        << prompts->lastText().toStdString();
    delete d;

    fmEditItems->Prepare(true);
    fmEditItems->show();
    typeText(fmEditItems->edMinCount, QStringLiteral("٧٠"));
    EXPECT_EQ(fmEditItems->edMinCount->text(), QStringLiteral("٧٠"));
    QTest::mouseClick(fmEditItems->bbSave, Qt::LeftButton);
    EXPECT_TRUE(prompts->messages().empty()) << prompts->lastText().toStdString();
    EXPECT_EQ(committed("select MinCount from Items"), QStringList({QStringLiteral("70")}));
}

TEST_F(EditItemsTest, SearchFindsTheExactCodeOrAPartOfTheNameOrInformation)
{
    addItem(QStringLiteral("100"), QStringLiteral("Flour"));
    addItem(QStringLiteral("1000"), QStringLiteral("Sugar"));
    EXPECT_TRUE(dmStock->AddItem(QStringLiteral("200"), QStringLiteral("Yeast"), QStringLiteral("Yeast"),
                                 QStringLiteral("for bread 100%"), 0, 1, 1, false, 0));
    fmEditItems->Prepare(true);
    const struct
    {
        const char* text;
        QStringList codes;
    } cases[] = {
        {"100", {QStringLiteral("100"), QStringLiteral("200")}},
        {"ugar", {QStringLiteral("1000")}},
        {"bread", {QStringLiteral("200")}},
        {"  ", {QStringLiteral("100"), QStringLiteral("1000"), QStringLiteral("200")}},
        {"rice", {}},
    };
    for (const auto& c : cases) {
        typeText(fmEditItems->edSearch, QString::fromUtf8(c.text));
        fmEditItems->bbSearch->click();
        QStringList codes;
        for (int r = 0; r < fmEditItems->sqItems->recordCount(); ++r)
            codes << fmEditItems->sqItems->valueAt(r, fmEditItems->sqItems->fieldIndex(QStringLiteral("ItemCode"))).toString();
        EXPECT_EQ(codes, c.codes) << c.text;
    }
    // An empty list leaves the edit box empty and closed to typing.
    EXPECT_TRUE(fmEditItems->edItemCode->text().isEmpty());
    EXPECT_FALSE(fmEditItems->edItemCode->isEnabled());
}

// A sales price of the largest amount is one no sale can take with its tax:
// refused as it is typed, naming the bound; below it with its tax it is kept
// to the cent.
TEST_F(EditItemsTest, ASalesPriceThatWithItsTaxPassesTheLargestAmountIsRefused)
{
    fmMain->TaxRate = 16;
    for (const auto& [sales, kept] : {std::pair{"70368744177663.99", false}, std::pair{"60000000000000.01", true}}) {
        SCOPED_TRACE(sales);
        auto* d = new TfmAddStockItem();
        d->Prepare(true);
        d->show();
        typeText(d->edItemCode, QString::fromLatin1(sales));
        typeText(d->edItemName, QStringLiteral("Gold"));
        typeText(d->edUnitPrice, QStringLiteral("1"));
        typeText(d->edSalesPrice, QString::fromLatin1(sales));
        d->bbAdd->click();
        if (kept) {
            EXPECT_EQ(committed(QStringLiteral("select %1 from SubUnits u join Items i on i.ItemID = u.ItemID "
                                               "where i.ItemCode = :C")
                                    .arg(Money::StoredUnitsSql(QStringLiteral("u.SalesPrice"), 2)),
                                {{QStringLiteral("C"), QString::fromLatin1(sales)}}),
                      QStringList{QStringLiteral("6000000000000001")})
                << prompts->lastText().toStdString();
        } else {
            EXPECT_EQ(prompts->lastText(), QStringLiteral("سعر البيع: ") + SaleAmounts::LimitText());
            EXPECT_TRUE(prompts->lastText().contains(QStringLiteral("70,368,744,177,664.00")));
            EXPECT_TRUE(d->isVisible());
            delete d;
        }
    }
    EXPECT_EQ(committed("select count(*) from Items"), QStringList({QStringLiteral("1")}));
}

// A name as long as the dialog keeps (the unit's name takes it too) shows
// whole in its box as it is typed, Arabic or Latin, capitals or digits: the
// text stops at the box's end when the limit is reached, the next key adds
// nothing, and what is stored is what the box shows.
TEST_F(EditItemsTest, TheNewItemsNameBoxShowsTheWholeNameItKeeps)
{
    const QString names[] = {
        QStringLiteral("مجموعة أدوات مطبخ من الفولاذ المقاو"),
        QStringLiteral("Samsung Galaxy A54 5G Phone 128GB B"),
        QStringLiteral("SAMSUNG GALAXY A54 5G PHONE 128GB B"),
        QStringLiteral("12345678901234567890123456789012345"),
    };
    showEditor();
    int code = 1;
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_EQ(name.size(), 35);
        fmEditItems->bbNewItem->click();
        TfmAddStockItem* d = openedDialog();
        ASSERT_NE(d, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
        typeText(d->edItemCode, QString::number(code++));
        typeText(d->edItemName, name + QStringLiteral("x"));
        EXPECT_EQ(d->edItemName->text(), name) << "the key past the limit adds nothing";
        // The cursor at either end of the name stands inside the box: the
        // whole name is in sight.
        QLineEdit* box = d->edItemName;
        QTest::keyClick(box, Qt::Key_Home);
        const QRect home = box->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        QTest::keyClick(box, Qt::Key_End);
        const QRect end = box->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        EXPECT_TRUE(box->rect().contains(home.center()) && box->rect().contains(end.center()))
            << "box " << box->width() << " px, the name's ends at " << home.x() << " and " << end.x();
        typeText(d->edUnitPrice, QStringLiteral("1"));
        typeText(d->edSalesPrice, QStringLiteral("2"));
        d->bbAdd->click();
        EXPECT_FALSE(d->isVisible()) << prompts->lastText().toStdString();
    }
    QStringList stored;
    for (const QString& name : names)
        stored << name + QLatin1Char('|') + name;
    EXPECT_EQ(committed("select i.ItemName, u.UnitName from Items i join SubUnits u on u.ItemID = i.ItemID "
                        "order by i.ItemID"),
              stored);
}
