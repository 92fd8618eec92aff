// The vouchers module on the user's road: a clerk with a cash box opens it
// from the main window, writes a cash receipt and a cheque payment through
// the voucher dialog, saves the printed receipt as a PDF file and finds both
// entries in the journal.

#include "Journey.h"

#include "DatePickerInput.h"
#include "TdmData.h"
#include "TfmAccountingMod.h"
#include "TfmAccountsTree.h"
#include "TfmMain.h"
#include "TfmNewCashVoucher.h"
#include "TfmPass.h"
#include "TfmTransactions.h"
#include "TfmUsersMod.h"
#include "TfmVoucherMod.h"
#include "UserInput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

namespace {

const QString ClerkLogin = QStringLiteral("amin");
const QString ClerkPassword = QStringLiteral("Sanadat-2024x");

} // namespace

TEST_P(JourneyTest, AClerkWritesPrintsAndFindsVouchersInTheJournal)
{
    startAndLogIn();
    ASSERT_FALSE(HasFatalFailure());
    // A clerk with the cash box, made in the users window.
    TfmUsersMod* users = openUsers();
    ASSERT_NE(users, nullptr);
    addUser(users, ClerkLogin, QStringLiteral("أمين الصندوق"), QStringLiteral("admin"), {QStringLiteral("الإدارة")},
            ClerkPassword);
    ASSERT_FALSE(HasFatalFailure());
    click(users->SpeedButton1);

    // The cheque is written on the demo's bank.
    restartProgram();
    ASSERT_FALSE(HasFatalFailure());
    typeText(fmPass->edUser, ClerkLogin);
    ASSERT_TRUE(logIn(ClerkPassword));

    // ---- The vouchers module from the main window ----
    clickTab(fmMain->PageControl1, fmMain->tsMain);
    ASSERT_TRUE(fmMain->sbVoucher->isEnabled());
    click(fmMain->sbVoucher);
    auto* module = fmMain->paYard->findChild<TfmVoucherMod*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(module, nullptr);
    ASSERT_TRUE(module->isVisible());
    EXPECT_EQ(module->sgVouchers->rowCount(), 0);

    // ---- A cash receipt from the debtors, printed and saved as a PDF ----
    click(module->bbNewReceipt);
    TfmNewCashVoucher* dialog = shownWindow<TfmNewCashVoucher>();
    ASSERT_NE(dialog, nullptr);
    // By the keyboard alone, typed on without waiting for Enter to come up:
    // Tab from the type to the account, its code resolved by Enter, a second
    // Enter on to the amount, and the amount's Enter on to the details.
    typeAhead(QStringLiteral("\t13\n\n750.25\nدفعة من زبون"));
    EXPECT_EQ(dialog->cbAccount->currentText(), QStringLiteral("[13] الذمم المدينة"));
    EXPECT_EQ(dialog->edAmount->text(), QStringLiteral("750.25"));
    EXPECT_EQ(dialog->edDetails->text(), QStringLiteral("دفعة من زبون"));
    click(dialog->bbOk);
    ASSERT_TRUE(noErrorShown());
    ASSERT_EQ(shownWindow<TfmNewCashVoucher>(), nullptr) << prompts->lastText().toStdString();
    const QString receiptText = saveShownReportAsPdfText(QStringLiteral("receipt.pdf"));
    EXPECT_TRUE(containsArabic(receiptText, QStringLiteral("سند إستلام نقدي"))) << receiptText.toStdString();
    EXPECT_TRUE(containsArabic(receiptText, QStringLiteral("دفعة من زبون"))) << receiptText.toStdString();
    EXPECT_TRUE(receiptText.contains(QStringLiteral("750.25"))) << receiptText.toStdString();
    ASSERT_EQ(module->sgVouchers->rowCount(), 1);
    EXPECT_EQ(cell(module->sgVouchers, 0, TfmVoucherMod::ColType), QStringLiteral("إستلام نقدي"));

    // ---- A cheque payment of salaries on the bank ----
    click(module->bbPayment);
    dialog = shownWindow<TfmNewCashVoucher>();
    ASSERT_NE(dialog, nullptr);
    chooseFromList(dialog->cbType, 1);
    ASSERT_TRUE(dialog->gbCheque->isVisible());
    EXPECT_EQ(dialog->cbBank->currentText(), QStringLiteral("البنك التجريبي"));
    // The account picked in the chart: once it closes, the keys go on into
    // the amount, and by Enter through the cheque's fields.
    auto payee = whenPickerShown([](TfmAccountsTree* p) { pickAccount(p, QStringLiteral("51")); });
    click(dialog->bbSelAccount);
    ASSERT_TRUE(*payee);
    EXPECT_EQ(dialog->cbAccount->currentText(), QStringLiteral("[51] الرواتب"));
    typeAhead(QStringLiteral("400\nرواتب الشهر\n\t5001\n\u21e4موظفو الشركة"));
    EXPECT_EQ(dialog->edAmount->text(), QStringLiteral("400"));
    EXPECT_EQ(dialog->edDetails->text(), QStringLiteral("رواتب الشهر"));
    EXPECT_EQ(dialog->edChequeNum->text(), QStringLiteral("5001"));
    EXPECT_EQ(dialog->cbTitle->currentText(), QStringLiteral("موظفو الشركة"));
    prompts->clear();
    click(dialog->bbOk);
    ASSERT_TRUE(noErrorShown());
    ASSERT_EQ(shownWindow<TfmNewCashVoucher>(), nullptr) << prompts->lastText().toStdString();
    EXPECT_EQ(prompts->lastText(), TfmNewCashVoucher::ChequeNoticeText);
    QWidget* preview = reportPreview();
    ASSERT_NE(preview, nullptr);
    preview->close();
    ASSERT_EQ(module->sgVouchers->rowCount(), 2);
    EXPECT_EQ(cell(module->sgVouchers, 0, TfmVoucherMod::ColType), QStringLiteral("صرف شيك"));

    // ---- The vouchers of one account, picked in the chart ----
    click(module->cxAccount);
    ASSERT_TRUE(module->bbSelectAccount->isVisible());
    auto picked = whenPickerShown([](TfmAccountsTree* p) {
        EXPECT_EQ(p->laTitle->text(), QStringLiteral("اختيار حساب عميل"));
        pickAccount(p, QStringLiteral("51"));
    });
    click(module->bbSelectAccount);
    ASSERT_TRUE(*picked);
    EXPECT_EQ(module->laAccount->text(), QStringLiteral("[51] الرواتب"));
    ASSERT_EQ(module->sgVouchers->rowCount(), 1);
    EXPECT_EQ(cell(module->sgVouchers, 0, TfmVoucherMod::ColDetails), QStringLiteral("رواتب الشهر"));

    // ---- Both entries in the journal ----
    TfmAccountingMod* accounting = openAccounting();
    ASSERT_NE(accounting, nullptr);
    ASSERT_NE(fmTransactions, nullptr);
    QTableWidget* journal = fmTransactions->StringGrid1;
    EXPECT_GE(rowOf(journal, TfmTransactions::ColTitle, QStringLiteral("سند استلام: دفعة من زبون")), 0);
    EXPECT_GE(rowOf(journal, TfmTransactions::ColTitle, QStringLiteral("شيك: رواتب الشهر")), 0);
    EXPECT_EQ(storedRows(QStringLiteral("select count(*) from Vouchers")), QStringList{QStringLiteral("2")});
}
