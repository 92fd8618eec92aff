// The double-entry dialog driven offscreen on a real database: the input
// rules in their order, the posting through the journal protocol, and what a
// failed step leaves behind (read from a second connection after an
// unrelated commit through the shared transaction).

#include "TfmAddTrans.h"

#include "AppPaths.h"
#include "AppTest.h"
#include "FbConnection.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "Formatting.h"
#include "PostingOptions.h"
#include "ScriptedPrompts.h"
#include "TestDatabase.h"
#include "THejriDatePicker.h"
#include "TdmData.h"
#include "TfmConfig.h"
#include "TfmErrorDlg.h"
#include "TfmMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVariantMap>

#include <functional>
#include <vector>

namespace {

constexpr int ClerkID = 500;
const QString PostingErrorTitle = QStringLiteral("خطأ أثناء إدراج القيد");
const QString DebitUnknown = QStringLiteral("الحساب المدين غير صحيح");

// Accounts: branch 9 "[1]" with postable 1 "[11]", 2 "[12]", 3 "[13]"; a
// private branch 20 "[2]" of group 30 (the clerk is not in it) with 21 "[21]";
// 4 "[14]" is disabled.
const QString Cash = QStringLiteral("[11] Cash");
const QString Bank = QStringLiteral("[12] Bank");
const QString Sales = QStringLiteral("[13] Sales");

using testdb::exec;
using testdb::scalar;

class TfmAddTransTest : public AppTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        usePrivatePaths();
        execAll({
            "insert into Groups (GroupID, GroupName, EntryAllowed) values (10, 'ten', 1)",
            "insert into Groups (GroupID, GroupName, EntryAllowed) values (30, 'thirty', 1)",
            "insert into Users (UserID, Login, FullName, Role) values (500, 'Clerk', 'The clerk', 'clerks')",
            "insert into Users (UserID, Login, FullName, Role) values (501, 'Lonely', 'No group', 'clerks')",
            "insert into UserGroups (UserID, GroupID) values (500, 10)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (9, 0, 'Assets', 1, '1', 2)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (1, 9, 'Cash', 1, '11', 1)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (2, 9, 'Bank', 1, '12', 1)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (3, 9, 'Sales', 1, '13', 1)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (4, 9, 'Old', 0, '14', 1)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType, IsPrivate, GroupID) values (20, 0, 'Secret', 1, '2', 2, 1, 30)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (21, 20, 'Hidden', 1, '21', 1)",
        });
        testdb::addConfig(conn, OpenDate);
        conn->transaction()->commit();

        connectData();
        createSettingsWindows();
        login(ClerkID, QStringLiteral("Clerk"));
        dlg = new TfmAddTrans();
    }

    void TearDown() override
    {
        delete dlg;
        AppTest::TearDown();
    }

    void login(int userID, const QString& name)
    {
        loginAs(userID, name, QStringLiteral("clerks"));
        CurrentPostingOptions().OpenDate = OpenDate;
        fmConfig->OpenDate = OpenDate;
        fmErrorDlg->close();
    }

    // A fresh dialog with a good entry typed in.
    void start(bool automaticNumbers = true)
    {
        fmMain->AutoTransNum = automaticNumbers;
        dlg->Reset();
        dlg->open();
        dlg->edValue->setText(QStringLiteral("100"));
        dlg->cbDebitAccount->setEditText(Cash);
        dlg->cbCreditAccount->setEditText(Bank);
        dlg->edDetails->setText(QStringLiteral("rent"));
        if (!automaticNumbers)
            dlg->edManualID->setText(QStringLiteral("5"));
    }

    void backDate(const QDate& date, int hour = 12)
    {
        dlg->cxOldDate->setChecked(true);
        dlg->deFromDate->SetDate(date);
        dlg->cbTime->setCurrentIndex(hour);
    }

    void pressOk() { QTest::mouseClick(dlg->bbOk, Qt::LeftButton); }

    // The add button refuses with exactly one message, Text, and the dialog
    // stays open and usable.
    void expectRefusedWith(const QString& Text)
    {
        prompts->clear();
        pressOk();
        ASSERT_EQ(prompts->messages().size(), 1u);
        EXPECT_EQ(prompts->lastText(), Text);
        EXPECT_TRUE(dlg->bbOk->isEnabled());
        EXPECT_TRUE(dlg->isVisible());
    }

    // Everything committed in the journal, from the test's own connection.
    QStringList journal()
    {
        conn->transaction()->commit();
        QStringList rows;
        for (const char* sql : {"select AccountID, EntryID, Debit, Credit, Details, TransType, TransTime, UserName "
                                "from Trans order by TransID",
                                "select EntryID, Title, Num, ManualID, GroupID, TransType, TransValue, TransTime, UserID "
                                "from TransTitles order by EntryID"}) {
            rows << testdb::rows(conn, QString::fromLatin1(sql));
        }
        conn->transaction()->commit();
        return rows;
    }

    // A write that has nothing to do with the journal, committed through the
    // shared transaction: whatever a failed step left pending would go with it.
    void unrelatedCommit()
    {
        FbQuery q(dmData->IBConnection1, dmData->SQLTransaction1);
        q.setSql(QStringLiteral("insert into Messages (MsgText) values ('x')"));
        q.execSql();
        dmData->Commit();
    }

    int nextVoucherNumber()
    {
        conn->transaction()->commit();
        const int n = scalar(conn, QStringLiteral("select gen_id(GenTransNum, 0) from rdb$database")).toInt() + 1;
        conn->transaction()->commit();
        return n;
    }

    const QDateTime OpenDate = QDateTime(QDate(2024, 1, 1), QTime(0, 0));
    ScopedScriptedPrompts prompts;
    TfmAddTrans* dlg = nullptr;
};

} // namespace

