/*
 * Shows one journal entry in a window of its own and hands the same content to the printed entry.
 * ShowEntry runs one query over the lines, first to learn which accounts are hidden from the user
 * and then to build Lines, from which both the grid and bbReportClick are filled. The header
 * labels are set from the first line and the title record, and the print copies its header from
 * them. The row picked in the grid sets laAccount, whose text bbAccountInfoClick turns back into
 * an account. Closing the window closes the query, and bbReportClick then loads the entry again
 * before it prints.
 */
#include "TfmTransDetails.h"

#include "AmountWidth.h"
#include "EntryDocuments.h"
#include "FbQuery.h"
#include "Formatting.h"
#include "JournalTexts.h"
#include "LinkClick.h"
#include "Money.h"
#include "PostingOptions.h"
#include "PlainLabel.h"
#include "ReportPreview.h"
#include "TAccount.h"
#include "TGroup.h"
#include "TTrans.h"
#include "TdmData.h"
#include "TfmAccountInfo.h"
#include "TfmMain.h"
#include "TfmDocumentsMod.h"
#include "RightCheck.h"
#include "TSecurityClass.h"
#include "TfmTransReport.h"
#include "WrappedRows.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

// Neither the constructor nor ShowEntry sets this pointer; the destructor clears it when the
// window it names dies.
TfmTransDetails* fmTransDetails = nullptr;

using namespace JournalText;

namespace {

// Whether the logged-in user may see the documents archive.
bool canReadDocuments()
{
    // Without a main window or its security object the answer is no, so the attachment then stays
    // disabled.
    return fmMain != nullptr && fmMain->Security != nullptr && fmMain->Security->CanReadDoc();
}

// Smallest units as the shared amount format writes them.
QString unitsText(qint64 Units, int Decimals)
{
    // Totals stay whole numbers until this point; with two decimals, 12345 units are written as
    // the amount 123.45.
    return FormatAmount(Money::UnitsToAmount(Units, Decimals));
}

} // namespace

