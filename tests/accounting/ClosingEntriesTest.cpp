// Closing entries of chosen accounts into a closing account, the transfer of
// balances through an intermediate account into the new year, and the
// voucher-number generator, all through their windows.

#include "TfmCloseAccounts.h"
#include "TfmSetTransNum.h"
#include "Hijri.h"
#include "TfmConfig.h"
#include "THejriDatePicker.h"

#include "AppTest.h"
#include "LargeAmounts.h"
#include "Money.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "PostingOptions.h"
#include "ScriptedPrompts.h"
#include "TAccount.h"
#include "THejriDatePicker.h"
#include "TdmData.h"
#include "TfmAccountingMod.h"
#include "TfmAccountsTree.h"
#include "TfmErrorDlg.h"
#include "TfmMain.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// Failures name the texts rather than their bytes.
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

using testdb::addAccount;
using testdb::exec;

// The clerk is a member of posting group 10 and the loner of none, which is what makes Setup
// refuse the loner. Both have the same role.
constexpr int ClerkID = 500;
constexpr int LonerID = 501;

// The last message of a refused run, in closing mode and in transfer mode. A more specific
// message, if there is one, comes just before it.
const QString ClosingFailed = QStringLiteral("لم تتم عملية اﻹغلاق");
const QString TransferFailed = QStringLiteral("لم تتم عملية الترحيل");