TEST_F(TfmAddTransTest, EachRuleRefusesWithItsTextInOrderAndWritesNothing)
{
    struct Case
    {
        const char* name;
        std::function<void(TfmAddTrans*)> change;
        QString text;
        bool automaticNumbers = true;
    };
    const QDate tomorrow = QDate::currentDate().addDays(1);
    const std::vector<Case> cases = {
        {"no amount", [](TfmAddTrans* d) { d->edValue->setText(QStringLiteral("  ")); }, QStringLiteral("يجب إدخال المبلغ")},
        // The amount comes first: the other rules are not reached.
        {"no amount nor anything", [](TfmAddTrans* d) {
             d->edValue->clear(); d->cbDebitAccount->setEditText(QString()); d->edDetails->clear(); },
         QStringLiteral("يجب إدخال المبلغ")},
        {"debit without a code", [](TfmAddTrans* d) { d->cbDebitAccount->setEditText(QStringLiteral("Cash")); },
         QStringLiteral("يجب إختيار الحساب المدين")},
        {"no credit", [](TfmAddTrans* d) { d->cbCreditAccount->setEditText(QString()); }, QStringLiteral("يجب إختيار الحساب الدائن")},
        {"blank details", [](TfmAddTrans* d) { d->edDetails->setText(QStringLiteral("   ")); }, QStringLiteral("لابد من كتابة تفصيل العملية ")},
        {"negative amount", [](TfmAddTrans* d) { d->edValue->setText(QStringLiteral("3-10")); }, QStringLiteral("لايمكن إدخال قيمة سالبة")},
        {"negative sum", [](TfmAddTrans* d) { d->edValue->setText(QStringLiteral("٥-٧")); }, QStringLiteral("لايمكن إدخال قيمة سالبة")},
        {"zero", [](TfmAddTrans* d) { d->edValue->setText(QStringLiteral("0")); },
         QStringLiteral("لايمكن إدخال قيمة صفرية: يجب أن يكون المبلغ أكبر من صفر")},
        {"zero at the precision", [](TfmAddTrans* d) { d->edValue->setText(QStringLiteral("0.004")); },
         QStringLiteral("لايمكن إدخال قيمة صفرية: يجب أن يكون المبلغ أكبر من صفر")},
        {"more than the ledger holds", [](TfmAddTrans* d) { d->edValue->setText(QStringLiteral("1e308")); },
         TdmData::LineAmountRefusal(1e308)},
        {"future date", [tomorrow](TfmAddTrans* d) {
             d->cxOldDate->setChecked(true); d->deFromDate->SetDate(tomorrow); },
         QStringLiteral("لا يمكن إدخار تاريخ في المستقبل")},
        {"debit branch", [](TfmAddTrans* d) { d->cbDebitAccount->setEditText(QStringLiteral("[1] Assets")); },
         QStringLiteral("لا يمكن إختيار فرع حسابات في الطرف المدين")},
        {"credit branch", [](TfmAddTrans* d) { d->cbCreditAccount->setEditText(QStringLiteral("[1] Assets")); },
         QStringLiteral("لا يُمكن إختيار فرع حسابات في الطرف الدائن")},
        {"both branches: debit first", [](TfmAddTrans* d) {
             d->cbDebitAccount->setEditText(QStringLiteral("[1] Assets"));
             d->cbCreditAccount->setEditText(QStringLiteral("[1] Assets")); },
         QStringLiteral("لا يمكن إختيار فرع حسابات في الطرف المدين")},
        {"unknown debit", [](TfmAddTrans* d) { d->cbDebitAccount->setEditText(QStringLiteral("[99] None")); },
         DebitUnknown},
        {"disabled debit", [](TfmAddTrans* d) { d->cbDebitAccount->setEditText(QStringLiteral("[14] Old")); },
         DebitUnknown},
        {"debit hidden from the user", [](TfmAddTrans* d) { d->cbDebitAccount->setEditText(QStringLiteral("[21] Hidden")); },
         DebitUnknown},
        {"same account", [](TfmAddTrans* d) { d->cbCreditAccount->setEditText(Cash); }, QStringLiteral("لا يُمكن أن يكون الحساب الدائن هو نفسه الحساب المدين")},
        {"before the open date", [](TfmAddTrans* d) {
             d->cxOldDate->setChecked(true); d->deFromDate->SetDate(QDate(2023, 12, 31)); },
         QStringLiteral("المعاملات مغلقة في هذا التاريخ")},
        {"no voucher number", [](TfmAddTrans* d) { d->edManualID->setText(QStringLiteral(" ")); },
         QStringLiteral("لابد من إدخال رقم السند"), false},
        {"document without a file", [](TfmAddTrans* d) {
             d->cxDocument->setChecked(true); d->edDocumentTitle->setText(QStringLiteral("scan")); },
         QStringLiteral("لابد من اختيار ملف")},
        {"unknown credit", [](TfmAddTrans* d) { d->cbCreditAccount->setEditText(QStringLiteral("[99] None")); },
         QStringLiteral("الحساب الدائن غير صحيح")},
        {"credit hidden from the user", [](TfmAddTrans* d) { d->cbCreditAccount->setEditText(QStringLiteral("[21] Hidden")); },
         QStringLiteral("الحساب الدائن غير صحيح")},
    };

    const QStringList before = journal();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.automaticNumbers);
        c.change(dlg);
        expectRefusedWith(c.text);
        EXPECT_EQ(dlg->result(), QDialog::Rejected);
        dlg->close();
    }
    unrelatedCommit();
    EXPECT_EQ(journal(), before);
}

