/*
 * Builds a one-page sheet once, in the constructor, as a title band full of named labels, and
 * refills those labels for each account. Execute calls Prepare, which reads the account, writes
 * the texts by label name and lays the sheet out; only a document with pages goes on to the
 * preview. The label names set in build are what ties the two halves together, so a name changed
 * there must change in Prepare as well. The report object is used again from one call to the next,
 * so Prepare has to set whatever depends on the account.
 */
#include "TfmAccountInfoRep.h"

#include "Formatting.h"
#include "Money.h"
#include "ReportLayout.h"
#include "ReportPreview.h"
#include "TAccount.h"
#include "TdmData.h"
#include "TfmAccountInfo.h"
#include "TfmMain.h"

#include <cmath>

namespace {

// Printable width of A4 portrait less the margins.
constexpr double Width = 190.0;
// Captions take the rightmost 40 mm, as the sheet reads from right to left; the values stand to
// the left of them.
constexpr double CaptionWidth = 40.0;
constexpr double RowHeight = 9.0;
// The first row starts below the heading line, which is drawn at 36.
constexpr double FirstRow = 42.0;

} // namespace

TfmAccountInfoRep::TfmAccountInfoRep(QObject* parent)
    : QObject(parent)
{
    build();
}

TfmAccountInfoRep::~TfmAccountInfoRep() = default;

void TfmAccountInfoRep::build()
{
    rpt::Report& r = rpAccountInfo;
    r.Title = QStringLiteral("معلومات الحساب");
    r.Page = rpt::PageSetup::A4Portrait();
    r.Font = rpt::SizedFont(r.Font, 11);

    // The height comes to 42 + 10 * 9 + 6 = 138, while the nine rows below end at 42 + 9 * 9 =
    // 123; a tenth row would still fit.
    rpt::ReportBand* title = r.AddBand(rpt::BandKind::Title, QStringLiteral("bTitle"), FirstRow + 10 * RowHeight + 6);
    rpt::ReportItem* logo = title->AddItem(rpt::ItemKind::Image, QStringLiteral("imLogo"), QRectF(0, 0, 40, 20));
    logo->Sizing = rpt::ImageSizing::Scale;
    // Runs from 45 to 145, which is centred on the page and clear of the 40 mm logo.
    rpt::ReportItem* org = title->AddLabel(QStringLiteral("rlTitle"), QRectF(45, 2, Width - 90, 10), QString());
    org->Alignment = Qt::AlignCenter;
    org->Font = rpt::SizedFont(r.Font, 15, true);
    rpt::ReportItem* heading = title->AddLabel(QStringLiteral("rlHeading"), QRectF(0, 24, Width, 10), QString());
    heading->Alignment = Qt::AlignCenter;
    heading->Font = rpt::SizedFont(r.Font, 14, true);
    heading->Color = QColor(0, 100, 0);
    title->AddItem(rpt::ItemKind::Line, QStringLiteral("lnHeading"), QRectF(20, 36, Width - 40, 0));

    struct Row { const char* caption; QString text; const char* value; };
    const Row rows[] = {
        {"lbCreditDebitType", QStringLiteral("طبيعة الحساب"), "rlCreditDebitType"},
        {"lbCode", QStringLiteral("الرمز"), "rlCode"},
        {"lbDescription", QStringLiteral("معلومات إضافية"), "rlDescription"},
        {"lbDate", QStringLiteral("تاريخ اﻹنشاء"), "rlDate"},
        {"lbGroup", QStringLiteral("المجموعة"), "rlGroup"},
        {"lbParent", QStringLiteral("فرع من"), "rlParent"},
        {"lbBalance", QStringLiteral("الرصيد"), "rlBalance"},
        {"lbCurrency", QStringLiteral("العملة"), "rlCurrency"},
        {"lbPrintDate", QStringLiteral("تاريخ الطباعة"), "rlPrintDate"},
    };
    double top = FirstRow;
    for (const Row& row : rows) {
        rpt::ReportItem* caption = title->AddLabel(QString::fromLatin1(row.caption),
                                                   QRectF(Width - CaptionWidth, top, CaptionWidth, RowHeight - 1),
                                                   row.text + QStringLiteral(":"));
        caption->Font = rpt::SizedFont(r.Font, 11, true);
        // Runs from 40 to 148, 2 mm short of the caption that begins at 150.
        rpt::ReportItem* value = title->AddLabel(QString::fromLatin1(row.value),
                                                 QRectF(40, top, Width - CaptionWidth - 42, RowHeight - 1), QString());
        // These values are mainly digits and read left to right. AlignAbsolute keeps "right" from
        // being mirrored, so they still end next to their captions.
        if (qstrcmp(row.value, "rlBalance") == 0 || qstrcmp(row.value, "rlCode") == 0
            || qstrcmp(row.value, "rlPrintDate") == 0 || qstrcmp(row.value, "rlDate") == 0) {
            value->RightToLeft = false;
            value->Alignment = Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter;
        }
        // The balance gives up room for its side word: it is narrowed to 50 and moved to 98, so
        // its right edge stays at 148. The side word takes 70 to 96.
        if (qstrcmp(row.value, "rlBalance") == 0) {
            value->Rect.setWidth(50);
            value->Rect.moveLeft(Width - CaptionWidth - 52);
            rpt::ReportItem* side = title->AddLabel(QStringLiteral("rlCreditDebit"),
                                                    QRectF(Width - CaptionWidth - 80, top, 26, RowHeight - 1), QString());
            side->Font = rpt::SizedFont(r.Font, 11, true);
        }
        top += RowHeight;
    }

    rpt::ReportBand* footer = r.AddBand(rpt::BandKind::PageFooter, QStringLiteral("bFooter"), 10);
    rpt::ReportItem* page = footer->AddItem(rpt::ItemKind::SystemField, QStringLiteral("sfPage"), QRectF(0, 2, Width, 6));
    page->System = rpt::SystemValue::PageNumber;
    page->Alignment = Qt::AlignCenter;
}

