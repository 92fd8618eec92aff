/*
 * Fills and lays out a one-page sheet of a client's particulars, with its account and balance
 * where the user may see them. The constructor builds a single band from the Rows table, and
 * Prepare puts the values in by item name, so the names in the table and those in Prepare must
 * agree. PrintClient joins the steps: it asks Prepare for a document and opens the preview only
 * when there is one. The same report object can be filled again, because Prepare sets texts and
 * visibility afresh each time.
 */
#include "TfmClientReport.h"

#include "ApplicationTitle.h"
#include "Formatting.h"
#include "Prompts.h"
#include "ReportPreview.h"
#include "TAccount.h"
#include "TClient.h"
#include "TdmData.h"
#include "TfmMain.h"

#include <QLabel>

namespace {

constexpr double Width = 190.0;
constexpr double CaptionWidth = 40.0;
constexpr double RowHeight = 8.0;

// Caption name, caption, value name.
const struct { const char* caption; const char* text; const char* value; } Rows[] = {
    {"lbID", "رقم العميل", "laID"},
    {"lbClientName", "إسم العميل", "laClientName"},
    {"lbTime", "تاريخ التسجيل", "laTime"},
    {"lbCardID", "رقم البطاقة", "laCardID"},
    {"lbAddress", "العنوان", "laAddress"},
    {"lbPhone", "أرقام الهاتف", "laPhone"},
    {"lbEMail", "البريد", "laEMail"},
    {"lbNotes", "ملحوظات", "laNotes"},
    {"lbAccount", "الحساب", "laAccount"},
    {"lbClientBalance", "رصيد العميل", "laClientBalance"},
};

} // namespace

TfmClientReport::TfmClientReport()
{
    build();
}

void TfmClientReport::build()
{
    frClient.Title = QStringLiteral("معلومات عميل");
    frClient.Page = rpt::PageSetup::A4Portrait();
    frClient.Font = rpt::SizedFont(frClient.Font, 11);

    rpt::ReportBand* band = frClient.AddBand(rpt::BandKind::Title, QStringLiteral("bHeader"), 130);
    rpt::ReportItem* entity = band->AddLabel(QStringLiteral("rlEntity"), QRectF(40, 0, Width - 80, 9), QString());
    entity->Alignment = Qt::AlignCenter;
    entity->Font = rpt::SizedFont(frClient.Font, 14, true);
    rpt::ReportItem* printed = band->AddLabel(QStringLiteral("lrDate"), QRectF(0, 0, 40, 6), QString());
    // Qt mirrors AlignLeft in right-to-left layouts; AlignAbsolute keeps the date at the real left
    // edge.
    printed->Alignment = Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter;
    printed->RightToLeft = false;
    printed->Font = rpt::SizedFont(frClient.Font, 8);
    band->AddItem(rpt::ItemKind::Image, QStringLiteral("imLogo"), QRectF(Width - 30, 0, 30, 16));
    rpt::ReportItem* heading =
        band->AddLabel(QStringLiteral("laHeading"), QRectF(50, 14, Width - 100, 10), QStringLiteral("معلومات عميل"));
    heading->Alignment = Qt::AlignCenter;
    heading->Font = rpt::SizedFont(frClient.Font, 16, true);

    // Ten rows of height 8 start at 30 and end at 110, inside the band's 130. In each row the
    // caption takes 150 to 190 across and the value 30 to 150, which leaves 0 to 30 free for the
    // currency beside the balance.
    double top = 30;
    for (const auto& row : Rows) {
        // Item names are plain ASCII, but the captions are Arabic in UTF-8; read as Latin-1 each
        // of their bytes would become a separate wrong character.
        rpt::ReportItem* caption = band->AddLabel(QString::fromLatin1(row.caption),
                                                  QRectF(Width - CaptionWidth, top, CaptionWidth, RowHeight),
                                                  QString::fromUtf8(row.text));
        caption->Font = rpt::SizedFont(frClient.Font, 11, true);
        rpt::ReportItem* value = band->AddLabel(QString::fromLatin1(row.value),
                                                QRectF(30, top, Width - CaptionWidth - 30, RowHeight), QString());
        value->WordWrap = true;
        top += RowHeight;
    }
    // The currency beside the balance.
    const QRectF balance = frClient.Item(QStringLiteral("laClientBalance"))->Rect;
    band->AddLabel(QStringLiteral("laCurrency"), QRectF(0, balance.top(), 30, RowHeight), QString());
}

