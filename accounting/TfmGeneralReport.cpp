/*
 * Lays out the journal report and fills it from a ledger query, one printed line per row. The
 * constructor builds the bands and items once; BindDataSource then attaches a query, and Prepare
 * reads the running balances and lays out the pages. While that happens, the BeforePrint handlers
 * supply the texts that are not plain fields, taking them from the current row, the settings and
 * the balances read beforehand. UnbindDataSource detaches the query again.
 */
#include "TfmGeneralReport.h"

#include "ErrorText.h"
#include "FbQuery.h"
#include "Formatting.h"
#include "LedgerReport.h"
#include "Money.h"
#include "ReportLayout.h"
#include "ReportPreview.h"
#include "ReportRenderer.h"
#include "TdmData.h"
#include "TfmMain.h"

TfmGeneralReport* fmGeneralReport = nullptr;

namespace {

const QString RunningBalanceError = QStringLiteral("حدث خطأ في تقرير اﻷرصدة اليومية");

// Columns of the lines, right to left: left edge and width in millimetres on
// the 270 mm wide printable area.
using ReportLayout::Column;
using ReportLayout::LeftToRight;
// The columns touch without gaps and fill 0 to 270: each Left plus Width is the Left of the column
// before it, as 234 + 18 = 252. Changing one width means moving its neighbours.
constexpr Column NumColumn{252, 18};
constexpr Column EntryIDColumn{234, 18};
constexpr Column TimeColumn{204, 30};
constexpr Column CodeColumn{190, 14};
constexpr Column NameColumn{148, 42};
constexpr Column DebitColumn{120, 28};
constexpr Column CreditColumn{92, 28};
constexpr Column BalanceColumn{66, 26};
constexpr Column DetailsColumn{20, 46};
constexpr Column UserColumn{0, 20};

constexpr double LineHeight = 6;

// Without Top and Height the cell covers one detail line; headings and totals pass their own.
QRectF cell(const Column& C, double Top = 0, double Height = LineHeight)
{
    return ReportLayout::Cell(C, Top, Height);
}

// A heading in the words of the settings: on one line when it fits, else
// wrapped, and in a smaller size (not below 6 points) until it stands whole
// in its cell.
void fitHeading(rpt::ReportItem* Item, const QFont& Font)
{
    Item->Font = Font;
    // Decided once, at the full size: a heading that later shrinks keeps its wrapping.
    Item->WordWrap = rpt::TextWidthMm(Item->Text, Item->Font) > Item->Rect.width();
    // Shrinks in half-point steps while the wrapped text is too high or longer than two cell
    // widths, which is 36 mm for an 18 mm column. From 9 points that is at most six steps; at 6
    // points it stops even if the text still does not fit.
    while (Item->Font.pointSizeF() > 6
           && (rpt::TextHeightMm(Item->Text, Item->Font, Item->Rect.width()) > Item->Rect.height()
               || rpt::TextWidthMm(Item->Text, Item->Font) > 2 * Item->Rect.width()))
        Item->Font.setPointSizeF(Item->Font.pointSizeF() - 0.5);
}

} // namespace

// buildReport must run first, because FormCreate writes into the heading items it creates.
TfmGeneralReport::TfmGeneralReport(QObject* parent)
    : QObject(parent)
{
    buildReport();
    FormCreate();
}

TfmGeneralReport::~TfmGeneralReport()
{
    // Another instance may be the current one; its pointer is left alone.
    if (fmGeneralReport == this)
        fmGeneralReport = nullptr;
}

