// The helpers shared by the entry dialogs and the closing dialogs, on a real
// database: suggested amounts, balance captions, the attachment input, and
// chosen accounts and branches turned into account ids with their balances.

#include "AccountsOperation.h"

#include "AppTest.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "Formatting.h"
#include "ScriptedPrompts.h"
#include "TdmData.h"
#include "TfmConfig.h"
#include "TfmErrorDlg.h"
#include "TfmMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QWidget>

#include <memory>

namespace {

using testdb::exec;

// Branch 9 "[1]" with the postable 1 "[11]", 2 "[12]", 3 "[13]" and the
// sub-branch 8 "[15]" holding 5 "[151]"; a private branch 20 "[2]" of group 30
// (the clerk is not in it) with 21 "[21]"; a public branch 40 "[4]" holding a
// private sub-branch 41 "[41]" of group 30 (with 42 "[411]") and 43 "[42]".
class AccountsOperationTest : public AppTest
{
protected:
    // The rows are committed before connectData, so the application's own connection finds the
    // groups, the clerk and the chart when the helpers query them.
    void SetUp() override
    {
        DbTest::SetUp();
        usePrivatePaths();
        // The clerk belongs to group 10 alone. Group 30 exists so that branches can be private to
        // a group he is not in.
        execAll({
            "insert into Groups (GroupID, GroupName, EntryAllowed) values (10, 'ten', 1)",
            "insert into Groups (GroupID, GroupName, EntryAllowed) values (30, 'thirty', 1)",
            "insert into Users (UserID, Login, FullName, Role) values (500, 'Clerk', 'The clerk', 'clerks')",
            "insert into UserGroups (UserID, GroupID) values (500, 10)",
        });
        using testdb::addAccount;
        // The id comes first, then the parent's id (0 at the top), then 2 for a branch or 1 for a
        // postable account. Ids and codes differ on purpose: "[1]" is account 9 while account 1 is
        // "[11]", so a helper that mixed up the two would fail here.
        addAccount(conn, 9, 0, 2, QStringLiteral("1"), QStringLiteral("Assets"));
        addAccount(conn, 1, 9, 1, QStringLiteral("11"), QStringLiteral("Cash"));
        addAccount(conn, 2, 9, 1, QStringLiteral("12"), QStringLiteral("Bank"));
        addAccount(conn, 3, 9, 1, QStringLiteral("13"), QStringLiteral("Sales"));
        addAccount(conn, 8, 9, 2, QStringLiteral("15"), QStringLiteral("Sub"));
        addAccount(conn, 5, 8, 1, QStringLiteral("151"), QStringLiteral("Petty"));
        // The trailing 1 and 30 make the branch private to group 30. Account 21 below it carries
        // no mark of its own and is hidden through its parent.
        addAccount(conn, 20, 0, 2, QStringLiteral("2"), QStringLiteral("Secret"), 1, 30);
        addAccount(conn, 21, 20, 1, QStringLiteral("21"), QStringLiteral("Hidden"));
        addAccount(conn, 40, 0, 2, QStringLiteral("4"), QStringLiteral("Public"));
        addAccount(conn, 41, 40, 2, QStringLiteral("41"), QStringLiteral("Private sub"), 1, 30);
        // Two levels below the public branch 40. Its nearest branch 41 is what hides it, so
        // looking at the top branch alone would wrongly show it.
        addAccount(conn, 42, 41, 1, QStringLiteral("411"), QStringLiteral("Deep"));
        addAccount(conn, 43, 40, 1, QStringLiteral("42"), QStringLiteral("Open"));
        testdb::addConfig(conn, QDateTime(QDate(2020, 1, 1), QTime(0, 0)));
        conn->transaction()->commit();

        connectData();
        createSettingsWindows();
        loginAs(500, QStringLiteral("Clerk"), QStringLiteral("clerks"));
        fmErrorDlg->close();
        // Two decimals: the 0.004 used below rounds to nothing, while 50.25 stays as it is.
        SetAmountPrecision(QStringLiteral("2"));
        // Owns the combo boxes, lists and labels the tests create with new, so no test deletes
        // them itself.
        form = std::make_unique<QWidget>();
    }

