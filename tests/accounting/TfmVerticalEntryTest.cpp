// The vertical entry editor driven offscreen on a real database: lines typed
// in one grid and posted with an attached file, its rules, modifying and
// copying entries, drafts, the pick list of a template's branches, and the
// window freeing itself.

#include "TfmVerticalEntry.h"
#include "TfmMain.h"

#include "EditorFixture.h"
#include "Formatting.h"
#include "THejriDatePicker.h"
#include "TfmAccountsTree.h"
#include "TfmAddTrans.h"
#include "TdmData.h"
#include "TfmErrorDlg.h"
#include "UserInput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <functional>

using journal_test::Entry;

namespace {

// Drives the vertical entry window through its own widgets against a real database and compares
// what is stored before and after posting. A test usually calls start() to open a new window,
// typeLines() to fill in a balanced entry, changes one thing and calls post(), then checks the
// prompts, the error dialog and the rows in the tables. Answers to file dialogs are queued in
// prompts before the click that asks for them. The editor is held in a QPointer because an
// accepted window deletes itself, so start() and TearDown() can delete it whether or not it still
// exists.
class TfmVerticalEntryTest : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        // The callback reads db when it is called, so attachments are stored under the folder of
        // the current test's database. It is set after the base SetUp because dmData has to exist
        // by then.
        dmData->onAttachmentBaseName = [this] { return db->folder() + QStringLiteral("/mainAttachments"); };
    }

    void TearDown() override
    {
        // The window goes before the base class takes down what it works on. If it has already
        // deleted itself, the pointer is null and the delete does nothing.
        delete editor;
        EditorFixture::TearDown();
    }

    void start(bool newFromOld = false, int creditRoot = -1, int debitRoot = -1)
    {
        // A test may call this several times, for instance once per case in a loop, so the
        // previous window is dropped first and no typed text carries over.
        delete editor;
        editor = new TfmVerticalEntry();
        editor->Setup(newFromOld, creditRoot, debitRoot);
        // open() shows the dialog and returns at once, where exec() would hold the test until the
        // window closed.
        editor->open();
    }

    // Debit 400 on Rent and 100.5 on Water, credit 500.5 on Cash.
    void typeLines()
    {
        editor->edDetails->setText(QStringLiteral("فاتورة"));
        // type() takes the row before the column, while cellText() and setCellText() take the
        // column before the row. The columns are 0 debit, 1 credit, 2 account and 3 details.
        EntryGrid* g = editor->sgEntry;
        // The three amounts are written in three ways the grid has to understand: Arabic-Indic
        // digits for 400, the letter ز as the decimal point for 100.5, and a sum for 500.5. The
        // accounts likewise come once as a bare code and once as code with name.
        type(g, 0, 0, QStringLiteral("٤٠٠"));
        type(g, 0, 2, QStringLiteral("14"));
        type(g, 0, 3, QStringLiteral("rent line"));
        type(g, 1, 0, QStringLiteral("100ز5"));
        type(g, 1, 2, QStringLiteral("[41] Water"));
        type(g, 2, 1, QStringLiteral("500+0.5"));
        type(g, 2, 2, QStringLiteral("11"));
    }

    void post() { QTest::mouseClick(editor->bbInsertEntry, Qt::LeftButton); }

    QPointer<TfmVerticalEntry> editor;
};

TEST_F(TfmVerticalEntryTest, AnEntryTypedInOneGoKeepsEveryKeyInItsCell)
{
    // From a click on the first cell, the keyboard alone, the key after each
    // Enter pressed before Enter is let go.
    start();
    EntryGrid* g = editor->sgEntry;
    // The click lands on the centre of the first cell, which gives the grid the focus that the
    // typed keys need.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(0, 0)).center());
    // An Enter on an empty cell moves on without a value. Row 0 gets 400 as debit, skips credit,
    // then takes 14 and its details; the next Enter skips the debit of row 1, so the second 400
    // lands in its credit. The last Enter opens row 2, which is why three rows are expected.
    typeAhead(QStringLiteral("400\n\n14\nrent line\n\n400\n11\ncash line\n"));
    EXPECT_EQ(g->rowCount(), 3);
    QStringList rows;
    for (int r = 0; r < 2; ++r)
        rows << QStringList{g->cellText(0, r), g->cellText(1, r), g->cellText(2, r), g->cellText(3, r)}.join(u'|');
    EXPECT_EQ(rows, (QStringList{QStringLiteral("400.00||[14] Rent|rent line"), QStringLiteral("|400.00|[11] Cash|cash line")}));
    EXPECT_EQ(g->currentRow(), 2);
    EXPECT_EQ(g->currentColumn(), 0);
}

