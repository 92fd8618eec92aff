#pragma once

// What the two printed instalment reports share: the rows of their parts and
// the cells that show them.

#include "Report.h"
#include "TInstallment.h"

#include <QList>
#include <QString>

namespace InstallmentPrint {

// The row source's columns: No, PartValue, Comments, DueDate, State,
// ClientName, Title (all text, as printed).
QStringList Columns();
// Fills Rows with the parts, numbered from 1; gives their total in smallest
// units at the ledger's decimals.
qint64 FillRows(rpt::TableRowSource& Rows, const TParts& Parts);

// One printed column: its caption, the row source's field and its width.
struct Column
{
    QString Caption;
    QString Field;
    double Width;
    bool LeftToRight;
};

// Captions in Header and cells in Detail, laid from the right edge Right
// leftwards in the order given.
void AddColumns(rpt::ReportBand* Header, rpt::ReportBand* Detail, double Right, const QList<Column>& Columns);

// The organisation (rlEntity), the printing time (lrDate) and the heading
// (rlTitle1) at the top of Band, Width mm wide.
void AddHeading(rpt::ReportBand* Band, double Width, const QString& Heading);

// A caption and its value label, the caption's right edge at Right.
rpt::ReportItem* AddPair(rpt::ReportBand* Band, const QString& CaptionName, const QString& Caption,
                         const QString& ValueName, double Right, double Top, double ValueWidth);

} // namespace InstallmentPrint