TEST_F(TfmAddTransTest, DocumentWithoutDetailsIsRefusedWithItsText)
{
    start();
    prompts->answerOpenFile(db->folder() + QStringLiteral("/scan.pdf"));
    dlg->cxDocument->setChecked(true);
    dlg->bbSelDocumentClick();
    EXPECT_TRUE(dlg->laDocument->text().endsWith(QStringLiteral("/scan.pdf")));
    pressOk();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("لابد من كتابة تفاصيل الملف المرفق"));
    EXPECT_TRUE(dlg->bbOk->isEnabled());
}

TEST_F(TfmAddTransTest, GoodEntryStoresTwoLinesAndATitleWithTheNextVoucherNumberAndCommits)
{
    start();
    EXPECT_TRUE(dlg->edManualID->isHidden());
    const int voucher = nextVoucherNumber();
    QSignalSpy accepted(dlg, &QDialog::accepted);
    pressOk();
    EXPECT_TRUE(prompts->messages().empty());
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_FALSE(dmData->SQLTransaction1->isActive());

    // Committed: the test's own connection sees it.
    const QStringList rows = journal();
    ASSERT_EQ(rows.size(), 3);
    const QString entry = rows[0].section(QLatin1Char('|'), 1, 1);
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("1|%1|100|0|rent|1|").arg(entry))) << rows[0].toStdString();
    EXPECT_TRUE(rows[1].startsWith(QStringLiteral("2|%1|0|100|rent|1|").arg(entry))) << rows[1].toStdString();
    EXPECT_TRUE(rows[0].endsWith(QStringLiteral("|Clerk")));
    EXPECT_EQ(rows[2].section(QLatin1Char('|'), 0, 2), QStringLiteral("%1|rent|%2").arg(entry).arg(voucher));
    EXPECT_EQ(rows[2].section(QLatin1Char('|'), 4, 6), QStringLiteral("10|1|100"));
    EXPECT_TRUE(rows[2].endsWith(QStringLiteral("|500")));

    // A second press of a quick double click finds the button disabled.
    dlg->bbOkClick();
    EXPECT_EQ(journal().size(), 3);
}

