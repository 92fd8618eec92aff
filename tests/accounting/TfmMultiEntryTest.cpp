// The multi-line entry editor driven offscreen on a real database: an entry
// of many lines typed and posted, its rules, modifying and copying entries
// (also one that another user deleted meanwhile), drafts saved, loaded and
// refused, and a template's branches.

#include "TfmMultiEntry.h"

#include "EditorFixture.h"
#include "Formatting.h"
#include "FullDisk.h"
#include "THejriDatePicker.h"
#include "TfmAccountsTree.h"
#include "TfmAddTrans.h"
#include "TdmData.h"
#include "TfmErrorDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <functional>

using journal_test::Entry;

namespace {

// The title start() hands to Setup; the first test expects it back unchanged in laTitle, so the
// leading space belongs to it.
const QString Title = QStringLiteral(" إدراج قيد متعدد - عام");
// The question asked before an entry is posted. The first test expects it as the last prompt of a
// successful post, so nothing may be asked or reported after it.
const QString Review = QStringLiteral("هل قمت بمراجعة هذا القيد");

// Gives each test its own editor on the base fixture's database. The usual order is start(),
// typeManyLines(), one change that the test is about, then a press of the insert button, with
// snapshots from everything() compared before and after when nothing may be written.
class TfmMultiEntryTest : public EditorFixture
{
protected:
    void SetUp() override
    {
        // The editor is built after the base set-up and deleted before the base tear-down, so
        // whatever the base fixture provides outlives it.
        EditorFixture::SetUp();
        editor = new TfmMultiEntry();
        // The global and the member point to the same object. The delete in TearDown goes through
        // the member.
        fmMultiEntry = editor;
    }

    void TearDown() override
    {
        delete editor;
        EditorFixture::TearDown();
    }

    // Opens the editor for a new entry. -1 means that a side has no branch and takes every
    // account; the credit root comes before the debit root. The last two flags select the mode:
    // false, false is a new entry, true, false modifies a loaded one, and true, true copies a
    // loaded one into a new entry. Loops call this again on the same editor to begin their next
    // case.
    void start(int creditRoot = -1, int debitRoot = -1)
    {
        editor->Setup(Title, creditRoot, debitRoot, false, false);
        editor->open();
    }

    // Three debit lines and two credit lines typed as a user types them.
    void typeManyLines()
    {
        // Both sides come to 1000: 500+250, 100.5 and 149.5 on the debit side, 600 and 400 on the
        // credit side. Tests that replace one cell rely on this balance, so that their change is
        // the one thing wrong. Four of the five lines or more differ in how they are typed; lines
        // without details are posted with this title instead.
        editor->edDetails->setText(QStringLiteral("رواتب الشهر"));
        // type() takes the row first and then the column, while cellText() and setCellText() take
        // the column first. Column 0 is the account, 1 the amount and 2 the details, so the amount
        // typed at (0, 1) is read back as cellText(1, 0).
        type(editor->sgDebit, 0, 0, QStringLiteral("14"));                 // a code becomes the caption
        // Arabic digits and a sum in one cell: the cell has to hold the result, 750.
        type(editor->sgDebit, 0, 1, QStringLiteral("٥٠٠+٢٥٠"));
        type(editor->sgDebit, 0, 2, QStringLiteral("rent"));
        type(editor->sgDebit, 1, 0, QStringLiteral("[41] Water"));
        // The Arabic letter stands where a decimal point would be, and the line has to be posted
        // as 100.5.
        type(editor->sgDebit, 1, 1, QStringLiteral("100ز5"));
        type(editor->sgDebit, 2, 0, QStringLiteral("[42] Power"));
        type(editor->sgDebit, 2, 1, QStringLiteral("149.5"));
        type(editor->sgCredit, 0, 0, QStringLiteral("[11] Cash"));
        type(editor->sgCredit, 0, 1, QStringLiteral("600"));
        type(editor->sgCredit, 1, 0, QStringLiteral("12"));
        type(editor->sgCredit, 1, 1, QStringLiteral("400"));
        type(editor->sgCredit, 1, 2, QStringLiteral("bank part"));
    }

    void post(bool yes = true)
    {
        // The answer is set before the click because the question comes up inside it: mouseClick
        // returns after the button's handler has run. Tests that expect a refusal before the
        // question click the button themselves, with no answer prepared.
        prompts->answerQuestion(yes);
        QTest::mouseClick(editor->bbInsertEntry, Qt::LeftButton);
    }

