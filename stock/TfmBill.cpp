/*
 * Prints one recorded stock action as an invoice or a receipt. The constructor builds a page of
 * named items; Prepare then reads the action with a query of its own and its rows through the
 * shared dmStock->sqBill, fills the items, adds up the rows and lays them out. ShowBill calls
 * Prepare and previews the result. After a successful Prepare the shared query is still open, and
 * ShowBill closes it once the preview call returns; any other caller of Prepare has to do the
 * same.
 */
#include "TfmBill.h"

#include "ErrorText.h"
#include "FbQuery.h"
#include "Formatting.h"
#include "Money.h"
#include "PostingOptions.h"
#include "ReportPreview.h"
#include "TAccount.h"
#include "TdmData.h"
#include "TdmStock.h"
#include "TfmMain.h"

#include <QLabel>

#include <optional>

// The destructor resets this when it points at the window being destroyed.
TfmBill* fmBill = nullptr;

namespace {

const QString ModuleKey = QStringLiteral("stock");
const QString ReadErrorText = QStringLiteral("خطأ أثناء قراءة بيانات اﻹجراء");

// Printable width of an A4 page less the margins.
constexpr double Width = 190.0;
constexpr double CaptionWidth = 42.0;
// Half the page is 95, and the caption takes 42 of it, which leaves 53 for the value.
constexpr double ValueWidth = Width / 2 - CaptionWidth;

// The columns of a row, right to left: serial, unit, count, price, total.
struct Column
{
    // The item name of the heading label, whereas header is the text printed in it and item names
    // the detail cell below. The names are plain ASCII and are read as Latin-1; the heading texts
    // are read as UTF-8.
    const char* caption;
    const char* header;
    const char* item;
    // The right edge, measured from the left side of the page.
    double right;
    double width;
};
// Each right edge is Width less the widths already used: 22, then 22 + 62 = 84, 114 and 150. The
// last column is 40 wide and so ends at 0. The summary band picks its columns from this table by
// index, so the order matters there too.
const Column Columns[] = {
    {"lbSerial", "رقم مسلسل", "rlSerial", Width, 22},
    {"lbUnit", "الصنف", "rlUnit", Width - 22, 62},
    {"lbCount", "العدد", "rlCount", Width - 84, 30},
    {"lbPrice", "السعر", "rlPrice", Width - 114, 36},
    {"lbTotal", "السعر الكلي", "rlTotal", Width - 150, 40},
};

// Turns the right edge into the left one a rectangle needs: the unit column has its right edge at
// 168 and is 62 wide, so it starts at 106.
QRectF columnRect(const Column& c, double Top, double Height)
{
    return QRectF(c.right - c.width, Top, c.width, Height);
}

// A stored amount written from its units at the configured decimals.
QString amountText(double Amount)
{
    const int decimals = PostingAmountDecimals();
    return Money::FormatAmountUnits(Money::StoredUnits(Amount, decimals), decimals).trimmed();
}

QString countText(double Count)
{
    // Twelve significant digits without trailing zeros: 3 prints as "3", 2.5 as "2.5", and the
    // small binary error of a sum such as 0.1 + 0.2 disappears into "0.3". From 1e12 on the text
    // switches to exponent form.
    return QString::number(Count, 'g', 12);
}

// The caption of an account the user may see; empty otherwise.
QString accountCaption(int AccountID)
{
    // The pointers are tested before the permission check that uses them. An account hidden from
    // the user leaves the line blank, so the print does not reveal its title.
    if (AccountID <= 0 || !fmMain || !fmMain->Accounts || !fmMain->Accounts->IsVisibleToUser(AccountID, fmMain->UserID))
        return QString();
    return fmMain->Accounts->GetAccountTitle(AccountID);
}

} // namespace

TfmBill::TfmBill(QWidget* parent)
    : QWidget(parent)
{
    build();
}

TfmBill::~TfmBill()
{
    // The test keeps the global pointer intact when some other instance is destroyed.
    if (fmBill == this)
        fmBill = nullptr;
}

