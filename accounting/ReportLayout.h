#pragma once

// What the printed accounting reports share when they lay out their bands:
// columns in millimetres, left-to-right cells for numbers, dates and codes,
// the amount decimals of the settings, the organisation's logo, the page
// numbers, and the heading of the balance reports by period.

#include "Report.h"

#include <QRectF>
#include <QString>

namespace ReportLayout {

// A column: left edge and width in millimetres.
struct Column
{
    double Left;
    double Width;
};

inline QRectF Cell(const Column& C, double Top, double Height)
{
    return QRectF(C.Left, Top, C.Width, Height);
}

// Numbers, dates and codes read left to right inside the Arabic page.
void LeftToRight(rpt::ReportItem* Item, Qt::Alignment Alignment = Qt::AlignCenter);

// The decimals of amounts in the settings (the main window's Precision).
int Precision();

// The one way printed figures are written: thousands separators and the
// currency's decimals ("1,210.00"), no padding.
QString Amount(double Value);
// Amount of the size, a blank and the side word: "1,300.00 مدين",
// "500.00 دائن"; a zero balance has no side ("0.00").
QString AmountWithSide(double Value);
// The same two for sums in smallest units at the ledger's decimals, written
// from their units (exact whatever their size).
QString Units(qint64 Sum);
QString UnitsWithSide(qint64 Sum);

// The main window's logo into Item.
void CopyLogo(rpt::ReportItem* Item);

// An image item imLogo at the band's left, 40 x 12 mm.
rpt::ReportItem* AddLogo(rpt::ReportBand* Band);

// "<Before> N <Between> M" (page N of M pages), read right to left from
// Right, as items laPageLabel, lrPage, laPageOf and lrLastPage.
void AddPageNumbers(rpt::ReportBand* Band, double Right, double Top, double Height, const QString& Before,
                    double BeforeWidth, const QString& Between);

// The two centred lines at the top of a report: the organisation (bold,
// 13 pt) at Top, named EntityName, and the report's Title (bold, 12 pt) 9 mm
// below it, named TitleName; both Width mm wide from Left.
struct TitleLines
{
    rpt::ReportItem* Entity;
    rpt::ReportItem* Title;
};
TitleLines AddTitleLines(rpt::ReportBand* Band, double Left, double Top, double Width, const QString& EntityName,
                         const QString& TitleName, const QString& Title);

// The heading of a balance report by period: the organisation, the report's
// name, the printing time, the accounts, the currency and the range.
struct PeriodHeading
{
    rpt::ReportItem* rlTitle;
    rpt::ReportItem* rlReportTitle;
    rpt::ReportItem* lrDate;
    rpt::ReportItem* laAccounts;
    rpt::ReportItem* laCurrency;
    rpt::ReportItem* laFrom;
    rpt::ReportItem* laTo;
};
// In Band (of a report Width mm wide), rows from the top to 32 mm.
PeriodHeading AddPeriodHeading(rpt::ReportBand* Band, double Width, const QString& ReportTitle);

// A bold caption of Width mm whose right edge stands at Right.
rpt::ReportItem* AddCaption(rpt::ReportBand* Band, const QString& Name, const QString& Text, double Right,
                            double Top, double Width);

} // namespace ReportLayout
