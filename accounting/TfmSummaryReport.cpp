/*
 * Builds and fills the printed balances summary. The constructor lays out the bands once and hooks
 * handlers to them; BindDataSource then attaches the table and the window that owns the exact
 * sums, and Execute picks the column layout, adds up the account rows and fills the sums band.
 * Prepare runs the layout, during which the handlers write the text of each row, and Preview shows
 * the result. Amounts come from the owner by the table's current record, so both the summing and
 * the printing depend on where the table's cursor stands.
 */
#include "TfmSummaryReport.h"

#include "AccountTotals.h"
#include "Money.h"

#include "Formatting.h"
#include "LedgerReport.h"
#include "ReportLayout.h"
#include "ReportPreview.h"
#include "TdmData.h"
#include "TfmMain.h"
#include "TfmSummaryData.h"


#include <cmath>

TfmSummaryReport* fmSummaryReport = nullptr;

namespace {

using ReportLayout::Column;
using ReportLayout::LeftToRight;


// Columns right to left on the 190 mm wide printable area of a portrait A4
// page: with the parent column of the first-level summary, and without it.
struct Columns
{
    // Each pair is a left edge and a width in millimetres, and neighbours must meet without a gap.
    // With the parent column: Total 0 to 32, Credit to 60, Debit to 88, Name to 134, Code to 156,
    // Parent to 190. A change to one width therefore moves every column to its right.
    Column Parent, Code, Name, Debit, Credit, Total;
};
constexpr Columns WithParentColumns{{156, 34}, {134, 22}, {88, 46}, {60, 28}, {32, 28}, {0, 32}};
// The parent column has no width here, and its 34 mm are shared out among the other five: 35 + 30
// + 30 + 68 + 27 = 190.
constexpr Columns PlainColumns{{156, 0}, {163, 27}, {95, 68}, {65, 30}, {35, 30}, {0, 35}};

// Shared by the detail cells, the height of the detail band and the position of the dotted line,
// so that they change together.
constexpr double RowHeight = 6.5;
const QColor HeaderColor(217, 207, 207);

QRectF cell(const Column& C, double Top = 0, double Height = RowHeight)
{
    return ReportLayout::Cell(C, Top, Height);
}


} // namespace

TfmSummaryReport::TfmSummaryReport(QObject* parent)
    : QObject(parent)
{
    buildReport();
}

// Clears the global pointer only while it still points to this report, so that destroying an older
// report does not drop a newer one.
TfmSummaryReport::~TfmSummaryReport()
{
    if (fmSummaryReport == this)
        fmSummaryReport = nullptr;
}

