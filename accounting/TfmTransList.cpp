/*
 * Previews the journal entries that match a choice of accounts, dates, user and search text, each
 * in a frame with its debit lines on the right and the others on the left. The constructor builds
 * the fixed layout once. Execute fills the title, runs two queries over the same conditions, one
 * for the entries and one for their lines, and keeps the lines in m_lines by entry. While the
 * report is laid out, rbDetailsBeforePrint runs for each entry, and PrintDetails adds the items of
 * its lines and sets the band's height.
 */
#include "TfmTransList.h"

#include "FbQuery.h"
#include "Formatting.h"
#include "ChosenAccounts.h"
#include "LedgerReport.h"
#include "Money.h"
#include "PostingOptions.h"
#include "ReportLayout.h"
#include "ReportPreview.h"
#include "ReportRenderer.h"
#include "TAccount.h"
#include "TdmData.h"
#include "TfmMain.h"

#include <QSet>

#include <algorithm>

// Execute and the constructor leave this pointer alone; the destructor clears it if it names the
// object being destroyed.
TfmTransList* fmTransList = nullptr;

namespace {

const QString AllAccountsText = QStringLiteral("كل الحسابات");
const QString AllUsersText = QStringLiteral("كل المستخدمين");

// The two columns of an entry's lines: right edge and width in millimetres
// on the 190 mm wide band; debit lines on the right.
constexpr double DebitRight = 187;
// With columns 88 mm wide, the debit column runs from 99 to 187 and the other from 5 to 93, which
// leaves a gap of 6 mm.
constexpr double CreditRight = 93;
constexpr double ColumnWidth = 88;
constexpr double ValueWidth = 26;
// The top of line n (from 1) of a column.
constexpr double LineBase = 29.1;
// A line's details under its account: the size of their text and the height
// of one line of it.
constexpr double DetailsPointSize = 8;
// Also the share of a row's details already contained in LineStep: PrintDetails lengthens a row
// just by what goes beyond this height.
constexpr double DetailsHeight = 4.5;

// The sets of ChosenAccounts the report fills: the accounts whose lines
// find the entries, and the chosen branches on the way there.
constexpr int ChosenSet = ChosenAccounts::ReportAccounts;
constexpr int BranchSet = ChosenAccounts::ReportBranches;

// The conditions of the entries, joined by "and", with their parameters.
struct Conditions
{
    // The names in Params must match the placeholders in Sql; Execute binds the same list to both
    // of its statements.
    QStringList Sql;
    QList<QPair<QString, QVariant>> Params;
};

// Set ChosenSet of the transaction of Query := the accounts whose lines the
// choice looks at: one branch chosen alone stands for every account below
// it; otherwise the accounts chosen and the children of the branches chosen.
// The branches the user may not see are passed by: nothing below them shows.
void fillChoice(FbQuery* Query, const QString& AccountIDs, const QString& BranchIDs, int UserID)
{
    const Ledger::AccountSelection selection = Ledger::ParseSelection(AccountIDs, BranchIDs);
    // Both lists are joined to see whether a single thing was chosen, whichever list it came in.
    const QList<int> all = selection.AccountIDs + selection.BranchIDs;
    // Example: branch 10 alone takes in the accounts at all levels below it, while branch 10
    // together with account 55 takes in account 55 and the direct children of 10.
    if (all.size() == 1 && dmData->Account->IsBranch(all.front())) {
        ChosenAccounts::Fill(Query, ChosenSet, {});
        ChosenAccounts::AddBelow(Query, ChosenSet, all.front(), UserID);
    } else if (all.size() == 1) {
        // A single account goes in without a look at the user's rights; the visibility condition
        // of entryConditions still applies to its lines.
        ChosenAccounts::Fill(Query, ChosenSet, all);
    } else {
        // An empty choice ends here as well, with two empty lists.
        ChosenAccounts::FillChoice(Query, ChosenSet, BranchSet, selection.AccountIDs, selection.BranchIDs, UserID);
    }
}

// The group and visibility conditions are added in all cases, so the list is never empty and the
// text after "where" is always complete.
Conditions entryConditions(const TReportProperties& Props, int UserID)
{
    Conditions c;
    if (Props.IncludeDate) {
        // The end is exclusive and lies one day later, so the last day counts in full: with ToDate
        // 31 March the limit is 1 April 00:00, and an entry of 31 March 23:59 is found.
        c.Sql << QStringLiteral("TransTitles.TransTime >= :FromDate and TransTitles.TransTime < :ToDate");
        c.Params.append({QStringLiteral("FromDate"), QDateTime(Props.FromDate, QTime(0, 0))});
        c.Params.append({QStringLiteral("ToDate"), QDateTime(Props.ToDate.addDays(1), QTime(0, 0))});
    }
    if (Props.FilterByUser) {
        // Both sides are put in capitals, so the case of the name does not matter. The user is
        // that of the line, not of the title.
        c.Sql << QStringLiteral("upper(Trans.UserName) = :UserName");
        c.Params.append({QStringLiteral("UserName"), Props.FilterUserName.toUpper()});
    }
    if (!Props.SearchText.isEmpty()) {
        // The text may stand anywhere in a line's details or in the title. The parameter appears
        // twice under one name and is bound once; as a bound value, quotes in it do not disturb
        // the statement.
        c.Sql << QStringLiteral("(Trans.Details like :Search or TransTitles.Title like :Search)");
        c.Params.append({QStringLiteral("Search"), QLatin1Char('%') + Props.SearchText + QLatin1Char('%')});
    }
    // Entries without a group, or of groups the user is not in, never show.
    c.Sql << QStringLiteral("TransTitles.GroupID in (select GroupID from UserGroups where UserID = :UserID)");
    c.Params.append({QStringLiteral("UserID"), UserID});
    // Nor are they found through an account the user may not see.
    c.Sql << TAccount::VisibleSql(QStringLiteral("Trans.AccountID"));
    return c;
}

// The lines that find the entries: those of the chosen accounts (set
// ChosenSet, which drives the statement) when Chosen.
QString entriesFrom(bool Chosen)
{
    // Both forms end in an open condition, so the caller must append at least one. An entry with
    // three lines on chosen accounts comes out three times here; the grouping and the distinct in
    // Execute fold them.
    if (Chosen)
        return QStringLiteral(" from ChosenAccounts ca"
                              " inner join Trans on Trans.AccountID = ca.AccountID"
                              " inner join TransTitles on TransTitles.EntryID = Trans.EntryID"
                              " inner join Accounts on Accounts.AccountID = Trans.AccountID"
                              " where ca.SetNo = %1 and ")
            .arg(ChosenSet);
    // The inner join means that an entry without lines is not listed.
    return QStringLiteral(" from TransTitles"
                          " inner join Trans on Trans.EntryID = TransTitles.EntryID"
                          " inner join Accounts on Accounts.AccountID = Trans.AccountID"
                          " where ");
}

} // namespace