    void TearDown() override
    {
        // The widgets go first, while the application objects that the base class takes down still
        // exist.
        form.reset();
        AppTest::TearDown();
    }

    // One line, written directly and committed.
    void line(int accountID, double debit, double credit, const QDateTime& time = QDateTime(QDate(2024, 5, 1), QTime(10, 0)))
    {
        // The named parameter :T appears twice in the statement and is bound once, so the line's
        // time and its insertion time are the same.
        exec(conn,
             QStringLiteral("insert into Trans (TransTime, AccountID, Debit, Credit, EntryID, Details, UserName, "
                            "TransType, InsertionTime) values (:T, :A, :D, :C, 1, 'x', 'Clerk', 1, :T)"),
             {{QStringLiteral("T"), time}, {QStringLiteral("A"), accountID}, {QStringLiteral("D"), debit},
              {QStringLiteral("C"), credit}});
        conn->transaction()->commit();
        // Ends the transaction the application may have open, so that its next read starts a new
        // one and sees the line just committed on the other connection.
        dmData->Commit();
    }

    QComboBox* combo(const QString& text)
    {
        // Editable, because the helpers work on the text of the box; the caption need not be among
        // its items, which lets a test pass unknown codes or nothing.
        auto* c = new QComboBox(form.get());
        c->setEditable(true);
        c->setEditText(text);
        return c;
    }

    QListWidget* list(const QStringList& items)
    {
        // Takes captions as the dialogs show them, "[code] name". The form owns the list, so it
        // may be passed straight into a call.
        auto* l = new QListWidget(form.get());
        l->addItems(items);
        return l;
    }

    QString suggestion(const QString& debit, const QString& credit)
    {
        // Starts with a text that no case expects. An empty result therefore proves that the
        // helper cleared the text and did not just leave it alone.
        QString text = QStringLiteral("left over");
        AccountsOperation::SuggestEntryAmount(text, combo(debit), combo(credit));
        return text;
    }

