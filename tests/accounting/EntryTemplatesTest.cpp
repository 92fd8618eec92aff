// Entry templates on a real database, driven offscreen: the list and the
// template dialog that keep them, the template double-entry dialog and its
// rules, and each template button of the accounting window opening the
// editor of its type with its accounts and posting into the journal.

#include "TfmAccountingMod.h"

#include "DataSetModel.h"
#include "EditorFixture.h"
#include "Formatting.h"
#include "TSecurityClass.h"
#include "TfmAddEntryForm.h"
#include "TfmEditEntryForms.h"
#include "TfmEntryForm.h"
#include "TfmMultiEntry.h"
#include "TfmTransactions.h"
#include "TfmVerticalEntry.h"
#include "THejriDatePicker.h"
#include "UserInput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

using journal_test::exec;

namespace {

// Each test scripts modal dialogs on a real database. A zero timer is queued first and then a
// button is clicked; the click returns only after its dialog has closed, so the timer's lambda
// runs inside the dialog's event loop and plays the user. The checks after the click then read
// what was stored. A lambda has to leave its dialog closed, or the click never returns.
class EntryTemplatesTest : public EditorFixture
{
protected:
    void SetUp() override
    {
        // The base runs first because setClerkRights needs the connection and the main form's
        // Security object.
        EditorFixture::SetUp();
        // Templates are kept by an administrator of accounting.
        setClerkRights(QStringLiteral("accadm"));
        // The buttons under test open these same global dialogs, and the tests queue timers on
        // them by pointer, so they must exist before anything is clicked.
        fmEntryForm = new TfmEntryForm();
        fmAddEntryForm = new TfmAddEntryForm();
        fmEditEntryForms = new TfmEditEntryForms();
        fmMultiEntry = new TfmMultiEntry();
    }

    void TearDown() override
    {
        // The window goes before the dialogs its buttons open. It is null in tests that never call
        // openModule, and deleting null does nothing.
        delete window;
        delete fmMultiEntry;
        delete fmEditEntryForms;
        delete fmAddEntryForm;
        delete fmEntryForm;
        EditorFixture::TearDown();
    }

    // Writes a template straight into the table, past the dialog and its rules. The type decides
    // the editor: 1 opens the double entry, 2 the multiple entry, 3 the vertical entry. The insert
    // names no FormID, so the database supplies it and the highest one is read back as the new
    // template's number.
    int addTemplate(const QString& title, int debit, int credit, int type, const QString& detail = QString())
    {
        // Group 10 is the one the add dialog stores for the clerk's only group, so these rows look
        // like templates the clerk added.
        exec(conn, QStringLiteral("insert into EntryForms (Title, DebitAccID, CreditAccID, DefaultDetail, GroupID, EntryType) "
                                  "values (:T, :D, :C, :Det, 10, :E)"),
             {{QStringLiteral("T"), title}, {QStringLiteral("D"), debit}, {QStringLiteral("C"), credit},
              {QStringLiteral("Det"), detail}, {QStringLiteral("E"), type}});
        // The first commit publishes the row. The second ends the data module's own transaction,
        // which could otherwise go on reading the state from before the insert.
        conn->transaction()->commit();
        dmData->Commit();
        return rows(QStringLiteral("select max(FormID) from EntryForms")).value(0).toInt();
    }

    // The clerk's role gets Functions, as the roles editor would store them,
    // and the logged-in user's rights are read again.
    // Locked: entries are locked for the whole installation.
    void setClerkRights(const QString& functions, bool locked = false)
    {
        // Only the role's text changes here. The rights already loaded in Security stay as they
        // were until LoadRights below reads them again.
        exec(conn, QStringLiteral("update Roles set Functions = :F where RoleName = 'poster'"),
             {{QStringLiteral("F"), functions}});
        // Enabled is -1 for open and 0 for locked. It is written on every call, so a call without
        // the second argument also lifts a lock set by an earlier one.
        exec(conn, QStringLiteral("update Config set Enabled = :E"), {{QStringLiteral("E"), locked ? 0 : -1}});
        conn->transaction()->commit();
        FbQuery fresh(conn);
        fmMain->Security->LoadRights(&fresh);
    }

