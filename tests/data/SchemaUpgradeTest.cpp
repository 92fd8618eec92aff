#include "SchemaUpgrade.h"

#include "AccountHolders.h"
#include "AppPaths.h"
#include "AppTest.h"
#include "ConnFile.h"
#include "FbError.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "PostingOptions.h"
#include "Schema.h"
#include "TdmData.h"
#include "TestDatabase.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>
#include <QThread>
#include <gtest/gtest.h>
#include <csignal>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using testdb::exec;
using testdb::rows;
using testdb::scalar;
using Mode = TestDatabase::Mode;

// The parts of the catalogue the pass may touch, one line per object, read on
// a connection of its own: columns with their types, nullability and
// defaults, generators, triggers, procedures, named constraints and indexes (by table,
// columns in their order, direction and uniqueness; by name unless the
// database named them).
QStringList catalogue(const TestDatabase& db)
{
    auto c = db.connect();
    QStringList lines;
    lines << rows(c.get(), QStringLiteral(
        "select 'column ' || trim(rf.rdb$relation_name) || '.' || trim(rf.rdb$field_name) || ' ' || "
        "f.rdb$field_type || '/' || coalesce(f.rdb$field_sub_type, 0) || '/' || f.rdb$field_length || '/' || "
        "coalesce(f.rdb$field_scale, 0) || '/' || coalesce(rf.rdb$null_flag, 0) || '/' || "
        "upper(trim(coalesce(cast(rf.rdb$default_source as varchar(200)), ''))) "
        "from rdb$relation_fields rf join rdb$relations r on r.rdb$relation_name = rf.rdb$relation_name "
        "join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
        "where coalesce(r.rdb$system_flag, 0) = 0"));
    lines << rows(c.get(), QStringLiteral(
        "select 'generator ' || trim(rdb$generator_name) from rdb$generators "
        "where coalesce(rdb$system_flag, 0) = 0"));
    lines << rows(c.get(), QStringLiteral(
        "select 'trigger ' || trim(rdb$trigger_name) || ' on ' || coalesce(trim(rdb$relation_name), '') || ' ' || "
        "rdb$trigger_type || '/' || coalesce(rdb$trigger_inactive, 0) from rdb$triggers "
        "where coalesce(rdb$system_flag, 0) = 0"));
    lines << rows(c.get(), QStringLiteral(
        "select 'procedure ' || trim(rdb$procedure_name) from rdb$procedures "
        "where coalesce(rdb$system_flag, 0) = 0"));
    lines << rows(c.get(), QStringLiteral(
        "select 'constraint ' || trim(rdb$constraint_name) || ' ' || trim(rdb$constraint_type) || ' on ' || "
        "trim(rdb$relation_name) from rdb$relation_constraints "
        "where rdb$constraint_type <> 'NOT NULL'"));
    // An index's columns in their order: a list over a grouped join comes in
    // whatever order the engine read the segments.
    lines << rows(c.get(), QStringLiteral(
        "select 'index ' || iif(i.rdb$index_name starting with 'RDB$', '', trim(i.rdb$index_name)) || ' on ' || "
        "trim(i.rdb$relation_name) || ' (' || coalesce((select list(x.f, ',') from (select trim(s.rdb$field_name) f "
        "from rdb$index_segments s where s.rdb$index_name = i.rdb$index_name order by s.rdb$field_position) x), "
        "cast(i.rdb$expression_source as varchar(200))) || ') ' || "
        "coalesce(i.rdb$unique_flag, 0) || '/' || coalesce(i.rdb$index_type, 0) "
        "from rdb$indices i join rdb$relations r on r.rdb$relation_name = i.rdb$relation_name "
        "where coalesce(r.rdb$system_flag, 0) = 0"));
    lines.sort();
    return lines;
}

// A database of the current schema from which a test removes what an older
// release did not have, and the data module pointed at it with its messages
// recorded.
class SchemaUpgradeTest : public AppTest
{
protected:
    // The engine of the test's databases.
    virtual Mode mode() const { return Mode::Embedded; }

    void SetUp() override
    {
        openDatabase(mode());
        current = catalogue(*db);
        shown.clear();
        boxes = 0;
    }

    // Runs each statement on the test's connection and commits it, as an
    // older release's database would be: DDL takes effect at commit. The
    // connection is then a new one: the one that changed a procedure would
    // hold it in use, as no user of an older release does.
    void remove(const std::vector<QString>& statements)
    {
        for (const QString& sql : statements) {
            exec(conn, sql);
            conn->transaction()->commit();
        }
        connection = db->connect();
        conn = connection.get();
    }

    void start()
    {
        connectData();
        dmData->onShowMessage = [this](const QString& text) { shown << text; };
    }

    void pass()
    {
        RunSchemaUpgrade([this] { ++boxes; });
    }

    // The rows the test wrote committed, then the pass, which shows nothing
    // and leaves the current schema.
    void passOnOlderRows()
    {
        conn->transaction()->commit();
        start();
        pass();
        EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(catalogue(*db), current);
    }

    // The message rows as the shared transaction sees them, newest first.
    QStringList messages() const
    {
        FbQuery q(dmData->IBConnection1, dmData->SQLTransaction1);
        q.setSql(QStringLiteral("select MsgText from Messages order by MessageID desc"));
        q.open();
        QStringList texts;
        for (q.first(); !q.eof(); q.next())
            texts << q.field(0).asString();
        return texts;
    }

    QStringList current;
    QStringList shown;
    int boxes = 0;
};

struct UpgradeCase {
    const char* what;
    std::vector<QString> removal;
    QString notice;   // empty: the step is silent
};

// What a database of a release before the kept account chains lacks.
std::vector<QString> accountChainsRemoval()
{
    return {QStringLiteral("drop trigger ACCOUNTS_CHAINS"), QStringLiteral("drop procedure ACCOUNTCHAINS_REBUILD"),
            QStringLiteral("drop procedure ACCOUNTCHAINS_MEND"), QStringLiteral("drop table AccountChains"),
            QStringLiteral("drop table ChosenAccounts"), QStringLiteral("drop trigger ACCOUNTS_OPEN_WATCH"),
            QStringLiteral("drop table KeptMarks"), QStringLiteral("alter table Accounts drop ChainParent")};
}

// The chains of a release before the accounts carried the parent of their
// own row (routines that keep nothing here).
std::vector<QString> chainParentRemoval()
{
    return {QStringLiteral("alter trigger ACCOUNTS_CHAINS as begin end"),
            QStringLiteral("alter procedure ACCOUNTCHAINS_REBUILD as begin end"),
            QStringLiteral("alter procedure ACCOUNTCHAINS_MEND (ROOT INTEGER) as begin end"),
            QStringLiteral("alter table Accounts drop ChainParent")};
}

// What a database of a release before the kept entry views lacks, and the
// lines' key to their account alone that it has instead.
std::vector<QString> entryViewsRemoval()
{
    return {QStringLiteral("alter table Trans add constraint FK_TRANS_1 foreign key (AccountID) references Accounts (AccountID)"),
            QStringLiteral("drop trigger ACCOUNTS_VIEWCLASS"), QStringLiteral("drop trigger ACCOUNTS_VIEWDOWN"),
            QStringLiteral("drop trigger TRANS_VIEWCLASS"),
            QStringLiteral("drop trigger TRANSTITLES_ENTRYKEY"), QStringLiteral("drop trigger TRANS_ENTRYKEY"),
            QStringLiteral("drop procedure ENTRYVIEWS_MOVED"), QStringLiteral("drop procedure ENTRYVIEWS_FILL"),
            QStringLiteral("drop procedure ENTRY_VIEWMARK"),
            QStringLiteral("drop procedure ENTRY_VIEWKEY"), QStringLiteral("alter table Trans drop constraint TRANS_VIEW_FK"),
            QStringLiteral("alter table Accounts drop constraint ACCOUNTS_VIEW_UQ"),
            QStringLiteral("alter table Trans drop ViewClass"), QStringLiteral("alter table Accounts drop ViewClass"),
            QStringLiteral("alter table Accounts drop ParentView"), QStringLiteral("drop index TRANSTITLES_VIEW_DESC"),
            QStringLiteral("drop index TRANSTITLES_VIEW_VALUE_DESC"), QStringLiteral("drop index TRANSTITLES_VIEW_TYPE_DESC"),
            QStringLiteral("drop index TRANSTITLES_VIEW_YEAR_DESC"), QStringLiteral("alter table TransTitles drop ViewKey"),
            QStringLiteral("alter table TransTitles drop EntryYear")};
}

std::vector<QString> withEntryViewsRemoved(std::vector<QString> Removal)
{
    std::vector<QString> all = entryViewsRemoval();
    all.insert(all.end(), Removal.begin(), Removal.end());
    return all;
}

// The chains as their first release kept them: no copy key, and a procedure
// that keeps no copies (here one that keeps nothing).
std::vector<QString> chainsCopyKeyRemoval()
{
    return {QStringLiteral("alter procedure ACCOUNTCHAINS_MEND (ROOT INTEGER) as begin end"),
            QStringLiteral("alter table AccountChains drop constraint ACCOUNTCHAINS_COPY_FK"),
            QStringLiteral("alter table AccountChains drop constraint ACCOUNTCHAINS_ROW_UQ"),
            QStringLiteral("alter table AccountChains drop CopiedFrom")};
}

// A release before the accounts' keys: no column but the lines' holds its
// account.
std::vector<QString> accountKeysRemoval()
{
    std::vector<QString> removal;
    for (const AccountHolders::AccountKey& k : AccountHolders::AccountKeys())
        removal.push_back(QStringLiteral("alter table %1 drop constraint %2").arg(k.Table, k.Constraint));
    return removal;
}

const std::vector<UpgradeCase>& upgradeCases()
{
    static const std::vector<UpgradeCase> cases = {
        {"Accounts.CreditDebitType", {"alter table Accounts drop CreditDebitType"},
         QStringLiteral("تمت إضافة طبيعة الحساب في جدول الحسابات")},
        {"TransTitles",
         withEntryViewsRemoved({"drop trigger ENTRIES_TO_CHECK_AT_COMMIT", "drop trigger TRANS_TITLE_CHECK",
                                "drop trigger TRANSTITLES_TITLE_CHECK",
                                "drop table TransTitles"}),
         QStringLiteral("تمت إضافة جدول عناوين القيود")},
        {"TransTitles and GenTransNum",
         withEntryViewsRemoved({"drop trigger ENTRIES_TO_CHECK_AT_COMMIT", "drop trigger TRANS_TITLE_CHECK",
                                "drop trigger TRANSTITLES_TITLE_CHECK",
                                "drop table TransTitles", "drop generator GenTransNum"}),
         QStringLiteral("تمت إضافة جدول عناوين القيود")},
        // The voucher-number generator is already there: only the column is added.
        {"TransTitles.Num", {"drop index TRANSTITLES_NUM_IDX", "alter table TransTitles drop Num"},
         QStringLiteral("تمت إضافة رقم السند)")},
        {"GenTransNum", {"drop generator GenTransNum"}, QStringLiteral("تمت إضافة رقم السند)")},
        {"ChequeTrans.EntryID", {"alter table ChequeTrans drop EntryID"},
         QStringLiteral("تمت إضافة رقم القيد في الشيكات")},
        {"StockBatches.EntryID", {"alter table StockBatches drop EntryID"},
         QStringLiteral("تمت إضافة رقم القيد في المخازن")},
        {"TransTitles.ManualID", {"drop index TRANSTITLES_MANUALID_IDX", "alter table TransTitles drop ManualID"},
         QStringLiteral("تمت إضافة رقم السند اليدوي")},
        {"Banks.LocalAccountID", {"alter table Banks drop LocalAccountID"},
         QStringLiteral("تمت إضافة حقل الشيك الصادر المحلي")},
        {"UserGroups", {"drop table UserGroups"}, QStringLiteral("تمت إضافة جدول مجموعات المستخدمين   ")},
        // A table left half-made by an earlier run gets its missing key only.
        {"FK_USERGROUPS_2", {"alter table UserGroups drop constraint FK_USERGROUPS_2"},
         QStringLiteral("تمت إضافة جدول مجموعات المستخدمين   ")},
        {"Banks.GroupID", {"alter table Banks drop GroupID"}, QStringLiteral("تمت إضافة حقل المجموعات في البنوك")},
        {"StockTrans.ItemsTotal", {"alter table StockTrans drop ItemsTotal"},
         QStringLiteral("تمت إضافة حقل سعر البضاعة في جدول الوحدات")},
        {"Users.Password", {"alter table Users drop Password"}, {}},
        // Older releases kept a 32-digit digest in 50 characters.
        {"Users.Password of 50 characters",
         {"alter table Users drop Password", "alter table Users add Password varchar(50)"}, {}},
        {"USERS_LOGIN_UNQ", {"drop index USERS_LOGIN_UNQ"}, {}},
        {"ACCOUNTS_LOWER_CODE_IDX", {"drop index ACCOUNTS_LOWER_CODE_IDX"}, {}},
        {"Config.Logo", {"alter table Config drop Logo"}, {}},
        {"Log.UserID", {"alter table Log drop UserID"}, {}},
        {"EMAILS", {"drop table EMAILS", "drop generator emails_emailid_Gen"}, {}},
        {"EMAILS_EMAILID_GEN", {"drop trigger EMAILS_EMAILID_GEN"}, {}},
        {"Reports.DisplayZero", {"alter table Reports drop DisplayZero"}, {}},
        {"Reports.DisplayCreditDebit", {"alter table Reports drop DisplayCreditDebit"}, {}},
        {"ProcHistory.EntryID", {"alter table ProcHistory drop EntryID"}, {}},
        {"Documents.AttachmentDatabase", {"alter table Documents drop AttachmentDatabase"}, {}},
        {"Documents.AttachmentID", {"alter table Documents drop AttachmentID"}, {}},
        {"Config.ClientID", {"alter table Config drop ClientID"}, {}},
        {"TRANS_ENTRYID_IDX", {"drop index TRANS_ENTRYID_IDX"}, {}},
        {"TRANSTITLES_VALUE_DESC", {"drop index TRANSTITLES_VALUE_DESC"}, {}},
        {"TRANSTITLES_YEAR_DESC", {"drop index TRANSTITLES_YEAR_DESC"}, {}},
        {"ITEMS_ITEMCODE_UNQ", {"drop index ITEMS_ITEMCODE_UNQ"}, {}},
        {"StockLevels",
         {"drop trigger STOCKTRANS_LEVELS", "drop trigger STOCKBATCHES_LEVELS", "drop procedure STOCKLEVELS_KEEP",
          "drop table StockLevels"},
         {}},
        {"STOCKBATCHES_LEVELS", {"drop trigger STOCKBATCHES_LEVELS"}, {}},
        {"FK_STOCKBATCHES_STOCK", {"alter table StockBatches drop constraint FK_STOCKBATCHES_STOCK"}, {}},
        {"the accounts' keys", accountKeysRemoval(), {}},
        {"FK_CONFIG_CASHACCOUNTID", {"alter table Config drop constraint FK_CONFIG_CASHACCOUNTID"}, {}},
        {"the settings' accounts of the list",
         {"alter table Config drop constraint FK_CONFIG_PURCHASEACCOUNTID",
          "alter table Config drop constraint FK_CONFIG_TAXACCOUNTID", "alter table Config drop PurchaseAccountID",
          "alter table Config drop TaxAccountID"},
         {}},
        {"the open accounts' key",
         {"alter table Trans drop constraint FK_TRANS_OPEN", "drop trigger ACCOUNTS_OPEN", "drop trigger ACCOUNTS_OPEN_WATCH",
          "alter table Accounts drop constraint ACCOUNTS_OPEN_UQ", "alter table Trans drop OpenAccountID",
          "alter table Accounts drop OpenID"},
         {}},
        // Left half-made by an earlier run: the rest is added.
        {"FK_TRANS_OPEN", {"alter table Trans drop constraint FK_TRANS_OPEN"}, {}},
        {"ACCOUNTS_OPEN_UQ",
         {"alter table Trans drop constraint FK_TRANS_OPEN", "alter table Accounts drop constraint ACCOUNTS_OPEN_UQ"},
         {}},
        {"AccountChains", accountChainsRemoval(), {}},
        {"ACCOUNTS_CHAINS", {"drop trigger ACCOUNTS_CHAINS"}, {}},
        // Switched off from outside: switched on again.
        {"ACCOUNTS_OPEN switched off", {"alter trigger ACCOUNTS_OPEN inactive"}, {}},
        {"ACCOUNTS_CHAINS switched off", {"alter trigger ACCOUNTS_CHAINS inactive"}, {}},
        {"AccountChains copy key", chainsCopyKeyRemoval(), {}},
        {"Accounts.ChainParent", chainParentRemoval(), {}},
        {"EntriesToCheck",
         {"drop trigger ENTRIES_TO_CHECK_AT_COMMIT", "drop trigger TRANS_TITLE_CHECK",
          "drop trigger TRANSTITLES_TITLE_CHECK", "drop table EntriesToCheck"},
         {}},
        {"TRANS_TITLE_CHECK switched off", {"alter trigger TRANS_TITLE_CHECK inactive"}, {}},
        // Its body, firing on other actions: made ours again.
        {"TRANS_TITLE_CHECK at a delete alone", {"alter trigger TRANS_TITLE_CHECK after delete"}, {}},
        {"ENTRIES_TO_CHECK_AT_COMMIT switched off", {"alter trigger ENTRIES_TO_CHECK_AT_COMMIT inactive"}, {}},
        {"LinesMarkedFromGen", {"drop generator LinesMarkedFromGen"}, {}},
        // The kept entry views, and their triggers switched off or not ours.
        {"entry views", entryViewsRemoval(), {}},
        {"TRANS_ENTRYKEY switched off", {"alter trigger TRANS_ENTRYKEY inactive"}, {}},
        // The release before a move computed each entry's key once: its
        // lines' trigger computed the key at every line, and there was no pass.
        {"TRANS_ENTRYKEY of the release before the moves' pass",
         {"drop procedure ENTRYVIEWS_MOVED",
          "create or alter trigger TRANS_ENTRYKEY for Trans active after update position 20 as\n"
          "begin\n"
          "  if (old.AccountID is not distinct from new.AccountID and old.EntryID is not distinct from new.EntryID\n"
          "      and old.ViewClass is not distinct from new.ViewClass) then\n"
          "    exit;\n"
          "  if (rdb$get_context('USER_TRANSACTION', 'ZELKAF_VIEWS') is not null) then\n"
          "    exit;\n"
          "  execute procedure ENTRY_VIEWMARK (new.EntryID);\n"
          "end"},
         {}},
        // Databases of earlier releases list their vouchers without an index.
        {"Vouchers indexes",
         {"alter table Vouchers drop constraint FK_VOUCHERS_ACCOUNTID", "drop index VOUCHERS_VOUCHERID_DESC",
          "drop index VOUCHERS_ACCOUNTID_IDX", "drop index VOUCHERS_CHEQUEID_IDX"},
         {}},
        // Nor did they list the cheques of one state, of a client or of a
        // number through an index.
        {"Cheques indexes",
         {"alter table Cheques drop constraint FK_CHEQUES_CREDITACCID",
          "alter table Cheques drop constraint FK_CHEQUES_DEBITACCID", "drop index CHEQUES_STATE_DESC", "drop index CHEQUES_CREDITACCID_IDX", "drop index CHEQUES_DEBITACCID_IDX",
          "drop index CHEQUES_CHEQUENUM_IDX", "drop index CHEQUES_ACCOUNTNO_IDX"},
         {}},
    };
    return cases;
}

} // namespace