QDateTime at(const char* iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// The chart:
//   1 [1] Assets: 2 [11] Cash, 3 [12] Bank, 4 [13] Idle
//   5 [2] Income: 6 [21] Sales
//   7 [3] Closing: 8 [31] Year close, 9 [32] Carry
//   10 [4] Nothing: an empty branch
// Balances at the end of 2023: Cash 520.25 debit (and 7 more on 1 January
// 2024), Bank 100 credit, Idle 0, Sales 300 credit.
class ClosingEntriesTest : public AppTest
{
protected:
    // The engine of the test's database.
    virtual TestDatabase::Mode mode() const { return TestDatabase::Mode::Embedded; }

    // Builds the ledger, commits it, and only then connects the application. Derived tests change
    // the engine through mode() alone and get the same rows.
    void SetUp() override
    {
        // Comes before the database is opened, so that a machine without a server skips the test
        // instead of failing in openDatabase.
        ZELKAF_SKIP_WITHOUT_SERVER(mode());
        openDatabase(mode());
        usePrivatePaths();
        testdb::addRole(conn, QStringLiteral("keeper"), QStringLiteral("accadm"));
        testdb::addUser(conn, ClerkID, QStringLiteral("Clerk"), QStringLiteral("The clerk"), QStringLiteral("keeper"));
        testdb::addUser(conn, LonerID, QStringLiteral("Loner"), QStringLiteral("No group"), QStringLiteral("keeper"));
        // Replaces whatever settings row the new database came with, so that exactly the one added
        // next applies.
        exec(conn, QStringLiteral("delete from Config"));
        testdb::addConfig(conn, at("2020-01-01T00:00:00"));
        execAll({
            "insert into Groups (GroupID, GroupName, EntryAllowed) values (10, 'ten', 1)",
            "insert into UserGroups (UserID, GroupID) values (500, 10)",
        });
        addAccount(conn, 1, 0, 2, QStringLiteral("1"), QStringLiteral("Assets"));
        addAccount(conn, 2, 1, 1, QStringLiteral("11"), QStringLiteral("Cash"));
        addAccount(conn, 3, 1, 1, QStringLiteral("12"), QStringLiteral("Bank"));
        addAccount(conn, 4, 1, 1, QStringLiteral("13"), QStringLiteral("Idle"));
        addAccount(conn, 5, 0, 2, QStringLiteral("2"), QStringLiteral("Income"));
        addAccount(conn, 6, 5, 1, QStringLiteral("21"), QStringLiteral("Sales"));
        addAccount(conn, 7, 0, 2, QStringLiteral("3"), QStringLiteral("Closing"));
        addAccount(conn, 8, 7, 1, QStringLiteral("31"), QStringLiteral("Year close"));
        addAccount(conn, 9, 7, 1, QStringLiteral("32"), QStringLiteral("Carry"));
        addAccount(conn, 10, 0, 2, QStringLiteral("4"), QStringLiteral("Nothing"));
        // These ten lines belong to entry 1 and have no title row. The tests rely on both facts:
        // entryCount() starts at 0, and a refused run must leave exactly ten lines.
        line(2, 500, 0, "2023-06-01T10:00:00");
        line(2, 20.25, 0, "2023-12-31T23:59:00");   // on the closing day: closed
        line(2, 7, 0, "2024-01-01T00:00:00");       // the next day: not closed
        line(3, 0, 100, "2023-03-01T09:00:00");
        line(4, 50, 0, "2023-02-01T09:00:00");
        line(4, 0, 50, "2023-02-02T09:00:00");
        line(6, 0, 300, "2023-06-01T10:00:00");
        // Together with the two lines below it makes the ledger balance: 977.25 on either side. At
        // the end of 2023 this account stands at 400 - 520.25 = -120.25, which the closing test
        // brings to zero.
        line(8, 0, 520.25, "2023-06-01T10:00:00");  // balances the lines above
        line(8, 0, 7, "2024-01-01T00:00:00");
        line(8, 400, 0, "2023-03-01T09:00:00");
        // The generators hold the last value given out, so the first entry a test posts gets
        // voucher number 41 and entry id 101, and a second one 42 and 102.
        exec(conn, QStringLiteral("set generator GenTransNum to 40"));
        exec(conn, QStringLiteral("set generator EntryIDGen to 100"));
        conn->transaction()->commit();

        connectData();
        createSettingsWindows();
        loginAs(ClerkID, QStringLiteral("Clerk"), QStringLiteral("keeper"));
        // The shared account picker that pick() drives through the global pointer; it has to exist
        // before a window's select button is clicked.
        fmAccountsTree = new TfmAccountsTree();
    }

    void TearDown() override
    {
        // Null when the window has already closed and freed itself, since the pointer is guarded;
        // deleting null does nothing.
        delete window;
        delete fmAccountsTree;
        AppTest::TearDown();
    }

    void line(int account, double debit, double credit, const char* time)
    {
        // Does not commit. SetUp commits after the last line, and a test that adds lines later
        // must commit here and on dmData before the application can see them.
        exec(conn,
             QStringLiteral("insert into Trans (TransID, TransTime, AccountID, Debit, Credit, EntryID, UserName, "
                            "TransType) values (0, :T, :A, :D, :C, 1, 'u', 1)"),
             {{QStringLiteral("T"), at(time)}, {QStringLiteral("A"), account}, {QStringLiteral("D"), debit},
              {QStringLiteral("C"), credit}});
    }

    // Picks the caption in the shared picker once the window's button opens it.
    void pick(QPushButton* button, const QString& caption)
    {
        // Queued before the click, because the click does not return until the modal picker is
        // closed. The timer fires inside the picker's own event loop, makes the choice and so lets
        // the click return.
        QTimer::singleShot(0, [caption] {
            ASSERT_EQ(QApplication::activeModalWidget(), fmAccountsTree);
            fmAccountsTree->LocateCaption(caption);
            QTest::mouseClick(fmAccountsTree->bbSelect, Qt::LeftButton);
            // If the selection did not close the picker, it is closed here; otherwise its event
            // loop would go on and the test would hang.
            if (fmAccountsTree->isVisible())
                fmAccountsTree->reject();
        });
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Mode 0 closes accounts and mode 1 transfers balances into a new year. The caller's dates
    // replace the defaults that Setup filled in; without a transfer date that default stays.
    void open(int mode, const QDate& closeDate, const QDate& transferDate = QDate())
    {
        window = new TfmCloseAccounts();
        ASSERT_TRUE(window->Setup(&module, mode));
        window->show();
        window->deCloseDate->SetDate(closeDate);
        if (transferDate.isValid())
            window->deTransToDate->SetDate(transferDate);
    }

    // Committed rows, read on a second attachment.
    QStringList committed(const QString& sql)
    {
        // A separate attachment sees committed rows only, so what the application wrote but did
        // not commit, or rolled back, cannot satisfy an expectation.
        auto other = db->connect();
        return testdb::rows(other.get(), sql);
    }

    QStringList entryLines(int entryID)
    {
        // Each row comes back as one text with its columns joined by "|". Ordering by TransID
        // checks the order of posting too: the chosen accounts first, the closing or intermediate
        // account last.
        return committed(QStringLiteral("select AccountID, Debit, Credit, Details, TransType, TransTime from Trans "
                                        "where EntryID = %1 order by TransID").arg(entryID));
    }

    QString entryTitle(int entryID)
    {
        // An entry without a title row gives an empty text, so a missing entry shows up as a plain
        // mismatch.
        return committed(QStringLiteral("select Title, TransType, Num, TransValue, TransTime, GroupID from TransTitles "
                                        "where EntryID = %1").arg(entryID)).value(0);
    }

    // Debit minus credit of the account's committed lines up to a time.
    double balance(int account, const char* upTo)
    {
        // The time is inclusive, and an account without lines gives 0 rather than null. A positive
        // result is a debit balance.
        auto other = db->connect();
        return testdb::scalar(other.get(),
                              QStringLiteral("select coalesce(sum(Debit - Credit), 0) from Trans where AccountID = %1 "
                                             "and TransTime <= :T").arg(account),
                              {{QStringLiteral("T"), at(upTo)}}).toDouble();
    }

    // Counts title rows, so the lines the fixture wrote directly do not count.
    int entryCount() { return committed(QStringLiteral("select EntryID from TransTitles")).size(); }

    // Stands in for the window that opens the closing window. It is never shown by the tests, so
    // finding it visible after a run proves that the closing window brought it back.
    QWidget module;
    // A guarded pointer: it turns null when the window is destroyed, which is how the tests tell a
    // window that has finished from one that stays for another try.
    QPointer<TfmCloseAccounts> window;
};

// The same on a server database, where the database checks who may set the
// voucher-number generator.
class ClosingEntriesModes : public ClosingEntriesTest, public ::testing::WithParamInterface<TestDatabase::Mode>
{
protected:
    TestDatabase::Mode mode() const override { return GetParam(); }
};

} // namespace

TEST_F(ClosingEntriesTest, SetupShowsTheModeAndTheDefaultDates)
{
    ScopedScriptedPrompts prompts;
    open(0, QDate(2023, 12, 31));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("إغلاق حسابات"));
    EXPECT_EQ(window->laMiddleAccount->text(), QStringLiteral("حساب اﻹغلاق"));
    EXPECT_EQ(window->laClosingDate->text(), QStringLiteral("إغلاق القيود قبل أو مساوية للتاريخ"));
    EXPECT_TRUE(window->deTransToDate->isHidden());
    EXPECT_TRUE(window->cbGroups->isHidden());   // one posting group: taken silently
    delete window;

    // The last day of last year and the first of this one, by the server's
    // clock, in the calendar of the settings.
    window = new TfmCloseAccounts();
    // Setup is called directly, not through open(), because open() would overwrite the default
    // close date that is checked here.
    ASSERT_TRUE(window->Setup(&module, 1));
    // Taken from the database server, as the expected defaults are, so the test does not depend on
    // the clock of the machine it runs on.
    const QDate today = dmData->GetServerTime().date();
    EXPECT_EQ(window->deCloseDate->CalenderType(), ctGregorianCalen);
    EXPECT_EQ(window->deTransToDate->CalenderType(), ctGregorianCalen);
    EXPECT_EQ(window->deCloseDate->GetDate().date(), QDate(today.year() - 1, 12, 31));
    EXPECT_EQ(window->deTransToDate->GetDate().date(), QDate(today.year(), 1, 1));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("ترحيل حسابات"));
    EXPECT_EQ(window->laMiddleAccount->text(), QStringLiteral("حساب وسيط للترحيل"));
    EXPECT_EQ(window->laClosingDate->text(), QStringLiteral("تاريخ قيد اﻹغلاق"));
    EXPECT_FALSE(window->deTransToDate->isHidden());
    EXPECT_EQ(window->laTransTo->text(), QStringLiteral("ترحيل اﻷرصدة إلى يوم"));
    delete window;

    // Hijri settings: Hijri pickers, at the end of the last Hijri year.
    fmConfig->Calendar = 1;
    window = new TfmCloseAccounts();
    ASSERT_TRUE(window->Setup(&module, 1));
    // The expected dates come from the first day of the current Hijri year. The closing date is
    // the day before it, found by subtraction because a Hijri month may have 29 or 30 days.
    quint16 hijriYear = 0, month = 0, day = 0;
    ToHijri(today, hijriYear, month, day);
    EXPECT_EQ(window->deCloseDate->CalenderType(), ctHejriCalen);
    EXPECT_EQ(window->deTransToDate->CalenderType(), ctHejriCalen);
    EXPECT_EQ(window->deTransToDate->GetDate().date(), FromHijri(hijriYear, 1, 1));
    EXPECT_EQ(window->deCloseDate->GetDate().date(), FromHijri(hijriYear, 1, 1).addDays(-1));
    // Back to the Gregorian setting, so that the part below does not run with the changed
    // calendar.
    fmConfig->Calendar = 0;
    delete window;

    // Without a posting group: the warning, and no window.
    loginAs(LonerID, QStringLiteral("Loner"), QStringLiteral("keeper"));
    window = new TfmCloseAccounts();
    // Setup reports the refusal by returning false and leaves the window unshown; the fixture
    // frees it at the end.
    EXPECT_FALSE(window->Setup(&module, 0));
    EXPECT_EQ(prompts->lastText(), QStringLiteral("ليس لديك اشتراك في مجموعة لذلك يا يُمكن إدراج أي معاملة"));
}

