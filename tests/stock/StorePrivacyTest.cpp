// Which stores each user is offered and may use: a store on an account under
// a branch private to group 30 is for that group's members, and a store of
// older data whose account is gone (written before the accounts' keys) is for
// the administrator alone, whatever his groups. The pickers, the item
// browser's levels and its store list, and the look-up by number ask the
// same question, and so do the stores editor's list and its writes. On both
// engines.

#include "ItemsFixture.h"
#include "FbError.h"
#include "FbQuery.h"
#include "StockApproval.h"
#include "TfmEditStocks.h"
#include "UserInput.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <functional>
#include <tuple>
#include <utility>

namespace {

constexpr int MainStore = 1;     // public accounts
constexpr int SecretStore = 2;   // purchases on the private account
constexpr int LostStore = 3;     // sales on an account no longer there
constexpr int BareStore = 4;     // no accounts

class StorePrivacyTest : public ItemsFixture, public ::testing::WithParamInterface<TestDatabase::Mode>
{
protected:
    static constexpr int MemberID = 602;   // a keeper in groups 10 and 30
    static constexpr int ChiefID = 603;    // the administrator, in group 10 only

    TestDatabase::Mode mode() const override { return GetParam(); }

    void SetUp() override
    {
        ZELKAF_SKIP_WITHOUT_SERVER(GetParam());
        ItemsFixture::SetUp();
        execAll({
            "insert into Roles (RoleName, Functions) values ('chiefs', 'sysadm,stkadm,acc')",
            "insert into Users (UserID, Login, FullName, Role) values (602, 'Member', 'In the group', 'keepers')",
            "insert into Users (UserID, Login, FullName, Role) values (603, 'Chief', 'The administrator', 'chiefs')",
            "insert into UserGroups (UserID, GroupID) values (602, 10)",
            "insert into UserGroups (UserID, GroupID) values (602, 30)",
            "insert into UserGroups (UserID, GroupID) values (603, 10)",
        });
        conn->transaction()->commit();
        addStock(MainStore, QStringLiteral("Main"), PurchasesID, SalesID);
        addStock(SecretStore, QStringLiteral("Secret"), HiddenID, SalesID);
        addStock(BareStore, QStringLiteral("Bare"));
        // An older release, before the accounts' keys, kept a store whose
        // sales account was deleted.
        dropAccountKeys({"FK_STOCKS_CREDITACCID"});
        execAll({"insert into Stocks (StockID, StockName, DebitAccID, CreditAccID) values (3, 'Lost', 1, 999)"});
        conn->transaction()->commit();
        // Each store holds ten times its number of the item, supplied by a
        // user who may use it.
        item = addItem(QStringLiteral("T1"), QStringLiteral("Tea"));
        for (const auto& [user, name, role, store] :
             {std::tuple{AdminID, "Keeper", "keepers", MainStore}, std::tuple{AdminID, "Keeper", "keepers", BareStore},
              std::tuple{MemberID, "Member", "keepers", SecretStore},
              std::tuple{ChiefID, "Chief", "chiefs", LostStore}}) {
            login(user, QString::fromUtf8(name), QString::fromUtf8(role));
            ASSERT_GT(record(store, StockAction::Supply, {{firstUnit(item), double(store * 10)}},
                             QDateTime(QDate(2024, 2, 1), QTime(9, 0))),
                      0);
        }
    }

    int item = 0;

    QStringList stores() { return committed("select StockID, StockName, DebitAccID, CreditAccID from Stocks order by StockID"); }

    // Every text of the editor's list, row by row.
    static QStringList listed(const TfmEditStocks* e)
    {
        QStringList rows;
        const QAbstractItemModel* m = e->dgStocks->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < m->columnCount(); ++c)
                cells << m->index(r, c).data().toString();
            rows << cells.join(QLatin1Char('|'));
        }
        return rows;
    }
};

const QString HiddenText = QStringLiteral("هذا المخزن غير متاح لك: أحد حساباته حساب خاص لا يحق لك الاطلاع عليه");
const QString NumberTakenText = QStringLiteral("رقم المخزن موجود مُسبقاً");

} // namespace

