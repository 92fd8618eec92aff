// The client dialog driven as a user drives it: adding a client with or
// without its own account, editing one, the refusals, and the printed
// client sheet; accounts on a branch private to another group stay unseen.

#include "ClientRecordsFixture.h"

#include "ReportPreview.h"
#include "RightCheck.h"
#include "TClient.h"
#include "UserInput.h"
#include "TfmClientReport.h"
#include "TfmNewClient.h"
#include "TfmErrorDlg.h"
#include "TfmMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace {

// Works the client dialog through its widgets, then checks both what the user is shown and which
// rows the database holds. Tests reach the dialog by open() or fillNew(), change fields, and save
// with pressAdd(), which also lets a closed dialog be destroyed. The shared QPointer is therefore
// the sign of the outcome: null after a save that went through, still set after a refusal. Row
// checks go through committed(), whose results are strings with columns joined by '|'. The
// printing tests install a preview hook that collects the laid-out sheets, and TearDown() removes
// it.
class TfmNewClientTest : public ClientRecordsFixture
{
protected:
    // The dialog goes before the base fixture tears down, so it is not left alive while what it
    // was opened on is taken apart.
    void TearDown() override
    {
        // After a successful save the pointer is already null, and deleting null does nothing, so
        // a dialog that closed itself is not freed twice.
        delete dialog.data();
        // The hooks set in the printing tests capture a local vector by reference. That vector is
        // gone once the test body ends, so a hook left in place would write to dead memory.
        ReportPreview::SetHookForTest({});
        ClientRecordsFixture::TearDown();
    }

    // Replaces the current dialog, so a test may call this repeatedly and hold one dialog at a
    // time. Adding passes no client; editing passes the client's ID. The form is set up before it
    // is shown.
    TfmNewClient* open(bool addMode, int clientID = 0)
    {
        delete dialog.data();
        dialog = new TfmNewClient();
        dialog->SetupClientForm(addMode, clientID);
        dialog->show();
        return dialog;
    }

    // Selects by index, as picking from the list would, which lets the dialog refresh its branch
    // name and account box for the group.
    void chooseGroup(const QString& name)
    {
        const int index = dialog->cbGroups->findText(name);
        // A fatal assertion returns from this helper alone. The calling test goes on with the
        // group unchanged, so later failures there may stem from this one.
        ASSERT_GE(index, 0);
        dialog->cbGroups->setCurrentIndex(index);
    }

    // A new client typed in and the group chosen; ticks the account box when asked.
    void fillNew(const QString& name, const QString& group, bool account)
    {
        // Starts from a fresh dialog, so nothing typed in an earlier attempt carries over.
        open(true);
        typeText(dialog->edClientName, name);
        typeText(dialog->edCardID, QStringLiteral("9911"));
        typeText(dialog->edPhone1, QStringLiteral("0791"));
        chooseGroup(group);
        // Ticked last, when the group has already decided whether the box is enabled and the name
        // is there for the account to take.
        if (account)
            dialog->cxAddAccount->setChecked(true);
    }

    // Predicts the ID the next account will draw. A step of 0 reads the generator without
    // advancing it, so asking does not use up the number: at 43 this returns 44, and the next
    // account's code would be CL-44.
    int nextAccountID()
    {
        return committed("select gen_id(AccountIDGen, 0) + 1 from rdb$database").value(0).toInt();
    }

