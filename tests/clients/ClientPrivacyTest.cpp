// Who finds and works a client, an instalment plan or a procedure whose
// account lies under a branch private to group 30: the clerk outside the
// group finds it by no list, search or count and is refused every operation
// on it, naming the account; a member of the group and an administrator in
// it find and work it. On both engines.

#include "InstallmentsFixture.h"

#include "ProcClientSearch.h"
#include "TProcedure.h"
#include "TfmSelectClient.h"

#include <QListWidget>

#include <algorithm>
#include <functional>
#include <tuple>

namespace {

// Each case builds the same private records as a group member in SetUp, then logs in as different
// users and compares what the data classes and windows return. Reads are checked by presence and
// by row count. Writes are checked by their return value, by the exact refusal text and by a
// snapshot of the tables taken before and after. The logged-in user is shared state that the calls
// under test consult, so the order of login calls decides the expected outcome. The suite is
// instantiated once per database mode.
class ClientPrivacyTest : public InstallmentsFixture, public ::testing::WithParamInterface<TestDatabase::Mode>
{
protected:
    static constexpr int ChiefID = 508;   // the administrator, in groups 10 and 30
    // The account's ID in brackets and then its name, as the refusals print it. The expected
    // messages are built from this string, so it must match the row of account 21 exactly.
    const QString HiddenTitle = QStringLiteral("[21] Hidden");

    TestDatabase::Mode mode() const override { return GetParam(); }

    void SetUp() override
    {
        // Comes before the base SetUp, so a skipped server run does not first build a database.
        ZELKAF_SKIP_WITHOUT_SERVER(GetParam());
        InstallmentsFixture::SetUp();
        // The chief gets both groups and a role of his own holding sysadm. Procedure group 1 is
        // the one the two procedures below are filed under.
        execAll({
            "insert into Roles (RoleName, Functions) values ('chiefs', 'sysadm,client,acc')",
            "insert into Users (UserID, Login, FullName, Role) values (508, 'Chief', 'The administrator', 'chiefs')",
            "insert into UserGroups (UserID, GroupID) values (508, 10)",
            "insert into UserGroups (UserID, GroupID) values (508, 30)",
            "insert into ProcGroups (GroupID, GroupName) values (1, 'Fees')",
        });
        // Rows not yet committed are invisible to other transactions, so both are ended before the
        // code under test starts reading users, groups and procedure groups through dmData.
        conn->transaction()->commit();
        dmData->Commit();

        // The member's work on the private branch: a plan for the client on
        // it, a plan of a public client one of whose parts he was paid into
        // the private account, and a procedure on that account.
        login(MemberID, QStringLiteral("Member"));
        // This has to run under the member's login: plans, payments and procedures that touch the
        // private account are refused to an outsider. The total of 40 is the sum of the two parts,
        // 10 and 30.
        hiddenPlan = addPlan(HiddenClientID, 40, {10, 30}, {QDate(2024, 1, 5), QDate(2024, 2, 5)}, MemberID,
                             QStringLiteral("secret plan"));
        // The client here is public, so nothing about the plan itself is private yet. It becomes
        // so through the payment below, which puts the private account on its single part.
        paidPlan = addPlan(ClientID, 20, {20}, {QDate(2024, 1, 6)}, MemberID, QStringLiteral("paid in secret"));
        // A failed ASSERT in SetUp keeps the test body from running, so the cases never work with
        // a plan or procedure ID of 0.
        ASSERT_GT(hiddenPlan, 0);
        ASSERT_GT(paidPlan, 0);
        // value(0) gives 0 for an empty list instead of stopping the program, so a plan without
        // parts shows up here as a failed payment.
        ASSERT_TRUE(store()->PayPart(partIDs(paidPlan).value(0), HiddenAccID, ClientAccID, QStringLiteral("paid"),
                                     true));
        TProcedure procedures(dmData->IBConnection1, dmData->SQLTransaction1);
        TProcInfo fee;
        fee.ProcTitle = QStringLiteral("Secret fee");
        fee.ProcGroupID = 1;
        fee.EntryType = QStringLiteral("Fx");
        // The procedure has no privacy mark of its own. It is hidden because one of its items
        // names the private account, here on the debit side.
        hiddenProc = procedures.InsertProc(fee, {TProcItem{QStringLiteral("fee"), HiddenAccID, CashID, 5, QString()}});
        ASSERT_GT(hiddenProc, 0) << procedures.LastError.toStdString();
        fee.ProcTitle = QStringLiteral("Public fee");
        // The counterpart with two public accounts. Later cases run it for the private client and
        // try to add the private account to it, so that a refusal can come only from what the case
        // adds.
        publicProc = procedures.InsertProc(fee, {TProcItem{QStringLiteral("fee"), CashID, OtherAccID, 5, QString()}});
        ASSERT_GT(publicProc, 0) << procedures.LastError.toStdString();
        dmData->Commit();
    }