// Builds the widgets and prepares the query without opening it. The window can be made before
// dmData exists, since both pointers are tested here, but ShowEntry and bbReportClick use dmData
// directly and need it.
TfmTransDetails::TfmTransDetails(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("fmTransDetails"));
    setWindowTitle(DetailsCaption);
    // Set on the window, the direction passes to its children and mirrors the layouts: column 0 of
    // the head grid stands at the right.
    setLayoutDirection(Qt::RightToLeft);

    // The window owns the query object as its parent, while the connection and the transaction
    // belong to the data module and are shared with other code.
    sqTransDetails = new FbQuery(dmData != nullptr ? dmData->IBConnection1 : nullptr,
                                 dmData != nullptr ? dmData->SQLTransaction1 : nullptr, this);
    sqTransDetails->setObjectName(QStringLiteral("sqTransDetails"));
    // Every line with its account, its type name, whether it is a credit line
    // and the group of the entry's title (a missing title keeps the lines).
    sqTransDetails->setSql(QStringLiteral(
        "select t.TransID, t.TransTime, t.AccountID, t.Debit, t.Credit, t.EntryID, t.Details, "
        "t.UserName, t.TransType, t.InsertionTime, "
        "a.Code as LineCode, a.AccountName as LineAccountName, a.ParentAccountID, a.AccountType, a.Enabled, "
        "ty.TransTypeName, "
        "case when t.Credit > 0 then 1 else 0 end as IsCredit, "
        "tt.GroupID as MyGroup "
        "from Trans t "
        "inner join Accounts a on a.AccountID = t.AccountID "
        "left join TransTypes ty on ty.TransType = t.TransType "
        "left join TransTitles tt on tt.EntryID = t.EntryID "
        "where t.EntryID = :EntryID "
        "order by t.TransID"));
    // The code and name of a line's account, for the screen and the printed
    // entry alike, only when the user may see the account.
    for (const auto& field : {std::pair{QStringLiteral("Code"), QStringLiteral("LineCode")},
                              std::pair{QStringLiteral("AccountName"), QStringLiteral("LineAccountName")}}) {
        // Copied into the lambda by value, because the callback runs long after this loop variable
        // is gone.
        const QString column = field.second;
        // The statement names the raw columns LineCode and LineAccountName so that Code and
        // AccountName are free for these checked fields. The test looks at HiddenAccounts when the
        // field is computed, so the set must be complete before anyone relies on the result.
        sqTransDetails->addCalculatedField(field.first, [this, column](const FbQuery& Lines) {
            return HiddenAccounts.contains(Lines.field(QStringLiteral("AccountID")).asInteger())
                       ? QVariant()
                       : Lines.field(column).value();
        });
    }

    laNumName = plainLabel(this, QStringLiteral("laNumName"), NumNameDefault);
    laNum = plainLabel(this, QStringLiteral("laNum"), QString());
    laEntryIDName = plainLabel(this, QStringLiteral("laEntryIDName"), EntryIDNameDefault);
    laEntryID = plainLabel(this, QStringLiteral("laEntryID"), QString());
    laDetails = plainLabel(this, QStringLiteral("laDetails"), QString());
    laDetails->setWordWrap(true);
    laTransTimeName = plainLabel(this, QStringLiteral("laTransTimeName"), DateCaption);
    laTransTime = plainLabel(this, QStringLiteral("laTransTime"), QString());
    laInsertionTimeName = plainLabel(this, QStringLiteral("laInsertionTimeName"), InsertionTimeCaption);
    laInsertionTime = plainLabel(this, QStringLiteral("laInsertionTime"), QString());
    laTransTypeName = plainLabel(this, QStringLiteral("laTransTypeName"), TransTypeCaption);
    laTransType = plainLabel(this, QStringLiteral("laTransType"), QString());
    laGroupName = plainLabel(this, QStringLiteral("laGroupName"), GroupCaption);
    laGroup = plainLabel(this, QStringLiteral("laGroup"), QString());
    laTransValueName = plainLabel(this, QStringLiteral("laTransValueName"), TransValueCaption);
    edTransValue = new QLineEdit(this);
    edTransValue->setObjectName(QStringLiteral("edTransValue"));
    edTransValue->setReadOnly(true);
    laAccount = plainLabel(this, QStringLiteral("laAccount"), QString());
    bbAccountInfo = new QPushButton(AccountInfo, this);
    bbAccountInfo->setObjectName(QStringLiteral("bbAccountInfo"));
    bbAccountInfo->setAutoDefault(false);
    laAttachment = plainLabel(this, QStringLiteral("laAttachment"), QString());
    laAttachment->setToolTip(OpenDocument);
    laAttachment->setCursor(Qt::PointingHandCursor);
    // Text and icon stay hidden and disabled until ShowEntry finds a document linked to the entry.
    laAttachment->setVisible(false);
    laAttachment->setEnabled(false);
    // A QLabel has no clicked signal, so clicks on the text and on the icon reach
    // laAttachmentClick through eventFilter.
    laAttachment->installEventFilter(this);
    imAttachment = new QLabel(this);
    imAttachment->setObjectName(QStringLiteral("imAttachment"));
    imAttachment->setToolTip(OpenDocument);
    imAttachment->setCursor(Qt::PointingHandCursor);
    imAttachment->setPixmap(style()->standardPixmap(QStyle::SP_FileIcon));
    imAttachment->setVisible(false);
    imAttachment->setEnabled(false);
    imAttachment->installEventFilter(this);

    StringGrid1 = new QTableWidget(0, ColumnCount, this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    // The header texts are qualified because inside the class the plain names ColAccount, ColDebit
    // and ColCredit mean the column numbers of the enum.
    StringGrid1->setHorizontalHeaderLabels({JournalText::ColAccount, JournalText::ColDebit, JournalText::ColCredit,
                                            JournalText::ColLineDetails, JournalText::ColUser});
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    // With editing off, a double click is free to open the account's sheet, as connected below.
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->verticalHeader()->setVisible(false);
    // The account and the details columns share the width the other columns leave.
    StringGrid1->horizontalHeader()->setSectionResizeMode(ColAccount, QHeaderView::Stretch);
    StringGrid1->horizontalHeader()->setSectionResizeMode(ColDetails, QHeaderView::Stretch);
    AmountColumns(StringGrid1, {ColDebit, ColCredit});
    wrapRows(StringGrid1);

    bbReport = new QPushButton(Report, this);
    bbReport->setObjectName(QStringLiteral("bbReport"));
    bbReport->setAutoDefault(false);
    bbCancel = new QPushButton(Close, this);
    bbCancel->setObjectName(QStringLiteral("bbCancel"));
    bbCancel->setAutoDefault(false);

    auto* head = new QGridLayout;
    head->addWidget(laNumName, 0, 0);
    head->addWidget(laNum, 0, 1);
    head->addWidget(laEntryIDName, 0, 2);
    head->addWidget(laEntryID, 0, 3);
    head->addWidget(laTransTypeName, 0, 4);
    head->addWidget(laTransType, 0, 5);
    head->addWidget(laTransTimeName, 1, 0);
    head->addWidget(laTransTime, 1, 1);
    head->addWidget(laInsertionTimeName, 1, 2);
    head->addWidget(laInsertionTime, 1, 3);
    head->addWidget(laGroupName, 1, 4);
    head->addWidget(laGroup, 1, 5);
    head->addWidget(laTransValueName, 2, 0);
    head->addWidget(edTransValue, 2, 1);
    // The entry's text can be long, so it spans all six columns, the three pairs of caption and
    // value, and wraps.
    head->addWidget(laDetails, 3, 0, 1, 6);
    // Each caption hugs its value; the room left over goes after the values,
    // between one pair and the next.
    head->setHorizontalSpacing(8);
    for (int column : {1, 3, 5})
        head->setColumnStretch(column, 1);
    // A value starts at its caption, whatever it holds (numbers and dates
    // would otherwise stand at the far side, beside the next caption).
    for (QLabel* value : {laNum, laEntryID, laTransType, laTransTime, laInsertionTime, laGroup})
        value->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    // AlignAbsolute matters here: in a right-to-left widget Qt swaps left and right, and
    // AlignRight alone would put the amount at the left.
    edTransValue->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    AmountField(edTransValue);

    auto* account = new QHBoxLayout;
    account->addWidget(laAccount, 1);
    account->addWidget(bbAccountInfo);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(imAttachment);
    bottom->addWidget(laAttachment);
    bottom->addStretch(1);
    bottom->addWidget(bbReport);
    bottom->addWidget(bbCancel);

    // The root layout alone is given the window; addLayout makes it the owner of the others. The
    // stretch of 1 gives the table the spare height.
    auto* root = new QVBoxLayout(this);
    root->addLayout(head);
    root->addWidget(StringGrid1, 1);
    root->addLayout(account);
    root->addLayout(bottom);
    resize(720, 460);

    // Both signals are needed: a click on the row that is already current changes no cell, and
    // moving by keyboard is no click. When both arrive, the same caption is simply set twice.
    connect(StringGrid1, &QTableWidget::cellClicked, this, [this] { StringGrid1Click(); });
    connect(StringGrid1, &QTableWidget::currentCellChanged, this, [this] { StringGrid1Click(); });
    connect(StringGrid1, &QTableWidget::cellDoubleClicked, this, [this] {
        // A double click obeys the button's state, so disabling the button shuts both ways to the
        // account.
        if (bbAccountInfo->isEnabled())
            bbAccountInfoClick();
    });
    connect(bbAccountInfo, &QPushButton::clicked, this, [this] { bbAccountInfoClick(); });
    // Passing the button marks a click by the user, which leaves the window open after the
    // preview; a call without a sender closes it.
    connect(bbReport, &QPushButton::clicked, this, [this] { bbReportClick(bbReport); });
    connect(bbCancel, &QPushButton::clicked, this, [this] { bbCancelClick(); });
}

