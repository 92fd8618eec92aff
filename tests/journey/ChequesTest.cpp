// The cheques module on the user's road: the cheque accounts chosen in the
// settings, the module opened from the main window, the bank added in its
// banks editor, one cheque of each kind registered through its entry
// dialog, one paid through the operation dialog, the list, a cheque's
// history and the bank balances printed, a scan of one archived with it and
// found again, two more entered together in the multi-cheque grid, and
// their entries read in the accounting journal.

#include "Journey.h"

#include "DatePickerInput.h"
#include "TCheque.h"
#include "TdmData.h"
#include "THejriDatePicker.h"
#include "TfmAccountingMod.h"
#include "TfmAccountsTree.h"
#include "TfmChequesMod.h"
#include "TfmDocumentsMod.h"
#include "TfmEditBanks.h"
#include "TfmInsertCheque.h"
#include "TfmMain.h"
#include "TfmModifyCheque.h"
#include "TfmMultiCheques.h"
#include "TfmNewDocument.h"
#include "TfmSelectDay.h"
#include "TfmTransactions.h"
#include "UserInput.h"

#include <QApplication>
#include <QDebug>
#include <QWindow>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

namespace {

const QString PayDone = QStringLiteral("تم إدراج القيد المزدوج للشيك");

} // namespace

