// The journal posting protocol of the data module and the entry record class:
// the entry check, the open date, branch accounts, titles, reversal,
// deletion, the entry readers, and two connections posting at once. Every
// failure is checked for what it leaves behind: after an unrelated commit, a
// second connection must see the journal exactly as it was.

#include "TdmData.h"

#include "AppTest.h"
#include "ColumnLengths.h"
#include "FbConnection.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "FormatOptions.h"
#include "Formatting.h"
#include "Money.h"
#include "NumberText.h"
#include "PostingOptions.h"
#include "TTrans.h"
#include "TestDatabase.h"

#include <QStringList>
#include <QVariantMap>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>

namespace {

// Texts of the protocol.
const QString WithoutLines = QStringLiteral("لاتوجد مدخلات في القيد");
const QString Unbalanced = QStringLiteral("قيمة الطرف الدائن غير مطابقة للطرف المدين");
const QString WithoutNumber = QStringLiteral("لم يتم التحصل على رقم قيد جديد");
// The account's name goes between this text and the next one, so the blanks at their inner ends
// are part of the message. The tests compare LastError with these constants, some as the whole
// text and some as a prefix, so a change of wording in the data module has to be made here too.
const QString BothSidesBefore = QStringLiteral("الحساب : ");
const QString BothSidesAfter = QStringLiteral(" موجود في الطرف الدائن والطرف المدين");
const QString LineClosed = QStringLiteral("المعاملات في هذا التاريخ مغلقة");
const QString LineError = QStringLiteral("حدث خطأ أثناء إضافة القيد :");
const QString BranchBefore = QStringLiteral("لا يُمكن استخدام الفرع: ");
const QString BranchAfter = QStringLiteral(" كطرف في القيد المحاسبي ");
const QString TitleClosed = QStringLiteral("هذا التاريخ مغلق ");
const QString TitleError = QStringLiteral("خطأ أثناء إضافة عنوان القيد");
const QString EntryClosed = QStringLiteral("هذا التاريخ مغلق");
const QString NewEntryIDError = QStringLiteral("تعذر الحصول على رقم قيد جديد: ");
const QString NoTitle = QStringLiteral("القيد غير موجود");
const QString Reversed = QStringLiteral("عكس: ");
const QString WithoutTitle = QStringLiteral("لا يوجد عنوان للقيد");
const QString AmountRefused = QStringLiteral("المبلغ غير صالح: ");

// The number of the Users row that SetUp inserts. It is the user the tests post as unless they set
// another UserID in the posting options.
constexpr int ClerkID = 100;
// The blanks at both ends matter: the tests expect them in the UserName of stored lines. The Users
// row holds the login as clerk, which is what the title reader returns, so the two names can be
// told apart.
const QString ClerkLogin = QStringLiteral(" Clerk ");   // as typed at login

// Accounts: postable 1 (Arabic name), 2 and 3; branch 9.
constexpr int Cash = 1;
constexpr int Bank = 2;
constexpr int Sales = 3;
constexpr int Assets = 9;
const QString CashName = QStringLiteral("الصندوق");

using testdb::exec;
using testdb::scalar;

// One line of an entry for post(). Debit stands before credit here, while AddTrans takes the
// credit first, so a Line must be unpacked by field and not by position. The default details text
// turns up in the expected refusals, which quote the details of the line that failed.
struct Line
{
    int account;
    double debit;
    double credit;
    QString details = QStringLiteral("line");
};

// Fixture with at least two connections to one test database. The inherited conn prepares the data
// and reads what has been committed, while dm posts through its own connection and shared
// transaction. Because conn cannot see what dm has pending, a difference between two readings of
// journal() means that something was really committed. Tests that need two posting users create
// dm2 as well.
class PostingTest : public AppTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        exec(conn, QStringLiteral("insert into Groups (GroupID, GroupName, EntryAllowed) values (10, 'G-ten', 1)"));
        exec(conn, QStringLiteral("insert into Users (UserID, Login, FullName) values (100, 'clerk', 'Clerk')"));
        exec(conn, QStringLiteral("insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) "
                                  "values (9, 0, 'Assets', 1, '1', 2)"));
        // The account type is 1 for an account that takes lines and 2 for a branch. The codes 11,
        // 12 and 13 differ from the account numbers 1, 2 and 3; refusals show the code, so [11] in
        // a message means the account Cash.
        const QString account = QStringLiteral(
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) "
            "values (:ID, 9, :Name, 1, :Code, 1)");
        exec(conn, account, {{"ID", Cash}, {"Name", CashName}, {"Code", "11"}});
        exec(conn, account, {{"ID", Bank}, {"Name", "Bank"}, {"Code", "12"}});
        exec(conn, account, {{"ID", Sales}, {"Name", "Sales"}, {"Code", "13"}});
        // The rows must be committed before the data module connects and posts, since its
        // transaction would not see another connection's pending rows.
        conn->transaction()->commit();

        // The posting and format options are reached through functions that return shared objects,
        // so a value set by one test would still be there in the next. Assigning fresh objects
        // clears an open date or a number of decimals left by an earlier test before the clerk is
        // set as the user.
        CurrentPostingOptions() = PostingOptions();
        CurrentPostingOptions().LoginName = ClerkLogin;
        CurrentPostingOptions().UserID = ClerkID;
        CurrentFormatOptions() = FormatOptions();

        dm = std::make_unique<TdmData>();
        connectMain(dm.get());
    }

    void TearDown() override
    {
        // Both data modules are destroyed before the base class takes down what it set up.
        dm2.reset();
        dm.reset();
        AppTest::TearDown();
    }

    // The whole posting order: number, lines (stopping at the first that
    // fails), title, check. The EntryID, or -1 when a step failed.
    int post(TdmData* d, const QList<Line>& lines, bool commit = true, const QDateTime& time = QDateTime(),
             int transType = 1, int groupID = -1)
    {
        // The steps build on each other: the number is drawn first because the lines and the title
        // are stored under it, and the check comes last because it looks at both. post() rolls
        // nothing back itself when a step fails; it just returns -1, so the tests that call
        // expectNothingLeft() afterwards are testing the cleanup done by the failed step.
        const int entryID = d->GetNewEntryID();
        if (entryID == -1)
            return -1;
        // The title's value is the sum of the debits. For debits of 10 and credits of 5 and 5 it
        // is 10, the amount of the entry counted once.
        double value = 0;
        for (const Line& l : lines) {
            // AddTrans takes the credit before the debit, the reverse of their order in Line. Both
            // are doubles, so swapping them would compile and post the entry with its sides
            // exchanged.
            if (!d->AddTrans(l.account, entryID, transType, l.details, l.credit, l.debit, time))
                return -1;
            value += l.debit;
        }
        // A number of 0 asks for the next voucher number, so a posting that gets this far uses one
        // up even when the check then refuses the entry.
        if (!d->AddTransTitle(entryID, groupID, QStringLiteral("title"), transType, 0, value, time, QString()))
            return -1;
        // With commit false, a successful check returns the number while the entry is still
        // pending, and the caller has to commit it or roll it back.
        return d->CheckEntry(entryID, commit) ? entryID : -1;
    }

    // Debits on Cash, then credits on Bank.
    static QList<Line> cashAgainstBank(const QList<double>& debits, const QList<double>& credits)
    {
        // The order of the lines is fixed: debits {0.1, 0.2} and credits {0.3} give two lines on
        // Cash and then one on Bank. Tests that compare stored amounts by position rely on this,
        // and so do those that expect the first debit to be the line refused.
        QList<Line> lines;
        for (double d : debits)
            lines << Line{Cash, d, 0};
        for (double c : credits)
            lines << Line{Bank, 0, c};
        return lines;
    }

    // A write that has nothing to do with the journal, committed through the
    // shared transaction: whatever a failed step left pending would go with it.
    void unrelatedCommit(TdmData* d)
    {
        // The query runs on the module's own connection and transaction. Through conn it would
        // commit a different transaction and could not bring a leftover line to light.
        FbQuery q(d->IBConnection1, d->SQLTransaction1);
        q.setSql(QStringLiteral("insert into Messages (MsgText) values ('x')"));
        q.execSql();
        d->Commit();
    }

    // Everything committed in the journal, read from the test's own
    // connection in a fresh transaction.
    QStringList journal()
    {
        // Ending the transaction first matters: one that was opened earlier could go on showing
        // the journal as it stood then, and a later commit by a data module would be missed. The
        // commit at the end leaves no open reading transaction behind.
        conn->transaction()->commit();
        QStringList rows;
        for (const char* sql : {"select * from Trans order by TransID", "select * from TransTitles order by EntryID"}) {
            FbQuery q(conn);
            q.setSql(QString::fromLatin1(sql));
            q.open();
            // Each row becomes one text of its columns joined with a bar, and the rows are ordered
            // by their keys. Two readings can therefore be compared as plain lists, and a change
            // in a single column, an added row or a missing row makes them differ.
            for (q.first(); !q.eof(); q.next()) {
                QStringList cells;
                for (int i = 0; i < q.fieldCount(); ++i)
                    cells << q.field(i).asString();
                rows << cells.join(QLatin1Char('|'));
            }
        }
        conn->transaction()->commit();
        return rows;
    }

    // Every committed line is stored at the amount precision, and the
    // journal's debit total equals its credit total there, exactly.
    void expectJournalBalanced(int decimals)
    {
        // The totals are added up as whole units of the smallest amount, not as doubles, where 0.1
        // + 0.2 is not equal to 0.3. With two decimals a debit of 10.25 counts as 1025, so the
        // final comparison is exact.
        conn->transaction()->commit();
        FbQuery q(conn);
        q.setSql(QStringLiteral("select TransID, Debit, Credit from Trans"));
        q.open();
        const double scale = std::pow(10.0, decimals);
        qint64 debit = 0, credit = 0;
        for (q.first(); !q.eof(); q.next()) {
            for (int side : {1, 2}) {
                const double amount = q.field(side).asDouble();
                // This has to hold before the conversion to whole units, because llround has no
                // defined result for a value that is not finite or does not fit. A failed ASSERT
                // leaves this helper only; the calling test goes on.
                ASSERT_TRUE(std::isfinite(amount) && std::fabs(amount) < double(Money::AmountLimit(2)))
                    << "line " << q.field(0).asInteger() << ": " << amount;
                // Scaling can add a tiny error, as 0.29 * 100 gives 28.999999999999996 in binary.
                // The tolerance of 1e-6 accepts that, while a line stored as 0.005 gives 0.5 units
                // at two decimals and is reported.
                const double units = amount * scale;
                EXPECT_NEAR(units, std::round(units), 1e-6) << "line " << q.field(0).asInteger()
                                                            << " is not stored at the precision: " << amount;
                (side == 1 ? debit : credit) += std::llround(units);
            }
        }
        q.close();
        conn->transaction()->commit();
        EXPECT_EQ(debit, credit) << "the journal is out of balance";
    }

    // Counts through conn, so rows that a data module has written but not committed are not
    // included. The table's name is put into the SQL text because a parameter can stand for a
    // value but not for a table.
    int committedCount(const char* table, int entryID)
    {
        conn->transaction()->commit();
        const int n = scalar(conn, QStringLiteral("select count(*) from %1 where EntryID = :E").arg(QLatin1String(table)),
                             {{"E", entryID}}).toInt();
        conn->transaction()->commit();
        return n;
    }

    // Expects the failed step to have left nothing pending: the shared
    // transaction has ended and an unrelated commit leaves the journal as it
    // was before.
    void expectNothingLeft(const QStringList& before)
    {
        // The journal passed in must be read before the failed step begins. This looks at dm
        // alone; tests that make dm2 fail check its transaction themselves. The row that
        // unrelatedCommit() adds goes to Messages, which journal() does not read, so it cannot
        // cause a difference of its own.
        EXPECT_FALSE(dm->SQLTransaction1->isActive());
        unrelatedCommit(dm.get());
        EXPECT_EQ(journal(), before);
    }

    // Group 20's private top branch 8, "Projects", and its account 81,
    // "Project bank", committed.
    void addProjectBank()
    {
        // Account 81 is not marked private itself. It is closed to outsiders because of branch 8
        // above it, so a refusal on it shows that the accounts above a line's account are taken
        // into account.
        exec(conn, QStringLiteral("insert into Groups (GroupID, GroupName, EntryAllowed) values (20, 'G-twenty', 1)"));
        exec(conn, QStringLiteral("insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, "
                                  "AccountType, IsPrivate, GroupID) values (8, 0, 'Projects', 1, '8', 2, 1, 20)"));
        exec(conn, QStringLiteral("insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, "
                                  "AccountType) values (81, 8, 'Project bank', 1, '81', 1)"));
        conn->transaction()->commit();
    }

    // Each data module has its own connection and transaction. dm exists in every test, while dm2
    // stays null until a test creates and connects it.
    std::unique_ptr<TdmData> dm;
    std::unique_ptr<TdmData> dm2;
};

} // namespace

// ---- the entry check ----

