/*
 * Lays out the cheques window's list as a printed report and previews it. The constructor builds
 * the bands once, with their changing labels empty. Each Prepare fills those labels, runs the
 * window's list statement in a query of its own, adds up the values and lays the rows out into a
 * finished document, which ShowReport passes to the preview. The report points to the row source
 * and the row source to the query, so each run connects them in that order and releases them in
 * reverse.
 */
#include "TfmChequesReport.h"

#include "ChequeReportBands.h"
#include "Formatting.h"
#include "Money.h"
#include "PostingOptions.h"
#include "ReportLayout.h"
#include "ReportPreview.h"
#include "TdmData.h"
#include "TfmChequesMod.h"
#include "TfmMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

using ChequeReportBands::Column;

TfmChequesReport* fmChequesReport = nullptr;

namespace {

// The header and detail bands are both made from this one list, which keeps captions and values in
// line. The widths add up to 277, and build repeats the first four as plain numbers to place the
// total. RLDBText6 and RLDBText7 name no field because the print handler in build writes their
// formatted text.
const QList<Column>& columns()
{
    static const QList<Column> c{
        {QStringLiteral("rdChequeID"), QStringLiteral("مسلسل"), 16, QStringLiteral("ChequeID"), true},
        {QStringLiteral("rdChequeNum"), QStringLiteral("رقم الشيك"), 22, QStringLiteral("ChequeNum"), true},
        {QStringLiteral("rdAccountNo"), QStringLiteral("رقم الحساب"), 28, QStringLiteral("AccountNo"), true},
        {QStringLiteral("RLDBText6"), QStringLiteral("تاريخ الشيك"), 24, QString(), true},
        {QStringLiteral("RLDBText7"), QStringLiteral("القيمة"), 28, QString(), true},
        {QStringLiteral("rdStateName"), QStringLiteral("الحالة"), 22, QStringLiteral("StateName")},
        {QStringLiteral("rdBankName"), QStringLiteral("على البنك"), 40, QStringLiteral("BankName")},
        {QStringLiteral("rdTitle"), QStringLiteral("شيك بإسم"), 44, QStringLiteral("Title")},
        {QStringLiteral("rdDetails"), QStringLiteral("التفاصيل"), 53, QStringLiteral("Details")},
    };
    return c;
}

} // namespace

TfmChequesReport::TfmChequesReport(QObject* parent)
    : QObject(parent)
{
    build();
}

TfmChequesReport::~TfmChequesReport()
{
    // Members are destroyed in reverse order of declaration, so rows goes before frChequesReport;
    // the report has to let go of it first.
    frChequesReport.Source = nullptr;
    if (fmChequesReport == this)
        fmChequesReport = nullptr;
}

