/*
 * Lays out and previews a trial balance: one row for an account, with the net balance of its whole
 * subtree on either the debit or the credit side, then the totals and their difference.
 * RunTrialBalance drives it: it asks for a date, makes the report, opens the account query, binds
 * it, prepares the pages and shows them. The constructor builds the fixed layout, and the
 * BeforePrint handlers fill in the figures while Prepare walks the rows. Those handlers share the
 * chart, the sums by account and the running totals, so Setup, ViewerID and BindDataSource must
 * come before Prepare, with the query still open.
 */
#include "TfmAccountsReport.h"

#include "AccountTotals.h"
#include "BusyCursor.h"
#include "Money.h"
#include "ErrorText.h"
#include "FbQuery.h"
#include "Formatting.h"
#include "LedgerReport.h"
#include "ReportLayout.h"
#include "ReportPreview.h"
#include "TGroup.h"
#include "TAccount.h"
#include "TdmData.h"
#include "TfmMain.h"
#include "TfmSelAccounts.h"
#include "THejriDatePicker.h"

#include <QCheckBox>

// The report of the latest run. It has no parent and outlives RunTrialBalance, so the next run
// deletes it; the destructor resets this pointer.
TfmAccountsReport* fmAccountsReport = nullptr;

namespace {

const QString BalanceError = QStringLiteral("حدث خطأ أثناء قراءة الرصيد");
const QString NoDifference = QStringLiteral("لايوجد");

// Columns right to left: left edge and width in millimetres on the 277 mm
// wide printable area of a landscape A4 page.
using ReportLayout::Column;
using ReportLayout::LeftToRight;
// The columns touch without gaps: this one ends at 245 + 32 = 277, the right edge, and the name
// column ends at 165 + 80 = 245, where this one starts. Widening one means moving its neighbours.
constexpr Column CodeColumn{245, 32};
constexpr Column NameColumn{165, 80};
constexpr Column ParentColumn{110, 55};
constexpr Column DebitColumn{70, 40};
constexpr Column CreditColumn{30, 40};
constexpr Column PageColumn{0, 30};

constexpr double RowHeight = 7;

const QColor HeaderColor(217, 207, 207);
const QColor EvenRowColor(239, 238, 238);

// Places an item in a column; Top counts from the upper edge of its band. Headings, rows and
// totals all go through here, which keeps them aligned with each other.
QRectF cell(const Column& C, double Top = 0, double Height = RowHeight)
{
    return ReportLayout::Cell(C, Top, Height);
}


} // namespace

TfmAccountsReport::TfmAccountsReport(QObject* parent)
    : QObject(parent)
{
    buildReport();
}

// The pointer is cleared only if it still means this object, so destroying an older report cannot
// wipe out a newer one.
TfmAccountsReport::~TfmAccountsReport()
{
    if (fmAccountsReport == this)
        fmAccountsReport = nullptr;
}