void TfmClientReport::SetText(const QString& ItemName, const QString& Text)
{
    // A name that is not on the sheet is passed over silently, so a misspelt name shows up only as
    // an empty label.
    if (rpt::ReportItem* item = frClient.Item(ItemName))
        item->Text = Text;
}

std::shared_ptr<const rpt::LaidOutDocument> TfmClientReport::Prepare(int ClientID)
{
    // Without a main window or its logo label an empty image is set, which also replaces the one
    // from an earlier run.
    frClient.Item(QStringLiteral("imLogo"))->Image =
        fmMain && fmMain->imLogo ? fmMain->imLogo->pixmap().toImage() : QImage();
    SetText(QStringLiteral("lrDate"), FormatDateAndTime(dmData->GetServerTime()));
    SetText(QStringLiteral("rlEntity"), fmMain ? fmMain->Title : QString());

    TClient store(dmData->IBConnection1, dmData->SQLTransaction1);
    TClientInfo info;
    if (!store.GetClientInfo(ClientID, info)) {
        // An empty error text means that the read itself did not fail but gave no client, so the
        // general text for a client that is gone is shown.
        const QString error = store.GetLastError().isEmpty() ? TClient::GoneText() : store.GetLastError();
        prompts().message(nullptr, ApplicationTitle::get(), error, Prompts::Icon::None);
        return nullptr;
    }
    SetText(QStringLiteral("laID"), QString::number(info.ClientID));
    SetText(QStringLiteral("laClientName"), info.ClientName);
    SetText(QStringLiteral("laTime"), FormatDate(info.RegTime));
    SetText(QStringLiteral("laAddress"), info.Address);
    SetText(QStringLiteral("laPhone"), info.Phone1 + QStringLiteral(", ") + info.Phone2);
    SetText(QStringLiteral("laEMail"), info.Email);
    QString notes = info.Notes;
    // The pair goes first so that a Windows line break becomes one space. Replacing the single
    // characters first would turn "a\r\nb" into "a", two spaces and "b".
    notes.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    notes.replace(QLatin1Char('\n'), QLatin1Char(' '));
    notes.replace(QLatin1Char('\r'), QLatin1Char(' '));
    SetText(QStringLiteral("laNotes"), notes);
    SetText(QStringLiteral("laCardID"), info.CardID);

    // An account on a branch private to another group is neither named nor
    // summed for this user.
    TAccount* accounts = fmMain ? fmMain->Accounts : nullptr;
    const bool hasAccount = info.AccountID != -1;
    const bool visible = hasAccount && accounts && accounts->IsVisibleToUser(info.AccountID, fmMain->UserID);
    QString amount, side;
    // visible can be true only when fmMain exists, so the call needs no check of its own. The
    // balance also stays hidden when its text cannot be obtained.
    const bool balance = visible && fmMain->AccountBalanceText(info.AccountID, amount, side);
    for (const char* name : {"lbClientBalance", "laClientBalance", "laCurrency"})
        frClient.Item(QString::fromLatin1(name))->Visible = balance;
    // Three cases: no account shows the row with the word for none, a visible account shows its
    // title, and an account hidden from the user takes the whole row away. Hiding only the value
    // would still tell that an account exists.
    for (const char* name : {"lbAccount", "laAccount"})
        frClient.Item(QString::fromLatin1(name))->Visible = !hasAccount || visible;
    SetText(QStringLiteral("laAccount"), !hasAccount ? QStringLiteral("بدون")
                                         : visible   ? accounts->GetAccountTitle(info.AccountID)
                                                     : QString());
    SetText(QStringLiteral("laClientBalance"), balance ? amount + QStringLiteral(" ") + side : QString());
    SetText(QStringLiteral("laCurrency"), fmMain ? fmMain->CurrencyUnit : QString());

    return std::make_shared<const rpt::LaidOutDocument>(frClient.Prepare());
}

bool PrintClient(TfmClientReport* Report, int ClientID)
{
    std::shared_ptr<const rpt::LaidOutDocument> document = Report->Prepare(ClientID);
    // Prepare has already told the user why, so nothing more is shown here.
    if (!document)
        return false;
    // The preview gets the finished document and not the report, so a caller may let its report go
    // out of scope as soon as this returns.
    ReportPreview::Show(document, false);
    return true;
}
