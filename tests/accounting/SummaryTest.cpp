// The balances summary (by accounts, by branches, first level) on a small
// chart whose balances are worked out by hand below: the table and the grid
// in both views and with zero balances, the print laid out on pages, the CSV
// export, and runs from the accounting window's buttons.

#include "ReportFixture.h"
#include "FullDisk.h"

#include "TfmAccountingMod.h"
#include "TfmDateDialog.h"
#include "TfmEditReports.h"
#include "TfmSelectGeneralReport.h"
#include "TfmSummaryData.h"
#include "TfmSummaryReport.h"
#include "THejriDatePicker.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

namespace {

const QString Debit = QStringLiteral("مدين");
const QString Credit = QStringLiteral("دائن");
const QString Total = QStringLiteral("المجموع");

// The chart:
//   100 [1] Assets: 101 [101] Cash; 110 [11] Banks with 111 [111] Bank "A",
//       112 [112] Bank B and 113 [113] Dormant; 120 [12] Deposits with
//       121 [121] Deposit X
//   200 [2] Income: 201 [201] Sales, 202 [202] Services
//   301 [301] Capital on the top level
//
// The journal:
//   1  2020-01-05  t1  Cash D 1000       Capital C 1000
//   2  2020-01-10  t1  Dormant D 10      Capital C 10
//   3  2020-01-11  t1  Capital D 10      Dormant C 10
//   4  2020-02-01  t1  Bank "A" D 700    Cash C 700
//   5  2020-02-10  t1  Bank B D 700      Capital C 700
//   6  2020-03-01  t1  Cash D 1000       Bank B C 1000
//   7  2020-03-10  t3  Deposit X D 50    Sales C 50        (closing entry)
//   8  2020-03-20  t1  Cash D 250.5      Sales C 250.5
//   9  2020-04-02  t1  Cash D 80         Services C 80
//
// Balances (debit, credit, net) over all time and types 1 and 2:
//   Cash 2,330.5 / 700 = 1,630.5 debit; Bank "A" 700 / 0 = 700 debit;
//   Bank B 700 / 1,000 = 300 credit; Dormant 10 / 10 = 0; Deposit X 0;
//   Sales 0 / 250.5; Services 0 / 80; Capital 10 / 1,710 = 1,700 credit.
// With the closing entry: Deposit X 50 debit, Sales 300.5 credit.
class SummaryTest : public ReportFixture
{
protected:
    void SetUp() override
    {
        ReportFixture::SetUp();
        addClerk(QStringLiteral("accadm"), {10});
        const struct { int id, parent, type; const char* code; const char* name; } chart[] = {
            {100, 0, 2, "1", "Assets"},      {101, 100, 1, "101", "Cash"},    {110, 100, 2, "11", "Banks"},
            {111, 110, 1, "111", "Bank \"A\""}, {112, 110, 1, "112", "Bank B"}, {113, 110, 1, "113", "Dormant"},
            {120, 100, 2, "12", "Deposits"}, {121, 120, 1, "121", "Deposit X"}, {200, 0, 2, "2", "Income"},
            {201, 200, 1, "201", "Sales"},   {202, 200, 1, "202", "Services"}, {301, 0, 1, "301", "Capital"},
        };
        for (const auto& a : chart)
            testdb::addAccount(conn, a.id, a.parent, a.type, QString::fromUtf8(a.code), QString::fromUtf8(a.name));
        testdb::addConfig(conn, when(2019, 1, 1, 0));
        entry(1, when(2020, 1, 5), 10, 1, 1, QString(), {{1, 101, 1000, 0, "a"}, {2, 301, 0, 1000, "a"}});
        entry(2, when(2020, 1, 10), 10, 1, 2, QString(), {{3, 113, 10, 0, "b"}, {4, 301, 0, 10, "b"}});
        entry(3, when(2020, 1, 11), 10, 1, 3, QString(), {{5, 301, 10, 0, "c"}, {6, 113, 0, 10, "c"}});
        entry(4, when(2020, 2, 1), 10, 1, 4, QString(), {{7, 111, 700, 0, "d"}, {8, 101, 0, 700, "d"}});
        entry(5, when(2020, 2, 10), 10, 1, 5, QString(), {{9, 112, 700, 0, "e"}, {10, 301, 0, 700, "e"}});
        entry(6, when(2020, 3, 1), 10, 1, 6, QString(), {{11, 101, 1000, 0, "f"}, {12, 112, 0, 1000, "f"}});
        entry(7, when(2020, 3, 10), 10, 3, 7, QString(), {{13, 121, 50, 0, "g"}, {14, 201, 0, 50, "g"}});
        entry(8, when(2020, 3, 20), 10, 1, 8, QString(), {{15, 101, 250.5, 0, "h"}, {16, 201, 0, 250.5, "h"}});
        entry(9, when(2020, 4, 2), 10, 1, 9, QString(), {{17, 101, 80, 0, "i"}, {18, 202, 0, 80, "i"}});
        startSession();
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
    }

