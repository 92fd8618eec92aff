// Closing an account and posting to it, by two users at once: one of the two
// fails with a clear message and leaves nothing behind, whichever comes
// first, and a closed account never holds a balance. Embedded and on the
// server.

#include "TdmData.h"

#include "AppTest.h"
#include "FbConnection.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "FormatOptions.h"
#include "PostingOptions.h"
#include "TestDatabase.h"

#include <QRegularExpression>
#include <QStringList>
#include <memory>

namespace {

using testdb::exec;
using testdb::rows;
using testdb::scalar;
using Mode = TestDatabase::Mode;

const QString ClosedText = QStringLiteral("الحساب \"الصندوق\" مغلق، أو يغلقه مستخدم آخر الآن: لا تُسجَّل عليه حركات");
const QString UnderWayText = QStringLiteral(
    "لا يمكن إغلاق الحساب الآن: مستخدم آخر يسجل عليه قيداً أو يعدّل قيوده أو الحساب نفسه. أعد المحاولة بعد قليل");
const QString LineError = QStringLiteral("حدث خطأ أثناء إضافة القيد :");
const QString ClosedLinesText = QStringLiteral(
    "الحساب \"%1\" مغلق، وحذف حركاته أو نقلها يترك له رصيداً: لا يُحذف القيد ولا يُعدَّل إلا بعد فتح الحساب");

// Postable accounts under branch 9: the one that is closed, and two others.
constexpr int Cash = 1;
constexpr int Bank = 2;
constexpr int Sales = 3;
const QString CashCode = QStringLiteral("11");

class AccountCloseRaceTest : public AppTest, public ::testing::WithParamInterface<Mode>
{
protected:
    void SetUp() override
    {
        ZELKAF_SKIP_WITHOUT_SERVER(GetParam());
        openDatabase(GetParam());
        testdb::addAccount(conn, 9, 0, 2, QStringLiteral("1"), QStringLiteral("Assets"));
        testdb::addAccount(conn, Cash, 9, 1, CashCode, QStringLiteral("الصندوق"));
        testdb::addAccount(conn, Bank, 9, 1, QStringLiteral("12"), QStringLiteral("Bank"));
        testdb::addAccount(conn, Sales, 9, 1, QStringLiteral("13"), QStringLiteral("Sales"));
        conn->transaction()->commit();
        CurrentPostingOptions() = PostingOptions();
        CurrentPostingOptions().LoginName = QStringLiteral("clerk");
        CurrentPostingOptions().UserID = 1;
        CurrentFormatOptions() = FormatOptions();
        // One user posts, the other closes.
        poster = std::make_unique<TdmData>();
        connectMain(poster.get());
        closer = std::make_unique<TdmData>();
        connectMain(closer.get());
    }

    void TearDown() override
    {
        closer.reset();
        poster.reset();
        AppTest::TearDown();
    }

    // A line of an entry in the making; false with LastError when refused.
    static bool line(TdmData* d, int entryID, int account, double debit, double credit)
    {
        return d->AddTrans(account, entryID, 1, QStringLiteral("line"), credit, debit, QDateTime());
    }

    static bool finish(TdmData* d, int entryID, double value)
    {
        return d->AddTransTitle(entryID, -1, QStringLiteral("entry"), 1, 0, value, QDateTime(), QString())
               && d->CheckEntry(entryID, true);
    }

    // A whole entry: debit on one account, credit on the other.
    static bool post(TdmData* d, int debitAccount, int creditAccount, double amount)
    {
        const int id = d->GetNewEntryID();
        return line(d, id, debitAccount, amount, 0) && line(d, id, creditAccount, 0, amount) && finish(d, id, amount);
    }

    // Cash in and out again: lines on it, its balance zero.
    void cashInAndOut()
    {
        ASSERT_TRUE(post(poster.get(), Cash, Bank, 5)) << poster->LastError.toStdString();
        ASSERT_TRUE(post(poster.get(), Bank, Cash, 5)) << poster->LastError.toStdString();
    }

    // As committed, read on the test's own connection: whether Cash is
    // open, and its lines.
    QString cashState()
    {
        conn->transaction()->commit();
        const QString enabled = scalar(conn, QStringLiteral("select Enabled from Accounts where AccountID = 1")).toString();
        const QStringList lines =
            rows(conn, QStringLiteral("select Debit, Credit from Trans where AccountID = 1 order by TransID"));
        conn->transaction()->commit();
        return QStringLiteral("enabled %1; lines %2").arg(enabled, lines.join(QLatin1Char(';')));
    }

