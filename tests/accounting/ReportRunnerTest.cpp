// The report runner on a real embedded database: the ledger statement laid
// out (captured from the preview), its opening balance, totals, net, closing
// and running balances against figures worked out by hand; the ledger CSV
// file byte for byte; the refused report types.

#include "ReportRenderer.h"
#include "TfmAccountingMod.h"

#include "ReportFixture.h"

#include "AppPaths.h"
#include "AppTest.h"
#include "FbConnection.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "Formatting.h"
#include "FullDisk.h"
#include "LedgerReport.h"
#include "PostingOptions.h"
#include "ReportPreview.h"
#include "ScriptedPrompts.h"
#include "TdmData.h"
#include "TestDatabase.h"
#include "TfmConfig.h"
#include "TfmErrorDlg.h"
#include "TfmGeneralReport.h"
#include "TfmMain.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

const QString Debit = QStringLiteral("مدين");
const QString Credit = QStringLiteral("دائن");
const QString ChooseAccount = QStringLiteral("يجب إختيار حساب");
const QString AllAccounts = QStringLiteral("كل الحسابات");

using testdb::exec;

QDateTime at(int month, int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2020, month, day), QTime(hour, minute));
}

// The chart: branch 100 [1] Assets holding 101 [101] Cash and the sub-branch
// 110 [11] Banks with 111 [111] Bank A and 112 [112] Bank B; branch 200 [2]
// Income with 201 [201] Sales; 301 [301] Capital on its own.
//
// The journal (entry, time, group, type: lines as TransID account debit/credit):
//   1  2020-02-10 10:00  g10 t1: 11 Cash D 1000, 12 Capital C 1000
//   2  2020-02-20 09:00  g10 t3: 21 Cash D 50, 22 Capital C 50          (carry forward)
//   5  2020-02-25 12:00  g20 t1: 31 Bank A D 300, 32 Capital C 300      (other group)
//   3  2020-03-05 10:00  g10 t1: 91 Cash D 10, 92 Capital C 10          (same time as entry 4, higher TransIDs)
//   4  2020-03-05 10:00  g10 t1: 41 Cash D 500, 42 Sales C 500          (details with a double quote)
//   6  2020-03-10 11:00  g20 t1: 51 Bank B D 700, 52 Capital C 700      (other group, no manual number)
//   8  2020-03-15 08:00  g10 t3: 81 Cash D 40, 82 Capital C 40          (closing entry)
//   7  2020-03-31 23:30  g10 t1: 61 Capital D 250.25, 62 Cash C 250.25  (last minutes of the range)
//   9  2020-04-01 00:00  g10 t1: 71 Cash D 999, 72 Capital C 999        (first minute after it)
class ReportRunnerTest : public ReportFixture
{
protected:
    void SetUp() override
    {
        ReportFixture::SetUp();
        execAll({
            "insert into Groups (GroupID, GroupName, EntryAllowed) values (10, 'ten', 1)",
            "insert into Groups (GroupID, GroupName, EntryAllowed) values (20, 'twenty', 1)",
            "insert into Users (UserID, Login, FullName, Role) values (500, 'clerk', 'The clerk', 'clerks')",
            "insert into Users (UserID, Login, FullName, Role) values (501, 'boss', 'The boss', 'clerks')",
            "insert into UserGroups (UserID, GroupID) values (500, 10)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (100, 0, 'Assets', 1, '1', 2)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (101, 100, 'Cash', 1, '101', 1)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (110, 100, 'Banks', 1, '11', 2)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (111, 110, 'Bank A', 1, '111', 1)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (112, 110, 'Bank B', 1, '112', 1)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (200, 0, 'Income', 1, '2', 2)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (201, 200, 'Sales', 1, '201', 1)",
            "insert into Accounts (AccountID, ParentAccountID, AccountName, Enabled, Code, AccountType) values (301, 0, 'Capital', 1, '301', 1)",
        });
        testdb::addConfig(conn, QDateTime(QDate(2019, 1, 1), QTime(0, 0)));

        entry(1, at(2, 10, 10), 10, 1, 1, QStringLiteral("M-1"), {{11, 101, 1000, 0, "opening"}, {12, 301, 0, 1000, "opening"}});
        entry(2, at(2, 20, 9), 10, 3, 2, QString(), {{21, 101, 50, 0, "carried"}, {22, 301, 0, 50, "carried"}});
        entry(5, at(2, 25, 12), 20, 1, 3, QString(), {{31, 111, 300, 0, "deposit"}, {32, 301, 0, 300, "deposit"}});
        entry(3, at(3, 5, 10), 10, 1, 4, QStringLiteral("M-4"), {{91, 101, 10, 0, nullptr}, {92, 301, 0, 10, "petty"}});
        entry(4, at(3, 5, 10), 10, 1, 5, QStringLiteral("M-5"),
              {{41, 101, 500, 0, "Invoice \"12\" paid"}, {42, 201, 0, 500, "Invoice \"12\" paid"}}, 501);
        entry(6, at(3, 10, 11), 20, 1, 6, QString(), {{51, 112, 700, 0, "loan"}, {52, 301, 0, 700, "loan"}});
        entry(8, at(3, 15, 8), 10, 3, 7, QString(), {{81, 101, 40, 0, "closing"}, {82, 301, 0, 40, "closing"}});
        entry(7, at(3, 31, 23, 30), 10, 1, 8, QStringLiteral("M-8"), {{61, 301, 250.25, 0, "refund"}, {62, 101, 0, 250.25, "refund"}});
        entry(9, at(4, 1, 0), 10, 1, 9, QString(), {{71, 101, 999, 0, "april"}, {72, 301, 0, 999, "april"}});
        startSession();
    }