TEST_F(TfmVerticalEntryTest, LinesAreTypedAndPostedWithAnAttachedFile)
{
    start();
    EXPECT_EQ(editor->laTitle->text(), QStringLiteral(" إدراج قيد عمودي- عام"));
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("قيد عمودي"));
    // The currency as the other editors name it: its abbreviation.
    fmMain->CurrencyUnit = QStringLiteral("JD");
    fmMain->CurrencyName = QStringLiteral("Dinar");
    // The window is built again so that the label is checked on one set up after the currency
    // changed. Unit and name differ, so showing the name would fail.
    start();
    EXPECT_EQ(editor->laCurrency->text(), QStringLiteral("JD"));
    typeLines();
    EXPECT_EQ(editor->sgEntry->cellText(0, 0), FormatValue(400));
    EXPECT_EQ(editor->sgEntry->cellText(2, 0), QStringLiteral("[14] Rent"));
    EXPECT_EQ(editor->sgEntry->cellText(1, 2), FormatValue(500.5));
    // 400 + 100.5 on the debit side equals the single credit of 500.5, so the entry balances and
    // can be posted.
    EXPECT_EQ(editor->edDebitTotal->text(), FormatValue(500.5));
    EXPECT_EQ(editor->edCreditTotal->text(), FormatValue(500.5));

    const QString path = db->folder() + QStringLiteral("/invoice.pdf");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("%PDF the invoice");
    file.close();
    editor->cxDocument->setChecked(true);
    EXPECT_FALSE(editor->laDocument->isHidden());
    // The answer is queued first because the file dialog is asked for inside the click handler
    // that follows.
    prompts->answerOpenFile(path);
    editor->bbSelDocumentClick();
    editor->edDocumentTitle->setText(QStringLiteral("الفاتورة"));

    // The spy has to be connected before posting, since the signal is emitted during the click.
    QSignalSpy accepted(editor.data(), &QDialog::accepted);
    post();
    ASSERT_EQ(accepted.count(), 1) << prompts->lastText().toStdString();
    EXPECT_TRUE(prompts->messages().empty());

    const int entryID = lastEntryID();
    // The fields are account ID, debit, credit and details. The ID is not the code typed: code 14
    // is stored as account 4 and code 11 as account 1. Rows 1 and 2 were typed without details, so
    // they take the entry's title.
    EXPECT_EQ(lines(entryID), (QStringList{QStringLiteral("4|400|0|rent line"), QStringLiteral("41|100.5|0|فاتورة"),
                                           QStringLiteral("1|0|500.5|فاتورة")}));
    EXPECT_TRUE(titles().last().endsWith(QStringLiteral("|10|500.5")));
    // The document is reached through its link to the entry, which proves both records were
    // written. The stored name is invoice.pdf without the folder it was picked from.
    EXPECT_EQ(rows(QStringLiteral("select d.Title, d.FileName, d.GroupID from TransDocuments td "
                                  "inner join Documents d on d.DocumentID = td.DocumentID where td.EntryID = :E"),
                   {{QStringLiteral("E"), entryID}}),
              QStringList{QStringLiteral("الفاتورة|invoice.pdf|10")});

    // The window frees itself once closed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A deferred delete waits for the event loop, which the test does not return to, so it is
    // delivered by hand just above. The QPointer turns null once the window is destroyed.
    EXPECT_TRUE(editor.isNull());
}