// Creates every band and item once. Items that belong to a column are added with an empty
// rectangle and get their place from placeColumns, which uses all of them and so has to be the
// last step. The handlers capture this and read the fields at print time, so they see what Execute
// has set by then.
void TfmSummaryReport::buildReport()
{
    rlSummaryReport.Title = QStringLiteral("تقرير تجميعي");
    rlSummaryReport.Page = rpt::PageSetup::A4Portrait();
    const double width = rlSummaryReport.Page.PrintableRectMm().width();
    QFont bold = rlSummaryReport.Font;
    bold.setBold(true);

    // ---- Title ----
    RLBand1 = rlSummaryReport.AddBand(rpt::BandKind::Title, QStringLiteral("RLBand1"), 36);
    rpt::ReportItem* frame = RLBand1->AddItem(rpt::ItemKind::Frame, QStringLiteral("RLDraw1"),
                                              QRectF(0, 0, width, 34));
    frame->LineWidthMm = 0.3;
    const ReportLayout::TitleLines titles = ReportLayout::AddTitleLines(
        RLBand1, 30, 2, width - 60, QStringLiteral("rlTitle"), QStringLiteral("rlReportTitle"), QString());
    rlTitle = titles.Entity;
    rlReportTitle = titles.Title;
    lrDate = RLBand1->AddLabel(QStringLiteral("lrDate"), QRectF(2, 2, 50, 6), QString());
    LeftToRight(lrDate, Qt::AlignLeft | Qt::AlignVCenter);
    // Callers pass the caption's left edge, which is where its value ends. On a width of 190,
    // laFrom covers 140 to 174 and its caption starts at 174; laTo covers 90 to 124 and its
    // caption starts at 124.
    auto caption = [&](const QString& Name, const QString& Text, double Left, double Top) {
        return ReportLayout::AddCaption(RLBand1, Name, Text, Left + 14, Top, 14);
    };
    caption(QStringLiteral("laFromLabel"), QStringLiteral("من"), width - 16, 21);
    laFrom = RLBand1->AddLabel(QStringLiteral("laFrom"), QRectF(width - 50, 21, 34, 6), QString());
    LeftToRight(laFrom, Qt::AlignRight | Qt::AlignVCenter);
    caption(QStringLiteral("laToLabel"), QStringLiteral("إلى"), width - 66, 21);
    laTo = RLBand1->AddLabel(QStringLiteral("laTo"), QRectF(width - 100, 21, 34, 6), QString());
    LeftToRight(laTo, Qt::AlignRight | Qt::AlignVCenter);
    caption(QStringLiteral("laCurrencyLabel"), QStringLiteral("العملة"), 40, 21);
    laCurrency = RLBand1->AddLabel(QStringLiteral("laCurrency"), QRectF(2, 21, 38, 6), QString());
    RLBand1->BeforePrint = [this](rpt::ReportBand& Band, bool& PrintIt) { RLBand1BeforePrint(Band, PrintIt); };

    // ---- Page line, above the headings of every page ----
    RLBand3 = rlSummaryReport.AddBand(rpt::BandKind::ColumnHeader, QStringLiteral("RLBand3"), 6);
    ReportLayout::AddPageNumbers(RLBand3, width, 0, 6, QStringLiteral("صفحة"), 12, QStringLiteral("من"));

    // ---- Column headings ----
    RLBand2 = rlSummaryReport.AddBand(rpt::BandKind::ColumnHeader, QStringLiteral("RLBand2"), 8);
    RLBand2->Color = HeaderColor;
    auto heading = [&](const QString& Name, const QString& Text) {
        rpt::ReportItem* item = RLBand2->AddLabel(Name, QRectF(), Text);
        item->Font = bold;
        item->Alignment = Qt::AlignCenter;
        return item;
    };
    laParentLabel = heading(QStringLiteral("laParentLabel"), QStringLiteral("الفرع"));
    laCode = heading(QStringLiteral("laCode"), QStringLiteral("الرمز"));
    laName = heading(QStringLiteral("laName"), QStringLiteral("الحساب"));
    laDebit = heading(QStringLiteral("laDebit"), QStringLiteral("مدين"));
    laCredit = heading(QStringLiteral("laCredit"), QStringLiteral("دائن"));
    laTotal = heading(QStringLiteral("laTotal"), QStringLiteral("الرصيد"));

    // ---- One row ----
    rlbDetails = rlSummaryReport.AddBand(rpt::BandKind::Detail, QStringLiteral("rlbDetails"), RowHeight + 0.5);
    laParent = rlbDetails->AddLabel(QStringLiteral("laParent"), QRectF(), QString());
    laParent->Font = bold;
    dbCode = rlbDetails->AddField(QStringLiteral("dbCode"), QRectF(), QStringLiteral("AccountCode"));
    LeftToRight(dbCode);
    dbAccountName = rlbDetails->AddField(QStringLiteral("dbAccountName"), QRectF(), QStringLiteral("AccountName"));
    // A long name wraps inside its cell; the row grows to hold it.
    dbAccountName->WordWrap = true;
    dbAccountName->Stretch = true;
    dbDebit = rlbDetails->AddField(QStringLiteral("dbDebit"), QRectF(), QStringLiteral("Debit"));
    LeftToRight(dbDebit);
    dbCredit = rlbDetails->AddField(QStringLiteral("dbCredit"), QRectF(), QStringLiteral("Credit"));
    LeftToRight(dbCredit);
    dbTotal = rlbDetails->AddField(QStringLiteral("dbTotal"), QRectF(), QStringLiteral("Total"));
    // In the net view this item moves into the debit or credit column, which is narrower than its
    // own (30 against 35 mm, or 28 against 32), so a long figure may have to shrink.
    dbTotal->ShrinkToFit = true;
    dbTotal->Alignment = Qt::AlignCenter;
    // The band is 7 mm high and the cells end at 6.5 mm, so the line at 6.7 mm runs below the text
    // and still inside the band.
    rpt::ReportItem* separator = rlbDetails->AddItem(rpt::ItemKind::Line, QStringLiteral("RLDraw2"),
                                                     QRectF(0, RowHeight + 0.2, width, 0));
    separator->LineStyle = Qt::DotLine;
    separator->LineWidthMm = 0.1;
    rlbDetails->BeforePrint = [this](rpt::ReportBand& Band, bool& PrintIt) { rlbDetailsBeforePrint(Band, PrintIt); };
    dbAccountName->BeforePrint = [this](rpt::ReportItem& Item, QString& Text, bool& PrintIt) {
        dbAccountNameBeforePrint(Item, Text, PrintIt);
    };
    dbDebit->BeforePrint = [this](rpt::ReportItem& Item, QString& Text, bool& PrintIt) {
        dbDebitBeforePrint(Item, Text, PrintIt);
    };
    dbCredit->BeforePrint = [this](rpt::ReportItem& Item, QString& Text, bool& PrintIt) {
        dbCreditBeforePrint(Item, Text, PrintIt);
    };
    dbTotal->BeforePrint = [this](rpt::ReportItem& Item, QString& Text, bool& PrintIt) {
        dbTotalBeforePrint(Item, Text, PrintIt);
    };

    // ---- Sums of the net view (hidden until Execute shows them) ----
    baTotal = rlSummaryReport.AddBand(rpt::BandKind::Summary, QStringLiteral("baTotal"), 10);
    baTotal->Visible = false;
    rpt::ReportItem* line = baTotal->AddItem(rpt::ItemKind::Line, QStringLiteral("RLDraw3"), QRectF(0, 0.5, width, 0));
    line->LineWidthMm = 0.4;
    rpt::ReportItem* totalLabel = baTotal->AddLabel(QStringLiteral("laTotalLabel"), QRectF(), QStringLiteral("المجموع"));
    totalLabel->Font = bold;
    totalLabel->Alignment = Qt::AlignCenter;
    laDebitTotal = baTotal->AddLabel(QStringLiteral("laDebitTotal"), QRectF(), QString());
    laDebitTotal->ShrinkToFit = true;
    laCreditTotal = baTotal->AddLabel(QStringLiteral("laCreditTotal"), QRectF(), QString());
    laCreditTotal->ShrinkToFit = true;
    laTotalValue = baTotal->AddLabel(QStringLiteral("laTotalValue"), QRectF(), QString());
    laTotalValue->ShrinkToFit = true;
    for (rpt::ReportItem* item : {laDebitTotal, laCreditTotal, laTotalValue}) {
        item->Font = bold;
        item->Alignment = Qt::AlignCenter;
    }
    // Unlike the two sums beside it, which are bare figures, this one is written with its side
    // word.
    laTotalValue->RightToLeft = true;

    // ---- Footer ----
    RLBand4 = rlSummaryReport.AddBand(rpt::BandKind::PageFooter, QStringLiteral("RLBand4"), 14);
    imLogo = ReportLayout::AddLogo(RLBand4);

    placeColumns(false);
}