// Creates the bands and their items and keeps pointers to those that are filled or changed later.
// Positions are millimetres from the left edge of the band, so on this right-to-left page the
// first column has the largest Left.
void TfmGeneralReport::buildReport()
{
    RLReport1.Title = QStringLiteral("تقرير اليومية");
    // Landscape makes the 290 mm side the width. The column constants count on 270 mm of it being
    // printable and do not follow if the page changes, while items placed by width do.
    RLReport1.Page = rpt::PageSetup::Custom(210, 290, QPageLayout::Landscape);
    RLReport1.Font.setPointSizeF(9);
    const double width = RLReport1.Page.PrintableRectMm().width();

    // Copied after the size is set, so bold texts have 9 points too.
    QFont bold = RLReport1.Font;
    bold.setBold(true);

    // ---- Title ----
    RLBand1 = RLReport1.AddBand(rpt::BandKind::Title, QStringLiteral("RLBand1"), 46);
    const ReportLayout::TitleLines titles = ReportLayout::AddTitleLines(
        RLBand1, 60, 0, width - 120, QStringLiteral("laEntity"), QStringLiteral("rlTitle"), QStringLiteral("تقرير اليومية"));
    laEntity = titles.Entity;
    rlTitle = titles.Title;
    lrDate = RLBand1->AddLabel(QStringLiteral("lrDate"), QRectF(0, 0, 55, 6), QString());
    LeftToRight(lrDate, Qt::AlignLeft | Qt::AlignVCenter);

    const double labelWidth = 28;
    const double valueWidth = 100;
    const double right = width;
    auto titleRow = [&](const QString& Name, const QString& Caption, double Right, double Top) {
        return ReportLayout::AddCaption(RLBand1, Name, Caption, Right, Top, labelWidth);
    };
    laAccountTitle = titleRow(QStringLiteral("laAccountTitle"), QStringLiteral("الحساب"), right, 20);
    laAccount = RLBand1->AddLabel(QStringLiteral("laAccount"),
                                  QRectF(right - labelWidth - 2 * valueWidth, 20, 2 * valueWidth, 6), QString());
    laFromTitle = titleRow(QStringLiteral("laFromTitle"), QStringLiteral("من"), right, 27);
    // Captions take the rightmost 28 mm and values stand to their left. With a width of 270 the
    // caption covers 242 to 270 and this date 202 to 242; the second date's caption covers 190 to
    // 200 and its value 148 to 188.
    laFrom = RLBand1->AddLabel(QStringLiteral("laFrom"), QRectF(right - labelWidth - 40, 27, 40, 6), QString());
    LeftToRight(laFrom, Qt::AlignRight | Qt::AlignVCenter);
    laToTitle = RLBand1->AddLabel(QStringLiteral("laToTitle"), QRectF(right - labelWidth - 52, 27, 10, 6),
                                  QStringLiteral("إلى"));
    laToTitle->Font = bold;
    laTo = RLBand1->AddLabel(QStringLiteral("laTo"), QRectF(right - labelWidth - 94, 27, 40, 6), QString());
    LeftToRight(laTo, Qt::AlignRight | Qt::AlignVCenter);
    laOpenTitle = titleRow(QStringLiteral("laOpenTitle"), QStringLiteral("الرصيد اﻹفتتاحي"), right, 34);
    laOpen = RLBand1->AddLabel(QStringLiteral("laOpen"), QRectF(right - labelWidth - 60, 34, 60, 6), QString());
    laCloseTitle = titleRow(QStringLiteral("laCloseTitle"), QStringLiteral("رصيد آخر المدة"), right - 100, 34);
    laClose = RLBand1->AddLabel(QStringLiteral("laClose"), QRectF(right - 100 - labelWidth - 60, 34, 60, 6),
                                QString());
    // A right edge of 70 puts the caption at 42 to 70, which leaves 0 to 42 for the value.
    laCurrencyTitle = titleRow(QStringLiteral("laCurrencyTitle"), QStringLiteral("العملة"), 70, 27);
    laCurrency = RLBand1->AddLabel(QStringLiteral("laCurrency"), QRectF(0, 27, 42, 6), QString());
    laUserLabel = titleRow(QStringLiteral("laUserLabel"), QStringLiteral("المستخدم"), 70, 20);
    laUser = RLBand1->AddLabel(QStringLiteral("laUser"), QRectF(0, 20, 42, 6), QString());
    // Caption and value start hidden and have to be switched on together.
    laUserLabel->Visible = false;
    laUser->Visible = false;
    RLBand1->BeforePrint = [this](rpt::ReportBand& Band, bool& PrintIt) { RLBand1BeforePrint(Band, PrintIt); };

    // ---- Page x of y ----
    RLBand5 = RLReport1.AddBand(rpt::BandKind::ColumnHeader, QStringLiteral("RLBand5"), 6);
    ReportLayout::AddPageNumbers(RLBand5, width, 0, 6, QStringLiteral("صفحة"), 12, QStringLiteral("من"));

    // ---- Column headings ----
    RLBand2 = RLReport1.AddBand(rpt::BandKind::ColumnHeader, QStringLiteral("RLBand2"), 10);
    RLBand2->Color = QColor(217, 207, 207);
    auto heading = [&](const QString& Name, const Column& C, const QString& Caption, double Top = 0,
                       double Height = 10) {
        rpt::ReportItem* item = RLBand2->AddLabel(Name, cell(C, Top, Height), Caption);
        item->Font = bold;
        item->Alignment = Qt::AlignCenter;
        return item;
    };
    // This heading and the next get their words in FormCreate.
    laNumName = heading(QStringLiteral("laNumName"), NumColumn, QString());
    laEntryIDName = heading(QStringLiteral("laEntryIDName"), EntryIDColumn, QString());
    heading(QStringLiteral("laDateLabel"), TimeColumn, QStringLiteral("تاريخ"));
    // One heading spans the code and name columns: it starts at 148 and is 190 + 14 - 148 = 56 mm
    // wide, ending at 204.
    heading(QStringLiteral("laAccountLabel"), Column{NameColumn.Left, CodeColumn.Left + CodeColumn.Width - NameColumn.Left},
            QStringLiteral("الحساب"));
    heading(QStringLiteral("laDebitLabel"), DebitColumn, QStringLiteral("مدين"));
    heading(QStringLiteral("laCreditLabel"), CreditColumn, QStringLiteral("دائن"));
    // Two labels of 5 mm stacked in the 10 mm band make a heading of two lines.
    laBalanceLabel = heading(QStringLiteral("laBalanceLabel"), BalanceColumn, QStringLiteral("الرصيد"), 0, 5);
    laBalanceLabel2 = heading(QStringLiteral("laBalanceLabel2"), BalanceColumn, QStringLiteral("بعد القيد"), 5, 5);
    heading(QStringLiteral("laDetailsLabel"), DetailsColumn, QStringLiteral("التفاصيل"));
    heading(QStringLiteral("laUserLabel2"), UserColumn, QStringLiteral("المستخدم"));

    // ---- One line ----
    RLBand3 = RLReport1.AddBand(rpt::BandKind::Detail, QStringLiteral("RLBand3"), LineHeight + 0.5);
    laNum = RLBand3->AddLabel(QStringLiteral("laNum"), cell(NumColumn), QString());
    LeftToRight(laNum);
    laEntryID = RLBand3->AddField(QStringLiteral("laEntryID"), cell(EntryIDColumn), QStringLiteral("ENTRYID"));
    LeftToRight(laEntryID);
    RLDBText7 = RLBand3->AddField(QStringLiteral("RLDBText7"), cell(TimeColumn), QStringLiteral("TRANSTIME"));
    LeftToRight(RLDBText7);
    laCode = RLBand3->AddLabel(QStringLiteral("laCode"), cell(CodeColumn), QString());
    // Left-to-right order keeps the brackets around the code in place on a right-to-left page.
    LeftToRight(laCode, Qt::AlignRight | Qt::AlignVCenter);
    RLDBText4 = RLBand3->AddField(QStringLiteral("RLDBText4"), cell(NameColumn), QStringLiteral("ACCOUNTNAME"));
    RLDBText2 = RLBand3->AddField(QStringLiteral("RLDBText2"), cell(DebitColumn), QStringLiteral("DEBIT"),
                                  QStringLiteral(",0.00"));
    LeftToRight(RLDBText2);
    RLDBText6 = RLBand3->AddField(QStringLiteral("RLDBText6"), cell(CreditColumn), QStringLiteral("CREDIT"),
                                  QStringLiteral(",0.0"));
    LeftToRight(RLDBText6);
    rlaBalance = RLBand3->AddLabel(QStringLiteral("rlaBalance"), cell(BalanceColumn), QStringLiteral("Balance"));
    LeftToRight(rlaBalance);
    RLDBText5 = RLBand3->AddField(QStringLiteral("RLDBText5"), cell(DetailsColumn), QStringLiteral("DETAILS"));
    // Long names and details wrap inside their cells; the line grows to hold them.
    for (rpt::ReportItem* wrapped : {RLDBText4, RLDBText5}) {
        wrapped->WordWrap = true;
        wrapped->Stretch = true;
    }
    RLDBText3 = RLBand3->AddField(QStringLiteral("RLDBText3"), cell(UserColumn), QStringLiteral("LOGIN"));
    RLDBText3->Alignment = Qt::AlignCenter;
    rpt::ReportItem* separator = RLBand3->AddItem(rpt::ItemKind::Line, QStringLiteral("RLDraw1"),
                                                  QRectF(0, LineHeight + 0.2, width, 0));
    separator->LineStyle = Qt::DotLine;
    separator->LineWidthMm = 0.1;

    RLBand3->BeforePrint = [this](rpt::ReportBand& Band, bool& PrintIt) { RLBand3BeforePrint(Band, PrintIt); };
    RLDBText2->BeforePrint = [this](rpt::ReportItem& Item, QString& Text, bool& PrintIt) {
        AmountBeforePrint(Item, Text, PrintIt);
    };
    // One handler serves both amounts, since it reads the field named by the item that calls it.
    RLDBText6->BeforePrint = RLDBText2->BeforePrint;
    RLDBText7->BeforePrint = [this](rpt::ReportItem& Item, QString& Text, bool& PrintIt) {
        RLDBText7BeforePrint(Item, Text, PrintIt);
    };
    rlaBalance->BeforePrint = [this](rpt::ReportItem& Item, QString& Text, bool& PrintIt) {
        rlaBalanceBeforePrint(Item, Text, PrintIt);
    };

    // ---- Totals ----
    rbTotal = RLReport1.AddBand(rpt::BandKind::Summary, QStringLiteral("rbTotal"), 16);
    rpt::ReportItem* line = rbTotal->AddItem(rpt::ItemKind::Line, QStringLiteral("RLDraw2"), QRectF(0, 0.5, width, 0));
    line->LineWidthMm = 0.4;
    rpt::ReportItem* total = rbTotal->AddLabel(QStringLiteral("laTotalLabel"),
                                               QRectF(NameColumn.Left, 1, width - NameColumn.Left, 7),
                                               QStringLiteral("المجموع"));
    total->Font = bold;
    total->Alignment = Qt::AlignCenter;
    laDebitTotal = rbTotal->AddLabel(QStringLiteral("laDebitTotal"), cell(DebitColumn, 1, 7), QString());
    // A sum can be much longer than the amounts above it; shrinking keeps it within the 28 mm of
    // its column.
    laDebitTotal->ShrinkToFit = true;
    laDebitTotal->Font = bold;
    laDebitTotal->Alignment = Qt::AlignCenter;
    laCreditTotal = rbTotal->AddLabel(QStringLiteral("laCreditTotal"), cell(CreditColumn, 1, 7), QString());
    laCreditTotal->ShrinkToFit = true;
    laCreditTotal->Font = bold;
    laCreditTotal->Alignment = Qt::AlignCenter;
    // Centred under both totals: from 92, the left of the credit column, 56 mm wide to the right
    // edge of the debit column at 148.
    laNet = rbTotal->AddLabel(QStringLiteral("laNet"),
                              QRectF(CreditColumn.Left, 8, DebitColumn.Left + DebitColumn.Width - CreditColumn.Left, 7),
                              QString());
    laNet->ShrinkToFit = true;
    laNet->Font = bold;
    laNet->Alignment = Qt::AlignCenter;

    // ---- Footer ----
    RLBand6 = RLReport1.AddBand(rpt::BandKind::PageFooter, QStringLiteral("RLBand6"), 14);
    imLogo = ReportLayout::AddLogo(RLBand6);
}