TEST_F(TfmVerticalEntryTest, ADetailsCellTakesNoMoreThanALineStores)
{
    start();
    const QString typed(250, QLatin1Char('d'));
    // Of 250 typed characters the cell keeps the first 200 and drops the remaining 50.
    EXPECT_EQ(typeKeys(editor->sgEntry, 0, 3, typed), typed.left(200));
}

TEST_F(TfmVerticalEntryTest, AFileThatCannotBeStoredPostsNothing)
{
    start();
    typeLines();
    editor->cxDocument->setChecked(true);
    // No file is created at this path. Choosing it raises no check here, so the failure comes up
    // only while posting.
    prompts->answerOpenFile(db->folder() + QStringLiteral("/gone.pdf"));
    editor->bbSelDocumentClick();
    editor->edDocumentTitle->setText(QStringLiteral("scan"));
    // Taken right before posting, so that any row left behind by the failed attempt, such as an
    // entry without its document, shows up as a difference.
    const QStringList before = everything();
    post();
    EXPECT_TRUE(fmErrorDlg->isVisible());
    EXPECT_EQ(fmErrorDlg->stTitle->text(), QStringLiteral("خطأ أثناء إضافة الوثيقة"));
    EXPECT_EQ(fmErrorDlg->meDetail->toPlainText(), QStringLiteral("الملف غير موجود"));
    // The error dialog is one shared object, so it is closed to keep it from still being visible
    // when a later check asks.
    fmErrorDlg->close();
    EXPECT_EQ(everything(), before);
}

TEST_F(TfmVerticalEntryTest, AUserWhoMayOnlyReadPostsNothing)
{
    start();
    typeLines();
    const QStringList before = everything();
    // The reader logs in after the window is open and filled, so the right to write has to be
    // checked at posting and not just on opening.
    login(ReaderID, QStringLiteral("Reader"), QStringLiteral("reader"));
    prompts->clear();
    post();
    ASSERT_EQ(prompts->recorded().size(), 1u);
    EXPECT_EQ(prompts->lastText(), QStringLiteral("ليس لديك صلاحية للقيام بهذه العملية"));
    // A refusal leaves the window open with the typed lines in it.
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(everything(), before);
}

TEST_F(TfmVerticalEntryTest, EachRuleRefusesWithItsTextAndWritesNothing)
{
    // A case makes one change to an entry that would otherwise post, so the refusal can be traced
    // to that change alone.
    struct Case
    {
        const char* name;
        std::function<void(TfmVerticalEntry*)> change;
        QString text;
    };
    // Captured by value in the lambda below, which runs later in the loop.
    const QDate tomorrow = QDate::currentDate().addDays(1);
    const std::vector<Case> cases = {
        {"no lines", [](TfmVerticalEntry* e) { e->sgEntry->clearRows(); },
         QStringLiteral("لابد من إدخال حسابات في الطرف الدائن والمدين")},
        {"future date", [tomorrow](TfmVerticalEntry* e) { e->cxOldDate->setChecked(true); e->deFromDate->SetDate(tomorrow); },
         QStringLiteral("لا يمكن إدخال تاريخ في المستقبل")},
        {"a branch", [](TfmVerticalEntry* e) { e->sgEntry->setCellText(2, 1, QStringLiteral("[1] Assets")); },
         QStringLiteral("لا يُمكن استخدام الحساب الفرعي: [1] Assets في القيد المحاسبي")},
        {"before the open date", [](TfmVerticalEntry* e) {
             e->cxOldDate->setChecked(true); e->deFromDate->SetDate(QDate(2017, 6, 1)); },
         QStringLiteral("المعاملات مغلقة في هذا التاريخ")},
        {"no title", [](TfmVerticalEntry* e) { e->edDetails->clear(); }, QStringLiteral("لابد من إدخال عنوان القيد")},
        {"document without a file", [](TfmVerticalEntry* e) {
             // The title is filled in so that the file is the one thing lacking.
             e->cxDocument->setChecked(true); e->edDocumentTitle->setText(QStringLiteral("scan")); },
         QStringLiteral("لابد من اختيار ملف")},
        {"hidden account", [](TfmVerticalEntry* e) { e->sgEntry->setCellText(2, 2, QStringLiteral("[21] Hidden")); },
         QStringLiteral("الحساب: [21] Hidden غير موجود")},
    };
    // One snapshot covers all the cases and the unbalanced entry after them, so a write by any of
    // them fails the final comparison.
    const QStringList before = everything();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        typeLines();
        c.change(editor);
        // Anything prompted while filling the window is dropped, so the last message belongs to
        // the posting.
        prompts->clear();
        post();
        ASSERT_FALSE(prompts->messages().empty());
        EXPECT_EQ(prompts->messages().back().text, c.text);
    }

    start();
    typeLines();
    // Column 1 of row 2 is Cash's credit. At 510 against debits of 500.50 the sides differ, which
    // is reported in the error dialog with both totals and not as a prompt.
    editor->sgEntry->setCellText(1, 2, QStringLiteral("510"));
    post();
    EXPECT_TRUE(fmErrorDlg->isVisible());
    EXPECT_EQ(fmErrorDlg->stTitle->text(), QStringLiteral("مشكلة قيد "));
    EXPECT_EQ(fmErrorDlg->meDetail->toPlainText(),
              QStringLiteral("قيمة الطرف الدائن والطرف المدين غير متطابقة\nمجموع الدائن: 510.00\nمجموع المدين: 500.50"));
    fmErrorDlg->close();
    EXPECT_EQ(everything(), before);
}

