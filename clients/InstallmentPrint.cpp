/*
 * Turns a list of instalment parts into printable text rows and lays out the cells that show them.
 * FillRows writes its values in the order in which Columns names the fields, and AddColumns binds
 * each cell to a field by name, so a change of fields has to reach both. AddHeading and AddPair
 * place the labels around the table.
 */
#include "InstallmentPrint.h"

#include "Formatting.h"
#include "Money.h"
#include "PostingOptions.h"
#include "ReportLayout.h"

namespace InstallmentPrint {

namespace {
constexpr double RowHeight = 7;
constexpr double CaptionWidth = 30;
} // namespace

QStringList Columns()
{
    // FillRows passes its values to AddRow in this same order; a name moved here alone would show
    // another field's values.
    return {QStringLiteral("No"),    QStringLiteral("PartValue"),  QStringLiteral("Comments"),
            QStringLiteral("DueDate"), QStringLiteral("State"), QStringLiteral("ClientName"),
            QStringLiteral("Title")};
}

qint64 FillRows(rpt::TableRowSource& Rows, const TParts& Parts)
{
    Rows.Clear();
    const int decimals = PostingAmountDecimals();
    qint64 total = 0;
    int no = 0;
    for (const TInstallmentPart& part : Parts) {
        const qint64 units = Money::StoredUnits(part.PartValue, decimals);
        // An overflowing total throws out of FillRows and leaves Rows filled only up to the part
        // before.
        Money::Add(total, units);
        Rows.AddRow({QString::number(++no), ReportLayout::Units(units), part.Comments, FormatDate(part.DueDate),
                     TInstallment::PartStateName(part.StateID), part.ClientName, part.Title});
    }
    return total;
}

void AddColumns(rpt::ReportBand* Header, rpt::ReportBand* Detail, double Right, const QList<Column>& Columns)
{
    // The running right edge of the next column: with Right 190 and widths 10 and 30 the cells
    // start at 180 and 150, and the line under the captions spans 150 to 190.
    double right = Right;
    for (const Column& c : Columns) {
        const QRectF rect(right - c.Width, 0, c.Width, RowHeight);
        rpt::ReportItem* caption = Header->AddLabel(QStringLiteral("lb") + c.Field, rect, c.Caption);
        caption->Alignment = Qt::AlignCenter;
        caption->Font.setBold(true);
        rpt::ReportItem* cell = Detail->AddField(QStringLiteral("db") + c.Field, rect, c.Field);
        if (c.LeftToRight)
            ReportLayout::LeftToRight(cell);
        right -= c.Width;
    }
    Header->AddItem(rpt::ItemKind::Line, QStringLiteral("lnHeader"), QRectF(right, RowHeight, Right - right, 0));
}

void AddHeading(rpt::ReportBand* Band, double Width, const QString& Heading)
{
    ReportLayout::AddTitleLines(Band, 45, 0, Width - 90, QStringLiteral("rlEntity"), QStringLiteral("rlTitle1"),
                                Heading);
    rpt::ReportItem* printed = Band->AddLabel(QStringLiteral("lrDate"), QRectF(0, 0, 45, 6), QString());
    // AlignAbsolute keeps the text on the left; without it Qt mirrors AlignLeft in a right-to-left
    // layout.
    ReportLayout::LeftToRight(printed, Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
}

rpt::ReportItem* AddPair(rpt::ReportBand* Band, const QString& CaptionName, const QString& Caption,
                         const QString& ValueName, double Right, double Top, double ValueWidth)
{
    // With Right 190 and ValueWidth 50 the caption takes 160 to 190 and the value 110 to 160.
    rpt::ReportItem* c = Band->AddLabel(CaptionName, QRectF(Right - CaptionWidth, Top, CaptionWidth, RowHeight), Caption);
    c->Font.setBold(true);
    return Band->AddLabel(ValueName, QRectF(Right - CaptionWidth - ValueWidth, Top, ValueWidth, RowHeight), QString());
}

} // namespace InstallmentPrint
