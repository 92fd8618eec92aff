// The multi-cheque grid driven offscreen on a real database: a batch of each
// type inserted in one unit of work with its entries and exact total, the
// checks that stop a batch before anything is written, a failing row that
// leaves nothing of the batch, the numbers suggested from a cheque book, the
// balance warning, and the right checked where the cheques are written.

#include "ChequeFixture.h"

#include "DatePickerInput.h"
#include "Formatting.h"
#include "Hijri.h"
#include "RightCheck.h"
#include "ScriptedPrompts.h"
#include "TfmChequesMod.h"
#include "TfmErrorDlg.h"
#include "TfmMultiCheques.h"
#include "TfmSelectDay.h"
#include "THejriDatePicker.h"
#include "UserInput.h"

#include <QApplication>
#include <QHeaderView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <initializer_list>
#include <utility>
#include <vector>

namespace {

using testdb::exec;
using M = TfmMultiCheques;

class TfmMultiChequesTest : public ChequeFixture
{
protected:
    ScopedScriptedPrompts prompts;
    QPointer<TfmMultiCheques> window;

    void SetUp() override
    {
        ChequeFixture::SetUp();
        // A branch private to the other group, with an account under it.
        execAll({
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType, IsPrivate, GroupID) values (30, 0, 'Secret', 1, '3', 2, 1, 20)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (31, 30, 'Hidden', 1, '31', 1)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (8, 9, 'Retired', 0, '18', 1)",
        });
        conn->transaction()->commit();
    }

    void TearDown() override
    {
        if (window)
            window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ChequeFixture::TearDown();
    }

    // The window prepared, with the type chosen from its list.
    void open(int direction)
    {
        window = new TfmMultiCheques();
        ASSERT_TRUE(window->Prepare());
        chooseFromList(window->cbDirection, direction);
    }

    // A row as the user types it: number, bank (picked), drawer's bank name,
    // account number (when typed), payee, amount, due date, account, details.
    // Cells given as nullptr stay as they are.
    void fill(int row, std::initializer_list<const char*> cells)
    {
        while (window->sgCheques->rowCount() <= row)
            window->bbAddRowCredit->click();
        int col = 0;
        for (const char* text : cells) {
            if (text)
                window->SetCellText(row, col, QString::fromUtf8(text));
            ++col;
        }
    }

    static std::string due(int days)
    {
        return QDate::currentDate().addDays(days).toString(QStringLiteral("dd/MM/yyyy")).toStdString();
    }

    // Added by the user: confirmation answered yes.
    void add()
    {
        prompts->answerQuestion(true);
        window->bbOk->click();
    }

    QStringList cheques()
    {
        return committed(QStringLiteral(
            "select ChequeNum, BankName, AccountNo, Title, ChequeValue, Direction, DebitAccID, CreditAccID, Details, "
            "StateID, GroupID from Cheques order by ChequeID"));
    }
    QStringList committed(const QString& sql)
    {
        conn->transaction()->commit();
        return testdb::rows(conn, sql);
    }
    int count(const char* table)
    {
        return committed(QStringLiteral("select count(*) from ") + QString::fromUtf8(table)).value(0).toInt();
    }
};

