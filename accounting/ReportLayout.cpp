/*
 * Builds the recurring pieces of report bands and writes the figures printed in them. The larger
 * layout functions are assembled from the smaller: AddPeriodHeading goes through AddTitleLines,
 * AddCaption and LeftToRight, and hands the created items back for the caller to fill. The figure
 * functions return text and take their shown decimals from Precision, and so from the main window
 * at the moment of the call.
 */
#include "ReportLayout.h"

#include "Formatting.h"
#include "LedgerReport.h"
#include "Money.h"
#include "PostingOptions.h"
#include "TfmMain.h"

#include <QLabel>
#include <QPixmap>

namespace ReportLayout {

void LeftToRight(rpt::ReportItem* Item, Qt::Alignment Alignment)
{
    Item->RightToLeft = false;
    Item->Alignment = Alignment;
    // A number, code or date is never wrapped: rather smaller than cut.
    Item->ShrinkToFit = true;
}

int Precision()
{
    // The setting is text and is parsed on each call; the null test lets figures be written while
    // there is no main window.
    return ParsePrecision(fmMain ? fmMain->Precision : QString());
}

QString Amount(double Value)
{
    return FormatNumber(Value, Precision()).trimmed();
}

// The side word replaces the sign: -500 is turned to 500 before it is written, so no minus stands
// beside the credit word. The zero case writes a literal 0, so whatever AmountSign counts as zero
// gets the same text.
QString AmountWithSide(double Value)
{
    switch (Ledger::AmountSign(Value)) {
    case 1:
        return Amount(Value) + QStringLiteral(" مدين");
    case -1:
        return Amount(-Value) + QStringLiteral(" دائن");
    default:
        return Amount(0);
    }
}

QString Units(qint64 Sum)
{
    // PostingAmountDecimals tells how the stored integer is scaled, Precision how many decimals
    // are shown; the two may differ.
    return Money::FormatUnits(Sum, PostingAmountDecimals(), Precision()).trimmed();
}

QString UnitsWithSide(qint64 Sum)
{
    switch (Money::Sign(Sum)) {
    case 1:
        return ReportLayout::Units(Sum) + QStringLiteral(" مدين");
    case -1:
        return ReportLayout::Units(Money::Negate(Sum)) + QStringLiteral(" دائن");
    default:
        return ReportLayout::Units(0);
    }
}

void CopyLogo(rpt::ReportItem* Item)
{
    // Item keeps the image it has when the main window or its logo label is absent.
    if (fmMain && fmMain->imLogo)
        Item->Image = fmMain->imLogo->pixmap().toImage();
}

rpt::ReportItem* AddLogo(rpt::ReportBand* Band)
{
    rpt::ReportItem* logo = Band->AddItem(rpt::ItemKind::Image, QStringLiteral("imLogo"), QRectF(0, 1, 40, 12));
    logo->Sizing = rpt::ImageSizing::Scale;
    return logo;
}

// Works leftwards from Right, lowering the running edge by each width. With Right 190 and
// BeforeWidth 15 the items cover 175 to 190, 164 to 175, 156 to 164 and 145 to 156, so the whole
// takes BeforeWidth + 30 mm.
void AddPageNumbers(rpt::ReportBand* Band, double Right, double Top, double Height, const QString& Before,
                    double BeforeWidth, const QString& Between)
{
    constexpr double NumberWidth = 11;
    constexpr double BetweenWidth = 8;
    double right = Right;
    Band->AddLabel(QStringLiteral("laPageLabel"), QRectF(right - BeforeWidth, Top, BeforeWidth, Height), Before);
    right -= BeforeWidth;
    rpt::ReportItem* page = Band->AddItem(rpt::ItemKind::SystemField, QStringLiteral("lrPage"),
                                          QRectF(right - NumberWidth, Top, NumberWidth, Height));
    page->System = rpt::SystemValue::PageNumber;
    LeftToRight(page);
    right -= NumberWidth;
    rpt::ReportItem* between = Band->AddLabel(QStringLiteral("laPageOf"),
                                              QRectF(right - BetweenWidth, Top, BetweenWidth, Height), Between);
    between->Alignment = Qt::AlignCenter;
    right -= BetweenWidth;
    rpt::ReportItem* pages = Band->AddItem(rpt::ItemKind::SystemField, QStringLiteral("lrLastPage"),
                                           QRectF(right - NumberWidth, Top, NumberWidth, Height));
    pages->System = rpt::SystemValue::LastPageNumber;
    LeftToRight(pages);
}

rpt::ReportItem* AddCaption(rpt::ReportBand* Band, const QString& Name, const QString& Text, double Right,
                            double Top, double Width)
{
    rpt::ReportItem* item = Band->AddLabel(Name, QRectF(Right - Width, Top, Width, 6), Text);
    item->Font.setBold(true);
    return item;
}

TitleLines AddTitleLines(rpt::ReportBand* Band, double Left, double Top, double Width, const QString& EntityName,
                         const QString& TitleName, const QString& Title)
{
    TitleLines t;
    t.Entity = Band->AddLabel(EntityName, QRectF(Left, Top, Width, 8), QString());
    t.Entity->Font.setBold(true);
    t.Entity->Font.setPointSizeF(13);
    t.Entity->Alignment = Qt::AlignCenter;
    t.Title = Band->AddLabel(TitleName, QRectF(Left, Top + 9, Width, 8), Title);
    t.Title->Font.setBold(true);
    t.Title->Font.setPointSizeF(12);
    t.Title->Alignment = Qt::AlignCenter;
    return t;
}

// With Width 190 the titles run from 40 to 150, centred by equal margins of 40 mm. On the row at
// 19 the accounts span 70 to 170 and the currency with its caption 0 to 60; below a Width of 180
// the two would overlap.
PeriodHeading AddPeriodHeading(rpt::ReportBand* Band, double Width, const QString& ReportTitle)
{
    PeriodHeading h;
    const TitleLines titles = AddTitleLines(Band, 40, 0, Width - 80, QStringLiteral("rlTitle"),
                                            QStringLiteral("rlReportTitle"), ReportTitle);
    h.rlTitle = titles.Entity;
    h.rlReportTitle = titles.Title;
    h.lrDate = Band->AddLabel(QStringLiteral("lrDate"), QRectF(0, 0, 45, 6), QString());
    LeftToRight(h.lrDate, Qt::AlignLeft | Qt::AlignVCenter);
    AddCaption(Band, QStringLiteral("laAccountsLabel"), QStringLiteral("الحساب"), Width, 19, 18);
    h.laAccounts = Band->AddLabel(QStringLiteral("laAccounts"), QRectF(Width - 120, 19, 100, 6), QString());
    AddCaption(Band, QStringLiteral("laCurrencyLabel"), QStringLiteral("العملة"), 60, 19, 18);
    h.laCurrency = Band->AddLabel(QStringLiteral("laCurrency"), QRectF(0, 19, 40, 6), QString());
    AddCaption(Band, QStringLiteral("laFromLabel"), QStringLiteral("من"), Width, 26, 10);
    h.laFrom = Band->AddLabel(QStringLiteral("laFrom"), QRectF(Width - 46, 26, 34, 6), QString());
    LeftToRight(h.laFrom, Qt::AlignRight | Qt::AlignVCenter);
    AddCaption(Band, QStringLiteral("laToLabel"), QStringLiteral("إلى"), Width - 50, 26, 10);
    h.laTo = Band->AddLabel(QStringLiteral("laTo"), QRectF(Width - 96, 26, 34, 6), QString());
    LeftToRight(h.laTo, Qt::AlignRight | Qt::AlignVCenter);
    return h;
}

} // namespace ReportLayout
