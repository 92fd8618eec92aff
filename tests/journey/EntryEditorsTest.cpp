// The entry editors on the user's road: the multi-line and the vertical
// editor from the accounting window's buttons, the journal's modify and
// "جديد من الحالي" through the editor choice, an entry template made in the
// template list and used from its button, drafts saved and loaded back, and
// the double-entry dialog's attached file stored with its entry. Each posted
// entry is looked for in the journal and its details.

#include "Journey.h"

#include "DatePickerInput.h"
#include "EntryGrid.h"
#include "FbConnection.h"
#include "FbQuery.h"
#include "TdmData.h"
#include "TfmAccountingMod.h"
#include "TfmAccountsTree.h"
#include "TfmAddEntryForm.h"
#include "TfmAddTrans.h"
#include "TfmEditEntryForms.h"
#include "TfmEntryForm.h"
#include "TfmGeneralReport.h"
#include "TfmMultiEntry.h"
#include "TfmSelectEditor.h"
#include "TfmTransDetails.h"
#include "TfmTransactions.h"
#include "TfmVerticalEntry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <ostream>

static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// The journey's own steps, for the helpers below.
struct Road : JourneyTest
{
    using JourneyTest::cell;
    using JourneyTest::click;
    using JourneyTest::clickRow;
    using JourneyTest::detailLines;
    using JourneyTest::noErrorShown;
    using JourneyTest::pickAccount;
    using JourneyTest::typeText;
    using JourneyTest::whenShown;
};

// whenShown for a modal dialog that Action ends: when a failed step leaves
// the dialog open, it is closed, so that the journey goes on to report the
// failure instead of waiting for ever.
template <class T>
std::shared_ptr<bool> inDialog(std::function<void(T*)> Action)
{
    return Road::whenShown<T>([Action](T* Dialog) {
        Action(Dialog);
        if (Dialog->isVisible())
            Dialog->reject();
    });
}

// Opens the details of the journal's row and returns its lines; the window
// stays open for further checks until closeDetails.
QStringList openDetails(int Row)
{
    QTableWidget* journal = fmTransactions->StringGrid1;
    Road::clickRow(journal, Row, TfmTransactions::ColTitle);
    Road::click(fmTransactions->bbDelails);
    EXPECT_TRUE(fmTransDetails->isVisible());
    return Road::detailLines();
}

void closeDetails()
{
    Road::click(fmTransDetails->bbCancel);
}

// The journal's row as "title|value|user".
QString journalRow(int Row)
{
    const QTableWidget* journal = fmTransactions->StringGrid1;
    return QStringList{Road::cell(journal, Row, TfmTransactions::ColTitle),
                       Road::cell(journal, Row, TfmTransactions::ColValue).trimmed(),
                       Road::cell(journal, Row, TfmTransactions::ColUser)}
        .join(QLatin1Char('|'));
}

// The journal holds Rows entries, the newest first, shown as TitleAndValue
// ("title|value") and posted by the administrator, with Lines in its details.
void expectNewestEntry(int Rows, const QString& TitleAndValue, const QStringList& Lines)
{
    ASSERT_EQ(fmTransactions->StringGrid1->rowCount(), Rows);
    EXPECT_EQ(journalRow(0), TitleAndValue + QLatin1Char('|') + JourneyTest::AdminLogin);
    EXPECT_EQ(openDetails(0), Lines);
    closeDetails();
}

// The journal's row Row through Command (modify or "جديد من الحالي"): the
// editor choice answered by its Choice button, which chooses and closes on
// one click, and Edit done in the editor that opens. The choice stays for
// the next time.
template <class Editor>
void editFromJournal(int Row, QPushButton* Command, QRadioButton* TfmSelectEditor::*Choice,
                     std::function<void(Editor*)> Edit)
{
    Road::clickRow(fmTransactions->StringGrid1, Row, TfmTransactions::ColTitle);
    ASSERT_TRUE(Command->isEnabled());
    auto choice = inDialog<TfmSelectEditor>([Choice](TfmSelectEditor* s) {
        EXPECT_EQ(s->windowTitle(), QStringLiteral("اختيار طريقة التعديل"));
        Road::click(s->*Choice);
    });
    auto edited = inDialog<Editor>(Edit);
    Road::click(Command);
    ASSERT_TRUE(*choice);
    ASSERT_TRUE(*edited);
    ASSERT_TRUE(Road::noErrorShown());
    EXPECT_TRUE((fmSelectEditor->*Choice)->isChecked()) << "the choice stays for the next time";
}

int journalEntryID(int Row)
{
    return Road::cell(fmTransactions->StringGrid1, Row, TfmTransactions::ColEntryID).toInt();
}

