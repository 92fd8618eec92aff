/*
 * Prints how many base units of each item moved in a period, one row for each kind of action. The
 * constructor builds the report layout once; Prepare then fills in its texts, runs the query and
 * lays the rows out, and Execute wraps that in the period dialog and the preview. LastItemName and
 * m_newItem carry state from row to row, so that an item's name and the line above it print only
 * where its rows begin. They rely on the query's order and are reset at each run.
 */
#include "TfmItemsMovement.h"

#include "FbQuery.h"
#include "Formatting.h"
#include "ReportLayout.h"
#include "StockReportLayout.h"
#include "StockReportQuery.h"
#include "ReportPreview.h"
#include "TdmData.h"
#include "TfmDateDialog.h"
#include "THejriDatePicker.h"
#include "TfmMain.h"

TfmItemsMovement* fmItemsMovement = nullptr;

namespace {

// The columns fill the width from right to left without gaps: 150 + 40 = 190, 95 + 55 = 150, 35 +
// 60 = 95 and 0 + 35 = 35. Widening one means moving its neighbours.
constexpr double Width = 190.0;
constexpr double RowHeight = 7.0;
const ReportLayout::Column ColCode{150, 40};
const ReportLayout::Column ColAction{95, 55};
const ReportLayout::Column ColName{35, 60};
const ReportLayout::Column ColSum{0, 35};

} // namespace

TfmItemsMovement::TfmItemsMovement(QWidget* parent)
    : QWidget(parent)
{
    setWindowTitle(QStringLiteral("حركة اﻷصناف"));
    build();
}

TfmItemsMovement::~TfmItemsMovement()
{
    // Other instances may exist beside the global one, and destroying one of them must not clear
    // the pointer.
    if (fmItemsMovement == this)
        fmItemsMovement = nullptr;
}

void TfmItemsMovement::build()
{
    rlReport.Title = QStringLiteral("حركة اﻷصناف");
    rlReport.Page = rpt::PageSetup::A4Portrait();

    rpt::ReportBand* title = rlReport.AddBand(rpt::BandKind::Title, QStringLiteral("bTitle"), 34);
    ReportLayout::AddTitleLines(title, 40, 0, Width - 80, QStringLiteral("laEntity"), QStringLiteral("laTitle"),
                                QStringLiteral("حركة اﻷصناف"));
    StockReportLayout::AddPrintTime(title, 40);
    ReportLayout::AddCaption(title, QStringLiteral("lbFrom"), QStringLiteral("من الفترة"), Width, 22, 25);
    // The date's box starts at 190 - 25 - 35 = 130 and ends at 165, which leaves 25 for the
    // caption to its right. The second date sits 90 further left, from 40 to 75.
    ReportLayout::LeftToRight(title->AddLabel(QStringLiteral("laFrom"), QRectF(Width - 25 - 35, 22, 35, 7), QString()));
    ReportLayout::AddCaption(title, QStringLiteral("lbTo"), QStringLiteral("إلى الفترة"), Width - 90, 22, 25);
    ReportLayout::LeftToRight(title->AddLabel(QStringLiteral("laTo"), QRectF(Width - 90 - 25 - 35, 22, 35, 7), QString()));

    StockReportLayout::AddColumnHeader(rlReport, {{"lbCode", QStringLiteral("كود الصنف"), ColCode},
                                                  {"lbAction", QStringLiteral("اﻹجراء"), ColAction},
                                                  {"lbName", QStringLiteral("الصنف"), ColName},
                                                  {"lbSum", QStringLiteral("العدد بالوحدات"), ColSum}});

    rpt::ReportBand* detail = rlReport.AddBand(rpt::BandKind::Detail, QStringLiteral("bDetail"), RowHeight);
    // Whether this row starts an item's rows, decided once per row.
    detail->BeforePrint = [this](rpt::ReportBand&, bool&) {
        // Compares the row with the one before it and keeps the answer for the separator and the
        // name. LastItemName is overwritten here, so neither of them could make the comparison
        // again. Rows for A, A and B give true, false and true.
        const QString name =
            rlReport.Source ? rlReport.Source->Value(QStringLiteral("ItemName")).toString() : QString();
        m_newItem = name != LastItemName;
        LastItemName = name;
    };
    rpt::ReportItem* separator = detail->AddItem(rpt::ItemKind::Line, QStringLiteral("lnSeparator"), QRectF(0, 0, Width, 0));
    separator->BeforePrint = [this](rpt::ReportItem&, QString&, bool& PrintIt) { PrintIt = m_newItem; };
    ReportLayout::LeftToRight(
        detail->AddField(QStringLiteral("dbCode"), ReportLayout::Cell(ColCode, 0, RowHeight), QStringLiteral("ItemCode")));
    detail->AddField(QStringLiteral("dbAction"), ReportLayout::Cell(ColAction, 0, RowHeight), QStringLiteral("ActionName"));
    rpt::ReportItem* name =
        detail->AddField(QStringLiteral("RLDBText2"), ReportLayout::Cell(ColName, 0, RowHeight), QStringLiteral("ItemName"));
    name->BeforePrint = [this](rpt::ReportItem&, QString&, bool& PrintIt) { PrintIt = m_newItem; };
    rpt::ReportItem* sum =
        detail->AddField(QStringLiteral("RLDBText3"), ReportLayout::Cell(ColSum, 0, RowHeight), QStringLiteral("ItemsSum"));
    ReportLayout::LeftToRight(sum);
    // Replaces the raw value with the formatted amount; a null sum reads as 0.
    sum->BeforePrint = [this](rpt::ReportItem&, QString& text, bool&) {
        const QVariant v = rlReport.Source ? rlReport.Source->Value(QStringLiteral("ItemsSum")) : QVariant();
        text = FormatAmount(v.toDouble()).trimmed();
    };

    rpt::ReportBand* footer = rlReport.AddBand(rpt::BandKind::PageFooter, QStringLiteral("bFooter"), 14);
    ReportLayout::AddLogo(footer);
}