void TfmChequesReport::build()
{
    frChequesReport.Title = QStringLiteral("تقرير شيكات");
    frChequesReport.Page = rpt::PageSetup::A4Landscape();
    frChequesReport.Font = rpt::SizedFont(frChequesReport.Font, 9);
    const double width = ChequeReportBands::PrintableWidth(frChequesReport);

    rpt::ReportBand* title = frChequesReport.AddBand(rpt::BandKind::Title, QStringLiteral("Title"), 27);
    ReportLayout::AddTitleLines(title, 50, 0, width - 100, QStringLiteral("rlEntity"), QStringLiteral("rlTitle"),
                                QString());
    rpt::ReportItem* date = title->AddLabel(QStringLiteral("lrDate"), QRectF(0, 0, 45, 6), QString());
    ReportLayout::LeftToRight(date, Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
    ReportLayout::AddCaption(title, QStringLiteral("lrDate1"), QStringLiteral("الحالة"), width, 19, 18);
    title->AddLabel(QStringLiteral("laState"), QRectF(width - 18 - 60, 19, 60, 7), QString());

    rpt::ReportBand* header = ChequeReportBands::AddColumnHeader(frChequesReport, columns(), 14, 6);
    ReportLayout::AddPageNumbers(header, 40, 0, 6, QStringLiteral("صفحة"), 10, QStringLiteral("من"));

    rpt::ReportBand* detail = ChequeReportBands::AddDetail(frChequesReport, columns());
    for (const char* name : {"rdTitle", "rdDetails"}) {
        rpt::ReportItem* item = detail->Item(QString::fromLatin1(name));
        item->WordWrap = true;
        item->Stretch = true;
    }
    // AddDetail has already put a handler on the band. It is kept and called first, so the new
    // handler adds to it instead of replacing it.
    const auto rowColour = detail->BeforePrint;
    // Looks rows up through this at print time, so it follows the source that each Prepare makes.
    // It may run only while rows is set.
    detail->BeforePrint = [this, rowColour](rpt::ReportBand& Band, bool& PrintIt) {
        rowColour(Band, PrintIt);
        Band.Item(QStringLiteral("RLDBText6"))->Text =
            FormatDate(rows->Value(QStringLiteral("ChequeDate")).toDateTime());
        Band.Item(QStringLiteral("RLDBText7"))->Text =
            ChequeReportBands::AmountText(rows->Value(QStringLiteral("ChequeValue")).toDouble());
    };

    rpt::ReportBand* summary = frChequesReport.AddBand(rpt::BandKind::Summary, QStringLiteral("Summary"), 9);
    // Skips the four columns ahead of the value: 16 + 22 + 28 + 24 = 90, so a width of 277 puts
    // the right edge of the total at 187. A change to those widths in columns() has to be repeated
    // here.
    const double valueRight = width - 16 - 22 - 28 - 24;
    ReportLayout::AddCaption(summary, QStringLiteral("laTotalCaption"), QStringLiteral("المجموع"), valueRight + 24, 1,
                             24);
    rpt::ReportItem* total = summary->AddLabel(QStringLiteral("laTotal"), QRectF(valueRight - 50, 1, 50, 7), QString());
    total->ShrinkToFit = true;
    total->Font = rpt::SizedFont(frChequesReport.Font, 10, true);

    ChequeReportBands::AddLogoFooter(frChequesReport);
}

void TfmChequesReport::LoadLogo()
{
    ChequeReportBands::CopyLogo(frChequesReport);
}

std::shared_ptr<const rpt::LaidOutDocument> TfmChequesReport::Prepare(const TfmChequesMod& Window)
{
    using ChequeReportBands::SetText;
    SetText(frChequesReport, QStringLiteral("rlEntity"), fmMain ? fmMain->Title : QString());
    LoadLogo();
    SetText(frChequesReport, QStringLiteral("rlTitle"),
            Window.cxClient->isChecked() ? QStringLiteral("تقرير حساب: ") + Window.stAccountName->text()
                                         : QStringLiteral("تقرير: ") + Window.cbChequeTypes->currentText());
    SetText(frChequesReport, QStringLiteral("laState"), Window.cbChequeState->currentText());

    // If an earlier run threw, Source and rows may still be set. They are released before the
    // query they read from is replaced.
    frChequesReport.Source = nullptr;
    rows.reset();
    sqCheques = std::make_unique<FbQuery>(dmData->IBConnection1, dmData->SQLTransaction1);
    Window.OpenList(*sqCheques);
    Total = 0;
    const int decimals = PostingAmountDecimals();
    // Adds whole smallest units, not doubles: with two decimals, 10.10 and 20.20 add as 1010 +
    // 2020 = 3030 without rounding drift. An empty list leaves Total at 0.
    for (sqCheques->first(); !sqCheques->eof(); sqCheques->next())
        Money::Add(Total, Money::StoredUnits(sqCheques->field(QStringLiteral("ChequeValue")).asDouble(), decimals));
    // The sum has run the query to its end, so it goes back to the first row before the row source
    // takes it over.
    sqCheques->first();
    SetText(frChequesReport, QStringLiteral("laTotal"),
            ChequeReportBands::UnitsText(Total) + QStringLiteral(" ") + (fmMain ? fmMain->CurrencyUnit : QString()));
    SetText(frChequesReport, QStringLiteral("lrDate"), FormatDateAndTime(dmData->GetServerTime()));

    rows = std::make_unique<rpt::QueryRowSource>(sqCheques.get());
    frChequesReport.Source = rows.get();
    // The layout is completed here while the query is still open. Source, rows and query are then
    // released in that order, and the caller keeps only the document.
    auto document = std::make_shared<const rpt::LaidOutDocument>(frChequesReport.Prepare());
    frChequesReport.Source = nullptr;
    rows.reset();
    sqCheques.reset();
    return document;
}

void TfmChequesReport::ShowReport(const TfmChequesMod& Window)
{
    ReportPreview::Show(Prepare(Window), false);
}
