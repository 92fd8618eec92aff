/*
 * Prints the bank figures on a landscape page from a row table held in memory. The constructor
 * builds the bands once; each Prepare then empties the table and the grand total, reads the
 * figures through ReadBanks, fills both again and lays the bands out, and ShowReport passes the
 * result to the preview. The band handlers read rows and Total while the pages are laid out, so
 * both have to be complete before the report's own Prepare is called. A failed read or an
 * overflowing sum empties both again and gives no document, so a partial sum is not printed.
 */
#include "TfmBankBalances.h"

#include "ChequeReportBands.h"
#include "ErrorText.h"
#include "FbQuery.h"
#include "Formatting.h"
#include "Money.h"
#include "PostingOptions.h"
#include "ReportLayout.h"
#include "ReportPreview.h"
#include "TAccount.h"
#include "TCheque.h"
#include "TdmData.h"
#include "TfmMain.h"

using ChequeReportBands::Column;

namespace {

const QString ModuleKey = QStringLiteral("cheques");
const QString ReadErrorTitle = QStringLiteral("تعذرت قراءة أرصدة البنوك");

// Green for a debit total, red for a credit one.
const QColor DebitColor(0, 128, 0);
const QColor CreditColor(Qt::red);

// Gives the size of the figure without its sign, so -1250 and 1250 units print alike. The side has
// to be told apart by the side word or, in the two pending columns, by the column's heading.
QString amount(qint64 Units)
{
    return Money::FormatAmountUnits(Units < 0 ? Money::Negate(Units) : Units, PostingAmountDecimals()).trimmed();
}

// Balances are kept as debit minus credit, so a positive figure is on the debit side and a
// negative one on the credit side.
QString sideWord(qint64 Units)
{
    switch (Money::Sign(Units)) {
    case 1: return QStringLiteral("مدين");
    case -1: return QStringLiteral("دائن");
    default: return QString();
    }
}

// The amount, Gap and the side word; a zero amount has no side word.
QString withSide(qint64 Units, const QString& Gap)
{
    const QString side = sideWord(Units);
    return side.isEmpty() ? amount(Units) : amount(Units) + Gap + side;
}

// A total's colour and style by its side; a zero total plain black.
void styleTotal(rpt::ReportItem& Item, qint64 Units)
{
    // The same item is styled again for row after row, so all three properties are set each time;
    // one left out would carry over from the row before. The underline still marks a credit total
    // on a print without colours.
    Item.Font.setBold(Units != 0);
    Item.Font.setUnderline(Units < 0);
    Item.Color = Units > 0 ? DebitColor : Units < 0 ? CreditColor : QColor(Qt::black);
}

// The widths add up to 277, laid from the right edge. The first six are repeated in build to place
// the grand total, so a change here has to be made there too. A column with an empty field name
// takes its text from the detail handler instead of the row table.
const QList<Column>& columns()
{
    static const QList<Column> c{
        {QStringLiteral("rdBankID"), QStringLiteral("رقم مسلسل"), 20, QStringLiteral("BankID"), true},
        {QStringLiteral("rdBankName"), QStringLiteral("إسم حساب البنك"), 55, QStringLiteral("BankName")},
        {QStringLiteral("rdAccountNo"), QStringLiteral("رقم الحساب"), 32, QStringLiteral("AccountNo"), true},
        {QStringLiteral("laBalance"), QStringLiteral("الرصيد الحالي"), 38, QString()},
        {QStringLiteral("laOriginPendingBalance"), QStringLiteral("الرصيد الصادر"), 32, QString()},
        {QStringLiteral("laReceivedPendingBalance1"), QStringLiteral("الرصيد الوارد"), 32, QString()},
        {QStringLiteral("laTotal"), QStringLiteral("المجموع"), 42, QString()},
        {QStringLiteral("laCurrency"), QStringLiteral("العملة"), 26, QString()},
    };
    return c;
}

// Reads from the row being laid out. A value that is not a number becomes 0 without any error.
qint64 unitsOf(const rpt::RowSource* Source, const char* Field)
{
    return Source->Value(QString::fromLatin1(Field)).toLongLong();
}

} // namespace

