/*
 * Prints the running balance of a selection of accounts, one row per day. Execute fills the
 * header, reads the sums by day into m_days and adds one dataset row for each day of the range.
 * Prepare then sets Opening back to the balance before the range and lays the report out, during
 * which RLBand3BeforePrint works out each row and hands its closing balance to the next through
 * Opening. The rows must therefore be visited in date order, once each, and a layout must start
 * through Prepare, after a successful Execute.
 */
#include "TfmAccountValuesRep.h"

#include "ErrorText.h"
#include "FbQuery.h"
#include "Formatting.h"
#include "LedgerReport.h"
#include "ReportLayout.h"
#include "TdmData.h"
#include "TfmMain.h"


#include <cmath>

TfmAccountValuesRep* fmAccountValuesRep = nullptr;

namespace {

const QString BalanceError = QStringLiteral("حدث خطأ أثناء قراءة الرصيد");
const QString DebitWord = QStringLiteral("مدين");
const QString CreditWord = QStringLiteral("دائن");

using ReportLayout::Column;
using ReportLayout::LeftToRight;

// Right to left on the 190 mm wide printable area of a portrait A4 page; a
// balance is its amount and its side word.
constexpr Column DayColumn{160, 30};
// The amount covers 120 to 148 and its side word 108 to 120, directly to its left; the closing
// pair is arranged the same way.
constexpr Column OpeningColumn{120, 28};
constexpr Column OpeningSideColumn{108, 12};
constexpr Column ClosingColumn{68, 28};
constexpr Column ClosingSideColumn{56, 12};
constexpr Column DiffColumn{0, 52};
constexpr double RowHeight = 7;

QRectF cell(const Column& C, double Top = 0, double Height = RowHeight)
{
    return ReportLayout::Cell(C, Top, Height);
}

// A balance as its size with the configured decimals and its side word
// ("-" for none).
void showBalance(rpt::ReportItem* Amount, rpt::ReportItem* Side, qint64 Balance)
{
    // A balance of -1250 units prints as the size 1250 with the credit word; a positive one gets
    // the debit word.
    Amount->Text = ReportLayout::Units(Balance < 0 ? Money::Negate(Balance) : Balance);
    const int sign = Money::Sign(Balance);
    Side->Text = sign > 0 ? DebitWord : sign < 0 ? CreditWord : QStringLiteral("-");
}

} // namespace

TfmAccountValuesRep::TfmAccountValuesRep(QObject* parent)
    : PeriodReport(parent)
{
    // The item pointers have no initial values, so the bands are built before anything else can
    // use them.
    buildReport();
}

TfmAccountValuesRep::~TfmAccountValuesRep()
{
    // Clears the global only while it still points here, so deleting an older report does not drop
    // a newer one stored in the meantime.
    if (fmAccountValuesRep == this)
        fmAccountValuesRep = nullptr;
}

