/*
 * Prints the actions of one store over a span of days. The constructor builds the page once, with
 * every band and item under a fixed name; Prepare later looks those items up by name, fills the
 * heading, runs the query and lays its rows out into a finished document. Execute is the
 * interactive way in: it asks for the days, calls Prepare and passes the result to the preview.
 * One report object serves every run, so whatever depends on the run is set again each time,
 * visibility included.
 */
#include "TfmBatchesReport.h"

#include "FbQuery.h"
#include "Formatting.h"
#include "ReportLayout.h"
#include "StockReportLayout.h"
#include "StockReportQuery.h"
#include "ReportPreview.h"
#include "TUser.h"
#include "TdmData.h"
#include "TfmDateDialog.h"
#include "THejriDatePicker.h"
#include "TfmMain.h"

namespace {

// A4 landscape is 297 mm wide, so 277 leaves 20 mm for the margins.
constexpr double Width = 277.0;
constexpr double RowHeight = 7.0;
// Each pair is a left edge and a width, listed from the right side of the page. The columns meet
// without gaps: 257 + 20 = 277, 212 + 45 = 257, and so on down to 0 + 27 = 27. Changing one width
// therefore means moving the left edges of its neighbours so that the total stays at Width.
const ReportLayout::Column ColBatch{257, 20};
const ReportLayout::Column ColAction{212, 45};
const ReportLayout::Column ColTime{177, 35};
const ReportLayout::Column ColUser{147, 30};
const ReportLayout::Column ColTitle{57, 90};
const ReportLayout::Column ColState{27, 30};
const ReportLayout::Column ColPayed{0, 27};

} // namespace

TfmBatchesReport::TfmBatchesReport()
{
    // Called only from here. A second call would add another set of bands with the same names,
    // which the lookups by name rely on being single.
    build();
}

void TfmBatchesReport::build()
{
    rlReport.Title = QStringLiteral("تقرير إجراءات مخزن");
    rlReport.Page = rpt::PageSetup::A4Landscape();

    rpt::ReportBand* title = rlReport.AddBand(rpt::BandKind::Title, QStringLiteral("bTitle"), 34);
    ReportLayout::AddTitleLines(title, 60, 0, Width - 120, QStringLiteral("laEntity"), QStringLiteral("laTitle"),
                                QStringLiteral("تقرير إجراءات مخزن"));
    StockReportLayout::AddPrintTime(title, 45);
    ReportLayout::AddCaption(title, QStringLiteral("lbStock"), QStringLiteral("المخزن"), Width, 22, 20);
    // The value starts where its caption ends: the caption takes 20 from the right edge (257 to
    // 277), the name the next 80 (177 to 257). The two dates below follow the same sum with
    // captions of 10 and values of 30.
    title->AddLabel(QStringLiteral("laStockName"), QRectF(Width - 20 - 80, 22, 80, 7), QString());
    ReportLayout::AddCaption(title, QStringLiteral("lbFrom"), QStringLiteral("من"), Width - 110, 22, 10);
    ReportLayout::LeftToRight(title->AddLabel(QStringLiteral("laFrom"), QRectF(Width - 110 - 10 - 30, 22, 30, 7), QString()));
    ReportLayout::AddCaption(title, QStringLiteral("lbTo"), QStringLiteral("إلى"), Width - 160, 22, 10);
    ReportLayout::LeftToRight(title->AddLabel(QStringLiteral("laTo"), QRectF(Width - 160 - 10 - 30, 22, 30, 7), QString()));

    // The headings use the same column constants as the detail cells, which keeps both aligned
    // when a column is moved.
    StockReportLayout::AddColumnHeader(rlReport, {{"lbBatchID", QStringLiteral("إجراء رقم"), ColBatch},
                                                  {"lbAction", QStringLiteral("العملية"), ColAction},
                                                  {"lbTime", QStringLiteral("تاريخ"), ColTime},
                                                  {"lbUser", QStringLiteral("المستخدم"), ColUser},
                                                  {"lbTitle", QStringLiteral("تفاصيل"), ColTitle},
                                                  {"lbState", QStringLiteral("الحالة"), ColState},
                                                  {"lbPayed", QStringLiteral("المبلغ"), ColPayed}});

    rpt::ReportBand* detail = rlReport.AddBand(rpt::BandKind::Detail, QStringLiteral("bDetail"), RowHeight);
    ReportLayout::LeftToRight(
        detail->AddField(QStringLiteral("dbBatchID"), ReportLayout::Cell(ColBatch, 0, RowHeight), QStringLiteral("BatchID")));
    detail->AddField(QStringLiteral("dbAction"), ReportLayout::Cell(ColAction, 0, RowHeight), QStringLiteral("ActionName"));
    rpt::ReportItem* time =
        detail->AddField(QStringLiteral("RLDBText7"), ReportLayout::Cell(ColTime, 0, RowHeight), QStringLiteral("BatchTime"));
    ReportLayout::LeftToRight(time);
    // The raw field text is replaced while the row is being placed, because the date needs the
    // program's own format. Without a source or a valid value the cell stays blank.
    time->BeforePrint = [this](rpt::ReportItem&, QString& text, bool&) {
        const QVariant v = rlReport.Source ? rlReport.Source->Value(QStringLiteral("BatchTime")) : QVariant();
        text = v.isValid() ? FormatDateAndTime(v.toDateTime()) : QString();
    };
    detail->AddField(QStringLiteral("dbUser"), ReportLayout::Cell(ColUser, 0, RowHeight), QStringLiteral("UserName"));
    rpt::ReportItem* details =
        detail->AddField(QStringLiteral("dbTitle"), ReportLayout::Cell(ColTitle, 0, RowHeight), QStringLiteral("Title"));
    // Long details wrap inside their 90 mm and let the cell grow in height instead of being cut
    // off.
    details->WordWrap = true;
    details->Stretch = true;
    detail->AddField(QStringLiteral("dbState"), ReportLayout::Cell(ColState, 0, RowHeight), QStringLiteral("StateName"));
    rpt::ReportItem* payed =
        detail->AddField(QStringLiteral("dbPayed"), ReportLayout::Cell(ColPayed, 0, RowHeight), QStringLiteral("Payed"));
    ReportLayout::LeftToRight(payed);
    // Replaces the plain number with the report's amount format, again reading the current row
    // through the source.
    payed->BeforePrint = [this](rpt::ReportItem&, QString& text, bool&) {
        const QVariant v = rlReport.Source ? rlReport.Source->Value(QStringLiteral("Payed")) : QVariant();
        text = v.isValid() ? ReportLayout::Amount(v.toDouble()) : QString();
    };
    detail->AddItem(rpt::ItemKind::Line, QStringLiteral("lnRow"), QRectF(0, RowHeight, Width, 0));

    rpt::ReportBand* footer = rlReport.AddBand(rpt::BandKind::PageFooter, QStringLiteral("bFooter"), 14);
    ReportLayout::AddLogo(footer);
    ReportLayout::AddPageNumbers(footer, Width, 3, 7, QStringLiteral("صفحة"), 12, QStringLiteral("من"));
}

