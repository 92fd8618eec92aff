// Totals of a ledger of amounts around 10^12: every report figure is the
// exact sum of the stored amounts to the cent, where adding the doubles one by
// one drifts (these twelve lines sum to ...600.02 in either order as doubles).
// Also what the CSV files write: fixed decimals, numbers as numbers, and text
// a spreadsheet would run kept as text.

#include "ReportFixture.h"
#include "LargeAmounts.h"

#include "CsvExport.h"
#include "FormatOptions.h"
#include "Report.h"
#include "TfmAccountingMod.h"
#include "TfmAccountsReport.h"
#include "TfmSelAccounts.h"
#include "THejriDatePicker.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPushButton>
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
}

TEST(CsvExportTest, NumbersStayNumbersAndFormulaTextIsKeptAsText)
{
    CurrentFormatOptions().AmountDecimals = 2;
    rpt::TableRowSource table({QStringLiteral("Name"), QStringLiteral("Amount"), QStringLiteral("ID")});
    table.AddRow({QStringLiteral("=1+2"), -5.5, 3});
    table.AddRow({QStringLiteral("+x"), 0.1 + 0.2, -4});
    table.AddRow({QStringLiteral("@sum"), 90071992547409.91, 5});
    table.AddRow({QStringLiteral("-7"), 1e13, 6});
    table.AddRow({QStringLiteral("a=b"), 0.0, 7});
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
                             "\"'@sum\",\"90071992547409.91\",\"5\",\n"
                             "\"'-7\",\"10000000000000.00\",\"6\",\n"
                             "\"a=b\",\"0.00\",\"7\",\n"));
}