// Creates the bands and keeps pointers to the items whose text or look changes later. It runs once
// for each object; values that belong to a run are set by Setup and the handlers.
void TfmAccountsReport::buildReport()
{
    RLReport1.Title = QStringLiteral("تقرير الحسابات");
    RLReport1.Page = rpt::PageSetup::A4Landscape();
    // The title and the summary line follow this width, while the columns have fixed millimetres.
    // Another paper size or margin needs new column positions too.
    const double width = RLReport1.Page.PrintableRectMm().width();
    QFont bold = RLReport1.Font;
    bold.setBold(true);

    // ---- Title ----
    RLBand1 = RLReport1.AddBand(rpt::BandKind::Title, QStringLiteral("RLBand1"), 28);
    // The 60 mm left free on each side keep the centred name clear of lrDate, which takes the
    // first 55 mm at the same height.
    laEntityName = RLBand1->AddLabel(QStringLiteral("laEntityName"), QRectF(60, 0, width - 120, 8), QString());
    laEntityName->Font = bold;
    laEntityName->Font.setPointSizeF(14);
    laEntityName->Alignment = Qt::AlignCenter;
    // "تقرير الحسابات" right of the middle and ": ميزان المراجعة" left of it
    // read as one heading.
    const double middle = width / 2;
    rlTitle1 = RLBand1->AddLabel(QStringLiteral("rlTitle1"), QRectF(middle, 9, 70, 8), QStringLiteral("تقرير الحسابات"));
    rlTitle1->Font = bold;
    rlTitle1->Font.setPointSizeF(12);
    rlTitle1->Alignment = Qt::AlignLeft | Qt::AlignVCenter;
    laAccountTitle = RLBand1->AddLabel(QStringLiteral("laAccountTitle"), QRectF(middle - 70, 9, 70, 8), QString());
    laAccountTitle->Font = rlTitle1->Font;
    laAccountTitle->Alignment = Qt::AlignRight | Qt::AlignVCenter;
    laToDateLabel = RLBand1->AddLabel(QStringLiteral("laToDateLabel"), QRectF(width - 25, 19, 25, 7),
                                      QStringLiteral("إلى تاريخ"));
    laToDateLabel->Font = bold;
    // With a width of 277 this runs from 202 to 250, leaving 2 mm before its label at 252.
    laToDate = RLBand1->AddLabel(QStringLiteral("laToDate"), QRectF(width - 75, 19, 48, 7), QString());
    LeftToRight(laToDate, Qt::AlignRight | Qt::AlignVCenter);
    lrDate = RLBand1->AddLabel(QStringLiteral("lrDate"), QRectF(0, 0, 55, 6), QString());
    LeftToRight(lrDate, Qt::AlignLeft | Qt::AlignVCenter);
    RLBand1->BeforePrint = [this](rpt::ReportBand& Band, bool& PrintIt) { RLBand1BeforePrint(Band, PrintIt); };

    // ---- Column headings, with the page number ----
    RLBand2 = RLReport1.AddBand(rpt::BandKind::ColumnHeader, QStringLiteral("RLBand2"), 8);
    RLBand2->Color = HeaderColor;
    auto heading = [&](const QString& Name, const Column& C, const QString& Caption) {
        rpt::ReportItem* item = RLBand2->AddLabel(Name, cell(C, 0, 8), Caption);
        item->Font = bold;
        item->Alignment = Qt::AlignCenter;
        return item;
    };
    heading(QStringLiteral("laCodeLabel"), CodeColumn, QStringLiteral("رمز الحساب"));
    heading(QStringLiteral("laNameLabel"), NameColumn, QStringLiteral("إسم الحساب"));
    heading(QStringLiteral("laParentLabel"), ParentColumn, QStringLiteral("تابع للفرع"));
    laDebitLabel = heading(QStringLiteral("laDebitLabel"), DebitColumn, QStringLiteral("مدين"));
    laCreditLabel = heading(QStringLiteral("laCreditLabel"), CreditColumn, QStringLiteral("دائن"));
    // Read from right to left the cell gives page, slash, last page: the page number stands at 17
    // to 27 mm, the slash at 13 to 17 and the last page at 3 to 13.
    rpt::ReportItem* page = RLBand2->AddItem(rpt::ItemKind::SystemField, QStringLiteral("lrPage"),
                                             QRectF(PageColumn.Left + 17, 0, 10, 8));
    page->System = rpt::SystemValue::PageNumber;
    LeftToRight(page, Qt::AlignRight | Qt::AlignVCenter);
    rpt::ReportItem* slash = RLBand2->AddLabel(QStringLiteral("laPageSlash"), QRectF(PageColumn.Left + 13, 0, 4, 8),
                                               QStringLiteral("/"));
    LeftToRight(slash);
    rpt::ReportItem* pages = RLBand2->AddItem(rpt::ItemKind::SystemField, QStringLiteral("lrLastPage"),
                                              QRectF(PageColumn.Left + 3, 0, 10, 8));
    pages->System = rpt::SystemValue::LastPageNumber;
    LeftToRight(pages, Qt::AlignLeft | Qt::AlignVCenter);

    // ---- One account ----
    RLBand3 = RLReport1.AddBand(rpt::BandKind::Detail, QStringLiteral("RLBand3"), RowHeight);
    RLDBText1 = RLBand3->AddField(QStringLiteral("RLDBText1"), cell(CodeColumn), QStringLiteral("CODE"));
    LeftToRight(RLDBText1);
    RLDBText4 = RLBand3->AddField(QStringLiteral("RLDBText4"), cell(NameColumn), QStringLiteral("ACCOUNTNAME"));
    // A long name wraps inside its cell; the row grows to hold it.
    RLDBText4->WordWrap = true;
    RLDBText4->Stretch = true;
    // Bound to the parent's id, but RLDBText6BeforePrint replaces that with the parent's name
    // before it prints.
    RLDBText6 = RLBand3->AddField(QStringLiteral("RLDBText6"), cell(ParentColumn), QStringLiteral("PARENTACCOUNTID"));
    RLDBText6->Alignment = Qt::AlignCenter;
    laDebit = RLBand3->AddLabel(QStringLiteral("laDebit"), cell(DebitColumn), QStringLiteral("0"));
    LeftToRight(laDebit);
    laCredit = RLBand3->AddLabel(QStringLiteral("laCredit"), cell(CreditColumn), QStringLiteral("0"));
    LeftToRight(laCredit);
    RLBand3->BeforePrint = [this](rpt::ReportBand& Band, bool& PrintIt) { RLBand3BeforePrint(Band, PrintIt); };
    RLDBText6->BeforePrint = [this](rpt::ReportItem& Item, QString& Text, bool& PrintIt) {
        RLDBText6BeforePrint(Item, Text, PrintIt);
    };

    // ---- Totals ----
    qrbSummary = RLReport1.AddBand(rpt::BandKind::Summary, QStringLiteral("qrbSummary"), 18);
    rpt::ReportItem* line = qrbSummary->AddItem(rpt::ItemKind::Line, QStringLiteral("RLDraw1"),
                                                QRectF(0, 0.5, width, 0));
    line->LineWidthMm = 0.4;
    // The totals take 1 to 9 mm of this band and the difference 9 to 17, which fits its height of
    // 18.
    rpt::ReportItem* total = qrbSummary->AddLabel(QStringLiteral("laTotalLabel"),
                                                  cell(ParentColumn, 1, 8), QStringLiteral("المجموع"));
    total->Font = bold;
    total->Alignment = Qt::AlignCenter;
    laDebitSummary = qrbSummary->AddLabel(QStringLiteral("laDebitSummary"), cell(DebitColumn, 1, 8), QString());
    laDebitSummary->Font = bold;
    LeftToRight(laDebitSummary);
    laCreditSummary = qrbSummary->AddLabel(QStringLiteral("laCreditSummary"), cell(CreditColumn, 1, 8), QString());
    laCreditSummary->Font = bold;
    LeftToRight(laCreditSummary);
    laCurrency = qrbSummary->AddLabel(QStringLiteral("laCurrency"), cell(PageColumn, 1, 8), QString());
    laCurrency->Alignment = Qt::AlignCenter;
    rpt::ReportItem* difference = qrbSummary->AddLabel(QStringLiteral("laDifferenceLabel"),
                                                       cell(ParentColumn, 9, 8), QStringLiteral("الفرق"));
    difference->Font = bold;
    difference->Alignment = Qt::AlignCenter;
    // Spans both amount columns, from 30 to 110 mm, since the difference belongs to neither side.
    laDifference = qrbSummary->AddLabel(QStringLiteral("laDifference"),
                                        QRectF(CreditColumn.Left, 9, DebitColumn.Left + DebitColumn.Width
                                                                         - CreditColumn.Left, 8),
                                        QString());
    laDifference->Alignment = Qt::AlignCenter;
    qrbSummary->BeforePrint = [this](rpt::ReportBand& Band, bool& PrintIt) { qrbSummaryBeforePrint(Band, PrintIt); };

    // ---- Footer ----
    RLBand4 = RLReport1.AddBand(rpt::BandKind::PageFooter, QStringLiteral("RLBand4"), 14);
    imLogo = ReportLayout::AddLogo(RLBand4);
}

