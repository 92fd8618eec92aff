// The year-end archive on a ledger of two old years and the current one: the
// carry-forward amounts, the kept type-10 lines, the links, cheques and audit
// rows it removes, a second run and the next year's run, and a failure at each
// step leaving everything as it was.

#include "TdmData.h"

#include "AppTest.h"
#include "LargeAmounts.h"
#include "FbConnection.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "FormatOptions.h"
#include "Money.h"
#include "PostingOptions.h"
#include "TestDatabase.h"

#include <QDate>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <memory>

namespace {

using testdb::exec;
using testdb::rows;
using testdb::scalar;

constexpr int Year = 2026;
const QString CarryDetails = QStringLiteral("مُرحل من عام 2025");
const QString CarryTitle = QStringLiteral("ترحيل العام 2025");

constexpr int Cash = 1;
constexpr int Bank = 2;
constexpr int Sales = 3;
constexpr int Even = 4;

QDateTime at(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(10, 30));
}

struct Line
{
    int account;
    double debit;
    double credit;
};

class ArchiveTest : public AppTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        exec(conn, QStringLiteral("insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, "
                                  "AccountType) values (9, 0, 'Assets', 1, '1', 2)"));
        const QString account = QStringLiteral(
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) "
            "values (:ID, 9, :Name, :Enabled, :Code, 1)");
        exec(conn, account, {{"ID", Cash}, {"Name", "Cash"}, {"Enabled", 1}, {"Code", "11"}});
        exec(conn, account, {{"ID", Bank}, {"Name", "Bank"}, {"Enabled", 1}, {"Code", "12"}});
        exec(conn, account, {{"ID", Sales}, {"Name", "Sales"}, {"Enabled", 1}, {"Code", "13"}});
        exec(conn, account, {{"ID", Even}, {"Name", "Even"}, {"Enabled", 1}, {"Code", "14"}});
        // Data entry open; user 1 is the template's administrator, in group 1.
        testdb::addConfig(conn, QDateTime());
        conn->transaction()->commit();

        CurrentPostingOptions() = PostingOptions();
        CurrentPostingOptions().LoginName = QStringLiteral("sysdba");
        CurrentPostingOptions().UserID = 1;
        CurrentFormatOptions() = FormatOptions();

        setSalesOpen(false);

        dm = std::make_unique<TdmData>();
        connectMain(dm.get());
        dm->onShowError = [this](const QString& module, const QString& title, const QString& detail, bool) {
            shown << module + QLatin1Char('|') + title + QLatin1Char('|') + detail;
        };
    }

    void TearDown() override
    {
        dm.reset();
        AppTest::TearDown();
    }

    // Sales is closed with a balance, as the accounts grid closes an account
    // (or an older release did): it is opened for the postings to it and
    // closed again as the grid closes it.
    void setSalesOpen(bool open)
    {
        if (!open)
            exec(conn, QStringLiteral("update Trans set OpenAccountID = null where AccountID = :A"), {{"A", Sales}});
        exec(conn, QStringLiteral("update Accounts set Enabled = :E where AccountID = :A"), {{"E", open ? 1 : 0}, {"A", Sales}});
        conn->transaction()->commit();
    }

    int post(const QList<Line>& lines, const QDateTime& time, int type = 1)
    {
        const bool sales = std::any_of(lines.begin(), lines.end(), [](const Line& l) { return l.account == Sales; });
        if (sales)
            setSalesOpen(true);
        const int id = postOpen(lines, time, type);
        if (sales)
            setSalesOpen(false);
        return id;
    }

    int postOpen(const QList<Line>& lines, const QDateTime& time, int type)
    {
        const int id = dm->GetNewEntryID();
        double value = 0;
        for (const Line& l : lines) {
            EXPECT_TRUE(dm->AddTrans(l.account, id, type, QStringLiteral("line"), l.credit, l.debit, time))
                << dm->LastError.toStdString();
            value += l.debit;
        }
        EXPECT_TRUE(dm->AddTransTitle(id, -1, QStringLiteral("entry"), type, 0, value, time, QString()));
        EXPECT_TRUE(dm->CheckEntry(id, true)) << dm->LastError.toStdString();
        return id;
    }

    // Two old years, the current one, links, cheques and audit rows.
    void fillLedger()
    {
        oldEntry = post({{Cash, 500, 0}, {Sales, 0, 500}}, at(2024, 2, 1));
        post({{Bank, 200, 0}, {Cash, 0, 200}}, at(2025, 5, 1));
        post({{Sales, 100, 0}, {Bank, 0, 100}}, at(2025, 7, 1));
        post({{Bank, 300, 0}, {Sales, 0, 300}}, at(2025, 8, 1));
        post({{Even, 80, 0}, {Bank, 0, 80}}, at(2025, 9, 1));
        post({{Bank, 80, 0}, {Even, 0, 80}}, at(2025, 9, 2));
        keptTen = post({{Cash, 40, 0}, {Bank, 0, 40}}, at(2025, 11, 1), 10);
        post({{Cash, 25, 0}, {Bank, 0, 25}}, at(2024, 11, 1), 10);
        currentEntry = post({{Cash, 10, 0}, {Sales, 0, 10}}, at(2026, 1, 15));

        const QString link = QStringLiteral("insert into TransDocuments (EntryID, DocumentID) values (:E, :D)");
        exec(conn, link, {{"E", oldEntry}, {"D", 1}});
        exec(conn, link, {{"E", keptTen}, {"D", 2}});
        exec(conn, link, {{"E", currentEntry}, {"D", 3}});
        const QString cheque = QStringLiteral(
            "insert into Cheques (ChequeID, ChequeNo, ChequeValue, ChequeDate, StateID) values (:ID, :ID, 1, :D, :S)");
        exec(conn, cheque, {{"ID", 1}, {"D", QDate(2025, 3, 1)}, {"S", 1}});   // still waiting: kept
        exec(conn, cheque, {{"ID", 2}, {"D", QDate(2025, 3, 2)}, {"S", 2}});   // finished, old: goes
        exec(conn, cheque, {{"ID", 3}, {"D", QDate(2026, 1, 3)}, {"S", 2}});   // this year: kept
        const QString op = QStringLiteral(
            "insert into ChequeTrans (TransID, ChequeID, TransTime, StateID) values (:ID, :C, :T, 2)");
        exec(conn, op, {{"ID", 1}, {"C", 2}, {"T", at(2025, 3, 5)}});
        exec(conn, op, {{"ID", 2}, {"C", 3}, {"T", at(2026, 1, 4)}});
        const QString log = QStringLiteral("insert into Log (LogType, Event, LogTime) values ('Login', :E, :T)");
        exec(conn, log, {{"E", "old"}, {"T", at(2025, 12, 31)}});
        exec(conn, log, {{"E", "new"}, {"T", at(2026, 1, 1)}});
        conn->transaction()->commit();
    }

    // Per account with a balance: debit minus credit.
    QStringList balances()
    {
        conn->transaction()->commit();
        return rows(conn, QStringLiteral("select AccountID, sum(Debit) - sum(Credit) from Trans group by AccountID "
                                         "having abs(sum(Debit) - sum(Credit)) > 0.001 order by AccountID"));
    }

    // Everything the archive touches, as committed (the audit rows of type
    // "Archive" and the messages apart).
    QStringList snapshot()
    {
        conn->transaction()->commit();
        QStringList all;
        for (const char* sql :
             {"select * from Trans order by TransID", "select * from TransTitles order by EntryID",
              "select * from TransDocuments order by EntryID, DocumentID", "select * from Cheques order by ChequeID",
              "select * from ChequeTrans order by TransID",
              "select LogType, Event, LogTime from Log where LogType <> 'Archive' order by LogTime"})
            all << rows(conn, QString::fromLatin1(sql));
        return all;
    }

    std::unique_ptr<TdmData> dm;
    QStringList shown;
    int oldEntry = 0;
    int keptTen = 0;
    int currentEntry = 0;
};

} // namespace