void TfmGeneralReport::FormCreate()
{
    // Without the main window the two number headings stay empty and the entry number column stays
    // visible.
    if (!fmMain)
        return;
    // The number names are the settings' own words.
    QFont bold = RLReport1.Font;
    bold.setBold(true);
    laNumName->Text = fmMain->NumName;
    laEntryIDName->Text = fmMain->EntryIDName;
    fitHeading(laNumName, bold);
    fitHeading(laEntryIDName, bold);
    // Heading and values are switched together. The other columns have fixed positions, so a
    // hidden column leaves its space blank.
    laEntryIDName->Visible = fmMain->EntryIDVisible;
    laEntryID->Visible = fmMain->EntryIDVisible;
}

// Keeps only a pointer to the query, which must stay alive until UnbindDataSource or the next
// binding.
void TfmGeneralReport::BindDataSource(FbQuery* Ledger)
{
    m_ledger = Ledger;
    Datasource1 = std::make_unique<rpt::QueryRowSource>(Ledger);
    RLReport1.Source = Datasource1.get();
    // Balances read for an earlier query must not appear beside the rows of this one; Prepare
    // reads them anew.
    m_balancesRead = false;
}

void TfmGeneralReport::UnbindDataSource()
{
    // The report lets go of the row source before it is destroyed, so it does not keep a pointer
    // to a deleted object.
    RLReport1.Source = nullptr;
    Datasource1.reset();
    m_ledger = nullptr;
    m_balancesRead = false;
}