// A line on an account below a branch private to a group the poster is not
// in is refused naming the account, never what it holds, and leaves
// nothing; it posts for a member of the group, for the user whose cash box
// it is, when the settings name it, and for a routine over the whole ledger.
TEST_F(PostingTest, ALineOnAnAccountThePosterMayNotSeeIsRefusedUnlessAssignedToHimOrNamedBySettings)
{
    constexpr int Private = 81;
    exec(conn, QStringLiteral("insert into Groups (GroupID, GroupName, EntryAllowed) values (20, 'G-twenty', 1)"));
    exec(conn, QStringLiteral("insert into Users (UserID, Login, FullName) values (101, 'member', 'Member')"));
    exec(conn, QStringLiteral("insert into UserGroups (UserID, GroupID) values (101, 20)"));
    exec(conn, QStringLiteral("insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType, "
                              "IsPrivate, GroupID) values (8, 0, 'Projects', 1, '8', 2, 1, 20)"));
    exec(conn, QStringLiteral("insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) "
                              "values (81, 8, 'Project bank', 1, '81', 1)"));
    // Makes sure that the settings row exists. The cases further down use plain updates of Config,
    // which would change nothing and raise no error if the table were empty.
    exec(conn, QStringLiteral("update or insert into Config (ID) values (1) matching (ID)"));
    conn->transaction()->commit();
    // The member puts 840 on it.
    CurrentPostingOptions().UserID = 101;
    // This leaves one committed line on account 81, which is why the counts below start at 1. It
    // also gives the account a balance of 840, the figure that a refusal must not disclose.
    ASSERT_GT(post(dm.get(), {{Private, 840, 0}, {Cash, 0, 840}}), 0) << dm->LastError.toStdString();
    CurrentPostingOptions().UserID = ClerkID;
    const auto privateLines = [this] {
        conn->transaction()->commit();
        return scalar(conn, QStringLiteral("select count(*) from Trans where AccountID = 81")).toInt();
    };

    // Refused, on either side and wherever it stands in the entry.
    for (const QList<Line>& lines : {QList<Line>{{Cash, 5000, 0}, {Private, 0, 5000}},
                                     QList<Line>{{Private, 5000, 0}, {Cash, 0, 5000}}}) {
        // The clerk is refused whether the private account comes second, after a line that was
        // accepted, or first. The commit that follows would store whatever the refused entry had
        // left pending, so the count of 1 shows that nothing was.
        EXPECT_EQ(post(dm.get(), lines), -1);
        EXPECT_TRUE(dm->LastError.contains(QStringLiteral("[81] Project bank"))) << dm->LastError.toStdString();
        EXPECT_TRUE(dm->LastError.contains(QStringLiteral("حساب خاص لا يحق لك الاطلاع عليه")));
        EXPECT_FALSE(dm->LastError.contains(QStringLiteral("840")));
        dm->Commit();
        EXPECT_EQ(privateLines(), 1);
    }

    // Allowed: what the administrator assigned, what the settings name, a
    // routine over the whole ledger. Each is undone before the next.
    struct Case
    {
        const char* what;
        const char* setUp;
        const char* undo;
        bool wholeLedger;
    };
    const Case cases[] = {
        {"the user's cash box", "update Users set CashAccID = 81 where UserID = 100",
         "update Users set CashAccID = null where UserID = 100", false},
        {"the cheques settings", "update Config set OrigChequesAccID = 81", "update Config set OrigChequesAccID = null",
         false},
        {"the stock settings", "update Config set CashAccountID = 81", "update Config set CashAccountID = null", false},
        {"the tax account", "update Config set ParamList = 'TaxAccountID=81'", "update Config set ParamList = null",
         false},
        {"the whole ledger", nullptr, nullptr, true},
    };
    // The expected number of lines on account 81. Each allowed case adds exactly one, and the
    // refused posting at the end of the case adds none, so the count also catches a refused line
    // that was stored after all.
    int lines = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.setUp) {
            exec(conn, QString::fromLatin1(c.setUp));
            conn->transaction()->commit();
        }
        {
            // The object grants the right for as long as it lives. The optional is empty in the
            // other cases, and the surrounding block ends its life before the second posting,
            // which must be refused again.
            std::optional<TdmData::WholeLedgerPosting> whole;
            if (c.wholeLedger)
                whole.emplace(*dm);
            EXPECT_GT(post(dm.get(), {{Cash, 10, 0}, {Private, 0, 10}}), 0) << dm->LastError.toStdString();
        }
        EXPECT_EQ(privateLines(), ++lines);
        if (c.undo) {
            // The change is taken back and committed before the entry is tried again, so the next
            // refusal also shows that a permission granted earlier is not remembered once its
            // reason is gone.
            exec(conn, QString::fromLatin1(c.undo));
            conn->transaction()->commit();
        }
        // Once undone, refused again.
        EXPECT_EQ(post(dm.get(), {{Cash, 10, 0}, {Private, 0, 10}}), -1);
        dm->Commit();
        EXPECT_EQ(privateLines(), lines);
    }
}

// Lines given at once are stored and refused as the same lines given one
// by one: the same rows in the same order (more lines than go in one
// statement included), the same refusal of the first line refused, and
// nothing left by a refusal. Each case posts both ways from the same state.
TEST_F(PostingTest, LinesGivenAtOnceAreStoredAndRefusedAsLinesGivenOneByOne)
{
    // Sets up group 20, its private branch 8 and account 81, which the clerk may not see by
    // default. Group membership is then given and taken away case by case with the two statements
    // below.
    addProjectBank();
    constexpr int Hidden = 81;
    const QDateTime open(QDate(2024, 1, 1), QTime(0, 0));
    // Below group 20's branch 8: a public account (82), one private to group
    // 30 (83), one private to group 20 (84), another public one (85). A
    // branch of group 20 (71) below a top branch of group 30 (7), with its
    // account 711.
    exec(conn, QStringLiteral("insert into Groups (GroupID, GroupName, EntryAllowed) values (30, 'G-thirty', 1)"));
    for (const char* sql :
         {"insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) "
          "values (82, 8, 'P-public', 1, '82', 1)",
          "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType, IsPrivate, GroupID) "
          "values (83, 8, 'P-thirty', 1, '83', 1, 1, 30)",
          "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType, IsPrivate, GroupID) "
          "values (84, 8, 'P-twenty', 1, '84', 1, 1, 20)",
          "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) "
          "values (85, 8, 'P-public-2', 1, '85', 1)",
          "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType, IsPrivate, GroupID) "
          "values (7, 0, 'Thirty', 1, '7', 2, 1, 30)",
          "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType, IsPrivate, GroupID) "
          "values (71, 7, 'Twenty below thirty', 1, '71', 2, 1, 20)",
          "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) "
          "values (711, 71, 'Deep', 1, '711', 1)"})
        exec(conn, QString::fromLatin1(sql));
    conn->transaction()->commit();
    const char* const joinTwenty = "insert into UserGroups (UserID, GroupID) values (100, 20)";
    const char* const leaveTwenty = "delete from UserGroups where UserID = 100 and GroupID = 20";

    QStringList prepared;
    // The hook keeps a reference to the local list, so it must be removed before that list goes
    // away. The guard declared after it does this in its destructor, which also covers the early
    // return of a failed ASSERT.
    FbQuery::setPlanWatchForTest([&prepared](const QString& Sql, const QString&) { prepared << Sql; });
    struct PlanWatchOff {
        ~PlanWatchOff() { FbQuery::setPlanWatchForTest(nullptr); }
    } planWatchOff;

    // Debits and credits of Pairs pairs on cash, bank and sales, each
    // account met again further on.
    const auto pairs = [](int Pairs) {
        // Pair 0 is a debit of 10.25 on Cash and a credit of 10.25 on Bank, pair 1 the same with
        // 11.25 on Sales and Bank. Lines with an even index are therefore debits and those with an
        // odd index credits on Bank. Changing an account keeps the entry balanced, so the cases
        // below alter single lines by index and test one refusal at a time.
        QList<TdmData::PostingLine> lines;
        for (int i = 0; i < Pairs; ++i) {
            const double amount = 10.25 + i;
            lines.append({i % 2 ? Sales : Cash, 1, QStringLiteral("سطر %1").arg(i), 0, amount, QDateTime()});
            lines.append({Bank, 1, QStringLiteral("مقابل %1").arg(i), amount, 0, QDateTime()});
        }
        return lines;
    };
    // A case posts the same lines both ways. setUp and undo are committed around it so that a
    // right given to the clerk does not reach the next case, and posts is the result expected of
    // both ways.
    struct Case {
        const char* what;
        QList<TdmData::PostingLine> lines;
        bool posts;
        const char* setUp = nullptr;
        const char* undo = nullptr;
        bool openDate = false;
    };
    QList<Case> cases;
    cases.append({"ten lines", pairs(5), true});
    // Each pair is two lines, so this makes 2 * MaxLinesAtOnce + 4 lines, more than twice the
    // constant. The order of the rows has to hold across the point where one statement ends and
    // the next begins.
    cases.append({"more than one statement takes", pairs(TdmData::MaxLinesAtOnce + 2), true});
    cases.append({"two lines", pairs(1), true});
    {
        // The branch stands on the fourth line, after three that are in order. Given at once,
        // those three must leave as little behind as they do when they were written one by one and
        // rolled back.
        Case c{"a branch", pairs(5), false};
        c.lines[3].AccountID = Assets;
        cases.append(c);
    }
    {
        // One character more than the column takes, on the seventh line, so the length has to be
        // checked for each line and not just for the first.
        Case c{"details too long", pairs(5), false};
        c.lines[6].Details = QString(ColumnLengths::LineDetails + 1, QLatin1Char('x'));
        cases.append(c);
    }
    {
        // 1e300 is a finite double but far above the largest amount accepted, so the refusal must
        // come from the amount check.
        Case c{"an amount no double holds", pairs(5), false};
        c.lines[2].Credit = 1e300;
        cases.append(c);
    }
    {
        Case c{"an account the poster may not see", pairs(5), false};
        c.lines[4].AccountID = Hidden;
        cases.append(c);
    }
    {
        // The hidden account stands on two lines of the entry. The permission that comes from the
        // cash box has to hold for the second of them as well as for the first.
        Case c{"the poster's cash box, though he may not see it", pairs(5), true,
               "update Users set CashAccID = 81 where UserID = 100",
               "update Users set CashAccID = null where UserID = 100"};
        c.lines[4].AccountID = Hidden;
        c.lines[8].AccountID = Hidden;
        cases.append(c);
    }
    {
        // The clerk becomes a member of group 20 for this case. The entry mixes public and private
        // accounts below branch 8 and uses account 84 twice, so answers found for one line are put
        // to the test on the lines after it.
        Case c{"accounts below a private branch, by a member of its group", pairs(5), true, joinTwenty, leaveTwenty};
        c.lines[0].AccountID = 82;
        c.lines[2].AccountID = 84;
        c.lines[4].AccountID = 85;
        c.lines[6].AccountID = Hidden;
        c.lines[8].AccountID = 84;
        cases.append(c);
    }
    {
        // Accounts 82 and 85 are open to a member of group 20, but 83 below the same branch is
        // private to group 30. Having been let through branch 8 must not open each account beneath
        // it.
        Case c{"below it, after one he may see, one private to another group", pairs(5), false, joinTwenty,
               leaveTwenty};
        c.lines[0].AccountID = 82;
        c.lines[2].AccountID = 85;
        c.lines[4].AccountID = 83;
        cases.append(c);
    }
    {
        // Account 711 is below branch 71 of group 20, which is itself below branch 7 of group 30.
        // A member of group 20 alone passes the nearer branch but not the upper one, so looking no
        // further than the nearest private account would accept the line wrongly.
        Case c{"after those, one below a branch of his group under another group's branch", pairs(5), false,
               joinTwenty, leaveTwenty};
        c.lines[0].AccountID = 82;
        c.lines[2].AccountID = 84;
        c.lines[4].AccountID = 711;
        cases.append(c);
    }
    {
        // The other nine lines are dated exactly at the open date, which is still accepted. The
        // eighth is one second earlier and must be the one refused.
        Case c{"a line dated before the open date", pairs(5), false};
        c.openDate = true;
        for (TdmData::PostingLine& l : c.lines)
            l.TransTime = open;
        c.lines[7].TransTime = open.addSecs(-1);
        cases.append(c);
    }
    {
        // No account has the number 4242. The error text must be the same both ways, so the
        // refusal of a whole batch still has to speak of this one line.
        Case c{"an account that does not exist", pairs(5), false};
        c.lines[8].AccountID = 4242;
        cases.append(c);
    }

    // The rows of an entry as both ways must store them, in their order;
    // a line's time taken from the server's clock (its insertion time) is
    // shown as none, since the two ways run a moment apart.
    const auto rows = [this](int EntryID) {
        conn->transaction()->commit();
        QStringList out;
        FbQuery q(conn);
        q.setSql(QStringLiteral("select AccountID, Debit, Credit, Details, TransType, UserName, OpenAccountID, "
                                "ViewClass, iif(TransTime = InsertionTime, null, TransTime) from Trans "
                                "where EntryID = :E order by TransID"));
        q.setParam(QStringLiteral("E"), EntryID);
        q.open();
        for (q.first(); !q.eof(); q.next()) {
            QStringList cells;
            // Column 8 is the time chosen by the iif in the query. It is null when the line took
            // its insertion time, and is then written as an empty text; a time given by the caller
            // is kept and compared.
            for (int i = 0; i < q.fieldCount(); ++i)
                cells << (i == 8 && !q.field(i).asDateTime().isValid() ? QString() : q.field(i).asString());
            out << cells.join(QLatin1Char('|'));
        }
        q.close();
        conn->transaction()->commit();
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.setUp) {
            exec(conn, QString::fromLatin1(c.setUp));
            conn->transaction()->commit();
        }
        // Set again for each case, so the open date of one case does not stay in force for the
        // following ones.
        CurrentPostingOptions().OpenDate = c.openDate ? open : QDateTime();
        struct Outcome {
            bool posted;
            QString error;
            QStringList rows;
        };
        Outcome outcomes[2];
        // Way 0 hands over the lines together and way 1 one by one. An entry posted by way 0 stays
        // in the journal while way 1 runs, so the journal is read afresh for each way and the rows
        // are compared per entry number.
        for (int way = 0; way < 2; ++way) {
            const QStringList before = journal();
            const int entryID = dm->GetNewEntryID();
            ASSERT_NE(entryID, -1);
            bool posted = true;
            if (way == 0) {
                posted = dm->AddTransLines(entryID, c.lines);
            } else {
                // The assignment in the condition keeps the result of the last AddTrans, and the
                // loop ends at the first refusal. Going on would write the remaining lines into a
                // new transaction after the rollback.
                for (const TdmData::PostingLine& l : c.lines)
                    if (!(posted = dm->AddTrans(l.AccountID, entryID, l.TransType, l.Details, l.Credit, l.Debit,
                                                l.TransTime)))
                        break;
            }
            outcomes[way].posted = posted;
            // The text is taken only after a refusal. On success LastError may still hold the
            // message of an earlier failure, which says nothing about this entry.
            outcomes[way].error = posted ? QString() : dm->LastError;
            if (!posted) {
                expectNothingLeft(before);
                continue;
            }
            double value = 0;
            for (const TdmData::PostingLine& l : c.lines)
                value += l.Debit;
            ASSERT_TRUE(dm->AddTransTitle(entryID, -1, QStringLiteral("t"), 1, 0, value,
                                          c.openDate ? open : QDateTime(), QString()))
                << dm->LastError.toStdString();
            ASSERT_TRUE(dm->CheckEntry(entryID, true)) << dm->LastError.toStdString();
            outcomes[way].rows = rows(entryID);
            EXPECT_EQ(outcomes[way].rows.size(), c.lines.size());
        }
        // The first check ties the batch to the expected result and the next ones tie the two ways
        // together. Without it, both ways could be wrong in the same manner and still agree.
        EXPECT_EQ(outcomes[0].posted, c.posts) << outcomes[0].error.toStdString();
        EXPECT_EQ(outcomes[0].posted, outcomes[1].posted);
        EXPECT_EQ(outcomes[0].error, outcomes[1].error);
        EXPECT_EQ(outcomes[0].rows, outcomes[1].rows);
        if (c.undo) {
            exec(conn, QString::fromLatin1(c.undo));
            conn->transaction()->commit();
        }
    }
    // The lines went to the database in one statement, not only one by one.
    EXPECT_TRUE(std::any_of(prepared.cbegin(), prepared.cend(),
                            [](const QString& Sql) { return Sql.startsWith(QStringLiteral("execute block")); }));
}