TfmTransList::TfmTransList(QObject* parent)
    : QObject(parent)
{
    // Both queries share one connection and transaction. They must, because the set of chosen
    // accounts is filled through sqTransList and read by the statement of sqDetails too.
    sqTransList = new FbQuery(dmData->IBConnection1, dmData->SQLTransaction1, this);
    sqDetails = new FbQuery(dmData->IBConnection1, dmData->SQLTransaction1, this);
    buildReport();
}

TfmTransList::~TfmTransList()
{
    if (fmTransList == this)
        fmTransList = nullptr;
}

// Runs once, from the constructor; later runs change texts, visibility and the items of the lines.
// Positions are in millimetres from the left edge of the printable area.
void TfmTransList::buildReport()
{
    RLReport1.Title = QStringLiteral("تقرير قيود");
    RLReport1.Page = rpt::PageSetup::A4Portrait();
    RLReport1.Font.setPointSizeF(9);
    // Read after the page is set, since the positions below are reckoned from this width of 190
    // mm.
    const double width = RLReport1.Page.PrintableRectMm().width();
    QFont bold = RLReport1.Font;
    bold.setBold(true);

    // ---- Title ----
    RLBand1 = RLReport1.AddBand(rpt::BandKind::Title, QStringLiteral("RLBand1"), 38);
    const ReportLayout::TitleLines titles = ReportLayout::AddTitleLines(
        RLBand1, 40, 0, width - 80, QStringLiteral("laEntityName"), QStringLiteral("rlTitle"), QStringLiteral("تقرير قيود"));
    laEntityName = titles.Entity;
    rlTitle = titles.Title;
    lrDate = RLBand1->AddLabel(QStringLiteral("lrDate"), QRectF(0, 0, 45, 6), QString());
    ReportLayout::LeftToRight(lrDate, Qt::AlignLeft | Qt::AlignVCenter);
    // The text is asked for at layout time, so the date is that of the print.
    lrDate->BeforePrint = [this](rpt::ReportItem& Item, QString& Text, bool& PrintIt) {
        lrDateBeforePrint(Item, Text, PrintIt);
    };
    auto caption = [&](const QString& Name, const QString& Text, double Right, double Top, double Width = 18) {
        return ReportLayout::AddCaption(RLBand1, Name, Text, Right, Top, Width);
    };
    caption(QStringLiteral("laAccountLabel"), QStringLiteral("الحساب"), width, 19);
    // The caption fills the 18 mm up to the right edge at 190; the value runs from 72 to 170 and
    // ends 2 mm short of it.
    laAccount = RLBand1->AddLabel(QStringLiteral("laAccount"), QRectF(width - 118, 19, 98, 6), QString());
    caption(QStringLiteral("laUserLabel"), QStringLiteral("المستخدم"), 70, 19);
    laUser = RLBand1->AddLabel(QStringLiteral("laUser"), QRectF(0, 19, 50, 6), QString());
    caption(QStringLiteral("laFromLabel"), QStringLiteral("من"), width, 26, 10);
    laFromDate = RLBand1->AddLabel(QStringLiteral("laFromDate"), QRectF(width - 46, 26, 34, 6), QString());
    ReportLayout::LeftToRight(laFromDate, Qt::AlignRight | Qt::AlignVCenter);
    caption(QStringLiteral("laToLabel"), QStringLiteral("إلى"), width - 50, 26, 10);
    laToDate = RLBand1->AddLabel(QStringLiteral("laToDate"), QRectF(width - 96, 26, 34, 6), QString());
    ReportLayout::LeftToRight(laToDate, Qt::AlignRight | Qt::AlignVCenter);
    // Kept in a member because Execute hides the caption together with the value when nothing is
    // searched for.
    laSearchLabel = caption(QStringLiteral("laSearchLabel"), QStringLiteral("بحث عن"), 70, 26);
    laSearch = RLBand1->AddLabel(QStringLiteral("laSearch"), QRectF(0, 26, 50, 6), QString());

    // ---- One entry ----
    rbDetails = RLReport1.AddBand(rpt::BandKind::Detail, QStringLiteral("rbDetails"), DesignHeight);
    // The frame starts 1 mm below the band's top and ends 1.6 mm above its bottom, a gap between
    // entries. PrintDetails uses the same 2.6 when it changes the height.
    RLDraw5 = rbDetails->AddItem(rpt::ItemKind::Frame, QStringLiteral("RLDraw5"),
                                 QRectF(0, 1, width, DesignHeight - 2.6));
    RLDraw5->LineWidthMm = 0.3;
    auto field = [&](const QString& Name, const QRectF& Rect, bool Bold = false) {
        rpt::ReportItem* item = rbDetails->AddLabel(Name, Rect, QString());
        if (Bold)
            item->Font = bold;
        return item;
    };
    laNumName = field(QStringLiteral("laNumName"), QRectF(width - 30, 4, 28, 6), true);
    laNum = field(QStringLiteral("laNum"), QRectF(width - 58, 4, 28, 6));
    ReportLayout::LeftToRight(laNum, Qt::AlignRight | Qt::AlignVCenter);
    laEntryIDName = field(QStringLiteral("laEntryIDName"), QRectF(width - 88, 4, 28, 6), true);
    // Bound to its column, so the report fills it; the other texts of the entry are set by
    // rbDetailsBeforePrint and PrintDetails.
    laEntryID = rbDetails->AddField(QStringLiteral("laEntryID"), QRectF(width - 116, 4, 28, 6), QStringLiteral("ENTRYID"));
    ReportLayout::LeftToRight(laEntryID, Qt::AlignRight | Qt::AlignVCenter);
    laTransTime = field(QStringLiteral("laTransTime"), QRectF(38, 4, 38, 6));
    ReportLayout::LeftToRight(laTransTime);
    laInsertionTime = field(QStringLiteral("laInsertionTime"), QRectF(0, 4, 38, 6));
    ReportLayout::LeftToRight(laInsertionTime);
    laInsertionTime->Color = QColor(90, 90, 90);
    laTitle = field(QStringLiteral("laTitle"), QRectF(2, 12, width - 4, 7), true);
    laTitle->Font.setPointSizeF(10);
    // A long title wraps inside the entry's frame, which grows to hold it.
    laTitle->WordWrap = true;
    laTitle->Stretch = true;
    laTransUser = field(QStringLiteral("laTransUser"), QRectF(width - 60, 21, 58, 6));
    laCurrency = field(QStringLiteral("laCurrency"), QRectF(2, 21, 20, 6));
    laValue = field(QStringLiteral("laValue"), QRectF(22, 21, 40, 6), true);
    ReportLayout::LeftToRight(laValue, Qt::AlignRight | Qt::AlignVCenter);
    laValue1 = rbDetails->AddLabel(QStringLiteral("laValue1"), QRectF(DebitRight - ColumnWidth, 31, ColumnWidth, 6),
                                   QStringLiteral("مدين"));
    laValue1->ShrinkToFit = true;
    laValue2 = rbDetails->AddLabel(QStringLiteral("laValue2"), QRectF(CreditRight - ColumnWidth, 31, ColumnWidth, 6),
                                   QStringLiteral("دائن"));
    laValue2->ShrinkToFit = true;
    for (rpt::ReportItem* item : {laValue1, laValue2}) {
        item->Font = bold;
        item->Alignment = Qt::AlignCenter;
        item->BackColor = QColor(217, 207, 207);
    }
    // Has to run before the band is placed on the page, because it adds the items of the entry's
    // lines and decides how high the band is.
    rbDetails->BeforePrint = [this](rpt::ReportBand& Band, bool& PrintIt) { rbDetailsBeforePrint(Band, PrintIt); };

    // ---- Footer ----
    RLBand3 = RLReport1.AddBand(rpt::BandKind::PageFooter, QStringLiteral("RLBand3"), 14);
    ReportLayout::AddPageNumbers(RLBand3, width, 1, 6, QStringLiteral("صفحة رقم"), 20, QStringLiteral("من"));
    imLogo = ReportLayout::AddLogo(RLBand3);
}

