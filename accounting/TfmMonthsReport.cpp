/*
 * Builds a printable table of monthly movement and fills it from one database read. The
 * constructor lays out the bands; Execute then writes the header, reads the sums by day into
 * m_days, works out the opening, closing and period figures and puts one date per month into
 * MemDataset1. Prepare lays the report out, and the BeforePrint handlers sum m_days again for the
 * month of the current row. Execute must therefore have returned true before Prepare is called,
 * and m_days must stay unchanged until the layout is done.
 */
#include "TfmMonthsReport.h"

#include "ErrorText.h"
#include "FbQuery.h"
#include "Formatting.h"
#include "LedgerReport.h"
#include "ReportLayout.h"
#include "TdmData.h"
#include "TfmMain.h"


#include <algorithm>

TfmMonthsReport* fmMonthsReport = nullptr;

namespace {

const QString BalanceError = QStringLiteral("حدث خطأ أثناء قراءة الرصيد");
const QString OpeningCaption = QStringLiteral("الرصيد اﻹفتتاحي");
const QString ClosingCaption = QStringLiteral("رصيد آخر المدة");
const QColor DebitColor(0, 128, 0);
const QColor CreditColor(255, 0, 0);

using ReportLayout::Column;
using ReportLayout::LeftToRight;

// Right to left on the 190 mm wide printable area of a portrait A4 page.
constexpr Column MonthColumn{150, 40};
// Each column ends where its right-hand neighbour begins: 105 + 45 = 150, 60 + 45 = 105 and 10 +
// 50 = 60. A change to one width has to be carried into the columns to its left.
constexpr Column DebitColumn{105, 45};
constexpr Column CreditColumn{60, 45};
constexpr Column DiffColumn{10, 50};
constexpr double RowHeight = 7;

QRectF cell(const Column& C, double Top = 0, double Height = RowHeight)
{
    return ReportLayout::Cell(C, Top, Height);
}

// The size and side of a balance, green for debit and red for credit.
void showBalance(rpt::ReportItem* Item, const AccountTotals::Sums& Sums)
{
    const qint64 net = Sums.Net();
    Item->Text = ReportLayout::UnitsWithSide(net);
    switch (Money::Sign(net)) {
    case 1:
        Item->Color = DebitColor;
        break;
    case -1:
        Item->Color = CreditColor;
        break;
    default:
        // The same item is printed for one month after another, so a zero balance has to reset the
        // colour or it would keep the green or red of the row before.
        Item->Color = Qt::black;
    }
}

QDate firstOfMonth(const QDate& Day)
{
    return QDate(Day.year(), Day.month(), 1);
}

// The sums of the days in [From, Before).
AccountTotals::Sums daysBetween(const AccountTotals::Days& Days, const QDate& From, const QDate& Before)
{
    AccountTotals::Sums s;
    // The days are ordered by date, so the walk starts at the first day not before From and stops
    // at Before. When Before is not later than From nothing is added and the sums stay as
    // constructed.
    for (auto it = Days.ByDay.lowerBound(From); it != Days.ByDay.constEnd() && it.key() < Before; ++it)
        s += it.value();
    return s;
}

} // namespace

TfmMonthsReport::TfmMonthsReport(QObject* parent)
    : PeriodReport(parent)
{
    buildReport();
}

TfmMonthsReport::~TfmMonthsReport()
{
    // The global is cleared only while it still points here, so destroying an older report does
    // not wipe the pointer to a newer one.
    if (fmMonthsReport == this)
        fmMonthsReport = nullptr;
}