TEST_F(ArchiveTest, CarryForwardHoldsTheBalanceOfTheLinesItDeletes)
{
    fillLedger();
    const QStringList before = balances();
    ASSERT_TRUE(dm->HasUnarchivedYears(Year));
    const int keptTenNum = scalar(conn, QStringLiteral("select Num from TransTitles where EntryID = :E"),
                                  {{"E", keptTen}}).toInt();
    const int currentNum = scalar(conn, QStringLiteral("select Num from TransTitles where EntryID = :E"),
                                  {{"E", currentEntry}}).toInt();

    ASSERT_TRUE(dm->ArchivePreviousYears(Year)) << dm->LastError.toStdString();
    EXPECT_TRUE(shown.isEmpty()) << shown.join('\n').toStdString();
    EXPECT_EQ(balances(), before);

    // Old lines gone but the type-10 ones of the previous year; each account
    // with a balance has one carry-forward line of type 3 on 31 December.
    // Cash carries 500 - 200 + 25 (the old type-10 line that goes), not the
    // 40 of the type-10 line that stays; Sales 800 credit - 100 debit.
    EXPECT_EQ(rows(conn, QStringLiteral("select EntryID, AccountID, Debit, Credit, TransType, TransTime, Details "
                                        "from Trans where TransTime < :Y order by AccountID, TransType"),
                   {{"Y", QDateTime(QDate(2026, 1, 1), QTime(0, 0))}}),
              QStringList({
                  QStringLiteral("%1|1|325|0|3|2025-12-31 00:00:00|%2").arg(currentEntry + 1).arg(CarryDetails),
                  QStringLiteral("%1|1|40|0|10|2025-11-01 10:30:00|line").arg(keptTen),
                  QStringLiteral("%1|2|375|0|3|2025-12-31 00:00:00|%2").arg(currentEntry + 1).arg(CarryDetails),
                  QStringLiteral("%1|2|0|40|10|2025-11-01 10:30:00|line").arg(keptTen),
                  QStringLiteral("%1|3|0|700|3|2025-12-31 00:00:00|%2").arg(currentEntry + 1).arg(CarryDetails),
              }));
    const int carryID = currentEntry + 1;
    EXPECT_EQ(rows(conn, QStringLiteral("select Title, TransType, TransValue, TransTime, GroupID, ManualID, UserID "
                                        "from TransTitles where EntryID = :E"),
                   {{"E", carryID}}),
              QStringList{CarryTitle + QStringLiteral("|3|700|2025-12-31 00:00:00|1||1")});
    // No header of an entry whose every line went stays behind; the others
    // keep their voucher numbers.
    EXPECT_EQ(rows(conn, QStringLiteral("select EntryID, Num from TransTitles order by EntryID")),
              QStringList({QStringLiteral("%1|%2").arg(keptTen).arg(keptTenNum),
                           QStringLiteral("%1|%2").arg(currentEntry).arg(currentNum),
                           QStringLiteral("%1|%2").arg(carryID).arg(currentNum + 1)}));
    EXPECT_EQ(scalar(conn, QStringLiteral("select count(*) from Trans where TransTime >= :Y"),
                     {{"Y", QDateTime(QDate(2026, 1, 1), QTime(0, 0))}}).toInt(), 2);

    EXPECT_EQ(rows(conn, QStringLiteral("select EntryID from TransDocuments order by EntryID")),
              QStringList({QString::number(keptTen), QString::number(currentEntry)}));
    EXPECT_EQ(rows(conn, QStringLiteral("select ChequeID from Cheques order by ChequeID")), QStringList({"1", "3"}));
    EXPECT_EQ(rows(conn, QStringLiteral("select TransID from ChequeTrans")), QStringList{"2"});
    EXPECT_EQ(rows(conn, QStringLiteral("select Event from Log")), QStringList{"new"});

    // Done: not offered again, its own lines notwithstanding.
    EXPECT_FALSE(dm->HasUnarchivedYears(Year));

    // A late posting into last year is offered and carried on its own; the
    // first carry-forward entry stays as it was.
    const QStringList firstCarry = rows(conn, QStringLiteral("select * from Trans where EntryID = :E order by TransID"),
                                        {{"E", carryID}});
    post({{Bank, 5, 0}, {Even, 0, 5}}, at(2025, 12, 20));
    const QStringList late = balances();
    ASSERT_TRUE(dm->HasUnarchivedYears(Year));
    ASSERT_TRUE(dm->ArchivePreviousYears(Year));
    EXPECT_FALSE(dm->HasUnarchivedYears(Year));
    EXPECT_EQ(balances(), late);
    EXPECT_EQ(rows(conn, QStringLiteral("select * from Trans where EntryID = :E order by TransID"), {{"E", carryID}}),
              firstCarry);
    EXPECT_EQ(rows(conn, QStringLiteral("select AccountID, Debit, Credit from Trans where EntryID > :E and "
                                        "TransType = 3 order by AccountID"),
                   {{"E", carryID}}),
              QStringList({"2|5|0", "4|0|5"}));

    // A year later everything before it goes, last year's carry-forward and
    // type-10 lines included, and the balances still hold.
    const QStringList yearLater = balances();
    ASSERT_TRUE(dm->HasUnarchivedYears(Year + 1));
    ASSERT_TRUE(dm->ArchivePreviousYears(Year + 1));
    EXPECT_EQ(balances(), yearLater);
    EXPECT_EQ(rows(conn, QStringLiteral("select AccountID, Debit, Credit, TransType, TransTime, Details from Trans "
                                        "order by AccountID")),
              QStringList({
                  QStringLiteral("1|375|0|3|2026-12-31 00:00:00|مُرحل من عام 2026"),
                  QStringLiteral("2|340|0|3|2026-12-31 00:00:00|مُرحل من عام 2026"),
                  QStringLiteral("3|0|710|3|2026-12-31 00:00:00|مُرحل من عام 2026"),
                  QStringLiteral("4|0|5|3|2026-12-31 00:00:00|مُرحل من عام 2026"),
              }));
}

