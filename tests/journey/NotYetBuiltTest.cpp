// Every control that shows enabled does its job: those whose windows are not
// part of the program yet stand disabled where the user meets them. Whoever
// builds such a window turns its control on and moves its check from here
// into a journey of its own.

#include "Journey.h"

#include "TfmAccountingMod.h"
#include "TfmChequesMod.h"
#include "TfmMain.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

TEST_P(JourneyTest, ControlsOfWindowsNotYetBuiltAreDisabled)
{
    prompts->strictMessages = true;
    TfmAccountingMod* module = startAtAccounting();
    ASSERT_NE(module, nullptr);

    // The main window's buttons of the modules that do not exist yet: the
    // stock and the point of sale, and the procedures. The administrator may
    // use them all, so they show.
    for (QWidget* w : {static_cast<QWidget*>(fmMain->sbStock), static_cast<QWidget*>(fmMain->sbSales),
                       static_cast<QWidget*>(fmMain->sbProcedures)}) {
        EXPECT_FALSE(w->isHidden()) << w->objectName().toStdString();
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    }

    // In the cheques window: the multi-cheque entry, the cheque reports and
    // the bank balances, the banks editor, and the document links.
    clickTab(fmMain->PageControl1, fmMain->tsMain);
    click(fmMain->sbCheques);
    auto* cheques = fmMain->findChild<TfmChequesMod*>();
    ASSERT_NE(cheques, nullptr);
    for (QWidget* w : {static_cast<QWidget*>(cheques->bbInsertMultiCheques),
                       static_cast<QWidget*>(cheques->bbChequesReport),
                       static_cast<QWidget*>(cheques->bbChequeHistoryReport),
                       static_cast<QWidget*>(cheques->bbInsertMultiCheques1),
                       static_cast<QWidget*>(cheques->bbEditBanks), static_cast<QWidget*>(cheques->laAddNewDoc),
                       static_cast<QWidget*>(cheques->Label3), static_cast<QWidget*>(cheques->laBrowseDocs)})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(noErrorShown());
}
