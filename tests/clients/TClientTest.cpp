// The client store: search, insert, update, delete with the client's
// account, and the client picker.

#include "ClientRecordsFixture.h"

#include "TClient.h"
#include "TfmSelectClient.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace {

// Each test drives TClient through dmData's connection and transaction and compares the outcome
// either with what the store returns or with what committed() finds in the tables. Because
// committed() does not see a pending delete, it can tell a call that commits by itself from one
// that leaves the commit to its caller.
class TClientTest : public ClientRecordsFixture
{
protected:
    // The names are sorted here, so the expected lists do not depend on the order SearchClients
    // returns. QStringList::sort compares by character code: digits come before capitals, capitals
    // before small letters, and "a_b" before "axb" because "_" has a lower code than "x".
    QStringList namesFound(const QString& text)
    {
        TClient store(dmData->IBConnection1, dmData->SQLTransaction1);
        TClients found;
        // EXPECT_TRUE, not ASSERT_TRUE: the ASSERT macros return without a value and do not
        // compile in a function that returns a QStringList. After a failed search the helper goes
        // on with whatever the list holds.
        EXPECT_TRUE(store.SearchClients(text, found)) << store.GetLastError().toStdString();
        QStringList names;
        for (const TClientInfo& c : found)
            names << c.ClientName;
        names.sort();
        return names;
    }
};

TEST_F(TClientTest, SearchFollowsNumbersAndTextsLiterally)
{
    addClientRow(QStringLiteral("Ahmad Salem"), QStringLiteral("75"), RetailGroup, -1, QStringLiteral("0799"),
                 QString(), QStringLiteral("ahmad@x.com"), QStringLiteral("Amman"));
    // The percent sign in the name and the 58 inside the notes each serve a case of their own; the
    // card id 1234 contains neither.
    addClientRow(QStringLiteral("50% off"), QStringLiteral("1234"), RetailGroup, -1, QString(),
                 QStringLiteral("code 58 here"));
    const int third = addClientRow(QStringLiteral("a_b"), QStringLiteral("9"), RetailGroup, -1, QStringLiteral("558"));
    // "axb" is the counterpart of "a_b": if "_" were taken as a LIKE wildcard, searching for "a_"
    // would bring this row too. Its card id "1.5" also gives the search with a dot something to
    // find.
    addClientRow(QStringLiteral("axb"), QStringLiteral("1.5"), NoBranchGroup);
    addClientRow(QStringLiteral("Tail"), QStringLiteral("580"), NoBranchGroup);

    // Each case gives the search text and the full set of names it must bring. Blank text brings
    // all five rows. 99999999999 is above 2147483647, the largest 32-bit integer, and must end as
    // an empty result, not as an error; the text of 1001 characters must do the same.
    const struct { QString text; QStringList names; } cases[] = {
        {QString(), {QStringLiteral("50% off"), QStringLiteral("Ahmad Salem"), QStringLiteral("Tail"), QStringLiteral("a_b"), QStringLiteral("axb")}},
        {QStringLiteral("  "), {QStringLiteral("50% off"), QStringLiteral("Ahmad Salem"), QStringLiteral("Tail"), QStringLiteral("a_b"), QStringLiteral("axb")}},
        // Arabic-Indic seven and five find the card id "75".
        {QStringLiteral("٧٥"), {QStringLiteral("Ahmad Salem")}},
        // No ClientID or card id 58: card ids, phones and notes containing it.
        {QStringLiteral("58"), {QStringLiteral("50% off"), QStringLiteral("Tail"), QStringLiteral("a_b")}},
        // A ClientID is found by itself, not by what contains it.
        {QString::number(third), {QStringLiteral("a_b")}},
        // Dots and numbers no id holds are compared with texts only.
        {QStringLiteral("1.5"), {QStringLiteral("axb")}},
        {QStringLiteral("99999999999"), {}},
        // "%" and "_" are characters like any other.
        {QStringLiteral("%"), {QStringLiteral("50% off")}},
        {QStringLiteral("_"), {QStringLiteral("a_b")}},
        {QStringLiteral("a_"), {QStringLiteral("a_b")}},
        // Name, address, e-mail; case as stored.
        {QStringLiteral(" Salem "), {QStringLiteral("Ahmad Salem")}},
        {QStringLiteral("Amman"), {QStringLiteral("Ahmad Salem")}},
        {QStringLiteral("@x.com"), {QStringLiteral("Ahmad Salem")}},
        {QStringLiteral("salem"), {}},
        {QString(1001, QLatin1Char('x')), {}},
    };
    // Whole lists are compared, so a row too many fails just as a missing one does. The search
    // text is printed because the loop gives every case the same line number.
    for (const auto& c : cases)
        EXPECT_EQ(namesFound(c.text), c.names) << c.text.toStdString();
}