TEST_P(StorePrivacyTest, EachUserIsOfferedAndMayUseOnlyTheStoresWhoseAccountsHeMaySee)
{
    const QString hidden = HiddenText;
    for (const auto& [user, name, role, seen] :
         {std::tuple{AdminID, "Keeper", "keepers", TStockIDs{MainStore, BareStore}},
          std::tuple{MemberID, "Member", "keepers", TStockIDs{MainStore, SecretStore, BareStore}},
          std::tuple{ChiefID, "Chief", "chiefs", TStockIDs{MainStore, LostStore, BareStore}}}) {
        SCOPED_TRACE(name);
        login(user, QString::fromUtf8(name), QString::fromUtf8(role));

        QStringList names;
        TStockIDs ids;
        dmStock->FillStocks(names, ids);
        EXPECT_EQ(ids, seen);
        EXPECT_EQ(names.size(), ids.size());
        // What the item browser falls back on when the levels cannot be read.
        TStockIDs browsed;
        dmStock->GetStockIDs(browsed);
        EXPECT_EQ(browsed, seen);
        QList<TdmStock::TStoreLevel> levels;
        ASSERT_TRUE(dmStock->GetItemLevels(item, levels)) << dmStock->GetLastError().toStdString();
        TStockIDs levelled;
        for (const TdmStock::TStoreLevel& l : levels) {
            levelled << l.StockID;
            EXPECT_EQ(l.Level, l.StockID * 10);
        }
        EXPECT_EQ(levelled, seen);

        for (int store : {MainStore, SecretStore, LostStore, BareStore}) {
            SCOPED_TRACE(store);
            QString storeName;
            int debit = -5, credit = -5;
            const bool sees = seen.contains(store);
            EXPECT_EQ(dmStock->GetStock(store, storeName, debit, credit), sees);
            if (sees) {
                EXPECT_FALSE(storeName.isEmpty());
            } else {
                EXPECT_EQ(dmStock->GetLastError(), hidden);
                EXPECT_EQ(storeName, QString());
                EXPECT_EQ(debit, -5);
                EXPECT_EQ(credit, -5);
            }
        }
    }
}

// A sale of a store the approving user may not use is refused with the
// store's refusal, told to him; it stays a preliminary bill, with nothing
// posted, for a member of the store's group to approve.
TEST_P(StorePrivacyTest, ASaleOfAStoreTheUserMayNotUseIsRefusedAndHeIsToldWhy)
{
    login(MemberID, QStringLiteral("Member"), QStringLiteral("keepers"));
    const int sale = record(SecretStore, StockAction::Sale, {{firstUnit(item), 2}},
                            QDateTime(QDate(2024, 2, 2), QTime(9, 0)), StockState::Preliminary);
    ASSERT_GT(sale, 0);
    const QString lines = QStringLiteral("select count(*) from Trans");
    const QString before = committed(lines).value(0);

    login(AdminID, QStringLiteral("Keeper"), QStringLiteral("keepers"));
    prompts->clear();
    int taxAccount = 0;
    EXPECT_EQ(StockApproval::Approve(nullptr, sale, taxAccount), StockApproval::Outcome::Refused);
    EXPECT_EQ(prompts->lastText(),
              QStringLiteral("هذا المخزن غير متاح لك: أحد حساباته حساب خاص لا يحق لك الاطلاع عليه"));
    EXPECT_EQ(committed(QStringLiteral("select StateID from StockBatches where BatchID = %1").arg(sale)).value(0),
              QString::number(StockState::Preliminary));
    EXPECT_EQ(committed(lines).value(0), before);
}

