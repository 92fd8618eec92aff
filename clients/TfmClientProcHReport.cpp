/*
 * Lays out a printable page with a client's particulars, its account balance and the list of
 * procedure executions recorded for it. The constructor builds the bands and named items once;
 * Prepare then fills those items by name, refills m_lines and returns the laid-out document. Item
 * names and the column names of m_lines tie the two halves together, so a name changed in build
 * must change in Prepare too. Every read goes through the shared connection and transaction of
 * dmData, and what the user may not see is left out or refused before anything is laid out.
 */
#include "TfmClientProcHReport.h"

#include "FbQuery.h"
#include "Formatting.h"
#include "Money.h"
#include "ProcFormula.h"
#include "ProcReportBands.h"
#include "TClient.h"
#include "TProcedure.h"
#include "TAccount.h"
#include "TdmData.h"
#include "TfmMain.h"

#include <cstdlib>
#include <exception>

namespace {

const QString ModuleKey = QStringLiteral("procedures");
constexpr double Width = 190.0;
constexpr double CaptionWidth = 30.0;

} // namespace

// The row source has to exist before build runs, because build hands its raw pointer to the
// report. Prepare therefore empties and refills this one object and does not replace it. The
// column names here are the ones the detail fields refer to.
TfmClientProcHReport::TfmClientProcHReport()
    : m_lines(std::make_unique<rpt::TableRowSource>(
          QStringList{QStringLiteral("Title"), QStringLiteral("ProcTime"), QStringLiteral("ProcHID")}))
{
    build();
}

TfmClientProcHReport::~TfmClientProcHReport() = default;

void TfmClientProcHReport::build()
{
    ProcReportBands::Begin(frReport, QStringLiteral("إجراءات عميل"), m_lines.get());

    rpt::ReportBand* title = frReport.AddBand(rpt::BandKind::Title, QStringLiteral("bTitle"), 62);
    ProcReportBands::AddHeading(frReport, title, QStringLiteral("laEntityName"), 0, Width, QString());
    ProcReportBands::AddHeading(frReport, title, QStringLiteral("rlTitle"), 10, Width, QStringLiteral("إجراءات عميل"));
    // Adds one caption with its value item. The calls below step down by 6, from 21 to 51, so the
    // last pair still fits in the title band, which is 62 high.
    auto pair = [&](const char* captionName, const QString& caption, const char* valueName, double top) {
        return ProcReportBands::AddCaptionPair(frReport, title, captionName, caption, valueName, top, Width,
                                               CaptionWidth);
    };
    pair("lbClientID", QStringLiteral("رقم العميل"), "laClientID", 21);
    pair("lbName", QStringLiteral("اﻹسم"), "laName", 27);
    pair("lbAddress", QStringLiteral("العنوان"), "laAddress", 33);
    pair("lbPhone", QStringLiteral("الهاتف"), "laPhone", 39);
    pair("lbGroup", QStringLiteral("المجموعة"), "laGroup", 45);
    pair("lbBalance", QStringLiteral("الرصيد"), "laBalance", 51);

    rpt::ReportBand* header = frReport.AddBand(rpt::BandKind::ColumnHeader, QStringLiteral("bColumns"), 8);
    header->Color = QColor(230, 230, 230);
    // Header labels and detail fields share their horizontal positions: the number takes 0 to 28,
    // the time 30 to 88 and the title 90 to 190. A column moved here must be moved in the detail
    // band as well.
    header->AddLabel(QStringLiteral("lbProc"), QRectF(90, 1, Width - 90, 6), QStringLiteral("الإجراء"));
    header->AddLabel(QStringLiteral("lbTime"), QRectF(30, 1, 58, 6), QStringLiteral("التاريخ"));
    header->AddLabel(QStringLiteral("lbProcHID"), QRectF(0, 1, 28, 6), QStringLiteral("رقم الإجراء"));
    rpt::ReportBand* detail = frReport.AddBand(rpt::BandKind::Detail, QStringLiteral("bDetail"), 7);
    detail->AddField(QStringLiteral("dfTitle"), QRectF(90, 0, Width - 90, 7), QStringLiteral("Title"));
    detail->AddField(QStringLiteral("dfTime"), QRectF(30, 0, 58, 7), QStringLiteral("ProcTime"));
    detail->AddField(QStringLiteral("dfProcHID"), QRectF(0, 0, 28, 7), QStringLiteral("ProcHID"));

    rpt::ReportBand* footer = frReport.AddBand(rpt::BandKind::PageFooter, QStringLiteral("bFooter"), 20);
    ProcReportBands::AddPageNumbers(footer, Width);
    footer->AddItem(rpt::ItemKind::Image, QStringLiteral("imLogo"), QRectF(0, 2, 30, 16));
}

void TfmClientProcHReport::setText(const QString& ItemName, const QString& Text)
{
    ProcReportBands::SetText(frReport, ItemName, Text);
}