void TfmItemsMovement::SetLogo()
{
    ReportLayout::CopyLogo(rlReport.Item(QStringLiteral("imLogo")));
}

std::shared_ptr<const rpt::LaidOutDocument> TfmItemsMovement::Prepare(const QDate& FirstDay, const QDate& LastDay)
{
    SetLogo();
    rlReport.Item(QStringLiteral("lrDate"))->Text = FormatDateAndTime(dmData->GetServerTime());
    rlReport.Item(QStringLiteral("laFrom"))->Text = FormatDate(FirstDay);
    rlReport.Item(QStringLiteral("laTo"))->Text = FormatDate(LastDay);

    FbQuery q(dmData->IBConnection1, dmData->SQLTransaction1);
    // Counts are turned into base units before adding: 3 boxes of 12 and 5 single pieces make 3 *
    // 12 + 5 * 1 = 41. The left join keeps movements whose action has no row in StockActions, with
    // an empty action name. Sorting by ItemID first keeps an item's rows together, which the name
    // and separator logic needs.
    q.setSql(QStringLiteral(
        "select i.ItemID, i.ItemName, i.ItemCode, sum(t.ItemsCount * u.UnitCount) as ItemsSum, a.ActionName "
        "from StockTrans t join StockBatches b on b.BatchID = t.BatchID "
        "join SubUnits u on u.UnitID = t.UnitID join Items i on i.ItemID = u.ItemID "
        "left join StockActions a on a.ActionID = t.ActionID "
        "where b.StateID = 1 and b.BatchTime >= :FromDate and b.BatchTime < :ToDate "
        "group by a.ActionName, i.ItemID, i.ItemName, i.ItemCode order by i.ItemID, a.ActionName"));
    q.setParam(QStringLiteral("FromDate"), QDateTime(FirstDay, QTime(0, 0)));
    // The end is the midnight after LastDay and is itself excluded. For 1 to 31 March the limit is
    // 1 April 00:00, so a movement at 23:59 on the 31st counts; the same day given twice covers
    // that whole day.
    q.setParam(QStringLiteral("ToDate"), QDateTime(LastDay.addDays(1), QTime(0, 0)));
    q.open();
    rlReport.Item(QStringLiteral("laEntity"))->Text = fmMain ? fmMain->Title : QString();
    // The same instance is run repeatedly. Without this reset, a run starting with the item that
    // ended the previous one would print its first row without name or line.
    LastItemName.clear();
    m_newItem = true;
    // The query is local to this method, so the rows have to be laid out before it returns.
    return PrepareOverQuery(rlReport, q);
}

void TfmItemsMovement::Execute(QWidget* Parent)
{
    if (!fmDateDialog)
        return;
    fmDateDialog->Prepare(false);
    if (fmDateDialog->exec() != QDialog::Accepted)
        return;
    try {
        // Comes after the period is accepted, so a cancelled dialog commits nothing.
        dmData->Commit();
        auto document =
            Prepare(fmDateDialog->deFromDate->GetDate().date(), fmDateDialog->deToDate->GetDate().date());
        ReportPreview::Show(document, true, Parent);
    } catch (const std::exception& e) {
        TfmMain::AppException(QString::fromUtf8(e.what()));
    }
}