void TfmAccountValuesRep::buildReport()
{
    const double width = startReport(QStringLiteral("اﻷرصدة اليومية"), 46);
    QFont bold = rlValuesReport.Font;
    bold.setBold(true);
    auto caption = [&](const QString& Name, const QString& Text, double Right, double Top, double Width) {
        return ReportLayout::AddCaption(RLBand1, Name, Text, Right, Top, Width);
    };
    caption(QStringLiteral("laAccountValueLabel"), QStringLiteral("الرصيد الحالي"), width, 34, 28);
    // Measured from the right edge: with a width of 190 the amount covers 122 to 160 and the side
    // word 104 to 120.
    laAccountValue = RLBand1->AddLabel(QStringLiteral("laAccountValue"), QRectF(width - 68, 34, 38, 6), QString());
    LeftToRight(laAccountValue, Qt::AlignRight | Qt::AlignVCenter);
    laAccountValue->Font = bold;
    laCreditDebit = RLBand1->AddLabel(QStringLiteral("laCreditDebit"), QRectF(width - 86, 34, 16, 6), QString());
    laCreditDebit->Font = bold;

    // ---- Column headings ----
    RLBand2 = rlValuesReport.AddBand(rpt::BandKind::ColumnHeader, QStringLiteral("RLBand2"), 8);
    RLBand2->Color = QColor(217, 207, 207);
    // The two balance headings span the amount and its side word together: the opening one starts
    // at 108 and is 120 + 28 - 108 = 40 wide.
    const struct { const char* name; Column column; const char* text; } headings[] = {
        {"laDayLabel", DayColumn, "يوم"},
        {"laOpeningLabel", {OpeningSideColumn.Left, OpeningColumn.Left + OpeningColumn.Width - OpeningSideColumn.Left},
         "رصيد أول المدة"},
        {"laClosingLabel", {ClosingSideColumn.Left, ClosingColumn.Left + ClosingColumn.Width - ClosingSideColumn.Left},
         "رصيد آخر المدة"},
        {"laDiffLabel", DiffColumn, "مجموع الحركة لليوم"},
    };
    for (const auto& h : headings) {
        rpt::ReportItem* item = RLBand2->AddLabel(QString::fromLatin1(h.name), cell(h.column, 0, 8),
                                                  QString::fromUtf8(h.text));
        item->Font = bold;
        item->Alignment = Qt::AlignCenter;
    }

    // ---- One day ----
    RLBand3 = rlValuesReport.AddBand(rpt::BandKind::Detail, QStringLiteral("RLBand3"), RowHeight + 0.5);
    RLDBText1 = RLBand3->AddField(QStringLiteral("RLDBText1"), cell(DayColumn), QStringLiteral("DateField"));
    LeftToRight(RLDBText1);
    // The balance labels have no dataset field; RLBand3BeforePrint writes their texts for each
    // row.
    laOpening = RLBand3->AddLabel(QStringLiteral("laOpening"), cell(OpeningColumn), QString());
    LeftToRight(laOpening, Qt::AlignRight | Qt::AlignVCenter);
    laOpeningCreditDebit = RLBand3->AddLabel(QStringLiteral("laOpeningCreditDebit"), cell(OpeningSideColumn), QString());
    laClosing = RLBand3->AddLabel(QStringLiteral("laClosing"), cell(ClosingColumn), QString());
    LeftToRight(laClosing, Qt::AlignRight | Qt::AlignVCenter);
    laClosingCreditDebit = RLBand3->AddLabel(QStringLiteral("laClosingCreditDebit"), cell(ClosingSideColumn), QString());
    laDiff = RLBand3->AddLabel(QStringLiteral("laDiff"), cell(DiffColumn), QString());
    laDiff->Alignment = Qt::AlignCenter;
    rpt::ReportItem* separator = RLBand3->AddItem(rpt::ItemKind::Line, QStringLiteral("RLDraw1"),
                                                  QRectF(0, RowHeight + 0.2, width, 0));
    separator->LineStyle = Qt::DotLine;
    separator->LineWidthMm = 0.1;
    // Called during layout: the band handler computes the row and decides whether it prints, the
    // item handler only formats the date.
    RLBand3->BeforePrint = [this](rpt::ReportBand& Band, bool& PrintIt) { RLBand3BeforePrint(Band, PrintIt); };
    RLDBText1->BeforePrint = [this](rpt::ReportItem& Item, QString& Text, bool& PrintIt) {
        RLDBText1BeforePrint(Item, Text, PrintIt);
    };

    // ---- Footer ----
    RLBand4 = rlValuesReport.AddBand(rpt::BandKind::PageFooter, QStringLiteral("RLBand4"), 14);
    ReportLayout::AddPageNumbers(RLBand4, width, 1, 6, QStringLiteral("صفحة"), 14, QStringLiteral("من"));
    imLogo = ReportLayout::AddLogo(RLBand4);
}