// Fills in what differs from run to run. It must precede Prepare, because readBalances takes
// ShowDate and DateLimit from here.
void TfmAccountsReport::Setup(bool ShowDate, const QDate& ToDate)
{
    laCurrency->Text = fmMain ? fmMain->CurrencyName : QString();
    DebitTotal = 0;
    CreditTotal = 0;
    DebitUnits = 0;
    CreditUnits = 0;
    this->ShowDate = ShowDate;
    // The last millisecond of the day is for display; readBalances uses only the date part.
    DateLimit = QDateTime(ToDate, QTime(23, 59, 59, 999));
    laToDateLabel->Visible = ShowDate;
    laToDate->Visible = ShowDate;
    laToDate->Text = FormatDateAndTime(DateLimit);
    ReportLayout::CopyLogo(imLogo);
}

// Wraps the query as the row source of the report. The report gets a bare pointer while
// Datasource1 owns the source, so both are replaced together; binding again destroys the former
// source.
void TfmAccountsReport::BindDataSource(FbQuery* Accounts)
{
    Datasource1 = std::make_unique<rpt::QueryRowSource>(Accounts);
    RLReport1.Source = Datasource1.get();
}

// Reads the chart and the sums of all accounts up front, so that the row handler can add up
// subtrees in memory instead of querying for each row. Returns false after a failure.
bool TfmAccountsReport::readBalances()
{
    m_chart = AccountTotals::Chart();
    m_totals.clear();
    try {
        FbQuery query(dmData->IBConnection1, dmData->SQLTransaction1);
        m_chart = AccountTotals::ReadChart(&query);
        // Every type of entry and every group counts; with a date, every line
        // of the chosen day: those before the next day at 00:00 (the shown
        // limit, 23:59:59.999, would leave out a line stamped at that very
        // millisecond).
        AccountTotals::LineFilter filter;
        // For 31 March the filter becomes "before 1 April 00:00". Without a date the filter keeps
        // its default.
        if (ShowDate)
            filter.Before = QDateTime(DateLimit.date().addDays(1), QTime(0, 0));
        // Restricts the sums to what this user may see, so the figures can differ between users.
        filter.ViewerID = ViewerID;
        m_totals = AccountTotals::SumsByAccount(&query, filter);
        return true;
    } catch (const std::exception& e) {
        m_totals.clear();
        // The handler is optional; without one the failure shows only in the return value.
        if (dmData->onShowError)
            dmData->onShowError(QStringLiteral("accounting"), BalanceError, ExceptionText(e), false);
        return false;
    }
}

