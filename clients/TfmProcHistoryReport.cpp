/*
 * Prints the receipt of one recorded execution. The constructor lays the bands out once with empty
 * labels. Prepare then reads the execution and its items through TProcedure, writes the texts into
 * the labels by item name, refills the row source and lays out the pages. Because the bands and
 * the row source stay between calls, Prepare must set again whatever depends on the execution:
 * texts, visibility and rows. PrintProcHistory passes that result on to the preview.
 */
#include "TfmProcHistoryReport.h"

#include "Formatting.h"
#include "Money.h"
#include "ProcFormula.h"
#include "ProcReportBands.h"
#include "TProcedure.h"
#include "TdmData.h"
#include "TfmMain.h"

namespace {

const QString ModuleKey = QStringLiteral("procedures");
constexpr double Width = 190.0;
constexpr double CaptionWidth = 35.0;

} // namespace

// The two column names are what the detail band's fields bind to, and rows must be added with
// their values in this order. The source has to exist before build() runs, which hands its pointer
// to the report.
TfmProcHistoryReport::TfmProcHistoryReport()
    : m_lines(std::make_unique<rpt::TableRowSource>(QStringList{QStringLiteral("Title"), QStringLiteral("ItemValue")}))
{
    build();
}

TfmProcHistoryReport::~TfmProcHistoryReport() = default;

QString TfmProcHistoryReport::StateText(int StateID)
{
    // A state outside these three gives an empty text, so the label stays blank instead of showing
    // a number.
    switch (StateID) {
    case TProcedure::StatePreliminary:
        return QStringLiteral("فاتورة مبدئية");
    case TProcedure::StateApproved:
        return QStringLiteral("معتمدة");
    case TProcedure::StateAwaiting:
        return QStringLiteral("مطلوبة");
    default:
        return QString();
    }
}

void TfmProcHistoryReport::build()
{
    ProcReportBands::Begin(frReport, QStringLiteral("إيصال"), m_lines.get());

    rpt::ReportBand* title = frReport.AddBand(rpt::BandKind::Title, QStringLiteral("bTitle"), 70);
    ProcReportBands::AddHeading(frReport, title, QStringLiteral("laEntityName"), 0, Width, QString());
    title->AddItem(rpt::ItemKind::Image, QStringLiteral("imLogo"), QRectF(Width - 30, 0, 30, 16));
    ProcReportBands::AddHeading(frReport, title, QStringLiteral("rlTitle"), 11, Width, QString());
    rpt::ReportItem* type = title->AddLabel(QStringLiteral("laType"), QRectF(0, 11, 38, 9), QString());
    type->Font = rpt::SizedFont(frReport.Font, 12, true);
    // One caption with its value on a line of its own. The lines lie 7 apart from 22 to 57, inside
    // the band's height of 70; the value names are the ones Prepare writes to.
    auto pair = [&](const char* captionName, const QString& caption, const char* valueName, double top) {
        return ProcReportBands::AddCaptionPair(frReport, title, captionName, caption, valueName, top, Width,
                                               CaptionWidth);
    };
    pair("lbProcHID", QStringLiteral("رقم اﻹجراء"), "laProcHID", 22);
    pair("lbProcTime", QStringLiteral("تاريخ اﻹجراء"), "laProcTime", 29);
    pair("lbDetails", QStringLiteral("التفاصيل"), "laDetails", 36);
    pair("lbUserName", QStringLiteral("المستخدم"), "laUserName", 43);
    pair("lbApprovedBy", QStringLiteral("معتمدة بواسطة"), "laApprovedBy", 50);
    pair("lbClient", QStringLiteral("العميل"), "laClient", 57);

    rpt::ReportBand* header = frReport.AddBand(rpt::BandKind::ColumnHeader, QStringLiteral("bColumns"), 8);
    header->Color = QColor(230, 230, 230);
    // The value column takes 0 to 48 and the item column starts at 50, which leaves it 140 of the
    // 190. The detail and summary bands use the same cuts, so the three must change together or
    // the columns no longer line up.
    header->AddLabel(QStringLiteral("lbItem"), QRectF(50, 1, Width - 50, 6), QStringLiteral("الإجراء"))->Font =
        rpt::SizedFont(frReport.Font, 10, true);
    header->AddLabel(QStringLiteral("lbValue"), QRectF(0, 1, 48, 6), QStringLiteral("القيمة"))->Font =
        rpt::SizedFont(frReport.Font, 10, true);

    rpt::ReportBand* detail = frReport.AddBand(rpt::BandKind::Detail, QStringLiteral("bDetail"), 7);
    detail->AddField(QStringLiteral("dfTitle"), QRectF(50, 0, Width - 50, 7), QStringLiteral("Title"));
    rpt::ReportItem* value = detail->AddField(QStringLiteral("dfValue"), QRectF(0, 0, 48, 7), QStringLiteral("ItemValue"));
    value->ShrinkToFit = true;
    value->RightToLeft = false;
    // AlignAbsolute keeps the amount at the physical left; without it Qt mirrors AlignLeft in a
    // right-to-left layout.
    value->Alignment = Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter;

    rpt::ReportBand* summary = frReport.AddBand(rpt::BandKind::Summary, QStringLiteral("bSummary"), 10);
    summary->AddItem(rpt::ItemKind::Line, QStringLiteral("lnClose"), QRectF(0, 0, Width, 0));
    summary->AddLabel(QStringLiteral("lbTotal"), QRectF(50, 2, Width - 50, 7), QStringLiteral("المجموع"))->Font =
        rpt::SizedFont(frReport.Font, 10, true);
    rpt::ReportItem* total = summary->AddLabel(QStringLiteral("laTotal"), QRectF(0, 2, 48, 7), QString());
    total->ShrinkToFit = true;
    total->RightToLeft = false;
    total->Alignment = Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter;

    rpt::ReportBand* footer = frReport.AddBand(rpt::BandKind::PageFooter, QStringLiteral("bFooter"), 8);
    ProcReportBands::AddPageNumbers(footer, Width);
}