// Payroll and rent, paid from the cash box and the bank: two debit and two
// credit lines typed into the multi-line editor.
void typePayroll(TfmMultiEntry* m)
{
    Road::typeText(m->edDetails, QStringLiteral("رواتب وإيجار"));
    typeInCell(m->sgDebit, 0, 0, QStringLiteral("51"));
    EXPECT_EQ(m->sgDebit->cellText(0, 0), QStringLiteral("[51] الرواتب"));
    typeInCell(m->sgDebit, 0, 1, QStringLiteral("700"));
    typeInCell(m->sgDebit, 0, 2, QStringLiteral("رواتب الموظفين"));   // Enter on the last row adds one
    typeInCell(m->sgDebit, 1, 0, QStringLiteral("52"));
    typeInCell(m->sgDebit, 1, 1, QStringLiteral("٣٠٠"));
    typeInCell(m->sgCredit, 0, 0, QStringLiteral("11"));
    typeInCell(m->sgCredit, 0, 1, QStringLiteral("250+350"));
    typeInCell(m->sgCredit, 0, 2, QStringLiteral("نقداً"));
    typeInCell(m->sgCredit, 1, 0, QStringLiteral("12"));
    typeInCell(m->sgCredit, 1, 1, QStringLiteral("400"));
}

const QStringList PayrollLines = {
    QStringLiteral("[51] الرواتب|700.00|0.00|رواتب الموظفين"), QStringLiteral("[52] الإيجار|300.00|0.00|رواتب وإيجار"),
    QStringLiteral("[11] الصندوق|0.00|600.00|نقداً"), QStringLiteral("[12] البنك|0.00|400.00|رواتب وإيجار")};

// Sales of 2,000 received in cash and at the bank: three rows of the
// vertical editor.
void typeSales(TfmVerticalEntry* v)
{
    Road::typeText(v->edDetails, QStringLiteral("مبيعات اليوم"));
    EntryGrid* g = v->sgEntry;
    typeInCell(g, 0, 0, QStringLiteral("1500"));
    typeInCell(g, 0, 2, QStringLiteral("11"));
    EXPECT_EQ(g->cellText(2, 0), QStringLiteral("[11] الصندوق"));
    typeInCell(g, 0, 3, QStringLiteral("مقبوض نقداً"));   // Enter on the last row adds one
    typeInCell(g, 1, 0, QStringLiteral("500"));
    typeInCell(g, 1, 2, QStringLiteral("12"));
    typeInCell(g, 1, 3, QStringLiteral("إيداع"));
    typeInCell(g, 2, 1, QStringLiteral("٢٠٠٠"));
    typeInCell(g, 2, 2, QStringLiteral("41"));
}

const QStringList SalesLines = {QStringLiteral("[11] الصندوق|1,500.00|0.00|مقبوض نقداً"),
                                QStringLiteral("[12] البنك|500.00|0.00|إيداع"),
                                QStringLiteral("[41] المبيعات|0.00|2,000.00|مبيعات اليوم")};

} // namespace

// The two grid editors from their buttons on the accounting window, each
// posting an entry of many lines that the journal and its details show.
TEST_P(JourneyTest, TheGridEditorsPostManyLineEntriesFromTheAccountingWindow)
{
    prompts->strictMessages = true;
    TfmAccountingMod* module = startAtAccounting();
    ASSERT_NE(module, nullptr);

    auto multi = inDialog<TfmMultiEntry>([this](TfmMultiEntry* m) {
        EXPECT_EQ(m->laTitle->text(), QStringLiteral(" إدراج قيد متعدد - عام"));
        EXPECT_EQ(m->laCurrency->text(), QStringLiteral("د.أ"));
        typePayroll(m);
        EXPECT_EQ(m->edDebitTotal->text(), QStringLiteral("1,000.00"));
        EXPECT_EQ(m->edCreditTotal->text(), QStringLiteral("1,000.00"));
        prompts->answerQuestion(true);   // "هل قمت بمراجعة هذا القيد"
        click(m->bbInsertEntry);
    });
    click(module->sbMultiEntry);
    ASSERT_TRUE(*multi);
    ASSERT_TRUE(noErrorShown());
    EXPECT_EQ(fmMultiEntry->result(), QDialog::Accepted);
    EXPECT_EQ(prompts->recorded().back().text, QStringLiteral("هل قمت بمراجعة هذا القيد"));
    expectNewestEntry(1, QStringLiteral("رواتب وإيجار|1,000.00"), PayrollLines);

    auto vertical = inDialog<TfmVerticalEntry>([](TfmVerticalEntry* v) {
        EXPECT_EQ(v->laTitle->text(), QStringLiteral(" إدراج قيد عمودي- عام"));
        typeSales(v);
        EXPECT_EQ(v->edDebitTotal->text(), QStringLiteral("2,000.00"));
        EXPECT_EQ(v->edCreditTotal->text(), QStringLiteral("2,000.00"));
        click(v->bbInsertEntry);
    });
    click(module->sbVertical);
    ASSERT_TRUE(*vertical);
    ASSERT_TRUE(noErrorShown());
    expectNewestEntry(2, QStringLiteral("مبيعات اليوم|2,000.00"), SalesLines);
    EXPECT_TRUE(noErrorShown());
}