// A code typed alone in the account cell and left with Tab (the cell keeps
// the bare code) posts to that account; a name typed alone, or the code of
// an account the user may not see, is still refused by what the cell shows.
TEST_F(TfmVerticalEntryTest, ACodeLeftWithTabPostsToItsAccount)
{
    // A pair without a refusal text is the one expected to post.
    for (const auto& [typed, refusal] : std::vector<std::pair<QString, QString>>{
             {QStringLiteral("Cash"), QStringLiteral("الحساب: Cash غير موجود")},
             {QStringLiteral("21"), QStringLiteral("الحساب: 21 غير موجود")},
             {QStringLiteral("11"), QString()}}) {
        SCOPED_TRACE(typed.toStdString());
        start();
        typeLines();
        EntryGrid* g = editor->sgEntry;
        const QModelIndex index = g->model()->index(2, 2);   // Cash's row
        g->setCurrentIndex(index);
        g->edit(index);
        // While a cell is being edited, the view hands out its open editor here; the keys go
        // straight to that widget.
        QWidget* cell = g->indexWidget(index);
        ASSERT_NE(cell, nullptr);
        QTest::keyClicks(cell, typed);
        QTest::keyClick(cell, Qt::Key_Tab);
        // Lets the closing of the cell editor finish before the cell is read.
        QCoreApplication::processEvents();
        // The test depends on the cell holding the bare text. Had it been completed to code and
        // name, as the cells filled by typeLines() are, posting would not have to resolve the code
        // itself.
        ASSERT_EQ(g->cellText(2, 2), typed);
        prompts->clear();
        QSignalSpy accepted(editor.data(), &QDialog::accepted);
        post();
        if (!refusal.isEmpty()) {
            ASSERT_FALSE(prompts->messages().empty());
            EXPECT_EQ(prompts->messages().back().text, refusal);
            EXPECT_EQ(accepted.count(), 0);
            // The refused window stays open; the next start() deletes it.
            continue;
        }
        ASSERT_EQ(accepted.count(), 1) << prompts->lastText().toStdString();
        EXPECT_EQ(lines(lastEntryID()), (QStringList{QStringLiteral("4|400|0|rent line"), QStringLiteral("41|100.5|0|فاتورة"),
                                                     QStringLiteral("1|0|500.5|فاتورة")}));
    }
}

