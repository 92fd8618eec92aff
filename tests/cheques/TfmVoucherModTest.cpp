// The vouchers window and the voucher dialog driven offscreen on a real
// database: cash and cheque vouchers written through the dialog, listed,
// filtered, printed and deleted, the dialog's checks, the rules of deletion
// and the right to write in every handler that writes.

#include "ChequesFixture.h"

#include "DatePickerInput.h"
#include "JournalList.h"
#include "PrintedApart.h"
#include "ReportPreview.h"
#include "RightCheck.h"
#include "TCheque.h"
#include "TVoucher.h"
#include "TdmData.h"
#include "Formatting.h"
#include "TfmConfig.h"
#include "TfmErrorDlg.h"
#include "TfmInsertCheque.h"
#include "TfmNewCashVoucher.h"
#include "TfmVoucherMod.h"
#include "TfmVoucherReport.h"
#include "THejriDatePicker.h"
#include "UserInput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QToolButton>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace {

// The text the account box shows for the test client: the code in brackets, then the name. Typing
// the bare code "12" and pressing Enter turns into this same text, while the printed voucher
// carries the name alone. Its rows in the tables bear the account number 2, not 12.
const QString Client = QStringLiteral("[12] Client");

// Gives a test its own bank, an open vouchers window and a list of what was sent to print. The
// window and its dialogs are driven through their real widgets, and the results are read back from
// the tables with committed(), from the grid with listed() and from the captured documents in
// printed. The dialogs are top-level widgets that outlive the window, so they are looked up
// through QApplication and freed separately.
class TfmVoucherModTest : public ChequesFixture
{
protected:
    // The base comes first, since the bank is written to the database it prepares, and the bank is
    // there before the window opens. The bank's cheque numbers run from 100 to 101: two cheque
    // payments use them up, which the test of the books' numbers relies on.
    void SetUp() override
    {
        ChequesFixture::SetUp();
        bankID = addBank(QStringLiteral("Arab Bank"), -1, true, 100, 101);

        // Takes the laid-out document in place of a preview on the screen, so a test can look at
        // what would be printed. The lambda holds this, so TearDown has to take the hook away
        // before the fixture is gone.
        ReportPreview::SetHookForTest(
            [this](std::shared_ptr<const rpt::LaidOutDocument> d, bool) { printed.push_back(d); });
        open();
    }

    // The hook goes first, so nothing freed later can reach printed through it. Then the dialogs
    // still alive are deleted, then the window, and the base comes last because the widgets may
    // still need what it set up.
    void TearDown() override
    {
        ReportPreview::SetHookForTest({});
        // Gathered before anything is deleted. Should deleting one dialog take another with it,
        // the QPointer of the second turns null, and deleting null does nothing.
        QList<QPointer<TfmNewCashVoucher>> dialogs;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<TfmNewCashVoucher*>(w))
                dialogs << d;
        for (const QPointer<TfmNewCashVoucher>& d : dialogs)
            delete d.data();
        delete window;
        ChequesFixture::TearDown();
    }

    // Replaces the window with a fresh one. Tests call it again after login() so that the buttons
    // and the list are those of the new user. Dialogs already open survive it, and one test uses
    // that to press OK in a dialog opened under the former user.
    void open()
    {
        delete window;
        window = new TfmVoucherMod();
        window->Init();
        window->show();
    }

    // The dialog of a new voucher through the window's button, for Method.
    TfmNewCashVoucher* startVoucher(TVoucherType type, TVoucherMethod method = vmCash)
    {
        // Cleared before the click, so that whatever prompts holds afterwards was raised by
        // opening this dialog or by switching it to a cheque. The check for the empty cheque books
        // reads it right after this call.
        prompts->clear();
        QTest::mouseClick(type == vtReceipt ? window->bbNewReceipt : window->bbPayment, Qt::LeftButton);
        // The dialog is found among the top-level widgets. The visibility test matters: a dialog
        // that has closed itself stays in that list until its deferred deletion runs. Null comes
        // back when the click opened nothing, as for a user without a group, so callers check the
        // result before using it.
        TfmNewCashVoucher* dlg = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<TfmNewCashVoucher*>(w); d && d->isVisible())
                dlg = d;
        // The dialog starts on cash, so only a cheque needs a choice: entry 1 of the type list,
        // entry 0 being cash.
        if (dlg && method == vmCheque)
            chooseFromList(dlg->cbType, 1);
        return dlg;
    }

    // Fills the three fields that cash and cheque vouchers share. The cheque's own fields, such as
    // the payee in cbTitle, are left to the test.
    static void fill(TfmNewCashVoucher* dlg, const QString& amount, const QString& details)
    {
        typeText(dlg->cbAccount, Client);
        typeText(dlg->edAmount, amount);
        typeText(dlg->edDetails, details);
    }

    // The dialog closed itself (it is freed at the next turn of the loop).
    static bool closed(const QPointer<TfmNewCashVoucher>& dlg)
    {
        // Deferred deletions are not carried out by a plain processEvents() at this level, so they
        // are sent by hand. A dialog that refused has no deletion pending and its pointer stays
        // set, which makes the result false. The QPointer must be made before OK is pressed, while
        // the dialog is sure to exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return dlg.isNull();
    }

    static void pressOk(TfmNewCashVoucher* dlg) { QTest::mouseClick(dlg->bbOk, Qt::LeftButton); }

    // Selects a row as a user would, with a real click. The row is scrolled into view first, and
    // the click goes to the viewport because visualItemRect() gives its coordinates there and not
    // in the whole table. The row must exist, since its item is used without a check.
    void clickRow(int row)
    {
        QTableWidget* grid = window->sgVouchers;
        grid->scrollToItem(grid->item(row, TfmVoucherMod::ColDetails));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualItemRect(grid->item(row, TfmVoucherMod::ColDetails)).center());
    }

    // The texts of one column from top to bottom, so a comparison checks the rows shown, their
    // number and their order together.
    QStringList listed(int column)
    {
        QStringList l;
        for (int r = 0; r < window->sgVouchers->rowCount(); ++r)
            l << window->sgVouchers->item(r, column)->text();
        return l;
    }

    int bankID = 0;
    // Owned by the fixture and deleted in TearDown. A test that lets the window free itself has to
    // set this to null, or it would be deleted twice.
    TfmVoucherMod* window = nullptr;
    // The documents handed to the preview, in the order they came. Loops that count the prints of
    // one pass clear it first.
    std::vector<std::shared_ptr<const rpt::LaidOutDocument>> printed;
};

