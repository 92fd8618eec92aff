/*
 * Prints one voucher on a small page by filling a fixed layout with its data. The constructor
 * builds the layout once, with named items whose changing texts are left empty; Prepare() reads
 * the voucher, and its cheque if it has one, writes the values into the items by name and lays the
 * page out. ShowVoucher() passes the result to the preview. The same layout serves one voucher
 * after another, so whatever differs between vouchers must be set on each call, or the previous
 * voucher's value would be printed.
 */
#include "TfmVoucherReport.h"

#include "Formatting.h"
#include "Money.h"
#include "PostingOptions.h"
#include "ReportPreview.h"
#include "TCheque.h"
#include "TVoucher.h"
#include "TdmData.h"
#include "TfmMain.h"

#include <QLabel>

namespace {

// Errors here are reported under the same key as those of the vouchers window.
const QString ModuleKey = QStringLiteral("voucher");

// Printable width of the paper (210 mm less the margins).
constexpr double Width = 190.0;
// Width of a caption; a value begins where its caption ends, so both the pairs and the single
// labels below are placed by it.
constexpr double CaptionWidth = 32.0;

// The captions and values that only a cheque voucher shows. Each name must be one that build()
// adds, because Prepare() uses the item found without testing it.
const char* const ChequeItems[] = {"lbBank", "laBank", "lbChequeDate", "laChequeDate", "lbChequeNum", "laChequeNum",
                                   "lbBankAccountNum", "laBankAccountNum", "lbChequeTitle", "laChequeTitle"};

} // namespace

TfmVoucherReport::TfmVoucherReport()
{
    build();
}

