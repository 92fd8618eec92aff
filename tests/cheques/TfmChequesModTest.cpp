// The cheques window driven offscreen on a real database: which cheques its
// list shows through each filter and the search (the user's groups and the
// accounts the user may see only), the delete button's rule and its second
// look when pressed, the details change, the missing settings accounts, and
// the right re-checked by every handler that writes.

#include "ChequeFixture.h"

#include "ChequeOperations.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "Formatting.h"
#include "RightCheck.h"
#include "ScriptedPrompts.h"
#include "TfmAccountsTree.h"
#include "TfmChequesMod.h"
#include "TfmDocumentsMod.h"
#include "TfmErrorDlg.h"
#include "TfmInsertCheque.h"
#include "TfmModifyCheque.h"
#include "TfmNewDocument.h"
#include "UserInput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <functional>

namespace {

using testdb::exec;

class TfmChequesModTest : public ChequeFixture
{
protected:
    ScopedScriptedPrompts prompts;
    TfmChequesMod* window = nullptr;

    void SetUp() override
    {
        ChequeFixture::SetUp();
        fmAccountsTree = new TfmAccountsTree();
        // A branch private to the other group, with an account under it.
        execAll({
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType, IsPrivate, GroupID) values (30, 0, 'Secret', 1, '3', 2, 1, 20)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (31, 30, 'Hidden', 1, '31', 1)",
            "insert into Roles (RoleName, Functions) values ('chqreader', 'chqrdr')",
            "update Users set Role = 'chqreader' where UserID = 502",
        });
        conn->transaction()->commit();
    }

    void TearDown() override
    {
        if (window)
            window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete fmInsertCheque;
        fmInsertCheque = nullptr;
        delete fmModifyCheque;
        fmModifyCheque = nullptr;
        delete fmAccountsTree;
        fmAccountsTree = nullptr;
        ChequeFixture::TearDown();
    }

    void open()
    {
        window = new TfmChequesMod();
        window->show();
    }

    // An outgoing cheque of the clerk's group with its own account number
    // and details, committed as the entry dialog leaves it.
    int add(int number, const QString& details, const QString& accountNo = QStringLiteral("456"),
            TChequeDirection direction = TChequeDirection::cdOutgoing, int debit = Supplier, int bank = 0)
    {
        int credit = OrigAcc;
        if (direction == TChequeDirection::cdIncoming) {
            debit = RecAcc;
            credit = Customer;
        } else if (direction == TChequeDirection::cdLocalOutgoing) {
            credit = BankAcc;   // the bank's own account, as the entry dialog gives it
        }
        int entry = 0;
        const int id = store->InsertCheque(Group, bank ? bank : bankID, number, accountNo, QStringLiteral("Payee"), 100,
                                           today(), today(), credit, debit, direction, details,
                                           QStringLiteral("البنك العربي"), entry, true);
        EXPECT_GT(id, 0) << store->GetLastError().toStdString();
        return id;
    }

    // The cheque numbers the grid shows, top to bottom, joined by ",".
    std::string shown() const { return numbers().join(QLatin1Char(',')).toStdString(); }
    QStringList numbers() const
    {
        QStringList r;
        for (int row = 0; row < window->sgCheques->rowCount(); ++row)
            r << window->sgCheques->item(row, TfmChequesMod::ColNum)->text();
        return r;
    }

    void search(const QString& text)
    {
        typeText(window->edSearch, text);
        QTest::keyClick(window->edSearch, Qt::Key_Return);
    }

    void select(int chequeID)
    {
        for (int row = 0; row < window->sgCheques->rowCount(); ++row)
            if (window->sgCheques->item(row, TfmChequesMod::ColID)->text() == QString::number(chequeID)) {
                const QRect r = window->sgCheques->visualItemRect(window->sgCheques->item(row, 1));
                QTest::mouseClick(window->sgCheques->viewport(), Qt::LeftButton, {}, r.center());
                return;
            }
        ADD_FAILURE() << "cheque " << chequeID << " is not listed";
    }

    // Clicks Button, which opens the operation dialog; Steps fill it, then
    // "إتمام العملية" is pressed (or the dialog cancelled). True when the
    // dialog came.
    bool inOperation(QPushButton* Button, const std::function<void(TfmModifyCheque*)>& Steps = {},
                     bool Confirm = true)
    {
        bool shown = false;
        QTimer::singleShot(0, [&] {
            TfmModifyCheque* d = fmModifyCheque;
            if (!d || !d->isVisible())
                return;
            shown = true;
            if (Steps)
                Steps(d);
            if (Confirm)
                QTest::mouseClick(d->bbOk, Qt::LeftButton);
            if (d->isVisible())
                d->reject();
        });
        QTest::mouseClick(Button, Qt::LeftButton);
        return shown;
    }

    int count(const QString& sql, int id)
    {
        return value(sql, {{QStringLiteral("C"), id}}).toInt();
    }

    // A check box toggled from the keyboard.
    static void tick(QCheckBox* box)
    {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Space);
    }

    static void chooseFrom(QComboBox* combo, int index)
    {
        combo->setFocus();
        combo->setCurrentIndex(index);
    }
};

// The same on each engine.
class ChequesListModes : public TfmChequesModTest, public ::testing::WithParamInterface<TestDatabase::Mode>
{
protected:
    TestDatabase::Mode mode() const override { return GetParam(); }
    void SetUp() override
    {
        ZELKAF_SKIP_WITHOUT_SERVER(GetParam());
        TfmChequesModTest::SetUp();
    }
};