// The row handler adds to the running totals during layout, so they restart here; otherwise
// preparing the same report twice would double them. Returns null when the balances could not be
// read, and the caller then shows no preview.
std::shared_ptr<const rpt::LaidOutDocument> TfmAccountsReport::Prepare()
{
    DebitTotal = 0;
    CreditTotal = 0;
    DebitUnits = 0;
    CreditUnits = 0;
    if (!readBalances())
        return nullptr;
    return std::make_shared<const rpt::LaidOutDocument>(RLReport1.Prepare());
}

void TfmAccountsReport::RLBand1BeforePrint(rpt::ReportBand&, bool&)
{
    lrDate->Text = FormatDateAndTime(dmData->GetServerTime());
}

// Nets the subtree of the row's account and prints the result on one side only. With a credit of
// 700 and a debit of 1000 units the difference is -300, so 300 goes into the debit column and into
// DebitUnits, and the credit side keeps its zero.
void TfmAccountsReport::RLBand3BeforePrint(rpt::ReportBand& Band, bool& PrintIt)
{
    // An empty side reads as a zero in the format of the other figures.
    laDebit->Text = ReportLayout::Amount(0);
    laCredit->Text = ReportLayout::Amount(0);
    // Counts from 1 by query record, including rows that are then not printed: the first is white,
    // the second shaded.
    const int recordNumber = Datasource1->RecNo() + 1;
    Band.Color = recordNumber % 2 == 0 ? EvenRowColor : QColor(Qt::white);

    const int id = Datasource1->Value(QStringLiteral("ACCOUNTID")).toInt();
    const int decimals = AccountTotals::Decimals();
    const AccountTotals::Sums sums = m_chart.SubtreeSums(id, AccountTotals::Chart::Walk::Everything, m_totals);
    const qint64 difference = Money::Difference(sums.Credit, sums.Debit);
    switch (Money::Sign(difference)) {
    case 1:
        laCredit->Text = ReportLayout::Units(difference);
        Money::Add(CreditUnits, difference);
        break;
    case -1:
        // The sign is turned because the column itself already says debit.
        laDebit->Text = ReportLayout::Units(Money::Negate(difference));
        Money::Add(DebitUnits, Money::Negate(difference));
        break;
    default:
        // Balanced over its subtree: not printed.
        PrintIt = false;
    }
    // Derived afresh from the whole units after each row rather than summed as amounts, so
    // rounding does not build up.
    DebitTotal = Money::UnitsToAmount(DebitUnits, decimals);
    CreditTotal = Money::UnitsToAmount(CreditUnits, decimals);
}

// Shows the parent's name, or a dash when the id is 0 or the chart does not hold it. The query of
// RunTrialBalance selects only accounts with parent 0, so its rows show the dash.
void TfmAccountsReport::RLDBText6BeforePrint(rpt::ReportItem&, QString& Text, bool&)
{
    const int parent = Datasource1->Value(QStringLiteral("PARENTACCOUNTID")).toInt();
    const AccountTotals::Node* node = parent == 0 ? nullptr : m_chart.Find(parent);
    Text = node ? node->Name : QStringLiteral("-");
}

