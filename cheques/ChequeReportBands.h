#pragma once

// What the printed cheque reports share: the organisation and the time in
// the title band, a column header band in the reports' rose colour, detail
// rows that alternate white and light grey with a dotted line under each,
// and a footer band with the organisation's logo.

#include "Report.h"

#include <QColor>
#include <QList>
#include <QString>

namespace ChequeReportBands {

// The column header's colour and the light grey of even rows.
const QColor HeaderColor(217, 207, 207);
const QColor EvenRowColor(221, 221, 221);

// A column, laid out from the right edge of the page to the left.
struct Column
{
    QString Name;          // the detail item's name
    QString Title;         // the header's caption
    double Width;          // mm
    QString FieldName;     // the row source's field; empty: a label filled by a hook
    bool LeftToRight = false;   // numbers, dates and codes
};

// Money as the cheque reports print it: the shared amount format (thousands
// separators and the currency's decimals), from the stored amount's exact
// units.
QString AmountText(double Stored);
QString UnitsText(qint64 Units);

// The printable width of the report's page.
double PrintableWidth(const rpt::Report& Report);

// The column header band "ColumnHeader" with one caption per column, from
// the right edge, CaptionTop mm below the band's top; its items are named
// "lh" + the column's Name.
rpt::ReportBand* AddColumnHeader(rpt::Report& Report, const QList<Column>& Columns, double Height = 8,
                                 double CaptionTop = 0);

// The detail band "Detail" with one item per column and a dotted line
// under it; its colour alternates as the report's rows do (white for the
// first row).
rpt::ReportBand* AddDetail(rpt::Report& Report, const QList<Column>& Columns, double Height = 7);

// The footer band "Footer" with the logo item imLogo.
rpt::ReportBand* AddLogoFooter(rpt::Report& Report);

// The colour of a detail row by its record number counted from 1: white
// when odd, light grey when even.
QColor RowColor(int RecordNumber);

// The main window's logo into the report's imLogo.
void CopyLogo(rpt::Report& Report);

// Sets a label's text; nothing when the report has no such item.
void SetText(rpt::Report& Report, const QString& ItemName, const QString& Text);

} // namespace ChequeReportBands