// The text of the first item with that name. The marker "<absent>" tells an item that was not laid
// out from one laid out with an empty text, so a test can demand that a cash voucher has no cheque
// number at all.
QString itemText(const rpt::LaidOutDocument& d, const char* name)
{
    const QList<rpt::Primitive> items = d.ItemsNamed(QString::fromLatin1(name));
    return items.isEmpty() ? QStringLiteral("<absent>") : items.first().String;
}

TEST_F(TfmVoucherModTest, ACashReceiptIsPostedPrintedAndListed)
{
    TfmNewCashVoucher* dlg = startVoucher(vtReceipt);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("إدراج سند قبض"));
    EXPECT_EQ(dlg->laAccountLabel->text(), QStringLiteral("استلمنا من"));
    EXPECT_FALSE(dlg->gbCheque->isVisible());
    EXPECT_EQ(dlg->cbTime->currentText(), QStringLiteral("١٢ م"));
    QPointer<TfmNewCashVoucher> guard(dlg);

    // The code typed and Enter give the account and its balance.
    dlg->activateWindow();
    // Qt gives the keyboard focus to a widget only in an active window, so the test waits for it
    // before sending Enter to the account box.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg));
    typeText(dlg->cbAccount, QStringLiteral("12"));
    QTest::keyClick(dlg->cbAccount, Qt::Key_Return);
    EXPECT_EQ(dlg->cbAccount->currentText(), Client);
    EXPECT_EQ(dlg->laDebitCredit->text(), QStringLiteral("-"));
    // Arabic digits around a plain point: the amount must come out as 1250.5 in the tables and as
    // 1,250.50 on paper and in the list.
    typeText(dlg->edAmount, QStringLiteral("١٢٥٠.٥"));
    typeText(dlg->edDetails, QStringLiteral("rent"));
    pressOk(dlg);
    ASSERT_TRUE(closed(guard)) << prompts->lastText().toStdString();

    // Read from left to right: a receipt (1) in cash (1) from account 2, its details and amount,
    // no cheque (the null turned into -1), written by user 500 for group 10.
    EXPECT_EQ(committed("select VoucherType, Method, AccountID, Details, Amount, coalesce(ChequeID, -1), UserID, "
                        "GroupID from Vouchers"),
              QStringList{"1|1|2|rent|1250.5|-1|500|10"});
    const int entryID = committed("select EntryID from Vouchers").value(0).toInt();
    const QStringList entry = lines(entryID);
    ASSERT_EQ(entry.size(), 2);
    // A receipt debits the cash box, account 1, and credits the client, account 2, with the same
    // 1250.5, so the entry balances.
    EXPECT_TRUE(entry[0].startsWith(QStringLiteral("1|1250.5|0|سند استلام: rent"))) << entry[0].toStdString();
    EXPECT_TRUE(entry[1].startsWith(QStringLiteral("2|0|1250.5|"))) << entry[1].toStdString();
    // The journal of the user who posted it lists it.
    EXPECT_TRUE(JournalEntryIDs().contains(entryID));

    // The printed voucher.
    ASSERT_EQ(printed.size(), 1u);
    // The reference stays good when the second print is added below: the vector may move its
    // shared pointers, but the document they point to stays where it is.
    const rpt::LaidOutDocument& doc = *printed.front();
    EXPECT_EQ(doc.Page.PageSizeMm(), QSizeF(210, 150));
    EXPECT_EQ(doc.PageCount(), 1);
    EXPECT_EQ(itemText(doc, "laTitle"), QStringLiteral("سند إستلام نقدي"));
    EXPECT_EQ(itemText(doc, "laAccountLabel"), QStringLiteral("استملنا من"));
    EXPECT_EQ(itemText(doc, "laAccount"), QStringLiteral("Client"));
    EXPECT_EQ(itemText(doc, "laAmount"), QStringLiteral("1,250.50"));
    EXPECT_EQ(itemText(doc, "laCash"), QStringLiteral("نقداً"));
    EXPECT_EQ(itemText(doc, "laChequeNum"), QStringLiteral("<absent>"));

    // The list shows it at once, and its print button prints it again.
    ASSERT_EQ(window->sgVouchers->rowCount(), 1);
    EXPECT_EQ(listed(TfmVoucherMod::ColType), QStringList{QStringLiteral("إستلام نقدي")});
    EXPECT_EQ(listed(TfmVoucherMod::ColAmount), QStringList{QStringLiteral("1,250.50")});
    clickRow(0);
    QTest::mouseClick(window->bbReport, Qt::LeftButton);
    ASSERT_EQ(printed.size(), 2u);
    // The same number on both papers shows that the button printed the listed voucher again and
    // did not make a new one.
    EXPECT_EQ(itemText(*printed.back(), "laID"), itemText(doc, "laID"));
    EXPECT_FALSE(fmErrorDlg->isVisible());
}

