/*
 * Lays out the chart of accounts as an A4 report and previews it. The constructor builds the bands
 * once; Prepare then fills the header, reads the visible accounts in one query, groups them by
 * parent in m_children and lets AddChildren flatten that tree, from parent 0 down, into Table. The
 * layout takes its rows from Table, and the detail band places and colours each row by its Level
 * and AccountType just before it is printed. Table must therefore be complete before
 * rpTree.Prepare runs.
 */
#include "TfmTreeReport.h"

#include "FbQuery.h"
#include "Formatting.h"
#include "ReportLayout.h"
#include "ReportPreview.h"
#include "TdmData.h"
#include "TfmMain.h"

#include <algorithm>

namespace {

// Printable width of A4 portrait less the margins, and the left margin.
constexpr double Width = 190.0;
constexpr double LeftMargin = 10.0;
constexpr int NameLength = 200;

// Where a row's caption and level number start, in designer units, and how
// far each level moves them left.
constexpr double CaptionUnits = 300;
constexpr double LevelUnits = 690;
constexpr double IndentUnits = 20;

} // namespace

TfmTreeReport::TfmTreeReport(QObject* parent)
    : QObject(parent)
{
    build();
}

TfmTreeReport::~TfmTreeReport()
{
    // Unhooks the report from Table, so that rpTree holds no pointer to it while the members are
    // destroyed.
    rpTree.Source = nullptr;
}

double TfmTreeReport::UnitsToMm(double Units)
{
    // Example: 300 units are 79.375 mm from the page edge, which less the 10 mm margin gives
    // 69.375 mm. A position left of the margin becomes 0 instead of negative.
    return std::max(0.0, Units * 25.4 / 96.0 - LeftMargin);
}

void TfmTreeReport::build()
{
    rpTree.Title = QStringLiteral("شجرة الحسابات");
    rpTree.Page = rpt::PageSetup::A4Portrait();
    rpTree.Font = rpt::SizedFont(rpTree.Font, 10);
    // The report keeps a pointer to Table. Prepare can replace the contents later because the
    // member itself stays in place.
    rpTree.Source = &Table;

    rpt::ReportBand* title = rpTree.AddBand(rpt::BandKind::Title, QStringLiteral("bTitle"), 36);
    rpt::ReportItem* logo = title->AddItem(rpt::ItemKind::Image, QStringLiteral("imLogo"), QRectF(Width - 40, 0, 40, 20));
    logo->Sizing = rpt::ImageSizing::Scale;
    rpt::ReportItem* entity = title->AddLabel(QStringLiteral("laEntityName"), QRectF(45, 2, Width - 90, 10), QString());
    entity->Alignment = Qt::AlignCenter;
    entity->Font = rpt::SizedFont(rpTree.Font, 15, true);
    rpt::ReportItem* date = title->AddLabel(QStringLiteral("laDate"), QRectF(0, 2, 44, 6), QString());
    date->RightToLeft = false;
    date->Alignment = Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter;
    date->Font = rpt::SizedFont(rpTree.Font, 8);
    rpt::ReportItem* heading = title->AddLabel(QStringLiteral("laHeading"), QRectF(0, 22, Width, 10),
                                               QStringLiteral("شجرة الحسابات"));
    heading->Alignment = Qt::AlignCenter;
    heading->Font = rpt::SizedFont(rpTree.Font, 14, true);
    title->AddItem(rpt::ItemKind::Line, QStringLiteral("lnHeading"), QRectF(0, 34, Width, 0));

    // One row per account: a branch green, underlined and larger; deeper
    // rows stand further left.
    rpt::ReportBand* detail = rpTree.AddBand(rpt::BandKind::Detail, QStringLiteral("bDetail"), 7);
    rpt::ReportItem* account = detail->AddField(QStringLiteral("rlAccount"), QRectF(0, 0, 10, 6.5),
                                                QStringLiteral("AccountName"));
    rpt::ReportItem* level = detail->AddField(QStringLiteral("rlLevel"), QRectF(0, 0, 10, 6.5), QStringLiteral("Level"));
    level->RightToLeft = false;
    level->Alignment = Qt::AlignCenter;
    detail->BeforePrint = [this, account, level](rpt::ReportBand&, bool&) {
        const int depth = Table.Value(QStringLiteral("Level")).toInt();
        const bool branch = Table.Value(QStringLiteral("AccountType")).toInt() == 2;
        // At depth 0 the caption starts at 69.375 mm and the level number at 172.5625 mm; each
        // level moves both 20 units, about 5.29 mm. From depth 14 the caption is held at 0 while
        // the level number still moves, so the caption gets narrower.
        const double captionLeft = UnitsToMm(CaptionUnits - IndentUnits * depth);
        const double levelLeft = UnitsToMm(LevelUnits - IndentUnits * depth);
        // Leaves 2 mm before the level number: at depth 0 the width is 172.5625 - 69.375 - 2 =
        // 101.1875 mm.
        account->Rect = QRectF(captionLeft, 0, std::max(10.0, levelLeft - captionLeft - 2), 6.5);
        level->Rect = QRectF(levelLeft, 0, std::min(12.0, Width - levelLeft), 6.5);
        QFont font = rpt::SizedFont(rpTree.Font, branch ? 12 : 10);
        font.setUnderline(branch);
        account->Font = font;
        account->Color = branch ? QColor(0, 128, 0) : QColor(0, 0, 255);
    };

    rpt::ReportBand* footer = rpTree.AddBand(rpt::BandKind::PageFooter, QStringLiteral("bFooter"), 16);
    // The page number stands right of the slash and the page count left of it, so a right-to-left
    // reader meets the page first.
    rpt::ReportItem* page = footer->AddItem(rpt::ItemKind::SystemField, QStringLiteral("sfPage"),
                                            QRectF(Width / 2 + 1, 5, 12, 6));
    page->System = rpt::SystemValue::PageNumber;
    page->RightToLeft = false;
    page->Alignment = Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter;
    rpt::ReportItem* slash = footer->AddLabel(QStringLiteral("lbSlash"), QRectF(Width / 2 - 1, 5, 2, 6), QStringLiteral("/"));
    slash->RightToLeft = false;
    slash->Alignment = Qt::AlignCenter;
    rpt::ReportItem* pages = footer->AddItem(rpt::ItemKind::SystemField, QStringLiteral("sfPages"),
                                             QRectF(Width / 2 - 13, 5, 12, 6));
    pages->System = rpt::SystemValue::LastPageNumber;
    pages->RightToLeft = false;
    pages->Alignment = Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter;
    rpt::ReportItem* footerLogo = footer->AddItem(rpt::ItemKind::Image, QStringLiteral("imFooterLogo"), QRectF(0, 1, 40, 14));
    footerLogo->Sizing = rpt::ImageSizing::Scale;
}

