#include "TfmTransactions.h"

#include "AmountWidth.h"
#include "AppPaths.h"
#include "ApplicationTitle.h"
#include "EntryDocuments.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "Formatting.h"
#include "IniFile.h"
#include "JournalTexts.h"
#include "LeftToRightColumn.h"
#include "ModuleWindow.h"
#include "NumberSpinBox.h"
#include "NumberText.h"
#include "PlainLabel.h"
#include "NumberRefusal.h"
#include "Prompts.h"
#include "TLogClass.h"
#include "RightCheck.h"
#include "Schema.h"
#include "SchemaUpgrade.h"
#include "TAccount.h"
#include "TSecurityClass.h"
#include "TTrans.h"
#include "TdmData.h"
#include "TfmConfig.h"
#include "DocumentPicker.h"
#include "TfmNewDocument.h"
#include "TfmMain.h"
#include "TfmMultiEntry.h"
#include "TfmSelectEditor.h"
#include "TfmTransDetails.h"
#include "TfmVerticalEntry.h"
#include "WrappedRows.h"

#include <QCheckBox>
#include <QDate>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QSet>

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <memory>

TfmTransactions* fmTransactions = nullptr;

using namespace JournalText;

namespace {

const QString ModuleKey = QStringLiteral("accounting");
const QString SettingsSection = QStringLiteral("settings");
const QString ShowAutoTransKey = QStringLiteral("showautotrans");

const QString DocumentAddedText = QStringLiteral("تمت إضافة الوثيقة");
const QString DocumentAddErrorTitle = QStringLiteral("حدث خطأ");
const QString DocumentLinkErrorTitle = QStringLiteral("حدثت مشكلة في الربط بالوثيقة");

// Whether the logged-in user may see the documents archive.
bool canReadDocuments()
{
    return fmMain != nullptr && fmMain->Security != nullptr && fmMain->Security->CanReadDoc();
}

// Entry types.
constexpr int ManualEntry = 1;
constexpr int ClosingEntry = 3;

// Longest search text: as long as the longest title.
constexpr int SearchLength = 500;

QPushButton* button(const QString& Name, const QString& Text, QWidget* Parent)
{
    auto* b = new QPushButton(Text, Parent);
    b->setObjectName(Name);
    b->setAutoDefault(false);
    return b;
}

bool sameLogin(const QString& A, const QString& B)
{
    return A.trimmed().compare(B.trimmed(), Qt::CaseInsensitive) == 0;
}

} // namespace