// An account with no private account above it posts without its chain
// walked only while its chain is there and the chains and classes are kept
// whole; otherwise its chain decides, as every list's test does. Each case
// breaks what the short way would trust after a first posting (so the
// poster's next unit of work must read the marks again), and the line is
// refused as on an account the poster may not see, whether the unit of
// work draws a number or not.
TEST_F(PostingTest, AnAccountWithNoPrivateBranchAboveItPostsOnlyWhileItsChainIsWhole)
{
    exec(conn, QStringLiteral("insert into Groups (GroupID, GroupName, EntryAllowed) values (20, 'G-twenty', 1)"));
    // The breaks are run in order with :A as the account and :B as the branch above it. An empty
    // step stands for a commit.
    struct Case
    {
        const char* what;
        QStringList breaks;
    };
    const Case cases[] = {
        {"a row of its chain deleted from outside",
         {QStringLiteral("delete from AccountChains where AccountID = :A and AncestorID = :B")}},
        {"its branch made private while its class was not kept, the classes' mark cleared",
         {QStringLiteral("alter trigger ACCOUNTS_VIEWCLASS inactive"), QString(),
          QStringLiteral("update Accounts set IsPrivate = 1, GroupID = 20 where AccountID = :B"), QString(),
          QStringLiteral("alter trigger ACCOUNTS_VIEWCLASS active"),
          QStringLiteral("update KeptMarks set Whole = 0 where Name = 'ENTRYVIEWS'")}},
        {"its parent gone", {QStringLiteral("update Accounts set ParentAccountID = 9999 where AccountID = :A")}},
        {"moved to the top while its chain was not kept",
         {QStringLiteral("alter trigger ACCOUNTS_CHAINS inactive"), QString(),
          QStringLiteral("update Accounts set ParentAccountID = 0 where AccountID = :A"), QString(),
          QStringLiteral("alter trigger ACCOUNTS_CHAINS active")}},
        {"its parent gone, then the parent of its chain written on its row from outside",
         {QStringLiteral("update Accounts set ParentAccountID = 9999 where AccountID = :A"), QString(),
          QStringLiteral("update Accounts set ChainParent = 9999 where AccountID = :A")}},
    };
    // Each case gets a new branch and account, 30 and 31, then 32 and 33, and so on up to 39. The
    // damage done to one pair therefore stays out of the next case.
    int next = 30;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int branch = next++, account = next++;
        exec(conn, QStringLiteral("insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, "
                                  "AccountType) values (:B, 0, 'Branch', 1, :B, 2)"),
             {{"B", branch}});
        exec(conn, QStringLiteral("insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, "
                                  "AccountType) values (:A, :B, 'Public', 1, :A, 1)"),
             {{"A", account}, {"B", branch}});
        // Sets the marks that say the stored chains and classes can be relied on. An earlier case
        // may have cleared one, and the first posting has to start from marks that are set.
        exec(conn, QStringLiteral("update KeptMarks set Whole = 1"));
        conn->transaction()->commit();
        // Posted while the chain is still intact, so the refusals that follow can be put down to
        // the breaks. It also leaves the one line that the count at the end expects.
        const int entryID = post(dm.get(), {{account, 10, 0}, {Cash, 0, 10}});
        ASSERT_GT(entryID, 0) << dm->LastError.toStdString();

        for (const QString& sql : c.breaks) {
            // Switching a trigger off or on takes effect with the commit, so the update in between
            // has to run in a transaction of its own. Run together, the trigger would still act on
            // the update.
            if (sql.isEmpty())
                conn->transaction()->commit();
            else
                exec(conn, sql, {{"A", account}, {"B", branch}});
        }
        conn->transaction()->commit();
        // A line added to the entry in a later unit of work, as a change
        // writes it (no new number drawn), then a new entry.
        dm->GetServerTime();
        // The line is added to the entry posted before the break, under its old number. This
        // covers the unit of work that draws no number; the full posting below covers the one that
        // does.
        EXPECT_FALSE(dm->AddTrans(account, entryID, 1, QStringLiteral("again"), 0, 10, QDateTime()));
        EXPECT_TRUE(dm->LastError.contains(QStringLiteral("حساب خاص لا يحق لك الاطلاع عليه")))
            << dm->LastError.toStdString();
        dm->Commit();
        EXPECT_EQ(post(dm.get(), {{account, 10, 0}, {Cash, 0, 10}}), -1);
        EXPECT_TRUE(dm->LastError.contains(QStringLiteral("حساب خاص لا يحق لك الاطلاع عليه")))
            << dm->LastError.toStdString();
        dm->Commit();
        conn->transaction()->commit();
        // Just the line of the first posting is left on the account, so neither refused attempt
        // was stored by the commits after it.
        EXPECT_EQ(scalar(conn, QStringLiteral("select count(*) from Trans where AccountID = :A"), {{"A", account}}).toInt(),
                  1);
        conn->transaction()->commit();
    }
}

// An account whose one private account on its way up is itself or its
// parent posts for the members of that account's group without its chain
// walked; every other account is tested on its chain. Each account is
// posted on by a member of group 20 alone and by the clerk, who is in
// neither group.
TEST_F(PostingTest, APrivateAccountPostsForItsGroupsMembersAloneWhereverItStands)
{
    exec(conn, QStringLiteral("insert into Groups (GroupID, GroupName, EntryAllowed) values (20, 'G-twenty', 1)"));
    exec(conn, QStringLiteral("insert into Groups (GroupID, GroupName, EntryAllowed) values (30, 'G-thirty', 1)"));
    exec(conn, QStringLiteral("insert into Users (UserID, Login, FullName) values (101, 'member', 'Member')"));
    exec(conn, QStringLiteral("insert into UserGroups (UserID, GroupID) values (101, 20)"));
    // One account of the chart. A group other than 0 makes the account private to that group; 0 is
    // stored as a public account with a null group.
    struct Row
    {
        int id, parent, type, group;   // group 0: public
    };
    // Parents are listed before the accounts below them. Reading upwards, account 62 has branch 61
    // of group 20 and then branch 60 of group 30 above it, so a member of group 20 alone is
    // stopped at 60. Account 69 has the public branch 68 and then branch 66 of group 20 above it,
    // so the same member may post.
    const Row chart[] = {
        {60, 0, 2, 30}, {61, 60, 2, 20}, {62, 61, 1, 0}, {63, 60, 1, 20},
        {64, 0, 2, 0},  {65, 64, 1, 20}, {71, 64, 1, 30},
        {66, 0, 2, 20}, {67, 66, 1, 0},  {68, 66, 2, 0}, {69, 68, 1, 0}, {70, 66, 1, 30},
    };
    for (const Row& r : chart)
        exec(conn, QStringLiteral("insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, "
                                  "AccountType, IsPrivate, GroupID) values (:I, :P, 'A', 1, :I, :T, :V, :G)"),
             {{"I", r.id}, {"P", r.parent}, {"T", r.type}, {"V", r.group ? 1 : 0},
              {"G", r.group ? QVariant(r.group) : QVariant()}});
    exec(conn, QStringLiteral("update KeptMarks set Whole = 1"));
    conn->transaction()->commit();

    struct Case
    {
        const char* what;
        int account;
        bool member;
    };
    const Case cases[] = {
        {"below a branch of 20 inside a branch of 30", 62, false},
        {"private to 20 inside a branch of 30", 63, false},
        {"private to 20 below a public branch", 65, true},
        {"private to 30 below a public branch", 71, false},
        {"below a branch of 20 at the top", 67, true},
        {"two levels below a branch of 20 at the top", 69, true},
        {"private to 30 inside a branch of 20", 70, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each account tested has a private account on its way up or is private itself, so the
        // clerk must be refused in each case. For the member the result is the one given in the
        // table.
        for (int user : {101, ClerkID}) {
            CurrentPostingOptions().UserID = user;
            const bool posted = post(dm.get(), {{c.account, 10, 0}, {Cash, 0, 10}}) > 0;
            EXPECT_EQ(posted, user == 101 && c.member) << "user " << user << ": " << dm->LastError.toStdString();
            if (!posted)
                EXPECT_TRUE(dm->LastError.contains(QStringLiteral("حساب خاص لا يحق لك الاطلاع عليه")))
                    << dm->LastError.toStdString();
            dm->Commit();
        }
        CurrentPostingOptions().UserID = ClerkID;
    }
}

// The entry's later lines on an account are not asked again within the
// posting's unit of work; an entry changed in a later one is asked afresh,
// so that an account moved into a private branch meanwhile refuses it.
TEST_F(PostingTest, ALineOnAnAccountMadePrivateSinceTheEntryWasPostedIsRefused)
{
    exec(conn, QStringLiteral("insert into Groups (GroupID, GroupName, EntryAllowed) values (20, 'G-twenty', 1)"));
    exec(conn, QStringLiteral("insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType, "
                              "IsPrivate, GroupID) values (8, 0, 'Projects', 1, '8', 2, 1, 20)"));
    conn->transaction()->commit();
    // Bank appears on two lines, so this one posting asks about the account and then meets it
    // again. The entry has three lines, the number that must still be there at the end.
    const int entryID = post(dm.get(), {{Cash, 10, 0}, {Bank, 0, 5}, {Bank, 0, 5}});
    ASSERT_GT(entryID, 0) << dm->LastError.toStdString();

    // Another user moves the bank into the private branch.
    exec(conn, QStringLiteral("update Accounts set ParentAccountID = 8 where AccountID = 2"));
    conn->transaction()->commit();

    dm->GetServerTime();   // the poster's next unit of work begins
    // The line is a credit of 7 for the entry that already exists. It is the same account that was
    // accepted before, so an answer kept from the earlier unit of work would let it through.
    EXPECT_FALSE(dm->AddTrans(Bank, entryID, 1, QStringLiteral("again"), 7, 0, QDateTime()));
    EXPECT_TRUE(dm->LastError.contains(QStringLiteral("حساب خاص لا يحق لك الاطلاع عليه"))) << dm->LastError.toStdString();
    dm->Commit();
    conn->transaction()->commit();
    EXPECT_EQ(scalar(conn, QStringLiteral("select count(*) from Trans where EntryID = :E"), {{"E", entryID}}).toInt(), 3);
}

// A line written with its account's view class keeps it (the posting reads
// the class with the account); one written without is given it; one
// written with another class is refused by the lines' key.
TEST_F(PostingTest, ALineKeepsTheViewClassItIsWrittenWithOnlyWhenItIsItsAccounts)
{
    addProjectBank();
    // The class of account 81, whose branch is private to group 20: 65536 + 20 = 65556. A public
    // account such as Cash has class 0. Other code that compares view classes has to use the same
    // sum.
    constexpr int PrivateClass = 65536 + 20;
    struct Case
    {
        int account;
        QVariant given;
        QVariant stored;   // invalid: refused
    };
    const Case cases[] = {
        {Cash, 0, 0},
        {Cash, QVariant(), 0},
        {Cash, PrivateClass, QVariant()},
        {Cash, -3, QVariant()},
        {81, PrivateClass, PrivateClass},
        {81, QVariant(), PrivateClass},
        {81, 0, QVariant()},
    };
    // The rows are inserted straight through conn, past the data module, so the number is not
    // drawn from the generator. Each case uses its own, which lets the query below find the line
    // of that case and no other.
    int entryID = 900;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "account " << c.account << " class "
                                        << (c.given.isValid() ? c.given.toString().toStdString() : "none"));
        ++entryID;
        QString error;
        // The commit is inside the try block together with the insert, so a refusal raised by
        // either is caught. The rollback then clears the failed work before conn is used for the
        // query.
        try {
            exec(conn, QStringLiteral("insert into Trans (TransTime, AccountID, EntryID, Debit, Credit, UserName, "
                                      "TransType, OpenAccountID, ViewClass) values (current_timestamp, :A, :E, 5, 0, "
                                      "'x', 1, :A, :C)"),
                 {{"A", c.account}, {"E", entryID}, {"C", c.given}});
            conn->transaction()->commit();
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
            conn->transaction()->rollback();
        }
        const QVariant stored =
            scalar(conn, QStringLiteral("select ViewClass from Trans where EntryID = :E"), {{"E", entryID}});
        conn->transaction()->commit();
        // scalar() gives an invalid value when there is no row. For a refused line that is the
        // expected result, and the error must also name the key, since another failure would leave
        // no row either.
        if (c.stored.isValid()) {
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
            EXPECT_EQ(stored.toInt(), c.stored.toInt());
        } else {
            EXPECT_TRUE(error.contains(QStringLiteral("TRANS_VIEW_FK"))) << error.toStdString();
            EXPECT_FALSE(stored.isValid());
        }
    }
}

