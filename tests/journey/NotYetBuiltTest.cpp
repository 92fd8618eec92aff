// Every control that shows enabled does its job: those whose windows are not
// part of the program yet stand disabled where the user meets them. Whoever
// builds such a window turns its control on and moves its check from here
// into a journey of its own.

#include "Journey.h"

#include "TfmAccountingMod.h"
#include "TfmMain.h"
#include "TfmMultiEntry.h"
#include "TfmTransDetails.h"
#include "TfmTransactions.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

TEST_P(JourneyTest, ControlsOfWindowsNotYetBuiltAreDisabled)
{
    prompts->strictMessages = true;
    TfmAccountingMod* module = startAtAccounting();
    ASSERT_NE(module, nullptr);

    // The main window's buttons of the modules that do not exist yet: the
    // vouchers, the stock and the point of sale, the documents archive, the
    // clients and the procedures. The administrator may use them all, so
    // they show.
    for (QWidget* w : {static_cast<QWidget*>(fmMain->sbVoucher),
                       static_cast<QWidget*>(fmMain->sbStock), static_cast<QWidget*>(fmMain->sbSales),
                       static_cast<QWidget*>(fmMain->sbDocuments), static_cast<QWidget*>(fmMain->sbClients),
                       static_cast<QWidget*>(fmMain->sbProcedures)}) {
        EXPECT_FALSE(w->isHidden()) << w->objectName().toStdString();
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    }

    // The documents archive's links in the journal, on an entry the user
    // could change.
    postEntry(module, QStringLiteral("10"), QStringLiteral("11"), QStringLiteral("12"), QStringLiteral("إيداع"));
    ASSERT_FALSE(HasFatalFailure());
    QTableWidget* journal = fmTransactions->StringGrid1;
    ASSERT_EQ(journal->rowCount(), 1);
    clickRow(journal, 0, TfmTransactions::ColTitle);
    EXPECT_TRUE(fmTransactions->bbDelete->isEnabled());   // the rules of the journal allow changes
    for (QWidget* w : {static_cast<QWidget*>(fmTransactions->laAddNewDoc), static_cast<QWidget*>(fmTransactions->Label3),
                       static_cast<QWidget*>(fmTransactions->laBrowseDocs)})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();

    // The details window's attachment, which opens the document in the
    // archive.
    click(fmTransactions->bbDelails);
    ASSERT_TRUE(fmTransDetails->isVisible());
    EXPECT_FALSE(fmTransDetails->laAttachment->isEnabled());
    EXPECT_FALSE(fmTransDetails->imAttachment->isEnabled());
    click(fmTransDetails->bbCancel);

    // The multi-line editor's document, described in the archive's dialog.
    auto editor = whenShown<TfmMultiEntry>([](TfmMultiEntry* m) {
        EXPECT_TRUE(m->cxDocument->isVisible());
        EXPECT_FALSE(m->cxDocument->isEnabled());
        click(m->bbCancel);
    });
    click(module->sbMultiEntry);
    ASSERT_TRUE(*editor);
    EXPECT_TRUE(noErrorShown());
}