TEST_F(ClosingEntriesTest, ClosesChosenAccountsAndBranchesIntoTheClosingAccount)
{
    ScopedScriptedPrompts prompts;
    open(0, QDate(2023, 12, 31));
    // Nothing happens without a closing account.
    QTest::mouseClick(window->bbClose, Qt::LeftButton);
    EXPECT_EQ(prompts->lastText(), QStringLiteral("لابد من إختيار حساب اﻹغلاق"));

    // The choice has to reach both the id that is posted to and the caption the user reads.
    pick(window->bbSelectClosing, QStringLiteral("[31] Year close"));
    EXPECT_EQ(window->ClosingAccountID, 8);
    EXPECT_EQ(window->stClosingAccount->text(), QStringLiteral("[31] Year close"));
    pick(window->bbInsert, QStringLiteral("[1] Assets"));
    pick(window->bbInsert, QStringLiteral("[21] Sales"));
    // The same caption again is refused while the list is being built, before anything is
    // expanded. An account that is also covered by a chosen branch is a different case, found only
    // when closing.
    pick(window->bbInsert, QStringLiteral("[21] Sales"));
    EXPECT_EQ(prompts->lastText(), QStringLiteral("سبق إختيار: [21] Sales"));
    ASSERT_EQ(window->lbAccounts->count(), 2);

    // Asked first, naming the accounts, the date and the closing account; a
    // no posts nothing.
    const QString question = QStringLiteral("سيتم إغلاق أرصدة الحسابات التالية حتى نهاية يوم 2023-12-31 في الحساب "
                                            "[31] Year close:\n[1] Assets\n[21] Sales\nهل تريد المتابعة؟");
    // The answer is scripted before the click, because the question is asked while the click is
    // being handled.
    prompts->answerQuestion(false);
    QTest::mouseClick(window->bbClose, Qt::LeftButton);
    EXPECT_EQ(prompts->recorded().back().caption, QStringLiteral("إغلاق حسابات"));
    EXPECT_EQ(prompts->recorded().back().text, question);
    EXPECT_EQ(entryCount(), 0);
    // After a no the window and its two chosen captions are still there, which the second click
    // below relies on.
    EXPECT_FALSE(window.isNull());

    prompts->answerQuestion(true);
    QTest::mouseClick(window->bbClose, Qt::LeftButton);
    EXPECT_EQ(prompts->lastText(), QStringLiteral("تم إدراج قيد اﻹغلاق بنجاح، يمكن مراجعته في القيود"));
    EXPECT_FALSE(fmErrorDlg->isVisible()) << fmErrorDlg->meDetail->toPlainText().toStdString();
    // The window is freed by a deferred delete, which waits for an event loop. The test runs none
    // at this point, so the pending deletions are carried out by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());   // closed and freed
    EXPECT_TRUE(module.isVisible());

    // One closing entry: every balance moved into the closing account; the
    // zero account gets no line; the next voucher number.
    EXPECT_EQ(entryTitle(101), QStringLiteral("إغلاق حسابات|3|41|120.25|2023-12-31 00:00:00|10"));
    // Each line takes the side opposite to the balance it clears: Cash is credited and Bank and
    // Sales are debited. The closing line evens out the entry: 100 + 300 + 120.25 = 520.25.
    EXPECT_EQ(entryLines(101), (QStringList{
        QStringLiteral("2|0|520.25|إغلاق Cash|3|2023-12-31 00:00:00"),
        QStringLiteral("3|100|0|إغلاق Bank|3|2023-12-31 00:00:00"),
        QStringLiteral("6|300|0|إغلاق Sales|3|2023-12-31 00:00:00"),
        QStringLiteral("8|120.25|0|إغلاق في الحساب:  Year close|3|2023-12-31 00:00:00"),
    }));
    // Read up to the last millisecond of the closing day, so Cash's line of 23:59 is included.
    // Idle was at zero before and must not have been disturbed.
    for (int account : {2, 3, 4, 6})
        EXPECT_EQ(balance(account, "2023-12-31T23:59:59.999"), 0) << account;
    EXPECT_EQ(balance(2, "2024-01-01T00:00:00"), 7);   // the new year's line stays
    // The closing account held 120.25 credit before, so the 120.25 debited here brings it to zero.
    EXPECT_EQ(balance(8, "2023-12-31T23:59:59.999"), 0);
    // One successful run leaves one log row, with the closing date and the user. The run answered
    // with no must not have added another.
    EXPECT_EQ(committed(QStringLiteral("select LogType, Event, UserID from Log where LogType = 'Closing'")),
              QStringList{QStringLiteral("Closing|2023-12-31|500")});
}