    // Presses the dialog's save button; a dialog that closes is gone after.
    void pressAdd()
    {
        QTest::mouseClick(dialog->bbAdd, Qt::LeftButton);
        // Deferred deletion normally waits for an event loop, and the test runs none here.
        // Delivering those events by hand destroys a closed dialog at once, so that
        // dialog.isNull() can be tested on the next line.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A QPointer clears itself when its object is destroyed, so a dialog that deletes itself
    // leaves null here rather than a dangling pointer.
    QPointer<TfmNewClient> dialog;
};

TEST_F(TfmNewClientTest, AddingWithAnAccountMakesItUnderTheGroupsBranch)
{
    fillNew(QStringLiteral("سالم"), QStringLiteral("Retail"), true);
    EXPECT_EQ(dialog->laTitle->text(), QStringLiteral("إضافة عميل"));
    EXPECT_EQ(dialog->bbAdd->text(), QStringLiteral("إضافة"));
    EXPECT_TRUE(dialog->cxAddAccount->isEnabled());
    EXPECT_EQ(dialog->laBranchName->text(), QStringLiteral("Debtors"));
    // isVisibleTo() asks whether the box would show if the dialog did, so the answer does not
    // depend on the window's own state.
    EXPECT_TRUE(dialog->gbAddAccount->isVisibleTo(dialog));
    // The account takes the name as typed.
    EXPECT_EQ(dialog->edAccountName->text(), QStringLiteral("سالم"));

    pressAdd();
    EXPECT_TRUE(dialog.isNull()) << prompts->lastText().toStdString();
    // The inner join drops a client without an account, so a missing link gives an empty result.
    // The account's ID is not known beforehand, so its code is compared inside the query and
    // reduced to 'coded'; a wrong code would appear as itself.
    const QStringList clients = committed("select c.ClientName, c.CardID, c.Phone1, c.GroupID, a.AccountName, "
                                          "a.Description, a.ParentAccountID, a.AccountType, "
                                          "iif(a.Code = 'CL-' || a.AccountID, 'coded', a.Code) "
                                          "from Clients c join Accounts a on a.AccountID = c.AccountID");
    // Group 1 is Retail and 40 is its branch, Debtors. The name appears three times: as client, as
    // account and as the account's description.
    EXPECT_EQ(clients, QStringList{QStringLiteral("سالم|9911|0791|1|سالم|سالم|40|1|coded")});
}

TEST_F(TfmNewClientTest, AClientIsStoredWithoutAnAccountOnlyWhenNoneWasAsked)
{
    // A group without a branch offers no account.
    fillNew(QStringLiteral("Walker"), QStringLiteral("Walk-in"), false);
    EXPECT_FALSE(dialog->cxAddAccount->isEnabled());
    EXPECT_FALSE(dialog->gbAddAccount->isVisibleTo(dialog));
    pressAdd();
    EXPECT_TRUE(dialog.isNull());
    // NULL in the last column shows that the client was stored with no account link.
    EXPECT_EQ(committed("select ClientName, GroupID, AccountID from Clients"),
              QStringList{QStringLiteral("Walker|2|NULL")});
}

TEST_F(TfmNewClientTest, AnAccountThatCannotBeMadeOrAClientThatCannotBeStoredLeavesNothing)
{
    // The code the new account would get is taken: the account cannot be
    // coded, so neither it nor the client is kept.
    execAll({"insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) "
             "values (900, 40, 'Squatter', 1, 'CL-PLACEHOLDER', 1)"});
    // The code depends on the generator, so the row is inserted with a placeholder and corrected
    // here. Its ID 900 is given outright and does not move the generator, so the prediction still
    // holds when the dialog saves.
    testdb::exec(conn, QStringLiteral("update Accounts set Code = :C where AccountID = 900"),
                 {{QStringLiteral("C"), QStringLiteral("CL-") + QString::number(nextAccountID())}});
    conn->transaction()->commit();
    // Ends the data module's own transaction too, so the save does not go on in one opened before
    // the blocking row was committed.
    dmData->Commit();
    fillNew(QStringLiteral("Blocked"), QStringLiteral("Retail"), true);
    pressAdd();
    // Fatal, because the second half of the test goes on using this same dialog.
    ASSERT_FALSE(dialog.isNull());
    EXPECT_EQ(fmErrorDlg->stTitle->text(), QStringLiteral("خطأ أثناء إضافة الحساب"));
    fmErrorDlg->close();
    // Anything the failed save had left pending would be committed here and then counted. Zero
    // therefore shows that the work was undone, not merely left uncommitted.
    dmData->Commit();
    EXPECT_EQ(committed("select count(*) from Clients"), QStringList{QStringLiteral("0")});
    // Account 900 is the one put there by the test, so it is left out of the count.
    EXPECT_EQ(committed("select count(*) from Accounts where ParentAccountID = 40 and AccountID <> 900"),
              QStringList{QStringLiteral("0")});

    // The account can be made now, but the client is refused (a card id
    // longer than its column, past the box's own limit): the account made
    // for it goes too, and what was typed stays for another try.
    testdb::exec(conn, QStringLiteral("update Accounts set Code = 'X-900' where AccountID = 900"));
    conn->transaction()->commit();
    dmData->Commit();
    // QLineEdit cuts text to its maximum length, so the limit has to be raised before the 41
    // digits are set, or the oversized value would not reach the store.
    dialog->edCardID->setMaxLength(100);
    dialog->edCardID->setText(QString(41, QLatin1Char('7')));
    pressAdd();
    ASSERT_FALSE(dialog.isNull());
    // The title is now that of the client step, not the account step, which shows that the account
    // was made before the save failed.
    EXPECT_EQ(fmErrorDlg->stTitle->text(), QStringLiteral("خطأ أثناء إضافة عميل جديد"));
    EXPECT_EQ(dialog->edClientName->text(), QStringLiteral("Blocked"));
    dmData->Commit();
    EXPECT_EQ(committed("select count(*) from Clients"), QStringList{QStringLiteral("0")});
    EXPECT_EQ(committed("select count(*) from Accounts where ParentAccountID = 40 and AccountID <> 900"),
              QStringList{QStringLiteral("0")});
}

// A client's account made while another user moves the group's branch: the
// user is told in Arabic that another user is changing that place of the
// chart, nothing is stored and what was typed stays; once the move is
// committed, the same button stores the client and its account.
TEST_F(TfmNewClientTest, AnAccountMadeWhileAnotherUserMovesTheBranchWaitsForTheNextTry)
{
    // As the program's start-up does: the data module's own failures reach
    // the error dialog.
    dmData->onShowError = [](const QString& module, const QString& title, const QString& detail, bool warning) {
        TfmMain::ShowError(module, title, detail, warning);
    };
    // A second connection plays the other user. Its update stays uncommitted, holding the branch's
    // row, until the commit further down.
    auto other = db->connect();
    testdb::exec(other.get(), QStringLiteral("update Accounts set ParentAccountID = 0 where AccountID = 40"));
    fillNew(QStringLiteral("Late"), QStringLiteral("Retail"), true);
    pressAdd();
    ASSERT_FALSE(dialog.isNull());
    EXPECT_EQ(fmErrorDlg->stTitle->text(), QStringLiteral("حدث خطأ أثناء إضافة الحساب:  Late"));
    // Compares the beginning alone, as further detail may follow the line break.
    EXPECT_TRUE(fmErrorDlg->meDetail->toPlainText().startsWith(QStringLiteral(
        "لا يمكن حفظ الحساب الآن: مستخدم آخر يضيف حساباً أو ينقل فرعاً في الموضع نفسه من شجرة الحسابات. أعد "
        "المحاولة بعد قليل\n")))
        << fmErrorDlg->meDetail->toPlainText().toStdString();
    fmErrorDlg->close();
    EXPECT_EQ(dialog->edClientName->text(), QStringLiteral("Late"));
    EXPECT_TRUE(dialog->cxAddAccount->isChecked());
    EXPECT_EQ(committed("select count(*) from Clients"), QStringList{QStringLiteral("0")});
    EXPECT_EQ(committed("select count(*) from Accounts where ParentAccountID = 40"), QStringList{QStringLiteral("0")});

    other->transaction()->commit();
    // Nothing is typed again: the retry relies on the name, group and tick that the refused save
    // left in the dialog.
    pressAdd();
    EXPECT_TRUE(dialog.isNull()) << fmErrorDlg->meDetail->toPlainText().toStdString();
    EXPECT_EQ(committed("select c.ClientName, a.ParentAccountID from Clients c join Accounts a on a.AccountID = c.AccountID"),
              QStringList{QStringLiteral("Late|40")});
}

// Takes the refusals one at a time: first an empty form, then a name without a group, then a
// complete form from a user who lacks the right, so that one cause is left for each message.
TEST_F(TfmNewClientTest, ValidationAndRightsStopTheSave)
{
    open(true);
    pressAdd();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("لابد من كتابة إسم العميل"));
    typeText(dialog->edClientName, QStringLiteral("n"));
    pressAdd();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("لابد من إختيار مجموعة"));

    login(ReaderID, QStringLiteral("Reader"), QStringLiteral("readers"));
    // Opens a new dialog after the login, so the whole entry is made as the reader.
    fillNew(QStringLiteral("Sneaky"), QStringLiteral("Retail"), true);
    pressAdd();
    EXPECT_EQ(prompts->lastText(), QString::fromUtf8(NoRightText));
    EXPECT_FALSE(dialog.isNull());
    dmData->Commit();
    EXPECT_EQ(committed("select count(*) from Clients"), QStringList{QStringLiteral("0")});
    EXPECT_EQ(committed("select count(*) from Accounts where ParentAccountID = 40"), QStringList{QStringLiteral("0")});
}