// Prints after the rows, when the unit totals are complete. The difference is debit less credit:
// 1000 against 700 gives 300, the reverse gives -300.
void TfmAccountsReport::qrbSummaryBeforePrint(rpt::ReportBand&, bool&)
{
    const int decimals = AccountTotals::Decimals();
    laDebitSummary->Text = ReportLayout::Units(DebitUnits);
    laCreditSummary->Text = ReportLayout::Units(CreditUnits);
    // The sides agree when they are equal to the smallest unit of money.
    const qint64 difference = Money::Difference(DebitUnits, CreditUnits);
    // Both branches set underline and colour, since the item keeps its look from one layout to the
    // next.
    if (difference == 0) {
        laDifference->Text = NoDifference;
        laDifference->Font.setUnderline(false);
        laDifference->Color = Qt::black;
    } else {
        // Three decimals more than the amounts, so that a small difference shows.
        laDifference->Text = Money::FormatUnits(difference, decimals, ReportLayout::Precision() + 3);
        laDifference->Font.setUnderline(true);
        laDifference->Color = QColor(255, 0, 0);
    }
}

// Runs the report from the date dialog to the preview. It ends early, without a report, when the
// chooser window does not exist or the user cancels.
void RunTrialBalance(QWidget* Parent)
{
    delete fmAccountsReport;
    fmAccountsReport = nullptr;
    if (!fmSelAccounts)
        return;

    // The chooser comes back whatever happens below.
    struct ChooserHidden
    {
        ChooserHidden() { fmSelAccounts->SetBranchChooserVisible(false); }
        ~ChooserHidden()
        {
            // Checked again because the dialog runs its own event loop, during which the window
            // may have gone.
            if (fmSelAccounts)
                fmSelAccounts->SetBranchChooserVisible(true);
        }
    } hidden;
    if (fmSelAccounts->exec() != QDialog::Accepted)
        return;

    // Starts only after the dialog has closed, so the user never has to choose under a busy
    // cursor.
    BusyCursor busy;
    auto* report = new TfmAccountsReport();
    fmAccountsReport = report;
    report->Setup(fmSelAccounts->cxDate->isChecked(), fmSelAccounts->deToDate->GetDate().date());
    report->laEntityName->Text = fmMain ? fmMain->Title : QString();
    report->laDebit->Visible = true;
    report->laCredit->Visible = true;
    report->laDebitLabel->Visible = true;
    report->laCreditLabel->Visible = true;
    report->qrbSummary->Visible = true;

    const int userID = fmMain ? fmMain->UserID : 0;
    // A user who has all private groups needs no filter by group; for others, a top-level account
    // must also lie in a group listed for them in UserGroups.
    bool allPrivateGroups = false;
    {
        TGroup groups(dmData->IBConnection1, dmData->SQLTransaction1);
        allPrivateGroups = groups.HasAllPrivateGroups(userID);
    }

    // Nothing the user may not see shows, at any depth: no top-level row and
    // no amount below a row that shows.
    report->ViewerID = userID;

    // This query object belongs to the data module and is used again on each run, so the former
    // result and parameters are dropped before the new text is set.
    FbQuery* accounts = dmData->sqAccountsReport;
    accounts->close();
    accounts->clearParams();
    QString sql = QStringLiteral("select AccountID, Code, AccountName, ParentAccountID, AccountDate, Enabled, "
                                 "Description from Accounts ta where ParentAccountID = 0 and ")
                  + TAccount::VisibleSql(QStringLiteral("ta.AccountID"));
    if (!allPrivateGroups)
        sql += QStringLiteral(" and GroupID in (select GroupID from UserGroups where UserID = :UserID)");
    // In the order of their codes, numbers by their value ("2" before "10").
    accounts->setSql(sql + QStringLiteral(" order by char_length(Code), Code, AccountID"));
    accounts->setParam(QStringLiteral("UserID"), userID);
    report->laAccountTitle->Text = QStringLiteral(": ميزان المراجعة");

    accounts->open();
    report->BindDataSource(accounts);
    const std::shared_ptr<const rpt::LaidOutDocument> document = report->Prepare();
    // Restored by hand, since the object lives until the function returns and the preview would
    // otherwise open under the busy cursor.
    busy.restore();
    if (document)
        ReportPreview::Show(document, true, Parent);
    // Only now, because Prepare reads its rows from this query.
    accounts->close();
}
