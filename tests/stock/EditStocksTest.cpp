// The stores editor, and the refusal of every writing handler of the items
// and stores windows to a user who may only read the stock.

#include "ItemsFixture.h"
#include "DBNavigator.h"
#include "RightCheck.h"
#include "TfmAccountsTree.h"
#include "TfmAddStockItem.h"
#include "TfmEditItems.h"
#include "TfmEditStocks.h"
#include "UserInput.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include <functional>

class EditStocksTest : public ItemsFixture
{
protected:
    void SetUp() override
    {
        ItemsFixture::SetUp();
        fmAccountsTree = new TfmAccountsTree();
    }
    void TearDown() override
    {
        delete fmAccountsTree;
        fmAccountsTree = nullptr;
        ItemsFixture::TearDown();
    }

    // The account the picker is to choose, or cancel for 0.
    void pickNext(int accountID, QString* title = nullptr)
    {
        QTimer::singleShot(0, fmAccountsTree, [=] {
            if (title)
                *title = fmAccountsTree->laTitle->text();
            if (accountID > 0) {
                fmAccountsTree->LocateAccount(accountID);
                fmAccountsTree->bbSelect->click();
            }
            if (fmAccountsTree->isVisible())
                fmAccountsTree->reject();
        });
    }

    QStringList stores() { return committed("select StockID, StockName, DebitAccID, CreditAccID from Stocks order by StockID"); }
};

TEST_F(EditStocksTest, AddsAStoreWithItsAccountsRenumbersOneAndKeepsChangesUntilSaved)
{
    auto* e = new TfmEditStocks();
    e->Prepare();
    e->show();
    EXPECT_TRUE(e->gbAccounts->isVisible());
    e->bbAdd->click();
    // A new store has no accounts yet, and says nothing of them.
    EXPECT_EQ(e->laDebitAcc->text(), QString());
    EXPECT_EQ(e->laCreditAcc->text(), QString());
    EXPECT_EQ(e->dgStocks->model()->index(0, 3).data().toString(), QString());
    typeText(e->edStockID, QStringLiteral("3"));
    typeText(e->edStockName, QStringLiteral("Harbour"));
    QString title;
    pickNext(PurchasesID, &title);
    e->bbDebitAcc->click();
    EXPECT_EQ(title, QStringLiteral("اختيار حساب المشتروات"));
    pickNext(SalesID, &title);
    e->bbCreditAcc->click();
    EXPECT_EQ(title, QStringLiteral("اختيار حساب المبيعات"));
    EXPECT_EQ(e->laDebitAcc->text(), QStringLiteral("[11] Purchases"));
    EXPECT_EQ(e->laCreditAcc->text(), QStringLiteral("[12] Sales"));
    e->bbSave->click();
    EXPECT_EQ(stores(), QStringList({QStringLiteral("3|Harbour|1|2")}));
    // Both account columns are read whole, within the grid.
    QCoreApplication::processEvents();
    for (int column : {2, 3}) {
        const QString caption = e->dgStocks->model()->index(0, column).data().toString();
        EXPECT_GE(e->dgStocks->columnWidth(column), e->dgStocks->fontMetrics().horizontalAdvance(caption)) << column;
        EXPECT_GE(e->dgStocks->columnViewportPosition(column), 0) << column;
        EXPECT_LE(e->dgStocks->columnViewportPosition(column) + e->dgStocks->columnWidth(column),
                  e->dgStocks->viewport()->width())
            << column;
    }

    e->bbAdd->click();
    typeText(e->edStockID, QStringLiteral("5"));
    typeText(e->edStockName, QStringLiteral("Yard"));
    e->bbSave->click();
    EXPECT_EQ(stores().size(), 2);
    // A number another store has is told; the new row stays to be mended.
    e->bbAdd->click();
    typeText(e->edStockID, QStringLiteral("5"));
    typeText(e->edStockName, QStringLiteral("Twin"));
    e->bbSave->click();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("رقم المخزن موجود مُسبقاً"));
    EXPECT_EQ(e->edStockName->text(), QStringLiteral("Twin"));
    typeText(e->edStockID, QStringLiteral("6"));
    e->bbSave->click();
    EXPECT_EQ(stores().size(), 3);
    ASSERT_TRUE(e->sqStocks->locate(QStringLiteral("StockID"), 6));
    prompts->answerQuestion(true);
    e->bbDelete->click();
    e->bbSave->click();
    EXPECT_EQ(stores().size(), 2);

    // A new number for the store read as 3; the other stays.
    ASSERT_TRUE(e->sqStocks->locate(QStringLiteral("StockID"), 3));
    typeText(e->edStockID, QStringLiteral("4"));
    // Removing the sales account shows at once and is stored only by the save.
    e->bbNoCreditAcc->click();
    EXPECT_EQ(e->laCreditAcc->text(), QString());
    EXPECT_EQ(stores().first(), QStringLiteral("3|Harbour|1|2"));
    e->bbSave->click();
    EXPECT_EQ(stores(), QStringList({QStringLiteral("4|Harbour|1|NULL"), QStringLiteral("5|Yard|NULL|NULL")}));

    // Closing drops what was not saved.
    typeText(e->edStockName, QStringLiteral("Lost"));
    e->close();
    EXPECT_EQ(stores().first(), QStringLiteral("4|Harbour|1|NULL"));
}