    // The chosen branch with its sub-branch, and Sales, for March 2020.
    static TReportProperties march()
    {
        TReportProperties p;
        p.Title = QStringLiteral("Ledger of March");
        p.ReportType = 0;
        p.SelectAccounts = true;
        p.IncludeDate = true;
        p.IncludeDetails = true;
        p.ShowBalance = true;
        p.FromDate = QDate(2020, 3, 1);
        p.ToDate = QDate(2020, 3, 31);
        return p;
    }

    std::shared_ptr<const rpt::LaidOutDocument> statement(const TReportProperties& props,
                                                          const QString& accounts = QStringLiteral("201"),
                                                          const QString& branches = QStringLiteral("100,110"),
                                                          const QString& caption = QStringLiteral("[1] Assets"))
    {
        documents.clear();
        TfmAccountingMod::RunReport(accounts, branches, caption, props);
        EXPECT_EQ(documents.size(), 1u);
        return documents.empty() ? nullptr : documents.front();
    }

    QString runCsv(TReportProperties props, const QString& accounts = QStringLiteral("201"),
                   const QString& branches = QStringLiteral("100,110"))
    {
        props.ReportType = 7;
        props.FileName = QDir(db->folder()).filePath(QStringLiteral("ledger.csv"));
        QFile::remove(props.FileName);
        TfmAccountingMod::RunReport(accounts, branches, QStringLiteral("[1] Assets"), props);
        QFile f(props.FileName);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QString::fromUtf8(f.readAll());
    }

};