// An amount the ledger would not take, on either side, is refused with its
// reason: never posted as 0, and no number is used.
TEST_F(TfmVerticalEntryTest, AmountsThatAreNoneNegativeZeroOrTooLargeAreRefused)
{
    const QString negative = QStringLiteral("لايمكن إدخال قيمة سالبة");
    // Taken from the other editor's constant, so both windows must refuse with the same words.
    const QString invalid = TfmAddTrans::InvalidAmountText;
    struct Case { QString typed; QString text; };
    // The cases are a negative number, a division by zero, an unfinished expression, a plain zero,
    // and a number that a double can hold but that lies above the stated limit.
    const std::vector<Case> cases = {
        {QStringLiteral("-50"), negative},
        {QStringLiteral("5/0"), invalid},
        {QStringLiteral("50-"), invalid},
        {QStringLiteral("0"), QStringLiteral("لايمكن إدخال قيمة صفرية: يجب أن يكون المبلغ أكبر من صفر")},
        // Quoted as typed, naming the row's account.
        {QStringLiteral("1e308"), QStringLiteral("المبلغ غير صالح: 1e308 في الحساب: [41] Water (لا يُحفظ بدقة إلا مبلغ أقل من 70,368,744,177,664.00 بدقة الوحدة الصغرى)")},
    };
    const QStringList before = everything();
    // An increment of 0 reads a generator without advancing it. Generators stand outside
    // transactions in Firebird, so a number drawn by a refused posting would stay used even after
    // a rollback; comparing the tables alone would not show it.
    const QStringList numbers = rows(QStringLiteral("select gen_id(GenTransNum, 0) || '/' || gen_id(EntryIDGen, 0) from rdb$database"));
    for (const Case& c : cases) {
        for (int col : {0, 1}) {
            SCOPED_TRACE(c.typed.toStdString() + (col == 0 ? " debit" : " credit"));
            start();
            typeLines();
            // With column 1 the row still has its debit of 100.5, so a bad credit must be refused
            // even beside a good debit.
            editor->sgEntry->setCellText(col, 1, c.typed);   // the Water row
            prompts->clear();
            post();
            // Exactly one message: the amount is reported once and no further rule adds its own.
            ASSERT_EQ(prompts->messages().size(), 1u) << prompts->lastText().toStdString();
            EXPECT_EQ(prompts->lastText(), c.text);
            // The changed amount can also unbalance the entry, as a debit of 0 leaves 400 against
            // 500.5. The amount's own reason has to win over the report on the totals.
            EXPECT_FALSE(fmErrorDlg->isVisible());
        }
    }
    EXPECT_EQ(everything(), before);
    EXPECT_EQ(rows(QStringLiteral("select gen_id(GenTransNum, 0) || '/' || gen_id(EntryIDGen, 0) from rdb$database")),
              numbers);
}

TEST_F(TfmVerticalEntryTest, ModifyAndNewFromOld)
{
    Entry e;
    e.Title = QStringLiteral("vertical old");
    e.Num = 31;
    // Of 9:40 the time box shows the hour, so index 9 is expected once the entry is loaded.
    e.TransTime = QDateTime(QDate(2024, 4, 9), QTime(9, 40));
    e.Lines = {{CashID, 1250, 0, QStringLiteral("in")}, {BankID, 0, 1250, QStringLiteral("out")}};
    const int entryID = addEntry(e);

    start();
    editor->LoadEntry(entryID);
    EXPECT_TRUE(editor->IsModify());
    EXPECT_EQ(editor->bbInsertEntry->text(), QStringLiteral("تعديل القيد"));
    EXPECT_EQ(editor->sgEntry->cellColor(), QColor(255, 251, 240));
    EXPECT_EQ(editor->sgEntry->cellText(0, 0), FormatAmount(1250));
    EXPECT_EQ(editor->sgEntry->cellText(1, 1), FormatAmount(1250));
    EXPECT_EQ(editor->sgEntry->cellText(2, 1), QStringLiteral("[12] Bank"));
    EXPECT_EQ(editor->cbTime->currentIndex(), 9);
    // One side is typed with a thousands separator and the other without; both must be read as
    // 1300, or the entry would not balance.
    editor->sgEntry->setCellText(0, 0, QStringLiteral("1,300"));
    editor->sgEntry->setCellText(1, 1, QStringLiteral("1300"));
    post();
    ASSERT_EQ(editor->result(), QDialog::Accepted) << prompts->lastText().toStdString();
    EXPECT_EQ(lines(entryID), (QStringList{QStringLiteral("1|1300|0|in"), QStringLiteral("2|0|1300|out")}));
    // The list holds a single title with the old ID and number 31, so the entry was changed in
    // place and no second one was added.
    EXPECT_EQ(titles(), QStringList{QStringLiteral("%1|vertical old|31||10|1300").arg(entryID)});

    // With newFromOld set, LoadEntry fills the window from the old entry but leaves it in insert
    // mode, so posting creates an entry with a new ID and the same lines.
    start(true);
    editor->LoadEntry(entryID);
    EXPECT_FALSE(editor->IsModify());
    post();
    ASSERT_EQ(editor->result(), QDialog::Accepted) << prompts->lastText().toStdString();
    EXPECT_NE(lastEntryID(), entryID);
    EXPECT_EQ(lines(lastEntryID()), lines(entryID));
}