TfmTransactions::TfmTransactions(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("fmTransactions"));
    setLayoutDirection(Qt::RightToLeft);

    Label2 = plainLabel(this, QStringLiteral("Label2"), JournalTitle);
    QFont titleFont = Label2->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    Label2->setFont(titleFont);
    Label1 = plainLabel(this, QStringLiteral("Label1"), SearchLabel);
    edSearch = new QLineEdit(this);
    edSearch->setObjectName(QStringLiteral("edSearch"));
    edSearch->setMaxLength(SearchLength);
    bbSearch = button(QStringLiteral("bbSearch"), SearchLabel, this);
    bbSearch->setDefault(true);
    bbLast = button(QStringLiteral("bbLast"), LastEntries, this);
    cxYear = new QCheckBox(SearchInYear, this);
    cxYear->setObjectName(QStringLiteral("cxYear"));
    seYear = new NumberSpinBox(this);
    seYear->setObjectName(QStringLiteral("seYear"));
    seYear->setRange(1990, 2200);
    seYear->setValue(QDate::currentDate().year());
    seYear->setVisible(false);
    cxShowAutoTrans = new QCheckBox(ShowAutoTrans, this);
    cxShowAutoTrans->setObjectName(QStringLiteral("cxShowAutoTrans"));
    cxShowAutoTrans->setChecked(true);
    sbNext = new QToolButton(this);
    sbNext->setObjectName(QStringLiteral("sbNext"));
    sbNext->setArrowType(Qt::LeftArrow);
    sbNext->setEnabled(false);
    sbPrev = new QToolButton(this);
    sbPrev->setObjectName(QStringLiteral("sbPrev"));
    sbPrev->setArrowType(Qt::RightArrow);
    sbPrev->setEnabled(false);
    bbHide = button(QStringLiteral("bbHide"), HideEntries, this);
    bbHide->setVisible(false);

    StringGrid1 = new QTableWidget(0, ColumnCount, this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setLayoutDirection(Qt::RightToLeft);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->verticalHeader()->setVisible(false);
    wrapRows(StringGrid1);
    StringGrid1->setHorizontalHeaderLabels({NumNameDefault, EntryIDNameDefault, JournalText::ColTitle, JournalText::ColValue,
                                            JournalText::ColCurrency, JournalText::ColDate, JournalText::ColUser, QStringLiteral("Has Document"),
                                            QStringLiteral("TransType")});
    StringGrid1->horizontalHeader()->setSectionResizeMode(ColTitle, QHeaderView::Stretch);
    // Wide enough for a date with its time.
    StringGrid1->setColumnWidth(ColTime, 150);
    AmountColumns(StringGrid1, {ColValue});
    // The date, then the time, as they are read.
    LeftToRightColumn(StringGrid1, ColTime);
    for (int c : {int(ColCurrency), int(ColHasDocument), int(ColTransType)})
        StringGrid1->setColumnHidden(c, true);
    StringGrid1->setColumnHidden(ColEntryID, true);
    StringGrid1->viewport()->installEventFilter(this);

    bbDelails = button(QStringLiteral("bbDelails"), Details, this);
    bbReport = button(QStringLiteral("bbReport"), Report, this);
    bbModify = button(QStringLiteral("bbModify"), Modify, this);
    bbNewFromOld = button(QStringLiteral("bbNewFromOld"), NewFromOld, this);
    bbNewFromOld->setToolTip(NewFromOldHint);
    bbDelete = button(QStringLiteral("bbDelete"), Delete, this);
    bbReverse = button(QStringLiteral("bbReverse"), Reverse, this);

    paDocuments = new QGroupBox(Documents, this);
    paDocuments->setObjectName(QStringLiteral("paDocuments"));
    laAddNewDoc = linkLabel(paDocuments, QStringLiteral("laAddNewDoc"), AddNewDoc);
    Label3 = linkLabel(paDocuments, QStringLiteral("Label3"), LinkDoc);
    laBrowseDocs = linkLabel(paDocuments, QStringLiteral("laBrowseDocs"), BrowseDocs);
    for (QLabel* l : {laAddNewDoc, Label3, laBrowseDocs}) {
        l->installEventFilter(this);
        l->setEnabled(false);
    }
    auto* docLayout = new QVBoxLayout(paDocuments);
    // Compact, so that the commands and the documents fit the journal's
    // panel at the window's first size.
    docLayout->setContentsMargins(6, 2, 6, 2);
    docLayout->setSpacing(2);
    docLayout->addWidget(laAddNewDoc);
    docLayout->addWidget(Label3);
    docLayout->addWidget(laBrowseDocs);
    paDocuments->setVisible(false);

    auto* top = new QHBoxLayout;
    top->addWidget(Label2);
    top->addSpacing(12);
    top->addWidget(Label1);
    top->addWidget(edSearch, 1);
    top->addWidget(bbSearch);
    top->addWidget(bbLast);
    top->addWidget(cxYear);
    top->addWidget(seYear);
    top->addWidget(cxShowAutoTrans);
    top->addWidget(sbPrev);
    top->addWidget(sbNext);
    top->addWidget(bbHide);

    auto* commands = new QVBoxLayout;
    commands->setSpacing(4);
    for (QPushButton* b : {bbDelails, bbReport, bbModify, bbNewFromOld, bbDelete, bbReverse})
        commands->addWidget(b);
    commands->addWidget(paDocuments);
    commands->addStretch(1);

    auto* middle = new QHBoxLayout;
    middle->addWidget(StringGrid1, 1);
    middle->addLayout(commands);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(6, 6, 6, 6);
    root->addLayout(top);
    root->addLayout(middle, 1);

    connect(bbSearch, &QPushButton::clicked, this, [this] { bbSearchClick(bbSearch); });
    connect(edSearch, &QLineEdit::returnPressed, this, [this] { bbSearchClick(edSearch); });
    connect(bbLast, &QPushButton::clicked, this, [this] { bbLastClick(bbLast); });
    connect(sbNext, &QToolButton::clicked, this, [this] { sbNextClick(); });
    connect(sbPrev, &QToolButton::clicked, this, [this] { sbPrevClick(); });
    connect(bbHide, &QPushButton::clicked, this, [this] { bbHideClick(); });
    connect(cxShowAutoTrans, &QCheckBox::clicked, this, [this] { cxShowAutoTransClick(); });
    connect(cxYear, &QCheckBox::clicked, this, [this] { cxYearClick(); });
    connect(StringGrid1, &QTableWidget::cellClicked, this, [this] { StringGrid1Click(); });
    connect(StringGrid1, &QTableWidget::currentCellChanged, this, [this] { StringGrid1Click(); });
    connect(StringGrid1, &QTableWidget::cellDoubleClicked, this, [this] { bbDelailsClick(); });
    connect(bbDelails, &QPushButton::clicked, this, [this] { bbDelailsClick(); });
    connect(bbReport, &QPushButton::clicked, this, [this] { bbReportClick(); });
    connect(bbModify, &QPushButton::clicked, this, [this] { bbModifyClick(); });
    connect(bbNewFromOld, &QPushButton::clicked, this, [this] { bbNewFromOldClick(); });
    connect(bbDelete, &QPushButton::clicked, this, [this] { bbDeleteClick(); });
    connect(bbReverse, &QPushButton::clicked, this, [this] { bbReverseClick(); });

    StringGrid1Click();
}

TfmTransactions::~TfmTransactions()
{
    if (fmTransactions == this)
        fmTransactions = nullptr;
}

void TfmTransactions::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    edSearch->setFocus();
}

void TfmTransactions::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        edSearch->setFocus();
}

bool TfmTransactions::eventFilter(QObject* watched, QEvent* event)
{
    runLinkClick(this, watched, event,
                 {{laAddNewDoc, &TfmTransactions::laAddNewDocClick}, {Label3, &TfmTransactions::Label3Click},
                  {laBrowseDocs, &TfmTransactions::laBrowseDocsClick}});
    return QWidget::eventFilter(watched, event);
}

struct TfmTransactions::KeyReads
{
    KeyReads(FbConnection* Connection, FbTransaction* Transaction)
        : connection(Connection)
        , transaction(Transaction)
        , kept(Connection, Transaction)
        , groups(Connection, Transaction)
        , probe(Connection, Transaction)
        , unkeyed(Connection, Transaction)
    {
        // Kept only while the triggers that keep them are there and on, and
        // the keys that hold the classes to the chart are there (a database
        // before its upgrade is done): otherwise each entry is tested alone.
        // The walks within a key name their indexes (see LoadPage), which a
        // login's step makes: they must be there and on too.
        kept.setSql(QStringLiteral(
            "select (select count(*) from RDB$TRIGGERS where RDB$TRIGGER_NAME in "
            "('ACCOUNTS_VIEWCLASS', 'ACCOUNTS_VIEWDOWN', 'TRANS_VIEWCLASS', 'TRANSTITLES_ENTRYKEY', "
            "'TRANS_ENTRYKEY') and coalesce(RDB$TRIGGER_INACTIVE, 0) = 0 and exists (select 1 from "
            "RDB$RELATION_CONSTRAINTS where RDB$CONSTRAINT_NAME = 'TRANS_VIEW_FK')) + "
            "(select count(*) from RDB$INDICES where RDB$INDEX_NAME in ('TRANSTITLES_VIEW_DESC', "
            "'TRANSTITLES_VIEW_VALUE_DESC', 'TRANSTITLES_VIEW_TYPE_DESC', 'TRANSTITLES_VIEW_YEAR_DESC') "
            "and coalesce(RDB$INDEX_INACTIVE, 0) = 0) from RDB$DATABASE"));
        groups.setSql(QStringLiteral("select GroupID from UserGroups where UserID = :UserID"));
        // ("<=": a strict bound on the key's first column would read every
        // entry of the key at the bound.)
        probe.setSql(
            QStringLiteral("select first 1 ViewKey from TransTitles where ViewKey <= :AtMost order by ViewKey desc"));
        unkeyed.setSql(QStringLiteral("select first 1 1 from TransTitles where ViewKey is null"));
    }