    // Starts as null because GoogleTest runs TearDown even when SetUp ends early, and deleting a
    // null pointer does nothing.
    TfmMultiEntry* editor = nullptr;
};

TEST_F(TfmMultiEntryTest, AManyLineEntryIsTypedAndPosted)
{
    start();
    EXPECT_EQ(editor->laTitle->text(), Title);
    EXPECT_TRUE(editor->cbGroups->isHidden());   // one posting group
    typeManyLines();
    // The code 14 was typed and the caption has to appear. The code is not the account's ID: the
    // same line is posted below under ID 4.
    EXPECT_EQ(editor->sgDebit->cellText(0, 0), QStringLiteral("[14] Rent"));
    EXPECT_EQ(editor->sgDebit->cellText(1, 0), FormatValue(750));
    EXPECT_EQ(editor->sgCredit->cellText(0, 1), QStringLiteral("[12] Bank"));
    EXPECT_EQ(editor->edDebitTotal->text(), FormatValue(1000));
    EXPECT_EQ(editor->edCreditTotal->text(), FormatValue(1000));

    // The spy is connected before the click, since the dialog accepts while the click is being
    // handled.
    QSignalSpy accepted(editor, &QDialog::accepted);
    post();
    ASSERT_EQ(accepted.count(), 1) << prompts->lastText().toStdString();
    EXPECT_EQ(prompts->recorded().back().text, Review);

    const int entryID = lastEntryID();
    // Each string is account ID, debit, credit and details, with the debit lines first and each
    // side in grid order. The rows typed without details carry the entry's title, while "rent" and
    // "bank part" keep their own.
    EXPECT_EQ(lines(entryID),
              (QStringList{QStringLiteral("4|750|0|rent"), QStringLiteral("41|100.5|0|رواتب الشهر"),
                           QStringLiteral("42|149.5|0|رواتب الشهر"), QStringLiteral("1|0|600|رواتب الشهر"),
                           QStringLiteral("2|0|400|bank part")}));
    const QStringList t = titles();
    ASSERT_EQ(t.size(), 1);
    // The third field is the voucher number, drawn during posting and not known here, so the start
    // and the end of the string are checked separately. The last field is the entry's total, 1000.
    EXPECT_TRUE(t[0].startsWith(QStringLiteral("%1|رواتب الشهر|").arg(entryID)));
    EXPECT_TRUE(t[0].endsWith(QStringLiteral("|10|1000")));
    // A finished post leaves no transaction open behind it.
    EXPECT_FALSE(dmData->SQLTransaction1->isActive());
}

TEST_F(TfmMultiEntryTest, ADetailsCellTakesNoMoreThanALineStores)
{
    start();
    // 250 characters are sent to the details cell as key presses and 200 must remain. The limit
    // has to act while typing, so the user sees what will be stored.
    const QString typed(250, QLatin1Char('d'));
    for (EntryGrid* grid : {editor->sgDebit, editor->sgCredit})
        EXPECT_EQ(typeKeys(grid, 0, 2, typed), typed.left(200));
}

TEST_F(TfmMultiEntryTest, AnsweringNoToTheReviewPostsNothing)
{
    start();
    typeManyLines();
    // Taken after the typing and right before the press, so the comparison covers the press alone.
    const QStringList before = everything();
    post(false);
    // 0 is QDialog::Rejected, so the dialog was not accepted by the press.
    EXPECT_EQ(editor->result(), 0);
    EXPECT_EQ(everything(), before);
}

TEST_F(TfmMultiEntryTest, AUserWhoMayOnlyReadPostsNothing)
{
    start();
    typeManyLines();
    const QStringList before = everything();
    // The user changes after the entry has been typed, so the right to post has to be checked at
    // the press and not just when the editor opens.
    login(ReaderID, QStringLiteral("Reader"), QStringLiteral("reader"));
    prompts->clear();
    QTest::mouseClick(editor->bbInsertEntry, Qt::LeftButton);
    // A single prompt, the refusal, shows that the review question was not asked first.
    ASSERT_EQ(prompts->recorded().size(), 1u);
    EXPECT_EQ(prompts->lastText(), QStringLiteral("ليس لديك صلاحية للقيام بهذه العملية"));
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(everything(), before);
}

TEST_F(TfmMultiEntryTest, EachRuleRefusesWithItsTextAndWritesNothing)
{
    // Each case starts from the balanced entry of typeManyLines() and breaks it with one change,
    // so the expected text can be tied to that one rule.
    struct Case
    {
        const char* name;
        std::function<void(TfmMultiEntry*)> change;
        QString text;
    };
    // Worked out from today's date, so the case stays in the future whenever the test runs.
    const QDate tomorrow = QDate::currentDate().addDays(1);
    // The texts differ by side: an unknown debit account is said not to exist, an unknown credit
    // account is said to be in error. A disabled account is answered like an unknown one, and so
    // is a hidden one, so the message does not tell the user that it exists.
    const std::vector<Case> cases = {
        {"no lines at all", [](TfmMultiEntry* e) { e->sgCredit->clearRows(); e->sgDebit->clearRows(); },
         QStringLiteral("لابد من إدخال حسابات في الطرف الدائن والمدين")},
        {"future date", [tomorrow](TfmMultiEntry* e) { e->cxOldDate->setChecked(true); e->deFromDate->SetDate(tomorrow); },
         QStringLiteral("لا يمكن إدخار تاريخ في المستقبل")},
        {"a branch among the debit rows", [](TfmMultiEntry* e) { e->sgDebit->setCellText(0, 2, QStringLiteral("[4] Expenses")); },
         QStringLiteral("لا يُمكن استخدام الحساب الفرعي: [4] Expenses في القيد المحاسبي")},
        {"no voucher number", [](TfmMultiEntry* e) { fmMain->AutoTransNum = false; e->edManualID->show(); e->edManualID->clear(); },
         QStringLiteral("لابد من إدخال رقم السند")},
        {"before the open date", [](TfmMultiEntry* e) {
             // The box is ticked before the date is set, as in the future-date case, because the
             // entry is to be dated by the picker.
             e->cxOldDate->setChecked(true); e->deFromDate->SetDate(QDate(2017, 12, 31)); },
         QStringLiteral("المعاملات مغلقة في هذا التاريخ")},
        {"no title", [](TfmMultiEntry* e) { e->edDetails->setText(QStringLiteral("  ")); },
         QStringLiteral("لابد من إدخال عنوان القيد")},
        {"unknown debit account", [](TfmMultiEntry* e) { e->sgDebit->setCellText(0, 1, QStringLiteral("[99] None")); },
         QStringLiteral("الحساب: [99] None غير موجود")},
        {"disabled debit account", [](TfmMultiEntry* e) { e->sgDebit->setCellText(0, 1, QStringLiteral("[16] Old")); },
         QStringLiteral("الحساب: [16] Old غير موجود")},
        {"hidden credit account", [](TfmMultiEntry* e) { e->sgCredit->setCellText(0, 0, QStringLiteral("[21] Hidden")); },
         QStringLiteral("يوجد خطأ في الحساب: [21] Hidden")},
        {"a hidden branch is an unknown account", [](TfmMultiEntry* e) { e->sgCredit->setCellText(0, 0, QStringLiteral("[2] Secret")); },
         QStringLiteral("يوجد خطأ في الحساب: [2] Secret")},
    };
    const QStringList before = everything();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The voucher case turns automatic numbering off in the main window, which all cases
        // share. Without this line the cases after it would fail on the missing voucher number
        // instead of their own rule.
        fmMain->AutoTransNum = true;
        start();
        typeManyLines();
        c.change(editor);
        prompts->clear();
        QTest::mouseClick(editor->bbInsertEntry, Qt::LeftButton);
        ASSERT_FALSE(prompts->messages().empty());
        EXPECT_EQ(prompts->messages().back().text, c.text);
        EXPECT_EQ(editor->result(), 0);
    }
    // Compared once after the loop: if any of the cases had written something, it would still show
    // here.
    EXPECT_EQ(everything(), before);
}