TEST_F(ReportRunnerTest, StatementOfABranchWithSubBranchesAndAnAccount)
{
    QPixmap logo(40, 20);
    logo.fill(Qt::red);
    fmMain->imLogo->setPixmap(logo);
    const auto d = statement(march());
    ASSERT_TRUE(d);

    // Lines in time order, then by entry; the line at 23:30 on the last day
    // is in, the one at midnight after it and the closing entry are not.
    EXPECT_EQ(texts(*d, QStringLiteral("laEntryID")),
              (QStringList{"3", "4", "4", "6", "7"}));
    EXPECT_EQ(texts(*d, QStringLiteral("RLDBText4")),
              (QStringList{"Cash", "Cash", "Sales", "Bank B", "Cash"}));
    EXPECT_EQ(texts(*d, QStringLiteral("laCode")),
              (QStringList{"[101]", "[101]", "[201]", "[112]", "[101]"}));
    EXPECT_EQ(texts(*d, QStringLiteral("RLDBText2")),
              (QStringList{"10.00", "500.00", "0.00", "700.00", "0.00"}));
    EXPECT_EQ(texts(*d, QStringLiteral("RLDBText6")),
              (QStringList{"0.00", "0.00", "500.00", "0.00", "250.25"}));
    EXPECT_EQ(texts(*d, QStringLiteral("RLDBText7")).value(4), FormatDateAndTime(at(3, 31, 23, 30)));
    EXPECT_EQ(texts(*d, QStringLiteral("RLDBText3")),
              (QStringList{"clerk", "boss", "boss", "clerk", "clerk"}));
    // Manual numbering: the manual number where there is one, else the number.
    EXPECT_EQ(texts(*d, QStringLiteral("laNum")), (QStringList{"M-4", "M-5", "M-5", "6", "M-8"}));

    // Balance of each line's account after that line, over every type, date
    // and group, at equal times in TransID order (entry 3 prints first but
    // its line comes after line 41): Cash 1000 + 50 + 500 = 1550, + 10 =
    // 1560, + 40 (closing entry) - 250.25 = 1349.75.
    EXPECT_EQ(texts(*d, QStringLiteral("rlaBalance")),
              (QStringList{"1,560.00", "1,550.00", "(500.00)", "700.00", "1,349.75"}));

    // Opening: 1000 (Cash) + 300 (Bank A, other group); not the carry forward.
    EXPECT_EQ(text(*d, QStringLiteral("laOpen")), QStringLiteral("1,300.00 ") + Debit);
    EXPECT_EQ(color(*d, QStringLiteral("laOpen")), QColor(0, 128, 0));
    EXPECT_EQ(text(*d, QStringLiteral("laDebitTotal")), QStringLiteral("1,210.00 JD"));
    EXPECT_EQ(text(*d, QStringLiteral("laCreditTotal")), QStringLiteral("750.25 JD"));
    EXPECT_EQ(text(*d, QStringLiteral("laNet")), QStringLiteral("459.75 Dinar ") + Debit);
    EXPECT_EQ(color(*d, QStringLiteral("laNet")), QColor(0, 128, 0));
    EXPECT_EQ(text(*d, QStringLiteral("laClose")), QStringLiteral("1,759.75 ") + Debit);
    EXPECT_EQ(text(*d, QStringLiteral("laFrom")), QStringLiteral("2020-03-01"));
    EXPECT_EQ(text(*d, QStringLiteral("laTo")), QStringLiteral("2020-03-31"));
    EXPECT_EQ(text(*d, QStringLiteral("laAccount")), QStringLiteral("[1] Assets"));
    EXPECT_EQ(text(*d, QStringLiteral("laCurrency")), QStringLiteral("JD"));
    EXPECT_EQ(text(*d, QStringLiteral("laEntity")), QStringLiteral("Org"));
    EXPECT_EQ(text(*d, QStringLiteral("rlTitle")), QStringLiteral("Ledger of March"));
    EXPECT_EQ(text(*d, QStringLiteral("laNumName")), QStringLiteral("Voucher"));
    EXPECT_EQ(text(*d, QStringLiteral("laEntryIDName")), QStringLiteral("Entry"));
    EXPECT_EQ(texts(*d, QStringLiteral("laUser")), QStringList());
    EXPECT_FALSE(text(*d, QStringLiteral("lrDate")).isEmpty());
    const QList<rpt::Primitive> logos = d->ItemsNamed(QStringLiteral("imLogo"));
    ASSERT_EQ(logos.size(), d->PageCount());
    EXPECT_EQ(logos.front().Picture.size(), QSize(40, 20));
    EXPECT_TRUE(prompts->recorded().empty());
    // The runner leaves the shared ledger query closed.
    EXPECT_FALSE(dmData->sqDailyReport->isOpen());
}