    QPointer<FbConnection> connection;
    QPointer<FbTransaction> transaction;
    FbQuery kept;
    FbQuery groups;
    FbQuery probe;
    FbQuery unkeyed;
    std::map<QString, std::unique_ptr<FbQuery>> pages;   // by text (pageQuery)
    int keptDecidedAfter = -1;   // SchemaChecksEnded() when decided; -1 not decided
    bool keysKept = false;
};

TfmTransactions::KeyReads& TfmTransactions::keyReads()
{
    if (!m_keyReads || m_keyReads->connection != dmData->IBConnection1
        || m_keyReads->transaction != dmData->SQLTransaction1)
        m_keyReads = std::make_unique<KeyReads>(dmData->IBConnection1, dmData->SQLTransaction1);
    return *m_keyReads;
}

void TfmTransactions::LoadPage(int BeforeEntryID)
{
    const bool entryIDVisible = fmMain != nullptr && fmMain->EntryIDVisible;
    StringGrid1->setColumnHidden(ColEntryID, !entryIDVisible);
    if (fmMain != nullptr) {
        StringGrid1->horizontalHeaderItem(ColNum)->setText(fmMain->NumName);
        StringGrid1->horizontalHeaderItem(ColEntryID)->setText(fmMain->EntryIDName);
    }

    const QString search = edSearch->text().trimmed();
    edSearch->setText(search);

    {
        const IniFile ini(AppPaths::iniFile());
        const QSignalBlocker block(cxShowAutoTrans);
        cxShowAutoTrans->setChecked(ini.readFlag(SettingsSection, ShowAutoTransKey, true));
    }

    paDocuments->setVisible(false);
    const int allowedHours = fmMain != nullptr ? fmMain->AllowedHours : 0;
    bbDelete->setVisible(allowedHours > 0);
    bbModify->setVisible(allowedHours > 0);

    // Fixed fragments only: every value is a parameter.
    const QString select = QStringLiteral(
        "select first 20 tt.EntryID, tt.Title, tt.Num, tt.ManualID, tt.TransValue, tt.TransTime, "
        "tt.TransType, u.Login, "
        "case when exists (select 1 from TransDocuments d where d.EntryID = tt.EntryID) then 1 else 0 end "
        "as HasDocument "
        "from TransTitles tt inner join Users u on u.UserID = tt.UserID "
        "where tt.GroupID in (select ug.GroupID from UserGroups ug where ug.UserID = :UserID)")
        // An entry is listed only to a user who may see at least one of its
        // lines: one whose every line is on accounts hidden from the user
        // shows nothing of itself, its title, value or author. Decided for
        // each entry read, through its lines' index and the per-row test of
        // the account lists, so a page costs what it shows.
        + QStringLiteral(" and exists (select 1 from Trans vt where vt.EntryID = tt.EntryID and ")
        + TAccount::VisibleSql(QStringLiteral("vt.AccountID")) + QStringLiteral(")");
    QString sql;        // the conditions after the select, then the order
    QString keyedSql;   // the same within the entries of one view key
    QString unkeyedSql; // the same within the entries that have none yet
    QVariantMap params;
    const int userID = fmMain != nullptr ? fmMain->UserID : -1;
    params.insert(QStringLiteral("UserID"), userID);

    // The page is read through an index that serves both its most telling
    // condition and its order, so that the first screen reads about as many
    // entries as it shows whatever the size of the journal: a number names a
    // few entries, sorted once read; an amount's entries, a year's and the
    // manual ones are each a range of an index of their own, newest first;
    // otherwise the entries' own descending index. The other conditions are
    // tested on each entry read; their columns are written "+ 0" where an
    // index of theirs would otherwise be marked whole beside the walk.
    //
    // Where the database keeps who may see each entry (the view keys of the
    // kept entry views), the page walks, through the same indexes led by
    // the key, only the entries of the keys the user may see, and merges
    // them: the entries hidden from the user are never read, so the page
    // costs the same however many there are. Each entry listed is still
    // tested against its lines.
    enum class Walk { Matches, Amount, Year, Manual, Entries };
    Walk walk = Walk::Entries;
    const auto tested = [](const QString& Column, bool Indexed) {
        return Indexed ? Column : Column + QStringLiteral(" + 0");
    };
    const auto both = [&sql, &keyedSql, &unkeyedSql](const QString& Condition) {
        sql += Condition;
        keyedSql += Condition;
        unkeyedSql += Condition;
    };

    if (!search.isEmpty()) {
        // The text is compared as a value of at most the title's length, so
        // that a long text never overflows the shorter ManualID column.
        const QString text = QStringLiteral("cast(:Text as varchar(%1))").arg(SearchLength);
        // Numbers are typed in either kind of digits.
        const QString digits = ArabicDigitsToLatin(search);
        if (TfmMain::IsDigits(digits)) {
            bool fits = false;
            const qlonglong number = digits.toLongLong(&fits);
            if (fits && number <= std::numeric_limits<int>::max()) {
                both(QStringLiteral(" and (tt.EntryID = :Number or tt.Num = :Number or tt.ManualID = %1)").arg(text));
                params.insert(QStringLiteral("Number"), int(number));
            } else {
                // Too large for an entry or voucher number.
                both(QStringLiteral(" and tt.ManualID = %1").arg(text));
            }
            params.insert(QStringLiteral("Text"), search);
            walk = Walk::Matches;
        } else if (search.startsWith(QLatin1Char('*'))) {
            double value = 0;
            if (!TryStrToAmount(ArabicDigitsToLatin(search.mid(1)).trimmed(), value)) {
                // "*" searches by an entry's amount: what follows must be one.
                RefuseNotANumber(this, SearchLabel, search.mid(1));
                return;
            }
            both(QStringLiteral(" and tt.TransValue = :TransValue"));
            params.insert(QStringLiteral("TransValue"), value);
            walk = Walk::Amount;
        } else {
            // CONTAINING is a case-insensitive substring test that takes "%"
            // and "_" as themselves.
            both(QStringLiteral(" and (tt.ManualID = %1 or lower(tt.Title) containing lower(%1))").arg(text));
            params.insert(QStringLiteral("Text"), search);
        }
    }

    if (cxYear->isChecked()) {
        const int year = seYear->value();
        if (walk == Walk::Entries) {
            // The year's range of the year index, below the page's start.
            walk = Walk::Year;
            const QString key = Schema::transTitlesYearKey(QStringLiteral("tt."));
            sql += QStringLiteral(" and %1 >= :KeyFrom and %1 < :KeyTo").arg(key);
            params.insert(QStringLiteral("KeyFrom"), Schema::transTitlesYearKeyFrom(year));
            params.insert(QStringLiteral("KeyTo"), BeforeEntryID != -1
                                                       ? Schema::transTitlesYearKeyOf(year, BeforeEntryID)
                                                       : Schema::transTitlesYearKeyFrom(year + 1));
            keyedSql += QStringLiteral(" and tt.EntryYear = :Year");
            params.insert(QStringLiteral("Year"), year);
            // (An entry without its key may lack its year too.)
            unkeyedSql += QStringLiteral(" and tt.TransTime + 0 >= :FromDate and tt.TransTime + 0 < :ToDate");
            params.insert(QStringLiteral("FromDate"), QDateTime(QDate(year, 1, 1), QTime(0, 0)));
            params.insert(QStringLiteral("ToDate"), QDateTime(QDate(year + 1, 1, 1), QTime(0, 0)));
        } else {
            both(QStringLiteral(" and tt.TransTime + 0 >= :FromDate and tt.TransTime + 0 < :ToDate"));
            params.insert(QStringLiteral("FromDate"), QDateTime(QDate(year, 1, 1), QTime(0, 0)));
            params.insert(QStringLiteral("ToDate"), QDateTime(QDate(year + 1, 1, 1), QTime(0, 0)));
        }
    }

    if (!cxShowAutoTrans->isChecked()) {
        if (walk == Walk::Entries)
            walk = Walk::Manual;
        both(QStringLiteral(" and %1 = 1").arg(tested(QStringLiteral("tt.TransType"), walk == Walk::Manual)));
    }

    if (BeforeEntryID != -1 && walk != Walk::Year) {
        sql += QStringLiteral(" and %1 < :BeforeEntryID").arg(tested(QStringLiteral("tt.EntryID"), walk != Walk::Matches));
        params.insert(QStringLiteral("BeforeEntryID"), BeforeEntryID);
    }
    // Each key's entries are read on from where its last ones stopped.
    keyedSql += QStringLiteral(" and %1 <= :UpTo").arg(tested(QStringLiteral("tt.EntryID"), walk != Walk::Matches));
    unkeyedSql += QStringLiteral(" and %1 <= :UpTo").arg(tested(QStringLiteral("tt.EntryID"), walk != Walk::Matches));

    // Within a key the walk names its index: left to itself, the optimizer
    // (with the statistics of the empty tables) also marks every entry up
    // to :UpTo in the entries' own index beside the walk, so that each read
    // cost as many entries as the journal holds, hidden ones included. The
    // walk itself stops at :UpTo through its index's last column.
    const auto plan = [](const char* Index) {
        return QStringLiteral(" plan (tt order %1)").arg(QLatin1String(Index));
    };
    switch (walk) {
    case Walk::Matches:
        sql += QStringLiteral(" order by tt.EntryID + 0 desc");
        keyedSql += QStringLiteral(" and tt.ViewKey + 0 = :ViewKey order by tt.EntryID + 0 desc");
        unkeyedSql += QStringLiteral(" and (tt.ViewKey + 0) is null order by tt.EntryID + 0 desc");
        break;
    case Walk::Amount:
        sql += QStringLiteral(" order by tt.TransValue desc, tt.EntryID desc");
        keyedSql += QStringLiteral(" and tt.ViewKey = :ViewKey") + plan("TRANSTITLES_VIEW_VALUE_DESC")
                    + QStringLiteral(" order by tt.ViewKey desc, tt.TransValue desc, tt.EntryID desc");
        unkeyedSql += QStringLiteral(" and tt.ViewKey is null") + plan("TRANSTITLES_VIEW_VALUE_DESC")
                      + QStringLiteral(" order by tt.ViewKey desc, tt.TransValue desc, tt.EntryID desc");
        break;
    case Walk::Year:
        sql += QStringLiteral(" order by %1 desc").arg(Schema::transTitlesYearKey(QStringLiteral("tt.")));
        keyedSql += QStringLiteral(" and tt.ViewKey = :ViewKey") + plan("TRANSTITLES_VIEW_YEAR_DESC")
                    + QStringLiteral(" order by tt.ViewKey desc, tt.EntryYear desc, tt.EntryID desc");
        unkeyedSql += QStringLiteral(" and tt.ViewKey is null") + plan("TRANSTITLES_VIEW_DESC")
                      + QStringLiteral(" order by tt.ViewKey desc, tt.EntryID desc");
        break;
    case Walk::Manual:
        sql += QStringLiteral(" order by tt.TransType desc, tt.EntryID desc");
        keyedSql += QStringLiteral(" and tt.ViewKey = :ViewKey") + plan("TRANSTITLES_VIEW_TYPE_DESC")
                    + QStringLiteral(" order by tt.ViewKey desc, tt.TransType desc, tt.EntryID desc");
        unkeyedSql += QStringLiteral(" and tt.ViewKey is null") + plan("TRANSTITLES_VIEW_TYPE_DESC")
                      + QStringLiteral(" order by tt.ViewKey desc, tt.TransType desc, tt.EntryID desc");
        break;
    case Walk::Entries:
        sql += QStringLiteral(" order by tt.EntryID desc");
        keyedSql += QStringLiteral(" and tt.ViewKey = :ViewKey") + plan("TRANSTITLES_VIEW_DESC")
                    + QStringLiteral(" order by tt.ViewKey desc, tt.EntryID desc");
        unkeyedSql += QStringLiteral(" and tt.ViewKey is null") + plan("TRANSTITLES_VIEW_DESC")
                      + QStringLiteral(" order by tt.ViewKey desc, tt.EntryID desc");
        break;
    }

    QList<PageRow> rows;
    // A few texts per filter are kept (pageQuery): let go, before a page
    // takes any, once they could add up.
    if (m_keyReads && m_keyReads->pages.size() >= 32)
        m_keyReads->pages.clear();
    // A user who may read every key of his groups reads what the plain walk
    // reads, through one statement.
    bool everyKey = false;
    const QList<qint64> keys = viewKeysOf(userID, &everyKey);
    if (everyKey || (!keys.isEmpty() && keys.first() == NoViewKeys))
        readPage(select + sql, params, rows);
    else
        readKeyedPage(select, keyedSql, unkeyedSql, params, keys, BeforeEntryID, rows);

    const bool manualNumbers = fmMain != nullptr && !fmMain->AutoTransNum;
    StringGrid1->setRowCount(0);
    {
        const QSignalBlocker block(StringGrid1);
        for (const PageRow& r : std::as_const(rows)) {
            if (StringGrid1->rowCount() >= PageRows)
                break;
            QString number;
            if (manualNumbers && !r.ManualID.isEmpty())
                number = r.ManualID;
            else if (r.HasNum && r.Num != -1)
                number = QString::number(r.Num);

            const QStringList cells{
                number,
                QString::number(r.EntryID),
                r.Title,
                FormatAmount(r.Value),
                QString(),
                FormatDateAndTime(r.Time),
                r.Login,
                QString::number(r.HasDocument),
                QString::number(r.TransType),
            };
            const int row = StringGrid1->rowCount();
            StringGrid1->insertRow(row);
            for (int c = 0; c < ColumnCount; ++c)
                StringGrid1->setItem(row, c, new QTableWidgetItem(cells.at(c)));
        }
        if (StringGrid1->rowCount() > 0)
            StringGrid1->setCurrentCell(0, ColTitle);
    }

    if (BeforeEntryID == -1) {
        sbPrev->setEnabled(false);
        if (!rows.isEmpty())
            sbNext->setEnabled(true);
    }
    if (rows.isEmpty())
        sbNext->setEnabled(false);

    bbHide->setVisible(StringGrid1->rowCount() > 0);
    StringGrid1Click();
}