    void TearDown() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        delete window;
        delete fmSelectGeneralReport;
        delete fmEditReports;
        delete fmDateDialog;
        ReportFixture::TearDown();
    }

    static TReportProperties props(int type, bool archive = false)
    {
        TReportProperties p;
        p.Title = QStringLiteral("Summary \"Q1\"");
        p.ReportType = type;
        p.SelectAccounts = true;
        p.IncludeArchive = archive;
        p.FromDate = QDate(2020, 2, 1);
        p.ToDate = QDate(2020, 3, 31);
        return p;
    }

    TfmSummaryData* run(const TReportProperties& p, const QString& accounts, const QString& branches)
    {
        delete fmSummaryData;
        TfmAccountingMod::RunReport(accounts, branches, QString(), p);
        EXPECT_TRUE(fmSummaryData && fmSummaryData->isVisible());
        return fmSummaryData;
    }

    // The table's rows, as the CSV file writes them.
    static QStringList table(const TfmSummaryData* s)
    {
        QStringList rows;
        for (int r = 0; r < s->MemDataset1.RowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < 6; ++c) {
                const QVariant v = s->MemDataset1.ValueAt(r, c);
                cells << (v.isNull() ? QStringLiteral("NULL") : v.toString());
            }
            rows << cells.join(QLatin1Char('|'));
        }
        return rows;
    }

    std::shared_ptr<const rpt::LaidOutDocument> print(TfmSummaryData* s)
    {
        documents.clear();
        s->bbReport->click();
        EXPECT_EQ(documents.size(), 1u);
        return documents.empty() ? nullptr : documents.back();
    }

    TfmAccountingMod* open()
    {
        fmSelectGeneralReport = new TfmSelectGeneralReport();
        fmEditReports = new TfmEditReports();
        fmDateDialog = new TfmDateDialog();
        window = new TfmAccountingMod();
        window->resize(1200, 700);
        window->show();
        QCoreApplication::processEvents();
        return window;
    }

    OpenedFiles opened;
    QPointer<TfmAccountingMod> window;
};

} // namespace