TEST_F(TfmVerticalEntryTest, AnEntryDeletedMeanwhileIsNotPostedAgain)
{
    const int entryID = addEntry(Entry{});
    start();
    editor->LoadEntry(entryID);
    // The entry disappears after it was loaded, so the window still holds its ID and lines when it
    // posts.
    deleteElsewhere(entryID);
    dmData->Commit();
    // Taken after the deletion, so the comparison fails if posting brings the entry back.
    const QStringList before = everything();
    post();
    EXPECT_EQ(prompts->messages().back().text, TdmData::EntryGoneText());
    EXPECT_EQ(everything(), before);
}

TEST_F(TfmVerticalEntryTest, DraftsRoundTripAndBothSidesOfARowLoad)
{
    start();
    typeLines();
    // A blank fourth row is added to see how a draft stores a row without amounts or account.
    editor->sgEntry->appendRow();
    const QString path = db->folder() + QStringLiteral("/d.vlt");
    prompts->answerSaveFile(path);
    editor->bbSaveClick();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList saved = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    file.close();
    EXPECT_EQ(saved.mid(0, 6), (QStringList{QStringLiteral("فاتورة"), QStringLiteral("4"), FormatValue(400), QString(),
                                            QStringLiteral("4"), QStringLiteral("rent line")}));
    // The empty row: two empty lines, -1 and an empty line.
    EXPECT_EQ(saved.mid(14, 4), (QStringList{QString(), QString(), QStringLiteral("-1"), QString()}));

    QStringList changed = saved;
    changed[3] = QStringLiteral("7");    // the first row now has a credit too
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(changed.join(QLatin1Char('\n')).toUtf8());
    out.close();
    start();
    prompts->answerOpenFile(path);
    editor->bbLoadClick();
    EXPECT_EQ(editor->sgEntry->rowCount(), 4);
    EXPECT_EQ(editor->sgEntry->cellText(0, 0), FormatValue(400));
    EXPECT_EQ(editor->sgEntry->cellText(1, 0), FormatValue(7));
    EXPECT_EQ(editor->sgEntry->cellText(2, 2), QStringLiteral("[11] Cash"));
    // The credit of 7 on row 0 joins Cash's 500.5, giving 507.5.
    EXPECT_EQ(editor->edCreditTotal->text(), FormatValue(507.5));

    changed[1] = QStringLiteral("-3");
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(changed.join(QLatin1Char('\n')).toUtf8());
    out.close();
    prompts->clear();
    prompts->answerOpenFile(path);
    editor->bbLoadClick();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("ملف المُدخلات غير صالح، السطر: 2"));
    // The rejected file was loaded into the same window, and the four rows from the earlier load
    // are still there.
    EXPECT_EQ(editor->sgEntry->rowCount(), 4);
}

