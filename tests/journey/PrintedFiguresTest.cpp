// The largest amount the program accepts, posted by a user, in every report
// and printed form: each figure prints whole and apart from the texts beside
// it, and the report grids show it whole.

#include "Journey.h"

#include "DatePickerInput.h"
#include "PrintedApart.h"
#include "ReportPreview.h"
#include "ShownWhole.h"
#include "TfmAccountingMod.h"
#include "TfmAccountsTree.h"
#include "TfmMain.h"
#include "TfmSelAccounts.h"
#include "TfmSelectGeneralReport.h"
#include "TfmSummaryData.h"
#include "TfmTransDetails.h"
#include "TfmTransactions.h"
#include "UserInput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <memory>
#include <vector>

namespace {

const QString LargestTyped = QStringLiteral("70368744177663.99");
const QString LargestShown = QStringLiteral("70,368,744,177,663.99");
// The cash box's balance after the expense.
const QString CashShown = QStringLiteral("58,023,065,276,429.43");

// The demo chart's top branches in the picker's tree, by their row.
constexpr int AssetsRow = 0;       // [1] الأصول
constexpr int CapitalRow = 2;      // [3] رأس المال
constexpr int ExpensesRow = 4;     // [5] المصروفات

// The documents the program's previews were given, while it lives.
class KeptPreviews
{
public:
    KeptPreviews()
    {
        ReportPreview::SetHookForTest(
            [this](std::shared_ptr<const rpt::LaidOutDocument> d, bool) { documents.push_back(std::move(d)); });
    }
    ~KeptPreviews() { ReportPreview::SetHookForTest({}); }

    // The one document the last step showed; null (and a failure) when it
    // showed none or several.
    std::shared_ptr<const rpt::LaidOutDocument> take()
    {
        std::shared_ptr<const rpt::LaidOutDocument> last;
        if (documents.size() == 1)
            last = documents.front();
        else
            ADD_FAILURE() << documents.size() << " documents shown";
        documents.clear();
        return last;
    }

    std::vector<std::shared_ptr<const rpt::LaidOutDocument>> documents;
};

bool printsText(const rpt::LaidOutDocument& Document, const QString& Text)
{
    for (int page = 0; page < Document.PageCount(); ++page)
        for (const QString& s : Document.TextsOnPage(page))
            if (s.contains(Text))
                return true;
    return false;
}

} // namespace

TEST_P(JourneyTest, EveryReportAndPrintedFormShowsTheLargestAmountWholeAndApart)
{
    TfmAccountingMod* module = startAtAccounting();
    ASSERT_NE(module, nullptr);
    KeptPreviews previews;
    std::vector<std::pair<const char*, std::shared_ptr<const rpt::LaidOutDocument>>> printed;

    // ---- Two entries: the largest amount as capital, a large expense ----
    postEntry(module, LargestTyped, QStringLiteral("11"), QStringLiteral("31"), QStringLiteral("رأس المال كله"));
    ASSERT_FALSE(HasFatalFailure());
    postEntry(module, QStringLiteral("12345678901234.56"), QStringLiteral("51"), QStringLiteral("11"),
              QStringLiteral("رواتب"));
    ASSERT_FALSE(HasFatalFailure());

    // ---- The printed entry, from its details ----
    QTableWidget* journal = fmTransactions->StringGrid1;
    const int capital = rowOf(journal, TfmTransactions::ColTitle, QStringLiteral("رأس المال كله"));
    ASSERT_GE(capital, 0);
    clickRow(journal, capital, TfmTransactions::ColTitle);
    click(fmTransactions->bbDelails);
    ASSERT_TRUE(fmTransDetails->isVisible());
    click(fmTransDetails->bbReport);
    printed.emplace_back("entry", previews.take());
    click(fmTransDetails->bbCancel);

    // ---- The ledger statement of the cash box ----
    const QDate today = QDate::currentDate();
    showLedgerStatement(module, QStringLiteral("11"), today.addDays(-1), today);
    ASSERT_FALSE(HasFatalFailure());
    printed.emplace_back("ledger statement", previews.take());

    // ---- The trial balance ----
    auto trial = whenShown<TfmSelAccounts>([](TfmSelAccounts* d) {
        if (d->cxDate->isChecked())
            click(d->cxDate);
        click(d->bbSelect);
    });
    click(module->sbBalance);
    ASSERT_TRUE(*trial);
    printed.emplace_back("trial balance", previews.take());

    // ---- The general report's types over top branches or the whole chart ----
    // The days of the balances by day and by month: yesterday and today.
    auto run = [&](int Type, const QList<int>& Branches) {
        const bool dates = Type == 5 || Type == 6;
        auto shown = whenShown<TfmSelectGeneralReport>([&](TfmSelectGeneralReport* p) {
            chooseFromList(p->cbType, Type);
            if (!p->cxAccount->isChecked())
                click(p->cxAccount);
            for (int left = p->lbAccounts->count(); left > 0; --left) {
                clickItem(p->lbAccounts, 0);
                click(p->bbRemove);
            }
            for (int row : Branches) {
                auto picked = whenShown<TfmAccountsTree>([row](TfmAccountsTree* t) {
                    const QModelIndex node = t->TreeView1->model()->index(row, 0);
                    QTest::mouseClick(t->TreeView1->viewport(), Qt::LeftButton, {},
                                      t->TreeView1->visualRect(node).center());
                    click(t->bbSelect);
                });
                click(p->bbBrowse);
                EXPECT_TRUE(*picked);
            }
            if (Branches.isEmpty())
                click(p->cxAccount);
            if (p->cxDate->isChecked() != dates)
                click(p->cxDate);
            if (dates) {
                typeDay(p->deFromDate, today.addDays(-1));
                typeDay(p->deToDate, today);
            }
            click(p->bbSelect);
        });
        click(module->sbGeneralReport);
        EXPECT_TRUE(*shown) << Type;
        EXPECT_TRUE(noErrorShown()) << Type;
    };
    // The summary by branches: its grid, then its print, in both views.
    run(2, {AssetsRow, CapitalRow, ExpensesRow});
    ASSERT_NE(fmSummaryData, nullptr);
    QTableWidget* grid = fmSummaryData->sgData;
    for (bool movements : {false, true}) {
        if (fmSummaryData->cxDisplayDebitCredit->isChecked() != movements)
            click(fmSummaryData->cxDisplayDebitCredit);
        for (int row = 0; row < grid->rowCount(); ++row)
            for (int column = 3; column <= 5; ++column)
                if (grid->item(row, column) && !grid->item(row, column)->text().isEmpty()) {
                    EXPECT_TRUE(cellShowsWhole(grid, row, column)) << row << ", " << column;
                    EXPECT_EQ(drawnCellText(grid, row, column).remove(QChar(0x200F)).remove(QChar(0x200E)).simplified(),
                              grid->item(row, column)->text().simplified())
                        << row << ", " << column;
                }
        click(fmSummaryData->bbReport);
        printed.emplace_back(movements ? "summary with movements" : "summary", previews.take());
    }
    fmSummaryData->close();
    run(3, {});
    printed.emplace_back("entries", previews.take());
    run(5, {AssetsRow});
    printed.emplace_back("daily balances", previews.take());
    run(6, {AssetsRow});
    printed.emplace_back("months", previews.take());

    for (const auto& [name, document] : printed) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(document);
        EXPECT_TRUE(printsText(*document, LargestShown) || printsText(*document, CashShown));
        EXPECT_TRUE(printsWholeAndApart(*document));
    }
    EXPECT_TRUE(noErrorShown());
}
