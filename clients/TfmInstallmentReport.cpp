/*
 * Lays out an instalment plan as a printed A4 report and fills it for one plan at a time. build
 * runs once, from the constructor, and creates the bands and their named items; Prepare then reads
 * the plan, its parts and the client's balance and writes them into those items by name, so the
 * names used in the two methods have to agree. The table rows travel separately, through Parts,
 * which the report holds as its source. PrintInstallment passes the laid-out pages on to the
 * preview.
 */
#include "TfmInstallmentReport.h"

#include "ApplicationTitle.h"
#include "FbTransaction.h"
#include "Formatting.h"
#include "InstallmentPrint.h"
#include "Money.h"
#include "PostingOptions.h"
#include "Prompts.h"
#include "ReportLayout.h"
#include "ReportPreview.h"
#include "TAccount.h"
#include "TInstallment.h"
#include "TdmData.h"
#include "TfmMain.h"

namespace {
// Printable width of an A4 portrait page.
constexpr double Width = 190.0;
} // namespace

// Parts gets its columns before build runs, because build gives the report a pointer to Parts.
TfmInstallmentReport::TfmInstallmentReport() : Parts(InstallmentPrint::Columns())
{
    build();
}

TfmInstallmentReport::~TfmInstallmentReport() = default;

void TfmInstallmentReport::build()
{
    Report.Title = QStringLiteral("تقرير اﻷقساط");
    Report.Page = rpt::PageSetup::A4Portrait();
    Report.Source = &Parts;

    rpt::ReportBand* title = Report.AddBand(rpt::BandKind::Title, QStringLiteral("bTitle"), 62);
    InstallmentPrint::AddHeading(title, Width, QStringLiteral("تقرير تقسيط"));
    using InstallmentPrint::AddPair;
    ReportLayout::LeftToRight(AddPair(title, QStringLiteral("lbID"), QStringLiteral("رقم مسلسل"), QStringLiteral("laID"),
                                      Width, 22, 60),
                              Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    AddPair(title, QStringLiteral("lbClientName"), QStringLiteral("العميل"), QStringLiteral("laClientName"), Width / 2,
            22, 60);
    ReportLayout::LeftToRight(AddPair(title, QStringLiteral("lbTime"), QStringLiteral("التاريخ"),
                                      QStringLiteral("laTime"), Width, 30, 60),
                              Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    ReportLayout::LeftToRight(AddPair(title, QStringLiteral("lbValue"), QStringLiteral("قيمة التقسيط"),
                                      QStringLiteral("laValue"), Width / 2, 30, 60),
                              Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    // The details may run over several lines: the box is 160 wide (190 less 30) and both wraps and
    // stretches, where the other values get a fixed width.
    rpt::ReportItem* details = AddPair(title, QStringLiteral("lbTitle"), QStringLiteral("التفاصيل"),
                                       QStringLiteral("laTitle"), Width, 38, Width - 30);
    details->WordWrap = true;
    details->Stretch = true;
    AddPair(title, QStringLiteral("lbUser"), QStringLiteral("المستخدم"), QStringLiteral("laUser"), Width, 46, 60);
    ReportLayout::LeftToRight(AddPair(title, QStringLiteral("lbClientBalance"), QStringLiteral("رصيد العميل"),
                                      QStringLiteral("laClientBalance"), Width / 2, 46, 40),
                              Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    // The x position is 95 - 30 - 40 - 20 = 5, so the currency covers 5 to 25 and ends where 95 -
    // 30 - 40 puts the left edge of the 40 wide balance.
    title->AddLabel(QStringLiteral("laCurrency"), QRectF(Width / 2 - 30 - 40 - 20, 46, 20, 7), QString());

    rpt::ReportBand* header = Report.AddBand(rpt::BandKind::ColumnHeader, QStringLiteral("bColumns"), 8);
    rpt::ReportBand* detail = Report.AddBand(rpt::BandKind::Detail, QStringLiteral("bDetail"), 7);
    // The column widths add up to the printable width: 20 + 35 + 70 + 30 + 35 = 190. Widening one
    // column means narrowing another.
    InstallmentPrint::AddColumns(header, detail, Width,
                                 {{QStringLiteral("رقم القسط"), QStringLiteral("No"), 20, true},
                                  {QStringLiteral("قيمة القسط"), QStringLiteral("PartValue"), 35, true},
                                  {QStringLiteral("تعليق"), QStringLiteral("Comments"), 70, false},
                                  {QStringLiteral("تاريخ اﻹستحقاق"), QStringLiteral("DueDate"), 30, true},
                                  {QStringLiteral("الحالة"), QStringLiteral("State"), 35, false}});
    // The rename has to follow AddColumns, which creates the cell; from here on the cell is looked
    // up as laStateID.
    Report.Item(QStringLiteral("dbState"))->Name = QStringLiteral("laStateID");

    rpt::ReportBand* footer = Report.AddBand(rpt::BandKind::PageFooter, QStringLiteral("bFooter"), 14);
    ReportLayout::AddLogo(footer);
}

void TfmInstallmentReport::setText(const QString& ItemName, const QString& Text)
{
    // A name that matches no item is passed over without a message, so a misspelt name shows up
    // only as a missing text on the page.
    if (rpt::ReportItem* item = Report.Item(ItemName))
        item->Text = Text;
}

std::shared_ptr<const rpt::LaidOutDocument> TfmInstallmentReport::Prepare(int InstallmentID)
{
    ReportLayout::CopyLogo(Report.Item(QStringLiteral("imLogo")));
    setText(QStringLiteral("rlEntity"), fmMain ? fmMain->Title : QString());

    TInstallment installment(dmData->IBConnection1, dmData->SQLTransaction1);
    TInstallmentInfo info;
    TParts parts;
    // Either read failing ends the print. A missing plan is passed over in silence, any other
    // error is shown first, so the caller needs no message of its own for nullptr.
    if (!installment.GetInstallmentInfo(InstallmentID, info)
        || !installment.GetInstallmentParts(parts, InstallmentID)) {
        // A plan the user may not see is refused, naming the account.
        if (installment.GetLastError() != TInstallment::PlanMissingText)
            prompts().message(nullptr, ApplicationTitle::get(), installment.GetLastError(), Prompts::Icon::None);
        return nullptr;
    }

    setText(QStringLiteral("lrDate"), FormatDateAndTime(dmData->GetServerTime()));
    setText(QStringLiteral("laID"), QString::number(info.InstallmentID));
    setText(QStringLiteral("laClientName"), info.ClientName);
    setText(QStringLiteral("laTime"), FormatDateAndTime(info.InstallmentTime));
    setText(QStringLiteral("laValue"),
            ReportLayout::Units(Money::StoredUnits(info.TotalValue, PostingAmountDecimals())));
    setText(QStringLiteral("laTitle"), info.Title);
    setText(QStringLiteral("laUser"), info.UserName);

    // The balance of an account the user may not see is not printed.
    QString balance;
    QString currency;
    // Three outcomes: no account (-1) prints "Error", an account hidden from the user leaves
    // balance and currency blank, and a visible one prints amount, side and currency.
    if (info.AccountID == -1) {
        balance = QStringLiteral("Error");
    } else {
        TAccount accounts(dmData->IBConnection1, dmData->SQLTransaction1);
        QString amount;
        QString side;
        // fmMain is tested first because the rest of the condition uses it. The amount is fetched
        // only once the account is known to be visible.
        if (fmMain && accounts.IsVisibleToUser(info.AccountID, fmMain->UserID)
            && fmMain->AccountBalanceText(info.AccountID, amount, side)) {
            balance = (amount.trimmed() + QLatin1Char(' ') + side).trimmed();
            currency = fmMain->CurrencyUnit;
        }
    }
    setText(QStringLiteral("laClientBalance"), balance);
    setText(QStringLiteral("laCurrency"), currency);

    // The rows must be in Parts before Report.Prepare, which reads them through Report.Source.
    InstallmentPrint::FillRows(Parts, parts);
    return std::make_shared<const rpt::LaidOutDocument>(Report.Prepare());
}

void TfmInstallmentReport::PrintInstallment(int InstallmentID)
{
    if (std::shared_ptr<const rpt::LaidOutDocument> document = Prepare(InstallmentID))
        ReportPreview::Show(document, false);
}