    // One string for each template, its columns joined by "|". The fixed order by FormID lets two
    // snapshots be compared directly to show that nothing was added, changed or removed.
    QStringList storedTemplates()
    {
        return rows(QStringLiteral("select FormID, Title, DebitAccID, CreditAccID, DefaultDetail, GroupID, EntryType "
                                   "from EntryForms order by FormID"));
    }

    // Finds a button by its caption, the template's title; with equal titles the first wins. It
    // gives null when there is none, and the tests click the result unchecked, so the title must
    // be on the bar.
    QToolButton* templateButton(const QString& title)
    {
        for (QToolButton* b : std::as_const(window->TemplateButtons)) {
            if (b->text() == title)
                return b;
        }
        return nullptr;
    }

    // Replaces any earlier window. Templates have to be added before this call to be on the bar
    // when it returns; one stored later shows only after the bar is rebuilt. The fixture keeps
    // ownership of the returned window.
    TfmAccountingMod* openModule()
    {
        delete window;
        window = new TfmAccountingMod();
        window->resize(1200, 700);
        window->show();
        QCoreApplication::processEvents();
        return window;
    }

    // Reads the entry numbers from the journal grid on screen, not from the database, so a test
    // can tell that the journal was refreshed after posting. Every row must have an item in the
    // number column, as it is used without a null check.
    QList<int> journalIDs() const
    {
        QList<int> ids;
        for (int r = 0; r < fmTransactions->StringGrid1->rowCount(); ++r)
            ids << fmTransactions->StringGrid1->item(r, TfmTransactions::ColEntryID)->text().toInt();
        return ids;
    }