bool TfmAccountValuesRep::Execute(const QString& EntityTitle, const QString& AccountsCaption,
                                  const QString& AccountIDs, const QString& BranchIDs, const QDate& FromDate,
                                  const QDate& ToDate)
{
    ReportLayout::CopyLogo(imLogo);
    this->AccountIDs = AccountIDs;
    this->BranchIDs = BranchIDs;
    this->ToDate = ToDate;
    rlTitle->Text = EntityTitle;
    lrDate->Text = FormatDateAndTime(dmData->GetServerTime());

    // Stands outside the try block, so an exception for a malformed id list reaches the caller
    // instead of the error dialog.
    Ledger::AccountSelection selection = Ledger::ParseSelection(AccountIDs, BranchIDs);
    QString caption = AccountsCaption;
    if (caption.isEmpty())
        caption = AccountTotals::SingleAccountCaption(AccountTotals::CaptionIDs(AccountIDs, BranchIDs));
    laAccounts->Text = caption;
    laFrom->Text = FormatDate(FromDate);
    laTo->Text = FormatDate(ToDate);
    laCurrency->Text = fmMain ? fmMain->CurrencyUnit : QString();

    // Every type of entry counts: the lines before the range (the opening),
    // each day of it, and those after it (for the current balance).
    m_days = AccountTotals::Days();
    try {
        FbQuery query(dmData->IBConnection1, dmData->SQLTransaction1);
        // The viewer must be in the selection before SumsByDay receives it.
        selection.ViewerID = AccountTotals::ViewerID();
        m_days = AccountTotals::SumsByDay(&query, selection, true, FromDate, ToDate, true);
    } catch (const std::exception& e) {
        m_days = AccountTotals::Days();
        if (dmData->onShowError)
            dmData->onShowError(QStringLiteral("accounting"), BalanceError, ExceptionText(e), false);
        return false;
    }
    // The current balance also counts the lines after the range. With 1000 before, +200 and -50
    // inside and 300 after, it is 1450, while the last row closes at 1150.
    AccountTotals::Sums current = m_days.Before;
    for (const AccountTotals::Sums& day : std::as_const(m_days.ByDay))
        current += day;
    current += m_days.After;
    showBalance(laAccountValue, laCreditDebit, current.Net());
    // Kept apart from Opening, which moves on with every row during layout.
    m_opening = m_days.Before.Net();
    Opening = m_opening;

    MemDataset1.Clear();
    // Both ends are included: equal dates give one row, and a first day after the last gives none.
    for (QDate day = FromDate; day <= ToDate; day = day.addDays(1))
        MemDataset1.AddRow({day});
    return true;
}

std::shared_ptr<const rpt::LaidOutDocument> TfmAccountValuesRep::Prepare()
{
    // The previous layout left the last closing balance here; without this line a second layout
    // would start from it.
    Opening = m_opening;
    return std::make_shared<const rpt::LaidOutDocument>(rlValuesReport.Prepare());
}

// Example: with Opening 1000 and no movement, a middle day closes at 1000 and is left out; a next
// day of -1500 shows 1000 debit, closes at 500 credit and passes -500 on.
void TfmAccountValuesRep::RLBand3BeforePrint(rpt::ReportBand&, bool& PrintIt)
{
    const QDate day = MemDataset1.Value(QStringLiteral("DateField")).toDate();
    showBalance(laOpening, laOpeningCreditDebit, Opening);
    // A day without lines has no entry in the map and gets default sums.
    const qint64 movement = m_days.ByDay.value(day).Net();
    const qint64 closing = Money::Sum(Opening, movement);
    showBalance(laClosing, laClosingCreditDebit, closing);
    // The test is on the net movement, so a day whose debits and credits cancel out is also left
    // out unless it is the first or the last.
    PrintIt = MemDataset1.RecNo() == 0 || day == ToDate || movement != 0;
    laDiff->Text = ReportLayout::UnitsWithSide(movement);
    // Done for rows that are not printed too; their movement is zero, so the balance carried on is
    // unchanged.
    Opening = closing;
}

void TfmAccountValuesRep::RLDBText1BeforePrint(rpt::ReportItem&, QString& Text, bool&)
{
    Text = FormatDate(MemDataset1.Value(QStringLiteral("DateField")).toDate());
}
