// A private branch of 20,000 client accounts, their numbers among those of
// the public ones, under a public top branch: as a member of its group and
// as a user outside it, the cheques window (its list and both searches), the
// stock list and its search, the entries report, the ledger, the trial
// balance, the balances summary, the accounts lists of the templates and a
// stored template's run show, count and total everything for the member and
// nothing of the branch for the outsider. On both engines; every statement
// stays of one size whatever the branch holds (a list of its numbers took
// more parameters than a statement may have).

#include "ReportFixture.h"

#include "TCheque.h"
#include "TdmStock.h"
#include "TfmAccountingMod.h"
#include "TfmAccountsTree.h"
#include "TfmChequesMod.h"
#include "TfmSelAccounts.h"
#include "TfmStockMod.h"
#include "THejriDatePicker.h"
#include "UserInput.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

using Mode = TestDatabase::Mode;

constexpr int MemberID = 500;                      // the fixture's clerk, in groups 10 and 20
constexpr int OutsiderID = 501;                      // group 10 only
constexpr int Group = 10;

// The chart. Branch 1 (public, group 10) holds the bank's three accounts,
// the purchases, the two public clients and branch 6, private to group 20,
// with PrivateCount clients whose numbers run 100, 102, ... around those of
// the public clients (10001 and 30001). Capital 2 is a top-level account.
constexpr int Clients = 1;
constexpr int Capital = 2;
constexpr int BankAcc = 3;
constexpr int OrigAcc = 4;
constexpr int RecAcc = 5;
constexpr int PrivateBranch = 6;
constexpr int Purchases = 7;
constexpr int PublicClient = 10001;
constexpr int OtherPublicClient = 30001;
constexpr int PrivateCount = 20000;
constexpr int FirstPrivate = 100;                                  // then every second number
constexpr int LastPrivate = FirstPrivate + 2 * (PrivateCount - 1);