TEST_F(TfmMultiChequesTest, OutgoingRowsAreInsertedTogetherWithTheirEntriesAndAnExactTotal)
{
    open(0);
    EXPECT_TRUE(window->sgCheques->isColumnHidden(M::ColBankName));
    EXPECT_FALSE(window->sgCheques->isColumnHidden(M::ColBank));
    EXPECT_TRUE(window->cbBank->isHidden());
    EXPECT_EQ(window->sgCheques->horizontalHeaderItem(M::ColAccount)->text(),
              QStringLiteral("الحساب المدين (آخذ/مستفيد)"));
    window->edTitle->setText(QStringLiteral("general"));
    const std::string later = due(10);
    fill(0, {"1001", "البنك العربي", nullptr, nullptr, "Payee A", "0.1", later.c_str(), "[15] Supplier", "rent"});
    // The bank picked gives the account number; it is not typed.
    EXPECT_EQ(window->CellText(0, M::ColAccountNo), QStringLiteral("777"));
    fill(2, {"1002", "البنك العربي", nullptr, nullptr, "Payee B", "0.2", later.c_str(), "[16] Customer", ""});
    window->UpdateTotals();
    EXPECT_EQ(window->laCount->text(), QStringLiteral("2"));   // the blank row between is skipped
    EXPECT_EQ(window->laTotal->text(), QStringLiteral("0.30"));

    add();
    // The bank's ledger holds nothing, which only warns: the batch goes in
    // and the window closes.
    EXPECT_EQ(prompts->lastText(), QStringLiteral("تم إدراج 2 شيك"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window);
    EXPECT_EQ(cheques(), (QStringList{
                             QStringLiteral("1001|البنك العربي|777|Payee A|0.1|1|5|3|rent|1|10"),
                             QStringLiteral("1002|البنك العربي|777|Payee B|0.2|1|6|3|general|1|10"),
                         }));
    EXPECT_EQ(count("ChequeTrans"), 2);
    EXPECT_EQ(committed(QStringLiteral("select TransType, TransValue from TransTitles order by EntryID")),
              (QStringList{QStringLiteral("2|0.1"), QStringLiteral("2|0.2")}));
    EXPECT_EQ(committed(QStringLiteral("select AccountID, Debit, Credit, Details from Trans order by TransID")),
              (QStringList{QStringLiteral("5|0.1|0|rent"), QStringLiteral("3|0|0.1|rent"),
                           QStringLiteral("6|0.2|0|general"), QStringLiteral("3|0|0.2|general")}));
}

TEST_F(TfmMultiChequesTest, EnterMovesAlongTheRowResolvesTheAccountAndOpensTheNextRow)
{
    open(0);
    auto enterAt = [this](int row, int col) {
        window->sgCheques->setCurrentCell(row, col);
        window->sgCheques->setFocus();
        QTest::keyClick(window->sgCheques, Qt::Key_Return);
        return std::make_pair(window->sgCheques->currentRow(), window->sgCheques->currentColumn());
    };
    // From the bank to the account number: the hidden drawer's bank column
    // is skipped.
    EXPECT_EQ(enterAt(0, M::ColBank), std::make_pair(0, int(M::ColAccountNo)));
    // A typed code becomes the account's caption; a hidden account is not
    // found and the text stays.
    window->SetCellText(0, M::ColAccount, QStringLiteral("15"));
    EXPECT_EQ(enterAt(0, M::ColAccount), std::make_pair(0, int(M::ColDetails)));
    EXPECT_EQ(window->CellText(0, M::ColAccount), QStringLiteral("[15] Supplier"));
    window->SetCellText(0, M::ColAccount, QStringLiteral("31"));
    enterAt(0, M::ColAccount);
    EXPECT_EQ(window->CellText(0, M::ColAccount), QStringLiteral("31"));
    // The last cell of the last row opens a new row and counts the rows.
    window->SetCellText(0, M::ColValue, QStringLiteral("12.5"));
    EXPECT_EQ(enterAt(0, M::ColDetails), std::make_pair(1, int(M::ColNum)));
    EXPECT_EQ(window->sgCheques->rowCount(), 2);
    EXPECT_EQ(window->laCount->text(), QStringLiteral("1"));
    EXPECT_EQ(window->laTotal->text(), QStringLiteral("12.50"));
}

// Keys as a user types them: each press and each release goes to whichever
// widget has the focus at that moment (a cell's editor, the grid, a dialog).
void typeKeys(const QString& Text)
{
    for (const QChar c : Text)
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
}

// Enter pressed, the events it queued handled (a cell's editor closes), then
// released.
void pressEnter()
{
    QTest::keyPress(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Return);
}

TEST_F(TfmMultiChequesTest, ARowTypedFromTheKeyboardCountsAsItGoesAndAsksForAMissingAccount)
{
    fmSelectDay = new TfmSelectDay();
    open(0);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTableWidget* grid = window->sgCheques;
    grid->setFocus();
    grid->setCurrentCell(0, M::ColNum);
    typeKeys(QStringLiteral("44"));
    pressEnter();
    EXPECT_EQ(grid->currentColumn(), int(M::ColBank));
    window->SetCellText(0, M::ColBank, QStringLiteral("البنك العربي"));
    grid->setCurrentCell(0, M::ColTitle);
    typeKeys(QStringLiteral("P"));
    pressEnter();
    ASSERT_EQ(grid->currentColumn(), int(M::ColValue));
    typeKeys(QStringLiteral("12.5"));
    // The count and the total follow the amount once its cell is left.
    // Enter on the amount opens the day picker, which Enter confirms; the
    // release of that Enter comes to the grid once the picker has closed,
    // and fills in nothing.
    bool picked = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!fmSelectDay->isVisible())
            return;
        watch.stop();
        picked = QTest::qWaitForWindowActive(fmSelectDay);
        fmSelectDay->deDay->SetDate(QDateTime(QDate::currentDate().addDays(5), QTime(0, 0)));
        fmSelectDay->bbSelect->setFocus();
        QTest::keyPress(QApplication::focusWidget(), Qt::Key_Return);
    });
    watch.start(0);
    pressEnter();
    watch.stop();
    if (fmSelectDay->isVisible())
        fmSelectDay->reject();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(picked);
    EXPECT_EQ(window->laCount->text(), QStringLiteral("1"));
    EXPECT_EQ(window->laTotal->text(), QStringLiteral("12.50"));
    EXPECT_EQ(window->CellText(0, M::ColDate).toStdString(), due(5));
    EXPECT_EQ(grid->currentColumn(), int(M::ColAccount));
    EXPECT_EQ(window->CellText(0, M::ColAccount), QString());
    EXPECT_TRUE(prompts->messages().empty()) << prompts->lastText().toStdString();

    // Enter on the empty account cell says so and fills in nothing.
    grid->setFocus();
    pressEnter();
    EXPECT_EQ(prompts->lastText(), M::NoAccountText);
    EXPECT_EQ(window->CellText(0, M::ColAccount), QString());
    EXPECT_EQ(grid->currentColumn(), int(M::ColAccount));

    // The first code typed resolves.
    grid->setFocus();
    typeKeys(QStringLiteral("15"));
    pressEnter();
    EXPECT_EQ(window->CellText(0, M::ColAccount), QStringLiteral("[15] Supplier"));
    EXPECT_EQ(grid->currentColumn(), int(M::ColDetails));

    // A second row's amount counts as soon as it is typed in.
    window->bbAddRowCredit->click();
    grid->setCurrentCell(1, M::ColValue);
    grid->setFocus();
    typeKeys(QStringLiteral("7"));
    grid->setFocus();   // the cell is left
    grid->setCurrentCell(1, M::ColTitle);
    EXPECT_EQ(window->laCount->text(), QStringLiteral("2"));
    EXPECT_EQ(window->laTotal->text(), QStringLiteral("19.50"));
    delete fmSelectDay;
    fmSelectDay = nullptr;
}