std::shared_ptr<const rpt::LaidOutDocument> TfmClientProcHReport::Prepare(int ClientID)
{
    try {
        // The commit comes before the first read, and inside the try, so an exception from it ends
        // in the same error dialog as a failed query.
        dmData->Commit();
        // A client the reader may not see is refused, naming its account.
        TClient clients(dmData->IBConnection1, dmData->SQLTransaction1);
        if (!clients.ClientVisible(ClientID)) {
            TfmMain::ShowError(ModuleKey, QStringLiteral("خطأ أثناء قراءة بيانات العميل"), clients.GetLastError());
            return nullptr;
        }
        FbQuery q(dmData->IBConnection1, dmData->SQLTransaction1);
        // The left join keeps a client that belongs to no group: its row still comes back, with a
        // null GroupName. An inner join would make such a client look missing.
        q.setSql(QStringLiteral("select c.ClientName, c.Address, c.Phone1, c.AccountID, g.GroupName from Clients c "
                                "left join ClientGroups g on g.GroupID = c.GroupID where c.ClientID = :ClientID"));
        q.setParam(QStringLiteral("ClientID"), ClientID);
        q.open();
        if (q.isEmpty()) {
            TfmMain::ShowError(ModuleKey, QStringLiteral("خطأ أثناء قراءة بيانات العميل"),
                               QStringLiteral("العميل غير موجود"));
            return nullptr;
        }
        ProcReportBands::PutEntity(frReport);
        setText(QStringLiteral("laClientID"), QString::number(ClientID));
        setText(QStringLiteral("laName"), q.field(QStringLiteral("ClientName")).asString());
        setText(QStringLiteral("laAddress"), q.field(QStringLiteral("Address")).asString());
        setText(QStringLiteral("laPhone"), q.field(QStringLiteral("Phone1")).asString());
        setText(QStringLiteral("laGroup"), q.field(QStringLiteral("GroupName")).asString());
        // A client without an account gets -1, which the accountID > 0 test below turns into a
        // hidden balance.
        const int accountID = q.field(QStringLiteral("AccountID")).isNull()
                                  ? -1
                                  : q.field(QStringLiteral("AccountID")).asInteger();
        q.close();

        // The balance only of an account the reader may see.
        const bool shown = accountID > 0 && fmMain && fmMain->Accounts
                           && fmMain->Accounts->IsVisibleToUser(accountID, fmMain->UserID);
        // Set on every run in both directions, since the same report object may be filled again
        // for a client whose balance can be shown.
        frReport.Item(QStringLiteral("lbBalance"))->Visible = shown;
        frReport.Item(QStringLiteral("laBalance"))->Visible = shown;
        QString balanceText;
        if (shown) {
            q.setSql(QStringLiteral("select ") + Money::SumUnitsSql(QStringLiteral("Debit"), 2) + QStringLiteral(", ")
                     + Money::SumUnitsSql(QStringLiteral("Credit"), 2)
                     + QStringLiteral(" from Trans where AccountID = :AccountID"));
            q.setParam(QStringLiteral("AccountID"), accountID);
            q.open();
            // An SQL sum over no rows is null, so an account without entries counts as 0 on both
            // sides.
            const qint64 debit = q.field(0).isNull() ? 0 : q.field(0).asInt64();
            const qint64 credit = q.field(1).isNull() ? 0 : q.field(1).asInt64();
            q.close();
            const qint64 balance = Money::Difference(debit, credit);
            const QString unit = fmMain ? fmMain->CurrencyUnit : QString();
            // The sign is shown by brackets and not by a minus. With a debit of 10000 units and a
            // credit of 15000 the difference is -5000; it is negated to 5000 and printed in
            // brackets, followed by the currency. Zero is a bare 0 without a currency.
            if (balance > 0)
                balanceText = ProcFormula::FormatTotal(balance) + QLatin1Char(' ') + unit;
            else if (balance == 0)
                balanceText = QStringLiteral("0");
            else
                balanceText = QLatin1Char('(') + ProcFormula::FormatTotal(Money::Negate(balance))
                              + QStringLiteral(") ") + unit;
        }
        setText(QStringLiteral("laBalance"), balanceText);

        // Rows left from an earlier Prepare would otherwise be printed above those of this client.
        m_lines->Clear();
        // The executions whose every account the reader may see.
        const auto seen = TClient::SeenClientsParams();
        q.setSql(QStringLiteral("select h.ProcHID, h.Title, h.ProcTime from ProcHistory h where h.ClientID = :ClientID "
                                "and ")
                 + TProcedure::SeenHistorySql(QStringLiteral("h.ProcHID")) + QStringLiteral(" order by h.ProcHID"));
        // ClientID is bound by itself, then the prepared set of parameters is added; both have to
        // be in place before the query opens.
        q.setParam(QStringLiteral("ClientID"), ClientID);
        q.setParams(seen);
        q.open();
        for (q.first(); !q.eof(); q.next())
            m_lines->AddRow({q.field(QStringLiteral("Title")).asString(),
                             FormatDateAndTime(q.field(QStringLiteral("ProcTime")).asDateTime()),
                             QString::number(q.field(QStringLiteral("ProcHID")).asInteger())});
        q.close();
    } catch (const std::exception& e) {
        TfmMain::ShowError(ModuleKey, QStringLiteral("خطأ أثناء قراءة بيانات العميل"), QString::fromUtf8(e.what()));
        return nullptr;
    }
    // Reached only when every read has succeeded, so a half-filled report is not laid out.
    return std::make_shared<const rpt::LaidOutDocument>(frReport.Prepare());
}

bool TfmClientProcHReport::PrintClientProcs(int ClientID)
{
    // After a failed Prepare this passes nullptr on, and the answer is whatever Preview returns
    // for it.
    return ProcReportBands::Preview(Prepare(ClientID));
}
