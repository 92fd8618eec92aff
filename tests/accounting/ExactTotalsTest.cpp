// Totals of a ledger of amounts around 10^12: every report figure is the
// exact sum of the stored amounts to the cent, where adding the doubles one by
// one drifts (these twelve lines sum to ...600.02 in either order as doubles).
// Also what the CSV files write: fixed decimals, numbers as numbers, and text
// a spreadsheet would run kept as text.

#include "ReportFixture.h"
#include "LargeAmounts.h"

#include "CsvExport.h"
#include "FormatOptions.h"
#include "Money.h"
#include "Report.h"
#include "ReportRenderer.h"
#include "TfmAccountingMod.h"
#include "TfmAccountsReport.h"
#include "TfmSelAccounts.h"
#include "TfmSelectGeneralReport.h"
#include "TfmSummaryData.h"
#include "THejriDatePicker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

namespace {

const QString Debit = QStringLiteral("مدين");
const QString Credit = QStringLiteral("دائن");
const QString NoDifference = QStringLiteral("لايوجد");

// The exact total of testdb::LargeAmounts.
const QString Total = QStringLiteral("62,649,830,466,600.01");
const QString PlainTotal = QStringLiteral("62649830466600.01");

// Chart: 100 [1] Assets with twelve cash boxes 101 .. 112; 200 [2] Income with
// 201 [201] Sales. Entry k (January k, 2020): cash box k debit, Sales credit.
class ExactTotalsTest : public ReportFixture
{
protected:
    void SetUp() override
    {
        ReportFixture::SetUp();
        addClerk(QStringLiteral("acc"), {10});
        testdb::addAccount(conn, 100, 0, 2, QStringLiteral("1"), QStringLiteral("Assets"), 0, 10);
        testdb::addAccount(conn, 200, 0, 2, QStringLiteral("2"), QStringLiteral("Income"), 0, 10);
        testdb::addAccount(conn, 201, 200, 1, QStringLiteral("201"), QStringLiteral("Sales"));
        for (int k = 1; k <= 12; ++k) {
            testdb::addAccount(conn, 100 + k, 100, 1, QString::number(100 + k), QStringLiteral("Box %1").arg(k));
            entry(k, when(2020, 1, k), 10, 1, k, QString(),
                  {{2 * k, 100 + k, testdb::LargeAmounts[k - 1], 0, "in"},
                   {2 * k + 1, 201, 0, testdb::LargeAmounts[k - 1], "in"}});
        }
        testdb::addConfig(conn, when(2019, 1, 1, 0));
        startSession();
        fmSelAccounts = new TfmSelAccounts();
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
    }

    void TearDown() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        delete window;
        delete fmSelAccounts;
        delete fmSelectGeneralReport;
        ReportFixture::TearDown();
    }

    static TReportProperties props(int type)
    {
        TReportProperties p;
        p.Title = QStringLiteral("Big");
        p.ReportType = type;
        p.SelectAccounts = true;
        p.IncludeDate = true;
        p.FromDate = QDate(2020, 1, 1);
        p.ToDate = QDate(2020, 1, 12);
        return p;
    }

    std::shared_ptr<const rpt::LaidOutDocument> run(const TReportProperties& p, const QString& accounts,
                                                    const QString& branches = QString())
    {
        documents.clear();
        TfmAccountingMod::RunReport(accounts, branches, QString(), p);
        EXPECT_EQ(documents.size(), 1u);
        return documents.empty() ? nullptr : documents.front();
    }

    // The trial balance from the accounting window's button, over all time.
    std::shared_ptr<const rpt::LaidOutDocument> trialBalance()
    {
        delete window;
        window = new TfmAccountingMod();
        window->show();
        QCoreApplication::processEvents();
        documents.clear();
        QTimer::singleShot(0, fmSelAccounts, [] {
            fmSelAccounts->cxDate->setChecked(false);
            fmSelAccounts->bbSelect->click();
        });
        window->sbBalance->click();
        EXPECT_EQ(documents.size(), 1u);
        return documents.empty() ? nullptr : documents.front();
    }