// Moves headings, detail cells and sums together, so that they stay aligned in either layout.
// Headings are 8 mm high, and the sums start 1 mm down to clear the line at the top of their band.
// Only the parent heading is shown or hidden here; Execute does the same for the parent cell of
// the rows.
void TfmSummaryReport::placeColumns(bool WithParent)
{
    const Columns& c = WithParent ? WithParentColumns : PlainColumns;
    laParentLabel->Rect = cell(c.Parent, 0, 8);
    laParentLabel->Visible = WithParent;
    laCode->Rect = cell(c.Code, 0, 8);
    laName->Rect = cell(c.Name, 0, 8);
    laDebit->Rect = cell(c.Debit, 0, 8);
    laCredit->Rect = cell(c.Credit, 0, 8);
    laTotal->Rect = cell(c.Total, 0, 8);
    laParent->Rect = cell(c.Parent);
    dbCode->Rect = cell(c.Code);
    dbAccountName->Rect = cell(c.Name);
    dbDebit->Rect = cell(c.Debit);
    dbCredit->Rect = cell(c.Credit);
    dbTotal->Rect = cell(c.Total);
    // This label has no field of its own and is found by name, so the name must stay the same as
    // in buildReport.
    baTotal->Item(QStringLiteral("laTotalLabel"))->Rect = cell(c.Name, 1, 8);
    laDebitTotal->Rect = cell(c.Debit, 1, 8);
    laCreditTotal->Rect = cell(c.Credit, 1, 8);
    laTotalValue->Rect = cell(c.Total, 1, 8);
}