// The stores editor lists to each user the stores he may see, and lets him
// rename, add and delete as before. A number held by a store he may not see
// is refused as any number in use is, and nothing of that store shows.
TEST_P(StorePrivacyTest, TheStoresEditorListsOnlyTheStoresEachUserMaySeeAndKeepsTheOthersNumbersQuiet)
{
    for (const auto& [user, name, role, own, seen] :
         {std::tuple{AdminID, "Keeper", "keepers", BareStore, TStockIDs{MainStore, BareStore}},
          std::tuple{MemberID, "Member", "keepers", SecretStore, TStockIDs{MainStore, SecretStore, BareStore}},
          std::tuple{ChiefID, "Chief", "chiefs", LostStore, TStockIDs{MainStore, LostStore, BareStore}}}) {
        SCOPED_TRACE(name);
        login(user, QString::fromUtf8(name), QString::fromUtf8(role));
        const QStringList before = stores();
        auto* e = new TfmEditStocks();
        e->Prepare();
        e->show();
        TStockIDs ids;
        for (const QString& row : listed(e))
            ids << row.section(QLatin1Char('|'), 0, 0).toInt();
        EXPECT_EQ(ids, seen);
        auto showsNoHiddenStore = [&] {
            const QString all = listed(e).join(QLatin1Char('\n')) + e->edStockName->text();
            for (const auto& [store, storeName] : {std::pair{SecretStore, "Secret"}, std::pair{LostStore, "Lost"}}) {
                if (!seen.contains(store)) {
                    EXPECT_FALSE(all.contains(QString::fromUtf8(storeName))) << storeName;
                }
            }
        };
        showsNoHiddenStore();

        // Every number in use, seen or not, is told alike; nothing is written.
        e->bbAdd->click();
        typeText(e->edStockName, QStringLiteral("Probe"));
        for (int number : {MainStore, SecretStore, LostStore, BareStore}) {
            SCOPED_TRACE(number);
            typeText(e->edStockID, QString::number(number));
            prompts->clear();
            e->bbSave->click();
            EXPECT_EQ(prompts->lastText(), NumberTakenText);
            EXPECT_EQ(e->edStockName->text(), QStringLiteral("Probe"));
            showsNoHiddenStore();
        }
        EXPECT_EQ(stores(), before);
        // A free number is taken, and the new store may go again.
        typeText(e->edStockID, QStringLiteral("9"));
        e->bbSave->click();
        EXPECT_EQ(stores().size(), before.size() + 1);
        ASSERT_TRUE(e->sqStocks->locate(QStringLiteral("StockID"), 9));
        prompts->answerQuestion(true);
        e->bbDelete->click();
        e->bbSave->click();
        EXPECT_EQ(stores(), before);

        // His own store takes a new name.
        ASSERT_TRUE(e->sqStocks->locate(QStringLiteral("StockID"), own));
        typeText(e->edStockName, QString::fromUtf8(name) + QStringLiteral("'s"));
        e->bbSave->click();
        EXPECT_EQ(committed(QStringLiteral("select StockName from Stocks where StockID = :S"), {{QStringLiteral("S"), own}}),
                  QStringList{QString::fromUtf8(name) + QStringLiteral("'s")});
        e->close();
    }
}

// A store whose account went private while the keeper had the editor open:
// his rename is refused by the save, which writes nothing and keeps his
// edit; the member of the group renames it.
TEST_P(StorePrivacyTest, TheStoresEditorRefusesAStoreWhoseAccountWentPrivateSinceItWasRead)
{
    auto* e = new TfmEditStocks();
    e->Prepare();
    e->show();
    ASSERT_TRUE(e->sqStocks->locate(QStringLiteral("StockID"), MainStore));
    typeText(e->edStockName, QStringLiteral("Front"));
    const QStringList before = stores();
    execAll({"update Accounts set IsPrivate = 1, GroupID = 30 where AccountID = 9"});
    conn->transaction()->commit();
    prompts->clear();
    e->bbSave->click();
    EXPECT_EQ(prompts->lastText(), HiddenText);
    EXPECT_EQ(stores(), before);
    EXPECT_EQ(e->edStockName->text(), QStringLiteral("Front"));
    e->close();

    login(MemberID, QStringLiteral("Member"), QStringLiteral("keepers"));
    e = new TfmEditStocks();
    e->Prepare();
    e->show();
    ASSERT_TRUE(e->sqStocks->locate(QStringLiteral("StockID"), MainStore));
    typeText(e->edStockName, QStringLiteral("Front"));
    e->bbSave->click();
    EXPECT_EQ(stores().first(), QStringLiteral("1|Front|1|2"));
    e->close();
}