// A long entry from the vertical editor makes a ledger statement of several
// pages; saved as a PDF from the preview's own button, every line of every
// page reads back, the first and the last amount and the total included.
TEST_P(JourneyTest, ALongEntrysStatementIsSavedAsAPdfOfSeveralPages)
{
    prompts->strictMessages = true;
    TfmAccountingMod* module = startAtAccounting();
    ASSERT_NE(module, nullptr);

    constexpr int Lines = 60;
    auto vertical = inDialog<TfmVerticalEntry>([](TfmVerticalEntry* v) {
        // The first dialog over the accounting window: typed into once the
        // user has it in front (before that, the chart's search holds the
        // keyboard).
        ASSERT_TRUE(QTest::qWaitFor([v] {
            return QApplication::focusWidget() && QApplication::focusWidget()->window() == v;
        }));
        Road::typeText(v->edDetails, QStringLiteral("مقبوضات الشهر"));
        EntryGrid* g = v->sgEntry;
        for (int row = 0; row < Lines; ++row) {
            typeInCell(g, row, 0, QString::number(101 + row));
            typeInCell(g, row, 2, QStringLiteral("11"));
            typeInCell(g, row, 3, QStringLiteral("دفعة %1").arg(row + 1));   // Enter on the last row adds one
        }
        typeInCell(g, Lines, 1, QStringLiteral("7830"));
        typeInCell(g, Lines, 2, QStringLiteral("41"));
        EXPECT_EQ(v->edDebitTotal->text(), QStringLiteral("7,830.00"));
        EXPECT_EQ(v->edCreditTotal->text(), QStringLiteral("7,830.00"));
        click(v->bbInsertEntry);
    });
    click(module->sbVertical);
    ASSERT_TRUE(*vertical);
    ASSERT_TRUE(noErrorShown());

    const QDate today = QDate::currentDate();
    showLedgerStatement(module, QStringLiteral("11"), today.addDays(-1), today);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(fmGeneralReport->laDebitTotal->Text.trimmed(), QStringLiteral("7,830.00 د.أ"));
    const QString text = saveShownReportAsPdfText(QStringLiteral("long-statement.pdf"));
    EXPECT_GE(text.count(QLatin1Char('\f')), 3) << text.toStdString();   // one form feed a page
    for (int row = 0; row < Lines; ++row)
        EXPECT_TRUE(text.contains(QStringLiteral("%1.00").arg(101 + row))) << row << "\n" << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("7,830.00"))) << text.toStdString();
    EXPECT_TRUE(noErrorShown());
}