    // Becomes null by itself when the window is destroyed, so openModule and TearDown can both
    // delete it without tracking whether it still exists.
    QPointer<TfmAccountingMod> window;
};

// Follows a single template from adding through editing to deletion. Each step relies on the row
// and the dialog contents left by the step before, so the order matters.
TEST_F(EntryTemplatesTest, TheListAddsEditsAndDeletesTemplates)
{
    fmEditEntryForms->Open();
    // Nothing to edit or delete yet.
    EXPECT_FALSE(fmEditEntryForms->bbEdit->isEnabled());
    EXPECT_FALSE(fmEditEntryForms->bbDelete->isEnabled());
    QTimer::singleShot(0, fmAddEntryForm, [] {
        TfmAddEntryForm* d = fmAddEntryForm;
        EXPECT_EQ(d->windowTitle(), QStringLiteral("إضافة قالب إدخال"));
        EXPECT_EQ(d->bbAdd->text(), QStringLiteral("إضافة"));
        EXPECT_EQ(d->cbGroup->currentIndex(), 0);   // the clerk's only group
        // The rules first.
        d->bbAdd->click();
        // The first click had no title and was refused with the dialog still open, so the same run
        // of the lambda can fill in the fields and confirm again.
        d->edTitle->setText(QStringLiteral("Utilities"));
        // The text holds the account's code in brackets, while the table stores its ID: "[4]
        // Expenses" is saved as 40 and "[11] Cash" as 1.
        d->edDebit->setText(QStringLiteral("[4] Expenses"));
        d->edCredit->setText(QStringLiteral("[11] Cash"));
        d->edDetails->setText(QStringLiteral("monthly bills"));
        // The stored type is the list index plus one: index 2 is saved as 3, and index 0 in the
        // edit below as 1.
        d->cbEntryType->setCurrentIndex(2);
        d->bbAdd->click();
    });
    fmEditEntryForms->bbAdd->click();
    EXPECT_EQ(prompts->messages().at(0).text, QStringLiteral("لابد من كتابة عنوان"));
    EXPECT_EQ(rows(QStringLiteral("select Title, DebitAccID, CreditAccID, DefaultDetail, GroupID, EntryType from EntryForms")),
              QStringList{QStringLiteral("Utilities|40|1|monthly bills|10|3")});

    // The list shows the names of the accounts, the editor and the group.
    DataSetModel* model = fmEditEntryForms->dsEntryForms;
    ASSERT_EQ(model->rowCount(), 1);
    // Reads row 0 by field name, so the checks don't depend on the order of the columns.
    auto cell = [model](const char* field) {
        return model->data(model->index(0, model->columnOf(QString::fromLatin1(field)))).toString();
    };
    EXPECT_EQ(cell("Debit_Account"), QStringLiteral("Expenses"));
    EXPECT_EQ(cell("Credit_Account"), QStringLiteral("Cash"));
    EXPECT_EQ(cell("EntryName"), QStringLiteral("عمودي"));
    EXPECT_EQ(cell("GROUPNAME"), QStringLiteral("Main group"));
    EXPECT_TRUE(fmEditEntryForms->bbEdit->isEnabled());
    EXPECT_TRUE(fmEditEntryForms->bbDelete->isEnabled());

    QTimer::singleShot(0, fmAddEntryForm, [] {
        TfmAddEntryForm* d = fmAddEntryForm;
        EXPECT_EQ(d->windowTitle(), QStringLiteral("تعديل قالب إدخال"));
        EXPECT_EQ(d->edTitle->text(), QStringLiteral("Utilities"));
        EXPECT_EQ(d->edDebit->text(), QStringLiteral("[4] Expenses"));
        EXPECT_EQ(d->cbEntryType->currentIndex(), 2);
        d->edCredit->setText(QStringLiteral("[12] Bank"));
        d->cbEntryType->setCurrentIndex(0);
        d->bbAdd->click();
    });
    fmEditEntryForms->bbEdit->click();
    // The query has no condition, so a single row also proves that the edit updated the template
    // and did not insert a second one.
    EXPECT_EQ(rows(QStringLiteral("select Title, DebitAccID, CreditAccID, EntryType from EntryForms")),
              QStringList{QStringLiteral("Utilities|40|2|1")});

    // A new template starts with the last accounts.
    QTimer::singleShot(0, fmAddEntryForm, [] {
        EXPECT_TRUE(fmAddEntryForm->edTitle->text().isEmpty());
        EXPECT_EQ(fmAddEntryForm->edCredit->text(), QStringLiteral("[12] Bank"));
        fmAddEntryForm->bbCancel->click();
    });
    fmEditEntryForms->bbAdd->click();

    // The answer is queued before the click because the question is asked and answered while the
    // click is still running.
    prompts->answerQuestion(false);
    fmEditEntryForms->bbDelete->click();
    EXPECT_EQ(prompts->recorded().back().caption, QStringLiteral("حذف قالب"));
    EXPECT_EQ(prompts->recorded().back().text, QStringLiteral("هل أنت متأكد من حذف القالب: Utilities"));
    EXPECT_EQ(rows(QStringLiteral("select count(*) from EntryForms")), QStringList{QStringLiteral("1")});
    prompts->answerQuestion(true);
    fmEditEntryForms->bbDelete->click();
    EXPECT_EQ(rows(QStringLiteral("select count(*) from EntryForms")), QStringList{QStringLiteral("0")});
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_FALSE(fmEditEntryForms->bbEdit->isEnabled());
    EXPECT_FALSE(fmEditEntryForms->bbDelete->isEnabled());
}

TEST_F(EntryTemplatesTest, TheTemplateDialogListsTheBranchAndItsAccountsAndKeepsItsRules)
{
    // Credit comes first here and in Setup, the reverse of addTemplate. Swapping the two would put
    // the Expenses branch on the credit side.
    fmEntryForm->LoadTemplateAccounts(CashID, ExpensesID);
    fmEntryForm->edDetails->setText(QStringLiteral("bills"));
    fmEntryForm->Setup(QStringLiteral("Utilities"), CashID, ExpensesID);
    fmEntryForm->open();
    EXPECT_EQ(fmEntryForm->laTitle->text(), QStringLiteral(" إدراج قيد مزدوج: Utilities"));
    QStringList debit;
    for (int i = 0; i < fmEntryForm->cbDebitAccount->count(); ++i)
        debit << fmEntryForm->cbDebitAccount->itemText(i);
    // The branch comes first, followed by everything below it at any depth: Tea, code 431, sits
    // under Misc, code 43.
    EXPECT_EQ(debit, (QStringList{QStringLiteral("[4] Expenses"), QStringLiteral("[41] Water"), QStringLiteral("[42] Power"),
                                  QStringLiteral("[43] Misc"), QStringLiteral("[431] Tea")}));
    EXPECT_EQ(fmEntryForm->cbDebitAccount->currentText(), QStringLiteral("[4] Expenses"));
    // An account without accounts below it is listed alone, chosen.
    EXPECT_EQ(fmEntryForm->cbCreditAccount->count(), 1);
    EXPECT_EQ(fmEntryForm->cbCreditAccount->currentText(), QStringLiteral("[11] Cash"));

    // Arabic-Indic digits and a sum, 20+5. The amount is good, so the refusal that follows comes
    // from the debit account, which is still the branch itself.
    fmEntryForm->edValue->setText(QStringLiteral("٢٠+٥"));
    QTest::mouseClick(fmEntryForm->bbOk, Qt::LeftButton);
    EXPECT_EQ(prompts->lastText(), QStringLiteral("لا يمكن إختيار فرع حسابات في الطرف المدين"));
    EXPECT_TRUE(fmEntryForm->bbOk->isEnabled());

    // Index 2 is "[42] Power", an account with nothing below it, which may be posted to.
    fmEntryForm->cbDebitAccount->setCurrentIndex(2);
    // Return works out the typed sum in place, so the field shows 25 before OK is pressed.
    QTest::keyClick(fmEntryForm->edValue, Qt::Key_Return);
    EXPECT_EQ(fmEntryForm->edValue->text(), QStringLiteral("25"));
    QTest::mouseClick(fmEntryForm->bbOk, Qt::LeftButton);
    ASSERT_EQ(fmEntryForm->result(), QDialog::Accepted) << prompts->lastText().toStdString();
    const int entryID = lastEntryID();
    // Each line reads account ID, debit, credit, details: Power is debited 25 and Cash, ID 1,
    // credited 25.
    EXPECT_EQ(lines(entryID), (QStringList{QStringLiteral("42|25|0|bills"), QStringLiteral("1|0|25|bills")}));
}

TEST_F(EntryTemplatesTest, EachTemplateButtonOpensItsEditorWithItsAccountsAndPosts)
{
    addTemplate(QStringLiteral("Double"), ExpensesID, CashID, 1, QStringLiteral("double text"));
    addTemplate(QStringLiteral("Multi"), ExpensesID, CashID, 2);
    addTemplate(QStringLiteral("Vertical"), ExpensesID, BankID, 3);
    openModule();
    ASSERT_EQ(window->TemplateButtons.size(), 3);

    QTimer::singleShot(0, fmEntryForm, [] {
        EXPECT_EQ(fmEntryForm->windowTitle(), QStringLiteral("Double"));
        EXPECT_EQ(fmEntryForm->edDetails->text(), QStringLiteral("double text"));
        // Index 0 is the Expenses branch, which is refused on posting; index 1 is "[41] Water".
        fmEntryForm->cbDebitAccount->setCurrentIndex(1);
        fmEntryForm->edValue->setText(QStringLiteral("10"));
        fmEntryForm->bbOk->click();
        if (fmEntryForm->isVisible())
            fmEntryForm->reject();
    });
    templateButton(QStringLiteral("Double"))->click();
    int posted = lastEntryID();
    EXPECT_EQ(lines(posted), (QStringList{QStringLiteral("41|10|0|double text"), QStringLiteral("1|0|10|double text")}));
    EXPECT_TRUE(journalIDs().contains(posted));

    QTimer::singleShot(0, fmMultiEntry, [this] {
        TfmMultiEntry* e = fmMultiEntry;
        EXPECT_EQ(e->laTitle->text(), QStringLiteral(" قيد متعدد: Multi"));
        EXPECT_EQ(e->edDebitAccounts->text(), QStringLiteral("[4] Expenses"));
        // Three of the five accounts listed for this branch: Expenses and Misc have accounts below
        // them, which leaves Water, Power and Tea.
        EXPECT_EQ(e->sgDebit->pickList(0).size(), 3);
        e->edDetails->setText(QStringLiteral("multi"));
        type(e->sgDebit, 0, 0, QStringLiteral("[42] Power"));
        type(e->sgDebit, 0, 1, QStringLiteral("12"));
        type(e->sgCredit, 0, 0, QStringLiteral("[11] Cash"));
        type(e->sgCredit, 0, 1, QStringLiteral("12"));
        prompts->answerQuestion(true);
        e->bbInsertEntry->click();
        if (e->isVisible())
            e->reject();
    });
    templateButton(QStringLiteral("Multi"))->click();
    // lastEntryID would return the previous entry if nothing had been posted, so a larger number
    // is required before the lines are checked.
    ASSERT_GT(lastEntryID(), posted);
    posted = lastEntryID();
    EXPECT_EQ(lines(posted), (QStringList{QStringLiteral("42|12|0|multi"), QStringLiteral("1|0|12|multi")}));
    EXPECT_TRUE(journalIDs().contains(posted));

    // The timer hangs on the window because the fixture creates no vertical editor. The global is
    // read inside the lambda, once the click has opened the editor.
    QTimer::singleShot(0, window, [] {
        TfmVerticalEntry* e = fmVerticalEntry;
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->edCreditAccounts->text(), QStringLiteral("[12] Bank"));
        e->edDetails->setText(QStringLiteral("vertical"));
        // Column 0 is the debit, 1 the credit and 2 the account: Tea, ID 44, is debited 7 and
        // Bank, ID 2, credited 7.
        type(e->sgEntry, 0, 0, QStringLiteral("7"));
        type(e->sgEntry, 0, 2, QStringLiteral("[431] Tea"));
        type(e->sgEntry, 1, 1, QStringLiteral("7"));
        type(e->sgEntry, 1, 2, QStringLiteral("[12] Bank"));
        e->bbInsertEntry->click();
        if (e->isVisible())
            e->reject();
    });
    templateButton(QStringLiteral("Vertical"))->click();
    ASSERT_GT(lastEntryID(), posted);
    posted = lastEntryID();
    EXPECT_EQ(lines(posted), (QStringList{QStringLiteral("44|7|0|vertical"), QStringLiteral("2|0|7|vertical")}));
    EXPECT_TRUE(journalIDs().contains(posted));
}

