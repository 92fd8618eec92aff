// The double-entry dialog driven offscreen on a real database: the input
// rules in their order, the posting through the journal protocol, and what a
// failed step leaves behind (read from a second connection after an
// unrelated commit through the shared transaction).

#include "TfmAddTrans.h"
#include "UserInput.h"

#include "AppPaths.h"
#include "AppTest.h"
#include "FbConnection.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "DatePickerInput.h"
#include "Formatting.h"
#include "Money.h"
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
#include <QDateEdit>
#include <QSpinBox>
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
            "insert into Roles (RoleName, Functions) values ('clerks', 'acc')",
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
        // Quoted as typed, with the bound of what a stored double holds to the cent.
        {"more than the ledger holds", [](TfmAddTrans* d) { d->edValue->setText(QStringLiteral("1e308")); },
         QStringLiteral("المبلغ غير صالح: 1e308 (لا يُحفظ بدقة إلا مبلغ أقل من 70,368,744,177,664.00 بدقة الوحدة الصغرى)")},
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

TEST_F(TfmAddTransTest, AUserWhoMayOnlyReadOrFindsTheEntriesLockedPostsNothing)
{
    const int voucher = nextVoucherNumber();
    for (const char* functions : {"accrdr chqadm", "acc"}) {
        SCOPED_TRACE(functions);
        exec(conn, QStringLiteral("update Roles set Functions = :F where RoleName = 'clerks'"),
             {{QStringLiteral("F"), QString::fromLatin1(functions)}});
        // "acc" may post, but not while the entries are locked.
        exec(conn, QStringLiteral("update Config set Enabled = :E"),
             {{QStringLiteral("E"), QString::fromLatin1(functions) == QLatin1String("acc") ? 0 : -1}});
        conn->transaction()->commit();
        login(ClerkID, QStringLiteral("Clerk"));
        start();
        expectRefusedWith(QStringLiteral("ليس لديك صلاحية للقيام بهذه العملية"));
        dlg->reject();
    }
    EXPECT_TRUE(journal().isEmpty());
    EXPECT_EQ(nextVoucherNumber(), voucher);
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

// An earlier day typed into the entry's date and confirmed at once with a
// click on OK is the day the entry is stored on, in the calendar of the
// settings; a text that is no date is refused naming the field, and that
// click posts nothing.
TEST_F(TfmAddTransTest, AnEarlierDayTypedAndConfirmedAtOnceIsTheEntrysDayOrIsRefused)
{
    struct Row { bool hijri; const char* typed; int year, month, day; };   // year 0: refused
    const Row rows[] = {{false, "5/3/2024", 2024, 3, 5}, {false, "٠٧.٠٣.٢٠٢٤", 2024, 3, 7},
                        {false, "30/2/2024", 0, 0, 0},   {true, "5/9/1445", 1445, 9, 5},
                        {true, "٦-٩-١٤٤٥", 1445, 9, 6},  {true, "5/13/1445", 0, 0, 0}};
    int posted = 0;
    for (const Row& r : rows) {
        const QString typed = QString::fromUtf8(r.typed);
        SCOPED_TRACE(r.typed);
        fmConfig->Calendar = r.hijri ? 1 : 0;
        SetHijriMode(r.hijri);
        start();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dlg));
        QTest::mouseClick(dlg->cxOldDate, Qt::LeftButton);
        ASSERT_TRUE(dlg->cxOldDate->isChecked());
        THejriDatePicker* day = dlg->deFromDate;
        typeIntoDateEditor(r.hijri ? static_cast<QWidget*>(day->DayEdit) : static_cast<QWidget*>(day->DateEdit), typed);
        prompts->clear();
        pressOk();
        if (r.year != 0) {
            ASSERT_EQ(dlg->result(), QDialog::Accepted) << prompts->lastText().toStdString();
            posted += 3;
            const QDate expected = calendarDay(r.hijri, r.year, r.month, r.day);
            conn->transaction()->commit();
            FbQuery q(conn);
            q.setSql(QStringLiteral("select first 1 TransTime from TransTitles order by EntryID desc"));
            q.open();
            EXPECT_EQ(q.field(0).asDateTime().date(), expected);
        } else {
            ASSERT_EQ(prompts->messages().size(), 1u);
            EXPECT_EQ(prompts->lastText(),
                      notADateText(QStringLiteral("تاريخ قديم"), typed, r.hijri));
            EXPECT_TRUE(dlg->isVisible());
            EXPECT_TRUE(dlg->bbOk->isEnabled());
            dlg->reject();
        }
        EXPECT_EQ(journal().size(), posted);
    }
    SetHijriMode(false);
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