// The journal's modify and "جديد من الحالي" on an entry posted through the
// double-entry dialog: the editor choice closes on one click, the multi-line
// editor replaces the entry under its number, date and hour, and the vertical
// editor posts a changed copy beside it.
TEST_P(JourneyTest, TheJournalModifiesAnEntryAndStartsANewOneFromIt)
{
    prompts->strictMessages = true;
    TfmAccountingMod* module = startAtAccounting();
    ASSERT_NE(module, nullptr);

    postEntry(module, QStringLiteral("250"), QStringLiteral("11"), QStringLiteral("41"), QStringLiteral("مبيعات نقدية"));
    ASSERT_FALSE(HasFatalFailure());
    QTableWidget* journal = fmTransactions->StringGrid1;
    ASSERT_EQ(journal->rowCount(), 1);
    const int entryID = journalEntryID(0);
    const QString number = cell(journal, 0, TfmTransactions::ColNum);
    const QString time = cell(journal, 0, TfmTransactions::ColTime);

    // ---- Modify, in the multi-line editor ----
    editFromJournal<TfmMultiEntry>(0, fmTransactions->bbModify, &TfmSelectEditor::rbMulti, [this](TfmMultiEntry* m) {
        EXPECT_EQ(m->laTitle->text(), QStringLiteral("تعديل قيد "));
        EXPECT_EQ(m->bbInsertEntry->text(), QStringLiteral("تعديل القيد"));
        EXPECT_EQ(m->edDetails->text(), QStringLiteral("مبيعات نقدية"));
        EXPECT_EQ(m->sgDebit->cellText(0, 0), QStringLiteral("[11] الصندوق"));
        EXPECT_EQ(m->sgCredit->cellText(0, 0), QStringLiteral("[41] المبيعات"));
        EXPECT_TRUE(m->cxOldDate->isChecked()) << "the entry keeps its date";
        typeInCell(m->sgDebit, 0, 1, QStringLiteral("300"));
        click(m->bbAddRowCredit);
        ASSERT_EQ(m->sgCredit->rowCount(), 2);
        typeInCell(m->sgCredit, 1, 0, QStringLiteral("21"));
        typeInCell(m->sgCredit, 1, 1, QStringLiteral("50"));
        typeInCell(m->sgCredit, 1, 2, QStringLiteral("عمولة مستحقة"));
        typeText(m->edDetails, QStringLiteral("مبيعات نقدية مع عمولة"));
        prompts->answerQuestion(true);
        click(m->bbInsertEntry);
    });
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(journal->rowCount(), 1);
    EXPECT_EQ(journalEntryID(0), entryID);
    EXPECT_EQ(cell(journal, 0, TfmTransactions::ColNum), number);
    EXPECT_EQ(journalRow(0), QStringLiteral("مبيعات نقدية مع عمولة|300.00|") + AdminLogin);
    // Posted again at the entry's day and hour.
    EXPECT_EQ(cell(journal, 0, TfmTransactions::ColTime).left(13), time.left(13)) << time.toStdString();
    const QStringList changedLines = {QStringLiteral("[11] الصندوق|300.00|0.00|مبيعات نقدية"),
                                      QStringLiteral("[41] المبيعات|0.00|250.00|مبيعات نقدية"),
                                      QStringLiteral("[21] الذمم الدائنة|0.00|50.00|عمولة مستحقة")};
    EXPECT_EQ(openDetails(0), changedLines);
    closeDetails();

    // ---- A new entry from it, in the vertical editor ----
    editFromJournal<TfmVerticalEntry>(0, fmTransactions->bbNewFromOld, &TfmSelectEditor::rbVertical, [](TfmVerticalEntry* v) {
        EXPECT_FALSE(v->IsModify());
        EXPECT_EQ(v->bbInsertEntry->text(), QStringLiteral("إدراج القيد"));
        EXPECT_FALSE(v->cxOldDate->isChecked()) << "the copy is dated now";
        EXPECT_EQ(v->sgEntry->cellText(2, 0), QStringLiteral("[11] الصندوق"));
        EXPECT_EQ(v->sgEntry->cellText(2, 2), QStringLiteral("[21] الذمم الدائنة"));
        typeText(v->edDetails, QStringLiteral("مبيعات الفرع"));
        typeInCell(v->sgEntry, 2, 2, QStringLiteral("13"));   // the commission becomes owed to us
        click(v->bbInsertEntry);
    });
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(journal->rowCount(), 2);
    EXPECT_NE(journalEntryID(0), entryID);
    EXPECT_NE(cell(journal, 0, TfmTransactions::ColNum), number);
    EXPECT_EQ(journalRow(0), QStringLiteral("مبيعات الفرع|300.00|") + AdminLogin);
    EXPECT_EQ(openDetails(0), (QStringList{QStringLiteral("[11] الصندوق|300.00|0.00|مبيعات نقدية"),
                                           QStringLiteral("[41] المبيعات|0.00|250.00|مبيعات نقدية"),
                                           QStringLiteral("[13] الذمم المدينة|0.00|50.00|عمولة مستحقة")}));
    closeDetails();
    // The entry it came from is as it was.
    EXPECT_EQ(journalEntryID(1), entryID);
    EXPECT_EQ(journalRow(1), QStringLiteral("مبيعات نقدية مع عمولة|300.00|") + AdminLogin);
    EXPECT_EQ(openDetails(1), changedLines);
    closeDetails();
    EXPECT_TRUE(noErrorShown());
}