FbQuery& TfmTransactions::pageQuery(const QString& Sql)
{
    auto& pages = keyReads().pages;
    auto it = pages.find(Sql);
    if (it == pages.end()) {
        auto q = std::make_unique<FbQuery>(dmData->IBConnection1, dmData->SQLTransaction1);
        q->setSql(Sql);
        it = pages.emplace(Sql, std::move(q)).first;
    }
    return *it->second;
}

void TfmTransactions::readPage(const QString& Sql, const QVariantMap& Params, QList<PageRow>& Rows)
{
    FbQuery& q = pageQuery(Sql);
    q.close();
    // Each statement binds the parameters its text names.
    const QStringList names = q.paramNames();
    for (auto it = Params.cbegin(); it != Params.cend(); ++it) {
        if (names.contains(it.key(), Qt::CaseInsensitive))
            q.setParam(it.key(), it.value());
    }
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        PageRow r;
        r.EntryID = q.field(QStringLiteral("EntryID")).asInteger();
        r.Title = q.field(QStringLiteral("Title")).asString();
        r.HasNum = !q.field(QStringLiteral("Num")).isNull();
        r.Num = r.HasNum ? q.field(QStringLiteral("Num")).asInteger() : -1;
        r.ManualID = q.field(QStringLiteral("ManualID")).asString();
        r.Value = q.field(QStringLiteral("TransValue")).asDouble();
        r.Time = q.field(QStringLiteral("TransTime")).asDateTime();
        r.TransType = q.field(QStringLiteral("TransType")).asInteger();
        r.Login = q.field(QStringLiteral("Login")).asString();
        r.HasDocument = q.field(QStringLiteral("HasDocument")).asInteger();
        Rows.append(r);
    }
    q.close();
}