TEST_F(SchemaUpgradeTest, OnACurrentDatabaseThePassAddsNothingOpensNoBoxAndWritesNoMessage)
{
    start();
    pass();
    EXPECT_EQ(boxes, 0);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_EQ(catalogue(*db), current);
}

TEST_F(SchemaUpgradeTest, EachMissingItemIsAddedExactlyAndASecondRunDoesNothing)
{
    for (const UpgradeCase& c : upgradeCases()) {
        SCOPED_TRACE(c.what);
        // A fresh database for every case.
        TearDown();
        SetUp();
        remove(c.removal);
        ASSERT_NE(catalogue(*db), current) << "the removal changed nothing";
        start();

        pass();
        EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(catalogue(*db), current);
        if (c.notice.isEmpty()) {
            EXPECT_EQ(boxes, 0);
            EXPECT_TRUE(messages().isEmpty());
        } else {
            EXPECT_EQ(boxes, 1);
            EXPECT_EQ(messages(), QStringList{c.notice});
        }

        const int boxesBefore = boxes;
        const QStringList messagesBefore = messages();
        pass();
        EXPECT_EQ(boxes, boxesBefore);
        EXPECT_EQ(messages(), messagesBefore);
        EXPECT_EQ(catalogue(*db), current);
        EXPECT_TRUE(shown.isEmpty());
    }
}

TEST_F(SchemaUpgradeTest, KeptStockLevelsAreMadeFromTheMovementsOfAnOlderDatabase)
{
    remove({"drop trigger STOCKTRANS_LEVELS", "drop trigger STOCKBATCHES_LEVELS", "drop procedure STOCKLEVELS_KEEP",
            "drop table StockLevels"});
    // Movements of an older release: applied, preliminary and cancelled
    // actions in two stores.
    for (const char* sql :
         {"insert into Stocks (StockID, StockName) values (1, 'a')", "insert into Stocks (StockID, StockName) values (2, 'b')",
          "insert into StockBatches (BatchID, ActionID, StateID, StockID) values (1, 1, 1, 1)",
          "insert into StockBatches (BatchID, ActionID, StateID, StockID) values (2, 2, 1, 1)",
          "insert into StockBatches (BatchID, ActionID, StateID, StockID) values (3, 2, 3, 1)",
          "insert into StockBatches (BatchID, ActionID, StateID, StockID) values (4, 1, 2, 2)",
          "insert into StockBatches (BatchID, ActionID, StateID, StockID) values (5, 1, 1, 2)",
          "insert into StockTrans (TransID, BatchID, UnitID, ItemsCount, Dir, ExpiaryDate) values (1, 1, 7, 10, 1, '2026-02-28')",
          "insert into StockTrans (TransID, BatchID, UnitID, ItemsCount, Dir) values (2, 1, 7, 4, 1)",
          "insert into StockTrans (TransID, BatchID, UnitID, ItemsCount, Dir, ExpiaryDate) values (3, 2, 7, 3, -1, '2026-02-28')",
          "insert into StockTrans (TransID, BatchID, UnitID, ItemsCount, Dir) values (4, 3, 7, 2, -1)",
          "insert into StockTrans (TransID, BatchID, UnitID, ItemsCount, Dir) values (5, 4, 7, 6, 1)",
          "insert into StockTrans (TransID, BatchID, UnitID, ItemsCount, Dir) values (6, 5, 8, 1.5, 1)"})
        exec(conn, QString::fromLatin1(sql));
    passOnOlderRows();
    auto c = db->connect();
    EXPECT_EQ(rows(c.get(), QStringLiteral("select UnitID, StockID, ExpiaryDate, sum(ItemsCount) from StockLevels "
                                           "group by UnitID, StockID, ExpiaryDate "
                                           "order by UnitID, StockID, ExpiaryDate nulls first")),
              (QStringList{QStringLiteral("7|1|NULL|4"), QStringLiteral("7|1|2026-02-28 00:00:00|7"),
                           QStringLiteral("8|2|NULL|1.5")}));
}

// The accounts of an older database get their open key, a closed one none;
// its old lines stay without the mark. Then a posting to an open account is
// stored and one to the closed account refused.
TEST_F(SchemaUpgradeTest, TheOpenAccountsKeyIsMadeForTheAccountsOfAnOlderDatabase)
{
    remove({"alter table Trans drop constraint FK_TRANS_OPEN", "drop trigger ACCOUNTS_OPEN", "drop trigger ACCOUNTS_OPEN_WATCH",
            "alter table Accounts drop constraint ACCOUNTS_OPEN_UQ", "alter table Trans drop OpenAccountID",
            "alter table Accounts drop OpenID"});
    // Enabled 1, 0 and left to its default.
    execAll({"insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) "
             "values (1, 0, 'Open', 1, '1', 1)",
             "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) "
             "values (2, 0, 'Closed', 0, '2', 1)",
             "insert into Accounts (AccountID, ParentAccountID, AccountName, Code, AccountType) values (3, 0, 'Default', '3', 1)",
             "insert into Trans (AccountID, Debit, Credit, EntryID, UserName) values (1, 5, 0, 1, 'old')",
             "insert into Trans (AccountID, Debit, Credit, EntryID, UserName) values (2, 0, 5, 1, 'old')"});
    conn->transaction()->commit();
    start();
    pass();
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(catalogue(*db), current);
    EXPECT_EQ(rows(conn, QStringLiteral("select a.AccountID, a.OpenID, t.OpenAccountID from Accounts a "
                                        "left join Trans t on t.AccountID = a.AccountID order by a.AccountID")),
              (QStringList{QStringLiteral("1|1|NULL"), QStringLiteral("2|NULL|NULL"), QStringLiteral("3|3|NULL")}));

    CurrentPostingOptions().LoginName = QStringLiteral("admin");
    const int entry = dmData->GetNewEntryID();
    EXPECT_TRUE(dmData->AddTrans(1, entry, 1, QStringLiteral("d"), 0, 7, QDateTime())) << dmData->LastError.toStdString();
    EXPECT_FALSE(dmData->AddTrans(2, entry, 1, QStringLiteral("c"), 7, 0, QDateTime()));
    EXPECT_TRUE(dmData->LastError.contains(QStringLiteral("الحساب \"Closed\" مغلق"))) << dmData->LastError.toStdString();
}

// A posting on an older database, whose lines have no view class yet, is
// stored as before; once the pass has added the column, the posting's lines
// carry their accounts' classes.
TEST_F(SchemaUpgradeTest, APostingBeforeAndAfterTheLinesGetTheirViewClass)
{
    remove(entryViewsRemoval());
    execAll({"insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) "
             "values (1, 0, 'Cash', 1, '1', 1)",
             "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) "
             "values (2, 0, 'Bank', 1, '2', 1)"});
    conn->transaction()->commit();
    start();
    CurrentPostingOptions().LoginName = QStringLiteral("admin");
    const auto postEntry = [] {
        const int entry = dmData->GetNewEntryID();
        const bool posted = dmData->AddTrans(1, entry, 1, QStringLiteral("d"), 0, 7, QDateTime())
                            && dmData->AddTrans(2, entry, 1, QStringLiteral("c"), 7, 0, QDateTime())
                            && dmData->AddTransTitle(entry, -1, QStringLiteral("t"), 1, 0, 7, QDateTime(), QString())
                            && dmData->CheckEntry(entry, true);
        EXPECT_TRUE(posted) << dmData->LastError.toStdString();
        return entry;
    };
    const int before = postEntry();
    EXPECT_EQ(scalar(conn, QStringLiteral("select count(*) from Trans where EntryID = :E"), {{"E", before}}).toInt(), 2);
    conn->transaction()->commit();

    pass();
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(catalogue(*db), current);
    const int after = postEntry();
    EXPECT_EQ(rows(conn, QStringLiteral("select AccountID, ViewClass from Trans where EntryID in (:A, :B) "
                                        "order by EntryID, AccountID"),
                   {{"A", before}, {"B", after}}),
              (QStringList{QStringLiteral("1|0"), QStringLiteral("2|0"), QStringLiteral("1|0"), QStringLiteral("2|0")}));

    // The older release's key on the account alone is gone (the catalogue
    // above is the current one); the key to the class holds every line to
    // its account: written without its class, as an older release writes
    // it, a line on an account that is not there is refused, and one on an
    // account that is there takes its class.
    conn->transaction()->commit();
    EXPECT_THROW(exec(conn, QStringLiteral("insert into Trans (AccountID, EntryID, Debit, Credit, UserName) "
                                           "values (99, 99, 1, 0, 'u')")),
                 FbError);
    conn->transaction()->rollback();
    exec(conn, QStringLiteral("insert into Trans (AccountID, EntryID, Debit, Credit, UserName) values (2, 99, 1, 0, 'u')"));
    EXPECT_EQ(scalar(conn, QStringLiteral("select ViewClass from Trans where EntryID = 99")).toInt(), 0);
    conn->transaction()->rollback();
}

// An entry's number reads the marks of the kept chart with it where their
// table is there; on a database that has none yet it is drawn alone, before
// the login's pass and after it on the same connection.
TEST_F(SchemaUpgradeTest, EntryNumbersAreDrawnBeforeTheMarksTableIsMadeAndAfter)
{
    remove(accountChainsRemoval());
    start();
    const int first = dmData->GetNewEntryID();
    ASSERT_GT(first, 0) << dmData->LastError.toStdString();
    dmData->Commit();
    pass();
    EXPECT_EQ(catalogue(*db), current);
    EXPECT_EQ(dmData->GetNewEntryID(), first + 1) << dmData->LastError.toStdString();
    dmData->Commit();
}