void TfmBill::build()
{
    rpBill.Title = QStringLiteral("فاتورة");
    rpBill.Page = rpt::PageSetup::A4Portrait();
    // Set before the items are added, because the sized fonts below are derived from it.
    rpBill.Font = rpt::SizedFont(rpBill.Font, 10);

    rpt::ReportBand* title = rpBill.AddBand(rpt::BandKind::Title, QStringLiteral("bTitle"), 86);
    rpt::ReportItem* org = title->AddLabel(QStringLiteral("rlOrganisation"), QRectF(40, 0, Width - 80, 9), QString());
    org->Alignment = Qt::AlignCenter;
    org->Font = rpt::SizedFont(rpBill.Font, 14, true);
    rpt::ReportItem* printed = title->AddLabel(QStringLiteral("rlPrintTime"), QRectF(0, 0, 40, 6), QString());
    // AlignAbsolute keeps this at the physical left; without it Qt may mirror left to right in a
    // right-to-left layout.
    printed->Alignment = Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter;
    printed->RightToLeft = false;
    printed->Font = rpt::SizedFont(rpBill.Font, 8);
    rpt::ReportItem* name = title->AddLabel(QStringLiteral("rlTitle"), QRectF(60, 11, Width - 120, 10), QString());
    name->Alignment = Qt::AlignCenter;
    name->Font = rpt::SizedFont(rpBill.Font, 16, true);

    // Captions on the right of each half, values beside them.
    auto pair = [&](const char* captionName, const QString& caption, const char* valueName, bool rightHalf,
                    double top) {
        // In the right half the caption spans 148 to 190 and the value 95 to 148; in the left half
        // they span 53 to 95 and 0 to 53.
        const double right = rightHalf ? Width : Width / 2;
        rpt::ReportItem* c = title->AddLabel(QString::fromLatin1(captionName),
                                             QRectF(right - CaptionWidth, top, CaptionWidth, 7), caption);
        c->Font = rpt::SizedFont(rpBill.Font, 10, true);
        title->AddLabel(QString::fromLatin1(valueName), QRectF(right - CaptionWidth - ValueWidth, top, ValueWidth, 7),
                        QString());
    };
    pair("lbNumber", QStringLiteral("رقم"), "rlNumber", true, 24);
    pair("lbTime", QStringLiteral("التاريخ"), "rlTime", false, 24);
    pair("lbBatchTitle", QStringLiteral("العنوان"), "rlBatchTitle", true, 32);
    pair("lbAction", QStringLiteral("اﻹجراء"), "rlAction", false, 32);
    pair("lbStore", QStringLiteral("المخزن"), "rlStore", true, 40);
    pair("lbState", QStringLiteral("الحالة"), "rlState", false, 40);
    pair("lbPayed", QStringLiteral("القيمة"), "rlPayed", true, 48);
    pair("lbTax", QStringLiteral("الضريبة"), "rlTax", false, 48);
    pair("lbDue", QStringLiteral("ألمبلغ المدفوع/المطلوب"), "rlDue", true, 56);
    pair("lbUser", QStringLiteral("المستخدم"), "rlUser", false, 56);
    pair("lbDebit", QStringLiteral("المدين"), "rlDebit", true, 64);
    pair("lbCredit", QStringLiteral("الدائن"), "rlCredit", true, 72);
    for (const char* wide : {"rlBatchTitle", "rlDebit", "rlCredit"})
        rpBill.Item(QString::fromLatin1(wide))->Rect.setLeft(0);
    // Numbers and times read left to right even though the page runs the other way.
    for (const char* figure : {"rlNumber", "rlTime", "rlPayed", "rlTax", "rlDue"})
        rpBill.Item(QString::fromLatin1(figure))->RightToLeft = false;

    rpt::ReportBand* header = rpBill.AddBand(rpt::BandKind::ColumnHeader, QStringLiteral("bColumns"), 8);
    header->Color = QColor(0xE8, 0xE8, 0xE8);
    rpt::ReportBand* detail = rpBill.AddBand(rpt::BandKind::Detail, QStringLiteral("bRows"), 7);
    // Heading and cell come from one table entry, so a column cannot drift away from its heading.
    for (const Column& c : Columns) {
        rpt::ReportItem* caption = header->AddLabel(QString::fromLatin1(c.caption), columnRect(c, 0.5, 7),
                                                    QString::fromUtf8(c.header));
        caption->Alignment = Qt::AlignCenter;
        caption->Font = rpt::SizedFont(rpBill.Font, 10, true);
        rpt::ReportItem* cell = detail->AddLabel(QString::fromLatin1(c.item), columnRect(c, 0, 7), QString());
        cell->Alignment = Qt::AlignCenter;
    }
    rpt::ReportItem* unit = rpBill.Item(QStringLiteral("rlUnit"));
    // Overrides the centring given in the loop, and so has to follow it.
    unit->Alignment = Qt::AlignRight | Qt::AlignVCenter;
    // Each cell is written from the current row when the row is placed.
    rpBill.Item(QStringLiteral("rlSerial"))->BeforePrint = [this](rpt::ReportItem&, QString& Text, bool&) {
        Text = QString::number(rpBill.Source->RecNo() + 1);
    };
    unit->BeforePrint = [this](rpt::ReportItem&, QString& Text, bool&) {
        Text = rpBill.Source->Value(QStringLiteral("UnitName")).toString();
    };
    rpBill.Item(QStringLiteral("rlCount"))->BeforePrint = [this](rpt::ReportItem&, QString& Text, bool&) {
        Text = countText(rpBill.Source->Value(QStringLiteral("ItemsCount")).toDouble());
    };
    // The price of one unit: the row's total over its count (none for a
    // count of 0).
    rpBill.Item(QStringLiteral("rlPrice"))->BeforePrint = [this](rpt::ReportItem&, QString& Text, bool&) {
        // A total of 25 for a count of 4 gives 6.25. A missing count reads as 0 and also leaves
        // the price empty, which avoids the division.
        const double count = rpBill.Source->Value(QStringLiteral("ItemsCount")).toDouble();
        const double total = rpBill.Source->Value(QStringLiteral("ItemsTotal")).toDouble();
        Text = count == 0 ? QString() : FormatAmount(total / count).trimmed();
    };
    rpBill.Item(QStringLiteral("rlTotal"))->BeforePrint = [this](rpt::ReportItem&, QString& Text, bool&) {
        Text = amountText(rpBill.Source->Value(QStringLiteral("ItemsTotal")).toDouble());
    };
    for (const char* figure : {"rlCount", "rlPrice", "rlTotal"})
        rpBill.Item(QString::fromLatin1(figure))->RightToLeft = false;

    rpt::ReportBand* summary = rpBill.AddBand(rpt::BandKind::Summary, QStringLiteral("bSums"), 10);
    summary->AddItem(rpt::ItemKind::Line, QStringLiteral("lnSums"), QRectF(0, 0.5, Width, 0));
    rpt::ReportItem* sums = summary->AddLabel(QStringLiteral("lbSums"), columnRect(Columns[1], 1.5, 7),
                                              QStringLiteral("المجموع"));
    sums->Font = rpt::SizedFont(rpBill.Font, 10, true);
    rpt::ReportItem* counts = summary->AddLabel(QStringLiteral("rlCountSum"), columnRect(Columns[2], 1.5, 7), QString());
    // A sum can be longer than the figures above it, and the total carries the currency as well,
    // so the text shrinks to stay within its column.
    counts->ShrinkToFit = true;
    rpt::ReportItem* totals = summary->AddLabel(QStringLiteral("rlTotalSum"), columnRect(Columns[4], 1.5, 7), QString());
    totals->ShrinkToFit = true;
    for (rpt::ReportItem* figure : {counts, totals}) {
        figure->Alignment = Qt::AlignCenter;
        figure->RightToLeft = false;
        figure->Font = rpt::SizedFont(rpBill.Font, 10, true);
    }

    rpt::ReportBand* footer = rpBill.AddBand(rpt::BandKind::PageFooter, QStringLiteral("bFooter"), 18);
    footer->AddItem(rpt::ItemKind::Image, QStringLiteral("imLogo"), QRectF(Width - 30, 1, 30, 16));
}