// Two entries are posted: one empties the accounts into the intermediate account on the closing
// date, the other gives the balances back on the transfer date. Both must go through on either
// kind of database.
TEST_P(ClosingEntriesModes, TransferClosesIntoTheIntermediateAccountAndOpensTheNewYear)
{
    ScopedScriptedPrompts prompts;
    open(1, QDate(2023, 12, 31), QDate(2024, 1, 1));
    // Carry has no lines of its own, so whatever it holds later comes from the transfer alone.
    pick(window->bbSelectClosing, QStringLiteral("[32] Carry"));
    pick(window->bbInsert, QStringLiteral("[1] Assets"));
    // Here the branch is chosen instead of the account: Income must expand to Sales and lead to
    // the same lines as choosing Sales itself.
    pick(window->bbInsert, QStringLiteral("[2] Income"));
    prompts->answerQuestion(true);
    QTest::mouseClick(window->bbClose, Qt::LeftButton);
    // The question is the first thing recorded and the success message the last, so front() is
    // used here and lastText() below.
    EXPECT_EQ(prompts->recorded().front().text,
              QStringLiteral("سيتم ترحيل أرصدة الحسابات التالية كما هي في نهاية يوم 2023-12-31 إلى يوم 2024-01-01 عبر "
                             "الحساب الوسيط [32] Carry:\n[1] Assets\n[2] Income\nهل تريد المتابعة؟"));
    EXPECT_EQ(prompts->lastText(), QStringLiteral("تم إدراج قيدي الترحيل بنجاح، يمكن مراجعتهما في القيود"));

    // The two entries take consecutive entry ids and voucher numbers, the closing one first, and
    // carry the same value.
    EXPECT_EQ(entryTitle(101), QStringLiteral("ترحيل حسابات-إغلاق|3|41|120.25|2023-12-31 00:00:00|10"));
    EXPECT_EQ(entryTitle(102), QStringLiteral("ترحيل حسابات-فتح|3|42|120.25|2024-01-01 00:00:00|10"));
    // The mirror image of the closing lines: every account gets its old side back. The
    // intermediate account is credited so that the entry balances: 520.25 = 100 + 300 + 120.25.
    EXPECT_EQ(entryLines(102), (QStringList{
        QStringLiteral("2|520.25|0|ترحيل Cash|3|2024-01-01 00:00:00"),
        QStringLiteral("3|0|100|ترحيل Bank|3|2024-01-01 00:00:00"),
        QStringLiteral("6|0|300|ترحيل Sales|3|2024-01-01 00:00:00"),
        QStringLiteral("9|0|120.25|ترحيل :  Carry|3|2024-01-01 00:00:00"),
    }));
    // Closed at the end of the year, the same balances again on the first day.
    for (int account : {2, 3, 6})
        EXPECT_EQ(balance(account, "2023-12-31T23:59:59.999"), 0) << account;
    // The opening line of 520.25 plus the 7 already posted on 1 January: 527.25. The old balance
    // is neither lost nor counted twice.
    EXPECT_EQ(balance(2, "2024-01-01T00:00:00"), 527.25);
    EXPECT_EQ(balance(3, "2024-01-01T00:00:00"), -100);
    EXPECT_EQ(balance(6, "2024-01-01T00:00:00"), -300);
    // The intermediate account carries the 120.25 overnight and is back at zero on the first day,
    // so it leaves no trace in the new year.
    EXPECT_EQ(balance(9, "2023-12-31T23:59:59.999"), 120.25);
    EXPECT_EQ(balance(9, "2024-01-01T00:00:00"), 0);
}