void TfmGeneralReport::SetLogo()
{
    ReportLayout::CopyLogo(imLogo);
}

// Reads the balances before the layout starts, because the balance cells are filled from them
// while the lines are laid out. A failed reading is reported and the report is still produced,
// without balances.
std::shared_ptr<const rpt::LaidOutDocument> TfmGeneralReport::Prepare()
{
    m_balances.clear();
    m_balancesRead = false;
    // With the balance column hidden the reading is skipped.
    if (m_ledger && rlaBalance->Visible) {
        try {
            m_balances = Ledger::RunningBalances(m_ledger);
            // Set only after the reading has succeeded; an exception leaves the flag false and the
            // map empty.
            m_balancesRead = true;
        } catch (const std::exception& e) {
            if (dmData && dmData->onShowError)
                dmData->onShowError(QStringLiteral("accounting"), RunningBalanceError, ExceptionText(e), false);
        }
    }
    return std::make_shared<const rpt::LaidOutDocument>(RLReport1.Prepare());
}

void TfmGeneralReport::Preview()
{
    ReportPreview::Show(Prepare(), false);
}

QVariant TfmGeneralReport::fieldValue(const QString& Name) const
{
    // Gives a field of the source's current row. Without a source the result is an invalid
    // QVariant, which the handlers turn into an empty text or zero.
    return RLReport1.Source ? RLReport1.Source->Value(Name) : QVariant();
}