// A local cheque of the clerk's group on a bank whose own account lies in a
// branch private to another group (a local cheque posts nothing, so no line
// names the account). A member of both groups tries every delete of the
// account there is: the chart's, the accounts grid's, the routine's own and
// the bank's; each is refused, and after each the clerk, an outsider, finds
// nothing in the cheques window or its search. A cheque whose account is
// gone all the same (an older release's data) is listed to the
// administrator alone.
TEST_P(ChequesListModes, APrivateAccountsChequeOutlivesNoDeleteAndNoOutsiderSeesIt)
{
    execAll({
        "insert into Roles (RoleName, Functions) values ('keeper', 'chq,accadm')",
        "insert into Roles (RoleName, Functions) values ('admins', 'sysadm,chq')",
        "insert into Users (UserID, Login, FullName, Role) values (503, 'Member', 'In both groups', 'keeper')",
        "insert into Users (UserID, Login, FullName, Role) values (504, 'Chief', 'The administrator', 'admins')",
        "insert into UserGroups (UserID, GroupID) values (503, 10)",
        "insert into UserGroups (UserID, GroupID) values (503, 20)",
        "insert into UserGroups (UserID, GroupID) values (504, 10)",
    });
    conn->transaction()->commit();
    dmData->Commit();
    const int hiddenAccount = 31;
    login(503, QStringLiteral("Member"), QStringLiteral("keeper"));
    const int bank = addBank(QStringLiteral("Private bank"), hiddenAccount);
    int entry = 0;
    const int cheque = store->InsertCheque(Group, bank, 301, QStringLiteral("456"), QStringLiteral("Payee"), 100, today(),
                                           today(), hiddenAccount, -1, TChequeDirection::cdLocalOutgoing,
                                           QStringLiteral("private cheque"), QStringLiteral("Private bank"), entry, true);
    ASSERT_GT(cheque, 0) << store->GetLastError().toStdString();
    add(303, QStringLiteral("plain"));

    auto reopen = [this] {
        if (window) {
            window->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        open();
    };
    // The list at opening and what a search for the cheque's details and
    // its number finds, as the user logged in sees them.
    auto seen = [&] {
        reopen();
        std::string all = shown();
        search(QStringLiteral("private"));
        all += "/" + shown();
        search(QStringLiteral("301"));
        return all + "/" + shown();
    };
    auto outsiderSeesNothing = [&](const char* step) {
        SCOPED_TRACE(step);
        login(ClerkID, QStringLiteral("Clerk"), QStringLiteral("teller"));
        EXPECT_EQ(seen(), "303//");
        login(503, QStringLiteral("Member"), QStringLiteral("keeper"));
    };
    outsiderSeesNothing("registered");
    EXPECT_EQ(seen(), "303,301/301/301") << "the member sees it";

    // The chart's delete: refused as an account with lines is, naming what
    // holds it.
    fmAccountsTree->ShowTree(QString(), -1, false, true, -1, false);
    fmAccountsTree->show();
    fmAccountsTree->edSearch->clear();
    QTest::keyClicks(fmAccountsTree->edSearch, QStringLiteral("31"));
    QTest::mouseClick(fmAccountsTree->bbSearch, Qt::LeftButton);
    ASSERT_EQ(fmAccountsTree->TreeView1->currentIndex().data().toString(), QStringLiteral("[31] Hidden"));
    prompts->answerQuestion(true);
    fmAccountsTree->lmDelete->trigger();
    EXPECT_TRUE(fmErrorDlg->isVisible());
    EXPECT_EQ(fmErrorDlg->stTitle->text(), QStringLiteral("لم يتم حذف الحساب"));
    EXPECT_EQ(fmErrorDlg->meDetail->toPlainText(), QStringLiteral("لا يُمكن حذف الحساب، فهو مستخدم في: شيكات، بنوك"));
    fmErrorDlg->close();
    fmAccountsTree->hide();
    outsiderSeesNothing("the chart's delete");

    // The accounts grid's delete, saved.
    FbQuery* grid = dmData->sqEditAccounts;
    grid->setParam(QStringLiteral("UserID"), 503);
    grid->open();
    ASSERT_TRUE(grid->locate(QStringLiteral("ACCOUNTID"), hiddenAccount));
    grid->deleteRow();
    EXPECT_FALSE(dmData->ApplyEditAccounts());
    grid->cancelUpdates();
    grid->close();
    outsiderSeesNothing("the grid's delete");

    // The routine itself, and the bank under the cheque.
    EXPECT_FALSE(dmData->DeleteAccount(hiddenAccount));
    dmData->Commit();
    EXPECT_FALSE(store->DeleteBank(bank));
    dmData->SQLTransaction1->rollback();
    outsiderSeesNothing("the routine's delete and the bank's");
    EXPECT_EQ(count(QStringLiteral("select count(*) from Accounts where AccountID = :C"), hiddenAccount), 1);

    // An older release, before the accounts' keys, deleted the account all
    // the same.
    dmData->Commit();
    // The store's statements on the banks let go, so that their keys can go.
    store = std::make_unique<TCheque>(dmData->IBConnection1, dmData->SQLTransaction1);
    for (const char* key : {"alter table Cheques drop constraint FK_CHEQUES_CREDITACCID",
                            "alter table Banks drop constraint FK_BANKS_ACCOUNTID"}) {
        exec(conn, QString::fromLatin1(key));
        conn->transaction()->commit();
    }
    exec(conn, QStringLiteral("delete from Accounts where AccountID = :C"), {{QStringLiteral("C"), hiddenAccount}});
    conn->transaction()->commit();
    outsiderSeesNothing("its account gone");
    EXPECT_EQ(seen(), "303//") << "the member no more than anyone";
    login(504, QStringLiteral("Chief"), QStringLiteral("admins"));
    EXPECT_EQ(seen(), "303,301/301/301") << "the administrator, to deal with it";
    select(cheque);
    EXPECT_TRUE(prompts->messages().empty());
}

TEST_F(TfmChequesModTest, TheListShowsTheNewestChequesOfTheUsersGroupsThroughItsFilters)
{
    TBankInfo second;
    second.BankName = QStringLiteral("Second bank");
    second.AccountID = BankAcc;
    second.OrigAccountID = OrigAcc;
    second.ReceivedAccountID = RecAcc;
    ASSERT_TRUE(store->InsertBank(second));
    // Another group's bank, which the bank filter does not offer, added by
    // a member of that group.
    TBankInfo theirs = second;
    theirs.BankName = QStringLiteral("Their bank");
    theirs.GroupID = OtherGroup;
    dmData->Commit();
    login(OtherID, QStringLiteral("Other"), QStringLiteral("teller"));
    ASSERT_TRUE(store->InsertBank(theirs)) << store->GetLastError().toStdString();
    dmData->Commit();
    login(ClerkID, QStringLiteral("Clerk"), QStringLiteral("teller"));
    const int secondBank = value(QStringLiteral("select BankID from Banks where BankName = 'Second bank'")).toInt();
    ASSERT_GT(secondBank, 0);

    add(101, QStringLiteral("rent abc 4521"), QStringLiteral("4521"));
    add(4521, QStringLiteral("fees"), QStringLiteral("456"), TChequeDirection::cdIncoming);
    add(102, QStringLiteral("salary"), QStringLiteral("456"), TChequeDirection::cdLocalOutgoing, -1);
    const int cashed = add(103, QStringLiteral("paid"));
    ASSERT_TRUE(store->SetState(cashed, ChequeState::Cashed, QString()));
    dmData->Commit();
    const int otherGroup = add(4521, QStringLiteral("other group"));
    add(106, QStringLiteral("long account"), QStringLiteral("98765432109876543210"));
    const int hidden = add(107, QStringLiteral("hidden payee"));
    const int noGroup = add(108, QStringLiteral("no group"));
    add(109, QStringLiteral("second bank"), QStringLiteral("456"), TChequeDirection::cdOutgoing, Supplier, secondBank);
    if (conn->transaction()->isActive())
        conn->transaction()->commit();   // its snapshot would not see the new cheques
    exec(conn, QStringLiteral("update Cheques set GroupID = 20 where ChequeID = :C"), {{QStringLiteral("C"), otherGroup}});
    exec(conn, QStringLiteral("update Cheques set GroupID = null where ChequeID = :C"), {{QStringLiteral("C"), noGroup}});
    exec(conn, QStringLiteral("update Cheques set DebitAccID = 31 where ChequeID = :C"), {{QStringLiteral("C"), hidden}});
    conn->transaction()->commit();

    open();
    // At opening: the waiting cheques of every direction, newest first; not
    // the other group's, the one without a group, nor the one whose payee
    // lies in a branch the clerk may not see.
    EXPECT_EQ(shown(), "109,106,102,4521,101");
    EXPECT_EQ(window->sgCheques->item(2, TfmChequesMod::ColDirection)->text(), QStringLiteral("صادر محلي"));
    EXPECT_EQ(window->sgCheques->item(3, TfmChequesMod::ColDirection)->text(), QStringLiteral("وارد"));
    EXPECT_EQ(window->sgCheques->item(0, TfmChequesMod::ColValue)->text(), FormatAmount(100));

    chooseFrom(window->cbChequeTypes, 2);
    EXPECT_EQ(shown(), "4521");
    QTest::mouseClick(window->bbLastCheques, Qt::LeftButton);
    EXPECT_EQ(shown(), "109,106,103,102,4521,101");
    chooseFrom(window->cbChequeState, ChequeState::Cashed);
    EXPECT_EQ(shown(), "103");
    QTest::mouseClick(window->bbTodayCheques, Qt::LeftButton);
    EXPECT_EQ(shown(), "109,106,102,4521,101");

    // A bank: nothing until one is chosen, then that bank's cheques.
    tick(window->cxOrigBanks);
    ASSERT_TRUE(window->cxOrigBanks->isChecked());
    EXPECT_EQ(numbers().size(), 5);
    ASSERT_EQ(window->cbBanks->count(), 2);
    EXPECT_EQ(window->cbBanks->findText(QStringLiteral("Their bank")), -1);
    chooseFrom(window->cbBanks, window->BankIDs.indexOf(secondBank));
    EXPECT_EQ(shown(), "109");

    // The search: a number or an account number, a text in the details;
    // the filters step aside and the groups still hold.
    struct Case { QString text; QStringList numbers; };
    const Case cases[] = {
        {QStringLiteral("4521"), {"101", "4521"}},
        {QStringLiteral(" 4521"), {"101"}},
        {QStringLiteral("abc"), {"101"}},
        {QStringLiteral("98765432109876543210"), {"106"}},   // longer than a number: the account only
        // Arabic digits are the same numbers, the account's too.
        {QStringLiteral("٤٥٢١"), {"101", "4521"}},
        {QStringLiteral("٩٨٧٦٥٤٣٢١٠٩٨٧٦٥٤٣٢١٠"), {"106"}},
        {QStringLiteral("other group"), {}},
        {QStringLiteral("paid"), {"103"}},
    };
    for (const Case& c : cases) {
        search(c.text);
        QStringList found = numbers();
        found.sort();
        EXPECT_EQ(found.join(QLatin1Char(',')).toStdString(), c.numbers.join(QLatin1Char(',')).toStdString()) << c.text.toStdString();
        EXPECT_FALSE(window->cxOrigBanks->isChecked());
    }
    EXPECT_TRUE(prompts->messages().empty());

    // A client's cheques, whatever their state and direction.
    tick(window->cxClient);
    EXPECT_TRUE(window->bbSelectAccount->isVisible());
    pickAccount(window->bbSelectAccount, Customer);
    EXPECT_EQ(window->ClientAccountID, Customer);
    EXPECT_EQ(shown(), "4521");
}

TEST_F(TfmChequesModTest, DeleteFollowsTheRowAndLooksAgainWhenPressed)
{
    const int id = add(101, QStringLiteral("rent"));
    const int other = add(102, QStringLiteral("theirs"));
    exec(conn, QStringLiteral("update Cheques set UserID = 501 where ChequeID = :C"), {{QStringLiteral("C"), other}});
    conn->transaction()->commit();
    open();
    QTest::mouseClick(window->bbLastCheques, Qt::LeftButton);

    struct Case { const char* change; bool enabled; };
    const Case cases[] = {
        {"update Cheques set StateID = 1", true},
        {"update Cheques set StateID = 2", true},
        {"update Cheques set StateID = 3", false},
        {"update Cheques set StateID = 4", false},
        {"update Cheques set StateID = 5", false},
        {"update Cheques set StateID = 2, UpdatedTime = dateadd(-25 hour to current_timestamp)", false},
        {"update Cheques set StateID = 2, UpdatedTime = dateadd(-23 hour to current_timestamp)", true},
    };
    for (const Case& c : cases) {
        exec(conn, QString::fromUtf8(c.change) + QStringLiteral(" where ChequeID = :C"), {{QStringLiteral("C"), id}});
        conn->transaction()->commit();
        QTest::mouseClick(window->bbGetCheques, Qt::LeftButton);
        select(other);
        EXPECT_FALSE(window->bbDelete->isEnabled()) << "another user's cheque";
        select(id);
        EXPECT_EQ(window->bbDelete->isEnabled(), c.enabled) << c.change;
    }

    // Another user returns it while the button still shows: the press looks
    // again and refuses.
    ASSERT_TRUE(window->bbDelete->isEnabled());
    exec(conn, QStringLiteral("update Cheques set StateID = 3 where ChequeID = :C"), {{QStringLiteral("C"), id}});
    conn->transaction()->commit();
    QTest::mouseClick(window->bbDelete, Qt::LeftButton);
    EXPECT_EQ(prompts->lastText(), QStringLiteral("لا يمكن حذف هذا الشيك: يُحذف فقط الشيك الذي أدرجه المستخدم نفسه "
                                                  "قبل أقل من 24 ساعة وهو في الانتظار أو مصروف"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from Cheques where ChequeID = :C"), {{QStringLiteral("C"), id}}).toInt(), 1);
    EXPECT_FALSE(window->bbDelete->isEnabled());

    // Waiting again: the question, then the cheque goes with its entry.
    exec(conn, QStringLiteral("update Cheques set StateID = 1 where ChequeID = :C"), {{QStringLiteral("C"), id}});
    conn->transaction()->commit();
    QTest::mouseClick(window->bbGetCheques, Qt::LeftButton);
    select(id);
    ASSERT_TRUE(window->bbDelete->isEnabled());
    prompts->answerQuestion(true);
    QTest::mouseClick(window->bbDelete, Qt::LeftButton);
    EXPECT_EQ(value(QStringLiteral("select count(*) from Cheques where ChequeID = :C"), {{QStringLiteral("C"), id}}).toInt(), 0);
    EXPECT_EQ(shown(), "102");
}

TEST_F(TfmChequesModTest, TheDetailsChangeRewritesOnlyTheInsertionEntry)
{
    const int outgoing = add(101, QStringLiteral("rent"));
    const int local = add(102, QStringLiteral("salary"), QStringLiteral("456"), TChequeDirection::cdLocalOutgoing, -1);
    open();

    select(outgoing);
    prompts->answerInput(QStringLiteral("rent for May"));
    QTest::mouseClick(window->bbChangeDetails, Qt::LeftButton);
    EXPECT_EQ(value(QStringLiteral("select Details from Cheques where ChequeID = :C"), {{QStringLiteral("C"), outgoing}}).toString(),
              QStringLiteral("rent for May"));
    const int entry = value(QStringLiteral("select EntryID from ChequeTrans where ChequeID = :C"), {{QStringLiteral("C"), outgoing}}).toInt();
    EXPECT_EQ(value(QStringLiteral("select count(*) from Trans where EntryID = :E and Details = 'rent for May'"),
                    {{QStringLiteral("E"), entry}}).toInt(), 2);

    // Cancelled: nothing changes. A local cheque has no entry to rewrite.
    select(local);
    prompts->answerInput(QString(), false);
    QTest::mouseClick(window->bbChangeDetails, Qt::LeftButton);
    prompts->answerInput(QStringLiteral("salary for May"));
    QTest::mouseClick(window->bbChangeDetails, Qt::LeftButton);
    EXPECT_EQ(value(QStringLiteral("select Details from Cheques where ChequeID = :C"), {{QStringLiteral("C"), local}}).toString(),
              QStringLiteral("salary for May"));
    EXPECT_TRUE(prompts->messages().empty());
    EXPECT_TRUE(prompts->allAnswersUsed());
}

TEST_F(TfmChequesModTest, AChequeNeedsBothChequeAccountsOfTheSettings)
{
    open();
    for (int unset : {0, -1}) {
        fmMain->RecChequesAccID = unset;
        prompts->clear();
        QTest::mouseClick(window->bbAddOrigCheque, Qt::LeftButton);
        EXPECT_EQ(prompts->lastText(), TfmChequesMod::MissingAccountsText) << unset;
        EXPECT_TRUE(fmInsertCheque == nullptr || !fmInsertCheque->isVisible());
    }
}

TEST_F(TfmChequesModTest, EveryWriterRefusesAUserWithoutTheRight)
{
    const int id = add(101, QStringLiteral("rent"));
    login(ReaderID, QStringLiteral("Reader"), QStringLiteral("chqreader"));
    open();
    ASSERT_EQ(shown(), "101");   // the reader sees the group's cheques
    for (QWidget* b : std::initializer_list<QWidget*>{
             window->bbAddOrigCheque, window->bbPayCheque, window->bbChequeRD, window->bbWithdrawCheque,
             window->bbDelayCheque, window->bbRev, window->bbChangeDetails, window->laAddNewDoc, window->Label3})
        EXPECT_TRUE(b->isHidden()) << b->objectName().toStdString();
    EXPECT_FALSE(window->bbDelete->isEnabled());
    select(id);
    EXPECT_FALSE(window->bbDelete->isEnabled());

    const std::pair<const char*, std::function<void()>> handlers[] = {
        {"add", [&] { window->bbAddOrigChequeClick(); }},
        {"pay", [&] { window->bbPayChequeClick(); }},
        {"return", [&] { window->bbChequeRDClick(); }},
        {"withdraw", [&] { window->bbWithdrawChequeClick(); }},
        {"delay", [&] { window->bbDelayChequeClick(); }},
        {"reverse", [&] { window->bbRevClick(); }},
        {"delete", [&] { window->bbDeleteClick(); }},
        {"details", [&] { window->bbChangeDetailsClick(); }},
        {"new document", [&] { window->laAddNewDocClick(); }},
        {"link document", [&] { window->Label3Click(); }},
    };
    for (const auto& [name, handler] : handlers) {
        prompts->clear();
        handler();
        EXPECT_EQ(prompts->lastText(), QString::fromUtf8(NoRightText)) << name;
        EXPECT_EQ(prompts->messages().size(), 1u) << name;
    }
    EXPECT_EQ(value(QStringLiteral("select StateID || '|' || Details || '|' || (select count(*) from ChequeTrans) from Cheques")).toString(),
              QStringLiteral("1|rent|1"));
    EXPECT_TRUE(fmInsertCheque == nullptr || !fmInsertCheque->isVisible());
}

TEST_F(TfmChequesModTest, TheSelectedChequesDocumentsAreAddedLinkedAndBrowsed)
{
    dmData->onAttachmentBaseName = [this] { return db->folder() + QStringLiteral("/mainAttachments"); };
    fmNewDocument = new TfmNewDocument();
    const QString file = db->folder() + QStringLiteral("/cheque.pdf");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF cheque");
    }
    execAll({"insert into Documents (DocumentID, Title, FileName, GroupID, Contents) values (40, 'scan', 'scan.pdf', 10, 'x')"});
    conn->transaction()->commit();
    const int rent = add(101, QStringLiteral("rent"));
    const int fee = add(102, QStringLiteral("fee"));
    auto links = [this] {
        conn->transaction()->commit();
        return testdb::rows(conn, QStringLiteral("select cd.ChequeID, d.Title from ChequeDocuments cd inner join Documents d "
                                        "on d.DocumentID = cd.DocumentID order by cd.ChequeID, d.DocumentID"));
    };
    auto clickLink = [](QLabel* l) { QTest::mouseClick(l, Qt::LeftButton, {}, l->rect().center()); };

    // The cheques right alone: documents are out of reach; reading them
    // browses only, adding needs the documents' writing right too.
    struct Rights { const char* functions; bool add; bool link; bool browse; };
    const Rights cases[] = {
        {"chq", false, false, false},
        {"chqrdr,docrdr", false, false, true},
        {"chq,docrdr", false, true, true},
        {"chq,doc", true, true, true},
    };
    for (const Rights& c : cases) {
        SCOPED_TRACE(c.functions);
        exec(conn, QStringLiteral("update Roles set Functions = :F where RoleName = 'teller'"),
             {{QStringLiteral("F"), QString::fromUtf8(c.functions)}});
        conn->transaction()->commit();
        login(ClerkID, QStringLiteral("Clerk"), QStringLiteral("teller"));
        open();
        EXPECT_EQ(window->laAddNewDoc->isEnabled() && !window->laAddNewDoc->isHidden(), c.add);
        EXPECT_EQ(window->Label3->isEnabled() && !window->Label3->isHidden(), c.link);
        EXPECT_EQ(window->laBrowseDocs->isEnabled(), c.browse);
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        window = nullptr;
    }
    open();

    // A new file archived with the cheque's details and linked to it.
    select(rent);
    prompts->answerOpenFile(file);
    QString presetTitle;
    QTimer::singleShot(0, [&] {
        presetTitle = fmNewDocument->edTitle->text();
        fmNewDocument->edTitle->setText(QStringLiteral("rent cheque scan"));
        QTest::mouseClick(fmNewDocument->bbAdd, Qt::LeftButton);
        if (fmNewDocument->isVisible())
            fmNewDocument->reject();
    });
    clickLink(window->laAddNewDoc);
    EXPECT_EQ(prompts->lastText(), QStringLiteral("تمت إضافة الوثيقة"));
    EXPECT_EQ(presetTitle, QStringLiteral("rent"));
    EXPECT_EQ(links(), QStringList{QStringLiteral("%1|rent cheque scan").arg(rent)});

    // An archived document picked for the other cheque.
    select(fee);
    bool picked = false;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* picker = qobject_cast<TfmDocumentsMod*>(w); picker && picker->isVisible()) {
                for (int r = 0; r < picker->DBGrid1->rowCount(); ++r)
                    if (picker->DBGrid1->item(r, TfmDocumentsMod::ColTitle)->text() == QStringLiteral("scan")) {
                        picker->DBGrid1->setCurrentCell(r, TfmDocumentsMod::ColTitle);
                        picked = true;
                        QTest::mouseClick(picker->bbSelect, Qt::LeftButton);
                    }
                if (picker->isVisible())
                    picker->reject();
            }
    });
    clickLink(window->Label3);
    EXPECT_TRUE(picked);
    EXPECT_EQ(links(), (QStringList{QStringLiteral("%1|rent cheque scan").arg(rent), QStringLiteral("%1|scan").arg(fee)}));

    // Browsing opens the documents module on the cheque's document.
    clickLink(window->laBrowseDocs);
    auto* documents = fmMain->paYard->findChild<TfmDocumentsMod*>();
    ASSERT_NE(documents, nullptr);
    EXPECT_EQ(documents->CurrentDocumentID(), 40);

    delete fmNewDocument;
    fmNewDocument = nullptr;
}