void TfmTreeReport::AddChildren(int ParentID, int Level)
{
    // An account is reached only through its parent, so an enabled account under a disabled branch
    // is not listed. A parent without children yields an empty list, which ends the recursion.
    for (const TAccountInfo& info : m_children.value(ParentID)) {
        Table.AddRow({info.AccountID, TAccount::FormatAccountTitle(info).left(NameLength), info.AccountType, Level});
        if (info.AccountType == 2)
            AddChildren(info.AccountID, Level + 1);
    }
}

std::shared_ptr<const rpt::LaidOutDocument> TfmTreeReport::Prepare()
{
    ReportLayout::CopyLogo(rpTree.Item(QStringLiteral("imLogo")));
    ReportLayout::CopyLogo(rpTree.Item(QStringLiteral("imFooterLogo")));
    rpTree.Item(QStringLiteral("laEntityName"))->Text = fmMain->Title;
    rpTree.Item(QStringLiteral("laDate"))->Text = FormatDateAndTime(dmData->GetServerTime());

    // Every enabled account the user may see, read once and hung under its
    // parent: branches first, then by code, as the chart lists them.
    m_children.clear();
    // The query object belongs to dmData, so an earlier statement and its parameters are dropped
    // first. The added text starts with "and": VisibleAccountsSql must end inside a where clause
    // and name the account table a.
    FbQuery* q = dmData->sqGeneral;
    q->close();
    q->clearParams();
    q->setSql(TAccount::VisibleAccountsSql() + QStringLiteral(" and a.Enabled = 1 order by a.AccountType desc, a.Code"));
    q->setParam(QStringLiteral("UserID"), fmMain->UserID);
    q->open();
    for (q->first(); !q->eof(); q->next()) {
        TAccountInfo info;
        TAccount::ReadAccount(info, *q);
        // Appending keeps the order of the query, so each parent's list needs no sorting of its
        // own.
        m_children[info.ParentAccountID].append(info);
    }
    q->close();

    // A fresh table drops the rows of an earlier Prepare. The column order must match the values
    // AddChildren passes to AddRow.
    Table = rpt::TableRowSource({QStringLiteral("AccountID"), QStringLiteral("AccountName"),
                                 QStringLiteral("AccountType"), QStringLiteral("Level")});
    AddChildren(0, 0);
    return std::make_shared<const rpt::LaidOutDocument>(rpTree.Prepare());
}

void TfmTreeReport::Execute()
{
    ReportPreview::Show(Prepare(), false);
}