// An entry template made in the template list, from the administration page
// of the accounting window, and used from its button on the template bar:
// the double-entry dialog of templates offers the template's branch and the
// accounts under it. A second template opens the vertical editor with its
// branches.
TEST_P(JourneyTest, ATemplateAddedInTheListPostsFromItsButton)
{
    prompts->strictMessages = true;
    TfmAccountingMod* module = startAtAccounting();
    ASSERT_NE(module, nullptr);
    EXPECT_TRUE(module->TemplateButtons.isEmpty());

    // One template of each kind through the list's add button.
    struct Template
    {
        QString Title, Debit, Credit, Details;
        int Type;
    };
    const Template templates[] = {
        {QStringLiteral("مصروف نقدي"), QStringLiteral("5"), QStringLiteral("11"), QStringLiteral("مصروفات نقدية"), 0},
        {QStringLiteral("مصروفات بنكية"), QStringLiteral("5"), QStringLiteral("1"), QStringLiteral("من البنك"), 2},
    };
    click(module->sbSettings);
    auto list = inDialog<TfmEditEntryForms>([&templates](TfmEditEntryForms* l) {
        int n = 0;
        for (const Template& t : templates) {
            auto added = inDialog<TfmAddEntryForm>([&t](TfmAddEntryForm* a) {
                EXPECT_EQ(a->windowTitle(), QStringLiteral("إضافة قالب إدخال"));
                EXPECT_EQ(a->cbGroup->currentIndex(), 0) << "the only group is chosen";
                typeText(a->edTitle, t.Title);
                auto debit = whenShown<TfmAccountsTree>([&t](TfmAccountsTree* p) { pickAccount(p, t.Debit); });
                click(a->bbSelDebitAcc);
                EXPECT_TRUE(*debit);
                auto credit = whenShown<TfmAccountsTree>([&t](TfmAccountsTree* p) { pickAccount(p, t.Credit); });
                click(a->bbSelCreditAcc);
                EXPECT_TRUE(*credit);
                EXPECT_TRUE(a->edDebit->text().startsWith(QLatin1Char('[') + t.Debit + QLatin1Char(']')));
                EXPECT_TRUE(a->edCredit->text().startsWith(QLatin1Char('[') + t.Credit + QLatin1Char(']')));
                typeText(a->edDetails, t.Details);
                chooseFromList(a->cbEntryType, t.Type);
                click(a->bbAdd);
            });
            click(l->bbAdd);
            EXPECT_TRUE(*added);
            ++n;
            EXPECT_EQ(l->DBGrid1->model()->rowCount(), n);
        }
        const QAbstractItemModel* rows = l->DBGrid1->model();
        EXPECT_EQ(rows->data(rows->index(0, 1)).toString(), templates[0].Title);
        EXPECT_EQ(rows->data(rows->index(0, 5)).toString(), QStringLiteral("مزدوج"));
        EXPECT_EQ(rows->data(rows->index(1, 5)).toString(), QStringLiteral("عمودي"));
        click(l->BitBtn3);
    });
    click(module->bbEditEntryForms);
    ASSERT_TRUE(*list);
    ASSERT_TRUE(noErrorShown());

    // The template bar of the accounting page holds the two.
    click(module->sbAccounting);
    ASSERT_EQ(module->TemplateButtons.size(), 2);
    EXPECT_EQ(module->TemplateButtons[0]->text(), templates[0].Title);
    EXPECT_EQ(module->TemplateButtons[1]->text(), templates[1].Title);

    auto form = inDialog<TfmEntryForm>([](TfmEntryForm* f) {
        EXPECT_EQ(f->laTitle->text(), QStringLiteral(" إدراج قيد مزدوج: مصروف نقدي"));
        EXPECT_EQ(f->edDetails->text(), QStringLiteral("مصروفات نقدية"));
        QStringList debits;
        for (int i = 0; i < f->cbDebitAccount->count(); ++i)
            debits << f->cbDebitAccount->itemText(i);
        EXPECT_EQ(debits, (QStringList{QStringLiteral("[5] المصروفات"), QStringLiteral("[51] الرواتب"),
                                       QStringLiteral("[52] الإيجار"), QStringLiteral("[53] المشتريات")}));
        EXPECT_EQ(f->cbDebitAccount->currentIndex(), 0);
        EXPECT_EQ(f->cbCreditAccount->count(), 1);
        chooseFromList(f->cbDebitAccount, 2);
        typeText(f->edValue, QStringLiteral("120"));
        pressEnter(f->edValue);
        click(f->bbOk);
    });
    click(module->TemplateButtons[0]);
    ASSERT_TRUE(*form);
    ASSERT_TRUE(noErrorShown());
    EXPECT_EQ(fmEntryForm->result(), QDialog::Accepted);
    expectNewestEntry(1, QStringLiteral("مصروفات نقدية|120.00"),
                      {QStringLiteral("[52] الإيجار|120.00|0.00|مصروفات نقدية"), QStringLiteral("[11] الصندوق|0.00|120.00|مصروفات نقدية")});

    // The vertical template: its branches head the two sides.
    auto vertical = inDialog<TfmVerticalEntry>([](TfmVerticalEntry* v) {
        EXPECT_FALSE(v->cxAllDebit->isChecked());
        EXPECT_FALSE(v->cxAllCredit->isChecked());
        EXPECT_EQ(v->edDebitAccounts->text(), QStringLiteral("[5] المصروفات"));
        EXPECT_EQ(v->edCreditAccounts->text(), QStringLiteral("[1] الأصول"));
        typeText(v->edDetails, QStringLiteral("رسوم بنكية"));
        typeInCell(v->sgEntry, 0, 0, QStringLiteral("15"));
        typeInCell(v->sgEntry, 0, 2, QStringLiteral("52"));
        typeInCell(v->sgEntry, 0, 3, QStringLiteral("عمولة"));
        typeInCell(v->sgEntry, 1, 1, QStringLiteral("15"));
        typeInCell(v->sgEntry, 1, 2, QStringLiteral("12"));
        click(v->bbInsertEntry);
    });
    click(module->TemplateButtons[1]);
    ASSERT_TRUE(*vertical);
    ASSERT_TRUE(noErrorShown());
    expectNewestEntry(2, QStringLiteral("رسوم بنكية|15.00"),
                      {QStringLiteral("[52] الإيجار|15.00|0.00|عمولة"), QStringLiteral("[12] البنك|0.00|15.00|رسوم بنكية")});
    EXPECT_TRUE(noErrorShown());
}