// The largest amount the program accepts, in a cash receipt and a cheque
// payment: each printed voucher shows every figure whole and apart from
// the texts beside it.
TEST_F(TfmVoucherModTest, TheLargestAmountPrintsWholeAndApartInEachVoucher)
{
    for (TVoucherMethod method : {vmCash, vmCheque}) {
        SCOPED_TRACE(int(method));
        printed.clear();
        TfmNewCashVoucher* dlg = startVoucher(method == vmCash ? vtReceipt : vtPayment, method);
        ASSERT_NE(dlg, nullptr);
        QPointer<TfmNewCashVoucher> guard(dlg);
        fill(dlg, QStringLiteral("70368744177663.99"), QStringLiteral("all of it"));
        // A cheque payment also needs a payee, which fill() does not type.
        if (method == vmCheque)
            typeText(dlg->cbTitle, QStringLiteral("Payee"));
        pressOk(dlg);
        ASSERT_TRUE(closed(guard)) << prompts->lastText().toStdString();
        ASSERT_EQ(printed.size(), 1u);
        EXPECT_EQ(itemText(*printed.front(), "laAmount"), QStringLiteral("70,368,744,177,663.99"));
        EXPECT_TRUE(printsWholeAndApart(*printed.front()));
    }
}

// The balance label is hidden until an account is chosen. If its appearance pushed the layout, a
// click aimed at a field could land on another, so the places before and after are compared for
// both methods.
TEST_F(TfmVoucherModTest, TheAccountsBalanceAppearsWithoutMovingTheFieldsUnderTheMouse)
{
    for (TVoucherMethod method : {vmCash, vmCheque}) {
        SCOPED_TRACE(int(method));
        TfmNewCashVoucher* dlg = startVoucher(vtReceipt, method);
        ASSERT_NE(dlg, nullptr);
        // Lets the first layout settle, so that the places are not measured while the dialog is
        // still arranging itself.
        QCoreApplication::processEvents();
        ASSERT_FALSE(dlg->laBalance->isVisible());
        // The dialog's size followed by the place and size of five widgets. The positions are
        // mapped to the dialog, so a widget inside a group or another container is seen to move
        // even if its place within that container is unchanged.
        const auto places = [dlg] {
            QList<QRect> r{QRect(QPoint(), dlg->size())};
            for (QWidget* w : {static_cast<QWidget*>(dlg->edAmount), static_cast<QWidget*>(dlg->edDetails),
                               static_cast<QWidget*>(dlg->cxOldDate), static_cast<QWidget*>(dlg->gbCheque),
                               static_cast<QWidget*>(dlg->bbOk)})
                r << QRect(w->mapTo(dlg, QPoint()), w->size());
            return r;
        };
        const QList<QRect> before = places();
        typeText(dlg->cbAccount, QStringLiteral("12"));
        QTest::keyClick(dlg->cbAccount, Qt::Key_Return);
        // A changed layout is applied through posted events. Without this turn the old places
        // would be read again and the comparison would pass whatever the label did.
        QCoreApplication::processEvents();
        ASSERT_TRUE(dlg->laBalance->isVisible());
        EXPECT_EQ(dlg->laDebitCredit->text(), QStringLiteral("-"));
        EXPECT_EQ(places(), before);
        // Closed so that startVoucher() finds the new dialog on the next pass and not this one.
        dlg->close();
    }
}