TEST_F(SummaryTest, ByAccountsListsThePostableAccountsUnderTheBranchInBothViews)
{
    // Assets as the parameters dialog hands it on: with its sub-branches.
    TfmSummaryData* s = run(props(1), QString(), QStringLiteral("100,110,120"));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->windowTitle(), QStringLiteral("بيانات التقرير"));
    EXPECT_EQ(s->laTitle->text(), QStringLiteral("Summary \"Q1\""));
    EXPECT_FALSE(s->paDate->isVisibleTo(s));
    // Dormant and Deposit X (its only line closes the period) are zero and
    // left out; by code.
    EXPECT_EQ(table(s), (QStringList{
                            "101|101|Cash|2330.5|700|1630.5",
                            "111|111|Bank \"A\"|700|0|700",
                            "112|112|Bank B|700|1000|-300",
                            "NULL|NULL|NULL|NULL|NULL|NULL",
                            "NULL||" + Total + "|3730.5|1700|2030.5",
                        }));
    EXPECT_EQ(s->AccountRowCount, 3);
    // Net view: each balance on its side; the total line sums the net sides.
    EXPECT_EQ(grid(s), (QStringList{
                           "101|Cash|1,630.50||",
                           "111|Bank \"A\"|700.00||",
                           "112|Bank B||300.00|",
                           "||||",
                           "|" + Total + "|2,330.50|300.00|2,030.50 " + Debit,
                       }));

    // Debit and credit view: both totals of every account, gross sums.
    s->cxDisplayDebitCredit->click();
    EXPECT_EQ(grid(s), (QStringList{
                           "101|Cash|2,330.50|700.00|1,630.50 " + Debit,
                           "111|Bank \"A\"|700.00|0.00|700.00 " + Debit,
                           "112|Bank B|700.00|1,000.00|300.00 " + Credit,
                           "||||",
                           "|" + Total + "|3,730.50|1,700.00|2,030.50 " + Debit,
                       }));

    // Zero balances too: read again, listed with their zero totals.
    s->cxDisplayZero->click();
    EXPECT_EQ(s->AccountRowCount, 5);
    EXPECT_EQ(grid(s).mid(3, 2), (QStringList{"113|Dormant|10.00|10.00|0.00", "121|Deposit X|0.00|0.00|0.00"}));
    s->cxDisplayDebitCredit->click();
    EXPECT_EQ(grid(s).mid(3, 2), (QStringList{"113|Dormant||0.00|", "121|Deposit X||0.00|"}));
    EXPECT_TRUE(prompts->recorded().empty());

    // The grid's context menu, in Arabic, copies the current cell.
    s->sgData->setCurrentCell(0, 2);
    emit s->sgData->customContextMenuRequested(QPoint(5, 5));
    ASSERT_TRUE(s->PopupMenu1->isVisible());
    ASSERT_EQ(s->PopupMenu1->actions().size(), 1);
    EXPECT_EQ(s->PopupMenu1->actions().first()->text(), QStringLiteral("نسخ"));
    s->PopupMenu1->actions().first()->trigger();
    s->PopupMenu1->hide();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Cash"));
}

TEST_F(SummaryTest, ByBranchesTheChosenBranchesCarryTheirWholeSubtrees)
{
    // Only branches chosen: they are the rows, with everything below them.
    TfmSummaryData* s = run(props(2, true), QString(), QStringLiteral("100,200"));
    ASSERT_TRUE(s);
    EXPECT_EQ(table(s).mid(0, 2), (QStringList{"100|1|Assets|3790.5|1710|2080.5", "200|2|Income|0|380.5|-380.5"}));

    // A postable account and a branch: the account, and the branch's
    // children, a sub-branch with its own subtree.
    s = run(props(2, true), QStringLiteral("301"), QStringLiteral("100"));
    ASSERT_TRUE(s);
    EXPECT_EQ(table(s).mid(0, 4), (QStringList{"101|101|Cash|2330.5|700|1630.5", "110|11|Banks|1410|1010|400",
                                               "120|12|Deposits|50|0|50", "301|301|Capital|10|1710|-1700"}));

    // Without the closing entry the deposits are zero and left out.
    s = run(props(2), QStringLiteral("301"), QStringLiteral("100"));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->AccountRowCount, 3);

    // The same subtrees read the other way: with forty more accounts in the
    // chart they are no longer most of it, and their lines are looked up by
    // account instead of in one pass over the journal.
    const QStringList byBranches{"100|1|Assets|3790.5|1710|2080.5", "200|2|Income|0|380.5|-380.5"};
    testdb::addAccount(conn, 900, 0, 2, QStringLiteral("9"), QStringLiteral("Other"));
    for (int i = 0; i < 40; ++i)
        testdb::addAccount(conn, 901 + i, 900, 1, QStringLiteral("9%1").arg(i, 2, 10, QLatin1Char('0')),
                           QStringLiteral("Other %1").arg(i));
    conn->transaction()->commit();
    s = run(props(2, true), QString(), QStringLiteral("100,200"));
    ASSERT_TRUE(s);
    EXPECT_EQ(table(s).mid(0, 2), byBranches);
}