TEST_F(TfmNewClientTest, EditingKeepsALinkedAccountAndOffersOneToAClientWithout)
{
    execAll({"insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) "
             "values (42, 40, 'Old account', 1, 'CL-42', 1)"});
    conn->transaction()->commit();
    const int linked = addClientRow(QStringLiteral("Linked"), QStringLiteral("1"), RetailGroup, 42);
    // This client gets -1 where the linked one gets account 42, and its notes hold a line break to
    // show that the edit form keeps it.
    const int bare = addClientRow(QStringLiteral("Bare"), QStringLiteral("2"), RetailGroup, -1, QString(),
                                  QStringLiteral("line one\nline two"));

    open(false, linked);
    EXPECT_EQ(dialog->laTitle->text(), QStringLiteral("تعديل العميل رقم - ") + QString::number(linked));
    EXPECT_EQ(dialog->bbAdd->text(), QStringLiteral("تعديل"));
    EXPECT_FALSE(dialog->cxAddAccount->isVisibleTo(dialog));
    EXPECT_TRUE(dialog->edAccountName->isReadOnly());
    EXPECT_EQ(dialog->edAccountName->text(), QStringLiteral("[CL-42] Old account"));
    EXPECT_EQ(dialog->cbGroups->currentText(), QStringLiteral("Retail"));
    typeText(dialog->edClientName, QStringLiteral("Linked Jr"));
    // Renaming the client leaves the linked account's text alone, unlike a new account, whose name
    // follows the client's.
    EXPECT_EQ(dialog->edAccountName->text(), QStringLiteral("[CL-42] Old account"));
    pressAdd();
    EXPECT_TRUE(dialog.isNull());

    open(false, bare);
    EXPECT_TRUE(dialog->cxAddAccount->isVisibleTo(dialog));
    EXPECT_EQ(dialog->meNotes->toPlainText(), QStringLiteral("line one\nline two"));
    dialog->cxAddAccount->setChecked(true);
    EXPECT_EQ(dialog->edAccountName->text(), QStringLiteral("Bare"));
    pressAdd();
    EXPECT_TRUE(dialog.isNull());

    // The left join keeps a client whose account is missing, which would then read '-' and 0
    // instead of vanishing from the result.
    EXPECT_EQ(committed("select c.ClientName, coalesce(a.AccountName, '-'), coalesce(a.ParentAccountID, 0) "
                        "from Clients c left join Accounts a on a.AccountID = c.AccountID order by c.ClientID"),
              (QStringList{QStringLiteral("Linked Jr|Old account|40"), QStringLiteral("Bare|Bare|40")}));
}