    ScopedScriptedPrompts prompts;
    std::unique_ptr<QWidget> form;
};

// An amount is suggested when posting it would bring a chosen account to zero: a debit balance on
// the credit side, or a credit balance on the debit side. The credit side is looked at first.
TEST_F(AccountsOperationTest, SuggestionClearsTheCreditSideFirstThenTheDebitSide)
{
    line(1, 0, 300);          // Cash: credit balance 300
    line(2, 200, 0);          // Bank: debit balance 200
    line(3, 50.25, 0);        // Sales: debit balance 50.25
    // At two decimals 0.004 is 0.00, so this account must behave as if it had no balance.
    line(5, 0, 0.004);        // Petty: a credit balance below the precision

    struct Case { const char* name; QString debit, credit, expected; };
    // In the first case debiting Cash could clear its 300 and crediting Bank its 200, and 200 is
    // taken. With Sales in both boxes only the credit clears its 50.25. With Bank debited and Cash
    // credited both balances would grow, so nothing is suggested.
    const Case cases[] = {
        {"both sides: the credit side wins", QStringLiteral("[11] Cash"), QStringLiteral("[12] Bank"), QStringLiteral("200")},
        {"credit side only", QStringLiteral("[13] Sales"), QStringLiteral("[13] Sales"), QStringLiteral("50.25")},
        {"debit side only", QStringLiteral("[11] Cash"), QStringLiteral("[11] Cash"), QStringLiteral("300")},
        {"both on the other side", QStringLiteral("[12] Bank"), QStringLiteral("[11] Cash"), QString()},
        {"nothing chosen", QString(), QString(), QString()},
        {"a balance below the precision counts as none", QStringLiteral("[151] Petty"), QString(), QString()},
        {"unknown codes", QStringLiteral("[99] None"), QStringLiteral("[98] None"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(suggestion(c.debit, c.credit), c.expected);
    }
}

// An account below a branch the user may not see gives -1, the same as a code that does not exist,
// so neither its balance nor its existence shows.
TEST_F(AccountsOperationTest, HiddenAccountsCountAsUnknown)
{
    line(21, 0, 500);    // Hidden: credit balance 500, in a private branch of another group
    line(42, 80, 0);     // Deep: below a private sub-branch of a public branch
    EXPECT_EQ(AccountsOperation::AccountOfCaption(QStringLiteral("[21] Hidden")), -1);
    EXPECT_EQ(AccountsOperation::AccountOfCaption(QStringLiteral("[411] Deep")), -1);
    EXPECT_EQ(AccountsOperation::AccountOfCaption(QStringLiteral("[42] Open")), 43);
    // Both accounts stand on the side that would clear them. If Deep were found the text would be
    // 80, and if Hidden alone were found it would be 500.
    EXPECT_EQ(suggestion(QStringLiteral("[21] Hidden"), QStringLiteral("[411] Deep")), QString());

    auto* label = new QLabel(form.get());
    AccountsOperation::ShowAccountBalance(label, QStringLiteral("[21] Hidden"));
    // The caption is that of a zero balance, not of the 500 credit the hidden account really
    // holds.
    EXPECT_EQ(label->text(), FormatDebitCredit(0));
}

TEST_F(AccountsOperationTest, BalanceCaptionShowsTheSide)
{
    // Debit minus credit: 1000 - 250.5 = 749.5, a debit balance. Bank below gives 0 - 40 = -40, a
    // credit balance.
    line(1, 1000, 250.5);
    line(2, 0, 40);
    auto* label = new QLabel(QStringLiteral("الرصيد"), form.get());
    AccountsOperation::ShowAccountBalance(label, QStringLiteral("[11] Cash"));
    EXPECT_EQ(label->text(), FormatDebitCredit(749.5));
    // Checks the word for debit literally, since comparing with FormatDebitCredit alone would also
    // pass if that function named the wrong side.
    EXPECT_TRUE(label->text().endsWith(QStringLiteral(" مدين")));
    AccountsOperation::ShowAccountBalance(label, QStringLiteral("[12] Bank"));
    EXPECT_EQ(label->text(), FormatDebitCredit(-40));
    // Sales has no lines in this test. The label still held Bank's 40, so the call has to write
    // the zero caption over it.
    AccountsOperation::ShowAccountBalance(label, QStringLiteral("[13] Sales"));
    EXPECT_EQ(label->text(), FormatDebitCredit(0));
    AccountsOperation::ShowAccountBalance(label, QStringLiteral("no code"));
    EXPECT_EQ(label->text(), FormatDebitCredit(0));
}

// The limit counts UTF-8 bytes, not characters. Up to 39 bytes the path is shown whole; from 40 on
// it becomes ".." and at most its last 35 bytes.
TEST_F(AccountsOperationTest, FileTextIsCutAtACharacterBoundary)
{
    const QString path39 = QStringLiteral("/home/user/documents/scans/invoice1.pdf");
    // Pins the length, so that editing the sample path cannot quietly move the test away from the
    // boundary.
    ASSERT_EQ(path39.toUtf8().size(), 39);
    EXPECT_EQ(AccountsOperation::DocumentFileText(path39), path39);
    const QString path40 = QStringLiteral("/home/user/documents/scans/invoice12.pdf");
    ASSERT_EQ(path40.toUtf8().size(), 40);
    EXPECT_EQ(AccountsOperation::DocumentFileText(path40), QStringLiteral("..") + QString::fromUtf8(path40.toUtf8().right(35)));

    // Arabic letters take two bytes: 35 bytes from the end fall inside one.
    const QString arabic = QStringLiteral("/home/user/وثائق/فاتورة الكهرباء.pdf");
    // "/فاتورة الكهرباء.pdf" takes 34 bytes and the letter before it two, so the 35th byte from
    // the end is the second half of that letter. The half is dropped and 34 bytes remain.
    const QString shown = AccountsOperation::DocumentFileText(arabic);
    ASSERT_TRUE(shown.startsWith(QStringLiteral("..")));
    const QString tail = shown.mid(2);
    EXPECT_TRUE(arabic.endsWith(tail));
    // U+FFFD is what decoding puts in place of a broken character, so finding it would mean a
    // letter had been cut in half.
    EXPECT_FALSE(tail.contains(QChar(0xFFFD)));
    EXPECT_LE(tail.toUtf8().size(), 35);
    EXPECT_GE(tail.toUtf8().size(), 34);
}

// Follows the attachment through its whole life on the same file variable and label: a cancelled
// choice, a real one, the check before saving, and the clearing.
TEST_F(AccountsOperationTest, AttachmentInputIsChosenClearedAndChecked)
{
    auto* label = new QLabel(QStringLiteral("-"), form.get());
    auto* details = new QLineEdit(form.get());
    auto* box = new QCheckBox(form.get());
    QString file;

    prompts->answerOpenFile(QString());   // cancelled
    // An empty answer stands for a cancelled dialog and must leave both the file and the label as
    // they were.
    AccountsOperation::SelectDocumentFile(file, label);
    EXPECT_TRUE(file.isEmpty());
    EXPECT_EQ(label->text(), QStringLiteral("-"));

    prompts->answerOpenFile(QStringLiteral("/tmp/a.png"));
    AccountsOperation::SelectDocumentFile(file, label);
    EXPECT_EQ(file, QStringLiteral("/tmp/a.png"));
    EXPECT_EQ(label->text(), QStringLiteral("/tmp/a.png"));

    // The error starts as "untouched", so the passing cases also prove that the check writes
    // nothing into it on success. Details of blanks alone count as missing.
    struct Case { const char* name; bool checked; QString file, details; bool ok; QString error; };
    const Case cases[] = {
        {"unchecked passes whatever", false, QString(), QString(), true, QStringLiteral("untouched")},
        {"no file", true, QString(), QStringLiteral("scan"), false, QStringLiteral("لابد من اختيار ملف")},
        {"no file nor details: the file first", true, QString(), QString(), false, QStringLiteral("لابد من اختيار ملف")},
        {"blank details", true, QStringLiteral("/tmp/a.png"), QStringLiteral("   "), false,
         QStringLiteral("لابد من كتابة تفاصيل الملف المرفق")},
        {"both given", true, QStringLiteral("/tmp/a.png"), QStringLiteral("scan"), true, QStringLiteral("untouched")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        box->setChecked(c.checked);
        details->setText(c.details);
        QString error = QStringLiteral("untouched");
        EXPECT_EQ(AccountsOperation::CheckDocumentInput(box, c.file, details, error), c.ok);
        EXPECT_EQ(error, c.error);
    }

    box->setChecked(true);
    details->setText(QStringLiteral("scan"));
    int handlerRuns = 0;
    // Starts as true, so the expectation below holds only if the handler really ran and found the
    // box already unchecked.
    bool checkedWhenRun = true;
    // The handler must run once, not once for the change of the box and again for the clearing.
    // The box is checked beforehand so that unchecking it is a real change.
    AccountsOperation::ClearDocumentInput(file, label, details, box, [&] {
        ++handlerRuns;
        checkedWhenRun = box->isChecked();
    });
    EXPECT_EQ(handlerRuns, 1);
    EXPECT_FALSE(checkedWhenRun);
    EXPECT_TRUE(file.isEmpty());
    EXPECT_EQ(label->text(), QStringLiteral("-"));
    EXPECT_TRUE(details->text().isEmpty());
}

TEST_F(AccountsOperationTest, AccountListExpandsBranchesAndRefusesOverlaps)
{
    QStringList ids;
    // A branch stands for what is below it, sub-branches included; an account
    // for itself.
    EXPECT_TRUE(AccountsOperation::ExpandAccountList(list({QStringLiteral("[1] Assets")}), ids));
    // The id of the sub-branch, 8, is in the list next to the accounts; GetLeafBalances later
    // drops such branch ids. The order is part of the expectation: what lies directly below the
    // branch, then what lies deeper.
    EXPECT_EQ(ids, (QStringList{QStringLiteral("8"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                QStringLiteral("5")}));
    // What the user may not see below a public branch is left out.
    EXPECT_TRUE(AccountsOperation::ExpandAccountList(list({QStringLiteral("[4] Public"), QStringLiteral("[11] Cash")}), ids));
    // The list is replaced, not appended to: nothing from the first call is left. Of branch 4, the
    // private 41 and the 42 below it are missing.
    EXPECT_EQ(ids, (QStringList{QStringLiteral("43"), QStringLiteral("1")}));
    EXPECT_TRUE(prompts->messages().empty());

    // Expansion stops at the first overlap and keeps the ids gathered so far. [15] gives 5, [151]
    // is 5 again, and [12] is never reached, so only 5 is kept. The wording differs when the
    // branch comes second: the account is then named with its id.
    struct Case { const char* name; QStringList items; QString message; QStringList kept; };
    const Case cases[] = {
        {"a branch, then one of its accounts", {QStringLiteral("[15] Sub"), QStringLiteral("[151] Petty"), QStringLiteral("[12] Bank")},
         QStringLiteral("الحساب Petty تم إختياره في فرع آخر"), {QStringLiteral("5")}},
        {"an account, then its branch", {QStringLiteral("[151] Petty"), QStringLiteral("[15] Sub"), QStringLiteral("[12] Bank")},
         QStringLiteral("الحساب 5-Petty تم إختياره في فرع آخر"), {QStringLiteral("5")}},
        {"the same account twice", {QStringLiteral("[12] Bank"), QStringLiteral("[13] Sales"), QStringLiteral("[12] Bank")},
         QStringLiteral("الحساب Bank تم إختياره في فرع آخر"), {QStringLiteral("2"), QStringLiteral("3")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts->clear();
        EXPECT_FALSE(AccountsOperation::ExpandAccountList(list(c.items), ids));
        ASSERT_EQ(prompts->messages().size(), 1u);
        EXPECT_EQ(prompts->lastText(), c.message);
        EXPECT_EQ(ids, c.kept);
    }
}

TEST_F(AccountsOperationTest, LeafBalancesUpToTheTimeSkipBranches)
{
    // The time is an inclusive limit: the 30 at the cut counts and the 1000 one second later does
    // not, so Cash stands at 100 - 30 = 70.
    const QDateTime cut(QDate(2024, 6, 30), QTime(23, 59, 59));
    line(1, 100, 0, QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
    line(1, 0, 30, cut);                                      // at the time: counted
    line(1, 0, 1000, cut.addSecs(1));                         // after it: not
    line(2, 0, 70.5, QDateTime(QDate(2024, 3, 1), QTime(9, 0)));

    AccountsOperation::TAccountsArray accounts;
    // The branch 9, the empty text and "-1" yield no element. The others keep the order they were
    // given in: 2, 1, 3.
    EXPECT_TRUE(AccountsOperation::GetLeafBalances(
        {QStringLiteral("9"), QStringLiteral("2"), QString(), QStringLiteral("-1"), QStringLiteral("1"), QStringLiteral("3")},
        accounts, cut));
    ASSERT_EQ(accounts.size(), 3);
    EXPECT_EQ(accounts[0].AccountID, 2);
    EXPECT_EQ(accounts[0].AccountName, QStringLiteral("Bank"));
    EXPECT_DOUBLE_EQ(accounts[0].Balance, -70.5);
    EXPECT_TRUE(accounts[0].HasBalance);
    EXPECT_EQ(accounts[1].AccountID, 1);
    EXPECT_DOUBLE_EQ(accounts[1].Balance, 70);
    EXPECT_EQ(accounts[2].AccountID, 3);
    EXPECT_DOUBLE_EQ(accounts[2].Balance, 0);
    // Sales has no lines up to the time: it still gets an element, with a balance of 0 and the
    // flag off.
    EXPECT_FALSE(accounts[2].HasBalance);

    // With nothing but branches there is no account to report: the call returns false and also
    // empties the array that still held the three accounts above.
    EXPECT_FALSE(AccountsOperation::GetLeafBalances({QStringLiteral("9"), QStringLiteral("8")}, accounts, cut));
    EXPECT_TRUE(accounts.isEmpty());
}

} // namespace