TEST_F(SummaryTest, DatesLimitTheLinesToTheWholeDaysOfTheRange)
{
    TReportProperties p = props(1, true);
    p.IncludeDate = true;
    TfmSummaryData* s = run(p, QStringLiteral("101,201"), QString());
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->paDate->isVisibleTo(s));
    EXPECT_EQ(s->laFrom->text(), QStringLiteral("2020-02-01"));
    EXPECT_EQ(s->laTo->text(), QStringLiteral("2020-03-31"));
    // February 1 to March 31: Cash 1000 + 250.5 in, 700 out; Sales 300.5.
    EXPECT_EQ(table(s).mid(0, 2), (QStringList{"101|101|Cash|1250.5|700|550.5", "201|201|Sales|0|300.5|-300.5"}));
    const auto d = print(s);
    ASSERT_TRUE(d);
    EXPECT_EQ(text(*d, QStringLiteral("laFrom")), QStringLiteral("2020-02-01"));
    EXPECT_EQ(text(*d, QStringLiteral("laTo")), QStringLiteral("2020-03-31"));
}

TEST_F(SummaryTest, FirstLevelPrintNamesEachParentOnceAndPutsNetBalancesUnderTheirSides)
{
    TfmSummaryData* s = run(props(4, true), QString(), QStringLiteral("200,100"));
    ASSERT_TRUE(s);
    // The children of both branches, by their parent's code.
    EXPECT_EQ(grid(s).mid(0, 5), (QStringList{"101|Cash|1,630.50||", "11|Banks|400.00||", "12|Deposits|50.00||",
                                              "201|Sales||300.50|", "202|Services||80.00|"}));

    const auto d = print(s);
    ASSERT_TRUE(d);
    EXPECT_EQ(texts(*d, QStringLiteral("laParent")), (QStringList{"Assets", "", "", "Income", ""}));
    EXPECT_EQ(texts(*d, QStringLiteral("dbCode")), (QStringList{"101", "11", "12", "201", "202"}));
    // Net view: no debit and credit columns, the balance without its side
    // word under the debit or the credit heading; the empty and total rows
    // left to the sums band.
    EXPECT_TRUE(texts(*d, QStringLiteral("dbDebit")).isEmpty());
    EXPECT_TRUE(texts(*d, QStringLiteral("dbCredit")).isEmpty());
    EXPECT_EQ(texts(*d, QStringLiteral("dbTotal")), (QStringList{"1,630.50", "400.00", "50.00", "300.50", "80.00"}));
    const QList<rpt::Primitive> totals = d->ItemsNamed(QStringLiteral("dbTotal"));
    const double debitLeft = printed(*d, QStringLiteral("laDebit")).RectMm.left();
    const double creditLeft = printed(*d, QStringLiteral("laCredit")).RectMm.left();
    ASSERT_EQ(totals.size(), 5);
    EXPECT_DOUBLE_EQ(totals[0].RectMm.left(), debitLeft);
    EXPECT_DOUBLE_EQ(totals[3].RectMm.left(), creditLeft);
    EXPECT_EQ(text(*d, QStringLiteral("laDebitTotal")), QStringLiteral("2,080.50"));
    EXPECT_EQ(text(*d, QStringLiteral("laCreditTotal")), QStringLiteral("380.50"));
    EXPECT_EQ(text(*d, QStringLiteral("laTotalValue")), QStringLiteral("1,700.00 ") + Debit);
    EXPECT_EQ(text(*d, QStringLiteral("rlTitle")), QStringLiteral("Org"));
    EXPECT_EQ(text(*d, QStringLiteral("rlReportTitle")), QStringLiteral("Summary \"Q1\""));
    EXPECT_EQ(text(*d, QStringLiteral("laCurrency")), QStringLiteral("Dinar"));
    EXPECT_EQ(text(*d, QStringLiteral("laFrom")), QStringLiteral("-"));
    EXPECT_EQ(bands(*d, 0).filter(QStringLiteral("rlbDetails")).size(), 5);
    // The footer holds only the logo, and there is none: it is left out.
    EXPECT_FALSE(bands(*d, 0).contains(QStringLiteral("RLBand4")));
    EXPECT_TRUE(bands(*d, 0).contains(QStringLiteral("baTotal")));
    EXPECT_TRUE(fmSummaryReport);
}