// A store that has actions keeps its row and its number: its actions and
// levels would otherwise belong to whatever store takes the number later.
// Deleting it is refused at once; renumbering it is refused by the save,
// which writes nothing and keeps the edits to be mended.
TEST_F(EditStocksTest, AStoreWithActionsIsNeitherDeletedNorRenumbered)
{
    addStock(1, QStringLiteral("Main"));
    addStock(2, QStringLiteral("Empty"));
    const int item = addItem(QStringLiteral("A-1"), QStringLiteral("Milk"));
    record(1, StockAction::Supply, {{firstUnit(item), 4}}, QDateTime(QDate(2026, 3, 1), QTime(9, 0)));
    auto* e = new TfmEditStocks();
    e->Prepare();
    e->show();

    ASSERT_TRUE(e->sqStocks->locate(QStringLiteral("StockID"), 1));
    prompts->clear();
    e->bbDelete->click();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("لا يمكن حذف مخزن له إجراءات"));
    EXPECT_EQ(e->sqStocks->recordCount(), 2);
    e->bbSave->click();
    EXPECT_EQ(stores().size(), 2);

    typeText(e->edStockID, QStringLiteral("7"));
    typeText(e->edStockName, QStringLiteral("Main store"));
    e->bbSave->click();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("لا يمكن تغيير رقم مخزن له إجراءات"));
    EXPECT_EQ(stores(), (QStringList{QStringLiteral("1|Main|NULL|NULL"), QStringLiteral("2|Empty|NULL|NULL")}));
    EXPECT_EQ(e->edStockID->text(), QStringLiteral("7"));
    // Its old number back, the new name is saved.
    typeText(e->edStockID, QStringLiteral("1"));
    e->bbSave->click();
    EXPECT_EQ(stores().first(), QStringLiteral("1|Main store|NULL|NULL"));

    // The store without actions may still go.
    ASSERT_TRUE(e->sqStocks->locate(QStringLiteral("StockID"), 2));
    prompts->answerQuestion(true);
    e->bbDelete->click();
    e->bbSave->click();
    EXPECT_EQ(stores(), QStringList{QStringLiteral("1|Main store|NULL|NULL")});
    EXPECT_EQ(committed("select count(*) from StockBatches where StockID = 1"), QStringList{QStringLiteral("1")});
    e->close();
}

TEST_F(EditStocksTest, AStoreBeingAddedOutlivesThePickersCommit)
{
    auto* e = new TfmEditStocks();
    e->Prepare();
    e->show();
    e->bbAdd->click();
    typeText(e->edStockID, QStringLiteral("3"));
    typeText(e->edStockName, QStringLiteral("Harbour"));
    // An account made in the picker commits the shared transaction before
    // the chart is read again.
    QTimer::singleShot(0, fmAccountsTree, [] {
        fmAccountsTree->Reload();
        fmAccountsTree->LocateAccount(PurchasesID);
        fmAccountsTree->bbSelect->click();
        if (fmAccountsTree->isVisible())
            fmAccountsTree->reject();
    });
    e->bbDebitAcc->click();
    EXPECT_EQ(e->edStockName->text(), QStringLiteral("Harbour"));
    EXPECT_EQ(e->laDebitAcc->text(), QStringLiteral("[11] Purchases"));
    EXPECT_EQ(e->dgStocks->model()->rowCount(), 1);
    e->bbSave->click();
    EXPECT_EQ(stores(), QStringList({QStringLiteral("3|Harbour|1|NULL")}));
    delete e;
}

