// Every control that shows enabled does its job: those whose windows are not
// part of the program yet stand disabled where the user meets them. Whoever
// builds such a window turns its control on and moves its check from here
// into a journey of its own.

#include "Journey.h"

#include "TfmAccountingMod.h"
#include "TfmAddTrans.h"
#include "TfmMain.h"
#include "TfmTransDetails.h"
#include "TfmTransactions.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

TEST_P(JourneyTest, ControlsOfWindowsNotYetBuiltAreDisabled)
{
    prompts->strictMessages = true;
    startProgram();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(logIn(password));
    TfmAccountingMod* module = openAccounting();
    ASSERT_NE(module, nullptr);

    // The journal's document links on an entry the user could change.
    auto posted = whenShown<TfmAddTrans>([](TfmAddTrans* d) {
        typeText(d->edValue, QStringLiteral("10"));
        typeText(d->cbDebitAccount, QStringLiteral("[11] الصندوق"));
        typeText(d->cbCreditAccount, QStringLiteral("[12] البنك"));
        typeText(d->edDetails, QStringLiteral("إيداع"));
        click(d->bbOk);
    });
    click(module->sbAddEntry);
    ASSERT_TRUE(*posted);
    ASSERT_TRUE(noErrorShown());
    QTableWidget* journal = fmTransactions->StringGrid1;
    ASSERT_EQ(journal->rowCount(), 1);
    QTest::mouseClick(journal->viewport(), Qt::LeftButton, {},
                      journal->visualRect(journal->model()->index(0, TfmTransactions::ColTitle)).center());
    EXPECT_TRUE(fmTransactions->bbDelete->isEnabled());   // the rules of the journal allow changes
    for (QWidget* w : {static_cast<QWidget*>(fmTransactions->laAddNewDoc), static_cast<QWidget*>(fmTransactions->Label3),
                       static_cast<QWidget*>(fmTransactions->laBrowseDocs)})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();

    // The details window's attachment.
    click(fmTransactions->bbDelails);
    ASSERT_TRUE(fmTransDetails->isVisible());
    EXPECT_FALSE(fmTransDetails->laAttachment->isEnabled());
    EXPECT_FALSE(fmTransDetails->imAttachment->isEnabled());
    click(fmTransDetails->bbCancel);

    // The main window's buttons of modules that do not exist yet.
    for (QWidget* w : {static_cast<QWidget*>(fmMain->sbCheques), static_cast<QWidget*>(fmMain->sbStock),
                       static_cast<QWidget*>(fmMain->sbSales), static_cast<QWidget*>(fmMain->sbDocuments)})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(noErrorShown());
}