TEST_F(SummaryTest, DebitAndCreditPrintShowsBothTotalsAndTheTableRowsInBold)
{
    TReportProperties p = props(1);
    p.DisplayCreditDebit = true;
    TfmSummaryData* s = run(p, QStringLiteral("101,112"), QString());
    ASSERT_TRUE(s);
    const auto d = print(s);
    ASSERT_TRUE(d);
    EXPECT_EQ(texts(*d, QStringLiteral("dbAccountName")), (QStringList{"Cash", "Bank B", "", Total}));
    EXPECT_EQ(texts(*d, QStringLiteral("dbDebit")), (QStringList{"2,330.50", "700.00", "", "3,030.50"}));
    EXPECT_EQ(texts(*d, QStringLiteral("dbCredit")), (QStringList{"700.00", "1,000.00", "", "1,700.00"}));
    EXPECT_EQ(texts(*d, QStringLiteral("dbTotal")),
              (QStringList{"1,630.50 " + Debit, "300.00 " + Credit, "", "1,330.50 " + Debit}));
    const QList<rpt::Primitive> names = d->ItemsNamed(QStringLiteral("dbAccountName"));
    ASSERT_EQ(names.size(), 4);
    EXPECT_FALSE(names[0].Font.bold());
    EXPECT_TRUE(names[3].Font.bold());
    EXPECT_TRUE(d->ItemsNamed(QStringLiteral("dbDebit")).back().Font.bold());
    EXPECT_FALSE(bands(*d, 0).contains(QStringLiteral("baTotal")));
    EXPECT_TRUE(texts(*d, QStringLiteral("laParent")).isEmpty());
}

TEST_F(SummaryTest, LongSummaryBreaksIntoPagesWithTheHeadingsOnEach)
{
    // Sixty more accounts under Deposits, one line each.
    for (int i = 0; i < 60; ++i) {
        testdb::addAccount(conn, 1000 + i, 120, 1, QStringLiteral("13%1").arg(i, 2, 10, QLatin1Char('0')),
                           QStringLiteral("Fund %1").arg(i));
        entry(100 + i, when(2020, 5, 1), 10, 1, 100 + i, QString(),
              {{1000 + 2 * i, 1000 + i, 10.0 + i, 0, "j"}, {1001 + 2 * i, 301, 0, 10.0 + i, "j"}});
    }
    conn->transaction()->commit();
    TfmSummaryData* s = run(props(1), QString(), QStringLiteral("120"));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->AccountRowCount, 60);
    const auto d = print(s);
    ASSERT_TRUE(d);
    ASSERT_EQ(d->PageCount(), 2);
    for (int page = 0; page < 2; ++page) {
        SCOPED_TRACE(page);
        EXPECT_TRUE(bands(*d, page).contains(QStringLiteral("RLBand2")));
        EXPECT_EQ(texts(*d, QStringLiteral("lrPage"), page), QStringList{QString::number(page + 1)});
        EXPECT_EQ(texts(*d, QStringLiteral("lrLastPage"), page), QStringList{"2"});
    }
    EXPECT_TRUE(bands(*d, 0).contains(QStringLiteral("RLBand1")));
    EXPECT_FALSE(bands(*d, 1).contains(QStringLiteral("RLBand1")));
    EXPECT_EQ(texts(*d, QStringLiteral("dbCode"), 0).size() + texts(*d, QStringLiteral("dbCode"), 1).size(), 60);
    EXPECT_FALSE(bands(*d, 0).contains(QStringLiteral("baTotal")));
    EXPECT_TRUE(bands(*d, 1).contains(QStringLiteral("baTotal")));
    // 10 + 11 + ... + 69.
    EXPECT_EQ(text(*d, QStringLiteral("laDebitTotal")), QStringLiteral("2,370.00"));
    // Nothing stands below the footer's top on either page.
    for (int page = 0; page < 2; ++page)
        EXPECT_TRUE(bodyAboveFooter(*d, page, QStringLiteral("rlbDetails"), QStringLiteral("RLBand4"))) << page;
}