void TfmTransactions::readKeyedPage(const QString& Select, const QString& KeyedSql, const QString& UnkeyedSql,
                                    QVariantMap Params, const QList<qint64>& Keys, int BeforeEntryID,
                                    QList<PageRow>& Rows)
{
    // Per key, its next entries that meet the page's conditions, newest
    // first, read 20 at a time without the test of their lines; merged
    // newest first; then each batch of the newest is read whole with the
    // test of its lines, until the page holds 20 or every key is spent.
    struct Cursor
    {
        qint64 Key = 0;
        qint64 UpTo = 0;
        QList<int> Next;   // read, not taken yet, newest first
        bool Spent = false;
    };
    constexpr int PageRead = 20;
    QList<Cursor> cursors;
    for (qint64 key : Keys)
        cursors.append({key, BeforeEntryID != -1 ? qint64(BeforeEntryID) - 1 : qint64(std::numeric_limits<int>::max()),
                        {}, false});
    // (The author is tested in a query of its own, as the page's join
    // would: the walk's plan names the titles alone.)
    const QString candidates =
        QStringLiteral("select first %1 tt.EntryID from TransTitles tt "
                       "where exists (select 1 from Users u where u.UserID = tt.UserID) "
                       "and tt.GroupID in (select ug.GroupID from UserGroups ug where ug.UserID = :UserID)")
            .arg(PageRead);
    FbQuery& keyed = pageQuery(candidates + KeyedSql);
    FbQuery& unkeyed = pageQuery(candidates + UnkeyedSql);

    while (Rows.size() < PageRead) {
        for (Cursor& c : cursors) {
            if (!c.Next.isEmpty() || c.Spent)
                continue;
            if (c.UpTo < std::numeric_limits<int>::min()) {
                c.Spent = true;
                continue;
            }
            FbQuery& q = c.Key == Unkeyed ? unkeyed : keyed;
            const QStringList names = q.paramNames();
            Params.insert(QStringLiteral("ViewKey"), c.Key);
            Params.insert(QStringLiteral("UpTo"), int(c.UpTo));
            for (auto it = Params.cbegin(); it != Params.cend(); ++it)
                if (names.contains(it.key(), Qt::CaseInsensitive))
                    q.setParam(it.key(), it.value());
            q.open();
            for (q.first(); !q.eof(); q.next())
                c.Next.append(q.field(0).asInteger());
            q.close();
            // Read newest first within the key (the number walk sorts them).
            std::sort(c.Next.begin(), c.Next.end(), std::greater<int>());
            c.Spent = c.Next.size() < PageRead;
            if (!c.Next.isEmpty())
                c.UpTo = qint64(c.Next.last()) - 1;
        }
        // The newest of all, while every key not spent still has some read:
        // a key whose read ones are all taken may hold newer ones.
        QList<int> batch;
        while (batch.size() < PageRead - Rows.size()) {
            Cursor* newest = nullptr;
            bool waiting = false;
            for (Cursor& c : cursors) {
                if (c.Next.isEmpty()) {
                    waiting = waiting || !c.Spent;
                    continue;
                }
                if (newest == nullptr || c.Next.first() > newest->Next.first())
                    newest = &c;
            }
            if (newest == nullptr || waiting)
                break;
            batch.append(newest->Next.takeFirst());
        }
        if (batch.isEmpty())
            break;
        QString in;
        for (int i = 0; i < batch.size(); ++i) {
            in += (i == 0 ? QStringLiteral(":E%1") : QStringLiteral(", :E%1")).arg(i);
            Params.insert(QStringLiteral("E%1").arg(i), batch.at(i));
        }
        // Found through the entries' keys and sorted once read: a walk of
        // the entries' descending index from the newest would pass every
        // newer entry, those hidden from the user included.
        readPage(Select + QStringLiteral(" and tt.EntryID in (%1) order by tt.EntryID + 0 desc").arg(in), Params, Rows);
    }
}