TEST_F(TfmVoucherModTest, AnOldDateDatesTheVoucherOnThePickedDay)
{
    // A day other than today, so a voucher that ignored the picked date would show it.
    const QDate day = QDate::currentDate().addDays(-3);
    for (const TVoucherMethod method : {vmCash, vmCheque}) {
        SCOPED_TRACE(int(method));
        TfmNewCashVoucher* dlg = startVoucher(vtPayment, method);
        ASSERT_NE(dlg, nullptr);
        EXPECT_FALSE(dlg->deFromDate->isVisible());
        QTest::mouseClick(dlg->cxOldDate, Qt::LeftButton);
        ASSERT_TRUE(dlg->deFromDate->isVisible());
        ASSERT_TRUE(dlg->cbTime->isVisible());
        typeDate(dlg->deFromDate->DateEdit, day.toString(QStringLiteral("ddMMyyyy")));
        dlg->cbTime->setFocus();
        for (int i = 0; i < 3; ++i)   // from "١٢ م" down to "٣ م"
            QTest::keyClick(dlg->cbTime, Qt::Key_Down);
        EXPECT_EQ(dlg->cbTime->currentText(), QStringLiteral("٣ م"));
        fill(dlg, QStringLiteral("5"), QStringLiteral("late"));
        if (method == vmCheque)
            typeText(dlg->cbTitle, QStringLiteral("Payee"));
        pressOk(dlg);
    }
    // The lines at 15:00 of the picked day, a cheque's entry and the cheque's
    // date of issue alike; the voucher's row keeps the day.
    const QString dayOnly = day.toString(Qt::ISODate) + QStringLiteral(" 00:00:00");
    const QString at3 = day.toString(Qt::ISODate) + QStringLiteral(" 15:00:00");
    // A cash voucher names its entry in EntryID; a cheque voucher has none there, so coalesce
    // falls back to the entry found through ChequeTrans. Both the latest and the earliest time of
    // the lines are read: when the two are equal, all lines of the entry share that time. The last
    // column compares the cheque's EntryDate with it and is "-" for cash, which has no cheque.
    EXPECT_EQ(committed("select v.Method, v.VoucherDate, max(t.TransTime), min(t.TransTime), iif(v.Method = 1, '-', iif(max(c.EntryDate) = max(t.TransTime), 'same', 'other')) "
                        "from Vouchers v left join Cheques c on c.ChequeID = v.ChequeID "
                        "join Trans t on t.EntryID = coalesce(v.EntryID, "
                        "(select EntryID from ChequeTrans h where h.ChequeID = v.ChequeID)) "
                        "group by v.VoucherID, v.Method, v.VoucherDate order by v.VoucherID")
                  .join(QLatin1Char('\n'))
                  .toStdString(),
              (QStringList{QStringLiteral("1|%1|%2|%2|-").arg(dayOnly, at3),
                           QStringLiteral("2|%1|%2|%2|same").arg(dayOnly, at3)})
                  .join(QLatin1Char('\n'))
                  .toStdString());
}

TEST_F(TfmVoucherModTest, AChequePaymentTakesTheBooksNumberAndShowsTheNoticeBeforeThePrint)
{
    TfmNewCashVoucher* dlg = startVoucher(vtPayment, vmCheque);
    ASSERT_NE(dlg, nullptr);
    QPointer<TfmNewCashVoucher> guard(dlg);
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("إدراج سند دفع"));
    EXPECT_TRUE(dlg->gbCheque->isVisible());
    EXPECT_TRUE(dlg->cbBank->isVisible());
    EXPECT_FALSE(dlg->cbReceivedOnBank->isVisible());
    // The one bank is chosen, its account number and the books' next number
    // filled in.
    EXPECT_EQ(dlg->cbBank->currentText(), QStringLiteral("Arab Bank"));
    EXPECT_EQ(dlg->cbBankAccountNo->currentText(), QStringLiteral("ACC-1"));
    EXPECT_EQ(dlg->edChequeNum->text(), QStringLiteral("100"));
    fill(dlg, QStringLiteral("300"), QStringLiteral("supplies"));
    typeText(dlg->cbTitle, QStringLiteral("Payee"));
    // Counted just before OK, so that the check below sees exactly one prompt raised by writing
    // the voucher.
    const std::size_t before = prompts->recorded().size();
    pressOk(dlg);
    ASSERT_TRUE(closed(guard)) << prompts->lastText().toStdString();

    // The notice came first, then the preview.
    ASSERT_EQ(prompts->recorded().size(), before + 1);
    EXPECT_EQ(prompts->recorded().back().caption, QStringLiteral("شيك"));
    EXPECT_EQ(prompts->lastText(), TfmNewCashVoucher::ChequeNoticeText);
    ASSERT_EQ(printed.size(), 1u);
    const rpt::LaidOutDocument& doc = *printed.front();
    EXPECT_EQ(itemText(doc, "laTitle"), QStringLiteral("سند دفع شيك"));
    EXPECT_EQ(itemText(doc, "laAccountLabel"), QStringLiteral("يُصرف إلى"));
    EXPECT_EQ(itemText(doc, "laChequeNum"), QStringLiteral("100"));
    EXPECT_EQ(itemText(doc, "laBank"), QStringLiteral("Arab Bank"));
    EXPECT_EQ(itemText(doc, "laChequeTitle"), QStringLiteral("Payee"));
    EXPECT_EQ(itemText(doc, "laCash"), QStringLiteral("<absent>"));

    // Read from left to right: a payment (2) by cheque (2) with no entry of its own in the voucher
    // (-1), then the cheque: direction 1, number 100, debiting the client's account 2 and
    // crediting account 5 with 300. A received cheque has direction 2 and credits the client
    // instead.
    EXPECT_EQ(committed("select v.VoucherType, v.Method, coalesce(v.EntryID, -1), c.Direction, c.ChequeNum, "
                        "c.DebitAccID, c.CreditAccID, c.ChequeValue from Vouchers v join Cheques c on "
                        "c.ChequeID = v.ChequeID"),
              QStringList{"2|2|-1|1|100|2|5|300"});
    EXPECT_EQ(listed(TfmVoucherMod::ColType), QStringList{QStringLiteral("صرف شيك")});

    // The next payment proposes 101; after it the books are empty.
    dlg = startVoucher(vtPayment, vmCheque);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->edChequeNum->text(), QStringLiteral("101"));
    fill(dlg, QStringLiteral("1"), QStringLiteral("x"));
    typeText(dlg->cbTitle, QStringLiteral("Payee"));
    pressOk(dlg);
    // With 100 and 101 both used, the third dialog still opens, but with a warning and an empty
    // number. startVoucher() cleared the prompts, so the text read here belongs to this opening.
    dlg = startVoucher(vtPayment, vmCheque);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(prompts->lastText(), TfmInsertCheque::NoBookNumberText);
    EXPECT_TRUE(dlg->edChequeNum->text().isEmpty());
    // Back to cash, the bank is not asked about again.
    prompts->clear();
    chooseFromList(dlg->cbType, 0);
    EXPECT_FALSE(dlg->gbCheque->isVisible());
    EXPECT_TRUE(prompts->recorded().empty()) << prompts->lastText().toStdString();
}