// These names stand in the order in which Prepare passes the values to AddRow; the two lists must
// be changed together, or figures land under the wrong field.
TfmBankBalances::TfmBankBalances()
    : rows({QStringLiteral("BankID"), QStringLiteral("BankName"), QStringLiteral("AccountNo"),
            QStringLiteral("Balance"), QStringLiteral("Outgoing"), QStringLiteral("Incoming"),
            QStringLiteral("Total")})
{
    build();
}

void TfmBankBalances::build()
{
    frBankBalances.Title = QStringLiteral("أرصدة البنوك");
    frBankBalances.Page = rpt::PageSetup::A4Landscape();
    frBankBalances.Font = rpt::SizedFont(frBankBalances.Font, 10);
    // The report keeps the address of this member and the handlers below capture this, so an
    // instance has to stay in one place for as long as its report is used.
    frBankBalances.Source = &rows;
    const double width = ChequeReportBands::PrintableWidth(frBankBalances);

    rpt::ReportBand* title = frBankBalances.AddBand(rpt::BandKind::Title, QStringLiteral("Title"), 24);
    rpt::ReportItem* entity = title->AddLabel(QStringLiteral("laTitle"), QRectF(50, 0, width - 100, 9), QString());
    entity->Alignment = Qt::AlignCenter;
    entity->Font = rpt::SizedFont(frBankBalances.Font, 14, true);
    rpt::ReportItem* date = title->AddLabel(QStringLiteral("lrDate"), QRectF(0, 0, 45, 6), QString());
    ReportLayout::LeftToRight(date, Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
    rpt::ReportItem* name =
        title->AddLabel(QStringLiteral("rlTitle1"), QRectF(50, 11, width - 100, 9), QStringLiteral("أرصدة البنوك"));
    name->Alignment = Qt::AlignCenter;
    name->Font = rpt::SizedFont(frBankBalances.Font, 13, true);

    ChequeReportBands::AddColumnHeader(frBankBalances, columns());
    rpt::ReportBand* detail = ChequeReportBands::AddDetail(frBankBalances, columns());
    // Assigning BeforePrint replaces the handler AddDetail gave the band, so that one is kept and
    // called first.
    const auto rowColour = detail->BeforePrint;
    detail->BeforePrint = [this, rowColour](rpt::ReportBand& Band, bool& PrintIt) {
        rowColour(Band, PrintIt);
        const qint64 balance = unitsOf(&rows, "Balance");
        const qint64 total = unitsOf(&rows, "Total");
        Band.Item(QStringLiteral("laBalance"))->Text = withSide(balance, QStringLiteral("  "));
        Band.Item(QStringLiteral("laOriginPendingBalance"))->Text = amount(unitsOf(&rows, "Outgoing"));
        Band.Item(QStringLiteral("laReceivedPendingBalance1"))->Text = amount(unitsOf(&rows, "Incoming"));
        rpt::ReportItem* totalItem = Band.Item(QStringLiteral("laTotal"));
        totalItem->Text = withSide(total, QStringLiteral("  "));
        styleTotal(*totalItem, total);
        Band.Item(QStringLiteral("laCurrency"))->Text = fmMain ? fmMain->CurrencyUnit : QString();
    };

    rpt::ReportBand* summary = frBankBalances.AddBand(rpt::BandKind::Summary, QStringLiteral("Summary"), 9);
    // The first six columns are taken off the width to reach the right edge of the total column:
    // with a width of 277 that is 277 - 209 = 68. The sum then fills 26 to 68, under the row
    // totals, and its caption stands beside it from 68 to 98.
    const double totalRight = width - 20 - 55 - 32 - 38 - 32 - 32;
    summary->AddLabel(QStringLiteral("laSummaryCaption"), QRectF(totalRight, 1, 30, 7), QStringLiteral("المجموع"))
        ->Font = rpt::SizedFont(frBankBalances.Font, 11, true);
    summary->AddLabel(QStringLiteral("laSummary"), QRectF(totalRight - 42, 1, 42, 7), QString())->ShrinkToFit = true;
    // A balance with its side word prints smaller rather than cut.
    for (const char* name : {"laBalance", "laTotal"})
        frBankBalances.Item(QString::fromLatin1(name))->ShrinkToFit = true;
    summary->BeforePrint = [this](rpt::ReportBand& Band, bool&) {
        rpt::ReportItem* item = Band.Item(QStringLiteral("laSummary"));
        item->Text = withSide(Total, QStringLiteral(" "));
        styleTotal(*item, Total);
    };

    ChequeReportBands::AddLogoFooter(frBankBalances);
}

// Works in two passes: the bank list is read and its query closed before the figures are asked
// for, bank by bank. On a failure Banks may hold entries whose figures are still 0, so it is of
// use only after True.
bool TfmBankBalances::ReadBanks(int UserID, QList<BankFigures>& Banks, QString& Error)
{
    Banks.clear();
    try {
        FbQuery q(dmData->IBConnection1, dmData->SQLTransaction1);
        // The inner join also drops a bank with no account. A null GroupID needs its own test,
        // because null compared with a list is not true and such a bank would vanish.
        q.setSql(QStringLiteral("select b.BankID, b.BankName, b.AccountNo from Banks b "
                                "inner join (")
                 + TAccount::VisibleAccountsSql()
                 + QStringLiteral(") va on va.AccountID = b.AccountID "
                                  "where (b.GroupID is null "
                                  "or b.GroupID in (select GroupID from UserGroups where UserID = :UserID)) and ")
                 + TCheque::VisibleBankSql() + QStringLiteral(" order by b.BankID"));
        q.setParam(QStringLiteral("UserID"), UserID);
        q.open();
        for (q.first(); !q.eof(); q.next()) {
            BankFigures bank;
            bank.BankID = q.field(QStringLiteral("BankID")).asInteger();
            bank.BankName = q.field(QStringLiteral("BankName")).asString();
            bank.AccountNo = q.field(QStringLiteral("AccountNo")).asString();
            Banks.append(bank);
        }
        q.close();
    } catch (const std::exception& e) {
        Error = ExceptionText(e);
        return false;
    }
    TCheque cheque(dmData->IBConnection1, dmData->SQLTransaction1);
    for (BankFigures& bank : Banks) {
        if (!cheque.GetBankBalanceUnits(bank.BankID, bank.Balance, bank.Outgoing, bank.Incoming)) {
            // The bank's name goes first, so that the dialog tells which bank stopped the report.
            Error = bank.BankName + QLatin1Char('\n') + cheque.GetLastError();
            return false;
        }
        try {
            // For a balance of 10000 with 2500 incoming and 4000 outgoing this gives 12500, then
            // 8500. An overflow in either step fails the whole read, even where the final figure
            // would fit.
            bank.Total = Money::Difference(Money::Sum(bank.Balance, bank.Incoming), bank.Outgoing);
        } catch (const Money::Overflow&) {
            Error = bank.BankName + QLatin1Char('\n') + Money::OverflowText();
            return false;
        }
    }
    return true;
}

std::shared_ptr<const rpt::LaidOutDocument> TfmBankBalances::Prepare()
{
    // The instance serves many runs; without this the earlier rows would print again and the old
    // total would be added to.
    Total = 0;
    rows.Clear();
    QList<BankFigures> banks;
    QString error;
    bool read = ReadBanks(fmMain ? fmMain->UserID : 0, banks, error);
    if (read) {
        try {
            for (const BankFigures& bank : banks) {
                // An overflow here leaves the loop with some rows already added; the failure
                // branch below removes them.
                Money::Add(Total, bank.Total);
                rows.AddRow({bank.BankID, bank.BankName, bank.AccountNo, bank.Balance, bank.Outgoing,
                             bank.Incoming, bank.Total});
            }
        } catch (const Money::Overflow&) {
            error = Money::OverflowText();
            read = false;
        }
    }
    if (!read) {
        rows.Clear();
        Total = 0;
        TfmMain::ShowError(ModuleKey, ReadErrorTitle, error);
        return nullptr;
    }
    ChequeReportBands::CopyLogo(frBankBalances);
    ChequeReportBands::SetText(frBankBalances, QStringLiteral("lrDate"), FormatDateAndTime(dmData->GetServerTime()));
    ChequeReportBands::SetText(frBankBalances, QStringLiteral("laTitle"), fmMain ? fmMain->Title : QString());
    return std::make_shared<const rpt::LaidOutDocument>(frBankBalances.Prepare());
}

bool TfmBankBalances::ShowReport()
{
    std::shared_ptr<const rpt::LaidOutDocument> document = Prepare();
    if (!document)
        return false;
    ReportPreview::Show(document, false);
    return true;
}
