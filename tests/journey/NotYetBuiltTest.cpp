// Every control that shows enabled does its job: those whose windows are not
// part of the program yet stand disabled where the user meets them. Whoever
// builds such a window turns its control on and moves its check from here
// into a journey of its own.

#include "Journey.h"

#include "TfmAccountingMod.h"
#include "TfmChequesMod.h"
#include "TfmMain.h"
#include "TfmStockMod.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

TEST_P(JourneyTest, ControlsOfWindowsNotYetBuiltAreDisabled)
{
    prompts->strictMessages = true;
    TfmAccountingMod* module = startAtAccounting();
    ASSERT_NE(module, nullptr);

    // In the stock window: linking an archived document.
    clickTab(fmMain->PageControl1, fmMain->tsMain);
    click(fmMain->sbStock);
    auto* stock = fmMain->findChild<TfmStockMod*>();
    ASSERT_NE(stock, nullptr);
    EXPECT_FALSE(stock->laLinkDoc->isEnabled());
    EXPECT_TRUE(noErrorShown());
}