TEST_F(TClientTest, InsertAndUpdateStoreEveryColumnAndCommit)
{
    TClient store(dmData->IBConnection1, dmData->SQLTransaction1);
    // The account -1 means "no account" and is stored as NULL. The test makes no commit of its own
    // before reading the row back through committed(), so InsertClient has to commit by itself.
    ASSERT_TRUE(store.InsertClient(QStringLiteral("سالم"), QStringLiteral("عمان"), QStringLiteral("75"),
                                   QStringLiteral("0791"), QStringLiteral("0792"), QStringLiteral("s@x.com"),
                                   QStringLiteral("سطر\nسطر"), RetailGroup, -1))
        << store.GetLastError().toStdString();
    // RegTime differs from run to run, so the query turns it into a fixed word and checks only
    // that it was filled in.
    EXPECT_EQ(committed("select ClientName, Address, CardID, Phone1, Phone2, Email, Notes, GroupID, AccountID, "
                        "iif(RegTime is null, 'no time', 'timed') from Clients"),
              QStringList{QStringLiteral("سالم|عمان|75|0791|0792|s@x.com|سطر\nسطر|1|NULL|timed")});
    // The table holds just the inserted row, so no condition is needed. If there were no row,
    // value(0) would give an empty string and the id would be 0.
    const int id = committed("select ClientID from Clients").value(0).toInt();

    TClientInfo info;
    ASSERT_TRUE(store.GetClientInfo(id, info));
    // NULL is read back as -1, the same value that InsertClient accepts, so a record can be read
    // and written again without changing its account.
    EXPECT_EQ(info.AccountID, -1);
    EXPECT_EQ(info.Phone2, QStringLiteral("0792"));

    ASSERT_TRUE(store.UpdateClient(id, QStringLiteral("سالم علي"), QStringLiteral("إربد"), QStringLiteral("76"),
                                   QString(), QStringLiteral("0793"), QString(), QString(), NoBranchGroup, 41))
        << store.GetLastError().toStdString();
    // Phone1, Email and Notes were passed as null strings and come back as empty text, not as the
    // NULL shown for the account above. They are also cleared: an empty argument does not mean
    // "keep the old value".
    EXPECT_EQ(committed("select ClientName, Address, CardID, Phone1, Phone2, Email, Notes, GroupID, AccountID from Clients"),
              QStringList{QStringLiteral("سالم علي|إربد|76||0793|||2|41")});
    // The only client has the number id, so id + 1 stands for a client that does not exist.
    EXPECT_FALSE(store.GetClientInfo(id + 1, info));
}