    QStringList journal()
    {
        conn->transaction()->commit();
        QStringList all = rows(conn, QStringLiteral("select EntryID, AccountID, Debit, Credit from Trans order by TransID"));
        all << rows(conn, QStringLiteral("select EntryID from TransTitles order by EntryID"));
        conn->transaction()->commit();
        return all;
    }

    std::unique_ptr<TdmData> poster;
    std::unique_ptr<TdmData> closer;
};

} // namespace

// The posting began first: its lines are written, not committed, when the
// other user closes the account, whose balance the closer reads as zero.
// The close is refused and undone; the posting commits.
TEST_P(AccountCloseRaceTest, AClosePendingBehindAPostingIsRefusedAndThePostingStands)
{
    const int entry = poster->GetNewEntryID();
    ASSERT_TRUE(line(poster.get(), entry, Cash, 5, 0)) << poster->LastError.toStdString();
    ASSERT_TRUE(line(poster.get(), entry, Bank, 0, 5)) << poster->LastError.toStdString();

    EXPECT_FALSE(closer->DisableAccount(Cash, CashCode));
    EXPECT_TRUE(closer->LastError.startsWith(UnderWayText + QLatin1Char('\n'))) << closer->LastError.toStdString();
    EXPECT_FALSE(closer->SQLTransaction1->isActive()) << "the refused close is rolled back";

    ASSERT_TRUE(finish(poster.get(), entry, 5)) << poster->LastError.toStdString();
    EXPECT_EQ(cashState(), QStringLiteral("enabled 1; lines 5|0"));
    // An unrelated commit of the closer stores nothing of the close.
    closer->Commit();
    EXPECT_EQ(cashState(), QStringLiteral("enabled 1; lines 5|0"));
}

// The posting was committed after the closer's unit of work began: the
// closer's view still shows the balance zero, the close is refused all the
// same; tried again in a fresh unit of work, the balance refuses it.
TEST_P(AccountCloseRaceTest, AClosingViewOlderThanACommittedPostingIsRefused)
{
    cashInAndOut();
    qint64 debit = 0, credit = 0;
    ASSERT_TRUE(closer->GetAccountBalanceUnits(Cash, debit, credit));   // the closer's view begins
    ASSERT_EQ(debit, credit);
    ASSERT_TRUE(post(poster.get(), Cash, Sales, 2.5)) << poster->LastError.toStdString();

    EXPECT_FALSE(closer->DisableAccount(Cash, CashCode));
    EXPECT_TRUE(closer->LastError.startsWith(UnderWayText)) << closer->LastError.toStdString();
    closer->Commit();
    EXPECT_EQ(cashState(), QStringLiteral("enabled 1; lines 5|0;0|5;2.5|0"));

    EXPECT_FALSE(closer->DisableAccount(Cash, CashCode));
    EXPECT_EQ(closer->LastError, QStringLiteral("لا يمكن إغلاق الحساب لأن رصيده لا يساوي صفراً"));
    EXPECT_EQ(cashState(), QStringLiteral("enabled 1; lines 5|0;0|5;2.5|0"));
}

// A change of a line the closer counted (a user deleting an entry to post it
// again), pending or committed since its view began, refuses the close too.
TEST_P(AccountCloseRaceTest, AnEntryBeingChangedOnTheAccountRefusesTheClose)
{
    const int first = poster->GetNewEntryID();
    ASSERT_TRUE(line(poster.get(), first, Cash, 5, 0));
    ASSERT_TRUE(line(poster.get(), first, Bank, 0, 5));
    ASSERT_TRUE(finish(poster.get(), first, 5));
    ASSERT_TRUE(post(poster.get(), Bank, Cash, 5));
    const QStringList before = journal();

    ASSERT_TRUE(poster->DeleteEntry(first)) << poster->LastError.toStdString();
    EXPECT_FALSE(closer->DisableAccount(Cash, CashCode));
    EXPECT_TRUE(closer->LastError.startsWith(UnderWayText)) << closer->LastError.toStdString();
    poster->SQLTransaction1->rollback();
    EXPECT_EQ(journal(), before);
    EXPECT_EQ(cashState(), QStringLiteral("enabled 1; lines 5|0;0|5"));
}