    // The names of the clients the logged-in user finds by Text.
    QStringList found(const QString& Text)
    {
        TClient clients(dmData->IBConnection1, dmData->SQLTransaction1);
        TClients rows;
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns a list. After a failed search the names gathered so far are still
        // returned.
        EXPECT_TRUE(clients.SearchClients(Text, rows)) << clients.GetLastError().toStdString();
        QStringList names;
        for (const TClientInfo& c : rows)
            names << c.ClientName;
        return names;
    }

    int hiddenPlan = 0;
    int paidPlan = 0;
    int hiddenProc = 0;
    int publicProc = 0;
};

// One user to log in as, with the expected answer: sees is true where the private records must be
// found and worked.
struct Viewer
{
    const char* name;
    int id;
    const char* role;
    bool sees;
};

// Later cases pick the member and the chief by position, as Viewers[1] and Viewers[2], so a new or
// moved entry must keep those two places.
const Viewer Viewers[] = {
    {"Clerk", 500, "clerks", false},
    {"Member", 507, "clerks", true},
    {"Chief", 508, "chiefs", true},
};

} // namespace

TEST_P(ClientPrivacyTest, ListsSearchesAndPickersOfferAPrivateAccountsRecordsOnlyToWhoMaySeeIt)
{
    // The same questions are put to the three users, and v.sees alone switches the expected
    // result. The clerk and the member share a role, so between them the group makes the
    // difference.
    for (const Viewer& v : Viewers) {
        SCOPED_TRACE(v.name);
        login(v.id, QString::fromUtf8(v.name), QString::fromUtf8(v.role));
        const QString secret = QStringLiteral("Secret client");
        // The clients window's list and every kind of search.
        for (const QString& text : {QString(), QStringLiteral("Secret"), QStringLiteral("78"), QStringLiteral("4")})
            EXPECT_EQ(found(text).contains(secret), v.sees) << text.toStdString();
        // The count complements the name check: one private client among four leaves three for the
        // clerk, so a public client wrongly dropped, or a row listed twice, fails here.
        EXPECT_EQ(found(QString()).size(), v.sees ? 4 : 3);
        // The pickers of clients.
        std::unique_ptr<TfmSelectClient> picker(TfmSelectClient::CreateAll(nullptr));
        // The picker is created anew after each login, and its list is read straight away without
        // being shown, so it must be filled by the time CreateAll returns.
        EXPECT_EQ(picker->lbClients->count(), v.sees ? 4 : 3);
        FbQuery search(dmData->IBConnection1, dmData->SQLTransaction1);
        ProcClientSearch::Open(&search, QStringLiteral("Secret"));
        EXPECT_EQ(search.recordCount(), v.sees ? 1 : 0);
        search.close();
        // The client's ID is 4, so this finds it by number where the search above went by name.
        // The query is closed in between because the same object is opened again.
        ProcClientSearch::Open(&search, QStringLiteral("4"));
        EXPECT_EQ(search.recordCount(), v.sees ? 1 : 0);
        search.close();

        // The plans and parts, by the plan's client and by a part's account.
        auto s = store();
        TInstallments plans;
        ASSERT_TRUE(s->GetLastInstallments(plans, v.id)) << s->GetLastError().toStdString();
        QList<int> ids;
        for (const TInstallmentInfo& p : plans)
            ids << p.InstallmentID;
        // The two plans are hidden for different reasons: the first by its client's account, the
        // second by the account its part was paid into.
        EXPECT_EQ(ids.contains(hiddenPlan), v.sees);
        EXPECT_EQ(ids.contains(paidPlan), v.sees);
        TParts due;
        ASSERT_TRUE(s->GetDueParts(due, v.id, true, QDateTime()));
        // Only the plan with unpaid parts is looked for. The single part of the other plan was
        // already paid in SetUp.
        EXPECT_EQ(std::any_of(due.begin(), due.end(), [&](const TInstallmentPart& p) {
                      return p.InstallmentID == hiddenPlan;
                  }),
                  v.sees);
        // The list is reused, so the call must replace its contents. For the member it held at
        // least both plans a moment ago, and now exactly one is expected.
        ASSERT_TRUE(s->GetClientInstallments(plans, v.id, HiddenClientID));
        EXPECT_EQ(plans.size(), v.sees ? 1 : 0);
        // This client is public and still shows the clerk no plan, since his one plan has a part
        // on the private account.
        ASSERT_TRUE(s->GetClientInstallments(plans, v.id, ClientID));
        EXPECT_EQ(plans.size(), v.sees ? 1 : 0);
    }
}