// Whatever stops the run, and however late, the ledger must be as it was, the failure text must
// come last, and the window must stay open.
TEST_F(ClosingEntriesTest, RefusalsPostNothing)
{
    ScopedScriptedPrompts prompts;
    struct Case {
        const char* name;
        int mode;
        QStringList chosen;
        QDateTime openDate;
        QDate transferDate;
        QString message;     // the message before the failure text, if any
        QString errorTitle;  // the error dialog's title, if any
    };
    // In the last case the closing date passes, as 2023-12-31 is after the open date of
    // 2023-12-01, but the transfer date of 2023-11-01 does not. The failure comes at the second
    // entry, so the first one must be undone as well.
    const std::vector<Case> cases = {
        {"an account also in a chosen branch", 0, {QStringLiteral("[1] Assets"), QStringLiteral("[12] Bank")},
         QDateTime(), QDate(), QStringLiteral("الحساب Bank تم إختياره في فرع آخر"), QString()},
        {"a branch with nothing below it", 0, {QStringLiteral("[4] Nothing")}, QDateTime(), QDate(), QString(), QString()},
        {"a closing date before the open date", 0, {QStringLiteral("[11] Cash")}, at("2024-01-01T00:00:00"), QDate(),
         QString(), QStringLiteral("خطأ أثناء عملية إغلاق حسابات")},
        {"a transfer date before the open date", 1, {QStringLiteral("[11] Cash")}, at("2023-12-01T00:00:00"),
         QDate(2023, 11, 1), QString(), QStringLiteral("خطأ أثناء عملية ترحيل حسابات-فتح")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The messages and the error dialog are shared by the cases, so both are reset; a dialog
        // left open by one case would otherwise pass for the error of the next.
        prompts->clear();
        fmErrorDlg->close();
        // Lines dated before the open date are refused. An empty date sets no such limit, which
        // the first two cases need to fail for their own reason.
        CurrentPostingOptions().OpenDate = c.openDate;
        open(c.mode, QDate(2023, 12, 31), c.transferDate);
        pick(window->bbSelectClosing, QStringLiteral("[31] Year close"));
        for (const QString& caption : c.chosen)
            pick(window->bbInsert, caption);
        prompts->answerQuestion(true);
        QTest::mouseClick(window->bbClose, Qt::LeftButton);
        EXPECT_EQ(prompts->lastText(), c.mode == 0 ? ClosingFailed : TransferFailed);
        if (!c.message.isEmpty()) {
            // The specific message is the one before last, since the general failure text always
            // follows it.
            const auto messages = prompts->messages();
            ASSERT_GE(messages.size(), 2u);
            EXPECT_EQ(messages[messages.size() - 2].text, c.message);
        }
        // A wrong choice of accounts is told by message alone. The error dialog opens for a
        // failure while posting, and its title names the step that failed.
        EXPECT_EQ(fmErrorDlg->isVisible(), !c.errorTitle.isEmpty());
        if (!c.errorTitle.isEmpty()) {
            EXPECT_EQ(fmErrorDlg->stTitle->text(), c.errorTitle);
        }
        EXPECT_FALSE(window.isNull());   // the window stays for another try
        EXPECT_EQ(entryCount(), 0);
        // The ten lines of the fixture and nothing else. Counting lines as well as titles also
        // catches lines left behind without a title.
        EXPECT_EQ(committed(QStringLiteral("select count(*) from Trans")).value(0), QStringLiteral("10"));
        delete window;
    }
}

// The right to post is checked when the button is pressed, not just when the window opens, so a
// window opened earlier cannot get round a lock set since.
TEST_F(ClosingEntriesTest, ClosingTransferAndVoucherNumberRefuseALedgerLockedMeanwhile)
{
    ScopedScriptedPrompts prompts;
    const QString NoRight = QStringLiteral("ليس لديك صلاحية للقيام بهذه العملية");
    QPointer<TfmSetTransNum> numbers = new TfmSetTransNum();
    numbers->ShowCurrent();
    numbers->show();
    numbers->edTransNum->setText(QStringLiteral("500"));
    // open() reuses the one window member, so the first window has to be remembered here before
    // the second replaces it.
    std::vector<QPointer<TfmCloseAccounts>> windows;
    for (int mode : {0, 1}) {
        open(mode, QDate(2023, 12, 31), QDate(2024, 1, 1));
        pick(window->bbSelectClosing, QStringLiteral("[31] Year close"));
        pick(window->bbInsert, QStringLiteral("[11] Cash"));
        windows.push_back(window);
    }

    // Another administrator locks the entries; the windows are still open.
    exec(conn, QStringLiteral("update Config set Enabled = 0"));
    // The lock must be committed before ApplySettings, which makes the application take up the new
    // settings while its windows stay open.
    conn->transaction()->commit();
    fmMain->ApplySettings();
    for (QPointer<TfmCloseAccounts>& w : windows) {
        prompts->clear();
        QTest::mouseClick(w->bbClose, Qt::LeftButton);
        EXPECT_EQ(prompts->lastText(), NoRight);
        EXPECT_FALSE(w.isNull());
        // Freed here because the fixture knows only the window opened last; if that is the one
        // deleted, its own guarded pointer turns null too.
        delete w;
    }
    prompts->clear();
    QTest::mouseClick(numbers->bbApply, Qt::LeftButton);
    EXPECT_EQ(prompts->lastText(), NoRight);
    EXPECT_EQ(entryCount(), 0);
    // Adding 0 reads the generator without moving it. It is still at 40, so neither the refused
    // 500 nor the refused entries touched it.
    EXPECT_EQ(committed(QStringLiteral("select gen_id(GenTransNum, 0) from rdb$database")).value(0), QStringLiteral("40"));
    delete numbers;
}

// Idle has lines, 50 debit and 50 credit, that cancel out. This is not the same as an empty
// branch, which is refused: here an account was found, so the run succeeds.
TEST_F(ClosingEntriesTest, AccountsAtZeroStillGiveAClosingEntryOfZero)
{
    ScopedScriptedPrompts prompts;
    open(0, QDate(2023, 12, 31));
    pick(window->bbSelectClosing, QStringLiteral("[31] Year close"));
    pick(window->bbInsert, QStringLiteral("[13] Idle"));
    prompts->answerQuestion(true);
    QTest::mouseClick(window->bbClose, Qt::LeftButton);
    EXPECT_EQ(prompts->lastText(), QStringLiteral("تم إدراج قيد اﻹغلاق بنجاح، يمكن مراجعته في القيود"));
    EXPECT_EQ(entryTitle(101), QStringLiteral("إغلاق حسابات|3|41|0|2023-12-31 00:00:00|10"));
    // An account at zero gets no line of its own, so the closing account's line of 0 is the only
    // one.
    EXPECT_EQ(entryLines(101), QStringList{QStringLiteral("8|0|0|إغلاق في الحساب:  Year close|3|2023-12-31 00:00:00")});
}

// A balance of half a smallest unit rounds away from zero as every total of
// the ledger does (0.285 to 0.29), not down with the binary noise of 28.4999...
TEST_F(ClosingEntriesTest, AHalfUnitBalanceClosesAtTheRoundedAmount)
{
    // Added below Assets with a line after the application has connected, so both connections
    // commit before the window is used.
    addAccount(conn, 11, 1, 1, QStringLiteral("14"), QStringLiteral("Petty"));
    line(11, 0.285, 0, "2023-05-01T09:00:00");
    conn->transaction()->commit();
    dmData->Commit();
    ScopedScriptedPrompts prompts;
    open(0, QDate(2023, 12, 31));
    pick(window->bbSelectClosing, QStringLiteral("[31] Year close"));
    pick(window->bbInsert, QStringLiteral("[14] Petty"));
    prompts->answerQuestion(true);
    QTest::mouseClick(window->bbClose, Qt::LeftButton);
    EXPECT_EQ(prompts->lastText(), QStringLiteral("تم إدراج قيد اﻹغلاق بنجاح، يمكن مراجعته في القيود"));
    EXPECT_EQ(entryTitle(101), QStringLiteral("إغلاق حسابات|3|41|0.29|2023-12-31 00:00:00|10"));
    // Both lines must carry the rounded 0.29. Rounding them separately in different ways would
    // leave the entry a cent out of balance.
    EXPECT_EQ(entryLines(101), (QStringList{
        QStringLiteral("11|0|0.29|إغلاق Petty|3|2023-12-31 00:00:00"),
        QStringLiteral("8|0.29|0|إغلاق في الحساب:  Year close|3|2023-12-31 00:00:00"),
    }));
}

// Balances far beyond 10^13 close to the cent; one that no line can carry is
// refused with the account and the amount named.
TEST_F(ClosingEntriesTest, LargeBalancesCloseExactlyAndOnesBeyondALineAreRefusedByName)
{
    addAccount(conn, 11, 1, 1, QStringLiteral("14"), QStringLiteral("Petty"));
    addAccount(conn, 12, 1, 1, QStringLiteral("15"), QStringLiteral("Vault"));
    // As doubles these twelve lines add up to ...600.02; exactly ...600.01.
    for (double amount : testdb::LargeAmounts)
        line(11, amount, 0, "2023-05-01T09:00:00");
    // Each line of 6e13 fits by itself but their sum of 1.2e14 does not fit into one closing line,
    // so the account can be filled but not closed.
    line(12, 6e13, 0, "2023-05-01T09:00:00");
    line(12, 6e13, 0, "2023-05-02T09:00:00");
    conn->transaction()->commit();
    dmData->Commit();
    ScopedScriptedPrompts prompts;
    open(0, QDate(2023, 12, 31));
    pick(window->bbSelectClosing, QStringLiteral("[31] Year close"));
    pick(window->bbInsert, QStringLiteral("[14] Petty"));
    prompts->answerQuestion(true);
    QTest::mouseClick(window->bbClose, Qt::LeftButton);
    EXPECT_EQ(prompts->lastText(), QStringLiteral("تم إدراج قيد اﻹغلاق بنجاح، يمكن مراجعته في القيود"));
    // Compared as whole numbers of cents: 6264983046660001 is 62649830466600.01. Reading the
    // amounts as decimal text could hide a difference of one cent at this size.
    EXPECT_EQ(committed(QStringLiteral("select AccountID, ") + Money::StoredUnitsSql(QStringLiteral("Debit"), 2)
                        + QStringLiteral(", ") + Money::StoredUnitsSql(QStringLiteral("Credit"), 2)
                        + QStringLiteral(" from Trans where EntryID = 101 order by TransID")),
              (QStringList{QStringLiteral("11|0|6264983046660001"), QStringLiteral("8|6264983046660001|0")}));

    prompts->clear();
    // The error dialog has to be down before the second run, since its being visible is what
    // proves the refusal.
    fmErrorDlg->close();
    open(0, QDate(2023, 12, 31));
    pick(window->bbSelectClosing, QStringLiteral("[31] Year close"));
    pick(window->bbInsert, QStringLiteral("[15] Vault"));
    prompts->answerQuestion(true);
    QTest::mouseClick(window->bbClose, Qt::LeftButton);
    EXPECT_EQ(prompts->lastText(), ClosingFailed);
    ASSERT_TRUE(fmErrorDlg->isVisible());
    // The refusal gives the exact total and the account's caption, so the user knows which account
    // to deal with.
    EXPECT_TRUE(fmErrorDlg->meDetail->toPlainText().contains(QStringLiteral("120000000000000.00 في الحساب: [15] Vault")))
        << fmErrorDlg->meDetail->toPlainText().toStdString();
    // The entry of the first run remains, and the refused run has added none.
    EXPECT_EQ(entryCount(), 1);
}

// Accounts closed at a zero balance may still hold one at the cutoff: a
// closing entry of their branches is refused naming every such account, not
// only the first, and nothing is posted.
TEST_P(ClosingEntriesModes, AClosingEntryNamesEveryClosedAccountHoldingABalanceAtTheCutoff)
{
    // Posted after the cutoff. Cash stood at 520.25 + 7 = 527.25 in all, so this credit brings it
    // to zero today but leaves its balance at the end of 2023 as it was.
    line(2, 0, 527.25, "2024-02-01T09:00:00");   // Cash: zero in all, 520.25 at the cutoff
    line(6, 300, 0, "2024-02-01T09:00:00");      // Sales: zero in all, 300 credit at the cutoff
    // Keeps the added lines in balance: 300 + 227.25 debit against 527.25 credit.
    line(8, 227.25, 0, "2024-02-01T09:00:00");
    conn->transaction()->commit();
    dmData->Commit();
    ASSERT_TRUE(dmData->DisableAccount(2, QStringLiteral("11"))) << dmData->LastError.toStdString();
    ASSERT_TRUE(dmData->DisableAccount(6, QStringLiteral("21"))) << dmData->LastError.toStdString();
    // Idle is closed as well, but it is at zero at the cutoff too, so it must not be named in the
    // refusal.
    ASSERT_TRUE(dmData->DisableAccount(4, QStringLiteral("13"))) << dmData->LastError.toStdString();   // zero throughout
    dmData->Commit();

    ScopedScriptedPrompts prompts;
    // The transfer starts with the same closing step, so it must be refused in the same way,
    // before any opening entry is made.
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        prompts->clear();
        fmErrorDlg->close();
        open(mode, QDate(2023, 12, 31), QDate(2024, 1, 1));
        pick(window->bbSelectClosing, QStringLiteral("[32] Carry"));
        pick(window->bbInsert, QStringLiteral("[1] Assets"));
        pick(window->bbInsert, QStringLiteral("[2] Income"));
        prompts->answerQuestion(true);
        QTest::mouseClick(window->bbClose, Qt::LeftButton);
        EXPECT_EQ(prompts->lastText(), mode == 0 ? ClosingFailed : TransferFailed);
        ASSERT_TRUE(fmErrorDlg->isVisible());
        EXPECT_EQ(fmErrorDlg->stTitle->text(),
                  mode == 0 ? QStringLiteral("خطأ أثناء عملية إغلاق حسابات") : QStringLiteral("خطأ أثناء عملية ترحيل حسابات-إغلاق"));
        // The whole text is compared, so an account named twice, left out or added wrongly fails
        // the test. Bank, which is still open, and Idle are not in it.
        EXPECT_EQ(fmErrorDlg->meDetail->toPlainText(),
                  QStringLiteral("الحسابات المغلقة التالية تحمل رصيداً حتى تاريخ اﻹغلاق، ولا تُسجَّل على حساب مغلق حركات:\n"
                                 "Cash\nSales"));
        EXPECT_EQ(entryCount(), 0);
        // Everything the fixture and this test wrote belongs to entry 1, so a line with another
        // entry id could only come from the refused run.
        EXPECT_EQ(committed(QStringLiteral("select count(*) from Trans where EntryID <> 1")), QStringList{QStringLiteral("0")});
        window->close();
    }
}