TEST_F(SummaryTest, ExportWritesTheTableAsCsvWithQuotesDoubledAndOpensIt)
{
    TfmSummaryData* s = run(props(1), QString(), QStringLiteral("100,110,120"));
    ASSERT_TRUE(s);
    const QString base = QDir(db->folder()).filePath(QStringLiteral("summary"));
    prompts->answerSaveFile(base);
    s->bbExport->click();
    QFile file(base + QStringLiteral(".csv"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()),
              QStringLiteral("\"AccountID\",\"AccountCode\",\"AccountName\",\"Debit\",\"Credit\",\"Total\",\n"
                             "\"101\",\"101\",\"Cash\",\"2330.50\",\"700.00\",\"1630.50\",\n"
                             "\"111\",\"111\",\"Bank \"\"A\"\"\",\"700.00\",\"0.00\",\"700.00\",\n"
                             "\"112\",\"112\",\"Bank B\",\"700.00\",\"1000.00\",\"-300.00\",\n"
                             "\"\",\"\",\"\",\"\",\"\",\"\",\n"
                             "\"\",\"\",\"")
                  + Total + QStringLiteral("\",\"3730.50\",\"1700.00\",\"2030.50\",\n"));
    EXPECT_EQ(opened.urls, (QList<QUrl>{QUrl::fromLocalFile(base + QStringLiteral(".csv"))}));

    // A name with an extension keeps it; the file holds the net-view table
    // whatever the grid shows.
    s->cxDisplayDebitCredit->click();
    prompts->answerSaveFile(base + QStringLiteral(".txt"));
    s->bbExport->click();
    EXPECT_TRUE(QFile::exists(base + QStringLiteral(".txt")));
    EXPECT_EQ(opened.urls.size(), 2);

    // A file that cannot be written: the error dialog, nothing opened.
    prompts->answerSaveFile(QDir(db->folder()).filePath(QStringLiteral("no such folder/x.csv")));
    s->bbExport->click();
    EXPECT_TRUE(fmErrorDlg->isVisible());
    EXPECT_EQ(fmErrorDlg->stTitle->text(), QStringLiteral("فشل تصدير الملف"));
    EXPECT_FALSE(fmErrorDlg->meDetail->toPlainText().isEmpty());
    EXPECT_EQ(opened.urls.size(), 2);
    fmErrorDlg->close();
    // Cancelled: nothing.
    prompts->answerSaveFile(QString());
    s->bbExport->click();
    EXPECT_EQ(opened.urls.size(), 2);
}

