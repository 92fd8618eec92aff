#include "TfmClientProcHReport.h"

#include "FbQuery.h"
#include "Formatting.h"
#include "Money.h"
#include "ProcFormula.h"
#include "ReportPreview.h"
#include "TAccount.h"
#include "TdmData.h"
#include "TfmMain.h"

#include <QLabel>

#include <cstdlib>
#include <exception>

namespace {

const QString ModuleKey = QStringLiteral("procedures");
constexpr double Width = 190.0;
constexpr double CaptionWidth = 30.0;

} // namespace

TfmClientProcHReport::TfmClientProcHReport()
    : m_lines(std::make_unique<rpt::TableRowSource>(
          QStringList{QStringLiteral("Title"), QStringLiteral("ProcTime"), QStringLiteral("ProcHID")}))
{
    build();
}

TfmClientProcHReport::~TfmClientProcHReport() = default;

void TfmClientProcHReport::build()
{
    frReport.Title = QStringLiteral("إجراءات عميل");
    frReport.Font = rpt::SizedFont(frReport.Font, 10);
    frReport.Source = m_lines.get();
    frReport.PrintEmpty = false;

    rpt::ReportBand* title = frReport.AddBand(rpt::BandKind::Title, QStringLiteral("bTitle"), 62);
    rpt::ReportItem* entity = title->AddLabel(QStringLiteral("laEntityName"), QRectF(40, 0, Width - 80, 9), QString());
    entity->Alignment = Qt::AlignCenter;
    entity->Font = rpt::SizedFont(frReport.Font, 14, true);
    rpt::ReportItem* heading =
        title->AddLabel(QStringLiteral("rlTitle"), QRectF(40, 10, Width - 80, 9), QStringLiteral("إجراءات عميل"));
    heading->Alignment = Qt::AlignCenter;
    heading->Font = rpt::SizedFont(frReport.Font, 14, true);
    auto pair = [&](const char* captionName, const QString& caption, const char* valueName, double top) {
        title->AddLabel(QString::fromLatin1(captionName), QRectF(Width - CaptionWidth, top, CaptionWidth, 6), caption)
            ->Font = rpt::SizedFont(frReport.Font, 10, true);
        return title->AddLabel(QString::fromLatin1(valueName), QRectF(0, top, Width - CaptionWidth, 6), QString());
    };
    pair("lbClientID", QStringLiteral("رقم العميل"), "laClientID", 21);
    pair("lbName", QStringLiteral("اﻹسم"), "laName", 27);
    pair("lbAddress", QStringLiteral("العنوان"), "laAddress", 33);
    pair("lbPhone", QStringLiteral("الهاتف"), "laPhone", 39);
    pair("lbGroup", QStringLiteral("المجموعة"), "laGroup", 45);
    pair("lbBalance", QStringLiteral("الرصيد"), "laBalance", 51);

    rpt::ReportBand* header = frReport.AddBand(rpt::BandKind::ColumnHeader, QStringLiteral("bColumns"), 8);
    header->Color = QColor(230, 230, 230);
    header->AddLabel(QStringLiteral("lbProc"), QRectF(90, 1, Width - 90, 6), QStringLiteral("الإجراء"));
    header->AddLabel(QStringLiteral("lbTime"), QRectF(30, 1, 58, 6), QStringLiteral("التاريخ"));
    header->AddLabel(QStringLiteral("lbProcHID"), QRectF(0, 1, 28, 6), QStringLiteral("رقم الإجراء"));
    rpt::ReportBand* detail = frReport.AddBand(rpt::BandKind::Detail, QStringLiteral("bDetail"), 7);
    detail->AddField(QStringLiteral("dfTitle"), QRectF(90, 0, Width - 90, 7), QStringLiteral("Title"));
    detail->AddField(QStringLiteral("dfTime"), QRectF(30, 0, 58, 7), QStringLiteral("ProcTime"));
    detail->AddField(QStringLiteral("dfProcHID"), QRectF(0, 0, 28, 7), QStringLiteral("ProcHID"));

    rpt::ReportBand* footer = frReport.AddBand(rpt::BandKind::PageFooter, QStringLiteral("bFooter"), 20);
    footer->AddLabel(QStringLiteral("lbPage"), QRectF(Width - 30, 1, 30, 6), QStringLiteral("صفحة رقم"));
    footer->AddItem(rpt::ItemKind::SystemField, QStringLiteral("sfPage"), QRectF(Width - 45, 1, 15, 6))->System =
        rpt::SystemValue::PageNumber;
    footer->AddLabel(QStringLiteral("lbOf"), QRectF(Width - 55, 1, 10, 6), QStringLiteral("من"));
    footer->AddItem(rpt::ItemKind::SystemField, QStringLiteral("sfPages"), QRectF(Width - 70, 1, 15, 6))->System =
        rpt::SystemValue::LastPageNumber;
    footer->AddItem(rpt::ItemKind::Image, QStringLiteral("imLogo"), QRectF(0, 2, 30, 16));
}