// A number below those this year's entries carry would give them out again:
// the window says so, naming the highest, and sets it only after a yes.
// Numbers of earlier years do not count, so a new year restarts in one step.
TEST_P(ClosingEntriesModes, AVoucherNumberThatWouldRepeatThisYearsNumbersIsSetOnlyAfterAYes)
{
    ScopedScriptedPrompts prompts;
    fmMain->NumName = QStringLiteral("رقم السند");
    const QDateTime now = dmData->GetServerTime();
    // Two entries of this year with the numbers 8 and 10, and one of 2023 with 900. The high old
    // number shows that the check looks at one year and not at the highest number of the whole
    // ledger.
    for (auto [num, when] : {std::pair{8, now}, std::pair{10, now}, std::pair{900, at("2023-06-01T10:00:00")}}) {
        const int entry = dmData->GetNewEntryID();
        // Each entry gets 5 on one side and 5 on the other, so it is in balance when CheckEntry
        // looks at it.
        ASSERT_TRUE(dmData->AddTrans(2, entry, 1, QStringLiteral("d"), 0, 5, when)) << qPrintable(dmData->LastError);
        ASSERT_TRUE(dmData->AddTrans(3, entry, 1, QStringLiteral("c"), 5, 0, when)) << qPrintable(dmData->LastError);
        ASSERT_TRUE(dmData->AddTransTitle(entry, 10, QStringLiteral("t"), 1, num, 5, when, QString()));
        ASSERT_TRUE(dmData->CheckEntry(entry, true)) << qPrintable(dmData->LastError);
    }
    QPointer<TfmSetTransNum> w = new TfmSetTransNum();
    w->ShowCurrent();
    w->show();
    const QString current = w->laTransNum->text();
    // The number that is set counts as the last one used, so after 3 the next entry would be 4.
    // With entries up to 10 this year, 4 to 10 are the numbers that could come again.
    const QString question = QStringLiteral("يوجد في هذه السنة قيود حتى رقم السند 10، فضبطه إلى 3 سيكرر الأرقام من 4 إلى 10."
                                            "\nهل تريد ضبطه رغم ذلك؟");
    w->edTransNum->setText(QStringLiteral("3"));
    prompts->answerQuestion(false);
    QTest::mouseClick(w->bbApply, Qt::LeftButton);
    EXPECT_EQ(prompts->lastText(), question);
    // After a no the window still shows the number read at the start.
    EXPECT_EQ(w->laTransNum->text(), current);

    prompts->answerQuestion(true);
    QTest::mouseClick(w->bbApply, Qt::LeftButton);
    EXPECT_EQ(w->laTransNum->text(), QStringLiteral("3"));

    // At this year's highest, below the 900 of 2023: no question.
    prompts->clear();
    // The next number would be 11, which no entry of this year carries, so 10 itself is accepted
    // without asking.
    w->edTransNum->setText(QStringLiteral("10"));
    QTest::mouseClick(w->bbApply, Qt::LeftButton);
    EXPECT_EQ(w->laTransNum->text(), QStringLiteral("10"));
    EXPECT_TRUE(prompts->recorded().empty());
    w->close();
}