TEST_F(ArchiveTest, LargeBalancesAreCarriedExactlyAndOnesBeyondALineAreRefusedByName)
{
    // Twelve lines around 10^12 each way: the balances reach 6 x 10^13 and
    // are carried to the cent (as doubles the lines sum to ...600.02).
    for (double amount : testdb::LargeAmounts)
        post({{Cash, amount, 0}, {Bank, 0, amount}}, at(2025, 3, 1));
    ASSERT_TRUE(dm->ArchivePreviousYears(Year)) << dm->LastError.toStdString();
    conn->transaction()->commit();
    EXPECT_EQ(rows(conn, QStringLiteral("select AccountID, ") + Money::StoredUnitsSql(QStringLiteral("Debit"), 2)
                             + QStringLiteral(", ") + Money::StoredUnitsSql(QStringLiteral("Credit"), 2)
                             + QStringLiteral(" from Trans order by AccountID")),
              (QStringList{QStringLiteral("1|6264983046660001|0"), QStringLiteral("2|0|6264983046660001")}));
    EXPECT_EQ(scalar(conn, QStringLiteral("select TransValue from TransTitles where TransType = 3")).toDouble(),
              62649830466600.01);

    // Next year: one more line of 5 x 10^13 each way makes balances that no
    // line can carry exactly; the archive is refused, naming the account.
    post({{Cash, 5e13, 0}, {Bank, 0, 5e13}}, at(2026, 3, 1));
    const QStringList before = snapshot();
    EXPECT_FALSE(dm->ArchivePreviousYears(Year + 1));
    EXPECT_TRUE(dm->LastError.contains(QStringLiteral("11264983046660"))) << dm->LastError.toStdString();
    EXPECT_TRUE(dm->LastError.contains(QStringLiteral("Cash"))) << dm->LastError.toStdString();
    EXPECT_EQ(snapshot(), before);
}