// An export over an older file on a full disk: the older file stays as it
// was, the error dialog says why, nothing is opened.
TEST_F(SummaryTest, AnExportOnAFullDiskKeepsTheOlderFileAndSaysWhy)
{
    TfmSummaryData* s = run(props(1), QString(), QStringLiteral("100,110,120"));
    ASSERT_TRUE(s);
    FullDisk::forEachKind(db->folder() + QStringLiteral("/out"), [&](FullDisk& disk) {
        const QString file = disk.put(QStringLiteral("summary.csv"), "older export\n");
        disk.fill(40);
        const qsizetype openedBefore = opened.urls.size();
        prompts->answerSaveFile(file);
        s->bbExport->click();
        EXPECT_TRUE(fmErrorDlg->isVisible());
        EXPECT_EQ(fmErrorDlg->stTitle->text(), QStringLiteral("فشل تصدير الملف"));
        EXPECT_TRUE(fmErrorDlg->meDetail->toPlainText().startsWith(file + QStringLiteral(": ")))
            << fmErrorDlg->meDetail->toPlainText().toStdString();
        fmErrorDlg->close();
        EXPECT_EQ(opened.urls.size(), openedBefore);
        EXPECT_EQ(disk.contents(QStringLiteral("summary.csv")), QByteArray("older export\n"));
        EXPECT_EQ(disk.entries(), QStringList{QStringLiteral("summary.csv")});
    });
}

TEST_F(SummaryTest, RunFromTheParametersDialogAndFromAReportTemplate)
{
    // The general report button: the first level under Assets.
    open();
    QTimer::singleShot(0, fmSelectGeneralReport, [] {
        fmSelectGeneralReport->cxAccount->setChecked(true);
        fmSelectGeneralReport->AddAccount(100);
        fmSelectGeneralReport->cxDate->setChecked(false);
        fmSelectGeneralReport->cxIncludeArchived->setChecked(true);
        fmSelectGeneralReport->cbType->setCurrentIndex(4);
        fmSelectGeneralReport->edReportTitle->setText(QStringLiteral("First level"));
        fmSelectGeneralReport->bbSelect->click();
    });
    window->sbGeneralReport->click();
    ASSERT_TRUE(fmSummaryData);
    EXPECT_EQ(fmSummaryData->laTitle->text(), QStringLiteral("First level"));
    EXPECT_EQ(grid(fmSummaryData).mid(0, 3),
              (QStringList{"101|Cash|1,630.50||", "11|Banks|400.00||", "12|Deposits|50.00||"}));
    delete fmSummaryData;

    // A template of group 10 by branches over Assets and Income, listing zero
    // balances in the debit and credit view, for the dates asked.
    testdb::exec(conn, QStringLiteral("insert into Reports (ReportID, Title, GroupID, ReportType, IncludeDate, "
                                      "IncludeArchive, DisplayZero, DisplayCreditDebit) "
                                      "values (1, 'Branches', 10, 3, 1, 0, 1, 1)"));
    testdb::exec(conn, QStringLiteral("insert into ReportAccounts (ReportID, AccountID) values (1, 100)"));
    testdb::exec(conn, QStringLiteral("insert into ReportAccounts (ReportID, AccountID) values (1, 200)"));
    conn->transaction()->commit();
    dmData->Commit();
    window->sbReports->click();
    ASSERT_EQ(window->ReportButtons.size(), 1);
    QTimer::singleShot(0, fmDateDialog, [] {
        fmDateDialog->deFromDate->SetDate(QDate(2020, 4, 1));
        fmDateDialog->deToDate->SetDate(QDate(2020, 4, 30));
        fmDateDialog->bbSelect->click();
    });
    window->ReportButtons.front()->click();
    ASSERT_TRUE(fmSummaryData);
    EXPECT_TRUE(fmSummaryData->cxDisplayZero->isChecked());
    EXPECT_TRUE(fmSummaryData->cxDisplayDebitCredit->isChecked());
    // April: Cash 80 debit, Services 80 credit.
    EXPECT_EQ(grid(fmSummaryData), (QStringList{"1|Assets|80.00|0.00|80.00 " + Debit, "2|Income|0.00|80.00|80.00 " + Credit,
                                                "||||", "|" + Total + "|80.00|80.00|0.00"}));
}