void TfmMonthsReport::buildReport()
{
    const double width = startReport(QStringLiteral("الحركة بالشهور"), 46);
    QFont bold = rlValuesReport.Font;
    bold.setBold(true);
    auto caption = [&](const QString& Name, const QString& Text, double Right, double Top, double Width) {
        return ReportLayout::AddCaption(RLBand1, Name, Text, Right, Top, Width);
    };
    caption(QStringLiteral("laOpeningLabel"), OpeningCaption, width, 34, 32);
    // On a width of 190 mm this box runs from 98 to 156 and the closing one from 3 to 61, each to
    // the left of its caption. OpeningCaption is only a first text; Execute replaces it through
    // showBalance.
    laOpeningBalance = RLBand1->AddLabel(QStringLiteral("laOpeningBalance"), QRectF(width - 92, 34, 58, 6),
                                         OpeningCaption);
    laOpeningBalance->ShrinkToFit = true;
    laOpeningBalance->Font = bold;
    caption(QStringLiteral("laClosingLabel"), ClosingCaption, width - 95, 34, 32);
    laClosingBalance = RLBand1->AddLabel(QStringLiteral("laClosingBalance"), QRectF(width - 187, 34, 58, 6),
                                         ClosingCaption);
    laClosingBalance->ShrinkToFit = true;
    laClosingBalance->Font = bold;

    // ---- Column headings ----
    RLBand2 = rlValuesReport.AddBand(rpt::BandKind::ColumnHeader, QStringLiteral("RLBand2"), 8);
    RLBand2->Color = QColor(217, 207, 207);
    const struct { const char* name; Column column; const char* text; } headings[] = {
        {"laMonthLabel", MonthColumn, "شهر"},
        {"laDebitLabel", DebitColumn, "المدين"},
        {"laCreditLabel", CreditColumn, "الدائن"},
        {"laDiffLabel", DiffColumn, "المجموع"},
    };
    for (const auto& h : headings) {
        rpt::ReportItem* item = RLBand2->AddLabel(QString::fromLatin1(h.name), cell(h.column, 0, 8),
                                                  QString::fromUtf8(h.text));
        item->Font = bold;
        item->Alignment = Qt::AlignCenter;
    }

    // ---- One month ----
    rlbBand = rlValuesReport.AddBand(rpt::BandKind::Detail, QStringLiteral("rlbBand"), RowHeight + 0.5);
    laDate = rlbBand->AddField(QStringLiteral("laDate"), cell(MonthColumn), QStringLiteral("DateField"));
    LeftToRight(laDate);
    laDebit = rlbBand->AddLabel(QStringLiteral("laDebit"), cell(DebitColumn), QString());
    LeftToRight(laDebit);
    laCredit = rlbBand->AddLabel(QStringLiteral("laCredit"), cell(CreditColumn), QString());
    LeftToRight(laCredit);
    laDiff = rlbBand->AddLabel(QStringLiteral("laDiff"), cell(DiffColumn), QString());
    laDiff->Alignment = Qt::AlignCenter;
    rpt::ReportItem* separator = rlbBand->AddItem(rpt::ItemKind::Line, QStringLiteral("RLDraw1"),
                                                  QRectF(0, RowHeight + 0.2, width, 0));
    separator->LineStyle = Qt::DotLine;
    separator->LineWidthMm = 0.1;
    // The amounts of a row are plain labels without a field, so this handler has to write them
    // before each row is printed.
    rlbBand->BeforePrint = [this](rpt::ReportBand& Band, bool& PrintIt) { rlbBandBeforePrint(Band, PrintIt); };
    laDate->BeforePrint = [this](rpt::ReportItem& Item, QString& Text, bool& PrintIt) {
        laDateBeforePrint(Item, Text, PrintIt);
    };

    // ---- The period's totals ----
    RLBand4 = rlValuesReport.AddBand(rpt::BandKind::Summary, QStringLiteral("RLBand4"), 10);
    rpt::ReportItem* line = RLBand4->AddItem(rpt::ItemKind::Line, QStringLiteral("RLDraw2"), QRectF(0, 0.5, width, 0));
    line->LineWidthMm = 0.4;
    rpt::ReportItem* total = RLBand4->AddLabel(QStringLiteral("laPeriodLabel"), cell(MonthColumn, 1, 8),
                                               QStringLiteral("مجموع الفترة"));
    total->Font = bold;
    total->Alignment = Qt::AlignCenter;
    laDebitTotal = RLBand4->AddLabel(QStringLiteral("laDebitTotal"), cell(DebitColumn, 1, 8), QString());
    laDebitTotal->ShrinkToFit = true;
    laCreditTotal = RLBand4->AddLabel(QStringLiteral("laCreditTotal"), cell(CreditColumn, 1, 8), QString());
    laCreditTotal->ShrinkToFit = true;
    laTotal = RLBand4->AddLabel(QStringLiteral("laTotal"), cell(DiffColumn, 1, 8), QString());
    laTotal->ShrinkToFit = true;
    // laTotal is left out because showBalance gives it an amount together with its side, not a
    // bare number.
    for (rpt::ReportItem* item : {laDebitTotal, laCreditTotal})
        LeftToRight(item);
    // This comes after LeftToRight, so the centring set here is the alignment that holds.
    for (rpt::ReportItem* item : {laDebitTotal, laCreditTotal, laTotal}) {
        item->Font = bold;
        item->Alignment = Qt::AlignCenter;
    }

    // ---- Footer ----
    RLBand5 = rlValuesReport.AddBand(rpt::BandKind::PageFooter, QStringLiteral("RLBand5"), 14);
    imLogo = ReportLayout::AddLogo(RLBand5);
}