// While the open accounts' trigger was off or replaced from outside, an
// account was added (no key) and one with a posted line closed (its key and
// the line's mark kept): the pass puts the trigger back and mends the keys,
// so that a posting to the new account is stored and one to the closed
// account refused.
TEST_F(SchemaUpgradeTest, OpenAccountsKeysWrittenWhileTheirTriggerWasOffAreMended)
{
    for (const char* off : {"alter trigger ACCOUNTS_OPEN inactive",
                            "create or alter trigger ACCOUNTS_OPEN for Accounts active before insert or update "
                            "position 1 as begin end"}) {
        SCOPED_TRACE(off);
        TearDown();
        SetUp();
        execAll({"insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) "
                 "values (1, 0, 'Kept', 1, '1', 1)",
                 "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) "
                 "values (2, 0, 'Closed', 1, '2', 1)",
                 "insert into Trans (AccountID, Debit, Credit, EntryID, UserName, OpenAccountID) "
                 "values (2, 0, 0, 1, 'u', 2)"});
        conn->transaction()->commit();
        remove({QString::fromLatin1(off)});
        execAll({"insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) "
                 "values (3, 0, 'New', 1, '3', 1)",
                 "update Accounts set Enabled = 0 where AccountID = 2"});
        passOnOlderRows();
        auto c = db->connect();
        EXPECT_EQ(rows(c.get(), QStringLiteral("select a.AccountID, a.OpenID, t.OpenAccountID from Accounts a "
                                               "left join Trans t on t.AccountID = a.AccountID order by a.AccountID")),
                  (QStringList{QStringLiteral("1|1|NULL"), QStringLiteral("2|NULL|NULL"), QStringLiteral("3|3|NULL")}));

        CurrentPostingOptions().LoginName = QStringLiteral("admin");
        const int entry = dmData->GetNewEntryID();
        EXPECT_TRUE(dmData->AddTrans(3, entry, 1, QStringLiteral("d"), 0, 7, QDateTime()))
            << dmData->LastError.toStdString();
        EXPECT_FALSE(dmData->AddTrans(2, entry, 1, QStringLiteral("c"), 7, 0, QDateTime()));
        EXPECT_TRUE(dmData->LastError.contains(QStringLiteral("الحساب \"Closed\" مغلق")))
            << dmData->LastError.toStdString();
        dmData->SQLTransaction1->rollbackQuietly();

        // The trigger keeps the keys again.
        exec(c.get(), QStringLiteral("insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, "
                                     "AccountType) values (4, 0, 'Later', 1, '4', 1)"));
        EXPECT_EQ(scalar(c.get(), "select OpenID from Accounts where AccountID = 4").toInt(), 4);
    }
}

// While the chains' trigger was off an account was added and one moved: the
// pass switches the trigger on and makes their chains.
TEST_F(SchemaUpgradeTest, ChainsLeftBehindWhileTheirTriggerWasOffAreMadeAgain)
{
    execAll({"insert into Accounts (AccountID, ParentAccountID, AccountType, Code) values (1, 0, 2, '1')",
             "insert into Accounts (AccountID, ParentAccountID, AccountType, Code) values (2, 0, 1, '2')"});
    conn->transaction()->commit();
    remove({QStringLiteral("alter trigger ACCOUNTS_CHAINS inactive")});
    execAll({"insert into Accounts (AccountID, ParentAccountID, AccountType, Code) values (3, 1, 1, '11')",
             "update Accounts set ParentAccountID = 1 where AccountID = 2"});
    conn->transaction()->commit();
    connection = db->connect();
    conn = connection.get();
    passOnOlderRows();
    auto c = db->connect();
    EXPECT_EQ(rows(c.get(), QStringLiteral("select AccountID, AncestorID, AncestorParent from AccountChains "
                                           "order by AccountID, AncestorID")),
              (QStringList{QStringLiteral("1|1|0"), QStringLiteral("2|1|0"), QStringLiteral("2|2|1"),
                           QStringLiteral("3|1|0"), QStringLiteral("3|3|1")}));
    EXPECT_EQ(rows(c.get(), QStringLiteral("select AccountID, ChainParent from Accounts order by AccountID")),
              (QStringList{QStringLiteral("1|0"), QStringLiteral("2|1"), QStringLiteral("3|1")}));
}

TEST_F(SchemaUpgradeTest, KeptAccountChainsAreMadeFromTheChartOfAnOlderDatabase)
{
    // Releases without the chains, with chains but without their copy key,
    // and with both but without each account's parent of its own row.
    for (const auto& removal : {accountChainsRemoval(), chainsCopyKeyRemoval(), chainParentRemoval()}) {
        TearDown();
        SetUp();
        remove(removal);
        // The chart of an older release: a private branch with an account, a
        // public account, an account whose branch is gone.
        for (const char* sql :
             {"insert into Accounts (AccountID, ParentAccountID, AccountType, Code, IsPrivate, GroupID) values (1, 0, 2, '1', 1, 1)",
              "insert into Accounts (AccountID, ParentAccountID, AccountType, Code) values (2, 1, 1, '11')",
              "insert into Accounts (AccountID, ParentAccountID, AccountType, Code) values (3, 0, 1, '2')",
              "insert into Accounts (AccountID, ParentAccountID, AccountType, Code) values (4, 9, 1, '3')"})
            exec(conn, QString::fromLatin1(sql));
        // Nobody else is attached at the login that upgrades: an attachment
        // that ran the chains' trigger holds their procedure in use on the
        // embedded engine, and its replacement waits for a later login.
        conn->transaction()->commit();
        connection = db->connect();
        conn = connection.get();
        passOnOlderRows();
        auto c = db->connect();
        EXPECT_EQ(rows(c.get(), QStringLiteral("select AccountID, AncestorID, AncestorParent, CopiedFrom "
                                               "from AccountChains order by AccountID, AncestorID")),
                  (QStringList{QStringLiteral("1|1|0|NULL"), QStringLiteral("2|1|0|1"), QStringLiteral("2|2|1|NULL"),
                               QStringLiteral("3|3|0|NULL")}));
        EXPECT_EQ(rows(c.get(), QStringLiteral("select AccountID, ChainParent from Accounts order by AccountID")),
                  (QStringList{QStringLiteral("1|0"), QStringLiteral("2|1"), QStringLiteral("3|0"),
                               QStringLiteral("4|NULL")}));
    }
}

TEST_F(SchemaUpgradeTest, LoginsThatCollideKeepTheUniqueIndexOutAndAreNamedUntilOneIsChanged)
{
    remove({"drop index USERS_LOGIN_UNQ"});
    exec(conn, "insert into Users (UserID, Login) values (301, 'Clerk')");
    exec(conn, "insert into Users (UserID, Login) values (302, ' clerk')");
    exec(conn, "insert into Users (UserID, Login) values (303, 'Teller')");
    conn->transaction()->commit();
    start();

    pass();
    ASSERT_EQ(shown.size(), 1) << shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("خطأ أثناء إضافة الفهرس USERS_LOGIN_UNQ\n")));
    EXPECT_TRUE(shown[0].endsWith(QStringLiteral("\n\"Clerk\"، \" clerk\""))) << shown[0].toStdString();
    EXPECT_FALSE(shown[0].contains(QStringLiteral("Teller")));
    EXPECT_NE(catalogue(*db), current);

    exec(conn, "update Users set Login = 'clerk2' where UserID = 302");
    conn->transaction()->commit();
    dmData->Commit();   // the next login reads afresh
    shown.clear();
    pass();
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(catalogue(*db), current);

    // From now on the database itself refuses a login that collides.
    EXPECT_ANY_THROW(exec(conn, "insert into Users (UserID, Login) values (304, 'TELLER ')"));
    conn->transaction()->rollback();
}

TEST_F(SchemaUpgradeTest, MissingClosingEntryTypeIsInsertedAndLeftForTheNextCommit)
{
    remove({"delete from TransTypes where TransType = 3"});
    start();
    pass();
    EXPECT_EQ(scalar(dmData->IBConnection1, "select TransTypeName from TransTypes where TransType = 3").toString(),
              QStringLiteral("إغلاق"))
        << "the shared transaction sees it";
    auto other = db->connect();
    EXPECT_EQ(scalar(other.get(), "select count(*) from TransTypes where TransType = 3").toInt(), 0)
        << "not committed by the pass";
    dmData->Commit();
    auto later = db->connect();
    EXPECT_EQ(scalar(later.get(), "select count(*) from TransTypes where TransType = 3").toInt(), 1);
}

TEST_F(SchemaUpgradeTest, MissingChequeDelayStateIsInsertedForTheHistoryToName)
{
    remove({"delete from ChequeStates where StateID = 10"});
    start();
    pass();
    dmData->Commit();
    auto later = db->connect();
    EXPECT_EQ(scalar(later.get(), "select StateName from ChequeStates where StateID = 10").toString(),
              QStringLiteral("مؤجل"));
    pass();   // a second run adds no second row
    dmData->Commit();
    auto last = db->connect();
    EXPECT_EQ(scalar(last.get(), "select count(*) from ChequeStates").toInt(), 6);
}

TEST_F(SchemaUpgradeTest, AFailingStepShowsItsTextAndThePassGoesOn)
{
    // Without table Banks both of its columns fail; the ledger column after
    // them is still added.
    remove({"alter table Cheques drop constraint FK_CHEQUES_1", "drop table Banks",
            "alter table StockTrans drop ItemsTotal"});
    start();
    pass();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("خطأ أثناء إضافة الحقل LocalAccountID\n")))
        << shown[0].toStdString();
    EXPECT_TRUE(shown[1].startsWith(QStringLiteral("خطأ أثناء إضافة الحقل GroupID\n"))) << shown[1].toStdString();
    EXPECT_GT(shown[0].size(), QStringLiteral("خطأ أثناء إضافة الحقل LocalAccountID\n").size())
        << "the database's message follows";
    EXPECT_EQ(boxes, 3) << "the box opens for the failed steps too";
    EXPECT_EQ(messages(), QStringList{QStringLiteral("تمت إضافة حقل سعر البضاعة في جدول الوحدات")});
    EXPECT_TRUE(FieldExists(QStringLiteral("ItemsTotal"), QStringLiteral("StockTrans")));
}

TEST_F(SchemaUpgradeTest, AStepWhoseCommitFailsIsRolledBackAndTheSharedTransactionStaysUsable)
{
    // A membership of a user who does not exist: the foreign key cannot be
    // added.
    remove({"alter table UserGroups drop constraint FK_USERGROUPS_1",
            "insert into UserGroups (UserID, GroupID) values (999, 1)"});
    start();
    pass();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("خطأ أثناء إضافة الجدول UserGroups\n"))) << shown[0].toStdString();
    EXPECT_EQ(boxes, 1);
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_FALSE(ConstraintExists(QStringLiteral("FK_USERGROUPS_1")));

    // Later work of any module still commits.
    ASSERT_TRUE(dmData->AddMessage(QStringLiteral("after")));
    ASSERT_NO_THROW(dmData->Commit());
    {
        auto other = db->connect();
        EXPECT_EQ(scalar(other.get(), "select count(*) from Messages").toInt(), 1);
    }

    // Once the orphan is gone, the next run finishes the table.
    exec(conn, "delete from UserGroups where UserID = 999");
    conn->transaction()->commit();
    shown.clear();
    pass();
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(catalogue(*db), current);
}

// An older release deleted stores 2 and 5 under their actions: they come
// back as stores named for what happened, without accounts, the messages box
// says so, and the key is added; no action is lost or changed.
TEST_F(SchemaUpgradeTest, StoresDeletedUnderTheirActionsComeBackAndTheStoreKeyIsAdded)
{
    remove({"alter table StockBatches drop constraint FK_STOCKBATCHES_STOCK",
            "insert into Stocks (StockID, StockName) values (1, 'a')",
            "insert into StockBatches (BatchID, ActionID, StateID, StockID) values (1, 1, 1, 1)",
            "insert into StockBatches (BatchID, ActionID, StateID, StockID) values (2, 1, 1, 2)",
            "insert into StockBatches (BatchID, ActionID, StateID, StockID) values (3, 1, 1, 5)",
            "insert into StockBatches (BatchID, ActionID, StateID, StockID) values (4, 2, 1, 2)",
            "insert into StockBatches (BatchID, ActionID, StateID) values (5, 1, 1)"});
    const QStringList actions = rows(conn, QStringLiteral("select * from StockBatches order by BatchID"));
    start();
    pass();
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(messages(), QStringList{QStringLiteral("أعيدت مخازن حُذفت وعليها حركات مخزنية، بأسماء تدل على ذلك "
                                                     "وبلا حسابات، لتبقى الحركات مرتبطة بمخازنها. أرقامها: 2، 5")});
    EXPECT_EQ(catalogue(*db), current);
    auto c = db->connect();
    EXPECT_EQ(rows(c.get(), QStringLiteral("select StockID, StockName, DebitAccID, CreditAccID from Stocks "
                                           "order by StockID")),
              (QStringList{QStringLiteral("1|a|NULL|NULL"),
                           QStringLiteral("2|مخزن محذوف رقم 2 أعيد لأن حركات مخزنية مسجلة عليه|NULL|NULL"),
                           QStringLiteral("5|مخزن محذوف رقم 5 أعيد لأن حركات مخزنية مسجلة عليه|NULL|NULL")}));
    EXPECT_EQ(rows(c.get(), QStringLiteral("select * from StockBatches order by BatchID")), actions);

    // The key now holds: a store with actions is not deleted.
    EXPECT_ANY_THROW(exec(c.get(), "delete from Stocks where StockID = 2"));
    pass();
    EXPECT_EQ(boxes, 1);
}