// Positions are in millimetres from the left edge, while the form reads from the right: a larger x
// comes first for the reader.
void TfmVoucherReport::build()
{
    frVoucher.Title = QStringLiteral("سند");
    frVoucher.Page = rpt::PageSetup::Custom(210, 150, QPageLayout::Portrait);
    // Set before the items are added, since their own fonts are derived from this one.
    frVoucher.Font = rpt::SizedFont(frVoucher.Font, 11);

    // The whole voucher is this one band. Its height must hold the lowest items, the signature
    // lines at 124.
    rpt::ReportBand* band = frVoucher.AddBand(rpt::BandKind::Title, QStringLiteral("bHeader"), 128);
    rpt::ReportItem* entity = band->AddLabel(QStringLiteral("laEntityName"), QRectF(40, 0, Width - 80, 9), QString());
    entity->Alignment = Qt::AlignCenter;
    entity->Font = rpt::SizedFont(frVoucher.Font, 14, true);
    rpt::ReportItem* printed = band->AddLabel(QStringLiteral("lrDate"), QRectF(0, 0, 40, 6), QString());
    printed->Alignment = Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter;
    printed->RightToLeft = false;
    printed->Font = rpt::SizedFont(frVoucher.Font, 8);
    band->AddItem(rpt::ItemKind::Image, QStringLiteral("imLogo"), QRectF(Width - 30, 0, 30, 16));
    rpt::ReportItem* title = band->AddLabel(QStringLiteral("laTitle"), QRectF(50, 12, Width - 100, 10), QString());
    title->Alignment = Qt::AlignCenter;
    title->Font = rpt::SizedFont(frVoucher.Font, 16, true);

    // Captions on the right, values beside them.
    auto pair = [&](const char* captionName, const QString& caption, const char* valueName, double right, double top,
                    double valueWidth) {
        rpt::ReportItem* c = band->AddLabel(QString::fromLatin1(captionName),
                                            QRectF(right - CaptionWidth, top, CaptionWidth, 7), caption);
        c->Font = rpt::SizedFont(frVoucher.Font, 11, true);
        return band->AddLabel(QString::fromLatin1(valueName),
                              QRectF(right - CaptionWidth - valueWidth, top, valueWidth, 7), QString());
    };
    // Two pairs share a row. With right = 190 the caption covers 158 to 190 and the value 108 to
    // 158; with right = 95 they cover 63 to 95 and 13 to 63.
    pair("lbID", QStringLiteral("رقم السند"), "laID", Width, 26, 50);
    pair("lbVoucherDate", QStringLiteral("التاريخ"), "laVoucherDate", Width / 2, 26, 50);
    // Its caption is left empty because the wording depends on the voucher type; Prepare() writes
    // it.
    rpt::ReportItem* accountLabel =
        band->AddLabel(QStringLiteral("laAccountLabel"), QRectF(Width - CaptionWidth, 36, CaptionWidth, 7), QString());
    accountLabel->Font = rpt::SizedFont(frVoucher.Font, 11, true);
    band->AddLabel(QStringLiteral("laAccount"), QRectF(0, 36, Width - CaptionWidth, 7), QString());
    rpt::ReportItem* amount = pair("lbAmount", QStringLiteral("مبلغ"), "laAmount", Width, 46, 45);
    amount->RightToLeft = false;
    amount->Font = rpt::SizedFont(frVoucher.Font, 12, true);
    // The amount, the currency and the cash mark stand side by side, from right to left: 113 to
    // 158, 88 to 113 and 63 to 88. A wider amount means moving the other two.
    band->AddLabel(QStringLiteral("laCurrency"), QRectF(Width - CaptionWidth - 45 - 25, 46, 25, 7), QString());
    band->AddLabel(QStringLiteral("laCash"), QRectF(Width - CaptionWidth - 45 - 25 - 25, 46, 25, 7),
                   QStringLiteral("نقداً"));
    rpt::ReportItem* details = pair("lbDetails", QStringLiteral("التفصيل"), "laDetails", Width, 56, Width - CaptionWidth);
    details->WordWrap = true;
    // Twice the height of the other rows, to leave room for wrapped text: it ends at 70, just
    // above the cheque rows that begin at 74.
    details->Rect.setHeight(14);
    details->Alignment = Qt::AlignRight | Qt::AlignTop;

    // These five pairs are the items named in ChequeItems; one added here must be added there as
    // well, or it would stay visible on cash vouchers.
    pair("lbBank", QStringLiteral("البنك"), "laBank", Width, 74, 60);
    pair("lbChequeDate", QStringLiteral("تاريخ الشيك"), "laChequeDate", Width / 2, 74, 50);
    pair("lbChequeNum", QStringLiteral("رقم الشيك"), "laChequeNum", Width, 83, 60);
    pair("lbBankAccountNum", QStringLiteral("حساب البنك"), "laBankAccountNum", Width / 2, 83, 50);
    pair("lbChequeTitle", QStringLiteral("شيك بإسم"), "laChequeTitle", Width, 92, Width - CaptionWidth);

    rpt::ReportItem* receiver =
        band->AddLabel(QStringLiteral("lbReceiverSign"), QRectF(Width - 60, 108, 60, 7), QStringLiteral("توقيع المستلم"));
    receiver->Alignment = Qt::AlignCenter;
    band->AddItem(rpt::ItemKind::Line, QStringLiteral("lnReceiver"), QRectF(Width - 60, 124, 60, 0));
    rpt::ReportItem* accountant =
        band->AddLabel(QStringLiteral("lbAccountantSign"), QRectF(0, 108, 60, 7), QStringLiteral("المُحاسب"));
    accountant->Alignment = Qt::AlignCenter;
    band->AddItem(rpt::ItemKind::Line, QStringLiteral("lnAccountant"), QRectF(0, 124, 60, 0));
}

// A name that is not in the layout is passed over without a message, so a misspelt one shows only
// as an empty place on paper.
void TfmVoucherReport::SetText(const QString& ItemName, const QString& Text)
{
    if (rpt::ReportItem* item = frVoucher.Item(ItemName))
        item->Text = Text;
}