// Where Enter leads to the cheque's date (after the name on a received
// cheque, after the number of a paid one, whose account number is the
// bank's), the date typed at once after it replaces today's.
TEST_F(TfmVoucherModTest, TheDateTypedAfterEnterIsTheChequesDate)
{
    // One case: what is typed after the first Enter to get to the date, the date as typed, and the
    // day it must become. The date is typed day first, so "5/9" stands for month 9, day 5.
    struct Row { TVoucherType type; bool hijri; const char* keys; const char* typed; int year, month, day; };
    const Row rows[] = {{vtReceipt, false, "Payee\n", "07/03/2027", 2027, 3, 7},
                        {vtReceipt, true, "Payee\n", "5/9/1449", 1449, 9, 5},
                        {vtPayment, false, "", "08/03/2027", 2027, 3, 8}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.typed);
        // The calendar is set before the dialog is made, so the dialog is built under the one
        // being tested.
        fmConfig->Calendar = r.hijri ? 1 : 0;
        SetHijriMode(r.hijri);
        TfmNewCashVoucher* dlg = startVoucher(r.type, vmCheque);
        ASSERT_NE(dlg, nullptr);
        dlg->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dlg));
        // The field from which the walk starts: the account number on a received cheque, the
        // cheque number on a paid one.
        QWidget* before = r.type == vtReceipt ? static_cast<QWidget*>(dlg->cbBankAccountNo) : dlg->edChequeNum;
        typeText(before, QStringLiteral("55"));
        // All keys go out in one run with no pause between them. For the payment that is Enter,
        // the date and Tab; a receipt has the name and a second Enter in between. Had the focus or
        // the selection come late, digits would be lost or added to today's date. The Tab leaves
        // the field and so finishes the date.
        typeAhead(QStringLiteral("\n") + QString::fromUtf8(r.keys) + QString::fromUtf8(r.typed) + QStringLiteral("\t"));
        EXPECT_EQ(dlg->deChequeDate->GetDate().date(), calendarDay(r.hijri, r.year, r.month, r.day));
        EXPECT_TRUE(prompts->messages().empty()) << prompts->lastText().toStdString();
        // Nothing was saved, so the dialog would stay open and could be picked up by
        // startVoucher() in the next pass.
        delete dlg;
    }
    SetHijriMode(false);
}