TEST_F(TfmAddTransTest, TypedVoucherNumbers)
{
    struct Case { QString typed; bool generated; int number; };
    const std::vector<Case> cases = {
        {QStringLiteral("١٢"), false, 12},
        {QStringLiteral("A-7"), true, 0},
        {QStringLiteral("3.5"), true, 0},
    };
    int posted = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        start(false);
        EXPECT_FALSE(dlg->edManualID->isHidden());
        EXPECT_FALSE(dlg->laManualID->isHidden());
        EXPECT_EQ(dlg->laManualID->text(), fmMain->NumName);
        dlg->edManualID->setText(c.typed);
        const int voucher = c.generated ? nextVoucherNumber() : c.number;
        pressOk();
        ASSERT_EQ(dlg->result(), QDialog::Accepted);
        ++posted;
        const QStringList rows = journal();
        ASSERT_EQ(rows.size(), 3 * posted);
        EXPECT_EQ(rows.last().section(QLatin1Char('|'), 2, 3), QStringLiteral("%1|%2").arg(voucher).arg(c.typed));
    }
}

TEST_F(TfmAddTransTest, BackDatedEntryTakesTheChosenDayAndHour)
{
    start();
    backDate(QDate(2024, 3, 5), 15);
    pressOk();
    ASSERT_EQ(dlg->result(), QDialog::Accepted) << prompts->lastText().toStdString();
    conn->transaction()->commit();
    FbQuery q(conn);
    q.setSql(QStringLiteral("select TransTime from Trans union all select TransTime from TransTitles"));
    q.open();
    int n = 0;
    for (q.first(); !q.eof(); q.next(), ++n)
        EXPECT_EQ(q.field(0).asDateTime(), QDateTime(QDate(2024, 3, 5), QTime(15, 0)));
    EXPECT_EQ(n, 3);
}

TEST_F(TfmAddTransTest, TodayAtALaterHourPassesAndTheOpenDayItselfIsOpen)
{
    start();
    backDate(QDate::currentDate(), 23);
    pressOk();
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_TRUE(prompts->messages().empty());

    start();
    backDate(OpenDate.date(), 0);
    pressOk();
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(journal().size(), 6);
}

TEST_F(TfmAddTransTest, ArabicDigitsAndExpressionsInTheAmount)
{
    // Enter in the amount field works the sum out and moves on.
    start();
    dlg->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg));
    EXPECT_EQ(QApplication::focusWidget(), dlg->edValue);   // where the showing puts it
    dlg->edValue->setText(QStringLiteral("٥٠٠+٢٥٠"));
    QTest::keyClick(dlg->edValue, Qt::Key_Return);
    EXPECT_EQ(dlg->edValue->text(), QStringLiteral("750"));
    EXPECT_EQ(QApplication::focusWidget(), dlg->cbDebitAccount);
    pressOk();
    ASSERT_EQ(dlg->result(), QDialog::Accepted);

    // Without Enter the same amounts are posted.
    struct Case { QString typed; QString stored; };
    for (const Case& c : {Case{QStringLiteral("٥٠٠+٢٥٠"), QStringLiteral("750")},
                          Case{QStringLiteral("١٢٥٠"), QStringLiteral("1250")}}) {
        SCOPED_TRACE(c.typed.toStdString());
        start();
        dlg->edValue->setText(c.typed);
        pressOk();
        ASSERT_EQ(dlg->result(), QDialog::Accepted);
        const QStringList rows = journal();
        EXPECT_EQ(rows.last().section(QLatin1Char('|'), 6, 6), c.stored);
    }
    const QStringList rows = journal();
    EXPECT_EQ(rows.first().section(QLatin1Char('|'), 2, 2), QStringLiteral("750"));

    // Enter on a plain Arabic-Indic number only converts the digits.
    start();
    dlg->edValue->setText(QStringLiteral("١٢٥٠"));
    QTest::keyClick(dlg->edValue, Qt::Key_Return);
    EXPECT_EQ(dlg->edValue->text(), QStringLiteral("1250"));
}