// The close came first, not yet committed: a posting to the account is
// refused at its line, naming the account, and rolls back what it had
// written; postings to other accounts go on. Once the close is committed, a
// user whose view began before it is refused the same way.
TEST_P(AccountCloseRaceTest, APostingBehindAPendingOrCommittedCloseIsRefusedAndLeavesNothing)
{
    cashInAndOut();
    qint64 debit = 0, credit = 0;
    ASSERT_TRUE(poster->GetAccountBalanceUnits(Sales, debit, credit));   // the poster's view begins
    const QStringList before = journal();

    ASSERT_TRUE(closer->DisableAccount(Cash, CashCode)) << closer->LastError.toStdString();

    const int refused = poster->GetNewEntryID();
    ASSERT_TRUE(line(poster.get(), refused, Bank, 0, 5));   // written before the closed account's line
    EXPECT_FALSE(line(poster.get(), refused, Cash, 5, 0));
    EXPECT_TRUE(poster->LastError.startsWith(LineError + QStringLiteral("line\n") + ClosedText + QLatin1Char('\n')))
        << poster->LastError.toStdString();
    EXPECT_FALSE(poster->SQLTransaction1->isActive());
    const int other = poster->GetNewEntryID();
    ASSERT_TRUE(line(poster.get(), other, Bank, 7, 0) && line(poster.get(), other, Sales, 0, 7) && finish(poster.get(), other, 7))
        << poster->LastError.toStdString();

    closer->Commit();
    EXPECT_EQ(cashState(), QStringLiteral("enabled 0; lines 5|0;0|5"));

    // A view that began before the close was committed.
    ASSERT_TRUE(poster->GetAccountBalanceUnits(Sales, debit, credit));
    const int late = poster->GetNewEntryID();
    EXPECT_FALSE(line(poster.get(), late, Cash, 1, 0));
    EXPECT_TRUE(poster->LastError.contains(ClosedText)) << poster->LastError.toStdString();
    EXPECT_EQ(cashState(), QStringLiteral("enabled 0; lines 5|0;0|5"));
    // Of the refused entry nothing; the other stands whole.
    QStringList after = journal();
    for (const QString& row : {QStringLiteral("%1|2|7|0").arg(other), QStringLiteral("%1|3|0|7").arg(other), QString::number(other)})
        EXPECT_EQ(after.removeAll(row), 1) << row.toStdString();
    EXPECT_EQ(after, before);
}

// Postings to one account do not exclude each other; a close with nobody
// posting goes through, lines posted before included.
TEST_P(AccountCloseRaceTest, PostingsToOneAccountGoTogetherAndAQuietCloseGoesThrough)
{
    const int a = poster->GetNewEntryID();
    const int b = closer->GetNewEntryID();
    ASSERT_TRUE(line(poster.get(), a, Cash, 3, 0));
    ASSERT_TRUE(line(closer.get(), b, Cash, 0, 3)) << closer->LastError.toStdString();
    ASSERT_TRUE(line(poster.get(), a, Bank, 0, 3));
    ASSERT_TRUE(line(closer.get(), b, Bank, 3, 0));
    ASSERT_TRUE(finish(closer.get(), b, 3)) << closer->LastError.toStdString();
    ASSERT_TRUE(finish(poster.get(), a, 3)) << poster->LastError.toStdString();

    EXPECT_TRUE(closer->DisableAccount(Cash, CashCode)) << closer->LastError.toStdString();
    closer->Commit();
    EXPECT_EQ(cashState(), QStringLiteral("enabled 0; lines 3|0;0|3"));
}

// Another user's pending change of the account that closes nothing (its
// name) holds no posting up.
TEST_P(AccountCloseRaceTest, ARenameOfTheAccountPendingElsewhereHoldsNoPostingUp)
{
    ASSERT_TRUE(closer->ModifyAccount(Cash, 9, CashCode, QStringLiteral("الصندوق الرئيسي"), QString(), 0, false, 0))
        << closer->LastError.toStdString();
    EXPECT_TRUE(post(poster.get(), Cash, Bank, 4)) << poster->LastError.toStdString();
    closer->Commit();
    EXPECT_EQ(cashState(), QStringLiteral("enabled 1; lines 4|0"));
}

// A balance that cannot be read says why the account was not closed.
TEST_P(AccountCloseRaceTest, ABalanceThatCannotBeReadIsNamedInTheRefusal)
{
    // Amounts no posting writes: their sum passes what 64 bits hold.
    exec(conn, QStringLiteral("insert into Trans (AccountID, Debit, Credit, EntryID, UserName) values (1, 9e16, 0, 1, 'x')"));
    exec(conn, QStringLiteral("insert into Trans (AccountID, Debit, Credit, EntryID, UserName) values (1, 9e16, 0, 1, 'x')"));
    conn->transaction()->commit();
    closer->LastError.clear();
    EXPECT_FALSE(closer->DisableAccount(Cash, CashCode));
    EXPECT_TRUE(closer->LastError.startsWith(QStringLiteral("خطأ في تجميع رصيد الحساب رقم:1\n")))
        << closer->LastError.toStdString();
    EXPECT_GT(closer->LastError.size(), QStringLiteral("خطأ في تجميع رصيد الحساب رقم:1\n").size());
    conn->transaction()->commit();
    EXPECT_EQ(scalar(conn, QStringLiteral("select Enabled from Accounts where AccountID = 1")).toInt(), 1);
}