TEST_P(ClientPrivacyTest, EveryOperationOnThemIsRefusedToAnOutsiderNamingTheAccount)
{
    // Each row becomes one string with a letter for its table, so a single comparison covers five
    // tables. coalesce is needed because joining a null account or entry would turn the whole
    // string into null. History and entries are only counted.
    const QStringList before = committed(QStringLiteral(
        "select 'c' || ClientID || '|' || ClientName || '|' || coalesce(AccountID, 0) from Clients union all "
        "select 'p' || ID || '|' || StateID || '|' || coalesce(EntryID, 0) from InstallmentParts union all "
        "select 'i' || InstallmentID from Installments union all select 'h' || count(*) from ProcHistory union all "
        "select 't' || count(*) from Trans"));
    // The expected texts come from the classes' own functions. Rewording a message therefore does
    // not break the case, while naming another account, or none, does.
    const QString clientRefusal = TClient::HiddenClientText(HiddenTitle);
    const QString planRefusal = TInstallment::HiddenPlanText(HiddenTitle);
    const QString procRefusal = TProcedure::HiddenProcText(HiddenTitle);
    const int unpaid = partIDs(hiddenPlan).value(0);

    login(ClerkID, QStringLiteral("Clerk"));
    // These objects are created under the clerk's login and used again after the member and the
    // chief log in, so they must ask who the user is at each call and not keep the answer from
    // construction.
    TClient clients(dmData->IBConnection1, dmData->SQLTransaction1);
    auto s = store();
    TProcedure procedures(dmData->IBConnection1, dmData->SQLTransaction1);
    TClientInfo client;
    TInstallmentInfo plan;
    TInstallmentPart part;
    TParts parts;
    TProcInfo proc;
    TInstallmentInfo newPlan;
    newPlan.ClientID = HiddenClientID;
    newPlan.Title = QStringLiteral("x");
    newPlan.Number = 1;
    newPlan.TotalValue = 5;
    // The order is tied to the refusals array and to the index limits in the loop: 0 to 2 go
    // through clients, 3 to 10 through the store, 11 and 12 through procedures. An operation added
    // in the middle shifts all three.
    const std::function<bool()> ops[] = {
        [&] { return clients.GetClientInfo(HiddenClientID, client); },
        [&] {
            // The account passed is -1, not the private one, so the refusal has to come from the
            // account the client already has in the database.
            return clients.UpdateClient(HiddenClientID, QStringLiteral("Renamed"), QString(), QString(), QString(),
                                        QString(), QString(), QString(), 1, -1);
        },
        [&] { return clients.DeleteClient(HiddenClientID); },
        [&] { return s->InsertNewInstallment(newPlan) > 0; },
        [&] { return s->GetInstallmentInfo(hiddenPlan, plan); },
        [&] { return s->GetInstallmentParts(parts, hiddenPlan); },
        [&] { return s->GetPart(unpaid, part); },
        [&] { return s->PayPart(unpaid, CashID, HiddenAccID, QStringLiteral("x"), false); },
        [&] { return s->CancelPart(unpaid, QStringLiteral("x")); },
        [&] { return s->DeleteInstallment(hiddenPlan); },
        [&] { return s->GetInstallmentInfo(paidPlan, plan); },
        [&] { return procedures.GetProc(hiddenProc, proc); },
        [&] {
            // The procedure and both accounts are public here. Only the client is private, which
            // is why the expected text is the client's refusal and not the procedure's.
            return procedures.Execute(publicProc, HiddenClientID, TProcedure::StatePreliminary, QStringLiteral("t"),
                                      QString(), 10, {{QStringLiteral("fee"), CashID, OtherAccID, 5, true, true}})
                   > 0;
        },
    };
    // Inserting a plan is the one entry with the method's name in front of the refusal. The
    // eleventh, for the plan paid into the private account, gets the same text as the plan of the
    // private client.
    const QString refusals[] = {clientRefusal, clientRefusal, clientRefusal,
                                QStringLiteral("InsertNewInstallment: ") + clientRefusal,
                                planRefusal,   planRefusal,   planRefusal, planRefusal, planRefusal, planRefusal,
                                planRefusal,   procRefusal,   clientRefusal};
    for (size_t i = 0; i < std::size(ops); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(ops[i]());
        // Picks the object that ran the operation. For example, i = 10 reads the store's error and
        // i = 11 the procedures' one.
        const QString error = i < 3 ? clients.GetLastError() : i < 11 ? s->GetLastError() : procedures.LastError;
        EXPECT_EQ(error, refusals[i]);
        // Ends the transaction after each refusal, so that no operation starts in one left open by
        // the operation before it.
        dmData->SQLTransaction1->rollbackQuietly();
    }
    // A client given the private account is refused too.
    EXPECT_FALSE(clients.InsertClient(QStringLiteral("New"), QString(), QString(), QString(), QString(), QString(),
                                      QString(), 1, HiddenAccID));
    EXPECT_EQ(clients.GetLastError(), clientRefusal);
    dmData->SQLTransaction1->rollbackQuietly();
    // So is a part of his own plan that names it.
    newPlan.ClientID = ClientID;
    // The same plan with a public client goes through for the clerk, which shows that the earlier
    // refusal was due to the client alone.
    const int ownPlan = s->InsertNewInstallment(newPlan);
    ASSERT_GT(ownPlan, 0) << s->GetLastError().toStdString();
    TInstallmentPart hiddenPart;
    hiddenPart.InstallmentID = ownPlan;
    hiddenPart.DueDate = QDateTime(QDate(2024, 3, 1), QTime(0, 0));
    hiddenPart.PartValue = 5;
    // The plan and its client are open to the clerk, so the debit account is the only thing in
    // this part that can bring the refusal.
    hiddenPart.DebitAccID = HiddenAccID;
    EXPECT_FALSE(s->InsertInstallmentPart(hiddenPart));
    EXPECT_EQ(s->GetLastError(), QStringLiteral("InsertInstallmentPart: ") + planRefusal);
    // Takes back the clerk's own plan as well. The snapshot lists plan IDs, so a plan left behind
    // would make the comparison below fail.
    dmData->SQLTransaction1->rollbackQuietly();
    EXPECT_EQ(committed(QStringLiteral(
                  "select 'c' || ClientID || '|' || ClientName || '|' || coalesce(AccountID, 0) from Clients union all "
                  "select 'p' || ID || '|' || StateID || '|' || coalesce(EntryID, 0) from InstallmentParts union all "
                  "select 'i' || InstallmentID from Installments union all select 'h' || count(*) from ProcHistory "
                  "union all select 't' || count(*) from Trans")),
              before);

    // The member and the administrator read and work them.
    for (const Viewer& v : {Viewers[1], Viewers[2]}) {
        SCOPED_TRACE(v.name);
        // Only the login changes. The calls below repeat, on the same objects, what the clerk was
        // just refused.
        login(v.id, QString::fromUtf8(v.name), QString::fromUtf8(v.role));
        ASSERT_TRUE(clients.GetClientInfo(HiddenClientID, client)) << clients.GetLastError().toStdString();
        EXPECT_EQ(client.AccountID, HiddenAccID);
        ASSERT_TRUE(s->GetInstallmentInfo(hiddenPlan, plan)) << s->GetLastError().toStdString();
        ASSERT_TRUE(s->GetInstallmentParts(parts, hiddenPlan));
        EXPECT_EQ(parts.size(), 2);
        ASSERT_TRUE(procedures.GetProc(hiddenProc, proc)) << procedures.LastError.toStdString();
        EXPECT_GT(procedures.Execute(publicProc, HiddenClientID, TProcedure::StatePreliminary, QStringLiteral("t"),
                                     QString(), 10, {{QStringLiteral("fee"), CashID, OtherAccID, 5, true, true}}),
                  0)
            << procedures.LastError.toStdString();
    }
    // The chief is still logged in from the last turn of the loop. The part is the one the clerk
    // could neither pay nor cancel, so it is still unpaid.
    EXPECT_TRUE(s->CancelPart(unpaid, QStringLiteral("by the chief"))) << s->GetLastError().toStdString();
    // The row must now begin with 2. Comparing the bar too keeps a longer number such as 20 from
    // passing.
    EXPECT_EQ(partRow(unpaid).left(2), QStringLiteral("2|"));
    EXPECT_TRUE(clients.UpdateClient(HiddenClientID, QStringLiteral("Renamed"), QString(), QString(), QString(),
                                     QString(), QString(), QString(), 1, HiddenAccID))
        << clients.GetLastError().toStdString();
    EXPECT_EQ(committed(QStringLiteral("select ClientName from Clients where ClientID = 4")),
              QStringList{QStringLiteral("Renamed")});
}