TEST_F(TClientTest, WritesRefuseBadRowsBeforeWriting)
{
    const int id = addClientRow(QStringLiteral("Kept"), QStringLiteral("1"), RetailGroup);
    TClient store(dmData->IBConnection1, dmData->SQLTransaction1);
    // Each case breaks one rule and keeps the rest valid, so the expected text belongs to that
    // rule alone. The lengths 101 and 1001 are one past the limits of 100 and 1000 named in the
    // messages, and a name of two spaces counts as missing.
    const struct { QString name; QString notes; int group; int account; QString error; } cases[] = {
        {QStringLiteral("  "), QString(), RetailGroup, -1, QStringLiteral("لابد من كتابة إسم العميل")},
        {QString(101, QLatin1Char('n')), QString(), RetailGroup, -1, QStringLiteral("إسم العميل أطول من 100 حرفاً")},
        {QStringLiteral("n"), QString(1001, QLatin1Char('o')), RetailGroup, -1, QStringLiteral("ملحوظات أطول من 1000 حرفاً")},
        {QStringLiteral("n"), QString(), 77, -1, QStringLiteral("مجموعة العميل غير موجودة")},
        {QStringLiteral("n"), QString(), RetailGroup, 777, QStringLiteral("حساب العميل غير موجود")},
    };
    for (const auto& c : cases) {
        // Insert and update must refuse the same input with the same message. The update aims at
        // an existing client, so its refusal can only come from the bad field.
        EXPECT_FALSE(store.InsertClient(c.name, QString(), QString(), QString(), QString(), QString(), c.notes,
                                        c.group, c.account));
        EXPECT_EQ(store.GetLastError(), c.error);
        EXPECT_FALSE(store.UpdateClient(id, c.name, QString(), QString(), QString(), QString(), QString(), c.notes,
                                        c.group, c.account));
        EXPECT_EQ(store.GetLastError(), c.error);
    }
    // Committing after the refusals makes anything they had written final, so a partial write
    // would show in the next query instead of vanishing with the transaction.
    dmData->Commit();
    EXPECT_EQ(committed("select ClientName, GroupID from Clients"), QStringList{QStringLiteral("Kept|1")});

    // All fields are valid here; only the client is missing, and an update that reaches no row
    // must be reported as a failure.
    EXPECT_FALSE(store.UpdateClient(id + 1, QStringLiteral("n"), QString(), QString(), QString(), QString(),
                                    QString(), QString(), RetailGroup, -1));
    EXPECT_EQ(store.GetLastError(), TClient::GoneText());
}