// Returns null after showing the error when the voucher or its cheque cannot be read. The layout
// may then be partly filled, which does no harm because the next call writes the values again.
std::shared_ptr<const rpt::LaidOutDocument> TfmVoucherReport::Prepare(int VoucherID)
{
    // An empty image replaces the logo when there is no main window or it has no logo.
    frVoucher.Item(QStringLiteral("imLogo"))->Image =
        fmMain && fmMain->imLogo ? fmMain->imLogo->pixmap().toImage() : QImage();
    // The time of printing, taken from the server and not from the workstation.
    SetText(QStringLiteral("lrDate"), FormatDateAndTime(dmData->GetServerTime()));
    SetText(QStringLiteral("laEntityName"), fmMain ? fmMain->Title : QString());

    TVoucher voucher(dmData->IBConnection1, dmData->SQLTransaction1);
    TVoucherInfo info;
    if (!voucher.GetVoucher(VoucherID, info)) {
        TfmMain::ShowError(ModuleKey, QStringLiteral("خطأ أثناء قراءة بيانات السند"), voucher.GetLastError());
        return nullptr;
    }
    SetText(QStringLiteral("laID"), QString::number(info.ID));
    SetText(QStringLiteral("laAccount"), info.AccountName);
    SetText(QStringLiteral("laVoucherDate"), FormatDate(info.VoucherDate));
    const bool cheque = info.Method == vmCheque;
    const bool payment = info.VoucherType == vtPayment;
    // Put together from type and method, so four titles are possible.
    SetText(QStringLiteral("laTitle"), (payment ? QStringLiteral("سند دفع") : QStringLiteral("سند إستلام"))
                                           + (cheque ? QStringLiteral(" شيك") : QStringLiteral(" نقدي")));
    SetText(QStringLiteral("laAccountLabel"), payment ? QStringLiteral("يُصرف إلى") : QStringLiteral("استملنا من"));
    frVoucher.Item(QStringLiteral("laCash"))->Visible = !cheque;

    // With the configured decimals when the amount has a fraction, without
    // them when it is whole; from the exact smallest units.
    const int decimals = PostingAmountDecimals();
    SetText(QStringLiteral("laAmount"),
            Money::FormatAmountUnits(Money::StoredUnits(info.Amount, decimals), decimals).trimmed());
    SetText(QStringLiteral("laDetails"), info.Details);
    SetText(QStringLiteral("laCurrency"), fmMain ? fmMain->CurrencyUnit : QString());

    // Declared outside the condition because the texts below use it; it is filled only for a
    // cheque, and a cash voucher causes no cheque query.
    TChequeInfo chequeInfo;
    if (cheque) {
        TCheque store(dmData->IBConnection1, dmData->SQLTransaction1);
        if (!store.GetCheque(info.ChequeID, chequeInfo)) {
            TfmMain::ShowError(ModuleKey, QStringLiteral("خطأ أثناء قراءة بيانات السند"), store.GetLastError());
            return nullptr;
        }
    }
    // Set in both directions: after a cheque voucher hid nothing, a cash voucher must hide these
    // items, and the next cheque must bring them back.
    for (const char* name : ChequeItems)
        frVoucher.Item(QString::fromLatin1(name))->Visible = cheque;
    SetText(QStringLiteral("laBank"), cheque ? chequeInfo.BankName : QString());
    SetText(QStringLiteral("laChequeDate"), cheque ? FormatDate(chequeInfo.ChequeDate) : QString());
    SetText(QStringLiteral("laChequeNum"), cheque ? QString::number(chequeInfo.ChequeNum) : QString());
    SetText(QStringLiteral("laBankAccountNum"), cheque ? chequeInfo.AccountNo : QString());
    SetText(QStringLiteral("laChequeTitle"), cheque ? chequeInfo.Title : QString());

    return std::make_shared<const rpt::LaidOutDocument>(frVoucher.Prepare());
}

// False means that Prepare() failed and has already shown the error, so the caller need not report
// it again.
bool TfmVoucherReport::ShowVoucher(int VoucherID)
{
    std::shared_ptr<const rpt::LaidOutDocument> document = Prepare(VoucherID);
    if (!document)
        return false;
    ReportPreview::Show(document, false);
    return true;
}