TEST_F(TfmChequesModTest, ReversingPaidChequesOfEveryDirectionUndoesThemAndFitsLongDetails)
{
    // The details of the outgoing cheque leave fewer than the prefix's nine
    // characters free in a line of 200.
    const QString longDetails = QString(196, QChar(0x0634));
    const int incoming = add(201, QStringLiteral("sale"), QStringLiteral("456"), TChequeDirection::cdIncoming);
    const int local = add(202, QStringLiteral("wages"), QStringLiteral("456"), TChequeDirection::cdLocalOutgoing, -1);
    const int outgoing = add(203, longDetails);
    open();

    // Paid through the window: the incoming cheque into the bank, the local
    // one to the supplier chosen in the dialog, the outgoing one as it is.
    select(incoming);
    ASSERT_TRUE(inOperation(window->bbPayCheque));
    select(local);
    ASSERT_TRUE(inOperation(window->bbPayCheque, [](TfmModifyCheque* d) { pickAccount(d->bbSelectAccount, Supplier); }));
    select(outgoing);
    ASSERT_TRUE(inOperation(window->bbPayCheque, [](TfmModifyCheque* d) { d->edDetails->setText(QStringLiteral("paid")); }));
    for (int id : {incoming, local, outgoing})
        ASSERT_EQ(count(QStringLiteral("select StateID from Cheques where ChequeID = :C"), id), ChequeState::Cashed) << id;
    // The outgoing cheque's details became the pay's text; give it back its
    // long details as the details change does.
    QTest::mouseClick(window->bbLastCheques, Qt::LeftButton);
    select(outgoing);
    prompts->answerInput(longDetails);
    QTest::mouseClick(window->bbChangeDetails, Qt::LeftButton);

    QTest::mouseClick(window->bbLastCheques, Qt::LeftButton);
    for (int id : {incoming, local, outgoing}) {
        SCOPED_TRACE(id);
        select(id);
        prompts->answerQuestion(true);
        QTest::mouseClick(window->bbRev, Qt::LeftButton);
        EXPECT_EQ(prompts->lastText(), QStringLiteral("تم عكس القيد المزدوج للشيك"));
        EXPECT_EQ(count(QStringLiteral("select StateID from Cheques where ChequeID = :C"), id), ChequeState::Reversed);
    }
    EXPECT_FALSE(fmErrorDlg->isVisible());

    // Nothing of the three is left on any account.
    EXPECT_EQ(value(QStringLiteral("select count(*) from (select AccountID from Trans group by AccountID "
                                   "having sum(Debit) <> sum(Credit))")).toInt(), 0);
    // The long details: the title whole, the lines cut to their 200 characters.
    const QString text = QStringLiteral("عكس شيك: ") + longDetails;
    const int entry = count(QStringLiteral("select max(EntryID) from ChequeTrans where ChequeID = :C"), outgoing);
    EXPECT_EQ(value(QStringLiteral("select Title from TransTitles where EntryID = :C"), {{QStringLiteral("C"), entry}}).toString(),
              text);
    conn->transaction()->commit();
    EXPECT_EQ(testdb::rows(conn, QStringLiteral("select AccountID, Debit, Credit, Details from Trans where EntryID = :E "
                                                "order by TransID"), {{QStringLiteral("E"), entry}}),
              (QStringList{QStringLiteral("5|0|100|") + text.left(200), QStringLiteral("2|100|0|") + text.left(200)}));
}