TEST_F(TfmVoucherModTest, TheDialogRefusesWhatCannotBeWrittenAndWritesNothing)
{
    TfmNewCashVoucher* dlg = startVoucher(vtReceipt, vmCheque);
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(dlg->cbBankName->isVisible());
    EXPECT_FALSE(dlg->cbBank->isVisible());
    // A change to make in the dialog before OK is pressed, and the text it must then be refused
    // with.
    struct Step {
        const char* name;
        std::function<void()> change;
        QString refusal;
    };
    // The steps build on one another in the same dialog, so their order follows that of the
    // dialog's checks. "abc" counts as an amount given, so the missing details are reported first,
    // and the text is found not to be a number only once the details are there. In the same way
    // "7.5" is refused as a cheque number after the receiving bank is chosen. Moving a step
    // changes what the later ones start from.
    const QList<Step> steps = {
        {"no account", [] {}, TfmNewCashVoucher::WrongAccountText},
        {"hidden account", [&] { typeText(dlg->cbAccount, QStringLiteral("[21] Hidden")); },
         TfmNewCashVoucher::WrongAccountText},
        {"no amount", [&] { typeText(dlg->cbAccount, Client); }, TfmNewCashVoucher::NoAmountText},
        {"no details", [&] { typeText(dlg->edAmount, QStringLiteral("abc")); }, TfmNewCashVoucher::NoDetailsText},
        {"amount not a number", [&] { typeText(dlg->edDetails, QStringLiteral("d")); },
         TfmNewCashVoucher::InvalidAmountText},
        {"negative", [&] { typeText(dlg->edAmount, QStringLiteral("-5")); }, TVoucher::NegativeAmountText},
        {"no bank name", [&] { typeText(dlg->edAmount, QStringLiteral("5")); }, TfmNewCashVoucher::NoBankNameText},
        {"no account number", [&] { typeText(dlg->cbBankName, QStringLiteral("Their bank")); },
         TfmNewCashVoucher::NoAccountNoText},
        {"no cheque number", [&] { typeText(dlg->cbBankAccountNo, QStringLiteral("99")); },
         TfmNewCashVoucher::NoChequeNumText},
        {"no receiving bank", [&] { typeText(dlg->edChequeNum, QStringLiteral("7")); },
         TfmNewCashVoucher::NoReceivingBankText},
        {"cheque number not whole", [&] {
             chooseFromList(dlg->cbReceivedOnBank, 0);
             typeText(dlg->edChequeNum, QStringLiteral("7.5"));
         },
         TfmInsertCheque::InvalidNumberText},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.change();
        // Cleared after the change and before OK, so the text read comes from the press and not
        // from typing in a field.
        prompts->clear();
        pressOk(dlg);
        EXPECT_EQ(prompts->lastText(), s.refusal);
        ASSERT_TRUE(dlg->isVisible());
    }
    // The three counts are joined into one row: no voucher, no cheque and no entry line may remain
    // from any of the refusals.
    EXPECT_EQ(committed("select (select count(*) from Vouchers) || '|' || (select count(*) from Cheques) || '|' || "
                        "(select count(*) from Trans) from RDB$Database"),
              QStringList{"0|0|0"});

    // Mended, it goes through; the same cheque a second time is refused.
    typeText(dlg->edChequeNum, QStringLiteral("٧"));
    QPointer<TfmNewCashVoucher> guard(dlg);
    pressOk(dlg);
    ASSERT_TRUE(closed(guard)) << prompts->lastText().toStdString();
    // A received cheque, direction 2: it debits account 6 and credits the client's account 2, with
    // the bank's name as typed.
    EXPECT_EQ(committed("select c.Direction, c.BankName, c.DebitAccID, c.CreditAccID from Cheques c"),
              QStringList{"2|Their bank|6|2"});
    dlg = startVoucher(vtReceipt, vmCheque);
    ASSERT_NE(dlg, nullptr);
    fill(dlg, QStringLiteral("5"), QStringLiteral("again"));
    typeText(dlg->cbBankName, QStringLiteral("Their bank"));
    typeText(dlg->cbBankAccountNo, QStringLiteral("99"));
    typeText(dlg->edChequeNum, QStringLiteral("7"));
    chooseFromList(dlg->cbReceivedOnBank, 0);
    prompts->clear();
    pressOk(dlg);
    EXPECT_EQ(prompts->lastText(), TfmNewCashVoucher::DuplicateText);
    EXPECT_EQ(committed("select count(*) from Vouchers"), QStringList{"1"});
}

TEST_F(TfmVoucherModTest, ACashVoucherNeedsTheUsersCashAccountAndTheDialogAGroup)
{
    // The login comes before open(), so that the window is made for this user, who has no cash
    // box.
    login(502, QStringLiteral("NoCash"));
    open();
    TfmNewCashVoucher* dlg = startVoucher(vtPayment);
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(dlg->laCurrency->text().isEmpty());
    fill(dlg, QStringLiteral("5"), QStringLiteral("d"));
    pressOk(dlg);
    EXPECT_EQ(prompts->lastText(),
              QStringLiteral("لم يُحدد حساب الخزنة أو الصندوق في إدارة المستخدمين، معلومات المستخدم NoCash"));
    EXPECT_FALSE(fmErrorDlg->isVisible());
    EXPECT_EQ(committed("select (select count(*) from Trans) || '|' || (select count(*) from Vouchers) "
                        "from RDB$Database"),
              QStringList{"0|0"});
    // Needed for the last check: a refused dialog stays visible, and startVoucher() would return
    // it in place of the null expected for the next user.
    delete dlg;

    // A user without an entry-allowed group gets the warning and no dialog.
    testdb::exec(conn, QStringLiteral("insert into Users (UserID, Login, FullName, Role, CashAccID) values "
                                      "(503, 'Alone', 'No group', 'clerks', 1)"));
    conn->transaction()->commit();
    login(503, QStringLiteral("Alone"));
    open();
    EXPECT_EQ(window->bbNewReceiptClick(), nullptr);
    EXPECT_EQ(startVoucher(vtReceipt), nullptr);
}

// A cash box set while the user works, here by another session, counts at
// the next press of the open dialog, without logging in again.
TEST_F(TfmVoucherModTest, ACashBoxSetWhileTheDialogIsOpenCountsAtOnce)
{
    login(502, QStringLiteral("NoCash"));
    open();
    TfmNewCashVoucher* dlg = startVoucher(vtPayment);
    ASSERT_NE(dlg, nullptr);
    fill(dlg, QStringLiteral("5"), QStringLiteral("d"));
    pressOk(dlg);
    EXPECT_EQ(prompts->lastText(),
              QStringLiteral("لم يُحدد حساب الخزنة أو الصندوق في إدارة المستخدمين، معلومات المستخدم NoCash"));

    // A second connection with its own transaction stands for the other session. The change must
    // be committed there before the dialog's user can see it.
    auto other = db->connect();
    testdb::exec(other.get(), QStringLiteral("update Users set CashAccID = 1 where UserID = 502"));
    other->transaction()->commit();
    prompts->clear();
    // The same dialog with the fields as they were: the refusal kept what had been typed. It must
    // look up the cash box afresh at this press, not keep what it found at the first.
    pressOk(dlg);
    // The payment leaves the cash box.
    EXPECT_EQ(committed("select T.AccountID from Vouchers V join Trans T on T.EntryID = V.EntryID "
                        "where T.Credit > 0"),
              QStringList{"1"});
}