// Accounts closed while they held a balance are left as they are; the login
// tells how many there are, once, and the backup's repair lists them.
TEST_F(SchemaUpgradeTest, ClosedAccountsHoldingABalanceAreCountedOnceAndListedUnchanged)
{
    testdb::addAccount(conn, 1, 0, 1, QStringLiteral("1"), QStringLiteral("Cash"));
    testdb::addAccount(conn, 2, 0, 1, QStringLiteral("2"), QStringLiteral("Old box"));
    testdb::addAccount(conn, 3, 0, 1, QStringLiteral("3"), QStringLiteral("Zeroed"));
    testdb::addAccount(conn, 4, 0, 1, QStringLiteral("4"), QStringLiteral("Older box"));
    execAll({"insert into Trans (AccountID, Debit, Credit, EntryID, UserName) values (1, 0, 5.25, 1, 'old')",
             "insert into Trans (AccountID, Debit, Credit, EntryID, UserName) values (2, 5.25, 0, 1, 'old')",
             "insert into Trans (AccountID, Debit, Credit, EntryID, UserName) values (3, 0.1, 0, 2, 'old')",
             "insert into Trans (AccountID, Debit, Credit, EntryID, UserName) values (3, 0.2, 0, 2, 'old')",
             "insert into Trans (AccountID, Debit, Credit, EntryID, UserName) values (3, 0, 0.3, 2, 'old')",
             "insert into Trans (AccountID, Debit, Credit, EntryID, UserName) values (4, 0, 7, 3, 'old')",
             "insert into Trans (AccountID, Debit, Credit, EntryID, UserName) values (1, 7, 0, 3, 'old')"});
    conn->transaction()->commit();
    // Closed as the older release let it, the lines' marks with them.
    remove({"update Trans set OpenAccountID = null where AccountID in (2, 3, 4)",
            "update Accounts set Enabled = 0 where AccountID in (2, 3, 4)", "drop trigger ENTRIES_TO_CHECK_AT_COMMIT",
            "drop trigger TRANS_TITLE_CHECK", "drop trigger TRANSTITLES_TITLE_CHECK", "drop table EntriesToCheck",
            "drop generator LinesCheckedGen", "drop generator LinesMarkedFromGen"});
    start();
    pass();
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(boxes, 1);
    const QStringList told{QStringLiteral("عدد الحسابات المغلقة التي لها رصيد لا يساوي صفراً: 2. لم تُغيَّر؛ "
                                          "قائمتها بأرصدتها في سجل الإصلاح عند النسخ الاحتياطي")};
    EXPECT_EQ(messages(), told);
    pass();
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(messages(), told);

    EXPECT_EQ(ClosedAccountsHoldingBalance(dmData->sqGeneral),
              (QStringList{QStringLiteral("2  Old box  5.25"), QStringLiteral("4  Older box  -7.00")}));
    EXPECT_EQ(rows(db->connect().get(), QStringLiteral("select AccountID, Enabled from Accounts order by AccountID")),
              (QStringList{"1|1", "2|0", "3|0", "4|0"}));
}

TEST_F(SchemaUpgradeTest, TheStoreKeyWaitsQuietlyWhileAnotherUserRecordsAnAction)
{
    remove({"alter table StockBatches drop constraint FK_STOCKBATCHES_STOCK",
            "insert into Stocks (StockID, StockName) values (1, 'a')"});
    // Another user's action, not committed yet, keeps the table in use.
    auto other = db->connect();
    exec(other.get(), "insert into StockBatches (BatchID, ActionID, StateID, StockID) values (1, 1, 1, 1)");
    start();
    pass();
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(boxes, 1) << "the administrator is told what waits";
    EXPECT_FALSE(ConstraintExists(QStringLiteral("FK_STOCKBATCHES_STOCK")));
    // The shared transaction is still of use.
    ASSERT_TRUE(dmData->AddMessage(QStringLiteral("after")));
    ASSERT_NO_THROW(dmData->Commit());

    other->transaction()->commit();
    pass();
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(catalogue(*db), current);
}

TEST_F(SchemaUpgradeTest, WithoutTransTypesThePassStopsWithTheError)
{
    remove({"drop table TransTypes"});
    start();
    EXPECT_ANY_THROW(pass());
}

TEST_F(SchemaUpgradeTest, AnIndexOfTheSameDefinitionUnderAnotherNameCounts)
{
    remove({"drop index TRANS_ENTRYID_IDX", "create index OLD_TRANS_ENTRY on Trans (EntryID)",
            "drop index ACCOUNTS_CODE_IDX", "create descending index OLD_ACCOUNTS_CODE on Accounts (Code)"});
    start();
    pass();
    EXPECT_FALSE(IndexExists(QStringLiteral("TRANS_ENTRYID_IDX")));
    EXPECT_TRUE(IndexExists(QStringLiteral("ACCOUNTS_CODE_IDX"))) << "another direction is another index";
}

// A new database keeps its titles newest first in the index of their key;
// an older release made that key ascending, and the pass adds the
// descending index beside it, once.
TEST_F(SchemaUpgradeTest, TitlesKeyedAscendingByAnOlderReleaseGetTheDescendingIndexBesideTheirKey)
{
    const auto titleIndexes = [this] {
        QStringList found;
        for (const QString& line : catalogue(*db))
            if (line.startsWith(QLatin1String("index ")) && line.contains(QLatin1String(" on TRANSTITLES (ENTRYID) ")))
                found << line;
        return found;
    };
    EXPECT_EQ(titleIndexes(), QStringList{QStringLiteral("index TRANSTITLES_ENTRYID_DESC on TRANSTITLES (ENTRYID) 1/1")});

    remove({"alter table TransTitles drop constraint TRANSTITLES_PK_1",
            "alter table TransTitles add constraint TRANSTITLES_PK_1 primary key (EntryID)"});
    ASSERT_EQ(titleIndexes(), QStringList{QStringLiteral("index TRANSTITLES_PK_1 on TRANSTITLES (ENTRYID) 1/0")});
    start();
    pass();
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    const QStringList upgraded{QStringLiteral("index TRANSTITLES_ENTRYID_DESC on TRANSTITLES (ENTRYID) 0/1"),
                               QStringLiteral("index TRANSTITLES_PK_1 on TRANSTITLES (ENTRYID) 1/0")};
    EXPECT_EQ(titleIndexes(), upgraded);
    // Nothing else differs from a new database, and a second pass adds nothing.
    QStringList rest = catalogue(*db);
    for (const QString& line : upgraded)
        rest.removeAll(line);
    QStringList expected = current;
    expected.removeAll(QStringLiteral("index TRANSTITLES_ENTRYID_DESC on TRANSTITLES (ENTRYID) 1/1"));
    EXPECT_EQ(rest, expected);
    pass();
    EXPECT_EQ(titleIndexes(), upgraded);
}

TEST_F(SchemaUpgradeTest, CatalogueTestsIgnoreLetterCaseAndNameTheDatabaseFile)
{
    start();
    EXPECT_TRUE(TableExists(QStringLiteral("transtitles")));
    EXPECT_FALSE(TableExists(QStringLiteral("NoSuchTable")));
    EXPECT_TRUE(FieldExists(QStringLiteral("manualid"), QStringLiteral("TransTitles")));
    EXPECT_FALSE(FieldExists(QStringLiteral("ManualID"), QStringLiteral("Trans")));
    EXPECT_TRUE(GeneratorExists(QStringLiteral("GenTransNum")));
    EXPECT_TRUE(TriggerExists(QStringLiteral("emails_emailid_gen")));
    EXPECT_TRUE(ConstraintExists(QStringLiteral("fk_usergroups_1")));
    EXPECT_TRUE(IndexExists(QStringLiteral("trans_entryid_idx")));
    EXPECT_EQ(GetDatabaseFileName(), db->path());
}

TEST_F(SchemaUpgradeTest, AddFieldIfMissingRefusesNamesThatAreNoPlainIdentifiers)
{
    start();
    EXPECT_FALSE(AddFieldIfMissing(QStringLiteral("X"), QStringLiteral("Reports; drop table Trans"),
                                   QStringLiteral("int")));
    EXPECT_FALSE(AddFieldIfMissing(QStringLiteral("X"), QStringLiteral("Reports"),
                                   QStringLiteral("int default 1; drop table Trans")));
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("خطأ أثناء إضافة الحقل X\n")));
    EXPECT_FALSE(FieldExists(QStringLiteral("X"), QStringLiteral("Reports")));
    EXPECT_TRUE(TableExists(QStringLiteral("Trans")));
}

TEST(SchemaUpgradeServerTest, OnTheServerAMissingTableAndIndexAreAdded)
{
    if (!TestDatabase::serverAvailable())
        GTEST_SKIP() << "no test server configured";
    TestDatabase db(Mode::Server);
    const QStringList current = catalogue(db);
    {
        auto c = db.connect();
        exec(c.get(), "drop table UserGroups");
        c->transaction()->commit();
        exec(c.get(), "drop index TRANS_TRANSTIME_IDX");
        c->transaction()->commit();
    }
    TdmData dm;
    dmData = &dm;
    dm.IBConnection1->setDatabaseName(db.databaseName());
    dm.IBConnection1->setUserName(db.userName());
    dm.IBConnection1->setPassword(db.password());
    dm.IBConnection1->open();
    QStringList shown;
    dm.onShowMessage = [&shown](const QString& text) { shown << text; };
    int boxes = 0;
    RunSchemaUpgrade([&boxes] { ++boxes; });
    RunSchemaUpgrade([&boxes] { ++boxes; });
    dmData = nullptr;
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(catalogue(db), current);
}

// ------------------------------------------------------------ data repairs

namespace {

// Accounts 1 and 2, the administrator (user 1, login "admin") posting, and
// headers with the gaps older releases left.
class DataRepairTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        testdb::addAccount(conn, 1, 0, 1, QStringLiteral("1"), QStringLiteral("Cash"));
        testdb::addAccount(conn, 2, 0, 1, QStringLiteral("2"), QStringLiteral("Sales"));
        conn->transaction()->commit();
        CurrentPostingOptions().LoginName = QStringLiteral("admin");
        CurrentPostingOptions().UserID = 1;
    }

    void line(int entryID, int account, double debit, double credit, const QString& time,
              const QString& user = QStringLiteral("admin"), const QVariant& type = 1,
              const QString& details = QStringLiteral("line"))
    {
        exec(conn,
             QStringLiteral("insert into Trans (TransTime, AccountID, Debit, Credit, EntryID, Details, "
                            "UserName, TransType, InsertionTime) values (:T, :A, :D, :C, :E, :Det, :U, :Ty, :I)"),
             {{"T", QDateTime::fromString(time, Qt::ISODate)}, {"A", account}, {"D", debit}, {"C", credit},
              {"E", entryID}, {"Det", details}, {"U", user}, {"Ty", type},
              {"I", QDateTime::fromString(time, Qt::ISODate).addSecs(60)}});
    }

    void title(int entryID, const QString& columns, const QString& values)
    {
        exec(conn, QStringLiteral("insert into TransTitles (EntryID, ") + columns + QStringLiteral(") values (")
                       + QString::number(entryID) + QStringLiteral(", ") + values + QLatin1Char(')'));
    }

    QStringList committed(const QString& sql)
    {
        auto other = db->connect();
        return rows(other.get(), sql);
    }
};

} // namespace

TEST_F(DataRepairTest, MissingHeadersAreMadeFromTheFirstLineAndARefusedOneLosesNoOther)
{
    line(5, 1, 100, 0, "2024-03-01T10:00:00", "admin", 1, "first line");
    line(5, 2, 0, 100, "2024-03-01T10:00:00", "admin", 1, "second line");
    line(6, 1, 40, 0, "2020-01-01T09:00:00", "admin", 2, "too old");
    line(6, 2, 0, 40, "2020-01-01T09:00:00");
    line(7, 1, 10, 0, "2024-05-02T08:30:00", "admin", 2, "auto");
    line(7, 2, 0, 10, "2024-05-02T08:30:00");
    title(8, "Title", "'has one'");
    exec(conn, "set generator GenTransNum to 50");
    conn->transaction()->commit();
    CurrentPostingOptions().OpenDate = QDateTime(QDate(2023, 1, 1), QTime(0, 0));
    connectData();

    EXPECT_EQ(FillMissingTransTitles(), 3);
    EXPECT_EQ(committed("select EntryID, Title, TransType, TransTime, UserID, GroupID, TransValue, Num "
                        "from TransTitles where EntryID <> 8 order by EntryID"),
              (QStringList{QStringLiteral("5|first line|1|2024-03-01 10:00:00|1|NULL|NULL|51"),
                           QStringLiteral("7|auto|2|2024-05-02 08:30:00|1|NULL|NULL|52")}))
        << "entry 6 is refused by the open date, and draws no voucher number";
}

TEST_F(DataRepairTest, ValuesTimesUsersAndTypesAreFilledFromTheLines)
{
    execAll({"insert into Users (UserID, Login, FullName, Role) values (7, 'Clerk', 'Clerk', 'r')"});
    line(1, 1, 150, 0, "2024-02-01T10:00:00", "CLERK", 2);
    line(1, 2, 0, 150, "2024-02-01T10:00:00", "CLERK", 2);
    line(2, 1, 30, 0, "2024-02-02T11:00:00", "gone", 1);
    line(2, 2, 0, 30, "2024-02-02T11:00:00", "gone", 1);
    // Header 1 lacks everything, 2 has a negative value and no user, 3 has
    // no lines at all.
    title(1, "Title", "'one'");
    title(2, "Title, TransValue, TransTime, TransType", "'two', -1, '2024-02-02 11:00:00', 1");
    title(3, "Title", "'empty'");
    conn->transaction()->commit();
    connectData();

    EXPECT_EQ(FillMissingTransValues(), 3);
    EXPECT_EQ(FillMissingTitleTimes(), 1) << "header 3 has no line and header 2 a time";
    EXPECT_EQ(FillMissingTitleUserIDs(), 3);
    EXPECT_EQ(FillMissingTransTypes(), 2);
    EXPECT_EQ(committed("select EntryID, TransValue, TransTime, InsertionTime, UserID, TransType "
                        "from TransTitles order by EntryID"),
              (QStringList{QStringLiteral("1|150|2024-02-01 10:00:00|2024-02-01 10:01:00|7|2"),
                           QStringLiteral("2|30|2024-02-02 11:00:00|NULL|-1|1"),
                           QStringLiteral("3|0|NULL|NULL|-1|NULL")}));
}

TEST_F(DataRepairTest, GroupsGoToTheFirstPostingGroupOfTheirUserAndChequeNumbersFromTheOldColumn)
{
    execAll({"insert into Groups (GroupID, GroupName, EntryAllowed) values (5, 'readers', 0)",
             "insert into Users (UserID, Login, FullName, Role) values (7, 'reader', 'Reader', 'r')",
             "insert into UserGroups (UserID, GroupID) values (7, 5)",
             "insert into TransTitles (EntryID, Title, UserID) values (1, 'admin''s', 1)",
             "insert into TransTitles (EntryID, Title, UserID, GroupID) values (2, 'kept', 1, 5)",
             "insert into TransTitles (EntryID, Title, UserID) values (3, 'reader''s', 7)",
             "insert into Cheques (ChequeID, UserID, ChequeNo) values (1, 1, ' 123 ')",
             "insert into Cheques (ChequeID, UserID, ChequeNo) values (2, 7, 'A-17')",
             "insert into Cheques (ChequeID, UserID, ChequeNo) values (3, 7, '99999999999')",
             "insert into Vouchers (VoucherID, UserID) values (1, 1)"});
    conn->transaction()->commit();
    connectData();

    FillMissingGroupIDs();
    FillMissingChequeNums();
    EXPECT_EQ(committed("select EntryID, GroupID from TransTitles order by EntryID"),
              (QStringList{"1|1", "2|5", "3|NULL"}));
    EXPECT_EQ(committed("select ChequeID, GroupID, ChequeNum from Cheques order by ChequeID"),
              (QStringList{"1|1|123", "2|NULL|NULL", "3|NULL|NULL"}));
    EXPECT_EQ(committed("select GroupID from Vouchers"), QStringList{"1"});
}