TEST_F(PostingTest, BalanceCheckComparesTotalsRoundedToTheAmountPrecision)
{
    // Each case lists its debits for Cash and credits for Bank, with the decimals in force. Those
    // that do not pass must leave the journal as it was.
    struct Case {
        const char* name;
        QList<double> debits;
        QList<double> credits;
        int precision;    // the settings' decimals
        bool passes;
    };
    // Amounts are rounded before they are added up. With two decimals 0.1 and 0.185 are stored as
    // 0.10 and 0.19, which together equal the 0.29 stored for 0.285. The case of 16,777,217 is
    // 2^24 + 1, which single precision cannot tell from 16,777,216, so sums kept that way would
    // let a difference of one whole unit pass.
    const Case cases[] = {
        {"0.1 + 0.2 against 0.3", {0.1, 0.2}, {0.3}, 2, true},
        {"equal beyond the precision, with binary noise", {0.1, 0.185}, {0.285}, 2, true},
        {"100.01 against 100.02", {100.01}, {100.02}, 2, false},
        {"16,777,217 against 16,777,216", {16777217}, {16777216}, 2, false},
        {"1,000,000.01 against 1,000,000.02", {1000000.01}, {1000000.02}, 2, false},
        {"a billion off by one cent", {999999999.99, 0.01}, {1000000000.01}, 2, false},
        {"fewer than two decimals asked: still cents", {100.01}, {100.02}, 0, false},
        {"three decimals: off by one unit", {100.001}, {100.002}, 3, false},
        {"three decimals: many lines that balance", {0.001, 0.002, 0.003, 1234.567}, {1234.573}, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CurrentFormatOptions().AmountDecimals = c.precision;
        const QStringList before = journal();
        const QList<Line> lines = cashAgainstBank(c.debits, c.credits);
        const int entryID = post(dm.get(), lines);
        if (c.passes) {
            EXPECT_NE(entryID, -1) << qPrintable(dm->LastError);
            EXPECT_EQ(committedCount("Trans", entryID), lines.size());
            EXPECT_EQ(committedCount("TransTitles", entryID), 1);
        } else {
            EXPECT_EQ(entryID, -1);
            // The totals are added up again here because the message shows both, the credit first
            // and the debit second. In the cases that fail, the amounts already have no more
            // decimals than are stored, so rounding does not change the totals.
            double debit = 0, credit = 0;
            for (double d : c.debits)
                debit += d;
            for (double cr : c.credits)
                credit += cr;
            EXPECT_EQ(dm->LastError, Unbalanced + QLatin1Char('\n') + FormatNumber(credit, 5) + QLatin1Char(' ')
                                         + FormatNumber(debit, 5));
            expectNothingLeft(before);
        }
    }
    // The message names the credit total first, with thousands and five
    // decimals.
    CurrentFormatOptions().AmountDecimals = 2;
    // The return value is not used; this posting serves to fill LastError for the exact comparison
    // that follows.
    post(dm.get(), {Line{Cash, 1000000.01, 0}, Line{Bank, 0, 1000000.02}});
    EXPECT_EQ(dm->LastError, Unbalanced + QStringLiteral("\n1,000,000.02000 1,000,000.01000"));
}

// Each amount is stored at the amount precision and the check compares what
// is stored; amounts that are no finite number or too large to be held to
// the smallest unit are refused as a failed line. After every case the
// journal balances exactly.
TEST_F(PostingTest, AmountsAreStoredAtThePrecisionOrRefusedAndTheJournalStaysBalanced)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The trailing underscore keeps this name apart from the constant Unbalanced, whose text is
    // still needed inside this test.
    enum Outcome { Stored, Unbalanced_, Refused };
    struct Case {
        const char* name;
        QList<double> debits;
        QList<double> credits;
        int precision;
        Outcome outcome;
        QList<double> stored;   // debits, then credits, as stored
    };
    // Rounding happens line by line. Two debits of 10.004 are stored as 10.00 each and make 20.00,
    // so they do not match a credit of 20.01, although the raw sum 20.008 would round to it. A
    // single 0.001 is stored as 0, and with no credit at all the two totals are still equal.
    const Case cases[] = {
        {"0.001 against nothing", {0.001}, {}, 2, Stored, {0}},
        {"0.0049 against 0.0049", {0.0049}, {0.0049}, 2, Stored, {0, 0}},
        {"0.0049 at three decimals", {0.0049}, {0.005}, 3, Stored, {0.005, 0.005}},
        {"10.004 against 10.00", {10.004}, {10.00}, 2, Stored, {10.00, 10.00}},
        {"10.004 against 10.00 again", {10.004}, {10.00}, 2, Stored, {10.00, 10.00}},
        {"10.004 twice against 20.01", {10.004, 10.004}, {20.01}, 2, Unbalanced_, {}},
        {"halves away from zero as written: 0.285 and 0.185", {0.285}, {0.1, 0.185}, 2, Stored, {0.29, 0.10, 0.19}},
        {"the largest amount held to the cent", {9999999999999.99}, {9999999999999.99}, 2, Stored,
         {9999999999999.99, 9999999999999.99}},
        {"12,345,678,901,234.56 against 12,345,678,901,234.61", {12345678901234.56}, {12345678901234.61}, 2,
         Unbalanced_, {}},
        {"10^12 at three decimals", {1e12}, {1e12}, 3, Stored, {1e12, 1e12}},
        {"eleven lines of 10^12 against one", {1e12, 1e12, 1e12, 1e12, 1e12, 1e12, 1e12, 1e12, 1e12, 1e12, 1e12},
         {1.1e13}, 2, Stored, {1e12, 1e12, 1e12, 1e12, 1e12, 1e12, 1e12, 1e12, 1e12, 1e12, 1e12, 1.1e13}},
        {"the largest amount below 2^46", {70368744177663.99}, {70368744177663.99}, 2, Stored,
         {70368744177663.99, 70368744177663.99}},
        {"2^46", {70368744177664.00}, {70368744177664.00}, 2, Refused, {}},
        {"75,000,000,000,000.01, whose double is .015625", {75000000000000.01}, {75000000000000.01}, 2, Refused, {}},
        {"below 2^53 cents, past 2^46", {90071992547409.91}, {90071992547409.91}, 2, Refused, {}},
        {"the largest amount below 2^43 at three decimals", {8796093022207.999}, {8796093022207.999}, 3, Stored,
         {8796093022207.999, 8796093022207.999}},
        {"2^43 at three decimals", {8796093022208.0}, {8796093022208.0}, 3, Refused, {}},
        {"two lines of 1e308", {1e308, 1e308}, {inf}, 2, Refused, {}},
        {"inf against inf", {inf}, {inf}, 2, Refused, {}},
        {"nan against nan", {nan}, {nan}, 2, Refused, {}},
        {"-0 against 0", {-0.0}, {0}, 2, Stored, {0, 0}},
        {"negative amounts stay", {-5.5}, {-5.5}, 2, Stored, {-5.5, -5.5}},
    };
    // The entries of earlier cases stay in the journal. Once a line of 0.005 has been stored at
    // three decimals, checking the whole journal at two would report it as half a unit, so the
    // finest precision used so far is kept for the check.
    int finest = 2;   // the journal holds lines at every precision used so far
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CurrentFormatOptions().AmountDecimals = c.precision;
        finest = std::max(finest, c.precision);
        const QStringList before = journal();
        const QList<Line> lines = cashAgainstBank(c.debits, c.credits);
        const int entryID = post(dm.get(), lines);
        switch (c.outcome) {
        case Stored: {
            ASSERT_NE(entryID, -1) << qPrintable(dm->LastError);
            conn->transaction()->commit();
            FbQuery q(conn);
            q.setSql(QStringLiteral("select Debit, Credit from Trans where EntryID = :E order by TransID"));
            q.setParam(QStringLiteral("E"), entryID);
            q.open();
            QList<double> stored;
            for (q.first(); !q.eof(); q.next())
                stored << q.field(0).asDouble() + q.field(1).asDouble();   // one side is 0
            ASSERT_EQ(stored.size(), c.stored.size());
            // The stored amounts are compared exactly, without a tolerance, because each has to be
            // the double nearest to the rounded amount.
            for (qsizetype i = 0; i < stored.size(); ++i) {
                EXPECT_EQ(stored[i], c.stored[i]) << "line " << i;
                // -0.0 compares equal to 0, so the check above would not notice a stored minus
                // sign; the sign bit has to be looked at separately.
                EXPECT_FALSE(std::signbit(stored[i]) && stored[i] == 0) << "-0 stored";
            }
            q.close();
            break;
        }
        case Unbalanced_:
            EXPECT_EQ(entryID, -1);
            EXPECT_TRUE(dm->LastError.startsWith(Unbalanced + QLatin1Char('\n'))) << qPrintable(dm->LastError);
            expectNothingLeft(before);
            break;
        case Refused:
            EXPECT_EQ(entryID, -1);
            // The word before the line break is the default details text of Line. In these cases
            // the first debit is already too large or not finite, so the refusal comes from that
            // line and the sums are never reached.
            EXPECT_TRUE(dm->LastError.startsWith(LineError + QStringLiteral("line\n") + AmountRefused))
                << qPrintable(dm->LastError);
            expectNothingLeft(before);
            break;
        }
        expectJournalBalanced(finest);
    }
    // The refusal names the amount, its account and the limit at the precision.
    CurrentFormatOptions().AmountDecimals = 2;
    EXPECT_EQ(post(dm.get(), {Line{Cash, 1e14, 0}, Line{Bank, 0, 1e14}}), -1);
    // The amount is shown without thousands separators and the limit with them. The account is
    // given by its code and name, not by its number 1.
    EXPECT_EQ(dm->LastError, LineError + QStringLiteral("line\n") + AmountRefused
                                 + QStringLiteral("100000000000000.00 في الحساب: ") + QStringLiteral("[11] ") + CashName
                                 + QStringLiteral(" (لا يُحفظ بدقة إلا مبلغ أقل من 70,368,744,177,664.00 بدقة الوحدة الصغرى)"));
}

// Every cent of the last dollar below 2^46, typed and read by the shared
// amount reader, is stored exactly and read back to the cent by the program
// and by the database alike; 2^46 itself is refused, naming its account.
TEST_F(PostingTest, EachCentJustBelowTheBoundIsStoredExactlyAndTheBoundIsRefused)
{
    CurrentFormatOptions().AmountDecimals = 2;
    QList<int> entries;
    for (int cent = 0; cent < 100; ++cent) {
        // The cents are padded to two digits, so 5 gives .05 and not .5. The loop covers
        // 70368744177663.00 to 70368744177663.99. Just below 2^46 neighbouring doubles are
        // 0.0078125 apart, less than a cent, so each of these amounts has a double of its own.
        const QString typed = QStringLiteral("70368744177663.%1").arg(cent, 2, 10, QLatin1Char('0'));
        double amount = 0;
        ASSERT_TRUE(TryStrToAmount(typed, amount)) << typed.toStdString();
        const int entryID = post(dm.get(), {Line{Cash, amount, 0}, Line{Bank, 0, amount}});
        ASSERT_NE(entryID, -1) << typed.toStdString() << ": " << qPrintable(dm->LastError);
        entries << entryID;
    }
    conn->transaction()->commit();
    FbQuery q(conn);
    // The same amounts are turned into whole cents twice, by the program from the doubles it reads
    // and by the database through the SQL expression. Both must give the same number, since totals
    // may be worked out on either side.
    q.setSql(QStringLiteral("select t.EntryID, t.Debit, t.Credit, ") + Money::StoredUnitsSql(QStringLiteral("t.Debit"), 2)
             + QStringLiteral(", ") + Money::StoredUnitsSql(QStringLiteral("t.Credit"), 2) + QStringLiteral(", ")
             + Money::StoredUnitsSql(QStringLiteral("tt.TransValue"), 2)
             + QStringLiteral(" from Trans t inner join TransTitles tt on tt.EntryID = t.EntryID order by t.TransID"));
    q.open();
    int lines = 0;
    for (q.first(); !q.eof(); q.next(), ++lines) {
        // The position of the entry in the list is its number of cents. The entry posted as
        // 70368744177663.37 stands at index 37 and must come to 7036874417766337 cents.
        const qint64 expected = 7036874417766300 + entries.indexOf(q.field(0).asInteger());
        const double stored = q.field(1).asDouble() + q.field(2).asDouble();   // one side is 0
        EXPECT_EQ(Money::StoredUnits(stored, 2), expected);
        EXPECT_EQ(q.field(3).asInt64() + q.field(4).asInt64(), expected);
        EXPECT_EQ(q.field(5).asInt64(), expected);
    }
    // A hundred entries of two lines each. The join with the titles would drop lines without a
    // title, so the count also shows that none is missing.
    EXPECT_EQ(lines, 200);
    q.close();
    conn->transaction()->commit();

    // 2^46: the first amount whose neighbours share a double.
    const QStringList before = journal();
    double bound = 0;
    ASSERT_TRUE(TryStrToAmount(QStringLiteral("70368744177664.00"), bound));
    EXPECT_EQ(post(dm.get(), {Line{Cash, 0, bound}, Line{Bank, bound, 0}}), -1);
    // From 2^46 on, neighbouring doubles are 0.015625 apart, more than a cent, so two amounts can
    // fall on the same double. Here the first line holds the amount as a credit, which shows that
    // the limit applies to that side as well.
    EXPECT_EQ(dm->LastError, LineError + QStringLiteral("line\n") + AmountRefused
                                 + QStringLiteral("70368744177664.00 في الحساب: [11] ") + CashName
                                 + QStringLiteral(" (لا يُحفظ بدقة إلا مبلغ أقل من 70,368,744,177,664.00 بدقة الوحدة الصغرى)"));
    expectNothingLeft(before);
    // So is an entry whose amount (its title's value) reaches it, though each
    // line is below.
    EXPECT_EQ(post(dm.get(), cashAgainstBank({40000000000000, 40000000000000}, {40000000000000, 40000000000000})), -1);
    // Two debits of 40,000,000,000,000 pass as lines, but their sum of 80,000,000,000,000 is
    // handed to the title as its value and lies above the limit. The refusal therefore comes from
    // the title step, after the lines were written, and has to take them back.
    EXPECT_TRUE(dm->LastError.startsWith(TitleError + QStringLiteral("\n") + AmountRefused)) << qPrintable(dm->LastError);
    expectNothingLeft(before);
}