// Each balance below what one amount may be (2^46 at two decimals), their
// total beyond it: every line is carried to the cent, and the entry's value,
// which no stored amount would hold exactly, is left out.
TEST_F(ArchiveTest, BalancesBelowTheBoundAreCarriedWhenTheirTotalIsBeyondIt)
{
    post({{Cash, 50000000000000.01, 0}, {Sales, 0, 50000000000000.01}}, at(2025, 3, 1));
    post({{Bank, 50000000000000.02, 0}, {Even, 0, 50000000000000.02}}, at(2025, 3, 2));
    ASSERT_TRUE(dm->ArchivePreviousYears(Year)) << dm->LastError.toStdString();
    conn->transaction()->commit();
    EXPECT_EQ(rows(conn, QStringLiteral("select AccountID, ") + Money::StoredUnitsSql(QStringLiteral("Debit"), 2)
                             + QStringLiteral(", ") + Money::StoredUnitsSql(QStringLiteral("Credit"), 2)
                             + QStringLiteral(" from Trans order by AccountID")),
              (QStringList{QStringLiteral("1|5000000000000001|0"), QStringLiteral("2|5000000000000002|0"),
                           QStringLiteral("3|0|5000000000000001"), QStringLiteral("4|0|5000000000000002")}));
    EXPECT_EQ(rows(conn, QStringLiteral("select coalesce(cast(TransValue as varchar(30)), 'none') from TransTitles "
                                        "where TransType = 3")),
              QStringList{QStringLiteral("none")});
}