class LargePrivateBranchTest : public ReportFixture, public ::testing::WithParamInterface<Mode>
{
protected:
    void SetUp() override
    {
        ZELKAF_SKIP_WITHOUT_SERVER(GetParam());
        openDatabase(GetParam());
        usePrivatePaths();
        addClerk(QStringLiteral("accadm,chq,stk"), {Group, 20});
        testdb::addUser(conn, OutsiderID, QStringLiteral("outsider"), QStringLiteral("Group ten only"),
                        QStringLiteral("clerks"));
        testdb::exec(conn, QStringLiteral("insert into UserGroups (UserID, GroupID) values (501, 10)"));
        testdb::addAccount(conn, Clients, 0, 2, QStringLiteral("1"), QStringLiteral("Clients"), 0, Group);
        testdb::addAccount(conn, Capital, 0, 1, QStringLiteral("2"), QStringLiteral("Capital"), 0, Group);
        testdb::addAccount(conn, BankAcc, Clients, 1, QStringLiteral("13"), QStringLiteral("Bank"));
        testdb::addAccount(conn, OrigAcc, Clients, 1, QStringLiteral("14"), QStringLiteral("Outgoing cheques"));
        testdb::addAccount(conn, RecAcc, Clients, 1, QStringLiteral("15"), QStringLiteral("Cheques to collect"));
        testdb::addAccount(conn, Purchases, Clients, 1, QStringLiteral("17"), QStringLiteral("Purchases"));
        testdb::addAccount(conn, PublicClient, Clients, 1, QStringLiteral("18"), QStringLiteral("Public client"));
        testdb::addAccount(conn, OtherPublicClient, Clients, 1, QStringLiteral("19"), QStringLiteral("Other client"));
        // The private clients, a plain bulk insert as the schema allows
        // (their branch last): the kept chains are the trigger's work.
        conn->executeImmediate(QStringLiteral(
            "execute block as declare i integer = 0; begin "
            "while (i < %1) do begin "
            "insert into Accounts (AccountID, ParentAccountID, AccountType, Code, AccountName) "
            "values (%2 + 2 * :i, %3, 1, 'P' || :i, 'Private client ' || :i); i = i + 1; end "
            "insert into Accounts (AccountID, ParentAccountID, AccountType, Code, AccountName, IsPrivate, GroupID) "
            "values (%3, %4, 2, '16', 'Private clients', 1, 20); end")
                                  .arg(PrivateCount)
                                  .arg(FirstPrivate)
                                  .arg(PrivateBranch)
                                  .arg(Clients));
        testdb::addConfig(conn, when(2019, 1, 1, 0));
        startSession();
        fmMain->OrigChequesAccID = OrigAcc;
        fmMain->RecChequesAccID = RecAcc;
        CurrentPostingOptions().OpenDate = when(2019, 1, 1, 0);
        fmConfig->OpenDate = CurrentPostingOptions().OpenDate;
        fmAccountsTree = new TfmAccountsTree();
        fmSelAccounts = new TfmSelAccounts();
        dmStock = new TdmStock(dmData->IBConnection1, dmData->SQLTransaction1);

        // The journal, through the posting routines: a public entry, one on a
        // private client, and one with a line on each side.
        post(QStringLiteral("Public sale"), {{PublicClient, 100, 0}, {Capital, 0, 100}});
        post(QStringLiteral("Private sale"), {{FirstPrivate, 7000, 0}, {Capital, 0, 7000}});
        post(QStringLiteral("Mixed transfer"), {{LastPrivate, 500, 0}, {OtherPublicClient, 0, 500}});

        // The cheques of 2021, through the cheque store: one public, two on
        // private clients (an outgoing one paid to one, an incoming one from
        // another), each posting its entry.
        TCheque cheques(dmData->IBConnection1, dmData->SQLTransaction1);
        TBankInfo bank;
        bank.BankName = QStringLiteral("البنك العربي");
        bank.AccountID = BankAcc;
        bank.OrigAccountID = OrigAcc;
        bank.ReceivedAccountID = RecAcc;
        bank.AccountNo = QStringLiteral("777");
        ASSERT_TRUE(cheques.InsertBank(bank)) << cheques.GetLastError().toStdString();
        dmData->Commit();
        const int bankID = testdb::scalar(conn, QStringLiteral("select max(BankID) from Banks")).toInt();
        conn->transaction()->commit();
        const struct { int number; int credit; int debit; TChequeDirection direction; } list[] = {
            {1, OrigAcc, PublicClient, TChequeDirection::cdOutgoing},
            {2, OrigAcc, FirstPrivate + 2, TChequeDirection::cdOutgoing},
            {3, FirstPrivate + 4, RecAcc, TChequeDirection::cdIncoming},
        };
        for (const auto& c : list) {
            int entry = 0;
            ASSERT_GT(cheques.InsertCheque(Group, bankID, c.number, QStringLiteral("456"), QStringLiteral("Payee"), 100,
                                           when(2021, 5, 1), when(2021, 5, 1), c.credit, c.debit, c.direction,
                                           QStringLiteral("إيجار %1").arg(c.number), bank.BankName, entry, true),
                      0)
                << cheques.GetLastError().toStdString();
        }

        // The stock actions, through the stock data module: a supply from a
        // public client and one from a private client.
        ASSERT_TRUE(dmStock->AddStock(1, QStringLiteral("المخزن"), Purchases, Purchases)) << dmStock->LastError.toStdString();
        for (const auto& [title, supplier] : {std::pair{QStringLiteral("توريد عام"), PublicClient},
                                             std::pair{QStringLiteral("توريد خاص"), FirstPrivate + 6}}) {
            int batch = 0;
            ASSERT_TRUE(dmStock->AddBatch(title, when(2020, 5, 2), 1, 1, 1, 10, 0, Purchases, supplier, 0, 0, 0,
                                          QString(), Group, batch))
                << dmStock->LastError.toStdString();
        }
        dmData->Commit();
    }

    void TearDown() override
    {
        delete accounting;
        delete chequesWindow;
        delete stockWindow;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete dmStock;
        dmStock = nullptr;
        delete fmSelAccounts;
        fmSelAccounts = nullptr;
        delete fmAccountsTree;
        fmAccountsTree = nullptr;
        ReportFixture::TearDown();
    }

    struct Side
    {
        int account;
        double debit;
        double credit;
    };

    // An entry of group 10 posted as the entry dialogs post it, on
    // 2020-05-01, committed.
    void post(const QString& Title, std::initializer_list<Side> Lines)
    {
        const int entry = dmData->GetNewEntryID();
        ASSERT_GT(entry, 0);
        double value = 0;
        for (const Side& l : Lines) {
            ASSERT_TRUE(dmData->AddTrans(l.account, entry, 1, Title, l.credit, l.debit, when(2020, 5, 1)))
                << dmData->LastError.toStdString();
            value += l.debit;
        }
        ASSERT_TRUE(dmData->AddTransTitle(entry, Group, Title, 1, 0, value, when(2020, 5, 1), QString()))
            << dmData->LastError.toStdString();
        ASSERT_TRUE(dmData->CheckEntry(entry, true)) << dmData->LastError.toStdString();
    }

    void loginAsUser(int User)
    {
        loginAs(User, User == MemberID ? QStringLiteral("clerk") : QStringLiteral("outsider"), QStringLiteral("clerks"));
        fmMain->CurrencyUnit = QStringLiteral("JD");
        fmMain->Precision = QStringLiteral("2");
        fmMain->OrigChequesAccID = OrigAcc;
        fmMain->RecChequesAccID = RecAcc;
        fmErrorDlg->close();
    }