// What the user typed never becomes another amount: a negative amount and a
// text that is no amount are refused with their message, by Enter in the
// amount box and by the add button; the text stays for correcting, nothing
// reaches the general error handler and the dialog stays usable.
TEST_F(TfmAddTransTest, NegativeAmountsAndTextsThatAreNoAmountAreRefusedByEnterAndByTheButton)
{
    TfmMain::InstallAppException();
    const QString negative = QStringLiteral("لايمكن إدخال قيمة سالبة");
    const QString invalid = TfmAddTrans::InvalidAmountText;
    struct Case { QString typed; QString text; };
    const std::vector<Case> cases = {
        {QStringLiteral("-50"), negative},
        {QStringLiteral(" -٥٠ "), negative},
        {QStringLiteral("10-50"), negative},
        {QStringLiteral("-50*2+20"), negative},
        {QStringLiteral("abc"), invalid},
        {QStringLiteral("12..5"), invalid},
        {QStringLiteral("1,000"), invalid},   // no thousands separator in a plain amount
        {QStringLiteral("5/0"), invalid},
        {QStringLiteral("5+"), invalid},
        {QStringLiteral("+5"), invalid},
        {QStringLiteral("50ز"), invalid},
        {QStringLiteral("--5"), invalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        start();
        dlg->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dlg));
        dlg->edValue->setFocus();
        dlg->edValue->setText(c.typed);
        prompts->clear();
        QTest::keyClick(dlg->edValue, Qt::Key_Return);
        ASSERT_EQ(prompts->messages().size(), 1u);
        EXPECT_EQ(prompts->lastText(), c.text);
        EXPECT_EQ(dlg->edValue->text(), c.typed);
        EXPECT_EQ(QApplication::focusWidget(), dlg->edValue);

        expectRefusedWith(c.text);
        EXPECT_FALSE(fmErrorDlg->isVisible());
        dlg->close();
    }
    unrelatedCommit();
    EXPECT_TRUE(journal().isEmpty());

    // A leading minus that the sum outweighs is an amount like any other.
    start();
    dlg->edValue->setText(QStringLiteral("-50+100"));
    QTest::keyClick(dlg->edValue, Qt::Key_Return);
    EXPECT_EQ(dlg->edValue->text(), QStringLiteral("50"));
    pressOk();
    ASSERT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(journal().last().section(QLatin1Char('|'), 6, 6), QStringLiteral("50"));
}

