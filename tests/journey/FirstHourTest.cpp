// A new user's first hour: from the run command's database to a posted,
// printed entry and the ledger statement of the account, through the login
// form and the real buttons only.

#include "Journey.h"

#include "DatePickerInput.h"
#include "THejriDatePicker.h"
#include "TSecurityClass.h"
#include "TfmAbout.h"
#include "TfmAccountingMod.h"
#include "TfmAccountsTree.h"
#include "TfmAddTrans.h"
#include "TfmConfig.h"
#include "TfmGeneralReport.h"
#include "TfmMain.h"
#include "TfmSelectGeneralReport.h"
#include "TfmTransDetails.h"
#include "TfmTransactions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

// Walks the application's own windows in one continuous session: log in, change settings, post two
// entries, then follow the sale through the journal, its details, its printed form and a ledger
// statement. Modal dialogs are driven by callbacks armed with whenShown before the click that
// opens them, and the flag it returns shows afterwards that the callback ran. The steps share one
// database and build on each other, so the order matters: the cash box's closing balance is the
// sum of both entries posted earlier. Form pointers such as fmConfig and fmAddTrans are read again
// after their dialogs close, to learn how they ended.
TEST_P(JourneyTest, FromTheRunCommandToAPostedPrintedEntryAndTheLedgerStatement)
{
    prompts->strictMessages = true;   // any message box on the way is a fault
    startAndLogIn();
    // A fatal assertion inside a helper only returns from that helper, so the test has to ask for
    // it here before it touches fmMain.
    ASSERT_FALSE(HasFatalFailure());

    // ---- The main window of the demo organisation ----
    EXPECT_EQ(fmMain->Title, DemoTitle);
    EXPECT_TRUE(fmMain->windowTitle().endsWith(DemoTitle)) << fmMain->windowTitle().toStdString();
    EXPECT_EQ(fmMain->CurrencyUnit, QStringLiteral("د.أ"));
    EXPECT_TRUE(fmMain->Security && !fmMain->Security->EntryLocked) << "the demo allows entries";

    // ---- Settings: change values, save, reopen and see them ----
    clickTab(fmMain->PageControl1, fmMain->tsManage);
    // Armed before the click on sbConfig, because that click does not return until the dialog is
    // closed. The callback uses EXPECT throughout: a fatal ASSERT would leave only the lambda,
    // skip the closing click and keep the dialog open.
    auto settingsShown = whenShown<TfmConfig>([this](TfmConfig* w) {
        EXPECT_EQ(w->edTitle->text(), DemoTitle);
        EXPECT_EQ(w->edUnit->text(), QStringLiteral("د.أ"));
        EXPECT_EQ(w->edCashAccountID->text(), QStringLiteral("11"));
        EXPECT_TRUE(w->cxEnabled->isChecked());
        typeText(w->meDescription, QStringLiteral("فرع عمّان"));
        // The cash box through the chart of accounts.
        clickTab(w->PageControl1, w->tsStock);
        // The same pattern one level deeper: the accounts tree opens on top of the settings
        // dialog, so its callback is armed from within the outer one and has finished before the
        // next check reads the field.
        auto picked = whenShown<TfmAccountsTree>([](TfmAccountsTree* p) {
            EXPECT_EQ(p->laTitle->text(), QStringLiteral("اختيار حساب الخزنة"));
            pickAccount(p, QStringLiteral("12"));
        });
        click(w->bSelectCash);
        EXPECT_TRUE(*picked);
        // At this point the picked code is only in the edit field; that it was really saved is
        // shown by the second opening below.
        EXPECT_EQ(w->edCashAccountID->text(), QStringLiteral("12"));
        click(w->bbSave);
    });
    click(fmMain->sbConfig);
    ASSERT_TRUE(*settingsShown);
    ASSERT_TRUE(noErrorShown());
    // A set flag proves only that the dialog appeared; hidden and Accepted together prove that the
    // save went through.
    EXPECT_FALSE(fmConfig->isVisible());
    EXPECT_EQ(fmConfig->result(), QDialog::Accepted);

    // Applying the settings brought the modules' tab to the front.
    clickTab(fmMain->PageControl1, fmMain->tsManage);
    // A fresh opening reads back both changed values, the typed description and the picked
    // account, and leaves by Cancel instead of saving again.
    auto reopened = whenShown<TfmConfig>([](TfmConfig* w) {
        EXPECT_EQ(w->meDescription->toPlainText(), QStringLiteral("فرع عمّان"));
        EXPECT_EQ(w->edCashAccountID->text(), QStringLiteral("12"));
        click(w->bbCancel);
    });
    click(fmMain->sbConfig);
    ASSERT_TRUE(*reopened);
    ASSERT_TRUE(noErrorShown());

    // ---- The accounting module ----
    TfmAccountingMod* module = openAccounting();
    ASSERT_NE(module, nullptr);
    ASSERT_NE(fmTransactions, nullptr);
    // The empty journal is the baseline that lets the later count of two rows stand for exactly
    // the entries posted here.
    EXPECT_EQ(fmTransactions->StringGrid1->rowCount(), 0);

    // ---- Two entries through the double-entry dialog ----
    const QDate today = QDate::currentDate();
    // Five days back puts the capital outside the statement period, which starts yesterday, so it
    // must show up as an opening balance and not as a movement.
    const QDate earlier = today.addDays(-5);
    // The capital, five days ago: amount, debit typed as a code, credit
    // through the picker, back-dated.
    auto first = whenShown<TfmAddTrans>([earlier](TfmAddTrans* d) {
        typeText(d->edValue, QStringLiteral("500"));
        pressEnter(d->edValue);
        typeText(d->cbDebitAccount, QStringLiteral("11"));
        // Enter makes the box resolve the bare code: 11 becomes the bracketed code followed by the
        // account name.
        pressEnter(d->cbDebitAccount);
        EXPECT_EQ(d->cbDebitAccount->currentText(), QStringLiteral("[11] الصندوق"));
        auto picked = whenShown<TfmAccountsTree>([](TfmAccountsTree* p) { pickAccount(p, QStringLiteral("31")); });
        click(d->bbSelCreditAcc);
        EXPECT_TRUE(*picked);
        EXPECT_EQ(d->cbCreditAccount->currentText(), QStringLiteral("[31] رأس المال"));
        typeText(d->edDetails, QStringLiteral("رأس المال الافتتاحي"));
        click(d->cxOldDate);
        typeDay(d->deFromDate, earlier);
        chooseFromList(d->cbTime, 9);
        click(d->bbOk);
    });
    click(module->sbAddEntry);
    ASSERT_TRUE(*first);
    ASSERT_TRUE(noErrorShown());
    // Accepted shows that the OK button took the entry; the callback's flag alone would also be
    // set for a refused one.
    ASSERT_EQ(fmAddTrans->result(), QDialog::Accepted);

    // A sale today: Arabic-Indic digits, both accounts typed as codes.
    auto second = whenShown<TfmAddTrans>([](TfmAddTrans* d) {
        EXPECT_EQ(d->laCurrency->text(), QStringLiteral("د.أ"));
        // Enter must turn the Arabic-Indic digits into 1250, which the journal later shows as
        // 1,250.00.
        typeText(d->edValue, QStringLiteral("١٢٥٠"));
        pressEnter(d->edValue);
        EXPECT_EQ(d->edValue->text(), QStringLiteral("1250"));
        typeText(d->cbDebitAccount, QStringLiteral("11"));
        pressEnter(d->cbDebitAccount);
        typeText(d->cbCreditAccount, QStringLiteral("41"));
        pressEnter(d->cbCreditAccount);
        EXPECT_EQ(d->cbCreditAccount->currentText(), QStringLiteral("[41] المبيعات"));
        typeText(d->edDetails, QStringLiteral("مبيعات نقدية"));
        click(d->bbOk);
    });
    click(module->sbAddEntry);
    ASSERT_TRUE(*second);
    ASSERT_TRUE(noErrorShown());
    ASSERT_EQ(fmAddTrans->result(), QDialog::Accepted);

    // ---- The journal: newest first ----
    QTableWidget* journal = fmTransactions->StringGrid1;
    // Fatal, since the cells of rows 0 and 1 are read next. The sale was posted second but is
    // dated later, so it is row 0 and the back-dated capital row 1.
    ASSERT_EQ(journal->rowCount(), 2);
    EXPECT_EQ(cell(journal, 0, TfmTransactions::ColTitle), QStringLiteral("مبيعات نقدية"));
    EXPECT_EQ(cell(journal, 0, TfmTransactions::ColValue).trimmed(), QStringLiteral("1,250.00"));
    EXPECT_EQ(cell(journal, 0, TfmTransactions::ColUser), AdminLogin);
    EXPECT_EQ(cell(journal, 1, TfmTransactions::ColTitle), QStringLiteral("رأس المال الافتتاحي"));
    // Only the day is compared, as the column goes on with the time of day.
    EXPECT_TRUE(cell(journal, 1, TfmTransactions::ColTime).startsWith(earlier.toString(QStringLiteral("yyyy-MM-dd"))))
        << cell(journal, 1, TfmTransactions::ColTime).toStdString();

    // ---- Its details ----
    clickRow(journal, 0, TfmTransactions::ColTitle);
    click(fmTransactions->bbDelails);
    // No callback is needed here: the details window stays open while the click returns, so the
    // test can go on working in it directly.
    ASSERT_TRUE(fmTransDetails->isVisible());
    QTableWidget* lines = fmTransDetails->StringGrid1;
    ASSERT_EQ(lines->rowCount(), 2);
    // The debit side comes first and the credit side second, each carrying the full 1,250.00.
    EXPECT_EQ(cell(lines, 0, TfmTransDetails::ColAccount), QStringLiteral("[11] الصندوق"));
    EXPECT_EQ(cell(lines, 0, TfmTransDetails::ColDebit).trimmed(), QStringLiteral("1,250.00"));
    EXPECT_EQ(cell(lines, 1, TfmTransDetails::ColAccount), QStringLiteral("[41] المبيعات"));
    EXPECT_EQ(cell(lines, 1, TfmTransDetails::ColCredit).trimmed(), QStringLiteral("1,250.00"));

    // ---- Its printed form, laid out to PDF ----
    click(fmTransDetails->bbReport);
    const QString entryText = saveShownReportAsPdfText(QStringLiteral("entry.pdf"));
    EXPECT_TRUE(containsArabic(entryText, QStringLiteral("قيد يومية"))) << entryText.toStdString();
    EXPECT_TRUE(containsArabic(entryText, DemoTitle)) << entryText.toStdString();
    EXPECT_TRUE(containsArabic(entryText, QStringLiteral("مبيعات نقدية"))) << entryText.toStdString();
    EXPECT_TRUE(containsArabic(entryText, QStringLiteral("الصندوق"))) << entryText.toStdString();
    EXPECT_TRUE(containsArabic(entryText, QStringLiteral("المبيعات"))) << entryText.toStdString();
    EXPECT_GE(entryText.count(QStringLiteral("1,250")), 4) << "two lines and two totals\n" << entryText.toStdString();
    click(fmTransDetails->bbCancel);

    // ---- The ledger statement of the cash box over yesterday and today ----
    showLedgerStatement(module, QStringLiteral("11"), today.addDays(-1), today);
    ASSERT_FALSE(HasFatalFailure());
    // Opening: the capital before the period; one sale in it.
    EXPECT_EQ(fmGeneralReport->laOpen->Text.trimmed(), QStringLiteral("500.00 مدين"));
    EXPECT_EQ(fmGeneralReport->laDebitTotal->Text.trimmed(), QStringLiteral("1,250.00 د.أ"));
    EXPECT_EQ(fmGeneralReport->laCreditTotal->Text.trimmed(), QStringLiteral("0.00 د.أ"));
    // 500.00 opening debit plus 1,250.00 debits minus 0.00 credits gives 1,750.00, still on the
    // debit side.
    EXPECT_EQ(fmGeneralReport->laClose->Text.trimmed(), QStringLiteral("1,750.00 مدين"));
    const QString ledgerText = saveShownReportAsPdfText(QStringLiteral("ledger.pdf"));
    EXPECT_TRUE(containsArabic(ledgerText, QStringLiteral("الرصيد الإفتتاحي"))) << ledgerText.toStdString();
    EXPECT_TRUE(containsArabic(ledgerText, QStringLiteral("مبيعات نقدية"))) << ledgerText.toStdString();
    // The capital may appear only as the 500 inside the opening balance; its description would
    // mean that the period's lower bound was ignored.
    EXPECT_FALSE(containsArabic(ledgerText, QStringLiteral("رأس المال الافتتاحي")))
        << "the capital lies before the period\n" << ledgerText.toStdString();
    for (const char* amount : {"500", "1,250", "1,750"})
        EXPECT_TRUE(ledgerText.contains(QString::fromLatin1(amount))) << amount << "\n" << ledgerText.toStdString();
    EXPECT_TRUE(noErrorShown());
}

// The about box of the main window tells the truth about the installation.
TEST_P(JourneyTest, TheAboutBoxNamesTheOrganisationAndTheKindOfDatabase)
{
    prompts->strictMessages = true;
    startAndLogIn();
    ASSERT_FALSE(HasFatalFailure());
    // The about link is a label and not a button, so the mouse click is sent to its centre.
    QTest::mouseClick(fmMain->laAbout, Qt::LeftButton, {}, fmMain->laAbout->rect().center());
    ASSERT_NE(fmAbout, nullptr);
    EXPECT_TRUE(fmAbout->isVisible());
    EXPECT_EQ(fmAbout->Panel1->text(), DemoTitle);
    // The test is parameterised, and the expected wording follows the kind of database the current
    // run uses: client and server, or embedded.
    EXPECT_EQ(fmAbout->laType->text(), serverMode() ? QStringLiteral("عميل ومخدم") : QStringLiteral("قاعدة بيانات مدمجة"));
    EXPECT_EQ(fmAbout->laDatabase->text(), database);
    EXPECT_FALSE(fmAbout->laUpdate->isEnabled()) << "a build without an update server offers no update check";
    click(fmAbout->bbApply);
}