    // The cheque numbers the cheques window lists after Act.
    QStringList chequesAfter(const std::function<void(TfmChequesMod*)>& Act)
    {
        Act(chequesWindow);
        QStringList numbers;
        for (int row = 0; row < chequesWindow->sgCheques->rowCount(); ++row)
            numbers << chequesWindow->sgCheques->item(row, TfmChequesMod::ColNum)->text();
        return numbers;
    }

    // The titles the stock window lists.
    QStringList stockTitles() const
    {
        QStringList titles;
        for (int row = 0; row < stockWindow->DBGrid2->rowCount(); ++row)
            titles << stockWindow->DBGrid2->item(row, TfmStockMod::ColTitle)->text();
        return titles;
    }

    std::shared_ptr<const rpt::LaidOutDocument> run(TReportProperties Props, const QString& Accounts,
                                                    const QString& Branches)
    {
        documents.clear();
        TfmAccountingMod::RunReport(Accounts, Branches, QString(), Props);
        EXPECT_EQ(documents.size(), 1u);
        return documents.empty() ? nullptr : documents.front();
    }

    QPointer<TfmAccountingMod> accounting;
    QPointer<TfmChequesMod> chequesWindow;
    QPointer<TfmStockMod> stockWindow;
};

struct Seen
{
    int user;
    QStringList cheques;          // the newest of every state, and a search of the details
    QStringList chequeTwo;        // a search of its number
    QStringList stock;            // the list, and a search of the titles
    QStringList entries;          // the entries report's titles (an entry with a line the user may see)
    QStringList ledgerAccounts;   // the ledger of every account
    QString ledgerDebits;
    QStringList trialClients;     // the trial balance's Clients row: debit and credit
    QString summaryClients;       // the balances summary by branches: the Clients row
    int listedAccounts;           // the templates' list of postable accounts
    int listedChosen;             // the same limited to the private clients and a public one
    QStringList templateAccounts; // a stored template's ledger of the private branch and a public client
};

} // namespace

