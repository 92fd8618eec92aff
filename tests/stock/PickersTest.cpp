// The item search picker and the expiry date picker, driven as the stock
// action entry drives them.

#include "ItemsFixture.h"
#include "Formatting.h"
#include "TfmSelectExpiary.h"
#include "TfmSelectItem.h"
#include "TfmViewItems.h"
#include "UserInput.h"

#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

// Drives the item and expiry pickers through their modal loops, then an item browser that is never
// shown. The fixture makes a fresh pair of pickers for each test on top of the items fixture. A
// call that opens a picker blocks until it closes, so the test queues its keystroke or click on a
// zero timer first; it fires inside the picker's own event loop, and the returned code or date is
// checked afterwards.
class PickersTest : public ItemsFixture
{
protected:
    void SetUp() override
    {
        ItemsFixture::SetUp();
        fmSelectItem = new TfmSelectItem();
        fmSelectExpiary = new TfmSelectExpiary();
    }
    void TearDown() override
    {
        // The pickers go before the base fixture is torn down, the reverse of the order in SetUp.
        delete fmSelectItem;
        delete fmSelectExpiary;
        ItemsFixture::TearDown();
    }
};

TEST_F(PickersTest, SearchGivesTheOneMatchAtOnceAndLetsTheUserChooseAmongSeveral)
{
    addItem(QStringLiteral("A1"), QStringLiteral("Green Tea"));
    addItem(QStringLiteral("B2"), QStringLiteral("Black tea"));
    addItem(QStringLiteral("C3"), QStringLiteral("Coffee"));
    // Only the information text holds the word here, so a search for "tea" that looked at names
    // alone would miss D4.
    EXPECT_TRUE(dmStock->AddItem(QStringLiteral("D4"), QStringLiteral("Mug"), QStringLiteral("Mug"),
                                 QStringLiteral("for TEA"), 0, 1, 1, false, 0));

    // No match, and one match: the picker is never shown.
    bool shown = false;
    // Fires only if SearchItem runs an event loop. Rejecting the picker then makes a wrong opening
    // fail the test instead of blocking it.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (fmSelectItem->isVisible()) {
            shown = true;
            fmSelectItem->reject();
        }
    });
    watch.start(0);
    EXPECT_EQ(fmSelectItem->SearchItem(QStringLiteral("juice")), QString());
    EXPECT_EQ(fmSelectItem->SearchItem(QStringLiteral("coff")), QStringLiteral("C3"));
    EXPECT_FALSE(shown);
    // Left running, the watch would reject the picker that the next search is meant to open.
    watch.stop();

    // Several (name or information, whatever the case): Enter takes the
    // current row, Escape cancels.
    QStringList listed;
    QTimer::singleShot(0, fmSelectItem, [&] {
        for (int r = 0; r < fmSelectItem->sgItems->rowCount(); ++r)
            listed << fmSelectItem->sgItems->item(r, 1)->text() + QLatin1Char('|') + fmSelectItem->sgItems->item(r, 2)->text();
        // Rows count from 0, so row 2 is the third match, D4.
        fmSelectItem->sgItems->setCurrentCell(2, 1);
        QTest::keyClick(fmSelectItem->sgItems, Qt::Key_Return);
    });
    EXPECT_EQ(fmSelectItem->SearchItem(QStringLiteral("tea")), QStringLiteral("D4"));
    EXPECT_EQ(listed, QStringList({QStringLiteral("A1|Green Tea"), QStringLiteral("B2|Black tea"), QStringLiteral("D4|Mug")}));
    EXPECT_EQ(fmSelectItem->ItemCount, 3);

    QTimer::singleShot(0, fmSelectItem, [&] { QTest::keyClick(fmSelectItem->sgItems, Qt::Key_Escape); });
    // Cancelling gives the same empty code as a search without a match.
    EXPECT_EQ(fmSelectItem->SearchItem(QStringLiteral("TEA")), QString());
    EXPECT_FALSE(fmSelectItem->isVisible());
}