QList<qint64> TfmTransactions::viewKeysOf(int UserID, bool* EveryKey)
{
    *EveryKey = false;
    KeyReads& reads = keyReads();
    // Whether the database keeps the keys is what its schema holds: decided
    // once after each login's pass or repair, not at every page (a read of
    // the catalogue costs many times the page).
    const int checks = SchemaChecksEnded();
    if (reads.keptDecidedAfter != checks) {
        reads.kept.open();
        reads.keysKept = reads.kept.field(0).asInteger() == 9;
        reads.kept.close();
        reads.keptDecidedAfter = checks;
    }
    if (!reads.keysKept)
        return {NoViewKeys};

    QSet<qint64> groups;
    FbQuery& q = reads.groups;
    q.setParam(QStringLiteral("UserID"), UserID);
    q.open();
    for (q.first(); !q.eof(); q.next())
        groups.insert(q.field(0).asInt64());
    q.close();

    // The keys there are, from the largest down, one index look-up each; a
    // group the user is not in is passed over whole. A key is the entry's
    // GroupID times 2^32 plus its view class, which names the group whose
    // members alone may see its private lines.
    FbQuery& probe = reads.probe;
    QList<qint64> keys;
    bool passedOver = false;
    qint64 atMost = std::numeric_limits<qint64>::max();
    for (;;) {
        probe.setParam(QStringLiteral("AtMost"), atMost);
        probe.open();
        const bool none = probe.isEmpty() || probe.field(0).isNull();
        const qint64 key = none ? 0 : probe.field(0).asInt64();
        probe.close();
        if (none || key == std::numeric_limits<qint64>::min())
            break;
        const qint64 group = (key + (qint64(1) << 31)) >> 32;
        const qint64 viewClass = key - group * (qint64(1) << 32);
        atMost = key - 1;
        if (!groups.contains(group)) {
            // Below the group's lowest key.
            atMost = Schema::entryViewKeyOf(group, Schema::ViewClassMixed) - 1;
            continue;
        }
        const bool seen = viewClass == Schema::ViewClassPublic || viewClass == Schema::ViewClassMixed
                          || (viewClass > 0 && groups.contains(viewClass - Schema::ViewClassOfGroup(0)));
        if (seen)
            keys.append(key);
        else
            passedOver = true;
    }
    *EveryKey = !passedOver;
    // Entries whose key is not known yet (a line without its class: written
    // before the upgrade filled them): decided by their lines alone.
    reads.unkeyed.open();
    if (!reads.unkeyed.isEmpty())
        keys.append(Unkeyed);
    reads.unkeyed.close();
    return keys;
}