TEST_F(TfmVerticalEntryTest, TheAccountPickListFollowsTheSideOfTheRow)
{
    // A template of type 3: Expenses is the debit branch, Cash the credit one.
    start(false, CashID, ExpensesID);
    EXPECT_FALSE(editor->cxAllDebit->isChecked());
    // A branch given by the template is shown but fixed, so the button for browsing to another one
    // stays hidden.
    EXPECT_EQ(editor->edDebitAccounts->text(), QStringLiteral("[4] Expenses"));
    EXPECT_FALSE(editor->edDebitAccounts->isHidden());
    EXPECT_TRUE(editor->bbBrowseDebitAccount->isHidden());
    // Row 0 has no amount yet and so belongs to neither side; there is no branch to offer accounts
    // from.
    EXPECT_TRUE(editor->sgEntry->pickList(2).isEmpty());

    type(editor->sgEntry, 0, 0, QStringLiteral("10"));
    // The list is worked out for the current row, so the row is made current before UpdateTotals()
    // refreshes it.
    editor->sgEntry->setCurrentCell(0, 2);
    editor->UpdateTotals();
    // The branch offers the accounts below it, not itself, since a branch cannot be used in an
    // entry.
    EXPECT_EQ(editor->sgEntry->pickList(2), (QStringList{QStringLiteral("[41] Water"), QStringLiteral("[42] Power"),
                                                         QStringLiteral("[431] Tea")}));
    type(editor->sgEntry, 1, 1, QStringLiteral("10"));
    editor->sgEntry->setCurrentCell(1, 2);
    editor->UpdateTotals();
    // Cash has no accounts below it, so as a root it offers itself.
    EXPECT_EQ(editor->sgEntry->pickList(2), QStringList{QStringLiteral("[11] Cash")});
}

TEST_F(TfmVerticalEntryTest, ACreditBranchChosenInTheTreeServesTheCreditRows)
{
    // The editor reaches the tree through this global, so it must exist before the browse button
    // is clicked.
    fmAccountsTree = new TfmAccountsTree();
    start();
    QTest::mouseClick(editor->cxAllCredit, Qt::LeftButton);
    ASSERT_FALSE(editor->cxAllCredit->isChecked());
    EXPECT_FALSE(editor->edCreditAccounts->isHidden());
    EXPECT_FALSE(editor->bbBrowseCreditAccount->isHidden());

    // A tree closed without a choice changes nothing.
    QTimer::singleShot(0, [] { fmAccountsTree->reject(); });
    // The click does not return until the tree closes, so the rejection was queued beforehand and
    // runs from the tree's own event loop.
    QTest::mouseClick(editor->bbBrowseCreditAccount, Qt::LeftButton);
    EXPECT_EQ(editor->edCreditAccounts->text(), QString());
    EXPECT_TRUE(editor->sgEntry->pickList(2).isEmpty());

    // Queued before the click for the same reason. The lambda checks the tree's title, moves to
    // Expenses and confirms, which closes the tree and lets the click return.
    QTimer::singleShot(0, [] {
        ASSERT_TRUE(fmAccountsTree->isVisible());
        EXPECT_EQ(fmAccountsTree->laTitle->text(), QStringLiteral("اختيار الحساب الدائن"));
        fmAccountsTree->LocateAccount(ExpensesID);
        fmAccountsTree->bbSelectClick();
    });
    QTest::mouseClick(editor->bbBrowseCreditAccount, Qt::LeftButton);
    EXPECT_EQ(editor->edCreditAccounts->text(), QStringLiteral("[4] Expenses"));
    const QStringList expenses{QStringLiteral("[41] Water"), QStringLiteral("[42] Power"), QStringLiteral("[431] Tea")};
    // Choosing the branch fills the list at once, although the current row has no amount yet.
    EXPECT_EQ(editor->sgEntry->pickList(2), expenses);

    // A credit row keeps the branch's accounts in its pick list.
    editor->sgEntry->pickList(2).clear();
    type(editor->sgEntry, 0, 1, QStringLiteral("10"));
    editor->sgEntry->setCurrentCell(0, 2);
    editor->UpdateTotals();
    EXPECT_EQ(editor->sgEntry->pickList(2), expenses);
    delete fmAccountsTree;
    // The global is reset so that nothing run after this test finds a pointer to the deleted tree.
    fmAccountsTree = nullptr;
}

} // namespace