TfmTransDetails::~TfmTransDetails()
{
    // Another instance being destroyed must not clear the pointer to the one still in use.
    if (fmTransDetails == this)
        fmTransDetails = nullptr;
}

// Goes over the lines twice, because the Code and AccountName fields of the second pass depend on
// the HiddenAccounts set gathered in the first. The title record, the grid and the attachment
// follow. Everything shown is set again or cleared, so nothing of the previously loaded entry
// remains.
void TfmTransDetails::ShowEntry(int EntryID)
{
    FEntryID = EntryID;
    {
        TTrans trans(dmData->IBConnection1, dmData->SQLTransaction1);
        TTransTitleInfo info;
        // When the title cannot be read the login becomes empty rather than staying that of the
        // entry loaded before.
        FUserLogin = trans.GetTransTitle(EntryID, info) ? info.Login : QString();
    }

    laEntryID->setText(QString::number(EntryID));
    // One query object serves entry after entry, so the old result is closed before the new
    // EntryID is bound.
    sqTransDetails->close();
    sqTransDetails->setParam(QStringLiteral("EntryID"), EntryID);
    sqTransDetails->open();
    HiddenAccounts.clear();
    for (sqTransDetails->first(); !sqTransDetails->eof(); sqTransDetails->next()) {
        const int accountID = sqTransDetails->field(QStringLiteral("AccountID")).asInteger();
        // Without a main window or its account list no account counts as visible, and the whole
        // entry shrinks to the one row of hidden sums.
        const bool visible = fmMain != nullptr && fmMain->Accounts != nullptr
            && fmMain->Accounts->IsVisibleToUser(accountID, fmMain->UserID);
        if (!visible)
            HiddenAccounts.insert(accountID);
    }

    const bool entryIDVisible = fmMain != nullptr && fmMain->EntryIDVisible;
    // Without a main window the default captions from the constructor stay.
    if (fmMain != nullptr) {
        laNumName->setText(fmMain->NumName);
        laEntryIDName->setText(fmMain->EntryIDName);
    }
    laEntryIDName->setVisible(entryIDVisible);
    laEntryID->setVisible(entryIDVisible);

    // The lines the user may see, in their order, then one row holding the
    // sums of those he may not see.
    Lines.clear();
    const int decimals = PostingAmountDecimals();
    qint64 hiddenDebit = 0, hiddenCredit = 0;
    bool anyHidden = false;
    QString firstDetails;
    for (sqTransDetails->first(); !sqTransDetails->eof(); sqTransDetails->next()) {
        const double debit = sqTransDetails->field(QStringLiteral("Debit")).asDouble();
        const double credit = sqTransDetails->field(QStringLiteral("Credit")).asDouble();
        if (HiddenAccounts.contains(sqTransDetails->field(QStringLiteral("AccountID")).asInteger())) {
            anyHidden = true;
            // Summed as whole units, because doubles drift: with two decimals, 0.10 and 0.20
            // become 10 and 20 units and give exactly 30, while as doubles they give slightly more
            // than 0.3.
            Money::Add(hiddenDebit, Money::StoredUnits(debit, decimals));
            Money::Add(hiddenCredit, Money::StoredUnits(credit, decimals));
            // The details of a hidden line are dropped along with its account, since they could
            // tell what the account is.
            continue;
        }
        ShownLine line;
        line.Code = sqTransDetails->field(QStringLiteral("Code")).asString();
        line.AccountName = sqTransDetails->field(QStringLiteral("AccountName")).asString();
        line.Details = sqTransDetails->field(QStringLiteral("Details")).asString();
        line.Debit = debit;
        line.Credit = credit;
        if (Lines.isEmpty())
            firstDetails = line.Details;
        Lines.append(line);
    }
    // A flag decides, not the sums, so hidden lines that add up to zero still get their row.
    // Example: a visible debit of 100 against hidden credits of 60 and 40 shows the debit and one
    // unnamed row with credit 100, and the entry balances.
    if (anyHidden) {
        ShownLine hidden;
        hidden.Debit = Money::UnitsToAmount(hiddenDebit, decimals);
        hidden.Credit = Money::UnitsToAmount(hiddenCredit, decimals);
        Lines.append(hidden);
    }

    // The loop left the query past its last line; the fields read below come from the first one.
    sqTransDetails->first();
    const bool hasLines = !sqTransDetails->isEmpty();
    QString group = QStringLiteral("-");
    // MyGroup comes through a left join and is null when the entry has no title or its title no
    // group. The dash stays then, and also when the group is not found.
    if (hasLines && !sqTransDetails->field(QStringLiteral("MyGroup")).isNull()) {
        TGroup groups(dmData->IBConnection1, dmData->SQLTransaction1);
        TGroupInfo info;
        if (groups.GetGroup(sqTransDetails->field(QStringLiteral("MyGroup")).asInteger(), info))
            group = info.GroupName;
    }
    laGroup->setText(group);

    QDateTime transTime, insertionTime;
    QString typeName;
    edTransValue->clear();
    if (hasLines) {
        transTime = sqTransDetails->field(QStringLiteral("TransTime")).asDateTime();
        insertionTime = sqTransDetails->field(QStringLiteral("InsertionTime")).asDateTime();
        typeName = sqTransDetails->field(QStringLiteral("TransTypeName")).asString();
        // The text of the first line the user may see.
        laDetails->setText(firstDetails);
    } else {
        laDetails->clear();
    }

    QString title, manualID;
    // -1 stands for an entry without a number and is shown as a dash.
    int num = -1;
    double transValue = 0;
    if (dmData->GetEntryTitle(EntryID, title, num, manualID, transValue)) {
        laDetails->setText(title);
        edTransValue->setText(FormatAmount(transValue).trimmed());
        // With automatic numbering the number is shown, otherwise the manual one, with the number
        // as fallback. Example under manual numbering: "A-7" shows as A-7; an empty manual number
        // with number 15 shows 15.
        const bool automatic = fmMain == nullptr || fmMain->AutoTransNum;
        laNum->setText(automatic ? QString() : manualID);
        if (automatic || laNum->text().isEmpty())
            laNum->setText(num == -1 ? QStringLiteral("-") : QString::number(num));
    } else {
        laDetails->clear();
        laNum->clear();
    }

    laTransType->setText(typeName);
    // An entry without lines has no dates to read, so the labels are emptied instead of formatting
    // an invalid date.
    laTransTime->setText(hasLines ? FormatDateAndTime(transTime) : QString());
    laInsertionTime->setText(hasLines ? FormatDateAndTime(insertionTime) : QString());

    {
        // Filling the table and setting its current cell would otherwise run StringGrid1Click
        // halfway; the call after this block sets the caption once. The table's model is a
        // separate object and is not blocked, so the view still follows the new rows.
        const QSignalBlocker block(StringGrid1);
        StringGrid1->setRowCount(0);
        for (const ShownLine& line : std::as_const(Lines)) {
            // The row of the hidden lines has neither code nor name and gets an empty cell instead
            // of "[] ". Selecting it therefore empties laAccount.
            const bool named = !line.Code.isEmpty() || !line.AccountName.isEmpty();
            // The order must match the Column enum, since the loop below uses the index as column
            // number. The user cell holds the login of the entry's title, the same on each row.
            const QStringList cells{
                named ? QStringLiteral("[") + line.Code + QStringLiteral("] ") + line.AccountName : QString(),
                FormatAmount(line.Debit),
                FormatAmount(line.Credit),
                line.Details,
                FUserLogin,
            };
            const int row = StringGrid1->rowCount();
            StringGrid1->insertRow(row);
            // The table takes ownership of the items and deletes them when setRowCount(0) removes
            // their rows.
            for (int c = 0; c < ColumnCount; ++c)
                StringGrid1->setItem(row, c, new QTableWidgetItem(cells.at(c)));
        }
        if (StringGrid1->rowCount() > 0)
            StringGrid1->setCurrentCell(0, ColAccount);
    }
    sqTransDetails->first();
    laAccount->clear();
    if (hasLines)
        StringGrid1Click();

    const bool hasDocument = EntryDocuments::HasEntryDocuments(EntryID);
    laAttachment->setVisible(hasDocument);
    imAttachment->setVisible(hasDocument);
    // A user without the right to read documents still sees that one is linked, and its title, but
    // the link is disabled.
    laAttachment->setEnabled(hasDocument && canReadDocuments());
    imAttachment->setEnabled(hasDocument && canReadDocuments());
    laAttachment->setText(hasDocument
                              ? EntryDocuments::GetDocumentTitle(EntryDocuments::GetEntryDocumentID(EntryID))
                              : QString());
}