// The procedures' writer asks itself, whoever calls it: an outsider can give
// no procedure an item on the private account, on either side, nor change a
// procedure that already names it, even to take the account out; the member
// and the administrator do both.
TEST_P(ClientPrivacyTest, TheProceduresWriterRefusesAnOutsiderEveryDefinitionThatNamesThePrivateAccount)
{
    // Titles and both accounts of each item are read, so a changed title, a swapped side or an
    // added item would show. coalesce keeps an item with an empty side from becoming null.
    const QString definitions = QStringLiteral(
        "select 'p' || ProcID || '|' || ProcTitle from Procedures union all select 'i' || ProcID || '|' || "
        "ItemName || '|' || coalesce(DebitAccID, 0) || '|' || coalesce(CreditAccID, 0) from ProcItems");
    const QStringList before = committed(definitions);
    // Three items that differ in where the private account stands: nowhere, on the debit side as
    // 21/1, or on the credit side as 1/21.
    const TProcItem open{QStringLiteral("fee"), CashID, OtherAccID, 5, QString()};
    const TProcItem debit{QStringLiteral("secret"), HiddenAccID, CashID, 5, QString()};
    const TProcItem credit{QStringLiteral("secret"), CashID, HiddenAccID, 5, QString()};
    auto definition = [](int ProcID, const char* Title) {
        TProcInfo info;
        info.ProcID = ProcID;
        info.ProcTitle = QString::fromUtf8(Title);
        info.ProcGroupID = 1;
        info.EntryType = QStringLiteral("Fx");
        return info;
    };
    TProcedure procedures(dmData->IBConnection1, dmData->SQLTransaction1);
    // The list runs once for each of the three users. The first entry puts a public item before
    // the private one, so checking just the first item would not be enough. The last names no
    // private account in its new items, so the writer must also look at the items already stored.
    const std::pair<const char*, std::function<bool()>> writes[] = {
        {"new, debit side", [&] { return procedures.InsertProc(definition(0, "New"), {open, debit}) > 0; }},
        {"new, credit side", [&] { return procedures.InsertProc(definition(0, "New"), {credit}) > 0; }},
        {"public one given it",
         [&] { return procedures.UpdateProc(definition(publicProc, "Public fee"), {open, credit}); }},
        {"private one renamed", [&] { return procedures.UpdateProc(definition(hiddenProc, "Renamed"), {debit}); }},
        {"private one made public", [&] { return procedures.UpdateProc(definition(hiddenProc, "Renamed"), {open}); }},
    };
    login(ClerkID, QStringLiteral("Clerk"));
    for (const auto& [name, write] : writes) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(write());
        EXPECT_EQ(procedures.LastError, TProcedure::HiddenProcText(HiddenTitle));
    }
    EXPECT_EQ(committed(definitions), before);

    // The order of the writes matters: the private procedure is renamed with its account before it
    // is made public. The chief then starts from the public version, gives the account back and
    // takes it out again.
    for (const Viewer& v : {Viewers[1], Viewers[2]}) {
        SCOPED_TRACE(v.name);
        login(v.id, QString::fromUtf8(v.name), QString::fromUtf8(v.role));
        for (const auto& [name, write] : writes) {
            SCOPED_TRACE(name);
            EXPECT_TRUE(write()) << procedures.LastError.toStdString();
        }
    }
    // Both users made the same updates, yet two items are expected and not four, so an update
    // replaces the items. With cash as 1, the other account as 3 and the private one as 21, the
    // public procedure ends as 1/3,1/21. The newly inserted procedures are left out by the ID
    // filter.
    EXPECT_EQ(committed(QStringLiteral("select ProcTitle || '|' || (select list(s) from (select coalesce(DebitAccID, "
                                       "0) || '/' || coalesce(CreditAccID, 0) s from ProcItems i where i.ProcID = "
                                       "p.ProcID order by ProcItemID)) from Procedures p where ProcID in (%1, %2) "
                                       "order by ProcID")
                                    .arg(hiddenProc)
                                    .arg(publicProc)),
              (QStringList{QStringLiteral("Renamed|1/3"), QStringLiteral("Public fee|1/3,1/21")}));
}