// An entry whose lines brought accounts to zero before they were closed
// stays: deleting it (as a modify that moves its lines elsewhere begins) is
// refused naming every closed account it would leave holding a balance, in
// the order of their lines, and changes nothing. An entry that leaves a
// closed account's balance as it is goes.
TEST_P(AccountCloseRaceTest, AnEntryThatWouldLeaveAClosedAccountHoldingABalanceStays)
{
    // Sales is closed at zero as well; an entry whose line on it is 0
    // leaves its balance as it is.
    const int first = poster->GetNewEntryID();
    ASSERT_TRUE(line(poster.get(), first, Sales, 0, 1.25) && line(poster.get(), first, Cash, 5, 0)
                && line(poster.get(), first, Bank, 0, 3.75) && finish(poster.get(), first, 5))
        << poster->LastError.toStdString();
    ASSERT_TRUE(post(poster.get(), Bank, Cash, 5));
    ASSERT_TRUE(post(poster.get(), Sales, Bank, 1.25));
    const int untouched = poster->GetNewEntryID();
    ASSERT_TRUE(line(poster.get(), untouched, Sales, 0, 0) && line(poster.get(), untouched, Bank, 0.01, 0)
                && line(poster.get(), untouched, Bank, 0, 0.01) && finish(poster.get(), untouched, 0.01))
        << poster->LastError.toStdString();
    ASSERT_TRUE(closer->DisableAccount(Cash, CashCode)) << closer->LastError.toStdString();
    ASSERT_TRUE(closer->DisableAccount(Sales, QStringLiteral("13"))) << closer->LastError.toStdString();
    closer->Commit();
    const QStringList before = journal();

    EXPECT_FALSE(poster->DeleteEntry(first));
    EXPECT_EQ(poster->LastError, ClosedLinesText.arg(QStringLiteral("Sales")) + QLatin1Char('\n')
                                     + ClosedLinesText.arg(QStringLiteral("الصندوق")));
    EXPECT_FALSE(poster->SQLTransaction1->isActive()) << "the refused delete is rolled back";
    poster->Commit();
    EXPECT_EQ(journal(), before);
    EXPECT_EQ(cashState(), QStringLiteral("enabled 0; lines 5|0;0|5"));

    ASSERT_TRUE(poster->DeleteEntry(untouched)) << poster->LastError.toStdString();
    poster->Commit();
    EXPECT_EQ(journal().filter(QRegularExpression(QStringLiteral("^%1(\\||$)").arg(untouched))), QStringList());
}

// Deleting an entry and closing one of its accounts, by two users at once:
// a close pending or committed since the deleting user's view began refuses
// the delete, which leaves the entry whole; once the close is committed the
// refusal names the account.
TEST_P(AccountCloseRaceTest, ADeleteMeetingACloseIsRefusedAndNamesTheAccountOnceClosed)
{
    const int first = poster->GetNewEntryID();
    ASSERT_TRUE(line(poster.get(), first, Cash, 5, 0) && line(poster.get(), first, Bank, 0, 5) && finish(poster.get(), first, 5));
    ASSERT_TRUE(post(poster.get(), Bank, Cash, 5));
    const QStringList before = journal();
    qint64 debit = 0, credit = 0;

    // The close is pending.
    ASSERT_TRUE(poster->GetAccountBalanceUnits(Sales, debit, credit));
    ASSERT_TRUE(closer->DisableAccount(Cash, CashCode)) << closer->LastError.toStdString();
    EXPECT_FALSE(poster->DeleteEntry(first));
    EXPECT_FALSE(poster->LastError.isEmpty());
    EXPECT_FALSE(poster->SQLTransaction1->isActive());

    // Committed after the deleting user's view began, and before it: the
    // account is closed as it stands now, whatever that view saw.
    ASSERT_TRUE(poster->GetAccountBalanceUnits(Sales, debit, credit));
    closer->Commit();
    EXPECT_FALSE(poster->DeleteEntry(first));
    EXPECT_EQ(poster->LastError, ClosedLinesText.arg(QStringLiteral("الصندوق")));
    EXPECT_FALSE(poster->SQLTransaction1->isActive());
    EXPECT_FALSE(poster->DeleteEntry(first));
    EXPECT_EQ(poster->LastError, ClosedLinesText.arg(QStringLiteral("الصندوق")));

    poster->Commit();
    EXPECT_EQ(journal(), before);
    EXPECT_EQ(cashState(), QStringLiteral("enabled 0; lines 5|0;0|5"));
}