TEST_F(TClientTest, DeleteTakesTheAccountAndIsRefusedWhileAnythingHangsOnIt)
{
    // Each account sets up one outcome: 42 has nothing on it, 43 gets a movement, 44 will belong
    // to a client with a plan, and 51 lies under the private branch 50. The two Trans rows are the
    // sides of one entry, 5 debit on 43 and 5 credit on 41.
    execAll({
        "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (42, 40, 'Free', 1, 'CL-42', 1)",
        "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (43, 40, 'Posted', 1, 'CL-43', 1)",
        "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (44, 40, 'Planned', 1, 'CL-44', 1)",
        "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (51, 50, 'Hidden', 1, 'CL-51', 1)",
        "insert into TransTitles (EntryID, Title, TransTime, TransType) values (1, 't', '2024-02-01', 1)",
        "insert into Trans (AccountID, EntryID, Details, Debit, Credit, TransTime, TransType, UserName) values (43, 1, 'd', 5, 0, '2024-02-01', 1, 'u')",
        "insert into Trans (AccountID, EntryID, Details, Debit, Credit, TransTime, TransType, UserName) values (41, 1, 'd', 0, 5, '2024-02-01', 1, 'u')",
    });
    conn->transaction()->commit();
    const int free = addClientRow(QStringLiteral("Free"), QStringLiteral("1"), RetailGroup, 42);
    const int posted = addClientRow(QStringLiteral("Posted"), QStringLiteral("2"), RetailGroup, 43);
    const int none = addClientRow(QStringLiteral("None"), QStringLiteral("3"), RetailGroup);
    const int planned = addClientRow(QStringLiteral("Planned"), QStringLiteral("4"), RetailGroup, 44);
    const int hidden = addClientRow(QStringLiteral("Hidden"), QStringLiteral("5"), SecretGroup, 51);
    dropAccountKeys({"FK_CLIENTS_ACCOUNTID"});   // an older database's client whose account is gone
    // No account 999 exists, so this insert depends on the foreign key having been dropped just
    // before. The key stays in force for the clients added above.
    const int lost = addClientRow(QStringLiteral("Lost account"), QStringLiteral("6"), RetailGroup, 999);
    // The plan refers to the client, not to the account, so account 44 has no movements and only
    // the check for plans can refuse this delete.
    testdb::exec(conn, QStringLiteral("insert into Installments (InstallmentID, Title, ClientID, Number, TotalValue) "
                                      "values (1, 'plan', :C, 1, 5)"),
                 {{QStringLiteral("C"), planned}});
    conn->transaction()->commit();
    dmData->Commit();

    TClient store(dmData->IBConnection1, dmData->SQLTransaction1);
    // A client the clerk may not see is refused naming its account: one
    // on a private branch, and one whose account is gone (older data; the
    // administrator alone deals with it).
    const std::pair<int, QString> refused[] = {
        {posted, TClient::HasMovementsText()},
        {planned, TClient::HasPlansText()},
        {hidden, TClient::HiddenClientText(QStringLiteral("[CL-51] Hidden"))},
        {lost, TClient::HiddenClientText(QStringLiteral("999"))},
    };
    for (const auto& [client, text] : refused) {
        EXPECT_FALSE(store.DeleteClient(client)) << text.toStdString();
        EXPECT_EQ(store.GetLastError(), text);
        // DeleteClient leaves the transaction to its caller, so each refusal is rolled back before
        // the next client is tried.
        dmData->SQLTransaction1->rollbackQuietly();
    }
    // The loop above compares against these same functions and would not notice a changed wording;
    // the literals here pin it.
    EXPECT_EQ(TClient::HasMovementsText(), QStringLiteral("لا يُمكن حذف هذا العميل: على حسابه حركات"));
    EXPECT_EQ(TClient::HasPlansText(), QStringLiteral("لا يُمكن حذف هذا العميل: له أقساط"));
    EXPECT_EQ(TClient::HiddenClientText(QStringLiteral("[5] x")),
              QStringLiteral("لا يُمكن استخدام هذا العميل: حسابه [5] x حساب خاص لا يحق لك الاطلاع عليه"));

    // One client with an unused account and one with no account at all: both deletes must succeed.
    EXPECT_TRUE(store.DeleteClient(free)) << store.GetLastError().toStdString();
    EXPECT_TRUE(store.DeleteClient(none)) << store.GetLastError().toStdString();
    // Nothing is final before the caller commits.
    EXPECT_EQ(committed("select count(*) from Clients"), QStringList{QStringLiteral("6")});
    dmData->Commit();
    EXPECT_EQ(committed("select ClientName from Clients order by ClientID"),
              (QStringList{QStringLiteral("Posted"), QStringLiteral("Planned"), QStringLiteral("Hidden"),
                           QStringLiteral("Lost account")}));

    // The administrator deletes the client whose account is gone.
    execAll({"insert into Roles (RoleName, Functions) values ('sysadmins', 'sysadm,client')",
             "insert into Users (UserID, Login, FullName, Role) values (609, 'Chief', 'Administrator', 'sysadmins')"});
    conn->transaction()->commit();
    dmData->Commit();
    // The store built under the clerk's login is used again after the switch, so the rights must
    // be looked up at each call and not kept from construction.
    login(609, QStringLiteral("Chief"), QStringLiteral("sysadmins"));
    EXPECT_TRUE(store.DeleteClient(lost)) << store.GetLastError().toStdString();
    dmData->Commit();
    // Account 42 went with its client. The other three remain because their clients were refused
    // and still exist.
    EXPECT_EQ(committed("select AccountID from Accounts where AccountID in (42, 43, 44, 51) order by AccountID"),
              (QStringList{QStringLiteral("43"), QStringLiteral("44"), QStringLiteral("51")}));

    // The keeper of the private branch may delete its client.
    login(AdminID, QStringLiteral("Keeper"), QStringLiteral("admins"));
    // This is the same client that was refused above; only the login has changed.
    EXPECT_TRUE(store.DeleteClient(hidden)) << store.GetLastError().toStdString();
    dmData->Commit();
    EXPECT_EQ(committed("select count(*) from Accounts where AccountID = 51"), QStringList{QStringLiteral("0")});

    // Deleting a client a second time is a failure with its own text, not a silent success.
    EXPECT_FALSE(store.DeleteClient(free));
    EXPECT_EQ(store.GetLastError(), TClient::GoneText());
}