TEST_F(TfmChequesModTest, ARefusedOperationLeavesTheListAsItIs)
{
    add(301, QStringLiteral("later"));
    const int notDue = value(QStringLiteral("select max(ChequeID) from Cheques")).toInt();
    exec(conn, QStringLiteral("update Cheques set ChequeDate = dateadd(3 day to current_date) where ChequeID = :C"),
         {{QStringLiteral("C"), notDue}});
    conn->transaction()->commit();
    const int due = add(302, QStringLiteral("now"));
    open();
    ASSERT_EQ(shown(), "302,301");
    // Meanwhile another user's cheque is committed; a refresh would show it.
    add(303, QStringLiteral("theirs"));

    select(notDue);
    QTest::mouseClick(window->bbPayCheque, Qt::LeftButton);
    EXPECT_EQ(prompts->lastText(), QStringLiteral("هذا الشيك لايمكن صرفه، حيث أن وقت الصرف لم يحن بعد"));
    QTest::mouseClick(window->bbChequeRD, Qt::LeftButton);
    EXPECT_EQ(prompts->lastText(), QStringLiteral("هذا الشيك لايمكن تحويله إلى شيك مرتد، حيث أن وقت الصرف لم يحن بعد"));
    QTest::mouseClick(window->bbRev, Qt::LeftButton);
    EXPECT_EQ(prompts->lastText(), QStringLiteral("يُمكن فقط عكس الشيك الذي تم صرفه"));
    EXPECT_EQ(shown(), "302,301");
    EXPECT_FALSE(fmModifyCheque && fmModifyCheque->isVisible());

    // A dialog that was shown and cancelled lists again.
    select(due);
    ASSERT_TRUE(inOperation(window->bbPayCheque, {}, false));
    EXPECT_EQ(shown(), "303,302,301");
    EXPECT_EQ(count(QStringLiteral("select StateID from Cheques where ChequeID = :C"), due), ChequeState::Waiting);
}