TEST_F(TfmNewClientTest, APrivateBranchStaysUnseenOutsideItsGroup)
{
    execAll({"insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) "
             "values (51, 50, 'Hidden client', 1, 'CL-51', 1)"});
    conn->transaction()->commit();
    const int hidden = addClientRow(QStringLiteral("Quiet"), QStringLiteral("7"), SecretGroup, 51);

    // The clerk is not in group 30: no account under its branch, no name of
    // it; the client on it is neither opened nor printed for him, each
    // refusal naming the account and nothing of the client.
    const QString refusal = TClient::HiddenClientText(QStringLiteral("[CL-51] Hidden client"));
    open(true);
    chooseGroup(QStringLiteral("Secret"));
    EXPECT_FALSE(dialog->cxAddAccount->isEnabled());
    EXPECT_TRUE(dialog->laBranchName->text().isEmpty());
    // Closed first, so that finding it visible after the next open() proves that opening the
    // hidden client raised it.
    fmErrorDlg->close();
    open(false, hidden);
    EXPECT_TRUE(fmErrorDlg->isVisible());
    EXPECT_EQ(fmErrorDlg->meDetail->toPlainText(), refusal);
    fmErrorDlg->close();
    EXPECT_TRUE(dialog->edClientName->text().isEmpty());
    EXPECT_TRUE(dialog->edAccountName->text().isEmpty());
    EXPECT_FALSE(dialog->gbAddAccount->isVisibleTo(dialog));
    // With saving disabled, the blank form cannot overwrite the client that was not loaded.
    EXPECT_FALSE(dialog->bbAdd->isEnabled());

    std::vector<std::shared_ptr<const rpt::LaidOutDocument>> sheets;
    // Collects the sheets a print produces, so an empty vector means that nothing reached the
    // preview.
    ReportPreview::SetHookForTest([&](std::shared_ptr<const rpt::LaidOutDocument> d, bool) { sheets.push_back(d); });
    TfmClientReport report;
    EXPECT_FALSE(PrintClient(&report, hidden));
    EXPECT_TRUE(sheets.empty());
    EXPECT_EQ(prompts->lastText(), refusal);

    // Its group's member sees both.
    login(AdminID, QStringLiteral("Keeper"), QStringLiteral("admins"));
    // The dialog is opened anew after the login, so its groups and branch are worked out for the
    // new user.
    open(true);
    chooseGroup(QStringLiteral("Secret"));
    EXPECT_TRUE(dialog->cxAddAccount->isEnabled());
    EXPECT_EQ(dialog->laBranchName->text(), QStringLiteral("Secret debtors"));
    TfmClientReport adminReport;
    ASSERT_TRUE(PrintClient(&adminReport, hidden));
    const QString adminSheet = sheets.back()->TextsOnPage(0).join(QLatin1Char('|'));
    EXPECT_TRUE(adminSheet.contains(QStringLiteral("[CL-51] Hidden client")));
    EXPECT_TRUE(adminSheet.contains(QStringLiteral("رصيد العميل")));
}

