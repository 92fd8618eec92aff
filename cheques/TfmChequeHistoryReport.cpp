/*
 * Lays out one cheque's particulars, its operations as detail rows and a scaled picture in the
 * summary band. The constructor builds the bands; Prepare fills the labels, sizes the picture,
 * opens the history and lays out the pages, then lets the query go. The row source reads through
 * the query and the report points to the row source, so they are released in the order report
 * link, rows, query. The detail handler also reads rows during layout, which is why LoadHistory
 * has to come before the report's own Prepare.
 */
#include "TfmChequeHistoryReport.h"

#include "ChequeReportBands.h"
#include "Formatting.h"
#include "ReportLayout.h"
#include "ReportPreview.h"
#include "TAccount.h"
#include "TGroup.h"
#include "TUser.h"
#include "TdmData.h"
#include "TfmMain.h"

using ChequeReportBands::Column;

TfmChequeHistoryReport* fmChequeHistoryReport = nullptr;

namespace {

// Pixels of the picture at the screen's 96 dots an inch, in millimetres.
constexpr double MmPerPixel = 25.4 / 96.0;

const QColor ValueColor(46, 75, 46);

// The widths add up to 190. The time column names no field, as its text is formatted by the detail
// handler.
const QList<Column>& columns()
{
    static const QList<Column> c{
        {QStringLiteral("rdTransID"), QStringLiteral("رقم اﻹجراء"), 22, QStringLiteral("TransID"), true},
        {QStringLiteral("rdStateName"), QStringLiteral("اﻹجراء"), 30, QStringLiteral("StateName")},
        {QStringLiteral("RLDBText6"), QStringLiteral("تاريخ اﻹجراء"), 34, QString(), true},
        {QStringLiteral("rdDetails"), QStringLiteral("التفاصيل"), 74, QStringLiteral("Details")},
        {QStringLiteral("rdUserName"), QStringLiteral("المستخدم"), 30, QStringLiteral("UserName")},
    };
    return c;
}

// A value outside the three cases gives an empty text.
QString directionText(TChequeDirection Direction)
{
    switch (Direction) {
    case TChequeDirection::cdOutgoing: return QStringLiteral("صادر");
    case TChequeDirection::cdIncoming: return QStringLiteral("وارد");
    case TChequeDirection::cdLocalOutgoing: return QStringLiteral("صادر محلي");
    }
    return QString();
}

// An account's name, when the user may see it.
QString accountName(int AccountID)
{
    // The name is also left blank while there is no main window or account list to ask.
    if (!fmMain || !fmMain->Accounts || !fmMain->Accounts->IsVisibleToUser(AccountID, fmMain->UserID))
        return QString();
    return fmMain->Accounts->GetAccountName(AccountID);
}

} // namespace

TfmChequeHistoryReport::TfmChequeHistoryReport(QObject* parent)
    : QObject(parent)
{
    build();
}

TfmChequeHistoryReport::~TfmChequeHistoryReport()
{
    // rows is declared last and so destroyed first; the link is cut here so that the report is not
    // left pointing to it.
    frChequeHistoryReport.Source = nullptr;
    // A report made for one printing is not the instance in the global and must leave that pointer
    // alone.
    if (fmChequeHistoryReport == this)
        fmChequeHistoryReport = nullptr;
}

// A picture of 1420 x 1000 becomes 710 x 500, one of 1000 x 1420 becomes 500 x 710, and a square
// takes the last return. The divisor is above the limit whenever a division is reached, so it
// cannot be 0. The product is taken in 64 bits and fractions are cut off.
QSize TfmChequeHistoryReport::PictureSize(const QSize& Size)
{
    const int w = Size.width();
    const int h = Size.height();
    if (w <= PictureLimit && h <= PictureLimit)
        return Size;
    if (h < w)
        return QSize(PictureLimit, int(qint64(h) * PictureLimit / w));
    return QSize(int(qint64(w) * PictureLimit / h), PictureLimit);
}