TEST_F(ReportRunnerTest, OptionsChangeLinesOpeningAndLabels)
{
    struct Case
    {
        const char* name;
        std::function<void(TReportProperties&)> change;
        QStringList entries;     // laEntryID of the lines
        QString opening;         // laOpen; empty: not printed
        QString debitTotal;
        QString close;
    };
    const std::vector<Case> cases = {
        // Closing entries count in the lines and in the opening balance.
        {"archive", [](TReportProperties& p) { p.IncludeArchive = true; },
         {"3", "4", "4", "6", "8", "7"}, QStringLiteral("1,350.00 ") + Debit, "1,250.00 JD", QStringLiteral("1,849.75 ") + Debit},
        // A template run lists the user's groups only; its opening balance
        // still counts every group.
        {"template", [](TReportProperties& p) { p.SelectAccounts = false; },
         {"3", "4", "4", "7"}, QStringLiteral("1,300.00 ") + Debit, "510.00 JD", QStringLiteral("1,059.75 ") + Debit},
        // Without dates: every line of the chosen accounts, no balances.
        {"no dates", [](TReportProperties& p) { p.IncludeDate = false; },
         {"1", "5", "3", "4", "4", "6", "7", "9"}, QString(), "3,509.00 JD", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TReportProperties p = march();
        c.change(p);
        const auto d = statement(p);
        ASSERT_TRUE(d);
        EXPECT_EQ(texts(*d, QStringLiteral("laEntryID")), c.entries);
        EXPECT_EQ(texts(*d, QStringLiteral("laOpen")), c.opening.isEmpty() ? QStringList() : QStringList{c.opening});
        EXPECT_EQ(texts(*d, QStringLiteral("laClose")), c.close.isEmpty() ? QStringList() : QStringList{c.close});
        EXPECT_EQ(texts(*d, QStringLiteral("laOpenTitle")).size(), c.opening.isEmpty() ? 0 : 1);
        EXPECT_EQ(text(*d, QStringLiteral("laDebitTotal")), c.debitTotal);
        if (!p.IncludeDate) {
            EXPECT_EQ(text(*d, QStringLiteral("laFrom")), QStringLiteral("-"));
            EXPECT_EQ(text(*d, QStringLiteral("laTo")), QStringLiteral("-"));
        }
        if (!p.SelectAccounts) {
            EXPECT_TRUE(texts(*d, QStringLiteral("laAccount")).isEmpty());
            EXPECT_TRUE(texts(*d, QStringLiteral("laAccountTitle")).isEmpty());
        }
        // The currency is named under its caption whatever the accounts.
        EXPECT_EQ(text(*d, QStringLiteral("laCurrencyTitle")), QStringLiteral("العملة"));
        EXPECT_EQ(text(*d, QStringLiteral("laCurrency")), QStringLiteral("JD"));
    }
}

TEST_F(ReportRunnerTest, CreditSidesPrintInRedWithTheirWords)
{
    // Sales alone: nothing before March, 500 credited in it.
    TReportProperties p = march();
    const auto d = statement(p, QStringLiteral("201"), QString(), QStringLiteral("[201] Sales"));
    ASSERT_TRUE(d);
    EXPECT_EQ(text(*d, QStringLiteral("laOpen")), QStringLiteral("0.00"));
    EXPECT_EQ(text(*d, QStringLiteral("laNet")), QStringLiteral("500.00 Dinar ") + Credit);
    EXPECT_EQ(color(*d, QStringLiteral("laNet")), QColor(255, 0, 0));
    EXPECT_EQ(text(*d, QStringLiteral("laClose")), QStringLiteral("500.00 ") + Credit);
    EXPECT_EQ(color(*d, QStringLiteral("laClose")), QColor(255, 0, 0));

    // Capital from March 20: an opening balance on the credit side.
    p.FromDate = QDate(2020, 3, 20);
    const auto capital = statement(p, QStringLiteral("301"), QString(), QStringLiteral("[301] Capital"));
    ASSERT_TRUE(capital);
    // 1000 + 300 + 10 + 700 credited before March 20 (the carry forward and
    // the closing entry left out); 250.25 debited after.
    EXPECT_EQ(text(*capital, QStringLiteral("laOpen")), QStringLiteral("2,010.00 ") + Credit);
    EXPECT_EQ(color(*capital, QStringLiteral("laOpen")), QColor(255, 0, 0));
    EXPECT_EQ(text(*capital, QStringLiteral("laClose")), QStringLiteral("1,759.75 ") + Credit);
}

TEST_F(ReportRunnerTest, StatementWithoutDetailsPrintsTitleAndTotalsOnly)
{
    TReportProperties p = march();
    p.IncludeDetails = false;
    const auto d = statement(p);
    ASSERT_TRUE(d);
    for (int page = 0; page < d->PageCount(); ++page)
        for (const rpt::PlacedBand& b : d->BandsOnPage(page)) {
            EXPECT_NE(b.Name, QStringLiteral("RLBand2"));
            EXPECT_NE(b.Name, QStringLiteral("RLBand3"));
        }
    EXPECT_EQ(d->PageCount(), 1);
    EXPECT_EQ(text(*d, QStringLiteral("laDebitTotal")), QStringLiteral("1,210.00 JD"));
    EXPECT_EQ(text(*d, QStringLiteral("laClose")), QStringLiteral("1,759.75 ") + Debit);
}

TEST_F(ReportRunnerTest, EntryNumbersAndVoucherNumbersFollowTheSettings)
{
    fmMain->EntryIDVisible = false;
    fmMain->AutoTransNum = true;
    TReportProperties p = march();
    p.ShowBalance = false;
    const auto d = statement(p);
    ASSERT_TRUE(d);
    EXPECT_TRUE(texts(*d, QStringLiteral("laEntryID")).isEmpty());
    EXPECT_TRUE(texts(*d, QStringLiteral("laEntryIDName")).isEmpty());
    // Automatic numbering prints the number even where a manual one exists.
    EXPECT_EQ(texts(*d, QStringLiteral("laNum")), (QStringList{"4", "5", "5", "6", "8"}));
    EXPECT_TRUE(texts(*d, QStringLiteral("rlaBalance")).isEmpty());
    EXPECT_TRUE(texts(*d, QStringLiteral("laBalanceLabel")).isEmpty());
    EXPECT_TRUE(texts(*d, QStringLiteral("laBalanceLabel2")).isEmpty());
}

// The number names of the settings stand whole in their column headings,
// on two lines where one does not hold them.
TEST_F(ReportRunnerTest, TheNumberHeadingsHoldTheSettingsNamesWhole)
{
    fmMain->NumName = QStringLiteral("رقم القيد");
    fmMain->EntryIDName = QStringLiteral("رقم مسلسل");
    fmMain->EntryIDVisible = true;
    const auto d = statement(march());
    ASSERT_TRUE(d);
    for (const char* name : {"laNumName", "laEntryIDName"}) {
        SCOPED_TRACE(name);
        const QList<rpt::Primitive> items = d->ItemsNamed(QString::fromLatin1(name));
        ASSERT_FALSE(items.isEmpty());
        const rpt::Primitive& p = items.first();
        // One line at the heading's size, in its cell.
        EXPECT_LE(rpt::TextWidthMm(p.String, p.Font), p.RectMm.width());
        EXPECT_LE(rpt::TextHeightMm(p.String, p.Font, p.RectMm.width()), p.RectMm.height());
        EXPECT_DOUBLE_EQ(p.Font.pointSizeF(), 9);
    }

    // Longer names of the settings wrap and shrink until they stand whole.
    fmMain->EntryIDName = QStringLiteral("الرقم المتسلسل للقيد في الدفتر");
    const auto longer = statement(march());
    ASSERT_TRUE(longer);
    const rpt::Primitive p = longer->ItemsNamed(QStringLiteral("laEntryIDName")).first();
    EXPECT_TRUE(p.WordWrap);
    EXPECT_LT(p.Font.pointSizeF(), 9);
    EXPECT_LE(rpt::TextHeightMm(p.String, p.Font, p.RectMm.width()), p.RectMm.height());
    for (const QString& word : p.String.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        EXPECT_LE(rpt::TextWidthMm(word, p.Font), p.RectMm.width()) << word.toStdString();
}

TEST_F(ReportRunnerTest, ALongDetailWrapsInsideItsCellAndTheLineGrowsToHoldIt)
{
    QString longText;
    for (int i = 1; longText.size() < 190; ++i)
        longText += QStringLiteral("كلمة%1 ").arg(i);
    longText = longText.trimmed();
    const std::string utf8 = longText.toStdString();
    entry(10, at(3, 20, 9), 10, 1, 10, QString(), {{101, 101, 5, 0, utf8.c_str()}, {102, 301, 0, 5, nullptr}});
    conn->transaction()->commit();
    dmData->Commit();
    const auto d = statement(march());
    ASSERT_TRUE(d);

    rpt::Primitive details;
    int page = -1;
    for (int i = 0; i < d->PageCount() && page < 0; ++i)
        for (const rpt::Primitive& p : d->Pages[i].Items)
            if (p.ItemName == QStringLiteral("RLDBText5") && p.String == longText) {
                details = p;
                page = i;
            }
    ASSERT_GE(page, 0) << "the long detail is printed whole";
    EXPECT_TRUE(details.WordWrap);
    EXPECT_GT(rpt::TextWidthMm(longText, details.Font), details.RectMm.width()) << "needs more than a line";
    EXPECT_GE(details.RectMm.height() + 1e-6, rpt::TextHeightMm(longText, details.Font, details.RectMm.width()));

    // Its band holds it, the dotted line stands below it, and the next line
    // starts below that.
    rpt::PlacedBand band{};
    for (const rpt::PlacedBand& b : d->BandsOnPage(page))
        if (b.Name == QStringLiteral("RLBand3") && b.Record == details.Record)
            band = b;
    EXPECT_GE(band.RectMm.bottom() + 1e-6, details.RectMm.bottom());
    for (const rpt::Primitive& p : d->Pages[page].Items) {
        if (p.ItemName == QStringLiteral("RLDraw1") && p.Record == details.Record) {
            EXPECT_GE(p.RectMm.top() + 1e-6, details.RectMm.bottom());
        }
    }
    for (const rpt::PlacedBand& b : d->BandsOnPage(page)) {
        if (b.Name == QStringLiteral("RLBand3") && b.Record == details.Record + 1) {
            EXPECT_GE(b.RectMm.top() + 1e-6, band.RectMm.bottom());
        }
    }

    // A short detail keeps the one-line height.
    for (const rpt::Primitive& p : d->Pages[0].Items) {
        if (p.ItemName == QStringLiteral("RLDBText5") && p.String == QStringLiteral("refund")) {
            EXPECT_LT(p.RectMm.height(), 2 * rpt::TextHeightMm(p.String, p.Font, p.RectMm.width()));
        }
    }
}

TEST_F(ReportRunnerTest, LongSelectionsAreBoundInParts)
{
    // More ids than one in-list takes, in both lists; unknown ids match nothing.
    QStringList accounts{QStringLiteral("201")};
    QStringList branches{QStringLiteral("100"), QStringLiteral("110")};
    for (int i = 0; i < 1700; ++i) {
        accounts << QString::number(5000 + i);
        branches << QString::number(9000 + i);
    }
    const auto d = statement(march(), accounts.join(QLatin1Char(',')), branches.join(QLatin1Char(',')));
    ASSERT_TRUE(d);
    EXPECT_EQ(texts(*d, QStringLiteral("laEntryID")), (QStringList{"3", "4", "4", "6", "7"}));
    EXPECT_EQ(text(*d, QStringLiteral("laOpen")), QStringLiteral("1,300.00 ") + Debit);
}

TEST_F(ReportRunnerTest, LedgerFileMatchesTheGoldenFile)
{
    TReportProperties p = march();
    p.Title = QStringLiteral("Ledger \"A\"");
    const QString csv = runCsv(p);
    QFile golden(QStringLiteral(ZELKAF_TESTS_DIR "/accounting/golden/ledger.csv"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    EXPECT_EQ(csv.toUtf8(), golden.readAll());
    EXPECT_FALSE(dmData->sqDailyReport->isOpen());
    EXPECT_TRUE(documents.empty());
}

TEST_F(ReportRunnerTest, LedgerFileOfAnEmptyRange)
{
    TReportProperties p = march();
    p.FromDate = QDate(2021, 1, 1);
    p.ToDate = QDate(2021, 1, 31);
    p.SelectAccounts = false;
    p.AllAccounts = true;
    const QString expected = QStringLiteral("Ledger of March\n") + QStringLiteral("من التاريخ ")
                             + QStringLiteral("2021-01-01, 2021-01-31\n") + AllAccounts + QLatin1Char('\n')
                             + QStringLiteral("ENTRYID,TRANSTIME,ACCOUNTNAME,CREDIT,DEBIT,DETAILS,USERNAME,ACCOUNTID,"
                                              "NUM,MANUALID,CODE,LOGIN,\n")
                             + QStringLiteral(",,,0.00,0.00\n") + QStringLiteral("المجموع ") + QStringLiteral("0\n");
    EXPECT_EQ(runCsv(p), expected);
}

TEST_F(ReportRunnerTest, NetTextOfTheLedgerFile)
{
    const struct
    {
        double net;
        QString text;
    } cases[] = {
        {300 - 1000, QStringLiteral("(700)   JD  ") + Credit},
        {1000 - 300, QStringLiteral("700   JD  ") + Debit},
        {1234567.4, QStringLiteral("1,234,567   JD  ") + Debit},
        {5, QStringLiteral("  5   JD  ") + Debit},
        {0.1 + 0.2 - 0.3, QStringLiteral("0")},
        {0, QStringLiteral("0")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Ledger::CsvNetText(c.net, QStringLiteral("JD")), c.text) << c.net;
}

TEST_F(ReportRunnerTest, TypesThatNeedChosenAccountsAreRefusedForAllAccounts)
{
    for (int type : {1, 2, 4, 5, 6}) {
        SCOPED_TRACE(type);
        prompts->clear();
        TReportProperties p = march();
        p.ReportType = type;
        p.SelectAccounts = false;
        p.AllAccounts = true;
        TfmAccountingMod::RunReport(QString(), QString(), QString(), p);
        ASSERT_EQ(prompts->messages().size(), 1u);
        EXPECT_EQ(prompts->messages().front().text, ChooseAccount);
        EXPECT_TRUE(documents.empty());
    }
    // The entries list runs for all accounts.
    prompts->clear();
    TReportProperties p = march();
    p.ReportType = 3;
    p.AllAccounts = true;
    TfmAccountingMod::RunReport(QString(), QString(), QString(), p);
    EXPECT_TRUE(prompts->messages().empty());
}

TEST_F(ReportRunnerTest, LinesOfAccountsTheUserMayNotSeeCountNowhere)
{
    // The Banks branch becomes private to a group the clerk is not in; an
    // entry of the clerk's own group has a line on Bank B.
    testdb::exec(conn, QStringLiteral("update Accounts set IsPrivate = 1, GroupID = 20 where AccountID = 110"));
    entry(10, at(3, 20, 10), 10, 1, 10, QString(), {{101, 112, 5, 0, "secret"}, {102, 101, 0, 5, "secret"}});
    conn->transaction()->commit();
    dmData->Commit();

    // The chosen branch reaches the private one below it, but not its lines:
    // neither in the lines nor in the opening balance (Bank A's deposit).
    const auto chosen = statement(march());
    ASSERT_TRUE(chosen);
    EXPECT_EQ(texts(*chosen, QStringLiteral("laEntryID")), (QStringList{"3", "4", "4", "10", "7"}));
    EXPECT_FALSE(texts(*chosen, QStringLiteral("RLDBText4")).contains(QStringLiteral("Bank B")));
    EXPECT_EQ(text(*chosen, QStringLiteral("laOpen")), QStringLiteral("1,000.00 ") + Debit);

    // All accounts: the clerk's entry counts with its visible line only.
    TReportProperties all = march();
    all.SelectAccounts = false;
    all.AllAccounts = true;
    const auto everything = statement(all, QString(), QString(), QString());
    ASSERT_TRUE(everything);
    EXPECT_FALSE(texts(*everything, QStringLiteral("RLDBText4")).contains(QStringLiteral("Bank B")));
    EXPECT_TRUE(texts(*everything, QStringLiteral("laEntryID")).contains(QStringLiteral("10")));

    // The entries list shows the entry, its hidden line without an account.
    all.ReportType = 3;
    const auto entries = statement(all, QString(), QString(), QString());
    ASSERT_TRUE(entries);
    QStringList printed;
    for (int page = 0; page < entries->PageCount(); ++page)
        printed << entries->TextsOnPage(page);
    EXPECT_TRUE(printed.join(QLatin1Char('|')).contains(QStringLiteral("Cash")));
    EXPECT_FALSE(printed.join(QLatin1Char('|')).contains(QStringLiteral("Bank B")));
}

TEST_F(ReportRunnerTest, FailuresLeaveTheRunWithTheDefaultCursor)
{
    TReportProperties file = march();
    file.ReportType = 7;
    file.FileName = QDir(db->folder()).filePath(QStringLiteral("no such folder/ledger.csv"));
    EXPECT_THROW(TfmAccountingMod::RunReport(QStringLiteral("201"), QString(), QString(), file), std::exception);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // Account lists are ids made by the program: anything else is refused
    // before it reaches the database.
    // Every report type refuses them, in either list.
    for (int type : {0, 1, 2, 3, 4, 5, 6}) {
        SCOPED_TRACE(type);
        TReportProperties p = march();
        p.ReportType = type;
        EXPECT_THROW(TfmAccountingMod::RunReport(QStringLiteral("201) or (1=1"), QString(), QString(), p),
                     std::invalid_argument);
        EXPECT_THROW(TfmAccountingMod::RunReport(QString(), QStringLiteral("100;delete from Trans"), QString(), p),
                     std::invalid_argument);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    EXPECT_TRUE(documents.empty());
    EXPECT_EQ(fmSummaryData, nullptr);
}

// The ledger file over an older one on a full disk: the older file stays
// as it was, and the run fails with the file's name and the reason.
TEST_F(ReportRunnerTest, ALedgerFileOnAFullDiskKeepsTheOlderFileAndSaysWhy)
{
    FullDisk::forEachKind(db->folder() + QStringLiteral("/out"), [&](FullDisk& disk) {
        TReportProperties p = march();
        p.ReportType = 7;
        p.FileName = disk.put(QStringLiteral("ledger.csv"), "older ledger\n");
        disk.fill(200);
        try {
            TfmAccountingMod::RunReport(QStringLiteral("201"), QStringLiteral("100,110"), QStringLiteral("[1] Assets"), p);
            ADD_FAILURE() << "written on a full disk";
        } catch (const std::exception& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(p.FileName + QStringLiteral(": "))) << e.what();
        }
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(disk.contents(QStringLiteral("ledger.csv")), QByteArray("older ledger\n"));
        EXPECT_EQ(disk.entries(), QStringList{QStringLiteral("ledger.csv")});

        // With room, the whole file takes its place.
        disk.makeRoom();
        TfmAccountingMod::RunReport(QStringLiteral("201"), QStringLiteral("100,110"), QStringLiteral("[1] Assets"), p);
        const QByteArray written = disk.contents(QStringLiteral("ledger.csv"));
        EXPECT_GT(written.size(), 100);
        EXPECT_FALSE(written.startsWith("older"));
    });
}

TEST_F(ReportRunnerTest, EachRunFreesTheStatementOfThePreviousOne)
{
    ASSERT_TRUE(statement(march()));
    QPointer<TfmGeneralReport> first = fmGeneralReport;
    ASSERT_TRUE(first);
    ASSERT_TRUE(statement(march()));
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(fmGeneralReport);
    // A file run frees it too and makes none.
    runCsv(march());
    EXPECT_EQ(fmGeneralReport, nullptr);
}

} // namespace