TEST_F(TClientTest, PickerListsClientsAndHandsBackTheChosenOne)
{
    const int first = addClientRow(QStringLiteral("<b>Bold</b>"), QStringLiteral("1"), RetailGroup);
    const int second = addClientRow(QStringLiteral("ثاني"), QStringLiteral("2"), RetailGroup);

    std::unique_ptr<TfmSelectClient> picker(TfmSelectClient::CreateAll());
    EXPECT_EQ(picker->windowTitle(), QStringLiteral("إختيار عميل"));
    ASSERT_EQ(picker->lbClients->count(), 2);
    // The tags in the name must stay in the item text as they are, neither stripped nor escaped.
    EXPECT_EQ(picker->lbClients->item(0)->text(), QStringLiteral("(%1) <b>Bold</b>").arg(first));
    // ClientIDs runs parallel to the rows of the list: row 1 stands for the second id, which is
    // how the chosen row becomes a client number.
    EXPECT_EQ(picker->ClientIDs, (TIDs{first, second}));
    // open() returns at once, while exec() would block in its own event loop and the key press
    // below would never be sent.
    picker->open();
    picker->lbClients->setCurrentRow(1);
    QTest::keyClick(picker->lbClients, Qt::Key_Return);
    EXPECT_EQ(picker->result(), QDialog::Accepted);
    EXPECT_EQ(picker->SelectedClientID, second);
    EXPECT_EQ(picker->SelectedText, QStringLiteral("(%1) ثاني").arg(second));

    // A caller's own query: read and closed; Cancel keeps nothing.
    FbQuery query(dmData->IBConnection1, dmData->SQLTransaction1);
    query.setSql(QStringLiteral("select * from Clients where ClientID = :ID"));
    query.setParam(QStringLiteral("ID"), first);
    query.open();
    std::unique_ptr<TfmSelectClient> own(TfmSelectClient::CreateForQuery(&query));
    // The picker has read all it needs by the time CreateForQuery returns. The closed query still
    // belongs to the caller, who gives it a new parameter and opens it again below.
    EXPECT_FALSE(query.isOpen());
    ASSERT_EQ(own->lbClients->count(), 1);
    own->open();
    QTest::mouseClick(own->BitBtn3, Qt::LeftButton);
    EXPECT_EQ(own->result(), QDialog::Rejected);
    EXPECT_EQ(own->SelectedClientID, 0);

    // No rows: OK still closes with OK and nothing chosen.
    query.setParam(QStringLiteral("ID"), second + 100);
    query.open();
    std::unique_ptr<TfmSelectClient> empty(TfmSelectClient::CreateForQuery(&query));
    EXPECT_EQ(empty->lbClients->count(), 0);
    empty->open();
    QTest::mouseClick(empty->bbApply, Qt::LeftButton);
    // Accepted alone does not prove that a client was chosen; a caller must also check that
    // SelectedClientID is not 0.
    EXPECT_EQ(empty->result(), QDialog::Accepted);
    EXPECT_EQ(empty->SelectedClientID, 0);
    EXPECT_TRUE(empty->SelectedText.isEmpty());
}

} // namespace