TEST_F(EntryTemplatesTest, TheTemplateDialogRefusesAZeroAndAnAmountTheLedgerCannotHoldAndUsesNoNumber)
{
    addTemplate(QStringLiteral("Double"), ExpensesID, CashID, 1, QStringLiteral("double text"));
    openModule();
    // A step of 0 reads the generator without advancing it. Generators stand outside transactions,
    // so a number drawn by a refused posting would stay used even after a rollback, and comparing
    // table contents alone would not show it.
    const auto generator = [this](const char* name) {
        return rows(QStringLiteral("select gen_id(%1, 0) from rdb$database").arg(QLatin1String(name))).value(0).toInt();
    };
    const QStringList before = everything();
    const int entryIDs = generator("EntryIDGen");
    const int vouchers = generator("GenTransNum");
    const QString Zero = QStringLiteral("لايمكن إدخال قيمة صفرية: يجب أن يكون المبلغ أكبر من صفر");

    // Typed as the user types; the amount is the only thing wrong.
    const auto post = [this](const QString& typed) {
        QString shown;
        bool stayed = false;
        // Capturing the locals by reference works because the click below returns only after this
        // lambda has run and the dialog has closed.
        QTimer::singleShot(0, fmEntryForm, [&] {
            fmEntryForm->cbDebitAccount->setCurrentIndex(1);
            typeText(fmEntryForm->edValue, typed);
            // Cleared just before OK, so the text read afterwards can only come from this attempt;
            // an empty one means no message was shown.
            prompts->clear();
            fmEntryForm->bbOk->click();
            shown = prompts->lastText();
            stayed = fmEntryForm->isVisible();
            if (stayed)
                fmEntryForm->reject();
        });
        templateButton(QStringLiteral("Double"))->click();
        return std::pair{shown, stayed};
    };
    const struct {
        const char* typed;
        QString message;
    } cases[] = {
        {"0", Zero},
        {"0.004", Zero},   // nothing at the currency's two decimals
        {"1e308", QStringLiteral("المبلغ غير صالح: 1e308 (لا يُحفظ بدقة إلا مبلغ أقل من 70,368,744,177,664.00 بدقة الوحدة الصغرى)")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const auto [shown, stayed] = post(QString::fromLatin1(c.typed));
        EXPECT_EQ(shown, c.message);
        EXPECT_TRUE(stayed);
        EXPECT_EQ(everything(), before);
        EXPECT_EQ(generator("EntryIDGen"), entryIDs);
        EXPECT_EQ(generator("GenTransNum"), vouchers) << "a refused amount uses no voucher number";
    }

    // The next good entry takes the very next numbers.
    const auto [shown, stayed] = post(QStringLiteral("10"));
    EXPECT_TRUE(shown.isEmpty()) << shown.toStdString();
    EXPECT_FALSE(stayed);
    const int posted = lastEntryID();
    // One past the value read before the refused amounts, so none of the three attempts drew a
    // number.
    EXPECT_EQ(posted, entryIDs + 1);
    EXPECT_EQ(lines(posted), (QStringList{QStringLiteral("41|10|0|double text"), QStringLiteral("1|0|10|double text")}));
    EXPECT_EQ(rows(QStringLiteral("select Num from TransTitles where EntryID = :E"), {{QStringLiteral("E"), posted}}),
              QStringList{QString::number(vouchers + 1)});
}

TEST_F(EntryTemplatesTest, AUserWhoLostTheRightToPostPostsNothingThroughATemplate)
{
    addTemplate(QStringLiteral("Double"), ExpensesID, CashID, 1, QStringLiteral("double text"));
    openModule();
    const QStringList before = everything();
    // The button is clicked with the right still held, so the dialog opens. The refusal therefore
    // has to come from a check made again on OK.
    QTimer::singleShot(0, fmEntryForm, [this] {
        // The dialog is open when the user's rights change.
        login(ReaderID, QStringLiteral("Reader"), QStringLiteral("reader"));
        fmEntryForm->cbDebitAccount->setCurrentIndex(1);
        fmEntryForm->edValue->setText(QStringLiteral("10"));
        fmEntryForm->bbOk->click();
        EXPECT_EQ(prompts->lastText(), QStringLiteral("ليس لديك صلاحية للقيام بهذه العملية"));
        EXPECT_TRUE(fmEntryForm->isVisible());
        fmEntryForm->reject();
    });
    templateButton(QStringLiteral("Double"))->click();
    EXPECT_EQ(everything(), before);
}

TEST_F(EntryTemplatesTest, AUserWhoLostTheRightToKeepTemplatesChangesNone)
{
    // Each writer of the list, with the right lost while the list is open
    // (the dialog must not open) or while its dialog is open (nothing may be
    // written when it is confirmed). Losing the administrator's right and the
    // entries being locked are refused alike.
    struct Case { const char* name; QPushButton* TfmEditEntryForms::*button; bool inDialog; const char* functions; bool locked; };
    const Case cases[] = {
        {"add", &TfmEditEntryForms::bbAdd, false, "acc", false},
        {"add", &TfmEditEntryForms::bbAdd, true, "acc", false},
        {"edit", &TfmEditEntryForms::bbEdit, false, "acc", false},
        {"edit", &TfmEditEntryForms::bbEdit, true, "acc", false},
        {"delete", &TfmEditEntryForms::bbDelete, false, "acc", false},
        {"edit while locked", &TfmEditEntryForms::bbEdit, true, "accadm", true},
    };
    addTemplate(QStringLiteral("Kept"), ExpensesID, CashID, 1, QStringLiteral("kept text"));
    const QStringList before = storedTemplates();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.inDialog ? " (in the dialog)" : " (before the dialog)"));
        // The previous case took the right away or locked the entries. Both are restored before
        // the list opens; otherwise a refusal could be left over from that case.
        setClerkRights(QStringLiteral("accadm"));
        ASSERT_TRUE(fmMain->Security->IsAccAdm() && fmMain->Security->CanEditAccounts());
        fmEditEntryForms->Open();
        prompts->clear();
        auto loseRight = [this, &c] { setClerkRights(QString::fromLatin1(c.functions), c.locked); };
        bool dialogShown = false;
        // This timer fires even when no dialog opens, and then leaves without touching anything.
        // When one does open, every field gets a valid value, so the missing right is the only
        // reason to refuse.
        QTimer::singleShot(0, fmAddEntryForm, [&] {
            if (!fmAddEntryForm->isVisible())
                return;
            dialogShown = true;
            if (c.inDialog)
                loseRight();
            TfmAddEntryForm* d = fmAddEntryForm;
            d->edTitle->setText(QStringLiteral("Changed"));
            d->edDebit->setText(QStringLiteral("[12] Bank"));
            d->edCredit->setText(QStringLiteral("[11] Cash"));
            d->bbAdd->click();
        });
        if (!c.inDialog)
            loseRight();
        (fmEditEntryForms->*c.button)->click();
        // Runs the timer if the refused click never entered an event loop. It must fire within
        // this pass, because its lambda refers to locals of the loop body.
        QCoreApplication::processEvents();
        EXPECT_EQ(prompts->lastText(), QStringLiteral("ليس لديك صلاحية للقيام بهذه العملية"));
        EXPECT_EQ(dialogShown, c.inDialog);
        EXPECT_EQ(storedTemplates(), before);
    }
}

TEST_F(EntryTemplatesTest, TheTemplateEditorButtonRebuildsTheBar)
{
    openModule();
    EXPECT_TRUE(window->sbMultiEntry->isEnabled());
    EXPECT_TRUE(window->sbVertical->isEnabled());
    EXPECT_TRUE(window->TemplateButtons.isEmpty());
    // The template is stored behind the open list, which is then closed by reject. The new button
    // thus shows that the bar is read again from the database even when the dialog was not
    // accepted.
    QTimer::singleShot(0, fmEditEntryForms, [this] {
        addTemplate(QStringLiteral("Added meanwhile"), CashID, BankID, 1);
        fmEditEntryForms->reject();
    });
    window->bbEditEntryFormsClick();
    ASSERT_EQ(window->TemplateButtons.size(), 1);
    EXPECT_EQ(window->TemplateButtons.at(0)->text(), QStringLiteral("Added meanwhile"));
}

} // namespace