void TfmChequeHistoryReport::build()
{
    rpt::Report& r = frChequeHistoryReport;
    r.Title = QStringLiteral("تقرير شيك");
    r.Page = rpt::PageSetup::A4Portrait();
    r.Font = rpt::SizedFont(r.Font, 9);
    const double width = ChequeReportBands::PrintableWidth(r);

    rpt::ReportBand* title = r.AddBand(rpt::BandKind::Title, QStringLiteral("Title"), 72);
    ReportLayout::AddTitleLines(title, 40, 0, width - 80, QStringLiteral("rlEntity"), QStringLiteral("rlTitle1"),
                                QStringLiteral("تقرير شيك"));
    rpt::ReportItem* date = title->AddLabel(QStringLiteral("lrDate"), QRectF(0, 0, 40, 6), QString());
    ReportLayout::LeftToRight(date, Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);

    // Label and value pairs, in rows from right to left.
    struct Pair { const char* caption; const char* value; };
    const QList<QList<Pair>> pairs{
        {{"نوع الشيك", "laChequeType"}, {"رقم الشيك", "laChequeNo"}, {"البنك", "laBank"}},
        {{"رقم مسلسل", "laChequeID"}, {"رقم حساب الشيك", "laAccountNo"}, {"تاريخ اﻹستحقاق", "laDueDate"}},
        {{"قيمة الشيك", "laValue"}, {"تفاصيل الشيك", "laDetails"}},
        {{"شيك بإسم", "laTitle"}, {"المجموعة", "laGroup"}},
        {{"الحساب المدين", "laDebit"}, {"الحساب الدائن", "laCredit"}},
    };
    constexpr double CaptionWidth = 26;
    // Five rows in steps of 9 put the last one at 58, ending at 65 inside the band's height of 72.
    // A sixth would end at 74 and need a taller band.
    double top = 22;
    for (const QList<Pair>& row : pairs) {
        // A row's cells share the width equally: at a width of 190, three pairs get about 63.3
        // each and two pairs 95. In a cell of 95 the caption takes 26 on the right and the value
        // 68, with 1 left free.
        const double cell = width / row.size();
        double right = width;
        for (const Pair& p : row) {
            // The caption's name is the value's with its first two letters replaced, so laBank
            // gives lbBank.
            ReportLayout::AddCaption(title, QStringLiteral("lb") + QString::fromLatin1(p.value).mid(2),
                                     QString::fromUtf8(p.caption), right, top, CaptionWidth);
            rpt::ReportItem* value = title->AddLabel(QString::fromLatin1(p.value),
                                                     QRectF(right - cell + 1, top, cell - CaptionWidth - 1, 7), QString());
            value->Color = ValueColor;
            right -= cell;
        }
        top += 9;
    }

    ChequeReportBands::AddColumnHeader(r, columns());
    rpt::ReportBand* detail = ChequeReportBands::AddDetail(r, columns());
    rpt::ReportItem* details = detail->Item(QStringLiteral("rdDetails"));
    details->WordWrap = true;
    details->Stretch = true;
    const auto rowColour = detail->BeforePrint;
    // The handler AddDetail set is kept and run first, since this assignment replaces it.
    detail->BeforePrint = [this, rowColour](rpt::ReportBand& Band, bool& PrintIt) {
        rowColour(Band, PrintIt);
        Band.Item(QStringLiteral("RLDBText6"))->Text =
            FormatDateAndTime(rows->Value(QStringLiteral("TransTime")).toDateTime());
    };

    rpt::ReportBand* summary = r.AddBand(rpt::BandKind::Summary, QStringLiteral("Summary"), 10);
    // Placed without a size and hidden; loadPicture gives it both for a cheque that has a picture.
    rpt::ReportItem* picture =
        summary->AddItem(rpt::ItemKind::Image, QStringLiteral("RLImage1"), QRectF(width, 4, 0, 0));
    picture->Sizing = rpt::ImageSizing::Stretch;
    picture->Visible = false;

    ChequeReportBands::AddLogoFooter(r);
}

void TfmChequeHistoryReport::LoadHistory(int ChequeID)
{
    ChequeReportBands::CopyLogo(frChequeHistoryReport);
    // The old rows are dropped before the query they read from is replaced below.
    frChequeHistoryReport.Source = nullptr;
    rows.reset();
    sqChequeTransHistory = std::make_unique<FbQuery>(dmData->IBConnection1, dmData->SQLTransaction1);
    // A history row keeps no user of its own: the user of the entry it
    // posted names it, the stored database login where it posted none.
    sqChequeTransHistory->setSql(
        QStringLiteral("select t.TransID, s.StateName, t.TransTime, t.Details, ")
        + TUser::RecorderSql(QStringLiteral("(select first 1 tt.UserID from TransTitles tt where tt.EntryID = t.EntryID)"),
                             QStringLiteral("t.UserName"))
        + QStringLiteral(" as UserName from ChequeTrans t "
        "inner join ChequeStates s on s.StateID = t.StateID where t.ChequeID = :ChequeID order by t.TransID"));
    sqChequeTransHistory->setParam(QStringLiteral("ChequeID"), ChequeID);
    sqChequeTransHistory->open();
    rows = std::make_unique<rpt::QueryRowSource>(sqChequeTransHistory.get());
    frChequeHistoryReport.Source = rows.get();
}