// Texts around and beyond what a parameter carries, in one-byte and two-byte
// letters, as line details and as titles: refused as a failed step (the
// columns hold 200 and 500 characters), never stored cut.
TEST_F(PostingTest, LongDetailsAndTitlesAreRefusedNeverCut)
{
    // 200 and 201 stand on either side of the limit for details, and 201 is still accepted as a
    // title. 65636 is 65536 + 100, so a length held in 16 bits would read as 100 and seem to fit.
    const int lengths[] = {200, 201, 32765, 32766, 40000, 65535, 65636, 1000000};
    // The second letter takes two bytes in UTF-8, so 200 of them fill 400 bytes. They must still
    // be accepted as details, because the limit counts characters.
    for (const QChar letter : {QChar(u'x'), QChar(u'\u0628')}) {
        for (const int length : lengths) {
            SCOPED_TRACE(QStringLiteral("%1 x U+%2").arg(length).arg(letter.unicode(), 4, 16, QLatin1Char('0')).toStdString());
            const QString text(length, letter);
            const QStringList before = journal();

            // As the details of a line.
            int entryID = dm->GetNewEntryID();
            const bool lineStored = dm->AddTrans(Cash, entryID, 1, text, 0, 10, QDateTime());
            EXPECT_EQ(lineStored, length <= 200);
            if (lineStored) {
                ASSERT_TRUE(dm->AddTrans(Bank, entryID, 1, QStringLiteral("c"), 10, 0, QDateTime()));
                ASSERT_TRUE(dm->AddTransTitle(entryID, -1, QStringLiteral("t"), 1, 0, 10, QDateTime(), QString()));
                ASSERT_TRUE(dm->CheckEntry(entryID, true)) << qPrintable(dm->LastError);
                conn->transaction()->commit();
                EXPECT_TRUE(scalar(conn, QStringLiteral("select Details from Trans where EntryID = :E and Debit = 10"),
                                   {{"E", entryID}}).toString() == text);
            } else {
                // The message quotes the beginning of the text, then says why.
                const QString quoted = text.left(40) + QChar(0x2026) + QLatin1Char('\n');
                EXPECT_TRUE(dm->LastError.startsWith(LineError + quoted)) << qPrintable(dm->LastError.left(300));
                // Refused by the data layer itself, naming the field and its length.
                EXPECT_TRUE(dm->LastError.endsWith(QStringLiteral("تفاصيل الحركة أطول من 200 حرفاً")))
                    << qPrintable(dm->LastError.left(300));
                // The texts go up to a million characters, so the bound shows that the message
                // holds a short quotation and not the whole text.
                EXPECT_LT(dm->LastError.size(), 400);
                expectNothingLeft(before);
            }

            // As the title of an entry.
            const QStringList beforeTitle = journal();
            entryID = dm->GetNewEntryID();
            ASSERT_TRUE(dm->AddTrans(Cash, entryID, 1, QStringLiteral("d"), 0, 10, QDateTime()));
            ASSERT_TRUE(dm->AddTrans(Bank, entryID, 1, QStringLiteral("c"), 10, 0, QDateTime()));
            // A step of 0 reads the generator without moving it. Generators stand outside
            // transactions and a rollback does not set them back, so an unchanged value afterwards
            // means that no number was drawn, not that one was returned.
            const QString voucher = scalar(conn, QStringLiteral("select gen_id(GenTransNum, 0) from rdb$database")).toString();
            const bool titleStored = dm->AddTransTitle(entryID, -1, text, 1, 0, 10, QDateTime(), QString());
            EXPECT_EQ(titleStored, length <= 500);
            if (titleStored) {
                ASSERT_TRUE(dm->CheckEntry(entryID, true)) << qPrintable(dm->LastError);
                conn->transaction()->commit();
                EXPECT_TRUE(scalar(conn, QStringLiteral("select Title from TransTitles where EntryID = :E"),
                                   {{"E", entryID}}).toString() == text);
            } else {
                EXPECT_TRUE(dm->LastError.startsWith(TitleError + QLatin1Char('\n'))) << qPrintable(dm->LastError.left(300));
                EXPECT_LT(dm->LastError.size(), 400);
                expectNothingLeft(beforeTitle);
                // A refused title uses no voucher number.
                EXPECT_EQ(scalar(conn, QStringLiteral("select gen_id(GenTransNum, 0) from rdb$database")).toString(), voucher);
            }
            expectJournalBalanced(2);
        }
    }
}