void TfmProcHistoryReport::setText(const QString& ItemName, const QString& Text)
{
    ProcReportBands::SetText(frReport, ItemName, Text);
}

std::shared_ptr<const rpt::LaidOutDocument> TfmProcHistoryReport::Prepare(int ProcHID)
{
    TProcedure store(dmData->IBConnection1, dmData->SQLTransaction1);
    TProcHistoryInfo info;
    TProcHistoryItems items;
    // The items are read only once the execution itself was found, so GetLastError belongs to
    // whichever of the two reads failed.
    if (!store.GetHistory(ProcHID, info) || !store.GetHistoryItems(ProcHID, items)) {
        TfmMain::ShowError(ModuleKey, QStringLiteral("خطأ أثناء قراءة اﻹجراء"), store.GetLastError());
        return nullptr;
    }
    ProcReportBands::PutEntity(frReport);
    setText(QStringLiteral("rlTitle"), info.Title);
    setText(QStringLiteral("laProcHID"), QString::number(info.ProcHID));
    setText(QStringLiteral("laProcTime"), FormatDateAndTime(info.ProcTime));
    setText(QStringLiteral("laDetails"), info.Details);
    setText(QStringLiteral("laUserName"), info.UserName);
    setText(QStringLiteral("laApprovedBy"), info.ApprovedBy);
    setText(QStringLiteral("laType"), StateText(info.StateID));
    const bool client = info.ClientID > 0;
    frReport.Item(QStringLiteral("lbClient"))->Visible = client;
    frReport.Item(QStringLiteral("laClient"))->Visible = client;
    setText(QStringLiteral("laClient"), client ? QStringLiteral("(%1) ").arg(info.ClientID)
                                                     + dmData->GetClientName(info.ClientID)
                                               : QString());

    m_lines->Clear();
    qint64 total = 0;
    bool anyCalculated = false;
    for (const TProcHistoryItem& item : items) {
        // An item that is not calculated is neither listed nor summed, while a calculated but
        // invisible one counts in the total without a line. A visible 100 and an invisible 25
        // print one line of 100 and a total of 125.
        if (!item.IsCalculated)
            continue;
        anyCalculated = true;
        Money::Add(total, Money::StoredUnits(item.ItemValue, 2));
        if (item.IsVisible)
            m_lines->AddRow({item.Title, ProcFormula::FormatTotal(Money::StoredUnits(item.ItemValue, 2))});
    }
    // Set both ways on each run, as an earlier receipt may have hidden the bands.
    frReport.Band(QStringLiteral("bColumns"))->Visible = anyCalculated;
    frReport.Band(QStringLiteral("bSummary"))->Visible = anyCalculated;
    setText(QStringLiteral("laTotal"),
            ProcFormula::FormatTotal(total) + QLatin1Char(' ') + (fmMain ? fmMain->CurrencyUnit : QString()));
    return std::make_shared<const rpt::LaidOutDocument>(frReport.Prepare());
}

bool TfmProcHistoryReport::PrintProcHistory(int ProcHID)
{
    return ProcReportBands::Preview(Prepare(ProcHID));
}