// A name that build did not create is passed over without a message.
void TfmAccountInfoRep::setText(const QString& Item, const QString& Text)
{
    if (rpt::ReportItem* item = rpAccountInfo.Item(Item))
        item->Text = Text;
}

std::shared_ptr<const rpt::LaidOutDocument> TfmAccountInfoRep::Prepare(int AccountID)
{
    ReportLayout::CopyLogo(rpAccountInfo.Item(QStringLiteral("imLogo")));
    dmData->Commit();
    setText(QStringLiteral("rlTitle"), fmMain->Title);
    TAccount* accounts = fmMain->Accounts;
    accounts->Commit();

    TAccountInfo info;
    // An account hidden from the user is treated just like a missing one. The labels may still
    // hold the previous account here, but the empty document returned shows none of them.
    if (!accounts->GetAccount(AccountID, info) || !accounts->IsVisibleToUser(AccountID, fmMain->UserID))
        return std::make_shared<const rpt::LaidOutDocument>();

    // Type 2 is a branch: it gets its own heading word and is printed without balance and
    // currency.
    const bool branch = info.AccountType == 2;
    setText(QStringLiteral("rlHeading"), (branch ? QStringLiteral("معلومات الفرع: ") : QStringLiteral("معلومات الحساب: "))
                                             + info.AccountName);
    setText(QStringLiteral("rlCreditDebitType"), TfmAccountInfo::CreditDebitText(info.CreditDebitType));
    setText(QStringLiteral("rlCode"), info.Code);
    setText(QStringLiteral("rlDescription"), info.Description);
    setText(QStringLiteral("rlDate"), FormatDate(info.AccountDate));
    setText(QStringLiteral("rlGroup"), TfmAccountInfo::GroupText(AccountID));
    setText(QStringLiteral("rlParent"), TfmAccountInfo::ParentText(info));

    // Both stay empty for a branch or after a failed read, and are written all the same, so no
    // balance of an earlier account remains.
    QString balance, side;
    if (!branch) {
        qint64 units = 0;
        if (dmData->GetAccountNetUnits(AccountID, units)) {
            side = TfmAccountInfo::SideText(units);
            // The sign goes into the side word and the amount is printed without it: -1500 units
            // give the size 1500.
            balance = ReportLayout::Units(units < 0 ? Money::Negate(units) : units);
        }
    }
    setText(QStringLiteral("rlBalance"), balance);
    setText(QStringLiteral("rlCreditDebit"), side);
    setText(QStringLiteral("rlCurrency"), fmMain->CurrencyUnit);
    // Set in both directions, or an account printed after a branch would keep its balance hidden.
    // Each name listed must exist in build, as the lookup result is used directly.
    for (const char* name : {"lbBalance", "rlBalance", "rlCreditDebit", "lbCurrency", "rlCurrency"})
        rpAccountInfo.Item(QString::fromLatin1(name))->Visible = !branch;
    setText(QStringLiteral("rlPrintDate"), FormatDateAndTime(dmData->GetServerTime()));

    return std::make_shared<const rpt::LaidOutDocument>(rpAccountInfo.Prepare());
}

void TfmAccountInfoRep::Execute(int AccountID)
{
    std::shared_ptr<const rpt::LaidOutDocument> document = Prepare(AccountID);
    // No pages means that Prepare found no account to show.
    if (document->PageCount() > 0)
        ReportPreview::Show(document, false);
}