// The totals are compared at the smallest unit, before the review question,
// and a refused entry takes no voucher number.
TEST_F(TfmMultiEntryTest, TotalsThatDifferInAnyUnitAreRefusedBeforeTheReviewWithBothTotals)
{
    // credit replaces the 400 in the second credit row, so the credit total is 600 plus this
    // value: 401 gives 1,001.00 and 399.99 gives 999.99, against a debit total of 1,000.00.
    struct Case { QString credit; QString detail; };
    const std::vector<Case> cases = {
        {QStringLiteral("401"), QStringLiteral("مجموع الدائن: 1,001.00\nمجموع المدين: 1,000.00")},
        {QStringLiteral("400.5"), QStringLiteral("مجموع الدائن: 1,000.50\nمجموع المدين: 1,000.00")},
        {QStringLiteral("399.99"), QStringLiteral("مجموع الدائن: 999.99\nمجموع المدين: 1,000.00")},
    };
    const QStringList before = everything();
    // gen_id with a step of 0 reads the generator without advancing it. Generators in Firebird are
    // not rolled back with a transaction, so a number drawn and then abandoned would show here
    // even where the tables are unchanged.
    const QStringList voucher = rows(QStringLiteral("select gen_id(GenTransNum, 0) from rdb$database"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.credit.toStdString());
        start();
        typeManyLines();
        editor->sgCredit->setCellText(1, 1, c.credit);
        prompts->clear();
        QTest::mouseClick(editor->bbInsertEntry, Qt::LeftButton);   // no question may come
        ASSERT_TRUE(fmErrorDlg->isVisible());
        EXPECT_EQ(fmErrorDlg->stTitle->text(), QStringLiteral("مشكلة قيد "));
        EXPECT_EQ(fmErrorDlg->meDetail->toPlainText(),
                  QStringLiteral("قيمة الطرف الدائن والطرف المدين غير متطابقة\n") + c.detail);
        // The error dialog is shared by the cases. Left open, it would satisfy the isVisible check
        // of the next case without having been shown again.
        fmErrorDlg->close();
        EXPECT_EQ(editor->result(), 0);
    }
    EXPECT_EQ(everything(), before);
    EXPECT_EQ(rows(QStringLiteral("select gen_id(GenTransNum, 0) from rdb$database")), voucher);
}

// An account on both sides is refused as the entry check would refuse it,
// but before an entry or voucher number is drawn.
TEST_F(TfmMultiEntryTest, AnAccountOnBothSidesIsRefusedBeforeANumberIsDrawn)
{
    start();
    typeManyLines();
    // Replaces the Bank account of the 400 line and leaves the amount alone. Both totals stay at
    // 1000, so the refusal cannot come from the comparison of totals.
    editor->sgCredit->setCellText(0, 1, QStringLiteral("[14] Rent"));   // debited 750 above
    const QStringList before = everything();
    // The voucher and the entry generator are read together, each with a step of 0, as one string
    // such as "5/9".
    const QStringList numbers = rows(QStringLiteral("select gen_id(GenTransNum, 0) || '/' || gen_id(EntryIDGen, 0) from rdb$database"));
    post();
    ASSERT_TRUE(fmErrorDlg->isVisible());
    EXPECT_EQ(fmErrorDlg->stTitle->text(), QStringLiteral("خطأ أثناء إدراج القيد"));
    // The message gives the account's name without its code, unlike the captions in the grid.
    EXPECT_EQ(fmErrorDlg->meDetail->toPlainText(), QStringLiteral("الحساب : Rent موجود في الطرف الدائن والطرف المدين"));
    fmErrorDlg->close();
    EXPECT_EQ(editor->result(), 0);
    EXPECT_EQ(everything(), before);
    EXPECT_EQ(rows(QStringLiteral("select gen_id(GenTransNum, 0) || '/' || gen_id(EntryIDGen, 0) from rdb$database")),
              numbers);
}