// The order matters: the set of chosen accounts must be filled before either query opens, and the
// lines must be in m_lines before Prepare starts the handlers that read them.
void TfmTransList::Execute(const QString& AccountIDs, const QString& AccountsCaption, const QString& BranchIDs,
                           const TReportProperties& Props)
{
    // The parameter hides the member of the same name, hence the qualification.
    this->AccountIDs = AccountIDs;
    ReportLayout::CopyLogo(imLogo);
    laEntityName->Text = fmMain ? fmMain->Title : QString();

    // A selection goes before the "all accounts" choice; with neither, the value is hidden.
    if (Props.SelectAccounts)
        laAccount->Text = AccountsCaption;
    else if (Props.AllAccounts)
        laAccount->Text = AllAccountsText;
    else
        laAccount->Visible = false;
    laUser->Text = Props.FilterByUser ? Props.FilterUserName : AllUsersText;
    laFromDate->Text = Props.IncludeDate ? FormatDate(Props.FromDate) : QStringLiteral("-");
    laToDate->Text = Props.IncludeDate ? FormatDate(Props.ToDate) : QStringLiteral("-");
    if (!Props.SearchText.isEmpty()) {
        laSearch->Text = Props.SearchText;
    } else {
        laSearch->Visible = false;
        laSearchLabel->Visible = false;
    }
    laNumName->Text = fmMain ? fmMain->NumName : QString();
    laEntryIDName->Text = fmMain ? fmMain->EntryIDName : QString();
    const bool entryIDs = fmMain && fmMain->EntryIDVisible;
    laEntryIDName->Visible = entryIDs;
    laEntryID->Visible = entryIDs;

    // Every type of entry counts.
    const int userID = fmMain ? fmMain->UserID : 0;
    if (Props.SelectAccounts)
        fillChoice(sqTransList, AccountIDs, BranchIDs, userID);
    // One set of conditions serves both statements, so the lines read are those of exactly the
    // entries listed.
    const Conditions where = entryConditions(Props, userID);
    const QString conditions = where.Sql.join(QStringLiteral(" and "));
    const QString from = entriesFrom(Props.SelectAccounts);
    sqTransList->close();
    // Parameters of an earlier run must go: a run limited by date leaves FromDate and ToDate
    // behind, which a run without dates does not have.
    sqTransList->clearParams();
    // The grouping folds the matching lines of an entry entered by one user into one row. Entries
    // of the same time follow their EntryID, which keeps the order the same from run to run.
    sqTransList->setSql(QStringLiteral("select TransTitles.EntryID, Trans.UserName, TransTitles.TransType, "
                                       "TransTitles.TransTime, TransTitles.Title, TransTitles.Num, "
                                       "TransTitles.ManualID")
                        + from + conditions
                        + QStringLiteral(" group by TransTitles.EntryID, Trans.UserName, TransTitles.TransType, "
                                         "TransTitles.TransTime, TransTitles.Title, TransTitles.Num, "
                                         "TransTitles.ManualID"
                                         " order by TransTitles.TransTime, TransTitles.EntryID"));
    sqTransList->setParams(where.Params);

    // The lines of every listed entry, debit lines first; the entries drive
    // the statement, their lines are found by entry. A line on an account
    // the user may not see shows no account.
    sqDetails->close();
    sqDetails->clearParams();
    // The conditions apply to the inner select alone. The outer join then fetches all lines of an
    // entry found, also those that did not match, so it is shown whole. Debit lines have credit 0
    // and come first in the order of TransID; the credit lines follow from the smallest amount up,
    // so 30 stands before 70.
    sqDetails->setSql(QStringLiteral("select t.EntryID, t.Debit, t.Credit, t.Details, t.UserName, t.TransTime, "
                                     "t.InsertionTime, a.Code, a.AccountName, a.AccountID, case when ")
                      + TAccount::VisibleSql(QStringLiteral("t.AccountID"))
                      + QStringLiteral(" then 1 else 0 end"
                                       " from (select distinct TransTitles.EntryID")
                      + from + conditions
                      + QStringLiteral(") e left join Trans t on t.EntryID = e.EntryID"
                                       " left join Accounts a on a.AccountID = t.AccountID"
                                       " order by t.EntryID, t.Credit, t.TransID"));
    sqDetails->setParams(where.Params);

    sqTransList->open();
    sqDetails->open();
    m_lines.clear();
    // All lines are read ahead in one pass, so laying out an entry asks the database for none of
    // them.
    for (sqDetails->first(); !sqDetails->eof(); sqDetails->next()) {
        Line l;
        // Fields are read by position, since the last column, the visibility flag, has no name; a
        // change to the select list must be followed here.
        l.Debit = sqDetails->field(1).asDouble();
        l.Credit = sqDetails->field(2).asDouble();
        l.Details = sqDetails->field(3).asString();
        l.UserName = sqDetails->field(4).asString();
        l.TransTime = sqDetails->field(5).asDateTime();
        l.InsertionTime = sqDetails->field(6).asDateTime();
        // The account is null when the join finds none, and the flag is 0 when the user may not
        // see it. In both cases Account stays empty while the amounts and details remain.
        if (!sqDetails->field(9).isNull() && sqDetails->field(10).asInteger() == 1) {
            TAccountInfo info;
            info.Code = sqDetails->field(7).asString();
            info.AccountName = sqDetails->field(8).asString();
            l.Account = TAccount::FormatAccountTitle(info);
        }
        // The first line of an entry creates its list, and appending keeps the order of the query.
        m_lines[sqDetails->field(0).asInteger()].append(l);
    }
    sqDetails->close();

    Datasource1 = std::make_unique<rpt::QueryRowSource>(sqTransList);
    // The report holds a plain pointer, so Datasource1 must live, and sqTransList stay open, as
    // long as entries are being laid out.
    RLReport1.Source = Datasource1.get();
    ReportPreview::Show(Prepare(), false);
}