TEST_P(JourneyTest, ChequesOfEachKindAreRegisteredOneIsPaidAndTheirEntriesStandInTheJournal)
{
    TfmAccountingMod* accounting = startAtAccounting();
    ASSERT_NE(accounting, nullptr);

    // The demo's settings name the cheque accounts.
    ASSERT_GT(fmMain->RecChequesAccID, 0);
    ASSERT_GT(fmMain->OrigChequesAccID, 0);

    // ---- The cheques module, from the main window ----
    clickTab(fmMain->PageControl1, fmMain->tsMain);
    click(fmMain->sbCheques);
    auto* cheques = fmMain->findChild<TfmChequesMod*>();
    ASSERT_NE(cheques, nullptr);
    ASSERT_TRUE(cheques->isVisible());
    EXPECT_FALSE(accounting->isVisible());
    EXPECT_EQ(cheques->sgCheques->rowCount(), 0);

    // ---- The bank, added in the banks editor of the settings page ----
    click(cheques->sbSettings);
    click(cheques->bbEditBanks);
    auto* banks = cheques->findChild<TfmEditBanks*>();
    ASSERT_NE(banks, nullptr);
    ASSERT_TRUE(banks->isVisible());
    addBank(banks, QStringLiteral("البنك العربي"), QStringLiteral("777"), QStringLiteral("12"), QStringLiteral("21"),
            QStringLiteral("13"));
    ASSERT_FALSE(HasFatalFailure());
    // Beside the demo's own bank.
    ASSERT_EQ(banks->sgBanks->rowCount(), 2);
    const int arabBank = rowOf(banks->sgBanks, 1, QStringLiteral("البنك العربي"));
    ASSERT_GE(arabBank, 0);
    EXPECT_EQ(cell(banks->sgBanks, arabBank, TfmEditBanks::ColGroup), QStringLiteral("كل المجموعات"));
    EXPECT_EQ(storedRows(QStringLiteral("select b.BankName, a.Code from Banks b join Accounts a on a.AccountID = b.AccountID "
                                        "where b.BankName = :N"),
                         {{QStringLiteral("N"), QStringLiteral("البنك العربي")}}),
              QStringList{QStringLiteral("البنك العربي|12")});
    click(banks->BitBtn3);
    click(cheques->sbMain);

    // One cheque of each kind; an outgoing one that the bank cannot cover
    // is asked about.
    struct Kind { TChequeDirection direction; const char* number; const char* amount; const char* account; const char* details; };
    const Kind kinds[] = {
        {TChequeDirection::cdOutgoing, "1001", "250", "[52] الإيجار", "إيجار المكتب"},
        {TChequeDirection::cdIncoming, "5005", "900", "[41] المبيعات", "دفعة مبيعات"},
        {TChequeDirection::cdLocalOutgoing, "1002", "40", nullptr, "رواتب"},
    };
    for (const Kind& k : kinds) {
        const bool question = k.direction != TChequeDirection::cdIncoming;
        if (question)
            prompts->answerQuestion(true);
        auto entered = whenShown<TfmInsertCheque>([&k, this](TfmInsertCheque* d) {
            chooseFromList(d->cbDirection, int(k.direction));
            chooseFromList(d->cbBank, d->cbBank->findText(QStringLiteral("البنك العربي")));
            if (k.direction == TChequeDirection::cdIncoming)
                typeText(d->cbBankName, QStringLiteral("بنك الإسكان"));
            // What the dialog leaves empty, the user types.
            if (d->cbBankAccountNo->currentText().isEmpty())
                typeText(d->cbBankAccountNo, QStringLiteral("777"));
            if (d->cbBankName->currentText().isEmpty())
                typeText(d->cbBankName, QStringLiteral("البنك العربي"));
            typeText(d->edChequeNo, QString::fromUtf8(k.number));
            typeText(d->edValue, QString::fromUtf8(k.amount));
            typeText(d->cbTitle, QStringLiteral("المستفيد"));
            typeText(d->edDetails, QString::fromUtf8(k.details));
            if (k.account) {
                typeText(d->cbAccount, QString::fromUtf8(k.account));
            }
            click(d->bbOk);
            if (d->isVisible()) {
                ADD_FAILURE() << "the cheque was not registered: " << prompts->lastText().toStdString();
                click(d->bbCancel);
            }
        });
        click(cheques->bbAddOrigCheque);
        ASSERT_TRUE(*entered);
        ASSERT_TRUE(noErrorShown());
    }
    // The list shows them, newest first.
    ASSERT_EQ(cheques->sgCheques->rowCount(), 3);
    EXPECT_EQ(cell(cheques->sgCheques, 0, TfmChequesMod::ColNum), QStringLiteral("1002"));
    EXPECT_EQ(cell(cheques->sgCheques, 1, TfmChequesMod::ColNum), QStringLiteral("5005"));
    EXPECT_EQ(cell(cheques->sgCheques, 2, TfmChequesMod::ColNum), QStringLiteral("1001"));

    // ---- The incoming cheque is paid into the bank ----
    clickRow(cheques->sgCheques, 1, TfmChequesMod::ColNum);
    auto paid = whenShown<TfmModifyCheque>([](TfmModifyCheque* d) {
        click(d->bbOk);
        if (d->isVisible()) {
            ADD_FAILURE() << "the cheque was not paid";
            click(d->BitBtn3);
        }
    });
    click(cheques->bbPayCheque);
    ASSERT_TRUE(*paid);
    ASSERT_TRUE(noErrorShown());
    EXPECT_EQ(prompts->lastText(), PayDone);
    // Waiting cheques only: the paid one has left the list.
    EXPECT_EQ(cheques->sgCheques->rowCount(), 2);
    EXPECT_EQ(rowOf(cheques->sgCheques, TfmChequesMod::ColNum, QStringLiteral("5005")), -1);
    EXPECT_EQ(storedRows(QStringLiteral("select StateID from Cheques where ChequeNum = 5005")), QStringList{"2"});

    // ---- The reports: the list, one cheque's history, the bank balances ----
    click(cheques->bbChequesReport);
    const QString list = saveShownReportAsPdfText(QStringLiteral("cheques.pdf"));
    EXPECT_TRUE(containsArabic(list, QStringLiteral("إيجار المكتب"))) << list.toStdString();
    EXPECT_TRUE(list.contains(QStringLiteral("290"))) << list.toStdString();   // 250 + 40 waiting
    clickRow(cheques->sgCheques, rowOf(cheques->sgCheques, TfmChequesMod::ColNum, QStringLiteral("1001")),
             TfmChequesMod::ColNum);
    click(cheques->bbChequeHistoryReport);
    const QString history = saveShownReportAsPdfText(QStringLiteral("history.pdf"));
    EXPECT_TRUE(containsArabic(history, QStringLiteral("تقرير شيك"))) << history.toStdString();
    EXPECT_TRUE(history.contains(QStringLiteral("1001"))) << history.toStdString();
    click(cheques->bbInsertMultiCheques1);
    const QString balances = saveShownReportAsPdfText(QStringLiteral("banks.pdf"));
    EXPECT_TRUE(containsArabic(balances, QStringLiteral("أرصدة البنوك"))) << balances.toStdString();
    // 900 paid in, 290 still to go out.
    EXPECT_TRUE(balances.contains(QStringLiteral("610"))) << balances.toStdString();
    ASSERT_TRUE(noErrorShown());

    // ---- A scan of the rent cheque, archived from the cheques window ----
    const QString scan = programDir->filePath(QStringLiteral("rent-cheque.pdf"));
    {
        QFile f(scan);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF rent cheque");
    }
    const int rentRow = rowOf(cheques->sgCheques, TfmChequesMod::ColNum, QStringLiteral("1001"));
    ASSERT_GE(rentRow, 0);
    clickRow(cheques->sgCheques, rentRow, TfmChequesMod::ColNum);
    prompts->answerOpenFile(scan);
    auto archived = whenShown<TfmNewDocument>([](TfmNewDocument* d) {
        EXPECT_EQ(d->edTitle->text(), QStringLiteral("إيجار المكتب"));
        typeText(d->edTitle, QStringLiteral("صورة شيك الإيجار"));
        click(d->bbAdd);
        if (d->isVisible())
            d->reject();
    });
    click(cheques->laAddNewDoc);
    ASSERT_TRUE(*archived);
    ASSERT_TRUE(noErrorShown());
    EXPECT_EQ(prompts->lastText(), QStringLiteral("تمت إضافة الوثيقة"));
    click(cheques->laBrowseDocs);
    auto* documents = fmMain->paYard->findChild<TfmDocumentsMod*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(documents, nullptr);
    EXPECT_TRUE(documents->isVisible());
    ASSERT_EQ(documents->DBGrid1->rowCount(), 1);
    EXPECT_EQ(cell(documents->DBGrid1, 0, TfmDocumentsMod::ColTitle), QStringLiteral("صورة شيك الإيجار"));
    click(fmMain->sbCheques);
    ASSERT_TRUE(cheques->isVisible());

    // ---- Two rent cheques at once, through the multi-cheque grid ----
    click(cheques->bbInsertMultiCheques);
    auto* multi = cheques->findChild<TfmMultiCheques*>();
    ASSERT_NE(multi, nullptr);
    ASSERT_TRUE(multi->isVisible());
    EXPECT_EQ(multi->geometry(), cheques->rect());   // over the whole cheques window
    chooseFromList(multi->cbDirection, 0);
    typeText(multi->edTitle, QStringLiteral("إيجار الربع الثاني"));
    const QString due = QDate::currentDate().addDays(30).toString(QStringLiteral("dd/MM/yyyy"));
    for (int row = 0; row < 2; ++row) {
        if (row > 0)
            click(multi->bbAddRowCredit);
        const QString cells[] = {QString::number(1003 + row), QStringLiteral("البنك العربي"), QString(), QString(),
                                 QStringLiteral("المالك"), QStringLiteral("125.5"), due, QStringLiteral("[52] الإيجار")};
        for (int col = 0; col < 8; ++col)
            if (!cells[col].isEmpty())
                multi->SetCellText(row, col, cells[col]);
    }
    EXPECT_EQ(multi->CellText(1, TfmMultiCheques::ColAccountNo), QStringLiteral("777"));
    // The bank balances, from the grid too.
    click(multi->bbInsertMultiCheques1);
    const QString fromGrid = saveShownReportAsPdfText(QStringLiteral("banks-grid.pdf"));
    EXPECT_TRUE(containsArabic(fromGrid, QStringLiteral("أرصدة البنوك"))) << fromGrid.toStdString();
    prompts->answerQuestion(true);
    click(multi->bbOk);
    ASSERT_TRUE(noErrorShown());
    EXPECT_EQ(prompts->lastText(), QStringLiteral("تم إدراج 2 شيك"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(cheques->findChild<TfmMultiCheques*>(), nullptr);
    // The list, of waiting cheques, shows them as soon as the grid closes.
    EXPECT_GE(rowOf(cheques->sgCheques, TfmChequesMod::ColNum, QStringLiteral("1003")), 0);
    click(cheques->bbLastCheques);
    EXPECT_GE(rowOf(cheques->sgCheques, TfmChequesMod::ColNum, QStringLiteral("1003")), 0);
    EXPECT_GE(rowOf(cheques->sgCheques, TfmChequesMod::ColNum, QStringLiteral("1004")), 0);
    EXPECT_EQ(storedRows(QStringLiteral("select ChequeNum, ChequeValue, Details from Cheques where ChequeNum in (1003, 1004) "
                                        "order by ChequeNum")),
              (QStringList{QStringLiteral("1003|125.5|إيجار الربع الثاني"), QStringLiteral("1004|125.5|إيجار الربع الثاني")}));

    // ---- A search finds the two; the paid incoming cheque is reversed ----
    typeText(cheques->edSearch, QStringLiteral("الربع"));
    QTest::keyClick(cheques->edSearch, Qt::Key_Return);
    ASSERT_EQ(cheques->sgCheques->rowCount(), 2);
    EXPECT_EQ(cell(cheques->sgCheques, 0, TfmChequesMod::ColNum), QStringLiteral("1004"));
    click(cheques->bbLastCheques);
    const int paidRow = rowOf(cheques->sgCheques, TfmChequesMod::ColNum, QStringLiteral("5005"));
    ASSERT_GE(paidRow, 0);
    clickRow(cheques->sgCheques, paidRow, TfmChequesMod::ColNum);
    prompts->answerQuestion(true);
    click(cheques->bbRev);
    ASSERT_TRUE(noErrorShown());
    EXPECT_EQ(prompts->lastText(), QStringLiteral("تم عكس القيد المزدوج للشيك"));
    EXPECT_EQ(storedRows(QStringLiteral("select StateID from Cheques where ChequeNum = 5005")), QStringList{"5"});

    // ---- The journal: the insertion entries and the pay entry ----
    click(cheques->sbClose);
    TfmAccountingMod* module = openAccounting();
    ASSERT_NE(module, nullptr);
    QTableWidget* journal = fmTransactions->StringGrid1;
    // The reversal is in the cheque's group: the journal lists it too.
    for (const QString& title : {QStringLiteral("شيك: إيجار المكتب"), QStringLiteral("شيك: دفعة مبيعات"),
                                 QStringLiteral("شيك: إيجار الربع الثاني"), QStringLiteral("عكس شيك: دفعة مبيعات")})
        EXPECT_GE(rowOf(journal, TfmTransactions::ColTitle, title), 0) << title.toStdString();
    bool payEntry = false;
    for (int row = 0; row < journal->rowCount(); ++row)
        payEntry = payEntry || cell(journal, row, TfmTransactions::ColTitle).startsWith(QStringLiteral("صرف شيك: "));
    EXPECT_TRUE(payEntry);
    // The local cheque posts nothing until it is paid; the reversal posts one.
    EXPECT_EQ(storedRows(QStringLiteral("select count(*) from TransTitles where TransType = 2")), QStringList{"6"});
}

TEST_P(JourneyTest, ThreeChequesTypedWithoutPausesInTheMultiChequeGridAreEnteredAndListed)
{
    startAndLogIn();
    ASSERT_FALSE(HasFatalFailure());
    clickTab(fmMain->PageControl1, fmMain->tsMain);
    click(fmMain->sbCheques);
    auto* cheques = fmMain->findChild<TfmChequesMod*>();
    ASSERT_NE(cheques, nullptr);

    click(cheques->bbInsertMultiCheques);
    auto* multi = cheques->findChild<TfmMultiCheques*>();
    ASSERT_NE(multi, nullptr);
    ASSERT_TRUE(multi->isVisible());
    // It covers the cheques window and has the keys: Shift+Tab from its
    // first control goes round it, never to a control of the cheques window
    // under it. Closed with its "X", it is opened again.
    EXPECT_TRUE(multi->isAncestorOf(QApplication::focusWidget()));
    for (QWidget* reached : tabAround(12, true))
        EXPECT_FALSE(cheques->isAncestorOf(reached) && !multi->isAncestorOf(reached))
            << (reached ? reached->objectName().toStdString() : "none");
    click(multi->SpeedButton1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(cheques->findChild<TfmMultiCheques*>(), nullptr);
    click(cheques->bbInsertMultiCheques);
    multi = cheques->findChild<TfmMultiCheques*>();
    ASSERT_NE(multi, nullptr);

    // Incoming cheques into the demo's bank, by the keyboard alone, each row
    // typed in one go: the next key pressed before Enter is let go. The type
    // and the bank are taken with the arrow key, Tab leads into the grid;
    // the day picker that the amount's Enter opens takes today with Enter.
    EXPECT_EQ(QApplication::focusWidget(), multi->cbDirection);
    typeAhead(QStringLiteral("\u2193\u2193\t\u2193\t\t\t"));
    EXPECT_EQ(multi->cbDirection->currentIndex(), 1);
    EXPECT_EQ(multi->cbBank->currentText(), QStringLiteral("البنك التجريبي"));
    ASSERT_EQ(QApplication::focusWidget(), multi->sgCheques);
    EXPECT_EQ(multi->sgCheques->currentRow(), 0);
    EXPECT_EQ(multi->sgCheques->currentColumn(), int(TfmMultiCheques::ColNum));
    struct Row { const char* before; const char* after; };
    const Row rows[] = {
        {"5101\nبنك الإسكان\n9090\nسالم\n200.50\n", "41\nقسط أول\n"},
        {"5102\nبنك القاهرة\n8080\nليلى\n75\n", "41\nقسط ثان\n"},
        {"5103\nبنك الإسكان\n9090\nمراد\n1250.25\n", "41\nقسط ثالث\n"},
    };
    for (const Row& row : rows) {
        auto picked = whenShown<TfmSelectDay>([](TfmSelectDay*) { typeAhead(QStringLiteral("\n")); });
        typeAhead(QString::fromUtf8(row.before));
        EXPECT_TRUE(*picked) << row.before;
        typeAhead(QString::fromUtf8(row.after));
    }
    ASSERT_TRUE(noErrorShown());
    EXPECT_TRUE(prompts->recorded().empty()) << prompts->lastText().toStdString();
    EXPECT_EQ(multi->laCount->text(), QStringLiteral("3"));
    EXPECT_EQ(multi->laTotal->text(), QStringLiteral("1,525.75"));

    prompts->answerQuestion(true);
    click(multi->bbOk);
    ASSERT_TRUE(noErrorShown());
    EXPECT_EQ(prompts->lastText(), QStringLiteral("تم إدراج 3 شيك"));
    EXPECT_FALSE(multi->isVisible());
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    EXPECT_EQ(storedRows(QStringLiteral("select c.ChequeNum, c.BankName, c.AccountNo, c.Title, c.ChequeValue, "
                                        "cast(c.ChequeDate as date), a.Code, c.Details from Cheques c "
                                        "join Accounts a on a.AccountID = c.CreditAccID order by c.ChequeNum")),
              (QStringList{QStringLiteral("5101|بنك الإسكان|9090|سالم|200.5|") + today + QStringLiteral("|41|قسط أول"),
                           QStringLiteral("5102|بنك القاهرة|8080|ليلى|75|") + today + QStringLiteral("|41|قسط ثان"),
                           QStringLiteral("5103|بنك الإسكان|9090|مراد|1250.25|") + today
                               + QStringLiteral("|41|قسط ثالث")}));

    // The cheques window lists them at once.
    for (const char* number : {"5101", "5102", "5103"})
        EXPECT_GE(rowOf(cheques->sgCheques, TfmChequesMod::ColNum, QString::fromLatin1(number)), 0) << number;
}

TEST_P(JourneyTest, AChequeTypedFieldByFieldWithoutPausesIsRegisteredAsTyped)
{
    startAndLogIn();
    ASSERT_FALSE(HasFatalFailure());
    clickTab(fmMain->PageControl1, fmMain->tsMain);
    click(fmMain->sbCheques);
    auto* cheques = fmMain->findChild<TfmChequesMod*>();
    ASSERT_NE(cheques, nullptr);

    // An incoming cheque into the demo's bank by the keyboard: the kind and
    // the bank with the arrow key (each moves on by itself), back to the bank
    // name written on the cheque, and from there every field ended by Enter
    // with the next key pressed before Enter is let go. The account is
    // picked in the chart; the keys typed after it closes go on from its
    // button into the details.
    auto entered = whenShown<TfmInsertCheque>([this](TfmInsertCheque* d) {
        typeAhead(QStringLiteral("\u2193\u21e4\u2193\u2193\u21e4"));
        EXPECT_EQ(d->GetDirection(), int(TChequeDirection::cdIncoming));
        EXPECT_EQ(d->cbBank->currentText(), QStringLiteral("البنك التجريبي"));
        EXPECT_EQ(QApplication::focusWidget(), d->cbBankName);
        typeAhead(QStringLiteral("بنك الإسكان\n5005\n9090\n900\nالمستفيد\n"));
        EXPECT_EQ(d->cbBankName->currentText(), QStringLiteral("بنك الإسكان"));
        EXPECT_EQ(d->edChequeNo->text(), QStringLiteral("5005"));
        EXPECT_EQ(d->cbBankAccountNo->currentText(), QStringLiteral("9090"));
        EXPECT_EQ(d->edValue->text(), QStringLiteral("900"));
        EXPECT_EQ(d->cbTitle->currentText(), QStringLiteral("المستفيد"));
        EXPECT_TRUE(QApplication::focusWidget() == d->deChequeDate
                    || d->deChequeDate->isAncestorOf(QApplication::focusWidget()));
        auto picked = whenPickerShown([](TfmAccountsTree* p) { pickAccount(p, QStringLiteral("41")); });
        click(d->bbSelAccount);
        EXPECT_TRUE(*picked);
        EXPECT_EQ(d->cbAccount->currentText(), QStringLiteral("[41] المبيعات"));
        typeAhead(QStringLiteral("\tدفعة مبيعات"));
        EXPECT_EQ(d->edDetails->text(), QStringLiteral("دفعة مبيعات"));
        click(d->bbOk);
        if (d->isVisible()) {
            ADD_FAILURE() << "the cheque was not registered: " << prompts->lastText().toStdString();
            click(d->bbCancel);
        }
    });
    click(cheques->bbAddOrigCheque);
    ASSERT_TRUE(*entered);
    ASSERT_TRUE(noErrorShown());
    EXPECT_EQ(storedRows(QStringLiteral("select c.ChequeNum, c.BankName, c.AccountNo, c.ChequeValue, c.Title, "
                                        "c.Details, a.Code from Cheques c join Accounts a on a.AccountID = c.CreditAccID")),
              QStringList{QStringLiteral("5005|بنك الإسكان|9090|900|المستفيد|دفعة مبيعات|41")});
}