// An amount the ledger would not take is refused with its reason before the
// review question; it is never posted as 0, and no number is used.
TEST_F(TfmMultiEntryTest, AmountsThatAreNoneNegativeZeroOrTooLargeAreRefused)
{
    const QString negative = QStringLiteral("لايمكن إدخال قيمة سالبة");
    const QString invalid = TfmAddTrans::InvalidAmountText;
    const QString zero = QStringLiteral("لايمكن إدخال قيمة صفرية: يجب أن يكون المبلغ أكبر من صفر");
    struct Case { QString typed; QString text; };
    // The result of the expression decides, not its look: 10-50 is refused as negative because it
    // comes to -40. 5/0 and 50- have no value and count as invalid. 0.001 is above zero but rounds
    // to 0 at two decimals, so it gets the zero message.
    const std::vector<Case> cases = {
        {QStringLiteral("-50"), negative},
        {QStringLiteral("10-50"), negative},
        {QStringLiteral("5/0"), invalid},
        {QStringLiteral("50-"), invalid},
        {QStringLiteral("abc"), invalid},
        {QStringLiteral("0"), zero},
        {QStringLiteral("0.001"), zero},
        // Quoted as typed, naming the row's account ("%1").
        {QStringLiteral("1e308"), QStringLiteral("المبلغ غير صالح: 1e308 في الحساب: %1 (لا يُحفظ بدقة إلا مبلغ أقل من 70,368,744,177,664.00 بدقة الوحدة الصغرى)")},
    };
    // Makes sure that the ledger's own check refuses 1e308. If its limit changed, this line would
    // fail first and explain the failure of the last case.
    ASSERT_FALSE(TdmData::LineAmountRefusal(1e308).isEmpty());
    const QStringList before = everything();
    const QStringList numbers = rows(QStringLiteral("select gen_id(GenTransNum, 0) || '/' || gen_id(EntryIDGen, 0) from rdb$database"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // The same text is tried on both sides, in the second row, since each grid has to be
        // checked.
        for (EntryGrid* grid : {editor->sgDebit, editor->sgCredit}) {
            start();
            typeManyLines();
            grid->setCellText(1, 1, c.typed);
            prompts->clear();
            QTest::mouseClick(editor->bbInsertEntry, Qt::LeftButton);
            // Exactly one message, so neither the review question nor a second complaint follows
            // the refusal.
            ASSERT_EQ(prompts->messages().size(), 1u) << prompts->lastText().toStdString();
            // Only the last text has a place for the account. The second row is Water on the debit
            // side and Bank on the credit side. The others go without arg(), which warns when a
            // string has no placeholder.
            EXPECT_EQ(prompts->lastText(), c.text.contains(QStringLiteral("%1"))
                                               ? c.text.arg(grid == editor->sgDebit ? QStringLiteral("[41] Water")
                                                                                    : QStringLiteral("[12] Bank"))
                                               : c.text);
            // The refused text stays in the cell, so the user can correct it instead of typing it
            // again.
            EXPECT_EQ(grid->cellText(1, 1), c.typed);
            // The totals differ as well in these cases, yet the dialog for unequal totals must
            // stay closed: the amounts are checked first.
            EXPECT_FALSE(fmErrorDlg->isVisible());
        }
    }
    EXPECT_EQ(everything(), before);
    EXPECT_EQ(rows(QStringLiteral("select gen_id(GenTransNum, 0) || '/' || gen_id(EntryIDGen, 0) from rdb$database")),
              numbers);

    // Enter on such an amount says so at once and keeps the text.
    start();
    prompts->clear();
    type(editor->sgDebit, 0, 1, QStringLiteral("-50"));
    ASSERT_EQ(prompts->messages().size(), 1u);
    EXPECT_EQ(prompts->lastText(), QStringLiteral("خطأ في القيمة المُدخلة\n") + negative);
    EXPECT_EQ(editor->sgDebit->cellText(1, 0), QStringLiteral("-50"));
}

TEST_F(TfmMultiEntryTest, ModifyKeepsNumberDateAndHourAndReplacesTheLines)
{
    Entry e;
    e.Title = QStringLiteral("old title");
    e.Num = 77;
    // The minutes are there on purpose. The entry has to be posted again at 14:00, which shows
    // that the hour is kept and the minutes are not.
    e.TransTime = QDateTime(QDate(2024, 2, 3), QTime(14, 25));
    e.Lines = {{CashID, 300, 0, QStringLiteral("a")}, {BankID, 0, 300, QStringLiteral("b")}};
    const int entryID = addEntry(e);

    // The mode is set first, then the entry is loaded, then the window is shown. The title can be
    // empty here because the editor puts up its own for a modification.
    editor->Setup(QString(), -1, -1, true, false);
    editor->LoadEntry(entryID);
    editor->open();
    EXPECT_EQ(editor->laTitle->text(), QStringLiteral("تعديل قيد "));
    EXPECT_EQ(editor->bbInsertEntry->text(), QStringLiteral("تعديل القيد"));
    // The tinted cells mark a modification; a copy made from an old entry has white ones.
    EXPECT_EQ(editor->sgDebit->cellColor(), QColor(255, 251, 240));
    EXPECT_EQ(editor->edDetails->text(), QStringLiteral("old title"));
    EXPECT_EQ(editor->sgDebit->cellText(0, 0), QStringLiteral("[11] Cash"));
    EXPECT_EQ(editor->sgCredit->cellText(1, 0), QStringLiteral("300"));
    // The box is ticked by loading, so the entry keeps its own date instead of taking today's.
    EXPECT_TRUE(editor->cxOldDate->isChecked());

    // Column 1 of row 0: the debit goes from 300 to 350. With the new line of 50 below it the side
    // comes to 400, which the credit line is then raised to match.
    editor->sgDebit->setCellText(1, 0, QStringLiteral("350"));
    type(editor->sgDebit, 1, 0, QStringLiteral("[14] Rent"));
    type(editor->sgDebit, 1, 1, QStringLiteral("50"));
    editor->sgCredit->setCellText(1, 0, QStringLiteral("400"));
    editor->edDetails->setText(QStringLiteral("new title"));
    post();
    ASSERT_EQ(editor->result(), QDialog::Accepted) << prompts->lastText().toStdString();

    // The new line was typed without details and takes the new title, while the loaded lines keep
    // their "a" and "b".
    EXPECT_EQ(lines(entryID), (QStringList{QStringLiteral("1|350|0|a"), QStringLiteral("4|50|0|new title"),
                                           QStringLiteral("2|0|400|b")}));
    // One title row under the same ID and voucher number 77: the entry was replaced, not added a
    // second time.
    EXPECT_EQ(titles(), QStringList{QStringLiteral("%1|new title|77||10|400").arg(entryID)});
    // Posted again at the entry's day and hour.
    EXPECT_EQ(rows(QStringLiteral("select count(*) from Trans where EntryID = :E and TransTime = :T"),
                   {{QStringLiteral("E"), entryID}, {QStringLiteral("T"), QDateTime(QDate(2024, 2, 3), QTime(14, 0))}}),
              QStringList{QStringLiteral("3")});
}

TEST_F(TfmMultiEntryTest, NewFromOldPostsANewEntryAndLeavesTheOldOne)
{
    Entry e;
    e.Title = QStringLiteral("monthly");
    e.Num = 12;
    e.Lines = {{CashID, 70, 0, QStringLiteral("x")}, {BankID, 0, 70, QStringLiteral("y")}};
    const int entryID = addEntry(e);
    const QStringList old = lines(entryID);

    // With both flags true the entry is loaded as a pattern only. IsModify() has to be false, or
    // the post would replace the old entry.
    editor->Setup(QString(), -1, -1, true, true);
    editor->LoadEntry(entryID);
    editor->open();
    EXPECT_FALSE(editor->IsModify());
    EXPECT_EQ(editor->sgDebit->cellColor(), QColor(Qt::white));
    // The date is not taken over from the old entry, unlike in a modification.
    EXPECT_FALSE(editor->cxOldDate->isChecked());
    post();
    ASSERT_EQ(editor->result(), QDialog::Accepted) << prompts->lastText().toStdString();

    const int copy = lastEntryID();
    EXPECT_NE(copy, entryID);
    EXPECT_EQ(lines(entryID), old);
    EXPECT_EQ(lines(copy), old);
    // Section 2 is the voucher number. The copy draws its own instead of repeating the 12 of the
    // old entry.
    EXPECT_NE(titles().last().section(QLatin1Char('|'), 2, 2), QStringLiteral("12"));
}

TEST_F(TfmMultiEntryTest, AnEntryDeletedMeanwhileIsNeverBroughtBack)
{
    // Deleted and committed elsewhere before this unit of work began.
    int entryID = addEntry(Entry{});
    editor->Setup(QString(), -1, -1, true, false);
    editor->LoadEntry(entryID);
    editor->open();
    // The entry is deleted after loading, so the editor still shows lines that the database no
    // longer has.
    deleteElsewhere(entryID);
    // Ends the transaction open on this connection, so the next one starts with the deletion
    // already visible. The second half leaves this step out.
    dmData->Commit();
    // Taken after the deletion, so the comparison shows whether the post put anything back.
    const QStringList before = everything();
    post();
    EXPECT_EQ(editor->result(), 0);
    EXPECT_EQ(prompts->messages().back().text, TdmData::EntryGoneText());
    EXPECT_EQ(everything(), before);

    // Deleted elsewhere while the editor had it open: the database refuses.
    entryID = addEntry(Entry{});
    editor->Setup(QString(), -1, -1, true, false);
    editor->LoadEntry(entryID);
    deleteElsewhere(entryID);
    const QStringList before2 = everything();
    prompts->clear();
    post();
    EXPECT_EQ(editor->result(), 0);
    EXPECT_EQ(everything(), before2);
    // No line may exist under the old ID, whatever the rest of the comparison shows.
    EXPECT_TRUE(lines(entryID).isEmpty());
}

// The same on either engine, with the deleting user on a connection of his
// own: the first press says the entry is gone, and the editor brings
// nothing back.
class TfmMultiEntryModes : public TfmMultiEntryTest, public ::testing::WithParamInterface<TestDatabase::Mode>
{
protected:
    // Lets the base fixture open the database on the engine that the parameter names.
    TestDatabase::Mode mode() const override { return GetParam(); }
    void SetUp() override
    {
        // Stands before the base set-up, so a run that has no server is left out before a database
        // and an editor are made for it.
        ZELKAF_SKIP_WITHOUT_SERVER(GetParam());
        TfmMultiEntryTest::SetUp();
    }
};

TEST_P(TfmMultiEntryModes, AnEntryAnotherUserDeletesWhileItIsOpenIsSaidGoneAtTheFirstPress)
{
    const int entryID = addEntry(Entry{});
    editor->Setup(QString(), -1, -1, true, false);
    editor->LoadEntry(entryID);
    editor->open();
    // Both sides are changed to 150, so the totals still agree and the missing entry is the one
    // reason left for a refusal.
    type(editor->sgDebit, 0, 1, QStringLiteral("150"));
    type(editor->sgCredit, 0, 1, QStringLiteral("150"));
    deleteElsewhere(entryID);
    const QStringList before = everything();
    prompts->clear();
    post();
    EXPECT_EQ(editor->result(), 0);
    EXPECT_EQ(prompts->messages().back().text, TdmData::EntryGoneText());
    EXPECT_EQ(everything(), before);
    // A refusal has to end its transaction too, or the editor would go on holding it while the
    // window stays open.
    EXPECT_FALSE(dmData->SQLTransaction1->isActive());
}

// Runs the parameterised test once per engine. The last argument names the runs Embedded and
// Server; without it GoogleTest would number them, and a failure would not show which engine it
// came from.
INSTANTIATE_TEST_SUITE_P(Modes, TfmMultiEntryModes,
                         ::testing::Values(TestDatabase::Mode::Embedded, TestDatabase::Mode::Server),
                         [](const ::testing::TestParamInfo<TestDatabase::Mode>& Info) {
                             return Info.param == TestDatabase::Mode::Server ? std::string("Server")
                                                                             : std::string("Embedded");
                         });

TEST_F(TfmMultiEntryTest, AnEntryOfAGroupTheUserMayNotPostInCannotBeModified)
{
    Entry e;
    e.GroupID = 20;   // the clerk is not in it
    const int entryID = addEntry(e);
    // Such an entry can be loaded and looked at. The refusal comes at the press, before the review
    // question, so no answer is prepared.
    editor->Setup(QString(), -1, -1, true, false);
    editor->LoadEntry(entryID);
    editor->open();
    const QStringList before = everything();
    QTest::mouseClick(editor->bbInsertEntry, Qt::LeftButton);
    EXPECT_EQ(prompts->messages().back().text, QStringLiteral("لا يمكن تعديل قيد تابع لمجموعة لا يمكنك الإدراج فيها"));
    EXPECT_EQ(everything(), before);
}

TEST_F(TfmMultiEntryTest, ADraftIsSavedReloadedAndPostedAndADamagedOneRefused)
{
    start();
    typeManyLines();
    editor->sgDebit->appendRow();   // an empty last row
    const QString path = db->folder() + QStringLiteral("/draft.mlt");
    // The name is given without an extension and the file is then read as draft.mlt, so saving has
    // to add the extension.
    prompts->answerSaveFile(db->folder() + QStringLiteral("/draft"));
    editor->bbSaveClick();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // One value per line. Nine lines come first: the title, four boxes and four numbers. Index 9
    // is the count of debit rows, and each row then takes three lines: account ID, amount and
    // details. The four rows thus fill indexes 10 to 21, with the empty one at 19.
    const QStringList saved = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    file.close();
    // The row is stored by account ID, 4, and not by the code 14 or the caption. The amount is
    // written as 750.00, with a point and no grouping, whatever the grid shows.
    EXPECT_EQ(saved.mid(0, 13), (QStringList{QStringLiteral("رواتب الشهر"), QStringLiteral("TRUE"), QStringLiteral("TRUE"),
                                             QStringLiteral("TRUE"), QStringLiteral("TRUE"), QStringLiteral("-1"),
                                             QStringLiteral("-1"), QStringLiteral("-1"), QStringLiteral("-1"),
                                             QStringLiteral("4"), QStringLiteral("4"), QStringLiteral("750.00"),
                                             QStringLiteral("rent")}));
    // The empty last row: -1, an empty line and an empty line.
    EXPECT_EQ(saved.mid(19, 3), (QStringList{QStringLiteral("-1"), QString(), QString()}));

    // Loaded into a fresh editor and posted.
    start();
    prompts->answerOpenFile(path);
    editor->bbLoadClick();
    EXPECT_EQ(editor->edDetails->text(), QStringLiteral("رواتب الشهر"));
    // The empty row is loaded back as a row of its own, so the window looks as it did when it was
    // saved.
    EXPECT_EQ(editor->sgDebit->rowCount(), 4);
    // The caption is built again from the stored ID.
    EXPECT_EQ(editor->sgDebit->cellText(0, 0), QStringLiteral("[14] Rent"));
    EXPECT_EQ(editor->sgDebit->cellText(1, 0), FormatValue(750));
    EXPECT_EQ(editor->sgCredit->cellText(2, 1), QStringLiteral("bank part"));
    EXPECT_EQ(editor->edDebitTotal->text(), FormatValue(1000));
    post();
    ASSERT_EQ(editor->result(), QDialog::Accepted) << prompts->lastText().toStdString();
    // Five lines from six grid rows: the empty debit row is passed over when posting.
    EXPECT_EQ(lines(lastEntryID()).size(), 5);

    // Damaged drafts change nothing in the window.
    struct Case { const char* name; QStringList lines; QString line; };
    QStringList good = saved;
    QStringList notANumber = good;
    // Begins with a digit, so a reader that stopped at the first character it could not use would
    // take it for 4. The whole line has to be a number.
    notANumber[10] = QStringLiteral("4) or 1=1");
    QStringList tooManyRows = good;
    // 400 rows would need 1200 lines after the count, far more than the file has.
    tooManyRows[9] = QStringLiteral("400");
    QStringList badBoolean = good;
    badBoolean[2] = QStringLiteral("yes");
    QStringList badAmount = good;
    badAmount[11] = QStringLiteral("seven");
    const std::vector<Case> cases = {
        {"an id that is no number", notANumber, QStringLiteral("11")},
        {"more rows than lines", tooManyRows, QStringLiteral("10")},
        {"a box that is neither TRUE nor FALSE", badBoolean, QStringLiteral("3")},
        {"an amount that is no number", badAmount, QStringLiteral("12")},
        {"fewer lines than its rows need", good.mid(0, 14), QStringLiteral("10")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        // Values that no draft contains at these places. They have to be there after the refusal,
        // so the file must be checked in full before anything in the window is replaced.
        editor->edDetails->setText(QStringLiteral("typed before"));
        editor->sgDebit->setCellText(0, 0, QStringLiteral("[11] Cash"));
        QFile damaged(path);
        // The damaged text goes over the same path, and Truncate removes what is left of a longer
        // file from the case before.
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write(c.lines.join(QLatin1Char('\n')).toUtf8());
        damaged.close();
        prompts->clear();
        prompts->answerOpenFile(path);
        editor->bbLoadClick();
        ASSERT_EQ(prompts->messages().size(), 1u);
        EXPECT_EQ(prompts->lastText(), QStringLiteral("ملف المُدخلات غير صالح، السطر: ") + c.line);
        EXPECT_EQ(editor->edDetails->text(), QStringLiteral("typed before"));
        EXPECT_EQ(editor->sgDebit->cellText(0, 0), QStringLiteral("[11] Cash"));
    }

    // An id of -1 or of an account the user may not see loads as an empty cell.
    QStringList hidden = good;
    // Only the ID is exchanged, so the draft is still well formed and has to load.
    hidden[10] = QString::number(HiddenID);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(hidden.join(QLatin1Char('\n')).toUtf8());
    f.close();
    start();
    prompts->answerOpenFile(path);
    editor->bbLoadClick();
    EXPECT_EQ(editor->sgDebit->cellText(0, 0), QString());
    // The row after the hidden account loads as usual; one unusable ID does not stop the rest.
    EXPECT_EQ(editor->sgDebit->cellText(0, 1), QStringLiteral("[41] Water"));
}

// A draft saved over an older one on a full disk: the older draft stays as
// it was and the message names the file and the reason.
TEST_F(TfmMultiEntryTest, ADraftOnAFullDiskKeepsTheOlderDraftAndSaysWhy)
{
    start();
    typeManyLines();
    // The body runs once for each kind of full disk with the same typed entry, since a failed save
    // must not disturb the editor.
    FullDisk::forEachKind(db->folder() + QStringLiteral("/drafts"), [&](FullDisk& disk) {
        // The older draft is put in place before the disk is filled, so the save meets an existing
        // file and too little room for the new one.
        const QString path = disk.put(QStringLiteral("draft.mlt"), "older draft\n");
        disk.fill(30);
        prompts->clear();
        prompts->answerSaveFile(path);
        editor->bbSaveClick();
        ASSERT_EQ(prompts->messages().size(), 1u);
        // Only the start is compared, because the reason after the line break comes from the
        // system and may differ between the kinds.
        EXPECT_TRUE(prompts->lastText().startsWith(QStringLiteral("تعذر حفظ الملف: ") + path + QLatin1Char('\n')))
            << prompts->lastText().toStdString();
        EXPECT_EQ(disk.contents(QStringLiteral("draft.mlt")), QByteArray("older draft\n"));
        // The folder holds the older draft alone, so no half-written or temporary file stays
        // behind.
        EXPECT_EQ(disk.entries(), QStringList{QStringLiteral("draft.mlt")});
    });
}

// A draft loaded while an entry is modified replaces its lines; posting
// still modifies that entry, under its number, voucher number and date.
TEST_F(TfmMultiEntryTest, ADraftLoadedDuringAModificationModifiesThatEntry)
{
    // The draft comes from a new entry, so what it stores about mode and date differs from the
    // modification it is loaded into later.
    start();
    typeManyLines();
    const QString path = db->folder() + QStringLiteral("/draft.mlt");
    prompts->answerSaveFile(db->folder() + QStringLiteral("/draft"));
    editor->bbSaveClick();

    Entry e;
    e.Title = QStringLiteral("old title");
    e.Num = 77;
    e.TransTime = QDateTime(QDate(2024, 2, 3), QTime(14, 25));
    e.Lines = {{CashID, 300, 0, QStringLiteral("a")}, {BankID, 0, 300, QStringLiteral("b")}};
    const int entryID = addEntry(e);
    // The IDs of all other entries, in a fixed order. The same query after the post shows that no
    // second entry was created.
    const QStringList others = rows(QStringLiteral("select EntryID from TransTitles where EntryID <> :E order by EntryID"),
                                    {{QStringLiteral("E"), entryID}});

    editor->Setup(QString(), -1, -1, true, false);
    editor->LoadEntry(entryID);
    editor->open();
    prompts->answerOpenFile(path);
    // Loading the draft must not turn the editor back to a new entry: title, button, colour,
    // loaded ID and the ticked date box are checked right after it.
    editor->bbLoadClick();
    EXPECT_EQ(editor->laTitle->text(), QStringLiteral("تعديل قيد "));
    EXPECT_EQ(editor->bbInsertEntry->text(), QStringLiteral("تعديل القيد"));
    EXPECT_EQ(editor->sgDebit->cellColor(), QColor(255, 251, 240));
    EXPECT_EQ(editor->LoadedEntryID(), entryID);
    EXPECT_TRUE(editor->cxOldDate->isChecked());
    post();
    ASSERT_EQ(editor->result(), QDialog::Accepted) << prompts->lastText().toStdString();

    EXPECT_EQ(lines(entryID).size(), 5);
    // Title and total come from the draft, the ID and voucher number 77 from the entry being
    // modified.
    EXPECT_EQ(titles(), QStringList{QStringLiteral("%1|رواتب الشهر|77||10|1000").arg(entryID)});
    EXPECT_EQ(rows(QStringLiteral("select EntryID from TransTitles where EntryID <> :E order by EntryID"),
                   {{QStringLiteral("E"), entryID}}),
              others);
    // The draft's five lines, not the two they replace, are found at the entry's own day and hour.
    EXPECT_EQ(rows(QStringLiteral("select count(*) from Trans where EntryID = :E and TransTime = :T"),
                   {{QStringLiteral("E"), entryID}, {QStringLiteral("T"), QDateTime(QDate(2024, 2, 3), QTime(14, 0))}}),
              QStringList{QStringLiteral("5")});
}

TEST_F(TfmMultiEntryTest, ATemplateBranchFillsThePickListAndAddAllAddsItsAccounts)
{
    // A template of type 2: Expenses as debit root, Cash as credit root.
    editor->Setup(QStringLiteral(" قيد متعدد: ") + QStringLiteral("Expenses"), CashID, ExpensesID, false, false);
    editor->open();
    // A root given to Setup clears the box for all accounts, and the field that names the branch
    // is shown.
    EXPECT_FALSE(editor->cxAllDebit->isChecked());
    EXPECT_FALSE(editor->edDebitAccounts->isHidden());
    EXPECT_EQ(editor->edDebitAccounts->text(), QStringLiteral("[4] Expenses"));
    // The pick list reaches below the first level: Tea, 431, is offered although it is not a
    // direct child of Expenses. Add-all below takes Water and Power alone.
    EXPECT_EQ(editor->sgDebit->pickList(0), (QStringList{QStringLiteral("[41] Water"), QStringLiteral("[42] Power"),
                                                         QStringLiteral("[431] Tea")}));
    // Cash takes postings itself, so as a root it is its own single choice.
    EXPECT_EQ(editor->sgCredit->pickList(0), QStringList{QStringLiteral("[11] Cash")});

    // Add-all takes the postable children of the side's branch, in code order,
    // reusing an empty last row; with suggestions on, the credit side's only
    // row takes the debit total.
    editor->cxSuggest->setChecked(true);
    editor->bbAddAllDebitClick();
    // Two accounts give two rows, not three, because the empty row the grid started with is used
    // for the first.
    EXPECT_EQ(editor->sgDebit->rowCount(), 2);
    EXPECT_EQ(editor->sgDebit->cellText(0, 0), QStringLiteral("[41] Water"));
    EXPECT_EQ(editor->sgDebit->cellText(0, 1), QStringLiteral("[42] Power"));
    type(editor->sgDebit, 0, 1, QStringLiteral("30"));
    type(editor->sgDebit, 1, 1, QStringLiteral("20"));
    editor->sgCredit->setCellText(0, 0, QStringLiteral("[11] Cash"));
    // Called directly with the row, its account and the grid. The amount suggested is what the
    // debit side holds, 30 + 20 = 50.
    editor->SuggestAmount(0, QStringLiteral("[11] Cash"), editor->sgCredit);
    EXPECT_EQ(editor->sgCredit->cellText(1, 0), QStringLiteral("50"));
}

TEST_F(TfmMultiEntryTest, ABranchChosenInTheTreeFillsThePickListAndAddAllAddsItsAccounts)
{
    // The browse button works with this global tree, so it has to exist before the button is
    // pressed.
    fmAccountsTree = new TfmAccountsTree();
    start();
    EXPECT_TRUE(editor->bbBrowseDebitAccount->isHidden());
    // click() is used rather than setChecked(), so that the box also emits clicked, as it does for
    // a user.
    editor->cxAllDebit->click();
    ASSERT_FALSE(editor->cxAllDebit->isChecked());
    EXPECT_FALSE(editor->bbBrowseDebitAccount->isHidden());
    // The add-all button stays hidden until a branch is chosen, since there is nothing yet to add
    // from.
    EXPECT_TRUE(editor->bbAddAllDebit->isHidden());

    // A tree closed without a choice changes nothing.
    QTimer::singleShot(0, [] { fmAccountsTree->reject(); });
    QTest::mouseClick(editor->bbBrowseDebitAccount, Qt::LeftButton);
    EXPECT_EQ(editor->edDebitAccounts->text(), QString());
    EXPECT_TRUE(editor->sgDebit->pickList(0).isEmpty());
    EXPECT_TRUE(editor->bbAddAllDebit->isHidden());

    QTimer::singleShot(0, [] {
        ASSERT_TRUE(fmAccountsTree->isVisible());
        EXPECT_EQ(fmAccountsTree->laTitle->text(), QStringLiteral("اختيار الحساب المدين"));
        // The account is located first, because the select button takes the account the tree
        // stands on.
        fmAccountsTree->LocateAccount(ExpensesID);
        fmAccountsTree->bbSelectClick();
    });
    QTest::mouseClick(editor->bbBrowseDebitAccount, Qt::LeftButton);
    EXPECT_EQ(editor->edDebitAccounts->text(), QStringLiteral("[4] Expenses"));
    EXPECT_EQ(editor->sgDebit->pickList(0), (QStringList{QStringLiteral("[41] Water"), QStringLiteral("[42] Power"),
                                                         QStringLiteral("[431] Tea")}));
    // The branch belongs to one side; choosing it for the debit side leaves the credit side's list
    // empty.
    EXPECT_TRUE(editor->sgCredit->pickList(0).isEmpty());
    ASSERT_FALSE(editor->bbAddAllDebit->isHidden());

    QTest::mouseClick(editor->bbAddAllDebit, Qt::LeftButton);
    EXPECT_EQ(editor->sgDebit->rowCount(), 2);
    EXPECT_EQ(editor->sgDebit->cellText(0, 0), QStringLiteral("[41] Water"));
    EXPECT_EQ(editor->sgDebit->cellText(0, 1), QStringLiteral("[42] Power"));

    // Back to every account: the branch's controls are hidden again.
    editor->cxAllDebit->click();
    EXPECT_TRUE(editor->bbBrowseDebitAccount->isHidden());
    EXPECT_TRUE(editor->bbAddAllDebit->isHidden());
    // The tree is a global made by this test, so it is deleted and the pointer cleared here, and
    // later tests do not find a pointer to a deleted window.
    delete fmAccountsTree;
    fmAccountsTree = nullptr;
}

} // namespace