TEST_F(TfmAddTransTest, AFailedStepLeavesTheDatabaseExactlyAsBefore)
{
    // A good entry first, so that "as before" is not simply "empty".
    start();
    pressOk();
    ASSERT_EQ(dlg->result(), QDialog::Accepted);
    const QStringList before = journal();

    struct Case { const char* name; std::function<void()> arrange; };
    const std::vector<Case> cases = {
        // The posting routines refuse the day (the settings window's open
        // date is older, so the dialog's own rule lets it through).
        {"closed date", [] { CurrentPostingOptions().OpenDate = QDateTime(QDate::currentDate().addDays(1), QTime(0, 0)); }},
        // The title cannot be stored after both lines were written.
        {"title too long", [this] { dlg->edManualID->setText(QStringLiteral("M-12345678901234567890")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(std::string(c.name) != "title too long");
        c.arrange();
        pressOk();
        EXPECT_NE(dlg->result(), QDialog::Accepted);
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_FALSE(dlg->bbOk->isEnabled());
        EXPECT_TRUE(fmErrorDlg->isVisible());
        EXPECT_EQ(fmErrorDlg->stTitle->text(), PostingErrorTitle);
        EXPECT_FALSE(fmErrorDlg->meDetail->toPlainText().isEmpty());
        EXPECT_FALSE(dmData->SQLTransaction1->isActive());
        fmErrorDlg->close();
        CurrentPostingOptions().OpenDate = OpenDate;
        unrelatedCommit();
        EXPECT_EQ(journal(), before);
        dlg->close();
    }
}

TEST_F(TfmAddTransTest, ResetPreparesTheControlsAndTheGroups)
{
    start();
    dlg->cxOldDate->setChecked(true);
    dlg->cbTime->setCurrentIndex(7);
    dlg->stDebitBalance->setText(QStringLiteral("x"));
    dlg->Reset();
    EXPECT_FALSE(dlg->cxOldDate->isChecked());
    EXPECT_TRUE(dlg->deFromDate->isHidden());
    EXPECT_TRUE(dlg->cbTime->isHidden());
    EXPECT_EQ(dlg->cbTime->currentIndex(), 7);   // the hour survives
    EXPECT_EQ(dlg->cbTime->count(), 24);
    EXPECT_EQ(dlg->cbTime->itemText(0), QStringLiteral("١٢ ص"));
    EXPECT_EQ(dlg->cbTime->itemText(11), QStringLiteral("١١ ص"));
    EXPECT_EQ(dlg->cbTime->itemText(12), QStringLiteral("١٢ م"));
    EXPECT_EQ(dlg->cbTime->itemText(23), QStringLiteral("١١ م"));
    EXPECT_TRUE(dlg->cbDebitAccount->currentText().isEmpty());
    EXPECT_EQ(dlg->cbDebitAccount->count(), 0);
    EXPECT_TRUE(dlg->edValue->text().isEmpty());
    EXPECT_TRUE(dlg->edDetails->text().isEmpty());
    EXPECT_EQ(dlg->stDebitBalance->text(), QStringLiteral("الرصيد"));
    EXPECT_EQ(dlg->laCurrency->text(), QStringLiteral("JD"));
    EXPECT_EQ(dlg->deFromDate->GetDate().date(), QDate::currentDate());
    // One posting group: the choice is hidden and the entry carries it.
    EXPECT_TRUE(dlg->cbGroups->isHidden());
    EXPECT_TRUE(dlg->laGroupTitle->isHidden());

    // Two groups: the second one chosen goes into the title.
    exec(conn, QStringLiteral("insert into UserGroups (UserID, GroupID) values (500, 30)"));
    conn->transaction()->commit();
    dmData->Commit();   // a fresh snapshot for the shared transaction
    start();
    ASSERT_EQ(dlg->cbGroups->count(), 2);
    EXPECT_FALSE(dlg->cbGroups->isHidden());
    dlg->cbGroups->setCurrentIndex(1);
    pressOk();
    ASSERT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(journal().last().section(QLatin1Char('|'), 4, 4), QStringLiteral("30"));
}

TEST_F(TfmAddTransTest, WithoutAPostingGroupShowingEndsWithCancel)
{
    login(501, QStringLiteral("Lonely"));
    dlg->Reset();
    EXPECT_EQ(prompts->messages().size(), 1u);
    QSignalSpy rejected(dlg, &QDialog::rejected);
    dlg->open();
    EXPECT_EQ(rejected.count(), 1);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->exec(), QDialog::Rejected);
}

TEST_F(TfmAddTransTest, AccountCombosResolveTypedCodesAndBalancesAndSuggestion)
{
    // Cash owes 300 on the credit side, Bank holds 200 on the debit side.
    start();
    dlg->cbDebitAccount->setEditText(Bank);
    dlg->cbCreditAccount->setEditText(Cash);
    dlg->edValue->setText(QStringLiteral("300"));
    pressOk();
    ASSERT_EQ(dlg->result(), QDialog::Accepted);
    start();
    dlg->cbDebitAccount->setEditText(Cash);
    dlg->cbCreditAccount->setEditText(Bank);
    dlg->edValue->setText(QStringLiteral("100"));
    pressOk();
    ASSERT_EQ(dlg->result(), QDialog::Accepted);

    start();
    dlg->cbDebitAccount->setEditText(QStringLiteral("11"));
    dlg->cbDebitAccount->setFocus();
    QTest::keyClick(dlg->cbDebitAccount, Qt::Key_Return);
    EXPECT_EQ(dlg->cbDebitAccount->currentText(), Cash);
    // A caption already there only moves the focus on.
    dlg->cbCreditAccount->setEditText(QStringLiteral("[12] Bank"));
    QTest::keyClick(dlg->cbCreditAccount, Qt::Key_Return);
    EXPECT_EQ(dlg->cbCreditAccount->currentText(), Bank);
    // A code of a hidden account is not turned into its caption.
    dlg->cbCreditAccount->setEditText(QStringLiteral("21"));
    QTest::keyClick(dlg->cbCreditAccount, Qt::Key_Return);
    EXPECT_FALSE(dlg->cbCreditAccount->currentText().contains(QStringLiteral("Hidden")));
    dlg->cbCreditAccount->setEditText(Bank);

    QTest::mouseClick(dlg->stDebitBalance, Qt::LeftButton);
    EXPECT_EQ(dlg->stDebitBalance->text(), FormatDebitCredit(-200));
    QTest::mouseClick(dlg->stCreditBalance, Qt::LeftButton);
    EXPECT_EQ(dlg->stCreditBalance->text(), FormatDebitCredit(200));
    // The credit side's debit balance wins.
    dlg->bbSuggest->click();
    EXPECT_EQ(dlg->edValue->text(), QStringLiteral("200"));
    dlg->cbCreditAccount->setEditText(Sales);
    dlg->bbSuggest->click();
    EXPECT_EQ(dlg->edValue->text(), QStringLiteral("200"));
    dlg->cbDebitAccount->setEditText(Sales);
    dlg->bbSuggest->click();
    EXPECT_TRUE(dlg->edValue->text().isEmpty());
}

namespace {

// A code typed into an account box counts as that account whether the user
// leaves the box with Tab, presses the add button or opens the drop-down,
// which lists the matching accounts. A name is never guessed by the button.
TEST_F(TfmAddTransTest, ATypedCodeIsResolvedByTabByTheButtonAndTheDropDownListsTheMatches)
{
    start();
    dlg->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg));
    dlg->cbDebitAccount->setFocus();
    dlg->cbDebitAccount->setEditText(QStringLiteral("11"));
    QTest::keyClick(dlg->cbDebitAccount, Qt::Key_Tab);
    EXPECT_EQ(dlg->cbDebitAccount->currentText(), Cash);
    EXPECT_NE(QApplication::focusWidget(), dlg->cbDebitAccount);

    dlg->cbCreditAccount->setEditText(QStringLiteral("ban"));
    dlg->cbCreditAccount->showPopup();
    QStringList listed;
    for (int i = 0; i < dlg->cbCreditAccount->count(); ++i)
        listed << dlg->cbCreditAccount->itemText(i);
    dlg->cbCreditAccount->hidePopup();
    EXPECT_EQ(listed, QStringList{Bank});

    // Codes typed in both boxes and the add button: posted to those accounts.
    dlg->cbDebitAccount->setEditText(QStringLiteral("13"));
    dlg->cbCreditAccount->setEditText(QStringLiteral("12"));
    prompts->clear();
    pressOk();
    EXPECT_TRUE(prompts->messages().empty()) << prompts->lastText().toStdString();
    ASSERT_EQ(dlg->result(), QDialog::Accepted);
    conn->transaction()->commit();
    EXPECT_EQ(testdb::rows(conn, QStringLiteral("select AccountID, Debit, Credit from Trans order by TransID")),
              (QStringList{QStringLiteral("3|100|0"), QStringLiteral("2|0|100")}));

    // A code the user may not see, and a name, stay as typed and are refused.
    for (const QString& typed : {QStringLiteral("21"), QStringLiteral("Sales")}) {
        start();
        dlg->cbDebitAccount->setEditText(typed);
        expectRefusedWith(QStringLiteral("يجب إختيار الحساب المدين"));
        EXPECT_EQ(dlg->cbDebitAccount->currentText(), typed);
        dlg->close();
    }
}

} // namespace