std::shared_ptr<const rpt::LaidOutDocument> TfmTransList::Prepare()
{
    // Lays out the report, which runs the handlers below; the source and m_lines must be ready.
    // Shared ownership lets the preview hold on to the pages.
    return std::make_shared<const rpt::LaidOutDocument>(RLReport1.Prepare());
}

void TfmTransList::lrDateBeforePrint(rpt::ReportItem&, QString& Text, bool&)
{
    Text = FormatDateAndTime(dmData->GetServerTime());
}

void TfmTransList::rbDetailsBeforePrint(rpt::ReportBand&, bool&)
{
    // The source stands on the entry about to be printed, so these values are its own.
    const QVariant manualID = Datasource1->Value(QStringLiteral("MANUALID"));
    const QVariant num = Datasource1->Value(QStringLiteral("NUM"));
    const bool automatic = fmMain && fmMain->AutoTransNum;
    // Under manual numbering "B-12" is printed as it stands, and an empty manual number gives way
    // to the automatic one. A null number prints nothing.
    laNum->Text = !automatic && !manualID.toString().isEmpty() ? manualID.toString()
                                                               : (num.isNull() ? QString() : num.toString());
    const QString title = Datasource1->Value(QStringLiteral("TITLE")).toString();
    laTitle->Text = title;
    PrintDetails(Datasource1->Value(QStringLiteral("ENTRYID")).toInt());
}