void TfmClientProcHReport::setText(const QString& ItemName, const QString& Text)
{
    if (rpt::ReportItem* item = frReport.Item(ItemName))
        item->Text = Text;
}

std::shared_ptr<const rpt::LaidOutDocument> TfmClientProcHReport::Prepare(int ClientID)
{
    try {
        dmData->Commit();
        FbQuery q(dmData->IBConnection1, dmData->SQLTransaction1);
        q.setSql(QStringLiteral("select c.ClientName, c.Address, c.Phone1, c.AccountID, g.GroupName from Clients c "
                                "left join ClientGroups g on g.GroupID = c.GroupID where c.ClientID = :ClientID"));
        q.setParam(QStringLiteral("ClientID"), ClientID);
        q.open();
        if (q.isEmpty()) {
            TfmMain::ShowError(ModuleKey, QStringLiteral("خطأ أثناء قراءة بيانات العميل"),
                               QStringLiteral("العميل غير موجود"));
            return nullptr;
        }
        frReport.Item(QStringLiteral("imLogo"))->Image =
            fmMain && fmMain->imLogo ? fmMain->imLogo->pixmap().toImage() : QImage();
        setText(QStringLiteral("laEntityName"), fmMain ? fmMain->Title : QString());
        setText(QStringLiteral("laClientID"), QString::number(ClientID));
        setText(QStringLiteral("laName"), q.field(QStringLiteral("ClientName")).asString());
        setText(QStringLiteral("laAddress"), q.field(QStringLiteral("Address")).asString());
        setText(QStringLiteral("laPhone"), q.field(QStringLiteral("Phone1")).asString());
        setText(QStringLiteral("laGroup"), q.field(QStringLiteral("GroupName")).asString());
        const int accountID = q.field(QStringLiteral("AccountID")).isNull()
                                  ? -1
                                  : q.field(QStringLiteral("AccountID")).asInteger();
        q.close();

        // The balance only of an account the reader may see.
        const bool shown = accountID > 0 && fmMain && fmMain->Accounts
                           && fmMain->Accounts->IsVisibleToUser(accountID, fmMain->UserID);
        frReport.Item(QStringLiteral("lbBalance"))->Visible = shown;
        frReport.Item(QStringLiteral("laBalance"))->Visible = shown;
        QString balanceText;
        if (shown) {
            q.setSql(QStringLiteral("select ") + Money::SumUnitsSql(QStringLiteral("Debit"), 2) + QStringLiteral(", ")
                     + Money::SumUnitsSql(QStringLiteral("Credit"), 2)
                     + QStringLiteral(" from Trans where AccountID = :AccountID"));
            q.setParam(QStringLiteral("AccountID"), accountID);
            q.open();
            const qint64 debit = q.field(0).isNull() ? 0 : q.field(0).asInt64();
            const qint64 credit = q.field(1).isNull() ? 0 : q.field(1).asInt64();
            q.close();
            const qint64 balance = Money::Difference(debit, credit);
            const QString unit = fmMain ? fmMain->CurrencyUnit : QString();
            if (balance > 0)
                balanceText = ProcFormula::FormatTotal(balance) + QLatin1Char(' ') + unit;
            else if (balance == 0)
                balanceText = QStringLiteral("0");
            else
                balanceText = QLatin1Char('(') + ProcFormula::FormatTotal(Money::Negate(balance))
                              + QStringLiteral(") ") + unit;
        }
        setText(QStringLiteral("laBalance"), balanceText);

        m_lines->Clear();
        q.setSql(QStringLiteral("select ProcHID, Title, ProcTime from ProcHistory where ClientID = :ClientID "
                                "order by ProcHID"));
        q.setParam(QStringLiteral("ClientID"), ClientID);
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
    return std::make_shared<const rpt::LaidOutDocument>(frReport.Prepare());
}

bool TfmClientProcHReport::PrintClientProcs(int ClientID)
{
    std::shared_ptr<const rpt::LaidOutDocument> document = Prepare(ClientID);
    if (!document)
        return false;
    if (document->PageCount() > 0)
        ReportPreview::Show(document, false);
    return true;
}