    OpenedFiles opened;
    QPointer<TfmAccountingMod> window;
};

} // namespace

TEST_F(ExactTotalsTest, TrialBalanceRowsAndTotalsAreExactAndABalancedLedgerShowsNoDifference)
{
    const auto d = trialBalance();
    ASSERT_TRUE(d);
    // Top-level accounts in code order.
    EXPECT_EQ(texts(*d, QStringLiteral("RLDBText4")), (QStringList{"Assets", "Income"}));
    EXPECT_EQ(texts(*d, QStringLiteral("laCredit")), (QStringList{"0.00", Total}));
    EXPECT_EQ(texts(*d, QStringLiteral("laDebit")), (QStringList{Total, "0.00"}));
    EXPECT_EQ(text(*d, QStringLiteral("laDebitSummary")), Total);
    EXPECT_EQ(text(*d, QStringLiteral("laCreditSummary")), Total);
    EXPECT_EQ(text(*d, QStringLiteral("laDifference")), NoDifference);
    EXPECT_EQ(color(*d, QStringLiteral("laDifference")), QColor(Qt::black));
}

// Totals near the largest amount print whole in every report: no text on one
// line is wider than its place, whatever its column's width.
TEST_F(ExactTotalsTest, EveryReportPrintsItsLargestFiguresWhole)
{
    const auto cut = [](const rpt::LaidOutDocument& Doc) {
        QStringList found;
        for (int i = 0; i < Doc.PageCount(); ++i)
            for (const rpt::Primitive& p : Doc.Pages[i].Items)
                if (p.Kind == rpt::Primitive::Text && !p.WordWrap && !p.String.isEmpty()
                    && rpt::TextWidthMm(p.String, p.Font) > p.RectMm.width() + 0.01)
                    found << p.ItemName + QStringLiteral(": ") + p.String;
        return found;
    };
    std::vector<std::pair<const char*, std::shared_ptr<const rpt::LaidOutDocument>>> docs;
    docs.emplace_back("trial balance", trialBalance());
    docs.emplace_back("entries", run(props(0), QString(), QStringLiteral("100,200")));
    docs.emplace_back("daily balances", run(props(5), QStringLiteral("201")));
    docs.emplace_back("months", run(props(6), QString(), QStringLiteral("100,200")));
    delete fmSummaryData;
    TfmAccountingMod::RunReport(QString(), QStringLiteral("100"), QString(), props(1));
    ASSERT_TRUE(fmSummaryData);
    documents.clear();
    fmSummaryData->bbReport->click();
    docs.emplace_back("summary", documents.empty() ? nullptr : documents.front());
    for (const auto& [name, doc] : docs) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(doc);
        // The grand totals are there, each whole.
        EXPECT_TRUE(doc->TextsOnPage(doc->PageCount() - 1).join(QLatin1Char('|')).contains(Total));
        EXPECT_EQ(cut(*doc), QStringList());
    }
}