TEST_F(TfmMultiChequesTest, UnderTheHijriCalendarTheGridWritesAndReadsHijriDates)
{
    // The calendar as the settings store it.
    exec(conn, QStringLiteral("update Config set ParamList = 'PurchaseAccountID=0,TaxAccountID=0,Calender=1'"));
    conn->transaction()->commit();
    dmData->Commit();
    ASSERT_TRUE(fmConfig->LoadConfig());
    ASSERT_TRUE(fmConfig->IsHijri());
    struct Gregorian { ~Gregorian() { SetHijriMode(false); } } restore;
    const auto hijri = [](const QDate& Date) {
        quint16 y = 0, m = 0, d = 0;
        ToHijri(Date, y, m, d);
        return QStringLiteral("%1-%2-%3").arg(d).arg(m).arg(y);
    };

    fmSelectDay = new TfmSelectDay();
    open(0);
    // Picked with the day picker: written as a Hijri day.
    const QDate picked = QDate::currentDate().addDays(12);
    QTimer::singleShot(0, fmSelectDay, [picked] {
        fmSelectDay->deDay->SetDate(QDateTime(picked, QTime(0, 0)));
        QTest::mouseClick(fmSelectDay->bbSelect, Qt::LeftButton);
        if (fmSelectDay->isVisible())
            fmSelectDay->reject();
    });
    window->sgCheques->setCurrentCell(0, M::ColDate);
    window->sgChequesDblClick();
    EXPECT_EQ(window->CellText(0, M::ColDate), hijri(picked));
    delete fmSelectDay;
    fmSelectDay = nullptr;
    fill(0, {"71", "البنك العربي", nullptr, nullptr, "P", "10", nullptr, "[15] Supplier", "picked"});
    // Typed as a Hijri day in the second row.
    const QDate typed = QDate::currentDate().addDays(40);
    const QByteArray typedText = hijri(typed).toUtf8();
    fill(1, {"72", "البنك العربي", nullptr, nullptr, "P", "20", typedText.constData(), "[15] Supplier", "typed"});
    add();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("تم إدراج 2 شيك"));
    EXPECT_EQ(committed(QStringLiteral("select ChequeNum, cast(ChequeDate as date) from Cheques order by ChequeNum")),
              (QStringList{QStringLiteral("71|") + picked.toString(Qt::ISODate),
                           QStringLiteral("72|") + typed.toString(Qt::ISODate)}));

    // The cheques window lists them with their Hijri due days.
    auto* cheques = new TfmChequesMod();
    cheques->show();
    QStringList shown;
    for (int r = 0; r < cheques->sgCheques->rowCount(); ++r)
        shown << cheques->sgCheques->item(r, TfmChequesMod::ColDate)->text();
    EXPECT_EQ(shown, (QStringList{FormatDate(QDateTime(typed, QTime(0, 0))), FormatDate(QDateTime(picked, QTime(0, 0)))}));
    EXPECT_NE(shown.value(0), typed.toString(Qt::ISODate));
    cheques->close();
}

