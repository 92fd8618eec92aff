// Every accounting report from the accounting window, on the demo chart of
// the run command with three entries posted through the double-entry dialog:
// the trial balance from its button, and each type of the general report
// (the ledger statement is in the first hour) through the parameters dialog,
// its account picker and its dates, down to the pages saved as PDF.

#include "Journey.h"

#include "DatePickerInput.h"
#include "TfmAccountValuesRep.h"
#include "TfmAccountingMod.h"
#include "TfmAccountsReport.h"
#include "TfmAccountsTree.h"
#include "TfmMonthsReport.h"
#include "TfmSelAccounts.h"
#include "TfmSelectGeneralReport.h"
#include "TfmSummaryData.h"
#include "TfmTransList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

namespace {

// The demo chart's top branches in the picker's tree, by their row.
constexpr int AssetsRow = 0;       // [1] الأصول
constexpr int ExpensesRow = 4;     // [5] المصروفات

// The grid's rows, the shown columns joined by '|'.
QStringList gridRows(const QTableWidget* Grid)
{
    QStringList rows;
    for (int r = 0; r < Grid->rowCount(); ++r) {
        QStringList cells;
        for (int c = 1; c < Grid->columnCount(); ++c)
            cells << (Grid->item(r, c) ? Grid->item(r, c)->text().trimmed() : QString());
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

} // namespace

TEST_P(JourneyTest, EveryReportTypeRunsFromTheAccountingWindow)
{
    prompts->strictMessages = true;
    TfmAccountingMod* module = startAtAccounting();
    ASSERT_NE(module, nullptr);

    // ---- Three entries: the capital five days ago, a sale and the salaries today ----
    const QDate today = QDate::currentDate();
    const QDate earlier = today.addDays(-5);
    struct Posting
    {
        const char* amount;
        const char* debit;
        const char* credit;
        const char* details;
        bool backDated;
    };
    const Posting postings[] = {
        {"500", "11", "31", "رأس المال الافتتاحي", true},
        {"1250", "11", "41", "مبيعات نقدية", false},
        {"200", "51", "11", "رواتب الشهر", false},
    };
    for (const Posting& p : postings) {
        postEntry(module, QString::fromLatin1(p.amount), QString::fromLatin1(p.debit), QString::fromLatin1(p.credit),
                  QString::fromUtf8(p.details), p.backDated ? earlier : QDate());
        ASSERT_FALSE(HasFatalFailure());
    }

    // ---- The trial balance, all time, from its button ----
    QString trialText;
    auto trialPreview = whenShownIf([](QWidget* w) { return w->objectName() == QLatin1String("ReportPreview"); },
                                    [&](QWidget*) { trialText = saveShownReportAsPdfText(QStringLiteral("trial.pdf")); });
    auto trialOptions = whenShown<TfmSelAccounts>([](TfmSelAccounts* d) {
        EXPECT_FALSE(d->cbAccount->isVisible());   // always the whole chart
        if (d->cxDate->isChecked())
            click(d->cxDate);
        click(d->bbSelect);
    });
    click(module->sbBalance);
    ASSERT_TRUE(*trialOptions);
    ASSERT_TRUE(*trialPreview);
    ASSERT_TRUE(noErrorShown());
    ASSERT_NE(fmAccountsReport, nullptr);
    // Assets 500 + 1,250 - 200 and the salaries on the debit side; the
    // capital and the sales on the credit side.
    EXPECT_DOUBLE_EQ(fmAccountsReport->DebitTotal, 1750);
    EXPECT_DOUBLE_EQ(fmAccountsReport->CreditTotal, 1750);
    EXPECT_TRUE(containsArabic(trialText, QStringLiteral("ميزان المراجعة"))) << trialText.toStdString();
    EXPECT_TRUE(containsArabic(trialText, QStringLiteral("لايوجد"))) << trialText.toStdString();
    for (const char* amount : {"1,550.00", "500.00", "1,250.00", "200.00", "1,750.00"})
        EXPECT_TRUE(trialText.contains(QString::fromLatin1(amount))) << amount << "\n" << trialText.toStdString();

    // ---- The general report, one type after the other ----
    // Chooses Type, the accounts (top branches by their row in the picker's
    // tree, postable accounts by code) and the dates (none: all time), and
    // shows the report.
    auto run = [&](int Type, const QList<int>& Branches, const QStringList& Codes, bool Dates) {
        auto shown = whenShown<TfmSelectGeneralReport>([&](TfmSelectGeneralReport* p) {
            // Every type has its report.
            auto* types = qobject_cast<QStandardItemModel*>(p->cbType->model());
            ASSERT_NE(types, nullptr);
            for (int type = 0; type < types->rowCount(); ++type)
                EXPECT_TRUE(types->item(type)->isEnabled()) << type;
            chooseFromList(p->cbType, Type);
            // The list keeps the accounts of the last run: take them off.
            if (!p->cxAccount->isChecked())
                click(p->cxAccount);
            for (int left = p->lbAccounts->count(); left > 0; --left) {
                clickItem(p->lbAccounts, 0);
                click(p->bbRemove);
            }
            EXPECT_EQ(p->lbAccounts->count(), 0);
            if (Branches.isEmpty() && Codes.isEmpty())
                click(p->cxAccount);
            for (int row : Branches) {
                auto picked = whenShown<TfmAccountsTree>([row](TfmAccountsTree* t) {
                    const QModelIndex node = t->TreeView1->model()->index(row, 0);
                    QTest::mouseClick(t->TreeView1->viewport(), Qt::LeftButton, {}, t->TreeView1->visualRect(node).center());
                    click(t->bbSelect);
                });
                click(p->bbBrowse);
                EXPECT_TRUE(*picked);
            }
            for (const QString& code : Codes) {
                auto picked = whenShown<TfmAccountsTree>([code](TfmAccountsTree* t) { pickAccount(t, code); });
                click(p->bbBrowse);
                EXPECT_TRUE(*picked);
            }
            if (p->cxDate->isChecked() != Dates)
                click(p->cxDate);
            if (Dates) {
                typeDay(p->deFromDate, earlier);
                typeDay(p->deToDate, today);
            }
            click(p->bbSelect);
        });
        click(module->sbGeneralReport);
        EXPECT_TRUE(*shown) << Type;
        EXPECT_TRUE(noErrorShown()) << Type;
    };

    // By accounts under the assets: the cash box alone moved.
    run(1, {AssetsRow}, {}, false);
    ASSERT_NE(fmSummaryData, nullptr);
    EXPECT_TRUE(fmSummaryData->isVisible());
    EXPECT_EQ(fmSummaryData->laTitle->text(), QStringLiteral("تقرير تجميعي للحسابات"));
    EXPECT_EQ(gridRows(fmSummaryData->sgData),
              (QStringList{"11|الصندوق|1,550.00||", "||||", "|المجموع|1,550.00|0.00|1,550.00 مدين"}));
    click(fmSummaryData->bbReport);
    const QString byAccounts = saveShownReportAsPdfText(QStringLiteral("summary.pdf"));
    EXPECT_TRUE(containsArabic(byAccounts, QStringLiteral("الصندوق"))) << byAccounts.toStdString();
    EXPECT_TRUE(byAccounts.contains(QStringLiteral("1,550"))) << byAccounts.toStdString();
    fmSummaryData->close();

    // By branches: the assets and the expenses, each over its subtree.
    run(2, {AssetsRow, ExpensesRow}, {}, false);
    ASSERT_NE(fmSummaryData, nullptr);
    EXPECT_EQ(gridRows(fmSummaryData->sgData).mid(0, 2), (QStringList{"1|الأصول|1,550.00||", "5|المصروفات|200.00||"}));
    fmSummaryData->close();

    // The first level under the assets: its accounts, by the parent's code.
    run(4, {AssetsRow}, {}, false);
    ASSERT_NE(fmSummaryData, nullptr);
    EXPECT_EQ(gridRows(fmSummaryData->sgData).value(0), QStringLiteral("11|الصندوق|1,550.00||"));
    click(fmSummaryData->cxDisplayZero);
    EXPECT_EQ(gridRows(fmSummaryData->sgData).mid(1, 2), (QStringList{"12|البنك||0.00|", "13|الذمم المدينة||0.00|"}));
    fmSummaryData->close();

    // The entries of every account over the last days.
    run(3, {}, {}, true);
    ASSERT_NE(fmTransList, nullptr);
    const QString entries = saveShownReportAsPdfText(QStringLiteral("entries.pdf"));
    for (const char* title : {"رأس المال الافتتاحي", "مبيعات نقدية", "رواتب الشهر"})
        EXPECT_TRUE(containsArabic(entries, QString::fromUtf8(title))) << title << "\n" << entries.toStdString();
    EXPECT_TRUE(entries.contains(QStringLiteral("1250.00"))) << entries.toStdString();

    // The cash box day by day: the first day, and today when it moved.
    run(5, {}, {QStringLiteral("11")}, true);
    ASSERT_NE(fmAccountValuesRep, nullptr);
    const QString daily = saveShownReportAsPdfText(QStringLiteral("daily.pdf"));
    EXPECT_TRUE(containsArabic(daily, QStringLiteral("الأرصدة اليومية")) || containsArabic(daily, QStringLiteral("اﻷرصدة اليومية")))
        << daily.toStdString();
    EXPECT_TRUE(daily.contains(earlier.toString(QStringLiteral("yyyy-MM-dd")))) << daily.toStdString();
    EXPECT_TRUE(daily.contains(today.toString(QStringLiteral("yyyy-MM-dd")))) << daily.toStdString();
    EXPECT_TRUE(daily.contains(QStringLiteral("1,550.00"))) << daily.toStdString();

    // The assets branch day by day: its accounts' lines, the cash box's.
    run(5, {AssetsRow}, {}, true);
    ASSERT_NE(fmAccountValuesRep, nullptr);
    const QString assetsDaily = saveShownReportAsPdfText(QStringLiteral("assets-daily.pdf"));
    EXPECT_TRUE(assetsDaily.contains(today.toString(QStringLiteral("yyyy-MM-dd")))) << assetsDaily.toStdString();
    EXPECT_TRUE(assetsDaily.contains(QStringLiteral("1,550.00"))) << assetsDaily.toStdString();
    EXPECT_FALSE(assetsDaily.contains(QStringLiteral("1,750.00"))) << assetsDaily.toStdString();

    // The cash box month by month.
    run(6, {}, {QStringLiteral("11")}, true);
    ASSERT_NE(fmMonthsReport, nullptr);
    const QString months = saveShownReportAsPdfText(QStringLiteral("months.pdf"));
    EXPECT_TRUE(months.contains(today.toString(QStringLiteral("yyyy-MM")))) << months.toStdString();
    EXPECT_TRUE(containsArabic(months, QStringLiteral("الحركة بالشهور"))) << months.toStdString();
    EXPECT_TRUE(noErrorShown());
}