TEST_F(PostingTest, AnAccountOnBothSidesFailsOnlyWhenBothSumsRoundToAWholeAmount)
{
    struct Case {
        const char* name;
        double cashDebit, cashCredit;
        bool passes;
    };
    // The entry is refused when the account's debit sum and credit sum both round to something
    // other than 0. For 0.50 and 100.50 the debit rounds to 0, so the account counts as being on
    // one side; for 1.50 and 101.50 both sides remain.
    const Case cases[] = {
        {"0.40 and 100.40", 0.40, 100.40, true},
        {"0.50 and 100.50: a half rounds to even, to 0", 0.50, 100.50, true},
        {"0.60 and 100.60", 0.60, 100.60, false},
        {"1.50 and 101.50: a half rounds to even, to 2", 1.50, 101.50, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList before = journal();
        // The 100 on Sales makes the entry balance: 0.60 + 100 equals the credit of 100.60. A
        // refusal can then come only from Cash standing on both sides.
        const int entryID = post(dm.get(), {Line{Cash, c.cashDebit, 0}, Line{Cash, 0, c.cashCredit},
                                            Line{Sales, 100, 0}});
        if (c.passes) {
            EXPECT_NE(entryID, -1) << qPrintable(dm->LastError);
            EXPECT_EQ(committedCount("Trans", entryID), 3);
        } else {
            EXPECT_EQ(entryID, -1);
            EXPECT_EQ(dm->LastError, BothSidesBefore + CashName + BothSidesAfter);
            expectNothingLeft(before);
        }
    }
}

TEST_F(PostingTest, CheckEntryRefusesAnEntryWithoutLinesOrWithoutANumber)
{
    // No lines at all.
    const int empty = dm->GetNewEntryID();
    // Drawing a number writes no row, so the check finds nothing at all under it.
    ASSERT_NE(empty, -1);
    EXPECT_FALSE(dm->CheckEntry(empty, true));
    EXPECT_EQ(dm->LastError, WithoutLines);

    // A title alone is no line either.
    const QStringList beforeTitle = journal();
    const int titled = dm->GetNewEntryID();
    // AddTransTitle does not ask whether the entry has lines. It is CheckEntry that stops an entry
    // made of a title alone, so leaving out the check would let one be committed.
    ASSERT_TRUE(dm->AddTransTitle(titled, -1, QStringLiteral("t"), 1, 0, 10, QDateTime(), QString()))
        << qPrintable(dm->LastError);
    EXPECT_FALSE(dm->CheckEntry(titled, true));
    EXPECT_EQ(dm->LastError, WithoutLines);
    expectNothingLeft(beforeTitle);

    // EntryID -1 (a failed number read upstream): without lines the first
    // test speaks, with balanced lines the number test.
    EXPECT_FALSE(dm->CheckEntry(-1, true));
    EXPECT_EQ(dm->LastError, WithoutLines);

    const QStringList before = journal();
    ASSERT_TRUE(dm->AddTrans(Cash, -1, 1, QStringLiteral("d"), 0, 50, QDateTime()));
    ASSERT_TRUE(dm->AddTrans(Bank, -1, 1, QStringLiteral("c"), 50, 0, QDateTime()));
    // The lines were accepted under -1, and they balance, so the check of the number is what keeps
    // them out of the journal. A caller that ignores a failed GetNewEntryID is stopped here at the
    // latest.
    EXPECT_FALSE(dm->CheckEntry(-1, true));
    EXPECT_EQ(dm->LastError, WithoutNumber);
    expectNothingLeft(before);
}

TEST_F(PostingTest, CheckEntryRefusesAnEntryWithoutItsTitle)
{
    const QStringList before = journal();
    const int entryID = dm->GetNewEntryID();
    ASSERT_TRUE(dm->AddTrans(Cash, entryID, 1, QStringLiteral("d"), 0, 50, QDateTime()));
    ASSERT_TRUE(dm->AddTrans(Bank, entryID, 1, QStringLiteral("c"), 50, 0, QDateTime()));
    // The lines balance and the number is good, so the missing title is the one reason left for a
    // refusal.
    EXPECT_FALSE(dm->CheckEntry(entryID, true));
    EXPECT_EQ(dm->LastError, WithoutTitle);
    expectNothingLeft(before);
    expectJournalBalanced(2);
}

TEST_F(PostingTest, CheckEntryWithoutCommitLeavesTheEntryPendingForTheCaller)
{
    const int entryID = post(dm.get(), {Line{Cash, 75, 0}, Line{Bank, 0, 75}}, /*commit*/ false);
    ASSERT_NE(entryID, -1) << qPrintable(dm->LastError);
    // The check has succeeded and the transaction is still open. The test's connection sees no
    // lines until the caller commits; lines and title then appear together.
    EXPECT_TRUE(dm->SQLTransaction1->isActive());
    EXPECT_EQ(committedCount("Trans", entryID), 0);

    dm->Commit();
    EXPECT_EQ(committedCount("Trans", entryID), 2);
    EXPECT_EQ(committedCount("TransTitles", entryID), 1);
}

// ---- lines ----

TEST_F(PostingTest, ALineIsStoredWithTheLoginNameAndTheServerTime)
{
    const int entryID = dm->GetNewEntryID();
    const QDateTime backDated(QDate(2023, 5, 6), QTime(7, 8, 9));
    // Credit and debit are both given here. AddTrans stores the two values as they come and does
    // not insist that one of them is 0.
    ASSERT_TRUE(dm->AddTrans(Cash, entryID, 2, QStringLiteral("تفاصيل"), 1.5, 2.25, backDated));
    ASSERT_TRUE(dm->AddTrans(Bank, entryID, 2, QStringLiteral("now"), 3.75, 0, QDateTime()));
    const QDateTime server = dm->GetServerTime();

    // The query uses the data module's own connection and transaction because the lines are not
    // committed, and conn would not find them.
    FbQuery q(dm->IBConnection1, dm->SQLTransaction1);
    q.setSql(QStringLiteral("select * from Trans where EntryID = :E order by TransID"));
    q.setParam(QStringLiteral("E"), entryID);
    q.open();
    ASSERT_EQ(q.recordCount(), 2);
    EXPECT_EQ(q.value("AccountID").toInt(), Cash);
    EXPECT_EQ(q.value("TransType").toInt(), 2);
    EXPECT_EQ(q.value("Details").toString(), QStringLiteral("تفاصيل"));
    EXPECT_DOUBLE_EQ(q.value("Credit").toDouble(), 1.5);   // both values as given
    EXPECT_DOUBLE_EQ(q.value("Debit").toDouble(), 2.25);
    EXPECT_EQ(q.value("UserName").toString(), ClerkLogin);
    EXPECT_EQ(q.field("TransTime").asDateTime(), backDated);
    // The server's clock was read after the lines were written, so the two times may differ a
    // little; five seconds are allowed.
    EXPECT_LE(qAbs(q.field("InsertionTime").asDateTime().secsTo(server)), 5);
    q.next();
    // No time given: the server's time, for the line and its insertion.
    EXPECT_EQ(q.field("TransTime").asDateTime(), q.field("InsertionTime").asDateTime());
    EXPECT_LE(qAbs(q.field("TransTime").asDateTime().secsTo(server)), 5);
}

TEST_F(PostingTest, TheOpenDateClosesEarlierLinesAndTitlesAndRollsTheEntryBack)
{
    const QDateTime open(QDate(2024, 1, 1), QTime(0, 0));
    // The open date is the first moment at which posting is allowed, so a line dated exactly then
    // is accepted and one dated a second earlier is not.
    CurrentPostingOptions().OpenDate = open;

    // Exactly at the open date: accepted.
    const int atOpen = post(dm.get(), {Line{Cash, 10, 0}, Line{Bank, 0, 10}}, true, open);
    EXPECT_NE(atOpen, -1) << qPrintable(dm->LastError);

    // One second earlier, on the second line: refused, and the first line
    // goes with the rollback.
    QStringList before = journal();
    int entryID = dm->GetNewEntryID();
    ASSERT_TRUE(dm->AddTrans(Cash, entryID, 1, QStringLiteral("d"), 0, 10, open));
    EXPECT_FALSE(dm->AddTrans(Bank, entryID, 1, QStringLiteral("c"), 10, 0, open.addSecs(-1)));
    // The message names the day of the refused line, not the open date: one second before midnight
    // on 1 January 2024 falls on 2023-12-31.
    EXPECT_EQ(dm->LastError, LineClosed + QStringLiteral("2023-12-31"));
    expectNothingLeft(before);

    // A title dated before the open date: refused, the lines rolled back.
    before = journal();
    entryID = dm->GetNewEntryID();
    ASSERT_TRUE(dm->AddTrans(Cash, entryID, 1, QStringLiteral("d"), 0, 10, open));
    ASSERT_TRUE(dm->AddTrans(Bank, entryID, 1, QStringLiteral("c"), 10, 0, open));
    // Both lines are dated at the open date and accepted, so the title's own date is what is
    // tested. Forty days before 1 January 2024 is 22 November 2023, the day the message gives.
    EXPECT_FALSE(dm->AddTransTitle(entryID, -1, QStringLiteral("t"), 1, 0, 10, open.addDays(-40), QString()));
    EXPECT_EQ(dm->LastError, TitleClosed + QStringLiteral("2023-11-22"));
    expectNothingLeft(before);
}

TEST_F(PostingTest, ABranchAccountRollsBackEverythingPendingIncludingWorkBeforeThePosting)
{
    // Another module's row, written before the posting began.
    exec(dm->IBConnection1, QStringLiteral("insert into Groups (GroupID, GroupName) values (77, 'pending')"));
    const QStringList before = journal();

    const int entryID = dm->GetNewEntryID();
    ASSERT_TRUE(dm->AddTrans(Cash, entryID, 1, QStringLiteral("first"), 0, 10, QDateTime()));
    EXPECT_FALSE(dm->AddTrans(Assets, entryID, 1, QStringLiteral("on the branch"), 10, 0, QDateTime()));
    EXPECT_EQ(dm->LastError, LineError + QStringLiteral("on the branch\n") + BranchBefore + QStringLiteral("Assets")
                                 + BranchAfter);
    // A failed line rolls back the whole shared transaction and not just the entry. Code that
    // writes a document first and then posts its entry in the same transaction therefore loses the
    // document too, and must not carry on as if it were still pending.
    expectNothingLeft(before);
    conn->transaction()->commit();
    EXPECT_EQ(scalar(conn, QStringLiteral("select count(*) from Groups where GroupID = 77")).toInt(), 0);
}

TEST_F(PostingTest, ADatabaseErrorInALineIsReportedWithItsDetailsAndRolledBack)
{
    const QStringList before = journal();
    const int entryID = dm->GetNewEntryID();
    ASSERT_TRUE(dm->AddTrans(Cash, entryID, 1, QStringLiteral("d"), 0, 10, QDateTime()));
    // No such account: the foreign key refuses the line.
    EXPECT_FALSE(dm->AddTrans(4242, entryID, 1, QStringLiteral("ghost"), 10, 0, QDateTime()));
    EXPECT_TRUE(dm->LastError.startsWith(LineError + QStringLiteral("ghost\n"))) << qPrintable(dm->LastError);
    // The database's own message follows the details, so the text tells which rule refused the
    // line as well as which line it was.
    EXPECT_TRUE(dm->LastError.contains(QStringLiteral("FOREIGN KEY"))) << qPrintable(dm->LastError);
    expectNothingLeft(before);
}

// ---- numbers and titles ----

TEST_F(PostingTest, EntryAndVoucherNumbersComeFromTheirGeneratorsAndRollbacksLeaveGaps)
{
    const int current = dm->GetCurrentEntryID();
    const int first = dm->GetNewEntryID();
    EXPECT_EQ(first, current + 1);
    // GetCurrentEntryID reads the last number without drawing one; calling it between two postings
    // causes no gap.
    EXPECT_EQ(dm->GetCurrentEntryID(), first);
    const int voucher = dm->GetNewTransNum();
    EXPECT_NE(voucher, -1);

    // A rolled-back posting keeps its numbers: the next ones skip them.
    EXPECT_EQ(post(dm.get(), {Line{Cash, 1, 0}, Line{Bank, 0, 2}}), -1);
    const int next = post(dm.get(), {Line{Cash, 1, 0}, Line{Bank, 0, 1}});
    ASSERT_NE(next, -1);
    // The failed posting of 1 against 2 drew first + 1 before its check refused it, so this entry
    // gets first + 2. It had also reached its title by then and drawn a voucher number, which is
    // why the number below is voucher + 2. Code must not rely on numbers without gaps.
    EXPECT_EQ(next, first + 2);
    QString title, manual;
    int num = 0;
    double value = 0;
    ASSERT_TRUE(dm->GetEntryTitle(next, title, num, manual, value));
    EXPECT_EQ(num, voucher + 2);
}

TEST_F(PostingTest, NoEntryNumberRollsBackWhatWasWrittenForTheEntry)
{
    exec(conn, QStringLiteral("drop sequence EntryIDGen"));
    conn->transaction()->commit();
    exec(dm->IBConnection1, QStringLiteral("insert into Groups (GroupID, GroupName) values (78, 'document')"));
    const QStringList before = journal();

    EXPECT_EQ(dm->GetNewEntryID(), -1);
    EXPECT_TRUE(dm->LastError.startsWith(NewEntryIDError)) << qPrintable(dm->LastError);
    // The text is longer than its fixed beginning, so a reason follows it.
    EXPECT_GT(dm->LastError.size(), NewEntryIDError.size());
    expectNothingLeft(before);
    conn->transaction()->commit();
    // Even the failure to draw a number ends the shared transaction, so the row of group 78 that
    // was written before it is gone.
    EXPECT_EQ(scalar(conn, QStringLiteral("select count(*) from Groups where GroupID = 78")).toInt(), 0);
}

TEST_F(PostingTest, ATitleIsStoredWithItsNumberGroupValueAndTrimmedManualID)
{
    struct Case {
        int num, group;
        double value;
        QString manual;
        QVariant storedNum, storedGroup, storedValue;
        QString storedManual;
    };
    const int nextVoucher = scalar(conn, QStringLiteral("select gen_id(GenTransNum, 0) from rdb$database")).toInt() + 1;
    // The first case shows the values that stand for nothing: number 0 draws the next voucher
    // number, and group -1 and value -1 are stored as null. Group 0 and value 0 are real values
    // and are stored as 0. Only the first case draws a number, so the one read before the loop
    // stays right.
    const Case cases[] = {
        {0, -1, -1, QStringLiteral(" \t A-7\r\n"), nextVoucher, QVariant(), QVariant(), QStringLiteral("A-7")},
        {55, 0, 0, QStringLiteral("x"), 55, 0, 0.0, QStringLiteral("x")},
        {56, 10, 12.5, QString(), 56, 10, 12.5, QString()},
    };
    for (const Case& c : cases) {
        const int entryID = dm->GetNewEntryID();
        const QDateTime when(QDate(2024, 6, 1), QTime(12, 0));
        ASSERT_TRUE(dm->AddTransTitle(entryID, c.group, QStringLiteral("عنوان"), 3, c.num, c.value, when, c.manual))
            << qPrintable(dm->LastError);
        FbQuery q(dm->IBConnection1, dm->SQLTransaction1);
        q.setSql(QStringLiteral("select * from TransTitles where EntryID = :E"));
        q.setParam(QStringLiteral("E"), entryID);
        q.open();
        ASSERT_EQ(q.recordCount(), 1);
        EXPECT_EQ(q.value("Title").toString(), QStringLiteral("عنوان"));
        EXPECT_EQ(q.value("Num"), c.storedNum);
        // Whether the column is null is compared before its value, because a null converts to 0
        // and would look the same as a stored group 0.
        EXPECT_EQ(q.value("GroupID").isNull(), c.storedGroup.isNull());
        if (!c.storedGroup.isNull()) {
            EXPECT_EQ(q.value("GroupID").toInt(), c.storedGroup.toInt());
        }
        EXPECT_EQ(q.value("TransValue").isNull(), c.storedValue.isNull());
        if (!c.storedValue.isNull()) {
            EXPECT_DOUBLE_EQ(q.value("TransValue").toDouble(), c.storedValue.toDouble());
        }
        EXPECT_EQ(q.value("ManualID").toString(), c.storedManual);
        EXPECT_EQ(q.value("UserID").toInt(), ClerkID);
        EXPECT_EQ(q.value("TransType").toInt(), 3);
        EXPECT_EQ(q.field("TransTime").asDateTime(), when);
        EXPECT_FALSE(q.field("InsertionTime").isNull());
    }
}

// A title given no number takes the next voucher number, and given no time
// the server's, drawn only when it is taken: a day closed by the open date,
// or a group that is not there, leaves no gap in the numbers. Where no number
// can be had, the title is stored with -1 and the reason kept.
TEST_F(PostingTest, ATitleGivenNoNumberNorTimeTakesTheServersAndDrawsNoNumberWhenRefused)
{
    const auto voucher = [this] {
        return scalar(conn, QStringLiteral("select gen_id(GenTransNum, 0) from rdb$database")).toInt();
    };
    // Writes two balanced lines and leaves them pending for the title. EXPECT is used because an
    // ASSERT returns without a value and cannot stand in a function that returns one.
    const auto lines = [this] {
        const int entryID = dm->GetNewEntryID();
        EXPECT_TRUE(dm->AddTrans(Cash, entryID, 1, QStringLiteral("d"), 0, 5, QDateTime()));
        EXPECT_TRUE(dm->AddTrans(Bank, entryID, 1, QStringLiteral("c"), 5, 0, QDateTime()));
        return entryID;
    };
    const auto stored = [this](int EntryID, const char* Column) {
        return scalar(conn, QStringLiteral("select %1 from TransTitles where EntryID = %2")
                                .arg(QLatin1String(Column))
                                .arg(EntryID));
    };

    // No number to be had: stored with -1, the reason kept.
    // (Before this attachment has prepared any statement that draws one.)
    exec(conn, QStringLiteral("drop sequence GenTransNum"));
    conn->transaction()->commit();
    // Emptied first because the title step below succeeds and still leaves a text in LastError.
    // That text is a notice here, so a caller has to judge by the return value and not by whether
    // LastError is empty.
    dm->LastError.clear();
    int entryID = lines();
    ASSERT_TRUE(dm->AddTransTitle(entryID, 10, QStringLiteral("t"), 1, 0, 5, QDateTime(), QString()))
        << qPrintable(dm->LastError);
    EXPECT_TRUE(dm->LastError.startsWith(QStringLiteral("تعذر الحصول على رقم سند جديد: "))) << qPrintable(dm->LastError);
    ASSERT_TRUE(dm->CheckEntry(entryID, true)) << qPrintable(dm->LastError);
    conn->transaction()->commit();
    EXPECT_EQ(stored(entryID, "Num").toInt(), -1);
    exec(conn, QStringLiteral("create sequence GenTransNum"));
    conn->transaction()->commit();

    // The generator was created anew, so the expected number is read from it now and not carried
    // over from before.
    const int next = voucher() + 1;
    entryID = lines();
    ASSERT_TRUE(dm->AddTransTitle(entryID, 10, QStringLiteral("t"), 1, 0, 5, QDateTime(), QString()))
        << qPrintable(dm->LastError);
    ASSERT_TRUE(dm->CheckEntry(entryID, true)) << qPrintable(dm->LastError);
    const QDateTime server = dm->GetServerTime();
    conn->transaction()->commit();
    EXPECT_EQ(stored(entryID, "Num").toInt(), next);
    EXPECT_EQ(stored(entryID, "TransTime").toDateTime(), stored(entryID, "InsertionTime").toDateTime());
    EXPECT_LE(qAbs(stored(entryID, "TransTime").toDateTime().secsTo(server)), 5);

    // Refused, with no number drawn: the server's day closed (the open date
    // tomorrow), a day given closed, a group nobody has.
    const QDate today = server.date();
    const QDateTime tomorrow(today.addDays(1), QTime(0, 0));
    struct Refusal {
        QDateTime openDate, time;
        int group;
        QString text;
    };
    // The first two cases close today by setting the open date to tomorrow, once with no time
    // given and once with the last second of today. The other two have no open date and fail on
    // group 77, with and without a time of their own.
    const Refusal refusals[] = {
        {tomorrow, QDateTime(), 10, TitleClosed + today.toString(QStringLiteral("yyyy-MM-dd"))},
        {tomorrow, tomorrow.addSecs(-1), 10, TitleClosed + today.toString(QStringLiteral("yyyy-MM-dd"))},
        {QDateTime(), QDateTime(), 77, TitleError + QStringLiteral("\nالمجموعة غير موجودة: 77")},
        {QDateTime(), tomorrow, 77, TitleError + QStringLiteral("\nالمجموعة غير موجودة: 77")},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(qPrintable(r.text));
        const QStringList before = journal();
        const int drawn = voucher();
        entryID = lines();
        // Set after lines() has run, because those lines are dated now and would be refused
        // themselves with tomorrow as the open date. It is cleared again straight after the title
        // step so that the next round can write its lines.
        CurrentPostingOptions().OpenDate = r.openDate;
        EXPECT_FALSE(dm->AddTransTitle(entryID, r.group, QStringLiteral("t"), 1, 0, 5, r.time, QString()));
        CurrentPostingOptions().OpenDate = QDateTime();
        EXPECT_EQ(dm->LastError, r.text);
        expectNothingLeft(before);
        // The refused title has drawn no voucher number. A rollback would not have returned one,
        // so the refusal must come before the generator is used.
        EXPECT_EQ(voucher(), drawn);
    }

}

// A positive group must exist: an entry of a group nobody has is listed in no
// journal, yet counts in every balance. 0 and -1 (none) stay as they are.
TEST_F(PostingTest, ATitleOfAGroupThatDoesNotExistIsRefusedAndRolledBack)
{
    const QStringList before = journal();
    const int entryID = dm->GetNewEntryID();
    ASSERT_TRUE(dm->AddTrans(Cash, entryID, 1, QStringLiteral("d"), 0, 5, QDateTime()));
    ASSERT_TRUE(dm->AddTrans(Bank, entryID, 1, QStringLiteral("c"), 5, 0, QDateTime()));
    EXPECT_FALSE(dm->AddTransTitle(entryID, 77, QStringLiteral("t"), 1, 0, 5, QDateTime(), QString()));
    EXPECT_EQ(dm->LastError, TitleError + QStringLiteral("\nالمجموعة غير موجودة: 77"));
    expectNothingLeft(before);

    // Group 10 exists, while 0 and -1 are not looked up as groups, so all three can be posted.
    for (int group : {10, 0, -1})
        EXPECT_NE(post(dm.get(), {Line{Cash, 5, 0}, Line{Bank, 0, 5}}, true, QDateTime(), 1, group), -1)
            << group << ": " << qPrintable(dm->LastError);
}

TEST_F(PostingTest, ATitleThatCannotBeStoredRollsTheLinesBack)
{
    const int taken = post(dm.get(), {Line{Cash, 5, 0}, Line{Bank, 0, 5}});
    ASSERT_NE(taken, -1);
    const QStringList before = journal();

    // Lines of a new entry, then a title under an EntryID that has one.
    const int entryID = dm->GetNewEntryID();
    ASSERT_TRUE(dm->AddTrans(Cash, entryID, 1, QStringLiteral("d"), 0, 5, QDateTime()));
    ASSERT_TRUE(dm->AddTrans(Bank, entryID, 1, QStringLiteral("c"), 5, 0, QDateTime()));
    // The title is given the number of the earlier entry while the pending lines belong to the new
    // one. The rollback has to remove those lines even though the failed step was called with
    // another number.
    EXPECT_FALSE(dm->AddTransTitle(taken, -1, QStringLiteral("t"), 1, 0, 5, QDateTime(), QString()));
    EXPECT_TRUE(dm->LastError.startsWith(TitleError)) << qPrintable(dm->LastError);
    EXPECT_GT(dm->LastError.size(), TitleError.size());
    expectNothingLeft(before);
}

TEST_F(PostingTest, ATitleWithAnAmountALineCouldNotHoldIsRefusedBeforeItTakesAVoucherNumber)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const int post0 = post(dm.get(), {Line{Cash, 5, 0}, Line{Bank, 0, 5}});
    ASSERT_NE(post0, -1);
    const QStringList before = journal();
    const int nextVoucher = scalar(conn, QStringLiteral("select gen_id(GenTransNum, 0) from rdb$database")).toInt();
    // Each comparison with nan is false, so a test that merely asks whether the value is above a
    // limit would let it through. 1e20 is finite but too large, and -inf covers the negative side.
    for (const double value : {nan, inf, -inf, 1e20}) {
        SCOPED_TRACE(value);
        const int entryID = dm->GetNewEntryID();
        ASSERT_TRUE(dm->AddTrans(Cash, entryID, 1, QStringLiteral("d"), 0, 5, QDateTime()));
        ASSERT_TRUE(dm->AddTrans(Bank, entryID, 1, QStringLiteral("c"), 5, 0, QDateTime()));
        EXPECT_FALSE(dm->AddTransTitle(entryID, -1, QStringLiteral("t"), 1, 0, value, QDateTime(), QString()));
        EXPECT_TRUE(dm->LastError.startsWith(TitleError + QLatin1Char('\n') + AmountRefused)) << qPrintable(dm->LastError);
        expectNothingLeft(before);
    }
    // Compared after the whole loop, so none of the four refused titles has drawn a number.
    EXPECT_EQ(scalar(conn, QStringLiteral("select gen_id(GenTransNum, 0) from rdb$database")).toInt(), nextVoucher);
}

// ---- deletion ----