// Takes the window from showing the number through refused and accepted input to closing, on both
// kinds of database, since a server may check who sets the generator.
TEST_P(ClosingEntriesModes, VoucherNumberIsShownSetAndKept)
{
    ScopedScriptedPrompts prompts;
    fmMain->NumName = QStringLiteral("رقم السند");
    QPointer<TfmSetTransNum> w = new TfmSetTransNum();
    w->ShowCurrent();
    w->show();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("ضبط رقم السند"));
    EXPECT_EQ(w->laNum->text(), QStringLiteral("رقم السند الحالي"));
    EXPECT_EQ(w->laTransNum->text(), QStringLiteral("40"));
    EXPECT_EQ(w->edTransNum->text(), QStringLiteral("40"));

    // Anything but a whole number from 0 to 2147483647 changes nothing and
    // says so, naming the number.
    for (const char* text : {"12a", "", "-5", "+7", " 1 2", "2147483648", "99999999999999999999", "٥٠٠٫٥", "5; drop table Trans"}) {
        prompts->clear();
        // Decoded as UTF-8 because one of the samples is in Arabic digits. The samples include
        // 2147483648, one above the limit, and "+7", whose sign is refused although the value
        // would be in range.
        w->edTransNum->setText(QString::fromUtf8(text));
        QTest::mouseClick(w->bbApply, Qt::LeftButton);
        EXPECT_EQ(w->laTransNum->text(), QStringLiteral("40")) << text;
        // Exactly one message each time: the input is refused outright, with no further question
        // or error after it.
        ASSERT_EQ(prompts->messages().size(), 1u) << text;
        EXPECT_EQ(prompts->lastText(), QStringLiteral("رقم السند غير صالح: أدخل عدداً صحيحاً من 0 إلى 2147483647"));
    }
    // Typed in Arabic-Indic digits, the number is read.
    prompts->clear();
    // Blanks around the number are allowed, while the blank inside " 1 2" above was not. Both the
    // label and the field then show it in plain digits.
    w->edTransNum->setText(QStringLiteral(" ٥٠٠ "));
    QTest::mouseClick(w->bbApply, Qt::LeftButton);
    EXPECT_EQ(w->laTransNum->text(), QStringLiteral("500"));
    EXPECT_EQ(w->edTransNum->text(), QStringLiteral("500"));

    // Kept: a later rollback of the shared transaction does not undo it,
    // and the next entry's voucher number follows it.
    dmData->SQLTransaction1->rollback();
    const int entry = dmData->GetNewEntryID();
    // The voucher number passed is 0, which makes the entry take the next one from the generator:
    // 500 + 1 = 501.
    ASSERT_TRUE(dmData->AddTransTitle(entry, 10, QStringLiteral("t"), 1, 0, 1, QDateTime(), QString()));
    // Read on the application's own connection, because the title is not committed and a second
    // attachment would not see it. The rollback below discards it again.
    EXPECT_EQ(testdb::scalar(dmData->IBConnection1, QStringLiteral("select Num from TransTitles where EntryID = :E"),
                             {{QStringLiteral("E"), entry}}).toInt(), 501);
    dmData->SQLTransaction1->rollback();

    // The largest number allowed is itself accepted; the refused sample above was one more.
    w->edTransNum->setText(QStringLiteral("2147483647"));
    QTest::mouseClick(w->bbApply, Qt::LeftButton);
    EXPECT_EQ(w->laTransNum->text(), QStringLiteral("2147483647"));

    QTest::mouseClick(w->bbCancel, Qt::LeftButton);
    // Cancel frees the window by a deferred delete too, so the pending deletions are carried out
    // before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
}