TEST_F(PickersTest, ExpiryPickerListsTheStoresLotsWithStockLeftAndKeepsTheGregorianDate)
{
    addStock(1, QStringLiteral("Main"));
    addStock(2, QStringLiteral("Other"));
    const int item = addItem(QStringLiteral("M1"), QStringLiteral("Milk"), 1, 2, true);
    const int unit = firstUnit(item);
    // A box holds 6 pieces, and the picker counts in pieces.
    const int box = addUnit(item, QStringLiteral("Box"), 6, 5);
    const QDateTime t(QDate(2025, 3, 1), QTime(9, 0));
    const QDate early(2025, 4, 1), later(2025, 5, 1), sold(2025, 4, 15), elsewhere(2025, 6, 1), old(2025, 1, 1);
    record(1, 1, {{box, 2, early}, {unit, 3, later}, {unit, 4, sold}, {unit, 5, old}}, t);
    // Store 1 keeps 2 x 6 - 1 = 11 pieces of the early lot and 4 - 4 = 0 of the sold one.
    record(1, 2, {{unit, 4, sold}, {unit, 1, early}}, t.addDays(1));
    record(2, 1, {{unit, 7, elsewhere}}, t);
    // A preliminary sale leaves the lot as it is.
    record(1, 2, {{unit, 3, later}}, t.addDays(2), 3);

    // Taken before the calendar is switched, to prove below that the grid's text really changed.
    const QString gregorian = FormatDate(early);
    SetHijriMode(true);
    // The old lot still has 5 pieces, but its date, 1 January, lies before the 1 February passed
    // here. With the sold-out lot and the other store's lot left out too, two rows remain.
    fmSelectExpiary->Prepare(QStringLiteral("Milk in Main"), item, 1, QDateTime(QDate(2025, 2, 1), QTime(0, 0)));
    QTableWidget* grid = fmSelectExpiary->sgDates;
    EXPECT_EQ(fmSelectExpiary->laTitle->text(), QStringLiteral("Milk in Main"));
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->item(0, 0)->text(), FormatDate(early));
    EXPECT_NE(grid->item(0, 0)->text(), gregorian);
    // The cell carries the date itself beside its text, so the choice doesn't depend on the
    // calendar shown.
    EXPECT_EQ(grid->item(0, 0)->data(Qt::UserRole).toDate(), early);
    EXPECT_EQ(grid->item(0, 1)->text(), QStringLiteral("11"));
    EXPECT_EQ(grid->item(1, 0)->text(), FormatDate(later));
    EXPECT_EQ(grid->item(1, 1)->text(), QStringLiteral("3"));
    SetHijriMode(false);

    grid->setCurrentCell(1, 0);
    QTimer::singleShot(0, fmSelectExpiary, [] { fmSelectExpiary->bbSelect->click(); });
    EXPECT_EQ(fmSelectExpiary->exec(), QDialog::Accepted);
    EXPECT_EQ(fmSelectExpiary->SelectedDate, later);

    QTimer::singleShot(0, fmSelectExpiary, [] { fmSelectExpiary->bbCancel->click(); });
    EXPECT_EQ(fmSelectExpiary->exec(), QDialog::Rejected);
}

TEST_F(PickersTest, ItemBrowserShowsTheQuantityInEveryStoreAndGivesTheChosenCode)
{
    addStock(1, QStringLiteral("Main"));
    addStock(2, QStringLiteral("Other"));
    addStock(3, QStringLiteral("Unused"));
    const int jam = addItem(QStringLiteral("J1"), QStringLiteral("Jam"));
    addItem(QStringLiteral("H1"), QStringLiteral("Honey jar"));
    const int crate = addUnit(jam, QStringLiteral("Crate"), 10, 30);
    const QDateTime t(QDate(2025, 3, 1), QTime(9, 0));
    // With 10 pieces to a crate this brings in 2 x 10 + 3 = 23; the sale of 5 on the next day
    // leaves 18.
    record(1, 1, {{crate, 2}, {firstUnit(jam), 3}}, t);
    record(1, 2, {{firstUnit(jam), 5}}, t.addDays(1));
    record(2, 1, {{crate, 1}}, t);
    // State 3 is a preliminary sale, so store 2 keeps its 10.
    record(2, 2, {{crate, 1}}, t.addDays(1), 3);

    TfmViewItems browser;
    browser.ResetList();
    // The browser is never shown, so isVisible would be false whatever the button's state;
    // isHidden tells whether the button itself was hidden.
    EXPECT_FALSE(browser.bbSelect->isHidden());
    EXPECT_EQ(browser.dgItems->model()->rowCount(), 2);
    typeText(browser.edSearch, QStringLiteral("Jam"));
    browser.bbSearch->click();
    ASSERT_EQ(browser.dgItems->model()->rowCount(), 1);
    EXPECT_EQ(browser.laItemName->text(), QStringLiteral("Jam"));
    QStringList rows;
    for (int r = 0; r < browser.sgStocks->rowCount(); ++r)
        rows << browser.sgStocks->item(r, 0)->text() + QLatin1Char('|') + browser.sgStocks->item(r, 1)->text()
                    + QLatin1Char('|') + browser.sgStocks->item(r, 2)->text();
    // A store without any action is still listed, with 0.
    EXPECT_EQ(rows, QStringList({QStringLiteral("1|Main|18"), QStringLiteral("2|Other|10"), QStringLiteral("3|Unused|0")}));
    EXPECT_EQ(browser.laTotal->text(), QStringLiteral("28"));

    browser.bbSelectClick();
    EXPECT_EQ(browser.result(), QDialog::Accepted);
    EXPECT_EQ(browser.SelectedCode, QStringLiteral("J1"));
}