// What is typed into either grid editor is saved into a draft, the editor is
// closed, and the draft loaded into a new one posts the same entry.
TEST_P(JourneyTest, DraftsAreSavedAndLoadedBackInBothGridEditors)
{
    prompts->strictMessages = true;
    TfmAccountingMod* module = startAtAccounting();
    ASSERT_NE(module, nullptr);

    // ---- ".mlt" ----
    const QString mlt = programDir->filePath(QStringLiteral("رواتب.mlt"));
    auto typed = inDialog<TfmMultiEntry>([this, &mlt](TfmMultiEntry* m) {
        typePayroll(m);
        prompts->answerSaveFile(mlt);
        click(m->bbSave);
        click(m->bbCancel);
    });
    click(module->sbMultiEntry);
    ASSERT_TRUE(*typed);
    ASSERT_TRUE(noErrorShown());
    ASSERT_TRUE(QFile::exists(mlt));
    EXPECT_EQ(fmTransactions->StringGrid1->rowCount(), 0);

    auto loaded = inDialog<TfmMultiEntry>([this, &mlt](TfmMultiEntry* m) {
        EXPECT_TRUE(m->edDetails->text().isEmpty());
        prompts->answerOpenFile(mlt);
        click(m->bbLoad);
        EXPECT_EQ(m->edDetails->text(), QStringLiteral("رواتب وإيجار"));
        EXPECT_EQ(m->sgDebit->cellText(0, 1), QStringLiteral("[52] الإيجار"));
        EXPECT_EQ(m->edDebitTotal->text(), QStringLiteral("1,000.00"));
        EXPECT_EQ(m->edCreditTotal->text(), QStringLiteral("1,000.00"));
        prompts->answerQuestion(true);
        click(m->bbInsertEntry);
    });
    click(module->sbMultiEntry);
    ASSERT_TRUE(*loaded);
    ASSERT_TRUE(noErrorShown());
    expectNewestEntry(1, QStringLiteral("رواتب وإيجار|1,000.00"), PayrollLines);

    // ---- ".vlt" ----
    const QString vlt = programDir->filePath(QStringLiteral("مبيعات.vlt"));
    auto typed2 = inDialog<TfmVerticalEntry>([this, &vlt](TfmVerticalEntry* v) {
        typeSales(v);
        prompts->answerSaveFile(vlt);
        click(v->bbSave);
        click(v->bbCancel);
    });
    click(module->sbVertical);
    ASSERT_TRUE(*typed2);
    ASSERT_TRUE(noErrorShown());
    ASSERT_TRUE(QFile::exists(vlt));
    EXPECT_EQ(fmTransactions->StringGrid1->rowCount(), 1);

    auto loaded2 = inDialog<TfmVerticalEntry>([this, &vlt](TfmVerticalEntry* v) {
        prompts->answerOpenFile(vlt);
        click(v->bbLoad);
        EXPECT_EQ(v->edDetails->text(), QStringLiteral("مبيعات اليوم"));
        EXPECT_EQ(v->sgEntry->cellText(2, 2), QStringLiteral("[41] المبيعات"));
        EXPECT_EQ(v->edDebitTotal->text(), QStringLiteral("2,000.00"));
        click(v->bbInsertEntry);
    });
    click(module->sbVertical);
    ASSERT_TRUE(*loaded2);
    ASSERT_TRUE(noErrorShown());
    expectNewestEntry(2, QStringLiteral("مبيعات اليوم|2,000.00"), SalesLines);
    EXPECT_TRUE(noErrorShown());
}