TEST_F(ExactTotalsTest, SummaryTotalRowAndItsCsvFileAreExact)
{
    delete fmSummaryData;
    TfmAccountingMod::RunReport(QString(), QStringLiteral("100"), QString(), props(1));
    TfmSummaryData* s = fmSummaryData;
    ASSERT_TRUE(s);
    // Twelve accounts, the empty row, the total row (net view: debits under
    // the debit column).
    ASSERT_EQ(s->sgData->rowCount(), 14);
    EXPECT_EQ(s->sgData->item(13, 3)->text(), Total);
    EXPECT_EQ(s->sgData->item(13, 5)->text(), Total + QLatin1Char(' ') + Debit);
    s->cxDisplayDebitCredit->click();
    EXPECT_EQ(s->sgData->item(13, 3)->text(), Total);
    EXPECT_EQ(s->sgData->item(13, 4)->text(), QStringLiteral("0.00"));

    const QString base = QDir(db->folder()).filePath(QStringLiteral("big"));
    prompts->answerSaveFile(base);
    s->bbExport->click();
    QFile file(base + QStringLiteral(".csv"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    file.close();
    ASSERT_EQ(lines.size(), 16);   // names, 14 rows, the empty rest after the last line feed
    EXPECT_EQ(lines.at(1), QByteArray("\"101\",\"101\",\"Box 1\",\"6017501995933.81\",\"0.00\",\"6017501995933.81\","));
    EXPECT_EQ(QString::fromUtf8(lines.at(14)),
              QStringLiteral("\"\",\"\",\"المجموع\",\"%1\",\"0.00\",\"%1\",").arg(PlainTotal));

    // The same name again: the file exists, so the user is asked; "no" keeps it.
    QFile::remove(base + QStringLiteral(".csv"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("kept");
    file.close();
    prompts->answerSaveFile(base);
    prompts->answerQuestion(false);
    s->bbExport->click();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("kept"));
    file.close();
    EXPECT_EQ(opened.urls.size(), 1);
    prompts->answerSaveFile(base);
    prompts->answerQuestion(true);
    s->bbExport->click();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("\"AccountID\""));
    EXPECT_EQ(opened.urls.size(), 2);
}

TEST_F(ExactTotalsTest, MonthlyAndDailyClosingBalancesAreExact)
{
    const auto months = run(props(6), QStringLiteral("201"));
    ASSERT_TRUE(months);
    EXPECT_EQ(texts(*months, QStringLiteral("laCredit")), QStringList{Total});
    EXPECT_EQ(text(*months, QStringLiteral("laCreditTotal")), Total);
    EXPECT_EQ(text(*months, QStringLiteral("laClosingBalance")), Total + QLatin1Char(' ') + Credit);

    const auto days = run(props(5), QStringLiteral("201"));
    ASSERT_TRUE(days);
    const QStringList closing = texts(*days, QStringLiteral("laClosing"));
    ASSERT_EQ(closing.size(), 12);
    EXPECT_EQ(closing.last(), Total);
    EXPECT_EQ(text(*days, QStringLiteral("laAccountValue")), Total);

    // The whole chart's months, through both branches: the debits and credits
    // of every line, net nothing.
    const auto chart = run(props(6), QString(), QStringLiteral("100,200"));
    ASSERT_TRUE(chart);
    EXPECT_EQ(texts(*chart, QStringLiteral("laDebit")), QStringList{Total});
    EXPECT_EQ(texts(*chart, QStringLiteral("laCredit")), QStringList{Total});
    EXPECT_EQ(text(*chart, QStringLiteral("laClosingBalance")), QStringLiteral("0.00"));
}

TEST_F(ExactTotalsTest, LedgerFileWritesFixedDecimalsAndGuardsFormulas)
{
    testdb::exec(conn, QStringLiteral("update Trans set Details = '=HYPERLINK(\"x\")' where TransID = 2"));
    testdb::exec(conn, QStringLiteral("update Trans set Details = '-5' where TransID = 3"));
    conn->transaction()->commit();
    dmData->Commit();
    TReportProperties p = props(7);
    p.Title = QStringLiteral("@Big");
    p.FileName = QDir(db->folder()).filePath(QStringLiteral("ledger.csv"));
    TfmAccountingMod::RunReport(QStringLiteral("101,201"), QString(), QString(), p);
    QFile file(p.FileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 8);
    EXPECT_EQ(lines.at(0), QStringLiteral("'@Big"));
    EXPECT_TRUE(lines.at(4).contains(QStringLiteral("\"0.00\",\"6017501995933.81\",\"'=HYPERLINK(\"\"x\"\")\"")))
        << lines.at(4).toStdString();
    EXPECT_TRUE(lines.at(5).contains(QStringLiteral("\"6017501995933.81\",\"0.00\",\"'-5\""))) << lines.at(5).toStdString();
    EXPECT_EQ(lines.at(lines.size() - 3), QStringLiteral(",,,%1,%2").arg(PlainTotal, QStringLiteral("6017501995933.81")));

    // Chosen in the report dialog, a name whose ".csv" file exists: the user
    // is asked before it is replaced; "no" keeps the old file and the dialog
    // stays open, "yes" writes the ledger over it.
    const QString base = QDir(db->folder()).filePath(QStringLiteral("kept"));
    QFile old(base + QStringLiteral(".csv"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    auto content = [&old]() -> QByteArray {
        if (!old.open(QIODevice::ReadOnly))
            return {};
        const QByteArray all = old.readAll();
        old.close();
        return all;
    };
    fmSelectGeneralReport = new TfmSelectGeneralReport();
    window = new TfmAccountingMod();
    window->show();
    prompts->answerSaveFile(base);
    prompts->answerQuestion(false);
    bool openAfterNo = false;
    QByteArray afterNo;
    QTimer::singleShot(0, fmSelectGeneralReport, [&] {
        if (fmSelectGeneralReport->cxDate->isChecked())
            fmSelectGeneralReport->cxDate->click();
        fmSelectGeneralReport->cbType->setCurrentIndex(7);
        fmSelectGeneralReport->bbSelect->click();
        openAfterNo = fmSelectGeneralReport->isVisible();
        afterNo = content();
        prompts->answerSaveFile(base);
        prompts->answerQuestion(true);
        fmSelectGeneralReport->bbSelect->click();
    });
    prompts->clear();
    window->sbGeneralReport->click();
    EXPECT_TRUE(openAfterNo);
    EXPECT_EQ(afterNo, QByteArray("old"));
    int asked = 0;
    for (const ScriptedPrompts::Recorded& r : prompts->recorded())
        if (r.kind == ScriptedPrompts::Kind::Question && r.text.contains(base + QStringLiteral(".csv")))
            ++asked;
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(prompts->allAnswersUsed());
    const QList<QByteArray> written = content().split('\n');
    ASSERT_GE(written.size(), 3);
    EXPECT_EQ(QString::fromUtf8(written.at(written.size() - 3)), QStringLiteral(",,,%1,%1").arg(PlainTotal));
}

TEST(CsvExportTest, NumbersStayNumbersAndFormulaTextIsKeptAsText)
{
    CurrentFormatOptions().AmountDecimals = 2;
    rpt::TableRowSource table({QStringLiteral("Name"), QStringLiteral("Amount"), QStringLiteral("ID")});
    table.AddRow({QStringLiteral("=1+2"), -5.5, 3});
    table.AddRow({QStringLiteral("+x"), 0.1 + 0.2, -4});
    table.AddRow({QStringLiteral("@sum"), 70368744177663.99, 5});
    table.AddRow({QStringLiteral("-7"), 1e13, 6});
    table.AddRow({QStringLiteral("a=b"), 0.0, 7});
    // A tab or carriage return first is skipped by spreadsheets, which then
    // run what follows.
    table.AddRow({QStringLiteral("\t=1+2"), 1.0, 8});
    table.AddRow({QStringLiteral("\r@sum"), 2.0, 9});
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString error;
    ASSERT_TRUE(ExportToCSV(table, dir.path() + QLatin1Char('/'), QStringLiteral("t"), QString(), error)) << error.toStdString();
    QFile file(dir.filePath(QStringLiteral("t.csv")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()),
              QStringLiteral("\"Name\",\"Amount\",\"ID\",\n"
                             "\"'=1+2\",\"-5.50\",\"3\",\n"
                             "\"'+x\",\"0.30\",\"-4\",\n"
                             "\"'@sum\",\"70368744177663.99\",\"5\",\n"
                             "\"'-7\",\"10000000000000.00\",\"6\",\n"
                             "\"a=b\",\"0.00\",\"7\",\n"
                             "\"'\t=1+2\",\"1.00\",\"8\",\n"
                             "\"'\r@sum\",\"2.00\",\"9\",\n"));
}


namespace {

// Vault A's and Vault B's lines, in smallest units (each below 10^13 at two
// decimals), and their exact totals written out: every total here is beyond
// 2^53 units, where a double cannot hold each unit any more (the nearest
// doubles of these totals end in .234375, .453125, .6875 and .484375).
constexpr qint64 VaultA[12] = {867165280992323, 960253407677715, 953727803453613, 817899537030753,
                               847439049236343, 894213618821153, 840993751321683, 801068693742517,
                               992828091159031, 902357218251771, 902205505301847, 846689862571875};
constexpr qint64 VaultB[12] = {968204601247413, 927887273788663, 913541892965769, 838915231392161,
                               973170425545419, 980236549792097, 844624780424569, 915969268953861,
                               809304909310317, 948576417793625, 833291950991169, 914205626459183};
const QString VaultATotal = QStringLiteral("106,268,418,195,606.24");
const QString VaultBTotal = QStringLiteral("108,679,289,286,642.46");
const QString VaultsTotal = QStringLiteral("214,947,707,482,248.70");
const QString VaultAOpening = QStringLiteral("97,801,519,569,887.49");   // before its last line
const QString VaultALast = QStringLiteral("8,466,898,625,718.75");

// Chart: 300 [3] Reserves with 301 Vault A and 302 Vault B; 400 [4] Funding
// with 401 Capital. On January k, 2021, two entries posted by the program:
// Vault A debit / Capital credit, then Vault B debit / Capital credit.
class ExactTotalsBeyondDoublesTest : public ReportFixture
{
protected:
    void SetUp() override
    {
        ReportFixture::SetUp();
        addClerk(QStringLiteral("acc"), {10});
        testdb::addAccount(conn, 300, 0, 2, QStringLiteral("3"), QStringLiteral("Reserves"), 0, 10);
        testdb::addAccount(conn, 301, 300, 1, QStringLiteral("301"), QStringLiteral("Vault A"));
        testdb::addAccount(conn, 302, 300, 1, QStringLiteral("302"), QStringLiteral("Vault B"));
        testdb::addAccount(conn, 400, 0, 2, QStringLiteral("4"), QStringLiteral("Funding"), 0, 10);
        testdb::addAccount(conn, 401, 400, 1, QStringLiteral("401"), QStringLiteral("Capital"));
        testdb::addConfig(conn, when(2019, 1, 1, 0));
        startSession();
        for (int k = 0; k < 12; ++k) {
            post(301, VaultA[k], when(2021, 1, k + 1));
            post(302, VaultB[k], when(2021, 1, k + 1, 11));
        }
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
    }

    void TearDown() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        ReportFixture::TearDown();
    }

    // Account debit, Capital credit, through the posting routine.
    void post(int AccountID, qint64 Units, const QDateTime& Time)
    {
        const double amount = Money::UnitsToAmount(Units, 2);
        const int entry = dmData->GetNewEntryID();
        ASSERT_GT(entry, 0) << dmData->LastError.toStdString();
        ASSERT_TRUE(dmData->AddTrans(AccountID, entry, 1, QStringLiteral("in"), 0, amount, Time))
            << dmData->LastError.toStdString();
        ASSERT_TRUE(dmData->AddTrans(401, entry, 1, QStringLiteral("in"), amount, 0, Time))
            << dmData->LastError.toStdString();
        ASSERT_TRUE(dmData->AddTransTitle(entry, 10, QStringLiteral("t"), 1, 0, amount, Time, QString()))
            << dmData->LastError.toStdString();
        ASSERT_TRUE(dmData->CheckEntry(entry, true)) << dmData->LastError.toStdString();
    }

    static TReportProperties props(int type)
    {
        TReportProperties p;
        p.Title = QStringLiteral("Vaults");
        p.ReportType = type;
        p.SelectAccounts = true;
        p.IncludeDetails = true;
        p.ShowBalance = true;
        return p;
    }

    std::shared_ptr<const rpt::LaidOutDocument> run(const TReportProperties& p, const QString& accounts)
    {
        documents.clear();
        TfmAccountingMod::RunReport(accounts, QString(), QString(), p);
        EXPECT_EQ(documents.size(), 1u);
        return documents.empty() ? nullptr : documents.front();
    }

    TfmSummaryData* summary(int type, const QString& branches)
    {
        delete fmSummaryData;
        TfmAccountingMod::RunReport(QString(), branches, QString(), props(type));
        return fmSummaryData;
    }

    std::shared_ptr<const rpt::LaidOutDocument> print(TfmSummaryData* s)
    {
        documents.clear();
        s->bbReport->click();
        EXPECT_EQ(documents.size(), 1u);
        return documents.empty() ? nullptr : documents.back();
    }

    // The summary's CSV file, line by line.
    QStringList exported(TfmSummaryData* s, const QString& name)
    {
        const QString base = QDir(db->folder()).filePath(name);
        prompts->answerSaveFile(base);
        s->bbExport->click();
        QFile file(base + QStringLiteral(".csv"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    }

    static QString plain(const QString& Shown) { return QString(Shown).remove(QLatin1Char(',')); }

    OpenedFiles opened;
};

} // namespace

TEST_F(ExactTotalsBeyondDoublesTest, SummaryGridPrintAndCsvWriteTotalsBeyondDoublesExactly)
{
    const QString debitSide = QLatin1Char(' ') + Debit;
    const QString creditSide = QLatin1Char(' ') + Credit;

    // By accounts: each vault's balance, and their sum in the total row.
    TfmSummaryData* s = summary(1, QStringLiteral("300"));
    ASSERT_TRUE(s);
    EXPECT_EQ(grid(s), (QStringList{"301|Vault A|" + VaultATotal + "||", "302|Vault B|" + VaultBTotal + "||", "||||",
                                    "|المجموع|" + VaultsTotal + "|0.00|" + VaultsTotal + debitSide}));
    auto d = print(s);
    ASSERT_TRUE(d);
    EXPECT_EQ(texts(*d, QStringLiteral("dbTotal")), (QStringList{VaultATotal, VaultBTotal}));
    EXPECT_EQ(text(*d, QStringLiteral("laDebitTotal")), VaultsTotal);
    EXPECT_EQ(text(*d, QStringLiteral("laTotalValue")), VaultsTotal + debitSide);
    const QStringList lines = exported(s, QStringLiteral("vaults"));
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines.at(1), QStringLiteral("\"301\",\"301\",\"Vault A\",\"%1\",\"0.00\",\"%1\",").arg(plain(VaultATotal)));
    EXPECT_EQ(lines.at(2), QStringLiteral("\"302\",\"302\",\"Vault B\",\"%1\",\"0.00\",\"%1\",").arg(plain(VaultBTotal)));
    EXPECT_EQ(lines.at(4), QStringLiteral("\"\",\"\",\"المجموع\",\"%1\",\"0.00\",\"%1\",").arg(plain(VaultsTotal)));

    // By branches: each branch rolls both vaults up, on either side, and the
    // debit-and-credit view prints the total row from the same sums.
    s = summary(2, QStringLiteral("300,400"));
    ASSERT_TRUE(s);
    s->cxDisplayDebitCredit->click();
    EXPECT_EQ(grid(s), (QStringList{"3|Reserves|" + VaultsTotal + "|0.00|" + VaultsTotal + debitSide,
                                    "4|Funding|0.00|" + VaultsTotal + "|" + VaultsTotal + creditSide, "||||",
                                    "|المجموع|" + VaultsTotal + "|" + VaultsTotal + "|0.00"}));
    d = print(s);
    ASSERT_TRUE(d);
    EXPECT_EQ(texts(*d, QStringLiteral("dbDebit")), (QStringList{VaultsTotal, "0.00", "", VaultsTotal}));
    EXPECT_EQ(texts(*d, QStringLiteral("dbTotal")), (QStringList{VaultsTotal + debitSide, VaultsTotal + creditSide, "", ""}));
    const QStringList branches = exported(s, QStringLiteral("branches"));
    ASSERT_EQ(branches.size(), 6);
    EXPECT_EQ(branches.at(2), QStringLiteral("\"400\",\"4\",\"Funding\",\"0.00\",\"%1\",\"-%1\",").arg(plain(VaultsTotal)));
    EXPECT_EQ(branches.at(4),
              QStringLiteral("\"\",\"\",\"المجموع\",\"%1\",\"%1\",\"0.00\",").arg(plain(VaultsTotal)));
    EXPECT_EQ(opened.urls.size(), 2);
}

TEST_F(ExactTotalsBeyondDoublesTest, StatementTotalsOpeningClosingAndRunningBalanceAreExact)
{
    const QString debitSide = QLatin1Char(' ') + Debit;

    // The last day of Vault A: its opening, its one line, its closing.
    TReportProperties p = props(0);
    p.IncludeDate = true;
    p.FromDate = p.ToDate = QDate(2021, 1, 12);
    auto d = run(p, QStringLiteral("301"));
    ASSERT_TRUE(d);
    EXPECT_EQ(text(*d, QStringLiteral("laOpen")), VaultAOpening + debitSide);
    EXPECT_EQ(text(*d, QStringLiteral("laDebitTotal")), VaultALast + QStringLiteral(" JD"));
    EXPECT_EQ(text(*d, QStringLiteral("laClose")), VaultATotal + debitSide);
    EXPECT_EQ(texts(*d, QStringLiteral("rlaBalance")), QStringList{VaultATotal});

    // Both vaults over all time: the totals and the net of 24 lines, and the
    // running balances of the last two days.
    d = run(props(0), QStringLiteral("301,302"));
    ASSERT_TRUE(d);
    EXPECT_EQ(text(*d, QStringLiteral("laDebitTotal")), VaultsTotal + QStringLiteral(" JD"));
    EXPECT_EQ(text(*d, QStringLiteral("laCreditTotal")), QStringLiteral("0.00 JD"));
    EXPECT_EQ(text(*d, QStringLiteral("laNet")), VaultsTotal + QStringLiteral(" Dinar") + debitSide);
    const QStringList balances = texts(*d, QStringLiteral("rlaBalance"));
    ASSERT_EQ(balances.size(), 24);
    EXPECT_EQ(balances.mid(20), (QStringList{VaultAOpening, QStringLiteral("99,537,233,022,050.63"), VaultATotal,
                                             VaultBTotal}));

    // Capital, the credit side, in the ledger file.
    TReportProperties file = props(7);
    file.FileName = QDir(db->folder()).filePath(QStringLiteral("capital.csv"));
    TfmAccountingMod::RunReport(QStringLiteral("401"), QString(), QString(), file);
    QFile f(file.FileName);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines.at(lines.size() - 3), QStringLiteral(",,,%1,0.00").arg(plain(VaultsTotal)));
    EXPECT_EQ(lines.at(lines.size() - 2), QStringLiteral("المجموع (214,947,707,482,249)   JD  ") + Credit);
}

TEST_F(ExactTotalsBeyondDoublesTest, TotalsBeyond64BitsGiveTheOverflowMessageAndNoFigure)
{
    // 1,400 entries of 70,000,000,000,000.00 (each below the bound of one
    // amount) in June 2020, Vault A debit and Capital credit: Vault A's
    // balance is beyond what 64-bit units hold.
    const QString numbers = QStringLiteral(
        " from (select row_number() over () as n from rdb$types a cross join rdb$types b rows 1400)");
    const QString time = QStringLiteral("timestamp '2020-06-01 10:00:00'");
    testdb::exec(conn, QStringLiteral("insert into TransTitles (EntryID, Title, Num, UserID, TransType, "
                                      "InsertionTime, TransTime, GroupID) select 100000 + n, 't', 0, 500, 1, %1, %1, 10")
                           .arg(time) + numbers);
    for (const auto& [account, debit, credit] : {std::tuple{301, "70000000000000", "0"}, std::tuple{401, "0", "70000000000000"}})
        testdb::exec(conn, QStringLiteral("insert into Trans (TransID, TransTime, AccountID, Debit, Credit, EntryID, "
                                          "Details, UserName, TransType, InsertionTime) select %1 + 2 * n, %2, %3, "
                                          "%4, %5, 100000 + n, 'big', 'poster', 1, %2")
                               .arg(QString::number(account == 301 ? 200000 : 200001), time, QString::number(account),
                                    QLatin1String(debit), QLatin1String(credit))
                               + numbers);
    conn->transaction()->commit();
    dmData->Commit();
    const auto refusedWithOverflow = [this](const TReportProperties& p, const QString& accounts,
                                            const QString& branches) {
        documents.clear();
        try {
            TfmAccountingMod::RunReport(accounts, branches, QString(), p);
            ADD_FAILURE() << "no error";
        } catch (const std::exception& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), Money::OverflowText());
        }
        EXPECT_TRUE(documents.empty());
    };

    // The statement's opening balance (summed in the database) and its
    // totals (summed here); the balances summary.
    TReportProperties p = props(0);
    p.IncludeDate = true;
    p.FromDate = p.ToDate = QDate(2021, 1, 12);
    {
        SCOPED_TRACE("opening");
        refusedWithOverflow(p, QStringLiteral("301"), QString());
    }
    {
        SCOPED_TRACE("totals");
        refusedWithOverflow(props(0), QStringLiteral("301"), QString());
    }
    {
        SCOPED_TRACE("summary");
        delete fmSummaryData;
        refusedWithOverflow(props(1), QString(), QStringLiteral("300"));
    }

    // The whole ledger of a day has no opening balance, but the running
    // balances of its lines count every earlier line: the error is shown and
    // the balance cells hold no figure.
    p.SelectAccounts = false;
    p.AllAccounts = true;
    // As the program's start-up does: the data module's failures reach the
    // error dialog.
    dmData->onShowError = [](const QString& module, const QString& title, const QString& detail, bool warning) {
        TfmMain::ShowError(module, title, detail, warning);
    };
    const auto d = run(p, QString());
    ASSERT_TRUE(d);
    EXPECT_TRUE(fmErrorDlg->isVisible());
    EXPECT_EQ(fmErrorDlg->meDetail->toPlainText(), Money::OverflowText());
    const QStringList balances = texts(*d, QStringLiteral("rlaBalance"));
    EXPECT_EQ(balances.size(), 4);
    EXPECT_FALSE(balances.join(QString()).contains(QRegularExpression(QStringLiteral("[0-9]"))));

    // The daily balances and the movement by months: the error, then no
    // report (no page of zeros and "0.00" balances).
    for (int type : {5, 6}) {
        SCOPED_TRACE(type);
        fmErrorDlg->close();
        documents.clear();
        TReportProperties balancesProps = props(type);
        balancesProps.IncludeDate = true;
        balancesProps.FromDate = QDate(2021, 1, 1);
        balancesProps.ToDate = QDate(2021, 1, 12);
        TfmAccountingMod::RunReport(QStringLiteral("301"), QString(), QString(), balancesProps);
        EXPECT_TRUE(fmErrorDlg->isVisible());
        EXPECT_EQ(fmErrorDlg->meDetail->toPlainText(), Money::OverflowText());
        EXPECT_TRUE(documents.empty());
    }

    // The trial balance from the accounting window's button: the same.
    fmErrorDlg->close();
    documents.clear();
    fmSelAccounts = new TfmSelAccounts();
    auto* window = new TfmAccountingMod();
    window->show();
    QCoreApplication::processEvents();
    QTimer::singleShot(0, fmSelAccounts, [] {
        fmSelAccounts->cxDate->setChecked(false);
        fmSelAccounts->bbSelect->click();
    });
    window->sbBalance->click();
    EXPECT_TRUE(fmErrorDlg->isVisible());
    EXPECT_EQ(fmErrorDlg->meDetail->toPlainText(), Money::OverflowText());
    EXPECT_TRUE(documents.empty());
    delete window;
    delete fmSelAccounts;
    fmSelAccounts = nullptr;
}