// ------------------------------------------------------------------ messages

TEST_F(SchemaUpgradeTest, MessagesAreAddedUncommittedReadNewestFirstAndDeletedWithARetainedCommit)
{
    start();
    EXPECT_EQ(dmData->GetLastMessage(), QString());
    ASSERT_TRUE(dmData->AddMessage(QStringLiteral("أولى")));
    ASSERT_TRUE(dmData->AddMessage(QStringLiteral("ثانية")));
    EXPECT_EQ(dmData->GetLastMessage(), QStringLiteral("ثانية"));
    auto other = db->connect();
    EXPECT_EQ(scalar(other.get(), "select count(*) from Messages").toInt(), 0) << "not committed";

    EXPECT_EQ(scalar(dmData->IBConnection1, "select count(*) from Messages where MsgTime is not null "
                                            "and UserName = current_user").toInt(),
              2);

    dmData->Commit();
    ASSERT_TRUE(dmData->AddMessage(QStringLiteral("بعد العرض")));
    FbQuery shown(dmData->IBConnection1, dmData->SQLTransaction1);
    shown.setSql(QStringLiteral("select * from Messages"));
    shown.open();
    dmData->DeleteAllMessages();
    EXPECT_TRUE(shown.isOpen()) << "the transaction stays open with its data sets";
    EXPECT_TRUE(dmData->SQLTransaction1->isActive());
    auto later = db->connect();
    EXPECT_EQ(scalar(later.get(), "select count(*) from Messages").toInt(), 0) << "committed";

    EXPECT_FALSE(dmData->AddMessage(QString(4001, QLatin1Char('x'))));
    EXPECT_FALSE(dmData->LastError.isEmpty());
    EXPECT_TRUE(dmData->AddMessage(QString(4000, QChar(0x0645))));
}


// ------------------------------------------- upgrades stopped and mended

namespace {

// Thrown from the commit seam: the program stops right after that commit.
struct Stopped {};

// What a database of a release before the kept stock levels, the open
// accounts' key and the kept account chains lacks.
std::vector<QString> keptThingsRemoval()
{
    std::vector<QString> removal = accountChainsRemoval();
    for (const char* sql : {"drop trigger STOCKTRANS_LEVELS", "drop trigger STOCKBATCHES_LEVELS",
                            "drop procedure STOCKLEVELS_KEEP", "drop table StockLevels",
                            "alter table Trans drop constraint FK_TRANS_OPEN", "drop trigger ACCOUNTS_OPEN",
                            "alter table Accounts drop constraint ACCOUNTS_OPEN_UQ",
                            "alter table Trans drop OpenAccountID", "alter table Accounts drop OpenID"})
        removal.push_back(QString::fromLatin1(sql));
    for (const QString& sql : entryViewsRemoval())
        removal.push_back(sql);
    return removal;
}

// The chart the chains are checked on: branch 1 with branch 2 and account 3
// below it and account 5 (closed) beside them, account 4 at the top level,
// and accounts whose chain cannot be walked: 6 under a parent that does not
// exist, 7 and 8 each under the other.
const char* const ChartRows[] = {
    "insert into Accounts (AccountID, ParentAccountID, AccountType, Code, Enabled) values (1, 0, 2, '1', 1)",
    "insert into Accounts (AccountID, ParentAccountID, AccountType, Code, Enabled) values (2, 1, 2, '11', 1)",
    "insert into Accounts (AccountID, ParentAccountID, AccountType, Code, Enabled) values (3, 2, 1, '111', 1)",
    "insert into Accounts (AccountID, ParentAccountID, AccountType, Code, Enabled) values (4, 0, 1, '2', 1)",
    "insert into Accounts (AccountID, ParentAccountID, AccountType, Code, Enabled) values (5, 1, 1, '12', 0)",
    "insert into Accounts (AccountID, ParentAccountID, AccountType, Code, Enabled) values (6, 99, 1, '3', 1)",
    "insert into Accounts (AccountID, ParentAccountID, AccountType, Code, Enabled) values (7, 8, 2, '4', 1)",
    "insert into Accounts (AccountID, ParentAccountID, AccountType, Code, Enabled) values (8, 7, 2, '5', 1)",
};

const QStringList ChartChains = {"1|1|0", "2|1|0", "2|2|1", "3|1|0", "3|2|1", "3|3|2", "4|4|0", "5|1|0", "5|5|1"};
// Each account's copy of the parent its own row names: none without a chain.
const QString ChartChainParents = QStringLiteral("select AccountID, ChainParent from Accounts order by AccountID");
const QStringList ChartChainParentRows = {"1|0", "2|1", "3|2", "4|0", "5|1", "6|NULL", "7|NULL", "8|NULL"};

QStringList chains(FbConnection* c)
{
    return rows(c, QStringLiteral("select AccountID, AncestorID, AncestorParent from AccountChains "
                                  "order by AccountID, AncestorID"));
}

const QString ChainsRebuiltNotice = QStringLiteral("كانت سلاسل الحسابات ناقصة فأعيد بناؤها من شجرة الحسابات");

class UpgradeEnginesTest : public SchemaUpgradeTest, public ::testing::WithParamInterface<Mode>
{
protected:
    Mode mode() const override { return GetParam(); }
    void SetUp() override
    {
        ZELKAF_SKIP_WITHOUT_SERVER(GetParam());
        SchemaUpgradeTest::SetUp();
    }

    // A login whose program is gone after the pass's commit StopAt (what it
    // had not committed with it); false when the pass ended before it.
    bool stoppedAfterCommit(int StopAt)
    {
        start();
        int commits = 0;
        dmData->afterCommitForTest = [&commits, StopAt] {
            if (++commits == StopAt)
                throw Stopped{};
        };
        bool stopped = false;
        try {
            pass();
        } catch (const Stopped&) {
            stopped = true;
        }
        delete dmData;
        dmData = nullptr;
        return stopped;
    }
};

} // namespace

// A first login of the new release on an older database stopped after each
// commit of its schema pass in turn; the next login finishes the upgrade:
// the current schema, every chain, every open key and every kept level.
TEST_P(UpgradeEnginesTest, AnUpgradeStoppedAfterAnyOfItsCommitsIsFinishedByTheNextLogin)
{
    int stopAt = 1;
    for (; stopAt < 200; ++stopAt) {
        SCOPED_TRACE(stopAt);
        TearDown();
        SetUp();
        remove(keptThingsRemoval());
        for (const char* sql : ChartRows)
            exec(conn, QString::fromLatin1(sql));
        for (const char* sql :
             {"insert into Stocks (StockID, StockName) values (1, 'a')",
              "insert into StockBatches (BatchID, ActionID, StateID, StockID) values (1, 1, 1, 1)",
              "insert into StockBatches (BatchID, ActionID, StateID, StockID) values (2, 2, 3, 1)",
              "insert into StockTrans (TransID, BatchID, UnitID, ItemsCount, Dir) values (1, 1, 7, 10, 1)",
              "insert into StockTrans (TransID, BatchID, UnitID, ItemsCount, Dir) values (2, 1, 7, 4, -1)",
              "insert into StockTrans (TransID, BatchID, UnitID, ItemsCount, Dir) values (3, 2, 7, 2, -1)",
              "insert into Trans (AccountID, Debit, Credit, EntryID, UserName, TransTime) values (3, 5, 0, 1, 'u', '2024-05-01')",
              "insert into Trans (AccountID, Debit, Credit, EntryID, UserName, TransTime) values (4, 0, 5, 1, 'u', '2024-05-01')",
              "insert into TransTitles (EntryID, Title, GroupID, TransTime) values (1, 't', 7, '2024-05-01')"})
            exec(conn, QString::fromLatin1(sql));
        conn->transaction()->commit();

        if (!stoppedAfterCommit(stopAt))
            break;

        start();
        pass();
        EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(catalogue(*db), current);
        auto c = db->connect();
        EXPECT_EQ(chains(c.get()), ChartChains);
        EXPECT_EQ(rows(c.get(), QStringLiteral("select AccountID, OpenID from Accounts order by AccountID")),
                  (QStringList{"1|1", "2|2", "3|3", "4|4", "5|NULL", "6|6", "7|7", "8|8"}));
        EXPECT_EQ(rows(c.get(), QStringLiteral("select UnitID, StockID, sum(ItemsCount) from StockLevels "
                                               "group by UnitID, StockID")),
                  QStringList{"7|1|6"});
        // The entry marked: of group 7, seen by whoever may see account 4.
        EXPECT_EQ(rows(c.get(), QStringLiteral("select ViewKey, EntryYear from TransTitles")),
                  QStringList{QStringLiteral("%1|2024").arg(7LL * 4294967296LL)});
        EXPECT_EQ(rows(c.get(), ChartChainParents), ChartChainParentRows);
        if (HasFailure())
            break;
    }
    EXPECT_GT(stopAt, 10) << "the pass commits each step";
}

// A database whose chains are kept and marked whole, of a release before the
// accounts carried the parent of their own row of the chain: wherever the
// upgrade stops, the next login leaves every account's copy filled.
TEST_P(UpgradeEnginesTest, TheAccountsCopiesOfTheirChainsParentsAreFilledWhereverTheUpgradeStops)
{
    int stopAt = 1;
    for (; stopAt < 50; ++stopAt) {
        SCOPED_TRACE(stopAt);
        TearDown();
        SetUp();
        for (const char* sql : ChartRows)
            exec(conn, QString::fromLatin1(sql));
        conn->transaction()->commit();
        remove(chainParentRemoval());
        ASSERT_EQ(scalar(conn, QStringLiteral("select Whole from KeptMarks where Name = 'ACCOUNTCHAINS'")).toInt(), 1);
        conn->transaction()->commit();

        if (!stoppedAfterCommit(stopAt))
            break;

        start();
        pass();
        auto c = db->connect();
        EXPECT_EQ(chains(c.get()), ChartChains);
        EXPECT_EQ(rows(c.get(), ChartChainParents), ChartChainParentRows);
        if (HasFailure())
            break;
    }
    EXPECT_GT(stopAt, 2) << "the pass commits each step";
}

INSTANTIATE_TEST_SUITE_P(Engines, UpgradeEnginesTest, ::testing::Values(Mode::Embedded, Mode::Server),
                         [](const ::testing::TestParamInfo<Mode>& info) {
                             return info.param == Mode::Server ? std::string("Server") : std::string("Embedded");
                         });