// A cheque is listed and operated only by a user who may see every account
// its operations would post to: its bank's own, local, outgoing and
// incoming cheques accounts as well as its own two.
TEST_F(TfmChequesModTest, AChequeWhoseBankNamesAnAccountTheUserMayNotSeeIsNeitherListedNorOperated)
{
    const int open1 = add(401, QStringLiteral("public bank"));
    const char* const columns[] = {"AccountID", "LocalAccountID", "OrigAccountID", "ReceivedAccountID"};
    int number = 410;
    for (const char* column : columns) {
        SCOPED_TRACE(column);
        const int bank = addBank(QStringLiteral("Secret bank"), BankAcc);
        testdb::exec(conn, QStringLiteral("update Banks set %1 = 31 where BankID = :B").arg(QLatin1String(column)),
                     {{QStringLiteral("B"), bank}});
        conn->transaction()->commit();
        dmData->Commit();
        const int secret = add(++number, QStringLiteral("secret bank"), QStringLiteral("456"),
                               TChequeDirection::cdOutgoing, Supplier, bank);
        open();
        EXPECT_EQ(shown(), "401");
        search(QString::number(number));
        EXPECT_EQ(shown(), "");
        prompts->clear();
        for (auto handler : {&ChequeOperations::PayCheque, &ChequeOperations::DelayCheque,
                             &ChequeOperations::ReverseCheque, &ChequeOperations::DeleteCheque}) {
            EXPECT_EQ(handler(window, *store, secret), ChequeOperations::Handled::Stopped);
            EXPECT_EQ(prompts->lastText(), TCheque::HiddenChequeText());
        }
        EXPECT_FALSE(fmModifyCheque && fmModifyCheque->isVisible());
        ChequeOperations::Request pay;
        pay.ChequeID = secret;
        pay.Operation = ChequeOperation::Pay;
        const ChequeOperations::Outcome outcome = ChequeOperations::Apply(*store, pay);
        EXPECT_FALSE(outcome.done());
        EXPECT_EQ(outcome.Message, TCheque::HiddenChequeText());
        EXPECT_EQ(value(QStringLiteral("select StateID from Cheques where ChequeID = %1").arg(secret)).toInt(),
                  ChequeState::Waiting);
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    open();
    select(open1);
    QString shownAccount;
    ASSERT_TRUE(inOperation(window->bbDelayCheque, [&](TfmModifyCheque* d) { shownAccount = d->edBankAccount->text(); },
                            false));
    EXPECT_EQ(shownAccount, QStringLiteral("[12] Bank"));
}

TEST_F(TfmChequesModTest, AnOperationOnAChequeWhoseBankIsGoneIsToldAndShowsNoDialog)
{
    const int gone = addBank(QStringLiteral("Closed bank"), BankAcc);
    const int id = add(501, QStringLiteral("closed"), QStringLiteral("456"), TChequeDirection::cdOutgoing, Supplier, gone);
    open();
    ASSERT_EQ(shown(), "501");
    // A database whose cheques do not hold their banks, and the bank deleted
    // by another user once the list was read.
    exec(conn, QStringLiteral("alter table Cheques drop constraint FK_CHEQUES_1"));
    conn->transaction()->commit();
    exec(conn, QStringLiteral("delete from Banks where BankID = :B"), {{QStringLiteral("B"), gone}});
    conn->transaction()->commit();
    dmData->Commit();   // another module of this user ended the shared transaction meanwhile

    select(id);
    EXPECT_FALSE(inOperation(window->bbPayCheque));
    ASSERT_TRUE(fmErrorDlg->isVisible());
    EXPECT_EQ(fmErrorDlg->stTitle->text(), QStringLiteral("خطأ أثناء قراءة معلومات البنك"));
    EXPECT_EQ(fmErrorDlg->meDetail->toPlainText(), QStringLiteral("رقم البنك غير موجود"));
    // Nothing written; the list read again no longer shows the cheque.
    EXPECT_EQ(count(QStringLiteral("select count(*) from ChequeTrans where ChequeID = :C"), id), 1);
    EXPECT_EQ(count(QStringLiteral("select StateID from Cheques where ChequeID = :C"), id), ChequeState::Waiting);
    EXPECT_EQ(shown(), "");
}

TEST_F(TfmChequesModTest, DeletingAChequeTakesItsDocumentLinksOrIsRefusedBeforeTheOpenDate)
{
    const int linked = add(601, QStringLiteral("scanned"));
    const int closed = add(602, QStringLiteral("closed"));
    const int entry = count(QStringLiteral("select EntryID from ChequeTrans where ChequeID = :C"), linked);
    execAll({"insert into Documents (DocumentID, Title, FileName, GroupID, Contents) values (40, 'scan', 'scan.pdf', 10, 'x')",
             "insert into Documents (DocumentID, Title, FileName, GroupID, Contents) values (41, 'slip', 'slip.pdf', 10, 'x')"});
    exec(conn, QStringLiteral("insert into TransDocuments (EntryID, DocumentID) values (:E, 40)"), {{QStringLiteral("E"), entry}});
    exec(conn, QStringLiteral("insert into ChequeDocuments (ChequeID, DocumentID) values (:C, 41)"), {{QStringLiteral("C"), linked}});
    // The second cheque's entry lies before the open date.
    exec(conn, QStringLiteral("update Trans set TransTime = '2019-12-31' where EntryID in "
                              "(select EntryID from ChequeTrans where ChequeID = :C)"), {{QStringLiteral("C"), closed}});
    exec(conn, QStringLiteral("update TransTitles set TransTime = '2019-12-31' where EntryID in "
                              "(select EntryID from ChequeTrans where ChequeID = :C)"), {{QStringLiteral("C"), closed}});
    conn->transaction()->commit();
    open();

    select(closed);
    ASSERT_TRUE(window->bbDelete->isEnabled());
    prompts->answerQuestion(true);
    QTest::mouseClick(window->bbDelete, Qt::LeftButton);
    ASSERT_TRUE(fmErrorDlg->isVisible());
    EXPECT_EQ(fmErrorDlg->stTitle->text(), QStringLiteral("لم يتم الحذف"));
    EXPECT_EQ(fmErrorDlg->meDetail->toPlainText(), QStringLiteral("هذا التاريخ مغلق"));
    fmErrorDlg->close();
    EXPECT_EQ(count(QStringLiteral("select count(*) from Cheques where ChequeID = :C"), closed), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from ChequeTrans where ChequeID = :C"), closed), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from Trans where EntryID in "
                                   "(select EntryID from ChequeTrans where ChequeID = :C)"), closed), 2);

    select(linked);
    prompts->answerQuestion(true);
    QTest::mouseClick(window->bbDelete, Qt::LeftButton);
    EXPECT_FALSE(fmErrorDlg->isVisible());
    EXPECT_EQ(count(QStringLiteral("select count(*) from Cheques where ChequeID = :C"), linked), 0);
    EXPECT_EQ(value(QStringLiteral("select count(*) from TransDocuments")).toInt(), 0);
    EXPECT_EQ(value(QStringLiteral("select count(*) from ChequeDocuments")).toInt(), 0);
    // Both documents may now be deleted; they themselves stay.
    EXPECT_FALSE(dmData->IsDocumentLinked(40));
    EXPECT_FALSE(dmData->IsDocumentLinked(41));
    EXPECT_EQ(value(QStringLiteral("select count(*) from Documents")).toInt(), 2);
}

TEST_F(TfmChequesModTest, TheWindowListsOnceWhenTheMainWindowOpensIt)
{
    add(701, QStringLiteral("rent"));
    fmMain->show();
    // Every list first ends the shared transaction.
    int ends = 0;
    const auto connection = QObject::connect(dmData->SQLTransaction1, &FbTransaction::ended, [&ends] { ++ends; });
    fmMain->sbCheques->click();
    QCoreApplication::processEvents();
    const int opening = ends;
    window = fmMain->findChild<TfmChequesMod*>();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->isVisible());
    EXPECT_EQ(shown(), "701");
    ends = 0;
    QTest::mouseClick(window->bbGetCheques, Qt::LeftButton);
    QObject::disconnect(connection);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(opening, 1);
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Engines, ChequesListModes,
                         ::testing::Values(TestDatabase::Mode::Embedded, TestDatabase::Mode::Server),
                         [](const ::testing::TestParamInfo<TestDatabase::Mode>& Info) {
                             return Info.param == TestDatabase::Mode::Server ? std::string("Server")
                                                                             : std::string("Embedded");
                         });