TEST_F(ArchiveTest, LedgerThatBalancesToZeroGetsNoEntryAndSkipsOneNumber)
{
    post({{Cash, 0.1, 0}, {Bank, 0.2, 0}, {Sales, 0, 0.3}}, at(2025, 4, 1));
    post({{Sales, 0.3, 0}, {Cash, 0, 0.1}, {Bank, 0, 0.2}}, at(2025, 4, 2));
    const int generator = scalar(conn, QStringLiteral("select gen_id(EntryIDGen, 0) from rdb$database")).toInt();

    ASSERT_TRUE(dm->ArchivePreviousYears(Year));
    conn->transaction()->commit();
    EXPECT_EQ(scalar(conn, QStringLiteral("select count(*) from Trans")).toInt(), 0);
    // Their headers went with their lines: no empty entry is left.
    EXPECT_EQ(scalar(conn, QStringLiteral("select count(*) from TransTitles")).toInt(), 0);
    EXPECT_EQ(scalar(conn, QStringLiteral("select gen_id(EntryIDGen, 0) from rdb$database")).toInt(), generator + 1);
    EXPECT_FALSE(dm->HasUnarchivedYears(Year));
}

TEST_F(ArchiveTest, OnlyTypeTenLinesLeftIsNothingToArchive)
{
    post({{Cash, 7, 0}, {Bank, 0, 7}}, at(2025, 6, 1), 10);
    post({{Cash, 3, 0}, {Bank, 0, 3}}, at(2023, 6, 1), 10);
    EXPECT_FALSE(dm->HasUnarchivedYears(Year));
    post({{Cash, 1, 0}, {Bank, 0, 1}}, at(2025, 6, 2));
    EXPECT_TRUE(dm->HasUnarchivedYears(Year));
}