// Amounts to the cent up to where a stored double still holds every cent:
// an amount at the bound is refused, quoting what was typed; a half cent
// typed is rounded from the digits as written, not from a double below it.
TEST_P(JourneyTest, TheDoubleEntryDialogTakesAmountsToTheCentAndRefusesThemFromTheBound)
{
    TfmAccountingMod* module = startAtAccounting();
    ASSERT_NE(module, nullptr);
    const auto fill = [this](TfmAddTrans* d, const QString& Amount) {
        typeText(d->edValue, Amount);
        typeText(d->cbDebitAccount, QStringLiteral("52"));
        pressEnter(d->cbDebitAccount);
        typeText(d->cbCreditAccount, QStringLiteral("11"));
        pressEnter(d->cbCreditAccount);
        typeText(d->edDetails, QStringLiteral("إيجار المبنى"));
        click(d->bbOk);
    };
    bool stayedOpen = false;
    auto refused = inDialog<TfmAddTrans>([&](TfmAddTrans* d) {
        fill(d, QStringLiteral("70368744177664"));
        stayedOpen = d->isVisible();
    });
    click(module->sbAddEntry);
    ASSERT_TRUE(*refused);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(prompts->lastText(),
              QStringLiteral("المبلغ غير صالح: 70368744177664 (لا يُحفظ بدقة إلا مبلغ أقل من 70,368,744,177,664.00 "
                             "بدقة الوحدة الصغرى)"));
    EXPECT_EQ(storedRows(QStringLiteral("select count(*) from Trans")), QStringList{QStringLiteral("0")});

    auto posted = inDialog<TfmAddTrans>([&](TfmAddTrans* d) { fill(d, QStringLiteral("2000000000000.005")); });
    click(module->sbAddEntry);
    ASSERT_TRUE(*posted);
    ASSERT_TRUE(noErrorShown());
    ASSERT_EQ(fmTransactions->StringGrid1->rowCount(), 1);
    EXPECT_EQ(cell(fmTransactions->StringGrid1, 0, TfmTransactions::ColValue), QStringLiteral("2,000,000,000,000.01"));
    EXPECT_EQ(storedRows(QStringLiteral("select Debit + Credit from Trans order by TransID")),
              (QStringList{QStringLiteral("2000000000000.01"), QStringLiteral("2000000000000.01")}));
}