TEST_F(TfmMultiChequesTest, TheDayPickerWritesTheDueDateButNoneTooFarBack)
{
    fmSelectDay = new TfmSelectDay();
    open(0);
    auto pick = [this](int days) {
        QTimer::singleShot(0, fmSelectDay, [days] {
            fmSelectDay->deDay->SetDate(QDateTime(QDate::currentDate().addDays(days), QTime(0, 0)));
            QTest::mouseClick(fmSelectDay->bbSelect, Qt::LeftButton);
            if (fmSelectDay->isVisible())
                fmSelectDay->reject();
        });
        window->sgCheques->setCurrentCell(0, M::ColDate);
        window->sgChequesDblClick();
    };
    pick(20);
    EXPECT_EQ(window->CellText(0, M::ColDate).toStdString(), due(20));
    EXPECT_EQ(window->sgCheques->currentColumn(), int(M::ColAccount));
    prompts->clear();
    pick(-40);
    EXPECT_EQ(prompts->lastText(), QStringLiteral("لا يُمكن إدخال تاريخ أقدم من 31 يوم"));
    EXPECT_EQ(window->CellText(0, M::ColDate).toStdString(), due(20));
    delete fmSelectDay;
    fmSelectDay = nullptr;
}

// A due date typed into the grid is day, month and year as typed, in the
// calendar of the settings, whatever the separator, leading zeros or kind of
// digits. A text that is no date (a month 13, a day past the month, the
// parts in another order) is never another date: OK names the row and the
// column, the cell keeps the text and shows it, and no cheque is added.
TEST_F(TfmMultiChequesTest, ADueDateTypedIntoTheGridIsTheDateTypedOrIsRefusedNamingTheCell)
{
    struct Gregorian { ~Gregorian() { SetHijriMode(false); } } restore;
    struct Row { const char* typed; int year, month, day; };   // year 0: refused
    struct Calendar { bool hijri; std::vector<Row> rows; };
    const Calendar calendars[] = {
        {false, {{"5/3/2027", 2027, 3, 5}, {"05-03-2027", 2027, 3, 5}, {"٣١.١٢.٢٠٢٧", 2027, 12, 31},
                 {"31/02/2027", 0, 0, 0}, {"5/13/2027", 0, 0, 0}, {"2027-03-05", 0, 0, 0}, {"5/3", 0, 0, 0}}},
        {true, {{"5/3/1449", 1449, 3, 5}, {"٠٥-٠٣-١٤٤٩", 1449, 3, 5}, {"29.12.1449", 1449, 12, 29},
                {"5/13/1449", 0, 0, 0}, {"31/1/1449", 0, 0, 0}, {"1449/3/5", 0, 0, 0}}},
    };
    int number = 2000;
    for (const Calendar& calendar : calendars) {
        // The calendar as the settings store it.
        exec(conn, QStringLiteral("update Config set ParamList = 'PurchaseAccountID=0,TaxAccountID=0,Calender=%1'")
                       .arg(calendar.hijri ? 1 : 0));
        conn->transaction()->commit();
        dmData->Commit();
        ASSERT_TRUE(fmConfig->LoadConfig());
        ASSERT_EQ(fmConfig->IsHijri(), calendar.hijri);
        for (const Row& r : calendar.rows) {
            const QString typed = QString::fromUtf8(r.typed);
            SCOPED_TRACE(r.typed);
            ++number;
            prompts->clear();
            // Opened as the cheques window opens it, the type of cheques
            // taken with the arrow key.
            window = new TfmMultiCheques();
            ASSERT_TRUE(window->Prepare());
            window->show();
            ASSERT_TRUE(QTest::qWaitForWindowActive(window));
            ASSERT_EQ(QApplication::focusWidget(), window->cbDirection);
            typeAhead(QStringLiteral("\u2193"));
            ASSERT_EQ(window->cbDirection->currentIndex(), 0);
            const QByteArray chequeNo = QByteArray::number(number);
            fill(0, {chequeNo.constData(), "البنك العربي", nullptr, nullptr, "Payee", nullptr, nullptr, "[15] Supplier",
                     "rent"});
            // A click into the amount, then the amount and the day typed in
            // one go, each ended by Enter.
            QTableWidget* grid = window->sgCheques;
            const QModelIndex amount = grid->model()->index(0, M::ColValue);
            grid->scrollTo(amount);   // as the user scrolls to it
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(amount).center());
            typeAhead(QStringLiteral("10\n") + typed + QStringLiteral("\n"));
            EXPECT_EQ(window->CellText(0, M::ColValue), QStringLiteral("10"));
            EXPECT_EQ(window->CellText(0, M::ColDate), typed);
            EXPECT_EQ(grid->currentColumn(), int(M::ColAccount));
            const int before = count("Cheques");
            if (r.year != 0) {
                add();
                EXPECT_EQ(prompts->lastText(), QStringLiteral("تم إدراج 1 شيك"));
                const QDate expected = calendarDay(calendar.hijri, r.year, r.month, r.day);
                EXPECT_EQ(committed(QStringLiteral("select cast(ChequeDate as date) from Cheques where ChequeNum = ")
                                    + QString::number(number)),
                          QStringList{expected.toString(Qt::ISODate)});
            } else {
                window->bbOk->click();
                ASSERT_EQ(prompts->messages().size(), 1u) << prompts->lastText().toStdString();
                EXPECT_EQ(prompts->lastText(), QStringLiteral("السطر 1: ")
                                                   + notADateText(QStringLiteral("تاريخ صرف الشيك"), typed, calendar.hijri));
                EXPECT_TRUE(window->isVisible());
                EXPECT_EQ(window->CellText(0, M::ColDate), typed);
                EXPECT_EQ(grid->currentRow(), 0);
                EXPECT_EQ(grid->currentColumn(), int(M::ColDate));
                EXPECT_EQ(count("Cheques"), before);
                window->close();
            }
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}

TEST_F(TfmMultiChequesTest, TheBalanceWarningNamesTheBankThatCannotCoverItsRows)
{
    open(0);
    const std::string later = due(5);
    fill(0, {"1", "البنك العربي", nullptr, nullptr, "P", "5000", later.c_str(), "[15] Supplier", "d"});
    EXPECT_TRUE(window->laBalanceWarning->isHidden());
    window->CheckBalances();
    EXPECT_FALSE(window->laBalanceWarning->isHidden());
    EXPECT_EQ(window->laBalanceWarning->text(), QStringLiteral("الرصيد لايكفي في حساب البنك العربي"));

    // 6,000 in the bank and 2,000 of waiting cheques do not cover 5,000 more;
    // they cover 4,000.
    int entry = 0;
    ASSERT_TRUE(dmData->AddTransTitle(entry = dmData->GetNewEntryID(), Group, QStringLiteral("deposit"), 2, 0, 6000,
                                      QDateTime(), QString()));
    ASSERT_TRUE(dmData->AddTrans(BankAcc, entry, 2, QStringLiteral("deposit"), 0, 6000));
    ASSERT_TRUE(dmData->AddTrans(Cash, entry, 2, QStringLiteral("deposit"), 6000, 0));
    ASSERT_TRUE(dmData->CheckEntry(entry, true)) << dmData->LastError.toStdString();
    insert(TChequeDirection::cdOutgoing, 2000, 900);
    window->CheckBalances();
    EXPECT_FALSE(window->laBalanceWarning->isHidden());
    window->SetCellText(0, M::ColValue, QStringLiteral("4000"));
    window->CheckBalances();
    EXPECT_TRUE(window->laBalanceWarning->isHidden());
}

TEST_F(TfmMultiChequesTest, ABatchThatFailsTheChecksWritesNothing)
{
    const std::string later = due(3);
    const std::string old = due(-40);
    struct Case {
        const char* what;
        std::initializer_list<const char*> row;
        QStringList messages;
        bool totalsError;
    };
    const Case cases[] = {
        {"only the amount", {nullptr, nullptr, nullptr, nullptr, nullptr, "50"}, {M::IncompleteText}, false},
        {"no details at all", {"7", "البنك العربي", nullptr, nullptr, "P", "50", later.c_str(), "[15] Supplier", ""},
         {M::IncompleteText}, false},
        {"due 40 days back",
         {"7", "البنك العربي", nullptr, nullptr, "P", "50", old.c_str(), "[15] Supplier", "d"},
         {QStringLiteral("لا يُمكن إدخال تاريخ أقدم من 31 يوم"), M::IncompleteText}, false},
        {"an amount that is no number",
         {"7", "البنك العربي", nullptr, nullptr, "P", "5o", later.c_str(), "[15] Supplier", "d"},
         {M::IncompleteText}, true},
        {"a missing account",
         {"7", "البنك العربي", nullptr, nullptr, "P", "50", later.c_str(), "[99] Nothing", "d"},
         {QStringLiteral("الحساب [99] Nothing غير موجود")}, false},
        {"a disabled account",
         {"7", "البنك العربي", nullptr, nullptr, "P", "50", later.c_str(), "[18] Retired", "d"},
         {QStringLiteral("الحساب [18] Retired غير موجود")}, false},
        {"an account of a branch the user may not see",
         {"7", "البنك العربي", nullptr, nullptr, "P", "50", later.c_str(), "[31] Hidden", "d"},
         {QStringLiteral("الحساب [31] Hidden غير موجود")}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(0);
        fill(0, c.row);
        prompts->clear();
        fmErrorDlg->close();
        window->bbOk->click();   // no question is asked: the script has none
        QStringList shown;
        for (const auto& m : prompts->messages())
            shown << m.text;
        EXPECT_EQ(shown, c.messages);
        EXPECT_EQ(fmErrorDlg->isVisible(), c.totalsError);
        if (c.totalsError) {
            EXPECT_EQ(fmErrorDlg->stTitle->text(), QStringLiteral("خطأ في قراءة قيمة الشيكات"));
        }
        EXPECT_TRUE(window->isVisible());
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    fmErrorDlg->close();
    EXPECT_EQ(count("Cheques"), 0);
    EXPECT_EQ(count("TransTitles"), 0);
}

TEST_F(TfmMultiChequesTest, OneFailingRowLeavesNothingOfTheBatch)
{
    open(0);
    const std::string later = due(3);
    for (int r = 0; r < 5; ++r) {
        const std::string number = std::to_string(2000 + r);
        // The third row names a bank that is not one of the listed banks.
        const char* bank = r == 2 ? "Unknown bank" : "البنك العربي";
        fill(r, {number.c_str(), bank, nullptr, "777", "P", "10", later.c_str(), "[15] Supplier", "d"});
    }
    add();
    ASSERT_TRUE(fmErrorDlg->isVisible());
    EXPECT_EQ(fmErrorDlg->stTitle->text(), QStringLiteral("حدث خطأ أثناء إدراج الشيكات"));
    fmErrorDlg->close();
    // A later commit of the shared transaction stores nothing of it.
    dmData->Commit();
    EXPECT_EQ(count("Cheques"), 0);
    EXPECT_EQ(count("ChequeTrans"), 0);
    EXPECT_EQ(count("TransTitles"), 0);
    EXPECT_EQ(count("Trans"), 0);
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->sgCheques->rowCount(), 5);   // kept for correction
}

TEST_F(TfmMultiChequesTest, IncomingAndLocalRowsTakeTheirBanksAccounts)
{
    const std::string later = due(3);
    open(1);
    EXPECT_FALSE(window->cbBank->isHidden());
    EXPECT_TRUE(window->sgCheques->isColumnHidden(M::ColBank));
    EXPECT_EQ(window->sgCheques->horizontalHeaderItem(M::ColAccount)->text(),
              QStringLiteral("الحساب الدائن (مُعطي/كاتب الشيك)"));
    // The caption is read whole.
    {
        const QHeaderView* header = window->sgCheques->horizontalHeader();
        EXPECT_GE(header->sectionSize(M::ColAccount), header->sectionSizeHint(M::ColAccount));
    }
    chooseFromList(window->cbBank, 0);
    fill(0, {"501", nullptr, "Drawer bank", "55", "Us", "70.25", later.c_str(), "[16] Customer", "sale"});
    add();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("تم إدراج 1 شيك"));

    open(2);
    EXPECT_TRUE(window->sgCheques->isColumnHidden(M::ColAccount));
    fill(0, {"601", "البنك العربي", nullptr, nullptr, "Staff", "30", later.c_str(), nullptr, "salaries"});
    add();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("تم إدراج 1 شيك"));

    EXPECT_EQ(cheques(), (QStringList{
                             QStringLiteral("501|Drawer bank|55|Us|70.25|2|4|6|sale|1|10"),
                             QStringLiteral("601|البنك العربي|777|Staff|30|3|NULL|2|salaries|1|10"),
                         }));
    // Only the incoming cheque posts an entry.
    EXPECT_EQ(committed(QStringLiteral("select AccountID, Debit, Credit from Trans order by TransID")),
              (QStringList{QStringLiteral("4|70.25|0"), QStringLiteral("6|0|70.25")}));
}