// Has to come before Execute, which sums the rows of this table. Table and owner must both outlive
// the printing, because the row handlers read through these pointers.
void TfmSummaryReport::BindDataSource(rpt::TableRowSource* Table, const TfmSummaryData* Owner)
{
    m_table = Table;
    m_owner = Owner;
    rlSummaryReport.Source = Table;
}

// An account row is recognised by its AccountID; the empty row and the total row have none.
// Without a table the answer is false.
bool TfmSummaryReport::isAccountRow() const
{
    const QVariant id = m_table ? m_table->Value(QStringLiteral("AccountID")) : QVariant();
    return id.isValid() && !id.isNull();
}

// Reads the row on which the table's cursor stands. The result is 0 when nothing is bound or the
// owner has no sums for the row, so a caller that wants a blank instead of a zero must test the
// row itself.
qint64 TfmSummaryReport::units(const QString& Field) const
{
    // The owner's exact sums of the row; the table holds only the doubles
    // nearest to them.
    return m_table && m_owner ? m_owner->RowUnits(m_table->RecNo(), Field).value_or(0) : 0;
}

// Call it after BindDataSource and before Prepare: the handlers choose columns and figures by the
// two settings stored here. The parameters hide the fields of the same name, hence the assignments
// through this.
void TfmSummaryReport::Execute(int ReportType, bool DisplayDebitCredit)
{
    laCurrency->Text = fmMain ? fmMain->CurrencyName : QString();
    ReportLayout::CopyLogo(imLogo);
    placeColumns(ReportType == 4);
    laParent->Visible = ReportType == 4;
    this->ReportType = ReportType;
    this->DisplayDebitCredit = DisplayDebitCredit;
    LastParentID = -1;

    // The sums of the account rows: debit balances and credit balances,
    // exact in smallest units.
    qint64 net = 0;
    // Each balance goes to one side by its sign. Balances of 500, -200 and 0 give a debit sum of
    // 500, a credit sum of -200 and a net of 300; a zero takes the credit branch and changes
    // nothing.
    qint64 debitSum = 0;
    qint64 creditSum = 0;
    if (m_table) {
        for (m_table->First(); !m_table->Eof(); m_table->Next()) {
            if (!isAccountRow())
                continue;
            const qint64 total = units(QStringLiteral("Total"));
            Money::Add(net, total);
            if (total > 0)
                Money::Add(debitSum, total);
            else
                Money::Add(creditSum, total);
        }
        // The walk has left the cursor past the last row; put it back on the first.
        m_table->First();
    }
    DebitSum = debitSum;
    CreditSum = creditSum;
    if (!DisplayDebitCredit) {
        baTotal->Visible = true;
        laTotalValue->Text = ReportLayout::UnitsWithSide(net);
        // The credit sum is zero or negative, so it is negated to print as a plain amount: -200
        // becomes 200.
        laCreditTotal->Text = ReportLayout::Units(Money::Negate(creditSum));
        laDebitTotal->Text = ReportLayout::Units(debitSum);
    }
}