// An account that another user opened again after the deleting user's view
// began (which still shows it closed) no longer keeps its lines: the delete
// goes through at the first try.
TEST_P(AccountCloseRaceTest, ADeleteRightAfterAnotherUserOpenedTheAccountAgainGoesThrough)
{
    const int first = poster->GetNewEntryID();
    ASSERT_TRUE(line(poster.get(), first, Cash, 5, 0) && line(poster.get(), first, Bank, 0, 5) && finish(poster.get(), first, 5));
    ASSERT_TRUE(post(poster.get(), Bank, Cash, 5));
    ASSERT_TRUE(closer->DisableAccount(Cash, CashCode)) << closer->LastError.toStdString();
    closer->Commit();

    // The deleting user's view begins with the account closed.
    qint64 debit = 0, credit = 0;
    ASSERT_TRUE(poster->GetAccountBalanceUnits(Sales, debit, credit));
    // The other user opens it again through the accounts grid.
    FbQuery* grid = closer->sqEditAccounts;
    grid->setParam(QStringLiteral("UserID"), 1);
    grid->open();
    ASSERT_TRUE(grid->locate(QStringLiteral("ACCOUNTID"), Cash));
    grid->setFieldValue(QStringLiteral("ENABLED"), 1);
    grid->post();
    ASSERT_TRUE(closer->ApplyEditAccounts()) << closer->LastError.toStdString();
    closer->Commit();
    EXPECT_EQ(cashState(), QStringLiteral("enabled 1; lines 5|0;0|5"));

    ASSERT_TRUE(poster->DeleteEntry(first)) << poster->LastError.toStdString();
    poster->Commit();
    EXPECT_EQ(cashState(), QStringLiteral("enabled 1; lines 0|5"));
}

// A delete that meets another user's change of the same entry, pending or
// committed since the deleting user's view began, says so in the user's
// words before the database's, and leaves the entry as it was.
TEST_P(AccountCloseRaceTest, ADeleteMeetingAnotherUsersChangeSaysSoInArabic)
{
    const QString lockedText = QStringLiteral(
        "لا يمكن الحذف الآن: مستخدم آخر يعدّل ما تحذفه أو ما يتعلق به. أعد المحاولة بعد قليل\n");
    const int entry = poster->GetNewEntryID();
    ASSERT_TRUE(line(poster.get(), entry, Cash, 5, 0) && line(poster.get(), entry, Bank, 0, 5)
                && finish(poster.get(), entry, 5))
        << poster->LastError.toStdString();
    const QStringList before = journal();

    // Pending: the other user is deleting it too.
    ASSERT_TRUE(poster->DeleteEntry(entry)) << poster->LastError.toStdString();
    EXPECT_FALSE(closer->DeleteEntry(entry));
    EXPECT_TRUE(closer->LastError.startsWith(lockedText)) << closer->LastError.toStdString();
    EXPECT_GT(closer->LastError.size(), lockedText.size()) << "the database's words follow";
    poster->SQLTransaction1->rollback();
    EXPECT_EQ(journal(), before);

    // Committed after the deleting user's view began: a line changed.
    qint64 debit = 0, credit = 0;
    ASSERT_TRUE(closer->GetAccountBalanceUnits(Cash, debit, credit));
    exec(conn, QStringLiteral("update Trans set Details = 'changed' where EntryID = :E"), {{QStringLiteral("E"), entry}});
    conn->transaction()->commit();
    EXPECT_FALSE(closer->DeleteEntry(entry));
    EXPECT_TRUE(closer->LastError.startsWith(lockedText)) << closer->LastError.toStdString();
    EXPECT_EQ(journal(), before);
}

INSTANTIATE_TEST_SUITE_P(Engines, AccountCloseRaceTest, ::testing::Values(Mode::Embedded, Mode::Server),
                         [](const ::testing::TestParamInfo<Mode>& info) {
                             return info.param == Mode::Server ? std::string("Server") : std::string("Embedded");
                         });