TEST_F(TfmMultiChequesTest, ABookManagedBankSuggestsTheNextNumbersFromTheGrid)
{
    TBankInfo bank;
    bank.BankName = QStringLiteral("Book bank");
    bank.AccountID = BankAcc;
    bank.OrigAccountID = OrigAcc;
    bank.ReceivedAccountID = RecAcc;
    bank.AccountNo = QStringLiteral("888");
    bank.BookManagement = true;
    ASSERT_TRUE(store->InsertBank(bank)) << store->GetLastError().toStdString();
    dmData->Commit();
    const int bookBank = committed(QStringLiteral("select max(BankID) from Banks")).value(0).toInt();
    TChequeBook book;
    book.BankID = bookBank;
    book.FromChequeNo = 100;
    book.ToChequeNo = 150;
    book.Enabled = true;
    ASSERT_TRUE(store->InsertBook(book)) << store->GetLastError().toStdString();
    dmData->Commit();
    int entry = 0;
    ASSERT_GT(store->InsertCheque(Group, bookBank, 120, QStringLiteral("888"), QStringLiteral("P"), 5, today(), today(),
                                  OrigAcc, Supplier, TChequeDirection::cdOutgoing, QStringLiteral("d"),
                                  QStringLiteral("Book bank"), entry, true),
              0)
        << store->GetLastError().toStdString();

    open(0);
    for (int r = 0; r < 3; ++r)
        fill(r, {nullptr, "Book bank"});
    EXPECT_EQ(window->CellText(0, M::ColNum), QStringLiteral("121"));
    EXPECT_EQ(window->CellText(1, M::ColNum), QStringLiteral("122"));
    EXPECT_EQ(window->CellText(2, M::ColNum), QStringLiteral("123"));
    EXPECT_EQ(window->CellText(2, M::ColAccountNo), QStringLiteral("888"));
}

TEST_F(TfmMultiChequesTest, AUserWithoutTheChequesRightInsertsNothing)
{
    open(0);
    const std::string later = due(3);
    fill(0, {"1", "البنك العربي", nullptr, nullptr, "P", "10", later.c_str(), "[15] Supplier", "d"});
    exec(conn, QStringLiteral("update Roles set Functions = 'chqrdr' where RoleName = 'teller'"));
    conn->transaction()->commit();
    login(ClerkID, QStringLiteral("Clerk"), QStringLiteral("teller"));
    prompts->clear();
    window->bbOk->click();
    EXPECT_EQ(prompts->lastText(), QString::fromUtf8(NoRightText));
    EXPECT_FALSE(window->InsertCheques());
    EXPECT_EQ(count("Cheques"), 0);

    // The cheques window neither offers nor opens the grid.
    auto* cheques = new TfmChequesMod();
    cheques->show();
    EXPECT_TRUE(cheques->bbInsertMultiCheques->isHidden());
    prompts->clear();
    cheques->sertMultiChequesClick();
    EXPECT_EQ(prompts->lastText(), QString::fromUtf8(NoRightText));
    EXPECT_EQ(cheques->findChild<TfmMultiCheques*>(), nullptr);
    cheques->close();
}

} // namespace