// A picture attached in the double-entry dialog: its bytes go to this year's
// attachments database beside the main one, the entry's details name it, the
// printed entry shows it, read back from there, and the entry keeps it when
// it is modified.
TEST_P(JourneyTest, TheDoubleEntryDialogsAttachedFileIsStoredWithTheEntry)
{
    prompts->strictMessages = true;
    TfmAccountingMod* module = startAtAccounting();
    ASSERT_NE(module, nullptr);

    // A scanned receipt of an unusual size, to find it in the printed entry.
    const QString picture = programDir->filePath(QStringLiteral("receipt.png"));
    QImage scan(173, 41, QImage::Format_RGB32);
    scan.fill(QColor(200, 40, 40));
    ASSERT_TRUE(scan.save(picture));
    QFile pictureFile(picture);
    ASSERT_TRUE(pictureFile.open(QIODevice::ReadOnly));
    const QByteArray bytes = pictureFile.readAll();

    auto posted = inDialog<TfmAddTrans>([this, &picture](TfmAddTrans* d) {
        typeText(d->edValue, QStringLiteral("75"));
        typeText(d->cbDebitAccount, QStringLiteral("52"));
        pressEnter(d->cbDebitAccount);
        typeText(d->cbCreditAccount, QStringLiteral("11"));
        pressEnter(d->cbCreditAccount);
        typeText(d->edDetails, QStringLiteral("صيانة المكتب"));
        click(d->cxDocument);
        prompts->answerOpenFile(picture);
        click(d->bbSelDocument);
        EXPECT_TRUE(d->laDocument->text().contains(QStringLiteral("receipt.png"))) << d->laDocument->text().toStdString();
        typeText(d->edDocumentTitle, QStringLiteral("إيصال الصيانة"));
        click(d->bbOk);
    });
    click(module->sbAddEntry);
    ASSERT_TRUE(*posted);
    ASSERT_TRUE(noErrorShown());
    ASSERT_EQ(fmAddTrans->result(), QDialog::Accepted);
    ASSERT_EQ(fmTransactions->StringGrid1->rowCount(), 1);
    const int entryID = journalEntryID(0);

    // What the program stored: the document row, and the bytes in the
    // year's database beside the main one.
    const QString yearly = QStringLiteral("zelkaf-demoAttachments_%1.fdb").arg(QDate::currentDate().year());
    const QStringList documents =
        storedRows(QStringLiteral("select d.Title, d.FileName, d.AttachmentDatabase, d.AttachmentID from TransDocuments td "
                                  "inner join Documents d on d.DocumentID = td.DocumentID where td.EntryID = :E"),
                   {{QStringLiteral("E"), entryID}});
    ASSERT_FALSE(documents.isEmpty()) << "no document is linked to the entry";
    const QStringList document = documents[0].split(QLatin1Char('|'));
    ASSERT_EQ(document.size(), 4);
    EXPECT_EQ(document[0], QStringLiteral("إيصال الصيانة"));
    EXPECT_EQ(document[1], QStringLiteral("receipt.png"));
    EXPECT_EQ(document[2], yearly);
    const int attachmentID = document[3].toInt();
    const QString mainFile = database.mid(database.indexOf(QLatin1Char(':')) + 1);
    const QString yearlyPath = QFileInfo(serverMode() ? mainFile : database).dir().filePath(yearly);
    ASSERT_TRUE(QFile::exists(yearlyPath)) << yearlyPath.toStdString();
    {
        FbConnection attachments;
        attachments.setDatabaseName(serverMode() ? database.left(database.indexOf(QLatin1Char(':')) + 1) + yearlyPath
                                                 : yearlyPath);
        attachments.setUserName(dmData->IBConnection1->userName());
        attachments.setPassword(dmData->IBConnection1->password());
        attachments.open();
        FbQuery stored(&attachments);
        stored.setSql(QStringLiteral("select Contents from Attachments where AttachmentID = :A"));
        stored.setParam(QStringLiteral("A"), attachmentID);
        stored.open();
        ASSERT_FALSE(stored.eof());
        EXPECT_EQ(stored.field(0).asBlob(), bytes);
    }

    // The details name the attached file.
    EXPECT_EQ(openDetails(0), (QStringList{QStringLiteral("[52] الإيجار|75.00|0.00|صيانة المكتب"),
                                           QStringLiteral("[11] الصندوق|0.00|75.00|صيانة المكتب")}));
    EXPECT_TRUE(fmTransDetails->laAttachment->isVisible());
    EXPECT_EQ(fmTransDetails->laAttachment->text(), QStringLiteral("إيصال الصيانة"));
    EXPECT_TRUE(fmTransDetails->imAttachment->isVisible());

    // The printed entry carries the picture, read back from its database.
    click(fmTransDetails->bbReport);
    const QString text = saveShownReportAsPdfText(QStringLiteral("entry.pdf"));
    EXPECT_TRUE(containsArabic(text, QStringLiteral("صيانة المكتب"))) << text.toStdString();
    const QString pdfimages = QStandardPaths::findExecutable(QStringLiteral("pdfimages"));
    ASSERT_FALSE(pdfimages.isEmpty()) << "pdfimages (poppler-utils) is needed";
    QProcess images;
    images.start(pdfimages, {QStringLiteral("-list"), programDir->filePath(QStringLiteral("entry.pdf"))});
    ASSERT_TRUE(images.waitForFinished(60000));
    const QString list = QString::fromUtf8(images.readAllStandardOutput());
    EXPECT_TRUE(list.contains(QRegularExpression(QStringLiteral("\\s173\\s+41\\s")))) << list.toStdString();
    closeDetails();

    // Modified in the multi-line editor, the entry keeps its attached file.
    editFromJournal<TfmMultiEntry>(0, fmTransactions->bbModify, &TfmSelectEditor::rbMulti, [this](TfmMultiEntry* m) {
        typeInCell(m->sgDebit, 0, 1, QStringLiteral("80"));
        typeInCell(m->sgCredit, 0, 1, QStringLiteral("80"));
        prompts->answerQuestion(true);
        click(m->bbInsertEntry);
    });
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(fmTransactions->StringGrid1->rowCount(), 1);
    EXPECT_EQ(journalEntryID(0), entryID);
    EXPECT_EQ(journalRow(0), QStringLiteral("صيانة المكتب|80.00|") + AdminLogin);
    EXPECT_EQ(openDetails(0), (QStringList{QStringLiteral("[52] الإيجار|80.00|0.00|صيانة المكتب"),
                                           QStringLiteral("[11] الصندوق|0.00|80.00|صيانة المكتب")}));
    EXPECT_TRUE(fmTransDetails->laAttachment->isVisible());
    EXPECT_EQ(fmTransDetails->laAttachment->text(), QStringLiteral("إيصال الصيانة"));
    closeDetails();
    EXPECT_TRUE(noErrorShown());
}

