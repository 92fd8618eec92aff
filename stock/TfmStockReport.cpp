/*
 * Builds the printed contents of a store. The constructor lays out the bands once, and each run
 * fills them: Execute checks the choice of store and calls Prepare, which reads the movements,
 * fills the row source and lets the report lay itself out. Quantities and values do not travel
 * through the source: they wait in m_rows, and handlers on the labels pick them up by record
 * number while the report is laid out. Rows and total must therefore be complete before
 * rlReport.Prepare is called. The instance is reused, so a run replaces the rows and total of the
 * one before.
 */
#include "TfmStockReport.h"

#include "FbError.h"
#include "FbQuery.h"
#include "Formatting.h"
#include "Money.h"
#include "PostingOptions.h"
#include "Prompts.h"
#include "ReportLayout.h"
#include "StockReportLayout.h"
#include "ReportPreview.h"
#include "TdmData.h"
#include "TfmMain.h"

namespace {

constexpr double Width = 190.0;
// The columns run from right to left and fill the width without gaps: code 150 to 190, name 80 to
// 150, count 40 to 80, value 0 to 40. A change to one Left or Width has to be carried into its
// neighbours.
const ReportLayout::Column ColCode{150, 40};
const ReportLayout::Column ColName{80, 70};
const ReportLayout::Column ColCount{40, 40};
const ReportLayout::Column ColValue{0, 40};

const QString Caption = QStringLiteral("تقرير المخزن");
const QString ErrorText = QStringLiteral("خطأ");

} // namespace

TfmStockReport::TfmStockReport()
{
    build();
}