// A failure at any step leaves the ledger, links, cheques and audit rows as
// they were; only an audit row "Archive" and a message say what failed.
TEST_F(ArchiveTest, FailureAtEachStepLeavesEverythingAsItWas)
{
    fillLedger();
    struct Fault {
        const char* step;
        QStringList ddl;
        std::function<void()> other;
        const char* detail;   // a part of the text shown
        QStringList undo = {QStringLiteral("drop trigger ArchiveFault1")};
    };
    const QString raise = QStringLiteral("as begin exception ArchiveFault; end");
    const Fault faults[] = {
        {"document links", {"create trigger ArchiveFault1 for TransDocuments before delete " + raise}, {}, "injected"},
        {"entry number", {"drop sequence EntryIDGen"}, {}, "تعذر الحصول على رقم قيد جديد",
         {QStringLiteral("create sequence EntryIDGen"), QStringLiteral("alter sequence EntryIDGen restart with 1000")}},
        {"old lines", {"create trigger ArchiveFault1 for Trans before delete " + raise}, {}, "injected"},
        {"carry-forward line",
         {"create trigger ArchiveFault1 for Trans before insert as begin if (new.TransType = 3) then "
          "exception ArchiveFault; end"},
         {},
         "خطأ أثناء أرشفة القيود: "},
        {"entry title", {"create trigger ArchiveFault1 for TransTitles before insert " + raise}, {},
         "خطأ أثناء أرشفة القيود: "},
        {"entry check",
         {"create trigger ArchiveFault1 for Trans before insert as begin if (new.TransType = 3 and new.Debit > 0) "
          "then new.Debit = new.Debit + 1; end"},
         {},
         "قيمة الطرف الدائن غير مطابقة للطرف المدين"},
        {"open date", {}, [] { CurrentPostingOptions().OpenDate = QDateTime(QDate(2026, 1, 1), QTime(0, 0)); },
         "المعاملات في هذا التاريخ مغلقة", {}},
        {"audit rows", {"create trigger ArchiveFault1 for Log before delete " + raise}, {}, "injected"},
        {"commit",
         {"create trigger ArchiveFault1 on transaction commit as begin if (exists(select 1 from Trans where "
          "TransType = 3)) then exception ArchiveFault; end"},
         {},
         "injected"},
    };

    exec(conn, QStringLiteral("create exception ArchiveFault 'injected'"));
    conn->transaction()->commit();
    const QStringList before = snapshot();
    int failures = 0;
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.step);
        // Each fault on a fresh attachment, so that dropped objects are seen.
        dm->IBConnection1->close();
        for (const QString& ddl : f.ddl)
            conn->executeImmediate(ddl);
        conn->transaction()->commit();
        if (f.other)
            f.other();
        dm->IBConnection1->open();
        shown.clear();

        EXPECT_FALSE(dm->ArchivePreviousYears(Year));
        ++failures;
        EXPECT_EQ(snapshot(), before);
        EXPECT_TRUE(dm->LastError.contains(QString::fromUtf8(f.detail))) << dm->LastError.toStdString();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown.front(), QStringLiteral("accounting|خطأ في الترحيل|") + dm->LastError);
        EXPECT_EQ(scalar(conn, QStringLiteral("select count(*) from Log where LogType = 'Archive'")).toInt(), failures);
        EXPECT_EQ(scalar(conn, QStringLiteral("select first 1 Event from Log where LogType = 'Archive' "
                                              "order by LogTime desc")).toString(),
                  dm->LastError);
        EXPECT_EQ(scalar(conn, QStringLiteral("select count(*) from Messages")).toInt(), failures);
        EXPECT_EQ(scalar(conn, QStringLiteral("select first 1 MsgText from Messages order by MessageID desc"))
                      .toString(),
                  QStringLiteral("خطأ في الترحيل: ") + dm->LastError);
        EXPECT_TRUE(dm->HasUnarchivedYears(Year));

        // Undo the fault.
        dm->IBConnection1->close();
        for (const QString& ddl : f.undo) {
            conn->executeImmediate(ddl);
            conn->transaction()->commit();
        }
        CurrentPostingOptions().OpenDate = QDateTime();
        dm->IBConnection1->open();
    }

    // With every fault gone the same ledger archives.
    shown.clear();
    EXPECT_TRUE(dm->ArchivePreviousYears(Year)) << dm->LastError.toStdString();
    EXPECT_FALSE(dm->HasUnarchivedYears(Year));
}