// A client of older data whose account is gone may have been on a private
// branch: the administrator alone finds it, to deal with it.
TEST_P(ClientPrivacyTest, AClientWhoseAccountIsGoneIsFoundByTheAdministratorAlone)
{
    // The foreign key would reject a client pointing to account 999, which does not exist, so it
    // is dropped before the insert.
    dropAccountKeys({"FK_CLIENTS_ACCOUNTID"});
    execAll({"insert into Clients (ClientID, ClientName, GroupID, AccountID) values (40, 'Lost', 1, 999)"});
    conn->transaction()->commit();
    dmData->Commit();
    // The Viewers table does not fit here: the member, who sees the private branch, is expected to
    // be refused along with the clerk, since without the account there is no branch to match his
    // group against.
    for (const auto& [user, name, role, sees] : {std::tuple{ClerkID, "Clerk", "clerks", false},
                                                 std::tuple{MemberID, "Member", "clerks", false},
                                                 std::tuple{ChiefID, "Chief", "chiefs", true}}) {
        SCOPED_TRACE(name);
        login(user, QString::fromUtf8(name), QString::fromUtf8(role));
        EXPECT_EQ(found(QStringLiteral("Lost")).size(), sees ? 1 : 0);
        TClient clients(dmData->IBConnection1, dmData->SQLTransaction1);
        EXPECT_EQ(clients.ClientVisible(40), sees);
        if (!sees) {
            // No account row is left to take a title from, so the refusal names the bare ID, 999.
            EXPECT_EQ(clients.GetLastError(), TClient::HiddenClientText(QStringLiteral("999")));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, ClientPrivacyTest,
                         ::testing::Values(TestDatabase::Mode::Embedded, TestDatabase::Mode::Server),
                         [](const ::testing::TestParamInfo<TestDatabase::Mode>& Info) {
                             // Supplies the last part of the test name, so a failure reads Server
                             // or Embedded instead of an index.
                             return Info.param == TestDatabase::Mode::Server ? std::string("Server")
                                                                             : std::string("Embedded");
                         });