TEST_F(PostingTest, DeleteEntryRemovesLinesAndTitleAndLeavesTheCommitToTheCaller)
{
    const int entryID = post(dm.get(), {Line{Cash, 5, 0}, Line{Bank, 0, 5}});
    const int other = post(dm.get(), {Line{Cash, 6, 0}, Line{Bank, 0, 6}});
    ASSERT_NE(other, -1);

    EXPECT_TRUE(dm->DeleteEntry(entryID)) << qPrintable(dm->LastError);
    // The deletion is pending, and the test's connection still counts the two old lines until the
    // commit. This lets an editor delete an entry and post it again under the same number in one
    // transaction.
    EXPECT_TRUE(dm->SQLTransaction1->isActive());
    EXPECT_EQ(committedCount("Trans", entryID), 2);   // not yet committed
    dm->Commit();
    EXPECT_EQ(committedCount("Trans", entryID), 0);
    EXPECT_EQ(committedCount("TransTitles", entryID), 0);
    EXPECT_EQ(committedCount("Trans", other), 2);
    EXPECT_EQ(committedCount("TransTitles", other), 1);

    // An entry with a title and no lines is deleted; an entry with nothing
    // at all is refused, and what was pending before goes with the refusal.
    const int titleOnly = dm->GetNewEntryID();
    ASSERT_TRUE(dm->AddTransTitle(titleOnly, -1, QStringLiteral("t"), 1, 0, -1, QDateTime(), QString()));
    dm->Commit();
    EXPECT_TRUE(dm->DeleteEntry(titleOnly)) << qPrintable(dm->LastError);
    dm->Commit();
    EXPECT_EQ(committedCount("TransTitles", titleOnly), 0);
    const QStringList before = journal();
    // This deletion succeeds and is still pending when the next one fails. The failure rolls back
    // both, so the entry must be back in the journal afterwards.
    ASSERT_TRUE(dm->DeleteEntry(other));
    EXPECT_FALSE(dm->DeleteEntry(dm->GetNewEntryID()));
    EXPECT_EQ(dm->LastError, TdmData::EntryGoneText());
    expectNothingLeft(before);
}

// Another user deletes an entry while this one modifies it (deletes it and
// posts it again under its number): the modify is refused and the entry
// stays deleted. So does a change of its text.
TEST_F(PostingTest, AModifyRacingADeleteFromASecondConnectionLeavesTheEntryDeleted)
{
    dm2 = std::make_unique<TdmData>();
    connectMain(dm2.get());
    const int entryID = post(dm.get(), {Line{Cash, 40, 0}, Line{Bank, 0, 40}});
    ASSERT_NE(entryID, -1);
    dm->Commit();

    ASSERT_TRUE(dm2->DeleteEntry(entryID)) << qPrintable(dm2->LastError);
    dm2->Commit();

    // The other user's deletion is already committed, so there is no lock to run into; the module
    // finds nothing left to delete and says that the entry is gone. A deletion that is still
    // pending shows up as a conflict instead.
    EXPECT_FALSE(dm->DeleteEntry(entryID));
    EXPECT_EQ(dm->LastError, TdmData::EntryGoneText());
    EXPECT_FALSE(dm->SQLTransaction1->isActive());
    // TTrans works on the same connection and transaction as dm but keeps its own LastError, so
    // its messages have to be read from it. Its failures end the shared transaction as well.
    TTrans trans(dm->IBConnection1, dm->SQLTransaction1);
    EXPECT_FALSE(trans.UpdateEntryText(entryID, QStringLiteral("نص")));
    EXPECT_EQ(trans.LastError, TdmData::EntryGoneText());
    EXPECT_FALSE(trans.ReverseEntry(entryID, QStringLiteral("r")));
    EXPECT_FALSE(dm->SQLTransaction1->isActive());
    unrelatedCommit(dm.get());
    EXPECT_EQ(committedCount("Trans", entryID), 0);
    EXPECT_EQ(committedCount("TransTitles", entryID), 0);
}

TEST_F(PostingTest, DeleteEntryRefusesAClosedEntryAndDeletesNothing)
{
    const QDateTime old(QDate(2023, 3, 3), QTime(10, 0));
    const int entryID = post(dm.get(), {Line{Cash, 5, 0}, Line{Bank, 0, 5}}, true, old);
    ASSERT_NE(entryID, -1);
    // The open date is set only after the entry has been posted, since an entry dated 2023 could
    // not be written with it in force.
    CurrentPostingOptions().OpenDate = QDateTime(QDate(2024, 1, 1), QTime(0, 0));
    const QStringList before = journal();

    EXPECT_FALSE(dm->DeleteEntry(entryID));
    EXPECT_EQ(dm->LastError, EntryClosed);
    expectNothingLeft(before);
}

// ---- readers ----

TEST_F(PostingTest, EntryReadersReadTheTitleAndTheLines)
{
    const QDateTime when(QDate(2024, 2, 2), QTime(9, 0));
    const int entryID = dm->GetNewEntryID();
    ASSERT_TRUE(dm->AddTrans(Cash, entryID, 2, QStringLiteral("الدفعة"), 0, 30, when));
    // The two credits, 12.25 and 17.75, add up to the debit of 30, so the entry passes the check
    // and GetEntryCredit has to sum more than one line.
    ASSERT_TRUE(dm->AddTrans(Bank, entryID, 2, QStringLiteral("الدفعة"), 12.25, 0, when));
    ASSERT_TRUE(dm->AddTrans(Sales, entryID, 2, QStringLiteral("الدفعة"), 17.75, 0, when));
    ASSERT_TRUE(dm->AddTransTitle(entryID, 10, QStringLiteral("قبض"), 2, 41, 30, when, QStringLiteral("M1")));
    ASSERT_TRUE(dm->CheckEntry(entryID, true)) << qPrintable(dm->LastError);

    EXPECT_DOUBLE_EQ(dm->GetEntryCredit(entryID), 30.0);
    EXPECT_DOUBLE_EQ(dm->GetEntryCredit(entryID + 1000), 0.0);

    QString title, manual;
    int num = 0;
    double value = 0;
    ASSERT_TRUE(dm->GetEntryTitle(entryID, title, num, manual, value));
    EXPECT_EQ(title, QStringLiteral("قبض"));
    EXPECT_EQ(num, 41);
    EXPECT_EQ(manual, QStringLiteral("M1"));
    EXPECT_DOUBLE_EQ(value, 30.0);
    // For an entry that is not there, the outputs are reset as well: the title from the read
    // before is emptied and the number becomes -1. A caller that overlooks the return value does
    // not go on with the data of another entry.
    EXPECT_FALSE(dm->GetEntryTitle(entryID + 1000, title, num, manual, value));
    EXPECT_TRUE(title.isEmpty());
    EXPECT_EQ(num, -1);

    QDateTime transTime, insertionTime;
    ASSERT_TRUE(dm->GetEntryTimes(entryID, transTime, insertionTime));
    EXPECT_EQ(transTime, when);
    EXPECT_TRUE(insertionTime.isValid());
    EXPECT_FALSE(dm->GetEntryTimes(entryID + 1000, transTime, insertionTime));
    QString details;
    ASSERT_TRUE(dm->GetEntryDetails(entryID, details));
    EXPECT_EQ(details, QStringLiteral("الدفعة"));
    EXPECT_FALSE(dm->GetEntryDetails(entryID + 1000, details));
    int type = 0;
    ASSERT_TRUE(dm->GetEntryTransType(entryID, type));
    EXPECT_EQ(type, 2);
    // The lines carry the login name as it was typed, blanks included, while the title reader
    // further down returns the login from the Users table.
    EXPECT_EQ(dm->GetEntryUserName(entryID), ClerkLogin);
    EXPECT_TRUE(dm->GetEntryUserName(entryID + 1000).isEmpty());

    TTrans trans(dm->IBConnection1, dm->SQLTransaction1);
    TTransTitleInfo info;
    ASSERT_TRUE(trans.GetTransTitle(entryID, info)) << qPrintable(trans.LastError);
    EXPECT_EQ(info.EntryID, entryID);
    EXPECT_EQ(info.Title, QStringLiteral("قبض"));
    EXPECT_EQ(info.Num, 41);
    EXPECT_EQ(info.ManualID, QStringLiteral("M1"));
    EXPECT_EQ(info.UserID, ClerkID);
    EXPECT_EQ(info.Login, QStringLiteral("clerk"));
    EXPECT_EQ(info.GroupID, 10);
    EXPECT_EQ(info.TransTime, when);
    EXPECT_EQ(info.TransType, 2);
    EXPECT_DOUBLE_EQ(info.TransValue, 30.0);

    TTransParts parts;
    ASSERT_TRUE(trans.GetTransParts(entryID, parts));
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(parts[0].AccountID, Cash);   // the debit line first
    EXPECT_DOUBLE_EQ(parts[0].Debit, 30.0);
    EXPECT_EQ(parts[1].AccountID, Bank);   // then the credit lines
    EXPECT_EQ(parts[2].AccountID, Sales);
    EXPECT_EQ(parts[2].EntryID, entryID);
    EXPECT_EQ(parts[2].UserName, ClerkLogin);
    EXPECT_EQ(parts[2].TransType, 2);
    EXPECT_EQ(parts[2].TransTime, when);
    // Unlike the title reader, this returns true for an entry that does not exist and gives an
    // empty list. The caller has to look at the size to know whether there are lines.
    EXPECT_TRUE(trans.GetTransParts(entryID + 1000, parts));
    EXPECT_TRUE(parts.isEmpty());

    // A title whose user is gone is not found.
    exec(conn, QStringLiteral("update TransTitles set UserID = 999 where EntryID = :E"), {{"E", entryID}});
    conn->transaction()->commit();
    // Ends the transaction in which dm has been reading, so the next read sees the change that
    // conn has just committed.
    dm->Commit();
    EXPECT_FALSE(trans.GetTransTitle(entryID, info));
    EXPECT_EQ(trans.LastError, NoTitle);
}

TEST_F(PostingTest, GetEntryTitleReadsAnOlderSchemaWithoutNumAndManualID)
{
    const int entryID = dm->GetNewEntryID();
    ASSERT_TRUE(dm->AddTransTitle(entryID, -1, QStringLiteral("old"), 1, 12, -1, QDateTime(), QStringLiteral("M")));
    dm->Commit();
    exec(conn, QStringLiteral("drop index TRANSTITLES_NUM_IDX"));
    exec(conn, QStringLiteral("drop index TRANSTITLES_MANUALID_IDX"));
    conn->transaction()->commit();
    // The two indexes were dropped and committed first, because a column cannot be dropped while
    // an index still uses it.
    exec(conn, QStringLiteral("alter table TransTitles drop Num, drop ManualID"));
    conn->transaction()->commit();

    // The outputs start with values that the call must overwrite, so a column that is missing or
    // null cannot leave an old value standing.
    QString title, manual = QStringLiteral("stale");
    int num = 0;
    double value = 7;
    ASSERT_TRUE(dm->GetEntryTitle(entryID, title, num, manual, value));
    EXPECT_EQ(title, QStringLiteral("old"));
    EXPECT_EQ(num, -1);
    EXPECT_TRUE(manual.isEmpty());
    EXPECT_DOUBLE_EQ(value, 0.0);   // NULL
}

// ---- the entry record class: reversal and text ----

TEST_F(PostingTest, ReverseEntryPostsTheMirrorEntryAndCommitsIt)
{
    const QDateTime when(QDate(2024, 4, 4), QTime(8, 0));
    const int source = post(dm.get(), {Line{Cash, 100, 0, QStringLiteral("إيداع")}, Line{Bank, 0, 100, QStringLiteral("سحب")}},
                            true, when, 2, 10);
    ASSERT_NE(source, -1) << qPrintable(dm->LastError);
    const QStringList sourceRows = journal();
    // Reads the generator without drawing and adds one, which is the voucher number the reversal
    // should get.
    const int nextVoucher = scalar(conn, QStringLiteral("select gen_id(GenTransNum, 0) from rdb$database")).toInt() + 1;

    TTrans trans(dm->IBConnection1, dm->SQLTransaction1);
    ASSERT_TRUE(trans.ReverseEntry(source, QStringLiteral("عكس القيد"))) << qPrintable(trans.LastError);
    EXPECT_FALSE(dm->SQLTransaction1->isActive());   // committed

    conn->transaction()->commit();
    // Entry numbers grow, so the highest one belongs to the reversal. ReverseEntry itself just
    // reports success and does not hand the number back here.
    const int reversal = scalar(conn, QStringLiteral("select max(EntryID) from TransTitles")).toInt();
    ASSERT_NE(reversal, source);
    conn->transaction()->commit();
    FbQuery q(conn);
    q.setSql(QStringLiteral("select AccountID, Debit, Credit, Details, TransType, TransTime from Trans "
                            "where EntryID = :E order by TransID"));
    q.setParam(QStringLiteral("E"), reversal);
    q.open();
    ASSERT_EQ(q.recordCount(), 2);
    EXPECT_EQ(q.value("AccountID").toInt(), Bank);   // the source's last line first
    // The sides are exchanged: the source credited Bank with 100, so the reversal debits it with
    // 100. Each line keeps its own details behind the prefix.
    EXPECT_DOUBLE_EQ(q.value("Debit").toDouble(), 100.0);
    EXPECT_DOUBLE_EQ(q.value("Credit").toDouble(), 0.0);
    EXPECT_EQ(q.value("Details").toString(), Reversed + QStringLiteral("سحب"));
    EXPECT_EQ(q.value("TransType").toInt(), 2);
    EXPECT_NE(q.field("TransTime").asDateTime(), when);   // dated now
    q.next();
    EXPECT_EQ(q.value("AccountID").toInt(), Cash);
    EXPECT_DOUBLE_EQ(q.value("Credit").toDouble(), 100.0);
    EXPECT_EQ(q.value("Details").toString(), Reversed + QStringLiteral("إيداع"));
    q.close();

    TTransTitleInfo info;
    ASSERT_TRUE(trans.GetTransTitle(reversal, info));
    EXPECT_EQ(info.Title, QStringLiteral("عكس القيد"));
    EXPECT_EQ(info.TransType, 2);
    EXPECT_EQ(info.GroupID, 10);
    // The group, type and value come from the source entry, but the voucher number is a new one.
    EXPECT_EQ(info.Num, nextVoucher);
    EXPECT_DOUBLE_EQ(info.TransValue, 100.0);

    // The source entry is unchanged.
    const QStringList after = journal();
    // The journal has grown by the reversal, so the two lists cannot be compared as a whole; each
    // old row has to be found again unchanged.
    for (const QString& row : sourceRows)
        EXPECT_TRUE(after.contains(row)) << qPrintable(row);
}