// Sorts the entry's lines into the two columns, measures each row, places the items and then fits
// the band and its frame around them.
void TfmTransList::PrintDetails(int EntryID)
{
    // The band starts from its design height for every entry; the items of
    // the previous entry's lines belonged to that entry alone.
    rbDetails->HeightMm = DesignHeight;
    // The entry's total: the exact sum of its stored debits, in units.
    const int decimals = PostingAmountDecimals();
    qint64 totalUnits = 0;
    // This list must live to the end of the method: debits and credits point at its elements. An
    // unknown entry gives an empty list.
    const QList<Line> lines = m_lines.value(EntryID);
    // Debit lines on the right, the others on the left; the n-th lines of the
    // two columns share a row.
    QList<const Line*> debits;
    QList<const Line*> credits;
    for (int i = 0; i < lines.size(); ++i) {
        const Line& l = lines.at(i);
        // The entry's user and dates are those of its first line in the query's order, a debit
        // line if there is one.
        if (i == 0) {
            laCurrency->Text = fmMain ? fmMain->CurrencyUnit : QString();
            laTransUser->Text = l.UserName;
            laTransTime->Text = FormatDateAndTime(l.TransTime);
            laInsertionTime->Text = FormatDateAndTime(l.InsertionTime);
        }
        // A line without a positive debit goes to the left column, even if its credit is zero too.
        if (l.Debit > 0) {
            debits.append(&l);
            Money::Add(totalUnits, Money::StoredUnits(l.Debit, decimals));
        } else {
            credits.append(&l);
        }
    }

    // The same font measures the details and prints them; a difference would make the computed
    // heights wrong.
    QFont detailsFont = RLReport1.Font;
    detailsFont.setPointSizeF(DetailsPointSize);
    // The height a line's details need in their column: one line, or as many
    // as the text wraps onto.
    const auto detailsHeight = [&detailsFont](const Line* L) {
        // A null line stands for the empty place beside the longer column and needs no more than
        // the minimum.
        if (!L || rpt::TextWidthMm(L->Details, detailsFont) <= ColumnWidth)
            return DetailsHeight;
        // The maximum keeps a wrapped text from getting less than the height of one line.
        return std::max(DetailsHeight, rpt::TextHeightMm(L->Details, detailsFont, ColumnWidth));
    };
    const auto place = [&](const Line& L, double Right, double Top, double Height, double Value) {
        // In the debit column this gives 99: the account runs from 99 to 159 and the amount from
        // 161 to 187, with 2 mm between them.
        const double left = Right - ColumnWidth;
        rpt::ReportItem* amount = rbDetails->AddRecordItem(rpt::ItemKind::Label, QStringLiteral("laLineValue"),
                                                           QRectF(Right - ValueWidth, Top, ValueWidth, 5));
        amount->Text = QString::number(Value, 'f', 2).rightJustified(3, QLatin1Char(' '));
        ReportLayout::LeftToRight(amount, Qt::AlignRight | Qt::AlignVCenter);
        amount->Font.setBold(true);
        rpt::ReportItem* account = rbDetails->AddRecordItem(rpt::ItemKind::Label, QStringLiteral("laLineAccount"),
                                                            QRectF(left, Top, ColumnWidth - ValueWidth - 2, 5));
        account->Text = L.Account;
        // Height is that of the whole row, the larger need of its two lines, and not just that of
        // this text.
        rpt::ReportItem* details = rbDetails->AddRecordItem(rpt::ItemKind::Label, QStringLiteral("laLineDetails"),
                                                            QRectF(left, Top + 5, ColumnWidth, Height));
        details->Text = L.Details;
        details->Font = detailsFont;
        details->Color = QColor(70, 70, 70);
        // Long details wrap inside their column; the row grows to hold them.
        details->WordWrap = true;
        details->Alignment = Qt::AlignRight | Qt::AlignTop;
        rbDetails->AddRecordItem(rpt::ItemKind::Line, QStringLiteral("RLDrawLine"),
                                 QRectF(left, Top - 2.6, ColumnWidth, 0));
    };

    // Each row as high as the longer details of its two lines.
    const qsizetype rows = std::max(debits.size(), credits.size());
    QList<double> tops;
    QList<double> heights;
    double top = LineBase + LineStep;
    for (qsizetype row = 0; row < rows; ++row) {
        // QList::value gives a null pointer past the end of the shorter column, which
        // detailsHeight accepts.
        const double height = std::max(detailsHeight(debits.value(row)), detailsHeight(credits.value(row)));
        tops.append(top);
        heights.append(height);
        // Details 13.5 mm high exceed the one line by 9, so the next row starts LineStep plus 9 mm
        // further down.
        top += LineStep + (height - DetailsHeight);
    }
    // Placed once all heights are known, because a row's height depends on both columns.
    for (qsizetype row = 0; row < debits.size(); ++row)
        place(*debits.at(row), DebitRight, tops.at(row), heights.at(row), debits.at(row)->Debit);
    for (qsizetype row = 0; row < credits.size(); ++row)
        place(*credits.at(row), CreditRight, tops.at(row), heights.at(row), credits.at(row)->Credit);
    // What top has gained since the first row is the height the rows need: three rows, one of them
    // with 9 mm extra, add three times LineStep plus 9. Without lines the design height remains.
    rbDetails->HeightMm = DesignHeight + (top - LineBase - LineStep);
    RLDraw5->Rect.setHeight(rbDetails->HeightMm - 2.6);
    // Example with two decimals: debits of 100.10 and 50.25 are 10010 and 5025 units, together
    // 15035, printed as 150.35.
    laValue->Text = Money::FormatUnits(totalUnits, decimals, 2);
}