std::shared_ptr<const rpt::LaidOutDocument> TfmSummaryReport::Prepare()
{
    // The value left by an earlier layout must not decide whether a parent's name is printed in
    // this one.
    LastParentID = -1;
    return std::make_shared<const rpt::LaidOutDocument>(rlSummaryReport.Prepare());
}

void TfmSummaryReport::Preview()
{
    ReportPreview::Show(Prepare(), false);
}

void TfmSummaryReport::RLBand1BeforePrint(rpt::ReportBand&, bool&)
{
    // Set while the title is being laid out, so the print carries the server's time at that moment
    // and not the time of Execute. Needs dmData.
    lrDate->Text = FormatDateAndTime(dmData->GetServerTime());
}

void TfmSummaryReport::rlbDetailsBeforePrint(rpt::ReportBand& Band, bool& PrintIt)
{
    // In the net view the empty and the total rows are not printed: the sums
    // band stands for them.
    if (!DisplayDebitCredit && !isAccountRow()) {
        Band.Visible = false;
        PrintIt = false;
        return;
    }
    if (ReportType != 4)
        return;
    // A row without an account gets 0 here and thus an empty parent, which leaves the parent cell
    // blank.
    const int accountID = isAccountRow() ? m_table->Value(QStringLiteral("AccountID")).toInt() : 0;
    const TfmSummaryData::Parent parent = m_owner && accountID ? m_owner->ParentOf(accountID) : TfmSummaryData::Parent();
    const bool first = m_table->RecNo() == 0;
    // A parent's name is printed only where it changes: rows with parents 7, 7, 9 show the name, a
    // blank, then the other name. The first row shows its parent whatever LastParentID holds.
    laParent->Text = parent.ID != 0 && (parent.ID != LastParentID || first) ? parent.Name : QString();
    LastParentID = parent.ID;
}

// Sets the font of the name and of the three amounts beside it, bold for rows that are not
// accounts. It is set on every row, both ways, because the items are reused and bold would
// otherwise carry over to later rows.
void TfmSummaryReport::dbAccountNameBeforePrint(rpt::ReportItem&, QString&, bool&)
{
    const bool boldRow = !isAccountRow();
    for (rpt::ReportItem* item : {dbAccountName, dbDebit, dbCredit, dbTotal})
        item->Font.setBold(boldRow);
}

void TfmSummaryReport::dbDebitBeforePrint(rpt::ReportItem&, QString& Text, bool&)
{
    // A row without a name stays blank; units gives 0 for the empty row, which would otherwise be
    // formatted as a figure.
    const bool named = !m_table->Value(QStringLiteral("AccountName")).toString().isEmpty();
    Text = named ? ReportLayout::Units(units(QStringLiteral("Debit"))) : QString();
}

void TfmSummaryReport::dbCreditBeforePrint(rpt::ReportItem&, QString& Text, bool&)
{
    const bool named = !m_table->Value(QStringLiteral("AccountName")).toString().isEmpty();
    Text = named ? ReportLayout::Units(units(QStringLiteral("Credit"))) : QString();
}

void TfmSummaryReport::dbTotalBeforePrint(rpt::ReportItem& Item, QString& Text, bool&)
{
    Text.clear();
    const Columns& c = ReportType == 4 ? WithParentColumns : PlainColumns;
    // The item may still stand in the debit or credit column from the row before, so it returns to
    // the total column before anything else is decided.
    Item.Rect = cell(c.Total);
    if (m_table->Value(QStringLiteral("AccountName")).toString().isEmpty())
        return;
    const qint64 total = units(QStringLiteral("Total"));
    const int sign = Money::Sign(total);
    if (sign == 0)
        return;
    if (!DisplayDebitCredit && isAccountRow()) {
        // Under the debit or the credit column, without the side word.
        Text = ReportLayout::Units(sign > 0 ? total : Money::Negate(total));
        // A balance of -250 is written as 250 and, in the layout without parents, placed in the
        // credit column, 35 to 65 mm.
        Item.Rect = cell(sign > 0 ? c.Debit : c.Credit);
        return;
    }
    Text = ReportLayout::UnitsWithSide(total);
}