// The cheque part fails on its own: it is undone and reported, the rest of
// the archive goes through.
TEST_F(ArchiveTest, FailingChequePartIsReportedAndTheLedgerIsStillArchived)
{
    fillLedger();
    const QStringList before = balances();
    conn->executeImmediate(QStringLiteral("create exception ArchiveFault 'cheques held'"));
    conn->transaction()->commit();
    conn->executeImmediate(QStringLiteral(
        "create trigger ArchiveFault1 for Cheques before delete as begin exception ArchiveFault; end"));
    conn->transaction()->commit();
    dm->IBConnection1->close();
    dm->IBConnection1->open();

    ASSERT_TRUE(dm->ArchivePreviousYears(Year)) << dm->LastError.toStdString();
    EXPECT_EQ(balances(), before);
    EXPECT_FALSE(dm->HasUnarchivedYears(Year));
    // The old operation and both cheques are still there.
    EXPECT_EQ(rows(conn, QStringLiteral("select TransID from ChequeTrans order by TransID")), QStringList({"1", "2"}));
    EXPECT_EQ(rows(conn, QStringLiteral("select ChequeID from Cheques order by ChequeID")),
              QStringList({"1", "2", "3"}));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.front().startsWith(QStringLiteral("accounting|حدث خطأ أثناء أرشفة الشيكات|")));
    EXPECT_TRUE(shown.front().contains(QStringLiteral("cheques held")));
    EXPECT_EQ(scalar(conn, QStringLiteral("select count(*) from Log where LogType = 'Archive'")).toInt(), 1);
    EXPECT_EQ(scalar(conn, QStringLiteral("select count(*) from Messages")).toInt(), 0);
    EXPECT_EQ(rows(conn, QStringLiteral("select Event from Log where LogType <> 'Archive'")), QStringList{"new"});
}

// The archive looks at the right of the user who runs it, as stored now, and
// at the settings' entry lock; a refusal writes nothing at all.
TEST_F(ArchiveTest, RefusedWithoutTheSysadmRightOrWhileEntryIsLocked)
{
    fillLedger();
    const QStringList before = snapshot();
    const QString noRight = QStringLiteral("ترحيل حسابات العام الماضي يحتاج إلى صلاحية مدير النظام");
    struct Case {
        const char* what;
        std::function<void()> make, undo;
        QString refusal;
    };
    const auto sql = [this](const char* text) {
        return [this, text] {
            exec(conn, QString::fromUtf8(text));
            conn->transaction()->commit();
        };
    };
    const Case cases[] = {
        {"role without sysadm", sql("update Roles set Functions = 'accadm,chqadm'"),
         sql("update Roles set Functions = 'sysadm,accadm'"), noRight},
        {"no such user", [] { CurrentPostingOptions().UserID = 77; }, [] { CurrentPostingOptions().UserID = 1; },
         noRight},
        {"entry locked", sql("update Config set Enabled = 0"), sql("update Config set Enabled = -1"),
         QStringLiteral("إدخال البيانات وتعديلها مغلق في اﻹعدادات")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        dm->Commit();
        EXPECT_FALSE(dm->ArchivePreviousYears(Year));
        EXPECT_EQ(dm->LastError, c.refusal);
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(scalar(conn, QStringLiteral("select count(*) from Log where LogType = 'Archive'")).toInt(), 0);
        EXPECT_EQ(scalar(conn, QStringLiteral("select count(*) from Messages")).toInt(), 0);
        EXPECT_TRUE(shown.isEmpty());
        c.undo();
    }
    dm->Commit();
    EXPECT_TRUE(dm->ArchivePreviousYears(Year)) << dm->LastError.toStdString();
}