void TfmChequeHistoryReport::loadPicture(int ChequeID)
{
    rpt::ReportItem* picture = frChequeHistoryReport.Item(QStringLiteral("RLImage1"));
    rpt::ReportBand* summary = frChequeHistoryReport.Band(QStringLiteral("Summary"));
    // Everything goes back to the state without a picture first, because the early return below
    // would otherwise leave the picture and band height of an earlier cheque.
    picture->Visible = false;
    picture->Image = QImage();
    summary->HeightMm = 10;
    QImage image;
    // The order matters: the document is looked up only when one is linked, and the image is
    // tested only after it was loaded.
    if (!dmData->HasChequeDocuments(ChequeID)
        || !dmData->LoadDocumentPicture(dmData->GetChequeDocumentID(ChequeID), image) || image.isNull())
        return;
    const QSize size = PictureSize(image.size());
    const double width = ChequeReportBands::PrintableWidth(frChequeHistoryReport);
    // The image keeps its full pixels; only the rectangle is reduced, and the Stretch sizing fits
    // the one into the other.
    picture->Image = image;
    picture->Rect = QRectF(width - size.width() * MmPerPixel, 4, size.width() * MmPerPixel,
                           size.height() * MmPerPixel);
    picture->Visible = true;
    // The 100 extra pixels, about 26.5 mm, cover the 4 mm above the picture and leave room below
    // it. A picture 710 pixels high is about 187.9 mm, in a band of about 214.3 mm.
    summary->HeightMm = (size.height() + 100) * MmPerPixel;
}

std::shared_ptr<const rpt::LaidOutDocument> TfmChequeHistoryReport::Prepare(const TChequeInfo& Cheque)
{
    using ChequeReportBands::SetText;
    rpt::Report& r = frChequeHistoryReport;
    SetText(r, QStringLiteral("rlEntity"), fmMain ? fmMain->Title : QString());
    SetText(r, QStringLiteral("laDetails"), Cheque.Details);
    SetText(r, QStringLiteral("laValue"), ChequeReportBands::AmountText(Cheque.ChequeValue) + QStringLiteral(" ")
                                              + (fmMain ? fmMain->CurrencyUnit : QString()));
    SetText(r, QStringLiteral("laBank"), Cheque.BankName);
    SetText(r, QStringLiteral("laAccountNo"), Cheque.AccountNo);
    SetText(r, QStringLiteral("laChequeNo"), QString::number(Cheque.ChequeNum));
    SetText(r, QStringLiteral("laTitle"), Cheque.Title);
    SetText(r, QStringLiteral("laDueDate"), FormatDate(Cheque.ChequeDate));
    SetText(r, QStringLiteral("laChequeType"), directionText(Cheque.Direction));
    SetText(r, QStringLiteral("laChequeID"), QString::number(Cheque.ChequeID));
    // An account of 0 or less is printed as not specified, while one the user may not see is left
    // blank.
    SetText(r, QStringLiteral("laDebit"),
            Cheque.DebitAccID <= 0 ? QStringLiteral("غير محدد") : accountName(Cheque.DebitAccID));
    SetText(r, QStringLiteral("laCredit"), accountName(Cheque.CreditAccID));
    QString group;
    // A cheque with group -1 gets an empty group text, and so does one whose group cannot be read.
    if (Cheque.GroupID != -1) {
        TGroup groups(dmData->IBConnection1, dmData->SQLTransaction1);
        TGroupInfo info;
        if (groups.GetGroup(Cheque.GroupID, info))
            group = info.GroupName;
    }
    SetText(r, QStringLiteral("laGroup"), group);
    SetText(r, QStringLiteral("lrDate"), FormatDateAndTime(dmData->GetServerTime()));
    loadPicture(Cheque.ChequeID);
    LoadHistory(Cheque.ChequeID);
    auto document = std::make_shared<const rpt::LaidOutDocument>(r.Prepare());
    // The pages are finished, so the query is closed here and not held open while ShowReport has
    // the preview on the screen.
    r.Source = nullptr;
    rows.reset();
    sqChequeTransHistory.reset();
    return document;
}

void TfmChequeHistoryReport::ShowReport(const TChequeInfo& Cheque)
{
    ReportPreview::Show(Prepare(Cheque), false);
}