// A store on an account under a branch private to another group is not
// listed at all (StorePrivacyTest takes each user through the editor).
TEST_F(EditStocksTest, AStoreOnAnotherGroupsPrivateAccountIsNotListedAndPricesOffHideTheAccounts)
{
    addStock(1, QStringLiteral("Main"), HiddenID, SalesID);
    addStock(2, QStringLiteral("Open"), 0, SalesID);
    auto* e = new TfmEditStocks();
    e->Prepare();
    e->show();
    const QAbstractItemModel* m = e->dgStocks->model();
    ASSERT_EQ(m->rowCount(), 1);
    EXPECT_EQ(m->index(0, 0).data().toString(), QStringLiteral("2"));
    EXPECT_EQ(e->laDebitAcc->text(), QString());
    EXPECT_EQ(e->laCreditAcc->text(), QStringLiteral("[12] Sales"));
    for (int c = 0; c < m->columnCount(); ++c)
        EXPECT_FALSE(m->index(0, c).data().toString().contains(QStringLiteral("Hidden")));
    e->close();

    fmMain->PricedStock = false;
    e = new TfmEditStocks();
    e->Prepare();
    e->show();
    EXPECT_FALSE(e->gbAccounts->isVisible());
    EXPECT_TRUE(e->dgStocks->isColumnHidden(2));
    EXPECT_TRUE(e->dgStocks->isColumnHidden(3));
    e->close();
}

TEST_F(EditStocksTest, EveryWritingHandlerRefusesAUserWhoMayOnlyReadTheStock)
{
    addStock(1, QStringLiteral("Main"));
    const int item = addItem(QStringLiteral("K"), QStringLiteral("Kettle"));
    addUnit(item, QStringLiteral("Pair"), 2, 3, 4);
    const QStringList before = committed("select i.ItemCode, i.ItemName, u.UnitName from Items i "
                                         "join SubUnits u on u.ItemID = i.ItemID order by u.UnitID");
    login(ReaderID, QStringLiteral("Reader"), QStringLiteral("readers"));

    fmEditItems = new TfmEditItems();
    fmEditItems->Prepare(true);
    auto* stocks = new TfmEditStocks();
    stocks->Prepare();
    auto* dialog = new TfmAddStockItem();
    dialog->Prepare(true);

    // The writing controls stand disabled; the handlers refuse all the same.
    for (QWidget* w : {static_cast<QWidget*>(fmEditItems->bbSave), static_cast<QWidget*>(fmEditItems->bbSave1),
                       static_cast<QWidget*>(fmEditItems->bbDeleteItem), static_cast<QWidget*>(fmEditItems->bbDeleteUnit),
                       static_cast<QWidget*>(fmEditItems->bbNewItem), static_cast<QWidget*>(fmEditItems->nvSubUnits),
                       static_cast<QWidget*>(dialog->bbAdd), static_cast<QWidget*>(stocks->bbSave),
                       static_cast<QWidget*>(stocks->bbAdd), static_cast<QWidget*>(stocks->bbDebitAcc)})
        EXPECT_FALSE(w->isEnabled());
    const std::pair<const char*, std::function<void()>> handlers[] = {
        {"items save", [] {
             typeText(fmEditItems->edItemName, QStringLiteral("Changed"));
             fmEditItems->bbSaveClick();
         }},
        {"units save", [] {
             fmEditItems->sqSubUnits->append();
             fmEditItems->bbSave1Click();
         }},
        {"delete item", [] { fmEditItems->bbDeleteItemClick(); }},
        {"delete unit", [] { fmEditItems->bbDeleteUnitClick(); }},
        {"new item", [dialog] {
             typeText(dialog->edItemCode, QStringLiteral("N"));
             typeText(dialog->edItemName, QStringLiteral("New"));
             typeText(dialog->edUnitPrice, QStringLiteral("1"));
             typeText(dialog->edSalesPrice, QStringLiteral("1"));
             dialog->bbAddClick();
         }},
        {"delete store", [stocks] { stocks->bbDeleteClick(); }},
        {"stores save", [stocks] {
             typeText(stocks->edStockName, QStringLiteral("Renamed"));
             stocks->bbSaveClick();
         }},
    };
    for (const auto& [name, press] : handlers) {
        prompts->clear();
        press();
        EXPECT_EQ(prompts->lastText(), QString::fromUtf8(NoRightText)) << name;
    }
    EXPECT_EQ(committed("select i.ItemCode, i.ItemName, u.UnitName from Items i "
                        "join SubUnits u on u.ItemID = i.ItemID order by u.UnitID"),
              before);
    EXPECT_EQ(stores(), QStringList({QStringLiteral("1|Main|NULL|NULL")}));
    delete dialog;
    stocks->close();
    delete fmEditItems;
}