TEST_F(TfmNewClientTest, TheSheetShowsTheClientAndItsBalance)
{
    // One balanced entry: 1234.5 debited to account 42 and credited to account 41, which leaves
    // the client owing 1234.5.
    execAll({
        "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (42, 40, 'Salem', 1, 'CL-42', 1)",
        "insert into TransTitles (EntryID, Title, TransTime, TransType) values (1, 't', '2024-02-01', 1)",
        "insert into Trans (AccountID, EntryID, Details, Debit, Credit, TransTime, TransType, UserName) values (42, 1, 'd', 1234.5, 0, '2024-02-01', 1, 'u')",
        "insert into Trans (AccountID, EntryID, Details, Debit, Credit, TransTime, TransType, UserName) values (41, 1, 'd', 0, 1234.5, '2024-02-01', 1, 'u')",
    });
    conn->transaction()->commit();
    const int withAccount = addClientRow(QStringLiteral("Salem"), QStringLiteral("75"), RetailGroup, 42,
                                         QStringLiteral("0791"), QStringLiteral("a\nb"), QStringLiteral("s@x.com"),
                                         QStringLiteral("Amman"));
    const int without = addClientRow(QStringLiteral("Walker"), QStringLiteral("76"), NoBranchGroup);

    std::vector<std::shared_ptr<const rpt::LaidOutDocument>> sheets;
    ReportPreview::SetHookForTest([&](std::shared_ptr<const rpt::LaidOutDocument> d, bool) { sheets.push_back(d); });
    TfmClientReport report;
    ASSERT_TRUE(PrintClient(&report, withAccount));
    auto text = [&](const char* item) {
        const QList<rpt::Primitive> p = sheets.back()->ItemsNamed(QString::fromLatin1(item), 0);
        return p.isEmpty() ? QStringLiteral("<none>") : p.first().String;
    };
    EXPECT_EQ(text("laHeading"), QStringLiteral("معلومات عميل"));
    EXPECT_EQ(text("laID"), QString::number(withAccount));
    EXPECT_EQ(text("laClientName"), QStringLiteral("Salem"));
    // The separator stays even though no second phone was given.
    EXPECT_EQ(text("laPhone"), QStringLiteral("0791, "));
    // The line break in the stored notes is printed as a space.
    EXPECT_EQ(text("laNotes"), QStringLiteral("a b"));
    EXPECT_EQ(text("laAccount"), QStringLiteral("[CL-42] Salem"));
    // Debit 1234.5 less credit 0 is printed with thousands separator, two decimals and the word
    // for a debit balance.
    EXPECT_EQ(text("laClientBalance"), QStringLiteral("1,234.50 مدين"));
    EXPECT_EQ(text("laCurrency"), QStringLiteral("JD"));

    TfmClientReport second;
    ASSERT_TRUE(PrintClient(&second, without));
    EXPECT_EQ(text("laAccount"), QStringLiteral("بدون"));
    // Without an account the balance item is left off the page altogether, not printed as zero.
    EXPECT_EQ(text("laClientBalance"), QStringLiteral("<none>"));

    // A client that is gone: the store's message, no sheet.
    const size_t shown = sheets.size();
    TfmClientReport third;
    // Two clients exist here, and an ID 100 past the second belongs to neither.
    EXPECT_FALSE(PrintClient(&third, without + 100));
    EXPECT_EQ(sheets.size(), shown);
    EXPECT_FALSE(prompts->lastText().isEmpty());
}

} // namespace