void TfmBatchesReport::SetLogo()
{
    ReportLayout::CopyLogo(rlReport.Item(QStringLiteral("imLogo")));
}

std::shared_ptr<const rpt::LaidOutDocument> TfmBatchesReport::Prepare(int StockID, const QString& StockName,
                                                                     const QDate& FirstDay, const QDate& LastDay)
{
    // The heading is refilled on every run, since the items still hold the texts of the previous
    // one.
    SetLogo();
    rlReport.Item(QStringLiteral("lrDate"))->Text = FormatDateAndTime(dmData->GetServerTime());
    rlReport.Item(QStringLiteral("laFrom"))->Text = FormatDate(FirstDay);
    rlReport.Item(QStringLiteral("laTo"))->Text = FormatDate(LastDay);
    rlReport.Item(QStringLiteral("laEntity"))->Text = fmMain ? fmMain->Title : QString();
    rlReport.Item(QStringLiteral("laStockName"))->Text = StockName;
    // Caption and cell are switched together, and in both directions, so that a run with prices on
    // shows again what an earlier run hid. With no main window the amounts are hidden.
    const bool priced = fmMain && fmMain->PricedStock;
    rlReport.Item(QStringLiteral("lbPayed"))->Visible = priced;
    rlReport.Item(QStringLiteral("dbPayed"))->Visible = priced;

    FbQuery q(dmData->IBConnection1, dmData->SQLTransaction1);
    // The left joins keep an action in the list even when its kind or state has no matching row;
    // an inner join would drop it silently. The recorder expression needs the alias UserName
    // because the detail cell reads that field.
    q.setSql(QStringLiteral("select b.BatchID, a.ActionName, b.BatchTime, ")
             + TUser::RecorderSql(QStringLiteral("b.UserID"), QStringLiteral("b.UserName"))
             + QStringLiteral(" as UserName, b.Title, s.StateName, b.Payed "
        "from StockBatches b left join StockActions a on a.ActionID = b.ActionID "
        "left join StockStatuses s on s.StateID = b.StateID "
        "where b.StockID = :StockID and b.BatchTime > :FromDate and b.BatchTime <= :ToDate order by b.BatchID"));
    q.setParam(QStringLiteral("StockID"), StockID);
    // The lower bound is exclusive and the upper one inclusive. For 1 to 3 March the rows run from
    // just after 1 March 00:00 up to 4 March 00:00 itself, so an action stamped exactly at
    // midnight belongs to the day that ends there, and two adjoining periods never list it twice.
    q.setParam(QStringLiteral("FromDate"), QDateTime(FirstDay, QTime(0, 0)));
    q.setParam(QStringLiteral("ToDate"), QDateTime(LastDay.addDays(1), QTime(0, 0)));
    q.open();
    return PrepareOverQuery(rlReport, q);
}

void TfmBatchesReport::Execute(QWidget* Parent, int StockID, const QString& StockName)
{
    if (!fmDateDialog)
        return;
    fmDateDialog->Prepare(false);
    if (StockID < 0)
        return;
    if (fmDateDialog->exec() != QDialog::Accepted)
        return;
    // Everything from the commit to the preview is inside the try, so a failure in any of these
    // steps ends in a message and no exception leaves the button's handler.
    try {
        dmData->Commit();
        auto document = Prepare(StockID, StockName, fmDateDialog->deFromDate->GetDate().date(),
                                fmDateDialog->deToDate->GetDate().date());
        ReportPreview::Show(document, true, Parent);
    } catch (const std::exception& e) {
        TfmMain::AppException(QString::fromUtf8(e.what()));
    }
}