// Copies the account caption of the current row below the grid. An empty table has current row -1,
// which the test turns away; the cell itself exists because ShowEntry fills each column of each
// row.
void TfmTransDetails::StringGrid1Click()
{
    const int row = StringGrid1->currentRow();
    if (row < 0 || row >= StringGrid1->rowCount())
        return;
    laAccount->setText(StringGrid1->item(row, ColAccount)->text());
}

// Works from the text of laAccount, so the caption must keep the form "[code] name" that ShowEntry
// writes.
int TfmTransDetails::bbAccountInfoClick()
{
    const QString code = TAccount::GetCodeFromTitle(laAccount->text());
    if (code.isEmpty() || fmMain == nullptr || fmMain->Accounts == nullptr)
        return -1;
    const int accountID = fmMain->Accounts->GetAccountIDByCode(code, true, false);
    // The sheet is raised only if it could load the account; the ID is returned either way.
    if (accountID != -1 && fmAccountInfo != nullptr && fmAccountInfo->ShowAccount(accountID)) {
        fmAccountInfo->show();
        fmAccountInfo->raise();
    }
    return accountID;
}

void TfmTransDetails::laAttachmentClick()
{
    if (FEntryID == -1 || fmMain == nullptr)
        return;
    // The right is tested again at the click, independently of the state ShowEntry gave the
    // labels.
    if (!HasRight(this, {&TSecurityClass::CanReadDoc}))
        return;
    // The document is looked up afresh, so a link removed since the entry was loaded gives -1 and
    // nothing happens.
    const int documentID = EntryDocuments::GetEntryDocumentID(FEntryID);
    if (documentID == -1)
        return;
    // The module may come back null; the window closes in both cases.
    if (TfmDocumentsMod* documents = fmMain->ShowDocumentsModule(documentID))
        documents->bbOpenClick();
    close();
}