void TfmTransactions::bbLastClick(QObject* Sender)
{
    edSearch->clear();
    dmData->Commit();
    LoadPage(-1);
    if (Sender != nullptr)
        edSearch->setFocus();
}

void TfmTransactions::bbSearchClick(QObject* Sender)
{
    dmData->Commit();
    LoadPage(-1);
    if (Sender != nullptr)
        edSearch->setFocus();
}

void TfmTransactions::sbNextClick()
{
    const int rows = StringGrid1->rowCount();
    if (rows > 0) {
        const int lastID = StringGrid1->item(rows - 1, ColEntryID)->text().toInt();
        LoadPage(lastID);
    }
    sbPrev->setEnabled(true);
}

void TfmTransactions::sbPrevClick()
{
    LoadPage(-1);
}

void TfmTransactions::bbHideClick()
{
    StringGrid1->setRowCount(0);
    bbHide->setVisible(false);
    StringGrid1Click();
    edSearch->setFocus();
}

void TfmTransactions::cxShowAutoTransClick()
{
    IniFile ini(AppPaths::iniFile());
    ini.setValue(SettingsSection, ShowAutoTransKey,
                 cxShowAutoTrans->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    // A file that cannot be written (a full disk) keeps the former choice,
    // which the list then shows again, and the user is told why.
    if (!ini.save())
        prompts().message(this, ApplicationTitle::get(), ini.failureText(), Prompts::Icon::Warning);
    bbSearchClick(cxShowAutoTrans);
}

void TfmTransactions::cxYearClick()
{
    seYear->setVisible(cxYear->isChecked());
}

int TfmTransactions::CurrentEntryID() const
{
    const QString id = currentCell(ColEntryID);
    return id.isEmpty() ? -1 : id.toInt();
}

QString TfmTransactions::currentCell(int Column) const
{
    const int row = StringGrid1->currentRow();
    if (row < 0 || row >= StringGrid1->rowCount())
        return QString();
    const QTableWidgetItem* item = StringGrid1->item(row, Column);
    return item != nullptr ? item->text() : QString();
}

bool TfmTransactions::canEdit() const
{
    return fmMain != nullptr && fmMain->Security != nullptr && fmMain->Security->CanEditAccounts();
}

void TfmTransactions::StringGrid1Click()
{
    const bool hasRow = CurrentEntryID() != -1;
    paDocuments->setVisible(hasRow);
    laBrowseDocs->setVisible(hasRow && currentCell(ColHasDocument) == QLatin1String("1"));

    const int type = currentCell(ColTransType).toInt();
    const bool editable = hasRow && canEdit();
    const bool own = fmMain != nullptr && sameLogin(currentCell(ColUser), fmMain->LoginName);
    const bool manualOrClosing = type == ManualEntry || type == ClosingEntry;
    bbDelete->setEnabled(editable && manualOrClosing && own);
    bbModify->setEnabled(editable && manualOrClosing && own);
    bbReverse->setEnabled(editable && type == ManualEntry);
    bbNewFromOld->setEnabled(editable && manualOrClosing);
    laAddNewDoc->setEnabled(editable);
    Label3->setEnabled(editable && canReadDocuments());
    laBrowseDocs->setEnabled(canReadDocuments());
    bbDelails->setEnabled(hasRow);
    bbReport->setEnabled(hasRow);
}

void TfmTransactions::bbDelailsClick()
{
    const int entryID = CurrentEntryID();
    if (entryID == -1 || fmTransDetails == nullptr)
        return;
    fmTransDetails->ShowEntry(entryID);
    fmTransDetails->show();
}

void TfmTransactions::bbReportClick()
{
    const int entryID = CurrentEntryID();
    if (entryID == -1 || fmTransDetails == nullptr)
        return;
    bbDelailsClick();
    fmTransDetails->bbReportClick(nullptr);
}

void TfmTransactions::showMessage(const QString& Text)
{
    prompts().message(this, ApplicationTitle::get(), Text);
}

bool TfmTransactions::checkOwnRecentEntry(int EntryID, const QString& TooOld, const QString& OtherUser,
                                          bool LineBreak)
{
    QDateTime transTime, insertionTime;
    if (!dmData->GetEntryTimes(EntryID, transTime, insertionTime))
        return false;

    const int allowedHours = fmMain->AllowedHours;
    const QDateTime limit = dmData->GetServerTime().addSecs(-qint64(allowedHours) * 3600);
    if (limit > insertionTime) {
        showMessage(TooOld + QString::number(allowedHours) + Hours);
        return false;
    }
    const QString user = currentCell(ColUser);
    if (user.compare(fmMain->UserName, Qt::CaseInsensitive) != 0) {
        showMessage(OtherUser + (LineBreak ? QStringLiteral("\n") : QString()) + user);
        return false;
    }
    if (fmConfig != nullptr && fmConfig->OpenDate.isValid() && fmConfig->OpenDate > transTime) {
        showMessage(DateClosed);
        return false;
    }
    return true;
}

void TfmTransactions::bbDeleteClick()
{
    const int entryID = CurrentEntryID();
    if (entryID == -1 || !HasRight(this, {&TSecurityClass::CanEditAccounts}))
        return;
    const int type = currentCell(ColTransType).toInt();
    if (type != ManualEntry && type != ClosingEntry) {
        showMessage(DeleteAutomatic);
        return;
    }

    QString details;
    dmData->GetEntryDetails(entryID, details);
    if (!checkOwnRecentEntry(entryID, DeleteTooOld, DeleteOtherUser, true))
        return;
    if (!prompts().question(this, ApplicationTitle::get(), DeleteQuestion + details))
        return;

    // The links and the entry go together or not at all.
    bool deleted = false;
    QString error;
    try {
        if (EntryDocuments::HasEntryDocuments(entryID))
            EntryDocuments::UnlinkEntryDocuments(entryID);
        deleted = dmData->DeleteEntry(entryID);
        if (!deleted)
            error = dmData->LastError;
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }

    if (deleted) {
        if (fmMain->Log != nullptr)
            fmMain->Log->AddLog(QStringLiteral("DelTrans"), QStringLiteral("#") + QString::number(entryID),
                                fmMain->UserInfo.UserID);
        dmData->Commit();
    } else {
        dmData->SQLTransaction1->rollbackQuietly();
        // Deleted by another user since this user's unit of work began: its
        // document links or its lines met that delete first.
        if (dmData->EntryDeletedMeanwhile(entryID))
            error = TdmData::EntryGoneText();
        TfmMain::ShowError(ModuleKey, ErrorTitle, error);
    }
    LoadPage(-1);
}

void TfmTransactions::bbModifyClick()
{
    const int entryID = CurrentEntryID();
    if (entryID == -1 || !HasRight(this, {&TSecurityClass::CanEditAccounts}))
        return;
    if (currentCell(ColTransType).toInt() != ManualEntry) {
        showMessage(ModifyAutomatic);
        return;
    }
    if (!checkOwnRecentEntry(entryID, ModifyTooOld, ModifyOtherUser, false))
        return;
    openEditor(entryID, false);
    LoadPage(-1);
}

void TfmTransactions::bbNewFromOldClick()
{
    const int entryID = CurrentEntryID();
    if (entryID == -1 || !HasRight(this, {&TSecurityClass::CanEditAccounts}))
        return;
    openEditor(entryID, true);
    LoadPage(-1);
}

void TfmTransactions::openEditor(int EntryID, bool NewFromOld)
{
    // The editor the user chooses replaces the entry (or posts the copy)
    // itself.
    if (!fmSelectEditor || fmSelectEditor->exec() != QDialog::Accepted)
        return;
    if (fmSelectEditor->rbMulti->isChecked()) {
        if (!fmMultiEntry)
            return;
        fmMultiEntry->Setup(NewFromOld ? NewFromOldMultiHeading : QString(), -1, -1, true, NewFromOld);
        fmMultiEntry->LoadEntry(EntryID);
        fmMultiEntry->exec();
        return;
    }
    fmVerticalEntry = new TfmVerticalEntry(this);
    fmVerticalEntry->Setup(NewFromOld, -1, -1);
    if (NewFromOld)
        fmVerticalEntry->laTitle->setText(NewFromOldVerticalHeading);
    fmVerticalEntry->LoadEntry(EntryID);
    fmVerticalEntry->exec();
}

void TfmTransactions::bbReverseClick()
{
    const int entryID = CurrentEntryID();
    if (entryID == -1 || !HasRight(this, {&TSecurityClass::CanEditAccounts}))
        return;
    if (currentCell(ColTransType).toInt() != ManualEntry) {
        showMessage(ReverseAutomatic);
        return;
    }

    TTrans trans(dmData->IBConnection1, dmData->SQLTransaction1);
    TTransTitleInfo info;
    if (!trans.GetTransTitle(entryID, info)) {
        // Deleted by another user since the list was read.
        TfmMain::ShowError(ModuleKey, PostingErrorTitle, TdmData::EntryGoneText());
        bbSearchClick();
        return;
    }
    QString title = ReversePrefix + info.Title;
    if (!prompts().inputText(this, ReverseCaption, ReversePrompt, title))
        return;
    if (!trans.ReverseEntry(entryID, title))
        TfmMain::ShowError(ModuleKey, PostingErrorTitle, trans.LastError);
    bbSearchClick();
}

void TfmTransactions::laAddNewDocClick()
{
    const int entryID = CurrentEntryID();
    if (entryID == -1 || fmNewDocument == nullptr)
        return;
    if (!HasRight(this, {&TSecurityClass::CanEditAccounts}))
        return;
    const int documentID = fmNewDocument->Execute(currentCell(ColTitle), -1);
    if (documentID != -1) {
        if (dmData->LinkEntryDocument(entryID, documentID)) {
            prompts().message(this, ApplicationTitle::get(), DocumentAddedText);
            dmData->Commit();
        } else {
            TfmMain::ShowError(ModuleKey, DocumentAddErrorTitle, dmData->LastError);
        }
    }
    bbLastClick();
}

void TfmTransactions::Label3Click()
{
    const int entryID = CurrentEntryID();
    if (entryID == -1)
        return;
    if (!HasRight(this, {&TSecurityClass::CanEditAccounts, &TSecurityClass::CanReadDoc}))
        return;
    const std::unique_ptr<TfmDocumentsMod> picker = pickArchivedDocument();
    if (!picker)
        return;
    if (dmData->LinkEntryDocument(entryID, picker->SelectedDocumentID)) {
        dmData->Commit();
        bbSearchClick();
    } else {
        TfmMain::ShowError(ModuleKey, DocumentLinkErrorTitle, dmData->LastError);
    }
}

void TfmTransactions::laBrowseDocsClick()
{
    const int entryID = CurrentEntryID();
    if (entryID == -1 || fmMain == nullptr)
        return;
    if (!HasRight(this, {&TSecurityClass::CanReadDoc}))
        return;
    fmMain->ShowDocumentsModule(EntryDocuments::GetEntryDocumentID(entryID));
}