bool TfmMonthsReport::Execute(const QString& EntityTitle, const QString& Caption, const QString& AccountIDs,
                              const QString& BranchIDs, bool IncludeArchive, const QDate& FromDate,
                              const QDate& ToDate)
{
    // The parameters hide the members of the same name, so the members need this-> here. Below,
    // the plain names mean the parameters.
    this->AccountIDs = AccountIDs;
    this->BranchIDs = BranchIDs;
    this->IncludeArchive = IncludeArchive;
    this->ToDate = ToDate;
    ReportLayout::CopyLogo(imLogo);
    rlTitle->Text = EntityTitle;
    lrDate->Text = FormatDateAndTime(dmData->GetServerTime());

    QString caption = Caption;
    // With no caption given, one is looked up for the selection. If that is empty too, laAccounts
    // keeps the text it had.
    if (caption.isEmpty())
        caption = AccountTotals::SingleAccountCaption(AccountTotals::CaptionIDs(AccountIDs, BranchIDs));
    if (!caption.isEmpty())
        laAccounts->Text = caption;

    const QDate firstMonth = firstOfMonth(FromDate);
    // From 10 March to 5 May gives 1 March and 1 June, so the header shows 1 March to 31 May, the
    // span of the rows. The balances and totals below still use the exact days.
    const QDate afterLastMonth = firstOfMonth(ToDate).addMonths(1);
    laFrom->Text = FormatDate(firstMonth);
    laTo->Text = FormatDate(afterLastMonth.addDays(-1));
    laCurrency->Text = fmMain ? fmMain->CurrencyUnit : QString();

    // One read: the lines before the first day that any figure needs, and
    // every day from there up to the last one any figure needs.
    Ledger::AccountSelection selection = Ledger::ParseSelection(AccountIDs, BranchIDs);
    // Normally this is firstMonth. The other bound matters when the range is reversed: from 10 May
    // to 5 March gives first = 6 March and end = 10 May, so both the opening and the closing
    // balance can still be summed.
    const QDate first = std::min(firstMonth, ToDate.addDays(1));
    const QDate end = std::max(afterLastMonth, FromDate);
    m_days = AccountTotals::Days();
    // The account lists were parsed before this block, so a malformed list reaches the caller as
    // an exception, while a failing read ends in the error dialog and false.
    try {
        FbQuery query(dmData->IBConnection1, dmData->SQLTransaction1);
        selection.ViewerID = AccountTotals::ViewerID();
        m_days = AccountTotals::SumsByDay(&query, selection, IncludeArchive, first, end.addDays(-1), false);
    } catch (const std::exception& e) {
        m_days = AccountTotals::Days();
        if (dmData->onShowError)
            dmData->onShowError(QStringLiteral("accounting"), BalanceError, ExceptionText(e), false);
        return false;
    }

    // Before holds what precedes first, so the days up to FromDate are still to be added. With
    // FromDate on 10 March these are 1 to 9 March.
    AccountTotals::Sums opening = m_days.Before;
    opening += daysBetween(m_days, first, FromDate);
    showBalance(laOpeningBalance, opening);
    AccountTotals::Sums closing = m_days.Before;
    closing += daysBetween(m_days, first, ToDate.addDays(1));
    showBalance(laClosingBalance, closing);
    // Both end days count, hence the day after ToDate as the open end. The rows may add up to more
    // than this: for a period starting on 10 March the March row also holds 1 to 9 March.
    const AccountTotals::Sums period = daysBetween(m_days, FromDate, ToDate.addDays(1));
    laDebitTotal->Text = ReportLayout::Units(period.Debit);
    laCreditTotal->Text = ReportLayout::Units(period.Credit);
    showBalance(laTotal, period);

    // The first day of every month from FromDate's to ToDate's.
    MemDataset1.Clear();
    // A reversed range gives no rows. Since month is always the first of a month, addMonths never
    // has to shorten the day, and the month of ToDate is still included.
    if (FromDate <= ToDate)
        for (QDate month = firstMonth; month <= ToDate; month = month.addMonths(1))
            MemDataset1.AddRow({month});
    return true;
}

std::shared_ptr<const rpt::LaidOutDocument> TfmMonthsReport::Prepare()
{
    // The layout runs the BeforePrint handlers, which read MemDataset1 and m_days as the last
    // Execute left them.
    return std::make_shared<const rpt::LaidOutDocument>(rlValuesReport.Prepare());
}

void TfmMonthsReport::rlbBandBeforePrint(rpt::ReportBand&, bool&)
{
    // The whole calendar month, even in the first and the last month.
    const QDate month = MemDataset1.Value(QStringLiteral("DateField")).toDate();
    // The end is open, so the first day of the next month belongs to the next row and no day is
    // counted twice.
    const AccountTotals::Sums sums = daysBetween(m_days, month, month.addMonths(1));
    laDebit->Text = ReportLayout::Units(sums.Debit);
    laCredit->Text = ReportLayout::Units(sums.Credit);
    showBalance(laDiff, sums);
}

void TfmMonthsReport::laDateBeforePrint(rpt::ReportItem&, QString& Text, bool&)
{
    // The row stores the first day of its month. Midnight is added because the formatter is given
    // a date with a time, and the format leaves the day out.
    Text = FormatDateText(QStringLiteral("yyyy-mm"),
                          QDateTime(MemDataset1.Value(QStringLiteral("DateField")).toDate(), QTime(0, 0)));
}