TEST_F(TfmVoucherModTest, EveryWritingHandlerAsksForTheRight)
{
    TfmNewCashVoucher* dlg = startVoucher(vtReceipt);
    ASSERT_NE(dlg, nullptr);
    fill(dlg, QStringLiteral("5"), QStringLiteral("first"));
    pressOk(dlg);
    ASSERT_EQ(window->sgVouchers->rowCount(), 1);
    dlg = startVoucher(vtReceipt);   // left open while the right goes
    ASSERT_NE(dlg, nullptr);
    fill(dlg, QStringLiteral("5"), QStringLiteral("second"));

    // The user changes while the second dialog stays open, so OK is pressed below by someone
    // without the right in a dialog opened by someone who had it.
    login(501, QStringLiteral("Reader"), QStringLiteral("readers"));
    open();
    // The reader lists, but sees no writing button.
    EXPECT_EQ(window->sgVouchers->rowCount(), 1);
    EXPECT_TRUE(window->bbNewReceipt->isHidden());
    EXPECT_TRUE(window->bbPayment->isHidden());
    EXPECT_TRUE(window->bbDelete->isHidden());
    EXPECT_TRUE(window->bbReport->isVisible());

    const QString refusal = QString::fromUtf8(NoRightText);
    prompts->clear();
    // Called directly because the buttons are hidden from this user. Hiding them is not enough:
    // the handler has to ask for the right itself and return no dialog.
    EXPECT_EQ(window->bbNewReceiptClick(), nullptr);
    EXPECT_EQ(prompts->lastText(), refusal);
    prompts->clear();
    EXPECT_EQ(window->bbPaymentClick(), nullptr);
    EXPECT_EQ(prompts->lastText(), refusal);
    prompts->clear();
    // A row is chosen first, so that the delete is refused for the missing right and not for want
    // of a voucher.
    clickRow(0);
    window->bbDeleteClick();
    EXPECT_EQ(prompts->lastText(), refusal);
    prompts->clear();
    pressOk(dlg);
    EXPECT_EQ(prompts->lastText(), refusal);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(committed("select Details from Vouchers"), QStringList{"first"});
}

TEST_F(TfmVoucherModTest, OnlyTheAuthorDeletesAndOnlyWithinTheAllowedHours)
{
    for (const char* details : {"recent", "old", "theirs"}) {
        TfmNewCashVoucher* dlg = startVoucher(vtPayment);
        ASSERT_NE(dlg, nullptr);
        fill(dlg, QStringLiteral("5"), QString::fromUtf8(details));
        pressOk(dlg);
    }
    // Two hours are 120 minutes. The vouchers are set to 119 and 121 minutes old, one on each side
    // of the limit, with a minute left for the test to run.
    fmMain->AllowedHours = 2;
    // Ages measured on the server's clock.
    testdb::exec(conn, QStringLiteral("update Vouchers set InsertionTime = dateadd(-119 minute to current_timestamp) "
                                      "where Details = 'recent'"));
    testdb::exec(conn, QStringLiteral("update Vouchers set InsertionTime = dateadd(-121 minute to current_timestamp) "
                                      "where Details = 'old'"));
    // Passes the third voucher to user 501, whose login name the refusal must show. It is recent,
    // so its author is the only reason to refuse it.
    testdb::exec(conn, QStringLiteral("update Vouchers set UserID = 501 where Details = 'theirs'"));
    conn->transaction()->commit();
    // The rows were changed directly in the table, so the list is read again. The order is the
    // reverse of writing and not that of the insertion times, by which "recent" would stand above
    // "old".
    QTest::mouseClick(window->bbSearch, Qt::LeftButton);
    ASSERT_EQ(listed(TfmVoucherMod::ColDetails), (QStringList{"theirs", "old", "recent"}));

    // Clears the prompts, selects the row and presses delete. The answer to the question is set
    // before this is called, so the test counts on clear() leaving that answer in place.
    auto deleteRow = [&](int row) {
        prompts->clear();
        clickRow(row);
        QTest::mouseClick(window->bbDelete, Qt::LeftButton);
    };
    deleteRow(0);
    EXPECT_EQ(prompts->lastText(), QStringLiteral("هذا السند لايمكن حذفه إلا بواسطة المستخدم: \nReader"));
    deleteRow(1);
    EXPECT_EQ(prompts->lastText(), QStringLiteral("لا يُمكن حذف سند مضى على إدخاله أكثر من 2 ساعة"));

    // The recent one asks, and a no keeps it.
    prompts->answerQuestion(false);
    // After a no the list is unchanged, so "recent" is still row 2 for the second try.
    deleteRow(2);
    EXPECT_EQ(prompts->lastText(), QStringLiteral("هل أنت متأكد من حذف السند: recent"));
    EXPECT_EQ(committed("select count(*) from Vouchers"), QStringList{"3"});
    prompts->answerQuestion(true);
    deleteRow(2);
    EXPECT_EQ(committed("select Details from Vouchers order by Details"), (QStringList{"old", "theirs"}));
    // A cash voucher's entry has two lines. Three vouchers made six, and four remain once the
    // entry has gone with its voucher.
    EXPECT_EQ(committed("select count(*) from Trans"), QStringList{"4"});
    EXPECT_EQ(listed(TfmVoucherMod::ColDetails), (QStringList{"theirs", "old"}));
}