// Chains emptied or missing one row (an account's own, or one of an
// ancestor) are made again at the next login, in one unit of work, and the
// messages box says so once.
TEST_P(UpgradeEnginesTest, ChainsEmptiedOrMissingARowAreMadeAgainAtTheNextLoginAndSaidSo)
{
    const struct {
        const char* what;
        const char* removal;
    } cases[] = {
        {"emptied", "delete from AccountChains"},
        {"an ancestor's row", "delete from AccountChains where AccountID = 3 and AncestorID = 1"},
        {"an account's own row", "delete from AccountChains where AccountID = 4"},
        {"a branch's own row, its copies with it", "delete from AccountChains where AccountID = 2 and AncestorID = 2"},
        // The same number of rows as the chart gives, the account's own row
        // right: each hides the account from its members all the same.
        {"an ancestor's row naming another parent, a copy of nothing",
         "update AccountChains set AncestorParent = 4, CopiedFrom = null where AccountID = 3 and AncestorID = 2"},
        {"an ancestor's row replaced by a stray one",
         "execute block as begin delete from AccountChains where AccountID = 3 and AncestorID = 2; "
         "insert into AccountChains (AccountID, AncestorID, AncestorParent) values (3, 4, 0); end"},
        {"a row naming the account itself as a parent",
         "update AccountChains set AncestorParent = 3, CopiedFrom = null where AccountID = 3 and AncestorID = 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        for (const char* sql : ChartRows)
            exec(conn, QString::fromLatin1(sql));
        conn->transaction()->commit();
        ASSERT_EQ(chains(conn), ChartChains);
        start();
        EXPECT_TRUE(AccountChainsWhole()) << "accounts without a chain of their own are whole";
        dmData->Commit();

        remove({QString::fromLatin1(c.removal)});
        ASSERT_NE(chains(conn), ChartChains);
        dmData->Commit();   // the next login reads afresh
        pass();
        EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(boxes, 1);
        EXPECT_EQ(messages(), QStringList{ChainsRebuiltNotice});
        dmData->Commit();
        EXPECT_EQ(chains(db->connect().get()), ChartChains);

        // Told once; the next login reads the chains' mark and no chain.
        const qint64 chainsRead = AppTest::recordsRead(QStringLiteral("ACCOUNTCHAINS"));
        pass();
        EXPECT_EQ(AppTest::recordsRead(QStringLiteral("ACCOUNTCHAINS")), chainsRead);
        EXPECT_EQ(boxes, 1);
        EXPECT_EQ(messages(), QStringList{ChainsRebuiltNotice});
    }
}

namespace {

QString waitingNotice(const QString& What)
{
    return QStringLiteral("ترقية قاعدة البيانات لم تكتمل: %1 ينتظر أن يفرغ المستخدمون الآخرون من الجداول "
                          "التي يحتاجها، وتُعاد المحاولة عند كل دخول حتى تتم")
        .arg(What);
}

const QString CloseUpgradePendingText = QStringLiteral(
    "لا يمكن إغلاق الحساب الآن: ترقية قاعدة البيانات لم تكتمل بعد (مفتاح الحسابات المفتوحة)، وهي تنتظر أن "
    "يفرغ المستخدمون الآخرون من القيود وتكتمل عند دخول لاحق. أعد المحاولة بعد ذلك");

} // namespace

// An older database whose records name accounts that are not there: "none"
// written as 0 or -1 becomes NULL and those columns get their keys; a column
// that names an account no longer there keeps its data and its key waits,
// told nowhere, until the administrator has dealt with the record; then the
// next login adds it.
TEST_P(UpgradeEnginesTest, AccountKeysComeOnceNoRecordNamesAnAccountThatIsNotThereAndOrphansStayAsTheyWere)
{
    remove(accountKeysRemoval());
    testdb::addAccount(conn, 1, 0, 1, QStringLiteral("1"), QStringLiteral("Cash"));
    testdb::addAccount(conn, 2, 0, 1, QStringLiteral("2"), QStringLiteral("Bank"));
    execAll({"insert into Users (UserID, Login, CashAccID) values (7, 'teller', -1)",
             "insert into Users (UserID, Login, CashAccID) values (8, 'cashier', 1)",
             "insert into Cheques (ChequeID, DebitAccID, CreditAccID, ChequeValue, Direction, StateID) "
             "values (1, 0, 2, 10, 1, 1)",
             "insert into TransRequests (RequestID, DebitAccID, CreditAccID) values (1, 0, 0)",
             "insert into Vouchers (VoucherID, AccountID, Amount) values (1, 77, 10)",
             "insert into Vouchers (VoucherID, AccountID, Amount) values (2, 1, 10)",
             "insert into Stocks (StockID, StockName, DebitAccID, CreditAccID) values (1, 'a', 1, 99)"});
    conn->transaction()->commit();
    start();
    for (int login = 0; login < 2; ++login) {
        pass();
        EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(boxes, 0);
        EXPECT_TRUE(messages().isEmpty());
        EXPECT_FALSE(ConstraintExists(QStringLiteral("FK_VOUCHERS_ACCOUNTID")));
        EXPECT_FALSE(ConstraintExists(QStringLiteral("FK_STOCKS_CREDITACCID")));
        EXPECT_TRUE(ConstraintExists(QStringLiteral("FK_STOCKS_DEBITACCID")));
        EXPECT_TRUE(ConstraintExists(QStringLiteral("FK_USERS_CASHACCID")));
        EXPECT_TRUE(ConstraintExists(QStringLiteral("FK_CHEQUES_DEBITACCID")));
        EXPECT_TRUE(ConstraintExists(QStringLiteral("FK_TRANSREQUESTS_CREDITACCID")));
    }
    auto c = db->connect();
    EXPECT_EQ(rows(c.get(), QStringLiteral("select UserID, CashAccID from Users where UserID in (7, 8) order by UserID")),
              (QStringList{"7|NULL", "8|1"}));
    EXPECT_EQ(rows(c.get(), QStringLiteral("select DebitAccID, CreditAccID from Cheques")), QStringList{"NULL|2"});
    EXPECT_EQ(rows(c.get(), QStringLiteral("select DebitAccID, CreditAccID from TransRequests")),
              QStringList{"NULL|NULL"});
    EXPECT_EQ(rows(c.get(), QStringLiteral("select VoucherID, AccountID from Vouchers order by VoucherID")),
              (QStringList{"1|77", "2|1"}));
    EXPECT_EQ(rows(c.get(), QStringLiteral("select DebitAccID, CreditAccID from Stocks")), QStringList{"1|99"});
    // The keys that came hold already: account 1 is named by the cashier.
    EXPECT_ANY_THROW(exec(c.get(), "delete from Accounts where AccountID = 2"));
    c->transaction()->rollback();

    exec(c.get(), "delete from Vouchers where VoucherID = 1");
    exec(c.get(), "update Stocks set CreditAccID = null");
    c->transaction()->commit();
    dmData->Commit();   // the next login's view
    pass();
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(boxes, 0);
    EXPECT_EQ(catalogue(*db), current);
}

// The purchases' and the tax's accounts that the settings keep in their
// parameter list come into columns of their own, which the keys hold: an
// older database gets them from its list (an account no longer there as
// none); what an older release then writes in the list alone is copied at
// the next login; and from then on the delete of the purchases' account is
// refused by the engine, whatever the deleting user's view saw.
TEST_P(UpgradeEnginesTest, TheSettingsListsAccountsAreHeldByKeysOnceCopiedFromTheList)
{
    remove({"alter table Config drop constraint FK_CONFIG_PURCHASEACCOUNTID",
            "alter table Config drop constraint FK_CONFIG_TAXACCOUNTID", "alter table Config drop PurchaseAccountID",
            "alter table Config drop TaxAccountID"});
    testdb::addAccount(conn, 1, 0, 1, QStringLiteral("1"), QStringLiteral("Purchases"));
    testdb::addAccount(conn, 2, 0, 1, QStringLiteral("2"), QStringLiteral("Tax"));
    exec(conn, QStringLiteral("update or insert into Config (ID, ParamList) values (1, :P) matching (ID)"),
         {{QStringLiteral("P"), QStringLiteral("PurchaseAccountID=1,SalesStockID=1,Tax=16,TaxAccountID=99")}});
    conn->transaction()->commit();
    start();
    pass();
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(boxes, 0);
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_EQ(catalogue(*db), current);
    auto c = db->connect();
    EXPECT_EQ(rows(c.get(), QStringLiteral("select PurchaseAccountID, TaxAccountID from Config")),
              QStringList{"1|NULL"});
    c->transaction()->commit();

    // An older release changes the list alone.
    exec(c.get(), QStringLiteral("update Config set ParamList = :P"),
         {{QStringLiteral("P"), QStringLiteral("PurchaseAccountID=2,SalesStockID=1,Tax=16,TaxAccountID=1")}});
    c->transaction()->commit();
    dmData->Commit();
    pass();
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(rows(c.get(), QStringLiteral("select PurchaseAccountID, TaxAccountID from Config")),
              QStringList{"2|1"});
    c->transaction()->commit();

    // Another user names account 1 and has not committed: the delete of
    // account 2, then of account 1, by a view that cannot see it.
    exec(c.get(), QStringLiteral("update Config set ParamList = :P, PurchaseAccountID = 1"),
         {{QStringLiteral("P"), QStringLiteral("PurchaseAccountID=1,SalesStockID=1,Tax=16,TaxAccountID=1")}});
    auto deleter = db->connect();
    EXPECT_ANY_THROW(exec(deleter.get(), "delete from Accounts where AccountID = 1"));
    deleter->transaction()->rollback();
    c->transaction()->commit();
    EXPECT_EQ(rows(deleter.get(), QStringLiteral("select count(*) from Accounts where AccountID = 1")),
              QStringList{"1"});
}

// Another user holds an uncommitted write on a table that steps of the pass
// need: those steps wait without a box at the login, the administrator is
// told once what waits, and the next login after that user committed
// finishes them. While the open accounts' key waits, no account is closed.
TEST_P(UpgradeEnginesTest, StepsNeedingTablesAnotherUserWritesWaitQuietlyAndAreToldOnce)
{
    const struct {
        const char* table;
        std::vector<QString> removal;
        const char* write;
        QStringList told;   // newest first
    } cases[] = {
        {"Trans",
         {"alter table Trans drop constraint FK_TRANS_OPEN", "drop trigger ACCOUNTS_OPEN", "drop trigger ACCOUNTS_OPEN_WATCH",
          "alter table Accounts drop constraint ACCOUNTS_OPEN_UQ", "alter table Trans drop OpenAccountID",
          "alter table Accounts drop OpenID"},
         "insert into Trans (AccountID, Debit, Credit, EntryID, UserName) values (2, 5, 0, 1, 'other')",
         {waitingNotice(QStringLiteral("إضافة مفتاح الحسابات المفتوحة"))}},
        {"StockBatches",
         {"drop trigger STOCKTRANS_LEVELS", "drop trigger STOCKBATCHES_LEVELS", "drop procedure STOCKLEVELS_KEEP",
          "drop table StockLevels", "alter table StockBatches drop constraint FK_STOCKBATCHES_STOCK"},
         "insert into StockBatches (BatchID, ActionID, StateID, StockID) values (1, 1, 1, 1)",
         {waitingNotice(QStringLiteral("إضافة المفتاح FK_STOCKBATCHES_STOCK")),
          waitingNotice(QStringLiteral("إضافة جدول أرصدة المخازن"))}},
        {"Cheques",
         {"alter table Cheques drop constraint FK_CHEQUES_DEBITACCID"},
         "insert into Cheques (ChequeID, DebitAccID, ChequeValue, Direction, StateID) values (1, 2, 10, 1, 1)",
         {waitingNotice(QStringLiteral("إضافة مفاتيح الحسابات"))}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        TearDown();
        SetUp();
        testdb::addAccount(conn, 1, 0, 1, QStringLiteral("1"), QStringLiteral("Cash"));
        testdb::addAccount(conn, 2, 0, 1, QStringLiteral("2"), QStringLiteral("Bank"));
        exec(conn, "insert into Stocks (StockID, StockName) values (1, 'a')");
        conn->transaction()->commit();
        remove(c.removal);
        auto other = db->connect();
        exec(other.get(), QString::fromLatin1(c.write));

        start();
        for (int login = 0; login < 2; ++login) {
            pass();
            EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(boxes, 1) << "told at the first login only";
            EXPECT_EQ(rows(db->connect().get(), QStringLiteral("select MsgText from Messages order by MessageID desc")),
                      c.told);
            EXPECT_NE(catalogue(*db), current);
        }
        // The shared transaction is still of use.
        ASSERT_TRUE(dmData->AddMessage(QStringLiteral("after")));
        ASSERT_NO_THROW(dmData->Commit());
        const bool openKeyWaits = std::string(c.table) == "Trans";
        if (openKeyWaits) {
            EXPECT_FALSE(dmData->DisableAccount(1, QStringLiteral("1")));
            EXPECT_EQ(dmData->LastError, CloseUpgradePendingText);
            dmData->SQLTransaction1->rollbackQuietly();
        }

        other->transaction()->commit();
        pass();
        EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(catalogue(*db), current);
        // Done, the steps no longer say they wait.
        for (const QString& notice : c.told)
            EXPECT_FALSE(rows(db->connect().get(), QStringLiteral("select MsgText from Messages")).contains(notice));
        EXPECT_TRUE(dmData->DisableAccount(1, QStringLiteral("1"))) << dmData->LastError.toStdString();
        dmData->SQLTransaction1->rollbackQuietly();
    }
}

// ------------------------------------------------------ one notice per fact

namespace {

QString linesWithoutTitleNotice(int Lines, int Entries)
{
    return QStringLiteral("في دفتر اليومية %1 سطراً في %2 قيداً بلا عنوان وغير متوازنة؛ تعرضها نافذة النسخ "
                          "اﻹحتياطي بمجاميعها ويمكن لمدير النظام حذفها منها")
        .arg(Lines)
        .arg(Entries);
}

QStringList storedMessages(const TestDatabase& Db)
{
    return rows(Db.connect().get(), QStringLiteral("select MsgText from Messages order by MessageID desc"));
}

} // namespace

// Lines left without their entry's title are told at the next login; when
// more come the notice counts them all, in place of the one before, and as
// titles come for them it counts fewer and then goes. Other messages stay.
TEST_P(UpgradeEnginesTest, TheNoticeOfLinesWithoutTheirTitleFollowsTheJournal)
{
    testdb::addAccount(conn, 1, 0, 1, QStringLiteral("1"), QStringLiteral("Cash"));
    testdb::addAccount(conn, 2, 0, 1, QStringLiteral("2"), QStringLiteral("Bank"));
    exec(conn, "insert into Messages (MsgText, MsgTime, UserName) values ('رسالة أخرى', current_timestamp, 'u')");
    conn->transaction()->commit();
    // Each entry's number drawn as a posting draws it.
    const auto lines = [this](int Count) {
        const int entry = scalar(conn, QStringLiteral("select gen_id(EntryIDGen, 1) from RDB$DATABASE")).toInt();
        for (int i = 0; i < Count; ++i)
            exec(conn, QStringLiteral("insert into Trans (TransTime, AccountID, Debit, Credit, EntryID, Details, "
                                      "UserName, TransType) values ('2026-02-01 10:00:00', %1, %2, 0, %3, 'lost', "
                                      "'older', 1)")
                           .arg(1 + i % 2)
                           .arg(10 + i)
                           .arg(entry));
        conn->transaction()->commit();
        return entry;
    };
    const auto title = [this](int Entry) {
        exec(conn, QStringLiteral("insert into TransTitles (EntryID, Title, TransType, TransTime) "
                                  "values (%1, 'late', 1, '2026-02-01 10:00:00')")
                       .arg(Entry));
        conn->transaction()->commit();
    };
    const QString other = QStringLiteral("رسالة أخرى");
    start();
    // Each login reads the database afresh.
    const auto login = [this] {
        dmData->Commit();
        pass();
    };

    const int first = lines(5);
    login();
    EXPECT_EQ(storedMessages(*db), (QStringList{linesWithoutTitleNotice(5, 1), other}))
        << storedMessages(*db).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(boxes, 1);

    const int second = lines(3);
    login();
    EXPECT_EQ(storedMessages(*db), (QStringList{linesWithoutTitleNotice(8, 2), other}))
        << storedMessages(*db).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(boxes, 2);

    // Told once: a login that finds the same says nothing more.
    login();
    EXPECT_EQ(storedMessages(*db), (QStringList{linesWithoutTitleNotice(8, 2), other}))
        << storedMessages(*db).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(boxes, 2);

    title(second);
    login();
    EXPECT_EQ(storedMessages(*db), (QStringList{linesWithoutTitleNotice(5, 1), other}))
        << storedMessages(*db).join(QLatin1Char('\n')).toStdString();

    title(first);
    login();
    EXPECT_EQ(storedMessages(*db), QStringList{other})
        << storedMessages(*db).join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
}

namespace {

// Entries written as another program writes them, through a connection of
// its own: each number drawn as a posting draws it, each line one statement.
// The two accounts JournalWriter's lines name, committed.
void addJournalAccounts(FbConnection* c)
{
    testdb::addAccount(c, 1, 0, 1, QStringLiteral("1"), QStringLiteral("Cash"));
    testdb::addAccount(c, 2, 0, 1, QStringLiteral("2"), QStringLiteral("Bank"));
    c->transaction()->commit();
}

struct JournalWriter
{
    FbConnection* c;

    int entry() const { return scalar(c, QStringLiteral("select gen_id(EntryIDGen, 1) from RDB$DATABASE")).toInt(); }
    void line(int Entry, int Account, int Debit, int Credit) const
    {
        exec(c, QStringLiteral("insert into Trans (TransTime, AccountID, Debit, Credit, EntryID, Details, UserName, "
                               "TransType) values ('2026-02-01 10:00:00', %1, %2, %3, %4, 'line', 'other', 1)")
                    .arg(Account)
                    .arg(Debit)
                    .arg(Credit)
                    .arg(Entry));
    }
    void title(int Entry) const
    {
        exec(c, QStringLiteral("insert into TransTitles (EntryID, Title, TransType, TransTime) "
                               "values (%1, 'title', 1, '2026-02-01 10:00:00')")
                    .arg(Entry));
    }
    // An entry of two lines that balance, its lines before its title.
    int whole() const
    {
        const int e = entry();
        line(e, 1, 10, 0);
        line(e, 2, 0, 10);
        title(e);
        return e;
    }
};

} // namespace

// Whatever a unit of work leaves is marked as it commits: the next login
// tells exactly the entries whose lines then stand without their title and
// do not balance, and an entry posted whole leaves no mark to read.
TEST_P(UpgradeEnginesTest, EveryUnitOfWorkThatLeavesLinesWithoutTheirTitleIsToldAtTheNextLogin)
{
    struct Case
    {
        const char* what;
        // Writes in the unit of work; Before was committed before it.
        std::function<void(const JournalWriter&, int Before)> write;
        int lines;
        int entries;
    };
    const std::vector<Case> cases = {
        {"posted whole, lines before the title", [](const JournalWriter& w, int) { w.whole(); }, 0, 0},
        {"lines and no title",
         [](const JournalWriter& w, int) {
             const int e = w.entry();
             w.line(e, 1, 10, 0);
             w.line(e, 2, 0, 7);
             w.line(e, 1, 1, 0);
         },
         3, 1},
        // More entries than the unit's list holds: the rest by their range.
        {"thirty entries in one unit, among entries posted whole",
         [](const JournalWriter& w, int) {
             for (int i = 0; i < 30; ++i) {
                 const int e = w.entry();
                 w.line(e, 1, 10, 0);
                 w.line(e, 2, 0, 11);
                 w.whole();
             }
         },
         60, 30},
        // The statement that first noted the entry is undone; the unit goes
        // on and writes another line of it.
        {"a statement undone inside the unit",
         [](const JournalWriter& w, int) {
             const int e = w.entry();
             EXPECT_ANY_THROW(exec(w.c, QStringLiteral("execute block as declare x integer; begin "
                                                       "insert into Trans (AccountID, Debit, Credit, EntryID, UserName) "
                                                       "values (1, 5, 0, %1, 'other'); x = 1 / 0; end")
                                            .arg(e)));
             w.line(e, 1, 4, 0);
         },
         1, 1},
        {"a line moved from an entry posted whole to a new one",
         [](const JournalWriter& w, int Before) {
             const int e = w.entry();
             exec(w.c, QStringLiteral("update Trans set EntryID = %1 where TransID = "
                                      "(select min(TransID) from Trans where EntryID = %2)")
                           .arg(e)
                           .arg(Before));
         },
         1, 1},
        {"a title deleted and a line with it",
         [](const JournalWriter& w, int Before) {
             exec(w.c, QStringLiteral("delete from TransTitles where EntryID = %1").arg(Before));
             exec(w.c, QStringLiteral("delete from Trans where TransID = "
                                      "(select min(TransID) from Trans where EntryID = %1)")
                           .arg(Before));
         },
         1, 1},
        {"an entry deleted whole", [](const JournalWriter& w, int Before) {
             exec(w.c, QStringLiteral("delete from Trans where EntryID = %1").arg(Before));
             exec(w.c, QStringLiteral("delete from TransTitles where EntryID = %1").arg(Before));
         },
         0, 0},
        // The commit takes the unit's notes: the entry's next line, though
        // the unit found the entry without its title before, is noted again.
        {"a line deleted, a retaining commit, then another line of the entry",
         [](const JournalWriter& w, int) {
             const int e = w.entry();
             w.line(e, 1, 6, 0);
             exec(w.c, QStringLiteral("delete from Trans where EntryID = %1").arg(e));
             w.c->transaction()->commitRetaining();
             w.line(e, 2, 0, 6);
         },
         1, 1},
        // Lines of two entries in turn, then the title of one of them.
        {"two entries written in turn, one given its title",
         [](const JournalWriter& w, int) {
             const int e = w.entry();
             const int f = w.entry();
             w.line(e, 1, 10, 0);
             w.line(f, 1, 4, 0);
             w.line(e, 2, 0, 10);
             w.line(f, 1, 5, 0);
             w.title(e);
         },
         2, 1},
        // A commit that keeps the unit open, then more of it.
        {"lines on both sides of a retaining commit",
         [](const JournalWriter& w, int) {
             const int e = w.entry();
             w.line(e, 1, 3, 0);
             w.c->transaction()->commitRetaining();
             w.whole();
             w.line(w.entry(), 2, 0, 2);
         },
         2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        addJournalAccounts(conn);
        start();
        pass();
        auto other = db->connect();
        const JournalWriter w{other.get()};
        const int before = w.whole();
        other->transaction()->commit();

        c.write(w, before);
        other->transaction()->commit();
        dmData->Commit();
        pass();
        const QStringList told = c.entries == 0 ? QStringList{}
                                                : QStringList{linesWithoutTitleNotice(c.lines, c.entries)};
        EXPECT_EQ(storedMessages(*db), told) << storedMessages(*db).join(QLatin1Char('\n')).toStdString();
        if (c.entries == 0) {
            EXPECT_EQ(scalar(other.get(), QStringLiteral("select count(*) from EntriesToCheck")).toInt(), 0);
        }
        EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    }
}

// Lines written while two logins run and committed after both are told by
// the third: the unit of work marks its entry as it commits, whenever that
// is.
TEST_P(UpgradeEnginesTest, LinesCommittedAfterTheTwoLoginsThatRanWhileTheyWereWrittenAreTold)
{
    addJournalAccounts(conn);
    start();
    const auto login = [this] {
        dmData->Commit();
        pass();
    };
    login();
    auto other = db->connect();
    const JournalWriter w{other.get()};
    const int e = w.entry();
    w.line(e, 1, 10, 0);
    w.line(e, 2, 0, 9);
    login();
    login();
    EXPECT_TRUE(storedMessages(*db).isEmpty());
    other->transaction()->commit();
    login();
    EXPECT_EQ(storedMessages(*db), QStringList{linesWithoutTitleNotice(2, 1)})
        << storedMessages(*db).join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
}

// The lines written are noted by the lines' class trigger where that one is
// ours, and by the check's own lines' trigger where it is not: a line
// written while another release's class trigger stood is told at the next
// login, which puts ours back and leaves the lines written to it again. A
// database whose check still notes every line (the release before) keeps
// its marks: the login reads no entry again.
TEST_P(UpgradeEnginesTest, LinesWrittenWhileAnotherReleasesClassTriggerStoodAreTold)
{
    addJournalAccounts(conn);
    start();
    pass();
    auto other = db->connect();
    const JournalWriter w{other.get()};
    // Whether a line written to an entry that has its title is noted: by
    // the check's trigger in its form that notes every line, by none where
    // the class trigger notes them (it notes an entry without its title).
    const auto titledLineNoted = [&w, &other] {
        const int e = w.whole();
        other->transaction()->commit();
        w.line(e, 1, 1, 0);
        const bool noted = !scalar(other.get(), QStringLiteral("select rdb$get_context('USER_TRANSACTION', "
                                                               "'ZELKAF_LINES_LAST') from RDB$DATABASE"))
                                .isNull();
        other->transaction()->rollback();
        return noted;
    };
    EXPECT_FALSE(titledLineNoted());
    const auto markedFrom = [this] {
        return scalar(conn, QStringLiteral("select gen_id(LinesMarkedFromGen, 0) from RDB$DATABASE")).toLongLong();
    };

    // Another release's login puts its own class trigger back.
    const QString othersClassTrigger = QStringLiteral(
        "create or alter trigger TRANS_VIEWCLASS for Trans active before insert or update position 2 as\n"
        "begin\n"
        "  if (NEW.ViewClass is null) then\n"
        "    NEW.ViewClass = coalesce((select ViewClass from Accounts where AccountID = NEW.AccountID), -3);\n"
        "end");
    exec(conn, othersClassTrigger);
    conn->transaction()->commit();
    const int e = w.entry();
    w.line(e, 1, 10, 0);
    w.line(e, 2, 0, 7);
    other->transaction()->commit();
    dmData->Commit();
    pass();
    EXPECT_EQ(storedMessages(*db), QStringList{linesWithoutTitleNotice(2, 1)})
        << storedMessages(*db).join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(titledLineNoted());
    const qint64 from = markedFrom();
    EXPECT_GT(from, 0);

    // The release before noted every line with the check's own trigger:
    // its marks are whole, and nothing is read again.
    exec(conn, othersClassTrigger);
    exec(conn, QStringLiteral("create or alter") + Schema::linesNotedAtInsertTrigger().statement.mid(6));
    conn->transaction()->commit();
    EXPECT_TRUE(titledLineNoted());
    const int f = w.entry();
    w.line(f, 1, 3, 0);
    other->transaction()->commit();
    dmData->Commit();
    pass();
    EXPECT_EQ(markedFrom(), from);
    EXPECT_EQ(storedMessages(*db), QStringList{linesWithoutTitleNotice(3, 2)})
        << storedMessages(*db).join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(titledLineNoted());
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
}

// The first login over an older release's database stopped after each
// commit of its pass in turn: the lines an older release left without their
// title, and those another program writes between the stop and the next
// login, are told by the next login, whichever of the marks' steps was
// committed (the triggers, then the first entry they mark from).
TEST_P(UpgradeEnginesTest, LinesWithoutTitleAreToldAfterAnUpgradeStoppedAfterAnyOfItsCommits)
{
    int stopAt = 1;
    for (; stopAt < 200; ++stopAt) {
        SCOPED_TRACE(stopAt);
        TearDown();
        SetUp();
        addJournalAccounts(conn);
        remove({QStringLiteral("drop trigger ENTRIES_TO_CHECK_AT_COMMIT"), QStringLiteral("drop trigger TRANS_TITLE_CHECK"),
                QStringLiteral("drop trigger TRANSTITLES_TITLE_CHECK"), QStringLiteral("drop table EntriesToCheck"),
                QStringLiteral("drop generator LinesCheckedGen"), QStringLiteral("drop generator LinesMarkedFromGen")});
        {
            const JournalWriter older{conn};
            older.whole();
            const int e = older.entry();
            older.line(e, 1, 10, 0);
            older.line(e, 2, 0, 8);
            conn->transaction()->commit();
        }

        if (!stoppedAfterCommit(stopAt))
            break;

        {
            auto other = db->connect();
            const JournalWriter w{other.get()};
            w.whole();
            w.line(w.entry(), 1, 0, 3);
            other->transaction()->commit();
        }
        start();
        pass();
        EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(storedMessages(*db), QStringList{linesWithoutTitleNotice(3, 2)})
            << storedMessages(*db).join(QLatin1Char('\n')).toStdString();
        // And at the login after it, still all of them.
        dmData->Commit();
        pass();
        EXPECT_EQ(storedMessages(*db), QStringList{linesWithoutTitleNotice(3, 2)})
            << storedMessages(*db).join(QLatin1Char('\n')).toStdString();
        if (HasFailure())
            break;
    }
    EXPECT_GT(stopAt, 3) << "the pass commits each step";
}

namespace {

// Another user's login at the same time as the test's: a data module of its
// own that runs the whole pass. Meanwhile, when given, runs as the test's own
// login once, just before the other login commits work after which Holds
// (asked in the other login's transaction) is true.
void otherLogin(const std::function<void(TdmData*)>& Connect, const QString& Holds = QString(),
                const std::function<void()>& Meanwhile = {})
{
    TdmData* mine = dmData;
    auto* other = new TdmData();
    Connect(other);
    other->onShowMessage = [](const QString&) {};
    bool ran = false;
    if (Meanwhile)
        other->beforeCommitForTest = [other, mine, Holds, Meanwhile, &ran] {
            if (ran || scalar(other->IBConnection1, Holds).toInt() == 0)
                return;
            ran = true;
            dmData = mine;
            Meanwhile();
            dmData = other;
        };
    dmData = other;
    try {
        RunSchemaUpgrade({});
    } catch (...) {
        dmData = mine;
        delete other;
        throw;
    }
    dmData = mine;
    delete other;
    EXPECT_TRUE(!Meanwhile || ran) << "the other login never came to that commit";
}

} // namespace

// An index an older release's database lacks waits while another user
// writes its table, and the administrator is told. The index then comes to
// exist outside this release's pass: made by an older release's client under
// a name of its own, or under ours. The next login removes the notice.
TEST_P(UpgradeEnginesTest, AWaitingNoticeOfAnIndexGoesOnceTheIndexExists)
{
    for (const char* made : {"create index OLD_TRANS_ENTRY on Trans (EntryID)",
                             "CREATE INDEX TRANS_ENTRYID_IDX ON Trans (EntryID)"}) {
        SCOPED_TRACE(made);
        TearDown();
        SetUp();
        testdb::addAccount(conn, 1, 0, 1, QStringLiteral("1"), QStringLiteral("Cash"));
        conn->transaction()->commit();
        remove({QStringLiteral("drop index TRANS_ENTRYID_IDX")});
        auto older = db->connect();
        exec(older.get(), "insert into Trans (AccountID, Debit, Credit, EntryID, UserName) values (1, 0, 0, 1, 'older')");

        start();
        pass();
        const QString waiting = UpgradeWaitingNotice(QStringLiteral("إضافة الفهرس TRANS_ENTRYID_IDX"));
        ASSERT_EQ(storedMessages(*db), QStringList{waiting});
        EXPECT_EQ(boxes, 1);

        older->transaction()->commit();
        exec(older.get(), QString::fromLatin1(made));
        older->transaction()->commit();
        dmData->Commit();

        pass();
        EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(storedMessages(*db).isEmpty()) << storedMessages(*db).join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(boxes, 1);
    }
}

// Two logins at once over chains whose mark was cleared: both compare and
// make them again, one meets the other's pending rows. That is no upgrade
// waiting for other users: no notice says so, no box opens for it, and the
// chains are whole once, told once.
TEST_P(UpgradeEnginesTest, TwoLoginsAtOnceOverAClearedMarkAddNoWaitingNotice)
{
    for (const char* sql : ChartRows)
        exec(conn, QString::fromLatin1(sql));
    conn->transaction()->commit();
    remove({QStringLiteral("delete from AccountChains where AccountID = 4")});
    ASSERT_NE(chains(conn), ChartChains);

    start();
    // The other login's chains made again, not yet committed.
    otherLogin([this](TdmData* d) { connectMain(d); },
               QStringLiteral("select count(*) from AccountChains where AccountID = 4"), [this] {
                   pass();
                   EXPECT_TRUE(storedMessages(*db).isEmpty()) << storedMessages(*db).join('\n').toStdString();
               });
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(storedMessages(*db), QStringList{ChainsRebuiltNotice});
    EXPECT_EQ(boxes, 0);
    EXPECT_EQ(chains(db->connect().get()), ChartChains);

    dmData->Commit();
    pass();
    EXPECT_EQ(storedMessages(*db), QStringList{ChainsRebuiltNotice});
    EXPECT_EQ(boxes, 0);
}

// ------------------------------------------------------- the steps' table

namespace {

// What a database of a release before the open accounts' key lacks.
std::vector<QString> openKeyRemoval()
{
    return {"alter table Trans drop constraint FK_TRANS_OPEN", "drop trigger ACCOUNTS_OPEN",
            "drop trigger ACCOUNTS_OPEN_WATCH", "alter table Accounts drop constraint ACCOUNTS_OPEN_UQ",
            "alter table Trans drop OpenAccountID", "alter table Accounts drop OpenID"};
}

const QString OpenKeyStep = QStringLiteral("إضافة مفتاح الحسابات المفتوحة");

// An entry of this release: Amount from one account to the other.
bool post(int DebitAccount, int CreditAccount, double Amount)
{
    const int entry = dmData->GetNewEntryID();
    return entry > 0 && dmData->AddTrans(DebitAccount, entry, 1, QStringLiteral("d"), 0, Amount, QDateTime())
           && dmData->AddTrans(CreditAccount, entry, 1, QStringLiteral("c"), Amount, 0, QDateTime())
           && dmData->AddTransTitle(entry, -1, QStringLiteral("entry"), 1, 0, Amount, QDateTime(), QString())
           && dmData->CheckEntry(entry, true);
}

} // namespace

// Every step of the table that applies to a current database is done, and a
// notice left by any step that once waited is removed by the next pass; the
// other messages stay.
TEST_F(SchemaUpgradeTest, OnACurrentDatabaseEveryStepIsDoneAndNoStepStillSaysItWaits)
{
    start();
    QStringList names;
    for (const UpgradeStep& step : UpgradeSteps()) {
        SCOPED_TRACE(step.Name.toStdString());
        EXPECT_FALSE(step.Name.isEmpty());
        if (!step.Needs || step.Needs()) {
            EXPECT_TRUE(!step.Done || step.Done());
        }
        if (!names.contains(step.Name))
            names << step.Name;
    }
    dmData->Commit();
    for (const QString& name : std::as_const(names))
        ASSERT_TRUE(dmData->AddMessage(UpgradeWaitingNotice(name)));
    ASSERT_TRUE(dmData->AddMessage(QStringLiteral("رسالة أخرى")));
    dmData->Commit();

    pass();
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(boxes, 0);
    EXPECT_EQ(messages(), QStringList{QStringLiteral("رسالة أخرى")});
    EXPECT_EQ(catalogue(*db), current);
}

// A waiting step is known by the engine's codes anywhere in the status
// vector, whatever words its lines hold (a client may write them in
// another language).
TEST_F(SchemaUpgradeTest, AStepWaitsOnTheEnginesCodesNotOnItsWords)
{
    start();
    constexpr long MetadataUpdate = 335544351L;   // "unsuccessful metadata update"
    const auto failing = [](const QString& Name, const QString& Words, const QList<long>& Codes) {
        UpgradeStep step;
        step.Name = Name;
        step.Work = [Words, Codes]() -> QString {
            throw FbError(Words, Codes.first(), QString(), -607, 0, Codes);
        };
        return step;
    };
    RunUpgradeSteps({failing(QStringLiteral("خطوة أولى"), QStringLiteral("تحديث البيانات الوصفية فشل"),
                             {MetadataUpdate, 335544453L}),   // object in use
                     failing(QStringLiteral("خطوة ثانية"), QStringLiteral("انتهت مهلة القفل"),
                             {MetadataUpdate, 335544510L}),   // lock time-out
                     failing(QStringLiteral("خطوة ثالثة"), QStringLiteral("object TABLE \"X\" is in use; lock time-out"),
                             {MetadataUpdate})},
                    [this] { ++boxes; });
    ASSERT_EQ(shown.size(), 1) << shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("خطأ أثناء خطوة ثالثة\nobject TABLE"))) << shown[0].toStdString();
    EXPECT_EQ(messages(), (QStringList{UpgradeWaitingNotice(QStringLiteral("خطوة ثانية")),
                                       UpgradeWaitingNotice(QStringLiteral("خطوة أولى"))}));
    EXPECT_EQ(boxes, 1);
}

// While the open accounts' key waits for an older release's client that is
// posting, this release posts to a box and the older client then closes the
// box, as an older release does: its trigger-kept key goes, the lines' marks
// of it stay. The next logins mend the marks and add the key, quietly while
// the older client still reads the journal as it was, and closing works.
TEST_P(UpgradeEnginesTest, LinesMarkedWhileTheOpenKeyWaitedOnABoxAnOlderReleaseClosedLetTheKeyCome)
{
    testdb::addAccount(conn, 1, 0, 1, QStringLiteral("1"), QStringLiteral("Cash"));
    testdb::addAccount(conn, 2, 0, 1, QStringLiteral("2"), QStringLiteral("Box"));
    conn->transaction()->commit();
    remove(openKeyRemoval());
    auto older = db->connect();
    exec(older.get(), "insert into Trans (AccountID, Debit, Credit, EntryID, UserName) values (1, 0, 0, 900, 'older')");
    start();
    pass();
    ASSERT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    ASSERT_FALSE(ConstraintExists(QStringLiteral("FK_TRANS_OPEN")));
    ASSERT_TRUE(FieldExists(QStringLiteral("OpenAccountID"), QStringLiteral("Trans")));

    CurrentPostingOptions().LoginName = QStringLiteral("admin");
    ASSERT_TRUE(post(2, 1, 5)) << dmData->LastError.toStdString();
    ASSERT_TRUE(post(1, 2, 5)) << dmData->LastError.toStdString();
    older->transaction()->commit();
    exec(older.get(), "update Accounts set Enabled = 0 where AccountID = 2");
    older->transaction()->commit();
    ASSERT_EQ(rows(older.get(), QStringLiteral("select count(*) from Trans t where t.OpenAccountID = 2 and not exists "
                                               "(select 1 from Accounts a where a.OpenID = 2)")),
              QStringList{"2"})
        << "the box is closed and its lines still name it; the older client's snapshot stays open";

    dmData->Commit();
    pass();
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(ConstraintExists(QStringLiteral("FK_TRANS_OPEN")));
    EXPECT_EQ(messages(), QStringList{UpgradeWaitingNotice(OpenKeyStep)});

    older->transaction()->commit();
    dmData->Commit();
    pass();
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(catalogue(*db), current);
    EXPECT_TRUE(messages().isEmpty()) << messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(rows(db->connect().get(), QStringLiteral("select AccountID, count(OpenAccountID) from Trans "
                                                       "group by AccountID order by AccountID")),
              (QStringList{"1|2", "2|0"}));
    EXPECT_FALSE(post(1, 2, 3)) << "the box is closed";
    EXPECT_TRUE(dmData->DisableAccount(1, QStringLiteral("1"))) << dmData->LastError.toStdString();
    dmData->SQLTransaction1->rollbackQuietly();
}

// While the step that adds the lines' mark of their account (Trans.
// OpenAccountID) is held back, every posting is stored without it and
// closing is refused; once the step has run, postings name their account
// again and closing works.
TEST_P(UpgradeEnginesTest, PostingsWorkWhileTheStepThatAddsTheLinesMarkIsHeldBack)
{
    testdb::addAccount(conn, 1, 0, 1, QStringLiteral("1"), QStringLiteral("Cash"));
    testdb::addAccount(conn, 2, 0, 1, QStringLiteral("2"), QStringLiteral("Box"));
    conn->transaction()->commit();
    remove(openKeyRemoval());
    start();
    QList<UpgradeStep> held;
    for (const UpgradeStep& step : UpgradeSteps())
        if (step.Name != OpenKeyStep)
            held << step;
    RunUpgradeSteps(held, [this] { ++boxes; });
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    ASSERT_FALSE(FieldExists(QStringLiteral("OpenAccountID"), QStringLiteral("Trans")));

    CurrentPostingOptions().LoginName = QStringLiteral("admin");
    EXPECT_TRUE(post(2, 1, 5)) << dmData->LastError.toStdString();
    // A line the database refuses says why, not that a column is unknown.
    EXPECT_FALSE(dmData->AddTrans(99, dmData->GetNewEntryID(), 1, QStringLiteral("x"), 0, 1, QDateTime()));
    EXPECT_FALSE(dmData->LastError.contains(QStringLiteral("OPENACCOUNTID"), Qt::CaseInsensitive))
        << dmData->LastError.toStdString();
    EXPECT_FALSE(dmData->DisableAccount(2, QStringLiteral("2")));
    EXPECT_EQ(dmData->LastError, CloseUpgradePendingText);
    dmData->SQLTransaction1->rollbackQuietly();

    pass();
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(catalogue(*db), current);
    EXPECT_TRUE(post(1, 2, 5)) << dmData->LastError.toStdString();
    EXPECT_EQ(rows(db->connect().get(), QStringLiteral("select AccountID, count(*), count(OpenAccountID) from Trans "
                                                       "group by AccountID order by AccountID")),
              (QStringList{"1|2|1", "2|2|1"}));
    EXPECT_TRUE(dmData->DisableAccount(2, QStringLiteral("2"))) << dmData->LastError.toStdString();
    dmData->SQLTransaction1->rollbackQuietly();
}

// ------------------------------------------- a first login killed

namespace {

// The child's line before the commit that creates the chains' table.
const QByteArray ChainsCommitLine = "CHAINS COMMIT";

// Table numbers the catalogue hands out next that pages already name.
const QString StaleNumbersSql = QStringLiteral(
    "select count(*) from RDB$PAGES p where p.RDB$RELATION_ID >= (select d.RDB$RELATION_ID from RDB$DATABASE d)");

} // namespace

// A first login's pass over an older database, run by a process of its own
// (this test program, the entry below) and killed with SIGKILL at moments
// from the start of the commit that creates the chains' table to its end.
// The embedded engine dies with the process and, killed inside that commit,
// leaves pages under the table number the catalogue hands out next; the
// server, which abandons the commit of a client that is gone, may leave the
// same. The next login, in this process, finishes the upgrade: no message,
// the current schema, every chain.
TEST_P(UpgradeEnginesTest, AFirstLoginKilledWhileItCreatesTheChainsTableIsFinishedByTheNextLogin)
{
    // Killed once the child is at that commit, after Delay milliseconds.
    auto runChild = [&](int Delay) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZELKAF_UPGRADE_CHILD_FOLDER"), db->folder());
        env.insert(QStringLiteral("ZELKAF_UPGRADE_CHILD_DATABASE"), db->databaseName());
        env.insert(QStringLiteral("ZELKAF_UPGRADE_CHILD_USER"), db->userName());
        env.insert(QStringLiteral("ZELKAF_UPGRADE_CHILD_PASSWORD"), db->password());
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_also_run_disabled_tests"),
                     QStringLiteral("--gtest_filter=UpgradeInAProcessOfItsOwn.DISABLED_FirstLogin")});
        EXPECT_TRUE(child.waitForStarted());
        QByteArray out;
        while (!out.contains(ChainsCommitLine) && child.state() != QProcess::NotRunning) {
            if (child.waitForReadyRead(60000))
                out += child.readAllStandardOutput();
            else
                break;
        }
        EXPECT_TRUE(out.contains(ChainsCommitLine)) << out.toStdString();
        QThread::usleep(ulong(Delay) * 1000);
        ::kill(pid_t(child.processId()), SIGKILL);
        child.waitForFinished(60000);
    };

    // Where the commit falls depends on the machine's load: more moments
    // are tried only while none has yet fallen inside it, the last ones at
    // once, for a commit that is over before 10 ms have passed.
    int leftStale = 0;
    int tried = 0;
    for (int delay : {25, 60, 150, 400, 10, 40, 100, 250, 600, 0, 3, 1}) {
        if (tried >= 4 && (leftStale > 0 || GetParam() != Mode::Embedded))
            break;
        ++tried;
        SCOPED_TRACE("killed " + std::to_string(delay) + " ms into the commit");
        TearDown();
        SetUp();
        remove(accountChainsRemoval());
        for (const char* sql : ChartRows)
            exec(conn, QString::fromLatin1(sql));
        conn->transaction()->commit();
        conn->close();
        // A user's database waits for the disk at each commit, as the
        // creation tool makes it; the tests' template does not, and its
        // commits are over before any kill can fall inside one.
        if (GetParam() == Mode::Embedded)
            testdb::setForcedWrites(db->path(), true);

        runChild(delay);
        conn->open();
        // The server drops the killed program's attachment when it sees it
        // gone; a user starts the program again after that.
        for (int wait = 0; wait < 100 && scalar(conn, QStringLiteral("select count(*) from MON$ATTACHMENTS "
                                                                     "where MON$SYSTEM_FLAG = 0")).toInt() > 1;
             ++wait) {
            conn->transaction()->commit();
            QThread::msleep(100);
        }
        if (scalar(conn, StaleNumbersSql).toInt() > 0)
            ++leftStale;
        conn->transaction()->commit();

        start();
        pass();
        EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(catalogue(*db), current);
        EXPECT_EQ(chains(db->connect().get()), ChartChains);
        EXPECT_EQ(scalar(conn, StaleNumbersSql).toInt(), 0);
        conn->transaction()->commit();
        if (HasFailure())
            break;
    }
    // The server may finish the commit of a client that is gone instead.
    if (GetParam() == Mode::Embedded) {
        EXPECT_GT(leftStale, 0) << "no kill fell inside the commit";
    }
}

