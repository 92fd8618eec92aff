// Which stores each user is offered and may use: a store on an account under
// a branch private to group 30 is for that group's members, and a store of
// older data whose account is gone (written before the accounts' keys) is for
// the administrator alone, whatever his groups. The pickers, the item
// browser's levels and its store list, and the look-up by number ask the
// same question. On both engines.

#include "ItemsFixture.h"
#include "StockApproval.h"

#include <tuple>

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
};

} // namespace

TEST_P(StorePrivacyTest, EachUserIsOfferedAndMayUseOnlyTheStoresWhoseAccountsHeMaySee)
{
    const QString hidden = QStringLiteral("هذا المخزن غير متاح لك: أحد حساباته حساب خاص لا يحق لك الاطلاع عليه");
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

INSTANTIATE_TEST_SUITE_P(Engines, StorePrivacyTest,
                         ::testing::Values(TestDatabase::Mode::Embedded, TestDatabase::Mode::Server),
                         [](const ::testing::TestParamInfo<TestDatabase::Mode>& Info) {
                             return Info.param == TestDatabase::Mode::Server ? std::string("Server")
                                                                             : std::string("Embedded");
                         });
