/*
 * Works out debit, credit and net total per account for a summary report, shows them in a grid and
 * passes them on to a CSV file or a printed report. Execute splits the chosen ids into
 * m_accountIDs and m_branchIDs and stores the settings of the run; FillData reads the database
 * into MemDataset1 and m_rowSums, and FillGrid draws from those two alone. Row n of m_rowSums
 * belongs to row n of MemDataset1, and both end with a blank row and a total row. Sums and zero
 * tests use whole smallest units, not the doubles of the table.
 */
#include "TfmSummaryData.h"

#include "AmountWidth.h"
#include "LeftToRightColumn.h"
#include "Money.h"

#include "CsvExport.h"
#include "FbQuery.h"
#include "Formatting.h"
#include "ChosenAccounts.h"
#include "LedgerReport.h"
#include "Prompts.h"
#include "ReportLayout.h"
#include "TAccount.h"
#include "TdmData.h"
#include "TfmMain.h"
#include "TfmSummaryReport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

TfmSummaryData* fmSummaryData = nullptr;

namespace {

const QString TotalName = QStringLiteral("المجموع");
const QString ExportFailed = QStringLiteral("فشل تصدير الملف");

// The fields of the table, in order.
enum Field { fAccountID, fAccountCode, fAccountName, fDebit, fCredit, fTotal, FieldCount };

// An id no account has: the account list of a run without accounts.
constexpr int NoAccount = -2;

// Deepest chain of branches the split follows.
constexpr int MaxTreeDepth = 1000;

// The flags leave out editing, so a cell can be selected and copied but not changed.
QTableWidgetItem* cellItem(const QString& Text)
{
    auto* item = new QTableWidgetItem(Text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

} // namespace

// The names given to MemDataset1 must keep the order of the Field enum and of the AddRow calls in
// FillData. RowUnits also compares against these names.
TfmSummaryData::TfmSummaryData(QWidget* parent)
    : QWidget(parent)
    , MemDataset1(QStringList{QStringLiteral("AccountID"), QStringLiteral("AccountCode"), QStringLiteral("AccountName"),
                              QStringLiteral("Debit"), QStringLiteral("Credit"), QStringLiteral("Total")})
{
    setObjectName(QStringLiteral("fmSummaryData"));
    setWindowTitle(QStringLiteral("بيانات التقرير"));
    setLayoutDirection(Qt::RightToLeft);
    setAttribute(Qt::WA_DeleteOnClose);
    resize(900, 600);

    SQLQuery1 = new FbQuery(dmData->IBConnection1, dmData->SQLTransaction1, this);

    laTitle = new QLabel(this);
    laTitle->setObjectName(QStringLiteral("laTitle"));
    laTitle->setTextFormat(Qt::PlainText);
    QFont titleFont = laTitle->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    laTitle->setFont(titleFont);
    bbExport = new QPushButton(QStringLiteral("تصدير الجدول"), this);
    bbExport->setObjectName(QStringLiteral("bbExport"));
    bbReport = new QPushButton(QStringLiteral("تقرير"), this);
    bbReport->setObjectName(QStringLiteral("bbReport"));

    paDate = new QFrame(this);
    paDate->setObjectName(QStringLiteral("paDate"));
    auto* fromLabel = new QLabel(QStringLiteral("من"), paDate);
    laFrom = new QLabel(paDate);
    laFrom->setObjectName(QStringLiteral("laFrom"));
    auto* toLabel = new QLabel(QStringLiteral("إلى"), paDate);
    laTo = new QLabel(paDate);
    laTo->setObjectName(QStringLiteral("laTo"));
    auto* dates = new QHBoxLayout(paDate);
    dates->setContentsMargins(0, 0, 0, 0);
    dates->addWidget(fromLabel);
    dates->addWidget(laFrom);
    dates->addSpacing(12);
    dates->addWidget(toLabel);
    dates->addWidget(laTo);

    cxDisplayDebitCredit = new QCheckBox(QStringLiteral("إظهار مجموع الحركة"), this);
    cxDisplayDebitCredit->setObjectName(QStringLiteral("cxDisplayDebitCredit"));
    cxDisplayZero = new QCheckBox(QStringLiteral("إظهار الحسابات ذات القيمة صفر"), this);
    cxDisplayZero->setObjectName(QStringLiteral("cxDisplayZero"));

    sgData = new QTableWidget(0, 6, this);
    sgData->setObjectName(QStringLiteral("sgData"));
    sgData->setLayoutDirection(Qt::RightToLeft);
    sgData->setHorizontalHeaderLabels({QStringLiteral("رقم الحساب"), QStringLiteral("رمز الحساب"),
                                       QStringLiteral("الحساب"), QStringLiteral("مدين"), QStringLiteral("دائن"),
                                       QStringLiteral("المجموع")});
    sgData->verticalHeader()->hide();
    // Column 0 holds the AccountID for the program, not the user, so it is hidden and the width
    // loop starts at 1.
    sgData->setColumnHidden(0, true);
    const int widths[] = {0, 100, 200, 100, 100, 140};
    for (int c = 1; c < 6; ++c)
        sgData->setColumnWidth(c, widths[c]);
    LeftToRightColumn(sgData, 1);
    AmountColumns(sgData, {3, 4, 5});
    sgData->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgData->setContextMenuPolicy(Qt::CustomContextMenu);
    PopupMenu1 = new QMenu(this);
    lmCopy = PopupMenu1->addAction(QStringLiteral("نسخ"));
    lmCopy->setObjectName(QStringLiteral("lmCopy"));

    auto* top = new QHBoxLayout;
    top->addWidget(laTitle, 1);
    top->addWidget(paDate);
    top->addWidget(cxDisplayDebitCredit);
    top->addWidget(cxDisplayZero);
    top->addWidget(bbReport);
    top->addWidget(bbExport);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(sgData, 1);

    // clicked, unlike toggled, does not fire on setChecked. Execute can therefore set both boxes
    // without starting a fill before the settings of the run are in place.
    connect(cxDisplayDebitCredit, &QCheckBox::clicked, this, [this] { cxDisplayDebitCreditClick(); });
    connect(cxDisplayZero, &QCheckBox::clicked, this, [this] { cxDisplayZeroClick(); });
    connect(lmCopy, &QAction::triggered, this, [this] { lmCopyClick(); });
    // A scroll area reports this position relative to its viewport, so the viewport has to
    // translate it; the table itself would be off by the header.
    connect(sgData, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& At) { PopupMenu1->popup(sgData->viewport()->mapToGlobal(At)); });
    connect(bbExport, &QPushButton::clicked, this, [this] { bbExportClick(); });
    connect(bbReport, &QPushButton::clicked, this, [this] { bbReportClick(); });
}

TfmSummaryData::~TfmSummaryData()
{
    if (fmSummaryData == this)
        fmSummaryData = nullptr;
    // The report was given a pointer to MemDataset1, so it has to go before the members of this
    // object are destroyed.
    freePrint();
}

void TfmSummaryData::freePrint()
{
    // The report is a global that another window may have taken over; only one whose owner is this
    // window is deleted.
    if (fmSummaryReport && fmSummaryReport->Owner() == this) {
        delete fmSummaryReport;
        fmSummaryReport = nullptr;
    }
}

void TfmSummaryData::Execute(const QString& AccountIDs, const QString& BranchIDs, bool IncludeDate,
                             bool IncludeArchive, bool DisplayZero, const QDate& FromDate, const QDate& ToDate,
                             bool DisplayCreditDebit, int ReportType)
{
    cxDisplayDebitCredit->setChecked(DisplayCreditDebit);
    cxDisplayZero->setChecked(DisplayZero);

    // Postable accounts stay; any other id is dropped for the first level and
    // otherwise gives way to the branches below it.
    const Ledger::AccountSelection selection = Ledger::ParseSelection(AccountIDs, BranchIDs);
    // The order of the steps matters: split the ids, settle which list gives the rows, store the
    // settings, then fill, because FillData reads everything from the fields.
    const QList<int>& chosen = selection.AccountIDs;
    QList<int> branches = selection.BranchIDs;
    QList<int> accounts;
    QList<int> others;
    if (!chosen.isEmpty()) {
        ChosenAccounts::Fill(SQLQuery1, ChosenAccounts::ReportAccounts, chosen);
        SQLQuery1->clearParams();
        // The chosen ids are first put into ChosenAccounts under a set number and then joined, so
        // the length of the selection does not lengthen the statement.
        SQLQuery1->setSql(QStringLiteral("select a.AccountID from ChosenAccounts c "
                                         "inner join Accounts a on a.AccountID = c.AccountID "
                                         "where c.SetNo = %1 and a.AccountType = 1")
                              .arg(ChosenAccounts::ReportAccounts));
        SQLQuery1->open();
        QSet<int> postable;
        for (SQLQuery1->first(); !SQLQuery1->eof(); SQLQuery1->next())
            postable.insert(SQLQuery1->field(0).asInteger());
        SQLQuery1->close();
        // An id that is not postable, or not found in Accounts, ends up in others.
        for (int id : chosen)
            (postable.contains(id) ? accounts : others).append(id);
    }
    if (ReportType != 4 && !others.isEmpty()) {
        ChosenAccounts::Fill(SQLQuery1, ChosenAccounts::ReportBranches, others);
        SQLQuery1->clearParams();
        // The walk starts at the child branches of the given ids and goes down: for id 10 with
        // branch 20 below it and 30 below 20, it yields 20 and 30. distinct drops a branch reached
        // from two chosen ids, and the step limit ends the recursion even if parents form a loop.
        SQLQuery1->setSql(QStringLiteral(
                              "with recursive sub (AccountID, Steps) as ("
                              " select a.AccountID, 1 from ChosenAccounts c"
                              " inner join Accounts a on a.ParentAccountID = c.AccountID"
                              " where c.SetNo = %1 and a.AccountType = 2"
                              " union all"
                              " select a.AccountID, s.Steps + 1 from sub s"
                              " inner join Accounts a on a.ParentAccountID = s.AccountID"
                              " where a.AccountType = 2 and s.Steps < %2)"
                              " select distinct AccountID from sub")
                              .arg(ChosenAccounts::ReportBranches)
                              .arg(MaxTreeDepth));
        SQLQuery1->open();
        for (SQLQuery1->first(); !SQLQuery1->eof(); SQLQuery1->next())
            branches.append(SQLQuery1->field(0).asInteger());
        SQLQuery1->close();
    }
    // By branches with no postable account: the chosen branches are the rows.
    if (ReportType == 2 && accounts.isEmpty()) {
        // The account list is matched against an account's own id and the branch list against its
        // parent. Moving the branches over makes them rows themselves instead of the accounts
        // below them.
        accounts = branches;
        branches.clear();
    }

    paDate->setVisible(IncludeDate);
    laFrom->setText(FormatDate(FromDate));
    laTo->setText(FormatDate(ToDate));

    // The parameters have the same names as the fields, so this-> is needed to reach the fields.
    // They are kept because a click on the zero box runs FillData again without Execute.
    this->ReportType = ReportType;
    this->IncludeDate = IncludeDate;
    this->IncludeArchive = IncludeArchive;
    this->FromDate = FromDate;
    this->ToDate = ToDate;

    if (accounts.isEmpty())
        accounts.append(NoAccount);
    // With only NoAccount in the list, the account half of the condition matches nothing and the
    // branches alone decide the rows.
    m_accountIDs = accounts;
    m_branchIDs = branches;

    FillData(DisplayZero);
    cxDisplayDebitCreditClick();
}

// Writes both id lists to the sets that chosenCondition refers to. It uses SQLQuery1, so it must
// run before openAccounts leaves that query open.
void TfmSummaryData::fillChoice()
{
    ChosenAccounts::Fill(SQLQuery1, ChosenAccounts::ReportAccounts, m_accountIDs);
    ChosenAccounts::Fill(SQLQuery1, ChosenAccounts::ReportBranches, m_branchIDs);
}

// An account qualifies by its own id or by its direct parent: with account 5 and branch 9 chosen,
// that is 5 and the direct children of 9. The outer brackets are needed because callers append
// further "and" terms, which bind tighter than "or".
QString TfmSummaryData::chosenCondition(const QString& Table)
{
    return QLatin1Char('(') + ChosenAccounts::Contains(Table + QStringLiteral(".AccountID"), ChosenAccounts::ReportAccounts)
           + QStringLiteral(" or ")
           + ChosenAccounts::Contains(Table + QStringLiteral(".ParentAccountID"), ChosenAccounts::ReportBranches)
           + QLatin1Char(')');
}

// Opens the list of row accounts and leaves SQLQuery1 on it; FillData reads it and closes it.
// Until then the query must not be used for anything else.
void TfmSummaryData::openAccounts()
{
    QString sql = QStringLiteral("select Accounts.Code, Accounts.AccountID, Accounts.AccountName, "
                                 "Accounts.ParentAccountID");
    // Type 4 needs the parent's name and its code for sorting. The inner join leaves out an
    // account that has no parent row.
    if (ReportType == 4)
        sql += QStringLiteral(", ParentAccounts.AccountName as ParentName from Accounts "
                              "inner join Accounts ParentAccounts on Accounts.ParentAccountID = ParentAccounts.AccountID");
    else
        sql += QStringLiteral(" from Accounts");
    sql += QStringLiteral(" where ") + chosenCondition(QStringLiteral("Accounts"));
    if (ReportType == 1)
        sql += QStringLiteral(" and Accounts.AccountType = 1");
    sql += QStringLiteral(" and ") + TAccount::VisibleSql(QStringLiteral("Accounts.AccountID"));
    // Sorting by the parent's code first keeps the accounts of one parent next to each other.
    sql += ReportType == 4 ? QStringLiteral(" order by ParentAccounts.Code, Accounts.Code")
                           : QStringLiteral(" order by Accounts.Code");
    SQLQuery1->close();
    SQLQuery1->clearParams();
    SQLQuery1->setSql(sql);
    // UserID belongs to the visibility condition added above. It is set after the statement, once
    // clearParams has dropped the values of the last one.
    SQLQuery1->setParam(QStringLiteral("UserID"), AccountTotals::ViewerID());
    SQLQuery1->open();
}

// For types 2 and 4 a row stands for everything below it, so its sums are collected down the tree;
// otherwise its own total is taken. An account missing from m_totals gets a default-constructed
// Sums there.
AccountTotals::Sums TfmSummaryData::AccountSums(int AccountID) const
{
    const bool subtree = ReportType == 2 || ReportType == 4;
    return subtree ? m_accounts.SubtreeSums(AccountID, AccountTotals::Chart::Walk::ThroughBranches, m_totals)
                   : m_totals.value(AccountID);
}

// Converts to doubles only at the end, after the exact sums are complete. With two decimals, 12345
// units become 123.45.
void TfmSummaryData::AccountBalance(int AccountID, double& Debit, double& Credit, double& Total) const
{
    const AccountTotals::Sums sums = AccountSums(AccountID);
    const int decimals = AccountTotals::Decimals();
    Debit = Money::UnitsToAmount(sums.Debit, decimals);
    Credit = Money::UnitsToAmount(sums.Credit, decimals);
    Total = Money::UnitsToAmount(sums.Net(), decimals);
}

std::optional<AccountTotals::Sums> TfmSummaryData::RowSums(int Row) const
{
    // No value means either a row number out of range or the blank row before the total.
    return Row >= 0 && Row < m_rowSums.size() ? m_rowSums.at(Row) : std::nullopt;
}

// Finds a figure by column name. The other columns and the blank row give no value.
std::optional<qint64> TfmSummaryData::RowUnits(int Row, const QString& Field) const
{
    const std::optional<AccountTotals::Sums> sums = RowSums(Row);
    if (!sums)
        return std::nullopt;
    if (Field == QLatin1String("Debit"))
        return sums->Debit;
    if (Field == QLatin1String("Credit"))
        return sums->Credit;
    if (Field == QLatin1String("Total"))
        return sums->Net();
    return std::nullopt;
}

void TfmSummaryData::FillData(bool DisplayZero)
{
    // The sets must be written before openAccounts, whose condition reads them, and the old rows
    // go before new ones are added.
    fillChoice();
    openAccounts();
    MemDataset1.Clear();
    m_rowSums.clear();
    m_parents.clear();

    // Every balance at once: the lines of the listed accounts (and, by
    // branches and on the first level, of everything below them).
    QString where = chosenCondition(QStringLiteral("a"));
    if (ReportType == 1)
        where += QStringLiteral(" and a.AccountType = 1");
    AccountTotals::LineFilter filter;
    // Without the archive setting the filter is left to restrict the entry types.
    filter.AllTypes = IncludeArchive;
    // A hidden account counts in no row, also below a branch that shows.
    filter.ViewerID = AccountTotals::ViewerID();
    if (IncludeDate) {
        filter.From = QDateTime(FromDate, QTime(0, 0));
        // The end is the start of the following day, so with a ToDate of 31 December the entries
        // of that whole day are included, whatever their time.
        filter.Before = QDateTime(ToDate.addDays(1), QTime(0, 0));
    }
    // A fresh chart, so that nothing from the previous fill takes part in the subtree sums.
    m_accounts = AccountTotals::Chart();
    {
        // A second query is needed because SQLQuery1 is still open on the account list. The block
        // ends it as soon as the totals are read.
        FbQuery sums(dmData->IBConnection1, dmData->SQLTransaction1);
        m_totals = AccountTotals::SumsOfAccounts(&sums, where, {}, ReportType == 2 || ReportType == 4, filter,
                                                 m_accounts);
    }

    // The total row is the exact sum of the rows, in smallest units.
    const int decimals = AccountTotals::Decimals();
    qint64 debitSum = 0;
    qint64 creditSum = 0;
    AccountRowCount = 0;
    const bool withParentName = ReportType == 4;
    for (SQLQuery1->first(); !SQLQuery1->eof(); SQLQuery1->next()) {
        const int id = SQLQuery1->field(QStringLiteral("ACCOUNTID")).asInteger();
        const AccountTotals::Sums sums = AccountSums(id);
        const qint64 total = sums.Net();
        // The test is on the net: debit 100 against credit 100 gives 0 and drops the row, and such
        // a row then adds nothing to the total row either.
        if (total == 0 && !DisplayZero)
            continue;
        MemDataset1.AddRow({id, SQLQuery1->field(QStringLiteral("CODE")).asString(),
                            SQLQuery1->field(QStringLiteral("ACCOUNTNAME")).asString(),
                            Money::UnitsToAmount(sums.Debit, decimals), Money::UnitsToAmount(sums.Credit, decimals),
                            Money::UnitsToAmount(total, decimals)});
        // Appended right after the table row, once for each AddRow; this is what keeps the two
        // lists in step.
        m_rowSums.append(sums);
        Parent parent;
        parent.ID = SQLQuery1->field(QStringLiteral("PARENTACCOUNTID")).asInteger();
        // PARENTNAME is selected only for type 4, so it may be read only then.
        if (withParentName)
            parent.Name = SQLQuery1->field(QStringLiteral("PARENTNAME")).asString();
        m_parents.insert(id, parent);
        Money::Add(debitSum, sums.Debit);
        Money::Add(creditSum, sums.Credit);
        ++AccountRowCount;
    }
    QVariantList empty;
    // A row of nulls separates accounts and total. With three accounts they are rows 0 to 2, the
    // blank row is 3 and the total row is 4.
    for (int f = 0; f < FieldCount; ++f)
        empty.append(QVariant());
    MemDataset1.AddRow(empty);
    m_rowSums.append(std::nullopt);
    AccountTotals::Sums all;
    all.Debit = debitSum;
    all.Credit = creditSum;
    // The null AccountID marks this row as no account; FillGrid tells it from the others by that.
    MemDataset1.AddRow({QVariant(), QString(), TotalName, Money::UnitsToAmount(debitSum, decimals),
                        Money::UnitsToAmount(creditSum, decimals), Money::UnitsToAmount(all.Net(), decimals)});
    m_rowSums.append(all);
    SQLQuery1->close();
    FillGrid(DisplayZero);
}

// Redraws the grid from the rows in memory, without the database. Zero rows that FillData left out
// cannot be brought back here.
void TfmSummaryData::FillGrid(bool DisplayZero)
{
    // The rows shown: every row with zero balances, otherwise the accounts
    // whose total is not zero and the empty and total rows.
    QList<int> shown;
    shown.reserve(MemDataset1.RowCount());
    for (int row = 0; row < MemDataset1.RowCount(); ++row) {
        const QVariant accountID = MemDataset1.ValueAt(row, fAccountID);
        const bool isAccount = accountID.isValid() && !accountID.isNull();
        const std::optional<AccountTotals::Sums> sums = RowSums(row);
        if (DisplayZero || !isAccount || (sums && sums->Net() != 0))
            shown.append(row);
    }

    // Every figure from the rows' exact sums; the net sums are summed in
    // smallest units too.
    const bool netView = !cxDisplayDebitCredit->isChecked();
    qint64 netDebit = 0;
    qint64 netCredit = 0;
    // Painting is held back while the rows are rebuilt. Going through 0 rows first throws away the
    // old cells, so the blank row does not show leftovers.
    sgData->setUpdatesEnabled(false);
    sgData->setRowCount(0);
    sgData->setRowCount(int(shown.size()));
    for (int line = 0; line < shown.size(); ++line) {
        const int row = shown.at(line);
        const std::optional<AccountTotals::Sums> sums = RowSums(row);
        if (!sums)
            continue;   // the empty row stays blank
        const QVariant accountID = MemDataset1.ValueAt(row, fAccountID);
        const bool isAccount = accountID.isValid() && !accountID.isNull();
        const qint64 debit = sums->Debit;
        const qint64 credit = sums->Credit;
        // The six texts follow the column order of the grid, with both movements shown; the net
        // view below then changes some of them.
        QString cells[6] = {isAccount ? accountID.toString() : QString(),
                            MemDataset1.ValueAt(row, fAccountCode).toString(),
                            MemDataset1.ValueAt(row, fAccountName).toString(),
                            ReportLayout::Units(debit),
                            ReportLayout::Units(credit),
                            ReportLayout::UnitsWithSide(sums->Net())};
        if (netView) {
            if (isAccount) {
                // The net balance on its side; the total cell stays empty.
                const qint64 net = Money::Difference(credit, debit);
                if (net >= 0) {
                    cells[4] = ReportLayout::Units(net);
                    cells[3].clear();
                    Money::Add(netCredit, net);
                } else {
                    cells[3] = ReportLayout::Units(Money::Negate(net));
                    cells[4].clear();
                    Money::Add(netDebit, Money::Negate(net));
                }
                cells[5].clear();
            } else {
                // The total row comes last, so both running sums are complete by now. They add up
                // the net figures shown, not the movements, and the total cell keeps its value.
                cells[3] = ReportLayout::Units(netDebit);
                cells[4] = ReportLayout::Units(netCredit);
            }
        }
        for (int c = 0; c < 6; ++c)
            sgData->setItem(line, c, cellItem(cells[c]));
    }
    // A total with its side word is wider than the widest amount alone: the
    // figure columns widen to what they show, never elided.
    const QAbstractItemView* view = sgData;
    // The size hint is public in QAbstractItemView but protected in QTableView, hence the base
    // pointer. Columns only grow here, so a width the user enlarged is kept.
    for (int c = 3; c < 6; ++c)
        if (const int need = view->sizeHintForColumn(c); sgData->columnWidth(c) < need)
            sgData->setColumnWidth(c, need);
    sgData->setUpdatesEnabled(true);
}

TfmSummaryData::Parent TfmSummaryData::ParentOf(int AccountID) const
{
    // An account without a row, for example one left out for its zero total, gives a default
    // Parent.
    return m_parents.value(AccountID);
}

void TfmSummaryData::cxDisplayDebitCreditClick()
{
    // Both views come from the same stored sums, so a redraw is enough.
    FillGrid(cxDisplayZero->isChecked());
}

void TfmSummaryData::cxDisplayZeroClick()
{
    // Rows with zero totals are not kept in memory while the box is off, so this needs a new read.
    FillData(cxDisplayZero->isChecked());
}

void TfmSummaryData::lmCopyClick()
{
    const QTableWidgetItem* item = sgData->currentItem();
    // The cells of the blank row have no items, and copying one puts an empty text on the
    // clipboard.
    QApplication::clipboard()->setText(item ? item->text() : QString());
}

// Exports the rows in memory, not the grid: debit and credit are written as movements even while
// the grid shows net balances.
void TfmSummaryData::bbExportClick()
{
    QString file = prompts().saveFile(this, QString(), QString(), QString());
    if (file.isEmpty())
        return;
    // The name is passed as a variable and used afterwards as the check leaves it; a refusal ends
    // the export.
    if (!CsvFileName(this, file))
        return;
    MemDataset1.First();
    QString error;
    // The amounts from the rows' exact sums, not from the table's doubles.
    const auto exact = [this](int Row, int Column) -> std::optional<qint64> {
        // For other columns, and for the blank row, no exact figure is returned.
        return Column == fDebit || Column == fCredit || Column == fTotal
                   ? RowUnits(Row, MemDataset1.Columns().at(Column))
                   : std::nullopt;
    };
    if (ExportToCSV(MemDataset1, QString(), file, laTitle->text(), error, exact))
        QDesktopServices::openUrl(QUrl::fromLocalFile(file));
    else
        TfmMain::ShowError(QStringLiteral("accounting"), ExportFailed, error, false);
}

void TfmSummaryData::bbReportClick()
{
    // There is one summary report at a time, so the previous one is deleted first, whichever
    // window it belonged to.
    delete fmSummaryReport;
    fmSummaryReport = new TfmSummaryReport();
    TfmSummaryReport* report = fmSummaryReport;
    // The report gets a pointer to this window's table and not a copy, so it must not outlive the
    // window; closing and destroying both call freePrint.
    report->BindDataSource(&MemDataset1, this);
    MemDataset1.First();
    report->Execute(ReportType, cxDisplayDebitCredit->isChecked());
    report->rlTitle->Text = fmMain ? fmMain->Title : QString();
    report->rlReportTitle->Text = laTitle->text();
    // The printed debit and credit columns follow the check box of the window.
    report->dbDebit->Visible = cxDisplayDebitCredit->isChecked();
    report->dbCredit->Visible = cxDisplayDebitCredit->isChecked();
    // The window's labels hold formatted dates even in a run without dates, where their frame is
    // only hidden, so the report prints a dash instead.
    report->laFrom->Text = IncludeDate ? laFrom->text() : QStringLiteral("-");
    report->laTo->Text = IncludeDate ? laTo->text() : QStringLiteral("-");
    report->Preview();
}

void TfmSummaryData::closeEvent(QCloseEvent* event)
{
    // Runs before the base call; the object is deleted only after the close. The destructor calls
    // freePrint once more, which then finds no report of this window.
    FormClose();
    QWidget::closeEvent(event);
}

void TfmSummaryData::FormClose()
{
    MemDataset1.Clear();
    m_rowSums.clear();
    freePrint();
}