// The writer of the stores list asks who writes, where its statements run:
// a list read by a user who may see a store, written by one who may not,
// changes nothing of that store (rename, renumber, new accounts or delete)
// and says why; the edits stay for a user who may.
TEST_P(StorePrivacyTest, TheStoresWriterRefusesAStoreTheWritingUserMayNotSee)
{
    // Stores without actions, so that only privacy stands in the way.
    addStock(5, QStringLiteral("Vault"), HiddenID, SalesID);
    execAll({"insert into Stocks (StockID, StockName, DebitAccID, CreditAccID) values (6, 'Attic', null, 999)"});
    conn->transaction()->commit();
    FbQuery* q = dmStock->sqStocks;
    q->setKeepsEditsAcrossTransactions(true);
    const std::pair<const char*, std::function<void()>> edits[] = {
        {"rename", [q] { q->setFieldValue(QStringLiteral("StockName"), QStringLiteral("Renamed")); }},
        {"renumber", [q] { q->setFieldValue(QStringLiteral("StockID"), 8); }},
        {"accounts", [q] {
             q->setFieldValue(QStringLiteral("DebitAccID"), PurchasesID);
             q->setFieldValue(QStringLiteral("CreditAccID"), QVariant());
         }},
        {"delete", [q] { q->deleteRow(); }},
    };
    for (const auto& [store, reader, readerName, readerRole] :
         {std::tuple{5, MemberID, "Member", "keepers"}, std::tuple{6, ChiefID, "Chief", "chiefs"}}) {
        for (const auto& [what, edit] : edits) {
            SCOPED_TRACE(testing::Message() << store << " " << what);
            login(reader, QString::fromUtf8(readerName), QString::fromUtf8(readerRole));
            const QStringList before = stores();
            dmStock->OpenStores();
            ASSERT_TRUE(q->locate(QStringLiteral("StockID"), store));
            edit();
            if (q->state() != FbQuery::State::Browse)
                q->post();
            // The keeper, in neither group nor the administrator.
            login(AdminID, QStringLiteral("Keeper"), QStringLiteral("keepers"));
            try {
                dmStock->SaveStores([] { dmData->Commit(); });
                ADD_FAILURE() << "written";
            } catch (const FbError& e) {
                EXPECT_EQ(e.message(), HiddenText);
            }
            EXPECT_EQ(stores(), before);
            EXPECT_TRUE(q->hasPendingUpdates());
            // The user who may see it writes the same edits.
            login(reader, QString::fromUtf8(readerName), QString::fromUtf8(readerRole));
            dmStock->SaveStores([] { dmData->Commit(); });
            EXPECT_NE(stores(), before);
            // Back as it was for the next edit.
            execAll({"delete from Stocks where StockID in (5, 6, 8)",
                     "insert into Stocks (StockID, StockName, DebitAccID, CreditAccID) values (5, 'Vault', 21, 2)",
                     "insert into Stocks (StockID, StockName, DebitAccID, CreditAccID) values (6, 'Attic', null, 999)"});
            conn->transaction()->commit();
        }
    }
    q->setKeepsEditsAcrossTransactions(false);
    q->close();
}

// Nor is a store, new or stored, given an account the user writing may not
// see; the member of the group gives it.
TEST_P(StorePrivacyTest, TheStoresWriterGivesNoStoreAnAccountTheWritingUserMayNotSee)
{
    FbQuery* q = dmStock->sqStocks;
    const std::pair<const char*, std::function<void()>> edits[] = {
        {"new store", [q] {
             q->append();
             q->setFieldValue(QStringLiteral("StockID"), 7);
             q->setFieldValue(QStringLiteral("StockName"), QStringLiteral("Annex"));
             q->setFieldValue(QStringLiteral("CreditAccID"), HiddenID);
         }},
        {"stored store", [q] {
             ASSERT_TRUE(q->locate(QStringLiteral("StockID"), BareStore));
             q->setFieldValue(QStringLiteral("DebitAccID"), HiddenID);
         }},
    };
    for (const auto& [what, edit] : edits) {
        SCOPED_TRACE(what);
        login(AdminID, QStringLiteral("Keeper"), QStringLiteral("keepers"));
        const QStringList before = stores();
        dmStock->OpenStores();
        edit();
        try {
            dmStock->SaveStores([] { dmData->Commit(); });
            ADD_FAILURE() << "written";
        } catch (const FbError& e) {
            EXPECT_EQ(e.message(), HiddenText);
        }
        EXPECT_EQ(stores(), before);
        q->cancelUpdates();

        login(MemberID, QStringLiteral("Member"), QStringLiteral("keepers"));
        dmStock->OpenStores();
        edit();
        dmStock->SaveStores([] { dmData->Commit(); });
        EXPECT_NE(stores(), before);
    }
    EXPECT_EQ(committed("select StockID, DebitAccID, CreditAccID from Stocks where StockID in (4, 7) order by StockID"),
              (QStringList{QStringLiteral("4|21|NULL"), QStringLiteral("7|NULL|21")}));
    q->close();
}

INSTANTIATE_TEST_SUITE_P(Engines, StorePrivacyTest,
                         ::testing::Values(TestDatabase::Mode::Embedded, TestDatabase::Mode::Server),
                         [](const ::testing::TestParamInfo<TestDatabase::Mode>& Info) {
                             return Info.param == TestDatabase::Mode::Server ? std::string("Server")
                                                                             : std::string("Embedded");
                         });