void TfmBill::setText(const char* ItemName, const QString& Text)
{
    // The name must be one that build gave to an item: the result of the lookup is used without a
    // test.
    rpBill.Item(QString::fromLatin1(ItemName))->Text = Text;
}

void TfmBill::show(const char* ItemName, bool Shown)
{
    rpBill.Item(QString::fromLatin1(ItemName))->Visible = Shown;
}

void TfmBill::SetLogo()
{
    // Taken from the main window at each preparation; without a window or a logo label the image
    // is emptied, which also clears an earlier one.
    rpBill.Item(QStringLiteral("imLogo"))->Image =
        fmMain && fmMain->imLogo ? fmMain->imLogo->pixmap().toImage() : QImage();
}

// Returns null after showing a message, both for an action that no longer exists and for any
// failure on the way. Labels filled before a failure keep their new texts, and the next call
// writes them again.
std::shared_ptr<const rpt::LaidOutDocument> TfmBill::Prepare(int BatchID)
{
    SetLogo();
    setText("rlOrganisation", fmMain ? fmMain->Title : QString());
    const QString currency = fmMain ? fmMain->CurrencyUnit : QString();
    const int decimals = PostingAmountDecimals();

    FbQuery header(dmStock->connection(), dmStock->transaction());
    FbQuery* rows = dmStock->sqBill;
    try {
        header.setSql(TdmStock::BatchListSql(QStringLiteral("b.BatchID = :BatchID")));
        header.setParam(QStringLiteral("BatchID"), BatchID);
        header.open();
        // The action may have been deleted since it was chosen. This exit comes before the shared
        // query is touched.
        if (header.isEmpty()) {
            TfmMain::ShowError(ModuleKey, ReadErrorText, QStringLiteral("لم يعد هذا اﻹجراء موجوداً"));
            return nullptr;
        }
        TStockBatch batch;
        TdmStock::ReadBatchRecord(header, batch);

        // A bill number above 0 makes the print an invoice under that number; otherwise it is a
        // receipt under the action's own number. With BillID 57 and BatchID 910 it is invoice 57,
        // with BillID 0 receipt 910.
        const bool invoice = batch.BillID > 0;
        setText("rlTitle", invoice ? QStringLiteral("فاتورة") : QStringLiteral("إيصال"));
        rpBill.Title = invoice ? QStringLiteral("فاتورة") : QStringLiteral("إيصال");
        setText("rlNumber", QString::number(invoice ? batch.BillID : batch.BatchID));
        setText("rlBatchTitle", batch.Title);
        setText("rlAction", header.field(QStringLiteral("ActionName")).asString());
        setText("rlTime", FormatDateAndTime(batch.BatchTime));
        setText("rlUser", header.field(QStringLiteral("Recorder")).asString().trimmed());
        setText("rlPrintTime", FormatDateAndTime(dmData->GetServerTime()));
        setText("rlState", header.field(QStringLiteral("StateName")).asString());
        setText("rlStore", header.field(QStringLiteral("StockName")).asString());
        setText("rlPayed", amountText(batch.Payed) + QLatin1Char(' ') + currency);
        setText("rlTax", amountText(batch.Tax));
        // Added as whole units, not as floating-point values: at 2 decimals, 100.00 and 15.00
        // become 10000 + 1500 = 11500, printed as 115.00.
        const qint64 due = Money::Sum(Money::StoredUnits(batch.Payed, decimals), Money::StoredUnits(batch.Tax, decimals));
        setText("rlDue", Money::FormatUnits(due, decimals, decimals).trimmed());
        setText("rlDebit", accountCaption(batch.DebitAccID));
        setText("rlCredit", accountCaption(batch.CreditAccID));

        // The sums, exact: totals in smallest units.
        rows->close();
        // The shared query may still hold the rows of another bill, so it is closed first and
        // opened again with the new number.
        rows->setParam(QStringLiteral("BatchID"), BatchID);
        rows->open();
        qint64 totalUnits = 0;
        double countSum = 0;
        // A first pass over the rows, only for the sums; the layout below reads the same open
        // query again.
        for (rows->first(); !rows->eof(); rows->next()) {
            Money::Add(totalUnits, Money::StoredUnits(rows->field(QStringLiteral("ItemsTotal")).asDouble(), decimals));
            // Counts may have fractions and are no money, so they are added as doubles and rounded
            // only when written.
            countSum += rows->field(QStringLiteral("ItemsCount")).asDouble();
        }
        setText("rlTotalSum", Money::FormatAmountUnits(totalUnits, decimals).trimmed() + QLatin1Char(' ') + currency);
        setText("rlCountSum", countText(countSum));

        // Both states are set on every call, since the same items serve the next bill. Without a
        // main window the prices count as off.
        const bool priced = fmMain && fmMain->PricedStock;
        for (const char* amount : {"lbPayed", "rlPayed", "lbDue", "rlDue", "lbPrice", "rlPrice", "lbTotal", "rlTotal",
                                   "rlTotalSum"})
            show(amount, priced);
        // An action without tax prints neither the caption nor a zero.
        show("lbTax", batch.Tax != 0);
        show("rlTax", batch.Tax != 0);

        // The row source lives only in this block. It has to be attached before the layout runs,
        // because the cell handlers use it without a test, and detached before the block ends, or
        // the report would keep a pointer to a destroyed object.
        rpt::QueryRowSource source(rows);
        rpBill.Source = &source;
        auto document = std::make_shared<const rpt::LaidOutDocument>(rpBill.Prepare());
        rpBill.Source = nullptr;
        return document;
    } catch (const std::exception& e) {
        // A failure during the layout skips the reset above, so the pointer is cleared here as
        // well, and the shared query is closed for its next user.
        rpBill.Source = nullptr;
        rows->close();
        TfmMain::ShowError(ModuleKey, ReadErrorText, ExceptionText(e));
        return nullptr;
    }
}

bool TfmBill::ShowBill(int BatchID)
{
    std::shared_ptr<const rpt::LaidOutDocument> document = Prepare(BatchID);
    // Prepare has already told the user why there is no document, so no second message is shown.
    if (!document)
        return false;
    ReportPreview::Show(document, true, this);
    // Closed only on this path, as a failed Prepare does not leave its own rows open.
    dmStock->sqBill->close();
    return true;
}