void TfmGeneralReport::RLBand1BeforePrint(rpt::ReportBand&, bool&)
{
    // The server's time at the moment the title is laid out, not the time the report was bound;
    // dmData must exist by then.
    lrDate->Text = FormatDateAndTime(dmData->GetServerTime());
}

void TfmGeneralReport::RLBand3BeforePrint(rpt::ReportBand&, bool&)
{
    const QVariant num = fieldValue(QStringLiteral("NUM"));
    const QString manualID = fieldValue(QStringLiteral("MANUALID")).toString();
    const bool automatic = fmMain && fmMain->AutoTransNum;
    // With automatic numbering, NUM 17 and MANUALID A-5 print 17; without it they print A-5. An
    // empty MANUALID falls back to NUM, and a null NUM prints nothing.
    laNum->Text = (automatic || manualID.isEmpty()) ? (num.isNull() ? QString() : num.toString()) : manualID;
    laCode->Text = QLatin1Char('[') + fieldValue(QStringLiteral("CODE")).toString() + QLatin1Char(']');
}

void TfmGeneralReport::AmountBeforePrint(rpt::ReportItem& Item, QString& Text, bool&)
{
    // Replaces the text the field would print. A null amount converts to 0 before it is formatted.
    Text = ReportLayout::Amount(fieldValue(Item.FieldName).toDouble());
}

void TfmGeneralReport::RLDBText7BeforePrint(rpt::ReportItem& Item, QString& Text, bool&)
{
    const QVariant time = fieldValue(Item.FieldName);
    // A null time prints as blank instead of going through the date formatting.
    Text = time.isNull() ? QString() : FormatDateAndTime(time.toDateTime());
}

void TfmGeneralReport::rlaBalanceBeforePrint(rpt::ReportItem&, QString& Text, bool&)
{
    // Without the balances (their reading failed and was shown) the cell
    // keeps its caption.
    if (!m_balancesRead)
        return;
    // Looked up by TRANSID, not by position, so each balance belongs to its own line whatever the
    // order of the rows.
    const auto found = m_balances.constFind(fieldValue(QStringLiteral("TRANSID")).toInt());
    if (found == m_balances.constEnd()) {
        // The readable mark shows that this line has no balance, which a blank or zero would hide.
        Text = QStringLiteral("Error");
        return;
    }
    const qint64 balance = found.value();
    // A negative balance prints as its magnitude in parentheses, without a minus sign: -500 units
    // appear as the text for 500 between brackets.
    if (balance < 0)
        Text = QLatin1Char('(') + ReportLayout::Units(Money::Negate(balance)) + QLatin1Char(')');
    else
        Text = ReportLayout::Units(balance);
}