// The first login's pass over the database the environment names, for the
// test above: before the commit that creates the chains' table it says so
// on the standard output at once.
TEST(UpgradeInAProcessOfItsOwn, DISABLED_FirstLogin)
{
    const QString folder = qEnvironmentVariable("ZELKAF_UPGRADE_CHILD_FOLDER");
    ASSERT_FALSE(folder.isEmpty());
    AppPaths::setForTest(folder);
    WriteConnFile(qEnvironmentVariable("ZELKAF_UPGRADE_CHILD_USER") + QLatin1Char('\\')
                  + qEnvironmentVariable("ZELKAF_UPGRADE_CHILD_PASSWORD"));
    dmData = new TdmData();
    dmData->SetDatabase(qEnvironmentVariable("ZELKAF_UPGRADE_CHILD_DATABASE"));
    dmData->IBConnection1->open();
    dmData->beforeCommitForTest = [] {
        FbQuery q(dmData->IBConnection1, dmData->SQLTransaction1);
        // A table created in this transaction has its number at the commit.
        q.setSql(QStringLiteral("select 1 from RDB$RELATIONS where RDB$RELATION_NAME = 'ACCOUNTCHAINS' "
                                "and RDB$RELATION_ID is null"));
        q.open();
        if (!q.isEmpty()) {
            std::fputs(ChainsCommitLine.constData(), stdout);
            std::fputs("\n", stdout);
            std::fflush(stdout);
        }
        q.close();
    };
    RunSchemaUpgrade({});
    delete dmData;
    dmData = nullptr;
}