void TfmTransDetails::bbCancelClick()
{
    close();
}

void TfmTransDetails::closeEvent(QCloseEvent* event)
{
    // Ends the read on the shared transaction as soon as the window goes. FEntryID and Lines stay,
    // and bbReportClick notices the closed query and reloads.
    sqTransDetails->close();
    QWidget::closeEvent(event);
}

bool TfmTransDetails::eventFilter(QObject* watched, QEvent* event)
{
    // The event is still passed on afterwards, so the labels behave as usual.
    if ((watched == laAttachment || watched == imAttachment) && isLinkClick(watched, event))
        laAttachmentClick();
    return QWidget::eventFilter(watched, event);
}

// The report object is reused from print to print, so each text, image and visibility that depends
// on the entry is set anew here.
void TfmTransDetails::bbReportClick(QObject* Sender)
{
    if (FEntryID == -1 || fmTransReport == nullptr)
        return;
    // The query is closed once the window has been closed or a commit has ended it; loading again
    // also brings the labels and Lines up to date.
    if (!sqTransDetails->isOpen())
        ShowEntry(FEntryID);

    TfmTransReport* report = fmTransReport;
    const bool entryIDVisible = fmMain != nullptr && fmMain->EntryIDVisible;
    report->SetText(QStringLiteral("laEntityName"), fmMain != nullptr ? fmMain->Title : QString());
    rpt::ReportItem* logo = report->frTrans.Item(QStringLiteral("imLogo"));
    // Without a main window an empty image replaces the logo of an earlier print.
    logo->Image = fmMain != nullptr ? fmMain->imLogo->pixmap().toImage() : QImage();
    if (fmMain != nullptr) {
        report->SetText(QStringLiteral("laNumName"), fmMain->NumName + QStringLiteral(":"));
        report->SetText(QStringLiteral("laEntryIDName"), fmMain->EntryIDName + QStringLiteral(":"));
    }
    report->SetText(QStringLiteral("laNum"), laNum->text());
    report->SetText(QStringLiteral("laEntryID"), laEntryID->text());
    report->frTrans.Item(QStringLiteral("laEntryIDName"))->Visible = entryIDVisible;
    report->frTrans.Item(QStringLiteral("laEntryID"))->Visible = entryIDVisible;
    report->SetText(QStringLiteral("laTransTime"), laTransTime->text());
    report->SetText(QStringLiteral("laInsertionTime"), laInsertionTime->text());
    report->SetText(QStringLiteral("laTransType"), laTransType->text());
    report->SetText(QStringLiteral("laDetails"), laDetails->text());
    report->SetText(QStringLiteral("laGroup"), laGroup->text());
    report->SetText(QStringLiteral("laUser"), FUserLogin);
    report->SetText(QStringLiteral("lrCurrency"), fmMain != nullptr ? fmMain->CurrencyName : QString());
    // The print time is the server's, not that of the workstation.
    report->SetText(QStringLiteral("lrDate"), FormatDateAndTime(dmData->GetServerTime()));

    // The lines as the window shows them, summed exactly.
    auto rows = std::make_unique<rpt::TableRowSource>(QStringList{
        QStringLiteral("CODE"), QStringLiteral("ACCOUNTNAME"), QStringLiteral("DEBIT"), QStringLiteral("CREDIT"),
        QStringLiteral("DETAILS")});
    const int decimals = PostingAmountDecimals();
    qint64 debit = 0, credit = 0;
    for (const ShownLine& line : std::as_const(Lines)) {
        // The values follow the order of the column names given to the source above. The row of
        // hidden sums goes in too, so the printed totals are those of the whole entry.
        rows->AddRow({line.Code, line.AccountName, line.Debit, line.Credit, line.Details});
        Money::Add(debit, Money::StoredUnits(line.Debit, decimals));
        Money::Add(credit, Money::StoredUnits(line.Credit, decimals));
    }
    report->SetText(QStringLiteral("laDebitTotal"), unitsText(debit, decimals));
    report->SetText(QStringLiteral("laCreditTotal"), unitsText(credit, decimals));

    QImage picture;
    const int documentID = EntryDocuments::GetEntryDocumentID(FEntryID);
    const bool isPicture = documentID != -1 && EntryDocuments::LoadDocumentPicture(documentID, picture);
    // A null pointer takes away the picture of the previous print when this entry has no document
    // or one that does not load as a picture.
    report->SetPicture(isPicture ? &picture : nullptr);

    report->SetLines(std::move(rows));
    // The rows must be in place before Prepare lays them out. They are released right after, and
    // the preview works from the finished document alone.
    std::shared_ptr<const rpt::LaidOutDocument> document = report->Prepare();
    report->SetLines(nullptr);
    // An entry without lines prints nothing.
    if (document->PageCount() > 0)
        ReportPreview::Show(document, false);

    if (Sender == nullptr)
        close();
}