// Amounts near the limit of what a stored double holds to the cent: a typed
// amount is rounded once, from its digits; every cent below 2^46 is stored
// as typed; from 2^46 on the amount is refused, quoted as typed. A balance
// may grow past the bound through several lines and still reads to the
// cent.
TEST_F(TfmAddTransTest, AmountsNearTheBoundAreStoredAsTypedOrRefusedQuotingTheTyping)
{
    const auto lastDebitUnits = [this] {
        conn->transaction()->commit();
        const double debit =
            scalar(conn, QStringLiteral("select Debit from Trans where TransID = (select max(TransID) - 1 from Trans)"))
                .toDouble();
        conn->transaction()->commit();
        return Money::StoredUnits(debit, 2);
    };
    struct Stored { const char* typed; qint64 units; };
    for (const Stored& c : {Stored{"2000000000000.005", 200000000000001}, Stored{"49999999999999.99", 4999999999999999},
                            Stored{"25000000000000.02", 2500000000000002}, Stored{"70368744177663.99", 7036874417766399}}) {
        SCOPED_TRACE(c.typed);
        start();
        dlg->edValue->setText(QString::fromLatin1(c.typed));
        pressOk();
        ASSERT_EQ(dlg->result(), QDialog::Accepted);
        EXPECT_EQ(lastDebitUnits(), c.units);
    }

    const QStringList before = journal();
    for (const char* typed : {"70368744177664", "75000000000000.01", "90071992547409.93"}) {
        SCOPED_TRACE(typed);
        start();
        dlg->edValue->setText(QString::fromLatin1(typed));
        expectRefusedWith(QStringLiteral("المبلغ غير صالح: ") + QString::fromLatin1(typed)
                          + QStringLiteral(" (لا يُحفظ بدقة إلا مبلغ أقل من 70,368,744,177,664.00 بدقة الوحدة الصغرى)"));
        dlg->close();
    }
    EXPECT_EQ(journal(), before);

    // Cash has taken 147,368,744,177,664.01 (debit), Bank given as much:
    // past the bound, and still to the cent (its nearest double ends in .00).
    start();
    QTest::mouseClick(dlg->stDebitBalance, Qt::LeftButton);
    EXPECT_EQ(dlg->stDebitBalance->text(), QStringLiteral("147,368,744,177,664.01 مدين"));
    QTest::mouseClick(dlg->stCreditBalance, Qt::LeftButton);
    EXPECT_EQ(dlg->stCreditBalance->text(), QStringLiteral("147,368,744,177,664.01 دائن "));
    // One more cent on Cash's side, as a second line of 45,000,000,000,000.01
    // less 45,000,000,000,000.00 back.
    for (auto [debit, credit, typed] : {std::tuple{Cash, Bank, "45000000000000.01"}, std::tuple{Bank, Cash, "45000000000000"}}) {
        start();
        dlg->cbDebitAccount->setEditText(debit);
        dlg->cbCreditAccount->setEditText(credit);
        dlg->edValue->setText(QString::fromLatin1(typed));
        pressOk();
        ASSERT_EQ(dlg->result(), QDialog::Accepted);
    }
    start();
    QTest::mouseClick(dlg->stDebitBalance, Qt::LeftButton);
    EXPECT_EQ(dlg->stDebitBalance->text(), QStringLiteral("147,368,744,177,664.02 مدين"));
    // Suggested from the exact balance: the amount that clears Bank's
    // credit balance.
    dlg->cbDebitAccount->setEditText(Bank);
    dlg->cbCreditAccount->setEditText(Sales);
    dlg->bbSuggest->click();
    EXPECT_EQ(dlg->edValue->text(), QStringLiteral("147368744177664.02"));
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

TEST_F(TfmAddTransTest, TheBoxesTakeAsMuchAsTheirColumnsStoreAndNoMore)
{
    start(false);
    const QString details = QString(200, QChar(0x0628));   // Arabic letters: characters, not bytes
    const QString manual = QStringLiteral("M-") + QString(18, QLatin1Char('7'));
    for (const auto& [box, text] : {std::pair{dlg->edDetails, details}, std::pair{dlg->edManualID, manual}}) {
        typeText(box, text + QStringLiteral("xyz"));
        EXPECT_EQ(box->text(), text);
    }
    pressOk();
    ASSERT_EQ(dlg->result(), QDialog::Accepted) << prompts->lastText().toStdString();
    const QStringList rows = journal();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].section(QLatin1Char('|'), 4, 4), details);
    EXPECT_EQ(rows[2].section(QLatin1Char('|'), 1, 1), details);
    EXPECT_EQ(rows[2].section(QLatin1Char('|'), 3, 3), manual);
}

TEST_F(TfmAddTransTest, AFailedStepLeavesTheDatabaseExactlyAsBefore)
{
    // A good entry first, so that "as before" is not simply "empty".
    start();
    pressOk();
    ASSERT_EQ(dlg->result(), QDialog::Accepted);
    const QStringList before = journal();

    struct Case { const char* name; std::function<void()> arrange; std::function<void()> cleanup; };
    const std::vector<Case> cases = {
        // The posting routines refuse the day (the settings window's open
        // date is older, so the dialog's own rule lets it through).
        {"closed date", [] { CurrentPostingOptions().OpenDate = QDateTime(QDate::currentDate().addDays(1), QTime(0, 0)); },
         [] {}},
        // The title cannot be stored after both lines were written: another
        // title holds the entry's id.
        {"title refused",
         [this] {
             exec(conn, QStringLiteral("insert into TransTitles (EntryID, Title) "
                                       "select GEN_ID(EntryIDGen, 0) + 1, 'elsewhere' from RDB$Database"));
             conn->transaction()->commit();
         },
         [this] {
             exec(conn, QStringLiteral("delete from TransTitles where Title = 'elsewhere'"));
             conn->transaction()->commit();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start();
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
        c.cleanup();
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