void TfmStockReport::build()
{
    rlReport.Title = Caption;
    rlReport.Page = rpt::PageSetup::A4Portrait();
    rlReport.PrintEmpty = false;

    rpt::ReportBand* title = rlReport.AddBand(rpt::BandKind::Title, QStringLiteral("bTitle"), 34);
    ReportLayout::AddTitleLines(title, 40, 0, Width - 80, QStringLiteral("laEntity"), QStringLiteral("laTitle"), Caption);
    StockReportLayout::AddPrintTime(title, 40);
    ReportLayout::AddCaption(title, QStringLiteral("lbStock"), QStringLiteral("المخزن"), Width, 22, 25);
    // The left edge is 190 - 25 - 100 = 65, so the name ends at 165 and leaves the last 25 to its
    // caption. Prepare fills in the text.
    title->AddLabel(QStringLiteral("laStockName"), QRectF(Width - 25 - 100, 22, 100, 7), QString());

    StockReportLayout::AddColumnHeader(rlReport, {{"lbCode", QStringLiteral("كود الصنف"), ColCode},
                                                  {"lbName", QStringLiteral("الصنف"), ColName},
                                                  {"lbCount", QStringLiteral("العدد بالوحدات"), ColCount},
                                                  {"lbValue", QStringLiteral("القيمة الكلية"), ColValue}});

    rpt::ReportBand* detail = rlReport.AddBand(rpt::BandKind::Detail, QStringLiteral("bDetail"), 7);
    ReportLayout::LeftToRight(detail->AddField(QStringLiteral("dbCode"), ReportLayout::Cell(ColCode, 0, 7),
                                               QStringLiteral("ItemCode")));
    detail->AddField(QStringLiteral("dbName"), ReportLayout::Cell(ColName, 0, 7), QStringLiteral("ItemName"));
    rpt::ReportItem* count = detail->AddLabel(QStringLiteral("laCount"), ReportLayout::Cell(ColCount, 0, 7), QString());
    ReportLayout::LeftToRight(count);
    rpt::ReportItem* value = detail->AddLabel(QStringLiteral("laValue"), ReportLayout::Cell(ColValue, 0, 7), QString());
    ReportLayout::LeftToRight(value);
    detail->AddItem(rpt::ItemKind::Line, QStringLiteral("lnRow"), QRectF(0, 7, Width, 0));

    // The quantity, red and underlined below the item's lowest allowed
    // quantity, dark green otherwise.
    count->BeforePrint = [this](rpt::ReportItem& item, QString& text, bool&) {
        // The record number of the source serves as the index into m_rows. This holds because
        // Prepare adds to both in the same pass, one row each, so neither may skip a row alone.
        const int rec = m_source ? m_source->RecNo() : -1;
        if (rec < 0 || rec >= m_rows.size())
            return;
        const Row& row = m_rows[rec];
        if (!row.CountKnown) {
            text = ErrorText;
            item.Color = QColor(255, 0, 0);
            return;
        }
        text = FormatAmount(row.Count).trimmed();
        // Strictly below: with a minimum of 5, a count of 5 is still green and 4 is red. An item
        // without a minimum carries -1, so a count of zero or more is not marked.
        const bool low = row.Count < row.MinCount;
        // Colour and underline are set for a sufficient count too, because the same label prints
        // row after row and would otherwise keep the marks of a low one.
        item.Color = low ? QColor(255, 0, 0) : QColor(0, 85, 0);
        item.Font.setUnderline(low);
    };
    value->BeforePrint = [this](rpt::ReportItem& item, QString& text, bool&) {
        const int rec = m_source ? m_source->RecNo() : -1;
        if (rec < 0 || rec >= m_rows.size())
            return;
        const Row& row = m_rows[rec];
        text = row.ValueKnown ? ReportLayout::Units(row.ValueUnits) : ErrorText;
        item.Color = row.ValueKnown ? QColor(Qt::black) : QColor(255, 0, 0);
    };

    rpt::ReportBand* summary = rlReport.AddBand(rpt::BandKind::Summary, QStringLiteral("bSummary"), 9);
    rpt::ReportItem* sumLabel =
        summary->AddLabel(QStringLiteral("lbTotal"), QRectF(ColCount.Left, 1, ColCount.Width, 7), QStringLiteral("المجموع"));
    sumLabel->Font = rpt::SizedFont(rlReport.Font, 10, true);
    rpt::ReportItem* total = summary->AddLabel(QStringLiteral("laTotal"), ReportLayout::Cell(ColValue, 1, 7), QString());
    ReportLayout::LeftToRight(total);
    total->Font = rpt::SizedFont(rlReport.Font, 10, true);
    // Read when the summary is laid out, not when the handler is made, so it shows the total of
    // the current run.
    total->BeforePrint = [this](rpt::ReportItem&, QString& text, bool&) { text = ReportLayout::Units(TotalUnits); };

    rpt::ReportBand* footer = rlReport.AddBand(rpt::BandKind::PageFooter, QStringLiteral("bFooter"), 14);
    ReportLayout::AddLogo(footer);
}

// Without the reset the total of the previous run would be added to this one.
void TfmStockReport::PrepareReport()
{
    TotalUnits = 0;
    ReportLayout::CopyLogo(rlReport.Item(QStringLiteral("imLogo")));
}