// The reversal takes the source's group as it reads it: a title of group 0,
// and one without a group (which reads as 0), give reversals of group 0.
TEST_F(PostingTest, ReverseEntryKeepsTheSourceGroupZeroIncluded)
{
    const int zero = post(dm.get(), {Line{Cash, 5, 0, QStringLiteral("a")}, Line{Bank, 0, 5, QStringLiteral("b")}},
                          true, QDateTime(), 1, 0);
    const int none = post(dm.get(), {Line{Cash, 6, 0, QStringLiteral("a")}, Line{Bank, 0, 6, QStringLiteral("b")}},
                          true, QDateTime(), 1, -1);
    ASSERT_NE(zero, -1) << qPrintable(dm->LastError);
    ASSERT_NE(none, -1) << qPrintable(dm->LastError);
    conn->transaction()->commit();
    EXPECT_EQ(testdb::rows(conn, QStringLiteral("select GroupID from TransTitles order by EntryID")),
              (QStringList{QStringLiteral("0"), QStringLiteral("NULL")}));

    TTrans trans(dm->IBConnection1, dm->SQLTransaction1);
    // The sources are reversed in this order, so the last two rows in the query below belong to
    // the reversals of the entry with group 0 and of the one without a group.
    for (int source : {zero, none})
        ASSERT_TRUE(trans.ReverseEntry(source, QStringLiteral("r"))) << qPrintable(trans.LastError);
    conn->transaction()->commit();
    EXPECT_EQ(testdb::rows(conn, QStringLiteral("select GroupID from TransTitles order by EntryID")),
              (QStringList{QStringLiteral("0"), QStringLiteral("NULL"), QStringLiteral("0"), QStringLiteral("0")}));
}

TEST_F(PostingTest, ReverseEntryStopsAtTheFirstFailedStepAndLeavesNothing)
{
    const int source = post(dm.get(), {Line{Cash, 100, 0}, Line{Bank, 0, 100}});
    ASSERT_NE(source, -1);
    TTrans trans(dm->IBConnection1, dm->SQLTransaction1);

    // The second reversed line (on Cash) fails after the first was written.
    exec(conn, QStringLiteral("update Accounts set AccountType = 2 where AccountID = :A"), {{"A", Cash}});
    conn->transaction()->commit();
    QStringList before = journal();
    // The lines are reversed from last to first, so Bank is written before Cash, which is now a
    // branch, is refused. The line already written for Bank has to go with the rollback.
    EXPECT_FALSE(trans.ReverseEntry(source, QStringLiteral("r")));
    EXPECT_TRUE(trans.LastError.contains(BranchBefore + CashName)) << qPrintable(trans.LastError);
    expectNothingLeft(before);
    exec(conn, QStringLiteral("update Accounts set AccountType = 1 where AccountID = :A"), {{"A", Cash}});
    conn->transaction()->commit();

    // The title fails (its EntryID is already taken): both lines go.
    const int nextEntry = scalar(conn, QStringLiteral("select gen_id(EntryIDGen, 0) from rdb$database")).toInt() + 1;
    // The number is the one that the reversal will draw next. Its two lines can be stored under
    // it, but a title with that number already exists, so the title step is the one that fails.
    exec(conn, QStringLiteral("insert into TransTitles (EntryID, Title) values (:E, 'squatter')"), {{"E", nextEntry}});
    conn->transaction()->commit();
    before = journal();
    EXPECT_FALSE(trans.ReverseEntry(source, QStringLiteral("r")));
    EXPECT_TRUE(trans.LastError.startsWith(TitleError)) << qPrintable(trans.LastError);
    expectNothingLeft(before);

    // No title: nothing is tried.
    exec(conn, QStringLiteral("delete from TransTitles where EntryID = :E"), {{"E", source}});
    conn->transaction()->commit();
    before = journal();
    EXPECT_FALSE(trans.ReverseEntry(source, QStringLiteral("r")));
    EXPECT_EQ(trans.LastError, QStringLiteral("لم يعد هذا القيد موجوداً، فقد حذفه مستخدم آخر"));
    unrelatedCommit(dm.get());
    EXPECT_EQ(journal(), before);
}

// A source without lines takes no entry or voucher number; a source whose
// details fill the column is reversed with its details cut after the prefix.
TEST_F(PostingTest, ReverseEntryRefusesASourceWithoutLinesAndCutsFullDetails)
{
    TTrans trans(dm->IBConnection1, dm->SQLTransaction1);
    const int titleOnly = dm->GetNewEntryID();
    ASSERT_TRUE(dm->AddTransTitle(titleOnly, -1, QStringLiteral("t"), 1, 0, -1, QDateTime(), QString()));
    dm->Commit();
    const QStringList before = journal();
    // Both generators are read into one text, so a single comparison shows that neither an entry
    // number nor a voucher number was drawn.
    const QString generators = QStringLiteral("select gen_id(EntryIDGen, 0) || '/' || gen_id(GenTransNum, 0) from rdb$database");
    const QString numbers = scalar(conn, generators).toString();
    EXPECT_FALSE(trans.ReverseEntry(titleOnly, QStringLiteral("r")));
    EXPECT_EQ(trans.LastError, WithoutLines);
    expectNothingLeft(before);
    EXPECT_EQ(scalar(conn, generators).toString(), numbers);

    const QString full(200, QChar(u'\u0628'));
    const int source = post(dm.get(), {Line{Cash, 7, 0, full}, Line{Bank, 0, 7, QStringLiteral("short")}});
    ASSERT_NE(source, -1) << qPrintable(dm->LastError);
    // AddTrans refuses details of more than 200 characters, so the reversal must shorten them
    // before it posts the line. The prefix takes 5 characters, which leaves room for the first 195
    // letters of the source's details.
    ASSERT_TRUE(trans.ReverseEntry(source, QStringLiteral("r"))) << qPrintable(trans.LastError);
    conn->transaction()->commit();
    EXPECT_EQ(testdb::rows(conn, QStringLiteral("select Details from Trans where EntryID > :E order by TransID"),
                           {{"E", source}}),
              (QStringList{Reversed + QStringLiteral("short"), (Reversed + full).left(200)}));
}

TEST_F(PostingTest, UpdateEntryTextRewritesTitleAndDetailsOrNothing)
{
    const int entryID = post(dm.get(), {Line{Cash, 9, 0}, Line{Bank, 0, 9}});
    ASSERT_NE(entryID, -1);
    TTrans trans(dm->IBConnection1, dm->SQLTransaction1);

    ASSERT_TRUE(trans.UpdateEntryText(entryID, QStringLiteral("نص جديد"))) << qPrintable(trans.LastError);
    EXPECT_FALSE(dm->SQLTransaction1->isActive());   // committed
    conn->transaction()->commit();
    EXPECT_EQ(scalar(conn, QStringLiteral("select Title from TransTitles where EntryID = :E"), {{"E", entryID}}).toString(),
              QStringLiteral("نص جديد"));
    // The new text goes into the details of both lines as well as into the title, so details that
    // differed from line to line are not kept.
    EXPECT_EQ(scalar(conn, QStringLiteral("select count(*) from Trans where EntryID = :E and Details = :D"),
                     {{"E", entryID}, {"D", QStringLiteral("نص جديد")}}).toInt(), 2);

    // Too long for a line's details (the title would take it): the title
    // update goes with the rollback.
    const QStringList before = journal();
    // 300 characters are within the 500 of a title but above the 200 of a line's details, so the
    // failure comes from the lines and not from the title.
    EXPECT_FALSE(trans.UpdateEntryText(entryID, QString(300, QLatin1Char('x'))));
    EXPECT_FALSE(trans.LastError.isEmpty());
    expectNothingLeft(before);
}

// ---- two connections ----

TEST_F(PostingTest, TwoConnectionsPostingAtOnceIntoTheSameAccountsBothStoreWholeEntries)
{
    dm2 = std::make_unique<TdmData>();
    connectMain(dm2.get());
    // Creating a second data module must not change dmData, which still points to the first one.
    // Code that uses this pointer goes on working on dm's connection.
    ASSERT_EQ(dmData, dm.get());

    // Step by step, alternating: number, lines, title, check; each entry is
    // committed while the other connection's is still open.
    const int rounds = 10;
    QList<int> ids;
    for (int i = 0; i < rounds; ++i) {
        const double amount = 100 + i;
        // The two connections post amounts that differ by 1, for example 100 and 101 in the first
        // round, into the same two accounts. Each step is done by both before the next begins, so
        // both transactions hold uncommitted lines on Cash and Bank at the same time.
        TdmData* d[2] = {dm.get(), dm2.get()};
        int e[2];
        for (int k = 0; k < 2; ++k)
            e[k] = d[k]->GetNewEntryID();
        for (int k = 0; k < 2; ++k)
            ASSERT_TRUE(d[k]->AddTrans(Cash, e[k], 1, QStringLiteral("d"), 0, amount + k, QDateTime())) << qPrintable(d[k]->LastError);
        for (int k = 0; k < 2; ++k)
            ASSERT_TRUE(d[k]->AddTrans(Bank, e[k], 1, QStringLiteral("c"), amount + k, 0, QDateTime())) << qPrintable(d[k]->LastError);
        for (int k = 0; k < 2; ++k)
            ASSERT_TRUE(d[k]->AddTransTitle(e[k], -1, QStringLiteral("t"), 1, 0, amount + k, QDateTime(), QString()));
        const int first = i % 2;   // who checks first alternates
        ASSERT_TRUE(d[first]->CheckEntry(e[first], true)) << qPrintable(d[first]->LastError);
        ASSERT_TRUE(d[1 - first]->CheckEntry(e[1 - first], true)) << qPrintable(d[1 - first]->LastError);
        ids << e[0] << e[1];
    }
    conn->transaction()->commit();
    FbQuery q(conn);
    q.setSql(QStringLiteral(
        "select t.EntryID, count(*), sum(t.Debit), sum(t.Credit), "
        "(select count(*) from TransTitles tt where tt.EntryID = t.EntryID) "
        "from Trans t group by t.EntryID order by t.EntryID"));
    q.open();
    // Ten rounds with two entries each. The row of an entry must show two lines, equal sums and
    // exactly one title, so lines that ended up under the wrong number would be noticed.
    ASSERT_EQ(q.recordCount(), 2 * rounds);
    for (q.first(); !q.eof(); q.next()) {
        EXPECT_TRUE(ids.contains(q.field(0).asInteger()));
        EXPECT_EQ(q.field(1).asInteger(), 2);
        EXPECT_DOUBLE_EQ(q.field(2).asDouble(), q.field(3).asDouble());
        EXPECT_EQ(q.field(4).asInteger(), 1);
    }
    q.close();
    // Twenty different voucher numbers for twenty titles show that the two connections were not
    // given the same one.
    EXPECT_EQ(scalar(conn, QStringLiteral("select count(distinct Num) from TransTitles")).toInt(), 2 * rounds);
}

TEST_F(PostingTest, ALockConflictBetweenTwoConnectionsIsAClearErrorAndLeavesNothingHalfWritten)
{
    dm2 = std::make_unique<TdmData>();
    connectMain(dm2.get());
    const int entryID = post(dm.get(), {Line{Cash, 40, 0}, Line{Bank, 0, 40}});
    ASSERT_NE(entryID, -1);

    // Both users modify the same entry the way the editors do: delete it and
    // post it again under the same EntryID. The second one meets the first
    // one's uncommitted delete.
    ASSERT_TRUE(dm->DeleteEntry(entryID)) << qPrintable(dm->LastError);
    const int other = dm2->GetNewEntryID();
    // Work that dm2 has pending before it runs into the conflict. The failed deletion rolls back
    // dm2's whole transaction, so this line must be missing from the journal at the end.
    ASSERT_TRUE(dm2->AddTrans(Sales, other, 1, QStringLiteral("earlier work"), 0, 1, QDateTime()));
    EXPECT_FALSE(dm2->DeleteEntry(entryID));
    EXPECT_TRUE(dm2->LastError.contains(QStringLiteral("conflict"), Qt::CaseInsensitive)) << qPrintable(dm2->LastError);
    EXPECT_FALSE(dm2->SQLTransaction1->isActive());

    // The first user still holds the pending deletion and posts the new lines under the same
    // number. His check then commits the deletion and the new entry together, so other connections
    // see either the old entry or the new one.
    ASSERT_TRUE(dm->AddTrans(Cash, entryID, 1, QStringLiteral("d"), 0, 250, QDateTime()));
    ASSERT_TRUE(dm->AddTrans(Bank, entryID, 1, QStringLiteral("c"), 250, 0, QDateTime()));
    ASSERT_TRUE(dm->AddTransTitle(entryID, -1, QStringLiteral("modified"), 1, 0, 250, QDateTime(), QString()));
    ASSERT_TRUE(dm->CheckEntry(entryID, true)) << qPrintable(dm->LastError);

    unrelatedCommit(dm2.get());
    conn->transaction()->commit();
    EXPECT_EQ(committedCount("Trans", entryID), 2);
    EXPECT_EQ(scalar(conn, QStringLiteral("select sum(Debit) - sum(Credit) from Trans where EntryID = :E"),
                     {{"E", entryID}}).toDouble(), 0.0);
    // The sum is 250, not 40 and not 290, so the old lines were replaced and not added to.
    EXPECT_EQ(scalar(conn, QStringLiteral("select sum(Debit) from Trans where EntryID = :E"), {{"E", entryID}}).toDouble(),
              250.0);
    EXPECT_EQ(committedCount("TransTitles", entryID), 1);
    EXPECT_EQ(committedCount("Trans", other), 0);

    // A posting from the second connection while the first holds an
    // uncommitted title under the same new EntryID: refused at once (the
    // database names the key), nothing left.
    const QStringList before = journal();
    const int shared = dm->GetNewEntryID();
    ASSERT_TRUE(dm->AddTransTitle(shared, -1, QStringLiteral("first"), 1, 0, 1, QDateTime(), QString()));
    ASSERT_TRUE(dm2->AddTrans(Cash, shared, 1, QStringLiteral("d"), 0, 3, QDateTime()));
    ASSERT_TRUE(dm2->AddTrans(Bank, shared, 1, QStringLiteral("c"), 3, 0, QDateTime()));
    // The two lines are accepted, since many lines may share an entry number. The title is the
    // first row that must be unique for it, so the clash shows up here and has to take the lines
    // with it.
    EXPECT_FALSE(dm2->AddTransTitle(shared, -1, QStringLiteral("clash"), 1, 0, 3, QDateTime(), QString()));
    EXPECT_TRUE(dm2->LastError.startsWith(TitleError));
    EXPECT_TRUE(dm2->LastError.contains(QStringLiteral("TRANSTITLES_PK_1"))) << qPrintable(dm2->LastError);
    EXPECT_FALSE(dm2->SQLTransaction1->isActive());
    // The first connection gives up its title, and the second has already been rolled back.
    // Neither attempt may have left a row, so the journal must equal the reading taken before
    // both.
    dm->SQLTransaction1->rollback();
    unrelatedCommit(dm2.get());
    EXPECT_EQ(journal(), before);
}