TEST_P(LargePrivateBranchTest, TheMemberSeesAllOfTheBranchAndTheOutsiderNothingOfIt)
{
    // A stored template of the ledger over all time: the private branch and
    // a public client.
    testdb::exec(conn, QStringLiteral("insert into Reports (ReportID, Title, IncludeDate, IncludeDetails, IncludeArchive, "
                                      "GroupID, ReportType) values (1, 'clients', 0, 1, 1, 10, 1)"));
    testdb::exec(conn, QStringLiteral("insert into ReportAccounts (ReportID, AccountID) values (1, %1)").arg(PrivateBranch));
    testdb::exec(conn, QStringLiteral("insert into ReportAccounts (ReportID, AccountID) values (1, %1)").arg(PublicClient));
    conn->transaction()->commit();
    dmData->Commit();

    // The bank's three, the purchases, the two public clients and capital.
    const int publicPostable = 7;
    const Seen cases[] = {
        {MemberID, {"3", "2", "1"}, {"2"}, {QStringLiteral("توريد خاص"), QStringLiteral("توريد عام")},
         {"Public sale", "Private sale", "Mixed transfer"},
         {"Public client", "Capital", "Private client 0", "Capital", "Private client 19999", "Other client"},
         QStringLiteral("7,600.00 JD"), {QStringLiteral("7,100.00"), QStringLiteral("0.00")},
         QStringLiteral("1|Clients|7,100.00||"), publicPostable + PrivateCount, PrivateCount + 1,
         {"Public client", "Private client 0", "Private client 19999", "Public client", "Private client 1",
          "Private client 2"}},
        {OutsiderID, {"1"}, {}, {QStringLiteral("توريد عام")}, {"Public sale", "Private sale", "Mixed transfer"},
         {"Public client", "Capital", "Capital", "Other client"}, QStringLiteral("100.00 JD"),
         {QStringLiteral("0.00"), QStringLiteral("400.00")}, QStringLiteral("1|Clients||400.00|"), publicPostable, 1,
         {"Public client", "Public client"}},
    };
    for (const Seen& c : cases) {
        SCOPED_TRACE(c.user == MemberID ? "the member" : "the outsider");
        loginAsUser(c.user);

        // The cheques window: the newest of every state, a search of the
        // details and one of a number.
        delete chequesWindow;
        chequesWindow = new TfmChequesMod();
        chequesWindow->show();
        EXPECT_EQ(chequesAfter([](TfmChequesMod* w) { QTest::mouseClick(w->bbLastCheques, Qt::LeftButton); }),
                  c.cheques);
        EXPECT_EQ(chequesAfter([](TfmChequesMod* w) {
                      typeText(w->edSearch, QStringLiteral("إيجار"));
                      QTest::keyClick(w->edSearch, Qt::Key_Return);
                  }),
                  c.cheques);
        EXPECT_EQ(chequesAfter([](TfmChequesMod* w) {
                      w->edSearch->clear();
                      typeText(w->edSearch, QStringLiteral("2"));
                      QTest::keyClick(w->edSearch, Qt::Key_Return);
                  }),
                  c.chequeTwo);
        chequesWindow->close();

        // The stock list and a search of its titles.
        delete stockWindow;
        stockWindow = new TfmStockMod();
        stockWindow->show();
        stockWindow->tsStockEnter();
        EXPECT_EQ(stockTitles(), c.stock);
        typeText(stockWindow->edBatchDetail, QStringLiteral("توريد"));
        QTest::mouseClick(stockWindow->bbSearchBatch, Qt::LeftButton);
        EXPECT_EQ(stockTitles(), c.stock);
        stockWindow->close();

        // The entries report of 2020 over every account (the cheques' entries
        // are of 2021): an entry with a line the user may see is listed, its
        // private lines without their account for the outsider.
        TReportProperties year;
        year.Title = QStringLiteral("2020");
        year.AllAccounts = true;
        year.IncludeArchive = true;
        year.IncludeDate = true;
        year.IncludeDetails = true;
        year.FromDate = QDate(2020, 1, 1);
        year.ToDate = QDate(2020, 12, 31);
        year.ReportType = 3;
        auto d = run(year, QString(), QString());
        ASSERT_TRUE(d);
        EXPECT_EQ(texts(*d, QStringLiteral("laTitle")), c.entries);
        const QStringList lineAccounts = texts(*d, QStringLiteral("laLineAccount"));
        EXPECT_EQ(lineAccounts.contains(QStringLiteral("[P19999] Private client 19999")), c.user == MemberID)
            << lineAccounts.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(lineAccounts.join(QLatin1Char('|')).contains(QStringLiteral("Private")), c.user == MemberID);

        // The ledger of 2020 over every account.
        year.ReportType = 0;
        d = run(year, QString(), QString());
        ASSERT_TRUE(d);
        EXPECT_EQ(texts(*d, QStringLiteral("RLDBText4")), c.ledgerAccounts);
        EXPECT_EQ(text(*d, QStringLiteral("laDebitTotal")), c.ledgerDebits);

        // The trial balance at the end of 2020: the Clients row.
        delete accounting;
        accounting = new TfmAccountingMod();
        accounting->resize(1200, 700);
        accounting->show();
        documents.clear();
        QTimer::singleShot(0, fmSelAccounts, [] {
            fmSelAccounts->cxDate->setChecked(true);
            fmSelAccounts->deToDate->SetDate(QDate(2020, 12, 31));
            fmSelAccounts->bbSelect->click();
        });
        accounting->sbBalance->click();
        ASSERT_EQ(documents.size(), 1u);
        EXPECT_EQ(texts(*documents.front(), QStringLiteral("RLDBText4")), (QStringList{"Clients", "Capital"}));
        EXPECT_EQ(texts(*documents.front(), QStringLiteral("laDebit")).value(0), c.trialClients.value(0));
        EXPECT_EQ(texts(*documents.front(), QStringLiteral("laCredit")).value(0), c.trialClients.value(1));

        // The balances summary of 2020 by branches, of the Clients branch.
        TReportProperties summary = year;
        summary.AllAccounts = false;
        summary.SelectAccounts = true;
        summary.ReportType = 2;
        TfmAccountingMod::RunReport(QString(), QString::number(Clients), QString(), summary);
        ASSERT_TRUE(fmSummaryData);
        EXPECT_EQ(grid(fmSummaryData).value(0), c.summaryClients);
        delete fmSummaryData;

        // The templates' lists of accounts: all postable ones, and those of
        // a choice of every private client and a public one.
        QStringList list;
        TAccountIDs ids;
        dmData->FillAccountsList(list, ids, QString(), 1);
        EXPECT_EQ(ids.size(), c.listedAccounts);
        QString chosen;
        for (int id = FirstPrivate; id <= LastPrivate; id += 2)
            chosen += QString::number(id) + QLatin1Char(',');
        dmData->FillAccountsList(list, ids, chosen + QString::number(PublicClient), 1);
        EXPECT_EQ(ids.size(), c.listedChosen);

        // The stored template run from its button: the ledger of what the
        // user may see of it, the cheques' entries of 2021 included.
        accounting->sbReports->click();
        ASSERT_EQ(accounting->ReportButtons.size(), 1);
        documents.clear();
        accounting->ReportButtons.front()->click();
        ASSERT_EQ(documents.size(), 1u);
        EXPECT_EQ(texts(*documents.front(), QStringLiteral("RLDBText4")), c.templateAccounts);
        EXPECT_TRUE(prompts->messages().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, LargePrivateBranchTest, ::testing::Values(Mode::Embedded, Mode::Server),
                         [](const auto& info) {
                             return info.param == Mode::Server ? std::string("Server") : std::string("Embedded");
                         });