std::shared_ptr<const rpt::LaidOutDocument> TfmStockReport::Prepare(int StockID, const QString& StockName)
{
    // Each item of the store with its quantity in base units over the
    // applied actions, and the purchase price and size of its first unit.
    FbQuery q(dmData->IBConnection1, dmData->SQLTransaction1);
    // Dir gives each movement its sign. Three units of 12 with Dir 1 and five units of 1 with Dir
    // -1 make 36 - 5 = 31 base units. The inner joins leave out items that never moved in the
    // store, while an item whose movements cancel out stays with a count of 0. The first unit is
    // the one with the lowest UnitID.
    q.setSql(QStringLiteral(
        "select i.ItemID, i.ItemCode, i.ItemName, i.MinCount, "
        "sum(t.ItemsCount * u.UnitCount * t.Dir) as ItemsSum, "
        "(select first 1 f.UnitPrice from SubUnits f where f.ItemID = i.ItemID order by f.UnitID) as FirstPrice, "
        "(select first 1 f.UnitCount from SubUnits f where f.ItemID = i.ItemID order by f.UnitID) as FirstCount "
        "from StockTrans t join StockBatches b on b.BatchID = t.BatchID "
        "join SubUnits u on u.UnitID = t.UnitID join Items i on i.ItemID = u.ItemID "
        "where b.StockID = :StockID and b.StateID = 1 "
        "group by i.ItemID, i.ItemCode, i.ItemName, i.MinCount order by i.ItemID"));
    q.setParam(QStringLiteral("StockID"), StockID);
    q.open();
    // Leaves before anything is reset, so TotalUnits and the rows still belong to the previous run
    // when nullptr is returned.
    if (q.isEmpty())
        return nullptr;

    PrepareReport();
    const int decimals = PostingAmountDecimals();
    m_rows.clear();
    m_source = std::make_unique<rpt::TableRowSource>(QStringList{QStringLiteral("ItemID"), QStringLiteral("ItemCode"),
                                                                 QStringLiteral("ItemName")});
    for (q.first(); !q.eof(); q.next()) {
        Row row;
        // A sum is null only when none of the item's movements gives a product. Such a row is
        // still printed, with the error text for its count and value.
        row.CountKnown = !q.field(QStringLiteral("ItemsSum")).isNull();
        row.Count = row.CountKnown ? q.field(QStringLiteral("ItemsSum")).asDouble() : 0;
        row.MinCount = q.field(QStringLiteral("MinCount")).isNull() ? -1 : q.field(QStringLiteral("MinCount")).asInteger();
        // The purchase price of one base unit; a unit of no base units is
        // worth nothing.
        const bool hasUnit = !q.field(QStringLiteral("FirstPrice")).isNull() && !q.field(QStringLiteral("FirstCount")).isNull();
        if (row.CountKnown && hasUnit) {
            const int unitCount = q.field(QStringLiteral("FirstCount")).asInteger();
            // The price is for the whole first unit, so it is divided by that unit's size. A count
            // of 31 with a price of 24 for a unit of 12 gives 31 * 24 / 12 = 62.
            const double value =
                unitCount <= 0 ? 0.0 : row.Count * q.field(QStringLiteral("FirstPrice")).asDouble() / unitCount;
            // When the amount cannot be expressed in smallest units, ValueKnown stays false and
            // the row shows the error text instead of a figure.
            if (const std::optional<qint64> units = Money::DecimalUnits(value, decimals)) {
                row.ValueUnits = *units;
                row.ValueKnown = true;
            }
        }
        // Adds the converted row values rather than the raw products, so the total agrees with the
        // printed figures. Rows without a known value are left out of it.
        if (row.ValueKnown)
            TotalUnits = Money::Sum(TotalUnits, row.ValueUnits);
        m_rows.append(row);
        m_source->AddRow({q.field(QStringLiteral("ItemID")).value(), q.field(QStringLiteral("ItemCode")).value(),
                          q.field(QStringLiteral("ItemName")).value()});
    }
    q.close();

    rlReport.Item(QStringLiteral("lrDate"))->Text = FormatDateAndTime(dmData->GetServerTime());
    rlReport.Item(QStringLiteral("laStockName"))->Text = StockName;
    rlReport.Item(QStringLiteral("laEntity"))->Text = fmMain ? fmMain->Title : QString();
    // The report only borrows the source. It is detached again after the layout, because m_source
    // keeps ownership and the next run destroys this object when it makes a new one.
    rlReport.Source = m_source.get();
    auto document = std::make_shared<const rpt::LaidOutDocument>(rlReport.Prepare());
    rlReport.Source = nullptr;
    return document;
}

void TfmStockReport::Execute(QWidget* Parent, int StockID, const QString& StockName)
{
    if (StockID < 0) {
        prompts().message(Parent, Caption, QStringLiteral("لابد من إختيار مخزن"));
        return;
    }
    std::shared_ptr<const rpt::LaidOutDocument> document;
    try {
        document = Prepare(StockID, StockName);
    } catch (const std::exception& e) {
        // Returns at once, so that a failed read is not also reported as an empty store, which is
        // what a null document means below.
        TfmMain::AppException(QString::fromUtf8(e.what()));
        return;
    }
    if (!document) {
        prompts().message(Parent, Caption, QStringLiteral("المخزن فارغ"));
        return;
    }
    ReportPreview::Show(document, true, Parent);
}