TEST_F(ClosingEntriesTest, AccountingWindowOpensTheClosingAndVoucherWindows)
{
    ScopedScriptedPrompts prompts;
    auto* mod = new TfmAccountingMod();
    // The clerk's role grants the accounting administration right, so the three buttons must be
    // usable for him.
    for (QPushButton* b : {mod->bbCloseAccounts, mod->bbTransferAccounts, mod->bbSetTransNum})
        EXPECT_TRUE(b->isEnabled()) << b->text().toStdString();
    // Finds windows of exactly the given class, not of classes derived from it. Hidden ones are
    // left out, so a window that is closed but not yet freed does not count.
    const auto windowsOf = [](const QMetaObject& type) {
        QList<QWidget*> found;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w->metaObject() == &type)
                found << w;
        }
        return found;
    };
    QTest::mouseClick(mod->bbTransferAccounts, Qt::LeftButton);
    // Exactly one window may open per click, and its title tells that the transfer button chose
    // transfer mode and not closing.
    QList<QWidget*> shown = windowsOf(TfmCloseAccounts::staticMetaObject);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0]->windowTitle(), QStringLiteral("ترحيل حسابات"));
    shown[0]->close();
    QTest::mouseClick(mod->bbSetTransNum, Qt::LeftButton);
    shown = windowsOf(TfmSetTransNum::staticMetaObject);
    ASSERT_EQ(shown.size(), 1);
    // The cast is sound because windowsOf compared the exact class. The 40 is the fixture's
    // generator value, so the window had read it by the time it was shown.
    EXPECT_EQ(static_cast<TfmSetTransNum*>(shown[0])->laTransNum->text(), QStringLiteral("40"));
    shown[0]->close();
    // The closed windows are freed before the accounting window that opened them is deleted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete mod;
}

// Runs each of the mode tests once on the embedded engine and once on a server. The names given
// here end up in the test names, so a failure tells which engine it was, and GoogleTest allows
// only letters, digits and underscores in them.
INSTANTIATE_TEST_SUITE_P(Modes, ClosingEntriesModes,
                         ::testing::Values(TestDatabase::Mode::Embedded, TestDatabase::Mode::Server),
                         [](const ::testing::TestParamInfo<TestDatabase::Mode>& info) {
                             return info.param == TestDatabase::Mode::Server ? std::string("Server")
                                                                             : std::string("Embedded");
                         });