// A receipt whose entry brought the client to zero before the client's
// account was closed: the window's delete says why it is refused, naming the
// account, and the voucher and its entry stay.
TEST_F(TfmVoucherModTest, AVoucherAClosedAccountNeedsIsNotDeleted)
{
    // A receipt of 5 and a payment of 5 cancel out, which leaves the client at zero so that the
    // account can be closed. Taking away either one would leave 5 on a closed account.
    for (auto [type, details] : {std::pair{vtReceipt, "in"}, std::pair{vtPayment, "out"}}) {
        TfmNewCashVoucher* dlg = startVoucher(type);
        ASSERT_NE(dlg, nullptr);
        fill(dlg, QStringLiteral("5"), QString::fromUtf8(details));
        pressOk(dlg);
    }
    ASSERT_EQ(committed("select count(*) from Vouchers"), QStringList{"2"});
    ASSERT_TRUE(dmData->DisableAccount(ClientID, QStringLiteral("12"))) << dmData->LastError.toStdString();
    dmData->Commit();
    QTest::mouseClick(window->bbSearch, Qt::LeftButton);
    // The row is looked up by its details, so the test does not depend on the order of the list.
    const int row = listed(TfmVoucherMod::ColDetails).indexOf(QStringLiteral("in"));
    ASSERT_GE(row, 0);

    prompts->clear();
    // The question is answered with yes, so the voucher stays because the deletion itself was
    // refused and not because the user changed their mind.
    prompts->answerQuestion(true);
    clickRow(row);
    QTest::mouseClick(window->bbDelete, Qt::LeftButton);
    ASSERT_TRUE(fmErrorDlg->isVisible());
    EXPECT_EQ(fmErrorDlg->stTitle->text(), QStringLiteral("تعذر الحذف"));
    EXPECT_EQ(fmErrorDlg->meDetail->toPlainText(),
              QStringLiteral("الحساب \"Client\" مغلق، وحذف حركاته أو نقلها يترك له رصيداً: لا يُحذف القيد ولا يُعدَّل إلا بعد فتح الحساب"));
    EXPECT_EQ(committed("select count(*) from Vouchers"), QStringList{"2"});
    EXPECT_EQ(committed("select count(*) from Trans"), QStringList{"4"});
}

TEST_F(TfmVoucherModTest, TheTypeFilterAndTheAccountBoxChooseWhatIsListed)
{
    for (TVoucherType type : {vtReceipt, vtPayment, vtReceipt}) {
        TfmNewCashVoucher* dlg = startVoucher(type);
        ASSERT_NE(dlg, nullptr);
        fill(dlg, QStringLiteral("5"), type == vtReceipt ? QStringLiteral("in") : QStringLiteral("out"));
        pressOk(dlg);
    }
    // The untouched filter gives 2 and lists both types. The filter's value is not the place in
    // the list: entry 2, the payments, gives 1. Choosing an entry refreshes the list without the
    // search button.
    EXPECT_EQ(window->GetTypeFilter(), 2);
    EXPECT_EQ(window->sgVouchers->rowCount(), 3);
    chooseFromList(window->cbType, 2);
    EXPECT_EQ(window->GetTypeFilter(), 1);
    EXPECT_EQ(listed(TfmVoucherMod::ColDetails), QStringList{"out"});
    chooseFromList(window->cbType, 1);
    EXPECT_EQ(listed(TfmVoucherMod::ColDetails), (QStringList{"in", "in"}));

    // The box ticked without an account still lists the latest.
    QTest::mouseClick(window->cxAccount, Qt::LeftButton);
    EXPECT_TRUE(window->bbSelectAccount->isVisible());
    EXPECT_TRUE(window->laAccount->isVisible());
    // The type filter still stands at receipts, so two of the three vouchers are listed.
    QTest::mouseClick(window->bbSearch, Qt::LeftButton);
    EXPECT_EQ(window->sgVouchers->rowCount(), 2);
    // With an account: only that account's vouchers.
    window->AccountFilter = OtherClientID;
    QTest::mouseClick(window->bbSearch, Qt::LeftButton);
    EXPECT_EQ(window->sgVouchers->rowCount(), 0);
}

TEST_F(TfmVoucherModTest, ADialogLeftOpenPrintsAfterItsWindowIsClosed)
{
    TfmNewCashVoucher* dlg = startVoucher(vtReceipt);
    ASSERT_NE(dlg, nullptr);
    QPointer<TfmNewCashVoucher> guard(dlg);
    fill(dlg, QStringLiteral("5"), QStringLiteral("late"));
    // Watches the window, to make sure it is really gone before OK is pressed. The dialog must
    // then write and print without it, and there is no list left to refresh.
    QPointer<TfmVoucherMod> gone(window);
    QTest::mouseClick(window->SpeedButton1, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(gone.isNull());
    // The window has freed itself, and TearDown would otherwise delete it a second time.
    window = nullptr;
    pressOk(dlg);
    ASSERT_TRUE(closed(guard));
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(itemText(*printed.front(), "laDetails"), QStringLiteral("late"));
}

} // namespace
